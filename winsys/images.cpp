/*
 * Builds the check-mark pixmaps, the program icon and seven 8 x 8 stipple bitmaps once, and reads
 * screen areas back to pick pixels that stand out against them. Area reads go through one scratch
 * pixmap and one GC kept in the images state, which are made on first use and reused across calls.
 * The contrast functions sample the read image on a grid, take the most frequent pixel and turn
 * its colour's complement into an XOR pixel. The XPM wrappers retry each call with looser colour
 * closeness until one succeeds, and a small list keeps contrast pixels by drawable and rectangle.
 */
#include "winsys/images.h"

#include "winsys/xlib.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "winsys/gfx.h"
#include "winsys/pixels.h"
#include "winsys/pointers.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"

// X bitmap bit order: the lowest bit is the leftmost pixel.
const unsigned char kStippleRows[7][8] = {
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},  // 50 percent
    {0x24, 0x92, 0x49, 0x24, 0x92, 0x49, 0x24, 0x92},  // light grey
    {0xEE, 0x77, 0xEE, 0x77, 0xEE, 0x77, 0xEE, 0x77},  // dark grey
    {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},  // horizontal hatch
    {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55},  // vertical hatch
    {0x92, 0x49, 0x24, 0x92, 0x49, 0x24, 0x92, 0x49},  // rising diagonal hatch
    {0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0x49, 0x92},  // falling diagonal hatch
};

