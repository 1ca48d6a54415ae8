// Opening the dictionaries, checking words and the suggestion search.
#include <algorithm>
#include <cstring>

#include "services/spell.h"

#include "base/ascii.h"
#include "services/spell_detail.h"

using namespace spell_detail;

namespace {

// These tests cover ASCII letters only, so any byte outside A-Z and a-z, including every non-ASCII
// byte, counts as no letter.
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_letter(char c) { return is_upper(c) || is_lower(c); }

std::string lowered(std::string_view w) {
  std::string s(w);
  for (char& c : s) c = ascii_lower(c);
  return s;
}
// True only for a first capital followed by no capitals: "Paris" is true, "PARis" and "paris" are
// false, and an empty word is false.
bool capitalised(std::string_view w) { return !w.empty() && is_upper(w[0]) && !has_upper(w.substr(1)); }

// Found in a word list ignoring case: the list's spelling.
bool in_lists(const SpellChecker& s, std::string_view w, std::string* form) {
  // The common list is searched first, then user list 1, then user list 2. The first list that
  // matches writes its spelling to *form.
  return spell_list_find(s.common, w, true, form) || spell_list_find(s.user[0], w, true, form) ||
         spell_list_find(s.user[1], w, true, form);
}

// The list check: true when the word passes. Records the list form and the
// expected possessive form.
bool list_check(SpellChecker& s, std::string_view w) {
  // The word passes when a list holds it ignoring case and the typed case is allowed. Otherwise it
  // fails, after setting list_form or expected_possessive for exact_lookup and suggest to compare
  // against.
  std::string form;
  bool via_stem = false;
  std::string_view typed = w;
  if (!in_lists(s, w, &form)) {
    size_t cut = 0;
    // A final "'s" (either case) removes two characters, as in "dog's" becoming "dog". A single
    // final apostrophe removes one, as in "dogs'" becoming "dogs".
    if (w.size() >= 2 && w[w.size() - 2] == '\'' && ascii_lower(w.back()) == 's')
      cut = 2;
    else if (!w.empty() && w.back() == '\'')
      cut = 1;
    if (cut == 0) return false;
    typed = w.substr(0, w.size() - cut);
    // A stem of one letter or none is never looked up in the lists.
    if (typed.size() <= 1 || !in_lists(s, typed, &form)) return false;
    via_stem = true;
    // The expected possessive is built from the list's spelling: "'s" when that spelling has a
    // lower-case letter, so "Paris" gives "Paris's", and "'S" otherwise, so "NASA" gives "NASA'S".
    s.expected_possessive = form + (has_lower(form) ? "'s" : "'S");
    // A possessive whose stem is typed exactly as the list has it returns false here. The main
    // lookup then compares the whole typed word with expected_possessive.
    if (typed == form) return false;  // the possessive itself is for the main lookup
  }
  // A plain word typed exactly as the list spells it passes.
  if (!via_stem && typed == form) return true;
  const bool form_plain = !has_upper(form) || capitalised(form);
  // An all-capitals word passes when the list's spelling is all lower or capitalised, so "PARIS"
  // passes against "Paris". For a possessive, this case only records the expected form and fails.
  if (!has_lower(typed) && form_plain) {
    if (!via_stem) return true;
    s.expected_possessive = spell_case_like("A", form) + "'S";
    return false;
  }
  // A capitalised word passes against an all-lower list spelling, so "Dog" passes against "dog".
  if (capitalised(typed) && !has_upper(form)) {
    if (!via_stem) return true;
    s.expected_possessive = spell_case_like("Aa", form) + "'s";
    return false;
  }
  // Any other case mismatch, such as "paris" against "Paris", records the list's spelling.
  // exact_lookup then reports a capitalisation error if the main dictionary holds the word.
  if (!via_stem) s.list_form = form;
  return false;
}

// The case pattern of the typed word is one of: all lower, first capital
// only, all capitals.
ErrorCode scan_bucket(SpellChecker& s, int b, const std::string& w, bool* found_out);

// One leading apostrophe is skipped before the pattern is tested. "McDonald" fails all three
// patterns, while "'Tis" passes as capitalised.
bool plain_case(std::string_view w) {
  const size_t skip = !w.empty() && w[0] == '\'' ? 1 : 0;
  const std::string_view b = w.substr(skip);
  return !has_upper(b) || capitalised(b) || !has_lower(b);
}

// When the cache of recent main-dictionary results reaches this size, it is emptied whole rather
// than trimmed.
constexpr size_t kRecentMax = 65536;

// Callers pass w lower-cased and at least three letters long, as spell_lookup_main ensures, so
// scan_bucket can read the third letter. Both hits and misses are cached by the lower-cased word.
// A found word still fails if list_check left a list spelling or an expected possessive that
// differs from the typed word.
ErrorCode exact_lookup(SpellChecker& s, std::string_view typed, const std::string& w) {
  const int b = bucket_of(w);
  if (b < 0) return ERR_WORD_INVALID;
  bool found = false;
  if (const auto hit = s.main.recent.find(w); hit != s.main.recent.end()) {
    found = hit->second;
  } else {
    if (const ErrorCode rc = scan_bucket(s, b, w, &found); rc != 0) return rc;
    if (s.main.recent.size() >= kRecentMax) s.main.recent.clear();
    s.main.recent.emplace(w, found);
  }
  if (!found) return ERR_WORD_NOT_FOUND;
  if (!s.list_form.empty()) return ERR_WORD_CAPITALIZATION;
  if (!s.expected_possessive.empty() && s.expected_possessive != typed) return ERR_WORD_CAPITALIZATION;
  return 0;
}

// Only the letters after the bucket's two are compared. A third letter before "n" (code 14)
// selects the first segment, and any other letter the second. An apostrophe as third letter (code
// 27) searches both segments, and the early stop never fires for it.
ErrorCode scan_bucket(SpellChecker& s, int b, const std::string& w, bool* found_out) {
  std::span<const uint8_t> bytes;
  if (const ErrorCode rc = bucket_bytes(s.main, b, &bytes); rc != 0) return rc;
  const Segments seg = segments_of(s.main, b, bytes);
  const std::string_view rest = std::string_view(w).substr(2);
  const int third = letter_code(rest[0]);
  bool found = false;
  auto visit = [&](std::string_view c) {
    if (c.size() != rest.size()) return true;
    if (c == rest) {
      found = true;
      return false;
    }
    // Segments are ordered by the third letter: past it, no match follows.
    return third == 27 || letter_code(c[0]) <= third;
  };
  if (third == 27) {
    walk_segment(seg.first, &rest, visit);
    if (!found) walk_segment(seg.second, &rest, visit);
  } else {
    walk_segment(third < letter_code('n') ? seg.first : seg.second, &rest, visit);
  }
  *found_out = found;
  return 0;
}

// Each matching letter scores 2 and each swapped pair scores 4. After a mismatch, one letter may
// be skipped on either side, and a realigned match scores 1. Example: "teh" against "the" scores
// 2+4=6. "cat" against "cart" scores 2+2+1=5, less 1 for the extra letter, giving 4.
int score_of(const std::string& w, std::string_view c) {
  const size_t n = w.size(), lc = c.size();
  auto wa = [&](size_t i) { return i < n ? w[i] : '\0'; };
  auto ca = [&](size_t k) { return k < lc ? c[k] : '\0'; };
  int score = 0;
  size_t i = 0, k = 0;
  while (k < lc && i < n) {
    if (w[i] == c[k]) {
      score += 2;
      ++i, ++k;
      continue;
    }
    if (w[i] == ca(k + 1) && wa(i + 1) == c[k]) {  // two letters swapped
      score += 4;
      i += 2, k += 2;
      continue;
    }
    if (w[i] == ca(k + 1)) ++k;
    if (wa(i + 1) == ca(k)) ++i;
    if (wa(i) == ca(k)) score += 1;
    ++i, ++k;
  }
  if (lc > n) score = std::max(0, score - static_cast<int>(lc - n));
  return score;
}

// The suggestions' case: step through the list forms, the possessive rule,
// and the typed word's pattern.
std::string adjust_case(const SpellChecker& s, const std::string& sug, std::string_view typed, bool list_rule) {
  // A suggestion found in a list takes that list's spelling when list_rule is set and the spelling
  // has capitals. A suggestion ending "'s" whose stem is in a list gets the possessive of that
  // stem. Everything else goes through spell_case_like with the typed word.
  std::string form;
  if (in_lists(s, sug, &form)) {
    if (list_rule && has_upper(form)) return spell_case_like(form, sug);
  } else if (sug.size() > 2 && sug.compare(sug.size() - 2, 2, "'s") == 0 &&
             in_lists(s, std::string_view(sug).substr(0, sug.size() - 2), &form)) {
    return form + (has_lower(form) ? "'s" : "'S");
  }
  return spell_case_like(typed, sug);
}

// The threshold is t = 6n/10; for n = 5, t is 3. Candidates shorter than t, or scoring below t,
// are dropped. Words of two letters or fewer get no search and leave met at 1.
ErrorCode suggest(SpellChecker& s, std::string_view typed, const std::string& w) {
  s.suggestions.clear();
  const int n = static_cast<int>(w.size());
  const int t = 6 * n / 10;
  int best = -1;
  ErrorCode met = 1;  // 1: w itself not met
  if (n > 2) {
    if (bucket_of(w) < 0) return ERR_WORD_INVALID;
    static constexpr char kVowels[] = "aeiouwy";
    std::vector<int> buckets{bucket_of(w)};
    // When a first or second letter is one of "aeiouwy", the buckets with each of the other six
    // letters in that place are searched too. This gives at most 13 buckets; for example, "cet"
    // adds "ci", "co", "cu", "cw", "cy" and "ca".
    auto others = [&](char own, auto make) {
      const char* at = std::strchr(kVowels, own);
      // std::strchr finds the string's terminator when given '\0', which is why '\0' is rejected
      // here.
      if (!at || own == '\0') return;
      const int from = static_cast<int>(at - kVowels);
      for (int d = 1; d < 7; ++d) buckets.push_back(make(kVowels[(from + d) % 7]));
    };
    others(w[0], [&](char v) { return bucket_of(std::string{v, w[1]}); });
    others(w[1], [&](char v) { return bucket_of(std::string{w[0], v}); });
    for (int b : buckets) {
      std::span<const uint8_t> bytes;
      if (const ErrorCode rc = bucket_bytes(s.main, b, &bytes); rc != 0) return rc;
      const Segments seg = segments_of(s.main, b, bytes);
      const char first[2] = {code_letter(b / 28 + 1), code_letter(b % 28)};
      auto visit = [&](std::string_view rest) {
        std::string c(first, 2);
        c += rest;
        if (c == w) {
          met = 0;
          return false;
        }
        const int lc = static_cast<int>(c.size());
        if (std::min(n, lc) < t) return true;
        const int score = score_of(w, c);
        if (score < t) return true;
        auto& list = s.suggestions;
        // Until the list is full, candidates are appended. After that, a new candidate replaces
        // the first entry that scores lower, which is not necessarily the lowest. best keeps the
        // index of the highest score.
        if (static_cast<int>(list.size()) < kSpellMaxSuggestions) {
          list.push_back({std::move(c), score});
          if (best < 0 || score > list[best].score) best = static_cast<int>(list.size()) - 1;
        } else {
          for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].score < score) {
              list[i] = {std::move(c), score};
              if (score > list[best].score) best = static_cast<int>(i);
              break;
            }
          }
        }
        return true;
      };
      walk_segment(seg.first, nullptr, visit);
      // Meeting w itself stops the whole search, leaving the suggestions gathered so far.
      if (met == 0) break;
      walk_segment(seg.second, nullptr, visit);
      if (met == 0) break;
    }
  }
  // The word is in the main dictionary but typed in the wrong case. The one suggestion is its
  // expected spelling, scored 2n.
  if (met == 0) {
    std::string only;
    if (!s.list_form.empty())
      only = s.list_form;
    else if (!s.expected_possessive.empty() && s.expected_possessive != typed)
      only = s.expected_possessive;
    if (!only.empty()) {
      s.suggestions.assign(1, {only, 2 * n});
      return ERR_WORD_CAPITALIZATION;
    }
  }
  // The best-scoring suggestion moves to the front.
  if (best > 0) std::swap(s.suggestions[0], s.suggestions[best]);
  if (met == 0) {
    for (auto& sg : s.suggestions) sg.word = adjust_case(s, sg.word, typed, true);
    return 0;
  }
  if (s.list_form.empty()) {
    for (auto& sg : s.suggestions) sg.word = adjust_case(s, sg.word, typed, true);
    return ERR_WORD_NOT_FOUND;
  }
  // The word is in a list under another case but not in the main dictionary. The first suggestion
  // equal to w takes the list's spelling. If there is none, the list's spelling is put first, and
  // the last entry is dropped when that exceeds the maximum.
  bool equal_seen = false;
  for (auto& sg : s.suggestions) {
    if (!equal_seen && sg.word == w) {
      equal_seen = true;
      sg.word = spell_case_like(s.list_form, sg.word);
    } else {
      sg.word = adjust_case(s, sg.word, typed, false);
    }
  }
  if (equal_seen) return ERR_WORD_NOT_FOUND;
  if (s.suggestions.empty()) {
    s.suggestions.push_back({s.list_form, 0});
    return ERR_WORD_CAPITALIZATION;
  }
  s.suggestions.insert(s.suggestions.begin(), {s.list_form, 0});
  if (static_cast<int>(s.suggestions.size()) > kSpellMaxSuggestions) s.suggestions.pop_back();
  return ERR_WORD_NOT_FOUND;
}

}  // namespace

