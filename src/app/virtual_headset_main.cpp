// halvik-virtual-headset: virtual headsets as real HID devices of the running kernel, through
// /dev/uhid, for the updater's programs to find and update as they would a headset on USB.
#include <unistd.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "app/cli_exit_codes.h"
#include "sim/uhid_headset.h"
#include "sim/virtual_headset.h"
#include "sim/virtual_headset_options.h"

namespace {

std::mutex output_lock;

void say(const std::string& line) {
    std::lock_guard lock(output_lock);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void complain(const std::string& line) {
    std::lock_guard lock(output_lock);
    std::fprintf(stderr, "halvik-virtual-headset: %s\n", line.c_str());
}

QString help_text() {
    return QStringLiteral(
               "Plugs virtual headsets into this computer's HID stack through /dev/uhid, until\n"
               "SIGINT or SIGTERM. The updater's programs find and update them as real\n"
               "headsets. Each --uhid DEVICE is one headset; DEVICE is a product ID and\n"
               "options, e.g. 0x3350,version=1.0.0build1,restart=3s:\n") +
           QString::fromStdString(virtualHeadsetOptionsHelp());
}

struct Headset {
    std::string label;
    std::unique_ptr<VirtualHeadset> model;
    std::unique_ptr<UhidHeadset> bridge;
};

// Labels lines by product ID, and by position when several headsets are plugged in.
std::string label_of(const VirtualHeadsetConfig& config, size_t index, size_t count) {
    // Formatted in one piece: GCC 12 at -O3 takes "#" + std::string for an overlapping copy
    // (-Wrestrict).
    char label[48];
    if (count > 1) {
        std::snprintf(label, sizeof(label), "#%zu 0x%04X", index + 1, config.productId);
    } else {
        std::snprintf(label, sizeof(label), "0x%04X", config.productId);
    }
    return label;
}

}  // namespace

int main(int argc, char** argv) {
    // Blocked before any thread starts, so that every thread inherits the mask and the
    // signals wait for sigwait below.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halvik-virtual-headset"));
    QCommandLineParser parser;
    parser.setApplicationDescription(help_text());
    parser.addHelpOption();
    const QCommandLineOption uhid(QStringLiteral("uhid"),
                                  QStringLiteral("Plug in a virtual headset described by DEVICE."),
                                  QStringLiteral("DEVICE"));
    parser.addOption(uhid);
    parser.process(app);

    const QStringList descriptions = parser.values(uhid);
    if (descriptions.isEmpty() || !parser.positionalArguments().isEmpty()) {
        complain("give one --uhid DEVICE for each headset (see --help)");
        return kExitUsage;
    }
    std::vector<VirtualHeadsetConfig> configs;
    for (const QString& description : descriptions) {
        auto parsed = parseVirtualHeadsetOptions(description.toStdString());
        if (const auto* error = std::get_if<VirtualHeadsetOptionsError>(&parsed)) {
            complain("--uhid: " + error->message);
            return kExitUsage;
        }
        configs.push_back(std::get<VirtualHeadsetConfig>(parsed));
    }

    std::vector<Headset> headsets(configs.size());
    for (size_t i = 0; i < configs.size(); ++i) {
        Headset& h = headsets[i];
        h.label = label_of(configs[i], i, configs.size());
        configs[i].keepRequests = false;  // it serves until stopped
        // Serial numbers and ports of their own, apart from those of another run's headsets.
        const std::string own = std::to_string(::getpid()) + "-" + std::to_string(i + 1);
        if (!configs[i].serial) configs[i].serial = "VH" + own;
        if (!configs[i].port) configs[i].port = "usb-vh" + own + "/input0";
        h.model = std::make_unique<VirtualHeadset>(configs[i]);
        UhidSetup setup;
        setup.tag = "#" + own;
        setup.onNode = [label = h.label](const std::string& node) {
            say(label + (node.empty() ? " left the bus" : " on " + node));
        };
        auto bridge = UhidHeadset::create(*h.model, std::move(setup));
        if (const auto* error = std::get_if<std::string>(&bridge)) {
            complain(*error);
            return kExitFailed;
        }
        h.bridge = std::move(std::get<std::unique_ptr<UhidHeadset>>(bridge));
    }

    int signal = 0;
    sigwait(&stop_signals, &signal);
    // Bridges go first: each destroys its kernel device while its headset still exists.
    for (Headset& h : headsets) {
        h.bridge.reset();
    }
    return kExitOk;
}
