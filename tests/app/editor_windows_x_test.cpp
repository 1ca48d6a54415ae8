// Moving between editor windows in the shipped editor: F6 and Window >
// Next Window go to the next window, and the Window menu lists every
// window, the start-up ones too, so that choosing one there brings it back.
// A read-only file is marked in the caption. Which window took the typing
// is told by the files on disk.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using editor_x::eventually;
using editor_x::slurp;

class EditorWindowsX : public editor_x::EditorXFixture {
 protected:
  EditorWindowsX() : EditorXFixture("zvx-windows") {}

  void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  // Ctrl+O with the name: it opens in a window of its own, in front.
  bool open(const std::string& path) { return keys({"ctrl+o"}) && type(path) && keys({"Return"}) && synced(); }
  // A mapped override-redirect window on the root: an open pull-down.
  Window open_popup() {
    for (Window w : children(DefaultRootWindow(d_))) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, w, &a) && a.override_redirect && a.map_state == IsViewable) return w;
    }
    return 0;
  }
  // Window, then the entry of `key` once the menu shows; the menu closes.
  bool window_menu(const std::string& key) {
    return keys({"alt+w"}) && eventually([&] { return open_popup() != 0; }) && keys({key}) &&
           eventually([&] { return open_popup() == 0; }) && synced();
  }
  bool shown(Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable;
  }
  // The frame's caption names the window in front (each is maximised),
  // marked when modified.
  bool in_front(const std::string& path) {
    return eventually([&] {
      const std::string t = server_->title(frame_);
      return t == "Zorvex - " + path || t == "Zorvex - " + path + " *";
    });
  }
  // Ten files a.txt .. j.txt, each holding its letter, in windows of their
  // own: five named at the start (the command line has a length limit),
  // five opened; j.txt, the last, in front. The Window menu lists nine.
  std::vector<std::string> ten_windows() {
    std::vector<std::string> paths;
    for (char c = 'a'; c <= 'j'; ++c) {
      paths.push_back(dir_ / (std::string(1, c) + ".txt"));
      put(paths.back(), std::string(1, c) + "\n");
    }
    start({paths.begin(), paths.begin() + 5});
    if (HasFatalFailure()) return {};
    for (size_t i = 5; i < paths.size(); ++i) EXPECT_TRUE(open(paths[i]));
    EXPECT_TRUE(in_front(paths[9])) << server_->title(frame_);
    return paths;
  }
  // Window > More Windows...: the list's form once it shows, or 0.
  Window more() {
    if (!window_menu("m")) return 0;
    const Window form = server_->wait_for_class("Halvorn", "Select Window", std::chrono::seconds(10));
    return form && eventually([&] { return shown(form); }) && synced() ? form : 0;
  }
  // The list in the form "Select Window": a viewable window 400 to 480
  // pixels wide and 150 to 200 high inside it.
  editor_x::Box list_in(Window form) {
    for (const Window w : descendants(form)) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable && a.width >= 400 && a.width <= 480 &&
          a.height >= 150 && a.height <= 200)
        return {w, 0, 0, a.width, a.height};
    }
    return {};
  }
  // The editor's shown top-level windows other than its frame, at any
  // depth (a window manager's frame holds each): its forms and boxes.
  std::vector<Window> shown_tops() {
    std::vector<Window> out, todo = children(DefaultRootWindow(d_));
    while (!todo.empty()) {
      const Window w = todo.back();
      todo.pop_back();
      XClassHint hint{};
      if (XGetClassHint(d_, w, &hint)) {
        if (w != frame_ && hint.res_class && std::string(hint.res_class) == "Halvorn" && shown(w)) out.push_back(w);
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        continue;
      }
      const std::vector<Window> k = children(w);
      todo.insert(todo.end(), k.begin(), k.end());
    }
    return out;
  }
  // twm, which frames every top-level window and places it itself (else
  // it waits for the user to place it); null when it did not take
  // over the screen.
  std::unique_ptr<xtest::ChildProgram> start_twm() {
    const std::string rc = dir_ / "twmrc";
    std::ofstream(rc) << "RandomPlacement\nNoGrabServer\n";
    auto twm = server_->spawn({"/usr/bin/twm", "-f", rc});
    if (!twm || !server_->wait_for_window_manager()) return nullptr;
    return twm;
  }
};

