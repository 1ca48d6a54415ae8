// Controls a macro makes in the shipped editor start at the size their kind
// gives them, whatever size the macro asked for: a text box one line of its
// font high, a list whole rows high, a scroll bar as thick as the window
// system's bars; an image moved by a macro keeps its picture's size. Picture
// boxes of style 1 (picture buttons) draw their picture on a button face.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/bitmap_file.h"
#include "tests/support/image.h"
#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::start;

// A box of a window as the screen shows it, 0xRRGGBB per pixel; empty
// while the server refuses the read.
struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<unsigned long> px;
  unsigned long at(int ax, int ay) const { return px[static_cast<size_t>((ay - y) * width + (ax - x))]; }
  int count(unsigned long colour, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int j = y0; j < y1; ++j)
      for (int i = x0; i < x1; ++i) n += at(i, j) == colour;
    return n;
  }
};
PixelBox grab_pixel_box(Display* d, Window w, int x, int y, int width, int height) {
  PixelBox b{x, y, width, height, {}};
  const xtest::Image im = xtest::try_read_image(d, w, x, y, width, height);
  if (!im) return b;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) b.px.push_back(XGetPixel(im.get(), i, j) & 0xFFFFFF);
  return b;
}

// The largest shown window below `top`: a form's client.
Window largest_below(Probe& p, Window top) {
  Window best = 0;
  long area = -1;
  for (Window w : p.shown_descendants(top)) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(p.display(), w, &a) && long{a.width} * a.height > area)
      area = long{a.width} * a.height, best = w;
  }
  return best;
}

// The shown window below `top` at (x, y) in `parent`, of the given width
// or height (0: any).
Window window_at(Probe& p, Window top, Window parent, int x, int y) {
  for (Window w : p.shown_descendants(top)) {
    XWindowAttributes a{};
    Window child = 0;
    int wx = 0, wy = 0;
    if (XGetWindowAttributes(p.display(), w, &a) &&
        XTranslateCoordinates(p.display(), w, parent, 0, 0, &wx, &wy, &child) && wx == x && wy == y)
      return w;
  }
  return 0;
}

const std::string kMakeSizedForm = probe::make_proc() + R"(
private size(id)
  push_var $id
  property_get_handle "width", 0
  push_const "x"
  concat
  push_var $id
  property_get_handle "height", 0
  concat
  return_value
end

; Notes the size of the control made last under `key`.
private made(key)
  push_var $key
  push_var $rc
  call_link 1, size
  call_link 2, note
  push_var $rc
  return_value
end

)" + probe::quit_on("F12");

// One control per row, each asked for a size its kind does not give it.
// Placed in a form in pixels; its size is noted under `key`.
struct Made {
  const char* key;
  int type;
  int x, y, w, h;  // asked for
};
const Made kMade[] = {
    {"text-60", 3, 10, 10, 201, 60},                                         // a text box asked for 60 pixels
    {"text-14", 3, 10, 80, 202, 14},                                         // and for 14
    {"list-100", 9, 230, 10, 203, 100},                                      // a list asked for 100 pixels
    {"list-101", 9, 230, 120, 204, 101}, {"list-1", 9, 230, 240, 205, 1},    // less than a row
    {"hbar-40", 10, 10, 150, 206, 40},                                       // horizontal scroll bars 40 and 5 high
    {"hbar-5", 10, 10, 210, 207, 5},     {"vbar-60", 11, 460, 10, 60, 108},  // vertical ones 60 and 3 wide
    {"vbar-3", 11, 540, 10, 3, 109},
};

