// The window core on a real X server: the demo program on a private Xvfb,
// driven by XTest input and by X clients of the test's own, checked with xprop,
// xwininfo, XGetImage and what the demo reports of its messages.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/command_output.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using xtest::ChildProgram;
using xtest::XvfbServer;

// One line of the demo's report: "<what> <window> <number> <mp1> <mp2>".
struct Line {
  // window is the name the demo printed for the window, such as "client" or "button", or "?" for
  // one it never named.
  std::string what, window;
  // number is the message number, which the demo prints in hex.
  unsigned number = 0;
  long mp1 = 0, mp2 = 0;
};

// Turns one report line into a Line. It returns nullopt for a line with fewer than five readable
// fields or a first word other than "get" or "proc", so "paint", "timer", "command" and the like
// are skipped. For example, "proc client 0x1006 0 0" gives number 4102.
std::optional<Line> parse(const std::string& text) {
  std::istringstream in(text);
  Line l;
  std::string number;
  if (!(in >> l.what >> l.window >> number >> l.mp1 >> l.mp2)) return std::nullopt;
  if (l.what != "get" && l.what != "proc") return std::nullopt;
  // Base 16 lets stoul accept the "0x" prefix the demo prints.
  l.number = static_cast<unsigned>(std::stoul(number, nullptr, 16));
  return l;
}

// Runs the shell command against the given X server by putting DISPLAY=... in front of it, and
// returns what output_of gives back.
std::string run(const std::string& display, const std::string& command) {
  return output_of("DISPLAY=" + display + " " + command);
}

// The value after "<key>" on a line of xwininfo's output.
int field(const std::string& text, const std::string& key) {
  // Only the first occurrence of key is used; stoi skips the blanks after the colon and stops at
  // the first non-digit. A missing key gives -1, which no geometry check expects.
  auto at = text.find(key);
  return at == std::string::npos ? -1 : std::stoi(text.substr(at + key.size()));
}

// Each test gets a fresh Xvfb and a fresh demo. Report lines are read from the demo's output, and
// the X ids come from its "ready" line.
class Demo : public ::testing::Test {
 protected:
  // Plain tests start the demo with no extra environment or arguments; DemoResources overrides
  // this.
  void SetUp() override { start({}, {}); }

  void start(const std::vector<std::string>& env, const std::vector<std::string>& args) {
    std::string why;
    server = XvfbServer::start({}, &why);
    ASSERT_TRUE(server) << why;
    // The demo binary comes first and the extra arguments follow it.
    std::vector<std::string> argv = {ZVX_DEMO_WINSYS};
    argv.insert(argv.end(), args.begin(), args.end());
    demo = server->spawn(argv, env);
    ASSERT_TRUE(demo);
    // Nothing is sent before "ready", which the demo prints after its windows exist on the server,
    // so the ids read here are live X windows.
    auto ready = demo->wait_for_line("ready ", 20s);
    ASSERT_TRUE(ready) << "the demo did not start";
    // substr(6) drops "ready "; the six ids come in the demo's print order: frame, client, button,
    // tool, vsb, hsb.
    std::istringstream in(ready->substr(6));
    in >> frame >> client >> button >> tool >> vsb >> hsb;
    auto res = demo->wait_for_line("resources ");
    ASSERT_TRUE(res);
    // The whole "resources" line is kept for DemoResources to compare as text.
    resources = *res;
    // The test's own connection, used for XClearArea, the keyboard map, the peer requests and the
    // pixel colours.
    d = server->display();
  }

