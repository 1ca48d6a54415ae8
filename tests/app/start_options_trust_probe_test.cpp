// Names another user plants in a shared directory reach the editor's
// command line through a wildcard. Start options are read wherever they
// stand, so such a name can be an option: the files -x and -supf name are
// then used only when trusted as the configuration directory is, and `--`
// makes every later word a file name. Root runs the shipped editor in a
// real 1777 directory where user nobody made the files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using probe::ProbeResult;

constexpr const char* kSetpriv = "/usr/bin/setpriv";

// Notes the first three buffers' names, says it is ready, and notes the
// key F11 or F12 that ends it (a key map that turns F11 into F12 shows).
const std::string kTrustProbe =
    "private probe()\n" + probe::noted("buf-1", probe::push("") + probe::push("1") + "  buf_match 2\n") +
    probe::noted("buf-2", probe::push("") + probe::push("0") + "  buf_match 2\n") +
    probe::noted("buf-3", probe::push("") + probe::push("0") + "  buf_match 2\n") + probe::note_ready() + R"(  return
end

proc probe-f11()
  push_const "key"
  push_const "F11"
  call_link 2, note
  exit 0
  return
end

proc probe-f12()
  push_const "key"
  push_const "F12"
  call_link 2, note
  exit 0
  return
end

bind "default-keys" F11 probe-f11
bind "default-keys" F12 probe-f12
)";

// Runs argv as user nobody; true when it ends with 0.
bool as_nobody(const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> v = {const_cast<char*>(kSetpriv), const_cast<char*>("--reuid=65534"),
                            const_cast<char*>("--regid=65534"), const_cast<char*>("--clear-groups")};
    for (const std::string& a : argv) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    execv(kSetpriv, v.data());
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The key map another user plants: F11's keycode on Xvfb gives F12.
constexpr const char* kPlantedKeymap = "F12=95\n";
// Stands for the planted state file's bytes in a case's files.
constexpr const char* kState = "<state>";

TEST(ProbeStartOptions, NamesPlantedInASharedDirectoryRunNothing) {
  if (::geteuid() != 0 || ::access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
  struct Case {
    const char* typed;  // what root typed in the shared directory
    std::vector<std::pair<std::string, std::string>> planted;
    std::vector<std::string> args;    // the words the shell made of it
    const char* refused;              // the option the line on standard error names, or null
    std::vector<std::string> opened;  // the files open in the editor
    bool asks = false;                // opening a state file as text asks first
  };
  const Case cases[] = {
      {"zorvex *.txt", {{"e.txt", kState}, {"-xe.txt", ""}}, {"-xe.txt", "e.txt"}, "-x e.txt", {"e.txt"}, true},
      {"zorvex *", {{"e.stu", kState}, {"-xe.stu", ""}}, {"-xe.stu", "e.stu"}, "-x e.stu", {"e.stu"}, true},
      {"zorvex -- *",
       {{"e.stu", kState}, {"-xe.stu", ""}},
       {"--", "-xe.stu", "e.stu"},
       nullptr,
       {"-xe.stu", "e.stu"},
       true},
      {"zorvex notes.txt -xe.stu",
       {{"e.stu", kState}, {"-xe.stu", ""}},
       {"notes.txt", "-xe.stu"},
       "-x e.stu",
       {"notes.txt"}},
      {"zorvex -- -dash", {{"-dash", "dash\n"}}, {"--", "-dash"}, nullptr, {"-dash"}},
      {"zorvex * (a key map)",
       {{"-supf", ""}, {"keys.map", kPlantedKeymap}},
       {"-supf", "keys.map"},
       "-supf keys.map",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto plant = [&](const std::string& dir) {
      namespace fs = std::filesystem;
      // nobody reaches the shared directory; HOME and the rest stay root's.
      ASSERT_EQ(::chmod(fs::path(dir).parent_path().c_str(), 0711), 0);
      ASSERT_EQ(::chmod(dir.c_str(), 0711), 0);
      const std::string shared = dir + "/shared";
      ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
      ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
      ASSERT_EQ(::chmod((dir + "/planted.stu").c_str(), 0644), 0);
      for (const auto& [name, bytes] : c.planted) {
        const std::string to = shared + "/" + name;
        if (bytes == kState)
          ASSERT_TRUE(as_nobody({"/bin/cp", dir + "/planted.stu", to})) << name;
        else
          ASSERT_TRUE(as_nobody({"/bin/sh", "-c", "printf %s \"$1\" > \"$2\"", "sh", bytes, to})) << name;
        struct stat st {};
        ASSERT_EQ(::stat(to.c_str(), &st), 0);
        ASSERT_EQ(st.st_uid, 65534u) << name << " is nobody's";
      }
    };
    auto p = probe::start({.source = kTrustProbe,
                           .files = {{"shared-notes.txt", "mine\n"}},
                           .prepare =
                               [&](const std::string& dir) {
                                 plant(dir);
                                 std::filesystem::rename(dir + "/shared-notes.txt", dir + "/shared/notes.txt");
                               },
                           .args = c.args,
                           .state_beside_program = true,
                           .other_states = {{"planted.stu", probe::planted_state_probe()}},
                           .work_dir = "shared"});
    ASSERT_TRUE(p);
    if (c.asks) {
      const Window box = p->wait_box("Zorvex");
      ASSERT_NE(box, 0u) << p->finish(std::chrono::seconds(2)).describe();
      ASSERT_TRUE(p->keys(box, {"Return"}));
    }
    ASSERT_TRUE(p->wait_note("ready")) << p->finish(std::chrono::seconds(2)).describe();
    const Window frame = p->frame();
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(p->keys(frame, {"F11"}));
    const ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_FALSE(r.note("planted-state-ran")) << "nobody's state file ran as root: " << r.describe();
    EXPECT_EQ(r.note("key"), "F11") << "nobody's key map was read: " << r.describe();
    if (c.refused) {
      EXPECT_NE(r.err.find(std::string("zorvex: ") + c.refused + " is not used ("), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err.find("is not used"), std::string::npos) << r.err;
    }
    std::vector<std::string> opened;
    for (const char* key : {"buf-1", "buf-2", "buf-3"}) {
      const std::string v = r.note(key).value_or("");
      const size_t bar = v.rfind('|');
      const std::string name = v.substr(0, bar);
      if (!name.empty()) opened.push_back(std::filesystem::path(name).filename());
    }
    std::vector<std::string> want = c.opened;
    std::sort(opened.begin(), opened.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(opened, want) << r.describe();
  }
}

}  // namespace
