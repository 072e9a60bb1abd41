// The anchor for the window's start-up, memory and idle CPU: the plainest Qt Quick program
// showing an 800 x 600 window, optionally with the loading screen's spinner (the same image,
// size and turn). It reports its first frame as halvik-updater does.
//
// Usage: bare_qml_window [--spinner SVG_FILE]
//   HALVIK_UPDATER_EXIT_AFTER_FIRST_FRAME=1: print
//   "first frame N ms after process start (M ms after main), VmRSS K kB" and exit.

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QUrl>
#include <chrono>
#include <cstring>

#include "app/first_frame_report.h"

namespace {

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
    first_frame::useSoftwareRendererOffscreen();
    QQmlApplicationEngine engine;
    engine.loadData(windowQml(spinner));
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (window == nullptr) return 1;

    first_frame::reportFirstFrameWhenAsked(window, mainEntered);
    return app.exec();
}
