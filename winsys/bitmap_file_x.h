// Pictures inside the window system: an X image and its mask, and the
// calls that take Xlib's types. Private to winsys; the rest is
// bitmap_file.h.
#pragma once

#include "winsys/xlib.h"

#include <cstddef>
#include <cstdint>

#include "winsys/bitmap_file.h"

struct XfPicture {
  XImage* image;
  XImage* mask;  // 1 bit per pixel, or none
};

// kind 3: XPM text (data, size); kind 6: XPM data lines (data is char**,
// size the number of lines). 0, -2550 for another kind, -2551 for text
// libXpm refuses, -8.
int xfXpmToPicture(Display* display, XfPicture** out, const void* data, size_t size, int kind);
// A nearest-pixel copy of an image at another size; none on failure.
XImage* xfScaleImage(Display* display, const XImage* image, int32_t width, int32_t height);
