// List boxes in the shipped editor, drawn through the text display's list
// line: the list that has the focus boxes its chosen item, items carry
// their own pictures and indents, and the list buffer's glyph table
// changes what the items' bytes show as.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::glyph_table_showing;
using probe::Probe;
using probe::ProbeResult;
using probe::start;

// A form in pixels with four lists told apart by their widths: "a" (311)
// and "b" (312) hold plain items, the last chosen; "c" (313) shows the
// picture red.xpm, its items " 0 P:abc" and " 600 P:def" (P the
// picture's names index) indent it by 0 and 600 twips; "d" (314) holds
// " oooo" twice and " x" (chosen). Below them a combo box (315 wide) and
// a list "e" (316) showing strip.xpm, a picture without a mask, in its
// item " 0 S:ghi". F7 gives d a glyph table that shows 'o' as a blank,
// F12 ends.
std::string frames_probe(const std::string& table) {
  return probe::make_proc() + probe::add_line_proc() + R"(
global probe-d = ""

private list(form, x, y, w)
)" + probe::make_control({.type = "9", .box = "$x $y $w 100"}) +
         R"(  return
end

private probe()
  var form
  var a
  var b
  var c
  var pic
)" + probe::make_form({.caption = "Probe frames", .width = "9000", .height = "6500"}) +
         R"(  push_var $form
  push_const "10"
  push_const "10"
  push_const "311"
  call_link 4, list
  push_var $rc
  assign $a
  push_var $form
  push_const "10"
  push_const "130"
  push_const "312"
  call_link 4, list
  push_var $rc
  assign $b
  push_var $form
  push_const "340"
  push_const "10"
  push_const "313"
  call_link 4, list
  push_var $rc
  assign $c
  push_var $form
  push_const "340"
  push_const "130"
  push_const "314"
  call_link 4, list
  push_var $rc
  assign $probe-d
)" + probe::add_lines("a", {" one", " two", " three"}) +
         probe::add_lines("b", {" four", " five"}) + R"(  push_const "red.xpm"
  push_const "256"
  insert_name 2
  assign $pic
  push_const "pic"
  push_var $pic
  call_link 2, note
  push_var $c
  push_var $pic
  property_set_handle "picture", 0
  push_var $c
  push_const " 0 "
  push_var $pic
  concat
  push_const ":abc"
  concat
  call_link 2, add
  push_var $c
  push_const " 600 "
  push_var $pic
  concat
  push_const ":def"
  concat
  call_link 2, add
)" + probe::make_control({.type = "12", .box = "10 250 315 24"}) +
         R"(  push_var $form
  push_const "340"
  push_const "250"
  push_const "316"
  call_link 4, list
  push_var $rc
  assign $c
  push_const "strip.xpm"
  push_const "256"
  insert_name 2
  assign $pic
  push_var $c
  push_var $pic
  property_set_handle "picture", 0
  push_var $c
  push_const " 0 "
  push_var $pic
  concat
  push_const ":ghi"
  concat
  call_link 2, add
)" + probe::add_lines("probe-d", {" oooo", " oooo", " x"}) +
         R"(  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "twips"
  twips_per_pixel_x
  call_link 2, note
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

proc probe-glyphs()
  push_var $probe-d
  push_const ")" +
         table + R"("
  property_set_handle "char-table", 0
  push_const "glyphs"
  push_var $probe-d
  property_get_handle "char-table", 0
  length
  call_link 2, note
  return
end

)" + probe::quit_on("F12") +
         R"(
bind "default-keys" F7 probe-glyphs
)";
}

// A 10 x 10 red square whose top-left pixel is transparent (so the
// picture carries a mask).
std::string red_xpm() {
  std::string x = "/* XPM */\nstatic char * red[] = {\n\"10 10 2 1\",\n\"r c #FF0000\",\n\". c None\",\n";
  for (int y = 0; y < 10; ++y) x += "\"" + std::string(y == 0 ? "." : "r") + std::string(9, 'r') + "\",\n";
  x += "};\n";
  return x;
}

