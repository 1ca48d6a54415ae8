// Colours to pixels, and the shades of a base pixel, as the window core
// needs them for its resources and window colours.
//
// Colours are 0x00RRGGBB here (0x00BBGGRR for the window API's forms).
// Without a display every colour is pixel 1, and shades are the base.
#pragma once

#include <cstdint>

#include "winsys/xids.h"

struct XfSystem;

uint32_t WinRgbSwap(uint32_t colour);
unsigned long xfRgbToPixel(XfSystem& xs, XfColormap colormap, uint32_t rgb);
unsigned long xfColorToPixel(XfSystem& xs, XfColormap colormap, uint32_t bgr);
uint32_t xfPixelToRgb(XfSystem& xs, XfColormap colormap, unsigned long pixel);
// The resource text (or `default_text` for "none") parsed by X and
// allocated; *pixel 1 when X cannot parse it, and the answer false.
bool xfParseColorResource(XfSystem& xs, const char* text, unsigned long* pixel, const char* default_text);

struct XfShades {
  unsigned long base, text, light, dark, medium;
};
// The rule: text black when fewer than two channels of the complement are
// above 128, else white; light +40, dark -80 per channel, medium the average
// of base and dark.
struct XfShadeRgb {
  uint32_t text, light, dark, medium;
};
XfShadeRgb xf_shade_rgb(uint32_t base_rgb);
XfShades xfQueryShades(XfSystem& xs, unsigned long base);
// The complement (255 - each channel).
uint32_t xfComplementRgb(uint32_t rgb);
