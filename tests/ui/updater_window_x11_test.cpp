// The window on a real X server (Xvfb, started by this test): without a compositing manager it
// is the 800 x 600 content alone; a compositing manager (xcompmgr) that starts adds the shadow
// band, whose clicks fall through, and the band goes again when it stops; without a window
// manager, dragging moves the window; under a window manager every screen keeps its whole
// content and a popup its black backdrop inside it; a compositing manager that runs before the
// window opens shows the band as drawn. Pictures of the screen are saved as x11_*.png
// (x11_wm_plain_* and x11_wm_composited_* for each screen, x11_wm_composited_from_start).

#include <gtest/gtest.h>

#include <QtGui/qguiapplication_platform.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "app_screen.h"
#include "app_update_service.h"
#include "firmware_update_manager.h"
#include "held_clock.h"
#include "http_client.h"
#include "qml_registration.h"
#include "resource_fonts.h"
#include "root_container_view.h"
#include "updater_popup.h"
#include "updater_window.h"
#include "worker_job.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr int kMargin = 24;

// A child process, ended with SIGTERM and reaped when it goes.
class Child {
  public:
    explicit Child(std::vector<std::string> argv, int keepFd = -1) {
        std::vector<char*> args;
        for (std::string& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const int null = ::open("/dev/null", O_WRONLY);
        posix_spawn_file_actions_adddup2(&actions, null, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, null, STDERR_FILENO);
        (void)keepFd;
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(null);
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

std::unique_ptr<Child> g_server;
// The pictures' names begin with it.
QString g_picturePrefix = QStringLiteral("x11_");

// Starts Xvfb on a free display and points DISPLAY at it. False when there is no Xvfb.
bool startXServer() {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    g_server = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 "1280x1024x24", "-nolisten", "tcp"});
    ::close(fds[1]);
    if (!g_server->started()) return false;
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty()) return false;
    qputenv("DISPLAY", QByteArray(":") + QByteArray::fromStdString(number));
    return true;
}

xcb_connection_t* connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Paints the root window white, so a shadow shows as gray and black as a fault.
void whitenRoot() {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    const uint32_t white = screen->white_pixel;
    xcb_change_window_attributes(connection(), screen->root, XCB_CW_BACK_PIXEL, &white);
    xcb_clear_area(connection(), 0, screen->root, 0, 0, 0, 0);
    xcb_flush(connection());
}

// The window's input shape, as rectangles in window coordinates.
QList<QRect> inputShape(QWindow* window) {
    const auto cookie = xcb_shape_get_rectangles(
        connection(), static_cast<xcb_window_t>(window->winId()), XCB_SHAPE_SK_INPUT);
    std::unique_ptr<xcb_shape_get_rectangles_reply_t, decltype(&std::free)> reply(
        xcb_shape_get_rectangles_reply(connection(), cookie, nullptr), &std::free);
    QList<QRect> rects;
    if (!reply) return rects;
    const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i) {
        rects << QRect(r[i].x, r[i].y, r[i].width, r[i].height);
    }
    return rects;
}

// Where the X server has the window's top-left corner on the screen (one round trip).
QPoint serverPosition(QWindow* window) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    const auto cookie = xcb_translate_coordinates(
        connection(), static_cast<xcb_window_t>(window->winId()), screen->root, 0, 0);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
        xcb_translate_coordinates_reply(connection(), cookie, nullptr), &std::free);
    return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// openbox, once it has started; null when it does not start.
std::unique_ptr<Child> startWindowManager() {
    const QString ready = QDir::temp().filePath(
        QStringLiteral("halvik-x11-wm-%1").arg(QCoreApplication::applicationPid()));
    QFile::remove(ready);
    auto windowManager = std::make_unique<Child>(std::vector<std::string>{
        "openbox", "--sm-disable", "--startup", "touch " + ready.toStdString()});
    const bool started = windowManager->started() && waitFor([&] { return QFile::exists(ready); });
    QFile::remove(ready);
    return started ? std::move(windowManager) : nullptr;
}

// Whether a compositing manager holds the screen's selection.
bool compositingManagerRuns() {
    static const QByteArray name = "_NET_WM_CM_S0";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection(), xcb_intern_atom(connection(), 0, name.size(), name.constData()), nullptr),
        &std::free);
    if (!atom) return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection(),
                                      xcb_get_selection_owner(connection(), atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

// The item named `name` at or under `item`.
QQuickItem* findItem(QQuickItem* item, QLatin1String name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name)) return found;
    }
    return nullptr;
}

