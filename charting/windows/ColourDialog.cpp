#include "charting/windows/ColourDialog.h"

#include "platform/drawing/DrawSurface.h"

#include <QColorDialog>

namespace {

ColourDialog::Chooser &chooser()
{
    static ColourDialog::Chooser chosen;
    return chosen;
}

} // namespace

void ColourDialog::setChooser(Chooser replacement)
{
    chooser() = std::move(replacement);
}

std::optional<int32_t> ColourDialog::choose(QWidget *parent, int32_t colour)
{
    if (chooser())
        return chooser()(parent, colour);
    const QColor chosen = QColorDialog::getColor(DrawSurface::fromBgr(colour), parent);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
}
