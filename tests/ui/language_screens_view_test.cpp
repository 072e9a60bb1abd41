// The language screens as drawn: the headset's voice-prompt languages in a grid with the
// status line, and the choice of the firmware's language image with its drop-down, which
// must look exactly like the firmware update screen's.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QVariantList>

#include "tests/ui/drop_down_keys.h"
#include "tests/ui/focus_ring_contrast.h"
#include "tests/ui/qml_view_harness.h"
#include "tests/ui/view_checks.h"

namespace {

using namespace view_test;

// Colours the tests expect exactly: the current language's dark cell fill, which is also the text
// colour of ordinary cells; the grey of a hovered ordinary cell; and the red of the status line.
const QColor kDark(0x22, 0x22, 0x22);
const QColor kHover(0xEC, 0xEE, 0xEF);
const QColor kAccent(0xB3, 0x2D, 0x26);

// Eleven languages as a headset lists them, with ids out of order so that list order and
// ids cannot be confused.
QVariantList productLanguages(int count = 11) {
    // Fourteen names, more than the default count of eleven uses; `i % names.size()` wraps back to
    // English if a caller asks for more than fourteen.
    static const QStringList names = {
        QStringLiteral("English"),   QStringLiteral("Deutsch"),  QStringLiteral("Français"),
        QStringLiteral("Español"),   QStringLiteral("Italiano"), QStringLiteral("Nederlands"),
        QStringLiteral("Português"), QStringLiteral("Polski"),   QStringLiteral("Русский"),
        QStringLiteral("한국어"),    QStringLiteral("Svenska"),  QStringLiteral("Suomi"),
        QStringLiteral("Dansk"),     QStringLiteral("Norsk")};
    QVariantList options;
    for (int i = 0; i < count; ++i) {
        // Ids run 40, 37, 34 and so on down by 3, so index 2 has id 34 and index 10 has id 10;
        // every id differs from its index, and 99 matches none.
        options.append(QVariantMap{{QStringLiteral("id"), 40 - 3 * i},
                                   {QStringLiteral("displayName"), names[i % names.size()]}});
    }
    return options;
}

// The status message defaults to empty, which the tests expect to leave no status line;
// `selectedId` may be an empty QVariant.
QVariantMap settingProperties(const QVariant& selectedId, const QString& status = {}) {
    return {{QStringLiteral("options"), productLanguages()},
            {QStringLiteral("selectedLanguageId"), selectedId},
            {QStringLiteral("statusMessage"), status}};
}

QVariantList firmwareOptions(int count) {
    QVariantList options;
    const QStringList names = {QStringLiteral("English"),  QStringLiteral("Deutsch"),
                               QStringLiteral("Français"), QStringLiteral("Español"),
                               QStringLiteral("Italiano"), QStringLiteral("한국어"),
                               QStringLiteral("Polski")};
    for (int i = 0; i < count; ++i) {
        // Language ids start at 1 and keys read "k0", "k1" and so on; with seven names, a count of
        // seven uses each name once.
        options.append(QVariantMap{{QStringLiteral("languageId"), i + 1},
                                   {QStringLiteral("key"), QStringLiteral("k%1").arg(i)},
                                   {QStringLiteral("displayName"), names[i % names.size()]}});
    }
    return options;
}

// Without `selected` the option is an empty QVariant; the first selection test then expects the
// selector to read the first option's name.
QVariantMap selectionProperties(const QVariantList& options, const QVariant& selected = {}) {
    return {{QStringLiteral("displayName"), QStringLiteral("VX-E")},
            {QStringLiteral("options"), options},
            {QStringLiteral("selectedOption"), selected}};
}

class LanguageScreens : public ViewTest {
  protected:
    // Samples the fill near the cell's left edge at mid-height, away from the checkmark, which
    // sits 16 in from the right edge.
    static QColor cellBackground(const QmlViewHarness& view, int index) {
        const QRectF cell = view.rectOf(QStringLiteral("languageCell_%1").arg(index));
        return view.colorAt(cell.topLeft() + QPointF(6, cell.height() / 2));
    }
    // Scene rectangle of the cell's title, used as the area in which text-coloured pixels are
    // counted.
    static QRectF cellTitle(const QmlViewHarness& view, int index) {
        return sceneRect(childNamed(view.item(QStringLiteral("languageCell_%1").arg(index)),
                                    QStringLiteral("cellTitle")));
    }
    // May return null if the cell or its checkmark is missing; only the dark-cell test asserts it
    // before use.
    static QQuickItem* cellCheckmark(const QmlViewHarness& view, int index) {
        return childNamed(view.item(QStringLiteral("languageCell_%1").arg(index)),
                          QStringLiteral("cellCheckmark"));
    }
};

TEST_F(LanguageScreens, ElevenLanguagesFillRowsOfFourFourAndThree) {
    QmlViewHarness view(QStringLiteral("LanguageSettingView.qml"), settingProperties(34));
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    view.saveScreenshot(QStringLiteral("language_settings"));

    EXPECT_EQ(view.textOf(QStringLiteral("heading")), QStringLiteral("Language Settings"));
    // The grid's 628 width is three pitches of 160 plus one cell of 148.
    EXPECT_EQ(view.rectOf(QStringLiteral("heading")), QRectF(80, 112, 640, 56));
    EXPECT_EQ(view.rectOf(QStringLiteral("languageSettingList")), QRectF(86, 204, 628, 260));
    // The screen's background colour, reused below to show that the empty place in the last row
    // draws nothing.
    EXPECT_EQ(view.colorAt({20, 20}), QColor(0xE0, 0xE3, 0xE7));

    const QVariantList options = productLanguages();
    for (int i = 0; i < options.size(); ++i) {
        const QString name = QStringLiteral("languageCell_%1").arg(i);
        // Four cells per row on a pitch of 160 across and 68 down; index 10 is column 2, row 2, at
        // (406, 340).
        EXPECT_EQ(view.rectOf(name), QRectF(86 + (i % 4) * 160, 204 + (i / 4) * 68, 148, 56)) << i;
        EXPECT_EQ(childNamed(view.item(name), QStringLiteral("cellTitle"))->property("text"),
                  options[i].toMap().value(QStringLiteral("displayName")))
            << i;
    }
    // Only eleven cells exist; the point checked next, (640, 368), is the centre where a twelfth
    // cell would be.
    EXPECT_EQ(view.item(QStringLiteral("languageCell_11")), nullptr);
    // The last row holds three: the fourth place stays empty.
    EXPECT_EQ(view.colorAt({86 + 3 * 160 + 74, 204 + 2 * 68 + 28}), QColor(0xE0, 0xE3, 0xE7));

    // No status message, no status line.
    EXPECT_FALSE(isShown(view, QStringLiteral("statusLine")));
}

TEST_F(LanguageScreens, CurrentLanguageIsDarkWithAWhiteCheckMark) {
    // Id 34 is the third in list order.
    QmlViewHarness view(QStringLiteral("LanguageSettingView.qml"), settingProperties(34));
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    // Moves the pointer off every cell so that no hover colour mixes into the first samples.
    view.hover({20, 20});

    EXPECT_EQ(cellBackground(view, 2), kDark);
    QImage image = view.grab();
    // More than ten white pixels inside the title's rectangle show the text is drawn white on the
    // dark fill.
    EXPECT_GT(countNear(image, cellTitle(view, 2), Qt::white), 10);
    ASSERT_NE(cellCheckmark(view, 2), nullptr);
    EXPECT_TRUE(cellCheckmark(view, 2)->isVisible());
    const QRectF cell = view.rectOf(QStringLiteral("languageCell_2"));
    const QRectF check = sceneRect(cellCheckmark(view, 2));
    // The checkmark is 18 by 18, its right edge 16 in from the cell's right edge, and vertically
    // centred on the cell.
    EXPECT_EQ(check.size(), QSizeF(18, 18));
    EXPECT_EQ(check.right(), cell.right() - 16);
    EXPECT_EQ(check.center().y(), cell.center().y());

    // The first cell, the neighbours of the current one and the last cell all stay white with dark
    // text and no checkmark.
    for (int other : {0, 1, 3, 10}) {
        EXPECT_EQ(cellBackground(view, other), QColor(Qt::white)) << other;
        EXPECT_GT(countNear(image, cellTitle(view, other), kDark), 10) << other;
        EXPECT_FALSE(cellCheckmark(view, other)->isVisible()) << other;
    }

    // Hovering greys an ordinary cell but leaves the current one dark.
    view.hover(view.rectOf(QStringLiteral("languageCell_5")).center());
    EXPECT_EQ(cellBackground(view, 5), kHover);
    image = view.grab();
    EXPECT_GT(countNear(image, cellTitle(view, 5), kDark), 10);
    view.saveScreenshot(QStringLiteral("language_settings_hover"));
    // Moving onto the current cell leaves it dark and takes the hover grey off cell 5.
    view.hover(view.rectOf(QStringLiteral("languageCell_2")).center());
    EXPECT_EQ(cellBackground(view, 2), kDark);
    EXPECT_EQ(cellBackground(view, 5), QColor(Qt::white));
}

TEST_F(LanguageScreens, NothingIsMarkedWithoutACurrentLanguage) {
    // An empty id and an id no option has must both leave every checkmark hidden.
    for (const QVariant& selected : {QVariant(), QVariant(99)}) {
        QmlViewHarness view(QStringLiteral("LanguageSettingView.qml"), settingProperties(selected));
        ASSERT_TRUE(view.ok()) << view.errors().toStdString();
        for (int i = 0; i < 11; ++i)
            EXPECT_FALSE(cellCheckmark(view, i)->isVisible()) << i;
    }
}

TEST_F(LanguageScreens, ClickedLanguageIsReported) {
    QmlViewHarness view(QStringLiteral("LanguageSettingView.qml"), settingProperties(34));
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    // Each click should emit `select` once; `takeFirst` below empties the spy so that every round
    // starts at zero.
    QSignalSpy selected(view.root(), SIGNAL(select(QVariant)));

    const QVariantList options = productLanguages();
    for (int index : {7, 2, 10}) {
        view.click(QStringLiteral("languageCell_%1").arg(index));
        ASSERT_EQ(selected.count(), 1) << index;
        // The signal carries the whole option map, id and display name, not an index.
        EXPECT_EQ(asMap(selected.takeFirst().at(0)), options[index].toMap()) << index;
    }
    // Gaps between the cells and the area's empty end belong to no language.
    for (const QPointF gap : {QPointF(86 + 148 + 6, 230), QPointF(300, 204 + 56 + 6),
                              QPointF(86 + 3 * 160 + 74, 204 + 2 * 68 + 28)}) {
        // Gap points: x 240 lies between column 0, ending at 234, and column 1, starting at 246; y
        // 266 lies between row 0, ending at 260, and row 1, starting at 272; the third is the
        // empty twelfth place. The count stays 0 because the earlier loop took every emission.
        view.click(gap);
        EXPECT_EQ(selected.count(), 0) << gap.x() << "," << gap.y();
    }
}

// Tab walks the cells in reading order and Return, Enter or Space chooses the focused one,
// reported as a click would be.
TEST_F(LanguageScreens, FocusedLanguageIsChosenFromTheKeyboard) {
    QmlViewHarness view(QStringLiteral("LanguageSettingView.qml"), settingProperties(34));
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    QSignalSpy selected(view.root(), SIGNAL(select(QVariant)));
    const QVariantList options = productLanguages();
    // Name of the item holding active focus, or an empty string when nothing has it.
    const auto focusedCell = [&] {
        QQuickItem* focused = view.window()->activeFocusItem();
        return focused ? focused->objectName() : QString();
    };

    // From no focus, the first Tab must land on the first cell.
    QTest::keyClick(view.window(), Qt::Key_Tab);
    ASSERT_EQ(focusedCell(), "languageCell_0");
    const struct {
        int cell;
        Qt::Key key;
    } choices[] = {{2, Qt::Key_Space}, {5, Qt::Key_Return}, {4, Qt::Key_Enter}};
    // Index of the focused cell: Tab raises it and Backtab lowers it, so the rounds move 0 to 2
    // with two Tabs, 2 to 5 with three, and 5 to 4 with one Backtab.
    int at = 0;
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.cell);
        for (; at < choice.cell; ++at)
            QTest::keyClick(view.window(), Qt::Key_Tab);
        for (; at > choice.cell; --at)
            QTest::keyClick(view.window(), Qt::Key_Backtab);
        ASSERT_EQ(focusedCell(), QStringLiteral("languageCell_%1").arg(choice.cell));
        // Moving focus alone must not choose a language; only the key that follows does.
        EXPECT_EQ(selected.count(), 0);
        QTest::keyClick(view.window(), choice.key);
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(asMap(selected.takeFirst().at(0)), options[choice.cell].toMap());
    }
}

