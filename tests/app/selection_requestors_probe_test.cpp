// Other clients asking the shipped editor for its clipboard: requestors
// that stall an INCR transfer, ask hundreds of times, or vanish in the
// middle cost the editor no memory beyond a bound, and a requestor that
// behaves still gets every byte.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xatom.h>

#include <chrono>
#include <fstream>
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

// The editor's resident memory in kilobytes (VmRSS), -1 when unknown.
long editor_resident_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Another client on the display that asks for CLIPBOARD as STRING into
// properties of windows of its own and never takes the data.
struct HostileRequestor {
  Display* d = nullptr;
  std::vector<Window> windows;
  int asked = 0, answered = 0, incr = 0, refused = 0;

  HostileRequestor(const std::string& display, int window_count) : d(XOpenDisplay(display.c_str())) {
    if (!d) return;
    for (int i = 0; i < window_count; ++i)
      windows.push_back(XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0));
  }
  ~HostileRequestor() {
    if (d) XCloseDisplay(d);
  }
  HostileRequestor(const HostileRequestor&) = delete;
  HostileRequestor& operator=(const HostileRequestor&) = delete;

  // Asks `count` times; with `both`, every second request is for PRIMARY.
  void ask(int count, bool both = false) {
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    for (int i = 0; i < count; ++i, ++asked) {
      const Atom prop = XInternAtom(d, ("ZVX_HOSTILE_" + std::to_string(asked)).c_str(), False);
      XConvertSelection(d, both && asked % 2 ? XA_PRIMARY : clipboard, XA_STRING, prop,
                        windows[static_cast<size_t>(asked) % windows.size()], CurrentTime);
    }
    XFlush(d);
  }

  // Takes the answers (SelectionNotify) to every request so far: the INCR
  // headers and the refusals. False when they did not all come in time.
  bool take_answers() {
    const Atom incr_atom = XInternAtom(d, "INCR", False);
    return xtest::eventually(
        [&] {
          while (XPending(d) > 0) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type != SelectionNotify) continue;
            ++answered;
            if (ev.xselection.property == 0) {
              ++refused;
              continue;
            }
            Atom type = 0;
            int format = 0;
            unsigned long n = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(d, ev.xselection.requestor, ev.xselection.property, 0, 1, False, AnyPropertyType,
                                   &type, &format, &n, &after, &data) == Success &&
                type == incr_atom)
              ++incr;
            if (data) XFree(data);
          }
          return answered >= asked;
        },
        20s, 5ms);
  }

  // How many of its windows another client selects events on: a transfer
  // in progress selects PropertyNotify there.
  int watched_windows() const {
    int n = 0;
    for (const Window w : windows) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d, w, &a) && a.all_event_masks != 0) ++n;
    }
    return n;
  }
  bool watched() const { return watched_windows() > 0; }
};

// F12 notes "alive"; F11 ends the editor.
const std::string kAliveProbe = R"(
global checks = "0"

)" + probe::count_proc("probe-check", "checks", "alive") +
                                probe::quit_on("F11") + R"(
bind "default-keys" F12 probe-check

)" + probe::ready_probe();

