// Global editor options and the message built-ins (see options.h).
#include "forms/options.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/os.h"
#include "display/display_settings.h"
#include "display/display_state.h"
#include "display/msgline.h"
#include "display/window_object.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/msgbox.h"
#include "forms/objects.h"
#include "forms/option_port.h"
#include "forms/picture_services.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/error_port.h"
#include "macro/interpreter.h"
#include "macro/stack.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/search.h"
#include "text/text_state.h"
#include "text/ui_port.h"
#include "winsys/winquery.h"

namespace {

constexpr int64_t kBeepSliceMs = 10;  // how often a long beep looks at the break key

uint32_t flag_bit(char letter) {
  switch (letter) {
    case 'T':
      return kOptTopLine;
    case 'H':
      return kOptHScroll;
    case 'V':
      return kOptVScroll;
    case 'P':
      return kOptPointer;
    case 'A':
      return kOptAltMenu;
    case 'C':
      return kOptCursorCell;
    case 'O':
      return kOptO;
    default:
      return 0;
  }
}

}  // namespace

void editor_options_apply(Interp& in) {
  const EditorOptions& opts = forms_of(in).options;
  DisplayState& ds = display_of(in);
  msgline_quiet_truncation(ds) = opts.no_trunc_msg != 0;
  DisplayModes& m = ds.settings.modes;
  m.row_fill = opts.fill_char;
  m.caret_style = opts.caret_style;
  m.cursor_cell = (opts.flags & kOptCursorCell) != 0;
  edit_settings(in.text).show_top_line = (opts.flags & kOptTopLine) != 0;
}

// Errors that do not stop a macro record where they happened under option E.
bool vm_error_positions_wanted(Interp& in) { return forms_of(in).options.error_where != 0; }

// editor_option: [letter [value]] -> the option, set first when a value is given.
void bi_editor_option(Interp& in) {
  FormsState& fs = forms_of(in);
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  char letter = 'T';
  if (n >= 1 && !bi_arg_letter(in, n, 0, kEditorOptionLetters, &letter)) return;
  EditorOptions& o = fs.options;
  if (n == 2) {
    if (letter == 'N') {
      const std::string_view v = bi_arg(in, n, 1);
      o.fill_char = v.empty() ? 0 : v.front();
    } else {
      int32_t v = 0;
      if (!bi_arg_int(in, n, 1, &v)) return;
      if (const uint32_t bit = flag_bit(letter)) {
        o.flags = v ? (o.flags | bit) : (o.flags & ~bit);
      } else {
        switch (letter) {
          case 'L':
            o.left_margin = v < 0 ? 0 : v;
            break;
          case 'S':
            search_set_case_option(in.text, v);
            break;
          case 'X':
            o.no_trunc_msg = static_cast<uint8_t>(v);
            break;
          case 'W':
            o.path_width = v;
            break;
          case 'R':
            o.guide_column = v;
            break;
          case 'D':
            o.frame_border = static_cast<uint8_t>(v);
            break;
          case 'K':
            o.caret_style = static_cast<uint8_t>(v);
            break;
          case 'E':
            o.error_where = static_cast<uint8_t>(v);
            break;
          case 'F':
            o.maximise_new = static_cast<uint8_t>(v);
            break;
          case 'B':
            o.stored_b = v;
            break;
          default:
            break;
        }
      }
    }
  }
  core_drop(in, n);
  if (n == 2) {
    editor_options_apply(in);
    option_changed(in, letter);
  }
  if (letter == 'N') {
    const char c = o.fill_char;
    vm_push_bytes(in, &c, c ? 1 : 0);
    return;
  }
  if (const uint32_t bit = flag_bit(letter)) return (void)vm_push_int(in, static_cast<int32_t>(o.flags & bit));
  int32_t v = 0;
  switch (letter) {
    case 'L':
      v = o.left_margin;
      break;
    case 'S':
      v = in.text.search.case_option;
      break;
    case 'X':
      v = o.no_trunc_msg;
      break;
    case 'W':
      v = o.path_width;
      break;
    case 'R':
      v = o.guide_column;
      break;
    case 'D':
      v = o.frame_border;
      break;
    case 'K':
      v = o.caret_style;
      break;
    case 'E':
      v = o.error_where;
      break;
    case 'F':
      v = o.maximise_new;
      break;
    case 'B':
      v = o.stored_b;
      break;
    default:
      break;
  }
  vm_push_int(in, v);
}

// beep: [a [b]]: a = -1 the window system's bell; a = 0 sleeps b ms;
// otherwise the terminal bell.
void bi_beep(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  int32_t a = -1, b = -1;
  if (n >= 1 && !bi_arg_int(in, n, 0, &a)) return;
  if (n >= 2 && !bi_arg_int(in, n, 1, &b)) return;
  core_drop(in, n);
  if (a == -1) return xfBeep(winsys_of(in));
  if (a != 0) return os_beep(a, b == -1 ? 100 : b);
  // The wait is cut into slices so the break key ends it, as it ends a
  // long loop: a macro asking for days of sleep must not hold the editor.
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::milliseconds(b == -1 ? 100 : b);
  for (;;) {
    ui_poll_break_soon(in.text);
    if (vm_check_break(in) != ERR_OK) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - clock::now()).count();
    if (left <= 0) return;
    os_sleep_ms(static_cast<int>(std::min<int64_t>(left, kBeepSliceMs)));
  }
}

// message_box: text [title [style]]; rc = the button. The current object comes
// back afterwards.
void bi_message_box(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 3, &n)) return;
  if (vm_check_break(in) != ERR_OK) return;
  const std::string text = bi_arg_str(in, n, 0);
  const std::string title = n >= 2 ? bi_arg_str(in, n, 1) : std::string("Zorvex");
  int32_t style = 0;
  if (n >= 3 && !bi_arg_int(in, n, 2, &style)) return;
  core_drop(in, n);
  WindowSave save;
  window_push_current(in.text, window_current(in.text), save);
  const int32_t button = app_message_box_styled(in, text, title, style);
  window_pop_current(in.text, save);
  vm_set_rc(in, button);
}

// post_frame_command: number [text]: message 4142 to the frame; rc 0 or -2029.
void bi_post_frame_command(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  int32_t number = 0;
  if (!bi_arg_int(in, n, 0, &number)) return;
  const std::string text = n >= 2 ? bi_arg_str(in, n, 1) : std::string();
  core_drop(in, n);
  // Without a frame the message reaches nobody.
  app_post_frame_event(forms_of(in), number, n >= 2 ? &text : nullptr);
  vm_set_rc(in, 0);
}

int32_t obj_left_margin(const FormsState& fs, const WindowObject* obj) {
  if (!obj || obj->display_mode != 3) return 3;
  return fs.options.left_margin / std::max(fs.geometry.screen.twips_x, 1);
}
