// The views in the translations that ship: every text is translated, none is clipped or runs
// out of its frame in the longest language, and a picture of each screen is saved per
// language ("fr_update.png", ...).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QQuickItem>
#include <QTranslator>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "appupdate/app_update_error.h"
#include "device/device_status.h"
#include "firmware/address_policy.h"
#include "firmware/file_system_error.h"
#include "firmware/http_client.h"
#include "firmware/network_error.h"
#include "services/device_status_text.h"
#include "services/firmware_update_workflow_error.h"
#include "services/installation_failure_detail.h"
#include "services/updater_recognition_error.h"
#include "tests/support/async_test_support.h"
#include "tests/ui/qml_view_harness.h"
#include "ui/product_display_info.h"
#include "ui/screen_announcement.h"
#include "ui/ui_translations.h"
#include "ui/updater_popup.h"

namespace {

// One screen to check: the QML file to load, the properties set on its root, and the base of its
// picture's name, to which picture() adds the language, so "update" under fr_FR is saved as
// "fr_update".
struct View {
    const char* file;
    QVariantMap properties;
    const char* picture;
};

// Both lists are function-local statics, built on the first call and shared by every later test
// and language. FirmwareProgressView.qml appears twice, once per phase, so the download and
// install wordings are each laid out and pictured under their own names.
const std::vector<View>& views() {
    // Shared by the update screen and the language selection screen; the second entry's accented
    // display name makes the views render non-ASCII text.
    static const QVariantList options = {
        QVariantMap{{"languageId", 1}, {"key", "English"}, {"displayName", "English"}},
        QVariantMap{{"languageId", 2}, {"key", "French"}, {"displayName", "Français"}},
    };
    static const std::vector<View> all = {
        {"ViewController.qml", {{"product", 0}}, "home_parlane"},
        {"RecognitionInfoView.qml", {}, "recognition_info"},
        {"FailConnectionView.qml", {}, "fail_connection"},
        {"LoadingView.qml", {}, "loading"},
        {"FirmwareUpdateView.qml",
         {{"displayName", "VX-A"},
          {"currentVersion", "1.0.0"},
          {"newVersion", "1.1.0"},
          {"languageOptions", options}},
         "update"},
        {"AlreadyFirmwareView.qml",
         {{"displayName", "VX-A"}, {"currentVersion", "1.1.0"}},
         "already"},
        {"FirmwareProgressView.qml", {{"phase", "download"}, {"progress", 40}}, "downloading"},
        {"FirmwareProgressView.qml", {{"phase", "install"}, {"progress", 40}}, "installing"},
        {"FinishView.qml", {{"currentVersion", "1.1.0"}}, "finish"},
        {"FirmwareUpdateFailedView.qml", {}, "update_failed"},
        {"LanguageSettingView.qml",
         {{"options", QVariantList{QVariantMap{{"id", 1}, {"displayName", "English"}}}},
          {"selectedLanguageId", 1},
          {"statusMessage", "x"}},
         "language_settings"},
        {"LanguageSelectionView.qml",
         {{"displayName", "VX-A"}, {"options", options}},
         "language_selection"},
    };
    return all;
}

// One popup of each factory. The saved-file path is long and holds spaces, parentheses and
// accented letters, so its line has to wrap inside the card rather than run past it.
const std::vector<UpdaterPopup>& popups() {
    static const std::vector<UpdaterPopup> all = {
        UpdaterPopup::appUpdateAvailable("0.2.0"),
        UpdaterPopup::downloadFailed("VX-A"),
        UpdaterPopup::updateFailed("VX-A"),
        UpdaterPopup::buttonPrompt(UpdateButton::phone),
        UpdaterPopup::appUpdateDownloadFailed(),
        UpdaterPopup::networkError(),
        UpdaterPopup::updateInProgress(),
        UpdaterPopup::appUpdateSaved(QStringLiteral(
            "/home/a-rider-with-a-long-name/Téléchargements/HalvikVexUpdater-1.3.5 (2).deb")),
    };
    return all;
}

// The error texts written in C++ that the window shows where a headset cannot be used or a
// run failed, in the current language: the longest of each kind is what the layouts must hold.
QString longest(const QStringList& texts) {
    // Keeps the first text that is strictly longer than all before it, so ties go to the earlier
    // entry, and an empty list gives an empty string. Length is counted in UTF-16 units, not in
    // rendered width: {"ab", "cd", "e"} gives "ab".
    QString found;
    for (const QString& text : texts) {
        if (text.size() > found.size()) found = text;
    }
    return found;
}

// The second entry alone is reused for the language settings below through mid(1), which drops the
// device-path text.
QStringList unusableHeadsetTexts() {
    return {
        UpdaterRecognitionError::deviceNotFound(QStringLiteral("/dev/hidraw12")).description(),
        FirmwareUpdateWorkflowError::operationInProgress(true).description(),
    };
}

// Version numbers with two-digit parts and a long file path make these texts as long as the real
// ones can get. If addressRefusal gives no value, its entry is an empty string, which never wins
// in longest().
QStringList runFailureTexts() {
    using E = FirmwareUpdateWorkflowError;
    QStringList texts = {
        E::deviceOperationFailed(DEVICE_ERR_CAMERA_DISK, deviceStatusText(DEVICE_ERR_CAMERA_DISK))
            .description(),
        E::versionVerificationFailed(QStringLiteral("1.10.3"), QStringLiteral("1.9.12"))
            .description(),
        E::firmwareSelectionChanged().description(),
        E::operationInProgress().description(),
        FileSystemError(FileSystemError::Operation::moveFile,
                        QStringLiteral("/run/user/1000/halvik/update_file.img"),
                        QStringLiteral("No space left on device"))
            .description(),
        addressRefusal(QUrl(QStringLiteral("http://firmware.example.com/Firmware")),
                       QUrl(QStringLiteral("https://firmware.example.com/")))
            .value_or(QString()),
    };
    return texts;
}

// Walks the item tree depth first. An invisible item is skipped together with its whole subtree,
// so hidden texts are never measured. Only items whose meta-class name is exactly QQuickText are
// collected.
void collectTexts(QQuickItem* item, std::vector<QQuickItem*>& texts) {
    if (item == nullptr || !item->isVisible()) return;
    if (qstrcmp(item->metaObject()->className(), "QQuickText") == 0) texts.push_back(item);
    for (QQuickItem* child : item->childItems())
        collectTexts(child, texts);
}

// Texts clipped, cut short or running out of their frames, by their text.
QStringList overflowing(QQuickItem* root) {
    // Every text that overflows is listed, not just the first, so one failure report names all of
    // them.
    std::vector<QQuickItem*> texts;
    collectTexts(root, texts);
    QStringList found;
    for (QQuickItem* text : texts) {
        const QString content = text->property("text").toString();
        // An empty text cannot overflow and would only add noise to the report.
        if (content.isEmpty()) continue;
        const bool cut = text->property("truncated").toBool();
        // Wrapped lines must stay within the frame's height as well. A message gives back the
        // spacing under its last line (4), which its frame does not count.
        const bool wraps = text->property("wrapMode").toInt() != 0;  // Text.NoWrap
        // The 5-pixel margin is the 4 pixels of spacing plus one pixel of rounding. For example,
        // with a height of 40 a contentHeight of 44.5 passes and 45.5 is reported. Texts that do
        // not wrap are judged by width and truncation only.
        const bool tooHigh = wraps && text->property("contentHeight").toReal() > text->height() + 5;
        // A one-pixel margin absorbs sub-pixel rounding: a frame 200 wide accepts a contentWidth
        // of 201 but reports 201.5.
        const bool tooWide = text->property("contentWidth").toReal() > text->width() + 1;
        if (cut || tooHigh || tooWide) found << content;
    }
    return found;
}

// Parameterized by a locale name. gtest builds a fresh fixture for each test, so the translator is
// loaded and installed before each test and removed after it. This keeps QCoreApplication from
// piling up translators across tests and languages.
class TranslatedViews : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        // QTranslator looks under the :/i18n resource for halvik_ plus the locale, trying shorter
        // forms such as halvik_fr when the full one is absent. If nothing loads, the ASSERT ends
        // the test before any view is built.
        ASSERT_TRUE(translator_.load(QLocale(QString::fromLatin1(GetParam())),
                                     QStringLiteral("halvik"), QStringLiteral("_"),
                                     QStringLiteral(":/i18n")))
            << "no translation for " << GetParam();
        QCoreApplication::installTranslator(&translator_);
    }
    void TearDown() override { QCoreApplication::removeTranslator(&translator_); }
    // The first two characters of the parameter give the prefix: "de_DE" and "installing" make
    // "de_installing".
    QString picture(const char* name) const {
        return QString::fromLatin1(GetParam()).left(2) + QLatin1Char('_') +
               QString::fromLatin1(name);
    }
    // Every view loads, nothing in it overflows its frame; its picture is kept.
    void expectFits(const std::vector<View>& views) const {
        // Each view gets its own harness. An ASSERT failure inside this void helper returns from
        // it, so the views after a view that fails to load go unchecked. Overflow is only an
        // EXPECT, so the picture is still saved and shows what went wrong.
        for (const View& view : views) {
            SCOPED_TRACE(view.picture);
            QmlViewHarness harness(QString::fromLatin1(view.file), view.properties);
            ASSERT_TRUE(harness.ok()) << harness.errors().toStdString();
            harness.settle(50);
            // If the root is not a QQuickItem the cast gives null, collectTexts returns at once,
            // and nothing is reported.
            auto* root = qobject_cast<QQuickItem*>(harness.root());
            // The offending texts are joined with " | ", so an empty string means every text fits.
            EXPECT_EQ(overflowing(root).join(" | ").toStdString(), "");
            harness.saveScreenshot(picture(view.picture));
        }
    }

    QTranslator translator_;
};

