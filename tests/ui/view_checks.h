// Checks shared by the tests of the firmware and language screens: a fixture that fails a
// test on any warning Qt or QML prints while it runs, and helpers to find items and count
// colours in a rendered picture.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QJSValue>
#include <QQuickItem>
#include <QRectF>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <cstdlib>

#include "tests/ui/qml_view_harness.h"

namespace view_test {

// Collects warnings, criticals and fatals (a binding on an undefined value, a failed image,
// a type error in a handler) and fails the test that caused them.
class ViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        messages().clear();
        previous_ = qInstallMessageHandler(&ViewTest::collect);
    }
    void TearDown() override {
        qInstallMessageHandler(previous_);
        EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('\n')).toStdString();
    }

  private:
    static QStringList& messages() {
        static QStringList list;
        return list;
    }
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtDebugMsg || type == QtInfoMsg) return;
        messages().append(text);
    }
    QtMessageHandler previous_ = nullptr;
};

// The first item below `parent` (visual children, depth first) with this objectName.
inline QQuickItem* childNamed(QQuickItem* parent, const QString& name) {
    if (parent == nullptr) return nullptr;
    for (QQuickItem* child : parent->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = childNamed(child, name)) return found;
    }
    return nullptr;
}

inline QRectF sceneRect(const QQuickItem* item) {
    if (item == nullptr) return {};
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Drawn: present and visible, its ancestors too.
inline bool isShown(const QmlViewHarness& view, const QString& name) {
    const QQuickItem* item = view.item(name);
    return item != nullptr && item->isVisible();
}

// Pixels within `rect` (window coordinates of a 1:1 picture) whose channels are all within
// `tolerance` of `color`. Anti-aliased text has few exact pixels but many close ones.
inline int countNear(const QImage& image, const QRectF& rect, const QColor& color,
                     int tolerance = 6) {
    int count = 0;
    const QRect area = rect.toAlignedRect().intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) <= tolerance &&
                std::abs(pixel.green() - color.green()) <= tolerance &&
                std::abs(pixel.blue() - color.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

// A QML object handed to C++ through a `var` signal argument, as a map.
inline QVariantMap asMap(const QVariant& value) {
    if (value.canConvert<QJSValue>()) return value.value<QJSValue>().toVariant().toMap();
    return value.toMap();
}

}  // namespace view_test
