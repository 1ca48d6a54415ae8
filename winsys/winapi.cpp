/*
 * Provides a Win-prefixed call set over the xf window layer; most calls translate their arguments
 * (command numbers, rectangles, word offsets) and forward to one xf function. The larger part
 * builds standard frames. WinCreateStdWindow creates a frame and sub-classes each requested part
 * with a procedure that sends mouse input through WinMouseToClient. It gives the client
 * WinStdWindowProc and keeps the client's own procedure in its window words at WinCommonOffset,
 * then sub-classes the frame itself with WinFrameSubclassProc. The procedures these sub-classes
 * replace are kept in the system's XfWinApi, one slot per part kind, shared by every frame made
 * this way.
 */
#include "winsys/winapi.h"

#include "winsys/xlib.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "winsys/classes.h"
#include "winsys/focus.h"
#include "winsys/frame_sysmenu.h"
#include "winsys/keyboard.h"
#include "winsys/mdi.h"
#include "winsys/message_numbers.h"
#include "winsys/paint.h"
#include "winsys/timers.h"
#include "winsys/winapi_ctlframe.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/xevents.h"
#include "winsys/xfsys.h"
#include "winsys/xinit.h"
#include "winsys/xwindows.h"

namespace {

constexpr uint32_t kFocusChange = 10;
constexpr uint32_t kQueryTrackInfo = 32;
constexpr uint32_t kPartMinMax = 0xFF00;
constexpr uint32_t kPartSysMenu = 0xFF01;
constexpr uint32_t kPartTitle = 0xFF04;
constexpr uint32_t kNoSubclass = 0x200000;

// The mouse messages form the contiguous range from ZWM_MOUSEMOVE to ZWM_MBUTTONDBLCLK.
bool is_mouse(uint32_t n) { return n >= ZWM_MOUSEMOVE && n <= ZWM_MBUTTONDBLCLK; }
// kDesktop counts as not live, so calls given it get a null or zero answer unless they test for it
// first.
bool live(XfWindow* w) { return w && w != kDesktop && xf_is_live_window(w); }

XfWinApi& api(XfSystem& xs) { return xs.winapi; }

// A dead frame yields null without asking the layer.
XfWindow* part_of(XfWindow* frame, uint32_t id) { return live(frame) ? xfWindowFromId(frame, id) : nullptr; }

// The client of the frame a part belongs to.
XfWindow* client_of_part(XfWindow* part) {
  // The part's parent is taken as its frame; a part without a parent yields null.
  XfWindow* frame = part && part->parent ? part->parent : nullptr;
  return part_of(frame, kPartClient);
}

}  // namespace

// ----- words -----

uint32_t WinCommonOffset(XfSystem& xs) {
  // The common words start after the largest word area of the three built-in classes that report
  // one, so the saved procedure never overlaps a control's own words. Example: with 10 bytes and a
  // slot of 4, rounding gives 12 and the offset is 20.
  uint32_t most = 0;
  for (const char* name : {kButtonClass, kScrollBarClass, kStaticClass}) {
    XfClassInfo info{};
    if (xfQueryClassInfo(xs, name, &info)) most = std::max(most, info.word_bytes);
  }
  // Rounded to a whole slot so the saved procedure is aligned.
  most = (most + kWinWordSlot - 1) / kWinWordSlot * kWinWordSlot;
  return most + 8;
}

// One slot for the saved procedure, then kFormsWordSlots more; every class registered through
// these calls gets this many bytes.
uint32_t WinClassWordBytes(XfSystem& xs) { return WinCommonOffset(xs) + kWinWordSlot * (1 + kFormsWordSlots); }

uint32_t WinFormsWordOffset(XfSystem& xs, int n) {
  // n is clamped, so an index outside 0..kFormsWordSlots-1 reaches the first or last forms slot
  // rather than some other word.
  return WinCommonOffset(xs) + kWinWordSlot * (1 + static_cast<uint32_t>(std::clamp(n, 0, kFormsWordSlots - 1)));
}

int32_t WinRegisterClass(XfSystem& xs, const char* name, XfProc procedure, uint32_t, int32_t style) {
  // The built-ins are registered first so that the class sizes WinClassWordBytes reads include
  // theirs.
  WinRegisterBuiltinClasses(xs);
  // The unnamed size argument is ignored; every class gets WinClassWordBytes.
  return xfRegisterClass(xs, name, procedure, style | 0x80000, WinClassWordBytes(xs), nullptr);
}

int32_t WinRegisterSubclass(XfSystem& xs, const char* base_name, const char* name, XfProc procedure, uint32_t,
                            int32_t style) {
  WinRegisterBuiltinClasses(xs);
  // Unlike WinRegisterClass, two style bits are cleared here rather than one added, and the base
  // name makes the new class a sub-class.
  return xfRegisterClass(xs, name, procedure, style & ~0x300000, WinClassWordBytes(xs), base_name);
}

