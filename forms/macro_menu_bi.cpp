// The menu built-ins of the macro language: live menus by handle, menu
// resources by a handle of 65536 or more.
#include <string>

#include "base/messages.h"
#include "display/colours.h"
#include "display/display_state.h"
#include "forms/forms_state.h"
#include "forms/macro_menu.h"
#include "forms/menu_res.h"
#include "forms/objects.h"
#include "forms/prop_table.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/opcodes.h"
#include "macro/stack.h"

namespace {

// The border style that has no room for a menu bar.
constexpr uint32_t kPropBorder = 16, kBorderNoMenu = 3;

// The current object when it may carry a menu bar: the frame object or a
// form of its own (not an editor window, not the placeholder window).
WindowObject* menu_owner(FormsState& fs, TextState& ts) {
  // Gives the object a macro may hang a menu on, or null. The frame object itself always
  // qualifies; any other object must be a frame or form type.
  WindowObject* o = object_current(ts);
  if (!o) return nullptr;
  if (o == obj_frame_object(fs)) return o;
  if (o->type != kObjFrame && o->type != kObjForm) return nullptr;
  // A form whose parent is the frame object lives inside the frame, so it is refused; a hidden one
  // is refused as well.
  if (form_object(o).parent == obj_frame_object(fs) || (o->flags & kWinHidden)) return nullptr;
  return o;
}

// Reads argument i of n as a 64-bit value, so resource handles from 65536 up, including ones at
// 2^31 and above, survive. Returns false when the argument does not parse.
bool arg_int64(Interp& in, int32_t n, int32_t i, int64_t* out) {
  int32_t v = 0;
  // Only a blank-stripped run of 1 to 10 digits takes the unsigned path. Ten digits are at most
  // 9999999999, which stoll holds without overflow. Anything else, such as "-5", goes through the
  // ordinary integer reader below.
  const std::string_view a = bi_strip_blanks(bi_arg(in, n, i));
  // Resource handles pass 2^31: read them as unsigned when all digits.
  if (!a.empty() && a.size() <= 10 && a.find_first_not_of("0123456789") == std::string_view::npos) {
    *out = std::stoll(std::string(a));
    return true;
  }
  if (!bi_arg_int(in, n, i, &v)) return false;
  *out = v;
  return true;
}

// Values outside the int32 range become -1 instead of being cut to their low bits. For example,
// 2^32+5 does not turn into handle 5.
int32_t handle32(int64_t h) { return h > INT32_MAX || h < INT32_MIN ? -1 : static_cast<int32_t>(h); }

// The strings of arguments from..n-1, in the order caption, command,
// categories, help command, help message.
MenuStrings strings_from(Interp& in, int32_t n, int32_t from) {
  MenuStrings s;
  // The pointers follow the argument order, so argument from+k fills field k.
  std::string* fields[] = {&s.caption, &s.command, &s.categories, &s.help_command, &s.help_message};
  // At most five strings are taken and later arguments are ignored. Fields with no argument stay
  // empty, which the menu code reads as not given.
  for (int32_t i = from; i < n && i - from < 5; ++i) *fields[i - from] = bi_arg_str(in, n, i);
  return s;
}

// set_object_menu: menu.
void bi_set_object_menu(Interp& in) {
  int64_t menu = 0;
  if (!arg_int64(in, 1, 0, &menu)) return;
  core_drop(in, 1);
  WindowObject* o = menu_owner(forms_of(in), in.text);
  // No menu owner is a fatal error, not a return code.
  if (!o) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  // A border of style 3 leaves no room for a bar, so this only sets the return code.
  if (prop_get_field(form_object(o).props, kPropBorder) == kBorderNoMenu) return vm_set_rc(in, ERR_BORDER_NO_MENUS);
  vm_set_rc_or_raise(in, menu_attach(forms_of(in), o, handle32(menu)));
}

// set_menu_item: menu key flags [option CMP [caption [command [categories [help
// command [help message]]]]]].
void bi_set_menu_item(Interp& in) {
  int32_t n = 0;
  // Takes 3 to 9 arguments: menu, key and flags, then an optional option letter, then up to five
  // strings.
  if (!bi_count(in, 3, 9, &n)) return;
  int64_t menu = 0;
  int32_t flags = 0;
  char option = 'C';
  if (!arg_int64(in, n, 0, &menu) || !bi_arg_int(in, n, 2, &flags)) return;
  if (n >= 4 && !bi_arg_letter(in, n, 3, "CMP", &option)) return;
  const std::string key(bi_strip_blanks(bi_arg(in, n, 1)));
  const MenuStrings s = strings_from(in, n, 4);
  core_drop(in, n);
  // With four or fewer arguments no strings are passed, so every string of the item stays as it
  // was.
  vm_set_rc_or_raise(in, menu_set_state(forms_of(in), handle32(menu), key, static_cast<uint32_t>(flags), option,
                                        n > 4 ? &s : nullptr));
}

// get_menu_item: menu key [option CMP], variables flags [caption command
// categories help-command help-message].
void bi_get_menu_item(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 2, 3, &n)) return;
  uint32_t vars[6] = {};
  int32_t nv = 0;
  // The variable operands are fetched before the arguments. When they fail, the arguments are
  // dropped so the stack stays balanced.
  if (!bi_var_group(in, 1, 6, vars, &nv)) return core_drop(in, n);
  int64_t menu = 0;
  char option = 'C';
  if (!arg_int64(in, n, 0, &menu)) return;
  if (n == 3 && !bi_arg_letter(in, n, 2, "CMP", &option)) return;
  const std::string key(bi_strip_blanks(bi_arg(in, n, 1)));
  core_drop(in, n);
  uint32_t flags = 0;
  MenuStrings s;
  const int32_t r = menu_get_item(forms_of(in), handle32(menu), key, option, &flags, &s);
  // On failure none of the variables are written.
  if (r < 0) return vm_set_rc_or_raise(in, r);
  // The first variable always receives the flags. Variable i then receives string i-1, so with
  // three variables only the caption and command are stored.
  var_store_int(in, vars[0], static_cast<int32_t>(flags));
  const std::string* fields[] = {&s.caption, &s.command, &s.categories, &s.help_command, &s.help_message};
  for (int32_t i = 1; i < nv; ++i)
    var_store_bytes(in, vars[i], fields[i - 1]->data(), static_cast<int32_t>(fields[i - 1]->size()));
  vm_set_rc(in, 0);
}

