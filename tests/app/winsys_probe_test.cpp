// The window system's frames and menus as a macro meets them in the shipped
// editor: a list box's scroll bars follow its property while it is shown,
// and the Window menu's "More Windows..." reaches the macros.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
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
using probe::ProbeResult;
using probe::start;

// A form in pixels with a list box 205 x 150 of three lines and no scroll
// bars. F5 to F8 set its scroll bars to 0 to 3 and note what the property
// reads back, with a count of the changes; F12 ends.
const std::string kBarsProbe =
    R"(
global list = "0"
global changes = "0"

)" + probe::make_proc() +
    R"(
private bars(value)
  push_var $list
  push_var $value
  property_set_handle "scroll-bars", 0
  incr $changes
  push_const "bars"
  push_var $list
  property_get_handle "scroll-bars", 0
  call_link 2, note
  push_const "changes"
  push_var $changes
  call_link 2, note
  return
end

)" + probe::proc_calling("bars-none", "bars", {"0"}) +
    probe::proc_calling("bars-horizontal", "bars", {"1"}) + probe::proc_calling("bars-vertical", "bars", {"2"}) +
    probe::proc_calling("bars-both", "bars", {"3"}) + R"(
private probe()
  var form
)" + probe::make_form({.caption = "Probe bars"}) +
    probe::make_control({.type = "9", .box = "10 10 205 150", .var = "list"}) +
    R"(  push_var $list
  push_const "0"
  property_set_handle "scroll-bars", 0
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::quit_on("F12") +
    R"(
bind "default-keys" F5 bars-none
bind "default-keys" F6 bars-horizontal
bind "default-keys" F7 bars-vertical
bind "default-keys" F8 bars-both
)";

struct FrameBox {
  int x = 0, y = 0, w = 0, h = 0;
  int right() const { return x + w; }
  int bottom() const { return y + h; }
};

// The mapped children of a list box's frame, told apart by where they
// lie: a vertical bar ends at the frame's right edge in its right half, a
// horizontal one at its bottom edge in its lower half; the rest is the
// list itself.
struct FrameParts {
  std::optional<FrameBox> vertical, horizontal, client;
  int others = 0;  // children that fit none of the three
};

FrameParts frame_parts(Display* d, Window frame) {
  FrameParts parts;
  XWindowAttributes fa{};
  if (!XGetWindowAttributes(d, frame, &fa)) return parts;
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, frame, &root, &parent, &kids, &n)) return parts;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable) continue;
    const FrameBox b{a.x, a.y, a.width, a.height};
    std::optional<FrameBox>& slot = b.right() == fa.width && b.x > fa.width / 2      ? parts.vertical
                                    : b.bottom() == fa.height && b.y > fa.height / 2 ? parts.horizontal
                                                                                     : parts.client;
    if (slot)
      ++parts.others;
    else
      slot = b;
  }
  if (kids) XFree(kids);
  return parts;
}

// How many colours a window shows (0 when it cannot be read).
size_t colours(Display* d, Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a) || a.width < 1 || a.height < 1) return 0;
  const xtest::Image im = xtest::read_window(d, w, &a);
  if (!im) return 0;
  std::set<unsigned long> seen;
  for (int y = 0; y < im->height; ++y)
    for (int x = 0; x < im->width; ++x) seen.insert(XGetPixel(im.get(), x, y) & 0xFFFFFF);
  return seen.size();
}

// The direct child of `frame` that lies at this box.
Window child_at(Display* d, Window frame, const FrameBox& box) {
  Window root = 0, parent = 0, *kids = nullptr, found = 0;
  unsigned n = 0;
  if (!XQueryTree(d, frame, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable && a.x == box.x && a.y == box.y &&
        a.width == box.w && a.height == box.h)
      found = kids[i];
  }
  if (kids) XFree(kids);
  return found;
}

