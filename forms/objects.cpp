// Window objects: types, defaults, the fixed objects, creation and
// destruction (see objects.h).
#include "forms/objects.h"

#include <array>
#include <cctype>

#include "base/handle_heap.h"
#include "forms/ctl_list.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/native.h"
#include "forms/prop_dispatch.h"
#include "forms/prop_table.h"
#include "forms/routing.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/command_port.h"
#include "macro/core_ops.h"
#include "macro/interpreter.h"
#include "macro/stack.h"
#include "macro/startup_port.h"
#include "macro/window_port.h"
#include "text/curline.h"
#include "text/edit_window_port.h"
#include "text/text_state.h"

namespace {

// Indexed directly by object type, so the entry for type 3 is "text" and slot 0 stays empty;
// obj_type_name keeps reads inside the table's bounds.
constexpr std::array<std::string_view, kObjTypeCount> kTypeNames = {
    "",        "",        "form",  "text", "check",   "command", "radio", "frame", "label", "list",
    "hscroll", "vscroll", "combo", "",     "picture", "image",   "gauge", "spin",  "",      ""};

// Names-table flag values of the object-type records 34..44; index 33's is 0.
constexpr std::array<uint32_t, 12> kNameFlagBits = {0, 1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 0x80, 0x200, 0x20000};

// Stores the value truncated to 32 bits, so a default of -1 lands in the block as 0xFFFFFFFF and
// 0x80000005 keeps its top bit.
void set(PropertyBlock& b, uint32_t id, int64_t v) { prop_set_field(b, id, static_cast<uint32_t>(v)); }

// The base defaults of types 1..17, in their order.
void base_defaults(PropertyBlock& b) {
  set(b, 69, 0), set(b, 2, 1), set(b, 12, 1), set(b, 11, 1);
  set(b, 31, 0x80000005), set(b, 35, 0x80000008), set(b, 33, 13), set(b, 34, 1);
  set(b, 75, 1), set(b, 47, 1), set(b, 13, 1);
  // Property ids 25 to 29 inclusive all start at 0.
  for (uint32_t id = 25; id <= 29; ++id) set(b, id, 0);
  set(b, 52, 0), set(b, 86, 0), set(b, 40, -1), set(b, 3, 1), set(b, 5, 8), set(b, 89, 1);
}

// Every typed default with text gets the base defaults plus the "MS Sans Serif" face; the string
// goes through prop_block_set_string rather than set because it is not a number.
void font_defaults(PropertyBlock& b) {
  base_defaults(b);
  prop_block_set_string(b, Prop::FontName, "MS Sans Serif");
}

// Shared by both scroll bar types: the base defaults followed by property 78 at 32767 and the
// others listed here.
void scroll_defaults(PropertyBlock& b) {
  base_defaults(b);
  set(b, 77, 0), set(b, 78, 32767), set(b, 80, 1), set(b, 79, 1), set(b, 61, 1);
}

// columns: type, initialiser
using Init = void (*)(PropertyBlock&);
// One entry per object type, and each initialiser runs its shared defaults first, so a later set
// overrides them; for example, combo (12) leaves property 69 at 1 although base_defaults wrote 0.
// Slot 0 is null, so callers must never run it, and types 18 and 19 set only property 2, without
// base defaults.
constexpr std::array<Init, kObjTypeCount> kInitialisers = {
    nullptr,
    [](PropertyBlock& b) { base_defaults(b), set(b, 16, 2), set(b, 12, 0); },                 // 1 frame object
    [](PropertyBlock& b) { base_defaults(b), set(b, 16, 3), set(b, 12, 0); },                 // 2 form
    [](PropertyBlock& b) { font_defaults(b), set(b, 16, 1), set(b, 61, 1); },                 // 3 text
    font_defaults,                                                                            // 4 check
    font_defaults,                                                                            // 5 command
    font_defaults,                                                                            // 6 radio
    [](PropertyBlock& b) { font_defaults(b), set(b, 12, 0); },                                // 7 frame
    [](PropertyBlock& b) { font_defaults(b), set(b, 12, 0); },                                // 8 label
    [](PropertyBlock& b) { font_defaults(b), set(b, 16, 1), set(b, 18, 2), set(b, 61, 1); },  // 9 list
    scroll_defaults,                                                                          // 10 hscroll
    scroll_defaults,                                                                          // 11 vscroll
    [](PropertyBlock& b) { font_defaults(b), set(b, 69, 1), set(b, 61, 1), set(b, 16, 0); },  // 12 combo
    [](PropertyBlock& b) { base_defaults(b), set(b, 16, 1), set(b, 61, 0); },                 // 13 help
    [](PropertyBlock& b) { base_defaults(b), set(b, 61, 1), set(b, 16, 1), set(b, 12, 0), set(b, 83, 1); },  // 14
    [](PropertyBlock& b) { base_defaults(b), set(b, 61, 1), set(b, 16, 0), set(b, 12, 0), set(b, 83, 1); },  // 15
    [](PropertyBlock& b) { base_defaults(b), set(b, 78, 100), set(b, 12, 0); },                              // 16 gauge
    [](PropertyBlock& b) {                                                                                   // 17 spin
      // Spin overrides base_defaults' 0x80000005 for property 31 with 0x8000000f, and it adds the
      // 77/78 range that scroll_defaults also uses.
      base_defaults(b), set(b, 12, 0), set(b, 81, 100), set(b, 31, 0x8000000f);
      set(b, 77, 0), set(b, 78, 32767), set(b, 90, 1);
    },
    [](PropertyBlock& b) { set(b, 2, 1); },  // 18 menu
    [](PropertyBlock& b) { set(b, 2, 1); },  // 19 menu item
};

// Detaches obj from its sibling ring and parent without freeing anything; afterwards obj's links
// and parent are null.
void unlink_from_parent(WindowObject* obj) {
  WindowObject* parent = form_object(obj).parent;
  // A ring of one (next is obj itself) or an object never linked (next null) only needs the
  // parent's first_child cleared.
  if (form_object(obj).next == obj || !form_object(obj).next) {
    // An MDI form names the frame without being in its ring of children.
    if (parent && form_object(parent).first_child == obj) form_object(parent).first_child = nullptr;
  } else {
    // Splices obj out of a ring of two or more. For the ring A, B, C with first_child A, removing
    // A leaves C and B linked to each other and makes C, A's prev, the first child.
    form_object(form_object(obj).prev).next = form_object(obj).next;
    form_object(form_object(obj).next).prev = form_object(obj).prev;
    if (parent && form_object(parent).first_child == obj) form_object(parent).first_child = form_object(obj).prev;
  }
  // Cleared so that a later call on obj takes the lone-object branch above instead of splicing
  // through stale neighbours.
  form_object(obj).next = form_object(obj).prev = nullptr;
  form_object(obj).parent = nullptr;
}

// Frees the object and its subtree (children first).
void free_tree(FormsState& fs, TextState& ts, WindowObject* obj) {
  while (WindowObject* c = form_object(obj).first_child) free_tree(fs, ts, c);
  // The loop above ends because each child's own free_tree unlinks it, which moves the parent's
  // first_child to that child's prev, or to null once the last child goes. Native windows are
  // destroyed only when at least one exists.
  if (form_object(obj).frame_window || form_object(obj).client_window) native_ops(fs, obj).destroy(fs, obj);
  obj_close_own_buffer(fs, ts, obj);
  obj_free_strings(obj);
  // The name index is a heap handle held as an integer; it is freed and zeroed so nothing frees it
  // twice.
  if (form_object(obj).name_index) hheap_free(static_cast<HeapHandle>(form_object(obj).name_index));
  form_object(obj).name_index = 0;
  WindowObject* parent = form_object(obj).parent;
  // The previous sibling takes over from a current object; one alone in its
  // ring hands over to its parent.
  WindowObject* before = form_object(obj).next && form_object(obj).next != obj ? form_object(obj).prev : nullptr;
  // Runs after 'before' is read, since unlinking clears next and prev.
  unlink_from_parent(obj);
  // Checked before the record is cleared and freed, while object_current can still compare against
  // this pointer.
  const bool was_current = object_current(ts) == obj;
  // The form record is cleared before the window record is released.
  form_object_clear(obj);
  window_free_record(ts, obj);
  // Only a current object hands currency on, to a visible previous sibling or else to the parent.
  if (!was_current) return;
  if (before && !(before->flags & kWinHidden))
    window_set_current(ts, before, 0);
  else if (parent)
    window_set_current(ts, parent, 0);
}

}  // namespace

