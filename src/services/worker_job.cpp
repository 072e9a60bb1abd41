#include "worker_job.h"

#include <QThreadPool>
#include <atomic>
#include <memory>

namespace worker_job_detail {

void startOnPool(std::function<void()> runnable) {
    // The release/acquire pair publishes the job's captures to the worker in a way the
    // thread sanitizer sees (the pool's own queue is not instrumented).
    struct Handover {
        std::function<void()> runnable;
        std::atomic<bool> published{false};
    };
    auto handover = std::make_shared<Handover>();
    handover->runnable = std::move(runnable);
    handover->published.store(true, std::memory_order_release);
    QThreadPool::globalInstance()->start([handover] {
        [[maybe_unused]] const bool published = handover->published.load(std::memory_order_acquire);
        auto job = std::move(handover->runnable);
        job();
    });
}

}  // namespace worker_job_detail
