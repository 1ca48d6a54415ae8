// The mouse pointer in the shipped program: the watch a macro puts up goes
// again once the macro is done.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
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
  auto p = probe::start_ready({.source = std::string(probe::kSpinUntil) + R"(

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

)" + probe::quit_on("F12") + "\n" + probe::ready_probe() +
                                         R"(
bind "default-keys" F11 probe-busy
)",
                               .files = {{"a.txt", "a\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  Display* d = p->display();
  ASSERT_TRUE(has_xfixes(d)) << "the server has no XFIXES";
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(d, frame, &a));
  // The pointer over the editor window that has the focus, the editor told
  // of both.
  ASSERT_TRUE(p->keys(frame, {"Right"}));
  ASSERT_TRUE(p->server().xdotool(
      {"mousemove", "--window", std::to_string(frame), std::to_string(a.width / 2), std::to_string(a.height / 3)}));
  ASSERT_TRUE(p->server().xdotool({"mousemove_relative", "--", "3", "2"}));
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
  probe::end_with_key(*p, frame);
}

// The image of a cursor-font glyph: shown over a window of the test's own.
std::vector<unsigned long> glyph_image(Display* d, unsigned glyph) {
  const Cursor c = XCreateFontCursor(d, glyph);
  XSetWindowAttributes at{};
  at.override_redirect = True;
  at.cursor = c;
  const Window w = XCreateWindow(d, DefaultRootWindow(d), 900, 680, 60, 60, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWCursor, &at);
  XMapRaised(d, w);
  XWarpPointer(d, kXNone, w, 0, 0, 0, 0, 30, 30);
  XSync(d, False);
  std::vector<unsigned long> image;
  xtest::eventually([&] { return (image = pointer_image(d)).size() > 2; }, 2s);
  XDestroyWindow(d, w);
  XFreeCursor(d, c);
  XSync(d, False);
  return image;
}

// A probe that notes "ready" and leaves on F12: the test does the rest.
const std::string kReadyThenF12Leaves = "\n" + probe::quit_on("F12") + "\n" + probe::ready_probe();

// Over the text of the editor window that has the focus the pointer is the
// I-beam.
TEST(ProbePointer, TheTextOfTheFocusedEditorWindowShowsTheIBeam) {
  auto p = probe::start_ready({.source = kReadyThenF12Leaves, .files = {{"a.txt", "a\n"}}, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  Display* d = p->display();
  ASSERT_TRUE(has_xfixes(d)) << "the server has no XFIXES";
  const std::vector<unsigned long> ibeam = glyph_image(d, XC_xterm);
  ASSERT_GT(ibeam.size(), 2u);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"Right"}));  // the editor window has the focus
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(d, frame, &a));
  ASSERT_TRUE(p->server().xdotool(
      {"mousemove", "--window", std::to_string(frame), std::to_string(a.width / 2), std::to_string(a.height / 3)}));
  ASSERT_TRUE(p->server().xdotool({"mousemove_relative", "--", "3", "2"}));
  EXPECT_TRUE(xtest::eventually([&] { return pointer_image(d) == ibeam; }, 5s)) << "the I-beam over the text";
  probe::end_with_key(*p, frame);
}

