/*
 * Keeps the keyboard focus, the active frame, the list of top-level frames, the window under the
 * pointer and the application's active state, all in the system's XfFocus record. X focus events
 * enter through xfFrameFocusIn and xfFrameFocusOut. Focus-in marks the application active and
 * activates the frame, which hands the focus to its remembered focus child. Focus-out deactivates
 * the frames at once but the application only when a timer ends, and a new focus-in stops that
 * timer. While active, a timer samples the focused frame's title colour until it settles and gives
 * it to the MDI menus. When a window tree goes, xf_focus_forget_tree clears every reference into
 * it.
 */
#include "winsys/focus.h"

#include "winsys/colours.h"
#include "winsys/mdi.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/timers.h"
#include "winsys/winquery.h"
#include "winsys/x_event_codes.h"
#include "winsys/xevents.h"
#include "winsys/xfsys.h"

namespace {

XfFocus& F(XfSystem& xs) { return xs.focus; }

// The application goes inactive this long after its last frame lost the X
// focus, so that moving between our own frames never deactivates it.
constexpr uint32_t kDeactivateDelayMs = 1000;
// The window manager's title colour is polled this often while active.
constexpr uint32_t kTitlePollMs = 500;

// Answers a reference, so callers can set the frame's remembered focus child.
XfWindow*& focus_child_of(XfWindow* frame) { return frame->k.frame.focus_child; }

bool is_stdframe(XfWindow* w) { return w && w->kind == XFTYPE_STDFRAME; }

// Skipped without a display, an X window or a cursor. The display is flushed so the shape changes
// at once.
void define_pointer(XfSystem& xs, XfWindow* frame, Cursor c) {
  Display* d = xs.conn.display;
  if (d && frame && frame->xwin && c) {
    XDefineCursor(d, frame->xwin, c);
    XFlush(d);
  }
}

// The pointer on the window's own X window too, where it differs from the
// one the window carries: what it shows then follows the frame's, also
// after a pointer it chose itself or the disabled pointer.
void define_own_pointer(XfSystem& xs, XfWindow* frame, XfWindow* window, Cursor c) {
  // The frame was already set by define_pointer, and a window already carrying c needs no request.
  // The cursor is recorded before the X call.
  if (window == frame || window->pointer == c) return;
  window->pointer = c;
  define_pointer(xs, window, c);
}

// Only the first frame with the MDI mark changes its title look: 'a' for active, 'i' for inactive.
void mdi_title_looks(XfSystem& xs, bool active) {
  DynArray<XfWindow*>& frames = F(xs).top_frames;
  for (int32_t i = 0; i < frames.count; ++i) {
    if (frames.data[i]->k.frame.mdi_mark) {
      xf_mdi_title_look(xs, frames.data[i], active ? 'a' : 'i');
      return;
    }
  }
}

// Timer callback at the end of the deactivation delay. It stops its own timer so it fires once,
// makes the application inactive and ends the title poll.
intptr_t deactivate_delay_done(XfWindow* window, void*, intptr_t) {
  XfSystem& xs = xf_of(window);
  xfStopTimer(window, kDeactivateTimer);
  xfSetAppActive(xs, false);
  if (xs.main_window) xfStopTimer(xs.main_window, kTitlePollTimer);
  return 0;
}

intptr_t poll_title_color(XfWindow* window, void*, intptr_t) {
  XfSystem& xs = xf_of(window);
  XfFocus& f = F(xs);
  // A different frame restarts the count and forgets the last colour, since -1 matches no sample.
  if (f.last_focus_frame != f.polled_frame) {
    f.poll_repeat = 0;
    f.poll_last_color = -1;
  }
  f.polled_frame = f.last_focus_frame;
  if (f.polled_frame) {
    long color = static_cast<long>(xfSampleTitleColor(f.polled_frame));
    // A new colour sets poll_repeat to 0. The following equal samples find 0, then 1, and go on;
    // the third equal one finds 2 and stops, so the colour was read four times in a row. It then
    // becomes the MDI active colour, the menu colours are reset and the titles take the active
    // look.
    if (color != f.poll_last_color) {
      f.poll_last_color = color;
      f.poll_repeat = 0;
    } else if (f.poll_repeat++ > 1) {
      // Three equal samples in a row: the colour has settled.
      xfStopTimer(window, kTitlePollTimer);
      xs.values.mdi_active = static_cast<unsigned long>(color);
      xfMdiSetMenuColors(nullptr);
      f.poll_repeat = 0;
      mdi_title_looks(xs, true);
      return 0;
    }
  }
  // Without a frame, or before the colour settles, the poll is re-armed for another kTitlePollMs.
  xfStartTimer(window, kTitlePollTimer, kTitlePollMs, poll_title_color, nullptr);
  return 0;
}

void start_title_poll(XfSystem& xs) {
  // Needs a main window, which carries the timer.
  if (XfWindow* main = xs.main_window) xfStartTimer(main, kTitlePollTimer, kTitlePollMs, poll_title_color, nullptr);
}

}  // namespace