  // Reads report lines until one matches; the lines read are kept.
  std::optional<Line> expect(const std::string& what, const std::string& window, unsigned number,
                             std::chrono::milliseconds timeout = 10s) {
    // One deadline covers every read; each read gets only the time that is left, so a stream of
    // non-matching lines cannot stretch the wait.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      auto text = demo->read_line(left);
      if (!text) return std::nullopt;
      log.push_back(*text);
      auto l = parse(*text);
      // An empty window matches any window, but number must match exactly. Every line read is
      // logged, matching or not.
      if (l && l->what == what && (window.empty() || l->window == window) && l->number == number) return l;
    }
  }
  // Reads until a line starting with `prefix`, keeping what it read.
  std::optional<std::string> until(const std::string& prefix, std::chrono::milliseconds timeout = 10s) {
    // wait_for_line appends each line it passes to log, so later scans of log see those lines too.
    return demo->wait_for_line(prefix, timeout, &log);
  }
  // The lines printed until the demo has handled everything sent to it.
  std::vector<std::string> drain() {
    std::vector<std::string> lines;
    // Syncing on the frame waits until the demo has handled everything sent before. The
    // zero-timeout reads then take only what is already printed.
    EXPECT_TRUE(server->sync(frame)) << "the demo did not come to rest";
    while (auto l = demo->read_line(0ms)) lines.push_back(*l);
    return lines;
  }
  void focus_frame() {
    ASSERT_TRUE(server->focus(frame));
    // Waiting for 0x1006 on the client keeps the keys that follow from arriving before the client
    // has the focus.
    ASSERT_TRUE(expect("proc", "client", 0x1006)) << "the client takes the focus";
  }
  void type(const std::string& key) { ASSERT_TRUE(server->keys({key})); }

  std::unique_ptr<XvfbServer> server;
  std::unique_ptr<ChildProgram> demo;
  Display* d = nullptr;
  // Zero until start has read the "ready" line.
  Window frame = 0, client = 0, button = 0, tool = 0, vsb = 0, hsb = 0;
  std::string resources;
  // Every line that expect and until read past, for later scans such as the one for "ERROR".
  std::vector<std::string> log;
};

TEST_F(Demo, FrameHasTheRequestedPropertiesAndGeometry) {
  auto xprop = [&](Window w, const char* property) {
    // The output is compared as exact text, trailing newline included.
    return run(server->display_name(), "xprop -id " + std::to_string(w) + " " + property);
  };
  EXPECT_EQ(xprop(frame, "WM_CLASS"), "WM_CLASS(STRING) = \"Zorvex\", \"Halvorn\"\n");
  EXPECT_EQ(xprop(frame, "WM_NAME"), "WM_NAME(STRING) = \"Zorvex\"\n");
  EXPECT_EQ(xprop(frame, "WM_PROTOCOLS"), "WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW\n");
  // Title, menu, minimise, maximise, border and resize handles; every function.
  EXPECT_EQ(xprop(frame, "_MOTIF_WM_HINTS"), "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x3e, 0x7e, 0x0, 0x0\n");
  // Eighty bytes hold the fixed text plus one hex window id.
  char transient[80];
  std::snprintf(transient, sizeof transient, "WM_TRANSIENT_FOR(WINDOW): window id # 0x%lx\n", frame);
  EXPECT_EQ(xprop(tool, "WM_TRANSIENT_FOR"), transient);
  EXPECT_EQ(xprop(tool, "_MOTIF_WM_HINTS"), "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x24, 0xa, 0x0, 0x0\n");
  // The minimum size equals the 160 x 100 the tool frame was created with.
  EXPECT_NE(xprop(tool, "WM_NORMAL_HINTS").find("program specified minimum size: 160 by 100"), std::string::npos)
      << "a frame without a sizing border keeps its size";

  struct Part {
    Window w;
    int x, y, width, height;
  };
  // 400 x 300 with the menu bar (m pixels high, as its font gives it) and
  // 18-pixel scroll bars.
  const int m = field(run(server->display_name(), "xwininfo -id " + std::to_string(client)), "Relative upper-left Y:");
  // The client's Y offset in the frame is the menu bar's height, and every other expected geometry
  // is derived from it. With m = 20, the client is 382 x 262 at (0, 20), the vertical bar 18 x 262
  // at (382, 20), and the horizontal bar 382 x 18 at (0, 282).
  ASSERT_GT(m, 0) << "the menu bar takes the top";
  // 382 = 400 - 18 and 282 = 300 - 18. The button's position is relative to the client, its
  // parent.
  for (Part p : {Part{frame, 50, 60, 400, 300}, Part{client, 0, m, 382, 282 - m}, Part{vsb, 382, m, 18, 282 - m},
                 Part{hsb, 0, 282, 382, 18}, Part{button, 20, 30, 80, 24}}) {
    std::string info = run(server->display_name(), "xwininfo -id " + std::to_string(p.w));
    EXPECT_EQ(field(info, "Relative upper-left X:"), p.x) << info;
    EXPECT_EQ(field(info, "Relative upper-left Y:"), p.y) << info;
    EXPECT_EQ(field(info, "Width:"), p.width) << info;
    EXPECT_EQ(field(info, "Height:"), p.height) << info;
  }
}

