// The font dialog as the shipped editor draws it: every outline exactly
// where the layout puts it and no wider, the lists' white boxes inside
// their frames, the chosen rows in navy, the bold box ticked and the italic
// box empty, the sample inked inside its frame, and the focus frame around
// the part that takes the keys, moving with Tab.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

// The dialog's parts in its client, {left, top, width, height}.
struct DialogPart {
  const char* name;
  int x, y, w, h;
};
constexpr DialogPart kFaceListPart{"face list", 10, 26, 220, 160};
constexpr DialogPart kSizeFieldPart{"size field", 240, 26, 80, 20};
constexpr DialogPart kSizeListPart{"size list", 240, 50, 80, 136};
constexpr DialogPart kSamplePart{"sample", 10, 206, 440, 80};
// The check boxes: 13 pixels square, centred in their 18-pixel rows.
constexpr DialogPart kBoldCheck{"bold box", 340, 30, 13, 13};
constexpr DialogPart kItalicCheck{"italic box", 340, 54, 13, 13};
constexpr int kClientWidth = 460, kClientHeight = 300;
constexpr unsigned long kWhite = 0xFFFFFF, kBlack = 0x000000, kNavy = 0x000080;

// The focus frame: three pixels outside the part.
DialogPart focus_frame_of(const DialogPart& p) { return {p.name, p.x - 3, p.y - 3, p.w + 6, p.h + 6}; }

class DialogPixels {
 public:
  explicit DialogPixels(std::vector<unsigned long> px) : px_(std::move(px)) {}
  explicit operator bool() const { return px_.size() == static_cast<size_t>(kClientWidth) * kClientHeight; }
  unsigned long at(int x, int y) const { return px_[static_cast<size_t>(y) * kClientWidth + x] & 0xFFFFFF; }
  // The points of the box's outline that are not `colour`, as "(x, y)".
  std::string outline_not(const DialogPart& b, unsigned long colour) const {
    std::string off;
    auto check = [&](int x, int y) {
      if (at(x, y) != colour) off += "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    };
    for (int x = b.x; x < b.x + b.w; ++x) check(x, b.y), check(x, b.y + b.h - 1);
    for (int y = b.y; y < b.y + b.h; ++y) check(b.x, y), check(b.x + b.w - 1, y);
    return off;
  }
  int count(int x0, int y0, int x1, int y1, unsigned long colour) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += at(x, y) == colour;
    return n;
  }

 private:
  std::vector<unsigned long> px_;
};

// The dialog's client once the editor has drawn it: the pixel at (x, y)
// black (a part of what is awaited) and two reads in a row the same.
DialogPixels drawn_dialog(probe::Probe& p, Window client, int x, int y) {
  std::vector<unsigned long> last, now;
  const bool settled = xtest::eventually(
      [&] {
        last = std::move(now);
        now = xtest::box_pixels(p.display(), client, 0, 0, kClientWidth, kClientHeight);
        return DialogPixels(now) && DialogPixels(now).at(x, y) == kBlack && now == last;
      },
      10s, 50ms);
  EXPECT_TRUE(settled) << "the dialog drawn, (" << x << ", " << y << ") black";
  return DialogPixels(now);
}

// Each outline exactly on its box: black all round, the dialog's
// background one pixel outside it and white one pixel inside.
void expect_outlined(const DialogPixels& px, const DialogPart& b, unsigned long bg) {
  SCOPED_TRACE(b.name);
  EXPECT_EQ(px.outline_not(b, kBlack), "");
  const int mx = b.x + b.w / 2, my = b.y + b.h / 2;
  EXPECT_EQ(px.at(b.x - 1, my), bg);
  EXPECT_EQ(px.at(b.x + b.w, my), bg);
  EXPECT_EQ(px.at(mx, b.y - 1), bg);
  EXPECT_EQ(px.at(mx, b.y + b.h), bg);
  EXPECT_EQ(px.at(b.x + b.w - 2, b.y + b.h - 2), kWhite);
}

