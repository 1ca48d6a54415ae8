// What the layers above ask of the window system's process-wide state
// (xfsys.h, private to winsys) and of its server, in the window system's
// own words: whether a server is connected, the screen, the main window,
// the idle wait, and the few requests a program makes of the window
// manager and the server directly.
#pragma once

#include <cstdint>

#include "winsys/window_rec.h"

struct XfFont;

// A server connection is open (without one the layer runs its logic alone).
bool xf_connected();
// The screen's size in pixels (1024 x 768 without a server).
int32_t xf_screen_width();
int32_t xf_screen_height();
// The first top-level window made: the program's main window (none yet).
XfWindow* xf_main_window();
// Events can arrive: a server's or a test's event source is installed.
bool xf_events_can_arrive();
// The idle wait of the event source: `wait` takes its place and the one it
// replaced is answered, for `wait` to call.
using XfIdleWait = void (*)(void* ctx, uint32_t ms);
XfIdleWait xf_replace_idle_wait(XfIdleWait wait);
// The font of labels from the resources, else the default font.
const XfFont* xf_label_font();
// The dialog background pixel of the resources.
unsigned long xf_dialog_pixel();
// The ascent and descent of a font on the server; false when it has none.
bool xf_font_extent(const XfFont* font, int32_t* ascent, int32_t* descent);

// Asks the window manager, before the frame is first mapped, to show it as
// an icon at x, y.
void xfSetInitialIconic(XfWindow* frame, int32_t icon_x, int32_t icon_y);
// Asks the window manager, before the frame is first mapped, to show it
// maximised (_NET_WM_STATE).
void xfSetInitialMaximised(XfWindow* frame);
// The frame's state as the window manager keeps it: 'I' an icon (WM_STATE
// iconic, or hidden), 'M' maximised both ways, else 'N' (also without a
// window manager or a server).
char xfQueryFrameShowState(XfWindow* frame);
// The window's class hint (WM_CLASS): its instance name and class.
void xfSetClassHint(XfWindow* window, const char* name, const char* res_class);
// The pointer's place on the screen; false (0, 0) without a server.
bool xfQueryScreenPointer(int32_t* x, int32_t* y);
// Returns once the server has handled every request sent so far.
void xfRoundTrip();
