// Moving between editor windows in the shipped editor: F6 and Window >
// Next Window go to the next window, and the Window menu lists every
// window, the start-up ones too, so that choosing one there brings it back.
// Which window took the typing is told by the files on disk.
#include <gtest/gtest.h>

#include <fstream>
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
};

// Two windows: the start-up file's and one opened with Ctrl+O. Each way of
// switching takes the typing to the other window's file, every time.
TEST_F(EditorWindowsX, F6AndWindowNextWindowGoToTheOtherWindow) {
  struct Way {
    const char* what;
    std::vector<std::string> presses;
  };
  for (const Way& w : {Way{"F6", {"F6"}}, Way{"Window > Next Window", {"alt+w", "n"}}}) {
    SCOPED_TRACE(w.what);
    const std::string a = dir_ / "a.txt", b = dir_ / "b.txt";
    put(a, "a\n");
    put(b, "b\n");
    editor_.reset();
    start({a});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(open(b));
    ASSERT_TRUE(type("1"));  // in b
    for (const std::string& k : w.presses) ASSERT_TRUE(keys({k}));
    ASSERT_TRUE(type("2"));  // in a
    for (const std::string& k : w.presses) ASSERT_TRUE(keys({k}));
    ASSERT_TRUE(type("3"));  // in b again
    ASSERT_TRUE(keys({"ctrl+s"}));
    for (const std::string& k : w.presses) ASSERT_TRUE(keys({k}));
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
    ASSERT_TRUE(keys({"alt+w", digit}));
    ASSERT_TRUE(type(digit));
    ASSERT_TRUE(keys({"ctrl+s"}));
  }
  ASSERT_TRUE(synced());
  EXPECT_TRUE(eventually([&] { return slurp(a) == "1a\n" && slurp(b) == "2b\n" && slurp(c) == "3c\n"; }))
      << "a: " << slurp(a) << " b: " << slurp(b) << " c: " << slurp(c);
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

}  // namespace
