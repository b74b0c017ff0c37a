/*
 * Guarded pointers let unlock skip a window or control destroyed since lock.
 */
#include "common/windowlock.h"

void WindowLock::lock(QWidget *window)
{
    m_window = window;
    if (!window)
        return;
    // Read first, because disabling clears it.
    m_focus = window->focusWidget();
    window->setEnabled(false);
}

void WindowLock::unlock()
{
    if (!m_window)
        return;
    m_window->setEnabled(true);
    // Needs the window enabled first.
    if (m_focus)
        m_focus->setFocus(Qt::OtherFocusReason);
    m_window->activateWindow();
    m_window = nullptr;
}