TEST_P(TranslatedViews, EveryScreenFitsItsFrames) {
    expectFits(views());
}

TEST_P(TranslatedViews, EveryPopupFitsItsCard) {
    // The popup view's root is the card itself. So the same overflow scan runs on the card, and
    // the message's rectangle is compared with the card's height.
    for (const UpdaterPopup& popup : popups()) {
        const QString kind = popup.kind();
        SCOPED_TRACE(kind.toStdString());
        QmlViewHarness harness(QStringLiteral("UpdaterPopupView.qml"),
                               {{"popup", QVariant::fromValue(popup.content())}});
        ASSERT_TRUE(harness.ok()) << harness.errors().toStdString();
        harness.settle(50);
        auto* card = qobject_cast<QQuickItem*>(harness.root());
        EXPECT_EQ(overflowing(card).join(" | ").toStdString(), "");
        // The message stays inside the card, above its bottom inset.
        const QRectF message = harness.rectOf(QStringLiteral("popupMessage"));
        EXPECT_LE(message.bottom(), card->height()) << message.bottom();
        // Named by the popup's kind, for example "fr_popup_" followed by that kind.
        harness.saveScreenshot(picture(("popup_" + kind.toStdString()).c_str()));
    }
}

// Where the window shows an error text written in C++: the connection failure screen says why
// a headset cannot be used, the failure screen and the language settings give a run's reason.
TEST_P(TranslatedViews, ErrorTextsFitWhereTheyAreShown) {
    // Translated now, in the language the fixture installed; %1 is filled in with the longest
    // headset reason below.
    const QString languageFailure =
        QCoreApplication::translate("LanguageSettingFlow", "Language setting failed. %1");
    const std::vector<View> shown = {
        {"FailConnectionView.qml",
         {{"problemText", longest(unusableHeadsetTexts())}},
         "fail_connection_problem"},
        {"FirmwareUpdateFailedView.qml",
         {{"message", longest(runFailureTexts())}},
         "update_failed_reason"},
        {"LanguageSettingView.qml",
         {{"options", QVariantList{QVariantMap{{"id", 1}, {"displayName", "English"}}}},
          {"selectedLanguageId", 1},
          {"statusMessage", languageFailure.arg(longest(unusableHeadsetTexts().mid(1)))}},
         "language_settings_failed"},
    };
    expectFits(shown);
}

