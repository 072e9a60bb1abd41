// The home screen with its posters and buttons, the connection and loading screens, the bottom
// button and the popup card, drawn offscreen: geometry of the placed elements, colours of the
// rendered picture, texts and callbacks. Every screen and popup is also saved as a picture.
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "tests/support/qt_printers.h"
#include "tests/ui/focus_ring_contrast.h"
#include "tests/ui/qml_view_harness.h"
#include "ui/product_display_info.h"
#include "ui/resource_fonts.h"
#include "ui/symbol_image_provider.h"
#include "ui/updater_popup.h"

// Lets GoogleTest print a rectangle in a failed expectation as (x, y, width, height), so a frame
// mismatch reads as numbers that can be compared with the designed ones.
inline void PrintTo(const QRectF& rect, std::ostream* os) {
    *os << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << ", " << rect.height()
        << ")";
}
// Prints a colour as upper-case #RRGGBB with alpha dropped, the same form near() uses in its
// failure message.
inline void PrintTo(const QColor& color, std::ostream* os) {
    *os << color.name(QColor::HexRgb).toUpper().toStdString();
}

namespace {

// Everything Qt and QML report while a view is loaded and drawn.
QMutex warningsMutex;
// Filled by captureWarnings, emptied in SetUp and read through warnings(); every access holds
// warningsMutex, because any thread that logs through Qt runs the handler.
QStringList capturedWarnings;
// The handler that was installed before SetUp; captureWarnings forwards to it, and TearDown puts
// it back so later tests and normal output are unaffected.
QtMessageHandler previousHandler = nullptr;

// Keeps the text of every message above info level (warnings, criticals and fatals), so a QML
// binding or loading problem fails the test that loaded the view and not only its output.
void captureWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&warningsMutex);
        capturedWarnings.append(text);
    }
    // Forwarding keeps the messages visible in the test log; it is skipped when no handler was
    // installed before, which leaves Qt's default output off while the capture is active.
    if (previousHandler != nullptr) previousHandler(type, context, text);
}

// Colours compared on the rendered picture; anti-aliasing and rounding stay within this.
::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 3) {
    // Each of red, green and blue must lie within tolerance on its own, and alpha is ignored. With
    // the default 3, a sampled E2E3E7 passes against kBackground E0E3E7, while E4E3E7 fails and
    // names both colours.
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toUpper().toStdString() << " is not "
                                         << expected.name().toUpper().toStdString();
}

// The ink of a text: the rendered pixel inside `rect` that differs most from `background`.
QColor inkColor(const QImage& image, const QRectF& rect, const QColor& background) {
    // Distance is the sum of the three channel differences, and a strict comparison keeps the
    // first pixel that reaches the largest value. Starting at -1 lets even a rectangle that is all
    // background return a pixel; a rectangle entirely outside the image returns `background`
    // itself.
    QColor best = background;
    int bestDistance = -1;
    // toAlignedRect rounds the fractional item rectangle outwards to whole pixels, and the
    // intersection keeps every pixelColor call inside the image.
    const QRect pixels = rect.toAlignedRect().intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int distance = std::abs(c.red() - background.red()) +
                                 std::abs(c.green() - background.green()) +
                                 std::abs(c.blue() - background.blue());
            if (distance > bestDistance) {
                bestDistance = distance;
                best = c;
            }
        }
    }
    return best;
}

// The rectangle of rendered pixels inside `rect` that differ clearly from `background`.
QRect inkBounds(const QImage& image, const QRectF& rect, const QColor& background) {
    // The result is the union of single-pixel rectangles, so it stays empty, and isEmpty() is
    // true, when no pixel passes the threshold; the poster tests assert on that before measuring
    // gaps.
    QRect bounds;
    const QRect pixels = rect.toAlignedRect().intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int distance = std::abs(c.red() - background.red()) +
                                 std::abs(c.green() - background.green()) +
                                 std::abs(c.blue() - background.blue());
            // The threshold is a summed channel difference. Between kBackground and kPrimaryText
            // the full difference is 190 + 193 + 197 = 580, so an anti-aliased pixel counts once
            // it is about a fifth of the way from background to text.
            if (distance > 120) bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// The root's own bounds mapped into window coordinates, used to find where a popup card sits after
// loadCentredCard has moved it; a root that is not a QQuickItem gives an empty rectangle.
QRectF rootRect(const QmlViewHarness& view) {
    auto* root = qobject_cast<QQuickItem*>(view.root());
    return root ? root->mapRectToScene(QRectF(0, 0, root->width(), root->height())) : QRectF();
}

// The design's colours that the rendered pixels are compared with, always through near() or
// inkColor() and not exactly, because of anti-aliasing.
const QColor kBackground(0xE0, 0xE3, 0xE7);
const QColor kPrimaryText(0x22, 0x22, 0x22);
const QColor kAccent(0xB3, 0x2D, 0x26);
const QColor kWhite(0xFF, 0xFF, 0xFF);

// Each test starts with an empty warning list and its own capture handler, and ends with the
// earlier handler back in place.
class ScreensViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        {
            QMutexLocker lock(&warningsMutex);
            // Cleared before the handler is installed, so nothing logged by an earlier test counts
            // against this one.
            capturedWarnings.clear();
        }
        previousHandler = qInstallMessageHandler(captureWarnings);
    }
    void TearDown() override { qInstallMessageHandler(previousHandler); }

    // Returns a copy taken under the lock, so callers can join or compare it while messages keep
    // arriving.
    static QStringList warnings() {
        QMutexLocker lock(&warningsMutex);
        return capturedWarnings;
    }

    // Loads the view, draws it once and expects neither errors nor warnings.
    static std::unique_ptr<QmlViewHarness> load(const QString& file,
                                                const QVariantMap& properties = {}) {
        // Properties are handed to the harness together with the file, so the view is built with
        // them and not changed afterwards.
        auto view = std::make_unique<QmlViewHarness>(file, properties);
        EXPECT_TRUE(view->ok()) << view->errors().toStdString();
        // Drawing one frame before the warnings check catches messages that only appear while
        // rendering, such as images that fail to load; a view that failed to load is not drawn.
        if (view->ok()) view->grab();
        EXPECT_TRUE(warnings().isEmpty()) << warnings().join(QLatin1Char('\n')).toStdString();
        return view;
    }
    // The home screen with the poster of `product`.
    static std::unique_ptr<QmlViewHarness> loadHome(ProductVariant product) {
        // The product goes in as its integer value, the form the QML property receives it in.
        return load(QStringLiteral("ViewController.qml"),
                    {{QStringLiteral("product"), static_cast<int>(product)}});
    }
};

// ---------------------------------------------------------------------------------------------
// Home screen and posters

struct PosterCase {
    // Used with SCOPED_TRACE and in screenshot names such as home_<name>.
    const char* name;
    ProductVariant variant;
    const char* mainTitle;
    const char* productName;
    // Designed frames: the poster test checks only their top and height exactly, and the
    // line-layout test derives widths and the centred line from them.
    QRectF mainTitleFrame;
    QRectF productNameFrame;
    std::optional<QRectF> subTitleFrame;  // drawn "Series" tag
    std::optional<QRectF> imageFrame;     // drawn cover picture
    const char* imageName;
    // Whether the home screen shows the language and firmware buttons for this line.
    bool hasOwnButtons;
};

