#include "root_container_view.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QVariantMap>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <utility>

#include "app_update_error.h"
#include "cancellation.h"
#include "device_commands.h"
#include "device_status.h"
#include "firmware_update_workflow_error.h"
#include "network_error.h"
#include "overloaded.h"
#include "updater_error.h"
#include "wait_for_headset.h"

namespace {

using namespace std::chrono_literals;

// The loading screen stays at least this long, plus a random share of up to as much again,
// so that a quick check does not flash past.
constexpr std::chrono::nanoseconds kLoadingMinimum = 500ms;
constexpr uint64_t kLoadingRandomMaxNs = 500'000'000;
constexpr std::chrono::milliseconds kAppUpdateCheckRetryDelay = 300ms;

const QString kDefaultDisplayName = QStringLiteral("Vex");
const QString kDefaultVersion = QStringLiteral("0.0");

uint64_t defaultRandom(uint64_t maxInclusive) {
    static std::mt19937_64 generator{std::random_device{}()};
    return std::uniform_int_distribution<uint64_t>(0, maxInclusive)(generator);
}

void defaultRevealInstaller(const QString& installerPath) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(installerPath).absolutePath()));
}

void defaultWriteLine(const QString& line) {
    std::fputs(line.toUtf8().append('\n').constData(), stdout);
    std::fflush(stdout);
}

QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UpdaterError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return {};
}

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (const NetworkError& e) {
        return e.isCancelled();
    } catch (...) {
    }
    return false;
}

// Failures to reach the firmware server or to read its answer; the rest (recognition,
// busy device) end on the connection failure screen.
std::optional<UpdaterPopup> popupForCheckError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const NetworkError&) {
        return UpdaterPopup::networkError();
    } catch (const FirmwareUpdateWorkflowError& e) {
        if (e.is<FirmwareUpdateWorkflowError::ServerStatusCode>() ||
            e.is<FirmwareUpdateWorkflowError::InvalidServerResponse>()) {
            return UpdaterPopup::networkError();
        }
    } catch (...) {
    }
    return std::nullopt;
}

QCoro::Task<FirmwareLanguageChoices> loadFirmwareLanguageChoices(
    std::shared_ptr<const FirmwareUpdateManager> manager, DetectedDevice device,
    FirmwareUpdateInfo info, std::stop_token stop) {
    FirmwareLanguageChoices choices;
    choices.options = ProductLanguageConfigService::firmwareLanguageOptions(device, info);
    if (choices.options.isEmpty()) co_return choices;
    choices.selected = choices.options.first();
    if (device.languageProfile == DeviceLanguageProfile::parLane && !stop.stop_requested()) {
        try {
            choices.current = co_await manager->usbManager.readLanguage(device.productId, stop);
        } catch (...) {
            // Unknown language: the choice still starts on the first option.
        }
    }
    co_return choices;
}

QCoro::Task<LanguageSettingChoices> loadLanguageSettingChoices(
    std::shared_ptr<const FirmwareUpdateManager> manager, DetectedDevice device,
    std::optional<uint16_t> known, std::stop_token stop) {
    LanguageSettingChoices choices;
    choices.current = known;
    if (device.languageProfile != DeviceLanguageProfile::parLane) co_return choices;
    choices.options = ProductLanguageConfigService::productLanguageOptions(device.productId);
    if (choices.options.isEmpty()) co_return choices;

    std::optional<uint16_t> language = known;
    if (!language && !stop.stop_requested()) {
        try {
            language = co_await manager->usbManager.readLanguage(device.productId, stop);
        } catch (...) {
            // Unknown language: the first row is marked.
        }
    }
    choices.current = language;
    choices.selected = choices.options.first();
    if (language) {
        for (const ProductLanguageOption& option : choices.options) {
            if (option.id == *language) {
                choices.selected = option;
                break;
            }
        }
    }
    co_return choices;
}

QVariantMap languageOptionMap(const FirmwareLanguageSelectionOption& option) {
    return {
        {QStringLiteral("languageId"), static_cast<int>(option.languageId)},
        {QStringLiteral("key"), option.key},
        {QStringLiteral("displayName"), option.displayName},
    };
}

}  // namespace

void RootContainerView::Tasks::stopAll() {
    for (std::stop_source* source : {&loading, &languageSetting, &update, &progress,
                                     &appUpdateCheck, &appUpdateCheckRetry, &appUpdateDownload})
        source->request_stop();
}

