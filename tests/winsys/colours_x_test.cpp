// Colours on a TrueColor Xvfb and on an 8-bit PseudoColor one: the colour
// cache, shades, system colours, nearest colours in a full colormap, and
// raster operations drawn on both.
#include <vector>

#include "tests/winsys/gfx_fixture.h"
#include "winsys/colours.h"
#include "winsys/draw.h"
#include "winsys/pixels.h"
#include "winsys/winsys_state.h"

namespace {

using gfxtest::XDraw;

class TrueColour : public XDraw {};

// The shades of 0xC0C0C0 are light 0xE8E8E8, dark 0x707070, medium 0x989898 and black text. A dark
// base of 0x202020 gets white text instead.
TEST_F(TrueColour, ShadesAndSystemColoursFollowTheRule) {
  Colormap cm = xfQueryColormap(sys());
  unsigned long base = xfRgbToPixel(sys(), cm, 0xC0C0C0);
  XfShades s = xfQueryShades(sys(), base);
  EXPECT_EQ(xfPixelToRgb(sys(), cm, s.light), 0xE8E8E8u);
  EXPECT_EQ(xfPixelToRgb(sys(), cm, s.dark), 0x707070u);
  EXPECT_EQ(xfPixelToRgb(sys(), cm, s.medium), 0x989898u);
  EXPECT_EQ(xfPixelToRgb(sys(), cm, s.text), 0x000000u);
  EXPECT_EQ(xfPixelToRgb(sys(), cm, xfQueryShades(sys(), xfRgbToPixel(sys(), cm, 0x202020)).text), 0xFFFFFFu);

  // Setting system colour 5 fills the other entries read below. Index 1 still holds 0xC0C0C0 after
  // 5 is set again to 0x202020, so those entries are worked out only the first time.
  WinSetSysColorPixel(sys(), 5, 0xC0C0C0);
  EXPECT_EQ(WinQuerySysColor(sys(), 0), 0u);
  EXPECT_EQ(WinQuerySysColor(sys(), 17), 0u);
  EXPECT_EQ(WinQuerySysColor(sys(), 1), 0xC0C0C0u);
  EXPECT_EQ(WinQuerySysColor(sys(), 3), 0xE8E8E8u);
  EXPECT_EQ(WinQuerySysColor(sys(), 10), 0x707070u);
  EXPECT_EQ(WinQuerySysColor(sys(), 9), 0xFFFFFFu);
  WinSetSysColorPixel(sys(), 5, 0x202020);
  EXPECT_EQ(WinQuerySysColor(sys(), 1), 0xC0C0C0u) << "computed once";
  uint32_t out = 0;
  // Index 2 stores and returns 0x563412 unchanged, while the menu colour read afterwards is
  // 0x123456, the same three bytes in reverse order.
  WinSetSysColorPixel(sys(), 2, 0x563412);
  WinQuerySysColorPixel(sys(), 2, &out);
  EXPECT_EQ(out, 0x563412u);
  EXPECT_EQ(WinQueryMenuRgb(sys()), 0x123456u);
}

TEST_F(TrueColour, TheCacheHolds256ColoursAndTheShadeTableGrows) {
  Colormap cm = xfQueryColormap(sys());
  XfColourCache& cc = xg(sys()).colours;
  for (uint32_t i = 0; i < 256; ++i) xfColorToPixel(sys(), cm, 0x010000 * i + 7);
  EXPECT_EQ(cc.count, 256);
  uint32_t asked = cc.allocations;
  // A colour outside the full cache is allocated on each request, so asking twice counts two
  // allocations.
  xfColorToPixel(sys(), cm, 0x00FF00 + 5);
  xfColorToPixel(sys(), cm, 0x00FF00 + 5);
  EXPECT_EQ(cc.allocations - asked, 2u) << "the 257th colour is allocated each time it is asked";
  xfColorToPixel(sys(), cm, 7);
  EXPECT_EQ(cc.allocations - asked, 2u) << "a cached colour is not";

  std::vector<XfShades> first;
  // The 50 grey bases run from 0x101010 up to 0xA3A3A3 in steps of 0x030303. The shade table must
  // grow past 38 entries to keep them all.
  for (uint32_t i = 0; i < 50; ++i)
    first.push_back(xfQueryShades(sys(), xfRgbToPixel(sys(), cm, 0x101010 + i * 0x030303)));
  EXPECT_EQ(cc.shades.size(), 50u) << "more than 38 base colours";
  // A repeated query for each base returns the same light and dark pixels, so no entry was lost as
  // the table grew.
  for (uint32_t i = 0; i < 50; ++i) {
    XfShades again = xfQueryShades(sys(), first[i].base);
    EXPECT_EQ(again.light, first[i].light);
    EXPECT_EQ(again.dark, first[i].dark);
  }
}

// Window colour 2 on a vertical scroll bar derives its shades and leaves the bar repainted. Colour
// 1 on a standard frame sets the foreground, read back as 0xFF0000 for the 0x0000FF given, without
// repainting.
TEST_F(TrueColour, WindowColoursRepaintTheKindsThatShowThem) {
  XfWindow* bar = window(20, 100, XFTYPE_VSB);
  WinSetWindowColor(sys(), bar, 2, 0xC0C0C0);
  Colormap cm = xfQueryColormap(sys());
  EXPECT_EQ(xfPixelToRgb(sys(), cm, bar->light), 0xE8E8E8u) << "scroll bars take the shades";
  EXPECT_TRUE(bar->update.valid);
  XfWindow* frame = window(20, 100, XFTYPE_STDFRAME);
  WinSetWindowColor(sys(), frame, 1, 0x0000FF);
  EXPECT_EQ(xfPixelToRgb(sys(), cm, frame->fg), 0xFF0000u);
  EXPECT_FALSE(frame->update.valid) << "other kinds are not repainted";
}

TEST_F(TrueColour, TheTitleColourIsSampledInsideTheManagersDecoration) {
  XfWindow* frame = window(100, 50, XFTYPE_STDFRAME);
  // A plain window stands in for the manager's decoration. It is 100 wide and 20 high, filled
  // blue.
  Window deco = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 100, 100, 20, 0, 0, pixel_of(0x0000FF));
  XMapWindow(d, deco);
  XSync(d, False);
  GC gc = XCreateGC(d, deco, 0, nullptr);
  XSetForeground(d, gc, pixel_of(0xFF0000));
  // Row 16 is deco_top 20 minus 4. It is red over x 0..59 and green over 60..99, so the red
  // samples outnumber the green.
  XFillRectangle(d, deco, gc, 0, 16, 60, 1);  // the row 4 above the frame: 6 of 10 samples red
  XSetForeground(d, gc, pixel_of(0x00FF00));
  XFillRectangle(d, deco, gc, 60, 16, 40, 1);
  XFreeGC(d, gc);
  XSync(d, False);
  // 12345 is what xfSampleTitleColor returns in the two cases below where no row can be sampled.
  sys().values.mdi_active = 12345;
  sys().values.mdi_client = pixel_of(0xC0C0C0);
  XfFrameWords& f = frame->k.frame;
  f.wm_frame = deco;
  f.wm_width = 100;
  f.deco_top = 20;
  EXPECT_EQ(xfSampleTitleColor(frame), pixel_of(0xFF0000));
  f.deco_top = 3;  // a border thinner than 4 pixels has no such row
  EXPECT_EQ(xfSampleTitleColor(frame), 12345u);
  f.deco_top = 20;
  f.wm_frame = 0;
  EXPECT_EQ(xfSampleTitleColor(frame), 12345u) << "no manager's frame";
  // Reading the decoration's pixels must raise no X protocol errors.
  EXPECT_EQ(xf_x_error_count(sys()), 0u);
  XDestroyWindow(d, deco);
}