// Built once on first call and shared by both poster tests. Designed gaps follow from the frames,
// because QRectF::right() is x + width: in the first case 427 - (201 + 210) = 16 between word-mark
// and name, and in the third 282 - (97 + 173) = 12.
const std::vector<PosterCase>& posterCases() {
    static const std::vector<PosterCase> cases{
        {"vex",
         ProductVariant::halvikVex,
         "HALVIK",
         "Vex",
         {201, 138, 210, 56},
         {427, 138, 110, 56},
         QRectF(547, 154, 68, 40),
         QRectF(0, 232, 800, 200),
         "img_cover_vex",
         false},
        {"tanto",
         ProductVariant::halvikTanto,
         "UPDATER",
         "SOFTWARE",
         {211, 138, 211, 56},
         {432, 147, 220, 37},
         std::nullopt,
         std::nullopt,
         nullptr,
         false},
        {"parlane",
         ProductVariant::halvikParlane,
         "HALVIK",
         "PARLANE",
         {97, 138, 173, 46},
         {282, 138, 342, 46},
         QRectF(636, 150, 68, 29),
         QRectF(100, 232, 600, 200),
         "img_cover_parlane",
         true},
        // A tag without a frame and a frame without a tag: no tag either way.
        {"rivo",
         ProductVariant::halvikRivo,
         "HALVIK",
         "Rivo",
         {211, 138, 211, 56},
         {432, 147, 120, 37},
         std::nullopt,
         QRectF(0, 232, 800, 200),
         "img_cover_rivo",
         false},
        {"orbis",
         ProductVariant::halvikOrbis,
         "HALVIK",
         "Orbis",
         {216, 138, 211, 56},
         {439, 138, 144, 56},
         std::nullopt,
         QRectF(100, 232, 600, 200),
         "img_cover_orbis",
         false},
    };
    return cases;
}

TEST_F(ScreensViewTest, HomeScreenDrawsThePosterOfItsProductAtTheDesignedFrames) {
    // An ASSERT failure in one case ends the whole test, so later cases then go unchecked.
    for (const PosterCase& c : posterCases()) {
        SCOPED_TRACE(c.name);
        auto view = loadHome(c.variant);
        ASSERT_TRUE(view->ok());

        EXPECT_EQ(view->textOf(QStringLiteral("updaterTitle")),
                  QStringLiteral("Updater Software for Linux"));
        // The heading has one fixed frame for every product, unlike the brand words.
        EXPECT_EQ(view->rectOf(QStringLiteral("updaterTitle")), QRectF(216, 88, 369, 38));
        // The brand words keep their frames' rows; where they stand along them is the line
        // layout's (PosterBrandWordsStandAsDesignedByTheLoadedFacesMetrics).
        EXPECT_EQ(view->textOf(QStringLiteral("mainTitle")), QString::fromLatin1(c.mainTitle));
        const QRectF mainTitle = view->rectOf(QStringLiteral("mainTitle"));
        EXPECT_EQ(mainTitle.top(), c.mainTitleFrame.top());
        EXPECT_EQ(mainTitle.height(), c.mainTitleFrame.height());
        EXPECT_EQ(view->textOf(QStringLiteral("productName")), QString::fromLatin1(c.productName));
        const QRectF productName = view->rectOf(QStringLiteral("productName"));
        EXPECT_EQ(productName.top(), c.productNameFrame.top());
        EXPECT_EQ(productName.height(), c.productNameFrame.height());

        QQuickItem* subTitle = view->item(QStringLiteral("subTitle"));
        ASSERT_NE(subTitle, nullptr);
        // The tag is shown exactly when the case gives it a frame; the fourth case shows that
        // having a cover alone does not bring the tag.
        EXPECT_EQ(subTitle->isVisible(), c.subTitleFrame.has_value());
        if (c.subTitleFrame) {
            EXPECT_EQ(view->textOf(QStringLiteral("subTitle")), QStringLiteral("Series"));
            const QRectF subTitle = view->rectOf(QStringLiteral("subTitle"));
            EXPECT_EQ(subTitle.top(), c.subTitleFrame->top());
            EXPECT_EQ(subTitle.height(), c.subTitleFrame->height());
        }

        QQuickItem* image = view->item(QStringLiteral("productImage"));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->isVisible(), c.imageFrame.has_value());
        if (c.imageFrame) {
            EXPECT_EQ(view->rectOf(QStringLiteral("productImage")), *c.imageFrame);
            // The cover comes from the symbol image provider by name, so a wrong name shows as a
            // different URL here rather than as a missing picture.
            EXPECT_EQ(image->property("source").toUrl(),
                      QUrl(QStringLiteral("image://symbol/%1").arg(c.imageName)));
            // Clipping keeps a cover picture larger than its frame from drawing over the text or
            // buttons around it.
            EXPECT_TRUE(image->clip());
        }

        // Lines without their own actions do not make the buttons at all.
        for (const char* button : {"languageSettingsButton", "firmwareUpdateButton"}) {
            QQuickItem* item = view->item(QString::fromLatin1(button));
            // A button that does not exist and one that exists but is hidden both count as absent.
            EXPECT_EQ(item != nullptr && item->isVisible(), c.hasOwnButtons) << button;
        }
        // A corner pixel and a point below the cover both show the screen's background.
        EXPECT_TRUE(near(view->colorAt({8, 8}), kBackground));
        // Below the picture and away from the buttons: the poster's background.
        EXPECT_TRUE(near(view->colorAt({40, 460}), kBackground));
        // One screenshot per poster case, named after the case.
        view->saveScreenshot(QStringLiteral("home_%1").arg(c.name));
    }
}

// A poster word's font at the size its frame's height leaves it, never below its minimum.
QFont fittedFont(const QQuickItem* word, const QRectF& frame) {
    // The font is scaled only when its line height exceeds the frame's height, proportionally and
    // rounded down, and never below the item's minimumPixelSize. Example: pixel size 48, line
    // height 60, frame 46 gives floor(48 × 46 / 60) = 36. The font must be set by pixel size,
    // because the scaling reads pixelSize().
    QFont font = word->property("font").value<QFont>();
    const qreal height = QFontMetricsF(font).height();
    if (height > frame.height()) {
        font.setPixelSize(std::max(word->property("minimumPixelSize").toInt(),
                                   int(std::floor(font.pixelSize() * frame.height() / height))));
    }
    return font;
}

// The poster's frames were drawn around a wider brand face than the one shipped. The words
// stand as one line instead: each as wide as the loaded face sets it, the designed spaces
// between the frames kept, the line centred where the designed one is. Measured with the
// metrics of the fonts the items use, and on the rendered ink.
TEST_F(ScreensViewTest, PosterBrandWordsStandAsDesignedByTheLoadedFacesMetrics) {
    // For each poster, the words' widths, the gaps between their boxes and the centre of the whole
    // line are checked against the designed frames, then the gap between the drawn inks.
    for (const PosterCase& c : posterCases()) {
        SCOPED_TRACE(c.name);
        auto view = loadHome(c.variant);
        ASSERT_TRUE(view->ok());
        // Its advance at that size; scaling the full size's advance may round one pixel apart.
        const auto widthOf = [&](const char* name, const QRectF& frame) {
            const QQuickItem* word = view->item(QString::fromLatin1(name));
            const QFontMetricsF face(fittedFont(word, frame));
            // Capped at the frame's width, since a word never gets more room than its frame; the
            // ceiling matches a box width rounded up to whole pixels.
            return std::min(frame.width(),
                            std::ceil(face.horizontalAdvance(word->property("text").toString())));
        };
        const QRectF mainTitle = view->rectOf(QStringLiteral("mainTitle"));
        const QRectF productName = view->rectOf(QStringLiteral("productName"));
        EXPECT_NEAR(mainTitle.width(), widthOf("mainTitle", c.mainTitleFrame), 1);
        EXPECT_NEAR(productName.width(), widthOf("productName", c.productNameFrame), 1);
        // The box gap equals the designed gap exactly, for example 16 in the first case and 12 in
        // the third.
        EXPECT_EQ(productName.left() - mainTitle.right(),
                  c.productNameFrame.left() - c.mainTitleFrame.right());
        // The line ends at the tag when there is one, otherwise at the product name, and the
        // designed end is chosen the same way.
        qreal lineRight = productName.right();
        qreal designedRight = c.productNameFrame.right();
        if (c.subTitleFrame) {
            const QRectF subTitle = view->rectOf(QStringLiteral("subTitle"));
            EXPECT_NEAR(subTitle.width(), widthOf("subTitle", *c.subTitleFrame), 1);
            EXPECT_EQ(subTitle.left() - productName.right(),
                      c.subTitleFrame->left() - c.productNameFrame.right());
            lineRight = subTitle.right();
            designedRight = c.subTitleFrame->right();
        }
        // The line's centre stays on the designed line's centre: in the first case (201 + 547 +
        // 68) / 2 = 408.
        EXPECT_NEAR((mainTitle.left() + lineRight) / 2,
                    (c.mainTitleFrame.left() + designedRight) / 2, 0.5);
        for (const char* name : {"mainTitle", "productName"}) {
            EXPECT_FALSE(view->item(QString::fromLatin1(name))->property("truncated").toBool())
                << name;
        }

        // On the picture: the space between the words' ink is the designed one, plus the
        // face's own side bearings, not a hole.
        const QImage picture = view->grab();
        const QRect mainInk = inkBounds(picture, mainTitle, kBackground);
        const QRect productInk = inkBounds(picture, productName, kBackground);
        ASSERT_FALSE(mainInk.isEmpty());
        ASSERT_FALSE(productInk.isEmpty());
        // Truncated to whole pixels, since ink bounds are whole pixels.
        const int designedGap = int(c.productNameFrame.left() - c.mainTitleFrame.right());
        // QRect::right() is inclusive (left + width - 1), so the extra 1 counts only the empty
        // columns strictly between the two inks.
        const int inkGap = productInk.left() - mainInk.right() - 1;
        EXPECT_GE(inkGap, designedGap - 1);
        // Side bearings can only widen the space the ink shows, never narrow it; up to 12 extra
        // pixels are allowed, with 1 pixel of rounding below.
        EXPECT_LE(inkGap, designedGap + 12);
    }
}

