// The word splitter every layer uses: separators, the two ways of quoting,
// escapes, empty words, bytes of any value and large inputs.
#include "base/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using Words = std::vector<std::string>;
using Flags = std::vector<bool>;

// Each rule set below differs from kBlankTab in one field, or, for kSpace and kWhiteSpace, only in
// its separator set; with kSpace a tab stays inside a word.
constexpr WordRules kSpace{.separators = kWordBlank};
constexpr WordRules kBlankTab{.separators = kWordBlankTab};
constexpr WordRules kAtStart{.separators = kWordBlankTab, .quotes = WordQuotes::AtWordStart};
// With stop_at_empty, splitting ends at the first empty quoted word, and that word is not returned
// either: "a \"\" b" gives only "a".
constexpr WordRules kAtStartStop{.separators = kWordBlankTab, .quotes = WordQuotes::AtWordStart, .stop_at_empty = true};
// Anywhere quoting drops each quote pair and joins its bytes to the word around it, and any word
// holding a pair is flagged quoted: "a\"b c\"d e" gives "ab cd" (quoted) and "e".
constexpr WordRules kAnywhere{.separators = kWordBlankTab, .quotes = WordQuotes::Anywhere};
constexpr WordRules kEscaped{.separators = kWordBlankTab, .escapes = true};
// All six C white-space bytes separate, so "\r\n" between two words is one run and yields no empty
// word.
constexpr WordRules kWhiteSpace{.separators = " \t\n\v\f\r"};

TEST(SplitWords, TableOfRulesAndTexts) {
  struct Case {
    const char* what;
    std::string text;
    WordRules rules;
    Words want;
    // When given, quoted has one flag per expected word, in order.
    Flags quoted;  // empty: every word unquoted
  } cases[] = {
      {"empty text", "", kBlankTab, {}, {}},
      {"only separators", "  \t  ", kBlankTab, {}, {}},
      {"leading, inner and trailing runs", "  a   b ", kSpace, {"a", "b"}, {}},
      {"a tab is no space", "a\tb c", kSpace, {"a\tb", "c"}, {}},
      {"a tab separates too", "a\tb c", kBlankTab, {"a", "b", "c"}, {}},
      {"no separators at all", "a b", {.separators = ""}, {"a b"}, {}},
      {"quotes are bytes without quoting", "\"a b\"", kBlankTab, {"\"a", "b\""}, {}},
      {"a quoted word holds blanks", "x \"a b\" y", kAtStart, {"x", "a b", "y"}, {false, true, false}},
      {"the closing quote ends the word", "\"a b\"c d", kAtStart, {"a b", "c", "d"}, {true, false, false}},
      {"a quote inside a word is a byte", "a\"b c\"", kAtStart, {"a\"b", "c\""}, {}},
      {"an unclosed quote runs to the end", "\"open  rest\t", kAtStart, {"open  rest\t"}, {true}},
      {"a lone quote is an empty word", "\"", kAtStart, {""}, {true}},
      {"an empty quoted word is kept", "a \"\" b", kAtStart, {"a", "", "b"}, {false, true, false}},
      {"an empty word ends the splitting", "a \"\" b", kAtStartStop, {"a"}, {}},
      {"no quote, no empty word to stop at", "a  b  ", kAtStartStop, {"a", "b"}, {}},
      {"quotes anywhere group and go", "a\"b c\"d e", kAnywhere, {"ab cd", "e"}, {true, false}},
      {"an empty pair anywhere", "\"\" x y\"\"z", kAnywhere, {"", "x", "yz"}, {true, false, true}},
      {"an unclosed run anywhere", "p \"a\tb", kAnywhere, {"p", "a\tb"}, {false, true}},
      {"an escaped blank stays in the word", "a\\ b c", kEscaped, {"a\\ b", "c"}, {}},
      {"an escaped backslash", "\\\\ x", kEscaped, {"\\\\", "x"}, {}},
      {"a backslash at the end", "a\\", kEscaped, {"a\\"}, {}},
      {"without escapes a backslash is a byte", "a\\ b", kBlankTab, {"a\\", "b"}, {}},
      {"8-bit bytes and NUL are bytes", "\xE9t\xE9 a\0b"s, kBlankTab, {"\xE9t\xE9", "a\0b"s}, {}},
      {"any white space", "a\r\nb\fc\vd", kWhiteSpace, {"a", "b", "c", "d"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting with a stale true checks that the flags are replaced, not appended to; for empty
    // text they must end up empty.
    Flags quoted = {true};  // the splitting replaces what was there
    EXPECT_EQ(split_words(c.text, c.rules, &quoted), c.want);
    // An empty expectation means want.size() false flags, e.g. two for {"a", "b"}.
    EXPECT_EQ(quoted, c.quoted.empty() ? Flags(c.want.size(), false) : c.quoted);
    // Passing no flag pointer must not change the words.
    EXPECT_EQ(split_words(c.text, c.rules), c.want) << "the same without flags";
  }
}

TEST(SplitWords, LargeInputs) {
  const std::string word(200000, 'w');
  // The 200000-byte word and the unclosed quote below, which keeps the blank inside one
  // 400001-byte word, check that a word has no length limit.
  EXPECT_EQ(split_words("  " + word + "  "), Words{word});
  EXPECT_EQ(split_words("\"" + word + " " + word, kAtStart), Words{word + " " + word});
  std::string many;
  Words want;
  for (int i = 0; i < 20000; ++i) {
    want.push_back(std::to_string(i));
    // Odd indices take " \t" and even ones " ", so runs of both lengths separate, and the leading
    // separator before "0" must yield no empty word.
    many += (i % 2 ? " \t" : " ") + want.back();
  }
  EXPECT_EQ(split_words(many, kBlankTab), want);
}

}  // namespace
