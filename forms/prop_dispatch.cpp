// Property dispatch and the generic accessors (see prop_dispatch.h).
#include "forms/prop_dispatch.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

#include "base/handle_heap.h"
#include "forms/forms_state.h"
#include "forms/objects.h"
#include "forms/prop_table.h"
#include "forms/templates.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/dll.h"
#include "macro/dll_port.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/opcodes.h"
#include "macro/stack.h"
#include "macro/varheap.h"
#include "text/buffer.h"
#include "text/text_state.h"

namespace {

// Ids whose set leaves designChanged alone.
bool marks_design_change(uint32_t id) { return id != 72 && id != 73 && id != 74 && id != 103 && id != 155; }

// A macro counts as running while the frame depth is above target_depth; once a stop unwinds the
// frames, this turns false.
bool macro_running(Interp& in) { return in.vm.frame_depth > in.vm.target_depth; }

// Where an access goes. For a live object the object becomes current for
// the access and the previous current object comes back afterwards.
struct Target {
  WindowObject* obj = nullptr;
  bool tpl = false;
  uint32_t tpl_index = 0, control = 0;
  TextState* pushed = nullptr;  // the record the object was made current on, to put back
  WindowSave save{};
  // The destructor restores the previous current object, so every return path of an access that
  // made an object current undoes it.
  ~Target() {
    if (pushed) window_pop_current(*pushed, save);
  }
};

// 0, or -2088 (not raised).
ErrorCode resolve(Interp& in, PropDispatchState& s, int64_t handle, bool allow_current, Target* t) {
  TextState& ts = in.text;
  // Handles are 32-bit: a negative handle or one above 0xFFFFFFFF is refused.
  if (handle < 0 || handle > 0xFFFFFFFFll) return ERR_INVALID_OBJECT_HANDLE;
  // The part above kHandleTemplateShift names a template and the low 16 bits an object record or
  // control; a high part of 0 means a live object.
  const uint32_t high = static_cast<uint32_t>(handle >> kHandleTemplateShift);
  const uint32_t low = static_cast<uint32_t>(handle & 0xFFFF);
  if (high == 0) {
    // A low part of 0 means the current object, and only when the caller allows it. The opcodes
    // with an explicit handle pass false, so handle 0 is invalid there.
    WindowObject* o =
        low == 0 ? (allow_current ? object_current(ts) : nullptr) : object_record(ts, static_cast<int32_t>(low));
    if (!o) return ERR_INVALID_OBJECT_HANDLE;
    t->obj = o;
    // No push happens when the object is already current, so pushed stays null and the destructor
    // pops nothing.
    if (o != object_current(ts)) {
      window_push_current(ts, o, t->save);
      t->pushed = &ts;
    }
    return 0;
  }
  // The control is read into s.tpl_copy, and the accessors work on that copy. A missing template,
  // an unreadable control or a record of type 0 all count as an invalid handle.
  if (!tpl_is_template(in, high) || !tpl_read(in, high, low, &s.tpl_copy) || s.tpl_copy.type == 0)
    return ERR_INVALID_OBJECT_HANDLE;
  t->tpl = true;
  t->tpl_index = high;
  t->control = low;
  return 0;
}

// The access checks shared by get and set; 0 or the refusal (not raised).
ErrorCode check_access(PropDispatchState& s, const Target& t, const PropertyRecord& r, bool set) {
  s.obj = t.obj;
  // view and buf are reset on every access, so a view left from an earlier access is never seen by
  // a row without kPropView.
  s.view = nullptr;
  s.buf = nullptr;
  s.tpl_index = t.tpl_index;
  s.tpl_control = t.control;
  s.id = r.id;
  if (t.tpl) {
    s.block = &s.tpl_copy;
    // A template row needs its get or set flag; without it the property exists only on displayed
    // objects.
    if (!(r.flags & (set ? kPropTplSet : kPropTplGet))) return ERR_REQUIRES_DISPLAYED_OBJECT;
  } else {
    s.block = &form_object(t.obj).props;
    if (r.flags & kPropView) {
      if (!t.obj->view || !t.obj->view->buffer) return ERR_NOT_ALLOWED_ON_OBJECT;
      s.view = t.obj->view;
      s.buf = t.obj->view->buffer;
    } else if ((r.flags & kPropDisplay) && t.obj->line_height <= 0) {
      return ERR_NOT_ALLOWED_ON_OBJECT;
    }
  }
  // The type mask is tested against the block's type, so a template control is checked by its
  // stored type just as a live object is.
  if (!(obj_type_bit(s.block->type) & r.type_mask)) return ERR_NOT_ALLOWED_ON_OBJECT;
  // A row without the accessor is refused here, never called.
  if (!(set ? r.setter : r.getter)) return ERR_NOT_ALLOWED_ON_OBJECT;
  return 0;
}

ErrorCode get_dispatch(Interp& in, const Target& t, uint32_t id) {
  const PropertyRecord& r = prop_record(id);
  // The check comes first, so a refusal leaves the stack untouched; the error is both raised and
  // returned.
  if (const ErrorCode e = check_access(forms_of(in).props, t, r, false); e != 0) {
    vm_raise_error(in, e);
    return e;
  }
  const int32_t before = in.stack.top;
  r.getter(in);
  // A getter must push exactly one value unless it stopped the macro; the assert skips the check
  // once frames have unwound.
  assert(in.stack.top == before + 1 || !macro_running(in) || in.vm.frame_depth <= in.vm.target_depth);
  (void)before;
  return 0;
}

// The value of a set: text, or a number for rows without a text form.
struct SetValue {
  std::string_view text;
  bool has_text = true;
  int32_t number = 0;
};

ErrorCode set_dispatch(Interp& in, const Target& t, uint32_t id, const SetValue& v, bool convert) {
  FormsState& fs = forms_of(in);
  const PropertyRecord& r = prop_record(id);
  // The handle and serial are noted before the setter runs, because the setter may destroy or
  // replace the object; obj_same later confirms the handle still names the same object.
  const int32_t noted = t.obj ? t.obj->handle : 0;
  const uint32_t serial = t.obj ? t.obj->serial : 0;
  if (const ErrorCode e = check_access(fs.props, t, r, true); e != 0) {
    vm_raise_error(in, e);
    return e;
  }
  PropDispatchState& s = fs.props;
  // Both the text and the number are stored, so the setter can read whichever form its row needs.
  s.str.assign(v.text);
  s.num = s.dec = v.number;
  if (v.has_text && !(r.flags & (kPropString | kPropFontText | kPropStateText))) {
    // Macro sets convert strictly, and the converter raises its own error. Library and API sets
    // parse leniently, so non-numeric text gives 0.
    if (convert) {
      LStrLine copy;
      copy.assign(v.text);
      const ErrorCode e =
          (r.flags & kPropDecimal) ? val_to_int_decimal(in, copy.ls(), &s.dec) : val_to_int(in, copy.ls(), &s.num);
      if (e != 0) return e;  // raised by the converter; nothing set
    } else {
      bool not_number = false;
      const int32_t n = lstr_to_long(s.str.ls(), &not_number);
      s.num = s.dec = not_number ? 0 : n;
    }
  } else if (!v.has_text) {
    char text[16];
    // A numeric set with no text also gets its decimal text, so a string setter still sees a
    // value; for example, 42 becomes "42".
    s.str.assign(std::string_view(text, static_cast<size_t>(std::snprintf(text, sizeof text, "%d", v.number))));
  }
  const int32_t depth = in.vm.frame_depth;
  r.setter(in);
  // A template set changes only s.tpl_copy, so the copy is written back after the setter to make
  // the change stick.
  if (t.tpl) tpl_write(in, t.tpl_index, t.control, fs.props.tpl_copy);
  // After a setter that stopped the macro, either fewer frames remain or none are running; in that
  // case the object is not touched again.
  const bool unwound = in.vm.frame_depth < depth || (depth > 0 && !macro_running(in));
  // designChanged is set only when the same object still holds the noted handle, the object is in
  // design mode, and the id is not one that marks_design_change excludes.
  if (!unwound && noted && obj_same(in.text, noted, serial) && marks_design_change(id)) {
    WindowObject* o = obj_get(in.text, noted);
    if (form_object(o).design_mode) form_object(o).design_changed = 1;
  }
  return 0;
}

// The handle held by a stack entry; false when it is not an integer.
bool handle_at_depth(Interp& in, int32_t depth, int64_t* out) {
  bool not_number = false;
  const int32_t v = lstr_to_long(core_value(in, depth), &not_number);
  if (not_number) return false;
  *out = static_cast<uint32_t>(v);
  // A negative value becomes -1, which resolve refuses; others are kept as unsigned, so 65537
  // stays 65537.
  if (v < 0) *out = -1;
  return true;
}

// Runs one instruction of the running module, as the run loop does.
void step(Interp& in) {
  const uint8_t* ip = in.vm.regs.ip;
  // An instruction pointer outside the running module is fatal.
  if (ip < in.vm.regs.module_base || ip >= in.vm.regs.module_end) return vm_raise_fatal(in, ERR_ILLEGAL_OPCODE);
  // Each step spends one unit of the budget. When the budget runs out, budget_spent is set and the
  // macro is stopped with a fatal error; steps_left is set to 1 first.
  if (--in.vm.steps_left <= 0) {
    in.vm.steps_left = 1;
    in.vm.budget_spent = true;
    return vm_raise_fatal(in, ERR_ILLEGAL_OPCODE);
  }
  // ip is advanced past the opcode before the handler runs, so the handler fetches its operands
  // from the next byte on.
  in.vm.regs.ip = ip + 1;
  in.dispatch.main[*ip](in);
}

}  // namespace

