// What typing does to text the user cannot see, through the shipped editor:
// a jump ends the selection before a key could replace it, undo goes back
// over everything typed in a colour-coded file, Shift+Tab on a line that
// Enter indented takes the indentation back with the cursor, and the exit
// question says which buffer it asks about. Files are compared byte for
// byte after Ctrl+S; each group of cases runs in one editor.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using editor_x::eventually;
using editor_x::kCellW;
using editor_x::kLineH;
using editor_x::slurp;

class EditorTypingX : public editor_x::EditorXFixture {
 protected:
  EditorTypingX() : EditorXFixture("zvx-typing") {}

  void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  // A step of a case: an xdotool key name, or "type:" and text to type,
  // or "dclick:ROW:COL" (a double click) or "mclick:ROW:COL" (a middle
  // click) on a file line's cell while the window shows the top of the
  // file.
  bool step(const std::string& s) {
    if (s.rfind("type:", 0) == 0) return type(s.substr(5));
    const bool dclick = s.rfind("dclick:", 0) == 0;
    if (dclick || s.rfind("mclick:", 0) == 0) {
      const size_t colon = s.find(':', 7);
      const int row = std::stoi(s.substr(7, colon - 7)), col = std::stoi(s.substr(colon + 1));
      std::vector<std::string> a = {"mousemove",
                                    "--window",
                                    std::to_string(pane_),
                                    std::to_string(editor_x::kTextLeft + col * kCellW + kCellW / 2),
                                    std::to_string((row + editor_x::kFirstLineRow) * kLineH + kLineH / 2),
                                    "click"};
      if (dclick)
        a.insert(a.end(), {"--repeat", "2", "--delay", "40", "1"});
      else
        a.push_back("2");
      return server_->xdotool(a) && synced();
    }
    return keys({s});
  }

  // Opens a file in a window of its own with Ctrl+O and the prompt.
  void open_file(const std::string& path) {
    ASSERT_TRUE(keys({"ctrl+o"}));
    ASSERT_TRUE(type(path));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(synced());
    ASSERT_TRUE(eventually([&] { return server_->title(frame_).find(path) != std::string::npos; }))
        << server_->title(frame_);
  }

  // Saves the current window's file and closes its window.
  void save_and_close() {
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(synced());
    ASSERT_TRUE(keys({"ctrl+w"}));
    ASSERT_TRUE(synced());
  }

  // A case on kCFile: the steps taken, then the file as Ctrl+S writes it.
  struct StepCase {
    const char* what;
    std::vector<std::string> steps;
    std::string after;
  };

  // Runs each case in a file of its own, named `stem` and the case's
  // index, in one editor, then quits.
  void run_step_cases(const std::string& stem, const std::vector<StepCase>& cases);
};

// A C file as the cases find it: a word to select on line 1, a definition
// on line 2 that F12 finds from its call on line 10, the searched "needle"
// on line 8.
const char kCFile[] =
    "#include <stdio.h>\n"
    "static int helper(int v) { return v + 1; }\n"
    "int a3 = 3;\n"
    "int a4 = 4;\n"
    "int a5 = 5;\n"
    "int a6 = 6;\n"
    "int a7 = 7;\n"
    "/* needle here */\n"
    "int a9 = 9;\n"
    "int a10 = helper(10);\n"
    "int a11 = 11;\n"
    "int main(void) { return a10; }\n";

// Replaces line `n` (1-based) of kCFile.
std::string with_line(int n, const std::string& text) {
  std::string s = kCFile;
  size_t at = 0;
  for (int i = 1; i < n; ++i) at = s.find('\n', at) + 1;
  return s.replace(at, s.find('\n', at) - at, text);
}

void EditorTypingX::run_step_cases(const std::string& stem, const std::vector<StepCase>& cases) {
  start({});
  if (HasFatalFailure()) return;
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ / (stem + std::to_string(&c - cases.data()) + ".c");
    put(path, kCFile);
    open_file(path);
    if (HasFatalFailure()) return;
    for (const std::string& s : c.steps) ASSERT_TRUE(step(s)) << s;
    save_and_close();
    if (HasFatalFailure()) return;
    EXPECT_EQ(slurp(path), c.after);
  }
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

