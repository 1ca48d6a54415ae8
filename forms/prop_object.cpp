// The object property accessors: getters and setters of the bit-field ids
// and of the computed ids that concern the object itself.
//
// A setter checks its value first and refuses without storing anything;
// then it stores the value in the block (a template record gets only
// that) and, for a live object, makes the change visible through the
// native-window seam.
#include <algorithm>
#include <cstdio>
#include <string>

#include "forms/ctl_classes.h"
#include "forms/ctl_common.h"
#include "forms/ctl_layout.h"
#include "forms/designer.h"
#include "forms/form_resource.h"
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
#include "macro/event_tables.h"
#include "macro/interpreter.h"
#include "macro/stack.h"
#include "text/curline.h"
#include "text/text_state.h"

namespace {

PropDispatchState& S(Interp& in) { return forms_of(in).props; }

WindowObject* live(Interp& in) { return S(in).obj; }
uint32_t field(Interp& in) { return prop_get_field(*S(in).block, S(in).id); }
void store(Interp& in, uint32_t v) { prop_set_field(*S(in).block, S(in).id, v); }
void store_num(Interp& in) { store(in, static_cast<uint32_t>(S(in).num)); }
bool is_flag(Interp& in) { return prop_record(S(in).id).mask >> prop_record(S(in).id).shift == 1; }
void store_flag_or_num(Interp& in) { is_flag(in) ? store(in, S(in).num != 0) : store_num(in); }
void push_id(Interp& in, const WindowObject* o) { vm_push_int(in, o ? o->handle : 0); }
void push_string(Interp& in, std::string_view s) {
  const std::string copy(s);
  vm_push_bytes(in, copy.data(), static_cast<int32_t>(copy.size()));
}

void repaint(FormsState& fs, WindowObject* o) {
  if (o && (form_object(o).redraw_on || form_object(o).design_mode)) native_ops(fs, o).repaint(fs, o);
}
void relayout(Interp& in, WindowObject* o) {
  o = obj_owner_or_self(in.text, o);
  FormsState& fs = forms_of(in);
  if (o && form_object(o).redraw_on) native_ops(fs, o).relayout(fs, o);
}
// New native windows after a change of style, alignment or similar.
void recreate(Interp& in, WindowObject* o) { obj_realize_tree(in, o); }

bool frame_child(Interp& in, const WindowObject* o) { return obj_is_frame_child(forms_of(in), o); }

// The block a combo box's part reads and writes: the owner's for a part.
PropertyBlock* owner_block(Interp& in) {
  if (live(in) && obj_is_part(live(in)))
    if (WindowObject* o = obj_get(in.text, live(in)->owner)) return &form_object(o).props;
  return S(in).block;
}
// The edit part's block for a combo box.
PropertyBlock* edit_part_block(Interp& in) {
  if (live(in) && live(in)->type == kObjCombo)
    if (WindowObject* e = obj_get(in.text, form_object(live(in)).edit_part)) return &form_object(e).props;
  return S(in).block;
}

}  // namespace

// Stores 0 or 1. Only a live object set to nonzero goes on to clear the Default field of every
// other command button under the same top-level object and to move the default look.
void pa_set_default_button(Interp& in) {
  store(in, S(in).num != 0);
  WindowObject* o = live(in);
  if (!o || S(in).num == 0) return;
  struct Arg {
    WindowObject* self;
    FormsState& fs;
  } a{o, forms_of(in)};
  // The callback is a lambda without captures so it can pass as a plain function; what it needs
  // travels through Arg and the void pointer.
  obj_visit_preorder(
      in.text, obj_top_level(o), &a,
      [](WindowObject* c, void* p) {
        auto* arg = static_cast<Arg*>(p);
        // Only other command buttons lose the flag; the object being set keeps the 1 just stored.
        if (c != arg->self && c->type == kObjCommand) {
          prop_set_field(form_object(c).props, Prop::Default, 0);
          // A button in design mode has its field cleared but keeps its look.
          if (!form_object(c).design_mode) obj_set_default_look(arg->fs, c, false);
        }
        return 0;
      },
      true);
  // In design mode only the fields change; no focus or default look is moved.
  if (form_object(o).design_mode) return;
  // The button with the focus shows the default look itself; else the new
  // default button does.
  WindowObject* top = obj_top_level(o);
  WindowObject* focused = obj_get(in.text, forms_of(in).focus.holder);
  // Example: the focus holder sits in another top-level window, so the new default button's
  // top-level object is passed instead of the focused one.
  obj_default_button_focus(forms_of(in), focused && obj_top_level(focused) == top ? focused : top);
}

