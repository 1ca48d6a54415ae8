// What root's editor does at start-up with what user nobody left in a
// shared (1777) directory: the sweep for leftovers of dead editors and
// `--recover` follow no link another user made and enter no directory of
// another user; a FIFO or a device named on the command line is told and
// opened for nothing but its type, and no file is opened for writing before
// it is saved; `-sc DIR` after a file name says why it does not count; and
// a compose table in a HOME root does not own types nothing. Each runs the
// shipped zorvex, as root, on real files, links, FIFOs and devices.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/editor_x_fixture.h"
#include "tests/file_text.h"
#include "tests/temp_dir.h"

namespace {

using editor_x::eventually;
using editor_x::slurp;
using namespace std::chrono_literals;

constexpr const char* kSetprivTool = "/usr/bin/setpriv";
constexpr uid_t kOtherUserUid = 65534;

bool can_run_as_nobody() { return ::geteuid() == 0 && ::access(kSetprivTool, X_OK) == 0; }

// Runs argv as user nobody; true when it ends with 0.
bool run_as_nobody(const std::vector<std::string>& argv) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> v = {const_cast<char*>(kSetprivTool), const_cast<char*>("--reuid=65534"),
                            const_cast<char*>("--regid=65534"), const_cast<char*>("--clear-groups")};
    for (const std::string& a : argv) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    ::execv(kSetprivTool, v.data());
    ::_exit(127);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

uid_t uid_owning(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

bool node_exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void put_file(const std::string& path, const std::string& bytes, mode_t mode = 0600) {
  std::ofstream(path, std::ios::binary) << bytes;
  ::chmod(path.c_str(), mode);
}

struct HeadlessRun {
  int code = -1;
  std::string out, err;
};

// Runs the shipped editor in dir without a display: the start-up up to the
// window system (the options, the sweep) happens, then it ends.
HeadlessRun run_headless_zorvex(const std::string& dir, const std::string& home, std::vector<std::string> args) {
  const std::string out = home + "/.out", err = home + "/.err";
  const std::string program = std::string(ZVX_BINARY_DIR) + "/app/zorvex";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("PATH", "/usr/bin:/bin", 1);
    for (const char* v : {"ZORVEX", "ZORVEXCONFIG", "ZORVEXPATH", "ZORVEXBACKUP", "TMP", "DISPLAY"}) ::unsetenv(v);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  HeadlessRun r;
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 3000 && !(ended = ::waitpid(pid, &status, WNOHANG) == pid); ++i)
    std::this_thread::sleep_for(10ms);
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "zorvex did not end";
  }
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

// ---- the sweep ---------------------------------------------------------------

// A directory only root may enter holds what looks like root's leftovers:
// a partial save, a spill file and the new text of a save of doc.txt. No
// link nobody planted, and no directory of nobody's, may lead a sweep of
// root's there: each stays, and no doc.txt.recovered appears. Root's own
// leftover in the sticky shared directory itself is still kept, and named
// by the directory's real path also when root named it through a link of
// its own.
TEST(StartUpSweepTrust, NoPlantedLinkOrOtherUsersDirectoryIsSwept) {
  if (!can_run_as_nobody()) GTEST_SKIP() << "needs root and setpriv";
  zvxtest::TempDir top("zvx-sweep-trust");
  ASSERT_EQ(::chmod(top.path().c_str(), 0711), 0);
  const std::string secret = top / "rootonly", shared = top / "shared";
  ASSERT_EQ(::mkdir(secret.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::vector<std::string> leftovers = {"$s11", "$zvx.12", "doc.txt.$n13"};
  // What nobody plants beside the file root opens.
  ASSERT_TRUE(run_as_nobody({"/bin/sh", "-c",
                             "cd \"$2\" && echo nobody > doc.txt && ln -s \"$1\" backup && ln -s \"$1\" sub && "
                             ": > ./--recover && ln -s \"$1\" d && mkdir nd && chmod 755 nd",
                             "sh", secret, shared}));
  for (const char* n : {"doc.txt", "backup", "sub", "--recover", "d", "nd"})
    ASSERT_EQ(uid_owning(shared + "/" + n), kOtherUserUid) << n;
  ASSERT_EQ(::symlink(shared.c_str(), (top / "mine").c_str()), 0);  // root's own link

  struct Case {
    const char* typed;
    std::string dir;  // where root typed it
    std::vector<std::string> args;
    std::vector<std::string> said;  // on standard output or error
  };
  const Case cases[] = {
      {"zorvex shared/doc.txt (backup -> rootonly beside it)",
       top.path(),
       {"shared/doc.txt"},
       {"is kept as " + shared + "/doc.txt.recovered"}},
      {"zorvex shared/sub/doc.txt (sub -> rootonly)", top.path(), {"shared/sub/doc.txt"}, {}},
      {"zorvex * in shared (a planted --recover first)",
       shared,
       {"--recover", "backup", "d", "doc.txt", "nd", "sub"},
       {"zorvex: d is not looked through (" + shared + "/d is a link another user made)",
        "zorvex: nd is not looked through (" + shared + "/nd belongs to another user)"}},
      {"zorvex mine/doc.txt (root's own link to shared)",
       top.path(),
       {"mine/doc.txt"},
       {"is kept as " + shared + "/doc.txt.recovered"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    for (const std::string& n : leftovers) put_file(secret + "/" + n, "root's " + n + "\n");
    // Root's own leftovers: one beside the file (the sticky directory keeps
    // it root's), one in nobody's directory.
    ::unlink((shared + "/doc.txt.recovered").c_str());
    put_file(shared + "/doc.txt.$n31", "root's new text\n");
    put_file(shared + "/nd/$s21", "root's partial save\n");
    const HeadlessRun r = run_headless_zorvex(c.dir, top.path(), c.args);
    for (const std::string& n : leftovers)
      EXPECT_EQ(slurp(secret + "/" + n), "root's " + n + "\n") << n << " in the root-only directory\n"
                                                               << r.out << r.err;
    EXPECT_FALSE(node_exists(secret + "/doc.txt.recovered")) << r.out << r.err;
    EXPECT_EQ(slurp(shared + "/nd/$s21"), "root's partial save\n") << "in nobody's directory\n" << r.out << r.err;
    for (const std::string& s : c.said)
      EXPECT_NE((r.out + r.err).find(s), std::string::npos) << s << "\n" << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find(secret), std::string::npos) << r.out << r.err;
    if (c.args.front() != "--recover" && c.args.front() != "shared/sub/doc.txt") {
      EXPECT_EQ(slurp(shared + "/doc.txt.recovered"), "root's new text\n") << r.err;
    }
  }
}

// ---- names on the command line ------------------------------------------------

// Watches paths for opens and for closes of what was opened for writing.
class OpenWatch {
 public:
  OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool add(const std::string& path) {
    const int wd = ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE_WRITE);
    if (wd < 0) return false;
    names_[wd] = path;
    return true;
  }
  // Every event so far: the path and "open" or "written".
  std::vector<std::pair<std::string, std::string>> events() {
    std::vector<std::pair<std::string, std::string>> out;
    alignas(inotify_event) char buf[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      for (char* p = buf; p < buf + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->mask & IN_OPEN) out.emplace_back(names_[e->wd], "open");
        if (e->mask & IN_CLOSE_WRITE) out.emplace_back(names_[e->wd], "written");
        p += sizeof(inotify_event) + e->len;
      }
    }
    return out;
  }

 private:
  int fd_;
  std::map<int, std::string> names_;
};

class CommandLineNamesX : public editor_x::EditorXFixture {
 protected:
  CommandLineNamesX() : EditorXFixture("zvx-cmdline-names") {}
};

// nobody plants zero.txt, a link to a device, and a FIFO in the shared
// directory, beside its doc.txt and notes.txt; root runs zorvex on all four.
// The device and the FIFO each get one line and no buffer, both files open
// (notes.txt after the FIFO too), and nothing is opened for writing but the
// new file a save writes.
TEST_F(CommandLineNamesX, DevicesAndFifosAreToldAndNothingIsOpenedForWriting) {
  if (!can_run_as_nobody()) GTEST_SKIP() << "needs root and setpriv";
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0711), 0);
  const std::string shared = dir_ / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  // A node of /dev/zero's kind of the test's own, so that nothing else on
  // the machine opens what is watched; /dev/zero itself where no node can
  // be made.
  std::string device = dir_ / "zero";
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 5)) != 0) device = "/dev/zero";
  ASSERT_TRUE(run_as_nobody({"/bin/sh", "-c",
                             "cd \"$1\" && ln -s \"$2\" zero.txt && mkfifo -m 666 fifo && "
                             "echo 'nobody wrote this' > doc.txt && echo 'nobody noted this' > notes.txt && "
                             "chmod 666 doc.txt notes.txt",
                             "sh", shared, device}));
  const std::vector<std::string> files = {shared + "/doc.txt", shared + "/notes.txt"};
  for (const char* n : {"zero.txt", "fifo", "doc.txt", "notes.txt"})
    ASSERT_EQ(uid_owning(shared + "/" + n), kOtherUserUid) << n;
  OpenWatch watch;
  for (const std::string& p : {device, shared + "/fifo", files[0], files[1]}) ASSERT_TRUE(watch.add(p)) << p;

  const std::string err = dir_ / "err.txt";
  editor_ = server_->spawn_with(
      {program_, "doc.txt", "zero.txt", "fifo", "notes.txt"},
      {.env = {"HOME=" + dir_.path(), "ZORVEX", "ZORVEXCONFIG"}, .dir = shared, .write_files = {{2, err}}});
  ASSERT_NO_FATAL_FAILURE(wait_until_up());
  const std::string said = slurp(err);
  EXPECT_NE(said.find("zorvex: " + shared + "/zero.txt is not opened: it is a character device, not a regular file\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("zorvex: " + shared + "/fifo is not opened: it is a FIFO, not a regular file\n"),
            std::string::npos)
      << said;
  // The buffer shown is a file's, opened read-only yet saved as any: what
  // is typed lands in one of the two.
  ASSERT_TRUE(keys({"ctrl+End", "x", "ctrl+s"}));
  ASSERT_TRUE(synced());
  EXPECT_TRUE(eventually([&] {
    return slurp(files[0]).find('x') != std::string::npos || slurp(files[1]).find('x') != std::string::npos;
  })) << slurp(files[0])
      << slurp(files[1]);
  editor_.reset();  // every descriptor closed
  std::map<std::string, int> opened;
  for (const auto& [path, what] : watch.events()) {
    if (what == "open") ++opened[path];
    // A save writes a new file and renames it over the old: the node
    // watched, the file as nobody left it, is never written.
    EXPECT_NE(what, "written") << path << " was opened for writing";
  }
  for (const std::string& f : files) EXPECT_GT(opened[f], 0) << f << " was not opened";
}

