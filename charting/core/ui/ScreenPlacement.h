#pragma once

class QWidget;

// Where a top-level window of the program opens on its screen.
namespace ScreenPlacement {

// Maximised, over normal bounds that cover the work area of the window's screen: without a
// window manager nothing maximises, and the window still covers the screen rather than keeping
// its design size in a corner.
void maximise(QWidget *window);

} // namespace ScreenPlacement