class UpdaterWindowX11Test : public ::testing::Test {
  protected:
    void SetUp() override {
        whitenRoot();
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
    }
    void TearDown() override {
        engine_.reset();
        controller_.reset();
    }

    // Opens the window at `place`, or where the window manager puts it.
    void open(std::optional<QPoint> place = QPoint(200, 150)) {
        engine_ = std::make_unique<QQmlApplicationEngine>();
        auto loaded = loadUpdaterWindow(*engine_, *controller_);
        if (const auto* error = std::get_if<QString>(&loaded)) FAIL() << error->toStdString();
        window_ = std::get<QQuickWindow*>(loaded);
        // Under the threaded render loop both come from the render thread while the scene
        // is synchronised, then shown.
        QObject::connect(
            window_, &QQuickWindow::afterSynchronizing, window_,
            [this] { synced_ = changes_.load(); }, Qt::DirectConnection);
        QObject::connect(
            window_, &QQuickWindow::frameSwapped, window_,
            [this] {
                shown_ = synced_.load();
                ++frames_;
            },
            Qt::DirectConnection);
        if (place) window_->setPosition(*place);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_, 30000));
        ASSERT_TRUE(waitFor([&] {
            return frames_ > 0 && atOnServer(place.value_or(serverPosition(window_)));
        })) << "the window never drew or never went where it was put";
    }

    // Whether the window is at `position`, for Qt and on the X server alike.
    bool atOnServer(QPoint position) const {
        return window_->position() == position && serverPosition(window_) == position;
    }

    // Shows `screen`, and waits for a frame that was synchronised after the change.
    void showScreen(AppScreen screen) {
        if (controller_->currentScreen() == screen) return;
        controller_->setScreen(screen);
        ASSERT_EQ(controller_->currentScreen(), screen);
        const int change = ++changes_;
        ASSERT_TRUE(waitFor([&] { return shown_ >= change; })) << "no frame after the change";
    }

    QQuickItem* item(const char* name) const {
        return findItem(window_->contentItem(), QLatin1String(name));
    }

    // The loading spinner's square on the screen, unturned.
    QRect spinnerOnScreen() const {
        const QQuickItem* spinner = item("spinner");
        if (spinner == nullptr) return {};
        const QPointF corner = spinner->parentItem()->mapToScene(spinner->position());
        return QRect(corner.toPoint() + window_->position(), spinner->size().toSize());
    }

    // The spinner's bars, the darkest one #222222, around its empty middle.
    bool spinnerShown(const QImage& picture, QString* fault) const {
        const QRect square = spinnerOnScreen();
        if (square.size() != QSize(56, 56)) return *fault = QStringLiteral("no spinner"), false;
        int darkest = 255;
        for (int y = square.top(); y <= square.bottom(); ++y) {
            for (int x = square.left(); x <= square.right(); ++x)
                darkest = std::min(darkest, picture.pixelColor(x, y).red());
        }
        if (darkest > 0x40) return *fault = QStringLiteral("spinner: no dark bar"), false;
        if (picture.pixelColor(square.center()) != QColor(0xE0, 0xE3, 0xE7))
            return *fault = QStringLiteral("spinner: its middle"), false;
        return true;
    }

    // Whether the screen comes to show the spinner otherwise than on `before`.
    bool spinnerTurns(const QImage& before) const {
        const QRect square = spinnerOnScreen();
        return waitFor([&] { return screen().copy(square) != before.copy(square); });
    }

    int margin() const { return window_->property("shadowMargin").toInt(); }
    // The content's top-left corner on the screen.
    QPoint contentOnScreen() const { return window_->position() + QPoint(margin(), margin()); }
    QImage contentOf(const QImage& picture) const {
        return picture.copy(QRect(contentOnScreen(), QSize(800, 600)));
    }

    // Whether the content on the screen is what the window draws now: not the screen before,
    // which the compositor may still show, in whole or in part. The spinner's square is left
    // out when `spinning`, as it turns between the two pictures. OpenGL (llvmpipe) may smooth a
    // few pixels of text a level or two otherwise from one drawing to the next.
    bool drawnByTheWindow(const QImage& picture, bool spinning) const {
        constexpr int kSmoothing = 8;
        QImage own = window_->grabWindow()
                         .copy(QRect(QPoint(margin(), margin()), QSize(800, 600)))
                         .convertToFormat(QImage::Format_RGB32);
        QImage shown = contentOf(picture).convertToFormat(QImage::Format_RGB32);
        if (spinning) {
            const QRect square = spinnerOnScreen().translated(-contentOnScreen());
            for (QImage* image : {&own, &shown}) {
                QPainter painter(image);
                painter.fillRect(square, Qt::black);
            }
        }
        if (own.size() != shown.size()) return false;
        for (int y = 0; y < own.height(); ++y) {
            const auto* ours = reinterpret_cast<const QRgb*>(own.constScanLine(y));
            const auto* seen = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            for (int x = 0; x < own.width(); ++x) {
                if (std::abs(qRed(ours[x]) - qRed(seen[x])) > kSmoothing ||
                    std::abs(qGreen(ours[x]) - qGreen(seen[x])) > kSmoothing ||
                    std::abs(qBlue(ours[x]) - qBlue(seen[x])) > kSmoothing)
                    return false;
            }
        }
        return true;
    }

    // What the X server shows, the compositor's work included.
    static QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

    // The screen once `shown` holds for it (the compositor and the X server paint in their own
    // time; a starved machine is slow), saved under `name`; the last one seen otherwise.
    static QImage screenPicture(const QString& name,
                                const std::function<bool(const QImage&)>& shown) {
        QImage picture;
        waitFor([&] {
            picture = screen();
            return shown(picture);
        });
        const QString dir = QStringLiteral(HALVIK_SCREENSHOT_DIR);
        QDir().mkpath(dir);
        picture.save(dir + QLatin1Char('/') + g_picturePrefix + name + QStringLiteral(".png"));
        return picture;
    }

    // Stepped time; held, it keeps the loading screen's check waiting for a headset.
    HeldClock clock_;
    std::shared_ptr<HttpClient> http_ = std::make_shared<HttpClient>();
    std::unique_ptr<RootContainerView> controller_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    // Frames shown; changes made by showScreen(), the last one synchronised into a frame and
    // the last one shown.
    std::atomic<int> frames_ = 0;
    std::atomic<int> changes_ = 0;
    std::atomic<int> synced_ = 0;
    std::atomic<int> shown_ = 0;
};

