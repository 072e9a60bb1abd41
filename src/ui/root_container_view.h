// The flow controller of the updater's window: every piece of state more than one screen
// needs, which screen is on show, the popup layer, and the loading screen's check of the
// headset. The flows it starts are objects of their own: the firmware update run with its
// progress (FirmwareUpdateFlow), the voice-prompt language change (LanguageSettingFlow) and
// the self-update offer and download (AppUpdateFlow); it shows their state as its own.
//
// The QML views read its properties and call its invokable operations; they hold no flow
// state of their own. Everything here runs on the main thread. Work that a later action
// supersedes is made harmless: a firmware run's results apply only while its attempt ID is
// current, and every other task is stopped through its ViewTask and checks for it before it
// touches state.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "appupdate/app_software_update_info.h"
#include "firmware/firmware_check_result.h"
#include "firmware/firmware_update_info.h"
#include "firmware/product_language_config_service.h"
#include "services/detected_device.h"
#include "ui/app_screen.h"
#include "ui/app_update_flow.h"
#include "ui/firmware_update_flow.h"
#include "ui/language_setting_flow.h"
#include "ui/root_container_environment.h"
#include "ui/updater_popup.h"
#include "ui/view_task.h"

// The firmware language choices of a check: the options, the preselected one, and the
// headset's language when it could be read.
struct FirmwareLanguageChoices {
    QList<FirmwareLanguageSelectionOption> options;
    std::optional<FirmwareLanguageSelectionOption> selected;
    std::optional<uint16_t> current;
};

// The voice-prompt languages a headset offers, the one to mark, and its language as known.
struct LanguageSettingChoices {
    QList<ProductLanguageOption> options;
    std::optional<ProductLanguageOption> selected;
    std::optional<uint16_t> current;
};

