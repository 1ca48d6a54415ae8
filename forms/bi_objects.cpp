// Built-ins on window objects and the display that need no native window:
// units and screen metrics, object lookup, the window rectangle, and the
// constant answers of this platform.
#include <algorithm>
#include <string>
#include <string_view>

#include "display/display_state.h"
#include "display/list_line.h"
#include "display/refresh.h"
#include "forms/bi_objects.h"
#include "forms/ctl_classes.h"
#include "forms/ctl_common.h"
#include "forms/ctl_layout.h"
#include "forms/ctl_props.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/macro_draw.h"
#include "forms/native.h"
#include "forms/obj_window_ctl.h"
#include "forms/objects.h"
#include "forms/picture_services.h"
#include "forms/prop_dispatch.h"
#include "forms/prop_table.h"
#include "forms/routing.h"
#include "forms/timers.h"
#include "forms/view_metrics.h"
#include "forms/view_port.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/form_port.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/stack.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "winsys/winapi.h"
#include "winsys/window_rec.h"
#include "winsys/winquery.h"

namespace {

// Converts the variables of a group in place by `f`.
using UnitConversion = int32_t (*)(const FormsState& fs, int32_t unit, int32_t v);
void convert_vars(Interp& in, UnitConversion fx, UnitConversion fy) {
  uint32_t vars[2] = {};
  int32_t nv = 0;
  if (!bi_var_group(in, 1, 2, vars, &nv)) return (void)(core_have(in, 1) && (vm_pop(in), true));
  int32_t unit = 0;
  if (vm_pop_int(in, &unit) != 0) return;
  for (int32_t i = 0; i < nv; ++i) {
    LStrLine v;
    v.assign(lstr_view(var_value(in, vars[i])));
    int32_t x = 0;
    if (val_to_int(in, v.ls(), &x) != 0) return;
    var_store_int(in, vars[i], i == 0 ? fx(forms_of(in), unit, x) : fy(forms_of(in), unit, x));
  }
}

// The current object's rectangle in its unit: the live window when it has
// one, else the block.
void object_rect(FormsState& fs, WindowObject* o, int32_t r[4], bool normal = false) {
  int32_t px[4];
  XfWindow* frame = form_object(o).frame_window;
  const char state = frame ? native_ops(fs, o).get_state(fs, o) : 0;
  if (!normal && state == 'I' && frame->kind == XFTYPE_MDITOPFRAME) {
    // A minimised MDI child is its icon on the screen.
    XfRectLBRT icon{};
    xfQueryWindowRect(frame, &icon);
    const int32_t unit = obj_container_unit(fs, o, kContainerScale);
    r[0] = ctl_pixels_to_twips_x(fs, unit, icon.left), r[1] = ctl_pixels_to_twips_y(fs, unit, icon.top);
    r[2] = ctl_pixels_to_twips_x(fs, unit, icon.right - icon.left),
    r[3] = ctl_pixels_to_twips_y(fs, unit, icon.bottom - icon.top);
    return;
  }
  if (normal && (state == 'M' || state == 'I')) {
    // Maximised or an icon: the rectangle it goes back to.
    const XfWindow* w = form_object(o).frame_window;
    px[0] = w->restore_x, px[1] = w->restore_y, px[2] = w->restore_width, px[3] = w->restore_height;
  }
  if ((normal && (state == 'M' || state == 'I')) || native_ops(fs, o).get_rect(fs, o, px)) {
    const int32_t unit = obj_container_unit(fs, o, kContainerScale);
    r[0] = ctl_pixels_to_twips_x(fs, unit, px[0]), r[1] = ctl_pixels_to_twips_y(fs, unit, px[1]);
    r[2] = ctl_pixels_to_twips_x(fs, unit, px[2]), r[3] = ctl_pixels_to_twips_y(fs, unit, px[3]);
    return;
  }
  r[0] = prop_field_value(form_object(o).props, Prop::Left), r[1] = prop_field_value(form_object(o).props, Prop::Top);
  r[2] = prop_field_value(form_object(o).props, Prop::Width),
  r[3] = prop_field_value(form_object(o).props, Prop::Height);
}

}  // namespace

