// Go to line in the shipped editor on a file of millions of lines: the
// command goes to the top and moves down, and the long move goes by the
// blocks' line counts, stopping at the last line by itself. It must reach the very
// line asked for, and the last line when asked for one past the end. A
// search backward from the last line over the same file stops where the
// occurrences are.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;

constexpr int kLines = 2000000;

// Line n of the file: its number and a tail whose length varies, so that
// the pages hold different numbers of lines.
std::string line_text(int n) { return "row " + std::to_string(n) + std::string(static_cast<size_t>(n % 37), '.'); }

// Runs a command and notes, under its key, how long it took and the line
// and text the cursor is on afterwards.
const std::string kRunAndNote = R"(
private run(command, key)
  var t0
  var text
  elapsed_ms
  assign $t0
  push_var $command
  execute
  push_var $key
  push_const " ms"
  concat
  elapsed_ms
  push_var $t0
  sub
  call_link 2, note
  push_var $key
  push_const " line"
  concat
  push_const "L"
  point 1
  call_link 2, note
  get_line $text
  push_var $key
  push_const " text"
  concat
  push_var $text
  call_link 2, note
  return
end
)";

TEST(GoToLineProbe, FarLinesOfALargeFileAreReachedExactly) {
  std::string text;
  text.reserve(static_cast<size_t>(kLines) * 32);
  for (int n = 1; n <= kLines; ++n) text += line_text(n) + "\n";
  const int far = kLines - 12345;
  auto p = probe::start({.source = kRunAndNote + R"(
private probe()
  push_const "go-to-line )" + std::to_string(far) +
                                   R"("
  push_const "far"
  call_link 2, run
  push_const "go-to-line 1"
  push_const "first"
  call_link 2, run
  push_const "go-to-line 99999999"
  push_const "past"
  call_link 2, run
  exit 0
  return
end
)",
                         .files = {{"big.txt", text}},
                         .args = {"big.txt"}});
  ASSERT_TRUE(p);
  const probe::ProbeResult r = p->finish(120s);
  ASSERT_TRUE(r.ended) << r.describe();
  struct Want {
    const char* key;
    int line;
  };
  for (const Want& w : {Want{"far", far}, Want{"first", 1}, Want{"past", kLines}}) {
    SCOPED_TRACE(w.key);
    EXPECT_EQ(r.note(std::string(w.key) + " line"), std::to_string(w.line)) << r.describe();
    EXPECT_EQ(r.note(std::string(w.key) + " text"), line_text(w.line)) << r.describe();
  }
  std::printf("go to line %d of %d: %s ms\n", far, kLines, r.note("far ms").value_or("?").c_str());
}

// Searching backward over the same file, whose text is still unread
// between the matches, from the last line and again from the line above
// the match, stops at the nearest occurrence each time.
TEST(GoToLineProbe, SearchBackFromTheLastLineStopsAtEachFarMatch) {
  const int near = kLines - 54321, far = 1000;
  std::string text;
  text.reserve(static_cast<size_t>(kLines) * 32);
  for (int n = 1; n <= kLines; ++n) text += (n == near || n == far ? "marker " + line_text(n) : line_text(n)) + "\n";
  auto p = probe::start({.source = kRunAndNote + R"(
private probe()
  push_const "go-to-line 99999999"
  execute
  push_const "search-back marker"
  push_const "near"
  call_link 2, run
  push_const "go-to-line )" + std::to_string(near - 1) +
                                   R"("
  execute
  push_const "search-back marker"
  push_const "far"
  call_link 2, run
  exit 0
  return
end
)",
                         .files = {{"big.txt", text}},
                         .args = {"big.txt"}});
  ASSERT_TRUE(p);
  const probe::ProbeResult r = p->finish(120s);
  ASSERT_TRUE(r.ended) << r.describe();
  for (const auto& [key, line] : {std::pair{"near", near}, std::pair{"far", far}}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(r.note(std::string(key) + " line"), std::to_string(line)) << r.describe();
    EXPECT_EQ(r.note(std::string(key) + " text"), "marker " + line_text(line)) << r.describe();
  }
  std::printf("search back over %d lines: %s ms\n", kLines - near, r.note("near ms").value_or("?").c_str());
}

// A line the window must move to show lands in its middle, with the lines
// around it in view, not on its last row; one already in view stays where
// it is; and the scroll style is the user's again afterwards.
TEST(GoToLineProbe, AFarLineLandsMidWindow) {
  std::string text;
  for (int n = 1; n <= 400; ++n) text += line_text(n) + "\n";
  auto p = probe::start({.source = R"(
private go(command, key)
  push_var $command
  execute
  push_var $key
  push_const " row"
  concat
  property_get_current "cursor-row"
  call_link 2, note
  push_var $key
  push_const " line"
  concat
  push_const "L"
  point 1
  call_link 2, note
  return
end

private probe()
  push_const "style before"
  scroll_style 0
  call_link 2, note
  push_const "rows"
  property_get_current "rows"
  call_link 2, note
  push_const "go-to-line 3"
  push_const "near"
  call_link 2, go
  push_const "go-to-line 200"
  push_const "down"
  call_link 2, go
  push_const "go-to-line 350"
  push_const "further"
  call_link 2, go
  push_const "go-to-line 60"
  push_const "up"
  call_link 2, go
  push_const "style after"
  scroll_style 0
  call_link 2, note
  exit 0
  return
end
)",
                         .files = {{"lines.txt", text}},
                         .args = {"lines.txt"}});
  ASSERT_TRUE(p);
  const probe::ProbeResult r = p->finish(60s);
  ASSERT_TRUE(r.ended) << r.describe();
  const int rows = std::stoi(r.note("rows").value_or("0"));
  ASSERT_GT(rows, 8) << r.describe();
  // Row 0 may be the top-of-file line.
  EXPECT_LE(std::stoi(r.note("near row").value_or("99")), 3) << "a line in view stays where it is: " << r.describe();
  for (const auto& [key, line] : {std::pair{"down", 200}, std::pair{"further", 350}, std::pair{"up", 60}}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(r.note(std::string(key) + " line"), std::to_string(line)) << r.describe();
    const int row = std::stoi(r.note(std::string(key) + " row").value_or("-1"));
    EXPECT_GE(row, rows / 3) << r.describe();
    EXPECT_LE(row, rows * 2 / 3) << r.describe();
  }
  EXPECT_EQ(r.note("style after"), r.note("style before")) << r.describe();
}

}  // namespace
