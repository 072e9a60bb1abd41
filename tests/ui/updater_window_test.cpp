// The updater's window as the application opens it: its shape, the chrome over the screens,
// the popup layer, and a whole firmware update clicked through with the mouse against a
// virtual headset and the demo firmware site on loopback.

#include "ui/updater_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QJSValue>
#include <QLocale>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTranslator>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "appupdate/app_update_service.h"
#include "firmware/firmware_update_manager.h"
#include "firmware/http_client.h"
#include "services/firmware_operation_coordinator.h"
#include "services/service_clock.h"
#include "sim/demo_firmware_site.h"
#include "sim/loopback_http_server.h"
#include "sim/simulated_bus.h"
#include "sim/virtual_clock.h"
#include "sim/virtual_headset.h"
#include "tests/support/async_test_support.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/focus_ring_contrast.h"
#include "tests/ui/held_clock.h"
#include "tests/ui/held_headset_node.h"
#include "ui/root_container_view.h"

namespace {

using namespace std::chrono_literals;

constexpr int kMargin = 24;  // Main.qml's shadowMargin
constexpr QPoint kContentOrigin(kMargin, kMargin);

// The demo firmware site (VX-E firmware 1.1.0 in English and French; the updater 0.1.0).
class DemoSite {
  public:
    DemoSite() : site_(buildDemoFirmwareSite()) {
        serveDemoFirmwareSite(server_, site_);
        if (!server_.listen()) ADD_FAILURE() << "cannot listen on loopback";
    }
    QUrl baseURL() const { return server_.baseUrl().resolved(QUrl(QString(kDemoSitePath))); }
    // The body of the one file whose name ends with `suffix`.
    QByteArray fileEndingWith(const QByteArray& suffix) const {
        QByteArray found;
        for (auto it = site_.files.begin(); it != site_.files.end(); ++it) {
            if (it.key().endsWith(suffix)) {
                EXPECT_TRUE(found.isEmpty()) << "more than one file ends with " << suffix.data();
                found = it.value();
            }
        }
        EXPECT_FALSE(found.isEmpty()) << "no file ends with " << suffix.data();
        return found;
    }

  private:
    DemoFirmwareSite site_;
    LoopbackHttpServer server_;
};

// A QML `var` property's value as plain Qt values (a JavaScript object as a QVariantMap).
QVariant plainValue(const QVariant& value) {
    return value.canConvert<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
}

QQuickItem* findNamed(QQuickItem* item, const QString& name) {
    if (item == nullptr) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findNamed(child, name)) return found;
    }
    return nullptr;
}

// Texts in a tree of items that are cut short or run out of their frames, by their text.
void collectOverflowing(QQuickItem* item, QStringList& found) {
    if (item == nullptr || !item->isVisible()) return;
    if (qstrcmp(item->metaObject()->className(), "QQuickText") == 0 &&
        !item->property("text").toString().isEmpty()) {
        const bool wraps = item->property("wrapMode").toInt() != 0;  // Text.NoWrap
        // A wrapped message's frame leaves out the spacing under its last line (4).
        if (item->property("truncated").toBool() ||
            item->property("contentWidth").toReal() > item->width() + 1 ||
            (wraps && item->property("contentHeight").toReal() > item->height() + 5))
            found << item->property("text").toString();
    }
    for (QQuickItem* child : item->childItems())
        collectOverflowing(child, found);
}

class UpdaterWindowTest : public ::testing::Test {
  protected:
    ~UpdaterWindowTest() override {
        clock_.setHold(nullptr);  // it may look at the test's locals and the controller
        engine_.reset();
        if (!controller_) return;
        // Work the controller stopped ends on later turns of the event loop, and may still
        // sleep on the clock or call the headset below; a firmware session is released on the
        // turn after.
        const std::weak_ptr<const void> tasks = controller_->taskTracker();
        controller_.reset();
        async_test::spinUntil([&] {
            return tasks.expired() && !FirmwareOperationCoordinator::shared().currentSession();
        });
    }

    // Plugs the virtual VX-E (product 0x3350) with an old firmware.
    VirtualHeadset& plugHeadset() {
        VirtualHeadsetConfig config;  // VX-E, v1.0.0build1
        config.restartMs = 2000;      // device time: the virtual clock skips it
        headset_ = std::make_unique<VirtualHeadset>(config);
        return *headset_;
    }

