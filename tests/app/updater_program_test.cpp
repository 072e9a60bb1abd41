// The window's program as a person starts it: its command line, its refusals before any
// window opens, and a whole start to the first frame on the offscreen platform.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/command_run.h"

namespace {

// Runs halvik-updater with `arguments` under `environment` (assignments for env(1)).
CommandRun runProgram(const std::string& environment, const std::string& arguments) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                environment + " " + HALVIK_UPDATER_PATH + " " + arguments;
    return runCommand(command);
}

TEST(UpdaterProgramTest, CommandLineMistakesAreRefusedBeforeAnyWindow) {
    struct Case {
        const char* environment;
        const char* arguments;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"", "--help", 0, "Usage: halvik-updater [OPTIONS]"},
        {"", "--version", 0, "halvik-updater " HALVIK_PROJECT_VERSION "\n"},
        {"", "--simulate", 2, "halvik-updater: missing value after '--simulate'"},
        // Qt's own options are its, even where they hold the letters of ours (-v, -h).
        {"", "-platform offscreen -platformtheme x -reverse --bogus", 2,
         "halvik-updater: unknown option '--bogus'"},
        {"QT_QPA_PLATFORM=offscreen", "stray", 2, "halvik-updater: unexpected argument 'stray'"},
        {"QT_QPA_PLATFORM=offscreen", "--simulate=0x3350,warp=9", 2, "halvik-updater: --simulate"},
        {"HALVIK_UPDATER_SERVER=ftp://mirror", "", 2,
         "halvik-updater: HALVIK_UPDATER_SERVER: unsupported scheme ftp"},
        {"", "", 1, "halvik-updater: no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"QT_QPA_PLATFORM=offscreen", "--bogus", 2, "halvik-updater: unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.environment) + " " + c.arguments);
        const CommandRun run = runProgram(c.environment, c.arguments);
        EXPECT_EQ(run.exit_code, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}

TEST(UpdaterProgramTest, StartsToItsFirstFrameOffscreen) {
    // No server answers on port 9: the self-update check fails quietly in the background.
    const CommandRun run = runProgram(
        "QT_QPA_PLATFORM=offscreen HALVIK_UPDATER_EXIT_AFTER_FIRST_FRAME=1 "
        "HALVIK_UPDATER_SERVER=http://127.0.0.1:9",
        "--simulate 0x3350,version=1.0.0build1");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("first frame"), std::string::npos) << run.output;
}

}  // namespace
