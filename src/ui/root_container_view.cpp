/*
 * Runs the updater window's shared state and the checks behind its screens, and gives each a
 * QML-facing form. The setters change a field only when the value differs and then emit its change
 * signal; clearDeviceFields and returnHome use them to bring the view back to an empty device
 * state. startFlow clears that state and picks the loading or instruction screen. The loading
 * screen then calls startLoadingCheck, which runs runLoadingScreen under the loading_ task:
 * checkConnection waits for a headset, fetches the manifest and language choices, and stores them
 * through applyCheckResult or applyCheckFailure. A minimum display time follows, then the checked
 * screen or the failure screen. The popup buttons map the active popup's entry to a
 * PopupOperation.
 */
#include "ui/root_container_view.h"

#include <QVariantMap>
#include <algorithm>
#include <chrono>
#include <utility>

#include "device/device_commands.h"
#include "device/device_status.h"
#include "services/firmware_version_utils.h"
#include "services/wait_for_headset.h"
#include "ui/screen_announcement.h"

namespace {

using namespace std::chrono_literals;

// The loading screen stays at least this long, plus a random share of up to as much again,
// so that a quick check does not flash past.
constexpr std::chrono::nanoseconds kLoadingMinimum = 500ms;
// The random extra is 0 to 500,000,000 ns (500 ms), so with kLoadingMinimum the screen stays
// somewhere between 500 and 1000 ms.
constexpr uint64_t kLoadingRandomMaxNs = 500'000'000;

// Shown while no device has been recognised; kDefaultVersion stands for the versions when there is
// no device or firmware record.
const QString kDefaultDisplayName = QStringLiteral("Vex");
const QString kDefaultVersion = QStringLiteral("0.0");

// Failures to reach the firmware server or to read its answer; the rest (recognition,
// busy device) end on the connection failure screen.
std::optional<UpdaterPopup> popupForCheckError(const ViewTaskError& error) {
    // Only network failures get a popup. For every other failure this returns nothing, and
    // showConnectionFailure then switches to the failure screen, which it does only while no popup
    // is on show.
    if (error.isNetworkProblem()) return UpdaterPopup::networkError();
    return std::nullopt;
}

// Builds the options from the device and manifest; an empty list returns with nothing selected and
// no USB read. Otherwise the first option is preselected, and only parLane headsets have their
// current language read.
QCoro::Task<FirmwareLanguageChoices> loadFirmwareLanguageChoices(
    std::shared_ptr<const FirmwareUpdateManager> manager, DetectedDevice device,
    FirmwareUpdateInfo info, std::stop_token stop) {
    FirmwareLanguageChoices choices;
    choices.options = ProductLanguageConfigService::firmwareLanguageOptions(device, info);
    if (choices.options.isEmpty()) co_return choices;
    choices.selected = choices.options.first();
    // The stop check avoids starting a USB read for a check that has already been stopped.
    if (device.languageProfile == DeviceLanguageProfile::parLane && !stop.stop_requested()) {
        try {
            choices.current = co_await manager->usbManager.readLanguage(device.productId, stop);
        } catch (...) {
            // Unknown language: the choice still starts on the first option.
        }
    }
    co_return choices;
}

// `known` is the language already read for the firmware choices; passing it in spares a second USB
// read. A headset that is not parLane returns no options, with current left as `known`.
QCoro::Task<LanguageSettingChoices> loadLanguageSettingChoices(
    std::shared_ptr<const FirmwareUpdateManager> manager, DetectedDevice device,
    std::optional<uint16_t> known, std::stop_token stop) {
    LanguageSettingChoices choices;
    choices.current = known;
    if (device.languageProfile != DeviceLanguageProfile::parLane) co_return choices;
    choices.options = ProductLanguageConfigService::productLanguageOptions(device.productId);
    if (choices.options.isEmpty()) co_return choices;

    std::optional<uint16_t> language = known;
    // The headset is read only when the language is still unknown; a failed read leaves it empty.
    if (!language && !stop.stop_requested()) {
        try {
            language = co_await manager->usbManager.readLanguage(device.productId, stop);
        } catch (...) {
            // Unknown language: the first row is marked.
        }
    }
    choices.current = language;
    // Marks the option whose id equals the language, or else the first one. Example: options 1, 2,
    // 3 with language 2 mark option 2; with language 9, or no language, option 1 is marked.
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

// These keys are the ones selectFirmwareLanguage reads back to find the option again.
QVariantMap languageOptionMap(const FirmwareLanguageSelectionOption& option) {
    return {
        {QStringLiteral("languageId"), static_cast<int>(option.languageId)},
        {QStringLiteral("key"), option.key},
        {QStringLiteral("displayName"), option.displayName},
    };
}

}  // namespace

// withDefaults fills every empty environment member before anything else reads it. The connections
// forward each flow's change signal as this object's own, so the properties that read through to
// the flows notify QML.
RootContainerView::RootContainerView(RootContainerEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment).withDefaults()) {
    connect(&languages_, &LanguageSettingFlow::changed, this,
            &RootContainerView::languageSettingChanged);
    connect(&firmwareUpdate_, &FirmwareUpdateFlow::progressChanged, this,
            &RootContainerView::updateProgressChanged);
    connect(&firmwareUpdate_, &FirmwareUpdateFlow::installStatusChanged, this,
            &RootContainerView::installStatusChanged);
    // The older-firmware note depends on both versions, so every device change refreshes it as
    // well.
    connect(this, &RootContainerView::deviceChanged, this,
            &RootContainerView::olderFirmwareNoteChanged);
    connect(&appUpdate_, &AppUpdateFlow::changed, this, &RootContainerView::appUpdateChanged);
    // An announcement may tell the screen's state: the headset's name, the failure's reason.
    for (const auto changed :
         {&RootContainerView::currentScreenChanged, &RootContainerView::deviceChanged,
          &RootContainerView::connectionProblemChanged,
          &RootContainerView::updateErrorMessageChanged}) {
        // Each listed change can alter the announcement text, so each one re-emits
        // screenAnnouncementChanged.
        connect(this, changed, this, &RootContainerView::screenAnnouncementChanged);
    }
}

