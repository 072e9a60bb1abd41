// Saves an installer as the window's self-update does, for the real-network test:
//   installer_download_probe URL FOLDER
// Prints the saved path and exits 0, or prints the error with its detail and exits 1.
#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>
#include <cstdio>

#include "appupdate/app_update_service.h"
#include "services/updater_error.h"

namespace {

QCoro::Task<int> save(AppUpdateService service, AppSoftwareUpdateInfo offer) {
    try {
        const QString saved = co_await service.downloadInstaller(offer, {});
        std::printf("%s\n", saved.toUtf8().constData());
        co_return 0;
    } catch (const UpdaterError& error) {
        std::printf("Error: %s\n%s\n", error.what(), error.detail().toUtf8().constData());
    }
    co_return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: installer_download_probe URL FOLDER\n");
        return 2;
    }
    const QUrl url(arguments[1]);
    AppUpdateService service(url.resolved(QUrl(QStringLiteral("/"))),
                             std::make_shared<HttpClient>(), QStringLiteral("1.0"),
                             QString::fromLatin1(AppUpdateService::kProductName), arguments[2]);
    const AppSoftwareUpdateInfo offer{QStringLiteral("99.0"), url.fileName(), url};
    int exitCode = 1;
    QTimer::singleShot(0, [&] {
        QCoro::connect(save(service, offer), &app, [&](int code) {
            exitCode = code;
            QCoreApplication::quit();
        });
    });
    app.exec();
    return exitCode;
}
