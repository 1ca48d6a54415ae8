/*
 * Turns 0x00RRGGBB colours into pixels of a colormap and back, and derives the four shades of a
 * base pixel. xfRgbToPixel and xfParseColorResource both go through xfAllocColorNearest, which
 * falls back on the closest existing cell when allocation fails. xfRgbToPixel remembers up to 256
 * answers in the shared colour cache. xfPixelToRgb remembers pixels of a fixed-colour default
 * colormap in a small ring. xfQueryShades reads the base's colour back, applies xf_shade_rgb,
 * turns each shade into a pixel and caches the result per base pixel.
 */
#include "winsys/pixels.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "winsys/gfx.h"
#include "winsys/xfsys.h"

namespace {

// Keeps the high byte of a 16-bit X channel, so 0xABCD becomes 0xAB.
uint32_t channel8(unsigned short c16) { return c16 >> 8; }
// Puts an 8-bit channel in the high byte, so 0xFF becomes 0xFF00, not 0xFFFF.
unsigned short channel16(uint32_t c8) { return static_cast<unsigned short>(c8 << 8); }

uint32_t rgb_of(const XColor& c) { return channel8(c.red) << 16 | channel8(c.green) << 8 | channel8(c.blue); }

XColor cell_of(uint32_t rgb) {
  XColor c{};
  c.red = channel16((rgb >> 16) & 0xFF);
  c.green = channel16((rgb >> 8) & 0xFF);
  c.blue = channel16(rgb & 0xFF);
  c.flags = DoRed | DoGreen | DoBlue;
  return c;
}

// Adds delta to each of the three channels, saturating at 0 and 255: 0xF01020 plus 40 gives
// 0xFF3848.
uint32_t clamp_add(uint32_t rgb, int delta) {
  uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    int v = static_cast<int>((rgb >> shift) & 0xFF) + delta;
    v = v < 0 ? 0 : (v > 255 ? 255 : v);
    out |= static_cast<uint32_t>(v) << shift;
  }
  return out;
}

}  // namespace

uint32_t WinRgbSwap(uint32_t colour) { return (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF); }

uint32_t xfComplementRgb(uint32_t rgb) { return ~rgb & 0xFFFFFF; }

// Allocates the cell's colour, or fills the cell with the nearest existing
// colour of the colormap (without allocating); answers 1.
static int xfAllocColorNearest(Display* display, Colormap colormap, XColor* cell) {
  if (XAllocColor(display, colormap, cell)) return 1;
  // Pixel 1 stays the answer when the default visual reports no entries to search.
  cell->pixel = 1;
  int n = DefaultVisual(display, DefaultScreen(display))->map_entries;
  if (n <= 0) return 1;
  std::vector<XColor> cells(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) cells[static_cast<size_t>(i)].pixel = static_cast<unsigned long>(i);
  XQueryColors(display, colormap, cells.data(), n);
  uint32_t want = rgb_of(*cell);
  int best = -1;
  int best_distance = 0;
  // The distance is the sum of the absolute channel differences: wanting 0x808080, a cell of
  // 0x7F8182 scores 1 + 1 + 2 = 4.
  for (int i = 0; i < n; ++i) {
    uint32_t have = rgb_of(cells[static_cast<size_t>(i)]);
    int d = 0;
    for (int shift = 16; shift >= 0; shift -= 8)
      d += std::abs(static_cast<int>((want >> shift) & 0xFF) - static_cast<int>((have >> shift) & 0xFF));
    if (best < 0 || d < best_distance) {  // the first on ties
      best = i;
      best_distance = d;
    }
  }
  // The chosen cell's 16-bit channels are copied back, so the caller sees the colour actually
  // shown, not the one asked for.
  const XColor& chosen = cells[static_cast<size_t>(best)];
  cell->pixel = chosen.pixel;
  cell->red = chosen.red;
  cell->green = chosen.green;
  cell->blue = chosen.blue;
  return 1;
}

unsigned long xfRgbToPixel(XfSystem& xs, Colormap colormap, uint32_t rgb) {
  Display* d = xs.conn.display;
  if (!d) return 1;
  XfColourCache& cc = xg(xs).colours;
  // The cache is keyed by the swapped (0x00BBGGRR) form and searched linearly; a hit makes no
  // server request.
  uint32_t key = WinRgbSwap(rgb);
  for (int32_t i = 0; i < cc.count; ++i)
    if (cc.entries[i].key == key) return cc.entries[i].pixel;
  XColor c = cell_of(rgb);
  xfAllocColorNearest(d, colormap, &c);
  // allocations counts only the misses that reached the server.
  ++cc.allocations;
  if (cc.count < 256) cc.entries[cc.count++] = {key, c.pixel};  // a full cache just answers
  return c.pixel;
}

