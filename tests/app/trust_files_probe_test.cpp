// What the shipped editor takes from the files around it: a configuration
// directory another user can change is not used, no program runs from a
// relative PATH entry, the files it writes are no more open than the text
// they hold, and a file name is the file it names, quotes and all.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

// A namespace of its own: the unity build joins this file with the other
// trust tests, whose probes have the same names.
namespace trust_files {

using probe::ProbeResult;
using probe::slurp;
using probe::start;

constexpr uid_t kNobody = 65534;

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void chown_tree(const std::string& path, uid_t uid) {
  ASSERT_EQ(std::system(("chown -hR " + std::to_string(uid) + ":" + std::to_string(uid) + " '" + path + "'").c_str()),
            0);
}

// ---- the configuration directory ----------------------------------------------

// Notes what the environment holds and where the restore file would be.
const std::string kEnvironmentProbe = R"(
private probe()
  push_const "planted"
  push_const "ZVXPLANTED"
  get_env
  call_link 2, note
)" + probe::note_ready() + R"(  exit 0
  return
end
)";

// The super-user starts the editor in a shared directory (root's, 1777, as
// /tmp) with HOME pointing there, by its name or as ".": user nobody made
// .zorvex there with a state file and a zorvex.ini. Neither is used, one
// line on standard error says why, the editor runs on the state file beside
// it, and no restore file goes there when it ends.
TEST(ProbeTrust, AConfigurationDirectoryAnotherUserCanChangeIsNotUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, as CI runs";
  for (const char* home : {"{dir}/shared", "."}) {
    SCOPED_TRACE(home);
    auto p = start({.source = kEnvironmentProbe,
                    .files = {{"shared/.zorvex/zorvex.ini", "[environment]\nZVXPLANTED=1\n"}},
                    .prepare =
                        [](const std::string& dir) {
                          ASSERT_EQ(::chmod((dir + "/shared").c_str(), 01777), 0);
                          chown_tree(dir + "/shared/.zorvex", kNobody);
                        },
                    .env = {"HOME=" + std::string(home)},
                    .state_beside_program = true,
                    .other_states = {{"shared/.zorvex/zorvex.stu", probe::planted_state_probe()}},
                    .work_dir = "shared"});
    ASSERT_TRUE(p);
    const ProbeResult r = p->finish();
    EXPECT_TRUE(r.ended) << r.describe();
    EXPECT_FALSE(r.note("planted-state-ran")) << "nobody's state file ran as root: " << r.describe();
    EXPECT_EQ(r.note("ready"), "1") << r.describe();
    EXPECT_EQ(r.note("planted"), "") << "nobody's zorvex.ini was read: " << r.describe();
    EXPECT_NE(r.err.find(".zorvex/ is not used"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(p->path("shared/.zorvex/zrestore.zvx"))) << "the restore file went there";
  }
}

// Changes a.txt, saves it and notes what the save left on the message line.
constexpr const char* kSaveProbe = R"(
private probe()
  push_const "changed"
  insert_line
  save 0
  push_const "save"
  push_var $rc
  call_link 2, note
  push_const "said"
  get_message 0
  call_link 2, note
  exit 0
  return
end
)";