void WinRegisterBuiltinClasses(XfSystem& xs) {
  // Group boxes made directly keep the layer's own procedure; the control
  // frames get theirs here.
  XfClass* found = nullptr;
  // Registration runs only once: when the control-frame class is already found, nothing is
  // registered.
  if (xfFindClass(xs, kCtlFrameClass, &found) == 0) return;
  xfRegisterClass(xs, kCtlFrameClass, WinCtlFrameProc, 0, 0, nullptr);
  xfRegisterClass(xs, kStaticClass, WinCtlFrameProc, 0, 0, nullptr);
}

int WinQueryClassInfo(XfSystem& xs, const char* name, WinClassInfo* info) {
  XfClassInfo i{};
  int r = xfQueryClassInfo(xs, name, &i);
  // info is filled even when the query fails, in that case from the zeroed record.
  if (info) *info = WinClassInfo{i.style, i.proc, i.word_bytes};
  return r;
}

// ----- program -----

// Without static destructors: they would only free memory the system takes
// back anyway, after the display is gone.
void WinExit(XfSystem& xs, int code) {
  // The X side is shut down first and every stdio stream flushed, because _Exit flushes nothing.
  xfShutdownX(xs);
  std::fflush(nullptr);
  std::_Exit(code);
}

int WinTerminate() { return 1; }

// No print device is ever found.
int WinPrintQueryDevice(const char*) { return 0; }

void WinPrintEndDoc(void*) {}

void xfShowDiagnostics(XfSystem& xs) { xfPrintDiagnostics(xs); }

// ----- messages -----

int WinGetMsg(XfMessage* m, XfWindow* w, uint32_t first, uint32_t last) { return xfGetMsg(m, w, first, last); }
int WinPeekMsg(XfMessage* m, XfWindow* w, uint32_t first, uint32_t last, uint32_t flags) {
  return xfPeekMsg(m, w, first, last, flags);
}
intptr_t WinDispatchMsg(XfMessage* m) { return xfDispatchMsg(m); }
intptr_t WinSendMsg(XfWindow* w, uint32_t n, intptr_t mp1, intptr_t mp2) { return xfSendMsg(w, n, mp1, mp2); }
void WinPostMsg(XfWindow* w, uint32_t n, intptr_t mp1, intptr_t mp2) { xfPostMsg(w, n, mp1, mp2); }

void WinSetMenuKeyEntry(XfSystem& xs, WinMenuKeyEntry entry) { api(xs).menu_key = entry; }

intptr_t WinCallDefProc(XfProc procedure, XfWindow* window, uint32_t number, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(window);
  switch (number) {
    case ZWM_SETPOINTER:
      // The pointer is set here for every window, and the procedure is not called.
      xfSetPointer(window, xfQuerySysPointer(window, 1));
      return 0;
    case ZWM_CHAR:
    case ZWM_ALTUP: {
      // Alt as it was when the key went down: a key read late (typed ahead
      // while the program was busy) would otherwise meet a keyboard whose
      // Alt is already up, or down for the next chord. The Alt key itself
      // goes to the bar too, which starts a fresh Alt press with it.
      const unsigned long keysym = xf_key_keysym(mp1);
      const bool alt_key = keysym == XK_Alt_L || keysym == XK_Alt_R || keysym == XK_Meta_L || keysym == XK_Meta_R;
      // Alt means the Alt or Meta key itself, or an Alt modifier in the state saved with the key;
      // a ZWM_ALTUP is sent to the bar whatever its key.
      const bool alt = number == ZWM_CHAR && (alt_key || (xf_key_state(mp1) & xfAltMask(xs)));
      // F10 is sent to the bar even without Alt.
      if (number == ZWM_ALTUP || keysym == XK_F10 || alt) {
        void* menu = xfQueryFrameMenu(window);
        if (!menu) menu = xfQueryFrameMenu(xfFrameOfWindow(window));  // a client's keys reach its frame's bar
        // Without a menu or a menu_key hook the key is still consumed and 0 is returned.
        if (menu && api(xs).menu_key) api(xs).menu_key(menu, window, mp1, number);
        return 0;
      }
      // Every other key falls through to the procedure.
      break;
    }
    case ZWM_HITTEST:
      // The hit code passed in is answered unchanged.
      return mp1;
    case ZWM_MOUSEACTIVATE: {
      // The question is passed upward; a client's question skips its frame and goes to the frame's
      // parent, and when that is top-level the answer is 1.
      XfWindow* up = live(window) ? window->parent : nullptr;
      if (live(window) && window->id == kPartClient && up) up = up->parent;
      if (WinIsTopLevelWindow(up)) return 1;
      return xfSendMsg(up, number, mp1, mp2);
    }
    default:
      break;
  }
  return procedure ? procedure(window, number, mp1, mp2) : 0;
}

intptr_t WinDefWindowProc(XfWindow* window, uint32_t number, intptr_t mp1, intptr_t mp2) {
  // Mouse messages stop here with 0, so xfDefWindowProc never sees them.
  if (is_mouse(number)) return 0;
  return WinCallDefProc(xfDefWindowProc, window, number, mp1, mp2);
}

