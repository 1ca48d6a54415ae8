// String built-ins (see string_bi.h). Each handler reads its arguments in
// place on the stack, checks them all, drops them and pushes its result
// from a local buffer, so no value is read after the heap may have moved.
#include "macro/string_bi.h"

#include <algorithm>
#include <cctype>

#include "base/lstr.h"
#include "base/messages.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/decimal.h"
#include "macro/interp.h"
#include "macro/stack.h"
#include "text/plain_search.h"
#include "text/text_state.h"

#include "macro/interpreter.h"
#include "text/regex.h"
#define ZVX_HAVE_REGEX 1

namespace {

// Default start of a backward search: the last column of a value.
constexpr int32_t kLastColumn = LSTR_CAP_LINE;

char upcase(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// ---- argument checks: on failure the arguments are dropped, then raised ----

void fail(Interp& in, int32_t n, ErrorCode code) {
  core_drop(in, n);
  vm_raise_error(in, code);
}

// An integer argument (-3009 when it is not one).
bool int_arg(const LStr* v, int32_t* out) {
  bool not_number = false;
  *out = lstr_to_long(v, &not_number);
  return not_number == 0;
}

// A one-character argument (-3015 for any other length).
bool char_arg(std::string_view v, char* out) {
  if (v.size() != 1) return false;
  *out = v[0];
  return true;
}

// Reads the argument count and checks it lies in lo..hi (-3015 otherwise).
bool arg_count(Interp& in, int32_t lo, int32_t hi, int32_t* n) {
  uint8_t c = 0;
  if (!vm_fetch_u8(in, &c) || !core_have(in, c)) return false;
  *n = c;
  if (c < lo || c > hi) {
    fail(in, c, ERR_INVALID_ARGUMENT);
    return false;
  }
  return true;
}

// Argument i (0 = first) of n.
const LStr* arg(Interp& in, int32_t n, int32_t i) { return core_value(in, n - 1 - i); }
std::string_view arg_view(Interp& in, int32_t n, int32_t i) { return lstr_view(arg(in, n, i)); }

void push_line(Interp& in, const LStrLine& s) { vm_push_bytes(in, s.text, s.len); }

// ---- searching ------------------------------------------------------------------------

// A group of the last regular-expression match: present, start and length.
bool last_group(Interp& in, int digit, int32_t* start, int32_t* length) {
  const int32_t opts = in.last_search.options;
  if (!(opts & (kSearchRegex | kSearchUnix)) || in.last_search.position <= 0) return false;
  int g = (opts & kSearchUnix) ? (digit == 0 ? 9 : digit - 1) : digit;
#ifdef ZVX_HAVE_REGEX
  const RegexState& st = in.pos_regex;
  if (!(st.group_mask & (1u << g))) return false;
  *start = st.groups[g].start;
  *length = st.groups[g].end - st.groups[g].start;
  return true;
#else
  (void)g, (void)start, (void)length;
  return false;
#endif
}

// The one-argument form: the last match, or one of its groups.
void pos_query(Interp& in) {
  LStrLine query(core_view(in, 0));
  core_drop(in, 1);
  std::string_view s = query.view();
  int32_t start = 1, length = 0, result = 0;
  char c0 = s.empty() ? 0 : upcase(s[0]);
  if (s.empty()) {
    result = in.last_search.length;
  } else if (c0 == 'S') {
    if (s.size() == 1)
      result = in.last_search.position;
    else
      result =
          std::isdigit(static_cast<unsigned char>(s[1])) && last_group(in, s[1] - '0', &start, &length) ? start : 1;
  } else if (std::isdigit(static_cast<unsigned char>(c0))) {
    result = last_group(in, c0 - '0', &start, &length) ? length : 0;
  }
  vm_push_int(in, result);
}

void pos_common(Interp& in, bool forward) {
  int32_t n = 0;
  if (!arg_count(in, 1, 4, &n)) return;
  if (n == 1) {
    pos_query(in);
    return;
  }
  int32_t mask = 0;
  if (n == 4 && (mask = val_parse_options(arg_view(in, n, 3), kSearchOptions)) < 0)
    return fail(in, n, ERR_INVALID_ARGUMENT);
  int32_t start = forward ? 1 : kLastColumn;
  if (n >= 3 && arg(in, n, 2)->len > 0) {
    if (!int_arg(arg(in, n, 2), &start)) return fail(in, n, ERR_INVALID_NUMBER_ARGUMENT);
    if (start < 1) return fail(in, n, ERR_INVALID_ARGUMENT);
  }
  in.last_search.options = mask;
  StrMatch m;
  int32_t p = str_search(in.text, arg_view(in, n, 0), arg_view(in, n, 1), start, forward, mask, &in.pos_regex, &m);
  core_drop(in, n);
  if (p < -1) {  // the engine gave up (break key, no memory)
    if (core_raise_stops(in, p)) return;
    p = 0;
  }
  in.last_search.position = std::max(p, 0);
  in.last_search.length = m.length;
  vm_push_int(in, p > 0 && m.cursor > 0 ? m.cursor : p);
}

}  // namespace

int32_t str_search(TextState& ts, std::string_view needle, std::string_view text, int32_t start, bool forward,
                   int32_t mask, RegexState* rx, StrMatch* m) {
  const bool fold = (mask & kSearchIgnoreCase) != 0;
  *m = StrMatch{};
  if (mask & (kSearchRegex | kSearchUnix)) {
#ifdef ZVX_HAVE_REGEX
    // The engine folds case itself; upper-casing the pattern would change
    // its escapes and classes.
    if (re_compile(*rx, needle, forward ? 1 : -1, fold, (mask & kSearchUnix) != 0) != ERR_OK) return -1;
    int r = re_search(ts.regex_work, *rx, start, reinterpret_cast<const uint8_t*>(text.data()),
                      static_cast<int>(text.size()));
    if (r > 0) {
      m->length = rx->match_length;
      m->cursor = rx->cursor_column;
    }
    return r;
#else
    (void)rx;
    return -1;
#endif
  }
  m->length = static_cast<int32_t>(needle.size());
  LStrLine pattern(needle);  // the folding search wants the pattern upper-cased
  if (fold) lstr_upcase(pattern);
  search_plain_prepare(ts, pattern, forward ? 1 : -1, fold);
  const auto* t = reinterpret_cast<const uint8_t*>(text.data());
  const auto n = static_cast<int32_t>(text.size());
  return forward ? search_plain_forward(ts, start, pattern, t, n) : search_plain_backward(ts, start, pattern, t, n);
}

// pos, lastpos.
void bi_pos(Interp& in) { pos_common(in, true); }
void bi_lastpos(Interp& in) { pos_common(in, false); }

// substr: s, start [, length [, pad]].
void bi_substr(Interp& in) {
  int32_t n = 0;
  if (!arg_count(in, 2, 4, &n)) return;
  char pad = ' ';
  if (n == 4 && arg(in, n, 3)->len > 0) pad = arg_view(in, n, 3)[0];
  int32_t start = 0, length = -1;
  if (!int_arg(arg(in, n, 1), &start)) return fail(in, n, ERR_INVALID_NUMBER_ARGUMENT);
  if (n >= 3 && !int_arg(arg(in, n, 2), &length)) return fail(in, n, ERR_INVALID_NUMBER_ARGUMENT);
  if (start < 1 || start > LSTR_CAP_LINE || (n >= 3 && length < 0)) return fail(in, n, ERR_INVALID_ARGUMENT);
  std::string_view s = arg_view(in, n, 0);
  if (n < 3) length = std::max<int32_t>(0, static_cast<int32_t>(s.size()) - start + 1);
  length = std::min(length, LSTR_CAP_LINE);
  LStrLine r;
  if (static_cast<size_t>(start) <= s.size())
    r.assign(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)));
  while (r.len < length) r.text[r.len++] = pad;
  core_drop(in, n);
  push_line(in, r);
}

