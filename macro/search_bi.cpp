// Search built-ins (see search_bi.h). Each handler reads its operands,
// copies its arguments off the stack and drops them before it calls the
// search core, so nothing on the stack is read after the core moved the
// heap or a break unwound the stack.
#include "macro/search_bi.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "base/lstr.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/opcode_handlers.h"
#include "macro/stack.h"
#include "macro/varheap.h"
#include "text/buffer.h"
#include "text/search.h"
#include "text/search_port.h"
#include "text/text_state.h"

namespace {

// ---- arguments -------------------------------------------------------------------------

void store_view(Interp& in, uint32_t var, std::string_view s) {
  var_store_bytes(in, var, s.data(), static_cast<int32_t>(s.size()));
}

// rc = the outcome; a negative one is raised when the core says so. A break
// the interpreter's check already raised is not raised twice.
void finish(Interp& in, const SearchOutcome& r, uint32_t unwinds_before) {
  if (in.catches.unwinds != unwinds_before) return;
  if (r.rc < 0 && r.raise) {
    vm_raise_error(in, r.rc);
    return;
  }
  vm_set_rc(in, r.rc);
}

// The match just found, on the current view's line, becomes the one shown.
void note_found_match(Interp& in) {
  PosRecord* v = view_current(in.text);
  BufferRec* b = buf_current(in.text);
  const SearchState& s = in.text.search;
  const uint8_t* t = nullptr;
  const int32_t len = v && b ? line_get_ptr(in.text, t, v, b) : -1;
  const int32_t at = s.match_column - 1;
  if (len < 0 || s.match_length <= 0 || at < 0 || at + s.match_length > len) return;
  FoundMatch& f = in.found_match;
  f.shown = true;
  f.view = v;
  f.buffer = b;
  f.buffer_handle = b->handle;
  f.place = PosRecord{};
  pos_copy_place(&f.place, v);
  f.column = v->column;
  f.match_byte = s.match_column;
  f.buffer_bytes = b->bytes;
  f.text.assign(reinterpret_cast<const char*>(t) + at, static_cast<size_t>(s.match_length));
}

}  // namespace

// A break in a search built-in stops the macro like any other break.
ErrorCode search_check_break(TextState& ts) { return vm_check_break(interp_of(ts)); }

// search: pattern [, options [, replacement]], then a group of at most one
// variable for the number of replacements.
void bi_search(Interp& in) {
  int32_t n = 0, nvars = 0;
  uint32_t count_var = 0;
  if (!bi_count(in, 1, 3, &n)) return;
  if (!bi_var_group(in, 0, 1, &count_var, &nvars)) return;
  LStrLine pattern, options, replacement;
  bi_arg_copy(in, n, 0, &pattern);
  if (n >= 2) bi_arg_copy(in, n, 1, &options);
  if (n >= 3) bi_arg_copy(in, n, 2, &replacement);
  core_drop(in, n);
  const uint32_t before = in.catches.unwinds;
  const std::string_view repl = replacement.view();
  int32_t count = 0;
  SearchOutcome r = search_find(in.text, pattern.view(), options.view(), n >= 3 ? &repl : nullptr, &count);
  if (in.catches.unwinds != before) return;
  if (n >= 3 && nvars == 1) var_store_int(in, count_var, count);
  if (r.rc == 0 && n < 3) note_found_match(in);
  finish(in, r, before);
}

// repeat_search: [options [, start column]]; an empty start column keeps the
// default (next to the last match).
void bi_repeat_search(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  LStrLine options;
  if (n >= 1) bi_arg_copy(in, n, 0, &options);
  int32_t start = -1;
  if (n == 2 && core_value(in, 0)->len > 0) {
    bool not_number = false;
    start = lstr_to_long(core_value(in, 0), &not_number);
    ErrorCode bad = not_number ? ERR_INVALID_NUMBER_ARGUMENT : start < 1 ? ERR_INVALID_ARGUMENT : 0;
    if (bad != 0) {
      core_drop(in, n);
      vm_raise_error(in, bad);
      return;
    }
  }
  core_drop(in, n);
  const uint32_t before = in.catches.unwinds;
  const SearchOutcome r = search_repeat(in.text, options.view(), start);
  if (r.rc == 0 && in.catches.unwinds == before) note_found_match(in);
  finish(in, r, before);
}

// search_replace: replacement [, "R"].
void bi_search_replace(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  char option = 0;
  if (n == 2 && val_option_letter(&option, "R", core_view(in, 0)) != ERR_OK) {
    core_drop(in, n);
    vm_raise_error(in, ERR_INVALID_ARGUMENT);
    return;
  }
  LStrLine replacement;
  bi_arg_copy(in, n, 0, &replacement);
  core_drop(in, n);
  const uint32_t before = in.catches.unwinds;
  finish(in, search_replace_last(in.text, replacement.view(), option == 'R'), before);
}

// save_search: a group of three or four variables: pattern, flags, word
// characters [, match].
void bi_save_search(Interp& in) {
  int32_t nvars = 0;
  uint32_t vars[4] = {};
  if (!bi_var_group(in, 3, 4, vars, &nvars)) return;
  SearchSaved saved;
  search_save(in.text, saved);
  store_view(in, vars[0], saved.pattern.view());
  store_view(in, vars[1], saved.flags.view());
  store_view(in, vars[2], saved.word_chars.view());
  if (nvars == 4) store_view(in, vars[3], saved.match.view());
}

// restore_search: pattern, flags, word characters [, match].
void bi_restore_search(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 3, 4, &n)) return;
  LStrLine pattern, flags, word_chars, match;
  bi_arg_copy(in, n, 0, &pattern);
  bi_arg_copy(in, n, 1, &flags);
  bi_arg_copy(in, n, 2, &word_chars);
  if (n == 4) bi_arg_copy(in, n, 3, &match);
  core_drop(in, n);
  const std::string_view m = match.view();
  ErrorCode rc = search_restore(in.text, pattern.view(), flags.view(), word_chars.view(), n == 4 ? &m : nullptr);
  if (rc < 0) vm_raise_error(in, rc);
}

// match_info: [option] -> a number about the last match.
void bi_match_info(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  LStrLine option;
  if (n == 1) bi_arg_copy(in, n, 0, &option);
  core_drop(in, n);
  int64_t value = 0;
  ErrorCode rc = search_match_info(in.text, option.view(), &value);
  if (rc < 0) {
    vm_raise_error(in, rc);
    return;
  }
  char text[24];
  int len = std::snprintf(text, sizeof text, "%" PRId64, value);
  vm_push_bytes(in, text, len);
}