unsigned long xfColorToPixel(XfSystem& xs, Colormap colormap, uint32_t bgr) {
  return xfRgbToPixel(xs, colormap, WinRgbSwap(bgr));
}

uint32_t xfPixelToRgb(XfSystem& xs, Colormap colormap, unsigned long pixel) {
  Display* d = xs.conn.display;
  if (!d) return 0;
  // On a screen of fixed colours a pixel always shows the same colour: the
  // caret asks for one at each key, and a round trip each time would cost
  // more than the drawing.
  const int screen = DefaultScreen(d);
  const int kind = DefaultVisual(d, screen)->c_class;
  // Only the default colormap of a TrueColor, StaticColor or StaticGray visual counts as fixed;
  // any other colormap is queried on every call.
  const bool fixed =
      colormap == DefaultColormap(d, screen) && (kind == TrueColor || kind == StaticColor || kind == StaticGray);
  XfColourCache& cc = xg(xs).colours;
  if (fixed)
    for (int32_t i = 0; i < cc.shown_count; ++i)
      if (cc.shown[i].pixel == pixel) return cc.shown[i].key;
  XColor c{};
  c.pixel = pixel;
  XQueryColor(d, colormap, &c);
  ++cc.shown_queries;
  const uint32_t rgb = rgb_of(c);
  if (fixed) {
    constexpr int32_t kShown = static_cast<int32_t>(sizeof cc.shown / sizeof cc.shown[0]);
    // The ring fills in order, then overwrites from shown_next round and round: with room for k
    // entries, pixel k + 1 replaces entry 0 and pixel k + 2 replaces entry 1.
    int32_t at = cc.shown_count;
    if (cc.shown_count < kShown) {
      ++cc.shown_count;
    } else {
      at = cc.shown_next;
      cc.shown_next = (cc.shown_next + 1) % kShown;
    }
    cc.shown[at] = {rgb, pixel};
  }
  return rgb;
}

bool xfParseColorResource(XfSystem& xs, const char* text, unsigned long* pixel, const char* default_text) {
  // A null text or kResourceNone selects default_text; *pixel is set to 1 before anything can
  // fail.
  const char* spec = (!text || std::strcmp(text, kResourceNone) == 0) ? default_text : text;
  *pixel = 1;
  Display* d = xs.conn.display;
  if (!d || !spec) return false;
  XColor c{};
  if (!XParseColor(d, xs.conn.colormap, spec, &c)) return false;
  xfAllocColorNearest(d, xs.conn.colormap, &c);
  *pixel = c.pixel;
  return true;
}

XfShadeRgb xf_shade_rgb(uint32_t base) {
  uint32_t comp = xfComplementRgb(base);
  int bright = 0;
  for (int shift = 16; shift >= 0; shift -= 8) bright += ((comp >> shift) & 0xFF) > 128;
  XfShadeRgb s{};
  // Base 0xC0C0C0: its complement 0x3F3F3F has no channel above 128, so text is black; light is
  // 0xE8E8E8, dark 0x707070 and medium 0x989898.
  s.text = bright < 2 ? 0x000000 : 0xFFFFFF;
  s.light = clamp_add(base, 40);
  s.dark = clamp_add(base, -80);
  for (int shift = 16; shift >= 0; shift -= 8) {
    uint32_t b = (base >> shift) & 0xFF, k = (s.dark >> shift) & 0xFF;
    s.medium |= ((b + k) / 2) << shift;
  }
  return s;
}

XfShades xfQueryShades(XfSystem& xs, unsigned long base) {
  XfShades s{base, base, base, base, base};
  Display* d = xs.conn.display;
  if (!d) return s;
  // On visual class 3 the text and all three shades are the screen's black pixel, and nothing is
  // cached.
  if (xs.server.visual_class == 3) {
    unsigned long black = BlackPixel(d, xs.conn.screen);
    return XfShades{base, black, black, black, black};
  }
  // The table starts with room for 38 and grows: callers may ask for any
  // number of base colours.
  auto& table = xg(xs).colours.shades;
  // A base pixel seen before returns its stored shades with no server request; a new one costs a
  // colour lookup plus up to four allocations.
  for (const XfShades& e : table)
    if (e.base == base) return e;
  Colormap cm = xs.conn.colormap;
  XfShadeRgb rgb = xf_shade_rgb(xfPixelToRgb(xs, cm, base));
  s.text = xfRgbToPixel(xs, cm, rgb.text);
  s.light = xfRgbToPixel(xs, cm, rgb.light);
  s.dark = xfRgbToPixel(xs, cm, rgb.dark);
  s.medium = xfRgbToPixel(xs, cm, rgb.medium);
  if (table.capacity() < 38) table.reserve(38);
  table.push_back(s);
  return s;
}