// The installing screen's stage line, the update screen's note on an older firmware, and the
// failure popups' added line, each in its longest form: every one fits, and is pictured.
TEST_P(TranslatedViews, StageLinesNotesAndFailureDetailsFit) {
    using E = FirmwareUpdateWorkflowError;
    // Translates in the FirmwareUpdateFlow context. Filling both block figures with 12345 gives
    // the widest numbers the stage line can plausibly show.
    const auto stage = [](const char* text) {
        return QCoreApplication::translate("FirmwareUpdateFlow", text);
    };
    const QString stages = longest({
        stage("Writing the firmware: block %1 of %2.").arg(12345).arg(12345),
        stage("Waiting for the headset to restart."),
        stage("Checking the installed version."),
    });
    // Both sentences are joined with a space, as the update screen shows them together.
    // Multi-digit version parts lengthen the note.
    const QString older =
        olderFirmwareNote(QStringLiteral("1.10.3"), QStringLiteral("12.0.10")) + QLatin1Char(' ') +
        QCoreApplication::translate("RootContainerView", "Press Next again to install it.");
    expectFits({
        {"FirmwareProgressView.qml",
         {{"phase", "install"}, {"progress", 90}, {"status", stages}},
         "installing_stage"},
        {"FirmwareUpdateView.qml",
         {{"displayName", "VX-A"},
          {"currentVersion", "12.0.10"},
          {"newVersion", "1.10.3"},
          {"olderNote", older}},
         "update_older"},
    });

    const QString before = QStringLiteral("1.0.0");
    // Pairs each picture suffix with the detail line that the failed-update popup adds under its
    // message.
    const struct {
        const char* name;
        QString detail;
    } failures[] = {
        {"unplugged",
         installationFailureDetail(E::deviceOperationFailed(DEVICE_ERR_NOT_FOUND, "x"), before, 0)},
        {"unplugged_while_writing",
         installationFailureDetail(E::deviceOperationFailed(DEVICE_ERR_WRITE, "x"), before, 5)},
        {"never_back",
         installationFailureDetail(E::deviceOperationFailed(DEVICE_ERR_NOT_FOUND, "x", true, true),
                                   before, 300)},
        {"old_version",
         installationFailureDetail(E::versionVerificationFailed("1.1.0", "1.0.0"), before, 300)},
        {"result_lost", QCoreApplication::translate("FirmwareUpdateService",
                                                    "The headset's answer about the installation "
                                                    "was lost, and it reports %1 after it.")
                            .arg(before)},
    };
    // Each detail must be non-empty, or the ASSERT ends the test. It is then placed on a fresh
    // updateFailed popup, which is loaded, scanned and pictured as "popup_failed_" plus its name.
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        ASSERT_FALSE(failure.detail.isEmpty());
        UpdaterPopup popup = UpdaterPopup::updateFailed(QStringLiteral("VX-A"));
        popup.detail = failure.detail;
        QmlViewHarness harness(QStringLiteral("UpdaterPopupView.qml"),
                               {{"popup", QVariant::fromValue(popup.content())}});
        ASSERT_TRUE(harness.ok()) << harness.errors().toStdString();
        harness.settle(50);
        auto* card = qobject_cast<QQuickItem*>(harness.root());
        EXPECT_EQ(overflowing(card).join(" | ").toStdString(), "");
        // The detail must appear exactly as given, with nothing cut or rewritten on its way to the
        // card.
        EXPECT_EQ(harness.textOf(QStringLiteral("popupDetail")), failure.detail);
        EXPECT_LE(harness.rectOf(QStringLiteral("popupDetail")).bottom(), card->height());
        harness.saveScreenshot(picture((std::string("popup_failed_") + failure.name).c_str()));
    }
}

