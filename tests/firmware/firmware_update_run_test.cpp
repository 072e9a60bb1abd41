// The order of an update run against the virtual headset and a loopback firmware server:
// session, manifest when needed, download, installation and verification, the session's
// release on every way out, and the stage a failure belongs to.

#include "firmware/firmware_update_run.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <stop_token>

#include "firmware/http_client.h"
#include "services/cancellation.h"
#include "services/firmware_update_workflow_error.h"
#include "tests/firmware/firmware_test_server.h"
#include "tests/support/async_test_support.h"
#include "tests/support/fake_logind.h"

namespace {

using Workflow = FirmwareUpdateWorkflowError;
// Every image the server below hands out carries this version. After a good install the headset
// reports it, and the run's verified version is its string form "v1.1.0build4".
constexpr sim_firmware_version k1_1build4{1, 1, 2, 0, 4};  // v1.1.0build4

// Each test starts with the virtual headset plugged in and a loopback server holding a two-line
// manifest and two images. The runs are built against the real manager over that server, so the
// whole path from request to headset is exercised.
class FirmwareUpdateRunTest : public HeadsetTest {
  protected:
    // A restart of 100 ms keeps each installation short. device_ describes the same product id and
    // version the virtual headset reports. The two images share product and version and differ
    // only in their last argument, so which file was fetched shows in the server's targets.
    FirmwareUpdateRunTest() {
        VirtualHeadsetConfig config;  // VX-E, 0x3350, v1.0.0build1
        config.restartMs = 100;
        device_ =
            DetectedDevice{0x3350, "VX-E", "VX-E", DeviceLanguageProfile::none, "v1.0.0build1"};
        plug(config);
        server_.serveManifest("VX-E:1.1.0:English:en.img\nVX-E:1.1.0:French:fr.img\n");
        server_.serveImage("en.img", 0x3350, k1_1build4, 0x31);
        server_.serveImage("fr.img", 0x3350, k1_1build4, 0x32);
    }
    // The coordinator is shared by every test. A session still held here would make the next
    // test's run fail with OperationInProgress, so the test does not end until the session is
    // gone.
    ~FirmwareUpdateRunTest() override {
        // The session is released on the next turn of the event loop.
        async_test::spinUntil(
            [] { return !FirmwareOperationCoordinator::shared().currentSession(); });
    }

    // Stands in for the result of an earlier update check. Because a result is given, the run
    // downloads straight from the fixture server and never asks for the manifest.
    FirmwareUpdateInfo checkedInfo(const char* file = "en.img") {
        FirmwareUpdateInfo info;
        info.isFoundOnServer = true;
        info.version = "1.1.0";
        info.fileName = file;
        info.downloadBaseURL = server_.baseURL();
        return info;
    }
    // Each hook appends one entry to events_, so a test can compare the order of the stages as one
    // list. afterInstall also records whether the coordinator still holds a session at that
    // moment, by appending " in the session".
    FirmwareUpdateRunHooks recordingHooks() {
        FirmwareUpdateRunHooks hooks;
        hooks.downloadStarted = [this] { events_ << "download"; };
        hooks.manifestFetched = [this](const FirmwareUpdateInfo& info) {
            events_ << "manifest " + info.fileName;
        };
        hooks.beforeInstall = [this](std::stop_token) -> QCoro::Task<> {
            events_ << "install";
            co_return;
        };
        hooks.verifying = [this] { events_ << "verify"; };
        hooks.afterInstall = [this](FirmwareUpdateInfo installed,
                                    std::stop_token) -> QCoro::Task<> {
            const bool held = FirmwareOperationCoordinator::shared().currentSession().has_value();
            events_ << "installed " + installed.version + (held ? " in the session" : "");
            co_return;
        };
        return hooks;
    }
    // The ButtonPromptHandler is left empty. The virtual headset's installations here finish
    // without the run showing any prompt.
    std::unique_ptr<FirmwareUpdateRun> makeRun(std::optional<FirmwareUpdateInfo> info) {
        return std::make_unique<FirmwareUpdateRun>(manager_, device_, std::move(info),
                                                   ButtonPromptHandler{}, recordingHooks());
    }

