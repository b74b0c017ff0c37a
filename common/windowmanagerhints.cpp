#include "common/windowmanagerhints.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <array>

namespace {

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

class Restorer : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange) {
            auto *window = static_cast<QWidget *>(watched);
            if (window->isMinimized()) {
                // After the state change has been handled, not inside it.
                QTimer::singleShot(0, window, [window] {
                    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                    window->show();
                    window->activateWindow();
                });
            }
        }
        return false;
    }
};

// The Motif window manager hints, as window managers still read them.
enum : uint32_t {
    MwmHintsFunctions = 1u << 0,
    MwmHintsDecorations = 1u << 1,
    MwmFuncMinimize = 1u << 3,
    MwmFuncClose = 1u << 5,
    MwmDecorBorder = 1u << 1,
    MwmDecorTitle = 1u << 3,
    MwmDecorMenu = 1u << 4,
    MwmDecorMinimize = 1u << 5,
};

} // namespace

void forbidMoving(QWidget *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    const Qt::WindowFlags flags = window->windowFlags();
    const auto id = xcb_window_t(window->winId());
    uint32_t functions = 0;
    uint32_t decorations = MwmDecorBorder | MwmDecorTitle;
    if (flags & Qt::WindowMinimizeButtonHint) {
        functions |= MwmFuncMinimize;
        decorations |= MwmDecorMinimize;
    }
    if (flags & Qt::WindowCloseButtonHint) {
        functions |= MwmFuncClose;
        decorations |= MwmDecorMenu;
    }
    const std::array<uint32_t, 5> hints = {MwmHintsFunctions | MwmHintsDecorations, functions, decorations, 0, 0};
    const xcb_atom_t motif = atom(connection, "_MOTIF_WM_HINTS");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, motif, motif, 32, uint32_t(hints.size()), hints.data());
    xcb_flush(connection);
}

void skipTaskbar(QWidget *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    const auto id = xcb_window_t(window->winId());
    const std::array<xcb_atom_t, 2> states = {atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                              atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, atom(connection, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());
    xcb_flush(connection);
}

void keepRestored(QWidget *window)
{
    window->installEventFilter(new Restorer(window));
}

void belongTo(QWidget *child, QWidget *owner)
{
    if (!owner)
        return;
    child->winId();
    owner->window()->winId();
    if (QWindow *window = child->windowHandle())
        window->setTransientParent(owner->window()->windowHandle());
}

void showInFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