// The keyboard's ring on the current language's dark cell and on a light one stands out from
// the cell and from the screen around it.
TEST_F(LanguageScreens, FocusRingsOnTheCellsStandOut) {
    QmlViewHarness view(QStringLiteral("LanguageSettingView.qml"), settingProperties(34));
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    // Cell 2 is the dark current cell and cell 3 an ordinary white one, so the ring is checked on
    // both fills.
    for (int index : {2, 3}) {  // id 34 is the third cell
        SCOPED_TRACE(index);
        QQuickItem* cell = view.item(QStringLiteral("languageCell_%1").arg(index));
        ASSERT_NE(cell, nullptr);
        cell->forceActiveFocus();
        // Lets the view redraw so the grab shows the ring that focus brings.
        view.settle();
        ASSERT_TRUE(cell->hasActiveFocus());
        // The default scale of 1 reads the grab as one pixel per scene unit.
        const focus_ring::Result ring = focus_ring::check(view.grab(), cell);
        // A missing ring, or a ring pixel not in the ring's colour, gives 0 and so also fails the
        // threshold of 3.
        EXPECT_GE(ring.lowest, 3.0) << ring.detail.toStdString();
    }
}

// The status line is red and stays in its frame: a reason too long for one line is set
// smaller on two, and one too long even for that is cut at the end.
TEST_F(LanguageScreens, StatusLineIsRedAndKeepsToItsFrame) {
    // Long enough to need two lines in the 632-wide frame, yet short enough to fit there without
    // cutting.
    const QString failure = QStringLiteral(
        "Language setting failed. The headset did not confirm the new voice-prompt language "
        "before the time allowed for an answer ran out, so nothing was changed.");
    QmlViewHarness view(QStringLiteral("LanguageSettingView.qml"), settingProperties(34, failure));
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    view.saveScreenshot(QStringLiteral("language_settings_status"));

    ASSERT_TRUE(isShown(view, QStringLiteral("statusLine")));
    EXPECT_EQ(view.rectOf(QStringLiteral("statusLine")), QRectF(84, 474, 632, 30));
    EXPECT_EQ(view.textOf(QStringLiteral("statusLine")), failure);
    QQuickItem* line = view.item(QStringLiteral("statusLine"));
    // Wrapping to two lines must fit the 30-high frame without truncation, which needs the smaller
    // setting.
    EXPECT_EQ(line->property("lineCount").toInt(), 2);
    EXPECT_FALSE(line->property("truncated").toBool());
    EXPECT_LE(line->property("contentHeight").toReal(), 30);
    // More than twenty red pixels in the frame show the text is drawn in the accent colour.
    EXPECT_GT(countNear(view.grab(), QRectF(84, 474, 632, 30), kAccent), 20);
    // Nothing is drawn under the frame.
    EXPECT_EQ(countNear(view.grab(), QRectF(84, 505, 632, 20), kAccent, 40), 0);

    // The doubled reason cannot fit: it must be cut and still hold to at most two lines.
    view.root()->setProperty("statusMessage", failure + QLatin1Char(' ') + failure);
    view.settle();
    EXPECT_TRUE(line->property("truncated").toBool());
    EXPECT_LE(line->property("lineCount").toInt(), 2);

    // A short message fits and is centred; clearing it removes the line.
    view.root()->setProperty("statusMessage", QStringLiteral("Language setting failed. Busy."));
    view.settle();
    EXPECT_FALSE(line->property("truncated").toBool());
    // Bounding box of every pixel in the frame that is near the accent within 40, built one pixel
    // at a time.
    QRect ink;
    const QImage image = view.grab();
    for (int y = 474; y < 504; ++y)
        for (int x = 84; x < 716; ++x)
            if (countNear(image, QRectF(x, y, 1, 1), kAccent, 40) > 0) ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    // The frame's centre is 84 + 632 / 2 = 400; the ink's centre may stray by 2.
    EXPECT_NEAR(ink.center().x(), 400, 2);
    // An empty message hides the line, and no red is left in its frame.
    view.root()->setProperty("statusMessage", QString());
    view.settle();
    EXPECT_FALSE(isShown(view, QStringLiteral("statusLine")));
    EXPECT_EQ(countNear(view.grab(), QRectF(84, 474, 632, 30), kAccent), 0);
}