// Two windows: the start-up file's and one opened with Ctrl+O. Each way of
// switching takes the typing to the other window's file, every time.
TEST_F(EditorWindowsX, F6AndWindowNextWindowGoToTheOtherWindow) {
  struct Way {
    const char* what;
    std::function<bool()> go;
  };
  const Way ways[] = {{"F6", [&] { return keys({"F6"}) && synced(); }},
                      {"Window > Next Window", [&] { return window_menu("n"); }}};
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    const std::string a = dir_ / "a.txt", b = dir_ / "b.txt";
    put(a, "a\n");
    put(b, "b\n");
    editor_.reset();
    start({a});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(open(b));
    ASSERT_TRUE(type("1"));  // in b
    ASSERT_TRUE(w.go());
    ASSERT_TRUE(type("2"));  // in a
    ASSERT_TRUE(w.go());
    ASSERT_TRUE(type("3"));  // in b again
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(w.go());
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(synced());
    EXPECT_TRUE(eventually([&] { return slurp(a) == "2a\n" && slurp(b) == "13b\n"; }))
        << "a: " << slurp(a) << " b: " << slurp(b);
    ASSERT_TRUE(keys({"ctrl+q"}));
    EXPECT_EQ(exit_status(), 0);
  }
}

// The Window menu lists every window by number in the order they were
// made, the start-up window first: choosing an entry brings its window to
// the front, so each file takes the digit typed after choosing its entry.
TEST_F(EditorWindowsX, TheWindowMenuListsTheStartUpWindow) {
  const std::string a = dir_ / "a.txt", b = dir_ / "b.txt", c = dir_ / "c.txt";
  put(a, "a\n");
  put(b, "b\n");
  put(c, "c\n");
  start({a});
  ASSERT_TRUE(open(b));
  ASSERT_TRUE(open(c));
  for (const char* digit : {"1", "3", "2"}) {
    ASSERT_TRUE(window_menu(digit));
    ASSERT_TRUE(type(digit));
    ASSERT_TRUE(keys({"ctrl+s"}));
  }
  ASSERT_TRUE(synced());
  EXPECT_TRUE(eventually([&] { return slurp(a) == "1a\n" && slurp(b) == "2b\n" && slurp(c) == "3c\n"; }))
      << "a: " << slurp(a) << " b: " << slurp(b) << " c: " << slurp(c);
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

// A file that will not open for writing is marked in the caption (the
// editor goes by the owner's write bit, for the super-user too); Save As
// under a new name takes the mark away, and the file keeps its bytes.
TEST_F(EditorWindowsX, AReadOnlyFileIsMarkedInTheCaption) {
  const std::string ro = dir_ / "ro.txt", copy = dir_ / "copy.txt";
  put(ro, "ro\n");
  ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
  start({ro});
  auto caption = [&] {
    char* name = nullptr;
    std::string s;
    if (XFetchName(d_, frame_, &name) && name) {
      s = name;
      XFree(name);
    }
    return s;
  };
  EXPECT_TRUE(eventually([&] { return caption().find("ro.txt (read only)") != std::string::npos; })) << caption();
  ASSERT_TRUE(type("x"));
  ASSERT_TRUE(keys({"shift+F2"}));
  ASSERT_TRUE(type(copy));
  ASSERT_TRUE(keys({"Return"}));
  EXPECT_TRUE(eventually([&] { return slurp(copy) == "xro\n"; })) << slurp(copy);
  EXPECT_TRUE(eventually([&] {
    const std::string c = caption();
    return c.find("copy.txt") != std::string::npos && c.find("read only") == std::string::npos;
  })) << caption();
  EXPECT_EQ(slurp(ro), "ro\n");
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

// Ten windows, each maximised as it opens, so that the frame's caption
// names the one in front: the Window menu lists nine and "More Windows...",
// which offers all ten in a list ("Select Window") by file name, the
// window in front chosen. The keys move the choice and Enter takes it, a
// double click takes the item under the pointer, Escape leaves all as it
// was: the window taken comes to the front and takes the typing, and the
// list goes.
TEST_F(EditorWindowsX, MoreWindowsOffersEveryWindowInAList) {
  const std::vector<std::string> paths = ten_windows();
  if (HasFatalFailure() || paths.empty()) return;

  // By keys: Home, two Down, Enter take c.txt.
  Window form = more();
  ASSERT_NE(form, 0u) << "no list of windows";
  ASSERT_TRUE(keys({"Home", "Down", "Down", "Return"}));
  EXPECT_TRUE(eventually([&] { return !shown(form); })) << "the list stays";
  EXPECT_TRUE(in_front(paths[2])) << server_->title(frame_);
  ASSERT_TRUE(type("1"));
  ASSERT_TRUE(keys({"ctrl+s"}));

  // Escape: nothing changes, c.txt keeps the typing.
  form = more();
  ASSERT_NE(form, 0u);
  ASSERT_TRUE(keys({"Down", "Escape"}));
  EXPECT_TRUE(eventually([&] { return !shown(form); })) << "the list stays";
  ASSERT_TRUE(synced());
  EXPECT_TRUE(in_front(paths[2])) << server_->title(frame_);
  ASSERT_TRUE(type("2"));
  ASSERT_TRUE(keys({"ctrl+s"}));

  // By the mouse: the list shows c.txt's item (the third) chosen, in the
  // colours of a choice; a double click on the last item takes j.txt.
  form = more();
  ASSERT_NE(form, 0u);
  const editor_x::Box found = list_in(form);
  const Window list = found.w;
  const int width = found.width, height = found.height;
  ASSERT_NE(list, 0u) << "no list in the form";
  // The chosen item's band: the rows, inside the list's border, where its
  // right part (right of every name) differs from its paper below the
  // items. Down moves the choice one item on: the band moves by a row.
  const int x = width - 40;
  const unsigned long paper = server_->pixel(list, x, height - 6).value_or(0);
  auto band_top = [&] {
    for (int y = 4; y < height - 4; ++y)
      if (server_->pixel(list, x, y).value_or(paper) != paper) return y;
    return -1;
  };
  const int third = band_top();
  ASSERT_GT(third, 0) << "no item is shown chosen";
  ASSERT_TRUE(keys({"Down"}));
  ASSERT_TRUE(synced());
  int row = 0;
  ASSERT_TRUE(eventually([&] { return (row = band_top() - third) > 8; })) << "Down moves no choice";
  const int y_of_j = third + 7 * row + row / 2;  // the tenth item, seven below the third
  ASSERT_LT(y_of_j, height);
  ASSERT_TRUE(server_->xdotool({"mousemove", "--window", std::to_string(list), "40", std::to_string(y_of_j), "click",
                                "--repeat", "2", "--delay", "80", "1"}));
  EXPECT_TRUE(eventually([&] { return !shown(form); })) << "the list stays";
  EXPECT_TRUE(in_front(paths[9])) << server_->title(frame_);
  ASSERT_TRUE(type("3"));
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());

  EXPECT_TRUE(eventually([&] { return slurp(paths[2]) == "12c\n" && slurp(paths[9]) == "3j\n"; }))
      << "c: " << slurp(paths[2]) << " j: " << slurp(paths[9]);
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i == 2 || i == 9) continue;
    EXPECT_EQ(slurp(paths[i]), std::string(1, static_cast<char>('a' + i)) + "\n");
  }
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

