// Natural sizes and label auto-size with metrics of the test's own (a font
// of 13 pixels, 7 pixels a character), and where a windowless image draws
// its picture strip.

#include <gtest/gtest.h>

#include <string>

#include "forms/ctl_layout.h"
#include "forms/ctl_props.h"
#include "tests/forms/forms_fixture.h"

namespace {

// Fixed metrics the fakes share: every character is 7 pixels wide and every text line is 13 high.
constexpr int32_t kCharW = 7, kLineH = 13;

// Zero leading, so any extra height in the results comes from the layout code, not the font.
void fake_font(FormsState&, const WindowObject*, int32_t* h, int32_t* lead) {
  *h = kLineH;
  *lead = 0;
}
// List rows are 15 pixels, which is where the 15 * n terms in the list cases come from.
int32_t fake_row(FormsState&, const WindowObject*) { return 15; }
// Fixed-width text; with the wrap flag, lines break at spaces to fit.
void fake_measure(FormsState&, const WindowObject*, std::string_view text, int32_t width, uint32_t flags, int32_t* w,
                  int32_t* h) {
  // Flag 0x40 turns on wrapping. Without it the text is one line, 7 pixels per character, whatever
  // width is offered.
  if (!(flags & 0x40)) {
    *w = static_cast<int32_t>(text.size()) * kCharW;
    *h = kLineH;
    return;
  }
  // Greedy wrapping. `col` is the width of the current line so far and `widest` the widest line
  // seen. Example: "one two three four five" at width 60 puts "one two" (49) on the first line,
  // then breaks before three (49 + 7 + 35 = 91), four (35 + 7 + 28 = 70) and five (63). That makes
  // 4 lines, so the height is 52.
  int32_t lines = 1, col = 0, widest = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find(' ', i);
    if (j == std::string_view::npos) j = text.size();
    const int32_t word = static_cast<int32_t>(j - i) * kCharW;
    // A joining space costs one character width. The first word on a line costs nothing extra.
    const int32_t need = col == 0 ? word : col + kCharW + word;
    // A word that begins a line is never broken, even if it alone is wider than `width`.
    if (col > 0 && need > width) {
      ++lines;
      col = word;
    } else {
      col = need;
    }
    widest = std::max(widest, col);
    // j + 1 skips the space. After the last word j is text.size(), so i passes the end and the
    // loop stops.
    i = j + 1;
  }
  *w = std::min(width, widest);
  *h = lines * kLineH;
}
// Only picture 7 exists, at 90 x 20. Any other id fails, which the "no picture" and "unknown
// picture" cases rely on to leave sizes unchanged.
bool fake_picture(FormsState&, uint32_t picture, int32_t* w, int32_t* h) {
  if (picture != 7) return false;
  *w = 90;
  *h = 20;
  return true;
}
// System metrics for the few ids used here. Every other id yields 0.
int32_t fake_sys(int32_t id) {
  switch (id) {
    case kSysTextBorder:
      return 2;
    case kSysCmdlineBorder:
      return 3;
    case kSysSunkenBorderY:
      return 2;
    case kSysHScrollHeight:
      return 17;
    case kSysVScrollWidth:
      return 19;
    default:
      return 0;
  }
}

class Layout : public formstest::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // Installed before any control is sized, so every natural-size call in these tests sees the
    // fake fonts and metrics.
    forms_of(interp_).layout.metrics = LayoutMetrics{fake_font, fake_row, fake_measure, fake_picture, fake_sys};
  }
  // Creates a control of `type` and sets its Width and Height before any auto-sizing.
  WindowObject* sized(WindowObject* parent, int32_t type, int32_t w, int32_t h) {
    WindowObject* c = control(parent, type);
    ctl_prop_set(c, Prop::Width, w);
    ctl_prop_set(c, Prop::Height, h);
    return c;
  }
};

