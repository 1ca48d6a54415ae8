// The frame's menu bar as a user meets it: the real zorvex program on a
// private X server, its menus opened with the mouse and with their
// mnemonics through XTest key presses, the chosen command checked in the saved file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/editor_x_fixture.h"
#include "tests/temp_dir.h"

#include "winsys/xlib.h"

#include <X11/Xutil.h>
#include <signal.h>

#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using editor_x::eventually;
using editor_x::slurp;

// A run of rows or columns holding ink: [first, last].
struct Span {
  int first, last;
  int middle() const { return (first + last) / 2; }
};

class MenuX : public editor_x::EditorXFixture {
 protected:
  MenuX() : EditorXFixture("zvx-menu") {}

  // Starts the editor on the arguments and waits until its menu bar shows
  // its menus (the bar, not an editor window, is what these tests need).
  void start(const std::vector<std::string>& args) {
    spawn_editor(args);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return (bar_ = find_bar()) != 0 && columns(bar_).size() >= 8; }))
        << "no menu bar with its six menus";
    ASSERT_TRUE(server_->focus(frame_));
  }

  // The bar: a mapped window at the top left inside the frame, as wide as
  // the frame's inside and no taller than two text rows, with no children.
  Window find_bar() {
    std::vector<Window> todo = children(frame_);
    XWindowAttributes fa{};
    if (!XGetWindowAttributes(d_, frame_, &fa)) return 0;
    for (size_t i = 0; i < todo.size(); ++i) {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(d_, todo[i], &a) || a.map_state != IsViewable) continue;
      if (a.y == 0 && a.height > 8 && a.height < 40 && a.width > fa.width / 2 && children(todo[i]).empty())
        return todo[i];
      for (Window k : children(todo[i])) todo.push_back(k);
    }
    return 0;
  }

  // The image of a window with its most common pixel taken as paper; runs
  // of columns (across the whole height) or rows (across the width) that
  // hold other pixels, gaps of `gap` or less joined.
  std::vector<Span> spans(Window w, bool by_column, int gap) {
    XSync(d_, False);
    XWindowAttributes a{};
    std::vector<Span> out;
    if (!XGetWindowAttributes(d_, w, &a)) return out;
    const xtest::Image im = xtest::read_window(d_, w, &a);
    if (!im) return out;
    std::map<unsigned long, int> count;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) ++count[XGetPixel(im.get(), x, y) & 0xFFFFFF];
    unsigned long paper = 0;
    int best = -1;
    for (const auto& [pixel, n] : count)
      if (n > best) best = n, paper = pixel;
    // Two pixels in from each edge: the borders are not content.
    const int outer = by_column ? a.width : a.height, inner = by_column ? a.height : a.width;
    int last_ink = -1000;
    for (int i = 2; i < outer - 2; ++i) {
      bool ink = false;
      for (int j = 2; j < inner - 2 && !ink; ++j) {
        const int x = by_column ? i : j, y = by_column ? j : i;
        ink = (XGetPixel(im.get(), x, y) & 0xFFFFFF) != paper;
      }
      if (!ink) continue;
      if (i - last_ink <= gap + 1 && !out.empty())
        out.back().last = i;
      else
        out.push_back({i, i});
      last_ink = i;
    }
    return out;
  }
  // The captions of the bar, left to right (letters of one caption are
  // closer than the gap between captions).
  std::vector<Span> columns(Window bar) { return spans(bar, true, 4); }
  // The rows of a pull-down's items, top to bottom.
  std::vector<Span> rows(Window popup) { return spans(popup, false, 2); }

  bool click(Window w, int x, int y) {
    return server_->xdotool(
        {"mousemove", "--window", std::to_string(w), std::to_string(x), std::to_string(y), "click", "1"});
  }

  Window bar_ = 0;
};

