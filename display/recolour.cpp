/*
 * Keeps each buffer's stored lexer states, one per line, in step with its text, and picks a lexer
 * for a file name. A buffer's recolour_first..recolour_last range marks what still needs lexing,
 * and a range whose first is greater than its last is empty. lex_recolour lexes each line from the
 * line before that range, using the state the previous line ended in. It rewrites a stored state
 * only where it differs, stops past the range at the first line that already agrees, and then
 * marks the buffer clean. A change of a buffer's lexer, or a reparsed lexer, marks whole buffers
 * dirty for the next pass.
 */
#include "display/recolour.h"

#include <cstring>
#include <string_view>

#include "display/display_state.h"
#include "display/lex_internal.h"
#include "display/lexer.h"
#include "macro/interpreter.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "text/recolour.h"
#include "text/tab_columns.h"
#include "text/tabs.h"
#include "text/text_state.h"

namespace {

// With recolour_first at kClean and recolour_last at 0 the range is empty. set_whole_dirty spans
// 0..kClean, which covers every offset.
constexpr int64_t kClean = 0x7fffffff;

void set_whole_dirty(BufferRec* b) {
  b->recolour_first = 0;
  b->recolour_last = kClean;
}

// Lines without a tab skip the expansion copy.
bool has_tab(const uint8_t* t, int32_t n) { return n > 0 && std::memchr(t, '\t', static_cast<size_t>(n)) != nullptr; }

// Which lexer a file extension selects.
struct ExtRow {
  const char* ext;
  const char* lexer;
};
// Extensions are compared with the ASCII case bit set, against these lower-case entries, so "CPP"
// also selects C++.
constexpr ExtRow kExtensions[] = {
    {"c", "C"},      {"h", "C"},        {"cpp", "C++"},   {"cc", "C++"},     {"cxx", "C++"},     {"hpp", "C++"},
    {"hh", "C++"},   {"hxx", "C++"},    {"py", "Python"}, {"pyw", "Python"}, {"mk", "Makefile"}, {"mak", "Makefile"},
    {"sh", "Shell"}, {"bash", "Shell"}, {"zz", "Zozu"},   {"zoz", "Zozu"},
};

}  // namespace

void lex_lexer_reparsed(DisplayState& ds, LexerDef* lexer) {
  // States stored under the old definitions are stale: colour the buffers again.
  BufferRec* head = buf_ring_head(interp_of(ds).text);
  if (!head) return;
  BufferRec* b = head;
  do {
    // A null lexer matches no buffer, so the walk then marks nothing. The ring is followed once,
    // back to its head.
    if (lexer && b->lexer == lexer->handle) set_whole_dirty(b);
    b = b->ring_next;
  } while (b && b != head);
}

void lex_set_buffer_lexer(BufferRec* buf, LexerDef* lexer) {
  const int32_t handle = lexer ? lexer->handle : 0;
  // An unchanged lexer keeps the stored states valid, so nothing is marked.
  if (buf->lexer == handle) return;
  buf->lexer = handle;
  set_whole_dirty(buf);
  buf->redraw = 1;
}

int64_t lex_recolour_lines_lexed(DisplayState& ds) { return ds.lines_lexed; }

LexerDef* lex_for_file_name(DisplayState& ds, const char* name) {
  std::string_view n(name ? name : "");
  const size_t slash = n.find_last_of('/');
  std::string_view leaf = slash == std::string_view::npos ? n : n.substr(slash + 1);
  // These names select a lexer by the whole leaf name, since they have no extension.
  if (leaf == "Makefile" || leaf == "makefile" || leaf == "GNUmakefile") return lex_find(ds, "Makefile");
  const size_t dot = leaf.find_last_of('.');
  // A name without a dot, or with only a leading one as in ".bashrc", selects no lexer.
  if (dot == std::string_view::npos || dot == 0) return nullptr;
  const std::string_view ext = leaf.substr(dot + 1);
  for (const auto& r : kExtensions) {
    if (ext.size() != std::strlen(r.ext)) continue;
    bool eq = true;
    for (size_t i = 0; i < ext.size() && eq; ++i) eq = (ext[i] | 0x20) == r.ext[i];
    if (eq) return lex_find(ds, r.lexer);
  }
  return nullptr;
}

