// The MDI on a real X server: the MDI demo on a private Xvfb, driven with
// xdotool. Geometry is read back from the server (XGetGeometry, as xwininfo
// shows it), titles from WM_NAME, and decorations pixel by pixel at the
// coordinates their layout gives.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/xvfb.h"
#include "tests/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using xtest::ChildProgram;
using xtest::XvfbServer;

// One "child" line of the demo's report, with the fields in the order read_report extracts them.
// The tests expect state 'M' after a maximise and 'I' after a minimise; '?' stays when no state
// was read.
struct Child {
  int index = 0;
  Window frame = 0;
  char state = '?';
  int x = 0, y = 0, w = 0, h = 0;
  Window area = 0, title = 0, sysmenu = 0, min = 0, max = 0, holder = 0;
  unsigned long face = 0, light = 0, dark = 0;
};

// One "menu" line of a report. checked is nonzero for the checked entry, and text is the rest of
// the line after a single separating space.
struct MenuLine {
  unsigned id = 0;
  int checked = 0;
  std::string text;
};

// Everything the demo prints between a report request and its "xerr" line. t, b and s come from
// the "metrics" line, and the tests build frame sizes and offsets from them. xerr starts at -1 so
// that a report cut short never passes the xerr == 0 checks.
struct Report {
  std::vector<Child> kids;
  std::vector<MenuLine> menu;  // the Window menu
  std::string title;
  int t = 0, b = 0, s = 0;
  int xerr = -1;
};

// x and y are relative to the window's parent, as XGetGeometry gives them. viewable is true only
// when the map state is IsViewable, so a window with an unmapped ancestor counts as hidden.
struct Geometry {
  int x = 0, y = 0;
  unsigned w = 0, h = 0;
  bool viewable = false;
};

// Each test gets its own Xvfb, an optional window manager and the demo. Output lines read while
// looking for something else are kept in `lines`, so a later wait can still find them.
class MdiX : public ::testing::Test {
 protected:
  void SetUp() override { start(); }

  // The order matters. The window manager, if `before` names one, must own the screen before the
  // demo maps its frame, and the demo's first report has to be read before any test sends keys.
  void start(const std::vector<std::string>& before = {}) {
    std::string why;
    server = XvfbServer::start({}, &why);
    ASSERT_TRUE(server) << why;
    if (!before.empty()) {
      wm = server->spawn(before, {});
      ASSERT_TRUE(wm);
      ASSERT_TRUE(server->wait_for_window_manager()) << "the window manager did not take over the screen";
    }
    demo = server->spawn({ZVX_DEMO_MDI}, {});
    ASSERT_TRUE(demo);
    auto ready = demo->wait_for_line("ready ", 20s);
    ASSERT_TRUE(ready) << "the demo did not start";
    // Skips the six characters of "ready "; the rest holds the frame id and the MDI client id.
    std::istringstream in(ready->substr(6));
    in >> frame >> client;
    // The first report follows the ready line without being asked for. Its five children are the
    // baseline geometry that the tests compare against later.
    first = read_report();
    ASSERT_EQ(first.kids.size(), 5u);
  }

  // Reads lines until "xerr", which closes a report. On a timeout it records a failure and returns
  // what it has, with xerr still -1.
  Report read_report() {
    Report r;
    for (;;) {
      auto line = demo->read_line(10s);
      if (!line) {
        ADD_FAILURE() << "no report";
        return r;
      }
      std::istringstream in(*line);
      std::string what;
      in >> what;
      if (what == "child") {
        Child c;
        in >> c.index >> c.frame >> c.state >> c.x >> c.y >> c.w >> c.h >> c.area >> c.title >> c.sysmenu >> c.min >>
            c.max >> c.holder >> c.face >> c.light >> c.dark;
        r.kids.push_back(c);
      } else if (what == "menu") {
        MenuLine m;
        in >> m.id >> m.checked;
        std::getline(in, m.text);
        // getline keeps the space after the checked flag, so one leading space is dropped: "menu 3
        // 1 ~1 a" gives text "~1 a".
        if (!m.text.empty() && m.text[0] == ' ') m.text.erase(0, 1);
        r.menu.push_back(m);
      } else if (what == "title") {
        // "title " is six characters long. A bare "title" line gives an empty title instead of
        // throwing from substr.
        r.title = line->size() > 6 ? line->substr(6) : "";
      } else if (what == "metrics") {
        in >> r.t >> r.b >> r.s;
      } else if (what == "xerr") {
        in >> r.xerr;
        // xerr is the last line of a report, so reading stops here and leaves later lines such as
        // "done w" on the pipe.
        return r;
      } else {
        // Lines that are not part of a report, like "done x" or "closed child4", are buffered for
        // wait_line and wait_prefix.
        lines.push_back(*line);
      }
    }
  }

