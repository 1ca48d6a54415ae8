// Control drawing inside the window system: the bevel geometry and the
// calls that draw on an X drawable with a GC. Private to winsys; the rest
// is ctl_draw.h.
#pragma once

#include "winsys/xlib.h"

#include <cstdint>
#include <vector>

#include "winsys/ctl_draw.h"
#include "winsys/present_x.h"

struct XfSystem;

// The two polylines of a bevel: first pass (upper and left edges), then
// second pass (lower and right); 3 points each, 6 for the wide form.
struct XfBevelPasses {
  std::vector<XPoint> first, second;
};
XfBevelPasses xf_bevel_points(int32_t x, int32_t y, int32_t w, int32_t h, bool wide, int32_t inset);
XfBevelPasses xf_check_box_points(int32_t height, int32_t x, bool wide);
XfBevelPasses xf_radio_points(int32_t height, int32_t x, bool wide);

void xfBevel(XfSystem& xs, Drawable drawable, GC gc, int32_t x, int32_t y, int32_t width, int32_t height,
             unsigned long background, unsigned long light, unsigned long dark, char look, char line_width,
             int32_t inset);
void xfBevelRect(XfSystem& xs, Drawable drawable, GC gc, XfSize size, unsigned long background, unsigned long light,
                 unsigned long dark, char look, char line_width, int32_t inset);
// rect {x, y, width, height} of the control; the box at left x.
void xfBevelCheckBox(XfSystem& xs, Drawable drawable, GC gc, XRectangle rect, unsigned long background,
                     unsigned long light, unsigned long dark, char look, char line_width, int32_t x);
void xfBevelRadio(XfSystem& xs, Drawable drawable, GC gc, XRectangle rect, unsigned long background,
                  unsigned long light, unsigned long dark, char look, char line_width, int32_t x);
void xfDrawFocusFrame(XfSystem& xs, Drawable drawable, XRectangle rect, GC gc, unsigned long pixel, char look);
void xfDrawLabelFocus(XfSystem& xs, Drawable drawable, XRectangle rect, GC gc, unsigned long pixel, const XfFont* font,
                      const char* text, int32_t x, char look);
// x or y 0x7FFFFFFF centres; with keep_end a text wider than the area shows
// its end. y is the base line otherwise.
void xfDrawLabel(XfSystem& xs, Drawable drawable, GC gc, const XfFont* font, const char* text, char mnemonic, int32_t x,
                 int32_t y, int32_t width, int32_t height, bool keep_end, int32_t dx, int32_t dy);
// On a monochrome screen, grey levels stand in for colours (20, 25, 50,
// 70, 75); 100 and any other level draw solid.
void xfSetGreyStipple(XfSystem& xs, GC gc, int32_t level);
