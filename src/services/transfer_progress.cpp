#include "services/transfer_progress.h"

#include <QCoreApplication>

#include "services/main_thread.h"

std::shared_ptr<TransferProgressRelay> TransferProgressRelay::create(
    TransferProgressHandler handler, ServiceClock& clock) {
    return std::shared_ptr<TransferProgressRelay>(
        new TransferProgressRelay(std::move(handler), clock), [](TransferProgressRelay* relay) {
            if (onMainThread() || QCoreApplication::instance() == nullptr) {
                delete relay;
            } else {
                postToMainThread([relay] { delete relay; });
            }
        });
}

void TransferProgressRelay::report(TransferProgress progress) {
    if (finished_.load()) return;
    // One writer at a time: a sequence count around the two values, odd while they change.
    // Every access is sequentially consistent (no fences: ThreadSanitizer does not model
    // them), so a read that sees a new value also sees the count moved.
    const uint64_t sequence = sequence_.load();
    sequence_.store(sequence + 1);
    done_.store(progress.done);
    total_.store(progress.total);
    sequence_.store(sequence + 2);
    // A delivery that clears `scheduled_` and then finds no fresh figure cannot miss this one:
    // this report then sees `scheduled_` clear and posts again.
    fresh_.store(true);
    if (scheduled_.exchange(true)) return;
    wakeUps_.fetch_add(1, std::memory_order_relaxed);
    postToMainThread([weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->deliver();
    });
}

std::optional<TransferProgress> TransferProgressRelay::takeFresh() {
    if (!fresh_.exchange(false)) return std::nullopt;
    for (;;) {
        const uint64_t before = sequence_.load();
        const TransferProgress progress{done_.load(), total_.load()};
        if (before % 2 == 0 && sequence_.load() == before) return progress;
    }
}

void TransferProgressRelay::deliver() {
    if (finished_.load()) return;
    const auto now = clock_->now();
    if (lastDelivery_ && now - *lastDelivery_ < kMinInterval) {
        // Still scheduled: the reports meanwhile only store their figures.
        deliverLater(std::chrono::duration_cast<std::chrono::milliseconds>(kMinInterval -
                                                                           (now - *lastDelivery_)));
        return;
    }
    scheduled_.store(false);
    const std::optional<TransferProgress> progress = takeFresh();
    if (!progress) return;
    lastDelivery_ = now;
    if (handler_) handler_(*progress);
}

void TransferProgressRelay::deliverLater(std::chrono::milliseconds wait) {
    // Keeps the relay alive until the wait ends; finish() cuts the wait short.
    [](std::shared_ptr<TransferProgressRelay> self, std::chrono::milliseconds wait,
       std::stop_token stop) -> QCoro::Task<> {
        co_await self->clock_->sleep(wait, stop);
        self->deliver();
    }(shared_from_this(), wait, waitStop_.get_token());
}

void TransferProgressRelay::finish() {
    if (finished_.exchange(true)) return;
    waitStop_.request_stop();
    const std::optional<TransferProgress> progress = takeFresh();
    if (progress && handler_) handler_(*progress);
}

void transferProgressTrampoline(uint32_t blocksSent, uint32_t blocksTotal, void* context) {
    if (context == nullptr) return;
    static_cast<TransferProgressRelay*>(context)->report({blocksSent, blocksTotal});
}
