// Being written.
#include "symbol_image_provider.h"

void addSymbolImageProvider(QQmlEngine&) {}
