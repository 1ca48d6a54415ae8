// What the window system needs of the application above it.
//
// The window system stands on the foundation alone; where its frames must
// tell the application something, it declares the call here and the forms
// define it.
#pragma once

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
