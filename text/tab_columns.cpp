/*
 * Maps between byte offsets and display columns of a line whose tabs run to set stops or to the
 * default width, expands column ranges into blanks, and parses tab-stop and margin settings. walk
 * is the shared loop: it gives each byte its first and last column, and the conversions and the
 * expansion are callbacks over it. Offsets and columns are 1-based, except that the line_col_
 * functions take col 0-based and shift by one around tab_convert_column. buf_parse_tabs_margins
 * leaves the array as it was whenever it returns an error.
 */
#include "text/tab_columns.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "base/messages.h"

namespace {

// A stop of this value, like 0, ends the stop list before kTabStopCount entries.
constexpr int32_t kStopListEnd = 1024;

// Walks the line segment by segment: fn(offset, first column, last column,
// is_tab) for each byte, 1-based; stops when fn returns true.
template <typename F>
int32_t walk(std::string_view text, const TabStops& ts, F fn) {
  int32_t col = 1;
  int idx = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int32_t last = col;
    bool tab = text[i] == '\t' && ts.expand;
    // idx carries over between tabs, so the stop list is scanned once per line, not once per tab.
    if (tab) last = tab_next_stop(col, ts, idx) - 1;
    // -1 means the callback stopped the walk; a finished walk returns at least 1, so callers tell
    // the two apart by sign.
    if (fn(static_cast<int32_t>(i + 1), col, last, tab)) return -1;
    col = last + 1;
  }
  return col;  // the column after the last byte
}

}  // namespace

// Returns the first listed stop beyond col, scanning on from idx. Past the list it falls back to
// the next default boundary: with width 8, col 1 and col 5 both give 9, and col 9 gives 17.
int32_t tab_next_stop(int32_t col, const TabStops& ts, int& idx) {
  if (ts.stops) {
    while (idx < kTabStopCount && ts.stops[idx] != 0 && ts.stops[idx] != kStopListEnd && ts.stops[idx] <= col) ++idx;
    if (idx < kTabStopCount && ts.stops[idx] != 0 && ts.stops[idx] != kStopListEnd) return ts.stops[idx];
  }
  return col + kTabDefaultWidth - (col - 1) % kTabDefaultWidth;
}

int32_t tab_find_next(std::string_view text, int32_t start, const TabStops& ts) {
  // 0 means no tab: expansion is off, start is outside 1..size, or no tab follows. Otherwise the
  // result is a 1-based offset.
  if (!ts.expand || start < 1 || static_cast<size_t>(start) > text.size()) return 0;
  size_t p = text.find('\t', static_cast<size_t>(start - 1));
  return p == std::string_view::npos ? 0 : static_cast<int32_t>(p + 1);
}

int32_t tab_convert_column(std::string_view text, int32_t value, char mode, const TabStops& ts) {
  // 'L' gives the line's last display column, which is its width.
  if (mode == 'L') return walk(text, ts, [](int32_t, int32_t, int32_t, bool) { return false; }) - 1;
  if (value < 1) return value;
  int32_t result = 0;
  // 'T' and 'P' map a column to the byte covering it. 'T' negates the offset when the column is
  // inside a tab but not its first, so "\tx" with default stops gives -1 for column 4. Past the
  // text each column counts as one byte: "ab" ends before column 3, so column 5 gives offset 5.
  if (mode == 'T' || mode == 'P') {
    int32_t end = walk(text, ts, [&](int32_t off, int32_t first, int32_t last, bool) {
      if (value < first || value > last) return false;
      result = (value == first || mode == 'P') ? off : -off;
      return true;
    });
    return end < 0 ? result : static_cast<int32_t>(text.size()) + 1 + (value - end);
  }
  // Any other mode maps a byte offset to its first column. Past the text, offsets go on one column
  // each from the column after the text.
  int32_t end = walk(text, ts, [&](int32_t off, int32_t first, int32_t, bool) {
    if (off != value) return false;
    result = first;
    return true;
  });
  return end < 0 ? result : end + (value - static_cast<int32_t>(text.size()) - 1);
}

void tab_expand_range(LStr* out, int32_t cap, std::string_view text, int32_t start, int32_t end, char mode,
                      const TabStops& ts) {
  std::string r;
  // A negative end means through the end of the text, with no padding beyond it.
  const bool to_end = end < 0;
  // At most 1024 columns, however far the range reaches.
  const int32_t last = start > INT32_MAX - kMaxColumn ? INT32_MAX : start + kMaxColumn;
  if (to_end || end > last) end = last;
  int32_t next = walk(text, ts, [&](int32_t off, int32_t first, int32_t last, bool tab) {
    if (first > end) return true;
    if (last < start) return false;
    if (!tab) {
      r += text[static_cast<size_t>(off - 1)];
      return false;
    }
    int32_t a = first < start ? start : first, b = last > end ? end : last;
    // 'S' keeps a tab that lies wholly inside the range as one tab byte. A tab cut by a range edge
    // becomes blanks for just its covered columns, led by a tab byte when show_tab is set.
    if (mode == 'S' && first >= start && last <= end) {
      r += '\t';
    } else if (ts.show_tab) {
      r += '\t';
      r.append(static_cast<size_t>(b - a), ' ');
    } else {
      r.append(static_cast<size_t>(b - a + 1), ' ');
    }
    return false;
  });
  // When the text ends before end, blanks fill the remaining columns from the later of start and
  // the column after the text.
  if (!to_end && next > 0 && next <= end) r.append(static_cast<size_t>(end - (next > start ? next : start) + 1), ' ');
  lstr_set_mem(out, r.data(), static_cast<int32_t>(r.size()), cap);
}