ErrorCode spell_lookup_main(SpellChecker& s, std::string_view word, bool want_suggestions) {
  const std::string w = lowered(word);
  const int n = static_cast<int>(w.size());
  // Words longer than the lookup limit pass, and have no suggestions.
  if (n > kSpellMaxLookup) {
    if (want_suggestions) s.suggestions.clear();
    return 0;
  }
  if (want_suggestions) return suggest(s, word, w);
  // Words of one or two letters cannot be bucketed for a search, so only the lists can accept
  // them.
  if (n <= 2) return s.list_form.empty() ? ERR_WORD_NOT_FOUND : ERR_WORD_CAPITALIZATION;
  return exact_lookup(s, word, w);
}

// The per-word list state is reset first. Empty or overlong words pass, and with opt_upper set, a
// word with no lower-case letter passes.
ErrorCode spell_check_word(SpellChecker& s, std::string_view word, std::string* replacement) {
  if (replacement) replacement->clear();
  s.list_form.clear();
  s.expected_possessive.clear();
  if (word.empty() || word.size() > static_cast<size_t>(kSpellMaxWord)) return 0;
  if (s.opt_upper && !has_lower(word)) return 0;
  const std::string L = lowered(word);
  auto repeated = [&]() -> ErrorCode {
    // The repeat test compares only the first kSpellMaxLookup lower-cased characters with the
    // previous accepted word.
    const std::string prev = L.substr(0, kSpellMaxLookup);
    if (s.opt_repeated && prev == s.previous) return ERR_REPEATED_WORD;
    s.previous = prev;
    return 0;
  };
  if (word.size() == 1 || L.size() > static_cast<size_t>(kSpellMaxLookup)) return repeated();
  if (list_check(s, word)) return repeated();
  std::string repl;
  // A history entry with an empty replacement accepts the word. A non-empty one is handed back as
  // the replacement.
  if (spell_history_find(s, word, &repl) == 0) {
    if (repl.empty()) return 0;
    if (replacement) *replacement = repl;
    return ERR_WORD_HAS_REPLACEMENT;
  }
  const ErrorCode rc = spell_lookup_main(s, word, false);
  // A word the main dictionary holds but typed in a mixed pattern, such as "DoG", is flagged, and
  // its lower-cased form is offered.
  if (rc == 0 && s.expected_possessive.empty() && !plain_case(word)) {
    s.list_form = L;
    s.previous.clear();
    return ERR_WORD_CAPITALIZATION;
  }
  if (rc == 0) return repeated();
  // After any error, the flagged word is not kept as the previous word for the repeat test.
  s.previous.clear();
  return rc;
}

