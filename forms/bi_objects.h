// Built-ins on window objects and the display (bi_objects.cpp), and the
// forms layer's opcode bindings (forms_opcodes.cpp).
#pragma once

#include <cstdint>
#include <string_view>

#include "display/window_object.h"
#include "macro/interpreter.h"
#include "macro/opcodes.h"
#include "text/buffer.h"
#include "winsys/xids.h"

struct FormsState;

struct XfSystem;
struct XfWindow;

// What the built-ins on window objects ask of the window system
// (obj_window.cpp). Without the object's window, or without a display, each
// gives its headless answer: text measured in cells 8 pixels a byte and a
// font 12 pixels high, points mapped through the objects' stored geometry,
// no focus, and nothing done on the screen.
//
// Width of text in the object's font and the font's height, pixels.
int32_t obj_text_width(WindowObject* obj, std::string_view text);
int32_t obj_font_height(WindowObject* obj);
// Maps a point between objects' client areas (null: the screen).
void obj_map_point(FormsState& fs, WindowObject* from, WindowObject* to, int32_t* x, int32_t* y);
// where 0: to the top, -1: to the bottom, 1: behind `behind`.
void obj_set_zorder(WindowObject* obj, int32_t where, WindowObject* behind);
// The id of the object whose window has the focus, 0 for none.
int32_t obj_focus_id(TextState& ts, XfSystem& xs);
// The native focus to obj's window, no focus events.
void obj_set_native_focus(TextState& ts, WindowObject* obj);
// The mouse captured for obj's window; null releases it.
void obj_capture(Interp& in, WindowObject* obj);
// The object holding the mouse through obj_capture; null for none, or when
// it was closed since.
WindowObject* obj_capture_holder(const FormsState& fs);
// Who holds the mouse: 0 nobody, 2 an object through obj_capture, 1 another
// window (a control tracking a press, a macro's wait).
int32_t app_capture_state(Interp& in);
// The pointer shape of every window, 0..11.
void obj_set_pointer_all(TextState& ts, int32_t shape);
// Activates the object's frame: 0, or -2087 when it has none.
int32_t obj_activate(WindowObject* obj);
// A system command (16385..) to obj's frame; its system-menu item text.
void obj_system_command(FormsState& fs, WindowObject* obj, uint32_t command);
void obj_set_system_menu_text(FormsState& fs, WindowObject* obj, uint32_t command, std::string_view text);
// Opens the menu-bar item of a mnemonic character.
void obj_menu_mnemonic(FormsState& fs, WindowObject* obj, char c);
// Invalidates a one-pixel band at half the client's height.
void obj_mark_changed(WindowObject* obj);
// Invalidates the whole client: it repaints.
void obj_repaint_client(WindowObject* obj);

// The window system's pointer of an object pointer id (0..11, 255 the
// custom pointer); -1 for ids that are ignored.
int32_t obj_pointer_system_id(int32_t id);
// The pointer of a system pointer id as obj_pointer_system_id gives it: the
// custom pointer is loaded, the others are the window system's.
XfCursor obj_system_pointer(XfWindow* w, int32_t sys);

// The editor's system command of a system-menu code; 1 for none.
uint32_t sc_to_command(int32_t code);

void bi_twips_per_pixel_x(Interp& in);
void bi_twips_per_pixel_y(Interp& in);
void bi_display_width(Interp& in);
void bi_display_height(Interp& in);
void bi_pixels_per_inch(Interp& in);
void bi_elapsed_ms(Interp& in);
void bi_twips_to_pixels(Interp& in);
void bi_pixels_to_twips(Interp& in);
void bi_get_window_rect(Interp& in);
void bi_move_window(Interp& in);
void bi_col_to_x(Interp& in);
void bi_x_to_col(Interp& in);
void bi_find_object(Interp& in);
void bi_find_form_instance(Interp& in);
void bi_drop_args(Interp& in);
void bi_empty_string(Interp& in);
void bi_drive_type(Interp& in);
void bi_byte_setting(Interp& in);
void bi_reserved(Interp& in);
void bi_insert_drive_list(Interp& in);
void bi_set_zorder(Interp& in);
void bi_system_command(Interp& in);
void bi_set_system_menu_text(Interp& in);
void bi_menu_mnemonic(Interp& in);
void bi_focus_current(Interp& in);
void bi_focus_window_id(Interp& in);
void bi_activate_window_by_name(Interp& in);
void bi_set_mouse_pointer(Interp& in);
void bi_set_capture(Interp& in);
void bi_release_capture(Interp& in);
void bi_map_window_points(Interp& in);
void bi_text_width(Interp& in);
void bi_font_height(Interp& in);
void bi_widest_line_width(Interp& in);
void bi_mark_window_changed(Interp& in);
void bi_ctl_tab_stops(Interp& in);
void bi_draw_shape(Interp& in);

// Binds every handler the forms layer builds to its slot.
BindResult forms_register_opcodes(OpcodeDispatch& d);