// mp1 packs x in its low half and y in its high half; the window and mp2 are unused.
void WinMouseMsgPos(XfWindow*, intptr_t mp1, intptr_t, int32_t* x, int32_t* y) {
  *x = xf_low(mp1);
  *y = xf_high(mp1);
}

// ----- windows -----

int WinDestroyWindow(XfWindow* window) {
  // An MDI top frame is removed through xfMdiDestroy rather than xfDestroyWindow.
  if (live(window) && window->kind == XFTYPE_MDITOPFRAME) {
    xfMdiDestroy(window);  // out of the Window menu, another child activated
    return 1;
  }
  xfDestroyWindow(window);
  return 1;
}

int WinShowWindow(XfWindow* window, int32_t command) {
  uint32_t flags = 0;
  // Each command maps to a set of flags for xfSetWindowPos; commands 1 and 9 share a set, and any
  // other command passes 0.
  switch (command) {
    case 0:
      flags = 0x20;
      break;
    case 1:
    case 9:
      flags = 0x200;
      break;
    case 2:
      flags = 0x94;
      break;
    case 3:
      flags = 0x98;
      break;
    case 4:
      flags = 0x80;
      break;
    case 5:
      flags = 0x90;
      break;
    default:
      flags = 0;
      break;
  }
  // The insert-behind value 2 is cast to a window pointer, as in WinSetActiveWindow and
  // WinCreateStdWindow.
  return xfSetWindowPos(window, reinterpret_cast<XfWindow*>(2), 0, 0, 0, 0, flags);
}

int WinMoveWindow(XfWindow* window, int32_t x, int32_t y, int32_t cx, int32_t cy, int redraw) {
  // A move without redraw adds bit 0x800 to the same flags.
  xfSetWindowPos(window, nullptr, x, y, cx, cy, redraw ? 3 : 0x803);
  return 1;
}

int WinSetWindowState(XfWindow* window, int32_t state) {
  // 'I' and 'M' choose their own flags, and any other state takes the third set.
  uint32_t flags = state == 'I' ? 4 : state == 'M' ? 8 : 0x200;
  return xfSetWindowPos(window, nullptr, 0, 0, 0, 0, flags);
}

int32_t WinQueryWindowState(XfWindow* window) { return static_cast<int32_t>(xfQueryWindowState(window)); }

int WinSetActiveWindow(XfWindow* window) {
  xfSetWindowPos(window, reinterpret_cast<XfWindow*>(2), 0, 0, 0, 0, 0x410);
  return 1;
}

int WinQueryWindowRect(XfWindow* window, WinRect* rect) {
  // The desktop is answered with the screen size, since live() excludes it.
  if (window == kDesktop) {
    int32_t w = 0, h = 0;
    xfQueryScreenSize(xf_of(window), &w, &h);
    *rect = {0, 0, w, h};
    return 1;
  }
  *rect = live(window) ? WinRect{0, 0, window->width, window->height} : WinRect{0, 0, 0, 0};
  // A dead window gets an empty rectangle but still returns 1.
  return 1;
}

int WinGetWindowRect(XfWindow* window, WinRect* rect) {
  XfRectLBRT r{};
  // The fields are copied by name from the LBRT record into the WinRect.
  int result = xfQueryWindowBounds(window, &r);
  *rect = {r.left, r.top, r.right, r.bottom};
  return result;
}

int WinQueryUpdateRect(XfWindow* window, WinRect* rect) {
  *rect = {0, 0, 0, 0};
  if (!live(window) || !window->update.valid) return 0;
  // The update region's right and bottom are inclusive and +1 makes them exclusive; for example,
  // columns 0..9 become left 0, right 10.
  const XfUpdateRegion& u = window->update;
  *rect = {u.left, u.top, u.right + 1, u.bottom + 1};
  return 1;
}

void WinInvalidateRect(XfWindow* window, const WinRect* rect) {
  if (!live(window)) return;
  // A null rect invalidates the whole window.
  if (!rect) {
    xfInvalidateRect(window, nullptr);
    return;
  }
  XfRectLTRB r{rect->left, rect->top, rect->right, rect->bottom};
  xfInvalidateRect(window, &r);
}

int WinPtInRect(const WinRect* r, int32_t x, int32_t y) {
  // Right and bottom are exclusive, and a null rect contains no point.
  return r && x >= r->left && x < r->right && y >= r->top && y < r->bottom;
}

void WinMapWindowPoints(XfWindow* from, XfWindow* to, int32_t* points, int32_t count) {
  // points holds count pairs of x and y, each mapped in place.
  for (int32_t i = 0; i < count; ++i) xfMapPoint(from, to, points + 2 * i);
}

// ----- related windows -----

XfWindow* WinQueryParent(XfWindow* w) { return live(w) ? xfQueryWindow(w, 1) : nullptr; }

