// A form with one control of each kind built through the objects API, for
// the X tests: prints the controls' windows when ready, then every object
// event the controls raise with the object's value. Given a macro source,
// it assembles and starts it first and prints "global tabbed N" whenever
// that global changes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo_macro_runtime.h"
#include "display/colours.h"
#include "display/display_state.h"
#include "display/window_object.h"
#include "forms/bi_objects.h"
#include "forms/ctl_classes.h"
#include "forms/ctl_common.h"
#include "forms/ctl_props.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/objects.h"
#include "forms/prop_dispatch.h"
#include "macro/catch.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/names.h"
#include "macro/opcodes.h"
#include "macro/varheap.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/engine.h"
#include "text/text_state.h"
#include "tools/zozu/zozu.h"
#include "winsys/focus.h"
#include "winsys/winapi.h"
#include "winsys/window.h"
#include "winsys/window_rec.h"
#include "winsys/xfsys.h"
#include "winsys/xinit.h"

namespace {

struct Spec {
  const char* name;
  int32_t type;
  int32_t x, y, w, h;
  const char* caption;
};
// columns: name, type, x, y, width, height, caption
constexpr Spec kControls[] = {
    {"text1", kObjText, 10, 10, 150, 24, ""},          {"text2", kObjText, 10, 40, 150, 24, ""},
    {"ok", kObjCommand, 180, 10, 80, 26, "OK"},        {"check", kObjCheck, 180, 45, 120, 22, "Check"},
    {"radio1", kObjRadio, 10, 80, 100, 22, "One"},     {"radio2", kObjRadio, 10, 105, 100, 22, "Two"},
    {"label", kObjLabel, 180, 80, 120, 20, "A label"}, {"gauge", kObjGauge, 10, 140, 200, 24, ""},
    {"spin", kObjSpin, 230, 140, 20, 30, ""},          {"list", kObjList, 320, 10, 100, 60, ""},
    {"scroll", kObjVScroll, 430, 10, 18, 100, ""},     {"picture", kObjPicture, 320, 80, 40, 40, ""},
    {"items", kObjList, 320, 130, 100, 60, ""},        {"combo", kObjCombo, 10, 180, 150, 30, ""},
};

std::string name_of(const WindowObject* o) {
  Interp& in = interp_current();
  for (size_t i = 0; i < std::size(kControls); ++i)
    if (obj_get(in.text, static_cast<int32_t>(i) + 5) == o) return kControls[i].name;
  if (const WindowObject* c = o->owner ? obj_get(in.text, o->owner) : nullptr)
    return form_object(c).edit_part == o->handle   ? "combo_edit"
           : form_object(c).list_part == o->handle ? "combo_list"
                                                   : "combo_button";
  return std::to_string(o->handle);
}

void print_event(WindowObject* o, EventCode e) {
  std::printf("event %s %d %d\n", name_of(o).c_str(), static_cast<int>(e), ctl_prop(o, Prop::Value));
}

// The list "items" shows the lines of a buffer of its own: three items put
// in one after the other (each behind its blank marker), the cursor (the
// chosen item) on the last.
bool fill_items(TextState& ts, WindowObject* list) {
  WindowObject* before = object_current(ts);
  window_set_current(ts, list, 0);
  BufCreateArgs a;
  a.name = "items";
  BufferRec* b = nullptr;
  // The list keeps its type and window: it is no editor window.
  bool ok = buf_create_from_file(ts, &b, a) == 0 &&
            view_attach_buffer(ts, pos_record(ts, b->own_pos), b, nullptr, 0, true) == 0;
  if (ok) line_replace_current(ts, " alpha", 6);  // the empty line a new buffer starts with
  for (const std::string item : {" beta", " gamma"})
    ok = ok && line_insert_after_cursor(ts, item.data(), static_cast<int32_t>(item.size())) >= 0;
  ok = ok && line_flush_current(ts) >= 0;
  window_set_current(ts, before, 0);
  return ok;
}

// Assembles the macro source and starts its main entry; false on failure.
bool start_macros(Interp& in, const char* source_path) {
  if (!demo::start_vm(in) || demo::init_module(in, source_path, "demo_form", "") != 0) return false;
  vm_run(in);
  return true;
}

// The value of the macros' global "tabbed", or empty without one.
std::string tabbed(Interp& in) {
  const uint32_t i = name_find(in, "tabbed", NF_GLOBAL);
  return i ? std::string(lstr_view(var_value(in, name_entry(in, i)->data))) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  static Interp in{text_first_record()};  // the demo's one interpreter
  interp_install(in);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  static KeyInput keys;  // the demo's one key input
  in.keys = &keys;
  text_engine_init(in.text);
  const bool macros = argc > 1;
  if (macros && !start_macros(in, argv[1])) return 6;
  xfInitX(winsys_of(in));
  if (objects_init(forms_of(in), in.text, 1024, 768) != 0) return 2;
  ctl_register_classes(winsys_of(in));
  ctl_set_event_raiser(forms_of(in), print_event);
  WindowObject* form = window_new_child(forms_of(in), in.text, nullptr);  // id 4
  obj_set_type(form, kObjForm);
  ctl_prop_set(form, Prop::ScaleMode, 3);  // the controls are placed in pixels
  ctl_prop_set(form, Prop::BackColour, 0xC0C0C0);
  XfWindow* frame = WinCreateStdWindow(0, kFrameTitle, "zx_form", "Form", kStyleVisible, 30, 30, 470, 330, nullptr,
                                       static_cast<uint32_t>(form->handle), form, nullptr);
  if (!frame) return 1;
  XfWindow* client = WinQueryFrameClient(frame);
  form_object(form).frame_window = frame;
  form_object(form).client_window = client;
  for (const Spec& s : kControls) {
    WindowObject* c = window_new_child(forms_of(in), in.text, form);
    obj_set_type(c, s.type);
    ctl_prop_set(c, Prop::Left, s.x);
    ctl_prop_set(c, Prop::Top, s.y);
    ctl_prop_set(c, Prop::Width, s.w);
    ctl_prop_set(c, Prop::Height, s.h);
    ctl_prop_set(c, Prop::BackColour, 0xFFFFFF);
    ctl_prop_set(c, Prop::ForeColour, 0x800000);  // dark blue (0x00BBGGRR)
    prop_block_set_string(form_object(c).props, Prop::Caption, s.caption);
    if (s.type == kObjGauge) {
      ctl_prop_set(c, Prop::Min, 0);
      ctl_prop_set(c, Prop::Max, 200);
      ctl_prop_set(c, Prop::Value, 50);
      ctl_prop_set(c, Prop::Style, 2);  // the bar without its text
    }
    if (s.type == kObjCheck) ctl_prop_set(c, Prop::Style, 1);
    if (s.type == kObjVScroll) {
      ctl_prop_set(c, Prop::Min, 0);
      ctl_prop_set(c, Prop::Max, 10);
      ctl_prop_set(c, Prop::SmallChange, 2);  // small change: a line step
      ctl_prop_set(c, Prop::LargeChange, 5);  // large change: a page step
    }
    if (s.type == kObjPicture || s.type == kObjList) ctl_prop_set(c, Prop::BorderStyle, 1);
    static int32_t tab_index = 0;
    ctl_prop_set(c, Prop::TabIndex, ++tab_index);
    if (!ctl_create_window(forms_of(in), c, client)) return 3;
    if (std::string(s.name) == "items" && !fill_items(in.text, c)) return 5;
  }
  WindowObject* combo = obj_get(in.text, static_cast<int32_t>(std::size(kControls)) + 4);
  if (combo_create_parts(forms_of(in), combo, client) != 0) return 4;
  xfShowFrameAndWait(frame);
  xfSetFocus(form_object(obj_get(in.text, 5)).client_window);
  if (Display* d = xf_display(winsys_of(in))) XSync(d, False);  // windows exist before they are named
  std::printf("ready %lu", client->xwin);
  for (size_t i = 0; i < std::size(kControls); ++i)
    std::printf(" %lu", form_object(obj_get(in.text, static_cast<int32_t>(i) + 5)).client_window->xwin);
  std::printf(" %lu %lu %lu\n", form_object(obj_get(in.text, form_object(combo).edit_part)).client_window->xwin,
              form_object(obj_get(in.text, form_object(combo).list_part)).client_window->xwin,
              form_object(obj_get(in.text, form_object(combo).list_part - 1)).client_window->xwin);
  std::string count = macros ? tabbed(in) : std::string();
  XfMessage m{};
  while (WinGetMsg(&m, nullptr, 0, 0)) {
    WinDispatchMsg(&m);
    if (macros && tabbed(in) != count) {
      count = tabbed(in);
      std::printf("global tabbed %s\n", count.c_str());
    }
  }
  return 0;
}
