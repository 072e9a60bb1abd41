// The window on Wayland, composed by weston at output scale 1 and 2. Weston runs with its X11
// backend on an Xvfb started here, so the composed screen can be read and the pointer comes
// through the X server as a person's does. The window opens and draws; the band around the
// content is transparent with the shadow along all four edges; the compositor is told the
// window's geometry without the band, and takes only the content's clicks; dragging the
// background moves the window through the compositor, clicks reach Start after a drag, and a
// quick click leaves the window where it is. Pictures: wayland_scale_<n>.png.
//
// Run without arguments, the program starts Xvfb and, for each scale, weston and itself once
// more as the Wayland client (its protocol log, WAYLAND_DEBUG, in a file the client reads).

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "appupdate/app_update_service.h"
#include "firmware/firmware_update_manager.h"
#include "firmware/http_client.h"
#include "services/worker_job.h"
#include "tests/ui/child_process.h"
#include "tests/ui/held_clock.h"
#include "tests/ui/window_band_levels.h"
#include "ui/app_screen.h"
#include "ui/qml_registration.h"
#include "ui/resource_fonts.h"
#include "ui/root_container_view.h"
#include "ui/updater_window.h"

extern char** environ;

namespace {

using window_test::Child;
using window_test::waitFor;

using namespace std::chrono_literals;

constexpr int kMargin = 24;
const QColor kBackground(0xE0, 0xE3, 0xE7);
// Weston's output in its own units; at scale 2 its X11 window is twice as large.
constexpr int kOutputWidth = 1000;
constexpr int kOutputHeight = 760;

// The X server that weston draws into: its screen, and the pointer a person moves.
class XScreen {
  public:
    XScreen() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~XScreen() { xcb_disconnect(connection_); }
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    QImage grab() const {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const auto cookie =
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                          screen->width_in_pixels, screen->height_in_pixels, ~0u);
        const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(connection_, cookie, nullptr), &std::free);
        if (!reply || reply->depth != 24) return {};
        return QImage(xcb_get_image_data(reply.get()), screen->width_in_pixels,
                      screen->height_in_pixels, QImage::Format_RGB32)
            .copy();
    }

  private:
    xcb_connection_t* connection_;
};

// xdotool's commands, run to their end.
void pointer(const QStringList& commands) {
    QProcess::execute(QStringLiteral("xdotool"), commands);
}
QStringList moveTo(QPoint at) {
    return {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())};
}

// The content's top-left corner on the X screen: the start of the first row that is the
// content's background for its whole width (the top row of every screen is). None when the
// window is not shown.
std::optional<QPoint> findContent(const QImage& picture, int width) {
    const QRgb background = kBackground.rgb();
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        int run = 0;
        for (int x = 0; x < picture.width(); ++x) {
            run = (row[x] | 0xff000000) == background ? run + 1 : 0;
            if (run == width) return QPoint(x - width + 1, y);
        }
    }
    return std::nullopt;
}

// The QML item named `name` at or under `item`.
QQuickItem* findItem(QQuickItem* item, QLatin1String name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name)) return found;
    }
    return nullptr;
}

class UpdaterWindowWaylandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RootContainerEnvironment environment;
        const QUrl unused(QStringLiteral("http://127.0.0.1:9/"));
        environment.firmwareUpdateManager = std::make_shared<const FirmwareUpdateManager>(
            FirmwareUpdateManager::makeDefault(unused, http_, clock_));
        environment.appUpdateService = std::make_shared<const AppUpdateService>(
            unused, http_, QStringLiteral("0.1.0"),
            QString::fromLatin1(AppUpdateService::kProductName), QDir::tempPath());
        environment.clock = &clock_;
        environment.version = QStringLiteral("0.1.0");
        environment.random = [](uint64_t) { return uint64_t{0}; };
        environment.terminate = [] {};
        environment.revealInstaller = [](const QString&) {};
        environment.writeLine = [](const QString&) {};
        controller_ = std::make_unique<RootContainerView>(std::move(environment));
        clock_.close();
    }
    void TearDown() override {
        engine_.reset();
        controller_.reset();
    }

    void open() {
        engine_ = std::make_unique<QQmlApplicationEngine>();
        auto loaded = loadUpdaterWindow(*engine_, *controller_);
        if (const auto* error = std::get_if<QString>(&loaded)) FAIL() << error->toStdString();
        window_ = std::get<QQuickWindow*>(loaded);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_, 30000));
    }

    int scale() const { return window_->devicePixelRatio() > 1.5 ? 2 : 1; }

    // The content's top-left corner on the screen once it shows there whole.
    std::optional<QPoint> content() const {
        std::optional<QPoint> found;
        waitFor([&] { return (found = findContent(x_.grab(), 800 * scale())).has_value(); });
        return found;
    }
    // The content on the screen at `expected`, or none when it does not get there.
    bool contentAt(QPoint expected, std::chrono::milliseconds limit = 20s) const {
        return waitFor([&] { return findContent(x_.grab(), 800 * scale()) == expected; }, limit);
    }

    // What the window draws, compared with what the screen shows of its content: the same
    // pixels, OpenGL's or pixman's rounding aside.
    bool showsWhatTheWindowDraws(const QImage& screen, QPoint content) const {
        const int s = scale();
        const QImage own = window_->grabWindow()
                               .copy(QRect(QPoint(kMargin, kMargin) * s, QSize(800, 600) * s))
                               .convertToFormat(QImage::Format_RGB32);
        const QImage shown = screen.copy(QRect(content, QSize(800, 600) * s));
        if (own.size() != shown.size()) return false;
        for (int y = 0; y < own.height(); y += 3) {
            for (int x = 0; x < own.width(); x += 3) {
                const QColor a = own.pixelColor(x, y), b = shown.pixelColor(x, y);
                if (std::abs(a.red() - b.red()) > 8 || std::abs(a.green() - b.green()) > 8 ||
                    std::abs(a.blue() - b.blue()) > 8)
                    return false;
            }
        }
        return true;
    }

    QPoint onScreen(QPoint content, QQuickItem* item, QPointF at) const {
        const QPointF scene = item->mapToScene(at) - QPointF(kMargin, kMargin);
        return content + (scene * scale()).toPoint();
    }

    // The last request of the protocol log that `pattern` matches, its first group.
    static QString lastRequest(const QString& pattern) {
        std::fflush(stderr);
        QFile log(QString::fromLocal8Bit(qgetenv("HALVIK_WAYLAND_LOG")));
        if (!log.open(QIODevice::ReadOnly)) return {};
        const QRegularExpression request(pattern);
        QString last;
        for (auto it = request.globalMatch(QString::fromUtf8(log.readAll())); it.hasNext();)
            last = it.next().captured(1);
        return last;
    }

    HeldClock clock_;
    std::shared_ptr<HttpClient> http_ = std::make_shared<HttpClient>();
    std::unique_ptr<RootContainerView> controller_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    XScreen x_;
};

