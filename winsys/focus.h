// Focus and activation: the layer's own active frame and focus window,
// driven by the X focus but independent of it.
//
// Key messages go to the focus window; the frame that receives the X focus
// becomes active and hands the focus to the child it remembers. Focus
// changes always arrive as ZWM_KILLFOCUS to the old window, then
// ZWM_SETFOCUS to the new one. The application is active while any frame
// holds the X focus, with a one-second grace period when it leaves.
#pragma once

#include <cstdint>

#include "winsys/window_rec.h"

struct XfSystem;

inline constexpr int kFocusStackDepth = 256;

XfWindow* xfQueryFocus(XfSystem& xs);
XfWindow* xfQueryActiveFrame(XfSystem& xs);
void xfSetFocus(XfWindow* window);
void xfKillFocus(XfSystem& xs);
bool xfHasFocus(XfWindow* window);
void xfKillFocusIfOn(XfWindow* window, XfWindow* target);
void xfRememberFocusChild(XfWindow* window);
void xfForgetFocusChild(XfWindow* window);
void xfActivateFrame(XfWindow* frame);
void xfDeactivateFrames(XfSystem& xs);
void xfActivateTopFrame(XfSystem& xs);
void xfFrameFocusIn(XfWindow* frame);
void xfFrameFocusOut(XfWindow* window);
void xfPushFocus(XfSystem& xs);
void xfPopFocus(XfSystem& xs);
int32_t xf_focus_stack_depth(XfSystem& xs);
void xfAddTopFrame(XfWindow* frame);
void xfRemoveTopFrame(XfWindow* frame);
XfWindow* xfFirstShownFrame(XfSystem& xs);
XfWindow* xf_top_most_frame(XfSystem& xs);
// Saves and clears every frame's enabled flag (saved[i] for frame i of the
// list); restores them.
int32_t xf_top_frame_count(XfSystem& xs);
void xfDisableAllFrames(XfSystem& xs, bool* saved);
void xfRestoreAllFrames(XfSystem& xs, const bool* saved);
bool xfBlockDisabledInput(XfWindow* window, uint32_t message);
bool xfBlockDisabledMouse(XfWindow* window, uint32_t message);
bool xfPointerEnter(XfWindow* window);
bool xfPointerLeave(XfWindow* window);
void xfPointerGone(XfWindow* window);
XfWindow* xf_window_under_pointer(XfSystem& xs);
// Motion in a window puts it under the pointer: client areas select no
// crossing events, so a pointer that leaves a control for its parent is
// known to be over the parent only by the parent's motion.
void xf_pointer_moved_in(XfWindow* window);

// The application frame (the main MDI frame the application records).
void xfSetAppFrame(XfWindow* frame);
bool xf_app_active(XfSystem& xs);
void xfAppFocusIn(XfSystem& xs);
void xfStartDeactivateDelay(XfSystem& xs);
void xfSetAppActive(XfSystem& xs, bool active);
// While the application releases its windows at exit.
void xfSetReleaseAtExit(XfSystem& xs, bool on);
// Takes the X input focus for a shown and viewable window.
void xfTakeInputFocus(XfWindow* window);
// Whether a window manager holds the root's substructure.
bool xf_window_manager_runs(XfSystem& xs);
// A press at `time` in a frame of ours while the X focus is on none of our
// windows takes it for the frame: with no window manager nobody else gives
// it, and one that missed the pointer's way in (it came while a menu held
// the pointer) leaves the keys with another client.
void xf_click_takes_focus(XfWindow* window, uint32_t time);
// The main window just mapped takes the X focus when no window manager
// runs and no frame of ours holds it: the program's start.
void xf_mapped_takes_focus(XfWindow* frame);

// A window tree is going: drop every reference the focus state holds to a
// window inside `w` (focus, focus stack, remembered children, pointer,
// last-focus and polled frames).
void xf_focus_forget_tree(XfWindow* w);