TEST_F(LanguageScreens, SelectionScreenOffersTheFirmwareLanguages) {
    const QVariantList options = firmwareOptions(7);
    QmlViewHarness view(QStringLiteral("LanguageSelectionView.qml"), selectionProperties(options));
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    view.saveScreenshot(QStringLiteral("language_selection_collapsed"));

    EXPECT_EQ(view.textOf(QStringLiteral("heading")),
              QStringLiteral("Select language for the VX-E."));
    EXPECT_EQ(view.rectOf(QStringLiteral("heading")), QRectF(80, 112, 640, 60));
    EXPECT_TRUE(isShown(view, QStringLiteral("languageSelector")));
    // The selector, 184 wide from x 308, is centred on the 800-wide screen at x 400.
    EXPECT_EQ(view.rectOf(QStringLiteral("languageSelector")), QRectF(308, 192, 184, 48));
    EXPECT_EQ(view.textOf(QStringLiteral("selectorTitle")), QStringLiteral("English"));
    EXPECT_FALSE(isShown(view, QStringLiteral("languageListPanel")));

    // Setting the chosen option afterwards must update the selector's title.
    view.root()->setProperty("selectedOption", options[3]);
    view.settle();
    EXPECT_EQ(view.textOf(QStringLiteral("selectorTitle")), QStringLiteral("Español"));

    QSignalSpy next(view.root(), SIGNAL(next()));
    // The button spans the screen's full width from y 516 to 600, so the click at (400, 560) falls
    // inside it.
    EXPECT_EQ(view.rectOf(QStringLiteral("bottomActionButton")), QRectF(0, 516, 800, 84));
    EXPECT_EQ(view.textOf(QStringLiteral("bottomActionLabel")), QStringLiteral("Next"));
    view.click(QPointF(400, 560));
    EXPECT_EQ(next.count(), 1);
}