XfWindow* WinGetWindow(XfWindow* w, int32_t command) {
  if (!live(w)) return nullptr;
  // The commands map to xfQueryWindow codes; command 4 asks for the same relation WinQueryParent
  // uses.
  switch (command) {
    case 2:
      return xfQueryWindow(w, 5);
    case 3:
      return xfQueryWindow(w, 6);
    case 4:
      return xfQueryWindow(w, 1);
    case 5:
      return xfQueryWindow(w, 2);
    default:
      return nullptr;
  }
}

// Null, the desktop and any window without a parent all count as top-level.
int WinIsTopLevelWindow(XfWindow* w) { return !w || w == kDesktop || !xfQueryWindow(w, 1); }

// Only a window with the client id is mapped to its parent; any other window comes back as given.
XfWindow* WinFrameFromClient(XfWindow* w) { return live(w) && w->id == kPartClient ? w->parent : w; }
XfWindow* WinQueryFrameClient(XfWindow* frame) { return part_of(frame, kPartClient); }
XfWindow* WinQueryFramePart(XfWindow* frame, uint32_t id) { return part_of(frame, id); }

// ----- words -----

intptr_t WinQueryWindowULong(XfWindow* w, uint32_t offset) {
  // Offsets from 0x7FFFFF00 up go whole to xfQueryWindowULong; lower ones are read as two 16-bit
  // words, low word first. Example: 0x1234 at offset and 0x0001 at offset + 2 give 0x11234.
  if (offset >= 0x7FFFFF00u) return xfQueryWindowULong(w, offset);
  return static_cast<intptr_t>(xfQueryWindowUShort(w, offset) | (xfQueryWindowUShort(w, offset + 2) << 16));
}

void WinSetWindowULong(XfWindow* w, uint32_t offset, intptr_t value) {
  // Below that range the value is split into two 16-bit words, and bits above 32 are dropped.
  if (offset >= 0x7FFFFF00u) return xfSetWindowULong(w, offset, value);
  xfSetWindowUShort(w, offset, static_cast<uint32_t>(value) & 0xFFFF);
  xfSetWindowUShort(w, offset + 2, (static_cast<uint32_t>(value) >> 16) & 0xFFFF);
}

namespace {
XfProc installed(XfWindow* w) { return live(w) ? w->proc : nullptr; }
// The client's own procedure sits in the first slot at WinCommonOffset once give_std_proc has run.
XfProc saved_proc(XfWindow* w) { return reinterpret_cast<XfProc>(xfQueryWindowULong(w, WinCommonOffset(xf_of(w)))); }
void save_proc(XfWindow* w, XfProc p) { xfSetWindowULong(w, WinCommonOffset(xf_of(w)), reinterpret_cast<intptr_t>(p)); }
}  // namespace

intptr_t WinQueryWindowLong(XfWindow* w, int32_t index) {
  if (!live(w)) return 0;
  switch (index) {
    case 0:
      // For a window running WinStdWindowProc, index 0 answers the saved procedure, so callers see
      // the client's own; index 2 answers whichever procedure is installed.
      return reinterpret_cast<intptr_t>(installed(w) == WinStdWindowProc ? saved_proc(w) : installed(w));
    case 1:
      // Only the low 16 bits of the id are answered.
      return w->id & 0xFFFF;
    case 2:
      return reinterpret_cast<intptr_t>(installed(w));
    default:
      return 0;
  }
}

void WinSetWindowLong(XfWindow* w, int32_t index, intptr_t value) {
  if (!live(w)) return;
  auto p = reinterpret_cast<XfProc>(value);
  switch (index) {
    case 0:
      // Under WinStdWindowProc, setting index 0 replaces the saved procedure and leaves the
      // wrapper installed.
      if (installed(w) == WinStdWindowProc)
        save_proc(w, p);
      else
        w->proc = p;
      break;
    case 1:
      w->id = static_cast<uint32_t>(value) & 0xFFFF;
      break;
    case 2:
      w->proc = p;
      break;
    default:
      break;
  }
}

int WinQueryRestoreRect(XfWindow* w, WinRect* rect) {
  auto word = [&](uint32_t id) { return static_cast<int32_t>(static_cast<int16_t>(xfQueryWindowUShort(w, id))); };
  // Each word is read as a signed 16-bit value, so 0xFFFF gives -1; they hold origin and size and
  // are answered as left, top, right, bottom.
  int32_t x = word(kWordRestoreX), y = word(kWordRestoreY), cx = word(kWordRestoreWidth), cy = word(kWordRestoreHeight);
  *rect = {x, y, x + cx, y + cy};
  return 1;
}

int WinSetRestoreRect(XfWindow* w, int32_t x, int32_t y, int32_t cx, int32_t cy) {
  // Values are cut to 16 bits, so anything outside -32768..32767 wraps.
  xfSetWindowUShort(w, kWordRestoreX, static_cast<uint32_t>(x) & 0xFFFF);
  xfSetWindowUShort(w, kWordRestoreY, static_cast<uint32_t>(y) & 0xFFFF);
  xfSetWindowUShort(w, kWordRestoreWidth, static_cast<uint32_t>(cx) & 0xFFFF);
  xfSetWindowUShort(w, kWordRestoreHeight, static_cast<uint32_t>(cy) & 0xFFFF);
  return 1;
}

