// The screen as the shipped editor measures it at start-up: its size, its
// pixels per inch and the dialog twips per pixel, taken once from the X
// server by the window system and used alike by the forms; the start
// options that reach the window system.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <X11/keysym.h>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

// A form 2880 x 1440 twips (2 x 1 inches) and what the built-ins say of
// the screen.
constexpr const char* kMeasure = R"(
form "probe-inch"
  prop caption "Two inches"
  prop scale-mode 1
  prop left 0
  prop top 0
  prop width 2880
  prop height 1440
end

private probe()
  var form
  push_const "ppi"
  pixels_per_inch
  call_link 2, note
  push_const "width"
  display_width
  call_link 2, note
  push_const "height"
  display_height
  call_link 2, note
  push_const "twips-x"
  twips_per_pixel_x
  call_link 2, note
  push_const "twips-y"
  twips_per_pixel_y
  call_link 2, note
  push_const "elapsed"
  elapsed_ms
  call_link 2, note
  push_object form2:"probe-inch"
  show_form 1
  assign $form
  push_const "shown"
  push_const "1"
  call_link 2, note
  push_const "300"
  push_const "K"
  delay 2
  exit 0
  return
end
)";

struct Screen {
  int dpi, width, height;
};

// At two resolutions and a screen of neither the assumed size: what the
// built-ins report is the server's, and a form laid out in twips takes the
// pixels the same factor gives.
TEST(ProbeMetrics, TheScreenIsMeasuredOnceAtStartUpForFontsAndForms) {
  for (const Screen s : {Screen{75, 800, 600}, Screen{120, 1280, 1024}}) {
    SCOPED_TRACE("dpi " + std::to_string(s.dpi));
    auto p = start({.source = kMeasure, .server = {.width = s.width, .height = s.height, .dpi = s.dpi}});
    ASSERT_TRUE(p);
    const Window form = p->wait_window("Two inches");
    ASSERT_NE(form, 0u) << p->notes();
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(p->display(), form, &a));
    const ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.note("ppi"), std::to_string(s.dpi)) << r.describe();
    EXPECT_EQ(r.note("width"), std::to_string(s.width)) << r.describe();
    EXPECT_EQ(r.note("height"), std::to_string(s.height)) << r.describe();
    const int tx = std::stoi(r.note("twips-x").value_or("0")), ty = std::stoi(r.note("twips-y").value_or("0"));
    // The factors start at 1440 / pixels per inch and only come down when
    // the dialog font's sample texts do not fit.
    EXPECT_GE(tx, 1) << r.describe();
    EXPECT_LE(tx, 1440 / s.dpi) << r.describe();
    EXPECT_GE(ty, 1) << r.describe();
    EXPECT_LE(ty, 1440 / s.dpi) << r.describe();
    // The form's pixels come from the same factors (rounded to the nearest).
    EXPECT_EQ(a.width, (2880 + tx / 2) / tx) << "twips per pixel " << tx;
    EXPECT_EQ(a.height, (1440 + ty / 2) / ty) << "twips per pixel " << ty;
    // The clock counts from start-up.
    const long elapsed = std::stol(r.note("elapsed").value_or("-1"));
    EXPECT_GE(elapsed, 0) << r.describe();
    EXPECT_LT(elapsed, 120000) << r.describe();
  }
}

// A probe that says which of three keys came and leaves.
const std::string kKeys = R"(
)" + probe::ready_probe() +
                          R"(
proc probe-esc()
  push_const "key"
  push_const "ESC"
  call_link 2, note
  exit 0
  return
end

proc probe-backspace()
  push_const "key"
  push_const "BACKSPACE"
  call_link 2, note
  exit 0
  return
end

proc probe-f12()
  push_const "key"
  push_const "F12"
  call_link 2, note
  exit 0
  return
end

bind "default-keys" ESC probe-esc
bind "default-keys" BACKSPACE probe-backspace
bind "default-keys" F12 probe-f12
)";

// Each start option that reaches the window system acts in the shipped
// program: the diagnostics are printed, a key map file retranslates the
// keys (and is listed with the diagnostics on), the platform number picks
// the server's keyboard and the keypad translation follows its option.
TEST(ProbeMetrics, TheWindowSystemsStartOptionsAct) {
  // The key map names keys by the server's keycodes: F11's gives F12.
  constexpr int kF11 = 95;  // Xvfb's keyboard; checked on each server below
  struct Case {
    std::vector<std::string> args;
    const char* press;
    const char* key;       // the key the probe saw
    const char* printed;   // a line of standard output, or null
    const char* unlisted;  // a line that must not be printed, or null
  };
  const Case cases[] = {
      {{"-sui"}, "F12", "F12", "X server vendor=", "Keymap table:"},
      {{"-sui"}, "F12", "F12", "Visual=COLOR", nullptr},
      {{"-supf", "keys.map"}, "F11", "F12", nullptr, "Keymap table:"},
      {{"-sui", "-supf", "keys.map"}, "F11", "F12", "Keymap table:", nullptr},
      // A Sun keyboard's keypad: its keycode 22 is Escape, which Xvfb's
      // keyboard calls BackSpace.
      {{"-suk", "3", "+sup"}, "BackSpace", "ESC", nullptr, "X server vendor="},
      {{"-suk", "3", "-sup"}, "BackSpace", "BACKSPACE", nullptr, nullptr},
      {{"+sup"}, "BackSpace", "BACKSPACE", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    auto p = start({.source = kKeys, .files = {{"keys.map", "F12=" + std::to_string(kF11) + "\n"}}, .args = c.args});
    ASSERT_TRUE(p);
    ASSERT_EQ(XKeysymToKeycode(p->display(), XK_F11), kF11) << "the key map names F11's keycode";
    ASSERT_TRUE(p->wait_note("ready")) << p->notes();
    const Window frame = p->frame();
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(p->keys(frame, {c.press}));
    const ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.note("key"), c.key) << r.describe() << "stdout:\n" << r.out;
    if (c.printed) {
      EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
    }
    if (c.unlisted) {
      EXPECT_EQ(r.out.find(c.unlisted), std::string::npos) << r.out;
    }
  }
}