// The command line is refused before anything is stored. A template record or an object in design
// mode only gets the 0 or 1 in its block.
void pa_set_enabled(Interp& in) {
  WindowObject* o = live(in);
  if (o && o == obj_command_line(forms_of(in))) return prop_refuse(in, ERR_NOT_ALLOWED_ON_OBJECT);
  store(in, S(in).num != 0);
  if (!o || form_object(o).design_mode) return;
  FormsState& fs = forms_of(in);
  native_ops(fs, o).enable(fs, o, S(in).num != 0);
  // Disabling also sets bit 4 of the current line's redraw flags; enabling leaves them as they
  // are.
  if (S(in).num == 0) in.text.curline.redraw |= 4;
}

void pa_set_font_flag(Interp& in) {
  store_flag_or_num(in);
  if (live(in)) repaint(forms_of(in), live(in)), relayout(in, live(in));
}

// The high bit marks a cell size: bits 16 to 30 are the width and the low 16 bits the height.
// Example: 0x80080010 is pushed as the text "8x16". Any other value is pushed as a number.
void pa_get_font_size(Interp& in) {
  const uint32_t v = field(in);
  if (v & 0x80000000u) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%ux%u", (v >> 16) & 0x7fff, v & 0xffff);
    return push_string(in, std::string_view(text, static_cast<size_t>(n)));
  }
  vm_push_int(in, static_cast<int32_t>(v));
}

namespace {
// One number of a "WxH" cell: blanks around digits, nothing else.
bool cell_number(std::string_view s, int32_t* out) {
  // Blanks are stripped, and the text must be 1 to 9 digits, so the largest value, 999999999,
  // still fits an int32 without overflow.
  s = bi_strip_blanks(s);
  if (s.empty() || s.size() > 9) return false;
  int32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}
}  // namespace

// A plain number is stored as it is. Otherwise the text must hold an x or X, split at the first
// one, with digits on each side. Example: "8 x 16" is stored as 0x80080010. Only the low 15 bits
// of the width and the low 16 bits of the height are kept.
void pa_set_font_size(Interp& in) {
  const std::string_view t = bi_strip_blanks(S(in).str.view());
  LStrLine l;
  l.assign(t);
  bool not_number = false;
  int32_t v = lstr_to_long(l.ls(), &not_number);
  if (not_number) {
    const size_t x = t.find_first_of("xX");
    if (x == std::string_view::npos) return prop_refuse(in, ERR_INVALID_NUMBER_ARGUMENT);
    int32_t wv = 0, hv = 0;
    if (!cell_number(t.substr(0, x), &wv) || !cell_number(t.substr(x + 1), &hv))
      return prop_refuse(in, ERR_INVALID_NUMBER_ARGUMENT);
    v = static_cast<int32_t>(0x80000000u | ((static_cast<uint32_t>(wv) & 0x7fff) << 16) |
                             (static_cast<uint32_t>(hv) & 0xffff));
  }
  store(in, static_cast<uint32_t>(v));
  if (live(in)) repaint(forms_of(in), live(in)), relayout(in, live(in));
}

// A frame object may not be hidden, and the command line refuses any value, before anything is
// stored.
void pa_set_visible(Interp& in) {
  WindowObject* o = live(in);
  if (o && ((o == obj_frame_object(forms_of(in)) && S(in).num == 0) || o == obj_command_line(forms_of(in))))
    return prop_refuse(in, ERR_NOT_ALLOWED_ON_OBJECT);
  // The old field is kept for the combo list case below, which puts it back.
  const uint32_t old = field(in);
  store(in, S(in).num != 0);
  // A template record stores only. An object in design mode stores a hide but still has its window
  // shown on a show.
  if (!o || (form_object(o).design_mode && S(in).num == 0)) return;
  // A list that is part of a combo box and has a window keeps its stored value; the set only drops
  // the list down or closes it.
  if (o->type == kObjList && obj_is_part(o) && !form_object(o).design_mode && form_object(o).client_window) {
    // A combo box's list drops down or closes, from where the box is.
    store(in, old);
    combo_show_dropdown(forms_of(in), o, S(in).num != 0);
    return;
  }
  FormsState& fs = forms_of(in);
  native_ops(fs, o).show(fs, o, S(in).num != 0);
}

// Frame children are refused. A combo box whose style really changed gets new windows; any other
// live object, or a combo with an unchanged style, is only repainted.
void pa_set_style(Interp& in) {
  WindowObject* o = live(in);
  if (o && frame_child(in, o)) return prop_refuse(in, ERR_NOT_ALLOWED_ON_OBJECT);
  const uint32_t old = field(in);
  store_num(in);
  if (!o) return;
  if (o->type == kObjCombo && old != field(in))
    recreate(in, o);
  else
    repaint(forms_of(in), o);
}

