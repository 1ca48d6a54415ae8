// The global editor options as the shipped program shows them: the fill
// character of the rows below the last line (N), the guide line (R), the
// quiet truncation (X), the left margin (L), the caret's style (K), the
// cursor cell (C), the caret's shapes (the cursor-shape built-in), the scroll bars of editor windows (H, V) and where
// an error arose (E).
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::start;

// The cells of the editor's default font (adobe courier 12 at 75 dpi), and
// where an editor window's text starts: right of the left margin (the
// option L, 72 twips: 5 pixels on the test server), the file's first line
// below the Top of File line.
constexpr int kCellWidth = 7, kLineHeight = 13, kTextLeftX = 5, kFirstTextRow = 1;

// The largest child of w (the client, not the menu bar beside it).
Window largest_child_last(Display* d, Window w) {
  Window best = 0;
  long best_area = -1;
  for (Window k : children(d, w)) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, k, &a)) continue;
    const long area = static_cast<long>(a.width) * a.height;
    if (area >= best_area) best_area = area, best = k;
  }
  return best;
}

// The maximised editor window: the MDI client's child at the origin of the
// frame's client, whose text starts at its own origin.
Window editor_text_pane(Probe& p) {
  Display* d = p.display();
  const Window client = largest_child_last(d, largest_child_last(d, p.frame()));
  for (Window w : children(d, client)) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, w, &a) && a.x == 0 && a.y == 0 && !children(d, w).empty()) return w;
  }
  return 0;
}

// The option N puts its character at the start of every row below the last
// line; the option R draws the guide line down the window at its column.
// Both show once the macro has set them, without any other command.
TEST(ProbeOptions, TheFillCharacterAndTheGuideLineShowBelowTheText) {
  auto p = probe::start_paced({.source = std::string(probe::kSpinUntil) + R"(

)" + probe::quit_on("F12") + R"(
private probe()
)" + probe::paced_start() + R"(  push_const "N"
  push_const "~"
  editor_option 2
  pop
  push_const "R"
  push_const "20"
  editor_option 2
  pop
  push_const "fill"
  push_const "N"
  editor_option 1
  call_link 2, note
  push_const "guide"
  push_const "R"
  editor_option 1
  call_link 2, note
  return
end

)",
                               .files = {{"a.txt", "a\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  Display* d = p->display();
  Window pane = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (pane = editor_text_pane(*p)) != 0; }, 10s)) << "no editor window";
  // Rows 5 to 9 lie below the file's one line; column 20 starts 140 pixels
  // right of the margin.
  const int top = 5 * kLineHeight, bottom = 10 * kLineHeight;
  const int guide_x0 = kTextLeftX + 20 * kCellWidth - 4, guide_x1 = kTextLeftX + 20 * kCellWidth + 4;
  // Once painted: the text on the file's first row, white paper below it.
  const int text_y = kFirstTextRow * kLineHeight;
  ASSERT_TRUE(xtest::eventually(
      [&] {
        return ink_in_box(d, pane, kTextLeftX, text_y, kTextLeftX + kCellWidth, text_y + kLineHeight) > 0 &&
               ink_in_box(d, pane, 0, top, guide_x1, bottom) == 0;
      },
      10s))
      << "no fill character nor guide line before the options: " << ink_in_box(d, pane, 0, top, kCellWidth + 2, bottom)
      << ", " << ink_in_box(d, pane, guide_x0, top, guide_x1, bottom);
  probe::let_go(*p);
  ASSERT_TRUE(p->wait_note("guide")) << p->notes();
  EXPECT_EQ(p->note("fill"), "~");
  EXPECT_EQ(p->note("guide"), "20");
  // The screen is read once the editor has drawn all it had to: a slow
  // start-up may still lay the frame out and paint it again after the step.
  ASSERT_TRUE(p->server().sync(p->frame()));
  EXPECT_TRUE(xtest::eventually(
      [&] {
        for (int row = 5; row < 10; ++row)
          if (ink_in_box(d, pane, kTextLeftX, row * kLineHeight, kTextLeftX + kCellWidth, (row + 1) * kLineHeight) <= 0)
            return false;
        return true;
      },
      10s))
      << "every row below the text starts with the fill character";
  // The guide line runs down every row, a line of one column of pixels.
  EXPECT_TRUE(
      xtest::eventually([&] { return ink_in_box(d, pane, guide_x0, top, guide_x1, bottom) >= bottom - top; }, 10s))
      << "ink at the guide column: " << ink_in_box(d, pane, guide_x0, top, guide_x1, bottom);
  EXPECT_EQ(ink_in_box(d, pane, kTextLeftX + 3 * kCellWidth, top, guide_x0, bottom), 0) << "nothing else between them";
  probe::end_with_key(*p, p->frame());
}