// The bar shows File, Edit, Search, Tools, Window and Help; the File menu opened
// with the mouse saves with its Save item, and Alt+F then S saves again.
TEST_F(MenuX, FileSaveChosenWithTheMouseAndWithMnemonics) {
  const std::string path = dir_ / "menu.txt";
  {
    std::ofstream f(path);
    f << "abc\n";
  }
  start({path});
  // The editor window is maximised: its system-menu button leads the bar
  // and its restore button ends it, around the six menus.
  std::vector<Span> menus = columns(bar_);
  std::string seen;
  for (const Span& m : menus) seen += " " + std::to_string(m.first) + "-" + std::to_string(m.last);
  ASSERT_EQ(menus.size(), 8u) << "button, File, Edit, Search, Tools, Window, Help, button:" << seen;
  menus = std::vector<Span>(menus.begin() + 1, menus.end() - 1);
  for (size_t i = 1; i < menus.size(); ++i) EXPECT_GT(menus[i].first, menus[i - 1].last + 4);
  EXPECT_GT(menus[4].last - menus[4].first, menus[0].last - menus[0].first) << "Window is wider than File";

  ASSERT_TRUE(type("X"));
  ASSERT_TRUE(click(bar_, menus[0].middle(), 8));
  Window pull = 0;
  ASSERT_TRUE(eventually([&] { return (pull = open_popup()) != 0; })) << "no File menu";
  // The menu has taken the click's release too and drawn what follows.
  ASSERT_TRUE(synced()) << "the open menu answers a sync";
  const std::vector<Span> items = rows(pull);
  // New, Open..., Save, Save As..., Close, the separator, Exit.
  ASSERT_EQ(items.size(), 7u);
  ASSERT_TRUE(click(pull, 20, items[2].middle()));
  ASSERT_TRUE(eventually([&] { return slurp(path) == "Xabc\n"; })) << slurp(path);
  EXPECT_TRUE(eventually([&] { return open_popup() == 0; })) << "the menu closed";

  ASSERT_TRUE(type("Y"));
  ASSERT_TRUE(keys({"alt+f"}));
  ASSERT_TRUE(eventually([&] { return open_popup() != 0; })) << "Alt+F opens File";
  ASSERT_TRUE(keys({"s"}));
  ASSERT_TRUE(eventually([&] { return slurp(path) == "XYabc\n"; })) << slurp(path);

  // Edit, Select All, then Cut: the buffer is empty and F2 saves that.
  ASSERT_TRUE(keys({"alt+e"}));
  ASSERT_TRUE(eventually([&] { return open_popup() != 0; }));
  ASSERT_TRUE(keys({"a"}));
  ASSERT_TRUE(eventually([&] { return open_popup() == 0; }));
  ASSERT_TRUE(keys({"alt+e"}));
  ASSERT_TRUE(eventually([&] { return open_popup() != 0; }));
  ASSERT_TRUE(keys({"t"}));
  ASSERT_TRUE(keys({"F2"}));
  EXPECT_TRUE(eventually([&] { return slurp(path).find("abc") == std::string::npos; })) << slurp(path);
}

// Keys typed while the editor is busy (stopped here) reach the menus in
// order, each with the modifiers it was typed with: Alt+F and S save the
// letter typed before them; so do F10 and the arrows to Save and Enter.
TEST_F(MenuX, MenuKeysTypedWhileTheEditorIsBusyChooseAsTyped) {
  const std::string path = dir_ / "ahead.txt";
  std::ofstream(path) << "abc\n";
  start({path});
  struct Case {
    const char* letter;
    std::vector<std::string> keys;
    const char* why;
  };
  const Case cases[] = {
      {"1", {"alt+f", "s"}, "Alt+F, then Save's mnemonic"},
      {"2", {"F10", "Down", "Down", "Down", "Return"}, "F10, down the File menu to Save, Enter"},
  };
  std::string want = "abc\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(type(c.letter));
    ASSERT_TRUE(synced());
    ASSERT_EQ(0, kill(editor_->pid(), SIGSTOP));
    EXPECT_TRUE(keys(c.keys));
    ASSERT_EQ(0, kill(editor_->pid(), SIGCONT));
    want.insert(want.size() - 4, c.letter);
    EXPECT_TRUE(eventually([&] { return slurp(path) == want; })) << slurp(path);
    EXPECT_TRUE(eventually([&] { return open_popup() == 0; })) << "the menu closed";
  }
}

