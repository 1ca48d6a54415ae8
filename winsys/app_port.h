// What the window system needs of the application above it.
//
// The window system stands on the foundation alone; where its frames must
// tell the application something, it declares the call here and the forms
// define it.
#pragma once

#include <cstdint>
#include <string>

struct XfSystem;

// The window manager asked a frame of xs to close: the "another key was
// pressed" flag of the application that drives xs is set, so the Alt
// release that may follow does not open the menu bar. A program without
// the application keeps the flag in its headless answer.
void app_set_other_key_flag(XfSystem& xs, bool value);

// The text xs offers as the primary selection: the selection of the editor
// that drives xs as it is now (the copy's text). True with *out filled;
// false when nothing is selected. A program without the application has
// nothing selected.
bool app_primary_text(XfSystem& xs, std::string* out);

// The connection to the X server is gone and the process is about to end:
// the application keeps what it can without a server (the editor writes
// its recovery copies and says where on standard error). Nothing may be
// drawn or asked. A program without the application keeps nothing.
void app_connection_lost();

// A key the menus took while the user chose in them (mp1 and mp2 of its key
// message): the application records it with the keys typed elsewhere, so
// that a recording plays back through the menu. `first` for the key that
// opened the menus; the keys after it count with it as the keys of the
// command chosen. `first` with mp1 0 (no key) starts that count afresh, for
// menus the mouse opened. A program without the application records
// nothing.
void app_menu_key_taken(XfSystem& xs, intptr_t mp1, intptr_t mp2, bool first);

// While the application plays recorded keys: the next one, taken, as the
// mp1 of a key message; false when no recorded key waits. A key the menus
// leave to the windows goes back (app_menu_unplay) and is played there in
// its turn. A program without the application plays nothing.
bool app_menu_played_key(XfSystem& xs, intptr_t* mp1);
void app_menu_unplay(XfSystem& xs);