TEST_F(Demo, SpareKeycodesWereRemapped) {
  int per = 0;
  // Fetches keycodes 22 through 157, which is 136 codes with per keysyms each; first(kc) picks a
  // code's first keysym.
  KeySym* map = XGetKeyboardMapping(d, 22, 157 - 22 + 1, &per);
  ASSERT_TRUE(map);
  auto first = [&](int kc) { return map[(kc - 22) * per]; };
  EXPECT_EQ(first(22), static_cast<KeySym>(XK_BackSpace));
  EXPECT_EQ(first(149), static_cast<KeySym>(XK_Prior));
  EXPECT_EQ(first(154), static_cast<KeySym>(XK_Down));
  // This keycode already had a keysym, so the remapping left it alone.
  EXPECT_EQ(first(141), static_cast<KeySym>(0x1008FF57)) << "a keycode with a keysym keeps it";
  XFree(map);
}

TEST_F(Demo, KeysAndClicksComeOutOfTheGetCallInOrder) {
  focus_frame();
  ASSERT_TRUE(server->keys({"a", "shift+b", "Return", "XF86Copy"}));
  // Each key press comes out, the modifier keys' own presses included;
  // the others follow in the order typed.
  std::vector<std::pair<unsigned long, unsigned long>> keys;  // keysym (low half), state
  // full holds the upper 32 bits of each key message's mp1.
  std::vector<unsigned long> full;
  while (keys.size() < 4) {
    auto l = expect("get", "", 0x2103);
    ASSERT_TRUE(l) << "after " << keys.size() << " keys";
    // The test reads mp1 as follows: keysym in the low 16 bits, modifier state in the next 16, and
    // the whole keysym in the upper 32. This needs a 64-bit long.
    unsigned long low = static_cast<unsigned long>(l->mp1) & 0xFFFF;
    // The range XK_Shift_L..XK_Hyper_R covers the modifier keys, so their own presses are skipped
    // and "shift+b" counts once.
    if (low >= XK_Shift_L && low <= XK_Hyper_R) continue;
    keys.emplace_back(low, (static_cast<unsigned long>(l->mp1) >> 16) & 0xFFFF);
    full.push_back(static_cast<unsigned long>(l->mp1) >> 32);
  }
  using K = std::pair<unsigned long, unsigned long>;
  // A keysym too large for 16 bits leaves NoSymbol in the low half.
  EXPECT_EQ(keys, (std::vector<K>{{'a', 0}, {'B', ShiftMask}, {XK_Return, 0}, {NoSymbol, 0}}))
      << "XF86Copy never arrives as End";
  EXPECT_EQ(full[3], 0x1008FF57ul) << "its whole keysym rides along";
  ASSERT_TRUE(expect("proc", "client", 0x2103)) << "readdressed to the focus window";

  // --sync makes xdotool wait until the pointer has arrived at (150, 100) in the client.
  ASSERT_TRUE(server->xdotool({"mousemove", "--sync", "--window", std::to_string(client), "150", "100"}));
  ASSERT_TRUE(server->xdotool({"click", "1", "click", "3", "click", "5"}));
  std::vector<unsigned> numbers;
  std::vector<long> positions;
  // Raw lines are read here rather than through expect, because five different numbers are
  // collected in the order they come.
  while (numbers.size() < 5) {
    auto text = demo->read_line(5s);
    ASSERT_TRUE(text) << "clicks missing; got " << numbers.size();
    auto l = parse(*text);
    if (!l || l->what != "get" || l->window != "client") continue;
    if (l->number == 0x13 || l->number == 0x2102) continue;  // motion, paints
    numbers.push_back(l->number);
    positions.push_back(l->mp1);
  }
  // A press and a release for button 1, the same for button 3, then a single wheel message for
  // button 5.
  EXPECT_EQ(numbers, (std::vector<unsigned>{20, 23, 21, 24, 0x2110})) << "the wheel is no right click";
  // Y is packed in the high 16 bits and X in the low 16: (150, 100) gives 100 << 16 | 150 =
  // 6553750.
  EXPECT_EQ(positions[0], 100 << 16 | 150);
  EXPECT_EQ(positions[4], 1) << "one notch down";
}

