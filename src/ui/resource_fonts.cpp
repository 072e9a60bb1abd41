#include "ui/resource_fonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>
#include <optional>

namespace {

// A font stored uncompressed in the resources is handed to the font database where it lies,
// in the program's read-only data: no copy on the heap, and only the parts of it that are read
// become resident. Anything else (a file on disk, a compressed resource) is read in.
int addFont(const QString& path) {
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression &&
        resource.data() != nullptr) {
        return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
            reinterpret_cast<const char*>(resource.data()), resource.size()));
    }
    return QFontDatabase::addApplicationFont(path);
}

// The platform's font, once useRegularFaceAsDefault() has replaced it as the default.
std::optional<QFont>& platformFont() {
    static std::optional<QFont> font;
    return font;
}

bool wanted(const QString& name, FontFaces faces) {
    if (faces == FontFaces::all) return true;
    const bool later = name == QLatin1String(kAfterFirstScreenFontFile);
    return later == (faces == FontFaces::afterFirstScreen);
}

}  // namespace

QStringList registerResourceFonts(const QString& root, FontFaces faces) {
    QStringList loaded;
    const QStringList folders = {root, root + QStringLiteral("/Fonts")};
    for (const char* extension : {".otf", ".ttf"}) {
        for (const QString& folder : folders) {
            // A missing folder lists nothing. The suffix is compared by hand: a name filter
            // would bring in the regular expression engine, which nothing else before the
            // first frame needs.
            const QDir dir(folder);
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
                if (!name.endsWith(QLatin1String(extension), Qt::CaseInsensitive) ||
                    !wanted(name, faces))
                    continue;
                const QString path = dir.filePath(name);
                if (addFont(path) >= 0) loaded.append(path);
            }
        }
    }
    // The views ask for the brand face by the maker's name; the font file carries its own
    // family name. A substitute is only consulted when no installed family is called "HALVIK".
    if (!QFont::substitutes(QStringLiteral("HALVIK")).contains(brandFontFamily()))
        QFont::insertSubstitution(QStringLiteral("HALVIK"), brandFontFamily());
    return loaded;
}

QString brandFontFamily() {
    return QStringLiteral("Bebas Neue");
}

void useRegularFaceAsDefault() {
    if (!platformFont()) platformFont() = QGuiApplication::font();
    QFont regular(QStringLiteral("Pretendard"));
    regular.setWeight(QFont::Normal);
    QGuiApplication::setFont(regular);
}

QFont systemFont(int pixelSize) {
    const QFont platform = platformFont().value_or(QGuiApplication::font());
    // Every attribute named, so that a text given this font never falls back to the
    // application's default for one of them.
    QFont font(platform.families(), -1, platform.weight(), platform.italic());
    font.setStyleName(platform.styleName());
    font.setStretch(platform.stretch());
    font.setPixelSize(pixelSize);
    return font;
}
