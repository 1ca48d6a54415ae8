#include "base/base_state.h"

namespace {
BaseState first_base;  // transitional: what base_state answers until one is installed
}  // namespace

BaseState* base_installed = &first_base;

void base_install(BaseState& st) { base_installed = &st; }
