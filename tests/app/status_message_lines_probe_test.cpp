// The status, message and command lines along the bottom of the frame:
// new fonts and colours take effect at once and lay the bands out again,
// the status boxes hold their widest values inside the band, a sticky
// message outlives the next key, and the command line's focus toggles back
// to the editor window.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/image.h"
#include "tests/support/probe.h"
#include "tests/support/probe_display.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace status_message_line_probes {

using namespace display_probe;
using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::start;

// The rightmost column of a window with ink on its own paper (the colour
// near its right end), borders left out; -1 when there is none or it cannot
// be read.
int ink_right_end(Display* d, Window w) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.width < 8) return -1;
  const xtest::Image im = xtest::read_window(d, w, &a);
  if (!im) return -1;
  const unsigned long paper = XGetPixel(im.get(), a.width - 6, a.height / 2) & 0xFFFFFF;
  int end = -1;
  for (int x = a.width - 7; x >= 0 && end < 0; --x)
    for (int y = 3; y < a.height - 3; ++y)
      if ((XGetPixel(im.get(), x, y) & 0xFFFFFF) != paper) {
        end = x;
        break;
      }
  return end;
}

// The value boxes of the status line as the screen shows them, left to
// right: along the band's middle row, right of the command line's field, a
// box starts at its dark bevel (0x808080) and ends at its white one. With
// each box, the rightmost black column of its text (-1 when it has none).
struct ValueBox {
  int left = 0, right = 0, last_ink = -1;
};
std::optional<std::vector<ValueBox>> value_boxes(Display* d, Window status) {
  XWindowAttributes a{};
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  int from = 0;  // right of the command line's field
  if (!status || !XGetWindowAttributes(d, status, &a) || !XQueryTree(d, status, &root, &parent, &kids, &n))
    return std::nullopt;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes k{};
    if (XGetWindowAttributes(d, kids[i], &k)) from = std::max(from, k.x + k.width);
  }
  if (kids) XFree(kids);
  const xtest::Image image = xtest::try_read_image(d, status, 0, 0, a.width, a.height);
  XImage* im = image.get();
  if (!im) return std::nullopt;  // laid out again meanwhile: read again
  auto at = [&](int x, int y) { return XGetPixel(im, x, y) & 0xFFFFFF; };
  std::vector<ValueBox> boxes;
  const int mid = a.height / 2;
  for (int x = from; x < a.width; ++x) {
    if (at(x, mid) == 0x808080 && (boxes.empty() || boxes.back().right > 0)) boxes.push_back({x, 0, -1});
    if (at(x, mid) == 0xFFFFFF && !boxes.empty() && boxes.back().right == 0) boxes.back().right = x;
  }
  for (ValueBox& b : boxes)
    for (int x = b.left + 1; x < b.right; ++x)
      for (int y = 1; y < a.height - 1; ++y)
        if (at(x, y) == 0) b.last_ink = x;
  return boxes;
}

// The colour most pixels of a window have.
std::optional<unsigned long> dominant_colour(Display* d, Window w) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.width < 1 || a.height < 1) return std::nullopt;
  const xtest::Image im = xtest::read_window(d, w, &a);
  if (!im) return std::nullopt;
  std::vector<std::pair<unsigned long, int>> seen;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long px = XGetPixel(im.get(), x, y) & 0xFFFFFF;
      auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& e) { return e.first == px; });
      if (it == seen.end())
        seen.emplace_back(px, 1);
      else
        ++it->second;
    }
  return std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// A larger font of the status line lays the bands out again at once: the
