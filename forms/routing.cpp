// Object tree walks, the binding search and object events (see routing.h).
#include "forms/routing.h"

#include "forms/form_resource.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "base/handle_heap.h"
#include "base/le.h"
#include "forms/ctl_layout.h"
#include "forms/forms_state.h"
#include "forms/objects.h"
#include "forms/prop_dispatch.h"
#include "forms/prop_table.h"
#include "macro/code_cache.h"
#include "macro/command_exec.h"
#include "macro/event_tables.h"
#include "macro/form_port.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/key_dispatch.h"
#include "macro/key_input.h"
#include "macro/names.h"

namespace {

// Looked up each time: a module loaded later may define the table.
int32_t named_table(Interp& in, const char* name) { return static_cast<int32_t>(name_find(in, name, NF_EVENT_TABLE)); }

// Runs a binding with target as the current window and then restores the previous window. The high
// 16 bits name a module whose code image holds the entry given by the low 16 bits; with no module,
// the whole value is a command index.
void run_binding(Interp& in, WindowObject* target, uint32_t binding, std::span<const std::string_view> args) {
  WindowSave save;
  window_push_current(in.text, target, save);
  if (const uint32_t module = binding >> 16; module != 0) {
    // The module runs only when its name is valid as a module and its data loads; otherwise the
    // binding does nothing.
    if ((name_is_valid(in, module) & NF_MODULE) && name_load_data(in, module) == 0)
      vm_call_image(in, {name_block(in, module), name_entry(in, module)->size}, static_cast<uint16_t>(binding & 0xFFFF),
                    args);
  } else {
    vm_call_index(in, static_cast<int32_t>(binding), args);
  }
  window_pop_current(in.text, save);
}

// With all set every object is visited; otherwise a design-mode object that is not design-visible
// is skipped together with its subtree.
bool visible_in_walk(const WindowObject* o, bool all) {
  return all || !(form_object(o).design_mode && !form_object(o).design_visible);
}

template <typename F>
void for_children(TextState& ts, WindowObject* obj, F f) {
  // Children form a ring through next; they are gathered first so a callback that changes the ring
  // does not change this walk.
  WindowObject* first = form_object(obj).first_child;
  if (!first) return;
  std::vector<WindowObject*> kids;
  // A damaged ring stops at the table's size.
  const size_t cap = static_cast<size_t>(window_table_count(ts));
  WindowObject* c = first;
  do {
    kids.push_back(c);
    c = form_object(c).next;
  } while (c && c != first && kids.size() <= cap);
  for (WindowObject* k : kids) f(k);
}

// A chain of event tables from `table` (sign ignored), at most 20: 0 with
// the binding found (0 none), or a lookup's negative code.
int32_t search_chain(Interp& in, int32_t table, EventCode event, uint32_t* binding) {
  table = std::abs(table);
  *binding = 0;
  // The walk goes through at most kChainLimit tables, stopping at 0 or at a value that is not a
  // table.
  for (int i = 0; i < kChainLimit && table != 0 && evtab_is_table(in, table); ++i) {
    const int32_t r = evtab_lookup(in, event, binding, table);
    // A negative lookup result ends the search; a found non-zero binding is returned; otherwise
    // the parent table is tried.
    if (r < 0) return r;
    if (r == 0 && *binding != 0) return 0;
    *binding = 0;
    table = evtab_parent(in, table, 0, false);
  }
  return 0;
}

bool char_event(EventCode event) {
  const int32_t k = event_to_key_index(event);
  // Key indexes 27 to 128 always count as characters; higher ones count only when the event maps
  // to a character.
  return (k >= 27 && k <= 128) || (k > 128 && event_to_char(event) != 0);
}

// 0 found, 1 none, negative error.
int32_t search_object_chains(Interp& in, WindowObject* t, EventCode event, uint32_t* binding, bool own) {
  // The object's own table is searched first unless own is false; the second table is always
  // searched.
  if (own) {
    if (int32_t r = search_chain(in, prop_field_value(form_object(t).props, Prop::EventTable), event, binding); r < 0)
      return r;
    if (*binding) return 0;
  }
  if (int32_t r = search_chain(in, prop_field_value(form_object(t).props, Prop::EventTable2), event, binding); r < 0)
    return r;
  return *binding ? 0 : 1;
}

// Searches the object's tables, then view bindings, the top-level form's tables, the list table
// and the dialog manager table, in that order; returns 0 found, 1 none, negative error.
int32_t find_control_binding(FormsState& fs, WindowObject* obj, WindowObject** target, EventCode event,
                             uint32_t* binding, bool skip_own, int32_t mode, bool no_manager) {
  Interp& in = interp_of(fs);
  // The target starts as the object's owner, or the object itself, so a part's events go to the
  // control it belongs to.
  WindowObject* t = obj_owner_or_self(in.text, obj);
  *target = t;
  WindowObject* frame = obj_frame_object(fs);
  // Mode 2 and above skip the object's own tables.
  if (mode < 2) {
    const int32_t r = search_object_chains(in, t, event, binding, !skip_own);
    if (r <= 0) return r;
  }
  WindowObject* top = nullptr;
  // The events listed first are never looked up beyond the object. Resize goes on only for
  // children of the frame. Create2 and Destroy2 of a form skip the view and top-level searches;
  // for other objects they go on only under the frame.
  switch (event) {
    case kEvOnChange:
    case kEvOnTimer:
    case kEvOnPaint:
    case kEvOnCreate:
    case kEvOnDestroy:
    case kEvOnChange2:
      return 1;
    case kEvOnResize:
      if (form_object(t).parent != frame || !frame) return 1;
      break;
    case kEvOnCreate2:
    case kEvOnDestroy2:
      if (t->type == kObjForm)
        top = t;
      else if (form_object(t).parent != frame || !frame)
        return 1;
      break;
    default:
      break;
  }
  if (!top) {
    WindowObject* vt = t;
    // A view binding found (1) carries its own target.
    const int32_t v = obj_find_view_binding(fs, t, &vt, event, binding, mode);
    if (v < 0) return v;
    if (v == 1) {
      *target = vt;
      return 0;
    }
    top = obj_top_level(t);
    // The top-level form's tables are searched only when the object has a parent.
    if (form_object(t).parent && top) {
      const int32_t r = search_object_chains(in, top, event, binding, true);
      if (r <= 0) return r;
    }
  }
  // Lists and combo boxes keep their keys in a table of their own, which
  // serves them on MDI child forms as on free ones.
  if (!no_manager && (t->type == kObjList || t->type == kObjCombo)) {
    if (const int32_t l = named_table(in, "-ainh-dlg-list"); l > 0) {
      if (int32_t r = search_chain(in, l, event, binding); r < 0) return r;
      if (*binding) return 0;
    }
  }
  // The manager table serves only forms that are not direct children of the frame.
  if (!no_manager && top && top->type == kObjForm && form_object(top).parent != frame) {
    const int32_t m = named_table(in, "-ainh-dlg-manager");
    if (m > 0) {
      if (int32_t r = search_chain(in, m, event, binding); r < 0) return r;
      if (*binding) return 0;
    }
  }
  return 1;
}

}  // namespace

