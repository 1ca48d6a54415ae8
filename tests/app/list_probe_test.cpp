// List boxes that a macro fills in the shipped editor: each item line
// starts with a marker that is never shown, a ">" marker shows the item in
// colour pair 9, and the list's widest line is its widest item.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
// How long the sanitized editor may take to show a form and draw its lists
// while the other tests of a suite load the machine.
constexpr auto kDrawn = 20s;
using probe::Probe;
using probe::ProbeResult;
using probe::start;

// proc probe-pair(): notes colour pair 9 as "pair9".
constexpr const char* kPair9Proc = R"(
proc probe-pair()
  push_const "pair9"
  push_const "9"
  color 1
  call_link 2, note
  return
end

)";

// A form in pixels with two lists told apart by their widths. List "a"
// (301 wide) holds " ab", ">abcdef" (marked) and " abc", the last chosen;
// list "b" (302 wide) holds "M" (a marker and no text) and " " (an empty
// item, chosen). F9 notes colour pair 9 (the system's highlight colours
// once the lists were drawn); F12 ends.
const std::string kListProbe = probe::make_proc() + probe::add_line_proc() + R"(
private probe()
  var form
  var a
  var b
)" + probe::make_form({.caption = "Probe lists", .width = "7000"}) +
                               probe::make_control({.type = "9", .box = "10 10 301 100", .var = "a"}) +
                               probe::make_control({.type = "9", .box = "10 130 302 100", .var = "b"}) +
                               probe::add_lines("a", {" ab", ">abcdef", " abc"}) + probe::add_lines("b", {"M", " "}) +
                               R"(  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "widest"
  push_var $a
  with_object 0
  widest_line_width
  call_link 2, note
  push_const "item-width"
  push_var $a
  push_const "abcdef"
  with_object 1
  text_width
  call_link 2, note
  push_const "line-width"
  push_var $a
  push_const ">abcdef"
  with_object 1
  text_width
  call_link 2, note
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

)" + kPair9Proc + probe::quit_on("F12") +
                               R"(
bind "default-keys" F9 probe-pair
)";

// Per row of w, left of where a scroll bar may be: how many pixels have
// `colour` and how many differ from `paper`, from the first row that is
// not border on (empty when w cannot be read).
struct Rows {
  std::vector<int> with, off_paper;
  int width = 0;
};
Rows read_rows(Display* d, Window w, unsigned long colour, unsigned long paper) {
  Rows r;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a) || a.width < 60 || a.height < 4) return r;
  const xtest::Image im = xtest::try_read_image(d, w, 4, 0, a.width - 40, a.height);
  if (!im) return r;
  r.width = im->width;
  bool inside = false;
  for (int y = 0; y < im->height; ++y) {
    int with = 0, off = 0;
    for (int x = 0; x < im->width; ++x) {
      const unsigned long px = XGetPixel(im.get(), x, y) & 0xFFFFFF;
      with += px == colour;
      off += px != paper;
    }
    inside = inside || off < im->width / 2;
    if (!inside) continue;
    r.with.push_back(with);
    r.off_paper.push_back(off);
  }
  return r;
}

// The first row from `from` on in which more than half the pixels count.
int first_band(const std::vector<int>& counts, int width, int from = 0) {
  for (int y = from; y < static_cast<int>(counts.size()); ++y)
    if (counts[y] > width / 2) return y;
  return -1;
}

