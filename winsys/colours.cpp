/*
 * Converts between the API's BGR colours, RGB values and pixels, and keeps the six system colour
 * pixels in the resource values. Setting index 5 also moves the frame background, and setting
 * index 0 refreshes the MDI system menus. The table that WinQuerySysColor answers from is built
 * once from the shades of the frame background. xfSampleTitleColor reads back the window manager's
 * decoration above a frame and takes its most common pixel, moving it away from the MDI client
 * colour when the two are too close.
 */
#include "winsys/colours.h"

#include "winsys/xlib.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "winsys/gfx.h"
#include "winsys/images.h"
#include "winsys/mdi.h"
#include "winsys/paint.h"
#include "winsys/pixels.h"
#include "winsys/resources.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"

namespace {

// Indexes 0..5 name resource slots; any other index has none, so setters store nothing and queries
// fall back.
unsigned long* sys_pixel(XfSystem& xs, int32_t index) {
  XfResourceValues& v = xs.values;
  switch (index) {
    case 0:
      return &v.mdi_active;
    case 1:
      return &v.mdi_client;
    case 2:
      return &v.menu;
    case 3:
      return &v.textbox;
    case 4:
      return &v.textbox2;
    case 5:
      return &v.dialog;
    default:
      return nullptr;
  }
}

void compute_sys_colours(XfSystem& xs) {
  XfColourCache& cc = xg(xs).colours;
  // Computed on the first call only; a later change of the frame background leaves the table as it
  // was.
  if (cc.sys_done) return;
  cc.sys_done = true;
  Colormap cm = xfQueryColormap(xs);
  const XfResourceValues& v = xs.values;
  XfShades s = xfQueryShades(xs, v.frame_bg);
  uint32_t base = xfPixelToRgb(xs, cm, s.base), dark = xfPixelToRgb(xs, cm, s.dark),
           light = xfPixelToRgb(xs, cm, s.light);
  uint32_t text = xfPixelToRgb(xs, cm, s.text);
  // Entries 0, 5 and 15 are never assigned and stay black.
  for (uint32_t& c : cc.sys) c = 0;
  for (int i : {1, 7, 8, 11, 12}) cc.sys[i] = base;
  for (int i : {2, 10}) cc.sys[i] = dark;
  cc.sys[3] = light;
  cc.sys[4] = xfPixelToRgb(xs, cm, v.textbox);
  for (int i : {6, 13, 14}) cc.sys[i] = text;
  cc.sys[9] = 0xFFFFFF;
  cc.sys[16] = xfPixelToRgb(xs, cm, v.textbox2);
}

}  // namespace

Colormap xfQueryColormap(XfSystem& xs) { return xs.conn.colormap; }

uint32_t xfPixelToBgr(XfSystem& xs, Colormap colormap, unsigned long pixel) {
  return WinRgbSwap(xfPixelToRgb(xs, colormap, pixel));
}

unsigned long WinSetSysColorPixel(XfSystem& xs, int32_t index, uint32_t bgr) {
  unsigned long p = xfColorToPixel(xs, xfQueryColormap(xs), bgr);
  // An index outside 0..5 still has its pixel converted and returned, but the pixel is stored
  // nowhere.
  if (unsigned long* slot = sys_pixel(xs, index)) *slot = p;
  if (index == 5) xs.values.frame_bg = p;
  if (index == 0) xfMdiSetMenuColors(nullptr);  // the children's system menus follow
  return p;
}

void WinQuerySysColorPixel(XfSystem& xs, int32_t index, uint32_t* out) {
  if (unsigned long* slot = sys_pixel(xs, index)) {
    *out = xfPixelToBgr(xs, xfQueryColormap(xs), *slot);
  } else {
    *out = static_cast<uint32_t>(xs.values.dialog);
  }
}

uint32_t WinQueryMdiClientRgb(XfSystem& xs) { return xfPixelToRgb(xs, xfQueryColormap(xs), xs.values.mdi_client); }
uint32_t WinQueryMenuRgb(XfSystem& xs) { return xfPixelToRgb(xs, xfQueryColormap(xs), xs.values.menu); }

uint32_t WinQuerySysColor(XfSystem& xs, int32_t index) {
  if (index < 0 || index > 16) return 0;
  compute_sys_colours(xs);
  return WinRgbSwap(xg(xs).colours.sys[index]);
}