// strip: s [, option B/T/L [, char]]; the value stays on top, changed.
void bi_strip(Interp& in) {
  int32_t n = 0;
  if (!arg_count(in, 1, 3, &n)) return;
  char mode = 'B', ch = ' ';
  if (n == 3 && !char_arg(arg_view(in, n, 2), &ch)) return fail(in, n, ERR_INVALID_ARGUMENT);
  if (n >= 2 && val_option_letter(&mode, "BTL", arg_view(in, n, 1)) != ERR_OK) return fail(in, n, ERR_INVALID_ARGUMENT);
  LStrLine s(arg_view(in, n, 0));
  lstr_strip(s, mode, ch, n == 3);  // a named blank leaves tabs alone
  core_drop(in, n);
  push_line(in, s);
}

// center: s, width [, pad].
void bi_center(Interp& in) {
  int32_t n = 0;
  if (!arg_count(in, 2, 3, &n)) return;
  char pad = ' ';
  if (n == 3 && !char_arg(arg_view(in, n, 2), &pad)) return fail(in, n, ERR_INVALID_ARGUMENT);
  int32_t width = 0;
  if (!int_arg(arg(in, n, 1), &width)) return fail(in, n, ERR_INVALID_NUMBER_ARGUMENT);
  std::string_view s = arg_view(in, n, 0);
  const int64_t extra = int64_t{width} - static_cast<int64_t>(s.size());
  LStrLine r;
  if (extra >= 0) {  // pads before and after, cut at 1024
    int64_t before = extra / 2;
    for (int64_t i = 0; i < before && r.len < r.cap; ++i) r.text[r.len++] = pad;
    lstr_append_mem(r, s.data(), static_cast<int32_t>(s.size()), r.cap);
    for (int64_t i = 0; i < extra - before && r.len < r.cap; ++i) r.text[r.len++] = pad;
  } else {
    const int64_t front = -extra / 2, back = -extra - front;
    if (front + back < static_cast<int64_t>(s.size()))
      r.assign(
          s.substr(static_cast<size_t>(front), static_cast<size_t>(static_cast<int64_t>(s.size()) - front - back)));
  }
  core_drop(in, n);
  push_line(in, r);
}

