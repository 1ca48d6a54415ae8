// The reads that fail a test; the single tries are in xvfb.cpp, which the
// benchmarks build without gtest. gtest comes before Xlib, whose macros
// (None, Bool) break gtest's names.
#include <gtest/gtest.h>

#include "tests/support/image.h"

#include <cstdio>
#include <thread>

namespace xtest {

namespace {

using Clock = std::chrono::steady_clock;

std::string hex(unsigned long id) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", id);
  return buf;
}

}  // namespace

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
    if (try_window_attributes(d, w, &a, &why)) {
      if (Image im = try_read_image(d, w, 0, 0, a.width, a.height, &why)) {
        if (attrs) *attrs = a;
        return im;
      }
    }
    if (Clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ADD_FAILURE() << "the pixels of window " << hex(w) << " (" << a.width << " x " << a.height
                << ") could not be read for " << limit.count() << " ms: " << why;
  return nullptr;
}

}  // namespace xtest
