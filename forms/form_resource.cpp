// Form resources (see form_resource.h).
#include "forms/form_resource.h"

#include "forms/ctl_list.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/handle_heap.h"
#include "base/messages.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/native.h"
#include "forms/objects.h"
#include "forms/prop_dispatch.h"
#include "forms/prop_table.h"
#include "forms/routing.h"
#include "forms/templates.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/command_port.h"
#include "macro/core_ops.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/names.h"
#include "macro/stack.h"
#include "macro/varheap.h"
#include "text/curline.h"
#include "text/text_state.h"
#include "winsys/focus.h"

namespace {

// Sets the loading flag for the scope's lifetime and then puts back the value it found, so nested
// scopes unwind right and form_is_loading reports true while obj_apply_record runs.
struct LoadingScope {
  explicit LoadingScope(FormsState& fs) : loading(fs.form_loading.loading), was(loading) { loading = true; }
  ~LoadingScope() { loading = was; }
  LoadingScope(const LoadingScope&) = delete;
  LoadingScope& operator=(const LoadingScope&) = delete;
  bool& loading;
  bool was;
};

// Children of obj in tab order: by increasing tab index, ties in ring order.
std::vector<WindowObject*> tab_children(WindowObject* obj) {
  // An object's children in the order the records go: parts and objects in design mode that are
  // not visible in design are left out.
  std::vector<WindowObject*> kids;
  if (obj->type == kObjCombo) return kids;  // its parts are made again with it
  if (WindowObject* first = form_object(obj).first_child) {
    WindowObject* c = first;
    do {
      if (!obj_is_part(c) && !(form_object(c).design_mode && !form_object(c).design_visible)) kids.push_back(c);
      c = form_object(c).next;
    } while (c && c != first);
  }
  // stable_sort keeps ring order among equal tab indexes: A, B, C with tab indexes 2, 1, 1 come
  // out B, C, A.
  std::stable_sort(kids.begin(), kids.end(), [](const WindowObject* a, const WindowObject* b) {
    return prop_get_field(form_object(a).props, Prop::TabIndex) < prop_get_field(form_object(b).props, Prop::TabIndex);
  });
  return kids;
}

// A text box keeps what was typed into it as its text.
void save_edit_text(Interp& in, WindowObject* obj) {
  // Reads the live text through the property getter and stores it in the props, so add_records
  // copies what was typed. A negative length leaves the props as they were, and a length past the
  // buffer is cut to 1100.
  if (obj->type != kObjText) return;
  char buf[1100];
  const int32_t n = prop_get_cstr_by_handle(in, obj->handle, Prop::Text, buf, sizeof buf);
  if (n >= 0)
    prop_block_set_string(form_object(obj).props, Prop::Text,
                          std::string_view(buf, std::min<size_t>(size_t(n), sizeof buf)));
}

// Frees the template strings that records built so far hold; used when building fails midway.
void release_records(Interp& in, std::vector<PropertyBlock>& recs) {
  for (PropertyBlock& b : recs) tpl_clear_strings(in, b);
}

// Appends the record of obj and, below it, its children's; returns obj's
// record number or a negative code.
int32_t add_records(Interp& in, WindowObject* obj, std::vector<PropertyBlock>* out) {
  // Records go depth first, each parent before its children, so the root is record 0 and every
  // child's number is greater than its parent's.
  if (out->size() >= kTemplateMaxRecords) return ERR_NOT_ENOUGH_MEMORY;
  const uint32_t r = static_cast<uint32_t>(out->size());
  PropertyBlock b = form_object(obj).props;
  // The type comes from the object, and the links and string fields are zeroed: those fields hold
  // handles of the live object's strings and are refilled with template strings below.
  b.type = static_cast<uint16_t>(obj->type);
  b.next = 0;
  b.child = 0;
  for (uint32_t id : kTemplateStringProps) prop_set_field(b, id, 0);
  // Only a root form has its frame parts taken off, so its record holds the client size;
  // create_record adds them back for a top-level form outside the frame. A width of 6000 with 120
  // of frame is stored as 5880.
  if (r == 0 && obj->type == kObjForm) {
    int32_t w = 0, h = 0;
    form_frame_extra(forms_of(in), obj, &w, &h);
    prop_set_field(b, Prop::Width, static_cast<uint32_t>(static_cast<int32_t>(prop_get_field(b, Prop::Width)) - w));
    prop_set_field(b, Prop::Height, static_cast<uint32_t>(static_cast<int32_t>(prop_get_field(b, Prop::Height)) - h));
  }
  out->push_back(b);
  for (uint32_t id : kTemplateStringProps) {
    if (!tpl_is_string_prop(b.type, id)) continue;
    // The string is written through (*out)[r], not through b, which is a copy.
    if (tpl_set_string(in, (*out)[r], id, prop_block_string(form_object(obj).props, id)) != 0)
      return ERR_NOT_ENOUGH_MEMORY;
  }
  uint32_t first = 0, prev = 0;
  // The children's records form a ring: the parent's child names the first, and each next names
  // the one after it. Children 1, 3 and 4 give child 1 and nexts 1 to 3, 3 to 4, 4 to 1; a lone
  // child points at itself. first 0 means none yet, as no child can be record 0.
  for (WindowObject* c : tab_children(obj)) {
    const int32_t k = add_records(in, c, out);
    if (k < 0) return k;
    const uint32_t kr = static_cast<uint32_t>(k);
    // Link into the parent's ring as each child is made.
    if (!first) {
      first = kr;
      (*out)[r].child = static_cast<uint16_t>(kr);
    } else {
      (*out)[prev].next = static_cast<uint16_t>(kr);
    }
    (*out)[kr].next = static_cast<uint16_t>(first);
    prev = kr;
  }
  return static_cast<int32_t>(r);
}

// Counts the records first: a text box's text is taken on the way.
int32_t count_and_save_text(WindowObject* obj, void* in) {
  // Run over the tree before the records are built, so each text box's props hold its current
  // text; parts are skipped.
  if (!obj_is_part(obj)) save_edit_text(*static_cast<Interp*>(in), obj);
  return 0;
}

// Makes the object of record r and its subtree; the new object, or null
// with *err set.
WindowObject* create_record(Interp& in, const std::vector<PropertyBlock>& recs, uint32_t tpl, uint32_t r,
                            WindowObject* parent, uint32_t flags, bool top, int32_t* err) {
  WindowObject* frame = obj_frame_object(forms_of(in));
  // When the parent is the frame object, the new object is made with no parent.
  WindowObject* obj = window_new_child(forms_of(in), in.text, parent == frame ? nullptr : parent);
  if (!obj) {
    *err = ERR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  // An MDI form names the frame object as its parent, as editor windows do,
  // without joining the ring of editor windows.
  if (top && frame && parent == frame && (flags & kShowMdi)) form_object(obj).parent = frame;
  const PropertyBlock& rec = recs[r];
  // The record's links are record numbers and mean nothing in the live tree, so they are zeroed.
  form_object(obj).props = rec;
  form_object(obj).props.next = 0;
  form_object(obj).props.child = 0;
  obj->type = rec.type;
  form_object(obj).design_mode = (flags & kShowDesign) ? 1 : 0;
  form_object(obj).mdi_form = (flags & kShowMdi) ? 1 : 0;
  if (obj->type == kObjForm) form_object(obj).template_index = static_cast<int32_t>(tpl);
  // Each string field is zeroed first, as it held the template's handle, then filled from the
  // template's text; an empty string leaves it 0. On failure the object is returned so the caller
  // can destroy what was made.
  for (uint32_t id : kTemplateStringProps) {
    if (!tpl_is_string_prop(rec.type, id)) continue;
    prop_set_field(form_object(obj).props, id, 0);
    const std::string_view s = tpl_string(in, rec, id);
    if (!s.empty() && prop_block_set_string(form_object(obj).props, id, s) != 0) {
      *err = ERR_NOT_ENOUGH_MEMORY;
      return obj;
    }
  }
  // The hidden option applies to the top object only.
  if (top && (flags & kShowHidden)) prop_set_field(form_object(obj).props, Prop::Visible, 0);
  FormsState& fs = forms_of(in);
  if (const int32_t e = native_ops(fs, obj).create(fs, obj); e != 0) {
    *err = e;
    return obj;
  }
  // A form outside the frame gets its frame parts on top of the client size.
  if (obj->type == kObjForm && top && !form_object(obj).mdi_form) {
    int32_t w = 0, h = 0;
    form_frame_extra(forms_of(in), obj, &w, &h);
    if (w || h) {
      prop_set_int_by_handle(in, obj->handle, Prop::Width,
                             static_cast<int32_t>(prop_get_field(form_object(obj).props, Prop::Width)) + w);
      prop_set_int_by_handle(in, obj->handle, Prop::Height,
                             static_cast<int32_t>(prop_get_field(form_object(obj).props, Prop::Height)) + h);
    }
  }
  // Children are made in ring order and follow the next links until they come back to the first.
  // On the first error the walk stops and returns this object, so the caller destroys the whole
  // partial tree.
  if (const uint32_t first = rec.child) {
    uint32_t c = first;
    do {  // the reader checked that the ring closes
      WindowObject* child = create_record(in, recs, tpl, c, obj, flags, false, err);
      if (*err) return obj;
      (void)child;
      c = recs[c].next;
    } while (c != first);
  }
  return obj;
}

}  // namespace

bool form_is_loading(const FormsState& fs) { return fs.form_loading.loading; }
bool cmd_form_loading(Interp& in) { return form_is_loading(forms_of(in)); }

// The frame's outer size less its client size, in the form's container scale. It is zero when the
// form has no frame window or get_rect fails, and a negative difference counts as 0: a frame 408
// pixels wide around a 400-pixel client gives 8 pixels converted.
void form_frame_extra(FormsState& fs, const WindowObject* form, int32_t* width, int32_t* height) {
  *width = *height = 0;
  int32_t rect[4] = {};
  if (!form_object(form).frame_window || !native_ops(fs, form).get_rect(fs, form, rect)) return;
  int32_t cw = 0, ch = 0;
  native_ops(fs, form).client_size(fs, form, &cw, &ch);
  const int32_t unit = obj_container_unit(fs, form, kContainerScale);
  *width = ctl_pixels_to_twips_x(fs, unit, std::max(0, rect[2] - cw));
  *height = ctl_pixels_to_twips_y(fs, unit, std::max(0, rect[3] - ch));
}

// A nameless object is refused with ERR_NO_NAME. On failure the strings made so far are freed and
// out is emptied, so out ends up either complete or empty.
int32_t form_make_records(Interp& in, WindowObject* obj, std::vector<PropertyBlock>* out) {
  out->clear();
  if (prop_block_string(form_object(obj).props, Prop::Name).empty()) return ERR_NO_NAME;
  obj_visit_preorder(in.text, obj, &in, count_and_save_text, false);
  const int32_t r = add_records(in, obj, out);
  if (r < 0) {
    release_records(in, *out);
    out->clear();
    return r;
  }
  return 0;
}

// Builds the records and stores them as a template, giving back the template handle with the index
// in its high 16 bits, or the error. A form whose name has changed first renames its template, but
// only when no template has the new name yet.
int32_t form_save(Interp& in, WindowObject* obj) {
  std::vector<PropertyBlock> recs;
  if (const int32_t r = form_make_records(in, obj, &recs); r != 0) return r;
  const std::string name(prop_block_string(form_object(obj).props, Prop::Name));
  // A form saved under a new name takes its template along.
  if (obj->type == kObjForm && tpl_is_template(in, static_cast<uint32_t>(form_object(obj).template_index))) {
    const uint32_t old = static_cast<uint32_t>(form_object(obj).template_index);
    if (!name_equal(name_text(in, old), name, 0) && !(name_find(in, name, NF_TEMPLATE) >> 16)) {
      if (const int r = name_rename(in, name, old, std::nullopt, false); r != 0) {
        release_records(in, recs);
        return r;
      }
    }
  }
  const int32_t h = tpl_store(in, std::move(recs));
  if (h < 1) return h;
  // The form keeps the index of the template it was saved to.
  if (obj->type == kObjForm) form_object(obj).template_index = h >> 16;
  return h;
}

// The handle's high 16 bits choose the template and its low 16 the record to start from:
// 0x00050003 makes record 3 of template 5 and its subtree. Record 0 is the whole form.
int32_t form_create_from_template(FormsState& fs, uint32_t handle, WindowObject* parent, uint32_t flags) {
  Interp& in = interp_of(fs);
  TextState& ts = in.text;
  line_flush_current(ts);
  const uint32_t index = handle >> 16;
  if (!index || !tpl_is_template(in, index)) return ERR_INVALID_ARGUMENT;
  const uint32_t record = handle & 0xFFFF;
  std::vector<PropertyBlock> recs;
  if (const int32_t e = tpl_load(in, index); e != 0) return e;
  if (!tpl_read_all(in, index, &recs) || record >= recs.size() || recs[record].type == 0) return ERR_INVALID_ARGUMENT;
  // The walk below follows the links: check the tree as it stands now.
  std::vector<uint8_t> block(recs.size() * kTemplateRecordSize);
  // The records are encoded again and checked, since create_record follows their links without
  // bounds checks.
  for (size_t r = 0; r < recs.size(); ++r) tpl_encode(recs[r], block.data() + r * kTemplateRecordSize);
  if (tpl_check_records(block) != 0) return ERR_INCORRECT_VERSION;
  // A control made into a form: its top-level form's name index is stale.
  if (parent && parent != obj_frame_object(fs)) {
    // A form that gets a new control has its name hash block freed and its name index zeroed.
    if (WindowObject* top = obj_top_level(parent); top && form_object(top).name_index) {
      hheap_free(static_cast<HeapHandle>(form_object(top).name_index));
      form_object(top).name_index = 0;
    }
  }
  // Kept so that after a failure it can be made current again, if it still exists.
  WindowObject* was_current = object_current(ts);
  int32_t err = 0;
  WindowObject* obj = nullptr;
  {
    // The geometry stays quiet only for the creation; the scope ends before the object is made
    // current.
    const GeometryQuiet quiet(fs);  // its sizes settle before its creation events
    obj = create_record(in, recs, index, record, parent, flags, true, &err);
  }
  if (err) {
    if (obj) obj_destroy(in, obj);
    if (was_current && obj_get(ts, was_current->handle) == was_current) window_set_current(ts, was_current, 0);
    return err;
  }
  // A new tree starts with no design changes; a visible one is made current and redrawn, a hidden
  // one hands the current role to its parent.
  obj_tree_set_design_changed(ts, obj, 0);
  if (prop_get_field(form_object(obj).props, Prop::Visible))
    window_make_current_redraw(ts, obj);
  else if (parent)
    window_set_current(ts, parent, 0);
  return obj->handle;
}

// Makes a hidden MDI child form of the frame object from a template, sends its creation events,
// focuses its first tab stop, raises its load event and shows it. A call made while one is running
// returns 0. Each step after the events checks obj_same, since a handler may have destroyed the
// form. If the form is not made, the frame's last_mdi_form and template_index are put back.
int32_t form_load_mdi(Interp& in, uint32_t template_index) {
  FormsState& fs = forms_of(in);
  bool& busy = fs.form_loading.mdi_busy;
  if (busy) return 0;
  busy = true;
  WindowObject* frame = obj_frame_object(fs);
  const int32_t last = frame ? form_object(frame).last_mdi_form : 0;
  const int32_t kept_template = frame ? form_object(frame).template_index : 0;
  const uint32_t unwinds = in.catches.unwinds;
  const int32_t id = form_create_from_template(fs, template_index << 16, frame, kShowHidden | kShowMdi);
  if (id > 0) {
    if (frame) form_object(frame).last_mdi_form = id;
    WindowObject* form = obj_get(in.text, id);
    const uint32_t serial = form->serial;
    // If an unwind happened during creation, the form stays hidden and no events are sent.
    if (in.catches.unwinds == unwinds) {
      obj_send_create_events(fs, form, nullptr);
      if (obj_same(in.text, id, serial)) {
        if (WindowObject* t = obj_first_tab_stop(fs, form); t && form_object(t).client_window)
          xfSetFocus(form_object(t).client_window);
        obj_raise_event(fs, form, kEvOnLoad);
      }
      if (obj_same(in.text, id, serial)) prop_set_int_by_handle(in, id, Prop::Visible, 1);
    }
  } else if (frame) {
    form_object(frame).last_mdi_form = last;
    form_object(frame).template_index = kept_template;
  }
  busy = false;
  return id;
}

namespace {

// Carries obj_reapply_template's arguments to reapply_one through the visitor's void pointer.
struct Reapply {
  FormsState& fs;
  uint32_t tpl;
  uint32_t flags;
};

// Every object that is not a part loses its create-events flag. Only with kShowRecords is it reset
// from the template: a form from record 0, a control from the record found under its name. It is
// applied only when the type matches; a control with no record is left as it is.
int32_t reapply_one(WindowObject* obj, void* arg) {
  const Reapply& ra = *static_cast<const Reapply*>(arg);
  Interp& in = interp_of(ra.fs);
  if (obj_is_part(obj)) return 0;
  obj->flags &= ~kWinCreateEvents;
  if (!(ra.flags & kShowRecords)) return 0;
  int32_t r =
      obj->type == kObjForm ? 0 : tpl_find_control(in, ra.tpl, prop_block_string(form_object(obj).props, Prop::Name));
  PropertyBlock rec;
  if (r >= 0 && tpl_read(in, ra.tpl, static_cast<uint32_t>(r), &rec) && rec.type == obj->type)
    obj_apply_record(ra.fs, obj, &rec);
  return 0;
}

}  // namespace

// Returns the form's handle; the form must be a form with a loadable template.
int32_t obj_reapply_template(FormsState& fs, WindowObject* form, uint32_t flags) {
  if (!form || form->type != kObjForm) return ERR_INVALID_ARGUMENT;
  Interp& in = interp_of(fs);
  const uint32_t tpl = static_cast<uint32_t>(form_object(form).template_index);
  if (!tpl_is_template(in, tpl) || tpl_load(in, tpl) != 0) return ERR_INVALID_ARGUMENT;
  Reapply ra{fs, tpl, flags};
  obj_visit_preorder(in.text, form, &ra, reapply_one, true);
  return form->handle;
}

// Resets an object to a record, or to defaults when rec is null: then Enabled and Visible become 1
// and text and caption become empty. It runs under LoadingScope, and the two free strings are
// always cleared.
void obj_apply_record(FormsState& fs, WindowObject* obj, const PropertyBlock* rec) {
  LoadingScope loading(fs);
  Interp& in = interp_of(fs);
  for (int32_t& s : form_object(obj).free_string) prop_assign_string_slot(&s, std::nullopt);
  const int64_t h = obj->handle;
  auto want = [&](uint32_t id) { return rec ? prop_field_value(*rec, id) : 1; };
  if (rec) {
    bool moved = false;
    // If any of the four fields differs, all four are set from the record, with AutoSize cleared
    // meanwhile and put back after.
    for (uint32_t id : {40u, 41u, 39u, 36u}) moved |= prop_get_int_by_handle(in, h, id) != prop_field_value(*rec, id);
    if (moved) {
      const uint32_t keep_auto_size = prop_get_field(form_object(obj).props, Prop::AutoSize);
      prop_set_field(form_object(obj).props, Prop::AutoSize, 0);
      for (uint32_t id : {40u, 41u, 39u, 36u}) prop_set_int_by_handle(in, h, id, prop_field_value(*rec, id));
      prop_set_field(form_object(obj).props, Prop::AutoSize, keep_auto_size);
    }
  }
  const uint32_t bit = obj_type_bit(static_cast<uint32_t>(obj->type));
  for (uint32_t id : {Prop::Enabled, Prop::Visible})
    if (prop_get_int_by_handle(in, h, id) != want(id)) prop_set_int_by_handle(in, h, id, want(id));
  // Only for the valued types and with a record: an id is skipped when its row does not apply to
  // the type, has no setter or lies beyond the block's words, and is set only when its field
  // differs from the record's.
  static constexpr uint32_t kValueIds[] = {Prop::Value,   Prop::Style,    Prop::Min,       Prop::Max,
                                           Prop::Picture, Prop::SpinStep, Prop::SpinNumber};
  const bool valued = obj->type == kObjCheck || obj->type == kObjRadio || obj->type == kObjList ||
                      obj->type == kObjHScroll || obj->type == kObjVScroll || obj->type == kObjPicture ||
                      obj->type == kObjImage || obj->type == kObjGauge || obj->type == kObjSpin;
  if (valued && rec) {
    for (uint32_t id : kValueIds) {
      const PropertyRecord& row = prop_record(id);
      if (!(row.type_mask & bit) || !row.setter || row.word >= kPropWords) continue;
      if (prop_get_field(form_object(obj).props, id) != prop_get_field(*rec, id))
        prop_set_int_by_handle(in, h, id, want(id));
    }
  }
  // Text and combo boxes always have their text set, an empty one when there is no record.
  if (obj->type == kObjText || obj->type == kObjCombo) {
    const std::string text(rec ? tpl_string(in, *rec, Prop::Text) : std::string_view());
    prop_set_cstr_by_handle(in, h, Prop::Text, text.c_str());
  }
  if (obj->type == kObjList) list_clear(in.text, obj);  // a template holds no items
  if (obj->type == kObjCheck || obj->type == kObjCommand || obj->type == kObjGroup || obj->type == kObjLabel) {
    const std::string caption(rec ? tpl_string(in, *rec, Prop::Caption) : std::string_view());
    if (prop_block_string(form_object(obj).props, Prop::Caption) != caption)
      prop_set_cstr_by_handle(in, h, Prop::Caption, caption.c_str());
  }
}

// ---- built-ins ----

// save_form: -> the template handle of the current object's tree, or the error.
void bi_save_form(Interp& in) {
  // Pushes ERR_INVALID_ARGUMENT when there is no current object, else form_save's result.
  WindowObject* obj = object_current(in.text);
  if (!obj) {
    vm_push_int(in, ERR_INVALID_ARGUMENT);
    return;
  }
  vm_push_int(in, form_save(in, obj));
}

// show_form: handle [parent [options [arguments...]]] -> the new form's id.
void bi_show_form(Interp& in) {
  // Arguments: 0 is the template handle; 1 is a parent id, where an empty string means the frame
  // object; 2 holds option letters; 3 on are string arguments for the creation events.
  FormsState& fs = forms_of(in);
  int32_t n = 0;
  if (!bi_count(in, 1, 255, &n)) return;
  if (vm_check_break(in) != ERR_OK) return;
  const int32_t used = std::min(n, kShowFormMaxArgs);
  int32_t handle = 0;
  if (!bi_arg_int(in, n, 0, &handle)) return;
  uint32_t flags = 0;
  if (n > 2) {
    // Each letter sets the bit of its place in "HEAWRC", case ignored: "hw" gives bit 0 and bit 3,
    // 9. An unknown letter fails, and so does a NUL, which strchr would find at the string's end.
    for (char c : bi_arg_str(in, n, 2)) {
      const char* letters = "HEAWRC";
      const char* at = std::strchr(letters, std::toupper(static_cast<unsigned char>(c)));
      if (!at || !c) return bi_fail(in, n);
      flags |= 1u << (at - letters);
    }
  }
  // With caller arguments exactly four must be used, the fourth naming where they start.
  if ((flags & kShowCallerArgs) && used != 4) return bi_fail(in, n);
  WindowObject* parent = obj_frame_object(fs);
  if (n > 1 && !bi_arg_str(in, n, 1).empty()) {
    int32_t pid = 0;
    if (!bi_arg_int(in, n, 1, &pid)) return;
    WindowObject* p = obj_get(in.text, pid);
    if (!p) return bi_fail(in, n);
    parent = obj_owner_or_self(in.text, p);
  }
  std::vector<std::string> args;
  for (int32_t i = 3; i < used; ++i) args.push_back(bi_arg_str(in, n, i));
  // The arguments leave the stack before the form is made.
  core_drop(in, n);
  const uint32_t unwinds = in.catches.unwinds;
  int32_t id = 0;
  if (flags & kShowReapply) {
    WindowObject* form = obj_get(in.text, handle);
    if (!form || form->type != kObjForm) return vm_raise_fatal(in, ERR_INVALID_ARGUMENT);
    id = obj_reapply_template(fs, form, flags);
  } else {
    id = form_create_from_template(fs, static_cast<uint32_t>(handle), parent, flags);
  }
  // After an unwind during creation nothing is pushed.
  if (in.catches.unwinds != unwinds) return;
  if (id < 1 || (flags & kShowNoEvents)) {
    vm_push_int(in, id);
    return;
  }
  std::vector<std::string> event_args;
  if (flags & kShowCallerArgs) {
    int32_t from = 0;
    // The fourth argument is the first of the calling macro's own arguments passed on: 2, with
    // four of them, passes arguments 2 to 4. A value below 1 pushes the id and then raises an
    // error.
    from = static_cast<int32_t>(std::strtol(args[0].c_str(), nullptr, 10));
    if (from < 1) {
      vm_push_int(in, id);
      return vm_raise_error(in, ERR_INVALID_ARGUMENT);
    }
    for (int32_t k = from; k <= in.vm.regs.arg_count; ++k)
      event_args.emplace_back(lstr_view(var_value(in, static_cast<uint32_t>(vm_arg_slot(in, k)))));
  } else {
    event_args = std::move(args);
  }
  // The id is on the stack before the handlers run.
  vm_push_int(in, id);
  WindowObject* form = obj_get(in.text, id);
  if (!form) return;
  const uint32_t serial = form->serial;
  std::vector<std::string_view> views(event_args.begin(), event_args.end());
  const std::span<const std::string_view> span(views);
  obj_send_create_events(fs, form, &span);  // a list, empty below four arguments
  // A form the events destroyed, or one in design mode, gets no focus and no load event.
  if (!obj_same(in.text, id, serial) || (flags & kShowDesign)) return;
  if (WindowObject* t = obj_first_tab_stop(fs, form); t && form_object(t).client_window)
    xfSetFocus(form_object(t).client_window);
  obj_raise_event(fs, form, kEvOnLoad);
}
