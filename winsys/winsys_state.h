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

// The installed record: the one way in for code that is handed neither a
// record nor a window. A window reaches its system through its own `sys`
// (xf_of below), a presentation space through its own and a menu run
// through its own; the layer's helpers take `XfSystem& xs` from their
// caller. xf() is asked once, at the top, only at the edges:
//  - the calls the layers above make with no window at hand: the
//    connection and server facts, the screen, system colours and fonts,
//    the clipboard, timers and the message queues, the key-down tests,
//    focus and capture queries, the break key, the menus (a menu record
//    does not know its system) and the no-argument forms of the helpers
//    that have an `XfSystem&` overload;
//  - the calls handed a window handle not yet known to be live (its
//    liveness is asked of the installed record before `sys` is read);
//  - callbacks that carry no context: Xlib's error and I/O error handlers,
//    the event source's predicates, the key context's live-keyboard tests,
//    and the keymap restore a fatal signal runs.
// It answers the record the program (or a test) installed last, made on
// first use when none was.
XfSystem& xf();

struct XfFont;

// A server connection is open (without one the layer runs its logic alone).
bool xf_connected(XfSystem& xs);
// The screen's size in pixels (1024 x 768 without a server).
int32_t xf_screen_width(XfSystem& xs);
int32_t xf_screen_height(XfSystem& xs);
// The first top-level window made: the program's main window (none yet).
XfWindow* xf_main_window(XfSystem& xs);
// Events can arrive: a server's or a test's event source is installed.
bool xf_events_can_arrive(XfSystem& xs);
// The idle wait of the event source: `wait` takes its place and the one it
// replaced is answered, for `wait` to call.
using XfIdleWait = void (*)(void* ctx, uint32_t ms);
XfIdleWait xf_replace_idle_wait(XfSystem& xs, XfIdleWait wait);
// The font of labels from the resources, else the default font.
const XfFont* xf_label_font(XfSystem& xs);
// The dialog background pixel of the resources.
unsigned long xf_dialog_pixel(XfSystem& xs);
// The ascent and descent of a font on the server; false when it has none.
bool xf_font_extent(const XfFont* font, int32_t* ascent, int32_t* descent);
