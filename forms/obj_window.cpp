// Native windows of forms and controls (see obj_window.h).
#include "forms/obj_window.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "forms/bi_objects.h"
#include "forms/forms_state.h"
#include "macro/command_exec.h"
#include "macro/interpreter.h"
#include "macro/screen_port.h"
#include "macro/stack.h"

#include "display/display_state.h"
#include "display/redraw_port.h"
#include "display/refresh_port.h"
#include "forms/app_port.h"
#include "forms/ctl_classes.h"
#include "forms/ctl_common.h"
#include "forms/ctl_layout.h"
#include "forms/ctl_list.h"
#include "forms/ctl_props.h"
#include "forms/geometry.h"
#include "forms/input_field.h"
#include "forms/macro_draw.h"
#include "forms/modal.h"
#include "forms/native.h"
#include "forms/objects.h"
#include "forms/prop_dispatch.h"
#include "forms/prop_table.h"
#include "forms/routing.h"
#include "text/text_state.h"
#include "winsys/draw.h"
#include "winsys/focus.h"
#include "winsys/fonts.h"
#include "winsys/frame_sysmenu.h"
#include "winsys/mdi.h"
#include "winsys/mdi_winapi.h"
#include "winsys/menu_api.h"
#include "winsys/message_numbers.h"
#include "winsys/paint.h"
#include "winsys/present.h"
#include "winsys/winapi.h"
#include "winsys/winapi_ctlframe.h"
#include "winsys/winapi_scroll.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/winsys_state.h"
#include "winsys/x_event_codes.h"

