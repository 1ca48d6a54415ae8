// Another program changes the file while a save runs. At a chosen call of
// the file-operation seam (the n-th read, copy, write, sync or rename) the
// other program appends to the file, truncates it, overwrites bytes in place
// or renames a new file over it, and the save goes on. Afterwards the file is
// one whole version, the other program's or the buffer's, never a mix; a
// failed save says so and leaves the buffer modified, and nothing is left
// behind. (The save once skipped the text it could no longer read and put
// the fragment in place of the file, reporting success.)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "save_fixture.h"
#include "text/source_check.h"

namespace {

using fstest::read_file;
using fstest::write_file;
using savetest::SaveTest;

// KeepTime: overwrites in place and puts the modification time back, so
// that only the bytes themselves show the change.
enum class Change { Append, Truncate, Overwrite, Replace, KeepTime };
constexpr Change kChanges[] = {Change::Append, Change::Truncate, Change::Overwrite, Change::Replace};
const char* change_name(Change c) {
  static const char* const kNames[] = {"append", "truncate", "overwrite", "replace", "overwrite keeping the time"};
  return kNames[static_cast<int>(c)];
}

// Where an overwrite keeping the time lands, by the aligned chunks the
// buffer's sums are kept in: the end of the first chunk (read with the file's
// first page, behind the top-of-file line), a chunk in the middle, and the
// last chunk, which the file's end cuts short.
enum class Place { FirstChunk, Middle, LastChunk };
constexpr Place kPlaces[] = {Place::FirstChunk, Place::Middle, Place::LastChunk};
const char* place_name(Place p) {
  static const char* const kNames[] = {"in the first chunk", "in the middle", "in the last, partial chunk"};
  return kNames[static_cast<int>(p)];
}
int64_t place_offset(Place p, int64_t size, int64_t len) {
  switch (p) {
    case Place::FirstChunk:
      return kSourceSumChunk - len - 16;
    case Place::Middle:
      return size / 2;
    case Place::LastChunk:
      return size - len - 16;
  }
  return 0;
}

// The other program's change, made through descriptors and names of its
// own as another process makes it: nothing these steps use tells one
// process from another. (A fork of this process per change cost more than
// the save it raced under the sanitizer: every page of the parent's heap
// copied into page tables and faulted again after the child ended.)
void other_program(const std::string& path, Change c, Place place = Place::Middle) {
  bool ok = false;
  switch (c) {
    case Change::Append: {  // through a descriptor of its own, as a logger does
      const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      const char line[] = "a line appended by another program\n";
      ok = fd >= 0 && ::write(fd, line, sizeof line - 1) == static_cast<ssize_t>(sizeof line - 1);
      ok = fd >= 0 && ::close(fd) == 0 && ok;
      break;
    }
    case Change::Truncate:  // as a log rotation that copies and truncates
      ok = ::truncate(path.c_str(), 0) == 0;
      break;
    case Change::Overwrite: {  // the same size, other bytes in the middle
      const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      struct stat st;
      const std::string xs(64, 'X');
      ok = fd >= 0 && ::fstat(fd, &st) == 0 &&
           ::pwrite(fd, xs.data(), xs.size(), st.st_size / 2) == static_cast<ssize_t>(xs.size());
      ok = fd >= 0 && ::close(fd) == 0 && ok;
      break;
    }
    case Change::KeepTime: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      struct stat st;
      const std::string xs(64, 'X');
      ok = fd >= 0 && ::fstat(fd, &st) == 0 &&
           ::pwrite(fd, xs.data(), xs.size(), place_offset(place, st.st_size, 64)) == static_cast<ssize_t>(xs.size());
      const struct timespec t[2] = {{0, UTIME_OMIT}, st.st_mtim};
      ok = ok && ::futimens(fd, t) == 0;
      ok = fd >= 0 && ::close(fd) == 0 && ok;
      break;
    }
    case Change::Replace: {
      const std::string tmp = path + ".new";
      const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const char text[] = "a new file put in place by another program\n";
      ok = fd >= 0 && ::write(fd, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1) && ::close(fd) == 0 &&
           ::rename(tmp.c_str(), path.c_str()) == 0;
      break;
    }
  }
  ASSERT_TRUE(ok) << "the other program failed";
}

// Where in the save the other program runs: before the n-th call of a kind.
enum class Call { Read, Copy, Write, Sync, Rename };
constexpr Call kCalls[] = {Call::Read, Call::Copy, Call::Write, Call::Sync, Call::Rename};
const char* call_name(Call c) {
  static const char* const kNames[] = {"read", "copy", "write", "sync", "rename"};
  return kNames[static_cast<int>(c)];
}

