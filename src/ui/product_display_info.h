// The home screen's poster for each product line: texts, cover picture and the frames of its
// elements on the 800 x 600 design canvas. Constant data.
#pragma once

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace HalvikCatalog {
Q_NAMESPACE

enum class ProductVariant {
    halvikParlane,
    halvikKorra,
    halvikTanto,
    halvikRivo,
    halvikBrisa,
    halvikVex,
    halvikLumo,
    halvikDarro,
    halvikNeva,
    halvikTrillo,
    halvikPico,
    halvikMoraGrip,
    halvikMoraLink,
    halvikOrbis,
};
Q_ENUM_NS(ProductVariant)

}  // namespace HalvikCatalog

using HalvikCatalog::ProductVariant;

inline constexpr int kProductVariantCount = 14;

struct ProductDisplayInfo {
    QString updaterTitle;
    QString mainTitle;
    QString productName;
    std::optional<QString> subTitle;
    std::optional<QString> imageName;
    QSizeF canvasSize;
    QRectF updaterSoftwareLabelFrame;
    QRectF halvikLabelFrame;
    QRectF halvikProductLabelFrame;
    std::optional<QRectF> seriesLabelFrame;
    QRectF productImageFrame;
    QString mainTitleFontName;
    double mainTitleFontSize = 0;
    QString productNameFontName;
    double productNameFontSize = 0;

    bool operator==(const ProductDisplayInfo&) const = default;

    // For the poster in QML: the fields above, rectangles as QRectF, absent values as null.
    QVariantMap toVariantMap() const;
};

ProductDisplayInfo displayInfo(ProductVariant variant);
