// The mouse pointer in the shipped program: the watch a macro puts up goes
// again once the macro is done.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

// The pointer's image as the server shows it: its size and pixels.
std::vector<unsigned long> pointer_image(Display* d) {
  XFixesCursorImage* im = XFixesGetCursorImage(d);
  if (!im) return {};
  std::vector<unsigned long> out{im->width, im->height};
  out.insert(out.end(), im->pixels, im->pixels + static_cast<size_t>(im->width) * im->height);
  XFree(im);
  return out;
}

// F11 runs a macro that puts up the watch and works until the test lets it
// go; the watch shows meanwhile, and after the macro the pointer is what
// it was before.
TEST(ProbePointer, TheWatchOfAMacroGoesWhenTheMacroIsDone) {
  auto p = start({.source = R"(
private spin-until(file)
wait:
  push_var $file
  push_const "B"
  file_date 2
  pop
  push_var $rc
  push_const "0"
  num_ne
  jump_if_true @wait
  return
end

proc probe-busy()
  push_const "11"
  set_mouse_pointer
  push_const "watch"
  push_const "1"
  call_link 2, note
  push_const "done"
  call_link 1, spin-until
  push_const "over"
  push_const "1"
  call_link 2, note
  return
end

proc probe-quit()
  exit 0
  return
end

private probe()
  push_const "ready"
  push_const "1"
  call_link 2, note
  return
end

bind "default-keys" F11 probe-busy
bind "default-keys" F12 probe-quit
)",
                  .files = {{"a.txt", "a\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
  Display* d = p->display();
  int event_base = 0, error_base = 0;
  ASSERT_TRUE(XFixesQueryExtension(d, &event_base, &error_base)) << "the server has no XFIXES";
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(d, frame, &a));
  // The pointer over the editor window, the editor told of it.
  ASSERT_TRUE(p->server().xdotool(
      {"mousemove", "--window", std::to_string(frame), std::to_string(a.width / 2), std::to_string(a.height / 3)}));
  ASSERT_TRUE(p->server().sync(frame));
  const std::vector<unsigned long> before = pointer_image(d);
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(p->keys(frame, {"F11"}));
  ASSERT_TRUE(p->wait_note("watch")) << p->notes();
  std::vector<unsigned long> watch;
  EXPECT_TRUE(xtest::eventually([&] { return (watch = pointer_image(d)) != before; }, 5s))
      << "the watch shows while the macro works";
  std::ofstream(p->path("done")) << "done";
  ASSERT_TRUE(p->wait_note("over")) << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return pointer_image(d) == before; }, 5s)) << "the pointer of before comes back";
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

}  // namespace