// A shown list box gains and loses its scroll bars as a macro sets its
// scroll-bars property, in every order: each bar is a window of the
// frame at its edge, drawn, the list gives up the room the bars take and
// takes it back when they go, and the property reads back what was set.
TEST(ProbeWinsys, AListBoxsScrollBarsFollowItsPropertyWhileShown) {
  auto p = start({.source = kBarsProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe bars", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Display* d = p->display();
  Window frame = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (frame = window_of_width(*p, form, 205)) != 0; }, 5s));
  FrameParts bare;
  ASSERT_TRUE(xtest::eventually([&] { return (bare = frame_parts(d, frame)).client.has_value(); }, 5s));
  ASSERT_FALSE(bare.vertical || bare.horizontal) << "none once set to none";
  const FrameBox whole = *bare.client;

  struct Step {
    const char* key;
    int value;
    bool vertical, horizontal;
  };
  const Step steps[] = {{"F7", 2, true, false},  {"F6", 1, false, true}, {"F8", 3, true, true},  {"F7", 2, true, false},
                        {"F5", 0, false, false}, {"F8", 3, true, true},  {"F5", 0, false, false}};
  int changes = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.key) + " sets " + std::to_string(s.value));
    ASSERT_TRUE(p->keys(p->frame(), {s.key}));
    const std::string want = std::to_string(++changes);
    ASSERT_TRUE(xtest::eventually([&] { return p->note("changes") == want; }, 5s)) << p->notes();
    EXPECT_EQ(p->note("bars"), std::to_string(s.value)) << p->notes();
    FrameParts now;
    const bool settled = xtest::eventually(
        [&] {
          now = frame_parts(d, frame);
          return now.vertical.has_value() == s.vertical && now.horizontal.has_value() == s.horizontal &&
                 now.client.has_value();
        },
        5s);
    ASSERT_TRUE(settled) << "vertical " << now.vertical.has_value() << ", horizontal " << now.horizontal.has_value();
    EXPECT_EQ(now.others, 0);
    const FrameBox& c = *now.client;
    if (s.vertical) {
      const FrameBox& v = *now.vertical;
      EXPECT_LE(c.right(), v.x) << "the list gives the vertical bar its room";
      EXPECT_LT(c.right(), whole.right());
      EXPECT_EQ(v.y, 0);
      EXPECT_GT(v.h, 3 * v.w) << "a bar down the frame";
      EXPECT_TRUE(xtest::eventually([&] { return colours(d, child_at(d, frame, v)) >= 2; }, 5s))
          << "the vertical bar is drawn";
    } else {
      EXPECT_EQ(c.right(), whole.right()) << "the list takes the vertical bar's room back";
    }
    if (s.horizontal) {
      const FrameBox& h = *now.horizontal;
      EXPECT_LE(c.bottom(), h.y) << "the list gives the horizontal bar its room";
      EXPECT_LT(c.bottom(), whole.bottom());
      EXPECT_EQ(h.x, 0);
      EXPECT_GT(h.w, 3 * h.h) << "a bar across the frame";
      if (s.vertical) {
        EXPECT_LE(h.right(), now.vertical->x) << "the bars meet without overlapping";
      }
      EXPECT_TRUE(xtest::eventually([&] { return colours(d, child_at(d, frame, h)) >= 2; }, 5s))
          << "the horizontal bar is drawn";
    } else {
      EXPECT_EQ(c.bottom(), whole.bottom()) << "the list takes the horizontal bar's room back";
    }
  }
  probe::end_with_key(*p, p->frame());
}

// private open(name): the file in an editor window of its own, unchanged
// ("+i +U").
constexpr const char* kOpenProc = R"(
private open(name)
  push_const "+i +U "
  push_var $name
  concat
  edit
  return
end
)";

// Macro lines that open b.txt, c.txt and on up to the file named `last`.
std::string open_files(char last) {
  std::string s;
  for (char c = 'b'; c <= last; ++c) s += probe::push(std::string(1, c) + ".txt") + "  call_link 1, open\n";
  return s;
}

// Ten editor windows, so that the Window menu lists nine and offers "More
// Windows...". The module hears that item as "-on-more-windows", run on
// the active editor window: it notes the count and that window's buffer.
const std::string kMoreProbe = R"(
global more = "0"
global syncs = "0"

proc -on-more-windows()
  incr $more
  push_const "buffer"
  property_get_current "buffer-name"
  call_link 2, note
  push_const "more"
  push_var $more
  call_link 2, note
  return
