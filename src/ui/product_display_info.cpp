// Being written.
#include "product_display_info.h"
