// A selected control of a form in design mode hidden and shown again through
// its "design-visible" property in the shipped editor: its sizing handles
// are taken off the screen first and drawn again for the selected control,
// so they never end up half drawn or inverted twice.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::start;
using xtest::box_pixels;

// proc name(): sets the probed button's property `prop` to `value`, then
// notes "step" as the steps so far, ":" and what the property reads back.
std::string step_proc(const std::string& name, const std::string& prop, const std::string& value) {
  return "\nproc " + name + "()\n  push_var $button\n" + probe::push(value) + "  property_set_handle \"" + prop +
         "\", 0\n  incr $steps\n" + probe::push("step") + "  push_var $steps\n" + probe::push(":") +
         "  concat\n  push_var $button\n  property_get_handle \"" + prop +
         "\", 0\n  concat\n  call_link 2, note\n  return\nend\n";
}

// A form in design mode (saved, then shown again with "E") holding a
// marker button at (10,10) 40x20 of its client and the command button
// probed at (100,100) 120x60. F9 and F8 select and unselect the probed
// button, F7 and F6 set its design-visible to 0 and 1; each
// notes "step" as the number of steps so far and what the property reads
// back.
const std::string kDesignVisibleProbe =
    R"(
global button = "0"
global steps = "0"
)" + step_proc("probe-select", "selected", "1") +
    step_proc("probe-unselect", "selected", "0") + step_proc("probe-hide", "design-visible", "0") +
    step_proc("probe-show", "design-visible", "1") + "\n" + probe::quit_on("F12") +
    R"(
bind "default-keys" F9 probe-select
bind "default-keys" F8 probe-unselect
bind "default-keys" F7 probe-hide
bind "default-keys" F6 probe-show

private probe()
  var form
  var saved
  var design
)" + probe::make_form({.caption = "Probe design visible", .maker = ""}) +
    probe::show_in_designer("visform") +
    probe::make_control({.type = "5", .parent = "$design", .box = "10 10 40 20", .maker = ""}) +
    probe::make_control({.type = "5", .parent = "$design", .box = "100 100 120 60", .var = "button", .maker = ""}) +
    R"(  push_const "ready"
  push_var $button
  property_get_handle "design-mode", 0
  call_link 2, note
  return
end
)";

TEST(ProbeDesignVisible, HidingAndShowingASelectedControlRedrawsItsHandles) {
  auto p = start({.source = kDesignVisibleProbe});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("ready"), "1") << "the button is in design mode\n" << p->notes();
  Display* d = p->display();
  const Window form = p->wait_window("Probe design visible", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  // The form's client: the marker button's parent.
  const Window marker = wait_shown_at(*p, form, 10, 10, 40);
  ASSERT_NE(marker, 0u);
  Window root = 0, client = 0, *kids = nullptr;
  unsigned n = 0;
  ASSERT_TRUE(XQueryTree(d, marker, &root, &client, &kids, &n));
  if (kids) XFree(kids);
  // The box around the control, handles included, in the client.
  constexpr int kMargin = 12, kW = 120 + 2 * kMargin, kH = 60 + 2 * kMargin;
  auto box = [&] {
    if (!p->server().sync(p->frame())) return std::vector<unsigned long>();
    return box_pixels(d, client, 100 - kMargin, 100 - kMargin, kW, kH);
  };
  auto differing = [](const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
    if (a.size() != b.size() || a.empty()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  };
  // Whether every pixel that differs between a and b lies in one of the
  // eight handle squares (5 pixels, centred on the button's corners and
  // edge middles), and how many differ.
  auto only_handles = [&](const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
    if (a.size() != b.size() || a.empty()) return -1;
    const int cx[3] = {kMargin, kMargin + 60, kMargin + 120}, cy[3] = {kMargin, kMargin + 30, kMargin + 60};
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const size_t i = static_cast<size_t>(y * kW + x);
        if (a[i] == b[i]) continue;
        bool in = false;
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c)
            in = in || ((r != 1 || c != 1) && x >= cx[c] - 2 && x <= cx[c] + 2 && y >= cy[r] - 2 && y <= cy[r] + 2);
        if (!in) return -2;
        ++n;
      }
    return n;
  };
  std::vector<unsigned long> plain, selected, hidden, hidden_plain, now;
  ASSERT_TRUE(xtest::eventually([&] { return !(plain = box()).empty(); }, 5s));
  struct Step {
    const char* key;
    const char* value;
  };
  int steps = 0;
  auto step = [&](const Step& s) {
    if (!p->keys(p->frame(), {s.key})) return false;
    const std::string want = std::to_string(++steps) + ":" + s.value;
    const bool done = xtest::eventually([&] { return p->note("step") == want; }, 5s);
    EXPECT_TRUE(done) << "step " << want << "\n" << p->notes();
    return done;
  };
  // Selected: the handles show around the button.
  ASSERT_TRUE(step({"F9", "1"}));
  ASSERT_TRUE(xtest::eventually([&] { return only_handles(plain, selected = box()) > 8 * 4; }, 5s))
      << "the handles show: " << only_handles(plain, selected);
  // Hidden while selected: the control goes, its handles stay whole.
  ASSERT_TRUE(step({"F7", "0"}));
  ASSERT_TRUE(xtest::eventually([&] { return differing(selected, hidden = box()) > 0; }, 5s))
      << "the control goes: " << differing(selected, hidden) << " pixels changed";
  // Unselected while hidden: exactly the eight whole squares go.
  ASSERT_TRUE(step({"F8", "0"}));
  EXPECT_TRUE(xtest::eventually([&] { return only_handles(hidden, hidden_plain = box()) == 8 * 25; }, 5s))
      << "the hidden control's handles were whole, nothing else changed: " << only_handles(hidden, hidden_plain);
  // Selected and shown again: the picture of the selected control, handles
  // drawn once.
  ASSERT_TRUE(step({"F9", "1"}));
  EXPECT_TRUE(xtest::eventually([&] { return differing(hidden, box()) == 0; }, 5s)) << "the handles come back";
  ASSERT_TRUE(step({"F6", "1"}));
  EXPECT_TRUE(xtest::eventually([&] { return differing(selected, now = box()) == 0; }, 5s))
      << "the control shown again: " << only_handles(selected, now) << " pixels unlike before";
  ASSERT_TRUE(step({"F8", "0"}));
  EXPECT_TRUE(xtest::eventually([&] { return differing(plain, now = box()) == 0; }, 5s))
      << "no handle left: " << only_handles(plain, now);
  probe::end_with_key(*p, p->frame());
}

}  // namespace