int lex_recolour(DisplayState& ds, BufferRec* buf) {
  TextState& tx = interp_of(ds).text;
  LexerDef* lexer = lex_by_handle(ds, buf->lexer);
  // The cursor line may have edits still held in the current-line buffer. Its dirty marks are
  // added here, and its text is lexed from that buffer in the loop.
  const bool cursor_loaded = current_line(tx).dirty && current_line(tx).buffer == buf && current_line(tx).view;
  if (cursor_loaded) {
    int64_t point = 0;
    int32_t zeros = 0;
    if (pos_get_point(tx, point, zeros, current_line(tx).view) == 0) lex_mark_dirty_lines(buf, point, 0);
  }
  if (buf->recolour_first > buf->recolour_last) return 1;
  const int64_t last = buf->recolour_last;
  PosRecord pos{};
  pos.buffer = buf;
  pos.line = -1;
  int result = 1;
  int state = 0;
  int64_t offset = 0;
  int32_t zeros = 0;
  // No lexer, or a failed seek, ends the pass at done, where the buffer is marked clean without
  // any lexing.
  if (!lexer || pos_seek_offset(tx, &pos, buf->recolour_first < 0 ? 0 : buf->recolour_first) != 0) goto done;
  // Lexing starts one line early, seeded with that line's stored start state. On the first line
  // there is no previous line, so the state stays 0.
  if (pos_prev_line(tx, &pos, buf) == 0) {
    if (pos_get_point(tx, offset, zeros, &pos) != 0) goto done;
    if (offset < 0) {
      // The top-of-file line: passed over with state 0.
      if (pos_next_line(tx, &pos, buf) != 0) goto done;
      state = 0;
    } else {
      state = line_get_flags(tx, &pos, buf) & 15;
    }
  }
  if (pos_get_point(tx, offset, zeros, &pos) != 0) goto done;
  lex_select(ds, lexer);
  for (;;) {
    const uint8_t* text = nullptr;
    LineInfo info;
    int32_t len = line_get_ptr(tx, text, &pos, buf, &info);
    if (len < 0) break;
    const uint16_t flags = info.flags;
    const int32_t raw = info.raw;
    const bool is_cursor = cursor_loaded && pos_same_place(&pos, current_line(tx).view);
    if (is_cursor) {
      text = reinterpret_cast<const uint8_t*>(current_line(tx).text.text);
      len = current_line(tx).text.len;
    }
    // A line whose stored start state is wrong is corrected, and lexing goes on. Past the range,
    // the first line that already agrees ends the pass, since every later line would lex the same.
    // Only corrections on lines other than the cursor line make the result 0.
    if ((flags & 15) != state) {
      line_set_colour_state(tx, static_cast<uint16_t>(state), &pos, buf);
      if (!is_cursor) result = 0;
    } else if (offset > last) {
      break;
    }
    LStrBuf<LSTR_CAP_LINE> expanded;
    const TabStops ts = tab_stops_of(buf);
    // Tabs are expanded as the display expands them, so the states stored here match what drawing
    // lexes.
    if (ts.expand && has_tab(text, len)) {
      tab_expand_range(reinterpret_cast<LStr*>(&expanded), LSTR_CAP_LINE,
                       std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(len)), 1, -1, 'E', ts);
      text = reinterpret_cast<const uint8_t*>(expanded.text);
      len = expanded.len;
    }
    state = lex_line_state(ds, lexer, text, len, state);
    ++ds.lines_lexed;
    // The offset advances by the line's raw length, for the comparison with last.
    offset += raw;
    if (pos_next_line(tx, &pos, buf) != 0) break;
  }
// Every exit, including each failure, leaves the range empty.
done:
  buf->recolour_first = kClean;
  buf->recolour_last = 0;
  return result;
}

int lex_recolour_current(DisplayState& ds) {
  TextState& ts = interp_of(ds).text;
  if (!view_select_current(ts) || !view_snap(ts).buffer) return 1;
  const int r = lex_recolour(ds, view_snap(ts).buffer);
  if (r == 0) redraw_bits(ts) |= kRedrawLines;
  return r;
}
