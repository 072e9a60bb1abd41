// The firmware screens as drawn: the offer with its language drop-down, up to date, the
// progress screens with their bar, finish and failure.
#include <gtest/gtest.h>

#include <QJSValue>
#include <QSignalSpy>
#include <QStringList>
#include <QVariantList>
#include <cstdlib>
#include <optional>

#include "tests/ui/drop_down_keys.h"
#include "tests/ui/qml_view_harness.h"
#include "tests/ui/view_checks.h"

namespace {

using namespace view_test;

// One option in the map shape the view reads: a numeric id, a key and the name shown in the cell.
QVariantMap firmwareOption(int languageId, const QString& key, const QString& name) {
    return {{QStringLiteral("languageId"), languageId},
            {QStringLiteral("key"), key},
            {QStringLiteral("displayName"), name}};
}

// Option i gets id i+1, key "k" followed by i, and the i-th name, wrapping through the nine names.
// For example, count 10 makes option 9 with id 10, key "k9", named English again.
QVariantList firmwareOptions(int count) {
    static const QStringList names = {
        QStringLiteral("English"), QStringLiteral("Deutsch"),  QStringLiteral("Français"),
        QStringLiteral("Español"), QStringLiteral("Italiano"), QStringLiteral("Nederlands"),
        QStringLiteral("한국어"),  QStringLiteral("Polski"),   QStringLiteral("Русский")};
    QVariantList options;
    for (int i = 0; i < count; ++i)
        options.append(
            firmwareOption(i + 1, QStringLiteral("k%1").arg(i), names[i % names.size()]));
    return options;
}

// Initial properties for the update screen. An invalid `selected` means nothing is chosen, and the
// selector then falls back to the first option.
QVariantMap updateProperties(const QVariantList& options, const QVariant& selected = {}) {
    return {{QStringLiteral("displayName"), QStringLiteral("VX-E")},
            {QStringLiteral("currentVersion"), QStringLiteral("1.2.0")},
            {QStringLiteral("newVersion"), QStringLiteral("1.4.1")},
            {QStringLiteral("languageOptions"), options},
            {QStringLiteral("selectedLanguageOption"), selected}};
}

class FirmwareScreens : public ViewTest {};

TEST_F(FirmwareScreens, UpdateOfferWithoutLanguagesShowsBothVersionsAndNoDropDown) {
    // An empty option list leaves the language selector and its panel hidden.
    QmlViewHarness view(QStringLiteral("FirmwareUpdateView.qml"), updateProperties({}));
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    view.saveScreenshot(QStringLiteral("firmware_update_no_languages"));

    EXPECT_EQ(view.textOf(QStringLiteral("heading")),
              QStringLiteral("The VX-E is ready for an update."));
    EXPECT_EQ(view.rectOf(QStringLiteral("heading")), QRectF(80, 64, 640, 120));
    // The columns mirror each other about x 400: 90 + 282 = 372 on the left, and 428 + 282 = 710
    // leaves 90 on the right.
    EXPECT_EQ(view.rectOf(QStringLiteral("currentVersionColumn")), QRectF(90, 252, 282, 116));
    EXPECT_EQ(view.rectOf(QStringLiteral("newVersionColumn")), QRectF(428, 252, 282, 116));
    EXPECT_EQ(view.rectOf(QStringLiteral("arrow")), QRectF(386, 312, 28, 28));  // centred on 400
    EXPECT_FALSE(isShown(view, QStringLiteral("languageSelector")));
    EXPECT_FALSE(isShown(view, QStringLiteral("languageListPanel")));

    QQuickItem* current = view.item(QStringLiteral("currentVersionColumn"));
    QQuickItem* next = view.item(QStringLiteral("newVersionColumn"));
    // childNamed searches inside one column, so both columns can use the same child names.
    QQuickItem* currentFigure = childNamed(current, QStringLiteral("versionColumnVersion"));
    QQuickItem* newFigure = childNamed(next, QStringLiteral("versionColumnVersion"));
    ASSERT_NE(currentFigure, nullptr);
    ASSERT_NE(newFigure, nullptr);
    EXPECT_EQ(childNamed(current, QStringLiteral("versionColumnTitle"))->property("text"),
              QStringLiteral("Current Version"));
    EXPECT_EQ(childNamed(next, QStringLiteral("versionColumnTitle"))->property("text"),
              QStringLiteral("New Version"));
    EXPECT_EQ(currentFigure->property("text"), QStringLiteral("1.2.0"));
    EXPECT_EQ(newFigure->property("text"), QStringLiteral("1.4.1"));

    // The new version is the accent; the current one stays in the body colour.
    const QImage image = view.grab();
    const QRectF newRect = sceneRect(newFigure);
    const QRectF currentRect = sceneRect(currentFigure);
    EXPECT_GT(countNear(image, newRect, QColor(0xB3, 0x2D, 0x26)), 50);
    EXPECT_EQ(countNear(image, newRect, QColor(0x46, 0x46, 0x46)), 0);
    EXPECT_GT(countNear(image, currentRect, QColor(0x46, 0x46, 0x46)), 50);
    EXPECT_EQ(countNear(image, currentRect, QColor(0xB3, 0x2D, 0x26)), 0);
    // (20, 20) lies on no element, so it shows the window background; inkIn uses the same colour.
    EXPECT_EQ(view.colorAt({20, 20}), QColor(0xE0, 0xE3, 0xE7));

    // The trailing underscore avoids a clash with `next`, the column item above.
    QSignalSpy next_(view.root(), SIGNAL(next()));
    EXPECT_EQ(view.rectOf(QStringLiteral("bottomActionButton")), QRectF(0, 516, 800, 84));
    EXPECT_EQ(view.textOf(QStringLiteral("bottomActionLabel")), QStringLiteral("Next"));
    // (400, 560) lies inside the bottom button, which spans 516 to 600 vertically.
    view.click(QPointF(400, 560));
    EXPECT_EQ(next_.count(), 1);
}

TEST_F(FirmwareScreens, EmptyVersionsShowADash) {
    QVariantMap properties = updateProperties({});
    properties[QStringLiteral("currentVersion")] = QString();
    // The view is expected to show only the dotted number: the leading "v" and the build suffix
    // are dropped, and an empty version becomes a dash.
    properties[QStringLiteral("newVersion")] = QStringLiteral("v2.0.1 build 7");
    QmlViewHarness view(QStringLiteral("FirmwareUpdateView.qml"), properties);
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    EXPECT_EQ(childNamed(view.item(QStringLiteral("currentVersionColumn")),
                         QStringLiteral("versionColumnVersion"))
                  ->property("text"),
              QStringLiteral("-"));
    EXPECT_EQ(childNamed(view.item(QStringLiteral("newVersionColumn")),
                         QStringLiteral("versionColumnVersion"))
                  ->property("text"),
              QStringLiteral("2.0.1"));
}

TEST_F(FirmwareScreens, SelectorNamesTheChosenOptionOrElseTheFirst) {
    const QVariantList options = firmwareOptions(3);
    {
        QmlViewHarness view(QStringLiteral("FirmwareUpdateView.qml"), updateProperties(options));
        ASSERT_TRUE(view.ok()) << view.errors().toStdString();
        view.saveScreenshot(QStringLiteral("firmware_update_collapsed"));
        EXPECT_TRUE(isShown(view, QStringLiteral("languageSelector")));
        EXPECT_EQ(view.rectOf(QStringLiteral("languageSelector")), QRectF(308, 192, 184, 48));
        // With no selected option, the title names options[0], which is English.
        EXPECT_EQ(view.textOf(QStringLiteral("selectorTitle")), QStringLiteral("English"));
        EXPECT_FALSE(isShown(view, QStringLiteral("languageListPanel")));
        EXPECT_EQ(view.colorAt({320, 196}), QColor(Qt::white));
        const QRectF chevron = view.rectOf(QStringLiteral("selectorChevron"));
        EXPECT_EQ(chevron.size(), QSizeF(16, 16));
        // The chevron sits 16 in from the selector's right edge (308 + 184 = 492) and is centred
        // on its height (192 + 24 = 216).
        EXPECT_EQ(chevron.right(), 492 - 16);
        EXPECT_EQ(chevron.center().y(), 216);
    }
    {
        // A copy of the chosen option, as the controller hands it back, still matches.
        QmlViewHarness view(QStringLiteral("FirmwareUpdateView.qml"),
                            updateProperties(options, firmwareOption(2, QStringLiteral("k1"),
                                                                     QStringLiteral("Deutsch"))));
        ASSERT_TRUE(view.ok()) << view.errors().toStdString();
        // The copy is a separate map with equal values, so the view has to match options by
        // content, not by identity.
        EXPECT_EQ(view.textOf(QStringLiteral("selectorTitle")), QStringLiteral("Deutsch"));
    }
}

TEST_F(FirmwareScreens, PanelHeightFollowsTheRowsOfThree) {
    struct Case {
        int options;
        qreal height;
    };
    // Each row adds 56 (a 48-high cell plus 8 between rows) to a single row's 64 (48 plus an 8
    // inset above and below). So 1 to 3 options give 64, 4 give 120, and 7 or 9 give 176.
    for (const Case& c : {Case{1, 64}, Case{3, 64}, Case{4, 120}, Case{7, 176}, Case{9, 176}}) {
        QVariantMap properties = updateProperties(firmwareOptions(c.options));
        properties[QStringLiteral("isLanguageListExpanded")] = true;
        QmlViewHarness view(QStringLiteral("FirmwareUpdateView.qml"), properties);
        ASSERT_TRUE(view.ok()) << view.errors().toStdString();
        EXPECT_TRUE(isShown(view, QStringLiteral("languageListPanel"))) << c.options;
        // 496 = 8 + 3 × 152 + 2 × 12 + 8, and x 152 centres the panel on 400.
        EXPECT_EQ(view.rectOf(QStringLiteral("languageListPanel")),
                  QRectF(400 - 248, 252, 496, c.height))
            << c.options << " options";
        // Rows of three columns of 152, 12 apart, inset 8.
        const int last = c.options - 1;
        // Traced for 7 options: last is 6, so column 0 and row 2, giving x 160 and y 260 + 112 =
        // 372.
        EXPECT_EQ(view.rectOf(QStringLiteral("languageCell_%1").arg(last)),
                  QRectF(152 + 8 + (last % 3) * 164, 252 + 8 + (last / 3) * 56, 152, 48))
            << c.options << " options";
    }
}

TEST_F(FirmwareScreens, SelectorOpensAndClosesTheList) {
    QmlViewHarness view(QStringLiteral("FirmwareUpdateView.qml"),
                        updateProperties(firmwareOptions(7)));
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    QSignalSpy selected(view.root(), SIGNAL(languageSelect(QVariant)));

    // A click on the selector toggles isLanguageListExpanded, so a second click closes the list
    // without a choice.
    view.click(QStringLiteral("languageSelector"));
    EXPECT_TRUE(view.root()->property("isLanguageListExpanded").toBool());
    EXPECT_TRUE(isShown(view, QStringLiteral("languageListPanel")));
    view.saveScreenshot(QStringLiteral("firmware_update_expanded"));

    view.click(QStringLiteral("languageSelector"));
    EXPECT_FALSE(view.root()->property("isLanguageListExpanded").toBool());
    EXPECT_FALSE(isShown(view, QStringLiteral("languageListPanel")));
    EXPECT_EQ(selected.count(), 0);
}

TEST_F(FirmwareScreens, ClickOutsideTheOpenListClosesItAndChoosesNothing) {
    QVariantMap properties = updateProperties(firmwareOptions(7));
    properties[QStringLiteral("isLanguageListExpanded")] = true;
    QmlViewHarness view(QStringLiteral("FirmwareUpdateView.qml"), properties);
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    QSignalSpy selected(view.root(), SIGNAL(languageSelect(QVariant)));
    QSignalSpy next(view.root(), SIGNAL(next()));

    // The heading, an empty corner, beside the panel over a version column, and the Next
    // button, which is covered while the list is open.
    for (const QPointF point :
         {QPointF(400, 100), QPointF(20, 20), QPointF(120, 320), QPointF(400, 560)}) {
        // Each click closes the list, so every point starts by reopening it; settle lets the view
        // lay out before the click.
        view.root()->setProperty("isLanguageListExpanded", true);
        view.settle();
        ASSERT_TRUE(isShown(view, QStringLiteral("languageListPanel")));
        view.click(point);
        EXPECT_FALSE(view.root()->property("isLanguageListExpanded").toBool()) << point.x();
    }
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(next.count(), 0);

    // The card's own margin between the cells is not outside.
    view.root()->setProperty("isLanguageListExpanded", true);
    view.settle();
    // (156, 256) falls in the panel's 8-point inset, before the first cell at (160, 260): inside
    // the card but on no cell.
    view.click(QPointF(152 + 4, 252 + 4));
    EXPECT_TRUE(view.root()->property("isLanguageListExpanded").toBool());
    EXPECT_EQ(selected.count(), 0);
}

TEST_F(FirmwareScreens, ChoosingARowReportsItAndClosesTheList) {
    const QVariantList options = firmwareOptions(7);
    QVariantMap properties = updateProperties(options);
    properties[QStringLiteral("isLanguageListExpanded")] = true;
    QmlViewHarness view(QStringLiteral("FirmwareUpdateView.qml"), properties);
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    QSignalSpy selected(view.root(), SIGNAL(languageSelect(QVariant)));

    view.click(QStringLiteral("languageCell_4"));
    ASSERT_EQ(selected.count(), 1);
    // asMap turns the emitted QVariant into a map, so it can be compared with the option that was
    // clicked.
    EXPECT_EQ(asMap(selected.at(0).at(0)), options[4].toMap());
    EXPECT_FALSE(view.root()->property("isLanguageListExpanded").toBool());
    EXPECT_FALSE(isShown(view, QStringLiteral("languageListPanel")));

    // The controller hands the choice back: the selector and the reopened list follow it.
    view.root()->setProperty("selectedLanguageOption", options[4]);
    view.click(QStringLiteral("languageSelector"));
    EXPECT_EQ(view.textOf(QStringLiteral("selectorTitle")), QStringLiteral("Italiano"));
    // Only the chosen cell shows its checkmark.
    for (int index = 0; index < options.size(); ++index) {
        EXPECT_EQ(childNamed(view.item(QStringLiteral("languageCell_%1").arg(index)),
                             QStringLiteral("cellCheckmark"))
                      ->isVisible(),
                  index == 4)
            << index;
    }
}

TEST_F(FirmwareScreens, TheOpenListTakesTheKeysAsAComboBoxsList) {
    const QVariantList options = firmwareOptions(7);
    QmlViewHarness view(QStringLiteral("FirmwareUpdateView.qml"),
                        updateProperties(options, options[2]));
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    // With options[2] chosen, the list opens on cell 2, and the keys move to cells 3 and 1; the
    // last of seven cells is 6.
    drop_down_keys::check(view, SIGNAL(languageSelect(QVariant)), options, 2);
}

TEST_F(FirmwareScreens, ChosenAndHoveredRowsAreTintedRed) {
    const QVariantList options = firmwareOptions(7);
    QVariantMap properties = updateProperties(options, options[1]);
    properties[QStringLiteral("isLanguageListExpanded")] = true;
    QmlViewHarness view(QStringLiteral("FirmwareUpdateView.qml"), properties);
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    // Moving the pointer to a blank corner first ensures no cell is hovered, so only the chosen
    // cell carries the tint.
    view.hover(QPointF(20, 20));

    const QColor tint(0xFB, 0xF4, 0xF4);
    const QColor accent(0xB3, 0x2D, 0x26);
    const QColor dark(0x22, 0x22, 0x22);
    const auto background = [&](int index) {
        const QRectF cell = view.rectOf(QStringLiteral("languageCell_%1").arg(index));
        // The sample is 6 in from the left edge at half a 48-high cell: inside the cell's
        // background, clear of its title and checkmark.
        return view.colorAt(cell.topLeft() + QPointF(6, 24));
    };
    const auto titleRect = [&](int index) {
        return sceneRect(childNamed(view.item(QStringLiteral("languageCell_%1").arg(index)),
                                    QStringLiteral("cellTitle")));
    };

    EXPECT_EQ(background(1), tint);
    EXPECT_EQ(background(0), QColor(Qt::white));
    QImage image = view.grab();
    EXPECT_GT(countNear(image, titleRect(1), accent), 10);
    // The chosen title uses the accent colour and none of the dark text colour; the unchosen cell
    // 0 is the reverse.
    EXPECT_EQ(countNear(image, titleRect(1), dark), 0);
    EXPECT_GT(countNear(image, titleRect(0), dark), 10);
    EXPECT_EQ(countNear(image, titleRect(0), accent), 0);

    QQuickItem* check1 =
        childNamed(view.item(QStringLiteral("languageCell_1")), QStringLiteral("cellCheckmark"));
    QQuickItem* check0 =
        childNamed(view.item(QStringLiteral("languageCell_0")), QStringLiteral("cellCheckmark"));
    ASSERT_NE(check1, nullptr);
    EXPECT_TRUE(check1->isVisible());
    EXPECT_FALSE(check0->isVisible());
    const QRectF cell1 = view.rectOf(QStringLiteral("languageCell_1"));
    // The 18 × 18 checkmark is flush with the cell's right edge and centred on its height.
    EXPECT_EQ(sceneRect(check1).size(), QSizeF(18, 18));
    EXPECT_EQ(sceneRect(check1).right(), cell1.right());
    EXPECT_EQ(sceneRect(check1).center().y(), cell1.center().y());

    // Hovering tints a cell that is not chosen; moving the pointer away returns it to white.
    view.hover(view.rectOf(QStringLiteral("languageCell_5")).center());
    EXPECT_EQ(background(5), tint);
    image = view.grab();
    EXPECT_GT(countNear(image, titleRect(5), accent), 10);
    view.saveScreenshot(QStringLiteral("firmware_update_expanded_hover"));
    view.hover(QPointF(20, 20));
    EXPECT_EQ(background(5), QColor(Qt::white));
}

TEST_F(FirmwareScreens, UpToDateScreenShowsTheDisplayForm) {
    QmlViewHarness view(QStringLiteral("AlreadyFirmwareView.qml"),
                        {{QStringLiteral("displayName"), QStringLiteral("VX-E")},
                         {QStringLiteral("currentVersion"), QStringLiteral("v1.4.1build3")}});
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    view.saveScreenshot(QStringLiteral("already_up_to_date"));

    // Designed rectangles: heading and note share a 640-wide band, with the note 32 lower; the
    // caption and version share a 282-wide column.
    const struct {
        const char* name;
        QString text;
        QRectF rect;
    } elements[] = {
        {"heading", QStringLiteral("The VX-E is already up to date."), {80, 48, 640, 120}},
        {"note", QStringLiteral("No update is required."), {80, 80, 640, 120}},
        {"caption", QStringLiteral("Current Version"), {260, 252, 282, 32}},
        {"version", QStringLiteral("1.4.1"), {260, 302, 282, 72}},
    };
    for (const auto& e : elements) {
        EXPECT_EQ(view.textOf(QLatin1String(e.name)), e.text) << e.name;
        EXPECT_EQ(view.rectOf(QLatin1String(e.name)), e.rect) << e.name;
    }
    const QImage image = view.grab();
    // The version is drawn in the body grey and the caption in a lighter grey, each over more than
    // the given pixel counts.
    EXPECT_GT(countNear(image, view.rectOf(QStringLiteral("version")), QColor(0x46, 0x46, 0x46)),
              50);
    EXPECT_GT(countNear(image, view.rectOf(QStringLiteral("caption")), QColor(0x6C, 0x71, 0x71)),
              10);
}

TEST_F(FirmwareScreens, LongVersionsShrinkOntoOneLine) {
    QmlViewHarness view(
        QStringLiteral("AlreadyFirmwareView.qml"),
        {{QStringLiteral("displayName"), QStringLiteral("VX-E")},
         {QStringLiteral("currentVersion"), QStringLiteral("12.345.6789.1011.1213.1415")}});
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    QQuickItem* version = view.item(QStringLiteral("version"));
    // A long version must stay on one line and fit the 282-wide version column.
    EXPECT_EQ(version->property("lineCount").toInt(), 1);
    EXPECT_LE(version->property("contentWidth").toReal(), 282);
    view.saveScreenshot(QStringLiteral("already_up_to_date_long_version"));
}

TEST_F(FirmwareScreens, FinishScreenShowsTheNormalisedVersion) {
    struct Case {
        QString version;
        QString shown;
    };
    // Same normalisation as the update screen: "v1.5.0build2" becomes 1.5.0, and an empty version
    // becomes a dash.
    for (const Case& c : {Case{QStringLiteral("v1.5.0build2"), QStringLiteral("1.5.0")},
                          Case{QString(), QStringLiteral("-")}}) {
        QmlViewHarness view(QStringLiteral("FinishView.qml"),
                            {{QStringLiteral("currentVersion"), c.version}});
        ASSERT_TRUE(view.ok()) << view.errors().toStdString();
        EXPECT_EQ(view.textOf(QStringLiteral("heading")), QStringLiteral("Update Complete."));
        EXPECT_EQ(view.rectOf(QStringLiteral("heading")), QRectF(120, 64, 560, 120));
        EXPECT_EQ(view.textOf(QStringLiteral("caption")), QStringLiteral("Current Version"));
        EXPECT_EQ(view.rectOf(QStringLiteral("caption")), QRectF(260, 252, 282, 32));
        EXPECT_EQ(view.textOf(QStringLiteral("version")), c.shown) << c.version.toStdString();
        EXPECT_EQ(view.rectOf(QStringLiteral("version")), QRectF(260, 302, 282, 72));
        // Only the case with a version saves the screenshot, so the empty case cannot overwrite
        // it.
        if (!c.version.isEmpty()) view.saveScreenshot(QStringLiteral("finish"));
    }
}

TEST_F(FirmwareScreens, ProgressScreensPlaceTheirTextsByTitle) {
    struct Case {
        QString phase;
        QString title;
        qreal x;
        qreal width;
        const char* screenshot;
    };
    // Both bands are centred on 400: 140 + 260 for the download screen, 120 + 280 for the install
    // screen.
    for (const Case& c : {Case{QStringLiteral("download"), QStringLiteral("Downloading Firmware"),
                               140, 520, "progress_download"},
                          Case{QStringLiteral("install"), QStringLiteral("Updating Firmware"), 120,
                               560, "progress_update"}}) {
        QmlViewHarness view(QStringLiteral("FirmwareProgressView.qml"),
                            {{QStringLiteral("phase"), c.phase}, {QStringLiteral("progress"), 37}});
        ASSERT_TRUE(view.ok()) << view.errors().toStdString();
        view.saveScreenshot(QLatin1String(c.screenshot));
        EXPECT_EQ(view.textOf(QStringLiteral("heading")), c.title);
        EXPECT_EQ(view.rectOf(QStringLiteral("heading")), QRectF(c.x, 64, c.width, 120));
        EXPECT_EQ(view.textOf(QStringLiteral("note")), QStringLiteral("Please wait..."));
        EXPECT_EQ(view.rectOf(QStringLiteral("note")), QRectF(c.x, 96, c.width, 120));
        // The number and the percent sign are separate items; the figure holds digits only.
        EXPECT_EQ(view.textOf(QStringLiteral("figure")), QStringLiteral("37"));
        EXPECT_EQ(view.textOf(QStringLiteral("unit")), QStringLiteral("%"));
        EXPECT_EQ(view.rectOf(QStringLiteral("progressBar")), QRectF(64, 380, 672, 12));
    }
}

// The rectangle of rendered pixels inside `area` that differ clearly from the background.
QRect inkIn(const QImage& picture, const QRectF& area) {
    // The window background, the same colour the tests read at (20, 20).
    const QColor background(0xE0, 0xE3, 0xE7);
    QRect ink;
    // toAlignedRect rounds outward to whole pixels; the intersection keeps every pixelColor read
    // inside the image.
    const QRect pixels = area.toAlignedRect().intersected(picture.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // The sum of channel differences must exceed 120. The empty track D5D8DB differs from
            // the background by 11 + 11 + 12 = 34, so it is not ink; the accent B32D26 differs by
            // 45 + 182 + 193 = 420, so it is.
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) >
                120)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// The progress screens as drawn, against the rectangles of their design: each text's ink is
// centred across its rectangle and stays inside it, the two lines do not touch, the figure's
// ink stays in its row, and the bar's track and fill cover exactly their rectangle.
TEST_F(FirmwareScreens, ProgressScreensDrawInsideTheirDesignedRectangles) {
    struct Case {
        const char* phase;
        QRectF title;
        QRectF note;
    };
    for (const Case& c : {Case{"download", {140, 64, 520, 120}, {140, 96, 520, 120}},
                          Case{"install", {120, 64, 560, 120}, {120, 96, 560, 120}}}) {
        SCOPED_TRACE(c.phase);
        QmlViewHarness view(QStringLiteral("FirmwareProgressView.qml"),
                            {{QStringLiteral("phase"), QString::fromLatin1(c.phase)},
                             {QStringLiteral("progress"), 100}});
        ASSERT_TRUE(view.ok()) << view.errors().toStdString();
        const QImage picture = view.grab();
        // Each line's own ink: the title's above the note's middle, the note's below the
        // title's.
        const QRect title = inkIn(picture, c.title.adjusted(0, 0, 0, -(c.title.height() / 2 - 16)));
        const QRect note = inkIn(picture, c.note.adjusted(0, c.note.height() / 2 - 16, 0, 0));
        // Each line's ink must lie inside its rectangle, with its horizontal centre within 1.5 of
        // the rectangle's.
        for (const auto& [ink, area] : {std::pair{title, c.title}, std::pair{note, c.note}}) {
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_TRUE(area.contains(QRectF(ink))) << ink.x() << "," << ink.y();
            EXPECT_NEAR(ink.left() + ink.width() / 2.0, area.center().x(), 1.5);
        }
        // Nothing else above; the installation's warning not to unplug stands below the note.
        EXPECT_EQ(inkIn(picture, QRectF(0, 0, 800, 196)), title | note) << "nothing else above";
        // At least two blank rows between the title's ink and the note's.
        EXPECT_GT(note.top(), title.bottom() + 2);
        // Of the line box centred in each rectangle, the capitals stand around its middle.
        EXPECT_NEAR(title.top() + 9, c.title.center().y(), 6);
        EXPECT_NEAR(note.top() + 9, c.note.center().y(), 6);

        const QRect figure = inkIn(picture, QRectF(0, 270, 800, 80));
        // The digits and the sign must together fit within x 313 to 528 and y 275 to 340.
        EXPECT_TRUE(QRectF(313, 284, 128, 56).united(QRectF(400, 275, 128, 56)).contains(figure));

        const QColor accent(0xB3, 0x2D, 0x26);
        const QColor track(0xD5, 0xD8, 0xDB);
        // The wide band contains the bar, so its accent count equals the bar's only if no accent
        // lies outside the bar. The sum is then exactly twice the bar's count.
        EXPECT_EQ(countNear(picture, {64, 380, 672, 12}, accent, 40) +
                      countNear(picture, {0, 360, 800, 60}, accent, 40),
                  2 * countNear(picture, {64, 380, 672, 12}, accent, 40))
            << "fill outside the bar's rectangle";
        // At 100 the fill reaches both ends, 6 in from x 64 and x 736.
        EXPECT_EQ(view.colorAt({64 + 6, 386}), accent);
        EXPECT_EQ(view.colorAt({736 - 6, 386}), accent);
        view.root()->setProperty("progress", 0);
        view.settle();
        const QImage empty = view.grab();
        // At 0 only the track is left; the same containment check runs with the tighter tolerance
        // of 2.
        EXPECT_EQ(countNear(empty, {0, 360, 800, 60}, track, 2),
                  countNear(empty, {64, 380, 672, 12}, track, 2))
            << "track outside the bar's rectangle";
        EXPECT_EQ(view.colorAt({64 + 6, 386}), track);
        // Pixel rows 380 and 391 are the bar's first and last, and 379 and 392 just outside show
        // the background.
        EXPECT_EQ(view.colorAt({400, 380}), track);
        EXPECT_EQ(view.colorAt({400, 391}), track);
        EXPECT_EQ(view.colorAt({400, 379}), QColor(0xE0, 0xE3, 0xE7));
        EXPECT_EQ(view.colorAt({400, 392}), QColor(0xE0, 0xE3, 0xE7));
    }
}

// The figure and its sign are one group, centred on the window's middle whatever the number's
// width, with the sign on the figure's baseline at the same distance from 1 as from 100.
TEST_F(FirmwareScreens, PercentageIsOneCentredGroupOnTheFiguresBaseline) {
    QmlViewHarness view(
        QStringLiteral("FirmwareProgressView.qml"),
        {{QStringLiteral("phase"), QStringLiteral("install")}, {QStringLiteral("progress"), 0}});
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    QQuickItem* figure = view.item(QStringLiteral("figure"));
    QQuickItem* unit = view.item(QStringLiteral("unit"));
    ASSERT_TRUE(figure && unit);
    std::optional<int> gap;
    // One, two and three digits, so the group's width changes while its centre must not.
    for (const int progress : {1, 42, 100}) {
        SCOPED_TRACE(progress);
        view.root()->setProperty("progress", progress);
        view.settle();
        EXPECT_EQ(view.textOf(QStringLiteral("figure")), QString::number(progress));
        const QRectF figureBox = sceneRect(figure);
        const QRectF unitBox = sceneRect(unit);
        // The sign's baseline matches the figure's in scene coordinates, whatever their font
        // sizes.
        EXPECT_EQ(figureBox.top() + figure->baselineOffset(),
                  unitBox.top() + unit->baselineOffset());
        // The figure's line stands in the middle of the row the design gives it (284 to 340).
        EXPECT_NEAR(figureBox.center().y(), 312, 0.5);

        // Measured on the picture: digits and sign end on one line, the group's ink is centred.
        const QImage picture = view.grab();
        if (progress == 42) view.saveScreenshot(QStringLiteral("progress_percentage"));
        const QRect digits = inkIn(picture, figureBox);
        const QRect sign = inkIn(picture, unitBox);
        ASSERT_FALSE(digits.isEmpty());
        ASSERT_FALSE(sign.isEmpty());
        // The sign ends on the same pixel row as the digits, within 1, and stands shorter than
        // them.
        EXPECT_NEAR(sign.bottom(), digits.bottom(), 1);
        EXPECT_LT(sign.height(), digits.height());
        const QRect group = digits | sign;
        EXPECT_NEAR(group.left() + group.width() / 2.0, 400, 2);
        // The blank columns between the digits' last ink and the sign's first must stay within 1
        // of the previous progress's gap.
        const int between = sign.left() - digits.right() - 1;
        EXPECT_GE(between, 2);
        if (gap) {
            EXPECT_NEAR(between, *gap, 1);
        }
        // The first pass only records the gap; later passes compare against it.
        gap = between;
    }
}

TEST_F(FirmwareScreens, ProgressBarFillsByPercentAndNeverNarrowerThanHigh) {
    QmlViewHarness view(
        QStringLiteral("FirmwareProgressView.qml"),
        {{QStringLiteral("phase"), QStringLiteral("install")}, {QStringLiteral("progress"), 0}});
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    const QColor track(0xD5, 0xD8, 0xDB);
    const QColor accent(0xB3, 0x2D, 0x26);

    struct Case {
        int progress;
        qreal fillWidth;
    };
    // The fill is 672 × progress / 100, clamped to the bar and never under 12 (the bar's height)
    // once positive. So 1 gives 6.72, raised to 12; 2 gives 13.44; 150 clamps to 672; -5 and 0
    // hide the fill.
    for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{1, 12}, Case{2, 13.44}, Case{50, 336},
                          Case{100, 672}, Case{150, 672}}) {
        view.root()->setProperty("progress", c.progress);
        view.settle();
        const QRectF fill = view.rectOf(QStringLiteral("progressFill"));
        const bool shown = isShown(view, QStringLiteral("progressFill"));
        EXPECT_EQ(shown, c.fillWidth > 0) << c.progress;
        if (c.fillWidth > 0) {
            EXPECT_DOUBLE_EQ(fill.width(), c.fillWidth) << c.progress;
            EXPECT_EQ(fill.topLeft(), QPointF(64, 380)) << c.progress;
            EXPECT_EQ(fill.height(), 12) << c.progress;
        }
        EXPECT_EQ(view.textOf(QStringLiteral("figure")), QString::number(c.progress));
        // Leading end, middle and trailing end of the bar's centre line.
        EXPECT_EQ(view.colorAt({70, 386}), c.progress >= 1 ? accent : track) << c.progress;
        EXPECT_EQ(view.colorAt({396, 386}), c.progress >= 50 ? accent : track) << c.progress;
        EXPECT_EQ(view.colorAt({730, 386}), c.progress >= 100 ? accent : track) << c.progress;
        if (c.progress == 1) {
            // A dot: the fill stops right after its 12 points.
            EXPECT_EQ(view.colorAt({82, 386}), track);
            view.saveScreenshot(QStringLiteral("progress_one_percent"));
        }
        if (c.progress == 100) view.saveScreenshot(QStringLiteral("progress_full"));
    }
    // The capsule's rounded ends leave the window background in the bar's corners.
    EXPECT_EQ(view.colorAt({64, 380}), QColor(0xE0, 0xE3, 0xE7));
    EXPECT_EQ(view.colorAt({735, 391}), QColor(0xE0, 0xE3, 0xE7));
}