class RootContainerView : public QObject {
    Q_OBJECT
    Q_PROPERTY(int currentScreen READ currentScreenValue NOTIFY currentScreenChanged)
    Q_PROPERTY(
        bool isHoveringLogo READ isHoveringLogo WRITE setHoveringLogo NOTIFY isHoveringLogoChanged)
    Q_PROPERTY(QString version READ version CONSTANT)
    // The current screen's entry (app_screen.h), as the window reads it: the QML file that shows
    // the screen; the chrome's bottom button as its case name ("start", "next", "done", "ok") or
    // "" where the chrome draws none; the close and logo traits; where the keyboard starts
    // (ScreenFocus); and what a screen reader hears as the screen appears.
    Q_PROPERTY(QUrl screenView READ screenView NOTIFY currentScreenChanged)
    Q_PROPERTY(QString chromeBottomAction READ chromeBottomAction NOTIFY currentScreenChanged)
    Q_PROPERTY(bool closeAllowed READ closeAllowed NOTIFY currentScreenChanged)
    Q_PROPERTY(bool logoReturnsHome READ logoReturnsHome NOTIFY currentScreenChanged)
    Q_PROPERTY(int screenFocus READ screenFocusValue NOTIFY currentScreenChanged)
    Q_PROPERTY(QString screenAnnouncement READ screenAnnouncement NOTIFY screenAnnouncementChanged)
    // Texts for the screens: device display name or "Vex"; device version or "0.0"; the
    // version of the effective firmware info or "0.0"; the finish screen's version.
    Q_PROPERTY(QString displayName READ displayName NOTIFY deviceChanged)
    Q_PROPERTY(QString deviceCurrentVersion READ deviceCurrentVersion NOTIFY deviceChanged)
    Q_PROPERTY(QString newVersion READ newVersion NOTIFY deviceChanged)
    Q_PROPERTY(QString finishVersion READ finishVersion NOTIFY deviceChanged)
    // Firmware language choices: [{languageId, key, displayName}]; the selected one or null.
    Q_PROPERTY(QVariantList languageOptions READ languageOptionsValue NOTIFY deviceChanged)
    Q_PROPERTY(QVariant selectedLanguageOption READ selectedLanguageOptionValue NOTIFY
                   selectedLanguageOptionChanged)
    // Voice-prompt languages: [{id, displayName}]; the marked ID or null.
    Q_PROPERTY(
        QVariantList languageSettingOptions READ languageSettingOptionsValue NOTIFY deviceChanged)
    Q_PROPERTY(QVariant selectedLanguageSettingId READ selectedLanguageSettingIdValue NOTIFY
                   languageSettingChanged)
    Q_PROPERTY(
        bool isLanguageSettingApplying READ isLanguageSettingApplying NOTIFY languageSettingChanged)
    Q_PROPERTY(
        QString languageSettingStatus READ languageSettingStatus NOTIFY languageSettingChanged)
    Q_PROPERTY(int updateProgress READ updateProgress NOTIFY updateProgressChanged)
    Q_PROPERTY(QString updateErrorMessage READ updateErrorMessage NOTIFY updateErrorMessageChanged)
    // The offered firmware is older than the headset's: the note that says so (and, after a
    // first Next, that a second one installs it), or "".
    Q_PROPERTY(QString olderFirmwareNote READ olderFirmwareNoteText NOTIFY olderFirmwareNoteChanged)
    // The installing screen's stage line ("Writing the firmware: block 12 of 300."), or "".
    Q_PROPERTY(QString installStatus READ installStatus NOTIFY installStatusChanged)
    // For the connection failure screen: why a headset that is there cannot be used (its node
    // refuses this user, another updater has it) and what to do; "" for every other failure.
    Q_PROPERTY(QString connectionProblem READ connectionProblem NOTIFY connectionProblemChanged)
    // Whether a popup is on show, and what its card draws (UpdaterPopup::content()).
    Q_PROPERTY(bool popupShown READ popupShown NOTIFY activePopupChanged)
    Q_PROPERTY(PopupContent activePopup READ activePopupContent NOTIFY activePopupChanged)
    // The loading screen's identity; a new value restarts the screen.
    Q_PROPERTY(QString loadingAttemptID READ loadingAttemptIDValue NOTIFY loadingAttemptIDChanged)
    Q_PROPERTY(bool isAppUpdateDownloadInProgress READ isAppUpdateDownloadInProgress NOTIFY
                   appUpdateChanged)

  public:
    explicit RootContainerView(RootContainerEnvironment environment, QObject* parent = nullptr);
    ~RootContainerView() override;

    // Home screen and chrome.
    Q_INVOKABLE void startFlow(int action);  // HomeStartAction
    void startFlow(HomeStartAction action);
    Q_INVOKABLE void performScreenAction();
    Q_INVOKABLE void closeIfAllowed();
    Q_INVOKABLE void logoTapped();
    Q_INVOKABLE void returnHome();
    void resetDeviceState();

    // The loading screen's task, run when the screen comes into view: the minimum display
    // time, runConnectionCheck, then showCheckedDevice or showConnectionFailure. Stopped when
    // the screen goes or gets a new identity.
    Q_INVOKABLE void startLoadingCheck();
    QCoro::Task<bool> runConnectionCheck(std::stop_token stop);
    void showCheckedDevice();
    void showConnectionFailure();
    // What a successful check leaves: the headset, the manifest result and the language
    // choices, with the update rules' verdicts.
    void applyCheckResult(const FirmwareCheckResult& result,
                          const FirmwareLanguageChoices& firmware,
                          const LanguageSettingChoices& settings);
    // For callers that recognised the headset without a check (rehearsals, tests): the
    // device, and the manifest result or nothing, in which case an update run fetches the
    // manifest itself. Leaves every other field as it is.
    void setDetectedDevice(std::optional<DetectedDevice> device,
                           std::optional<FirmwareUpdateInfo> firmwareInfo);

    // Languages.
    // A languageOptions entry, matched by languageId and key.
    Q_INVOKABLE void selectFirmwareLanguage(const QVariant& option);
    void setSelectedLanguageOption(std::optional<FirmwareLanguageSelectionOption> option);
    Q_INVOKABLE void selectLanguageSetting(int languageId);
    Q_INVOKABLE void confirmLanguageSelection();