// Everywhere else the window system's own pointer shows: the top-left
// arrow, here over the message line at the frame's bottom.
TEST(ProbePointer, TheFramesBandsShowTheTopLeftArrow) {
  auto p = probe::start_ready({.source = kReadyThenF12Leaves, .files = {{"a.txt", "a\n"}}, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  Display* d = p->display();
  ASSERT_TRUE(has_xfixes(d)) << "the server has no XFIXES";
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(d, frame, &a));
  ASSERT_TRUE(p->server().xdotool(
      {"mousemove", "--window", std::to_string(frame), std::to_string(a.width / 2), std::to_string(a.height - 4)}));
  ASSERT_TRUE(p->server().xdotool({"mousemove_relative", "--", "3", "0"}));
  std::string shown;
  EXPECT_TRUE(xtest::eventually([&] { return (shown = pointer_name(d)) == "top_left_arrow"; }, 5s))
      << "over the message line: " << shown;
  probe::end_with_key(*p, frame);
}

// A form's mouse-pointer property takes effect under the pointer: 255 is
// the program's own pointer (the pen, 16x16 with its hot spot at 1,14),
// which stays while the pointer moves over the form; the others are the
// window system's pointers (3 the I-beam). The form opens under the
// pointer; F5 sets the pen, F6 only answers (the editor has handled what
// came before it), F8 the I-beam.
TEST(ProbePointer, AFormsCustomPointerIsThePenAndTheOthersSystemPointers) {
  auto p = probe::start_ready({.source = R"(
global form = "0"

)" + probe::quit_on("F12") + R"(
proc probe-pen()
  push_var $form
  push_const "255"
  property_set_handle "mouse-pointer", 0
  push_const "pen"
  push_var $form
  property_get_handle "mouse-pointer", 0
  call_link 2, note
  return
end

global synced = "0"
)" + probe::count_proc("probe-sync", "synced", "synced") +
                                         R"(
proc probe-ibeam()
  push_var $form
  push_const "3"
  property_set_handle "mouse-pointer", 0
  push_const "ibeam"
  push_var $form
  property_get_handle "mouse-pointer", 0
  call_link 2, note
  return
end

bind "default-keys" F5 probe-pen
bind "default-keys" F6 probe-sync
bind "default-keys" F8 probe-ibeam

private probe()
)" +
                                         probe::make_form({.caption = "Probe pointer form",
                                                           .x = "4500",
                                                           .y = "4500",
                                                           .maker = "",
                                                           .pixels = false,
                                                           .shown = true}) +
                                         probe::note_ready() + R"(  return
end
)",
                               .files = {{"a.txt", "a\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  Display* d = p->display();
  ASSERT_TRUE(has_xfixes(d)) << "the server has no XFIXES";
  const Window form = p->wait_window("Probe pointer form", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  // The pointer rests where the server put it, the screen's centre: the
  // form was opened under it.
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  ASSERT_TRUE(XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask));
  ASSERT_EQ(child, form) << "the pointer at " << rx << "," << ry << " is not over the form";
  struct Shape {
    unsigned w = 0, h = 0, xhot = 0, yhot = 0;
    std::string name;
  } shown;
  auto read = [&] {
    XFixesCursorImage* im = XFixesGetCursorImage(d);
    if (!im) return false;
    shown = {im->width, im->height, im->xhot, im->yhot, im->name ? im->name : ""};
    XFree(im);
    return true;
  };
  auto describe = [&] {
    return std::to_string(shown.w) + "x" + std::to_string(shown.h) + " at " + std::to_string(shown.xhot) + "," +
           std::to_string(shown.yhot) + " '" + shown.name + "'";
  };
  auto pen = [&] { return read() && shown.w == 16 && shown.h == 16 && shown.xhot == 1 && shown.yhot == 14; };
  const Window frame = p->frame();
  ASSERT_TRUE(p->keys(frame, {"F5"}));
  ASSERT_TRUE(p->wait_note("pen")) << p->notes();
  EXPECT_EQ(p->note("pen"), "255");
  EXPECT_TRUE(xtest::eventually(pen, 5s)) << "the pen over the form: " << describe();
  // The pointer moves over the form; once the editor has handled the
  // moves (a key after them has been answered), the pen is still shown.
  XWindowAttributes fa{};
  ASSERT_TRUE(XGetWindowAttributes(d, form, &fa));
  for (int step = 1; step <= 3; ++step)
    ASSERT_TRUE(p->server().move_pointer(form, fa.width / 2 + 7 * step, fa.height / 2 + 5 * step));
  ASSERT_TRUE(p->keys(frame, {"F6"}));
  ASSERT_EQ(p->wait_note("synced"), "1") << p->notes();
  ASSERT_TRUE(XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask));
  ASSERT_EQ(child, form) << "the pointer left the form";
  EXPECT_TRUE(xtest::eventually(pen, 5s)) << "the pen after the pointer moved: " << describe();
  EXPECT_NE(shown.name, "question_arrow") << describe();
  ASSERT_TRUE(p->keys(frame, {"F8"}));
  ASSERT_TRUE(p->wait_note("ibeam")) << p->notes();
  EXPECT_EQ(p->note("ibeam"), "3");
  std::string ibeam;
  EXPECT_TRUE(xtest::eventually([&] { return (ibeam = pointer_name(d)) == "xterm"; }, 5s))
      << "the I-beam over the form: " << ibeam;
  probe::end_with_key(*p, frame);
}

}  // namespace

