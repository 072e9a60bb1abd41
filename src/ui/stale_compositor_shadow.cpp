#include "ui/stale_compositor_shadow.h"

#include <QtGui/qguiapplication_platform.h>
#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

#include "ui/after_first_frame.h"
#include "ui/compositor_watch.h"

namespace {

using namespace std::chrono_literals;

// xcompmgr listens to a frame's properties from the moment it handles its map, which on a
// loaded machine may come after the window's first frame.
constexpr std::chrono::milliseconds kListenPoll = 50ms;
constexpr int kListenPolls = 200;

// _NET_WM_WINDOW_OPACITY's value for a fully opaque window.
constexpr uint32_t kOpaque = 0xffffffff;

template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The window's ancestor that is a child of the root: the window manager's frame, or the window
// itself without a window manager. XCB_NONE when the window has gone.
xcb_window_t topLevel(xcb_connection_t* connection, xcb_window_t window) {
    for (int depth = 0; depth < 16; ++depth) {
        const XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr),
            &std::free);
        if (!tree || tree->parent == XCB_NONE) return XCB_NONE;
        if (tree->parent == tree->root) return window;
        window = tree->parent;
    }
    return XCB_NONE;
}

// Whether some client listens to `window`'s property changes. Window managers do not on their
// frames; xcompmgr does once it has handled the frame's map.
bool propertiesWatched(xcb_connection_t* connection, xcb_window_t window) {
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window),
                                        nullptr),
        &std::free);
    return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_PROPERTY_CHANGE) != 0;
}

void setOpaque(xcb_connection_t* connection, xcb_window_t window) {
    static constexpr char kName[] = "_NET_WM_WINDOW_OPACITY";
    const XcbReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName),
                              nullptr),
        &std::free);
    if (!atom) return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom->atom, XCB_ATOM_CARDINAL,
                        32, 1, &kOpaque);
    xcb_flush(connection);
}

// True when done: the property is set, or the window has gone.
bool setOnceWatched(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_window_t frame = topLevel(connection, window);
    if (frame == XCB_NONE) return true;
    if (!propertiesWatched(connection, frame)) return false;
    setOpaque(connection, window);
    return true;
}

}  // namespace

void dropStaleCompositorShadow(QQuickWindow& window, CompositorWatch& watch) {
    afterFirstFrame(window, watch, [window = QPointer<QQuickWindow>(&window), &watch] {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (window == nullptr || x11 == nullptr || x11->connection() == nullptr) return;
        if (watch.x11ManagerName() != "xcompmgr") return;
        xcb_connection_t* connection = x11->connection();
        const auto id = static_cast<xcb_window_t>(window->winId());
        if (setOnceWatched(connection, id)) return;
        auto* poll = new QTimer(window);
        poll->setInterval(kListenPoll);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, connection, id, polls = 0]() mutable {
            if (setOnceWatched(connection, id) || ++polls >= kListenPolls) poll->deleteLater();
        });
        poll->start();
    });
}
