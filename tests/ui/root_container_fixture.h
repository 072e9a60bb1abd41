// Shared fixture of the flow controller's tests: a virtual headset on the simulated bus, a
// loopback firmware server (firmware and software manifests, images, installers), the
// services over it, stepped time for the controller and a holdable clock for the firmware
// services, and a controller whose way out of the process is recorded instead of taken.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "appupdate/app_update_service.h"
#include "firmware/firmware_update_manager.h"
#include "firmware/http_client.h"
#include "services/main_thread.h"
#include "services/service_clock.h"
#include "tests/firmware/firmware_test_server.h"
#include "tests/support/async_test_support.h"
#include "tests/ui/held_clock.h"
#include "ui/root_container_view.h"

inline void PrintTo(const DetectedDevice& device, std::ostream* os) {
    *os << "{0x" << std::hex << device.productId << std::dec << ", "
        << device.deviceName.toStdString() << ", " << device.displayName.toStdString() << ", "
        << (device.languageProfile == DeviceLanguageProfile::parLane ? "parLane" : "none") << ", "
        << device.currentVersion.toStdString() << "}";
}

inline void PrintTo(const UpdaterPopup& popup, std::ostream* os) {
    *os << popup.kind().toStdString();
    const QVariantMap map = popup.toVariantMap();
    for (const char* key : {"displayName", "version", "button"}) {
        const QString value = map.value(QString::fromLatin1(key)).toString();
        if (!value.isEmpty()) *os << " " << key << "=" << value.toStdString();
    }
}

namespace root_container_test {

using namespace std::chrono_literals;

// What the demo images install: v1.1.0build4, offered by the manifest as 1.1.0.
inline constexpr sim_firmware_version k1_1build4{1, 1, 2, 0, 4};

using async_test::waitUntil;

// Runs everything posted to the main thread so far (such as a button prompt).
inline void drainMainQueue() {
    bool reached = false;
    postToMainThread([&reached] { reached = true; });
    async_test::spinUntil([&reached] { return reached; });
}

// The controller's visible changes as text, in order: "screen firmwareDownloadView",
// "progress 5", "popup downloadFailed", "popup none".
class ViewTrace {
  public:
    explicit ViewTrace(RootContainerView& view) : view_(view) {
        QObject::connect(&view, &RootContainerView::currentScreenChanged, &context_,
                         [this] { events << "screen " + appScreenName(view_.currentScreen()); });
        QObject::connect(&view, &RootContainerView::updateProgressChanged, &context_, [this] {
            events << QStringLiteral("progress %1").arg(view_.updateProgress());
        });
        QObject::connect(&view, &RootContainerView::activePopupChanged, &context_, [this] {
            events << "popup " + (view_.activePopup() ? view_.activePopup()->kind()
                                                      : QStringLiteral("none"));
        });
    }
    // The events that start with `prefix`, without it.
    QStringList only(const QString& prefix) const {
        QStringList found;
        for (const QString& event : events) {
            if (event.startsWith(prefix + u' ')) found << event.mid(prefix.size() + 1);
        }
        return found;
    }

    QStringList events;

  private:
    RootContainerView& view_;
    QObject context_;
};

class RootContainerTest : public HeadsetTest {
  protected:
    RootContainerTest() {
        replug(defaultHeadset());
        server_.serveManifest("VX-E:1.1.0:en.img\n");
        server_.serveImage("en.img", 0x3350, k1_1build4);
        manager_ = std::make_shared<FirmwareUpdateManager>(
            FirmwareUpdateManager::makeDefault(server_.baseURL(), http_, deviceClock_));
    }
    ~RootContainerTest() override { shutDown(); }

    // VX-E, 0x3350, v1.0.0build1, language 1, back on the bus 100 ms after an installation.
    static VirtualHeadsetConfig defaultHeadset() {
        VirtualHeadsetConfig config;
        config.restartMs = 100;
        return config;
    }
    // The headset the check finds; it goes by its base model's name.
    static DetectedDevice vxE() {
        return DetectedDevice{0x3350, "VX-E", "VX-A", DeviceLanguageProfile::none, "v1.0.0build1"};
    }
    void replug(const VirtualHeadsetConfig& config) {
        headset_.reset();
        plug(config);
    }

    RootContainerEnvironment environment() {
        RootContainerEnvironment environment;
        environment.firmwareUpdateManager = manager_;
        environment.appUpdateService = std::make_shared<AppUpdateService>(
            server_.baseURL(), http_, QStringLiteral("1.0"),
            QString::fromLatin1(AppUpdateService::kProductName), downloads_.path());
        environment.clock = &viewClock_;
        environment.sessions = &sessions_;
        environment.version = QStringLiteral("1.0");
        environment.random = [this](uint64_t maxInclusive) {
            randomMaxima_.push_back(maxInclusive);
            return random_(maxInclusive);
        };
        environment.terminate = [this] { ++terminations_; };
        environment.revealInstaller = [this](const QString& path) { revealed_ << path; };
        environment.writeLine = [this](const QString& line) { lines_ << line; };
        return environment;
    }
    RootContainerView& view() {
        if (!view_) view_ = std::make_unique<RootContainerView>(environment());
        return *view_;
    }
    // Destroys the controller and waits until every task it started has ended and the
    // firmware session it held is released.
    void shutDown() {
        deviceClock_.open();
        if (!view_) return;
        const std::weak_ptr<const void> tasks = view_->taskTracker();
        view_.reset();
        async_test::spinUntil([&] { return tasks.expired() && !sessions_.currentSession(); });
    }

    // Starts `action` from the home screen with the headset plugged in and runs the loading
    // screen's task to its end.
    void check(HomeStartAction action = HomeStartAction::firmwareUpdate) {
        view().startFlow(action);
        ASSERT_EQ(view().currentScreen(), AppScreen::loadingView);
        view().startLoadingCheck();
        ASSERT_TRUE(waitUntil([this] { return view().currentScreen() != AppScreen::loadingView; }))
            << "the loading screen stayed";
    }
    // The firmware update screen of a headset with an update.
    void reachUpdateScreen() {
        check();
        ASSERT_EQ(view().currentScreen(), AppScreen::firmwareUpdateView);
    }
    bool waitForScreen(AppScreen screen) {
        return waitUntil([&] { return view().currentScreen() == screen; });
    }

    FirmwareTestServer server_;
    std::shared_ptr<HttpClient> http_ = std::make_shared<HttpClient>();
    HeldClock deviceClock_;
    SteppingClock viewClock_;
    FirmwareOperationCoordinator sessions_;
    std::shared_ptr<FirmwareUpdateManager> manager_;
    QTemporaryDir downloads_;

    // The middle of the range unless a test decides: the loading screen's minimum is 0.75 s,
    // and the install phase moves on every tick.
    std::function<uint64_t(uint64_t)> random_ = [](uint64_t maxInclusive) {
        return maxInclusive / 2;
    };
    std::vector<uint64_t> randomMaxima_;
    int terminations_ = 0;
    QStringList revealed_;
    QStringList lines_;
    std::unique_ptr<RootContainerView> view_;
};

}  // namespace root_container_test
