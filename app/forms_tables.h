// The runtime tables of the forms, for the wiring check: the native windows
// of each kind of object and the macro menus' window-system functions.
#pragma once

#include <array>

#include "app/wiring.h"

// What the tables show, in storage of the caller's.
struct FormsWiringSlots {
  std::array<WiringSlot, 13> editor, control, help, menus;
};
std::array<WiringTable, 4> forms_wiring_tables(FormsWiringSlots& slots);