// load_menu: resource [option PM] -> a new menu.
void bi_load_menu(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  int64_t resource = 0;
  char option = 'M';
  if (!arg_int64(in, n, 0, &resource)) return;
  if (n == 2 && !bi_arg_letter(in, n, 1, "PM", &option)) return;
  core_drop(in, n);
  WindowObject* o = menu_owner(forms_of(in), in.text);
  if (!o) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  FormsState& fs = forms_of(in);
  // Option 'M' passes 1 and 'P' passes 0.
  const int32_t r = menu_load_resource(fs, o, resource, option == 'M' ? 1 : 0);
  // A failure sets the return code, and the negative value is still pushed below as the result.
  if (r < 0) vm_set_rc(in, r);
  // A default menu font set by the macros goes to the new menu.
  if (const DefaultFont* f = default_font(display_of(in), kMenuFontId); r > 0 && f && f->face[0])
    menu_set_font(fs, winsys_of(in), r, f->face, f->size * 10, f->flags);
  vm_push_int(in, r);
}

// show_popup_menu: menu [flags [x [y]]].
void bi_show_popup_menu(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 4, &n)) return;
  int64_t menu = 0;
  // Defaults: flags 0x2000 at position (0, 0). Arguments 1 to 3 overwrite v[0] to v[2] in order.
  int32_t v[3] = {0x2000, 0, 0};
  if (!arg_int64(in, n, 0, &menu)) return;
  for (int32_t i = 1; i < n; ++i)
    if (!bi_arg_int(in, n, i, &v[i - 1])) return;
  core_drop(in, n);
  // The mask 0x300E keeps only bits 0x2, 0x4, 0x8, 0x1000 and 0x2000. For example, flags 0x2001
  // reach the tracker as 0x2000.
  vm_set_rc_or_raise(in, menu_track_popup(forms_of(in), object_current(in.text), handle32(menu),
                                          static_cast<uint32_t>(v[0]) & 0x300E, v[1], v[2]));
}

// menu_item_count: menu [option C] -> the number of items.
void bi_menu_item_count(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  int64_t menu = 0;
  char option = 'C';
  if (!arg_int64(in, n, 0, &menu)) return;
  // Only 'C' is accepted. The letter is checked and has no further effect.
  if (n == 2 && !bi_arg_letter(in, n, 1, "C", &option)) return;
  core_drop(in, n);
  const int32_t r = menu_item_count(forms_of(in), handle32(menu));
  if (r < 0) vm_set_rc(in, r);
  vm_push_int(in, r);
}

// destroy_menu: menu.
void bi_destroy_menu(Interp& in) {
  int64_t menu = 0;
  if (!arg_int64(in, 1, 0, &menu)) return;
  core_drop(in, 1);
  vm_set_rc_or_raise(in, menu_destroy_by_macro(forms_of(in), handle32(menu)));
}

// delete_menu_item: menu position [ignored].
void bi_delete_menu_item(Interp& in) {
  int32_t n = 0;
  // A third argument is counted but never read.
  if (!bi_count(in, 2, 3, &n)) return;
  int64_t menu = 0;
  int32_t position = 0;
  if (!arg_int64(in, n, 0, &menu) || !bi_arg_int(in, n, 1, &position)) return;
  core_drop(in, n);
  // Handles of kMenuResourceHandleMin or more go to the resource code with their full 64-bit
  // value. Smaller ones are live menus.
  vm_set_rc_or_raise(in, menu >= kMenuResourceHandleMin ? menu_resource_delete(in, menu, position)
                                                        : menu_delete_item(forms_of(in), handle32(menu), position));
}

