// Native windows of forms and controls: the window class, create and frame
// flags and style bits an object's type and properties ask for, the
// creation of its windows (and its children's), and the small operations
// that follow the windows through their life (caption, enable, show, move
// and size, value text, destroy).
//
// Editor windows are not made here (the application makes them as MDI
// children); kControlWindowOps are the native-window functions of forms and
// controls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "display/window_object.h"
#include "forms/native.h"
#include "text/buffer.h"
#include "winsys/window_rec.h"

// What the forms' windows keep (in the forms state, forms/forms_state.h).
struct ObjWindowState {
  int32_t menubar_offset = 0;  // the frame's menu-bar offset, from the MDI form made last
  // The window classes' own procedures behind the client areas of free
  // forms with a system menu and of MDI forms (null until one is made).
  XfProc free_form_proc = nullptr;
  XfProc form_area_proc = nullptr;
  // The object holding the mouse through obj_capture (0 none), and its
  // serial: a freed and reused id is not mistaken for it.
  int32_t capture_id = 0;
  uint32_t capture_serial = 0;
};

struct FormsState;
struct Interp;
struct XfWindow;
struct XfMenu;
struct FontDescription;
struct FontAttrs;
struct DrawContext;

// Creation modes.
inline constexpr uint32_t kCreateModeChild = 64;        // a control of a form being shown or created
inline constexpr uint32_t kCreateModeForm = 128;        // a form (paste); for lists: a drop-down list
inline constexpr uint32_t kCreateModeHidden = 0x10000;  // never visible at creation

// What the window system is asked for.
struct ObjWindowStyle {
  uint32_t create_flags = 0;
  uint32_t frame_flags = 0;
  uint32_t style = 0;
  const char* cls = nullptr;    // the window class
  const char* outer = nullptr;  // the outer frame class, null for none
};

// Style bits of every object.
inline constexpr uint32_t kObjStyleVisible = 0x800000;
inline constexpr uint32_t kObjStyleDisabled = 0x1000000;
inline constexpr uint32_t kObjStyleTabStop = 0x2000000;
inline constexpr uint32_t kObjStyleDesign = 0x400000;

// The class, flags and style of obj's windows for a creation mode. A group
// frame gets property 69 set and a drop-down list (mode bit 0x80) property
// 11 cleared, as creation records them.
ObjWindowStyle obj_style_for_type(FormsState& fs, WindowObject* obj, uint32_t mode);
// The control-frame style bits of a scroll-bars value (property 18): 1
// horizontal, 2 vertical, 3 both, anything else none.
uint32_t frame_scroll_bits(int32_t bars);
// Gives obj's control frame the scroll bars its property 18 asks for, at
// once. 1; 0 when obj has no control frame (a form, a window not made).
int32_t obj_set_frame_scroll_bars(WindowObject* obj);

// Makes obj's windows inside its parent object's inner window (a form
// without a parent form: a top-level window), then those of its children
// that have none. 0; -2029 when the window system refuses (the object keeps
// no window). Objects whose parent has no window stay without one (0).
int32_t obj_create_native(FormsState& fs, WindowObject* obj, uint32_t mode);
// Destroys obj's windows and those of its subtree (children first), saving
// text boxes' text into property 52; the objects stay.
void obj_destroy_native_window(FormsState& fs, WindowObject* obj);
// New native windows for obj's tree after a change that needs them: the
// old ones go (the objects stay), the new ones come in pre-order, a form
// owned by another form's window again. The current object stays current.
// When the window system refuses, obj is closed for good and, if the object
// then current has no window, the command line becomes current. 0 or the
// creation's error.
int32_t obj_realize_tree(Interp& in, WindowObject* obj);
// Draws obj's tree again: every window of it invalidated and, when full,
// the editor views in it drawn whole in the current colours. Null: every
// object (the forms, the frame object and what lies in them).
void obj_redraw_tree(TextState& ts, WindowObject* obj, bool full);

// The text box's current text: its field's when it has one, else property 52.
std::string obj_text_value(FormsState& fs, WindowObject* obj);
// Stores property 52 and shows it in the field, without change events.
void obj_show_text_value(FormsState& fs, WindowObject* obj);
// Before a text box's window goes: its text into property 52 (a combo box
// takes its edit part's text).
void obj_save_edit_text(FormsState& fs, WindowObject* obj);

// A new value of a control reaches its window: check boxes and radio
// buttons show it (one radio button of a group checked), scroll bars take
// the position and raise ON-CHANGE, pictures, gauges and spins repaint.
void obj_set_value(Interp& in, WindowObject* obj, int32_t value);
// The check a button shows for a value: below 0, or above 1 unless a
// three-state check box (property 15), shows 1.
int32_t obj_button_shown_value(const WindowObject* obj, int32_t value);

// The object's font properties (face 30, size 5, bold 3, italic 4,
// underline 8, strike-out 6, the flag 60) to and from a description; a
// face longer than the description holds is cut.
// After a change that may size an object: an object with a window outside
// design mode (and without force) is repainted and laid out again when its
// redraw is on; in design mode or with force it also takes its natural
// size; a windowless image is erased, sized and drawn again.
void obj_redraw_after_change(FormsState& fs, WindowObject* obj, bool force);
void obj_set_font(const FontDescription& d, WindowObject* obj);
void obj_get_font(const WindowObject* obj, FontDescription* d);
// The font cache's record of the object's font: false for an object
// without a face name or a size (it has no font of its own), or without
// the server.
bool obj_font_attrs(XfSystem& xs, const WindowObject* obj, FontAttrs* out);
// Gives the object's windows its font, or the window system's default font
// when it has none of its own; a combo box's parts take the combo box's.
// 1, or 0 for no object or no font of its own.
int32_t obj_apply_font(FormsState& fs, WindowObject* obj);
// Selects the object's font, when it has one, into a context of its window.
void obj_select_font(XfSystem& xs, DrawContext* dc, const WindowObject* obj);

// Removes from a form's system menu the items its frame does not allow, by
// their exact texts: "~Restore\tAlt+F5" without minimise and maximise
// buttons, "~Size\tAlt+F8" when not sizable, "Mi~nimize\tAlt+F9" without a
// minimise button, "Ma~ximize\tAlt+F10" without a maximise button, and
// "~Hide\tAlt+F11" always. Other items keep their order.
void form_trim_system_menu(XfMenu* menu, bool minimise, bool maximise, bool sizable);
// The frame's menu-bar offset that the MDI form made last stored (its
// height less the border), 0 before any.
int32_t obj_mdi_menubar_offset(const FormsState& fs);
// Forgets the menu-bar offset and asks the frame's client to lay out its
// bands, the MDI client and the last MDI form again (ZWM_RELAYOUT).
void obj_mdi_client_rearrange(FormsState& fs);

// The native windows of forms and controls (NativeKind::Control), on the
// window system's control classes; every entry set.
extern const NativeWindowOps kControlWindowOps;
// Delivers a deferred focus change (ON-LOST-FOCUS, ON-GOT-FOCUS) once,
// guarded against running inside itself or inside ON-LOST-FOCUS; the
// refresh calls it at its end.
void app_flush_focus_events(FormsState& fs);
// The window classes of forms and controls, registered once in each window
// system's record (xs), and the key lookups of controls above.
void obj_window_setup(XfSystem& xs);