// A form in pixels with the controls of kMade; an image (12 x 8 red
// picture, auto-size) at (20, 300). A form in twips (its default unit) with
// a vertical scroll bar asked for 3000 twips wide at (1500, 300) twips, 1500
// high; what those twips are in pixels is noted as "twips-x", "twips-y",
// "twips-h". F9 moves the image with move_window to (300, 300) asking for
// 60 x 60 pixels, noted as "moved".
std::string sizes_probe() {
  std::string s = kMakeSizedForm;
  s += R"(
global image = "0"

proc probe-move()
  push_var $image
  push_const "300"
  push_const "300"
  push_const "60"
  push_const "60"
  with_object 4
  move_window 4
  push_const "moved"
  push_var $image
  call_link 1, size
  call_link 2, note
  return
end

bind "default-keys" F9 probe-move

private probe()
  var form
  var twips
  var red
  var x
  var y
  var w
  var h
  push_const "./red.bmp"
  push_const "256"
  insert_name 2
  assign $red
)" + probe::make_form({.caption = "Probe sizes", .x = "0", .y = "0", .width = "10000", .height = "6000"});
  for (const Made& m : kMade) {
    s += "  push_const \"" + std::to_string(m.type) + "\"\n  push_var $form\n  push_const \"\"\n";
    for (int v : {m.x, m.y, m.w, m.h}) s += "  push_const \"" + std::to_string(v) + "\"\n";
    s += "  push_const \"64\"\n  call_link 8, make\n";
    s += "  push_const \"" + std::string(m.key) + "\"\n  call_link 1, made\n";
    // Green, where the form shows no border around a text box.
    s += "  push_const \"65280\"\n  property_set_handle \"back-colour\", 0\n";
  }
  s += R"(
)" + probe::make_control({.type = "15", .box = "20 300 60 60", .var = "image"}) +
       R"(  push_var $image
  push_var $red
  property_set_handle "picture", 0
  push_var $image
  push_const "1"
  property_set_handle "auto-size", 0
  push_const "image"
  push_var $image
  call_link 1, size
  call_link 2, note
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
)" +
       probe::make_form(
           {.caption = "Probe twips", .x = "0", .y = "6500", .height = "3000", .var = "twips", .pixels = false}) +
       probe::make_control({.type = "11", .parent = "$twips", .box = "1500 300 3000 1500"}) +
       R"(  push_const "twips-bar"
  call_link 1, made
  pop
  push_const "1500"
  assign $x
  push_const "300"
  assign $y
  push_const "1"
  twips_to_pixels [ $x $y ]
  push_const "0"
  assign $w
  push_const "1500"
  assign $h
  push_const "1"
  twips_to_pixels [ $w $h ]
  push_const "twips-x"
  push_var $x
  call_link 2, note
  push_const "twips-y"
  push_var $y
  call_link 2, note
  push_const "twips-h"
  push_var $h
  call_link 2, note
  push_var $twips
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end
)";
  return s;
}

struct Size {
  int w = -1, h = -1;
};
Size parse_size(const std::optional<std::string>& s) {
  Size out;
  if (s) std::sscanf(s->c_str(), "%dx%d", &out.w, &out.h);
  return out;
}

