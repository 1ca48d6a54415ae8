// The built-ins that convert between display columns and byte offsets of a
// text under the current buffer's tab stops.
#include <string>

#include "base/lstr.h"
#include "base/messages.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interpreter.h"
#include "macro/stack.h"
#include "text/tab_columns.h"
#include "text/tabs.h"

// text_col: text [column [mode TPIL]] -> the column or offset converted.
void bi_text_col(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 3, &n)) return;
  int32_t column = 0;
  char mode = 'L';
  if (n >= 3 && !bi_arg_letter(in, n, 2, "TPIL", &mode)) return;
  if (n >= 2 && mode != 'L' && !bi_arg_int(in, n, 1, &column)) return;
  LStrLine text;
  bi_arg_copy(in, n, 0, &text);
  core_drop(in, n);
  PosRecord* v = bi_need_view(in);
  if (!v) return;
  vm_push_int(in, tab_convert_column(text.view(), column, mode, tab_stops_of(v->buffer)));
}

// expand_tabs: text [start [end [mode ES]]] -> the text with its tabs expanded.
void bi_expand_tabs(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 4, &n)) return;
  int32_t start = 1, end = -1;
  char mode = 'E';
  if (n >= 4 && !bi_arg_letter(in, n, 3, "ES", &mode)) return;
  if (n >= 3 && !bi_arg_int(in, n, 2, &end)) return;
  if (n >= 2 && !bi_arg_int(in, n, 1, &start)) return;
  if (start < 0) return bi_fail(in, n, ERR_INVALID_ARGUMENT);
  LStrLine text;
  bi_arg_copy(in, n, 0, &text);
  core_drop(in, n);
  PosRecord* v = bi_need_view(in);
  if (!v) return;
  LStrLine out;
  tab_expand_range(reinterpret_cast<LStr*>(&out), LSTR_CAP_LINE, text.view(), start, end, mode,
                   tab_stops_of(v->buffer));
  vm_push_view(in, out.view());
}
