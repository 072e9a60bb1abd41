// Being written.
#include "root_container_view.h"

#include "moc_root_container_view.cpp"