// Controls made by a macro with sizes that are not theirs: each takes the
// size of its kind, the same whatever was asked, and the screen shows it.
TEST(ProbeNaturalSize, ControlsAreMadeAtTheSizeOfTheirKind) {
  auto p = start(
      {.source = sizes_probe(), .files = {{"red.bmp", probe::bitmap_file(12, 8, [](int) { return 0xFF0000u; })}}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  auto size = [&](const char* key) { return parse_size(p->note(key)); };

  // What the macro reads back.
  const Size text = size("text-60");
  EXPECT_EQ(text.w, 201) << p->notes();
  EXPECT_GT(text.h, 0) << p->notes();
  EXPECT_LT(text.h, 60) << "one line of the default font\n" << p->notes();
  EXPECT_NE(text.h, 14) << p->notes();
  EXPECT_EQ(size("text-14").h, text.h) << "the same line whatever was asked\n" << p->notes();

  const Size list = size("list-100");
  EXPECT_LE(list.h, 100) << p->notes();
  EXPECT_EQ(size("list-101").h, list.h) << "whole rows: one pixel more gives no row more\n" << p->notes();
  const int one_row = size("list-1").h;
  EXPECT_GT(one_row, 1) << "at least one row\n" << p->notes();
  EXPECT_LT(one_row, list.h) << p->notes();

  const int hbar = size("hbar-40").h;
  EXPECT_GT(hbar, 5) << p->notes();
  EXPECT_LT(hbar, 40) << p->notes();
  EXPECT_EQ(size("hbar-5").h, hbar) << p->notes();
  EXPECT_EQ(size("hbar-5").w, 207) << p->notes();
  const int vbar = size("vbar-60").w;
  EXPECT_GT(vbar, 3) << p->notes();
  EXPECT_LT(vbar, 60) << p->notes();
  EXPECT_EQ(size("vbar-3").w, vbar) << p->notes();
  EXPECT_EQ(size("vbar-3").h, 109) << p->notes();
  EXPECT_EQ(p->note("image"), "12x8") << "an image takes its picture's size\n" << p->notes();

  // The screen: each control's window has the size read back, and the
  // form's background shows right below it.
  const Window form = p->wait_window("Probe sizes", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  const Window client = largest_below(*p, form);
  ASSERT_NE(client, 0u);
  Display* d = p->display();
  for (const Made& m : kMade) {
    SCOPED_TRACE(m.key);
    const Size want = size(m.key);
    std::string why;
    auto shown = [&] {
      const Window w = window_at(*p, form, client, m.x, m.y);
      XWindowAttributes a{};
      if (!w || !xtest::try_window_attributes(d, w, &a, &why)) return why = "no window at its place", false;
      why = "a window of " + std::to_string(a.width) + "x" + std::to_string(a.height);
      return a.width == want.w && a.height == want.h;
    };
    EXPECT_TRUE(xtest::eventually(shown, 5s)) << why << ", read back " << want.w << "x" << want.h;
    // A column through the control, from above it to below it: the pixels
    // that are not the form's show the control, as many as its height.
    const int cx = m.x + std::min(want.w, 20) / 2;
    auto drawn = [&] {
      const PixelBox b = grab_pixel_box(d, client, cx, m.y - 2, 1, want.h + 8);
      if (b.px.empty()) return why = "not read", false;
      const unsigned long bg = b.at(cx, m.y - 2);
      int first = -1, last = -1;
      for (int y = m.y - 2; y < m.y + want.h + 6; ++y)
        if (b.at(cx, y) != bg) first = first < 0 ? y : first, last = y;
      why = "drawn from " + std::to_string(first) + " to " + std::to_string(last);
      return first == m.y && last == m.y + want.h - 1;
    };
    EXPECT_TRUE(xtest::eventually(drawn, 5s)) << why << ", " << want.h << " high at " << m.y;
  }

  // In a form in twips the bar is placed and sized in pixels of those
  // twips, as wide as the bars in pixels.
  const Window twips_form = p->wait_window("Probe twips", 5s);
  ASSERT_NE(twips_form, 0u);
  const Window twips_client = largest_below(*p, twips_form);
  const int tx = std::stoi(p->note("twips-x").value_or("-1")), ty = std::stoi(p->note("twips-y").value_or("-1"));
  const int th = std::stoi(p->note("twips-h").value_or("-1"));
  std::string why;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        const Window w = window_at(*p, twips_form, twips_client, tx, ty);
        XWindowAttributes a{};
        if (!w || !xtest::try_window_attributes(d, w, &a, &why)) return why = "no window at its place", false;
        why = "a window of " + std::to_string(a.width) + "x" + std::to_string(a.height);
        return a.width == vbar && a.height == th;
      },
      5s))
      << why << " at (" << tx << ", " << ty << "); wanted " << vbar << "x" << th << "\n"
      << p->notes();

  // Moved and asked for 60 x 60, the image keeps its picture's size: its
  // red is drawn at the new place and gone from the old one.
  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  EXPECT_EQ(p->wait_note("moved"), "12x8") << p->notes();
  int old_red = -1, new_red = -1;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        const PixelBox b = grab_pixel_box(d, client, 10, 290, 380, 80);
        if (b.px.empty()) return false;
        old_red = b.count(0xFF0000, 10, 290, 100, 370);
        new_red = b.count(0xFF0000, 290, 290, 390, 370);
        return old_red == 0 && new_red == 12 * 8 && b.count(0xFF0000, 300, 300, 312, 308) == 12 * 8;
      },
      5s))
      << old_red << " red pixels at the old place, " << new_red << " at the new one";
  probe::end_with_key(*p, p->frame());
}