RootContainerView::RootContainerView(RootContainerEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), life_(std::make_shared<Life>()) {
    if (environment_.clock == nullptr) environment_.clock = &systemServiceClock();
    if (environment_.sessions == nullptr) {
        environment_.sessions = &FirmwareOperationCoordinator::shared();
    }
    if (environment_.version.isEmpty()) environment_.version = QStringLiteral("0.0.0");
    if (!environment_.random) environment_.random = defaultRandom;
    if (!environment_.terminate) environment_.terminate = [] { QCoreApplication::quit(); };
    if (!environment_.revealInstaller) environment_.revealInstaller = defaultRevealInstaller;
    if (!environment_.writeLine) environment_.writeLine = defaultWriteLine;
}

RootContainerView::~RootContainerView() {
    // Dead first: a stop callback may resume a task at once.
    life_->alive = false;
    tasks_.stopAll();
}

// MARK: state changes with their notifications

void RootContainerView::setScreen(AppScreen screen) {
    if (screen != AppScreen::loadingView) stopLoading();
    if (currentScreen_ == screen) return;
    currentScreen_ = screen;
    Q_EMIT currentScreenChanged();
}

void RootContainerView::setPopup(std::optional<UpdaterPopup> popup) {
    if (activePopup_ == popup) return;
    activePopup_ = std::move(popup);
    Q_EMIT activePopupChanged();
}

void RootContainerView::clearButtonPrompt() {
    if (activePopup_ && activePopup_->isButtonPrompt()) setPopup(std::nullopt);
}

void RootContainerView::setProgress(int progress) {
    if (updateProgress_ == progress) return;
    updateProgress_ = progress;
    Q_EMIT updateProgressChanged();
}

void RootContainerView::setUpdateErrorMessage(const QString& message) {
    if (updateErrorMessage_ == message) return;
    updateErrorMessage_ = message;
    Q_EMIT updateErrorMessageChanged();
}

void RootContainerView::setAppUpdateDownloadInProgress(bool inProgress) {
    if (isAppUpdateDownloadInProgress_ == inProgress) return;
    isAppUpdateDownloadInProgress_ = inProgress;
    Q_EMIT appUpdateChanged();
}

void RootContainerView::setHoveringLogo(bool hovering) {
    if (isHoveringLogo_ == hovering) return;
    isHoveringLogo_ = hovering;
    Q_EMIT isHoveringLogoChanged();
}

void RootContainerView::clearDeviceFields() {
    detectedDevice_.reset();
    firmwareInfo_.reset();
    languageOptions_.clear();
    selectedLanguageOption_.reset();
    languageSettingOptions_.clear();
    selectedLanguageSettingId_.reset();
    isLanguageSettingApplying_ = false;
    languageSettingStatus_.clear();
    currentLanguageId_.reset();
    isFirmwareUpdateAvailable_ = false;
    isFirmwareFoundOnServer_ = false;
    Q_EMIT deviceChanged();
    Q_EMIT selectedLanguageOptionChanged();
    Q_EMIT languageSettingChanged();
    setUpdateErrorMessage(QString());
}

void RootContainerView::stopLoading() {
    tasks_.loading.request_stop();
    tasks_.loadingIdentity.reset();
}

// MARK: home screen and chrome

void RootContainerView::startFlow(int action) {
    startFlow(action == static_cast<int>(HomeStartAction::languageSetting)
                  ? HomeStartAction::languageSetting
                  : HomeStartAction::firmwareUpdate);
}

void RootContainerView::startFlow(HomeStartAction action) {
    startAction_ = action;
    resetDeviceState();
    // The one question the interface puts to the device link itself: it decides between
    // the connection instructions and the loading screen at once, without a task.
    uint16_t productId = 0;
    const bool connected = device_find_product_id(&productId) == DEVICE_OK && productId != 0;
    setScreen(connected ? AppScreen::loadingView : AppScreen::recognitionInfoView);
}

void RootContainerView::resetDeviceState() {
    clearDeviceFields();
    stopLoading();
    loadingAttemptID_ = QUuid::createUuid();
    Q_EMIT loadingAttemptIDChanged();
}

void RootContainerView::returnHome() {
    firmwareUpdateAttemptID_.reset();
    tasks_.update.request_stop();
    tasks_.languageSetting.request_stop();
    stopProgress();
    setPopup(std::nullopt);
    clearDeviceFields();
    setProgress(0);
    setScreen(AppScreen::viewController);
}

