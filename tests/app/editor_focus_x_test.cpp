// Where the keyboard goes, in the real zorvex program on a private X
// server, with another client (an xterm) beside it: with no window
// manager the editor takes the keys at its start and on a click; under twm
// a click in the text takes them back after the spelling check's menus
// closed over the xterm, and after a window closes a key never types into
// a minimised one unseen. Checked by the files the keys saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/editor_x_fixture.h"

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using editor_x::eventually;
using editor_x::kCellW;
using editor_x::kFirstLineRow;
using editor_x::kLineH;
using editor_x::kTextLeft;
using editor_x::slurp;

class EditorFocusX : public editor_x::EditorXFixture {
 protected:
  EditorFocusX() : EditorXFixture("zvx-focus") {}
  void TearDown() override {
    xterm_.reset();
    twm_.reset();
    EditorXFixture::TearDown();
  }

  // Starts the editor and waits until it is at rest, without giving it the
  // X focus: who gets the keys is what these tests look at.
  void start_unfocused(const std::vector<std::string>& args) {
    spawn_editor(args);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return (pane_ = find_pane()) != 0; })) << "no editor window";
    ASSERT_TRUE(synced()) << "the editor did not come to rest";
  }
  // An xterm, mapped; its window (not a window manager's frame).
  Window start_xterm(const std::string& geometry) {
    xterm_ = server_->spawn({"/usr/bin/xterm", "-geometry", geometry});
    if (!xterm_) return 0;
    const Window w = server_->wait_for_class("XTerm");
    if (!w || !eventually([&] {
          XWindowAttributes a{};
          return XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable;
        }))
      return 0;
    return w;
  }
  // A child frame's square buttons along its top, left to right: system
  // menu, minimise, maximise.
  std::vector<Window> title_buttons(Window frame) {
    const std::vector<Window> top = children(frame);
    std::vector<std::pair<int, Window>> squares;
    if (top.size() == 1)
      for (Window k : children(top[0])) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d_, k, &a) && a.y == 0 && a.width == a.height && a.width > 8)
          squares.emplace_back(a.x, k);
      }
    std::sort(squares.begin(), squares.end());
    std::vector<Window> out;
    for (const auto& s : squares) out.push_back(s.second);
    return out;
  }
  bool click_middle(Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(d_, w, &a) && server_->click(w, a.width / 2, a.height / 2);
  }

  std::unique_ptr<xtest::ChildProgram> xterm_, twm_;
};

