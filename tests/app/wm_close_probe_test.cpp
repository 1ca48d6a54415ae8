// A window manager's close of a frame in the shipped editor counts as a key
// other than Alt: when Alt+F4 reaches the window manager, the Alt release
// that follows does not open the editor's menu bar.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <chrono>
#include <memory>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

// An Alt release opens the menu bar (option A); a form to close; F12 ends.
const std::string kCloseSource = R"(
form "probe-closable"
  prop caption "Closable"
  prop scale-mode 3
  prop left 6000
  prop top 6000
  prop width 3000
  prop height 1500
end

private probe()
  var form
  push_const "A"
  push_const "1"
  editor_option 2
  push_object form2:"probe-closable"
  show_form 1
  assign $form
)" + probe::note_ready() + R"(  return
end

)" + probe::quit_on("F12", probe::Quit::Exit, R"(  push_const "quit"
  push_const "F12"
  call_link 2, note
)") + R"(
)";

TEST(ProbeWmClose, AWindowManagersCloseBetweenAltDownAndUpKeepsTheMenuBarShut) {
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "closed between" : "Alt alone");
    auto p = probe::start_ready({.source = kCloseSource, .files = {{"a.txt", "a\nb\n"}}, .args = {"a.txt"}});
    ASSERT_TRUE(p);
    const Window form = p->wait_window("Closable");
    ASSERT_NE(form, 0u);
    const Window frame = p->frame();
    ASSERT_NE(frame, 0u);
    xtest::XvfbServer& x = p->server();
    ASSERT_TRUE(x.focus_top_level(frame));
    ASSERT_TRUE(x.sync(frame));
    ASSERT_TRUE(x.xdotool({"keydown", "alt"}));
    ASSERT_TRUE(x.sync(frame));
    if (close) {
      // Handled before the sync that follows it on the same connection.
      ASSERT_TRUE(xtest::send_wm_delete(p->display(), form));
      ASSERT_TRUE(x.sync(frame));
    }
    ASSERT_TRUE(x.xdotool({"keyup", "alt"}));
    ASSERT_TRUE(x.keys({"Down"}));
    if (!close) {
      // The Alt release alone opened the menu bar (its tracking answers no
      // sync): Down pulls a menu down.
      EXPECT_TRUE(xtest::eventually([&] { return open_popup(p->display()) != 0; })) << "the menu bar opened";
      ASSERT_TRUE(x.keys({"Escape", "Escape"}));
      ASSERT_TRUE(x.sync(frame));
    } else {
      ASSERT_TRUE(x.sync(frame)) << "the editor is idle, no menu tracking";
      EXPECT_EQ(open_popup(p->display()), 0u) << "no menu pulled down";
    }
    ASSERT_TRUE(x.keys({"F12"}));
    const ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.note("quit"), "F12") << r.describe();
  }
}

}  // namespace