void WinSetWindowColor(XfSystem& xs, XfWindow* window, int32_t which, uint32_t bgr) {
  if (!xf_is_live_window(xs, window)) return;
  unsigned long p = xfColorToPixel(xs, xfQueryColormap(xs), bgr);
  if (which == 1) window->fg = p;
  if (which == 2) window->bg = p;
  // This switch runs whatever which is, and scroll bars are handed the pixel even when which is 1
  // or any other value.
  switch (window->kind) {
    case XFTYPE_VSB:
    case XFTYPE_HSB:
      xfSetWindowColors(window, p, -1);
      xfInvalidateRect(window, nullptr);
      break;
    case XFTYPE_ANY:
    case XFTYPE_GROUPBOX:
    case XFTYPE_3STATEBUTTON:
    case XFTYPE_PUSHBUTTON:
    case XFTYPE_RADIOBUTTON:
      xfInvalidateRect(window, nullptr);
      break;
    default:
      break;
  }
}

unsigned long xf_dominant_of_samples(const unsigned long* row, int32_t width) {
  std::map<unsigned long, int> counts;
  unsigned long best = 0;
  int best_count = 0;
  // Samples sit at k*width/10, so a width of 25 gives columns 0, 2, 5, 7, 10, 12, 15, 17, 20 and
  // 22; a width under ten repeats columns, and a width of zero returns 0.
  for (int k = 0; k < 10; ++k) {
    int32_t x = static_cast<int32_t>(static_cast<int64_t>(k) * width / 10);
    if (x >= width) break;
    int c = ++counts[row[x]];
    if (c > best_count) {
      best_count = c;
      best = row[x];
    }
  }
  return best;
}

uint32_t xf_title_colour_apart(uint32_t rgb, uint32_t mdi) {
  bool near = true;
  for (int shift = 16; shift >= 0; shift -= 8) {
    int a = static_cast<int>((rgb >> shift) & 0xFF), b = static_cast<int>((mdi >> shift) & 0xFF);
    if (std::abs(a - b) >= 16) near = false;
  }
  if (!near) return rgb;
  // The red channel picks the direction, and each channel wraps in eight bits. Against 0x80888A,
  // the colour 0x808080 is within 16 in every channel; red 128 gives +64, so the result is
  // 0xC0C0C0. With red 0x40, a blue of 0xF0 wraps to 0x30.
  int delta = ((rgb >> 16) & 0xFF) <= 128 ? 64 : -64;
  uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8)
    out |= static_cast<uint32_t>((static_cast<int>((rgb >> shift) & 0xFF) + delta) & 0xFF) << shift;
  return out;
}

unsigned long xfSampleTitleColor(XfWindow* frame) {
  XfSystem& xs = xf_of(frame);
  XfResourceValues& v = xs.values;
  // A colour given in the resources wins; before they are read nothing is sampled.
  const char* given = xs.res.mdiChildFrameActiveColor;
  // Sampling happens only when the resource is present and equals kResourceNone; any other value,
  // or none, keeps system pixel 0.
  if (!given || std::strcmp(given, kResourceNone) != 0) return v.mdi_active;
  if (!xf_is_live_window(xs, frame) || frame->kind != XFTYPE_STDFRAME) return v.mdi_active;
  const XfFrameWords& f = frame->k.frame;
  int32_t w = f.wm_width, h = f.deco_top;
  // The row 4 pixels above our window must lie inside the manager's
  // decoration: a thinner top border has no such row.
  if (!f.wm_frame || w <= 0 || h < 4) return v.mdi_active;
  XImage* image = xfReadArea(xs, f.wm_frame, 0, 0, w, h);
  if (!image) return v.mdi_active;
  std::vector<unsigned long> row(static_cast<size_t>(w));
  for (int32_t x = 0; x < w; ++x) row[static_cast<size_t>(x)] = XGetPixel(image, x, h - 4);
  XDestroyImage(image);
  unsigned long chosen = xf_dominant_of_samples(row.data(), w);
  Colormap cm = xs.conn.colormap;
  uint32_t rgb = xfPixelToRgb(xs, cm, chosen);
  uint32_t moved = xf_title_colour_apart(rgb, xfPixelToRgb(xs, cm, v.mdi_client));
  // An unmoved colour returns the sampled pixel itself; only a moved colour is converted back
  // through the colormap.
  return moved == rgb ? chosen : xfRgbToPixel(xs, cm, moved);
}
