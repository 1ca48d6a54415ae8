// Copying and pasting controls (see clip_controls.h).
#include "forms/clip_controls.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/handle_heap.h"
#include "base/messages.h"
#include "forms/designer.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/native.h"
#include "forms/obj_window.h"
#include "forms/objects.h"
#include "forms/prop_dispatch.h"
#include "forms/prop_table.h"
#include "forms/routing.h"
#include "forms/templates.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interpreter.h"
#include "macro/names.h"
#include "macro/stack.h"
#include "text/text_state.h"

namespace {

// Property ids this file reads and writes through value and store.
constexpr uint32_t kPropTabIndex = 38, kPropName = 28, kPropX = 40, kPropY = 41, kPropWidth = 39, kPropHeight = 36;

int32_t value(const WindowObject* o, uint32_t id) { return prop_field_value(form_object(o).props, id); }
int32_t value(const PropertyBlock& b, uint32_t id) { return prop_field_value(b, id); }
// The value is cast to uint32_t on the way in, so a negative int32_t goes into the field as its
// unsigned bit pattern.
void store(PropertyBlock& b, uint32_t id, int32_t v) { prop_set_field(b, id, static_cast<uint32_t>(v)); }

// Children that travel with their parent: not the parts of a combo box (a
// combo box makes them again) and not the objects the designer hides.
bool copied_child(const WindowObject* c) {
  // An object not in design mode passes whatever its design_visible says. Only an object in design
  // mode that is not design-visible is left out, along with any part.
  return !obj_is_part(c) && !(form_object(c).design_mode && !form_object(c).design_visible);
}

template <typename F>
void each_child(WindowObject* o, F f) {
  WindowObject* first = form_object(o).first_child;
  if (!first || o->type == kObjCombo) return;
  WindowObject* c = first;
  do {
    WindowObject* next = form_object(c).next;
    if (copied_child(c)) f(c);
    c = next;
  } while (c && c != first);
}

// Every object of a tree, in pre-order, into a list (walks below that
// change nothing read it instead of taking a callback each).
std::vector<WindowObject*> tree_of(TextState& ts, WindowObject* top, bool all) {
  // The callback returns 0 for each object and only appends it. The all flag is passed straight to
  // obj_visit_preorder.
  std::vector<WindowObject*> v;
  obj_visit_preorder(
      ts, top, &v,
      [](WindowObject* o, void* a) {
        static_cast<std::vector<WindowObject*>*>(a)->push_back(o);
        return 0;
      },
      all);
  return v;
}

// Compares case-insensitively, with '_' and '-' counted as equal. For example, "Cmd_1" matches
// "CMD-1", but names of different lengths never match.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c == '_' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// The number after `base` in `name` (case ignored), or -1 when the name does
// not start with the base or the rest is not a decimal number that fits.
int64_t number_after(std::string_view name, std::string_view base) {
  // The rest may have at most 9 characters, so n stays at or below 999999999. For example, with
  // base "label": "Label12" gives 12, "Label" gives -1 (nothing after the base), "Label1x" gives
  // -1, and "Label1234567890" gives -1.
  if (name.size() <= base.size() || name.size() - base.size() > 9) return -1;
  for (size_t i = 0; i < base.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != std::toupper(static_cast<unsigned char>(base[i])))
      return -1;
  int64_t n = 0;
  for (char c : name.substr(base.size())) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

void drop_name_index(WindowObject* top) {
  // Frees the top's cached name index and zeroes the handle. Callers do this after a name in that
  // tree changes or the tree gains an object.
  if (top && form_object(top).name_index) {
    hheap_free(static_cast<HeapHandle>(form_object(top).name_index));
    form_object(top).name_index = 0;
  }
}

// The form's control-name lookup serves free-standing forms only.
bool has_name_lookup(FormsState& fs, const WindowObject* top) {
  // When this is false, ctl_unique_name keeps any non-empty name without looking for a clash.
  return top && top->type == kObjForm && !form_object(top).mdi_form && !obj_is_frame_child(fs, top);
}

// ---- copy ------------------------------------------------------------------------------

// Appends the records of o's subtree; o's record number relative to `base`.
uint16_t add_records(WindowObject* o, size_t base, std::vector<ClipRecord>* out) {
  // o's record goes in before its children's, so records are in pre-order. Any child's relative
  // number is at least 1, which lets 0 in first mean "no child yet".
  const size_t at = out->size();
  ClipRecord r;
  r.block = form_object(o).props;
  r.block.type = static_cast<uint16_t>(o->type);
  // Links are cleared so a record with no children keeps child 0. The walk below sets them as
  // record numbers relative to base.
  r.block.next = r.block.child = r.block.link3 = 0;
  // A string is copied only for properties the template marks as strings for this type. Other
  // slots stay empty.
  for (size_t k = 0; k < kClipStringProps.size(); ++k)
    if (tpl_is_string_prop(static_cast<uint32_t>(o->type), kClipStringProps[k]))
      r.strings[k] = std::string(prop_block_string(form_object(o).props, kClipStringProps[k]));
  out->push_back(std::move(r));
  uint16_t first = 0, prev = 0;
  each_child(o, [&](WindowObject* c) {
    const uint16_t k = add_records(c, base, out);
    if (!first)
      first = k, (*out)[at].block.child = k;
    else
      (*out)[base + prev].block.next = k;
    (*out)[base + k].block.next = first;  // the ring closes on the first child
    prev = k;
  });
  return static_cast<uint16_t>(at - base);
}

// Whether an ancestor of o up to its top level is selected: o then goes
// with that ancestor's subtree.
bool ancestor_selected(const WindowObject* o) {
  for (const WindowObject* p = form_object(o).parent; p; p = form_object(p).parent) {
    // A selected part does not count. The walk stops after checking a form or frame, so nothing
    // above the top level is considered.
    if (form_object(p).selected && !obj_is_part(p)) return true;
    if (p->type == kObjForm || p->type == kObjFrame) break;
  }
  return false;
}

}  // namespace

bool clip_controls_allowed(FormsState& fs, const WindowObject* o) {
  // kObjForm..kObjSpin is the range of forms and controls here. The application form, the frame
  // object, frame children and the command line are turned away.
  return o && o->type >= kObjForm && o->type <= kObjSpin && o != obj_app_form(fs) && o != obj_frame_object(fs) &&
         !obj_is_frame_child(fs, o) && o != obj_command_line(fs);
}

int32_t clip_collect_controls(FormsState& fs, TextState& ts, std::vector<ClipObject>* out) {
  out->clear();
  WindowObject* cur = obj_owner_or_self(ts, object_current(ts));
  WindowObject* top = obj_top_level(cur);
  if (!top) return ERR_NOTHING_SELECTED;
  std::vector<WindowObject*> tops;
  for (WindowObject* o : tree_of(ts, top, false)) {
    if (obj_is_part(o)) continue;
    // The edit text is saved into the object before its record is built, so the copy holds what
    // was typed.
    if (o->type == kObjText || o->type == kObjCombo) obj_save_edit_text(fs, o);  // what was typed is its text
    // Only the topmost selected objects go into tops. A selected object under a selected ancestor
    // travels inside that ancestor's subtree.
    if (form_object(o).selected && !ancestor_selected(o)) tops.push_back(o);
  }
  if (tops.empty()) return ERR_NOTHING_SELECTED;
  // The selection's top-left corner; a selected form gives its own place.
  int32_t min_x = std::numeric_limits<int32_t>::max(), min_y = min_x;
  struct Corner {
    int32_t* x;
    int32_t* y;
  } corner{&min_x, &min_y};
  // The corner is taken over the same set of objects as tops, using their stored X and Y.
  obj_visit_preorder(
      ts, top, &corner,
      [](WindowObject* o, void* a) {
        if (obj_is_part(o) || !form_object(o).selected || ancestor_selected(o)) return 0;
        auto* c = static_cast<Corner*>(a);
        *c->x = std::min(*c->x, value(o, kPropX));
        *c->y = std::min(*c->y, value(o, kPropY));
        return o->type == kObjForm ? 1 : 0;
      },
      false);
  for (WindowObject* o : tops) {
    ClipObject obj;
    add_records(o, 0, &obj.records);
    PropertyBlock& b = obj.records[0].block;
    // Only each copied object's own top record is moved. Its children keep their positions within
    // it. For example, selected controls at X 1200 and X 1500 twips become 0 and 300 before
    // conversion.
    int32_t x = value(b, kPropX) - min_x, y = value(b, kPropY) - min_y;
    int32_t w = value(b, kPropWidth), h = value(b, kPropHeight);
    // A form's position and size stay in its own units. A control's are turned into pixels with
    // its container's scale, and make_object turns them back in the target container.
    if (o->type != kObjForm) {
      const int32_t unit = obj_container_unit(fs, o, kContainerScale);
      x = ctl_twips_to_pixels_x(fs, unit, x), y = ctl_twips_to_pixels_y(fs, unit, y);
      w = ctl_twips_to_pixels_x(fs, unit, w), h = ctl_twips_to_pixels_y(fs, unit, h);
    }
    store(b, kPropX, x), store(b, kPropY, y), store(b, kPropWidth, w), store(b, kPropHeight, h);
    out->push_back(std::move(obj));
  }
  return 0;
}

int32_t clip_copy_controls(Interp& in) {
  std::vector<ClipObject> objects;
  if (const int32_t r = clip_collect_controls(forms_of(in), in.text, &objects); r != 0) return r;
  const std::vector<uint8_t> block = clip_write_controls(objects);
  // clip_write_controls returns an empty block when the string area would pass the 16-bit offset
  // limit. That case is reported as not enough memory.
  if (block.empty()) return ERR_NOT_ENOUGH_MEMORY;
  return clip_put_controls(in, block);
}

// ---- naming and tab indexes ------------------------------------------------------------

void form_unique_name(Interp& in, WindowObject* form, std::optional<std::string_view> base_arg) {
  // An empty base argument counts as none.
  const std::string base(base_arg && !base_arg->empty() ? *base_arg : "form");
  int64_t n = 0;
  // n starts at 0, and names not starting with the base give -1, which max ignores. For example,
  // templates form1 and form3 plus a live Form2 give n = 3, so the name becomes form4.
  for (uint32_t i = name_next(in, base, 0, NF_TEMPLATE); i; i = name_next(in, base, i, NF_TEMPLATE))
    n = std::max(n, number_after(name_text(in, i), base));
  for (int32_t id = 1; id <= obj_last_id(in.text); ++id)
    if (const WindowObject* o = obj_get(in.text, id); o && o->type == kObjForm)
      n = std::max(n, number_after(prop_block_string(form_object(o).props, kPropName), base));
  prop_block_set_string(form_object(form).props, kPropName, base + std::to_string(n + 1));
  drop_name_index(form);
}

void ctl_unique_name(Interp& in, WindowObject* obj, std::optional<std::string_view> base_arg) {
  if (obj->type == kObjForm) return form_unique_name(in, obj, base_arg);
  WindowObject* top = obj_top_level(obj);
  const std::vector<WindowObject*> all = tree_of(in.text, top, true);
  const std::string name(prop_block_string(form_object(obj).props, kPropName));
  // An empty name is always replaced. A non-empty one is kept unless another non-part object of
  // the form other than the top has it under same_name.
  if (!name.empty()) {
    bool used = false;
    if (has_name_lookup(forms_of(in), top))
      for (const WindowObject* o : all)
        used = used || (o != obj && o != top && !obj_is_part(o) &&
                        same_name(prop_block_string(form_object(o).props, kPropName), name));
    if (!used) return;
  }
  const std::string base(base_arg && !base_arg->empty() ? *base_arg : obj_type_name(obj->type));
  int64_t n = 0;
  // The number is taken over every object of the tree, including the top and parts. For example,
  // with Text1 and Text2 present, a pasted Text1 becomes Text3.
  for (const WindowObject* o : all)
    n = std::max(n, number_after(prop_block_string(form_object(o).props, kPropName), base));
  prop_block_set_string(form_object(obj).props, kPropName, base + std::to_string(n + 1));
  drop_name_index(top);
}

void ctl_next_tab_index(TextState& ts, WindowObject* obj) {
  // A tab index of 0 is always renumbered. Otherwise it is kept only when no other object of the
  // form has it. For example, with others at 1, 2 and 5 and mine = 2, the result is 6.
  const int32_t mine = value(obj, kPropTabIndex);
  bool used = false;
  int32_t largest = 0;
  for (const WindowObject* o : tree_of(ts, obj_top_level(obj), true)) {
    if (o == obj) continue;
    used = used || value(o, kPropTabIndex) == mine;
    largest = std::max(largest, value(o, kPropTabIndex));
  }
  if (mine != 0 && !used) return;
  store(form_object(obj).props, kPropTabIndex, largest + 1);
}

// ---- paste -----------------------------------------------------------------------------

namespace {

// Holds the paste's state across make_object's recursion.
struct Paste {
  Interp& in;  // whose window table the objects go into
  std::span<const ClipRecord> recs{};
  bool keep_tabs = true;
  int32_t container_id = 0;
  // The container is kept as id plus serial rather than a pointer, so a closed container is
  // detected instead of being used.
  uint32_t container_serial = 0;
  // The container while it lives: handlers of the creation events may
  // close it.
  WindowObject* container() const {
    return obj_same(in.text, container_id, container_serial) ? obj_get(in.text, container_id) : nullptr;
  }
};

// Makes the object of record r under parent, then its children; the new
// object, or null with *err set (the failed object destroyed).
WindowObject* make_object(Paste& p, uint32_t r, WindowObject* parent, bool top, bool in_form, int32_t* err) {
  const ClipRecord& rec = p.recs[r];
  const bool form = rec.block.type == kObjForm;
  // A form record always goes under the application form, whatever parent is passed.
  WindowObject* obj = window_new_child(forms_of(p.in), p.in.text, form ? obj_app_form(forms_of(p.in)) : parent);
  if (!obj) {
    *err = ERR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  // The parent tree has just gained an object, so its cached name index is dropped.
  if (!form) drop_name_index(obj_top_level(obj));
  form_object(obj).props = rec.block;
  // Record-number links from the clipboard are cleared in the live block.
  form_object(obj).props.next = form_object(obj).props.child = form_object(obj).props.link3 = 0;
  obj->type = rec.block.type;
  // On failure, only this object is destroyed. Objects made before it stay, and the container, if
  // still alive, becomes current again.
  auto fail = [&](int32_t e) -> WindowObject* {
    *err = e;
    obj_destroy(p.in, obj);
    if (WindowObject* c = p.container()) window_set_current(p.in.text, c, 0);
    return nullptr;
  };
  for (size_t k = 0; k < kClipStringProps.size(); ++k) {
    const uint32_t id = kClipStringProps[k];
    // Each string field starts at 0 before its string, if any, is stored.
    prop_set_field(form_object(obj).props, id, 0);
    if (!rec.strings[k].empty() && tpl_is_string_prop(rec.block.type, id) &&
        prop_block_set_string(form_object(obj).props, id, rec.strings[k]) != 0)
      return fail(ERR_NOT_ENOUGH_MEMORY);
  }
  // Only the top control of each pasted object is converted from pixels back to twips, using the
  // new container's scale.
  if (top && !form) {
    FormsState& fs = forms_of(p.in);
    const int32_t unit = obj_container_unit(fs, obj, kContainerScale);
    PropertyBlock& b = form_object(obj).props;
    store(b, kPropX, ctl_pixels_to_twips_x(fs, unit, value(b, kPropX)));
    store(b, kPropY, ctl_pixels_to_twips_y(fs, unit, value(b, kPropY)));
    store(b, kPropWidth, ctl_pixels_to_twips_x(fs, unit, value(b, kPropWidth)));
    store(b, kPropHeight, ctl_pixels_to_twips_y(fs, unit, value(b, kPropHeight)));
  }
  // A form is always made in design mode. Other objects take their parent's design mode.
  form_object(obj).design_mode = form ? 1 : (parent ? form_object(parent).design_mode : 0);
  if (form) {
    form_unique_name(p.in, obj, std::nullopt);
  } else if (!in_form) {
    if (!p.keep_tabs) {
      // With keep_tabs off, zeroing the index makes ctl_next_tab_index give largest + 1.
      store(form_object(obj).props, kPropTabIndex, 0);
      ctl_next_tab_index(p.in.text, obj);
    }
    // The guard keeps an empty name empty. ctl_unique_name alone would give one.
    if (!prop_block_string(form_object(obj).props, kPropName).empty()) ctl_unique_name(p.in, obj, std::nullopt);
  }
  FormsState& fs = forms_of(p.in);
  // The native window is created before any child is made under the object.
  if (const int32_t e = native_ops(fs, obj).create(fs, obj); e != 0) return fail(e);
  if (const uint16_t first = rec.block.child) {
    // The reader checked that every ring closes within the object's records.
    uint16_t c = first;
    do {
      // Children of a form, or of anything inside one, are made with in_form set.
      if (!make_object(p, c, obj, false, in_form || form, err)) return nullptr;
      c = p.recs[c].block.next;
    } while (c != first);
  }
  return obj;
}

// Tab indexes are kept with a form among the records, or when none of the
// records' non-zero tab indexes is taken in the container's form.
bool keep_tab_indexes(TextState& ts, std::span<const ClipObject> objects, WindowObject* container) {
  // Zero tab indexes are never collected, so objects at 0 cause no clash. For example, records at
  // 1 and 2 against a form holding only 3 are kept.
  std::vector<int32_t> wanted;
  for (const ClipObject& o : objects)
    for (const ClipRecord& r : o.records) {
      if (r.block.type == kObjForm) return true;
      if (const int32_t t = value(r.block, kPropTabIndex)) wanted.push_back(t);
    }
  for (const WindowObject* o : tree_of(ts, obj_top_level(container), true))
    if (std::find(wanted.begin(), wanted.end(), value(o, kPropTabIndex)) != wanted.end()) return false;
  return true;
}

}  // namespace

int32_t clip_paste_controls(FormsState& fs, std::span<const ClipObject> objects) {
  Interp& in = interp_of(fs);
  TextState& ts = in.text;
  WindowObject* cur = obj_owner_or_self(ts, object_current(ts));
  if (!cur) return ERR_NOT_ALLOWED_ON_OBJECT;
  // A form, picture or group takes the paste itself. Any other object passes it to its parent.
  const bool holds = cur->type == kObjForm || cur->type == kObjPicture || cur->type == kObjGroup;
  WindowObject* container = holds ? cur : form_object(cur).parent;
  if (!container) return ERR_NOT_ALLOWED_ON_OBJECT;
  Paste p{.in = in};
  p.container_id = container->handle;
  p.container_serial = container->serial;
  p.keep_tabs = keep_tab_indexes(ts, objects, container);
  for (const ClipObject& o : objects) {
    if (o.records.empty()) continue;
    // Checked for each object, because the create events of the previous one may have closed the
    // container.
    WindowObject* into = p.container();
    if (!into) return 0;  // a creation handler closed it: nowhere to go on
    p.recs = o.records;
    int32_t err = 0;
    WindowObject* obj = make_object(p, 0, into, true, false, &err);
    // On an error, the objects pasted earlier stay in place and selected.
    if (err) return err;
    // The new object is marked selected, given grab handles, flagged changed and made current
    // before its create events are sent.
    form_object(obj).selected = 1;
    obj_draw_grab_handles(fs, obj);
    obj_tree_set_design_changed(ts, obj, 1);
    window_make_current_redraw(ts, obj);
    obj_send_create_events(fs, obj, nullptr);
  }
  return 0;
}

// ---- built-ins -------------------------------------------------------------------------

namespace {

// copy_controls: [one argument, ignored].
void bi_copy_controls(Interp& in) {
  int32_t n = 0;
  // Accepts zero or one argument and drops it unread.
  if (!bi_count(in, 0, 1, &n)) return;
  core_drop(in, n);
  if (!clip_controls_allowed(forms_of(in), obj_owner_or_self(in.text, object_current(in.text))))
    return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  vm_set_rc(in, clip_copy_controls(in));
}

// unique_control_name: [base name].
void bi_unique_control_name(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  std::optional<std::string> base;
  // A blank-only argument strips to empty, which ctl_unique_name treats like no base.
  if (n == 1) base = std::string(bi_strip_blanks(bi_arg(in, n, 0)));
  core_drop(in, n);
  WindowObject* o = obj_owner_or_self(in.text, object_current(in.text));
  if (!o || o->type < kObjForm || o->type > kObjSpin) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  if (base) {
    ctl_unique_name(in, o, std::string_view(*base));
  } else {
    ctl_unique_name(in, o, std::nullopt);
  }
}

// renumber_tab_index.
void bi_renumber_tab_index(Interp& in) {
  // Takes no arguments. It renumbers only when the current object's tab index is 0 or shared.
  WindowObject* o = obj_owner_or_self(in.text, object_current(in.text));
  if (!o || o->type < kObjForm || o->type > kObjSpin) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  ctl_next_tab_index(in.text, o);
}

// Binds each built-in's name to its handler.
constexpr OpcodeBinding kClipControlOpcodes[] = {
    {opcode_slot("copy_controls"), bi_copy_controls},
    {opcode_slot("unique_control_name"), bi_unique_control_name},
    {opcode_slot("renumber_tab_index"), bi_renumber_tab_index},
};

}  // namespace

BindResult clip_controls_register_opcodes(OpcodeDispatch& d) {
  // Registers the three built-ins in the Forms layer.
  return opcodes_register(d, Layer::Forms, kClipControlOpcodes);
}
