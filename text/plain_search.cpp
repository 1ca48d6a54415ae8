// Literal search with a skip table: see plain_search.h.

#include "text/plain_search.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "text/text_state.h"

namespace {

using Tables = PlainSearchTables;

// Upper-case table: only ASCII 'a' to 'z' map to 'A' to 'Z' ('q' becomes 'Q'); every other byte
// maps to itself.
constexpr std::array<uint8_t, 256> make_upper() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
  return t;
}
constexpr std::array<uint8_t, 256> kUpper = make_upper();

inline uint8_t fold_byte(const Tables& t, uint8_t c) { return t.fold ? kUpper[c] : c; }

// Only the text side is folded, since the pattern arrives upper-cased already; without folding the
// first byte is compared before the memcmp.
bool equal_at(const Tables& tables, const uint8_t* t, const uint8_t* p, int32_t n) {
  if (!tables.fold) return t[0] == p[0] && std::memcmp(t, p, static_cast<size_t>(n)) == 0;
  for (int32_t i = 0; i < n; ++i)
    if (kUpper[t[i]] != p[i]) return false;
  return true;
}

// Direct comparison at every start, for patterns the chain table cannot hold.
int32_t scan_forward(const Tables& t, int32_t p, const uint8_t* pat, int32_t n, const uint8_t* text, int32_t len) {
  for (; p + n <= len; ++p)
    if (equal_at(t, text + p, pat, n)) return p + 1;
  return 0;
}
int32_t scan_backward(const Tables& t, int32_t p, const uint8_t* pat, int32_t n, const uint8_t* text) {
  for (; p >= 0; --p)
    if (equal_at(t, text + p, pat, n)) return p + 1;
  return 0;
}

}  // namespace

int32_t search_plain_prepare(TextState& ts, const LStr* pattern, int direction, int fold) {
  Tables& search_tables = ts.plain_search;
  search_tables.direction = direction < 0 ? -1 : 1;
  search_tables.fold = fold ? 1 : 0;
  // occ is reset even for a pattern that will not be chained.
  search_tables.occ.fill(-1);
  const int32_t n = pattern->len;
  // An empty or over-long pattern leaves chained false, and the searches then compare at every
  // start.
  search_tables.chained = n > 0 && n <= kPlainMaxPattern;
  if (!search_tables.chained) return 0;
  const auto* s = reinterpret_cast<const uint8_t*>(pattern->text);
  if (search_tables.direction > 0) {
    // Forward: occ ends holding each byte's last position, and chain[i] is the distance back to
    // that byte's previous occurrence, or i + 1 when there is none, which takes j below 0. For
    // "ABAB": chain is 1, 2, 2, 2, occ['A'] is 2 and occ['B'] is 3.
    for (int32_t i = 0; i < n; ++i) {
      int32_t& o = search_tables.occ[s[i]];
      search_tables.chain[i] = o < 0 ? i + 1 : i - o;
      o = i;
    }
  } else {
    // Backward mirrors it: occ ends holding each byte's first position, and chain[i] is the
    // distance to the next occurrence, or n - i, which takes j past the last index.
    for (int32_t i = n - 1; i >= 0; --i) {
      int32_t& o = search_tables.occ[s[i]];
      search_tables.chain[i] = o < 0 ? n - i : o - i;
      o = i;
    }
  }
  return 0;
}

int32_t search_plain_compare(TextState& ts, const uint8_t* text, const uint8_t* pattern, int32_t count) {
  const Tables& t = ts.plain_search;
  const int step = t.direction;
  // With direction -1 both pointers move down, so the caller passes the last bytes of the two
  // ranges.
  for (int32_t i = 0; i < count; ++i) {
    uint8_t c = fold_byte(t, *text), p = *pattern;
    if (c != p) return static_cast<int32_t>(c) - static_cast<int32_t>(p);
    text += step;
    pattern += step;
  }
  return 0;
}

