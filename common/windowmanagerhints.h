#pragma once

#include <QMargins>

class QWidget;

// Asks the X11 window manager not to let the user move a fixed window, and to leave a
// window out of the taskbar. Qt has no flags for either, so the hints are written on the
// native window after Qt has created it and before it is mapped. Elsewhere than on X11
// these do nothing; window managers that ignore the hints (some do) still let the window move.
void forbidMoving(QWidget *window);
void skipTaskbar(QWidget *window);

// A child window belongs to the main window for the window manager (WM_TRANSIENT_FOR on
// X11), so it stays in front of it: the main window is disabled meanwhile, and a pupil who
// clicked it or switched to it would otherwise see only a grey window that takes no input.
// Qt alone makes such a window transient for its invisible group leader, which window
// managers do not keep it above.
void belongTo(QWidget *child, QWidget *owner);

// The frame the window manager will put around a window that is not yet mapped, in the
// window's own pixels: it is asked for (_NET_REQUEST_FRAME_EXTENTS) and its answer
// (_NET_FRAME_EXTENTS) awaited for a moment. Empty where no window manager reports one (none
// runs, it does not take the request, it does not answer in time, or not on X11): then only
// the client area is known.
QMargins frameExtents(QWidget *window);
// Asks for that frame ahead of frameExtents(), once the window's hints are written, so that
// the window manager answers while the window is still being made rather than while
// frameExtents() waits.
void requestFrameExtents(QWidget *window);

// Shows a child window in front, with the keyboard focus, so that its keys and tooltips work
// at once without a click.
void showInFront(QWidget *window);

// A child window that keeps the main window disabled and has no taskbar entry must not
// disappear into the minimised state, where the pupil could not find it again: it is
// restored at once if a window manager minimises it anyway.
void keepRestored(QWidget *window);
