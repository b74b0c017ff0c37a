#pragma once

class QWidget;

// Asks the X11 window manager not to let the user move a fixed window, and to leave a
// window out of the taskbar. Qt has no flags for either, so the hints are written on the
// native window after Qt has created it and before it is mapped. Elsewhere than on X11
// these do nothing; window managers that ignore the hints (some do) still let the window move.
void forbidMoving(QWidget *window);
void skipTaskbar(QWidget *window);
