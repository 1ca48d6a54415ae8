// Control window procedures and the creation of controls' native windows.
#include "forms/ctl_classes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "base/messages.h"
#include "display/colours.h"
#include "display/display_state.h"
#include "display/list_line.h"
#include "display/msgline.h"
#include "display/picture_frame.h"
#include "display/text_display.h"
#include "display/window_object.h"
#include "forms/bi_objects.h"
#include "forms/ctl_combo.h"
#include "forms/ctl_common.h"
#include "forms/ctl_layout.h"
#include "forms/ctl_list.h"
#include "forms/ctl_props.h"
#include "forms/designer.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/input_field.h"
#include "forms/input_translate.h"
#include "forms/list_display.h"
#include "forms/macro_menu.h"
#include "forms/obj_window.h"
#include "forms/obj_window_ctl.h"
#include "forms/objects.h"
#include "forms/options.h"
#include "forms/picture.h"
#include "forms/prop_dispatch.h"
#include "forms/routing.h"
#include "macro/bi_screen.h"
#include "macro/catch.h"
#include "macro/command_exec.h"
#include "macro/event_port.h"
#include "macro/exit_path.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/key_dispatch.h"
#include "macro/key_input.h"
#include "text/buffer.h"
#include "text/buffer_rec.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "text/text_state.h"
#include "winsys/bitmap_file.h"
#include "winsys/classes.h"
#include "winsys/colours.h"
#include "winsys/draw.h"
#include "winsys/focus.h"
#include "winsys/menu.h"
#include "winsys/message_numbers.h"
#include "winsys/paint.h"
#include "winsys/pixels.h"
#include "winsys/present.h"
#include "winsys/scrollbar.h"
#include "winsys/winapi.h"
#include "winsys/winapi_scroll.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/winsys_state.h"

namespace {

constexpr const char* kFormClass = "zx_form";
constexpr const char* kControlClass = "zx_control";
constexpr const char* kTextClass = "zx_text";
constexpr const char* kLabelClass = "zx_label";
constexpr const char* kFrameClass = "zx_frame";
constexpr const char* kGaugeClass = "zx_guage";
constexpr const char* kSpinClass = "zx_spin";
constexpr const char* kScrollClass = "zx_scroll";
constexpr const char* kPictureClass = "zx_picture";
constexpr const char* kListClass = "zx_list";
constexpr const char* kComboClass = "zx_combo";
constexpr const char* kCbListClass = "zx_cblist";
constexpr uint32_t kChildVisible = 0x800000;
constexpr unsigned long kKeyAltL = 0xFFE9, kKeyF10 = 0xFFC7;
constexpr uint32_t kShiftMask = 1, kControlMask = 4, kAltMask = 8;  // key message states

intptr_t call_default(XfProc d, XfWindow* w, uint32_t m, intptr_t a, intptr_t b) { return d ? d(w, m, a, b) : 0; }

void set_check(WindowObject* o, int32_t v) {
  if (form_object(o).client_window) WinSendMsg(form_object(o).client_window, ZWM_BTNSETCHECK, v, 0);
}

WindowObject* object_of(TextState& ts, XfWindow* w) { return obj_find_by_window(ts, w); }

void fill(DrawContext* dc, const WinRect& r, uint32_t colour) {
  Brush b{};
  WinMakeSolidBrush(&b, colour);
  WinFillRect(dc, &r, &b);
}

void frame_rect(DrawContext* dc, const WinRect& r, uint32_t colour) {
  fill(dc, WinRect{r.left, r.top, r.right, r.top + 1}, colour);
  fill(dc, WinRect{r.left, r.bottom - 1, r.right, r.bottom}, colour);
  fill(dc, WinRect{r.left, r.top, r.left + 1, r.bottom}, colour);
  fill(dc, WinRect{r.right - 1, r.top, r.right, r.bottom}, colour);
}

uint32_t fg_of(FormsState& fs, const WindowObject* o) {
  return ctl_colour(fs, static_cast<uint32_t>(ctl_prop(o, Prop::ForeColour)));
}
uint32_t bg_of(FormsState& fs, const WindowObject* o) {
  return ctl_colour(fs, static_cast<uint32_t>(ctl_prop(o, Prop::BackColour)));
}

}  // namespace

namespace {
bool is_input(uint32_t m) { return m == ZWM_CHAR || (m >= kMouseFirst && m <= kMouseLast); }

// A key or mouse message as the object's event: the command bound to it
// runs and the message is done (true). Nothing bound: the message goes on
// as an ordinary one; no "key-not-defined" runs for controls.
bool run_input_binding(Interp& in, WindowObject* o, XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  KeyInput& keys = *in.keys;
  if (app_translate_input(in, w, m, mp1, mp2, kMenuOwnObject, kReaderWindowProc) != kInputEvent) return false;
  WindowObject* target = o;
  if (o->owner) {
    // A part of a combo box: the combo box remembers which part had input
    // last, and in design mode the combo box takes the event itself.
    WindowObject* owner = o->type == kObjCombo ? o : obj_get(in.text, o->owner);
    if (owner) {
      form_object(owner).mouse_part = o->handle;
      if (form_object(o).design_mode) target = owner;
    }
  }
  if (m >= kMouseFirst && m <= kMouseLast) {
    // The mouse goes to the object holding it, else to an image (which has
    // no window of its own) under the pointer.
    if (WindowObject* holder = obj_capture_holder(forms_of(in))) {
      target = holder;
    } else if (WindowObject* image = obj_windowless_child_at(forms_of(in), o, xf_low(mp1), xf_high(mp1))) {
      target = image;
    }
  }
  WindowObject* found = target;
  uint32_t binding = 0;
  const int32_t r = obj_find_binding(forms_of(in), target, &found, keys.dispatch.last_event, &binding, false, 1, false);
  if (r > 0) return false;
  if (r == 0) {
    key_run_binding(in, keys, found, binding, true);
    // A binding that asked to leave, run from the main loop: nothing outside
    // the control takes the exit.
    if (in.vm.frame_depth == 0) exit_if_requested(in);
  }
  return true;
}
// The system pointer an object's window shows under the pointer, -1 for the
// default procedure's. In design mode a sizing handle shows its sizing
// pointer and everything else the arrow; outside it the pointer property
// (24) of the object or image under the pointer.
int32_t pointer_for(FormsState& fs, WindowObject* o, XfWindow* w) {
  int32_t pt[2] = {0, 0};
  WinQueryPointerPos(pt);
  WinMapWindowPoints(nullptr, w, pt, 1);
  WinRect r{};
  WinQueryWindowRect(w, &r);
  const bool inside = WinPtInRect(&r, pt[0], pt[1]);
  WindowObject* under = o;
  if (inside)
    if (WindowObject* image = obj_windowless_child_at(fs, o, pt[0], pt[1])) under = image;
  if (form_object(o).design_mode) {
    if (o->type == kObjForm && !inside) return obj_pointer_system_id(1);
    WindowObject* top = obj_top_level(under);
    int32_t at[2] = {pt[0], pt[1]};
    if (top && form_object(top).client_window) WinMapWindowPoints(w, form_object(top).client_window, at, 1);
    int32_t hit_id = 0, count = 0;
    // Handles 1..8 from the top left clockwise: their sizing pointers.
    static constexpr int32_t kSizing[] = {6, 9, 7, 8, 6, 9, 7, 8};
    const int32_t handle = obj_hit_handles(fs, under, at[0], at[1], &hit_id, &count);
    if (handle >= 1 && handle <= 8) return kSizing[handle - 1];
    // A macro's designer setting (int_setting_ext175) asks for the cross over the
    // objects that take new controls: forms, pictures and frames.
    if (interp_of(fs).macro_int != 0 &&
        (under->type == kObjForm || under->type == kObjPicture || under->type == kObjGroup))
      return obj_pointer_system_id(2);
    return obj_pointer_system_id(1);
  }
  int32_t id = ctl_prop(under, Prop::MousePointer);
  // An editor-style control with the focus: the I-beam over its text, not
  // over its left margin.
  if (id == 0 && under->display_mode == 3 && under->view && !obj_is_frame_child(fs, under) && xfHasFocus(w) &&
      pt[0] >= obj_left_margin(fs, under))
    id = 3;
  if (id == 0 && under->type == kObjText && under->owner)
    if (const WindowObject* c = obj_get(interp_of(fs).text, under->owner); c && ctl_prop(c, Prop::Style) == 2) id = 1;
  return id ? obj_pointer_system_id(id) : -1;
}

// A one-line control whose font changed (the command line, or one with
// auto-size) keeps its left, top and width and takes the height of a line
// in its new font.
void relayout_single_line(FormsState& fs, XfWindow* w, WindowObject* c) {
  if (!c || !obj_same(interp_of(fs).text, c->handle, c->serial) || !form_object(c).frame_window) return;
  if (c != obj_command_line(fs) && !ctl_prop(c, Prop::AutoSize)) return;
  int32_t total = 0, text = 0;
  obj_single_line_height(fs, c, &total, &text);
  int32_t origin[2] = {0, 0};
  WinMapWindowPoints(form_object(c).frame_window, w, origin, 1);
  const uint8_t changed = form_object(c).design_changed;
  WinMoveWindow(form_object(c).frame_window, origin[0], origin[1], form_object(c).frame_window->width, total, 1);
  form_object(c).design_changed = changed;
}

// Controls that never take the focus from a click of their own: frames,
// scroll bars, pictures, gauges and spin controls.
bool passive_on_click(const WindowObject* o) {
  switch (o->type) {
    case kObjGroup:
    case kObjHScroll:
    case kObjVScroll:
    case kObjPicture:
    case kObjGauge:
    case kObjSpin:
      return true;
    default:
      return false;
  }
}

// Focus for a click in design mode: a form takes it itself, any other
// object with its top-level frame window as the silent focus window.
void design_focus(FormsState& fs, WindowObject* o, XfWindow* w) {
  if (xfHasFocus(w)) return;
  WindowObject* top = o->type == kObjForm ? nullptr : obj_top_level(o);
  FocusEvents& f = fs.focus;
  const XfWindow* silent = f.silent;
  if (top) f.silent = form_object(top).frame_window;
  xfSetFocus(w);
  f.silent = silent;
}

// The answer to a mouse activation (1 activate, 3 pass the click on), or 0
// for the default procedure.
intptr_t mouse_activate(FormsState& fs, WindowObject* o, XfWindow* w, int32_t code) {
  if (passive_on_click(o)) {
    if (code == 0) return 1;
    if (code != 1) return 0;
    if (form_object(o).design_mode)
      design_focus(fs, o, w);
    else
      ctl_focus_on_click(interp_of(fs).text, o);
    return 1;
  }
  if (code == 0) {
    if (!xfHasFocus(w)) xfSetFocus(w);
    return 3;
  }
  if (code != 1) return 0;
  if (form_object(o).design_mode) {
    design_focus(fs, o, w);
    return 1;
  }
  if (!xfHasFocus(w)) {
    if (o->type == kObjForm)
      ctl_focus_on_click(interp_of(fs).text, o);
    else
      design_focus(fs, o, w);  // a control takes it, its form's frame moving silently
  }
  return 3;
}
}  // namespace

