// Recolouring buffers and the display's built-ins, over the real text engine.
#include <gtest/gtest.h>

#include <string>

#include "display/colours.h"
#include "display/lexer.h"
#include "display/recolour.h"
#include "macro/interpreter.h"
#include "macro/opcodes.h"
#include "tests/display/display_state_scope.h"
#include "tests/display/lex_fixture.h"
#include "tests/macro/text_bi_fixture.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "text/text_state.h"
#include "text/undo.h"

namespace {

const char* kC =
    "[C]\nIDCHARS=a-zA-Z_ a-zA-Z0-9_\nCASE-SENSITIVE=Y\nMLCOMMENT=/* */\nLINECOMMENT=//\n"
    "STYLES=DQBACKSLASH\nKEYWORDS=int return\n";

// Each test gets the text built-ins with the display's opcodes added and with the C lexer above as
// the only lexer installed. The display state holds default colours.
class ColourCode : public textbi::TextBiTest {
 protected:
  // A member, so the fresh colours exist before SetUp runs and are put back only after TearDown,
  // when the fixture is destroyed.
  displaytest::FreshDisplayState display_;  // default colours, put back after
  void SetUp() override {
    TextBiTest::SetUp();
    // The rows below run the display's own opcodes, such as color_coding, line_flags, color and
    // default_font, which must be on the dispatch table before any run.
    ASSERT_TRUE(display_register_opcodes(interp_.dispatch));
    // Clears lexers left by an earlier test, so lex_find for "C" gives this file's definition and
    // nothing else matches a file name.
    lex_reset_all(displaytest::installed());
    ASSERT_EQ(0, lex_load_text(displaytest::installed(), kC, "c.zlx"));
  }
  void TearDown() override {
    // Lexers that a test loads, such as Other or Late, are dropped here so they cannot reach the
    // next test.
    lex_reset_all(displaytest::installed());
    TextBiTest::TearDown();
  }
  // A C buffer of n lines "int xK = K;", colour coded, clean.
  BufferRec* c_buffer(int n, const std::string& extra = {}) {
    // The extra text comes first, so its lines are 1..k and the generated ones follow. With no
    // extra text and n = 2, the text is "int x1 = 1;\nint x2 = 2;\n".
    std::string text = extra;
    for (int i = 1; i <= n; ++i) text += "int x" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    BufferRec* b = open(text, "big.c");
    lex_set_buffer_lexer(b, lex_find(displaytest::installed(), "C"));
    // The pass after the lexer is set leaves the buffer clean, so the tests' counts of lexed lines
    // measure only their own edits.
    lex_recolour(displaytest::installed(), b);
    return b;
  }
  // Moves a fresh position to the line and keeps the low four bits of its flags, the stored lexer
  // state. The line_flags rows show that the other bits cannot write into these.
  int stored(BufferRec* b, int line) {
    PosRecord p{};
    p.buffer = b;
    EXPECT_EQ(0, pos_goto_line(ts(), line, &p, b));
    return line_get_flags(ts(), &p, b) & 15;
  }
  // Lines whose stored state is s.
  int count_state(BufferRec* b, int lines, int s) {
    int k = 0;
    for (int i = 1; i <= lines; ++i) k += stored(b, i) == s;
    return k;
  }
};

TEST_F(ColourCode, CommentTypedOnLine3RecoloursEveryLaterLineAndBack) {
  BufferRec* b = c_buffer(2000);
  EXPECT_EQ(0, count_state(b, 2000, 1));
  at(3, 0);
  ASSERT_EQ(0, line_type_char(ts(), '/'));
  ASSERT_EQ(0, line_type_char(ts(), '*'));
  const int64_t before = lex_recolour_lines_lexed(displaytest::installed());
  EXPECT_EQ(0, lex_recolour(displaytest::installed(), b));
  EXPECT_GE(lex_recolour_lines_lexed(displaytest::installed()) - before, 1998);
  EXPECT_EQ(0, stored(b, 3));
  EXPECT_EQ(1997, count_state(b, 2000, 1));  // lines 4..2000
  EXPECT_EQ(1, stored(b, 2000));
  // The range is clean again: a second pass does nothing.
  const int64_t mid = lex_recolour_lines_lexed(displaytest::installed());
  // With nothing left to spread, this pass returns 1 instead of 0 and lexes only the few lines
  // around the cursor line.
  EXPECT_EQ(1, lex_recolour(displaytest::installed(), b));
  EXPECT_LE(lex_recolour_lines_lexed(displaytest::installed()) - mid, 3);  // only around the cursor line, still loaded
  line_backspace(ts());
  line_backspace(ts());
  EXPECT_EQ(0, lex_recolour(displaytest::installed(), b));
  EXPECT_EQ(0, count_state(b, 2000, 1));
  EXPECT_GT(lex_recolour_lines_lexed(displaytest::installed()), mid + 1990);
}

// The states follow from the text: a pass that changes them writes nothing
// into the undo log. Typing "/*" and undoing it is then one step each way,
// and the pass after the undo leaves nothing new to undo.
TEST_F(ColourCode, RecolouringIsNoStepOfTheUndoLog) {
  BufferRec* b = c_buffer(50);
  const std::string before = text_of(b);
  undo_enable(ts(), b, kUndoDefaultSteps);
  PosRecord* v = view_current(ts());
  at(3, 0);
  ASSERT_EQ(0, undo_checkpoint(ts(), v, b));
  ASSERT_EQ(0, line_type_char(ts(), '/'));
  ASSERT_EQ(0, line_type_char(ts(), '*'));
  // Writes the cursor line back into the buffer, so its undo record exists before the counts are
  // read.
  line_flush_current(ts());
  const int32_t steps = undo_state(ts().undo, b).total_steps;
  const uint8_t changes = undo_state(ts().undo, b).step_has_changes;
  EXPECT_EQ(0, lex_recolour(displaytest::installed(), b));
  EXPECT_EQ(47, count_state(b, 50, 1));
  // An unchanged step_has_changes shows that the pass wrote no undo record, although it changed 47
  // stored states.
  EXPECT_EQ(changes, undo_state(ts().undo, b).step_has_changes);
  ASSERT_EQ(0, undo_checkpoint(ts(), v, b));
  // Only the typing adds a step. If the pass had logged its changes, one undo would not bring back
  // the text.
  EXPECT_EQ(steps + 1, undo_state(ts().undo, b).total_steps);
  EXPECT_GE(undo_step(ts(), 'U', v, b), 0);
  EXPECT_EQ(before, text_of(b));
  EXPECT_EQ(0, lex_recolour(displaytest::installed(), b));
  EXPECT_EQ(0, count_state(b, 50, 1));
  // Undoing restores the text. The pass that follows changes states again and must still leave the
  // step empty.
  EXPECT_EQ(0, undo_state(ts().undo, b).step_has_changes) << "the pass after the undo wrote a record";
  EXPECT_EQ("", undo_check(ts(), b));
}

TEST_F(ColourCode, PassStopsAtTheFirstAgreeingLine) {
  std::string text = "a;\nb;\n/*\nc\nd\n*/\n";
  BufferRec* b = c_buffer(2000, text);
  EXPECT_EQ(1, stored(b, 4));
  EXPECT_EQ(1, stored(b, 6));
  EXPECT_EQ(0, stored(b, 7));
  at(3, 0);
  line_delete_char(ts());
  line_delete_char(ts());
  const int64_t before = lex_recolour_lines_lexed(displaytest::installed());
  EXPECT_EQ(0, lex_recolour(displaytest::installed(), b));
  EXPECT_LE(lex_recolour_lines_lexed(displaytest::installed()) - before, 8);
  EXPECT_EQ(0, count_state(b, 2006, 1));
}

TEST_F(ColourCode, EditThatKeepsTheEndStateChangesOnlyTheCursorLine) {
  BufferRec* b = c_buffer(500);
  at(250, 0);
  for (char c : std::string("/* x */ ")) ASSERT_EQ(0, line_type_char(ts(), static_cast<uint8_t>(c)));
  const int64_t before = lex_recolour_lines_lexed(displaytest::installed());
  EXPECT_EQ(1, lex_recolour(displaytest::installed(), b));
  EXPECT_LE(lex_recolour_lines_lexed(displaytest::installed()) - before, 3);
  EXPECT_EQ(0, count_state(b, 500, 1));
}

TEST_F(ColourCode, ReloadedLexerRecoloursItsBuffers) {
  BufferRec* b = c_buffer(20, "/*\n");
  EXPECT_EQ(20, count_state(b, 21, 1));
  // The same lexer without its multi-line comment.
  ASSERT_EQ(
      0, lex_load_text(displaytest::installed(), "[C]\nIDCHARS=a-z a-z\nCASE-SENSITIVE=Y\nKEYWORDS=int\n", "c2.zlx"));
  lex_select(displaytest::installed(), lex_find(displaytest::installed(), "C"));
  EXPECT_EQ(0, b->recolour_first);
  lex_recolour(displaytest::installed(), b);
  EXPECT_EQ(0, count_state(b, 21, 1));
}

TEST_F(ColourCode, ChangingTheBuffersLexerMakesItWholeDirty) {
  BufferRec* b = c_buffer(5);
  // A clean buffer's range is empty, with first past last. Changing its lexer widens the range to
  // the whole buffer, 0 to INT32_MAX.
  EXPECT_GT(b->recolour_first, b->recolour_last);
  ASSERT_EQ(0, lex_load_text(displaytest::installed(), "[Other]\nIDCHARS=a a\nCASE-SENSITIVE=Y\n", "o.zlx"));
  lex_set_buffer_lexer(b, lex_find(displaytest::installed(), "Other"));
  EXPECT_EQ(0, b->recolour_first);
  EXPECT_EQ(0x7fffffff, b->recolour_last);
}

// Uses the lexer file shipped with the display, not kC. The cases show that a name is matched by
// its extension regardless of case or directory, or by a whole name such as Makefile. A name with
// no extension, or one that is only ".c", matches nothing.
TEST_F(ColourCode, FilesMatchLexersByExtension) {
  ASSERT_EQ(0, lex_load_file(displaytest::installed(), ZVX_TEST_DATA_DIR "/../display/zorvex.zlx"));
  const struct {
    const char* file;
    const char* lexer;
  } cases[] = {{"a.c", "C"},
               {"/x/y.H", "C"},
               {"m.cpp", "C++"},
               {"s.py", "Python"},
               {"Makefile", "Makefile"},
               {"d/r.mk", "Makefile"},
               {"run.sh", "Shell"},
               {"default.zz", "Zozu"},
               {"notes.txt", nullptr},
               {".c", nullptr},
               {"c", nullptr}};
  for (const auto& c : cases) {
    LexerDef* lx = lex_for_file_name(displaytest::installed(), c.file);
    EXPECT_EQ(c.lexer ? lex_find(displaytest::installed(), c.lexer) : nullptr, lx) << c.file;
  }
}

// ---- built-ins ----

struct BiRow {
  // One built-in case: the buffer text, the cursor line (from 1) and column (from 0) before the
  // run, the code run, and the value and stop expected. A null out skips the value check, and an
  // end line of -1 skips the check of where the cursor ends.
  const char* what;
  const char* text;
  int line, col;
  const char* code;
  const char* out;  // null: not checked
  int stop;
  int end_line, end_col;  // -1: not checked
};

TEST_F(ColourCode, BuiltinRows) {
  // clang-format off
  const BiRow rows[] = {
      {"next comment", "int a;\nint b; /* c */\n", 1, 0, "push_const \"32\"\ncolor_coding 1\nassign $out", "0", 0, 2, 7},
      {"previous comment", "/* a */\nint b;\nint c;\n", 3, 2, "push_const \"32\"\npush_const \"-o\"\ncolor_coding 2\nassign $out", "0", 0, 1, 6},
      {"next not keyword", "int a;\n", 1, 0, "push_const \"4\"\npush_const \"N\"\ncolor_coding 2\nassign $out", "0", 0, 1, 3},
      {"nothing found", "int a;\n", 1, 0, "push_const \"32\"\ncolor_coding 1\nassign $out", "-3022", 0, 1, 0},
      {"slot at the cursor", "int a;\n", 1, 1, "push_const \"0\"\npush_const \"G\"\ncolor_coding 2\nassign $out", "16", 0, 1, 1},
      {"slot past the end inside a comment", "int a; /* x\n", 1, 30, "push_const \"0\"\npush_const \"g\"\ncolor_coding 2\nassign $out", "20", 0, -1, -1},
      {"slot past the end in text", "int a;\n", 1, 30, "push_const \"0\"\npush_const \"G\"\ncolor_coding 2\nassign $out", "", 0, -1, -1},
      {"test at the cursor", "int a;\n", 1, 0, "push_const \"4\"\npush_const \"T\"\ncolor_coding 2\nassign $out", "1", 0, -1, -1},
      {"test past the end of a comment line pushes one value", "/* x\n", 1, 30, "push_const \"32\"\npush_const \"T\"\ncolor_coding 2\nassign $out", "1", 0, -1, -1},
      {"test past the end of a text line", "x\n", 1, 30, "push_const \"32\"\npush_const \"T\"\ncolor_coding 2\nassign $out", "0", 0, -1, -1},
      {"two kinds", "int a;\n", 1, 0, "push_const \"4\"\npush_const \"OT\"\ncolor_coding 2\nassign $out", "-3022", 0, -1, -1},
      {"bad option", "int a;\n", 1, 0, "push_const \"4\"\npush_const \"Q\"\ncolor_coding 2\nassign $out", nullptr, -3015, -1, -1},
      {"bad mask", "int a;\n", 1, 0, "push_const \"z\"\ncolor_coding 1\nassign $out", nullptr, -3009, -1, -1},
      {"line flags read", "int a;\n", 1, 0, "line_flags 0\nassign $out", "0", 0, -1, -1},
      {"line flags set keeps the state", "/*\nx\n", 2, 0, "push_const \"784\"\nline_flags 1\nassign $out", "785", 0, -1, -1},
      {"line flags clear changed", "/*\nx\n", 2, 0, "push_const \"16\"\nline_flags 1\npop\npush_const \"0\"\npush_const \"16\"\nline_flags 2\nassign $out", "1", 0, -1, -1},
      {"line flags low bits protected", "x\n", 1, 0, "push_const \"15\"\nline_flags 1\nassign $out", "0", 0, -1, -1},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    BufferRec* b = open(r.text, "t.c");
    lex_set_buffer_lexer(b, lex_find(displaytest::installed(), "C"));
    lex_recolour(displaytest::installed(), b);
    at(r.line, r.col);
    const textbi::Outcome o = run(r.code);
    EXPECT_EQ(r.stop, o.stop);
    if (r.out) {
      EXPECT_EQ(r.out, o.out);
    }
    if (r.end_line >= 0) {
      EXPECT_EQ(r.end_line, cur_line());
      EXPECT_EQ(r.end_col, cur_col());
    }
    // After every row, whatever its stop, no colour slot may remain marked.
    for (int s = 0; s < colour_slot_count(displaytest::installed()); ++s)
      EXPECT_FALSE(colour_slot_marked(displaytest::installed(), static_cast<uint16_t>(s)));
  }
}

// No lexer matches ".txt", so a search for a comment gives the same result as "nothing found".
TEST_F(ColourCode, BufferWithoutLexerFindsNothing) {
  open("int a; /* b */\n", "t.txt");
  EXPECT_EQ("-3022", run("push_const \"32\"\ncolor_coding 1\nassign $out").out);
}

TEST_F(ColourCode, ColourAndFontRows) {
  const struct {
    const char* code;
    const char* out;
    int stop;
  } rows[] = {
      {"push_const \"12\"\ncolor 1\nassign $out", "255 16777215", 0},
      {"push_const \"12\"\npush_const \"\"\npush_const \"0\"\ncolor 3\nassign $out", "255 0", 0},
      {"push_const \"16\"\npush_const \"1\"\ncolor 2\nassign $out", "1 16777215", 0},
      {"push_const \"26\"\ncolor 1\nassign $out", nullptr, -3015},
      {"push_const \"-1\"\ncolor 1\nassign $out", nullptr, -3015},
      {"push_const \"1\"\npush_const \"red\"\ncolor 2\nassign $out", nullptr, -3009},
      {"push_const \"4\"\ndefault_font 1\nassign $out", "MS Sans Serif,10,0,", 0},
      {"push_const \"1\"\ndefault_font 1\nassign $out", "OEM Fixed Font,10,0,", 0},
      {"push_const \"2\"\ndefault_font 1\nassign $out", nullptr, -3015},
      {"push_const \"6\"\npush_const \"Courier,12\"\ndefault_font 2\nassign $out", "Courier,12,0,", 0},
      {"push_const \"6\"\npush_const \"fixed,8x13,1\"\ndefault_font 2\nassign $out", "fixed,8x13,1,", 0},
      {"push_const \"6\"\npush_const \"fixed,big\"\ndefault_font 2\nassign $out", nullptr, -3009},
      {"push_const \"x\"\ndefault_font 1\nassign $out", nullptr, -3009},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    // Each row gets its own default colours and fonts, so a row that sets a font or colour cannot
    // change what a later row reads back.
    displaytest::FreshDisplayState display;
    const textbi::Outcome o = run(r.code);
    EXPECT_EQ(r.stop, o.stop);
    if (r.out) {
      EXPECT_EQ(r.out, o.out);
    }
  }
  displaytest::FreshDisplayState display;
  run("push_const \"6\"\npush_const \"fixed,8x13\"\ndefault_font 2");
  // A "fixed,8x13" font is stored with this packed size, and the other default fonts keep their
  // own values.
  EXPECT_EQ(static_cast<int32_t>(0x8008000d), default_font(displaytest::installed(), 6)->size);
  EXPECT_EQ("OEM Fixed Font,10,0,", fmt_default_font(*default_font(displaytest::installed(), 1)));
  // Setting slot 16's colour is also what lex_get_class_attr(2) reads back afterwards.
  run("push_const \"16\"\npush_const \"255\"\ncolor 2");
  EXPECT_EQ(255u, colour_slot(displaytest::installed(), 16)->fg);
  EXPECT_EQ(16, lex_get_class_attr(displaytest::installed(), 2));
}

TEST_F(ColourCode, LoadLexerFileSetsRc) {
  // file() names a path in the test's own directory. The lookup below uses "late", so the name
  // "[Late]" is found regardless of case.
  const std::string path = file("x.zlx");
  storetest::write_file(path, "[Late]\nIDCHARS=a a\nCASE-SENSITIVE=Y\nKEYWORDS=a\n");
  EXPECT_EQ("0", run("push_const \"" + path + "\"\nload_lexer_file").rc);
  EXPECT_NE(nullptr, lex_find(displaytest::installed(), "late"));
  // A missing file sets a nonzero rc instead of stopping the run.
  EXPECT_NE("0", run("push_const \"" + file("none.zlx") + "\"\nload_lexer_file").rc);
}

}  // namespace