// ---- entry points ----

ErrorCode prop_get_by_handle(Interp& in, int64_t handle, uint32_t id, bool allow_current) {
  Target t;
  // When this returns, the Target's destructor undoes any current-object push that resolve made.
  if (const ErrorCode e = resolve(in, forms_of(in).props, handle, allow_current, &t); e != 0) {
    vm_raise_error(in, e);
    return e;
  }
  return get_dispatch(in, t, id);
}

ErrorCode prop_set_by_handle(Interp& in, int64_t handle, uint32_t id, std::optional<std::string_view> text,
                             int32_t value) {
  Target t;
  if (const ErrorCode e = resolve(in, forms_of(in).props, handle, true, &t); e != 0) {
    vm_raise_error(in, e);
    return e;
  }
  SetValue v;
  if (text) {
    // Text longer than LSTR_CAP_LINE is cut to that length.
    v.text = text->substr(0, LSTR_CAP_LINE);
  } else {
    v.has_text = false;
    v.number = value;
  }
  // With convert false, text is parsed leniently, so non-numeric text sets 0 rather than raising
  // an error.
  return set_dispatch(in, t, id, v, false);
}

namespace {
// Runs a get and takes its value off the stack.
bool get_text(Interp& in, int64_t handle, uint32_t id, std::string* out) {
  const int32_t top = in.stack.top;
  // On a failed get, everything it left above top is popped, so the caller's stack is as before.
  if (prop_get_by_handle(in, handle, id, true) != 0 || in.stack.top != top + 1) {
    while (in.stack.top > top) vm_pop(in);
    return false;
  }
  *out = std::string(lstr_view(vm_top(in)));
  vm_pop(in);
  return true;
}
}  // namespace

