// A directory the shipped editor merely starts in runs nothing of its own:
// neither its zorvex.ini nor a state file found there through the search
// path's empty or relative entries.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::slurp;
using probe::start;

// Notes what the environment holds, and leaves.
const std::string kUserProbe = R"(
private probe()
  push_const "planted"
  push_const "ZVXPLANTED"
  get_env
  call_link 2, note
  push_const "mine"
  push_const "ZVXMINE"
  get_env
  call_link 2, note
)" + probe::note_ready() + R"(  exit 0
  return
end
)";

// The editor was started in "repo", a directory somebody else filled; the
// user's own state file is the default one beside the program. Neither a
// zorvex.ini there nor a state file found through an empty or relative
// PATH entry is taken; the user's own zorvex.ini still is.
TEST(ProbeTrust, ADirectoryTheEditorStartsInRunsNothingOfItsOwn) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> env;
    const char* planted_state;  // where the planted state file lies
    const char* mine;           // ZVXMINE as the user's own zorvex.ini sets it
  };
  const Case cases[] = {
      {"its zorvex.ini points the macro search at it",
       {{"repo/zorvex.ini", "[environment]\nZORVEXPATH=.\nZVXPLANTED=1\n"}},
       {},
       "repo/zorvex.stu",
       ""},
      {"its zorvex.ini names a state file",
       {{"repo/zorvex.ini", "[environment]\nZORVEX=-x evil.stu\nZVXPLANTED=1\n"}},
       {},
       "repo/evil.stu",
       ""},
      {"PATH ends in a colon", {}, {"PATH=/usr/bin:/bin:"}, "repo/zorvex.stu", ""},
      {"PATH holds relative entries", {}, {"PATH=.:repo:/usr/bin:/bin"}, "repo/zorvex.stu", ""},
      {"the user's own zorvex.ini is read, not the directory's",
       {{".zorvex/zorvex.ini", "[environment]\nZVXMINE=mine\n"},
        {"repo/zorvex.ini", "[environment]\nZVXPLANTED=1\nZORVEXPATH=.\n"}},
       {},
       "repo/zorvex.stu",
       "mine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProbeResult r = probe::run_to_end({.source = kUserProbe,
                                             .files = c.files,
                                             .env = c.env,
                                             .state_beside_program = true,
                                             .other_states = {{c.planted_state, probe::planted_state_probe()}},
                                             .work_dir = "repo"});
    EXPECT_TRUE(r.ended) << r.describe();
    EXPECT_FALSE(r.note("planted-state-ran")) << r.describe();
    EXPECT_EQ(r.note("ready"), "1") << r.describe();
    EXPECT_EQ(r.note("planted"), "") << "the directory's zorvex.ini was read: " << r.describe();
    EXPECT_EQ(r.note("mine"), c.mine) << r.describe();
  }
}

}  // namespace
