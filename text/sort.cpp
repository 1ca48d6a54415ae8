// Sorting: options, the three comparisons, and the read-sort-insert run.

#include "text/sort.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/lstr.h"
#include "base/mem.h"
#include "text/curline.h"
#include "text/store.h"
#include "text/store_edit.h"
#include "text/tabs.h"

namespace {

// ---- default decimal numbers ----

// Blanks, optional sign, digits with at most one point (at least one digit),
// optional exponent, blanks.
bool plain_decimal(std::string_view s, long double* value) {
  // Scans left to right and fails as soon as the text leaves the grammar. For example, " -1.5e3 "
  // starts the number at '-', counts two digits and one point, takes "e3", skips the trailing
  // blank and yields -1500. Only spaces count as blanks, not tabs.
  size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  size_t start = i;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  int digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    if (std::isdigit(static_cast<unsigned char>(s[i])))
      ++digits;
    else if (s[i] == '.' && !point)
      point = true;
    else
      break;
  }
  // A lone sign or point such as "-" or "." has no digit and is rejected.
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
    size_t d = j;
    while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
    // An 'e' with no exponent digits rejects the whole key, so "1e" is invalid rather than read as
    // 1.
    if (j == d) return false;
    i = j;
  }
  size_t end = i;
  while (i < n && s[i] == ' ') ++i;
  // Any other trailing text rejects the key, so "12abc" is invalid.
  if (i != n) return false;
  // Only the sign, digits and exponent reach strtold, without the blanks. A null value makes the
  // call a validity test only.
  if (value) *value = std::strtold(std::string(s.substr(start, end - start)).c_str(), nullptr);
  return true;
}

bool default_valid(std::string_view key) { return plain_decimal(key, nullptr); }
// The parse results are not checked here because read_lines already rejected invalid decimal keys
// before any comparison runs.
int default_compare(std::string_view a, std::string_view b) {
  long double x = 0, y = 0;
  plain_decimal(a, &x);
  plain_decimal(b, &y);
  return x < y ? -1 : (x > y ? 1 : 0);
}
constexpr SortDecimal kPlainDecimal = {default_valid, default_compare};
// Uses the caller's numbers when SortOptions carries them, else the plain-number pair above.
const SortDecimal& decimal_of(const SortOptions& opt) { return opt.decimal ? *opt.decimal : kPlainDecimal; }

// One line of the selection: its text and its key as offsets into the byte
// area (the key is the line with tabs expanded, cut to the key range).
struct Entry {
  // These are offsets rather than pointers because growing the byte block may move it.
  uint64_t text;
  uint64_t key;
  uint16_t text_len;
  uint16_t key_len;
  uint8_t reached;  // the line reaches the key column
};

// A block of T through the store's evicting allocator, grown by doubling.
// A failed growth leaves the block as it was.
template <typename T>
struct SeamArray {
  T* p = nullptr;
  size_t n = 0, cap = 0;
  SeamArray() = default;
  SeamArray(const SeamArray&) = delete;
  SeamArray& operator=(const SeamArray&) = delete;
  ~SeamArray() { mem_free(p); }
  // Capacity starts at 256 and doubles until it fits, so a want of 300 from empty allocates 512
  // elements. On failure p and cap stay as they were.
  bool reserve(size_t want) {
    if (want <= cap) return true;
    size_t c = cap ? cap : 256;
    while (c < want) c *= 2;
    void* q = store_realloc(p, c * sizeof(T));
    if (!q) return false;
    p = static_cast<T*>(q);
    cap = c;
    return true;
  }
  bool append(const T* v, size_t k) {
    if (k == 0) return true;  // an empty line may come without a pointer, and the block may not exist yet
    if (!reserve(n + k)) return false;
    std::memcpy(p + n, v, k * sizeof(T));
    n += k;
    return true;
  }
};

struct Table {
  SeamArray<uint8_t> bytes;
  SeamArray<Entry> entries;
  std::string_view text(const Entry& e) const { return {reinterpret_cast<const char*>(bytes.p + e.text), e.text_len}; }
  std::string_view key(const Entry& e) const { return {reinterpret_cast<const char*>(bytes.p + e.key), e.key_len}; }
};

