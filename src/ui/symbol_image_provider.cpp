/*
 * Registers an image provider that loads a named SVG from the :/halvik/images/ resources,
 * rasterises it at the requested or natural size and, when the id carries a colour, repaints every
 * covered pixel in that colour. Each request builds its own renderer and image, and nothing is
 * cached between requests.
 */
#include "ui/symbol_image_provider.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QSvgRenderer>
#include <QUrlQuery>

namespace {

class SymbolImageProvider final : public QQuickImageProvider {
  public:
    SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override {
        // The id arrives as "<name>?color=%23RRGGBB"; the "#" stays escaped because a bare one
        // would start the URL's fragment.
        const qsizetype queryStart = id.indexOf(QLatin1Char('?'));
        const QString name = queryStart < 0 ? id : id.left(queryStart);
        QColor color;
        if (queryStart >= 0) {
            // Only the color item is read; an absent or unparsable value leaves color invalid, so
            // the image keeps its own colours.
            const QUrlQuery query(id.mid(queryStart + 1));
            color = QColor(query.queryItemValue(QStringLiteral("color"), QUrl::FullyDecoded));
        }

        // The size stays empty until the SVG has loaded, so every early return gives a null image
        // with no size.
        if (size != nullptr) *size = QSize();
        // Empty names and names with a slash are refused, so only files directly in the images
        // folder are served.
        if (name.isEmpty() || name.contains(QLatin1Char('/'))) return {};
        const QString path = QStringLiteral(":/halvik/images/") + name + QStringLiteral(".svg");
        if (!QFile::exists(path)) return {};
        QSvgRenderer renderer(path);
        if (!renderer.isValid()) return {};

        const QSize original = renderer.defaultSize();
        if (size != nullptr) *size = original;
        QSize target = original;
        if (requestedSize.width() > 0 && requestedSize.height() > 0) {
            target = requestedSize;
        } else if (requestedSize.width() > 0 && original.width() > 0) {
            // Only a width given: the height follows the SVG's proportions and is at least 1, e.g.
            // width 48 on a 24×16 SVG gives 48×32.
            target =
                QSize(requestedSize.width(), qMax(1, qRound(double(requestedSize.width()) *
                                                            original.height() / original.width())));
        } else if (requestedSize.height() > 0 && original.height() > 0) {
            target = QSize(qMax(1, qRound(double(requestedSize.height()) * original.width() /
                                          original.height())),
                           requestedSize.height());
        }
        // Reached when the SVG declares no size and none was asked for.
        if (target.isEmpty()) return {};

        QImage image(target, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter, QRectF(QPointF(0, 0), target));
        if (color.isValid()) {
            // Keeps each pixel's coverage and replaces its colour, so edges stay smooth.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), color);
        }
        painter.end();
        return image;
    }
};

}  // namespace

void addSymbolImageProvider(QQmlEngine& engine) {
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
}