int32_t prop_get_int_by_handle(Interp& in, int64_t handle, uint32_t id) {
  std::string s;
  if (!get_text(in, handle, id, &s)) return 0;
  LStrLine l;
  l.assign(s);
  bool not_number = false;
  const int32_t v = lstr_to_long(l.ls(), &not_number);
  // Non-numeric text reads as 0, the same as a failed get, so a caller cannot tell the two apart.
  return not_number ? 0 : v;
}

int32_t prop_get_number_by_handle(Interp& in, int64_t handle, uint32_t id) {
  std::string s;
  int32_t v = 0;
  if (!get_text(in, handle, id, &s)) return 0;
  LStrLine l;
  l.assign(s);
  // The value is parsed as decimal; a failed get or a value the parser rejects both give 0.
  return val_to_int_decimal(in, l.ls(), &v) == 0 ? v : 0;
}

int32_t prop_get_cstr_by_handle(Interp& in, int64_t handle, uint32_t id, char* out, int32_t size) {
  // A size of 0 or less writes nothing, not even the NUL.
  if (size <= 0) return 0;
  out[0] = 0;
  std::string s;
  if (!get_text(in, handle, id, &s)) return 0;
  // At most size - 1 bytes are copied before the NUL; for example, size 4 with "hello" stores
  // "hel" and returns 3.
  const size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, s.data(), n);
  out[n] = 0;
  return static_cast<int32_t>(n);
}

int32_t prop_set_int_by_handle(Interp& in, int64_t handle, uint32_t id, int32_t value) {
  return prop_set_by_handle(in, handle, id, std::nullopt, value);
}
int32_t prop_set_cstr_by_handle(Interp& in, int64_t handle, uint32_t id, const char* text) {
  // A null text sets the empty string.
  return prop_set_by_handle(in, handle, id, std::string_view(text ? text : ""), 0);
}

// ---- the editor API table's property and window entries ----