namespace {

// With "a\tb" and tab stops every eight columns, the tab fills columns 2..8, so "b", character 3,
// is at column 9. Expanding the text gives "a" followed by seven spaces and "b".
TEST_F(ColourCode, TabColumnRows) {
  open("x\n", "t.txt");
  const struct {
    const char* code;
    const char* out;
    int stop;
  } rows[] = {
      {"push_const \"a\\tb\"\npush_const \"3\"\npush_const \"I\"\ntext_col 3\nassign $out", "9", 0},
      {"push_const \"a\\tb\"\npush_const \"5\"\npush_const \"t\"\ntext_col 3\nassign $out", "-2", 0},
      {"push_const \"a\\tb\"\npush_const \"5\"\npush_const \"P\"\ntext_col 3\nassign $out", "2", 0},
      {"push_const \"a\\tb\"\ntext_col 1\nassign $out", "9", 0},
      {"push_const \"a\\tb\"\npush_const \"x\"\ntext_col 2\nassign $out", "9", 0},  // L reads no column
      {"push_const \"a\\tb\"\npush_const \"1\"\npush_const \"Q\"\ntext_col 3\nassign $out", nullptr, -3015},
      {"push_const \"a\\tb\"\npush_const \"x\"\npush_const \"I\"\ntext_col 3\nassign $out", nullptr, -3009},
      {"push_const \"a\\tb\"\nexpand_tabs 1\nassign $out", "a       b", 0},
      {"push_const \"a\\tb\"\npush_const \"1\"\npush_const \"5\"\nexpand_tabs 3\nassign $out", "a    ", 0},
      {"push_const \"a\\tb\"\npush_const \"1\"\npush_const \"-1\"\npush_const \"X\"\nexpand_tabs 4\nassign $out",
       nullptr, -3015},
      {"push_const \"a\\tb\"\npush_const \"-1\"\nexpand_tabs 2\nassign $out", nullptr, -3015},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    const textbi::Outcome o = run(r.code);
    EXPECT_EQ(r.stop, o.stop);
    if (r.out) {
      EXPECT_EQ(r.out, o.out);
    }
  }
}

}  // namespace
