// A frame with the message, status and command lines, for the X tests:
// prints the windows and the layout when ready and after every size change,
// and each command a click on a status field runs.
#include <cstdio>

#include "display/cmdline_port.h"
#include "display/colours.h"
#include "display/display_state.h"
#include "display/msgline.h"
#include "display/status_click_port.h"
#include "forms/forms_state.h"
#include "forms/objects.h"
#include "macro/interpreter.h"
#include "text/engine.h"
#include "text/text_state.h"
#include "winsys/message_numbers.h"
#include "winsys/winapi.h"
#include "winsys/window.h"
#include "winsys/window_rec.h"
#include "winsys/winsys_state.h"
#include "winsys/xinit.h"

namespace {

XfWindow* g_client = nullptr;

void print_layout(const char* what) {
  DisplayState& ds = display_of(interp_current());
  const StatusLayout& l = msgline_current_layout(ds);
  WinRect r{};
  WinQueryWindowRect(g_client, &r);
  std::printf("%s %lu %lu %lu %d %d %d %d %d %d %d %d %d %d %d %d %d %d\n", what, msgline_message_window(ds)->xwin,
              msgline_status_window(ds)->xwin, msgline_command_window(ds) ? msgline_command_window(ds)->xwin : 0UL,
              r.right - r.left, r.bottom - r.top, l.cmd_left, l.cmd_right, l.line_label, l.line_end, l.col_label,
              l.col_end, l.mode_left, l.mode_end, l.insert_left, l.insert_end, l.band_height, l.text_top);
}

intptr_t client_proc(XfWindow* w, uint32_t n, intptr_t mp1, intptr_t mp2) {
  DisplayState& ds = display_of(interp_current());
  if (n == ZWM_SIZE && msgline_message_window(ds)) {
    msgline_layout(ds, w);
    print_layout("layout");
    return 0;
  }
  return WinDefWindowProc(w, n, mp1, mp2);
}

}  // namespace

// The demo has no editor window to run a field's command as: it prints the
// command a click asks for, for the test to read.
void status_run_field_command(Interp&, std::string_view command) {
  std::printf("click %.*s\n", static_cast<int>(command.size()), command.data());
}

int main(int, char**) {
  Interp& in = interp_current();
  TextState& ts = text_first_record();
  DisplayState& ds = display_of(in);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  text_engine_init(ts);
  XfSystem& xs = winsys_of(in);
  xfInitX(xs);
  if (objects_init(forms_of(in), ts, 1024, 768) != 0) return 2;
  colour_pair_set(ds, 4, ColourPair{0x000000, 0x80FFFF});
  colour_pair_set(ds, 5, ColourPair{0x000000, 0xE0FFE0});
  WinRegisterClass(xs, "zx_lines", client_proc, 0, 0);
  XfWindow* frame = WinCreateStdWindow(0, kFrameTitle | kFrameSizeBorder, "zx_lines", "Lines", kStyleVisible, 20, 20,
                                       700, 300, nullptr, 1, nullptr, nullptr);
  if (!frame) return 1;
  g_client = WinQueryFrameClient(frame);
  if (msgline_create(ds, g_client) != 0) return 3;
  msgline_layout(ds, g_client);
  status_set_line(ds, 1234);
  status_set_column(ds, 56);
  status_set_mode(ds, "C");
  status_set_insert(ds, 1);
  msgline_show(ds, "Hello from the message line");
  cmdline_set_text(ds, "open-file a.c");
  xfShowFrameAndWait(frame);
  print_layout("ready");
  XfMessage m{};
  while (WinGetMsg(&m, nullptr, 0, 0)) WinDispatchMsg(&m);
  return 0;
}
