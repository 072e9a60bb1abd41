#include "services/button_prompt_callback_context.h"

#include <QCoreApplication>

#include "services/main_thread.h"

std::shared_ptr<ButtonPromptCallbackContext> ButtonPromptCallbackContext::create(
    ButtonPromptHandler handler) {
    // The handler may hold objects that belong to the main thread (signal targets, UI state),
    // so their destructors must run there even when the installation ends on a worker.
    return std::shared_ptr<ButtonPromptCallbackContext>(
        new ButtonPromptCallbackContext(std::move(handler)), [](ButtonPromptCallbackContext* c) {
            // Without an application there is no main loop to hand the destruction to.
            if (onMainThread() || QCoreApplication::instance() == nullptr) {
                delete c;
            } else {
                postToMainThread([c] { delete c; });
            }
        });
}

void buttonPromptTrampoline(bool active, void* context) {
    if (context == nullptr) return;
    auto* raw = static_cast<ButtonPromptCallbackContext*>(context);
    // A context not (or no longer) owned by a shared_ptr has nobody to keep it alive.
    const std::shared_ptr<ButtonPromptCallbackContext> self = raw->weak_from_this().lock();
    if (!self || !self->handler()) return;
    // The device link is between this call and the installation's caller; an exception
    // unwinding through it would leave its per-thread prompt hook pointing at this context.
    try {
        self->handler()(active);
    } catch (...) {
    }
}