int WinSetIconPos(XfWindow* w, int32_t x, int32_t y) {
  xfSetWindowUShort(w, kWordIconX, static_cast<uint32_t>(x) & 0xFFFF);
  // When either coordinate is -1 the Y word is set to 0; with x -1 the X word holds 0xFFFF, which
  // WinQueryIconPos answers as (65535, -1).
  if (x == -1 || y == -1) {
    xfSetWindowUShort(w, kWordIconY, 0);
    return 1;
  }
  // An iconic window is moved at once, and the words are updated either way.
  if (WinQueryWindowState(w) == 'I') xfSetWindowPos(w, nullptr, x, y, 0, 0, 1);
  xfSetWindowUShort(w, kWordIconY, static_cast<uint32_t>(y) & 0xFFFF);
  return 1;
}

int WinQueryIconPos(XfWindow* w, int32_t* x, int32_t* y) {
  *x = static_cast<int32_t>(xfQueryWindowUShort(w, kWordIconX));
  *y = static_cast<int32_t>(xfQueryWindowUShort(w, kWordIconY));
  // The icon words are read unsigned; only the pair (0xFFFF, 0) turns y into -1.
  if (*x == 0xFFFF && *y == 0) *y = -1;
  return 1;
}

// ----- values, timers, capture -----

int32_t WinQuerySysValue(int32_t id) { return xfQuerySysValue(nullptr, id); }

uint32_t WinStartTimer(XfWindow* w, uint32_t id, uint32_t ms) {
  // Only the low 16 bits name the timer, and with no callback it posts ZWM_TIMER.
  return xfStartTimer(w, id & 0xFFFF, ms, nullptr, nullptr);
}

int WinStopTimer(XfWindow* w, uint32_t id) {
  xfStopTimer(w, id & 0xFFFF);
  return 1;
}

intptr_t WinSetCapture(XfWindow* w) {
  xfSetCapture(w);
  // After capturing, the window is asked to set its pointer, and that answer is returned.
  return xfSendMsg(w, ZWM_SETPOINTER, reinterpret_cast<intptr_t>(w), 1);
}

int WinReleaseCapture(XfSystem& xs) {
  // Releases whichever window holds the capture.
  XfWindow* held = xfQueryCapture(xs);
  xfReleaseCapture(held);
  return 1;
}

// ----- standard frames -----

void* WinCreateParams(XfSystem& xs) {
  // A pending MDI create parameter takes precedence over the one saved here.
  if (void* p = xf_mdi_create_param(xs)) return p;
  return api(xs).create_params;
}

void WinSetCreateParams(XfSystem& xs, void* data) { api(xs).create_params = data; }

intptr_t WinStdWindowProc(XfWindow* w, uint32_t number, intptr_t mp1, intptr_t mp2) {
  XfProc p = saved_proc(w);
  // A nonzero low half of mp2 is delivered as ZWM_SETFOCUS and zero as ZWM_KILLFOCUS; the answer
  // is always 0.
  if (number == kFocusChange) {
    if (p) p(w, (mp2 & 0xFFFF) ? ZWM_SETFOCUS : ZWM_KILLFOCUS, mp1, mp2);
    return 0;
  }
  // Mouse input to the client goes through the hit test with hit 1.
  if (is_mouse(number)) return WinMouseToClient(w, w, number, mp1, mp2, 1);
  return p ? p(w, number, mp1, mp2) : 0;
}

namespace {

XfProc effective(XfWindow* w) {
  // The procedure callers see for index 0, falling back to xfDefWindowProc so that there is always
  // something to call.
  auto p = reinterpret_cast<XfProc>(WinQueryWindowLong(w, 0));
  return p ? p : xfDefWindowProc;
}

// Whether the focus lies inside the client's standard frame.
bool focus_inside(XfWindow* client) {
  XfWindow* frame = xfFrameOfWindow(client);
  // Walks up from the focus; meeting another standard frame first means the focus lies in a
  // different frame.
  for (XfWindow* f = xfQueryFocus(xf_of(client)); live(f); f = f->parent) {
    if (f == frame) return true;
    if (f->kind == XFTYPE_STDFRAME) return false;
  }
  return false;
}

}  // namespace