// On a TrueColor screen a pixel's colour is asked of the server once; the
// answers kept are the server's, and the oldest gives way once 64 are kept.
TEST_F(TrueColour, APixelsColourIsAskedOfTheServerOnce) {
  Colormap cm = xfQueryColormap(sys());
  XfColourCache& cc = xg(sys()).colours;
  // Asks the server directly for the pixel's colour, keeping the top 8 bits of each 16-bit
  // channel, to compare with the cached answer.
  auto server_rgb = [&](unsigned long pixel) {
    XColor c{};
    c.pixel = pixel;
    XQueryColor(d, cm, &c);
    return (uint32_t{c.red} >> 8) << 16 | (uint32_t{c.green} >> 8) << 8 | uint32_t{c.blue} >> 8;
  };
  std::vector<unsigned long> pixels;
  // 65 distinct colours, one more than the 64 the cache keeps.
  for (uint32_t i = 0; i < 65; ++i) pixels.push_back(xfRgbToPixel(sys(), cm, 0x030507 * i + 0x100000));
  const uint32_t before = cc.shown_queries;
  for (unsigned long p : pixels) EXPECT_EQ(xfPixelToRgb(sys(), cm, p), server_rgb(p));
  EXPECT_EQ(cc.shown_queries - before, 65u);
  // Starting at index 1 skips pixels[0]. The other 64 are still kept, so no new query is made, and
  // then pixels[0] needs one.
  for (size_t i = 1; i < pixels.size(); ++i) EXPECT_EQ(xfPixelToRgb(sys(), cm, pixels[i]), server_rgb(pixels[i]));
  EXPECT_EQ(cc.shown_queries - before, 65u) << "the last 64 are known";
  EXPECT_EQ(xfPixelToRgb(sys(), cm, pixels[0]), server_rgb(pixels[0]));
  EXPECT_EQ(cc.shown_queries - before, 66u) << "the first gave way to the 65th";
}

