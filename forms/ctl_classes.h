// The window classes of controls: their procedures, and the native window
// a control gets. Each procedure handles what is particular to its kind
// (painting, activation) and hands the rest to ctl_common_proc, which turns
// window messages into object events.
#pragma once

#include <cstdint>

#include "display/window_object.h"
#include "text/buffer.h"

struct FormsState;
struct Interp;
struct XfSystem;
struct XfWindow;

// Sent to the children of a form that moves: an open drop-down list closes.
inline constexpr uint32_t ZWM_CLOSEDROPDOWN = 0x102F;

using XfProc = intptr_t (*)(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);

// Registers the control classes ("zx_form", "zx_control", "zx_text",
// "zx_label", "zx_frame", "zx_guage", "zx_spin", ...) in the record of xs,
// unless it has them already; 0.
int32_t ctl_register_classes(XfSystem& xs);
// Makes the native window of obj inside parent at its stored geometry (in
// its container's unit); null when the type has no class here or the
// window fails.
XfWindow* ctl_create_window(FormsState& fs, WindowObject* obj, XfWindow* parent);

// The common control procedure: default gets what it does not consume (a
// null default answers 0).
intptr_t ctl_common_proc(Interp& in, XfProc dflt, XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
intptr_t ctl_button_base_proc(Interp& in, XfProc dflt, XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
intptr_t form_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
intptr_t ctl_text_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
intptr_t ctl_control_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
intptr_t ctl_label_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
// Frames (group boxes): the window system's group box, drawn in the
// frame's colours.
intptr_t ctl_frame_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
intptr_t ctl_gauge_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
intptr_t ctl_spin_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
intptr_t ctl_scroll_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
// A scroll-bar control's bar takes its range (minimum to maximum, one past
// it with a thumb of 1) and its value again; nothing for other objects or
// without a window.
void ctl_scroll_sync(WindowObject* obj);
intptr_t ctl_picture_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
intptr_t ctl_list_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
// Lists whose items changed since they were painted (their buffer's redraw
// byte) are painted again, and their scroll bars follow; the refresh calls
// it after each command.
void ctl_lists_follow_items(FormsState& fs);
// The text display a list (or a combo box's list part) draws its rows
// through, made on first use; null for other objects and lists without a
// window.
struct TextDisplay;
TextDisplay* ctl_list_text_display(Interp& in, WindowObject* list);
intptr_t ctl_combo_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
intptr_t ctl_cblist_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);

// After a click on a control: the focus goes to the control's top-level
// object (its last focused control, or itself) unless it is inside it
// already. Nothing in design mode, or for a control other than a form that
// is a tab stop.
void ctl_focus_on_click(TextState& ts, WindowObject* obj);

// Opens or closes a combo box's drop-down list part: while open, the list
// holds the pointer capture, and a press outside it closes it again.
void combo_show_dropdown(FormsState& fs, WindowObject* list, bool show);
// Makes a combo box's three parts (edit, arrow button, list) as objects,
// or keeps the ones it has, and gives them windows laid out for its style;
// the combo box's window must exist. 0 or -1.
int32_t combo_create_parts(FormsState& fs, WindowObject* combo, XfWindow* container);
// Lays a combo box's parts out again for its font (after a font change).
void combo_relayout(FormsState& fs, WindowObject* combo);