// Under twm, the window manager's close of the frame while More Windows...
// is open waits for the list, as it waits for a message box: the list
// stays and nothing is asked; once Escape closes it, the modified buffer
// is asked about, and Yes saves it and leaves.
TEST_F(EditorWindowsX, TheWindowManagersCloseWaitsForMoreWindows) {
  auto twm = start_twm();
  ASSERT_TRUE(twm) << "twm did not start";
  const std::vector<std::string> paths = ten_windows();
  if (HasFatalFailure() || paths.empty()) return;
  ASSERT_TRUE(type("x"));
  const Window form = more();
  ASSERT_NE(form, 0u) << "no list of windows";
  ASSERT_TRUE(xtest::send_wm_delete(d_, frame_));
  ASSERT_TRUE(synced());
  EXPECT_TRUE(shown(form)) << "the close took the list away";
  EXPECT_EQ(shown_tops(), std::vector<Window>{form}) << "a box came up over the list";
  EXPECT_TRUE(editor_->running());
  ASSERT_TRUE(server_->focus(form));
  ASSERT_TRUE(keys({"Escape"}));
  const Window box = server_->wait_for_class("Halvorn", "Leaving", std::chrono::seconds(10));
  ASSERT_NE(box, 0u) << "nothing asked about the modified buffer";
  ASSERT_TRUE(server_->focus(box));
  ASSERT_TRUE(keys({"y"}));
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(slurp(paths[9]), "xj\n");
}

