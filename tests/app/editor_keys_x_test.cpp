// The default keys as a programmer expects them, pressed in the shipped
// editor: indentation kept by Enter, moves and deletions by words,
// overwrite, selections extended by keys and ended by moves, typing over a
// selection, undo of text changes and no blanks padded past a line's end.
// Each case starts on the first line of a fresh file and is checked on
// disk after Ctrl+S.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using editor_x::slurp;

// The fixture every test in this file builds on; the cases below share its `start`, `keys`,
// `type`, `synced` and `dir_`.
class EditorKeysX : public editor_x::EditorXFixture {
 protected:
  EditorKeysX() : EditorXFixture("zvx-keys") {}
};

// One scenario: the file's bytes before, the presses in order, and the exact bytes expected on
// disk after saving; `what` labels any failure through SCOPED_TRACE.
struct KeyCase {
  const char* what;
  const char* before;
  // Key names (xdotool's), or text to type when it starts with '='.
  std::vector<std::string> presses;
  // Compared byte for byte, so a padded blank or a lost newline fails the case.
  const char* after;
};

// One editor per case: the presses, Ctrl+S, and the file compared.
class EditorKeysCases : public EditorKeysX {
 public:
  // The cases run in turn inside one test, each against a fresh editor on a rewritten keys.c.
  void run(const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string path = dir_ / "keys.c";
      // The temporary stream is flushed and closed at the end of this statement, so the file is
      // whole before the editor reads it.
      std::ofstream(path, std::ios::binary) << c.before;
      // Drops the previous case's editor, which has already quit, before the next one starts.
      editor_.reset();
      start({path});
      // A fatal assertion inside `start` only leaves `start`; this return stops the remaining
      // cases too.
      if (HasFatalFailure()) return;
      for (const std::string& p : c.presses) {
        // "=y;" types the text "y;"; in the cases "=|" types a bar that marks where the cursor
        // ended.
        if (!p.empty() && p[0] == '=')
          ASSERT_TRUE(type(p.substr(1)));
        else
          ASSERT_TRUE(keys({p}));
      }
      ASSERT_TRUE(keys({"ctrl+s"}));
      ASSERT_TRUE(synced());
      // The save may reach the disk after the keys are handled, so the file is polled rather than
      // read once.
      EXPECT_TRUE(editor_x::eventually([&] { return slurp(path) == c.after; })) << slurp(path);
      EXPECT_EQ(message_ink(), 0) << "no message on the way";
      // The buffer was just saved, so Ctrl+Q should quit without asking, and the status must be 0.
      ASSERT_TRUE(keys({"ctrl+q"}));
      EXPECT_EQ(exit_status(), 0);
    }
  }
};

TEST_F(EditorKeysCases, EnterKeepsThePreviousLinesIndentation) {
  run({
      {"blanks", "    int x;\n", {"End", "Return", "=y;"}, "    int x;\n    y;\n"},
      {"a tab", "\tint x;\n", {"End", "Return", "=y;"}, "\tint x;\n\ty;\n"},
      {"no indentation", "int x;\n", {"End", "Return", "=y;"}, "int x;\ny;\n"},
  });
}

TEST_F(EditorKeysCases, CtrlArrowsMoveByWords) {
  // For example, Ctrl+Right from the start of "alpha beta(gamma)" stops at "beta", so the bar
  // lands before it; a second press stops before "(".
  run({
      {"right to the next word", "alpha beta(gamma)\n", {"ctrl+Right", "=|"}, "alpha |beta(gamma)\n"},
      {"right over punctuation", "alpha beta(gamma)\n", {"ctrl+Right", "ctrl+Right", "=|"}, "alpha beta|(gamma)\n"},
      {"right at the end goes to the next line", "ab\ncd\n", {"End", "ctrl+Right", "=|"}, "ab\n|cd\n"},
      {"left to the word's start", "alpha beta gamma\n", {"End", "ctrl+Left", "=|"}, "alpha beta |gamma\n"},
      {"left twice", "alpha beta gamma\n", {"End", "ctrl+Left", "ctrl+Left", "=|"}, "alpha |beta gamma\n"},
      {"left at the start goes to the line above", "ab\ncd\n", {"Down", "ctrl+Left", "=|"}, "ab|\ncd\n"},
  });
}

TEST_F(EditorKeysCases, CtrlBackspaceAndCtrlDeleteDeleteWords) {
  run({
      {"Ctrl+Backspace", "alpha beta gamma\n", {"End", "ctrl+BackSpace", "=|"}, "alpha beta |\n"},
      {"Ctrl+Backspace twice", "alpha beta gamma\n", {"End", "ctrl+BackSpace", "ctrl+BackSpace", "=|"}, "alpha |\n"},
      {"Ctrl+Delete", "alpha beta gamma\n", {"ctrl+Delete"}, "beta gamma\n"},
      {"Ctrl+Delete at the end joins", "ab\ncd\n", {"End", "ctrl+Delete"}, "abcd\n"},
  });
}

