// Several files in the shipped editor: every file named on the command line
// gets a window of its own (the last named in front, a name given twice
// opened once), switching windows keeps the frame's arrangement and the
// caption names the window in front, a window that grows shows column 1
// again, and an existing empty file takes typing at once, each key on the
// screen within milliseconds. Told by the captions, the Window menu, the
// files on disk and the pixels read back.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using editor_x::eventually;
using editor_x::slurp;
using namespace std::chrono_literals;

class EditorFilesX : public editor_x::EditorXFixture {
 protected:
  EditorFilesX() : EditorXFixture("zvx-files") {}

  void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  // The frame's caption once everything sent has been handled.
  std::string caption() { return synced() ? server_->title(frame_) : std::string("(no sync)"); }
  // What the caption reads while `path`'s window is maximised in front.
  static std::string maximised(const std::string& path) { return "Zorvex - " + path; }

  Window open_popup() {
    for (Window w : children(DefaultRootWindow(d_))) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, w, &a) && a.override_redirect && a.map_state == IsViewable) return w;
    }
    return 0;
  }
  // Window, then the entry of `key` once the menu shows; the menu closes.
  bool window_menu(const std::string& key) {
    return keys({"alt+w"}) && eventually([&] { return open_popup() != 0; }) && keys({key}) &&
           eventually([&] { return open_popup() == 0; }) && synced();
  }

  // The mapped editor windows (child frames) of the MDI client, placed.
  std::vector<std::tuple<int, int, int, int>> child_frames() {
    std::vector<std::tuple<int, int, int, int>> out;
    for (Window w : children(pane_)) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable && a.width > 40)
        out.emplace_back(a.x, a.y, a.width, a.height);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // The pixels of `cells` cells of the file's line `row` (0 the first),
  // from column `from`, while the view shows the top of the file.
  std::vector<unsigned long> cells(int row, int from, int count) {
    using editor_x::kCellW;
    using editor_x::kLineH;
    std::vector<unsigned long> out;
    const xtest::Image im = xtest::read_image(d_, pane_, editor_x::kTextLeft + from * kCellW,
                                              (row + editor_x::kFirstLineRow) * kLineH, count * kCellW, kLineH);
    if (!im) return out;
    for (int y = 0; y < kLineH; ++y)
      for (int x = 0; x < count * kCellW; ++x) out.push_back(XGetPixel(im.get(), x, y) & 0xFFFFFF);
    return out;
  }
};

// Three files and one of them again: three windows, each listed in the
// Window menu in the order named, the last named in front and maximised as
// the only window would be. Choosing an entry takes the typing to its file.
TEST_F(EditorFilesX, EachFileNamedAtStartUpGetsAWindowOfItsOwn) {
  const std::string a = dir_ / "alpha.txt", b = dir_ / "beta.txt", c = dir_ / "gamma.txt";
  put(a, "alpha\n");
  put(b, "beta\n");
  put(c, "gamma\n");
  start({a, b, a, c});
  if (HasFatalFailure()) return;
  EXPECT_EQ(caption(), maximised(c));
  ASSERT_TRUE(type("0"));  // in front: gamma
  for (const char* digit : {"1", "2", "3"}) {
    ASSERT_TRUE(window_menu(digit));
    ASSERT_TRUE(type(digit));
    ASSERT_TRUE(keys({"ctrl+s"}));
  }
  ASSERT_TRUE(synced());
  EXPECT_TRUE(eventually([&] { return slurp(a) == "1alpha\n" && slurp(b) == "2beta\n" && slurp(c) == "03gamma\n"; }))
      << "a: " << slurp(a) << " b: " << slurp(b) << " c: " << slurp(c);
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

// F6, Ctrl+F6 and Window > Next Window behind a maximised window: the next
// comes up maximised (the frame's caption names it, which it does only for
// a maximised window), each switch goes to another of the three windows,
// and three switches come back to the first: a file named twice has one.
TEST_F(EditorFilesX, SwitchingKeepsTheWindowsMaximisedAndTheCaptionFollows) {
  const std::string a = dir_ / "alpha.txt", b = dir_ / "beta.txt", c = dir_ / "gamma.txt";
  put(a, "alpha\n");
  put(b, "beta\n");
  put(c, "gamma\n");
  start({a, b, c, b});
  if (HasFatalFailure()) return;
  struct Way {
    const char* what;
    std::function<bool()> go;
  };
  const Way ways[] = {{"F6", [&] { return keys({"F6"}); }},
                      {"Ctrl+F6", [&] { return keys({"ctrl+F6"}); }},
                      {"Window > Next Window", [&] { return window_menu("n"); }}};
  const std::vector<std::string> all{maximised(a), maximised(b), maximised(c)};
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    const std::string first = caption();
    ASSERT_NE(std::find(all.begin(), all.end(), first), all.end()) << first;
    std::vector<std::string> seen{first};
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(w.go());
      const std::string now = caption();
      EXPECT_NE(std::find(all.begin(), all.end(), now), all.end()) << "switch " << i << ": " << now;
      EXPECT_NE(now, seen.back()) << "switch " << i;
      seen.push_back(now);
    }
    EXPECT_EQ(seen.back(), first);
    std::vector<std::string> distinct(seen.begin(), seen.end() - 1);
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(distinct, all);
  }
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