// A jump (go to line, a search, the next match, a definition) ends the
// selection as a move without Shift does: the keys after it type, delete
// or paste where the cursor is, and the selected text the user no longer
// sees stays as it was.
TEST_F(EditorTypingX, AJumpEndsTheSelection) {
  const std::vector<StepCase> cases = {
      {"a double-clicked word, then Ctrl+G",
       {"dclick:0:3", "ctrl+g", "type:10", "Return", "type:ZZ"},
       with_line(10, "ZZint a10 = helper(10);")},
      {"a selected line, then Ctrl+G",
       {"Home", "shift+End", "ctrl+g", "type:10", "Return", "type:ZZ"},
       with_line(10, "ZZint a10 = helper(10);")},
      {"a double-clicked word, then a search",
       {"dclick:0:3", "ctrl+f", "type:needle", "Return", "type:ZZ"},
       with_line(8, "/* ZZneedle here */")},
      {"a selected line, then F5 and Delete",
       {"ctrl+f", "type:needle", "Return", "ctrl+Home", "Down", "shift+End", "F5", "Delete"},
       with_line(8, "/* eedle here */")},
      {"a selected line, then Ctrl+G and Enter",
       {"Home", "shift+End", "ctrl+g", "type:3", "Return", "Return"},
       with_line(3, "\nint a3 = 3;")},
      {"two letters of a call selected, then F12",
       {"ctrl+g", "type:10", "Return", "ctrl+Right", "ctrl+Right", "ctrl+Right", "shift+Right", "shift+Right", "F12",
        "type:ZZ"},
       with_line(2, "ZZstatic int helper(int v) { return v + 1; }")},
  };
  run_step_cases("jump", cases);
}

// Typing, cutting or deleting replaces the selection only while the
// cursor stands at its edge, as selecting leaves it. A middle click pastes
// the selected text where it is pressed and leaves the selection where it
// was: the keys after it act at the cursor.
TEST_F(EditorTypingX, KeysReplaceASelectionOnlyAtTheCursor) {
  const std::vector<StepCase> cases = {
      {"typed over a selection at the cursor", {"dclick:0:3", "type:ZZ"}, with_line(1, "#ZZ <stdio.h>")},
      {"typed after a middle click",
       {"dclick:0:3", "mclick:9:10", "type:ZZ"},
       with_line(10, "int a10 = includeZZhelper(10);")},
      {"Delete after a middle click",
       {"dclick:0:3", "mclick:9:10", "Delete"},
       with_line(10, "int a10 = includeelper(10);")},
      {"Ctrl+X after a middle click",
       {"dclick:0:3", "mclick:9:10", "ctrl+x"},
       with_line(10, "int a10 = includehelper(10);")},
  };
  run_step_cases("edge", cases);
}

// Undo goes back over everything typed, whatever the colour coding makes of
// it: a comment opened on a line recolours every line after it, and undo
// still takes back its "/*" (and the rest) to the file as it was.
TEST_F(EditorTypingX, UndoTakesBackTypingInEveryFileKind) {
  std::string lines;
  for (int i = 1; i <= 40; ++i) lines += "x" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  struct Case {
    const char* file;
    std::vector<std::string> typed;  // after Ctrl+G 30 and End; each ends with Enter
  };
  const std::vector<Case> cases = {
      {"comment.c", {" /* x", "a /* b", "s = \"q /* r\";", "while (1) return;"}},
      {"comment.cpp", {" /* x", "// c", "auto s = \"t\";", "class K { public: };"}},
      {"Comment.java", {" /* x", "String s = \"q\";", "public static void m() {}"}},
      {"comment.py", {" # x", "s = \"\"\"doc", "t = 'q'", "def f(): pass"}},
      {"comment.txt", {" /* x", "a /* b"}},
  };
  start({});
  if (HasFatalFailure()) return;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir_ / c.file;
    put(path, lines);
    open_file(path);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(keys({"ctrl+g"}));
    ASSERT_TRUE(type("30"));
    ASSERT_TRUE(keys({"Return", "End"}));
    for (const std::string& t : c.typed) {
      ASSERT_TRUE(type(t));
      ASSERT_TRUE(keys({"Return"}));
      ASSERT_TRUE(synced());  // drawn, and so coloured, between the lines
    }
    // Ctrl+Z until the caption says the buffer is as it was loaded (or
    // surely past every step typed).
    for (int i = 0; i < 40 && server_->title(frame_).find(" *") != std::string::npos; ++i) {
      ASSERT_TRUE(keys(std::vector<std::string>(4, "ctrl+z")));
      ASSERT_TRUE(synced());
    }
    save_and_close();
    if (HasFatalFailure()) return;
    EXPECT_EQ(slurp(path), lines);
  }
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