namespace {

// A shape's pointer: the custom shape (255) is the window system's own
// resource pointer, the others its system pointers.
XfCursor shape_pointer(XfWindow* w, int32_t, int32_t sys) { return obj_system_pointer(w, sys); }

int32_t prop(const WindowObject* o, uint32_t id) { return ctl_prop(o, id); }

bool is_combo_part(const WindowObject* o) { return o->owner != 0 && o->type != kObjCombo; }

uint32_t border_bits(int32_t border, uint32_t bit) { return border >= 1 && border <= 3 ? bit : 0; }

// The window of `o`'s parent object that its window goes into; null for a
// top-level window. *ok is false when the parent should have a window and
// has none yet.
XfWindow* parent_window(FormsState& fs, const WindowObject* o, bool* ok) {
  *ok = true;
  const WindowObject* p = form_object(o).parent;
  if (o->type == kObjForm) {
    // Forms are top-level windows of their own; an owned one is owned by
    // its owner's frame, so that it stays in front of it.
    const WindowObject* owner = form_object(o).owner_form_id && o != obj_app_form(fs)
                                    ? obj_get(interp_of(fs).text, form_object(o).owner_form_id)
                                    : nullptr;
    return owner && owner != o && form_object(owner).frame_window && !owner->view ? form_object(owner).frame_window
                                                                                  : nullptr;
  }
  if (!p || !form_object(p).client_window) {
    *ok = false;
    return nullptr;
  }
  // A combo box's drop-down list lies in the combo's container, above the rest.
  if (o->type == kObjList && is_combo_part(o)) {
    if (const WindowObject* combo = obj_get(interp_of(fs).text, o->owner);
        combo && form_object(combo).parent && form_object(form_object(combo).parent).client_window)
      return form_object(form_object(combo).parent).client_window;
  }
  return form_object(p).client_window;
}

void clear_windows(WindowObject* o) { form_object(o).frame_window = form_object(o).client_window = nullptr; }

// The geometry in pixels, or the window system's default for a form whose
// x is the default marker (or missing, -1).
void pixel_geometry(FormsState& fs, const WindowObject* o, int32_t r[4]) {
  const int32_t x = prop(o, Prop::Left);
  if (x == 0x7FFFFFFF || (o->type == kObjForm && x == -1)) {
    r[0] = r[1] = r[2] = r[3] = kWinDefaultPos;
    return;
  }
  const int32_t unit = obj_container_unit(fs, o, kContainerScale);
  r[0] = ctl_twips_to_pixels_x(fs, unit, x);
  r[1] = ctl_twips_to_pixels_y(fs, unit, prop(o, Prop::Top));
  r[2] = ctl_twips_to_pixels_x(fs, unit, prop(o, Prop::Width));
  r[3] = ctl_twips_to_pixels_y(fs, unit, prop(o, Prop::Height));
}

// An image has no window: its area in its parent's client is painted again.
void invalidate_in_parent(FormsState& fs, const WindowObject* o) {
  XfWindow* w = form_object(o).parent ? form_object(form_object(o).parent).client_window : nullptr;
  if (!w) return;
  int32_t r[4];
  pixel_geometry(fs, o, r);
  const WinRect area{r[0], r[1], r[0] + r[2], r[1] + r[3]};
  WinInvalidateRect(w, &area);
}

void set_field_text(FormsState& fs, WindowObject* o, std::string_view text) {
  if (InputField* f = ctl_text_field(fs, o)) {
    ifield_set_text(*f, text);  // the model alone: no change event
    ifield_invalidate(*f);
  }
}

// What each type needs once its window exists.
void finish_window(FormsState& fs, WindowObject* o) {
  // Buttons and frames draw with their window's font. A text box paints
  // with its object's font itself: it is given the font only when that
  // changes, which lays an auto-sized one out again.
  if (o->type != kObjForm && o->type != kObjText) obj_apply_font(fs, o);
  switch (o->type) {
    case kObjText:
      set_field_text(fs, o, prop_block_string(form_object(o).props, Prop::Text));
      break;
    case kObjCheck:
    case kObjRadio:
      if (form_object(o).client_window)
        WinSendMsg(form_object(o).client_window, ZWM_BTNSETCHECK, prop(o, Prop::Value), 0);
      break;
    default:
      break;
  }
  form_object(o).show_state = 'N';
}

int32_t create_children(FormsState& fs, WindowObject* o);

// The designer's entries of a form's system menu: one outside design mode,
// four in it.
struct DesignerEntry {
  uint32_t id;
  const char* text;
};
constexpr DesignerEntry kRunEntries[] = {{1, "Edit Form\tShift+Space bar"}};
constexpr DesignerEntry kDesignEntries[] = {
    {2, "Save Form\tCtrl+S"}, {3, "Load and Run\tShift+Space bar"}, {4, "Load Form\tCtrl+L"}, {5, "Show Properties"}};

void add_designer_entries(XfMenu* menu, bool design) {
  auto add = [menu](const auto& rows) {
    for (const DesignerEntry& e : rows) WinInsertMenuItem(menu, -1, e.id, e.text, kMiSysCommand);
  };
  if (design)
    add(kDesignEntries);
  else
    add(kRunEntries);
}

// The designer's system-menu entries run their form commands on the form.
constexpr std::string_view kDesignerCommands[] = {"-on-edit-form", "-on-save-form", "-on-run", "-on-load-form",
                                                  "-on-show-properties"};
bool designer_command(Interp& in, XfWindow* w, intptr_t mp1) {
  const intptr_t code = mp1 & 0xFFFF;
  if (code < 1 || code > 5) return false;
  if (WindowObject* o = obj_find_by_window(in.text, w))
    cmd_call_name_on_object(in, o, kDesignerCommands[static_cast<size_t>(code - 1)], true, {});
  return true;
}

// The client area of a free form with a system menu: the designer's entries
// run their commands, the rest goes to the form's own procedure.
intptr_t free_form_area_proc(XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  Interp& in = interp_of(w);
  if (m == ZWM_SYSCOMMAND && designer_command(in, w, mp1)) return 0;
  const ObjWindowState& ws = forms_of(in).windows;
  return ws.free_form_proc ? ws.free_form_proc(w, m, mp1, mp2) : WinDefWindowProc(w, m, mp1, mp2);
}

// The client area of an MDI form: the form's own procedure, with what an
// MDI child's client does by default (its system commands, activation on a
// click) in front of it.
intptr_t mdi_form_area_proc(XfWindow* w, uint32_t m, intptr_t mp1, intptr_t mp2) {
  Interp& in = interp_of(w);
  const ObjWindowState& ws = forms_of(in).windows;
  XfProc form = ws.form_area_proc ? ws.form_area_proc : WinDefWindowProc;
  switch (m) {
    case ZWM_SYSCOMMAND:
      if ((mp1 & 0xFFFF) >= 1 && (mp1 & 0xFFFF) <= 5) return form(w, m, mp1, mp2);  // the designer's
      return WinDefMDIChildProc(w, m, mp1, mp2);
    case ZWM_MOUSEACTIVATE:
      if (XfWindow* child = xf_mdi_frame_of(w); child && xfMdiGetActive(xf_mdi_client_of(child)) != child)
        xfMdiActivateOrMaximize(child);
      return form(w, m, mp1, mp2);
    case ZWM_SETFOCUS:
      if (WindowObject* o = obj_find_by_window(in.text, w); o && object_current(in.text) != o)
        window_set_current(in.text, o, 0);
      return form(w, m, mp1, mp2);
    default:
      return form(w, m, mp1, mp2);
  }
}

// The window an MDI form asks for: its place in the MDI client, and a
// child frame sized so that its client area has the form's size.
void mdi_form_geometry(FormsState& fs, XfSystem& xs, const WindowObject* o, int32_t r[4]) {
  pixel_geometry(fs, o, r);
  if (r[0] == kWinDefaultPos) return;
  const XfMdiMetrics m = xf_mdi_metrics(xs);
  r[2] += 2 * m.border;
  r[3] += m.title + 2 * m.border;
}

// An MDI form lives in a child frame of the MDI client beside the editor
// windows: listed in the Window menu, activated, minimised, maximised and
// closed as they are.
int32_t create_mdi_form(FormsState& fs, WindowObject* o, uint32_t mode) {
  ObjWindowState& ws = fs.windows;
  WindowObject* frame = obj_frame_object(fs);
  XfWindow* client =
      frame && form_object(frame).client_window && form_object(frame).client_window->kind == XFTYPE_MDICLIENT
          ? form_object(frame).client_window
          : app_mdi_client(fs);
  if (!client) return 0;  // no frame on the screen: the form stays a record
  const ObjWindowStyle s = obj_style_for_type(fs, o, mode);
  int32_t r[4];
  mdi_form_geometry(fs, xf_of(client), o, r);
  // The form's height less the border is the frame's new menu-bar offset.
  if (r[0] != kWinDefaultPos) ws.menubar_offset = r[3] - WinQuerySysValue(0x807);
  const int32_t state = prop(o, Prop::WindowState);  // the state letter asked for
  const uint32_t style = state == 'M' ? 0x1000u : state == 'I' ? 0x800u : 0u;
  const std::string caption(prop_block_string(form_object(o).props, Prop::Caption));
  XfWindow* child =
      WinCreateMDIChild(client, style, s.frame_flags, s.cls, caption.c_str(), r[0], r[1], r[2], r[3], 0, nullptr, o);
  if (!child) {
    clear_windows(o);
    return ERR_NOT_ENOUGH_MEMORY;
  }
  XfWindow* area = child->k.mdi.client ? child->k.mdi.client : child;
  form_object(o).frame_window = child;
  form_object(o).client_window = area;
  if (area->proc != mdi_form_area_proc) {
    ws.form_area_proc = area->proc;
    area->proc = mdi_form_area_proc;
  }
  if (!(s.style & kObjStyleVisible)) WinShowWindow(child, 0);
  if (s.style & kObjStyleDisabled) xfEnableWindow(child, false);
  finish_window(fs, o);
  form_object(o).show_state = static_cast<uint8_t>(xfMdiQueryState(child));
  if (frame) form_object(frame).last_mdi_form = o->handle;  // the parent's MDI form
  return 0;
}

// A free form's system menu: the items its buttons and border do not allow
// go, and the designer's entries come after the rest.
void trim_form_system_menu(ObjWindowState& ws, WindowObject* o) {
  XfMenu* menu = form_object(o).frame_window ? xfFrameSysMenu(form_object(o).frame_window) : nullptr;
  if (!menu) return;
  const bool sizable = prop(o, Prop::BorderStyle) == 2 || form_object(o).design_mode;
  form_trim_system_menu(menu, prop(o, Prop::MinButton) != 0, prop(o, Prop::MaxButton) != 0, sizable);
  add_designer_entries(menu, form_object(o).design_mode != 0);
  // Through the window API, so that a standard window's mouse handling
  // reaches the form's procedure behind ours instead of coming back to it.
  XfWindow* area = form_object(o).client_window;
  if (area && WinQueryWindowLong(area, 0) != reinterpret_cast<intptr_t>(free_form_area_proc)) {
    ws.free_form_proc = reinterpret_cast<XfProc>(WinQueryWindowLong(area, 0));
    WinSetWindowLong(area, 0, reinterpret_cast<intptr_t>(free_form_area_proc));
  }
}

// A control of its own (not a part of a combo box) starts at the size its
// kind gives it: a line of its font, whole rows of a list, the width of a
// scroll bar, its picture. A combo box lays its parts out itself.
void size_by_kind(FormsState& fs, WindowObject* o) {
  if (o->type == kObjForm || o->type == kObjCombo || is_combo_part(o) || prop(o, Prop::Left) == 0x7FFFFFFF) return;
  int32_t w = prop(o, Prop::Width), h = prop(o, Prop::Height);
  obj_natural_size(fs, o, &w, &h);
}

int32_t create_window(FormsState& fs, WindowObject* o, uint32_t mode) {
  if (form_object(o).frame_window) return 0;
  if (o->type == kObjForm && form_object(o).mdi_form) return create_mdi_form(fs, o, mode);
  bool ok = true;
  XfWindow* parent = parent_window(fs, o, &ok);
  if (!ok) return 0;  // made later, with its parent
  if (o->type == kObjImage) {
    // Painted on its parent, at the size of its picture when it sizes itself.
    int32_t w = 0, h = 0;
    obj_natural_size(fs, o, &w, &h);
    form_object(o).show_state = 'N';
    invalidate_in_parent(fs, o);
    return 0;
  }
  if (form_object(o).parent && o->type != kObjForm) {
    mode |= kCreateModeChild;
    form_object(o).design_mode = form_object(form_object(o).parent).design_mode;
  }
  size_by_kind(fs, o);
  if (o->type == kObjHScroll || o->type == kObjVScroll || o->type == kObjCombo) {
    // Scroll bars and combo boxes keep their own makers (a scroll bar of the
    // window system; a combo box's three part objects).
    if (!ctl_create_window(fs, o, parent)) {
      clear_windows(o);
      return ERR_NOT_ENOUGH_MEMORY;
    }
    if (o->type == kObjCombo && combo_create_parts(fs, o, parent) != 0) return ERR_NOT_ENOUGH_MEMORY;
    if (o->type == kObjCombo) {
      if (WindowObject* e = obj_get(interp_of(fs).text, form_object(o).edit_part))
        set_field_text(fs, e, prop_block_string(form_object(o).props, Prop::Text));
    }
    if (!(obj_style_for_type(fs, o, mode).style & kObjStyleVisible)) WinShowWindow(form_object(o).frame_window, 0);
    form_object(o).show_state = 'N';
    return 0;
  }
  if (const int32_t rc = list_create_buffer(interp_of(fs).text, o); rc != 0) return rc;
  const ObjWindowStyle s = obj_style_for_type(fs, o, mode);
  int32_t r[4];
  pixel_geometry(fs, o, r);
  const std::string caption(prop_block_string(form_object(o).props, Prop::Caption));
  XfWindow* w = WinCreateStdWindow(s.create_flags, s.frame_flags, s.cls, caption.c_str(), s.style, r[0], r[1], r[2],
                                   r[3], parent, static_cast<uint32_t>(o->handle), o, s.outer);
  if (!w) {
    clear_windows(o);
    return ERR_NOT_ENOUGH_MEMORY;
  }
  form_object(o).frame_window = w;
  XfWindow* client = (s.outer || !(s.create_flags & kCreateChild)) ? WinQueryFrameClient(w) : nullptr;
  if (!form_object(o).client_window) form_object(o).client_window = client ? client : w;
  if (s.style & kObjStyleDisabled) xfEnableWindow(w, false);
  if (o->type == kObjForm && o != obj_app_form(fs)) trim_form_system_menu(fs.windows, o);
  finish_window(fs, o);
  return 0;
}

int32_t create_children(FormsState& fs, WindowObject* o) {
  WindowObject* first = form_object(o).first_child;
  if (!first || !form_object(o).client_window) return 0;
  WindowObject* c = first;
  do {
    WindowObject* next = form_object(c).next;
    // A form under a form is a window of its own, owned by the parent's.
    if (!is_combo_part(c) && !form_object(c).frame_window)
      if (const int32_t r = obj_create_native(fs, c, c->type == kObjForm ? 0 : kCreateModeChild); r != 0) return r;
    c = next;
  } while (c && c != first);
  return 0;
}

// ---- the native-window functions of forms and controls ----

int32_t op_create(FormsState& fs, WindowObject* o) { return obj_create_native(fs, o, 0); }
void op_destroy(FormsState& fs, WindowObject* o) {
  draw_end(fs);  // no context outlives the windows it draws into
  obj_destroy_native_window(fs, o);
}
void op_show(FormsState& fs, WindowObject* o, bool on) {
  if (!form_object(o).frame_window) return;
  WinShowWindow(form_object(o).frame_window, on ? 5 : 0);
  if (on && form_object(o).mdi_form) {
    // Shown, it is the active child, its first tab stop holding the focus.
    WinMDIActivate(nullptr, form_object(o).frame_window, 1);
    WindowObject* first = obj_first_tab_stop(fs, o);
    xfSetFocus(first && form_object(first).client_window ? form_object(first).client_window
                                                         : form_object(o).client_window);
    return;
  }
  if (on && o->type == kObjForm && !form_object(o).parent) {
    // A form shown takes the focus to its first tab stop.
    WinSetActiveWindow(form_object(o).frame_window);
    if (WindowObject* first = obj_first_tab_stop(fs, o); first && form_object(first).client_window)
      xfSetFocus(form_object(first).client_window);
  }
}
void op_enable(FormsState&, WindowObject* o, bool on) {
  if (!form_object(o).frame_window) return;
  xfEnableWindow(form_object(o).frame_window, on);
  // The client inside a control frame draws the enabled look itself.
  if (form_object(o).client_window && form_object(o).client_window != form_object(o).frame_window)
    WinInvalidateRect(form_object(o).client_window, nullptr);
}
bool op_get_rect(const FormsState&, const WindowObject* o, int32_t r[4]) {
  const XfWindow* w = form_object(o).frame_window;
  if (!w) return false;
  r[0] = w->x, r[1] = w->y, r[2] = w->width, r[3] = w->height;
  return true;
}
void op_set_rect(FormsState&, WindowObject* o, const int32_t r[4]) {
  if (form_object(o).frame_window) WinMoveWindow(form_object(o).frame_window, r[0], r[1], r[2], r[3], 1);
}
void op_client_size(const FormsState&, const WindowObject* o, int32_t* w, int32_t* h) {
  const XfWindow* c = form_object(o).client_window;
  *w = c ? c->width : 0;
  *h = c ? c->height : 0;
}
char op_get_state(const FormsState&, const WindowObject* o) {
  if (!form_object(o).frame_window) return o->type == kObjImage ? 'N' : 0;
  if (form_object(o).mdi_form) return xfMdiQueryState(form_object(o).frame_window);
  return static_cast<char>(WinQueryWindowState(form_object(o).frame_window));
}
void op_set_state(FormsState&, WindowObject* o, char state) {
  if (!form_object(o).frame_window || o->type != kObjForm) return;
  if (form_object(o).mdi_form) {
    if (state == 'M') return xfMdiMaximize(form_object(o).frame_window);
    if (state == 'I') return xfMdiMinimize(form_object(o).frame_window);
    return xfMdiRestore(form_object(o).frame_window, true);
  }
  WinSetWindowState(form_object(o).frame_window, state);
}
void op_repaint(FormsState& fs, WindowObject* o) {
  if (o->type == kObjImage && !form_object(o).frame_window) return invalidate_in_parent(fs, o);
  if (o->type == kObjCheck || o->type == kObjRadio) {
    if (form_object(o).client_window)
      WinSendMsg(form_object(o).client_window, ZWM_BTNSETCHECK, prop(o, Prop::Value), 0);
  }
  if (form_object(o).frame_window) WinInvalidateRect(form_object(o).frame_window, nullptr);
  if (form_object(o).client_window && form_object(o).client_window != form_object(o).frame_window)
    WinInvalidateRect(form_object(o).client_window, nullptr);
}
void op_relayout(FormsState& fs, WindowObject* o) {
  // A font change shows in the windows and in the sizes that follow it.
  obj_apply_font(fs, o);
  if (o->type == kObjCombo) {
    combo_relayout(fs, o);
  } else if (o->type == kObjLabel && prop(o, Prop::AutoSize) && form_object(o).frame_window) {
    obj_label_autosize(fs, o);
    int32_t r[4];
    pixel_geometry(fs, o, r);
    WinMoveWindow(form_object(o).frame_window, r[0], r[1], r[2], r[3], 1);
  } else if ((o->type == kObjPicture || o->type == kObjHScroll || o->type == kObjVScroll) && !is_combo_part(o) &&
             prop(o, Prop::AutoSize) && form_object(o).frame_window && !form_object(o).resizing) {
    // Scroll bars and pictures that size themselves take their natural size
    // where they are.
    XfWindow* w = form_object(o).frame_window;
    const uint8_t changed = form_object(o).design_changed;
    int32_t width = prop(o, Prop::Width), height = prop(o, Prop::Height);
    obj_natural_size(fs, o, &width, &height);
    int32_t r[4];
    pixel_geometry(fs, o, r);
    if (r[2] != w->width || r[3] != w->height) WinMoveWindow(w, w->x, w->y, r[2], r[3], 1);
    form_object(o).design_changed = changed;
  } else if (o->type == kObjList && prop(o, Prop::AutoSize) && form_object(o).frame_window) {
    // An auto-sized list keeps to whole rows of its font: the window's
    // height is the one wanted.
    XfWindow* w = form_object(o).frame_window;
    const int32_t unit = obj_container_unit(fs, o, kContainerScale);
    int32_t width = prop(o, Prop::Width), height = ctl_pixels_to_twips_y(fs, unit, w->height);
    obj_natural_size(fs, o, &width, &height);
    if (const int32_t px = ctl_twips_to_pixels_y(fs, unit, height); px != w->height) {
      const uint8_t changed = form_object(o).design_changed;
      WinInvalidateRect(w, nullptr);
      WinMoveWindow(w, w->x, w->y, w->width, px, 1);
      form_object(o).design_changed = changed;
    }
  }
  op_repaint(fs, o);
}
void op_set_text(FormsState&, WindowObject* o, const char* text, int32_t length) {
  XfWindow* w = o->type == kObjForm ? form_object(o).frame_window : form_object(o).client_window;
  if (!w) return;
  const std::string t(text, static_cast<size_t>(length > 0 ? (length > 1024 ? 1024 : length) : 0));
  if (form_object(o).mdi_form) return xfMdiSetTitle(w, t.c_str());  // the title bar and the Window menu's entry
  WinSetWindowText(w, t.c_str());
  if (form_object(o).frame_window && form_object(o).frame_window != w)
    WinInvalidateRect(form_object(o).frame_window, nullptr);
}
void op_set_pointer(FormsState&, WindowObject* o, int32_t shape) {
  const int32_t sys = obj_pointer_system_id(shape);
  if (form_object(o).client_window && sys >= 0)
    xfSetPointer(form_object(o).client_window, shape_pointer(form_object(o).client_window, shape, sys));
}

// ---- what the built-ins on window objects ask of the window system ----

// The window an object's drawing and measuring use: its own client, else
// its top level's.
XfWindow* drawing_window(WindowObject* o) {
  if (form_object(o).client_window) return form_object(o).client_window;
  const WindowObject* top = obj_top_level(o);
  return top ? form_object(top).client_window : nullptr;
}

// Measures with the object's font in a drawing context of its window;
// false without a window or font.
template <class F>
bool with_font(WindowObject* o, F f) {
  XfWindow* w = drawing_window(o);
  if (!w) return false;
  FontDescription d{};
  obj_get_font(o, &d);
  XfSystem& xs = xf_of(w);
  const int32_t slot = font_cache_find(xs, &d);
  const FontAttrs* attrs = slot >= 0 ? font_cache_attrs(xs, slot) : nullptr;
  if (!attrs) return false;
  const FontAttrs mine = *attrs;  // the cache's record is shared with the next lookup
  DrawContext dc{};
  if (!WinGetPS(&dc, w)) return false;
  FontAttrs previous{};
  WinSelectFont(&previous, &dc, &mine);
  f(dc);
  WinReleasePS(&dc);
  return true;
}

// Without windows the text is measured in cells, and points map through
// the objects' stored geometry: each ancestor's position in its container's
// unit, in pixels.
constexpr int32_t kHeadlessCellWidth = 8, kHeadlessFontHeight = 12;
void stored_origin(FormsState& fs, const WindowObject* o, int32_t* x, int32_t* y) {
  int64_t sx = 0, sy = 0;
  for (; o; o = form_object(o).parent) {
    const int32_t unit = obj_container_unit(fs, o, kContainerScale);
    sx += ctl_twips_to_pixels_x(fs, unit, prop_field_value(form_object(o).props, Prop::Left));
    sy += ctl_twips_to_pixels_y(fs, unit, prop_field_value(form_object(o).props, Prop::Top));
    sx = std::clamp<int64_t>(sx, INT32_MIN, INT32_MAX);
    sy = std::clamp<int64_t>(sy, INT32_MIN, INT32_MAX);
  }
  *x = static_cast<int32_t>(sx), *y = static_cast<int32_t>(sy);
}
void stored_map(FormsState& fs, WindowObject* from, WindowObject* to, int32_t* x, int32_t* y) {
  int32_t fx = 0, fy = 0, tx = 0, ty = 0;
  if (from) stored_origin(fs, from, &fx, &fy);
  if (to) stored_origin(fs, to, &tx, &ty);
  // Far-off points stop at the ends of the range, as the window layer's do.
  *x = static_cast<int32_t>(std::clamp<int64_t>(int64_t{*x} + fx - tx, INT32_MIN, INT32_MAX));
  *y = static_cast<int32_t>(std::clamp<int64_t>(int64_t{*y} + fy - ty, INT32_MIN, INT32_MAX));
}

}  // namespace

