// The super-user edits a file in a directory another user (nobody) can
// write, and that user swaps a directory on the way, or the file itself,
// for a link to a file only root may touch, after the editor read it. The
// kernel's link protection, where it is on, guards only sticky shared
// directories: the editor must guard itself. Ctrl+S must refuse in a box
// that names the link, its owner and its target, write nothing anywhere,
// and keep the text modified; Save As onto a link nobody planted is refused
// the same way.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using namespace std::chrono_literals;
using editor_x::eventually;
using editor_x::slurp;

constexpr uid_t kNobodyUid = 65534;

class SaveLinksX : public editor_x::EditorXFixture {
 protected:
  SaveLinksX() : EditorXFixture("zvx-save-links") {}

  void SetUp() override {
    EditorXFixture::SetUp();
    if (HasFatalFailure()) return;
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is missing";
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);  // nobody passes through
    locked_ = dir_ / "root-only";
    ASSERT_EQ(::mkdir(locked_.c_str(), 0700), 0);
    put(locked_ + "/notes.txt", "root's own notes\n");
    put(locked_ + "/secret", "root's secret\n");
  }

  static void put(const std::string& path, const std::string& bytes, bool theirs = false) {
    std::ofstream(path, std::ios::binary) << bytes;
    if (theirs) {
      EXPECT_EQ(::chown(path.c_str(), kNobodyUid, kNobodyUid), 0) << path;
    }
  }
  // Runs a shell command as nobody, in `dir`.
  static bool as_nobody(const std::string& dir, const std::string& command) {
    const std::string line =
        "cd '" + dir + "' && /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups sh -c '" + command + "'";
    return std::system(line.c_str()) == 0;
  }
  static std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> out;
    if (DIR* d = ::opendir(dir.c_str())) {
      while (dirent* e = ::readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.insert(e->d_name);
      ::closedir(d);
    }
    return out;
  }
  // The editor as root in `dir` on `args`, its standard error into `err`.
  void start_in(const std::string& dir, const std::string& err, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program_};
    argv.insert(argv.end(), args.begin(), args.end());
    xtest::SpawnOptions o;
    o.env = {"HOME=" + dir_.path()};
    o.dir = dir;
    o.write_files = {{2, err}};
    editor_ = server_->spawn_with(argv, o);
    ASSERT_NO_FATAL_FAILURE(wait_until_up());
  }
  // Ends the editor without the recovery copies a SIGTERM would write.
  void kill_editor() {
    if (!editor_) return;
    ::kill(editor_->pid(), SIGKILL);
    editor_->wait_exit(30s);
    editor_.reset();
  }
  // A refused save shows its reason in a box: Enter answers it.
  bool answer_box() {
    Window box = 0;
    const bool shown = eventually([&] { return (box = shown_box()) != 0; });
    return shown && server_->focus(box) && keys({"Return"}) && server_->focus(frame_) && synced();
  }
  bool modified(const std::string& name) { return server_->title(frame_).find(name + " *") != std::string::npos; }

  std::string locked_;
};

// Each swap nobody can make once root has read the file, in a shared
// directory that is sticky (as /tmp) and in one that is not (which the
// kernel never protects).
TEST_F(SaveLinksX, ASaveNeverGoesWhereAnotherUserTurnedThePathAfterTheRead) {
  struct Case {
    const char* what;
    mode_t shared_mode;
    bool in_sub;         // the file is in sub/, a directory nobody owns
    bool swap_dir;       // nobody swaps sub/ itself for a link
    const char* option;  // a start option, or ""
    bool second_link;    // the file has a second hard link: saved in place
    const char* says;    // what the refusal names
  };
  const std::vector<Case> cases = {
      {"a directory swapped for a link", 01777, true, true, "", false, "is no longer the directory the file was read"},
      {"the same, not sticky", 0777, true, true, "", false, "is no longer the directory the file was read"},
      {"the file swapped for a link", 01777, false, false, "", false, "was replaced by a link"},
      {"the same, not sticky", 0777, false, false, "", false, "was replaced by a link"},
      {"the same, saved in place (+sb)", 01777, false, false, "+sb", false, "was replaced by a link"},
      {"the same, with a second hard link", 01777, false, false, "", true, "was replaced by a link"},
      {"the file swapped for a link in nobody's own directory", 01777, true, false, "", false,
       "was replaced by a link"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.shared_mode & S_ISVTX ? " (sticky)" : " (not sticky)"));
    const std::string shared = dir_ / ("shared-" + std::to_string(++n));
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.shared_mode), 0);
    std::string home = shared;  // the file's directory
    if (c.in_sub) {
      home = shared + "/sub";
      ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
      ASSERT_EQ(::chown(home.c_str(), kNobodyUid, kNobodyUid), 0);
    }
    put(home + "/notes.txt", "nobody's notes\n", true);
    if (c.second_link) {
      ASSERT_TRUE(as_nobody(home, "ln notes.txt notes-too.txt"));
    }
    const std::set<std::string> locked_before = names_in(locked_);

    const std::string err = dir_ / ("stderr-" + std::to_string(n));
    std::vector<std::string> args;
    if (*c.option) args.push_back(c.option);
    args.push_back(c.in_sub ? "sub/notes.txt" : "notes.txt");
    ASSERT_NO_FATAL_FAILURE(start_in(shared, err, args));
    ASSERT_TRUE(type("root's edit "));
    ASSERT_TRUE(synced());
    ASSERT_TRUE(modified("notes.txt")) << server_->title(frame_);

    std::string target;
    if (c.swap_dir) {
      target = locked_;
      ASSERT_TRUE(as_nobody(shared, "mv sub sub.old && ln -s " + locked_ + " sub"));
    } else {
      target = locked_ + "/secret";
      ASSERT_TRUE(as_nobody(home, "mv notes.txt notes.old && ln -s " + target + " notes.txt"));
    }
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(answer_box()) << "no box says the save was refused";
    EXPECT_EQ(slurp(locked_ + "/notes.txt"), "root's own notes\n");
    EXPECT_EQ(slurp(locked_ + "/secret"), "root's secret\n");
    EXPECT_EQ(names_in(locked_), locked_before) << "a file was made in root's directory";
    const std::string moved = c.swap_dir ? shared + "/sub.old/notes.txt" : home + "/notes.old";
    EXPECT_EQ(slurp(moved), "nobody's notes\n");
    EXPECT_TRUE(modified("notes.txt")) << "the text is still modified: " << server_->title(frame_);
    EXPECT_TRUE(editor_->running());
    const std::string said = slurp(err);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(said.find(" is a link owned by nobody (uid 65534) to " + target), std::string::npos) << said;
    EXPECT_NE(said.find("Nothing was saved"), std::string::npos) << said;
    kill_editor();
  }
}