end
)" + std::string(kOpenProc) + "\nprivate probe()\n" +
                               open_files('j') + R"(  push_const "ready"
  property_get_current "buffer-name"
  call_link 2, note
  return
end

)" + probe::count_proc("probe-sync", "syncs", "sync") +
                               probe::quit_on("F12", probe::Quit::Exit, R"(  push_const "quit"
  push_var $more
  call_link 2, note
)") + R"(
bind "default-keys" F11 probe-sync
)";

// Alt+W opens the Window menu; M chooses "More Windows...": the module's
// "-on-more-windows" runs once, on the window in front. Once a window is
// closed, nine are left and all are listed: the item is gone, and M in the
// menu chooses nothing.
TEST(ProbeWinsys, MoreWindowsInTheWindowMenuRaisesOnMoreWindows) {
  std::vector<std::pair<std::string, std::string>> files;
  for (char c = 'a'; c <= 'j'; ++c) files.push_back({std::string(1, c) + ".txt", std::string(1, c) + "\n"});
  auto p = start({.source = kMoreProbe, .files = files, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const std::optional<std::string> front = p->wait_note("ready", 20s);
  ASSERT_TRUE(front) << p->notes();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  Display* d = p->display();
  ASSERT_TRUE(p->keys(frame, {"alt+w"}));
  ASSERT_TRUE(xtest::eventually([&] { return open_popup(d) != 0; }, 5s)) << "the Window menu opens";
  ASSERT_TRUE(p->keys(frame, {"m"}));
  EXPECT_EQ(p->wait_note("more"), "1") << p->notes();
  EXPECT_EQ(p->note("buffer"), front) << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return open_popup(d) == 0; }, 5s)) << "the menu closes";
  ASSERT_TRUE(p->keys(frame, {"ctrl+F4"}));  // nothing changed: closes without asking
  ASSERT_TRUE(p->keys(frame, {"alt+w"}));
  ASSERT_TRUE(xtest::eventually([&] { return open_popup(d) != 0; }, 5s)) << "the Window menu opens";
  ASSERT_TRUE(p->keys(frame, {"m"}));
  ASSERT_TRUE(p->keys(frame, {"Escape", "Escape"}));
  ASSERT_TRUE(xtest::eventually([&] { return open_popup(d) == 0; }, 5s)) << "the menu closes";
  ASSERT_TRUE(p->keys(frame, {"F11"}));
  EXPECT_EQ(p->wait_note("sync"), "1") << p->notes();
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("quit"), "1") << "More Windows is gone with nine windows left\n" << r.describe();
}

// Six editor windows over unchanged files, for the double clicks below.
const std::string kSixProbe =
    kOpenProc + std::string("\nprivate probe()\n") + open_files('f') + probe::note_ready() + R"(  return
end

)" + probe::quit_on("F12");

// The editor windows: the mapped children, larger than 100 x 100, of the
// window below the frame that holds `count` of them; top to bottom, left
// to right.
std::vector<Window> editor_windows(Probe& p, Window frame, size_t count) {
  Display* d = p.display();
  for (Window w : p.shown_descendants(frame)) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) continue;
    std::vector<std::pair<std::pair<int, int>, Window>> big;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable && a.width > 100 && a.height > 100)
        big.push_back({{a.y, a.x}, kids[i]});
    }
    if (kids) XFree(kids);
    if (big.size() != count) continue;
    std::sort(big.begin(), big.end());
    std::vector<Window> out;
    for (auto& b : big) out.push_back(b.second);
    return out;
  }
  return {};
}