int32_t obj_text_width(WindowObject* o, std::string_view text) {
  int32_t width = static_cast<int32_t>(text.size()) * kHeadlessCellWidth;
  with_font(o, [&](DrawContext& dc) {
    int32_t overhang = 0;
    width = WinGetTextWidth(&dc, text.data(), static_cast<int32_t>(text.size()), &overhang);
  });
  return width;
}
int32_t obj_font_height(WindowObject* o) {
  int32_t height = kHeadlessFontHeight;
  with_font(o, [&](DrawContext& dc) {
    FontMetrics m{};
    WinQueryFontMetrics(&dc, &m);
    height = m.ascent + m.descent;
  });
  return height;
}
void obj_map_point(FormsState& fs, WindowObject* from, WindowObject* to, int32_t* x, int32_t* y) {
  XfWindow* a = from ? form_object(from).client_window : nullptr;
  XfWindow* b = to ? form_object(to).client_window : nullptr;
  if ((from && !a) || (to && !b)) return stored_map(fs, from, to, x, y);
  int32_t pts[2] = {*x, *y};
  WinMapWindowPoints(a ? a : kDesktop, b ? b : kDesktop, pts, 1);
  *x = pts[0], *y = pts[1];
}
void obj_set_zorder(WindowObject* o, int32_t where, WindowObject* behind) {
  XfWindow* w = form_object(o).frame_window;
  if (!w) return;
  if (where == 0) return xfSetZOrder(w, nullptr);
  if (where == -1) return xfSetZOrder(w, reinterpret_cast<XfWindow*>(intptr_t{-1}));
  if (behind && form_object(behind).frame_window) xfSetZOrder(w, form_object(behind).frame_window);
}
int32_t obj_focus_id(TextState& ts, XfSystem& xs) {
  const WindowObject* o = obj_find_by_window(ts, xfQueryFocus(xs));
  return o ? o->handle : 0;
}
void obj_set_native_focus(TextState& ts, WindowObject* o) {
  WindowObject* target = o;
  if (o->type == kObjCombo || is_combo_part(o)) {
    WindowObject* combo = o->type == kObjCombo ? o : obj_get(ts, o->owner);
    if (WindowObject* edit = combo ? obj_get(ts, form_object(combo).edit_part) : nullptr) target = edit;
  }
  if (o->type == kObjImage) target = obj_top_level(o);
  if (target && form_object(target).client_window && !xfHasFocus(form_object(target).client_window))
    xfSetFocus(form_object(target).client_window);
}
namespace {}  // namespace
void obj_capture(Interp& in, WindowObject* o) {
  ObjWindowState& ws = forms_of(in).windows;
  if (!o) {
    ws.capture_id = 0;
    return (void)WinReleaseCapture(winsys_of(in));
  }
  ws.capture_id = o->handle;
  ws.capture_serial = o->serial;
  if (XfWindow* w = drawing_window(o)) WinSetCapture(w);
}
WindowObject* obj_capture_holder(const FormsState& fs) {
  const ObjWindowState& ws = fs.windows;
  if (!ws.capture_id || !obj_same(interp_of(fs).text, ws.capture_id, ws.capture_serial)) return nullptr;
  return obj_get(interp_of(fs).text, ws.capture_id);
}
int32_t app_capture_state(Interp& in) {
  if (!WinQueryCapture(winsys_of(in))) return 0;
  return obj_capture_holder(forms_of(in)) ? 2 : 1;
}
void obj_set_pointer_all(TextState& ts, int32_t shape) {
  const int32_t sys = obj_pointer_system_id(shape);
  if (sys < 0) return;
  for (int32_t id = 1; id <= obj_last_id(ts); ++id)
    if (WindowObject* o = obj_get(ts, id); o && form_object(o).client_window)
      xfSetPointer(form_object(o).client_window, shape_pointer(form_object(o).client_window, shape, sys));
}
int32_t obj_activate(WindowObject* o) {
  if (!form_object(o).frame_window) return ERR_SYSTEM_CALL_FAILED;
  WinSetActiveWindow(form_object(o).frame_window);
  return 0;
}
void obj_mark_changed(WindowObject* o) {
  XfWindow* w = form_object(o).client_window;
  if (!w) return;
  const WinRect band{0, w->height / 2, w->width, w->height / 2 + 1};
  WinInvalidateRect(w, &band);
}