// Negative or too-large types give an empty view instead of reading past the table.
std::string_view obj_type_name(int32_t type) {
  return type >= 0 && type < kObjTypeCount ? kTypeNames[static_cast<size_t>(type)] : std::string_view();
}

// Type 0 (null initialiser) and out-of-range types leave the block untouched.
void obj_init_type_defaults(PropertyBlock& b, int32_t type) {
  if (type >= 1 && type < kObjTypeCount) kInitialisers[static_cast<size_t>(type)](b);
}

// Two encodings: with bit 0x400, a type 0..31 sits in bits 11 to 15, so 0x6400 gives (0x6400 >>
// 11) & 31 = 12. Without it, the value with 0x10000 masked off must equal a kNameFlagBits entry
// exactly, and bit 0x10000 adds 128: 0x10008 matches entry 4 and gives 37 | 128 = 165.
int32_t obj_type_from_name_flags(uint32_t flags) {
  if (flags & 0x400) return static_cast<int32_t>((flags >> 11) & 31);
  const uint32_t f = flags & ~0x10000u;
  for (size_t i = 0; i < kNameFlagBits.size(); ++i)
    if (kNameFlagBits[i] == f) return static_cast<int32_t>(33 + i) | ((flags & 0x10000) ? 128 : 0);
  // No exact match gives 0.
  return 0;
}