XfWindow* xfQueryFocus(XfSystem& xs) { return F(xs).focus; }
XfWindow* xfQueryActiveFrame(XfSystem& xs) { return F(xs).active_frame; }

// With no active frame, any other focus is killed and the window is only remembered as its frame's
// focus child, so xfActivateFrame hands it out later. Otherwise ZWM_KILLFOCUS reaches the old
// window before ZWM_SETFOCUS reaches the new one. The window under the pointer is then entered
// again, so its pointer is picked anew.
void xfSetFocus(XfWindow* window) {
  XfSystem& xs = xf_of(window);
  XfFocus& f = F(xs);
  if (!f.active_frame) {
    if (f.focus && f.focus != window) xfKillFocus(xs);
    xfRememberFocusChild(window);
    return;
  }
  if (window == f.focus) return;
  xfKillFocus(xs);
  xfRememberFocusChild(window);
  f.focus = window;
  if (window) xfSendMsg(window, ZWM_SETFOCUS, 0, 0);
  if (f.under_pointer) xfPointerEnter(f.under_pointer);
}

void xfKillFocus(XfSystem& xs) {
  XfFocus& f = F(xs);
  XfWindow* old = f.focus;
  // focus is cleared before the message, so the old window's handler already finds no focus and a
  // nested call returns here.
  if (!old) return;
  f.focus = nullptr;
  xfSendMsg(old, ZWM_KILLFOCUS, 0, 0);
}

bool xfHasFocus(XfWindow* window) {
  XfSystem& xs = xf_of(window);
  // Requires an active frame as well as the match.
  return F(xs).active_frame && F(xs).focus == window;
}

void xfKillFocusIfOn(XfWindow* window, XfWindow* target) {
  XfSystem& xs = xf_of(window);
  (void)window;
  // Kills the focus only when target holds it; window only names the system.
  if (target && F(xs).focus == target) xfKillFocus(xs);
}

void xfRememberFocusChild(XfWindow* window) {
  XfWindow* frame = xfFrameOfWindow(window);
  if (frame) focus_child_of(frame) = window;
}

void xfForgetFocusChild(XfWindow* window) {
  XfWindow* frame = xfFrameOfWindow(window);
  if (frame && focus_child_of(frame) == window) focus_child_of(frame) = nullptr;
}

// The active frame is cleared first, so anything that is not a standard frame leaves none active.
// A standard frame gives the focus to its remembered child, or to its client when there is none.
// The focus is assigned directly, with no ZWM_KILLFOCUS to the previous holder.
void xfActivateFrame(XfWindow* frame) {
  XfSystem& xs = xf_of(frame);
  XfFocus& f = F(xs);
  f.active_frame = nullptr;
  if (is_stdframe(frame)) {
    XfWindow*& child = focus_child_of(frame);
    if (!child) child = frame->k.frame.client;
    f.active_frame = frame;
    f.focus = child;
    if (child) xfSendMsg(child, ZWM_SETFOCUS, 0, 0);
  }
  if (f.under_pointer) xfPointerEnter(f.under_pointer);
}

void xfDeactivateFrames(XfSystem& xs) {
  F(xs).active_frame = nullptr;
  xfKillFocus(xs);
}