// A runner set here handles every raised event; with none, bindings run through run_binding.
void obj_set_event_runner(FormsState& fs, ObjEventRunner runner) { fs.event_runner = runner; }

// ---- walks ----

int32_t obj_visit_preorder(TextState& ts, WindowObject* obj, void* arg, ObjVisit cb, bool all) {
  // A non-zero callback result stops the walk and is returned; the object is visited before its
  // children.
  if (!obj || !visible_in_walk(obj, all)) return 0;
  if (int32_t r = cb(obj, arg)) return r;
  int32_t result = 0;
  for_children(ts, obj, [&](WindowObject* c) {
    if (!result) result = obj_visit_preorder(ts, c, arg, cb, all);
  });
  return result;
}

// Children are visited first; the object's callback runs only when no child stopped the walk.
int32_t obj_visit_postorder(TextState& ts, WindowObject* obj, void* arg, ObjVisit cb, bool all) {
  if (!obj || !visible_in_walk(obj, all)) return 0;
  int32_t result = 0;
  for_children(ts, obj, [&](WindowObject* c) {
    if (!result) result = obj_visit_postorder(ts, c, arg, cb, all);
  });
  return result ? result : cb(obj, arg);
}

// Children are visited in ascending TabIndex, each subtree before the next sibling; the first
// non-zero result ends the walk.
int32_t obj_visit_tab_order(TextState& ts, WindowObject* obj, void* arg, ObjVisit cb, bool all) {
  if (!obj || !visible_in_walk(obj, all)) return 0;
  if (int32_t r = cb(obj, arg)) return r;
  std::vector<WindowObject*> kids;
  for_children(ts, obj, [&](WindowObject* c) {
    if (visible_in_walk(c, all)) kids.push_back(c);
  });
  // Stable: equal tab indexes keep ring order.
  std::stable_sort(kids.begin(), kids.end(), [](const WindowObject* a, const WindowObject* b) {
    return prop_field_value(form_object(a).props, Prop::TabIndex) <
           prop_field_value(form_object(b).props, Prop::TabIndex);
  });
  for (WindowObject* k : kids)
    if (int32_t r = obj_visit_tab_order(ts, k, arg, cb, all)) return r;
  return 0;
}