uint32_t obj_type_to_name_flags(int32_t type) {
  // Types 0..19 use the shifted form; for example, type 12 becomes (12 << 11) | 0x400 = 0x6400.
  if (type >= 0 && type < 20) return (static_cast<uint32_t>(type) << 11) | 0x400;
  // Bit 128 is carried separately, so 165 is index 37 and encodes as kNameFlagBits[4] | 0x10000 =
  // 0x10008.
  const int32_t index = type & ~128;
  // Types 20..32, and anything past 44 after dropping bit 128, have no encoding and give 0.
  if (index < 33 || index > 44) return 0;
  return kNameFlagBits[static_cast<size_t>(index - 33)] | ((type & 128) ? 0x10000 : 0);
}

// For example, "ab" sums 'A' (65) and 'B' (66) to 131, and 131 & 15 = 3. "a_b" and "a-b" share a
// bucket, and an empty name lands in bucket 0.
int32_t obj_name_hash(std::string_view name) {
  uint16_t sum = 0;
  // The sum wraps at 16 bits, which leaves the low four bits, the only ones kept, unaffected.
  for (char c : name) sum = static_cast<uint16_t>(sum + (c == '_' ? '-' : std::toupper(static_cast<unsigned char>(c))));
  return sum & 15;
}

// ---- the table ----

