// What an editor window shows around its text, on a private X server with
// the real zorvex program: its scroll bars move the view without moving the
// cursor, and the status line's fields follow the cursor. Driven with
// xdotool, checked by the pixels read back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/editor_x_fixture.h"
#include "tests/temp_dir.h"

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using editor_x::eventually;
using editor_x::kCellW;
using editor_x::kFirstLineRow;
using editor_x::kLineH;
using editor_x::kTextLeft;
using editor_x::kTopOfFileLastColumn;
using editor_x::slurp;

using editor_x::Box;

class EditorViewX : public editor_x::EditorXFixture {
 protected:
  EditorViewX() : EditorXFixture("zvx-view") {}

  // The rightmost column of a text row with ink, -1 for an empty row.
  int last_inked_column(int row) {
    const Box t = text_area();
    for (int c = (t.width - kTextLeft) / kCellW - 1; c >= 0; --c)
      if (ink_in(pane_, kTextLeft + c * kCellW, row * kLineH, kTextLeft + (c + 1) * kCellW, (row + 1) * kLineH) > 0)
        return c;
    return -1;
  }
  int text_rows() { return text_area().height / kLineH; }

  // A click (button 1) at a point of a window; press, pause, release when
  // a drag to `to_y` is asked.
  bool click(const Box& b, int x, int y) {
    return server_->xdotool(
        {"mousemove", "--window", std::to_string(b.w), std::to_string(x), std::to_string(y), "click", "1"});
  }
  bool drag(const Box& b, int x, int from_y, int to_y) {
    return server_->xdotool({"mousemove",
                             "--window",
                             std::to_string(b.w),
                             std::to_string(x),
                             std::to_string(from_y),
                             "mousedown",
                             "1",
                             "sleep",
                             "0.2",
                             "mousemove",
                             "--window",
                             std::to_string(b.w),
                             std::to_string(x),
                             std::to_string((from_y + to_y) / 2),
                             "sleep",
                             "0.1",
                             "mousemove",
                             "--window",
                             std::to_string(b.w),
                             std::to_string(x),
                             std::to_string(to_y),
                             "sleep",
                             "0.2",
                             "mouseup",
                             "1"});
  }

  // The status line: the second lowest band of the frame's client.
  Window status_band() { return band(1); }
  // The pixels of a window, row by row.
  std::vector<unsigned long> pixels(Window w, int* width) {
    XSync(d_, False);
    XWindowAttributes a{};
    std::vector<unsigned long> out;
    if (!XGetWindowAttributes(d_, w, &a)) return out;
    const xtest::Image im = xtest::read_window(d_, w, &a);
    if (!im) return out;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) out.push_back(XGetPixel(im.get(), x, y) & 0xFFFFFF);
    *width = a.width;
    return out;
  }
  // The x range [first, last] of the columns where two pictures differ;
  // {-1, -1} when they are the same.
  static std::pair<int, int> differing_columns(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b,
                                               int width) {
    std::pair<int, int> r{-1, -1};
    if (a.size() != b.size() || width <= 0) return r;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] == b[i]) continue;
      const int x = static_cast<int>(i % static_cast<size_t>(width));
      r.first = r.first < 0 ? x : std::min(r.first, x);
      r.second = std::max(r.second, x);
    }
    return r;
  }

  // The frame's title, which shows the maximised editor window's caption.
  std::string title() {
    char* name = nullptr;
    std::string t;
    if (XFetchName(d_, frame_, &name) && name) t = name;
    if (name) XFree(name);
    return t;
  }
};

// Line k of the test file is k % 60 marks long (60 for multiples of 60),
// so the last inked column of a row tells which line it shows.
int length_of_line(int k) { return (k - 1) % 60 + 1; }

