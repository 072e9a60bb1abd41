// The contrast of a focused control's ring against what surrounds it, computed from the
// colour the ring is drawn in and the pixels the window actually shows on either side of it.
#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QString>
#include <algorithm>
#include <cmath>

namespace focus_ring {

// WCAG relative luminance and contrast ratio of two sRGB colours.
inline qreal luminance(const QColor& c) {
    const auto channel = [](qreal v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
inline qreal contrast(const QColor& a, const QColor& b) {
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The control's own ring: the first one below it.
inline QQuickItem* ringOf(QQuickItem* control) {
    if (control == nullptr) return nullptr;
    for (QQuickItem* child : control->childItems()) {
        if (child->objectName() == QLatin1String("focusRing")) return child;
        if (QQuickItem* found = ringOf(child)) return found;
    }
    return nullptr;
}

struct Result {
    qreal lowest = 0;  // the lowest ratio found; 0 when no ring is drawn
    QString detail;    // where, and which colours
};

// Samples the middle of each side of the control's ring in `picture` (the rendered window,
// `scale` device pixels per scene unit): a pixel row or column wholly on the ring, and the
// nearest ones wholly outside and wholly inside it, whatever the ring's fractional position.
// Beside a ring drawn outside its control lies the gap between them; beside one drawn inside,
// the control's plate. The ring's own pixel must be the ring's colour (nothing covers it); the
// lowest contrast of that colour against the pixels beside it is the result.
inline Result check(const QImage& picture, QQuickItem* control, qreal scale = 1) {
    QQuickItem* ring = ringOf(control);
    if (ring == nullptr || !ring->isVisible()) return {0, QStringLiteral("no ring shown")};
    QObject* border = ring->property("border").value<QObject*>();
    const QColor ringColor = border->property("color").value<QColor>();
    const int width = qRound(border->property("width").toReal() * scale);
    const QRectF r = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    const int top = int(std::floor(r.top() * scale));
    const int left = int(std::floor(r.left() * scale));
    const int bottom = int(std::ceil(r.bottom() * scale));
    const int right = int(std::ceil(r.right() * scale));
    const int midX = int(r.center().x() * scale);
    const int midY = int(r.center().y() * scale);
    struct Side {
        const char* name;
        QPoint onRing, outside, inside;
    };
    const Side sides[] = {
        {"top", {midX, top + 1}, {midX, top - 2}, {midX, top + width + 1}},
        {"bottom", {midX, bottom - 2}, {midX, bottom + 1}, {midX, bottom - width - 2}},
        {"left", {left + 1, midY}, {left - 2, midY}, {left + width + 1, midY}},
        {"right", {right - 2, midY}, {right + 1, midY}, {right - width - 2, midY}},
    };
    Result result{1e9, {}};
    for (const Side& side : sides) {
        const QColor drawn = picture.pixelColor(side.onRing);
        if (contrast(drawn, ringColor) > 1.1) {
            return {0, QStringLiteral("%1 side: the ring's pixel is %2, not the ring's %3")
                           .arg(QLatin1String(side.name), drawn.name(), ringColor.name())};
        }
        for (const QPoint& beside : {side.outside, side.inside}) {
            const QColor around = picture.pixelColor(beside);
            const qreal ratio = contrast(ringColor, around);
            if (ratio < result.lowest) {
                result = {ratio, QStringLiteral("%1 side: %2 against %3 (%4:1)")
                                     .arg(QLatin1String(side.name), ringColor.name(), around.name(),
                                          QString::number(ratio, 'f', 2))};
            }
        }
    }
    return result;
}

}  // namespace focus_ring
