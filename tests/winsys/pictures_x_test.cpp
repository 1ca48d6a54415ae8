// Pictures on a private Xvfb: XPM text and bitmap files made into X
// images, drawn with their masks under every raster code, unmasked with
// the raster code of each call, and scaled.
#include <string>
#include <vector>

#include "tests/winsys/bitmap_file_writer.h"
#include "tests/winsys/gfx_fixture.h"
#include "winsys/bitmap_file_x.h"
#include "winsys/draw.h"
#include "winsys/present_x.h"
#include "winsys/winsys_state.h"

namespace {

using gfxtest::XDraw;

// Helpers over the X drawing fixture. paper fills a window, from_text parses XPM text, and
// from_bmp turns bitmap file bytes into a picture by way of XPM text.
class Pictures : public XDraw {
 protected:
  // Fills the whole window with one solid colour, passing it through WinRgbSwap before the brush
  // is made. The rectangle ends at width - 1 and height - 1.
  void paper(XfWindow* w, uint32_t rgb) {
    DrawContext c{};
    WinGetPS(&c, w);
    Brush b{};
    WinMakeSolidBrush(&b, WinRgbSwap(rgb));
    WinRect r{0, 0, w->width - 1, w->height - 1};
    WinFillRect(&c, &r, &b);
    WinReleasePS(&c);
  }
  // Records a failure with the text when parsing does not return 0, and returns whatever pointer
  // the call left, null if nothing was set.
  XfPicture* from_text(const std::string& text) {
    XfPicture* p = nullptr;
    EXPECT_EQ(xfXpmToPicture(d, &p, text.data(), text.size(), kImageXpmText), 0) << text;
    return p;
  }
  // The XPM buffer is used with the returned length, not read up to a terminator.
  XfPicture* from_bmp(const bmptest::BmpSpec& spec) {
    std::vector<uint8_t> bmp = bmptest::write_bmp(spec);
    std::vector<char> text;
    size_t length = 0;
    EXPECT_EQ(xfBitmapToXpm(&text, &length, bmp.data(), bmp.size(), kImageBmp40, "bmp"), 0);
    return from_text(std::string(text.data(), length));
  }
};

// The 2 by 1 image has a red pixel and a None pixel, so it gets a mask, and it is drawn on green.
// Raster 0 shows red and raster 1 shows yellow, red combined with green. Rasters 2, 3 and 9 show
// black. The transparent pixel stays green under every code. The context's GC function is GXcopy
// again afterwards.
TEST_F(Pictures, AMaskedPictureCombinesByEachRasterCodeAndKeepsItsTransparency) {
  XfWindow* w = window(100, 20);
  paper(w, 0x00FF00);
  XfPicture* p = from_text("/* XPM */\nstatic char *m[]={\n\"2 1 2 1\",\n\". c #ff0000\",\n\"  c None\",\n\". \"};\n");
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->mask, nullptr);
  DrawContext c{};
  WinGetPS(&c, w);
  struct Case {
    int32_t raster;
    uint32_t shown;
  };
  const Case cases[] = {{0, 0xFF0000}, {1, 0xFFFF00}, {2, 0x000000}, {3, 0x000000}, {9, 0x000000}};
  int32_t x = 0;
  for (const Case& k : cases) {
    xfDrawPicture(&c, p, x, 5, 0, 0, 0, 0, 0, 0, k.raster);
    EXPECT_EQ(px(w, x, 5), pixel_of(k.shown)) << "raster " << k.raster;
    EXPECT_EQ(px(w, x + 1, 5), pixel_of(0x00FF00)) << "transparent under raster " << k.raster;
    x += 10;
  }
  EXPECT_EQ(c.state->ps->gc_function, GXcopy) << "the context's function as it was";
  WinReleasePS(&c);
  xfFreePicture(p);
}