    // Opens the window on a controller of this fixture's world; `updaterVersion` is the
    // application's own version (the demo site offers 0.1.0).
    void open(const QString& updaterVersion = QStringLiteral("0.1.0")) {
        RootContainerEnvironment environment;
        environment.firmwareUpdateManager = std::make_shared<const FirmwareUpdateManager>(
            FirmwareUpdateManager::makeDefault(site_.baseURL(), http_, clock_));
        environment.appUpdateService = std::make_shared<const AppUpdateService>(
            site_.baseURL(), http_, updaterVersion,
            QString::fromLatin1(AppUpdateService::kProductName), QDir::tempPath());
        environment.clock = &clock_;
        environment.version = updaterVersion;
        environment.random = [](uint64_t) { return uint64_t{0}; };
        environment.terminate = [this] { ++terminated_; };
        environment.revealInstaller = [this](const QString&) { ++revealed_; };
        environment.writeLine = [](const QString&) {};
        controller_ = std::make_unique<RootContainerView>(std::move(environment));
        engine_ = std::make_unique<QQmlApplicationEngine>();
        auto loaded = loadUpdaterWindow(*engine_, *controller_);
        if (const auto* error = std::get_if<QString>(&loaded)) FAIL() << error->toStdString();
        window_ = std::get<QQuickWindow*>(loaded);
        QObject::connect(window_, &QQuickWindow::frameSwapped, window_, [this] { ++frames_; });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_, 5000));
        ASSERT_TRUE(drawn());
    }

    RootContainerView& controller() { return *controller_; }
    AppScreen screen() const { return controller_->currentScreen(); }

    static bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
        return async_test::waitUntil(done, limit);
    }
    // Waits for a frame begun after the call: what changed before it is laid out (positioners
    // and texts are placed when the window polishes its items) and drawn.
    ::testing::AssertionResult drawn() {
        const int before = frames_;
        window_->update();
        if (waitFor([&] { return frames_ > before; })) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window drew no frame";
    }
    ::testing::AssertionResult reaches(AppScreen wanted, std::chrono::milliseconds limit = 5s) {
        if (waitFor([&] { return screen() == wanted; }, limit)) {
            if (auto frame = drawn(); !frame) return frame;
            if (item(QStringLiteral("screenLoader"))->property("item").value<QObject*>() == nullptr)
                return ::testing::AssertionFailure()
                       << "no view drawn for " << appScreenName(wanted).toStdString();
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "still on " << appScreenName(screen()).toStdString()
                                             << ", not on " << appScreenName(wanted).toStdString();
    }

    QQuickItem* item(const QString& name, QQuickItem* under = nullptr) const {
        return findNamed(under ? under : window_->contentItem(), name);
    }
    QRectF rectOf(QQuickItem* found) const {
        return found ? found->mapRectToScene(QRectF(0, 0, found->width(), found->height()))
                     : QRectF();
    }
    QRectF rectOf(const QString& name) const { return rectOf(item(name)); }
    // The chrome's bottom button, not a screen's own.
    QQuickItem* chromeBottomButton() const {
        return item(QStringLiteral("bottomActionButton"), item(QStringLiteral("chrome")));
    }
    bool shown(QQuickItem* found) const { return found && found->isVisible(); }

    // QTest hands mouse and key events to the window synchronously and then runs the events
    // they posted: the items under the pointer or with the focus have answered on return, and
    // a picture taken from the window polishes and draws what it shows.
    void hover(QPointF point) { QTest::mouseMove(window_, point.toPoint()); }
    void click(QPointF point) {
        QTest::mouseMove(window_, point.toPoint());
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, point.toPoint());
    }
    void click(QQuickItem* found) {
        ASSERT_NE(found, nullptr);
        click(rectOf(found).center());
    }
    void click(const QString& name) { click(item(name)); }

    // Keys go to the window's focused item, as a person's would.
    void activate() {
        window_->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_, 5000));
    }
    void key(Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window_, pressed, modifiers);
    }
    QQuickItem* focused() const { return window_->activeFocusItem(); }
    // The focused item's accessible name, as a screen reader would announce it.
    QString focusedName() const {
        QQuickItem* item = focused();
        if (item == nullptr) return QStringLiteral("(none)");
        const QString label = item->property("label").toString();
        if (!label.isEmpty()) return label;
        const QString title = item->property("title").toString();
        return title.isEmpty() ? item->objectName() : title;
    }
    bool waitForFocus(const QString& name) {
        return waitFor([&] { return focusedName() == name; });
    }
    // Return on the focused Start: the firmware update screen, whose own Next takes the focus.
    ::testing::AssertionResult returnOnStartFocusesTheScreensNext() {
        key(Qt::Key_Return);
        if (auto reached = reaches(AppScreen::firmwareUpdateView); !reached) return reached;
        QQuickItem* next =
            item(QStringLiteral("bottomActionButton"), item(QStringLiteral("screenLoader")));
        if (!waitFor([&] { return next != nullptr && focused() == next; }))
            return ::testing::AssertionFailure()
                   << "the focus is on " << focusedName().toStdString();
        return ::testing::AssertionSuccess();
    }

    void updateToTheFrenchFirmwareByMouse(const QString& prefix);
    // Saves the window's picture and checks that none of its texts overflows.
    void picture(const QString& prefix, const QString& name) {
        // Texts are laid out as the window polishes its items.
        ASSERT_TRUE(drawn()) << "on " << name.toStdString();
        QStringList overflowing;
        collectOverflowing(window_->contentItem(), overflowing);
        EXPECT_EQ(overflowing.join(QStringLiteral(" | ")).toStdString(), "")
            << "on " << name.toStdString();
        saveScreenshot(prefix + QLatin1Char('_') + name);
    }

    QImage grab() const { return window_->grabWindow(); }
    QColor colorAt(QPointF point) const {
        const QImage image = grab();
        const qreal scale = image.width() / qreal(window_->width());
        return image.pixelColor((point * scale).toPoint());
    }
    void saveScreenshot(const QString& name) const {
        const QString dir = QStringLiteral(HALVIK_SCREENSHOT_DIR);
        QDir().mkpath(dir);
        grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Declared first: everything below may still sleep on it or call the device link.
    VirtualClock deviceClock_;
    SimulatedBus bus_;
    HeldClock clock_;
    std::unique_ptr<VirtualHeadset> headset_;
    DemoSite site_;
    std::shared_ptr<HttpClient> http_ = std::make_shared<HttpClient>();
    int terminated_ = 0;
    // Times a folder was to be shown in the file manager.
    int revealed_ = 0;
    std::unique_ptr<RootContainerView> controller_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    int frames_ = 0;  // frames the window has drawn
};

