#include "common/windowmanagerhints.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace {

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The atoms these hints use, interned together the first time any is needed on a connection:
// one round trip to the X server for all of them rather than one each, while the main window
// is being made. Atoms stay the same for as long as the server runs.
enum AtomName : std::size_t {
    MotifWmHints,
    NetWmState,
    NetWmStateSkipTaskbar,
    NetWmStateSkipPager,
    NetSupported,
    NetRequestFrameExtents,
    NetFrameExtents,
    AtomCount
};

constexpr std::array<const char *, AtomCount> kAtomNames = {
    "_MOTIF_WM_HINTS",          "_NET_WM_STATE",  "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER", "_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_FRAME_EXTENTS"};

xcb_atom_t atom(xcb_connection_t *connection, AtomName name)
{
    static xcb_connection_t *internedOn = nullptr;
    static std::array<xcb_atom_t, AtomCount> atoms = {};
    if (internedOn != connection) {
        std::array<xcb_intern_atom_cookie_t, AtomCount> cookies;
        for (std::size_t i = 0; i < AtomCount; ++i)
            cookies[i] = xcb_intern_atom(connection, 0, uint16_t(strlen(kAtomNames[i])), kAtomNames[i]);
        bool all = true;
        for (std::size_t i = 0; i < AtomCount; ++i) {
            xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
            atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            all = all && reply;
            free(reply);
        }
        // A failed request is asked again next time.
        internedOn = all ? connection : nullptr;
    }
    return atoms[name];
}

// How long a window manager that takes the request gets to answer it, at most: openbox and
// xfwm4 answer within a few milliseconds, metacity within some 40, but a loaded machine may
// keep them from running for a while.
constexpr int kFrameAnswerMs = 1000;

xcb_window_t rootOf(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_query_tree_reply_t *reply = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    const xcb_window_t root = reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
    free(reply);
    return root;
}

// Whether the window manager lists the atom in _NET_SUPPORTED on the root window.
bool supportedByWindowManager(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t wanted)
{
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, root, atom(connection, NetSupported), XCB_ATOM_ATOM, 0, 4096);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    bool found = false;
    if (reply && reply->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        found = std::find(atoms, atoms + count, wanted) != atoms + count;
    }
    free(reply);
    return found;
}

// _NET_FRAME_EXTENTS of the window, left, right, top, bottom, once the window manager has set it.
std::optional<std::array<uint32_t, 4>> readFrameExtents(xcb_connection_t *connection, xcb_window_t window,
                                                        xcb_atom_t extents)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::optional<std::array<uint32_t, 4>> result;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        result = std::array<uint32_t, 4>{values[0], values[1], values[2], values[3]};
    }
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
    const xcb_atom_t motif = atom(connection, MotifWmHints);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, motif, motif, 32, uint32_t(hints.size()), hints.data());
    xcb_flush(connection);
}

void skipTaskbar(QWidget *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    const auto id = xcb_window_t(window->winId());
    const std::array<xcb_atom_t, 2> states = {atom(connection, NetWmStateSkipTaskbar),
                                              atom(connection, NetWmStateSkipPager)};
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, atom(connection, NetWmState), XCB_ATOM_ATOM, 32,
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

namespace {

// Set on a window once its frame has been asked for, so that it is asked for only once.
constexpr char kFrameRequested[] = "tsifrokhodFrameRequested";

// Asks the window manager for the window's frame; false where it does not take the request.
bool sendFrameRequest(xcb_connection_t *connection, QWidget *window)
{
    const auto id = xcb_window_t(window->winId());
    const xcb_window_t root = rootOf(connection, id);
    const xcb_atom_t request = atom(connection, NetRequestFrameExtents);
    if (root == XCB_WINDOW_NONE || !supportedByWindowManager(connection, root, request))
        return false;
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
    window->setProperty(kFrameRequested, true);
    return true;
}

} // namespace

void requestFrameExtents(QWidget *window)
{
    if (xcb_connection_t *connection = x11Connection())
        sendFrameRequest(connection, window);
}

QMargins frameExtents(QWidget *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return {};
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t extents = atom(connection, NetFrameExtents);
    std::optional<std::array<uint32_t, 4>> frame = readFrameExtents(connection, id, extents);
    if (!frame && (window->property(kFrameRequested).toBool() || sendFrameRequest(connection, window))) {
        QElapsedTimer waited;
        waited.start();
        // Looked at often, so that the window is shown as soon as the answer is in.
        while (!(frame = readFrameExtents(connection, id, extents)) && waited.elapsed() < kFrameAnswerMs)
            QThread::usleep(200);
    }
    if (!frame)
        return {};
    // The display counts its own pixels; the window's are larger by its pixel ratio.
    const qreal ratio = window->devicePixelRatioF();
    const auto logical = [ratio](uint32_t pixels) { return qRound(pixels / ratio); };
    const std::array<uint32_t, 4> &f = *frame;
    return QMargins(logical(f[0]), logical(f[2]), logical(f[1]), logical(f[3]));
}

void showInFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