// Sets the flag on every object of the subtree, design-hidden ones included.
void obj_tree_set_design_changed(TextState& ts, WindowObject* obj, uint8_t value) {
  obj_visit_preorder(
      ts, obj, &value,
      [](WindowObject* o, void* a) {
        form_object(o).design_changed = *static_cast<uint8_t*>(a);
        return 0;
      },
      true);
}

// True when any object of the subtree has the flag; the walk stops at the first one.
bool obj_tree_design_changed(TextState& ts, WindowObject* obj) {
  return obj_visit_preorder(
             ts, obj, nullptr, [](WindowObject* o, void*) { return form_object(o).design_changed ? 1 : 0; }, true) != 0;
}

void obj_tree_set_design_mode(TextState& ts, WindowObject* obj, uint8_t value) {
  obj_visit_preorder(
      ts, obj, &value,
      [](WindowObject* o, void* a) {
        form_object(o).design_mode = *static_cast<uint8_t*>(a);
        return 0;
      },
      true);
}

// The query has '_' turned into '-' and is compared without case; object names are not folded. Ids
// start at 1, only types 1 to 18 count, and the lowest id that matches wins.
WindowObject* obj_find_by_name(TextState& ts, std::string_view name) {
  std::string dash(name);
  std::replace(dash.begin(), dash.end(), '_', '-');
  for (int32_t id = 1; id < window_table_count(ts); ++id) {
    WindowObject* o = object_record(ts, id);
    if (!o || o->type < 1 || o->type > 18) continue;
    const std::string_view n = prop_block_string(form_object(o).props, Prop::Name);
    if (n.size() == dash.size() && std::equal(n.begin(), n.end(), dash.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
        }))
      return o;
  }
  return nullptr;
}

// ---- control names of a form ----

namespace {

// The block starts with 16 chain heads of 4 bytes; entries follow them, so offset 0 marks the end
// of a chain.
constexpr uint32_t kNameChains = 16;
constexpr uint32_t kNameChainBytes = kNameChains * 4;

// Names compare without case and with '_' equal to '-'.
char name_fold(char c) { return c == '_' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool same_control_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return name_fold(x) == name_fold(y); });
}

// An entry: next entry's offset, control id, the name's length and bytes,
// padded to a multiple of 4.
uint32_t name_entry_bytes(size_t length) { return static_cast<uint32_t>(length + 15) & ~3u; }

struct NameTableBuild {
  WindowObject* form;
  std::vector<uint8_t>* block;  // null: the first walk only sums the sizes
  // Entries start after the chain heads.
  uint32_t bytes = kNameChainBytes;
};

