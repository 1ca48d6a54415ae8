// F10 in the shipped program's editor window: the macros hear the menu bar
// being opened ("-on-activate-menu") before it opens; an F10 the editor
// window's keys bind runs its binding instead.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

constexpr const char* kMenuProbe = R"(
global probe-menus = "0"

proc -on-activate-menu()
  incr $probe-menus
  push_const "menus"
  push_var $probe-menus
  call_link 2, note
  return
end

proc probe-quit()
  push_const "quit"
  push_var $probe-menus
  call_link 2, note
  exit 0
  return
end

private probe()
  push_const "ready"
  push_const "1"
  call_link 2, note
  return
end

bind "default-keys" F12 probe-quit
)";

TEST(ProbeMenuKey, F10RaisesOnActivateMenu) {
  auto p = start({.source = kMenuProbe, .files = {{"a.txt", "a\n"}}, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"F10"}));
  EXPECT_EQ(p->wait_note("menus"), "1") << p->notes();
  ASSERT_TRUE(p->keys(frame, {"Escape", "Escape", "F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("quit"), "1") << r.describe();
}

TEST(ProbeMenuKey, ABoundF10RunsItsBindingInstead) {
  auto p = start({.source = std::string(kMenuProbe) + R"(
proc probe-f10()
  push_const "f10"
  push_const "bound"
  call_link 2, note
  return
end

bind "default-keys" F10 probe-f10
)",
                  .files = {{"a.txt", "a\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"F10"}));
  EXPECT_EQ(p->wait_note("f10"), "bound") << p->notes();
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("quit"), "0") << "no menu was opened: " << r.describe();
}

}  // namespace
