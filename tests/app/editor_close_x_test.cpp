// Closing windows and leaving, as a user does it: Ctrl+W, Ctrl+F4, the
// menus and a window's own Close ask before unsaved changes go, the last
// window closed leaves a frame that still works, and leaving asks about
// each modified buffer. Files are checked byte for byte on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/editor_x_fixture.h"

#include "winsys/xlib.h"

namespace {

using editor_x::slurp;

class EditorCloseX : public editor_x::EditorXFixture {
 protected:
  EditorCloseX() : EditorXFixture("zvx-close") {}

  // The editor windows on the screen (the MDI client's child frames), left
  // to right.
  std::vector<Window> editor_windows() {
    std::vector<std::pair<int, Window>> by_x;
    for (Window w : children(pane_)) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable && a.width > 100 && a.height > 100)
        by_x.emplace_back(a.x, w);
    }
    std::sort(by_x.begin(), by_x.end());
    std::vector<Window> out;
    for (auto& [x, w] : by_x) out.push_back(w);
    return out;
  }
  // Whether a menu pops up on the screen (a window of its own, kept out of
  // any window manager's hands).
  bool menu_shown() {
    for (Window w : children(DefaultRootWindow(d_))) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable && a.override_redirect) return true;
    }
    return false;
  }
  // Whether a question with this title is on the screen now.
  bool asking(const char* title) { return server_->wait_for_class("Halvorn", title, std::chrono::milliseconds(0)); }
  // Answers the question titled `title` with a key; unless the answer ends
  // the editor, the frame then has the keys again, as a window manager
  // gives them back.
  void answer(const char* title, const std::string& key, bool last = false) {
    // The question is up once the editor has handled the keys that ask it.
    ASSERT_TRUE(synced());
    const Window box = server_->wait_for_class("Halvorn", title);
    ASSERT_NE(box, 0u) << "no question \"" << title << "\"";
    ASSERT_TRUE(server_->focus(box));
    ASSERT_TRUE(keys({key}));
    if (last) return;
    ASSERT_TRUE(synced());
    ASSERT_TRUE(server_->focus(frame_));
  }
  // Opens a file with Ctrl+O and the prompt.
  void open_file(const std::string& path) {
    ASSERT_TRUE(keys({"ctrl+o"}));
    ASSERT_TRUE(type(path));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(synced());
  }
};

// Ctrl+W on the only window, with unsaved changes: Yes saves and closes,
// No closes and leaves the file as it was, Cancel keeps the window and the
// edit. A closed last window leaves an empty frame in which Ctrl+O and
// Ctrl+N work and the editor goes on.
TEST_F(EditorCloseX, ClosingTheOnlyWindowAsksAndLeavesAWorkingFrame) {
  struct Case {
    const char* answer;
    bool closes;
    const char* file_after;
  };
  const Case cases[] = {
      {"y", true, "keptold\n"},
      {"n", true, "old\n"},
      {"Escape", false, "old\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string path = dir_ / (std::string("only-") + c.answer + ".txt");
    const std::string other = dir_ / (std::string("other-") + c.answer + ".txt");
    std::ofstream(path) << "old\n";
    std::ofstream(other) << "other\n";
    editor_.reset();  // the frame found is this case's editor's
    start({path});
    ASSERT_TRUE(type("kept"));
    ASSERT_TRUE(keys({"ctrl+w"}));
    answer("Closing", c.answer);
    EXPECT_EQ(slurp(path), c.file_after);
    EXPECT_EQ(editor_windows().size(), c.closes ? 0u : 1u);
    if (!c.closes) {
      // The edit is still there, and the keys still reach it.
      ASSERT_TRUE(keys({"ctrl+s"}));
      ASSERT_TRUE(synced());
      EXPECT_EQ(slurp(path), "keptold\n");
      ASSERT_TRUE(keys({"F3"}));
      EXPECT_EQ(exit_status(), 0);
      continue;
    }
    // The empty frame: Open and New work, and so does what follows.
    open_file(other);
    ASSERT_EQ(editor_windows().size(), 1u) << "Ctrl+O opened a window";
    ASSERT_TRUE(type("1"));
    ASSERT_TRUE(keys({"ctrl+s", "ctrl+n"}));
    ASSERT_TRUE(type("fresh"));
    ASSERT_TRUE(synced());
    EXPECT_EQ(editor_windows().size(), 2u) << "a window of its own";
    EXPECT_EQ(slurp(other), "1other\n");
    // The new buffer is asked about when the editor goes.
    ASSERT_TRUE(keys({"ctrl+q"}));
    answer("Leaving", "n", true);
    EXPECT_EQ(exit_status(), 0);
    EXPECT_EQ(slurp(path), c.file_after) << "nothing came back to the closed file";
  }
}

// Two windows: the window's own Close (its system menu) and Ctrl+F4 close
// one; only the window with changes asks; what stays works, Tile shows it,
// and Window > Close Window closes the last.
TEST_F(EditorCloseX, EveryWayOfClosingAWindowGoesThroughTheSameQuestion) {
  const std::string a = dir_ / "a.txt";
  std::ofstream(a) << "aaa\n";
  start({a});
  ASSERT_TRUE(keys({"ctrl+n"}));      // a second, unchanged window in front
  ASSERT_TRUE(keys({"alt+w", "v"}));  // Window > Tile Vertically
  ASSERT_TRUE(synced());
  std::vector<Window> shown = editor_windows();
  ASSERT_EQ(shown.size(), 2u) << "tiled side by side";
  // The new window's system menu (its button at the top left), Close.
  ASSERT_TRUE(server_->click(shown[0], 15, 15));
  ASSERT_TRUE(editor_x::eventually([&] { return menu_shown(); })) << "the system menu";
  ASSERT_TRUE(keys({"c"}));
  ASSERT_TRUE(synced());
  EXPECT_FALSE(asking("Closing")) << "nothing to lose: no question";
  ASSERT_EQ(editor_windows().size(), 1u);
  // Tiled alone, the window left fills the client.
  ASSERT_TRUE(keys({"alt+w", "v"}));
  ASSERT_TRUE(synced());
  shown = editor_windows();
  ASSERT_EQ(shown.size(), 1u);
  XWindowAttributes client{}, left{};
  ASSERT_TRUE(XGetWindowAttributes(d_, pane_, &client));
  ASSERT_TRUE(XGetWindowAttributes(d_, shown[0], &left));
  EXPECT_EQ(left.width, client.width);
  EXPECT_EQ(left.height, client.height);
  // The window left takes the keys and closes with Ctrl+F4 after a Cancel.
  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_TRUE(type("x"));
  ASSERT_TRUE(keys({"ctrl+F4"}));
  answer("Closing", "Escape");
  ASSERT_EQ(editor_windows().size(), 1u) << "Cancel keeps it";
  ASSERT_TRUE(keys({"alt+w", "c"}));  // Window > Close Window
  answer("Closing", "y");
  EXPECT_EQ(editor_windows().size(), 0u);
  EXPECT_EQ(slurp(a), "xaaa\n");
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0) << "nothing left to ask about";
}

