// What the probes of the editor's display read off the screen: the frame's
// bands and its editor pane, the paper and the inks that show there, and a
// probe's wait for the test before it draws.
#pragma once

#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "tests/support/image.h"
#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/xvfb.h"

namespace display_probe {

using probe::Probe;

using probe::kSpinUntil;

// The paper of the editor window in the middle of the frame, as the screen
// shows it.
inline std::optional<unsigned long> paper(Probe& p) {
  const Window frame = p.frame();
  XWindowAttributes a{};
  if (!frame || !XGetWindowAttributes(p.display(), frame, &a)) return std::nullopt;
  return p.pixel(frame, a.width / 2, a.height / 2);
}

// The largest shown child of a window (the top-most of equals).
inline Window largest_child(Display* d, Window w) {
  Window root = 0, parent = 0, *kids = nullptr, best = 0;
  unsigned n = 0;
  long best_area = -1;
  if (!w || !XQueryTree(d, w, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable) continue;
    if (long area = long(a.width) * a.height; area >= best_area) best_area = area, best = kids[i];
  }
  if (kids) XFree(kids);
  return best;
}

// The bands along the bottom of the frame's client (frame, inner window,
// client), from the bottom: 0 the message line, 1 the status line, which
// holds the command line's field; 0 when not found.
inline Window band_window(Probe& p, int from_bottom) {
  Display* d = p.display();
  const Window client = largest_child(d, largest_child(d, p.frame()));
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  std::vector<std::pair<int, Window>> bands;  // y, window
  if (!client || !XQueryTree(d, client, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable) bands.emplace_back(a.y, kids[i]);
  }
  if (kids) XFree(kids);
  std::sort(bands.rbegin(), bands.rend());
  return from_bottom < static_cast<int>(bands.size()) ? bands[from_bottom].second : 0;
}
inline int height_of(Display* d, Window w) {
  XWindowAttributes a{};
  return w && XGetWindowAttributes(d, w, &a) ? a.height : 0;
}
inline int status_line_height(Probe& p) { return height_of(p.display(), band_window(p, 1)); }

// Pixels of a window unlike its colour near its right end (its paper).
inline int ink_on_own_paper(Display* d, Window w) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.width < 8) return -1;
  const xtest::Image im = xtest::read_image(d, w, 0, 0, a.width - 4, a.height);
  if (!im) return -1;
  const unsigned long paper = XGetPixel(im.get(), a.width - 6, a.height / 2) & 0xFFFFFF;
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width - 4; ++x) n += (XGetPixel(im.get(), x, y) & 0xFFFFFF) != paper;
  return n;
}

// ---- colour coding, display settings, tab stops and text controls ----

// Colours as the `color` built-in takes them (0x00BBGGRR, in decimal) and
// as the screen shows them (0x00RRGGBB).
struct Ink {
  const char* bgr;
  unsigned long rgb;
};
constexpr Ink kRed{"255", 0xFF0000}, kGreen{"65280", 0x00FF00}, kBlue{"16711680", 0x0000FF},
    kMagenta{"16711935", 0xFF00FF}, kYellow{"65535", 0xFFFF00}, kCyan{"16776960", 0x00FFFF},
    kPale{"16769248", 0xE0E0FF};

// Where a colour lies in a window: its first and last rows, its leftmost
// column and how many pixels have it (first -1: none).
struct Spread {
  int first = -1, last = -1, left = -1, right = -1, count = 0;
  bool read = false;  // the pixels were read: a count of 0 means none there
};
inline Spread spread_of(Display* d, Window w, unsigned long rgb, int x0 = 0, int x1 = -1, int y0 = 0) {
  Spread s;
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a)) return s;
  if (x1 < 0 || x1 > a.width) x1 = a.width;
  if (x1 <= x0 || y0 >= a.height || a.map_state != IsViewable) return s;
  // One try: a window unmapped or resized since its attributes were read
  // stays unreadable at that size, so the caller's wait looks again from
  // the start (the pane, its size) rather than retrying a stale read.
  const xtest::Image im = xtest::try_read_image(d, w, x0, 0, x1 - x0, a.height);
  if (!im) return s;
  s.read = true;
  for (int y = y0; y < a.height; ++y)
    for (int x = 0; x < x1 - x0; ++x)
      if ((XGetPixel(im.get(), x, y) & 0xFFFFFF) == rgb) {
        if (s.first < 0) s.first = y;
        s.last = y;
        if (s.left < 0 || x + x0 < s.left) s.left = x + x0;
        s.right = std::max(s.right, x + x0);
        ++s.count;
      }
  return s;
}

// The rows of the frame's client the menu bar takes at its top.
constexpr int kBelowMenuBar = 22;

// The frame client's child at its origin: the menu bar at its top and the
// MDI client with the maximised editor window below.
inline Window editor_pane(Probe& p) {
  Display* d = p.display();
  const Window client = largest_child(d, largest_child(d, p.frame()));
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!client || !XQueryTree(d, client, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XWindowAttributes a{};
    Window* inner = nullptr;
    unsigned m = 0;
    if (!XGetWindowAttributes(d, kids[i], &a) || a.x != 0 || a.y != 0 || a.map_state != IsViewable) continue;
    if (XQueryTree(d, kids[i], &root, &parent, &inner, &m) && m > 0) found = kids[i];
    if (inner) XFree(inner);
  }
  if (kids) XFree(kids);
  return found;
}
inline int width_of(Display* d, Window w) {
  XWindowAttributes a{};
  return w && XGetWindowAttributes(d, w, &a) ? a.width : 0;
}

}  // namespace display_probe