// A quick double click on an editor window's system-menu button closes the
// window (nothing to save, so nothing is asked), also with only 40 ms
// between the clicks, while the click's activation still paints; no menu
// is left open, and the editor goes on answering keys.
TEST(ProbeWinsys, AQuickDoubleClickOnAWindowsSystemMenuClosesIt) {
  std::vector<std::pair<std::string, std::string>> files;
  for (char c = 'a'; c <= 'f'; ++c) files.push_back({std::string(1, c) + ".txt", std::string(1, c) + "\n"});
  auto p = start({.source = kSixProbe, .files = files, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready", 20s)) << p->notes();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  Display* d = p->display();
  ASSERT_TRUE(p->keys(frame, {"alt+w"}));
  ASSERT_TRUE(xtest::eventually([&] { return open_popup(d) != 0; }, 5s)) << "the Window menu opens";
  ASSERT_TRUE(p->keys(frame, {"v"}));  // Tile Vertically: every button in sight
  std::vector<Window> shown;
  ASSERT_TRUE(xtest::eventually([&] { return (shown = editor_windows(*p, frame, 6)).size() == 6; }, 5s));
  for (size_t left = 6; left > 1; --left) {
    SCOPED_TRACE(std::to_string(left) + " windows");
    // The last window in the list: never the active one after the first
    // round, so the press activates it first.
    const Window w = shown.back();
    ASSERT_TRUE(p->server().xdotool({"mousemove", "--sync", "--window", std::to_string(w), "15", "15"}));
    ASSERT_TRUE(p->server().xdotool({"click", "--repeat", "2", "--delay", left % 2 ? "80" : "40", "1"}));
    ASSERT_TRUE(xtest::eventually([&] { return (shown = editor_windows(*p, frame, left - 1)).size() == left - 1; }, 5s))
        << "the window closes";
    EXPECT_TRUE(xtest::eventually([&] { return open_popup(d) == 0; }, 5s)) << "no menu is left open";
    for (Window s : shown) EXPECT_NE(s, w);
  }
  probe::end_with_key(*p, frame);
}

// A list box of fifty items with its vertical bar, shown from the first
// item. F9 notes the chosen item's line and row (their difference is the
// top item) and the bar's maximum; F10 adds ten items; F12 ends.
const std::string kListBarProbe =
    R"(
global list = "0"
global states = "0"

)" + probe::make_proc() +
    R"(
proc probe-state()
  incr $states
  push_const "line"
  push_var $list
  property_get_handle "line", 0
  call_link 2, note
  push_const "row"
  push_var $list
  property_get_handle "cursor-row", 0
  call_link 2, note
  push_const "vmax"
  push_var $list
  property_get_handle "v-scroll-max", 0
  call_link 2, note
  push_const "states"
  push_var $states
  call_link 2, note
  return
end

proc probe-more()
  var n
  push_const "0"
  assign $n
more:
  incr $n
  push_var $list
  push_const "more "
  push_var $n
  concat
  with_object 1
  insert_line
  push_var $n
  push_const "10"
  num_lt
  jump_if_true @more
  return
end

private probe()
  var form
  var n
)" + probe::make_form({.caption = "Probe list bar"}) +
    probe::make_control({.type = "9", .box = "10 10 205 150", .var = "list"}) +
    R"(  push_var $list
  push_const "2"
  property_set_handle "scroll-bars", 0
  push_const "made"
  push_var $list
  call_link 2, note
  push_const "0"
  assign $n
fill:
  incr $n
  push_var $list
  push_const "item "
  push_var $n
  concat
  with_object 1
  insert_line
  push_var $n
  push_const "50"
  num_lt
  jump_if_true @fill
  push_const "filled"
  push_var $n
  call_link 2, note
  push_var $list
  push_const "1"
  property_set_handle "line", 0
  push_var $list
  push_const "0"
  property_set_handle "cursor-row", 0
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::quit_on("F12") +
    R"(
bind "default-keys" F9 probe-state
bind "default-keys" F10 probe-more
)";

// The rows of a bar's middle column, top to bottom (empty when unread).
std::vector<unsigned long> bar_column(Display* d, Window bar) {
  XWindowAttributes a{};
  std::vector<unsigned long> column;
  if (!XGetWindowAttributes(d, bar, &a) || a.width < 1 || a.height < 1) return column;
  const xtest::Image im = xtest::read_image(d, bar, a.width / 2, 0, 1, a.height);
  if (!im) return column;
  for (int y = 0; y < im->height; ++y) column.push_back(XGetPixel(im.get(), 0, y) & 0xFFFFFF);
  return column;
}

// Where a bar's column first differs from another, -1 when it does not.
int first_difference(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t y = 0; y < a.size(); ++y)
    if (a[y] != b[y]) return static_cast<int>(y);
  return -1;
}