TEST_F(Layout, ListKeepsWholeRows) {
  WindowObject* f = form(3);
  struct Case {
    const char* what;
    bool border, hbar, editor;
    int32_t wanted, want;
  };
  // Trace for "border": the extra is 9, and (100 - 9) / 15 = 6 rows, giving 99. A horizontal bar
  // adds 17, so the extra is 26 and (100 - 26) / 15 = 4 rows. Editor style drops the 3 pixels, so
  // 100 / 15 = 6 rows makes exactly 90.
  const Case cases[] = {
      // A border's side: the frame's sunken 2 and the display's own 1.
      {"border, 100 asked", true, false, false, 100, 9 + 15 * 6},  // extra 2*3+3
      {"no border", false, false, false, 100, 3 + 15 * 6},
      {"horizontal bar", true, true, false, 100, 26 + 15 * 4},
      {"editor style has no 3 pixels", false, false, true, 100, 90},
      {"less than a line gets one", true, false, false, 5, 9 + 15},
      {"nothing asked", false, false, false, 0, 3 + 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowObject* l = sized(f, kObjList, 80, 0);
    ctl_prop_set(l, Prop::AutoSize, 1);
    ctl_prop_set(l, Prop::BorderStyle, c.border);
    ctl_prop_set(l, Prop::ScrollBars, c.hbar ? 1 : 0);
    ctl_prop_set(l, Prop::DisplayMode, c.editor ? 3 : 0);
    // h carries the requested height in and the natural height out. w is only checked to come back
    // as the stored 80.
    int32_t w = 0, h = c.wanted;
    obj_natural_size(forms_of(interp_), l, &w, &h);
    EXPECT_EQ(h, c.want);
    EXPECT_EQ(ctl_prop(l, Prop::Height), c.want);
    EXPECT_EQ(w, 80) << "the width stays";
  }
}

TEST_F(Layout, SizesAreStoredInTheObjectsUnit) {
  // At 15 twips per pixel, the 1500 twips asked for is 100 pixels. The list resolves to 99 pixels
  // and is stored as 1485 twips.
  forms_of(interp_).geometry.screen.twips_x = forms_of(interp_).geometry.screen.twips_y = 15;
  WindowObject* f = form(1);  // twips
  WindowObject* l = sized(f, kObjList, 1200, 0);
  ctl_prop_set(l, Prop::AutoSize, 1);
  ctl_prop_set(l, Prop::BorderStyle, 1);
  int32_t w = 0, h = 1500;  // 100 pixels
  obj_natural_size(forms_of(interp_), l, &w, &h);
  EXPECT_EQ(h, (9 + 15 * 6) * 15);
  WindowObject* vs = sized(f, kObjVScroll, 300, 900);
  ctl_prop_set(vs, Prop::AutoSize, 1);
  // The vertical bar takes kSysVScrollWidth (19 pixels, stored as 285 twips) and keeps its height.
  obj_natural_size(forms_of(interp_), vs, &w, &h);
  EXPECT_EQ(w, 19 * 15);
  EXPECT_EQ(h, 900);
}

TEST_F(Layout, ScrollBarsTextBoxesAndTypesWithoutARule) {
  WindowObject* f = form(3);
  WindowObject* hs = sized(f, kObjHScroll, 100, 40);
  WindowObject* t = sized(f, kObjText, 100, 40);
  WindowObject* tb = sized(f, kObjText, 100, 40);
  WindowObject* g = sized(f, kObjGauge, 100, 40);
  WindowObject* off = sized(f, kObjHScroll, 100, 40);
  for (WindowObject* o : {hs, t, tb, g}) ctl_prop_set(o, Prop::AutoSize, 1);
  ctl_prop_set(t, Prop::BorderStyle, 0);
  ctl_prop_set(tb, Prop::BorderStyle, 1);
  ctl_prop_set(off, Prop::AutoSize, 0);
  int32_t w = 0, h = 0;
  obj_natural_size(forms_of(interp_), hs, &w, &h);
  // The horizontal bar's height is kSysHScrollHeight, 17.
  EXPECT_EQ(h, 17);
  obj_natural_size(forms_of(interp_), t, &w, &h);
  EXPECT_EQ(h, 13 + 5) << "font and a leading of 70 twips (5 pixels)";
  obj_natural_size(forms_of(interp_), tb, &w, &h);
  EXPECT_EQ(h, 13 + 5 + 10) << "the five pixels of the border its field draws, on both sides";
  // -1 sentinels show whether the call writes the outputs at all.
  w = h = -1;
  obj_natural_size(forms_of(interp_), g, &w, &h);
  EXPECT_EQ(w, -1) << "a gauge has no natural size";
  obj_natural_size(forms_of(interp_), off, &w, &h);
  EXPECT_EQ(ctl_prop(off, Prop::Height), 40) << "without auto-size nothing changes";
}

TEST_F(Layout, LabelAutoSize) {
  WindowObject* f = form(3);
  struct Case {
    const char* what;
    const char* caption;
    bool wrap, border;
    int32_t w, h;
  };
  // "Name:" is 5 characters times 7, so 35 wide. A border adds 1 a side. Wrapped, the 23-character
  // caption keeps the label's 60 width and grows to 4 lines of 13. Unwrapped it is 23 * 7 = 161
  // wide.
  const Case cases[] = {
      {"one line takes the caption's width", "Name:", false, false, 35, 13},
      {"a border adds two pixels", "Name:", false, true, 37, 15},
      {"wrapping keeps the width and grows", "one two three four five", true, false, 60, 52},
      {"a long caption without wrap is wider", "one two three four five", false, false, 161, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowObject* l = sized(f, kObjLabel, 60, 20);
    prop_block_set_string(form_object(l).props, Prop::Caption, c.caption);
    ctl_prop_set(l, Prop::WordWrap, c.wrap);
    ctl_prop_set(l, Prop::BorderStyle, c.border);
    ctl_prop_set(l, Prop::AutoSize, 1);
    int32_t w = 0, h = 0;
    obj_natural_size(forms_of(interp_), l, &w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
  WindowObject* empty = sized(f, kObjLabel, 60, 20);
  // Called directly, without AutoSize set. An empty caption leaves both stored dimensions as they
  // were.
  obj_label_autosize(forms_of(interp_), empty);
  EXPECT_EQ(ctl_prop(empty, Prop::Width), 60) << "an empty caption changes nothing";
  EXPECT_EQ(ctl_prop(empty, Prop::Height), 20);
}

TEST_F(Layout, PictureAndImageTakeOneFrameOfTheirStrip) {
  WindowObject* f = form(3);
  struct Case {
    const char* what;
    int32_t type, style, picture, frames;
    bool border, stretch, autosize;
    int32_t w, h;
  };
  // columns: what, type, style, picture, frames, border, stretch, auto-size, width, height
  const Case cases[] = {
      {"image, one frame", kObjImage, 0, 7, 1, false, false, true, 90, 20},
      {"image, three frames", kObjImage, 0, 7, 3, false, false, true, 30, 20},
      {"image border is one pixel a side", kObjImage, 0, 7, 1, true, false, true, 92, 22},
      {"picture border is the system's", kObjPicture, 0, 7, 1, true, false, true, 94, 24},
      {"frames out of range count as one", kObjImage, 0, 7, 201, false, false, true, 90, 20},
      {"stretched: unchanged", kObjImage, 0, 7, 1, false, true, true, 50, 50},
      {"no auto-size: unchanged", kObjImage, 0, 7, 1, false, false, false, 50, 50},
      {"no picture: unchanged", kObjImage, 0, 0, 1, false, false, true, 50, 50},
      {"unknown picture: unchanged", kObjImage, 0, 8, 1, false, false, true, 50, 50},
      {"button: 2 pixels around its picture", kObjPicture, 1, 7, 1, false, false, true, 94, 24},
      {"button: one frame of a strip", kObjPicture, 1, 7, 3, false, false, true, 94, 24},
      {"button with the system's border", kObjPicture, 1, 7, 1, true, false, true, 98, 28},
      {"button stretched: unchanged", kObjPicture, 1, 7, 1, false, true, true, 50, 50},
      {"button, unknown picture: unchanged", kObjPicture, 1, 8, 1, false, false, true, 50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowObject* o = sized(f, c.type, 50, 50);
    ctl_prop_set(o, Prop::Style, c.style);
    ctl_prop_set(o, Prop::Picture, c.picture);
    ctl_prop_set(o, Prop::Frames, c.frames);
    ctl_prop_set(o, Prop::BorderStyle, c.border);
    ctl_prop_set(o, Prop::Stretch, c.stretch);
    ctl_prop_set(o, Prop::AutoSize, c.autosize);
    int32_t w = 0, h = 0;
    obj_natural_size(forms_of(interp_), o, &w, &h);
    EXPECT_EQ(ctl_prop(o, Prop::Width), c.w);
    EXPECT_EQ(ctl_prop(o, Prop::Height), c.h);
  }
  // Style 1 counts one frame whatever Frames says.
  WindowObject* style1 = sized(f, kObjPicture, 50, 50);
  ctl_prop_set(style1, Prop::Style, 1);
  ctl_prop_set(style1, Prop::Frames, 3);
  EXPECT_EQ(obj_picture_frame_count(style1), 1) << "a button picture shows one frame";
}

TEST_F(Layout, ComboBoxHeightFollowsItsStyle) {
  WindowObject* f = form(3);
  struct Case {
    const char* what;
    int32_t style, height, want;
  };
  // A text line of 13 + 5 pixels, which the edit part of a combo box takes
  // as 20 (never lower): the drop-down styles are one line high; the simple
  // style keeps whole list rows of 13 (the text height) below its 14-pixel
  // text part.
  const Case cases[] = {
      {"drop-down", 0, 100, 20},
      {"drop-down list", 2, 40, 20},
      {"simple", 1, 100, 14 + 6 + 6 * 13 + 6},
      {"simple, too low for a row", 1, 10, 14 + 6 + 13 + 6},
  };
  // Simple style with height 100: 14 + 6 + 6 * 13 + 6 = 104. With height 10 a single row is still
  // kept, giving 39.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowObject* combo = sized(f, kObjCombo, 120, c.height);
    ctl_prop_set(combo, Prop::Style, c.style);
    ctl_prop_set(combo, Prop::BorderStyle, 0);
    int32_t w = 0, h = 0;
    obj_natural_size(forms_of(interp_), combo, &w, &h);
    EXPECT_EQ(h, c.want);
    EXPECT_EQ(w, 120);
  }
}

TEST(ImagePlan, FrameOfTheStripAndUncoveredParts) {
  const WinRect r{10, 10, 110, 60};  // 100 x 50
  struct Case {
    const char* what;
    bool design, border;
    int32_t pw, ph, frames, value;
    bool stretch;
    int32_t frame, src_left, dest_right, dest_bottom;
    bool right, below;
    int32_t style, inset;
  };
  // Frame is the value clamped to 0..frames-1: 7 becomes 2, so source.left is 2 * 30 = 60. The
  // destination is one frame at the rect's corner, right 10 + 30 and bottom 10 + 20. Design mode
  // without a border draws dotted (style 2) and shifts in by 1. A border draws style 0; otherwise
  // the style is -1. A picture larger than the rect is cut at 110 x 60 with nothing left
  // uncovered.
  const Case cases[] = {
      {"3 frames, value 7: the last", false, false, 90, 20, 3, 7, false, 2, 60, 40, 30, true, true, -1, 0},
      {"3 frames, value 1", false, false, 90, 20, 3, 1, false, 1, 30, 40, 30, true, true, -1, 0},
      {"negative value: the first", false, false, 90, 20, 3, -4, false, 0, 0, 40, 30, true, true, -1, 0},
      {"one frame ignores the value", false, false, 90, 20, 1, 5, false, 0, 0, 100, 30, true, true, -1, 0},
      {"stretched covers everything", false, false, 90, 20, 3, 0, true, 0, 0, 110, 60, false, false, -1, 0},
      {"design mode, no border: dotted and inset", true, false, 90, 20, 1, 0, false, 0, 0, 101, 31, true, true, 2, 1},
      {"bordered: solid frame", false, true, 90, 20, 1, 0, false, 0, 0, 100, 30, true, true, 0, 0},
      {"larger than the object: cut", false, false, 300, 80, 1, 0, false, 0, 0, 110, 60, false, false, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ImagePlan p = image_plan(r, c.design, c.border, c.pw, c.ph, c.frames, c.value, c.stretch);
    EXPECT_EQ(p.frame, c.frame);
    EXPECT_EQ(p.source.left, c.src_left);
    EXPECT_EQ(p.dest.right, c.dest_right);
    EXPECT_EQ(p.dest.bottom, c.dest_bottom);
    EXPECT_EQ(p.right.right > p.right.left, c.right);
    EXPECT_EQ(p.below.right > p.below.left, c.below);
    EXPECT_EQ(p.frame_style, c.style);
    EXPECT_EQ(p.inset, c.inset);
    // Checked for every case: the destination stays inside the object and the source never exceeds
    // one frame of the strip.
    EXPECT_LE(p.dest.right, r.right) << "never outside the object";
    EXPECT_LE(p.source.right - p.source.left, c.pw / std::max(1, c.frames));
  }
}

}  // namespace
