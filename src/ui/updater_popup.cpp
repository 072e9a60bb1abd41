/*
 * Maps each UpdaterPopup case to a constant table entry holding its untranslated texts, button
 * operations and layout flags, and turns a popup into translated card content or into a
 * QVariantMap for QML. The active alternative's index in the variant selects the entry, so the
 * table must follow UpdaterPopup::Case's order exactly; its length is tied to the variant's
 * alternative count at compile time. Each case supplies its own argument, which replaces %1 in the
 * message only after translation.
 */
#include "ui/updater_popup.h"

#include <QCoreApplication>
#include <array>

#include "firmware/visible_text.h"

namespace {

// Must match the context inside each QT_TRANSLATE_NOOP below, or texts extracted under that
// context would not be found when translated at run time.
constexpr const char* kContext = "UpdaterPopupView";
using Op = PopupOperation;

// One entry per case, in the order of UpdaterPopup::Case.
constexpr std::array<PopupEntry, std::variant_size_v<UpdaterPopup::Case>> kPopups{
    PopupEntry{
        .kind = "appUpdateAvailable",
        //: %1 is the offered version of the updater, e.g. 1.3.5
        .message = QT_TRANSLATE_NOOP(
            "UpdaterPopupView",
            "Version %1 of the Updater Software is available.\nPlease upgrade now"),
        .primaryTitle = QT_TRANSLATE_NOOP("UpdaterPopupView", "Next"),
        .secondaryTitle = QT_TRANSLATE_NOOP("UpdaterPopupView", "Cancel"),
        .primary = Op::startAppUpdateDownload,
        // Declining the new version ends the application.
        .secondary = Op::terminate,
        .escape = Op::terminate,
        .designHeight = 224,
        .headlineMessage = true,
    },
    PopupEntry{
        .kind = "downloadFailed",
        .title = QT_TRANSLATE_NOOP("UpdaterPopupView", "Download Failed."),
        //: %1 is the headset's name
        .message = QT_TRANSLATE_NOOP("UpdaterPopupView",
                                     "Unable to download the %1 firmware. Please check your "
                                     "internet connection and try again."),
        .primaryTitle = QT_TRANSLATE_NOOP("UpdaterPopupView", "Try again"),
        .secondaryTitle = QT_TRANSLATE_NOOP("UpdaterPopupView", "Cancel"),
        .primary = Op::returnHome,
        .secondary = Op::returnHome,
        .escape = Op::returnHome,
        .designHeight = 252,
    },
    PopupEntry{
        .kind = "updateFailed",
        .title = QT_TRANSLATE_NOOP("UpdaterPopupView", "Update Failed."),
        //: %1 is the headset's name
        .message = QT_TRANSLATE_NOOP("UpdaterPopupView",
                                     "The firmware update for the %1 was unsuccessful. Please "
                                     "reconnect the headset and try again."),
        .primaryTitle = QT_TRANSLATE_NOOP("UpdaterPopupView", "Try again"),
        .primary = Op::returnHome,
        .designHeight = 278,
    },
    // No buttons: it closes when the prompt ends or the run does.
    PopupEntry{
        .kind = "buttonPrompt",
        .title = QT_TRANSLATE_NOOP("UpdaterPopupView", "Continue on your Device"),
        //: %1 is the headset button's name, "Phone" or "[-]"
        .message = QT_TRANSLATE_NOOP("UpdaterPopupView",
                                     "Press and hold the %1 Button until this\nmessage "
                                     "disappears."),
        .designHeight = 172,
        .fixedFrames = true,
    },
    PopupEntry{
        .kind = "appUpdateDownloadFailed",
        .title = QT_TRANSLATE_NOOP("UpdaterPopupView", "Download Failed."),
        .message = QT_TRANSLATE_NOOP("UpdaterPopupView",
                                     "Unable to download the updater software. Please check "
                                     "your internet connection and try again."),
        .primaryTitle = QT_TRANSLATE_NOOP("UpdaterPopupView", "Try again"),
        .secondaryTitle = QT_TRANSLATE_NOOP("UpdaterPopupView", "Cancel"),
        .primary = Op::startAppUpdateDownload,
        .secondary = Op::terminate,
        .escape = Op::terminate,
        .designHeight = 252,
    },
    PopupEntry{
        .kind = "networkError",
        .title = QT_TRANSLATE_NOOP("UpdaterPopupView", "Network Error."),
        .message = QT_TRANSLATE_NOOP("UpdaterPopupView",
                                     "Please check your internet connection and try again."),
        .primaryTitle = QT_TRANSLATE_NOOP("UpdaterPopupView", "Try again"),
        .primary = Op::returnHome,
        .designHeight = 278,
    },
    PopupEntry{
        .kind = "updateInProgress",
        .message =
            QT_TRANSLATE_NOOP("UpdaterPopupView", "Please wait until the update is complete."),
        .primaryTitle = QT_TRANSLATE_NOOP("UpdaterPopupView", "OK"),
        .primary = Op::dismiss,
        .designHeight = 224,
        .headlineMessage = true,
    },
    // Open Folder sits in Cancel's place and leaves the popup, with the path, whether a file
    // manager opened or not; Close, and Escape, end the application once the person has seen
    // where the installer is.
    PopupEntry{
        .kind = "appUpdateSaved",
        .title = QT_TRANSLATE_NOOP("UpdaterPopupView", "Installer Saved."),
        //: %1 is the path of the saved file
        .message = QT_TRANSLATE_NOOP("UpdaterPopupView",
                                     "The new version of the Updater Software was saved as\n%1"),
        .primaryTitle = QT_TRANSLATE_NOOP("UpdaterPopupView", "Close"),
        .secondaryTitle = QT_TRANSLATE_NOOP("UpdaterPopupView", "Open Folder"),
        .primary = Op::terminate,
        .secondary = Op::revealInstaller,
        .escape = Op::terminate,
        .designHeight = 252,
        .messageBreaksAnywhere = true,
    },
};

// A null text yields an empty string rather than a translation lookup.
QString translated(const char* text) {
    return text ? QCoreApplication::translate(kContext, text) : QString();
}

}  // namespace