// Searches from the end of top_frames, which xfAddTopFrame keeps sorted by address, for a frame
// that is shown (1) and enabled.
XfWindow* xf_top_most_frame(XfSystem& xs) {
  DynArray<XfWindow*>& frames = F(xs).top_frames;
  for (int32_t i = frames.count - 1; i >= 0; --i) {
    XfWindow* w = frames.data[i];
    if (w->shown == 1 && w->enabled) return w;
  }
  return nullptr;
}

void xfActivateTopFrame(XfSystem& xs) {
  XfWindow* top = xf_top_most_frame(xs);
  if (!top) return;
  xfActivateFrame(top);
  if (F(xs).under_pointer) xfPointerEnter(F(xs).under_pointer);
}

void xfFrameFocusIn(XfWindow* frame) {
  XfSystem& xs = xf_of(frame);
  XfFocus& f = F(xs);
  // Ignores windows that are not standard frames and frames with shown 2.
  if (!is_stdframe(frame) || frame->shown == 2) return;
  // Once, on the MDI-marked frame's focus-in while sample_once is set, the title colour is taken
  // at once instead of through the poll.
  if (f.sample_once && frame->k.frame.mdi_mark) {
    f.sample_once = false;
    xs.values.mdi_active = xfSampleTitleColor(frame);
    xfMdiSetMenuColors(nullptr);
  }
  // Runs even when the frame is already active, so any deactivation timer from a focus-out is
  // stopped. last_focus_frame tells the poll which frame to sample.
  xfAppFocusIn(xs);
  f.last_focus_frame = frame;
  if (frame == f.active_frame) return;
  // A disabled frame, or the outer frame of a control frame, is not activated; it only brings up
  // the top frame when no frame is active.
  if (frame->enabled && !frame->k.frame.outer_of_ctlframe) {
    xfActivateFrame(frame);
  } else if (!f.active_frame) {
    xfActivateTopFrame(xs);
  }
}

void xfFrameFocusOut(XfWindow* window) {
  XfSystem& xs = xf_of(window);
  // Ignored while a pick hook is set and for windows that are not standard frames. The frames lose
  // activation now, and the application only if the delay ends without a new focus-in.
  if (xs.query.pick_hook || !is_stdframe(window)) return;
  xfStartDeactivateDelay(xs);
  F(xs).last_focus_frame = nullptr;
  xfDeactivateFrames(xs);
}

// At kFocusStackDepth the push is ignored and the focus is not killed.
void xfPushFocus(XfSystem& xs) {
  XfFocus& f = F(xs);
  if (f.depth >= kFocusStackDepth) return;
  f.stack[f.depth++] = f.focus;
  xfKillFocus(xs);
}

void xfPopFocus(XfSystem& xs) {
  XfFocus& f = F(xs);
  // Popping an empty stack does nothing, and entries nulled by xf_focus_forget_tree are skipped.
  if (f.depth <= 0) return;
  XfWindow* w = f.stack[--f.depth];
  // Only a window that still lives gets the focus back.
  if (w && xf_is_live_window(xs, w) && !w->dying) xfSetFocus(w);
}

int32_t xf_focus_stack_depth(XfSystem& xs) { return F(xs).depth; }

namespace {

// Orders frames by address for dynarray_insert_sorted.
int compare_address(XfWindow* const* a, XfWindow* const* b) { return *a < *b ? -1 : (*a > *b ? 1 : 0); }

}  // namespace

void xfAddTopFrame(XfWindow* frame) {
  XfSystem& xs = xf_of(frame);
  DynArray<XfWindow*>& frames = F(xs).top_frames;
  // A frame already in the list is not added twice. The comparator is set again on every
  // insertion.
  for (int32_t i = 0; i < frames.count; ++i) {
    if (frames.data[i] == frame) return;
  }
  frames.compare = compare_address;
  dynarray_insert_sorted(&frames, frame);
}

void xfRemoveTopFrame(XfWindow* frame) {
  XfSystem& xs = xf_of(frame);
  DynArray<XfWindow*>& frames = F(xs).top_frames;
  for (int32_t i = 0; i < frames.count; ++i) {
    if (frames.data[i] == frame) {
      dynarray_remove_at(&frames, i);
      return;
    }
  }
}