struct Race {
  Call at = Call::Read;
  int countdown = 0;
  Change change = Change::Append;
  Place place = Place::Middle;
  std::string path;
  bool fired = false;  // the other program ran
  std::string theirs;  // the file as the other program left it
};
Race race;

void before(Call c) {
  if (race.countdown <= 0 || c != race.at || --race.countdown != 0) return;
  other_program(race.path, race.change, race.place);
  race.fired = true;
  race.theirs = read_file(race.path);
}

ssize_t race_pread(int fd, void* b, size_t n, int64_t off) {
  before(Call::Read);
  return file_io_system.pread(fd, b, n, off);
}
ssize_t race_copy(int in, int64_t* off, int out, size_t n) {
  before(Call::Copy);
  return file_io_system.copy_range(in, off, out, n);
}
// Once a save opens the file itself to write into it, nothing orders two
// writers of one file: the other program runs only before that.
int race_open(const char* path, int flags, mode_t mode) {
  if ((flags & O_ACCMODE) != O_RDONLY && race.path == path) race.countdown = 0;
  return file_io_system.open(path, flags, mode);
}
ssize_t race_write(int fd, const void* b, size_t n) {
  before(Call::Write);
  return file_io_system.write(fd, b, n);
}
// The saves flush their files to disk only where the other program runs at
// the flush: every program sees the same file either way, and the hundreds
// of saves here otherwise spent most of their time waiting on the disk.
int race_fsync(int fd) {
  before(Call::Sync);
  return file_io_system.fsync(fd);
}
// Once the new text is in place the save is over: a change after that is
// the other program's edit of the saved file.
int race_rename(const char* from, const char* to) {
  before(Call::Rename);
  const int r = file_io_system.rename(from, to);
  if (r == 0 && race.path == to) race.countdown = 0;
  return r;
}

bool g_race_answer = false;  // the answer to "the file changed on disk: save anyway?"
bool race_answer(const char*) { return g_race_answer; }

struct Mode {
  const char* what;
  const char* opt;
  bool crlf = false;
  bool in_place = false;   // the save-direct option
  bool hard_link = false;  // a second name makes the save go in place
};
const Mode kModes[] = {{"default save", ""},
                       {"kernel copy (-S)", "-S"},
                       {"CR LF", "", true},
                       {"save-direct", "", false, true},
                       {"hard link", "+O", false, false, true}};

class SaveRaceTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    store_shutdown(ts().store);
    int32_t kb = 256;  // fewer pages than the file needs: clean pages are dropped and read again
    ASSERT_EQ(0, store_init(ts().store, kb, dir_.path(), 20));
    uitest::ui.changed_answer = race_answer;
    g_race_answer = false;
  }
  void TearDown() override {
    race = Race{};
    SaveTest::TearDown();
  }
  // The save's file operations go through the race's wrappers.
  static void race_through(FileIo& io) {
    io.ops.open = race_open;
    io.ops.pread = race_pread;
    io.ops.copy_range = race_copy;
    io.ops.write = race_write;
    io.ops.fsync = race_fsync;
    io.ops.rename = race_rename;
  }
  // A little over a megabyte, so that a save reads and copies the unread
  // text in several runs and pages.
  static std::string text(const char* eol) {
    std::string s;
    for (int i = 0; s.size() < (1200u << 10); ++i) s += "row " + std::to_string(i) + " of the file" + eol;
    return s;
  }
  // Writes the file, dated an hour back so that any change gives it a new time.
  static void make_file(const std::string& path, const std::string& s) {
    write_file(path, s);
    struct timespec t[2];
    ::clock_gettime(CLOCK_REALTIME, &t[0]);
    t[0].tv_sec -= 3600;
    t[1] = t[0];
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), t, 0));
  }
};

