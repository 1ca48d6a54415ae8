// A control's font in the shipped editor: its size and style change the text
// it shows, and a text box that sizes itself takes a line of its new font.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::slurp;
using probe::start;
using xtest::box_pixels;

// Rows of w, inside a margin, that hold a black pixel: the height of the
// text's ink (-1 when the window cannot be read).
int ink_rows(Display* d, Window w, int margin) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.width <= 2 * margin || a.height <= 2 * margin) return -1;
  const xtest::Image im = xtest::try_read_image(d, w, margin, margin, a.width - 2 * margin, a.height - 2 * margin);
  if (!im) return -1;
  int first = -1, last = -1;
  for (int y = 0; y < im->height; ++y)
    for (int x = 0; x < im->width; ++x)
      if ((XGetPixel(im.get(), x, y) & 0xFFFFFF) == 0) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

// A form in pixels with a label, a command button and a text box, each
// showing "HHHH", and a combo box, told apart by their widths (201, 202,
// 203, 204). F9 gives all four Helvetica at 24 points; F12 ends.
const std::string kFontProbe =
    R"(
global label = "0"
global button = "0"
global text = "0"
global combo = "0"

)" + probe::make_proc() +
    R"(
private pair(index)
  push_var $index
  color 1
  return_value
end

private probe()
  var form
  push_const "pair8-before"
  push_const "8"
  call_link 1, pair
  call_link 2, note
)" + probe::make_form({.caption = "Probe fonts"}) +
    probe::make_control({.type = "8", .caption = "HHHH", .box = "10 10 201 70", .var = "label"}) +
    probe::make_control({.type = "5", .caption = "HHHH", .box = "10 90 202 70", .var = "button"}) +
    probe::make_control({.type = "3", .box = "10 170 203 60", .var = "text"}) +
    R"(  push_var $text
  push_const "HHHH"
  property_set_handle "text", 0
)" + probe::make_control({.type = "12", .box = "10 240 204 24", .var = "combo"}) +
    R"(  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

proc probe-big()
  push_var $label
  push_const "Helvetica"
  property_set_handle "font-name", 0
  push_var $label
  push_const "24"
  property_set_handle "font-size", 0
  push_var $button
  push_const "Helvetica"
  property_set_handle "font-name", 0
  push_var $button
  push_const "24"
  property_set_handle "font-size", 0
  push_var $text
  push_const "Helvetica"
  property_set_handle "font-name", 0
  push_var $text
  push_const "24"
  property_set_handle "font-size", 0
  push_var $combo
  push_const "Helvetica"
  property_set_handle "font-name", 0
  push_var $combo
  push_const "24"
  property_set_handle "font-size", 0
  push_const "pair6"
  push_const "6"
  call_link 1, pair
  call_link 2, note
  push_const "pair8"
  push_const "8"
  call_link 1, pair
  call_link 2, note
  push_const "pair9"
  push_const "9"
  call_link 1, pair
  call_link 2, note
  push_const "pair10"
  push_const "10"
  call_link 1, pair
  call_link 2, note
  push_const "big"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::quit_on("F12") +
    R"(
bind "default-keys" F9 probe-big
)";

