#include "services/usb_manager.h"

#include <QtGlobal>
#include <atomic>
#include <utility>

#include "device/device_commands.h"
#include "device/hid_transport.h"
#include "services/cancellation.h"
#include "services/device_bridge.h"
#include "services/device_io_coordinator.h"
#include "services/firmware_update_workflow_error.h"
#include "services/main_thread.h"

namespace {

std::atomic<uint64_t> g_appliedInstallations{0};

// Runs a device call on the worker. When it failed because another updater has the headset
// open, that is the situation of a second device job in this process, and fails the same way.
template <typename F>
auto exclusiveCall(F call) -> decltype(call()) {
    const uint64_t refusedBefore = hid_busy_refusals();
    try {
        return call();
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        if (hid_busy_refusals() != refusedBefore) {
            throw FirmwareUpdateWorkflowError::operationInProgress(true);
        }
        throw;
    }
}

}  // namespace

// Each job owns copies of its arguments: it runs on a worker thread, and the coordinator
// keeps it until the device call has ended, also for a caller that was cancelled meanwhile.
//
// The jobs are named before they are handed to the coordinator: GCC 12 destroys a closure
// that is materialised as a call argument inside a co_await expression twice, which frees
// the captured payload under the running job.

QCoro::Task<DetectedDevice> UsbManager::readConnectedDevice(std::stop_token stop) const {
    Q_ASSERT(onMainThread());
    throwIfCancelled(stop);
    auto job = [](std::stop_token token) {
        throwIfCancelled(token);
        return exclusiveCall(DeviceBridge::detectConnectedDevice);
    };
    co_return co_await DeviceIOCoordinator::shared().run(std::move(job), stop);
}

QCoro::Task<QString> UsbManager::readInstalledVersion(uint16_t productId,
                                                      std::stop_token stop) const {
    Q_ASSERT(onMainThread());
    throwIfCancelled(stop);
    auto job = [productId](std::stop_token token) {
        throwIfCancelled(token);
        return exclusiveCall([productId] { return DeviceBridge::readFirmwareVersion(productId); });
    };
    co_return co_await DeviceIOCoordinator::shared().run(std::move(job), stop);
}

QCoro::Task<uint16_t> UsbManager::readLanguage(uint16_t productId, std::stop_token stop) const {
    Q_ASSERT(onMainThread());
    throwIfCancelled(stop);
    auto job = [productId](std::stop_token token) -> uint16_t {
        throwIfCancelled(token);
        return exclusiveCall([productId] {
            uint16_t language = 0;
            const int32_t status = device_get_language(productId, &language);
            if (status != DEVICE_OK) throw DeviceBridge::recognitionError(status, productId);
            return language;
        });
    };
    co_return co_await DeviceIOCoordinator::shared().run(std::move(job), stop);
}

QCoro::Task<> UsbManager::setLanguage(uint16_t productId, uint16_t languageId,
                                      std::stop_token stop) const {
    Q_ASSERT(onMainThread());
    throwIfCancelled(stop);
    auto job = [productId, languageId](std::stop_token token) {
        throwIfCancelled(token);
        exclusiveCall([productId, languageId] {
            const int32_t status = device_set_language(productId, languageId);
            if (status != DEVICE_OK) throw DeviceBridge::recognitionError(status, productId);
        });
    };
    co_await DeviceIOCoordinator::shared().run(std::move(job), stop);
}

QCoro::Task<> UsbManager::updateFirmware(uint16_t productId, FirmwarePayload payload,
                                         ButtonPromptHandler handler, std::stop_token stop,
                                         TransferProgressHandler progress) const {
    Q_ASSERT(onMainThread());
    throwIfCancelled(stop);
    std::shared_ptr<TransferProgressRelay> relay;
    if (progress) relay = TransferProgressRelay::create(std::move(progress));
    // Whatever the outcome, a figure still held back is handed over before this returns.
    struct Finish {
        std::shared_ptr<TransferProgressRelay> relay;
        ~Finish() {
            if (relay) relay->finish();
        }
    } finish{relay};
    auto job = [productId, payload = std::move(payload), handler = std::move(handler),
                relay](std::stop_token token) {
        throwIfCancelled(token);
        exclusiveCall(
            [&] { DeviceBridge::installFirmware(productId, payload, handler, relay.get()); });
        g_appliedInstallations.fetch_add(1);
    };
    co_await DeviceIOCoordinator::shared().run(std::move(job), stop);
}

uint64_t UsbManager::appliedInstallations() {
    return g_appliedInstallations.load();
}