TEST_F(SaveRaceTest, FileIsOneWholeVersionWheneverAnotherProgramChangesIt) {
  int refused = 0;
  for (const Mode& m : kModes) {
    const char* eol = m.crlf ? "\r\n" : "\n";
    const std::string original = text(eol);
    std::string ours = original;
    ours.replace(0, ours.find(eol), "an edited first line");
    for (Change change : kChanges) {
      for (Call call : kCalls) {
        bool done = false;  // a save ran to its end before the call came
        for (int n = 1; !done && n < 1000; n += n < 4 ? 1 : n / 2) {
          SCOPED_TRACE(std::string(m.what) + ", " + change_name(change) + " before " + call_name(call) + " " +
                       std::to_string(n));
          fstest::TempDir d;
          const std::string path = d / "f";
          make_file(path, original);
          if (m.hard_link) {
            ASSERT_EQ(0, ::link(path.c_str(), (d / "g").c_str()));
          }
          const auto files = fstest::listing(d.path());
          BufferRec* b = load(path);
          ASSERT_NE(nullptr, b);
          replace_line(b, 1, "an edited first line");

          race = Race{};
          race.at = call;
          race.countdown = n;
          race.change = change;
          race.path = path;
          race_through(base_.io);
          ts().save.in_place = m.in_place;
          ts().save.sync = call == Call::Sync;  // see race_fsync
          g_race_answer = false;
          const ErrorCode rc = buf_save_buffer(ts(), b, m.opt);
          base_.io = FileIo{};  // the system's operations again
          const std::string now = read_file(path);
          if (!race.fired) {
            ASSERT_EQ(0, rc);
            EXPECT_TRUE(now == ours);
            done = true;
          } else if (rc == 0) {
            // Only a change right before the rename comes too late to be
            // seen; the save's text then replaces theirs whole.
            EXPECT_TRUE(call == Call::Rename && !m.in_place && !m.hard_link) << "saved over an unseen change";
            EXPECT_TRUE(now == ours) << "a mix of " << now.size() << " bytes reported as saved";
            EXPECT_EQ(0, b->modified);
          } else {
            ++refused;
            EXPECT_TRUE(rc == ERR_SOURCE_CHANGED || rc == ERR_COMMAND_CANCELLED) << rc;
            EXPECT_TRUE(now == race.theirs) << "the file holds " << now.size() << " bytes, neither version";
            EXPECT_EQ(1, b->modified);
            EXPECT_EQ(files, fstest::listing(d.path())) << "files left behind";

            // "Save anyway": the whole text, or nothing when part of it
            // was only in the file the other program changed.
            g_race_answer = true;
            const ErrorCode again = buf_save_buffer(ts(), b, m.opt);
            const std::string after = read_file(path);
            if (again == 0) {
              EXPECT_TRUE(after == ours) << "saved anyway as " << after.size() << " bytes";
            } else {
              EXPECT_EQ(ERR_SOURCE_CHANGED, again);
              EXPECT_TRUE(after == race.theirs);
              EXPECT_EQ(1, b->modified);
            }
            // The file it opened is still whole after a rename over its name.
            if (change == Change::Replace && !m.in_place && !m.hard_link) {
              EXPECT_EQ(0, again);
            }
          }
          ts().save.in_place = false;
          store_close_buffer(ts(), b);
          buf_free(ts(), b);
        }
        EXPECT_TRUE(done);
      }
    }
  }
  EXPECT_GT(refused, 0);
}