// More Windows...: a typed letter moves the choice to the next window whose
// file name (after the last slash; every row is a full path) starts with
// it, in either case and going round past the last row; Enter brings it
// to the front, and it takes the typing.
TEST_F(EditorWindowsX, MoreWindowsALetterChoosesByTheFileName) {
  const std::vector<std::string> paths = ten_windows();
  if (HasFatalFailure() || paths.empty()) return;
  struct Case {
    std::vector<std::string> keys;
    size_t front;  // the window then in front
  };
  const Case cases[] = {
      {{"e"}, 4},          // from j.txt: the next named e, round past the end
      {{"Home", "C"}, 2},  // a capital too
      {{"j"}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.back());
    const Window form = more();
    ASSERT_NE(form, 0u) << "no list of windows";
    ASSERT_TRUE(keys(c.keys));
    ASSERT_TRUE(synced());
    ASSERT_TRUE(keys({"Return"}));
    EXPECT_TRUE(eventually([&] { return !shown(form); })) << "the list stays";
    EXPECT_TRUE(in_front(paths[c.front])) << server_->title(frame_);
    ASSERT_TRUE(type("1"));
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(synced());
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    const bool typed = i == 2 || i == 4 || i == 9;
    EXPECT_TRUE(eventually([&] {
      return slurp(paths[i]) == (typed ? "1" : "") + std::string(1, static_cast<char>('a' + i)) + "\n";
    })) << paths[i]
        << ": " << slurp(paths[i]);
  }
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

// A window without a file (Ctrl+N) is a row of More Windows... named as
// the Window menu names it, "no-name<b..>": its row, the chosen one, shows
// text, and the letter n reaches it from the first row.
TEST_F(EditorWindowsX, MoreWindowsNamesAWindowWithoutAFile) {
  std::vector<std::string> paths;
  for (char c = 'a'; c <= 'i'; ++c) {
    paths.push_back(dir_ / (std::string(1, c) + ".txt"));
    put(paths.back(), std::string(1, c) + "\n");
  }
  start({paths.begin(), paths.begin() + 5});
  if (HasFatalFailure()) return;
  for (size_t i = 5; i < paths.size(); ++i) ASSERT_TRUE(open(paths[i]));
  ASSERT_TRUE(keys({"ctrl+n"}));
  ASSERT_TRUE(synced());
  std::string caption;
  ASSERT_TRUE(eventually([&] {
    caption = server_->title(frame_);
    return caption.rfind("Zorvex - no-name<b", 0) == 0;
  })) << caption;

  Window form = more();
  ASSERT_NE(form, 0u) << "no list of windows";
  const editor_x::Box list = list_in(form);
  ASSERT_NE(list.w, 0u) << "no list in the form";
  // The chosen row: the rows whose right part, right of every name, is not
  // the paper below the items; on it, ink other than its own colour.
  const int x = list.width - 40;
  const unsigned long paper = server_->pixel(list.w, x, list.height - 6).value_or(0);
  int top = -1, bottom = -1;
  for (int y = 4; y < list.height - 4; ++y)
    if (server_->pixel(list.w, x, y).value_or(paper) != paper) {
      if (top < 0) top = y;
      bottom = y;
    }
  ASSERT_GT(top, 0) << "no row is shown chosen";
  // Its text band: the rows in its own colour around its middle (a focus
  // frame may ring it); text there is ink of another colour.
  const int middle = (top + bottom) / 2;
  const unsigned long band = server_->pixel(list.w, x, middle).value_or(paper);
  int first = middle, last = middle;
  while (first > top && server_->pixel(list.w, x, first - 1).value_or(paper) == band) --first;
  while (last < bottom && server_->pixel(list.w, x, last + 1).value_or(paper) == band) ++last;
  EXPECT_GT(ink_in(list.w, 10, first, x, last + 1, band), 20) << "the chosen row is blank";
  ASSERT_TRUE(keys({"Escape"}));
  EXPECT_TRUE(eventually([&] { return !shown(form); })) << "the list stays";

  form = more();
  ASSERT_NE(form, 0u);
  ASSERT_TRUE(keys({"Home", "n"}));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(keys({"Return"}));
  EXPECT_TRUE(eventually([&] { return !shown(form); })) << "the list stays";
  EXPECT_EQ(server_->title_when(frame_, caption), caption);
}

// F8 pressed while More Windows... is open plays the recording, once per
// press, into the window the list leaves in front: the one it was opened
// from after Escape, the one chosen after Enter.
TEST_F(EditorWindowsX, F8InMoreWindowsPlaysIntoTheWindowLeftInFront) {
  struct Case {
    std::vector<std::string> close;  // the keys that end the list
    size_t front;
    const char* c_after;
    const char* j_after;
  };
  const Case cases[] = {
      {{"Escape"}, 9, "c\n", "qqqqj\n"},
      {{"Home", "Down", "Down", "Return"}, 2, "qqqc\n", "j\n"},  // j.txt left unsaved
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.close.back());
    editor_.reset();
    const std::vector<std::string> paths = ten_windows();
    if (HasFatalFailure() || paths.empty()) return;
    ASSERT_TRUE(keys({"F7", "q", "F7"}));
    ASSERT_TRUE(synced());
    const Window form = more();
    ASSERT_NE(form, 0u) << "no list of windows";
    ASSERT_TRUE(keys({"F8", "F8", "F8"}));
    ASSERT_TRUE(synced());
    ASSERT_TRUE(keys(c.close));
    EXPECT_TRUE(eventually([&] { return !shown(form); })) << "the list stays";
    EXPECT_TRUE(in_front(paths[c.front])) << server_->title(frame_);
    ASSERT_TRUE(synced());
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(synced());
    EXPECT_TRUE(eventually([&] { return slurp(paths[2]) == c.c_after && slurp(paths[9]) == c.j_after; }))
        << "c: " << slurp(paths[2]) << " j: " << slurp(paths[9]);
    ASSERT_TRUE(keys({"ctrl+q"}));
    // Leaving asks about j.txt when it was not saved.
    if (c.front != 9) {
      const Window box = server_->wait_for_class("Halvorn", "Leaving", std::chrono::seconds(10));
      ASSERT_NE(box, 0u);
      ASSERT_TRUE(server_->focus(box));
      ASSERT_TRUE(keys({"n"}));
    }
    EXPECT_EQ(exit_status(), 0);
  }
}

