// The modal message of the updater's window. At most one is on show; the flow controller
// raises and clears it, and the popup card draws it.
#pragma once

#include <QString>
#include <QVariantMap>
#include <variant>

enum class UpdateButton { phone, minus };

struct UpdaterPopup {
    struct AppUpdateAvailable {
        QString version;
        bool operator==(const AppUpdateAvailable&) const = default;
    };
    struct DownloadFailed {
        QString displayName;
        bool operator==(const DownloadFailed&) const = default;
    };
    struct UpdateFailed {
        QString displayName;
        bool operator==(const UpdateFailed&) const = default;
    };
    struct ButtonPrompt {
        UpdateButton button = UpdateButton::phone;
        bool operator==(const ButtonPrompt&) const = default;
    };
    struct AppUpdateDownloadFailed {
        bool operator==(const AppUpdateDownloadFailed&) const = default;
    };
    struct NetworkError {
        bool operator==(const NetworkError&) const = default;
    };
    struct UpdateInProgress {
        bool operator==(const UpdateInProgress&) const = default;
    };
    // The installer of a newer updater is saved at `path`; the application ends when the
    // person closes this.
    struct AppUpdateSaved {
        QString path;
        bool operator==(const AppUpdateSaved&) const = default;
    };

    using Case =
        std::variant<AppUpdateAvailable, DownloadFailed, UpdateFailed, ButtonPrompt,
                     AppUpdateDownloadFailed, NetworkError, UpdateInProgress, AppUpdateSaved>;
    Case value;

    static UpdaterPopup appUpdateAvailable(QString version);
    static UpdaterPopup downloadFailed(QString displayName);
    static UpdaterPopup updateFailed(QString displayName);
    static UpdaterPopup buttonPrompt(UpdateButton button);
    static UpdaterPopup appUpdateDownloadFailed();
    static UpdaterPopup networkError();
    static UpdaterPopup updateInProgress();
    static UpdaterPopup appUpdateSaved(QString path);

    // The case's name: "appUpdateAvailable", "downloadFailed", "updateFailed", "buttonPrompt",
    // "appUpdateDownloadFailed", "networkError", "updateInProgress", "appUpdateSaved".
    QString kind() const;
    bool isButtonPrompt() const { return std::holds_alternative<ButtonPrompt>(value); }
    // Same case, whatever the payload.
    bool sameCase(const UpdaterPopup& other) const { return value.index() == other.value.index(); }
    // Whether the flow controller hands the card a secondary action (the "Cancel" button, or
    // "Open Folder" for the saved installer).
    bool hasSecondaryAction() const;

    // For the card in QML: {kind, displayName, version, button ("phone"/"minus"), path,
    // hasSecondary}; payload keys absent from other cases are empty strings. The version and
    // the path come from outside and are given as visibleText() shows them.
    QVariantMap toVariantMap() const;

    bool operator==(const UpdaterPopup&) const = default;
};
