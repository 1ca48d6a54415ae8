// A save whose new text has taken the file's place but whose directory the
// system does not confirm on disk (a preloaded library fails that fsync) is
// a save: the file is whole and the title loses its " *", and the message
// line says that a crash may still bring back the old file. A save whose
// directory sync works says nothing there.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using namespace std::chrono_literals;
using editor_x::eventually;
using editor_x::slurp;

class SaveSyncX : public editor_x::EditorXFixture {
 protected:
  SaveSyncX() : EditorXFixture("zvx-save-sync") {}
};

TEST_F(SaveSyncX, ADirectorySyncThatFailsAfterTheRenameIsSaid) {
  char real[PATH_MAX];
  ASSERT_NE(nullptr, ::realpath(dir_.path().c_str(), real));
  const std::string path = std::string(real) + "/f.txt";
  std::ofstream(path, std::ios::binary) << "old\n";

  const std::vector<std::string> argv{program_, path};
  // A sanitized editor would refuse a preloaded library ahead of its runtime.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0";
  editor_ = server_->spawn(argv, {"HOME=" + dir_.path(), std::string("LD_PRELOAD=") + ZVX_FAULT_SHIM,
                                  "ZVX_FAULT_FILE=" + path, asan_options});
  ASSERT_NO_FATAL_FAILURE(wait_until_up());
  // "Key not defined" (15 characters: F9 is unbound) measures the message
  // line's font on itself.
  int short_extent = 0;
  ASSERT_TRUE(keys({"F9"}));
  ASSERT_TRUE(eventually([&] { return (short_extent = message_extent()) > 0; }));
  ASSERT_TRUE(keys({"Right"}));
  ASSERT_TRUE(eventually([&] { return message_ink() == 0; }));
  ASSERT_TRUE(keys({"Home"}));
  XWindowAttributes line{};
  ASSERT_TRUE(XGetWindowAttributes(d_, band(0), &line));
  const auto modified = [&] { return server_->title(frame_).find("f.txt *") != std::string::npos; };

  struct Case {
    const char* typed;
    bool sync_fails;
    const char* file_after;
  };
  const Case cases[] = {
      {"1", false, "1old\n"},
      {"2", true, "12old\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(type(c.typed));
    ASSERT_TRUE(eventually(modified)) << server_->title(frame_);
    const std::string arm = path + ".fail";
    if (c.sync_fails) std::ofstream(arm) << "dirsync\n";
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(eventually([&] { return !modified(); })) << "the save is no success";
    ASSERT_TRUE(synced());
    EXPECT_EQ(slurp(path), c.file_after);
    if (c.sync_fails) {
      EXPECT_NE(::access(arm.c_str(), F_OK), 0) << "the directory was never synced";
      // "Saved <path>, but the system did not confirm ..." is over a hundred
      // characters: it fills the line, where a short error would not.
      int extent = 0;
      EXPECT_TRUE(eventually([&] { return (extent = message_extent()) > 0; })) << "nothing on the message line";
      EXPECT_GE(extent, std::min(line.width - 20, short_extent * 6)) << "not the long note of the unsynced save";
    } else {
      EXPECT_EQ(message_ink(), 0) << "a sound save says something";
    }
  }
  EXPECT_TRUE(editor_->running());
}

}  // namespace
