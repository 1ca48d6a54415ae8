// The line lexer: colouring one line, and the cheaper state at its end.
//
// Both scans work against an explicit line end and never write into the
// text, so a line of the full 1024 columns needs no spare byte.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "display/display_state.h"
#include "display/lex_internal.h"
#include "display/lexer.h"

namespace {

inline uint8_t up(uint8_t c) { return static_cast<uint8_t>(std::toupper(c)); }
inline bool is_hex(uint8_t c) { return std::isxdigit(c) != 0; }

// Colours one line or computes its end state in a single pass. p_ walks from 0 to n_, and each
// scanner reads at p_, fills the attributes of what it consumed and moves p_ past it. A string or
// comment left open stores the carried state in state_. A Scan is built for one line and used
// once, through colour or line_state.
class Scan {
 public:
  // cls: the colour classes' slots
  Scan(const LexerDef& lx, const uint16_t* cls, const uint8_t* s, int32_t n, uint16_t* attrs)
      : lx_(lx), s_(s), n_(n), full_(n), attrs_(attrs), cls_(cls) {}

  int colour(int state);
  int line_state(int state);

 private:
  // Writes the attribute of class cls over [from, to). With attrs_ null, as in the state
  // computation, nothing is written, so the same scanners serve both uses.
  void fill(int32_t from, int32_t to, int cls) {
    if (!attrs_ || from >= to) return;
    std::fill(attrs_ + from, attrs_ + to, cls_[cls]);
  }
  uint8_t fold(uint8_t c) const { return lx_.case_sensitive ? c : up(c); }
  // Whether stored text t (len) stands at q; exact, or with the line's
  // characters upper-cased.
  bool text_at(int32_t q, const char* t, int32_t len, bool exact) const {
    // A text that would run past n_ never matches, so nothing is found across the comment column.
    if (len <= 0 || q + len > n_) return false;
    if (exact) return std::memcmp(s_ + q, t, static_cast<size_t>(len)) == 0;
    // Only the line's characters are upper-cased here; t is compared as stored.
    for (int32_t i = 0; i < len; ++i)
      if (up(s_[q + i]) != static_cast<uint8_t>(t[i])) return false;
    return true;
  }
  // The comparison is exact in a case-sensitive lexer or for an entry marked as_given, and
  // upper-cased otherwise.
  bool entry_at(const LexKeyword& k, int32_t q) const {
    return text_at(q, k.text, k.length, lx_.case_sensitive || k.as_given);
  }
  // A preprocessor entry (its first character the lexer's pp character,
  // already seen) whose word stands at q.
  bool pp_word_at(const LexKeyword& k, int32_t q) const {
    // The first character is folded on both sides. q is where the word after the pp character
    // begins, so the rest of the entry is matched there.
    if (k.length < 1 || fold(static_cast<uint8_t>(k.text[0])) != fold(lx_.pp_char)) return false;
    if (k.length == 1) return true;
    return text_at(q, k.text + 1, k.length - 1, lx_.case_sensitive || k.as_given);
  }
  // Without a FOLLOWEDBY set every position passes. With one, the character right after q must be
  // in the set, and a q on the last byte of the line fails.
  bool followed_by_ok(const MlCommentDef& m, int32_t q) const {
    if (!m.has_followedby) return true;
    if (q + 1 >= n_) return false;
    return m.followedby.test(s_[q + 1]);
  }
  // start_col and end_col are 1-based inclusive columns, so position q is column q + 1; e.g.
  // start_col 1 and end_col 1 admit only q 0.
  bool in_cols(const LexKeyword& k, int32_t q) const { return q + 1 >= k.start_col && q + 1 <= k.end_col; }
  // A comment-start entry that may start here.
  bool comment_ok(const LexKeyword& k, int32_t q) const {
    // Non-comment entries always pass. A line comment needs its columns; a multi-line start needs
    // a defined comment number and its FOLLOWEDBY check.
    if (k.kind != kKindComment) return true;
    if (k.comment == 0) return in_cols(k, q);
    return k.comment <= lx_.ml_count && followed_by_ok(lx_.ml[k.comment - 1], q);
  }
  // The depth limit is 7 for comment 1 and 4 for comment 2, one less with MLCKEYWORDS because the
  // keyword mark is added to the state too; e.g. comment 2 with MLCKEYWORDS tops out at 8 + 3 + 1
  // = 12, below the string states 13 and 14.
  int cap(int m) const {
    const int raw = m == 1 ? 7 : 4;
    return lx_.ml[m - 1].mlc_keywords ? raw - 1 : raw;
  }
  // Longest entry of the symbol bucket of s[q] that stands at q; kind 5 only when comments_only.
  const LexKeyword* longest_symbol(int32_t q, bool comments_only) const;
  // 1 when the word after a start delimiter of comment m at q is one of its MLCKEYWORDS.
  int mlc_flag(const MlCommentDef& m, int32_t q) const;
  // Check-first search: the entry matched and where, or -1.
  int check_first(int32_t* where) const;

