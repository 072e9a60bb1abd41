// Advice the command-line tool prints under the error line of some device failures: the
// error texts stay as they are, the hint says what they mean for the person at the desk.
#pragma once

#include <exception>
#include <optional>
#include <string>

// The hint line for this error, or nothing:
// - "Unable to read" (-6) from an installation: the headset did not answer in time;
// - "Device not found" (-1) after a restart: the headset did not come back, or a different
//   headset answered in its place.
std::optional<std::string> deviceFailureHint(const std::exception& error);