// The font name and size of a label, a command button and a text box
// change the text they show: its ink grows with the size; a combo box grows
// to a line of its new font. Showing the controls
// resolved the system colours, which set colour pairs 6, 8, 9 and 10.
TEST(ProbeForms, AControlsFontSizeChangesTheTextItShows) {
  auto p = start({.source = kFontProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe fonts", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  struct Control {
    const char* what;
    int width;
    Window w = 0;
    int before = -1;
  };
  Control controls[] = {{"label", 201}, {"command button", 202}, {"text box", 203}};
  for (Control& c : controls)
    ASSERT_TRUE(xtest::eventually([&] { return (c.w = window_of_width(*p, form, c.width)) != 0; }, 5s)) << c.what;
  // The ink before is read once the form is drawn, not while it paints.
  ASSERT_TRUE(p->server().sync(p->frame()));
  for (Control& c : controls) {
    ASSERT_TRUE(xtest::eventually([&] { return (c.before = ink_rows(p->display(), c.w, 4)) > 0; }, 5s))
        << c.what << " shows its text";
  }
  Window combo = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (combo = window_of_width(*p, form, 204)) != 0; }, 5s)) << "combo box";
  auto height = [&](Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(p->display(), w, &a) ? a.height : -1;
  };
  const int combo_before = height(combo);
  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  ASSERT_TRUE(p->wait_note("big")) << p->notes();
  // The combo box is one line of its font high, its parts laid out again.
  int combo_after = -1;
  EXPECT_TRUE(xtest::eventually([&] { return (combo_after = height(combo)) > combo_before + 8; }, 5s))
      << "combo box " << combo_before << " pixels high in the default font, " << combo_after << " at 24 points";
  for (Control& c : controls) {
    int after = -1;
    EXPECT_TRUE(xtest::eventually([&] { return (after = ink_rows(p->display(), c.w, 4)) >= 2 * c.before; }, 5s))
        << c.what << ": ink " << c.before << " rows in the default font, " << after << " at 24 points";
  }
  EXPECT_EQ(p->note("pair8-before"), "16777215 16711680") << p->notes();
  EXPECT_EQ(p->note("pair8"), "16777215 8388608") << p->notes();
  EXPECT_EQ(p->note("pair9"), "16777215 8388608") << p->notes();
  EXPECT_EQ(p->note("pair6"), p->note("pair10")) << p->notes();
  ASSERT_TRUE(p->note("pair6")) << p->notes();
  EXPECT_EQ(p->note("pair6")->rfind("0 ", 0), 0u) << "window text is black: " << *p->note("pair6");
  probe::end_with_key(*p, p->frame());
}

// A form in pixels with two text boxes asked to be 60 pixels high: "auto"
// (x 10, y 10, 205 wide) sizes itself, "fixed" (x 10, y 100, 206 wide) has
// auto-size turned off once made. F9 gives both 24 points, F8 8 points, F7 notes their heights as the
// macros read them; F12 ends.
const std::string kOneLineProbe =
    R"(
global auto = "0"
global fixed = "0"
global rounds = "0"

)" + probe::make_proc() +
    R"(
private probe()
  var form
)" + probe::make_form({.caption = "Probe one line"}) +
    probe::make_control({.type = "3", .box = "10 10 205 60", .var = "auto"}) +
    R"(  push_var $auto
  push_const "HHHH"
  property_set_handle "text", 0
)" + probe::make_control({.type = "3", .box = "10 100 206 60", .var = "fixed"}) +
    R"(  push_var $fixed
  push_const "0"
  property_set_handle "auto-size", 0
  push_var $fixed
  push_const "HHHH"
  property_set_handle "text", 0
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

private size(points)
  push_var $auto
  push_const "Helvetica"
  property_set_handle "font-name", 0
  push_var $auto
  push_var $points
  property_set_handle "font-size", 0
  push_var $fixed
  push_const "Helvetica"
  property_set_handle "font-name", 0
  push_var $fixed
  push_var $points
  property_set_handle "font-size", 0
  return
end

proc probe-big()
  push_const "24"
  call_link 1, size
  push_const "big"
  push_const "1"
  call_link 2, note
  return
end

proc probe-small()
  push_const "8"
  call_link 1, size
  push_const "small"
  push_const "1"
  call_link 2, note
  return
end

proc probe-heights()
  incr $rounds
  push_const "heights"
  push_var $rounds
  concat
  push_var $auto
  property_get_handle "height", 0
  push_const " "
  concat
  push_var $fixed
  property_get_handle "height", 0
  concat
  call_link 2, note
  return
end

)" + probe::quit_on("F12") +
    R"(
bind "default-keys" F9 probe-big
bind "default-keys" F8 probe-small
bind "default-keys" F7 probe-heights
)";

