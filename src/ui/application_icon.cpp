#include "application_icon.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>

bool applyApplicationIcon(const QString& resourcePath) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
    if (!QFileInfo(resourcePath).isFile()) return false;
    // QIcon accepts any existing file and fails only when it is drawn; read it once here so a
    // damaged file leaves the platform's icon in place.
    QImageReader reader(resourcePath);
    reader.setScaledSize(QSize(64, 64));
    if (reader.read().isNull()) return false;
    const QIcon icon(resourcePath);
    if (icon.isNull()) return false;
    QGuiApplication::setWindowIcon(icon);
    return true;
}
