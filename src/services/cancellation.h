// The one cancellation error. Every asynchronous operation takes a std::stop_token and fails
// with CancellationError when its task was cancelled; callers tell it apart from every
// UpdaterError and never show it.
#pragma once

#include <exception>
#include <stop_token>

class CancellationError : public std::exception {
  public:
    const char* what() const noexcept override { return "cancelled"; }
};

inline void throwIfCancelled(const std::stop_token& stop) {
    if (stop.stop_requested()) throw CancellationError();
}
