// The text display's extras for list controls: the row layout of a list,
// item frames, pictures and indents per line, the exposed-rectangle paint
// and borders, measuring, the fallback font and the colour-slot pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/colours.h"
#include "display/list_line.h"
#include "display/text_display.h"
#include "tests/display/display_state_scope.h"
#include "tests/display/recording_surface.h"

namespace {

using disptest::RecordingSurface;
using Rect = RecordingSurface::FillCall;

// Options for list controls: list_mode on, every other field at its default.
DispLayoutOptions list_options() {
  DispLayoutOptions o;
  o.list_mode = true;
  return o;
}

// ---- measuring ----

// The column search against a plain walk over the cells, for every pixel
// of a proportional text and past its end.
TEST(DisplayMeasure, TheColumnSearchFindsTheCellUnderEveryPixel) {
  RecordingSurface s(800, 160);
  s.fixed = false;
  // Every byte gets a width of 1 to 13 pixels, so neighbouring cells rarely match. For example,
  // 'T' (84) gets 1 + 588 % 13 = 4. The blank is then fixed at 4 pixels, because the reference
  // walk pads past the text with blanks.
  for (int b = 0; b < 256; ++b) s.widths[b] = 1 + static_cast<uint32_t>((b * 7) % 13);
  s.widths[' '] = 4;
  TextDisplay d;
  ASSERT_EQ(0, disp_layout(displaytest::installed(), &d, &s, 0, 0, 0));
  const std::string text = "The quick brown fox jumps over the lazy dog, WWW iii.";
  const auto len = static_cast<int32_t>(text.size());
  // Reference measure: the pixel width of the first col cells. Cells past the text's end count as
  // blanks, so the walk also works beyond len.
  auto width = [&](int32_t col) {
    int32_t w = 0;
    for (int32_t i = 0; i < col; ++i)
      w += static_cast<int32_t>(s.widths[i < len ? static_cast<uint8_t>(text[i]) : ' ']);
    return w;
  };
  // Probe 40 pixels (ten blanks) past the text's end, but never past the area's width.
  const int32_t total = width(len) + 40;
  for (int32_t p = 0; p < total && p < d.area_width; ++p) {
    int32_t want = 0;
    while (width(want + 1) <= p) ++want;
    int32_t out_x = 0;
    // The fourth argument is the horizontal scroll and the fifth is the window pixel. The column
    // is returned, and out_x gets the cell's left edge relative to p.
    ASSERT_EQ(want, disp_col_from_x(&d, text.data(), len, 0, p, &out_x)) << "pixel " << p;
    // out_x is zero or negative: the distance from p back to the left edge of its cell.
    EXPECT_EQ(width(want), out_x + p) << "the cell's own left edge, pixel " << p;
  }
  // Scrolled by 25 pixels: window x 0 is text pixel 25.
  int32_t want = 0;
  while (width(want + 1) <= 25) ++want;
  // With a scroll of 25, window pixel 0 maps to text pixel 25. A null out pointer is accepted.
  EXPECT_EQ(want, disp_col_from_x(&d, text.data(), len, 25, 0, nullptr));
}

// Zero-width blanks would never move the walk forward. Pixel 500 lies past the text, so the search
// must stop at column 2, the text's length. Pixel 5 is the second 'a's left edge, so it lands in
// column 1.
TEST(DisplayMeasure, ABlankOfNoWidthEndsTheSearchAtTheText) {
  RecordingSurface s(800, 160);
  s.fixed = false;
  s.widths['a'] = 5;
  s.widths[' '] = 0;
  TextDisplay d;
  ASSERT_EQ(0, disp_layout(displaytest::installed(), &d, &s, 0, 0, 0));
  EXPECT_EQ(2, disp_col_from_x(&d, "aa", 2, 0, 500, nullptr));
  EXPECT_EQ(1, disp_col_from_x(&d, "aa", 2, 0, 5, nullptr));
}

TEST(DisplayMeasure, WidthsPaddedWithBlanksAndCharactersThatFit) {
  RecordingSurface s(800, 160);
  s.fixed = false;
  s.widths['i'] = 3;
  s.widths['W'] = 12;
  s.widths[' '] = 4;
  s.widths['\x01'] = 0;
  TextDisplay d;
  ASSERT_EQ(0, disp_layout(displaytest::installed(), &d, &s, 0, 0, 0));
  // 'i' plus 'W' is 3 + 12 = 15 pixels.
  EXPECT_EQ(15, disp_text_width_padded(&d, "iW", 2, 0, 2));
  // From column 1, three cells: 'W' (12) and two blanks past the end (4 each).
  EXPECT_EQ(12 + 4 + 4, disp_text_width_padded(&d, "iW", 2, 1, 3)) << "two cells past the end are blanks";
  // Both cells start past the text's end, so they are blanks: 4 + 4.
  EXPECT_EQ(8, disp_text_width_padded(&d, "iW", 2, 5, 2));
  // A cell counts once x passes more than half its width. 'i' spans 0..3, so x = 2 counts it. 'W'
  // spans 3..15, so it needs x > 9. Blanks after 15 work the same way: 15..19 needs x > 17, and
  // 19..23 needs x > 21.
  const struct {
    const char* text;
    int32_t x, fit;
  } cases[] = {
      {"iW", 0, 0},      {"iW", 1, 0},  {"iW", 2, 1},   // i counts once more than half of it (1.5) fits
      {"iW", 9, 1},      {"iW", 10, 2}, {"iW", 15, 2},  // W: more than 6 of its 12 pixels
      {"iW", 18, 3},     {"iW", 23, 4},                 // blanks past the end
      {"i\x01W", 50, 1},                                // a character of no width ends the count
  };
  // disp_fit_chars takes the row as its second argument (here -1), then the text, its length, the
  // start column and the pixel limit.
  for (const auto& c : cases)
    EXPECT_EQ(c.fit, disp_fit_chars(&d, -1, c.text, static_cast<int32_t>(std::string(c.text).size()), 0, c.x))
        << c.text << " at " << c.x;
}

// ---- list layout and item frames ----

TEST(DisplayListLayout, RowsMakeRoomForTheirFramesAndGridLines) {
  // Line height starts from the 16-pixel base font. List mode adds 3 pixels of frame room (19).
  // Grid lines alone add 1 (17). In list mode the grid line fits inside the frame room, so the
  // height stays at 19. Item frames alone give a 1-pixel frame and no extra height.
  const struct {
    const char* name;
    DispLayoutOptions options;
    bool grid;
    int32_t line_height, frame_width, frame_box, text_top_offset, text_left;
  } cases[] = {
      {"editor", {}, false, 16, 0, 0, 0, 0},           {"item frames", {.item_frames = true}, false, 16, 1, 0, 0, 0},
      {"list", list_options(), false, 19, 3, 3, 3, 3}, {"list with grid", list_options(), true, 19, 3, 3, 3, 3},
      {"grid alone", {}, true, 17, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSurface s(400, 200);
    TextDisplay d;
    // Grid cases set a tab stop at column 0 before layout.
    if (c.grid) disp_set_tab_stop(&d, 0, 50);
    ASSERT_EQ(0, disp_layout(displaytest::installed(), &d, &s, 0, 0, 0, c.options));
    EXPECT_EQ(c.line_height, d.line_height);
    EXPECT_EQ(16, d.base_line_height);
    EXPECT_EQ(c.frame_width, d.frame_width);
    EXPECT_EQ(c.frame_box, d.frame_box);
    EXPECT_EQ(c.text_top_offset, d.text_top_offset);
    EXPECT_EQ(c.text_left, d.text_left);
    // A frame wider than 1 pixel is taken off the height before dividing. A list gives (200 - 3) /
    // 19 = 10 rows; the editor gives 200 / 16 = 12.
    EXPECT_EQ((200 - (c.frame_width > 1 ? c.frame_width : 0)) / c.line_height, d.rows);
    // A control's measured height is exactly one row at these options.
    EXPECT_EQ(c.line_height, disp_control_height(&d, &s, c.options));
  }
  RecordingSurface s(400, 200);
  TextDisplay one;
  // In both max_rows cases, rows comes out one below the limit: 1 gives 0 and 4 gives 3.
  ASSERT_EQ(0, disp_layout(displaytest::installed(), &one, &s, 0, 0, 0, {.max_rows = 1}));
  EXPECT_EQ(0, one.rows) << "a one-row control";
  TextDisplay cut;
  ASSERT_EQ(0, disp_layout(displaytest::installed(), &cut, &s, 0, 0, 0, {.max_rows = 4}));
  EXPECT_EQ(3, cut.rows);
}

// Fixture: a 300 by 200 list whose rows all read "item" and none is chosen. Each test starts with
// an empty recording.
class ListFrames : public ::testing::Test {
 protected:
  displaytest::FreshDisplayState display_;  // default colours, put back after
  void SetUp() override {
    // Layout with list options; the third number is 2 (the border the paint test sees).
    ASSERT_EQ(0, disp_layout(displaytest::installed(), &d, &s, 3, 0, 2, list_options()));
    // Draw every row once and clear the recording, so each test sees only the drawing it causes.
    for (int32_t r = 0; r < d.line_count; ++r) row(r, 0);
    disp_update(&d, d.line_count);
    s.clear();
  }
  // Build row r with "item" in attribute 1. A state of 1 makes the row the chosen one.
  void row(int32_t r, int32_t state) {
    disp_begin_line(&d, r, d.text_left, state);
    disp_put_text(&d, r, "item", 4, 1);
    disp_set_line_attr(&d, r, 1);
  }
  // The frame drawn round row r: black outside, window background inside.
  std::vector<Rect> box(int32_t r) const {
    // The box spans the row plus 3 pixels below it and is drawn as three frames, each inset by 1
    // pixel. In box() only the outer frame is black. erased() repaints all three in 0x104.
    const int32_t top = d.text_top + r * d.line_height, bottom = top + d.line_height + 3;
    return {{1, top, 1 + d.area_width, bottom, 0},
            {2, top + 1, d.area_width, bottom - 1, 0x104},
            {3, top + 2, d.area_width - 1, bottom - 2, 0x104}};
  }
  std::vector<Rect> erased(int32_t r) const {
    const int32_t top = d.text_top + r * d.line_height, bottom = top + d.line_height + 3;
    return {{1, top, 1 + d.area_width, bottom, 0x104},
            {2, top + 1, d.area_width, bottom - 1, 0x104},
            {3, top + 2, d.area_width - 1, bottom - 2, 0x104}};
  }
  RecordingSurface s{300, 200};
  TextDisplay d;
};

TEST_F(ListFrames, TheChosenRowGetsItsBoxAndTheBoxMovesWithIt) {
  // 1 pixel of border plus the 3-pixel frame.
  EXPECT_EQ(1 + 3, d.text_left) << "inside the border and the frame";
  // Choosing row 2 draws its box and records frame_row.
  row(2, 1);
  disp_update(&d, d.line_count);
  EXPECT_EQ(box(2), s.frame_calls);
  EXPECT_EQ(2, d.frame_row);
  EXPECT_TRUE(s.texts.empty()) << "a box round the row leaves its text alone";

  s.clear();
  // Moving the choice from row 2 to row 4 in a single update erases the old box first, then draws
  // the new one.
  row(2, 0);
  row(4, 1);
  disp_update(&d, d.line_count);
  std::vector<Rect> want = erased(2);
  for (const Rect& r : box(4)) want.push_back(r);
  EXPECT_EQ(want, s.frame_calls);
  EXPECT_EQ(4, d.frame_row);

  s.clear();
  disp_update(&d, d.line_count);
  EXPECT_TRUE(s.frame_calls.empty()) << "an update with nothing to do draws no frame";
}

TEST_F(ListFrames, AForgottenFrameRowIsErasedByTheNextUpdate) {
  row(3, 1);
  disp_update(&d, d.line_count);
  ASSERT_EQ(3, d.frame_row);
  s.clear();
  // With 1 as the last argument the frame row is kept. With 0 it is cleared to -1, and the row's
  // shown state becomes -1, so the next update sees the row as changed and erases its box without
  // drawing a new one.
  disp_forget_frame_row(&d, 3, 1);
  EXPECT_EQ(3, d.frame_row) << "kept";
  disp_forget_frame_row(&d, 3, 0);
  EXPECT_EQ(-1, d.frame_row);
  EXPECT_EQ(-1, d.shown[3].state);
  row(3, 0);
  disp_update(&d, d.line_count);
  EXPECT_EQ(erased(3), s.frame_calls);
}

TEST_F(ListFrames, ThePaintOfARectangleFillsAroundTheRowsAndDrawsTheBorder) {
  s.clear();
  // Slot 1, a rectangle far larger than the surface, and the row count.
  disp_paint_rect(&d, 1, -10, -10, 1000, 1000, d.line_count, false);
  ASSERT_FALSE(s.fill_calls.empty());
  EXPECT_EQ(1, s.fill_calls[0].left) << "cut to the inside of the border";
  EXPECT_EQ(1, s.fill_calls[0].top);
  EXPECT_EQ(299, s.fill_calls[0].right);
  EXPECT_EQ(199, s.fill_calls[0].bottom);
  EXPECT_EQ(0xffffffu, s.fill_calls[0].colour) << "slot 1's background";
  ASSERT_FALSE(s.frame_calls.empty());
  EXPECT_EQ((Rect{0, 0, 300, 200, 0x102}), s.frame_calls.back()) << "the border, style 2";
  // Every row's shown start_x is set to kForceRedraw, which makes the next update draw every row
  // again (one text call each).
  for (int32_t r = 0; r < d.line_count; ++r) EXPECT_EQ(kForceRedraw, d.shown[static_cast<size_t>(r)].start_x) << r;
  s.clear();
  disp_update(&d, d.line_count);
  EXPECT_EQ(static_cast<size_t>(d.line_count), s.texts.size()) << "every row drawn again";

  s.clear();
  // left equals right, so the rectangle has no area.
  disp_paint_rect(&d, 1, 50, 50, 50, 80, d.line_count, false);
  EXPECT_TRUE(s.fill_calls.empty() && s.frame_calls.empty()) << "an empty rectangle paints nothing";
}

// With grid lines the box covers the grid line above its row: a row the
// box leaves is drawn again, grid line and all.
TEST(ListFramesWithGrid, TheRowsABoxLeavesAreDrawnAgain) {
  displaytest::FreshDisplayState display;
  RecordingSurface s(300, 200);
  TextDisplay d;
  // The tab stop gives the rows grid lines. The border argument below is 0, so nothing is inset
  // for a border.
  disp_set_tab_stop(&d, 0, 60);
  ASSERT_EQ(0, disp_layout(displaytest::installed(), &d, &s, 3, 0, 0, list_options()));
  ASSERT_EQ(3, d.frame_box);
  // Rebuild all rows as "a\tb" with only the chosen row differing, then update.
  auto build = [&](int32_t chosen) {
    for (int32_t r = 0; r < d.line_count; ++r) {
      disp_begin_line(&d, r, d.text_left, r == chosen ? 1 : 0);
      disp_put_text(&d, r, "a\tb", 3, 1);
      disp_set_line_attr(&d, r, 1);
    }
    disp_update(&d, d.line_count);
  };
  build(2);
  EXPECT_EQ(2, d.frame_row);
  s.clear();
  build(4);
  EXPECT_EQ(4, d.frame_row);
  // Rows 1 (whose grid line lay under the old box's top) and 2 drawn again.
  std::vector<int32_t> drawn;
  for (const auto& t : s.texts) {
    // Recover each text call's row from its top by subtracting text_top and frame_box, then
    // dividing by line_height. A row with a tab can draw as several calls, so repeats next to each
    // other are collapsed.
    const int32_t r = (t.top - d.text_top - d.frame_box) / d.line_height;
    if (drawn.empty() || drawn.back() != r) drawn.push_back(r);
  }
  EXPECT_EQ((std::vector<int32_t>{1, 2}), drawn);
  // The old box erased, then the new one drawn in black.
  int32_t erased_at = -1, black_at = -1;
  for (size_t i = 0; i < s.frame_calls.size(); ++i) {
    const Rect& f = s.frame_calls[i];
    // erased_at is the first 0x104 frame at row 2's top. black_at is a black frame at row 4's top.
    if (f.top == d.text_top + 2 * d.line_height && f.colour == 0x104 && erased_at < 0)
      erased_at = static_cast<int32_t>(i);
    if (f.top == d.text_top + 4 * d.line_height && f.colour == 0) black_at = static_cast<int32_t>(i);
    EXPECT_FALSE(f.colour == 0 && f.top != d.text_top + 4 * d.line_height) << "black only round row 4";
  }
  EXPECT_GE(erased_at, 0);
  // The old box's erase must come before the new box's black frame.
  EXPECT_GT(black_at, erased_at);
}

// ---- pictures and indents ----

TEST(DisplayPictures, ALinesPictureAndIndentPlaceItsText) {
  RecordingSurface s(400, 200);
  s.known_picture = 5;
  s.picture_w = 32;  // a strip: the image and its stencil
  s.picture_h = 12;
  s.picture_masked = false;
  TextDisplay d;
  DispLayoutOptions o = list_options();
  o.picture = 5;
  o.indent_twips = 60;  // 4 pixels at 15 twips a pixel
  ASSERT_EQ(0, disp_layout(displaytest::installed(), &d, &s, 3, 0, 0, o));
  // The strip's 32 pixels split into image and stencil, so 16 pixels are shown.
  EXPECT_EQ(16, d.picture_width) << "the image half of the strip";
  EXPECT_EQ(16, d.picture_natural_width);
  EXPECT_EQ(12, d.picture_height);
  EXPECT_EQ(4, d.text_indent);
  // text_left is 3, not 3 plus a margin.
  EXPECT_EQ(3, d.text_left) << "an indent takes the place of the margin";
  // 3 + (16 - 12) / 2 = 5.
  EXPECT_EQ(3 + (16 - 12) / 2, d.picture_top);

  disp_set_line_origin(&d, 1, 0, 5, 300);  // 20 pixels
  EXPECT_EQ(20 + 3, d.lines[1].origin_x) << "the indent plus the frame";
  // 3 + 23 (origin) + 16 (picture) + 4 (indent) = 46.
  EXPECT_EQ(3 + 23 + 16 + 4, disp_line_x(&d, 1));
  // Columns count from the line's own x, past the picture and indent. Eight pixels further is
  // column 1.
  EXPECT_EQ(0, disp_col_from_x_row(&d, 1, "abc", 3, 0, disp_line_x(&d, 1), nullptr));
  EXPECT_EQ(1, disp_col_from_x_row(&d, 1, "abc", 3, 0, disp_line_x(&d, 1) + 8, nullptr));

  disp_begin_line(&d, 1, disp_line_x(&d, 1), 0);
  disp_put_text(&d, 1, "abc", 3, 1);
  disp_update(&d, d.line_count);
  ASSERT_EQ(1u, s.picture_calls.size());
  const int32_t top = d.text_top + d.line_height;
  // The picture is drawn at the line's origin_x, 23, with its natural 16 by 12 size, offset
  // picture_top into the row.
  EXPECT_EQ((Rect{23, top + d.picture_top, 23 + 16, top + d.picture_top + 12, 5}), s.picture_calls[0]);

  // The same cells with the picture scrolled: the row is drawn again.
  s.clear();
  // A scroll of 8 moves the picture to 23 - 8 = 15. The row's text is drawn again even though its
  // cells are unchanged.
  disp_set_line_origin(&d, 1, 8, 5, 300);
  disp_begin_line(&d, 1, disp_line_x(&d, 1), 0);
  disp_put_text(&d, 1, "abc", 3, 1);
  disp_update(&d, d.line_count);
  ASSERT_EQ(1u, s.picture_calls.size());
  EXPECT_EQ(15, s.picture_calls[0].left);
  EXPECT_FALSE(s.texts.empty());
}

TEST(DisplayPictures, PicturesAndSpacingGrowWithTheFont) {
  RecordingSurface s(400, 400);
  s.known_picture = 7;
  s.picture_w = 10;
  s.picture_h = 10;
  // 24 pixels of an 18-point font against the 9-point design height scale by 2. The 10 by 10
  // picture becomes 20 by 20, and the 2-pixel gap becomes 4.
  s.font_height = 28;  // 28 - 4 = 24 pixels: 18 points at 15 twips a pixel
  TextDisplay d;
  DispLayoutOptions o;
  o.picture = 7;
  o.design_height = 9;
  o.line_gap_twips = 30;  // 2 pixels, doubled
  ASSERT_EQ(0, disp_layout(displaytest::installed(), &d, &s, 0, 0, 0, o));
  EXPECT_EQ(20, d.picture_width);
  EXPECT_EQ(20, d.picture_height);
  EXPECT_EQ(28 + 4, d.line_height);
}

// Parsing starts after the marker at index 1. A pair ending in ':' leaves pos on the item text:
// ">300 5:apple" stops at 7. With no colon, pos stays at 1 and missing numbers become 0. A
// negative number also becomes 0.
TEST(DisplayListLine, AnItemsPictureIndentAndTextComeFromItsLine) {
  const struct {
    const char* text;
    int32_t first, second, pos;
  } pairs[] = {
      {">300 5:apple", 300, 5, 7}, {" -4 2:x", 0, 2, 6}, {" 12", 12, 0, 1}, {" ", 0, 0, 1}, {" 7 9 :y", 7, 9, 6},
  };
  for (const auto& c : pairs) {
    int32_t pos = 1, first = -1, second = -1;
    disp_parse_number_pair(c.text, &pos, &first, &second);
    EXPECT_EQ(c.first, first) << c.text;
    EXPECT_EQ(c.second, second) << c.text;
    EXPECT_EQ(c.pos, pos) << c.text;
  }
  displaytest::FreshDisplayState display;
  RecordingSurface s(400, 200);
  s.known_picture = 5;
  s.picture_w = 16;
  s.picture_h = 12;
  TextDisplay d;
  DispLayoutOptions o = list_options();
  o.picture = 5;
  ASSERT_EQ(0, disp_layout(displaytest::installed(), &d, &s, 3, 0, 0, o));
  // An items style with slots 30 (plain) and 31 (chosen) and unplain marks. Pictures are turned
  // on.
  ListLineStyle style{true, 30, 31, false};
  style.pictures = true;
  // The item takes its picture (5) and indent (300 twips = 20 pixels, plus the frame's 3) from the
  // line's numbers. It starts at disp_line_x.
  disp_build_list_line(&d, 0, ">300 5:apple", 0, false, 0, style);
  const DisplayLine& l = d.lines[0];
  EXPECT_EQ("apple", std::string(reinterpret_cast<const char*>(l.chars), static_cast<size_t>(l.length)));
  EXPECT_EQ(5, l.picture);
  EXPECT_EQ(kListMarkedSlot, l.default_attr);
  EXPECT_EQ(disp_line_x(&d, 0), l.start_x);
  EXPECT_EQ(20 + 3, l.origin_x);

  // The buffer's glyph table changes what the item's bytes show as.
  uint8_t glyphs[256];
  // Identity table except that 'p' shows as 'P'.
  for (int b = 0; b < 256; ++b) glyphs[b] = static_cast<uint8_t>(b);
  glyphs['p'] = 'P';
  ListLineStyle mapped{true, 30, 31, false};
  mapped.glyphs = glyphs;
  disp_build_list_line(&d, 1, " apple", 0, false, 0, mapped);
  EXPECT_EQ("aPPle", std::string(reinterpret_cast<const char*>(d.lines[1].chars), 5));
}

// ---- borders ----

TEST(DisplayBorders, EachStyleDrawsItsFramesInItsColours) {
  // Style 0 draws nothing. Style 2 draws one 0x102 frame. Styles 4 and 8 draw eight lines. Style
  // 32 draws three nested 0x101 frames, and when focused the outer one turns black. Focused style
  // 16 draws those frames plus eight lines.
  const struct {
    int style;
    bool focused;
    std::vector<Rect> frames;
    size_t lines;
  } cases[] = {
      {0, false, {}, 0},
      {2, false, {{0, 0, 100, 50, 0x102}}, 0},
      {4, false, {}, 8},
      {8, false, {}, 8},
      {32, false, {{0, 0, 100, 50, 0x101}, {1, 1, 99, 49, 0x101}, {2, 2, 98, 48, 0x101}}, 0},
      {32, true, {{0, 0, 100, 50, 0}, {1, 1, 99, 49, 0x101}, {2, 2, 98, 48, 0x101}}, 0},
      {16, true, {{0, 0, 100, 50, 0}, {1, 1, 99, 49, 0x101}, {2, 2, 98, 48, 0x101}}, 8},
  };
  for (const auto& c : cases) {
    RecordingSurface s(100, 50);
    disp_draw_border(&s, 100, 50, c.style, c.focused);
    EXPECT_EQ(c.frames, s.frame_calls) << c.style;
    EXPECT_EQ(c.lines, s.line_calls.size()) << c.style;
  }
  RecordingSurface s(100, 50);
  disp_draw_border(&s, 100, 50, 4, false);
  // The raised style draws 0x102 first and 0x103 last; the sunk style starts with 0x103.
  EXPECT_EQ(0x102u, s.line_calls.front().colour) << "raised: light top and left";
  EXPECT_EQ(0x103u, s.line_calls.back().colour);
  s.clear();
  disp_draw_border(&s, 100, 50, 8, false);
  EXPECT_EQ(0x103u, s.line_calls.front().colour) << "sunk: the colours swapped";
}

// Style 16 insets the rectangle by 5, style 2 by 1, and style 64 not at all. With a 6 by 3
// control, right and bottom are held at left and top (5) so the result never inverts.
TEST(DisplayBorders, TheInnerRectangleNeverTurnsInsideOut) {
  const struct {
    int32_t w, h;
    int style;
    DispRect r;
  } cases[] = {
      {100, 50, 0, {0, 0, 100, 50}}, {100, 50, 16, {5, 5, 95, 45}}, {100, 50, 64, {0, 0, 100, 50}},
      {6, 3, 16, {5, 5, 5, 5}},      {3, 80, 2, {1, 1, 2, 79}},
  };
  for (const auto& c : cases) {
    const DispRect r = disp_inner_rect(c.w, c.h, c.style);
    EXPECT_EQ(c.r.left, r.left) << c.w << "x" << c.h << " style " << c.style;
    EXPECT_EQ(c.r.top, r.top);
    EXPECT_EQ(c.r.right, r.right);
    EXPECT_EQ(c.r.bottom, r.bottom);
  }
}

// ---- the fallback font ----

TEST(DisplayFonts, AFontTooSmallToShowGivesWayToTheFallbackFont) {
  RecordingSurface s(400, 200);
  s.font_height = 1;
  TextDisplay d;
  // The font's height is 1. Measuring reports that height and does not switch fonts; only layout
  // does.
  EXPECT_EQ(1, disp_control_height(&d, &s, {})) << "measuring never changes the font";
  EXPECT_FALSE(s.fallback_used);
  ASSERT_EQ(0, disp_layout(displaytest::installed(), &d, &s, 0, 0, 0));
  EXPECT_TRUE(s.fallback_used);
  EXPECT_EQ(18, d.line_height);
  EXPECT_EQ(7, d.char_width);
  EXPECT_EQ(0, d.fixed_pitch);

  RecordingSurface n(400, 200);
  // No usable average width and no fallback font: layout still produces a character width of 2.
  n.avg_width = 0;
  n.fallback_ok = false;
  TextDisplay nd;
  ASSERT_EQ(0, disp_layout(displaytest::installed(), &nd, &n, 0, 0, 0));
  EXPECT_EQ(2, nd.char_width) << "no fallback: the measures stay usable";
}

// ---- the colour-slot pool ----

TEST(ColourSlots, AllocFreeGetAndFlag) {
  displaytest::FreshDisplayState display;
  // Fresh slots are numbered from kColourPairs upward.
  const int32_t a = colour_slot_alloc(displaytest::installed());
  ASSERT_GE(a, kColourPairs);
  const auto sa = static_cast<uint16_t>(a);
  uint32_t fg = 1, bg = 1;
  colour_slot_get(displaytest::installed(), sa, &fg, &bg);
  EXPECT_EQ(0u, fg) << "a new slot is zeroed";
  EXPECT_EQ(0u, bg);
  colour_slot_set(displaytest::installed(), sa, 0x123456, 0x654321);
  colour_slot_set_flag(displaytest::installed(), sa, 0x42);
  colour_slot_get(displaytest::installed(), sa, &fg, &bg);
  EXPECT_EQ(0x123456u, fg);
  EXPECT_EQ(0x654321u, bg);
  EXPECT_EQ(0x42, colour_slot_get_flag(displaytest::installed(), sa));

  // A freed slot reads back as 0 on 0xffffff. Setting its colours or flag is ignored, and it can
  // be allocated again.
  colour_slot_free(displaytest::installed(), sa);
  colour_slot_get(displaytest::installed(), sa, &fg, &bg);
  EXPECT_EQ(0u, fg) << "a slot that is not live";
  EXPECT_EQ(0xffffffu, bg);
  colour_slot_set(displaytest::installed(), sa, 1, 2);
  colour_slot_set_flag(displaytest::installed(), sa, 7);
  EXPECT_EQ(0, colour_slot_get_flag(displaytest::installed(), sa));
  EXPECT_EQ(nullptr, colour_slot(displaytest::installed(), sa)) << "setting a freed slot does not bring it back";
  EXPECT_EQ(a, colour_slot_alloc(displaytest::installed())) << "the freed record is used again";

  // The colour search marks slots through the flag byte, keeping its other bits.
  colour_slot_set_flag(displaytest::installed(), 20, 0x80);
  lex_mark_slots(displaytest::installed(), 1 << 5, true);
  EXPECT_TRUE(colour_slot_marked(displaytest::installed(), 20));
  EXPECT_EQ(0x81, colour_slot_get_flag(displaytest::installed(), 20));
  colour_slots_unmark_all(displaytest::installed());
  EXPECT_EQ(0x80, colour_slot_get_flag(displaytest::installed(), 20));
}

}  // namespace
