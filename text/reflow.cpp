// Reflow: words of the source lines are appended to an output line; a word
// that would pass the right margin ends the line (justified when asked),
// which is inserted after the destination.

#include "text/reflow.h"

#include <cstring>
#include <string>
#include <vector>

#include "text/curline.h"
#include "text/store_edit.h"
#include "text/tabs.h"
#include "text/text_state.h"

// The state's result is reset to line -1 at the start of each reflow_lines call. It is written
// when the cursor's source line is reached and again when the word under the cursor is placed.
ReflowResult& reflow_result(TextState& ts) { return ts.reflow.result; }

namespace {

// reflow_lines clamps the right margin to this value, and line_make_indent clamps an indent to it.
constexpr int32_t kMaxRight = 1022;  // an output line must fit a line with its end of line
// Gaps after this many are not recorded, so justify never widens them.
constexpr size_t kMaxGaps = 1024;

bool is_space(char c) { return c == ' ' || c == '\t'; }

// Builds one output line at a time. The order of calls is start_line, then add_word and add_gap
// alternately, with emit inserting each finished line. gaps_ holds byte offsets into out_, and
// written_ counts the lines inserted so far, which is also the index of the line being built.
class Reflow {
 public:
  Reflow(TextState& text, BufferRec* buf, PosRecord* dest, int32_t left, int32_t right, bool justify)
      : text_(text), buf_(buf), dest_(dest), left_(left), right_(right), justify_(justify), ts_(tab_stops_of(buf)) {}

  int32_t width() const { return tab_convert_column(out_.view(), 0, 'L', ts_); }
  int32_t written() const { return written_; }

  void start_line(int32_t indent) {
    out_.len = 0;
    line_make_indent(buf_, out_, indent);
    gaps_.clear();
  }

  // Appends a word; ends the line first when the word does not fit.
  ErrorCode add_word(const std::string& w) {
    // Example: with right_ 20 and "the quick brown fox " at width 20, "jumps" brings the width to
    // 25. The line is cut back to 20 bytes, emitted, and "jumps" starts the next line at the left
    // margin.
    const int32_t before = out_.len;
    bool cut = !append(w);
    if (cut || (out_.len > left_ && width() > right_)) {
      out_.len = before;
      if (before > 0) {
        if (ErrorCode rc = emit(true)) return rc;
      }
      start_line(left_ - 1);
      // Its result is ignored, so a word too long for any line goes alone on its own line, cut at
      // the line capacity.
      append(w);
    }
    return 0;
  }

  void add_gap(const std::string& g) {
    // Only gaps that begin with a blank are recorded, at the offset where the gap starts. A gap
    // that starts with a tab is never widened.
    if (!g.empty() && g[0] != '\t' && gaps_.size() < kMaxGaps) gaps_.push_back(out_.len);
    append(g);
  }

  // Writes the output line after the destination; a full line (one that
  // ended because the next word did not fit) is justified when asked.
  ErrorCode emit(bool full) {
    // Only lines cut by a word that did not fit are justified; the last line of the reflow is
    // emitted with false.
    if (justify_ && full) justify();
    ErrorCode rc = line_insert_text(text_, out_.text, out_.len, dest_, dest_->buffer);
    if (!rc) ++written_;
    return rc;
  }

  // A line of indentation alone counts as empty and is not emitted at the end.
  bool has_text() const {
    for (int32_t i = 0; i < out_.len; ++i)
      if (!is_space(out_.text[i])) return true;
    return false;
  }

  LStrLine& out() { return out_; }

 private:
  // Copies what fits into the LSTR_CAP_LINE bytes and returns false when s was truncated.
  bool append(const std::string& s) {
    int32_t room = LSTR_CAP_LINE - out_.len;
    int32_t n = static_cast<int32_t>(s.size());
    bool fits = n <= room;
    if (!fits) n = room;
    if (n > 0) std::memcpy(out_.text + out_.len, s.data(), static_cast<size_t>(n));
    out_.len += n;
    return fits;
  }

  void insert_blanks(int32_t at, int32_t n) {
    // An insertion that would pass the capacity is skipped entirely.
    if (n <= 0 || out_.len + n > LSTR_CAP_LINE) return;
    std::memmove(out_.text + at + n, out_.text + at, static_cast<size_t>(out_.len - at));
    std::memset(out_.text + at, ' ', static_cast<size_t>(n));
    out_.len += n;
  }

