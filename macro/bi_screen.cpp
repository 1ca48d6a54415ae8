// The screen and pointer built-ins (see bi_screen.h).
#include "macro/bi_screen.h"

#include "base/le.h"
#include "macro/bi_args.h"
#include "macro/core_ops.h"
#include "macro/interpreter.h"
#include "macro/key_input.h"
#include "macro/opcode_handlers.h"
#include "macro/screen_port.h"
#include "macro/stack.h"
#include "macro/state_settings.h"

namespace {

// The optional value of a setting built-in: false when the handler must
// return (bad count or number raised); *given tells whether one came.
bool optional_value(Interp& in, int32_t* value, bool* given) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return false;
  *given = n == 1;
  if (n == 1 && !bi_arg_int(in, n, 0, value)) return false;
  core_drop(in, n);
  return true;
}

void grid(Interp& in, uint32_t offset, bool vertical) {
  int32_t v = 0;
  bool given = false;
  if (!optional_value(in, &v, &given)) return;
  if (given) {
    if (v < 2 * screen_twips_per_pixel(in, vertical)) v = 1;
    le::put_u32(in.settings.data() + offset, static_cast<uint32_t>(v));
    forms_repaint_design(in);
  }
  vm_push_int(in, static_cast<int32_t>(le::get_u32(in.settings.data() + offset)));
}

void screen_extent(Interp& in, bool height) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  char option = 0;
  if (n == 1 && !bi_arg_letter(in, n, 0, "MD", &option)) return;
  core_drop(in, n);
  vm_push_int(in, screen_dimension(in, height, option));
}

}  // namespace

// screen_width and screen_height: [option M or D].
void bi_screen_width(Interp& in) { screen_extent(in, false); }
void bi_screen_height(Interp& in) { screen_extent(in, true); }

// mouse_move_events: [value].
void bi_mouse_move_events(Interp& in) {
  int32_t v = 0;
  bool given = false;
  if (!optional_value(in, &v, &given)) return;
  if (given) in.keys->macro.mouse_move_events = v != 0;
  vm_push_int(in, in.keys->macro.mouse_move_events ? 1 : 0);
}

// set_pointer_pos: x y.
void bi_set_pointer_pos(Interp& in) {
  if (!core_have(in, 2)) return;
  int32_t x = 0, y = 0;
  if (!bi_arg_int(in, 2, 0, &x) || !bi_arg_int(in, 2, 1, &y)) return;
  core_drop(in, 2);
  pointer_move(x, y);
}

// map_rect_ext143: four numbers, dropped once the object passes the type check.
void bi_drop_rect(Interp& in) {
  if (!core_have(in, 4)) return;
  core_drop(in, 4);
  if (!object_has_type_bit(in)) vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
}

// grid_width and grid_height: [value].
void bi_grid_width(Interp& in) { grid(in, SET_GRID_X, false); }
void bi_grid_height(Interp& in) { grid(in, SET_GRID_Y, true); }

// int_setting_ext175: [value].
void bi_int_setting(Interp& in) {
  int32_t v = 0;
  bool given = false;
  if (!optional_value(in, &v, &given)) return;
  if (given) in.macro_int = v;
  vm_push_int(in, in.macro_int);
}

// get_pointer_pos: two variable operands.
void bi_get_pointer_pos(Interp& in) {
  const uint32_t vx = vm_fetch_var_operand(in);
  const uint32_t vy = vm_fetch_var_operand(in);
  int32_t x = 0, y = 0;
  pointer_position(in, &x, &y);
  const uint32_t unwinds = in.catches.unwinds;
  if (vx) var_store_int(in, vx, x);
  if (in.catches.unwinds == unwinds && vy) var_store_int(in, vy, y);
}
