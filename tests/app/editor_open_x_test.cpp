// Opening files as a new user names them: a directory, a name in a
// directory that does not exist, and a name with blanks typed at the Open
// prompt. The message line's text is read back by a probe in the shipped
// editor; the prompt is driven by real keys and the file checked on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fstream>

#include <memory>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"
#include "tests/support/probe.h"

namespace {

using editor_x::slurp;

// What the message line says once start-up has opened the command line's
// names, and the name of the buffer shown.
struct StartCase {
  const char* what;
  std::vector<std::string> args;
  const char* message;
  const char* shown;
};

TEST(EditorOpenProbe, AStartUpNameThatCannotBeAFileSaysWhy) {
  const StartCase cases[] = {
      {"a directory: the empty frame", {"adir"}, "adir is a directory", ".command"},
      {"a directory before a file", {"adir", "one.txt"}, "adir is a directory", "one.txt"},
      {"a missing directory", {"nodir/x.txt"}, "The directory nodir/ does not exist", "x.txt"},
      {"a name with blanks", {"with space.txt"}, "", "with space.txt"},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    auto p =
        probe::Probe::start({.source = R"(
private probe()
  push_const "message"
  get_message 0
  call_link 2, note
  push_const "name"
  property_get_current "buffer-name"
  call_link 2, note
  exit 0
  return
end
)",
                             .files = {{"one.txt", "one\n"}, {"with space.txt", "blank\n"}, {"adir/inside.txt", ""}},
                             .args = c.args},
                            &why);
    ASSERT_TRUE(p) << why;
    const probe::ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.note("message").value_or("?"), c.message) << r.describe();
    const std::string name = r.note("name").value_or("?");
    EXPECT_EQ(name.substr(name.rfind('/') + 1), c.shown) << r.describe();
  }
}

class EditorOpenX : public editor_x::EditorXFixture {
 protected:
  EditorOpenX() : EditorXFixture("zvx-open") {}

  // The editor windows in the MDI client, shown or covered.
  size_t editor_windows() {
    size_t n = 0;
    for (Window w : children(pane_)) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable && a.width > 100 && a.height > 100) ++n;
    }
    return n;
  }
};

// Ctrl+O takes the whole answer as one name: "with space.txt" opens that
// file, not "with" and "space.txt", in a window of its own.
TEST_F(EditorOpenX, TheOpenPromptTakesAWholeName) {
  const std::string first = dir_ / "first.txt";
  const std::string spaced = dir_ / "with space.txt";
  std::ofstream(first) << "first\n";
  std::ofstream(spaced) << "blank\n";
  start({first});
  ASSERT_TRUE(keys({"ctrl+o"}));
  ASSERT_TRUE(type(spaced));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(type("1"));
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  EXPECT_EQ(slurp(spaced), "1blank\n");
  EXPECT_EQ(slurp(first), "first\n");
  EXPECT_EQ(editor_windows(), 2u) << "the file came in a window of its own";
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
  struct stat st {};
  EXPECT_NE(stat((dir_ / "space.txt").c_str(), &st), 0) << "no file of half the name";
}

// Ctrl+O on a name in a directory that does not exist says so, as the
// editor's command line does, not "New file" alone, and the caption names
// the new buffer by its full path, as every other file's.
TEST_F(EditorOpenX, OpenInAMissingDirectorySaysSoAndShowsTheFullName) {
  editor_ = server_->spawn_with({program_}, {.env = {"HOME=" + dir_.path()}, .dir = dir_.path(), .write_files = {}});
  ASSERT_TRUE(editor_);
  frame_ = server_->wait_for_class("Halvorn");
  ASSERT_NE(frame_, 0u);
  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_TRUE(synced());
  // "Key not defined" (F9, an unbound key) measures the message font: 15
  // characters.
  int key_not_defined = 0;
  ASSERT_TRUE(keys({"F9"}));
  ASSERT_TRUE(editor_x::eventually([&] { return (key_not_defined = message_extent()) > 0; }));
  ASSERT_TRUE(keys({"ctrl+o"}));
  ASSERT_TRUE(type("nodir/x.txt"));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(editor_x::eventually([&] { return (pane_ = find_pane()) != 0; })) << "no editor window";
  ASSERT_TRUE(synced());
  const std::string caption = server_->title(frame_);
  EXPECT_NE(caption.find(dir_ / "nodir/x.txt"), std::string::npos) << caption;
  // "The directory nodir/ does not exist": 35 characters; "New file": 8.
  const int said = message_extent();
  EXPECT_GT(said, key_not_defined * 30 / 15) << "the message's length";
  EXPECT_LT(said, key_not_defined * 40 / 15) << "the message's length";
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

// Ctrl+O takes quotes in a name as the name's own: "a\"b" opens that file,
// not "a" and "./b". A name with a quote before a blank cannot be passed
// on whole: it opens nothing, neither the names it would split into.
TEST_F(EditorOpenX, TheOpenPromptTakesQuotesLiterally) {
  const std::string first = dir_ / "first.txt", quoted = dir_ / "a\"b";
  for (const std::string& f : {first, quoted, dir_ / "b", dir_ / "a", dir_ / "x", dir_ / ".bashrc"})
    std::ofstream(f) << "text of " << f.substr(f.rfind('/') + 1) << "\n";
  start({first});
  ASSERT_TRUE(keys({"ctrl+o"}));
  ASSERT_TRUE(type(quoted));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(type("1"));
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  EXPECT_EQ(slurp(quoted), "1text of a\"b\n");
  ASSERT_TRUE(keys({"ctrl+o"}));
  ASSERT_TRUE(type(dir_ / "x\" \".bashrc"));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(type("2"));
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  EXPECT_EQ(slurp(quoted), "12text of a\"b\n") << "the refused name took the window";
  EXPECT_EQ(editor_windows(), 2u);
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
  for (const char* f : {"first.txt", "b", "a", "x", ".bashrc"})
    EXPECT_EQ(slurp(dir_ / f), std::string("text of ") + f + "\n") << f;
}

}  // namespace
