/*
 * Implements the display's drawing surface on a window-system window, plus a free helper that
 * draws one frame of a picture strip. Each drawing, measuring or metrics call builds a scoped
 * Context that takes the window's drawing context with the chosen font and releases it on return.
 * With a null window or a failed acquire, drawing does nothing and metrics fall back to a 1x1
 * fixed-pitch cell. Caret calls go straight to the window and are gated by has_caret_, which
 * caret_create sets and caret_destroy clears. use_fallback_font points font_ at a member font, so
 * every later context selects it.
 */
#include "display/winsys_surface.h"

#include <algorithm>
#include <cstdlib>

#include "display/picture_frame.h"
#include "display/text_display.h"
#include "winsys/bitmap_file.h"
#include "winsys/caret.h"
#include "winsys/colours.h"
#include "winsys/ctl_draw.h"
#include "winsys/draw.h"
#include "winsys/focus.h"
#include "winsys/winapi.h"
#include "winsys/winquery.h"
#include "winsys/winsys_state.h"

namespace {

// A drawing context on the window with the display's font, closed on scope exit.
class Context {
 public:
  // ok_ is set only when there is a window and WinGetPS succeeds; a null font leaves the context's
  // default font selected.
  Context(XfWindow* window, const FontAttrs* font) {
    ok_ = window && WinGetPS(&ctx_, window) != nullptr;
    if (ok_ && font) WinSelectFont(nullptr, &ctx_, font);
  }
  // Releases only a context that was actually acquired, so a failed constructor never leads to a
  // stray release.
  ~Context() {
    if (ok_) WinReleasePS(&ctx_);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  explicit operator bool() const { return ok_; }
  DrawContext* get() { return &ctx_; }

 private:
  DrawContext ctx_{};
  bool ok_ = false;
};

// Flags for WinExtTextOut: fill the box with the background colour, and clip glyphs to that box.
constexpr uint32_t kExtOpaque = 1, kExtClip = 2;
constexpr int32_t kPenSolid = 0;

}  // namespace

WinsysSurface::~WinsysSurface() {
  if (has_caret_) caret_destroy();
}

SurfaceMetrics WinsysSurface::metrics() {
  Context c(window_, font_);
  if (!c) return {1, 1, true, false};
  FontMetrics m{};
  WinQueryFontMetrics(c.get(), &m);
  // Negative font measurements are clamped to 0 so callers never receive negative cell sizes.
  const int32_t height = std::max(m.height, 0);
  const int32_t width = std::max(m.avg_width, 0);
  const XfScreenMetrics sm = xf_screen_metrics(xf_of(window_));
  // The last field is set only for an italic font whose overhang is positive; an upright font or a
  // zero overhang gives false.
  SurfaceMetrics out{height, width, !m.variable_pitch, m.italic != 0 && m.overhang > 0};
  // The program's twips per pixel are the dialog factors.
  if (sm.dialog_x > 0) out.twips_x = sm.dialog_x;
  if (sm.dialog_y > 0) out.twips_y = sm.dialog_y;
  return out;
}

void WinsysSurface::char_widths(uint32_t out[256]) {
  // Zero-initialised, so when no context opens every width comes out as 0 rather than garbage.
  int32_t table[256] = {};
  Context c(window_, font_);
  if (c) WinQueryCharWidths(c.get(), table);
  for (int i = 0; i < 256; ++i) out[i] = static_cast<uint32_t>(std::max(table[i], 0));
}

void WinsysSurface::draw_text(int32_t x, int32_t y, std::string_view text, uint32_t fg, uint32_t bg, int32_t left,
                              int32_t top, int32_t right, int32_t bottom, bool opaque) {
  Context c(window_, font_);
  if (!c) return;
  WinSetTextColor(c.get(), fg);
  WinSetBkColor(c.get(), bg);
  // The box is filled either way: a run replaces whatever was drawn in its
  // cells. When lines are taller than the font (opaque), the box the display
  // passes spans the whole line, so the gap under the glyphs is filled too.
  (void)opaque;
  const WinRect box{left, top, right, bottom};
  WinExtTextOut(c.get(), x, y, kExtOpaque | kExtClip, &box, text.data(), static_cast<int32_t>(text.size()), nullptr);
}

void WinsysSurface::fill_rect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
  // Empty or inverted rectangles return before a context is opened, so nothing is acquired for
  // them.
  if (right <= left || bottom <= top) return;
  Context c(window_, font_);
  if (!c) return;
  Brush brush{};
  WinMakeSolidBrush(&brush, colour);
  const WinRect r{left, top, right, bottom};
  WinFillRect(c.get(), &r, &brush);
}

