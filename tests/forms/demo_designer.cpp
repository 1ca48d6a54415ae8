// A form in design mode for the X tests, built through the objects API the
// way demo_form.cpp builds its form: a selected command button, a label, a
// text box and a windowless image with a border. A press on a control
// starts a drag, moves follow it and the release ends it, as the designer's
// macros do with the tracking built-in. Prints the windows when ready,
// "start HIT COUNT ID" at a press, "outline x y" while a drag shows its outline, and "moved NAME x y" after
// a drop.
#include <cstdio>
#include <string>

#include "base/le.h"
#include "display/display_state.h"
#include "forms/ctl_classes.h"
#include "forms/ctl_props.h"
#include "forms/designer.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/native.h"
#include "forms/objects.h"
#include "forms/prop_dispatch.h"
#include "macro/interpreter.h"
#include "macro/key_input.h"
#include "macro/state_settings.h"
#include "text/engine.h"
#include "text/text_state.h"
#include "winsys/message_numbers.h"
#include "winsys/winapi.h"
#include "winsys/window.h"
#include "winsys/window_rec.h"
#include "winsys/winsys_state.h"
#include "winsys/xinit.h"

namespace {

struct Spec {
  const char* name;
  int32_t type;
  int32_t x, y, w, h;
  const char* caption;
};
// columns: name, type, x, y, width, height, caption (pixels)
constexpr Spec kControls[] = {
    {"ok", kObjCommand, 60, 40, 80, 26, "OK"},
    {"label", kObjLabel, 200, 40, 100, 20, "A label"},
    {"text", kObjText, 60, 120, 120, 24, ""},
    {"image", kObjImage, 200, 120, 40, 30, ""},
};
constexpr int32_t kFirstId = 5;

bool get_rect(const FormsState&, const WindowObject* o, int32_t r[4]) {
  if (!form_object(o).frame_window) return false;
  r[0] = ctl_prop(o, Prop::Left);
  r[1] = ctl_prop(o, Prop::Top);
  r[2] = ctl_prop(o, Prop::Width);
  r[3] = ctl_prop(o, Prop::Height);
  return true;
}
void set_rect(FormsState&, WindowObject* o, const int32_t r[4]) {
  if (form_object(o).frame_window) WinMoveWindow(form_object(o).frame_window, r[0], r[1], r[2], r[3], 1);
}
void client_size(const FormsState&, const WindowObject* o, int32_t* w, int32_t* h) {
  *w = *h = 0;
  WinRect r{};
  if (form_object(o).client_window && WinQueryWindowRect(form_object(o).client_window, &r)) *w = r.right, *h = r.bottom;
}
void repaint(FormsState&, WindowObject* o) {
  if (form_object(o).client_window) WinInvalidateRect(form_object(o).client_window, nullptr);
}

const char* name_of(const WindowObject* o) {
  const int32_t i = o ? o->handle - kFirstId : -1;
  return i >= 0 && i < static_cast<int32_t>(std::size(kControls)) ? kControls[i].name : "?";
}

}  // namespace

