/*
 * Tracks the window the platform is moving for the person and, on X11, asks the window manager to
 * end that move when the press is released. startSystemMove records the window only if Qt started
 * the move; endSystemMove acts only for that same window and clears it, so a second end does
 * nothing.
 */
#include "ui/window_move.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>

#include <xcb/xcb.h>

namespace {

// _NET_WM_MOVERESIZE's direction that ends a move or resize (EWMH).
constexpr uint32_t kMoveResizeCancel = 11;

void cancelX11Move(QWindow& window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    xcb_connection_t* connection = x11->connection();
    static constexpr char kName[] = "_NET_WM_MOVERESIZE";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
    if (atom == nullptr) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.winId());
    message.type = atom->atom;
    // data32[2] holds the direction; the other fields stay zero from the value-initialisation.
    message.data.data32[2] = kMoveResizeCancel;
    std::free(atom);
    // EWMH client messages go to the root window with the substructure masks, where the window
    // manager receives them.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

}  // namespace

bool WindowMove::startSystemMove(QWindow* window) {
    if (window == nullptr || !window->startSystemMove()) return false;
    moving_ = window;
    return true;
}

void WindowMove::endSystemMove(QWindow* window, bool released) {
    if (window == nullptr || moving_ != window) return;
    moving_ = nullptr;
    if (released) cancelX11Move(*window);
}
