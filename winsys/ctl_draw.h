// Control drawing: push buttons, check boxes, radio buttons, their labels
// and focus marks, and the three-dimensional borders of frames, scroll
// bars, menus and forms. The button procedures decide when and in which
// look to paint; this file paints.
//
// Looks: 'o' raised, 'i' sunken, anything else flat. Line width 'w' two
// pixels (outer and inner line), else one. Bevel colours: raised draws the
// upper and left edges light and the lower and right dark; sunken the
// other way round; flat both in the background.
#pragma once

#include <cstdint>

#include "winsys/present.h"
#include "winsys/window_rec.h"

struct XfSize {
  int32_t width, height;
};

void xfDraw3DBorder(PresentSpace* ps, int32_t x, int32_t y, int32_t width, int32_t height, int32_t thickness,
                    unsigned long light, unsigned long dark);
void xfDraw3DBorderColor(PresentSpace* ps, int32_t x, int32_t y, int32_t width, int32_t height, int32_t thickness,
                         uint32_t light_bgr, uint32_t dark_bgr);
// Paints the face of a button window in its look ('p' pressed).
void xfPaintButtonFace(XfSystem& xs, XfWindow* window, XfWindow* source, char look);
// A one-pixel line in a colour (0x00BBGGRR); on a monochrome screen a grey level below 100 draws black through its
// stipple over white instead, so that shades stay apart.
void xfGreyLine(PresentSpace* ps, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t bgr, int32_t level);
