// Shows one QML view from the application's resources in an offscreen window, for looking at
// it: elements by objectName and their rectangles in window coordinates, colours of the
// rendered picture, and a PNG of it under the test build's "screens" folder.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <memory>

class QmlViewHarness {
  public:
    // `qmlFile` is a file name under qrc:/halvik/qml/ ("FinishView.qml"). An Item is placed at
    // the top left of an 800 x 600 window; a Window is shown as it is. Check ok() and errors().
    explicit QmlViewHarness(const QString& qmlFile, const QVariantMap& properties = {});
    // The same for QML written in the test; it resolves names as a file of the views does.
    static std::unique_ptr<QmlViewHarness> fromSource(const QByteArray& qml);
    ~QmlViewHarness();

    bool ok() const { return root_ != nullptr; }
    QString errors() const { return errors_; }

    QQmlEngine& engine() { return *engine_; }
    QQuickWindow* window() const { return window_; }
    QObject* root() const { return root_; }
    // The first object below the root (the root included) with this objectName, or null.
    QQuickItem* item(const QString& objectName) const;
    // The item's bounding rectangle in window coordinates; an empty rectangle when missing.
    QRectF rectOf(const QString& objectName) const;
    // The item's text property, or a null string.
    QString textOf(const QString& objectName) const;

    // Lets pending bindings, animations' first frame and deferred work run.
    void settle(int milliseconds = 20) const;
    // Renders the window now.
    QImage grab() const;
    // The rendered picture of one item, in ARGB32.
    QImage grab(const QQuickItem* item) const;
    QColor colorAt(QPointF point) const;
    // Saves the rendered window as <name>.png in the screens folder; returns the path.
    QString saveScreenshot(const QString& name) const;

    // Pointer actions at a point in window coordinates.
    void hover(QPointF point) const;
    void click(QPointF point) const;
    // Holds the left button down at a point, and lets it go.
    void press(QPointF point) const;
    void release(QPointF point) const;
    // Clicks the centre of the named item.
    void click(const QString& objectName) const;

  private:
    QmlViewHarness();
    void show(QQmlComponent& component, const QVariantMap& properties);

    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> ownWindow_;
    QQuickWindow* window_ = nullptr;
    QObject* root_ = nullptr;
    QString errors_;
};
