// Thin operations on the windows of objects, in the shipped editor: what a
// highlighted item of a free form's system menu says, the stacking order
// set_zorder gives controls, and the command-line prompt's length.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <algorithm>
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
using probe::ProbeResult;
using probe::start;

// probe-peek runs every 100 ms.
const std::string kMakeOpsForm = probe::make_proc() + probe::peek_message_proc() + "\n" + probe::quit_on("F12");

// A free form's system menu (Alt+Space): the item highlighted says what it
// does on the message line, as an editor window's does.
TEST(ProbeControlOps, AFreeFormsSystemMenuItemsShowTheirHelp) {
  auto p = probe::start_ready(
      {.source =
           std::string(kMakeOpsForm) + R"(
private probe()
  var form
)" +
           probe::make_form(
               {.caption = "Probe system menu", .width = "4500", .height = "3000", .pixels = false, .shown = true}) +
           probe::start_timer("100", "probe-peek") + probe::note_ready() + R"(  return
end
)"});
  ASSERT_TRUE(p);
  const Window form = p->wait_window("Probe system menu", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Display* d = p->display();
  ASSERT_TRUE(p->server().focus_top_level(form));
  ASSERT_TRUE(p->server().keys({"alt+space"}));
  ASSERT_TRUE(xtest::eventually([&] { return open_popup(d) != 0; }, 5s)) << "Alt+Space opens the system menu";
  ASSERT_TRUE(p->server().keys({"Down", "Escape"}));
  const std::string message = p->wait_note("message", 5s).value_or("(none)");
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  static const std::vector<std::string> kHelp = {"Reduces the window to an icon",
                                                 "Enlarges the window to full size",
                                                 "Restores the window to normal size",
                                                 "Changes the window size",
                                                 "Changes the window position",
                                                 "Switches to the next window",
                                                 "Closes the window",
                                                 "Displays the task list menu"};
  EXPECT_NE(std::find(kHelp.begin(), kHelp.end(), message), kHelp.end()) << message << "\n" << r.describe();
}

// A form in pixels ("Probe zorder") with three command buttons over one
// another, c1, c2, c3 (made in that order), each 100 x 40, 20 pixels apart.
// F5 raises c1 to the top, F6 lowers it to the bottom, F7 puts c3 behind
// c1; each notes "done=<key>".
const std::string kZOrderProbe = R"(
global c1 = "0"
global c2 = "0"
global c3 = "0"

private done(key)
  push_const "done"
  push_var $key
  call_link 2, note
  return
end

proc probe-top()
  push_var $c1
  push_const "0"
  with_object 1
  set_zorder
  push_const "top"
  call_link 1, done
  return
end

proc probe-bottom()
  push_var $c1
  push_const "-1"
  with_object 1
  set_zorder
  push_const "bottom"
  call_link 1, done
  return
end

proc probe-behind()
  push_var $c3
  push_var $c1
  with_object 1
  set_zorder
  push_const "behind"
  call_link 1, done
  return
end

bind "default-keys" F5 probe-top
bind "default-keys" F6 probe-bottom
bind "default-keys" F7 probe-behind

private button(form, caption, x)
)" + probe::make_control({.type = "5", .caption = "$caption", .box = "$x $x 100 40"}) +
                                 R"(  push_var $rc
  return_value
end

private probe()
  var form
)" + probe::make_form({.caption = "Probe zorder", .width = "4500", .height = "3000"}) +
                                 R"(  push_var $form
  push_const "c1"
  push_const "10"
  call_link 3, button
  assign $c1
  push_var $form
  push_const "c2"
  push_const "30"
  call_link 3, button
  assign $c2
  push_var $form
  push_const "c3"
  push_const "50"
  call_link 3, button
  assign $c3
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
)" + probe::note_ready() + R"(  return
end
)";

// The parent of w's window, and the order of its children from the bottom.
std::vector<Window> stacking(Display* d, Window w, Window* parent) {
  Window root = 0, *kids = nullptr;
  unsigned n = 0;
  std::vector<Window> out;
  if (!XQueryTree(d, w, &root, parent, &kids, &n)) return out;
  if (kids) XFree(kids);
  if (!XQueryTree(d, *parent, &root, parent, &kids, &n)) return out;
  out.assign(kids, kids + n);
  if (kids) XFree(kids);
  return out;
}

// set_zorder on controls: 0 raises to the top, -1 lowers to the bottom, an
// object's id puts the control right behind that object.
TEST(ProbeControlOps, SetZorderRaisesLowersAndPutsBehind) {
  auto p = probe::start_ready({.source = std::string(kMakeOpsForm) + kZOrderProbe});
  ASSERT_TRUE(p);
  const Window form = p->wait_window("Probe zorder", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Display* d = p->display();
  // The buttons' outer windows by their places.
  Window c[3] = {};
  ASSERT_TRUE(xtest::eventually(
      [&] {
        for (Window w : p->shown_descendants(form)) {
          XWindowAttributes a{};
          if (XGetWindowAttributes(d, w, &a) && a.width == 100 && a.height == 40 && a.x == a.y)
            for (int i = 0; i < 3; ++i)
              if (a.x == 10 + 20 * i) c[i] = w;
        }
        return c[0] && c[1] && c[2];
      },
      5s));
  // The buttons' names in stacking order, bottom first.
  auto order = [&] {
    Window parent = 0;
    std::string names;
    for (Window w : stacking(d, c[0], &parent))
      for (int i = 0; i < 3; ++i)
        if (w == c[i]) names += "c" + std::to_string(i + 1) + " ";
    return names;
  };
  EXPECT_EQ(order(), "c1 c2 c3 ");
  struct Step {
    const char* key;
    const char* done;
    const char* order;
  };
  const Step steps[] = {
      {"F5", "top", "c2 c3 c1 "},
      {"F6", "bottom", "c1 c2 c3 "},
      {"F7", "behind", "c3 c1 c2 "},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.done);
    ASSERT_TRUE(p->keys(p->frame(), {s.key}));
    ASSERT_EQ(p->wait_note("done", 5s), s.done) << p->notes();
    std::string now;
    EXPECT_TRUE(xtest::eventually([&] { return (now = order()) == s.order; }, 5s)) << now;
  }
  probe::end_with_key(*p, p->frame());
}

// A prompt given with the command line's text keeps its first 80
// characters.
TEST(ProbeControlOps, TheCommandLinePromptKeepsEightyCharacters) {
  std::string prompt;
  for (int i = 0; i < 10; ++i) prompt += "prompt-" + std::to_string(i) + "..";  // 10 characters each
  const ProbeResult r = probe::run_to_end({.source = std::string(kMakeOpsForm) + R"(
private probe()
  var text
  var a
  var b
  var shown
  focus_cmdline
  push_const "answer"
  push_const "1"
  push_const "7"
  push_const ")" + prompt + R"("
  set_ctl_text 4
  get_ctl_text [ $text $a $b $shown ]
  push_const "prompt"
  push_var $shown
  call_link 2, note
  push_const "text"
  push_var $text
  call_link 2, note
  push_const ""
  push_const "-1"
  push_const "-1"
  push_const ""
  set_ctl_text 4
  focus_edit_window
  exit 0
  return
end
)"});
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("prompt"), prompt.substr(0, 80)) << r.describe();
  EXPECT_EQ(r.note("text"), "answer") << r.describe();
}

}  // namespace