namespace {

// The forward skip loop, with the fold decided once per call.
template <bool Fold>
int32_t forward_chained(const Tables& t, int32_t p, const uint8_t* pat, int32_t n, const uint8_t* text,
                        int32_t length) {
  const int32_t m = n - 1;
  const uint8_t last = pat[m];
  const int32_t* occ = t.occ.data();
  const int32_t* chain = t.chain.data();
  // The text byte under the candidate's last position picks the next alignments; p + m < length
  // keeps that byte inside the text.
  while (p + m < length) {
    const uint8_t c = Fold ? kUpper[text[p + m]] : text[p + m];
    int32_t j;
    if (c == last) {
      j = m;
    } else {
      // Puts the pattern's last occurrence of c under that byte; a byte the pattern lacks lets the
      // whole pattern move past it.
      j = occ[c];
      if (j < 0) {
        p += m + 1;
        continue;
      }
      p += m - j;
    }
    for (;;) {  // the alignments that put an occurrence of c under that byte
      if (p + m >= length) return 0;
      if (equal_at(t, text + p, pat, n)) return p + 1;
      // Steps to the previous occurrence of c in the pattern. With "ABAB" and c = 'A', p grows by
      // 1, 2 and 1 while j goes 2, 0, -1; at -1 the candidate has passed that byte, and the outer
      // loop reads a new one.
      const int32_t d = chain[j];
      p += d;
      j -= d;
      if (j < 0) break;
    }
  }
  return 0;
}

}  // namespace

int32_t search_plain_forward(TextState& ts, int32_t start_column, const LStr* pattern, const uint8_t* text,
                             int32_t length) {
  const int32_t n = pattern->len;
  if (n <= 0 || length < n) return 0;
  const auto* pat = reinterpret_cast<const uint8_t*>(pattern->text);
  const int32_t p = std::max(start_column, 1) - 1;
  const Tables& t = ts.plain_search;
  if (!t.chained) return scan_forward(t, p, pat, n, text, length);
  return t.fold ? forward_chained<true>(t, p, pat, n, text, length)
                : forward_chained<false>(t, p, pat, n, text, length);
}

int32_t search_plain_backward(TextState& ts, int32_t start_column, const LStr* pattern, const uint8_t* text,
                              int32_t length) {
  const int32_t n = pattern->len;
  if (n <= 0 || start_column < 1 || length < n) return 0;
  const auto* pat = reinterpret_cast<const uint8_t*>(pattern->text);
  const int32_t m = n - 1;
  // Length 10, pattern 3 and start column 12 give p = 9, clamped to 7, the last start where three
  // bytes fit; length >= n keeps p at 0 or above.
  int32_t p = std::min(start_column, length) - 1;
  if (p + m >= length) p = length - 1 - m;
  const Tables& t = ts.plain_search;
  if (!t.chained) return scan_backward(t, p, pat, n, text);
  const uint8_t first = pat[0];
  while (p >= 0) {
    // Mirrors the forward loop: the byte under the candidate's first position, looked up by its
    // first occurrence.
    const uint8_t c = fold_byte(t, text[p]);
    int32_t j;
    if (c == first) {
      j = 0;
    } else {
      j = t.occ[c];
      if (j < 0) {
        p -= m + 1;
        continue;
      }
      p -= j;
    }
    for (;;) {
      if (p < 0) return 0;
      if (equal_at(t, text + p, pat, n)) return p + 1;
      const int32_t d = t.chain[j];
      p -= d;
      j += d;
      if (j > m) break;
    }
  }
  return 0;
}

int32_t search_plain_backward_lstr(TextState& ts, const LStr* pattern, const LStr* text, int32_t start_column) {
  // Overwrites the shared tables on every call, so an earlier preparation must be redone after
  // this.
  search_plain_prepare(ts, pattern, -1, 0);
  return search_plain_backward(ts, start_column, pattern, reinterpret_cast<const uint8_t*>(text->text), text->len);
}