// The view starts with the Top of File line above line 1. The down arrow
// scrolls one line, a click in the trough below the thumb a page, and
// neither moves the cursor: the next key returns the view to it (a typed
// "Z" lands on line 1). Dragging the thumb to the bottom shows the file's
// last line on the last row.
TEST_F(EditorViewX, ScrollBarMovesTheViewAndTheCursorStays) {
  const std::string path = dir_ / "lines.txt";
  constexpr int kLines = 300;
  {
    std::ofstream f(path);
    for (int k = 1; k <= kLines; ++k) f << std::string(static_cast<size_t>(length_of_line(k)), '#') << "\n";
  }
  start({path});
  ASSERT_TRUE(eventually([&] { return last_inked_column(kFirstLineRow + 1) == 1; })) << "line 2 below line 1";
  EXPECT_EQ(last_inked_column(0), kTopOfFileLastColumn) << "the Top of File line on row 0";
  const Box bar = vertical_bar();
  ASSERT_NE(bar.w, 0u) << "no vertical scroll bar";
  const int rows = text_rows();
  ASSERT_GT(rows, 10);
  const int arrow = bar.width;  // the arrow boxes are square

  // One line down: row 0 shows line 1, row 1 line 2.
  ASSERT_TRUE(click(bar, bar.width / 2, bar.height - arrow / 2));
  ASSERT_TRUE(eventually([&] {
    return last_inked_column(0) == length_of_line(1) - 1 && last_inked_column(1) == length_of_line(2) - 1;
  })) << "row 0 ends at column "
      << last_inked_column(0);
  // A page down from there: line 1 + rows - 1 on top.
  ASSERT_TRUE(click(bar, bar.width / 2, bar.height / 2 + arrow));
  const int top = 1 + rows - 1;
  ASSERT_TRUE(eventually([&] {
    return last_inked_column(0) == length_of_line(top) - 1 && last_inked_column(1) == length_of_line(top + 1) - 1;
  })) << "row 0 ends at column "
      << last_inked_column(0) << ", expected line " << top;

  // The cursor stayed on line 1: typing brings the view back there.
  ASSERT_TRUE(keys({"Z"}));
  ASSERT_TRUE(eventually([&] {
    return last_inked_column(0) == kTopOfFileLastColumn && last_inked_column(kFirstLineRow) == 1 &&
           last_inked_column(kFirstLineRow + 1) == 1;
  }));

  // The thumb, at the top again, dragged to the bottom of the trough.
  ASSERT_TRUE(drag(bar, bar.width / 2, arrow + 6, bar.height - arrow - 2));
  ASSERT_TRUE(eventually([&] {
    return last_inked_column(rows - 1) == length_of_line(kLines) - 1 &&
           last_inked_column(rows - 2) == length_of_line(kLines - 1) - 1;
  })) << "last row ends at "
      << last_inked_column(rows - 1);

  // The caption shows the buffer's name and, until the save, " *".
  EXPECT_TRUE(eventually([&] { return title().find("lines.txt *") != std::string::npos; })) << title();
  ASSERT_TRUE(keys({"F2"}));
  ASSERT_TRUE(eventually([&] { return slurp(path).rfind("Z#\n##\n", 0) == 0; })) << slurp(path).substr(0, 20);
  EXPECT_TRUE(eventually([&] {
    const std::string t = title();
    return t.find("lines.txt") != std::string::npos && t.find(" *") == std::string::npos;
  })) << title();
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// After each key the status line's line field shows the cursor's line and
// its column field the column: moving down changes only the pixels of one
// field, moving along the line only those of another further right, and
// coming back to the start gives back the first picture exactly.
TEST_F(EditorViewX, StatusLineShowsTheCursorsLineAndColumn) {
  const std::string path = dir_ / "status.txt";
  {
    std::ofstream f(path);
    for (int k = 1; k <= 2000; ++k) f << "a line of text number " << k << "\n";
  }
  start({path});
  const Window band = status_band();
  ASSERT_NE(band, 0u);
  int width = 0;
  std::vector<unsigned long> first;
  // The picture as the editor leaves it once the first refresh has filled
  // the fields.
  ASSERT_TRUE(synced());
  first = pixels(band, &width);
  ASSERT_FALSE(first.empty());
  // After the editor has handled the keys and drawn what they change.
  auto changed_columns = [&](const std::vector<unsigned long>& before) {
    EXPECT_TRUE(synced());
    return differing_columns(before, pixels(band, &width), width);
  };

  ASSERT_TRUE(keys({"ctrl+End", "Home"}));  // line 2000, column 1
  const std::pair<int, int> line_field = changed_columns(first);
  ASSERT_GE(line_field.first, 0) << "the line field did not change";
  const std::vector<unsigned long> at_end = pixels(band, &width);

  ASSERT_TRUE(keys({"End"}));  // line 2000, column 27
  const std::pair<int, int> col_field = changed_columns(at_end);
  ASSERT_GE(col_field.first, 0) << "the column field did not change";
  EXPECT_GT(col_field.first, line_field.second) << "the column field lies right of the line field";

  ASSERT_TRUE(keys({"ctrl+Home", "Home"}));
  EXPECT_TRUE(eventually([&] { return pixels(band, &width) == first; })) << "line 1, column 1 again";
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// In a frame narrower than the command line's own width and the fields
// together, the command line gives way and the fields stay on the screen:
// the insert field ends at the status line's right end, where a click
// switches to overwriting (the X typed then replaces the a).
TEST_F(EditorViewX, InANarrowFrameTheStatusFieldsStayOnTheScreen) {
  for (const int frame_width : {520, 420}) {
    SCOPED_TRACE(frame_width);
    const std::string path = dir_ / "narrow.txt";
    std::ofstream(path) << "abc\n";
    editor_.reset();
    start({path});
    if (HasFatalFailure()) return;
    XWindowAttributes fa{};
    ASSERT_TRUE(XGetWindowAttributes(d_, frame_, &fa));
    ASSERT_TRUE(server_->xdotool(
        {"windowsize", std::to_string(frame_), std::to_string(frame_width), std::to_string(fa.height)}));
    XWindowAttributes band{};
    ASSERT_TRUE(eventually([&] {
      return synced() && XGetWindowAttributes(d_, status_band(), &band) && band.width <= frame_width &&
             band.width > frame_width - 20;
    })) << "the frame was not made narrower";
    ASSERT_TRUE(server_->click(status_band(), band.width - 12, band.height / 2));
    ASSERT_TRUE(synced());
    ASSERT_TRUE(type("X"));
    ASSERT_TRUE(keys({"ctrl+s"}));
    EXPECT_TRUE(eventually([&] { return slurp(path) == "Xbc\n"; })) << slurp(path);
    ASSERT_TRUE(keys({"ctrl+q"}));
    EXPECT_EQ(exit_status(), 0);
  }
}

// A line longer than 1024 bytes shows as several lines but counts as one:
// the status line's line field shows the number the line has in the file
// (the same picture as a file of short lines gives at that line), and go to
// line lands on the start of the file's line, where typed text is saved.
TEST_F(EditorViewX, ALineOverTheLimitCountsOnceInTheStatusLineAndInGoToLine) {
  const std::string wide_x(3000, 'x'), wide_y(1500, 'y');
  const std::vector<std::string> long_lines{"first", wide_x, "third", wide_y, "fifth", "sixth", "seventh", "eighth"};
  const std::vector<std::string> short_lines{"1", "2", "3", "4", "5", "6", "7", "8"};
  // The file's text, `mark` put before lines 3 and 7.
  auto text_of = [](const std::vector<std::string>& lines, const std::string& mark = "") {
    std::string t;
    for (size_t k = 0; k < lines.size(); ++k) t += (k == 2 || k == 6 ? mark : "") + lines[k] + "\n";
    return t;
  };
  const std::string long_path = dir_ / "long.txt", short_path = dir_ / "short.txt";
  std::ofstream(long_path, std::ios::binary) << text_of(long_lines);
  std::ofstream(short_path, std::ios::binary) << text_of(short_lines);

  // The status line's picture once it holds still, after the keys.
  auto status_after = [&](const std::vector<std::vector<std::string>>& steps) {
    for (const auto& step : steps) {
      if (step.size() == 1 && step[0].rfind("goto ", 0) == 0) {
        if (!keys({"ctrl+g"}) || !type(step[0].substr(5)) || !keys({"Return"})) return std::vector<unsigned long>{};
      } else if (!keys(step)) {
        return std::vector<unsigned long>{};
      }
    }
    int width = 0;
    std::vector<unsigned long> now;
    EXPECT_TRUE(synced());
    now = pixels(status_band(), &width);
    return now;
  };
  struct Case {
    const char* where;
    std::vector<std::vector<std::string>> on_long, on_short;
  };
  // Down moves over the pieces one by one; the number stays the line's.
  const Case cases[] = {
      {"the first piece of line 2", {{"Down"}}, {{"Down"}}},
      {"the third piece of line 2", {{"Down", "Down", "Down"}}, {{"Down"}}},
      {"line 3 below the pieces", {{"Down", "Down", "Down", "Down"}}, {{"Down", "Down"}}},
      {"the second piece of line 4", {{"Down", "Down", "Down", "Down", "Down", "Down"}}, {{"Down", "Down", "Down"}}},
      {"go to line 5", {{"goto 5"}}, {{"goto 5"}}},
      {"go to line 7", {{"goto 7"}}, {{"goto 7"}}},
      {"the last line", {{"ctrl+End", "Home"}}, {{"ctrl+End", "Home"}}},
  };
  std::vector<std::vector<unsigned long>> want;
  start({short_path});
  ASSERT_FALSE(HasFatalFailure());
  for (const Case& c : cases) {
    status_after({{"ctrl+Home", "Home"}});
    want.push_back(status_after(c.on_short));
    ASSERT_FALSE(want.back().empty()) << c.where;
  }
  ASSERT_TRUE(keys({"F3"}));
  ASSERT_EQ(exit_status(), 0);

  start_past_long_lines({long_path});
  ASSERT_FALSE(HasFatalFailure());
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].where);
    status_after({{"ctrl+Home", "Home"}});
    EXPECT_EQ(status_after(cases[k].on_long), want[k]) << "the status line shows the file's line number";
  }
  // Text typed after go to line starts the file's line, between over-long
  // lines and after them.
  status_after({{"goto 3"}});
  ASSERT_TRUE(type("Z"));
  status_after({{"goto 7"}});
  ASSERT_TRUE(type("Z"));
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
  EXPECT_TRUE(slurp(long_path) == text_of(long_lines, "Z")) << "the edits on lines 3 and 7, the long lines whole";
}

