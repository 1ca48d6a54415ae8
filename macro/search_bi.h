// The search built-ins of the macro language: find (and replace all),
// repeat, replace the last match, ask about the last match, and save and
// restore the whole search state. The handlers are opcode-table rows
// (opcodes.h); the work is done by the search core in text/search.h.
//
// Arguments are on the expression stack, the last one on top; a u8 count
// gives the number passed. Variables that receive results are byte-code
// operands: a variable group (a u8 N, then N u16 variables), the same form
// the parse statement uses for its variables, so that optional variables
// need no second count. bi_search takes a group of at most one (the count
// of replacements), bi_save_search a group of three or four.
//
// The searching built-ins set rc to their result (0 or a code) and raise a
// negative one unless option "@" asked for rc only; the break key is polled
// through the interpreter's own check, so a break stops the macro the same
// way as at a backward jump.
#pragma once

#include "base/messages.h"

// The search core polls the break key through the interpreter's own check
// (search_check_break, text/search_port.h): 0, or -3020 after the macro was
// stopped (unless the innermost context ignores breaks). Options M and P
// reach the selections through the hooks sel_install sets.

#include <cstdint>
#include <string>

#include "text/buffer_rec.h"
#include "text/cursor.h"

// The match the last successful search or search again found, for the
// display to mark. A snapshot only: it names the view and the line it was
// found in, and the display drops it as soon as the view's cursor, the
// line or the buffer is no longer as the search left them. It is not the
// selection, so typing at the match inserts there and replaces nothing.
struct FoundMatch {
  bool shown = false;
  const PosRecord* view = nullptr;  // compared, never followed
  const BufferRec* buffer = nullptr;
  int32_t buffer_handle = 0;
  PosRecord place{};         // the match line's place (not in any ring)
  int32_t column = 0;        // the view's cursor column after the search
  int32_t match_byte = 0;    // 1-based byte column of the match in its line
  int64_t buffer_bytes = 0;  // the buffer's size then: any edit changes it or the line
  std::string text;          // the matched bytes
};
// The installed interpreter's (Interp::found_match), for the display.