// Palette depths use index px & 1. Pixel (0, 0) is index 0, giving 0xA0B0C0, and (1, 1) is index
// 1, giving 0x204080. 24-bit pixels are 0x3060C0 + x. None of these pictures gets a mask. Raster 3
// blacks the picture out, and raster 1 then brings the colour back over the black. Each depth
// draws 10 pixels to the right of the last.
TEST_F(Pictures, BitmapFilesOfEveryDepthDrawTheirColoursAndEachCallItsRasterCode) {
  XfWindow* w = window(200, 40);
  paper(w, 0xFFFFFF);
  DrawContext c{};
  WinGetPS(&c, w);
  int32_t x = 0;
  for (uint16_t bpp : {1, 4, 8, 24}) {
    bmptest::BmpSpec s;
    s.bpp = bpp;
    s.width = 3;
    s.height = 2;
    s.pixel = [bpp](int32_t px, int32_t) {
      return bpp == 24 ? 0x3060C0u + static_cast<uint32_t>(px) : static_cast<uint32_t>(px & 1);
    };
    s.palette = [](uint32_t i) { return i ? 0x204080u : 0xA0B0C0u; };
    XfPicture* p = from_bmp(s);
    ASSERT_NE(p, nullptr) << bpp;
    EXPECT_EQ(p->mask, nullptr);
    EXPECT_EQ(xfPictureWidth(p), 3);
    xfDrawPicture(&c, p, x, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(px(w, x, 0), pixel_of(bpp == 24 ? 0x3060C0 : 0xA0B0C0)) << bpp;
    EXPECT_EQ(px(w, x + 1, 1), pixel_of(bpp == 24 ? 0x3060C1 : 0x204080)) << bpp;
    // The next call clears: the kept GC takes each call's code.
    xfDrawPicture(&c, p, x, 0, 0, 0, 0, 0, 0, 0, 3);
    EXPECT_EQ(px(w, x, 0), 0u) << bpp;
    xfDrawPicture(&c, p, x, 0, 0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(px(w, x + 1, 1), pixel_of(bpp == 24 ? 0x3060C1 : 0x204080)) << "or over black";
    xfFreePicture(p);
    x += 10;
  }
  WinReleasePS(&c);
}

// The 2 by 2 source has rows "rb" and " r", with a transparent lower-left pixel. Drawn 4 by 4 at
// (10, 10), each source pixel covers 2 by 2, so (12, 11) maps to source (1, 0), blue, and (11, 13)
// maps to the transparent source (0, 1).
TEST_F(Pictures, ScaledDrawsTakeTheNearestPixelAndTheirMask) {
  XfWindow* w = window(40, 40);
  paper(w, 0xFFFFFF);
  XfPicture* p = from_text(
      "/* XPM */\nstatic char *s[]={\n\"2 2 3 1\",\n\"r c #ff0000\",\n\"b c #0000ff\",\n\"  c None\",\n\"rb\",\n\" "
      "r\"};\n");
  ASSERT_NE(p, nullptr);
  DrawContext c{};
  WinGetPS(&c, w);
  xfDrawPicture(&c, p, 10, 10, 4, 4, 0, 0, 0, 0, 0);
  EXPECT_EQ(px(w, 11, 11), pixel_of(0xFF0000));
  EXPECT_EQ(px(w, 12, 11), pixel_of(0x0000FF));
  EXPECT_EQ(px(w, 13, 10), pixel_of(0x0000FF));
  EXPECT_EQ(px(w, 11, 13), white()) << "the transparent corner scaled too";
  EXPECT_EQ(px(w, 13, 13), pixel_of(0xFF0000));
  EXPECT_EQ(px(w, 14, 14), white()) << "4 x 4 and no more";
  // A part of the image.
  xfDrawPicture(&c, p, 20, 20, 0, 0, 1, 0, 1, 1, 0);
  EXPECT_EQ(px(w, 20, 20), pixel_of(0x0000FF));
  EXPECT_EQ(px(w, 21, 20), white());
  // A part scaled: only the right column ("b" over "r"), with its mask.
  xfDrawPicture(&c, p, 30, 20, 4, 4, 1, 0, 1, 2, 0);
  for (int x = 30; x < 34; ++x) {
    EXPECT_EQ(px(w, x, 20), pixel_of(0x0000FF)) << x;
    EXPECT_EQ(px(w, x, 21), pixel_of(0x0000FF)) << x;
    EXPECT_EQ(px(w, x, 22), pixel_of(0xFF0000)) << x;
    EXPECT_EQ(px(w, x, 23), pixel_of(0xFF0000)) << x;
  }
  EXPECT_EQ(px(w, 34, 20), white()) << "4 x 4 and no more";
  WinReleasePS(&c);
  xfFreePicture(p);
}

// A truncated text, an unknown colour name and data with fewer lines than announced each return
// -2551 and leave p null. No X error is recorded along the way.
TEST_F(Pictures, LibXpmErrorsBecomeTheBitmapCodes) {
  XfPicture* p = nullptr;
  std::string truncated = "/* XPM */\nstatic char *x[]={\n\"2 1 1 1\",\n\". c #ff0000\",\n\"";
  EXPECT_EQ(xfXpmToPicture(d, &p, truncated.data(), truncated.size(), kImageXpmText), -2551);
  std::string unknown_colour = "/* XPM */\nstatic char *x[]={\n\"2 1 1 1\",\n\". c nosuchcolourname\",\n\"..\"};\n";
  EXPECT_EQ(xfXpmToPicture(d, &p, unknown_colour.data(), unknown_colour.size(), kImageXpmText), -2551);
  EXPECT_EQ(p, nullptr);
  const char* lines[] = {"1 1 1 1", ". c #123456", "."};
  ASSERT_EQ(xfXpmToPicture(d, &p, lines, 3, kImageXpmData), 0);
  EXPECT_EQ(xfPictureHeight(p), 1);
  xfFreePicture(p);
  p = nullptr;
  EXPECT_EQ(xfXpmToPicture(d, &p, lines, 2, kImageXpmData), -2551) << "fewer lines than announced";
  EXPECT_EQ(xf_x_error_count(sys()), 0u);
}

}  // namespace
