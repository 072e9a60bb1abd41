// The anchor for the window's start-up, memory and idle CPU: the plainest Qt Quick program
// showing an 800 x 600 window, optionally with the loading screen's spinner (the same image,
// size and turn). It reports its first frame as halvik-updater does.
//
// Usage: bare_qml_window [--spinner SVG_FILE]
//   HALVIK_UPDATER_EXIT_AFTER_FIRST_FRAME=1: print
//   "first frame N ms after process start (M ms after main), VmRSS K kB" and exit.

#include <time.h>
#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// As halvik-updater measures them.
long long millisecondsSinceProcessStart() {
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20) return -1;
    const long long startTicks = fields[19].toLongLong();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const long long ticksPerSecond = sysconf(_SC_CLK_TCK);
    return now.tv_sec * 1000LL + now.tv_nsec / 1'000'000 - startTicks * 1000 / ticksPerSecond;
}

long long residentKilobytes() {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QByteArray windowQml(const QString& spinner) {
    QByteArray qml =
        "import QtQuick\n"
        "Window {\n"
        "    width: 800; height: 600; visible: true; color: \"#ffffff\"\n"
        "    title: \"bare\"\n";
    if (!spinner.isEmpty()) {
        qml +=
            "    Image {\n"
            "        anchors.centerIn: parent\n"
            "        width: 56; height: 56; sourceSize: Qt.size(56, 56)\n"
            "        source: \"" +
            QUrl::fromLocalFile(spinner).toEncoded() +
            "\"\n"
            "        RotationAnimation on rotation {\n"
            "            from: 0; to: 360; duration: 1100; loops: Animation.Infinite\n"
            "        }\n"
            "    }\n";
    }
    return qml + "}\n";
}

}  // namespace

int main(int argc, char** argv) {
    const auto mainEntered = std::chrono::steady_clock::now();
    QString spinner;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--spinner") == 0) spinner = QString::fromLocal8Bit(argv[i + 1]);
    }
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    QQmlApplicationEngine engine;
    engine.loadData(windowQml(spinner));
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (window == nullptr) return 1;

    if (qEnvironmentVariable("HALVIK_UPDATER_EXIT_AFTER_FIRST_FRAME") == QStringLiteral("1")) {
        auto reported = std::make_shared<std::atomic_bool>(false);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [reported, mainEntered] {
                if (reported->exchange(true)) return;
                const auto sinceMain = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - mainEntered);
                std::printf(
                    "first frame %lld ms after process start (%lld ms after main), VmRSS %lld "
                    "kB\n",
                    millisecondsSinceProcessStart(), static_cast<long long>(sinceMain.count()),
                    residentKilobytes());
                std::fflush(stdout);
                QMetaObject::invokeMethod(
                    qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    }
    return app.exec();
}
