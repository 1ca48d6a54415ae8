// Word wrap in the shipped editor with its default macros: typing past the
// right margin wraps a line of text, but a program source (known by its
// file's extension) keeps its line whole, whether it was named on the
// command line beside other files or opened later with open-file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using editor_x::eventually;
using editor_x::slurp;

class SourceWrapX : public editor_x::EditorXFixture {
 protected:
  SourceWrapX() : EditorXFixture("zvx-wrap") {}

  // One line of words well past any right margin short of the longest
  // line a buffer wraps anyway.
  static std::string long_line() {
    std::string s = "int x;  //";
    while (s.size() < 400) s += " word";
    return s;
  }
  std::string put(const std::string& name) {
    const std::string path = dir_ / name;
    std::ofstream(path, std::ios::binary) << long_line() << "\n";
    return path;
  }
  // At the end of the current window's first line, "Z" typed, saved.
  void type_at_end(const std::string& path) {
    ASSERT_TRUE(keys({"ctrl+Home", "End"}));
    ASSERT_TRUE(type("Z"));
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(eventually([&] { return slurp(path).find('Z') != std::string::npos; })) << slurp(path);
  }
};

TEST_F(SourceWrapX, ProgramSourcesKeepTheirLinesWholeAndTextWraps) {
  const std::string text = put("notes.txt");
  const std::string source = put("main.c");
  const std::string header = put("Part.HPP");
  // The last named is the current window: the two others are behind it.
  start({source, header, text});
  if (HasFatalFailure()) return;
  type_at_end(text);
  const std::string wrapped = slurp(text);
  EXPECT_EQ(std::count(wrapped.begin(), wrapped.end(), '\n'), 2) << "text wraps: " << wrapped;
  for (const std::string& path : {source, header}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(keys({"ctrl+o"}));
    ASSERT_TRUE(type(path));
    ASSERT_TRUE(keys({"Return"}));
    type_at_end(path);
    if (HasFatalFailure()) return;
    EXPECT_EQ(slurp(path), long_line() + "Z\n");
  }
}

TEST_F(SourceWrapX, ASourceOpenedWithOpenFileKeepsItsLineWhole) {
  const std::string text = put("first.txt");
  const std::string source = put("tool.py");
  start({text});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(keys({"ctrl+o"}));
  ASSERT_TRUE(type(source));
  ASSERT_TRUE(keys({"Return"}));
  type_at_end(source);
  if (HasFatalFailure()) return;
  EXPECT_EQ(slurp(source), long_line() + "Z\n");
}

}  // namespace