// A one-line text box that sizes itself takes the height of a line of its
// new font when the font changes, and keeps its place and width; one with
// auto-size off keeps its height. The macros read the heights the screen
// shows.
TEST(ProbeForms, AnAutoSizedTextBoxIsOneLineOfItsNewFontHigh) {
  auto p = start({.source = kOneLineProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe one line", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Window autow = 0, fixedw = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (autow = window_of_width(*p, form, 205)) != 0; }, 5s));
  ASSERT_TRUE(xtest::eventually([&] { return (fixedw = window_of_width(*p, form, 206)) != 0; }, 5s));
  struct Geometry {
    int x = -1, y = -1, width = -1, height = -1;
  };
  auto geometry = [&](Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(p->display(), w, &a)) return Geometry{};
    return Geometry{a.x, a.y, a.width, a.height};
  };
  int rounds = 0;
  auto heights_noted = [&](const Geometry& a, const Geometry& f) {
    const std::string key = "heights" + std::to_string(++rounds);
    if (!p->keys(p->frame(), {"F7"}) || !p->wait_note(key, 5s)) return false;
    EXPECT_EQ(p->note(key), std::to_string(a.height) + " " + std::to_string(f.height)) << p->notes();
    return true;
  };

  // Both boxes were made with auto-size on, one line of the default font
  // high whatever they asked for; the fixed one keeps that height. Read
  // once the editor has sized and drawn them.
  ASSERT_TRUE(p->server().sync(p->frame()));
  const int made = geometry(fixedw).height;
  EXPECT_GT(made, 0);
  EXPECT_LT(made, 60);
  EXPECT_EQ(geometry(autow).height, made);

  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  ASSERT_TRUE(p->wait_note("big")) << p->notes();
  ASSERT_TRUE(p->server().sync(p->frame()));
  Geometry big{}, fixed{};
  // Text drawn at 24 points needs more than the 8-point line of the last
  // step; the fixed box shows both without changing.
  EXPECT_TRUE(xtest::eventually([&] { return (big = geometry(autow)).height > 24 && big.height != made; }, 5s))
      << "auto-size box " << big.height << " pixels high at 24 points";
  fixed = geometry(fixedw);
  EXPECT_EQ(fixed.height, made);
  EXPECT_EQ(big.x, 10);
  EXPECT_EQ(big.y, 10);
  EXPECT_EQ(big.width, 205);
  ASSERT_TRUE(heights_noted(big, fixed)) << p->notes();

  ASSERT_TRUE(p->keys(p->frame(), {"F8"}));
  ASSERT_TRUE(p->wait_note("small")) << p->notes();
  ASSERT_TRUE(p->server().sync(p->frame()));
  Geometry small{};
  EXPECT_TRUE(xtest::eventually([&] { return (small = geometry(autow)).height < big.height; }, 5s))
      << "auto-size box " << small.height << " pixels high at 8 points, " << big.height << " at 24";
  EXPECT_GT(small.height, 8);
  fixed = geometry(fixedw);
  EXPECT_EQ(fixed.height, made);
  EXPECT_EQ(small.x, 10);
  EXPECT_EQ(small.y, 10);
  EXPECT_EQ(small.width, 205);
  ASSERT_TRUE(heights_noted(small, fixed)) << p->notes();

  probe::end_with_key(*p, p->frame());
}

// Six columns of a label and a text box, each showing "HHHH" in Helvetica
// at 24 points once shown, bold as controls start: then F9 takes bold from
// the second column, gives the third italic, the fourth underline, the
// fifth strike-out, and empties the sixth's face name. Labels are 131..136 pixels wide, text boxes 141..146;
// a command button made first takes the focus, so no caret blinks in them.
std::string style_probe() {
  std::string s = probe::make_proc() + R"(
private helvetica(id)
  push_var $id
  push_const "Helvetica"
  property_set_handle "font-name", 0
  push_var $id
  push_const "24"
  property_set_handle "font-size", 0
  return
end
)";
  for (int k = 0; k < 6; ++k)
    s += "global label" + std::to_string(k) + " = \"0\"\nglobal text" + std::to_string(k) + " = \"0\"\n";
  s += R"(
private probe()
  var form
)" + probe::make_form({.caption = "Probe styles", .x = "300", .width = "14100", .height = "3600"}) +
       probe::make_control({.type = "5", .caption = "Ok", .box = "10 160 129 30"});
  for (int k = 0; k < 6; ++k) {
    const std::string x = std::to_string(10 + 150 * k), n = std::to_string(k);
    s += "  push_const \"8\"\n  push_var $form\n  push_const \"HHHH\"\n  push_const \"" + x +
         "\"\n  push_const \"10\"\n  push_const \"" + std::to_string(131 + k) +
         "\"\n  push_const \"60\"\n  push_const \"64\"\n  call_link 8, make\n  push_var $rc\n  assign $label" + n +
         "\n  push_var $label" + n + "\n  call_link 1, helvetica\n";
    s += "  push_const \"3\"\n  push_var $form\n  push_const \"\"\n  push_const \"" + x +
         "\"\n  push_const \"90\"\n  push_const \"" + std::to_string(141 + k) +
         "\"\n  push_const \"60\"\n  push_const \"64\"\n  call_link 8, make\n  push_var $rc\n  assign $text" + n +
         "\n  push_var $text" + n + "\n  push_const \"HHHH\"\n  property_set_handle \"text\", 0\n  push_var $text" + n +
         "\n  call_link 1, helvetica\n";
  }
  s += R"(
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