// insert_menu_item: menu position flags caption [command [categories [help command
// [help message]]]].
void bi_insert_menu_item(Interp& in) {
  int32_t n = 0;
  // Strings start at argument 3, so the caption is required and the others are optional.
  if (!bi_count(in, 4, 8, &n)) return;
  int64_t menu = 0;
  int32_t position = 0, flags = 0;
  if (!arg_int64(in, n, 0, &menu) || !bi_arg_int(in, n, 1, &position) || !bi_arg_int(in, n, 2, &flags)) return;
  const MenuStrings s = strings_from(in, n, 3);
  core_drop(in, n);
  const uint32_t f = static_cast<uint32_t>(flags);
  vm_set_rc_or_raise(in, menu >= kMenuResourceHandleMin ? menu_resource_insert(in, menu, position, f, s)
                                                        : menu_insert(forms_of(in), handle32(menu), position, f, s));
}

// find_menu_item: menu key [option MC], variables menu position -> 0 or -3022.
void bi_find_menu_item(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 2, 3, &n)) return;
  const uint32_t var_menu = vm_fetch_var_operand(in);
  // The second variable operand is fetched only when the first exists. When either is missing, the
  // arguments are dropped and nothing is pushed.
  const uint32_t var_pos = var_menu ? vm_fetch_var_operand(in) : 0;
  if (!var_pos) return core_drop(in, n);
  int64_t menu = 0;
  char option = 'C';
  if (!arg_int64(in, n, 0, &menu)) return;
  if (n == 3 && !bi_arg_letter(in, n, 2, "MC", &option)) return;
  const std::string key(bi_strip_blanks(bi_arg(in, n, 1)));
  core_drop(in, n);
  int32_t found = 0, position = 0;
  const int32_t r = menu_find_item(forms_of(in), handle32(menu), key, option, &found, &position);
  // The variables are written only on success. The code itself is pushed as the result, not set as
  // the return code.
  if (r == 0) {
    var_store_int(in, var_menu, found);
    var_store_int(in, var_pos, position);
  }
  vm_push_int(in, r);
}

// set_menu_key_text: menu resource command key-text [option BUC].
void bi_set_menu_key_text(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 4, 5, &n)) return;
  int64_t menu = 0, resource = 0;
  char option = 'B';
  // Either handle may be 0, which skips that half.
  if (!arg_int64(in, n, 0, &menu) || !arg_int64(in, n, 1, &resource)) return;
  if (n == 5 && !bi_arg_letter(in, n, 4, "BUC", &option)) return;
  // Unlike the keys of the other built-ins, these strings keep their blanks.
  const std::string command(bi_arg(in, n, 2)), key_text(bi_arg(in, n, 3));
  core_drop(in, n);
  int32_t r = 0;
  if (resource != 0) r = menu_resource_key_text(in, resource, command, key_text, option);
  int32_t m = 0;
  if (menu != 0) m = menu_set_key_text(forms_of(in), handle32(menu), command, key_text, option);
  // A non-zero resource result wins. Otherwise the live menu's result is reported, so a resource
  // failure is not hidden by a live menu that succeeds.
  vm_set_rc_or_raise(in, r != 0 ? r : m);
}

// move_menu_resource_item: source position target position.
void bi_move_menu_resource_item(Interp& in) {
  int64_t source = 0, target = 0;
  int32_t sp = 0, tp = 0;
  if (!arg_int64(in, 4, 0, &source) || !bi_arg_int(in, 4, 1, &sp) || !arg_int64(in, 4, 2, &target) ||
      !bi_arg_int(in, 4, 3, &tp))
    return;
  core_drop(in, 4);
  // Both the source and the target must be resource handles; a live menu handle here is fatal.
  if (source < kMenuResourceHandleMin || target < kMenuResourceHandleMin)
    return vm_raise_fatal(in, ERR_INVALID_ARGUMENT);
  vm_set_rc_or_raise(in, menu_resource_move(in, source, sp, target, tp));
}

// Each binding joins a built-in name's opcode slot to its function.
constexpr OpcodeBinding kMenuOpcodes[] = {
    {opcode_slot("set_object_menu"), bi_set_object_menu},
    {opcode_slot("set_menu_item"), bi_set_menu_item},
    {opcode_slot("get_menu_item"), bi_get_menu_item},
    {opcode_slot("load_menu"), bi_load_menu},
    {opcode_slot("show_popup_menu"), bi_show_popup_menu},
    {opcode_slot("menu_item_count"), bi_menu_item_count},
    {opcode_slot("destroy_menu"), bi_destroy_menu},
    {opcode_slot("delete_menu_item"), bi_delete_menu_item},
    {opcode_slot("insert_menu_item"), bi_insert_menu_item},
    {opcode_slot("find_menu_item"), bi_find_menu_item},
    {opcode_slot("set_menu_key_text"), bi_set_menu_key_text},
    {opcode_slot("move_menu_resource_item"), bi_move_menu_resource_item},
};

}  // namespace

// All twelve bindings are registered in the forms layer at once.
BindResult menu_register_opcodes(OpcodeDispatch& d) { return opcodes_register(d, Layer::Forms, kMenuOpcodes); }