  void string_scan(int32_t from, int32_t q, bool dq, bool continuing);
  void comment_from(int32_t from, int n, int32_t after);
  void ml_scan(int m, int d, int32_t from, int32_t q);
  void ident();
  void number();
  void symbol();
  void dispatch();

  const LexerDef& lx_;
  const uint8_t* s_;
  int32_t n_;
  const int32_t full_;
  uint16_t* attrs_;
  const uint16_t* cls_;
  int32_t p_ = 0;
  int state_ = 0;
};

// Walks the symbol bucket chosen by the low 7 bits of s[q], placed after the 1500 word buckets. It
// keeps the longest entry that matches and may start here; among equal lengths the first in the
// chain wins.
const LexKeyword* Scan::longest_symbol(int32_t q, bool comments_only) const {
  if (!lx_.keywords) return nullptr;
  const auto& tab = *lx_.keywords;
  const LexKeyword* best = nullptr;
  for (int32_t i = tab.heads[static_cast<size_t>(kLexWordBuckets + (s_[q] & 127))]; i >= 0;) {
    const LexKeyword& k = tab.entries[static_cast<size_t>(i)];
    i = k.next;
    if (comments_only && k.kind != kKindComment) continue;
    if ((!best || k.length > best->length) && entry_at(k, q) && comment_ok(k, q)) best = &k;
  }
  return best;
}

int Scan::mlc_flag(const MlCommentDef& m, int32_t q) const {
  if (!m.mlc_keywords) return 0;
  // The word runs to a blank, a NUL or the end delimiter's first character. Its bucket is the sum
  // of its folded bytes modulo kLexBuckets, unlike the idmap sum used for ordinary words.
  int32_t e = q;
  while (e < n_ && s_[e] != ' ' && s_[e] != 0 && s_[e] != static_cast<uint8_t>(m.end[0])) ++e;
  const int32_t len = e - q;
  // An empty word or one longer than kLexKeywordCap never matches.
  if (len <= 0 || len > kLexKeywordCap) return 0;
  int sum = 0;
  for (int32_t i = q; i < e; ++i) sum += fold(s_[i]);
  const auto& tab = *m.mlc_keywords;
  for (int32_t i = tab.heads[static_cast<size_t>(sum % kLexBuckets)]; i >= 0;) {
    const LexKeyword& k = tab.entries[static_cast<size_t>(i)];
    i = k.next;
    if (k.length == len && text_at(q, k.text, len, lx_.case_sensitive != 0)) return 1;
  }
  return 0;
}

// Tries the entries in order and returns the first that hits.
int Scan::check_first(int32_t* where) const {
  for (int i = 0; i < lx_.checkfirst_count; ++i) {
    const CheckFirstEntry& e = lx_.checkfirst[i];
    // Turns the column range into a 0-based half-open range clipped to the line; e.g. start_col 3
    // and end_col 10 on a 6-byte line give [2, 6).
    const int32_t lo = e.start_col - 1;
    const int32_t hi = std::min<int64_t>(n_, e.end_col);  // exclusive, 0-based
    if (lo >= hi) continue;
    // Kind 1 (CHECKFIRST) needs only the entry's first character anywhere in the range, folded
    // unless the lexer is case sensitive.
    if (e.kind == 1) {
      for (int32_t q = lo; q < hi; ++q) {
        if ((lx_.case_sensitive ? s_[q] : up(s_[q])) == static_cast<uint8_t>(e.text[0])) {
          *where = q;
          return i;
        }
      }
      continue;
    }
    // Kind 2 (LEADING) needs its whole text after nothing but blanks within the range.
    int32_t q = lo;
    while (q < hi && (s_[q] == ' ' || s_[q] == '\t')) ++q;
    if (q + e.length > hi || !text_at(q, e.text, e.length, lx_.case_sensitive != 0)) continue;
    const int32_t after = q + e.length;
    if (after < n_ && lx_.idmap[s_[after]] && lx_.idmap[s_[after - 1]]) continue;  // cut out of a word
    *where = q;
    return i;
  }
  return -1;
}

// from is where the fill starts (the quote, or 0 on a continued line), and q is where scanning
// starts.
void Scan::string_scan(int32_t from, int32_t q, bool dq, bool continuing) {
  const uint32_t s1 = lx_.styles1;
  const bool bs = s1 & (dq ? kStDqBackslash : kStSqBackslash);
  const bool doubles = s1 & (dq ? kStDqDoubles : kStSqDoubles);
  const bool len1 = s1 & (dq ? kStDqLen1 : kStSqLen1);
  const bool ml = s1 & (dq ? kStDqMultiline : kStSqMultiline);
  const bool bsml = s1 & (dq ? kStDqBackslashMl : kStSqBackslashMl);
  const bool term = lx_.styles2 & (dq ? kSt2DqTerminate : kSt2SqTerminate);
  const uint8_t quote = dq ? '"' : '\'';
  const int st = dq ? kStateDqString : kStateSqString;
  bool closed = false, carried = false;
  // A LEN1 literal covers the quote, one character and the closing quote, three bytes clipped to
  // the line, with no scan.
  if (len1 && !continuing) {
    q = std::min(n_, from + 3);
  } else {
    while (q < n_) {
      const uint8_t c = s_[q];
      // A backslash escapes the next byte. On the last byte it carries the string to the next line
      // only under the backslash-continuation style.
      if (bs && c == '\\') {
        if (q + 1 < n_) {
          q += 2;
          continue;
        }
        carried = bsml;
        ++q;
        break;
      }
      if (c == quote) {
        // A doubled quote stands for one quote and does not close the string.
        if (doubles && q + 1 < n_ && s_[q + 1] == quote) {
          q += 2;
          continue;
        }
        ++q;
        closed = true;
        break;
      }
      ++q;
    }
  }
  // Under the REXX hex style, an x or X right after the closing quote belongs to the string.
  if (closed && (s1 & kStRexxHex) && q < n_ && (s_[q] == 'x' || s_[q] == 'X')) ++q;
  // An open string carries its state only when multi-line strings are allowed or a backslash
  // continued it; otherwise the next line starts as text.
  state_ = !closed && !len1 && (ml || carried) ? st : 0;
  if (len1 && continuing) state_ = 0;
  // An open string under the TERMINATE style is drawn as text, not as a string.
  fill(from, q, !closed && term ? kClassText : kClassString);
  p_ = q;
}

// A line comment (n 0) takes the rest of the effective line and ends in state 8. For a multi-line
// comment, a MLCKEYWORDS word right after the delimiter raises the starting depth to 2, which
// ml_scan reads as the keyword mark.
void Scan::comment_from(int32_t from, int n, int32_t after) {
  if (n == 0) {
    fill(from, n_, kClassComment);
    p_ = n_;
    state_ = kStateLineComment;
    return;
  }
  after = std::min(after, n_);
  ml_scan(n, 1 + mlc_flag(lx_.ml[n - 1], after), from, after);
}

void Scan::ml_scan(int m, int d, int32_t from, int32_t q) {
  const MlCommentDef& c = lx_.ml[m - 1];
  int cls = c.colour_class;
  int kw = 0;
  // With MLCKEYWORDS, a d of 2 or more means depth 1 plus the keyword mark, and the comment is
  // drawn in the keyword class.
  if (c.mlc_keywords && d >= 2) {
    cls = kClassKeyword;
    d = 1;
    kw = 1;
  }
  d = std::min(d, cap(m));
  const uint8_t e0 = static_cast<uint8_t>(c.end[0]), s0 = static_cast<uint8_t>(c.start[0]);
  bool closed = false;
  while (q < n_) {
    const uint8_t ch = s_[q];
    // Only bytes equal to the first character of the end or start delimiter are examined further.
    if (ch != e0 && ch != s0) {
      ++q;
      continue;
    }
    // The end delimiter is checked before a nested start. With LASTCHAR it counts only where it
    // ends the effective line.
    if (ch == e0 && text_at(q, c.end, c.end_len, true) && (!c.lastchar || q + c.end_len == n_)) {
      q += c.end_len;
      if (--d == 0) {
        closed = true;
        break;
      }
      continue;
    }
    if (c.nesting && ch == s0 && text_at(q, c.start, c.start_len, true) && followed_by_ok(c, q)) {
      // Nested starts beyond the cap are not counted, so fewer ends close the comment.
      if (d < cap(m)) ++d;
      q += c.start_len;
      continue;
    }
    ++q;
  }
  fill(from, q, cls);
  p_ = q;
  // The carried state is 8 per comment number, plus the depth, plus the keyword mark; e.g. comment
  // 1 open at depth 2 gives 2, and comment 2 at depth 1 with the mark gives 10.
  state_ = closed ? 0 : 8 * (m - 1) + d + kw;
}

void Scan::ident() {
  const int32_t p = p_;
  const uint8_t c = s_[p];
  // A Z'...' literal takes hex digits and blanks up to an optional closing quote and is drawn as a
  // number.
  if ((lx_.styles1 & kStZqHex) && (c == 'Z' || c == 'z') && p + 1 < n_ && s_[p + 1] == '\'') {
    int32_t q = p + 2;
    while (q < n_ && (s_[q] == ' ' || is_hex(s_[q]))) ++q;
    if (q < n_ && s_[q] == '\'') ++q;
    fill(p, q, kClassNumber);
    p_ = q;
    return;
  }
  // A word is the run of bytes with a nonzero idmap value, and the sum of those values picks its
  // bucket.
  int sum = lx_.idmap[c];
  int32_t q = p + 1;
  while (q < n_ && lx_.idmap[s_[q]]) sum += lx_.idmap[s_[q++]];
  // p_ moves past the whole word before the lookup; comment_from may later move it further.
  p_ = q;
  const int32_t len = q - p;
  if (lx_.keywords) {
    const auto& tab = *lx_.keywords;
    for (int32_t i = tab.heads[static_cast<size_t>(sum % kLexWordBuckets)]; i >= 0;) {
      const LexKeyword& k = tab.entries[static_cast<size_t>(i)];
      i = k.next;
      if (k.length != len || !entry_at(k, p)) continue;
      // Kinds other than 5 are drawn in the class of the same number.
      if (k.kind != kKindComment) {
        fill(p, q, k.kind);
        return;
      }
      if (k.comment > 0) {
        // A multi-line start that fails here leaves the search to later entries of the chain.
        if (k.comment > lx_.ml_count || !followed_by_ok(lx_.ml[k.comment - 1], p)) continue;
        comment_from(p, k.comment, p + lx_.ml[k.comment - 1].start_len);
        return;
      }
      // A line-comment word outside its columns is plain text.
      if (in_cols(k, p))
        comment_from(p, 0, q);
      else
        fill(p, q, kClassText);
      return;
    }
  }
  fill(p, q, kClassText);
}

void Scan::number() {
  const uint32_t s1 = lx_.styles1;
  const int32_t p = p_;
  int32_t q = p + 1;
  bool sign_used = false;
  // Under the 0x style the prefix is taken, and no exponent sign may follow inside the hex number.
  if (s_[p] == '0' && (s1 & kStXHex) && q < n_ && (s_[q] == 'x' || s_[q] == 'X')) {
    ++q;
    sign_used = true;  // no exponent sign after 0x
  }
  while (q < n_) {
    const uint8_t c = s_[q];
    // Every hex digit continues the body, so a through f run on after decimal digits. Dots
    // continue it too, and underscores or # do so under their styles.
    if (!(is_hex(c) || c == '.' || (c == '_' && (s1 & kStUnderlineInt)) || (c == '#' && (s1 & kStPoundBase)))) break;
    ++q;
    // One sign may follow an e or E; e.g. 1e-5 reads whole, while in 0x1e+2 the + ends the number.
    if ((c == 'e' || c == 'E') && !sign_used && q < n_ && (s_[q] == '+' || s_[q] == '-')) {
      ++q;
      sign_used = true;
    }
  }
  // Suffixes H, Q and O are each taken once under their style, in that order.
  if ((s1 & kStHexH) && q < n_ && up(s_[q]) == 'H') ++q;
  if ((s1 & kStOctQ) && q < n_ && up(s_[q]) == 'Q') ++q;
  if ((s1 & kStOctO) && q < n_ && up(s_[q]) == 'O') ++q;
  fill(p, q, kClassNumber);
  p_ = q;
}

void Scan::symbol() {
  const int32_t p = p_;
  const LexKeyword* k = longest_symbol(p, false);
  if (!k) {
    // A byte with no matching symbol is one byte of text.
    fill(p, p + 1, kClassText);
    p_ = p + 1;
    return;
  }
  if (k->kind == kKindComment) {
    // A multi-line comment's body begins after its start delimiter, and a line comment's after the
    // matched entry.
    comment_from(p, k->comment, p + (k->comment ? lx_.ml[k->comment - 1].start_len : k->length));
    return;
  }
  fill(p, p + k->length, k->kind);
  p_ = p + k->length;
}

void Scan::dispatch() {
  const uint8_t c = s_[p_];
  const uint32_t s1 = lx_.styles1;
  switch (lx_.handler[c]) {
    case LexHandler::Default:
      fill(p_, p_ + 1, kClassText);
      ++p_;
      return;
    case LexHandler::Ident:
      ident();
      return;
    case LexHandler::Number:
      number();
      return;
    case LexHandler::Dot:
      // A dot followed by a digit starts a number such as .5; any other dot is a symbol.
      if (p_ + 1 < n_ && std::isdigit(s_[p_ + 1]))
        number();
      else
        symbol();
      return;
    case LexHandler::Dollar: {
      // A dollar sign and the hex digits after it form one number.
      int32_t q = p_ + 1;
      while (q < n_ && is_hex(s_[q])) ++q;
      fill(p_, q, kClassNumber);
      p_ = q;
      return;
    }
    case LexHandler::Amp: {
      // &O with octal digits or &H with hex digits, each under its style, is a number; any other
      // ampersand is a symbol.
      const uint8_t l = p_ + 1 < n_ ? up(s_[p_ + 1]) : 0;
      if ((l == 'O' && (s1 & kStAmpOOct)) || (l == 'H' && (s1 & kStAmpHHex))) {
        int32_t q = p_ + 2;
        while (q < n_ && (l == 'H' ? is_hex(s_[q]) : (s_[q] >= '0' && s_[q] <= '7'))) ++q;
        fill(p_, q, kClassNumber);
        p_ = q;
      } else {
        symbol();
      }
      return;
    }
    case LexHandler::Symbol:
      symbol();
      return;
    case LexHandler::DQuote:
      string_scan(p_, p_ + 1, true, false);
      return;
    case LexHandler::SQuote:
      string_scan(p_, p_ + 1, false, false);
      return;
  }
}

int Scan::colour(int state) {
  // From the comment column (1-based) to the end the line is comment, and n_ is cut before it so
  // no scanner reads there; e.g. comment_column 73 on an 80-byte line colours 72..79 and scans
  // 0..71.
  if (lx_.comment_column > 0 && lx_.comment_column <= n_) {
    fill(lx_.comment_column - 1, n_, kClassComment);
    n_ = lx_.comment_column - 1;
  }
  // Bit 3 selects comment 2 and the low three bits give the depth. States 13 and 14 are tested
  // first because they also have bit 3 set.
  const int m = (state & 8) ? 2 : 1;
  const int d = state & 7;
  if (state == kStateDqString || state == kStateSqString) {
    string_scan(0, 0, state == kStateDqString, true);
  } else if (state != 0 && d != 0 && m <= lx_.ml_count) {
    ml_scan(m, d, 0, 0);
  } else {
    int32_t where = 0;
    // CHECKFIRST and LEADING entries are tried only on a line that starts as text.
    const int hit = lx_.checkfirst_count ? check_first(&where) : -1;
    if (hit >= 0 && !lx_.checkfirst[hit].is_ml) {
      // A line comment found this way colours the whole line, including the part past the comment
      // column, and ends the scan.
      fill(0, full_, kClassComment);
      return kStateLineComment;
    }
    if (hit >= 0) {
      const int nc = lx_.checkfirst[hit].ml_number;
      fill(0, where, kClassText);
      comment_from(where, nc, where + lx_.ml[nc - 1].start_len);
    } else {
      int32_t q = 0;
      while (q < n_ && (s_[q] == ' ' || s_[q] == '\t')) ++q;
      fill(0, q, kClassText);
      p_ = q;
      if (lx_.pp_char && p_ < n_ && s_[p_] == lx_.pp_char && lx_.keywords) {
        // The hash starts with the folded pp character and adds the word's idmap values. len
        // counts the pp character plus the word without blanks; e.g. "# include" gives w 2, e 9
        // and len 8, the length of "#include".
        int sum = fold(lx_.pp_char);
        // Blanks may stand between the character and its word: "# include"
        // is "#include".
        int32_t w = p_ + 1;
        while (w < n_ && (s_[w] == ' ' || s_[w] == '\t')) ++w;
        int32_t e = w;
        while (e < n_ && lx_.idmap[s_[e]]) sum += lx_.idmap[s_[e++]];
        const int32_t len = 1 + e - w;
        const auto& tab = *lx_.keywords;
        for (int32_t i = tab.heads[static_cast<size_t>(sum % kLexWordBuckets)]; i >= 0;) {
          const LexKeyword& k = tab.entries[static_cast<size_t>(i)];
          i = k.next;
          if (k.length != len || !pp_word_at(k, w)) continue;
          if (k.kind == kKindComment && k.comment > 0 && k.comment <= lx_.ml_count) {
            // A comment start found here begins at the pp character itself.
            comment_from(p_, k.comment, p_ + lx_.ml[k.comment - 1].start_len);
          } else if (k.kind == kKindComment && k.comment == 0 && in_cols(k, p_)) {
            comment_from(p_, 0, e);
          } else {
            // A matched entry covers the pp character, the blanks and the word. When nothing
            // matches, p_ stays at the pp character for the main loop.
            fill(p_, e, k.kind == kKindComment ? kClassText : k.kind);
            p_ = e;
          }
          break;
        }
      }
      // With line numbers on, the digits at p_ (after leading blanks or a preprocessor word) are
      // drawn as a line number.
      if (lx_.styles1 & kStLineNum) {
        int32_t e = p_;
        while (e < n_ && s_[e] >= '0' && s_[e] <= '9') ++e;
        fill(p_, e, kClassLineNum);
        p_ = e;
      }
    }
  }
  while (p_ < n_) {
    // NUL bytes are drawn as text one at a time without going through the handlers.
    if (s_[p_] == 0) {
      fill(p_, p_ + 1, kClassText);
      ++p_;
      continue;
    }
    dispatch();
  }
  // state_ stays 0 unless a string or comment left open set it.
  return state_;
}

int Scan::line_state(int state) {
  if (lx_.comment_column > 0 && lx_.comment_column <= n_) n_ = lx_.comment_column - 1;
  // Without multi-line comments the end state is 0 in every case, continued strings included.
  if (lx_.ml_count == 0) return 0;
  int m = 1, d = 0, kw = 0;
  if (state == kStateDqString || state == kStateSqString) {
    string_scan(0, 0, state == kStateDqString, true);
    // A string still open carries its state. A closed one leaves p_ after it, and scanning goes on
    // as text.
    if (state_) return state_;
  } else if (state != 0 && (state & 7) != 0 && ((state & 8) ? 2 : 1) <= lx_.ml_count) {
    m = (state & 8) ? 2 : 1;
    d = state & 7;
    // This decodes as ml_scan does: with MLCKEYWORDS, a depth above 1 is depth 1 with the keyword
    // mark.
    if (lx_.ml[m - 1].mlc_keywords && d > 1) {
      d = 1;
      kw = 1;
    }
    d = std::min(d, cap(m));
  } else if (lx_.checkfirst_count) {
    int32_t where = 0;
    const int hit = check_first(&where);
    if (hit >= 0) {
      const CheckFirstEntry& e = lx_.checkfirst[hit];
      // A line comment from CHECKFIRST or LEADING ends the line in state 0.
      if (!e.is_ml) return 0;
      m = e.ml_number;
      p_ = std::min(n_, where + lx_.ml[m - 1].start_len);
      d = 1;
      kw = mlc_flag(lx_.ml[m - 1], p_);
    }
  }
  // d 0 means text and any other value the inside of comment m; the loop ends only by a return.
  for (;;) {
    if (d == 0) {
      // Text: only characters that may start a comment or a string matter.
      while (p_ < n_ && !lx_.char_flags[s_[p_]]) ++p_;
      if (p_ >= n_) return 0;
      const uint8_t c = s_[p_];
      const LexHandler h = lx_.handler[c];
      // Here a string starts only at a quote of an enabled string style whose handler is a quote.
      if ((lx_.char_flags[c] & kCfQuote) && (h == LexHandler::DQuote || h == LexHandler::SQuote)) {
        string_scan(p_, p_ + 1, h == LexHandler::DQuote, false);
        if (state_) return state_;
        continue;
      }
      // A non-identifier byte can only start a comment symbol. A line comment ends the line in
      // state 0; a multi-line one is entered at depth 1 after its start delimiter.
      if (!lx_.idmap[c]) {
        const LexKeyword* k = longest_symbol(p_, true);
        if (!k) {
          ++p_;
          continue;
        }
        if (k->comment == 0) return 0;
        m = k->comment;
        p_ = std::min(n_, p_ + lx_.ml[m - 1].start_len);
        d = 1;
        kw = mlc_flag(lx_.ml[m - 1], p_);
        continue;
      }
      // The skip above can stop inside a word. Only a word starting at p_ is looked up, and only
      // line-comment words within their columns count.
      const bool word_start = p_ == 0 || !lx_.idmap[s_[p_ - 1]];
      int32_t e = p_ + 1;
      int sum = lx_.idmap[c];
      while (e < n_ && lx_.idmap[s_[e]]) sum += lx_.idmap[s_[e++]];
      if (word_start && lx_.keywords) {
        const auto& tab = *lx_.keywords;
        for (int32_t i = tab.heads[static_cast<size_t>(sum % kLexWordBuckets)]; i >= 0;) {
          const LexKeyword& k = tab.entries[static_cast<size_t>(i)];
          i = k.next;
          if (k.kind == kKindComment && k.comment == 0 && k.length == e - p_ && entry_at(k, p_) && in_cols(k, p_))
            return 0;
        }
      }
      p_ = word_start ? e : p_ + 1;
      continue;
    }
    // Inside comment m.
    const MlCommentDef& c = lx_.ml[m - 1];
    const uint8_t e0 = static_cast<uint8_t>(c.end[0]), s0 = static_cast<uint8_t>(c.start[0]);
    for (;;) {
      // memchr finds the end delimiter's next first byte and, for a nesting comment, the start's,
      // taking whichever comes first. With neither, the line ends inside the comment and its state
      // is returned.
      const uint8_t* hit = static_cast<const uint8_t*>(std::memchr(s_ + p_, e0, static_cast<size_t>(n_ - p_)));
      if (c.nesting && s0 != e0) {
        const uint8_t* hs = static_cast<const uint8_t*>(std::memchr(s_ + p_, s0, static_cast<size_t>(n_ - p_)));
        if (hs && (!hit || hs < hit)) hit = hs;
      }
      if (!hit) return 8 * (m - 1) + d + kw;
      p_ = static_cast<int32_t>(hit - s_);
      if (*hit == e0 && text_at(p_, c.end, c.end_len, true) && (!c.lastchar || p_ + c.end_len == n_)) {
        p_ += c.end_len;
        // Closing the outermost level drops the keyword mark and returns to text after the
        // delimiter.
        if (--d == 0) {
          kw = 0;
          break;
        }
        continue;
      }
      if (c.nesting && *hit == s0 && text_at(p_, c.start, c.start_len, true) && followed_by_ok(c, p_)) {
        if (d < cap(m)) ++d;
        p_ += c.start_len;
        continue;
      }
      ++p_;
    }
  }
}

}  // namespace