// Picture buttons (picture boxes of style 1), each showing a 12 x 8 blue
// picture, made with the sizes below and then given windows again (a new
// border style), which sizes those with auto-size. Their sizes are noted
// under their keys. F9 presses "plain" (value 1), enables "disabled" and
// turns auto-size on for "centred", then gives it a font, which lays it
// out again (noted as "centred-now").
struct Button {
  const char* key;
  int x, y, w, h;  // asked for
  int value, enabled, stretch, autosize;
};
const Button kButtons[] = {
    {"plain", 20, 20, 50, 40, 0, 1, 0, 1},     {"pressed", 80, 20, 50, 40, 1, 1, 0, 1},
    {"disabled", 140, 20, 50, 40, 0, 0, 0, 1}, {"stretched", 200, 20, 50, 40, 0, 1, 1, 1},
    {"centred", 20, 80, 40, 30, 0, 1, 0, 0},   {"small", 80, 80, 13, 9, 0, 1, 0, 0},
};

std::string buttons_probe() {
  std::string s = kMakeSizedForm;
  s += R"(
global plain = "0"
global disabled = "0"
global centred = "0"

proc probe-press()
  push_var $plain
  push_const "1"
  property_set_handle "value", 0
  push_var $disabled
  push_const "1"
  property_set_handle "enabled", 0
  push_var $centred
  push_const "1"
  property_set_handle "auto-size", 0
  push_var $centred
  push_const "Helvetica"
  property_set_handle "font-name", 0
  push_const "centred-now"
  push_var $centred
  call_link 1, size
  call_link 2, note
  push_const "pressed-now"
  push_const "1"
  call_link 2, note
  return
end

bind "default-keys" F9 probe-press

private button(form, picture, x, y, w, h, value, enabled, stretch, autosize)
  var b
)" + probe::make_control({.type = "14", .box = "$x $y $w $h", .var = "b"}) +
       R"(  push_var $b
  push_const "1"
  property_set_handle "style", 0
  push_var $b
  push_var $autosize
  property_set_handle "auto-size", 0
  push_var $b
  push_var $value
  property_set_handle "value", 0
  push_var $b
  push_var $enabled
  property_set_handle "enabled", 0
  push_var $b
  push_var $stretch
  property_set_handle "stretch", 0
  push_var $b
  push_var $picture
  property_set_handle "picture", 0
  push_var $b
  push_const "0"
  property_set_handle "border-style", 0
  push_var $b
  return_value
end

private probe()
  var form
  var blue
  var made
  push_const "./blue.bmp"
  push_const "256"
  insert_name 2
  assign $blue
)" + probe::make_form({.caption = "Probe buttons", .x = "0", .y = "0", .height = "3000"});
  for (const Button& b : kButtons) {
    s += "  push_var $form\n  push_var $blue\n";
    for (int v : {b.x, b.y, b.w, b.h, b.value, b.enabled, b.stretch, b.autosize})
      s += "  push_const \"" + std::to_string(v) + "\"\n";
    s += "  call_link 10, button\n  assign $made\n";
    if (std::string(b.key) == "plain" || std::string(b.key) == "disabled" || std::string(b.key) == "centred")
      s += "  push_var $made\n  assign $" + std::string(b.key) + "\n";
    s += "  push_const \"" + std::string(b.key) + "\"\n  push_var $made\n  call_link 1, size\n  call_link 2, note\n";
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
)";
  return s;
}

constexpr unsigned long kBluePixel = 0x0000FF, kFace = 0xCCCCCC, kWhitePaper = 0xFFFFFF;

// Where a colour lies in a box: its count and bounding box.
struct Spot {
  int n = 0, left = 0, top = 0, right = -1, bottom = -1;  // right, bottom inclusive
};
Spot spot(const PixelBox& b, unsigned long colour, int x0, int y0, int x1, int y1) {
  Spot s;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (b.at(x, y) == colour) {
        if (s.n++ == 0) s.left = s.right = x, s.top = s.bottom = y;
        s.left = std::min(s.left, x), s.right = std::max(s.right, x);
        s.top = std::min(s.top, y), s.bottom = std::max(s.bottom, y);
      }
  return s;
}
std::string describe_spot(const Spot& s) {
  return std::to_string(s.n) + " at (" + std::to_string(s.left) + "," + std::to_string(s.top) + ")-(" +
         std::to_string(s.right) + "," + std::to_string(s.bottom) + ")";
}
int luminance(unsigned long c) { return int((c >> 16) & 255) * 3 + int((c >> 8) & 255) * 6 + int(c & 255); }