class PseudoColour : public XDraw {
 protected:
  // The same fixture on an 8-bit screen; only the depth is changed.
  xtest::XvfbOptions options() const override {
    xtest::XvfbOptions o;
    o.depth = 8;
    return o;
  }
};

TEST_F(PseudoColour, AFullColormapAnswersTheNearestCellTheFirstOnTies) {
  ASSERT_EQ(DefaultVisual(d, DefaultScreen(d))->c_class, PseudoColor);
  Colormap cm = DefaultColormap(d, DefaultScreen(d));
  // Take every free cell, and give them greys but for two equally near
  // reds and one green.
  std::vector<unsigned long> cells;
  unsigned long pixel = 0, planes = 0;
  while (XAllocColorCells(d, cm, False, &planes, 0, &pixel, 1)) cells.push_back(pixel);
  // More than 150 cells ensures that indices 10 to 50 used below exist.
  ASSERT_GT(cells.size(), 150u);
  std::vector<XColor> colours;
  for (size_t i = 0; i < cells.size(); ++i) {
    XColor c{};
    c.pixel = cells[i];
    // Greys take 8-bit levels 0..99 in the high byte, so every grey lies far from the bright red
    // and green asked for.
    unsigned short grey = static_cast<unsigned short>((i % 100) * 256);
    c.red = c.green = c.blue = grey;
    c.flags = DoRed | DoGreen | DoBlue;
    colours.push_back(c);
  }
  // Takes 8-bit components and puts each in the high byte of its 16-bit channel, as the server
  // expects.
  auto set = [&](size_t i, int r, int g, int b) {
    colours[i].red = static_cast<unsigned short>(r << 8);
    colours[i].green = static_cast<unsigned short>(g << 8);
    colours[i].blue = static_cast<unsigned short>(b << 8);
  };
  // The server's own read-only cells (pure primaries among them) stay;
  // the colours asked for lie nearer to ours than to any of those.
  set(10, 240, 10, 10);  // distance 10 + 10 + 10 = 30 from (230, 0, 0)
  set(20, 230, 0, 9);    // 9
  set(30, 230, 0, 5);    // 5: the nearest
  set(40, 230, 5, 0);    // 5 too, but a later cell
  set(50, 0, 250, 0);
  XStoreColors(d, cm, colours.data(), static_cast<int>(colours.size()));
  XSync(d, False);
  // Ties go to the earlier cell, so the tie test means something only if cell 30 has the lower
  // pixel number.
  ASSERT_LT(cells[30], cells[40]);

  // 0xE60000 is (230, 0, 0). Cell 30 at distance 5 ties cell 40 and wins by order, and it reads
  // back as 0xE60005. 0x0AF50A is (10, 245, 10), 5 + 5 + 10 = 20 from cell 50.
  unsigned long red = xfRgbToPixel(sys(), cm, 0xE60000);
  EXPECT_EQ(red, cells[30]);
  EXPECT_EQ(xfPixelToRgb(sys(), cm, red), 0xE60005u);
  EXPECT_EQ(xfRgbToPixel(sys(), cm, 0x0AF50A), cells[50]);

  // Drawing with the answered pixel shows that cell's colour.
  XfWindow* w = window(40, 20);
  DrawContext ctx{};
  WinGetPS(&ctx, w);
  Brush b{};
  // The brush given as 0x0000E6 must land on cells[30], the pixel answered for 0xE60000.
  WinMakeSolidBrush(&b, 0x0000E6);
  WinSelectBrush(nullptr, &ctx, &b);
  WinRect r{0, 0, 9, 9};
  WinPaintRect(&ctx, &r);
  EXPECT_EQ(px(w, 5, 5), cells[30]);
  WinReleasePS(&ctx);
}