int32_t objects_init(FormsState& fs, TextState& ts, int32_t screen_width, int32_t screen_height) {
  // The first three allocations of a fresh table must come back as handles 1, 2 and 3, because id
  // 0 is never an object; each fixed object starts as a ring of one.
  for (int32_t id = 1; id <= 3; ++id) {
    WindowObject* w = object_alloc(ts);
    if (!w || w->handle != id) return ERR_NOT_ENOUGH_MEMORY;  // not a fresh table
    form_object(w).design_visible = 1;
    form_object(w).next = form_object(w).prev = w;
    fs.fixed[id] = w;
  }
  // The application form is placed at x and y 100 pixels past the screen's size (for example 1124
  // on a 1024-pixel-wide screen), with width and height 0.
  WindowObject* app = fs.fixed[kAppFormId];
  obj_set_type(app, kObjForm);
  set(form_object(app).props, 47, kScalePixels);
  set(form_object(app).props, 11, 1);
  set(form_object(app).props, 40, screen_width + 100);
  set(form_object(app).props, 41, screen_height + 100);
  set(form_object(app).props, 39, 0);
  set(form_object(app).props, 36, 0);
  // The frame object (id 2) stays untyped here; obj_type_editor_window types it as kObjFrame when
  // the first editor window is made.
  WindowObject* cmd = fs.fixed[kCommandLineId];
  obj_set_type(cmd, kObjText);
  form_object(cmd).redraw_on = 1;
  return 0;
}

// Walks ids from the last one down to 1, releasing only strings and name handles; the records
// themselves stay in the text engine's table.
void objects_shutdown(FormsState& fs, TextState& ts) {
  for (int32_t id = window_table_count(ts) - 1; id > 0; --id) {
    WindowObject* w = object_record(ts, id);
    if (!w) continue;
    obj_free_strings(w);
    if (form_object(w).name_index) hheap_free(static_cast<HeapHandle>(form_object(w).name_index));
    form_object(w).name_index = 0;
  }
  // With fs.fixed cleared, fixed_object returns null for every fixed id.
  for (auto& f : fs.fixed) f = nullptr;
}

// Id 0 and negative ids never reach the table.
WindowObject* obj_get(TextState& ts, int32_t id) { return id > 0 ? object_record(ts, id) : nullptr; }

// A matching id with a different serial means the id was reused after the old object was freed.
bool obj_same(TextState& ts, int32_t id, uint32_t serial) {
  const WindowObject* w = obj_get(ts, id);
  return w && w->serial == serial;
}

// Id 0 counts in the table but is never an object, hence the minus one.
int32_t obj_last_id(TextState& ts) { return window_table_count(ts) - 1; }

namespace {
// fs.fixed only says whether the fixed object exists; the record returned is the one the table
// currently holds for that id.
WindowObject* fixed_object(FormsState& fs, int32_t id) {
  return fs.fixed[static_cast<size_t>(id)] ? obj_get(interp_of(fs).text, id) : nullptr;
}
}  // namespace

WindowObject* obj_app_form(FormsState& fs) { return fixed_object(fs, kAppFormId); }
WindowObject* obj_frame_object(FormsState& fs) { return fixed_object(fs, kFrameObjectId); }
WindowObject* obj_command_line(FormsState& fs) { return fixed_object(fs, kCommandLineId); }

// The command executor and the start-up find the frame's edit window here.
TextWindow* cmd_frame_object(Interp& in) { return obj_frame_object(forms_of(in)); }
// The edit window is the frame object's first child; before objects_init there is no frame object,
// so the result is null.
TextWindow* cmd_edit_window(Interp& in) {
  const WindowObject* f = obj_frame_object(forms_of(in));
  return f ? form_object(f).first_child : nullptr;
}
bool cmd_in_frame(Interp& in, const TextWindow* w) { return obj_is_frame_child(forms_of(in), window_object(w)); }
// Any dir that is not positive steps to the previous sibling, including 0.
TextWindow* window_sibling(const TextWindow* w, int dir) {
  const FormObject& f = form_object(window_object(w));
  return dir > 0 ? f.next : f.prev;
}
TextWindow* cmd_command_line(Interp& in) { return obj_command_line(forms_of(in)); }
TextWindow* startup_first_child(Interp& in) {
  const WindowObject* f = obj_frame_object(forms_of(in));
  return f ? form_object(f).first_child : nullptr;
}

