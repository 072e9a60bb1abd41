/*
 * Builds one QML scene in its own engine, puts it in a window the harness owns, and gives tests
 * ways to find, render and act on it. Both public ways in run the private constructor first, then
 * pass a component to show(). show() creates the root, adopts a Window or wraps an Item in a new
 * white 800 x 600 window, and waits for that window to appear. Lookups walk the object tree from
 * root_. Grabs and pointer actions go through window_ and end with a short settle.
 */
#include "tests/ui/qml_view_harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QTest>

#include "ui/symbol_image_provider.h"

namespace {

// Searches depth-first and returns the first match, or null: first the object itself, then its
// visual child items, then its QObject children.
QObject* findNamed(QObject* object, const QString& name) {
    if (object == nullptr) return nullptr;
    if (object->objectName() == name) return object;
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        for (QQuickItem* child : item->childItems()) {
            if (QObject* found = findNamed(child, name)) return found;
        }
    }
    for (QObject* child : object->children()) {
        if (QObject* found = findNamed(child, name)) return found;
    }
    return nullptr;
}

}  // namespace

QmlViewHarness::QmlViewHarness() : engine_(std::make_unique<QQmlEngine>()) {
    addSymbolImageProvider(*engine_);
}

QmlViewHarness::QmlViewHarness(const QString& qmlFile, const QVariantMap& properties)
    : QmlViewHarness() {
    QQmlComponent component(engine_.get(), QUrl(QStringLiteral("qrc:/halvik/qml/") + qmlFile));
    show(component, properties);
}

std::unique_ptr<QmlViewHarness> QmlViewHarness::fromSource(const QByteArray& qml) {
    std::unique_ptr<QmlViewHarness> harness(new QmlViewHarness());
    QQmlComponent component(harness->engine_.get());
    // The URL serves only as the base for resolving names. setData supplies the text, so nothing
    // is read from that address.
    component.setData(qml, QUrl(QStringLiteral("qrc:/halvik/qml/InlineScene.qml")));
    harness->show(component, {});
    return harness;
}

void QmlViewHarness::show(QQmlComponent& component, const QVariantMap& properties) {
    // On failure root_ stays null, so ok() reports false and errors() holds the component's
    // messages.
    QObject* object = component.createWithInitialProperties(properties);
    if (object == nullptr) {
        errors_ = component.errorString();
        return;
    }
    if (auto* window = qobject_cast<QQuickWindow*>(object)) {
        window_ = window;
        // A Window root is owned directly. An Item root instead gets a window made here and is
        // parented to its content item, so resetting ownWindow_ deletes the item too.
        ownWindow_.reset(window);
    } else if (auto* item = qobject_cast<QQuickItem*>(object)) {
        ownWindow_ = std::make_unique<QQuickWindow>();
        window_ = ownWindow_.get();
        window_->resize(800, 600);
        window_->setColor(Qt::white);
        item->setParent(window_->contentItem());
        item->setParentItem(window_->contentItem());
        // Only sizes left at zero or below are filled in, so a root that sets its own width or
        // height keeps it.
        if (item->width() <= 0) item->setWidth(800);
        if (item->height() <= 0) item->setHeight(600);
    } else {
        delete object;
        errors_ = QStringLiteral("the root object is neither an Item nor a Window");
        return;
    }
    root_ = object;
    window_->show();
    // A timeout is recorded after root_ is set, so ok() can be true while errors() is not empty.
    if (!QTest::qWaitForWindowExposed(window_, 5000))
        errors_ = QStringLiteral("window not exposed");
    settle();
}

QmlViewHarness::~QmlViewHarness() {
    // The window and every object under it are destroyed before the engine that created them.
    ownWindow_.reset();
    engine_.reset();
}

QQuickItem* QmlViewHarness::item(const QString& objectName) const {
    // qobject_cast gives null when the named object is not a QQuickItem.
    return qobject_cast<QQuickItem*>(findNamed(root_, objectName));
}

QRectF QmlViewHarness::rectOf(const QString& objectName) const {
    QQuickItem* found = item(objectName);
    if (found == nullptr) return {};
    return found->mapRectToScene(QRectF(0, 0, found->width(), found->height()));
}

QString QmlViewHarness::textOf(const QString& objectName) const {
    QQuickItem* found = item(objectName);
    if (found == nullptr) return {};
    return found->property("text").toString();
}

void QmlViewHarness::settle(int milliseconds) const {
    QElapsedTimer timer;
    timer.start();
    // The do-while makes at least one pass even for 0 ms. Each pass handles events for at most 5
    // ms, and passes repeat until the requested time has gone.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (timer.elapsed() < milliseconds);
}

QImage QmlViewHarness::grab() const {
    // A short settle lets a change made just before appear in the rendered frame.
    settle(5);
    return window_ != nullptr ? window_->grabWindow() : QImage();
}

QImage QmlViewHarness::grab(const QQuickItem* item) const {
    const QRect rect =
        item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    return grab().convertToFormat(QImage::Format_ARGB32).copy(rect);
}

QColor QmlViewHarness::colorAt(QPointF point) const {
    const QImage image = grab();
    // Converts window coordinates to image pixels for high-DPI grabs. An 800-wide window grabbed
    // as 1600 pixels gives scale 2, so (10, 10) reads pixel (20, 20). An empty grab keeps scale 1.
    const qreal scale = image.width() > 0 && window_ ? image.width() / qreal(window_->width()) : 1;
    return image.pixelColor((point * scale).toPoint());
}

QString QmlViewHarness::saveScreenshot(const QString& name) const {
    const QString dir = QStringLiteral(HALVIK_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    grab().save(path);
    return path;
}

void QmlViewHarness::hover(QPointF point) const {
    QTest::mouseMove(window_, point.toPoint());
    settle(5);
}

void QmlViewHarness::click(QPointF point) const {
    // Moving first lets hover handlers see the pointer arrive before the button events.
    QTest::mouseMove(window_, point.toPoint());
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, point.toPoint());
    settle(5);
}

void QmlViewHarness::press(QPointF point) const {
    QTest::mouseMove(window_, point.toPoint());
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, point.toPoint());
    settle(5);
}

void QmlViewHarness::release(QPointF point) const {
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, point.toPoint());
    settle(5);
}

void QmlViewHarness::click(const QString& objectName) const {
    // A missing name gives an empty rectangle, whose centre is 0,0, so the click lands at the
    // window's corner.
    click(rectOf(objectName).center());
}