// The option T: with 0 the Top of File line goes and the file's first line
// moves up to row 0 at once; with 1 the line is there again above the first
// line, shown once the cursor goes up to it. F9 sets 0, F8 sets 1, each
// noting the option read back without arguments.
TEST(ProbeOptions, OptionTTakesTheTopOfFileLineAwayAndBringsItBack) {
  auto p = start({.source = R"(
private set-t(value, key)
  push_const "T"
  push_var $value
  editor_option 2
  pop
  push_var $key
  editor_option 0
  call_link 2, note
  return
end

)" + probe::proc_calling("probe-t-off", "set-t", {"0", "off"}) +
                            probe::proc_calling("probe-t-on", "set-t", {"1", "on"}) + probe::quit_on("F12") + R"(
private probe()
  push_const "before"
  editor_option 0
  call_link 2, note
  return
end

bind "default-keys" F9 probe-t-off
bind "default-keys" F8 probe-t-on
)",
                  .files = {{"a.txt", "a\nb\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("before"), "1") << p->notes();
  Display* d = p->display();
  Window pane = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (pane = editor_text_pane(*p)) != 0; }, 10s)) << "no editor window";
  // Ink right of the first column of a row: the Top of File line reaches
  // there, the one-letter lines "a" and "b" do not.
  auto wide = [&](int row) {
    return ink_in_box(d, pane, kTextLeftX + 2 * kCellWidth, row * kLineHeight, kTextLeftX + 30 * kCellWidth,
                      (row + 1) * kLineHeight);
  };
  auto first_cell = [&](int row) {
    return ink_in_box(d, pane, kTextLeftX, row * kLineHeight, kTextLeftX + kCellWidth, (row + 1) * kLineHeight);
  };
  auto top_of_file_shown = [&] { return wide(0) > 0 && first_cell(1) > 0 && first_cell(2) > 0 && first_cell(3) == 0; };
  auto lines_from_row0 = [&] { return wide(0) == 0 && first_cell(0) > 0 && first_cell(1) > 0 && first_cell(2) == 0; };
  ASSERT_TRUE(xtest::eventually(top_of_file_shown, 10s)) << "the Top of File line above the two lines";
  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  EXPECT_EQ(p->wait_note("off"), "0") << p->notes();
  EXPECT_TRUE(xtest::eventually(lines_from_row0, 10s)) << "row 0: " << wide(0) << " wide ink, first cells "
                                                       << first_cell(0) << " " << first_cell(1) << " " << first_cell(2);
  ASSERT_TRUE(p->keys(p->frame(), {"F8"}));
  EXPECT_EQ(p->wait_note("on"), "1") << p->notes();
  // The cursor stays on row 0, the Top of File line just above the window;
  // the Up key brings it into view again.
  ASSERT_TRUE(p->server().sync(p->frame()));
  EXPECT_TRUE(lines_from_row0()) << "the rows kept with T on again";
  ASSERT_TRUE(p->keys(p->frame(), {"Up"}));
  EXPECT_TRUE(xtest::eventually(top_of_file_shown, 10s))
      << "row 0: " << wide(0) << " wide ink, first cells " << first_cell(1) << " " << first_cell(2) << " "
      << first_cell(3);
  probe::end_with_key(*p, p->frame());
}