// The type is kept in both the record and the property block (as 16 bits); the block is not
// cleared, so the new defaults are written over whatever it held.
void obj_set_type(WindowObject* obj, int32_t type) {
  obj->type = type;
  form_object(obj).props.type = static_cast<uint16_t>(type);
  obj_init_type_defaults(form_object(obj).props, type);
}

// With a null parent or the frame object as parent, the new object is a lone ring with no parent;
// editor windows are linked under the frame later by obj_type_editor_window.
WindowObject* window_new_child(FormsState& fs, TextState& ts, WindowObject* parent) {
  WindowObject* w = object_alloc(ts);
  if (!w) return nullptr;
  form_object(w).design_visible = 1;
  form_object(w).redraw_on = 1;
  if (parent && parent != obj_frame_object(fs)) {
    form_object(w).parent = parent;
    if (WindowObject* first = form_object(parent).first_child) {
      // Inserting before the first child makes w the ring's last; with children A and B, w goes
      // between B and A.
      WindowObject* last = form_object(first).prev;
      form_object(w).prev = last;
      form_object(w).next = first;
      form_object(last).next = w;
      form_object(first).prev = w;
    } else {
      form_object(parent).first_child = w;
      form_object(w).next = form_object(w).prev = w;
    }
  } else {
    form_object(w).next = form_object(w).prev = w;
  }
  // Every new child becomes current at once, which bi_create_object relies on before typing it.
  window_set_current(ts, w, 0);
  return w;
}

// Stops at a frame or form, or at an object with no parent; a null object gives null.
WindowObject* obj_top_level(WindowObject* obj) {
  while (obj && obj->type != kObjFrame && obj->type != kObjForm && form_object(obj).parent)
    obj = form_object(obj).parent;
  return obj;
}

// Combo boxes can carry an owner too, but they are not counted as parts.
bool obj_is_part(const WindowObject* obj) { return obj && obj->owner != 0 && obj->type != kObjCombo; }

WindowObject* obj_owner_or_self(TextState& ts, WindowObject* obj) {
  if (!obj_is_part(obj)) return obj;
  // A part whose owner id is dead resolves to itself.
  WindowObject* o = obj_get(ts, obj->owner);
  return o ? o : obj;
}

// A linear scan of every id from 1, matching either of the object's two native windows.
WindowObject* obj_find_by_window(TextState& ts, const XfWindow* w) {
  if (!w) return nullptr;
  for (int32_t id = 1; id < window_table_count(ts); ++id)
    if (WindowObject* o = object_record(ts, id);
        o && (form_object(o).frame_window == w || form_object(o).client_window == w))
      return o;
  return nullptr;
}

XfWindow* app_dialog_owner(FormsState& fs) {
  WindowObject* cur = object_current(interp_of(fs).text);
  if (!cur) return nullptr;
  // Windows under the frame object use the frame's native window; anything else uses its top-level
  // form's.
  if (obj_is_frame_child(fs, cur)) return form_object(obj_frame_object(fs)).frame_window;
  WindowObject* top = obj_top_level(cur);
  return top ? form_object(top).frame_window : nullptr;
}

bool obj_is_frame_child(FormsState& fs, const WindowObject* obj) {
  const WindowObject* f = obj_frame_object(fs);
  return obj && f && form_object(obj).parent == f;
}

