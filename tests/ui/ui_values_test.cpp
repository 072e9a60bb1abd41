// The user interface's values: the product posters, the version texts, the popups as the card
// reads them and the screens' table.
#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRectF>
#include <QVariantMap>
#include <iterator>
#include <optional>
#include <tuple>

#include "services/firmware_update_workflow_error.h"
#include "services/updater_recognition_error.h"
#include "tests/support/qt_printers.h"
#include "ui/app_screen.h"
#include "ui/product_display_info.h"
#include "ui/updater_popup.h"
#include "ui/version_text.h"
#include "ui/view_task.h"

// Google Test finds this printer by argument-dependent lookup, because QRectF and this function
// share the global namespace, and uses it to show a failing rectangle as x, y, width and height.
// For example, QRectF(216, 88, 369, 38) prints as "(216, 88, 369, 38)" instead of as raw bytes.
inline void PrintTo(const QRectF& rect, std::ostream* os) {
    *os << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << ", " << rect.height()
        << ")";
}

namespace {

// The cast holds only if the variants are numbered without gaps from 0. The loop below relies on
// each index from 0 to kProductVariantCount - 1 naming a variant.
ProductVariant variantAt(int index) {
    return static_cast<ProductVariant>(index);
}

// ---------------------------------------------------------------------------------------------
// Posters

TEST(ProductDisplayInfoTest, EveryPosterSharesTheLayoutOutsideItsOwnRow) {
    // Checks the values every poster shares, whatever its product. SCOPED_TRACE adds the index to
    // each failure so the variant at fault can be found.
    for (int i = 0; i < kProductVariantCount; ++i) {
        SCOPED_TRACE(i);
        const ProductDisplayInfo info = displayInfo(variantAt(i));
        EXPECT_EQ(info.updaterTitle, QStringLiteral("Updater Software for Linux"));
        EXPECT_EQ(info.canvasSize, QSizeF(800, 600));
        // The updater-software line sits at one fixed place on every poster. Only the rows below
        // it move per product, and only their y coordinates are pinned here.
        EXPECT_EQ(info.updaterSoftwareLabelFrame, QRectF(216, 88, 369, 38));
        EXPECT_EQ(info.halvikLabelFrame.y(), 138);
        EXPECT_EQ(info.productImageFrame.y(), 232);
        EXPECT_EQ(info.productImageFrame.height(), 200);
        EXPECT_EQ(info.mainTitleFontName, QStringLiteral("HALVIK"));
        EXPECT_EQ(info.productNameFontName, QStringLiteral("HALVIK"));
        EXPECT_EQ(info.mainTitleFontSize, info.productNameFontSize);
        // The titles use one of two sizes. In the table below, Parlane, Pico and Mora-Link are set
        // at 40 and the rest at 48.
        EXPECT_TRUE(info.mainTitleFontSize == 40 || info.mainTitleFontSize == 48);
        EXPECT_FALSE(info.productName.isEmpty());
        // Every frame lies on the canvas.
        const QRectF canvas(QPointF(0, 0), info.canvasSize);
        // QRectF::contains(QRectF) needs the whole frame inside the 800 by 600 canvas. For
        // example, Parlane's series tag ends at 636 + 68 = 704, inside the width of 800.
        EXPECT_TRUE(canvas.contains(info.halvikLabelFrame));
        EXPECT_TRUE(canvas.contains(info.halvikProductLabelFrame));
        EXPECT_TRUE(canvas.contains(info.productImageFrame));
        // The series frame is optional and is checked only where a poster has one.
        if (info.seriesLabelFrame) {
            EXPECT_TRUE(canvas.contains(*info.seriesLabelFrame));
        }
        // The word-mark stands left of the product name, on the same line.
        EXPECT_LE(info.halvikLabelFrame.right(), info.halvikProductLabelFrame.left());
        // A second call must give an equal value. This shows that displayInfo depends on the
        // variant alone and that ProductDisplayInfo compares all of its fields.
        EXPECT_EQ(displayInfo(variantAt(i)), info);
    }
}

// One expected catalogue row. A std::nullopt in an optional field means the poster has no such
// text, picture or frame.
struct PosterRowCase {
    ProductVariant variant;
    const char* mainTitle;
    const char* productName;
    std::optional<QString> subTitle;
    std::optional<QString> imageName;
    QRectF halvikLabelFrame;
    QRectF productLabelFrame;
    std::optional<QRectF> seriesLabelFrame;
    QRectF imageFrame;
    double fontSize;
};

TEST(ProductDisplayInfoTest, RowsOfTheCatalogue) {
    const QString series = QStringLiteral("Series");
    const QString lumo = QStringLiteral("img_cover_lumo");
    // The word-mark rule from the previous test holds in each row. For Vex, 201 + 210 = 411 ends
    // before the product name at 427. For Tanto, 211 + 211 = 422 ends before 432.
    const PosterRowCase cases[] = {
        // The one the window shows.
        {ProductVariant::halvikVex,
         "HALVIK",
         "Vex",
         series,
         QStringLiteral("img_cover_vex"),
         {201, 138, 210, 56},
         {427, 138, 110, 56},
         QRectF(547, 154, 68, 40),
         {0, 232, 800, 200},
         48},
        // The generic poster: no tag, no picture.
        {ProductVariant::halvikTanto,
         "UPDATER",
         "SOFTWARE",
         std::nullopt,
         std::nullopt,
         {211, 138, 211, 56},
         {432, 147, 220, 37},
         std::nullopt,
         {0, 232, 800, 200},
         48},
        {ProductVariant::halvikParlane,
         "HALVIK",
         "PARLANE",
         series,
         QStringLiteral("img_cover_parlane"),
         {97, 138, 173, 46},
         {282, 138, 342, 46},
         QRectF(636, 150, 68, 29),
         {100, 232, 600, 200},
         40},
        {ProductVariant::halvikKorra,
         "HALVIK",
         "KORRA",
         series,
         QStringLiteral("img_cover_korra"),
         {134, 138, 222, 56},
         {368, 138, 216, 56},
         QRectF(596, 157, 72, 27),
         {0, 232, 800, 200},
         48},
        // A tag without a frame, and a frame without a tag.
        {ProductVariant::halvikRivo,
         "HALVIK",
         "Rivo",
         series,
         QStringLiteral("img_cover_rivo"),
         {211, 138, 211, 56},
         {432, 147, 120, 37},
         std::nullopt,
         {0, 232, 800, 200},
         48},
        {ProductVariant::halvikOrbis,
         "HALVIK",
         "Orbis",
         std::nullopt,
         QStringLiteral("img_cover_orbis"),
         {216, 138, 211, 56},
         {439, 138, 144, 56},
         QRectF(596, 157, 72, 27),
         {100, 232, 600, 200},
         48},
        // Lines that borrow the Lumo picture.
        {ProductVariant::halvikPico,
         "HALVIK",
         "Pico",
         series,
         lumo,
         {246, 138, 173, 46},
         {431, 138, 43, 46},
         QRectF(486, 150, 68, 29),
         {100, 232, 600, 200},
         40},
        {ProductVariant::halvikMoraLink,
         "HALVIK",
         "MORA-LINK",
         std::nullopt,
         lumo,
         {208, 138, 173, 46},
         {393, 138, 198, 46},
         std::nullopt,
         {100, 232, 600, 200},
         40},
    };
    for (const PosterRowCase& c : cases) {
        SCOPED_TRACE(c.productName);
        const ProductDisplayInfo info = displayInfo(c.variant);
        EXPECT_EQ(info.mainTitle, QString::fromLatin1(c.mainTitle));
        EXPECT_EQ(info.productName, QString::fromLatin1(c.productName));
        // Optionals compare equal only when both are empty or both hold equal values, so a missing
        // tag and an empty tag count as different.
        EXPECT_EQ(info.subTitle, c.subTitle);
        EXPECT_EQ(info.imageName, c.imageName);
        EXPECT_EQ(info.halvikLabelFrame, c.halvikLabelFrame);
        EXPECT_EQ(info.halvikProductLabelFrame, c.productLabelFrame);
        EXPECT_EQ(info.seriesLabelFrame, c.seriesLabelFrame);
        EXPECT_EQ(info.productImageFrame, c.imageFrame);
        EXPECT_EQ(info.mainTitleFontSize, c.fontSize);
    }
    // These variants have no row in the table. Only their shared Lumo picture name is checked for
    // them.
    for (ProductVariant v :
         {ProductVariant::halvikLumo, ProductVariant::halvikDarro, ProductVariant::halvikNeva,
          ProductVariant::halvikTrillo, ProductVariant::halvikMoraGrip}) {
        EXPECT_EQ(displayInfo(v).imageName, lumo);
    }
}

TEST(ProductDisplayInfoTest, VariantMapGivesThePosterFramesAsRectanglesAndAbsentValuesAsNull) {
    // Vex is used because it has a value in every optional field, so each key here must carry a
    // real value.
    const QVariantMap vex = displayInfo(ProductVariant::halvikVex).toVariantMap();
    EXPECT_EQ(vex.value(QStringLiteral("updaterTitle")).toString(),
              QStringLiteral("Updater Software for Linux"));
    EXPECT_EQ(vex.value(QStringLiteral("mainTitle")).toString(), QStringLiteral("HALVIK"));
    EXPECT_EQ(vex.value(QStringLiteral("productName")).toString(), QStringLiteral("Vex"));
    EXPECT_EQ(vex.value(QStringLiteral("subTitle")).toString(), QStringLiteral("Series"));
    EXPECT_EQ(vex.value(QStringLiteral("imageName")).toString(), QStringLiteral("img_cover_vex"));
    EXPECT_EQ(vex.value(QStringLiteral("canvasSize")).toSizeF(), QSizeF(800, 600));
    EXPECT_EQ(vex.value(QStringLiteral("updaterSoftwareLabelFrame")).toRectF(),
              QRectF(216, 88, 369, 38));
    EXPECT_EQ(vex.value(QStringLiteral("halvikLabelFrame")).toRectF(), QRectF(201, 138, 210, 56));
    EXPECT_EQ(vex.value(QStringLiteral("halvikProductLabelFrame")).toRectF(),
              QRectF(427, 138, 110, 56));
    EXPECT_EQ(vex.value(QStringLiteral("seriesLabelFrame")).toRectF(), QRectF(547, 154, 68, 40));
    EXPECT_EQ(vex.value(QStringLiteral("productImageFrame")).toRectF(), QRectF(0, 232, 800, 200));
    EXPECT_EQ(vex.value(QStringLiteral("mainTitleFontName")).toString(), QStringLiteral("HALVIK"));
    EXPECT_EQ(vex.value(QStringLiteral("mainTitleFontSize")).toDouble(), 48);
    EXPECT_EQ(vex.value(QStringLiteral("productNameFontName")).toString(),
              QStringLiteral("HALVIK"));
    EXPECT_EQ(vex.value(QStringLiteral("productNameFontSize")).toDouble(), 48);

    const QVariantMap tanto = displayInfo(ProductVariant::halvikTanto).toVariantMap();
    // Tanto leaves all three optional fields empty. The map must still hold those keys, with null
    // values, and must not leave them out.
    for (const char* absent : {"subTitle", "imageName", "seriesLabelFrame"}) {
        const QVariant value = tanto.value(QString::fromLatin1(absent));
        EXPECT_TRUE(tanto.contains(QString::fromLatin1(absent))) << absent;
        // A null entry has type Nullptr. A missing key would give an invalid QVariant instead, so
        // this tells "present but empty" apart from "absent".
        EXPECT_EQ(value.typeId(), QMetaType::Nullptr) << absent;
    }
}

// ---------------------------------------------------------------------------------------------
// Version texts

TEST(VersionTextTest, DisplayForm) {
    // Traced from the table, the display form works like this. Surrounding whitespace is trimmed.
    // One leading "v" of either case is dropped. The first non-empty part before a "/" is kept.
    // Anything from "build", in any letter case, is cut off. When nothing is left, the result is
    // "0.0". For example, "  v3.1 \n" trims to "v3.1" and then becomes "3.1". "build 7" leaves
    // nothing and so becomes "0.0".
    const std::pair<const char*, const char*> cases[] = {
        {"v1.2.3build7", "1.2.3"},
        {"V2.0 build 5/extra", "2.0"},
        {"", "0.0"},
        {"1.4.2", "1.4.2"},
        {"  v3.1 \n", "3.1"},
        {"1.0/2.0", "1.0"},
        {"/1.5/2.0", "1.5"},  // the first non-empty component
        {"1.0BUILD2", "1.0"},
        {"build 7", "0.0"},
        {"v", "0.0"},
        {"vv1.0", "v1.0"},  // one leading v only
    };
    for (const auto& [text, expected] : cases) {
        // The input is printed in quotes so that the whitespace cases can be read in a failure.
        EXPECT_EQ(displayVersion(QString::fromLatin1(text)), QString::fromLatin1(expected))
            << '"' << text << '"';
    }
}

TEST(VersionTextTest, NormalizedFormIsADashWhenNothingIsLeft) {
    // For empty or blank input, the normalized form gives "-" where displayVersion gives "0.0".
    // Otherwise it strips the text the same way, as "v1.2build3" becoming "1.2" shows.
    EXPECT_EQ(normalizedVersionText(QString()), QStringLiteral("-"));
    EXPECT_EQ(normalizedVersionText(QStringLiteral("   ")), QStringLiteral("-"));
    EXPECT_EQ(normalizedVersionText(QStringLiteral("v1.2build3")), QStringLiteral("1.2"));
    EXPECT_EQ(normalizedVersionText(QStringLiteral("1.2.3")), QStringLiteral("1.2.3"));
}

// ---------------------------------------------------------------------------------------------
// Popups

struct PopupMapCase {
    // An empty expected string also matches a missing map key, because QVariantMap::value returns
    // an invalid QVariant whose toString() is empty.
    UpdaterPopup popup;
    const char* kind;
    const char* displayName;
    const char* version;
    const char* button;
    bool hasSecondary;
    // Only the appUpdateSaved rows set a path, so every other popup must map "path" to an empty
    // string.
    const char* path = "";
};

TEST(UpdaterPopupTest, VariantMapAndSecondaryActionPerCase) {
    const PopupMapCase cases[] = {
        {UpdaterPopup::appUpdateAvailable(QStringLiteral("2.1.0")), "appUpdateAvailable", "",
         "2.1.0", "", true},
        {UpdaterPopup::downloadFailed(QStringLiteral("VX-A")), "downloadFailed", "VX-A", "", "",
         true},
        {UpdaterPopup::updateFailed(QStringLiteral("VX-A")), "updateFailed", "VX-A", "", "", false},
        {UpdaterPopup::buttonPrompt(UpdateButton::phone), "buttonPrompt", "", "", "phone", false},
        {UpdaterPopup::buttonPrompt(UpdateButton::minus), "buttonPrompt", "", "", "minus", false},
        {UpdaterPopup::appUpdateDownloadFailed(), "appUpdateDownloadFailed", "", "", "", true},
        {UpdaterPopup::networkError(), "networkError", "", "", "", false},
        {UpdaterPopup::updateInProgress(), "updateInProgress", "", "", "", false},
        {UpdaterPopup::appUpdateSaved(QStringLiteral("/home/rider/Downloads/u (1).tar.gz")),
         "appUpdateSaved", "", "", "", true, "/home/rider/Downloads/u (1).tar.gz"},
        // What the server and the file system supply is shown, never obeyed.
        {UpdaterPopup::appUpdateAvailable(QStringLiteral("2.1\n\u202e0")), "appUpdateAvailable", "",
         "2.1\\n\\u{202E}0", "", true},
        {UpdaterPopup::appUpdateSaved(QStringLiteral("/tmp/a\rb")), "appUpdateSaved", "", "", "",
         true, "/tmp/a\\rb"},
    };
    for (const PopupMapCase& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.popup.kind(), QString::fromLatin1(c.kind));
        EXPECT_EQ(c.popup.hasSecondaryAction(), c.hasSecondary);
        // isButtonPrompt must be true for the buttonPrompt kind and false for every other kind.
        EXPECT_EQ(c.popup.isButtonPrompt(), QString::fromLatin1(c.kind) == "buttonPrompt");
        const QVariantMap map = c.popup.toVariantMap();
        EXPECT_EQ(map.value(QStringLiteral("kind")).toString(), QString::fromLatin1(c.kind));
        EXPECT_EQ(map.value(QStringLiteral("displayName")).toString(),
                  QString::fromLatin1(c.displayName));
        EXPECT_EQ(map.value(QStringLiteral("version")).toString(), QString::fromLatin1(c.version));
        EXPECT_EQ(map.value(QStringLiteral("button")).toString(), QString::fromLatin1(c.button));
        EXPECT_EQ(map.value(QStringLiteral("hasSecondary")).toBool(), c.hasSecondary);
        // The path is read as UTF-8, so a row may hold non-ASCII folder names.
        EXPECT_EQ(map.value(QStringLiteral("path")).toString(), QString::fromUtf8(c.path));
    }
}