// Frame children, MDI forms and the command line are refused. An unchanged value stores and does
// nothing more.
void pa_set_border(Interp& in) {
  WindowObject* o = live(in);
  if (o && (frame_child(in, o) || form_object(o).mdi_form || o == obj_command_line(forms_of(in))))
    return prop_refuse(in, ERR_NOT_ALLOWED_ON_OBJECT);
  const uint32_t old = field(in);
  store_num(in);
  if (!o || old == field(in)) return;
  // A windowless image is repainted before and after its natural size is worked out again, so the
  // old and new areas are both drawn.
  if (!form_object(o).frame_window && o->type == kObjImage) {
    // Windowless: erased, sized again with or without its border, drawn.
    FormsState& fs = forms_of(in);
    native_ops(fs, o).repaint(fs, o);
    int32_t w = 0, h = 0;
    obj_natural_size(fs, o, &w, &h);
    native_ops(fs, o).repaint(fs, o);
    return;
  }
  // A form in design mode keeps its windows; any other object is built again with the new border.
  if (!(o->type == kObjForm && form_object(o).design_mode)) recreate(in, o);
}

// The view's buffer is marked for a redraw, and the frame's scroll bars are updated at once.
void pa_set_scroll_bars(Interp& in) {
  store_num(in);
  WindowObject* o = live(in);
  if (!o) return;
  if (o->view && o->view->buffer) o->view->buffer->redraw = 1;
  obj_set_frame_scroll_bars(o);  // a list's bars come and go now, not at its next creation
}

// A live object keeps its display mode in the text engine's own field.
void pa_get_display_mode(Interp& in) {
  // A template record has no text engine field, so its block field is read instead.
  vm_push_int(in, live(in) ? live(in)->display_mode : static_cast<int32_t>(field(in)));
}
// Only a live object copies the stored value into its display_mode. Mode 3 is handled apart: any
// other mode marks the buffer for a redraw. Crossing into or out of 3 (for example, 0 to 3) also
// lays out and repaints.
void pa_set_display_mode(Interp& in) {
  store_num(in);
  WindowObject* o = live(in);
  if (!o) return;
  const int32_t old = o->display_mode;
  o->display_mode = static_cast<int32_t>(field(in));
  if (o->display_mode != 3 && o->view && o->view->buffer) o->view->buffer->redraw = 1;
  if ((old == 3) != (o->display_mode == 3)) relayout(in, o), repaint(forms_of(in), o);
}

// New windows are built only when the stored value actually changed.
void pa_set_recreate(Interp& in) {
  const uint32_t old = field(in);
  store_num(in);
  if (live(in) && old != field(in)) recreate(in, live(in));
}

// The stored letter is pushed unless a live object outside design mode reports a nonzero state of
// its own. A letter 0 pushes the empty string.
void pa_get_window_state(Interp& in) {
  char c = static_cast<char>(field(in));
  FormsState& fs = forms_of(in);
  if (live(in) && !form_object(live(in)).design_mode)
    if (const char n = native_ops(fs, live(in)).get_state(fs, live(in))) c = n;
  push_string(in, c ? std::string_view(&c, 1) : std::string_view());
}

// Only frames and forms take a state. The text must give one of the letters M, I, N or R;
// otherwise the set is refused as not fatal.
void pa_set_window_state(Interp& in) {
  WindowObject* o = live(in);
  if (o && o->type != kObjFrame && o->type != kObjForm) return prop_refuse(in, ERR_NOT_ALLOWED_ON_OBJECT);
  char c = 0;
  if (val_option_letter(&c, "MINR", S(in).str.view()) != 0 || c == 0)
    return prop_refuse(in, ERR_INVALID_ARGUMENT, false);
  FormsState& fs = forms_of(in);
  if (o && !form_object(o).design_mode) native_ops(fs, o).set_state(fs, o, c);
  // The native window is set first, then the letter stored. The show state records 'R' as 'N'.
  store(in, static_cast<uint8_t>(c));
  if (o) form_object(o).show_state = static_cast<uint8_t>(c == 'R' ? 'N' : c);
}

// Accepted values are 0 to 11 and 255; anything else is refused as not fatal, with nothing stored.
void pa_set_pointer(Interp& in) {
  if (!((S(in).num >= 0 && S(in).num <= 11) || S(in).num == 255)) return prop_refuse(in, ERR_INVALID_ARGUMENT, false);
  store_num(in);
  FormsState& fs = forms_of(in);
  if (live(in)) native_ops(fs, live(in)).set_pointer(fs, live(in), S(in).num);
}

// A negative number is taken by its absolute value. Example: -5 stores 5 if 5 is an event table. 0
// stores 0 without a check.
void pa_set_event_table(Interp& in) {
  const int32_t v = S(in).num < 0 ? -S(in).num : S(in).num;
  if (v != 0 && !evtab_is_table(in, v)) return prop_refuse(in, ERR_INVALID_ARGUMENT, false);
  store(in, static_cast<uint32_t>(v));
}