// The word-mark and "Vex" as drawn: their ink stands the designed 16 apart plus exactly the
// side bearings the shipped face gives K and V, measured with its metrics.
TEST_F(ScreensViewTest, HalvikAndVexStandTheirDesignedSpaceApart) {
    // The same gap checked against exact side bearings: the expected gap comes from the face's
    // metrics, the measured one from the picture.
    auto view = loadHome(ProductVariant::halvikVex);
    ASSERT_TRUE(view->ok());
    const QQuickItem* mainTitle = view->item(QStringLiteral("mainTitle"));
    const QQuickItem* productName = view->item(QStringLiteral("productName"));
    // Only meaningful when the item really uses the brand face; otherwise the metrics below would
    // describe another font.
    ASSERT_EQ(QFontInfo(mainTitle->property("font").value<QFont>()).family(), brandFontFamily());
    const ProductDisplayInfo info = displayInfo(ProductVariant::halvikVex);
    // Where a word's ink starts and ends in the window: the text is centred in its item; its
    // first glyph's shape starts it and its last one's ends it.
    const auto inkSpan = [&](const QQuickItem* word, const QRectF& frame) {
        const QFontMetricsF face(fittedFont(word, frame));
        const QString text = word->property("text").toString();
        const QRectF box = word->mapRectToScene(QRectF(0, 0, word->width(), word->height()));
        // The text is centred in its box, so the first advance starts half the unused width in.
        // The ink begins at the first glyph's tight left edge and ends at the advance of all but
        // the last glyph plus the last glyph's tight right edge.
        const qreal start = box.left() + (box.width() - face.horizontalAdvance(text)) / 2;
        return std::pair{start + face.tightBoundingRect(text.left(1)).left(),
                         start + face.horizontalAdvance(text.chopped(1)) +
                             face.tightBoundingRect(text.right(1)).right()};
    };
    const qreal expectedGap = inkSpan(productName, info.halvikProductLabelFrame).first -
                              inkSpan(mainTitle, info.halvikLabelFrame).second;
    const QRectF mainBox = view->rectOf(QStringLiteral("mainTitle"));
    const QRectF productBox = view->rectOf(QStringLiteral("productName"));
    // The boxes stand the designed 16 apart; the ink gap below is this plus the bearings.
    EXPECT_EQ(productBox.left() - mainBox.right(), 16);

    const QImage picture = view->grab();
    const QRect mainInk = inkBounds(picture, mainBox, kBackground);
    const QRect productInk = inkBounds(picture, productBox, kBackground);
    // Adding 1 to the inclusive right edge makes this the number of empty columns, within 2 pixels
    // of the metric prediction.
    EXPECT_NEAR(productInk.left() - (mainInk.right() + 1), expectedGap, 2);
    // An upper bound, so even a wrong metric prediction cannot let the words drift far apart.
    EXPECT_LT(productInk.left() - mainInk.right(), 30) << "the words stand apart";
    view->saveScreenshot(QStringLiteral("home_vex_brand_words"));
}

TEST_F(ScreensViewTest, ParlaneHomeButtonsSitSideBySideLightThenDarkAndReportTaps) {
    auto view = loadHome(ProductVariant::halvikParlane);
    ASSERT_TRUE(view->ok());
    // Spies on the root, where the home screen re-emits the buttons' taps.
    QSignalSpy languageTaps(view->root(), SIGNAL(languageSettingsTap()));
    QSignalSpy updateTaps(view->root(), SIGNAL(firmwareUpdateTap()));

    struct ButtonCase {
        const char* name;
        QRectF rect;
        const char* title;
        QColor plate;
        QColor hoveredPlate;
        QColor label;
        const char* icon;
        QSignalSpy* taps;
    };
    // Both buttons are 260 wide, 16 apart: 132 + 260 = 392 and 408 - 392 = 16, so the pair spans
    // 132 to 668, centred on 400.
    const ButtonCase cases[] = {
        {"languageSettingsButton",
         {132, 480, 260, 72},
         "Language Settings",
         kWhite,
         QColor(0xF4, 0xF6, 0xF7),
         kPrimaryText,
         "image://symbol/ic_language?color=%23222222",
         &languageTaps},
        {"firmwareUpdateButton",
         {408, 480, 260, 72},
         "Firmware Update",
         kPrimaryText,
         QColor(0x46, 0x46, 0x46),
         kWhite,
         "image://symbol/ic_update?color=%23FFFFFF",
         &updateTaps},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(view->rectOf(name), c.rect);
        QQuickItem* button = view->item(name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->property("title").toString(), QString::fromLatin1(c.title));

        // The plate beside the title's end, then under the pointer.
        const QPointF plateSample(c.rect.right() - 8, c.rect.center().y());
        // Sampled 8 inside the right edge at mid-height, past the end of the title. The pointer
        // goes away first so the plate is read at rest, then over the sample for the hovered
        // plate.
        view->hover({4, 4});
        EXPECT_TRUE(near(view->colorAt(plateSample), c.plate));
        view->hover(plateSample);
        EXPECT_TRUE(button->property("isHovering").toBool());
        EXPECT_TRUE(near(view->colorAt(plateSample), c.hoveredPlate));

        // The 24-point icon in the label's colour, then the title, left-aligned and vertically
        // centred, the title in the label's colour.
        const auto child = [&](const char* childName) -> QQuickItem* {
            for (QQuickItem* item : button->findChildren<QQuickItem*>()) {
                if (item->objectName() == QLatin1String(childName)) return item;
            }
            return nullptr;
        };
        // The icon and title are looked up by objectName among all the button's descendants, so
        // any depth of nesting inside the button works.
        QQuickItem* icon = child("homeButtonIcon");
        QQuickItem* title = child("homeButtonTitle");
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(title, nullptr);
        // 26 in from the left and centred vertically: for the light button, (158, 504, 24, 24),
        // since 480 + 36 - 12 = 504.
        EXPECT_EQ(icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height())),
                  QRectF(c.rect.left() + 26, c.rect.center().y() - 12, 24, 24));
        EXPECT_EQ(icon->property("source").toUrl(), QUrl(QString::fromLatin1(c.icon)));
        const QRectF iconRect = icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height()));
        // The pointer is still on the button, so the background to compare against is the hovered
        // plate.
        EXPECT_TRUE(near(inkColor(view->grab(), iconRect, c.hoveredPlate), c.label, 8));
        const QRectF titleRect =
            title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
        EXPECT_NEAR(titleRect.center().y(), c.rect.center().y(), 0.5);
        // The title starts after padding, icon and spacing, 132 + 26 + 24 + 14 = 196 for the light
        // button, and ends 14 before the right edge, at 378.
        EXPECT_DOUBLE_EQ(titleRect.left(), c.rect.left() + 26 + 24 + 14);
        EXPECT_DOUBLE_EQ(titleRect.right(), c.rect.right() - 14);
        EXPECT_TRUE(near(inkColor(view->grab(), titleRect, c.hoveredPlate), c.label, 8));

        // The rounded corner is outside the hit area; the plate is inside it.
        view->click(c.rect.topLeft() + QPointF(2, 2));
        EXPECT_EQ(c.taps->count(), 0);
        view->click(c.rect.center());
        EXPECT_EQ(c.taps->count(), 1);
    }
    // Hovers the dark button's centre, (538, 516), so the saved picture shows its hovered plate.
    view->hover(QPointF(408 + 130, 480 + 36));
    view->saveScreenshot(QStringLiteral("home_parlane_hover_update"));
    // Each button was tapped once in total, so no click reached the wrong signal.
    EXPECT_EQ(languageTaps.count(), 1);
    EXPECT_EQ(updateTaps.count(), 1);
}

