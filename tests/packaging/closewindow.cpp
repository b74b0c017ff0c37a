// closewindow DISPLAY WINDOW: asks an X11 window to close the way a window manager's close
// box does, with the WM_DELETE_WINDOW message of the ICCCM, and fails when the window does
// not take that message. The Wayland test needs it because XWayland there has no pointer
// to click the compositor's close box with.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Interning is a round trip to the server. The 0 (only_if_exists) lets it create a name it does
// not know yet, so XCB_ATOM_NONE comes back only when no reply arrived.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// Looks for the atom in the list the window keeps in its `protocols` property; a window without
// that property counts as not taking the message.
bool takesDeleteWindow(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t protocols, xcb_atom_t deleteWindow)
{
    // The length is in 4-byte units, so at most the first 32 atoms are read.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, protocols, XCB_ATOM_ATOM, 0, 32);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    bool found = false;
    // The reply is null after an error, such as a window that does not exist, and has format 0
    // when the property is not set.
    if (reply && reply->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        // The length comes in bytes: 12 bytes are 3 atoms.
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count; ++i)
            found = found || atoms[i] == deleteWindow;
    }
    std::free(reply);
    return found;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: closewindow DISPLAY WINDOW\n", stderr);
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(argv[1], nullptr);
    // xcb_connect returns a connection object even on failure, so the error has to be asked for.
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "closewindow: cannot reach the X display %s\n", argv[1]);
        return 1;
    }
    // Base 0 reads the prefix: 0x20 and 32 name the same window.
    const auto window = xcb_window_t(std::stoul(argv[2], nullptr, 0));
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(connection, "WM_DELETE_WINDOW");
    if (!takesDeleteWindow(connection, window, protocols, deleteWindow)) {
        std::fprintf(stderr, "closewindow: the window %s does not take WM_DELETE_WINDOW\n", argv[2]);
        return 1;
    }

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever events it selected.
    const xcb_void_cookie_t sent = xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                          reinterpret_cast<const char *>(&message));
    // Waits for the server's verdict, which also gets the buffered request out before the
    // disconnect. Null means accepted, not that the window has closed.
    xcb_generic_error_t *error = xcb_request_check(connection, sent);
    const bool ok = error == nullptr;
    std::free(error);
    xcb_disconnect(connection);
    if (!ok)
        std::fprintf(stderr, "closewindow: the X server refused the message to %s\n", argv[2]);
    return ok ? 0 : 1;
}