namespace {

// '\0' is excluded because std::strchr would match the string's terminator. The apostrophe is not
// punctuation.
bool is_punctuation(char c) { return c != '\0' && std::strchr(",;.!?()&$:`#%[]_+-/*<=>{}~^@\"", c) != nullptr; }

}  // namespace

// Checking starts at *pos (a negative value counts as 0) and skips every word that passes. On the
// first failure, *pos is left after the word, without its trailing apostrophes, and the word,
// replacement and start are returned. At the text's end, *pos becomes its length and
// ERR_NO_MORE_WORDS is returned.
ErrorCode spell_next_word(SpellChecker& s, std::string_view text, int32_t* pos, std::string* word,
                          std::string* replacement, int32_t* word_start) {
  size_t p = static_cast<size_t>(std::max<int32_t>(*pos, 0));
  while (true) {
    while (p < text.size() && !is_letter(text[p])) {
      // Punctuation between words ends a repeat, so "the. The" is not reported as a repeated word.
      if (is_punctuation(text[p])) s.previous.clear();
      ++p;
    }
    if (p >= text.size()) {
      *pos = static_cast<int32_t>(text.size());
      return ERR_NO_MORE_WORDS;
    }
    const size_t start = p;
    while (p < text.size() && (is_letter(text[p]) || text[p] == '\'')) ++p;
    size_t end = p;
    while (end > start && text[end - 1] == '\'') --end;  // a final apostrophe is not part of it
    p = end;
    if (p < text.size() && is_punctuation(text[p])) s.previous.clear();
    const std::string_view w = text.substr(start, end - start);
    std::string repl;
    const ErrorCode rc = spell_check_word(s, w, &repl);
    if (rc != 0) {
      *pos = static_cast<int32_t>(p);
      if (word) *word = std::string(w);
      if (replacement) *replacement = repl;
      if (word_start) *word_start = static_cast<int32_t>(start);
      return rc;
    }
  }
}

