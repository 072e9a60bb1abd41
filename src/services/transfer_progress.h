// Progress of a long transfer (the bytes of a download, the data blocks of an installation),
// carried to the main thread. Reports may come from any thread and as fast as blocks are
// acknowledged; the handler sees at most one figure per kMinInterval (about 30 a second), the
// latest, and always the last one.
#pragma once

#include <QtGlobal>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "service_clock.h"

struct TransferProgress {
    qint64 done = 0;
    qint64 total = 0;  // 0 or less: not known (a download without an announced length)

    bool operator==(const TransferProgress&) const = default;
};

// Called on the main thread.
using TransferProgressHandler = std::function<void(TransferProgress progress)>;

class TransferProgressRelay final : public std::enable_shared_from_this<TransferProgressRelay> {
  public:
    static constexpr std::chrono::milliseconds kMinInterval{33};

    // Create on the main thread. The relay is destroyed there, whichever thread drops the last
    // reference, as the handler may hold main-thread objects.
    static std::shared_ptr<TransferProgressRelay> create(
        TransferProgressHandler handler, ServiceClock& clock = systemServiceClock());

    // Any thread. A figure not yet delivered is replaced by a newer one.
    void report(TransferProgress progress);
    // Main thread: delivers a figure still held back at once, then nothing more.
    void finish();

  private:
    TransferProgressRelay(TransferProgressHandler handler, ServiceClock& clock)
        : handler_(std::move(handler)), clock_(&clock) {}
    void deliver();
    void deliverLater(std::chrono::milliseconds wait);

    TransferProgressHandler handler_;
    ServiceClock* clock_;

    std::mutex mutex_;
    std::optional<TransferProgress> pending_;
    bool posted_ = false;
    bool finished_ = false;

    // Main thread only.
    std::optional<std::chrono::steady_clock::time_point> lastDelivery_;
    bool waiting_ = false;
    std::stop_source waitStop_;
};

// The device link's C progress callback (device_set_transfer_progress); `context` is a
// TransferProgressRelay* kept alive by the caller for the whole installation.
void transferProgressTrampoline(uint32_t blocksSent, uint32_t blocksTotal, void* context);
