// Being written.
#include "resource_fonts.h"

QStringList registerResourceFonts(const QString&) {
    return {};
}
QString brandFontFamily() {
    return {};
}