TEST(UpdaterPopupTest, SameCaseIgnoresThePayload) {
    // sameCase looks at the kind only, so two prompts for different buttons match. The inequality
    // below shows that operator== also compares the payload.
    EXPECT_TRUE(UpdaterPopup::buttonPrompt(UpdateButton::phone)
                    .sameCase(UpdaterPopup::buttonPrompt(UpdateButton::minus)));
    EXPECT_NE(UpdaterPopup::buttonPrompt(UpdateButton::phone),
              UpdaterPopup::buttonPrompt(UpdateButton::minus));
    EXPECT_FALSE(UpdaterPopup::downloadFailed(QStringLiteral("VX-A"))
                     .sameCase(UpdaterPopup::updateFailed(QStringLiteral("VX-A"))));
}

// ---------------------------------------------------------------------------------------------
// Screen traits

TEST(ScreenTraitsTest, BottomButtonCloseAndLogoPerScreen) {
    using B = BottomActionType;
    struct TraitsCase {
        AppScreen screen;
        std::optional<B> bottom;
        // The loading, download and installing screens have no bottom button and refuse both the
        // close button and the logo. Every other screen allows both.
        bool closeAndLogo;  // the two go together on every screen
    };
    const TraitsCase cases[] = {
        {AppScreen::viewController, B::start, true},
        {AppScreen::recognitionInfoView, B::next, true},
        {AppScreen::failconnectView, B::next, true},
        {AppScreen::loadingView, std::nullopt, false},
        {AppScreen::languageSettingView, B::done, true},
        {AppScreen::languageSelectionView, B::next, true},
        {AppScreen::firmwareUpdateView, B::next, true},
        {AppScreen::alreadyFirmwareView, B::ok, true},
        {AppScreen::firmwareDownloadView, std::nullopt, false},
        {AppScreen::firmwareInstallingView, std::nullopt, false},
        {AppScreen::firmwareUpdateFailedView, B::ok, true},
        {AppScreen::finishView, B::ok, true},
    };
    // The count is checked before the loop, so a screen added to the table without a row here
    // fails at once and is not skipped silently.
    ASSERT_EQ(std::size(cases), screenEntries().size());
    for (const TraitsCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.screen));
        const ScreenTraits traits = screenTraits(c.screen);
        EXPECT_EQ(traits.bottomAction, c.bottom);
        EXPECT_EQ(traits.closeAllowed, c.closeAndLogo);
        EXPECT_EQ(traits.logoReturnsHome, c.closeAndLogo);
    }
}

