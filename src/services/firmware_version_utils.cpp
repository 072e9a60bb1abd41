#include "services/firmware_version_utils.h"

#include <QList>
#include <QRegularExpression>
#include <algorithm>

namespace FirmwareVersionUtils {

namespace {

// Headsets report "v1.2build3" or "v1.2rc4build3"; the manifest lists "1.2" or "1.2.4".
// Compiled on first use; a const QRegularExpression may be matched from several threads.
const QRegularExpression& versionPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^v?([0-9]+(?:[.][0-9]+)*)(?:rc([0-9]+))?(?:build[0-9]+)?$"));
    return pattern;
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Texts the pattern rejects: a model name in front ("vx-a v1.2"), a suffix after a dash or a
// space ("1.2-beta", "v1.2 build 3"), a trailing separator ("1.2.").
QString normalizedByHand(QString text) {
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The v of a model name such as "vx-a" does not start a version; "v1" does.
        if (isAsciiDigit(c) || (c == u'v' && i + 1 < text.size() && isAsciiDigit(text.at(i + 1)))) {
            start = i;
            break;
        }
    }
    if (start > 0) text.remove(0, start);
    if (text.startsWith(u'v')) text.remove(0, 1);

    if (const qsizetype at = text.indexOf(QLatin1String("build")); at >= 0) text.truncate(at);
    if (const qsizetype at = text.indexOf(u'-'); at >= 0) text.truncate(at);
    if (const qsizetype at = text.indexOf(u' '); at >= 0) text.truncate(at);
    text = text.trimmed();

    while (!text.isEmpty() && (text.endsWith(u'.') || text.endsWith(u'-') || text.endsWith(u'_'))) {
        text.chop(1);
        text = text.trimmed();
    }
    return text;
}

}  // namespace

QString normalizedVersion(QStringView text) {
    QString version = text.trimmed().toString().toLower();
    if (const qsizetype slash = version.indexOf(u'/'); slash >= 0) version.truncate(slash);
    version = version.trimmed();

    const QRegularExpressionMatch match = versionPattern().match(version);
    if (match.hasMatch() && match.capturedLength(0) == version.size()) {
        QString result = match.captured(1);
        if (match.hasCaptured(2)) {
            result += u'.';
            result += match.captured(2);
        }
        return result;
    }
    return normalizedByHand(std::move(version));
}

namespace {

std::optional<QList<qulonglong>> versionNumbers(QStringView text) {
    const QString normalized = normalizedVersion(text);
    if (normalized.isEmpty()) return std::nullopt;
    QList<qulonglong> numbers;
    for (const QStringView part : QStringView(normalized).split(u'.')) {
        bool ok = false;
        const qulonglong number = part.toULongLong(&ok);
        if (!ok || part.isEmpty() || !isAsciiDigit(part.front())) return std::nullopt;
        numbers.append(number);
    }
    return numbers;
}

}  // namespace

std::optional<int> compareNormalized(QStringView a, QStringView b) {
    const auto left = versionNumbers(a);
    const auto right = versionNumbers(b);
    if (!left || !right) return std::nullopt;
    for (qsizetype i = 0; i < std::max(left->size(), right->size()); ++i) {
        const qulonglong x = left->value(i, 0);
        const qulonglong y = right->value(i, 0);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool namesBuildOrCandidate(QStringView text) {
    static const QRegularExpression pattern(QStringLiteral("(rc|build)[0-9]"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

QString exactVersion(QStringView text) {
    QString version = text.trimmed().toString().toLower();
    if (version.startsWith(u'v')) version.remove(0, 1);
    return version;
}

}  // namespace FirmwareVersionUtils
