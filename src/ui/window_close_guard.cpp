#include "ui/window_close_guard.h"

#include <QCloseEvent>
#include <QWindow>

WindowCloseGuard::WindowCloseGuard(QWindow& window, std::function<bool()> closeAllowed)
    : QObject(&window), closeAllowed_(std::move(closeAllowed)) {
    window.installEventFilter(this);
}

bool WindowCloseGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close || closeAllowed_()) {
        return QObject::eventFilter(watched, event);
    }
    // An ignored close event is how Qt tells the platform that the window stays.
    event->ignore();
    ++refusals_;
    Q_EMIT closeRefused();
    return true;
}