// translate: s [, out [, in [, pad]]]; without tables it upper-cases.
void bi_translate(Interp& in) {
  int32_t n = 0;
  if (!arg_count(in, 1, 4, &n)) return;
  char pad = ' ';
  if (n == 4 && !char_arg(arg_view(in, n, 3), &pad)) return fail(in, n, ERR_INVALID_ARGUMENT);
  LStrLine s(arg_view(in, n, 0)), out, from;
  if (n >= 2) out.assign(arg_view(in, n, 1));
  if (n >= 3) from.assign(arg_view(in, n, 2));
  lstr_translate(s, n >= 2 ? out.ls() : nullptr, n >= 3 ? from.ls() : nullptr, pad);
  core_drop(in, n);
  push_line(in, s);
}

// verify: s, set [, option M [, start]].
void bi_verify(Interp& in) {
  int32_t n = 0;
  if (!arg_count(in, 2, 4, &n)) return;
  int32_t start = 1;
  if (n == 4) {
    if (!int_arg(arg(in, n, 3), &start)) return fail(in, n, ERR_INVALID_NUMBER_ARGUMENT);
    if (start < 1) return fail(in, n, ERR_INVALID_ARGUMENT);
  }
  char opt = 0;
  if (n >= 3 && val_option_letter(&opt, "M", arg_view(in, n, 2)) != ERR_OK) return fail(in, n, ERR_INVALID_ARGUMENT);
  const LStr* s = arg(in, n, 0);
  int32_t r = lstr_verify(s->text, s->len, arg(in, n, 1), opt == 'M', start);
  core_drop(in, n);
  vm_push_int(in, r);
}

// length.
void bi_length(Interp& in) {
  if (!core_have(in, 1)) return;
  int32_t len = core_value(in, 0)->len;
  core_drop(in, 1);
  vm_push_int(in, len);
}

namespace {
void recase(Interp& in, bool up) {
  if (!core_have(in, 1)) return;
  LStrLine s(core_view(in, 0));
  up ? lstr_upcase(s) : lstr_lowcase(s);
  core_drop(in, 1);
  push_line(in, s);
}
}  // namespace

// upcase, lowcase.
void bi_upcase(Interp& in) { recase(in, true); }
void bi_lowcase(Interp& in) { recase(in, false); }

// char_code: the code of a one-character string.
void bi_char_code(Interp& in) {
  if (!core_have(in, 1)) return;
  char c = 0;
  if (!char_arg(core_view(in, 0), &c)) return fail(in, 1, ERR_INVALID_ARGUMENT);
  core_drop(in, 1);
  vm_push_int(in, static_cast<unsigned char>(c));
}

// char_from_code: the character whose code is the low byte of n.
void bi_char_from_code(Interp& in) {
  if (!core_have(in, 1)) return;
  int32_t v = 0;
  if (!int_arg(core_value(in, 0), &v)) return fail(in, 1, ERR_INVALID_NUMBER_ARGUMENT);
  core_drop(in, 1);
  char c = static_cast<char>(v & 0xFF);
  vm_push_bytes(in, &c, 1);
}

// is_number: 1 when v is a decimal number (and adding 1 does not overflow).
void bi_is_number(Interp& in) {
  if (!core_have(in, 1)) return;
  bool t = dec_is_number(core_view(in, 0));
  core_drop(in, 1);
  vm_push_bytes(in, t ? "1" : "0", 1);
}

// is_integer: 1 when v is an integer as lstr_to_long reads one.
void bi_is_integer(Interp& in) {
  if (!core_have(in, 1)) return;
  int32_t v = 0;
  bool t = int_arg(core_value(in, 0), &v);
  core_drop(in, 1);
  vm_push_bytes(in, t ? "1" : "0", 1);
}
