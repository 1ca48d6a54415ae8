// The editing state of an editor window as properties, in the shipped
// editor: each set runs in a catch block, and the note holds rc and the
// property read back, so a refused value shows its error code and the old
// value it left.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

struct PropCase {
  const char* key;
  const char* property;
  const char* value;  // nullptr: only read
  const char* want;   // "rc|value read back"
};

// In this order on a.txt (five lines of 4 or 6 bytes), the cursor on line 1.
const std::vector<PropCase> kPropCases = {
    {"column-0", "column", "0", "0|1"},
    {"column-5000", "column", "5000", "0|1024"},
    {"column-7", "column", "7", "0|7"},
    {"line-count", "line-count", nullptr, "0|5"},
    {"bytes", "byte-count", nullptr, "0|24"},
    {"line-3", "line", "3", "0|3"},
    {"line-past-end", "line", "99", "-2024|5"},
    {"line-1", "line", "1", "0|1"},
    {"undo-negative", "undo-limit", "-1", "-3015|"},
    {"undo-off", "undo-limit", "0", "0|0"},
    {"undo-on", "undo-limit", "100", "0|100"},
    {"date", "file-date", "19991231235900000", "0|19991231235900000"},
    {"date-short", "file-date", "199912312359", "-3009|19991231235900000"},
    {"date-cleared", "file-date", "", "0|"},
    {"mode-long", "mode-name", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0|ABCDEFGHIJKLMNOPQRST"},
    {"word", "buffer-word", "77", "0|77"},
    {"indent-tabs", "indent-tabs", "1", "0|1"},
    {"wrap", "wrap-options", "2", "0|2"},
    {"tabs-shown", "tabs-shown", "1", "0|1"},
    {"key-handler", "key-handler", "0", "0|0"},
    {"layout-width", "layout-width", "321", "0|321"},
    {"scroll-point", "scroll-point", "-1", "0|-1"},
    {"modified", "modified", "1", "0|1"},
    {"not-an-event-table", "buffer-event-table", "987654", "-3015|0"},
    {"lexer-unknown", "lexer", "probe-no-such-lexer", "0|"},
};

std::string props_module_text() {
  std::string s = R"(
global probe-v = ""

private probe()
)";
  int i = 0;
  for (const PropCase& c : kPropCases) {
    const std::string n = std::to_string(i++);
    s += "  push_const \"0\"\n  assign $rc\n";
    if (c.value) {
      s += "  catch_begin\n  case_jump_ne @c" + n + ", \"0\", $rc\n  push_const \"" + c.value +
           "\"\n  property_set_current \"" + c.property + "\"\n  catch_end\nc" + n + ":\n";
    }
    s += "  push_var $rc\n  push_const \"|\"\n  concat\n";
    // The undo limit refused: only rc matters, its old value is the
    // editor's default.
    if (std::string(c.key) != "undo-negative")
      s += "  property_get_current \"" + std::string(c.property) + "\"\n  concat\n";
    s += "  assign $probe-v\n  push_const \"" + std::string(c.key) + "\"\n  push_var $probe-v\n  call_link 2, note\n";
  }
  // A character table that is not 256 bytes long is refused.
  s += R"(  push_const "0"
  assign $rc
  catch_begin
  case_jump_ne @table, "0", $rc
  push_const "0123456789"
  property_set_current "char-table"
  catch_end
table:
  push_const "char-table-10"
  push_var $rc
  call_link 2, note
  push_const "0"
  property_set_current "modified"
  push_const "done"
  push_const "1"
  call_link 2, note
  exit 0
  return
end
)";
  return s;
}