// A strip of 20 x 10 without a mask: a blue image on the left, and on the
// right its stencil, black (drawn) in the top five rows only.
std::string strip_xpm() {
  std::string x = "/* XPM */\nstatic char * strip[] = {\n\"20 10 3 1\",\n\"b c #0000FF\",\n\"k c #000000\",\n";
  x += "\"w c #FFFFFF\",\n";
  for (int y = 0; y < 10; ++y) x += "\"" + std::string(10, 'b') + std::string(10, y < 5 ? 'k' : 'w') + "\",\n";
  x += "};\n";
  return x;
}

// frames_probe with its pictures beside it, once it has shown its form.
std::unique_ptr<Probe> start_frames(const std::string& table) {
  return probe::start_noting({.source = frames_probe(table),
                              .files = {{"red.xpm", red_xpm()}, {"strip.xpm", strip_xpm()}},
                              .env = {"ZORVEXPATH={dir}"}},
                             "shown");
}

// The chosen item's band: the longest run of rows whose pixel two thirds
// across is black (the item in exchanged colours), as [first, last];
// {-1, -1} for none.
std::pair<int, int> chosen_band(const WindowPixels& im) {
  std::pair<int, int> best{-1, -1};
  int start = -1;
  for (int y = 0; y <= im.height; ++y) {
    const bool black = y < im.height && im.at(im.width * 2 / 3, y) == 0;
    if (black && start < 0) start = y;
    if (!black && start >= 0) {
      if (best.first < 0 || y - 1 - start > best.second - best.first) best = {start, y - 1};
      start = -1;
    }
  }
  return best;
}

// Whether one of the columns 0..7 holds a black run from just above the
// band [top, bottom] to just below it: the item box's left side, apart
// from the window's border, which runs the whole height.
bool boxed(const WindowPixels& im, int top, int bottom) {
  for (int x = 0; x < 8; ++x) {
    int start = -1;
    for (int y = 0; y <= im.height; ++y) {
      const bool black = y < im.height && im.at(x, y) == 0;
      if (black && start < 0) start = y;
      if (!black && start >= 0) {
        const int end = y - 1;
        if (start >= top - 5 && start <= top - 2 && end >= bottom + 2 && end <= bottom + 6) return true;
        start = -1;
      }
    }
  }
  return false;
}

// Only the list with the focus boxes its chosen item: a black outline from
// the row's top to three pixels below the item's band, inside the border,
// with a gap of window background round the band. A click on the other
// list moves the box there.
TEST(ProbeListFrames, TheFocusedListBoxesItsChosenItem) {
  auto p = start_frames("");
  ASSERT_TRUE(p);
  const Window form = p->wait_window("Probe frames", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Window a = 0, b = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (a = window_of_width(*p, form, 311)) != 0; }, 5s));
  ASSERT_TRUE(xtest::eventually([&] { return (b = window_of_width(*p, form, 312)) != 0; }, 5s));
  Display* d = p->display();

  // Framed: the box's side runs from at least 2 pixels above the band to
  // 2 below it; unframed: no black down the left edge as long as the band.
  auto framed = [&](Window w) {
    const WindowPixels im = grab_pixels(d, w);
    if (im.px.empty()) return -1;
    const auto [top, bottom] = chosen_band(im);
    if (top < 0 || bottom - top < 6) return -1;
    return boxed(im, top, bottom) ? 1 : 0;
  };
  auto settled = [&](int want_a, int want_b) {
    return xtest::eventually([&] { return framed(a) == want_a && framed(b) == want_b; }, 5s);
  };
  XWindowAttributes wa{};
  ASSERT_TRUE(XGetWindowAttributes(d, b, &wa));
  ASSERT_TRUE(p->server().click(b, wa.width / 2, 8));
  EXPECT_TRUE(settled(0, 1)) << "b boxed, a not: " << framed(a) << " " << framed(b);
  ASSERT_TRUE(p->server().click(a, wa.width / 2, 8));
  EXPECT_TRUE(settled(1, 0)) << "a boxed, b not: " << framed(a) << " " << framed(b);

  // Between the box and the band a gap of window background.
  const WindowPixels im = grab_pixels(d, a);
  ASSERT_FALSE(im.px.empty());
  const auto [top, bottom] = chosen_band(im);
  ASSERT_GE(top, 3);
  const int mid = im.width / 3;
  EXPECT_EQ(im.at(mid, top - 3), 0ul) << "the box's top edge";
  EXPECT_NE(im.at(mid, top - 2), 0ul) << "paper between the box and the band";
  EXPECT_NE(im.at(mid, top - 1), 0ul) << "paper between the box and the band";

  // The editor's frame takes the focus: no list has it, none is boxed.
  ASSERT_TRUE(p->keys(p->frame(), {"Right"}));
  EXPECT_TRUE(settled(0, 0)) << "no box without the focus: " << framed(a) << " " << framed(b);
  probe::end_with_key(*p, p->frame());
}