TEST_F(UpdaterWindowTest, IsAFramelessFixedPanelWithAShadowAroundAn800By600Content) {
    open();
    EXPECT_TRUE(window_->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(int(window_->flags() & Qt::WindowType_Mask), int(Qt::Window));
    EXPECT_EQ(window_->title(), "Halvik Updater");
    EXPECT_EQ(window_->property("shadowMargin").toInt(), kMargin);
    const QSize size(800 + 2 * kMargin, 600 + 2 * kMargin);
    EXPECT_EQ(window_->size(), size);
    EXPECT_EQ(window_->minimumSize(), size);
    EXPECT_EQ(window_->maximumSize(), size);
    EXPECT_EQ(rectOf(QStringLiteral("contentView")), QRectF(kContentOrigin, QSizeF(800, 600)));

    EXPECT_EQ(window_->color().alpha(), 0);
    // The offscreen backing store has no alpha channel: the shadow is looked at on white.
    window_->setColor(Qt::white);
    const QImage picture = grab();
    const qreal scale = picture.width() / qreal(window_->width());
    const auto grayAt = [&](QPoint point) { return picture.pixelColor(point * scale).red(); };
    EXPECT_EQ(grayAt({1, 1}), 255) << "no shadow in the corner of the margin";
    // Darker next to the content than further out, and never near black.
    const int near = grayAt(kContentOrigin + QPoint(400, 600 + 2));
    const int far = grayAt(kContentOrigin + QPoint(400, 600 + kMargin - 4));
    EXPECT_LT(near, far);
    EXPECT_LT(far, 255);
    EXPECT_GT(near, 160);
    saveScreenshot(QStringLiteral("window_shadow_on_white"));
    window_->setColor(Qt::transparent);
    saveScreenshot(QStringLiteral("window_home"));
}

TEST_F(UpdaterWindowTest, HoveringTheLogoShowsTheVersionBelowIt) {
    open(QStringLiteral("0.1.0"));
    QQuickItem* version = item(QStringLiteral("versionText"));
    ASSERT_NE(version, nullptr);
    EXPECT_FALSE(version->isVisible());

    const QRectF logo = rectOf(QStringLiteral("logoButton"));
    EXPECT_EQ(logo.topLeft(), QPointF(kContentOrigin + QPoint(24, 20)));
    EXPECT_EQ(logo.width(), 95);
    hover(logo.center());
    // The column places the shown text when it is next polished, which a loaded machine may
    // not have done yet.
    EXPECT_TRUE(waitFor([&] {
        return controller().isHoveringLogo() && version->isVisible() &&
               rectOf(version).top() == logo.bottom() + 4;
    }));
    EXPECT_EQ(version->property("text").toString(), "0.1.0");
    EXPECT_EQ(rectOf(version).left(), logo.left());
    EXPECT_EQ(rectOf(version).top(), logo.bottom() + 4);
    saveScreenshot(QStringLiteral("window_logo_hover"));

    hover(kContentOrigin + QPoint(400, 300));
    EXPECT_TRUE(waitFor([&] { return !controller().isHoveringLogo() && !version->isVisible(); }));
}

// Without a headset: home, the connection instructions, then a loading screen that stays
// (the clock stands still while the check waits for a headset).
TEST_F(UpdaterWindowTest, ChromeFollowsTheScreenTraits) {
    clock_.setHold([] { return true; });
    open();
    const QRectF close = rectOf(QStringLiteral("closeButton"));
    EXPECT_EQ(close.topRight(), QPointF(kContentOrigin + QPoint(800 - 24, 20)));
    EXPECT_NEAR(close.width(), 24, 4);

    ASSERT_TRUE(reaches(AppScreen::viewController));
    ASSERT_TRUE(shown(chromeBottomButton()));
    EXPECT_EQ(chromeBottomButton()->property("type").toString(), "start");
    EXPECT_EQ(rectOf(chromeBottomButton()),
              QRectF(kContentOrigin + QPoint(0, 516), QSize(800, 84)));

    click(chromeBottomButton());
    ASSERT_TRUE(reaches(AppScreen::recognitionInfoView));
    EXPECT_EQ(chromeBottomButton()->property("type").toString(), "next");

    click(chromeBottomButton());
    ASSERT_TRUE(reaches(AppScreen::loadingView));
    ASSERT_TRUE(waitFor([&] { return clock_.held() > 0; })) << "the loading check never waits";
    EXPECT_FALSE(shown(chromeBottomButton()));
    saveScreenshot(QStringLiteral("window_loading_without_headset"));
    // Neither the close button nor the logo does anything while the headset is looked for.
    click(QStringLiteral("closeButton"));
    click(QStringLiteral("logoButton"));
    EXPECT_EQ(screen(), AppScreen::loadingView);
    EXPECT_EQ(terminated_, 0);

    controller().returnHome();
    ASSERT_TRUE(reaches(AppScreen::viewController));
    click(QStringLiteral("closeButton"));
    EXPECT_EQ(terminated_, 1);
}

// Where the cross does nothing (while the headset is looked for or written) it is drawn
// faintly and takes neither a hover look nor a hand cursor; elsewhere it darkens while hovered
// and more while pressed. The logo shows the hand only where it leads home.
TEST_F(UpdaterWindowTest, TheCrossAndTheLogoAnswerThePointerOnlyWhereTheyDoSomething) {
    clock_.setHold([] { return true; });
    open();
    const auto cursor = [&] { return window_->cursor().shape(); };
    // The darkest red value of the cross as drawn: the system gray is 0x8E.
    const auto darkest = [&] {
        const QImage picture = grab();
        const qreal scale = picture.width() / qreal(window_->width());
        const QRect area = QRectF(rectOf(QStringLiteral("closeButton")).topLeft() * scale,
                                  rectOf(QStringLiteral("closeButton")).size() * scale)
                               .toAlignedRect();
        int value = 255;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                value = std::min(value, picture.pixelColor(x, y).red());
        return value;
    };
    const QPointF away = kContentOrigin + QPoint(400, 300);
    struct Case {
        AppScreen screen;
        bool acts;
    };
    const Case cases[] = {
        {AppScreen::viewController, true},           {AppScreen::recognitionInfoView, true},
        {AppScreen::failconnectView, true},          {AppScreen::loadingView, false},
        {AppScreen::languageSettingView, true},      {AppScreen::languageSelectionView, true},
        {AppScreen::firmwareUpdateView, true},       {AppScreen::alreadyFirmwareView, true},
        {AppScreen::firmwareDownloadView, false},    {AppScreen::firmwareInstallingView, false},
        {AppScreen::firmwareUpdateFailedView, true}, {AppScreen::finishView, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(appScreenName(c.screen).toStdString());
        controller().setScreen(c.screen);
        ASSERT_TRUE(reaches(c.screen));
        EXPECT_EQ(controller().closeAllowed(), c.acts);
        const QPointF cross = rectOf(QStringLiteral("closeButton")).center();
        hover(away);
        const int rest = darkest();
        if (c.acts) {
            EXPECT_NEAR(rest, 0x8E, 12);
        } else {
            EXPECT_GT(rest, 0x8E + 30) << "not dimmed";
        }

        hover(cross);
        EXPECT_EQ(cursor(), c.acts ? Qt::PointingHandCursor : Qt::ArrowCursor);
        const int hovered = darkest();
        QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, cross.toPoint());
        const int pressed = darkest();
        if (c.acts) {
            EXPECT_LT(hovered, rest - 10);
            EXPECT_LT(pressed, hovered - 10);
        } else {
            EXPECT_EQ(hovered, rest);
            EXPECT_EQ(pressed, rest);
        }
        // Let go away from it: no click.
        hover(away);
        QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, away.toPoint());
        EXPECT_EQ(darkest(), rest);

        hover(rectOf(QStringLiteral("logoButton")).center());
        EXPECT_EQ(cursor(), c.acts ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (c.screen == AppScreen::firmwareDownloadView)
            saveScreenshot(QStringLiteral("window_download_cross_dimmed"));
        hover(away);
    }
    EXPECT_EQ(terminated_, 0);
}

// A close request of the window manager (Alt+F4, WM_DELETE_WINDOW) goes where the close
// button goes: refused while the headset is looked for, obeyed at home.
TEST_F(UpdaterWindowTest, TheWindowManagersCloseRequestIsRefusedWhereTheCloseButtonIs) {
    clock_.setHold([] { return true; });
    open();
    click(chromeBottomButton());
    ASSERT_TRUE(reaches(AppScreen::recognitionInfoView));
    click(chromeBottomButton());
    ASSERT_TRUE(reaches(AppScreen::loadingView));
    EXPECT_FALSE(window_->close());
    // A frame later the window still stands.
    ASSERT_TRUE(drawn());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(screen(), AppScreen::loadingView);

    controller().returnHome();
    ASSERT_TRUE(reaches(AppScreen::viewController));
    EXPECT_TRUE(window_->close());
    EXPECT_FALSE(window_->isVisible());
}

// The loading screen runs its check once per identity: a new identity brings a new view,
// which asks for the check again.
TEST_F(UpdaterWindowTest, ANewLoadingIdentityMakesANewLoadingView) {
    clock_.setHold([] { return true; });
    open();
    click(chromeBottomButton());
    ASSERT_TRUE(reaches(AppScreen::recognitionInfoView));
    click(chromeBottomButton());
    ASSERT_TRUE(reaches(AppScreen::loadingView));
    ASSERT_TRUE(waitFor([&] { return clock_.held() > 0; }));
    const QPointer<QQuickItem> first = item(QStringLiteral("spinner"));
    ASSERT_FALSE(first.isNull());
    const int begun = clock_.begun();

    controller().resetDeviceState();
    // The first check's wait ends and the new view's check waits in its place.
    ASSERT_TRUE(waitFor([&] { return clock_.begun() > begun && clock_.held() == 1; }));
    // Outside a running event loop, deferred deletions wait to be sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the old view stayed";
    EXPECT_TRUE(shown(item(QStringLiteral("spinner"))));
    EXPECT_EQ(screen(), AppScreen::loadingView);
}

// A headset another updater holds: the connection failure screen says so where its note
// would be.
TEST_F(UpdaterWindowTest, TheConnectionFailureScreenSaysWhyTheHeadsetCannotBeUsed) {
    open();
    const HeldHeadsetNode held;
    ASSERT_TRUE(held.ready());
    click(chromeBottomButton());
    ASSERT_TRUE(reaches(AppScreen::failconnectView));
    QQuickItem* problem = item(QStringLiteral("problemLine"));
    ASSERT_TRUE(shown(problem));
    EXPECT_EQ(problem->property("text").toString(), controller().connectionProblem());
    EXPECT_FALSE(controller().connectionProblem().isEmpty());
}

// An updater older than the one on the server raises the new-version popup at start.
TEST_F(UpdaterWindowTest, PopupLayerCoversEverythingAndCentresTheCard) {
    open(QStringLiteral("0.0.9"));
    ASSERT_TRUE(waitFor([&] { return controller().activePopup().has_value(); }));
    ASSERT_TRUE(drawn());  // the card is sized to its message
    QQuickItem* layer = item(QStringLiteral("popupLayer"));
    ASSERT_TRUE(shown(layer));
    EXPECT_EQ(rectOf(layer), QRectF(kContentOrigin, QSizeF(800, 600)));
    const QRectF card = rectOf(QStringLiteral("popupCard"));
    // The offer's message, with its version, may need a third line: the card grows for it.
    EXPECT_EQ(card.width(), 424);
    EXPECT_GE(card.height(), 224);
    EXPECT_NEAR(card.center().x(), kContentOrigin.x() + 400, 0.5);
    EXPECT_NEAR(card.center().y(), kContentOrigin.y() + 300, 0.5);
    EXPECT_EQ(colorAt(kContentOrigin + QPoint(20, 300)), QColor(Qt::black));
    EXPECT_FALSE(item(QStringLiteral("screenLoader"))->isEnabled());
    saveScreenshot(QStringLiteral("window_popup"));

    // The screen, the bottom button and the close button lie under the layer.
    click(kContentOrigin + QPoint(400, 558));
    click(QStringLiteral("closeButton"));
    click(QStringLiteral("logoButton"));
    EXPECT_EQ(screen(), AppScreen::viewController);
    EXPECT_EQ(terminated_, 0);
    EXPECT_TRUE(controller().activePopup().has_value());

    // Its Cancel ends the application.
    click(QStringLiteral("popupSecondaryButton"));
    EXPECT_EQ(terminated_, 1);
}

// A whole update clicked through with the mouse, choosing the French firmware; a picture of
// each screen is saved as <prefix>_<n>_<screen>.png, and no text of the window may overflow.
void UpdaterWindowTest::updateToTheFrenchFirmwareByMouse(const QString& prefix) {
    VirtualHeadset& headset = plugHeadset();
    // The screens that pass in moments stay until the test has looked at them.
    std::optional<AppScreen> holdOn;
    clock_.setHold([&] { return holdOn == screen(); });
    open();
    ASSERT_TRUE(reaches(AppScreen::viewController));
    picture(prefix, QStringLiteral("1_home"));

    holdOn = AppScreen::loadingView;
    click(chromeBottomButton());
    ASSERT_TRUE(reaches(AppScreen::loadingView));
    ASSERT_TRUE(waitFor([&] { return clock_.held() > 0; }));
    EXPECT_FALSE(shown(chromeBottomButton()));
    picture(prefix, QStringLiteral("2_loading"));
    holdOn.reset();

    ASSERT_TRUE(reaches(AppScreen::firmwareUpdateView));
    // The screen brings its own Next; the chrome draws none.
    EXPECT_FALSE(shown(chromeBottomButton()));
    QQuickItem* screenItem = item(QStringLiteral("screenLoader"));
    EXPECT_EQ(controller().displayName(), "VX-A");  // the VX-E's display name
    picture(prefix, QStringLiteral("3_firmware_update"));

    click(item(QStringLiteral("languageSelector"), screenItem));
    QQuickItem* list = item(QStringLiteral("languageListPanel"), screenItem);
    ASSERT_TRUE(waitFor([&] { return shown(list); }));
    ASSERT_TRUE(drawn());  // the grid places the cells
    picture(prefix, QStringLiteral("4_language_list"));
    QQuickItem* french = nullptr;
    for (int i = 0; QQuickItem* cell = item(QStringLiteral("languageCell_%1").arg(i), list); ++i) {
        if (plainValue(cell->property("option")).toMap().value(QStringLiteral("key")) == "French")
            french = cell;
    }
    ASSERT_NE(french, nullptr) << "no French row in the list";
    click(french);
    ASSERT_TRUE(controller().selectedLanguageOption().has_value());
    EXPECT_EQ(controller().selectedLanguageOption()->key, "French");
    EXPECT_FALSE(shown(list));
    picture(prefix, QStringLiteral("5_french_chosen"));

    holdOn = AppScreen::firmwareDownloadView;
    click(item(QStringLiteral("bottomActionButton"), screenItem));
    ASSERT_TRUE(reaches(AppScreen::firmwareDownloadView));
    ASSERT_TRUE(waitFor([&] { return clock_.held() > 0; }));
    EXPECT_FALSE(shown(chromeBottomButton()));
    picture(prefix, QStringLiteral("6_downloading"));

    holdOn = AppScreen::firmwareInstallingView;
    ASSERT_TRUE(reaches(AppScreen::firmwareInstallingView));
    ASSERT_TRUE(waitFor([&] { return clock_.held() > 0; }));
    EXPECT_FALSE(shown(chromeBottomButton()));
    picture(prefix, QStringLiteral("7_installing"));
    holdOn.reset();

    ASSERT_TRUE(reaches(AppScreen::finishView, 60s));
    EXPECT_FALSE(controller().activePopup().has_value());
    ASSERT_TRUE(shown(chromeBottomButton()));
    EXPECT_EQ(chromeBottomButton()->property("type").toString(), "ok");
    picture(prefix, QStringLiteral("8_finish"));

    EXPECT_EQ(headset.currentVersion(), (sim_firmware_version{1, 1, 2, 0, 4}));  // v1.1.0build4
    // The firmware section the headset received is the French image's.
    const std::vector<uint8_t> section = headset.receivedSection(0);
    ASSERT_FALSE(section.empty());
    const QByteArray received(reinterpret_cast<const char*>(section.data()),
                              static_cast<qsizetype>(section.size()));
    EXPECT_TRUE(site_.fileEndingWith("/VX-E_v1.1.0_French.img").contains(received));
    EXPECT_FALSE(site_.fileEndingWith("/VX-E_v1.1.0_English.img").contains(received));

    click(chromeBottomButton());
    EXPECT_TRUE(reaches(AppScreen::viewController));
}

TEST_F(UpdaterWindowTest, UpdatesTheHeadsetToTheFrenchFirmwareByMouse) {
    updateToTheFrenchFirmwareByMouse(QStringLiteral("update"));
}

// The same in the French window, whose texts are the longest.
TEST_F(UpdaterWindowTest, TheFrenchWindowUpdatesTheHeadsetWithEveryTextInItsFrame) {
    QTranslator french;
    ASSERT_TRUE(french.load(QLocale(QLocale::French, QLocale::France), QStringLiteral("halvik"),
                            QStringLiteral("_"), QStringLiteral(":/i18n")));
    QCoreApplication::installTranslator(&french);
    updateToTheFrenchFirmwareByMouse(QStringLiteral("fr_update"));
    EXPECT_EQ(chromeBottomButton()->property("label").toString(), "Démarrer")
        << "the window is not in French";
    QCoreApplication::removeTranslator(&french);
}

TEST_F(UpdaterWindowTest, UpdatesTheHeadsetToTheFrenchFirmwareByKeyboardAlone) {
    VirtualHeadset& headset = plugHeadset();
    open();
    activate();
    ASSERT_TRUE(reaches(AppScreen::viewController));
    ASSERT_TRUE(waitForFocus(QStringLiteral("Start"))) << focusedName().toStdString();

    // Tab and Shift+Tab go round in reading order: the logo, the cross, the screen's action.
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), item(QStringLiteral("logoButton")));
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), item(QStringLiteral("closeButton")));
    key(Qt::Key_Tab);
    EXPECT_EQ(focusedName(), "Start");
    key(Qt::Key_Backtab);
    EXPECT_EQ(focused(), item(QStringLiteral("closeButton")));
    key(Qt::Key_Tab);

    ASSERT_TRUE(returnOnStartFocusesTheScreensNext());
    QQuickItem* screenItem = item(QStringLiteral("screenLoader"));
    QQuickItem* next = focused();

    // Back to the language selector; Space opens the list on the chosen language.
    QQuickItem* selector = item(QStringLiteral("languageSelector"), screenItem);
    key(Qt::Key_Backtab);
    ASSERT_EQ(focused(), selector);
    key(Qt::Key_Space);
    QQuickItem* list = item(QStringLiteral("languageListPanel"), screenItem);
    ASSERT_TRUE(shown(list));
    const auto focusedKey = [&] {
        return focused() ? plainValue(focused()->property("option")).toMap().value("key").toString()
                         : QString();
    };
    EXPECT_EQ(focusedKey(), controller().selectedLanguageOption()->key);
    saveScreenshot(QStringLiteral("keyboard_language_list"));

    // Escape closes it unchanged and gives the focus back to the selector.
    const QString before = controller().selectedLanguageOption()->key;
    key(Qt::Key_Right);
    key(Qt::Key_Escape);
    EXPECT_FALSE(shown(list));
    EXPECT_EQ(focused(), selector);
    EXPECT_EQ(controller().selectedLanguageOption()->key, before);

    // The arrows walk the list; Return chooses.
    key(Qt::Key_Return);
    ASSERT_TRUE(shown(list));
    for (int step = 0; step < 8 && focusedKey() != "French"; ++step)
        key(Qt::Key_Right);
    ASSERT_EQ(focusedKey(), "French");
    key(Qt::Key_Return);
    EXPECT_FALSE(shown(list));
    EXPECT_EQ(controller().selectedLanguageOption()->key, "French");
    EXPECT_EQ(focused(), selector);

    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), next);
    key(Qt::Key_Space);
    ASSERT_TRUE(reaches(AppScreen::finishView, 60s));
    ASSERT_TRUE(waitForFocus(QStringLiteral("OK"))) << focusedName().toStdString();
    EXPECT_EQ(headset.currentVersion(), (sim_firmware_version{1, 1, 2, 0, 4}));
    key(Qt::Key_Enter);
    EXPECT_TRUE(reaches(AppScreen::viewController));
    EXPECT_TRUE(waitForFocus(QStringLiteral("Start")));
}

