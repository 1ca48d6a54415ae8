// Column selections and the primary selection, in the shipped editor on a
// private X server: Alt+Shift+arrows and Alt+drag select a rectangle that
// Delete, Ctrl+C and Ctrl+X take whole; a selection made by keys or by the
// mouse is offered as PRIMARY, which another client (xclip) reads; the
// middle button pastes PRIMARY, ours or another program's, where it is
// pressed. Checked on disk after Ctrl+S and through xclip.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using editor_x::eventually;
using editor_x::kCellW;
using editor_x::kLineH;
using editor_x::slurp;

class EditorSelectX : public editor_x::EditorXFixture {
 protected:
  EditorSelectX() : EditorXFixture("zvx-select") {}

  void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  // The centre of the cell of a file's line and column, while the window
  // shows the top of the file.
  std::vector<std::string> at_cell(int row, int col) {
    return {"mousemove", "--window", std::to_string(pane_),
            std::to_string(editor_x::kTextLeft + col * kCellW + kCellW / 2),
            std::to_string((row + editor_x::kFirstLineRow) * kLineH + kLineH / 2)};
  }
  // Press at one cell (with a modifier held when `mod` is given), move to
  // another through the cell between, release.
  bool drag_cells(int row0, int col0, int row1, int col1, const std::string& mod = "") {
    std::vector<std::string> a = at_cell(row0, col0);
    if (!mod.empty()) a.insert(a.end(), {"keydown", mod});
    a.insert(a.end(), {"mousedown", "1"});
    const std::vector<std::string> mid = at_cell(row0 + (row1 - row0) / 2, (col0 + col1) / 2);
    a.insert(a.end(), mid.begin(), mid.end());
    const std::vector<std::string> to = at_cell(row1, col1);
    a.insert(a.end(), to.begin(), to.end());
    a.insert(a.end(), {"mouseup", "1"});
    if (!mod.empty()) a.insert(a.end(), {"keyup", mod});
    return server_->xdotool(a);
  }
  bool middle_click(int row, int col) {
    std::vector<std::string> a = at_cell(row, col);
    a.insert(a.end(), {"click", "2"});
    return server_->xdotool(a);
  }

  // What xclip, another client, reads from an X selection; nullopt when it
  // gets nothing (no owner, or the owner refuses).
  std::optional<std::string> read_selection(const std::string& which) {
    const std::string out = dir_ / "xclip.out";
    const std::string cmd = "DISPLAY=" + server_->display_name() + " timeout 5 xclip -o -selection " + which + " > '" +
                            out + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return std::nullopt;
    return slurp(out);
  }
  // xclip takes PRIMARY with `text` and serves it from the background.
  bool offer_primary(const std::string& text) {
    const std::string in = dir_ / "xclip.in";
    put(in, text);
    const std::string cmd =
        "DISPLAY=" + server_->display_name() + " timeout 60 xclip -i -selection primary < '" + in + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0 && eventually([&] { return read_selection("primary") == text; });
  }

  // Saves, leaves and gives the file's bytes.
  std::string saved(const std::string& path) {
    EXPECT_TRUE(keys({"ctrl+s", "ctrl+q"}));
    EXPECT_EQ(exit_status(), 0);
    return slurp(path);
  }
};

struct ColumnCase {
  const char* what;
  const char* before;
  std::vector<std::string> presses;  // xdotool key names
  const char* after;                 // the file after the presses and Ctrl+S
  const char* clipboard;             // what Ctrl+C or Ctrl+X put there, or null
};

