// Find and Replace as a user meets them: Ctrl+F and Search > Find... ask
// for the text, F5 and Search > Find Next search again, and Search >
// Replace... asks for the text and then for its replacement. Checked on
// disk after a save.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using editor_x::slurp;

class EditorSearchX : public editor_x::EditorXFixture {
 protected:
  EditorSearchX() : EditorXFixture("zvx-search") {}
};

// Each way of finding puts the cursor on the match, where the typed mark
// lands; searching again goes on to the next one.
TEST_F(EditorSearchX, FindAsksForTheTextAndSearchAgainRepeats) {
  struct Case {
    const char* how;
    std::vector<std::string> find;
    std::vector<std::string> again;
  };
  const Case cases[] = {
      {"Ctrl+F, F5", {"ctrl+f"}, {"F5"}},
      {"the menu", {"alt+s", "f"}, {"alt+s", "n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::string path = dir_ / "find.txt";
    std::ofstream(path) << "one two\nthree two\nfour\n";
    editor_.reset();
    start({path});
    ASSERT_TRUE(keys(c.find));
    ASSERT_TRUE(type("two"));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(type("<"));
    ASSERT_TRUE(keys(c.again));
    ASSERT_TRUE(type(">"));
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(synced());
    EXPECT_EQ(slurp(path), "one <two\nthree >two\nfour\n");
    EXPECT_EQ(message_ink(), 0) << "no error on the way";
    ASSERT_TRUE(keys({"ctrl+q"}));
    EXPECT_EQ(exit_status(), 0);
  }
}

// Search > Replace... asks "Replace:", then "Replace with:", and replaces
// every match from the cursor on.
TEST_F(EditorSearchX, ReplaceAsksForTheTextAndItsReplacement) {
  const std::string path = dir_ / "replace.txt";
  std::ofstream(path) << "a cat\nthe cat sat\ncatalog\n";
  start({path});
  ASSERT_TRUE(keys({"alt+s", "r"}));
  ASSERT_TRUE(type("cat"));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(type("dog"));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  EXPECT_EQ(slurp(path), "a dog\nthe dog sat\ndogalog\n");
  EXPECT_EQ(message_ink(), 0) << "no error on the way";
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

}  // namespace