void bi_twips_per_pixel_x(Interp& in) { vm_push_int(in, forms_of(in).geometry.screen.twips_x); }
void bi_twips_per_pixel_y(Interp& in) { vm_push_int(in, forms_of(in).geometry.screen.twips_y); }
void bi_display_width(Interp& in) { vm_push_int(in, forms_of(in).geometry.screen.width); }
void bi_display_height(Interp& in) { vm_push_int(in, forms_of(in).geometry.screen.height); }
void bi_pixels_per_inch(Interp& in) { vm_push_int(in, forms_of(in).geometry.screen.ppi); }
void bi_elapsed_ms(Interp& in) {
  FormsState& fs = forms_of(in);
  bi_push_int64(in, static_cast<uint32_t>(obj_timers_now(fs) - fs.geometry.screen.start_ms));
}
void bi_twips_to_pixels(Interp& in) { convert_vars(in, ctl_twips_to_pixels_x, ctl_twips_to_pixels_y); }
void bi_pixels_to_twips(Interp& in) { convert_vars(in, ctl_pixels_to_twips_x, ctl_pixels_to_twips_y); }

// get_window_rect: [option CNR], variables x y width height [icon x icon y].
void bi_get_window_rect(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  uint32_t vars[6] = {};
  int32_t nv = 0;
  if (!bi_var_group(in, 4, 6, vars, &nv)) return core_drop(in, n);
  char option = 'C';
  if (n == 1 && !bi_arg_letter(in, n, 0, "CNR", &option)) return;
  core_drop(in, n);
  WindowObject* o = object_current(in.text);
  if (!o) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  int32_t r[4];
  const bool frame_like = o == obj_frame_object(forms_of(in)) || obj_is_frame_child(forms_of(in), o);
  if (frame_like && option != 'C' && (form_object(o).layout_rect[2] || form_object(o).layout_rect[3]))
    std::copy(form_object(o).layout_rect, form_object(o).layout_rect + 4, r);
  else
    object_rect(forms_of(in), o, r, frame_like && option != 'C');
  for (int32_t i = 0; i < 4; ++i) var_store_int(in, vars[i], r[i]);
  if (nv > 4) {
    // The saved icon position, in pixels; a window that keeps none answers 0.
    int32_t icon[2] = {0, 0};
    if (form_object(o).frame_window) WinQueryIconPos(form_object(o).frame_window, &icon[0], &icon[1]);
    for (int32_t i = 4; i < nv; ++i) var_store_int(in, vars[i], icon[i - 4]);
  }
}

// move_window: x y width height [option CN [icon x [icon y]]]; rc.
void bi_move_window(Interp& in) {
  FormsState& fs = forms_of(in);
  int32_t n = 0;
  if (!bi_count(in, 4, 7, &n)) return;
  int32_t r[4];
  for (int32_t i = 0; i < 4; ++i)
    if (!bi_arg_int(in, n, i, &r[i])) return;
  char option = 'C';
  if (n >= 5 && !bi_arg_letter(in, n, 4, "CN", &option)) return;
  int32_t icon[2] = {-1, -1};
  for (int32_t i = 5; i < n; ++i)
    if (!bi_arg_int(in, n, i, &icon[i - 5])) return;
  WindowObject* o = object_current(in.text);
  if (!o || o == obj_command_line(fs)) return bi_fail(in, n, ERR_NOT_ALLOWED_ON_OBJECT, true);
  if (obj_is_frame_child(fs, o) && option != 'N') {
    const char state = native_ops(fs, o).get_state(fs, o);
    if (state && state != 'N') return bi_fail(in, n);
  }
  core_drop(in, n);
  // The icon position is saved first: a minimised window's icon moves there
  // at once, whatever the rectangle does.
  if (n >= 6 && form_object(o).frame_window) WinSetIconPos(form_object(o).frame_window, icon[0], icon[1]);
  form_object(o).geometry_set = 1;
  const char state = native_ops(fs, o).get_state(fs, o);
  if (!(option == 'N' && state && state != 'N')) {
    // A windowless image is erased where it was and drawn where it goes, at
    // the size its kind gives it.
    const bool windowless = o->type == kObjImage && !form_object(o).frame_window;
    if (windowless) native_ops(fs, o).repaint(fs, o);
    prop_set_field(form_object(o).props, Prop::Left, static_cast<uint32_t>(r[0]));
    prop_set_field(form_object(o).props, Prop::Top, static_cast<uint32_t>(r[1]));
    prop_set_field(form_object(o).props, Prop::Width, static_cast<uint32_t>(r[2]));
    prop_set_field(form_object(o).props, Prop::Height, static_cast<uint32_t>(r[3]));
    int32_t px[4];
    if (native_ops(fs, o).get_rect(fs, o, px)) {
      const int32_t unit = obj_container_unit(fs, o, kContainerScale);
      px[0] = ctl_twips_to_pixels_x(fs, unit, r[0]), px[1] = ctl_twips_to_pixels_y(fs, unit, r[1]);
      px[2] = ctl_twips_to_pixels_x(fs, unit, r[2]), px[3] = ctl_twips_to_pixels_y(fs, unit, r[3]);
      native_ops(fs, o).set_rect(fs, o, px);
    }
    if (windowless) {
      int32_t w = r[2], h = r[3];
      obj_natural_size(fs, o, &w, &h);
      native_ops(fs, o).repaint(fs, o);
    }
  } else if (XfWindow* w = form_object(o).frame_window) {
    // Maximised or an icon: the rectangle it goes back to when restored.
    const int32_t unit = obj_container_unit(fs, o, kContainerScale);
    w->restore_x = ctl_twips_to_pixels_x(fs, unit, r[0]), w->restore_y = ctl_twips_to_pixels_y(fs, unit, r[1]);
    w->restore_width = ctl_twips_to_pixels_x(fs, unit, r[2]), w->restore_height = ctl_twips_to_pixels_y(fs, unit, r[3]);
  }
  std::copy(r, r + 4, form_object(o).layout_rect);
  vm_set_rc(in, 0);
}