namespace {
// A library's 32-bit handle: the template in the high half, the object or
// control in the low half.
int64_t library_handle(int32_t handle) { return static_cast<uint32_t>(handle); }
}  // namespace

int32_t dll_property_get_int(int32_t handle, int32_t id) {
  return prop_get_int_by_handle(dll_caller(), library_handle(handle), static_cast<uint32_t>(id));
}
int32_t dll_property_get_number(int32_t handle, int32_t id) {
  return prop_get_number_by_handle(dll_caller(), library_handle(handle), static_cast<uint32_t>(id));
}
int32_t dll_property_get_cstr(int32_t handle, int32_t id, char* out, int32_t size) {
  return prop_get_cstr_by_handle(dll_caller(), library_handle(handle), static_cast<uint32_t>(id), out, size);
}
int32_t dll_property_get_bytes(int32_t handle, int32_t id, char* out, int32_t count) {
  Interp& in = dll_caller();
  std::string s;
  if (count <= 0 || !out || !get_text(in, library_handle(handle), static_cast<uint32_t>(id), &s)) return 0;
  // No NUL is written; at most count bytes are copied, and their number is returned.
  const size_t n = std::min(s.size(), static_cast<size_t>(count));
  std::memcpy(out, s.data(), n);
  return static_cast<int32_t>(n);
}
int32_t dll_property_set_int(int32_t handle, int32_t id, int32_t value) {
  return prop_set_int_by_handle(dll_caller(), library_handle(handle), static_cast<uint32_t>(id), value);
}
int32_t dll_property_set_cstr(int32_t handle, int32_t id, const char* text) {
  return prop_set_cstr_by_handle(dll_caller(), library_handle(handle), static_cast<uint32_t>(id), text);
}
int32_t dll_property_set(int32_t handle, int32_t id, int32_t value, const char* text) {
  if (!text) return prop_set_int_by_handle(dll_caller(), library_handle(handle), static_cast<uint32_t>(id), value);
  // With a text a positive number is its length; otherwise it runs to its NUL.
  const size_t cap = value > 0 ? static_cast<size_t>(value) : static_cast<size_t>(LSTR_CAP_LINE);
  // strnlen stops at the first NUL within cap; for example, value 5 with "ab\0cd" sets "ab".
  return prop_set_by_handle(dll_caller(), library_handle(handle), static_cast<uint32_t>(id),
                            std::string_view(text, strnlen(text, cap)), 0);
}

int32_t dll_push_window(int32_t handle, WindowSave* save) {
  const int64_t h = library_handle(handle);
  const uint32_t high = static_cast<uint32_t>(h >> kHandleTemplateShift);
  Interp& in = dll_caller();
  // A handle naming a real template is refused as needing a displayed object; any other nonzero
  // high part is an invalid handle.
  if (high != 0) return tpl_is_template(in, high) ? ERR_REQUIRES_DISPLAYED_OBJECT : ERR_INVALID_OBJECT_HANDLE;
  TextState& ts = in.text;
  WindowObject* o = h == 0 ? object_current(ts) : object_record(ts, static_cast<int32_t>(h));
  if (!o || !save) return ERR_INVALID_OBJECT_HANDLE;
  // Unlike the property calls, this leaves the object current; the caller must later pop with the
  // same save.
  window_push_current(ts, o, *save);
  return 0;
}

// ---- strings ----

int32_t prop_assign_string_slot(int32_t* slot, std::optional<std::string_view> s) {
  const auto h = static_cast<HeapHandle>(static_cast<uint32_t>(*slot));
  // A slot that already holds a handle is overwritten in place when a string is given.
  if (*slot != 0 && s)
    return hheap_set(h, s->data(), static_cast<uint32_t>(s->size())) == 0 ? 0 : ERR_NOT_ENOUGH_MEMORY;
  // With no string, an existing handle is freed and the slot zeroed; an empty slot with no string
  // stays as it is.
  if (*slot != 0) {
    hheap_free(h);
    *slot = 0;
    return 0;
  }
  if (!s) return 0;
  // An empty string still gets a handle, so the slot becomes nonzero.
  const HeapHandle n = s->empty() ? hheap_new_handle() : hheap_alloc(s->data(), static_cast<uint32_t>(s->size()));
  if (n == HeapHandle::none) return ERR_NOT_ENOUGH_MEMORY;
  // A handle above 0xFFFF is freed again and reported as out of memory, and the slot keeps 0.
  if (static_cast<uint32_t>(n) > 0xFFFF) {  // the block keeps 16-bit handles
    hheap_free(n);
    return ERR_NOT_ENOUGH_MEMORY;
  }
  *slot = static_cast<int32_t>(n);
  return 0;
}