intptr_t WinMouseToClient(XfWindow* part, XfWindow* client, uint32_t number, intptr_t mp1, intptr_t mp2, int32_t hit) {
  XfSystem& xs = xf_of(part);
  if (!live(client)) return 0;
  // Any window from the client up to and including its standard frame can block disabled input.
  for (XfWindow* w = client; live(w); w = w->parent) {
    if (xfBlockDisabledInput(w, number)) return 0;
    if (w->kind == XFTYPE_STDFRAME) break;
  }
  // The client's hit test picks the route: 1 means the client, 18 the frame itself, and the codes
  // in kRoutes a frame part; zero or less drops the message.
  intptr_t r = xfSendMsg(client, ZWM_HITTEST, hit, mp1);
  // On a move over the client while nothing holds the capture, the client is asked to set its
  // pointer.
  if (number == ZWM_MOUSEMOVE && r == 1 && !xfQueryCapture(xs))
    effective(client)(client, ZWM_SETPOINTER, reinterpret_cast<intptr_t>(client), 1);
  if (r <= 0) return 0;
  XfWindow* frame = part->kind == XFTYPE_STDFRAME ? part : part->parent;
  if (r == 1) {
    // For numbers up to ZWM_MBUTTONDOWN from another window, the point is mapped from the part
    // into client coordinates.
    if (part != client && number <= ZWM_MBUTTONDOWN) {
      int32_t pt[2] = {xf_low(mp1), xf_high(mp1)};
      xfMapPoint(part, client, pt);
      mp1 = xf_mouse_moved(mp1, pt[0], pt[1]);
    }
    // Moves and button-ups go straight to the client's procedure without activation.
    if (number == ZWM_MOUSEMOVE || (number >= ZWM_LBUTTONUP && number <= ZWM_MBUTTONUP))
      return effective(client)(client, number, mp1, mp2);
    // Other buttons ask for activation: answers 1 and 2 move the focus to the frame's client
    // unless it is already inside the frame, and answers 1 and 3 then deliver the button.
    intptr_t a =
        xfSendMsg(client, ZWM_MOUSEACTIVATE, 0, xf_pack(static_cast<int32_t>(hit), static_cast<int32_t>(number)));
    if ((a == 1 || a == 2) && !focus_inside(client)) xfSetFocus(WinQueryFrameClient(xfFrameOfWindow(client)));
    if (a == 1 || a == 3) return effective(client)(client, number, mp1, mp2);
    return 0;
  }
  struct Route {
    int32_t hit;
    uint32_t id;
    XfProc XfWinApi::*saved;
  };
  static const Route kRoutes[] = {
      {2, kPartTitle, &XfWinApi::saved_title},   {3, kPartSysMenu, &XfWinApi::saved_sysmenu},
      {5, kPartMenu, &XfWinApi::saved_menu},     {6, kPartHsb, &XfWinApi::saved_hsb},
      {7, kPartVsb, &XfWinApi::saved_vsb},       {8, kPartMinMax, &XfWinApi::saved_minmax},
      {9, kPartMinMax, &XfWinApi::saved_minmax},
  };
  // Hit 18 hands the message to the frame's saved procedure.
  if (r == 18) {
    if (!live(frame)) return 0;
    return api(xs).saved_frame ? api(xs).saved_frame(frame, number, mp1, mp2) : 0;
  }
  // Hits 8 and 9 both route to the min/max part.
  for (const Route& route : kRoutes) {
    if (route.hit != r) continue;
    XfWindow* target = part_of(frame, route.id);
    XfProc proc = api(xs).*route.saved;
    // A missing part or an unset saved procedure drops the message with 0.
    return target && proc ? proc(target, number, mp1, mp2) : 0;
  }
  return 0;
}

intptr_t WinPartMouse(XfWindow* part, XfWindow* client, uint32_t number, intptr_t mp1, intptr_t mp2, int32_t hit,
                      XfProc old) {
  // Non-mouse messages go to the part procedure that sub-classing replaced.
  if (is_mouse(number)) return WinMouseToClient(part, client, number, mp1, mp2, hit);
  return old ? old(part, number, mp1, mp2) : 0;
}

namespace {

// Each generated procedure sends mouse input, with a fixed hit code, to the client of its part's
// frame, and sends everything else to the saved procedure of its kind.
#define ZVX_PART_PROC(name, hit, field)                                                        \
  intptr_t name(XfWindow* part, uint32_t n, intptr_t mp1, intptr_t mp2) {                      \
    return WinPartMouse(part, client_of_part(part), n, mp1, mp2, hit, api(xf_of(part)).field); \
  }
ZVX_PART_PROC(minmax_proc, 8, saved_minmax)
ZVX_PART_PROC(sysmenu_proc, 3, saved_sysmenu)
ZVX_PART_PROC(hsb_proc, 6, saved_hsb)
ZVX_PART_PROC(vsb_proc, 7, saved_vsb)
ZVX_PART_PROC(title_proc, 2, saved_title)
#undef ZVX_PART_PROC
intptr_t menu_proc(XfWindow* part, uint32_t n, intptr_t mp1, intptr_t mp2) {
  // The menu bar bypasses WinPartMouse: every message, mouse included, goes to its saved
  // procedure.
  XfSystem& xs = xf_of(part);
  return api(xs).saved_menu ? api(xs).saved_menu(part, n, mp1, mp2) : 0;
}

// flag selects the kind from the frame flags, id finds the part window, proc replaces its
// procedure, saved names the XfWinApi slot for the old one, and clear_style drops the kNoSubclass
// bit first.
struct PartKind {
  uint32_t flag, id;
  XfProc proc;
  XfProc XfWinApi::*saved;
  bool clear_style;
};
// In the order parts are sub-classed.
const PartKind kPartKinds[] = {
    {kFrameMenuBar, kPartMenu, menu_proc, &XfWinApi::saved_menu, false},
    {kFrameMinMax, kPartMinMax, minmax_proc, &XfWinApi::saved_minmax, true},
    {kFrameSysMenu, kPartSysMenu, sysmenu_proc, &XfWinApi::saved_sysmenu, true},
    {kFrameHorzScroll, kPartHsb, hsb_proc, &XfWinApi::saved_hsb, true},
    {kFrameVertScroll, kPartVsb, vsb_proc, &XfWinApi::saved_vsb, true},
    {kFrameTitle, kPartTitle, title_proc, &XfWinApi::saved_title, false},
};

void subclass_part(XfSystem& xs, XfWindow* frame, const PartKind& k) {
  XfWindow* part = part_of(frame, k.id);
  if (!part) {
    // A frame without this part sets the shared slot to xfNullProc, overwriting one saved from an
    // earlier frame.
    api(xs).*k.saved = xfNullProc;
    return;
  }
  if (k.clear_style) part->style &= ~kNoSubclass;
  // The slot is shared, so the frame sub-classed last decides what each part kind falls back to.
  api(xs).*k.saved = xfSubclassWindow(part, k.proc);
}

}  // namespace

