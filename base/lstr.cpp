// Counted strings: see lstr.h for the contract of every function.
//
// Every length that comes in is clamped before it is used as a byte count, so
// a negative length or capacity acts as 0 and a sum is computed in 64 bits.
#include "base/lstr.h"

#include <algorithm>
#include <climits>

#include "base/ascii.h"
#include "base/messages.h"

namespace {

constexpr char kBlank = ' ';
constexpr char kTab = '\t';

int32_t clamp0(int32_t v) { return v < 0 ? 0 : v; }
int32_t len_of(const LStr* s) { return clamp0(s->len); }

// Casting to unsigned makes bytes above 127 count as 128 to 255 instead of negative chars, so a
// byte 0xE9 sorts after 'a'.
uint8_t ub(char c) { return static_cast<uint8_t>(c); }

// Byte difference of the first mismatch in n bytes, unsigned, a minus b; 0 if none.
int32_t first_diff(const char* a, const char* b, int32_t n) {
  // Example: "abc" against "abd" stops at i 2 and returns 'c' - 'd' = -1.
  for (int32_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<int32_t>(ub(a[i])) - static_cast<int32_t>(ub(b[i]));
  }
  return 0;
}

int32_t cmp_bytes(const char* a, int32_t alen, const char* b, int32_t blen) {
  // Only the common prefix is compared byte by byte. "ab" against "abc" finds no difference in 2
  // bytes, so the length rule gives -1.
  const int32_t n = std::min(alen, blen);
  // The library compare finds equality fast; the difference needs the byte itself.
  if (std::memcmp(a, b, static_cast<size_t>(n)) != 0) return first_diff(a, b, n);
  if (alen == blen) return 0;
  return alen < blen ? -1 : 1;
}

bool ieq_bytes(const char* a, const char* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

int32_t cstr_len32(const char* c) {
  size_t n = std::strlen(c);
  // strlen returns size_t. A length beyond INT32_MAX is held at INT32_MAX, so later int32_t
  // arithmetic on it stays in range.
  return n > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(n);
}

// Appends n bytes at p, cut so that dst stays within cap.
void append_cut(LStr* dst, const void* p, int32_t n, int32_t cap) {
  // The destination length is read clamped, so a negative header appends at offset 0. Example: len
  // 8, cap 10, n 5 gives k 2 and len 10.
  int32_t len = len_of(dst);
  if (len >= cap || n <= 0) return;  // already full?
  int32_t k = std::min(n, cap - len);
  std::memmove(dst->text + len, p, static_cast<size_t>(k));
  dst->len = len + k;
}

// Decimal digits of v, most significant first, into out (at least 11 bytes).
int32_t format_int(int32_t v, char* out) {
  // Ten digits hold any 32-bit magnitude. The digits come out least significant first and are
  // reversed into out.
  char tmp[12];
  int32_t n = 0;
  // Work on the magnitude as unsigned so that INT32_MIN needs no special case.
  uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  // The do-while gives 0 the single digit "0". Example: -305 fills tmp with "503", then out gets
  // "-305" and k is 4.
  do {
    tmp[n++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  int32_t k = 0;
  if (v < 0) out[k++] = '-';
  while (n > 0) out[k++] = tmp[--n];
  return k;
}

bool in_delims(char b, const char* delims, size_t dlen) { return std::memchr(delims, b, dlen) != nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// Building, copying and converting

void lstr_copy(LStr* dst, const LStr* src, int32_t cap) {
  // memmove lets src and dst share a buffer. A negative cap clamps to 0 and empties dst.
  int32_t n = std::min(len_of(src), clamp0(cap));
  std::memmove(dst->text, src->text, static_cast<size_t>(n));
  dst->len = n;
}

void lstr_append(LStr* dst, const LStr* src, int32_t cap) { append_cut(dst, src->text, len_of(src), cap); }

void lstr_set_mem(LStr* dst, const void* p, int32_t n, int32_t cap) {
  int32_t k = std::min(clamp0(n), clamp0(cap));
  // p is read only when k > 0, so a zero or negative n, or a zero cap, leaves p unused and dst
  // empty.
  if (k > 0) std::memmove(dst->text, p, static_cast<size_t>(k));
  dst->len = k;
}

void lstr_append_mem(LStr* dst, const void* p, int32_t n, int32_t cap) { append_cut(dst, p, n, cap); }

void lstr_set_cstr(LStr* dst, const char* c) {
  int32_t n = cstr_len32(c);
  std::memmove(dst->text, c, static_cast<size_t>(n));
  dst->len = n;
}

void lstr_set_cstr_max(LStr* dst, const char* c, int32_t n) {
  // strnlen stops at the first NUL or after n bytes, so c need not be terminated within n bytes. A
  // negative n gives an empty dst.
  int32_t k = static_cast<int32_t>(strnlen(c, static_cast<size_t>(clamp0(n))));
  std::memmove(dst->text, c, static_cast<size_t>(k));
  dst->len = k;
}

void lstr_append_cstr(LStr* dst, const char* c, int32_t cap) {
  // Both operands are 64-bit, so len + n cannot wrap. A negative cap makes every call return with
  // dst unchanged.
  int64_t len = len_of(dst);
  int64_t n = static_cast<int64_t>(std::strlen(c));
  if (len + n > cap) return;  // would not fit whole?
  std::memmove(dst->text + len, c, static_cast<size_t>(n));
  dst->len = static_cast<int32_t>(len + n);
}

void lstr_append_cstr_upto(LStr* dst, const char* c, int32_t limit) {
  // limit is used as given, not clamped. When dst is already at or past limit nothing is copied,
  // but a negative stored length is still rewritten as 0.
  int32_t len = len_of(dst);
  while (*c != '\0' && len < limit) dst->text[len++] = *c++;
  dst->len = len;
}

char* lstr_to_cstr(char* buf, const LStr* s, int32_t n) {
  if (n <= 0) return buf;
  // One byte is kept for the terminator. Example: n 4 with "hello" gives "hel".
  int32_t k = std::min(len_of(s), n - 1);
  std::memmove(buf, s->text, static_cast<size_t>(k));
  buf[k] = '\0';
  return buf;
}

int32_t lstr_to_long(const LStr* s, bool* not_number) {
  const char* p = s->text;
  int32_t n = len_of(s);
  int32_t i = 0;
  // Every failure returns 0, so without not_number a failed parse cannot be told from the text
  // "0".
  auto fail = [&] {
    if (not_number) *not_number = true;
    return 0;
  };
  auto skip_blanks = [&] {
    while (i < n && is_blank_or_tab(p[i])) ++i;
  };
  if (n == 0) return fail();
  skip_blanks();
  if (i == n) return fail();
  bool negative = false;
  // Only one sign is accepted: in "+-5" the second sign fails the digit check. Blanks may sit
  // between sign and digits, so "- 42" parses as -42.
  if (p[i] == '-' || p[i] == '+') {
    negative = p[i] == '-';
    ++i;
    if (i == n) return fail();
  }
  skip_blanks();
  if (i == n) return fail();
  // Wraps modulo 2^32 by design; unsigned arithmetic keeps that defined.
  uint32_t value = 0;
  bool digits = false;
  // A blank or tab ends the digits, and any other non-digit fails. "4 2" fails later because text
  // follows the trailing blanks.
  for (; i < n && !is_blank_or_tab(p[i]); ++i) {
    if (p[i] < '0' || p[i] > '9') return fail();
    // Example: "4294967297" wraps to 1.
    value = value * 10u + static_cast<uint32_t>(p[i] - '0');
    digits = true;
  }
  if (!digits) return fail();
  skip_blanks();
  if (i != n) return fail();  // trailing text?
  if (not_number) *not_number = false;
  // The negation is also unsigned, so "-2147483648" yields 0x80000000, which becomes INT32_MIN.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

int32_t lstr_from_int(int32_t v, LStr* dst) {
  dst->len = format_int(v, dst->text);
  return dst->len;
}

void lstr_from_int_u(int32_t v, LStr* dst) { lstr_from_int(v, dst); }

void lstr_from_int_width(LStr* dst, int32_t width, int32_t v) {
  // Example: 42 with width 5 gives "   42". -12345 with width 3 stays "-12345" because
  // lstr_pad_left leaves longer text alone.
  lstr_from_int(v, dst);
  lstr_pad_left_blank(dst, width);
}

// ---------------------------------------------------------------------------
// Substrings and editing in place

void lstr_substr(LStr* dst, const LStr* src, int32_t start, int32_t count, int32_t cap) {
  int32_t len = len_of(src);
  if (start < 1 || start > len) {
    dst->len = 0;
    return;
  }
  int32_t avail = len - start + 1;
  // Example: "hello" with start 2 and count 10 has avail 4, so n is 4 and the result is "ello". A
  // count of -1 gives the same.
  int32_t n = (count < 0 || count > avail) ? avail : count;
  n = std::min(n, clamp0(cap));
  std::memmove(dst->text, src->text + start - 1, static_cast<size_t>(n));
  dst->len = n;
}

void lstr_delete(LStr* s, int32_t start, int32_t count) {
  int32_t len = len_of(s);
  if (start < 1 || start > len || count < 0) return;
  int32_t tail = len - start + 1;  // bytes from start to the end
  // When count reaches the end, only the length changes and no bytes move.
  if (count >= tail) {
    s->len = start - 1;
    return;
  }
  // Example: "hello" with start 2 and count 2 has tail 4. The 2 bytes "lo" move to index 1, giving
  // "hlo" with length 3.
  std::memmove(s->text + start - 1, s->text + start - 1 + count, static_cast<size_t>(tail - count));
  s->len = len - count;
}

void lstr_put_field(const LStr* src, LStr* dst, int32_t col, int32_t cap, LStrField& field) {
  if (col < 1) return;  // no column 0 to put at
  cap = clamp0(cap);
  // The width is 64-bit so that col + w below cannot overflow for large widths.
  int64_t w = clamp0(field.width);
  if (col > static_cast<int64_t>(cap) + 1) {
    // Past the end of the buffer: even the blanks before the field would not fit.
    if (w > 0) field.overflow = -1;
    return;
  }
  // The field is cut to end exactly at cap. Example: cap 10, col 8, width 5: 8 + 5 > 11, so w
  // becomes 3 and overflow is -1.
  if (col + w > static_cast<int64_t>(cap) + 1) {
    field.overflow = -1;
    w = cap - col + 1;
  }
  const int32_t width = static_cast<int32_t>(w);
  int32_t len = len_of(dst);
  char* d = dst->text;
  // When col lies past the current text, the gap between the old end and col is blanked, and the
  // new length ends where the field ends.
  if (len < col) {
    std::memset(d + len, kBlank, static_cast<size_t>(col - 1 - len));
    len = col + width - 1;
  } else if (field.insert == 1) {
    // Insert shifts the bytes from col right by width. If that would pass cap, the moved tail is
    // shortened to end at cap. Example: len 9, col 4, width 3, cap 10: tail 6 becomes 10 - 3 - 3 =
    // 4 and len becomes 10.
    int32_t tail = len - col + 1;
    if (static_cast<int64_t>(len) + width > cap) {
      field.overflow = -1;
      tail = cap - (col - 1) - width;  // the moved tail loses its last bytes
      len = cap;
    } else {
      len += width;
    }
    std::memmove(d + col - 1 + width, d + col - 1, static_cast<size_t>(tail));
  } else {
    // Overlay replaces the bytes under the field. The length grows only when the field runs past
    // the old end.
    len = std::max(len, col + width - 1);
  }
  int32_t s = field.src_col;
  int32_t slen = len_of(src);
  int32_t k = 0;
  // The source gives at most width bytes from src_col. A src_col below 1 or past the source's end
  // gives none.
  if (s >= 1 && slen >= s) k = std::min(width, slen - s + 1);
  if (k > 0) std::memmove(d + col - 1, src->text + s - 1, static_cast<size_t>(k));
  // Blanks fill whatever the source did not supply, so the full width is always written. Example:
  // width 5 with 2 source bytes puts those 2 bytes and then 3 blanks.
  std::memset(d + col - 1 + k, kBlank, static_cast<size_t>(width - k));
  dst->len = len;
}

void lstr_pad_left(LStr* s, int32_t width, char fill) {
  int32_t len = len_of(s);
  if (len >= width) return;
  // Example: "42" to width 5 gives shift 3. The 2 bytes move to index 3 and the front is filled,
  // giving "   42" for a blank fill.
  int32_t shift = width - len;
  std::memmove(s->text + shift, s->text, static_cast<size_t>(len));
  std::memset(s->text, fill, static_cast<size_t>(shift));
  s->len = width;
}

void lstr_pad_left_blank(LStr* s, int32_t width) { lstr_pad_left(s, width, kBlank); }

void lstr_strip(LStr* s, char mode, char ch, bool exact) {
  // Only a blank ch is extended to tabs; any other ch strips only itself. exact turns the
  // extension off.
  const bool with_tabs = ch == kBlank && !exact;
  auto strips = [&](char b) { return b == ch || (with_tabs && b == kTab); };
  int32_t len = len_of(s);
  int32_t first = 0;
  if (mode != 'T') {
    while (first < len && strips(s->text[first])) ++first;
  }
  int32_t end = len;
  // The trailing scan stops at first, so a string made wholly of stripped bytes ends empty instead
  // of crossing over.
  if (mode != 'L') {
    while (end > first && strips(s->text[end - 1])) --end;
  }
  // One memmove moves the kept bytes to the front for every mode.
  std::memmove(s->text, s->text + first, static_cast<size_t>(end - first));
  s->len = end - first;
}

void lstr_translate(LStr* s, const LStr* out, const LStr* in, char pad) {
  int32_t len = len_of(s);
  for (int32_t i = 0; i < len; ++i) {
    char b = s->text[i];
    // Without in, the byte's unsigned code is the index, so out acts as a table indexed by byte
    // value.
    int32_t index = ub(b);
    if (in != nullptr) {
      const void* hit = std::memchr(in->text, b, static_cast<size_t>(len_of(in)));
      if (hit == nullptr) continue;  // not in the input table: unchanged
      // With in, the index is the first position of b in in. Example: in "abc", out "xy", pad '*':
      // 'a' becomes 'x', 'c' (index 2, past out) becomes '*', and 'd' stays.
      index = static_cast<int32_t>(static_cast<const char*>(hit) - in->text);
    }
    if (out != nullptr) {
      s->text[i] = index < len_of(out) ? out->text[index] : pad;
    } else {
      // Without out, the index is unused. A byte is upper-cased only after it passes the in
      // filter, when in is given.
      s->text[i] = ascii_upper(b);
    }
  }
}

void lstr_upcase(LStr* s) { mem_change_case(s->text, static_cast<size_t>(len_of(s)), CaseChange::Upper); }

void lstr_lowcase(LStr* s) { mem_change_case(s->text, static_cast<size_t>(len_of(s)), CaseChange::Lower); }

// ---------------------------------------------------------------------------
// Comparisons

int32_t lstr_cmp(const LStr* a, const LStr* b) { return cmp_bytes(a->text, len_of(a), b->text, len_of(b)); }

// c's length comes from cstr_len32, so nothing after its NUL is compared. Any NUL inside s
// compares as byte 0.
int32_t lstr_cmp_cstr(const LStr* s, const char* c) { return cmp_bytes(s->text, len_of(s), c, cstr_len32(c)); }

int32_t lstr_eq(const LStr* a, const LStr* b) { return lstr_cmp(a, b) == 0 ? 1 : 0; }

int32_t lstr_ieq(const LStr* a, const LStr* b) {
  // The lengths are checked first, so different lengths give 0 without reading the bytes.
  return len_of(a) == len_of(b) && ieq_bytes(a->text, b->text, len_of(a)) ? 1 : 0;
}

int32_t lstr_ieq_cstr(const LStr* s, const char* c) {
  int32_t n = cstr_len32(c);
  return len_of(s) == n && ieq_bytes(s->text, c, n) ? 1 : 0;
}

int32_t lstr_eq_mem(const LStr* s, const void* p, int32_t n) {
  // memcmp runs only after the lengths match, so p is read for exactly n bytes. An n of 0 or less
  // matches only an empty s.
  return len_of(s) == clamp0(n) && std::memcmp(s->text, p, static_cast<size_t>(len_of(s))) == 0 ? 1 : 0;
}

int32_t lstr_ieq_mem(const LStr* s, const void* p, int32_t n) {
  return len_of(s) == clamp0(n) && ieq_bytes(s->text, static_cast<const char*>(p), len_of(s)) ? 1 : 0;
}

int32_t lstr_prefix_apply(LStr* a, const LStr* b, LStrCompareFn fn) {
  if (len_of(b) > len_of(a)) return 0;
  // The raw length is saved rather than the clamped one, so a is restored exactly. a must be
  // writable because fn sees it shortened.
  int32_t saved = a->len;
  a->len = len_of(b);
  int32_t r = fn(a, b);
  a->len = saved;
  return r;
}

int32_t mem_compare(const void* a, const void* b, int32_t n) {
  // Unlike memcmp's sign, the result is the byte difference itself, as first_diff computes it.
  return first_diff(static_cast<const char*>(a), static_cast<const char*>(b), clamp0(n));
}

// ---------------------------------------------------------------------------
// Words, tokens and fields

int32_t lstr_word_at(int32_t start, const LStr* src, LStr* dst) {
  int32_t len = len_of(src);
  if (start < 1) {
    dst->len = 0;
    return 0;
  }
  // Example: "  ab  cd" from start 1 skips to index 2 and copies "ab". It then skips blanks to
  // index 6 and returns 7, the position of "cd".
  int32_t i = start - 1;
  while (i < len && is_blank_or_tab(src->text[i])) ++i;
  if (i >= len) {
    dst->len = 0;
    return 0;
  }
  int32_t word = i;
  while (i < len && !is_blank_or_tab(src->text[i])) ++i;
  // The copy is cut at LSTR_CAP_LINE, but the scan goes on to the word's real end, so the returned
  // position stays correct for longer words.
  int32_t n = std::min(i - word, LSTR_CAP_LINE);
  std::memmove(dst->text, src->text + word, static_cast<size_t>(n));
  dst->len = n;
  while (i < len && is_blank_or_tab(src->text[i])) ++i;
  return i < len ? i + 1 : 0;
}

void lstr_take_word(LStr* src, LStr* dst) {
  // The next word's position minus 1 is exactly the first word plus the blanks after it. "  ab
  // cd" leaves "cd".
  int32_t next = lstr_word_at(1, src, dst);
  if (next == 0) {
    src->len = 0;
    return;
  }
  lstr_delete(src, 1, next - 1);
}

void lstr_take_token(LStr* src, LStr* dst, const char* delims) {
  // The delimiter set is the bytes before the NUL of delims, so NUL can never be a delimiter here.
  const size_t dlen = std::strlen(delims);
  int32_t len = len_of(src);
  int32_t i = 0;
  while (i < len && in_delims(src->text[i], delims, dlen)) ++i;
  if (i >= len) {
    dst->len = 0;
    src->len = 0;
    return;
  }
  int32_t tok = i;
  while (i < len && !in_delims(src->text[i], delims, dlen)) ++i;
  int32_t n = std::min(i - tok, LSTR_CAP_LINE);
  std::memmove(dst->text, src->text + tok, static_cast<size_t>(n));
  dst->len = n;
  while (i < len && in_delims(src->text[i], delims, dlen)) ++i;
  // Delimiters after the token are removed too, so src starts at the next token. Example: delims
  // ", " and ",,ab, cd" give "ab" and leave "cd".
  std::memmove(src->text, src->text + i, static_cast<size_t>(len - i));
  src->len = len - i;
}

void lstr_take_field(LStr* src, LStr* dst, int32_t cap, int32_t keep, char delim) {
  int32_t len = len_of(src);
  const void* hit = std::memchr(src->text, delim, static_cast<size_t>(len));
  int32_t end = hit ? static_cast<int32_t>(static_cast<const char*>(hit) - src->text) : len;
  if (dst != nullptr) {
    int32_t first = 0;
    if (!keep) {
      while (first < end && src->text[first] == kBlank) ++first;
    }
    // The clamp makes cap 0 or 1 store nothing. Trailing blanks are trimmed after the cut, from
    // the stored bytes only.
    int32_t n = std::min(end - first, clamp0(cap - 1));
    std::memmove(dst->text, src->text + first, static_cast<size_t>(n));
    if (!keep) {
      while (n > 0 && dst->text[n - 1] == kBlank) --n;
    }
    dst->len = n;
  }
  // Example: " a b ;rest" with delim ';' and keep 0 stores "a b" and leaves "rest". Without the
  // delim, src ends empty.
  int32_t rest = hit ? end + 1 : len;  // past the delimiter
  std::memmove(src->text, src->text + rest, static_cast<size_t>(len - rest));
  src->len = len - rest;
}

// ---------------------------------------------------------------------------
// Searching

const char* mem_find(const void* needle, int32_t nlen, const void* hay, int32_t hlen, int32_t start) {
  if (nlen <= 0 || hlen <= 0) return nullptr;
  if (start < 1) start = 1;
  const char* n = static_cast<const char*>(needle);
  const char* h = static_cast<const char*>(hay);
  int64_t i = start - 1;
  // If the needle is longer than the hay, or start lies past last, last < i and the loop never
  // runs.
  const int64_t last = static_cast<int64_t>(hlen) - nlen;  // last index a match can start at
  while (i <= last) {
    // memchr jumps to the next candidate first byte within the range where a whole match still
    // fits, and memcmp checks the rest. Example: "abd" in "abcabd" fails at 0 and matches at 3,
    // which mem_pos reports as 4.
    const void* c = std::memchr(h + i, n[0], static_cast<size_t>(last - i + 1));
    if (c == nullptr) return nullptr;
    i = static_cast<const char*>(c) - h;
    if (std::memcmp(h + i, n, static_cast<size_t>(nlen)) == 0) return h + i;
    ++i;
  }
  return nullptr;
}

int32_t mem_pos(const void* needle, int32_t nlen, const void* hay, int32_t hlen, int32_t start) {
  const char* p = mem_find(needle, nlen, hay, hlen, start);
  // The offset becomes a 1-based position, leaving 0 free for "not found".
  return p ? static_cast<int32_t>(p - static_cast<const char*>(hay)) + 1 : 0;
}

int32_t lstr_pos(const LStr* needle, const LStr* hay, int32_t start) {
  return mem_pos(needle->text, len_of(needle), hay->text, len_of(hay), start);
}

int32_t lstr_pos_char(char ch, const LStr* s, int32_t start) { return mem_pos(&ch, 1, s->text, len_of(s), start); }

int32_t cstr_pos(const char* needle, const char* hay, int32_t start) {
  return mem_pos(needle, cstr_len32(needle), hay, cstr_len32(hay), start);
}

const char* cstr_find(const char* needle, const char* hay, int32_t start) {
  return mem_find(needle, cstr_len32(needle), hay, cstr_len32(hay), start);
}

// cstr_len32 ends the hay at its NUL, so a ch of '\0' is never found.
int32_t cstr_pos_char(char ch, const char* str, int32_t start) { return mem_pos(&ch, 1, str, cstr_len32(str), start); }

int32_t lstr_skip_char(const LStr* s, char ch, int32_t start) {
  int32_t len = len_of(s);
  // A start past the end is returned unchanged, so the result can exceed length + 1.
  if (start > len) return start;
  // A start below 1 begins at the first byte. Example: "  x" with a blank ch from 1 gives 3.
  int32_t i = start < 1 ? 0 : start - 1;
  while (i < len && s->text[i] == ch) ++i;
  return i + 1;
}

int32_t lstr_verify(const void* p, int32_t n, const LStr* set, int32_t mode, int32_t start) {
  // Unlike the search functions, a start below 1 is not raised to 1 here; it returns 0.
  if (start < 1 || start > n) return 0;
  const char* bytes = static_cast<const char*>(p);
  const int32_t slen = len_of(set);
  uint8_t verify_table[256] = {};  // 1 for the bytes of set
  for (int32_t i = 0; i < slen; ++i) verify_table[ub(set->text[i])] = 1;
  int32_t found = 0;
  if (mode != 0) {
    // The hit's offset is measured from p, not from start, so the result is a position within all
    // n bytes.
    const char* hit = mem_scan_set(verify_table, bytes + start - 1, n - start + 1);
    if (hit) found = static_cast<int32_t>(hit - bytes) + 1;
  } else {
    // Mode 0 is the inverse test, done inline because mem_scan_set only finds bytes that are in
    // the table.
    for (int32_t i = start - 1; i < n; ++i) {
      if (verify_table[ub(bytes[i])] == 0) {
        found = i + 1;
        break;
      }
    }
  }
  return found;
}

const char* mem_scan_set(const uint8_t* table, const void* p, int32_t n) {
  const char* b = static_cast<const char*>(p);
  for (int32_t i = 0; i < n; ++i) {
    if (table[ub(b[i])] != 0) return b + i;
  }
  return nullptr;
}

const char* mem_scan_set_back(const uint8_t* table, const void* p, int32_t n) {
  const char* b = static_cast<const char*>(p);
  for (int32_t i = 0; i < n; ++i) {
    // The scan goes downward: i from 0 to n - 1 covers p, then p - 1, down to p - n + 1.
    if (table[ub(*(b - i))] != 0) return b - i;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Raw memory and NUL-terminated strings

void mem_copy_back(void* dst_last, const void* src_last, int32_t n) {
  if (n <= 0) return;
  // Both ranges are found from their last bytes, and memmove handles the overlap of a rightward
  // shift within one buffer.
  std::memmove(static_cast<char*>(dst_last) - (n - 1), static_cast<const char*>(src_last) - (n - 1),
               static_cast<size_t>(n));
}

void mem_change_case(char* p, size_t n, CaseChange how) {
  for (size_t i = 0; i < n; ++i) {
    const char c = p[i];
    // For Toggle, a byte equal to its upper form is either upper-case or not a letter and takes
    // its lower form. For a non-letter that form is the byte itself.
    const char up = ascii_upper(c), low = ascii_lower(c);
    switch (how) {
      case CaseChange::Upper:
        p[i] = up;
        break;
      case CaseChange::Lower:
        p[i] = low;
        break;
      case CaseChange::Toggle:
        p[i] = c == up ? low : up;
        break;
    }
  }
}

void mem_replace_char(void* p, int32_t n, char new_ch, char old_ch) {
  char* b = static_cast<char*>(p);
  for (int32_t i = 0; i < n; ++i) {
    if (b[i] == old_ch) b[i] = new_ch;
  }
}

char* cstr_copy(char* dst, const char* src, int32_t n) {
  if (n <= 0) return dst;
  // strnlen bounds the scan to n - 1, so src need not be terminated within the buffer.
  size_t k = strnlen(src, static_cast<size_t>(n - 1));
  std::memmove(dst, src, k);
  dst[k] = '\0';
  return dst;
}

void cstr_append(char* dst, const char* src, int32_t n) {
  if (n <= 0) return;
  // Scanning at most n bytes finds dst's end. If no NUL lies inside, the last byte is made the
  // terminator and src is ignored.
  size_t have = strnlen(dst, static_cast<size_t>(n));
  if (have >= static_cast<size_t>(n)) {  // not terminated inside the buffer?
    dst[n - 1] = '\0';
    return;
  }
  // The room left is n - 1 - have. Example: n 8, dst "abc" and src "defgh" give k 4 and "abcdefg".
  size_t k = strnlen(src, static_cast<size_t>(n) - 1 - have);
  std::memmove(dst + have, src, k);
  dst[have + k] = '\0';
}

int32_t cstr_ieq(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (ascii_upper(*a) != ascii_upper(*b)) return 0;
  }
  // The loop stops at the first NUL of either string, and the strings match only if both end
  // there, so "ab" against "abc" gives 0.
  return *a == *b ? 1 : 0;
}

void cstr_take_field(char* src, char* dst, int32_t n, int32_t keep, char delim) {
  size_t len = std::strlen(src);
  // A NUL delim counts as absent, so the whole string becomes the field.
  const char* hit = delim != '\0' ? static_cast<const char*>(std::memchr(src, delim, len)) : nullptr;
  size_t end = hit ? static_cast<size_t>(hit - src) : len;
  // A null dst or n <= 0 skips only the copy; src still loses the field.
  if (dst != nullptr && n > 0) {
    size_t first = 0;
    if (!keep) {
      while (first < end && src[first] == kBlank) ++first;
    }
    size_t k = std::min(end - first, static_cast<size_t>(n - 1));
    std::memmove(dst, src + first, k);
    if (!keep) {
      while (k > 0 && dst[k - 1] == kBlank) --k;
    }
    dst[k] = '\0';
  }
  size_t rest = hit ? end + 1 : len;
  // The move includes the terminator, so src stays terminated. Without the delim it becomes empty.
  std::memmove(src, src + rest, len - rest + 1);  // with the NUL
}

namespace {

// Removes the first `cut` characters of line, then the blanks that follow.
void drop_front(char* line, size_t cut) {
  // cut may be the index of the NUL itself; then only the terminator moves and line becomes empty.
  size_t len = std::strlen(line);
  while (cut < len && line[cut] == kBlank) ++cut;
  std::memmove(line, line + cut, len - cut + 1);
}

// Copies k bytes at p into dst of size n (at most n - 1), terminated.
void copy_cut(char* dst, int32_t n, const char* p, size_t k) {
  if (n <= 0) return;
  k = std::min(k, static_cast<size_t>(n - 1));
  std::memmove(dst, p, k);
  dst[k] = '\0';
}

}  // namespace

void cstr_take_word(char* line, char* dst, int32_t n) {
  // Only blanks are skipped here, never tabs, unlike the counted word functions.
  size_t i = 0;
  while (line[i] == kBlank) ++i;
  size_t word = i;
  while (line[i] != '\0' && line[i] != kBlank) ++i;
  copy_cut(dst, n, line + word, i - word);
  // Example: "  ab cd" gives "ab", and drop_front skips the blank after it, leaving "cd".
  drop_front(line, i);
}

void cstr_take_word_quoted(char* line, char* dst, int32_t n) {
  size_t i = 0;
  while (line[i] == kBlank) ++i;
  // A quoted word starts only when a quote is the first non-blank byte; otherwise the plain word
  // rules apply.
  if (line[i] != '"') {
    cstr_take_word(line, dst, n);
    return;
  }
  size_t word = ++i;
  while (line[i] != '\0' && line[i] != '"') ++i;
  copy_cut(dst, n, line + word, i - word);
  if (line[i] == '"') ++i;  // over the closing quote
  // Example: ' "a b" c' gives "a b" and leaves "c". When the word is unclosed, i is at the NUL and
  // line ends empty.
  drop_front(line, i);
}

void cstr_strip(char* s, char mode, char ch) {
  size_t len = std::strlen(s);
  size_t first = 0;
  if (mode != 'T') {
    while (first < len && s[first] == ch) ++first;
  }
  size_t end = len;
  if (mode != 'L') {
    while (end > first && s[end - 1] == ch) --end;
  }
  std::memmove(s, s + first, end - first);
  s[end - first] = '\0';
}

void cstr_substr(char* dst, const char* src, int32_t start, int32_t count, int32_t n) {
  // With n <= 0, dst is not touched at all, not even terminated.
  if (n <= 0) return;
  int32_t len = cstr_len32(src);
  if (start < 1 || start > len) {
    dst[0] = '\0';
    return;
  }
  int32_t avail = len - start + 1;
  // Example: "hello" with start 4, count -1 and n 2 takes "lo", and copy_cut keeps "l".
  int32_t k = (count < 0 || count > avail) ? avail : count;
  copy_cut(dst, n, src + start - 1, static_cast<size_t>(k));
}

char cstr_last_char(const char* str) {
  size_t len = std::strlen(str);
  // The result is never NUL: empty input yields a blank.
  return len == 0 ? kBlank : str[len - 1];
}

void cstr_replace_char(char* str, char new_ch, char old_ch) {
  for (; *str != '\0'; ++str) {
    if (*str == old_ch) *str = new_ch;
  }
}

char* cstr_lower(char* str) {
  mem_change_case(str, std::strlen(str), CaseChange::Lower);
  return str;
}

char* cstr_upper(char* str) {
  mem_change_case(str, std::strlen(str), CaseChange::Upper);
  return str;
}

// ---------------------------------------------------------------------------
// Varint lengths

int32_t varint_get_length(VarintResult* out, const uint8_t* p, const uint8_t* end) {
  uint64_t value = 0;
  // Each group adds 7 bits shifted by its index. Example: 0xAC 0x02 gives 0x2C + (2 << 7) = 300,
  // with next at p + 2.
  for (int32_t i = 0; i < VARINT_MAX_BYTES; ++i) {
    if (i >= end - p) return ERR_INCORRECT_VERSION;  // length bytes cut off?
    uint8_t b = p[i];
    // value is 64-bit so that the fifth group, shifted by 28, keeps all its bits for the range
    // check.
    value |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) {
      // Five groups can carry 35 bits, so a value above INT32_MAX is rejected rather than cut.
      if (value > static_cast<uint64_t>(INT32_MAX)) return ERR_INCORRECT_VERSION;
      out->length = static_cast<int32_t>(value);
      out->next = p + i + 1;
      return 0;
    }
  }
  return ERR_INCORRECT_VERSION;  // a sixth length byte: not ours
}

int32_t varint_get(VarintResult* out, const uint8_t* p, const uint8_t* end) {
  VarintResult r;
  // Decoding into a local means out is written only when both checks pass.
  int32_t rc = varint_get_length(&r, p, end);
  if (rc != 0) return rc;
  if (r.length > end - r.next) return ERR_INCORRECT_VERSION;  // string bytes missing?
  *out = r;
  return 0;
}

int32_t varint_put(uint8_t* p, int32_t cap, int32_t length) {
  if (length < 0) return 0;
  uint8_t tmp[VARINT_MAX_BYTES];
  int32_t n = 0;
  uint32_t v = static_cast<uint32_t>(length);
  do {
    // Example: 300 gives 0xAC and then 0x02, so n is 2. A length of 0 gives the single byte 0x00.
    uint8_t b = v & 0x7F;
    v >>= 7;
    tmp[n++] = v != 0 ? static_cast<uint8_t>(b | 0x80) : b;
  } while (v != 0);
  // Building the bytes in tmp first means nothing is written when they do not fit.
  if (n > cap) return 0;
  std::memcpy(p, tmp, static_cast<size_t>(n));
  return n;
}

// ---------------------------------------------------------------------------
// Dates

void lstr_format_date_time(LStr* date, LStr* time, int32_t year, int32_t month, int32_t day, int32_t hour,
                           int32_t minute, const char* sep, int32_t pad) {
  char num[12];
  auto append_int = [&](LStr* dst, int32_t v, int32_t cap) {
    // format_int writes no terminator, so one is added for lstr_append_cstr. num holds 11
    // characters plus the NUL.
    num[format_int(v, num)] = '\0';
    lstr_append_cstr(dst, num, cap);
  };
  if (date != nullptr) {
    date->len = 0;
    append_int(date, month, LSTR_CAP_LINE);
    lstr_append_cstr(date, sep, LSTR_CAP_LINE);
    // Only the day is padded, never the month. Example: day 7 with pad gives "07".
    if (pad && day <= 9) lstr_append_cstr(date, "0", LSTR_CAP_LINE);
    append_int(date, day, LSTR_CAP_LINE);
    lstr_append_cstr(date, sep, LSTR_CAP_LINE);
    // In C++, % keeps the sign of year, so a negative year's yy is flipped. Example: 1996 gives
    // "96" and 2005 gives "05".
    int32_t yy = year % 100;
    if (yy < 0) yy = -yy;
    const char two[3] = {static_cast<char>('0' + yy / 10), static_cast<char>('0' + yy % 10), '\0'};
    lstr_append_cstr(date, two, LSTR_CAP_LINE);
  }
  if (time != nullptr) {
    time->len = 0;
    // Hour 0 shows as 12, hours 13 to 23 lose 12, and 12 stays 12. Example: 13 gives 1 and 0 gives
    // 12.
    int32_t h12 = hour == 0 ? 12 : (hour >= 13 && hour <= 23 ? hour - 12 : hour);
    append_int(time, h12, LSTR_CAP_TIME);
    lstr_append_cstr(time, minute <= 9 ? ":0" : ":", LSTR_CAP_TIME);
    append_int(time, minute, LSTR_CAP_TIME);
    // The suffix is "p" only for hours 12 to 23; any other hour, out-of-range ones included, gets
    // "a".
    lstr_append_cstr(time, hour >= 12 && hour <= 23 ? "p" : "a", LSTR_CAP_TIME);
  }
}