  // Types a command key into the active child and waits for "done <key>".
  bool command(const std::string& key) {
    // Keys go to whichever window has the focus, so the frame is focused first; otherwise no
    // "done" line would come.
    if (!server->focus(frame)) return false;
    if (!server->keys({key})) return false;
    return wait_line("done " + key);
  }
  // Waits for a line that starts with `prefix`.
  bool wait_prefix(const std::string& prefix, std::chrono::milliseconds timeout = 10s) {
    // The buffered lines are checked first, and the first match is consumed so it cannot satisfy a
    // second wait.
    for (auto it = lines.begin(); it != lines.end(); ++it) {
      if (it->rfind(prefix, 0) == 0) {
        lines.erase(it);
        return true;
      }
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // The remaining time is recomputed on every pass, so the whole wait, not each read, is
      // bounded by timeout. Lines that do not match are buffered.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      auto line = demo->read_line(left);
      if (!line) return false;
      if (line->rfind(prefix, 0) == 0) return true;
      lines.push_back(*line);
    }
  }
  // Same as wait_prefix, but the whole line must equal `want`.
  bool wait_line(const std::string& want, std::chrono::milliseconds timeout = 10s) {
    for (const auto& l : lines) {
      if (l == want) {
        // The range-for loop cannot erase through its reference, so the element is found again.
        // The function returns at once, so the invalidated loop is never resumed.
        lines.erase(std::find(lines.begin(), lines.end(), l));
        return true;
      }
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      auto line = demo->read_line(left);
      if (!line) return false;
      if (*line == want) return true;
      lines.push_back(*line);
    }
  }
  // "w" asks the demo for a report. The report lines come first and "done w" follows; read_report
  // stops at xerr so that "done w" is left for wait_line.
  Report report() {
    EXPECT_TRUE(server->focus(frame));
    EXPECT_TRUE(server->keys({"w"}));
    Report r = read_report();
    EXPECT_TRUE(wait_line("done w"));
    return r;
  }

  // XSync makes this connection's earlier requests reach the server before the query. It does not
  // wait for the demo; synced() does that.
  Geometry geometry(Window w) {
    Display* d = server->display();
    XSync(d, False);
    Geometry g;
    Window root = 0;
    int x = 0, y = 0;
    unsigned w_ = 0, h_ = 0, bw = 0, depth = 0;
    XGetGeometry(d, w, &root, &x, &y, &w_, &h_, &bw, &depth);
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    g = {x, y, w_, h_, a.map_state == IsViewable};
    return g;
  }
  // Returns an empty string when the window has no WM_NAME.
  std::string wm_name(Window w) {
    Display* d = server->display();
    char* name = nullptr;
    std::string out;
    if (XFetchName(d, w, &name) && name) {
      out = name;
      XFree(name);
    }
    return out;
  }
  // Waits until the window's WM_NAME is `want`.
  std::string name_becomes(Window w, const std::string& want) { return server->title_when(w, want, 10s); }
  // Converts the window's origin to root coordinates, which the absolute xdotool pointer moves
  // need.
  void root_of(Window w, int* x, int* y) {
    Window child = 0;
    XTranslateCoordinates(server->display(), w, DefaultRootWindow(server->display()), 0, 0, x, y, &child);
  }
  // Polls the pixel for up to 5 s and returns the last value read, so a failing EXPECT shows the
  // colour actually found. The tests use it on the first pixel of a drawing, and read the rest
  // directly once that one has appeared.
  std::optional<unsigned long> settled(Window w, int x, int y, unsigned long want) {
    std::optional<unsigned long> got;
    xtest::eventually([&] { return (got = server->pixel(w, x, y)) == want; }, 5s);
    return got;
  }
  // Waits until the demo holds the keyboard grab (ours then fails).
  bool keyboard_grabbed() {
    // Thirty seconds leaves room for a menu that opens slowly on a loaded server.
    return xtest::eventually([&] { return keyboard_held(); }, 30s);
  }
  // Whether the demo holds the keyboard grab now.
  bool keyboard_held() {
    // Our grab on the root fails while another client holds the keyboard. If it succeeds, it is
    // released and synced at once so that it cannot block the demo's own grab.
    Display* d = server->display();
    if (XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess)
      return true;
    XUngrabKeyboard(d, CurrentTime);
    XSync(d, False);
    return false;
  }
  // Waits until the demo has handled everything sent to it so far.
  void synced() { ASSERT_TRUE(server->sync(frame)) << "the demo did not come to rest"; }