// A list box of more items than it shows gets a vertical bar whose range
// follows its items, and the bar's arrows scroll it: a click on the down
// arrow makes the second item the top one and moves the thumb down; the
// up arrow brings both back. The chosen item stays the first one. More
// items lengthen the range.
TEST(ProbeWinsys, AListBoxsScrollBarFollowsAndScrollsItsItems) {
  auto p = start({.source = kListBarProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes() << p->finish().describe();
  const Window form = p->wait_window("Probe list bar", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Display* d = p->display();
  Window frame = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (frame = window_of_width(*p, form, 205)) != 0; }, 5s));
  FrameParts parts;
  ASSERT_TRUE(xtest::eventually(
      [&] { return (parts = frame_parts(d, frame)).vertical.has_value() && parts.client.has_value(); }, 5s));
  const FrameBox v = *parts.vertical;
  const Window bar = child_at(d, frame, v);
  ASSERT_NE(bar, 0u);

  // A click whose release the server has with its press: the arrow's
  // repeat starts after 200 ms held, and a clicking program paused between
  // the two on a busy machine would hold it that long.
  auto click_arrow = [&](int y) {
    Display* d = p->display();
    if (!p->server().move_pointer(bar, v.w / 2, y) || !XTestFakeButtonEvent(d, 1, True, 0) ||
        !XTestFakeButtonEvent(d, 1, False, 0))
      return false;
    XSync(d, False);
    return p->server().sync(p->frame());
  };

  int states = 0;
  auto state = [&](const char* why) {
    SCOPED_TRACE(why);
    // The keys go to whatever has the focus once everything before is done.
    EXPECT_TRUE(p->server().sync(p->frame()));
    EXPECT_TRUE(p->keys(p->frame(), {"F9"}));
    const std::string want = std::to_string(++states);
    EXPECT_TRUE(xtest::eventually([&] { return p->note("states") == want; }, 5s)) << p->notes();
    return std::make_pair(std::stoi(p->note("line").value_or("-999")), std::stoi(p->note("row").value_or("-999")));
  };
  const auto [line0, row0] = state("shown");
  EXPECT_EQ(line0, 1);
  EXPECT_EQ(line0 - row0, 1) << "the first item on top";
  const int vmax = std::stoi(p->note("vmax").value_or("0"));
  // The top item of the last page, for rows of 8 to 20 pixels.
  EXPECT_GE(vmax, 50 - 150 / 8 + 1);
  EXPECT_LE(vmax, 50 - 150 / 20 + 1);

  // The bar as drawn once the editor has nothing left to do; a pressed
  // arrow is drawn sunken, so the thumb is read after the click is over.
  ASSERT_TRUE(p->server().sync(p->frame()));
  const std::vector<unsigned long> top = bar_column(d, bar);
  ASSERT_FALSE(top.empty());
  // The arrows are squares at the ends of the bar.
  ASSERT_TRUE(click_arrow(v.h - v.w / 2));
  const std::vector<unsigned long> down = bar_column(d, bar);
  ASSERT_GE(first_difference(down, top), 0) << "the thumb moves";
  const auto [line1, row1] = state("down arrow");
  EXPECT_EQ(line1, 1) << "the chosen item stays";
  EXPECT_EQ(line1 - row1, 2) << "the second item on top";
  const int moved = first_difference(down, top);
  EXPECT_GT(moved, v.w / 2) << "below the up arrow";
  EXPECT_LT(moved, v.h - v.w) << "above the down arrow";

  ASSERT_TRUE(click_arrow(v.w / 2));
  EXPECT_EQ(first_difference(bar_column(d, bar), top), -1) << "the thumb goes back";
  const auto [line2, row2] = state("up arrow");
  EXPECT_EQ(line2 - row2, 1) << "the first item on top again";

  // Ten more items: the thumb shrinks and the range grows by ten.
  ASSERT_TRUE(p->keys(p->frame(), {"F10"}));
  ASSERT_TRUE(p->server().sync(p->frame()));
  EXPECT_GE(first_difference(bar_column(d, bar), top), 0) << "the thumb follows the items";
  state("ten more");
  EXPECT_EQ(std::stoi(p->note("vmax").value_or("0")), vmax + 10) << p->notes();

  probe::end_with_key(*p, p->frame());
}

}  // namespace