// A picture button shows its picture on a grey face: centred at least 2
// pixels from its edges, stretched over the face less 3 pixels, 1 pixel
// down and right inside a sunken border while its value is set, through a
// white stipple while disabled; with auto-size it is the picture's size
// with 2 pixels around it.
TEST(ProbePictureButton, APictureButtonShowsItsPictureOnItsFace) {
  auto p = start(
      {.source = buttons_probe(), .files = {{"blue.bmp", probe::bitmap_file(12, 8, [](int) { return 0x0000FFu; })}}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  for (const char* key : {"plain", "pressed", "disabled"})
    EXPECT_EQ(p->note(key), "16x12") << key << "\n" << p->notes();
  EXPECT_EQ(p->note("stretched"), "50x40") << "a stretched picture does not size its button\n" << p->notes();
  EXPECT_EQ(p->note("centred"), "40x30") << p->notes();
  EXPECT_EQ(p->note("small"), "13x9") << p->notes();

  const Window form = p->wait_window("Probe buttons", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  const Window client = largest_below(*p, form);
  ASSERT_NE(client, 0u);
  Display* d = p->display();
  // The face of a button, once drawn: its picture's blue is there.
  auto face = [&](const Button& b, int w, int h) {
    PixelBox box;
    xtest::eventually(
        [&] {
          box = grab_pixel_box(d, client, b.x, b.y, w, h);
          return !box.px.empty() && spot(box, kBluePixel, b.x, b.y, b.x + w, b.y + h).n > 0;
        },
        5s);
    return box;
  };
  auto check_plain = [&](const Button& b, const char* what) {
    SCOPED_TRACE(what);
    const PixelBox box = face(b, 16, 12);
    ASSERT_FALSE(box.px.empty());
    const Spot blue = spot(box, kBluePixel, b.x, b.y, b.x + 16, b.y + 12);
    EXPECT_EQ(describe_spot(blue), describe_spot({96, b.x + 2, b.y + 2, b.x + 13, b.y + 9})) << "centred, 2 pixels in";
    EXPECT_EQ(spot(box, kFace, b.x, b.y, b.x + 16, b.y + 12).n, 16 * 12 - 96) << "the face around it";
  };
  auto check_pressed = [&](const Button& b, const char* what) {
    SCOPED_TRACE(what);
    std::string why;
    EXPECT_TRUE(xtest::eventually(
        [&] {
          const PixelBox box = grab_pixel_box(d, client, b.x, b.y, 16, 12);
          if (box.px.empty()) return why = "not read", false;
          const Spot blue = spot(box, kBluePixel, b.x, b.y, b.x + 16, b.y + 12);
          why = "blue " + describe_spot(blue);
          if (describe_spot(blue) != describe_spot({96, b.x + 3, b.y + 3, b.x + 14, b.y + 10})) return false;
          // One colour along the top and left edges, another along the
          // bottom and right, neither the face's; the top darker.
          const unsigned long top = box.at(b.x + 1, b.y), bottom = box.at(b.x + 1, b.y + 11);
          why += ", top edge " + std::to_string(top) + ", bottom edge " + std::to_string(bottom);
          for (int i = 0; i < 16; ++i)
            if (box.at(b.x + i, b.y) != top || (i > 0 && box.at(b.x + i, b.y + 11) != bottom)) return false;
          for (int j = 0; j < 12; ++j)
            if (box.at(b.x, b.y + j) != top || (j > 0 && box.at(b.x + 15, b.y + j) != bottom)) return false;
          return top != kFace && bottom != kFace && luminance(top) < luminance(bottom);
        },
        5s))
        << why;
  };
  const Button& plain = kButtons[0];
  const Button& pressed = kButtons[1];
  const Button& disabled = kButtons[2];
  check_plain(plain, "not pressed");
  check_pressed(pressed, "pressed");
  {
    SCOPED_TRACE("disabled");
    const PixelBox box = face(disabled, 16, 12);
    ASSERT_FALSE(box.px.empty());
    // Every other pixel white, the picture's and the face's alike.
    const int x = disabled.x, y = disabled.y;
    EXPECT_EQ(spot(box, kWhitePaper, x, y, x + 16, y + 12).n, 16 * 12 / 2);
    EXPECT_EQ(spot(box, kBluePixel, x + 2, y + 2, x + 14, y + 10).n, 96 / 2);
    EXPECT_EQ(spot(box, kFace, x, y, x + 16, y + 12).n, (16 * 12 - 96) / 2);
    int alone = 0;
    for (int j = y; j < y + 12; ++j)
      for (int i = x; i + 1 < x + 16; ++i) alone += (box.at(i, j) == kWhitePaper) == (box.at(i + 1, j) == kWhitePaper);
    EXPECT_EQ(alone, 0) << "white and not white alternate";
  }
  {
    SCOPED_TRACE("stretched");
    const Button& b = kButtons[3];
    const PixelBox box = face(b, 50, 40);
    ASSERT_FALSE(box.px.empty());
    EXPECT_EQ(describe_spot(spot(box, kBluePixel, b.x, b.y, b.x + 50, b.y + 40)),
              describe_spot({47 * 37, b.x + 1, b.y + 1, b.x + 47, b.y + 37}))
        << "over the face less 3 pixels";
    EXPECT_EQ(spot(box, kFace, b.x, b.y, b.x + 50, b.y + 40).n, 50 * 40 - 47 * 37);
  }
  {
    SCOPED_TRACE("centred");
    const Button& b = kButtons[4];
    const PixelBox box = face(b, 40, 30);
    ASSERT_FALSE(box.px.empty());
    EXPECT_EQ(describe_spot(spot(box, kBluePixel, b.x, b.y, b.x + 40, b.y + 30)),
              describe_spot({96, b.x + 14, b.y + 11, b.x + 25, b.y + 18}));
  }
  {
    SCOPED_TRACE("small");
    const Button& b = kButtons[5];
    const PixelBox box = face(b, 13, 9);
    ASSERT_FALSE(box.px.empty());
    EXPECT_EQ(describe_spot(spot(box, kBluePixel, b.x, b.y, b.x + 13, b.y + 9)),
              describe_spot({11 * 7, b.x + 2, b.y + 2, b.x + 12, b.y + 8}))
        << "2 pixels from the top left edges, cut at the others";
  }

  // Pressed by its value, the plain button sinks; enabled, the disabled one
  // shows its picture whole.
  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  ASSERT_TRUE(p->wait_note("pressed-now")) << p->notes();
  check_pressed(plain, "pressed by F9");
  int white = -1, blue = -1;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        const PixelBox box = grab_pixel_box(d, client, disabled.x, disabled.y, 16, 12);
        if (box.px.empty()) return false;
        white = spot(box, kWhitePaper, disabled.x, disabled.y, disabled.x + 16, disabled.y + 12).n;
        blue = spot(box, kBluePixel, disabled.x, disabled.y, disabled.x + 16, disabled.y + 12).n;
        return white == 0 && blue == 96;
      },
      5s))
      << white << " white and " << blue << " blue pixels once enabled";
  // Laid out again with auto-size, a button takes its picture's size where
  // it is.
  EXPECT_EQ(p->note("centred-now"), "16x12") << p->notes();
  const Button& centred = kButtons[4];
  Spot now;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        const PixelBox box = grab_pixel_box(d, client, centred.x, centred.y, 40, 30);
        if (box.px.empty()) return false;
        now = spot(box, kBluePixel, centred.x, centred.y, centred.x + 40, centred.y + 30);
        return describe_spot(now) == describe_spot({96, centred.x + 2, centred.y + 2, centred.x + 13, centred.y + 9}) &&
               spot(box, kFace, centred.x, centred.y, centred.x + 40, centred.y + 30).n == 16 * 12 - 96;
      },
      5s))
      << "blue " << describe_spot(now) << " once sized to the picture";
  probe::end_with_key(*p, p->frame());
}

}  // namespace