void WinSubclassFramePart(XfWindow* frame, uint32_t frame_flag) {
  XfSystem& xs = xf_of(frame);
  for (const PartKind& k : kPartKinds) {
    // frame_flag is compared whole, not tested as a mask as in WinCreateStdWindow.
    if (k.flag == frame_flag) subclass_part(xs, frame, k);
  }
}

namespace {

void give_std_proc(XfWindow* w) {
  if (!live(w)) return;
  // The replaced procedure is kept in the client's words, where WinStdWindowProc and
  // WinQueryWindowLong read it.
  XfProc old = xfSubclassWindow(w, WinStdWindowProc);
  save_proc(w, old);
}

}  // namespace

XfProc WinSubclassFrame(XfWindow* frame) {
  XfSystem& xs = xf_of(frame);
  XfProc old = xfSubclassWindow(frame, WinFrameSubclassProc);
  // Kept in the shared slot that WinFrameSubclassProc and WinMouseToClient call.
  api(xs).saved_frame = old;
  return old;
}

intptr_t WinFrameSubclassProc(XfWindow* frame, uint32_t number, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(frame);
  // xfDefWindowProc stands in when no procedure was saved.
  XfProc f = api(xs).saved_frame ? api(xs).saved_frame : xfDefWindowProc;
  XfWindow* client = part_of(frame, kPartClient);
  if (is_mouse(number)) {
    // Mouse input on the frame is routed with hit 18, and its result is discarded.
    WinPartMouse(frame, client, number, mp1, mp2, 18, f);
    return 0;
  }
  switch (number) {
    case ZWM_SYSCOMMAND: {
      if (!client) return f(frame, number, mp1, mp2);
      XfWindow* target = client;
      intptr_t cmd = mp1;
      // Bit 0x4000 sends the command, with that bit cleared, to the first child of the client's
      // MDI client window.
      if (mp1 & 0x4000) {
        XfWindow* mdi = part_of(client, kMdiClientId);
        target = mdi ? xfFirstChild(mdi) : nullptr;
        cmd = mp1 & ~0x4000;
      }
      // The command goes directly to the target's procedure; the frame's own procedure never sees
      // it.
      if (live(target) && target->proc) target->proc(target, number, cmd, mp2);
      return 0;
    }
    case kQueryTrackInfo: {
      f(frame, number, mp1, mp2);
      if (mp2) {
        auto* words = reinterpret_cast<int32_t*>(mp2);
        // After the frame procedure has filled the record, entries 14 and 15 are overwritten with
        // twice system values 1 and 2.
        words[14] = 2 * WinQuerySysValue(1);
        words[15] = 2 * WinQuerySysValue(2);
      }
      return 1;
    }
    case ZWM_SETWINDOWPARAMS: {
      auto* params = reinterpret_cast<const WinWindowParams*>(mp1);
      // New text is also sent to the client before the frame procedure handles the params.
      if (params && (params->flags & kWindowParamsText) && client)
        xfSendMsg(client, ZWM_SETTEXT, 0, reinterpret_cast<intptr_t>(params->text));
      return f(frame, number, mp1, mp2);
    }
    case ZWM_PEERTEXT: {
      // Another client set the title: the frame hears it as a new text.
      std::string text;
      // When there is nothing to take, 0 is answered and nothing is sent.
      if (!xf_take_peer_wm_name(frame, &text)) return 0;
      WinWindowParams params{kWindowParamsText, static_cast<uint32_t>(text.size()), text.c_str()};
      return xfSendMsg(frame, ZWM_SETWINDOWPARAMS, reinterpret_cast<intptr_t>(&params), 0);
    }
    case ZWM_ADJUSTWINDOWPOS: {
      // A disabled top-level frame (one under a modal dialog) is not raised
      // above it: the re-stack keeps its place.
      auto* pos = reinterpret_cast<WinWindowPos*>(mp1);
      // Only a disabled top-level frame asked to move to the top is held back; pos is changed in
      // place before the frame procedure sees it, and bit 0x100 is cleared from the answer.
      if (pos && WinIsTopLevelWindow(WinQueryParent(frame)) && !xfIsWindowEnabled(frame) &&
          (pos->flags & kWinPosZOrder) && pos->insert_behind == kWinBehindTop) {
        pos->insert_behind = nullptr;
        return f(frame, number, mp1, mp2) & ~intptr_t{0x100};
      }
      return f(frame, number, mp1, mp2);
    }
    case ZWM_FRAME_FORWARD:
      // The client hears the message first, then the frame procedure.
      if (client) xfSendMsg(client, ZWM_FORWARDED_BY_FRAME, mp1, mp2);
      return f(frame, number, mp1, mp2);
    case ZWM_FRAME_IGNORED:
      return 0;
    default:
      return f(frame, number, mp1, mp2);
  }
}