  std::unique_ptr<XvfbServer> server;
  std::unique_ptr<ChildProgram> wm;
  std::unique_ptr<ChildProgram> demo;
  // Both ids come from the ready line. Keys and WM_NAME checks go to frame, and client's size is
  // the area that maximise, tile, cascade and icon placement are measured against.
  Window frame = 0, client = 0;
  Report first;
  std::vector<std::string> lines;
};

// Maximise puts the borders and title outside the client. With b=4, t=18 and a 600x400 client, the
// frame sits at (-4, -22) with size 608x426, so the area's origin lands on the client's corner.
TEST_F(MdiX, MaximiseMinimiseRestoreGiveTheGeometryAndTitles) {
  const Child c5 = first.kids[4];
  Geometry mc = geometry(client);
  EXPECT_EQ(name_becomes(frame, "App"), "App");
  ASSERT_TRUE(command("x"));
  Geometry g = geometry(c5.frame);
  EXPECT_EQ(g.x, -first.b);
  EXPECT_EQ(g.y, -(first.t + first.b));
  EXPECT_EQ(g.w, mc.w + 2 * first.b);
  EXPECT_EQ(g.h, mc.h + 2 * first.b + first.t);
  EXPECT_TRUE(g.viewable);
  // Only the client area shows: it sits at the MDI client's corner.
  int ax = 0, ay = 0, cx = 0, cy = 0;
  root_of(c5.area, &ax, &ay);
  root_of(client, &cx, &cy);
  EXPECT_EQ(ax, cx);
  EXPECT_EQ(ay, cy);
  EXPECT_EQ(name_becomes(frame, "App - child5"), "App - child5");

  // Minimising unmaps the frame and maps the holder as an icon 10 px from the left and 80 px above
  // the client's bottom.
  ASSERT_TRUE(command("n"));
  EXPECT_FALSE(geometry(c5.frame).viewable);
  Geometry icon = geometry(c5.holder);
  EXPECT_TRUE(icon.viewable);
  EXPECT_EQ(icon.x, 10);
  EXPECT_EQ(icon.y, static_cast<int>(mc.h) - 80);
  EXPECT_EQ(name_becomes(frame, "App"), "App");
  Report r = report();
  EXPECT_EQ(r.kids[4].state, 'I');
  EXPECT_EQ(r.kids[3].state, 'N');

  // After "r" the frame must be back at exactly the baseline geometry from the first report, and
  // the icon must be hidden again.
  ASSERT_TRUE(command("5"));
  ASSERT_TRUE(command("r"));
  g = geometry(c5.frame);
  EXPECT_EQ(g.x, c5.x);
  EXPECT_EQ(g.y, c5.y);
  EXPECT_EQ(g.w, static_cast<unsigned>(c5.w));
  EXPECT_EQ(g.h, static_cast<unsigned>(c5.h));
  EXPECT_TRUE(g.viewable);
  EXPECT_FALSE(geometry(c5.holder).viewable);
  EXPECT_EQ(wm_name(frame), "App");
  EXPECT_EQ(report().xerr, 0);
}

// Five children tile into two half-width columns: with a 600 px client, two sit at x=0 and three
// at x=300.
TEST_F(MdiX, TileGivesTwoColumnsOfTwoAndThreeAndCascadeStepsByZ) {
  Geometry mc = geometry(client);
  ASSERT_TRUE(command("t"));
  std::map<int, int> per_column;
  for (const Child& c : first.kids) {
    Geometry g = geometry(c.frame);
    ++per_column[g.x];
    EXPECT_EQ(g.w, mc.w / 2);
  }
  ASSERT_EQ(per_column.size(), 2u);
  EXPECT_EQ(per_column[0], 2);
  EXPECT_EQ(per_column[static_cast<int>(mc.w / 2)], 3);

  // Cascade gives each frame 27/40 of the client in both directions (600 becomes 405, by integer
  // division) and steps it diagonally by z = t + b, so the offsets are 0, z, 2z, 3z and 4z.
  ASSERT_TRUE(command("c"));
  const int z = first.t + first.b;
  std::set<int> offsets;
  for (const Child& c : first.kids) {
    Geometry g = geometry(c.frame);
    EXPECT_EQ(g.x, g.y);
    EXPECT_EQ(g.w, mc.w * 27 / 40);
    EXPECT_EQ(g.h, mc.h * 27 / 40);
    offsets.insert(g.x);
  }
  EXPECT_EQ(offsets, (std::set<int>{0, z, 2 * z, 3 * z, 4 * z}));
}