// Alt+Shift and the arrows (Alt and the arrows alike) select a rectangle
// from the cell where the cursor was to the cell where it is, both taken;
// up and down keep the column over shorter lines. Delete, Ctrl+X and typing take the rectangle's columns from each
// line, Ctrl+C copies them line by line.
TEST_F(EditorSelectX, AltShiftArrowsSelectAColumn) {
  const std::vector<ColumnCase> cases = {
      {"Delete takes two columns of two lines",
       "abcdef\nghijkl\nmnopqr\n",
       {"Right", "alt+shift+Right", "alt+shift+Down", "Delete"},
       "adef\ngjkl\nmnopqr\n",
       nullptr},
      {"Alt alone, upwards",
       "abcdef\nghijkl\nmnopqr\n",
       {"Down", "Down", "End", "alt+Left", "alt+Up", "alt+Up", "Delete"},
       "abcde\nghijk\nmnopq\n",
       nullptr},
      {"a shorter line in between keeps its text",
       "abcdef\nab\nabcdef\n",
       {"Right", "Right", "Right", "alt+shift+Right", "alt+shift+Down", "alt+shift+Down", "Delete"},
       "abcf\nab\nabcf\n",
       nullptr},
      {"Ctrl+C copies the columns line by line",
       "abcdef\nghijkl\nmnopqr\n",
       {"Right", "alt+shift+Down", "alt+shift+Down", "alt+shift+Right", "alt+shift+Right", "ctrl+c", "Escape"},
       "abcdef\nghijkl\nmnopqr\n",
       "bcd\nhij\nnop\n"},
      {"Ctrl+X cuts them",
       "abcdef\nghijkl\nmnopqr\n",
       {"Down", "alt+shift+Right", "alt+shift+Right", "alt+shift+Right", "alt+shift+Down", "ctrl+x"},
       "abcdef\nkl\nqr\n",
       "ghij\nmnop\n"},
      {"a character selection ends when a column starts",
       "abcdef\nghijkl\n",
       {"shift+Right", "alt+shift+Down", "Delete"},
       "acdef\ngijkl\n",
       nullptr},
  };
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ / "cols.txt";
    put(path, c.before);
    editor_.reset();
    start({path});
    if (HasFatalFailure()) return;
    for (const std::string& k : c.presses) ASSERT_TRUE(keys({k}));
    ASSERT_TRUE(synced());
    if (c.clipboard) {
      EXPECT_TRUE(eventually([&] { return read_selection("clipboard") == c.clipboard; }))
          << read_selection("clipboard").value_or("(none)");
    }
    EXPECT_EQ(message_ink(), 0) << "no message on the way";
    EXPECT_EQ(saved(path), c.after);
  }
}