// Alt+W, M and Escape typed in one go while the editor is busy (stopped
// while the keys go out): the list opens and Escape closes it, and the keys
// typed after them reach the window in front, none lost: Ctrl+O with a
// name opens that file, whose window takes the typing.
TEST_F(EditorWindowsX, KeysTypedWhileMoreWindowsOpensAndClosesAreNotLost) {
  const std::vector<std::string> paths = ten_windows();
  if (HasFatalFailure() || paths.empty()) return;
  const std::string k = dir_ / "k.txt";
  put(k, "k\n");
  ASSERT_TRUE(synced());
  ASSERT_EQ(0, kill(editor_->pid(), SIGSTOP));
  EXPECT_TRUE(keys({"alt+w", "m", "Escape", "x", "ctrl+o"}));
  EXPECT_TRUE(type(k));
  EXPECT_TRUE(keys({"Return", "y", "ctrl+s"}));
  ASSERT_EQ(0, kill(editor_->pid(), SIGCONT));
  ASSERT_TRUE(synced());
  EXPECT_TRUE(in_front(k)) << server_->title(frame_);
  EXPECT_EQ(shown_tops(), std::vector<Window>{}) << "the list stays";
  EXPECT_TRUE(eventually([&] { return slurp(k) == "yk\n"; })) << "k: " << slurp(k);
  // j.txt took the x: leaving asks about it, and Yes saves it.
  ASSERT_TRUE(keys({"ctrl+q"}));
  const Window box = server_->wait_for_class("Halvorn", "Leaving", std::chrono::seconds(10));
  ASSERT_NE(box, 0u) << "j.txt was not changed";
  ASSERT_TRUE(server_->focus(box));
  ASSERT_TRUE(keys({"y"}));
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(slurp(paths[9]), "xj\n");
}

