#include "services/firmware_update_service.h"

#include <QCoreApplication>
#include <exception>
#include <optional>

#include "device/device_products.h"
#include "device/device_status.h"
#include "device/hid_transport.h"
#include "services/cancellation.h"
#include "services/device_bridge.h"
#include "services/device_status_text.h"
#include "services/firmware_update_workflow_error.h"
#include "services/firmware_version_utils.h"
#include "services/worker_job.h"

namespace {

// Products whose images may still be in container format 1, which names no product.
bool toleratesFormatOne(uint16_t productId) {
    return device_product_has(productId, DEVICE_PRODUCT_FORMAT_ONE_TOLERATED);
}

// Keeps the device calls of one installation, its restart and its verification to the headset
// found when it starts, by that headset's identity, unless the program chose its headset
// already (the command-line tool's --device). Headsets that cannot be told apart are left as
// they were: the first found, as before the choice existed.
class HeadsetPin {
  public:
    explicit HeadsetPin(uint16_t productId) {
        hid_device_properties props;
        if (hid_selection_active() || !hid_find_device(productId, &props)) return;
        char identity[HID_HEADSET_IDENTITY_SIZE];
        hid_headset_identity(&props, identity, sizeof identity);
        const hid_selection selected = hid_select_device(identity);
        if (selected == HID_SELECT_BUSY)
            throw FirmwareUpdateWorkflowError::operationInProgress(true);
        owned_ = selected == HID_SELECTED;
    }
    ~HeadsetPin() {
        if (owned_) hid_select_device(nullptr);
    }
    HeadsetPin(const HeadsetPin&) = delete;
    HeadsetPin& operator=(const HeadsetPin&) = delete;

  private:
    bool owned_ = false;
};

}  // namespace

std::optional<UpdateButton> FirmwareUpdateService::promptButton(uint16_t productId) {
    switch (device_product_prompt(productId)) {
        case DEVICE_PROMPT_PHONE:
            return UpdateButton::phone;
        case DEVICE_PROMPT_MINUS:
            return UpdateButton::minus;
        case DEVICE_PROMPT_NONE:
            break;
    }
    return std::nullopt;
}

bool FirmwareUpdateService::resultUnconfirmed(const FirmwareUpdateWorkflowError& error) {
    const auto* failed =
        std::get_if<FirmwareUpdateWorkflowError::DeviceOperationFailed>(&error.value());
    return failed != nullptr && failed->applied && failed->code != DEVICE_ERR_UPDATE_FAILURE;
}

QCoro::Task<QString> FirmwareUpdateService::installAndVerify(
    uint16_t productId, FirmwarePayload payload, QString expectedVersion,
    ButtonPromptHandler handler, std::stop_token stop, TransferProgressHandler progress,
    VersionMatch match, std::function<void()> verifying, InstallStepHandler step) const {
    const HeadsetPin pin(productId);
    std::optional<FirmwareUpdateWorkflowError> unconfirmed;
    try {
        co_await install(productId, std::move(payload), std::move(handler), stop,
                         std::move(progress), step);
    } catch (const FirmwareUpdateWorkflowError& error) {
        if (!resultUnconfirmed(error)) throw;
        unconfirmed = error;
    }
    if (verifying) verifying();
    if (!unconfirmed) {
        co_return co_await verifyInstalledVersion(productId, std::move(expectedVersion), stop,
                                                  match, step);
    }
    // The headset took the image and restarted, but its answer about the update was lost
    // (rejected, silent, stale) or it was slow to return: the version it now runs tells
    // instead. Only the expected version counts as success; otherwise the first error stands.
    std::optional<QString> verified;
    try {
        verified = co_await verifyInstalledVersion(productId, std::move(expectedVersion), stop,
                                                   match, step);
    } catch (const CancellationError&) {
        throw;
    } catch (const FirmwareUpdateWorkflowError& error) {
        const auto* read =
            std::get_if<FirmwareUpdateWorkflowError::VersionVerificationFailed>(&error.value());
        if (read != nullptr) {
            //: %1 is the firmware version the headset reported
            unconfirmed->setDetail(
                QCoreApplication::translate("FirmwareUpdateService",
                                            "The headset's answer about the installation was "
                                            "lost, and it reports %1 after it.")
                    .arg(read->current));
        }
    } catch (...) {
    }
    if (!verified) throw *unconfirmed;
    co_return *verified;
}

QCoro::Task<> FirmwareUpdateService::install(uint16_t productId, FirmwarePayload payload,
                                             ButtonPromptHandler handler, std::stop_token stop,
                                             TransferProgressHandler progress,
                                             InstallStepHandler step) const {
    // Digesting a large image takes a while, so it runs off the main thread; it touches no
    // device and so bypasses the device coordinator.
    auto check = [payload] { return DeviceBridge::readImageProductId(payload); };
    const int32_t imageProduct = co_await runOnWorker(std::move(check));
    const bool formatOneAccepted =
        imageProduct == DEVICE_ERR_FILE_VERSION_1 && toleratesFormatOne(productId);
    if (imageProduct < 0 && !formatOneAccepted) {
        throw FirmwareUpdateWorkflowError::imageVerificationFailed(deviceStatusText(imageProduct));
    }
    if (!formatOneAccepted && imageProduct != productId) {
        throw FirmwareUpdateWorkflowError::productMismatch(productId,
                                                           static_cast<uint16_t>(imageProduct));
    }

    if (step) step(InstallStep::writing);
    // After the last data block the headset applies the image and restarts; the device-side
    // update waits for it to come back.
    TransferProgressHandler blocks = [progress = std::move(progress), step,
                                      restarting = false](TransferProgress figure) mutable {
        if (progress) progress(figure);
        if (!restarting && step && figure.total > 0 && figure.done >= figure.total) {
            restarting = true;
            step(InstallStep::restarting);
        }
    };
    co_await usbManager.updateFirmware(productId, std::move(payload), std::move(handler), stop,
                                       std::move(blocks));
    // The image may already be on the headset; the caller decides what to tell the user.
    throwIfCancelled(stop);
}

QCoro::Task<QString> FirmwareUpdateService::verifyInstalledVersion(uint16_t productId,
                                                                   QString expectedVersion,
                                                                   std::stop_token stop,
                                                                   VersionMatch match,
                                                                   InstallStepHandler step) const {
    const auto comparable = [match](QStringView version) {
        return match == VersionMatch::exact ? FirmwareVersionUtils::exactVersion(version)
                                            : FirmwareVersionUtils::normalizedVersion(version);
    };
    const QString expected = comparable(expectedVersion);
    if (expected.isEmpty()) {
        throw FirmwareUpdateWorkflowError::versionVerificationFailed(QString(), QString());
    }

    if (step) step(InstallStep::restarting);
    if (!co_await clock_->sleep(kRestartWait, stop)) throw CancellationError();
    if (step) step(InstallStep::verifying);
    for (int attempt = 1;; ++attempt) {
        throwIfCancelled(stop);
        std::exception_ptr failure;
        std::optional<QString> raw;
        try {
            raw = co_await usbManager.readInstalledVersion(productId, stop);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // Still restarting, unreadable or busy: try again, unless this was the last read.
            failure = std::current_exception();
        }
        const std::optional<QString> read =
            raw ? std::optional<QString>(comparable(*raw)) : std::nullopt;
        if (read == expected) co_return *raw;
        if (attempt == kMaxVersionReads) {
            if (failure) std::rethrow_exception(failure);
            throw FirmwareUpdateWorkflowError::versionVerificationFailed(expected, *read);
        }
        if (!co_await clock_->sleep(kReadInterval, stop)) throw CancellationError();
    }
}
