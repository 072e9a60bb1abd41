// Being written.
#include "application_icon.h"

bool applyApplicationIcon(const QString&) {
    return false;
}