void obj_repaint_client(WindowObject* o) {
  if (form_object(o).client_window) WinInvalidateRect(form_object(o).client_window, nullptr);
}

namespace {

// The MDI child frame whose system menu serves an object: an editor
// window's or MDI form's own, the frame object's active child.
XfWindow* mdi_child_of(FormsState& fs, WindowObject* o) {
  if (obj_is_frame_child(fs, o) || form_object(o).mdi_form) return form_object(o).frame_window;
  if (o != obj_frame_object(fs)) return nullptr;
  XfWindow* client = app_mdi_client(fs);
  return client ? xfMdiGetActive(client) : nullptr;
}
// A free form's own frame when it has a system menu.
XfWindow* free_frame_of(FormsState& fs, WindowObject* o) {
  if (o->type != kObjForm || form_object(o).mdi_form || obj_is_frame_child(fs, o) || !form_object(o).frame_window)
    return nullptr;
  return xfFrameSysMenu(form_object(o).frame_window) ? form_object(o).frame_window : nullptr;
}
}  // namespace

void obj_system_command(FormsState& fs, WindowObject* o, uint32_t command) {
  XfWindow* child = mdi_child_of(fs, o);
  if (!child) {
    if (free_frame_of(fs, o) && form_object(o).client_window)
      WinSendMsg(form_object(o).client_window, ZWM_SYSCOMMAND, command, 2);
    return;
  }
  XfWindow* client = WinQueryFrameClient(child);
  WinSendMsg(client ? client : child, ZWM_SYSCOMMAND, static_cast<intptr_t>(command), 2);
}
void obj_set_system_menu_text(FormsState& fs, WindowObject* o, uint32_t command, std::string_view text) {
  XfWindow* child = mdi_child_of(fs, o);
  auto* menu = child ? static_cast<XfMenu*>(xfMdiSysMenu(child)) : nullptr;
  if (!child)
    if (XfWindow* f = free_frame_of(fs, o)) menu = xfFrameSysMenu(f);
  if (!menu) return;
  const std::string t(text);
  WinSetMenuItemText(menu, command, t.c_str(), 0);
}
void obj_menu_mnemonic(FormsState& fs, WindowObject* o, char c) {
  XfWindow* frame = form_object(o).frame_window;
  if (o == obj_frame_object(fs))
    if (XfWindow* client = app_mdi_client(fs)) frame = xf_mdi_app_frame(client);
  if (frame) WinMenuSelectMnemonic(frame, nullptr, c);
}