// The text was read once (the user went through it, from the top or from
// the bottom up, when every page is read on its own), so the save copies
// text it showed before. Another program overwrites bytes in place and puts
// the modification time back: the stamp is the same, only the bytes differ.
// The save must see it wherever the bytes are, in every way of saving, and
// never put their bytes inside ours.
TEST_F(SaveRaceTest, BytesChangedUnderAnUnchangedStampAreSeen) {
  int refused = 0;
  // A second hard link goes in place as save-direct does.
  for (const Mode& m : {kModes[0], kModes[1], kModes[2], kModes[3]}) {
    const char* eol = m.crlf ? "\r\n" : "\n";
    std::string original = text(eol);
    while (static_cast<int64_t>(original.size()) % kSourceSumChunk < 1000)
      original += std::string("a line past the last whole chunk") + eol;
    ASSERT_GT(static_cast<int64_t>(original.size()) % kSourceSumChunk, 128) << "the last chunk must be partial";
    ASSERT_LT(static_cast<int64_t>(original.find(eol)), kSourceSumChunk - 128) << "the first line is edited";
    std::string ours = original;
    ours.replace(0, ours.find(eol), "an edited first line");
    for (Place place : kPlaces) {
      for (Call call : {Call::Read, Call::Copy, Call::Write}) {
        for (bool upwards : {false, true}) {
          bool done = false;
          for (int n = 1; !done && n < 1000; n += n < 4 ? 1 : n / 2) {
            SCOPED_TRACE(std::string(m.what) + ", " + place_name(place) + (upwards ? ", read upwards" : "") +
                         ", before " + call_name(call) + " " + std::to_string(n));
            fstest::TempDir d;
            const std::string path = d / "f";
            make_file(path, original);
            const auto files = fstest::listing(d.path());
            BufferRec* b = load(path);
            ASSERT_NE(nullptr, b);
            std::vector<int32_t> blocks;
            for (int32_t x = b->first_block; x >= 0; x = store_block(ts().store, x).next) blocks.push_back(x);
            if (upwards) std::reverse(blocks.begin(), blocks.end());
            for (int32_t x : blocks) {
              Page* p = nullptr;
              ASSERT_EQ(0, store_get_page_counted(ts(), p, x, b));
            }
            replace_line(b, 1, "an edited first line");

            race = Race{};
            race.at = call;
            race.countdown = n;
            race.change = Change::KeepTime;
            race.place = place;
            race.path = path;
            FileIo& io = base_.io;
            io.ops.open = race_open;
            io.ops.pread = race_pread;
            io.ops.copy_range = race_copy;
            io.ops.write = race_write;
            ts().save.in_place = m.in_place;
            ts().save.sync = false;  // no race at the flush here (race_fsync)
            uitest::ui.touched_asked = 0;
            uitest::ui.changed_asked = 0;
            const ErrorCode rc = buf_save_buffer(ts(), b, m.opt);
            ts().save.in_place = false;
            base_.io = FileIo{};  // the system's operations again
            const std::string now = read_file(path);
            if (!race.fired) {
              ASSERT_EQ(0, rc);
              EXPECT_TRUE(now == ours);
              done = true;
            } else if (rc == 0) {
              // Their change came after the save had all of its text, or fell
              // in text the save wrote from the buffer's own pages.
              EXPECT_TRUE(now == ours) << "a mix of " << now.size() << " bytes reported as saved";
            } else {
              ++refused;
              // Or the user was asked before their change was written over
              // (in place, of the touched text; and before the new text takes
              // the file's place, of the file whose change time moved), and
              // said no.
              EXPECT_TRUE(rc == ERR_SOURCE_CHANGED ||
                          (rc == ERR_COMMAND_CANCELLED && m.in_place && uitest::ui.touched_asked == 1) ||
                          (rc == ERR_COMMAND_CANCELLED && uitest::ui.changed_asked == 1))
                  << rc;
              EXPECT_TRUE(now == race.theirs) << "the file holds neither version";
              EXPECT_EQ(1, b->modified);
              EXPECT_EQ(files, fstest::listing(d.path())) << "files left behind";
            }
            store_close_buffer(ts(), b);
            buf_free(ts(), b);
          }
          EXPECT_TRUE(done);
        }
      }
    }
  }
  EXPECT_GT(refused, 0);
}

