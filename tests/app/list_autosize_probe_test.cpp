// Auto-sized list boxes in the shipped editor: a list that sizes itself
// holds whole rows as its display lays them out, so its last row is never
// cut, whatever height was asked for, its border and its font.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::start;

struct AutosizeCase {
  const char* what;
  int width;   // tells the list's window apart
  int wanted;  // the height asked for, in pixels
  bool border;
  int font_size;   // Helvetica at this size; 0: the default font
  int later_size;  // Helvetica's size once the list has sized itself; 0: none
};

const AutosizeCase kAutosizeCases[] = {
    {"a border, 100 asked", 91, 100, true, 0, 0},
    {"no border, 57 asked", 92, 57, false, 0, 0},
    {"a larger font, 130 asked", 93, 130, true, 24, 0},
    {"less than a row asked", 94, 12, true, 0, 0},
    {"the font grows after sizing", 95, 150, false, 10, 24},
    {"a smaller font, 80 asked", 96, 80, true, 10, 0},
};

// A form in pixels holding one list per case, each filled with more
// " HHHH" items than fit (the last chosen). Lists size themselves from
// the start, whole rows of the default font with a border (noted as
// "m<width>"); then auto-size is cleared and the height asked for set
// until the list has its items and font. F12 ends.
std::string autosize_probe() {
  std::string s = probe::make_proc() + probe::add_line_proc();
  s += R"(
private probe()
  var form
  var l
)" + probe::make_form({.caption = "Probe autosize", .width = "11000", .height = "6500"});
  int x = 10;
  for (const AutosizeCase& c : kAutosizeCases) {
    s += "  push_const \"9\"\n  push_var $form\n  push_const \"\"\n";
    s += "  push_const \"" + std::to_string(x) + "\"\n  push_const \"10\"\n";
    s += "  push_const \"" + std::to_string(c.width) + "\"\n  push_const \"" + std::to_string(c.wanted) + "\"\n";
    s += "  push_const \"64\"\n  call_link 8, make\n  push_var $rc\n  assign $l\n";
    s += "  push_const \"m" + std::to_string(c.width) + "\"\n  push_var $l\n  property_get_handle \"height\", 0\n";
    s += "  call_link 2, note\n";
    auto set = [&](const std::string& name, const std::string& value) {
      s += "  push_var $l\n  push_const \"" + value + "\"\n  property_set_handle \"" + name + "\", 0\n";
    };
    set("auto-size", "0");
    set("height", std::to_string(c.wanted));
    set("border-style", c.border ? "1" : "0");
    for (int i = 0; i < 30; ++i) s += "  push_var $l\n  push_const \" HHHH\"\n  call_link 2, add\n";
    if (c.font_size) set("font-name", "Helvetica"), set("font-size", std::to_string(c.font_size));
    set("auto-size", "1");
    if (c.later_size) set("font-size", std::to_string(c.later_size));
    s += "  push_const \"h" + std::to_string(c.width) + "\"\n  push_var $l\n  property_get_handle \"height\", 0\n";
    s += "  call_link 2, note\n";
    x += c.width + 10;
  }
  s += R"(
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::quit_on("F12");
  return s;
}

// The rows of an H's crossbar in the items shown on paper: a row with at
// least 24 black pixels across the first H's, with rows of their legs
// alike two above and three below (the chosen item's black band has none).
std::vector<int> crossbars(const WindowPixels& im) {
  auto ink = [&](int y) {
    int n = 0;
    for (int x = 3; x < 45; ++x) n += im.at(x, y) == 0;
    return n;
  };
  std::vector<int> out;
  bool in = false;
  for (int y = 2; y + 3 < im.height; ++y) {
    const int legs = ink(y - 2);
    const bool bar = ink(y) >= 24 && legs > 0 && legs < 24 && ink(y + 3) == legs;
    if (bar && !in) out.push_back(y);
    in = bar;
  }
  return out;
}