RootContainerView::~RootContainerView() {
    // Stops the loading task as destruction begins, before any member has gone.
    loading_.stop();
}

// MARK: state changes with their notifications

void RootContainerView::setScreen(AppScreen screen) {
    // Any screen other than loading stops the loading task and forgets its identity, even when the
    // screen does not change. A later visit to the loading screen can then start a new check.
    if (screen != AppScreen::loadingView) stopLoading();
    if (currentScreen_ == screen) return;
    currentScreen_ = screen;
    // Every screen change drops a pending older-firmware confirmation, so the two Next presses
    // must fall on the same visit.
    olderFirmwareConfirming_ = false;
    Q_EMIT currentScreenChanged();
    Q_EMIT olderFirmwareNoteChanged();
}

void RootContainerView::setPopup(std::optional<UpdaterPopup> popup) {
    if (activePopup_ == popup) return;
    activePopup_ = std::move(popup);
    Q_EMIT activePopupChanged();
}

void RootContainerView::clearButtonPrompt() {
    // Only a button-prompt popup is closed; failure and update popups stay on show.
    if (activePopup_ && activePopup_->isButtonPrompt()) setPopup(std::nullopt);
}

void RootContainerView::setUpdateErrorMessage(const QString& message) {
    if (updateErrorMessage_ == message) return;
    updateErrorMessage_ = message;
    Q_EMIT updateErrorMessageChanged();
}

void RootContainerView::setConnectionProblem(const QString& problem) {
    if (connectionProblem_ == problem) return;
    connectionProblem_ = problem;
    Q_EMIT connectionProblemChanged();
}

void RootContainerView::setHoveringLogo(bool hovering) {
    if (isHoveringLogo_ == hovering) return;
    isHoveringLogo_ = hovering;
    Q_EMIT isHoveringLogoChanged();
}

// Both device signals are emitted whether or not anything changed. The two texts are cleared
// through their setters, which emit only if they held text.
void RootContainerView::clearDeviceFields() {
    detectedDevice_.reset();
    firmwareInfo_.reset();
    languageOptions_.clear();
    selectedLanguageOption_.reset();
    languageSettingOptions_.clear();
    isFirmwareUpdateAvailable_ = false;
    isFirmwareFoundOnServer_ = false;
    Q_EMIT deviceChanged();
    Q_EMIT selectedLanguageOptionChanged();
    languages_.reset();
    setUpdateErrorMessage(QString());
    setConnectionProblem(QString());
}

void RootContainerView::stopLoading() {
    loading_.stop();
    loadingIdentity_.reset();
}

// MARK: home screen and chrome

