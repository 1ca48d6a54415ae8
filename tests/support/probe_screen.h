// What several probe tests share of the screen: the editor's windows as the
// server shows them (the macro text they share is in probe_macros.h, the
// editor's own bands and inks in probe_display.h).
#pragma once

#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/command_output.h"
#include "tests/support/image.h"
#include "tests/support/probe.h"
#include "tests/support/xvfb.h"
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

// The largest of these windows, the first of equals (0 for none).
inline Window largest_of(Display* d, const std::vector<Window>& windows) {
  Window best = 0;
  long best_area = -1;
  for (Window k : windows) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, k, &a) && long{a.width} * a.height > best_area) {
      best_area = long{a.width} * a.height;
      best = k;
    }
  }
  return best;
}

// The largest child of w, shown or not, the first of equals (0 when it has
// none).
inline Window largest_any_child(Display* d, Window w) { return largest_of(d, children(d, w)); }

// The shown window below `top` with this width.
inline Window window_of_width(probe::Probe& p, Window top, int width) {
  for (Window w : p.shown_descendants(top)) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(p.display(), w, &a) && a.width == width) return w;
  }
  return 0;
}

// The shown window below `top` at (x, y) of its parent with this width;
// 0 when there is none.
inline Window shown_at(probe::Probe& p, Window top, int x, int y, int width) {
  for (Window w : p.shown_descendants(top)) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(p.display(), w, &a) && a.x == x && a.y == y && a.width == width) return w;
  }
  return 0;
}

// The same, waited for (0 after `limit`).
inline Window wait_shown_at(probe::Probe& p, Window top, int x, int y, int width,
                            std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  Window found = 0;
  xtest::eventually([&] { return (found = shown_at(p, top, x, y, width)) != 0; }, limit);
  return found;
}

// The largest shown window below w, the first of equals (0 when none is).
inline Window largest_shown_below(probe::Probe& p, Window w) { return largest_of(p.display(), p.shown_descendants(w)); }

// A shown window of exactly this size, below w.
inline Window shown_of_size(probe::Probe& p, Window w, int width, int height) {
  for (Window k : p.shown_descendants(w)) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(p.display(), k, &a) && a.width == width && a.height == height) return k;
  }
  return 0;
}

// An editor window shown below the frame at this size and its system-menu
// button, the small square at its top left; each 0 when it did not show in
// time.
struct SystemMenuButton {
  Window window = 0, button = 0;
};
inline SystemMenuButton wait_system_menu_button(probe::Probe& p, int width, int height,
                                                std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  SystemMenuButton out;
  const Window frame = p.frame(limit);
  if (!xtest::eventually([&] { return (out.window = shown_of_size(p, frame, width, height)) != 0; }, limit)) return out;
  for (Window k : p.shown_descendants(out.window)) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(p.display(), k, &a) && a.x < 30 && a.y < 30 && a.width < 30 && a.width == a.height)
      return {out.window, k};
  }
  return out;
}

