#include "updater_window.h"

#include <QtGui/qguiapplication_platform.h>
#include <QColor>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlError>
#include <QQuickWindow>
#include <QRegion>
#include <QStringList>
#include <QSurfaceFormat>
#include <QUrl>
#include <memory>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "after_first_frame.h"
#include "compositor_watch.h"
#include "root_container_view.h"
#include "stale_compositor_shadow.h"
#include "symbol_image_provider.h"
#include "window_close_guard.h"

namespace {

constexpr QSize kContentSize(800, 600);

int shadowMargin(const QQuickWindow& window) {
    return window.property("shadowMargin").toInt();
}

// Clicks on the shadow band fall through to the windows behind it. X11's own input shape:
// Qt's window mask on X11 is the bounding shape, which would clip the shadow away.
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
        const xcb_rectangle_t rectangle{
            static_cast<int16_t>(content.x()), static_cast<int16_t>(content.y()),
            static_cast<uint16_t>(content.width()), static_cast<uint16_t>(content.height())};
        xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                             XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, 1, &rectangle);
    }
    xcb_flush(connection);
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
    };
    QObject::connect(&watch, &CompositorWatch::compositingChanged, &window, apply);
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
         {QStringLiteral("compositor"), QVariant::fromValue<QObject*>(compositor)}});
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
