// Being written.
#include "qml_registration.h"

void registerHalvikQmlTypes() {}
