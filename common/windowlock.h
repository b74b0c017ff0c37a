#pragma once

#include <QPointer>
#include <QWidget>

// Disables a window while a child window is open, and enables it again afterwards with the
// focus back on the control that held it. Qt drops the focus of a window that is disabled,
// so without this the pupil would have to click into the window before typing again.
class WindowLock
{
public:
    void lock(QWidget *window);
    void unlock();

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};
