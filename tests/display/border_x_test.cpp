// Bevelled borders of text displays on a private Xvfb, read back pixel by
// pixel: solid system colours on a colour screen, grey levels drawn as
// stipples on a monochrome one. Xvfb here refuses a depth-1 screen, so the
// monochrome case runs on the 24-bit server with the screen classified as
// monochrome, which is what the drawing decides by.
#include <gtest/gtest.h>

#include <string>

#include "display/text_display.h"
#include "display/winsys_surface.h"
#include "tests/winsys/gfx_fixture.h"
#include "winsys/colours.h"
#include "winsys/images.h"
#include "winsys/window.h"
#include "winsys/winsys_state.h"

namespace {

class Borders : public gfxtest::XDraw {
 protected:
  void TearDown() override {
    sys().server.visual_class = colour_class;
    XDraw::TearDown();
  }
  int colour_class = 0;
};

// Black where the stipple's bit is set, white elsewhere (opaque stipple
// from the window's origin).
bool stipple_ink(int slot, int x, int y) { return (kStippleRows[slot][y & 7] >> (x & 7)) & 1; }

TEST_F(Borders, BevelEdgesAreSolidInColourAndStippledGreyOnMonochrome) {
  colour_class = sys().server.visual_class;
  const int W = 64, H = 40;
  const unsigned long light = pixel_of(WinRgbSwap(WinQuerySysColor(sys(), 2)));
  const unsigned long dark = pixel_of(WinRgbSwap(WinQuerySysColor(sys(), 3)));
  ASSERT_NE(light, dark);
  struct Case {
    int style;
    int top_slot, bottom_slot;  // grey levels 75 and 25
    unsigned long top, bottom;  // their colours
  };
  const Case cases[] = {{4, kStippleDarkGrey, kStippleLightGrey, light, dark},
                        {8, kStippleLightGrey, kStippleDarkGrey, dark, light}};
  for (const bool mono : {false, true}) {
    for (const Case& c : cases) {
      const std::string what = std::string(mono ? "monochrome" : "colour") + " style " + std::to_string(c.style);
      XfWindow* w = window(W, H);
      sys().server.visual_class = mono ? 3 : 1;
      WinsysSurface s(w, nullptr);
      disp_draw_border(&s, W, H, c.style, false);
      sys().server.visual_class = colour_class;
      int ink = 0, paper = 0;
      // The outer line of the top edge and of the bottom edge, off the corners.
      for (int x = 4; x < W - 4; ++x) {
        for (const bool top : {true, false}) {
          const int y = top ? 0 : H - 1;
          const unsigned long got = px(w, x, y);
          if (!mono) {
            EXPECT_EQ(got, top ? c.top : c.bottom) << what << " at " << x << "," << y;
            continue;
          }
          const bool want_ink = stipple_ink(top ? c.top_slot : c.bottom_slot, x, y);
          EXPECT_EQ(got, want_ink ? black() : white()) << what << " at " << x << "," << y;
          (want_ink ? ink : paper) += 1;
        }
      }
      if (mono) {
        EXPECT_GT(ink, 0) << what;
        EXPECT_GT(paper, 0) << what << ": a pattern, not a solid line";
      }
      xfDestroyWindow(w);
    }
  }
}

}  // namespace