// Shift and the arrows go on past a line's end, where there is no text: a
// selection reaching there takes only the characters it covers when it is
// typed over, deleted or cut. No line break goes with the columns past the
// end, no blanks come in for them, and what is typed lands where the
// selected text began.
TEST_F(EditorSelectX, ColumnsPastALineEndAddNothingToASelection) {
  struct Case {
    const char* what;
    const char* before;
    std::vector<std::string> presses;  // xdotool key names; "type:" types the rest
    const char* after;                 // the file after the presses and Ctrl+S
    const char* clipboard;             // what Ctrl+X put there, or null
  };
  const std::vector<Case> cases = {
      {"typing over an empty line keeps its break",
       "\nnext\n",
       {"Home", "shift+Right", "shift+Right", "type:E"},
       "E\nnext\n",
       nullptr},
      {"Delete past the end takes nothing",
       "ab\ncd\n",
       {"End", "shift+Right", "shift+Right", "Delete"},
       "ab\ncd\n",
       nullptr},
      {"Ctrl+X takes the last character, not the break",
       "ab\ncd\n",
       {"Home", "Right", "shift+Right", "shift+Right", "shift+Right", "ctrl+x"},
       "a\ncd\n",
       "b"},
      {"from past the end over the break: no blanks",
       "ab\ncd\n",
       {"End", "shift+Right", "shift+Right", "shift+Down", "type:E"},
       "abE\n",
       nullptr},
      {"two characters typed over two",
       "#define CHUNK 16384\n",
       {"Home", "shift+Right", "shift+Right", "type:YY"},
       "YYefine CHUNK 16384\n",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ / "past.txt";
    put(path, c.before);
    editor_.reset();
    start({path});
    if (HasFatalFailure()) return;
    for (const std::string& k : c.presses) {
      if (k.rfind("type:", 0) == 0)
        ASSERT_TRUE(type(k.substr(5)));
      else
        ASSERT_TRUE(keys({k}));
    }
    ASSERT_TRUE(synced());
    if (c.clipboard) {
      EXPECT_TRUE(eventually([&] { return read_selection("clipboard") == c.clipboard; }))
          << read_selection("clipboard").value_or("(none)");
    }
    EXPECT_EQ(saved(path), c.after);
  }
}

// A key held down over a selection: its first press takes the selection,
// the presses that follow do what the key does, however quickly they come
// (the editor may take them as one key with a repeat count).
TEST_F(EditorSelectX, AKeyRepeatedOverASelectionGoesOnAfterIt) {
  struct Case {
    const char* key;  // an xdotool key name, pressed three times
    const char* after;
  };
  const Case cases[] = {
      {"Delete", "abc\nine CHUNK 16384\nxyz\n"},
      {"BackSpace", "abefine CHUNK 16384\nxyz\n"},
      {"Return", "abc\n\n\n\nefine CHUNK 16384\nxyz\n"},
      {"Y", "abc\nYYYefine CHUNK 16384\nxyz\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string path = dir_ / "held.txt";
    put(path, "abc\n#define CHUNK 16384\nxyz\n");
    editor_.reset();
    start({path});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(keys({"Down", "Home", "shift+Right", "shift+Right"}));
    ASSERT_TRUE(synced());
    // The presses wait for the editor, as they do while it is busy.
    ASSERT_EQ(::kill(editor_->pid(), SIGSTOP), 0);
    const bool sent = server_->xdotool({"key", "--delay", "0", c.key, c.key, c.key});
    ASSERT_EQ(::kill(editor_->pid(), SIGCONT), 0);
    ASSERT_TRUE(sent);
    ASSERT_TRUE(synced());
    EXPECT_EQ(saved(path), c.after);
  }
}

// Alt and a drag select a rectangle from the pressed cell to the cell
// under the pointer, both taken; Ctrl+X takes it and leaves the cursor at
// its top-left corner. Letting go of Alt afterwards opens no menu: typing goes on in
// the text.
TEST_F(EditorSelectX, AltDragSelectsAColumn) {
  const std::string path = dir_ / "drag.txt";
  put(path, "abcdef\nghijkl\nmnopqr\nstuvwx\n");
  start({path});
  ASSERT_TRUE(drag_cells(0, 1, 2, 4, "alt"));
  ASSERT_TRUE(keys({"ctrl+x"}));
  EXPECT_TRUE(eventually([&] { return read_selection("clipboard") == "bcde\nhijk\nnopq\n"; }))
      << read_selection("clipboard").value_or("(none)");
  ASSERT_TRUE(type("Z"));  // at the rectangle's top-left corner
  // Without Alt the drag selects characters again, up to the pointer.
  ASSERT_TRUE(drag_cells(3, 1, 3, 3));
  ASSERT_TRUE(keys({"Delete"}));
  EXPECT_EQ(saved(path), "aZf\ngl\nmr\nsvwx\n");
}

// A selection made by keys or by the mouse is PRIMARY for other programs,
// as it stands when they ask; Esc ends it and PRIMARY with it. Ctrl+C
// still fills the clipboard, which a later selection leaves alone.
TEST_F(EditorSelectX, ASelectionIsOfferedAsThePrimarySelection) {
  const std::string path = dir_ / "primary.txt";
  put(path, "alpha beta\ngamma delta\n");
  start({path});
  ASSERT_TRUE(keys({"ctrl+shift+Right"}));
  ASSERT_TRUE(synced());
  EXPECT_TRUE(eventually([&] { return read_selection("primary") == "alpha "; }))
      << read_selection("primary").value_or("(none)");
  ASSERT_TRUE(keys({"shift+End"}));
  ASSERT_TRUE(synced());
  EXPECT_TRUE(eventually([&] { return read_selection("primary") == "alpha beta"; }));
  ASSERT_TRUE(keys({"Escape"}));
  ASSERT_TRUE(synced());
  EXPECT_TRUE(eventually([&] { return read_selection("primary") == std::nullopt; })) << "Esc ends it";
  ASSERT_TRUE(keys({"Home", "shift+End", "ctrl+c", "Escape"}));
  ASSERT_TRUE(synced());
  EXPECT_TRUE(eventually([&] { return read_selection("clipboard") == "alpha beta"; }));
  ASSERT_TRUE(drag_cells(1, 6, 1, 11));
  ASSERT_TRUE(synced());
  EXPECT_TRUE(eventually([&] { return read_selection("primary") == "delta"; }))
      << read_selection("primary").value_or("(none)");
  EXPECT_EQ(read_selection("clipboard"), "alpha beta") << "the clipboard keeps the copy";
  // Another program's newer selection is not taken back while ours stays.
  ASSERT_TRUE(offer_primary("theirs"));
  ASSERT_TRUE(keys({"ctrl+End"}));
  ASSERT_TRUE(synced());
  EXPECT_EQ(read_selection("primary"), "theirs");
  EXPECT_EQ(saved(path), "alpha beta\ngamma delta\n");
}

// The middle button pastes PRIMARY where it is pressed: another program's
// selection, then the editor's own (which stays selected), without the
// clipboard's copy getting in the way; past a line's end, at its end.
TEST_F(EditorSelectX, TheMiddleButtonPastesThePrimarySelectionAtThePointer) {
  const std::string path = dir_ / "middle.txt";
  put(path, "one two\nthree\n");
  start({path});
  ASSERT_TRUE(keys({"shift+Right", "ctrl+c", "Escape"}));  // "o" on the clipboard
  ASSERT_TRUE(synced());
  ASSERT_TRUE(offer_primary("XY"));
  ASSERT_TRUE(middle_click(1, 2));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(drag_cells(0, 4, 0, 7));  // "two"
  ASSERT_TRUE(synced());
  ASSERT_TRUE(eventually([&] { return read_selection("primary") == "two"; }));
  ASSERT_TRUE(middle_click(1, 0));
  ASSERT_TRUE(synced());
  // Past the line's end the text goes at the end: no blanks are padded.
  ASSERT_TRUE(middle_click(1, 30));
  ASSERT_TRUE(synced());
  EXPECT_EQ(message_ink(), 0) << "no message on the way";
  EXPECT_EQ(saved(path), "one two\ntwothXYreetwo\n");
}

class EditorClickX : public EditorSelectX {
 protected:
  // Clicks `count` times at a cell, quickly enough to count as one double
  // or triple click, with `mod` held when given.
  bool clicks(int row, int col, int count, const std::string& mod = "") {
    std::vector<std::string> a = at_cell(row, col);
    if (!mod.empty()) a.insert(a.end(), {"keydown", mod});
    a.insert(a.end(), {"click", "--repeat", std::to_string(count), "--delay", "40", "1"});
    if (!mod.empty()) a.insert(a.end(), {"keyup", mod});
    return server_->xdotool(a);
  }
  // Clicks `count - 1` times at a cell, presses there once more and drags
  // the held button to another cell before letting go.
  bool clicks_and_drag(int row0, int col0, int count, int row1, int col1) {
    std::vector<std::string> a = at_cell(row0, col0);
    if (count > 1) a.insert(a.end(), {"click", "--repeat", std::to_string(count - 1), "--delay", "40", "1"});
    a.insert(a.end(), {"mousedown", "1"});
    const std::vector<std::string> mid = at_cell((row0 + row1) / 2, (col0 + col1) / 2);
    a.insert(a.end(), mid.begin(), mid.end());
    const std::vector<std::string> to = at_cell(row1, col1);
    a.insert(a.end(), to.begin(), to.end());
    a.insert(a.end(), {"mouseup", "1"});
    return server_->xdotool(a);
  }
  // PRIMARY comes to hold `want`.
  bool primary_is(const std::string& want) {
    return eventually([&] { return read_selection("primary") == want; });
  }
};

struct ClickCase {
  const char* what;
  int row, col, count;
  const char* primary;  // what the clicks select
};

// A double click selects the word under the pointer (letters, digits and
// underscores, or a run of other characters, or of blanks), as the word
// moves have them; a triple click the line with its end (the last line has
// none). What is selected is PRIMARY, and Ctrl+C copies it.
TEST_F(EditorClickX, DoubleClickSelectsAWordAndTripleClickALine) {
  const std::string path = dir_ / "words.txt";
  put(path, "int alpha_beta2 = gamma(1);\n\tx += delta;\nlast line\n");
  start({path});
  const std::vector<ClickCase> cases = {
      {"inside a word with an underscore and a digit", 0, 7, 2, "alpha_beta2"},
      {"the word's first character", 0, 4, 2, "alpha_beta2"},
      {"the word's last character", 0, 14, 2, "alpha_beta2"},
      {"a word at the line's start", 0, 0, 2, "int"},
      {"punctuation runs together", 1, 11, 2, "+="},
      {"a word after a tab", 1, 8, 2, "x"},
      {"an opening parenthesis before a digit", 0, 23, 2, "("},
      {"a triple click takes the line and its end", 1, 12, 3, "\tx += delta;\n"},
      {"the last line has no end to take", 2, 2, 3, "last line"},
      {"a word again after the lines", 2, 7, 2, "line"},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(clicks(c.row, c.col, c.count));
    EXPECT_TRUE(primary_is(c.primary)) << read_selection("primary").value_or("(none)");
  }
  // The Top of File line above the text holds nothing to select.
  ASSERT_TRUE(clicks(-1, 3, 3));
  EXPECT_TRUE(eventually([&] { return read_selection("primary") == std::nullopt; }));
  ASSERT_TRUE(keys({"Escape"}));
  // Ctrl+C copies the double click's word; typing replaces it.
  ASSERT_TRUE(clicks(0, 19, 2));
  ASSERT_TRUE(primary_is("gamma"));
  ASSERT_TRUE(keys({"ctrl+c"}));
  EXPECT_TRUE(eventually([&] { return read_selection("clipboard") == "gamma"; }))
      << read_selection("clipboard").value_or("(none)");
  ASSERT_TRUE(type("g"));
  ASSERT_TRUE(synced());
  EXPECT_EQ(message_ink(), 0) << "no message on the way";
  EXPECT_EQ(saved(path), "int alpha_beta2 = g(1);\n\tx += delta;\nlast line\n");
}

// Typing over two characters selected with Home and Shift+Right replaces
// exactly those two, whatever the user did before. Each state below is
// left as a user leaves it, all in one editor, one after the other; then a
// new line "#define CHUNK 16384" is typed and its first two characters
// typed over with "YY", and a line "ghijkl" has its first two typed over
// with "W". The whole file is checked on disk after each state.
TEST_F(EditorClickX, TypingOverASelectionDoesNotDependOnWhatCameBefore) {
  struct Step {
    const char* what;
    // xdotool key names; "type:" types the rest, "click:R,C,N" clicks N
    // times at a file's cell, "shift-click:R,C" once with Shift held,
    // "drag:R,C,R,C" drags from one cell to another, "alt-drag:" with Alt
    std::vector<std::string> before;
    const char* lines;  // what the step adds to the file
  };
  const char* kProbed = "YYefine CHUNK 16384\nWijkl\n";
  const std::vector<Step> steps = {
      // The mouse first, while the view shows the top of the file.
      {"a click", {"click:0,2,1"}, kProbed},
      {"a double click, then Esc", {"click:0,2,2", "Escape"}, kProbed},
      {"a triple click, then Esc", {"click:1,3,3", "Escape"}, kProbed},
      {"a drag, then Esc", {"drag:0,1,0,4", "Escape"}, kProbed},
      {"Shift and a click, then Esc", {"click:0,1,1", "shift-click:1,4", "Escape"}, kProbed},
      {"Alt and a drag, then Esc", {"alt-drag:0,1,2,3", "Escape"}, kProbed},
      {"a selection ended by Esc", {"shift+Left", "shift+Left", "Escape"}, kProbed},
      {"a selection shrunk to nothing", {"shift+Left", "shift+Right", "Escape"}, kProbed},
      {"a column ended by Esc", {"alt+shift+Left", "alt+shift+Up", "Escape"}, kProbed},
      {"a selection past a line's end", {"End", "shift+Right", "shift+Right", "Escape"}, kProbed},
      {"a Shift+Left selection typed over",
       {"ctrl+End", "Return", "type:abcdef", "shift+Left", "type:x"},
       "abcdex\nYYefine CHUNK 16384\nWijkl\n"},
      {"a paste",
       {"ctrl+End", "Return", "type:abc", "shift+Left", "ctrl+c", "Escape", "End", "ctrl+v"},
       "abcc\nYYefine CHUNK 16384\nWijkl\n"},
      {"an undo and a redo", {"ctrl+End", "Return", "type:u", "ctrl+z", "ctrl+y"}, "u\nYYefine CHUNK 16384\nWijkl\n"},
      {"Ctrl+A, then Esc", {"ctrl+a", "Escape"}, kProbed},
      {"a search", {"ctrl+Home", "ctrl+f", "type:CHUNK", "Return"}, kProbed},
      {"keys recorded and played", {"F7", "End", "F7", "F8"}, kProbed},
      {"a selection left in another window", {"ctrl+n", "shift+Right", "ctrl+F6"}, kProbed},
      // Overwrite mode: the character typed takes the selection's place and
      // the next one overwrites what follows.
      {"overwrite mode", {"Insert"}, "YYfine CHUNK 16384\nWijkl\n"},
      {"insert mode again", {"Insert"}, kProbed},
  };
  const std::vector<std::string> probe = {"ctrl+End",    "Return",      "type:#define CHUNK 16384",
                                          "Home",        "shift+Right", "shift+Right",
                                          "type:YY",     "End",         "Return",
                                          "type:ghijkl", "Home",        "shift+Right",
                                          "shift+Right", "type:W"};
  const auto cell = [](const std::string& spec) {
    std::vector<int> n;
    for (size_t at = 0; at < spec.size();) {
      size_t comma = spec.find(',', at);
      if (comma == std::string::npos) comma = spec.size();
      n.push_back(std::stoi(spec.substr(at, comma - at)));
      at = comma + 1;
    }
    return n;
  };
  const std::string path = dir_ / "states.txt";
  put(path, "abcdef\nghijkl\n");
  std::string want = "abcdef\nghijkl\n";
  start({path});
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::vector<std::string> presses = step.before;
    presses.insert(presses.end(), probe.begin(), probe.end());
    for (const std::string& k : presses) {
      const size_t colon = k.find(':');
      const std::string how = colon == std::string::npos ? "" : k.substr(0, colon);
      const std::vector<int> n = how.empty() || how == "type" ? std::vector<int>{} : cell(k.substr(colon + 1));
      if (how == "type")
        ASSERT_TRUE(type(k.substr(colon + 1)));
      else if (how == "click")
        ASSERT_TRUE(clicks(n[0], n[1], n[2]));
      else if (how == "shift-click")
        ASSERT_TRUE(clicks(n[0], n[1], 1, "shift"));
      else if (how == "drag")
        ASSERT_TRUE(drag_cells(n[0], n[1], n[2], n[3]));
      else if (how == "alt-drag")
        ASSERT_TRUE(drag_cells(n[0], n[1], n[2], n[3], "alt"));
      else
        ASSERT_TRUE(keys({k}));
    }
    want += step.lines;
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(synced());
    const std::string got = slurp(path);
    EXPECT_EQ(got, want);
    want = got;  // each later state is judged on its own
  }
  EXPECT_EQ(saved(path), want);
}

struct DragCase {
  const char* what;
  int row0, col0, count, row1, col1;
  const char* primary;
};

// A drag after a double click goes on by whole words, after a triple click
// by whole lines, to either side of the first one.
TEST_F(EditorClickX, ADragAfterADoubleOrTripleClickGoesOnByWordsOrLines) {
  const std::string path = dir_ / "drag.txt";
  put(path, "one two three four\nfive six\nseven eight\n");
  start({path});
  const std::vector<DragCase> cases = {
      {"by words to the right", 0, 5, 2, 0, 10, "two three"},
      {"by words to the left", 0, 9, 2, 0, 1, "one two three"},
      {"by words onto the next line", 0, 15, 2, 1, 6, "four\nfive six"},
      {"by lines downwards", 0, 3, 3, 1, 2, "one two three four\nfive six\n"},
      {"by lines upwards", 2, 3, 3, 1, 0, "five six\nseven eight"},
      {"a plain drag still goes by characters", 0, 4, 1, 0, 8, "two "},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(clicks_and_drag(c.row0, c.col0, c.count, c.row1, c.col1));
    EXPECT_TRUE(primary_is(c.primary)) << read_selection("primary").value_or("(none)");
  }
  ASSERT_TRUE(keys({"Escape"}));
  EXPECT_EQ(saved(path), "one two three four\nfive six\nseven eight\n");
}

// Shift and a click extend the selection from its anchor to the pointer:
// from a click, from a keyboard selection, and back past the anchor.
TEST_F(EditorClickX, ShiftAndAClickExtendTheSelection) {
  const std::string path = dir_ / "shift.txt";
  put(path, "alpha beta\ngamma delta\n");
  start({path});
  ASSERT_TRUE(clicks(0, 2, 1));
  ASSERT_TRUE(clicks(1, 5, 1, "shift"));
  EXPECT_TRUE(primary_is("pha beta\ngamma")) << read_selection("primary").value_or("(none)");
  ASSERT_TRUE(clicks(0, 0, 1, "shift"));  // before the anchor
  EXPECT_TRUE(primary_is("al")) << read_selection("primary").value_or("(none)");
  ASSERT_TRUE(keys({"Escape"}));
  ASSERT_TRUE(clicks(1, 0, 1));
  ASSERT_TRUE(keys({"shift+Right", "shift+Right"}));
  ASSERT_TRUE(primary_is("ga"));
  ASSERT_TRUE(clicks(1, 11, 1, "shift"));  // the keys' anchor stays
  EXPECT_TRUE(primary_is("gamma delta")) << read_selection("primary").value_or("(none)");
  ASSERT_TRUE(keys({"Delete"}));
  EXPECT_EQ(saved(path), "alpha beta\n\n");
}

}  // namespace
