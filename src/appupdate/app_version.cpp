#include "appupdate/app_version.h"

#include <QChar>
#include <QStringList>
#include <QStringView>
#include <algorithm>

namespace {

// Reads the piece's longest leading run of numeric characters. The run is taken with the
// Unicode notion of a numeral (so "١٢" or "Ⅻ" form a run), and such a run then fails to read
// as a decimal integer and gives 0 rather than being cut at the first non-ASCII numeral.
int64_t leadingNumber(QStringView piece) {
    const QList<uint> codePoints = piece.toUcs4();
    int64_t value = 0;
    bool readable = true;
    qsizetype length = 0;
    for (const uint c : codePoints) {
        if (!QChar::isNumber(char32_t(c))) break;
        ++length;
        if (!readable) continue;
        if (c < '0' || c > '9') {
            readable = false;
            continue;
        }
        const int digit = int(c - '0');
        if (value > (INT64_MAX - digit) / 10) {
            readable = false;
            continue;
        }
        value = value * 10 + digit;
    }
    return length > 0 && readable ? value : 0;
}

}  // namespace

std::array<int64_t, 4> appVersionNumbers(const QString& text) {
    QStringView view = QStringView(text).trimmed();
    while (view.startsWith(u'v') || view.startsWith(u'V'))
        view = view.mid(1);

    std::array<int64_t, 4> numbers{};
    const QList<QStringView> pieces = view.split(u'.', Qt::KeepEmptyParts);
    const qsizetype used = std::min<qsizetype>(pieces.size(), qsizetype(numbers.size()));
    for (qsizetype i = 0; i < used; ++i)
        numbers[size_t(i)] = leadingNumber(pieces[i]);
    return numbers;
}

int compareAppVersions(const QString& lhs, const QString& rhs) {
    const auto a = appVersionNumbers(lhs);
    const auto b = appVersionNumbers(rhs);
    if (a < b) return -1;
    if (b < a) return 1;
    return 0;
}