// Escape gives the keys back a level at a time: from a pull-down to the
// bar, from the bar to the text. A key the menus have no use for (Ctrl
// with a letter, a function key) leaves them and does its own work at
// either level: Ctrl+S and F2 save the letter typed before, and Ctrl+O
// asks for a name that the keys after it give.
TEST_F(MenuX, KeysTheMenusDoNotUseLeaveThemAndDoTheirWork) {
  const std::string path = dir_ / "keys.txt", other = dir_ / "other.txt";
  std::ofstream(path) << "abc\n";
  std::ofstream(other) << "xyz\n";
  start({path});
  struct Case {
    const char* letter;
    std::vector<std::string> keys;
    const char* why;
  };
  const Case cases[] = {
      {"1", {"alt+w", "Escape", "Escape", "ctrl+s"}, "Alt+W, Escape twice, Ctrl+S"},
      {"2", {"alt+w", "Escape", "ctrl+s"}, "Alt+W, Escape to the bar, Ctrl+S"},
      {"3", {"alt+w", "ctrl+s"}, "Ctrl+S in the open Window menu"},
      {"4", {"F10", "F2"}, "F2 on the bar"},
  };
  std::string want = "abc\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_TRUE(type(c.letter));
    EXPECT_TRUE(keys(c.keys));
    want.insert(want.size() - 4, c.letter);
    EXPECT_TRUE(eventually([&] { return slurp(path) == want; })) << slurp(path);
    EXPECT_TRUE(eventually([&] { return open_popup() == 0; })) << "the menu closed";
  }
  // Ctrl+O from the bar, a name and Enter open the file; typing goes there.
  ASSERT_TRUE(keys({"alt+w", "Escape", "ctrl+o"}));
  ASSERT_TRUE(type(other));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(type("Z"));
  ASSERT_TRUE(keys({"ctrl+s"}));
  EXPECT_TRUE(eventually([&] { return slurp(other) == "Zxyz\n"; })) << slurp(other);
  EXPECT_EQ(slurp(path), want);
}

// An item whose command needs a number puts the command in the command
// line with the keys there: Search, Go To Line, the number and Enter move
// the cursor to that line.
TEST_F(MenuX, AnItemThatNeedsANumberAsksForItInTheCommandLine) {
  const std::string path = dir_ / "lines.txt";
  {
    std::ofstream f(path);
    f << "one\ntwo\nthree\n";
  }
  start({path});
  ASSERT_TRUE(keys({"alt+s"}));
  ASSERT_TRUE(eventually([&] { return open_popup() != 0; }));
  ASSERT_TRUE(keys({"g"}));
  ASSERT_TRUE(eventually([&] { return open_popup() == 0; }));
  ASSERT_TRUE(type("3"));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(type("Z"));
  ASSERT_TRUE(keys({"ctrl+s"}));
  EXPECT_TRUE(eventually([&] { return slurp(path) == "one\ntwo\nZthree\n"; })) << slurp(path);
}

// File, Exit: the exit path lets go of the menus and the frame's bar
// (the sanitizer build fails the exit status on any fault there).
TEST_F(MenuX, ExitFromTheMenuReleasesTheMenusAndEndsCleanly) {
  const std::string path = dir_ / "exit.txt";
  {
    std::ofstream f(path);
    f << "abc\n";
  }
  start({path});
  ASSERT_TRUE(keys({"alt+w"}));  // a pull-down opened and closed before leaving
  ASSERT_TRUE(eventually([&] { return open_popup() != 0; }));
  ASSERT_TRUE(keys({"Escape"}));
  ASSERT_TRUE(eventually([&] { return open_popup() == 0; }));
  ASSERT_TRUE(keys({"alt+f"}));
  ASSERT_TRUE(eventually([&] { return open_popup() != 0; }));
  ASSERT_TRUE(keys({"x"}));
  EXPECT_EQ(exit_status(), std::optional<int>(0));
  EXPECT_EQ(slurp(path), "abc\n");
}

