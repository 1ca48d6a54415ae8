// The window API's small calls: key messages and modifier state, time and
// bell, focus, pointers, the caret, the clipboard, window relations and
// states that need no more than one window-layer call, the message box and
// the printing stubs. Each translates its arguments and hands over.
#include <sys/time.h>
#include "winsys/xlib.h"

#include <cstring>
#include <vector>

#include "base/mem.h"
#include "winsys/caret.h"
#include "winsys/focus.h"
#include "winsys/keyboard.h"
#include "winsys/message_numbers.h"
#include "winsys/msgbox.h"
#include "winsys/paint.h"
#include "winsys/selection.h"
#include "winsys/winapi.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"
#include "winsys/xinit.h"
#include "winsys/xwindows.h"

namespace {

constexpr uint32_t kMsgFrameGone = 15;  // a destroyed frame's notice; nothing answers it
constexpr int32_t kMsgBoxDefaultPos = 0x7FFFFFFD;
constexpr uint32_t kStyleDefaultButton = 8;

bool is_live_target(XfWindow* w) { return w && w != kDesktop && xf_is_live_window(w); }

Atom clip_atom(uint32_t format) { return format == kClipText ? XA_STRING : static_cast<Atom>(format); }

uint32_t last_state() { return xf().xlate.last_state; }

}  // namespace

// ----- messages and keys -----

void WinPostFrameGone(XfWindow* window) { xfPostMsg(window, kMsgFrameGone, 0, 0); }

int WinAcceptTimerMsg(XfWindow*, uint32_t) { return 1; }

int WinIsKeyMsg(uint32_t number) { return number == ZWM_CHAR ? 1 : 0; }

uint32_t WinKeyMsgKeysym(intptr_t mp1) { return static_cast<uint32_t>(mp1) & 0xFFFF; }

uint32_t WinKeyMsgIsSpace(intptr_t mp1) { return WinKeyMsgKeysym(mp1) == 32 ? 32 : 0; }

int32_t WinQueryShiftState() {
  uint32_t state = last_state();
  if (state & ControlMask) return 3;
  return ((state & xfAltMask()) ? 1 : 0) + ((state & ShiftMask) ? 2 : 0);
}

int32_t WinGetKeyState(unsigned long keysym) {
  uint32_t mask = 0;
  switch (keysym) {
    case XK_Shift_L:
      mask = ShiftMask;
      break;
    case XK_Control_L:
      mask = ControlMask;
      break;
    case XK_Alt_L:
      mask = xfAltMask();
      break;
    default:
      return 0;
  }
  return (last_state() & mask) ? -1 : 0;
}

// ----- time, bell and values -----

int32_t WinQueryDoubleClickTime() { return WinQuerySysValue(kSysDoubleClickTime); }
int32_t WinQueryDoubleClickCx() { return WinQuerySysValue(kSysDoubleClickCx); }
int32_t WinQueryDoubleClickCy() { return WinQuerySysValue(kSysDoubleClickCy); }

uint32_t WinGetCurrentTime() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<uint32_t>(static_cast<uint64_t>(tv.tv_sec) * 1000u + static_cast<uint64_t>(tv.tv_usec) / 1000u);
}

void WinBeep() { xfBeep(); }

// ----- windows -----

int WinSetWindowBehind(XfWindow* window, XfWindow* behind) {
  return xfSetWindowPos(window, behind, 0, 0, 0, 0, kWinPosZOrder);
}

int WinEnableWindow(XfWindow* window, int enable) { return xfEnableWindow(window, enable != 0); }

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
  return is_live_target(window) ? window->style & kStyleDefaultButton : 0;
}

