// The message built-ins, command execution with history, and printing to
// standard output.
#include <cstdio>
#include <string>

#include "base/messages.h"
#include "display/cmd_history.h"
#include "display/cmdline_port.h"
#include "display/display_state.h"
#include "display/msgline.h"
#include "display/window_object.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interpreter.h"
#include "macro/stack.h"
#include "text/curline.h"
#include "text/text_state.h"

namespace {
// The command line is object 3 of the window table.
constexpr int32_t kCommandLineHandle = 3;

bool on_command_line(TextState& ts) {
  const WindowObject* w = object_current(ts);
  return w && w->handle == kCommandLineHandle;
}

void show_history_line(DisplayState& ds, const std::string& line) { cmdline_set_text(ds, line); }
}  // namespace

// message: text.
void bi_message(Interp& in) {
  if (!core_have(in, 1)) return;
  const std::string t(bi_arg(in, 1, 0));
  core_drop(in, 1);
  msgline_show(display_of(in), t);
}

// sticky_message: text, kept through the next key.
void bi_sticky_message(Interp& in) {
  if (!core_have(in, 1)) return;
  const std::string t(bi_arg(in, 1, 0));
  core_drop(in, 1);
  msgline_show(display_of(in), t);
  message_state(display_of(in)).keep = true;
}

// get_message: [code] -> its message text, or the text on the message line.
void bi_get_message(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  int32_t code = 0;
  if (n == 1 && !bi_arg_int(in, 1, 0, &code)) return;
  core_drop(in, n);
  if (n == 1)
    vm_push_view(in, msg_code_text(in.text, code));
  else
    vm_push_view(in, msgline_get_text(display_of(in)));
}

// clear_message.
void bi_clear_message(Interp& in) {
  in.text.curline.redraw &= ~kRedrawMessage;
  msgline_set_text(display_of(in), {});
  MessageState& m = message_state(display_of(in));
  m.pending_code = 0;
  m.pending.clear();
  m.clear_on_next_key = false;
}

// execute_command_line: [text [options WARZL]]; rc = the command's result.
void bi_execute_command_line(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  std::string text, options;
  if (n >= 1) text = std::string(bi_arg(in, n, 0).substr(0, kMessageCapacity));
  if (n == 2) options = std::string(bi_arg(in, n, 1));
  core_drop(in, n);
  if (!exec_options_valid(options)) {
    vm_raise_error(in, ERR_INVALID_ARGUMENT);
    return;
  }
  vm_set_rc(in, disp_execute_command_line(display_of(in), in.text, n >= 1 ? &text : nullptr, options));
}

// cmdline_history_prev and cmdline_history_next: step through the history on the command line.
void bi_cmdline_history_prev(Interp& in) {
  if (!on_command_line(in.text)) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  std::string line;
  if (cmd_history_prev(display_of(in), in.text, &line)) show_history_line(display_of(in), line);
}
void bi_cmdline_history_next(Interp& in) {
  if (!on_command_line(in.text)) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  std::string line;
  if (cmd_history_next(display_of(in), in.text, &line)) show_history_line(display_of(in), line);
}

// stdout_print: text and a newline on standard output.
void bi_stdout_print(Interp& in) {
  if (!core_have(in, 1)) return;
  const std::string t(bi_arg(in, 1, 0));
  core_drop(in, 1);
  std::fwrite(t.data(), 1, t.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
