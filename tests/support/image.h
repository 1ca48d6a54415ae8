// Reading pixels back from the X server without ending the test program.
//
// The server refuses XGetImage of a window that is not viewable, or of a box
// that reaches past the window or its parent, as a window being laid out
// again by the program under test may for a moment (BadMatch). Xlib's
// default error handler would end the test program on that; these reads
// catch the error and read again until a bound, and only then fail the test
// with a message that names the window, the box and the error.
#pragma once

#include "winsys/xlib.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace xtest {

struct ImageDeleter {
  void operator()(XImage* im) const;
};
// An image read from the server; read its pixels with XGetPixel(im.get(), x, y).
using Image = std::unique_ptr<XImage, ImageDeleter>;

// One read of the box of a window or pixmap, once the server has handled
// everything sent before; null when the server refuses it, with the X
// error's text in *why.
Image try_read_image(Display* d, Drawable w, int x, int y, int width, int height, std::string* why = nullptr);

// The window's attributes, the X error caught (a window that is gone);
// false with the error's text in *why.
bool try_window_attributes(Display* d, Window w, XWindowAttributes* out, std::string* why = nullptr);

// The box, read again until the server gives it or `limit` has passed; then
// a test failure that says why, and null.
Image read_image(Display* d, Drawable w, int x, int y, int width, int height,
                 std::chrono::milliseconds limit = std::chrono::seconds(5));

// The pixels (RGB) of one read of the box, row by row; empty when the read
// fails.
std::vector<unsigned long> box_pixels(Display* d, Drawable w, int x, int y, int width, int height);

// The whole window, its size taken again at each try (a window laid out
// again may have changed it); *attrs, when given, holds the attributes the
// image was read with. Null, with a test failure, after `limit`.
Image read_window(Display* d, Window w, XWindowAttributes* attrs = nullptr,
                  std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace xtest