// With the windows tiled, F6, Ctrl+F6 and Window > Next Window move the
// typing to the next window, round all three, and nothing on the screen
// moves.
TEST_F(EditorFilesX, SwitchingTiledWindowsMovesNothing) {
  const std::string a = dir_ / "alpha.txt", b = dir_ / "beta.txt", c = dir_ / "gamma.txt";
  put(a, "alpha\n");
  put(b, "beta\n");
  put(c, "gamma\n");
  start({a, b, c});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(window_menu("v"));  // Tile Vertically
  const auto tiled = child_frames();
  ASSERT_EQ(tiled.size(), 3u);
  struct Way {
    const char* what;
    const char* digit;
    std::function<bool()> go;
  };
  const Way ways[] = {{"F6", "1", [&] { return keys({"F6"}); }},
                      {"Ctrl+F6", "2", [&] { return keys({"ctrl+F6"}); }},
                      {"Window > Next Window", "3", [&] { return window_menu("n"); }}};
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(type(w.digit));
      ASSERT_TRUE(keys({"ctrl+s"}));
      ASSERT_TRUE(w.go());
      ASSERT_TRUE(synced());
      EXPECT_EQ(child_frames(), tiled) << "switch " << i;
      EXPECT_EQ(server_->title(frame_), "Zorvex");
    }
  }
  // Each way typed its digit once into each window.
  auto digits = [](std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char ch) { return !std::isdigit(static_cast<unsigned char>(ch)); }),
            s.end());
    std::sort(s.begin(), s.end());
    return s;
  };
  EXPECT_TRUE(eventually([&] {
    return digits(slurp(a)) == "123" && digits(slurp(b)) == "123" && digits(slurp(c)) == "123";
  })) << "a: "
      << slurp(a) << " b: " << slurp(b) << " c: " << slurp(c);
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