// Every screen the enumeration names has its entry, in place, with a view that compiles and
// an announcement: a screen added without them shows nothing and says nothing.
TEST(ScreenTableTest, EveryScreenHasItsEntryWithAViewThatCompiles) {
    // QMetaEnum::fromType needs AppScreen to be registered with Q_ENUM, which lets this test list
    // every enumerator without a hand-written list.
    const QMetaEnum screens = QMetaEnum::fromType<AppScreen>();
    ASSERT_EQ(static_cast<size_t>(screens.keyCount()), screenEntries().size());
    QQmlEngine engine;
    for (int i = 0; i < screens.keyCount(); ++i) {
        // value(i) is the enumerator's own value, not the index i. The test therefore still works
        // if the enumerators are not numbered in order.
        const auto screen = static_cast<AppScreen>(screens.value(i));
        SCOPED_TRACE(screens.key(i));
        const ScreenEntry& entry = screenEntry(screen);
        // Each entry must name its own screen, so screenEntry cannot return the entry of another
        // screen.
        EXPECT_EQ(entry.screen, screen);
        EXPECT_NE(entry.announcement, nullptr);
        // A null view name ends the test here, before it is used to build the resource URL below.
        ASSERT_NE(entry.view, nullptr);
        // The component loads from the resource at once. When the QML fails to compile, isReady()
        // is false and errorString() says why.
        QQmlComponent view(&engine,
                           QUrl(QStringLiteral("qrc:/halvik/qml/") + QLatin1String(entry.view)));
        EXPECT_TRUE(view.isReady()) << view.errorString().toStdString();
    }
}

