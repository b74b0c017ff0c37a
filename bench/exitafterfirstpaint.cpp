// Linked into the benchmark builds of the program and of the reference. When the environment
// has TSIFROKHOD_BENCH_EXIT_AFTER_PAINT set, the process ends the moment its first window has
// been painted and handed to the X server, without any shut-down work: callgrind then counts
// the instructions from exec to the first paint and nothing else. Without the variable it
// does nothing.

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <unistd.h>

namespace {

void flushDisplay()
{
    auto *native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (native && native->connection())
        xcb_flush(native->connection());
}

class ExitAfterFirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_seen = true;
            // The paint event comes first and the window's contents go to the server after all
            // of its widgets have painted; a zero timer fires once that is done.
            QTimer::singleShot(0, [] {
                flushDisplay();
                std::fputs("exit after first paint\n", stderr);
                _exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

void installExitAfterFirstPaint()
{
    if (qEnvironmentVariableIsSet("TSIFROKHOD_BENCH_EXIT_AFTER_PAINT"))
        QCoreApplication::instance()->installEventFilter(new ExitAfterFirstPaint(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installExitAfterFirstPaint)