void ctl_focus_on_click(TextState& ts, WindowObject* o) {
  if (!o || form_object(o).design_mode || (o->type != kObjForm && ctl_prop(o, Prop::TabStop))) return;
  WindowObject* top = obj_top_level(o);
  if (!top || !form_object(top).client_window) return;
  for (XfWindow* f = xfQueryFocus(xf_of(form_object(top).client_window)); f; f = f->parent)
    if (f == form_object(top).client_window) return;  // the focus is inside already
  switch (top->type) {
    case kObjForm:
    case kObjGroup:
    case kObjHScroll:
    case kObjVScroll:
    case kObjPicture:
    case kObjGauge:
    case kObjSpin: {
      // The control that had the focus last, or the top level itself.
      WindowObject* last = obj_get(ts, form_object(top).focus_child);
      xfSetFocus(last && form_object(last).client_window && obj_top_level(last) == top
                     ? form_object(last).client_window
                     : form_object(top).client_window);
      break;
    }
    default:
      break;
  }
}

namespace {
// An item chosen from the object's menu runs its command: on a form
// itself, else on the editor window in front.
void run_menu_item(FormsState& fs, WindowObject* o, int32_t id) {
  MenuStrings s;
  if (!form_object(o).menu || menu_get_item_info(fs, form_object(o).menu, static_cast<uint32_t>(id), &s) != 0 ||
      s.command.empty())
    return;
  Interp& in = interp_of(fs);
  WindowObject* on = o->type == kObjForm ? o : window_object(evt_active_editor(in));
  cmd_execute_text(in, on ? on : object_current(in.text), s.command, 0x260, true);
}
}  // namespace

namespace {
// After a control in design mode painted itself: its outline (and its
// handles when selected) over the form. The parts of a combo box are
// inside its own.
void design_painted(FormsState& fs, WindowObject* o) {
  if (o && form_object(o).design_mode && !obj_is_part(o)) obj_draw_design_outline(fs, o);
}
}  // namespace

intptr_t ctl_common_proc(Interp& in, XfProc dflt, XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  FormsState& fs = forms_of(in);
  WindowObject* o = object_of(in.text, w);
  if (!o) return call_default(dflt, w, m, mp1, mp2);
  // Whatever runs below may close the object.
  const int32_t o_id = o->handle;
  const uint32_t o_serial = o->serial;
  if (is_input(m)) {
    if (run_input_binding(in, o, w, m, mp1, mp2)) return 0;
    if (!obj_same(in.text, o_id, o_serial)) return 0;
  }
  // Alt let go after a key that a binding took (Alt+Down on a combo box)
  // is no request for the frame's menu bar.
  if (m == ZWM_ALTUP && app_translate_input(in, w, m, mp1, mp2, kMenuOwnObject, kReaderWindowProc) != kInputDefault)
    return 0;
  switch (m) {
    case ZWM_COMMAND:
      if ((mp2 & 0xFFFF) == 0) {
        // A button's notification: the child with that id takes the click.
        uint32_t id_word = static_cast<uint32_t>(mp1 & 0xFFFF);
        XfWindow* child = nullptr;
        WinFindChildById(w, &id_word, &child);
        btn_click(in, child ? object_of(in.text, child) : nullptr, static_cast<int32_t>(mp2), set_check);
      } else {
        run_menu_item(fs, o, static_cast<int16_t>(mp1 & 0xFFFF));
      }
      return 0;
    case ZWM_CLOSE:
      ctl_raise(fs, o, kEvOnClose);
      return 0;
    case ZWM_SIZE:
      if (mp1 == 0 && mp2 == 0) return 0;
      obj_on_resize(fs, o);
      if (!obj_same(in.text, o_id, o_serial)) return 0;
      break;
    case ZWM_MOVE:
      obj_on_move(fs, o);
      if (!obj_same(in.text, o_id, o_serial)) return 0;
      break;
    case ZWM_KILLFOCUS:
      ctl_focus_lost(fs, o, w);
      break;
    case ZWM_SETFOCUS:
      if (!form_object(o).design_mode) obj_default_button_focus(fs, o);
      ctl_focus_got(fs, o, w);
      break;
    case ZWM_MOUSEACTIVATE:
      if (const intptr_t r = mouse_activate(fs, o, w, mp2 & 0xFFFF)) return r;
      break;
    case ZWM_RELAYOUT:
      relayout_single_line(fs, w, reinterpret_cast<WindowObject*>(mp2));
      return 0;
    case ZWM_SETPOINTER:
      if (const int32_t sys = pointer_for(fs, o, w); sys >= 0) {
        if (reinterpret_cast<XfWindow*>(mp1) == w) xfSetPointer(w, obj_system_pointer(w, sys));
        return 0;
      }
      break;
    case ZWM_LBUTTONDOWN:
    case ZWM_LBUTTONUP:
    case ZWM_LBUTTONDBLCLK:
      if (form_object(o).design_mode) return 0;  // the designer's, not the control's
      break;
    case ZWM_HITTEST:
      if (form_object(o).design_mode && o->type != kObjFrame && o->type != kObjForm) return 1;
      break;
    case ZWM_PAINT:
      if (form_object(o).design_mode && o->type != kObjForm) {
        const intptr_t r = call_default(dflt, w, m, mp1, mp2);
        if (obj_same(in.text, o_id, o_serial)) design_painted(fs, o);
        return r;
      }
      break;
    case ZWM_CHAR: {
      const unsigned long keysym = xf_key_keysym(mp1);
      if (form_object(o).design_mode) {
        // Only the menu keys reach a control in design mode.
        if (keysym != kKeyAltL && keysym != kKeyF10) return 0;
        break;
      }
      // Focus movement is the dialog manager's table's, in the macros.
      if (keysym == ' ' && (xf_key_state(mp1) & (kShiftMask | kControlMask | kAltMask))) return 0;
      break;
    }
    case ZWM_OBJEVENT: {
      FocusEvents& f = fs.focus;
      if (f.objevent_depth >= kObjEventDepthLimit) {
        vm_raise_error(in, ERR_RECURSION_TOO_DEEP);
        return 0;
      }
      ++f.objevent_depth;
      if (mp1 == kEvOnChange) ctl_raise(fs, o, obj_is_part(o) ? kEvOnChange2 : kEvOnChange);
      --f.objevent_depth;
      return 0;
    }
    default:
      break;
  }
  return call_default(dflt, w, m, mp1, mp2);
}

