#include "resource_fonts.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QResource>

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

}  // namespace

QStringList registerResourceFonts(const QString& root) {
    QStringList loaded;
    const QStringList folders = {root, root + QStringLiteral("/Fonts")};
    for (const char* extension : {"otf", "ttf"}) {
        const QStringList pattern = {QStringLiteral("*.") + QLatin1String(extension)};
        for (const QString& folder : folders) {
            // A missing folder lists nothing.
            const QDir dir(folder);
            for (const QString& name : dir.entryList(pattern, QDir::Files, QDir::Name)) {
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