// Once a menu is open after a click on its title, moving the pointer over
// the other titles, no button held, opens each in turn; back on File, its
// mnemonic still chooses Save.
TEST_F(MenuX, MovingThePointerOverTheBarSwitchesTheOpenMenu) {
  const std::string path = dir_ / "follow.txt";
  std::ofstream(path) << "abc\n";
  start({path});
  std::vector<Span> menus = columns(bar_);
  ASSERT_EQ(menus.size(), 8u);
  menus = std::vector<Span>(menus.begin() + 1, menus.end() - 1);  // File ... Help
  auto popup_x = [&] {
    XWindowAttributes a{};
    const Window p = open_popup();
    return p && XGetWindowAttributes(d_, p, &a) ? a.x : -1;
  };
  auto move_to = [&](const Span& m) {
    return server_->xdotool({"mousemove", "--window", std::to_string(bar_), std::to_string(m.middle()), "8"});
  };
  ASSERT_TRUE(type("Z"));
  ASSERT_TRUE(click(bar_, menus[0].middle(), 8));
  ASSERT_TRUE(eventually([&] { return popup_x() >= 0; })) << "no File menu";
  const int file_x = popup_x();
  for (size_t k = 1; k < menus.size(); ++k) {
    SCOPED_TRACE(k);
    const int before = popup_x();
    ASSERT_TRUE(move_to(menus[k]));
    EXPECT_TRUE(eventually([&] { return popup_x() > before; })) << "the next title's menu opens: " << popup_x();
  }
  ASSERT_TRUE(move_to(menus[0]));
  ASSERT_TRUE(eventually([&] { return popup_x() == file_x; })) << "File again: " << popup_x();
  ASSERT_TRUE(keys({"s"}));
  EXPECT_TRUE(eventually([&] { return slurp(path) == "Zabc\n"; })) << slurp(path);
  EXPECT_TRUE(eventually([&] { return open_popup() == 0; })) << "the menu closed";
}

}  // namespace

namespace {

class MenuSysX : public MenuX {
 protected:
  std::string title() {
    char* name = nullptr;
    std::string t;
    if (XFetchName(d_, frame_, &name) && name) t = name;
    if (name) XFree(name);
    return t;
  }
  // The square buttons on the title of the restored editor window in front
  // (the MDI client's top viewable child frame at x >= 0), left to right:
  // the system menu, minimise, maximise.
  std::vector<Window> title_buttons() {
    std::vector<std::pair<int, Window>> found;
    Window child = 0;
    for (Window k : children(find_pane())) {  // bottom to top
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, k, &a) && a.map_state == IsViewable && a.x >= 0 && a.width >= 100) child = k;
    }
    if (child) {
      std::vector<Window> todo = children(child);
      while (!todo.empty()) {
        const Window w = todo.back();
        todo.pop_back();
        for (Window k : children(w)) todo.push_back(k);
        XWindowAttributes b{};
        int x = 0, y = 0;
        Window dummy = 0;
        if (XGetWindowAttributes(d_, w, &b) && b.map_state == IsViewable && b.width == b.height && b.width >= 12 &&
            b.width <= 40 && XTranslateCoordinates(d_, w, child, 0, 0, &x, &y, &dummy) && y < 12)
          found.emplace_back(x, w);
      }
    }
    std::sort(found.begin(), found.end());
    std::vector<Window> out;
    for (auto& [x, w] : found) out.push_back(w);
    return out;
  }
  // The maximised window's system menu: the button at the bar's left end.
  Window open_system_menu() {
    const std::vector<Span> menus = columns(bar_);
    if (menus.empty() || !click(bar_, menus[0].middle(), 8)) return 0;
    Window pull = 0;
    if (!eventually([&] { return (pull = open_popup()) != 0; }) || !synced()) return 0;
    return pull;
  }
};

