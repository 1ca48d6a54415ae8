// Operating-system built-ins (see bi_os.h).
#include "macro/bi_os.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <string_view>

#include "base/filename.h"
#include "base/lstr.h"
#include "base/os.h"
#include "macro/bi_args.h"
#include "macro/bi_names.h"
#include "macro/catch.h"
#include "macro/command_exec.h"
#include "macro/core_ops.h"
#include "macro/file_match.h"
#include "macro/font_list_port.h"
#include "macro/interpreter.h"
#include "macro/names.h"
#include "macro/opcode_handlers.h"
#include "macro/stack.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/store_edit.h"
#include "text/text_state.h"

namespace {

// ---- inserting a list after the cursor line --------------------------------------------

// The insertion point is the current view itself: each line goes in after
// it and it moves onto the new line, so the cursor ends on the last one.
struct ListInsert {
  TextState* text = nullptr;  // the record the lines go into
  TextWindow* window = nullptr;
  PosRecord* view = nullptr;
  BufferRec* buf = nullptr;
  int32_t row = 0;     // the cursor row, one down per line
  int32_t last = 0;    // result of the last insertion
  int32_t failed = 0;  // first insertion error
};

// Flushes the edited line and takes the current view; false after raising
// -2073 (fatal) when there is none.
bool insert_begin(Interp& in, ListInsert* c) {
  line_flush_current(in.text);
  c->text = &in.text;
  c->window = window_current(in.text);
  if (!view_select(in.text, c->window)) {
    vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
    return false;
  }
  c->view = in.text.curline.snap.view;
  c->buf = in.text.curline.snap.buffer;
  c->row = c->view->row;
  c->buf->redraw = 1;
  return true;
}

int32_t insert_line(ListInsert* c, std::string_view text) {
  c->last = line_insert_text(*c->text, text.data(), static_cast<int32_t>(text.size()), c->view, c->buf);
  if (c->last == 0)
    ++c->row;
  else if (c->failed == 0)
    c->failed = c->last;
  return c->last;
}

void insert_end(Interp& in, ListInsert* c) {
  c->buf->redraw = 1;
  redraw_bits(in.text) |= kRedrawLines | kRedrawCaption;
  if (view_select(in.text, c->window)) view_set_cursor_row(in.text, c->row, 1);
}

int insert_listing_line(const LStr* line, void* user) {
  return insert_line(static_cast<ListInsert*>(user), line->view());
}

int32_t insert_font_line(std::string_view line, void* user) {
  return insert_line(static_cast<ListInsert*>(user), line);
}

// An option string of the font built-ins as bits; false after raising
// -3015 for a letter outside "SPFX".
bool font_options(Interp& in, int32_t n, int32_t i, uint32_t* bits) {
  const int32_t v = val_parse_options(bi_arg(in, n, i), kFontOptions);
  if (v < 0) {
    bi_fail(in, n, ERR_INVALID_ARGUMENT);
    return false;
  }
  *bits = static_cast<uint32_t>(v);
  return true;
}

// Drops the optional argument of the built-ins that take [any].
bool drop_any(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return false;
  core_drop(in, n);
  return true;
}

}  // namespace

// machine: [any] -> "LINUX".
void bi_machine(Interp& in) {
  if (drop_any(in)) vm_push_cstr(in, "LINUX");
}

// getcwd: [any] -> the current directory (empty on failure); rc its status.
void bi_getcwd(Interp& in) {
  if (!drop_any(in)) return;
  LStrLine dir;
  const ErrorCode rc = file_getcwd(in.text.base, dir, dir.cap);
  vm_push_view(in, dir.view());
  vm_set_rc(in, rc);
}

// chdir: path [, plain]: changes directory; rc = the result. Without the
// plain flag double quotes around the path are dropped first.
void bi_chdir(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  int32_t plain = 0;
  if (n == 2 && !bi_arg_to_int(in, n, 1, &plain)) return bi_fail(in, n, ERR_INVALID_NUMBER_ARGUMENT);
  LStrLine path(bi_strip_blanks(bi_arg(in, n, 0)));
  core_drop(in, n);
  vm_set_rc(in, plain ? file_chdir(in.text.base, path) : file_dir_op(in.text.base, 2, path));
}