void form_trim_system_menu(XfMenu* menu, bool minimise, bool maximise, bool sizable) {
  if (!menu) return;
  struct Rule {
    const char* text;
    bool goes;
  };
  const Rule rules[] = {{"~Restore\tAlt+F5", !minimise && !maximise},
                        {"~Size\tAlt+F8", !sizable},
                        {"Mi~nimize\tAlt+F9", !minimise},
                        {"Ma~ximize\tAlt+F10", !maximise},
                        {"~Hide\tAlt+F11", true}};
  char text[256];
  for (int32_t pos = 0; pos < WinQueryMenuItemCount(menu);) {
    text[0] = 0;
    WinQueryMenuItemText(menu, static_cast<uint32_t>(pos), text, sizeof text, 1);
    bool goes = false;
    for (const Rule& r : rules) goes = goes || (r.goes && std::string_view(text) == r.text);
    if (goes)
      WinDeleteMenuItem(menu, static_cast<uint32_t>(pos), 1);
    else
      ++pos;  // the items that stay advance the position
  }
}

int32_t obj_mdi_menubar_offset(const FormsState& fs) { return fs.windows.menubar_offset; }
void obj_mdi_client_rearrange(FormsState& fs) {
  fs.windows.menubar_offset = 0;
  if (XfWindow* client = app_frame_client(fs)) WinSendMsg(client, ZWM_RELAYOUT, 0, 0);
}