int32_t enter_control_name(WindowObject* o, void* arg) {
  auto* b = static_cast<NameTableBuild*>(arg);
  // The form itself, parts and unnamed controls get no entry.
  if (o == b->form || obj_is_part(o)) return 0;
  const std::string_view name = prop_block_string(form_object(o).props, Prop::Name);
  if (name.empty()) return 0;
  // Both walks advance the offset the same way, so the sizing pass gives the exact block size.
  const uint32_t at = b->bytes;
  b->bytes += name_entry_bytes(name.size());
  if (!b->block) return 0;
  uint8_t* p = b->block->data();
  // The new entry is pushed at the front of the chain the name's hash picks: it links to the old
  // head, and the head then points to it.
  uint8_t* head = p + 4 * static_cast<uint32_t>(obj_name_hash(name));
  le::put_u32(p + at, le::get_u32(head));
  le::put_u32(p + at + 4, static_cast<uint32_t>(o->handle));
  le::put_u32(p + at + 8, static_cast<uint32_t>(name.size()));
  // '_' is stored as '-', matching the folding used when names are compared.
  for (size_t i = 0; i < name.size(); ++i) p[at + 12 + i] = static_cast<uint8_t>(name[i] == '_' ? '-' : name[i]);
  le::put_u32(head, at);
  return 0;
}

// Only a top-level form that is neither MDI nor a child of the frame has a name table.
bool free_standing_form(FormsState& fs, const WindowObject* top) {
  return top && top->type == kObjForm && !form_object(top).mdi_form && !obj_is_frame_child(fs, top);
}

// The id the form's table gives the name: > 0, or 0 when none.
int32_t look_up_control(const WindowObject* form, std::string_view name, uint8_t bucket, int32_t excluded) {
  // A form whose table was never built finds nothing.
  const uint8_t* p = hheap_data(static_cast<HeapHandle>(form_object(form).name_index));
  if (!p) return 0;
  for (uint32_t at = le::get_u32(p + 4 * (bucket % kNameChains)); at != 0; at = le::get_u32(p + at)) {
    const int32_t id = static_cast<int32_t>(le::get_u32(p + at + 4));
    const std::string_view entry(reinterpret_cast<const char*>(p + at + 12), le::get_u32(p + at + 8));
    // The excluded id is passed over, so a control can find another of its own name.
    if (id != excluded && same_control_name(entry, name)) return id;
  }
  return 0;
}

}  // namespace

// Frees any old table, sizes the new one with a first walk, fills it with a second and stores the
// heap handle. On allocation failure the form is left with no table.
int32_t form_build_name_hash(TextState& ts, WindowObject* form) {
  if (form_object(form).name_index) {
    hheap_free(static_cast<HeapHandle>(form_object(form).name_index));
    form_object(form).name_index = 0;
  }
  NameTableBuild sizes{form, nullptr};
  obj_visit_preorder(ts, form, &sizes, enter_control_name, true);
  // Zero-filled, so every chain head starts empty.
  std::vector<uint8_t> block(sizes.bytes, 0);
  NameTableBuild fill{form, &block};
  obj_visit_preorder(ts, form, &fill, enter_control_name, true);
  const HeapHandle h = hheap_alloc(block.data(), static_cast<uint32_t>(block.size()));
  if (h == HeapHandle::none) return ERR_INTERPRETER_OUT_OF_MEMORY;
  form_object(form).name_index = static_cast<int32_t>(h);
  return 0;
}

int32_t form_find_control_by_name(Interp& in, std::string_view name, uint8_t bucket, int32_t excluded) {
  TextState& ts = in.text;
  WindowObject* top = obj_top_level(object_current(ts));
  // Controls on any other kind of form are never found (0).
  if (!free_standing_form(forms_of(in), top)) return 0;
  // The table is built on the first lookup.
  if (!form_object(top).name_index)
    if (const int32_t r = form_build_name_hash(ts, top); r != 0) return r;
  const int32_t id = look_up_control(top, name, bucket, excluded);
  // A control closed since the table was built leaves its entry behind.
  if (id > 0 && obj_top_level(object_record(ts, id)) != top) {
    if (const int32_t r = form_build_name_hash(ts, top); r != 0) return r;
    return look_up_control(top, name, bucket, excluded);
  }
  return id;
}

// ---- event tables named after objects ----

