#include "base/words.h"

std::vector<std::string> split_words(std::string_view text, const WordRules& rules, std::vector<bool>* quoted) {
  std::vector<std::string> out;
  if (quoted) quoted->clear();
  const auto separates = [&rules](char c) { return rules.separators.find(c) != std::string_view::npos; };
  const size_t n = text.size();
  size_t i = 0;
  for (;;) {
    while (i < n && separates(text[i])) ++i;
    if (i >= n) break;
    std::string word;
    bool had_quote = false;
    // After the closing quote the index stops just past it without looking for a separator, so the
    // text "ab"cd gives the words ab and cd.
    if (rules.quotes == WordQuotes::AtWordStart && text[i] == '"') {
      had_quote = true;
      const size_t close = text.find('"', i + 1);
      const size_t stop = close == std::string_view::npos ? n : close;
      word.assign(text.substr(i + 1, stop - i - 1));
      i = close == std::string_view::npos ? n : close + 1;
    } else {
      bool inside = false;
      while (i < n) {
        const char c = text[i];
        if (rules.quotes == WordQuotes::Anywhere && c == '"') {
          inside = !inside;
          had_quote = true;
          ++i;
        } else if (inside) {
          word += c;
          ++i;
        } else if (separates(c)) {
          break;
        } else if (rules.escapes && c == '\\' && i + 1 < n) {
          word += c;
          word += text[i + 1];
          i += 2;
        } else {
          word += c;
          ++i;
        }
      }
    }
    // Separators were skipped first, so only a quoted run can give an empty word; with
    // stop_at_empty it is not added and the splitting ends.
    if (word.empty() && rules.stop_at_empty) break;
    out.push_back(std::move(word));
    if (quoted) quoted->push_back(had_quote);
  }
  return out;
}