// Names are kept with '-' and read with '_'. Example: setting "ok_btn" stores "ok-btn", which
// reads back as "ok_btn".
void pa_get_name(Interp& in) {
  std::string n(live(in) ? prop_block_string(*S(in).block, Prop::Name) : tpl_string(in, *S(in).block, Prop::Name));
  std::replace(n.begin(), n.end(), '-', '_');
  push_string(in, n);
}

void pa_set_name(Interp& in) {
  std::string n(S(in).str.view());
  std::replace(n.begin(), n.end(), '_', '-');
  // When the block cannot hold the string, the name stays as it was and the set is refused.
  if (prop_block_set_string(*S(in).block, Prop::Name, n) != 0) return prop_refuse(in, ERR_NOT_ENOUGH_MEMORY);
  WindowObject* o = live(in);
  // For an object other than a form, a string held in the top-level object's name_index slot is
  // freed by assigning no string.
  if (o && o->type != kObjForm)
    if (WindowObject* top = obj_top_level(o); top && form_object(top).name_index) {
      prop_assign_string_slot(&form_object(top).name_index, std::nullopt);
    }
  obj_attach_tables_by_name(in, o);
}

void pa_get_caption(Interp& in) {
  // The frame object always reads an empty caption; any other object reads its stored string.
  if (live(in) == obj_frame_object(forms_of(in)) && live(in)) return push_string(in, "");
  prop_get_string_push(in);
}

// The caption is stored first, and then the stored copy is read back from the block and given to
// the native window.
void pa_set_caption(Interp& in) {
  prop_set_string_value(in);
  if (WindowObject* o = live(in)) {
    const std::string_view c = prop_block_string(form_object(o).props, Prop::Caption);
    FormsState& fs = forms_of(in);
    native_ops(fs, o).set_text(fs, o, c.data(), static_cast<int32_t>(c.size()));
    repaint(fs, o);
    // A label that sizes itself takes the new caption's size.
    if (o->type == kObjLabel && prop_get_field(form_object(o).props, Prop::AutoSize)) relayout(in, o);
  }
}

void pa_set_face_name(Interp& in) {
  prop_set_string_value(in);
  if (live(in)) repaint(forms_of(in), live(in)), relayout(in, live(in));
}

// A live object also records that its colour was set, then is repainted.
void pa_set_back_colour(Interp& in) {
  store_num(in);
  if (live(in)) form_object(live(in)).colour_set = 1, repaint(forms_of(in), live(in));
}

// repaint does nothing for a template record, since live is null there.
void pa_set_repaint(Interp& in) {
  store_num(in);
  repaint(forms_of(in), live(in));
}

// Geometry: a live window is authoritative, in the object's unit.
namespace {
// Ids 40, 41 and 39 select entries 0, 1 and 2 of the native rectangle; any other id selects entry
// 3.
int geo_index(uint32_t id) { return id == 40 ? 0 : id == 41 ? 1 : id == 39 ? 2 : 3; }
int32_t to_unit(const FormsState& fs, int32_t unit, uint32_t id, int32_t px) {
  // Ids 40 and 39 convert along x; every other id converts along y.
  return (id == 40 || id == 39) ? ctl_pixels_to_twips_x(fs, unit, px) : ctl_pixels_to_twips_y(fs, unit, px);
}
int32_t to_px(const FormsState& fs, int32_t unit, uint32_t id, int32_t v) {
  return (id == 40 || id == 39) ? ctl_twips_to_pixels_x(fs, unit, v) : ctl_twips_to_pixels_y(fs, unit, v);
}
}  // namespace

// A live object whose native rectangle can be read reports that entry, in the scale unit of its
// container. Otherwise the stored field is pushed.
void pa_get_geometry(Interp& in) {
  FormsState& fs = forms_of(in);
  int32_t r[4];
  if (live(in) && native_ops(fs, live(in)).get_rect(fs, live(in), r))
    return (void)vm_push_int(
        in, to_unit(fs, obj_container_unit(fs, live(in), kContainerScale), S(in).id, r[geo_index(S(in).id)]));
  prop_get_int_push(in);
}

// The command line is refused. The value is stored and marked as set by the program, and then the
// one rectangle entry is replaced in pixels and the whole rectangle applied.
void pa_set_geometry(Interp& in) {
  FormsState& fs = forms_of(in);
  WindowObject* o = live(in);
  if (o && o == obj_command_line(fs)) return prop_refuse(in, ERR_NOT_ALLOWED_ON_OBJECT);
  store_num(in);
  if (o) form_object(o).geometry_set = 1;
  int32_t r[4];
  if (o && native_ops(fs, o).get_rect(fs, o, r)) {
    r[geo_index(S(in).id)] = to_px(fs, obj_container_unit(fs, o, kContainerScale), S(in).id, S(in).num);
    native_ops(fs, o).set_rect(fs, o, r);
  }
  // An MDI form's new height changes what it takes of the frame's client:
  // the client arranges itself again (a template being loaded sets every
  // value and is arranged once it stands).
  if (o && S(in).id == Prop::Height && o->type == kObjForm && form_object(o).mdi_form && !form_is_loading(fs))
    obj_mdi_client_rearrange(fs);
}

