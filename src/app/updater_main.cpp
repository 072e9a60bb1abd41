// halvik-updater: the updater's window. With --simulate it talks to a virtual headset instead
// of USB; HALVIK_UPDATER_SERVER points it at another firmware server (such as the demo
// server of halvik-updater-cli serve-demo).
//
// HALVIK_UPDATER_EXIT_AFTER_FIRST_FRAME=1 is for the start-up benchmark: the process prints
// how long it took from its start to the window's first frame and its resident memory, then
// exits.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/cli_exit_codes.h"
#include "app/command_line_answers.h"
#include "app/first_frame_report.h"
#include "app/logging_categories.h"
#include "app/simulated_headset.h"
#include "app/single_instance.h"
#include "app/stop_signals.h"
#include "appupdate/app_update_service.h"
#include "firmware/firmware_server.h"
#include "firmware/firmware_update_manager.h"
#include "firmware/http_client.h"
#include "services/sleep_inhibitor.h"
#include "services/worker_job.h"
#include "sim/virtual_headset_options.h"
#include "ui/after_first_frame.h"
#include "ui/application_icon.h"
#include "ui/qml_registration.h"
#include "ui/resource_fonts.h"
#include "ui/root_container_view.h"
#include "ui/ui_translations.h"
#include "ui/updater_window.h"
#include "ui/window_stop.h"

namespace {

constexpr char kProgram[] = "halvik-updater";

const QString kHelpText = QStringLiteral(
    "Usage: halvik-updater [OPTIONS]\n"
    "\n"
    "Opens the updater's window: it recognises the headset on USB, shows the firmware the\n"
    "server offers for it and installs it.\n"
    "\n"
    "Options:\n"
    "  --simulate DEVICE  use a virtual headset instead of USB,\n"
    "                     e.g. 0x3350,version=1.0.0build1,restart=2s\n"
    "  -v, --verbose      print diagnostics on standard error\n"
    "  -h, --help         show this help\n"
    "  --version          show the program's version\n"
    "\n"
    "Qt's own options (-platform NAME, -display DISPLAY, ...) are accepted too.\n"
    "\n"
    "Environment:\n"
    "  HALVIK_UPDATER_SERVER  firmware server to use instead of the built-in one,\n"
    "                     e.g. https://mirror.example.com (plain http: loopback only)\n"
    "  QT_LOGGING_RULES   choose diagnostics by category, e.g. 'halvik.*.debug=true'\n"
    "\n"
    "Virtual headset knobs (comma-separated after the product ID):\n");

int usageError(const QString& message) {
    std::fprintf(stderr, "%s: %s (see --help)\n", kProgram, message.toUtf8().constData());
    return kExitUsage;
}

struct Options {
    QCommandLineOption simulate{QStringLiteral("simulate"), QString(), QStringLiteral("DEVICE")};
    QCommandLineOption verbose{QStringList{QStringLiteral("v"), QStringLiteral("verbose")}};
    HelpAndVersion standard;

    QList<QCommandLineOption> all() const { return QList{simulate, verbose} + standard.options(); }
};

// The parse's mistake in one phrase: an unknown option, a missing value or a stray argument.
QString parseProblem(const QCommandLineParser& parser, bool parsed) {
    if (!parsed) return commandLineProblem(parser);
    if (!parser.positionalArguments().isEmpty()) {
        return QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first());
    }
    return {};
}

QStringList argumentList(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

// Whether Qt will find somewhere to draw: a display, or a platform chosen on purpose
// (QT_QPA_PLATFORM, -platform). Without one Qt would abort with a long plugin message.
bool displayAvailable(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return true;
    if (qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-platform" || arg.starts_with("-platform=")) return true;
    }
    return false;
}

RootContainerEnvironment applicationEnvironment() {
    const QUrl server = firmwareServerBaseURL();
    const auto http = std::make_shared<HttpClient>();
    RootContainerEnvironment environment;
    environment.firmwareUpdateManager = std::make_shared<const FirmwareUpdateManager>(
        FirmwareUpdateManager::makeDefault(server, http));
#ifndef HALVIK_NO_SELF_UPDATE
    // Without it the window never asks about a newer updater: a distribution updates it.
    environment.appUpdateService = std::make_shared<const AppUpdateService>(server, http);
#endif
    environment.version = AppUpdateService::builtInVersion();
    // The self-update check's failures: diagnostics, not results.
    environment.writeLine = [](const QString& line) { qCWarning(lcAppUpdate).noquote() << line; };
    environment.sleepInhibitor = std::make_shared<const SleepInhibitor>();
    // Everything else as the application does it.
    return std::move(environment).withDefaults();
}

}  // namespace