TEST(ProbeLists, AnItemsMarkerIsNotShownAndAMarkedItemShowsInPairNine) {
  auto p = start({.source = kListProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe lists", kDrawn);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Window a = 0, b = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (a = window_of_width(*p, form, 301)) != 0; }, kDrawn));
  ASSERT_TRUE(xtest::eventually([&] { return (b = window_of_width(*p, form, 302)) != 0; }, kDrawn));

  // The paper: the list's background below its items, near its bottom (it
  // holds whole rows of its font, less than the 100 pixels asked for).
  auto paper_of = [&](Window w) {
    XWindowAttributes at{};
    if (!XGetWindowAttributes(p->display(), w, &at)) return 0ul;
    return p->pixel(w, 150, at.height - 6).value_or(0);
  };
  // Pair 9 as 0x00BBGGRR; the screen's pixels are 0x00RRGGBB. Noted once
  // the lists' first paints are done, as in the test below.
  ASSERT_TRUE(p->server().sync(p->frame())) << "the editor did not come to rest";
  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  const std::string pair9 = p->wait_note("pair9").value_or("");
  const size_t blank = pair9.find(' ');
  ASSERT_NE(blank, std::string::npos) << p->notes();
  const unsigned long bgr = std::stoul(pair9.substr(blank + 1));
  const unsigned long marked = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);

  ASSERT_NE(paper_of(a), marked) << "pair 9 must stand out from the paper";

  // List a: the marked item is a band of pair 9's background, below a
  // first item drawn as ink on the paper; the chosen item follows it.
  Rows ra;
  int band = -1;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        ra = read_rows(p->display(), a, marked, paper_of(a));
        return (band = first_band(ra.with, ra.width)) > 0;
      },
      kDrawn))
      << "no row in pair 9's colours";
  if (band > 0) {
    int end = band;
    while (end < static_cast<int>(ra.with.size()) && ra.with[end] > ra.width / 2) ++end;
    EXPECT_GE(end - band, 8) << "one row of the font";
    int ink = 0;
    for (int y = 0; y < band; ++y) {
      EXPECT_LE(ra.off_paper[y], ra.width / 2) << "row " << y << " of the unmarked first item";
      ink += ra.off_paper[y];
    }
    EXPECT_GT(ink, 5) << "the first item's text";
    EXPECT_GT(first_band(ra.off_paper, ra.width, end), 0) << "the chosen item after the marked one";
  }

  // List b: its first item is a marker alone: nothing at all is drawn on
  // its row, above the chosen (empty) item's band.
  Rows rb;
  int chosen = -1;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        rb = read_rows(p->display(), b, ~0ul, paper_of(b));
        return (chosen = first_band(rb.off_paper, rb.width)) >= 8;
      },
      kDrawn))
      << "the chosen item's band, one row down";
  for (int y = 0; y < chosen; ++y) EXPECT_EQ(rb.off_paper[y], 0) << "row " << y << ": the marker was drawn";

  // The widest line of a list is its widest item, measured without its marker.
  EXPECT_EQ(p->note("widest"), p->note("item-width")) << p->notes();
  EXPECT_NE(p->note("widest"), p->note("line-width")) << p->notes();

  probe::end_with_key(*p, p->frame());
}

// A form in pixels with a list box of two columns (its items split by a
// tab) and a check list: list "cols" (303 wide; made whole rows high, then
// 100 pixels with auto-size off, so that rows are cut) holds " one\ttwo",
// " three\tfour" and " five\tsix" (chosen); list "checks" (304 wide) holds
// " none", then ">first" and ">third" (checked) around " second", and
// " last" (chosen).
// F8 gives the list box a first column 80 pixels wide, F9 notes colour
// pair 9, F12 ends.
const std::string kColumnsProbe = probe::make_proc() + probe::add_line_proc() + R"(
global probe-cols = ""

private probe()
  var form
  var b
)" + probe::make_form({.caption = "Probe columns", .width = "7000"}) +
                                  probe::make_control({.type = "9", .box = "10 10 303 100", .var = "probe-cols"}) +
                                  R"(  push_var $probe-cols
  push_const "0"
  property_set_handle "auto-size", 0
  push_var $probe-cols
  push_const "100"
  property_set_handle "height", 0
)" + probe::make_control({.type = "9", .box = "10 130 304 100", .var = "b"}) +
                                  probe::add_lines("probe-cols", {" one\\ttwo", " three\\tfour", " five\\tsix"}) +
                                  probe::add_lines("b", {" none", ">first", " second", ">third", " last"}) +
                                  R"(  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

proc probe-columns()
  push_const "stop"
  push_var $probe-cols
  push_const "0"
  push_const "80"
  with_object 2
  ctl_tab_stops 2
  call_link 2, note
  return
