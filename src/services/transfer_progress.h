// Progress of a long transfer (the bytes of a download, the data blocks of an installation),
// carried to the main thread. Reports may come from any thread and as fast as blocks are
// acknowledged; the handler sees at most one figure per kMinInterval (about 30 a second), the
// latest, and always the last one.
#pragma once

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "services/service_clock.h"

struct TransferProgress {
    qint64 done = 0;
    qint64 total = 0;  // 0 or less: not known (a download without an announced length)

    bool operator==(const TransferProgress&) const = default;
};

// Called on the main thread.
using TransferProgressHandler = std::function<void(TransferProgress progress)>;

// The steps of an installation after the image check, in order. Each is long enough for a
// person to wonder what is happening: the data blocks (minutes), the headset's restart (seconds,
// up to two minutes when it is slow to return) and the reads of its version (up to 20 s).
enum class InstallStep { writing, restarting, verifying };
// Called on the main thread as each step starts.
using InstallStepHandler = std::function<void(InstallStep step)>;

class TransferProgressRelay final : public std::enable_shared_from_this<TransferProgressRelay> {
  public:
    static constexpr std::chrono::milliseconds kMinInterval{33};

    // Create on the main thread. The relay is destroyed there, whichever thread drops the last
    // reference, as the handler may hold main-thread objects.
    static std::shared_ptr<TransferProgressRelay> create(
        TransferProgressHandler handler, ServiceClock& clock = systemServiceClock());

    // Any thread, one thread at a time (an installation's worker, a download's thread). A
    // figure not yet delivered is replaced by a newer one. Takes no lock, and wakes the main
    // thread only when no delivery is posted or waiting out the interval already: per block
    // of an installation it only stores the figure.
    void report(TransferProgress progress);
    // Main thread: delivers a figure still held back at once, then nothing more.
    void finish();
    // How many times reports have woken the main thread. For diagnostics and tests.
    uint64_t mainThreadWakeUps() const { return wakeUps_.load(std::memory_order_relaxed); }

  private:
    TransferProgressRelay(TransferProgressHandler handler, ServiceClock& clock)
        : handler_(std::move(handler)), clock_(&clock) {}
    void deliver();
    void deliverLater(std::chrono::milliseconds wait);
    // The latest figure, when one arrived that the handler has not seen.
    std::optional<TransferProgress> takeFresh();

    TransferProgressHandler handler_;
    ServiceClock* clock_;

    // The latest figure: report() writes it, the main thread reads it. `sequence_` is odd
    // while a report is writing; a read that saw it change reads again.
    std::atomic<uint64_t> sequence_{0};
    std::atomic<qint64> done_{0};
    std::atomic<qint64> total_{0};
    // A figure arrived that the handler has not seen.
    std::atomic<bool> fresh_{false};
    // A delivery is posted to the main thread or waiting out the interval; it will pick up
    // whatever reports store meanwhile.
    std::atomic<bool> scheduled_{false};
    std::atomic<bool> finished_{false};
    std::atomic<uint64_t> wakeUps_{0};

    // Main thread only.
    std::optional<std::chrono::steady_clock::time_point> lastDelivery_;
    std::stop_source waitStop_;
};

// The device link's C progress callback (device_set_transfer_progress); `context` is a
// TransferProgressRelay* kept alive by the caller for the whole installation.
void transferProgressTrampoline(uint32_t blocksSent, uint32_t blocksTotal, void* context);