// The keyboard's ring around each home button, light and dark, stands out from the button and
// from the background around it.
TEST_F(ScreensViewTest, ParlaneHomeButtonsFocusRingsStandOut) {
    // Each button gets keyboard focus in turn, and its ring is measured on the rendered picture.
    auto view = loadHome(ProductVariant::halvikParlane);
    ASSERT_TRUE(view->ok());
    for (const char* name : {"languageSettingsButton", "firmwareUpdateButton"}) {
        SCOPED_TRACE(name);
        QQuickItem* button = view->item(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        button->forceActiveFocus();
        // Settling after the focus change lets the ring appear in the frame that is grabbed.
        view->settle();
        ASSERT_TRUE(button->hasActiveFocus());
        const focus_ring::Result ring = focus_ring::check(view->grab(), button);
        // The lowest value focus_ring::check reports must reach 3.0; its detail text says where it
        // fell short.
        EXPECT_GE(ring.lowest, 3.0) << ring.detail.toStdString();
    }
}

// Tab reaches the two home buttons in reading order, Shift+Tab goes back, and Return, Enter or
// Space presses the focused one. Lines without their own actions leave nothing to reach.
TEST_F(ScreensViewTest, ParlaneHomeButtonsAnswerTheKeyboard) {
    // Keys go to the window, so Qt's focus chain decides which item gets them.
    auto view = loadHome(ProductVariant::halvikParlane);
    ASSERT_TRUE(view->ok());
    QSignalSpy languageTaps(view->root(), SIGNAL(languageSettingsTap()));
    QSignalSpy updateTaps(view->root(), SIGNAL(firmwareUpdateTap()));
    QQuickItem* language = view->item(QStringLiteral("languageSettingsButton"));
    QQuickItem* update = view->item(QStringLiteral("firmwareUpdateButton"));
    ASSERT_TRUE(language && update);

    struct Step {
        Qt::Key key;
        QQuickItem* focused;
        int languageTaps;
        int updateTaps;
    };
    // Each row is one key press, the item that must have focus afterwards and the running tap
    // totals. Tab reaches the light button, Return taps it (1, 0), Tab moves on, Space taps the
    // dark one (1, 1), Backtab goes back, and so on.
    const Step steps[] = {
        {Qt::Key_Tab, language, 0, 0},     {Qt::Key_Return, language, 1, 0},
        {Qt::Key_Tab, update, 1, 0},       {Qt::Key_Space, update, 1, 1},
        {Qt::Key_Backtab, language, 1, 1}, {Qt::Key_Enter, language, 2, 1},
        {Qt::Key_Tab, update, 2, 1},       {Qt::Key_Return, update, 2, 2},
    };
    for (const Step& step : steps) {
        // The trace shows the key's numeric code.
        SCOPED_TRACE(static_cast<int>(step.key));
        QTest::keyClick(view->window(), step.key);
        EXPECT_EQ(view->window()->activeFocusItem(), step.focused);
        EXPECT_EQ(languageTaps.count(), step.languageTaps);
        EXPECT_EQ(updateTaps.count(), step.updateTaps);
    }

    auto vex = loadHome(ProductVariant::halvikVex);
    ASSERT_TRUE(vex->ok());
    QSignalSpy vexTaps(vex->root(), SIGNAL(firmwareUpdateTap()));
    // With no buttons on this poster, focus may only stay nowhere, on the content item or on the
    // root, and no key may emit a tap.
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Space}) {
        QTest::keyClick(vex->window(), key);
        const QQuickItem* focused = vex->window()->activeFocusItem();
        EXPECT_TRUE(focused == nullptr || focused == vex->window()->contentItem() ||
                    focused == vex->root());
    }
    EXPECT_EQ(vexTaps.count(), 0);
}

// A name too wide for its frame is set smaller, down to 70 % of its size, and beyond that cut
// short with an ellipsis; always on one line. Measured on the rendered capitals.
TEST_F(ScreensViewTest, PosterProductNameShrinksToSeventyPercentThenElides) {
    // Pico's 43-point wide name frame, made tall enough for the full size.
    ProductDisplayInfo info = displayInfo(ProductVariant::halvikPico);
    // Only the width can force the name smaller, because the frame is made 100 tall.
    info.halvikProductLabelFrame.setHeight(100);
    const QRectF frame = info.halvikProductLabelFrame;
    // Each call rewrites the captured info's name, loads a fresh poster, checks the box, one line
    // and content width against the frame, reports truncation through the pointer and returns the
    // height of the ink. It returns 0 when the item is missing, which the assertion on the full
    // height catches.
    const auto capitalHeight = [&](const QString& name, bool* truncated) {
        info.productName = name;
        auto view = load(QStringLiteral("ProductPoster.qml"),
                         {{QStringLiteral("info"), info.toVariantMap()}});
        QQuickItem* item = view->item(QStringLiteral("productName"));
        if (item == nullptr) return 0;
        const QRectF box = view->rectOf(QStringLiteral("productName"));
        EXPECT_LE(box.width(), frame.width());
        EXPECT_EQ(box.top(), frame.top());
        EXPECT_EQ(box.height(), frame.height());
        EXPECT_EQ(item->property("lineCount").toInt(), 1);
        EXPECT_LE(item->property("contentWidth").toReal(), frame.width() + 0.5);
        *truncated = item->property("truncated").toBool();
        // Both longer names write the same file, so the saved picture is the last, elided one.
        if (name.size() > 4) view->saveScreenshot(QStringLiteral("poster_long_name"));
        return inkBounds(view->grab(), box, kBackground).height();
    };
    bool truncated = true;
    // Two capitals fit at full size, giving the reference capital height.
    const int full = capitalHeight(QStringLiteral("PI"), &truncated);
    EXPECT_FALSE(truncated);
    ASSERT_GT(full, 20);
    // The wider name must shrink visibly, more than 2 pixels, but no further than 70 %: with a
    // full height of 30, it must be below 28 and at least 20.
    const int shrunk = capitalHeight(QStringLiteral("PIHII"), &truncated);
    EXPECT_FALSE(truncated);
    EXPECT_LT(shrunk, full - 2);
    EXPECT_GE(shrunk, 0.7 * full - 1);
    // The longest name stops at 70 % and is elided: with a full height of 30, 21 within 1.5.
    const int smallest = capitalHeight(QStringLiteral("PIHI PIHI PIHI"), &truncated);
    EXPECT_TRUE(truncated);
    EXPECT_NEAR(smallest, 0.7 * full, 1.5);
}

