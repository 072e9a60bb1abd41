#include "ui/application_icon.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QSvgRenderer>

namespace {

// Whether the picture at `path` draws. An SVG is read by the SVG renderer itself: an image
// reader would first load the image format plugins, which nothing else before the window's
// first frame needs.
bool drawable(const QString& path) {
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return QSvgRenderer(path).isValid();
    QImageReader reader(path);
    reader.setScaledSize(QSize(64, 64));
    return !reader.read().isNull();
}

}  // namespace

bool applyApplicationIcon(const QString& resourcePath) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
    if (!QFileInfo(resourcePath).isFile()) return false;
    // QIcon accepts any existing file and fails only when it is drawn; read it once here so a
    // damaged file leaves the platform's icon in place.
    if (!drawable(resourcePath)) return false;
    const QIcon icon(resourcePath);
    if (icon.isNull()) return false;
    QGuiApplication::setWindowIcon(icon);
    return true;
}
