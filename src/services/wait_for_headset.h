// Waits for a headset on USB while the loading screen shows.
#pragma once

#include <QCoroTask>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>

#include "services/service_clock.h"

inline constexpr std::chrono::seconds kHeadsetWaitDeadline{30};
inline constexpr std::chrono::milliseconds kHeadsetPollInterval{500};

// Polls the device link for a connected product ID every 0.5 s for up to 30 s of wall-clock
// time; nothing when no headset appeared, or when `stop` was requested. Runs its polls on
// the calling (main) thread, outside the device I/O coordinator.
QCoro::Task<std::optional<uint16_t>> waitForHeadset(std::stop_token stop,
                                                    ServiceClock& clock = systemServiceClock());
