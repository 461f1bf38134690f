#pragma once

class QWidget;

// A child window inside a window area never becomes the active window itself: the area's
// activation of it, and the program's return to the foreground, reach its activation step as the
// activation change a top-level window gets. Work under way finishes first.
void runChildActivationStep(QWidget *child);