int WinRedrawControlFrame(XfWindow* window) {
  if (!is_live_target(window) || window->kind != XFTYPE_CTLFRAME) return 1;
  XfCtlFrameWords& c = window->k.ctl;
  xfInvalidateRect(window, nullptr);
  if (Display* d = xf_display()) XClearWindow(d, window->xwin);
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

XfWindow* WinQueryFirstChild(XfWindow* window) { return related(window, 3); }
XfWindow* WinQueryLastChild(XfWindow* window) { return related(window, 4); }
XfWindow* WinQueryPrevSibling(XfWindow* window) { return related(window, 5); }
XfWindow* WinQueryNextSibling(XfWindow* window) { return related(window, 6); }

int WinFindChildById(XfWindow* parent, uint32_t* id_word, XfWindow** out) {
  XfWindow* child = is_live_target(parent) ? xfQueryChildById(parent, *id_word & 0xFFFF) : nullptr;
  *out = child;
  *id_word |= 0x10000;
  return child ? 1 : 0;
}

XfWindow* WinQueryPrevIdSibling(XfWindow* window) {
  for (XfWindow* s = WinQueryPrevSibling(window); s; s = WinQueryPrevSibling(s))
    if (s->id != 0) return s;
  return nullptr;
}

XfWindow* WinFindWindow(XfWindow*, const char*) { return nullptr; }

int WinSetFocusByName(XfWindow* parent, const char* name) {
  XfWindow* found = WinFindWindow(parent, name);
  if (!found) return 0;
  WinSetFocus(found);
  return 1;
}

void WinSetParentLink(XfWindow* window, XfWindow* parent) { xfSetParentLink(window, parent); }

// ----- focus, capture and pointers -----

XfWindow* WinQueryFocus() { return xfQueryFocus(); }

int WinSetFocus(XfWindow* window) {
  xfSetFocus(window);
  return 1;
}

XfWindow* WinQueryCapture() { return xfQueryCapture(); }

Cursor WinQuerySysPointer(int32_t id) { return xfQuerySysPointer(nullptr, id); }

Cursor WinLoadPointer(void* module, int32_t id) { return xfLoadPointer(module, nullptr, id); }

int WinSetPointer(Cursor pointer) { return xfSetPointer(nullptr, pointer); }

Cursor WinQueryPointer() { return xfQueryPointer(); }

int WinQueryPointerPos(int32_t point[2]) {
  xfQueryPointerPos(nullptr, point);
  return 1;
}

int WinSetPointerPos(int32_t, int32_t) { return 1; }

int WinSetPointerGrab(WinPickHook hook, void* arg) {
  xfSetPickHook(hook, arg);
  return 1;
}

// ----- caret -----

int WinCreateCaret(XfWindow* window, int32_t width, int32_t height, uint32_t flags) {
  xfCreateCaret(window, width, height, flags);
  return 1;
}

int WinSetCaretPos(XfWindow* window, int32_t x, int32_t y) {
  xfSetCaretPos(window, x, y);
  return 1;
}

intptr_t WinShowCaret(XfWindow* window) { return xfShowCaret(window); }

int WinHideCaret(XfWindow* window) {
  xfHideCaret(window);
  return 1;
}

int WinDestroyCaret(XfWindow* window) {
  xfDestroyCaret(window);
  return 1;
}

// ----- clipboard -----

uint32_t WinRegisterClipboardFormat(const char* name) { return static_cast<uint32_t>(xfRegisterClipFormat(name)); }

int WinOpenClipboard(XfWindow*) { return 1; }

void WinCloseClipboard() {}

void WinEmptyClipboard() { xfEmptyClipboard(); }

int WinAllocClipboardBuffer(void** buffer, intptr_t* second, size_t size) {
  *buffer = mem_alloc(size ? size : 1);
  if (second) *second = 0;
  return *buffer ? 1 : 0;
}

void WinFreeClipboardBuffer(void* buffer) { mem_free(buffer); }

int WinSetClipboardData(uint32_t format, const void* data, intptr_t, size_t size) {
  if (!data && size) return 0;
  return xfSetClipboardData(clip_atom(format), data, size);
}

int WinIsClipboardFormatAvailable(uint32_t format) { return xfIsClipFormatAvailable(clip_atom(format)) ? 1 : 0; }

int WinGetClipboardData(uint32_t format, char** data, intptr_t, size_t* size) {
  *data = nullptr;
  *size = 0;
  std::vector<uint8_t> bytes;
  if (!xfGetClipboardData(clip_atom(format), &bytes)) return 0;
  auto* copy = static_cast<char*>(mem_alloc(bytes.size() + 1));
  if (!copy) return 0;
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  copy[bytes.size()] = '\0';
  *data = copy;
  *size = bytes.size();
  return 1;
}

void WinFreeClipboardData(char* data) { mem_free(data); }

// ----- others -----

int WinMessageBox(XfWindow*, const char* text, const char* title, uint32_t style) {
  return xfMessageBox(kDesktop, text, title, style, kMsgBoxDefaultPos, kMsgBoxDefaultPos);
}

int WinPrintQueryDevice(const char*) { return 0; }

void WinPrintEndDoc(void*) {}

void xfShowDiagnostics() { xfPrintDiagnostics(); }
