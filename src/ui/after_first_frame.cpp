#include "ui/after_first_frame.h"

#include <QObject>
#include <QQuickWindow>
#include <utility>

void afterFirstFrame(QQuickWindow& window, QObject& context, std::function<void()> work) {
    // frameSwapped may come from the render thread, and comes with every frame: the queued
    // call brings it to `context`'s thread, and the first one empties `work` and lets the
    // receiver (with the connection) go.
    auto* receiver = new QObject(&context);
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, receiver,
        [receiver, work = std::move(work)]() mutable {
            if (!work) return;  // a frame queued before the first one ran
            const std::function<void()> run = std::exchange(work, nullptr);
            receiver->deleteLater();
            run();
        },
        Qt::QueuedConnection);
}