    // The declaration order matters: manager_ is built from server_, http_ and serviceClock_, so
    // those three must be declared above it to be constructed first.
    FirmwareTestServer server_;
    std::shared_ptr<HttpClient> http_ = std::make_shared<HttpClient>();
    SteppingClock serviceClock_;
    FirmwareUpdateManager manager_ =
        FirmwareUpdateManager::makeDefault(server_.baseURL(), http_, serviceClock_);
    DetectedDevice device_;
    QStringList events_;
    // Shared by the run and the test. The keep-awake test replaces it for each case, because a
    // stop, once requested, stays requested.
    std::stop_source stop_;
};

// The French image is named even though English comes first in the manifest. The run takes the
// file from the check result as given.
TEST_F(FirmwareUpdateRunTest, InstallsTheSelectedImageAndVerifiesItsVersion) {
    auto run = makeRun(checkedInfo("fr.img"));
    // The session is still held when the outcome arrives: a task of its own releases it.
    bool heldAtTheEnd = false;
    // This looks at the session right after the run's result arrives, before the event loop turns
    // again, which is the only window in which the session is still held.
    auto runAndLook = [&]() -> QCoro::Task<FirmwareUpdateInfo> {
        FirmwareUpdateInfo info = co_await run->run(stop_.get_token());
        heldAtTheEnd = FirmwareOperationCoordinator::shared().currentSession().has_value();
        co_return info;
    };
    const FirmwareUpdateInfo installed = async_test::run(runAndLook());
    EXPECT_TRUE(heldAtTheEnd);

    EXPECT_EQ(installed.fileName, "fr.img");
    EXPECT_EQ(headset().currentVersion(), k1_1build4);
    EXPECT_EQ(headset().receivedSection(0).size(), test_firmware(1500, k1_1build4).size());
    EXPECT_EQ(events_,
              (QStringList{"download", "install", "verify", "installed 1.1.0 in the session"}));
    EXPECT_EQ(run->verifiedVersion(), "v1.1.0build4");
    // Only the image was fetched. The manifest was skipped because a check result was supplied.
    EXPECT_EQ(server_.targets(), QList<QByteArray>{"/halvikbluetoothmanager/fr.img"});
    ASSERT_TRUE(run->downloaded());
    EXPECT_EQ(run->downloaded()->productId, 0x3350);
    EXPECT_EQ(run->downloaded()->fileName, "fr.img");
    EXPECT_EQ(run->downloaded()->version, "1.1.0");
    // After a successful run the stage stays at the last one reached, installation, rather than
    // moving to a separate done value.
    EXPECT_EQ(run->stage(), FirmwareUpdateStage::installation);
}

// The "download" event comes before "manifest", so downloadStarted fires before the manifest is
// fetched. With the device's language profile set to none, the en.img line of the manifest is the
// one taken.
TEST_F(FirmwareUpdateRunTest, WithoutACheckResultTheRunFetchesTheManifestFirst) {
    auto run = makeRun(std::nullopt);
    async_test::run(run->run(stop_.get_token()));
    EXPECT_EQ(events_, (QStringList{"download", "manifest en.img", "install", "verify",
                                    "installed 1.1.0 in the session"}));
    EXPECT_EQ(server_.targets(), (QList<QByteArray>{"/halvikbluetoothmanager/Firmware",
                                                    "/halvikbluetoothmanager/en.img"}));
}

// Each case builds its own server and manager. Breaking a route therefore never touches the
// fixture's server_, and each case starts with a working manifest and image before breakIt spoils
// one of them.
TEST_F(FirmwareUpdateRunTest, FailuresKeepTheirErrorAndTellTheirStage) {
    struct Case {
        const char* name;
        std::function<void(FirmwareTestServer&)> breakIt;
        bool withCheckResult;
        QString description;
        FirmwareUpdateStage stage;
    };
    const Case cases[] = {
        {"manifest fetch", [](FirmwareTestServer& s) { s.serve("Firmware", "", 503); }, false,
         "Server error: 503", FirmwareUpdateStage::manifestFetch},
        {"download", [](FirmwareTestServer& s) { s.serve("en.img", "", 404); }, true,
         "Server error: 404", FirmwareUpdateStage::download},
        {"empty image", [](FirmwareTestServer& s) { s.serve("en.img", ""); }, true,
         "Downloaded firmware data is empty", FirmwareUpdateStage::download},
        {"installation", [](FirmwareTestServer& s) { s.serveImage("en.img", 0x5410, k1_1build4); },
         true, "Firmware product mismatch. Device: 0x3350, Image: 0x5410",
         FirmwareUpdateStage::installation},
    };
    // The manifest case runs without a check result so that the manifest is actually fetched. The
    // other cases pass one, so the failure lands in download or installation.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareTestServer server;
        server.serveManifest("VX-E:1.1.0:en.img\n");
        server.serveImage("en.img", 0x3350, k1_1build4);
        c.breakIt(server);
        FirmwareUpdateManager manager =
            FirmwareUpdateManager::makeDefault(server.baseURL(), http_, serviceClock_);
        std::optional<FirmwareUpdateInfo> info;
        if (c.withCheckResult) {
            info = checkedInfo();
            // checkedInfo() points at the fixture's server_. It is redirected to this case's
            // server so the broken route is the one requested.
            info->downloadBaseURL = server.baseURL();
        }
        FirmwareUpdateRun run(manager, device_, info, {});
        const auto error = async_test::failure<Workflow>(run.run(stop_.get_token()));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->description(), c.description);
        EXPECT_EQ(run.stage(), c.stage);
        // Each case waits until its session is released. Otherwise the next case's run would be
        // refused as an operation in progress instead of failing where it should.
        async_test::spinUntil(
            [] { return !FirmwareOperationCoordinator::shared().currentSession(); });
    }
    // The headset still runs its original v1.0.0build1, even after the product-mismatch case. That
    // case is refused before any firmware is applied.
    EXPECT_EQ(headset().currentVersion(), (sim_firmware_version{1, 0, 2, 0, 1}));
}

