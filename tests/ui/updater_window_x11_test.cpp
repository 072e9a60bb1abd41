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
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "ui/updater_popup.h"
#include "ui/updater_window.h"

extern char** environ;

namespace {

using window_test::Child;
using window_test::waitFor;

using namespace std::chrono_literals;

constexpr int kMargin = 24;

std::unique_ptr<Child> g_server;
// The pictures' names begin with it.
QString g_picturePrefix = QStringLiteral("x11_");

// Starts Xvfb with a screen of `size` on a free display and points DISPLAY at it; it keeps the
// root window's properties (the X resources) when its last client goes. False when there is no
// Xvfb.
bool startXServer(const std::string& size = "1280x1024") {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    g_server = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 size + "x24", "-nolisten", "tcp", "-noreset"});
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

// What the X server shows in device pixels, the compositor's work included: the screen's
// own pixels, which Qt's grabs would scale to the window's units.
QImage deviceScreen() {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    const auto cookie = xcb_get_image(connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                      screen->width_in_pixels, screen->height_in_pixels, ~0u);
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection(), cookie, nullptr), &std::free);
    if (!reply || reply->depth != 24) return {};
    const QImage view(xcb_get_image_data(reply.get()), screen->width_in_pixels,
                      screen->height_in_pixels, QImage::Format_RGB32);
    return view.copy();
}

