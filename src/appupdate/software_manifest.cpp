#include "software_manifest.h"

#include <QStringConverter>
#include <QStringList>
#include <QStringView>

#include "app_update_error.h"

namespace {

// Every line break the manifest may use: LF, VT, FF, CR, NEL and the Unicode line and
// paragraph separators. A CR LF pair yields an empty line in between, which is skipped.
bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QList<QStringView> splitLines(QStringView text) {
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text[i])) continue;
        lines.append(text.mid(start, i - start));
        start = i + 1;
    }
    lines.append(text.mid(start));
    return lines;
}

QStringView withoutLeadingV(QStringView text) {
    while (text.startsWith(u'v') || text.startsWith(u'V'))
        text = text.mid(1);
    return text;
}

}  // namespace

QString decodeSoftwareManifest(const QByteArray& body) {
    // Stateless: a sequence cut off at the end is an error, not bytes kept for a next chunk.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError()) return text;
    // Latin-1 maps every byte to a character, so this fallback always yields text.
    QStringDecoder latin1(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
    text = latin1.decode(body);
    if (latin1.hasError()) throw AppUpdateError::invalidServerResponse();
    return text;
}

std::optional<SoftwareManifestEntry> parseSoftwareManifest(const QString& text,
                                                           const QString& productName) {
    std::optional<QString> version;
    QString fileName;
    QString suffix;

    for (const QStringView rawLine : splitLines(text)) {
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty()) continue;
        QList<QStringView> fields = line.split(u':', Qt::KeepEmptyParts);
        for (QStringView& field : fields)
            field = field.trimmed();
        if (fields.size() < 2) continue;
        if (fields[0].compare(productName, Qt::CaseInsensitive) != 0) continue;

        if (fields.size() == 2 || fields[2].isEmpty()) {
            suffix = fields[1].toString();
        } else {
            version = withoutLeadingV(fields[1]).toString();
            fileName = fields[2].toString();
        }
    }

    if (!version) return std::nullopt;
    const QString buildSuffix = suffix.isEmpty() ? QStringLiteral("0") : suffix;
    return SoftwareManifestEntry{*version + u'.' + buildSuffix, fileName};
}