// Each check compares against the English source text. A difference shows that a translation was
// applied, though not that it is correct.
TEST_P(TranslatedViews, TheTextsAreTranslated) {
    QmlViewHarness harness(QStringLiteral("BottomActionButton.qml"), {{"type", "start"}});
    ASSERT_TRUE(harness.ok()) << harness.errors().toStdString();
    EXPECT_NE(harness.textOf(QStringLiteral("bottomActionLabel")), "Start");

    // The error texts written in C++ as well, with their variable parts in place.
    EXPECT_NE(FirmwareUpdateWorkflowError::noDetectedDevice().description(), "Device not found");
    // The two product identifiers must still appear as hex in the translated text, which shows the
    // placeholders survived translation.
    const QString mismatch =
        FirmwareUpdateWorkflowError::productMismatch(0x3350, 0x5A21).description();
    EXPECT_FALSE(mismatch.startsWith("Firmware product mismatch")) << mismatch.toStdString();
    EXPECT_TRUE(mismatch.contains("0x3350") && mismatch.contains("0x5A21"))
        << mismatch.toStdString();
    EXPECT_NE(UpdaterRecognitionError::versionFailed().description(),
              "Failed to read firmware version");
    EXPECT_NE(AppUpdateError::invalidServerResponse().description(),
              "Invalid software update server response");
    EXPECT_NE(displayInfo(ProductVariant::halvikVex).updaterTitle, "Updater Software for Linux");
    EXPECT_NE(deviceStatusText(DEVICE_ERR_READ), "Unable to read");
    // An unrecognized status code such as -99 must give the generic text, and that text must be
    // translated too.
    EXPECT_NE(deviceStatusText(-99), "Unknown error");
    const QString move = FileSystemError(FileSystemError::Operation::moveFile,
                                         QStringLiteral("/tmp/x.img"), QStringLiteral("reason"))
                             .description();
    EXPECT_FALSE(move.startsWith("The file could not")) << move.toStdString();
    // The path and the reason are passed through unchanged; only the wording around them is
    // translated.
    EXPECT_TRUE(move.contains("/tmp/x.img") && move.contains("reason")) << move.toStdString();
    const QString refusal = addressRefusal(QUrl(QStringLiteral("http://example.com/")),
                                           QUrl(QStringLiteral("https://example.com/")))
                                .value_or(QString());
    EXPECT_FALSE(refusal.startsWith("Refused")) << refusal.toStdString();
}

// Every TEST_P runs once per locale, so the pictures come in fr_ and de_ sets.
INSTANTIATE_TEST_SUITE_P(Languages, TranslatedViews, ::testing::Values("fr_FR", "de_DE"));

// The window's translations bring Qt's own in the same language: the reason Qt gives for a
// refused connection reaches the person in French as well. (Qt's translations come with
// Debian's qt6-translations-l10n, which the test machines install.)
TEST(UiTranslations, QtsOwnReasonsFollowTheWindowsLanguage) {
    // Sets up the window's translations for French, which this test expects to include Qt's own.
    ASSERT_TRUE(installUiTranslations(QLocale(QLocale::French, QLocale::France)));
    // Nothing listens on port 1, so the connection is refused at once and no remote host is
    // needed.
    HttpClient client;
    // Nothing listens on port 1.
    const auto refused = async_test::failure<NetworkError>(
        client.get(QUrl(QStringLiteral("http://127.0.0.1:1/")), {}, {}));
    // The request must end in a NetworkError; otherwise nothing below could be checked.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), QNetworkReply::ConnectionRefusedError);
    EXPECT_EQ(refused->description(), QStringLiteral("Connexion refus\u00e9e"));
}

}  // namespace