// Ctrl+Q and File > Exit ask about each modified buffer, each shown in its
// window: Yes saves it, No leaves its file, Cancel keeps the editor with
// every edit.
TEST_F(EditorCloseX, LeavingAsksAboutEachModifiedBuffer) {
  struct Case {
    const char* name;
    std::vector<std::string> exit_keys;
    std::vector<std::string> answers;  // for one.txt, then two.txt
    bool leaves;
    const char* one_after;
    const char* two_after;
  };
  const Case cases[] = {
      {"Ctrl+Q, yes and no", {"ctrl+q"}, {"y", "n"}, true, "1one\n", "two\n"},
      {"File > Exit, no and yes", {"alt+f", "x"}, {"n", "y"}, true, "one\n", "2two\n"},
      {"Ctrl+Q, yes then cancel", {"ctrl+q"}, {"y", "Escape"}, false, "1one\n", "two\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string one = dir_ / "one.txt", two = dir_ / "two.txt";
    std::ofstream(one) << "one\n";
    std::ofstream(two) << "two\n";
    editor_.reset();  // the frame found is this case's editor's
    start({one});
    ASSERT_TRUE(type("1"));
    open_file(two);
    ASSERT_TRUE(type("2"));
    ASSERT_TRUE(keys(c.exit_keys));
    for (size_t i = 0; i < c.answers.size(); ++i)
      answer("Leaving", c.answers[i], c.leaves && i + 1 == c.answers.size());
    if (c.leaves) {
      EXPECT_EQ(exit_status(), 0);
    } else {
      EXPECT_TRUE(editor_->running());
      ASSERT_TRUE(keys({"F3"}));  // saves two.txt, then leaves
      EXPECT_EQ(exit_status(), 0);
      EXPECT_EQ(slurp(one), c.one_after);
      EXPECT_EQ(slurp(two), "2two\n") << "the edit was kept";
      continue;
    }
    EXPECT_EQ(slurp(one), c.one_after);
    EXPECT_EQ(slurp(two), c.two_after);
  }
}

// The window manager's close (WM_DELETE_WINDOW sent to the frame) leaves
// as Ctrl+Q does: the modified buffer is asked about, even straight after
// typing. Yes saves, No leaves the file, Cancel keeps the editor with the
// edit.
TEST_F(EditorCloseX, TheWindowManagersCloseAsksAboutUnsavedChanges) {
  struct Case {
    const char* answer;
    bool leaves;
    const char* file_after;
  };
  const Case cases[] = {
      {"y", true, "XYold\n"},
      {"n", true, "old\n"},
      {"Escape", false, "old\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string w = dir_ / "w.txt";
    std::ofstream(w) << "old\n";
    editor_.reset();  // the frame found is this case's editor's
    start({w});
    ASSERT_TRUE(type("XY"));
    // No sync first: the close comes hard on the keys, as a user's does.
    ASSERT_TRUE(xtest::send_wm_delete(d_, frame_));
    answer("Leaving", c.answer, c.leaves);
    if (c.leaves) {
      EXPECT_EQ(exit_status(), 0);
      EXPECT_EQ(slurp(w), c.file_after);
      continue;
    }
    ASSERT_TRUE(synced());
    EXPECT_TRUE(editor_->running()) << "Cancel keeps the editor";
    EXPECT_EQ(slurp(w), c.file_after);
    ASSERT_TRUE(keys({"F3"}));  // the edit is still there: saved, then the editor ends
    EXPECT_EQ(exit_status(), 0);
    EXPECT_EQ(slurp(w), "XYold\n");
  }
}

// The window manager's close of a box (WM_DELETE_WINDOW sent to the box,
// as twm's close sends it) answers it as Esc does: the question whether to
// save before leaving is cancelled, and the editor stays with the edit; the
// notice of lines too long is taken as read, and the file shows.
TEST_F(EditorCloseX, TheWindowManagersCloseOfABoxAnswersItAsEscDoes) {
  const std::string w = dir_ / "w.txt";
  std::ofstream(w) << "old\n";
  start({w});
  ASSERT_TRUE(type("XY"));
  ASSERT_TRUE(keys({"ctrl+q"}));
  ASSERT_TRUE(synced());
  const Window question = server_->wait_for_class("Halvorn", "Leaving");
  ASSERT_NE(question, 0u) << "no question before leaving";
  ASSERT_TRUE(xtest::send_wm_delete(d_, question));
  ASSERT_TRUE(synced());
  EXPECT_EQ(shown_box(), 0u) << "the question is still there";
  EXPECT_TRUE(editor_->running()) << "the close of the question left the editor";
  EXPECT_EQ(slurp(w), "old\n");
  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_TRUE(keys({"F3"}));  // the edit is still there: saved, then the editor ends
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(slurp(w), "XYold\n");

  const std::string long_path = dir_ / "long.txt";
  std::ofstream(long_path) << "head\n" << std::string(1100, 'x') << "\ntail\n";
  editor_.reset();
  spawn_editor({long_path});
  ASSERT_FALSE(HasFatalFailure());
  Window notice = 0;
  ASSERT_TRUE(editor_x::eventually([&] { return (notice = shown_box()) != 0; })) << "no notice of the long lines";
  ASSERT_TRUE(xtest::send_wm_delete(d_, notice));
  EXPECT_TRUE(editor_x::eventually([&] { return (pane_ = find_pane()) != 0; })) << "the notice held the file back";
  ASSERT_TRUE(synced());
  EXPECT_EQ(shown_box(), 0u) << "the notice is still there";
}

// The window manager's close, answered Yes, when the save fails (the
// file cannot take the new text: a preloaded library refuses the one
// rename that would put it in place): the editor stays open with the edit
// and the file as it was; the next close saves and leaves.
TEST_F(EditorCloseX, TheWindowManagersCloseKeepsTheEditorWhenTheSaveFails) {
  const std::string w = dir_ / "unsaved.txt";
  std::ofstream(w) << "old\n";
  std::ofstream(w + ".fail") << "rename";
  const char* asan = std::getenv("ASAN_OPTIONS");
  editor_ = server_->spawn({program_, w},
                           {"HOME=" + dir_.path(), std::string("LD_PRELOAD=") + ZVX_FAULT_SHIM, "ZVX_FAULT_FILE=" + w,
                            std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"});
  ASSERT_TRUE(editor_);
  frame_ = server_->wait_for_class("Halvorn");
  ASSERT_NE(frame_, 0u);
  ASSERT_TRUE(editor_x::eventually([&] { return (pane_ = find_pane()) != 0; })) << "no editor window";
  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_TRUE(type("XY"));
  ASSERT_TRUE(xtest::send_wm_delete(d_, frame_));
  answer("Leaving", "y");
  ASSERT_TRUE(editor_x::eventually([&] { return !std::filesystem::exists(w + ".fail"); }))
      << "the save never tried to put the new text in place";
  ASSERT_TRUE(synced());
  EXPECT_TRUE(editor_->running()) << "a failed save keeps the editor";
  EXPECT_EQ(slurp(w), "old\n");
  EXPECT_NE(server_->title(frame_).find("unsaved.txt *"), std::string::npos) << server_->title(frame_);
  // The edit is still there: the next close saves it and leaves.
  ASSERT_TRUE(xtest::send_wm_delete(d_, frame_));
  answer("Leaving", "y", true);
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(slurp(w), "XYold\n");
  EXPECT_FALSE(std::filesystem::exists(w + ".recovered")) << "nothing was left over";
}

// The frame's own system menu (Alt+Space, while the keys are in the editor
// window) has Close, which leaves as Ctrl+Q does, and so does Alt+F4, the
// key the item names: the modified buffer is asked about; Yes saves, No
// leaves the file, Cancel keeps the editor with the edit. Alt+Space and C
// typed while the editor is busy (stopped here) close too: the Alt let go
// before the menu took the keyboard belongs to Alt+Space, so it opens no
// menu bar in front of the question.
TEST_F(EditorCloseX, TheFramesSystemMenuCloseAsksAboutUnsavedChanges) {
  enum How { kMenu, kMenuTypedAhead, kAltF4 };
  struct Case {
    How how;
    const char* answer;
    bool leaves;
    const char* file_after;
  };
  const Case cases[] = {
      {kMenu, "y", true, "XYold\n"},         {kMenu, "n", true, "old\n"},    {kMenu, "Escape", false, "old\n"},
      {kMenuTypedAhead, "n", true, "old\n"}, {kAltF4, "y", true, "XYold\n"}, {kAltF4, "Escape", false, "old\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const char* how[] = {"menu, ", "menu typed ahead, ", "Alt+F4, "};
    SCOPED_TRACE(std::string(how[c.how]) + c.answer);
    // A directory per case: an editor a failed case left running leaves
    // its recovery copy there, not beside the next case's file.
    const std::string here = dir_ / ("case-" + std::to_string(++n));
    std::filesystem::create_directory(here);
    const std::string w = here + "/sys.txt";
    std::ofstream(w) << "old\n";
    editor_.reset();  // the frame found is this case's editor's
    start({w});
    ASSERT_TRUE(type("XY"));
    if (c.how == kMenu) {
      ASSERT_TRUE(keys({"alt+space"}));
      ASSERT_TRUE(synced());
      ASSERT_TRUE(menu_shown()) << "Alt+Space opens the frame's system menu";
      ASSERT_TRUE(keys({"c"}));  // Close
    } else if (c.how == kMenuTypedAhead) {
      ASSERT_TRUE(synced());
      ASSERT_EQ(0, kill(editor_->pid(), SIGSTOP));
      EXPECT_TRUE(keys({"alt+space", "c"}));
      ASSERT_EQ(0, kill(editor_->pid(), SIGCONT));
    } else {
      ASSERT_TRUE(keys({"alt+F4"}));
    }
    answer("Leaving", c.answer, c.leaves);
    if (c.leaves) {
      EXPECT_EQ(exit_status(), 0);
      EXPECT_EQ(slurp(w), c.file_after);
      continue;
    }
    ASSERT_TRUE(synced());
    EXPECT_TRUE(editor_->running()) << "Cancel keeps the editor";
    EXPECT_FALSE(menu_shown());
    EXPECT_EQ(slurp(w), c.file_after);
    ASSERT_TRUE(type("Z"));  // the keys reach the text again
    ASSERT_TRUE(keys({"F3"}));
    EXPECT_EQ(exit_status(), 0);
    EXPECT_EQ(slurp(w), "XYZold\n");
  }
}

// F3 saves a changed buffer and leaves; an unchanged buffer's file is left
// alone: not rewritten (same inode, same old time stamp) and no backup made
// beside it or under ~/.zorvex.
TEST_F(EditorCloseX, SaveAndLeaveWritesOnlyAChangedBuffer) {
  struct Case {
    const char* name;
    const char* typed;
    bool rewritten;
    const char* file_after;
  };
  const Case cases[] = {
      {"unchanged", "", false, "same\n"},
      {"changed", "x", true, "xsame\n"},
  };
  namespace fs = std::filesystem;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path work = fs::path(dir_.path()) / (std::string("work-") + c.name);
    fs::create_directories(work);
    const std::string path = work / "keep.txt";
    std::ofstream(path) << "same\n";
    const timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old_times, 0), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    editor_.reset();
    start({path});
    if (HasFatalFailure()) return;
    if (*c.typed) {
      ASSERT_TRUE(type(c.typed));
    }
    ASSERT_TRUE(keys({"F3"}));
    EXPECT_EQ(exit_status(), 0);
    EXPECT_EQ(slurp(path), c.file_after);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    const bool same = after.st_ino == before.st_ino && after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                      after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
    EXPECT_EQ(!same, c.rewritten);
    if (c.rewritten) continue;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(work)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"keep.txt"}) << "nothing made beside the file";
    EXPECT_FALSE(fs::exists(fs::path(dir_.path()) / ".zorvex" / "backup")) << "no backup copy";
  }
}

}  // namespace