TEST_F(LanguageScreens, TheSelectionScreensListTakesTheKeysAsAComboBoxsList) {
    const QVariantList options = firmwareOptions(7);
    QmlViewHarness view(QStringLiteral("LanguageSelectionView.qml"),
                        selectionProperties(options, options[3]));
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    // Starts with the fourth option chosen, so the key checks begin from index 3.
    drop_down_keys::check(view, SIGNAL(select(QVariant)), options, 3);
}

TEST_F(LanguageScreens, SelectionScreenWithoutOptionsHasNoDropDown) {
    QVariantMap properties = selectionProperties({});
    // Asked to be open, the screen must still show neither selector nor list without options.
    properties[QStringLiteral("isExpanded")] = true;
    QmlViewHarness view(QStringLiteral("LanguageSelectionView.qml"), properties);
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    EXPECT_FALSE(isShown(view, QStringLiteral("languageSelector")));
    EXPECT_FALSE(isShown(view, QStringLiteral("languageListPanel")));
    // Nothing covers the Next button.
    QSignalSpy next(view.root(), SIGNAL(next()));
    // The click reaching `next` shows no invisible panel lies over the button.
    view.click(QPointF(400, 560));
    EXPECT_EQ(next.count(), 1);
}

TEST_F(LanguageScreens, SelectionDropDownOpensChoosesAndCloses) {
    const QVariantList options = firmwareOptions(7);
    QmlViewHarness view(QStringLiteral("LanguageSelectionView.qml"), selectionProperties(options));
    ASSERT_TRUE(view.ok()) << view.errors().toStdString();
    QSignalSpy selected(view.root(), SIGNAL(select(QVariant)));

    view.click(QStringLiteral("languageSelector"));
    ASSERT_TRUE(isShown(view, QStringLiteral("languageListPanel")));
    EXPECT_EQ(view.rectOf(QStringLiteral("languageListPanel")), QRectF(152, 252, 496, 176));
    view.saveScreenshot(QStringLiteral("language_selection_expanded"));

    // Outside the panel: closes, chooses nothing.
    view.click(QPointF(700, 450));
    EXPECT_FALSE(view.root()->property("isExpanded").toBool());
    EXPECT_FALSE(isShown(view, QStringLiteral("languageListPanel")));
    EXPECT_EQ(selected.count(), 0);

    view.click(QStringLiteral("languageSelector"));
    // Choosing a row reports its option and closes the list in the same click.
    view.click(QStringLiteral("languageCell_6"));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(asMap(selected.at(0).at(0)), options[6].toMap());
    EXPECT_FALSE(view.root()->property("isExpanded").toBool());
    EXPECT_FALSE(isShown(view, QStringLiteral("languageListPanel")));
}