namespace {

XfImages& I(XfSystem& xs) { return xg(xs).images; }

// Closeness values the xfXpm* wrappers try in this order, each one allowing a wider colour
// distance than the last.
constexpr unsigned kCloseness[] = {1000, 5000, 10000, 20000, 40000, 65535};

// ORs its bits into valuemask so any other fields the caller set stay in effect; exact colours are
// turned off so closeness is what decides.
void set_closeness(XpmAttributes* a, unsigned closeness) {
  a->valuemask |= XpmExactColors | XpmCloseness;
  a->exactColors = False;
  a->closeness = closeness;
}

// The check mark of check boxes, and its greyed form (every other pixel).
const char* kCheckXpm[] = {
    "16 16 2 1",        "  c None",         ". c #000000",      "                ", "                ",
    "            ..  ", "           ...  ", "          ...   ", "  ..     ...    ", "  ...   ...     ",
    "   ... ...      ", "    .....       ", "     ...        ", "      .         ", "                ",
    "                ", "                ", "                ", "                ",
};
const char* kCheckOffXpm[] = {
    "16 16 2 1",        "  c None",         ". c #000000",      "                ", "                ",
    "            . . ", "           . .  ", "          . .   ", "  .      . .    ", "   .    . .     ",
    "  . .  . .      ", "   . . . .      ", "    . . .       ", "     . .        ", "      .         ",
    "                ", "                ", "                ", "                ",
};

// The program's icon, shown by window managers for every frame: a page
// with a red Z and a caret.
// clang-format off
const char* kProgramIconXpm[] = {
    "64 64 7 1",
    "# c #2B3A55",
    ". c #FFFFFF",
    "+ c #C8C8C8",
    "@ c #7F8C8D",
    "$ c #C0392B",
    "o c #000000",
    "% c #F1C40F",
    "################################################################",
    "################################################################",
    "################################################################",
    "################################################################",
    "################################################################",
    "################################################################",
    "##########oooooooooooooooooooooooooooooooo######################",
    "##########o..............................oo#####################",
    "##########o..............................o+o####################",
    "##########o..............................o++o###################",
    "##########o..............................o+++o##################",
    "##########o..............................o++++o#################",
    "##########o..............................o+++++o################",
    "##########o..............................o++++++o###############",
    "##########o.....$$$$$$$$$$$$$$$$$$$$$$$$$$$$$++++o##############",
    "##########o.....$$$$$$$$$$$$$$$$$$$$$$$$$$$$$+++++o#############",
    "##########o.....$$$$$$$$$$$$$$$$$$$$$$$$$$$$$ooooooo############",
    "##########o.....$$$$$$$$$$$$$$$$$$$$$$$$$$$$$......ooo##########",
    "##########o.....$$$$$$$$$$$$$$$$$$$$$$$$$$$$$......ooo##########",
    "##########o...........................$$$$$$.......ooo##########",
    "##########o..........................$$$$$$........ooo##########",
    "##########o...@@@@@@@@@@@@@@@@@@@@@@$$$$$$@@.......ooo##########",
    "##########o........................$$$$$$..........ooo##########",
    "##########o.......................$$$$$$...........ooo##########",
    "##########o.......................$$$$$$...........ooo##########",
    "##########o...@@@@@@@@@@@@@@@@@@@$$$$$$............ooo##########",
    "##########o.....................$$$$$$.............ooo##########",
    "##########o....................$$$$$$..............ooo##########",
    "##########o...................$$$$$$...............ooo##########",
    "##########o...@@@@@@@@@@@@@@@$$$$$$@@@@@@@@@@@.....ooo##########",
    "##########o.................$$$$$$.................ooo##########",
    "##########o................$$$$$$..................ooo##########",
    "##########o...............$$$$$$...................ooo##########",
    "##########o...@@@@@@@@@@@$$$$$$@@@.................ooo##########",
    "##########o..............$$$$$$....................ooo##########",
    "##########o.............$$$$$$.....................ooo##########",
    "##########o............$$$$$$......................ooo##########",
    "##########o...@@@@@@@@$$$$$$@@@@@@@@@@@@@@.........ooo##########",
    "##########o..........$$$$$$....................%%..ooo##########",
    "##########o.........$$$$$$.....................%%..ooo##########",
    "##########o........$$$$$$......................%%..ooo##########",
    "##########o...@@@@$$$$$$@@@@@@@@@@@@@@@@@@@@@@@%%..ooo##########",
    "##########o......$$$$$$........................%%..ooo##########",
    "##########o.....$$$$$$$$$$$$$$$$$$$$$$$$$$$$$..%%..ooo##########",
    "##########o.....$$$$$$$$$$$$$$$$$$$$$$$$$$$$$..%%..ooo##########",
    "##########o...@@$$$$$$$$$$$$$$$$$$$$$$$$$$$$$..%%..ooo##########",
    "##########o.....$$$$$$$$$$$$$$$$$$$$$$$$$$$$$..%%..ooo##########",
    "##########o.....$$$$$$$$$$$$$$$$$$$$$$$$$$$$$..%%..ooo##########",
    "##########o....................................%%..ooo##########",
    "##########o...@@@@@@@@@@@@@@@@@@@@@@@@@@.......%%..ooo##########",
    "##########o....................................%%..ooo##########",
    "##########o....................................%%..ooo##########",
    "##########o........................................ooo##########",
    "##########o...@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@.......ooo##########",
    "##########o........................................ooo##########",
    "##########o........................................ooo##########",
    "##########o........................................ooo##########",
    "##########oooooooooooooooooooooooooooooooooooooooooooo##########",
    "############oooooooooooooooooooooooooooooooooooooooooo##########",
    "############oooooooooooooooooooooooooooooooooooooooooo##########",
    "################################################################",
    "################################################################",
    "################################################################",
    "################################################################",
};
// clang-format on

void make_xpm(XfSystem& xs, const char* const* text, Pixmap* pixmap, Pixmap* mask) {
  Display* d = xs.conn.display;
  XpmAttributes a{};
  a.valuemask = 0;
  // On failure both outputs are zeroed so callers can test for 0; only nonzero results are
  // registered, so an image returned without a mask registers just its pixmap.
  if (xfXpmPixmap(d, xs.conn.root, const_cast<char**>(text), pixmap, mask, &a) < 0) {
    *pixmap = *mask = 0;
    return;
  }
  if (*pixmap) xfRegisterPixmap(xs, *pixmap);
  if (*mask) xfRegisterPixmap(xs, *mask);
}

GC scratch_gc(XfSystem& xs) {
  XfImages& im = xg(xs).images;
  Display* d = xs.conn.display;
  // Made on first use and kept; with no display the result stays 0 and a later call tries again.
  if (!im.scratch_gc && d) {
    XGCValues v{};
    v.function = GXcopy;
    v.plane_mask = AllPlanes;
    // IncludeInferiors makes XCopyArea from a window take its children's pixels too; exposures off
    // keeps the copy from queueing GraphicsExpose or NoExpose events.
    v.subwindow_mode = IncludeInferiors;
    v.graphics_exposures = False;
    im.scratch_gc = XCreateGC(d, xs.conn.root, GCFunction | GCPlaneMask | GCSubwindowMode | GCGraphicsExposures, &v);
  }
  return im.scratch_gc;
}

unsigned long complement_xor(XfSystem& xs, unsigned long dominant) {
  Colormap cm = xs.conn.colormap;
  // The XOR of the two pixels: drawing it with GXxor over the dominant pixel gives dominant ^ comp
  // ^ dominant = comp. E.g. dominant 0x10 and comp 0x3F give 0x2F, and 0x10 ^ 0x2F = 0x3F.
  uint32_t comp = xfComplementRgb(xfPixelToRgb(xs, cm, dominant));
  return xfRgbToPixel(xs, cm, comp) ^ dominant;
}

}  // namespace

