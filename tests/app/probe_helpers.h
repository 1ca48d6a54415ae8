// What several probe tests share: the editor's windows as the server shows
// them, and the macro lines that note a value.
#pragma once

#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/image.h"
#include "tests/support/probe.h"
#include "winsys/xlib.h"

// The children of w, bottom first; none for no window.
inline std::vector<Window> children(Display* d, Window w) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  std::vector<Window> out;
  if (!w || !XQueryTree(d, w, &root, &parent, &kids, &n)) return out;
  out.assign(kids, kids + n);
  if (kids) XFree(kids);
  return out;
}

// The shown window below `top` with this width.
inline Window window_of_width(probe::Probe& p, Window top, int width) {
  for (Window w : p.shown_descendants(top)) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(p.display(), w, &a) && a.width == width) return w;
  }
  return 0;
}

// A shown window of exactly this size, below w.
inline Window shown_of_size(probe::Probe& p, Window w, int width, int height) {
  for (Window k : p.shown_descendants(w)) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(p.display(), k, &a) && a.width == width && a.height == height) return k;
  }
  return 0;
}

// A dialog titled `title` and its client: the deepest shown window below
// it of exactly this size. Each is 0 when it did not come up in time.
struct DialogWindows {
  Window dialog = 0, client = 0;
};

inline DialogWindows wait_dialog(probe::Probe& p, const std::string& title, int width, int height,
                                 std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  DialogWindows out;
  out.dialog = p.wait_window(title, limit);
  if (!out.dialog) return out;
  xtest::eventually(
      [&] {
        for (Window w : p.shown_descendants(out.dialog)) {
          XWindowAttributes a{};
          if (XGetWindowAttributes(p.display(), w, &a) && a.width == width && a.height == height) out.client = w;
        }
        return out.client != 0;
      },
      limit);
  return out;
}

// A shown pop-up: an override-redirect top-level window (the topmost).
inline Window open_popup(Display* d) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, kids[i], &a) && a.override_redirect && a.map_state == IsViewable) found = kids[i];
  }
  if (kids) XFree(kids);
  return found;
}

// A window's place in its parent and its size; -1 when it is gone.
struct Rect {
  int x = -1, y = -1, width = -1, height = -1;
};

inline Rect rect_of(Display* d, Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a)) return {};
  return {a.x, a.y, a.width, a.height};
}

// The name the server knows the shown pointer by ("" without one): a font
// cursor carries its glyph's name, so two glyphs with one image still differ.
inline std::string pointer_name(Display* d) {
  XFixesCursorImage* im = XFixesGetCursorImage(d);
  if (!im) return {};
  std::string name = im->name ? im->name : "";
  XFree(im);
  return name;
}

// The whole of a window as the screen shows it, 0x00RRGGBB per pixel;
// empty while it cannot be read (unmapped, or being laid out again).
struct WindowPixels {
  int width = 0, height = 0;
  std::vector<unsigned long> px;
  unsigned long at(int x, int y) const { return px[static_cast<size_t>(y * width + x)]; }
};

inline WindowPixels grab_pixels(Display* d, Window w) {
  WindowPixels out;
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < 8 || a.height < 8) return out;
  const xtest::Image image = xtest::try_read_image(d, w, 0, 0, a.width, a.height);
  XImage* im = image.get();
  if (!im) return out;
  out.width = a.width;
  out.height = a.height;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) out.px.push_back(XGetPixel(im, x, y) & 0xFFFFFF);
  return out;
}

// A buffer's glyph table as a macro constant ("\\xNN" for each of the 256
// bytes): every byte shows as itself but `from`, which shows as `as`.
inline std::string glyph_table_showing(char from, char as) {
  std::string table;
  for (int b = 0; b < 256; ++b) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x",
                  b == static_cast<unsigned char>(from) ? static_cast<unsigned char>(as) : b);
    table += hex;
  }
  return table;
}

// A macro line that pushes text.
inline std::string push(const std::string& text) { return "  push_const \"" + text + "\"\n"; }

// Notes `key` = the value the code pushes, a "|" and rc afterwards (rc
// cleared before it).
inline std::string noted(const std::string& key, const std::string& code) {
  return "  push_const \"0\"\n  assign $rc\n  push_const \"" + key + "\"\n" + code +
         "  push_const \"|\"\n  concat\n  push_var $rc\n  concat\n  call_link 2, note\n";
}
