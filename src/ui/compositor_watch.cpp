/*
 * Decides once, at construction, whether the platform composes translucent windows. Only on X11
 * with a live connection does it keep asking, at each poll interval, whether some client owns the
 * _NET_WM_CM_S<screen> selection. It emits compositingChanged when that answer flips. The
 * selection atom is interned on first use and cached in selectionAtom_, and x11ManagerName reads
 * the owner window's WM_NAME on demand. Each X request waits for its reply, and replies are
 * released with std::free.
 */
#include "ui/compositor_watch.h"

#include <QtGui/qguiapplication_platform.h>
#include <QByteArray>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace {

// The X screen of the display name ("host:display.screen"), 0 when none is given.
int x11ScreenNumber() {
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    // The dot is searched from the colon on, so a dot in the host part is skipped: "a.b:0.1" has
    // its colon at 3 and its dot at 5, giving screen 1; ":0" has no dot and gives 0.
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (colon < 0 || dot < 0) return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    // A suffix that is not a number, or is negative, falls back to screen 0.
    return ok && screen >= 0 ? screen : 0;
}

xcb_connection_t* x11Connection() {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

CompositorWatch::CompositorWatch(QObject* parent, std::chrono::milliseconds pollInterval)
    : QObject(parent) {
    const QString platform = QGuiApplication::platformName();
    // An xcb platform without a reachable connection is treated like any other non-X11 platform.
    x11_ = platform == QLatin1String("xcb") && x11Connection() != nullptr;
    if (!x11_) {
        // Wayland compositors and the offscreen platform compose translucent windows; any
        // other platform (a bare framebuffer, VNC) does not.
        compositing_ =
            platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("offscreen");
        return;
    }
    // Read once before the timer starts, so compositing() is right from the first frame.
    compositing_ = x11SelectionOwned();
    poll_.setInterval(pollInterval);
    connect(&poll_, &QTimer::timeout, this, &CompositorWatch::check);
    poll_.start();
}

void CompositorWatch::check() {
    const bool now = x11SelectionOwned();
    if (now == compositing_) return;
    compositing_ = now;
    Q_EMIT compositingChanged();
}

bool CompositorWatch::x11SelectionOwned() {
    return x11SelectionOwner() != XCB_NONE;
}

QByteArray CompositorWatch::x11ManagerName() {
    if (!x11_) return {};
    const xcb_window_t owner = x11SelectionOwner();
    if (owner == XCB_NONE) return {};
    xcb_connection_t* connection = x11Connection();
    // A name, not a title: a few words at most.
    constexpr uint32_t kLongs = 16;
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection, 0, owner, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, kLongs);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    // A failed request gives no reply; only 8-bit data is read as a name, and any other format
    // gives an empty result.
    if (!reply || reply->format != 8) return {};
    // At most 16 longs, that is 64 bytes, are fetched, so a longer name comes back cut short.
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

uint32_t CompositorWatch::x11SelectionOwner() {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) return XCB_NONE;
    // A failed intern is not cached, so the next call tries again.
    if (!selectionAtom_) {
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(x11ScreenNumber());
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData());
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
        if (!reply) return XCB_NONE;
        selectionAtom_ = reply->atom;
    }
    const xcb_get_selection_owner_cookie_t cookie =
        xcb_get_selection_owner(connection, *selectionAtom_);
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(connection, cookie, nullptr), &std::free);
    // No reply counts as no owner, that is, no compositing manager.
    return reply ? reply->owner : XCB_NONE;
}