// A window made narrow scrolls to keep the cursor at the end of a long
// line in sight; made wide again, with room for the cursor's column, it
// shows the line from column 1 again.
TEST_F(EditorFilesX, AWindowThatGrowsShowsColumnOneAgain) {
  const std::string path = dir_ / "long.py";
  put(path, "import io, os, sys, json, math  # 36\nx = 1\n");
  start({path});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(synced());
  XWindowAttributes fa{};
  ASSERT_TRUE(XGetWindowAttributes(d_, frame_, &fa));
  // Columns 1 to 6 of the first line as the start shows them (the cursor
  // stands in column 0).
  const std::vector<unsigned long> start_cells = cells(0, 1, 6);
  ASSERT_FALSE(start_cells.empty());
  ASSERT_TRUE(keys({"End"}));
  ASSERT_TRUE(server_->xdotool({"windowsize", std::to_string(frame_), "180", std::to_string(fa.height)}));
  ASSERT_TRUE(eventually([&] {
    XWindowAttributes a{};
    return XGetWindowAttributes(d_, frame_, &a) && a.width == 180 && synced();
  }));
  ASSERT_TRUE(eventually([&] { return cells(0, 1, 6) != start_cells; })) << "the narrow window did not scroll";
  ASSERT_TRUE(
      server_->xdotool({"windowsize", std::to_string(frame_), std::to_string(fa.width), std::to_string(fa.height)}));
  ASSERT_TRUE(eventually([&] {
    XWindowAttributes a{};
    return XGetWindowAttributes(d_, frame_, &a) && a.width == fa.width && synced();
  }));
  EXPECT_TRUE(eventually([&] { return cells(0, 1, 6) == start_cells; }, 3s)) << "column 1 is not shown";
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

// An existing empty file takes typing, Enter, Tab and a paste at once, as
// a new file does; saved untouched it stays empty.
TEST_F(EditorFilesX, AnEmptyFileTakesTypingAtOnce) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    const char* text;  // typed after the keys
    const char* want;
  };
  const Case cases[] = {
      {"typing and Enter", {}, "ab\rc", "ab\nc\n"},
      {"a paste", {"ctrl+v"}, "!", "xy!\n"},
      {"untouched", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ / "empty.txt";
    put(path, "");
    editor_.reset();
    start({path});
    if (HasFatalFailure()) return;
    const std::string in = dir_ / "clip.in";
    put(in, "xy");
    ASSERT_EQ(
        std::system(
            ("DISPLAY=" + server_->display_name() + " timeout 5 xclip -i -selection clipboard < '" + in + "'").c_str()),
        0);
    if (!c.keys.empty()) {
      ASSERT_TRUE(keys(c.keys));
    }
    for (const char* t = c.text; *t; ++t) {
      ASSERT_TRUE(*t == '\r' ? keys({"Return"}) : type(std::string(1, *t)));
    }
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(synced());
    EXPECT_TRUE(eventually([&] { return slurp(path) == c.want; })) << slurp(path);
    ASSERT_TRUE(keys({"ctrl+q"}));
    EXPECT_EQ(exit_status(), 0);
  }
}

// In an empty file each key is on the screen within milliseconds: a
// few hundred presses of a letter and BackSpace in turn, each timed from
// the press until its cell shows (or loses) the glyph, none late.
TEST_F(EditorFilesX, EveryKeyInAnEmptyFileIsOnTheScreenAtOnce) {
  const std::string path = dir_ / "empty.txt";
  put(path, "");
  start({path});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(synced());
  using Clock = std::chrono::steady_clock;
  const KeyCode m = XKeysymToKeycode(d_, XK_m), bs = XKeysymToKeycode(d_, XK_BackSpace);
  ASSERT_NE(m, 0);
  ASSERT_NE(bs, 0);
  // The cell of the first column without the caret's line at its left.
  auto ink = [&] {
    using editor_x::kLineH;
    const int top = editor_x::kFirstLineRow * kLineH;
    return ink_in(pane_, editor_x::kTextLeft + 2, top + 1, editor_x::kTextLeft + editor_x::kCellW, top + kLineH - 1);
  };
  ASSERT_EQ(ink(), 0);
  std::vector<double> late;
  double slowest = 0;
  for (int i = 0; i < 300; ++i) {
    const bool letter = i % 2 == 0;
    const auto t0 = Clock::now();
    XTestFakeKeyEvent(d_, letter ? m : bs, True, 0);
    XTestFakeKeyEvent(d_, letter ? m : bs, False, 0);
    XFlush(d_);
    ASSERT_TRUE(eventually([&] { return (ink() > 4) == letter; }, 5s, 1ms)) << "key " << i << " never showed";
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    slowest = std::max(slowest, ms);
    if (ms > 250) late.push_back(ms);
  }
  // The fault this guards against held back one key in twenty to fifty by
  // half a second; a loaded machine may hold back one or two by itself.
  EXPECT_LE(late.size(), 2u) << late.size() << " of 300 keys took over 250 ms; the slowest " << slowest << " ms";
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  EXPECT_EQ(slurp(path), "\n");
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

}  // namespace