// col_to_x / x_to_col: column -> x, x -> column on the cursor line. Text
// boxes (a combo box: its edit part) answer through their field.
namespace {
WindowObject* text_box_of(TextState& ts, WindowObject* o) {
  if (o && o->type == kObjCombo) o = obj_get(ts, form_object(o).edit_part);
  if (o && obj_is_part(o) && o->type != kObjText) o = nullptr;
  return o && o->type == kObjText ? o : nullptr;
}
}  // namespace

void bi_col_to_x(Interp& in) {
  int32_t col = 0;
  if (vm_pop_int(in, &col) != 0) return;
  WindowObject* o = object_current(in.text);
  if (WindowObject* t = text_box_of(in.text, o))
    return (void)vm_push_int(in, ctl_text_col_to_x(forms_of(in), t, col - 1, kColToX) - 1);
  if (!o || o->line_height <= 0) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  vm_push_int(in, std::max(col - 1, 0) * view_char_width(in, o) - view_h_offset(in, o));
}
void bi_x_to_col(Interp& in) {
  int32_t x = 0;
  if (vm_pop_int(in, &x) != 0) return;
  WindowObject* o = object_current(in.text);
  if (WindowObject* t = text_box_of(in.text, o))
    return (void)vm_push_int(in, ctl_text_col_to_x(forms_of(in), t, x, kXToCol));
  if (!o || o->line_height <= 0) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  vm_push_int(in, view_column_at_x(in, o, x + view_h_offset(in, o)) + 1);
}

// find_object: name -> id of that control in the current object's free form.
void bi_find_object(Interp& in) {
  const std::string name(lstr_view(vm_top(in)));
  vm_pop(in);
  const int32_t id = form_find_control_by_name(in, name, static_cast<uint8_t>(obj_name_hash(name)), 0);
  if (id < 0) vm_raise_error(in, id);
  vm_push_int(in, id > 0 ? id : 0);
}

// find_form_instance: template handle [option EN] -> the first form made from it.
void bi_find_form_instance(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  int32_t handle = 0;
  if (!bi_arg_int(in, n, 0, &handle)) return;
  char option = 0;
  if (n == 2 && !bi_arg_letter(in, n, 1, "EN", &option)) return;
  core_drop(in, n);
  const int32_t tpl = static_cast<int32_t>(static_cast<uint32_t>(handle) >> kHandleTemplateShift);
  if (tpl == 0) return (void)vm_push_int(in, 0);
  for (int32_t id = 1; id <= obj_last_id(in.text); ++id) {
    WindowObject* o = obj_get(in.text, id);
    if (!o || o->type != kObjForm || form_object(o).template_index != tpl) continue;
    if ((option == 'E' && !form_object(o).design_mode) || (option == 'N' && form_object(o).design_mode)) continue;
    return (void)vm_push_int(in, id);
  }
  vm_push_int(in, 0);
}

