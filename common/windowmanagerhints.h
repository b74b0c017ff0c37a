#pragma once

class QWidget;

// Asks the X11 window manager not to let the user move a fixed window, and to leave a
// window out of the taskbar. Qt has no flags for either, so the hints are written on the
// native window after Qt has created it and before it is mapped. Elsewhere than on X11
// these do nothing; window managers that ignore the hints (some do) still let the window move.
void forbidMoving(QWidget *window);
void skipTaskbar(QWidget *window);

// A child window that keeps the main window disabled and has no taskbar entry must not
// disappear into the minimised state, where the pupil could not find it again: it is
// restored at once if a window manager minimises it anyway.
void keepRestored(QWidget *window);