TEST_F(UpdaterWindowX11Test, TheShadowBandComesAndGoesWithTheCompositingManager) {
    open();
    // No compositing manager: the content alone, nothing black around it; the window's own
    // colour is the content's background.
    EXPECT_EQ(margin(), 0);
    EXPECT_EQ(window_->color(), QColor(0xE0, 0xE3, 0xE7));
    EXPECT_EQ(window_->size(), QSize(800, 600));
    EXPECT_TRUE(inputShape(window_).isEmpty() ||
                inputShape(window_) == QList<QRect>{QRect(0, 0, 800, 600)});
    const QPoint content = contentOnScreen();
    // The content drawn, white around it.
    const auto whiteAround = [&](const QImage& shown) {
        return shown.pixelColor(content + QPoint(2, 300)) == QColor(0xE0, 0xE3, 0xE7) &&
               shown.pixelColor(content - QPoint(3, 3)) == QColor(Qt::white);
    };
    QImage picture = screenPicture(QStringLiteral("home_without_compositor"), whiteAround);
    EXPECT_TRUE(whiteAround(picture));
    EXPECT_EQ(picture.pixelColor(content + QPoint(800 + 2, 300)), QColor(Qt::white));

    Child compositor({"xcompmgr", "-c"});
    ASSERT_TRUE(compositor.started());
    ASSERT_TRUE(waitFor([&] { return margin() == kMargin; })) << "the band did not come";
    ASSERT_TRUE(waitFor([&] { return window_->size() == QSize(848, 648); }));
    EXPECT_EQ(window_->color().alpha(), 0);
    // The content stayed where it was; only it takes clicks.
    EXPECT_TRUE(waitFor([&] { return atOnServer(content - QPoint(kMargin, kMargin)); }));
    EXPECT_EQ(inputShape(window_), QList<QRect>{QRect(kMargin, kMargin, 800, 600)});
    // A soft shadow below the content, lighter further out, never black; nothing of the
    // compositor's own beyond the band, so no second shadow.
    picture = screenPicture(QStringLiteral("home_with_compositor"), [&](const QImage& shown) {
        const int desktop = shown.pixelColor(5, 5).red();
        const int near = shown.pixelColor(content + QPoint(400, 600 + 3)).red();
        const int far = shown.pixelColor(content + QPoint(400, 600 + kMargin - 3)).red();
        return shown.pixelColor(content + QPoint(2, 300)) == QColor(0xE0, 0xE3, 0xE7) &&
               near < far && far < desktop && near > desktop / 2;
    });
    EXPECT_EQ(picture.pixelColor(content + QPoint(2, 300)), QColor(0xE0, 0xE3, 0xE7));
    const QColor desktop = picture.pixelColor(5, 5);
    const QColor near = picture.pixelColor(content + QPoint(400, 600 + 3));
    const QColor far = picture.pixelColor(content + QPoint(400, 600 + kMargin - 3));
    EXPECT_LT(near.red(), far.red());
    EXPECT_LT(far.red(), desktop.red());
    EXPECT_GT(near.red(), desktop.red() / 2);
    for (const QPoint outside : {QPoint(400, 600 + kMargin + 2), QPoint(800 + kMargin + 2, 300),
                                 QPoint(-kMargin - 2, 300), QPoint(400, -kMargin - 2)}) {
        EXPECT_EQ(picture.pixelColor(content + outside), desktop)
            << outside.x() << "," << outside.y();
    }

    compositor.stop();
    ASSERT_TRUE(waitFor([&] { return margin() == 0; })) << "the band did not go";
    ASSERT_TRUE(waitFor([&] { return window_->size() == QSize(800, 600); }));
    EXPECT_TRUE(waitFor([&] { return atOnServer(content); }));
    EXPECT_TRUE(inputShape(window_).isEmpty() ||
                inputShape(window_) == QList<QRect>{QRect(0, 0, 800, 600)});
    picture = screenPicture(QStringLiteral("home_after_compositor"), whiteAround);
    EXPECT_TRUE(whiteAround(picture));
}

