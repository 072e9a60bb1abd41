/*
 * Builds the home screen poster for each product line from a table with one row per
 * ProductVariant, and turns a poster into a QVariantMap for QML. displayInfo() looks a row up by
 * the enumerator's integer value and copies its texts as Latin-1 strings, with null pointers
 * becoming absent optionals. It then adds the parts every poster shares: the canvas, the updater
 * title and its frame, the picture's y and height, and the brand font name. toVariantMap() writes
 * the absent values as null.
 */
#include "ui/product_display_info.h"

#include <QCoreApplication>

#include <array>

namespace {

// One row of the poster table: what differs between product lines. Everything else (the small
// title line, its frame, the canvas and the picture's y and height, the brand font) is the
// same on every poster.
struct PosterRow {
    // The lookup goes by the row's position, not by this field, so each row must sit at the index
    // of its own enumerator.
    ProductVariant variant;
    const char* mainTitle;
    const char* productName;
    const char* subTitle;   // null: no tag
    const char* imageName;  // null: no picture
    // Frames are x, y, width and height on the 800 x 600 canvas.
    QRectF halvikLabelFrame;
    QRectF halvikProductLabelFrame;
    // Absent where the poster has no frame for a tag.
    std::optional<QRectF> seriesLabelFrame;
    double imageX;
    double imageWidth;
    // Used for both the main title and the product name.
    double fontSize;
};

constexpr double kImageY = 232;
constexpr double kImageHeight = 200;

using V = ProductVariant;

// In ProductVariant order. Rivo has a tag but no frame for it and Orbis a frame but no tag:
// neither draws a tag.
const std::array<PosterRow, kProductVariantCount>& posterRows() {
    // Built once, on the first call. More rows than kProductVariantCount would fail to compile;
    // the list holds one row per enumerator, 14 in all.
    static const std::array<PosterRow, kProductVariantCount> rows{{
        {V::halvikParlane,
         "HALVIK",
         "PARLANE",
         "Series",
         "img_cover_parlane",
         {97, 138, 173, 46},
         {282, 138, 342, 46},
         QRectF(636, 150, 68, 29),
         100,
         600,
         40},
        {V::halvikKorra,
         "HALVIK",
         "KORRA",
         "Series",
         "img_cover_korra",
         {134, 138, 222, 56},
         {368, 138, 216, 56},
         QRectF(596, 157, 72, 27),
         0,
         800,
         48},
        {V::halvikTanto,
         "UPDATER",
         "SOFTWARE",
         nullptr,
         nullptr,
         {211, 138, 211, 56},
         {432, 147, 220, 37},
         std::nullopt,
         0,
         800,
         48},
        {V::halvikRivo,
         "HALVIK",
         "Rivo",
         "Series",
         "img_cover_rivo",
         {211, 138, 211, 56},
         {432, 147, 120, 37},
         std::nullopt,
         0,
         800,
         48},
        {V::halvikBrisa,
         "HALVIK",
         "Brisa",
         "Series",
         "img_cover_brisa",
         {211, 138, 211, 56},
         {434, 138, 97, 56},
         QRectF(543, 157, 69, 27),
         0,
         800,
         48},
        {V::halvikVex,
         "HALVIK",
         "Vex",
         "Series",
         "img_cover_vex",
         {201, 138, 210, 56},
         {427, 138, 110, 56},
         QRectF(547, 154, 68, 40),
         0,
         800,
         48},
        {V::halvikLumo,
         "HALVIK",
         "Lumo",
         nullptr,
         "img_cover_lumo",
         {211, 138, 211, 56},
         {439, 138, 144, 56},
         std::nullopt,
         0,
         800,
         48},
        {V::halvikDarro,
         "HALVIK",
         "Darro",
         nullptr,
         "img_cover_lumo",
         {211, 138, 211, 56},
         {439, 138, 144, 56},
         std::nullopt,
         0,
         800,
         48},
        {V::halvikNeva,
         "HALVIK",
         "Neva",
         "Series",
         "img_cover_lumo",
         {211, 138, 173, 46},
         {396, 138, 113, 46},
         QRectF(521, 150, 68, 29),
         100,
         600,
         40},
        {V::halvikTrillo,
         "HALVIK",
         "Trillo",
         nullptr,
         "img_cover_lumo",
         {162, 138, 173, 46},
         {347, 138, 290, 46},
         std::nullopt,
         100,
         600,
         40},
        {V::halvikPico,
         "HALVIK",
         "Pico",
         "Series",
         "img_cover_lumo",
         {246, 138, 173, 46},
         {431, 138, 43, 46},
         QRectF(486, 150, 68, 29),
         100,
         600,
         40},
        {V::halvikMoraGrip,
         "HALVIK",
         "MORA-GRIP",
         nullptr,
         "img_cover_lumo",
         {162, 138, 173, 46},
         {347, 138, 290, 46},
         std::nullopt,
         100,
         600,
         40},
        {V::halvikMoraLink,
         "HALVIK",
         "MORA-LINK",
         nullptr,
         "img_cover_lumo",
         {208, 138, 173, 46},
         {393, 138, 198, 46},
         std::nullopt,
         100,
         600,
         40},
        {V::halvikOrbis,
         "HALVIK",
         "Orbis",
         nullptr,
         "img_cover_orbis",
         {216, 138, 211, 56},
         {439, 138, 144, 56},
         QRectF(596, 157, 72, 27),
         100,
         600,
         48},
    }};
    return rows;
}

// Null becomes an absent value, so Tanto's row yields neither a subtitle nor an image name.
std::optional<QString> optionalText(const char* text) {
    if (text == nullptr) return std::nullopt;
    return QString::fromLatin1(text);
}

// An absent value becomes a QVariant holding nullptr, which reaches QML as null rather than as an
// empty string.
QVariant orNull(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}

QVariant orNull(const std::optional<QRectF>& value) {
    return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}

}  // namespace