void RootContainerView::startFlow(int action) {
    // Any number other than languageSetting, including an out-of-range one such as 7, starts the
    // firmware update flow.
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
    // A product ID of 0 counts as not connected even when the call reports DEVICE_OK.
    const bool connected = device_find_product_id(&productId) == DEVICE_OK && productId != 0;
    setScreen(connected ? AppScreen::loadingView : AppScreen::recognitionInfoView);
}

void RootContainerView::resetDeviceState() {
    clearDeviceFields();
    stopLoading();
    // A fresh identity lets startLoadingCheck run again, even on a loading screen that is already
    // showing.
    loadingAttemptID_ = QUuid::createUuid();
    Q_EMIT loadingAttemptIDChanged();
}

void RootContainerView::returnHome() {
    // The running flows are stopped first; then the popup and device fields are cleared and
    // progress goes back to 0 before the home screen shows.
    firmwareUpdate_.abandon();
    languages_.stop();
    setPopup(std::nullopt);
    clearDeviceFields();
    firmwareUpdate_.setProgress(0);
    setScreen(AppScreen::viewController);
}

void RootContainerView::performScreenAction() {
    if (const auto action = screenEntry(currentScreen_).action) action(*this);
}

void RootContainerView::nextOnUpdateScreen() {
    // The first Next on an older firmware only sets the flag and refreshes the note; the install
    // starts on the second press.
    if (isNewVersionOlder() && !olderFirmwareConfirming_) {
        olderFirmwareConfirming_ = true;
        Q_EMIT olderFirmwareNoteChanged();
        return;
    }
    startFirmwareUpdate();
}

void RootContainerView::closeIfAllowed() {
    // Any popup on show blocks closing, even on a screen whose traits allow it.
    if (activePopup_) return;
    if (screenTraits(currentScreen_).closeAllowed) environment_.terminate();
}

void RootContainerView::logoTapped() {
    if (screenTraits(currentScreen_).logoReturnsHome) returnHome();
}

// MARK: loading screen

void RootContainerView::startLoadingCheck() {
    if (currentScreen_ != AppScreen::loadingView) return;
    // Runs once per identity: a repeated call for the same loading screen does nothing, and a new
    // identity from resetDeviceState allows a new run.
    if (loadingIdentity_ == loadingAttemptID_) return;
    loadingIdentity_ = loadingAttemptID_;
    runLoadingScreen(loading_.restart());
}

QCoro::Task<> RootContainerView::runLoadingScreen(ViewTaskGuard guard) {
    ServiceClock* const clock = environment_.clock;
    // min caps a random source that returns more than asked. Example: a draw of 250,000,000 gives
    // a minimum of 750 ms, so a check that took 300 ms waits 450 ms more.
    const uint64_t extraNs =
        std::min(environment_.random(kLoadingRandomMaxNs), kLoadingRandomMaxNs);
    const std::chrono::nanoseconds minimum = kLoadingMinimum + std::chrono::nanoseconds(extraNs);
    const auto start = clock->now();

    const bool connected = co_await checkConnection(guard);
    if (!guard.mayResume()) co_return;
    const auto elapsed = clock->now() - start;
    if (elapsed < minimum) {
        // Rounding up keeps the wait from ending short of the minimum: 449.2 ms left becomes a 450
        // ms sleep.
        const auto rest = std::chrono::ceil<std::chrono::milliseconds>(minimum - elapsed);
        // The sleep's result is not used; mayResume decides whether to go on.
        co_await clock->sleep(rest, guard.stop());
        if (!guard.mayResume()) co_return;
    }
    if (connected) {
        showCheckedDevice();
    } else {
        showConnectionFailure();
    }
}

QCoro::Task<bool> RootContainerView::runConnectionCheck(std::stop_token stop) {
    // Wraps a plain stop token in a guard tied to this view and its tracker, for callers outside
    // the loading screen.
    return checkConnection(ViewTaskGuard(this, std::move(stop), taskTracker_));
}