TEST_F(UpdaterWindowWaylandTest, OpensDrawsMovesAndTakesClicksThroughTheCompositor) {
    const int s = qEnvironmentVariableIntValue("HALVIK_WAYLAND_SCALE");
    // Weston draws the pointer into the screen: it waits in the output's corner, away from the
    // window that opens in the middle.
    pointer(moveTo(QPoint(kOutputWidth - 4, kOutputHeight - 4) * s));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(window_->devicePixelRatio(), s);
    ASSERT_EQ(window_->property("shadowMargin").toInt(), kMargin) << "no band on Wayland";
    ASSERT_EQ(window_->size(), QSize(848, 648));

    // Open and drawn: the content whole on the screen, as the window draws it.
    std::optional<QPoint> content = this->content();
    ASSERT_TRUE(content) << "the content never showed whole";
    QImage screen;
    EXPECT_TRUE(waitFor([&] { return showsWhatTheWindowDraws(screen = x_.grab(), *content); }))
        << "the screen does not show what the window draws";

    // The band: transparent over the white desktop, with the shadow along every edge.
    const QPoint window = *content - QPoint(kMargin, kMargin) * s;
    const auto shareAt = [&](QPointF logical) {
        return screen
                   .pixelColor(window + QPoint(int(std::floor(logical.x() * s)),
                                               int(std::floor(logical.y() * s))))
                   .red() /
               255.0;
    };
    QString fault;
    EXPECT_TRUE(waitFor([&] {
        screen = x_.grab();
        return (fault = window_band::fault(shareAt)).isEmpty();
    })) << fault.toStdString();
    for (const QPointF beyond :
         {QPointF(-2, 300), QPointF(850, 300), QPointF(400, -2), QPointF(400, 650)})
        EXPECT_EQ(shareAt(beyond), 1.0) << beyond.x() << "," << beyond.y();
    QDir().mkpath(QStringLiteral(HALVIK_SCREENSHOT_DIR));
    screen.copy(QRect(window - QPoint(8, 8), QSize(848 * s + 16, 648 * s + 16)))
        .save(QStringLiteral("%1/wayland_scale_%2.png")
                  .arg(QStringLiteral(HALVIK_SCREENSHOT_DIR))
                  .arg(s));

    // The compositor knows the window as the content alone, and takes clicks on it only.
    EXPECT_EQ(lastRequest(QStringLiteral("xdg_surface@\\d+\\.set_window_geometry\\(([^)]*)\\)"))
                  .toStdString(),
              "24, 24, 800, 600");
    EXPECT_EQ(lastRequest(QStringLiteral("wl_region@\\d+\\.add\\(([^)]*)\\)")).toStdString(),
              "24, 24, 800, 600");

    // A drag of an empty part of the home screen moves the window with the pointer: the press
    // goes to the compositor's move, which takes the pointer from the window.
    QPoint press = *content + QPoint(60, 300) * s;
    // Towards the side of the output with more room.
    const QPoint room = QPoint(kOutputWidth, kOutputHeight) * s - (window + QPoint(848, 648) * s);
    const QPoint by(room.x() > window.x() ? 60 * s : -60 * s,
                    room.y() > window.y() ? 40 * s : -40 * s);
    bool left = false;
    struct LeaveWatch : QObject {
        bool* left;
        explicit LeaveWatch(bool* flag) : left(flag) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Leave) *left = true;
            return false;
        }
    } watch(&left);
    window_->installEventFilter(&watch);
    pointer(moveTo(press));
    pointer({QStringLiteral("mousedown"), QStringLiteral("1")});
    EXPECT_TRUE(waitFor([&] { return left; })) << "the compositor did not take the pointer";
    for (int step = 1; step <= 4; ++step)
        pointer(moveTo(press + by * step / 4));
    pointer({QStringLiteral("mouseup"), QStringLiteral("1")});
    window_->removeEventFilter(&watch);
    ASSERT_TRUE(contentAt(*content + by)) << "the drag did not move the window";
    content = *content + by;

    // Start takes a click after the drag.
    QQuickItem* start = findItem(findItem(window_->contentItem(), QLatin1String("chrome")),
                                 QLatin1String("bottomActionButton"));
    ASSERT_NE(start, nullptr);
    pointer(moveTo(onScreen(*content, start, QPointF(start->width() / 2, start->height() / 2))) +
            QStringList{QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(waitFor([&] { return controller_->currentScreen() != AppScreen::viewController; }))
        << "Start did not take the click";
    controller_->setScreen(AppScreen::viewController);

    // A quick click on an empty part leaves the window where it is when the pointer goes on.
    press = *content + QPoint(60, 300) * s;
    pointer(moveTo(press) + QStringList{QStringLiteral("click"), QStringLiteral("1")});
    pointer(moveTo(press + QPoint(90, 70) * s));
    EXPECT_FALSE(waitFor([&] { return findContent(x_.grab(), 800 * s) != content; }, 1s))
        << "the window went with the pointer after a click";
}

// The X server, weston and this program once more as its client, at `scale`; true when the
// client's tests pass.
bool runUnderWeston(int scale, const QString& runtimeDir, const QString& config) {
    const std::string socket =
        "halvik-wayland-" + std::to_string(::getpid()) + "-" + std::to_string(scale);
    Child weston(
        {"weston", "--backend=x11-backend.so", "--use-pixman", "--socket=" + socket,
         "--width=" + std::to_string(kOutputWidth), "--height=" + std::to_string(kOutputHeight),
         "--scale=" + std::to_string(scale), "--config=" + config.toStdString(), "--idle-time=0"},
        {"XDG_RUNTIME_DIR=" + runtimeDir.toStdString()});
    const QString socketPath = runtimeDir + QLatin1Char('/') + QString::fromStdString(socket);
    if (!weston.started() || !waitFor([&] { return QFile::exists(socketPath); })) {
        std::fprintf(stderr, "weston did not start\n");
        return false;
    }
    const QString log = runtimeDir + QStringLiteral("/client-%1.log").arg(scale);
    Child client({"/proc/self/exe"},
                 {"XDG_RUNTIME_DIR=" + runtimeDir.toStdString(), "WAYLAND_DISPLAY=" + socket,
                  "QT_QPA_PLATFORM=wayland", "WAYLAND_DEBUG=client",
                  "HALVIK_WAYLAND_SCALE=" + std::to_string(scale),
                  "HALVIK_WAYLAND_LOG=" + log.toStdString()},
                 log.toStdString());
    const bool passed = client.succeeded();
    // The client's own messages (Qt's warnings, a sanitizer's report) without the protocol.
    QFile file(log);
    if (file.open(QIODevice::ReadOnly)) {
        const QRegularExpression protocol(QStringLiteral("^\\[\\s*\\d+\\.\\d+\\]"));
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            if (!protocol.match(QString::fromUtf8(line)).hasMatch())
                std::fputs(line.constData(), stderr);
        }
    }
    return passed;
}

