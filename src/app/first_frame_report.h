// What the window programs share for the start-up benchmark (bench/startup_bench.sh), which
// compares halvik-updater with a bare Qt Quick window: with
// HALVIK_UPDATER_EXIT_AFTER_FIRST_FRAME=1 a program prints how long it took from its start to
// its window's first frame and its resident memory then, and exits. Header-only and Qt alone,
// so that the bare window stays bare.
#pragma once

#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

namespace first_frame {

inline constexpr char kExitAfterFirstFrame[] = "HALVIK_UPDATER_EXIT_AFTER_FIRST_FRAME";

// Milliseconds since the kernel started this process (10 ms steps: the start time is kept in
// clock ticks), or -1 when /proc cannot tell.
inline long long millisecondsSinceProcessStart() {
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = file.readAll();
    // The command name in parentheses may hold spaces; the fields after it are plain. The
    // start time is field 22, the 20th after the name.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20) return -1;
    const long long startTicks = fields[19].toLongLong();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const long long ticksPerSecond = sysconf(_SC_CLK_TCK);
    return now.tv_sec * 1000LL + now.tv_nsec / 1'000'000 - startTicks * 1000 / ticksPerSecond;
}

// VmRSS of /proc/self/status in kB, or -1.
inline long long residentKilobytes() {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// No GPU behind the offscreen platform: Qt Quick's software renderer. Call after the
// application object exists and before the first window.
inline void useSoftwareRendererOffscreen() {
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

// When the benchmark asks for it: prints
//   "first frame N ms after process start (M ms after main), VmRSS K kB"
// at the window's first frame and leaves the event loop with 0.
inline void reportFirstFrameWhenAsked(QQuickWindow* window,
                                      std::chrono::steady_clock::time_point mainEntered) {
    if (qEnvironmentVariable(kExitAfterFirstFrame) != QStringLiteral("1")) return;
    // frameSwapped may come from a render thread: measure there, leave from the main thread.
    auto reported = std::make_shared<std::atomic_bool>(false);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [reported, mainEntered] {
            if (reported->exchange(true)) return;
            const auto sinceMain = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - mainEntered);
            std::printf(
                "first frame %lld ms after process start (%lld ms after main), VmRSS %lld kB\n",
                millisecondsSinceProcessStart(), static_cast<long long>(sinceMain.count()),
                residentKilobytes());
            std::fflush(stdout);
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

}  // namespace first_frame