// The navy row of a list: its height, after checking that it fills the
// list's inside from frame to frame; 0 when none is chosen.
int chosen_row_height(const DialogPixels& px, const DialogPart& list) {
  SCOPED_TRACE(list.name);
  int top = -1, height = 0;
  for (int y = list.y + 1; y < list.y + list.h - 1; ++y)
    if (px.at(list.x + 1, y) == kNavy) {
      if (top < 0) top = y;
      ++height;
    }
  if (top < 0) return 0;
  EXPECT_EQ(px.count(list.x + 1, top, list.x + list.w - 1, top + 1, kNavy), list.w - 2) << "the row's top line";
  EXPECT_EQ(px.count(list.x + 1, top, list.x + 2, top + height, kNavy), height) << "one run of navy";
  return height;
}

TEST(ProbeFontDialog, DrawsItsPartsWhereTheLayoutPutsThem) {
  auto p = start({.source = R"(
private probe()
  push_const "font"
  push_const "2"
  push_const "adobe-courier,12,1"
  choose_font 2
  call_link 2, note
  exit 0
  return
end
)"});
  ASSERT_TRUE(p);
  const DialogWindows font = wait_dialog(*p, "Font", kClientWidth, kClientHeight);
  ASSERT_NE(font.dialog, 0u) << testing::PrintToString(p->shown_titles());
  ASSERT_NE(font.client, 0u) << "the dialog's client";
  const Window client = font.client;
  // Settled once the focus frame is round the face list.
  const DialogPixels px = drawn_dialog(*p, client, 7, 100);
  ASSERT_TRUE(px);

  const unsigned long bg = px.at(2, 2);
  EXPECT_NE(bg, kWhite);
  EXPECT_NE(bg, kBlack);
  for (const DialogPart& b : {kFaceListPart, kSizeFieldPart, kSizeListPart, kSamplePart, kBoldCheck, kItalicCheck})
    expect_outlined(px, b, bg);
  EXPECT_GT(px.count(10, 6, 60, 24, kBlack), 0) << "the label above the faces";
  EXPECT_GT(px.count(241, 27, 319, 45, kBlack), 0) << "the size typed in its field";

  // The initial face chosen, a row of the label font (and the size, when
  // the server lists it).
  const int face_row = chosen_row_height(px, kFaceListPart);
  EXPECT_GT(face_row, 8);
  if (const int size_row = chosen_row_height(px, kSizeListPart)) {
    EXPECT_EQ(size_row, face_row);
  }
  EXPECT_GT(px.count(kFaceListPart.x + 1, 27, kFaceListPart.x + kFaceListPart.w - 1, 185, kWhite), 0);

  // Bold ticked: the ends of its two strokes (drawn twice, a pixel apart);
  // italic empty.
  for (auto [dx, dy] : std::vector<std::pair<int, int>>{{3, 6}, {5, 9}, {9, 3}, {3, 7}, {5, 10}, {9, 4}})
    EXPECT_EQ(px.at(kBoldCheck.x + dx, kBoldCheck.y + dy), kBlack) << dx << ", " << dy;
  EXPECT_EQ(px.count(341, 31, 352, 42, kBlack) + px.count(341, 31, 352, 42, kWhite), 11 * 11);
  EXPECT_EQ(px.count(341, 55, 352, 66, kWhite), 11 * 11) << "italic not ticked";

  // The sample: ink inside its frame, white at the frame's inner corners.
  EXPECT_GE(px.count(11, 207, 449, 285, kBlack), 20) << "the sample is drawn";
  EXPECT_EQ(px.at(11, 207), kWhite);
  EXPECT_EQ(px.at(448, 284), kWhite);

  // The focus frame around the face list, the background between.
  const DialogPart faces_focus = focus_frame_of(kFaceListPart);
  EXPECT_EQ(px.outline_not(faces_focus, kBlack), "");
  for (int x : {6, 8, 9, 231, 233}) EXPECT_EQ(px.at(x, 100), bg) << x;

  // Tab: the keys go to the size, and the focus frame with them.
  ASSERT_TRUE(p->keys(client, {"Tab"}));
  const DialogPixels tabbed = drawn_dialog(*p, client, 237, 30);
  ASSERT_TRUE(tabbed);
  EXPECT_EQ(tabbed.outline_not(focus_frame_of(kSizeFieldPart), kBlack), "");
  EXPECT_EQ(tabbed.count(7, 30, 8, 180, bg), 150) << "no focus frame left at the face list";
  expect_outlined(tabbed, kFaceListPart, bg);

  ASSERT_TRUE(p->keys(client, {"Escape"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("font"), "") << r.describe();
}

}  // namespace
