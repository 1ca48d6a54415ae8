// Another editor on the display is answered while a macro waits in `delay`:
// its request for our window list, and its taking of TC_SELECTION, are
// handled during the wait, not once the macro is done.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

// Notes "delaying", waits eight seconds, notes "delayed", then shows a new
// form (a top-level window of its own) and notes "form". F12 ends it.
const std::string kDelayProbe = probe::make_proc() + R"(
private probe()
  var form
  push_const "delaying"
  push_const "1"
  call_link 2, note
  push_const "800"
  delay 1
  push_const "delayed"
  push_const "1"
  call_link 2, note
)" +
                                probe::make_form({.caption = "Later form",
                                                  .x = "0",
                                                  .y = "0",
                                                  .width = "3000",
                                                  .height = "2000",
                                                  .pixels = false,
                                                  .shown = true}) +
                                R"(  push_const "form"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::quit_on("F12");

// The window list the editor wrote into `property` of w: n, then n ids.
std::optional<std::vector<unsigned long>> window_list(Display* d, Window w, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, 1024, False, AnyPropertyType, &type, &format, &n, &after, &data) !=
          Success ||
      !data) {
    return std::nullopt;
  }
  std::vector<unsigned long> items;
  if (format == 32 && type == XA_WINDOW)
    for (unsigned long i = 0; i < n; ++i) items.push_back(reinterpret_cast<const unsigned long*>(data)[i]);
  XFree(data);
  return items;
}

// Whether `property` of w is written (a PropertyNotify) within `limit`; w
// selects property changes.
bool wait_property(Display* d, Window w, Atom property, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    while (XPending(d) > 0) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == PropertyNotify && ev.xproperty.window == w && ev.xproperty.atom == property &&
          ev.xproperty.state == PropertyNewValue)
        return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(left.count()));
  }
}

TEST(ProbePeerDelay, PeersAreAnsweredWhileAMacroDelays) {
  auto p = start({.source = kDelayProbe});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("delaying"), "1") << p->notes();
  Display* d = p->display();
  const Atom tc_selection = XInternAtom(d, "TC_SELECTION", False);
  const Atom tc_command = XInternAtom(d, "TC_COMMAND", False);
  const Atom answer = XInternAtom(d, "ZVX_PEER_ANSWER", False);
  // The editor's first frame owns TC_SELECTION and lists itself.
  const Window editor = XGetSelectionOwner(d, tc_selection);
  ASSERT_NE(editor, 0u);

  // A second instance: its window takes TC_SELECTION, then asks for the list.
  const Window peer = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
  XSelectInput(d, peer, PropertyChangeMask);
  XSetSelectionOwner(d, tc_selection, peer, CurrentTime);
  ASSERT_EQ(XGetSelectionOwner(d, tc_selection), peer);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = editor;
  ev.xclient.message_type = tc_command;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = 0x2301;  // the list request
  ev.xclient.data.l[1] = static_cast<long>(peer);
  ev.xclient.data.l[2] = static_cast<long>(answer);
  XSendEvent(d, editor, False, 0, &ev);
  XSync(d, False);

  ASSERT_TRUE(wait_property(d, peer, answer, 7s)) << "no answer to the list request; notes: " << p->notes();
  const std::optional<std::vector<unsigned long>> list = window_list(d, peer, answer);
  ASSERT_TRUE(list);
  EXPECT_FALSE(p->note("delayed")) << "the answer came only after the delay";
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0], 1u);
  EXPECT_EQ((*list)[1], editor);

  // The loss of TC_SELECTION was taken during the delay too: the window the
  // macro makes after it takes the selection back.
  ASSERT_EQ(p->wait_note("form", 20s), "1") << p->notes();
  const Window owner = XGetSelectionOwner(d, tc_selection);
  EXPECT_NE(owner, peer);
  EXPECT_NE(owner, editor);
  EXPECT_NE(owner, 0u);

  probe::end_with_key(*p, p->frame());
  XDestroyWindow(d, peer);
}

}  // namespace
