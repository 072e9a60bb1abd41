// Outside text made safe for one line of a terminal or a message.
#include "firmware/visible_text.h"

#include <gtest/gtest.h>

#include "tests/support/qt_printers.h"

namespace {

TEST(VisibleTextTest, EscapesWhatCouldControlTheTerminalAndKeepsTheRest) {
    struct Case {
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {QStringLiteral("VX-E_v1.1.0 Français 日本語 🎧"),
         QStringLiteral("VX-E_v1.1.0 Français 日本語 🎧")},
        {QStringLiteral("a\tb\nc\rd"), QStringLiteral("a\\tb\\nc\\rd")},
        {QStringLiteral("\x1b[2J\x07\x7f"), QStringLiteral("\\x1B[2J\\x07\\x7F")},
        {QString(QChar(0)) + u'x', QStringLiteral("\\x00x")},
        {QStringLiteral("\u009b2J\u0085"), QStringLiteral("\\u{009B}2J\\u{0085}")},
        {QStringLiteral("Setup\u202Egkp.exe\u2066\u200F"),
         QStringLiteral("Setup\\u{202E}gkp.exe\\u{2066}\\u{200F}")},
        {QStringLiteral("line\u2028break"), QStringLiteral("line\\u{2028}break")},
        {QStringLiteral("C:\\x1B"), QStringLiteral("C:\\\\x1B")},  // no escape can be faked
        {QString(QChar(0xD800)) + u'x', QStringLiteral("\\u{D800}x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(visibleText(c.text), c.shown);
        // hasInvisibleCharacters must be true exactly when escaping changed text that has no
        // backslash; the backslash cases change only by doubling and must report false.
        const bool plain = !c.text.contains(u'\\');
        EXPECT_EQ(hasInvisibleCharacters(c.text), plain && c.shown != c.text);
    }
    EXPECT_FALSE(hasInvisibleCharacters(QStringLiteral("C:\\Setup.pkg")));
}

}  // namespace
