// The editor fills spare keycodes of the X server's keymap at start-up (the
// keypad keys some servers send there); the keymap is the whole desktop's,
// so the last editor on the display to end puts back what the editors
// changed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

#include "winsys/xlib.h"

#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using editor_x::eventually;

class KeymapX : public editor_x::EditorXFixture {
 protected:
  KeymapX() : EditorXFixture("zvx-keymap") {}
  // The first keysym of a keycode as the server has it now.
  KeySym first_keysym(int keycode) {
    int per = 0;
    KeySym* row = XGetKeyboardMapping(d_, static_cast<KeyCode>(keycode), 1, &per);
    const KeySym k = row && per > 0 ? row[0] : NoSymbol;
    if (row) XFree(row);
    return k;
  }
};

TEST_F(KeymapX, LeavingGivesTheDesktopItsKeymapBack) {
  start({});
  if (HasFatalFailure()) return;
  int lo = 0, hi = 0;
  XDisplayKeycodes(d_, &lo, &hi);
  ASSERT_GE(hi, 157) << "the server has no spare keycodes to fill";
  // Keycode 149 is empty on Xvfb's keymap: the editor gives it Prior.
  ASSERT_TRUE(eventually([&] { return first_keysym(149) == XK_Prior; }));
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(first_keysym(149), static_cast<KeySym>(NoSymbol)) << "the rewrite stayed after the editor left";
}

// Ended by SIGTERM or SIGHUP (a logout, `kill`), the editor still puts the
// keymap back.
TEST_F(KeymapX, EndedByASignalTheEditorGivesTheKeymapBack) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    editor_.reset();
    start({});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return first_keysym(149) == XK_Prior; }));
    ASSERT_EQ(::kill(editor_->pid(), sig), 0);
    const std::optional<int> status = editor_->wait_exit(30s);
    ASSERT_TRUE(status) << "the editor ended";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig);
    EXPECT_EQ(first_keysym(149), static_cast<KeySym>(NoSymbol)) << "the rewrite stayed after the editor left";
  }
}

// Two editors whose lives overlap: the first fills the keycodes, the
// second finds them filled. Whichever ends first leaves them for the
// other; the last to end puts back what the first changed.
TEST_F(KeymapX, TheLastEditorToEndGivesTheKeymapBack) {
  for (bool first_ends_first : {true, false}) {
    SCOPED_TRACE(first_ends_first ? "the first editor ends first" : "the second editor ends first");
    editor_.reset();
    start({});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return first_keysym(149) == XK_Prior && first_keysym(154) == XK_Down; }));
    const Window first_frame = frame_;
    const std::string other = dir_ / "other.txt";
    auto second = server_->spawn({program_, other}, {"HOME=" + dir_.path()});
    ASSERT_TRUE(second);
    const Window second_frame = server_->wait_for_class("Halvorn", "Zorvex - " + other);
    ASSERT_NE(second_frame, 0u);
    ASSERT_NE(second_frame, first_frame);
    ASSERT_TRUE(server_->sync(second_frame));
    ASSERT_TRUE(server_->sync(first_frame));
    const auto leave = [&](Window frame, xtest::ChildProgram& editor) {
      ASSERT_TRUE(server_->focus(frame));
      ASSERT_TRUE(keys({"ctrl+q"}));
      const std::optional<int> status = editor.wait_exit(30s);
      ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    };
    leave(first_ends_first ? first_frame : second_frame, first_ends_first ? *editor_ : *second);
    if (HasFatalFailure()) return;
    EXPECT_EQ(first_keysym(149), static_cast<KeySym>(XK_Prior)) << "the editor still running lost its keys";
    EXPECT_EQ(first_keysym(154), static_cast<KeySym>(XK_Down)) << "the editor still running lost its keys";
    leave(first_ends_first ? second_frame : first_frame, first_ends_first ? *second : *editor_);
    if (HasFatalFailure()) return;
    EXPECT_EQ(first_keysym(149), static_cast<KeySym>(NoSymbol)) << "the rewrite stayed after both editors left";
    EXPECT_EQ(first_keysym(154), static_cast<KeySym>(NoSymbol)) << "the rewrite stayed after both editors left";
  }
}

// An editor killed outright (SIGKILL) cannot put the keymap back; the next
// editor on the display takes over what it changed and puts it back when
// it ends.
TEST_F(KeymapX, AfterSigkillTheNextEditorGivesTheKeymapBack) {
  start({});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(eventually([&] { return first_keysym(149) == XK_Prior; }));
  ASSERT_EQ(::kill(editor_->pid(), SIGKILL), 0);
  ASSERT_TRUE(editor_->wait_exit(30s));
  ASSERT_EQ(first_keysym(149), static_cast<KeySym>(XK_Prior)) << "nothing runs after SIGKILL";
  editor_.reset();
  start({});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(first_keysym(149), static_cast<KeySym>(NoSymbol)) << "the rewrite of the killed editor stayed";
  EXPECT_EQ(first_keysym(154), static_cast<KeySym>(NoSymbol)) << "the rewrite of the killed editor stayed";
}

// Another client cuts the editor off the display (xkill): the display is
// still there, so the editor puts the keymap back through a connection of
// its own before it ends.
TEST_F(KeymapX, CutOffByAnotherClientTheEditorGivesTheKeymapBack) {
  start({});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(eventually([&] { return first_keysym(149) == XK_Prior && first_keysym(154) == XK_Down; }));
  XKillClient(d_, frame_);
  XSync(d_, False);
  ASSERT_TRUE(editor_->wait_exit(30s)) << "the editor ended";
  EXPECT_EQ(first_keysym(149), static_cast<KeySym>(NoSymbol)) << "the rewrite stayed after the connection was cut";
  EXPECT_EQ(first_keysym(154), static_cast<KeySym>(NoSymbol)) << "the rewrite stayed after the connection was cut";
}

// SIGKILL cannot be caught: the rewrite stays. `setxkbmap` without
// arguments loads the desktop's layout again, and with it the whole map as
// it was before the editor started, as README tells the user.
TEST_F(KeymapX, AfterSigkillSetxkbmapGivesTheKeymapBack) {
  if (::access("/usr/bin/setxkbmap", X_OK) != 0) GTEST_SKIP() << "no setxkbmap here";
  const auto whole = [&] {
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(d_, &lo, &hi);
    KeySym* map = XGetKeyboardMapping(d_, static_cast<KeyCode>(lo), hi - lo + 1, &per);
    std::vector<KeySym> out{static_cast<KeySym>(per)};
    if (map) out.insert(out.end(), map, map + static_cast<size_t>(per) * static_cast<size_t>(hi - lo + 1));
    if (map) XFree(map);
    return out;
  };
  const std::vector<KeySym> desktop = whole();
  start({});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(eventually([&] { return first_keysym(149) == XK_Prior; }));
  ASSERT_EQ(::kill(editor_->pid(), SIGKILL), 0);
  ASSERT_TRUE(editor_->wait_exit(30s));
  ASSERT_EQ(first_keysym(149), static_cast<KeySym>(XK_Prior)) << "nothing runs after SIGKILL";
  auto restore = server_->spawn({"/usr/bin/setxkbmap"});
  ASSERT_TRUE(restore);
  const std::optional<int> status = restore->wait_exit(30s);
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(whole() == desktop) << "setxkbmap left the map changed";
}

}  // namespace