TEST_F(UpdaterWindowTest, PopupsAreAnsweredFromTheKeyboard) {
    struct Case {
        UpdaterPopup popup;
        Qt::Key pressed;
        // What follows: whether the popup is still up, and ends of the application.
        bool popupStays;
        int terminations;
    };
    const std::vector<Case> cases = {
        // Escape answers as Cancel would: declining the new version ends the application
        // (which leaves the popup to the end), Cancel after a failed download goes home.
        {UpdaterPopup::appUpdateAvailable(QStringLiteral("0.2.0")), Qt::Key_Escape, true, 1},
        {UpdaterPopup::downloadFailed(QStringLiteral("VX-A")), Qt::Key_Escape, false, 0},
        {UpdaterPopup::appUpdateDownloadFailed(), Qt::Key_Escape, true, 1},
        // Without a Cancel button Escape changes nothing; Return presses the default button.
        {UpdaterPopup::networkError(), Qt::Key_Escape, true, 0},
        {UpdaterPopup::networkError(), Qt::Key_Return, false, 0},
        {UpdaterPopup::updateFailed(QStringLiteral("VX-A")), Qt::Key_Space, false, 0},
        {UpdaterPopup::updateInProgress(), Qt::Key_Return, false, 0},
        {UpdaterPopup::buttonPrompt(UpdateButton::minus), Qt::Key_Escape, true, 0},
        // The saved installer's Cancel place holds Open Folder: Escape closes, as Close does.
        {UpdaterPopup::appUpdateSaved(QStringLiteral("/home/me/Downloads/Setup.deb")),
         Qt::Key_Escape, true, 1},
    };
    open();
    activate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup.kind().toStdString());
        terminated_ = 0;
        controller().setPopup(c.popup);
        if (!c.popup.isButtonPrompt()) {
            ASSERT_TRUE(waitFor([&] {
                return focused() == item(QStringLiteral("popupPrimaryButton"));
            })) << focusedName().toStdString();
            // The focus stays on the card: the screen under it cannot be reached.
            key(Qt::Key_Tab);
            key(Qt::Key_Tab);
            EXPECT_EQ(focused(), item(QStringLiteral("popupPrimaryButton")));
        }
        key(c.pressed);
        EXPECT_EQ(controller().activePopup().has_value(), c.popupStays);
        EXPECT_EQ(terminated_, c.terminations);
        EXPECT_EQ(revealed_, 0);
        controller().setPopup(std::nullopt);
        // The next popup's focus is awaited on the same card's button: it must have left it.
        ASSERT_TRUE(waitForFocus(QStringLiteral("Start"))) << focusedName().toStdString();
    }
}

