// Which tab stops apply: see tabs.h.

#include "text/tabs.h"

#include "text/buffer.h"
#include "text/text_state.h"

// Returns a reference so that callers can assign the processed buffer and later put the earlier
// value back.
BufferRec*& tab_buffer_processed(TextState& ts) { return ts.tabs.processed; }

BufferRec* tab_buffer(TextState& ts) { return ts.tabs.processed ? ts.tabs.processed : buf_current(ts); }

TabStops tab_stops_of(const BufferRec* buf) {
  TabStops ts;
  if (!buf) return ts;
  ts.stops = buf->tab_stops;
  // Fixed-length records (nonzero record_len) or the one-column switch turn expansion off, so each
  // tab counts as one column.
  ts.expand = buf->record_len == 0 && buf->no_tab_expand != kTabsOneColumn;
  return ts;
}

TabStops tab_stops_current(TextState& ts) { return tab_stops_of(tab_buffer(ts)); }