namespace {
// Object names keep '-' where macros write '_'.
bool same_name(std::string_view object_name, std::string_view name) {
  // Only the macro-side name has '_' folded; an empty object name never matches.
  std::string n(name);
  std::replace(n.begin(), n.end(), '_', '-');
  return !object_name.empty() && name_equal(object_name, n, 0);
}

struct AttachTarget {
  std::string_view control;
  int32_t table;
};
// Returns 1 on the first match, so the walk gives the table only to the first object with that
// name in preorder.
int32_t attach_to_named(WindowObject* o, void* arg) {
  const auto* t = static_cast<const AttachTarget*>(arg);
  if (!same_name(prop_block_string(form_object(o).props, Prop::Name), t->control)) return 0;
  prop_set_field(form_object(o).props, Prop::EventTable, static_cast<uint32_t>(t->table));
  return 1;
}
}  // namespace

// The name is a form name or "form.control". Every object matching the form part is affected:
// without a control part its own table is set, otherwise the first matching object in its subtree.
void obj_attach_event_table(TextState& ts, std::string_view name, int32_t table) {
  const size_t dot = name.find('.');
  // Without a dot the whole name is the form part and the control part is empty.
  const std::string_view form = name.substr(0, dot);
  AttachTarget target{dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1), table};
  for (int32_t id = 1; id <= obj_last_id(ts); ++id) {
    WindowObject* o = obj_get(ts, id);
    if (!o || !same_name(prop_block_string(form_object(o).props, Prop::Name), form)) continue;
    if (target.control.empty())
      prop_set_field(form_object(o).props, Prop::EventTable, static_cast<uint32_t>(table));
    else
      obj_visit_preorder(ts, o, &target, attach_to_named, true);
  }
}

void form_event_table_made(Interp& in, std::string_view name, int32_t table) {
  // Only a positive table is attached.
  if (table > 0) obj_attach_event_table(in.text, name, table);
}

// Gives objects the event table named after them: "form" for the top-level object, "form.control"
// for a named control. An object with no such table keeps the one it has.
void obj_attach_tables_by_name(Interp& in, WindowObject* o) {
  if (!o) return;
  WindowObject* top = obj_top_level(o);
  const std::string form(top ? prop_block_string(form_object(top).props, Prop::Name) : std::string_view());
  if (form.empty()) return;
  auto attach = [&in, &form, top](WindowObject* c) {
    std::string n = form;
    if (c != top) {
      const std::string_view own = prop_block_string(form_object(c).props, Prop::Name);
      if (own.empty()) return;
      n += '.';
      n += own;
    }
    if (const uint32_t t = name_find(in, n, NF_EVENT_TABLE)) prop_set_field(form_object(c).props, Prop::EventTable, t);
  };
  // For a control only that control is looked up.
  if (o != top) return attach(o);
  // A form named anew: its own table and every named control's.
  obj_visit_preorder(
      in.text, top, &attach,
      [](WindowObject* c, void* fn) {
        (*static_cast<decltype(attach)*>(fn))(c);
        return 0;
      },
      true);
}

// ---- the binding search ----

int32_t obj_find_binding(FormsState& fs, WindowObject* obj, WindowObject** target, EventCode event, uint32_t* binding,
                         bool skip_own, int32_t mode, bool no_manager) {
  // What the search leaves as pending becomes the current tables after it.
  KeyInput& keys = *interp_of(fs).keys;
  const int32_t r = obj_look_up_binding(fs, keys, obj, target, event, binding, skip_own, mode, no_manager);
  keys.tables.current = keys.tables.pending;
  return r;
}