// Five minimises leave every icon in one row at mc.h - 80, starting at x = 10 and stepping by 70.
TEST_F(MdiX, IconsFillCellsFromTheBottomLeft) {
  Geometry mc = geometry(client);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(command("n"));
  std::set<int> xs;
  for (const Child& c : first.kids) {
    Geometry g = geometry(c.holder);
    EXPECT_TRUE(g.viewable);
    EXPECT_EQ(g.y, static_cast<int>(mc.h) - 80);
    xs.insert(g.x);
  }
  EXPECT_EQ(xs, (std::set<int>{10, 80, 150, 220, 290}));
  Report r = report();
  for (const Child& c : r.kids) EXPECT_EQ(c.state, 'I');
}

TEST_F(MdiX, TwentyChildrenTiledInASmallClientKeepRunning) {
  // "z" brings the count to twenty children, which the size check on the report confirms.
  ASSERT_TRUE(command("z"));
  Report r = report();
  ASSERT_EQ(r.kids.size(), 20u);
  // The Window menu: nine numbered entries, "More Windows..." once, the
  // active child (the last made) checked.
  int numbered = 0, more = 0;
  for (const MenuLine& m : r.menu) {
    // A numbered entry starts with "~" followed by a digit from 1 to 9 and has more than three
    // characters, so "~9  child20" counts.
    if (m.text.size() > 3 && m.text[0] == '~' && m.text[1] >= '1' && m.text[1] <= '9') ++numbered;
    if (m.text == "~More Windows...") ++more;
    if (m.checked) {
      EXPECT_EQ(m.text, "~9  child20");
    }
  }
  EXPECT_EQ(numbered, 9);
  EXPECT_EQ(more, 1);
  EXPECT_EQ(r.xerr, 0);
  for (const Child& c : r.kids) {
    // Even in the small client, each frame keeps at least 2b of width and t + 2b + s of height,
    // and each title window stays at least 1 px wide.
    EXPECT_GE(c.w, 2 * r.b);
    EXPECT_GE(c.h, r.t + 2 * r.b + r.s);
    Geometry title = geometry(c.title);
    EXPECT_GE(title.w, 1u);
  }
  EXPECT_TRUE(demo->running());
}