TEST_F(Demo, ExposesWhileBusyBecomeOneMergedPaint) {
  focus_frame();
  drain();
  // "p" makes the demo sleep 600 ms. The areas are cleared only after "busy" is printed, so their
  // Expose events pile up during the sleep.
  type("p");
  ASSERT_TRUE(until("busy"));
  struct Area {
    int x, y, w, h;
  };
  for (Area a :
       {Area{10, 10, 20, 20}, Area{50, 60, 10, 10}, Area{100, 5, 30, 30}, Area{12, 100, 5, 5}, Area{200, 150, 40, 20}})
    XClearArea(d, client, a.x, a.y, static_cast<unsigned>(a.w), static_cast<unsigned>(a.h), True);
  XSync(d, False);
  auto paint = until("paint client");
  ASSERT_TRUE(paint);
  // left = min(10, 50, 100, 12, 200) = 10, top = min(10, 5, ...) = 5, right = max(30, 60, 130, 17,
  // 240) = 240, bottom = max(30, 70, 35, 105, 170) = 170.
  EXPECT_EQ(*paint, "paint client 10 5 240 170") << "the bounding rectangle of all five";
  // Nothing after the merged paint may be another paint.
  for (const std::string& l : drain()) EXPECT_EQ(l.rfind("paint", 0), std::string::npos) << l;
}

TEST_F(Demo, FocusChangesArriveAsKillThenSet) {
  focus_frame();
  drain();
  ASSERT_TRUE(server->focus(tool));
  auto lines = drain();
  std::vector<std::string> focus;
  for (const std::string& text : lines) {
    auto l = parse(text);
    if (l && l->what == "proc" && (l->number == 0x1002 || l->number == 0x1006))
      focus.push_back(l->window + (l->number == 0x1002 ? " kill" : " set"));
  }
  // Exactly two focus messages are expected, the kill before the set, and none for any other
  // window.
  EXPECT_EQ(focus, (std::vector<std::string>{"client kill", "toolclient set"}));
}

TEST_F(Demo, AClickPostsItsCommandOnlyWhenReleasedInside) {
  focus_frame();
  drain();
  auto move = [&](Window w, int x, int y) {
    return server->xdotool(
        {"mousemove", "--sync", "--window", std::to_string(w), std::to_string(x), std::to_string(y)});
  };
  // Pressed, dragged out, released outside: nothing.
  ASSERT_TRUE(move(button, 40, 12));
  ASSERT_TRUE(server->xdotool({"mousedown", "1"}));
  ASSERT_TRUE(expect("proc", "button", 0x1006)) << "the press gives the button the focus";
  ASSERT_TRUE(move(client, 300, 200));
  // Draining before the release makes sure the drag out has been handled before the button comes
  // up.
  drain();
  ASSERT_TRUE(server->xdotool({"mouseup", "1"}));
  for (const std::string& l : drain()) EXPECT_EQ(l.rfind("command", 0), std::string::npos) << l;
  // Pressed, out, back in, released inside: one command.
  ASSERT_TRUE(move(button, 40, 12));
  ASSERT_TRUE(server->xdotool({"mousedown", "1"}));
  ASSERT_TRUE(move(client, 300, 200));
  ASSERT_TRUE(move(button, 30, 10));
  ASSERT_TRUE(server->xdotool({"mouseup", "1"}));
  // This time the release is back over the button, so command 101 (the button's id) must come.
  EXPECT_TRUE(until("command 101", 5s));
  int commands = 0;
  for (const std::string& l : drain()) commands += l.rfind("command", 0) == 0;
  // until consumed the one command line; drain returns only what follows it.
  EXPECT_EQ(commands, 0) << "exactly one";
}

