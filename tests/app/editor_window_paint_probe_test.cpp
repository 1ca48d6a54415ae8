// What the editor window paints: a colour change repaints it when the
// refresh paints its pending updates, the fill character shows below the
// last line, a buffer's glyph table changes what its bytes show as, and
// tabs show expanded or in their first column, at the stops set.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/support/image.h"
#include "tests/support/probe.h"
#include "tests/support/probe_display.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace editor_window_paint_probes {

using namespace display_probe;
using namespace std::chrono_literals;
using probe::glyph_table_showing;
using probe::ProbeResult;
using probe::start;

// The text colour's background turns red; the refresh with "W" (only the
// windows' pending updates, no screen refresh) paints the editor window in
// it while the macro still runs.
TEST(ProbeDisplay, AColourChangeRepaintsTheEditorWindowsOnARefreshOfTheirUpdates) {
  auto p = probe::start_paced({.source = probe::paced_probe(R"(  push_const "1"
  push_const ""
  push_const "255"
  color 3
  pop
  push_const "W"
  refresh 1
  push_const "painted"
  push_const "1"
  call_link 2, note
)"),
                               .files = {{"a.txt", "a\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(xtest::eventually([&] { return paper(*p) == 0xFFFFFFu; }, 10s)) << "white paper first";
  probe::let_go(*p);
  ASSERT_TRUE(p->wait_note("painted")) << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return paper(*p) == 0xFF0000u; }, 5s))
      << "the paper turned red while the macro runs: " << std::hex << paper(*p).value_or(0);
  probe::paced_done(*p);
}

// Editor option N puts its character on every row below the buffer's last
// line: the left edge of the window's lower half, blank paper before, gets
// ink.
TEST(ProbeDisplay, TheFillCharacterShowsOnTheRowsBelowTheLastLine) {
  auto p = probe::start_paced({.source = probe::paced_probe(R"(  push_const "N"
  push_const "#"
  editor_option 2
  pop
  refresh 0
  push_const "set"
  push_const "1"
  call_link 2, note
)"),
                               .files = {{"a.txt", "a\nb\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(p->display(), frame, &a));
  // The left quarter of the frame's middle band: below the two lines,
  // away from the menu bar and the status and message lines.
  auto ink = [&] { return ink_in_box(p->display(), frame, 0, a.height / 3, a.width / 4, 2 * a.height / 3); };
  ASSERT_TRUE(xtest::eventually([&] { return paper(*p) == 0xFFFFFFu; }, 10s)) << "the window is shown";
  const int before = ink();
  ASSERT_GE(before, 0);
  probe::let_go(*p);
  ASSERT_TRUE(p->wait_note("set")) << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return ink() > before + 20; }, 5s))
      << "ink below the last line: " << before << " then " << ink();
  probe::paced_done(*p);
}

// A buffer's glyph table (its "char-table") changes what each byte shows
// as, not the text: with 'x' shown as a blank a page of x's leaves no ink,
// the line still reads x's, and clearing the table brings the ink back.
TEST(ProbeDisplay, TheBuffersGlyphTableChangesWhatTheBytesShowAs) {
  const std::string table = glyph_table_showing('x', ' ');
  std::string page = "top\n";
  for (int i = 0; i < 60; ++i) page += std::string(70, 'x') + "\n";
  auto p = probe::start_paced({.source = probe::paced_probe(R"(  var text
)",
                                                            R"(  push_const ")" + table + R"("
  property_set_current "char-table"
  refresh 0
  push_const "table"
  property_get_current "char-table"
  length
  call_link 2, note
  push_const "go-to-line 2"
  execute
  get_line $text
  push_const "line"
  push_var $text
  call_link 2, note
  push_const "clear"
  call_link 1, spin-until
  push_const ""
  property_set_current "char-table"
  refresh 0
  push_const "cleared"
  property_get_current "char-table"
  call_link 2, note
)"),
                               .files = {{"xs.txt", page}},
                               .args = {"xs.txt"}});
  ASSERT_TRUE(p);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(p->display(), frame, &a));
  // The left quarter of the frame's middle band: x's only.
  auto ink = [&] { return ink_in_box(p->display(), frame, 4, a.height / 3, a.width / 4, 2 * a.height / 3); };
  ASSERT_TRUE(xtest::eventually([&] { return ink() > 200; }, 10s)) << "the x's show: " << ink();
  probe::let_go(*p);
  ASSERT_TRUE(p->wait_note("line")) << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return ink() == 0; }, 5s)) << "the x's show as blanks: " << ink();
  EXPECT_EQ(p->note("table"), "256");
  EXPECT_EQ(p->note("line"), std::string(70, 'x')) << "the text stays";
  probe::let_go(*p, "clear");
  ASSERT_TRUE(p->wait_note("cleared")) << p->notes();
  EXPECT_EQ(p->note("cleared"), "");
  EXPECT_TRUE(xtest::eventually([&] { return ink() > 200; }, 5s)) << "the x's again: " << ink();
  probe::paced_done(*p);
}

