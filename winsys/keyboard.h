// The keyboard: key-down tests, the Alt mask, the spare-keycode rewrite at
// start-up, the keymap file and its table, the simulated NumLock, and the
// break key read from the real keyboard state.
//
// Key-down tests ask the server for its keymap vector (XQueryKeymap) and
// look their keycodes up once; a MappingNotify forgets the cached keycodes
// and the Alt mask, so a changed keyboard map is read afresh. Without a
// display every key is up.
#pragma once

#include <cstdint>
#include <cstdio>

#include "winsys/xids.h"

struct XfSystem;

inline constexpr int kKeymapSize = 256;

// The keymap file's table: two keysyms per keycode (column 0 plain or
// navigation, column 1 keypad), plus what the file said about NumLock.
struct XfKeymapTable {
  XfKeysym keys[kKeymapSize][2];
  bool loaded;
  bool simulate_numlock;
  uint32_t numlock_mask;
};

// Reads a keymap file into `table` (the whole file format and its rules);
// false when it cannot be opened (the two lines are printed on `out`).
bool xf_parse_keymap_file(const char* name, XfKeymapTable* table, FILE* out);
// The diagnostics of the table ("Keymap table:" ...), written to `out`.
void xf_print_keymap_table(const XfKeymapTable* table, FILE* out);

// The start option: reads the file into the layer's table.
void xfLoadKeymapFile(XfSystem& xs, const char* name);
void xfReadKeymapFile(XfSystem& xs, const char* name);
const XfKeymapTable& xf_keymap_table(XfSystem& xs);

uint32_t xfAltMask(XfSystem& xs);
// The Alt mask from the modifier bits of Alt_L/Alt_R/Meta_L/Meta_R, of
// Mode_switch and of ISO_Level3_Shift: a bit that only AltGr and
// Mode_switch carry is left out (it types characters); Mod1 when empty.
uint32_t xf_alt_mask_from(uint32_t alt_meta, uint32_t mode_switch, uint32_t level3);
void xfInitKeyboard(XfSystem& xs);
// Fills NoSymbol keycodes 136..157 and makes keycode 22 BackSpace, in the
// mapping `map` (keysyms_per_keycode columns from keycode `min`); answers
// whether anything changed.
bool xf_remap_spare_keycodes(XfKeysym* map, int min_keycode, int max_keycode, int per_keycode);
void xfRemapSpareKeycodes(XfSystem& xs);
// At exit: the editor leaves the keymap's mark on the root window; the
// last editor on the display to end (those killed outright count as
// ended) gives every keycode the editors changed its keysyms back, unless
// someone else changed it since.
void xfRestoreSpareKeycodes(XfSystem& xs);
// The same once the connection is lost: through a connection of its own to
// the display of that name, when the display can still be reached.
void xfRestoreSpareKeycodesAfterLoss(XfSystem& xs, const char* display_name);

bool xfIsKeycodeDown(XfSystem& xs, unsigned keycode);
bool xfIsNumLockOn(XfSystem& xs, uint32_t state);
bool xfIsScrollOrModeDown(XfSystem& xs);
bool xfIsAltDown(XfSystem& xs);
bool xfIsCtrlDown(XfSystem& xs);
bool xfIsShiftDown(XfSystem& xs);
bool xfIsBreakDown(XfSystem& xs);
bool xfIsCtrlAltShiftDown(XfSystem& xs);
uint32_t xfModifierMaskOf(XfSystem& xs, XfKeysym keysym);
void xfToggleNumLock(XfSystem& xs);
bool xfQueryNumLock(XfSystem& xs);
void xfSetKeypadTranslation(XfSystem& xs, int v);
int xf_keypad_translation(XfSystem& xs);

// The keyboard mapping changed on the server: forget cached keycodes and
// masks.
void xf_keyboard_mapping_changed(XfSystem& xs);

// The break probe installed into the break-key countdown: a press of Break
// (or Ctrl+Pause), or one that makes Control, Alt and Shift held together,
// among the events the connection has delivered and not yet handed out
// (each press answers once; no round trip); with ask_server also Break or
// Control, Alt and Shift held down right now (one keymap query).
bool xf_break_probe(XfSystem& xs, bool ask_server);
