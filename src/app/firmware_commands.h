// The command-line tool's firmware commands: the firmware check and a whole update run, as
// the updater performs them, against the firmware server.
#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <stop_token>

#include "app/cli_stop.h"
#include "firmware/firmware_update_manager.h"
#include "services/sleep_inhibitor.h"

// The last line of an installation that was verified, `flash` and `update` alike: the version
// as the headset reported it.
void printVerifiedVersion(const QString& version);

class FirmwareCommands {
  public:
    // `stop` is told how far an update has come; `keepAwake` keeps the computer from sleeping
    // during one.
    FirmwareCommands(const FirmwareUpdateManager& manager, CliStop& stop,
                     const SleepInhibitor& keepAwake)
        : manager_(manager), stop_(stop.token()), progress_(stop), keepAwake_(keepAwake) {}

    // Prints the headset, installed and offered versions, whether an update is available and
    // the language choices; with `json`, one JSON object instead (also for a failure).
    QCoro::Task<int> check(bool json);
    // The check, then an update run with the chosen language's image (by key or display
    // name; the first choice when none is named). A firmware older than the installed one is
    // refused unless `allowOlder`.
    QCoro::Task<int> update(std::optional<QString> language, bool allowOlder);

  private:
    const FirmwareUpdateManager& manager_;
    std::stop_token stop_;
    CliStop& progress_;
    const SleepInhibitor& keepAwake_;
};
