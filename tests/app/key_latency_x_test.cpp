// How long a key takes to reach the screen in the shipped editor: 500
// presses of a letter and BackSpace in turn through XTest, each timed from
// the press until the first cell of the line shows the letter or the text
// it had before, in a file with text and in an empty one. The figures (p50,
// p99, the slowest and which key it was) are printed and recorded as test
// properties; only a key that never shows fails, since the times depend on
// the machine's load.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using editor_x::eventually;
using editor_x::slurp;
using namespace std::chrono_literals;

class KeyLatencyX : public editor_x::EditorXFixture {
 protected:
  KeyLatencyX() : EditorXFixture("zvx-keylat") {}

  // The first cell of the file's first line, without its left edge where
  // the caret stands before the letter is typed.
  std::vector<unsigned long> first_cell() {
    using editor_x::kCellW;
    using editor_x::kLineH;
    std::vector<unsigned long> out;
    const xtest::Image im =
        xtest::read_image(d_, pane_, editor_x::kTextLeft + 2, editor_x::kFirstLineRow * kLineH, kCellW - 2, kLineH);
    if (!im) return out;
    for (int y = 0; y < kLineH; ++y)
      for (int x = 0; x < kCellW - 2; ++x) out.push_back(XGetPixel(im.get(), x, y) & 0xFFFFFF);
    return out;
  }

  // Reads until the condition holds, a tenth of a millisecond apart: a
  // coarser step would be most of what is measured. False after 5 s.
  static bool soon(const std::function<bool()>& cond) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    for (;;) {
      if (cond()) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(100us);
    }
  }
};

TEST_F(KeyLatencyX, FiveHundredKeysEachReachTheScreen) {
  struct Case {
    const char* what;
    const char* text;
    const char* saved;  // an empty file's line, once typed in, keeps its end
  };
  const Case cases[] = {{"a file with text", "one line of text\nand another\n", "one line of text\nand another\n"},
                        {"an empty file", "", "\n"}};
  constexpr int kKeys = 500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ / "keys.txt";
    std::ofstream(path, std::ios::binary) << c.text;
    editor_.reset();
    start({path});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(synced());
    const std::vector<unsigned long> before = first_cell();
    ASSERT_FALSE(before.empty());
    const KeyCode m = XKeysymToKeycode(d_, XK_m), bs = XKeysymToKeycode(d_, XK_BackSpace);
    ASSERT_NE(m, 0);
    ASSERT_NE(bs, 0);
    using Clock = std::chrono::steady_clock;
    std::vector<double> ms;
    int slowest_key = 0;
    for (int i = 0; i < kKeys; ++i) {
      const bool letter = i % 2 == 0;
      const auto t0 = Clock::now();
      XTestFakeKeyEvent(d_, letter ? m : bs, True, 0);
      XTestFakeKeyEvent(d_, letter ? m : bs, False, 0);
      XFlush(d_);
      ASSERT_TRUE(soon([&] { return (first_cell() != before) == letter; })) << "key " << i << " never showed";
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      if (ms.back() >= ms[static_cast<size_t>(slowest_key)]) slowest_key = i;
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const double p50 = sorted[sorted.size() / 2], p99 = sorted[sorted.size() * 99 / 100], worst = sorted.back();
    std::printf("key latency, %s, %d keys: p50 %.2f ms, p99 %.2f ms, slowest %.2f ms (key %d, %s)\n", c.what, kKeys,
                p50, p99, worst, slowest_key, slowest_key % 2 == 0 ? "the letter" : "BackSpace");
    const std::string key = c.text[0] ? "text_" : "empty_";
    RecordProperty(key + "p50_us", static_cast<int>(p50 * 1000));
    RecordProperty(key + "p99_us", static_cast<int>(p99 * 1000));
    RecordProperty(key + "slowest_us", static_cast<int>(worst * 1000));
    // Every letter was taken back.
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(synced());
    EXPECT_TRUE(eventually([&] { return slurp(path) == std::string(c.saved); })) << slurp(path);
    ASSERT_TRUE(keys({"ctrl+q"}));
    EXPECT_EQ(exit_status(), 0);
  }
}