intptr_t ctl_button_base_proc(Interp& in, XfProc dflt, XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  WindowObject* o = object_of(in.text, w);
  const bool button = o && o->type >= kObjCheck && o->type <= kObjRadio && !form_object(o).design_mode;
  WindowObject* combo = o && o->owner && !form_object(o).design_mode ? obj_get(in.text, o->owner) : nullptr;
  switch (m) {
    case ZWM_KILLFOCUS:
      if (combo) {
        // A part of a combo box losing the focus redraws the box and closes
        // a drop-down list.
        const int32_t id = o->handle;
        const uint32_t serial = o->serial;
        const int32_t type = o->type;
        const intptr_t r = ctl_common_proc(in, dflt, w, m, mp1, mp2);
        if (!obj_same(in.text, id, serial) || !(combo = obj_get(in.text, o->owner))) return r;
        if (form_object(combo).client_window) WinInvalidateRect(form_object(combo).client_window, nullptr);
        if (ctl_prop(combo, Prop::Style) != 1)
          if (WindowObject* list = obj_get(in.text, form_object(combo).list_part);
              list && ctl_prop(list, Prop::Visible))
            combo_show_dropdown(forms_of(in), list, false);
        return type == kObjText ? r : 0;
      }
      break;
    case ZWM_SETFOCUS:
      if (combo && form_object(combo).client_window) WinInvalidateRect(form_object(combo).client_window, nullptr);
      break;
    case ZWM_MOUSEMOVE:
    case ZWM_LBUTTONDOWN:
    case ZWM_LBUTTONUP:
    case ZWM_LBUTTONDBLCLK:
      // A button tracks its click itself.
      if (button) return call_default(dflt, w, m, mp1, mp2);
      break;
    case ZWM_MOUSEACTIVATE:
      if (o && o->type != kObjText && !form_object(o).design_mode) {
        const int32_t code = mp2 & 0xFFFF;
        if (code == 0) return 1;
        if (code == 1) {
          ctl_focus_on_click(in.text, o);
          return 1;
        }
        return call_default(dflt, w, m, mp1, mp2);
      }
      break;
    default:
      break;
  }
  return ctl_common_proc(in, dflt, w, m, mp1, mp2);
}

intptr_t ctl_text_proc(XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  Interp& in = interp_of(w);
  const intptr_t r = ctl_button_base_proc(in, ctl_input_field_proc, w, m, mp1, mp2);
  if (m == ZWM_SETFOCUS || m == ZWM_KILLFOCUS) {
    // A combo box's border shows whether its text part has the focus.
    if (WindowObject* o = object_of(in.text, w); o && o->owner)
      if (WindowObject* c = obj_get(in.text, o->owner); c && c->type == kObjCombo && form_object(c).client_window)
        xfInvalidateRect(form_object(c).client_window, nullptr);
  }
  return r;
}

namespace {
// The window system's button behind the common default processing (hit
// test, activation, the menu keys).
intptr_t ctl_button_default(XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  return WinCallDefProc(xfButtonProc, w, m, mp1, mp2);
}
}  // namespace

intptr_t ctl_control_proc(XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  Interp& in = interp_of(w);
  return ctl_button_base_proc(in, ctl_button_default, w, m, mp1, mp2);
}

namespace {
// The window system's group box behind the common default processing; the
// mouse goes through to the form underneath.
intptr_t ctl_static_default(XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  if (m >= ZWM_MOUSEMOVE && m <= ZWM_MBUTTONDBLCLK) return 0;
  return WinCallDefProc(xfStaticProc, w, m, mp1, mp2);
}
}  // namespace

intptr_t ctl_frame_proc(XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  Interp& in = interp_of(w);
  XfSystem& xs = xf_of(w);
  if (m == ZWM_PAINT) {
    // The groove and caption in the frame's own colours (background 31,
    // caption 35).
    if (const WindowObject* o = object_of(in.text, w)) {
      const XfColormap cm = xfQueryColormap(xs);
      FormsState& fs = forms_of(in);
      xfSetWindowColors(w, xfColorToPixel(xs, cm, bg_of(fs, o)),
                        static_cast<long>(xfColorToPixel(xs, cm, fg_of(fs, o))));
    }
  }
  return ctl_button_base_proc(in, ctl_static_default, w, m, mp1, mp2);
}

namespace {
// What a form paints over its background: its windowless images and, in
// design mode, the grid and the sizing handles of the selected objects.
struct PaintHandles {
  FormsState& fs;
  DrawContext* dc;
  WinRect update;
};
int32_t paint_handles(WindowObject* o, void* arg) {
  const auto* p = static_cast<PaintHandles*>(arg);
  obj_paint_grab_handles(p->fs, p->dc, o, p->update);
  return 0;
}
void form_paint_design(FormsState& fs, DrawContext* dc, WindowObject* form, const WinRect& update) {
  // The grid first: the images stand on it, the handles over everything.
  const ScreenMetrics& sm = fs.geometry.screen;
  const Interp& in = interp_of(fs);
  const int32_t gx = designer_grid_x(in), gy = designer_grid_y(in);
  if (form_object(form).design_mode && gx >= 2 * sm.twips_x && gy >= 2 * sm.twips_y)
    xfDrawDotGrid(dc->state->ps, gx, gy, sm.twips_x, sm.twips_y);
  obj_paint_windowless_children(fs, dc, form, update);
  if (!form_object(form).design_mode) return;
  PaintHandles arg{fs, dc, update};
  obj_visit_preorder(interp_of(fs).text, form, &arg, paint_handles, true);
}
}  // namespace

intptr_t form_proc(XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  Interp& in = interp_of(w);
  if (m == ZWM_INITMENU) {
    // A menu of the form's bar or system menu is about to show.
    if (WindowObject* o = object_of(in.text, w)) {
      obj_raise_event(forms_of(in), o, kEvOnInitMenu);
      return 0;
    }
  }
  if (m == ZWM_MENUSELECT) {
    // An item of the form's bar or system menu is highlighted: its help.
    if (WindowObject* o = object_of(in.text, w)) {
      const std::string help =
          menu_item_select_help(forms_of(in), form_object(o).menu, static_cast<uint32_t>(mp1 & 0xFFFF));
      if (!help.empty()) msgline_show(display_of(in), help);
      return 1;
    }
  }
  if (m == ZWM_MOVE) {
    // A form that moves closes the drop-down lists of its combo boxes.
    if (WindowObject* o = object_of(in.text, w))
      obj_visit_preorder(
          in.text, o, o,
          [](WindowObject* c, void* form) {
            if (c != form && form_object(c).frame_window)
              WinSendMsg(form_object(c).frame_window, ZWM_CLOSEDROPDOWN, 0, 0);
            return 0;
          },
          true);
  }
  if (m == ZWM_PAINT) {
    if (WindowObject* o = object_of(in.text, w)) {
      FormsState& fs = forms_of(in);
      DrawContext dc{};
      WinRect update{};
      if (WinBeginPaint(&dc, w, &update)) {
        WinRect all{};
        WinQueryWindowRect(w, &all);
        fill(&dc, all, bg_of(fs, o));
        // The whole client: the background was filled through the same clip.
        form_paint_design(fs, &dc, o, all);
        WinEndPaint(&dc, w);
      }
      if (form_object(o).design_mode) {
        if (form_object(o).selected) obj_draw_design_outline(fs, o);
        // The outlines of the controls lie on the form: painting it over
        // them draws them again.
        struct Painted {
          FormsState& fs;
          WindowObject* form;
        } painted{fs, o};
        obj_visit_preorder(
            in.text, o, &painted,
            [](WindowObject* c, void* arg) {
              auto& p = *static_cast<Painted*>(arg);
              if (c != p.form) design_painted(p.fs, c);
              return 0;
            },
            false);
      }
      return 0;
    }
  }
  return ctl_common_proc(in, WinDefWindowProc, w, m, mp1, mp2);
}

