// The language drop-down's list from the keyboard, the same on the firmware update screen and
// on the language selection screen: it behaves as a combo box's list wherever it was opened
// from. Opened by a click, Space, Return or Alt+Down, it takes the focus on the chosen
// language; Down and Up (and Right and Left) move one language on in reading order, Home and
// End to the ends; Return or Space chooses and closes, Escape closes without a choice; the
// focus goes back to the selector; no key pressed while it is open (Tab among them) reaches
// the screen's Next behind it.
#pragma once

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QVariantList>
#include <functional>

#include "tests/ui/qml_view_harness.h"
#include "tests/ui/view_checks.h"

namespace drop_down_keys {

// `view` shows the screen with `options`, of which `chosen` is the selected one; `selectSignal`
// is its signal for a choice.
inline void check(const QmlViewHarness& view, const char* selectSignal, const QVariantList& options,
                  int chosen) {
    QSignalSpy selected(view.root(), selectSignal);
    QSignalSpy next(view.root(), SIGNAL(next()));
    QQuickItem* selector = view.item(QStringLiteral("languageSelector"));
    QQuickItem* list = view.item(QStringLiteral("languageListPanel"));
    ASSERT_NE(selector, nullptr);
    ASSERT_NE(list, nullptr);
    const auto key = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(view.window(), key, modifiers);
    };
    const auto focused = [&] {
        const QQuickItem* item = view.window()->activeFocusItem();
        return item != nullptr ? item->objectName() : QString();
    };
    const auto cell = [](int index) { return QStringLiteral("languageCell_%1").arg(index); };
    const int last = static_cast<int>(options.size()) - 1;

    const struct {
        const char* name;
        std::function<void()> open;
    } openers[] = {
        {"a click", [&] { view.click(QStringLiteral("languageSelector")); }},
        {"Space", [&] { key(Qt::Key_Space); }},
        {"Return", [&] { key(Qt::Key_Return); }},
        {"Alt+Down", [&] { key(Qt::Key_Down, Qt::AltModifier); }},
    };
    for (const auto& opener : openers) {
        SCOPED_TRACE(opener.name);
        // The screen opens with the focus on Next; a key opens the list from the selector.
        QMetaObject::invokeMethod(view.root(), "focusMainAction");
        if (QByteArray(opener.name) != "a click") selector->forceActiveFocus();
        opener.open();
        ASSERT_TRUE(list->isVisible());
        EXPECT_EQ(focused(), cell(chosen));

        // Reading order, the ends, and no way out but a choice or Escape.
        key(Qt::Key_Down);
        EXPECT_EQ(focused(), cell(chosen + 1));
        key(Qt::Key_Up);
        key(Qt::Key_Up);
        EXPECT_EQ(focused(), cell(chosen - 1));
        key(Qt::Key_Right);
        EXPECT_EQ(focused(), cell(chosen));
        key(Qt::Key_Left);
        EXPECT_EQ(focused(), cell(chosen - 1));
        key(Qt::Key_End);
        key(Qt::Key_Down);
        EXPECT_EQ(focused(), cell(last));
        key(Qt::Key_Home);
        key(Qt::Key_Up);
        EXPECT_EQ(focused(), cell(0));
        key(Qt::Key_Tab);
        key(Qt::Key_Backtab);
        key(Qt::Key_N);
        EXPECT_EQ(focused(), cell(0));
        EXPECT_TRUE(list->isVisible());

        key(Qt::Key_Escape);
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(selected.count(), 0);
        EXPECT_EQ(focused(), QStringLiteral("languageSelector"));

        // Reopened from the keyboard, Return or Space chooses the focused language.
        for (const Qt::Key choose : {Qt::Key_Return, Qt::Key_Space}) {
            key(Qt::Key_Space);
            ASSERT_TRUE(list->isVisible());
            key(Qt::Key_Down);
            key(choose);
            EXPECT_FALSE(list->isVisible());
            ASSERT_EQ(selected.count(), 1);
            EXPECT_EQ(view_test::asMap(selected.takeFirst().at(0)), options[chosen + 1].toMap());
            EXPECT_EQ(focused(), QStringLiteral("languageSelector"));
        }
    }
    EXPECT_EQ(next.count(), 0) << "a key reached Next behind the list";
}

}  // namespace drop_down_keys
