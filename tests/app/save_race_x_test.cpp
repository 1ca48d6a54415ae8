// The editor saves a big file while another program appends a line to it.
// A library preloaded into the editor plays that program: it appends at the
// first read of the file after the test arms it, which is inside the save
// the test starts with Ctrl+S. The save must fail where the user sees it,
// keep the text modified, and leave the other program's file whole. (The
// editor once put the part of the text it had read in place of the file,
// and the title lost its " *".) Another program may also change bytes in
// place and put the time back, before the save: the save must still see it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/editor_x_fixture.h"

#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using editor_x::eventually;
using editor_x::slurp;

class SaveRaceX : public editor_x::EditorXFixture {
 protected:
  SaveRaceX() : EditorXFixture("zvx-save-race") {}

  // A refused save shows its whole reason in a box: Enter answers it and
  // the message line keeps the reason.
  bool answer_box() {
    Window box = 0;
    const bool shown = eventually([&] { return (box = shown_box()) != 0; });
    return shown && server_->focus(box) && keys({"Return"}) && server_->focus(frame_);
  }
};

TEST_F(SaveRaceX, AFileChangedWhileItIsSavedIsNeverReplacedByAPart) {
  char real[PATH_MAX];
  ASSERT_NE(nullptr, ::realpath(dir_.path().c_str(), real));
  const std::string path = std::string(real) + "/big.txt";
  std::string original;
  for (int i = 0; original.size() < (6u << 20); ++i)
    original += "line " + std::to_string(i) + " of a file that another program appends to\n";
  std::ofstream(path, std::ios::binary) << original;

  const std::vector<std::string> argv{std::string(ZVX_BINARY_DIR) + "/app/zorvex", path};
  // A sanitized editor would refuse a preloaded library ahead of its runtime.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0";
  editor_ = server_->spawn(
      argv, {"HOME=" + dir_.path(), std::string("LD_PRELOAD=") + ZVX_RACE_SHIM, "ZVX_RACE_FILE=" + path, asan_options});
  ASSERT_TRUE(editor_);
  frame_ = server_->wait_for_class("Halvorn");
  ASSERT_NE(frame_, 0u);
  ASSERT_TRUE(eventually([&] { return (pane_ = find_pane()) != 0; })) << "no editor window";
  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_TRUE(eventually([&] { return ink_in(pane_, 0, 0, 200, 16) > 100; })) << "the first screen";
  ASSERT_TRUE(type("new "));
  ASSERT_TRUE(eventually([&] { return server_->title(frame_).find("big.txt *") != std::string::npos; }))
      << server_->title(frame_);

  const std::string arm = path + ".arm";
  std::ofstream(arm) << "";
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(eventually([&] { return ::access(arm.c_str(), F_OK) != 0; })) << "the save never read the file";
  ASSERT_TRUE(answer_box()) << "no box says the save failed";
  ASSERT_TRUE(eventually([&] { return message_ink() > 30; })) << "no message says the save failed";
  const std::string theirs = original + "a line appended by another program\n";
  EXPECT_TRUE(slurp(path) == theirs) << "the file holds " << slurp(path).size() << " bytes";
  EXPECT_NE(std::string::npos, server_->title(frame_).find("big.txt *")) << "the text is still modified";
  EXPECT_TRUE(editor_->running());
}