// What a key leaves on the screen once the editor says it is idle is what
// the editor draws when it paints the window afresh: no key's text comes
// later (a blink or another timer), and no caret leaves a trace where it
// stood. After each key the rows are read, then the window is cleared so
// that the editor paints it whole, and read again. The caret's own cell
// edge is left out of both reads: it blinks.
TEST_F(KeyLatencyX, EachKeyIsOnTheScreenWhenTheEditorSaysIdle) {
  struct Case {
    const char* what;
    const char* text;
  };
  const Case cases[] = {{"an empty file", ""}, {"a file with text", "one line of text\nand another\n"}};
  // Letters, the cursor keys, BackSpace and Enter in turn: the caret moves
  // right and left, and a line comes and goes. Each round leaves the text
  // as it found it.
  struct Key {
    KeySym sym;
    int column, row;  // where the cursor is after it
  };
  const Key round[] = {{XK_m, 1, 0},         {XK_x, 2, 0},         {XK_Left, 1, 0},   {XK_Right, 2, 0},
                       {XK_BackSpace, 1, 0}, {XK_BackSpace, 0, 0}, {XK_Return, 0, 1}, {XK_BackSpace, 0, 0}};
  constexpr int kRounds = 12, kColumns = 6, kRows = 3;
  using editor_x::kCellW;
  using editor_x::kLineH;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ / "idle.txt";
    std::ofstream(path, std::ios::binary) << c.text;
    editor_.reset();
    start({path});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(synced());
    const Window text = text_area().w;
    ASSERT_NE(text, 0u);
    const int top = editor_x::kFirstLineRow * kLineH;
    // The rows under the cursor's lines, the caret's cell edge painted over.
    auto rows = [&](int caret_column, int caret_row) {
      std::vector<unsigned long> out;
      const xtest::Image im = xtest::read_image(d_, pane_, editor_x::kTextLeft, top, kColumns * kCellW, kRows * kLineH);
      if (!im) return out;
      for (int y = 0; y < kRows * kLineH; ++y)
        for (int x = 0; x < kColumns * kCellW; ++x) {
          const bool caret = y / kLineH == caret_row && x >= caret_column * kCellW && x < caret_column * kCellW + 2;
          out.push_back(caret ? 0 : XGetPixel(im.get(), x, y) & 0xFFFFFF);
        }
      return out;
    };
    for (int r = 0; r < kRounds; ++r) {
      for (const Key& k : round) {
        SCOPED_TRACE("round " + std::to_string(r) + ", key " + XKeysymToString(k.sym));
        const KeyCode code = XKeysymToKeycode(d_, k.sym);
        ASSERT_NE(code, 0);
        XTestFakeKeyEvent(d_, code, True, 0);
        XTestFakeKeyEvent(d_, code, False, 0);
        XFlush(d_);
        ASSERT_TRUE(synced());
        const std::vector<unsigned long> seen = rows(k.column, k.row);
        XClearArea(d_, text, 0, 0, 0, 0, True);
        ASSERT_TRUE(synced());
        const std::vector<unsigned long> painted = rows(k.column, k.row);
        ASSERT_FALSE(seen.empty());
        ASSERT_EQ(seen, painted) << "the screen at the idle mark differs from the window painted afresh";
      }
    }
    // The keys undid themselves: the file is as it was.
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(synced());
    EXPECT_TRUE(eventually([&] { return slurp(path) == std::string(c.text[0] ? c.text : "\n"); })) << slurp(path);
    ASSERT_TRUE(keys({"ctrl+q"}));
    EXPECT_EQ(exit_status(), 0);
  }
}

}  // namespace