// Each item draws the list's picture at its own indent, left of its text:
// the second item's picture lies 600 twips further right than the first's,
// and each item's text starts right of its picture.
TEST(ProbeListFrames, ItemsShowTheirPicturesAtTheirIndents) {
  auto p = start_frames("");
  ASSERT_TRUE(p);
  ASSERT_NE(p->note("pic").value_or("0"), "0") << "the picture registers: " << p->notes();
  const int twips = std::stoi(p->note("twips").value_or("0"));
  ASSERT_GT(twips, 0) << p->notes();
  const Window form = p->wait_window("Probe frames", 5s);
  ASSERT_NE(form, 0u);
  Window c = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (c = window_of_width(*p, form, 313)) != 0; }, 5s));

  // Per band of rows holding red: its leftmost and rightmost red column
  // and the first dark (text) column right of it.
  struct Band {
    int top, left, right, text;
  };
  auto bands = [&] {
    std::vector<Band> out;
    const WindowPixels im = grab_pixels(p->display(), c);
    bool in = false;
    for (int y = 1; y < im.height - 1; ++y) {
      int left = -1, right = -1;
      for (int x = 0; x < im.width; ++x)
        if (im.at(x, y) == 0xFF0000) {
          if (left < 0) left = x;
          right = x;
        }
      if (left < 0) {
        in = false;
        continue;
      }
      if (!in) out.push_back({y, left, right, -1});
      in = true;
      Band& b = out.back();
      b.left = std::min(b.left, left);
      b.right = std::max(b.right, right);
    }
    // The text: dark pixels of the band's rows right of the picture.
    for (Band& b : out)
      for (int y = b.top; y < b.top + 10 && y < im.height; ++y)
        for (int x = b.right + 1; x < im.width - 4; ++x) {
          const unsigned long px = im.at(x, y);
          if (px != 0xFF0000 && (px & 0xFF) < 0x80 && ((px >> 8) & 0xFF) < 0x80) {
            if (b.text < 0 || x < b.text) b.text = x;
            break;
          }
        }
    return out;
  };
  std::vector<Band> got;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        got = bands();
        return got.size() == 2;
      },
      5s))
      << got.size() << " rows with a picture";
  if (got.size() == 2) {
    EXPECT_EQ(got[0].right - got[0].left, 9) << "the picture at its own size";
    EXPECT_EQ(got[1].left - got[0].left, 600 / twips) << "the second item's indent";
    EXPECT_GT(got[1].top - got[0].top, 10) << "a row at least the picture's height";
    for (const Band& b : got) EXPECT_GT(b.text, b.right) << "the text right of the picture, row at " << b.top;
  }

  // The strip: its image half, drawn through its stencil, shows as a blue
  // box 10 wide and 5 high.
  Window e = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (e = window_of_width(*p, form, 316)) != 0; }, 5s));
  int left = 0, right = 0, top = 0, bottom = 0, count = 0;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        const WindowPixels im = grab_pixels(p->display(), e);
        left = top = 1 << 20;
        right = bottom = -1;
        count = 0;
        for (int y = 0; y < im.height; ++y)
          for (int x = 0; x < im.width; ++x)
            if (im.at(x, y) == 0x0000FF) {
              left = std::min(left, x), right = std::max(right, x);
              top = std::min(top, y), bottom = std::max(bottom, y);
              ++count;
            }
        return count == 50;
      },
      5s))
      << count << " blue pixels in " << left << ".." << right << " x " << top << ".." << bottom;
  EXPECT_EQ(right - left, 9);
  EXPECT_EQ(bottom - top, 4);
  probe::end_with_key(*p, p->frame());
}