int32_t obj_destroy(Interp& in, WindowObject* obj) {
  FormsState& fs = forms_of(in);
  if (!obj) return 0;
  // Returns an error for fixed or hidden objects, which edit_window_close uses to keep them and
  // only drop their views.
  if (obj == obj_frame_object(fs) || obj == obj_app_form(fs) || (obj->flags & kWinHidden))
    return ERR_NOT_ALLOWED_ON_OBJECT;
  TextState& ts = in.text;
  line_flush_current(ts);
  // Id and serial are saved because the destroy-event handlers may close obj and hand its id to a
  // new object.
  const int32_t id = obj->handle;
  const uint32_t serial = obj->serial;
  obj_send_destroy_events(in, obj);
  // Returns 1 when a handler has already closed the object, so the freeing below is not repeated.
  if (!obj_same(ts, id, serial)) return 1;  // a handler closed it
  form_object(obj).modal_level = 0;
  // Raising the flag ends any modal wait on this object before the record goes away; the pointer
  // is cleared so it is not written again.
  if (form_object(obj).modal_done) *form_object(obj).modal_done = true;
  form_object(obj).modal_done = nullptr;
  // Top-level native windows are hidden before the tree is freed; children of the frame are not.
  if (!obj_is_frame_child(fs, obj) && form_object(obj).frame_window) native_ops(fs, obj).show(fs, obj, false);
  // Parent and currency are read now because free_tree clears the record.
  WindowObject* parent = form_object(obj).parent;
  const bool was_current = object_current(ts) == obj;
  free_tree(fs, ts, obj);
  // Picks a new current object only when obj was current or nothing is current after freeing.
  if (was_current || !object_current(ts)) {
    // What freeing the tree left current (the previous sibling), else the
    // parent, else the frame.
    WindowObject* next = object_current(ts);
    if (!next) next = parent ? parent : obj_frame_object(fs);
    // The hidden application form is never chosen; with no usable parent the frame object is used,
    // and the command line when there is no frame.
    if (!next || next == obj_app_form(fs)) next = obj_frame_object(fs);
    if (!next) next = obj_command_line(fs);
    window_make_current_redraw(ts, next);
  }
  return 0;
}

void obj_type_editor_window(FormsState& fs, WindowObject* w) {
  // An object already of type form is left as it is, so a second call changes nothing.
  if (form_object(w).props.type == kObjForm) return;
  form_object(w).design_visible = 1;
  form_object(w).redraw_on = 1;
  obj_set_type(w, kObjForm);
  set(form_object(w).props, 47, kScalePixels);
  set(form_object(w).props, 16, 2);
  if (WindowObject* f = obj_frame_object(fs)) {
    // The frame object gets its type on first use, with the same pixel scale as the editor
    // windows.
    if (f->type != kObjFrame) {
      obj_set_type(f, kObjFrame);
      set(form_object(f).props, 47, kScalePixels);
    }
    // Links w only when it has no parent and no ring yet, appending it as the frame object's last
    // child just as window_new_child does for other parents.
    if (!form_object(w).parent && !form_object(w).next) {
      form_object(w).parent = f;
      if (WindowObject* first = form_object(f).first_child) {
        form_object(w).prev = form_object(first).prev, form_object(w).next = first;
        form_object(form_object(first).prev).next = w, form_object(first).prev = w;
      } else {
        form_object(f).first_child = w;
        form_object(w).next = form_object(w).prev = w;
      }
    }
  }
}

// ---- editor windows of the buffers (text/edit_window_port.h) ----

int32_t edit_window_create(TextState& ts, TextWindow* text_window, bool) {
  // Type and display mode are set for every editor window, including the command line.
  WindowObject* w = window_object(text_window);
  w->type = kObjTypeEditor;
  w->display_mode = kDisplayFullEditor;
  FormsState& fs = forms_of(interp_of(ts));
  // The command line shows its buffer in a field of its own.
  if (w == obj_command_line(fs)) return 0;
  obj_type_editor_window(fs, w);
  // The result of native creation is the result of this call.
  return native_ops(fs, w).create(fs, w);
}

bool edit_window_full_editor(const TextWindow* w) { return w && window_object(w)->display_mode == kDisplayFullEditor; }

bool edit_window_has_kind(const TextWindow* w) { return window_object(w)->type != 0; }

bool edit_window_is_combo(const TextWindow* w) { return window_object(w)->type == kObjTypeCombo; }

bool edit_window_shown(const TextWindow* w) {
  return prop_field_value(form_object(window_object(w)).props, Prop::Visible) != 0;
}