// The active child (the app holds the focus): border ring, bevels, the
// button squares and the system-menu bar, at the layout's coordinates.
TEST_F(MdiX, DecorationsDrawAtTheirCoordinates) {
  // report() focuses the frame first, so the decorations are drawn in the active look.
  Report r = report();  // after focusing: the active look
  const Child& c = r.kids[4];
  const Child& other = r.kids[0];
  EXPECT_NE(c.face, other.face) << "active and inactive looks differ";
  const int b = r.b, z = r.t + r.b;
  // Waiting for this first pixel means the frame has been painted before the direct reads that
  // follow.
  EXPECT_EQ(settled(c.frame, 2, c.h / 2, c.face), c.face) << "the ring";
  EXPECT_EQ(server->pixel(c.frame, 0, c.h / 2), c.light) << "outer left";
  EXPECT_EQ(server->pixel(c.frame, c.w / 2, 0), c.light) << "outer top";
  EXPECT_EQ(server->pixel(c.frame, c.w - 1, c.h / 2), c.dark) << "outer right";
  EXPECT_EQ(server->pixel(c.frame, c.w / 2, c.h - 1), c.dark) << "outer bottom";
  EXPECT_EQ(server->pixel(c.frame, z, 2), c.light) << "corner mark";
  EXPECT_EQ(server->pixel(c.frame, z - 1, 2), c.dark) << "the dark line before it";
  EXPECT_EQ(server->pixel(c.frame, 2, c.h - z), c.light);
  EXPECT_EQ(server->pixel(c.frame, b - 1, c.h / 2), c.dark) << "inner left";
  EXPECT_EQ(server->pixel(c.frame, c.w - b, c.h / 2), c.light) << "inner right";
  // Maximise button 20 x 20: a raised square of 12 from (4, 4).
  EXPECT_EQ(settled(c.max, 2, 2, c.face), c.face);
  // Columns 0 and 19 are the button's own outer bevel, light on the left and dark on the right.
  EXPECT_EQ(server->pixel(c.max, 0, 10), c.light);
  EXPECT_EQ(server->pixel(c.max, 19, 10), c.dark);
  EXPECT_EQ(server->pixel(c.max, 4, 9), c.light) << "square left";
  EXPECT_EQ(server->pixel(c.max, 15, 9), c.dark) << "square right";
  EXPECT_EQ(server->pixel(c.max, 9, 15), c.dark) << "square bottom";
  EXPECT_EQ(server->pixel(c.max, 9, 5), c.face) << "inside the square";
  // Minimise: a square of 5 from (7, 7).
  EXPECT_EQ(server->pixel(c.min, 7, 9), c.light);
  EXPECT_EQ(server->pixel(c.min, 11, 9), c.dark);
  EXPECT_EQ(server->pixel(c.min, 4, 4), c.face) << "outside it";
  // Title bevel.
  Geometry tg = geometry(c.title);
  EXPECT_EQ(server->pixel(c.title, 0, 5), c.light);
  EXPECT_EQ(server->pixel(c.title, static_cast<int>(tg.w) - 1, 5), c.dark);
  EXPECT_EQ(server->pixel(c.title, 3, 3), c.face);
  // System menu: the solid bar of the active child, hollow for another.
  Display* d = server->display();
  // Black is taken from the test's own display, on the same default screen as the demo's windows.
  unsigned long black = BlackPixel(d, DefaultScreen(d));
  EXPECT_EQ(server->pixel(c.sysmenu, 6, 9), black);
  EXPECT_EQ(server->pixel(other.sysmenu, 3, 8), black) << "the hollow bar's outline";
  EXPECT_NE(server->pixel(other.sysmenu, 6, 9), black) << "hollow inside";
}

TEST_F(MdiX, DraggingTheRightBorderResizesAndStopsAtTheMinimum) {
  const Child c = first.kids[4];
  int fx = 0, fy = 0;
  root_of(c.frame, &fx, &fy);
  // Each drag runs along the frame's vertical middle, with a stop at the halfway point so the demo
  // sees motion before the release.
  auto drag = [&](int from_x, int to_x) {
    int y = fy + c.h / 2;
    // No --sync: the pointer may already be there.
    return server->xdotool({"mousemove", std::to_string(from_x), std::to_string(y)}) &&
           server->xdotool({"mousedown", "1"}) &&
           server->xdotool({"mousemove", std::to_string((from_x + to_x) / 2), std::to_string(y)}) &&
           server->xdotool({"mousemove", std::to_string(to_x), std::to_string(y)}) && server->xdotool({"mouseup", "1"});
  };
  // The drag starts 2 px inside the right edge and ends 38 px beyond it, so the frame should grow
  // by exactly 40.
  ASSERT_TRUE(drag(fx + c.w - 2, fx + c.w + 38));
  synced();
  Report r = report();
  EXPECT_EQ(r.kids[4].w, c.w + 40);
  EXPECT_EQ(r.kids[4].x, c.x) << "the left edge stays";
  EXPECT_EQ(geometry(c.frame).w, static_cast<unsigned>(c.w + 40));
  // Far past the left edge: the frame stops at 2B.
  ASSERT_TRUE(drag(fx + c.w + 38, 0));
  synced();
  r = report();
  EXPECT_EQ(r.kids[4].w, 2 * r.b);
  EXPECT_EQ(geometry(c.frame).w, static_cast<unsigned>(2 * r.b));
  EXPECT_EQ(r.xerr, 0);
  EXPECT_TRUE(demo->running());
}