    // The firmware update run (FirmwareUpdateFlow).
    Q_INVOKABLE void startFirmwareUpdate() { firmwareUpdate_.start(); }
    void startProgress(ProgressPhase phase) { firmwareUpdate_.startProgress(phase); }
    void handleButtonPrompt(bool active, QUuid attemptID, DetectedDevice device) {
        firmwareUpdate_.handleButtonPrompt(active, attemptID, std::move(device));
    }

    // Self-update (AppUpdateFlow).
    Q_INVOKABLE void startAppUpdateCheck() { appUpdate_.startCheck(); }
    Q_INVOKABLE void startAppUpdateDownload() { appUpdate_.startDownload(); }
    void cancelAppUpdateCheck() { appUpdate_.cancelCheck(); }

    // The popup card's buttons and its Escape: the operations the active popup's entry names.
    Q_INVOKABLE void popupPrimaryAction();
    Q_INVOKABLE void popupSecondaryAction();
    Q_INVOKABLE void popupEscapeAction();

    // For the flows: the screen, the popup and the shared texts they change, and the world.
    void setScreen(AppScreen screen);
    void setPopup(std::optional<UpdaterPopup> popup);
    // Closes a buttonPrompt popup; any other stays.
    void clearButtonPrompt();
    void setUpdateErrorMessage(const QString& message);
    const RootContainerEnvironment& environment() const { return environment_; }

    // Typed state, for C++ callers and tests.
    AppScreen currentScreen() const { return currentScreen_; }
    bool isHoveringLogo() const { return isHoveringLogo_; }
    void setHoveringLogo(bool hovering);
    QString version() const { return environment_.version; }
    const std::optional<DetectedDevice>& detectedDevice() const { return detectedDevice_; }
    const std::optional<FirmwareUpdateInfo>& firmwareInfo() const { return firmwareInfo_; }
    std::optional<FirmwareUpdateInfo> effectiveFirmwareInfo() const;
    const QList<FirmwareLanguageSelectionOption>& languageOptions() const {
        return languageOptions_;
    }
    const std::optional<FirmwareLanguageSelectionOption>& selectedLanguageOption() const {
        return selectedLanguageOption_;
    }
    const QList<ProductLanguageOption>& languageSettingOptions() const {
        return languageSettingOptions_;
    }
    std::optional<uint16_t> selectedLanguageSettingId() const { return languages_.selectedId(); }
    bool isLanguageSettingApplying() const { return languages_.isApplying(); }
    QString languageSettingStatus() const { return languages_.status(); }
    std::optional<uint16_t> currentLanguageId() const { return languages_.currentId(); }
    int updateProgress() const { return firmwareUpdate_.progress(); }
    QString updateErrorMessage() const { return updateErrorMessage_; }
    bool isNewVersionOlder() const;
    QString olderFirmwareNoteText() const;
    QString installStatus() const { return firmwareUpdate_.installStatus(); }
    // Next on the firmware update screen: an older firmware is installed only when asked for
    // twice; the first Next says so.
    void nextOnUpdateScreen();
    QString connectionProblem() const { return connectionProblem_; }
    bool isFirmwareUpdateAvailable() const { return isFirmwareUpdateAvailable_; }
    bool isFirmwareFoundOnServer() const { return isFirmwareFoundOnServer_; }
    const std::optional<UpdaterPopup>& activePopup() const { return activePopup_; }
    QUuid loadingAttemptID() const { return loadingAttemptID_; }
    HomeStartAction startAction() const { return startAction_; }
    std::optional<QUuid> firmwareUpdateAttemptID() const { return firmwareUpdate_.attemptID(); }
    bool appUpdateCheckStarted() const { return appUpdate_.checkStarted(); }
    const std::optional<AppSoftwareUpdateInfo>& availableAppUpdate() const {
        return appUpdate_.available();
    }
    bool isAppUpdateDownloadInProgress() const { return appUpdate_.isDownloadInProgress(); }
    const FirmwareUpdateManager& firmwareUpdateManager() const {
        return *environment_.firmwareUpdateManager;
    }
    // Expires once this view is destroyed and the last of its tasks has ended; tasks may
    // outlive the view while the services they wait for wind down.
    std::weak_ptr<const void> taskTracker() const { return taskTracker_; }

