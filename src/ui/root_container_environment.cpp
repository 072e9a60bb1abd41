#include "ui/root_container_environment.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <cstdio>
#include <random>
#include <utility>

RootContainerEnvironment RootContainerEnvironment::withDefaults() && {
    RootContainerEnvironment environment = std::move(*this);
    if (environment.clock == nullptr) environment.clock = &systemServiceClock();
    if (environment.sessions == nullptr) {
        environment.sessions = &FirmwareOperationCoordinator::shared();
    }
    if (environment.version.isEmpty()) environment.version = QStringLiteral("0.0.0");
    if (!environment.random) {
        auto generator = std::make_shared<std::mt19937_64>(std::random_device{}());
        environment.random = [generator](uint64_t maxInclusive) {
            return std::uniform_int_distribution<uint64_t>(0, maxInclusive)(*generator);
        };
    }
    if (!environment.terminate) environment.terminate = [] { QCoreApplication::exit(0); };
    if (!environment.revealInstaller) {
        // The application never runs what it downloaded (Linux has no check of an
        // installer's origin to lean on): it shows the person the folder, and they take it
        // from there.
        environment.revealInstaller = [](const QString& installerPath) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(installerPath).absolutePath()));
        };
    }
    if (!environment.writeLine) {
        environment.writeLine = [](const QString& line) {
            std::fputs(line.toUtf8().append('\n').constData(), stdout);
            std::fflush(stdout);
        };
    }
    return environment;
}