// Shift+Tab on a line that Enter has just indented takes one level of the
// indentation back, and the cursor with it: what is typed then follows what
// is left of the indentation, with no blanks padded in. On a line with
// text the cursor stays on its character.
TEST_F(EditorTypingX, ShiftTabOutdentsAnAutoIndentedLine) {
  const std::string path = dir_ / "outdent.c";
  put(path, "int f(void)\n{\n\t\treturn lo;\n        blanks;\n\t\tdone();\n}\n");
  start({path});
  if (HasFatalFailure()) return;
  for (const char* s : {"Down", "Down", "End", "Return", "shift+Tab", "type:X", "Down", "End", "Return", "shift+Tab",
                        "type:Y", "Down", "End", "shift+Tab", "type:Z"})
    ASSERT_TRUE(step(s)) << s;
  ASSERT_TRUE(keys({"ctrl+s", "ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(slurp(path), "int f(void)\n{\n\t\treturn lo;\n\tX\n        blanks;\nY\n\tdone();Z\n}\n");
}

// Leaving asks about each modified buffer by its name: a buffer without a
// file by the name its window's caption shows, a process buffer as one.
// Three such buffers give three questions, each its own text.
TEST_F(EditorTypingX, TheExitQuestionSaysWhichBuffer) {
  const std::string path = dir_ / "plain.txt";
  put(path, "plain\n");
  start({path});
  if (HasFatalFailure()) return;
  for (const char* command : {"process-buffer echo one", "process-buffer echo a-longer-command-line"}) {
    ASSERT_TRUE(keys({"ctrl+n"}));
    ASSERT_TRUE(synced());
    ASSERT_TRUE(click_command_line());
    ASSERT_TRUE(type(command));
    ASSERT_TRUE(keys({"Return"}));
    // The output and the end of the command show in the buffer.
    ASSERT_TRUE(eventually([&] {
      return ink_in(pane_, editor_x::kTextLeft, (editor_x::kFirstLineRow + 1) * kLineH,
                    editor_x::kTextLeft + 5 * kCellW, (editor_x::kFirstLineRow + 2) * kLineH) > 0;
    })) << command;
  }
  ASSERT_TRUE(keys({"ctrl+n"}));
  ASSERT_TRUE(type("typed"));
  ASSERT_TRUE(keys({"ctrl+q"}));
  struct Asked {
    int width = 0, height = 0;
    std::string pixels;
  };
  std::vector<Asked> asked;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(synced());
    const Window box = server_->wait_for_class("Halvorn", "Leaving");
    ASSERT_NE(box, 0u) << "question " << i;
    ASSERT_TRUE(synced());
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(d_, box, &a));
    const xtest::Image im = xtest::read_window(d_, box, &a);
    ASSERT_TRUE(im);
    Asked q{a.width, a.height, {}};
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) q.pixels += std::to_string(XGetPixel(im.get(), x, y) & 0xFFFFFF) + ",";
    asked.push_back(q);
    ASSERT_TRUE(server_->focus(box));
    ASSERT_TRUE(keys({"n"}));
  }
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(slurp(path), "plain\n");
  std::set<std::string> texts;
  for (const Asked& q : asked) texts.insert(q.pixels);
  EXPECT_EQ(texts.size(), 3u) << "each question its own text";
  // Naming a process buffer and its command says more than naming a new
  // file: its question is the larger box.
  int plain = 0;
  for (size_t i = 1; i < asked.size(); ++i)
    if (asked[i].width * asked[i].height < asked[plain].width * asked[plain].height) plain = static_cast<int>(i);
  for (size_t i = 0; i < asked.size(); ++i) {
    if (static_cast<int>(i) == plain) continue;
    EXPECT_GT(asked[i].width * asked[i].height, asked[plain].width * asked[plain].height) << i;
  }
}

}  // namespace
