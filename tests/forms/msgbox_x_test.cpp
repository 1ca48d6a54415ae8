// The text engine's questions answered by the window layer's message boxes
// on a private Xvfb, and with no display at all.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/xvfb.h"
#include "tests/winsys/xf_state_scope.h"
#include "text/text_state.h"
#include "text/ui_port.h"
#include "winsys/gfx.h"
#include "winsys/keyboard.h"
#include "winsys/message_numbers.h"
#include "winsys/xfsys.h"
#include "winsys/xinit.h"
#include "winsys/xinit_x.h"

namespace {

using namespace std::chrono_literals;

// Generous for a sanitized build on a loaded machine; only a fault waits it out.
constexpr std::chrono::milliseconds kBound = 60s;
constexpr int kGaveUp = 0x7A7A;  // no button's id

// Sends the box the command kGaveUp as another client would: a box that
// has an Escape takes it as that, one without keeps waiting.
bool end_box(xtest::XvfbServer& server, Window w) {
  Display* td = server.display();
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(td, "TC_COMMAND", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = ZWM_COMMAND;
  ev.xclient.data.l[1] = kGaveUp;
  const bool sent = XSendEvent(td, w, False, 0, &ev) != 0;
  XFlush(td);
  return sent;
}

TEST(TextQuestions, WithoutADisplayTheyCancel) {
  winsystest::FreshXfSystem sys;
  TextState ts;  // the record whose engine asks
  EXPECT_FALSE(ui_ask_spill_retry(ts));
  EXPECT_FALSE(ui_ask_save_changed_file(ts, "/tmp/x.c"));
  EXPECT_FALSE(ui_ask_save_touched_file(ts, "/tmp/x.c"));
}

TEST(TextQuestions, TheRealBoxesOfferTheirButtons) {
  std::string why;
  auto server = xtest::XvfbServer::start({}, &why);
  ASSERT_TRUE(server) << why;
  Display* d = XOpenDisplay(server->display_name().c_str());
  ASSERT_TRUE(d);
  auto sys = std::make_unique<winsystest::FreshXfSystem>();
  XErrorHandler old = XSetErrorHandler(xfXErrorHandler);
  xf_attach_display(sys->state(), d);
  xfInitDefaultFonts(sys->state());
  xf_gfx_start(sys->state());
  xfInitKeyboard(sys->state());
  xfReadResources(sys->state());
  // Answers the box titled `title` with the key, while `question` waits for
  // it. On a slow (sanitized) run the box may not be there yet, or the first
  // key may arrive before it has the focus: the helper tries again, for up
  // to kBound. Then it ends the box itself with a command, as another client
  // could, and the test fails saying why; when even that leaves the box up,
  // the run ends here rather than waiting for good.
  auto answer = [&](const char* title, const char* key, auto question) {
    std::atomic<bool> answered{false};
    std::string failure;  // the helper's, read after join
    std::thread helper([&] {
      auto done = [&] { return answered.load(); };
      Window w = 0;
      int tries = 0;
      for (const auto until = std::chrono::steady_clock::now() + kBound;
           !answered && std::chrono::steady_clock::now() < until;) {
        if (Window found = server->wait_for_class("Halvorn", title)) w = found;
        if (w && server->focus(w) && server->keys({key})) ++tries;
        xtest::eventually(done, 1s, 50ms);
      }
      if (answered) return;
      failure = std::string("the box titled \"") + title + "\" " +
                (!w      ? "was not shown"
                 : tries ? "took none of " + std::to_string(tries) + " \"" + key + "\" keys"
                         : "never had the focus for the key \"" + std::string(key) + "\"") +
                " within " + std::to_string(kBound.count()) + " ms";
      if (!w || !end_box(*server, w) || !xtest::eventually(done, kBound)) {
        std::fprintf(stderr, "%s, and it could not be ended\n", failure.c_str());
        std::abort();
      }
    });
    bool yes = question();
    answered = true;
    helper.join();
    EXPECT_EQ(failure, "");
    return yes;
  };
  TextState ts;  // the record whose engine asks
  auto spill = [&ts] { return ui_ask_spill_retry(ts); };
  EXPECT_TRUE(answer("Error", "r", spill));
  EXPECT_FALSE(answer("Error", "Escape", spill));
  EXPECT_TRUE(answer("Error", "Return", spill));  // Retry is the default button
  auto changed = [&ts] { return ui_ask_save_changed_file(ts, "/tmp/x.c"); };
  EXPECT_TRUE(answer("Zorvex", "y", changed));
  EXPECT_FALSE(answer("Zorvex", "n", changed));
  EXPECT_TRUE(answer("Zorvex", "Return", changed));  // Yes is the default button
  auto touched = [&ts] { return ui_ask_save_touched_file(ts, "/tmp/x.c"); };
  EXPECT_TRUE(answer("Zorvex", "y", touched));
  EXPECT_FALSE(answer("Zorvex", "n", touched));
  xf_gfx_shutdown(sys->state());
  XSync(d, False);
  sys.reset();  // before the display goes
  XSetErrorHandler(old);
  XCloseDisplay(d);
}

}  // namespace