void RootContainerView::performScreenAction() {
    switch (currentScreen_) {
        case AppScreen::viewController:
            startFlow(HomeStartAction::firmwareUpdate);
            return;
        case AppScreen::recognitionInfoView:
        case AppScreen::failconnectView:
            resetDeviceState();
            setScreen(AppScreen::loadingView);
            return;
        case AppScreen::loadingView:
        case AppScreen::firmwareDownloadView:
        case AppScreen::firmwareInstallingView:
            return;
        case AppScreen::languageSettingView:
            if (!isLanguageSettingApplying_) returnHome();
            return;
        case AppScreen::languageSelectionView:
            confirmLanguageSelection();
            return;
        case AppScreen::firmwareUpdateView:
            startFirmwareUpdate();
            return;
        case AppScreen::alreadyFirmwareView:
        case AppScreen::firmwareUpdateFailedView:
        case AppScreen::finishView:
            returnHome();
            return;
    }
}

void RootContainerView::closeIfAllowed() {
    if (activePopup_) return;
    if (screenTraits(currentScreen_).closeAllowed) environment_.terminate();
}

void RootContainerView::logoTapped() {
    if (screenTraits(currentScreen_).logoReturnsHome) returnHome();
}

// MARK: loading screen

void RootContainerView::startLoadingCheck() {
    if (currentScreen_ != AppScreen::loadingView) return;
    if (tasks_.loadingIdentity == loadingAttemptID_) return;
    tasks_.loading.request_stop();
    tasks_.loading = std::stop_source();
    tasks_.loadingIdentity = loadingAttemptID_;
    runLoadingScreen(tasks_.loading.get_token());
}

QCoro::Task<> RootContainerView::runLoadingScreen(std::stop_token stop) {
    const std::shared_ptr<Life> life = life_;
    ServiceClock* const clock = environment_.clock;
    const uint64_t extraNs =
        std::min(environment_.random(kLoadingRandomMaxNs), kLoadingRandomMaxNs);
    const std::chrono::nanoseconds minimum = kLoadingMinimum + std::chrono::nanoseconds(extraNs);
    const auto start = clock->now();

    const bool connected = co_await runConnectionCheck(stop);
    if (!life->alive || stop.stop_requested()) co_return;
    const auto elapsed = clock->now() - start;
    if (elapsed < minimum) {
        const auto rest = std::chrono::ceil<std::chrono::milliseconds>(minimum - elapsed);
        co_await clock->sleep(rest, stop);
        if (!life->alive || stop.stop_requested()) co_return;
    }
    if (connected) {
        showCheckedDevice();
    } else {
        showConnectionFailure();
    }
}

QCoro::Task<bool> RootContainerView::runConnectionCheck(std::stop_token stop) {
    const std::shared_ptr<Life> life = life_;
    const std::shared_ptr<const FirmwareUpdateManager> manager = environment_.firmwareUpdateManager;

    const std::optional<uint16_t> productId = co_await waitForHeadset(stop, *environment_.clock);
    if (!life->alive || stop.stop_requested()) co_return false;
    if (!productId) {
        setUpdateErrorMessage(QString());
        co_return false;
    }

    std::exception_ptr failure;
    try {
        const FirmwareCheckResult result = co_await manager->checkForUpdate(stop);
        const FirmwareLanguageChoices firmware =
            co_await loadFirmwareLanguageChoices(manager, result.device, result.firmwareInfo, stop);
        const LanguageSettingChoices settings =
            co_await loadLanguageSettingChoices(manager, result.device, firmware.current, stop);
        if (!life->alive || stop.stop_requested()) co_return false;
        applyCheckResult(result, firmware, settings);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!life->alive || stop.stop_requested()) co_return false;
    applyCheckFailure(failure);
    co_return false;
}

void RootContainerView::applyCheckResult(const FirmwareCheckResult& result,
                                         const FirmwareLanguageChoices& firmware,
                                         const LanguageSettingChoices& settings) {
    detectedDevice_ = result.device;
    firmwareInfo_ = result.firmwareInfo;
    languageOptions_ = firmware.options;
    selectedLanguageOption_ = firmware.selected;
    languageSettingOptions_ = settings.options;
    selectedLanguageSettingId_ =
        settings.selected ? std::optional<uint16_t>(settings.selected->id) : std::nullopt;
    currentLanguageId_ = settings.current ? settings.current : firmware.current;
    isFirmwareFoundOnServer_ = result.isFoundOnServer();
    isFirmwareUpdateAvailable_ = result.isUpdateAvailable();
    isLanguageSettingApplying_ = false;
    languageSettingStatus_.clear();
    Q_EMIT deviceChanged();
    Q_EMIT selectedLanguageOptionChanged();
    Q_EMIT languageSettingChanged();
    setUpdateErrorMessage(QString());
}

