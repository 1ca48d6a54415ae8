/*
 * Answers the layers above from the process-wide state that xf() returns and from the X display
 * that xf_display() returns, with fixed answers when no display is open. The screen size, main
 * window, idle wait, label font and dialog pixel are read straight from that state. The
 * window-manager requests write or read WM_HINTS, WM_STATE, _NET_WM_STATE and WM_CLASS on the
 * frame's xwin. Each call that talks to the server first checks for a display, and for a window
 * where one is passed, so without a server it does nothing or gives a neutral answer.
 */
#include "winsys/session.h"

#include "winsys/xlib.h"

#include <algorithm>
#include <vector>

#include "winsys/present.h"
#include "winsys/xfont.h"
#include "winsys/xfsys.h"

bool xf_connected() { return xf_display() != nullptr; }

int32_t xf_screen_width() {
  Display* d = xf_display();
  // Only the default screen is measured; any other screen of the display is ignored.
  return d ? DisplayWidth(d, DefaultScreen(d)) : 1024;
}

int32_t xf_screen_height() {
  Display* d = xf_display();
  return d ? DisplayHeight(d, DefaultScreen(d)) : 768;
}

XfWindow* xf_main_window() { return xf().main_window; }

// True once events.pending holds a source; the hook itself is not called here.
bool xf_events_can_arrive() { return xf().events.pending != nullptr; }

// Swaps the hook and answers the previous one, so a caller can chain to it and later put it back
// by calling again with the returned value.
XfIdleWait xf_replace_idle_wait(XfIdleWait wait) {
  XfIdleWait was = xf().events.wait;
  xf().events.wait = wait;
  return was;
}

const XfFont* xf_label_font() {
  // values.label_font is stored untyped; a null entry falls back to xf_ps_default_font, so the
  // answer is null only if that default is.
  auto* f = static_cast<const XfFont*>(xf().values.label_font);
  return f ? f : xf_ps_default_font();
}

unsigned long xf_dialog_pixel() { return xf().values.dialog; }

bool xf_font_extent(const XfFont* font, int32_t* ascent, int32_t* descent) {
  // Both outputs stay untouched when false is returned, so callers must initialise them.
  if (!font || !font->fs) return false;
  *ascent = font->fs->ascent;
  *descent = font->fs->descent;
  return true;
}

void xfSetInitialIconic(XfWindow* frame, int32_t icon_x, int32_t icon_y) {
  Display* d = xf_display();
  if (!d || !frame) return;
  // Existing hints are read first so that flags already set on the window survive; only the state
  // and icon-position bits are added.
  XWMHints* hints = XGetWMHints(d, frame->xwin);
  // A window with no hints gets a freshly allocated structure instead.
  if (!hints) hints = XAllocWMHints();
  if (!hints) return;
  hints->flags |= StateHint | IconPositionHint;
  hints->initial_state = IconicState;
  hints->icon_x = icon_x;
  hints->icon_y = icon_y;
  XSetWMHints(d, frame->xwin, hints);
  // Both XGetWMHints and XAllocWMHints hand back Xlib memory, which is freed here in either case.
  XFree(hints);
}

namespace {

// The atoms of a window's _NET_WM_STATE (empty when it has none).
std::vector<Atom> net_wm_state(Display* d, Window w) {
  std::vector<Atom> out;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom prop = XInternAtom(d, "_NET_WM_STATE", False);
  // Reads at most 64 32-bit items, so a longer state list is cut off there; a wrong type or format
  // leaves the vector empty.
  if (XGetWindowProperty(d, w, prop, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success && data &&
      type == XA_ATOM && format == 32) {
    const auto* v = reinterpret_cast<const Atom*>(data);
    out.assign(v, v + count);
  }
  // data can be set even when the type check fails, so it is freed outside the if.
  if (data) XFree(data);
  return out;
}

}  // namespace

void xfSetInitialMaximised(XfWindow* frame) {
  Display* d = xf_display();
  if (!d || !frame) return;
  // PropModeReplace writes the two maximised atoms as the whole _NET_WM_STATE, so any state set
  // earlier on this window is dropped.
  const Atom maximised[2] = {XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                             XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
  XChangeProperty(d, frame->xwin, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(maximised), 2);
}

char xfQueryFrameShowState(XfWindow* frame) {
  Display* d = xf_display();
  if (!d || !frame) return 'N';
  // WM_STATE is the window manager's word on an icon: its first CARDINAL.
  const Atom wm_state = XInternAtom(d, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool iconic = false;
  // WM_STATE is requested with its own atom as the type and at most 2 items; only the first is
  // compared with IconicState.
  if (XGetWindowProperty(d, frame->xwin, wm_state, 0, 2, False, wm_state, &type, &format, &count, &after, &data) ==
          Success &&
      data && format == 32 && count >= 1)
    iconic = reinterpret_cast<const long*>(data)[0] == IconicState;
  if (data) XFree(data);
  if (iconic) return 'I';
  // When WM_STATE does not say iconic, the EWMH list is checked, where hidden also counts as an
  // icon.
  const std::vector<Atom> state = net_wm_state(d, frame->xwin);
  // Each call interns the name again and searches the list linearly.
  const auto has = [&](const char* name) {
    return std::find(state.begin(), state.end(), XInternAtom(d, name, False)) != state.end();
  };
  if (has("_NET_WM_STATE_HIDDEN")) return 'I';
  // Both maximised atoms are needed: a window maximised only one way reports 'N'.
  return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ") ? 'M' : 'N';
}

void xfSetClassHint(XfWindow* window, const char* name, const char* res_class) {
  Display* d = xf_display();
  if (!d || !window) return;
  // XClassHint takes non-const char pointers; the const_cast only satisfies that type.
  XClassHint hint{const_cast<char*>(name), const_cast<char*>(res_class)};
  XSetClassHint(d, window->xwin, &hint);
  // Flushed at once so the hint is sent without waiting for a later flush.
  XFlush(d);
}

// Both outputs are zeroed first, so every false return leaves (0, 0).
bool xfQueryScreenPointer(int32_t* x, int32_t* y) {
  *x = *y = 0;
  Display* d = xf_display();
  if (!d) return false;
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  // Only root-relative coordinates are kept; XQueryPointer returns false when the pointer is on
  // another screen.
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
  *x = rx, *y = ry;
  return true;
}

void xfRoundTrip() {
  // XSync with discard False waits for the server and leaves the queued events for normal reading.
  if (Display* d = xf_display()) XSync(d, False);
}