namespace {

// The pointer moved over a form without controls leaves the editor
// answering: a key still runs its binding.
TEST(ProbePointer, MovingOverAFormLeavesTheEditorAnswering) {
  auto p = probe::start_ready({.source = "\n" + probe::quit_on("F12") + R"(
private probe()
  var form
)" + probe::make_form({.caption = "Probe moving form", .maker = "", .pixels = false, .shown = true}) +
                                         probe::note_ready() + R"(  return
end
)",
                               .files = {{"a.txt", "a\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const Window form = p->wait_window("Probe moving form", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(p->server().xdotool(
        {"mousemove", "--window", std::to_string(form), std::to_string(20 + 15 * i), std::to_string(20 + 10 * i)}));
  const Window frame = p->frame();
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish(20s);
  EXPECT_TRUE(r.ended) << r.describe();
}

}  // namespace

namespace {

// Which line through its centre the black pixels of the shown pointer lie
// along: "w-e", "n-s", "nw-se" or "ne-sw" for a sizing arrow; "" when no
// line stands out (an arrow pointer, a cross) or nothing is shown.
std::string arrow_direction(Display* d) {
  XFixesCursorImage* im = XFixesGetCursorImage(d);
  if (!im) return {};
  const int w = im->width, h = im->height;
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  int along[4] = {};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if ((im->pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] & 0xFFFFFFFFu) !=
          0xFF000000u)
        continue;
      const double fx = x - cx, fy = y - cy;
      along[0] += std::abs(fy) <= 1;
      along[1] += std::abs(fx) <= 1;
      along[2] += std::abs(fx - fy) <= 1.5;
      along[3] += std::abs(fx + fy) <= 1.5;
    }
  XFree(im);
  static const char* const kNames[4] = {"w-e", "n-s", "nw-se", "ne-sw"};
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (along[i] > along[best]) best = i;
  for (int i = 0; i < 4; ++i)
    if (i != best && 2 * along[i] >= along[best]) return {};
  return along[best] >= 8 ? kNames[best] : "";
}

// A form saved and shown again in the designer ("Probe designer pointer",
// in pixels) with a selected command button at 100,100, 120 x 60. F9 sets
// the designer's pointer setting; F12 ends.
const std::string kDesignerPointerProbe =
    "\n" + probe::quit_on("F12") + R"(
proc probe-cross()
  push_const "1"
  int_setting_ext175 1
  pop
  push_const "cross"
  push_const "1"
  call_link 2, note
  return
end

bind "default-keys" F9 probe-cross

private probe()
  var form
  var saved
  var design
  var button
)" + probe::make_form({.caption = "Probe designer pointer", .maker = ""}) +
    probe::show_in_designer("dpform") +
    probe::make_control({.type = "5", .parent = "$design", .box = "100 100 120 60", .var = "button", .maker = ""}) +
    R"(  push_var $button
  push_const "1"
  property_set_handle "selected", 0
  push_const "ready"
  push_var $button
  property_get_handle "design-mode", 0
  call_link 2, note
  return
end
)";