// A maximised window's system menu, opened from the left end of the menu
// bar, names the same keys whichever window it is: the one of the start-up
// file, one Ctrl+N made, each again after F6 brought it back. The menus are
// compared pixel for pixel, size included.
TEST_F(EditorWindowsX, EveryMaximisedWindowsSystemMenuNamesTheSameKeys) {
  const std::string a = dir_ / "a.txt";
  put(a, "a\n");
  start({a});
  ASSERT_FALSE(HasFatalFailure());
  // The menu's pixels, its width first; empty when it did not open.
  auto system_menu = [&] {
    std::vector<unsigned long> out;
    Window menu = 0;
    if (!synced() || !server_->click(frame_, 11, 14) || !eventually([&] { return (menu = open_popup()) != 0; }) ||
        !synced())
      return out;
    XWindowAttributes at{};
    if (XGetWindowAttributes(d_, menu, &at)) {
      const xtest::Image im = xtest::read_window(d_, menu, &at);
      if (im) {
        out.push_back(static_cast<unsigned long>(at.width));
        for (int y = 0; y < at.height; ++y)
          for (int x = 0; x < at.width; ++x) out.push_back(XGetPixel(im.get(), x, y) & 0xFFFFFF);
      }
    }
    if (!keys({"Escape"}) || !eventually([&] { return open_popup() == 0; })) out.clear();
    return out;
  };
  const std::vector<unsigned long> first = system_menu();
  ASSERT_GT(first.size(), 1000u) << "no system menu on the menu bar";
  ASSERT_TRUE(keys({"ctrl+n"}));
  ASSERT_TRUE(eventually([&] { return server_->title(frame_).rfind("Zorvex - no-name<b", 0) == 0; }))
      << server_->title(frame_);
  EXPECT_TRUE(system_menu() == first) << "the new window's";
  ASSERT_TRUE(keys({"F6"}));
  ASSERT_TRUE(in_front(a));
  EXPECT_TRUE(system_menu() == first) << "a.txt's, brought back";
  ASSERT_TRUE(keys({"F6"}));
  EXPECT_TRUE(system_menu() == first) << "the new window's, brought back";
  ASSERT_TRUE(keys({"ctrl+q"}));
}

}  // namespace
