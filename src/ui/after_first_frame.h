// Work that the first screen does not need waits until that screen is drawn: whatever it
// loads (the network stack, more font faces) then no longer delays the window or adds to its
// memory before the person sees it.
#pragma once

#include <functional>

class QObject;
class QQuickWindow;

// Runs `work` once on `context`'s thread, after `window` has shown its first frame. Nothing runs
// when `context` or the window goes first.
void afterFirstFrame(QQuickWindow& window, QObject& context, std::function<void()> work);