TEST_F(UpdaterWindowX11Test, WithoutAWindowManagerDraggingMovesTheWindowItself) {
    open();
    const QPoint before = window_->position();
    // An empty part of the home screen, away from its buttons.
    const QPoint press(60, 300);
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(window_, press + QPoint(50, 30));
    EXPECT_TRUE(waitFor([&] { return atOnServer(before + QPoint(50, 30)); }))
        << window_->position().x() << "," << window_->position().y();
    // The window went along with the pointer, which is where it was pressed in it again: the
    // release moves nothing.
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_TRUE(waitFor([&] { return atOnServer(before + QPoint(50, 30)); }));

    // With a popup up, its backdrop beside the card is still the window's background.
    controller_->setPopup(UpdaterPopup::networkError());
    QQuickItem* card = item("popupCard");
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitFor([&] { return card->isVisible() && card->opacity() == 1.0; }));
    ASSERT_FALSE(card->contains(card->mapFromScene(QPointF(press))));
    const QPoint underPopup = window_->position();
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(window_, press + QPoint(-40, 20));
    EXPECT_TRUE(waitFor([&] { return atOnServer(underPopup + QPoint(-40, 20)); }))
        << window_->position().x() << "," << window_->position().y();
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_TRUE(waitFor([&] { return atOnServer(underPopup + QPoint(-40, 20)); }));
    EXPECT_TRUE(controller_->activePopup().has_value());
}