    // QML-facing forms of the state above.
    int currentScreenValue() const { return static_cast<int>(currentScreen_); }
    QUrl screenView() const;
    QString chromeBottomAction() const;
    bool closeAllowed() const;
    bool logoReturnsHome() const;
    int screenFocusValue() const { return static_cast<int>(screenEntry(currentScreen_).focus); }
    QString screenAnnouncement() const;
    QString displayName() const;
    QString deviceCurrentVersion() const;
    QString newVersion() const;
    QString finishVersion() const;
    QVariantList languageOptionsValue() const;
    QVariant selectedLanguageOptionValue() const;
    QVariantList languageSettingOptionsValue() const;
    QVariant selectedLanguageSettingIdValue() const;
    bool popupShown() const { return activePopup_.has_value(); }
    PopupContent activePopupContent() const;
    // The popup on show as UpdaterPopup::toVariantMap(), or null.
    QVariant activePopupValue() const;
    QString loadingAttemptIDValue() const {
        return loadingAttemptID_.toString(QUuid::WithoutBraces);
    }

  Q_SIGNALS:
    void currentScreenChanged();
    void screenAnnouncementChanged();
    void isHoveringLogoChanged();
    void deviceChanged();
    void selectedLanguageOptionChanged();
    void languageSettingChanged();
    void updateProgressChanged();
    void updateErrorMessageChanged();
    void installStatusChanged();
    void olderFirmwareNoteChanged();
    void connectionProblemChanged();
    void activePopupChanged();
    void loadingAttemptIDChanged();
    void appUpdateChanged();

  private:
    void clearDeviceFields();
    void stopLoading();
    void runPopupOperation(PopupOperation operation);
    void applyCheckFailure(const std::exception_ptr& error);
    void setConnectionProblem(const QString& problem);
    QCoro::Task<> runLoadingScreen(ViewTaskGuard guard);
    QCoro::Task<bool> checkConnection(ViewTaskGuard guard);

    RootContainerEnvironment environment_;
    // Shared by every task the flows start: it expires once the view and its tasks are gone.
    std::shared_ptr<const void> taskTracker_ = std::make_shared<char>();

    bool isHoveringLogo_ = false;
    AppScreen currentScreen_ = AppScreen::viewController;
    std::optional<DetectedDevice> detectedDevice_;
    std::optional<FirmwareUpdateInfo> firmwareInfo_;
    QList<FirmwareLanguageSelectionOption> languageOptions_;
    std::optional<FirmwareLanguageSelectionOption> selectedLanguageOption_;
    QList<ProductLanguageOption> languageSettingOptions_;
    QString updateErrorMessage_;
    // Next was pressed once on an older firmware; the next press installs it.
    bool olderFirmwareConfirming_ = false;
    QString connectionProblem_;
    bool isFirmwareUpdateAvailable_ = false;
    bool isFirmwareFoundOnServer_ = false;
    std::optional<UpdaterPopup> activePopup_;
    QUuid loadingAttemptID_ = QUuid::createUuid();
    HomeStartAction startAction_ = HomeStartAction::firmwareUpdate;
    // The loading screen identity whose task has started: a screen runs its task once.
    std::optional<QUuid> loadingIdentity_;

    // Last: they go first, stopping their tasks while the state above is still there.
    ViewTask loading_{this, taskTracker_};
    LanguageSettingFlow languages_{*this, taskTracker_};
    FirmwareUpdateFlow firmwareUpdate_{*this, taskTracker_};
    AppUpdateFlow appUpdate_{*this, taskTracker_};
};