// Constant answers of this platform.
void bi_drop_args(Interp& in) {
  int32_t n = 0;
  if (bi_count(in, 0, 3, &n)) core_drop(in, n);
}
void bi_empty_string(Interp& in) { vm_push_bytes(in, "", 0); }
// The kind of drive a path is on: without drive letters, always a fixed
// disk (3).
void bi_drive_type(Interp& in) {
  vm_pop(in);
  vm_push_int(in, 3);
}
void bi_byte_setting(Interp& in) { vm_push_int(in, 0); }
void bi_reserved(Interp& in) { vm_raise_error(in, ERR_ILLEGAL_OPCODE); }
// insert_drive_list: no drives on this platform, so nothing is inserted.
void bi_insert_drive_list(Interp& in) {
  if (!bi_need_view(in)) return;
  vm_set_rc(in, 0);
}

// ---- built-ins that act through the window system ----

namespace {

constexpr int32_t kFocusDepthLimit = 20;

// The current object a built-in acts on (a combo box's part gives the combo).
WindowObject* target(Interp& in) { return obj_owner_or_self(in.text, object_current(in.text)); }
bool frame_or_form(FormsState& fs, const WindowObject* o) {
  return o && (o == obj_frame_object(fs) || o->type == kObjForm);
}

// The scale mode the object's children are placed in (drawing on it).
int32_t own_unit(const WindowObject* o) { return prop_field_value(form_object(o).props, Prop::ScaleMode); }
// Pixels to the object's unit: its container's scale mode, in which its own
// geometry is given (a control's own scale mode is its children's).
int32_t px_to_unit_x(FormsState& fs, const WindowObject* o, int32_t v) {
  return ctl_pixels_to_twips_x(fs, obj_container_unit(fs, o, kContainerScale), v);
}
int32_t px_to_unit_y(FormsState& fs, const WindowObject* o, int32_t v) {
  return ctl_pixels_to_twips_y(fs, obj_container_unit(fs, o, kContainerScale), v);
}

}  // namespace

int32_t obj_pointer_system_id(int32_t id) {
  // index: pointer id 0..11 -> system pointer
  static constexpr int32_t kPointers[] = {1, 1, 5, 2, 10, 4, 7, 9, 6, 8, 1, 3};
  if (id == 255) return 36;  // the custom pointer's glyph
  return id >= 0 && id <= 11 ? kPointers[id] : -1;
}

XfCursor obj_system_pointer(XfWindow* w, int32_t sys) {
  return sys == kResourcePointerId ? WinLoadPointer(nullptr, sys) : xfQuerySysPointer(w, sys);
}

uint32_t sc_to_command(int32_t code) {
  struct Row {
    int32_t code;
    uint32_t command;
  };
  // columns: system-menu code, the editor's system command
  static constexpr Row kRows[] = {{0xF000, 16388}, {0xF010, 16389}, {0xF020, 16385}, {0xF030, 16386}, {0xF040, 16390},
                                  {0xF050, 24582}, {0xF060, 16391}, {0xF120, 16387}, {0xF130, 16392}};
  for (const Row& r : kRows)
    if (r.code == code) return r.command;
  return 1;
}

// set_zorder: id: 0 to the top, -1 to the bottom, else behind that object.
void bi_set_zorder(Interp& in) {
  int32_t id = 0;
  if (vm_pop_int(in, &id) != 0) return;
  WindowObject* o = target(in);
  if (!o || o->type == kObjImage) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  if (id == 0 || id == -1) return obj_set_zorder(o, id, nullptr);
  WindowObject* behind = obj_get(in.text, id);
  if (!behind) return vm_raise_error(in, ERR_INVALID_ARGUMENT);
  obj_set_zorder(o, 1, behind);
}

// system_command: system-menu code, run on the frame object or a form.
void bi_system_command(Interp& in) {
  int32_t code = 0;
  if (vm_pop_int(in, &code) != 0) return;
  WindowObject* o = target(in);
  if (!frame_or_form(forms_of(in), o)) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  if (const uint32_t cmd = sc_to_command(code); cmd != 1) obj_system_command(forms_of(in), o, cmd);
}

// set_system_menu_text: code text: the text of that system-menu item; rc 0.
void bi_set_system_menu_text(Interp& in) {
  const std::string text(lstr_view(vm_top(in)));
  vm_pop(in);
  int32_t code = 0;
  if (vm_pop_int(in, &code) != 0) return;
  WindowObject* o = target(in);
  if (!frame_or_form(forms_of(in), o)) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  const uint32_t cmd = sc_to_command(code);
  if (cmd == 1) return vm_raise_error(in, ERR_INVALID_ARGUMENT);
  obj_set_system_menu_text(forms_of(in), o, cmd, text);
  vm_set_rc(in, 0);
}