// A click of the first button at `at` on the screen, as a person's: through the X server
// (XTest), to whichever window takes input there.
void clickOnServer(QPoint at) {
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(at.x()),
                       QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// An input-only window under everything else that counts the presses reaching it: the
// desktop behind the updater's window (compositing managers draw nothing of it, so the white
// root shows). On a connection of its own, so that Qt does not read its events.
class DesktopWindow {
  public:
    DesktopWindow() : connection_(xcb_connect(nullptr, nullptr)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(connection_, 0, window_, screen->root, 0, 0, screen->width_in_pixels,
                          screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                          values);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
        xcb_get_input_focus_reply_t* sync =
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        std::free(sync);
    }
    ~DesktopWindow() { xcb_disconnect(connection_); }
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // The presses that reached it since the last call, where they were on the screen.
    QList<QPoint> presses() {
        QList<QPoint> seen;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
                const auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
                seen << QPoint(press->root_x, press->root_y);
            }
            std::free(event);
        }
        return seen;
    }

  private:
    xcb_connection_t* connection_;
    xcb_window_t window_ = XCB_NONE;
};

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
        environment.terminate = [this] { ++terminated_; };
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

    // Whether the window is at `position`, for Qt and on the X server (in device pixels) alike.
    bool atOnServer(QPoint position) const {
        return window_->position() == position &&
               serverPosition(window_) == devicePoint(QPointF(position));
    }
    QPoint devicePoint(QPointF logical) const {
        const qreal ratio = window_->devicePixelRatio();
        return QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio));
    }
    // Where the X server has the point `logical` of the window's scene, in device pixels.
    QPoint onServer(QPointF logical) const {
        return serverPosition(window_) + devicePoint(logical);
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
    int terminated_ = 0;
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

// The scale the window is drawn at (QT_SCALE_FACTOR, or Xft.dpi as desktops set it), fractional
// included: the X server's input shape is the content in device pixels, so clicks anywhere on
// the content reach it (Start at its bottom, the cross at its top-right corner) and clicks on
// the band reach the desktop behind; the band's shadow is the same along all four edges as at
// scale 1, not only at the corners. The test runs at every scale (--scales); the picture is
// x11_scale_<ratio>.png.
TEST_F(UpdaterWindowX11Test, ClicksAndTheBandAtTheScreensScale) {
    DesktopWindow desktop;
    // Where the band, which comes around the content later, is on the screen too.
    open(QPoint(60, 60));
    const qreal ratio = window_->devicePixelRatio();
    const QByteArray expected = qgetenv("HALVIK_X11_EXPECTED_RATIO");
    if (!expected.isEmpty()) {
        ASSERT_DOUBLE_EQ(ratio, expected.toDouble()) << "the scale was not applied";
    }
    SCOPED_TRACE(ratio);
    const QSize contentDevice(qRound(800 * ratio), qRound(600 * ratio));

    // Start (the chrome's bottom button) and the cross, clicked where the X server shows them.
    const auto clicksReachTheContent = [&] {
        ASSERT_NO_FATAL_FAILURE(showScreen(AppScreen::viewController));
        QQuickItem* start = findItem(item("chrome"), QLatin1String("bottomActionButton"));
        ASSERT_NE(start, nullptr);
        clickOnServer(
            onServer(start->mapToScene(QPointF(start->width() - 10, start->height() - 6))));
        EXPECT_TRUE(waitFor([&] {
            return controller_->currentScreen() != AppScreen::viewController;
        })) << "a click on Start did not reach it";
        ASSERT_NO_FATAL_FAILURE(showScreen(AppScreen::viewController));
        QQuickItem* cross = item("closeButton");
        const int before = terminated_;
        clickOnServer(
            onServer(cross->mapToScene(QPointF(cross->width() / 2, cross->height() / 2))));
        EXPECT_TRUE(waitFor([&] { return terminated_ == before + 1; }))
            << "a click on the cross did not reach it";
        EXPECT_TRUE(desktop.presses().isEmpty());
    };

    EXPECT_EQ(margin(), 0);
    EXPECT_TRUE(inputShape(window_).isEmpty() ||
                inputShape(window_) == QList<QRect>{QRect(QPoint(0, 0), contentDevice)});
    clicksReachTheContent();

    Child compositor({"xcompmgr", "-c"});
    ASSERT_TRUE(compositor.started());
    ASSERT_TRUE(waitFor([&] { return margin() == kMargin; })) << "the band did not come";
    ASSERT_TRUE(waitFor([&] { return window_->size() == QSize(848, 648); }));
    const int band = qRound(kMargin * ratio);
    EXPECT_EQ(inputShape(window_), QList<QRect>{QRect(QPoint(band, band), contentDevice)});
    clicksReachTheContent();

    // Clicks on the band, beside each edge's middle, go to the desktop.
    const QPoint content = serverPosition(window_) + QPoint(band, band);
    const int beside = qRound(12 * ratio);
    for (const QPoint at :
         {content + QPoint(-beside, contentDevice.height() / 2),
          content + QPoint(contentDevice.width() + beside, contentDevice.height() / 2),
          content + QPoint(contentDevice.width() / 2, -beside),
          content + QPoint(contentDevice.width() / 2, contentDevice.height() + beside)}) {
        clickOnServer(at);
        QList<QPoint> presses;
        EXPECT_TRUE(waitFor([&] { return !(presses = desktop.presses()).isEmpty(); }))
            << "the band kept a click at " << at.x() << "," << at.y();
        EXPECT_EQ(presses, QList<QPoint>{at});
    }
    EXPECT_EQ(controller_->currentScreen(), AppScreen::viewController);

    // The shadow along all four edges, as at scale 1; a pixel's share of the desktop (the
    // compositor's gray).
    QString fault;
    const auto shadowAlongTheEdges = [&](const QImage& picture) {
        if (picture.pixelColor(onServer(QPointF(kMargin + 2, kMargin + 300))) !=
            QColor(0xE0, 0xE3, 0xE7))
            return fault = QStringLiteral("the content is not drawn"), false;
        // The device pixel that holds the point.
        const QPoint origin = serverPosition(window_);
        const double desktopLevel =
            picture.pixelColor(picture.width() - 3, picture.height() - 3).red();
        fault = window_band::fault([&](QPointF logical) {
            const QPoint at = origin + QPoint(int(std::floor(logical.x() * ratio)),
                                              int(std::floor(logical.y() * ratio)));
            return picture.pixelColor(at).red() / desktopLevel;
        });
        return fault.isEmpty();
    };
    QImage picture;
    waitFor([&] {
        picture = deviceScreen();
        return shadowAlongTheEdges(picture);
    });
    const QString dir = QStringLiteral(HALVIK_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    const QRect windowOnServer(serverPosition(window_), window_->size() * ratio);
    picture.copy(windowOnServer.adjusted(-8, -8, 8, 8))
        .save(QStringLiteral("%1/%2scale_%3.png").arg(dir, g_picturePrefix).arg(ratio));
    EXPECT_TRUE(shadowAlongTheEdges(picture)) << fault.toStdString();
}

// A screen with no room for the window and its band (a 1024 x 600 netbook), under a window
// manager and a compositing manager: the window opens without the band, where the window
// manager puts it, with the whole content on the screen and Start at its bottom clickable.
// Run by --scales on such a screen.
TEST_F(UpdaterWindowX11Test, TheWholeContentOpensOnASmallScreen) {
    const std::unique_ptr<Child> windowManager = startWindowManager();
    ASSERT_TRUE(windowManager) << "openbox did not start";
    Child compositor({"xcompmgr", "-c"});
    ASSERT_TRUE(compositor.started());
    ASSERT_TRUE(waitFor(compositingManagerRuns)) << "xcompmgr did not start";
    ASSERT_NO_FATAL_FAILURE(open(std::nullopt));
    EXPECT_EQ(margin(), 0);
    EXPECT_EQ(window_->size(), QSize(800, 600));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(screen.size(), QSize(1024, 600));
    EXPECT_TRUE(screen.contains(QRect(serverPosition(window_), QSize(800, 600))))
        << serverPosition(window_).x() << "," << serverPosition(window_).y();
    QQuickItem* start = findItem(item("chrome"), QLatin1String("bottomActionButton"));
    ASSERT_NE(start, nullptr);
    clickOnServer(onServer(start->mapToScene(QPointF(start->width() / 2, start->height() - 4))));
    EXPECT_TRUE(waitFor([&] { return controller_->currentScreen() != AppScreen::viewController; }));
    screenPicture(QStringLiteral("small_screen"), [](const QImage&) { return true; });
}

// Dragging under a window manager (openbox), which moves the window when asked
// (_NET_WM_MOVERESIZE) and takes the pointer a moment later. A press released at once on an
// empty part leaves the window where it is when the pointer goes on, a drag moves it with the
// pointer, and Start takes a click after each. A window manager that says it moves windows but
// leaves the move undone (the property without the manager) leaves nothing hanging either.
TEST_F(UpdaterWindowX11Test, UnderAWindowManagerAQuickClickNeverLeavesTheWindowOnThePointer) {
    const std::unique_ptr<Child> windowManager = startWindowManager();
    ASSERT_TRUE(windowManager) << "openbox did not start";
    ASSERT_NO_FATAL_FAILURE(open(std::nullopt));
    const auto xdotool = [](const QStringList& commands) {
        QProcess::execute(QStringLiteral("xdotool"), commands);
    };
    const auto moveTo = [](QPoint at) {
        return QStringList{QStringLiteral("mousemove"), QString::number(at.x()),
                           QString::number(at.y())};
    };
    ASSERT_NE(findItem(item("chrome"), QLatin1String("bottomActionButton")), nullptr);
    const auto startTakesAClick = [&] {
        ASSERT_NO_FATAL_FAILURE(showScreen(AppScreen::viewController));
        // Each screen has a bottom button of its own.
        QQuickItem* start = findItem(item("chrome"), QLatin1String("bottomActionButton"));
        ASSERT_NE(start, nullptr);
        clickOnServer(onServer(start->mapToScene(QPointF(start->width() / 2, 20))));
        EXPECT_TRUE(waitFor([&] {
            return controller_->currentScreen() != AppScreen::viewController;
        })) << "Start did not take the click";
        ASSERT_NO_FATAL_FAILURE(showScreen(AppScreen::viewController));
    };
    // An empty part of the home screen.
    const QPointF empty(kMargin + 60, kMargin + 300);

    for (int click = 0; click < 3; ++click) {
        SCOPED_TRACE(click);
        const QPoint before = serverPosition(window_);
        xdotool(moveTo(onServer(empty)) +
                QStringList{QStringLiteral("mousedown"), QStringLiteral("1"),
                            QStringLiteral("mouseup"), QStringLiteral("1")});
        xdotool(moveTo(onServer(empty) + QPoint(90, 70)));
        EXPECT_FALSE(waitFor([&] { return serverPosition(window_) != before; }, 1s))
            << "the window went with the pointer after a click";
        xdotool(moveTo(onServer(empty) + QPoint(-40, 30)));
        EXPECT_FALSE(waitFor([&] { return serverPosition(window_) != before; }, 300ms));
    }
    startTakesAClick();

    const QPoint before = serverPosition(window_);
    const QPoint from = onServer(empty);
    xdotool(moveTo(from) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 4; ++step) {
        QTest::qWait(50);
        xdotool(moveTo(from + QPoint(30, 20) * step));
    }
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(waitFor([&] { return serverPosition(window_) == before + QPoint(120, 80); }))
        << "the drag did not move the window from " << before.x() << "," << before.y() << ": "
        << serverPosition(window_).x() << "," << serverPosition(window_).y();
    startTakesAClick();
}

// The window system says it moves windows (_NET_WM_MOVERESIZE among the root window's
// _NET_SUPPORTED) but leaves the move undone: the window stays, and the press ends with its
// release, so Start takes the next click.
TEST_F(UpdaterWindowX11Test, AMoveTheWindowSystemLeavesUndoneEndsWithTheRelease) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    const auto atom = [](const char* name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection(),
                xcb_intern_atom(connection(), 0, static_cast<uint16_t>(std::strlen(name)), name),
                nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    };
    const xcb_atom_t supported = atom("_NET_SUPPORTED");
    const xcb_atom_t moveResize = atom("_NET_WM_MOVERESIZE");
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, screen->root, supported, XCB_ATOM_ATOM,
                        32, 1, &moveResize);
    xcb_flush(connection());
    open();
    const QPoint before = serverPosition(window_);
    const QPoint from = onServer(QPointF(60, 300));
    const auto xdotool = [](const QStringList& commands) {
        QProcess::execute(QStringLiteral("xdotool"), commands);
    };
    xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
             QStringLiteral("mousedown"), QStringLiteral("1")});
    xdotool({QStringLiteral("mousemove"), QString::number(from.x() + 80),
             QString::number(from.y() + 50), QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_FALSE(waitFor([&] { return serverPosition(window_) != before; }, 1s))
        << "the window moved itself: the refusal was not seen";
    QQuickItem* start = findItem(item("chrome"), QLatin1String("bottomActionButton"));
    ASSERT_NE(start, nullptr);
    clickOnServer(onServer(start->mapToScene(QPointF(start->width() / 2, 20))));
    EXPECT_TRUE(waitFor([&] { return controller_->currentScreen() != AppScreen::viewController; }))
        << "Start did not take the click";
    xcb_delete_property(connection(), screen->root, supported);
    xcb_flush(connection());
}

}  // namespace