// Save As onto a name nobody planted as a link to root's file, in a shared
// directory: after "Replace it?", the save is refused the same way. The
// user's own link is still saved through, into the file it names.
TEST_F(SaveLinksX, SaveAsOntoALinkAnotherUserPlantedIsRefused) {
  const std::string shared = dir_ / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  const std::string mine = dir_ / "mine.txt";
  put(mine, "root's text\n");
  ASSERT_TRUE(as_nobody(shared, "ln -s " + locked_ + "/secret new.txt"));
  const std::string own_target = dir_ / "own-target.txt";
  put(own_target, "root's other file\n");
  ASSERT_EQ(::symlink(own_target.c_str(), (shared + "/own.txt").c_str()), 0);

  const std::string err = dir_ / "stderr";
  ASSERT_NO_FATAL_FAILURE(start_in(dir_.path(), err, {mine}));
  ASSERT_TRUE(type("X"));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(keys({"shift+F2"}) && synced() && type(shared + "/new.txt") && keys({"Return"}));
  const Window box = server_->wait_for_class("Halvorn", "Save As");
  ASSERT_NE(box, 0u) << "no question before the file is replaced";
  ASSERT_TRUE(server_->focus(box));
  ASSERT_TRUE(keys({"y"}));
  ASSERT_TRUE(answer_box()) << "no box says the save was refused";
  EXPECT_EQ(slurp(locked_ + "/secret"), "root's secret\n");
  EXPECT_TRUE(modified(mine)) << server_->title(frame_);
  const std::string said = slurp(err);
  EXPECT_NE(said.find(shared + "/new.txt is a link owned by nobody (uid 65534) to " + locked_ + "/secret"),
            std::string::npos)
      << said;

  // Root's own link in the same directory: saved into the file it names.
  ASSERT_TRUE(keys({"shift+F2"}) && synced() && type(shared + "/own.txt") && keys({"Return"}));
  const Window again = server_->wait_for_class("Halvorn", "Save As");
  ASSERT_NE(again, 0u);
  ASSERT_TRUE(server_->focus(again));
  ASSERT_TRUE(keys({"y"}));
  ASSERT_TRUE(server_->focus(frame_) && synced());
  EXPECT_TRUE(eventually([&] { return slurp(own_target) == "Xroot's text\n"; })) << slurp(own_target);
  struct stat st {};
  EXPECT_EQ(::lstat((shared + "/own.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  kill_editor();
}

// A SIGTERM after nobody swapped the file's directory for a link to root's
// own: the recovery copy goes to the home directory, and nothing, not even
// an empty name for a moment, is made in root's directory.
TEST_F(SaveLinksX, ARecoveryCopyNeverGoesThroughAnotherUsersLink) {
  const std::string shared = dir_ / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string sub = shared + "/sub";
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  ASSERT_EQ(::chown(sub.c_str(), kNobodyUid, kNobodyUid), 0);
  put(sub + "/notes.txt", "nobody's notes\n", true);
  const std::set<std::string> locked_before = names_in(locked_);

  ASSERT_NO_FATAL_FAILURE(start_in(shared, dir_ / "stderr", {"sub/notes.txt"}));
  ASSERT_TRUE(type("root's edit "));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(modified("notes.txt")) << server_->title(frame_);
  ASSERT_TRUE(as_nobody(shared, "mv sub sub.old && ln -s " + locked_ + " sub"));

  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, locked_.c_str(), IN_CREATE), 0);
  ASSERT_EQ(::kill(editor_->pid(), SIGTERM), 0);
  ASSERT_TRUE(editor_->wait_exit(30s).has_value()) << "the editor did not end";
  editor_.reset();
  alignas(inotify_event) char events[4096];
  const ssize_t got = ::read(watch, events, sizeof events);
  ::close(watch);
  EXPECT_LE(got, 0) << "a name was made in root's directory: "
                    << (got > 0 ? reinterpret_cast<inotify_event*>(events)->name : "");
  EXPECT_EQ(names_in(locked_), locked_before);
  EXPECT_EQ(slurp(dir_ / "notes.txt.recovered"), "root's edit nobody's notes\n") << "the copy went home";
  EXPECT_EQ(slurp(shared + "/sub.old/notes.txt"), "nobody's notes\n");
}

}  // namespace