// In a file too large to count at once, Ctrl+End shows the last line's
// number once the editor has counted it while waiting: the status line ends
// up as the one of a small file with as many lines. Keys typed meanwhile are
// handled (the count follows the cursor they move), and a line the file has
// over the limit counts once there too.
TEST_F(EditorViewX, CtrlEndInALargeFileShowsTheLastLinesNumberOnceCounted) {
  constexpr int kLines = 1 << 20;
  const std::string line(63, 'a');
  struct Case {
    const char* what;
    std::string big, small;  // the large file's text; a small one with as many lines
    std::vector<std::string> keys;
  };
  std::string plain, plain_small(kLines, '\n');
  plain.reserve(size_t{kLines} * 64);
  for (int k = 0; k < kLines; ++k) plain += line + "\n";
  const Case cases[] = {
      {"the last line", plain, plain_small, {"ctrl+End", "Home"}},
      {"keys after Ctrl+End", plain, plain_small, {"ctrl+End", "Home", "Up", "Up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string big_path = dir_ / "big.txt", small_path = dir_ / "small.txt";
    std::ofstream(big_path, std::ios::binary) << c.big;
    std::ofstream(small_path, std::ios::binary) << c.small;
    auto settled = [&] {
      int width = 0;
      std::vector<unsigned long> now;
      eventually([&] {
        if (!synced()) return false;
        std::vector<unsigned long> a = pixels(status_band(), &width);
        std::this_thread::sleep_for(150ms);
        now = pixels(status_band(), &width);
        return !now.empty() && a == now;
      });
      return now;
    };
    start({small_path});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(keys(c.keys));
    const std::vector<unsigned long> want = settled();
    ASSERT_FALSE(want.empty());
    ASSERT_TRUE(keys({"F3"}));
    ASSERT_EQ(exit_status(), 0);

    start({big_path});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(keys(c.keys));
    int width = 0;
    EXPECT_TRUE(eventually([&] { return pixels(status_band(), &width) == want; }, 20s))
        << "the status line shows the last lines' number as the small file's does";
    ASSERT_TRUE(keys({"F3"}));
    ASSERT_EQ(exit_status(), 0);
    std::filesystem::remove(big_path);
    std::filesystem::remove(small_path);
  }
}

// While the command line has the focus the editor window marks its cursor
// cell, also past the end of the line, so that the eye keeps the place
// typing will go; back in the window the mark goes and the caret is there.
TEST_F(EditorViewX, TheCursorCellIsMarkedWhileAnotherWindowHasTheFocus) {
  const std::string path = dir_ / "cell.txt";
  std::ofstream(path) << "abc\ndef\n";
  start({path});
  struct Case {
    const char* where;
    std::vector<std::string> keys;
    int row, col;
  };
  const Case cases[] = {{"on a character", {"Down", "Right"}, 1, 1}, {"past the line's end", {"End"}, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ASSERT_TRUE(keys(c.keys));
    ASSERT_TRUE(synced());
    auto paper_at = [&](int row, int col) {
      const std::vector<unsigned long> p = row_papers(row, col + 1);
      return p.size() == static_cast<size_t>(col + 1) ? p[col] : 0ul;
    };
    EXPECT_TRUE(eventually([&] { return paper_at(c.row, c.col) == editor_x::kPaper; })) << "no mark with the focus";
    ASSERT_TRUE(click_command_line());
    unsigned long marked = 0;
    EXPECT_TRUE(eventually([&] { return (marked = paper_at(c.row, c.col)) != editor_x::kPaper && marked != 0; }))
        << "the cursor cell is marked";
    EXPECT_EQ(paper_at(c.row, c.col - 1), editor_x::kPaper) << "only the cursor cell";
    EXPECT_EQ(paper_at(c.row, c.col + 1), editor_x::kPaper) << "only the cursor cell";
    ASSERT_TRUE(keys({"Escape"}));  // back to the editor window
    EXPECT_TRUE(eventually([&] { return paper_at(c.row, c.col) == editor_x::kPaper; })) << "the mark goes";
  }
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

}  // namespace

namespace {

// The clicks after the view was scrolled away from the cursor, in a file
// large enough to be read lazily: each act of the mouse takes the
// character under the pointer in the view the window shows (and the wheel
// scrolls on from that view), not the one around the cursor. Every case
// starts at the top with the cursor put on line 17 by a click; its typed
// text lands where it is expected, checked on the saved file.
class EditorViewClickX : public EditorViewX {
 protected:
  // The window's pixel of a text row and column.
  std::vector<std::string> at(int row, int col) {
    return {"mousemove", "--window", std::to_string(pane_), std::to_string(kTextLeft + col * kCellW + kCellW / 2),
            std::to_string(row * kLineH + kLineH / 2)};
  }
  bool act(int row, int col, std::vector<std::string> what) {
    std::vector<std::string> a = at(row, col);
    a.insert(a.end(), what.begin(), what.end());
    return server_->xdotool(a);
  }
  // The horizontal scroll bar: a wide low leaf below the text.
  Box horizontal_bar() {
    const Box t = text_area();
    for (const Box& b : leaves())
      if (b.y >= t.height && b.width > 4 * b.height && b.x < t.width) return b;
    return {};
  }
  // Turns of the wheel over the text, down (button 5) or up.
  bool wheel(int notches, bool down = true) {
    std::vector<std::string> a = at(8, 20);
    a.insert(a.end(), {"click", "--repeat", std::to_string(notches), "--delay", "30", down ? "5" : "4"});
    return server_->xdotool(a);
  }
  // xclip takes PRIMARY with `text` and serves it from the background.
  bool offer_primary(const std::string& text) {
    const std::string in = dir_ / "xclip.in";
    std::ofstream(in, std::ios::binary) << text;
    const std::string cmd =
        "DISPLAY=" + server_->display_name() + " timeout 60 xclip -i -selection primary < '" + in + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return false;
    const std::string out = dir_ / "xclip.out";
    const std::string read =
        "DISPLAY=" + server_->display_name() + " timeout 5 xclip -o -selection primary > '" + out + "' 2>/dev/null";
    return eventually([&] { return std::system(read.c_str()) == 0 && slurp(out) == text; });
  }
};

std::string numbered_line(int k) {
  char n[16];
  std::snprintf(n, sizeof n, "%07d", k);
  return std::string(n) + " alpha bravo charlie delta echo foxtrot golf hotel india";
}

TEST_F(EditorViewClickX, EveryClickTakesTheCharacterUnderThePointerInTheViewShown) {
  constexpr int kLines = 400000;  // 32 MB: read lazily
  const std::string path = dir_ / "big.txt";
  std::vector<std::string> lines;  // the file as it is meant to be after each case
  lines.reserve(kLines);
  {
    std::string all;
    for (int k = 1; k <= kLines; ++k) {
      lines.push_back(numbered_line(k));
      all += lines.back() + "\n";
    }
    std::ofstream(path, std::ios::binary) << all;
  }
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  const Box bar = vertical_bar();
  ASSERT_NE(bar.w, 0u) << "no vertical scroll bar";
  const Box hbar = horizontal_bar();
  ASSERT_NE(hbar.w, 0u) << "no horizontal scroll bar";
  const int rows = text_rows();
  ASSERT_GT(rows, 20);
  const int arrow = bar.width;
  // Line k (1-based) of the text as it stands.
  auto line = [&](int k) -> std::string& { return lines[static_cast<size_t>(k - 1)]; };
  // Row 0 shows the Top of File line, row r line r; the click puts the
  // cursor on line 17, column 2.
  auto from_line_17 = [&] {
    ASSERT_TRUE(keys({"ctrl+Home"}));
    ASSERT_TRUE(synced());
    ASSERT_TRUE(act(17, 2, {"click", "1"}));
    ASSERT_TRUE(synced());
  };

  {
    SCOPED_TRACE("a page by the bar, the wheel, then Shift and a click");
    from_line_17();
    ASSERT_TRUE(click(bar, bar.width / 2, bar.height / 2 + arrow));  // rows - 1 lines down
    ASSERT_TRUE(synced());
    ASSERT_TRUE(wheel(2));  // and six more
    ASSERT_TRUE(synced());
    ASSERT_TRUE(act(2, 5, {"keydown", "shift", "click", "1", "keyup", "shift"}));
    ASSERT_TRUE(type("C"));
    const int to = rows - 1 + 6 + 2;
    line(17) = line(17).substr(0, 2) + "C" + line(to).substr(5);
    lines.erase(lines.begin() + 17, lines.begin() + to);
  }
  {
    SCOPED_TRACE("the wheel, then a click");
    from_line_17();
    ASSERT_TRUE(wheel(5));  // three lines a notch: line 15 on row 0
    ASSERT_TRUE(synced());
    ASSERT_TRUE(act(4, 10, {"click", "1"}));
    ASSERT_TRUE(type("A"));
    line(19).insert(10, "A");
  }
  {
    SCOPED_TRACE("the thumb dragged to the bottom, then a double click");
    from_line_17();
    ASSERT_TRUE(drag(bar, bar.width / 2, arrow + 6, bar.height - arrow - 2));
    ASSERT_TRUE(synced());
    // The last page: the last line on the last row. "charlie" is columns
    // 20 to 26.
    ASSERT_TRUE(act(3, 22, {"click", "--repeat", "2", "--delay", "60", "1"}));
    ASSERT_TRUE(type("B"));
    line(static_cast<int>(lines.size()) - rows + 1 + 3).replace(20, 7, "B");
  }
  {
    SCOPED_TRACE("the wheel, then the middle button");
    // The word's selection is done with before another client takes PRIMARY.
    ASSERT_TRUE(synced());
    ASSERT_TRUE(offer_primary("PASTE"));
    from_line_17();
    ASSERT_TRUE(wheel(3));  // line 9 on row 0
    ASSERT_TRUE(synced());
    ASSERT_TRUE(act(6, 20, {"click", "2"}));
    ASSERT_TRUE(synced());
    line(15).insert(20, "PASTE");
  }
  {
    SCOPED_TRACE("the horizontal bar, then a click");
    from_line_17();
    for (int k = 0; k < 3; ++k) {  // a column a click
      ASSERT_TRUE(click(hbar, hbar.width - hbar.height / 2, hbar.height / 2));
      ASSERT_TRUE(synced());
    }
    ASSERT_TRUE(act(5, 10, {"click", "1"}));
    ASSERT_TRUE(type("E"));
    line(5).insert(13, "E");
  }
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
  std::string want;
  for (const std::string& l : lines) want += l + "\n";
  const std::string got = slurp(path);
  EXPECT_TRUE(got == want) << "the saved file differs from the one meant";
  if (got != want) {
    // The first line that differs, to tell which case went wrong.
    size_t at = 0, k = 1;
    while (at < got.size() && at < want.size() &&
           got.compare(at, got.find('\n', at) - at + 1, want, at, want.find('\n', at) - at + 1) == 0) {
      at = want.find('\n', at) + 1;
      ++k;
    }
    ADD_FAILURE() << "line " << k << " is \"" << got.substr(at, got.find('\n', at) - at) << "\", meant \""
                  << want.substr(at, want.find('\n', at) - at) << "\"";
  }
}

}  // namespace