TEST(ProbeViewProperties, SetsAreCheckedLimitedAndReadBack) {
  auto p =
      start({.source = props_module_text(), .files = {{"a.txt", "one\ntwo\nthree\nfour\nfive\n"}}, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish(30s);
  ASSERT_TRUE(r.ended) << r.describe();
  ASSERT_EQ(r.note("done"), "1") << "the table did not run to its end: " << r.describe();
  for (const PropCase& c : kPropCases) EXPECT_EQ(r.note(c.key), c.want) << c.key;
  EXPECT_EQ(r.note("char-table-10"), "-3015") << r.describe();
}

}  // namespace

namespace {

// On a.txt, the cursor on line 1 ("abcdefghij"): the cursor placed by
// pixels (x0 is the x of column 1, cw the character width), the end of line,
// the scroll bar and widths, the two strings, and undo turned off and on
// around two typed characters.
constexpr const char* kPixelsProbe = R"(
global probe-v = ""

private probe()
  var x0
  var cw
  var line
  push_const "1"
  property_set_current "column"
  property_get_current "cursor-x"
  assign $x0
  property_get_current "char-width"
  assign $cw
  push_const "cw"
  push_var $cw
  call_link 2, note
  ; The fourth character all but one pixel left of x: it counts.
  push_var $x0
  push_const "4"
  push_var $cw
  mul
  add
  push_const "-1"
  add
  property_set_current "cursor-x"
  push_const "column-most"
  property_get_current "column"
  call_link 2, note
  push_const "x-most"
  property_get_current "cursor-x"
  push_var $x0
  sub
  call_link 2, note
  ; Only one pixel of it: it does not.
  push_var $x0
  push_const "3"
  push_var $cw
  mul
  add
  push_const "1"
  add
  property_set_current "cursor-x"
  push_const "column-pixel"
  property_get_current "column"
  call_link 2, note
  push_const "-5"
  property_set_current "cursor-x"
  push_const "column-left"
  property_get_current "column"
  call_link 2, note
  NOTE eol eol
  NOTE h-scroll-max h-scroll-max
  NOTE display-widths display-widths
  push_const "_abc-"
  property_set_current "word-chars"
  NOTE word-chars word-chars
  push_const "second string"
  property_set_current "buffer-string"
  NOTE buffer-string buffer-string
  push_const ""
  property_set_current "buffer-string"
  NOTE buffer-string-cleared buffer-string
  ; Undo off, a typed X; undo on, a typed Y: only Y can be taken back.
  push_const "1"
  property_set_current "column"
  push_const "0"
  property_set_current "undo-limit"
  push_const "X"
  keyin
  push_const "100"
  property_set_current "undo-limit"
  push_const "Y"
  keyin
  get_line $line
  push_const "typed"
  push_var $line
  call_link 2, note
  call_link 0, undo-step
  get_line $line
  push_const "undone-once"
  push_var $line
  call_link 2, note
  call_link 0, undo-step
  get_line $line
  push_const "undone-twice"
  push_var $line
  call_link 2, note
  push_const "0"
  property_set_current "modified"
  push_const "done"
  push_const "1"
  call_link 2, note
  exit 0
  return
end
)";

// "  NOTE key property" notes the property read back in brackets.
std::string pixels_probe() {
  std::string s = kPixelsProbe, out;
  size_t at = 0;
  for (size_t n; (n = s.find("  NOTE ", at)) != std::string::npos; at = s.find('\n', n) + 1) {
    out += s.substr(at, n - at);
    const size_t sp = s.find(' ', n + 7), end = s.find('\n', n);
    const std::string key = s.substr(n + 7, sp - n - 7), prop = s.substr(sp + 1, end - sp - 1);
    out += "  push_const \"" + key + "\"\n  push_const \"[\"\n  property_get_current \"" + prop +
           "\"\n  concat\n  push_const \"]\"\n  concat\n  call_link 2, note\n";
  }
  return out + s.substr(at);
}

TEST(ProbeViewProperties, PixelsEndOfLineStringsAndANewUndoHistory) {
  const ProbeResult r =
      probe::run_to_end({.source = pixels_probe(), .files = {{"a.txt", "abcdefghij\ntwo\n"}}, .args = {"a.txt"}}, 30s);
  ASSERT_TRUE(r.ended) << r.describe();
  ASSERT_EQ(r.note("done"), "1") << r.describe();
  const int cw = std::stoi(r.note("cw").value_or("0"));
  ASSERT_GT(cw, 0) << r.describe();
  const std::vector<std::pair<const char*, std::string>> want = {
      {"column-most", "5"},
      {"x-most", std::to_string(4 * cw)},
      {"column-pixel", "4"},
      {"column-left", "1"},
      {"word-chars", "[_abc-]"},
      {"buffer-string", "[second string]"},
      {"buffer-string-cleared", "[]"},
      // The horizontal bar's positions: pixels at 300 a inch, up to 32000.
      {"h-scroll-max", "[32000]"},
      // An editor window's lines have no picture and no indent before it.
      {"display-widths", "[0]"},
      {"typed", "XYabcdefghij"},
      {"undone-once", "Xabcdefghij"},
      {"undone-twice", "Xabcdefghij"},
  };
  for (const auto& [key, value] : want) EXPECT_EQ(r.note(key), value) << key << "\n" << r.describe();
  EXPECT_NE(r.notes.find("eol=[\n]"), std::string::npos) << r.describe();
}

}  // namespace
