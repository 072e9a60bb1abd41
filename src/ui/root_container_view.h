// The flow controller of the updater's window: every piece of state more than one screen
// needs, which screen is on show, the popup layer, and all asynchronous work of the
// application (waiting for and checking a headset, changing its voice-prompt language, the
// firmware update run with its simulated progress, the self-update offer and download).
//
// The QML views read its properties and call its invokable operations; they hold no flow
// state of their own. Everything here runs on the main thread. Work that a later action
// supersedes is made harmless: a firmware run's results apply only while its attempt ID is
// current, and every other task is stopped through its stop source and checks for it before
// it touches state.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantList>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "app_screen.h"
#include "app_software_update_info.h"
#include "app_update_service.h"
#include "button_prompt_callback_context.h"
#include "detected_device.h"
#include "firmware_check_result.h"
#include "firmware_operation_coordinator.h"
#include "firmware_update_info.h"
#include "firmware_update_manager.h"
#include "firmware_update_run.h"
#include "product_language_config_service.h"
#include "service_clock.h"
#include "updater_popup.h"

// What the controller needs from the world; tests pass their own. Functions left empty do
// what the application does: a system random source, quitting the event loop, opening the
// installer's folder in the file manager, standard output.
struct RootContainerEnvironment {
    std::shared_ptr<const FirmwareUpdateManager> firmwareUpdateManager;
    std::shared_ptr<const AppUpdateService> appUpdateService;
    ServiceClock* clock = &systemServiceClock();
    FirmwareOperationCoordinator* sessions = &FirmwareOperationCoordinator::shared();
    // The application's own version ("0.0.0" when the build declares none).
    QString version;
    // A uniformly random whole number from 0 to `maxInclusive`.
    std::function<uint64_t(uint64_t maxInclusive)> random;
    // Ends the application (the close button, declining a new version, after the installer
    // download).
    std::function<void()> terminate;
    // Shows the saved installer to the person: opens the folder that holds it.
    std::function<void(const QString& installerPath)> revealInstaller;
    // A line on standard output (the self-update check's failures).
    std::function<void(const QString& line)> writeLine;
};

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

// The two progress screens' simulations.
enum class ProgressPhase { download, install };

class RootContainerView : public QObject {
    Q_OBJECT
    Q_PROPERTY(int currentScreen READ currentScreenValue NOTIFY currentScreenChanged)
    Q_PROPERTY(
        bool isHoveringLogo READ isHoveringLogo WRITE setHoveringLogo NOTIFY isHoveringLogoChanged)
    Q_PROPERTY(QString version READ version CONSTANT)
    // The chrome: the bottom button's case name ("start", "next", "done", "ok") or "" when the
    // chrome draws none on this screen; the close and logo traits.
    Q_PROPERTY(QString chromeBottomAction READ chromeBottomAction NOTIFY currentScreenChanged)
    Q_PROPERTY(bool closeAllowed READ closeAllowed NOTIFY currentScreenChanged)
    Q_PROPERTY(bool logoReturnsHome READ logoReturnsHome NOTIFY currentScreenChanged)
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
    // The popup on show as UpdaterPopup::toVariantMap(), or null.
    Q_PROPERTY(QVariant activePopup READ activePopupValue NOTIFY activePopupChanged)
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

    // The firmware update run (root_container_update_run.cpp).
    Q_INVOKABLE void startFirmwareUpdate();
    // Restarts the progress simulation of a phase in `updateProgress`.
    void startProgress(ProgressPhase phase);
    // The installation's button prompt for the run `attemptID`. Callable from any thread:
    // it only posts to the main thread, where it shows or clears the buttonPrompt popup
    // while that run is current and installing a product that prompts.
    void handleButtonPrompt(bool active, QUuid attemptID, DetectedDevice device);

    // Self-update.
    Q_INVOKABLE void startAppUpdateCheck();
    Q_INVOKABLE void startAppUpdateDownload();
    // Stops a running self-update check the way the platform drops a request: it ends as a
    // cancelled request, so the check starts again 0.3 s later.
    void cancelAppUpdateCheck();

    // The popup card's buttons, by the active popup's case.
    Q_INVOKABLE void popupPrimaryAction();
    Q_INVOKABLE void popupSecondaryAction();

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
    std::optional<uint16_t> selectedLanguageSettingId() const { return selectedLanguageSettingId_; }
    bool isLanguageSettingApplying() const { return isLanguageSettingApplying_; }
    QString languageSettingStatus() const { return languageSettingStatus_; }
    std::optional<uint16_t> currentLanguageId() const { return currentLanguageId_; }
    int updateProgress() const { return updateProgress_; }
    QString updateErrorMessage() const { return updateErrorMessage_; }
    bool isFirmwareUpdateAvailable() const { return isFirmwareUpdateAvailable_; }
    bool isFirmwareFoundOnServer() const { return isFirmwareFoundOnServer_; }
    const std::optional<UpdaterPopup>& activePopup() const { return activePopup_; }
    QUuid loadingAttemptID() const { return loadingAttemptID_; }
    HomeStartAction startAction() const { return startAction_; }
    std::optional<QUuid> firmwareUpdateAttemptID() const { return firmwareUpdateAttemptID_; }
    bool appUpdateCheckStarted() const { return appUpdateCheckStarted_; }
    const std::optional<AppSoftwareUpdateInfo>& availableAppUpdate() const {
        return availableAppUpdate_;
    }
    bool isAppUpdateDownloadInProgress() const { return isAppUpdateDownloadInProgress_; }
    const FirmwareUpdateManager& firmwareUpdateManager() const {
        return *environment_.firmwareUpdateManager;
    }
    // Expires once this view is destroyed and the last of its tasks has ended; tasks may
    // outlive the view while the services they wait for wind down.
    std::weak_ptr<const void> taskTracker() const { return life_; }