// status line grows while the macro still runs.
TEST(ProbeDisplay, ANewStatusLineFontLaysTheBandsOutAgain) {
  auto p = probe::start_paced({.source = probe::paced_probe(R"(  push_const "5"
  push_const "Helvetica,18,0"
  default_font 2
  pop
  push_const "set"
  push_const "1"
  call_link 2, note
)"),
                               .files = {{"a.txt", "a\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  int before = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (before = status_line_height(*p)) > 0; }, 10s));
  probe::let_go(*p);
  ASSERT_TRUE(p->wait_note("set")) << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return status_line_height(*p) > before; }, 5s))
      << "the status line stayed " << before << " pixels high";
  probe::paced_done(*p);
}

// An eight-digit line number fits its box, and the insert box, last of the
// four, keeps its whole bevel inside the band: each text ends two columns of
// paper before its box's right edge.
TEST(ProbeDisplay, TheStatusBoxesHoldAnEightDigitLineAndEndInsideTheBand) {
  auto p = start({.source = "\n" + probe::quit_on("F12") + R"(
private probe()
  push_const "go-to-line 12345678"
  execute
  push_const "line"
  property_get_current "line"
  call_link 2, note
  return
end

)",
                  .files = {{"many.txt", std::string(12345680, '\n')}},
                  .args = {"many.txt"}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("line", 20s), "12345678") << p->notes();
  Display* d = p->display();
  std::optional<std::vector<ValueBox>> boxes;
  int band = 0;
  // Eight digits drawn: at least 40 pixels of the line box hold ink.
  ASSERT_TRUE(xtest::eventually(
      [&] {
        const Window status = band_window(*p, 1);
        XWindowAttributes a{};
        band = status && XGetWindowAttributes(d, status, &a) ? a.width : 0;
        boxes = value_boxes(d, status);
        return boxes && boxes->size() == 4 && (*boxes)[0].last_ink > (*boxes)[0].left + 40;
      },
      10s))
      << "the status line's four boxes with the line number: " << (boxes ? boxes->size() : 0);
  const char* names[] = {"line", "column", "mode", "insert"};
  for (size_t i = 0; i < 4; ++i) {
    const ValueBox& b = (*boxes)[i];
    EXPECT_GT(b.last_ink, b.left) << names[i] << " shows its value";
    EXPECT_LE(b.last_ink, b.right - 3) << names[i] << ": the text runs into the box's right edge at " << b.right;
  }
  EXPECT_LT((*boxes)[3].right, band - 1) << "the insert box's right edge, band " << band << " wide";
  probe::end_with_key(*p, p->frame());
}

// A message on the message line goes at the next key; a sticky one stays
// through the keys that follow, until another message replaces it. F7
// notes what the line holds once the key that ran it was dispatched.
TEST(ProbeDisplay, AStickyMessageSurvivesTheNextKeysAPlainOneDoesNot) {
  auto p = probe::start_ready({.source = R"(
proc probe-plain()
  push_const "plain words"
  message
  return
end

proc probe-sticky()
  push_const "kept words"
  sticky_message
  return
end

proc probe-look()
  incr $probe-looks
  push_const "look"
  push_var $probe-looks
  push_const " "
  concat
  get_message 0
  concat
  call_link 2, note
  return
end

)" + probe::quit_on("F12") + R"(
global probe-looks = "0"

)" + probe::ready_probe() + R"(
bind "default-keys" F5 probe-plain
bind "default-keys" F6 probe-sticky
bind "default-keys" F7 probe-look
)",
                               .files = {{"a.txt", "abcdef\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  Display* d = p->display();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  struct Step {
    std::vector<std::string> keys;
    const char* look;  // the F7 note, "" when none is asked
    bool shown;        // the message line shows text afterwards
  };
  const Step steps[] = {
      {{"F5"}, "", true},          {{"Right", "F7"}, "1 ", false},
      {{"F6"}, "", true},          {{"Right", "Right", "F7"}, "2 kept words", true},
      {{"F5", "F7"}, "3 ", false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.keys.front() + " .. " + s.keys.back());
    ASSERT_TRUE(p->keys(frame, s.keys));
    if (*s.look) {
      EXPECT_TRUE(xtest::eventually([&] { return p->note("look") == s.look; }, 5s)) << p->notes();
    }
    int ink = -1;
    EXPECT_TRUE(xtest::eventually([&] { return ((ink = ink_on_own_paper(d, band_window(*p, 0))) > 0) == s.shown; }, 5s))
        << "ink on the message line: " << ink;
  }
  probe::end_with_key(*p, frame);
}

// The message line's font (4) and the command line's (6) are applied at
// once: the text each shows is drawn again in the larger font, and so
// reaches further right, while the macro still runs.
TEST(ProbeDisplay, NewMessageAndCommandLineFontsTakeEffectAtOnce) {
  struct Case {
    const char* id;
    const char* what;
    const char* show;  // macro lines that put a text there
    std::function<Window(Probe&)> window;
  };
  const Case cases[] = {
      {"4", "the message line", "  push_const \"Some words\"\n  message\n", [](Probe& p) { return band_window(p, 0); }},
      {"6", "the command line",
       "  focus_cmdline\n  push_const \"some words\"\n  set_ctl_text 1\n  push_const \"W\"\n  refresh 1\n",
       [](Probe& p) {
         Window root = 0, parent = 0, *kids = nullptr;
         unsigned n = 0;
         const Window status = band_window(p, 1);
         if (!status || !XQueryTree(p.display(), status, &root, &parent, &kids, &n)) return Window(0);
         const Window first = n > 0 ? kids[0] : 0;
         if (kids) XFree(kids);
         return first;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = probe::start_paced({.source = probe::paced_probe("  var font\n" + std::string(c.show) + "\n",
                                                              probe::push(c.id) + R"(  push_const "Helvetica,24,0"
  default_font 2
  assign $font
  push_const "font"
  push_var $font
  call_link 2, note
)"),
                                 .files = {{"a.txt", "a\n"}},
                                 .args = {"a.txt"}});
    ASSERT_TRUE(p);
    int before = -1;
    ASSERT_TRUE(xtest::eventually([&] { return (before = ink_right_end(p->display(), c.window(*p))) > 4; }, 10s))
        << "the text shows: " << before;
    probe::let_go(*p);
    ASSERT_TRUE(p->wait_note("font")) << p->notes();
    EXPECT_EQ(p->note("font"), "Helvetica,24,0,");
    int after = -1;
    EXPECT_TRUE(xtest::eventually([&] { return (after = ink_right_end(p->display(), c.window(*p))) > before + 8; }, 5s))
        << c.what << ": the text ended at " << before << ", then at " << after;
    probe::paced_done(*p);
  }
}

// A larger font of the command line lays it out again at once: its field
// takes the height of a line in the new font, and the status band grows to
// hold it, while the macro still runs.
TEST(ProbeDisplay, ALargerCommandLineFontMakesItsFieldAndBandTaller) {
  auto p = probe::start_paced({.source = probe::paced_probe(R"(  push_const "6"
  push_const "Helvetica,24,0"
  default_font 2
  pop
  push_const "set"
  push_const "1"
  call_link 2, note
)"),
                               .files = {{"a.txt", "a\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  Display* d = p->display();
  // The status band and the command line's field, its first child.
  struct Field {
    int band = 0, top = 0, height = 0;
  };
  auto field = [&]() -> Field {
    const Window status = band_window(*p, 1);
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!status || !XQueryTree(d, status, &root, &parent, &kids, &n)) return {};
    const Window first = n > 0 ? kids[0] : 0;
    if (kids) XFree(kids);
    XWindowAttributes a{};
    if (!first || !XGetWindowAttributes(d, first, &a)) return {};
    return {height_of(d, status), a.y, a.height};
  };
  Field before;
  ASSERT_TRUE(xtest::eventually([&] { return (before = field()).height > 0; }, 10s));
  probe::let_go(*p);
  ASSERT_TRUE(p->wait_note("set")) << p->notes();
  Field after;
  // A line of 24 points is some 13 pixels taller than one of 10 at the
  // server's 100 dots an inch.
  EXPECT_TRUE(xtest::eventually([&] { return (after = field()).height >= before.height + 10; }, 5s))
      << "the field was " << before.height << " pixels high, then " << after.height;
  EXPECT_EQ(after.top, before.top) << "the field keeps its place";
  EXPECT_GT(after.band, before.band);
  EXPECT_LE(after.top + after.height, after.band) << "the field lies inside its band";
  probe::paced_done(*p);
}

// Colour pairs 4 and 5 are the message line's and the status line's: a
// new background shows on each band at once, while the macro still runs.
TEST(ProbeDisplay, TheMessageAndStatusLinesTakeTheirNewColoursAtOnce) {
  struct Case {
    int pair;
    int band;  // from the bottom: 0 the message line, 1 the status line
    const Ink* paper;
  };
  const Case cases[] = {{4, 0, &kRed}, {5, 1, &kGreen}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pair);
    auto p = probe::start_paced({.source = probe::paced_probe(R"(  push_const "Some words"
  message
)",
                                                              R"(  push_const ")" + std::to_string(c.pair) +
                                                                  R"("
  push_const ""
  push_const ")" + c.paper->bgr +
                                                                  R"("
  color 3
  pop
  push_const "set"
  push_const "1"
  call_link 2, note
)"),
                                 .files = {{"a.txt", "a\n"}},
                                 .args = {"a.txt"}});
    ASSERT_TRUE(p);
    std::optional<unsigned long> was;
    ASSERT_TRUE(xtest::eventually(
        [&] { return (was = dominant_colour(p->display(), band_window(*p, c.band))).has_value(); }, 10s));
    EXPECT_NE(was, c.paper->rgb);
    probe::let_go(*p);
    ASSERT_TRUE(p->wait_note("set")) << p->notes();
    std::optional<unsigned long> now;
    EXPECT_TRUE(xtest::eventually(
        [&] { return (now = dominant_colour(p->display(), band_window(*p, c.band))) == c.paper->rgb; }, 5s))
        << std::hex << now.value_or(0);
    probe::paced_done(*p);
  }
}

// Toggling the command-line focus twice gives the focus back to the
// editor window it started from: the object in between is the command
// line (a text control), and keys typed afterwards land in the buffer.
TEST(ProbeDisplay, TheCommandLineFocusTogglesBackToTheEditorWindow) {
  auto p = start({.source = "\n" + probe::quit_on("F12", probe::Quit::SaveFirst) + R"(
private probe()
  push_const "editor"
  current_window_id
  call_link 2, note
  toggle_cmdline_focus
  push_const "first"
  is_text_control
  call_link 2, note
  push_const "first-id"
  current_window_id
  call_link 2, note
  toggle_cmdline_focus
  push_const "second"
  is_text_control
  call_link 2, note
  push_const "second-id"
  current_window_id
  call_link 2, note
  return
end

)",
                  .files = {{"a.txt", "abc\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("second-id")) << p->notes();
  EXPECT_EQ(p->note("first"), "1") << p->notes();
  EXPECT_NE(p->note("first-id"), p->note("editor")) << p->notes();
  EXPECT_EQ(p->note("second"), "0") << p->notes();
  EXPECT_EQ(p->note("second-id"), p->note("editor")) << p->notes();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"x", "y", "F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(probe::slurp(p->path("a.txt")), "xyabc\n") << "the keys reached the editor window";
}

}  // namespace status_message_line_probes
