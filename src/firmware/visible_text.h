// Text from outside (a server's file names and versions, an environment variable) made safe
// to show on one line of a terminal or a message: characters that could move the cursor,
// start an escape sequence, end the line or turn the writing direction are written as
// escapes instead.
#pragma once

#include <QString>

// `text` with tab, line feed and carriage return as \t, \n, \r, the other C0 controls and
// DEL as \xNN, and the C1 controls, the line and paragraph separators and the bidirectional
// formatting characters as \u{NNNN}. A backslash is doubled, so an escape in the result
// always stands for a character of the input. Unpaired surrogates become \u{NNNN} as well.
QString visibleText(const QString& text);

// Whether visibleText would escape any character of `text` other than a backslash.
bool hasInvisibleCharacters(const QString& text);