// Gives the same limit as Scan::cap: 7 for comment 1, 4 for comment 2, one less with MLCKEYWORDS.
int lex_depth_cap(const LexerDef& lx, int m) {
  const int raw = m == 1 ? 7 : 4;
  return lx.ml[m - 1].mlc_keywords ? raw - 1 : raw;
}

// Sets the current lexer without parsing it, so the caller must already have parsed it.
void lex_select_parsed(DisplayState& ds, LexerDef* lexer) { ds.lexer = lexer; }

// A null lexer clears the current one; any other is parsed first if pending.
void lex_select(DisplayState& ds, LexerDef* lexer) {
  if (lexer) lex_parse(ds, lexer);
  ds.lexer = lexer;
}

LexerDef* lex_current(DisplayState& ds) { return ds.lexer; }

int lex_colour_line(DisplayState& ds, const uint8_t* text, int32_t length, uint16_t* attrs, int start_state) {
  if (length < 0) length = 0;
  if (!ds.lexer) {
    // Without a current lexer the whole line is text and the end state is 0.
    if (attrs) std::fill(attrs, attrs + length, lex_class_attrs(ds)[kClassText]);
    return 0;
  }
  // Only the low 4 bits of start_state are used, the width of the carried state.
  return Scan(*ds.lexer, lex_class_attrs(ds), text, length, attrs).colour(start_state & 15);
}

int lex_line_state(DisplayState& ds, LexerDef* lexer, const uint8_t* text, int32_t length, int start_state) {
  // Makes the lexer current as a side effect. With null attrs, nothing is drawn.
  lex_select(ds, lexer);
  if (!lexer) return 0;
  if (length < 0) length = 0;
  return Scan(*lexer, lex_class_attrs(ds), text, length, nullptr).line_state(start_state & 15);
}