// ---------------------------------------------------------------------------------------------
// Connection instructions, connection failure, loading

TEST_F(ScreensViewTest, ConnectionScreensStackTheirTextsAndPicturesFromTheTop) {
    // Both connection screens share one vertical stack; only texts and pictures differ.
    struct ConnectionCase {
        const char* file;
        const char* firstLine;
        const char* secondLine;
        const char* noteImage;  // empty: an empty area
        const char* usbImage;
    };
    // An empty note string becomes an empty URL, which the source comparison below expects.
    const ConnectionCase cases[] = {
        {"RecognitionInfoView.qml", "Power off the Halvik Device and connect it to",
         "your PC using a standard USB cable.", "qrc:/halvik/images/txt_note.svg",
         "qrc:/halvik/images/img_usb.svg"},
        {"FailConnectionView.qml", "Connection Failure. Ensure the Halvik Device is",
         "powered off and properly connected to the PC.", "", "qrc:/halvik/images/img_usb_re.svg"},
    };
    for (const ConnectionCase& c : cases) {
        SCOPED_TRACE(c.file);
        auto view =
            load(QString::fromLatin1(c.file),
                 {{QStringLiteral("product"), static_cast<int>(ProductVariant::halvikVex)}});
        ASSERT_TRUE(view->ok());
        EXPECT_EQ(view->textOf(QStringLiteral("firstLine")), QString::fromLatin1(c.firstLine));
        EXPECT_EQ(view->textOf(QStringLiteral("secondLine")), QString::fromLatin1(c.secondLine));

        const QRectF first = view->rectOf(QStringLiteral("firstLine"));
        const QRectF second = view->rectOf(QStringLiteral("secondLine"));
        const QRectF note = view->rectOf(QStringLiteral("noteImage"));
        const QRectF usb = view->rectOf(QStringLiteral("usbImage"));
        // Stacked from the top: first line at 64 + 18 = 82, then 18 between each element. The note
        // is 720 wide from 40 and the USB picture 480 wide from 160, so both are centred in the
        // 800-wide window.
        EXPECT_DOUBLE_EQ(first.top(), 64 + 18);
        EXPECT_GT(first.height(), 20);
        EXPECT_DOUBLE_EQ(second.top(), first.bottom() + 18);
        EXPECT_LE(second.width(), 520);
        EXPECT_EQ(note, QRectF(40, second.bottom() + 18, 720, 140));
        EXPECT_EQ(usb, QRectF(160, note.bottom() + 18, 480, 140));
        for (const QRectF& centred : {first, second})
            EXPECT_NEAR(centred.center().x(), 400, 0.5);

        EXPECT_EQ(view->item(QStringLiteral("noteImage"))->property("source").toUrl(),
                  QUrl(QString::fromLatin1(c.noteImage)));
        EXPECT_EQ(view->item(QStringLiteral("usbImage"))->property("source").toUrl(),
                  QUrl(QString::fromLatin1(c.usbImage)));
        EXPECT_TRUE(near(view->colorAt({8, 8}), kBackground));
        EXPECT_TRUE(near(inkColor(view->grab(), first, kBackground), kPrimaryText, 8));
        // The screenshot is named after the file, without ".qml".
        view->saveScreenshot(QString::fromLatin1(c.file).chopped(4));
    }
}

// A headset that is there but cannot be used: the reason goes where the note would be.
TEST_F(ScreensViewTest, ConnectionFailureSaysWhyAHeadsetThatIsThereCannotBeUsed) {
    // Both permission texts: the rule still to install, and the installed rule named.
    const QString problems[] = {
        QStringLiteral(
            "The headset was found on /dev/hidraw3 but cannot be opened: permission denied. "
            "Install packaging/udev/70-halvik-headsets.rules in /etc/udev/rules.d/, then unplug "
            "the headset and plug it in again."),
        QStringLiteral("The headset was found on /dev/hidraw3 but cannot be opened: permission "
                       "denied. The udev rule /usr/lib/udev/rules.d/70-halvik-headsets.rules "
                       "lets the user logged in at this computer open it: unplug the headset "
                       "and plug it in again."),
    };
    // Each problem text must fit inside the note's area, untruncated, in the primary text colour.
    for (const QString& problem : problems) {
        SCOPED_TRACE(problem.toStdString());
        auto view = load(QStringLiteral("FailConnectionView.qml"),
                         {{QStringLiteral("product"), static_cast<int>(ProductVariant::halvikVex)},
                          {QStringLiteral("problemText"), problem}});
        ASSERT_TRUE(view->ok());
        EXPECT_EQ(view->textOf(QStringLiteral("problemLine")), problem);
        const QRectF note = view->rectOf(QStringLiteral("noteImage"));
        const QRectF line = view->rectOf(QStringLiteral("problemLine"));
        // On failure, the stream shows both tops.
        EXPECT_TRUE(note.contains(line)) << line.y() << " in " << note.y();
        QQuickItem* text = view->item(QStringLiteral("problemLine"));
        EXPECT_FALSE(text->property("truncated").toBool());
        EXPECT_TRUE(near(inkColor(view->grab(), note, kBackground), kPrimaryText, 8));
        // Comparing addresses picks out the first array element, so only its picture is saved.
        if (&problem == &problems[0])
            view->saveScreenshot(QStringLiteral("FailConnectionView-problem"));
    }

    auto plain = load(QStringLiteral("FailConnectionView.qml"),
                      {{QStringLiteral("product"), static_cast<int>(ProductVariant::halvikVex)}});
    ASSERT_TRUE(plain->ok());
    // Without a problem text, the line is hidden and the screen stays as before.
    EXPECT_FALSE(plain->item(QStringLiteral("problemLine"))->isVisible());
}