QCoro::Task<bool> RootContainerView::checkConnection(ViewTaskGuard guard) {
    const std::shared_ptr<const FirmwareUpdateManager> manager = environment_.firmwareUpdateManager;
    const std::stop_token& stop = guard.stop();

    const std::optional<uint16_t> productId = co_await waitForHeadset(stop, *environment_.clock);
    if (!guard.mayResume()) co_return false;
    // No headset found: the error text is cleared and false leads to the failure screen.
    if (!productId) {
        setUpdateErrorMessage(QString());
        co_return false;
    }

    std::exception_ptr failure;
    try {
        // The three steps run in order, and the settings step reuses the language read by the
        // firmware step. State is written only after all three finish and the guard still allows
        // it. A throw in any step goes to applyCheckFailure.
        const FirmwareCheckResult result = co_await manager->checkForUpdate(stop);
        const FirmwareLanguageChoices firmware =
            co_await loadFirmwareLanguageChoices(manager, result.device, result.firmwareInfo, stop);
        const LanguageSettingChoices settings =
            co_await loadLanguageSettingChoices(manager, result.device, firmware.current, stop);
        if (!guard.mayResume()) co_return false;
        applyCheckResult(result, firmware, settings);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure that arrives after the guard stops allowing it leaves the state untouched.
    if (!guard.mayResume()) co_return false;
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
    isFirmwareFoundOnServer_ = result.isFoundOnServer();
    isFirmwareUpdateAvailable_ = result.isUpdateAvailable();
    Q_EMIT deviceChanged();
    Q_EMIT selectedLanguageOptionChanged();
    // The headset's language comes from the settings read and falls back to the firmware read; the
    // mark is the settings choice's id, or none.
    languages_.setChoices(
        settings.selected ? std::optional<uint16_t>(settings.selected->id) : std::nullopt,
        settings.current ? settings.current : firmware.current);
    setUpdateErrorMessage(QString());
}

void RootContainerView::applyCheckFailure(const std::exception_ptr& error) {
    clearDeviceFields();
    const ViewTaskError decoded = ViewTaskError::decode(error);
    setUpdateErrorMessage(decoded.description);
    // The failure screen's problem text is set only for a headset that is present but unusable;
    // every other failure clears it.
    setConnectionProblem(decoded.headsetUnusable ? decoded.description : QString());
    std::optional<UpdaterPopup> popup = popupForCheckError(decoded);
    // The reason of a network failure (a proxy asking for a password, a busy server) under the
    // popup's message.
    if (popup) popup->detail = decoded.detail;
    setPopup(std::move(popup));
}

void RootContainerView::setDetectedDevice(std::optional<DetectedDevice> device,
                                          std::optional<FirmwareUpdateInfo> firmwareInfo) {
    detectedDevice_ = std::move(device);
    firmwareInfo_ = std::move(firmwareInfo);
    Q_EMIT deviceChanged();
}

void RootContainerView::showCheckedDevice() {
    if (startAction_ == HomeStartAction::firmwareUpdate) {
        // The "already current" screen needs both a server record and no newer version. A firmware
        // missing from the server still leads to the update screen.
        setScreen(isFirmwareFoundOnServer_ && !isFirmwareUpdateAvailable_
                      ? AppScreen::alreadyFirmwareView
                      : AppScreen::firmwareUpdateView);
    } else {
        // A headset that offers no voice-prompt languages goes to the recognition instructions
        // instead.
        setScreen(languageSettingOptions_.isEmpty() ? AppScreen::recognitionInfoView
                                                    : AppScreen::languageSettingView);
    }
}

void RootContainerView::showConnectionFailure() {
    // While a popup is on show, such as the network error from a failed check, the screen stays as
    // it is.
    if (!activePopup_) setScreen(AppScreen::failconnectView);
}

std::optional<FirmwareUpdateInfo> RootContainerView::effectiveFirmwareInfo() const {
    if (!firmwareInfo_) return std::nullopt;
    // The :: qualifier calls the free function of the same name, which applies the selected
    // language option to the record.
    return ::effectiveFirmwareInfo(*firmwareInfo_, selectedLanguageOption_);
}

// MARK: languages

void RootContainerView::selectFirmwareLanguage(const QVariant& option) {
    const QVariantMap map = option.toMap();
    // A missing languageId reads as -1, and a map that matches no option changes nothing.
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
    // The versions are taken before and after the change, so deviceChanged is emitted only when a
    // shown version actually moves.
    const QString newBefore = newVersion();
    const QString finishBefore = finishVersion();
    selectedLanguageOption_ = std::move(option);
    Q_EMIT selectedLanguageOptionChanged();
    // The versions shown follow the selected image.
    if (newVersion() != newBefore || finishVersion() != finishBefore) Q_EMIT deviceChanged();
}

void RootContainerView::selectLanguageSetting(int languageId) {
    // Ids outside the 16-bit range, such as 70000 or -1, are ignored rather than truncated.
    if (languageId < 0 || languageId > 0xFFFF) return;
    languages_.select(static_cast<uint16_t>(languageId));
}

void RootContainerView::confirmLanguageSelection() {
    // The language is changed on the headset only when it differs from the selected image's
    // language. An unknown current language also counts as different. Otherwise the flow goes
    // straight to the update screen.
    if (detectedDevice_ && selectedLanguageOption_ &&
        languages_.currentId() != selectedLanguageOption_->languageId) {
        languages_.confirm(*detectedDevice_, selectedLanguageOption_->languageId);
        return;
    }
    setScreen(AppScreen::firmwareUpdateView);
}

// MARK: popups

void RootContainerView::popupPrimaryAction() {
    if (activePopup_) runPopupOperation(activePopup_->entry().primary);
}

void RootContainerView::popupSecondaryAction() {
    if (activePopup_) runPopupOperation(activePopup_->entry().secondary);
}

void RootContainerView::popupEscapeAction() {
    if (activePopup_) runPopupOperation(activePopup_->entry().escape);
}

void RootContainerView::runPopupOperation(PopupOperation operation) {
    switch (operation) {
        case PopupOperation::none:
            return;
        case PopupOperation::returnHome:
            returnHome();
            return;
        case PopupOperation::startAppUpdateDownload:
            appUpdate_.startDownload();
            return;
        case PopupOperation::terminate:
            environment_.terminate();
            return;
        case PopupOperation::dismiss:
            setPopup(std::nullopt);
            return;
        case PopupOperation::revealInstaller:
            // Acts only when the active popup carries a saved installer path; any other popup is
            // left alone.
            if (const auto* saved = std::get_if<UpdaterPopup::AppUpdateSaved>(&activePopup_->value))
                environment_.revealInstaller(saved->path);
            return;
    }
}

// MARK: QML-facing forms

QUrl RootContainerView::screenView() const {
    // The entry's view is a file name relative to this resource folder.
    return QUrl(QStringLiteral("qrc:/halvik/qml/") +
                QLatin1String(screenEntry(currentScreen_).view));
}

QString RootContainerView::chromeBottomAction() const {
    const std::optional<BottomActionType> type = screenEntry(currentScreen_).chromeBottomAction();
    return type ? bottomActionName(*type) : QString();
}

QString RootContainerView::screenAnnouncement() const {
    const auto announcement = screenEntry(currentScreen_).announcement;
    return announcement ? announcement(*this) : QString();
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

bool RootContainerView::isNewVersionOlder() const {
    // Without a firmware record there is no offered version to compare ("0.0" stands in).
    if (!effectiveFirmwareInfo()) return false;
    // When either version cannot be compared, the result is empty and the offer counts as not
    // older. Only a negative order, with the new version before the current one, counts as older.
    const std::optional<int> order =
        FirmwareVersionUtils::compareNormalized(newVersion(), deviceCurrentVersion());
    return order && *order < 0;
}

QString RootContainerView::olderFirmwareNoteText() const {
    if (!isNewVersionOlder()) return {};
    const QString note = olderFirmwareNote(newVersion(), deviceCurrentVersion());
    if (!olderFirmwareConfirming_) return note;
    // After the first Next, the note gains the sentence telling the user that a second press
    // installs the older firmware.
    return note + QLatin1Char(' ') + tr("Press Next again to install it.");
}

QString RootContainerView::finishVersion() const {
    if (const std::optional<FirmwareUpdateInfo> info = effectiveFirmwareInfo()) {
        return info->version;
    }
    // With no firmware record, the finish screen shows the device's own version, or "0.0" when
    // there is no device either.
    return deviceCurrentVersion();
}

QVariantList RootContainerView::languageOptionsValue() const {
    QVariantList list;
    for (const FirmwareLanguageSelectionOption& option : languageOptions_)
        list.append(languageOptionMap(option));
    return list;
}

QVariant RootContainerView::selectedLanguageOptionValue() const {
    // Null when nothing is selected, so QML can test the value directly.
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
    const std::optional<uint16_t> id = languages_.selectedId();
    // The mark kept by the language flow as an int, or null while no row is marked.
    return id ? QVariant(static_cast<int>(*id)) : QVariant();
}

PopupContent RootContainerView::activePopupContent() const {
    return activePopup_ ? activePopup_->content() : PopupContent{};
}

QVariant RootContainerView::activePopupValue() const {
    return activePopup_ ? QVariant(activePopup_->toVariantMap()) : QVariant();
}

#include "moc_root_container_view.cpp"