  // Example: with right_ 30, a width of 25 and four inner gaps, need is 5, base 1, extra 1 and
  // step 4. The last gap gets 2 blanks and the others 1 each. Gaps are filled from the last to the
  // first, so the blanks inserted never shift the offsets still to be used.
  void justify() {
    while (out_.len > 0 && is_space(out_.text[out_.len - 1])) --out_.len;
    // Gaps strictly inside the text: between words.
    std::vector<int32_t> inner;
    for (int32_t g : gaps_)
      if (g < out_.len) inner.push_back(g);
    const int32_t g = static_cast<int32_t>(inner.size());
    if (g < 1) return;
    int32_t need = right_ - width();
    if (need <= 0) return;
    const int32_t base = need / g;
    int32_t extra = need % g;
    const int32_t step = extra ? g / extra : 0;
    for (int32_t i = g - 1; i >= 0; --i) {
      int32_t add = base;
      if (extra > 0 && (g - 1 - i) % step == 0) {
        ++add;
        --extra;
      }
      insert_blanks(inner[static_cast<size_t>(i)], add);
      // Tabs after an insertion can widen the line by more than the blanks added, so the loop
      // stops as soon as the margin is reached.
      if (width() >= right_) break;
    }
  }

  TextState& text_;
  BufferRec* buf_;
  PosRecord* dest_;
  int32_t left_, right_;
  bool justify_;
  TabStops ts_;
  LStrLine out_;
  std::vector<int32_t> gaps_;
  int32_t written_ = 0;
};

}  // namespace

void line_make_indent(const BufferRec* buf, LStr* out, int32_t n) {
  out->len = 0;
  if (n <= 0) return;
  if (n > kMaxRight) n = kMaxRight;
  if (buf && buf->indent_tabs) {
    std::string tabs(static_cast<size_t>(n), '\t');
    tab_expand_range(out, LSTR_CAP_LINE, tabs, 1, n, 'S', tab_stops_of(buf));
    return;
  }
  std::memset(out->text, ' ', static_cast<size_t>(n));
  out->len = n;
}