// The view is built by hand so hasStarted can be set between creation and completion, as an
// initial property would be.
TEST_F(ScreensViewTest, LoadingScreenAnnouncesItsCheckOnceAfterItsCreatorCouldConnect) {
    struct StartCase {
        const char* name;
        bool hasStarted;
        int checks;
    };
    const StartCase cases[] = {{"fresh", false, 1}, {"already started", true, 0}};
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        QQmlEngine engine;
        addSymbolImageProvider(engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/halvik/qml/LoadingView.qml")));
        // beginCreate returns the object before completion, so the property set next is in place
        // when the view finishes creating; the unique_ptr owns the view for the case.
        std::unique_ptr<QObject> view(component.beginCreate(engine.rootContext()));
        ASSERT_NE(view, nullptr) << component.errorString().toStdString();
        view->setProperty("hasStarted", c.hasStarted);
        QSignalSpy checks(view.get(), SIGNAL(checkConnection()));
        component.completeCreate();
        EXPECT_EQ(checks.count(), 0);  // not from inside the creation
        // The check arrives with queued events: once for a fresh view, never for one already
        // started.
        QCoreApplication::processEvents();
        EXPECT_EQ(checks.count(), c.checks);
        // The view marks itself started either way, so a later reload does not check again.
        EXPECT_TRUE(view->property("hasStarted").toBool());

        // Hidden and shown again: no second check.
        auto* item = qobject_cast<QQuickItem*>(view.get());
        // Hiding and showing again must not count as a new start.
        item->setVisible(false);
        item->setVisible(true);
        QCoreApplication::processEvents();
        EXPECT_EQ(checks.count(), c.checks);
    }
    // load() is not used here, so the warnings are checked at the end, once for both cases.
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ScreensViewTest, LoadingScreenCentresItsTextAndKeepsTheSpinnerTurning) {
    auto view = load(QStringLiteral("LoadingView.qml"));
    ASSERT_TRUE(view->ok());
    // Loading through the harness starts the view too.
    EXPECT_TRUE(view->root()->property("hasStarted").toBool());

    EXPECT_EQ(view->textOf(QStringLiteral("loadingText")), QStringLiteral("Please wait a moment."));
    const QRectF text = view->rectOf(QStringLiteral("loadingText"));
    const QRectF spinner = view->rectOf(QStringLiteral("spinner"));
    // The text top is fixed at 92 and the text is centred across the 800-wide window.
    EXPECT_DOUBLE_EQ(text.top(), 92);
    EXPECT_NEAR(text.center().x(), 400, 0.5);
    // Rotated, so its bounding rectangle grows; the centre stays.
    QQuickItem* spinnerItem = view->item(QStringLiteral("spinner"));
    ASSERT_NE(spinnerItem, nullptr);
    // Its size, unlike its scene rectangle, does not change with rotation.
    EXPECT_EQ(spinnerItem->size(), QSizeF(56, 56));
    EXPECT_NEAR(spinner.center().x(), 400, 0.5);
    // The spinner stands midway in the space below the text.
    EXPECT_NEAR(spinner.center().y() - text.bottom(), 600 - spinner.center().y(), 1);
    // No background of its own to fill with every spinner frame: the updater's window has the
    // content's background as its colour.
    EXPECT_EQ(view->root()->property("color").value<QColor>().alpha(), 0);
    // Given the window the content's background, the corner pixel and the text's ink can be
    // compared as on the real screen.
    view->window()->setColor(kBackground);
    EXPECT_TRUE(near(view->colorAt({8, 8}), kBackground));
    EXPECT_TRUE(near(inkColor(view->grab(), text, kBackground), kPrimaryText, 8));

    // Turning: the rotation moves on between frames, within one turn, and the image follows.
    qreal previous = view->root()->property("loadingRotation").toReal();
    // Three frames 50 ms apart: the rotation must change each time, stay within 0 to 360, and the
    // item's own rotation must match the property exactly.
    for (int frame = 0; frame < 3; ++frame) {
        view->settle(50);
        const qreal now = view->root()->property("loadingRotation").toReal();
        EXPECT_NE(now, previous);
        EXPECT_GE(now, 0);
        EXPECT_LE(now, 360);
        EXPECT_DOUBLE_EQ(spinnerItem->rotation(), now);
        previous = now;
    }
    view->saveScreenshot(QStringLiteral("LoadingView"));
}

// ---------------------------------------------------------------------------------------------
// Bottom button

TEST_F(ScreensViewTest, BottomButtonLabelTurnsAccentWhileHovered) {
    // Each type maps to its label; all share one frame, font and hover colours.
    struct TypeCase {
        const char* type;
        const char* label;
    };
    const TypeCase cases[] = {{"start", "Start"}, {"next", "Next"}, {"done", "Done"}, {"ok", "OK"}};
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.type);
        auto view = load(QStringLiteral("BottomActionButton.qml"),
                         {{QStringLiteral("type"), QString::fromLatin1(c.type)}});
        ASSERT_TRUE(view->ok());
        // Where the window's chrome puts it: along the bottom edge.
        auto* root = qobject_cast<QQuickItem*>(view->root());
        // The root is moved to y 516, so its 84-pixel height ends at the window's bottom edge,
        // 600.
        root->setY(600 - 84);
        view->window()->setColor(kBackground);
        QSignalSpy actions(view->root(), SIGNAL(action()));
        const QRectF button = view->rectOf(QStringLiteral("bottomActionButton"));
        EXPECT_EQ(button, QRectF(0, 516, 800, 84));
        EXPECT_EQ(view->textOf(QStringLiteral("bottomActionLabel")), QString::fromLatin1(c.label));
        const QRectF label = view->rectOf(QStringLiteral("bottomActionLabel"));
        EXPECT_NEAR(label.center().x(), 400, 0.5);
        // The label's centre sits in the middle of the button: 516 + 42 = 558, and x 400.
        EXPECT_NEAR(label.center().y(), 558, 0.5);
        EXPECT_EQ(view->item(QStringLiteral("bottomActionLabel"))
                      ->property("font")
                      .value<QFont>()
                      .pixelSize(),
                  24);

        view->hover({700, 200});
        // With the pointer away, the plate is white and the label primary text; over the button,
        // the label turns accent.
        EXPECT_TRUE(near(view->colorAt({8, 524}), kWhite));
        EXPECT_TRUE(near(inkColor(view->grab(), label, kWhite), kPrimaryText, 8));
        view->hover({700, 558});
        EXPECT_TRUE(root->property("isHovering").toBool());
        EXPECT_TRUE(near(inkColor(view->grab(), label, kWhite), kAccent, 8));
        if (QString::fromLatin1(c.type) == QStringLiteral("start"))
            view->saveScreenshot(QStringLiteral("bottom_button_hovered"));
        view->hover({700, 200});
        EXPECT_FALSE(root->property("isHovering").toBool());
        EXPECT_TRUE(near(inkColor(view->grab(), label, kWhite), kPrimaryText, 8));
        // A click well left of the label still counts, so the whole bar is the hit area.
        view->click(QPointF(100, 558));
        EXPECT_EQ(actions.count(), 1);
    }
}

// Every button answers the pointer: a hovered and a pressed look, each unlike the other and
// unlike the button at rest, and a hand cursor. What cannot be clicked keeps its look and the
// arrow. Compared on the rendered button.
TEST_F(ScreensViewTest, ButtonsHaveHoveredAndPressedLooksAndAHandCursor) {
    // The same option map fills both kinds of language cell.
    const QVariantMap english{{QStringLiteral("id"), 1},
                              {QStringLiteral("languageId"), 1},
                              {QStringLiteral("key"), QStringLiteral("en")},
                              {QStringLiteral("displayName"), QStringLiteral("English")}};
    struct Case {
        const char* name;
        const char* file;
        QVariantMap properties;
        QPointF at;  // on the button, away from its label
        // False for an item whose click changes nothing: it must keep its look and the arrow
        // cursor.
        bool clickable = true;
    };
    // Points and properties are in the root's own coordinates, since each file is loaded alone in
    // the window.
    const Case cases[] = {
        {"bottom", "BottomActionButton.qml", {{"type", "start"}}, {100, 42}},
        {"popup primary",
         "PopupButton.qml",
         {{"title", "Try again"}, {"style", "primary"}, {"width", 200}},
         {16, 28}},
        {"popup secondary",
         "PopupButton.qml",
         {{"title", "Cancel"}, {"style", "secondary"}, {"width", 200}},
         {16, 28}},
        {"home light",
         "HomeActionButton.qml",
         {{"title", "Language Settings"}, {"iconName", "ic_language"}, {"style", "light"}},
         {12, 36}},
        {"home dark",
         "HomeActionButton.qml",
         {{"title", "Firmware Update"}, {"iconName", "ic_update"}, {"style", "dark"}},
         {12, 36}},
        {"language selector",
         "FirmwareLanguageSelectorButton.qml",
         {{"title", "English"}},
         {100, 24}},
        {"firmware language", "FirmwareLanguageCell.qml", {{"option", english}}, {130, 24}},
        {"headset language", "LanguageSettingCell.qml", {{"option", english}}, {130, 28}},
        // The headset's current language is set already: a click on it changes nothing.
        {"current headset language",
         "LanguageSettingCell.qml",
         {{"option", english}, {"isSelected", true}},
         {130, 28},
         false},
    };
    // A point near the window's far corner, used as off the button for hovering and releasing.
    const QPointF away(790, 590);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = load(QString::fromLatin1(c.file), c.properties);
        ASSERT_TRUE(view->ok());
        auto* button = qobject_cast<QQuickItem*>(view->root());
        // Reads the cursor the window currently shows, which is set by the item under the pointer.
        const auto cursor = [&] { return view->window()->cursor().shape(); };

        // In and out first: a new window may not know where the pointer is.
        view->hover(c.at);
        view->hover(away);
        // Only the button is grabbed, so the three looks compare the button's pixels alone.
        const QImage rest = view->grab(button);
        view->hover(c.at);
        const QImage hovered = view->grab(button);
        EXPECT_EQ(cursor(), c.clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Pressed without release, so the pressed look can be grabbed and the drag-off below
        // tested.
        view->press(c.at);
        const QImage pressed = view->grab(button);
        EXPECT_EQ(button->property("isPressed").toBool(), c.clickable);
        if (c.clickable) {
            EXPECT_NE(hovered, rest);
            EXPECT_NE(pressed, rest);
            EXPECT_NE(pressed, hovered);
        } else {
            EXPECT_EQ(hovered, rest);
            EXPECT_EQ(pressed, rest);
        }
        // Dragged off while held, it is no longer pressed, and a release there is no click.
        QSignalSpy actions(button, SIGNAL(action()));
        // The spy is created after the press, so only a click finished by the release below could
        // count.
        view->hover(away);
        EXPECT_FALSE(button->property("isPressed").toBool());
        view->release(away);
        EXPECT_EQ(actions.count(), 0);
        // After the drag-off, the button looks as it did at rest and the cursor is the arrow
        // again.
        EXPECT_EQ(view->grab(button), rest);
        EXPECT_EQ(cursor(), Qt::ArrowCursor);
    }
}

