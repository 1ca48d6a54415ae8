// Find and Replace as a user meets them: Ctrl+F and Search > Find... ask
// for the text, F5 and Search > Find Next search again, and Search >
// Replace... asks for the text and then for its replacement. Checked on
// disk after a save.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using editor_x::eventually;
using editor_x::kCellW;
using editor_x::kLineH;
using editor_x::kPaper;
using editor_x::slurp;

class EditorSearchX : public editor_x::EditorXFixture {
 protected:
  EditorSearchX() : EditorXFixture("zvx-search") {}

  // True when exactly the cells [first, last] of the row show on one paper
  // other than the text's, the rest of its first n cells on the text's.
  bool marked_exactly(int row, int first, int last, int n = 24) {
    const std::vector<unsigned long> p = row_papers(row, n);
    if (static_cast<int>(p.size()) != n || p[first] == kPaper) return false;
    for (int c = 0; c < n; ++c)
      if ((c >= first && c <= last) ? p[c] != p[first] : p[c] != kPaper) return false;
    return true;
  }
  bool unmarked(int row, int n = 24) {
    const std::vector<unsigned long> p = row_papers(row, n);
    return static_cast<int>(p.size()) == n &&
           std::all_of(p.begin(), p.end(), [](unsigned long c) { return c == kPaper; });
  }
};