XfWindow* WinCreateStdWindow(uint32_t create_flags, uint32_t frame_flags, const char* class_name, const char* title,
                             uint32_t style, int32_t x, int32_t y, int32_t cx, int32_t cy, XfWindow* parent,
                             uint32_t id, void* create_data, const char* frame_class) {
  XfSystem& xs = xf_of(parent);
  WinRegisterBuiltinClasses(xs);
  // Both 0x600 bits set with no frame class select the control-frame class, and frame flag 1 then
  // adds a plain border.
  if (!frame_class && (create_flags & 0x600) == 0x600) {
    frame_class = kCtlFrameClass;
    if (frame_flags & 1) style |= kCtlPlainBorder;
  }
  // A frame class makes the client itself, from this record.
  WinFrameCreateData frame_data{16, create_data, class_name, style};
  // frame_data lives on this stack frame, so both paths that hand it out clear create_params
  // before returning.
  api(xs).create_params = frame_class ? &frame_data : create_data;
  bool default_pos = x == kWinDefaultPos;
  // kWinDefaultPos in x alone decides default placement, and then x and y both become kDefault.
  int32_t lx = default_pos ? kDefault : x, ly = default_pos ? kDefault : y;
  if (create_flags & kCreateChild) {
    XfWindow* w = xfCreateWindow(parent, frame_class ? frame_class : class_name, title, style, lx, ly, cx, cy, parent,
                                 nullptr, id);
    // A child gets WinStdWindowProc on the client a frame class made, or else on the window
    // itself, and has no parts sub-classed.
    give_std_proc(frame_class ? part_of(w, kPartClient) : w);
    api(xs).create_params = nullptr;
    return w;
  }
  if (frame_class) {
    XfWindow* client = nullptr;
    // With default placement the size defaults as well.
    XfWindow* frame = xfCreateFrame(parent, style, frame_flags | 0x200, frame_class, title, nullptr, nullptr, id,
                                    &client, lx, ly, default_pos ? kDefault : cx, default_pos ? kDefault : cy);
    api(xs).create_params = nullptr;
    if (!frame) return nullptr;
    give_std_proc(part_of(frame, kPartClient));
    return frame;
  }
  // The frame flags always gain 0x200; create flag 0x100 and default placement each add one more
  // bit.
  uint32_t flags = frame_flags | 0x200;
  if (create_flags & 0x100) flags |= 0x400;
  if (default_pos) flags |= 0x800;
  XfWindow* client = nullptr;
  XfWindow* frame = xfCreateFrame(parent, style, flags, class_name, title, nullptr, nullptr, id, &client, lx, ly,
                                  default_pos ? kDefault : cx, default_pos ? kDefault : cy);
  if (!frame) return nullptr;
  // Each requested part is sub-classed in kPartKinds order, before the client and the frame.
  for (const PartKind& k : kPartKinds) {
    if (frame_flags & k.flag) subclass_part(xs, frame, k);
  }
  give_std_proc(part_of(frame, kPartClient));
  // The frame is sub-classed after its parts, so saved_frame holds the procedure xfCreateFrame
  // gave it.
  WinSubclassFrame(frame);
  if (frame_flags & kFrameSysMenu) xfFrameSysMenuCreate(xs, frame);
  // An explicit position and size are applied after creation.
  if (!default_pos) xfSetWindowPos(frame, nullptr, x, y, cx, cy, 3);
  // Example: minimised and maximised both set give 0x14 + 8 = 0x1C; visible then makes it 0x9C,
  // while invisible clears 0x10 and leaves 0x0C.
  uint32_t show = 0x10;
  if (create_flags & kCreateMinimised) show = 0x14;
  if (create_flags & kCreateMaximised) show += 8;
  if (style & kStyleVisible)
    show |= 0x80;
  else
    show &= ~0x10u;
  // A show set of 0, an invisible frame with neither state, skips the call.
  if (show) xfSetWindowPos(frame, reinterpret_cast<XfWindow*>(2), 0, 0, 0, 0, show);
  return frame;
}