TEST_F(MdiX, DoubleClickOnTheTitleMaximisesAndOnTheSystemMenuCloses) {
  const Child c = first.kids[4];
  // --sync waits until the pointer is actually over the title before the clicks are sent.
  ASSERT_TRUE(server->xdotool({"mousemove", "--sync", "--window", std::to_string(c.title), "40", "10"}));
  // Two clicks 120 ms apart on the title. The title check below waits until the maximise has taken
  // effect.
  ASSERT_TRUE(server->xdotool({"click", "--repeat", "2", "--delay", "120", "1"}));
  ASSERT_EQ(name_becomes(frame, "App - child5"), "App - child5");
  EXPECT_EQ(report().kids[4].state, 'M');
  ASSERT_TRUE(command("r"));
  const Child c4 = first.kids[3];
  ASSERT_TRUE(server->xdotool({"mousemove", "--sync", "--window", std::to_string(c4.sysmenu), "10", "10"}));
  // The first press opens the system menu; its release and a second click
  // within 500 ms choose Close. The first release waits until the menu is
  // up and has taken the press (the menu tracker can miss a release that
  // comes while it starts).
  ASSERT_TRUE(server->xdotool({"mousedown", "1"}));
  // The grab shows that the menu is up. synced() then makes sure the demo has handled the press
  // before the release is sent.
  ASSERT_TRUE(keyboard_grabbed());
  synced();
  // One xdotool run sends the release and the second click back to back.
  ASSERT_TRUE(server->xdotool({"mouseup", "1", "click", "1"}));
  EXPECT_TRUE(wait_line("closed child4"));
  Report r = report();
  ASSERT_EQ(r.kids.size(), 4u);
  for (const Child& k : r.kids) EXPECT_NE(k.frame, c4.frame);
}

// A quick double click on a child's system-menu button closes the child,
// also when the second click comes while the menu is still opening (the
// activation's paints come first). Twenty children, each closed that way,
// most with 40 ms between the clicks.
TEST_F(MdiX, AQuickDoubleClickOnTheSystemMenuClosesTheChildEveryTime) {
  ASSERT_TRUE(command("z"));
  Report r = report();
  ASSERT_EQ(r.kids.size(), 20u);
  // Each round closes the first child of the latest report and expects one child fewer. The delay
  // is 80 ms on every fourth round (3, 7, 11, 15, 19) and 40 ms otherwise.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Child c = r.kids[0];
    Geometry b = geometry(c.sysmenu);
    ASSERT_TRUE(b.viewable);
    ASSERT_TRUE(server->xdotool({"mousemove", "--sync", "--window", std::to_string(c.sysmenu), std::to_string(b.w / 2),
                                 std::to_string(b.h / 2)}));
    std::string delay = round % 4 == 3 ? "80" : "40";
    ASSERT_TRUE(server->xdotool({"click", "--repeat", "2", "--delay", delay, "1"}));
    // On a timeout the message also says whether a menu still holds the keyboard.
    ASSERT_TRUE(wait_prefix("closed ")) << "the menu stayed open: " << keyboard_grabbed();
    if (round == 19) break;  // no child is left to take the report key
    r = report();
    ASSERT_EQ(r.kids.size(), static_cast<size_t>(19 - round));
    for (const Child& k : r.kids) ASSERT_NE(k.frame, c.frame);
    EXPECT_EQ(r.xerr, 0);
  }
  synced();
  // After the last close, no menu may still hold the keyboard grab.
  EXPECT_FALSE(keyboard_held()) << "no menu is left open";
  EXPECT_TRUE(demo->running());
}

// A click on the system-menu button opens the child's system menu; its
// mnemonic maximises the child.
TEST_F(MdiX, SystemMenuOpensUnderItsButtonAndItsCommandsReachTheChild) {
  const Child c = first.kids[4];
  // A single click at (10, 10) on the child's system-menu button opens its menu.
  ASSERT_TRUE(server->click(c.sysmenu, 10, 10));
  ASSERT_TRUE(keyboard_grabbed()) << "the menu is open";
  synced();
  // The menu holds the keyboard, so "x" goes to it as a mnemonic rather than to the frame.
  ASSERT_TRUE(server->keys({"x"}));
  EXPECT_EQ(name_becomes(frame, "App - child5"), "App - child5");
  Report r = report();
  EXPECT_EQ(r.kids[4].state, 'M');
  EXPECT_EQ(r.xerr, 0);
}