void RootContainerView::applyCheckFailure(const std::exception_ptr& error) {
    clearDeviceFields();
    setUpdateErrorMessage(isCancellation(error) ? QString() : describe(error));
    setPopup(popupForCheckError(error));
}

void RootContainerView::setDetectedDevice(std::optional<DetectedDevice> device,
                                          std::optional<FirmwareUpdateInfo> firmwareInfo) {
    detectedDevice_ = std::move(device);
    firmwareInfo_ = std::move(firmwareInfo);
    Q_EMIT deviceChanged();
}

void RootContainerView::showCheckedDevice() {
    if (startAction_ == HomeStartAction::firmwareUpdate) {
        setScreen(isFirmwareFoundOnServer_ && !isFirmwareUpdateAvailable_
                      ? AppScreen::alreadyFirmwareView
                      : AppScreen::firmwareUpdateView);
    } else {
        setScreen(languageSettingOptions_.isEmpty() ? AppScreen::recognitionInfoView
                                                    : AppScreen::languageSettingView);
    }
}

void RootContainerView::showConnectionFailure() {
    if (!activePopup_) setScreen(AppScreen::failconnectView);
}

std::optional<FirmwareUpdateInfo> RootContainerView::effectiveFirmwareInfo() const {
    if (!firmwareInfo_) return std::nullopt;
    return ::effectiveFirmwareInfo(*firmwareInfo_, selectedLanguageOption_);
}

// MARK: languages

void RootContainerView::selectFirmwareLanguage(const QVariant& option) {
    const QVariantMap map = option.toMap();
    const int languageId = map.value(QStringLiteral("languageId"), -1).toInt();
    const QString key = map.value(QStringLiteral("key")).toString();
    for (const FirmwareLanguageSelectionOption& candidate : languageOptions_) {
        if (candidate.languageId == languageId && candidate.key == key) {
            setSelectedLanguageOption(candidate);
            return;
        }
    }
}

void RootContainerView::setSelectedLanguageOption(
    std::optional<FirmwareLanguageSelectionOption> option) {
    if (selectedLanguageOption_ == option) return;
    const QString newBefore = newVersion();
    const QString finishBefore = finishVersion();
    selectedLanguageOption_ = std::move(option);
    Q_EMIT selectedLanguageOptionChanged();
    // The versions shown follow the selected image.
    if (newVersion() != newBefore || finishVersion() != finishBefore) Q_EMIT deviceChanged();
}

void RootContainerView::selectLanguageSetting(int languageId) {
    if (languageId < 0 || languageId > 0xFFFF) return;
    const auto id = static_cast<uint16_t>(languageId);
    if (isLanguageSettingApplying_) return;
    if (!detectedDevice_ || currentLanguageId_ == id) {
        if (selectedLanguageSettingId_ != id) {
            selectedLanguageSettingId_ = id;
            Q_EMIT languageSettingChanged();
        }
        return;
    }
    tasks_.languageSetting.request_stop();
    const std::optional<uint16_t> previous = selectedLanguageSettingId_;
    selectedLanguageSettingId_ = id;
    isLanguageSettingApplying_ = true;
    languageSettingStatus_.clear();
    Q_EMIT languageSettingChanged();
    tasks_.languageSetting = std::stop_source();
    runLanguageSetting(detectedDevice_->productId, id, previous,
                       tasks_.languageSetting.get_token());
}

QCoro::Task<> RootContainerView::runLanguageSetting(uint16_t productId, uint16_t languageId,
                                                    std::optional<uint16_t> previous,
                                                    std::stop_token stop) {
    const std::shared_ptr<Life> life = life_;
    const std::shared_ptr<const FirmwareUpdateManager> manager = environment_.firmwareUpdateManager;
    std::exception_ptr failure;
    try {
        co_await manager->applyLanguage(productId, languageId, stop);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!life->alive || stop.stop_requested() || (failure && isCancellation(failure))) co_return;
    isLanguageSettingApplying_ = false;
    if (failure) {
        selectedLanguageSettingId_ = previous;
        languageSettingStatus_ = QStringLiteral("Language setting failed. ") + describe(failure);
    } else {
        currentLanguageId_ = languageId;
        languageSettingStatus_.clear();
    }
    Q_EMIT languageSettingChanged();
}