// Pixels of a box of w in exactly one colour; -1 when it cannot be read.
int pixels_of(Display* d, Window w, int x0, int y0, int x1, int y1, unsigned long colour) {
  const xtest::Image im = xtest::read_image(d, w, x0, y0, x1 - x0, y1 - y0);
  if (!im) return -1;
  int n = 0;
  for (int y = 0; y < y1 - y0; ++y)
    for (int x = 0; x < x1 - x0; ++x) n += (XGetPixel(im.get(), x, y) & 0xFFFFFF) == colour;
  return n;
}

// The command line's field: the first child of the status line, the
// second band from the bottom of the frame's client.
Window command_field(Probe& p) {
  Display* d = p.display();
  std::vector<std::pair<int, Window>> by_y;
  for (Window w : children(d, largest_child_last(d, largest_child_last(d, p.frame())))) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) by_y.emplace_back(a.y, w);
  }
  std::sort(by_y.rbegin(), by_y.rend());
  if (by_y.size() < 2) return 0;
  const std::vector<Window> k = children(d, by_y[1].second);
  return k.empty() ? 0 : k.front();
}

// L is the left margin; K chooses the caret's style: a solid bar, or with
// K 0 a half-tone one that inks every other pixel; C marks the cursor cell
// of the editor window in front while it lacks the focus (grey paper,
// colour pair 7).
TEST(ProbeOptions, TheLeftMarginTheCaretAndTheCursorCellFollowTheirOptions) {
  auto p = start({.source = "\n" + probe::quit_on("F12") + R"(
private set-option(letter, value)
  push_var $letter
  push_var $value
  editor_option 2
  pop
  push_var $letter
  push_var $letter
  editor_option 1
  call_link 2, note
  return
end

)" + probe::proc_calling("probe-margin", "set-option", {"L", "-5"}) +
                            probe::proc_calling("probe-caret", "set-option", {"K", "0"}) +
                            probe::proc_calling("probe-cell", "set-option", {"C", "0"}) + R"(
private probe()
  push_const "before"
  push_const "1"
  call_link 2, note
  return
end

bind "default-keys" F5 probe-margin
bind "default-keys" F6 probe-caret
bind "default-keys" F7 probe-cell
)",
                  .files = {{"a.txt", "\nb\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("before")) << p->notes();
  Display* d = p->display();
  const Window frame = p->frame();
  Window pane = 0, field = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (pane = editor_text_pane(*p)) != 0; }, 10s)) << "no editor window";
  ASSERT_TRUE(xtest::eventually([&] { return (field = command_field(*p)) != 0; }, 10s)) << "no command line";
  // The Top of File line starts right of the margin, which is paper.
  ASSERT_TRUE(xtest::eventually(
      [&] { return ink_in_box(d, pane, kTextLeftX, 0, kTextLeftX + kCellWidth, kLineHeight) > 0; }, 10s));
  EXPECT_EQ(ink_in_box(d, pane, 0, 0, kTextLeftX, 2 * kLineHeight), 0) << "the margin is paper";
  // L below 0 keeps 0: the text starts at the window's edge.
  ASSERT_TRUE(p->keys(frame, {"F5"}));
  ASSERT_EQ(p->wait_note("L"), "0") << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return ink_in_box(d, pane, 0, 0, kTextLeftX, kLineHeight) > 0; }, 10s))
      << "no ink at the window's edge";
  // The editor window has the focus: its caret blinks in the first cell of
  // the empty first line, a bar two pixels wide and a row high, solid
  // while K is 1 and half of it with K 0.
  const int y0 = kFirstTextRow * kLineHeight, y1 = y0 + kLineHeight;
  constexpr int kBar = 2 * kLineHeight;
  auto caret = [&] { return ink_in_box(d, pane, 0, y0, 2, y1); };
  EXPECT_TRUE(xtest::eventually([&] { return caret() == kBar; }, 10s)) << "a solid caret: " << caret();
  ASSERT_TRUE(p->keys(frame, {"F6"}));
  ASSERT_EQ(p->wait_note("K"), "0") << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return caret() == kBar / 2; }, 10s)) << "a half-tone caret: " << caret();
  // The command line takes the keys: the cursor cell turns grey, and only
  // it; back in the text it is paper again.
  constexpr unsigned long kGrey = 0xC0C0C0;
  auto grey = [&](int x0, int x1) { return pixels_of(d, pane, x0, y0, x1, y1, kGrey); };
  ASSERT_TRUE(p->server().click(field, 40, 8));
  EXPECT_TRUE(xtest::eventually([&] { return grey(0, kCellWidth) == kCellWidth * kLineHeight; }, 10s))
      << "grey in the cursor cell: " << grey(0, kCellWidth);
  EXPECT_EQ(grey(kCellWidth, 30 * kCellWidth), 0) << "grey beside it";
  ASSERT_TRUE(p->server().click(pane, kCellWidth / 2, y0 + kLineHeight / 2));
  EXPECT_TRUE(xtest::eventually([&] { return grey(0, 30 * kCellWidth) == 0; }, 10s))
      << "grey left: " << grey(0, kCellWidth);
  // C 0: the command line takes the keys and no cell turns grey.
  ASSERT_TRUE(p->keys(frame, {"F7"}));
  ASSERT_EQ(p->wait_note("C"), "0") << p->notes();
  ASSERT_TRUE(p->server().click(field, 40, 8));
  ASSERT_TRUE(p->server().sync(frame));
  EXPECT_EQ(grey(0, 30 * kCellWidth), 0) << "a grey cell with C 0";
  ASSERT_TRUE(p->server().click(pane, kCellWidth / 2, y0 + kLineHeight / 2));  // the keys to the text again
  probe::end_with_key(*p, frame);
}