uint32_t frame_scroll_bits(int32_t bars) { return bars >= 1 && bars <= 3 ? static_cast<uint32_t>(bars) << 12 : 0; }

int32_t obj_set_frame_scroll_bars(WindowObject* o) {
  if (!o || !form_object(o).frame_window) return 0;
  return WinSetFrameScrollBars(form_object(o).frame_window, frame_scroll_bits(prop(o, Prop::ScrollBars)));
}

ObjWindowStyle obj_style_for_type(FormsState& fs, WindowObject* o, uint32_t mode) {
  ObjWindowStyle s;
  const bool design = form_object(o).design_mode != 0;
  const bool part = is_combo_part(o);
  const int32_t border = prop(o, Prop::BorderStyle);
  const bool design_shows = design && !(o->type == kObjPicture && part);
  if (!(mode & kCreateModeHidden) && (design_shows || prop(o, Prop::Visible) != 0)) s.style |= kObjStyleVisible;
  if (!design && prop(o, Prop::Enabled) == 0) s.style |= kObjStyleDisabled;
  if (prop(o, Prop::TabStop)) s.style |= kObjStyleTabStop;
  switch (o->type) {
    case kObjForm:
      s.cls = "zx_form";
      s.create_flags = (!design && border == 3) ? 0x300 : 0x200;
      if (form_object(o).mdi_form) {
        s.frame_flags = 1;
        s.create_flags = 0x200;
      } else if (design) {
        s.frame_flags = 0xC8;
      } else if (o == obj_app_form(fs)) {
        s.frame_flags = 0x1F9;
      } else {
        s.frame_flags = (prop(o, Prop::ControlBox) ? 0x40u : 0) | (prop(o, Prop::MinButton) ? 0x20u : 0) |
                        (prop(o, Prop::MaxButton) ? 0x10u : 0);
        if (border == 0) s.frame_flags = 0;
        if (border == 1) s.frame_flags |= 9;
        if (border == 2) s.frame_flags |= 0x88;
        if (border == 3) s.frame_flags |= 8;
      }
      break;
    case kObjText:
      s.cls = "zx_text";
      if (border == 1) s.style |= part ? 4 : 0x10;
      break;
    case kObjCheck:
      s.cls = "zx_control";
      s.style |= 2;
      break;
    case kObjCommand:
      s.cls = "zx_control";
      s.style |= (!design && prop(o, Prop::Default)) ? 12 : 4;
      break;
    case kObjRadio:
      s.cls = "zx_control";
      s.style |= 0x10;
      break;
    case kObjGroup:
      // A group box: its groove with the caption in it.
      s.cls = "zx_frame";
      ctl_prop_set(o, Prop::OwnPaint, 1);
      s.style = (s.style & ~kObjStyleTabStop) | 0x2001;
      break;
    case kObjLabel:
      s.cls = "zx_label";
      break;
    case kObjList:
      s.cls = part ? "zx_cblist" : "zx_list";
      s.outer = "ctlframe";
      if (mode & kCreateModeForm) {
        s.style &= ~kObjStyleVisible;
        ctl_prop_set(o, Prop::Visible, 0);
      }
      s.style |= border_bits(border, 4);
      s.style |= frame_scroll_bits(prop(o, Prop::ScrollBars));
      break;
    case kObjHScroll:
      s.cls = "zx_scroll";
      s.style |= 4;
      break;
    case kObjVScroll:
      s.cls = "zx_scroll";
      s.style |= 2;
      break;
    case kObjCombo:
      s.cls = "zx_combo";
      s.frame_flags = border >= 1 && border <= 3 ? 1 : 0;
      break;
    case kObjHelp:
      s.cls = "zx_hthelp_hook";
      s.outer = "ctlframe";
      s.style |= border_bits(border, 4) | 0x3000;
      break;
    case kObjPicture:
      s.cls = "zx_picture";
      if (!part) {
        s.outer = "ctlframe";
        s.style |= border_bits(border, 2);
      }
      s.frame_flags = border == 0 ? 0 : 1;
      break;
    case kObjGauge:
      s.cls = "zx_guage";
      break;
    case kObjSpin:
      s.cls = "zx_spin";
      s.outer = "ctlframe";
      s.style |= 8;
      break;
    default:
      s.cls = "zx_form";
      break;
  }
  if (mode & kCreateModeChild) {
    s.create_flags |= kCreateChild;
    if (design) s.style |= o->type == kObjCombo ? 0x440000 : kObjStyleDesign;
  }
  return s;
}

int32_t obj_create_native(FormsState& fs, WindowObject* o, uint32_t mode) {
  if (!o) return 0;
  const GeometryQuiet quiet(fs);  // windows being made raise no ON-RESIZE
  if (const int32_t r = create_window(fs, o, mode); r != 0) return r;
  if (o->type == kObjForm || o->type == kObjGroup || o->type == kObjPicture) return create_children(fs, o);
  return 0;
}

void obj_save_edit_text(FormsState& fs, WindowObject* o) {
  if (o->type == kObjText && form_object(o).client_window) {
    if (InputField* f = ctl_text_field(fs, o)) prop_block_set_string(form_object(o).props, Prop::Text, ifield_text(*f));
  } else if (o->type == kObjCombo) {
    if (WindowObject* e = obj_get(interp_of(fs).text, form_object(o).edit_part); e && form_object(e).client_window)
      if (InputField* f = ctl_text_field(fs, e))
        prop_block_set_string(form_object(o).props, Prop::Text, ifield_text(*f));
  }
}

