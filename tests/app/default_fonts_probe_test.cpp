// The default fonts: set through their owners they read back as set, and
// an alias font with a pixel cell shows glyphs of that cell.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <utility>

#include "tests/support/image.h"
#include "tests/support/probe.h"
#include "tests/support/probe_display.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace default_font_probes {

using namespace display_probe;
using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

// The columns and rows of a window that hold ink on its own paper (the
// colour near its right end), borders left out: {width, height} of their
// bounding box, {-1, -1} when it cannot be read or has none.
std::pair<int, int> ink_extent(Display* d, Window w) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.width < 8 || a.height < 8) return {-1, -1};
  const xtest::Image im = xtest::read_window(d, w, &a);
  if (!im) return {-1, -1};
  const unsigned long paper = XGetPixel(im.get(), a.width - 6, a.height / 2) & 0xFFFFFF;
  int left = a.width, right = -1, top = a.height, bottom = -1;
  for (int y = 3; y < a.height - 3; ++y)
    for (int x = 3; x < a.width - 6; ++x)
      if ((XGetPixel(im.get(), x, y) & 0xFFFFFF) != paper)
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  return right < 0 ? std::make_pair(-1, -1) : std::make_pair(right - left + 1, bottom - top + 1);
}

// The default fonts as macros read them back: a set stores face, size and
// flags; a size in pixels reads back as width x height; the font of new
// editor windows is left alone by the others; the menus' font and the
// window system's elements answer for themselves.
TEST(ProbeDisplay, TheDefaultFontsReadBackAsSetThroughTheirOwners) {
  struct Case {
    const char* key;
    const char* id;
    const char* text;  // "" only reads
    const char* want;
  };
  const Case cases[] = {
      {"msg", "4", "", "MS Sans Serif,10,0,"},
      {"cmd", "6", "Courier,12", "Courier,12,0,"},
      {"editor", "1", "", "OEM Fixed Font,10,0,"},
      {"status", "5", "Fixed,8x13", "Fixed,8x13,0,"},
      {"menus", "250", "Helvetica,14,1", "Helvetica,14,1,"},
      {"menus-again", "250", "", "Helvetica,14,1,"},
      {"element", "251", "Courier,11,0", "Courier,11,0,"},
      {"element-again", "251", "", "Courier,11,0,"},
      {"element-3", "252", "Helvetica,12,1", "Helvetica,12,1,"},
      {"element-4", "253", "Courier,9,0", "Courier,9,0,"},
      {"element-4-again", "253", "", "Courier,9,0,"},
  };
  std::string body;
  for (const Case& c : cases) {
    body += "  push_const \"" + std::string(c.key) + "\"\n  push_const \"" + c.id + "\"\n";
    body += *c.text ? "  push_const \"" + std::string(c.text) + "\"\n  default_font 2\n" : "  default_font 1\n";
    body += "  call_link 2, note\n";
  }
  const ProbeResult r = probe::run_to_end({.source = "private probe()\n" + body + "  exit 0\n  return\nend\n",
                                           .files = {{"a.txt", "a\n"}},
                                           .args = {"a.txt"}});
  ASSERT_TRUE(r.ended) << r.describe();
  for (const Case& c : cases) EXPECT_EQ(r.note(c.key), c.want) << c.key << ": " << r.describe();
}

// A font named by an X alias with a pixel cell ("fixed,10x20") gives the
// message line glyphs of about that cell: ten capital Ms span most of ten
// cells and stand more than half a cell high.
TEST(ProbeDisplay, AnAliasFontWithAPixelCellShowsGlyphsOfThatCell) {
  struct Case {
    const char* font;
    int cell_width, cell_height;
  };
  for (const Case& c : {Case{"fixed,10x20", 10, 20}, Case{"fixed,8x13", 8, 13}}) {
    SCOPED_TRACE(c.font);
    auto p = start({.source = std::string(kSpinUntil) + R"(
private probe()
  push_const "4"
  push_const ")" + c.font + R"("
  default_font 2
  pop
  push_const "MMMMMMMMMM"
  message
  push_const "shown"
  push_const "1"
  call_link 2, note
)" + probe::paced_end() + R"(  return
end
)",
                    .files = {{"a.txt", "a\n"}},
                    .args = {"a.txt"}});
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->wait_note("shown")) << p->notes();
    std::pair<int, int> ink{-1, -1};
    EXPECT_TRUE(xtest::eventually(
        [&] {
          ink = ink_extent(p->display(), band_window(*p, 0));
          return ink.first >= 8 * c.cell_width && ink.second > c.cell_height / 2;
        },
        10s))
        << "the text's ink is " << ink.first << " by " << ink.second << " pixels";
    std::ofstream(p->path("done")) << "done";
    const ProbeResult r = p->finish();
    EXPECT_TRUE(r.ended) << r.describe();
  }
}

}  // namespace default_font_probes
