/*
 * Maximises a window after giving it normal bounds that fill the available screen area, or 1024 by
 * 768 when no screen is known.
 */
#include "charting/core/ui/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ScreenPlacement {

void maximise(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    window->setGeometry(screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
    window->setWindowState(Qt::WindowMaximized);
}

} // namespace ScreenPlacement