    // QML-facing forms of the state above.
    int currentScreenValue() const { return static_cast<int>(currentScreen_); }
    QString chromeBottomAction() const;
    bool closeAllowed() const;
    bool logoReturnsHome() const;
    QString displayName() const;
    QString deviceCurrentVersion() const;
    QString newVersion() const;
    QString finishVersion() const;
    QVariantList languageOptionsValue() const;
    QVariant selectedLanguageOptionValue() const;
    QVariantList languageSettingOptionsValue() const;
    QVariant selectedLanguageSettingIdValue() const;
    QVariant activePopupValue() const;
    QString loadingAttemptIDValue() const {
        return loadingAttemptID_.toString(QUuid::WithoutBraces);
    }

  Q_SIGNALS:
    void currentScreenChanged();
    void isHoveringLogoChanged();
    void deviceChanged();
    void selectedLanguageOptionChanged();
    void languageSettingChanged();
    void updateProgressChanged();
    void updateErrorMessageChanged();
    void activePopupChanged();
    void loadingAttemptIDChanged();
    void appUpdateChanged();

  private:
    // One stop source per kind of task; cancelling a task requests its stop.
    struct Tasks {
        std::stop_source loading;
        // The loading screen identity whose task has started: a screen runs its task once.
        std::optional<QUuid> loadingIdentity;
        std::stop_source languageSetting;
        std::stop_source update;
        std::stop_source progress;
        std::stop_source appUpdateCheck;
        std::stop_source appUpdateCheckRetry;
        std::stop_source appUpdateDownload;

        void stopAll();
    };
    // Shared by the view and every task it started; `alive` turns false as the view goes,
    // so a task that resumes later leaves it alone.
    struct Life {
        bool alive = true;
    };

    void setScreen(AppScreen screen);
    void setPopup(std::optional<UpdaterPopup> popup);
    void clearButtonPrompt();
    void setProgress(int progress);
    void setUpdateErrorMessage(const QString& message);
    void setAppUpdateDownloadInProgress(bool inProgress);
    void clearDeviceFields();
    void stopLoading();
    void stopProgress();
    void applyCheckFailure(const std::exception_ptr& error);

    QCoro::Task<> runLoadingScreen(std::stop_token stop);
    QCoro::Task<> runLanguageSetting(uint16_t productId, uint16_t languageId,
                                     std::optional<uint16_t> previous, std::stop_token stop);
    QCoro::Task<> runLanguageConfirmation(DetectedDevice device, uint16_t languageId,
                                          std::stop_token stop);
    QCoro::Task<> runAppUpdateCheck(std::stop_token stop);
    QCoro::Task<> retryAppUpdateCheck(std::stop_token stop);
    QCoro::Task<> runAppUpdateDownload(AppSoftwareUpdateInfo info, std::stop_token stop);

    // The update run (root_container_update_run.cpp).
    QCoro::Task<> runFirmwareUpdate(QUuid attemptID, DetectedDevice device, std::stop_token stop);
    static QCoro::Task<> pauseBeforeInstall(RootContainerView* view, std::shared_ptr<Life> life,
                                            std::stop_token stop);
    static QCoro::Task<> showInstalled(RootContainerView* view, std::shared_ptr<Life> life,
                                       QUuid attemptID, DetectedDevice device,
                                       FirmwareUpdateInfo installed, std::stop_token stop);
    QCoro::Task<> runProgress(ProgressPhase phase, std::stop_token stop);
    ButtonPromptHandler buttonPromptHandler(QUuid attemptID, DetectedDevice device);
    void applyButtonPrompt(bool active, QUuid attemptID, const DetectedDevice& device);
    void applyRunFailure(const std::exception_ptr& error, QUuid attemptID,
                         const DetectedDevice& device, FirmwareUpdateStage stage);

    RootContainerEnvironment environment_;
    std::shared_ptr<Life> life_;

    bool isHoveringLogo_ = false;
    AppScreen currentScreen_ = AppScreen::viewController;
    std::optional<DetectedDevice> detectedDevice_;
    std::optional<FirmwareUpdateInfo> firmwareInfo_;
    QList<FirmwareLanguageSelectionOption> languageOptions_;
    std::optional<FirmwareLanguageSelectionOption> selectedLanguageOption_;
    QList<ProductLanguageOption> languageSettingOptions_;
    std::optional<uint16_t> selectedLanguageSettingId_;
    bool isLanguageSettingApplying_ = false;
    QString languageSettingStatus_;
    std::optional<uint16_t> currentLanguageId_;
    int updateProgress_ = 0;
    QString updateErrorMessage_;
    bool isFirmwareUpdateAvailable_ = false;
    bool isFirmwareFoundOnServer_ = false;
    std::optional<UpdaterPopup> activePopup_;
    QUuid loadingAttemptID_ = QUuid::createUuid();
    HomeStartAction startAction_ = HomeStartAction::firmwareUpdate;
    std::optional<QUuid> firmwareUpdateAttemptID_;
    bool appUpdateCheckStarted_ = false;
    std::optional<AppSoftwareUpdateInfo> availableAppUpdate_;
    bool isAppUpdateDownloadInProgress_ = false;

    Tasks tasks_;
};