void RootContainerView::confirmLanguageSelection() {
    if (detectedDevice_ && selectedLanguageOption_ &&
        currentLanguageId_ != selectedLanguageOption_->languageId) {
        tasks_.languageSetting.request_stop();
        tasks_.languageSetting = std::stop_source();
        runLanguageConfirmation(*detectedDevice_, selectedLanguageOption_->languageId,
                                tasks_.languageSetting.get_token());
        return;
    }
    setScreen(AppScreen::firmwareUpdateView);
}

QCoro::Task<> RootContainerView::runLanguageConfirmation(DetectedDevice device, uint16_t languageId,
                                                         std::stop_token stop) {
    const std::shared_ptr<Life> life = life_;
    const std::shared_ptr<const FirmwareUpdateManager> manager = environment_.firmwareUpdateManager;
    std::exception_ptr failure;
    try {
        co_await manager->applyLanguage(device.productId, languageId, stop);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!life->alive || stop.stop_requested() || (failure && isCancellation(failure))) co_return;
    if (failure) {
        setUpdateErrorMessage(describe(failure));
        setPopup(UpdaterPopup::updateFailed(device.displayName));
        co_return;
    }
    currentLanguageId_ = languageId;
    setUpdateErrorMessage(QString());
    setScreen(AppScreen::firmwareUpdateView);
}

// MARK: self-update

void RootContainerView::startAppUpdateCheck() {
    if (appUpdateCheckStarted_) return;
    appUpdateCheckStarted_ = true;
    tasks_.appUpdateCheck.request_stop();
    tasks_.appUpdateCheck = std::stop_source();
    runAppUpdateCheck(tasks_.appUpdateCheck.get_token());
}

void RootContainerView::cancelAppUpdateCheck() {
    tasks_.appUpdateCheck.request_stop();
}

