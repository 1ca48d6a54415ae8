// Which tab stops apply.
//
// The conversions themselves (column to offset and back, expansion, the
// cursor helpers) are the pure functions of tab_columns.h, which take the
// stops to use. The stops that apply are those of the buffer being processed
// when one is set (saving, sorting, reflow and the like set it), otherwise
// those of the current view's buffer, otherwise every 8 columns. Tabs are one
// column each in a buffer of fixed-length records or whose tab-expansion
// switch is 1.
#pragma once

#include "text/buffer_rec.h"
#include "text/tab_columns.h"

// The tab stops' own state, held in the text state (text_state.h).
// Invariant: processed is null or a live buffer, set only for the length of
// an operation on that buffer and put back after.
struct TabState {
  BufferRec* processed = nullptr;  // the buffer being processed, null none
};
struct TextState;
BufferRec*& tab_buffer_processed(TextState& ts);
// The buffer whose tab stops apply now in ts (may be null).
BufferRec* tab_buffer(TextState& ts);
// The stops of a buffer (null: every 8 columns).
TabStops tab_stops_of(const BufferRec* buf);
// The stops that apply now in ts.
TabStops tab_stops_current(TextState& ts);