// A 1.5 MB file is selected and copied (Ctrl+A, Ctrl+C), so the clipboard
// goes by INCR. Then: a request names the editor's own frame as the
// requestor, which changes nothing of the frame's events; one client asks
// 120 times from 12 windows and never takes a byte, so only its share of
// transfers starts and the rest are refused; 20 more clients stall 3
// transfers each (of CLIPBOARD and of PRIMARY), more than the editor keeps
// at once; one client takes the first chunk and vanishes. The editor's
// memory grows by less than a few copies of the text, the stalled
// transfers are given up after a while with no further request, the
// editor still answers its keys, and xclip still reads every byte.
TEST(ProbeSelection, HostileRequestorsCostBoundedMemoryAndAWellBehavedOneGetsAll) {
  std::string text;
  for (int i = 0; text.size() < 1500000; ++i) text += "line " + std::to_string(i) + " of the clipboard's text\n";
  auto p = start({.source = kAliveProbe, .files = {{"big.txt", text}}, .args = {"big.txt"}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("ready"), "1") << p->notes();
  Display* d = p->display();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  const Atom clipboard_atom = XInternAtom(d, "CLIPBOARD", False);
  ASSERT_TRUE(p->keys(frame, {"ctrl+a", "ctrl+c"}));
  ASSERT_TRUE(xtest::eventually([&] { return XGetSelectionOwner(d, clipboard_atom) != 0; }, 10s));
  const std::string name = p->server().display_name();
  // One transfer through, so what the first one costs is in the baseline.
  // Select all ends at the end of the last line, before its line end.
  const std::string want = text.substr(0, text.size() - 1);
  const std::string first = xclip_clipboard(*p, "STRING", 20);
  ASSERT_EQ(first.size(), want.size());
  ASSERT_TRUE(first == want);
  const long before = editor_resident_kb(p->pid());
  ASSERT_GT(before, 0);

  HostileRequestor many(name, 12);
  ASSERT_NE(many.d, nullptr);
  // A request that names the editor's own frame as the requestor: an INCR
  // transfer there would choose the events the frame gets.
  XWindowAttributes frame_before{};
  ASSERT_TRUE(XGetWindowAttributes(d, frame, &frame_before));
  XConvertSelection(many.d, XInternAtom(many.d, "CLIPBOARD", False), XA_STRING,
                    XInternAtom(many.d, "ZVX_HOSTILE_FRAME", False), frame, CurrentTime);
  many.ask(120);
  // Answered in order: the frame's request was handled before these.
  ASSERT_TRUE(many.take_answers()) << many.answered << " of " << many.asked << " answered";
  XWindowAttributes frame_after{};
  ASSERT_TRUE(XGetWindowAttributes(d, frame, &frame_after));
  EXPECT_EQ(frame_after.all_event_masks, frame_before.all_event_masks) << "the frame's events were changed";
  EXPECT_GE(many.incr, 1) << "no transfer started";
  EXPECT_LE(many.incr, 4) << "one client holds this many transfers";
  EXPECT_EQ(many.incr + many.refused, many.asked);

  std::vector<std::unique_ptr<HostileRequestor>> crowd;
  for (int i = 0; i < 20; ++i) {
    crowd.push_back(std::make_unique<HostileRequestor>(name, 3));
    ASSERT_NE(crowd.back()->d, nullptr);
    crowd.back()->ask(3, true);
  }
  int started = 0;
  for (auto& r : crowd) {
    ASSERT_TRUE(r->take_answers());
    started += r->incr;
  }
  EXPECT_EQ(started, 60) << "a new transfer waits for none";
  int watched = 0;
  watched += many.watched_windows();
  for (auto& r : crowd) watched += r->watched_windows();
  EXPECT_LE(watched, 32) << "transfers at once";

  // A requestor that takes the first chunk and is gone.
  {
    HostileRequestor gone(name, 1);
    ASSERT_NE(gone.d, nullptr);
    XSelectInput(gone.d, gone.windows[0], PropertyChangeMask);
    gone.ask(1);
    ASSERT_TRUE(gone.take_answers());
    ASSERT_EQ(gone.incr, 1);
    XDeleteProperty(gone.d, gone.windows[0], XInternAtom(gone.d, "ZVX_HOSTILE_0", False));
    XFlush(gone.d);
    bool chunk = false;
    ASSERT_TRUE(xtest::eventually([&] {
      while (XPending(gone.d) > 0) {
        XEvent ev;
        XNextEvent(gone.d, &ev);
        chunk |= ev.type == PropertyNotify && ev.xproperty.state == PropertyNewValue;
      }
      return chunk;
    }));
  }

  const long after = editor_resident_kb(p->pid());
  EXPECT_LT(after - before, 12 * 1024) << "the editor grew from " << before << " kB to " << after << " kB";

  // No request comes any more: the stalled transfers end by themselves.
  EXPECT_TRUE(xtest::eventually(
      [&] {
        if (many.watched()) return false;
        for (auto& r : crowd)
          if (r->watched()) return false;
        return true;
      },
      20s, 100ms))
      << "stalled transfers are still kept";

  ASSERT_TRUE(p->keys(frame, {"F12"}));
  EXPECT_EQ(p->wait_note("alive"), "1") << p->notes();
  std::string all = xclip_clipboard(*p, "STRING", 20);
  if (!all.empty() && all.back() == '\0') all.pop_back();
  EXPECT_TRUE(all == want) << all.size() << " bytes of " << want.size();

  ASSERT_TRUE(p->keys(frame, {"F11"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(slurp(p->path("big.txt")), text);
}

}  // namespace