// How a buffer's tabs show: expanded to blanks, one column each, or
// expanded with the tab in its first column. A glyph table showing the tab
// byte as 'x' makes each tab drawn visible: none while expanded to blanks,
// eight side by side at the left while one column each, one at every eighth
// column while shown. The text keeps its tabs throughout.
TEST(ProbeDisplay, TabsShowExpandedAsOneColumnOrInTheirFirstColumn) {
  const std::string table = glyph_table_showing('\t', 'x');
  std::string page = "top\n";
  for (int i = 0; i < 60; ++i) page += std::string(8, '\t') + "\n";
  // Each step ("@" the switch's value): the switch set, the screen redrawn,
  // the switch and the line noted, then a wait for the test's go-ahead.
  const std::string step = R"(
  push_const "@"
  property_set_current "tabs-shown"
  refresh 0
  push_const "go-to-line 2"
  execute
  get_line $text
  push_const "line @"
  push_var $text
  call_link 2, note
  push_const "mode @"
  property_get_current "tabs-shown"
  call_link 2, note
  push_const "go @"
  call_link 1, spin-until)";
  std::string source = std::string(kSpinUntil) + "private probe()\n  var text\n  push_const \"" + table +
                       "\"\n  property_set_current \"char-table\"";
  for (const char mode : {'0', '1', '2'}) {
    std::string s = step;
    std::replace(s.begin(), s.end(), '@', mode);
    source += s;
  }
  source += "\n  exit 0\n  return\nend\n";
  auto p = start({.source = source, .files = {{"tabs.txt", page}}, .args = {"tabs.txt"}});
  ASSERT_TRUE(p);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(p->display(), frame, &a));
  // Ink over the frame's middle band: near the left edge (the first eight
  // columns and the window's edges), and from column sixteen on.
  auto left = [&] { return ink_in_box(p->display(), frame, 4, a.height / 3, 80, 2 * a.height / 3); };
  auto right = [&] { return ink_in_box(p->display(), frame, 120, a.height / 3, a.width / 2, 2 * a.height / 3); };
  struct Want {
    const char* mode;
    bool left, right;
  };
  for (const Want& w : {Want{"0", false, false}, Want{"1", true, false}, Want{"2", true, true}}) {
    SCOPED_TRACE(std::string("tabs-shown ") + w.mode);
    ASSERT_TRUE(p->wait_note(std::string("mode ") + w.mode)) << p->notes();
    EXPECT_EQ(p->note(std::string("mode ") + w.mode), w.mode);
    EXPECT_EQ(p->note(std::string("line ") + w.mode), std::string(8, '\t')) << "the text keeps its tabs";
    // The macro spins meanwhile, so the editor cannot answer a sync: wait
    // for the screen to show the step.
    EXPECT_TRUE(xtest::eventually([&] { return (left() > 100) == w.left && (right() > 100) == w.right; }, 5s))
        << left() << " left, " << right() << " right";
    if (!w.left) {
      EXPECT_EQ(left(), 0);
    }
    if (!w.right) {
      EXPECT_EQ(right(), 0);
    }
    std::ofstream(p->path(std::string("go ") + w.mode)) << "go";
  }
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// A buffer's tab stops and margins as text: a step fills stops from the
// ones before it, a list that does not rise or a right margin too close to
// the left one is refused with rc and leaves the old values, omitted
// margins take their defaults. The screen follows the stops: the text
// after a tab moves to the next stop.
TEST(ProbeDisplay, TabStopsAndMarginsParseAndTheScreenFollowsTheStops) {
  struct Set {
    const char* key;
    const char* property;
    const char* text;
    const char* want;  // rc, then the property read back
  };
  const Set sets[] = {
      {"step", "tabs", "1 9 +4", "0 1 5 9 "},
      {"bad-order", "tabs", "5 3", "-2006 1 5 9 "},
      {"ten", "tabs", "10 +8", ""},
      {"margins-empty", "margins", "", "0 1 74 1 "},
      {"margins-75", "margins", "75", "0 75 1023 75 "},
      {"margins-close", "margins", "10 11", "-2005 75 1023 75 "},
      {"margins-three", "margins", "10 12 5", "0 10 12 5 "},
      {"wide", "tabs", "+4", ""},
  };
  std::string body;
  for (const Set& s : sets) {
    body += "  push_const \"0\"\n  assign $rc\n  push_const \"" + std::string(s.text) +
            "\"\n  property_set_current \"" + s.property +
            "\"\n  push_var $rc\n  push_const \" \"\n  concat\n  property_get_current \"" + s.property +
            "\"\n  concat\n  assign $v\n  push_const \"" + s.key + "\"\n  push_var $v\n  call_link 2, note\n";
  }
  auto p = probe::start_paced({.source = probe::paced_probe(R"(  var v
)" + body + R"(
  push_const "width4"
  get_line $v
  push_var $v
  text_col 1
  call_link 2, note
  push_const "char-width"
  property_get_current "char-width"
  call_link 2, note
  refresh 0
)",
                                                            R"(  push_const "+30"
  property_set_current "tabs"
  get_line $v
  push_const "width30"
  push_var $v
  text_col 1
  call_link 2, note
  refresh 0
  push_const "set"
  push_const "1"
  call_link 2, note
)"),
                               .files = {{"a.txt", "\tX\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  for (const Set& s : sets) {
    if (*s.want) {
      EXPECT_EQ(p->note(s.key), s.want) << s.key;
    }
  }
  const std::string ten = p->note("ten").value_or("");
  EXPECT_EQ(ten.substr(0, 14), "0 10 18 26 34 ") << ten;
  EXPECT_EQ(ten.substr(ten.size() - 4), "242 ") << "thirty stops: " << ten;
  EXPECT_EQ(p->note("width4"), "5") << "the X after the tab is the fifth column";
  const int cw = std::stoi(p->note("char-width").value_or("0"));
  ASSERT_GT(cw, 0);
  // The X: the rightmost ink of the editor window's left half, below the
  // menu bar (the caret stands at the line's start).
  auto ink = [&] {
    const Window pane = editor_pane(*p);
    return spread_of(p->display(), pane, 0x000000, 0, width_of(p->display(), pane) / 2, kBelowMenuBar);
  };
  Spread x4;
  ASSERT_TRUE(xtest::eventually([&] { return (x4 = ink()).count > 5; }, 10s));
  probe::let_go(*p);
  ASSERT_TRUE(p->wait_note("set")) << p->notes();
  EXPECT_EQ(p->note("width30"), "31");
  // The X moves 26 columns to the right.
  Spread x30;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        x30 = ink();
        return x30.count > 5 && x30.right >= x4.right + 26 * cw - 2 && x30.right <= x4.right + 26 * cw + 2;
      },
      5s))
      << "the X's ink ended at " << x4.right << ", then at " << x30.right << " (columns of " << cw << ")";
  probe::paced_done(*p);
}

}  // namespace editor_window_paint_probes