// Answers the first frame by address that is shown (1), whether enabled or not.
XfWindow* xfFirstShownFrame(XfSystem& xs) {
  DynArray<XfWindow*>& frames = F(xs).top_frames;
  for (int32_t i = 0; i < frames.count; ++i) {
    if (frames.data[i]->shown == 1) return frames.data[i];
  }
  return nullptr;
}

int32_t xf_top_frame_count(XfSystem& xs) { return F(xs).top_frames.count; }

// saved needs one entry per top frame, in list order. xfRestoreAllFrames reads it by the same
// index, so the list must not change in between.
void xfDisableAllFrames(XfSystem& xs, bool* saved) {
  DynArray<XfWindow*>& frames = F(xs).top_frames;
  for (int32_t i = 0; i < frames.count; ++i) {
    XfWindow* w = frames.data[i];
    saved[i] = w->enabled;
    w->enabled = false;
    xf_mdi_title_look(xs, w, 'i');
  }
}

void xfRestoreAllFrames(XfSystem& xs, const bool* saved) {
  DynArray<XfWindow*>& frames = F(xs).top_frames;
  for (int32_t i = 0; i < frames.count; ++i) {
    XfWindow* w = frames.data[i];
    w->enabled = saved[i];
    xf_mdi_title_look(xs, w, w->enabled ? 'a' : 'i');
  }
}

bool xfBlockDisabledInput(XfWindow* window, uint32_t message) {
  // An enabled window lets everything through. A disabled one blocks every message, and button
  // presses and characters also beep.
  if (xfIsWindowEnabled(window)) return false;
  if (message == ZWM_LBUTTONDOWN || message == ZWM_RBUTTONDOWN || message == ZWM_MBUTTONDOWN || message == ZWM_CHAR)
    xfBeep(xf_of(window));
  return true;
}

bool xfBlockDisabledMouse(XfWindow* window, uint32_t message) {
  // Only messages in the mouse range or the crossing range are checked; any other message passes.
  bool mouse = message >= kMouseFirst && message <= kMouseLast;
  bool crossing = message >= ZWM_POINTERENTER && message <= ZWM_POINTERLEAVE;
  if (!mouse && !crossing) return false;
  return xfBlockDisabledInput(window, message);
}

bool xfPointerEnter(XfWindow* window) {
  XfSystem& xs = xf_of(window);
  XfFocus& f = F(xs);
  XfWindow* frame = xfFrameOfWindow(window);
  // A disabled window shows system pointer 13 when its frame is disabled and 1 otherwise, on both
  // the frame and the window. The entry is reported as blocked.
  if (xfBlockDisabledInput(window, ZWM_POINTERENTER)) {
    Cursor c = frame && !frame->enabled ? xfQuerySysPointer(window, 13) : xfQuerySysPointer(window, 1);
    define_pointer(xs, frame, c);
    // A pointer the window chose for itself (the I-beam of a text) would
    // hide the frame's, and so would one its parents chose: the window
    // under the pointer shows the same.
    define_own_pointer(xs, frame, window, c);
    f.pointer_window = frame;
    f.under_pointer = window;
    return true;
  }
  f.pointer_window = frame;
  // Under the pointer already while its procedure picks the pointer, so
  // that xfSetPointer finds it.
  f.under_pointer = window;
  XfQueryState& q = xs.query;
  // With a capture, no ZWM_SETPOINTER is sent and q.pointer stays whatever the capture set.
  bool captured = q.capture != nullptr;
  // A window that chooses no pointer gets the arrow, not the pointer of
  // the window left (a disabled window's leave sets nothing back).
  if (!captured) q.pointer = 0;
  if (!captured) xfSendMsg(window, ZWM_SETPOINTER, reinterpret_cast<intptr_t>(window), 1);
  // A procedure that chose no pointer leaves q.pointer at 0, and system pointer 1 is used.
  if (!q.pointer) q.pointer = xfQuerySysPointer(window, 1);
  if (frame) frame->pointer = q.pointer;
  define_pointer(xs, frame, q.pointer);
  if (!captured) define_own_pointer(xs, frame, window, q.pointer);
  f.under_pointer = window;
  // Answers true only while another window holds the capture.
  return captured && q.capture != window;
}