namespace {
// The window to work in once the current one is closed: the frame's first
// window that shows a buffer, else any window of the edit ring, else the
// command line, so that the keys and the built-ins always find a view.
WindowObject* next_working_window(FormsState& fs, TextState& ts) {
  // The frame object's first child is preferred when it has a view and is not hidden.
  if (WindowObject* f = obj_frame_object(fs); f && form_object(f).first_child && form_object(f).first_child->view &&
                                              !(form_object(f).first_child->flags & kWinHidden))
    return form_object(f).first_child;
  // Walks the edit ring through edit_next until it returns to head or hits null, skipping the
  // command line.
  if (WindowObject* head = object_edit_head(ts)) {
    WindowObject* w = head;
    do {
      if (w->view && !(w->flags & kWinHidden) && w != obj_command_line(fs)) return w;
      w = window_object(w->edit_next);
    } while (w && w != head);
  }
  return obj_command_line(fs);
}
}  // namespace

// obj_destroy's 0 and 1 both mean the window is gone; a negative result means it is a fixed or
// hidden window that must stay.
void edit_window_close(TextState& ts, TextWindow* w) {
  Interp& in = interp_of(ts);
  FormsState& fs = forms_of(in);
  if (obj_destroy(in, window_object(w)) >= 0) {
    // The work goes on in another window, never in one without a view.
    WindowObject* cur = object_current(ts);
    // Currency is left alone when the current window has a view and is neither the frame object
    // nor the application form.
    if (cur && cur->view && cur != obj_frame_object(forms_of(in)) && cur != obj_app_form(forms_of(in))) return;
    if (WindowObject* next = next_working_window(fs, ts)) {
      window_make_current_redraw(ts, next);
      // Without a window the frame keeps the keys, not the command line's
      // field: New, Open and the other keys of the bindings still work.
      if (next != obj_command_line(forms_of(in))) window_focus(in, next);
    }
    return;
  }
  // The frame's own objects and the hidden first window stay: they give
  // their views back and show nothing.
  while (PosRecord* v = w->view) {
    // The view ring's next is read before pos_free; a view that links to itself is the last one.
    PosRecord* next = v->win_next != v ? v->win_next : nullptr;
    pos_free(ts, v);
    w->view = next;
  }
  // The kept window also leaves the edit ring, so next_working_window no longer finds it.
  window_unlink_edit_list(ts, w);
}

// ---- built-ins ----

