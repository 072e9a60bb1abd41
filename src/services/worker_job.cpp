#include "services/worker_job.h"

#include <QThreadPool>
#include <deque>
#include <mutex>

namespace worker_job_detail {

namespace {

// The jobs travel through this queue, not through the pool's: the pool's locks are invisible
// to the thread sanitizer, this mutex is not. Each start() carries a capture-less runnable
// that takes exactly one job.
struct PoolQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;  // guarded by mutex
};

PoolQueue& poolQueue() {
    static PoolQueue queue;
    return queue;
}

void runOneJob() {
    PoolQueue& queue = poolQueue();
    std::function<void()> job;
    {
        const std::lock_guard lock(queue.mutex);
        job = std::move(queue.jobs.front());
        queue.jobs.pop_front();
    }
    job();
}

}  // namespace

void startOnPool(std::function<void()> runnable) {
    PoolQueue& queue = poolQueue();
    {
        const std::lock_guard lock(queue.mutex);
        queue.jobs.push_back(std::move(runnable));
    }
    QThreadPool::globalInstance()->start([] { runOneJob(); });
}

}  // namespace worker_job_detail

void finishWorkerJobs() {
    QThreadPool::globalInstance()->waitForDone();
}