bool xfPointerLeave(XfWindow* window) {
  XfSystem& xs = xf_of(window);
  // A disabled window's leave is blocked and changes nothing.
  if (!xfIsWindowEnabled(window)) return true;
  XfFocus& f = F(xs);
  f.under_pointer = nullptr;
  XfQueryState& q = xs.query;
  // Without a capture, the frame goes back to system pointer 1 and the leave passes. With a
  // capture, the leave is blocked unless the capturing window itself is left.
  if (!q.capture) {
    XfWindow* frame = f.pointer_window;
    q.pointer = xfQuerySysPointer(window, 1);
    if (frame) frame->pointer = q.pointer;
    define_pointer(xs, frame, q.pointer);
    return false;
  }
  return window != q.capture;
}

void xfPointerGone(XfWindow* window) {
  XfSystem& xs = xf_of(window);
  XfFocus& f = F(xs);
  // With release_at_exit set, both fields are cleared whatever the window. Otherwise the window
  // under the pointer is cleared only if it lies inside window, and the pointer frame only if it
  // is window.
  if (f.release_at_exit || (f.under_pointer && xfIsInside(window, f.under_pointer))) f.under_pointer = nullptr;
  if (f.release_at_exit || f.pointer_window == window) f.pointer_window = nullptr;
}

XfWindow* xf_window_under_pointer(XfSystem& xs) { return F(xs).under_pointer; }

void xf_pointer_moved_in(XfWindow* window) {
  XfSystem& xs = xf_of(window);
  F(xs).under_pointer = window;
}

// ----- application activation -----

void xfSetAppFrame(XfWindow* frame) {
  XfSystem& xs = xf_of(frame);
  F(xs).app_frame = frame;
}
bool xf_app_active(XfSystem& xs) { return F(xs).app_active; }
void xfSetReleaseAtExit(XfSystem& xs, bool on) { F(xs).release_at_exit = on; }

// Does nothing before an application frame is set. The title poll starts only on the change from
// inactive, while the delay timer is stopped on every focus-in.
void xfAppFocusIn(XfSystem& xs) {
  XfFocus& f = F(xs);
  if (!f.app_frame) return;
  if (!f.app_active) start_title_poll(xs);
  xfStopTimer(f.app_frame, kDeactivateTimer);
  xfSetAppActive(xs, true);
}

void xfStartDeactivateDelay(XfSystem& xs) {
  // The timer lives on the application frame, where xfAppFocusIn stops it.
  if (XfWindow* app = F(xs).app_frame)
    xfStartTimer(app, kDeactivateTimer, kDeactivateDelayMs, deactivate_delay_done, nullptr);
}

void xfSetAppActive(XfSystem& xs, bool active) {
  XfFocus& f = F(xs);
  // Acts only for a standard application frame and only on a change. Its client hears ZWM_ACTIVATE
  // with 1 or 0, and in both directions all frames are deactivated and the focus is killed.
  if (!is_stdframe(f.app_frame) || f.app_active == active) return;
  f.app_active = active;
  if (XfWindow* client = f.app_frame->k.frame.client) xfSendMsg(client, ZWM_ACTIVATE, active ? 1 : 0, 0);
  xfDeactivateFrames(xs);
  mdi_title_looks(xs, active);
}

void xfTakeInputFocus(XfWindow* window) {
  XfSystem& xs = xf_of(window);
  Display* d = xs.conn.display;
  // Needs shown 1 and a server map state of IsViewable, since X refuses the focus to an unviewable
  // window. The request uses RevertToNone and the last event's time.
  if (!d || !window || window->shown != 1) return;
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(d, window->xwin, &attrs) || attrs.map_state != IsViewable) return;
  XSetInputFocus(d, window->xwin, RevertToNone, xfLastEventTime(xs));
}