std::string obj_text_value(FormsState& fs, WindowObject* o) {
  WindowObject* src = o->type == kObjCombo ? obj_get(interp_of(fs).text, form_object(o).edit_part) : o;
  if (src && form_object(src).client_window)
    if (InputField* f = ctl_text_field(fs, src)) return std::string(ifield_text(*f));
  return std::string(prop_block_string(form_object(o).props, Prop::Text));
}

void obj_show_text_value(FormsState& fs, WindowObject* o) {
  if (o->type != kObjText && o->type != kObjCombo) return;
  WindowObject* dst = o->type == kObjCombo ? obj_get(interp_of(fs).text, form_object(o).edit_part) : o;
  if (dst && form_object(dst).client_window)
    set_field_text(fs, dst, prop_block_string(form_object(o).props, Prop::Text));
}

void obj_destroy_native_window(FormsState& fs, WindowObject* o) {
  if (!o) return;
  // Children first: their records hold windows that go with the parent's.
  if (WindowObject* first = form_object(o).first_child) {
    WindowObject* c = first;
    do {
      obj_destroy_native_window(fs, c);
      c = form_object(c).next;
    } while (c && c != first);
  }
  FocusEvents& f = fs.focus;
  if (f.holder == o->handle) f.holder = 0;
  if (f.pending == o->handle) f.pending = 0;
  obj_save_edit_text(fs, o);
  XfWindow* w = form_object(o).frame_window ? form_object(o).frame_window : form_object(o).client_window;
  XfWindow* mdi_client = form_object(o).mdi_form && w ? xf_mdi_client_of(w) : nullptr;
  clear_windows(o);
  if (w) WinDestroyWindow(w);  // an MDI child leaves the Window menu, another one becomes active
  if (!form_object(o).mdi_form) return;
  if (WindowObject* f = obj_frame_object(fs); f && form_object(f).last_mdi_form == o->handle)
    form_object(f).last_mdi_form = 0;
  // The keys go to the child that is active now.
  if (XfWindow* active = mdi_client ? xfMdiGetActive(mdi_client) : nullptr)
    xfSetFocus(active->k.mdi.client ? active->k.mdi.client : active);
}

int32_t obj_button_shown_value(const WindowObject* o, int32_t value) {
  if (value < 0) return 1;
  if (value > 1 && (o->type == kObjRadio || prop(o, Prop::Style) == 0)) return 1;
  return value;
}

void obj_set_value(Interp& in, WindowObject* o, int32_t value) {
  switch (o->type) {
    case kObjCheck:
    case kObjRadio: {
      const int32_t v = obj_button_shown_value(o, value);
      if (o->type == kObjRadio && v && form_object(o).parent) {
        // Chosen by a macro as by a click: the other radio buttons among its
        // siblings clear and its click event is raised.
        btn_click(in, o, 1 << 16, [](WindowObject* b, int32_t check) {
          if (form_object(b).client_window) WinSendMsg(form_object(b).client_window, ZWM_BTNSETCHECK, check, 0);
        });
        return;
      }
      if (form_object(o).client_window) WinSendMsg(form_object(o).client_window, ZWM_BTNSETCHECK, v, 0);
      return;
    }
    case kObjHScroll:
    case kObjVScroll:
      if (form_object(o).client_window) WinSetScrollPos(form_object(o).client_window, value, 0);
      ctl_raise(forms_of(in), o, kEvOnChange);
      return;
    case kObjPicture:
    case kObjImage:
    case kObjSpin:
      op_repaint(forms_of(in), o);
      return;
    default:
      return;
  }
}

void obj_redraw_after_change(FormsState& fs, WindowObject* o, bool force) {
  if (!o) return;
  if (form_object(o).frame_window && !form_object(o).design_mode && !force) {
    if (!form_object(o).redraw_on) return;
    native_ops(fs, o).repaint(fs, o);
    if (o->type != kObjPicture) native_ops(fs, o).relayout(fs, o);
    return;
  }
  if (form_object(o).frame_window) {
    o = obj_owner_or_self(interp_of(fs).text, o);
    if (!form_object(o).redraw_on) return;
    switch (o->type) {
      case kObjForm:
      case kObjText:
      case kObjList:
      case kObjCombo:
        native_ops(fs, o).repaint(fs, o);
        native_ops(fs, o).relayout(fs, o);
        return;
      default: {
        // Its geometry again, at its natural size; the designer's change
        // mark stays as it was.
        const uint8_t changed = form_object(o).design_changed;
        native_ops(fs, o).repaint(fs, o);
        int32_t w = 0, h = 0;
        obj_natural_size(fs, o, &w, &h);
        int32_t r[4];
        pixel_geometry(fs, o, r);
        native_ops(fs, o).set_rect(fs, o, r);
        form_object(o).design_changed = changed;
        return;
      }
    }
  }
  if (!form_object(o).redraw_on) return;
  // Windowless: the old area is erased, the new one drawn.
  native_ops(fs, o).repaint(fs, o);
  int32_t w = 0, h = 0;
  obj_natural_size(fs, o, &w, &h);
  native_ops(fs, o).repaint(fs, o);
}

void obj_set_font(const FontDescription& d, WindowObject* o) {
  const size_t n = std::char_traits<char>::length(d.face);
  prop_block_set_string(form_object(o).props, Prop::FontName,
                        std::string_view(d.face, n < sizeof d.face ? n : sizeof d.face - 1));
  ctl_prop_set(o, Prop::FontSize, d.size);
  ctl_prop_set(o, Prop::FontBold, (d.attrs & 1) ? 1 : 0);
  ctl_prop_set(o, Prop::FontItalic, (d.attrs & 2) ? 1 : 0);
  ctl_prop_set(o, Prop::FontUnderline, (d.attrs & 8) ? 1 : 0);
  ctl_prop_set(o, Prop::FontStrikeout, (d.attrs & 4) ? 1 : 0);
  ctl_prop_set(o, Prop::FontFlag, (d.attrs & 0x200) ? 1 : 0);
}

void obj_get_font(const WindowObject* o, FontDescription* d) {
  const std::string face(prop_block_string(form_object(o).props, Prop::FontName));
  uint32_t attrs = 0;
  if (prop(o, Prop::FontBold)) attrs |= 1;
  if (prop(o, Prop::FontItalic)) attrs |= 2;
  if (prop(o, Prop::FontStrikeout)) attrs |= 4;
  if (prop(o, Prop::FontUnderline)) attrs |= 8;
  if (prop(o, Prop::FontFlag)) attrs |= 0x200;
  *d = font_description(face.c_str(), prop(o, Prop::FontSize), attrs);
}