// A key pressed while the button holds the mouse ends its loop: no command
// follows, not even when the button is released over it, and the key is
// spent, so the main loop never gets it.
TEST_F(Demo, AKeyDuringAButtonsMouseLoopEndsItWithoutACommand) {
  focus_frame();
  drain();
  ASSERT_TRUE(server->xdotool({"mousemove", "--sync", "--window", std::to_string(button), "40", "12"}));
  ASSERT_TRUE(server->xdotool({"mousedown", "1"}));
  ASSERT_TRUE(expect("proc", "button", 0x1006)) << "the press gives the button the focus";
  // The key goes in while button 1 is still held on the button.
  type("a");
  std::vector<std::string> lines = drain();
  ASSERT_TRUE(server->xdotool({"mouseup", "1"}));
  for (const std::string& l : drain()) lines.push_back(l);
  for (const std::string& l : lines) {
    EXPECT_EQ(l.rfind("command", 0), std::string::npos) << l;
    const auto got = parse(l);
    // No key message (0x2103) may come out of the get call, during the hold or after it.
    EXPECT_FALSE(got && got->what == "get" && got->number == 0x2103) << "the key is lost: " << l;
  }
  // The button still works afterwards.
  ASSERT_TRUE(server->xdotool({"click", "1"}));
  EXPECT_TRUE(until("command 101", 5s));
}

TEST_F(Demo, TimersFireInOrderOfTheirDueTimes) {
  focus_frame();
  // "t" starts timers 1, 2 and 3 at 600, 200 and 400 ms.
  type("t");
  std::vector<int> ids;
  std::vector<unsigned> elapsed;
  for (int i = 0; i < 3; ++i) {
    auto l = until("timer ", 5s);
    ASSERT_TRUE(l);
    unsigned id = 0, ms = 0;
    ASSERT_EQ(std::sscanf(l->c_str(), "timer %u %u", &id, &ms), 2);
    ids.push_back(static_cast<int>(id));
    elapsed.push_back(ms);
  }
  EXPECT_EQ(ids, (std::vector<int>{2, 3, 1}));
  // Elapsed times are measured from when the demo started the timers. Only lower bounds are
  // checked: a timer may fire late but never early.
  EXPECT_GE(elapsed[0], 200u);
  EXPECT_GE(elapsed[1], 400u);
  EXPECT_GE(elapsed[2], 600u);
  EXPECT_LE(elapsed[0], elapsed[1]);
  EXPECT_LE(elapsed[1], elapsed[2]);
}

