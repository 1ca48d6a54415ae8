// Two forms built by macros for the control clipboard's X test: assembles
// the macro source, runs its main entry with the scenario as start-up line
// (the macros copy controls of one form and paste them into the other
// through the X selections), then serves the window system's messages.
// Prints "obj ID TYPE FRAME CLIENT PARENT" for every object with a window,
// then "ready".
#include <cstdio>
#include <string>

#include "demo_macro_runtime.h"
#include "display/display_state.h"
#include "forms/objects.h"
#include "macro/interpreter.h"
#include "text/engine.h"
#include "text/text_state.h"
#include "winsys/winapi.h"
#include "winsys/window_rec.h"
#include "winsys/xfsys.h"

int main(int argc, char** argv) {
  static Interp in{text_first_record()};  // the demo's one interpreter
  interp_install(in);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  static KeyInput keys;  // the demo's one key input
  in.keys = &keys;
  if (argc < 3) return 2;
  text_engine_init(in.text);
  if (!demo::start_objects(in)) return 2;
  if (const int r = demo::init_module(in, argv[1], "clip_demo", argv[2]); r != 0) return r;
  vm_run(in);
  for (int32_t id = 4; id <= obj_last_id(in.text); ++id)
    if (const WindowObject* o = obj_get(in.text, id); o && form_object(o).frame_window)
      std::printf("obj %d %d %lu %lu %d\n", id, o->type, form_object(o).frame_window->xwin,
                  form_object(o).client_window ? form_object(o).client_window->xwin : 0UL,
                  form_object(o).parent ? form_object(o).parent->handle : 0);
  if (Display* d = xf_display(winsys_of(in))) XSync(d, False);  // windows exist before they are named
  std::printf("ready\n");
  XfMessage m{};
  while (WinGetMsg(&m, nullptr, 0, 0)) WinDispatchMsg(&m);
  return 0;
}