// -sc after a file name is read too late to name the configuration
// directory: one line says so, where before only "Error reading file" came.
TEST(StartOptionsLate, ScAfterAFileNameSaysWhyItIsNotUsed) {
  zvxtest::TempDir home("zvx-late-sc");
  ASSERT_EQ(::mkdir((home / "conf").c_str(), 0700), 0);
  put_file(home / "a.txt", "a\n");
  const HeadlessRun r = run_headless_zorvex(home.path(), home.path(), {"a.txt", "-sc", home / "conf"});
  EXPECT_NE(r.err.find("zorvex: -sc " + (home / "conf") +
                       " is not used: -sc is read only before the file names and any other option with a value, and "
                       "not when ZORVEX is set\n"),
            std::string::npos)
      << r.err;
  // Before the file names it is the configuration directory, and nothing is said.
  const HeadlessRun first = run_headless_zorvex(home.path(), home.path(), {"-sc", home / "conf", "a.txt"});
  EXPECT_EQ(first.err.find("is not used"), std::string::npos) << first.err;
}

// ---- the compose table -------------------------------------------------------

class ComposeTableX : public editor_x::EditorXFixture {
 protected:
  ComposeTableX() : EditorXFixture("zvx-compose-trust") {}
};

// Root's HOME is nobody's (sudo without -H): nobody's ~/.XCompose would turn
// "ab" into "Z" and eat "q", and a FIFO there would keep the input method's
// open waiting for good. Neither is read: the locale's own table is, and the
// keys type themselves. An XCOMPOSEFILE of root's own that names a FIFO is
// passed over too. Root's own ~/.XCompose in its own HOME still counts.
TEST_F(ComposeTableX, OnlyATrustedRegularComposeTableIsRead) {
  if (!can_run_as_nobody()) GTEST_SKIP() << "needs root and setpriv";
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0711), 0);
  const std::string table = "include \"%L\"\n<a> <b> : \"Z\"\n<q> : \"W\"\n";
  const std::string theirs = dir_ / "theirs", mine = dir_ / "mine", conf = dir_ / "conf";
  ASSERT_EQ(::mkdir(mine.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(conf.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(theirs.c_str(), 0755), 0);
  ASSERT_EQ(::chown(theirs.c_str(), kOtherUserUid, kOtherUserUid), 0);
  ASSERT_EQ(uid_owning(theirs), kOtherUserUid);
  struct Case {
    const char* name;
    std::string home;
    const char* planted;       // ~/.XCompose: a table, "fifo", or nothing
    std::string xcomposefile;  // "" when not set
    const char* typed;         // what "abq" gives
  };
  const std::string fifo = mine + "/compose.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Case cases[] = {
      {"nobody's table in nobody's HOME", theirs, "table", "", "abq"},
      {"a FIFO in nobody's HOME", theirs, "fifo", "", "abq"},
      {"XCOMPOSEFILE names root's FIFO", mine, nullptr, fifo, "abq"},
      {"root's own table in root's HOME", mine, "table", "", "ZW"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string compose = c.home + "/.XCompose";
    if (c.home == theirs) {
      ASSERT_TRUE(run_as_nobody({"/bin/rm", "-f", compose}));
      if (c.planted && std::string(c.planted) == "fifo")
        ASSERT_TRUE(run_as_nobody({"/usr/bin/mkfifo", "-m", "644", compose}));
      else
        ASSERT_TRUE(run_as_nobody({"/bin/sh", "-c", "printf %s \"$1\" > \"$2\"", "sh", table, compose}));
    } else {
      ::unlink(compose.c_str());
      if (c.planted) put_file(compose, table, 0644);
    }
    const std::string file = dir_ / ("typed" + std::to_string(++n) + ".txt");
    put_file(file, "");
    std::vector<std::string> env = {"HOME=" + c.home, "ZORVEXCONFIG=" + conf, "ZORVEX", "LANG", "LC_ALL", "LC_CTYPE"};
    env.push_back(c.xcomposefile.empty() ? "XCOMPOSEFILE" : "XCOMPOSEFILE=" + c.xcomposefile);
    editor_ = server_->spawn(std::vector<std::string>{program_, file}, env);
    ASSERT_NO_FATAL_FAILURE(wait_until_up());
    ASSERT_TRUE(keys({"a", "b", "q"}));
    ASSERT_TRUE(synced());
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(synced());
    EXPECT_TRUE(eventually([&] { return slurp(file) == std::string(c.typed) + "\n"; })) << slurp(file);
    editor_.reset();
  }
}

}  // namespace