TEST(ScreenTraitsTest, BottomButtonTitlesAndNames) {
    const std::tuple<BottomActionType, const char*, const char*> cases[] = {
        {BottomActionType::start, "Start", "start"},
        {BottomActionType::next, "Next", "next"},
        {BottomActionType::done, "Done", "done"},
        {BottomActionType::ok, "OK", "ok"},
    };
    // The title is the text the user sees. The name is the lower-case key that the window exposes
    // as the bottom button's "type" property, such as "start".
    for (const auto& [type, title, name] : cases) {
        EXPECT_EQ(bottomActionTitle(type), QString::fromLatin1(title));
        EXPECT_EQ(bottomActionName(type), QString::fromLatin1(name));
    }
}

// ---------------------------------------------------------------------------------------------
// Task errors as the screens tell them apart

// Only a headset that is there but unusable (a node that refuses the user, another updater
// holding it) gets its reason on the connection failure screen.
TEST(ViewTaskErrorTest, AHeadsetThatIsThereButUnusableIsToldApart) {
    using Recognition = UpdaterRecognitionError;
    using Workflow = FirmwareUpdateWorkflowError;
    const struct {
        const char* name;
        std::exception_ptr error;
        bool unusable;
    } cases[] = {
        {"node refuses the user",
         std::make_exception_ptr(Recognition::deviceNotFound(QStringLiteral("/dev/hidraw3"))),
         true},
        {"another updater", std::make_exception_ptr(Workflow::operationInProgress(true)), true},
        {"no headset", std::make_exception_ptr(Recognition::deviceNotFound()), false},
        {"busy in this process", std::make_exception_ptr(Workflow::operationInProgress()), false},
        {"unsupported", std::make_exception_ptr(Recognition::unsupportedDevice(0x1234)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every one of these errors decodes to the kind "other" with a non-empty description. Only
        // the headsetUnusable flag tells the connection failure screen whether to show the reason.
        const ViewTaskError decoded = ViewTaskError::decode(c.error);
        EXPECT_EQ(decoded.headsetUnusable, c.unusable);
        EXPECT_EQ(decoded.kind, ViewTaskError::Kind::other);
        EXPECT_FALSE(decoded.description.isEmpty());
    }
}

}  // namespace