// The dialog font (the font built-in's id 251, the window system's font
// element 2) set by a macro: the dialog units are measured again in it, and
// a message box shown next lays its text and buttons out in it.
TEST(ProbeMetrics, TheDialogFontReachesMessageBoxesAndTheDialogUnits) {
  struct Shown {
    int twips_before = 0, twips_after = 0, box_width = 0, box_height = 0;
  };
  auto run = [](bool big) {
    Shown s;
    std::string source = R"(
private probe()
  push_const "twips-before"
  twips_per_pixel_x
  call_link 2, note
)";
    if (big) source += "  push_const \"251\"\n  push_const \"Helvetica,24,1\"\n  default_font 2\n  pop\n";
    source += R"(
  push_const "twips-after"
  twips_per_pixel_x
  call_link 2, note
  push_const "A message in the dialog font"
  push_const "Font box"
  push_const "0"
  message_box 3
  exit 0
  return
end
)";
    auto p = start({.source = source});
    if (!p) return s;
    const Window box = p->wait_window("Font box");
    EXPECT_NE(box, 0u) << p->notes();
    XWindowAttributes a{};
    if (box && XGetWindowAttributes(p->display(), box, &a)) s.box_width = a.width, s.box_height = a.height;
    if (box) {
      EXPECT_TRUE(p->keys(box, {"Return"}));
    }
    const ProbeResult r = p->finish();
    EXPECT_TRUE(r.ended) << r.describe();
    s.twips_before = std::stoi(r.note("twips-before").value_or("0"));
    s.twips_after = std::stoi(r.note("twips-after").value_or("0"));
    return s;
  };
  const Shown plain = run(false), big = run(true);
  EXPECT_GT(plain.box_width, 0);
  EXPECT_EQ(plain.twips_after, plain.twips_before);
  EXPECT_LT(big.twips_after, big.twips_before) << "the wider font's sample texts need smaller dialog units";
  EXPECT_GT(big.box_width, plain.box_width + 40) << "the box's text is measured in the 24-point font";
  EXPECT_GT(big.box_height, plain.box_height) << "its rows and buttons are taller";
}

// The MDI title font (the font built-in's id 252, the window system's font
// element 3) set by a macro: the editor window's title bar is laid out
// again in it, so its client area moves down.
TEST(ProbeMetrics, TheMdiTitleFontLaysTheEditorWindowsOut) {
  const ProbeResult r = probe::run_to_end({.source = R"(
private probe()
  var font
  push_const "before"
  screen_height 0
  call_link 2, note
  push_const "252"
  push_const "Helvetica,24,1"
  default_font 2
  assign $font
  push_const "font"
  push_var $font
  call_link 2, note
  push_const "after"
  screen_height 0
  call_link 2, note
  exit 0
  return
end
)",
                                           .files = {{"a.txt", "a\n"}},
                                           .args = {"a.txt"}});
  ASSERT_TRUE(r.ended) << r.describe();
  const int before = std::stoi(r.note("before").value_or("0")), after = std::stoi(r.note("after").value_or("0"));
  EXPECT_GT(before, 0) << r.describe();
  EXPECT_LT(after, before - 5) << "the client area lies below a taller title\n" << r.describe();
  EXPECT_EQ(r.note("font"), "Helvetica,24,1,") << "the window system reports the font set\n" << r.describe();
}

// The MDI icon font (id 253, font element 4) set while an editor window
// is an icon: the icon's label is laid out again in it and grows.
TEST(ProbeMetrics, TheMdiIconFontLaysTheIconsOut) {
  auto p = start({.source = R"(
private wait-for(file)
wait:
  push_const "50"
  push_const "K"
  delay 2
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

private probe()
  push_const "61472"
  system_command
  push_const "minimised"
  push_const "1"
  call_link 2, note
  push_const "go"
  call_link 1, wait-for
  push_const "253"
  push_const "Helvetica,24,1"
  default_font 2
  pop
  push_const "set"
  push_const "1"
  call_link 2, note
  push_const "done"
  call_link 1, wait-for
  exit 0
  return
end
)",
                  .files = {{"a.txt", "a\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("minimised")) << p->notes();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  // Every shown window of the frame and its height.
  auto heights = [&] {
    std::map<Window, int> h;
    for (Window w : p->shown_descendants(frame)) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(p->display(), w, &a)) h[w] = a.height;
    }
    return h;
  };
  // The icon laid out: the frame's windows stay as they are.
  std::map<Window, int> before;
  ASSERT_TRUE(xtest::eventually(
      [&] {
        std::map<Window, int> now = heights();
        const bool same = !now.empty() && now == before;
        before = std::move(now);
        return same;
      },
      10s, 200ms));
  std::ofstream(p->path("go")) << "go";
  ASSERT_TRUE(p->wait_note("set")) << p->notes();
  int grown = 0;
  EXPECT_TRUE(xtest::eventually([&] {
    grown = 0;
    for (const auto& [w, h] : heights())
      if (auto it = before.find(w); it != before.end() && h >= it->second + 8) ++grown;
    return grown >= 2;
  })) << "the icon and its label grow with the 24-point font: "
      << grown;
  std::ofstream(p->path("done")) << "done";
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

}  // namespace