// A control that paints itself: on a paint message the body draws into the
// client rectangle; everything else goes to the common procedure.
template <class Body>
intptr_t painted_control(Interp& in, XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2, Body body) {
  WindowObject* o = object_of(in.text, w);
  if (!o || m != ZWM_PAINT) return ctl_common_proc(in, WinDefWindowProc, w, m, mp1, mp2);
  DrawContext dc{};
  WinRect update{};
  if (WinBeginPaint(&dc, w, &update)) {
    WinRect r{};
    WinQueryWindowRect(w, &r);
    body(dc, o, r);
    WinEndPaint(&dc, w);
  }
  design_painted(forms_of(in), o);
  return 0;
}

intptr_t ctl_label_proc(XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  Interp& in = interp_of(w);
  WindowObject* o = object_of(in.text, w);
  if (o && m == ZWM_MOUSEACTIVATE && !form_object(o).design_mode) return 2;  // a label never takes the focus
  if (o && m == ZWM_PAINT) {
    FormsState& fs = forms_of(in);
    DrawContext dc{};
    WinRect update{};
    if (WinBeginPaint(&dc, w, &update)) {
      obj_select_font(xf_of(w), &dc, o);
      WinRect r{};
      WinQueryWindowRect(w, &r);
      fill(&dc, r, bg_of(fs, o));
      if (ctl_prop(o, Prop::BorderStyle)) {
        frame_rect(&dc, r, 0x000000);
        r = WinRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
      }
      const std::string caption(prop_block_string(form_object(o).props, Prop::Caption));
      const int32_t align = ctl_prop(o, Prop::Alignment);
      uint32_t flags = (align & 3) == 1 ? 8 : (align & 3) == 2 ? 4 : 0;
      if (ctl_prop(o, Prop::WordWrap)) flags |= 0x40;
      WinSetBkMode(&dc, 57);
      WinSetTextColor(&dc, ctl_prop(o, Prop::Enabled) ? fg_of(fs, o) : 0x808080);
      if (align & 4) {
        WinRect m = r;
        WinDrawText(&dc, caption.data(), static_cast<int32_t>(caption.size()), &m, flags | 0x1000);
        const int32_t th = m.bottom - m.top;
        r.top = std::max(r.top, (r.bottom - r.top - th) / 2);
      }
      WinDrawText(&dc, caption.data(), static_cast<int32_t>(caption.size()), &r, flags | 0x2000);
      WinEndPaint(&dc, w);
    }
    return 0;
  }
  return ctl_common_proc(in, WinDefWindowProc, w, m, mp1, mp2);
}