// The cursor-shape built-in shapes the caret of the editor window that has
// the focus: the start-up bar (two pixels wide, a row high), a block or its
// lower half (tops and bottoms in thousandths of the row, a cell wide), and
// with "-v" a bar again, as wide as a cell in overwrite mode (Ins).
TEST(ProbeOptions, TheCursorShapeBuiltInShapesTheCaret) {
  auto p = start({.source = R"(
private shape(words)
  push_const "shapes"
  push_var $words
  cursor_shape 1
  call_link 2, note
  return
end

)" + probe::proc_calling("probe-block", "shape", {"0 999 0 999 0 999 0 999"}) +
                            probe::proc_calling("probe-lower", "shape", {"500 999 500 999 500 999 500 999"}) +
                            probe::proc_calling("probe-bar", "shape", {"-v"}) + probe::quit_on("F12") + R"(
private probe()
  push_const "before"
  cursor_shape 0
  call_link 2, note
  return
end

bind "default-keys" F5 probe-block
bind "default-keys" F6 probe-lower
bind "default-keys" F7 probe-bar
)",
                  .files = {{"a.txt", "\nb\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("before"), "-v 450 1000 750 1000 450 1000 750 1000") << p->notes();
  Display* d = p->display();
  const Window frame = p->frame();
  Window pane = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (pane = editor_text_pane(*p)) != 0; }, 10s)) << "no editor window";
  // The caret lies in the first cell of the empty first line; what it inks
  // there, in the whole cell and in its top half (it blinks: waited for).
  const int y0 = kFirstTextRow * kLineHeight, y1 = y0 + kLineHeight, half = kLineHeight * 500 / 1000;
  auto cell = [&] { return ink_in_box(d, pane, kTextLeftX, y0, kTextLeftX + kCellWidth + 2, y1); };
  auto top = [&] { return ink_in_box(d, pane, kTextLeftX, y0, kTextLeftX + kCellWidth + 2, y0 + half); };
  struct Step {
    const char* key;
    const char* note;  // the shapes read back, "" when no built-in runs
    int cell, top;     // the ink the caret then shows
  };
  const Step steps[] = {
      {"F7", "-v 450 1000 750 1000 450 1000 750 1000", 2 * kLineHeight, 2 * half},  // and the window has the focus
      {"F5", "0 999 0 999 0 999 0 999", kCellWidth * kLineHeight, kCellWidth * half},
      {"F6", "500 999 500 999 500 999 500 999", kCellWidth * half, 0},  // rows 6 to 11
      {"F7", "-v 500 999 500 999 500 999 500 999", 2 * kLineHeight, 2 * half},
      {"Insert", "", kCellWidth * kLineHeight, kCellWidth * half},  // overwrite: a bar a cell wide
      {"Insert", "", 2 * kLineHeight, 2 * half},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.key) + " " + s.note);
    ASSERT_TRUE(p->keys(frame, {s.key}));
    if (*s.note) {
      EXPECT_TRUE(xtest::eventually([&] { return p->note("shapes") == s.note; }, 5s)) << p->notes();
    }
    EXPECT_TRUE(xtest::eventually([&] { return cell() == s.cell && top() == s.top; }, 10s))
        << "the caret's ink: " << cell() << " in the cell, " << top() << " in its top half";
  }
  probe::end_with_key(*p, frame);
}