TEST_F(Demo, TheCaretBlinksAndItsHideCountsHold) {
  focus_frame();
  drain();
  unsigned long white = WhitePixel(d, DefaultScreen(d));
  // The caret's colours seen while it blinks: for the whole span, or until
  // `enough` of them (0: the whole span; a blink is a matter of time).
  auto sample = [&](std::chrono::milliseconds span, size_t enough = 0) {
    std::set<unsigned long> seen;
    xtest::eventually(
        [&] {
          // (11, 15) lies inside the caret, which is 4 x 14 at (10, 10). If reading a pixel fails,
          // nothing is recorded for that sample.
          if (auto p = server->pixel(client, 11, 15)) seen.insert(*p);
          // When enough is 0 this never returns true, so eventually samples for the whole span.
          return enough && seen.size() >= enough;
        },
        span, 50ms);
    return seen;
  };
  type("c");
  ASSERT_TRUE(until("caret 0"));
  auto blinking = sample(5s, 2);
  EXPECT_EQ(blinking.size(), 2u) << "drawn and erased";
  EXPECT_TRUE(blinking.count(white)) << "erasing puts the white background back";
  // (30, 15) is well to the right of the caret.
  EXPECT_EQ(server->pixel(client, 30, 15), white) << "beside the caret nothing changes";
  type("h");
  ASSERT_TRUE(until("caret 1"));
  type("h");
  ASSERT_TRUE(until("caret 2"));
  type("s");
  ASSERT_TRUE(until("caret 1"));
  // At hide count 1 the caret stays hidden, so for 1.2 s only white may be seen.
  EXPECT_EQ(sample(1200ms), std::set<unsigned long>{white}) << "two hides need two shows";
  type("s");
  ASSERT_TRUE(until("caret 0"));
  auto p = server->pixel(client, 11, 15);
  ASSERT_TRUE(p);
  // The caret is drawn as soon as the count reaches 0, without waiting for the next blink.
  EXPECT_NE(*p, white) << "shown again at once";
}

// A peer reads the TC_SELECTION owner, asks it with TC_COMMAND 0x2301 for
// the window list, and gets WINDOW/32 {n, ids} in its property.
std::vector<long> ask_for_list(Display* d, Window* owner_out = nullptr) {
  Atom selection = XInternAtom(d, "TC_SELECTION", False);
  Atom command = XInternAtom(d, "TC_COMMAND", False);
  Atom property = XInternAtom(d, "PEER_LIST", False);
  Window owner = XGetSelectionOwner(d, selection);
  if (owner_out) *owner_out = owner;
  if (!owner) return {};
  // A 1 x 1 window of the test's own, never mapped, that receives the answer as a property.
  Window me = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  // Without PropertyChangeMask the answer's PropertyNotify would never reach this connection.
  XSelectInput(d, me, PropertyChangeMask);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = owner;
  ev.xclient.message_type = command;
  ev.xclient.format = 32;
  // l[0] is the command number, l[1] the window to answer and l[2] the property to write.
  ev.xclient.data.l[0] = 0x2301;
  ev.xclient.data.l[1] = static_cast<long>(me);
  ev.xclient.data.l[2] = static_cast<long>(property);
  XSendEvent(d, owner, False, 0, &ev);
  XFlush(d);
  std::vector<long> items;
  // Up to 200 tries 10 ms apart, about 2 s; no answer gives an empty list.
  for (int tries = 0; tries < 200; ++tries) {
    while (XCheckTypedWindowEvent(d, me, PropertyNotify, &ev)) {
      if (ev.xproperty.atom != property) continue;
      Atom type = 0;
      int format = 0;
      unsigned long n = 0, after = 0;
      unsigned char* data = nullptr;
      // Up to 1024 longs are read. Only XA_WINDOW in format 32 is accepted; anything else returns
      // an empty list at the first notification for the property.
      if (XGetWindowProperty(d, me, property, 0, 1024, False, AnyPropertyType, &type, &format, &n, &after, &data) ==
              Success &&
          data && type == XA_WINDOW && format == 32) {
        // Xlib hands back format-32 property data as an array of long.
        auto* longs = reinterpret_cast<long*>(data);
        items.assign(longs, longs + n);
      }
      if (data) XFree(data);
      XDestroyWindow(d, me);
      return items;
    }
    std::this_thread::sleep_for(10ms);
  }
  XDestroyWindow(d, me);
  return items;
}

TEST_F(Demo, APeerReadsTheSelectionOwnerAndGetsTheWindowList) {
  Window owner = 0;
  auto items = ask_for_list(d, &owner);
  // The owner found through TC_SELECTION must be the main frame.
  EXPECT_EQ(owner, frame) << "the first top-level frame owns TC_SELECTION";
  // The list is {count, ids...}.
  EXPECT_EQ(items, (std::vector<long>{1, static_cast<long>(frame)})) << "the tool frame is owned: not listed";
}

