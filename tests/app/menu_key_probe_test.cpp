// F10 in the shipped program's editor window: the macros hear the menu bar
// being opened ("-on-activate-menu") before it opens; an F10 the editor
// window's keys bind runs its binding instead; another editor window
// brought to the front lets the menus follow it.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

const std::string kMenuKeyProbe = R"(
global probe-menus = "0"

)" + probe::count_proc("-on-activate-menu", "probe-menus", "menus") +
                                  probe::quit_on("F12", probe::Quit::Exit, R"(  push_const "quit"
  push_var $probe-menus
  call_link 2, note
)") + R"(
; How many times the menus heard so far (the start-up's window too).
proc probe-base()
  push_const "base"
  push_var $probe-menus
  call_link 2, note
  return
end

proc probe-switch-twice()
  next_window 0
  next_window 0
  push_const "switched"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::ready_probe() + R"(
bind "default-keys" F11 probe-base
bind "default-keys" F7 probe-switch-twice
)";

// The count the menus heard before the test's keys: noted by F11.
int base_count(probe::Probe& p, Window frame) {
  if (!p.keys(frame, {"F11"})) return -1;
  return std::stoi(p.wait_note("base").value_or("-1"));
}

TEST(ProbeMenuKey, F10RaisesOnActivateMenu) {
  auto p = probe::start_ready({.source = kMenuKeyProbe, .files = {{"a.txt", "a\n"}}, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  const int base = base_count(*p, frame);
  ASSERT_GE(base, 0) << p->notes();
  ASSERT_TRUE(p->keys(frame, {"F10"}));
  EXPECT_TRUE(xtest::eventually([&] { return p->note("menus") == std::to_string(base + 1); }, 5s)) << p->notes();
  ASSERT_TRUE(p->keys(frame, {"Escape", "Escape"}));
  // F12 only once the menu has let the keyboard go: sent while it still
  // held it, the key would go to the menu's window after the menu ended.
  ASSERT_TRUE(p->server().sync(frame));
  Display* d = p->display();
  ASSERT_TRUE(xtest::eventually([&] {
    if (XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess)
      return false;
    XUngrabKeyboard(d, CurrentTime);
    XSync(d, False);
    return true;
  }));
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("quit"), std::to_string(base + 1)) << r.describe();
}

TEST(ProbeMenuKey, ABoundF10RunsItsBindingInstead) {
  auto p = probe::start_ready({.source = std::string(kMenuKeyProbe) + R"(
)" + probe::proc_calling("probe-f10", "note", {"f10", "bound"}) +
                                         R"(
bind "default-keys" F10 probe-f10
)",
                               .files = {{"a.txt", "a\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  const int base = base_count(*p, frame);
  ASSERT_GE(base, 0) << p->notes();
  ASSERT_TRUE(p->keys(frame, {"F10"}));
  EXPECT_EQ(p->wait_note("f10"), "bound") << p->notes();
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("quit"), std::to_string(base)) << "no menu was opened: " << r.describe();
}

// Bringing another editor window to the front lets the menus follow it:
// "-on-activate-menu" runs once the command is done, once however many
// windows it went through.
TEST(ProbeMenuKey, AnotherWindowInFrontRaisesOnActivateMenuOncePerCommand) {
  auto p = probe::start_ready({.source = std::string(kMenuKeyProbe) + R"(
proc probe-second-window()
  push_const "+I b.txt"
  edit
  push_const "second"
  push_var $rc
  call_link 2, note
  return
end

bind "default-keys" F5 probe-second-window
)",
                               .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  const int base = base_count(*p, frame);
  ASSERT_GE(base, 1) << "the start-up's window came to the front: " << p->notes();
  struct Step {
    const char* key;
    int menus;
  };
  // F5 opens a second window, F6 goes to the next one, F7 through two.
  const Step steps[] = {{"F5", base + 1}, {"F6", base + 2}, {"F6", base + 3}, {"F7", base + 4}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    ASSERT_TRUE(p->keys(frame, {s.key}));
    EXPECT_TRUE(xtest::eventually([&] { return p->note("menus") == std::to_string(s.menus); }, 5s)) << p->notes();
  }
  EXPECT_EQ(p->note("switched"), "1") << p->notes();
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("second"), "0") << r.describe();
  EXPECT_EQ(r.note("quit"), std::to_string(base + 4)) << "once for the two windows of F7: " << r.describe();
}

}  // namespace