// In the designer the handles of the selected control show the sizing
// pointer of their direction; elsewhere the arrow shows, until the
// designer's pointer setting asks for the cross over the form (a command
// button keeps the arrow).
TEST(ProbePointer, TheDesignersHandlesShowSizingPointersAndItsSettingTheCross) {
  auto p = start({.source = kDesignerPointerProbe});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("ready"), "1") << "the button is in design mode\n" << p->notes();
  Display* d = p->display();
  ASSERT_TRUE(has_xfixes(d)) << "the server has no XFIXES";
  const Window form = p->wait_window("Probe designer pointer", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  const Window button = wait_shown_at(*p, form, 100, 100, 120);
  ASSERT_NE(button, 0u);
  // The form's client origin on the screen, from the button's place in it.
  int ox = 0, oy = 0;
  Window child = 0;
  ASSERT_TRUE(XTranslateCoordinates(d, button, DefaultRootWindow(d), -100, -100, &ox, &oy, &child));
  auto move = [&](int x, int y) { return p->server().move_pointer(DefaultRootWindow(d), ox + x, oy + y); };
  std::string shown;
  auto shows_name = [&](int x, int y, const std::string& name) {
    return move(x, y) && xtest::eventually([&] { return (shown = pointer_name(d)) == name; }, 5s);
  };

  EXPECT_TRUE(shows_name(50, 250, "top_left_arrow")) << "over the form: " << shown;
  EXPECT_TRUE(shows_name(160, 130, "top_left_arrow")) << "inside the button: " << shown;
  struct Handle {
    const char* where;
    int x, y;
    const char* direction;
  };
  const Handle handles[] = {
      {"top left", 101, 101, "nw-se"},     {"top", 160, 101, "n-s"},
      {"top right", 218, 101, "ne-sw"},    {"right", 218, 130, "w-e"},
      {"bottom right", 218, 158, "nw-se"}, {"bottom", 160, 158, "n-s"},
      {"bottom left", 101, 158, "ne-sw"},  {"left", 101, 130, "w-e"},
  };
  for (const Handle& h : handles) {
    SCOPED_TRACE(h.where);
    ASSERT_TRUE(shows_name(160, 130, "top_left_arrow")) << shown;
    ASSERT_TRUE(move(h.x, h.y));
    std::string direction;
    EXPECT_TRUE(xtest::eventually([&] { return (direction = arrow_direction(d)) == h.direction; }, 5s))
        << "the pointer shows '" << direction << "' (" << pointer_name(d) << ")";
  }

  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  ASSERT_TRUE(p->wait_note("cross")) << p->notes();
  EXPECT_TRUE(shows_name(50, 250, "crosshair")) << "over the form: " << shown;
  EXPECT_TRUE(shows_name(160, 130, "top_left_arrow")) << "inside the button: " << shown;
  EXPECT_TRUE(shows_name(51, 251, "crosshair")) << "over the form again: " << shown;
  probe::end_with_key(*p, p->frame());
}

