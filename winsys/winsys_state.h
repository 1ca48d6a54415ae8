// The window system's own state, one record (XfSystem, winsys/xfsys.h,
// private to winsys: it names Xlib's types). The program makes one
// (app/main.cpp) and installs it; a test makes a fresh one for each case
// instead of throwing the last case's away. The layers above read the
// record only through the queries below: whether a server is connected,
// the screen, the main window, the idle wait and the dialog resources.
#pragma once

#include <cstdint>
#include <memory>

#include "winsys/window_rec.h"

struct XfSystem;
struct XfSystemFree {
  void operator()(XfSystem* sys) const;
};
using XfSystemPtr = std::unique_ptr<XfSystem, XfSystemFree>;
// A record with no connection, the real clock and no event source.
XfSystemPtr xf_system_new();
// Makes sys the record xf() answers. A display attached to it is not
// closed when it goes: its owner closes it.
void xf_install(XfSystem& sys);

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
