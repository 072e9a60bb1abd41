#include "services/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// The callables travel through this queue, not through Qt's event queue: Qt's locks are
// invisible to the thread sanitizer, this mutex is not. Qt only carries a capture-less wake-up.
struct MainQueue {
    std::mutex mutex;
    std::vector<std::function<void()>> pending;  // guarded by mutex
    bool wakeUpPosted = false;                   // guarded by mutex
};

MainQueue& mainQueue() {
    static MainQueue queue;
    return queue;
}

// Runs what was queued before this turn began. Callables posted while it runs wait for a
// later turn, so a chain of posts cannot starve timers and other events.
void runQueued() {
    MainQueue& queue = mainQueue();
    std::vector<std::function<void()>> batch;
    {
        const std::lock_guard lock(queue.mutex);
        batch.swap(queue.pending);
        queue.wakeUpPosted = false;
    }
    for (auto& fn : batch)
        fn();
}

}  // namespace

void postToMainThread(std::function<void()> fn) {
    MainQueue& queue = mainQueue();
    bool wakeUp = false;
    {
        const std::lock_guard lock(queue.mutex);
        queue.pending.push_back(std::move(fn));
        wakeUp = !std::exchange(queue.wakeUpPosted, true);
    }
    if (wakeUp) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { runQueued(); }, Qt::QueuedConnection);
    }
}

bool onMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}