ProductDisplayInfo displayInfo(ProductVariant variant) {
    // at() throws std::out_of_range for an index of 14 or more; calls from QML are range-checked
    // first in QmlFormat::productDisplayInfo.
    const auto index = static_cast<std::size_t>(variant);
    const PosterRow& row = posterRows().at(index);
    // This is the family name the views ask for; registerResourceFonts maps HALVIK to the brand
    // face.
    const QString brandFont = QStringLiteral("HALVIK");
    ProductDisplayInfo info;
    // The poster names the platform the updater runs on; the server knows it by its product
    // key ("HalvikVexUpdaterForMac"), which stays. The brand and product names are not
    // translated; this title is.
    info.updaterTitle =
        QCoreApplication::translate("ProductDisplayInfo", "Updater Software for Linux");
    info.mainTitle = QString::fromLatin1(row.mainTitle);
    info.productName = QString::fromLatin1(row.productName);
    info.subTitle = optionalText(row.subTitle);
    info.imageName = optionalText(row.imageName);
    // The canvas and the updater title frame are the same for every poster; only the row's frames,
    // picture and font size vary.
    info.canvasSize = QSizeF(800, 600);
    info.updaterSoftwareLabelFrame = QRectF(216, 88, 369, 38);
    info.halvikLabelFrame = row.halvikLabelFrame;
    info.halvikProductLabelFrame = row.halvikProductLabelFrame;
    info.seriesLabelFrame = row.seriesLabelFrame;
    // Parlane's imageX 100 and width 600 give the frame (100, 232, 600, 200), centred on the
    // 800-wide canvas, while Korra's 0 and 800 span the canvas's whole width.
    info.productImageFrame = QRectF(row.imageX, kImageY, row.imageWidth, kImageHeight);
    info.mainTitleFontName = brandFont;
    info.mainTitleFontSize = row.fontSize;
    info.productNameFontName = brandFont;
    info.productNameFontSize = row.fontSize;
    return info;
}

// Keys match the field names one to one, and the three optional fields go through orNull so that
// QML can test them against null.
QVariantMap ProductDisplayInfo::toVariantMap() const {
    return {
        {QStringLiteral("updaterTitle"), updaterTitle},
        {QStringLiteral("mainTitle"), mainTitle},
        {QStringLiteral("productName"), productName},
        {QStringLiteral("subTitle"), orNull(subTitle)},
        {QStringLiteral("imageName"), orNull(imageName)},
        {QStringLiteral("canvasSize"), canvasSize},
        {QStringLiteral("updaterSoftwareLabelFrame"), updaterSoftwareLabelFrame},
        {QStringLiteral("halvikLabelFrame"), halvikLabelFrame},
        {QStringLiteral("halvikProductLabelFrame"), halvikProductLabelFrame},
        {QStringLiteral("seriesLabelFrame"), orNull(seriesLabelFrame)},
        {QStringLiteral("productImageFrame"), productImageFrame},
        {QStringLiteral("mainTitleFontName"), mainTitleFontName},
        {QStringLiteral("mainTitleFontSize"), mainTitleFontSize},
        {QStringLiteral("productNameFontName"), productNameFontName},
        {QStringLiteral("productNameFontSize"), productNameFontSize},
    };
}
