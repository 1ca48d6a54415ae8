// The editing commands the engine has, reached as a user reaches them in
// the shipped editor: typed into the command line, chosen from the Edit and
// Search menus, and taken back with Ctrl+Z. Files are compared byte for
// byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

#include <X11/Xutil.h>

namespace {

using editor_x::eventually;
using editor_x::slurp;

class EditorEditCommandsX : public editor_x::EditorXFixture {
 protected:
  EditorEditCommandsX() : EditorXFixture("zvx-edit-commands") {}

  void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  // Runs a line typed into the command line; the keys go back to the text.
  bool command(const std::string& line) { return click_command_line() && type(line) && keys({"Return"}) && synced(); }
  // Puts text on the X CLIPBOARD, as another program's copy does.
  bool clip(const std::string& text) {
    const std::string in = dir_ / "clip.in";
    put(in, text);
    const std::string cmd =
        "DISPLAY=" + server_->display_name() + " timeout 5 xclip -i -selection clipboard < '" + in + "'";
    return std::system(cmd.c_str()) == 0;
  }
  std::string caption() { return synced() ? server_->title(frame_) : std::string("(no sync)"); }
  // A top-level window of the editor other than its frame, once one is
  // shown (a message box), with its width.
  Window box(int* width) {
    Window found = 0;
    eventually([&] {
      for (Window w : children(DefaultRootWindow(d_))) {
        XWindowAttributes a{};
        XClassHint hint{};
        if (w == frame_ || !XGetWindowAttributes(d_, w, &a) || a.map_state != IsViewable ||
            !XGetClassHint(d_, w, &hint))
          continue;
        if (hint.res_class && std::string(hint.res_class) == "Halvorn") found = w, *width = a.width;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
      }
      return found != 0;
    });
    return found;
  }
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

// Replace takes regular expressions in grep's syntax (Ctrl+Shift+H, the
// groups as \\1) and in the editor's own ({...} groups, #0); the
// replacements of one Replace, the asked one and "all the rest", are one
// step for Ctrl+Z.
TEST_F(EditorEditCommandsX, ReplaceTakesRegularExpressionsInBothSyntaxesAndIsOneUndoStep) {
  const std::string path = dir_ / "replace.txt";
  const std::string text = "name_12 = name_3;\nname_x\nname_45\n";
  put(path, text);
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  struct Case {
    const char* name;
    std::vector<std::string> ask;  // the keys that ask for the pattern
    std::string pattern, replacement;
    std::vector<std::string> answers;  // to the question at each match
    std::string want;
  };
  const Case cases[] = {
      {"grep's syntax, one asked, then all",
       {"ctrl+shift+h"},
       "name_([0-9]+)",
       "id_\\1",
       {"y", "a"},
       "id_12 = id_3;\nname_x\nid_45\n"},
      {"grep's syntax, one skipped",
       {"ctrl+shift+h"},
       "name_([0-9]+)",
       "<\\1>",
       {"n", "y", "Escape"},
       "name_12 = <3>;\nname_x\nname_45\n"},
      {"the own syntax, typed", {}, "name_{[0-9]#}", "n#0", {"a"}, "n12 = n3;\nname_x\nn45\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(keys({"ctrl+Home"}));
    if (c.ask.empty()) {
      ASSERT_TRUE(click_command_line() && type("replace-regex-own " + c.pattern));
    } else {
      ASSERT_TRUE(keys(c.ask) && synced() && type(c.pattern));
    }
    ASSERT_TRUE(keys({"Return"}) && synced());
    ASSERT_TRUE(type(c.replacement) && keys({"Return"}) && synced());
    for (const std::string& a : c.answers) ASSERT_TRUE(keys({a}) && synced());
    EXPECT_TRUE(saved_as(path, c.want)) << slurp(path);
    ASSERT_TRUE(keys({"ctrl+z"}));
    EXPECT_TRUE(saved_as(path, text)) << "one Ctrl+Z takes the Replace back: " << slurp(path);
  }
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

// A save strips trailing blanks in the file and in the buffer. The first
// Ctrl+Z after it takes the strip back together with the change the save
// followed, so that something shows and the " *" comes back, and Ctrl+S
// then saves the file without the change; Ctrl+Y brings both back.
TEST_F(EditorEditCommandsX, UndoAfterASaveThatStrippedBlanksTakesTheChangeBackWithTheBlanks) {
  const std::string path = dir_ / "strip.txt";
  put(path, "one\n");
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  const std::string named = "Zorvex - " + path;
  ASSERT_TRUE(clip(" two   "));
  ASSERT_TRUE(keys({"End", "ctrl+v"}));
  EXPECT_TRUE(saved_as(path, "one two\n")) << slurp(path);
  EXPECT_EQ(caption(), named);
  ASSERT_TRUE(keys({"ctrl+z"}));
  EXPECT_EQ(caption(), named + " *") << "the buffer no longer holds what the file does";
  EXPECT_TRUE(saved_as(path, "one\n")) << "the paste went with its blanks: " << slurp(path);
  EXPECT_EQ(caption(), named);
  ASSERT_TRUE(keys({"ctrl+y"}));
  EXPECT_EQ(caption(), named + " *");
  EXPECT_TRUE(saved_as(path, "one two\n")) << "Ctrl+Y brings the paste back: " << slurp(path);
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

// The box that says a file's lines were cut comes up before the first
// screen, and takes the keys typed meanwhile: at start-up it says plainly
// that the editor waits for it. The same box later, while the user looks at
// the text, says only what happened.
TEST_F(EditorEditCommandsX, TheBoxOfTheStartUpSaysThatTheEditorWaitsForIt) {
  const std::string first = dir_ / "long.txt", second = dir_ / "long2.txt";
  for (const std::string& path : {first, second}) put(path, "first\n" + std::string(5000, 'a') + "\nlast\n");
  spawn_editor({first});
  ASSERT_FALSE(HasFatalFailure());
  int at_start = 0, later = 0;  // the boxes' widths
  Window b = box(&at_start);
  ASSERT_NE(b, 0u) << "no box at start-up";
  ASSERT_TRUE(server_->focus(b));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(eventually([&] { return (pane_ = find_pane()) != 0; }));
  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(keys({"ctrl+o"}) && synced() && type(second) && keys({"Return"}));
  b = box(&later);
  ASSERT_NE(b, 0u) << "no box for the second file";
  ASSERT_TRUE(server_->focus(b));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(server_->focus(frame_));
  // The text of a box sets its width (its lines are wrapped at 60
  // characters); the icon, not one more line, sets its height.
  EXPECT_GT(at_start, later + 20 * editor_x::kCellW) << "the start-up's box says more: that the editor waits";
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

// A column selection is the rectangle from the cell where the cursor was
// to the cell where it is, both included: the highlight shows the columns
// Ctrl+C copies. Ctrl+V pastes such a copy as a rectangle: each of its
// lines at the cursor's column of one line after another, short lines
// padded with blanks, lines past the end of the buffer added.
TEST_F(EditorEditCommandsX, AColumnSelectionHighlightsWhatItCopiesAndPastesAsARectangle) {
  const std::string path = dir_ / "block.txt";
  const std::string text = "0123456789\nabcdefghij\nABCDEFGHIJ\nklmnopqrst\nKLMNOPQRST\nend\n";
  put(path, text);
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(keys({"alt+shift+Right", "alt+shift+Right", "alt+shift+Right"}));
  ASSERT_TRUE(keys({"alt+shift+Down", "alt+shift+Down", "alt+shift+Down"}) && synced());
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const std::vector<unsigned long> papers = row_papers(row, 8);
    ASSERT_EQ(papers.size(), 8u);
    std::string marked;
    for (unsigned long p : papers) marked += p == editor_x::kPaper ? '.' : '#';
    EXPECT_EQ(marked, row < 4 ? "####...." : "........");
  }
  ASSERT_TRUE(keys({"ctrl+c", "ctrl+End", "End", "ctrl+v"}));
  ASSERT_TRUE(keys({"ctrl+Home", "End", "ctrl+v"}));
  EXPECT_TRUE(saved_as(path,
                       "01234567890123\nabcdefghijabcd\nABCDEFGHIJABCD\nklmnopqrstklmn\nKLMNOPQRST\n"
                       "end0123\n   abcd\n   ABCD\n   klmn\n"))
      << slurp(path);
  ASSERT_TRUE(keys({"ctrl+z", "ctrl+z"}));
  EXPECT_TRUE(saved_as(path, text)) << "each paste is one step: " << slurp(path);
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

// Sort over lines with no text: an empty first line (the table of an empty
// line's bytes stays empty), a new buffer from Ctrl+N and the command line.
// The sanitized build stops the editor at any undefined behaviour, so the
// editor must answer and save after each.
TEST_F(EditorEditCommandsX, SortTakesEmptyLinesAndEmptyBuffers) {
  const std::string path = dir_ / "empty-first.txt";
  put(path, "\nb\na\n");
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(keys({"alt+e"}) && synced() && keys({"o"}) && synced());  // the empty first line alone
  ASSERT_TRUE(keys({"shift+Down", "shift+Down", "shift+Down"}));
  ASSERT_TRUE(command("sort-lines"));
  EXPECT_TRUE(saved_as(path, "\na\nb\n")) << slurp(path);
  ASSERT_TRUE(keys({"ctrl+n"}) && synced());
  ASSERT_TRUE(keys({"alt+e"}) && synced() && keys({"o"}) && synced());
  ASSERT_TRUE(command("sort-lines D"));
  ASSERT_TRUE(type("z") && keys({"Home", "shift+End"}) && command("sort-lines"));
  const std::string other = dir_ / "new.txt";
  ASSERT_TRUE(command("save-as " + other));
  EXPECT_TRUE(eventually([&] { return slurp(other) == "z\n"; })) << slurp(other);
}

}  // namespace