int32_t obj_look_up_binding(FormsState& fs, KeyInput& keys, WindowObject* obj, WindowObject** target, EventCode event,
                            uint32_t* binding, bool skip_own, int32_t mode, bool no_manager) {
  // The pending tables start as the current ones, and the selection flag is cleared for each
  // search.
  keys.dispatch.selection_binding = false;
  keys.tables.pending = keys.tables.current;
  *binding = 0;
  *target = obj;
  int32_t r = 1;
  // In design mode the owner is the target. Create2 and Destroy2 try its second table first; any
  // event not found there goes to the design-edit table, with 1 when that has nothing either.
  if (form_object(obj).design_mode) {
    Interp& in = interp_of(fs);
    *target = obj_owner_or_self(in.text, obj);
    if (event == kEvOnCreate2 || event == kEvOnDestroy2) {
      r = search_chain(in, prop_field_value(form_object((*target)).props, Prop::EventTable2), event, binding);
      if (r == 0 && *binding)
        r = 0;
      else if (r == 0)
        r = 1;
    }
    if (r == 1) {
      r = search_chain(in, named_table(in, "-ainh-dlg-edit"), event, binding);
      if (r == 0 && !*binding) r = 1;
    }
  } else {
    r = find_control_binding(fs, obj, target, event, binding, skip_own, mode, no_manager);
  }
  return r;
}

// Finds a binding in the defaults table and a view's table: 1 found with target set, 0 none,
// negative error.
int32_t obj_find_view_binding(FormsState& fs, WindowObject* obj, WindowObject** target, EventCode event,
                              uint32_t* binding, int32_t mode) {
  Interp& in = interp_of(fs);
  (void)mode;
  WindowObject* frame = obj_frame_object(fs);
  const int32_t defaults = in.default_keys_index;
  *binding = 0;
  // Close is looked up only for direct children of the frame.
  if (event == kEvOnClose && (!frame || form_object(obj).parent != frame)) return 0;
  // The frame itself answers only InitMenu, from the defaults table, aimed at its first child when
  // it has one.
  if (obj == frame) {
    if (event != kEvOnInitMenu) return 0;
    if (evtab_lookup(in, event, binding, defaults) != 0 || *binding == 0) return 0;
    *target = form_object(frame).first_child ? form_object(frame).first_child : obj;
    return 1;
  }
  WindowObject* top_editor = frame ? form_object(frame).first_child : nullptr;
  const bool cmdline = obj == obj_command_line(fs);
  bool text_box = false, editor = false;
  int32_t table = 0;
  // The command line uses the top editor buffer's table, or acts as a text box on the defaults
  // when that editor is missing, hidden or has no view.
  if (cmdline) {
    if (!top_editor || (top_editor->flags & kWinHidden) || !top_editor->view) {
      text_box = true;
      table = defaults;
    } else {
      table = top_editor->view->buffer ? top_editor->view->buffer->locals.event_table : 0;
    }
  } else if (obj->view && obj->display_mode == 3) {
    editor = true;
    table = obj->view->buffer ? obj->view->buffer->locals.event_table : 0;
  } else if (obj->type == kObjText) {
    const WindowObject* owner = obj->owner ? obj_get(interp_of(fs).text, obj->owner) : nullptr;
    if (owner && prop_get_field(form_object(owner).props, Prop::Style) == 2) return 0;  // a drop-down list's edit part
    text_box = true;
    table = defaults;
  } else {
    return 0;
  }
  // Both tables are searched in one lookup.
  const int32_t r = evtab_lookup2(in, event, binding, defaults, table);
  if (r < 0) return r;
  const bool is_char = char_event(event);
  bool command0 = false;
  // With nothing bound, character events go on with pending command 0. Editors and the command
  // line mark the key as not defined (except on mouse moves) and return none; other objects just
  // return none.
  if (*binding == 0) {
    if (is_char) {
      evtab_set_pending_command(in, 0, defaults);
      command0 = true;
    } else if (editor || cmdline) {
      if (event != kEvMouseMove)
        evtab_set_pending_command(in, static_cast<uint32_t>(in.key_not_defined_index), defaults);
      return 0;
    } else {
      return 0;
    }
  } else if (*binding == static_cast<uint32_t>(in.key_not_defined_index)) {
    *binding = 0;
    return 0;
  } else if (*binding < 0x10000) {
    const uint32_t flags = name_command_flags(in, *binding);
    if (text_box && !cmdline && !(flags & 0x800)) {
      if (!is_char) {
        *binding = 0;
        return 0;
      }
      *binding = 0;
      evtab_set_pending_command(in, 0, defaults);
      command0 = true;
    } else if (editor && frame && form_object(obj).parent && form_object(obj).parent != frame && !(flags & 0x2000) &&
               !(event >= kEvScrollFirst && event <= kEvScrollLast)) {
      *binding = 0;
      return 0;
    }
  }
  // A mouse move that reached command 0 is treated as unbound.
  if (command0 && event == kEvMouseMove) return 0;
  uint32_t replaced = 0;
  // A selection binding may replace the one found.
  if (key_selection_binding(in, obj, event, mode, &replaced)) *binding = replaced;
  *target = obj;
  return 1;
}