// Every screen and a popup as the X server shows them under a real window manager (openbox),
// first alone, then under a compositing manager: the content is never framed in black, a popup
// darkens the content only, and the composited band is a shadow, not a frame. The pictures
// (x11_wm_plain_*.png, x11_wm_composited_*.png) are for looking at the finished window.
TEST_F(UpdaterWindowX11Test, EveryScreenUnderAWindowManagerWithAndWithoutACompositor) {
    const std::unique_ptr<Child> windowManager = startWindowManager();
    ASSERT_TRUE(windowManager) << "openbox did not start";
    whitenRoot();

    DetectedDevice device;
    device.productId = 0x3350;
    device.deviceName = QStringLiteral("VX-E");
    device.displayName = QStringLiteral("VX-E");
    device.currentVersion = QStringLiteral("1.0.0build1");
    FirmwareUpdateInfo info;
    info.version = QStringLiteral("1.1.0");
    info.isFoundOnServer = true;
    controller_->setDetectedDevice(device, info);
    clock_.close();
    open();
    const QColor screenBackground(0xE0, 0xE3, 0xE7);

    std::unique_ptr<Child> compositor;
    for (const bool composited : {false, true}) {
        if (composited) {
            compositor = std::make_unique<Child>(std::vector<std::string>{"xcompmgr", "-c"});
            ASSERT_TRUE(compositor->started());
            ASSERT_TRUE(waitFor([&] { return margin() == kMargin; })) << "the band did not come";
        }
        const QString mode = composited ? QStringLiteral("composited") : QStringLiteral("plain");
        // What every screen must show; a loaded machine may need a while to get there.
        const auto looksRight = [&](const QImage& picture, QString* fault) {
            const QPoint content = contentOnScreen();
            // The desktop: white, or the compositor's own gray behind everything.
            const QColor desktop = picture.pixelColor(picture.width() - 3, picture.height() - 3);
            if (window_->size() != QSize(800 + 2 * margin(), 600 + 2 * margin()))
                return *fault = QStringLiteral("window size"), false;
            // Beyond the band (none without a compositor) the desktop; the content's edge is
            // the screen's own background, whose left middle no screen covers.
            for (const QPoint outside :
                 {QPoint(-margin() - 3, 300), QPoint(800 + margin() + 2, 300),
                  QPoint(400, -margin() - 3), QPoint(400, 600 + margin() + 2)}) {
                if (picture.pixelColor(content + outside) != desktop)
                    return *fault = QStringLiteral("not the desktop at %1,%2")
                                        .arg(outside.x())
                                        .arg(outside.y()),
                           false;
            }
            if (picture.pixelColor(content + QPoint(2, 300)) != screenBackground)
                return *fault = QStringLiteral("the content's edge"), false;
            // Right under the content: a soft shadow when composited, the desktop otherwise.
            const int under = picture.pixelColor(content + QPoint(400, 600 + 3)).red();
            if (composited ? !(under < desktop.red() && under > desktop.red() / 2)
                           : under != desktop.red())
                return *fault = QStringLiteral("under the content: %1").arg(under), false;
            return true;
        };
        for (const ScreenEntry& entry : screenEntries()) {
            const AppScreen screen = entry.screen;
            const QString name = appScreenName(screen);
            SCOPED_TRACE((mode + QLatin1Char(' ') + name).toStdString());
            const bool loading = screen == AppScreen::loadingView;
            ASSERT_NO_FATAL_FAILURE(showScreen(screen));
            // The loading screen's check waits for a headset on the held clock until the next
            // screen stops it.
            if (loading) {
                ASSERT_TRUE(waitFor([&] { return clock_.held() > 0; }));
            }
            QString fault;
            // The compositor repaints in its own time: until it has, the screen still shows
            // the screen before, or part of it.
            const auto shown = [&](const QImage& picture) {
                if (!drawnByTheWindow(picture, loading))
                    return fault = QStringLiteral("not what the window draws"), false;
                return looksRight(picture, &fault) && (!loading || spinnerShown(picture, &fault));
            };
            const QImage picture = screenPicture(QStringLiteral("wm_%1_%2").arg(mode, name), shown);
            EXPECT_TRUE(shown(picture)) << fault.toStdString();
            if (loading) {
                EXPECT_TRUE(spinnerTurns(picture)) << "the spinner stands still";
                EXPECT_EQ(controller_->currentScreen(), AppScreen::loadingView);
            }
        }

        // A popup darkens the content and nothing beyond it.
        ASSERT_NO_FATAL_FAILURE(showScreen(AppScreen::viewController));
        controller_->setPopup(UpdaterPopup::networkError());
        const auto darkened = [&](const QImage& picture) {
            const QPoint content = contentOnScreen();
            return picture.pixelColor(content + QPoint(20, 300)) == QColor(Qt::black) &&
                   picture.pixelColor(content + QPoint(-margin() - 3, 300)) ==
                       picture.pixelColor(picture.width() - 3, picture.height() - 3) &&
                   picture.pixelColor(content + QPoint(400, 300)) == QColor(Qt::white);
        };
        const QImage popup =
            screenPicture(QStringLiteral("wm_%1_popup_networkError").arg(mode), darkened);
        EXPECT_TRUE(darkened(popup))
            << "the backdrop inside the content, the card on it, the desktop around it";
        controller_->setPopup(std::nullopt);
        ASSERT_TRUE(waitFor([&] { return !item("popupLayer")->isVisible(); }));
    }
    compositor.reset();
    ASSERT_TRUE(waitFor([&] { return margin() == 0; })) << "the band did not go";
}