int runScales() {
    for (const char* program : {"Xvfb", "weston", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            std::fprintf(stderr, "%s is needed (scripts/install-deps)\n", program);
            return 1;
        }
    }
    int fds[2];
    if (::pipe(fds) != 0) return 1;
    Child server({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "2048x1600x24",
                  "-nolisten", "tcp"});
    ::close(fds[1]);
    std::string display;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        display += c;
    ::close(fds[0]);
    if (!server.started() || display.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    ::setenv("DISPLAY", (":" + display).c_str(), 1);

    QTemporaryDir runtimeDir;
    if (!runtimeDir.isValid()) return 1;
    QFile::setPermissions(runtimeDir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A white desktop, nothing drawn over it, no screen lock.
    const QString config = runtimeDir.filePath(QStringLiteral("weston.ini"));
    QFile ini(config);
    if (!ini.open(QIODevice::WriteOnly)) return 1;
    ini.write(
        "[core]\nidle-time=0\n[shell]\nbackground-color=0xffffffff\npanel-position=none\n"
        "locking=false\nanimation=none\nstartup-animation=none\n");
    ini.close();

    bool passed = true;
    for (const int scale : {1, 2}) {
        std::printf("== weston at scale %d\n", scale);
        std::fflush(stdout);
        passed = runUnderWeston(scale, runtimeDir.path(), config) && passed;
    }
    return passed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("HALVIK_WAYLAND_SCALE")) return runScales();
    // Qt Quick's software renderer: weston draws with pixman here, without OpenGL for clients.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    int result = 0;
    {
        QGuiApplication app(argc, argv);
        registerResourceFonts();
        registerHalvikQmlTypes();
        result = RUN_ALL_TESTS();
        finishWorkerJobs();
    }
    return result;
}