bool obj_font_attrs(XfSystem& xs, const WindowObject* o, FontAttrs* out) {
  if (!o || !xf_connected(xs) || prop_block_string(form_object(o).props, Prop::FontName).empty() ||
      prop(o, Prop::FontSize) == 0)
    return false;
  FontDescription d{};
  obj_get_font(o, &d);
  const int32_t slot = font_cache_find(xs, &d);
  const FontAttrs* a = slot >= 0 ? font_cache_attrs(xs, slot) : nullptr;
  if (!a || !a->font) return false;
  *out = *a;  // the cache's record is shared with the next lookup
  return true;
}

void obj_select_font(XfSystem& xs, DrawContext* dc, const WindowObject* o) {
  FontAttrs a{};
  if (obj_font_attrs(xs, o, &a)) WinSelectFont(nullptr, dc, &a);
}

namespace {
// A combo box's parts show its font: face, size and the style bits.
void combo_copy_font(WindowObject* part, const WindowObject* c) {
  prop_block_set_string(form_object(part).props, Prop::FontName,
                        prop_block_string(form_object(c).props, Prop::FontName));
  for (const uint32_t id : {5u, 3u, 4u, 6u, 7u, 8u}) ctl_prop_set(part, id, ctl_prop(c, id));
}
}  // namespace

int32_t obj_apply_font(FormsState& fs, WindowObject* o) {
  if (!o) return 0;
  FontAttrs a{};
  XfSystem& xs = xf_of(form_object(o).client_window);
  const bool own = obj_font_attrs(xs, o, &a);
  if (!own) {
    a.length = 280;
    a.font = xf_ps_default_font(xs);
  }
  if (form_object(o).client_window && a.font)
    WinSetWindowFont(form_object(o).client_window, &a, prop(o, Prop::FontSize) * 10, 1);
  if (o->type == kObjCombo)
    for (const int32_t id : {form_object(o).edit_part, form_object(o).list_part}) {
      WindowObject* part = obj_get(interp_of(fs).text, id);
      if (!part || part->owner != o->handle) continue;
      combo_copy_font(part, o);
      obj_apply_font(fs, part);
    }
  return own ? 1 : 0;
}

const NativeWindowOps kControlWindowOps = {
    .create = op_create,
    .destroy = op_destroy,
    .show = op_show,
    .enable = op_enable,
    .get_rect = op_get_rect,
    .set_rect = op_set_rect,
    .client_size = op_client_size,
    .get_state = op_get_state,
    .set_state = op_set_state,
    .repaint = op_repaint,
    .relayout = op_relayout,
    .set_text = op_set_text,
    .set_pointer = op_set_pointer,
};

void obj_window_setup(XfSystem& xs) { ctl_register_classes(xs); }

// ---- the small built-ins' objects, designer and input (macro/screen_port.h)

bool object_has_type_bit(Interp& in) {
  const WindowObject* o = object_current(in.text);
  return o && obj_type_bit(static_cast<uint32_t>(o->type)) != 0;
}

// The designer's own measure, so the grid a macro sets is the grid it draws.
int32_t screen_twips_per_pixel(Interp& in, bool vertical) {
  const ScreenMetrics& m = forms_of(in).geometry.screen;
  return vertical ? m.twips_y : m.twips_x;
}

void forms_repaint_design(Interp& in) {
  TextState& ts = in.text;
  FormsState& fs = forms_of(in);
  for (int32_t h = 1; h < window_table_count(ts); ++h) {
    WindowObject* o = object_record(ts, h);
    if (o && o->type == kObjForm && form_object(o).design_mode) native_ops(fs, o).repaint(fs, o);
  }
}

void input_reset_click_count(Interp& in) { evt_reset_click_count(winsys_of(in)); }
void input_set_double_click_time(Interp& in, int32_t ms) {
  evt_last_event(winsys_of(in)).double_click_time = static_cast<uint16_t>(std::clamp<int32_t>(ms, 0, 0xFFFF));
}

// ---- repainting the objects' windows (the display's refresh and redraw ports)

void refresh_update_tree(Interp& in) {
  TextState& ts = in.text;
  WindowObject* cur = object_current(ts);
  if (!cur) return;
  obj_visit_preorder(
      ts, obj_top_level(cur), nullptr,
      [](WindowObject* o, void*) -> int32_t {
        if (!form_object(o).frame_window || (o->flags & kWinHidden)) return 0;
        xfUpdateWindow(form_object(o).frame_window);
        // An MDI child's frame paints only itself: its client area too.
        if (form_object(o).client_window && form_object(o).client_window != form_object(o).frame_window)
          xfUpdateWindow(form_object(o).client_window);
        return 0;
      },
      true);
}

void obj_redraw_tree(TextState& ts, WindowObject* obj, bool full) {
  bool views = false;
  const ObjVisit redraw = [](WindowObject* o, void* any_view) -> int32_t {
    // An editor view paints from its rows: those are drawn anew below.
    if (o->view) *static_cast<bool*>(any_view) = true;
    for (XfWindow* w : {form_object(o).frame_window, form_object(o).client_window})
      if (w) xfInvalidateRect(w, nullptr);
    return 0;
  };
  if (obj) {
    obj_visit_preorder(ts, obj, &views, redraw, true);
  } else {
    for (int32_t h = 1; h < window_table_count(ts); ++h)
      if (WindowObject* o = object_record(ts, h)) redraw(o, &views);
  }
  if (full && views) redraw_views(interp_of(ts));
}

void redraw_objects(Interp& in) { obj_redraw_tree(in.text, nullptr, true); }

int32_t obj_realize_tree(Interp& in, WindowObject* obj) {
  if (!obj || (!form_object(obj).frame_window && !form_object(obj).client_window)) return 0;
  TextState& ts = in.text;
  WindowObject* current = object_current(ts);
  const int32_t current_handle = current ? current->handle : 0;
  FormsState& fs = forms_of(in);
  native_ops(fs, obj).destroy(fs, obj);
  const int32_t rc = native_ops(fs, obj).create(fs, obj);
  if (rc == 0) {
    if (WindowObject* c = obj_get(ts, current_handle)) window_set_current(ts, c, 0);
    return 0;
  }
  // An object left without windows it should have is no use to anyone.
  obj_destroy(in, obj);
  if (WindowObject* c = obj_get(ts, current_handle); c && c != obj) window_set_current(ts, c, 0);
  WindowObject* now = object_current(ts);
  if (!now || !form_object(now).frame_window)
    if (WindowObject* cl = obj_command_line(forms_of(in))) window_set_current(ts, cl, 0);
  return rc;
}