void xfInitImages(XfSystem& xs) {
  XfImages& im = I(xs);
  Display* d = xs.conn.display;
  // done is set before the work, so later calls return at once even if an image failed; without a
  // display nothing is set and a later call tries again.
  if (im.done || !d) return;
  im.done = true;
  make_xpm(xs, kCheckXpm, &im.check, &im.check_mask);
  make_xpm(xs, kCheckOffXpm, &im.check_off, &im.check_off_mask);
  Pixmap no_mask = 0;
  // The icon's mask lands in a local that is dropped after this call.
  make_xpm(xs, kProgramIconXpm, &im.program_icon, &no_mask);
  // Seven slots, matching kStippleRows and the kStipple* constants.
  for (int i = 0; i < 7; ++i) {
    im.stipples[i] = XCreateBitmapFromData(d, xs.conn.root, reinterpret_cast<const char*>(kStippleRows[i]), 8, 8);
    xfRegisterPixmap(xs, im.stipples[i]);
  }
  xf_make_pointers(xs);
}

Pixmap xf_program_icon(XfSystem& xs) {
  xfInitImages(xs);
  return I(xs).program_icon;
}

Pixmap xf_stipple(XfSystem& xs, int slot) {
  xfInitImages(xs);
  // Out-of-range slots give 0 rather than reading past the array.
  return slot >= 0 && slot < 7 ? I(xs).stipples[slot] : 0;
}

int xfXpmPixmap(Display* display, Drawable drawable, char** data, Pixmap* pixmap, Pixmap* mask,
                XpmAttributes* attributes) {
  // Starts as an error status; status >= 0 is success or an XPM warning, so the loop stops at the
  // first usable result and otherwise answers the failure from closeness 65535.
  int status = XpmColorFailed;
  for (unsigned c : kCloseness) {
    set_closeness(attributes, c);
    status = XpmCreatePixmapFromData(display, drawable, data, pixmap, mask, attributes);
    if (status >= 0) break;
  }
  return status;
}

int xfXpmImageFromData(Display* display, char** data, XImage** image, XImage** shape, XpmAttributes* attributes) {
  // The same closeness ladder as xfXpmPixmap.
  int status = XpmColorFailed;
  for (unsigned c : kCloseness) {
    set_closeness(attributes, c);
    status = XpmCreateImageFromData(display, data, image, shape, attributes);
    if (status >= 0) break;
  }
  return status;
}

int xfXpmImageFromBuffer(Display* display, char* buffer, XImage** image, XImage** shape, XpmAttributes* attributes) {
  // The same closeness ladder as xfXpmPixmap.
  int status = XpmColorFailed;
  for (unsigned c : kCloseness) {
    set_closeness(attributes, c);
    status = XpmCreateImageFromBuffer(display, buffer, image, shape, attributes);
    if (status >= 0) break;
  }
  return status;
}

int xf_xpm_replace_none(char** data, int32_t lines, std::string* replaced, const char* colour) {
  int w = 0, h = 0, n = 0, cpp = 0;
  // The header gives width, height, colour count and characters per pixel; an unreadable header or
  // a negative colour count gives -1.
  if (lines < 1 || std::sscanf(data[0], "%d %d %d %d", &w, &h, &n, &cpp) != 4 || n < 0) return -1;
  int32_t last = std::min<int32_t>(lines - 1, n);
  for (int32_t i = 0; i <= last; ++i) {
    std::string line = data[i];
    bool found = false;
    for (const char* word : {"None", "none"}) {
      // Each search resumes after the inserted colour, so the same word never rescans its own
      // replacement; both spellings are replaced in one line.
      for (size_t at = line.find(word); at != std::string::npos; at = line.find(word, at)) {
        line.replace(at, 4, colour);
        at += std::strlen(colour);
        found = true;
      }
    }
    // The first line with a match wins; later lines keep their text.
    if (found) {
      *replaced = line;
      return i;
    }
  }
  return -1;
}