TEST_F(PseudoColour, ShadesAndRasterOperationsOnEightBits) {
  Colormap cm = xfQueryColormap(sys());
  // On 8 bits the shades of 0xC0C0C0 read back as they do on TrueColor.
  XfShades s = xfQueryShades(sys(), xfRgbToPixel(sys(), cm, 0xC0C0C0));
  EXPECT_EQ(xfPixelToRgb(sys(), cm, s.light), 0xE8E8E8u);
  EXPECT_EQ(xfPixelToRgb(sys(), cm, s.dark), 0x707070u);
  XfWindow* w = window(60, 20);
  DrawContext ctx{};
  WinGetPS(&ctx, w);
  Brush b{};
  WinMakeSolidBrush(&b, 0x0000FF);
  b.mix = 7;  // xor over white
  WinSelectBrush(nullptr, &ctx, &b);
  WinRect r{0, 0, 9, 9};
  WinPaintRect(&ctx, &r);
  unsigned long red = xfRgbToPixel(sys(), cm, 0xFF0000);
  // The expected pixel is red's pixel xor white's, masked to the 8 bits a PseudoColor pixel holds.
  EXPECT_EQ(px(w, 3, 3), (red ^ white()) & 0xFF);
  WinPaintRect(&ctx, &r);
  EXPECT_EQ(px(w, 3, 3), white()) << "xor twice leaves the paper";
  WinRect inv{20, 0, 29, 9};
  // Inverting the white paper gives black.
  WinInvertRect(&ctx, &inv);
  EXPECT_EQ(px(w, 22, 2), black()) << "inversion is visible on eight bits too";
  WinReleasePS(&ctx);
}

// A cell of a PseudoColor colormap may change colour (another client stores
// into it): its colour is asked of the server each time.
TEST_F(PseudoColour, AWritableCellsNewColourIsSeen) {
  Colormap cm = DefaultColormap(d, DefaultScreen(d));
  unsigned long pixel = 0, planes = 0;
  ASSERT_TRUE(XAllocColorCells(d, cm, False, &planes, 0, &pixel, 1));
  const struct {
    unsigned short r, g, b;
    uint32_t rgb;
  } colours[] = {{0xFF00, 0, 0, 0xFF0000}, {0, 0xFF00, 0, 0x00FF00}, {0x1200, 0x3400, 0x5600, 0x123456}};
  for (const auto& c : colours) {
    XColor cell{};
    cell.pixel = pixel;
    cell.red = c.r, cell.green = c.g, cell.blue = c.b;
    cell.flags = DoRed | DoGreen | DoBlue;
    XStoreColor(d, cm, &cell);
    XSync(d, False);
    EXPECT_EQ(xfPixelToRgb(sys(), cm, pixel), c.rgb);
  }
}

}  // namespace
