// The file built-ins as byte code: file and directory operations (with
// "Access denied" from an unprivileged child), copies that never put the
// destination at risk, the spill directory and cache sizes, the load-state
// byte, dates and times on a set clock, delays, raw reads and writes on
// handles, host and domain names.
#include "macro/bi_file.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "macro/code_cache.h"
#include "macro/names.h"
#include "tests/macro/builtin_fixture.h"
#include "tests/support/headless/proc_fakes.h"
#include "tests/support/headless/text_ui_fakes.h"
#include "text/store_edit.h"

namespace {

using bitest::check;
using bitest::Out;
using bitest::Step;

// Exit status of a child that cannot reach the scratch directory.
constexpr int kCannotReach = 77;

// Built-ins are invoked via call(), which gives back raised, rc, value and the variables. check()
// compares a Step, read as mnemonic, arguments, raised code, rc and value.
class FileBi : public bitest::BufferBuiltinTest {
 protected:
  void SetUp() override {
    BufferBuiltinTest::SetUp();
    proctest::install();
    // The code cache limit is saved here and put back in TearDown, so tests that change it cannot
    // affect the tests after them.
    saved_cache_limit_ = cache_limit(interp_);
    // d_ ends in '/', so paths are built by appending the leaf name.
    d_ = dir_.path() + "/";
  }
  void TearDown() override {
    proctest::install();
    cache_set_limit(interp_, saved_cache_limit_);
    uitest::ui.flagged = false;
    BufferBuiltinTest::TearDown();
  }
  // Leaves of the scratch directory (temporary copies would show here).
  std::vector<std::string> leaves(const std::string& sub = "") {
    std::vector<std::string> out;
    if (DIR* dir = ::opendir((d_ + sub).c_str())) {
      while (dirent* e = ::readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.emplace_back(e->d_name);
      ::closedir(dir);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  int64_t saved_cache_limit_ = -1;
  bitest::ScratchDir dir_;
  std::string d_;
};

TEST_F(FileBi, FileAndDirectoryOperations) {
  bitest::write_file(dir_ / "gone.txt", "x");
  const std::string odd = d_ + "a b; touch injected";
  // path_length counts the directory part up to and including the last '/': "/a/b/" is 5, "c.txt"
  // is 0 and "a/" is 2. Surrounding spaces and double quotes are removed from names. A second
  // mkdir of the same name answers -38, and a second delete answers -2.
  const Step steps[] = {
      {"path_length", {"/a/b/c.txt"}, 0, "", "5"},
      {"path_length", {"c.txt"}, 0, "", "0"},
      {"path_length", {"a/"}, 0, "", "2"},
      {"file_mkdir", {"  " + d_ + "new  "}, 0, "0", ""},
      {"file_mkdir", {d_ + "new"}, 0, "-38", ""},
      // No shell: the name is made as it is.
      {"file_mkdir", {odd}, 0, "0", ""},
      {"file_mkdir", {"\"" + d_ + "quoted dir\""}, 0, "0", ""},
      {"file_rmdir", {d_ + "new"}, 0, "0", ""},
      {"file_rmdir", {d_ + "new"}, 0, "-3", ""},
      {"file_rmdir", {"\"" + d_ + "quoted dir/..\""}, 0, "-3", ""},
      {"file_delete", {" \"" + d_ + "gone.txt\" "}, 0, "0", ""},
      {"file_delete", {d_ + "gone.txt"}, 0, "-2", ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.mnemonic) + " " + (s.args.empty() ? "" : s.args[0]));
    check(s, call(s.mnemonic, s.args));
  }
  // The name with "; touch" was made as a single directory, and no file named injected exists in
  // either the scratch or the working directory.
  struct stat sb;
  EXPECT_EQ(::stat(odd.c_str(), &sb), 0);
  EXPECT_NE(::stat((d_ + "injected").c_str(), &sb), 0);
  EXPECT_NE(::stat("injected", &sb), 0);
  EXPECT_EQ(::stat((d_ + "quoted dir").c_str(), &sb), 0);
}

TEST_F(FileBi, AccessDeniedForAnUnprivilegedUser) {
  // A directory only its owner (root) may change.
  ::mkdir((dir_ / "locked").c_str(), 0755);
  bitest::write_file(dir_ / "locked/keep.txt", "keep");
  bitest::write_file(dir_ / "src.txt", "new text");
  const std::string locked = d_ + "locked/";
  // The lambda runs in a child without privileges. Each wrong answer sets its own bit (1 delete, 2
  // copy, 4 mkdir), so status 6, for example, means both copy and mkdir answered wrongly.
  const int status = bitest::as_nobody([&] {
    if (::access(locked.c_str(), X_OK) != 0) return kCannotReach;
    int bad = 0;
    if (call("file_delete", {locked + "keep.txt"}).rc != "-5") bad |= 1;
    if (call("copy_file", {d_ + "src.txt", locked + "keep.txt"}).rc != "-5") bad |= 2;
    if (call("file_mkdir", {locked + "sub"}).rc != "-38") bad |= 4;
    return bad;
  });
  // The child returns 77 only when it cannot enter the locked directory, and then there is nothing
  // to test.
  if (status == kCannotReach) GTEST_SKIP() << "the scratch directory is out of an unprivileged user's reach";
  EXPECT_EQ(status, 0);
  // All three refused calls leave keep.txt and its contents as they were, with no other file in
  // locked.
  EXPECT_EQ(bitest::read_file(locked + "keep.txt"), "keep");
  EXPECT_EQ(leaves("locked"), (std::vector<std::string>{"keep.txt"}));
}

TEST_F(FileBi, CopiesKeepModeAndTimeAndNeverLoseTheDestination) {
  // 100000 bytes cycling through a to z, so a copy that lost or reordered a chunk would not
  // compare equal.
  std::string big(100000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  bitest::write_file(dir_ / "src.txt", big, 0640);
  // Both access and modification time are set to 1000000000 seconds, so the copy's st_mtim can be
  // checked against that exact number.
  const struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};  // 2001
  ASSERT_EQ(::utimensat(AT_FDCWD, (d_ + "src.txt").c_str(), old_times, 0), 0);
  bitest::write_file(dir_ / "old.txt", "old contents");
  bitest::write_file(dir_ / "ro.txt", "read only", 0444);

  // A fresh copy, in chunks, with the source's mode and times.
  EXPECT_EQ(call("copy_file", {d_ + "src.txt", "  \"" + d_ + "dest.txt\"  "}).rc, "0");
  EXPECT_EQ(bitest::read_file(d_ + "dest.txt"), big);
  struct stat sb;
  ASSERT_EQ(::stat((d_ + "dest.txt").c_str(), &sb), 0);
  // 07777 masks out the file-type bits, leaving the permission bits to compare with the source's
  // 0640.
  EXPECT_EQ(sb.st_mode & 07777, 0640u);
  EXPECT_EQ(sb.st_mtim.tv_sec, 1000000000);
  // Over an existing file.
  EXPECT_EQ(call("copy_file", {d_ + "src.txt", d_ + "old.txt"}).rc, "0");
  EXPECT_EQ(bitest::read_file(d_ + "old.txt"), big);

  struct Refusal {
    std::string src, dest, rc;
  };
  // "*" stands for any non-zero rc. For every refusal the destination must read the same before
  // and after.
  const Refusal refusals[] = {
      // A read-only destination, even for the super-user.
      {d_ + "src.txt", d_ + "ro.txt", "-5"},
      {d_ + "missing.txt", d_ + "ro.txt", "-2"},
      {d_ + "missing.txt", d_ + "old.txt", "-2"},
      // A source that cannot be read to the end: the destination stays.
      {d_, d_ + "old.txt", "*"},
      {d_ + "src.txt", d_ + "nodir/x.txt", "*"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.src + " -> " + r.dest);
    // The contents are read before the copy so the comparison holds even for the missing.txt
    // cases.
    const std::string before = bitest::read_file(r.dest);
    Out o = call("copy_file", {r.src, r.dest});
    if (r.rc == "*") {
      EXPECT_NE(o.rc, "0");
    } else {
      EXPECT_EQ(o.rc, r.rc);
    }
    EXPECT_EQ(bitest::read_file(r.dest), before);
  }
  // No temporary copy is left behind.
  EXPECT_EQ(leaves(), (std::vector<std::string>{"dest.txt", "old.txt", "ro.txt", "src.txt"}));
  // A device is written into, never replaced; a directory is refused.
  EXPECT_EQ(call("copy_file", {d_ + "src.txt", "/dev/null"}).rc, "0");
  ASSERT_EQ(::stat("/dev/null", &sb), 0);
  EXPECT_TRUE(S_ISCHR(sb.st_mode));
  ::mkdir((dir_ / "adir").c_str(), 0755);
  // A directory as destination is refused with -5, and nothing is created inside it.
  EXPECT_EQ(call("copy_file", {d_ + "src.txt", d_ + "adir"}).rc, "-5");
  EXPECT_EQ(leaves("adir"), std::vector<std::string>{});
}

// A copy that fails part-way (the file-size limit stops its writes) leaves
// the destination as it was and no partial file behind.
TEST_F(FileBi, AFailedWriteLeavesTheDestination) {
  bitest::write_file(dir_ / "src.txt", std::string(100000, 's'));
  bitest::write_file(dir_ / "old.txt", "old contents");
  // Output is flushed before fork so that nothing buffered gets written a second time by the
  // child.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // 40000 bytes is less than the 100000-byte source, so the copy must fail partway through.
    const struct rlimit small = {40000, 40000};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(2);
    ::_exit(call("copy_file", {d_ + "src.txt", d_ + "old.txt"}).rc == "-34" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(bitest::read_file(d_ + "old.txt"), "old contents");
  // The parent then checks that old.txt is unchanged and that no temporary file is left.
  EXPECT_EQ(leaves(), (std::vector<std::string>{"old.txt", "src.txt"}));
}

TEST_F(FileBi, CopiesOntoLinksReplaceTheFileTheyName) {
  bitest::write_file(dir_ / "src.txt", "new");
  bitest::write_file(dir_ / "real.txt", "old");
  ::symlink("real.txt", (dir_ / "link.txt").c_str());
  ::symlink((d_ + "link.txt").c_str(), (dir_ / "chain.txt").c_str());
  ::symlink("later.txt", (dir_ / "dangling.txt").c_str());
  ::symlink("loop2", (dir_ / "loop1").c_str());
  ::symlink("loop1", (dir_ / "loop2").c_str());
  // chain.txt leads through link.txt to real.txt, and the copy writes to real.txt.
  EXPECT_EQ(call("copy_file", {d_ + "src.txt", d_ + "chain.txt"}).rc, "0");
  EXPECT_EQ(bitest::read_file(d_ + "real.txt"), "new");
  // A link whose target does not exist yet gets that target, later.txt, created.
  EXPECT_EQ(call("copy_file", {d_ + "src.txt", d_ + "dangling.txt"}).rc, "0");
  EXPECT_EQ(bitest::read_file(d_ + "later.txt"), "new");
  // A loop of two links has no file at its end, and copy_file answers -32.
  EXPECT_EQ(call("copy_file", {d_ + "src.txt", d_ + "loop1"}).rc, "-32");
  struct stat sb;
  // Each link must still be a link afterwards: lstat is used so the link itself is examined, not
  // what it points to.
  for (const char* link : {"link.txt", "chain.txt", "dangling.txt", "loop1"}) {
    ASSERT_EQ(::lstat((dir_ / link).c_str(), &sb), 0) << link;
    EXPECT_TRUE(S_ISLNK(sb.st_mode)) << link;
  }
}

// A clock set by the test.
SysTime fake_now{};
// The year is stored less 1900. ms counts milliseconds within the minute, so 9500 is 9 seconds and
// 500 ms.
void set_clock(int year, int month, int day, int hour, int minute, int ms) {
  fake_now = SysTime{static_cast<uint16_t>(year - 1900),
                     static_cast<uint16_t>(month),
                     static_cast<uint16_t>(day),
                     static_cast<uint16_t>(hour),
                     static_cast<uint16_t>(minute),
                     static_cast<uint16_t>(ms),
                     0};
}

TEST_F(FileBi, DatesAndTimesOfASetClock) {
  // Every date and time built-in in this test reads the time from fake_now via this hook.
  interp_.file_bi.clock = [](SysTime* out) { *out = fake_now; };
  struct Case {
    int y, mo, d, h, mi, ms;
    const char* mnemonic;
    std::vector<std::string> args;
    ErrorCode raised;
    const char* want;
  };
  // date prints the year less 1900, so 1996 shows as 96 and 2025 as 125. "B" gives milliseconds
  // since midnight: 13:07 with 9500 ms is (13·3600 + 7·60 + 9)·1000 + 500 = 47229500. One option
  // at most is allowed; "X", or a second option, raises ERR_INVALID_ARGUMENT.
  const Case cases[] = {
      {1996, 3, 9, 0, 0, 0, "date", {}, 0, "3/9/96"},
      {2025, 12, 31, 0, 0, 0, "date", {"ignored"}, 0, "12/31/125"},
      {1996, 3, 9, 0, 5, 0, "time", {}, 0, "12:05am"},
      {1996, 3, 9, 12, 0, 0, "time", {"t"}, 0, "12:00pm"},
      {1996, 3, 9, 13, 7, 9500, "time", {"T"}, 0, "1:07pm"},
      {1996, 3, 9, 13, 7, 9500, "time", {"M"}, 0, "13:07:09"},
      {1996, 3, 9, 13, 7, 9500, "time", {" m "}, 0, "13:07:09"},
      {1996, 3, 9, 13, 7, 9500, "time", {"B"}, 0, "47229500"},
      {1996, 3, 9, 23, 59, 59999, "time", {"B"}, 0, "86399999"},
      {1996, 3, 9, 13, 7, 9500, "time", {""}, 0, "1:07pm"},
      {1996, 3, 9, 13, 7, 9500, "time", {"X"}, ERR_INVALID_ARGUMENT, ""},
      {1996, 3, 9, 13, 7, 9500, "time", {"T", "M"}, ERR_INVALID_ARGUMENT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mnemonic) + " " + c.want);
    set_clock(c.y, c.mo, c.d, c.h, c.mi, c.ms);
    Out o = call(c.mnemonic, c.args);
    EXPECT_EQ(o.raised, c.raised);
    EXPECT_EQ(o.value, c.want);
  }
}

TEST_F(FileBi, FileDateIsASortableKey) {
  bitest::write_file(dir_ / "dated.txt", "x");
  struct tm tm {};
  tm.tm_year = 96;
  tm.tm_mon = 2;
  tm.tm_mday = 9;
  tm.tm_hour = 13;
  tm.tm_min = 7;
  tm.tm_sec = 9;
  // tm_isdst -1 has mktime work out daylight saving for itself, so the local time read back is
  // 13:07:09.
  tm.tm_isdst = -1;
  const struct timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (d_ + "dated.txt").c_str(), times, 0), 0);
  // The key is year, month, day, hour, minute, second and milliseconds, each at fixed width, so
  // sorting the text sorts by time. A missing option, an empty one or "C" gives -3015, and a
  // missing file gives -2.
  const Step steps[] = {
      {"file_date", {d_ + "dated.txt", "B"}, 0, "0", "19960309130709000"},
      {"file_date", {d_ + "dated.txt", " b "}, 0, "0", "19960309130709000"},
      {"file_date", {d_ + "missing.txt", "B"}, 0, "-2", ""},
      {"file_date", {d_ + "dated.txt"}, ERR_INVALID_ARGUMENT, "-3015", ""},
      {"file_date", {d_ + "dated.txt", ""}, ERR_INVALID_ARGUMENT, "-3015", ""},
      {"file_date", {d_ + "dated.txt", "C"}, ERR_INVALID_ARGUMENT, "-3015", ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.args.size() > 1 ? s.args[1] : "no option");
    check(s, call(s.mnemonic, s.args));
  }
  // The fields are milliseconds within the minute, then minute, hour, day, month and year, so 9500
  // becomes seconds 09 and ms 500 in the key.
  FileTime ft{9500, 7, 13, 9, 3, 1996};
  LStrBuf<40> key;
  datetime_key_text(key, key.cap, ft);
  EXPECT_EQ(key.view(), "19960309130709500");
}

TEST_F(FileBi, SpillDirectoryFollowsTheSettingUntilTheSpillFileExists) {
  ::mkdir((dir_ / "spill").c_str(), 0755);
  // The setting starts out empty. A given directory is trimmed and gets a trailing '/'. 255
  // characters, or two arguments, are refused with -3015.
  const Step steps[] = {
      {"spill_dir", {}, 0, "", ""},
      {"spill_dir", {"  " + d_ + "spill  "}, 0, "", d_ + "spill/"},
      {"spill_dir", {}, 0, "", d_ + "spill/"},
      {"spill_dir", {std::string(255, 'x')}, ERR_INVALID_ARGUMENT, "-3015", ""},
      {"spill_dir", {"a", "b"}, ERR_INVALID_ARGUMENT, "-3015", ""},
  };
  for (const Step& s : steps) check(s, call(s.mnemonic, s.args));
  EXPECT_EQ(store_spill_dir(ts().store), d_ + "spill/");
  // With room for three pages, new text pushes pages out into the spill file.
  int32_t kb = 20, limit = 0;
  ASSERT_EQ(store_set_page_limit(ts().store, kb, limit), 0);
  open("one\n");
  const std::string line(200, 'x');
  for (int i = 0; i < 400; ++i) ASSERT_EQ(line_insert_text(ts(), line.data(), 200, view_, buf_), 0);
  ASSERT_FALSE(store_spill_path(ts().store).empty());
  // rfind with position 0 matches only at the start, which makes this a starts-with check on the
  // spill path.
  EXPECT_EQ(store_spill_path(ts().store).rfind(d_ + "spill/$zvx.", 0), 0u) << store_spill_path(ts().store);
  // The setting still changes; the store keeps its file where it is.
  EXPECT_EQ(call("spill_dir", {"/var/tmp"}).value, "/var/tmp/");
  EXPECT_EQ(store_spill_dir(ts().store), d_ + "spill/");
  EXPECT_EQ(call("spill_dir", {""}).value, "");
}

TEST_F(FileBi, CacheSizesSetTheStoreAndTheCodeCache) {
  cache_set_limit(interp_, -1);  // the code cache in use, without a limit
  // The answer is the store size in KB followed by the code cache size in KB; -1 as the store size
  // comes with no page limit.
  EXPECT_EQ(call("cache_size", {}).value, "-1 200");
  Out o = call("cache_size", {"2000 40000"});
  int32_t kb = 0, code = 0;
  ASSERT_EQ(std::sscanf(o.value.c_str(), "%d %d", &kb, &code), 2) << o.value;
  // Whole pages near 2000 KB; the code cache at its 150 KB floor.
  EXPECT_NEAR(kb, 2000, store_alloc_size(ts().store) / 1024 + 1);
  // The 64-bit product keeps the page limit times the allocation size from overflowing before the
  // division by 1024.
  EXPECT_EQ(kb, static_cast<int32_t>(static_cast<int64_t>(store_page_limit(ts().store)) * store_alloc_size(ts().store) /
                                     1024));
  EXPECT_EQ(code, 150);
  EXPECT_EQ(cache_limit(interp_), 150 * 1024);
  // After a raised refusal the value stays what the earlier call reported. "40000", " 32767 -7 99"
  // and "-1 300" show which answers those inputs get, and text that is not a number raises -3009.
  const Step steps[] = {
      // Too small for the store: raised, and nothing changes.
      {"cache_size", {"1 500"}, ERR_NOT_ENOUGH_MEMORY, "-2029", o.value},
      {"cache_size", {}, 0, "", o.value},
      {"cache_size", {"40000"}, 0, "", "-1 150"},
      {"cache_size", {"-1 300"}, 0, "", "-1 300"},
      {"cache_size", {" 32767   -7 99"}, 0, "", "-1 150"},
      {"cache_size", {"abc"}, ERR_INVALID_NUMBER_ARGUMENT, "-3009", ""},
      {"cache_size", {"-1 1e3"}, ERR_INVALID_NUMBER_ARGUMENT, "-3009", ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.args.empty() ? "" : s.args[0]);
    check(s, call(s.mnemonic, s.args));
  }
  EXPECT_EQ(store_page_limit(ts().store), -1);
  // A new limit drops what no longer fits at once.
  ASSERT_EQ(name_pool_init(interp_), 0);
  NameEntry e;
  e.flags = NF_EVENT_TABLE;
  const int32_t table = name_insert(interp_, "big-table", e);
  ASSERT_GT(table, 0);
  // A 200 KB block fits a 1000 KB limit but not one of 150 KB (153600 bytes), so only the second
  // call drops it.
  constexpr uint32_t kBig = 200 * 1024;
  cache_register(interp_, static_cast<uint32_t>(table), static_cast<uint8_t*>(std::malloc(kBig)), 4096, kBig, 0,
                 NS_RESIDENT);
  EXPECT_EQ(call("cache_size", {"-1 1000"}).value, "-1 1000");
  EXPECT_NE(name_block(interp_, static_cast<uint32_t>(table)), nullptr);
  EXPECT_EQ(call("cache_size", {"-1 150"}).value, "-1 150");
  EXPECT_EQ(name_block(interp_, static_cast<uint32_t>(table)), nullptr);
  ASSERT_EQ(name_pool_init(interp_), 0);
  // An inactive code cache keeps its state; the setting still changes.
  cache_set_limit(interp_, 0);
  EXPECT_EQ(call("cache_size", {"-1 400"}).value, "-1 400");
  EXPECT_EQ(cache_limit(interp_), 0);
}

TEST_F(FileBi, LoadStateByteOfTheCurrentBuffer) {
  // Before any buffer is open there is no current buffer, so the call raises
  // ERR_NOT_ALLOWED_ON_OBJECT.
  EXPECT_EQ(call("buf_page_loaded_flag", {}).raised, ERR_NOT_ALLOWED_ON_OBJECT);
  open("text\n");
  const Step steps[] = {
      {"buf_page_loaded_flag", {"5"}, 0, "", "5"},
      {"buf_page_loaded_flag", {}, 0, "", "5"},
      {"buf_page_loaded_flag", {"0"}, 0, "", "0"},
      {"buf_page_loaded_flag", {"x"}, ERR_INVALID_NUMBER_ARGUMENT, "-3009", ""},
      {"buf_page_loaded_flag", {"1", "2"}, ERR_INVALID_ARGUMENT, "-3015", ""},
  };
  for (const Step& s : steps) check(s, call(s.mnemonic, s.args));
  // The last setting in the table, "0", is the one stored in the buffer's load_state byte.
  EXPECT_EQ(buf_->load_state, 0);
}

TEST_F(FileBi, RawReadsAndWritesOnHandles) {
  bitest::write_file(dir_ / "raw.bin", std::string(3000, 'r'));
  const int fd = ::open((d_ + "raw.bin").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string h = std::to_string(fd);
  // "hello" is written at offset 0, and the seek back to 0 makes the first read start at that
  // text.
  EXPECT_EQ(call("file_write", {h, "hello"}).value, "5");
  ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
  struct Case {
    std::vector<std::string> args;
    ErrorCode raised;
    const char* count;
    std::string bytes;
  };
  // Reads go on from the last position: after "hel", the request for 5000 is capped at 1024 bytes,
  // "lo" and 1022 r's. A count of 0 or -4, or handle -1, reads nothing and answers "0". The bytes
  // read come back in the first variable.
  const Case cases[] = {
      {{h, "3"}, 0, "3", "hel"}, {{h, "0"}, 0, "0", ""},
      {{h, "-4"}, 0, "0", ""},   {{h, "5000"}, 0, "1024", "lo" + std::string(1022, 'r')},  // at most 1024
      {{"-1", "5"}, 0, "0", ""}, {{"x", "5"}, ERR_INVALID_NUMBER_ARGUMENT, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    Out o = call("file_read", c.args);
    EXPECT_EQ(o.raised, c.raised);
    EXPECT_EQ(o.value, c.count);
    ASSERT_EQ(o.vars.size(), 1u);
    EXPECT_EQ(o.vars[0], c.bytes);
  }
  EXPECT_EQ(call("file_write", {"-1", "x"}).value, "-34");
  EXPECT_EQ(call("file_write", {"q", "x"}).raised, ERR_INVALID_NUMBER_ARGUMENT);
  ::close(fd);
  // The file begins with "hello" from the write, then the r's that were there before.
  EXPECT_EQ(bitest::read_file(d_ + "raw.bin").substr(0, 6), "hellor");
}

TEST_F(FileBi, HostAndDomainNames) {
  // The buffers are zeroed and larger than the 1024 bytes passed, so each name stays terminated
  // even when it fills 1024 bytes.
  char host[1100] = {}, domain[1100] = {};
  ASSERT_EQ(::gethostname(host, 1024), 0);
  ASSERT_EQ(::getdomainname(domain, 1024), 0);
  EXPECT_EQ(call("hostname", {}).value, host);
  EXPECT_EQ(call("domainname", {}).value, domain);
}

struct DelayLog {
  static inline std::vector<std::pair<int32_t, bool>> calls;
  static inline bool pending = false;
  // Records each wait's time and whether input may end it; input() tells delay whether input is
  // already waiting.
  static void delay(int32_t t, bool k) { calls.emplace_back(t, k); }
  static bool input() { return pending; }
};

TEST_F(FileBi, DelaysHandTheirOptionToTheWait) {
  proctest::proc = {DelayLog::delay, DelayLog::input};
  DelayLog::calls.clear();
  DelayLog::pending = false;
  EXPECT_EQ(call("delay", {"50"}).raised, 0);
  EXPECT_EQ(call("delay", {"-1", "k"}).raised, 0);
  DelayLog::pending = true;
  // With input pending, the K form returns without calling the wait at all, so the recorded list
  // has only three entries.
  EXPECT_EQ(call("delay", {"50", "K"}).raised, 0);  // input waits: back at once
  EXPECT_EQ(call("delay", {"7"}).raised, 0);
  EXPECT_EQ(DelayLog::calls, (std::vector<std::pair<int32_t, bool>>{{50, false}, {-1, true}, {7, false}}));
  EXPECT_EQ(call("delay", {"x"}).raised, ERR_INVALID_NUMBER_ARGUMENT);
  EXPECT_EQ(call("delay", {"5", "Q"}).raised, ERR_INVALID_ARGUMENT);
  EXPECT_EQ(call("delay", {}).raised, ERR_INVALID_ARGUMENT);
  EXPECT_EQ(DelayLog::calls.size(), 3u);

  // The plain wait sleeps its time, and the break key ends even an endless one.
  proctest::install();
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(call("delay", {"3"}).raised, 0);
  // With the real wait, a delay of 3 takes at least 30 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(30));
  // With the break key down, even the endless wait of -1 returns.
  uitest::ui.key_down = true;  // seen when the wait looks at the keyboard
  EXPECT_EQ(call("delay", {"-1"}).raised, 0);
  uitest::ui.key_down = false;
}

}  // namespace
