// Recovery copies: names beside the file that a person understands, never
// the file itself, and the writing of every modified buffer to them.
#include "text/recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "save_fixture.h"
#include "text/store.h"

namespace {

using fstest::read_file;
using fstest::write_file;
using savetest::SaveTest;

TEST_F(SaveTest, ARecoveryCopyTakesTheFirstFreeNameBesideItsFile) {
  const std::string file = dir_ / "a.txt";
  EXPECT_EQ(recovery_copy_path(file), file + ".recovered");
  write_file(file + ".recovered", "");
  EXPECT_EQ(recovery_copy_path(file), file + ".recovered-2");
  write_file(file + ".recovered-2", "");
  EXPECT_EQ(recovery_copy_path(file), file + ".recovered-3");
  EXPECT_EQ(recovery_copy_path("").rfind("untitled.recovered", 0), 0u) << "a buffer without a name";
}

// Modified buffers go to their copies, unchanged ones nowhere; a buffer
// whose directory is gone goes to the home directory; the buffers keep
// their names and stay modified, and the files stay as they were.
TEST_F(SaveTest, EveryModifiedBufferIsWrittenToItsRecoveryCopy) {
  BufferRec* a = load_text("a.txt", "one\ntwo\n");
  BufferRec* b = load_text("b.txt", "unchanged\n");
  BufferRec* gone = load_text("c.txt", "three\n");
  ASSERT_TRUE(a && b && gone);
  replace_line(a, 2, "TWO");
  replace_line(gone, 1, "THREE");
  gone->name.assign("/no-such-dir-here/c.txt");  // as if its directory went away
  write_file(dir_ / "a.txt.recovered", "older\n");
  const std::string home = dir_ / "home";
  ASSERT_EQ(0, ::mkdir(home.c_str(), 0700));
  const char* old_home = std::getenv("HOME");
  const std::string kept_home = old_home ? old_home : "";
  setenv("HOME", home.c_str(), 1);
  std::vector<std::string> failed;
  const std::vector<std::string> written = recovery_write_modified(ts(), &failed);
  if (old_home) setenv("HOME", kept_home.c_str(), 1);
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(written, (std::vector<std::string>{dir_ / "a.txt.recovered-2", home + "/c.txt.recovered"}));
  EXPECT_EQ(read_file(dir_ / "a.txt.recovered-2"), "one\nTWO\n");
  EXPECT_EQ(read_file(home + "/c.txt.recovered"), "THREE\n");
  EXPECT_EQ(read_file(dir_ / "a.txt.recovered"), "older\n");
  EXPECT_EQ(read_file(dir_ / "a.txt"), "one\ntwo\n");
  EXPECT_EQ(read_file(dir_ / "c.txt"), "three\n");
  EXPECT_EQ(::access((dir_ / "b.txt.recovered").c_str(), F_OK), -1);
  EXPECT_EQ(a->name.view(), dir_ / "a.txt");
  EXPECT_EQ(a->modified, 1);
  EXPECT_EQ(b->modified, 0);
}

// Where a save is killed: the process that ends leaves what it had.
enum class Kill { Writing, BeforeReplacing, InPlace, InPlaceWithBackup, Spilling };
Kill g_kill;
bool g_renamed = false;
std::string g_target;

ssize_t kill_write(int fd, const void* p, size_t n) {
  if (g_kill == Kill::Writing || ((g_kill == Kill::InPlace || g_kill == Kill::InPlaceWithBackup) && g_renamed))
    ::raise(SIGKILL);
  return ::write(fd, p, n);
}
int kill_rename(const char* from, const char* to) {
  if (g_kill == Kill::BeforeReplacing && g_target == to) ::raise(SIGKILL);
  const int r = ::rename(from, to);
  g_renamed = true;
  return r;
}

// A child process saves b (or fills the spill file) and is killed where the
// case says; returns its process id.
pid_t killed_save(TextState& ts, FileIo& io, BufferRec* b, Kill k, const std::string& target, const char* opt,
                  const std::function<void()>& fill_spill = {}) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    g_kill = k;
    g_target = target;
    if (k == Kill::Spilling) {
      fill_spill();
      ::raise(SIGKILL);
    }
    io.ops.write = kill_write;
    io.ops.rename = kill_rename;
    // Killed on the way; a save that ends says how in its exit status.
    ::_exit(-buf_save_buffer(ts, b, opt) & 0xFF);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the save ran to its end, exit status " << WEXITSTATUS(status)
                                   << " (the save's code, negated, modulo 256)";
  return pid;
}

