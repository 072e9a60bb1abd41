/*
 * Keeps the language list's marked row, the headset's known language and a failure message, and
 * sends language changes to the headset through the firmware update manager. select() and
 * confirm() each restart the single change_ task and hand its guard to a coroutine. Both
 * coroutines go through send(), which turns the manager's call into an Outcome. They differ only
 * in what they update: list state and status for a selection, and the root view's screen, popup
 * and error message for a confirmation. Each state change they make ends with changed().
 */
#include "ui/language_setting_flow.h"

#include <utility>

#include "ui/root_container_view.h"

LanguageSettingFlow::LanguageSettingFlow(RootContainerView& root,
                                         std::shared_ptr<const void> taskTracker)
    : root_(root), change_(this, std::move(taskTracker)) {}

LanguageSettingFlow::~LanguageSettingFlow() {
    // Stops a change in flight, so that when its coroutine resumes it finds its guard can no
    // longer resume and leaves this object untouched.
    change_.stop();
}

void LanguageSettingFlow::setChoices(std::optional<uint16_t> selectedId,
                                     std::optional<uint16_t> currentId) {
    selectedId_ = selectedId;
    currentId_ = currentId;
    applying_ = false;
    status_.clear();
    Q_EMIT changed();
}

void LanguageSettingFlow::stop() {
    change_.stop();
}

void LanguageSettingFlow::select(uint16_t languageId) {
    if (applying_) return;
    const std::optional<DetectedDevice>& device = root_.detectedDevice();
    // With currentId_ 3, clicking row 3 only marks it and sends nothing; a repeated click on the
    // row already marked emits nothing at all.
    if (!device || currentId_ == languageId) {
        if (selectedId_ != languageId) {
            selectedId_ = languageId;
            Q_EMIT changed();
        }
        return;
    }
    // Restarting first stops a change still running, so at most one change's result reaches the
    // state below.
    ViewTaskGuard guard = change_.restart();
    // Kept so that a refusal can put the mark back on the row that had it before this click.
    const std::optional<uint16_t> previous = selectedId_;
    selectedId_ = languageId;
    applying_ = true;
    status_.clear();
    Q_EMIT changed();
    runSelection(device->productId, languageId, previous, std::move(guard));
}

// confirm does not set applying_, so a list click during a confirmation is not ignored: it
// restarts change_ and so stops the confirmation.
void LanguageSettingFlow::confirm(const DetectedDevice& device, uint16_t languageId) {
    runConfirmation(device, languageId, change_.restart());
}

QCoro::Task<LanguageSettingFlow::Outcome> LanguageSettingFlow::send(uint16_t productId,
                                                                    uint16_t languageId,
                                                                    ViewTaskGuard guard) {
    // The frame keeps the manager for as long as the change runs.
    const std::shared_ptr<const FirmwareUpdateManager> manager =
        root_.environment().firmwareUpdateManager;
    // The exception is only stored here, because whether the change may still resume is checked
    // first: a stopped change ends abandoned whatever the manager returned or threw.
    std::exception_ptr failure;
    try {
        co_await manager->applyLanguage(productId, languageId, guard.stop());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.mayResume()) co_return Outcome{};
    if (!failure) co_return Outcome{Outcome::Result::applied, {}};
    const ViewTaskError error = ViewTaskError::decode(failure);
    // A cancellation counts as abandoned, not refused, so it shows no failure message and restores
    // nothing.
    if (error.isCancelled()) co_return Outcome{};
    co_return Outcome{Outcome::Result::refused, error.description};
}

QCoro::Task<> LanguageSettingFlow::runSelection(uint16_t productId, uint16_t languageId,
                                                std::optional<uint16_t> previous,
                                                ViewTaskGuard guard) {
    const Outcome outcome = co_await send(productId, languageId, guard);
    // An abandoned change touches nothing, applying_ included, because by then a stop or a newer
    // change owns the state.
    if (outcome.result == Outcome::Result::abandoned) co_return;
    applying_ = false;
    if (outcome.result == Outcome::Result::refused) {
        selectedId_ = previous;
        //: %1 is the headset's reason
        status_ = tr("Language setting failed. %1").arg(outcome.description);
    } else {
        currentId_ = languageId;
        status_.clear();
    }
    Q_EMIT changed();
}

// The device is taken by value, so the coroutine frame holds its own copy across the suspension in
// send().
QCoro::Task<> LanguageSettingFlow::runConfirmation(DetectedDevice device, uint16_t languageId,
                                                   ViewTaskGuard guard) {
    const Outcome outcome = co_await send(device.productId, languageId, guard);
    if (outcome.result == Outcome::Result::abandoned) co_return;
    if (outcome.result == Outcome::Result::refused) {
        root_.setUpdateErrorMessage(outcome.description);
        root_.setPopup(UpdaterPopup::updateFailed(device.displayName));
        co_return;
    }
    currentId_ = languageId;
    Q_EMIT changed();
    root_.setUpdateErrorMessage(QString());
    root_.setScreen(AppScreen::firmwareUpdateView);
}

#include "moc_language_setting_flow.cpp"