proc probe-style()
)";
  // Controls start bold: the bold column takes it away.
  const char* props[] = {"font-bold", "font-italic", "font-underline", "font-strikeout"};
  for (int k = 1; k < 5; ++k)
    for (const char* c : {"label", "text"})
      s += "  push_var $" + std::string(c) + std::to_string(k) + "\n  push_const \"" + (k == 1 ? "0" : "1") +
           "\"\n  property_set_handle \"" + props[k - 1] + "\", 0\n";
  for (const char* c : {"label", "text"})
    s += "  push_var $" + std::string(c) + "5\n  push_const \"\"\n  property_set_handle \"font-name\", 0\n";
  s += R"(  push_const "styled"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::quit_on("F12") +
       R"(
bind "default-keys" F9 probe-style
)";
  return s;
}

// The black ink of a window inside a margin: its rows, the leftmost ink
// of its first and last rows, the longest run of black in a row, and the
// rows that hold the runs at least `wide` pixels long.
struct FormInk {
  int pixels = 0, first = -1, last = -1, left_top = -1, left_bottom = -1, longest = 0;
  std::vector<int> wide_rows;
};

std::optional<FormInk> read_ink(Display* d, Window w, int margin, int wide) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width <= 2 * margin ||
      a.height <= 2 * margin)
    return std::nullopt;
  // A window being laid out again may reach past its parent for a moment:
  // that read fails, and the caller reads again.
  const xtest::Image image = xtest::try_read_image(d, w, margin, margin, a.width - 2 * margin, a.height - 2 * margin);
  XImage* im = image.get();
  if (!im) return std::nullopt;
  FormInk ink;
  for (int y = 0; y < im->height; ++y) {
    int left = -1, run = 0, row_longest = 0;
    for (int x = 0; x < im->width; ++x) {
      if ((XGetPixel(im, x, y) & 0xFFFFFF) != 0) {
        run = 0;
        continue;
      }
      ++ink.pixels;
      if (left < 0) left = x;
      row_longest = std::max(row_longest, ++run);
    }
    if (left < 0) continue;
    if (ink.first < 0) ink.first = y, ink.left_top = left;
    ink.last = y, ink.left_bottom = left;
    ink.longest = std::max(ink.longest, row_longest);
    if (row_longest >= wide) ink.wide_rows.push_back(y);
  }
  return ink;
}