int main(int argc, char** argv) {
    const auto mainEntered = std::chrono::steady_clock::now();

    // Read before Qt starts, so that --help, --version and mistakes need no display. Qt's own
    // options are not known yet: an unknown option waits for the second reading, after Qt
    // took its options out of argv.
    const Options options;
    QCommandLineParser early;
    // "-platform" is one word, as Qt reads it, not the letters p, l, a...
    early.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    early.addOptions(options.all());
    const bool earlyParsed = early.parse(argumentList(argc, argv));
    const QString help = kHelpText + QString::fromStdString(virtualHeadsetOptionsHelp());
    if (const auto answer = options.standard.answer({&early}, kProgram, help)) {
        std::fputs(answer->toUtf8().constData(), stdout);
        return kExitOk;
    }
    if (!earlyParsed && early.unknownOptionNames().isEmpty()) {
        return usageError(parseProblem(early, earlyParsed));
    }
    enableVerboseLogging(early.isSet(options.verbose));
    if (const auto problem = serverOverrideProblem()) {
        std::fprintf(stderr, "%s: %s\n", kProgram, problem->toUtf8().constData());
        return kExitUsage;
    }
    if (!displayAvailable(argc, argv)) {
        std::fprintf(stderr,
                     "%s: no display: neither DISPLAY nor WAYLAND_DISPLAY is set "
                     "(halvik-updater-cli works without one)\n",
                     kProgram);
        return kExitFailed;
    }

    QGuiApplication::setApplicationName(QString::fromLatin1(kProgram));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Halvik Updater"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kProgram));
    QGuiApplication app(argc, argv);
    // Qt has taken its own options out of argv by now; anything else left over is a mistake.
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(options.all());
    const bool parsed = parser.parse(QCoreApplication::arguments());
    if (const QString problem = parseProblem(parser, parsed); !problem.isEmpty()) {
        return usageError(problem);
    }
    std::unique_ptr<SimulatedHeadset> simulated;
    if (parser.isSet(options.simulate)) {
        auto created =
            SimulatedHeadset::create(parser.value(options.simulate).toStdString(), false);
        if (const auto* error = std::get_if<std::string>(&created)) {
            return usageError(QString::fromStdString(*error));
        }
        simulated = std::move(std::get<std::unique_ptr<SimulatedHeadset>>(created));
    }
    // One window per user for real headsets; --simulate runs (tests, demos) go side by side.
    SingleInstance instance{QString::fromLatin1(kProgram)};
    if (!simulated) {
        if (const auto exitCode = claimOrLeave(instance, kProgram)) return *exitCode;
    }
    first_frame::useSoftwareRendererOffscreen();

    installUiTranslations();
    registerResourceFonts(QString::fromLatin1(kResourceRoot), FontFaces::firstScreen);
    useRegularFaceAsDefault();
    applyApplicationIcon();
    registerHalvikQmlTypes();

    int exitCode = kExitOk;
    {
        // The engine goes first: its bindings read the controller.
        RootContainerView controller(applicationEnvironment());
        QQmlApplicationEngine engine;
        const auto loaded = loadUpdaterWindow(engine, controller);
        if (const auto* error = std::get_if<QString>(&loaded)) {
            std::fprintf(stderr, "%s: cannot open the window:\n%s\n", kProgram,
                         error->toUtf8().constData());
            return kExitFailed;
        }
        QQuickWindow* window = std::get<QQuickWindow*>(loaded);
        instance.raiseOnRequest(window);
        afterFirstFrame(*window, app, [] {
            registerResourceFonts(QString::fromLatin1(kResourceRoot), FontFaces::afterFirstScreen);
        });

        // A logout, a shutdown or a closed terminal asks the window to stop; it never cuts an
        // installation short.
        WindowStop stop(
            controller, [](int code) { QCoreApplication::exit(code); },
            [](const QString& line) {
                std::fprintf(stderr, "%s: %s\n", kProgram, line.toUtf8().constData());
            });
        const StopSignals signals([&stop](int signal) { stop.request(StopSignals::name(signal)); });

        first_frame::reportFirstFrameWhenAsked(window, mainEntered);
        exitCode = app.exec();
    }
    finishWorkerJobs();
    return exitCode;
}