// With the option X lines cut at load are not reported: no box waits for an
// answer and the macro that opened the file ends the editor by itself.
TEST(ProbeOptions, QuietTruncationShowsNoBoxForLinesCutAtLoad) {
  const ProbeResult r = probe::run_to_end({.source = R"(
private probe()
  push_const "X"
  push_const "1"
  editor_option 2
  pop
  push_const "long.txt"
  edit
  push_const "opened"
  push_var $rc
  call_link 2, note
  exit 0
  return
end
)",
                                           .files = {{"long.txt", std::string(3000, 'x') + "\nshort\n"}}},
                                          15s);
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("opened"), "0") << r.describe();
  EXPECT_EQ(r.status, 0) << r.describe();
}

// The options H and V: the horizontal and the vertical scroll bar of every
// editor window go at once when their letter is set to 0 and come back
// with 1. F9 sets H 0, F8 V 0, F7 both 1; each notes what it read back.
TEST(ProbeOptions, OptionsHAndVTakeTheScrollBarsAwayAndBringThemBack) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += std::string(150, 'x') + "\n";
  auto p = probe::start_ready({.source = "\n" + probe::quit_on("F12") + R"(
private set-option(letter, value)
  push_var $letter
  push_var $value
  editor_option 2
  pop
  push_var $letter
  push_var $letter
  editor_option 1
  call_link 2, note
  return
end

)" + probe::proc_calling("probe-h-off", "set-option", {"H", "0"}) +
                                         probe::proc_calling("probe-v-off", "set-option", {"V", "0"}) + R"(
proc probe-both-on()
  push_const "H"
  push_const "1"
  call_link 2, set-option
  push_const "V"
  push_const "1"
  call_link 2, set-option
  return
end

bind "default-keys" F9 probe-h-off
bind "default-keys" F8 probe-v-off
bind "default-keys" F7 probe-both-on

private probe()
  push_const "start"
  push_const "H"
  editor_option 1
  push_const " "
  concat
  push_const "V"
  editor_option 1
  concat
  call_link 2, note
)" + probe::note_ready() + R"(  return
end
)",
                               .files = {{"long.txt", text}},
                               .args = {"long.txt"}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->note("start"), "2 4") << "both options are on from start-up";
  Display* d = p->display();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  // The shown bars inside the editor window: tall narrow windows and wide
  // low ones below its title.
  struct Bars {
    int vertical = 0, horizontal = 0;
  } bars;
  auto count = [&] {
    bars = {};
    const Window pane = editor_text_pane(*p);
    if (!pane) return bars;
    for (Window w : p->shown_descendants(pane)) {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(d, w, &a)) continue;
      if (a.y <= 0) continue;
      if (a.width < 40 && a.height > 4 * a.width) ++bars.vertical;
      if (a.height < 40 && a.width > 4 * a.height) ++bars.horizontal;
    }
    return bars;
  };
  auto describe = [&] {
    return std::to_string(bars.vertical) + " vertical, " + std::to_string(bars.horizontal) + " horizontal";
  };
  EXPECT_TRUE(xtest::eventually([&] { return count().vertical > 0 && bars.horizontal > 0; }, 10s))
      << "both bars at start-up: " << describe();

  ASSERT_TRUE(p->keys(frame, {"F9"}));
  ASSERT_EQ(p->wait_note("H"), "0") << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return count().horizontal == 0 && bars.vertical > 0; }, 10s))
      << "H 0: " << describe();

  ASSERT_TRUE(p->keys(frame, {"F8"}));
  ASSERT_EQ(p->wait_note("V"), "0") << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return count().vertical == 0 && bars.horizontal == 0; }, 10s))
      << "V 0: " << describe();

  ASSERT_TRUE(p->keys(frame, {"F7"}));
  ASSERT_TRUE(xtest::eventually([&] { return p->note("V") == "4"; }, 10s)) << p->notes();
  EXPECT_EQ(p->note("H"), "2") << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return count().vertical > 0 && bars.horizontal > 0; }, 10s))
      << "both back: " << describe();
  probe::end_with_key(*p, frame);
}