// An Xlib error handler that ignores every error, so the test's requests to bad or gone windows
// don't end the test process.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

TEST_F(Demo, AHostileClientLeavesTheProgramRunningAndItsStateIntact) {
  focus_frame();
  type("o");
  ASSERT_TRUE(until("primary"));
  // The claim is on its way: the server may take the request below first,
  // and with no owner yet nobody would be asked for the selection.
  ASSERT_TRUE(xtest::eventually([&] { return XGetSelectionOwner(d, XA_PRIMARY) != 0; }));
  XSetErrorHandler(ignore_errors);
  Atom command = XInternAtom(d, "TC_COMMAND", False);
  Atom databuffer = XInternAtom(d, "TC_DATABUFFER", False);
  // format defaults to 32; with 8, the same longs are sent but read as bytes.
  auto send_command = [&](Window to, long number, long mp1, long mp2, int format = 32) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = to;
    ev.xclient.message_type = command;
    ev.xclient.format = format;
    ev.xclient.data.l[0] = number;
    ev.xclient.data.l[1] = mp1;
    ev.xclient.data.l[2] = mp2;
    XSendEvent(d, to, False, 0, &ev);
  };
  // Messages whose parameters are pointers, aimed where they would be read.
  send_command(button, 0x1001, 0, 0x7fffdeadbeef);  // ZWM_SETTEXT: mp2 a text
  send_command(button, 0x1003, 0x41414141, 1);      // ZWM_SETFONT: mp1 a font
  // The list request, sent in format 8 with an unrelated property atom, where ask_for_list uses
  // format 32.
  send_command(frame, 0x2301, 0x12345, XA_STRING, 8);
  send_command(client, 0x2102, 0x7fff0000, 0x7fff0000);
  // Peer data in the wrong format: 40 bytes that are no window list.
  unsigned char bytes[40];
  std::memset(bytes, 0xEE, sizeof bytes);
  // A first byte of 200 next to only 40 bytes of data.
  bytes[0] = 200;
  // The type claims XA_WINDOW, but the format is 8.
  XChangeProperty(d, frame, databuffer, XA_WINDOW, 8, PropModeReplace, bytes, sizeof bytes);
  // A selection request from a window that is gone before it is answered.
  Window requestor = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  // The requestor is destroyed before the demo can answer. The test expects the demo's reply to
  // draw exactly one BadWindow, checked below.
  XConvertSelection(d, XA_PRIMARY, XA_STRING, XInternAtom(d, "GRAB", False), requestor, CurrentTime);
  XDestroyWindow(d, requestor);
  XSync(d, False);

  // Then proper peer data, which must still be merged: two frames of another
  // editor.
  auto editor_frame = [&] {
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    // The same class hint the demo's frame carries, so these windows pass for frames of another
    // editor.
    XClassHint hint{const_cast<char*>("Zorvex"), const_cast<char*>("Halvorn")};
    XSetClassHint(d, w, &hint);
    return w;
  };
  const Window peer_a = editor_frame(), peer_b = editor_frame();
  // The same {count, ids...} layout the demo sends.
  long ids[] = {2, static_cast<long>(peer_a), static_cast<long>(peer_b)};
  XChangeProperty(d, frame, databuffer, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(ids), 3);
  XSync(d, False);
  ASSERT_TRUE(server->sync(frame)) << "the program handles what came before";

  ASSERT_TRUE(demo->running());
  type("x");
  auto st = until("state ");
  ASSERT_TRUE(st) << "the program answers";
  // The trailing space keeps "errors=10" and the like from matching.
  EXPECT_NE(st->find("errors=1 "), std::string::npos) << *st << ": the refused request's BadWindow, survived";
  EXPECT_NE(st->find("focus=client"), std::string::npos) << *st;
  // The demo's list now holds its own frame plus the two merged peers, count 3.
  EXPECT_EQ(ask_for_list(d),
            (std::vector<long>{3, static_cast<long>(frame), static_cast<long>(peer_a), static_cast<long>(peer_b)}));
  for (const std::string& l : log) {
    auto p = parse(l);
    if (!p) continue;
    // Neither pointer-carrying message reached the button's procedure.
    EXPECT_FALSE(p->window == "button" && (p->number == 0x1001 || p->number == 0x1003)) << l;
  }
  // Puts back Xlib's default error handler.
  XSetErrorHandler(nullptr);
}

