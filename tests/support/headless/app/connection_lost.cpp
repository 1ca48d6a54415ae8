// A lost X connection without the editor: nothing to keep.
#include "tests/support/headless/mark.h"
#include "winsys/app_port.h"

void app_connection_lost() {}