// Another program overwrites bytes just past the text the editor shows and
// puts the file's modification time back, so that only the bytes tell. With
// 8 KiB pages (-sm 20) the first page ends inside the file's first 16 KiB,
// and the save copies the rest of those bytes from the file: it must see
// that they are not the ones that were there when the page was read, and
// refuse, rather than save the editor's first lines with the other
// program's bytes after them.
TEST_F(SaveRaceX, BytesChangedBesideTheShownTextUnderAnUnchangedTimeAreNotSavedOver) {
  char real[PATH_MAX];
  ASSERT_NE(nullptr, ::realpath(dir_.path().c_str(), real));
  const std::string path = std::string(real) + "/mid.txt";
  std::string original;
  for (int i = 0; original.size() < (1u << 20); ++i)
    original += "line " + std::to_string(i) + " of a file that another program overwrites\n";
  std::ofstream(path, std::ios::binary) << original;

  start({"-sm", "20", path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(eventually([&] { return ink_in(pane_, 0, 0, 200, 16) > 100; })) << "the first screen";
  ASSERT_TRUE(type("new "));
  ASSERT_TRUE(eventually([&] { return server_->title(frame_).find("mid.txt *") != std::string::npos; }))
      << server_->title(frame_);
  ASSERT_TRUE(synced());

  constexpr off_t kAt = 12000;  // past the first page, inside the first 16 KiB
  const std::string xs(64, 'X');
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(0, ::fstat(fd, &st));
  ASSERT_EQ(static_cast<ssize_t>(xs.size()), ::pwrite(fd, xs.data(), xs.size(), kAt));
  const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  ASSERT_EQ(0, ::futimens(fd, times));
  ASSERT_EQ(0, ::close(fd));
  std::string theirs = original;
  theirs.replace(kAt, xs.size(), xs);

  ASSERT_TRUE(keys({"ctrl+s"}));
  // The save ends with a box and a message when it fails, with the title's
  // " *" gone when it succeeds.
  const auto modified = [&] { return server_->title(frame_).find("mid.txt *") != std::string::npos; };
  ASSERT_TRUE(answer_box()) << "no box says the save failed";
  ASSERT_TRUE(eventually([&] { return message_ink() > 30 || !modified(); })) << "the save never ended";
  ASSERT_TRUE(synced());  // the save's end drawn whole before it is read
  const std::string now = slurp(path);
  EXPECT_TRUE(now == theirs) << "the file holds " << now.size() << " bytes"
                             << (now.find(xs) != std::string::npos ? ", their bytes among ours" : "");
  EXPECT_TRUE(modified()) << "the text is still modified";
  EXPECT_GT(message_ink(), 30) << "no message says the save failed";
  EXPECT_TRUE(editor_->running());
}

// Another program overwrites bytes far past the text the editor has read, so
// they have no sum, and puts the modification time back. Only the change
// time shows it. Ctrl+S asks first: "no" leaves their file whole and the
// text modified; "yes" saves the edit over the file as it is now.
TEST_F(SaveRaceX, TextNeverReadChangedUnderAnUnchangedTimeIsSavedOnlyWhenTheUserSaysSo) {
  char real[PATH_MAX];
  ASSERT_NE(nullptr, ::realpath(dir_.path().c_str(), real));
  const std::string path = std::string(real) + "/far.txt";
  std::string original;
  for (int i = 0; original.size() < (1u << 20); ++i)
    original += "line " + std::to_string(i) + " of a file that another program overwrites\n";
  std::ofstream(path, std::ios::binary) << original;

  start({"-sm", "20", path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(eventually([&] { return ink_in(pane_, 0, 0, 200, 16) > 100; })) << "the first screen";
  ASSERT_TRUE(type("new "));
  const auto modified = [&] { return server_->title(frame_).find("far.txt *") != std::string::npos; };
  ASSERT_TRUE(eventually(modified)) << server_->title(frame_);
  ASSERT_TRUE(synced());

  constexpr off_t kAt = 700000;  // far past every page read
  const std::string xs(64, 'X');
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(0, ::fstat(fd, &st));
  ASSERT_EQ(static_cast<ssize_t>(xs.size()), ::pwrite(fd, xs.data(), xs.size(), kAt));
  const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  ASSERT_EQ(0, ::futimens(fd, times));
  ASSERT_EQ(0, ::close(fd));
  std::string theirs = original;
  theirs.replace(kAt, xs.size(), xs);

  for (const char* answer : {"n", "y"}) {
    SCOPED_TRACE(std::string("answered ") + answer);
    ASSERT_TRUE(server_->focus(frame_));
    ASSERT_TRUE(keys({"ctrl+s"}));
    const Window box = server_->wait_for_class("Halvorn", "Zorvex", 20s);
    ASSERT_NE(0u, box) << "no question before the save; the file holds " << slurp(path).size() << " bytes";
    EXPECT_TRUE(slurp(path) == theirs) << "saved before the answer";
    ASSERT_TRUE(server_->focus(box));
    ASSERT_TRUE(keys({answer}));
    ASSERT_TRUE(synced());
    if (answer[0] == 'n') {
      EXPECT_TRUE(slurp(path) == theirs) << "the file holds " << slurp(path).size() << " bytes";
      EXPECT_TRUE(modified()) << "the text is still modified";
    } else {
      ASSERT_TRUE(eventually([&] { return !modified(); })) << "saved anyway";
      const std::string now = slurp(path);
      EXPECT_TRUE(now == "new " + theirs) << "the file holds " << now.size() << " bytes"
                                          << (now.find(xs) == std::string::npos ? ", without their bytes" : "");
    }
  }
  EXPECT_TRUE(editor_->running());
}

// A save in place (+sb) looks at the file once more right before its first
// write. Another program that appends just after the save's look at the
// file it opened for writing is asked about: "no" leaves their file whole,
// the text modified and no copy of the old text behind.
TEST_F(SaveRaceX, AChangeBetweenTheLastLookAndTheFirstWriteOfASaveInPlaceIsAsked) {
  char real[PATH_MAX];
  ASSERT_NE(nullptr, ::realpath(dir_.path().c_str(), real));
  const std::string path = std::string(real) + "/p.txt";
  const std::string original = "the old line\n";
  std::ofstream(path, std::ios::binary) << original;

  const std::vector<std::string> argv{std::string(ZVX_BINARY_DIR) + "/app/zorvex", "+sb", path};
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0";
  editor_ = server_->spawn(argv, {"HOME=" + dir_.path(), std::string("LD_PRELOAD=") + ZVX_RACE_SHIM,
                                  "ZVX_RACE_FILE=" + path, "ZVX_RACE_AFTER_LOOK=1", asan_options});
  ASSERT_NO_FATAL_FAILURE(wait_until_up());
  ASSERT_TRUE(type("new "));
  const auto modified = [&] { return server_->title(frame_).find("p.txt *") != std::string::npos; };
  ASSERT_TRUE(eventually(modified)) << server_->title(frame_);

  const std::string arm = path + ".arm";
  std::ofstream(arm) << "";
  ASSERT_TRUE(keys({"ctrl+s"}));
  const Window box = server_->wait_for_class("Halvorn", "Zorvex", 20s);
  const std::string theirs = original + "a line appended by another program\n";
  ASSERT_NE(0u, box) << "no question; the file holds \"" << slurp(path) << "\"";
  EXPECT_EQ(::access(arm.c_str(), F_OK), -1) << "the other program never ran";
  EXPECT_EQ(slurp(path), theirs) << "written before the answer";
  ASSERT_TRUE(server_->focus(box));
  ASSERT_TRUE(keys({"n"}));
  ASSERT_TRUE(synced());
  EXPECT_EQ(slurp(path), theirs);
  EXPECT_TRUE(modified()) << "the text is still modified";
  for (const auto& e : std::filesystem::directory_iterator(real))
    EXPECT_EQ(e.path().filename().string().find("p.txt.$"), std::string::npos) << e.path() << " left behind";
  EXPECT_TRUE(editor_->running());
}

// Another program changes the file right before the save's first write in
// a way that moves only its change time or its mode: a chmod, or a write of
// the same size with the modification time put back. The last look sees it
// as the look before the save does, and asks: "no" leaves their file and
// the text modified. In place (+sb) the change comes after the save looked
// at the file it opened; by rename, once the new text is complete beside
// the file.
TEST_F(SaveRaceX, AChangeOfOnlyTheChangeTimeOrModeBeforeTheFirstWriteIsAsked) {
  char real[PATH_MAX];
  ASSERT_NE(nullptr, ::realpath(dir_.path().c_str(), real));
  struct Case {
    const char* action;
    bool in_place;
  };
  const Case cases[] = {{"chmod", true}, {"rewrite", true}, {"chmod", false}, {"rewrite", false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + (c.in_place ? " in place" : " by rename"));
    const std::string path = std::string(real) + "/c" + std::to_string(++n) + ".txt";
    const std::string original = "the old line\n";
    std::ofstream(path, std::ios::binary) << original;
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    std::vector<std::string> argv{std::string(ZVX_BINARY_DIR) + "/app/zorvex"};
    if (c.in_place) argv.push_back("+sb");
    argv.push_back(path);
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0";
    editor_ =
        server_->spawn(argv, {"HOME=" + dir_.path(), std::string("LD_PRELOAD=") + ZVX_RACE_SHIM,
                              "ZVX_RACE_FILE=" + path, c.in_place ? "ZVX_RACE_AFTER_LOOK=1" : "ZVX_RACE_AT_RENAME=1",
                              std::string("ZVX_RACE_ACTION=") + c.action, asan_options});
    ASSERT_NO_FATAL_FAILURE(wait_until_up());
    ASSERT_TRUE(type("new "));
    const std::string name = "c" + std::to_string(n) + ".txt *";
    const auto modified = [&] { return server_->title(frame_).find(name) != std::string::npos; };
    ASSERT_TRUE(eventually(modified)) << server_->title(frame_);

    const std::string arm = path + ".arm";
    std::ofstream(arm) << "";
    ASSERT_TRUE(keys({"ctrl+s"}));
    const Window box = server_->wait_for_class("Halvorn", "Zorvex", 20s);
    ASSERT_NE(0u, box) << "no question; the file holds \"" << slurp(path) << "\"";
    EXPECT_EQ(::access(arm.c_str(), F_OK), -1) << "the other program never ran";
    const std::string theirs = std::string(c.action) == "rewrite" ? "Q" + original.substr(1) : original;
    EXPECT_EQ(slurp(path), theirs) << "written before the answer";
    ASSERT_TRUE(server_->focus(box));
    ASSERT_TRUE(keys({"n"}));
    ASSERT_TRUE(server_->focus(frame_));
    ASSERT_TRUE(synced());
    EXPECT_EQ(slurp(path), theirs);
    EXPECT_TRUE(modified()) << "the text is still modified";
    ::kill(editor_->pid(), SIGKILL);
    editor_->wait_exit(30s);
    editor_.reset();
  }
}

// Another program cuts the file short (a log rotated by copy and truncate)
// while a save in place writes it: the writes after the cut would land at
// their old offsets behind NUL bytes, in a file of the full size. The save
// must fail in a box that names the cause, keep the copy of the old text
// it took, and keep the text modified. The second write into the file
// stops the editor (tests/app/data/fault_shim.cpp) while the file is cut.
TEST_F(SaveRaceX, ASaveInPlaceThatAnotherProgramCutsShortFailsAndKeepsTheOldText) {
  char real[PATH_MAX];
  ASSERT_NE(nullptr, ::realpath(dir_.path().c_str(), real));
  const std::string path = std::string(real) + "/log.txt", err = std::string(real) + "/stderr";
  std::string original;
  for (int i = 0; original.size() < (4u << 20); ++i)
    original += "line " + std::to_string(i) + " of a log that another program rotates\n";
  std::ofstream(path, std::ios::binary) << original;

  const char* asan = std::getenv("ASAN_OPTIONS");
  xtest::SpawnOptions o;
  o.env = {"HOME=" + dir_.path(), std::string("LD_PRELOAD=") + ZVX_FAULT_SHIM, "ZVX_FAULT_FILE=" + path,
           "ZVX_FAULT_STOP=1", std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
  o.write_files = {{2, err}};
  editor_ = server_->spawn_with({std::string(ZVX_BINARY_DIR) + "/app/zorvex", "+sb", path}, o);
  ASSERT_NO_FATAL_FAILURE(wait_until_up());
  ASSERT_TRUE(type("new "));
  const auto modified = [&] { return server_->title(frame_).find("log.txt *") != std::string::npos; };
  ASSERT_TRUE(eventually(modified)) << server_->title(frame_);
  ASSERT_TRUE(synced());

  const auto stopped = [&] {
    const std::string st = slurp("/proc/" + std::to_string(editor_->pid()) + "/stat");
    const size_t paren = st.rfind(") ");
    return paren != std::string::npos && st.compare(paren + 2, 1, "T") == 0;
  };
  std::ofstream(path + ".fail") << "2";
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(eventually(stopped, 30s)) << "the save never wrote the file twice";
  ASSERT_EQ(std::system(("truncate -s 0 '" + path + "'").c_str()), 0);
  ASSERT_EQ(::kill(editor_->pid(), SIGCONT), 0);

  ASSERT_TRUE(answer_box()) << "no box says the save failed";
  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_TRUE(synced());
  EXPECT_TRUE(modified()) << "the text is still modified";
  const std::string said = slurp(err);
  const std::string tag = path +
                          " was cut short by another program while it was saved in place, so the save failed "
                          "and the text stays modified; the old text is kept in ";
  const size_t at = said.find(tag);
  ASSERT_NE(at, std::string::npos) << said;
  const size_t end = said.find('\n', at);
  const std::string copy = said.substr(at + tag.size(), end - at - tag.size());
  EXPECT_TRUE(slurp(copy) == original) << copy << " holds " << slurp(copy).size() << " bytes";
  EXPECT_TRUE(editor_->running());
  ::kill(editor_->pid(), SIGKILL);
  editor_->wait_exit(30s);
}

}  // namespace