TEST_F(MdiX, KeyboardSizingPicksASideThenACornerAndEscapeRestores) {
  const Child c = first.kids[4];
  // "k" starts keyboard sizing, and the demo's grab shows that the mode is active.
  ASSERT_TRUE(command("k"));
  ASSERT_TRUE(keyboard_grabbed());
  ASSERT_TRUE(server->keys({"Right", "Right", "Return"}));
  synced();
  Report r = report();
  // Per the test, two Rights pick the right edge and then move it one step of 5.
  EXPECT_EQ(r.kids[4].w, c.w + 5) << "right edge, then one step of 5";
  EXPECT_EQ(r.kids[4].h, c.h);

  // This round starts from the width left by the first round, c.w + 5.
  ASSERT_TRUE(command("k"));
  ASSERT_TRUE(keyboard_grabbed());
  ASSERT_TRUE(server->keys({"Right", "Right", "Right", "Escape"}));
  synced();
  r = report();
  EXPECT_EQ(r.kids[4].w, c.w + 5) << "Escape leaves the frame as it was";

  // The bottom, then Right picks the bottom-right corner; both edges move.
  ASSERT_TRUE(command("k"));
  ASSERT_TRUE(keyboard_grabbed());
  // This round adds one step of 5 to each of width and height, on top of the earlier +5 width,
  // giving c.w + 10 and c.h + 5. The origin stays where it was.
  ASSERT_TRUE(server->keys({"Down", "Right", "Right", "Down", "Return"}));
  synced();
  r = report();
  EXPECT_EQ(r.kids[4].w, c.w + 10);
  EXPECT_EQ(r.kids[4].h, c.h + 5);
  EXPECT_EQ(r.kids[4].x, c.x);
  EXPECT_EQ(r.kids[4].y, c.y);
  EXPECT_EQ(r.xerr, 0);
}

TEST_F(MdiX, DraggingTheTitleMovesTheFrameAndDraggingAnIconMovesTheIcon) {
  const Child c = first.kids[4];
  int tx = 0, ty = 0;
  root_of(c.title, &tx, &ty);
  // Unlike the border drag, the first move is synced so that the press lands inside the title or
  // icon. The halfway move gives the demo motion before the release.
  auto drag = [&](int x0, int y0, int dx, int dy) {
    return server->xdotool({"mousemove", "--sync", std::to_string(x0), std::to_string(y0)}) &&
           server->xdotool({"mousedown", "1"}) &&
           server->xdotool({"mousemove", std::to_string(x0 + dx / 2), std::to_string(y0 + dy / 2)}) &&
           server->xdotool({"mousemove", std::to_string(x0 + dx), std::to_string(y0 + dy)}) &&
           server->xdotool({"mouseup", "1"});
  };
  // The press is 40 px into the title and 10 px down, and the drag is (30, 20). The frame must
  // move by exactly that and keep its width.
  ASSERT_TRUE(drag(tx + 40, ty + 10, 30, 20));
  synced();
  Geometry g = geometry(c.frame);
  EXPECT_EQ(g.x, c.x + 30);
  EXPECT_EQ(g.y, c.y + 20);
  EXPECT_EQ(g.w, static_cast<unsigned>(c.w)) << "a move keeps the size";
  // Minimised, its icon moves the same way.
  ASSERT_TRUE(command("n"));
  Geometry icon = geometry(c.holder);
  int ix = 0, iy = 0;
  root_of(c.holder, &ix, &iy);
  // The icon is dragged by (100, -50) from a point 20 px inside it, and its position relative to
  // its parent must change by the same amount.
  ASSERT_TRUE(drag(ix + 20, iy + 20, 100, -50));
  synced();
  Geometry moved = geometry(c.holder);
  EXPECT_EQ(moved.x, icon.x + 100);
  EXPECT_EQ(moved.y, icon.y - 50);
  EXPECT_EQ(report().xerr, 0);
}

// Under twm, placing windows where they ask (no interactive placement).
class MdiTwm : public MdiX {
 protected:
  // Writes the twm configuration into the test's temp directory, then starts twm ahead of the
  // demo. dir is a member, so it already exists when SetUp runs.
  void SetUp() override {
    const std::string rc = dir.path() + "/twmrc";
    std::ofstream(rc) << "RandomPlacement\nNoGrabServer\nUsePPosition \"on\"\n";
    start({"/usr/bin/twm", "-f", rc});
  }
  zvxtest::TempDir dir;
};

TEST_F(MdiTwm, DeleteWindowFromTheManagerReachesTheFrameClosePath) {
  // The window manager's delete request is sent to the demo's frame. The demo must print
  // "frameclose" and keep running.
  ASSERT_TRUE(xtest::send_wm_delete(server->display(), frame));
  EXPECT_TRUE(wait_line("frameclose"));
  EXPECT_TRUE(demo->running());
}

}  // namespace