// Each screen gives the keyboard focus to its main action as it comes up, and each popup to
// its default button; once a popup goes, the screen's action has it again.
TEST_F(UpdaterWindowTest, FocusStartsOnTheMainAction) {
    struct Screen {
        AppScreen screen;
        const char* action;
    };
    const Screen screens[] = {
        {AppScreen::recognitionInfoView, "Next"},    {AppScreen::failconnectView, "Next"},
        {AppScreen::firmwareUpdateView, "Next"},     {AppScreen::alreadyFirmwareView, "OK"},
        {AppScreen::languageSelectionView, "Next"},  {AppScreen::languageSettingView, "Done"},
        {AppScreen::firmwareUpdateFailedView, "OK"}, {AppScreen::finishView, "OK"},
        {AppScreen::viewController, "Start"},
    };
    struct Popup {
        UpdaterPopup popup;
        const char* button;
    };
    const Popup popups[] = {
        {UpdaterPopup::appUpdateAvailable(QStringLiteral("0.2.0")), "Next"},
        {UpdaterPopup::downloadFailed(QStringLiteral("VX-A")), "Try again"},
        {UpdaterPopup::updateFailed(QStringLiteral("VX-A")), "Try again"},
        {UpdaterPopup::appUpdateDownloadFailed(), "Try again"},
        {UpdaterPopup::networkError(), "Try again"},
        {UpdaterPopup::updateInProgress(), "OK"},
        {UpdaterPopup::appUpdateSaved(QStringLiteral("/home/me/Downloads/Setup.deb")), "Close"},
    };
    open();
    activate();
    for (const Screen& s : screens) {
        SCOPED_TRACE(appScreenName(s.screen).toStdString());
        controller().setScreen(s.screen);
        ASSERT_TRUE(reaches(s.screen));
        EXPECT_TRUE(waitForFocus(QString::fromLatin1(s.action))) << focusedName().toStdString();
    }
    for (const Popup& p : popups) {
        SCOPED_TRACE(p.popup.kind().toStdString());
        controller().setPopup(p.popup);
        EXPECT_TRUE(waitForFocus(QString::fromLatin1(p.button))) << focusedName().toStdString();
        EXPECT_EQ(focused(), item(QStringLiteral("popupPrimaryButton")));
        controller().setPopup(std::nullopt);
        EXPECT_TRUE(waitForFocus(QStringLiteral("Start"))) << focusedName().toStdString();
    }

    // A popup that replaces another, as the saved installer's replaces the offer, starts on
    // its own default button, wherever the focus was on the card before.
    controller().setPopup(UpdaterPopup::appUpdateAvailable(QStringLiteral("0.2.0")));
    ASSERT_TRUE(waitForFocus(QStringLiteral("Next")));
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), item(QStringLiteral("popupSecondaryButton")));
    controller().setPopup(UpdaterPopup::appUpdateSaved(QStringLiteral("/tmp/Setup.deb")));
    EXPECT_TRUE(waitForFocus(QStringLiteral("Close"))) << focusedName().toStdString();
    EXPECT_EQ(focused(), item(QStringLiteral("popupPrimaryButton")));
}