// A check box takes 3 or more as 1; 0, 1 and 2 are stored as given.
void pa_set_value(Interp& in) {
  WindowObject* o = live(in);
  int32_t v = S(in).num;
  if (S(in).block->type == kObjCheck && v >= 3) v = 1;
  prop_set_field(*S(in).block, S(in).id, static_cast<uint32_t>(v));
  if (!o) return;
  // After a break the new value stays stored, but the live object is not updated.
  if (vm_check_break(in) != 0) return;  // the macro was broken off
  // A gauge is repainted before its value is applied.
  if (o->type == kObjGauge) repaint(forms_of(in), o);
  obj_set_value(in, o, v);
}

// Only forms and pictures take a scale mode, and not the command line, the frame object or a frame
// child.
void pa_set_scale_mode(Interp& in) {
  WindowObject* o = live(in);
  if (o && ((o->type != kObjForm && o->type != kObjPicture) || o == obj_command_line(forms_of(in)) ||
            o == obj_frame_object(forms_of(in)) || frame_child(in, o)))
    return prop_refuse(in, ERR_NOT_ALLOWED_ON_OBJECT);
  // The old unit is read before the store so that the children can be converted from it.
  const int32_t old = prop_field_value(*S(in).block, Prop::ScaleMode);
  store_num(in);
  if (!o) return;
  const int32_t now = prop_field_value(*S(in).block, Prop::ScaleMode);
  const FormsState& fs = forms_of(in);
  // The four geometry fields of each direct child go from the old unit to pixels and then to the
  // new unit, so the children keep their places. The walk follows the child ring until it returns
  // to the first child or ends.
  if (WindowObject* first = form_object(o).first_child) {
    WindowObject* c = first;
    do {
      for (uint32_t id : {40u, 41u, 39u, 36u}) {
        const int32_t px = to_px(fs, old, id, prop_field_value(form_object(c).props, id));
        prop_set_field(form_object(c).props, id, static_cast<uint32_t>(to_unit(fs, now, id, px)));
      }
      c = form_object(c).next;
    } while (c && c != first);
  }
}

// A text box with a window: its field holds the text being typed.
void pa_get_text(Interp& in) {
  // A live text box or combo box reports the text being typed, not the stored string.
  if (WindowObject* o = live(in); o && (o->type == kObjText || o->type == kObjCombo))
    return push_string(in, obj_text_value(forms_of(in), o));
  prop_get_string_push(in);
}
void pa_set_text(Interp& in) {
  // A live object checks for a break before anything is stored.
  if (live(in) && vm_check_break(in) != 0) return;
  prop_set_string_value(in);
  if (WindowObject* o = live(in)) obj_show_text_value(forms_of(in), o);
}

// For a combo box the field is read from its edit part's block; otherwise from the accessed block.
void pa_get_edit_part_int(Interp& in) {
  const PropertyBlock* b = edit_part_block(in);
  const uint32_t v = prop_get_field(*b, S(in).id);
  vm_push_int(in, static_cast<int32_t>(v));
}

// For a combo box the value goes to the edit part's block; the combo itself is repainted and laid
// out again.
void pa_set_text_layout(Interp& in) {
  prop_set_field(*edit_part_block(in), S(in).id, static_cast<uint32_t>(S(in).num));
  if (live(in)) repaint(forms_of(in), live(in)), relayout(in, live(in));
}

// The picture field of a combo box lives in its edit part's block.
void pa_set_picture(Interp& in) {
  PropertyBlock* b = edit_part_block(in);
  const uint32_t old = prop_get_field(*b, Prop::Picture);
  prop_set_field(*b, Prop::Picture, static_cast<uint32_t>(S(in).num));
  WindowObject* o = live(in);
  if (!o) return;
  // A new picture, or 0, repaints only this object. Setting the same nonzero picture again
  // repaints every object of types 3, 9, 14 and 15 whose picture field holds it.
  if (old != prop_get_field(*b, Prop::Picture) || S(in).num == 0) {
    repaint(forms_of(in), o);
  } else {
    // The same picture again: every object showing it is redrawn.
    FormsState& fs = forms_of(in);
    for (int32_t id = 1; id <= obj_last_id(in.text); ++id)
      if (WindowObject* w = obj_get(in.text, id); w &&
                                                  (w->type == 3 || w->type == 9 || w->type == 14 || w->type == 15) &&
                                                  prop_get_field(form_object(w).props, Prop::Picture) == old)
        native_ops(fs, w).repaint(fs, w);
  }
}

