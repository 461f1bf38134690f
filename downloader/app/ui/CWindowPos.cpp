/*
 * Writes a window's show state and normal rectangle as single integers into one settings section
 * and applies them again later. Save and Restore must agree on the value names and on the edge
 * convention.
 */
#include "downloader/app/ui/CWindowPos.h"

#include "downloader/base/TickhaulProfile.h"

#include <QWidget>

namespace {

enum ShowCommand { ShowNormal = 1, ShowMinimized = 2, ShowMaximized = 3 };

} // namespace

void CWindowPos::Save(const QWidget *window, const QString &prefix)
{
    const QString section = prefix + QStringLiteral("WindowPos");
    const auto write = [&section](const char *name, int value) {
        TickhaulProfile::WriteProfileInt(section, QString::fromLatin1(name), value);
    };
    // A maximized or minimized window reports its present geometry, so the rectangle it returns to
    // is taken instead.
    const QRect normal = window->isMaximized() || window->isMinimized() ? window->normalGeometry() : window->geometry();
    write("length", 44);
    write("flags", 0);
    write("showCmd", window->isMaximized() ? ShowMaximized : window->isMinimized() ? ShowMinimized : ShowNormal);
    write("maxx", -1);
    write("maxy", -1);
    write("minx", -1);
    write("miny", -1);
    write("left", normal.left());
    write("top", normal.top());
    // QRect::right() is left + width - 1, while the stored edge lies one past it: left 100 and
    // width 800 store 900. Restore takes the 1 off again.
    write("right", normal.right() + 1);
    write("bottom", normal.bottom() + 1);
    write("bSettingsStored", 1);
}

void CWindowPos::Restore(QWidget *window, const QString &prefix)
{
    const QString section = prefix + QStringLiteral("WindowPos");
    const auto read = [&section](const char *name) {
        return TickhaulProfile::GetProfileInt(section, QString::fromLatin1(name), 0);
    };
    if (read("bSettingsStored") == 0)
        return;
    const QRect normal(QPoint(read("left"), read("top")), QPoint(read("right") - 1, read("bottom") - 1));
    if (normal.width() > 0 && normal.height() > 0)
        window->setGeometry(normal);
    // A window saved minimized comes back in its normal state.
    if (read("showCmd") == ShowMaximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}