// What a killed editor leaves is found by the sweep: partial files and spill
// files go, a complete new text or the old text kept for an in-place save
// becomes a recovery copy named after its file. The files themselves are
// not touched, and what a live process holds stays.
TEST_F(SaveTest, TheSweepKeepsCompleteTextsOfDeadProcessesAndRemovesTheRest) {
  std::string original;
  for (int i = 0; i < 5000; ++i) original += "row " + std::to_string(i) + "\n";
  std::string edited = original;
  edited.replace(0, edited.find('\n'), "new");
  struct Case {
    const char* what;
    Kill kill;
    const char* opt;
    bool hard_link;      // written in place
    const char* left;    // what the killed save leaves, "<pid>" for its number
    const char* wanted;  // the recovery copy's text: "new", "old", or "" when nothing is kept
  };
  const Case cases[] = {
      {"killed while writing", Kill::Writing, "+O", false, "$s<pid>", ""},
      {"killed before the new text replaces the file", Kill::BeforeReplacing, "+O", false, "f.$n<pid>", "new"},
      {"killed while writing in place", Kill::InPlace, "+O", true, "f.$s<pid>", "old"},
      {"killed with a full spill file", Kill::Spilling, "", false, "$zvx.<pid>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fstest::TempDir d;
    // A sweep looks only where nobody else may change the entries.
    ASSERT_EQ(0, ::chmod(d.path().c_str(), 0700));
    store_shutdown(ts().store);
    ASSERT_EQ(0, store_init(ts().store, 40, d.path(), 20));  // a few pages: editing spills
    const std::string f = d / "f";
    write_file(f, original);
    if (c.hard_link) {
      ASSERT_EQ(0, ::link(f.c_str(), (d / "g").c_str()));
    }
    BufferRec* b = load(f);
    ASSERT_NE(nullptr, b);
    replace_line(b, 1, "new");
    const pid_t pid = killed_save(ts(), base_.io, b, c.kill, f, c.opt, [&] {
      for (int32_t line = 1; line < 5000; line += 7) replace_line(b, line, std::string(60, 'x'));
    });
    std::string left = c.left;
    left.replace(left.find("<pid>"), 5, std::to_string(pid));
    ASSERT_EQ(0, ::access((d / left).c_str(), F_OK)) << "no " << left;
    const std::string file_before = read_file(f);

    // A live process's file of the same kind stays.
    const std::string live = d / ("$s" + std::to_string(::getpid() + 100000));
    const int held = ::open(live.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(held, 0);
    leftover_lock(held);

    LeftoverSweep out;
    recovery_sweep_dir(text_state_.state(), d.path(), false, out);
    EXPECT_EQ(0, ::access(live.c_str(), F_OK)) << "a live process's file went";
    EXPECT_NE(0, ::access((d / left).c_str(), F_OK)) << left << " is still there";
    if (*c.wanted) {
      ASSERT_EQ(1u, out.recovered.size());
      EXPECT_EQ(d / left, out.recovered[0].first);
      EXPECT_EQ(f + ".recovered", out.recovered[0].second);
      EXPECT_TRUE(read_file(f + ".recovered") == (std::string(c.wanted) == "new" ? edited : original));
      for (const std::string& r : out.removed)  // reading the whole file for the write spilled
        EXPECT_EQ(d / ("$zvx." + std::to_string(pid)), r);
    } else {
      EXPECT_TRUE(out.recovered.empty());
      EXPECT_EQ(std::vector<std::string>{d / left}, out.removed);
    }
    EXPECT_TRUE(file_before == read_file(f)) << "the file itself changed";
    ::close(held);
    LeftoverSweep again;
    recovery_sweep_dir(text_state_.state(), d.path(), false, again);
    EXPECT_EQ(std::vector<std::string>{live}, again.removed) << "the file let go is left over now";
    store_close_buffer(ts(), b);
    buf_free(ts(), b);
  }
}

// An in-place save that makes a backup keeps the old text beside the file,
// named after it, until the backup takes it: killed half-way, what it left
// is found by the file. The start-up sweep also looks through the whole
// backup tree, where the old text goes when the file's directory takes no
// new file, and finds it under the file's own path there.
TEST_F(SaveTest, TheStartUpSweepFindsTheOldTextBesideTheFileAndInTheBackupTree) {
  ASSERT_EQ(0, ::chmod(dir_.path().c_str(), 0700));  // a sweep looks only where nobody else writes
  std::string original;
  for (int i = 0; i < 3000; ++i) original += "row " + std::to_string(i) + "\n";
  const std::string f = dir_ / "sub/f";
  ASSERT_EQ(0, ::mkdir((dir_ / "sub").c_str(), 0700));
  write_file(f, original);
  BufferRec* b = load(f);
  replace_line(b, 1, "new");
  ts().save.in_place = true;
  const pid_t pid = killed_save(ts(), base_.io, b, Kill::InPlaceWithBackup, f, "");
  ts().save.in_place = false;
  const std::string left = f + ".$s" + std::to_string(pid);
  ASSERT_EQ(0, ::access(left.c_str(), F_OK)) << "no " << left;
  const std::string backup = buf_backup_name(f, 'S', 0);
  EXPECT_NE(0, ::access((backup + ".$s" + std::to_string(pid)).c_str(), F_OK)) << "a copy named after the backup";
  const std::string g = dir_ / "sub/g";
  const std::string in_tree = buf_backup_name(g, 'S', 0) + ".$s99";
  std::filesystem::create_directories(std::filesystem::path(in_tree).parent_path());
  write_file(in_tree, "the old g\n");
  const LeftoverSweep out = recovery_sweep(text_state_.state(), {f});
  ASSERT_EQ(2u, out.recovered.size());
  std::map<std::string, std::string> kept(out.recovered.begin(), out.recovered.end());
  EXPECT_EQ(f + ".recovered", kept[left]);
  EXPECT_EQ(buf_backup_name(g, 'S', 0) + ".recovered", kept[in_tree]);
  EXPECT_TRUE(original == read_file(f + ".recovered"));
  const std::vector<RecoveryCopy> of_g = recovery_copies_of(text_state_.state(), g);
  ASSERT_EQ(1u, of_g.size()) << "the copy in the tree is found by its file";
  EXPECT_EQ(buf_backup_name(g, 'S', 0) + ".recovered", of_g[0].path);
  EXPECT_NE(recovery_copies_notice(g, of_g).find(g + " may hold a half-written save: its old text is in " +
                                                 of_g[0].path + "."),
            std::string::npos);
  store_close_buffer(ts(), b);
  buf_free(ts(), b);
}

// What lies beside a file is found as it is: recovery copies, and what an
// interrupted save left that no live process holds; nothing is moved or
// removed, and the notice names each copy.
TEST_F(SaveTest, TheCopiesBesideAFileAreListedAndLeftAlone) {
  ASSERT_EQ(0, ::chmod(dir_.path().c_str(), 0700));  // a listing looks only where nobody else writes
  const std::string a = dir_ / "a.txt";
  write_file(a, "now\n");
  const std::vector<std::string> copies = {a + ".recovered", a + ".recovered-3", a + ".$s123"};
  for (const std::string& c : copies) write_file(c, "then\n");
  const std::vector<std::string> others = {a + ".recoveredX", a + ".recovered-", dir_ / "b.txt.recovered",
                                           dir_ / "xa.txt.recovered", a + ".$n77"};
  for (const std::string& c : others) write_file(c, "other\n");
  const int held = ::open((a + ".$n77").c_str(), O_RDONLY);  // a live save's new text
  ASSERT_GE(held, 0);
  leftover_lock(held);

  const std::vector<RecoveryCopy> found = recovery_copies_of(text_state_.state(), a);
  std::vector<std::string> paths;
  for (const RecoveryCopy& c : found) paths.push_back(c.path);
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> want = copies;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(paths, want);
  for (const RecoveryCopy& c : found) EXPECT_EQ(c.size, 5) << c.path;
  const std::string notice = recovery_copies_notice(a, found);
  EXPECT_EQ(notice.rfind(a + " has copies of its text", 0), 0u) << notice;
  for (const char* n : {"a.txt.recovered: a recovery copy, written ", "a.txt.recovered-3: a recovery copy, written ",
                        "a.txt.$s123: the old text an interrupted save in place kept, written "})
    EXPECT_NE(notice.find(n), std::string::npos) << n << " in " << notice;
  EXPECT_TRUE(recovery_copies_notice(a, {}).empty());

  // In a directory: every recovery copy, each with its file.
  std::vector<std::pair<std::string, std::string>> listed;
  for (const auto& [c, file] : recovery_copies_in(dir_.path(), false)) listed.emplace_back(c.path, file);
  std::sort(listed.begin(), listed.end());
  const std::vector<std::pair<std::string, std::string>> want_listed = {{a + ".recovered", a},
                                                                        {a + ".recovered-3", a},
                                                                        {dir_ / "b.txt.recovered", dir_ / "b.txt"},
                                                                        {dir_ / "xa.txt.recovered", dir_ / "xa.txt"}};
  EXPECT_EQ(listed, want_listed);
  ::close(held);
  for (const std::string& c : copies) EXPECT_EQ(read_file(c), "then\n") << c;
  for (const std::string& c : others) EXPECT_EQ(read_file(c), "other\n") << c;
}

// A recovery copy is readable by no more people than its file; a text
// without a file only by the user, whatever the umask allows.
TEST_F(SaveTest, ARecoveryCopyIsNoMoreReadableThanItsFile) {
  const mode_t was = ::umask(022);
  for (const mode_t mode : {0600u, 0640u, 0644u}) {
    SCOPED_TRACE(mode);
    const std::string name = "m" + std::to_string(mode) + ".txt";
    BufferRec* b = load_text(name, "text\n");
    ASSERT_TRUE(b);
    ASSERT_EQ(0, ::chmod((dir_ / name).c_str(), mode));
    replace_line(b, 1, "secret");
    const std::string copy = recovery_write_buffer(ts(), b);
    ASSERT_EQ(copy, dir_ / name + ".recovered");
    struct stat st {};
    ASSERT_EQ(0, ::stat(copy.c_str(), &st));
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(read_file(copy), "secret\n");
  }
  ::umask(was);
}

}  // namespace
