// Carries a button-prompt handler through the device link's C callback for one installation.
#pragma once

#include <functional>
#include <memory>

// The headset button an installation can ask the person to press and hold.
enum class UpdateButton { phone, minus };

// true: the headset waits for a button press; false: the wait is over. Called on the thread
// running the installation; the handler moves to its own thread before touching UI state.
using ButtonPromptHandler = std::function<void(bool active)>;

class ButtonPromptCallbackContext final
    : public std::enable_shared_from_this<ButtonPromptCallbackContext> {
  public:
    // The context is destroyed on the main thread, whichever thread drops the last reference.
    static std::shared_ptr<ButtonPromptCallbackContext> create(ButtonPromptHandler handler);

    const ButtonPromptHandler& handler() const { return handler_; }

  private:
    explicit ButtonPromptCallbackContext(ButtonPromptHandler handler)
        : handler_(std::move(handler)) {}
    ButtonPromptHandler handler_;
};

// The fixed C callback given to the device link; `context` is a ButtonPromptCallbackContext*
// (or null, which does nothing). Keeps the context alive while the handler runs.
void buttonPromptTrampoline(bool active, void* context);