// Text the buffer never read has no sums: another program's overwrite there
// that puts the modification time back is told only by the change time,
// which no program can put back. Before the save or at any call of it, the
// save must not put their bytes among ours unasked: the user is asked, "no"
// leaves their file and the buffer modified, "yes" saves the buffer's edit
// over what the file holds now. Only a change after the last look, right
// before the final rename, comes too late; the buffer's text then replaces
// theirs whole.
TEST_F(SaveRaceTest, TextNeverReadChangedUnderAnUnchangedTimeIsNotSavedUnasked) {
  static int asked;
  int refused = 0;
  for (const Mode& m : kModes) {
    const char* eol = m.crlf ? "\r\n" : "\n";
    std::string original = text(eol);
    while (static_cast<int64_t>(original.size()) % kSourceSumChunk < 1000)
      original += std::string("a line past the last whole chunk") + eol;
    std::string ours = original;
    ours.replace(0, ours.find(eol), "an edited first line");
    for (Place place : {Place::Middle, Place::LastChunk}) {
      // The save's own calls, and (countdown 0) the time between the edit and the save.
      for (Call call : {Call::Read, Call::Copy, Call::Write, Call::Sync, Call::Rename}) {
        bool done = false;
        for (int n = call == Call::Read ? 0 : 1; !done && n < 1000; n += n < 4 ? 1 : n / 2) {
          for (bool yes : {false, true}) {
            SCOPED_TRACE(std::string(m.what) + ", " + place_name(place) + ", before " +
                         (n == 0 ? std::string("the save") : call_name(call) + std::string(" ") + std::to_string(n)) +
                         (yes ? ", answered yes" : ", answered no"));
            fstest::TempDir d;
            const std::string path = d / "f";
            make_file(path, original);
            if (m.hard_link) {
              ASSERT_EQ(0, ::link(path.c_str(), (d / "g").c_str()));
            }
            const auto files = fstest::listing(d.path());
            BufferRec* b = load(path);
            ASSERT_NE(nullptr, b);
            replace_line(b, 1, "an edited first line");

            race = Race{};
            race.change = Change::KeepTime;
            race.place = place;
            race.path = path;
            if (n == 0) {
              other_program(path, race.change, place);
              race.fired = true;
              race.theirs = read_file(path);
            } else {
              race.at = call;
              race.countdown = n;
            }
            race_through(base_.io);
            ts().save.in_place = m.in_place;
            ts().save.sync = call == Call::Sync;  // see race_fsync
            asked = 0;
            uitest::ui.touched_answer =
                yes ? +[](const char*) { return ++asked, true; } : +[](const char*) { return ++asked, false; };
            // Right before the first write, the file's own change time moved:
            // the file changed on disk, asked the same way.
            uitest::ui.changed_answer = uitest::ui.touched_answer;
            const ErrorCode rc = buf_save_buffer(ts(), b, m.opt);
            ts().save.in_place = false;
            base_.io = FileIo{};  // the system's operations again
            const std::string now = read_file(path);
            std::string merged = race.theirs;  // their file with the buffer's edit
            if (race.fired) merged.replace(0, merged.find(eol), "an edited first line");
            if (!race.fired) {
              ASSERT_EQ(0, rc);
              EXPECT_TRUE(now == ours);
              EXPECT_EQ(0, asked) << "asked about the save's own links and renames";
              done = true;
            } else if (asked == 0) {
              EXPECT_EQ(0, rc);
              EXPECT_TRUE(call == Call::Rename && n > 0 && !m.in_place && !m.hard_link)
                  << "saved over an unseen change";
              EXPECT_TRUE(now == ours) << "a mix of " << now.size() << " bytes reported as saved";
            } else if (!yes) {
              ++refused;
              EXPECT_EQ(ERR_COMMAND_CANCELLED, rc);
              EXPECT_TRUE(now == race.theirs) << "the file holds " << now.size() << " bytes, neither version";
              EXPECT_EQ(1, b->modified);
              EXPECT_EQ(files, fstest::listing(d.path())) << "files left behind";
            } else {
              // The buffer's edit over what the file holds now, or, when the
              // buffer had read the changed bytes before the change, its own
              // text: never their bytes beside text the buffer read after.
              EXPECT_EQ(0, rc);
              EXPECT_TRUE(now == merged || now == ours) << "saved anyway as " << now.size() << " bytes";
              EXPECT_EQ(0, b->modified);
            }
            if (rc == 0) {
              // The save's own steps on the file do not make the next save ask.
              replace_line(b, 2, "a second edit");
              asked = 0;
              EXPECT_EQ(0, buf_save_buffer(ts(), b, m.opt));
              EXPECT_EQ(0, asked);
            }
            store_close_buffer(ts(), b);
            buf_free(ts(), b);
            if (done) break;
          }
        }
        EXPECT_TRUE(done);
      }
    }
  }
  EXPECT_GT(refused, 0);
}

// Permissions changed alone move the change time too: the text is the
// file's, and "yes" saves it whole. A buffer that has read every byte of its
// file checks them all by their sums and is not asked.
TEST_F(SaveRaceTest, APermissionChangeAsksOnlyWhileTextIsUnread) {
  const std::string original = text("\n");
  std::string ours = original;
  ours.replace(0, ours.find('\n'), "an edited first line");
  for (bool read_all : {false, true}) {
    SCOPED_TRACE(read_all ? "every page read" : "most text unread");
    fstest::TempDir d;
    const std::string path = d / "f";
    make_file(path, original);
    BufferRec* b = load(path);
    ASSERT_NE(nullptr, b);
    if (read_all) {
      for (int32_t x = b->first_block; x >= 0; x = store_block(ts().store, x).next) {
        Page* p = nullptr;
        ASSERT_EQ(0, store_get_page_counted(ts(), p, x, b));
      }
    }
    replace_line(b, 1, "an edited first line");
    ASSERT_EQ(0, ::chmod(path.c_str(), 0640));
    uitest::ui.touched_answer = [](const char*) { return false; };
    uitest::ui.touched_asked = 0;
    const ErrorCode rc = buf_save_buffer(ts(), b, "");
    if (read_all) {
      EXPECT_EQ(0, rc);
      EXPECT_EQ(0, uitest::ui.touched_asked);
    } else {
      EXPECT_EQ(ERR_COMMAND_CANCELLED, rc);
      EXPECT_EQ(1, uitest::ui.touched_asked);
      EXPECT_TRUE(read_file(path) == original);
      uitest::ui.touched_answer = [](const char*) { return true; };
      EXPECT_EQ(0, buf_save_buffer(ts(), b, ""));
      EXPECT_EQ(2, uitest::ui.touched_asked);
    }
    EXPECT_TRUE(read_file(path) == ours);
    struct stat st {};
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777) << "the new file keeps the permissions it found";
    store_close_buffer(ts(), b);
    buf_free(ts(), b);
  }
}

}  // namespace