// path_search: name [, variable [, option P or M]] -> the full name found along
// the directories of the variable (PATH when absent or empty), or empty; rc
// 0 or the search's code. P looks for an executable, M for an executable or
// a macro module (".e" or ".ex" added).
void bi_path_search(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 3, &n)) return;
  char option = 0;
  if (n == 3 && val_option_letter(&option, "PM", bi_arg(in, n, 2)) != 0) return bi_fail(in, n, ERR_INVALID_ARGUMENT);
  LStrLine name(bi_strip_quotes(bi_arg(in, n, 0)));
  LStrName variable(n >= 2 ? bi_arg(in, n, 1) : std::string_view());
  core_drop(in, n);
  if (variable.len == 0) variable.assign("PATH");
  LStrLine out;
  int flag = option == 'M' ? 1 : 0, extra = 0;
  const ErrorCode rc = file_search_env_path(in.text.base, out, name, variable, option != 0, out.cap, &flag, &extra);
  vm_push_view(in, rc == 0 ? out.view() : std::string_view());
  vm_set_rc(in, rc);
}

// absolute: name -> the absolute name (empty on failure); rc its status.
void bi_absolute(Interp& in) {
  if (!core_have(in, 1)) return;
  LStrLine name(bi_arg(in, 1, 0));
  core_drop(in, 1);
  LStrLine out;
  const ErrorCode rc = file_absolute(in.text.base, out, name, out.cap);
  vm_push_view(in, out.view());
  vm_set_rc(in, rc);
}

// relative: name -> the name relative to the current directory; rc 0.
void bi_relative(Interp& in) {
  if (!core_have(in, 1)) return;
  LStrLine name(bi_arg(in, 1, 0));
  core_drop(in, 1);
  LStrLine out;
  file_relative(in.text.base, out, name, out.cap);
  vm_push_view(in, out.view());
  vm_set_rc(in, ERR_OK);
}

// insert_file_list: options and pattern as one text: inserts a directory listing
// ("+T" into subdirectories, "+P" the directory before each name, "-V"
// short lines, "+D" directories too; default pattern "*"). rc = the
// listing's result (0, -2 nothing matched, a search error), or the first
// insertion error.
void bi_insert_file_list(Interp& in) {
  if (!core_have(in, 1)) return;
  const LStrLine text(bi_arg(in, 1, 0));
  core_drop(in, 1);
  ListInsert c;
  if (!insert_begin(in, &c)) return;
  uint32_t attrs = 0, flags = kMatchLong;
  LStrLine spec("*");
  if (ErrorCode e = file_match_parse_options(text.view(), &attrs, &flags, spec, spec.cap)) {
    vm_raise_error(in, e);
    return;
  }
  LStrLine full;
  ErrorCode rc = file_absolute(in.text.base, full, spec, full.cap);
  if (rc == 0) {
    const int32_t dir_len = file_dir_length(full);
    LStrLine dir(full.view().substr(0, static_cast<size_t>(dir_len)));
    const LStrLine pattern(full.view().substr(static_cast<size_t>(dir_len)));
    rc = dirlist_run(in.text.base, dir, pattern,
                     (flags & (kMatchRecurse | kMatchPrefix | kMatchLong)) | DIRLIST_LEAD_BLANK, insert_listing_line,
                     attrs, &c);
    if (rc == 0 && c.failed) rc = c.failed;
  }
  insert_end(in, &c);
  vm_set_rc(in, rc);
}

// insert_font_list: [options "SPFX" [, face]]: inserts the names of the fonts, or
// the sizes of a face. S is added when neither S nor P is given. rc = the
// enumeration's result, or the first insertion error.
void bi_insert_font_list(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  uint32_t bits = 0;
  if (n >= 1 && !font_options(in, n, 0, &bits)) return;
  if (!(bits & 3)) bits |= 1;
  const std::string face = n == 2 ? bi_arg_str(in, n, 1) : std::string();
  core_drop(in, n);
  ListInsert c;
  if (!insert_begin(in, &c)) return;
  int32_t rc = font_list_enumerate(in, bits, face, insert_font_line, &c);
  if (rc == 0 && c.failed) rc = c.failed;
  insert_end(in, &c);
  vm_set_rc(in, rc);
}

// insert_name_list: [type mask [, prefix]]: inserts the names of the names table
// whose type meets the mask (default procedures and commands) and that begin
// with the prefix, one blank before each. Callables without code and
// templates of another object type are left out; names are written with
// '_' for '-' except for pictures and for a mask of commands alone. rc = the
// last insertion's result.
void bi_insert_name_list(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  int32_t mask = NF_PROC | NF_COMMAND;
  if (n >= 1 && !bi_arg_to_int(in, n, 0, &mask)) return bi_fail(in, n, ERR_INVALID_NUMBER_ARGUMENT);
  const std::string prefix = n == 2 ? bi_arg_str(in, n, 1) : std::string();
  core_drop(in, n);
  ListInsert c;
  if (!insert_begin(in, &c)) return;
  const uint32_t m = static_cast<uint32_t>(mask);
  const bool stored_form = m == NF_COMMAND;
  const uint32_t wanted_type = (m & NF_TEMPLATE) ? (m >> 11) & 0x1F : 0;
  for (uint32_t i = name_next_any(in, prefix, 0, m); i != 0; i = name_next_any(in, prefix, i, m)) {
    const NameEntry* e = name_entry(in, i);
    if (!e) continue;
    if ((e->flags & NF_CALLABLE) && (e->data >> 16) == 0) continue;
    if (wanted_type && (e->flags & NF_TEMPLATE) && ((e->flags >> 11) & 0x1F) != wanted_type) continue;
    std::string line = " ";
    line += name_text(in, i);
    if (!(e->flags & NF_PICTURE) && !stored_form)
      for (char& ch : line)
        if (ch == '-') ch = '_';
    if (insert_line(&c, line) != 0) break;
  }
  insert_end(in, &c);
  vm_set_rc(in, c.last);
}

