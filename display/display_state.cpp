// The installed display state (see display_state.h).
#include "display/display_state.h"

namespace {
DisplayState first_display;  // transitional: what display_state answers until one is installed
}  // namespace
DisplayState* display_installed = &first_display;

void display_install(DisplayState& st) { display_installed = &st; }