// A failed installation says, beside its message, what happened and which firmware the
// headset runs, for each failure the virtual headset can make.
TEST_F(FirmwareUpdateRunTest, AFailedInstallationSaysWhatStateTheHeadsetIsIn) {
    // fault edits the configuration before the headset is plugged, so each case starts a fresh
    // virtual headset that misbehaves in one way.
    struct Case {
        const char* name;
        void (*fault)(VirtualHeadsetConfig&);
        QString detail;
    };
    const Case cases[] = {
        {"unplugged at the first block", [](auto& c) { c.removeAtBlock = 1; },
         "The headset was unplugged before any firmware was written: it still runs 1.0.0."},
        {"unplugged at the last block", [](auto& c) { c.removeAtBlock = 2; },
         "The headset was unplugged before the new firmware was applied: it still runs 1.0.0."},
        {"never back after the restart", [](auto& c) { c.neverReturn = true; },
         "The firmware was written, but the headset did not come back within 2 minutes: unplug "
         "it and plug it in again, then check its version."},
        {"old version after the restart", [](auto& c) { c.returnOldVersion = true; },
         "The headset still reports 1.0.0 after the installation."},
        {"result lost, old version",
         [](auto& c) {
             c.silentCommand = 0x0A;
             c.returnOldVersion = true;
         },
         "The headset's answer about the installation was lost, and it reports 1.0.0 after it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualHeadsetConfig config;
        config.restartMs = 100;
        c.fault(config);
        plug(config);
        // manager_ and the fixture server are shared across cases. Only the headset differs, and
        // each error's detail is checked rather than its description.
        FirmwareUpdateRun run(manager_, device_, checkedInfo(), {});
        const auto error = async_test::failure<Workflow>(run.run(stop_.get_token()));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->detail(), c.detail);
        async_test::spinUntil(
            [] { return !FirmwareOperationCoordinator::shared().currentSession(); });
    }
}

// A session begun beforehand stands for another update already under way.
TEST_F(FirmwareUpdateRunTest, ASecondRunIsRefusedBeforeAnyDownload) {
    const QUuid held = async_test::run(FirmwareOperationCoordinator::shared().beginSession({}));
    auto run = makeRun(checkedInfo());
    const auto error = async_test::failure<Workflow>(run->run(stop_.get_token()));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->is<Workflow::OperationInProgress>());
    // The refusal is charged to the download stage, and it comes before the downloadStarted hook
    // fires and before any request reaches the server.
    EXPECT_EQ(run->stage(), FirmwareUpdateStage::download);
    EXPECT_TRUE(events_.isEmpty());
    EXPECT_TRUE(server_.targets().isEmpty());
    // The refused run never ends someone else's session.
    QCoreApplication::processEvents();
    EXPECT_EQ(FirmwareOperationCoordinator::shared().currentSession(), held);
    // The test ends the session itself so that the destructor's wait can finish.
    async_test::run(FirmwareOperationCoordinator::shared().endSession(held));
}

TEST_F(FirmwareUpdateRunTest, StoppingDuringTheDownloadEndsTheRunBeforeTheHeadsetIsTouched) {
    // The server receives the request for en.img but never answers it, so the run stays in its
    // download until stopped.
    server_.hold("en.img");
    auto run = makeRun(checkedInfo());
    async_test::Pending<FirmwareUpdateInfo> pending(run->run(stop_.get_token()));
    // The stop is requested only once the request has arrived, so it hits a download in flight and
    // not one yet to start.
    async_test::spinUntil([&] { return server_.targets().size() == 1; });
    stop_.request_stop();
    EXPECT_THROW(pending.get(), CancellationError);
    EXPECT_EQ(events_, QStringList{"download"});
    // A cancelled download never goes on to talk to the headset.
    EXPECT_TRUE(headset().requests().empty());
}

