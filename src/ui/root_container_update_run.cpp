// Being written.
#include "root_container_view.h"