void pa_get_mouse_part(Interp& in) { vm_push_int(in, form_object(live(in)).mouse_part); }
void pa_set_mouse_part(Interp& in) { form_object(live(in)).mouse_part = S(in).num; }

// Flags store 0 or 1; the change is then drawn for the live object.
void pa_set_redraw_after(Interp& in) {
  store_flag_or_num(in);
  obj_redraw_after_change(forms_of(in), live(in), false);
}

// A combo box's arrow button is its child picture (none for style 1).
void pa_get_arrow_part(Interp& in) { push_id(in, combo_button(live(in))); }
void pa_get_list_part(Interp& in) { vm_push_int(in, form_object(live(in)).list_part); }
void pa_get_edit_part(Interp& in) { vm_push_int(in, form_object(live(in)).edit_part); }

// Pushes the object itself if it is a combo box, else its owner if that is a combo box, else 0.
void pa_get_owner_combo(Interp& in) {
  WindowObject* o = live(in);
  if (o->type == kObjCombo) return push_id(in, o);
  WindowObject* c = o->owner ? obj_get(in.text, o->owner) : nullptr;
  push_id(in, c && c->type == kObjCombo ? c : nullptr);
}

void pa_get_type(Interp& in) { vm_push_int(in, S(in).block->type); }

namespace {
// The next sibling, 0 at the end of the parent's ring.
WindowObject* next_sibling(WindowObject* o) {
  // Siblings form a ring that starts at the parent's first child; an object without a parent
  // counts as the start of its own ring. The ring's end, a ring of one and a missing link all give
  // null.
  WindowObject* first = form_object(o).parent ? form_object(form_object(o).parent).first_child : o;
  return form_object(o).next && form_object(o).next != first && form_object(o).next != o ? form_object(o).next
                                                                                         : nullptr;
}
// Example: template index 3 and control 5 give 0x30005. Control 0 gives 0, which ends the chain.
int64_t tpl_link(Interp& in, uint16_t control) {
  return control ? (static_cast<int64_t>(S(in).tpl_index) << kHandleTemplateShift) | control : 0;
}
}  // namespace

// A template record links within its template by control numbers; a live object pushes its first
// child's handle.
void pa_get_first_child(Interp& in) {
  if (!live(in)) return bi_push_int64(in, tpl_link(in, S(in).block->child));
  push_id(in, form_object(live(in)).first_child);
}

void pa_get_next_sibling(Interp& in) {
  if (!live(in)) return bi_push_int64(in, tpl_link(in, S(in).block->next));
  push_id(in, next_sibling(live(in)));
}

// Outside design mode, frame children and MDI forms are refused. A changed value builds new
// windows, but only outside design mode.
void pa_set_own_paint(Interp& in) {
  WindowObject* o = live(in);
  if (o && !form_object(o).design_mode && (frame_child(in, o) || form_object(o).mdi_form))
    return prop_refuse(in, ERR_NOT_ALLOWED_ON_OBJECT);
  const uint32_t old = field(in);
  store(in, S(in).num != 0);
  if (o && !form_object(o).design_mode && old != field(in)) recreate(in, o);
}

void pa_get_shows_default(Interp& in) { vm_push_int(in, form_object(live(in)).shows_default); }
void pa_get_design_mode(Interp& in) { vm_push_int(in, form_object(live(in)).design_mode); }

void pa_set_design_mode(Interp& in) {
  WindowObject* o = live(in);
  if ((S(in).num != 0) != (form_object(o).design_mode != 0) || (S(in).num != 0 && S(in).num != 1))
    return prop_refuse(in, ERR_INVALID_ARGUMENT, false);
  obj_tree_set_design_mode(in.text, o, static_cast<uint8_t>(S(in).num));
}

void pa_get_selected(Interp& in) { vm_push_int(in, form_object(live(in)).selected); }
// The application form, the frame object, the command line and frame children are refused.
// Selection applies to the owner of a part.
void pa_set_selected(Interp& in) {
  FormsState& fs = forms_of(in);
  WindowObject* o = live(in);
  if (o == obj_app_form(fs) || o == obj_frame_object(fs) || o == obj_command_line(fs) || frame_child(in, o))
    return prop_refuse(in, ERR_NOT_ALLOWED_ON_OBJECT);
  obj_set_selected(fs, obj_owner_or_self(in.text, o), S(in).num != 0);
}

void pa_get_design_changed(Interp& in) { vm_push_int(in, obj_tree_design_changed(in.text, live(in)) ? 1 : 0); }
void pa_set_design_changed(Interp& in) { obj_tree_set_design_changed(in.text, live(in), S(in).num != 0); }