// Option P: a character typed into the editor window while the pointer
// lies over its text puts the plain arrow back; with P off the I-beam
// stays. F9 sets P.
TEST(ProbePointer, TypingWithOptionPPutsThePlainArrowBack) {
  auto p = probe::start_ready({.source = "\n" + probe::quit_on("F12") + R"(
proc probe-p()
  push_const "P"
  push_const "1"
  editor_option 2
  pop
  push_const "p"
  push_const "P"
  editor_option 1
  call_link 2, note
  return
end

bind "default-keys" F9 probe-p

private probe()
  push_const "p-before"
  push_const "P"
  editor_option 1
  call_link 2, note
)" + probe::note_ready() + R"(  return
end
)",
                               .files = {{"a.txt", "a\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->note("p-before"), "0") << p->notes();
  Display* d = p->display();
  ASSERT_TRUE(has_xfixes(d)) << "the server has no XFIXES";
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"Right"}));  // the editor window has the focus
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(d, frame, &a));
  auto over_text = [&](int dx) { return p->server().move_pointer(frame, a.width / 2 + dx, a.height / 3); };
  std::string shown;
  ASSERT_TRUE(over_text(0));
  ASSERT_TRUE(over_text(3));
  ASSERT_TRUE(xtest::eventually([&] { return (shown = pointer_name(d)) == "xterm"; }, 5s)) << shown;
  ASSERT_TRUE(p->keys(frame, {"x"}));
  ASSERT_TRUE(p->server().sync(frame));
  EXPECT_EQ(pointer_name(d), "xterm") << "typing with P off";

  ASSERT_TRUE(p->keys(frame, {"F9"}));
  ASSERT_EQ(p->wait_note("p"), "8") << p->notes();
  ASSERT_TRUE(over_text(6));
  ASSERT_TRUE(xtest::eventually([&] { return (shown = pointer_name(d)) == "xterm"; }, 5s)) << shown;
  ASSERT_TRUE(p->keys(frame, {"y"}));
  EXPECT_TRUE(xtest::eventually([&] { return (shown = pointer_name(d)) == "top_left_arrow"; }, 5s))
      << "typing with P on: " << shown;
  // Leaving asks about the typed text: it is not kept.
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const Window leaving = p->wait_window("Leaving");
  ASSERT_NE(leaving, 0u) << testing::PrintToString(p->shown_titles());
  ASSERT_TRUE(p->keys(leaving, {"n"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

}  // namespace

namespace {

// While a message box is up its owner's frame is disabled: over the frame
// the pointer is the disabled pointer (system pointer 13: 32 x 32 or, on
// a server that shows no larger, 16 x 16, its hot spot in the middle),
// over the box the arrow; once the box is answered the text shows the
// I-beam again.
TEST(ProbePointer, AMessageBoxShowsTheDisabledPointerOverTheFrameAndTheArrowOverItself) {
  auto p = probe::start_ready({.source = std::string(kReadyThenF12Leaves) + R"(
proc probe-box()
  push_const "The frame waits for this box."
  push_const "Probe box"
  push_const "0"
  message_box 3
  push_const "answered"
  push_var $rc
  call_link 2, note
  return
end

bind "default-keys" F11 probe-box
)",
                               .files = {{"a.txt", "a\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  Display* d = p->display();
  ASSERT_TRUE(has_xfixes(d)) << "the server has no XFIXES";
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"Right"}));  // the editor window has the focus
  // Over the text, near the frame's top left: the box, in the middle of
  // the screen, leaves that place free.
  auto over_text = [&](int step) {
    return p->server().xdotool(
        {"mousemove", "--window", std::to_string(frame), std::to_string(60 + step), std::to_string(70 + step)});
  };
  ASSERT_TRUE(over_text(0));
  std::string shown;
  ASSERT_TRUE(xtest::eventually([&] { return (shown = pointer_name(d)) == "xterm"; }, 5s))
      << "the I-beam over the text: " << shown;
  ASSERT_TRUE(p->keys(frame, {"F11"}));
  const Window box = p->wait_window("Probe box", 5s);
  ASSERT_NE(box, 0u) << testing::PrintToString(p->shown_titles());
  ASSERT_TRUE(p->server().sync(p->frame()));
  unsigned w = 0, h = 0, xhot = 0, yhot = 0;
  auto disabled = [&] {
    XFixesCursorImage* im = XFixesGetCursorImage(d);
    if (!im) return false;
    w = im->width, h = im->height, xhot = im->xhot, yhot = im->yhot;
    XFree(im);
    return w == h && (w == 32 || w == 16) && xhot == w / 2 - 1 && yhot == h / 2 - 1;
  };
  // The pointer stays where it was when the box came up, then moves.
  EXPECT_TRUE(xtest::eventually(disabled, 5s)) << "where the pointer rests: " << w << "x" << h << " at " << xhot << ","
                                               << yhot << " '" << pointer_name(d) << "'";
  ASSERT_TRUE(over_text(5));
  EXPECT_TRUE(xtest::eventually(disabled, 5s)) << "over the disabled frame: " << w << "x" << h << " at " << xhot << ","
                                               << yhot << " '" << pointer_name(d) << "'";
  XWindowAttributes b{};
  ASSERT_TRUE(XGetWindowAttributes(d, box, &b));
  ASSERT_TRUE(p->server().xdotool({"mousemove", "--window", std::to_string(box), "8", "8"}));
  EXPECT_TRUE(xtest::eventually([&] { return (shown = pointer_name(d)) == "top_left_arrow"; }, 5s))
      << "over the box: " << shown;
  ASSERT_TRUE(p->keys(box, {"Return"}));
  ASSERT_TRUE(p->wait_note("answered")) << p->notes();
  // The window manager's focus goes back to the frame.
  ASSERT_TRUE(p->server().focus(frame));
  ASSERT_TRUE(over_text(10));
  EXPECT_TRUE(xtest::eventually([&] { return (shown = pointer_name(d)) == "xterm"; }, 5s))
      << "the I-beam over the text again: " << shown;
  probe::end_with_key(*p, frame);
}

}  // namespace