namespace {

// This program once more in the X session started here, with `environment` added to its own,
// running the tests that `filter` names; true when they pass.
bool runAgain(const std::string& filter, const std::vector<std::string>& environment) {
    std::vector<std::string> variables(environment);
    for (char** variable = environ; *variable != nullptr; ++variable)
        variables.emplace_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string gtestFilter = "--gtest_filter=" + filter;
    char* argv[] = {self.data(), gtestFilter.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Sets the X resources that desktops give their programs (RESOURCE_MANAGER on the root window),
// or removes them when `resources` is empty.
void setXResources(const std::string& resources) {
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    if (resources.empty()) {
        xcb_delete_property(x, screen->root, XCB_ATOM_RESOURCE_MANAGER);
    } else {
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, screen->root, XCB_ATOM_RESOURCE_MANAGER,
                            XCB_ATOM_STRING, 8, static_cast<uint32_t>(resources.size()),
                            resources.data());
    }
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    xcb_disconnect(x);
}

constexpr char kScaleTest[] = "UpdaterWindowX11Test.ClicksAndTheBandAtTheScreensScale";
constexpr char kSmallScreenTests[] = "UpdaterWindowX11Test.*OnASmallScreen*";

// --scales: the scale test at each scale desktops set, in one X session with room for the
// window at twice its size, then the small screen's tests on a 1024 x 600 screen.
int runScales() {
    struct Scale {
        const char* factor;  // QT_SCALE_FACTOR, or none
        const char* xftDpi;  // Xft.dpi, or none
        const char* ratio;   // the device pixel ratio that follows
    };
    static constexpr Scale kScales[] = {
        {"1.25", nullptr, "1.25"},
        {"1.5", nullptr, "1.5"},
        {"2", nullptr, "2"},
        {nullptr, "144", "1.5"},
    };
    if (!startXServer("2048x1600")) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    bool passed = true;
    for (const Scale& scale : kScales) {
        std::vector<std::string> environment{std::string("HALVIK_X11_EXPECTED_RATIO=") +
                                             scale.ratio};
        if (scale.factor != nullptr)
            environment.push_back(std::string("QT_SCALE_FACTOR=") + scale.factor);
        setXResources(scale.xftDpi != nullptr ? std::string("Xft.dpi:\t") + scale.xftDpi + "\n"
                                              : std::string());
        std::printf("== scale %s%s\n", scale.ratio, scale.xftDpi ? " (Xft.dpi)" : "");
        std::fflush(stdout);
        passed = runAgain(kScaleTest, environment) && passed;
    }
    g_server.reset();
    if (!startXServer("1024x600")) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    std::printf("== a 1024 x 600 screen\n");
    std::fflush(stdout);
    passed = runAgain(kSmallScreenTests, {}) && passed;
    g_server.reset();
    return passed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty()) {
        std::fprintf(stderr, "Xvfb and xcompmgr are needed (scripts/install-deps)\n");
        return 1;
    }
    if (std::find(argv + 1, argv + argc, std::string_view("--scales")) != argv + argc)
        return runScales();
    // Started by --scales: its X session, its screen.
    const bool again = !qEnvironmentVariableIsEmpty("HALVIK_X11_EXPECTED_RATIO") ||
                       GTEST_FLAG_GET(filter) == kSmallScreenTests;
    if (!again) {
        // The small screen's tests need a screen of their own.
        GTEST_FLAG_SET(filter,
                       GTEST_FLAG_GET(filter) +
                           (GTEST_FLAG_GET(filter).find('-') == std::string::npos ? "-" : ":") +
                           kSmallScreenTests);
        if (!startXServer()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return 1;
        }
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
