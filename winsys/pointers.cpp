/*
 * Draws the pointer shapes by geometry into X bitmaps and turns them into cursors. on_shape
 * decides for each pixel centre whether it lies on a pen, on a double arrow along one of four
 * directions, or on a ring with a bar. xf_pointer_bits packs those answers into bitmap rows, or
 * into a mask grown by one pixel. make_cursor builds a cursor from bits and mask and registers it,
 * and xf_make_pointers makes the set and installs it as system pointers.
 */
#include "winsys/pointers.h"

#include "winsys/xlib.h"

#include <algorithm>
#include <cmath>

#include "winsys/winquery.h"
#include "winsys/xfsys.h"

namespace {

// Whether the pixel centre (x, y) of an n x n cell lies on the shape.
bool on_shape(char shape, int n, int x, int y) {
  // Coordinates are measured from the cell's centre: for n = 16, c is 7.5, so pixel centres lie at
  // ±0.5, ±1.5 and so on, and half is 7.
  double c = (n - 1) / 2.0, fx = x - c, fy = y - c, half = n / 2.0 - 1;
  auto arrow = [&](double along, double across) {  // a double arrow along one axis
    double a = std::fabs(along);
    if (a > half) return false;
    // At n = 16 the shaft bound is 1.3, which admits only the two centre rows of pixel centres
    // (±0.5).
    if (std::fabs(across) <= n / 16.0 + 0.3) return true;  // the shaft
    // the heads: a point at each end, widening inward
    return a >= half - n / 4.0 && std::fabs(across) <= half - a + 0.5;
  };
  switch (shape) {
    case 'p': {  // a pen whose point is the hot spot (1, 14)
      // The pen's axis runs up and to the right from (1, 14), turned 45 degrees; its width grows
      // by 0.6 per unit of length up to 2.2, so it narrows to a point at the hot spot.
      double along = ((x - 1) - (y - 14)) / std::sqrt(2.0), across = ((x - 1) + (y - 14)) / std::sqrt(2.0);
      if (along < 0 || along > 18.5) return false;
      return std::fabs(across) <= std::min(along * 0.6, 2.2);
    }
    case 'h':
      return arrow(fx, fy);
    case 'v':
      return arrow(fy, fx);
    case 'd':
      // 'd' and 'u' turn the coordinates by 45 degrees so the same arrow runs along a diagonal.
      return arrow((fx + fy) / std::sqrt(2.0), (fx - fy) / std::sqrt(2.0));
    case 'u':
      return arrow((fx - fy) / std::sqrt(2.0), (fx + fy) / std::sqrt(2.0));
    default: {  // a ring with a bar across
      double r = std::sqrt(fx * fx + fy * fy), thick = n / 8.0;
      if (r > half) return false;
      // A ring n / 8 thick (2 at n = 16) plus a bar along fx = -fy, running from lower left to
      // upper right.
      return r >= half - thick || std::fabs(fx + fy) / std::sqrt(2.0) <= thick / 2 + 0.2;
    }
  }
}

Cursor make_cursor(XfSystem& xs, Display* d, Window root, char shape, int n, int hot_x, int hot_y) {
  std::vector<unsigned char> bits = xf_pointer_bits(shape, n, false);
  std::vector<unsigned char> mask = xf_pointer_bits(shape, n, true);
  auto un = static_cast<unsigned>(n);
  Pixmap source = XCreateBitmapFromData(d, root, reinterpret_cast<const char*>(bits.data()), un, un);
  Pixmap clip = XCreateBitmapFromData(d, root, reinterpret_cast<const char*>(mask.data()), un, un);
  XColor black{}, white{};
  // Set source bits show the black foreground; mask pixels without source bits show white, which
  // gives each shape its white rim.
  white.red = white.green = white.blue = 0xFFFF;
  Cursor c =
      XCreatePixmapCursor(d, source, clip, &black, &white, static_cast<unsigned>(hot_x), static_cast<unsigned>(hot_y));
  // The cursor keeps its own copy of the image, so both bitmaps are freed at once.
  XFreePixmap(d, source);
  XFreePixmap(d, clip);
  xfRegisterCursor(xs, c);
  return c;
}

}  // namespace

int xf_disabled_pointer_side(unsigned best_width, unsigned best_height) {
  return best_width >= 32 && best_height >= 32 ? 32 : 16;
}

std::vector<unsigned char> xf_pointer_bits(char shape, int n, bool mask) {
  // Rows are padded to whole bytes, and bit x % 8 of a byte is pixel x, the order
  // XCreateBitmapFromData reads: n = 16 gives 2 bytes a row and 32 in all.
  int stride = (n + 7) / 8;
  std::vector<unsigned char> out(static_cast<size_t>(stride * n), 0);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      bool set = on_shape(shape, n, x, y);
      // For the mask, a pixel is set when it or any of its eight neighbours is on the shape, which
      // makes the one-pixel rim.
      for (int dy = -1; mask && !set && dy <= 1; ++dy)
        for (int dx = -1; !set && dx <= 1; ++dx) {
          int nx = x + dx, ny = y + dy;
          set = nx >= 0 && ny >= 0 && nx < n && ny < n && on_shape(shape, n, nx, ny);
        }
      if (set) out[static_cast<size_t>(y * stride + x / 8)] |= static_cast<unsigned char>(1 << (x % 8));
    }
  }
  return out;
}

void xf_make_pointers(XfSystem& xs) {
  Display* d = xs.conn.display;
  if (!d) return;
  Window root = xs.conn.root;
  static constexpr struct {
    int id;
    char shape;
    int hot_x, hot_y;
  } kSizing[] = {{6, 'd', 7, 7}, {7, 'u', 7, 8}, {8, 'h', 7, 7}, {9, 'v', 7, 7}};  // NW-SE, NE-SW, W-E, N-S
  xs.query.resource_pointer = make_cursor(xs, d, root, 'p', kResourcePointerSide, kResourceHotX, kResourceHotY);
  for (const auto& s : kSizing) xf_set_sys_pointer(xs, s.id, make_cursor(xs, d, root, s.shape, 16, s.hot_x, s.hot_y));
  unsigned bw = 0, bh = 0;
  XQueryBestCursor(d, root, 32, 32, &bw, &bh);
  int side = xf_disabled_pointer_side(bw, bh);
  // The large form needs both sides of the best size to reach 32; its hot spot is (15, 15), else
  // (7, 7).
  Cursor disabled = make_cursor(xs, d, root, 'x', side, side == 32 ? 15 : 7, side == 32 ? 15 : 7);
  // System pointers 13 and 15 share this one cursor.
  xf_set_sys_pointer(xs, 13, disabled);
  xf_set_sys_pointer(xs, 15, disabled);
}
