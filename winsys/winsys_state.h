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

// The installed record: the system xf_install made current, made on first
// use when none was. Every other call is handed its system: first, as
// `XfSystem& xs`, or through the window, presentation space, menu or menu
// run it works on (xf_of), and the layers above take theirs from their
// interpreter's slot (winsys_of, display/display_state.h), the text engine's
// break port too. xf() is read only where no record can be handed:
//  - fallbacks for records no program drives: winsys_of for an interpreter
//    whose slot is empty (a test program's), and xf_of for a handle that
//    names no window (a place, or a test's stand-in record);
//  - the handle check xf_is_live_window(w) (window_rec.cpp), for the
//    entries handed nothing but a handle that may be stale (the window,
//    control frame, frame menu, MDI and scroll bar calls, and window
//    procedures called directly): the handle cannot be read for its system
//    before it is known to be live;
//  - callbacks that carry no context, each with this one way in: Xlib's
//    error and I/O error handlers (xinit.cpp) and the break key's look
//    (evt_break_look, break_key.cpp), which the inline countdown poll
//    reaches between the steps of a loop.
XfSystem& xf();

// The system a window handle belongs to, the way an Xlib call reaches its
// display: a record the system made points at it. Null and the handles
// that stand for places (the desktop, the top and bottom of the z-order)
// name no window, and a test's stand-in record was made by no system:
// those answer the installed record.
inline XfSystem& xf_of(const XfWindow* w) {
  const auto v = reinterpret_cast<uintptr_t>(w);
  return (v > 2 && v != UINTPTR_MAX && v != 0xFFFFFFFFu && w->sys) ? *w->sys : xf();
}

// The program that drives a system, in the window system's own words: the
// layer above makes a record of its own derive from this and leaves it here,
// so that a window leads back to that program the way it leads to its
// system. The window system never reads it; null where no program drives
// the system (a test's).
struct XfClient {};
XfClient* xf_client(const XfSystem& xs);
void xf_set_client(XfSystem& xs, XfClient* client);

struct XfFont;

// A server connection is open (without one the layer runs its logic alone).
bool xf_connected(XfSystem& xs);
// A signal ends the process: from now on no box is shown, since nobody is
// left to answer it and its wait would come back to the signal's check.
void xf_set_ending(XfSystem& xs);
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