// Compares the shared prefix, then the shorter key first, so "ab" sorts before "abc".
int byte_compare(std::string_view a, std::string_view b, bool icase) {
  int32_t n = static_cast<int32_t>(std::min(a.size(), b.size()));
  int32_t r = icase ? mem_icompare(a.data(), b.data(), n) : mem_compare(a.data(), b.data(), n);
  if (r) return r;
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

// Lines that do not reach the key column compare equal to each other, and the position tie-break
// in sort_lines then keeps their buffer order.
int key_compare(const Table& t, const Entry& a, const Entry& b, const SortOptions& opt) {
  if (!a.reached || !b.reached) {
    if (!a.reached && !b.reached) return 0;
    return a.reached ? 1 : -1;  // a line short of the key column sorts first
  }
  switch (opt.mode) {
    case SortMode::Decimal:
      return decimal_of(opt).compare(t.key(a), t.key(b));
    case SortMode::FileName:
      return path_compare(t.key(a), t.key(b));
    default:
      return byte_compare(t.key(a), t.key(b), opt.ignore_case);
  }
}

// Reads the lines begin..end into the table. 0, -2080, -2029 or a store error.
ErrorCode read_lines(TextState& ts, Table& t, PosRecord* begin, PosRecord* end, const SortOptions& opt,
                     BufferRec* buf) {
  const TabStops stops = tab_stops_of(buf);
  PosRecord p = *begin;
  p.buf_next = p.buf_prev = nullptr;  // a private walker, not in the ring
  LStrLine expanded;
  for (;;) {
    const uint8_t* text = nullptr;
    // Gives the line length, or a negative store error that ends the read.
    int32_t len = line_get_ptr(ts, text, &p, buf);
    if (len < 0) return len;
    Entry e{};
    e.text = t.bytes.n;
    e.text_len = static_cast<uint16_t>(len);
    std::string_view full(reinterpret_cast<const char*>(text), static_cast<size_t>(len));
    bool tabs = len > 0 && std::memchr(text, '\t', static_cast<size_t>(len)) != nullptr;
    if (tabs) {
      expanded.len = 0;
      tab_expand_range(expanded, LSTR_CAP_LINE, full, 1, -1, 'E', stops);
    }
    // The raw text goes in before the key, so e.text, taken before the append, points at it. The
    // expanded copy lives outside the table, and a reallocation does not touch it.
    if (!t.bytes.append(text, static_cast<size_t>(len))) return ERR_NOT_ENOUGH_MEMORY;
    if (tabs) full = expanded.view();
    // A line must be longer than key_col to have a key. Column 0 also accepts an empty line, whose
    // key is then empty. With key_col 5, "abc" is short and "abcdef" has the key "f".
    e.reached = static_cast<int32_t>(full.size()) > opt.key_col || (opt.key_col == 0 && full.empty());
    if (e.reached) {
      std::string_view k = full.substr(static_cast<size_t>(std::min<int32_t>(opt.key_col, full.size())));
      // Cuts the key to the block width. With key_col 2 and width 3, "abcdefg" gives "cde".
      if (opt.key_width > 0 && static_cast<int32_t>(k.size()) > opt.key_width) k = k.substr(0, opt.key_width);
      // Decimal keys are checked while reading, so bad data fails before anything is sorted or
      // inserted.
      if (opt.mode == SortMode::Decimal && !decimal_of(opt).valid(k)) return ERR_INVALID_SORT_DATA;
      // The key gets its own bytes only when it differs from the raw line. Otherwise it shares the
      // text's offset.
      if (tabs || opt.key_col > 0 || k.size() != full.size()) {
        e.key = t.bytes.n;
        if (!t.bytes.append(reinterpret_cast<const uint8_t*>(k.data()), k.size())) return ERR_NOT_ENOUGH_MEMORY;
      } else {
        e.key = e.text;  // the whole line is the key
      }
      e.key_len = static_cast<uint16_t>(k.size());
    }
    if (!t.entries.append(&e, 1)) return ERR_NOT_ENOUGH_MEMORY;
    // The end line is tested before advancing, so it is included. Reaching the bottom of the file
    // also ends the read normally.
    if (pos_same_place(&p, end)) return 0;
    ErrorCode rc = pos_next_line(ts, &p, buf);
    if (rc) return rc == ERR_BOTTOM_OF_FILE ? 0 : rc;
  }
}

}  // namespace

// Letters apply in order and later ones override earlier ones, so "A D" sorts descending.
ErrorCode sort_parse_options(std::string_view text, SortOptions& opt) {
  for (size_t i = 0; i < text.size(); ++i) {
    switch (std::toupper(static_cast<unsigned char>(text[i]))) {
      case ' ':
        break;
      case 'A':
        opt.direction = 1;
        break;
      case 'D':
        opt.direction = -1;
        break;
      case 'E':
        opt.ignore_case = false;
        break;
      case 'I':
        opt.ignore_case = true;
        break;
      case '-': {
        // A '-' at the end of the text reads as 0 and is rejected.
        char n = i + 1 < text.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1]))) : 0;
        if (n == 'N')
          opt.mode = SortMode::Decimal;
        else if (n == 'F')
          opt.mode = SortMode::FileName;
        else
          return ERR_INVALID_OPTION;
        // Skips the N or F that the dash consumed.
        ++i;
        break;
      }
      default:
        return ERR_INVALID_OPTION;
    }
  }
  return 0;
}

int32_t mem_icompare(const void* a, const void* b, int32_t n) {
  auto* x = static_cast<const unsigned char*>(a);
  auto* y = static_cast<const unsigned char*>(b);
  int32_t d = 0;
  for (int32_t i = 0; i < n; ++i) {
    d = std::toupper(x[i]) - std::toupper(y[i]);
    if (d) return d;
  }
  return d;
}