// ---------------------------------------------------------------------------------------------
// Popup card

struct PopupCase {
    // Used with SCOPED_TRACE and in the screenshot name popup_<name>.
    const char* name;
    UpdaterPopup popup;
    // The design's height; for a growing card only a lower bound.
    qreal height;
    const char* title;  // empty: none
    const char* message;
    const char* primary;   // empty: no buttons
    bool secondary;        // a "Cancel" button before the primary one
    bool headlineMessage;  // the message in the title's type and colour
    // The text needs more room than the design's height: the card grows, 40 above the texts
    // and 24 under the buttons.
    bool grows = false;
    const char* secondaryTitle = "Cancel";
};

// A path with spaces and brackets, shown in full in the message. The long one has a single
// 90-character folder name, longer than a line, so the text must break inside it.
const QString kSavedPath = QStringLiteral("/home/rider/Downloads/halvik-updater-9.9.9 (1).tar.gz");
// A folder name longer than a line breaks where it must.
const QString kLongSavedPath = QStringLiteral("/home/rider/") + QString(90, u'x') +
                               QStringLiteral("/halvik-updater-9.9.9.tar.gz");

// Built once on first call. Trailing defaults are left out where they apply: grows false and a
// "Cancel" secondary button.
const std::vector<PopupCase>& popupCases() {
    static const std::vector<PopupCase> cases{
        {"appUpdateAvailable", UpdaterPopup::appUpdateAvailable(QStringLiteral("2.1.0")), 224, "",
         "Version 2.1.0 of the Updater Software is available.\nPlease upgrade now", "Next", true,
         true, true},
        {"downloadFailed", UpdaterPopup::downloadFailed(QStringLiteral("VX-A")), 252,
         "Download Failed.",
         "Unable to download the VX-A firmware. Please check your internet connection and try "
         "again.",
         "Try again", true, false},
        {"updateFailed", UpdaterPopup::updateFailed(QStringLiteral("VX-A")), 278, "Update Failed.",
         "The firmware update for the VX-A was unsuccessful. Please reconnect the headset and "
         "try again.",
         "Try again", false, false},
        {"buttonPromptPhone", UpdaterPopup::buttonPrompt(UpdateButton::phone), 172,
         "Continue on your Device",
         "Press and hold the Phone Button until this\nmessage disappears.", "", false, false},
        {"buttonPromptMinus", UpdaterPopup::buttonPrompt(UpdateButton::minus), 172,
         "Continue on your Device", "Press and hold the [-] Button until this\nmessage disappears.",
         "", false, false},
        {"appUpdateDownloadFailed", UpdaterPopup::appUpdateDownloadFailed(), 252,
         "Download Failed.",
         "Unable to download the updater software. Please check your internet connection and "
         "try again.",
         "Try again", true, false},
        {"networkError", UpdaterPopup::networkError(), 278, "Network Error.",
         "Please check your internet connection and try again.", "Try again", false, false},
        {"updateInProgress", UpdaterPopup::updateInProgress(), 224, "",
         "Please wait until the update is complete.", "OK", false, true},
        {"appUpdateSaved", UpdaterPopup::appUpdateSaved(kSavedPath), 252, "Installer Saved.",
         "The new version of the Updater Software was saved as\n"
         "/home/rider/Downloads/halvik-updater-9.9.9 (1).tar.gz",
         "Close", true, false, true, "Open Folder"},
        {"appUpdateSavedLongPath", UpdaterPopup::appUpdateSaved(kLongSavedPath), 252,
         "Installer Saved.",
         "The new version of the Updater Software was saved as\n/home/rider/"
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
         "x"
         "/halvik-updater-9.9.9.tar.gz",
         "Close", true, false, true, "Open Folder"},
    };
    return cases;
}

// Loads the card and puts it where the window's popup layer does: centred over black.
std::unique_ptr<QmlViewHarness> loadCentredCard(const UpdaterPopup& popup) {
    // Centres the card over black as the popup layer does: (800 - 424) / 2 = 188 from the left
    // and, for a 252-high card, (600 - 252) / 2 = 174 from the top. It bypasses load(), so callers
    // check warnings themselves.
    auto view = std::make_unique<QmlViewHarness>(
        QStringLiteral("UpdaterPopupView.qml"),
        QVariantMap{{QStringLiteral("popup"), QVariant::fromValue(popup.content())}});
    if (auto* card = qobject_cast<QQuickItem*>(view->root())) {
        card->setPosition({(800 - card->width()) / 2, (600 - card->height()) / 2});
        view->window()->setColor(Qt::black);
        view->settle();
    }
    return view;
}