// create_object: type parent [caption [x [y [width [height [flags [border]]]]]]].
void bi_create_object(Interp& in) {
  FormsState& fs = forms_of(in);
  int32_t n = 0;
  // Accepts 2 to 9 arguments; any argument left out keeps the default below, so geometry stays -1
  // and border stays unset.
  if (!bi_count(in, 2, 9, &n)) return;
  if (vm_check_break(in) != ERR_OK) return;
  int32_t type = 0, parent_id = 0, flags = 0, border = -1;
  int32_t geo[4] = {-1, -1, -1, -1};  // x, y, width, height
  if (!bi_arg_int(in, n, 0, &type) || !bi_arg_int(in, n, 1, &parent_id)) return;
  const std::string caption = n > 2 ? bi_arg_str(in, n, 2) : std::string();
  for (int32_t i = 0; i < 4; ++i)
    if (n > 3 + i && !bi_arg_int(in, n, 3 + i, &geo[i])) return;
  if (n > 7 && !bi_arg_int(in, n, 7, &flags)) return;
  if (n > 8 && !bi_arg_int(in, n, 8, &border)) return;
  // An MDI frame cannot be made from a macro, and it gets its own error.
  if (type == kObjFrame) return bi_fail(in, n, ERR_CANT_CREATE_MDI_FORM);
  // Only types 2 (form) through 17 (spin) can be created.
  if (type < kObjForm || type > kObjSpin) return bi_fail(in, n);
  const bool form = type == kObjForm;
  // Flag 0x40 is forbidden on forms and required on controls.
  if (form && (flags & 0x40)) return bi_fail(in, n, ERR_FORM_CLIPPED_CHILD);
  if (!form && !(flags & 0x40)) return bi_fail(in, n, ERR_CONTROL_NEEDS_PARENT);
  WindowObject* parent = obj_get(in.text, parent_id);
  // Either 0x40 or 0x80 must be set, and the parent id must name a live object.
  if (!(flags & 0xC0) || !parent) return bi_fail(in, n);
  // The arguments are dropped only after every check that fails through bi_fail has passed.
  core_drop(in, n);
  line_flush_current(in.text);
  window_set_current(in.text, parent, 0);
  WindowObject* frame = obj_frame_object(fs);
  // Controls cannot sit directly on the frame, nothing can sit under a frame child, and the
  // command line takes no children.
  if ((!form && parent == frame) || (frame && form_object(parent).parent == frame) || parent == obj_command_line(fs))
    return vm_raise_error(in, ERR_INVALID_PARENT_WINDOW);
  // A form whose parent is the frame becomes an unparented lone ring.
  WindowObject* obj = window_new_child(fs, in.text, parent == frame ? nullptr : parent);
  if (!obj) return vm_set_rc(in, ERR_NOT_ENOUGH_MEMORY);
  if (!form) {
    // Adding a control frees the top-level object's name index.
    if (WindowObject* top = obj_top_level(obj); top && form_object(top).name_index) {
      hheap_free(static_cast<HeapHandle>(form_object(top).name_index));
      form_object(top).name_index = 0;
    }
  } else if (flags & 0x80) {
    // With 0x80, a form records its parent's id as its owner form.
    form_object(obj).owner_form_id = parent->handle;
  }
  // Typed only after linking, so the flags below override the type defaults.
  obj_set_type(obj, type);
  PropertyBlock& b = form_object(obj).props;
  if (flags & 0x1) set(b, 9, 0);
  if (flags & 0x2) set(b, 10, 0);
  if (flags & 0x4) set(b, 13, 0);
  if (flags & 0x8) set(b, 11, 0);
  if (flags & 0x200) set(b, 22, 1);
  if (flags & 0x400) set(b, 22, 0);
  if (flags & 0x800) set(b, 22, 2);
  if (flags & 0x1000) set(b, 1, 1);
  if (flags & 0x2000) form_object(obj).design_mode = 1;
  if (type == kObjCombo && (flags & 0x4000)) set(b, 15, 1);
  if (type == kObjCombo && (flags & 0x8000)) set(b, 15, 2);
  set(b, 40, geo[0]), set(b, 41, geo[1]), set(b, 39, geo[2]), set(b, 36, geo[3]);
  if (border >= 0) set(b, 16, border);
  // If storing the caption fails, the half-made object is destroyed before the fatal error.
  if (prop_block_set_string(b, Prop::Caption, caption) != 0) {
    obj_destroy(in, obj);
    return vm_raise_fatal(in, ERR_NOT_ENOUGH_MEMORY);
  }
  // A failed native creation destroys the object and leaves creation's code as rc.
  if (const int32_t r = native_ops(fs, obj).create(fs, obj); r != 0) {
    obj_destroy(in, obj);
    return vm_set_rc(in, r);
  }
  window_make_current_redraw(in.text, obj);
  // On success rc is the new object's id.
  vm_set_rc(in, obj->handle);
}

// is_window_id: id -> 1 when a live object's id.
void bi_is_window_id(Interp& in) {
  int32_t id = 0;
  bool not_number = false;
  // A non-numeric top of stack gives 0, and so do ids 0 and dead ids, through obj_get.
  id = lstr_to_long(vm_top(in), &not_number);
  const bool bad = not_number;
  vm_pop(in);
  vm_push_int(in, !bad && obj_get(in.text, id) ? 1 : 0);
}

// last_window_id: the largest id ever handed out.
void bi_last_window_id(Interp& in) { vm_push_int(in, obj_last_id(in.text)); }
