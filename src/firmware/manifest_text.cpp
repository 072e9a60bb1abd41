/*
 * Decodes a manifest body and splits it into records of colon-separated, trimmed fields.
 * manifestRecords ends a line at any Unicode line break and skips blank lines. isManifestText uses
 * those records to judge whether text has the manifest shape.
 */
#include "firmware/manifest_text.h"

#include <QStringDecoder>

namespace {

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

}  // namespace

QString decodeManifestText(const QByteArray& body) {
    // Stateless, so that a sequence cut off at the end of the body counts as invalid instead
    // of being held back for a next chunk and dropped.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(body);
    // Any invalid UTF-8 turns the whole body into Latin-1, one character per byte.
    if (utf8.hasError()) return QString::fromLatin1(body);
    return text;
}

QList<QStringList> manifestRecords(const QString& text) {
    QList<QStringList> records;
    const QStringView view(text);
    qsizetype start = 0;
    // Running one past the end emits a last line that has no break; in "a\r\nb" the empty line
    // between CR and LF is skipped.
    for (qsizetype i = 0; i <= view.size(); ++i) {
        if (i < view.size() && !isLineBreak(view[i])) continue;
        const QStringView line = view.sliced(start, i - start).trimmed();
        start = i + 1;
        if (line.isEmpty()) continue;
        QStringList fields;
        // "a::b" gives three fields, the middle one empty.
        for (const QStringView field : line.split(u':', Qt::KeepEmptyParts)) {
            fields.append(field.trimmed().toString());
        }
        records.append(std::move(fields));
    }
    return records;
}

bool isManifestText(const QString& text) {
    const QStringView content = QStringView(text).trimmed();
    const QStringView body =
        content.startsWith(QChar(0xFEFF)) ? content.sliced(1).trimmed() : content;
    // Empty or BOM-only text counts as a manifest.
    if (body.isEmpty()) return true;
    if (body.startsWith(u'<')) return false;
    for (const QStringList& fields : manifestRecords(text)) {
        if (fields.size() >= 2 && !fields[0].isEmpty()) return true;
    }
    return false;
}

bool endsInsideLine(const QByteArray& body) {
    if (body.isEmpty()) return false;
    const char last = body.back();
    return last != '\n' && last != '\r';
}

QString withoutLeadingV(QStringView version) {
    // Strips every leading v in either case: "vV1.2" gives "1.2".
    while (version.startsWith(u'v', Qt::CaseInsensitive))
        version = version.sliced(1);
    return version.toString();
}