TEST_F(Demo, DestroyingAFrameWithEverythingLeavesNothingBehind) {
  focus_frame();
  type("x");
  auto before = until("state ");
  ASSERT_TRUE(before);
  type("d");
  // destroy_everything waits 400 ms for leftover timers before reporting, so this needs more than
  // the default time.
  auto after = until("destroyed ", 10s);
  ASSERT_TRUE(after) << "the program survived the destruction";
  for (const std::string& l : log) EXPECT_EQ(l.find("ERROR"), std::string::npos) << l;
  // No timer is left on a dead window, no capture remains, and the main frame's remembered focus
  // child was cleared.
  EXPECT_EQ(*after, "destroyed dangling=0 capture=0 scrubbed=1");
  type("x");
  auto st = until("state ");
  ASSERT_TRUE(st);
  int live_before = 0, live_after = 0;
  std::sscanf(before->c_str(), "state live=%d", &live_before);
  std::sscanf(st->c_str(), "state live=%d", &live_after);
  // The live-window count after "d" equals the count before it.
  EXPECT_EQ(live_after, live_before) << "every record of the destroyed frame went back";
  EXPECT_NE(st->find("focus=client"), std::string::npos) << *st;
}

class DemoResources : public Demo {
 protected:
  void SetUp() override {
    // The pid and the test name keep concurrent runs from sharing a directory.
    dir = ::testing::TempDir() + "zvxdemo_" + std::to_string(getpid()) + "_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/home").c_str(), 0700);
    mkdir((dir + "/defaults").c_str(), 0700);
    // The defaults file sets both the scroll bar width and the caret colour.
    std::ofstream(dir + "/defaults/Halvorn") << "Zorvex.scrollBarWidth: 30\nZorvex.caretColor: #ff0000\n";
    // The home file sets only the width, so the caret colour still comes from the defaults file.
    std::ofstream(dir + "/home/Halvorn") << "Zorvex.scrollBarWidth: 24\n";
    // HOME points at the test's home directory, and the defaults directory is passed as an
    // argument.
    start({"HOME=" + dir + "/home", "ZORVEXUSEXRESOURCE=yes"}, {"--app-defaults", dir + "/defaults"});
  }
  void TearDown() override {
    // The files go first so that each rmdir finds its directory empty.
    std::remove((dir + "/defaults/Halvorn").c_str());
    std::remove((dir + "/home/Halvorn").c_str());
    rmdir((dir + "/defaults").c_str());
    rmdir((dir + "/home").c_str());
    rmdir(dir.c_str());
  }
  std::string dir;
};

TEST_F(DemoResources, TheHomeFileOverridesTheDefaults) {
  XColor red{};
  ASSERT_TRUE(XParseColor(d, DefaultColormap(d, DefaultScreen(d)), "#ff0000", &red));
  // Allocating the same colour on the same colormap gives the pixel value the demo's caret colour
  // is compared with.
  XAllocColor(d, DefaultColormap(d, DefaultScreen(d)), &red);
  // Width 24 comes from the home file, and the red caret from the defaults.
  EXPECT_EQ(resources, "resources scrollbar=24 caret=" + std::to_string(red.pixel));
  std::string info = run(server->display_name(), "xwininfo -id " + std::to_string(vsb));
  EXPECT_EQ(field(info, "Width:"), 24);
  // The client is narrowed by the wider bar: 400 - 24 = 376.
  EXPECT_EQ(field(run(server->display_name(), "xwininfo -id " + std::to_string(client)), "Width:"), 400 - 24);
}

}  // namespace