void WinsysSurface::line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  Context c(window_, font_);
  if (!c) return;
  // Any grey level other than the default 100 is drawn through xfGreyLine with that level,
  // bypassing the pen path below.
  if (grey_ != 100) {
    xfGreyLine(c.get()->state->ps, x0, y0, x1, y1, colour, grey_);
    return;
  }
  Pen pen{};
  WinMakePen(&pen, kPenSolid, 1, colour);
  WinSelectPen(nullptr, c.get(), &pen);
  const XfPoint points[2] = {{x0, y0}, {x1, y1}};
  WinPolyline(c.get(), points, 2);
}

bool WinsysSurface::has_focus() { return window_ && xfHasFocus(window_); }

void WinsysSurface::caret_create(int32_t width, int32_t height, int shape) {
  if (!window_) return;
  WinCreateCaret(window_, width, height, static_cast<uint32_t>(shape));
  has_caret_ = true;
}

void WinsysSurface::caret_move(int32_t x, int32_t y) {
  if (window_ && has_caret_) WinSetCaretPos(window_, x, y);
}

void WinsysSurface::caret_show() {
  if (window_ && has_caret_) WinShowCaret(window_);
}

void WinsysSurface::caret_hide() {
  if (window_ && has_caret_) WinHideCaret(window_);
}

void WinsysSurface::caret_destroy() {
  if (window_ && has_caret_) WinDestroyCaret(window_);
  // Cleared even when the window is null, so the destructor does not try to destroy the caret a
  // second time.
  has_caret_ = false;
}

int32_t WinsysSurface::client_width() {
  XfRectLBRT r{};
  // Without a window the width is 0; client_height does the same.
  if (!window_) return 0;
  xfQueryWindowRect(window_, &r);
  return r.right - r.left;
}

int32_t WinsysSurface::client_height() {
  XfRectLBRT r{};
  if (!window_) return 0;
  xfQueryWindowRect(window_, &r);
  return r.bottom - r.top;
}

void WinsysSurface::frame_rect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
  if (right <= left || bottom <= top) return;
  Context c(window_, font_);
  if (!c) return;
  Pen pen{};
  WinMakePen(&pen, kPenSolid, 1, colour);
  WinSelectPen(nullptr, c.get(), &pen);
  // The closed outline runs through right-1 and bottom-1 because right and bottom are exclusive:
  // left 0, right 10 draws pixel columns 0 to 9.
  const XfPoint points[5] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
  WinPolyline(c.get(), points, 5);
}

uint32_t WinsysSurface::sys_colour(int32_t index) { return WinQuerySysColor(xf_of(window_), index); }

bool WinsysSurface::use_fallback_font() {
  FontRequest request{};
  WinMakeFontRequest(&request, "System Proportional", 100, 400, 0);
  // On failure font_ keeps its previous font and the caller gets false.
  if (!WinCreateFont(xf_of(window_), &fallback_, &request)) return false;
  font_ = &fallback_;
  return true;
}

void WinsysSurface::draw_xf_picture(const XfPicture* picture, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!picture || width <= 0 || height <= 0) return;
  Context c(window_, font_);
  if (!c) return;
  xfDrawPictureStencilled(c.get(), picture, x, y, width, height);
}

void disp_draw_picture_frame(DrawContext* context, const XfPicture* picture, int32_t x, int32_t y, int32_t width,
                             int32_t height, int32_t source, int32_t source_y, int32_t source_width,
                             int32_t source_height, int32_t frames) {
  if (!context || !picture) return;
  const DispRect s = disp_picture_frame_source(xfPictureWidth(picture), xfPictureHeight(picture), source, source_y,
                                               source_width, source_height, frames);
  const int32_t sw = s.right - s.left, sh = s.bottom - s.top;
  // An empty source rectangle from disp_picture_frame_source, for example a frame outside the
  // strip, draws nothing.
  if (sw <= 0 || sh <= 0) return;
  // A non-positive target size draws the frame unscaled, at its source size.
  if (width <= 0 || height <= 0) width = sw, height = sh;
  xfDrawPicture(context, picture, x, y, width, height, s.left, s.top, sw, sh, 0);
}
