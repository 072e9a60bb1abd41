/*
 * Draws the window's shadow as nine image nodes that share one texture, rasterized from the SVG
 * picture at the window's device pixel ratio. updatePaintNode builds the node tree on its first
 * call and redraws the texture only when the ratio changes. On every call it places the patches
 * again: the corners keep kCorner units, and the edges and centre stretch with the item.
 * itemChange and geometryChange call update() on ratio, scene or size changes, so updatePaintNode
 * runs again. An item narrower or shorter than two corners gets no node.
 */
#include "ui/window_shadow.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QSvgRenderer>
#include <array>
#include <memory>

namespace {

constexpr char kPicture[] = ":/halvik/images/window_shadow.svg";
// The picture's size and its corners', in the window's units (window_shadow.svg).
constexpr qreal kPictureSize = 72;
constexpr qreal kCorner = 32;

// The nine patches and the picture they share, drawn for one device pixel ratio.
class ShadowNode final : public QSGNode {
  public:
    // Owned here; each patch is handed only the raw pointer, so this must outlive the patches' use
    // of it.
    std::unique_ptr<QSGTexture> texture;
    // 0 until the first texture is drawn, so the first update with any real ratio always draws
    // one.
    qreal ratio = 0;
    // Row-major: patch row*3+column, top-left first.
    std::array<QSGImageNode*, 9> patches{};
};

// Renders the whole picture scaled into a side-by-side square on a transparent background.
QImage drawPicture(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer{QString::fromLatin1(kPicture)};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
    return image;
}

}  // namespace

WindowShadow::WindowShadow(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

QSGNode* WindowShadow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<ShadowNode*>(old);
    const QSizeF size = this->size();
    // Below 2*kCorner = 64 units the fixed corners would overlap, so nothing is drawn and the old
    // node is deleted.
    if (window() == nullptr || size.width() < 2 * kCorner || size.height() < 2 * kCorner) {
        delete node;
        return nullptr;
    }
    const qreal ratio = window()->effectiveDevicePixelRatio();
    if (node == nullptr) {
        node = new ShadowNode;
        for (QSGImageNode*& patch : node->patches) {
            patch = window()->createImageNode();
            patch->setFiltering(QSGTexture::Linear);
            node->appendChildNode(patch);
        }
    }
    // At ratio 1.5 the texture is qRound(72 * 1.5) = 108 pixels square; at ratio 1 it is 72.
    if (node->ratio != ratio) {
        node->texture.reset(
            window()->createTextureFromImage(drawPicture(qRound(kPictureSize * ratio))));
        node->ratio = ratio;
        for (QSGImageNode* patch : node->patches)
            patch->setTexture(node->texture.get());
    }

    // Edges of the patches: in the picture's pixels, and in the item.
    const qreal side = node->texture->textureSize().width();
    // Taken from the texture's actual size, not the ratio, so rounding cannot skew it: a 108-pixel
    // texture gives corner = 32 * 108 / 72 = 48 pixels.
    const qreal corner = kCorner * side / kPictureSize;
    const std::array<qreal, 4> sourceEdges{0, corner, side - corner, side};
    // For a 400-unit width: 0, 32, 368, 400, so the middle column stretches the picture's 8 middle
    // pixels (at ratio 1) across 336 units.
    const std::array<qreal, 4> columns{0, kCorner, size.width() - kCorner, size.width()};
    const std::array<qreal, 4> rows{0, kCorner, size.height() - kCorner, size.height()};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            QSGImageNode* patch = node->patches[static_cast<size_t>(row * 3 + column)];
            patch->setRect(QRectF(QPointF(columns[column], rows[row]),
                                  QPointF(columns[column + 1], rows[row + 1])));
            patch->setSourceRect(QRectF(QPointF(sourceEdges[column], sourceEdges[row]),
                                        QPointF(sourceEdges[column + 1], sourceEdges[row + 1])));
        }
    }
    return node;
}

void WindowShadow::itemChange(ItemChange change, const ItemChangeData& value) {
    // A new ratio needs a new texture, and a new scene may mean another window, so the paint node
    // is refreshed for both.
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange) update();
    QQuickItem::itemChange(change, value);
}

void WindowShadow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    update();
    QQuickItem::geometryChange(newGeometry, oldGeometry);
}
