// A user's command that finds a text and selects the match (search, then
// select_match), bound to F8 in a state of the test's own, run by the
// shipped editor on lines that tabs make wider than the last column (1023).
// A match the selection's marks cannot hold exactly is left unselected, so
// typing, Delete and Ctrl+X after it never take the text beside it; a match
// they can hold is selected and replaced as on any line. Checked on disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using editor_x::slurp;

class SearchWideLineX : public editor_x::EditorXFixture {
 protected:
  SearchWideLineX() : EditorXFixture("zvx-widematch") {}

  void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  // The default macros and the user's find-and-select command, as one state.
  void make_state() {
    const std::string source = dir_ / "find.e", module = dir_ / "find.ex";
    put(source,
        "command find-and-select()\n"
        "  push_const \"needle\"\n"
        "  push_const \"+E\"\n"
        "  search 2, [ ]\n"
        "  select_match 0\n"
        "  return\n"
        "end\n"
        "bind \"default-keys\" F8 find-and-select\n");
    const std::string zozu = "'" + std::string(ZVX_BINARY_DIR) + "/tools/zozu/zozu' ";
    ASSERT_EQ(std::system((zozu + "-q -o '" + module + "' '" + source + "'").c_str()), 0);
    ASSERT_EQ(std::system((zozu + "--state '" + state_ + "' '" + std::string(ZVX_BINARY_DIR) + "/macros/default.ex' '" +
                           module + "'")
                              .c_str()),
              0);
  }

  // The text without blanks, tabs and line ends: what a wrap of a wide line
  // moves about, it keeps.
  static std::string squeezed(const std::string& s) {
    std::string out;
    for (char ch : s)
      if (ch != ' ' && ch != '\t' && ch != '\n') out += ch;
    return out;
  }

  const std::string state_ = dir_ / "find.stu";
};

TEST_F(SearchWideLineX, TypingDeleteAndCutTakeOnlyAMatchTheSelectionCanHold) {
  make_state();
  ASSERT_FALSE(HasFatalFailure());
  const std::string needle = "needle";
  struct Line {
    const char* what;
    std::string before, after;  // the line is before + needle + after
    bool selected;
  };
  const std::string tabs127(127, '\t');  // columns 0..1015
  const Line lines[] = {
      {"a narrow line", "\t\t", " tail", true},
      {"a wide line, to its end from before column 1023", tabs127 + "abcd", "", true},
      {"a wide line, wholly past column 1023", std::string(130, '\t'), " tail", false},
      {"a wide line, over column 1023", tabs127 + "abcd", " tail", false},
      {"a wide line, ending at column 1023", tabs127 + "a", " tail", false},
  };
  const std::vector<std::string> actions[] = {{"X"}, {"Delete"}, {"ctrl+x"}};
  for (const Line& l : lines) {
    for (const std::vector<std::string>& act : actions) {
      SCOPED_TRACE(std::string(l.what) + ", " + act[0]);
      const std::string path = dir_ / "wide.txt";
      const std::string text = "one\n" + l.before + needle + l.after + "\ntwo\n";
      put(path, text);
      editor_.reset();
      start({"-x", state_, path});
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_TRUE(keys({"F8"}));
      ASSERT_TRUE(synced());
      ASSERT_TRUE(keys(act));
      ASSERT_TRUE(keys({"ctrl+s"}));
      ASSERT_TRUE(synced());
      const std::string got = slurp(path);
      // Typing on a wide line wraps it: the typed text is compared without
      // its blanks and line ends.
      if (act[0] == "X") {
        const std::string want = "one\n" + l.before + "X" + (l.selected ? "" : needle) + l.after + "\ntwo\n";
        EXPECT_EQ(squeezed(want), squeezed(got)) << (l.selected ? "X replaced the match" : "X went in before it");
      } else if (l.selected) {
        EXPECT_EQ("one\n" + l.before + l.after + "\ntwo\n", got) << "the match, and nothing else, went";
      } else if (act[0] == "Delete") {
        EXPECT_EQ("one\n" + l.before + needle.substr(1) + l.after + "\ntwo\n", got)
            << "the character at the cursor went";
      } else {
        EXPECT_EQ(text, got) << "nothing selected, nothing cut";
      }
      ASSERT_TRUE(keys({"ctrl+q"}));
      EXPECT_EQ(exit_status(), 0);
    }
  }
}

// Search > Replace selects each match while it asks about it; a match past
// column 1023 that is left unselected is asked about and replaced all the
// same, and only it.
TEST_F(SearchWideLineX, ReplaceAsksAboutAndReplacesAMatchPastTheLastColumn) {
  const std::string path = dir_ / "replace.txt";
  const std::string tabs127(127, '\t');
  put(path, "one\n" + tabs127 + "abcdneedle tail\n" + std::string(130, '\t') + "needle tail\n");
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(keys({"alt+s", "r"}));
  ASSERT_TRUE(type("needle"));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(type("pin"));
  ASSERT_TRUE(keys({"Return"}));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(editor_x::eventually([&] { return message_ink() > 0; })) << "the question, match " << i + 1;
    ASSERT_TRUE(keys({"y"}));
  }
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  EXPECT_EQ("one\n" + tabs127 + "abcdpin tail\n" + std::string(130, '\t') + "pin tail\n", slurp(path));
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

}  // namespace