QCoro::Task<> RootContainerView::runAppUpdateCheck(std::stop_token stop) {
    const std::shared_ptr<Life> life = life_;
    const std::shared_ptr<const AppUpdateService> service = environment_.appUpdateService;
    if (!service) co_return;

    std::optional<AppSoftwareUpdateInfo> info;
    bool cancelled = false;
    QString line;
    try {
        info = co_await service->fetchAvailableUpdate(stop);
    } catch (const NetworkError& e) {
        cancelled = e.isCancelled();
        line = QStringLiteral("App update URL error: ") + e.description();
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (const AppUpdateError& e) {
        line = QStringLiteral("App update service error: ") + e.description();
    } catch (const UpdaterError& e) {
        line = QStringLiteral("App update unknown error: ") + e.description();
    } catch (const std::exception& e) {
        line = QStringLiteral("App update unknown error: ") + QString::fromUtf8(e.what());
    }
    if (!life->alive) co_return;

    if (cancelled) {
        appUpdateCheckStarted_ = false;
        tasks_.appUpdateCheckRetry.request_stop();
        tasks_.appUpdateCheckRetry = std::stop_source();
        retryAppUpdateCheck(tasks_.appUpdateCheckRetry.get_token());
        co_return;
    }
    if (!line.isEmpty()) {
        environment_.writeLine(line);
        co_return;
    }
    if (!info) co_return;
    availableAppUpdate_ = info;
    Q_EMIT appUpdateChanged();
    if (!activePopup_) setPopup(UpdaterPopup::appUpdateAvailable(info->version));
}

QCoro::Task<> RootContainerView::retryAppUpdateCheck(std::stop_token stop) {
    const std::shared_ptr<Life> life = life_;
    co_await environment_.clock->sleep(kAppUpdateCheckRetryDelay, stop);
    if (!life->alive || stop.stop_requested()) co_return;
    startAppUpdateCheck();
}

void RootContainerView::startAppUpdateDownload() {
    if (isAppUpdateDownloadInProgress_) return;
    if (!availableAppUpdate_) {
        setPopup(std::nullopt);
        return;
    }
    tasks_.appUpdateDownload.request_stop();
    tasks_.appUpdateDownload = std::stop_source();
    setAppUpdateDownloadInProgress(true);
    runAppUpdateDownload(*availableAppUpdate_, tasks_.appUpdateDownload.get_token());
}

QCoro::Task<> RootContainerView::runAppUpdateDownload(AppSoftwareUpdateInfo info,
                                                      std::stop_token stop) {
    const std::shared_ptr<Life> life = life_;
    const std::shared_ptr<const AppUpdateService> service = environment_.appUpdateService;
    QString installerPath;
    std::exception_ptr failure;
    try {
        if (!service) throw CancellationError();
        installerPath = co_await service->downloadInstaller(std::move(info), stop);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!life->alive) co_return;
    if (failure) {
        setAppUpdateDownloadInProgress(false);
        if (!isCancellation(failure)) setPopup(UpdaterPopup::appUpdateDownloadFailed());
        co_return;
    }
    setPopup(std::nullopt);
    // The installer is shown, never run: the person starts it, after the platform's own
    // check of its origin.
    const std::function<void()> terminate = environment_.terminate;
    environment_.revealInstaller(installerPath);
    terminate();
}

// MARK: popups

void RootContainerView::popupPrimaryAction() {
    if (!activePopup_) return;
    // A copy: the actions replace the popup being visited.
    const UpdaterPopup popup = *activePopup_;
    std::visit(
        Overloaded{
            [this](const UpdaterPopup::AppUpdateAvailable&) { startAppUpdateDownload(); },
            [this](const UpdaterPopup::DownloadFailed&) { returnHome(); },
            [this](const UpdaterPopup::UpdateFailed&) { returnHome(); },
            [](const UpdaterPopup::ButtonPrompt&) {},
            [this](const UpdaterPopup::AppUpdateDownloadFailed&) { startAppUpdateDownload(); },
            [this](const UpdaterPopup::NetworkError&) { returnHome(); },
            [this](const UpdaterPopup::UpdateInProgress&) { setPopup(std::nullopt); },
        },
        popup.value);
}

void RootContainerView::popupSecondaryAction() {
    if (!activePopup_) return;
    const UpdaterPopup popup = *activePopup_;
    if (std::holds_alternative<UpdaterPopup::AppUpdateAvailable>(popup.value) ||
        std::holds_alternative<UpdaterPopup::AppUpdateDownloadFailed>(popup.value)) {
        environment_.terminate();
    } else if (std::holds_alternative<UpdaterPopup::DownloadFailed>(popup.value)) {
        returnHome();
    }
}

// MARK: QML-facing forms

QString RootContainerView::chromeBottomAction() const {
    // These two screens carry their own Next button.
    if (currentScreen_ == AppScreen::languageSelectionView ||
        currentScreen_ == AppScreen::firmwareUpdateView) {
        return QString();
    }
    const std::optional<BottomActionType> type = screenTraits(currentScreen_).bottomAction;
    return type ? bottomActionName(*type) : QString();
}

bool RootContainerView::closeAllowed() const {
    return screenTraits(currentScreen_).closeAllowed;
}

bool RootContainerView::logoReturnsHome() const {
    return screenTraits(currentScreen_).logoReturnsHome;
}

QString RootContainerView::displayName() const {
    return detectedDevice_ ? detectedDevice_->displayName : kDefaultDisplayName;
}

QString RootContainerView::deviceCurrentVersion() const {
    return detectedDevice_ ? detectedDevice_->currentVersion : kDefaultVersion;
}

QString RootContainerView::newVersion() const {
    const std::optional<FirmwareUpdateInfo> info = effectiveFirmwareInfo();
    return info ? info->version : kDefaultVersion;
}

QString RootContainerView::finishVersion() const {
    if (const std::optional<FirmwareUpdateInfo> info = effectiveFirmwareInfo()) {
        return info->version;
    }
    return deviceCurrentVersion();
}

QVariantList RootContainerView::languageOptionsValue() const {
    QVariantList list;
    for (const FirmwareLanguageSelectionOption& option : languageOptions_)
        list.append(languageOptionMap(option));
    return list;
}

QVariant RootContainerView::selectedLanguageOptionValue() const {
    return selectedLanguageOption_ ? QVariant(languageOptionMap(*selectedLanguageOption_))
                                   : QVariant();
}

QVariantList RootContainerView::languageSettingOptionsValue() const {
    QVariantList list;
    for (const ProductLanguageOption& option : languageSettingOptions_) {
        list.append(QVariantMap{
            {QStringLiteral("id"), static_cast<int>(option.id)},
            {QStringLiteral("displayName"), option.displayName},
        });
    }
    return list;
}

QVariant RootContainerView::selectedLanguageSettingIdValue() const {
    return selectedLanguageSettingId_ ? QVariant(static_cast<int>(*selectedLanguageSettingId_))
                                      : QVariant();
}

QVariant RootContainerView::activePopupValue() const {
    return activePopup_ ? QVariant(activePopup_->toVariantMap()) : QVariant();
}

#include "moc_root_container_view.cpp"