// In the same shared HOME, nobody planted .zorvex as a link to a directory
// of their own. Root's save still succeeds: the backup goes to root's own
// configuration directory, the message line says so, and nothing goes
// where the link points.
TEST(ProbeTrust, APlantedConfigurationLinkMakesNoSaveFail) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, as CI runs";
  auto p = start({.source = kSaveProbe,
                  .files = {{"a.txt", "old text\n"}, {"theirs/zorvex.ini", "[environment]\nZVXPLANTED=1\n"}},
                  .prepare =
                      [](const std::string& dir) {
                        ASSERT_EQ(::mkdir((dir + "/shared").c_str(), 01777), 0);
                        ASSERT_EQ(::chmod((dir + "/shared").c_str(), 01777), 0);
                        ASSERT_EQ(::symlink((dir + "/theirs").c_str(), (dir + "/shared/.zorvex").c_str()), 0);
                        chown_tree(dir + "/theirs", kNobody);
                        ASSERT_EQ(::lchown((dir + "/shared/.zorvex").c_str(), kNobody, kNobody), 0);
                      },
                  .args = {"a.txt"},
                  .env = {"HOME={dir}/shared", "ZORVEXCONFIG={dir}/rootconfig"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("save"), "0") << "the save failed: " << r.describe();
  EXPECT_EQ(slurp(p->path("a.txt")), "old text\nchanged\n");
  const std::string backup = p->path("rootconfig/backup") + p->path("a.txt");
  EXPECT_EQ(slurp(backup), "old text\n");
  EXPECT_NE(r.note("said").value_or("").find("The backup went to " + backup), std::string::npos) << r.describe();
  EXPECT_FALSE(exists(p->path("theirs/backup"))) << "the backup followed nobody's link";
}

// ---- programs along PATH --------------------------------------------------------

// A module's command whose source is newer than its module runs zozu, and
// a shell command with a terminal prefix runs that terminal. The current
// directory, reached through ".", "" and a relative name in PATH, holds a
// zozu and a terminal of somebody else's: neither runs; the zozu along the
// absolute entry does, and the terminal found nowhere runs nothing.
TEST(ProbeTrust, NoProgramRunsFromARelativePathEntry) {
  // Each stand-in leaves a mark in HOME and refuses the source.
  const std::string planted = "#!/bin/sh\ntouch \"$HOME/planted.ran\"\nexit 1\n";
  const std::string along_path = "#!/bin/sh\ntouch \"$HOME/good.ran\"\nexit 1\n";
  auto p = start({.source = R"(
private probe()
  push_const "probemod"
  execute
  push_const "/bin/true"
  push_const ""
  push_const "zvxterm -e"
  shell 3
  push_const "ran"
  push_const "1"
  call_link 2, note
  exit 0
  return
end
)",
                  .files = {{"macros/probemod.e", "; not assembled here\n"},
                            {"repo/zozu", planted},
                            {"repo/zvxterm", planted},
                            {"repo/bin/zozu", planted},
                            {"good/zozu", along_path}},
                  .prepare =
                      [](const std::string& dir) {
                        for (const char* f : {"/repo/zozu", "/repo/bin/zozu", "/repo/zvxterm", "/good/zozu"})
                          ASSERT_EQ(::chmod((dir + f).c_str(), 0755), 0);
                      },
                  .env = {"PATH=.::bin:{dir}/good:/usr/bin:/bin", "ZORVEXPATH={dir}/macros"},
                  .work_dir = "repo"});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("ran"), "1") << r.describe();
  EXPECT_FALSE(exists(p->path("planted.ran"))) << "a zozu of the current directory ran";
  EXPECT_TRUE(exists(p->path("good.ran"))) << "the zozu along PATH did not run";
}

// ---- what the editor writes -------------------------------------------------------

// Under umask 027 each buffer is printed to a PostScript file of its own:
// the file is no more open than the printed file less the umask (0600 for
// a buffer without one), and the restore file written at the end honours
// the umask too.
TEST(ProbeTrust, PrintFilesAreNoMoreOpenThanTheirText) {
  struct Case {
    const char* buffer;  // "" for a new buffer without a file
    mode_t file_mode, want;
  };
  const Case cases[] = {{"a.txt", 0600, 0600}, {"b.txt", 0644, 0640}, {"c.txt", 0660, 0640}, {"", 0, 0600}};
  std::string body;
  int n = 0;
  for (const Case& c : cases) {
    const std::string out = "out" + std::to_string(n++) + ".ps";
    body += std::string("  push_const \"") + (*c.buffer ? c.buffer : "+T") + "\"\n  edit\n";
    body += "  push_const \"" + out + "\"\n  call_link 1, print_to\n";
  }
  const mode_t old = ::umask(027);
  auto p = start({.source = R"(
private print_to(file)
  var chosen
  push_var $file
  push_const "S"
  printer_setup 2, [ $chosen ]
  pop
  push_const ""
  push_const ""
  push_const ""
  push_const "Courier,10"
  print 4
  push_var $file
  push_var $rc
  call_link 2, note
  return
end

private probe()
)" + body + "  exit 0\n  return\nend\n",
                  .files = {{"a.txt", "secret a\n"}, {"b.txt", "b\n"}, {"c.txt", "c\n"}},
                  .prepare =
                      [&](const std::string& dir) {
                        for (const Case& c : cases)
                          if (*c.buffer) {
                            ASSERT_EQ(::chmod((dir + "/" + c.buffer).c_str(), c.file_mode), 0);
                          }
                      },
                  .args = {"a.txt", "b.txt", "c.txt"}});
  ::umask(old);
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  n = 0;
  for (const Case& c : cases) {
    const std::string out = "out" + std::to_string(n++) + ".ps";
    SCOPED_TRACE(std::string(c.buffer) + " " + out);
    EXPECT_EQ(r.note(out), "0") << r.describe();
    EXPECT_EQ(mode_of(p->path(out)), c.want);
  }
  EXPECT_NE(slurp(p->path("out0.ps")).find("secret a"), std::string::npos) << "not a's print";
  EXPECT_EQ(mode_of(p->path(".zorvex/zrestore.zvx")), 0640u);
}