// Each font property of a label and a text box changes the text it shows
// once set: bold off thins the strokes, italic slants them, underline adds a
// line below the letters and strike-out one through them; a control whose
// face name is emptied draws in the default font again.
TEST(ProbeForms, EachFontStyleChangesTheTextAControlShows) {
  auto p = start({.source = style_probe()});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe styles", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  struct Column {
    const char* what;
    Window label = 0, text = 0;
  };
  Column cols[] = {{"plain"}, {"bold"}, {"italic"}, {"underline"}, {"strike-out"}, {"no face name"}};
  for (int k = 0; k < 6; ++k) {
    ASSERT_TRUE(xtest::eventually([&] { return (cols[k].label = window_of_width(*p, form, 131 + k)) != 0; }, 5s))
        << cols[k].what << " label";
    ASSERT_TRUE(xtest::eventually([&] { return (cols[k].text = window_of_width(*p, form, 141 + k)) != 0; }, 5s))
        << cols[k].what << " text box";
  }
  ASSERT_TRUE(p->server().sync(p->frame()));
  // Before the styles every column shows the plain text.
  for (int type = 0; type < 2; ++type) {
    const char* kind = type ? "text box" : "label";
    auto win = [&](const Column& c) { return type ? c.text : c.label; };
    std::optional<FormInk> plain;
    ASSERT_TRUE(xtest::eventually(
        [&] { return (plain = read_ink(p->display(), win(cols[0]), 4, 1000)) && plain->pixels > 0; }, 5s))
        << kind << " shows its text";
    for (int k = 1; k < 6; ++k) {
      std::optional<FormInk> now;
      EXPECT_TRUE(xtest::eventually(
          [&] { return (now = read_ink(p->display(), win(cols[k]), 4, 1000)) && now->pixels == plain->pixels; }, 5s))
          << kind << " " << cols[k].what << " before: " << (now ? now->pixels : -1) << " black pixels, plain "
          << plain->pixels;
    }
  }
  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  ASSERT_TRUE(p->wait_note("styled")) << p->notes();
  ASSERT_TRUE(p->server().sync(p->frame()));
  for (int type = 0; type < 2; ++type) {
    const char* kind = type ? "text box" : "label";
    auto win = [&](const Column& c) { return type ? c.text : c.label; };
    std::optional<FormInk> plain;
    ASSERT_TRUE(
        xtest::eventually([&] { return (plain = read_ink(p->display(), win(cols[0]), 4, 1000)).has_value(); }, 5s));
    const int width_of_text = 4 * plain->longest;  // an H's bar is under a quarter of "HHHH"
    auto styled = [&](int k, const std::function<bool(const FormInk&)>& shows) {
      std::optional<FormInk> now;
      const bool ok = xtest::eventually(
          [&] { return (now = read_ink(p->display(), win(cols[k]), 4, width_of_text * 3 / 4)) && shows(*now); }, 5s);
      EXPECT_TRUE(ok) << kind << " " << cols[k].what << ": " << (now ? now->pixels : -1) << " pixels in rows "
                      << (now ? now->first : -1) << ".." << (now ? now->last : -1) << ", left "
                      << (now ? now->left_top : -1) << "/" << (now ? now->left_bottom : -1) << ", longest run "
                      << (now ? now->longest : -1) << "; plain " << plain->pixels << " in " << plain->first << ".."
                      << plain->last << ", longest run " << plain->longest;
    };
    styled(1, [&](const FormInk& i) { return i.pixels > 0 && i.pixels < plain->pixels * 4 / 5; });
    styled(2,
           [&](const FormInk& i) { return i.left_top - i.left_bottom >= 2 && plain->left_top == plain->left_bottom; });
    styled(3, [&](const FormInk& i) {
      return i.last > plain->last && !i.wide_rows.empty() && i.wide_rows.back() > plain->last;
    });
    styled(4, [&](const FormInk& i) {
      return std::any_of(i.wide_rows.begin(), i.wide_rows.end(),
                         [&](int y) { return y > plain->first && y < plain->last; });
    });
    styled(5,
           [&](const FormInk& i) { return i.pixels > 0 && i.last - i.first < (plain->last - plain->first) * 2 / 3; });
  }
  probe::end_with_key(*p, p->frame());
}

}  // namespace