std::string_view prop_slot_string(int32_t slot) {
  // A zero slot, or a handle without data, gives an empty view. Any other view points into the
  // heap and may be moved by a later allocation.
  if (slot == 0) return {};
  const auto h = static_cast<HeapHandle>(static_cast<uint32_t>(slot));
  const uint8_t* d = hheap_data(h);
  return d ? std::string_view(reinterpret_cast<const char*>(d), hheap_length(h)) : std::string_view();
}

int32_t prop_block_set_string(PropertyBlock& b, uint32_t id, std::optional<std::string_view> s) {
  int32_t slot = static_cast<int32_t>(prop_get_field(b, id));
  const int32_t r = prop_assign_string_slot(&slot, s);
  // The field is written back only on success, so a failed assignment leaves the old handle in
  // place.
  if (r == 0) prop_set_field(b, id, static_cast<uint32_t>(slot));
  return r;
}

std::string_view prop_block_string(const PropertyBlock& b, uint32_t id) {
  return prop_slot_string(static_cast<int32_t>(prop_get_field(b, id)));
}

void obj_free_strings(WindowObject* obj) {
  for (uint32_t id : {25u, 26u, 28u, 29u, 30u, 52u, 86u, 92u, 93u, 162u}) {
    // A string id is freed only when the object's type has that row, except ids 30 and 52, which
    // are freed for every type.
    if (obj_type_bit(form_object(obj).props.type) & prop_record(id).type_mask || id == 30 || id == 52)
      prop_block_set_string(form_object(obj).props, id, std::nullopt);
  }
  // The object's free_string slots are freed as well and left at 0.
  for (int32_t& s : form_object(obj).free_string) prop_assign_string_slot(&s, std::nullopt);
}

// ---- generic accessors ----

void prop_get_int_push(Interp& in) {
  FormsState& fs = forms_of(in);
  // A whole word reads back signed; a narrower field (at most 16 bits wide
  // here) is never negative.
  vm_push_int(in, prop_field_value(*fs.props.block, fs.props.id));
}

void prop_set_from_int(Interp& in) {
  const PropDispatchState& s = forms_of(in).props;
  prop_set_field(*s.block, s.id, static_cast<uint32_t>(s.num));
}

void prop_set_flag(Interp& in) {
  const PropDispatchState& s = forms_of(in).props;
  prop_set_field(*s.block, s.id, s.num != 0);
}

void prop_get_string_push(Interp& in) {
  FormsState& fs = forms_of(in);
  const std::string_view s =
      fs.props.obj ? prop_block_string(*fs.props.block, fs.props.id) : tpl_string(in, *fs.props.block, fs.props.id);
  const std::string copy(s);  // the push may move the heap
  vm_push_bytes(in, copy.data(), static_cast<int32_t>(copy.size()));
}

void prop_set_string_value(Interp& in) {
  FormsState& fs = forms_of(in);
  const std::string_view v = fs.props.str.view();
  const int32_t r = fs.props.obj ? prop_block_set_string(*fs.props.block, fs.props.id, v)
                                 : tpl_update_string(in, *fs.props.block, fs.props.id, v);
  // A failed store is raised as fatal, not returned to the dispatcher.
  if (r != 0) vm_raise_fatal(in, ERR_NOT_ENOUGH_MEMORY);
}

void prop_refuse(Interp& in, ErrorCode code, bool fatal) {
  if (fatal)
    vm_raise_fatal(in, code);
  else
    vm_raise_error(in, code);
}

// ---- opcodes ----

// property_get_current: id -> the property of the current object.
void op_property_get_current(Interp& in) {
  uint8_t id = 0;
  if (!vm_fetch_u8(in, &id)) return;
  // A missing current object is refused here, before the id reaches the dispatcher.
  if (!object_current(in.text)) return vm_raise_error(in, ERR_INVALID_OBJECT_HANDLE);
  prop_get_by_handle(in, 0, id, true);
}

