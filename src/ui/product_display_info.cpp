// Being written.
#include "product_display_info.h"

ProductDisplayInfo displayInfo(ProductVariant) { return {}; }
QVariantMap ProductDisplayInfo::toVariantMap() const { return {}; }
