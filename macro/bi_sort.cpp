// The sort built-in, and the reflow built-ins: both write new lines after a
// selection and leave the old ones for the calling macro to delete.
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/decimal.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/opcode_handlers.h"
#include "macro/stack.h"
#include "text/curline.h"
#include "text/reflow.h"
#include "text/selection.h"
#include "text/sort.h"
#include "text/text_state.h"

namespace {

// Numeric sort keys are the macro language's 32-digit decimal numbers.
bool decimal_valid(std::string_view key) {
  DecNumber x;
  return dec_parse(key, &x) == 0;
}
int decimal_compare(std::string_view a, std::string_view b) { return dec_add_sub_cmp(nullptr, a, b, 2); }
constexpr SortDecimal kDecimal = {decimal_valid, decimal_compare};

// The selection argument at index i of n: the active one when absent.
SelectionMarks* selection(Interp& in, int32_t n, int32_t i) {
  if (i >= n) return sel_active(in.text);
  int32_t h = 0;
  if (!bi_arg_int(in, n, i, &h)) return nullptr;
  SelectionMarks* s = sel_find(in.text, h);
  if (!s || sel_single(s)) {
    bi_fail(in, n, ERR_INVALID_SELECTION_HANDLE);
    return nullptr;
  }
  return s;
}

}  // namespace

// sort: [options [, sel]]; rc.
void bi_sort(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  LStrLine options;
  if (n >= 1) bi_arg_copy(in, n, 0, &options);
  SelectionMarks* s = selection(in, n, 1);
  if (!s) return;
  core_drop(in, n);
  PosRecord* v = bi_need_view(in);
  if (!v) return;
  sel_update_active(in.text, v);
  if (s == sel_active_peek(in.text)) sel_stop_following(s);
  if (BufferRec* b = sel_buffer(s)) b->redraw = 1;
  in.text.curline.redraw |= kRedrawWindow | kRedrawCaption;
  line_flush_current(in.text);
  vm_set_rc_or_raise(in, sort_selection(in.text, options.view(), s, view_current(in.text), &kDecimal));
}

// reflow_selection: [sel]; the active selection keeps its mark flags; rc.
void bi_reflow_selection(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  SelectionMarks* s = selection(in, n, 0);
  if (!s) return;
  core_drop(in, n);
  PosRecord* v = bi_need_view(in);
  if (!v) return;
  sel_update_active(in.text, v);
  line_flush_current(in.text);
  vm_set_rc_or_raise(in, reflow_selection(in.text, s, view_current(in.text)));
}

// reflow_result: two variables: the line offset and the column of the last reflow.
void bi_reflow_result(Interp& in) {
  const uint32_t line = vm_fetch_var_operand(in);
  if (line == 0) return;
  const uint32_t column = vm_fetch_var_operand(in);
  if (column == 0) return;
  var_store_int(in, line, reflow_result(in.text).line);
  var_store_int(in, column, reflow_result(in.text).column);
}
