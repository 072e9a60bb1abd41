// The modal message of the updater's window. At most one is on show; the flow controller
// raises and clears it, and the popup card draws it.
//
// Each case has one entry in one table (updater_popup.cpp): its texts, its buttons, the
// flow controller's operation each button calls, and how the card lays it out. The card reads
// the entry through PopupContent; nothing in QML tells the cases apart.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QVariantMap>
#include <variant>

#include "services/button_prompt_callback_context.h"

// The flow controller's operations that a popup's buttons call.
enum class PopupOperation {
    none,
    returnHome,
    startAppUpdateDownload,
    terminate,        // ends the application
    dismiss,          // closes the popup
    revealInstaller,  // opens the saved installer's folder; the popup stays
};

struct PopupEntry {
    const char* kind;  // the case's name, for logs and tests
    // Texts in the translation context "UpdaterPopupView"; %1 in the message is the case's
    // argument (UpdaterPopup::argument). No title, no primary title: none drawn.
    const char* title = nullptr;
    const char* message = nullptr;
    const char* primaryTitle = nullptr;
    const char* secondaryTitle = nullptr;
    PopupOperation primary = PopupOperation::none;
    PopupOperation secondary = PopupOperation::none;
    // Escape answers as the button in Cancel's place would; without one the popup stays.
    PopupOperation escape = PopupOperation::none;
    // The design's height; the card grows where the texts need more room, except in the
    // button prompt's fixed frames.
    int designHeight = 224;
    // The button prompt's layout: title and message in fixed frames, no buttons.
    bool fixedFrames = false;
    // The message set in the title's type (the cases without a title).
    bool headlineMessage = false;
    // The message may break inside a word (a file's path).
    bool messageBreaksAnywhere = false;
};

// What the card draws, in the current language: typed properties for QML.
struct PopupContent {
    Q_GADGET
    QML_VALUE_TYPE(popupContent)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(QString primaryTitle MEMBER primaryTitle)
    Q_PROPERTY(QString secondaryTitle MEMBER secondaryTitle)
    Q_PROPERTY(int designHeight MEMBER designHeight)
    Q_PROPERTY(bool fixedFrames MEMBER fixedFrames)
    Q_PROPERTY(bool headlineMessage MEMBER headlineMessage)
    Q_PROPERTY(bool messageBreaksAnywhere MEMBER messageBreaksAnywhere)

  public:
    QString title;  // empty: none
    QString message;
    QString detail;          // a line under the message; empty: none
    QString primaryTitle;    // empty: no buttons
    QString secondaryTitle;  // empty: the primary button alone
    int designHeight = 224;
    bool fixedFrames = false;
    bool headlineMessage = false;
    bool messageBreaksAnywhere = false;

    bool operator==(const PopupContent&) const = default;
};

struct UpdaterPopup {
    struct AppUpdateAvailable {
        QString version;
        QString argument() const;
        bool operator==(const AppUpdateAvailable&) const = default;
    };
    struct DownloadFailed {
        QString displayName;
        QString argument() const { return displayName; }
        bool operator==(const DownloadFailed&) const = default;
    };
    struct UpdateFailed {
        QString displayName;
        QString argument() const { return displayName; }
        bool operator==(const UpdateFailed&) const = default;
    };
    struct ButtonPrompt {
        UpdateButton button = UpdateButton::phone;
        QString argument() const;
        bool operator==(const ButtonPrompt&) const = default;
    };
    struct AppUpdateDownloadFailed {
        QString argument() const { return {}; }
        bool operator==(const AppUpdateDownloadFailed&) const = default;
    };
    struct NetworkError {
        QString argument() const { return {}; }
        bool operator==(const NetworkError&) const = default;
    };
    struct UpdateInProgress {
        QString argument() const { return {}; }
        bool operator==(const UpdateInProgress&) const = default;
    };
    // The installer of a newer updater is saved at `path`; the application ends when the
    // person closes this.
    struct AppUpdateSaved {
        QString path;
        QString argument() const;
        bool operator==(const AppUpdateSaved&) const = default;
    };

    using Case =
        std::variant<AppUpdateAvailable, DownloadFailed, UpdateFailed, ButtonPrompt,
                     AppUpdateDownloadFailed, NetworkError, UpdateInProgress, AppUpdateSaved>;
    Case value;
    // A line the card shows under the message (a failure's reason); empty: none.
    QString detail;

    static UpdaterPopup appUpdateAvailable(QString version);
    static UpdaterPopup downloadFailed(QString displayName);
    static UpdaterPopup updateFailed(QString displayName);
    static UpdaterPopup buttonPrompt(UpdateButton button);
    static UpdaterPopup appUpdateDownloadFailed();
    static UpdaterPopup networkError();
    static UpdaterPopup updateInProgress();
    static UpdaterPopup appUpdateSaved(QString path);

    // The case's entry in the popup table.
    const PopupEntry& entry() const;
    // The texts of the entry in the current language, with the case's argument and the detail.
    PopupContent content() const;
    // What the message's %1 stands for: the offered version, the headset's name, the button's
    // name or the saved file's path; what comes from outside as visibleText() shows it.
    QString argument() const;

    // The case's name: "appUpdateAvailable", "downloadFailed", "updateFailed", "buttonPrompt",
    // "appUpdateDownloadFailed", "networkError", "updateInProgress", "appUpdateSaved".
    QString kind() const { return QString::fromLatin1(entry().kind); }
    bool isButtonPrompt() const { return std::holds_alternative<ButtonPrompt>(value); }
    // Same case, whatever the payload.
    bool sameCase(const UpdaterPopup& other) const { return value.index() == other.value.index(); }
    // Whether the card has a secondary button (the "Cancel" button, or "Open Folder" for the
    // saved installer).
    bool hasSecondaryAction() const { return entry().secondary != PopupOperation::none; }

    // For logs and tests: {kind, displayName, version, button ("phone"/"minus"), path,
    // hasSecondary}; payload keys absent from other cases are empty strings. The version and
    // the path are given as visibleText() shows them.
    QVariantMap toVariantMap() const;

    bool operator==(const UpdaterPopup&) const = default;
};