// menu_mnemonic: key: opens the menu-bar item of its mnemonic (Alt+c is 261 + c).
void bi_menu_mnemonic(Interp& in) {
  FormsState& fs = forms_of(in);
  int32_t key = 0;
  if (vm_pop_int(in, &key) != 0) return;
  WindowObject* o = target(in);
  if (!frame_or_form(fs, o)) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  const char c = static_cast<char>((key & 0xFF) - 5);
  // The frame's MDI children use the frame's menu bar.
  obj_menu_mnemonic(fs, obj_is_frame_child(fs, o) ? obj_frame_object(fs) : o, c);
}

// focus_current: the focus to the current object, its focus events delivered.
void bi_focus_current(Interp& in) {
  FormsState& fs = forms_of(in);
  if (vm_check_break(in) != ERR_OK) return;
  if (fs.focus_depth >= kFocusDepthLimit) return;
  ++fs.focus_depth;
  WindowObject* o = object_current(in.text);
  FocusEvents& f = fs.focus;
  const bool deferred = f.deferred;
  const int32_t quiet = f.quiet;
  f.deferred = true, f.quiet = 2;
  if (o) obj_set_native_focus(in.text, o);
  ctl_deliver_focus_events(fs);
  f.deferred = deferred, f.quiet = quiet;
  if (o && object_current(in.text) != o && obj_get(in.text, o->handle) == o) window_set_current(in.text, o, 0);
  --fs.focus_depth;
}

// focus_window_id: -> the id of the object whose window has the focus.
void bi_focus_window_id(Interp& in) { vm_push_int(in, obj_focus_id(in.text, winsys_of(in))); }

// activate_window_by_name: [name [text]]: activates the current object's frame.
void bi_activate_window_by_name(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  core_drop(in, n);
  if (n > 0) return vm_set_rc(in, ERR_STRING_NOT_FOUND);  // no window is found by name here
  WindowObject* o = target(in);
  if (!frame_or_form(forms_of(in), o)) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  vm_set_rc(in, obj_activate(o));
}

// set_mouse_pointer: id: the pointer shape of all windows (ids from 12 ignored).
void bi_set_mouse_pointer(Interp& in) {
  int32_t id = 0;
  if (vm_pop_int(in, &id) != 0) return;
  if (id == 11) app_post_restore_pointer(forms_of(in));  // the watch goes once the macro is done
  if (id >= 0 && id <= 11) obj_set_pointer_all(in.text, id);
}

// set_capture / release_capture: the mouse capture for the current object's window.
void bi_set_capture(Interp& in) {
  // An image holds the capture itself; the mouse is taken for its form's
  // window, as it has none of its own.
  if (WindowObject* o = object_current(in.text)) obj_capture(in, o);
}
void bi_release_capture(Interp& in) { obj_capture(in, nullptr); }

// map_window_points: from to [unit], variables x [y]: a point from one object's
// client coordinates to another's (0: the screen).
void bi_map_window_points(Interp& in) {
  FormsState& fs = forms_of(in);
  int32_t n = 0;
  if (!bi_count(in, 2, 3, &n)) return;
  uint32_t vars[2] = {};
  int32_t nv = 0;
  if (!bi_var_group(in, 1, 2, vars, &nv)) return core_drop(in, n);
  int32_t from_id = 0, to_id = 0, unit = kScalePixels;
  if (!bi_arg_int(in, n, 0, &from_id) || !bi_arg_int(in, n, 1, &to_id)) return;
  if (n == 3 && !bi_arg_int(in, n, 2, &unit)) return;
  WindowObject* from = from_id ? obj_get(in.text, from_id) : nullptr;
  WindowObject* to = to_id ? obj_get(in.text, to_id) : nullptr;
  if ((from_id && !from) || (to_id && !to)) return bi_fail(in, n);
  core_drop(in, n);
  int32_t v[2] = {0, 0};
  for (int32_t i = 0; i < nv; ++i) {
    LStrLine t;
    t.assign(lstr_view(var_value(in, vars[i])));
    if (val_to_int(in, t.ls(), &v[i]) != 0) return;
  }
  int32_t x = ctl_twips_to_pixels_x(fs, unit, v[0]), y = ctl_twips_to_pixels_y(fs, unit, v[1]);
  obj_map_point(fs, from, to, &x, &y);
  var_store_int(in, vars[0], ctl_pixels_to_twips_x(fs, unit, x));
  if (nv == 2) var_store_int(in, vars[1], ctl_pixels_to_twips_y(fs, unit, y));
}

