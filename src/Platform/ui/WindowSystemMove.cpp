/*
 * Hands a window's move to the X11 window manager through an EWMH _NET_WM_MOVERESIZE client
 * message that starts from the button-down point, and falls back to QWindow::startSystemMove()
 * when Qt gives no X11 connection. start() reaches the connection through Qt's native interface
 * and interns the message's atom. It then checks the root window's _NET_SUPPORTED list for that
 * atom, and only then releases the pointer grab and sends the message to the root window. Both
 * helpers free their reply whatever the outcome.
 */
#include "Platform/ui/WindowSystemMove.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// With only_if_exists set to 1, a name the server does not know yet comes back as XCB_ATOM_NONE
// instead of being created, and so does a failed request.
xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::uint16_t(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Whether the window manager says it takes _NET_WM_MOVERESIZE (in _NET_SUPPORTED).
bool takesMoveResize(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t moveResize) {
    const xcb_atom_t supported = atomNamed(connection, "_NET_SUPPORTED");
    if (supported == XCB_ATOM_NONE || moveResize == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096),
        nullptr);
    bool found = false;
    // Only a list of 32-bit items is read, and the byte length is divided by the atom size to
    // count them: 40 bytes give 10 atoms.
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < count && !found; ++i)
            found = atoms[i] == moveResize;
    }
    std::free(reply);
    return found;
}

} // namespace

namespace WindowSystemMove {

bool start(QWindow* window, QPoint pressedGlobal) {
    if (!window)
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return window->startSystemMove();
    // The request goes to the first screen's root window, where the window manager listens for
    // such client messages.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t moveResize = atomNamed(connection, "_NET_WM_MOVERESIZE");
    // A window manager that does not list the atom gets no request, and false tells the caller to
    // move the window itself.
    if (!takesMoveResize(connection, root, moveResize))
        return false;
    // The window system's pixels: Qt's global points at the window's ratio.
    const QPoint at = (QPointF(pressedGlobal) * window->devicePixelRatio()).toPoint();
    // Example: a pressedGlobal of (100, 50) at a ratio of 2 goes out as (200, 100).
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = xcb_window_t(window->winId());
    request.type = moveResize;
    request.data.data32[0] = std::uint32_t(at.x());
    request.data.data32[1] = std::uint32_t(at.y());
    request.data.data32[2] = 8; // _NET_WM_MOVERESIZE_MOVE
    // Button 1 is named as the button that holds the drag.
    request.data.data32[3] = XCB_BUTTON_INDEX_1;
    request.data.data32[4] = 1; // asked by an application for the user
    // The window manager takes the pointer for its move: the application lets go of it.
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    // The event is not propagated. It is sent with the substructure masks, so it reaches a client
    // that selected them on the root, as a window manager does.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    // The request is flushed at once, so it leaves while the button is still held and does not
    // wait for Qt's next flush.
    xcb_flush(connection);
    return true;
}

} // namespace WindowSystemMove