// A scroll bar's range and thumb are synced; any other object, or a template record, goes to
// repaint.
void pa_set_range(Interp& in) {
  store_num(in);
  WindowObject* o = live(in);
  if (o && (o->type == kObjHScroll || o->type == kObjVScroll))
    ctl_scroll_sync(o);  // the bar's range and thumb follow
  else
    repaint(forms_of(in), o);
}

void pa_get_top_level(Interp& in) { push_id(in, obj_top_level(live(in))); }
// The template index goes into the high half with a low half of 0.
void pa_get_template_handle(Interp& in) {
  bi_push_int64(in, static_cast<int64_t>(form_object(live(in)).template_index) << kHandleTemplateShift);
}

// A template record uses the plain string path. A live part reads the combo's string, so a combo
// and its parts share one value.
void pa_get_combo_string(Interp& in) {
  if (!live(in)) return prop_get_string_push(in);
  push_string(in, prop_block_string(*owner_block(in), Prop::ListString));
}
void pa_set_combo_string(Interp& in) {
  if (!live(in)) return prop_set_string_value(in);
  if (prop_block_set_string(*owner_block(in), Prop::ListString, S(in).str.view()) != 0)
    prop_refuse(in, ERR_NOT_ENOUGH_MEMORY);
}

void pa_get_object_word(Interp& in) { vm_push_int(in, form_object(live(in)).object_word); }
void pa_set_object_word(Interp& in) { form_object(live(in)).object_word = S(in).num; }

// The flag is read and written in the owner's block, as 0 or 1.
void pa_get_combo_flag(Interp& in) {
  vm_push_int(in, static_cast<int32_t>(prop_get_field(*owner_block(in), Prop::TextOption)));
}
void pa_set_combo_flag(Interp& in) { prop_set_field(*owner_block(in), Prop::TextOption, S(in).num != 0); }

// Pushes 0 for the first child of the parent's ring, for an object without a parent, and for a
// ring of one.
void pa_get_prev_sibling(Interp& in) {
  WindowObject* o = live(in);
  const bool first = !form_object(o).parent || form_object(form_object(o).parent).first_child == o;
  push_id(in, first || form_object(o).prev == o ? nullptr : form_object(o).prev);
}

void pa_get_arrange_group(Interp& in) { vm_push_int(in, live(in)->group); }
void pa_set_arrange_group(Interp& in) { live(in)->group = S(in).num; }
void pa_get_flags(Interp& in) { vm_push_int(in, live(in)->flags); }
// The kWinHidden bit keeps its present state; all other bits come from the value.
void pa_set_flags(Interp& in) { live(in)->flags = (S(in).num & ~kWinHidden) | (live(in)->flags & kWinHidden); }

void pa_get_handle(Interp& in) { push_id(in, live(in)); }
// An unknown handle is refused as not fatal. An object that is already current is left alone.
void pa_set_handle(Interp& in) {
  WindowObject* o = obj_get(in.text, S(in).num);
  if (!o) return prop_refuse(in, ERR_INVALID_ARGUMENT, false);
  if (o != object_current(in.text)) window_set_current(in.text, o, 0);
}

void pa_get_client_height(Interp& in) {
  int32_t w = 0, h = 0;
  FormsState& fs = forms_of(in);
  native_ops(fs, live(in)).client_size(fs, live(in), &w, &h);
  vm_push_int(in, h);
}
void pa_get_client_width(Interp& in) {
  int32_t w = 0, h = 0;
  FormsState& fs = forms_of(in);
  native_ops(fs, live(in)).client_size(fs, live(in), &w, &h);
  vm_push_int(in, w);
}

// The selection of a text control belongs to its input field, which is not
// built yet: refused until it is.
void pa_get_sel_length(Interp& in) { prop_refuse(in, ERR_NOT_ALLOWED_ON_OBJECT); }
void pa_set_sel_length(Interp& in) { prop_refuse(in, ERR_NOT_ALLOWED_ON_OBJECT); }
void pa_get_sel_start(Interp& in) { prop_refuse(in, ERR_NOT_ALLOWED_ON_OBJECT); }
void pa_set_sel_start(Interp& in) { prop_refuse(in, ERR_NOT_ALLOWED_ON_OBJECT); }

void pa_get_parent(Interp& in) { push_id(in, form_object(live(in)).parent); }
void pa_get_child_of_frame(Interp& in) { vm_push_int(in, frame_child(in, live(in)) ? 1 : 0); }