// Every control the keyboard reaches in the window draws its ring at 3:1 or more against the
// pixels on both sides of it: the chrome's on the window background, the bottom button's
// inside its white plate, the language selector, the cells of its list (the chosen one is
// tinted), the screen's own Next, and the popup buttons on their white card.
TEST_F(UpdaterWindowTest, EveryFocusRingStandsOutFromWhatSurroundsIt) {
    plugHeadset();
    open(QStringLiteral("0.0.9"));
    activate();
    const auto expectRing = [&](const QString& what) {
        SCOPED_TRACE(what.toStdString());
        ASSERT_NE(focused(), nullptr);
        const QImage picture = grab();
        const focus_ring::Result ring =
            focus_ring::check(picture, focused(), picture.width() / qreal(window_->width()));
        EXPECT_GE(ring.lowest, 3.0) << ring.detail.toStdString();
    };

    // The offer of a newer updater: Next, then Cancel.
    ASSERT_TRUE(waitFor([&] { return controller().activePopup().has_value(); }));
    ASSERT_TRUE(waitForFocus(QStringLiteral("Next"))) << focusedName().toStdString();
    expectRing(QStringLiteral("popup Next"));
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), item(QStringLiteral("popupSecondaryButton")));
    expectRing(QStringLiteral("popup Cancel"));
    controller().setPopup(UpdaterPopup::appUpdateSaved(QStringLiteral("/tmp/Setup.deb")));
    ASSERT_TRUE(waitForFocus(QStringLiteral("Close")));
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), item(QStringLiteral("popupSecondaryButton")));
    expectRing(QStringLiteral("popup Open Folder"));
    controller().setPopup(std::nullopt);

    ASSERT_TRUE(waitForFocus(QStringLiteral("Start")));
    expectRing(QStringLiteral("Start"));
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), item(QStringLiteral("logoButton")));
    expectRing(QStringLiteral("logo"));
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), item(QStringLiteral("closeButton")));
    expectRing(QStringLiteral("cross"));
    saveScreenshot(QStringLiteral("keyboard_focus_cross"));

    key(Qt::Key_Tab);
    ASSERT_TRUE(returnOnStartFocusesTheScreensNext());
    QQuickItem* screenItem = item(QStringLiteral("screenLoader"));
    expectRing(QStringLiteral("the screen's Next"));
    key(Qt::Key_Backtab);
    ASSERT_EQ(focused(), item(QStringLiteral("languageSelector"), screenItem));
    expectRing(QStringLiteral("language selector"));
    key(Qt::Key_Space);
    ASSERT_TRUE(shown(item(QStringLiteral("languageListPanel"), screenItem)));
    expectRing(QStringLiteral("the chosen language's cell"));
    saveScreenshot(QStringLiteral("keyboard_focus_language_cell"));
    key(Qt::Key_Right);
    expectRing(QStringLiteral("another language's cell"));
    key(Qt::Key_Escape);
}

}  // namespace
