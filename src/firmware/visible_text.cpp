/*
 * Escapes characters in one pass over UTF-16 units: a valid surrogate pair is copied whole, and
 * each other unit goes through the escape rules in order. hasInvisibleCharacters walks the same
 * way but asks only isEscaped, which leaves out the backslash.
 */
#include "firmware/visible_text.h"

namespace {

bool isBidiFormatting(char32_t c) {
    // ALM, LRM and RLM, the embeddings and overrides, the isolates.
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool needsUnicodeEscape(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || isBidiFormatting(c) ||
           (c >= 0xD800 && c <= 0xDFFF);
}

bool isEscaped(char32_t c) {
    return c < 0x20 || c == 0x7F || needsUnicodeEscape(c);
}

// Example: hex(0x1B, 2) gives "1B" and hex(0x200E, 4) gives "200E"; width is a minimum, padded
// with zeros, and toUpper makes the letters capital.
QString hex(char32_t c, int width) {
    return QStringLiteral("%1").arg(static_cast<uint>(c), width, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

QString visibleText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        char32_t c = unit.unicode();
        // A pair stands for one character beyond the basic plane; those need no escape.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            shown += unit;
            shown += text[++i];
            continue;
        }
        // Doubling the backslash means the two input characters "\n" show as "\\n", never the same
        // as an escaped line feed.
        if (c == u'\\') {
            shown += QStringLiteral("\\\\");
        } else if (c == u'\t') {
            shown += QStringLiteral("\\t");
        } else if (c == u'\n') {
            shown += QStringLiteral("\\n");
        } else if (c == u'\r') {
            shown += QStringLiteral("\\r");
        } else if (c < 0x20 || c == 0x7F) {  // C0 and DEL
            shown += QStringLiteral("\\x") + hex(c, 2);
        } else if (needsUnicodeEscape(c)) {
            shown += QStringLiteral("\\u{") + hex(c, 4) + u'}';
        } else {
            shown += unit;
        }
    }
    return shown;
}

bool hasInvisibleCharacters(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (isEscaped(unit.unicode())) return true;
    }
    return false;
}
