// Text-control built-ins, the command-line focus and insert mode.
#include <algorithm>
#include <cstdint>
#include <string>

#include "base/messages.h"
#include "display/display_state.h"
#include "display/textctl.h"
#include "display/textctl_port.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/command_port.h"
#include "macro/core_ops.h"
#include "macro/interpreter.h"
#include "macro/stack.h"
#include "text/buffer_rec.h"
#include "text/curline.h"
#include "text/text_state.h"

namespace {

constexpr int32_t kCmdlineHandle = 3;
constexpr int32_t kTypeForm = 2, kTypeText = 3, kTypeList = 9, kTypeCombo = 12;
constexpr size_t kPromptCap = 80;

// The text control of the current object (a combo box gives its edit part);
// null after raising the fatal -2073.
WindowObject* current_text_control(Interp& in) {
  WindowObject* w = object_current(in.text);
  if (w && w->type == kTypeCombo) w = textctl_edit_part(in, w);
  if (!w || w->type != kTypeText) {
    vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
    return nullptr;
  }
  return w;
}

bool is_command_line(const WindowObject* c) { return c && c->handle == kCmdlineHandle; }
// What a prompt hides comes first in the command line's text.
size_t hidden_of(const TextCtlState& tc, const WindowObject* c) {
  return is_command_line(c) ? tc.prompt_command.size() : 0;
}

std::string text_of(Interp& in, const TextCtlState& tc, WindowObject* c) {
  std::string t = textctl_get_text(in, c);
  if (hidden_of(tc, c)) t.insert(0, tc.prompt_command);
  return t;
}
void sel_of(Interp& in, const TextCtlState& tc, WindowObject* c, int32_t* anchor, int32_t* caret) {
  *anchor = *caret = 0;
  textctl_get_sel(in, c, anchor, caret);
  const auto h = static_cast<int32_t>(hidden_of(tc, c));
  *anchor += h, *caret += h;
}

void mark_editor_redraw(WindowObject* e) {
  if (e && e->view && e->view->buffer) e->view->buffer->redraw = 1;
}

// The focus built-ins' check: editor windows and the command line pass; a
// form outside the frame or another text box stops the macro.
bool focus_allowed(Interp& in) {
  const WindowObject* w = object_current(in.text);
  if (w && ((w->type == kTypeForm && !cmd_in_frame(in, w)) || (w->type == kTypeText && w->handle != kCmdlineHandle))) {
    vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
    return false;
  }
  return true;
}

void focus_cmdline(Interp& in) {
  TextState& ts = in.text;
  WindowObject* c = object_record(ts, kCmdlineHandle);
  if (c && object_current(ts) != c) window_set_current(ts, c, 0);
  mark_editor_redraw(textctl_active_editor(in));
  ts.curline.redraw |= 0x2014;
  textctl_focus_current(in);
}

void focus_edit_window(Interp& in) {
  TextState& ts = in.text;
  WindowObject* e = textctl_active_editor(in);
  if (!e) return;
  if (object_current(ts) != e) window_set_current(ts, e, 0);
  mark_editor_redraw(e);
  ts.curline.redraw |= 0x2004;
  if (!(e->flags & kWinHidden)) textctl_focus_current(in);
}

// The insert built-ins' object: forms with a buffer, text boxes, lists and
// combo boxes (the edit part); null after raising the fatal -2073.
WindowObject* insert_target(Interp& in) {
  WindowObject* w = object_current(in.text);
  if (w && w->type == kTypeCombo) w = textctl_edit_part(in, w);
  const bool ok = w && ((w->type == kTypeForm && w->view) || w->type == kTypeText || w->type == kTypeList);
  if (!ok) {
    vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
    return nullptr;
  }
  return w;
}

// A 1-based position less the hidden prompt command as the control's
// 0-based index; positions past the int range stop at its ends.
int32_t field_index(int32_t position, int32_t hidden) {
  const int64_t i = int64_t{position} - 1 - hidden;
  return static_cast<int32_t>(std::clamp<int64_t>(i, INT32_MIN, INT32_MAX));
}

}  // namespace

void cmdline_prompt_end(DisplayState& ds) {
  ds.textctl.prompt.clear();
  ds.textctl.prompt_command.clear();
}

// get_ctl_text: a group of 1-4 variables: text [, selection end] or text, start,
// end [, prompt].
void bi_get_ctl_text(Interp& in) {
  uint32_t vars[4] = {};
  int32_t nv = 0;
  if (!bi_var_group(in, 1, 4, vars, &nv)) return;
  WindowObject* c = current_text_control(in);
  if (!c) return;
  const TextCtlState& tc = display_of(in).textctl;
  const std::string t = text_of(in, tc, c);
  int32_t anchor = 0, caret = 0;
  sel_of(in, tc, c, &anchor, &caret);
  var_store_bytes(in, vars[0], t.data(), static_cast<int32_t>(std::min<size_t>(t.size(), 1024)));
  if (nv == 2) var_store_int(in, vars[1], caret + 1);
  if (nv >= 3) {
    var_store_int(in, vars[1], anchor + 1);
    var_store_int(in, vars[2], caret + 1);
  }
  if (nv == 4) var_store_bytes(in, vars[3], tc.prompt.data(), static_cast<int32_t>(tc.prompt.size()));
}

