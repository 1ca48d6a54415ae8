// The window API's calls on windows: their state, text, icon and place,
// the windows related to one, and the message box. Each translates its
// arguments and hands over to the window layer.
#include "winsys/xlib.h"

#include "winsys/msgbox.h"
#include "winsys/paint.h"
#include "winsys/winapi.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"

namespace {

constexpr int32_t kMsgBoxDefaultPos = 0x7FFFFFFD;
constexpr uint32_t kStyleDefaultButton = 8;

// A window is a target only when it is non-null, not the desktop, and still live; the calls that
// check this do nothing for other windows, yet most of them still answer 1.
bool is_live_target(XfWindow* w) { return w && w != kDesktop && xf_is_live_window(w); }

}  // namespace

// ----- windows -----

int WinSetWindowBehind(XfWindow* window, XfWindow* behind) {
  return xfSetWindowPos(window, behind, 0, 0, 0, 0, kWinPosZOrder);
}

int WinEnableWindow(XfWindow* window, int enable) { return xfEnableWindow(window, enable != 0); }

// Dead or unknown windows answer 0 before the layer is asked whether the window is shown.
int WinIsWindowVisible(XfWindow* window) { return is_live_target(window) && xfIsWindowShown(window) ? 1 : 0; }

int WinUpdateWindow(XfWindow* window) { return xfUpdateWindow(window); }

int WinValidateRect(XfWindow* window) {
  if (is_live_target(window)) xfValidateWindow(window);
  return 1;
}

int WinSetWindowText(XfWindow* window, const char* text) { return xfSetWindowText(window, text); }

int WinQueryWindowTextStub(XfWindow*, char*, int32_t) { return 0; }

int WinSetFrameIcon(XfWindow* window, uint32_t) {
  if (is_live_target(window) && window->kind == XFTYPE_STDFRAME) xfSetDefaultFrameIcon(window);
  return 1;
}

int WinQueryWindowPosRect(XfWindow* window, WinRect* rect) {
  // Zeroed so a failed query still writes a zero rectangle; the layer's left-bottom-right-top
  // order is rearranged into left, top, right, bottom.
  XfRectLBRT r{};
  int result = xfQueryWindowRect(window, &r);
  *rect = {r.left, r.top, r.right, r.bottom};
  return result;
}

void WinQueryWindowOrigin(XfWindow* window, int32_t* x, int32_t* y) {
  *x = *y = 0;
  if (!is_live_target(window)) return;
  if (window->kind != XFTYPE_STDFRAME) {
    *x = window->x;
    *y = window->y;
    return;
  }
  *x = window->k.frame.wm_x;
  *y = window->k.frame.wm_y;
  xfAddFrameOffsets(window, x, y, 'c');
}

uint32_t WinIsDefaultButton(XfWindow* window) {
  // Gives the bit itself, so the answer is 0 or 8, not 0 or 1.
  return is_live_target(window) ? window->style & kStyleDefaultButton : 0;
}

int WinRedrawControlFrame(XfWindow* window) {
  if (!is_live_target(window) || window->kind != XFTYPE_CTLFRAME) return 1;
  XfSystem& xs = xf_of(window);
  XfCtlFrameWords& c = window->k.ctl;
  // The control frame is invalidated, cleared and painted at once, then its parts are invalidated
  // and updated so they are drawn over it.
  xfInvalidateRect(window, nullptr);
  if (Display* d = xs.conn.display) XClearWindow(d, window->xwin);
  xfPaintNow(window);
  for (XfWindow* part : {c.hsb, c.vsb, c.client})
    if (part) xfInvalidateRect(part, nullptr);
  xfUpdateWindow(window);  // the scroll bars and the client, now
  return 1;
}

// ----- related windows -----

namespace {
XfWindow* related(XfWindow* window, int code) { return is_live_target(window) ? xfQueryWindow(window, code) : nullptr; }
}  // namespace

// Codes 3 to 6 ask xfQueryWindow for the first child, last child, previous sibling and next
// sibling.
XfWindow* WinQueryFirstChild(XfWindow* window) { return related(window, 3); }
XfWindow* WinQueryLastChild(XfWindow* window) { return related(window, 4); }
XfWindow* WinQueryPrevSibling(XfWindow* window) { return related(window, 5); }
XfWindow* WinQueryNextSibling(XfWindow* window) { return related(window, 6); }

int WinFindChildById(XfWindow* parent, uint32_t* id_word, XfWindow** out) {
  // Only the low 16 bits of the id word are matched; bit 16 is set in it whether or not a child is
  // found.
  XfWindow* child = is_live_target(parent) ? xfQueryChildById(parent, *id_word & 0xFFFF) : nullptr;
  *out = child;
  *id_word |= 0x10000;
  return child ? 1 : 0;
}

// Walks backwards past siblings with id 0; nullptr when none has an id.
XfWindow* WinQueryPrevIdSibling(XfWindow* window) {
  for (XfWindow* s = WinQueryPrevSibling(window); s; s = WinQueryPrevSibling(s))
    if (s->id != 0) return s;
  return nullptr;
}

// Answers nullptr for any arguments, so WinSetFocusByName returns 0 and leaves the focus alone.
XfWindow* WinFindWindow(XfWindow*, const char*) { return nullptr; }

int WinSetFocusByName(XfWindow* parent, const char* name) {
  XfWindow* found = WinFindWindow(parent, name);
  if (!found) return 0;
  WinSetFocus(found);
  return 1;
}

void WinSetParentLink(XfWindow* window, XfWindow* parent) { xfSetParentLink(window, parent); }

// ----- message box -----

int WinMessageBox(XfSystem& xs, XfWindow*, const char* text, const char* title, uint32_t style) {
  // The owner argument is not used: the box belongs to the desktop and gets kMsgBoxDefaultPos on
  // both axes.
  return xfMessageBox(xs, kDesktop, text, title, style, kMsgBoxDefaultPos, kMsgBoxDefaultPos);
}