ErrorCode reflow_lines(TextState& ts, PosRecord* begin, PosRecord* end, uint8_t kind, PosRecord* dest,
                       const PosRecord* cursor, BufferRec* buf) {
  // This is done before any line of buf is read; the destination buffer gets the same call below.
  line_flush_if(ts, buf);
  reflow_result(ts).line = -1;
  const bool block = kind == kReflowBlock;
  const bool fixed = buf->record_len != 0;
  // Bit 1 or bit 4 of wrap_flags, or a block selection, turns on normalising. Bit 4 alone also
  // justifies, so justifying always normalises. Records of fixed length are never changed in
  // either way.
  const bool normalise = ((buf->wrap_flags & 5) || block) && !fixed;
  const bool justify = (buf->wrap_flags & 4) && !fixed;
  int32_t right = buf->margins[1] < kMaxRight ? buf->margins[1] : kMaxRight;
  const int32_t left = buf->margins[0] < 1 ? 1 : buf->margins[0];
  const TabStops stops = tab_stops_of(buf);

  // Lines are counted first: inserting after the destination never changes
  // which lines are source lines.
  PosRecord s = *begin, e = *end;
  // Line numbers are taken on copies, so begin and end keep their places.
  if (pos_line_number(ts, &s, buf, 1) < 0 || pos_line_number(ts, &e, buf, 1) < 0) return ERR_INVALID_ARGUMENT;
  int32_t count = e.line - s.line + 1;
  if (count < 1) return 0;
  PosRecord src{}, dst{};
  pos_copy_place(&src, &s);
  pos_copy_place(&dst, dest);
  pos_link_to_buffer(&src, buf);
  BufferRec* dbuf = dest->buffer ? dest->buffer : buf;
  line_flush_if(ts, dbuf);
  pos_link_to_buffer(&dst, dbuf);
  int32_t cursor_line = -1, cursor_col = 0;
  if (cursor && cursor->buffer == buf) {
    PosRecord c = *cursor;
    if (pos_line_number(ts, &c, buf, 1) >= 0) cursor_line = c.line;
    cursor_col = cursor->column;
  }

  Reflow r(ts, buf, &dst, left, right, justify);
  // The first line uses the paragraph margin (margins[2]); every later line is started at the left
  // margin by add_word.
  r.start_line(buf->margins[2] - 1);
  ErrorCode rc = 0;
  for (int32_t n = 0; n < count && !rc; ++n) {
    if (n > 0 && (rc = pos_next_line(ts, &src, buf)) != 0) break;
    std::string line = line_get_string(ts, &src, buf);
    // The line is cut to end->column + 1 bytes.
    if (block && static_cast<int32_t>(line.size()) > end->column + 1) line.resize(static_cast<size_t>(end->column + 1));
    int32_t at = 0;  // 0-based byte where the scan starts
    if (block && begin->column > 0) {
      int32_t o = tab_convert_column(line, begin->column + 1, 'T', stops);
      // A negative result means the begin column lies inside a tab, so the scan starts after that
      // tab; for example, -5 gives byte 5.
      at = o < 0 ? -o : o - 1;  // inside a tab: after it
      if (at > static_cast<int32_t>(line.size())) at = static_cast<int32_t>(line.size());
    }
    const bool on_cursor = src.line == cursor_line;
    int32_t cursor_byte = -1;
    if (on_cursor) {
      cursor_byte = tab_convert_column(line, cursor_col + 1, 'P', stops) - 1;
      // This holds when no word claims the cursor, for example on a blank line: the cursor goes to
      // the start of the current new line.
      reflow_result(ts) = {r.written(), left};
    }
    const int32_t len = static_cast<int32_t>(line.size());
    while (at < len && !rc) {
      int32_t w0 = at;
      if (!fixed) {
        while (w0 < len && is_space(line[static_cast<size_t>(w0)])) ++w0;
        // On a line of blanks only, nothing is added.
        if (w0 == len) break;
      }
      int32_t w1 = w0;
      while (w1 < len && !is_space(line[static_cast<size_t>(w1)])) ++w1;
      int32_t g1 = w1;
      while (g1 < len && is_space(line[static_cast<size_t>(g1)])) ++g1;
      const int32_t wstart = fixed ? at : w0;  // fixed records keep leading blanks in the word
      std::string word = line.substr(static_cast<size_t>(wstart), static_cast<size_t>(w1 - wstart));
      std::string gap = line.substr(static_cast<size_t>(w1), static_cast<size_t>(g1 - w1));
      at = g1;
      int32_t cursor_off = -1;
      // A later word that starts at or before the byte after the cursor overrides an earlier one.
      // Example: with the cursor at byte 7 and "hello" at byte 5, the offset is 2. With the cursor
      // at byte 12, the offset would be 7 and is clamped to 6.
      if (on_cursor && wstart <= cursor_byte + 1) {
        cursor_off = cursor_byte - wstart;
        if (cursor_off < 0) cursor_off = 0;
        if (cursor_off > static_cast<int32_t>(word.size()) + 1) cursor_off = static_cast<int32_t>(word.size()) + 1;
      }
      if (normalise) {
        while (!gap.empty() && gap.back() == ' ') gap.pop_back();
        if (gap.empty()) {
          char last = word.empty() ? 0 : word.back();
          // The gap at the end of a source line is empty, so lines are joined with one blank, or
          // with two after ".", "?" or "!".
          gap.assign((last == '.' || last == '?' || last == '!') ? 2 : 1, ' ');
        }
      } else if (gap.empty() && !fixed) {
        // Without normalising, only a line-end gap gets a blank, so that the last word of one line
        // stays apart from the first word of the next.
        gap.assign(1, ' ');
      }
      if ((rc = r.add_word(word)) != 0) break;
      if (cursor_off >= 0) {
        // This is measured after add_word, because the word may have moved to a new line.
        int32_t word_start = r.out().len - static_cast<int32_t>(word.size());
        int32_t byte = word_start + cursor_off;
        reflow_result(ts) = {r.written(), tab_convert_column(r.out().view(), byte + 1, 'I', stops)};
      }
      r.add_gap(gap);
    }
  }
  if (!rc && r.has_text()) rc = r.emit(false);
  pos_unlink_from_buffer(&src);
  pos_unlink_from_buffer(&dst);
  // dest takes dst's place, which is now after the inserted lines.
  pos_copy_place(dest, &dst);
  dbuf->redraw = 1;
  ts.curline.redraw |= 0x203a;
  return rc;
}

ErrorCode reflow_selection(TextState& ts, const SelectionMarks* sel, const PosRecord* view) {
  if (ErrorCode rc = sel_check_kind(sel, kSelLine | kSelBlock)) return rc;
  PosRecord* begin = sel->begin;
  PosRecord* end = sel->end ? sel->end : sel->begin;
  BufferRec* buf = begin->buffer;
  PosRecord dest{};
  // When the view is in another buffer, the new lines go after the view; otherwise they go after
  // the end mark.
  const PosRecord* at = (view && view->buffer != buf) ? view : end;
  pos_copy_place(&dest, at);
  dest.buffer = at->buffer;
  return reflow_lines(ts, begin, end, sel_kind(sel) == kSelBlock ? kReflowBlock : kReflowLine, &dest, view, buf);
}