int main(int, char**) {
  Interp& in = interp_current();
  TextState& ts = text_first_record();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  static KeyInput keys;  // the demo's one key input
  in.keys = &keys;
  text_engine_init(ts);
  XfSystem& xs = winsys_of(in);
  xfInitX(xs);
  if (objects_init(forms_of(in), ts, 1024, 768) != 0) return 2;
  forms_of(in).geometry.screen.twips_x = forms_of(in).geometry.screen.twips_y = 15;
  designer_init_metrics(forms_of(in));                // handles of 5 pixels
  le::put_u32(in.settings.data() + SET_GRID_X, 150);  // a grid of 10 pixels
  le::put_u32(in.settings.data() + SET_GRID_Y, 150);
  static NativeWindowOps ops = kNativeHeadless;
  ops.get_rect = get_rect;
  ops.set_rect = set_rect;
  ops.client_size = client_size;
  ops.repaint = repaint;
  native_set_table(forms_of(in), {&ops, &ops, &ops});
  ctl_register_classes(winsys_of(in));
  WindowObject* form = window_new_child(forms_of(in), ts, nullptr);  // id 4
  obj_set_type(form, kObjForm);
  ctl_prop_set(form, Prop::BackColour, 0xC0C0C0);
  ctl_prop_set(form, Prop::ScaleMode, 3);  // its controls in pixels
  form_object(form).design_mode = 1;
  XfWindow* frame = WinCreateStdWindow(0, kFrameTitle, "zx_form", "Designer", kStyleVisible, 30, 30, 420, 260, nullptr,
                                       static_cast<uint32_t>(form->handle), form, nullptr);
  if (!frame) return 1;
  XfWindow* client = WinQueryFrameClient(frame);
  form_object(form).frame_window = frame;
  form_object(form).client_window = client;
  for (const Spec& s : kControls) {
    WindowObject* c = window_new_child(forms_of(in), ts, form);
    obj_set_type(c, s.type);
    ctl_prop_set(c, Prop::Left, s.x);
    ctl_prop_set(c, Prop::Top, s.y);
    ctl_prop_set(c, Prop::Width, s.w);
    ctl_prop_set(c, Prop::Height, s.h);
    ctl_prop_set(c, Prop::BackColour, 0xFFFFFF);
    ctl_prop_set(c, Prop::Visible, 1);
    prop_block_set_string(form_object(c).props, Prop::Caption, s.caption);
    form_object(c).design_mode = 1;
    form_object(c).design_visible = 1;
    if (s.type == kObjImage) {
      ctl_prop_set(c, Prop::BorderStyle, 1);
      continue;  // windowless: the form paints it
    }
    if (!ctl_create_window(forms_of(in), c, client)) return 3;
  }
  form_object(obj_get(ts, kFirstId)).selected = 1;
  xfShowFrameAndWait(frame);
  std::printf("ready %lu", client->xwin);
  for (size_t i = 0; i < std::size(kControls); ++i) {
    const WindowObject* c = obj_get(ts, static_cast<int32_t>(i) + kFirstId);
    std::printf(" %lu", form_object(c).client_window ? form_object(c).client_window->xwin : 0ul);
  }
  std::printf("\n");
  XfMessage m{};
  WindowObject* dragging = nullptr;
  while (WinGetMsg(&m, nullptr, 0, 0)) {
    WindowObject* o = obj_find_by_window(ts, m.window);
    const bool control = o && o != form && form_object(o).design_mode;
    const int32_t rx = xf_low(m.mp2), ry = xf_high(m.mp2);
    DesignOpResult r{};
    if (m.number == ZWM_LBUTTONDOWN && control && !dragging) {
      window_set_current(ts, o, 0);
      if (design_op(forms_of(in), 'I', 0x808080, rx, ry, &r) == 0) {
        std::printf("start %d %d %d\n", r.hit, r.count, r.id);
        dragging = o;
        WinSetCapture(m.window);
      }
      continue;
    }
    if (m.number == ZWM_MOUSEMOVE && dragging) {
      const DesignTrack before = design_track(forms_of(in));
      if (design_op(forms_of(in), 'M', 0x808080, rx, ry, &r) == 0 && design_track(forms_of(in)).shown &&
          (!before.shown || before.shown_x != design_track(forms_of(in)).shown_x ||
           before.shown_y != design_track(forms_of(in)).shown_y))
        std::printf("outline %d %d\n", twips_to_pixels(design_track(forms_of(in)).shown_x, 15),
                    twips_to_pixels(design_track(forms_of(in)).shown_y, 15));
      continue;
    }
    if (m.number == ZWM_LBUTTONUP && dragging) {
      design_op(forms_of(in), 'M', 0x808080, rx, ry, &r);
      design_op(forms_of(in), 'T', 0x808080, rx, ry, &r);
      WinReleaseCapture(xs);
      std::printf("moved %s %d %d\n", name_of(dragging), ctl_prop(dragging, Prop::Left), ctl_prop(dragging, Prop::Top));
      dragging = nullptr;
      continue;
    }
    WinDispatchMsg(&m);
  }
  return 0;
}
