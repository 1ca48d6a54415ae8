// scripts/run-editor.sh builds the editor, the files it finds beside itself
// and the programs it runs, not the tests, demos and benchmarks: the build
// line names the zorvex target alone, and what that target brings in is
// read from the build's own graph.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include "tests/app/editor_x_fixture.h"
#include "tests/command_output.h"
#include "tests/file_text.h"

namespace {

// The source tree: the tests' data folder is its tests/ (an absolute path,
// where __FILE__ may be relative under a compiler cache).
const std::string kSource = [] {
  const std::string f = ZVX_TEST_DATA_DIR;
  return f.substr(0, f.rfind("/tests"));
}();

TEST(RunEditor, BuildsOnlyTheEditorAndWhatItFindsBesideItself) {
  const std::string script = slurp(kSource + "/scripts/run-editor.sh");
  ASSERT_FALSE(script.empty());
  // Every build the script starts names the editor's target.
  size_t builds = 0;
  for (size_t at = script.find("cmake --build"); at != std::string::npos; at = script.find("cmake --build", at + 1)) {
    const std::string line = script.substr(at, script.find('\n', at) - at);
    EXPECT_NE(line.find("--target zorvex"), std::string::npos) << line;
    ++builds;
  }
  EXPECT_EQ(builds, 1u);
  // The editor finds those programs along PATH, and DISPLAY is looked at
  // before anything is installed or built.
  const size_t exec = script.find("exec \"$src/build/app/zorvex\"");
  ASSERT_NE(exec, std::string::npos);
  for (const char* dir : {"/build/tools/zvxwait", "/build/tools/zozu"}) {
    const size_t at = script.find(dir);
    EXPECT_LT(at, exec) << dir << " on PATH";
    EXPECT_NE(script.rfind("export PATH", at), std::string::npos) << dir;
  }
  const size_t display = script.find("${DISPLAY");
  EXPECT_LT(display, script.find("install-deps.sh"));
  EXPECT_LT(display, script.find("cmake"));
  // A program typed in the command line runs in an xterm.
  const std::string deps = slurp(kSource + "/scripts/install-deps.sh");
  EXPECT_NE(deps.find(" xterm"), std::string::npos) << "xterm installed";

  struct stat st {};
  if (stat(ZVX_BINARY_DIR "/build.ninja", &st) != 0) GTEST_SKIP() << "not a Ninja build";
  const std::string inputs = output_of("ninja -C " ZVX_BINARY_DIR " -t inputs zorvex 2>/dev/null");
  ASSERT_NE(inputs.find("libzvx_app.a"), std::string::npos) << "no graph read";
  // What the editor finds beside itself comes with it, and so do the
  // programs it runs: zvxwait under a program typed in the command line,
  // zozu for a macro source newer than its module.
  for (const char* needed :
       {"macros/default.e", "macros/zorvex.hsrc", "zorvex.zlx", "CMakeFiles/zvxwait.dir/", "CMakeFiles/zozu.dir/"})
    EXPECT_NE(inputs.find(needed), std::string::npos) << needed;
  if (stat("/usr/share/dict/american-english", &st) == 0) {
    EXPECT_NE(inputs.find("CMakeFiles/spelldict.dir/"), std::string::npos) << "the spelling dictionaries";
  }
  // No test, demo or benchmark program, nor their libraries.
  for (const char* unwanted : {"_test.cpp", "/demo", "bench/", "libgtest", "libbenchmark"})
    EXPECT_EQ(inputs.find(unwanted), std::string::npos) << unwanted;
}

class RunEditorX : public editor_x::EditorXFixture {
 protected:
  RunEditorX() : EditorXFixture("zvx-run-editor") {}
};

// Run from a project's directory, the script starts the editor there: a
// relative name opens the file the user meant, and a save writes it there,
// not into the checkout. The build steps are the other test's; here cmake
// answers at once, so the test runs the tree the suite built.
TEST_F(RunEditorX, StartsTheEditorWhereItWasRunWithTheNamesAsTyped) {
  struct stat st {};
  if (stat((kSource + "/build/app/zorvex").c_str(), &st) != 0) GTEST_SKIP() << "no build/ beside the sources";
  const std::string project = dir_ / "project", stubs = dir_ / "stubs";
  ASSERT_EQ(mkdir(project.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(stubs.c_str(), 0755), 0);
  std::ofstream(stubs + "/cmake") << "#!/bin/sh\nexit 0\n";
  ASSERT_EQ(chmod((stubs + "/cmake").c_str(), 0755), 0);
  std::ofstream(project + "/gzjoin.c") << "int main;\n";
  const char* path = getenv("PATH");
  editor_ =
      server_->spawn_with({"/bin/bash", kSource + "/scripts/run-editor.sh", "gzjoin.c"},
                          {.env = {"HOME=" + dir_.path(), "PATH=" + stubs + ":" + (path ? path : "/usr/bin:/bin")},
                           .dir = project,
                           .write_files = {}});
  ASSERT_TRUE(editor_);
  frame_ = server_->wait_for_class("Halvorn");
  ASSERT_NE(frame_, 0u) << "no frame";
  ASSERT_TRUE(editor_x::eventually([&] { return (pane_ = find_pane()) != 0; })) << "no editor window";
  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(type("X"));
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  EXPECT_EQ(slurp(project + "/gzjoin.c"), "Xint main;\n") << "the file in the directory it was run from";
  EXPECT_NE(stat((kSource + "/gzjoin.c").c_str(), &st), 0) << "nothing written into the checkout";
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

}  // namespace