// ---- events ----

bool obj_raise_event(FormsState& fs, WindowObject* obj, EventCode event, std::span<const std::string_view> args) {
  if (!obj || form_is_loading(fs)) return false;  // a template being applied raises nothing
  WindowObject* target = obj;
  uint32_t binding = 0;
  // The search uses mode 1, includes the object's own tables and allows the manager tables; no
  // binding means the event is not raised.
  if (obj_find_binding(fs, obj, &target, event, &binding, false, 1, false) != 0 || binding == 0) return false;
  // As the event-handler call does: the handler reads its own event, and no
  // integer arguments left by an earlier key.
  KeyDispatch& d = interp_of(fs).keys->dispatch;
  d.last_event = event;
  d.key_arg_count = 0;
  if (ObjEventRunner run = fs.event_runner)
    run(target, event, binding, args);
  else
    run_binding(interp_of(fs), target, binding, args);
  return true;
}

bool obj_raise_resize(FormsState& fs, WindowObject* obj, bool moved) {
  // The resize handler gets "1" when the object moved and "0" when it did not.
  const std::string_view flag[1] = {moved ? "1" : "0"};
  return obj_raise_event(fs, obj, kEvOnResize, flag);
}

namespace {

// The serial goes with the id so a closed object whose id has been reused is not taken for the old
// one.
struct Named {
  int32_t id;
  uint32_t serial;
};

// Ids are collected before any event runs, because handlers may close objects during the walk.
std::vector<Named> postorder_ids(TextState& ts, WindowObject* obj, bool all) {
  std::vector<Named> out;
  obj_visit_postorder(
      ts, obj, &out,
      [](WindowObject* o, void* a) {
        static_cast<std::vector<Named>*>(a)->push_back({o->handle, o->serial});
        return 0;
      },
      all);
  return out;
}

}  // namespace

// Children get their events before their parents, and objects hidden in design mode are left out.
// Each object gets them once, marked by kWinCreateEvents. Outside design mode and with args,
// Create is raised, then Resize not-moved and moved, stopping if the object is gone; Create2
// always follows for an object still there.
void obj_send_create_events(FormsState& fs, WindowObject* obj, const std::span<const std::string_view>* args) {
  for (const Named& n : postorder_ids(interp_of(fs).text, obj, false)) {
    WindowObject* o = obj_get(interp_of(fs).text, n.id);
    if (!o || o->serial != n.serial || obj_is_part(o) || (o->flags & kWinCreateEvents)) continue;
    o->flags |= kWinCreateEvents;
    if (!form_object(o).design_mode && args) {
      obj_raise_event(fs, o, kEvOnCreate, *args);
      if (!obj_same(interp_of(fs).text, n.id, n.serial)) continue;
      bool gone = false;
      for (int32_t flag = 0; flag <= 1 && !gone; ++flag) {
        obj_raise_resize(fs, o, flag != 0);
        gone = !obj_same(interp_of(fs).text, n.id, n.serial);
      }
      if (gone) continue;
    }
    obj_raise_event(fs, o, kEvOnCreate2);
  }
}

// Events are sent only while a macro is running. Every object of the tree, children first, gets
// Destroy outside design mode, then Destroy2 if it still exists.
void obj_send_destroy_events(Interp& in, WindowObject* obj) {
  FormsState& fs = forms_of(in);
  if (in.vm.frame_depth <= in.vm.target_depth) return;  // no macro runs
  for (const Named& n : postorder_ids(in.text, obj, true)) {
    WindowObject* o = obj_get(in.text, n.id);
    if (!o || o->serial != n.serial || obj_is_part(o)) continue;
    if (!form_object(o).design_mode) obj_raise_event(fs, o, kEvOnDestroy);
    if (obj_same(in.text, n.id, n.serial)) obj_raise_event(fs, o, kEvOnDestroy2);
  }
}

