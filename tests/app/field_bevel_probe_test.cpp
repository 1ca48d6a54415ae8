// The command line and a combo box's text part in the shipped editor draw a
// two-pixel sunken bevel of their own: top and left edges in the dark
// system colour, bottom and right in the light one, the colours of the
// bevel a bordered text box shows inside its frames.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::start;

// A form in pixels with a bordered text box 201 pixels wide and a drop-down
// combo box 150 wide; the text box has the focus. F12 ends.
const std::string kBevelProbe =
    R"(
proc make(type, parent, x, y, w, h)
)" + probe::make_control({.type = "$type", .parent = "$parent", .box = "$x $y $w $h", .maker = ""}) +
    R"(  push_var $rc
  return_value
end

)" + probe::quit_on("F12") +
    R"(
private probe()
  var form
  var box
)" + probe::make_form({.caption = "", .height = "3000", .maker = "", .pixels = false}) +
    R"(  push_var $form
  push_const "Probe bevels"
  property_set_handle "caption", 0
  push_var $form
  push_const "3"
  property_set_handle "scale-mode", 0
  push_const "3"
  push_var $form
  push_const "20"
  push_const "20"
  push_const "201"
  push_const "28"
  call_link 6, make
  assign $box
  push_const "12"
  push_var $form
  push_const "20"
  push_const "80"
  push_const "150"
  push_const "24"
  call_link 6, make
  pop
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_var $box
  with_object 0
  focus_current
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

)";

std::vector<Window> child_windows(Display* d, Window w) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  std::vector<Window> out;
  if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return out;
  out.assign(kids, kids + n);
  if (kids) XFree(kids);
  return out;
}
XWindowAttributes attrs(Display* d, Window w) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a)) a.width = a.height = 0;
  return a;
}
Window largest_shown_child(Display* d, Window w) {
  Window best = 0;
  long area = -1;
  for (Window k : child_windows(d, w)) {
    const XWindowAttributes a = attrs(d, k);
    if (a.map_state == IsViewable && static_cast<long>(a.width) * a.height > area) {
      area = static_cast<long>(a.width) * a.height;
      best = k;
    }
  }
  return best;
}
// The command line's field: the first child of the status line, the second
// band from the bottom of the frame's client.
Window command_line_field(Probe& p) {
  Display* d = p.display();
  std::vector<std::pair<int, Window>> by_y;
  for (Window w : child_windows(d, largest_shown_child(d, largest_shown_child(d, p.frame())))) {
    const XWindowAttributes a = attrs(d, w);
    if (a.map_state == IsViewable) by_y.emplace_back(a.y, w);
  }
  std::sort(by_y.rbegin(), by_y.rend());
  if (by_y.size() < 2) return 0;
  const std::vector<Window> k = child_windows(d, by_y[1].second);
  return k.empty() ? 0 : k.front();
}
// The combo box's text part: the widest window inside the combo box, which
// holds its parts 3 pixels in from its edges.
Window text_part(Probe& p, Window combo) {
  Window best = 0;
  int widest = 0;
  for (Window w : p.shown_descendants(combo)) {
    const XWindowAttributes a = attrs(p.display(), w);
    if (a.width > widest && a.width < 150 - 10) widest = a.width, best = w;
  }
  return best;
}

// The colours of a bevel two pixels wide whose outer edge lies `in` pixels
// inside w, read at the middles of its four sides (each side's two lines),
// and the paper just inside it.
struct Bevel {
  unsigned long top[2], left[2], bottom[2], right[2], inside;
  bool read = false;
  std::string describe() const {
    std::ostringstream s;
    s << std::hex << "top " << top[0] << "," << top[1] << " left " << left[0] << "," << left[1] << " bottom "
      << bottom[0] << "," << bottom[1] << " right " << right[0] << "," << right[1] << " inside " << inside;
    return s.str();
  }
};
Bevel bevel_of(Probe& p, Window w, int in) {
  Bevel b{};
  const XWindowAttributes a = attrs(p.display(), w);
  if (a.width < 2 * in + 8 || a.height < 2 * in + 8) return b;
  auto px = [&](int x, int y) { return p.pixel(w, x, y).value_or(0x12345678) & 0xFFFFFF; };
  const int mx = a.width / 2, my = a.height / 2;
  for (int i = 0; i < 2; ++i) {
    b.top[i] = px(mx, in + i);
    b.left[i] = px(in + i, my);
    b.bottom[i] = px(mx, a.height - 1 - in - i);
    b.right[i] = px(a.width - 1 - in - i, my);
  }
  // Right of the middle: clear of the text and the caret at the left.
  b.inside = px(a.width - in - 4, my);
  b.read = true;
  return b;
}

// Dark top and left, light bottom and right, both unlike the paper.
bool sunken(const Bevel& b, unsigned long dark, unsigned long light) {
  for (int i = 0; i < 2; ++i)
    if (b.top[i] != dark || b.left[i] != dark || b.bottom[i] != light || b.right[i] != light) return false;
  return b.read && b.inside != dark && b.inside != light;
}

TEST(ProbeFieldBevel, TheCommandLineAndAComboBoxsTextPartShowTheSunkenBevel) {
  auto p = start({.source = kBevelProbe, .files = {{"a.txt", "a\n"}}, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe bevels", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Window box = 0, combo = 0, part = 0, cmdline = 0;
  ASSERT_TRUE(xtest::eventually(
      [&] {
        return (box = window_of_width(*p, form, 201)) && (combo = window_of_width(*p, form, 150)) &&
               (part = text_part(*p, combo)) && (cmdline = command_line_field(*p));
      },
      10s))
      << "box " << box << " combo " << combo << " part " << part << " command line " << cmdline;
  ASSERT_TRUE(p->server().sync(p->frame()));
  // The bordered text box: three frames, then the bevel of the system
  // colours; its two colours are the ones the others must show.
  Bevel reference{};
  ASSERT_TRUE(xtest::eventually(
      [&] {
        reference = bevel_of(*p, box, 3);
        return reference.read && reference.top[0] == reference.top[1] && reference.bottom[0] == reference.bottom[1] &&
               reference.top[0] != reference.bottom[0];
      },
      5s))
      << reference.describe();
  const unsigned long dark = reference.top[0], light = reference.bottom[0];
  EXPECT_TRUE(sunken(reference, dark, light)) << "the text box's own bevel: " << reference.describe();
  const std::pair<const char*, Window> fields[] = {{"command line", cmdline}, {"combo box's text part", part}};
  for (const auto& [what, field] : fields) {
    SCOPED_TRACE(what);
    const Window w = field;  // a variable of its own: clang 14 lets no lambda capture a binding
    Bevel b{};
    EXPECT_TRUE(xtest::eventually([&] { return sunken(b = bevel_of(*p, w, 0), dark, light); }, 5s))
        << std::hex << "dark " << dark << " light " << light << ": " << b.describe();
  }
  probe::end_with_key(*p, p->frame());
}

}  // namespace
