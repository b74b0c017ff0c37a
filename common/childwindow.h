#pragma once

#include "common/windowlock.h"

#include <QString>
#include <QWidget>

// What the results, settings and progress windows have in common. Each is a dialog of the
// main window with a caption only, no taskbar entry, deleted once closed; it is opened in
// one way only, open(), which disables the main window until it is left; it never stays
// minimised; and a close by the platform (Alt+F4, the window manager's own buttons) counts
// as leaving.
class ChildWindow : public QWidget
{
    Q_OBJECT

public:
    // Disables the main window until the window is left, then shows the window in front of
    // it with the focus. The main window is disabled first, so that from the moment the
    // child is on the screen nothing reaches the main window.
    void open();

protected:
    ChildWindow(QWidget *mainWindow, const char *objectName, const QString &caption);

    QWidget *mainWindow() const { return m_mainWindow; }

    // Asks the window manager for what Qt has no flags for, once the controls exist.
    void finishWindow(bool movable);
    // Leaving, once: what the window does on its way out, then the main window takes input
    // again. Returns false when it had been left already.
    bool leave();
    // The window's own part of leaving; nothing by default.
    virtual void aboutToLeave() {}

    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *m_mainWindow;
    WindowLock m_lock;
    bool m_left = false;
};