namespace {

bool is_top_frame(XfSystem& xs, XfWindow* w) {
  const DynArray<XfWindow*>& frames = F(xs).top_frames;
  for (int32_t i = 0; i < frames.count; ++i)
    if (frames.data[i] == w) return true;
  return false;
}

// Sets the X focus on a frame of ours that the server shows. Reverting to
// the parent leaves the keys to the pointer when the frame goes.
void claim_input_focus(XfSystem& xs, XfWindow* frame, uint32_t time) {
  Display* d = xs.conn.display;
  if (!d || !frame || !frame->xwin || frame->shown != 1) return;
  XWindowAttributes attrs;
  if (!XGetWindowAttributes(d, frame->xwin, &attrs) || attrs.map_state != IsViewable) return;
  // A time of 0 becomes CurrentTime.
  XSetInputFocus(d, frame->xwin, RevertToParent, time ? time : CurrentTime);
}

}  // namespace

// A window manager is taken to be running when some client has selected SubstructureRedirectMask
// on the root window.
bool xf_window_manager_runs(XfSystem& xs) {
  Display* d = xs.conn.display;
  XWindowAttributes attrs;
  if (!d || !XGetWindowAttributes(d, xs.conn.root, &attrs)) return false;
  return (attrs.all_event_masks & SubstructureRedirectMask) != 0;
}

void xf_click_takes_focus(XfWindow* window, uint32_t time) {
  XfSystem& xs = xf_of(window);
  XfWindow* frame = xfFrameOfWindow(window);
  Display* d = xs.conn.display;
  // Only clicks inside a top frame claim the focus.
  if (!d || !is_top_frame(xs, frame)) return;
  // Asked of the server: a focus change made while a menu holds the
  // keyboard reaches the frame only after the menu.
  Window holder = 0;
  int revert = 0;
  XGetInputFocus(d, &holder, &revert);
  // PointerRoot and None mean no window holds the focus. When one of our own windows holds it, it
  // is left there.
  if (holder != PointerRoot && holder != kXNone && xfFindWindow(xs, holder)) return;
  claim_input_focus(xs, frame, time);
}

void xf_mapped_takes_focus(XfWindow* frame) {
  XfSystem& xs = xf_of(frame);
  // Acts only for the main window, before any frame had focus, when it is enabled and no window
  // manager is running.
  if (frame != xs.main_window || F(xs).last_focus_frame || !frame->enabled || xf_window_manager_runs(xs)) return;
  claim_input_focus(xs, frame, xfLastEventTime(xs));
}

// Clears every reference into w's tree. The focus is dropped without ZWM_KILLFOCUS, and stack
// entries are nulled in place so the depth stays and xfPopFocus skips them. Each standard frame's
// focus child is cleared, as are the pointer, active, last-focus, polled and application frames.
void xf_focus_forget_tree(XfWindow* w) {
  XfSystem& xs = xf_of(w);
  XfFocus& f = F(xs);
  if (f.focus && xfIsInside(w, f.focus)) f.focus = nullptr;
  for (int32_t i = 0; i < f.depth; ++i) {
    if (f.stack[i] && xfIsInside(w, f.stack[i])) f.stack[i] = nullptr;
  }
  xf_for_each_window(
      xs,
      [](XfWindow* frame, void* tree) {
        if (frame->kind != XFTYPE_STDFRAME) return;
        XfWindow*& child = focus_child_of(frame);
        if (child && xfIsInside(static_cast<XfWindow*>(tree), child)) child = nullptr;
      },
      w);
  if (f.under_pointer && xfIsInside(w, f.under_pointer)) f.under_pointer = nullptr;
  if (f.pointer_window && xfIsInside(w, f.pointer_window)) f.pointer_window = nullptr;
  if (f.active_frame && xfIsInside(w, f.active_frame)) f.active_frame = nullptr;
  if (f.last_focus_frame && xfIsInside(w, f.last_focus_frame)) f.last_focus_frame = nullptr;
  if (f.polled_frame && xfIsInside(w, f.polled_frame)) f.polled_frame = nullptr;
  if (f.app_frame && xfIsInside(w, f.app_frame)) f.app_frame = nullptr;
}