// An auto-sized list takes a height of whole rows: the frame and border
// (the same for every bordered list, none without) plus the row pitch the
// screen shows times the rows that fit in the height asked for, at least
// one. Asked again after a font change, the rows are those of the new font.
TEST(ProbeListAutosize, AnAutoSizedListHoldsWholeRows) {
  auto p = start({.source = autosize_probe()});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe autosize", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Display* d = p->display();

  struct Seen {
    int height = 0;
    std::vector<int> bars;
  };
  // Every list shown at its noted height with its items drawn.
  std::vector<Seen> seen(std::size(kAutosizeCases));
  std::string why;
  auto settled = [&] {
    why = "";
    for (size_t i = 0; i < std::size(kAutosizeCases); ++i) {
      const AutosizeCase& c = kAutosizeCases[i];
      Window w = 0;
      for (Window k : p->shown_descendants(form)) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, k, &a) && a.width == c.width) w = k;
      }
      const WindowPixels im = grab_pixels(d, w);
      why = std::string(c.what) + ": " + (im.px.empty() ? "not shown" : "at " + std::to_string(im.height));
      if (im.px.empty()) return false;
      seen[i] = {im.height, crossbars(im)};
      if (std::to_string(im.height) != p->note("h" + std::to_string(c.width)).value_or("")) return false;
      // Its items drawn: ink inside the border.
      bool drawn = false;
      for (int y = 4; y < im.height - 3; ++y)
        for (int x = 8; x < 40; ++x) drawn = drawn || im.at(x, y) == 0;
      if (!drawn) return false;
    }
    return true;
  };
  ASSERT_TRUE(xtest::eventually(settled, 5s)) << why << ", " << p->notes();
  // Some ink is not every row: read the lists again once the editor has
  // drawn everything it was asked to.
  ASSERT_TRUE(p->server().sync(p->frame()));
  ASSERT_TRUE(settled()) << why;

  // The pitch of each font: the distance between the crossbars of items
  // next to each other, every distance a whole number of rows.
  std::map<int, int> pitches;
  for (size_t i = 0; i < std::size(kAutosizeCases); ++i) {
    const AutosizeCase& c = kAutosizeCases[i];
    const std::vector<int>& bars = seen[i].bars;
    if (bars.size() < 2) continue;
    int pitch = bars[1] - bars[0];
    for (size_t k = 2; k < bars.size(); ++k) pitch = std::min(pitch, bars[k] - bars[k - 1]);
    for (size_t k = 1; k < bars.size(); ++k)
      EXPECT_EQ((bars[k] - bars[k - 1]) % pitch, 0) << c.what << ": row " << k << " of pitch " << pitch;
    const auto at = pitches.emplace(c.later_size ? c.later_size : c.font_size, pitch).first;
    EXPECT_EQ(at->second, pitch) << c.what << ": the same font, the same pitch";
  }
  ASSERT_EQ(pitches.size(), 3u) << "each font shows two rows somewhere";

  int frame = -1;
  for (size_t i = 0; i < std::size(kAutosizeCases); ++i) {
    const AutosizeCase& c = kAutosizeCases[i];
    const Seen& s = seen[i];
    SCOPED_TRACE(c.what);
    const int pitch = pitches[c.later_size ? c.later_size : c.font_size];
    // The first bordered list tells the border's share: two equal sides.
    if (c.border && frame < 0) {
      frame = (s.height - 3) % pitch;
      EXPECT_EQ(frame % 2, 0) << "height " << s.height << ", pitch " << pitch;
    }
    const int extra = 3 + (c.border ? frame : 0);
    auto whole_rows = [&](int asked, int row) { return extra + row * std::max(1, (asked - extra) / row); };
    // A font changed later asks for the height the first font gave.
    const int wanted = c.later_size ? whole_rows(c.wanted, pitches[c.font_size]) : c.wanted;
    EXPECT_EQ(s.height, whole_rows(wanted, pitch)) << "pitch " << pitch << ", asked " << wanted;
    EXPECT_LE(static_cast<int>(s.bars.size()), (s.height - extra) / pitch) << "no row below the last whole one";
    // Made with auto-size on, the default font and a border, it was whole
    // rows of that font high, whatever it asked for.
    const int made_rows = std::max(1, (c.wanted - 3 - frame) / pitches[0]);
    EXPECT_EQ(p->note("m" + std::to_string(c.width)), std::to_string(3 + frame + pitches[0] * made_rows));
  }
  probe::end_with_key(*p, p->frame());
}

}  // namespace
