/*
 * Ties a dialog's life to the lock on its main window: open() takes the lock and leave() releases
 * it. closeEvent also goes through leave(), where m_left lets the work run once.
 */
#include "common/childwindow.h"

#include "common/windowmanagerhints.h"

#include <QCloseEvent>

ChildWindow::ChildWindow(QWidget *mainWindow, const char *objectName, const QString &caption)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_mainWindow(mainWindow)
{
    setObjectName(QLatin1String(objectName));
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
}

void ChildWindow::finishWindow(bool movable)
{
    if (!movable)
        forbidMoving(this);
    skipTaskbar(this);
    keepRestored(this);
    belongTo(this, m_mainWindow);
}

void ChildWindow::open()
{
    m_lock.lock(m_mainWindow);
    showInFront(this);
}

bool ChildWindow::leave()
{
    if (m_left)
        return false;
    // Set before aboutToLeave(), so a close arriving from within it returns early.
    m_left = true;
    aboutToLeave();
    m_lock.unlock();
    return true;
}

void ChildWindow::closeEvent(QCloseEvent *event)
{
    // So that the main window never stays disabled.
    leave();
    QWidget::closeEvent(event);
}
