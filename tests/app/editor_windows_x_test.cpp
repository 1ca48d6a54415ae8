// Moving between editor windows in the shipped editor: F6 and Window >
// Next Window go to the next window, and the Window menu lists every
// window, the start-up ones too, so that choosing one there brings it back.
// A read-only file is marked in the caption. Which window took the typing
// is told by the files on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

}  // namespace