// Only on forms not directly under the frame. The object takes the default look when it acts as a
// button (a command, or an image with no picture but a caption); otherwise the first command
// marked Default takes it, and the one shown now loses it.
void obj_default_button_focus(FormsState& fs, WindowObject* obj) {
  WindowObject* form = obj ? obj_top_level(obj) : nullptr;
  if (!form || form->type != kObjForm || form_object(form).parent == obj_frame_object(fs)) return;
  struct Buttons {
    WindowObject* marked = nullptr;  // default property set
    WindowObject* shown = nullptr;   // drawn as the default now
  } b;
  obj_visit_preorder(
      interp_of(fs).text, form, &b,
      [](WindowObject* o, void* a) {
        auto* s = static_cast<Buttons*>(a);
        if (o->type != kObjCommand && o->type != kObjImage) return 0;
        if (o->type == kObjCommand && !s->marked && prop_get_field(form_object(o).props, Prop::Default)) s->marked = o;
        if (form_object(o).shows_default && !s->shown) s->shown = o;
        return 0;
      },
      true);
  const bool acts_as_button = obj->type == kObjCommand ||
                              (obj->type == kObjImage && prop_get_field(form_object(obj).props, Prop::Picture) == 0 &&
                               !prop_block_string(form_object(obj).props, Prop::Caption).empty());
  WindowObject* want = acts_as_button ? obj : b.marked;
  if (want == b.shown) return;
  if (b.shown) obj_set_default_look(fs, b.shown, false);
  if (want) obj_set_default_look(fs, want, true);
}

// Design mode always counts as enabled. Walking up to the frame, hidden windows are not checked;
// the walk stops at the root or at a form not directly under the frame.
bool obj_is_enabled_in_chain(FormsState& fs, WindowObject* obj, bool need_visible) {
  if (form_object(obj).design_mode) return true;
  WindowObject* frame = obj_frame_object(fs);
  for (WindowObject* o = obj; o && o != frame; o = form_object(o).parent) {
    if (!(o->flags & kWinHidden)) {
      if (!prop_get_field(form_object(o).props, Prop::Enabled)) return false;
      if (need_visible && !prop_get_field(form_object(o).props, Prop::Visible)) return false;
    }
    if (!form_object(o).parent || (o->type == kObjForm && form_object(o).parent != frame)) break;
  }
  return true;
}

// Among visible, enabled tab stops with TabIndex 1 or more, the lowest index wins, with ties kept
// in preorder. Between two radios of one parent that differ in checked state, the checked one wins
// whatever its index.
WindowObject* obj_first_tab_stop(FormsState& fs, WindowObject* form) {
  struct Best {
    FormsState& fs;
    WindowObject* form;
    WindowObject* best = nullptr;
  } st{fs, form};
  obj_visit_preorder(
      interp_of(fs).text, form, &st,
      [](WindowObject* o, void* a) {
        auto* s = static_cast<Best*>(a);
        if (o == s->form || !prop_get_field(form_object(o).props, Prop::TabStop) ||
            !prop_get_field(form_object(o).props, Prop::Visible))
          return 0;
        if (!obj_is_enabled_in_chain(s->fs, o, true)) return 0;
        const int32_t idx = prop_field_value(form_object(o).props, Prop::TabIndex);
        if (idx < 1) return 0;
        WindowObject* b = s->best;
        if (!b) {
          s->best = o;
        } else if (o->type == kObjRadio && b->type == kObjRadio && form_object(o).parent == form_object(b).parent &&
                   (prop_get_field(form_object(o).props, Prop::Value) != 0) !=
                       (prop_get_field(form_object(b).props, Prop::Value) != 0)) {
          if (prop_get_field(form_object(o).props, Prop::Value))
            s->best = o;  // a checked one wins; an unchecked never replaces it
        } else if (idx < prop_field_value(form_object(b).props, Prop::TabIndex)) {
          s->best = o;
        }
        return 0;
      },
      false);
  return st.best;
}