void pa_get_design_visible(Interp& in) { vm_push_int(in, form_object(live(in)).design_visible); }
// The set applies to the owner of a part, and only in design mode; the command line is refused.
void pa_set_design_visible(Interp& in) {
  FormsState& fs = forms_of(in);
  WindowObject* o = obj_owner_or_self(in.text, live(in));
  if (!form_object(o).design_mode || o == obj_command_line(fs)) return prop_refuse(in, ERR_NOT_ALLOWED_ON_OBJECT);
  // The handles go first and come back for a selected object: the area
  // they cover is painted again once the object is shown or hidden.
  obj_draw_grab_handles(fs, o);
  form_object(o).design_visible = S(in).num != 0;
  native_ops(fs, o).show(fs, o, S(in).num != 0);
  // A windowless object (an image) is drawn by its parent, no window of its
  // own appears or goes.
  if (!form_object(o).frame_window && !form_object(o).client_window) native_ops(fs, o).repaint(fs, o);
  // The second call brings back the handles that the first call took away, over the area as it now
  // stands.
  obj_draw_grab_handles(fs, o);
  // As with a rename, the top-level object's name_index string is freed.
  if (WindowObject* top = obj_top_level(o); top && form_object(top).name_index)
    prop_assign_string_slot(&form_object(top).name_index, std::nullopt);
}

void pa_get_modal_level(Interp& in) { vm_push_int(in, form_object(live(in)).modal_level); }

// Id 152 uses the first slot; every other id that reaches this accessor uses the second.
void pa_get_free_string(Interp& in) {
  push_string(in, prop_slot_string(form_object(live(in)).free_string[S(in).id == 152 ? 0 : 1]));
}
void pa_set_free_string(Interp& in) {
  if (prop_assign_string_slot(&form_object(live(in)).free_string[S(in).id == 152 ? 0 : 1], S(in).str.view()) != 0)
    prop_refuse(in, ERR_NOT_ENOUGH_MEMORY);
}

void pa_get_byte_option(Interp& in) { vm_push_int(in, form_object(live(in)).byte_option); }
// Only the low 8 bits of the number are kept.
void pa_set_byte_option(Interp& in) { form_object(live(in)).byte_option = static_cast<uint8_t>(S(in).num); }

void pa_get_window_id(Interp& in) { vm_push_int(in, window_id_of(live(in))); }
// A window id that cannot be activated is refused as not fatal.
void pa_set_window_id(Interp& in) {
  if (window_id_activate(in.text, S(in).num) != 0) prop_refuse(in, ERR_INVALID_ARGUMENT, false);
}

void pa_get_container_scale(Interp& in) {
  vm_push_int(in, obj_container_unit(forms_of(in), live(in), kContainerScale));
}
void pa_get_container(Interp& in) { vm_push_int(in, obj_container_unit(forms_of(in), live(in), kContainerHandle)); }

void pa_get_last_mdi_form(Interp& in) { vm_push_int(in, form_object(live(in)).last_mdi_form); }
// A set loads a form template as an MDI child of the frame.
void pa_set_last_mdi_form(Interp& in) {
  // The value must be a positive index that names a form template.
  if (S(in).num <= 0 || !tpl_is_template(in, static_cast<uint32_t>(S(in).num)))
    return prop_refuse(in, ERR_INVALID_ARGUMENT, false);
  // The unwind count is kept so that a catch unwinding during the load can be detected afterward.
  const uint32_t unwinds = in.catches.unwinds;
  const int32_t id = form_load_mdi(in, static_cast<uint32_t>(S(in).num));
  // A negative result from the load is the error code itself.
  if (id < 0) return prop_refuse(in, static_cast<ErrorCode>(id), false);
  // The new form becomes current when the macro goes on normally.
  if (WindowObject* f = obj_get(in.text, id); f && in.catches.unwinds == unwinds)
    window_make_current_redraw(in.text, f);
}

void pa_get_mdi_form(Interp& in) { vm_push_int(in, form_object(live(in)).mdi_form); }
void pa_get_menu(Interp& in) { vm_push_int(in, form_object(live(in)).menu); }

// Redraw is read from and written to the owner of a part.
void pa_get_redraw_on(Interp& in) { vm_push_int(in, form_object(obj_owner_or_self(in.text, live(in))).redraw_on); }
void pa_set_redraw_on(Interp& in) {
  WindowObject* o = obj_owner_or_self(in.text, live(in));
  form_object(o).redraw_on = S(in).num != 0;
  // Only exactly 1 draws the change now. Example: 2 turns redraw on but draws nothing until the
  // next change.
  if (S(in).num == 1) obj_redraw_after_change(forms_of(in), o, false);
}

void pa_get_inner_window(Interp& in) {
  // The native window pointer is pushed as a 64-bit integer; no window pushes 0.
  bi_push_int64(in, static_cast<int64_t>(reinterpret_cast<uintptr_t>(form_object(live(in)).client_window)));
}
void pa_get_outer_window(Interp& in) {
  bi_push_int64(in, static_cast<int64_t>(reinterpret_cast<uintptr_t>(form_object(live(in)).frame_window)));
}
