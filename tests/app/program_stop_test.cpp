// How the programs stop when a person or the desktop asks them to (Ctrl-C, a logout's
// SIGTERM, a closed terminal's SIGHUP) at every stage of an update: a running device call
// always finishes, and the last lines say what the stop left behind. Real processes against
// a virtual headset and a loopback server that holds requests open.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/signalled_run.h"
#include "tests/app/stalling_http_server.h"
#include "tests/app/test_images.h"

namespace {

constexpr char kManifestPath[] = "/halvikbluetoothmanager/Firmware";
constexpr char kInterrupted[] = "Interrupted: letting the running device call finish...";
constexpr char kUnchanged[] = "Cancelled.\nNo update was started; the headset is unchanged.\n";
constexpr char kApplied[] =
    "Cancelled.\nThe firmware was applied but not verified: check the headset's version with "
    "'halvik-updater-cli info'.\n";

class CliStopTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // SIGQUIT is to dump core; none is wanted from the test.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        images_ = std::make_unique<TestImages>("halvik-stop-test-");
        images_->write("vx-e.img", {2, 0x3350});
    }
    static void TearDownTestSuite() { images_.reset(); }
    static std::string image() { return images_->path("vx-e.img"); }

    static SignalledRun cli(const std::vector<std::string>& args,
                            const std::vector<std::string>& environment, const SignalPlan& plan) {
        return runSignalled(HALVIK_CLI_PATH, args, environment, plan);
    }

    static std::unique_ptr<TestImages> images_;
};
std::unique_ptr<TestImages> CliStopTest::images_;

TEST_F(CliStopTest, CtrlCWhileTheNetworkIsAwaitedCancels) {
    const StallingHttpServer silent(std::map<std::string, std::string>{});
    struct Case {
        std::vector<std::string> args;
        std::string ending;
    };
    const Case cases[] = {
        {{"--simulate", "0x3360,version=1.0.0build1", "update"}, kUnchanged},
        {{"--simulate", "0x3360", "check"}, "Cancelled.\n"},
        {{"--simulate", "0x3360", "check", "--json"}, "\"case\": \"cancelled\""},
        {{"self-update", "--check"}, "Cancelled.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const int before = silent.stalled();
        const auto requested = [&](const std::string&) { return silent.stalled() > before; };
        const SignalledRun run = cli(c.args, {silent.environment()}, {SIGINT, requested});
        EXPECT_TRUE(run.signalled);
        EXPECT_EQ(run.exit_code, 130) << run.output;
        EXPECT_NE(run.output.find(c.ending), std::string::npos) << run.output;
        // No device call runs while the server is awaited.
        EXPECT_EQ(run.output.find(kInterrupted), std::string::npos) << run.output;
    }
}

TEST_F(CliStopTest, CtrlCDuringTheDownloadLeavesTheHeadsetAlone) {
    const StallingHttpServer server(
        std::map<std::string, std::string>{{kManifestPath, "VX-F:1.1.0:VX-F_1.1.0.img\n"}});
    const SignalledRun run =
        cli({"--simulate", "0x3360,version=1.0.0build1", "update"}, {server.environment()},
            {SIGINT, [&server](const std::string&) { return server.stalled() > 0; }});
    EXPECT_EQ(run.exit_code, 130) << run.output;
    EXPECT_NE(run.output.find("Downloading VX-F_1.1.0.img...\n"), std::string::npos) << run.output;
    EXPECT_TRUE(
        run.output.ends_with("Cancelled.\nThe download was stopped; the headset is unchanged.\n"))
        << run.output;
    EXPECT_EQ(run.output.find(kInterrupted), std::string::npos) << run.output;
}

// Each stop signal mid-installation: the transfer runs to its end, the version check after it
// is not started, and the tool says the image is on the headset but unverified.
TEST_F(CliStopTest, StopSignalsDuringTheInstallationLetItFinish) {
    struct Case {
        int signal;
        int exitCode;
    };
    for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
        SCOPED_TRACE(c.signal);
        const SignalledRun run = cli({"--simulate", "0x3350,latency=30ms,restart=300ms", "flash",
                                      image(), "--expect-version", "1.1.0"},
                                     {}, {c.signal, onOutput("  Installing ")});
        EXPECT_EQ(run.exit_code, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(kInterrupted), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("  Installing  100%"), std::string::npos) << run.output;
        EXPECT_TRUE(run.output.ends_with(kApplied)) << run.output;
        EXPECT_EQ(run.output.find("Reading the installed version"), std::string::npos);
    }
}

TEST_F(CliStopTest, CtrlCAfterTheApplyStopsTheVersionCheck) {
    // The headset restarts after the apply while no device call runs.
    const SignalledRun run =
        cli({"--simulate", "0x3350,restart=300ms", "flash", image(), "--expect-version", "1.1.0"},
            {}, {SIGINT, onOutput("Reading the installed version back")});
    EXPECT_EQ(run.exit_code, 130) << run.output;
    EXPECT_EQ(run.output.find(kInterrupted), std::string::npos) << run.output;
    EXPECT_TRUE(run.output.ends_with(kApplied)) << run.output;
}

TEST_F(CliStopTest, SigquitStillEndsTheProcessAtOnce) {
    const SignalledRun run = cli({"--simulate", "0x3350,latency=30ms", "flash", image()}, {},
                                 {SIGQUIT, onOutput("  Installing ")});
    EXPECT_EQ(run.term_signal, SIGQUIT) << run.output;
    EXPECT_EQ(run.output.find("Applying the firmware"), std::string::npos) << run.output;
}

}  // namespace