// font_is_scalable: face [, options] -> 1 when the face is scalable. The options
// are only checked.
void bi_font_is_scalable(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  uint32_t bits = 0;
  if (n == 2 && !font_options(in, n, 1, &bits)) return;
  const std::string face = bi_arg_str(in, n, 0);
  core_drop(in, n);
  vm_push_int(in, font_list_is_scalable(in, face));
}

// font_type_flags: face [, options] -> the face's kind flags. The options are only
// checked.
void bi_font_type_flags(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  uint32_t bits = 0;
  if (n == 2 && !font_options(in, n, 1, &bits)) return;
  const std::string face = bi_arg_str(in, n, 0);
  core_drop(in, n);
  vm_push_int(in, font_list_type_flags(in, face));
}

// ---- permissions and the shell ---------------------------------------------------------

int32_t chmod_apply(std::string_view text, uint32_t mode) {
  size_t i = 0;
  for (;;) {
    uint32_t who = 0;
    bool any_who = false;
    char op = 0;
    for (; i < text.size(); ++i) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
      if (c == '+' || c == '-' || c == '=') {
        op = c;
        break;
      }
      any_who = true;
      if (c == 'u')
        who |= 05700;
      else if (c == 'g')
        who |= 02070;
      else if (c == 'o')
        who |= 0007;
      else if (c == 'a')
        who = 0777;
      else
        return ERR_INVALID_OPTION;
    }
    if (!op || i + 1 >= text.size()) return ERR_INVALID_OPTION;
    if (!any_who) who = 0xFFFF;
    uint32_t perm = 0;
    for (++i; i < text.size() && text[i] != ','; ++i) {
      switch (std::tolower(static_cast<unsigned char>(text[i]))) {
        case 'r':
          perm |= 0444;
          break;
        case 'w':
          perm |= 0222;
          break;
        case 'x':
          perm |= 0111;
          break;
        case 's':
          perm |= 06000;
          break;
        case 't':
          perm |= 01000;
          break;
        case 'l':
          break;
        default:
          return ERR_INVALID_OPTION;
      }
    }
    const uint32_t m = who & perm;
    if (op == '+')
      mode |= m;
    else if (op == '-')
      mode &= ~m;
    else
      mode = (mode & ~who) | m;
    if (i >= text.size()) return static_cast<int32_t>(mode & 0xFFFF);
    ++i;  // past the ','
  }
}

int32_t chmod_parse(std::string_view argument) {
  LStrLine line(argument), mode, file;
  if (file_take_name(line, mode) != 0) return ERR_INVALID_OPTION;
  const std::string_view mode_text = bi_strip_blanks(mode.view());
  if (mode_text.empty() || chmod_apply(mode_text, 0) < 0) return ERR_INVALID_OPTION;
  file_take_name(line, file);
  const std::string path(file.view());
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return os_errno_code(errno, -33);
  const int32_t next = chmod_apply(mode_text, st.st_mode);
  if (::chmod(path.c_str(), static_cast<mode_t>(next & 0xFFFF)) != 0) return os_errno_code(errno, -34);
  return 0;
}

// shell: command [options [prefix]].
void bi_shell(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 3, &n)) return;
  const std::string command = bi_arg_str(in, n, 0);
  const std::string options = n > 1 ? bi_arg_str(in, n, 1) : std::string();
  const std::string prefix = n > 2 ? bi_arg_str(in, n, 2) : std::string();
  core_drop(in, n);
  if (n > 2 && prefix.empty()) cmd_command_prefix(in).clear();
  cmd_shell(in, command, options, prefix, true);
}

// chmod: "mode file".
void bi_chmod(Interp& in) {
  if (!core_have(in, 1)) return;
  const std::string arg = bi_arg_str(in, 1, 0);
  core_drop(in, 1);
  vm_set_rc_or_raise(in, chmod_parse(arg));
}