// The list buffer's glyph table: with 'o' shown as a blank the rows of
// o's leave no ink, while the chosen " x" still shows.
TEST(ProbeListFrames, AListsGlyphTableChangesWhatItsItemsShowAs) {
  const std::string table = glyph_table_showing('o', ' ');
  auto p = start_frames(table);
  ASSERT_TRUE(p);
  const Window form = p->wait_window("Probe frames", 5s);
  ASSERT_NE(form, 0u);
  Window w = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (w = window_of_width(*p, form, 314)) != 0; }, 5s));
  // Black pixels inside the edges, in rows that are mostly paper (the
  // chosen item's black band left out).
  auto ink = [&] {
    const WindowPixels im = grab_pixels(p->display(), w);
    if (im.px.empty()) return -1;
    int n = 0;
    for (int y = 5; y < im.height - 5; ++y) {
      int black = 0;
      for (int x = 6; x < im.width / 2; ++x) black += im.at(x, y) == 0;
      if (black < (im.width / 2 - 5) / 2) n += black;
    }
    return n;
  };
  ASSERT_TRUE(xtest::eventually([&] { return ink() > 20; }, 5s)) << "the o's show: " << ink();
  ASSERT_TRUE(p->keys(p->frame(), {"F7"}));
  ASSERT_TRUE(p->wait_note("glyphs")) << p->notes();
  EXPECT_EQ(p->note("glyphs"), "256");
  EXPECT_TRUE(xtest::eventually([&] { return ink() == 0; }, 5s)) << "the o's show as blanks: " << ink();
  probe::end_with_key(*p, p->frame());
}

// A combo box draws three frames round its parts, the outermost black
// while its text part has the focus, in the face colour otherwise.
TEST(ProbeListFrames, TheComboBoxsOuterFrameShowsItsFocus) {
  auto p = start_frames("");
  ASSERT_TRUE(p);
  const Window form = p->wait_window("Probe frames", 5s);
  ASSERT_NE(form, 0u);
  Window combo = 0, a = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (combo = window_of_width(*p, form, 315)) != 0; }, 5s));
  ASSERT_TRUE(xtest::eventually([&] { return (a = window_of_width(*p, form, 311)) != 0; }, 5s));
  Display* d = p->display();
  XWindowAttributes ca{};
  ASSERT_TRUE(XGetWindowAttributes(d, combo, &ca));
  // The outermost frame's pixels on the left edge and along the top.
  auto outer = [&] {
    const WindowPixels im = grab_pixels(d, combo);
    if (im.px.empty()) return std::pair<unsigned long, unsigned long>{1, 1};
    return std::pair{im.at(0, im.height / 2), im.at(im.width / 3, 0)};
  };
  ASSERT_TRUE(p->server().click(a, 150, 8));
  std::pair<unsigned long, unsigned long> edge;
  EXPECT_TRUE(xtest::eventually([&] { return (edge = outer()).first != 0 && edge.first == edge.second; }, 5s))
      << std::hex << "without the focus the face colour: " << edge.first << " " << edge.second;
  const unsigned long face = edge.first;
  const WindowPixels before = grab_pixels(d, combo);
  ASSERT_FALSE(before.px.empty());
  EXPECT_EQ(before.at(1, before.height / 2), face) << "the second frame";
  EXPECT_EQ(before.at(2, before.height / 2), face) << "the third frame";
  ASSERT_TRUE(p->server().click(combo, 20, ca.height / 2));
  EXPECT_TRUE(xtest::eventually(
      [&] {
        return outer() == std::pair{0ul, 0ul};
      },
      5s))
      << std::hex << "with the focus black: " << outer().first << " " << outer().second;
  ASSERT_TRUE(p->server().click(a, 150, 8));
  EXPECT_TRUE(xtest::eventually(
      [&] {
        return outer() == std::pair{face, face};
      },
      5s))
      << std::hex << "the focus gone: " << outer().first;
  probe::end_with_key(*p, p->frame());
}

}  // namespace