end

)" + kPair9Proc + probe::quit_on("F12") +
                                  R"(
bind "default-keys" F8 probe-columns
bind "default-keys" F9 probe-pair
)";

// Black pixels in each column of a window, from x0 to x1.
std::vector<int> black_per_column(Display* d, Window w, int x0, int x1) {
  std::vector<int> out;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a) || x1 > a.width || x1 <= x0) return out;
  const xtest::Image im = xtest::read_image(d, w, x0, 0, x1 - x0, a.height);
  if (!im) return out;
  for (int x = 0; x < x1 - x0; ++x) {
    int n = 0;
    for (int y = 0; y < a.height; ++y) n += (XGetPixel(im.get(), x, y) & 0xFFFFFF) == 0;
    out.push_back(n);
  }
  return out;
}

// Lists draw their rows as text-display lines: a column width given to a
// list box shows as grid lines (one down the column's edge beside the
// items, one under each row), and a check list shows each checked item as
// a band of pair 9 and the others on the paper.
TEST(ProbeLists, AListBoxAndACheckListDrawTheirRowsAsDisplayLines) {
  auto p = start({.source = kColumnsProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe columns", kDrawn);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Window cols = 0, checks = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (cols = window_of_width(*p, form, 303)) != 0; }, kDrawn));
  ASSERT_TRUE(xtest::eventually([&] { return (checks = window_of_width(*p, form, 304)) != 0; }, kDrawn));
  Display* d = p->display();
  // Their first paints done: paints wait behind keys, and nothing in this
  // probe resolves a control's colour before them, so an F9 taken first
  // notes pair 9 before it holds the system's highlight colours, and the
  // paper read below is whatever lay there before.
  ASSERT_TRUE(p->server().sync(p->frame())) << "the editor did not come to rest";

  // The check list: two bands of pair 9, apart.
  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  const std::string pair9 = p->wait_note("pair9").value_or("");
  const size_t blank = pair9.find(' ');
  ASSERT_NE(blank, std::string::npos) << p->notes();
  const unsigned long bgr = std::stoul(pair9.substr(blank + 1));
  const unsigned long marked = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
  XWindowAttributes checks_at{};
  ASSERT_TRUE(XGetWindowAttributes(d, checks, &checks_at));
  const unsigned long paper = p->pixel(checks, 150, checks_at.height - 6).value_or(0);
  ASSERT_NE(paper, marked);
  int bands = 0;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        const Rows r = read_rows(d, checks, marked, paper);
        bands = 0;
        for (size_t y = 0; y < r.with.size(); ++y)
          bands += r.with[y] > r.width / 2 && (y == 0 || r.with[y - 1] <= r.width / 2);
        return bands == 2;
      },
      kDrawn))
      << bands << " bands of checked items in " << std::hex << marked << " on " << paper;

  // The list box: before its column width, nothing is drawn down the
  // column's edge (80 pixels right of the text's left edge, a pixel or two
  // in) or under its rows.
  constexpr int kEdge = 80;
  auto middle_black = [&] {
    const std::vector<int> v = black_per_column(d, cols, 200, 201);
    return v.empty() ? -1 : v[0];
  };
  const std::vector<int> before = black_per_column(d, cols, kEdge - 4, kEdge + 8);
  const int middle_before = middle_black();
  ASSERT_EQ(before.size(), 12u);
  ASSERT_GE(middle_before, 0);
  ASSERT_TRUE(p->keys(p->frame(), {"F8"}));
  ASSERT_TRUE(p->wait_note("stop")) << p->notes();
  EXPECT_EQ(p->note("stop"), "80");
  int best = 0, middle = 0;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        const std::vector<int> now = black_per_column(d, cols, kEdge - 4, kEdge + 8);
        best = 0;
        for (size_t i = 0; i < now.size() && i < before.size(); ++i) best = std::max(best, now[i] - before[i]);
        middle = middle_black() - middle_before;
        return best >= 20 && middle >= 4;
      },
      kDrawn))
      << "the column's edge gained " << best << " black pixels, the middle " << middle;
  probe::end_with_key(*p, p->frame());
}

}  // namespace
