// The window's shadow, drawn in the transparent band around the content: a nine-patch of the
// picture window_shadow.svg (stacked translucent rounded rectangles; Qt Quick's software
// renderer has no blur) whose 32-unit corners keep their size and whose edges stretch. One
// textured item, drawn once, not a stack of full-window translucent layers redrawn with every
// animation frame.
//
// The picture is drawn at the window's device pixel ratio and the patches are placed in the
// window's units, so the shadow looks the same at every scale, fractional ones included. A
// BorderImage cannot: it takes its borders in the picture's pixels, and an image provider's
// picture, which it cannot ask for at a size, comes at scale 1.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickItem>

class WindowShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

  public:
    explicit WindowShadow(QQuickItem* parent = nullptr);

  protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
};