TEST_F(LanguageScreens, SelectionPanelHeightFollowsTheRowsOfThree) {
    // One option gives 64 and six, two rows of three, give 120, so each further row adds 56.
    for (const auto& [count, height] : {std::pair{1, 64.0}, std::pair{6, 120.0}}) {
        QVariantMap properties = selectionProperties(firmwareOptions(count));
        properties[QStringLiteral("isExpanded")] = true;
        QmlViewHarness view(QStringLiteral("LanguageSelectionView.qml"), properties);
        ASSERT_TRUE(view.ok()) << view.errors().toStdString();
        EXPECT_EQ(view.rectOf(QStringLiteral("languageListPanel")), QRectF(152, 252, 496, height))
            << count;
    }
}

// The selection screen's drop-down is the firmware update screen's twin: the same options,
// choice and pointer give the same pixels, closed and open.
TEST_F(LanguageScreens, SelectionDropDownIsDrawnAsTheFirmwareScreens) {
    const QVariantList options = firmwareOptions(7);
    // Both screens get the same seven options with the third chosen, so their drop-downs should
    // draw identically.
    QVariantMap selection = selectionProperties(options, options[2]);
    QVariantMap update = {{QStringLiteral("displayName"), QStringLiteral("VX-E")},
                          {QStringLiteral("currentVersion"), QStringLiteral("1.2.0")},
                          {QStringLiteral("newVersion"), QStringLiteral("1.4.1")},
                          {QStringLiteral("languageOptions"), options},
                          {QStringLiteral("selectedLanguageOption"), options[2]}};
    QmlViewHarness twin(QStringLiteral("LanguageSelectionView.qml"), selection);
    QmlViewHarness original(QStringLiteral("FirmwareUpdateView.qml"), update);
    ASSERT_TRUE(twin.ok()) << twin.errors().toStdString();
    ASSERT_TRUE(original.ok()) << original.errors().toStdString();

    const QRect selector(308, 192, 184, 48);
    const QPointF away(20, 20);
    twin.hover(away);
    original.hover(away);
    // With the pointer away from both selectors, the closed selectors must match pixel for pixel.
    EXPECT_EQ(twin.grab().copy(selector), original.grab().copy(selector));

    twin.click(QStringLiteral("languageSelector"));
    // Qt drops a move to where the pointer already is, even in another window: without a way
    // in, the second click would leave its selector hovered.
    original.hover(away);
    original.click(QStringLiteral("languageSelector"));
    // Centre of the fifth row, the one each view is hovered over before its panel is grabbed.
    const QPointF row = twin.rectOf(QStringLiteral("languageCell_4")).center();
    const QRect panel = twin.rectOf(QStringLiteral("languageListPanel")).toAlignedRect();
    // Both grabs are cut to this rectangle, so it must match the panel's expected place exactly.
    ASSERT_EQ(panel, QRect(152, 252, 496, 176));
    // Each view is entered from elsewhere, for the same reason. The open list holds the focus,
    // whose ring shows in the active window only: each is grabbed active.
    const auto hoveredPanel = [&](const QmlViewHarness& view) {
        // Each view is made active and entered from `away` before the row, so the hover at `row`
        // is delivered as a real move.
        view.window()->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.window()));
        view.hover(away);
        view.hover(row);
        return view.grab().copy(panel);
    };
    const QImage twinPanel = hoveredPanel(twin);
    // The open panels, with the same row hovered and focus in the list, must match pixel for
    // pixel.
    EXPECT_EQ(twinPanel, hoveredPanel(original));
    // The selectors must still match while their lists are open.
    EXPECT_EQ(twin.grab().copy(selector), original.grab().copy(selector));
    twin.saveScreenshot(QStringLiteral("language_selection_expanded_hover"));
    // The comparison means something only when the rows show their states.
    EXPECT_EQ(
        twinPanel.pixelColor(twin.rectOf(QStringLiteral("languageCell_2")).toRect().topLeft() -
                             panel.topLeft() + QPoint(6, 24)),
        QColor(0xFB, 0xF4, 0xF4));
    // Both the chosen third row and the hovered fifth row, sampled 70 left of its centre, are
    // expected in the same tint, so the equal panels are not merely two blank ones.
    EXPECT_EQ(twinPanel.pixelColor(row.toPoint() - panel.topLeft() - QPoint(70, 0)),
              QColor(0xFB, 0xF4, 0xF4));
}

}  // namespace