// A compositing manager already running when the window opens: the window manager places its
// frame before mapping it, and xcompmgr, which had not yet seen that the frame is translucent,
// made it a drop shadow as for an opaque window and kept it under the band. The band must show
// the shadow drawn in it and nothing else: clear at its outer edge, growing to a fifth of black
// at the content (below the content the drawn shadow is deeper and longer).
TEST_F(UpdaterWindowX11Test, UnderACompositingManagerRunningBeforeItOpensTheBandIsTheDrawnShadow) {
    const std::unique_ptr<Child> windowManager = startWindowManager();
    ASSERT_TRUE(windowManager) << "openbox did not start";
    Child compositor({"xcompmgr", "-c"});
    ASSERT_TRUE(compositor.started());
    ASSERT_TRUE(waitFor(compositingManagerRuns)) << "xcompmgr did not start";
    // Where openbox puts it, as the program opens: a window moved while xcompmgr still had
    // the wrong shadow under it leaves that shadow's edge beside it on the desktop until
    // something is drawn there again.
    ASSERT_NO_FATAL_FAILURE(open(std::nullopt));
    EXPECT_EQ(margin(), kMargin);
    EXPECT_EQ(window_->size(), QSize(848, 648));

    // Pixels of the band outside the content's edges, and the share of the desktop's gray
    // they let through.
    struct BandLevel {
        QPoint offset;
        double share;
    };
    static constexpr BandLevel kLevels[] = {
        {{-1, 300}, 0.80},  {{-10, 300}, 0.87}, {{-kMargin, 300}, 1.0},
        {{400, 600}, 0.80}, {{400, 611}, 0.84}, {{400, 600 + kMargin - 1}, 0.97},
    };
    // Grey levels differ a little between renderers; a shadow underneath takes a third or more.
    constexpr int kTolerance = 6;
    QString fault;
    const auto asDrawn = [&](const QImage& picture) {
        const int desktop = picture.pixelColor(picture.width() - 3, picture.height() - 3).red();
        for (const BandLevel& level : kLevels) {
            const int seen = picture.pixelColor(contentOnScreen() + level.offset).red();
            const int expected = qRound(desktop * level.share);
            if (std::abs(seen - expected) > kTolerance)
                return fault = QStringLiteral("at %1,%2 from the content: %3, not about %4")
                                   .arg(level.offset.x())
                                   .arg(level.offset.y())
                                   .arg(seen)
                                   .arg(expected),
                       false;
        }
        return true;
    };
    const QImage picture = screenPicture(QStringLiteral("wm_composited_from_start"), asDrawn);
    EXPECT_TRUE(asDrawn(picture)) << fault.toStdString();
    EXPECT_EQ(picture.pixelColor(contentOnScreen() + QPoint(2, 300)), QColor(0xE0, 0xE3, 0xE7));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty()) {
        std::fprintf(stderr, "Xvfb and xcompmgr are needed (scripts/install-deps)\n");
        return 1;
    }
    if (!startXServer()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt Quick's software renderer, or with --opengl what the program itself uses on X11:
    // OpenGL (Mesa's llvmpipe on Xvfb).
    if (std::find(argv + 1, argv + argc, std::string_view("--opengl")) != argv + argc) {
        g_picturePrefix = QStringLiteral("x11_opengl_");
    } else {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    int result = 0;
    {
        QGuiApplication app(argc, argv);
        registerResourceFonts();
        registerHalvikQmlTypes();
        result = RUN_ALL_TESTS();
        finishWorkerJobs();
    }
    g_server.reset();
    return result;
}