int xfXpmPixmapReplaceNone(XfSystem& xs, Drawable drawable, char** data, Pixmap* pixmap, Pixmap* mask,
                           XpmAttributes* attributes, const char* colour) {
  int w = 0, h = 0, n = 0, cpp = 0;
  // n is read only to bound the search to the header and colour lines, n + 1 of them.
  std::sscanf(data[0], "%d %d %d %d", &w, &h, &n, &cpp);
  std::string copy;
  int at = xf_xpm_replace_none(data, n + 1, &copy, colour);
  char* saved = nullptr;
  if (at >= 0) {
    saved = data[at];
    // The caller's array points into `copy` for the XPM call only; copy lives in this frame past
    // the call, and the original pointer is put back afterwards.
    data[at] = copy.data();
  }
  int status = xfXpmPixmap(xs.conn.display, drawable, data, pixmap, mask, attributes);
  if (at >= 0) data[at] = saved;  // the text is the caller's again
  // Registered only on success; mask may be null when the caller wants none.
  if (status >= 0) {
    if (*pixmap) xfRegisterPixmap(xs, *pixmap);
    if (mask && *mask) xfRegisterPixmap(xs, *mask);
  }
  return status;
}

XImage* xfReadArea(XfSystem& xs, Drawable drawable, int32_t x, int32_t y, int32_t width, int32_t height) {
  Display* d = xs.conn.display;
  // Empty areas and a missing display give no image.
  if (!d || width <= 0 || height <= 0) return nullptr;
  XfImages& im = I(xs);
  // The scratch pixmap only grows, each side to the larger of old and new: 100 x 20 then 50 x 40
  // gives 100 x 40, and a later 80 x 30 reuses it.
  if (!im.scratch || im.scratch_w < width || im.scratch_h < height) {
    if (im.scratch) XFreePixmap(d, im.scratch);
    im.scratch_w = std::max(width, im.scratch_w);
    im.scratch_h = std::max(height, im.scratch_h);
    // Root and connection depth, because XCopyArea needs the drawable to share both.
    im.scratch = XCreatePixmap(d, xs.conn.root, static_cast<unsigned>(im.scratch_w),
                               static_cast<unsigned>(im.scratch_h), static_cast<unsigned>(xs.conn.depth));
  }
  // Parts of the area off the screen come back as whatever the pixmap held
  // (black): a read through the pixmap never fails the way a window read can.
  GC gc = scratch_gc(xs);
  XSetForeground(d, gc, BlackPixel(d, xs.conn.screen));
  // Only the requested corner is blackened; the rest of a larger pixmap is never read.
  XFillRectangle(d, im.scratch, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XCopyArea(d, drawable, im.scratch, gc, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0);
  // Read from the pixmap's origin, where the copy landed, not from x, y.
  return XGetImage(d, im.scratch, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                   ZPixmap);
}

int32_t xf_sample_step(int32_t extent) {
  // E.g. 35 gives 3, 5 gives 1 and 250 gives 10; with the step capped at 10, extents above 100 get
  // more than ten samples per side.
  int32_t s = extent / 10;
  return s < 1 ? 1 : (s > 10 ? 10 : s);
}

unsigned long xf_dominant_pixel(XImage* image, int32_t x0, int32_t y0, int32_t width, int32_t height, int32_t sx,
                                int32_t sy, int32_t* sampled) {
  // Counted by raw pixel value, not by colour.
  std::map<unsigned long, int> counts;
  unsigned long best = 0;
  int best_count = 0;
  int32_t n = 0;
  for (int32_t y = 0; y < height; y += sy) {
    for (int32_t x = 0; x < width; x += sx) {
      unsigned long p = XGetPixel(image, x0 + x, y0 + y);
      ++n;
      int c = ++counts[p];
      // Strictly greater, so on a tie the pixel that reached the count first stays: samples A, B,
      // B, A give B, which reached 2 first.
      if (c > best_count) {
        best_count = c;
        best = p;
      }
    }
  }
  if (sampled) *sampled = n;
  return best;
}

unsigned long xfContrastPixel(XfSystem& xs, Drawable drawable, int32_t x, int32_t y, int32_t width, int32_t height) {
  XImage* image = xfReadArea(xs, drawable, x, y, width, height);
  if (!image) return 0;
  // Offsets are 0 because the image holds only the area; the grid steps follow its width and
  // height.
  unsigned long dominant =
      xf_dominant_pixel(image, 0, 0, width, height, xf_sample_step(width), xf_sample_step(height), nullptr);
  XDestroyImage(image);
  return complement_xor(xs, dominant);
}

unsigned long xfBorderContrastPixel(XfSystem& xs, XfWindow* window, int32_t x, int32_t y, int32_t width,
                                    int32_t height) {
  // A window that is not live or not shown gives 0, as does an empty rectangle.
  if (width <= 0 || height <= 0 || !xf_is_live_window(xs, window) || !xfIsWindowShown(window)) return 0;
  bool top = true, bottom = true, left = true, right = true;
  int32_t ww = window->width, wh = window->height;
  // Parts of the rectangle outside the window are cut off, and the edge on that side is not
  // sampled because it is not a border there: x = -5, width 20 gives x 0, width 15 and no left
  // edge.
  if (x < 0) {
    width += x;
    x = 0;
    left = false;
  }
  if (y < 0) {
    height += y;
    y = 0;
    top = false;
  }
  // A corner past the window's far side is pulled to its last pixel and every edge is dropped, so
  // the result is 0.
  if (x > ww - 1 || y > wh - 1) {
    x = std::min(x, ww - 1);
    y = std::min(y, wh - 1);
    top = bottom = left = right = false;
  }
  if (x + width > ww) {
    width = ww - x;
    right = false;
  }
  if (y + height > wh) {
    height = wh - y;
    bottom = false;
  }
  if (width <= 0 || height <= 0) return 0;
  // Steps come from the clipped size; the four one-pixel edges share one count, so the most common
  // border pixel wins.
  int32_t sx = xf_sample_step(width), sy = xf_sample_step(height);
  std::map<unsigned long, int> counts;
  unsigned long best = 0;
  int best_count = 0;
  auto edge = [&](bool keep, int32_t ex, int32_t ey, int32_t ew, int32_t eh, int32_t stepx, int32_t stepy) {
    if (!keep) return;
    // Read from the window's own X window, in window coordinates.
    XImage* image = xfReadArea(xs, window->xwin, ex, ey, ew, eh);
    if (!image) return;
    for (int32_t j = 0; j < eh; j += stepy) {
      for (int32_t i = 0; i < ew; i += stepx) {
        unsigned long p = XGetPixel(image, i, j);
        int c = ++counts[p];
        if (c > best_count) {
          best_count = c;
          best = p;
        }
      }
    }
    XDestroyImage(image);
  };
  edge(top, x, y, width, 1, sx, 1);
  // Corner pixels are counted by both edges that meet there.
  edge(bottom, x, y + height - 1, width, 1, sx, 1);
  edge(left, x, y, 1, height, 1, sy);
  edge(right, x + width - 1, y, 1, height, 1, sy);
  // Nothing sampled (every edge dropped or unreadable) gives 0 rather than a pixel taken from no
  // data.
  if (!best_count) return 0;
  return complement_xor(xs, best);
}

bool xfFindContrastEntry(XfSystem& xs, Drawable d, int32_t x, int32_t y, int32_t w, int32_t h, unsigned long* pixel,
                         bool take) {
  auto& v = I(xs).contrast;
  for (auto it = v.begin(); it != v.end(); ++it) {
    // Matches on the exact drawable and rectangle; the first, oldest entry is answered and, with
    // take, removed so it is used once.
    if (it->d == d && it->x == x && it->y == y && it->w == w && it->h == h) {
      *pixel = it->pixel;
      if (take) v.erase(it);
      return true;
    }
  }
  return false;
}

void xfAddContrastEntry(XfSystem& xs, Drawable d, int32_t x, int32_t y, int32_t w, int32_t h, unsigned long pixel) {
  // Appended without looking for an equal entry, so duplicates stay and a find answers the oldest.
  I(xs).contrast.push_back({d, x, y, w, h, pixel});
}

int32_t xf_contrast_entry_count(XfSystem& xs) { return static_cast<int32_t>(I(xs).contrast.size()); }