// With no window manager nobody gives the editor the keyboard: it takes it
// itself at its start, and again on a click once another client took it.
TEST_F(EditorFocusX, WithNoWindowManagerItsStartAndAClickGiveItTheKeyboard) {
  const std::string path = dir_ / "keys.txt";
  std::ofstream(path) << "hello\n";
  start_unfocused({path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(type("S"));
  ASSERT_TRUE(keys({"ctrl+s"}));
  EXPECT_TRUE(eventually([&] { return slurp(path) == "Shello\n"; })) << "the keys at the start went elsewhere";

  const Window xterm = start_xterm("20x8+700+500");
  ASSERT_NE(xterm, 0u) << "no xterm";
  XSetInputFocus(d_, xterm, RevertToPointerRoot, CurrentTime);
  XSync(d_, False);
  ASSERT_TRUE(synced());
  // On the h of "Shello": the K goes before it.
  ASSERT_TRUE(server_->click(pane_, kTextLeft + kCellW + 3, kFirstLineRow * kLineH + kLineH / 2));
  ASSERT_TRUE(type("K"));
  ASSERT_TRUE(keys({"ctrl+s"}));
  EXPECT_TRUE(eventually([&] { return slurp(path) == "SKhello\n"; })) << "the click did not take the keyboard";
}

// Under twm, which gives the keyboard to the window the pointer enters:
// the spelling check's menu closes over an xterm (twm hands the keys to
// it) and the next word's menu opens; a click in the editor's text, which
// twm never sees enter, closes that menu and takes the keys back. Then,
// with one window minimised, closing the active one from its system menu
// leaves the minimised one active: a key typed then is refused with a
// message instead of going into its buffer unseen.
TEST_F(EditorFocusX, UnderTwmTheKeysFollowTheClickAndNeverGoIntoAMinimisedWindow) {
  if (!std::ifstream(std::string(ZVX_BINARY_DIR) + "/app/smain.dct")) GTEST_SKIP() << "the dictionaries are not built";
  const std::string rc = dir_ / "twmrc";
  std::ofstream(rc) << "RandomPlacement\nNoGrabServer\n";
  twm_ = server_->spawn({"/usr/bin/twm", "-f", rc});
  ASSERT_TRUE(twm_);
  ASSERT_TRUE(server_->wait_for_window_manager()) << "twm did not start";
  const std::string p = dir_ / "p.txt", q = dir_ / "q.txt", r = dir_ / "r.txt";
  std::ofstream(p) << "p-file\n";
  std::ofstream(q) << "q-file\n";
  std::ofstream(r) << "Teh cat sat.\nAnd the dgo ran.\n";
  start_unfocused({p, q, r});
  ASSERT_FALSE(HasFatalFailure());
  const Window xterm = start_xterm("20x8+700+560");
  ASSERT_NE(xterm, 0u) << "no xterm";
  Window xterm_top = 0;
  ASSERT_TRUE(eventually([&] { return (xterm_top = xtest::top_level(d_, xterm)) != xterm; })) << "twm never framed it";

  // The first misspelt word's menu; the xterm is put under its Skip.
  ASSERT_TRUE(server_->click(pane_, 300, 200));
  ASSERT_TRUE(keys({"ctrl+Home", "shift+F7"}));
  Window first = 0;
  std::vector<std::array<int, 2>> items;
  ASSERT_TRUE(eventually([&] { return (first = open_popup()) != 0 && (items = menu_rows(first)).size() >= 5; }))
      << "no menu of choices";
  const auto& skip_row = items[items.size() - 3];  // ... Skip, Add to Dictionary, Stop
  const int skip = (skip_row[0] + skip_row[1]) / 2;
  int sx = 0, sy = 0;
  Window child = 0;
  ASSERT_TRUE(XTranslateCoordinates(d_, first, DefaultRootWindow(d_), 20, skip, &sx, &sy, &child));
  XMoveWindow(d_, xterm_top, sx - 40, sy - 60);
  XSync(d_, False);
  ASSERT_TRUE(eventually([&] {
    XWindowAttributes a{};
    int x = 0, y = 0;
    return XGetWindowAttributes(d_, xterm, &a) &&
           XTranslateCoordinates(d_, xterm, DefaultRootWindow(d_), 0, 0, &x, &y, &child) && x < sx &&
           sx < x + a.width && y < sy && sy < y + a.height;
  })) << "the xterm is not under Skip";
  ASSERT_TRUE(server_->click(first, 20, skip)) << "Skip";
  Window second = 0;
  ASSERT_TRUE(eventually([&] { return (second = open_popup(first)) != 0; })) << "no menu for the second word";
  // The text right of both menus and the xterm.
  XWindowAttributes pane{};
  ASSERT_TRUE(XGetWindowAttributes(d_, pane_, &pane));
  ASSERT_TRUE(server_->click(pane_, pane.width - 40, pane.height - 40));
  ASSERT_TRUE(eventually([&] { return open_popup() == 0; })) << "the menu stayed";
  ASSERT_TRUE(keys({"End"}));
  ASSERT_TRUE(type("K"));
  ASSERT_TRUE(keys({"ctrl+s"}));
  EXPECT_TRUE(eventually([&] { return slurp(r) == "Teh cat sat.\nAnd the dgo ran.K\n"; }))
      << "the keys went to the xterm";

  // Out of the way; then the windows cascaded, the middle one minimised
  // and the active one closed from its system menu.
  XMoveWindow(d_, xterm_top, 760, 600);
  XSync(d_, False);
  ASSERT_TRUE(server_->click(pane_, pane.width - 40, pane.height - 40));
  ASSERT_TRUE(keys({"alt+w"}));
  ASSERT_TRUE(eventually([&] { return open_popup() != 0; }));
  ASSERT_TRUE(keys({"a"}));
  ASSERT_TRUE(eventually([&] { return open_popup() == 0 && mapped_with(1).size() == 3; })) << "not cascaded";
  std::vector<Window> buttons = title_buttons(mapped_with(1)[1]);
  ASSERT_EQ(buttons.size(), 3u);
  ASSERT_TRUE(click_middle(buttons[1])) << "minimise";
  ASSERT_TRUE(eventually([&] { return mapped_with(1).size() == 2 && mapped_with(2).size() == 1; })) << "no icon";
  buttons = title_buttons(mapped_with(1).back());
  ASSERT_EQ(buttons.size(), 3u);
  ASSERT_TRUE(click_middle(buttons[0])) << "system menu";
  ASSERT_TRUE(eventually([&] { return open_popup() != 0; }));
  ASSERT_TRUE(keys({"c"}));  // Close
  ASSERT_TRUE(eventually([&] { return open_popup() == 0 && mapped_with(1).size() == 1; })) << "not closed";
  ASSERT_TRUE(synced());
  ASSERT_TRUE(type("W"));
  ASSERT_TRUE(synced());
  EXPECT_GT(message_ink(), 0) << "no word of the refusal";
  // Nothing typed anywhere: leaving asks nothing.
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(10s), 0);
  EXPECT_EQ(slurp(p), "p-file\n");
  EXPECT_EQ(slurp(q), "q-file\n");
  EXPECT_EQ(slurp(r), "Teh cat sat.\nAnd the dgo ran.K\n");
}

}  // namespace