TEST_F(FirmwareScreens, FailureScreenFallsBackToAGenericMessage) {
    struct Case {
        QString message;
        QString shown;
    };
    // An empty message falls back to the generic text; any other message is shown as given.
    for (const Case& c : {Case{QString(), QStringLiteral("Firmware update failed.")},
                          Case{QStringLiteral("The headset stopped answering."),
                               QStringLiteral("The headset stopped answering.")}}) {
        QmlViewHarness view(QStringLiteral("FirmwareUpdateFailedView.qml"),
                            {{QStringLiteral("message"), c.message}});
        ASSERT_TRUE(view.ok()) << view.errors().toStdString();
        EXPECT_EQ(view.textOf(QStringLiteral("heading")), QStringLiteral("Update Failed"));
        EXPECT_EQ(view.textOf(QStringLiteral("message")), c.shown);
        const QRectF heading = view.rectOf(QStringLiteral("heading"));
        const QRectF message = view.rectOf(QStringLiteral("message"));
        EXPECT_NEAR(heading.center().x(), 400, 0.5);
        EXPECT_EQ(message.width(), 620);
        EXPECT_NEAR(message.center().x(), 400, 0.5);
        // The message starts 18 below the heading, is 620 wide, and like the heading is centred on
        // x 400.
        EXPECT_EQ(message.top(), heading.bottom() + 18);
        // The column is centred 10 below the window's middle.
        EXPECT_NEAR((heading.top() + message.bottom()) / 2, 310, 0.5);
        if (c.message.isEmpty()) view.saveScreenshot(QStringLiteral("update_failed"));
    }
}

TEST_F(FirmwareScreens, FailureMessageStopsAtThreeLines) {
    QmlViewHarness view(QStringLiteral("FirmwareUpdateFailedView.qml"),
                        {{QStringLiteral("message"),
                          QStringLiteral("The headset stopped answering while the firmware was "
                                         "written. ")
                              .repeated(6)}});
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    // Six repetitions need more than three lines, so the text is cut at three and reports itself
    // truncated.
    EXPECT_EQ(view.item(QStringLiteral("message"))->property("lineCount").toInt(), 3);
    EXPECT_TRUE(view.item(QStringLiteral("message"))->property("truncated").toBool());
    view.saveScreenshot(QStringLiteral("update_failed_long"));
}

}  // namespace
