// The window API's input calls: key messages and the modifier state, time
// and bell, focus, capture, pointers and the caret. Each translates its
// arguments and hands over to the window layer.
#include <sys/time.h>
#include "winsys/xlib.h"

#include "winsys/caret.h"
#include "winsys/focus.h"
#include "winsys/keyboard.h"
#include "winsys/message_numbers.h"
#include "winsys/winapi.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"

namespace {

// The message number WinPostFrameGone posts.
constexpr uint32_t kMsgFrameGone = 15;  // a destroyed frame's notice; nothing answers it

// The modifier state of the last input event, as the translation layer recorded it.
uint32_t last_state(XfSystem& xs) { return xs.xlate.last_state; }

}  // namespace

// ----- messages and keys -----

void WinPostFrameGone(XfWindow* window) { xfPostMsg(window, kMsgFrameGone, 0, 0); }

int WinAcceptTimerMsg(XfWindow*, uint32_t) { return 1; }

int WinIsKeyMsg(uint32_t number) { return number == ZWM_CHAR ? 1 : 0; }

// The keysym sits in the low 16 bits of mp1.
uint32_t WinKeyMsgKeysym(intptr_t mp1) { return static_cast<uint32_t>(mp1) & 0xFFFF; }

uint32_t WinKeyMsgIsSpace(intptr_t mp1) { return WinKeyMsgKeysym(mp1) == 32 ? 32 : 0; }

int32_t WinQueryShiftState(XfSystem& xs) {
  uint32_t state = last_state(xs);
  // Control overrides the other modifiers. Alt with Shift also sums to 3, so it reads the same as
  // Control, while Shift alone answers 2.
  if (state & ControlMask) return 3;
  return ((state & xfAltMask(xs)) ? 1 : 0) + ((state & ShiftMask) ? 2 : 0);
}

// Only the three left-hand keysyms are recognised, but the answer comes from the modifier mask, so
// a right-hand Shift or Control being down also answers -1 for the left one.
int32_t WinGetKeyState(XfSystem& xs, unsigned long keysym) {
  uint32_t mask = 0;
  switch (keysym) {
    case XK_Shift_L:
      mask = ShiftMask;
      break;
    case XK_Control_L:
      mask = ControlMask;
      break;
    case XK_Alt_L:
      mask = xfAltMask(xs);
      break;
    default:
      return 0;
  }
  return (last_state(xs) & mask) ? -1 : 0;
}

// ----- time, bell and values -----

int32_t WinQueryDoubleClickTime() { return WinQuerySysValue(kSysDoubleClickTime); }
int32_t WinQueryDoubleClickCx() { return WinQuerySysValue(kSysDoubleClickCx); }
int32_t WinQueryDoubleClickCy() { return WinQuerySysValue(kSysDoubleClickCy); }

uint32_t WinGetCurrentTime() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  // The sum is formed in 64 bits and then cut to 32, so the value wraps roughly every 49.7 days.
  return static_cast<uint32_t>(static_cast<uint64_t>(tv.tv_sec) * 1000u + static_cast<uint64_t>(tv.tv_usec) / 1000u);
}

void WinBeep(XfSystem& xs) { xfBeep(xs); }

// ----- focus, capture and pointers -----

XfWindow* WinQueryFocus(XfSystem& xs) { return xfQueryFocus(xs); }

int WinSetFocus(XfWindow* window) {
  // Answers 1 whatever xfSetFocus does.
  xfSetFocus(window);
  return 1;
}

XfWindow* WinQueryCapture(XfSystem& xs) { return xfQueryCapture(xs); }

Cursor WinQuerySysPointer(int32_t id) { return xfQuerySysPointer(nullptr, id); }

Cursor WinLoadPointer(void* module, int32_t id) { return xfLoadPointer(module, nullptr, id); }

int WinSetPointer(Cursor pointer) { return xfSetPointer(nullptr, pointer); }

Cursor WinQueryPointer(XfSystem& xs) { return xfQueryPointer(xs); }

int WinQueryPointerPos(int32_t point[2]) {
  xfQueryPointerPos(nullptr, point);
  return 1;
}

// Both arguments are ignored and the pointer is not moved.
int WinSetPointerPos(int32_t, int32_t) { return 1; }

int WinSetPointerGrab(XfSystem& xs, WinPickHook hook, void* arg) {
  xfSetPickHook(xs, hook, arg);
  return 1;
}

// ----- caret -----

int WinCreateCaret(XfWindow* window, int32_t width, int32_t height, uint32_t flags) {
  // The caret calls answer 1 regardless of the result; only WinShowCaret passes on the window
  // layer's answer.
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
