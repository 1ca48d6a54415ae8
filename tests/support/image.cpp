// gtest before Xlib: Xlib's macros (None, Bool) break gtest's names.
#include <gtest/gtest.h>

#include "tests/support/image.h"

#include <X11/Xutil.h>

#include <cstdio>
#include <thread>

namespace xtest {

namespace {

using Clock = std::chrono::steady_clock;

// The error handler is the process's; the code lands in the thread that
// made the request.
thread_local int t_error = 0;

int note_error(Display*, XErrorEvent* e) {
  t_error = e->error_code;
  return 0;
}

std::string error_text(Display* d, int code) {
  char text[160] = "";
  XGetErrorText(d, code, text, sizeof text);
  return text;
}

std::string hex(unsigned long id) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", id);
  return buf;
}

}  // namespace

void ImageDeleter::operator()(XImage* im) const {
  if (im) XDestroyImage(im);
}

Image try_read_image(Display* d, Drawable w, int x, int y, int width, int height, std::string* why) {
  if (width <= 0 || height <= 0) {
    if (why) *why = "an empty box";
    return nullptr;
  }
  // Errors of earlier requests go to whoever handled them before.
  XSync(d, False);
  t_error = 0;
  auto old = XSetErrorHandler(note_error);
  XImage* im = XGetImage(d, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  XSetErrorHandler(old);
  if (!im && why) *why = t_error ? error_text(d, t_error) : "no image";
  return Image(im);
}

Image read_image(Display* d, Drawable w, int x, int y, int width, int height, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  std::string why;
  for (;;) {
    if (Image im = try_read_image(d, w, x, y, width, height, &why)) return im;
    if (Clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "the pixels of window " << hex(w) << " at (" << x << ", " << y << "), " << width << " x " << height
                << ", could not be read for " << limit.count() << " ms: " << why;
  return nullptr;
}

Image read_window(Display* d, Window w, XWindowAttributes* attrs, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  std::string why;
  XWindowAttributes a{};
  for (;;) {
    // The attributes are a round trip of their own: a window that is gone
    // fails here, not in XGetImage.
    XSync(d, False);
    t_error = 0;
    auto old = XSetErrorHandler(note_error);
    const bool known = XGetWindowAttributes(d, w, &a);
    XSetErrorHandler(old);
    if (!known) {
      why = t_error ? error_text(d, t_error) : "no attributes";
    } else if (Image im = try_read_image(d, w, 0, 0, a.width, a.height, &why)) {
      if (attrs) *attrs = a;
      return im;
    }
    if (Clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "the pixels of window " << hex(w) << " (" << a.width << " x " << a.height
                << ") could not be read for " << limit.count() << " ms: " << why;
  return nullptr;
}

}  // namespace xtest