// ---- file names taken literally ---------------------------------------------------

// Notes the names of the buffers the editor holds, after it opened the start
// names and the Open prompt's answers.
std::string names_probe(const std::vector<std::string>& opened) {
  std::string body;
  for (const std::string& name : opened) body += "  push_const \"open-one-file " + name + "\"\n  execute\n";
  body += "  push_const \"said\"\n  get_message 0\n  call_link 2, note\n";
  body += "  push_const \"\"\n  push_const \"1\"\n  buf_match 2\n  assign $probe-name\n";
  body += "names:\n  push_var $probe-name\n  push_const \"\"\n  str_eq\n  jump_if_true @done\n";
  body += "  push_const \"buffer\"\n  push_var $probe-name\n  relative\n  call_link 2, note\n";
  body += "  push_const \"\"\n  push_const \"0\"\n  buf_match 2\n  assign $probe-name\n  jump @names\n";
  body += "done:\n  exit 0\n  return\n";
  return "global probe-name\n\nprivate probe()\n" + body + "end\n";
}

std::set<std::string> buffers(const std::string& notes) {
  std::set<std::string> out;
  for (size_t at = 0; (at = notes.find("buffer=", at)) != std::string::npos;) {
    const size_t end = notes.find('\n', at);
    out.insert(notes.substr(at + 7, end - at - 7));
    at = end;
  }
  return out;
}

// Names holding double quotes and backslashes open the files they name,
// from the command line, through a wildcard's matches and at the Open
// prompt; a name that cannot be passed on whole (a quote before a blank) is
// refused with a message, and no other file of the directory opens.
TEST(ProbeTrust, FileNamesAreTakenLiterally) {
  // The names, then what a name split at its quotes would open instead.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"d/a\"b", "a quote b\n"}, {"d/c\"x", "c quote x\n"},     {"d/e\"f", "e quote f\n"},
      {"d/g\\h", "backslash\n"}, {"\"lead", "leading quote\n"}, {"d/x\" \".bashrc", "planted\n"},
      {"b", "not this\n"},       {"f", "not this\n"},           {"x", "not this\n"},
      {".bashrc", "not this\n"}, {"d/x", "not this\n"},         {"lead", "not this\n"}};
  const ProbeResult r = probe::run_to_end({.source = names_probe({"d/e\\\"f", "x\\\" \\\".bashrc"}),
                                           .files = files,
                                           .args = {"d/a\"b", "d/c*", "d/g\\h", "\"lead", "d/x\" \".bashrc", "d/x?*"}});
  ASSERT_TRUE(r.ended) << r.describe();
  const std::set<std::string> want = {"d/a\"b", "d/c\"x", "d/e\"f", "d/g\\h", "\"lead"};
  EXPECT_EQ(buffers(r.notes), want) << r.describe();
  EXPECT_NE(r.err.find("d/x\" \".bashrc: a name with a double quote before a blank cannot be opened"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.note("said").value_or("").find("cannot be opened"), std::string::npos) << r.describe();
}

}  // namespace trust_files
