// Counted strings: one table of cases per group of operations, plus the
// edges that catch faults (capacity cuts, positions outside the string, NUL
// bytes inside, the most negative integer, malformed varints).
#include "base/lstr.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/messages.h"

// The fuzz target's checks, run over its saved corpus as an ordinary test.
#define LLVMFuzzerTestOneInput fuzz_lstr_fields_one_input
#include "fuzz/lstr_fields.cpp"
#undef LLVMFuzzerTestOneInput

#include "corpus.h"

namespace {

using namespace std::string_literals;

// Builds a line-capacity string from a view, so test strings can carry NUL bytes.
LStrLine L(std::string_view s) { return LStrLine(s); }
// Goes through view(), so embedded NULs survive into the comparison.
std::string S(const LStr* s) { return std::string(s->view()); }

// A small buffer followed by a guard, to show that a write stays inside the capacity.
template <int32_t Cap>
struct Guarded {
  LStrBuf<Cap> s;
  char guard[16];
  // Fills the guard with 0x5A; intact() reports whether any of those 16 bytes changed after a
  // write to s.
  Guarded() { std::memset(guard, 0x5A, sizeof guard); }
  bool intact() const {
    for (char c : guard)
      if (c != 0x5A) return false;
    return true;
  }
};

// ---------------------------------------------------------------------------
// Building, copying and converting

TEST(LStrBuild, CopyAndAppendCutAtCapacity) {
  struct Case {
    const char* what;
    std::string dst, src;
    int32_t cap;
    bool append;
    std::string want;
  };
  // Copy replaces dst with src cut at cap; append adds what fits, so "ab" plus "cdef" under cap 5
  // gives "abcde". A dst already at or over cap stays as it is: 6 bytes under cap 4 are not cut
  // back.
  const std::vector<Case> cases = {
      {"copy fits", "old", "abc", 10, false, "abc"},     {"copy cut", "old", "abcdef", 4, false, "abcd"},
      {"copy zero cap", "old", "abc", 0, false, ""},     {"copy NUL inside", "", "a\0b"s, 10, false, "a\0b"s},
      {"append fits", "ab", "cd", 10, true, "abcd"},     {"append cut", "ab", "cdef", 5, true, "abcde"},
      {"append at cap", "abcde", "x", 5, true, "abcde"}, {"append past cap", "abcdef", "x", 4, true, "abcdef"},
      {"append NUL", "a", "\0"s, 10, true, "a\0"s},
  };
  for (const Case& c : cases) {
    LStrLine d = L(c.dst);
    LStrLine s = L(c.src);
    if (c.append)
      lstr_append(d, s, c.cap);
    else
      lstr_copy(d, s, c.cap);
    EXPECT_EQ(S(d), c.want) << c.what;
  }
}

TEST(LStrBuild, AppendCstrIsAllOrNothingWhileAppendCuts) {
  LStrLine d;
  d.assign(std::string(1020, 'x'));
  // The C-string append refuses the whole tail when it does not fit, whereas lstr_append below
  // takes 4 of the 5 bytes.
  lstr_append_cstr(d, "12345", LSTR_CAP_LINE);
  EXPECT_EQ(d.len, 1020);  // 1020 + 5 > 1024: unchanged
  lstr_append_cstr(d, "1234", LSTR_CAP_LINE);
  EXPECT_EQ(d.len, 1024);  // exactly fits

  d.assign(std::string(1020, 'x'));
  LStrLine five = L("12345");
  lstr_append(d, five, LSTR_CAP_LINE);
  EXPECT_EQ(d.len, 1024);
  EXPECT_EQ(d.view().substr(1020), "1234");

  LStrLine m = L("ab");
  // The last argument is the capacity: "ab" plus "cdef" under 4 keeps "abcd".
  lstr_append_mem(m, "cdef", 4, 4);
  EXPECT_EQ(S(m), "abcd");
}

TEST(LStrBuild, SetFromMemoryAndCstr) {
  LStrLine d;
  // Length 4 under capacity 3 keeps "a\0b"; the embedded NUL counts as a byte.
  lstr_set_mem(d, "a\0bc", 4, 3);
  EXPECT_EQ(S(d), "a\0b"s);
  // A negative length sets the empty string.
  lstr_set_mem(d, "xyz", -1, 10);
  EXPECT_EQ(S(d), "");
  lstr_set_cstr(d, "hello");
  EXPECT_EQ(S(d), "hello");
  // The limit cuts "hello" to "hel", while "hi" under the same limit stays whole.
  lstr_set_cstr_max(d, "hello", 3);
  EXPECT_EQ(S(d), "hel");
  lstr_set_cstr_max(d, "hi", 3);
  EXPECT_EQ(S(d), "hi");

  LStrLine u = L("ab");
  // Appends what fits under 4: "ab" takes "cd"; once full, nothing more is added.
  lstr_append_cstr_upto(u, "cdefg", 4);
  EXPECT_EQ(S(u), "abcd");
  lstr_append_cstr_upto(u, "xyz", 4);
  EXPECT_EQ(S(u), "abcd");
}

TEST(LStrBuild, ToCstrAlwaysTerminates) {
  char buf[4];
  LStrLine s = L("abcdef");
  // n counts the terminator, so at most n - 1 bytes are copied.
  EXPECT_STREQ(lstr_to_cstr(buf, s, 4), "abc");
  LStrLine t = L("ab");
  EXPECT_STREQ(lstr_to_cstr(buf, t, 4), "ab");
  LStrLine exact = L("abcd");
  EXPECT_STREQ(lstr_to_cstr(buf, exact, 4), "abc");  // length == n: first n - 1

  LStrBuf<1100> big;
  big.assign(std::string(1100, 'q'));
  char line[LSTR_CAP_LINE + 1];
  // 1100 bytes into a 1025-byte buffer keep 1024 characters, and the buffer itself comes back.
  const char* c = lstr_to_cstr(line, big, sizeof line);
  EXPECT_EQ(std::strlen(c), 1024u);
  EXPECT_EQ(c, line);
}

TEST(LStrBuild, ToLongFollowsTheGrammar) {
  struct Case {
    std::string text;
    int32_t value;
    int32_t error;
  };
  // Spaces and tabs may surround the number and spaces may follow a sign; only decimal digits
  // count, and anything else, an empty text or a lone sign included, is an error with value 0.
  // Values wrap modulo 2^32: 4294967297 is 2^32 + 1, giving 1.
  const std::vector<Case> cases = {
      {" - 12 ", -12, 0},
      {"12a", 0, 1},
      {"", 0, 1},
      {"+", 0, 1},
      {"1 2", 0, 1},
      {"  +7\t", 7, 0},
      {"\t", 0, 1},
      {"-", 0, 1},
      {"- ", 0, 1},
      {"0", 0, 0},
      {"0x1", 0, 1},
      {"--1", 0, 1},
      {"-2147483648", INT32_MIN, 0},
      {"2147483647", INT32_MAX, 0},
      {"4294967297", 1, 0},  // wraps modulo 2^32
      {"1\0"s, 0, 1},        // a NUL is not a blank
  };
  for (const Case& c : cases) {
    // Starting the flag at the opposite of the expected result proves the call writes it either
    // way.
    bool not_number = c.error == 0;  // the opposite of what it must say
    LStrLine s = L(c.text);
    EXPECT_EQ(lstr_to_long(s, &not_number), c.value) << '"' << c.text << '"';
    EXPECT_EQ(not_number, c.error != 0) << '"' << c.text << '"';
  }
}

TEST(LStrBuild, FromIntIncludingTheMostNegative) {
  struct Case {
    int32_t v;
    const char* want;
  };
  for (Case c : {Case{0, "0"}, Case{7, "7"}, Case{-7, "-7"}, Case{1000, "1000"}, Case{INT32_MAX, "2147483647"},
                 Case{INT32_MIN, "-2147483648"}}) {
    // Eleven bytes hold "-2147483648" exactly; the returned length must match the text, and the
    // second conversion must give the same digits.
    LStrBuf<11> d;
    EXPECT_EQ(lstr_from_int(c.v, d), static_cast<int32_t>(std::strlen(c.want)));
    EXPECT_EQ(S(d), c.want);
    LStrBuf<11> u;
    lstr_from_int_u(c.v, u);
    EXPECT_EQ(S(u), c.want);
  }
  LStrLine w;
  // The width pads on the left with blanks; a number longer than the width is not cut.
  lstr_from_int_width(w, 5, -42);
  EXPECT_EQ(S(w), "  -42");
  lstr_from_int_width(w, 2, 12345);
  EXPECT_EQ(S(w), "12345");  // not cut
}

// ---------------------------------------------------------------------------
// Substrings and editing in place

TEST(LStrEdit, Substr) {
  struct Case {
    std::string src;
    int32_t start, count, cap;
    std::string want;
  };
  // Positions count from 1. A start below 1 or past the end gives the empty string, a count of -1
  // takes the rest, a count running past the end stops there, and the result is cut at cap: start
  // 1, count 6 under cap 4 gives "abcd".
  const std::vector<Case> cases = {
      {"abcdef", 2, 3, 100, "bcd"}, {"abcdef", 7, 1, 100, ""},      {"abcdef", 0, 2, 100, ""},
      {"abcdef", -3, 2, 100, ""},   {"abcdef", 3, -1, 100, "cdef"}, {"abcdef", 4, 99, 100, "def"},
      {"abcdef", 1, 6, 4, "abcd"},  {"abcdef", 6, 1, 100, "f"},     {"a\0b"s, 2, 2, 100, "\0b"s},
      {"", 1, 1, 100, ""},          {"abc", 1, 0, 100, ""},
  };
  for (const Case& c : cases) {
    LStrLine src = L(c.src);
    LStrLine dst = L("junk");
    lstr_substr(dst, src, c.start, c.count, c.cap);
    EXPECT_EQ(S(dst), c.want) << c.src << " " << c.start << " " << c.count;
  }
  LStrLine same = L("abcdef");
  // Source and destination may be the same string.
  lstr_substr(same, same, 3, 2, 100);  // in place
  EXPECT_EQ(S(same), "cd");
}

TEST(LStrEdit, Delete) {
  struct Case {
    std::string s;
    int32_t start, count;
    std::string want;
  };
  // From a start inside the string at most the bytes up to its end go, so INT32_MAX from 2 leaves
  // "a"; a start of 0 or past the end, or a count of 0 or -1, leaves the string unchanged.
  const std::vector<Case> cases = {
      {"abcdef", 5, 10, "abcd"},  {"abc", 4, 1, "abc"},        {"abcdef", 2, 2, "adef"},
      {"abcdef", 0, 2, "abcdef"}, {"abcdef", 2, -1, "abcdef"}, {"abcdef", 1, 6, ""},
      {"abcdef", 6, 1, "abcde"},  {"abcdef", 3, 0, "abcdef"},  {"abcdef", 2, INT32_MAX, "a"},
  };
  for (const Case& c : cases) {
    LStrLine s = L(c.s);
    lstr_delete(s, c.start, c.count);
    EXPECT_EQ(S(s), c.want) << c.s << " " << c.start << " " << c.count;
  }
}

TEST(LStrEdit, PutField) {
  struct Case {
    const char* what;
    std::string dst, src;
    int32_t insert, width, src_col, col, cap;
    std::string want;
    int32_t overflow;
  };
  // Columns count from 1. The field takes width bytes of src from src_col, padded with blanks when
  // src runs out, so "abcd" from 3 gives "cd" and two blanks. With insert 0 it overlays dst at
  // col, padding dst with blanks to reach it; with insert 1 it pushes the rest right. Bytes that
  // would pass cap are dropped and set overflow to -1.
  const std::vector<Case> cases = {
      {"overlay past the end pads with blanks", "xxxx", "abc", 0, 3, 1, 8, 1024, "xxxx   abc", 0},
      {"overlay inside", "abcdef", "XY", 0, 2, 1, 2, 1024, "aXYdef", 0},
      {"overlay grows the line", "abcdef", "XYZ", 0, 3, 1, 5, 1024, "abcdXYZ", 0},
      {"insert inside", "abcdef", "XY", 1, 2, 1, 3, 1024, "abXYcdef", 0},
      {"insert at a full line cuts the tail", "0123456789", "abc", 1, 3, 1, 2, 10, "0abc123456", -1},
      {"source shorter than its column", "abcdef", "ab", 0, 3, 5, 2, 1024, "a   ef", 0},
      {"source runs out inside the field", "abcdef", "abcd", 0, 4, 3, 1, 1024, "cd  ef", 0},
      {"field cut at the capacity", "abc", "WXYZ", 0, 4, 1, 4, 5, "abcWX", -1},
      {"column just past the capacity", "abc", "WXYZ", 0, 4, 1, 6, 5, "abc  ", -1},
      {"zero width pads only", "ab", "XY", 0, 0, 1, 5, 1024, "ab  ", 0},
  };
  for (const Case& c : cases) {
    LStrLine dst = L(c.dst);
    LStrLine src = L(c.src);
    // The fourth member is the overflow flag, starting clear.
    LStrField field{c.insert, c.width, c.src_col, 0};
    lstr_put_field(src, dst, c.col, c.cap, field);
    EXPECT_EQ(S(dst), c.want) << c.what;
    EXPECT_EQ(field.overflow, c.overflow) << c.what;
  }
}

TEST(LStrEdit, PutFieldNeverWritesPastTheCapacity) {
  // A column far beyond the capacity (from a block selection) must not write
  // blanks or a field past the buffer.
  Guarded<10> g;
  // Column 40 is far past the 10-byte capacity: nothing is written, overflow is set, and the guard
  // stays intact.
  g.s.assign("abc");
  LStrLine src = L("field");
  LStrField field{0, 5, 1, 0};
  lstr_put_field(src, g.s, 40, 10, field);
  EXPECT_EQ(S(g.s), "abc");
  EXPECT_EQ(field.overflow, -1);
  EXPECT_TRUE(g.intact());

  // Width 50 inserted at column 3 of a full 10-byte line gives "01", then "field" padded with
  // blanks up to 10; the pushed-out tail is lost.
  field = {1, 50, 1, 0};
  g.s.assign("0123456789");
  lstr_put_field(src, g.s, 3, 10, field);
  EXPECT_EQ(S(g.s), "01field   ");
  EXPECT_EQ(field.overflow, -1);
  EXPECT_TRUE(g.intact());

  field = {1, -4, 1, 0};  // a negative width puts nothing
  g.s.assign("abc");
  lstr_put_field(src, g.s, 2, 10, field);
  EXPECT_EQ(S(g.s), "abc");
  EXPECT_TRUE(g.intact());
}

TEST(LStrEdit, PutFieldNeverClearsOverflow) {
  LStrLine dst = L("abc");
  LStrLine src = L("x");
  // Starts with overflow already -1 and a field that fits; the call must not reset the flag.
  LStrField field{0, 1, 1, -1};
  lstr_put_field(src, dst, 1, 1024, field);
  EXPECT_EQ(field.overflow, -1);
}

TEST(LStrEdit, PadLeft) {
  LStrLine s = L("ab");
  // Pads on the left up to the width; a string already that long is unchanged, and an empty one
  // becomes all pad.
  lstr_pad_left(s, 5, '0');
  EXPECT_EQ(S(s), "000ab");
  lstr_pad_left_blank(s, 3);
  EXPECT_EQ(S(s), "000ab");
  LStrLine e;
  lstr_pad_left_blank(e, 2);
  EXPECT_EQ(S(e), "  ");
}

TEST(LStrEdit, StripAndTheExactFlag) {
  struct Case {
    std::string s;
    char mode, ch;
    std::string want;
  };
  // Mode L strips the front, T the back, B and Z both ends. Stripping ' ' also removes tabs, while
  // any other character removes only itself, so "\tx\t" with 'x' stays. A string of nothing but
  // the character becomes empty, and NUL can be the character stripped.
  const std::vector<Case> cases = {
      {"\t x \t", 'B', ' ', "x"}, {"  x  ", 'L', ' ', "x  "},   {"  x  ", 'T', ' ', "  x"},
      {"xxxx", 'B', 'x', ""},     {"\tx\t", 'B', 'x', "\tx\t"}, {"--a-b--", 'Z', '-', "a-b"},
      {"", 'B', ' ', ""},         {"\0\0a\0"s, 'B', '\0', "a"},
  };
  for (const Case& c : cases) {
    LStrLine s = L(c.s);
    lstr_strip(s, c.mode, c.ch);
    EXPECT_EQ(S(s), c.want) << c.s << " " << c.mode;
  }
  LStrLine s = L("\t x \t");
  // With the exact flag set, ' ' removes only spaces, so tabs at both ends keep the string whole;
  // the next call without the flag strips it to "x".
  lstr_strip(s, 'B', ' ', true);
  EXPECT_EQ(S(s), "\t x \t");
  lstr_strip(s, 'B', ' ');
  EXPECT_EQ(S(s), "x");
}

TEST(LStrEdit, Translate) {
  // A byte found at index i of in becomes byte i of out; a byte not in in stays, and an index past
  // the end of out gives the default character.
  LStrLine out = L("ABC");
  LStrLine out2 = L("AB");
  LStrLine in = L("abc");
  LStrLine s = L("abcd");
  lstr_translate(s, out, in, '*');
  EXPECT_EQ(S(s), "ABCd");  // d is not in the input table
  s.assign("abcd");
  lstr_translate(s, out2, in, '*');
  EXPECT_EQ(S(s), "AB*d");  // c's index is past the output table
  s.assign("\x01\x02z");
  LStrLine xyz = L("xyz");
  lstr_translate(s, xyz, nullptr, '#');
  EXPECT_EQ(S(s), "yz#");  // index is the byte's code
  s.assign("abz!");
  lstr_translate(s, nullptr, in, '#');
  EXPECT_EQ(S(s), "ABz!");  // without out: upper-cased
}

TEST(LStrEdit, CaseChangesAsciiLettersOnly) {
  LStrLine s = L("aZ\xE9\xC9 1\0q"s);
  lstr_upcase(s);
  EXPECT_EQ(S(s), "AZ\xE9\xC9 1\0Q"s);
  lstr_lowcase(s);
  EXPECT_EQ(S(s), "az\xE9\xC9 1\0q"s);
}

// The one case change behind strings, selections and the case built-ins:
// the bytes next to the letter ranges, 8-bit letters of Latin-1 and NUL stay.
TEST(MemChangeCase, ChangesAsciiLettersOnlyInEachMode) {
  // "@[`{" are the bytes just before and after the two letter ranges, which must not change in any
  // mode.
  struct Case {
    std::string in;
    CaseChange how;
    std::string want;
  } cases[] = {
      {"", CaseChange::Upper, ""},
      {"az AZ 09", CaseChange::Upper, "AZ AZ 09"},
      {"az AZ 09", CaseChange::Lower, "az az 09"},
      {"aZ mIxEd", CaseChange::Toggle, "Az MiXeD"},
      {"@[`{", CaseChange::Upper, "@[`{"},
      {"@[`{", CaseChange::Lower, "@[`{"},
      {"@[`{", CaseChange::Toggle, "@[`{"},
      {"\xE9\xC9\xFF\x80\xE1\xC1", CaseChange::Upper, "\xE9\xC9\xFF\x80\xE1\xC1"},
      {"\xE9\xC9\xFF\x80\xE1\xC1", CaseChange::Lower, "\xE9\xC9\xFF\x80\xE1\xC1"},
      {"\xE9\xC9\xFF\x80\xE1\xC1", CaseChange::Toggle, "\xE9\xC9\xFF\x80\xE1\xC1"},
      {"a\0b"s, CaseChange::Upper, "A\0B"s},
      {"a\0B"s, CaseChange::Toggle, "A\0b"s},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    mem_change_case(s.data(), s.size(), c.how);
    EXPECT_EQ(s, c.want) << "mode " << static_cast<char>(c.how) << " of \"" << c.in << '"';
  }
}

// Checks all 256 byte values against the ASCII letter ranges directly.
TEST(MemChangeCase, EveryByteValue) {
  std::string all(256, '\0');
  for (int b = 0; b < 256; ++b) all[static_cast<size_t>(b)] = static_cast<char>(b);
  std::string toggled = all;
  mem_change_case(toggled.data(), toggled.size(), CaseChange::Toggle);
  std::string upper = all, lower = all;
  mem_change_case(upper.data(), upper.size(), CaseChange::Upper);
  mem_change_case(lower.data(), lower.size(), CaseChange::Lower);
  int changed = 0;
  for (int b = 0; b < 256; ++b) {
    const bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    const size_t i = static_cast<size_t>(b);
    changed += toggled[i] != all[i];
    EXPECT_EQ(toggled[i] != all[i], letter) << "byte " << b;
    // Upper must equal the toggled byte only for lower-case letters, Lower only for upper-case
    // ones; every other byte stays.
    EXPECT_EQ(upper[i], letter && b >= 'a' ? toggled[i] : all[i]) << "byte " << b;
    EXPECT_EQ(lower[i], letter && b <= 'Z' ? toggled[i] : all[i]) << "byte " << b;
  }
  // 26 upper-case plus 26 lower-case letters.
  EXPECT_EQ(changed, 52);
  mem_change_case(toggled.data(), toggled.size(), CaseChange::Toggle);
  EXPECT_EQ(toggled, all) << "toggling twice gives the bytes back";
}

// ---------------------------------------------------------------------------
// Comparisons

TEST(LStrCompare, CmpByLengthAndByte) {
  struct Case {
    std::string a, b;
    int32_t want;
  };
  // Bytes are compared first, as unsigned, and the first difference is returned: "\xFF" against
  // "a" gives 0xFF - 'a', and "b" against "abc" gives 1 before lengths matter. When one string is
  // a prefix of the other, the shorter gives -1 and the longer 1.
  const std::vector<Case> cases = {
      {"ab", "abc", -1},         {"abc", "ab", 1},          {"abd", "abc", 1},      {"", "", 0},      {"abc", "abc", 0},
      {"\xFF", "a", 0xFF - 'a'}, {"a", "\xFF", 'a' - 0xFF}, {"a\0b"s, "a\0c"s, -1}, {"a\0"s, "a", 1}, {"b", "abc", 1},
  };
  for (const Case& c : cases) {
    LStrLine a = L(c.a), b = L(c.b);
    EXPECT_EQ(lstr_cmp(a, b), c.want) << c.a << " / " << c.b;
    EXPECT_EQ(lstr_eq(a, b), c.want == 0 ? 1 : 0);
    // A C string cannot carry an embedded NUL, so those cases skip the C-string comparison.
    if (c.b.find('\0') == std::string::npos) {
      EXPECT_EQ(lstr_cmp_cstr(a, c.b.c_str()), c.want) << c.a << " / " << c.b;
    }
  }
}

TEST(LStrCompare, CaseInsensitiveAndMemory) {
  // Folding covers ASCII letters only, and a difference in length or count is unequal.
  LStrLine a = L("Hello"), b = L("hELLO"), c = L("Hell");
  EXPECT_EQ(lstr_ieq(a, b), 1);
  EXPECT_EQ(lstr_ieq(a, c), 0);
  EXPECT_EQ(lstr_ieq_cstr(a, "HELLO"), 1);
  EXPECT_EQ(lstr_ieq_cstr(a, "HELLOX"), 0);
  EXPECT_EQ(lstr_eq_mem(a, "Hello", 5), 1);
  EXPECT_EQ(lstr_eq_mem(a, "hello", 5), 0);
  EXPECT_EQ(lstr_ieq_mem(a, "hello", 5), 1);
  EXPECT_EQ(lstr_ieq_mem(a, "hello", 4), 0);
  LStrLine hi = L("\xE9"), lo = L("\xC9");
  EXPECT_EQ(lstr_ieq(hi, lo), 0);  // only ASCII letters fold
}

TEST(LStrCompare, PrefixApplyRestoresTheLength) {
  LStrLine a = L("Hello world"), b = L("hello"), longer = L("Hello world!");
  // Compares only the first b.len bytes of a with the given function, then restores a's length to
  // 11; a longer b never matches.
  EXPECT_EQ(lstr_prefix_apply(a, b, lstr_ieq), 1);
  EXPECT_EQ(lstr_prefix_apply(a, b, lstr_eq), 0);
  EXPECT_EQ(a.len, 11);
  EXPECT_EQ(lstr_prefix_apply(a, longer, lstr_ieq), 0);
}

TEST(LStrCompare, MemCompare) {
  // Returns the difference of the first differing bytes, read as unsigned, so 0x80 - 0x01 is 0x7F;
  // a count of 0 compares nothing.
  EXPECT_EQ(mem_compare("abc", "abd", 3), 'c' - 'd');
  EXPECT_EQ(mem_compare("abc", "abd", 2), 0);
  EXPECT_EQ(mem_compare("x", "y", 0), 0);
  EXPECT_EQ(mem_compare("\x80", "\x01", 1), 0x7F);
}

// ---------------------------------------------------------------------------
// Words, tokens and fields

TEST(LStrWords, WordAt) {
  struct Case {
    std::string src;
    int32_t start;
    std::string word;
    int32_t next;
  };
  // The start counts from 1 and may fall inside a word, as 4 in "  ab  cd" gives "b". The result
  // is the position of the next word, or 0 when none follows or the start is outside the string;
  // tabs separate words like spaces, NUL does not.
  const std::vector<Case> cases = {
      {"  ab  cd", 1, "ab", 7}, {"  ab  cd", 7, "cd", 0},   {"  ab  cd", 4, "b", 7}, {"ab\tcd", 1, "ab", 4},
      {"ab", 0, "", 0},         {"ab", -1, "", 0},          {"ab", 3, "", 0},        {"   ", 1, "", 0},
      {"ab  ", 1, "ab", 0},     {"a\0b c"s, 1, "a\0b"s, 5},
  };
  for (const Case& c : cases) {
    LStrLine src = L(c.src);
    LStrLine dst = L("junk");
    EXPECT_EQ(lstr_word_at(c.start, src, dst), c.next) << c.src << " @" << c.start;
    EXPECT_EQ(S(dst), c.word) << c.src << " @" << c.start;
  }
  // A 1500-byte word is cut to LSTR_CAP_LINE in the line-sized destination.
  LStrBuf<2000> big;
  big.assign(std::string(1500, 'w'));
  LStrLine dst;
  lstr_word_at(1, big.ls(), dst);
  EXPECT_EQ(dst.len, LSTR_CAP_LINE);
}

TEST(LStrWords, TakeWordAndToken) {
  LStrLine src = L("  ab  cd "), dst;
  // Takes the first word and removes it from src with the blanks before and after it; blanks alone
  // leave both empty.
  lstr_take_word(src, dst);
  EXPECT_EQ(S(dst), "ab");
  EXPECT_EQ(S(src), "cd ");
  lstr_take_word(src, dst);
  EXPECT_EQ(S(dst), "cd");
  EXPECT_EQ(S(src), "");
  src.assign("   ");
  lstr_take_word(src, dst);
  EXPECT_EQ(S(dst), "");
  EXPECT_EQ(S(src), "");

  struct Case {
    std::string src;
    const char* delims;
    std::string token, rest;
  };
  // Delimiters before and after the token are dropped; with no delimiters the whole string is one
  // token, blanks included.
  const std::vector<Case> cases = {
      {",,ab;;cd", ",;", "ab", "cd"}, {",,,", ",", "", ""}, {"ab", ",", "ab", ""},
      {"a\0b,c"s, ",", "a\0b"s, "c"}, {"", ",", "", ""},    {"x y", "", "x y", ""},
  };
  for (const Case& c : cases) {
    LStrLine s = L(c.src), t = L("junk");
    lstr_take_token(s, t, c.delims);
    EXPECT_EQ(S(t), c.token) << c.src;
    EXPECT_EQ(S(s), c.rest) << c.src;
  }
}

TEST(LStrWords, TakeField) {
  struct Case {
    std::string src;
    int32_t cap, keep;
    std::string field, rest;
  };
  // keep 0 trims spaces around the field but not tabs, keep 1 keeps them; the field keeps at most
  // cap - 1 bytes, so cap 3 gives "ab" and the rest up to the separator is dropped.
  const std::vector<Case> cases = {
      {"  a b ,rest", 1024, 0, "a b", "rest"},
      {"  a b ,rest", 1024, 1, "  a b ", "rest"},
      {"abc", 1024, 0, "abc", ""},
      {"abcdef,x", 3, 0, "ab", "x"},
      {"\ta\t,b", 1024, 0, "\ta\t", "b"},
      {",x", 1024, 0, "", "x"},
      {"  ,x", 1024, 0, "", "x"},
      {"ab,", 1, 0, "", ""},
  };
  for (const Case& c : cases) {
    LStrLine s = L(c.src), f = L("junk");
    lstr_take_field(s, f, c.cap, c.keep, ',');
    EXPECT_EQ(S(f), c.field) << c.src;
    EXPECT_EQ(S(s), c.rest) << c.src;
  }
  LStrLine s = L("skip,keep");
  // A null field discards what was taken.
  lstr_take_field(s, nullptr, 10, 0, ',');
  EXPECT_EQ(S(s), "keep");
}

TEST(CStrWords, TakeFieldAndWords) {
  char src[32] = "  a b ,rest";
  char dst[8];
  // The size counts the terminator, so the 8-byte dst takes up to 7 characters.
  cstr_take_field(src, dst, sizeof dst, 0, ',');
  EXPECT_STREQ(dst, "a b");
  EXPECT_STREQ(src, "rest");
  std::strcpy(src, "abcdefghij,z");
  // Size 4 with keep 1 stores "abc" and skips the rest of the field up to ','.
  cstr_take_field(src, dst, 4, 1, ',');
  EXPECT_STREQ(dst, "abc");
  EXPECT_STREQ(src, "z");
  // With no destination the field is dropped; no separator remains, so src becomes empty.
  cstr_take_field(src, nullptr, 0, 0, ',');
  EXPECT_STREQ(src, "");

  struct Case {
    const char* line;
    bool quoted;
    const char* word;
    const char* rest;
  };
  // The quoted form takes a double-quoted word with its blanks, runs to the end when the quote is
  // not closed, and gives an empty word for ""; the plain form treats quotes as ordinary bytes.
  const std::vector<Case> cases = {
      {"  foo  bar", false, "foo", "bar"},  {"   ", false, "", ""},
      {"  \"a b\" c", true, "a b", "c"},    {"\"a b", true, "a b", ""},
      {"\"a b\" c", false, "\"a", "b\" c"}, {"plain rest", true, "plain", "rest"},
      {"\"\"  x", true, "", "x"},
  };
  for (const Case& c : cases) {
    char line[32], word[32];
    std::strcpy(line, c.line);
    if (c.quoted)
      cstr_take_word_quoted(line, word, sizeof word);
    else
      cstr_take_word(line, word, sizeof word);
    EXPECT_STREQ(word, c.word) << c.line;
    EXPECT_STREQ(line, c.rest) << c.line;
  }
  char line[] = "abcdefgh rest";
  char small[4];
  // The word is cut to 3 characters plus the NUL, and its whole length is still removed from the
  // line.
  cstr_take_word(line, small, sizeof small);
  EXPECT_STREQ(small, "abc");
  EXPECT_STREQ(line, "rest");
}

// ---------------------------------------------------------------------------
// Searching

TEST(LStrSearch, FindAndPos) {
  struct Case {
    std::string hay, needle;
    int32_t start, want;
  };
  // Positions count from 1 and 0 means not found; a start below 1 searches from 1, a start past
  // the end or an empty needle finds nothing, and NUL bytes match like any other.
  const std::vector<Case> cases = {
      {"abcabc", "bc", 1, 2},  {"abcabc", "bc", 3, 5},     {"abcabc", "bc", 6, 0}, {"abcabc", "bc", -5, 2},
      {"abcabc", "", 1, 0},    {"ab", "abc", 1, 0},        {"abcabc", "c", 6, 6},  {"abcabc", "abc", 4, 4},
      {"abcabc", "abc", 5, 0}, {"a\0b\0c"s, "\0c"s, 1, 4}, {"", "a", 1, 0},        {"aaab", "aab", 1, 2},
      {"abc", "c", 99, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mem_pos(c.needle.data(), static_cast<int32_t>(c.needle.size()), c.hay.data(),
                      static_cast<int32_t>(c.hay.size()), c.start),
              c.want)
        << c.hay << " / " << c.needle << " @" << c.start;
    LStrLine n = L(c.needle), h = L(c.hay);
    EXPECT_EQ(lstr_pos(n, h, c.start), c.want);
    const char* p = mem_find(c.needle.data(), static_cast<int32_t>(c.needle.size()), c.hay.data(),
                             static_cast<int32_t>(c.hay.size()), c.start);
    // mem_find returns a pointer, turned here into the same 1-based position.
    EXPECT_EQ(p == nullptr ? 0 : static_cast<int32_t>(p - c.hay.data()) + 1, c.want);
  }
  LStrLine s = L("a,b,c");
  EXPECT_EQ(lstr_pos_char(',', s, 1), 2);
  EXPECT_EQ(lstr_pos_char(',', s, 3), 4);
  EXPECT_EQ(lstr_pos_char('x', s, 1), 0);
  EXPECT_EQ(cstr_pos("lo", "hello lo", 1), 4);
  EXPECT_EQ(cstr_pos("lo", "hello lo", 5), 7);
  const char* hay = "hello";
  EXPECT_EQ(cstr_find("ll", hay, 1), hay + 2);
  EXPECT_EQ(cstr_find("x", hay, 1), nullptr);
  EXPECT_EQ(cstr_pos_char('l', "hello", 1), 3);
  EXPECT_EQ(cstr_pos_char('l', "hello", 5), 0);
  EXPECT_EQ(cstr_pos_char('\0', "hello", 1), 0);  // the terminator is not part of the string
}

TEST(LStrSearch, SkipChar) {
  struct Case {
    std::string s;
    char ch;
    int32_t start, want;
  };
  // Gives the first position at or after start not holding ch, or length + 1 when the rest is all
  // ch; a start past the end comes back as given, and start 0 on "  x" gives 3.
  for (const Case& c : {Case{"aaab", 'a', 1, 4}, Case{"aaa", 'a', 1, 4}, Case{"aaa", 'a', 5, 5}, Case{"abc", 'x', 2, 2},
                        Case{"", 'a', 1, 1}, Case{"  x", ' ', 0, 3}}) {
    LStrLine s = L(c.s);
    EXPECT_EQ(lstr_skip_char(s, c.ch, c.start), c.want) << c.s << " @" << c.start;
  }
}

TEST(LStrSearch, VerifyLeavesItsTableClean) {
  const std::string p = "abc123";
  struct Case {
    std::string set;
    int32_t mode, start, want;
  };
  // Mode 1 finds the first byte in the set, mode 0 the first byte not in it, from start; 0 means
  // none or a start outside 1..6, and '3' in "abc123" is found at 6.
  for (const Case& c : {Case{"abc", 1, 1, 1}, Case{"abc", 0, 1, 4}, Case{"abc", 0, 4, 4}, Case{"abc", 1, 4, 0},
                        Case{"abc", 1, 0, 0}, Case{"abc", 1, 7, 0}, Case{"321cba", 0, 1, 0}, Case{"3", 1, 2, 6}}) {
    LStrLine set = L(c.set);
    EXPECT_EQ(lstr_verify(p.data(), 6, set, c.mode, c.start), c.want) << c.set << " " << c.mode;
  }
  // Had the previous calls left 'a', 'b' or 'c' marked, this would find nothing.
  LStrLine one = L("1");
  EXPECT_EQ(lstr_verify("abc", 3, one, 0, 1), 1);
  EXPECT_EQ(lstr_verify("abc", 3, one, 1, 1), 0);
}

TEST(LStrSearch, ScanSetBothWays) {
  uint8_t table[256] = {};
  table[static_cast<uint8_t>('x')] = 1;
  table[0] = 1;
  const char s[] = "abxcdx";
  // The table marks 'x' and NUL. The forward scan looks at the given length from s; the backward
  // scan starts at the pointer and looks at that many bytes toward the front, so s + 4 with 5
  // bytes finds the 'x' at s + 2.
  EXPECT_EQ(mem_scan_set(table, s, 6), s + 2);
  EXPECT_EQ(mem_scan_set(table, s, 2), nullptr);
  EXPECT_EQ(mem_scan_set_back(table, s + 5, 6), s + 5);
  EXPECT_EQ(mem_scan_set_back(table, s + 4, 5), s + 2);
  EXPECT_EQ(mem_scan_set_back(table, s + 1, 2), nullptr);
  const char nul[] = {'a', 'b', '\0'};
  EXPECT_EQ(mem_scan_set(table, nul, 3), nul + 2);  // a NUL is an ordinary byte
}

// ---------------------------------------------------------------------------
// Raw memory and NUL-terminated strings

TEST(CStr, CopyAppendAndCompare) {
  char buf[5];
  // The size counts the terminator: 3 copies "he", 1 copies nothing.
  EXPECT_STREQ(cstr_copy(buf, "hello", 3), "he");
  EXPECT_STREQ(cstr_copy(buf, "hello", 1), "");
  std::strcpy(buf, "ab");
  // Appends what fits in 5 bytes with the terminator; a full buffer takes nothing more.
  cstr_append(buf, "cdef", 5);
  EXPECT_STREQ(buf, "abcd");
  cstr_append(buf, "x", 5);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(cstr_ieq("AbC", "aBc"), 1);
  EXPECT_EQ(cstr_ieq("ab", "abc"), 0);
  EXPECT_EQ(cstr_ieq("", ""), 1);
}

TEST(CStr, StripSubstrAndCase) {
  struct Case {
    const char* s;
    char mode, ch;
    const char* want;
  };
  // Unlike lstr_strip, stripping ' ' here leaves tabs, so "\t a \t" stays whole.
  for (const Case& c : {Case{"xxaxx", 'L', 'x', "axx"}, Case{"xxaxx", 'T', 'x', "xxa"}, Case{"xxaxx", 'B', 'x', "a"},
                        Case{"\t a \t", 'B', ' ', "\t a \t"}, Case{"   ", 'B', ' ', ""}}) {
    char b[16];
    std::strcpy(b, c.s);
    cstr_strip(b, c.mode, c.ch);
    EXPECT_STREQ(b, c.want) << c.s;
  }
  char d[4];
  // d has room for 3 characters; start 0 or past the end gives "", and count -1 takes the rest.
  cstr_substr(d, "abcdef", 2, 10, sizeof d);
  EXPECT_STREQ(d, "bcd");
  cstr_substr(d, "abcdef", 7, 1, sizeof d);
  EXPECT_STREQ(d, "");
  cstr_substr(d, "abcdef", 0, 1, sizeof d);
  EXPECT_STREQ(d, "");
  cstr_substr(d, "abcdef", 5, -1, sizeof d);
  EXPECT_STREQ(d, "ef");
  // The empty string reports a blank as its last character.
  EXPECT_EQ(cstr_last_char(""), ' ');
  EXPECT_EQ(cstr_last_char("ab"), 'b');
  char r[] = "a.b.c\xE9";
  // The second argument replaces each occurrence of the third; the 8-bit byte is untouched by the
  // case changes that follow.
  cstr_replace_char(r, '/', '.');
  EXPECT_STREQ(r, "a/b/c\xE9");
  EXPECT_STREQ(cstr_upper(r), "A/B/C\xE9");
  EXPECT_STREQ(cstr_lower(r), "a/b/c\xE9");
  char m[] = "a-b-c";
  // Only the first 3 bytes are searched, so the second '-' stays.
  mem_replace_char(m, 3, '+', '-');
  EXPECT_STREQ(m, "a+b-c");
}

TEST(CStr, CopyBackMovesRightInsideOneBuffer) {
  char b[] = "abcdef..";
  // Both pointers name last bytes; copying from the end lets "abcdef" move right over itself
  // without a byte being overwritten before it is read.
  mem_copy_back(b + 7, b + 5, 6);  // move "abcdef" two to the right
  EXPECT_EQ(std::string(b, 8), "ababcdef");
}

// ---------------------------------------------------------------------------
// Varint lengths

TEST(Varint, DecodesTheDocumentedExample) {
  // Each byte carries 7 bits, the low group first, with the high bit meaning more follow: 0x2C +
  // 0x02 * 128 = 44 + 256 = 300.
  std::vector<uint8_t> code = {0xAC, 0x02};
  // 2 length bytes plus the 300 string bytes the length announces.
  code.resize(302, 'x');
  VarintResult r{};
  ASSERT_EQ(varint_get(&r, code.data(), code.data() + code.size()), 0);
  EXPECT_EQ(r.length, 300);
  EXPECT_EQ(r.next, code.data() + 2);
  EXPECT_EQ(varint_get(&r, code.data(), code.data() + 301), ERR_INCORRECT_VERSION);  // one byte short
}

TEST(Varint, RoundTripsAtGroupBoundaries) {
  struct Case {
    int32_t v;
    int32_t bytes;
  };
  // One byte holds up to 127, two up to 16383, four up to 2^28 - 1; larger values take five.
  for (Case c : {Case{0, 1}, Case{127, 1}, Case{128, 2}, Case{300, 2}, Case{16383, 2}, Case{16384, 3},
                 Case{(1 << 28) - 1, 4}, Case{1 << 28, 5}, Case{INT32_MAX, 5}}) {
    uint8_t buf[VARINT_MAX_BYTES];
    ASSERT_EQ(varint_put(buf, sizeof buf, c.v), c.bytes) << c.v;
    EXPECT_EQ(buf[c.bytes - 1] & 0x80, 0);
    for (int i = 0; i < c.bytes - 1; ++i) EXPECT_NE(buf[i] & 0x80, 0);
    VarintResult r{};
    // varint_get_length decodes only the length; varint_get also needs that many bytes after it.
    ASSERT_EQ(varint_get_length(&r, buf, buf + c.bytes), 0) << c.v;
    EXPECT_EQ(r.length, c.v);
    EXPECT_EQ(r.next, buf + c.bytes);
    // With the string bytes that must follow: present for small lengths, missing otherwise.
    std::vector<uint8_t> module(buf, buf + c.bytes);
    if (c.v <= 300) module.resize(module.size() + static_cast<size_t>(c.v), 'x');
    int32_t want = c.v <= 300 ? 0 : ERR_INCORRECT_VERSION;
    EXPECT_EQ(varint_get(&r, module.data(), module.data() + module.size()), want) << c.v;
  }
  uint8_t small[1];
  // 128 needs two bytes, more than the 1-byte buffer has, and a negative value is refused; both
  // give 0.
  EXPECT_EQ(varint_put(small, 1, 128), 0);
  EXPECT_EQ(varint_put(small, 1, -1), 0);
}

TEST(Varint, RejectsMalformedInput) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The fifth byte supplies bits 28 and up, so only its low three bits keep the value within
  // INT32_MAX; 0x08 there is 2^31.
  const std::vector<Case> cases = {
      {"no bytes", {}},
      {"continuation runs off the end", {0x80, 0x80}},
      {"six length bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 'a'}},
      {"value past INT32_MAX", {0x80, 0x80, 0x80, 0x80, 0x08}},
      {"fifth byte with high bits", {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"length past the remaining bytes", {0x05, 'a', 'b'}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buf = c.bytes;
    // Preset to 42 to show that a refused input leaves the result as it was.
    VarintResult r{42, nullptr};
    const uint8_t* end = buf.data() + buf.size();
    EXPECT_EQ(varint_get(&r, buf.data(), end), ERR_INCORRECT_VERSION) << c.what;
    EXPECT_EQ(r.length, 42) << c.what;  // untouched
  }
  const uint8_t ok[] = {0x02, 'a', 'b'};
  VarintResult r{};
  EXPECT_EQ(varint_get(&r, ok, ok + 3), 0);
  EXPECT_EQ(r.length, 2);
}

// ---------------------------------------------------------------------------
// Dates

TEST(LStrDate, FormatsDateAndTime) {
  struct Case {
    int32_t year, month, day, hour, minute;
    const char* sep;
    int32_t pad;
    const char* date;
    const char* time;
  };
  // The month is never padded, the day gets a leading zero when pad is 1, the year keeps two
  // digits, and the time is 12-hour with a or p: hour 0 is 12a, hour 12 is 12p, and minutes always
  // take two digits.
  const std::vector<Case> cases = {
      {1996, 3, 7, 13, 5, "-", 1, "3-07-96", "1:05p"},    {1996, 3, 7, 13, 5, "-", 0, "3-7-96", "1:05p"},
      {2005, 12, 31, 0, 0, "/", 1, "12/31/05", "12:00a"}, {2000, 1, 10, 12, 30, ".", 1, "1.10.00", "12:30p"},
      {1999, 11, 9, 23, 59, "", 1, "110999", "11:59p"},   {2026, 6, 1, 11, 10, "-", 0, "6-1-26", "11:10a"},
  };
  for (const Case& c : cases) {
    LStrLine date = L("junk");
    LStrBuf<LSTR_CAP_TIME> time;
    lstr_format_date_time(date, time, c.year, c.month, c.day, c.hour, c.minute, c.sep, c.pad);
    EXPECT_EQ(S(date), c.date);
    EXPECT_EQ(S(time), c.time);
  }
  LStrBuf<LSTR_CAP_TIME> time;
  // A null date formats only the time.
  lstr_format_date_time(nullptr, time, 1996, 3, 7, 9, 41, "-", 1);
  EXPECT_EQ(S(time), "9:41a");
}

TEST(LStrBufType, ViewsAndCopies) {
  LStrBuf<4> b("abcdef");  // cut at the capacity
  EXPECT_EQ(b.view(), "abcd");
  LStrBuf<4> c = b;
  EXPECT_EQ(c.view(), "abcd");
  // Converts implicitly to a const LStr pointer.
  const LStr* p = c;
  EXPECT_EQ(p->view(), "abcd");
  // A null string views as empty.
  EXPECT_EQ(lstr_view(nullptr), "");
}

// Replays the saved inputs of the lstr_fields fuzz target.
TEST(LStrFuzzCorpus, SavedInputsRunClean) { corpus::replay("lstr_fields", fuzz_lstr_fields_one_input); }

}  // namespace
