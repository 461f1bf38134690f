/*
 * Lets the user pick a colour through Qt's colour dialog, or through a replacement set with
 * setChooser(), and shows it on a small swatch. Colours travel as 0x00BBGGRR integers and become a
 * QColor just for the Qt calls.
 */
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

ColourSwatch::ColourSwatch(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setFixedSize(435 / 15, 360 / 15);
    setAutoFillBackground(true);
    setColour(0);
}

void ColourSwatch::setColour(int32_t colour)
{
    m_colour = colour;
    QPalette shown = palette();
    shown.setColor(QPalette::Window, DrawSurface::fromBgr(colour));
    setPalette(shown);
}

void ColourSwatch::choose()
{
    if (const std::optional<int32_t> chosen = ColourDialog::choose(parentWidget(), m_colour))
        setColour(*chosen);
}

std::optional<int32_t> ColourDialog::choose(QWidget *parent, int32_t colour)
{
    if (chooser())
        return chooser()(parent, colour);
    const QColor chosen = QColorDialog::getColor(DrawSurface::fromBgr(colour), parent);
    if (!chosen.isValid())
        return std::nullopt;
    // Red lands in the low byte: red 255, green 128, blue 0 gives 255 + 32768 = 33023, or
    // 0x000080FF.
    return chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
}