// Clicks the middle of w; false when w is gone or the click did not go.
inline bool click_middle(probe::Probe& p, Window w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(p.display(), w, &a) && p.server().click(w, a.width / 2, a.height / 2);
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

// The cursor font's glyphs by name, each at its shape number (its mask is
// the next glyph).
inline constexpr const char* kCursorGlyphNames[] = {"X_cursor",
                                                    "arrow",
                                                    "based_arrow_down",
                                                    "based_arrow_up",
                                                    "boat",
                                                    "bogosity",
                                                    "bottom_left_corner",
                                                    "bottom_right_corner",
                                                    "bottom_side",
                                                    "bottom_tee",
                                                    "box_spiral",
                                                    "center_ptr",
                                                    "circle",
                                                    "clock",
                                                    "coffee_mug",
                                                    "cross",
                                                    "cross_reverse",
                                                    "crosshair",
                                                    "diamond_cross",
                                                    "dot",
                                                    "dotbox",
                                                    "double_arrow",
                                                    "draft_large",
                                                    "draft_small",
                                                    "draped_box",
                                                    "exchange",
                                                    "fleur",
                                                    "gobbler",
                                                    "gumby",
                                                    "hand1",
                                                    "hand2",
                                                    "heart",
                                                    "icon",
                                                    "iron_cross",
                                                    "left_ptr",
                                                    "left_side",
                                                    "left_tee",
                                                    "leftbutton",
                                                    "ll_angle",
                                                    "lr_angle",
                                                    "man",
                                                    "middlebutton",
                                                    "mouse",
                                                    "pencil",
                                                    "pirate",
                                                    "plus",
                                                    "question_arrow",
                                                    "right_ptr",
                                                    "right_side",
                                                    "right_tee",
                                                    "rightbutton",
                                                    "rtl_logo",
                                                    "sailboat",
                                                    "sb_down_arrow",
                                                    "sb_h_double_arrow",
                                                    "sb_left_arrow",
                                                    "sb_right_arrow",
                                                    "sb_up_arrow",
                                                    "sb_v_double_arrow",
                                                    "shuttle",
                                                    "sizing",
                                                    "spider",
                                                    "spraycan",
                                                    "star",
                                                    "target",
                                                    "tcross",
                                                    "top_left_arrow",
                                                    "top_left_corner",
                                                    "top_right_corner",
                                                    "top_side",
                                                    "top_tee",
                                                    "trek",
                                                    "ul_angle",
                                                    "umbrella",
                                                    "ur_angle",
                                                    "watch",
                                                    "xterm"};

// Whether the server has XFIXES, which shows the pointer's image.
inline bool has_xfixes(Display* d) {
  int event_base = 0, error_base = 0;
  return XFixesQueryExtension(d, &event_base, &error_base);
}

// A pointer as XFixes shows it: size, hot spot and ARGB pixels.
struct PointerImage {
  unsigned width = 0, height = 0, xhot = 0, yhot = 0;
  std::vector<unsigned long> px;
  bool operator==(const PointerImage&) const = default;
};

inline PointerImage pointer_image_of(const XFixesCursorImage& im) {
  PointerImage out{im.width, im.height, im.xhot, im.yhot, {}};
  out.px.assign(im.pixels, im.pixels + static_cast<size_t>(im.width) * im.height);
  return out;
}

// Each glyph of the cursor font as a plain glyph cursor shows it (black on
// white, no theme), read back on a server of its own so that the display
// under test is not disturbed. Built once per test program.
inline const std::vector<std::pair<std::string, PointerImage>>& cursor_glyph_images() {
  static const auto images = [] {
    std::vector<std::pair<std::string, PointerImage>> out;
    std::string why;
    auto server = xtest::XvfbServer::start({}, &why);
    if (!server) {
      ADD_FAILURE() << "no reference server for the cursor glyphs: " << why;
      return out;
    }
    Display* d = server->display();
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 64, 64, 0, 0, 0);
    XMapRaised(d, w);
    XSync(d, False);
    if (!xtest::eventually([&] {
          XWindowAttributes a{};
          return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
        })) {
      ADD_FAILURE() << "the reference window never showed";
      return out;
    }
    XWarpPointer(d, kXNone, w, 0, 0, 0, 0, 32, 32);
    // Loaded by name, not through the font-cursor call: only that call
    // consults a cursor theme, and the glyphs themselves are wanted here.
    const Font font = XLoadFont(d, "cursor");
    XColor black{}, white{};
    white.red = white.green = white.blue = 0xFFFF;
    unsigned long last_serial = 0;
    for (unsigned i = 0; i < std::size(kCursorGlyphNames); ++i) {
      const unsigned shape = 2 * i;
      const Cursor c = XCreateGlyphCursor(d, font, font, shape, shape + 1, &black, &white);
      XDefineCursor(d, w, c);
      XSync(d, False);
      PointerImage image;
      xtest::eventually([&] {
        XFixesCursorImage* im = XFixesGetCursorImage(d);
        if (!im) return false;
        const bool fresh = im->cursor_serial != last_serial;
        if (fresh) {
          last_serial = im->cursor_serial;
          image = pointer_image_of(*im);
        }
        XFree(im);
        return fresh;
      });
      XFreeCursor(d, c);
      out.emplace_back(kCursorGlyphNames[i], std::move(image));
    }
    XUnloadFont(d, font);
    return out;
  }();
  return images;
}

// The name of the shown pointer ("" when it is none of the cursor font's
// glyphs). A cursor theme names the cursors it draws, so two glyphs with
// one image still differ; without a theme a font cursor has no name and is
// known by its image, matched against the font's own glyphs.
inline std::string pointer_name(Display* d) {
  XFixesCursorImage* im = XFixesGetCursorImage(d);
  if (!im) return {};
  std::string name = im->name ? im->name : "";
  const PointerImage shown = pointer_image_of(*im);
  XFree(im);
  if (!name.empty()) return name;
  for (const auto& [glyph, image] : cursor_glyph_images())
    if (image == shown) return glyph;
  return {};
}

// Pixels unlike white paper in the box x0..x1, y0..y1 of w; -1 when it
// cannot be read.
inline int ink_in_box(Display* d, Window w, int x0, int y0, int x1, int y1) {
  const xtest::Image im = xtest::read_image(d, w, x0, y0, x1 - x0, y1 - y0);
  if (!im) return -1;
  int n = 0;
  for (int y = 0; y < y1 - y0; ++y)
    for (int x = 0; x < x1 - x0; ++x) n += (XGetPixel(im.get(), x, y) & 0xFFFFFF) != 0xFFFFFF;
  return n;
}

// The CLIPBOARD selection as xclip reads it (following INCR) on the
// probe's server, in the target `target` (xclip's own choice when empty);
// "" when xclip has no answer within `seconds`.
inline std::string xclip_clipboard(probe::Probe& p, const std::string& target = "", int seconds = 5) {
  return output_of("DISPLAY=" + p.server().display_name() + " timeout " + std::to_string(seconds) +
                   " xclip -o -selection clipboard" + (target.empty() ? "" : " -t '" + target + "'") + " 2>/dev/null");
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