// The version passes through visibleText before it reaches the message or the map.
QString UpdaterPopup::AppUpdateAvailable::argument() const {
    return visibleText(version);
}

// Any button other than minus is labelled Phone; both labels are translated in the popup view's
// context.
QString UpdaterPopup::ButtonPrompt::argument() const {
    return button == UpdateButton::minus ? QCoreApplication::translate("UpdaterPopupView", "[-]")
                                         : QCoreApplication::translate("UpdaterPopupView", "Phone");
}

QString UpdaterPopup::AppUpdateSaved::argument() const {
    return visibleText(path);
}

// Each factory wraps its payload in the matching alternative; the trailing braces leave the
// popup's second member empty.
UpdaterPopup UpdaterPopup::appUpdateAvailable(QString version) {
    return {AppUpdateAvailable{std::move(version)}, {}};
}
UpdaterPopup UpdaterPopup::downloadFailed(QString displayName) {
    return {DownloadFailed{std::move(displayName)}, {}};
}
UpdaterPopup UpdaterPopup::updateFailed(QString displayName) {
    return {UpdateFailed{std::move(displayName)}, {}};
}
UpdaterPopup UpdaterPopup::buttonPrompt(UpdateButton button) {
    return {ButtonPrompt{button}, {}};
}
UpdaterPopup UpdaterPopup::appUpdateDownloadFailed() {
    return {AppUpdateDownloadFailed{}, {}};
}
UpdaterPopup UpdaterPopup::networkError() {
    return {NetworkError{}, {}};
}
UpdaterPopup UpdaterPopup::updateInProgress() {
    return {UpdateInProgress{}, {}};
}
UpdaterPopup UpdaterPopup::appUpdateSaved(QString path) {
    return {AppUpdateSaved{std::move(path)}, {}};
}

// With the table in Case's order, a ButtonPrompt reads the fourth entry, the one of kind
// buttonPrompt; reordering one without the other would pair a popup with another's texts and
// buttons.
const PopupEntry& UpdaterPopup::entry() const {
    return kPopups[value.index()];
}

QString UpdaterPopup::argument() const {
    // std::visit calls the active case's own argument(), so every alternative must define one,
    // even a case whose message has no %1.
    return std::visit([](const auto& popup) { return popup.argument(); }, value);
}

PopupContent UpdaterPopup::content() const {
    const PopupEntry& e = entry();
    PopupContent card;
    card.title = translated(e.title);
    card.message = translated(e.message);
    // Substitution happens only when the translated message still contains %1, so a translation
    // without the placeholder is shown as it is, and a path or version is inserted after
    // translation and never looked up as text.
    if (card.message.contains(QLatin1String("%1"))) card.message = card.message.arg(argument());
    // The detail is passed on untranslated, as stored on the popup.
    card.detail = detail;
    card.primaryTitle = translated(e.primaryTitle);
    card.secondaryTitle = translated(e.secondaryTitle);
    card.designHeight = e.designHeight;
    card.fixedFrames = e.fixedFrames;
    card.headlineMessage = e.headlineMessage;
    card.messageBreaksAnywhere = e.messageBreaksAnywhere;
    return card;
}

QVariantMap UpdaterPopup::toVariantMap() const {
    QString displayName;
    QString version;
    QString button;
    QString path;
    // Fields that do not apply to the active case stay empty strings, so QML sees the same six
    // keys for every popup.
    if (const auto* p = std::get_if<AppUpdateAvailable>(&value)) version = p->argument();
    if (const auto* p = std::get_if<AppUpdateSaved>(&value)) path = p->argument();
    // The display name goes to QML as stored, unlike version and path, which come through
    // argument() and so through visibleText.
    if (const auto* p = std::get_if<DownloadFailed>(&value)) displayName = p->displayName;
    if (const auto* p = std::get_if<UpdateFailed>(&value)) displayName = p->displayName;
    if (const auto* p = std::get_if<ButtonPrompt>(&value)) {
        // The button is given as a fixed key, not a translated label, so QML can choose by it; any
        // value other than phone becomes minus.
        button =
            p->button == UpdateButton::phone ? QStringLiteral("phone") : QStringLiteral("minus");
    }
    return {
        {QStringLiteral("kind"), kind()},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("version"), version},
        {QStringLiteral("button"), button},
        {QStringLiteral("path"), path},
        {QStringLiteral("hasSecondary"), hasSecondaryAction()},
    };
}