TEST_F(ScreensViewTest, PopupCardShowsEachCaseWithItsTextsButtonsAndHeight) {
    // The two button plates and the colour of ordinary message text.
    const QColor primaryPlate(0x25, 0x23, 0x26);
    const QColor secondaryPlate(0xEC, 0xEE, 0xEF);
    const QColor bodyText(0x46, 0x46, 0x46);
    for (const PopupCase& c : popupCases()) {
        SCOPED_TRACE(c.name);
        auto view = loadCentredCard(c.popup);
        ASSERT_TRUE(view->ok()) << view->errors().toStdString();
        // The card's rectangle in window coordinates, after centring.
        const QRectF card = rootRect(*view);
        EXPECT_EQ(card.width(), 424);
        const qreal height = card.height();
        if (c.grows) {
            EXPECT_GT(height, c.height);
        } else {
            EXPECT_EQ(height, c.height);
        }
        // In card coordinates from here on.
        const auto rectIn = [&](const char* name) {
            // Card coordinates keep the expected numbers independent of where centring placed the
            // card; colorIn converts back to window coordinates for sampling.
            return view->rectOf(QString::fromLatin1(name)).translated(-card.topLeft());
        };
        const auto colorIn = [&](QPointF point) { return view->colorAt(point + card.topLeft()); };
        // The card is white at the top centre and at the middle of its left edge.
        EXPECT_TRUE(near(colorIn({212, 8}), kWhite));
        EXPECT_TRUE(near(colorIn({8, height / 2}), kWhite));
        // Rounded corners show the backdrop.
        EXPECT_TRUE(near(colorIn({1, 1}), Qt::black));
        EXPECT_TRUE(near(colorIn({422, height - 2}), Qt::black));

        const QString title = QString::fromLatin1(c.title);
        QQuickItem* titleItem = view->item(QStringLiteral("popupTitle"));
        ASSERT_NE(titleItem, nullptr);
        EXPECT_EQ(titleItem->isVisible(), !title.isEmpty());
        if (!title.isEmpty()) {
            EXPECT_EQ(view->textOf(QStringLiteral("popupTitle")), title);
        }
        EXPECT_EQ(view->textOf(QStringLiteral("popupMessage")), QString::fromLatin1(c.message));

        QQuickItem* messageItem = view->item(QStringLiteral("popupMessage"));
        const QFont messageFont = messageItem->property("font").value<QFont>();
        // A headline message uses the title's 20-pixel type; every other message uses 16.
        EXPECT_EQ(messageFont.pixelSize(), c.headlineMessage ? 20 : 16);
        // Headline messages and button prompts are drawn in the primary text colour, all others in
        // the body colour.
        const bool darkMessage =
            c.headlineMessage || QString::fromLatin1(c.name).startsWith("buttonPrompt");
        const QRectF message = rectIn("popupMessage");
        EXPECT_TRUE(near(inkColor(view->grab(), message.translated(card.topLeft()), kWhite),
                         darkMessage ? kPrimaryText : bodyText, 8));
        // The message spans the card between 24-pixel insets: 424 - 2 × 24 = 376.
        EXPECT_DOUBLE_EQ(message.left(), 24);
        EXPECT_DOUBLE_EQ(message.width(), 376);

        QQuickItem* primary = view->item(QStringLiteral("popupPrimaryButton"));
        QQuickItem* secondary = view->item(QStringLiteral("popupSecondaryButton"));
        if (QString::fromLatin1(c.primary).isEmpty()) {
            // The button prompt: fixed frames, no buttons.
            EXPECT_EQ(primary, nullptr);
            EXPECT_EQ(secondary, nullptr);
            // Fixed frames for the prompt: a 32-high title at 40, then the two-line message 12
            // below it at 84.
            EXPECT_EQ(rectIn("popupTitle"), QRectF(24, 40, 376, 32));
            EXPECT_EQ(message, QRectF(24, 84, 376, 48));
            EXPECT_EQ(messageItem->property("lineCount").toInt(), 2);
            view->saveScreenshot(QStringLiteral("popup_%1").arg(c.name));
            // The button checks below do not apply to a prompt.
            continue;
        }

        ASSERT_NE(primary, nullptr);
        // Both buttons exist whenever there is a primary one; the secondary one is only hidden
        // when not wanted.
        ASSERT_NE(secondary, nullptr);
        EXPECT_EQ(primary->property("title").toString(), QString::fromLatin1(c.primary));
        EXPECT_EQ(secondary->isVisible(), c.secondary);
        const QRectF primaryRect = rectIn("popupPrimaryButton");
        // Title, message and buttons 16 and 40 apart, the whole centred between the insets.
        const qreal contentTop = title.isEmpty() ? message.top() : rectIn("popupTitle").top();
        if (!title.isEmpty()) {
            EXPECT_NEAR(rectIn("popupTitle").bottom() + 16, message.top(), 0.01);
        }
        // 16 between title and message, 40 between message and buttons.
        EXPECT_NEAR(message.bottom() + 40, primaryRect.top(), 0.01);
        // (Centring snaps to whole pixels.)
        EXPECT_NEAR(contentTop - 40, height - 24 - primaryRect.bottom(), 1);
        // Centring keeps the space above the content, less its 40 inset, equal within a pixel to
        // the space below the buttons, less 24. For a 278-high card with content at 40, the
        // buttons end at 254. The content never starts above the 40 inset.
        EXPECT_GE(contentTop, 40 - 0.5);

        if (c.secondary) {
            EXPECT_EQ(secondary->property("title").toString(),
                      QString::fromLatin1(c.secondaryTitle));
            const QRectF secondaryRect = rectIn("popupSecondaryButton");
            // Two 184-wide buttons: 24 + 184 = 208, 8 apart, and 216 + 184 = 400, ending at the
            // right inset.
            EXPECT_EQ(secondaryRect, QRectF(24, primaryRect.top(), 184, 56));
            EXPECT_EQ(primaryRect, QRectF(216, primaryRect.top(), 184, 56));
            EXPECT_TRUE(near(colorIn({secondaryRect.left() + 10, secondaryRect.center().y()}),
                             secondaryPlate));
            // The label area is inset 12 and 4 from the plate edges, so the rounded edges do not
            // count as ink.
            const QRectF label = secondaryRect.adjusted(12, 4, -12, -4).translated(card.topLeft());
            EXPECT_TRUE(near(inkColor(view->grab(), label, secondaryPlate), bodyText, 8));
        } else {
            // A lone primary button takes the full 376 width.
            EXPECT_EQ(primaryRect, QRectF(24, primaryRect.top(), 376, 56));
        }
        EXPECT_TRUE(
            near(colorIn({primaryRect.left() + 10, primaryRect.center().y()}), primaryPlate));
        const QRectF label = primaryRect.adjusted(12, 4, -12, -4).translated(card.topLeft());
        // The primary label is white on the dark plate.
        EXPECT_TRUE(near(inkColor(view->grab(), label, primaryPlate), kWhite, 8));
        view->saveScreenshot(QStringLiteral("popup_%1").arg(c.name));
    }
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(QLatin1Char('\n')).toStdString();
}

// Lines of a message stand 4 apart, with nothing added under the last one.
TEST_F(ScreensViewTest, PopupMessageLinesStandFourApart) {
    // This message wraps to at least two lines, which the spacing check needs.
    auto view = loadCentredCard(UpdaterPopup::updateFailed(QStringLiteral("VX-A")));
    ASSERT_TRUE(view->ok());
    QQuickItem* message = view->item(QStringLiteral("popupMessage"));
    ASSERT_NE(message, nullptr);
    const int lines = message->property("lineCount").toInt();
    ASSERT_GE(lines, 2);
    QFontMetricsF metrics(message->property("font").value<QFont>());
    // Each line takes the font's line height with 4 between lines and nothing after the last: two
    // lines of height 24 make 24 × 2 + 4 = 52.
    EXPECT_NEAR(message->height(), lines * metrics.height() + (lines - 1) * 4, 0.5);
}

TEST_F(ScreensViewTest, PopupButtonsReportTheirOwnAction) {
    // Both buttons are shown in this case, so each click can be told apart.
    auto view = loadCentredCard(UpdaterPopup::downloadFailed(QStringLiteral("VX-A")));
    ASSERT_TRUE(view->ok());
    QSignalSpy primary(view->root(), SIGNAL(primary()));
    QSignalSpy secondary(view->root(), SIGNAL(secondary()));
    // Each click must emit only its own button's signal; the counts of the other stay as they
    // were.
    view->click(QStringLiteral("popupSecondaryButton"));
    EXPECT_EQ(secondary.count(), 1);
    EXPECT_EQ(primary.count(), 0);
    view->click(QStringLiteral("popupPrimaryButton"));
    EXPECT_EQ(primary.count(), 1);
    EXPECT_EQ(secondary.count(), 1);
}

// The same card switches layout when the controller replaces its popup.
TEST_F(ScreensViewTest, PopupCardFollowsAReplacedPopup) {
    // Starts from a card with buttons, so the replacement must take them away.
    auto view = load(
        QStringLiteral("UpdaterPopupView.qml"),
        {{QStringLiteral("popup"), QVariant::fromValue(UpdaterPopup::networkError().content())}});
    ASSERT_TRUE(view->ok());
    // Set on the live view: the card must relayout without being reloaded.
    view->root()->setProperty(
        "popup", QVariant::fromValue(UpdaterPopup::buttonPrompt(UpdateButton::minus).content()));
    view->settle();
    // The old buttons are deleted with deferred deletion; delivering those events first lets the
    // lookup return nullptr.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // 172 is the prompt's fixed height.
    EXPECT_DOUBLE_EQ(rootRect(*view).height(), 172);
    EXPECT_EQ(view->item(QStringLiteral("popupPrimaryButton")), nullptr);
    EXPECT_EQ(view->textOf(QStringLiteral("popupMessage")),
              QStringLiteral("Press and hold the [-] Button until this\nmessage disappears."));
    // The replacement must not log any warnings either.
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