TEST_F(EditorKeysCases, InsertTogglesOverwrite) {
  // In "and back", X overwrites the a, the second Insert returns to inserting, and Y goes in
  // before the b: "XYbcdef".
  run({
      {"overwrite", "abcdef\n", {"Insert", "=XY"}, "XYcdef\n"},
      {"and back", "abcdef\n", {"Insert", "=X", "Insert", "=Y"}, "XYbcdef\n"},
  });
}

TEST_F(EditorKeysCases, ShiftedKeysExtendTheSelectionAndTypingReplacesIt) {
  // In "pasting replaces", Ctrl+Shift+Right copies "alpha " with its blank, End and Left stop
  // before ';', Ctrl+Shift+Left selects "beta", and the paste replaces it: "alpha alpha ;".
  run({
      {"Ctrl+Shift+End", "one\ntwo\nthree\n", {"Down", "ctrl+shift+End", "Delete"}, "one\n\n"},
      {"Ctrl+Shift+Home", "one\ntwo\nthree\n", {"Down", "End", "ctrl+shift+Home", "Delete"}, "\nthree\n"},
      {"Shift+PgDn", "one\ntwo\nthree\n", {"shift+Next", "BackSpace"}, "three\n"},
      {"Shift+PgUp", "one\ntwo\nthree\n", {"ctrl+End", "shift+Prior", "=x"}, "onex\n"},
      {"typing replaces", "alpha beta\n", {"shift+ctrl+Right", "=A "}, "A beta\n"},
      {"a move without Shift ends it", "alpha beta\n", {"shift+Right", "shift+Right", "Right", "=x"}, "alpxha beta\n"},
      {"Esc ends it", "alpha beta\n", {"shift+End", "Escape", "=x"}, "alpha betax\n"},
      {"Delete deletes it", "alpha beta\n", {"shift+End", "Delete"}, "\n"},
      {"Enter replaces it", "alpha beta\n", {"Right", "ctrl+shift+Right", "Return"}, "a\nbeta\n"},
      {"pasting replaces",
       "alpha beta;\n",
       {"ctrl+shift+Right", "ctrl+c", "End", "Left", "ctrl+shift+Left", "ctrl+v"},
       "alpha alpha ;\n"},
  });
}

// The status line's insert field changes when Insert switches to
// overwrite, and back.
TEST_F(EditorKeysX, InsertShowsOverwriteOnTheStatusLine) {
  const std::string path = dir_ / "ins.txt";
  std::ofstream(path) << "abc\n";
  start({path});
  ASSERT_TRUE(synced());
  // The status line's ink in insert mode is the reference; it must be nonzero, or a change could
  // not be seen.
  const int insert_ink = ink_on_own_paper(band(1));
  ASSERT_GT(insert_ink, 0);
  ASSERT_TRUE(keys({"Insert"}));
  // Polls until the field's ink differs, then after the second Insert until it matches the
  // reference again.
  EXPECT_TRUE(editor_x::eventually([&] { return ink_on_own_paper(band(1)) != insert_ink; }));
  ASSERT_TRUE(keys({"Insert"}));
  EXPECT_TRUE(editor_x::eventually([&] { return ink_on_own_paper(band(1)) == insert_ink; }));
}

TEST_F(EditorKeysCases, ShiftTabTakesBackOneIndentation) {
  // With the cursor at End, "\t\tx;" still loses one tab from its start; two blanks, fewer than a
  // full indentation, are all taken, and a line with none stays as it was.
  run({
      {"a tab", "\t\tx;\n", {"End", "shift+Tab"}, "\tx;\n"},
      {"blanks", "        x;\n", {"shift+Tab"}, "x;\n"},
      {"fewer blanks", "  x;\n", {"shift+Tab"}, "x;\n"},
      {"none", "x;\n", {"shift+Tab"}, "x;\n"},
  });
}

TEST_F(EditorKeysCases, UndoTakesBackTextNotMoves) {
  // One Ctrl+Z after X and two Downs must take back the X, not a move, leaving the file as it
  // began.
  run({
      {"moves after typing", "one\ntwo\n", {"=X", "Down", "Down", "ctrl+z"}, "one\ntwo\n"},
  });
}

TEST_F(EditorKeysCases, TypingPastALinesEndPadsNoBlanks) {
  // In "up onto a shorter line", End on "cdefgh" puts the cursor at column 6; after Up onto "ab",
  // Z must land right after the b, not after blanks that reach column 6.
  run({
      {"up onto a shorter line", "ab\ncdefgh\n", {"Down", "End", "Up", "=Z"}, "abZ\ncdefgh\n"},
      {"down onto a shorter line", "cdefgh\nab\n", {"End", "Down", "=Z"}, "cdefgh\nabZ\n"},
      {"right at the end goes on", "ab\ncd\n", {"End", "Right", "=Z"}, "ab\nZcd\n"},
  });
}

}  // namespace