// set_ctl_text: text [, start [, end [, prompt]]].
void bi_set_ctl_text(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 4, &n)) return;
  int32_t start = -1, end = -1;
  if (n >= 2 && !bi_arg_int(in, n, 1, &start)) return;
  end = start;
  if (n >= 3 && !bi_arg_int(in, n, 2, &end)) return;
  const std::string t(bi_arg(in, n, 0).substr(0, 1024));
  const std::string p = n == 4 ? std::string(bi_arg(in, n, 3).substr(0, kPromptCap)) : std::string();
  core_drop(in, n);
  WindowObject* c = current_text_control(in);
  if (!c) return;
  TextCtlState& tc = display_of(in).textctl;
  size_t hide = 0;
  if (n == 4) {
    tc.prompt = p;
    // The command line asks: the text before the selection is the command
    // the answer completes, kept out of sight.
    if (is_command_line(c)) {
      tc.prompt_command.clear();
      if (!p.empty() && start > 1) hide = std::min(t.size(), static_cast<size_t>(start - 1));
      tc.prompt_command = t.substr(0, hide);
    }
  } else if (is_command_line(c)) {
    tc.prompt_command.clear();  // a new text ends what a prompt hid
  }
  textctl_set_text(in, c, std::string_view(t).substr(hide));
  const auto h = static_cast<int32_t>(hide);
  if (n >= 2) textctl_set_sel(in, c, field_index(start, h), field_index(end, h));
}

// get_ctl_sel: a group of 1-2 variables: start [, end]; rc = end.
void bi_get_ctl_sel(Interp& in) {
  uint32_t vars[2] = {};
  int32_t nv = 0;
  if (!bi_var_group(in, 1, 2, vars, &nv)) return;
  WindowObject* c = current_text_control(in);
  if (!c) return;
  int32_t anchor = 0, caret = 0;
  sel_of(in, display_of(in).textctl, c, &anchor, &caret);
  var_store_int(in, vars[0], anchor + 1);
  if (nv == 2) var_store_int(in, vars[1], caret + 1);
  vm_set_rc(in, caret + 1);
}

// set_ctl_sel: position, or start end.
void bi_set_ctl_sel(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  int32_t start = 0, end = 0;
  if (!bi_arg_int(in, n, 0, &start)) return;
  end = start;
  if (n == 2 && !bi_arg_int(in, n, 1, &end)) return;
  core_drop(in, n);
  WindowObject* c = current_text_control(in);
  const auto h = static_cast<int32_t>(hidden_of(display_of(in).textctl, c));
  if (c) textctl_set_sel(in, c, field_index(start, h), field_index(end, h));
}

// is_text_control: -> 1 for a text or combo box.
void bi_is_text_control(Interp& in) {
  const WindowObject* w = object_current(in.text);
  vm_push_int(in, w && (w->type == kTypeText || w->type == kTypeCombo) ? 1 : 0);
}

// is_text_control2 shares is_text_control's handler in the numbering but never answers.
void bi_is_text_control2(Interp& in) { vm_raise_fatal(in, ERR_ILLEGAL_OPCODE); }
void bi_reserved_195(Interp& in) { vm_raise_fatal(in, ERR_ILLEGAL_OPCODE); }
void bi_reserved_196(Interp& in) { vm_raise_fatal(in, ERR_ILLEGAL_OPCODE); }

// toggle_cmdline_focus, focus_cmdline, focus_edit_window.
void bi_toggle_cmdline_focus(Interp& in) {
  if (!focus_allowed(in)) return;
  const WindowObject* w = object_current(in.text);
  if (w && w->handle == kCmdlineHandle)
    focus_edit_window(in);
  else
    focus_cmdline(in);
}
void bi_focus_cmdline(Interp& in) {
  if (focus_allowed(in)) focus_cmdline(in);
}
void bi_focus_edit_window(Interp& in) {
  if (focus_allowed(in)) focus_edit_window(in);
}

// insert_state: [mode [any]] -> the insert mode.
void bi_insert_state(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  const bool startup = n == 2;
  const bool have = n >= 1 && !bi_strip_blanks(bi_arg(in, n, 0)).empty();
  int32_t mode = 0;
  if (have && !bi_arg_int(in, n, 0, &mode)) return;
  core_drop(in, n);
  WindowObject* w = insert_target(in);
  if (!w) return;
  uint8_t& startup_mode = display_of(in).textctl.startup_insert_mode;
  if (have) {
    const uint8_t m = mode ? 1 : 0;
    if (startup) {
      startup_mode = m;
    } else if (cmd_in_frame(in, w)) {
      in.text.curline.settings.insert_mode = m;
      mark_editor_redraw(w);
      in.text.curline.redraw |= 0x2080;
    } else if (w->type == kTypeText) {
      textctl_set_insert(in, w, m);
    }
  }
  vm_push_int(in, startup ? startup_mode : in.text.curline.settings.insert_mode);
}

// insert_toggle.
void bi_insert_toggle(Interp& in) {
  WindowObject* w = insert_target(in);
  if (!w) return;
  if (!w->view) {
    textctl_set_insert(in, w, textctl_get_insert(in, w) ? 0 : 1);
    return;
  }
  in.text.curline.settings.insert_mode = in.text.curline.settings.insert_mode ? 0 : 1;
  mark_editor_redraw(w);
  in.text.curline.redraw |= 0x2080;
}
