// Splitting a line of text into words: argument lists, word lists of
// settings, the words of a declaration. One splitter, steered by rules, so
// that every caller's notion of a word is written down in one place.
//
// Contract of split_words(text, rules, quoted):
// - Bytes of rules.separators between words are skipped; leading and
//   trailing ones make no words.
// - quotes Never: a word is a run of bytes that are not separators.
// - quotes AtWordStart: a word whose first byte is '"' runs to the next '"'
//   (both quotes dropped, blanks kept, no escapes inside); without a closing
//   quote it runs to the end of the text. The byte after the closing quote
//   starts the next word even when it is no separator. A '"' inside an
//   unquoted word is an ordinary byte.
// - quotes Anywhere: each '"' opens or closes a quoted run and is dropped;
//   inside a run separators are ordinary bytes. An unclosed run goes to the
//   end of the text.
// - A quoted word may be empty ("" gives the empty word); with
//   rules.stop_at_empty an empty word instead ends the splitting.
// - rules.escapes: outside quotes, a backslash and the byte after it both
//   stay in the word, and that byte neither separates nor quotes. A
//   backslash at the very end is an ordinary byte.
// - Bytes are taken as they are: NUL and 8-bit bytes are ordinary bytes.
// - quoted, when given, receives one flag per word: true when the word held
//   a quote that the splitting dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class WordQuotes : uint8_t { Never, AtWordStart, Anywhere };

struct WordRules {
  std::string_view separators = " \t";
  WordQuotes quotes = WordQuotes::Never;
  bool escapes = false;
  bool stop_at_empty = false;
};

// The usual blank sets: the space alone; the space and the tab.
inline constexpr std::string_view kWordBlank = " ";
inline constexpr std::string_view kWordBlankTab = " \t";

std::vector<std::string> split_words(std::string_view text, const WordRules& rules = {},
                                     std::vector<bool>* quoted = nullptr);