// Example: "src/x.c" against "x.c" gives directory lengths 4 and 0, so the name without a
// directory sorts first. For "a/b" against "ab/c", the first two bytes compare '/' with 'b', and
// '/' is lower.
int32_t path_compare(std::string_view a, std::string_view b) {
  size_t sa = a.rfind('/'), sb = b.rfind('/');
  size_t da = sa == std::string_view::npos ? 0 : sa + 1;  // directory part lengths
  size_t db = sb == std::string_view::npos ? 0 : sb + 1;
  if (da && db) {
    int32_t r = mem_compare(a.data(), b.data(), static_cast<int32_t>(std::min(da, db)));
    if (r) return r;
  }
  if (da != db) return static_cast<int32_t>(da) - static_cast<int32_t>(db);
  std::string_view na = a.substr(da), nb = b.substr(db);
  // An empty name part, as in "dir/", sorts before any non-empty name in the same directory.
  if (na.empty() || nb.empty()) return static_cast<int32_t>(na.size()) - static_cast<int32_t>(nb.size());
  int32_t r = mem_compare(na.data(), nb.data(), static_cast<int32_t>(std::min(na.size(), nb.size())));
  if (r) return r;
  return static_cast<int32_t>(na.size()) - static_cast<int32_t>(nb.size());
}

ErrorCode sort_lines(TextState& ts, PosRecord* begin, PosRecord* end, const SortOptions& opt, PosRecord* dest,
                     BufferRec* buf) {
  // Pending edits are flushed first so the read sees the buffer's current text. The destination
  // buffer is flushed again before inserting.
  line_flush_if(ts, buf);
  BufferRec* saved_tab_buf = tab_buffer_processed(ts);
  tab_buffer_processed(ts) = buf;
  Table t;
  ErrorCode rc = read_lines(ts, t, begin, end, opt, buf);
  // The tab buffer is restored before the error check, so a failed read also leaves it as it was.
  tab_buffer_processed(ts) = saved_tab_buf;
  if (rc) return rc;

  // A destination without a buffer means the source buffer.
  BufferRec* dbuf = dest->buffer ? dest->buffer : buf;
  line_flush_if(ts, dbuf);
  SeamArray<uint32_t> order;
  if (!order.reserve(t.entries.n)) return ERR_NOT_ENOUGH_MEMORY;
  for (uint32_t i = 0; i < t.entries.n; ++i) order.p[i] = i;
  order.n = t.entries.n;
  // The position tie-break makes the order total: equal keys keep buffer
  // order in both directions, and the sort needs no memory of its own.
  std::sort(order.p, order.p + order.n, [&](uint32_t a, uint32_t b) {
    // Multiplying by the direction also reverses the key_compare rule for short lines, so
    // descending puts lines short of the key column last.
    const int r = key_compare(t, t.entries.p[a], t.entries.p[b], opt) * opt.direction;
    return r != 0 ? r < 0 : a < b;
  });
  // The lines are copied out of the table, which a page eviction never moves.
  for (size_t i = 0; i < order.n; ++i) {
    const std::string_view s = t.text(t.entries.p[order.p[i]]);
    // Each insert goes after dest, which moves to the inserted line, so the lines come out in
    // sorted order. An error stops insertion, and the lines already written stay.
    if ((rc = line_insert_text(ts, s.data(), static_cast<int32_t>(s.size()), dest, dbuf)) != 0) return rc;
  }
  dbuf->redraw = 1;
  redraw_bits(ts) |= 0x0022;
  return 0;
}

ErrorCode sort_selection(TextState& ts, std::string_view options, const SelectionMarks* sel, const PosRecord* view,
                         const SortDecimal* decimal) {
  SortOptions opt;
  opt.decimal = decimal;
  if (ErrorCode rc = sort_parse_options(options, opt)) return rc;
  if (ErrorCode rc = sel_check_kind(sel, kSelLine | kSelChar | kSelBlock)) return rc;
  PosRecord* begin = sel->begin;
  // Without an end mark the selection is its begin line alone.
  PosRecord* end = sel->end ? sel->end : sel->begin;
  BufferRec* buf = begin->buffer;
  if (sel_kind(sel) == kSelBlock) {
    // Min and max let the marks come in either corner order. The width is inclusive, so columns 3
    // and 7 give key_col 3 and width 5.
    int32_t c0 = std::min(begin->column, end->column), c1 = std::max(begin->column, end->column);
    opt.key_col = c0;
    opt.key_width = c1 - c0 + 1;
  }
  PosRecord dest{};
  // When the view is in another buffer the lines go after its line, otherwise after the
  // selection's end.
  const PosRecord* at = (view && view->buffer != buf) ? view : end;
  pos_copy_place(&dest, at);
  dest.buffer = at->buffer;
  return sort_lines(ts, begin, end, opt, &dest, buf);
}