int32_t line_col_char_start(std::string_view line, int32_t col, const TabStops& ts) {
  // For "abc" and col 1, column 2 starts byte 2, so q is byte 1 and the result is 0. When the
  // column is inside a tab (p negative), q is the tab itself.
  int32_t p = tab_convert_column(line, col + 1, 'T', ts);
  int32_t q = p < 0 ? -p : p - 1;
  return tab_convert_column(line, q, 'I', ts) - 1;
}

int32_t line_col_next_char(std::string_view line, int32_t col, const TabStops& ts) {
  // Takes the byte after the one covering column col+1 and returns its first column less one:
  // "\tx" with col 0 gives byte 2, column 9, result 8.
  int32_t p = tab_convert_column(line, col + 1, 'P', ts) + 1;
  return tab_convert_column(line, p, 'I', ts) - 1;
}

int32_t line_col_to_pos_split_tab(LStr* line, int32_t col, const TabStops& ts) {
  std::string text(line->view());
  int32_t p = tab_convert_column(text, col + 1, 'T', ts);
  // A nonnegative offset means col+1 starts a byte or lies past the text. Only a column inside a
  // tab goes on to rewrite the line.
  if (p >= 0) return p;
  LStrBuf<LSTR_CAP_LINE> head, tail;
  // The line is rebuilt from columns 1..col, with tabs wholly inside kept, plus the rest expanded
  // in mode 'E'. The offset of col+1 is then looked up again in the rebuilt line.
  tab_expand_range(head, head.cap, text, 1, col, 'S', ts);
  tab_expand_range(tail, tail.cap, text, col + 1, -1, 'E', ts);
  lstr_copy(line, head, LSTR_CAP_LINE);
  lstr_append(line, tail, LSTR_CAP_LINE);
  return tab_convert_column(line->view(), col + 1, 'P', ts);
}

namespace {

// The next blank- or tab-separated word of text from pos on; empty at the end.
std::string_view next_word(std::string_view text, size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  size_t b = pos;
  while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t') ++pos;
  return text.substr(b, pos - b);
}

// A decimal integer (optional sign); false when the word is not one.
bool parse_tab_int(std::string_view w, int64_t& v) {
  size_t i = 0;
  bool neg = false;
  if (i < w.size() && (w[i] == '-' || w[i] == '+')) neg = w[i++] == '-';
  // A lone sign is rejected.
  if (i == w.size()) return false;
  v = 0;
  for (; i < w.size(); ++i) {
    if (w[i] < '0' || w[i] > '9') return false;
    v = v * 10 + (w[i] - '0');
    // Values over 1000000000 are rejected, which also keeps v from overflowing.
    if (v > 1000000000) return false;
  }
  if (neg) v = -v;
  return true;
}

bool in_columns(int64_t v) { return v >= 1 && v <= kMaxColumn; }

}  // namespace

int32_t buf_parse_tabs_margins(std::string_view text, int32_t* a, int n) {
  const bool tabs = n == kTabStopCount;
  // The caller's values are kept here so that any failure puts them back.
  int32_t saved[kTabStopCount];
  int keep = n < kTabStopCount ? n : kTabStopCount;
  std::memcpy(saved, a, sizeof(int32_t) * static_cast<size_t>(keep));
  bool ok = true;
  size_t pos = 0;
  for (int i = 0; i < n && ok; ++i) {
    std::string_view w = next_word(text, pos);
    // Once the words run out, each remaining entry is cleared to 0.
    if (w.empty()) {
      a[i] = 0;
      continue;
    }
    // '+step' generates stops from earlier values. After two values it steps from the first to the
    // second and rewrites both slots, so "10 20 +5" gives 10 15 20. After one value it steps from
    // that value up to kMaxColumn, and as the first word it steps from 1.
    if (tabs && w[0] == '+') {
      int64_t from = 1, to = kMaxColumn, step = 0;
      if (i >= 2) {
        from = a[i - 2];
        to = a[i - 1];
        i -= 2;
      } else if (i == 1) {
        from = a[0];
        i -= 1;
      }
      if (!parse_tab_int(w.substr(1), step) || step < 1) {
        ok = false;
        break;
      }
      for (int64_t c = from;; c += step) {
        if (!in_columns(c)) {
          ok = false;
          break;
        }
        a[i] = static_cast<int32_t>(c);
        if (c + step > to || i + 1 >= n) break;
        ++i;
      }
      continue;
    }
    int64_t v = 0;
    // Explicit tab stops must rise strictly; margins need not.
    if (!parse_tab_int(w, v) || !in_columns(v) || (tabs && i > 0 && v <= a[i - 1])) {
      ok = false;
      break;
    }
    a[i] = static_cast<int32_t>(v);
  }
  // Margin defaults: left 1; right 74 when left is under 72, otherwise kMaxColumn; the third takes
  // the left margin. Left must stay at least two columns below right.
  if (ok && !tabs && n >= kMarginCount) {
    if (a[0] == 0) a[0] = 1;
    if (a[1] == 0) a[1] = a[0] < 72 ? 74 : kMaxColumn;
    if (a[0] >= a[1] - 1) ok = false;
    if (a[2] == 0) a[2] = a[0];
  }
  if (!ok) {
    std::memcpy(a, saved, sizeof(int32_t) * static_cast<size_t>(keep));
    return tabs ? ERR_TAB_SETTINGS : ERR_MARGIN_SETTINGS;
  }
  return 0;
}
