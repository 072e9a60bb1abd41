#include "ui/updater_window.h"

#include <QtGui/qguiapplication_platform.h>
#include <qpa/qplatformnativeinterface.h>
#include <QColor>
#include <QGuiApplication>
#include <QMargins>
#include <QQmlApplicationEngine>
#include <QQmlError>
#include <QQuickWindow>
#include <QRegion>
#include <QScreen>
#include <QStringList>
#include <QSurfaceFormat>
#include <QUrl>
#include <memory>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "ui/after_first_frame.h"
#include "ui/compositor_watch.h"
#include "ui/root_container_view.h"
#include "ui/stale_compositor_shadow.h"
#include "ui/symbol_image_provider.h"
#include "ui/window_close_guard.h"

namespace {

constexpr QSize kContentSize(800, 600);
// Main.qml's shadowMargin while there is a band.
constexpr int kBandWidth = 24;

int shadowMargin(const QQuickWindow& window) {
    return window.property("shadowMargin").toInt();
}

// The content's rectangle in the window's device pixels, which the X server's shapes are given
// in. Fractional scales (1.25, 1.5) round each edge to the pixel it is drawn at.
QRect inDevicePixels(const QRect& rect, qreal ratio) {
    const auto at = [ratio](int logical) { return qRound(logical * ratio); };
    return QRect(QPoint(at(rect.left()), at(rect.top())),
                 QPoint(at(rect.left() + rect.width()) - 1, at(rect.top() + rect.height()) - 1));
}

// Clicks on the shadow band fall through to the windows behind it. X11's own input shape:
// Qt's window mask on X11 is the bounding shape, which would clip the shadow away. Elsewhere
// (Wayland's input region) the window's mask, which Qt scales itself.
void setInputRegion(QQuickWindow& window, const QRect& content) {
    const bool whole = content.size() == window.size();
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        window.setMask(whole ? QRegion() : QRegion(content));
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (whole) {
        xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_NONE);
    } else {
        const QRect device = inDevicePixels(content, window.devicePixelRatio());
        const xcb_rectangle_t rectangle{
            static_cast<int16_t>(device.x()), static_cast<int16_t>(device.y()),
            static_cast<uint16_t>(device.width()), static_cast<uint16_t>(device.height())};
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                             XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, 1, &rectangle);
    }
    xcb_flush(connection);
}

// On Wayland the band is declared as the window's custom margins: the xdg-surface window
// geometry that the compositor snaps, tiles and places by is then the content alone. Qt 6.4
// offers this only through its platform plugin's "setmargins" function.
void setWaylandMargins(QQuickWindow& window, int margin) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr || window.handle() == nullptr) return;
    // The plugin hands the function out under a generic type; its own is this one.
    using SetMargins = void (*)(QWindow*, const QMargins&);
    const auto set = reinterpret_cast<SetMargins>(
        reinterpret_cast<void*>(native->nativeResourceFunctionForWindow("setmargins")));
    if (set != nullptr) set(&window, QMargins(margin, margin, margin, margin));
}

// An opaque colour makes QQuickWindow drop the alpha channel from the format it asks for. The
// window was created with one (its X visual has 32 bits) and needs it for a band that comes
// later; an OpenGL surface made without it does not match the window, and nothing it draws
// shows.
void keepAlphaChannel(QQuickWindow& window) {
    QSurfaceFormat format = window.requestedFormat();
    if (format.alphaBufferSize() == 8) return;
    format.setAlphaBufferSize(8);
    window.setFormat(format);
}

// Whether the screen's work area holds the content with the band around it. Where it does not
// (a 1024 x 600 netbook, an 800 x 600 screen) the window goes without the band, so that the
// window manager, which places a window inside the work area where it fits, keeps the whole
// content on the screen.
bool bandFits(const QScreen* screen) {
    // The offscreen platform draws into an image of the window's size, whatever its screen.
    if (screen == nullptr || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return true;
    const QSize room = screen->availableGeometry().size();
    return room.width() >= kContentSize.width() + 2 * kBandWidth &&
           room.height() >= kContentSize.height() + 2 * kBandWidth;
}

// The band comes and goes with the compositing manager; the content stays where it is on the
// screen, and only the content takes clicks.
void followCompositor(QQuickWindow& window, CompositorWatch& watch) {
    auto applied = std::make_shared<int>(shadowMargin(window));
    const auto apply = [&window, applied] {
        const int margin = shadowMargin(window);
        const int moved = margin - *applied;
        *applied = margin;
        window.setColor(margin > 0 ? QColor(Qt::transparent)
                                   : window.property("contentBackground").value<QColor>());
        keepAlphaChannel(window);
        if (moved != 0) window.setPosition(window.position() - QPoint(moved, moved));
        setInputRegion(window, QRect(QPoint(margin, margin), kContentSize));
        setWaylandMargins(window, margin);
    };
    QObject::connect(&watch, &CompositorWatch::compositingChanged, &window, apply);
    // The device pixels change with the screen's scale, and the room for the band with the
    // screen.
    QObject::connect(&window, &QWindow::screenChanged, &window, [&window, apply](QScreen* screen) {
        window.setProperty("bandFits", bandFits(screen));
        apply();
    });
    apply();
}

}  // namespace

std::variant<QQuickWindow*, QString> loadUpdaterWindow(QQmlApplicationEngine& engine,
                                                       RootContainerView& controller) {
    if (engine.imageProvider(QStringLiteral("symbol")) == nullptr) addSymbolImageProvider(engine);

    QStringList errors;
    const auto collect = QObject::connect(&engine, &QQmlEngine::warnings,
                                          [&errors](const QList<QQmlError>& warnings) {
                                              for (const QQmlError& warning : warnings)
                                                  errors << warning.toString();
                                          });
    const qsizetype before = engine.rootObjects().size();
    auto* compositor = new CompositorWatch(&engine);
    engine.setInitialProperties(
        {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(&controller)},
         {QStringLiteral("compositor"), QVariant::fromValue<QObject*>(compositor)},
         {QStringLiteral("bandFits"), bandFits(QGuiApplication::primaryScreen())}});
    engine.load(QUrl(QString::fromLatin1(kUpdaterWindowUrl)));
    QObject::disconnect(collect);

    const QList<QObject*> roots = engine.rootObjects();
    auto* window = roots.size() > before ? qobject_cast<QQuickWindow*>(roots.last()) : nullptr;
    if (window == nullptr) {
        if (errors.isEmpty())
            errors << QStringLiteral("%1 did not make a window").arg(kUpdaterWindowUrl);
        return errors.join(QLatin1Char('\n'));
    }
    new WindowCloseGuard(*window, [&controller] { return controller.closeAllowed(); });
    followCompositor(*window, *compositor);
    dropStaleCompositorShadow(*window, *compositor);
    // The check loads the network stack and its TLS backend, megabytes of libraries the first
    // screen does not need; its offer comes as a popup over whatever screen is shown then.
    afterFirstFrame(*window, controller, [&controller] { controller.startAppUpdateCheck(); });
    return window;
}