TEST_F(FirmwareUpdateRunTest, ASupersededSessionStopsTheRunLikeACancellation) {
    FirmwareUpdateRunHooks hooks = recordingHooks();
    // The hook runs as the download begins. It ends the run's session and opens a new one, the way
    // a second attempt would take over.
    hooks.downloadStarted = [] {
        // Another attempt took over: the session the run holds is no longer current.
        auto& sessions = FirmwareOperationCoordinator::shared();
        const QUuid current = *sessions.currentSession();
        async_test::run(sessions.endSession(current));
        async_test::run(sessions.beginSession({}));
    };
    FirmwareUpdateRun superseded(manager_, device_, checkedInfo(), {}, std::move(hooks));
    EXPECT_THROW(async_test::run(superseded.run(stop_.get_token())), CancellationError);
    // The takeover is noticed before the image request is sent, and the run ends with the same
    // CancellationError a stop would give.
    EXPECT_TRUE(server_.targets().isEmpty());
    const auto other = FirmwareOperationCoordinator::shared().currentSession();
    QCoreApplication::processEvents();
    // After an event-loop turn the newer session is still current, so the superseded run does not
    // release a session that is no longer its own.
    EXPECT_EQ(FirmwareOperationCoordinator::shared().currentSession(), other);
    // The test ends the newer session so that the destructor's wait can finish.
    async_test::run(FirmwareOperationCoordinator::shared().endSession(*other));
}

}  // namespace

// The computer is kept from sleeping and shutting down from the download to the run's end,
// and let go on every way out.
TEST_F(FirmwareUpdateRunTest, KeepsTheComputerAwakeForTheRunOnEveryWayOut) {
    const FakeLogind logind;
    ASSERT_TRUE(logind.running());
    // The inhibitor talks to the fake logind over its client connection, so every inhibit request
    // and lock is visible to the test through logind.
    const SleepInhibitor inhibitor(logind.clientConnection());
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void(QCoro::Task<FirmwareUpdateInfo>)> runIt;
    };
    // The order of the cases matters. The failure and cancellation cases rewrite the en.img route
    // on the shared server_, so success must run first, while the image is still served.
    const Case cases[] = {
        {"success", [] {},
         [](QCoro::Task<FirmwareUpdateInfo> run) { async_test::run(std::move(run)); }},
        {"failure", [this] { server_.serve("en.img", "", 404); },
         [](QCoro::Task<FirmwareUpdateInfo> run) {
             EXPECT_TRUE(async_test::failure<Workflow>(std::move(run)));
         }},
        {"cancellation", [this] { server_.hold("en.img"); },
         [this](QCoro::Task<FirmwareUpdateInfo> run) {
             async_test::Pending<FirmwareUpdateInfo> pending(std::move(run));
             async_test::spinUntil([&] { return !server_.targets().isEmpty(); });
             stop_.request_stop();
             EXPECT_THROW(pending.get(), CancellationError);
         }},
    };
    int calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cancellation case leaves its stop requested, so each case starts with a new source.
        stop_ = std::stop_source();
        c.prepare();
        // -1 shows that afterInstall never ran. Only the success case gets that far, so only it is
        // checked.
        int heldWhileInstalled = -1;
        FirmwareUpdateRunHooks hooks;
        hooks.afterInstall = [&](FirmwareUpdateInfo, std::stop_token) -> QCoro::Task<> {
            heldWhileInstalled = logind.locksHeld();
            co_return;
        };
        FirmwareUpdateRun run(manager_, device_, checkedInfo(), {}, std::move(hooks));
        run.keepAwakeWith(&inhibitor);
        c.runIt(run.run(stop_.get_token()));
        if (std::string(c.name) == "success") {
            EXPECT_EQ(heldWhileInstalled, 1);
        }
        // Each run makes exactly one new call to logind. Waiting for the count to reach calls + 1
        // also catches a run that asks twice.
        async_test::spinUntil([&] { return logind.calls().size() == calls + 1; });
        async_test::spinUntil([&] { return logind.locksHeld() == 0; });
        // Index 3 of an inhibit call is its mode. "block" holds off sleep and shutdown outright,
        // instead of only delaying them.
        EXPECT_EQ(logind.calls().back()[3], "block");
        ++calls;
        async_test::spinUntil(
            [] { return !FirmwareOperationCoordinator::shared().currentSession(); });
    }
}