// property_get_handle: id depth; depth 0 pops the handle, depth n reads it n - 1 below
// the top and leaves it.
void op_property_get_handle(Interp& in) {
  uint8_t id = 0, depth = 0;
  if (!vm_fetch_u8(in, &id) || !vm_fetch_u8(in, &depth)) return;
  // Depth 0 and depth 1 both read the top entry, but only depth 0 pops it; depth 3 reads two
  // entries below the top.
  const int32_t at = depth == 0 ? 0 : depth - 1;
  if (!core_have(in, at + 1)) return;
  int64_t handle = 0;
  const bool ok = handle_at_depth(in, at, &handle);
  // The handle is popped before the error check, so the stack ends as the opcode promises even for
  // a bad handle.
  if (depth == 0) vm_pop(in);
  if (!ok) return vm_raise_error(in, ERR_INVALID_OBJECT_HANDLE);
  prop_get_by_handle(in, handle, id, false);
}

// property_set_current: value -> set the property of the current object.
void op_property_set_current(Interp& in) {
  uint8_t id = 0;
  if (!vm_fetch_u8(in, &id) || !core_have(in, 1)) return;
  const std::string value(lstr_view(vm_top(in)));
  vm_pop(in);
  Target t;
  // The object is already current, so the Target needs no resolve and pushes nothing.
  if (!(t.obj = object_current(in.text))) return vm_raise_error(in, ERR_INVALID_OBJECT_HANDLE);
  SetValue v;
  v.text = value;
  // With convert true, a value that is not a number raises the converter's error and sets nothing.
  set_dispatch(in, t, id, v, true);
}

// property_set_handle: handle value -> set the property of the handle's object; the
// value stays on the stack unless keep is 0.
void op_property_set_handle(Interp& in) {
  uint8_t id = 0, keep = 0;
  if (!vm_fetch_u8(in, &id) || !vm_fetch_u8(in, &keep) || !core_have(in, 2)) return;
  int64_t handle = 0;
  const bool ok = handle_at_depth(in, 1, &handle);
  const std::string value(lstr_view(vm_top(in)));
  vm_pop(in);
  vm_pop(in);
  // The value is pushed back before any error, so keep holds even when the handle is bad.
  if (keep) vm_push_bytes(in, value.data(), static_cast<int32_t>(value.size()));
  if (!ok) return vm_raise_error(in, ERR_INVALID_OBJECT_HANDLE);
  Target t;
  // allow_current is false, so handle 0 is invalid here.
  if (const ErrorCode e = resolve(in, forms_of(in).props, handle, false, &t); e != 0) return vm_raise_error(in, e);
  SetValue v;
  v.text = value;
  set_dispatch(in, t, id, v, true);
}

// with_object: depth; runs the next instruction (and any call it enters) with
// the handle's object current; the handle leaves the stack and a result
// takes its place.
void op_with_object(Interp& in) {
  uint8_t d = 0;
  if (!vm_fetch_u8(in, &d) || !core_have(in, d + 1)) return;
  int64_t handle = 0;
  if (!handle_at_depth(in, d, &handle)) return vm_raise_error(in, ERR_INVALID_OBJECT_HANDLE);
  const uint32_t high = static_cast<uint32_t>(handle >> kHandleTemplateShift);
  PropertyBlock rec;
  // A handle naming an existing template control is refused as needing a displayed object; other
  // high values are refused as invalid just below.
  if (handle > 0 && high != 0 && tpl_is_template(in, high) && tpl_read(in, high, handle & 0xFFFF, &rec))
    return vm_raise_error(in, ERR_REQUIRES_DISPLAYED_OBJECT);
  WindowObject* o = high == 0 ? obj_get(in.text, static_cast<int32_t>(handle)) : nullptr;
  if (!o) return vm_raise_error(in, ERR_INVALID_OBJECT_HANDLE);
  // This records where the handle sits, so the step's result can be found relative to it.
  const int32_t handle_pos = in.stack.top - d;
  WindowSave save;
  window_push_current(in.text, o, save);
  const int32_t depth0 = in.vm.frame_depth, target0 = in.vm.target_depth;
  step(in);
  while (in.vm.frame_depth > depth0 && in.vm.frame_depth > in.vm.target_depth) step(in);
  window_pop_current(in.text, save);
  if (in.vm.frame_depth <= target0 || in.vm.frame_depth < depth0) return;  // the macro was stopped
  // A result above the handle replaces it: with d 0, handle at 10 and result at 11, both are
  // popped and the result is pushed back at 10.
  if (in.stack.top > handle_pos) {
    const std::string result(lstr_view(vm_top(in)));
    vm_pop(in);
    vm_pop(in);
    vm_push_bytes(in, result.data(), static_cast<int32_t>(result.size()));
  } else if (in.stack.top == handle_pos) {
    // With no result, only the handle is popped.
    vm_pop(in);
  }
}