// A maximised editor window's system menu, opened from the bar, offers
// what a restored one does: Restore, Minimize, Close and Next, each clicked,
// work; Move, Size and Maximize have nothing to do.
TEST_F(MenuSysX, AMaximisedWindowsSystemMenuOffersRestoreMinimizeCloseAndNext) {
  const std::string a = dir_ / "a.txt", b = dir_ / "b.txt";
  std::ofstream(a) << "aaa\n";
  std::ofstream(b) << "bbb\n";
  start({a, b});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(eventually([&] { return title().find("b.txt") != std::string::npos; })) << title();
  Window pull = open_system_menu();
  ASSERT_NE(pull, 0u) << "no system menu";
  // Restore, Move, Size, Minimize, Maximize, a separator, Close, a
  // separator, Next.
  EXPECT_EQ(rows(pull).size(), 9u);
  ASSERT_TRUE(keys({"Escape"}));
  ASSERT_TRUE(eventually([&] { return open_popup() == 0; }));
  struct Case {
    const char* item;
    size_t row;  // of the menu's rows of ink, separators counted
    std::function<bool()> done;
  };
  const Case cases[] = {
      {"Next", 8, [&] { return title().find("a.txt") != std::string::npos; }},
      {"Restore", 0, [&] { return title().find(".txt") == std::string::npos; }},
      {"Minimize", 3, [&] { return title().find("a.txt") == std::string::npos; }},
      {"Close", 6, [&] { return title().find("b.txt") == std::string::npos; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    if (title().find(".txt") == std::string::npos) {
      // The window in front, restored, maximised again by its button.
      std::vector<Window> buttons;
      ASSERT_TRUE(eventually([&] { return (buttons = title_buttons()).size() == 3; })) << buttons.size();
      ASSERT_TRUE(click(buttons[2], 10, 10));
      ASSERT_TRUE(eventually([&] { return title().find(".txt") != std::string::npos; })) << title();
    }
    pull = open_system_menu();
    ASSERT_NE(pull, 0u);
    const std::vector<Span> items = rows(pull);
    ASSERT_EQ(items.size(), 9u);
    ASSERT_TRUE(click(pull, 20, items[c.row].middle()));
    EXPECT_TRUE(eventually(c.done)) << title();
    ASSERT_TRUE(eventually([&] { return open_popup() == 0; }));
    ASSERT_TRUE(synced());
  }
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

}  // namespace

namespace {

// The active editor window's title controls stand out from its face, also
// when the face is black (as the window manager's title can make it; here
// a resource gives it): the system-menu bar and the minimise and maximise
// squares, read back at the places the decoration defines them.
TEST_F(MenuSysX, TheActiveWindowsTitleControlsShowOnABlackFace) {
  const std::string path = dir_ / "a.txt";
  std::ofstream(path) << "aaa\n";
  std::ofstream(dir_ / "Halvorn") << "Zorvex.mdiChildFrameActiveColor: black\n";
  editor_ = server_->spawn({program_, path}, {"HOME=" + dir_.path(), "ZORVEXUSEXRESOURCE=yes"});
  ASSERT_TRUE(editor_);
  frame_ = server_->wait_for_class("Halvorn");
  ASSERT_NE(frame_, 0u);
  ASSERT_TRUE(eventually([&] { return (bar_ = find_bar()) != 0 && columns(bar_).size() >= 8; }));
  ASSERT_TRUE(server_->focus(frame_));
  // The restore button at the bar's right end shows the window's title.
  ASSERT_TRUE(click(bar_, columns(bar_).back().middle(), 8));
  std::vector<Window> buttons;
  ASSERT_TRUE(eventually([&] { return (buttons = title_buttons()).size() == 3; })) << buttons.size();
  ASSERT_TRUE(synced());
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(d_, buttons[0], &a));
  const int w = a.width, h = a.height;
  auto pixel = [&](Window b, int x, int y) { return server_->pixel(b, x, y).value_or(0x123456) & 0xFFFFFF; };
  // Ink one can see on black: a channel at least half bright.
  auto shows = [](unsigned long p) {
    return (p >> 16 & 0xFF) >= 0x80 || (p >> 8 & 0xFF) >= 0x80 || (p & 0xFF) >= 0x80;
  };
  ASSERT_TRUE(eventually([&] { return pixel(buttons[2], 2, 2) == 0; })) << "the active face is black";
  // The system-menu bar, 14 x 4, centred: solid while the window is active.
  EXPECT_TRUE(shows(pixel(buttons[0], w / 2, h / 2))) << "the system-menu bar";
  EXPECT_TRUE(shows(pixel(buttons[0], (w - 14) / 2, (h - 4) / 2))) << "the bar's corner";
  // The squares: side 0.25 w for minimise, 0.6 w for maximise, centred;
  // the middles of their four sides.
  for (const auto& [button, f] : {std::pair{buttons[1], 0.25}, std::pair{buttons[2], 0.6}}) {
    const int s = static_cast<int>(f * w), x = (w - s) / 2, y = (h - s) / 2;
    SCOPED_TRACE("square of side " + std::to_string(s));
    EXPECT_TRUE(shows(pixel(button, x + s / 2, y))) << "top";
    EXPECT_TRUE(shows(pixel(button, x, y + s / 2))) << "left";
    EXPECT_TRUE(shows(pixel(button, x + s / 2, y + s - 1))) << "bottom";
    EXPECT_TRUE(shows(pixel(button, x + s - 1, y + s / 2))) << "right";
    EXPECT_EQ(pixel(button, x + s / 2, y + s / 2), 0u) << "the face inside it";
  }
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

}  // namespace