// text_width: text -> its width in the current object's font and unit.
void bi_text_width(Interp& in) {
  const std::string text(lstr_view(vm_top(in)));
  vm_pop(in);
  WindowObject* o = target(in);
  if (!o) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  vm_push_int(in, px_to_unit_x(forms_of(in), o, obj_text_width(o, text)));
}

// font_height: -> the height of the current object's font in its unit.
void bi_font_height(Interp& in) {
  WindowObject* o = target(in);
  if (!o) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  vm_push_int(in, px_to_unit_y(forms_of(in), o, obj_font_height(o)));
}

// widest_line_width: -> the width of the widest line of the object's view (of a
// list: of its widest item).
void bi_widest_line_width(Interp& in) {
  WindowObject* o = target(in);
  if (!o || !o->view || !o->view->buffer) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  line_flush_current(in.text);
  BufferRec* b = o->view->buffer;
  PosRecord p{};
  pos_top(in.text, &p, b);
  int32_t widest = 0;
  bool any = false;
  while (pos_next_line(in.text, &p, b) == 0) {
    any = true;
    const std::string line = line_get_string(in.text, &p, b);
    // A list's items are measured as shown, without their marker.
    const std::string_view shown = o->type == kObjList && o->display_mode != 3 ? disp_list_item(line).text : line;
    widest = std::max(widest, obj_text_width(o, shown));
  }
  if (!any) return (void)vm_push_bytes(in, "", 0);
  vm_push_int(in, px_to_unit_x(forms_of(in), o, widest));
}

// mark_window_changed: marks the object's view changed.
void bi_mark_window_changed(Interp& in) {
  WindowObject* o = target(in);
  if (!o || !o->view) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  obj_mark_changed_band(o);
}

// ctl_tab_stops: index [value] -> the tab stop of the object's text display, set
// first when given. Widths are in the object's unit (index -1 is the
// option byte, -2 drops the table). Editor windows and lists draw through
// a text display; any other object is refused.
void bi_ctl_tab_stops(Interp& in) {
  FormsState& fs = forms_of(in);
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  int32_t index = 0, value = 0;
  if (!bi_arg_int(in, n, 0, &index)) return;
  if (n == 2 && !bi_arg_int(in, n, 1, &value)) return;
  WindowObject* o = object_current(in.text);
  EditorDisplay* ed = o && o->view ? view_editor_display(in, o) : nullptr;
  TextDisplay* d = ed ? &ed->disp : ctl_list_text_display(in, o);
  if (!d) return bi_fail(in, n, ERR_NOT_ALLOWED_ON_OBJECT, true);
  core_drop(in, n);
  const int32_t unit = obj_container_unit(fs, o, kContainerScale);
  if (n == 2) {
    disp_set_tab_stop(d, index, index >= 0 ? ctl_twips_to_pixels_x(fs, unit, value) : value);
    if (o->view->buffer) o->view->buffer->redraw = 1;
    obj_repaint_client(o);
  }
  const int32_t stop = disp_get_tab_stop(d, index);
  if (index == -2) obj_repaint_client(o);
  vm_push_int(in, index >= 0 ? ctl_pixels_to_twips_x(fs, unit, stop) : stop);
}

// draw_shape: x1 y1 x2 y2 [colour [option NE]]: a rectangle outline.
void bi_draw_shape(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 4, 6, &n)) return;
  int32_t c[4];
  for (int32_t i = 0; i < 4; ++i)
    if (!bi_arg_int(in, n, i, &c[i])) return;
  WindowObject* o = target(in);
  int32_t colour = o ? prop_field_value(form_object(o).props, Prop::ForeColour) : 0;
  if (n >= 5 && !bi_arg_int(in, n, 4, &colour)) return;
  char option = 'N';
  if (n == 6 && !bi_arg_letter(in, n, 5, "NE", &option)) return;
  if (!o || o->type == kObjImage) return bi_fail(in, n, ERR_NOT_ALLOWED_ON_OBJECT, true);
  core_drop(in, n);
  draw_rect(forms_of(in), o, own_unit(o), std::min(c[0], c[2]), std::min(c[1], c[3]), std::max(c[0], c[2]),
            std::max(c[1], c[3]), ctl_colour(forms_of(in), static_cast<uint32_t>(colour)), option == 'E');
}