// A match found shows on its own paper, over exactly its cells. It is not
// the selection: the first move or typed character takes the mark away, and
// the character goes in at the match without replacing it.
TEST_F(EditorSearchX, AFoundMatchShowsMarkedUntilTheCursorMovesOrTypes) {
  const std::string path = dir_ / "hay.txt";
  std::ofstream(path) << "hay\nsome needle here\nand a needle there\n";
  start({path});
  ASSERT_TRUE(keys({"ctrl+f"}));
  ASSERT_TRUE(type("needle"));
  ASSERT_TRUE(keys({"Return"}));
  EXPECT_TRUE(eventually([&] { return marked_exactly(1, 5, 10); })) << "the match on the second row";
  EXPECT_TRUE(unmarked(0));
  EXPECT_TRUE(unmarked(2));
  ASSERT_TRUE(keys({"Right"}));
  EXPECT_TRUE(eventually([&] { return unmarked(1); })) << "a move takes the mark away";
  ASSERT_TRUE(keys({"F5"}));
  EXPECT_TRUE(eventually([&] { return marked_exactly(2, 6, 11); })) << "search again marks the next match";
  EXPECT_TRUE(unmarked(1));
  ASSERT_TRUE(type("X"));
  EXPECT_TRUE(eventually([&] { return unmarked(2); })) << "typing takes the mark away";
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  EXPECT_TRUE(eventually([&] { return slurp(path) == "hay\nsome needle here\nand a Xneedle there\n"; }))
      << "the typed character went in before the match, which stays: " << slurp(path);
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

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

// Backward, regular-expression and any-case searches from their prompts:
// the cursor lands on the match, where the typed mark goes.
TEST_F(EditorSearchX, FindBackwardByRegularExpressionAndIgnoringCase) {
  struct Case {
    const char* what;
    const char* before;
    std::vector<std::string> first;
    const char* pattern;
    const char* after;
  };
  const Case cases[] = {
      {"backward", "two one\ntwo two\nend\n", {"ctrl+End", "ctrl+shift+f"}, "two", "two one\ntwo <two\nend\n"},
      {"regular expression", "a1 b22 c333\n", {"ctrl+shift+r"}, "[0-9][0-9]", "a1 b<22 c333\n"},
      {"any case", "x Alpha\n", {"ctrl+shift+i", "ctrl+f"}, "ALPHA", "x <Alpha\n"},
      {"any case from the menu", "x Alpha\n", {"alt+s", "c", "ctrl+f"}, "ALPHA", "x <Alpha\n"},
      {"exact case by default", "x Alpha\n", {"ctrl+f"}, "ALPHA", "<x Alpha\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ / "find.txt";
    std::ofstream(path) << c.before;
    editor_.reset();
    start({path});
    ASSERT_TRUE(keys(c.first));
    ASSERT_TRUE(type(c.pattern));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(type("<"));
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(synced());
    EXPECT_TRUE(editor_x::eventually([&] { return slurp(path) == c.after; })) << slurp(path);
    ASSERT_TRUE(keys({"ctrl+q"}));
    EXPECT_EQ(exit_status(), 0);
  }
}

// Search > Replace... asks "Replace:", then "Replace with:", then about
// each match from the cursor on: y replaces it, n skips it, a replaces it
// and the rest, Esc stops.
TEST_F(EditorSearchX, ReplaceAsksForTheTextItsReplacementAndEachMatch) {
  struct Case {
    std::vector<std::string> answers;
    const char* after;
  };
  const Case cases[] = {
      {{"y", "n", "y"}, "a dog\nthe cat sat\ndogalog\n"},
      {{"a"}, "a dog\nthe dog sat\ndogalog\n"},
      {{"n", "a"}, "a cat\nthe dog sat\ndogalog\n"},
      {{"y", "Escape"}, "a dog\nthe cat sat\ncatalog\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    const std::string path = dir_ / "replace.txt";
    std::ofstream(path) << "a cat\nthe cat sat\ncatalog\n";
    editor_.reset();
    start({path});
    ASSERT_TRUE(keys({"alt+s", "r"}));
    ASSERT_TRUE(type("cat"));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(type("dog"));
    ASSERT_TRUE(keys({"Return"}));
    for (const std::string& a : c.answers) {
      // the question is on the message line before each answer
      ASSERT_TRUE(editor_x::eventually([&] { return message_ink() > 0; }));
      ASSERT_TRUE(keys({a}));
    }
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(synced());
    EXPECT_TRUE(editor_x::eventually([&] { return slurp(path) == c.after; })) << slurp(path);
    ASSERT_TRUE(keys({"ctrl+q"}));
    EXPECT_EQ(exit_status(), 0);
  }
}

// An empty pattern has nothing to replace: it is refused with a message
// before the replacement is asked for, and the text stays as it was. A
// regular expression that matches the empty string is replaced like any
// other match: the replacement goes in and nothing else changes.
TEST_F(EditorSearchX, ReplaceRefusesAnEmptyPatternAndReplacesEmptyMatches) {
  const std::string before = "int main\nreturn 0\n";
  struct Case {
    std::vector<std::string> menu;
    const char* pattern;
    std::vector<std::string> answers;  // empty: the pattern is refused
    const char* after;
  };
  const Case cases[] = {
      {{"alt+s", "x"}, "", {}, "int main\nreturn 0\n"},
      {{"alt+s", "r"}, "", {}, "int main\nreturn 0\n"},
      {{"alt+s", "x"}, "^", {"y", "Escape"}, "Xint main\nreturn 0\n"},
      {{"alt+s", "x"}, "^", {"a"}, "Xint main\nXreturn 0\n"},
      {{"alt+s", "x"}, "$", {"y", "y"}, "int mainX\nreturn 0X\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.menu[1]) + " /" + c.pattern + "/");
    const std::string path = dir_ / "empty.c";
    std::ofstream(path) << before;
    editor_.reset();
    start({path});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(synced());
    const int empty_field = field_ink();
    ASSERT_TRUE(keys(c.menu));
    ASSERT_TRUE(type(c.pattern));
    ASSERT_TRUE(keys({"Return"}) && synced());
    if (c.answers.empty()) {
      EXPECT_LE(field_ink(), empty_field) << "no question about a replacement";
      EXPECT_GT(message_ink(), 0) << "the message line says why";
    } else {
      ASSERT_TRUE(type("X"));
      ASSERT_TRUE(keys({"Return"}));
      for (const std::string& a : c.answers) {
        ASSERT_TRUE(editor_x::eventually([&] { return message_ink() > 0; }));
        ASSERT_TRUE(keys({a}) && synced());
      }
    }
    ASSERT_TRUE(keys({"ctrl+s"}) && synced());
    EXPECT_TRUE(editor_x::eventually([&] { return slurp(path) == c.after; })) << slurp(path);
    ASSERT_TRUE(keys({"ctrl+q"}));
    EXPECT_EQ(exit_status(), 0);
  }
}

}  // namespace
