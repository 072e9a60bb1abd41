// The main executor is the Qt main thread's event loop. Work from other threads (worker
// results, stop callbacks, late destructions) reaches it through here.
#pragma once

#include <functional>

// Runs `fn` on the main thread's event loop, later, never inline. Safe from any thread; the
// QCoreApplication must exist.
void postToMainThread(std::function<void()> fn);

bool onMainThread();
