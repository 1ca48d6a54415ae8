// The installed text state (see text_state.h).
#include "text/text_state.h"

namespace {
TextState first_text;  // transitional: what text_state answers until one is installed
}  // namespace
TextState* text_installed = &first_text;

void text_install(TextState& st) { text_installed = &st; }