intptr_t ctl_gauge_proc(XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  Interp& interp = interp_of(w);
  FormsState& fs = forms_of(interp);
  return painted_control(interp, w, m, mp1, mp2, [&](DrawContext& dc, WindowObject* o, WinRect& r) {
    frame_rect(&dc, r, 0x808080);
    const WinRect in{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    const GaugeBar g = gauge_bar(ctl_prop(o, Prop::Min), ctl_prop(o, Prop::Max), ctl_prop(o, Prop::Value),
                                 ctl_prop(o, Prop::Style), in.right - in.left, in.bottom - in.top);
    const uint32_t fg = fg_of(fs, o), bg = bg_of(fs, o);
    fill(&dc, WinRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, bg);
    if (g.drawn) {
      const int32_t tw =
          g.text.empty() ? 0 : WinQueryTextWidth(&dc, g.text.data(), static_cast<int32_t>(g.text.size()));
      const int32_t th = WinQueryFontHeight(&dc);
      const int32_t tx = in.left + (in.right - in.left - tw) / 2, ty = in.top + (in.bottom - in.top - th) / 2;
      // The text in the background colours over the whole bar, then again
      // clipped to the filled part with the colours exchanged.
      WinSetTextColor(&dc, fg);
      WinSetBkColor(&dc, bg);
      WinExtTextOut(&dc, tx, ty, 3, &in, g.text.data(), static_cast<int32_t>(g.text.size()), nullptr);
      const WinRect bar{in.left + g.left, in.top + g.top, in.left + g.right, in.top + g.bottom};
      if (bar.right > bar.left && bar.bottom > bar.top) {
        WinSetTextColor(&dc, bg);
        WinSetBkColor(&dc, fg);
        WinExtTextOut(&dc, tx, ty, 3, &bar, g.text.data(), static_cast<int32_t>(g.text.size()), nullptr);
      }
    }
  });
}

intptr_t ctl_spin_proc(XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  Interp& interp = interp_of(w);
  FormsState& fs = forms_of(interp);
  return painted_control(interp, w, m, mp1, mp2, [&](DrawContext& dc, WindowObject* o, WinRect& r) {
    fill(&dc, r, bg_of(fs, o));
    Brush b{}, old{};
    WinMakeSolidBrush(&b, fg_of(fs, o));
    WinSelectBrush(&old, &dc, &b);
    Pen p{}, oldp{};
    WinMakePen(&p, 0, 1, fg_of(fs, o));
    WinSelectPen(&oldp, &dc, &p);
    const int32_t W = r.right, H = r.bottom, half = H / 2;
    if (ctl_prop(o, Prop::Style) == 0) {
      const XfPoint up[3] = {{2, half - 2}, {W - 3, half - 2}, {W / 2, 2}};
      const XfPoint down[3] = {{2, half + 2}, {W - 3, half + 2}, {W / 2, H - 3}};
      WinPolygon(&dc, up, 3);
      WinPolygon(&dc, down, 3);
      const XfPoint line[2] = {{0, half}, {W, half}};
      WinPolyline(&dc, line, 2);
    } else {
      const int32_t mid = W / 2;
      const XfPoint left[3] = {{mid - 2, 2}, {mid - 2, H - 3}, {2, H / 2}};
      const XfPoint right[3] = {{mid + 2, 2}, {mid + 2, H - 3}, {W - 3, H / 2}};
      WinPolygon(&dc, left, 3);
      WinPolygon(&dc, right, 3);
      const XfPoint line[2] = {{mid, 0}, {mid, H}};
      WinPolyline(&dc, line, 2);
    }
    WinSelectPen(nullptr, &dc, &oldp);
    WinSelectBrush(nullptr, &dc, &old);
  });
}

namespace {
// A picture box of style 1: a button face with its picture, sunken while
// its value is set, greyed through a white stipple while disabled.
void paint_picture_button(XfSystem& xs, DrawContext* dc, const WindowObject* o, const WinRect& face,
                          const XfPicture* pic) {
  constexpr uint32_t kFace = 0xCCCCCC;
  fill(dc, face, kFace);
  const bool pressed = ctl_prop(o, Prop::Value) != 0;
  const bool stretch = ctl_prop(o, Prop::Stretch) != 0;
  const int32_t pw = xfPictureWidth(pic), ph = xfPictureHeight(pic);
  const WinRect d = picture_button_dest(face, pw, ph, pressed, stretch);
  if (d.right > d.left && d.bottom > d.top)
    disp_draw_picture_frame(dc, pic, d.left, d.top, stretch ? d.right - d.left : 0, stretch ? d.bottom - d.top : 0, 0,
                            0, 0, 0, 1);
  if (ctl_prop(o, Prop::Enabled) == 0) {
    Brush grey{}, old{};
    WinMakeHatchBrush(&grey, 0xFFFFFF, 18);
    WinSelectBrush(&old, dc, &grey);
    WinFillRect(dc, &face, &grey);
    WinSelectBrush(nullptr, dc, &old);
  }
  if (pressed) {
    // Sunken: the light edge along the bottom and right, then the dark one
    // along the top and left (lines, which end on their last pixel).
    const int32_t l = face.left, t = face.top, r = face.right - 1, b = face.bottom - 1;
    const XfPoint light[3] = {{l, b}, {r, b}, {r, t}}, dark[3] = {{l, b}, {l, t}, {r, t}};
    for (const auto& [points, colour] :
         {std::pair{light, WinQuerySysColor(xs, 3)}, std::pair{dark, WinQuerySysColor(xs, 2)}}) {
      Pen pen{}, old{};
      WinMakePen(&pen, 0, 1, colour);
      WinSelectPen(&old, dc, &pen);
      WinPolyline(dc, points, 3);
      WinSelectPen(nullptr, dc, &old);
    }
  }
}

// Background, and a one-pixel border when property 16 is set; `inside`
// then draws the contents in the same paint.
using PaintInside = void (*)(DrawContext& dc, WindowObject* o, const WinRect& r);
void paint_box(FormsState& fs, XfWindow* w, WindowObject* o, PaintInside inside = nullptr) {
  DrawContext dc{};
  WinRect update{};
  if (!WinBeginPaint(&dc, w, &update)) return;
  obj_select_font(xf_of(w), &dc, o);
  WinRect r{};
  WinQueryWindowRect(w, &r);
  if (o->type == kObjPicture && !o->owner && ctl_prop(o, Prop::Style) == 1 && ctl_prop(o, Prop::Picture))
    if (const XfPicture* pic = ctl_picture_get(fs, static_cast<uint32_t>(ctl_prop(o, Prop::Picture)))) {
      paint_picture_button(xf_of(w), &dc, o, r, pic);
      if (inside) inside(dc, o, r);
      WinEndPaint(&dc, w);
      return;
    }
  fill(&dc, r, bg_of(fs, o));
  if (ctl_prop(o, Prop::BorderStyle) && o->type != kObjCombo) frame_rect(&dc, r, 0x000000);
  const XfPicture* arrow = nullptr;
  if (o->type == kObjPicture && o->owner && ctl_prop(o, Prop::Picture))
    arrow = ctl_picture_get(fs, static_cast<uint32_t>(ctl_prop(o, Prop::Picture)));
  if (arrow) {
    // The drop-down button of a combo box: its arrow picture, centred.
    const int32_t pw = xfPictureWidth(arrow), ph = xfPictureHeight(arrow);
    xfDrawPicture(&dc, arrow, (r.right - pw) / 2, (r.bottom - ph) / 2, pw, ph, 0, 0, 0, 0, 0);
  } else if (o->type == kObjPicture && !o->owner && ctl_prop(o, Prop::Style) != 1 && ctl_prop(o, Prop::Picture)) {
    // A picture box shows the frame of its strip that its value names,
    // stretched to the window or at its own size.
    if (const XfPicture* pic = ctl_picture_get(fs, static_cast<uint32_t>(ctl_prop(o, Prop::Picture)))) {
      const int32_t frames = obj_picture_frame_count(o);
      const int32_t frame = frames > 1 ? std::clamp(ctl_prop(o, Prop::Value), 0, frames - 1) : 0;
      const bool stretch = ctl_prop(o, Prop::Stretch) != 0;
      disp_draw_picture_frame(&dc, pic, r.left, r.top, stretch ? r.right - r.left : 0, stretch ? r.bottom - r.top : 0,
                              -frame, 0, 0, 0, frames);
    }
  } else if (o->type == kObjPicture && o->owner) {
    // No picture: a triangle pointing down.
    Brush b{}, old{};
    WinMakeSolidBrush(&b, 0x000000);
    WinSelectBrush(&old, &dc, &b);
    const XfPoint arrow[3] = {{3, r.bottom / 3}, {r.right - 4, r.bottom / 3}, {r.right / 2, r.bottom * 2 / 3}};
    WinPolygon(&dc, arrow, 3);
    WinSelectBrush(nullptr, &dc, &old);
  }
  if (inside) inside(dc, o, r);
  WinEndPaint(&dc, w);
}

WindowObject* combo_of(TextState& ts, WindowObject* part) {
  return part && part->owner ? obj_get(ts, part->owner) : nullptr;
}

// The built-in bar of a scroll-bar control shows the control's value. Its
// range runs one past the maximum with a thumb of 1, so every value from
// the minimum to the maximum is a position the bar can step to (a thumb as
// long as the range left it no room, and its arrows no step). The bar keeps
// 16-bit positions: a maximum at the top of that range is not passed.
void sync_scroll_bar(XfWindow* bar, const WindowObject* o) {
  const int32_t lo = std::min(ctl_prop(o, Prop::Min), ctl_prop(o, Prop::Max)),
                hi = std::max(ctl_prop(o, Prop::Min), ctl_prop(o, Prop::Max));
  const int32_t end = hi < INT16_MAX ? hi + 1 : hi;
  WinSetScrollRange(bar, lo, end, 0);
  WinSetScrollPage(bar, 1, end, 0);
  WinSetScrollPos(bar, ctl_prop(o, Prop::Value), 0);
}
}  // namespace

void ctl_scroll_sync(WindowObject* o) {
  if (o && (o->type == kObjHScroll || o->type == kObjVScroll) && form_object(o).client_window)
    sync_scroll_bar(form_object(o).client_window, o);
}

intptr_t ctl_scroll_proc(XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  Interp& in = interp_of(w);
  WindowObject* o = object_of(in.text, w);
  if (o && (m == ZWM_VSCROLL || m == ZWM_HSCROLL)) {
    // The bar notifies itself: the control's value follows (line steps by
    // the small change, the trough by the large one), then its event; the
    // bar then shows the value, whatever step it took itself.
    const int32_t id = o->handle;
    const uint32_t serial = o->serial;
    ctl_scroll_notify(forms_of(in), o, xf_high(mp2), xf_low(mp2));
    if (obj_same(in.text, id, serial) && form_object(o).client_window == w)
      WinSetScrollPos(w, ctl_prop(o, Prop::Value), 0);  // not closed?
    return 0;
  }
  if (m == ZWM_MOUSEMOVE || m == ZWM_LBUTTONDOWN || m == ZWM_LBUTTONUP) return xfScrollBarProc(w, m, mp1, mp2);
  return ctl_common_proc(in, xfScrollBarProc, w, m, mp1, mp2);
}

intptr_t ctl_picture_proc(XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  Interp& in = interp_of(w);
  WindowObject* o = object_of(in.text, w);
  if (o && m == ZWM_PAINT) {
    paint_box(forms_of(in), w, o);
    design_painted(forms_of(in), o);
    return 0;
  }
  if (o && o->owner && m == ZWM_LBUTTONDOWN) {
    // The arrow of a combo box opens or closes its list.
    if (WindowObject* c = combo_of(in.text, o))
      if (WindowObject* list = obj_get(in.text, form_object(c).list_part))
        combo_show_dropdown(forms_of(in), list, !ctl_prop(list, Prop::Visible));
    return 0;
  }
  if (o && o->owner && m == ZWM_MOUSEACTIVATE) {
    // The drop-down button gives the focus to the combo box's text part.
    const int32_t code = mp2 & 0xFFFF;
    if (code != 0 && code != 1) return WinDefWindowProc(w, m, mp1, mp2);
    if (WindowObject* c = combo_of(in.text, o))
      if (WindowObject* edit = obj_get(in.text, form_object(c).edit_part);
          edit && form_object(edit).client_window && !xfHasFocus(form_object(edit).client_window))
        xfSetFocus(form_object(edit).client_window);
    return 3;
  }
  return ctl_common_proc(in, WinDefWindowProc, w, m, mp1, mp2);
}

namespace {
// The items of a list are the lines of its view's buffer, one row of the
// font's height each inside the border, the cursor line (the chosen item)
// in the colours exchanged. The top row keeps the cursor on its window row
// when it can, but the rows are filled from the first line up to the last
// and the cursor line is among them, unless the list's scroll bar moved it
// out of sight (a row above or below the window).
int32_t list_top_line(TextState& ts, PosRecord* p, BufferRec* b, int32_t cursor_row, int32_t rows) {
  int32_t total = 0;
  if (pos_count_lines(ts, p, b, total) != 0) return 1;
  const int32_t n = std::max(p->line, 1);
  if (cursor_row < 0 || cursor_row >= rows) return std::clamp(n - cursor_row, 1, std::max(total - rows + 1, 1));
  int32_t top = std::min(n - cursor_row, total - rows + 1);
  if (n >= top + rows) top = n - rows + 1;
  return std::max(top, 1);
}

// Where a list's items stand: the number of the top one, how many there
// are and how many rows show.
struct ListPage {
  int32_t top = 1, total = 0, rows = 1;
};
ListPage list_page(TextState& ts, WindowObject* o, int32_t rows) {
  ListPage pg;
  pg.rows = rows;
  PosRecord* view = o->view;
  BufferRec* b = view ? view->buffer : nullptr;
  if (!b) return pg;
  line_flush_if(ts, b);
  PosRecord p{};
  p.buffer = b;
  pos_copy_place(&p, view);
  pos_count_lines(ts, &p, b, pg.total);
  pg.top = list_top_line(ts, &p, b, view->row, rows);
  return pg;
}

// A list's own vertical bar shows its items as an editor window's shows
// lines: top item at the top of the range, a page of the visible rows. The
// whole list fitting leaves the thumb the whole trough.
void list_sync_bar(WindowObject* o, const ListPage& pg) {
  if (!form_object(o).frame_window || !WinScrollBarOf(form_object(o).frame_window, kSelectVert)) return;
  const int32_t last_top = std::max(pg.total - pg.rows + 1, 1);
  ctl_scroll_set_range(o, 1, last_top, kSelectVert, pg.rows, true);
  WinSetScrollPos(form_object(o).frame_window, std::min(pg.top, last_top), kSelectVert);
}

// Whether the chosen item carries the item frame: outside design mode,
// while the list has the focus; a combo box's list, which leaves the focus
// to the text part, keeps it unless the combo box is a plain list (style 1).
bool list_frame_shown(TextState& ts, XfWindow* w, WindowObject* o) {
  if (form_object(o).design_mode) return false;
  if (xfHasFocus(w)) return true;
  const WindowObject* c = combo_of(ts, o);
  return c && ctl_prop(c, Prop::Style) != 1;
}

// The list's rows from its top item, through its text display: after a
// layout (a paint) every row is drawn, otherwise only the cells that
// changed since the rows were last drawn.
void draw_list_items(TextState& ts, WindowObject* o, ListDisplay* ld) {
  PosRecord* view = o->view;
  BufferRec* b = view ? view->buffer : nullptr;
  if (!b || !ld) return;
  TextDisplay* d = &ld->disp;
  const ListPage pg = list_page(ts, o, d->rows);
  list_sync_bar(o, pg);
  PosRecord p{};
  p.buffer = b;
  pos_copy_place(&p, view);
  // A list shown as editor text shows whole lines; other lists show items,
  // through the buffer's glyph table when it has one.
  ListLineStyle style{o->display_mode != 3, ld->text_slot, ld->chosen_slot, false};
  style.pictures = ld->pictures;
  style.glyphs = disp_buffer_glyphs(b);
  const bool framed = form_object(o).client_window && list_frame_shown(ts, form_object(o).client_window, o);
  bool more = pos_goto_line(ts, pg.top, &p, b) >= 0;
  for (int32_t row = 0; row < d->line_count; ++row) {
    if (!more) {
      disp_begin_line(d, row, d->text_left, 0);
      disp_set_line_attr(d, row, ld->text_slot);
      continue;
    }
    const bool chosen = pos_same_place(&p, view);
    disp_build_list_line(d, row, line_get_string(ts, &p, b), 0, chosen, chosen && framed ? 1 : 0, style);
    more = pos_next_line(ts, &p, b) == 0;
  }
  disp_update(d, d->line_count);
}

// A paint: the display laid out again, the exposed part of the window
// (border included) painted in the list's colours and the rows drawn.
void paint_list(Interp& in, XfWindow* w, WindowObject* o) {
  DrawContext dc{};
  WinRect update{};
  if (!WinBeginPaint(&dc, w, &update)) return;
  WinEndPaint(&dc, w);
  ListDisplay* ld = list_display_layout(forms_of(in), display_of(in), w, o);
  TextDisplay* d = &ld->disp;
  const WinRect all = update.right > update.left && update.bottom > update.top
                          ? update
                          : WinRect{0, 0, d->area_width + 2 * disp_border_inset(d->border_style),
                                    d->area_height + 2 * disp_border_inset(d->border_style)};
  disp_paint_rect(d, ld->text_slot, all.left, all.top, all.right, all.bottom, d->line_count, xfHasFocus(w));
  // A list's border is the black line of a bordered window.
  if (d->border_style && d->surface)
    d->surface->frame_rect(0, 0, d->surface->client_width(), d->surface->client_height(), 0x000000);
  draw_list_items(in.text, o, ld);
}

// A message of the list's own vertical bar that no binding took scrolls
// the items: the chosen item keeps its place in the list, its row in the
// window moves (above or below the rows when it scrolls out of sight).
void list_scroll(Interp& in, XfWindow* w, WindowObject* o, int32_t code, int32_t pos) {
  if (!o->view || !o->view->buffer) return;
  const int32_t rows = list_display_layout(forms_of(in), display_of(in), w, o)->disp.rows;
  const ListPage pg = list_page(in.text, o, rows);
  const int32_t times = std::max(in.keys->dispatch.repeat_count, 1), page = std::max(rows - 1, 1);
  int32_t top = pg.top;
  switch (code) {
    case kSbLineDown:
      top += times;
      break;
    case kSbLineUp:
      top -= times;
      break;
    case kSbPageDown:
      top += page * times;
      break;
    case kSbPageUp:
      top -= page * times;
      break;
    case kSbThumbPos:
    case kSbThumbDone:
      top = pos;
      break;
    default:
      return;
  }
  top = std::clamp(top, 1, std::max(pg.total - rows + 1, 1));
  if (top == pg.top) return;
  PosRecord p{};
  p.buffer = o->view->buffer;
  pos_copy_place(&p, o->view);
  pos_line_number(in.text, &p, p.buffer, 1);
  o->view->row = std::max(p.line, 1) - top;
  xfInvalidateRect(w, nullptr);
}

// The text of a list's chosen item: the cursor line, less its marker (and
// its indent and picture in a list showing item pictures) unless the list
// shows whole lines.
std::string chosen_item_text(TextState& ts, WindowObject* o, bool pictures) {
  PosRecord* view = o->view;
  BufferRec* b = view ? view->buffer : nullptr;
  if (!b) return {};
  line_flush_if(ts, b);
  PosRecord p{};
  p.buffer = b;
  pos_copy_place(&p, view);
  const std::string line = line_get_string(ts, &p, b);
  if (o->display_mode == 3) return line;
  return std::string(pictures ? disp_list_item_with_picture(line).text : disp_list_item(line).text);
}

// A combo box takes the chosen item of its list as its text: a dropped
// list closes, and the box announces the choice (ON-CHANGE).
void combo_take_choice(FormsState& fs, WindowObject* list, bool pictures) {
  WindowObject* c = combo_of(interp_of(fs).text, list);
  if (!c) return;
  const std::string text = chosen_item_text(interp_of(fs).text, list, pictures);
  if (ctl_prop(c, Prop::Style) != 1) combo_show_dropdown(fs, list, false);
  ctl_text_set_text(fs, c, text, -1, -1);
  ctl_raise(fs, c, kEvOnChange);
}

// A press that no binding took, at window row y of the list: the item on
// that row becomes the chosen one (the list's cursor line). A list
// announces a new choice (ON-CHANGE); a combo box's list hands the item to
// its box. A press below the last item chooses nothing.
void list_click(Interp& in, XfWindow* w, WindowObject* o, int32_t y) {
  if (form_object(o).design_mode || !o->view || !o->view->buffer) return;
  FormsState& fs = forms_of(in);
  ListDisplay* ld = list_display_current(fs.list_displays, w);
  if (!ld) ld = list_display_layout(fs, display_of(in), w, o);
  const TextDisplay& d = ld->disp;
  if (d.line_height <= 0 || y < d.text_top) return;
  const int32_t row = (y - d.text_top) / d.line_height;
  const ListPage pg = list_page(in.text, o, d.rows);
  const int32_t line = pg.top + row;
  if (row >= d.line_count || line > pg.total) return;
  PosRecord* view = o->view;
  BufferRec* b = view->buffer;
  PosRecord was{};
  was.buffer = b;
  pos_copy_place(&was, view);
  if (pos_goto_line(in.text, line, view, b) < 0) return;
  view->row = row;
  const bool moved = !pos_same_place(&was, view);
  draw_list_items(in.text, o, ld);
  if (combo_of(in.text, o)) {
    combo_take_choice(fs, o, ld->pictures);
  } else if (moved) {
    ctl_raise(fs, o, kEvOnChange);
  }
}

intptr_t list_default(XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  Interp& in = interp_of(w);
  if (m == ZWM_LBUTTONDOWN) {
    // The press's root position rides in mp2 (a dropped list holds the
    // capture, so mp1 may be another window's).
    if (WindowObject* o = object_of(in.text, w)) {
      int32_t origin[2] = {0, 0};
      WinMapWindowPoints(w, nullptr, origin, 1);
      list_click(in, w, o, xf_high(mp2) - origin[1]);
    }
    return 0;
  }
  if (m == ZWM_VSCROLL) {
    if (WindowObject* o = object_of(in.text, w))
      list_scroll(in, w, o, static_cast<uint16_t>(xf_high(mp2)), xf_low(mp2));
    return 0;
  }
  return WinDefWindowProc(w, m, mp1, mp2);
}
}  // namespace

intptr_t ctl_list_proc(XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  Interp& in = interp_of(w);
  FormsState& fs = forms_of(in);
  WindowObject* o = object_of(in.text, w);
  if (o && m == ZWM_PAINT) {
    paint_list(in, w, o);
    design_painted(fs, o);
    return 0;
  }
  if (m == ZWM_DESTROY) list_display_forget(fs.list_displays, w);
  const intptr_t r = ctl_common_proc(in, list_default, w, m, mp1, mp2);
  if ((m == ZWM_SETFOCUS || m == ZWM_KILLFOCUS) && (o = object_of(in.text, w)) != nullptr) {
    // The item frame follows the focus: a list losing it forgets its frame row.
    if (ListDisplay* ld = list_display_current(fs.list_displays, w)) {
      if (m == ZWM_KILLFOCUS) disp_forget_frame_row(&ld->disp, ld->disp.frame_row, 0);
      draw_list_items(in.text, o, ld);
    }
  }
  return r;
}

TextDisplay* ctl_list_text_display(Interp& in, WindowObject* o) {
  if (!o || o->type != kObjList || !form_object(o).client_window) return nullptr;
  return &list_display_of(forms_of(in).list_displays, display_of(in), form_object(o).client_window)->disp;
}

void ctl_lists_follow_items(FormsState& fs) {
  TextState& ts = interp_of(fs).text;
  for (int32_t h = 1; h < window_table_count(ts); ++h) {
    WindowObject* o = object_record(ts, h);
    if (!o || o->type != kObjList || !o->view || !o->view->buffer || !o->view->buffer->redraw) continue;
    o->view->buffer->redraw = 0;
    if (!form_object(o).client_window) continue;
    if (ListDisplay* ld = list_display_current(fs.list_displays, form_object(o).client_window))
      draw_list_items(ts, o, ld);
    else
      xfInvalidateRect(form_object(o).client_window, nullptr);
  }
}

intptr_t ctl_combo_proc(XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  Interp& in = interp_of(w);
  FormsState& fs = forms_of(in);
  WindowObject* o = object_of(in.text, w);
  if (o && (m == ZWM_SIZE || m == ZWM_MOVE)) {
    // Sized or moved while its parts are being made: they are placed then.
    const WindowObject* list = obj_get(in.text, form_object(o).list_part);
    if (!list || !form_object(list).frame_window) return 0;
    const int32_t id = o->handle;
    const uint32_t serial = o->serial;
    const intptr_t r = ctl_common_proc(in, WinDefWindowProc, w, m, mp1, mp2);
    // The parts follow the box; laying out moves the box to its own
    // height, which comes back here.
    if (obj_same(in.text, id, serial) && !form_object(o).resizing) {
      form_object(o).resizing = 1;
      combo_relayout(fs, o);
      form_object(o).resizing = 0;
    }
    return r;
  }
  if (o && m == ZWM_PAINT) {
    paint_box(fs, w, o);
    // Three frames round the parts, the outermost black while the text
    // part has the focus.
    const WindowObject* edit = obj_get(in.text, form_object(o).edit_part);
    const bool focused = !form_object(o).design_mode && edit && form_object(edit).client_window &&
                         xfHasFocus(form_object(edit).client_window);
    list_draw_border(w, 32, focused);
    design_painted(fs, o);
    return 0;
  }
  return ctl_common_proc(in, WinDefWindowProc, w, m, mp1, mp2);
}

intptr_t ctl_cblist_proc(XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  Interp& in = interp_of(w);
  WindowObject* o = object_of(in.text, w);
  if (o && m == ZWM_LBUTTONDOWN) {
    // While dropped the list holds the capture: a press outside closes it.
    // mp2 holds the press's root position: the captured press may lie in
    // another window, whose own coordinates mp1 gives.
    int32_t origin[2] = {0, 0};
    WinMapWindowPoints(w, nullptr, origin, 1);
    WinRect r{};
    WinQueryWindowRect(w, &r);
    if (!WinPtInRect(&r, xf_low(mp2) - origin[0], xf_high(mp2) - origin[1])) {
      combo_show_dropdown(forms_of(in), o, false);
      return 0;
    }
    // A press on an item: the list's own press (a binding, else the choice).
  }
  if (o && m == ZWM_MOUSEACTIVATE) return 3;
  if (o && m == ZWM_CLOSEDROPDOWN) {
    if (WindowObject* c = combo_of(in.text, o); c && ctl_prop(c, Prop::Style) != 1 && ctl_prop(o, Prop::Visible))
      combo_show_dropdown(forms_of(in), o, false);
    return 0;
  }
  return ctl_list_proc(w, m, mp1, mp2);
}

void combo_show_dropdown(FormsState& fs, WindowObject* list, bool show) {
  if (!list || !form_object(list).client_window) return;
  if ((ctl_prop(list, Prop::Visible) != 0) == show) return;
  WindowObject* c = combo_of(interp_of(fs).text, list);
  const bool grab = !c || ctl_prop(c, Prop::Style) != 1;
  if (!show) {
    if (grab) WinReleaseCapture(xf_of(form_object(list).client_window));
    ctl_prop_set(list, Prop::Visible, 0);
    WinShowWindow(form_object(list).client_window, 0);
    return;
  }
  if (grab) WinSetCapture(form_object(list).client_window);
  if (grab && c && form_object(c).client_window && form_object(list).frame_window) {
    // It drops from where the box is now, which a macro or the designer
    // may have changed: at its left edge, 5 pixels above its bottom.
    const XfWindow* box = form_object(c).client_window;
    const XfWindow* lw = form_object(list).frame_window;
    const int32_t x = box->x, y = box->y + box->height - 5;
    WinMoveWindow(form_object(list).frame_window, x, y, lw->width, lw->height, 0);
    const int32_t unit = obj_container_unit(fs, list, kContainerScale);
    ctl_prop_set(list, Prop::Left, ctl_pixels_to_twips_x(fs, unit, x));
    ctl_prop_set(list, Prop::Top, ctl_pixels_to_twips_y(fs, unit, y));
  }
  ctl_prop_set(list, Prop::Visible, 1);
  // Over every control of the form, the ones made after the combo box too.
  if (XfWindow* top = form_object(list).frame_window ? form_object(list).frame_window : form_object(list).client_window)
    WinSetWindowBehind(top, nullptr);
  WinShowWindow(form_object(list).client_window, 4);  // shown without activation
}

namespace {

// Lays the combo box out at its stored place: its own height follows its
// font (and, for the simple style, whole rows of its list), its window moves
// there; gives where the parts go, in pixels.
ComboLayout combo_place(FormsState& fs, WindowObject* c) {
  PixelRect r = obj_stored_pixels(fs, c);
  const ComboLayout l = combo_measure(fs, c, r.x, r.y, r.w, r.h);
  r.h = l.combo_height;
  ctl_prop_set(c, Prop::Height, ctl_pixels_to_twips_y(fs, obj_container_unit(fs, c, kContainerScale), r.h));
  WinMoveWindow(form_object(c).client_window, r.x, r.y, r.w, r.h, 1);
  return l;
}

}  // namespace

int32_t combo_create_parts(FormsState& fs, WindowObject* c, XfWindow* container) {
  if (!c || !form_object(c).client_window) return -1;
  const int32_t style = ctl_prop(c, Prop::Style);
  const ComboLayout l = combo_place(fs, c);
  struct Part {
    int32_t type;
    PixelRect r;
    WindowObject* made;
  };
  const Part parts[] = {
      {kObjText, {l.edit_x, l.edit_y, l.edit_w, l.edit_h}, obj_get(interp_of(fs).text, form_object(c).edit_part)},
      {kObjPicture, {l.button_x, l.button_y, l.button_w, l.button_h}, combo_button(c)},
      {kObjList, {l.list_x, l.list_y, l.list_w, l.list_h}, obj_get(interp_of(fs).text, form_object(c).list_part)},
  };
  for (const Part& p : parts) {
    // Windows made again (a style change) keep the part objects, and with
    // them the list's items; a simple box has no arrow.
    WindowObject* o = p.made;
    if (p.type == kObjPicture && style == 1 && !o) continue;
    if (!o) {
      if (!(o = window_new_child(fs, interp_of(fs).text, c))) return -1;
      obj_set_type(o, p.type);
      o->owner = c->handle;  // before its geometry: a drop-down list's unit is its own
      ctl_prop_set(o, Prop::BackColour, ctl_prop(c, Prop::BackColour));
      ctl_prop_set(o, Prop::ForeColour, ctl_prop(c, Prop::ForeColour));
      // The text and list parts keep their kinds' border; the arrow has none.
      if (p.type == kObjPicture) ctl_prop_set(o, Prop::BorderStyle, 0);
      if (p.type == kObjPicture) {
        ctl_prop_set(o, Prop::Style, 1);
        ctl_prop_set(o, Prop::Picture, static_cast<int32_t>(combo_arrow_picture(fs, fs.geometry.screen.width)));
      }
      if (p.type == kObjText) form_object(c).edit_part = o->handle;
      if (p.type == kObjList) form_object(c).list_part = o->handle;
      if (list_create_buffer(interp_of(fs).text, o) != 0) return -1;
    }
    obj_store_pixels(fs, o, p.r);
    if (p.type != kObjPicture) {
      // The text and list parts show the combo box's font.
      prop_block_set_string(form_object(o).props, Prop::FontName,
                            prop_block_string(form_object(c).props, Prop::FontName));
      for (const uint32_t id : {5u, 3u, 4u, 6u, 7u, 8u}) ctl_prop_set(o, id, ctl_prop(c, id));
    }
    // The arrow shows with a drop-down list, which waits to be dropped; a
    // simple box shows its list, inside itself, and no arrow.
    const bool hidden = (p.type == kObjList && style != 1) || (p.type == kObjPicture && style == 1);
    ctl_prop_set(o, Prop::Visible, hidden ? 0 : 1);
    if (form_object(o).frame_window) continue;
    if (!ctl_create_window(fs, o, p.type == kObjList && style != 1 ? container : form_object(c).client_window))
      return -1;
    if (hidden) WinShowWindow(form_object(o).client_window, 0);
  }
  return 0;
}

void combo_relayout(FormsState& fs, WindowObject* c) {
  if (!c || !form_object(c).client_window || !form_object(c).edit_part) return;
  const int32_t style = ctl_prop(c, Prop::Style);
  const ComboLayout l = combo_place(fs, c);
  auto place = [&fs](WindowObject* part, const PixelRect& r) {
    if (!part) return;
    obj_store_pixels(fs, part, r);
    if (form_object(part).client_window) WinMoveWindow(form_object(part).client_window, r.x, r.y, r.w, r.h, 1);
  };
  place(obj_get(interp_of(fs).text, form_object(c).edit_part), {l.edit_x, l.edit_y, l.edit_w, l.edit_h});
  if (style != 1) place(combo_button(c), {l.button_x, l.button_y, l.button_w, l.button_h});
  place(obj_get(interp_of(fs).text, form_object(c).list_part), {l.list_x, l.list_y, l.list_w, l.list_h});
}

int32_t ctl_register_classes(XfSystem& xs) {
  // The classes live in the window system's record: a fresh one needs them,
  // one that has them must not get them twice.
  if (WinQueryClassInfo(xs, kFormClass, nullptr)) return 0;  // registered there already?
  WinRegisterSubclass(xs, kScrollBarClass, kScrollClass, ctl_scroll_proc, 0, 0);
  WinRegisterClass(xs, kPictureClass, ctl_picture_proc, 0, 0);
  WinRegisterClass(xs, kListClass, ctl_list_proc, 0, 0);
  WinRegisterClass(xs, kComboClass, ctl_combo_proc, 0, 0);
  WinRegisterClass(xs, kCbListClass, ctl_cblist_proc, 0, 0);
  WinRegisterClass(xs, kFormClass, form_proc, 0, 0);
  WinRegisterSubclass(xs, kButtonClass, kControlClass, ctl_control_proc, 0, 0);
  WinRegisterClass(xs, kTextClass, ctl_text_proc, 0, static_cast<int32_t>(0x80010000u));
  WinRegisterClass(xs, kLabelClass, ctl_label_proc, 0, 0);
  WinRegisterSubclass(xs, kStaticClass, kFrameClass, ctl_frame_proc, 0, 0);
  WinRegisterClass(xs, kGaugeClass, ctl_gauge_proc, 0, 0);
  WinRegisterClass(xs, kSpinClass, ctl_spin_proc, 0, 0);
  return 0;
}

XfWindow* ctl_create_window(FormsState& fs, WindowObject* o, XfWindow* parent) {
  if (!o) return nullptr;
  const char* cls = nullptr;
  uint32_t style = kChildVisible;
  switch (o->type) {
    case kObjForm:
      cls = kFormClass;
      break;
    case kObjText:
      cls = kTextClass;
      style |= 4;
      break;
    case kObjCheck:
      cls = kControlClass;
      style |= 2;
      break;
    case kObjCommand:
      cls = kControlClass;
      break;
    case kObjRadio:
      cls = kControlClass;
      style |= 0x10;
      break;
    case kObjLabel:
      cls = kLabelClass;
      break;
    case kObjGauge:
      cls = kGaugeClass;
      break;
    case kObjSpin:
      cls = kSpinClass;
      break;
    case kObjPicture:
      cls = kPictureClass;
      break;
    case kObjList:
      cls = o->owner ? kCbListClass : kListClass;
      break;
    case kObjCombo:
      cls = kComboClass;
      break;
    case kObjHScroll:
    case kObjVScroll: {
      // Its geometry is in its container's unit.
      const PixelRect r = obj_stored_pixels(fs, o);
      XfWindow* bar = xfCreateScrollBar(parent, nullptr, kChildVisible | (o->type == kObjHScroll ? 4 : 0), kScrollClass,
                                        static_cast<uint32_t>(o->handle), r.x, r.y, r.w, r.h);
      if (!bar) return nullptr;
      bar->owner = bar;  // its notifications come back to its own procedure
      xfSubclassWindow(bar, ctl_scroll_proc);
      form_object(o).frame_window = form_object(o).client_window = bar;
      sync_scroll_bar(bar, o);
      return bar;
    }
    default:
      return nullptr;
  }
  if (o->type == kObjLabel && ctl_prop(o, Prop::AutoSize))
    obj_label_autosize(fs, o);  // sized to its caption before it shows
  const std::string caption(prop_block_string(form_object(o).props, Prop::Caption));
  const PixelRect r = obj_stored_pixels(fs, o);  // in its container's unit
  XfWindow* w = WinCreateStdWindow(kCreateChild, 0, cls, caption.c_str(), style, r.x, r.y, r.w, r.h, parent,
                                   static_cast<uint32_t>(o->handle), o, nullptr);
  if (!w) return nullptr;
  form_object(o).frame_window = w;
  form_object(o).client_window = w;
  if (o->type == kObjCheck || o->type == kObjRadio) set_check(o, ctl_prop(o, Prop::Value));
  return w;
}
