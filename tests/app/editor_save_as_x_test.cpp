// Save As as a user meets it in the shipped editor: the name typed is the
// file written, blanks and all; another file of that name is replaced only
// after a question; a save that cannot be made says which file and why, and
// leaves the buffer's name and modified mark as they were. Files are
// compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"
#include "tests/app/nobody_program.h"

namespace {

using namespace std::chrono_literals;
using editor_x::eventually;
using editor_x::slurp;

constexpr uid_t kNobody = 65534;

class EditorSaveAsX : public editor_x::EditorXFixture {
 protected:
  EditorSaveAsX() : EditorXFixture("zvx-save-as") {}

  void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  // A directory the unprivileged user owns.
  std::string their_dir(const std::string& name) {
    const std::string d = dir_ / name;
    mkdir(d.c_str(), 0755);
    EXPECT_EQ(chown(d.c_str(), kNobody, kNobody), 0) << d;
    return d;
  }
  std::string caption() { return synced() ? server_->title(frame_) : std::string("(no sync)"); }
  bool save_as(const std::string& typed) {
    return keys({"shift+F2"}) && synced() && type(typed) && keys({"Return"}) && synced();
  }
};

TEST_F(EditorSaveAsX, TheNameTypedIsTheFileWrittenAndAnotherFileIsReplacedOnlyWhenTheUserSaysSo) {
  // As an unprivileged user, so that a directory's mode holds.
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is missing";
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  const std::string program = zvxtest::program_for_others(std::string(ZVX_BINARY_DIR) + "/app/zorvex", dir_.path());
  ASSERT_FALSE(program.empty());
  const std::string home = their_dir("home"), here = their_dir("start"), there = their_dir("dir");
  const std::string locked = dir_ / "locked";  // root's: nobody may make files there
  mkdir(locked.c_str(), 0755);
  const std::string source = here + "/s.txt", existing = here + "/existing.txt";
  put(source, "from s\n");
  put(existing, "old existing\n");
  for (const std::string& f : {source, existing}) ASSERT_EQ(chown(f.c_str(), kNobody, kNobody), 0);

  xtest::SpawnOptions o;
  o.env = {"HOME=" + home};
  o.dir = here;
  editor_ = server_->spawn_with(
      {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program, "s.txt"}, o);
  ASSERT_NO_FATAL_FAILURE(wait_until_up());
  ASSERT_EQ(caption(), "Zorvex - " + source);

  // A name with a blank, whose last word names a file in the start
  // directory: the whole name is the file written.
  ASSERT_TRUE(type("X"));
  const std::string blank = there + "/an existing.txt";
  ASSERT_TRUE(save_as(blank));
  EXPECT_EQ(slurp(blank), "Xfrom s\n");
  EXPECT_EQ(slurp(existing), "old existing\n") << "the name's last word is no file of its own";
  EXPECT_EQ(caption(), "Zorvex - " + blank);
  // A name in double quotes is the name between them.
  const std::string quoted = there + "/q b.txt";
  ASSERT_TRUE(save_as("\"" + quoted + "\""));
  EXPECT_EQ(slurp(quoted), "Xfrom s\n");
  EXPECT_EQ(caption(), "Zorvex - " + quoted);

  // Quotes and backslashes inside a name are part of it.
  const std::string odd = there + "/say \"hi\"\\x.txt";
  ASSERT_TRUE(save_as(odd));
  EXPECT_EQ(slurp(odd), "Xfrom s\n");
  EXPECT_EQ(caption(), "Zorvex - " + odd);

  // Another file of the name: a question first; No leaves it and the
  // buffer as they were, Yes replaces it.
  ASSERT_TRUE(type("Y"));
  for (const char* answer : {"n", "y"}) {
    SCOPED_TRACE(answer);
    ASSERT_TRUE(keys({"shift+F2"}) && synced() && type(existing) && keys({"Return"}));
    const Window box = server_->wait_for_class("Halvorn", "Save As");
    ASSERT_NE(box, 0u) << "no question before the file is replaced";
    ASSERT_TRUE(server_->focus(box));
    ASSERT_TRUE(keys({answer}));
    ASSERT_TRUE(eventually([&] { return server_->wait_for_class("Halvorn", "Save As", 0ms) == 0; }));
    ASSERT_TRUE(server_->focus(frame_));
    if (*answer == 'n') {
      EXPECT_EQ(slurp(existing), "old existing\n");
      EXPECT_EQ(caption(), "Zorvex - " + odd + " *");
    }
  }
  EXPECT_EQ(slurp(existing), "XYfrom s\n");
  EXPECT_EQ(caption(), "Zorvex - " + existing);
  // The buffer's own name asks nothing.
  ASSERT_TRUE(type("Z"));
  ASSERT_TRUE(save_as(existing));
  EXPECT_EQ(slurp(existing), "XYZfrom s\n");
  EXPECT_EQ(caption(), "Zorvex - " + existing);

  // Saves that cannot be made: the message line names the file and the
  // cause; the buffer keeps its name and its mark.
  ASSERT_TRUE(type("W"));
  struct Failure {
    std::string name, says;
  };
  const std::vector<Failure> failures = {
      {there + "/no dir/x.txt", there + "/no dir/x.txt: Path not found"},
      {locked + "/x.txt", locked + "/x.txt: Access denied"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    ASSERT_TRUE(save_as(f.name));
    ASSERT_TRUE(eventually([&] { return message_extent() > 30; })) << "the failure shows";
    ASSERT_TRUE(synced());  // the whole message drawn, not the first part of it
    // The message line's proportional font takes 4 to 8 pixels a
    // character: a text of the name and the cause, not a bare error.
    EXPECT_GE(message_extent(), 4 * static_cast<int>(f.says.size())) << f.says;
    EXPECT_LE(message_extent(), 8 * static_cast<int>(f.says.size())) << f.says;
    EXPECT_NE(access(f.name.c_str(), F_OK), 0);
    EXPECT_EQ(caption(), "Zorvex - " + existing + " *");
  }
  EXPECT_EQ(slurp(existing), "XYZfrom s\n");

  ASSERT_TRUE(keys({"ctrl+q"}));
  const Window leaving = server_->wait_for_class("Halvorn", "Leaving");
  ASSERT_NE(leaving, 0u) << "the buffer is still modified";
  ASSERT_TRUE(server_->focus(leaving));
  ASSERT_TRUE(keys({"n"}));
  EXPECT_EQ(exit_status(), 0);
}

}  // namespace
