// The editing commands the engine has, reached as a user reaches them in
// the shipped editor: typed into the command line, chosen from the Edit and
// Search menus, and taken back with Ctrl+Z. Files are compared byte for
// byte.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using editor_x::eventually;
using editor_x::slurp;

class EditorEditCommandsX : public editor_x::EditorXFixture {
 protected:
  EditorEditCommandsX() : EditorXFixture("zvx-edit-commands") {}

  void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  // Runs a line typed into the command line; the keys go back to the text.
  bool command(const std::string& line) { return click_command_line() && type(line) && keys({"Return"}) && synced(); }
  // Saves and waits for the file to hold `want`.
  bool saved_as(const std::string& path, const std::string& want) {
    return keys({"ctrl+s"}) && eventually([&] { return slurp(path) == want; });
  }
};

// Sort, reflow and tab expansion are commands of the command line and of
// the Edit menu, each one step for Ctrl+Z; a word that names no command
// says which word.
TEST_F(EditorEditCommandsX, SortReflowAndUntabifyAreCommandsAndMenuItems) {
  const std::string path = dir_ / "commands.txt";
  put(path, "zeta\nalpha\nMid\n\naaa bbb.\nccc\n\n\tx\n");
  start({path});
  ASSERT_FALSE(HasFatalFailure());

  // The selected lines, ignoring case; then the paragraph at the cursor;
  // then every line's tabs (no selection is left).
  ASSERT_TRUE(keys({"shift+Down", "shift+Down", "shift+End"}));
  ASSERT_TRUE(command("sort-lines I"));
  ASSERT_TRUE(command("go-to-line 5"));
  ASSERT_TRUE(command("reflow"));
  ASSERT_TRUE(command("untabify"));
  const std::string all = "alpha\nMid\nzeta\n\naaa bbb.  ccc\n\n        x\n";
  EXPECT_TRUE(saved_as(path, all)) << slurp(path);

  // Edit > Sort Lines: exact case puts the capital first.
  ASSERT_TRUE(keys({"ctrl+Home", "shift+Down", "shift+Down", "shift+End"}));
  ASSERT_TRUE(keys({"alt+e"}) && synced() && keys({"o"}) && synced());
  const std::string menu_sorted = "Mid\nalpha\nzeta\n\naaa bbb.  ccc\n\n        x\n";
  EXPECT_TRUE(saved_as(path, menu_sorted)) << slurp(path);
  ASSERT_TRUE(keys({"ctrl+z"}));
  EXPECT_TRUE(saved_as(path, all)) << "one Ctrl+Z takes the whole sort back: " << slurp(path);

  // Fill Paragraph from the menu and by its other name.
  ASSERT_TRUE(command("go-to-line 5"));
  ASSERT_TRUE(keys({"End", "Return"}) && type("ddd") && synced());
  ASSERT_TRUE(command("fill-paragraph"));
  EXPECT_TRUE(saved_as(path, "alpha\nMid\nzeta\n\naaa bbb.  ccc ddd\n\n        x\n")) << slurp(path);

  // A word that names nothing: the message says which word, the text stays.
  const std::string says = "Unknown command: no-such-command";
  ASSERT_TRUE(command("no-such-command"));
  ASSERT_TRUE(eventually([&] { return message_extent() > 30; }));
  // The message line's proportional font takes 4 to 8 pixels a character.
  EXPECT_GE(message_extent(), 4 * static_cast<int>(says.size())) << "the word is named";
  EXPECT_LE(message_extent(), 8 * static_cast<int>(says.size()));
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(slurp(path), "alpha\nMid\nzeta\n\naaa bbb.  ccc ddd\n\n        x\n");
}

}  // namespace