// Option E: an error that does not stop the macro (a search case that is
// neither I nor E) records where it arose only while E is set; error_pos
// reads the record, which the probe first sets to "0 none".
TEST(ProbeOptions, OptionERecordsWhereAnErrorThatDoesNotStopArose) {
  const ProbeResult r = probe::run_to_end({.source = R"(
private bad-case()
  push_const "X"
  search_case 1
  pop
  push_const "rc"
  push_var $rc
  call_link 2, note
  return
end

private probe()
  push_const "0 none"
  error_pos 1
  pop
  call_link 0, bad-case
  push_const "off"
  error_pos 0
  call_link 2, note
  push_const "E"
  push_const "1"
  editor_option 2
  pop
  call_link 0, bad-case
  push_const "on"
  error_pos 0
  call_link 2, note
  exit 0
  return
end
)"},
                                          15s);
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("rc"), "-2004") << "the error did not stop the macro\n" << r.describe();
  EXPECT_EQ(r.note("off"), "0 none") << r.describe();
  const std::string on = r.note("on").value_or("");
  const size_t blank = on.find(' ');
  ASSERT_NE(blank, std::string::npos) << r.describe();
  EXPECT_GT(std::stoi(on.substr(0, blank)), 0) << r.describe();
  EXPECT_NE(on.substr(blank + 1), "none") << r.describe();
  EXPECT_FALSE(on.substr(blank + 1).empty()) << r.describe();
}

// The search case and option S are one setting: it starts as ignore (S 1),
// and a change through either is what the other reads.
TEST(ProbeOptions, TheSearchCaseAndOptionSAreOneSetting) {
  const ProbeResult r = probe::run_to_end({.source = R"(
private both(key)
  push_var $key
  search_case 0
  push_const " "
  concat
  push_const "S"
  editor_option 1
  concat
  call_link 2, note
  return
end

private probe()
  push_const "start"
  call_link 1, both
  push_const "E"
  search_case 1
  pop
  push_const "case E"
  call_link 1, both
  push_const "S"
  push_const "1"
  editor_option 2
  pop
  push_const "S 1"
  call_link 1, both
  push_const "S"
  push_const "0"
  editor_option 2
  pop
  push_const "S 0"
  call_link 1, both
  push_const "I"
  search_case 1
  pop
  push_const "case I"
  call_link 1, both
  exit 0
  return
end
)"},
                                          15s);
  ASSERT_TRUE(r.ended) << r.describe();
  const std::pair<const char*, const char*> want[] = {
      {"start", "I 1"}, {"case E", "E 0"}, {"S 1", "I 1"}, {"S 0", "E 0"}, {"case I", "I 1"}};
  for (const auto& [key, value] : want) EXPECT_EQ(r.note(key), value) << key << "\n" << r.describe();
}

}  // namespace
