#include "transfer_progress.h"

#include <QCoreApplication>

#include "main_thread.h"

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
    {
        const std::lock_guard lock(mutex_);
        if (finished_) return;
        pending_ = progress;
        if (posted_) return;
        posted_ = true;
    }
    postToMainThread([weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->deliver();
    });
}

void TransferProgressRelay::deliver() {
    std::optional<TransferProgress> progress;
    const auto now = clock_->now();
    {
        const std::lock_guard lock(mutex_);
        posted_ = false;
        if (finished_ || waiting_ || !pending_) return;
        if (lastDelivery_ && now - *lastDelivery_ < kMinInterval) {
            waiting_ = true;
        } else {
            progress.swap(pending_);
            lastDelivery_ = now;
        }
    }
    if (!progress) {
        deliverLater(std::chrono::duration_cast<std::chrono::milliseconds>(kMinInterval -
                                                                           (now - *lastDelivery_)));
        return;
    }
    if (handler_) handler_(*progress);
}

void TransferProgressRelay::deliverLater(std::chrono::milliseconds wait) {
    // Keeps the relay alive until the wait ends; finish() cuts the wait short.
    [](std::shared_ptr<TransferProgressRelay> self, std::chrono::milliseconds wait,
       std::stop_token stop) -> QCoro::Task<> {
        co_await self->clock_->sleep(wait, stop);
        {
            const std::lock_guard lock(self->mutex_);
            self->waiting_ = false;
        }
        self->deliver();
    }(shared_from_this(), wait, waitStop_.get_token());
}

void TransferProgressRelay::finish() {
    std::optional<TransferProgress> progress;
    {
        const std::lock_guard lock(mutex_);
        if (finished_) return;
        finished_ = true;
        progress.swap(pending_);
    }
    waitStop_.request_stop();
    if (progress && handler_) handler_(*progress);
}

void transferProgressTrampoline(uint32_t blocksSent, uint32_t blocksTotal, void* context) {
    if (context == nullptr) return;
    static_cast<TransferProgressRelay*>(context)->report({blocksSent, blocksTotal});
}
