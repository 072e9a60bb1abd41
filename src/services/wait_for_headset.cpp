#include "services/wait_for_headset.h"

#include "device/device_commands.h"

QCoro::Task<std::optional<uint16_t>> waitForHeadset(std::stop_token stop, ServiceClock& clock) {
    // The deadline is wall-clock time, the interval between polls monotonic time.
    const auto deadline = clock.wallNow() + kHeadsetWaitDeadline;
    while (clock.wallNow() < deadline) {
        // A stopped sleep returns at once without time passing, so without this check a
        // cancelled wait would poll on the main thread without pause until the deadline.
        if (stop.stop_requested()) co_return std::nullopt;
        uint16_t productId = 0;
        if (device_find_product_id(&productId) == DEVICE_OK && productId != 0) {
            co_return productId;
        }
        co_await clock.sleep(kHeadsetPollInterval, stop);
    }
    co_return std::nullopt;
}