// ---- opening ------------------------------------------------------------------------------

ErrorCode spell_open(MessageArgs& msg, SpellChecker& s, const std::string& main, const std::string& common,
                     const std::string& user1, const std::string& user2, bool preload) {
  // The main dictionary and the common list are required, and either failing leaves the checker
  // closed. The user lists are loaded only when named, and the open does not depend on their
  // result.
  spell_close(s);
  if (ErrorCode rc = spell_main_open(msg, s.main, main, preload); rc != 0) return rc;
  if (ErrorCode rc = spell_list_load_common(msg, s.common, common); rc != 0) {
    spell_close(s);
    return rc;
  }
  if (!user1.empty()) spell_list_load_user(msg, s.user[0], user1);
  if (!user2.empty()) spell_list_load_user(msg, s.user[1], user2);
  s.history.text.reserve(8192);
  s.open = true;
  return 0;
}

// Every resource and all per-word state are released, leaving the checker as if never opened.
void spell_close(SpellChecker& s) {
  spell_main_close(s.main);
  s.common = WordList{};
  s.user[0] = WordList{};
  s.user[1] = WordList{};
  spell_history_free(s);
  s.previous.clear();
  s.list_form.clear();
  s.expected_possessive.clear();
  s.suggestions.clear();
  s.open = false;
}

// Only 'M', 'C', '1' and '2' are taken. A failed user-list reload returns its code and leaves the
// checker open.
ErrorCode spell_reload(MessageArgs& msg, SpellChecker& s, char letter, const std::string& name) {
  // Without its main dictionary or common list the checker cannot run: a
  // failed reopen of either closes it, as a failed open does.
  ErrorCode rc = 0;
  switch (letter) {
    case 'M':
      rc = spell_main_open(msg, s.main, name, false);
      if (rc != 0) spell_close(s);
      return rc;
    case 'C':
      rc = spell_list_load_common(msg, s.common, name);
      if (rc != 0) spell_close(s);
      return rc;
    case '1':
      return spell_list_load_user(msg, s.user[0], name);
    case '2':
      return spell_list_load_user(msg, s.user[1], name);
    default:
      return ERR_INVALID_ARGUMENT;
  }
}
