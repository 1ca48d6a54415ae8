// The message, display and text-control built-ins run as byte code on window
// objects: a table of calls per built-in, error rows included.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "display/cmd_history.h"
#include "display/colours.h"
#include "display/display_settings.h"
#include "display/msgline.h"
#include "display/textctl.h"
#include "forms/input_field.h"
#include "macro/dll_port.h"
#include "macro/interpreter.h"
#include "tests/display/display_state_scope.h"
#include "tests/forms/forms_fixture.h"
#include "text/search.h"

namespace {

using bitest::Out;

// Each row is checked in the order given, so a row with no arguments reads back what the rows
// above it set. A null value skips the result check. group is handed to call unchanged; the
// get_ctl_text cases show it choosing how many result variables come back.
struct Row {
  const char* what;
  const char* mnemonic;
  std::vector<std::string> args;
  ErrorCode code;     // raised (0 none)
  const char* value;  // the result; null: not checked
  int group = 0;      // variables of a group operand
};

// Fixture over the forms fixture. It registers the display built-ins and adds helpers that check
// one Row or a list of them.
class CtlBuiltins : public formstest::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    ASSERT_TRUE(display_register_opcodes(interp_.dispatch));
    // Cleared so the search_case rows start from known flags.
    interp_.text.search.flags = 0;
  }
  void TearDown() override {
    // MessagesAndCommandExecution attaches a command history. It is detached here before the forms
    // fixture tears down.
    cmd_history_attach(displaytest::installed(), ts(), nullptr);
    FormsTest::TearDown();
  }
  // The trace names the failing row. The Out is returned so a caller can check what the row does
  // not hold.
  Out row(const Row& r) {
    SCOPED_TRACE(r.what);
    Out o = call(r.mnemonic, r.args, r.group);
    EXPECT_EQ(r.code, o.raised);
    if (r.value) {
      EXPECT_EQ(r.value, o.value);
    }
    return o;
  }
  void rows(std::initializer_list<Row> list) {
    for (const Row& r : list) row(r);
  }
  // A form with a text box, made current.
  WindowObject* text_box() {
    WindowObject* t = control(form(), kObjText);
    window_set_current(ts(), t, 0);
    return t;
  }
};

TEST_F(CtlBuiltins, SearchCase) {
  rows({
      {"starts as ignore", "search_case", {}, 0, "I"},
      {"sets exact", "search_case", {"E"}, 0, "E"},
      {"lower case letter", "search_case", {"i"}, 0, "I"},
      {"bad letter keeps the setting", "search_case", {"X"}, ERR_EXPECTING_IGNORE_OR_EXACT, "I"},
  });
  // The rows leave the ignore bit set: the rejected X changed nothing. Setting E then clears that
  // bit and leaves case_option at 0.
  EXPECT_TRUE(interp_.text.search.flags & kSearchFlagIgnoreCase);
  call("search_case", {"E"});
  EXPECT_FALSE(interp_.text.search.flags & kSearchFlagIgnoreCase);
  EXPECT_EQ(interp_.text.search.case_option, 0);
}

TEST_F(CtlBuiltins, CursorShape) {
  // Zeroed so the masked check at the end sees only the bits these calls set.
  redraw_bits(ts()) = 0;
  rows({
      {"start-up shapes", "cursor_shape", {}, 0, "-v 450 1000 750 1000 450 1000 750 1000"},
      {"bar and two shapes", "cursor_shape", {"-v 100 900"}, 0, "-v 100 900 750 1000 450 1000 750 1000"},
      {"no -v turns the bar off", "cursor_shape", {"1 2 3"}, 0, "1 2 3 1000 450 1000 750 1000"},
      {"-V in any case", "cursor_shape", {"5 -V"}, 0, "-v 5 2 3 1000 450 1000 750 1000"},
      {"not a number", "cursor_shape", {"7 x"}, ERR_INVALID_NUMBER_ARGUMENT, nullptr},
      {"refused change leaves the shapes", "cursor_shape", {}, 0, "-v 5 2 3 1000 450 1000 750 1000"},
  });
  EXPECT_EQ(0x2003u, redraw_bits(ts()) & 0x2003u);
}

TEST_F(CtlBuiltins, ScrollStyle) {
  // A lone style letter sets the margin to 0, and a negative margin reads back as 0. A bad letter
  // is refused and leaves "C 0" in place.
  rows({
      {"start-up", "scroll_style", {}, 0, "S 2"},
      {"C alone sets the margin to 0", "scroll_style", {"C"}, 0, "C 0"},
      {"style and margin", "scroll_style", {"s 5"}, 0, "S 5"},
      {"negative margin", "scroll_style", {"C -3"}, 0, "C 0"},
      {"bad letter", "scroll_style", {"X 4"}, ERR_INVALID_OPTION, "C 0"},
      {"bad margin", "scroll_style", {"S y"}, ERR_INVALID_NUMBER_ARGUMENT, nullptr},
  });
  EXPECT_EQ('C', edit_settings(ts()).scroll_style);
}

TEST_F(CtlBuiltins, ColourMode) {
  // "?" answers C in this setting. m is only echoed, and the later read still shows M.
  rows({
      {"detect", "color_mode", {"?"}, 0, "C"},
      {"monochrome is only echoed", "color_mode", {"m"}, 0, "M"},
      {"read", "color_mode", {}, 0, "M"},
      {"bad letter", "color_mode", {"Q"}, ERR_INVALID_OPTION, "M"},
  });
}

TEST_F(CtlBuiltins, SmallQueries) {
  WindowObject* t = text_box();
  EXPECT_EQ(std::to_string(::getpid()), call("getpid", {}).value);
  EXPECT_EQ(std::to_string(t->handle), call("current_window_id", {}).value);
  // Trace: a and b are pushed, giving [a b]. dup_under copies the top under the next item, giving
  // [b a b]. The first concat makes [b "ab"] and the second makes "bab".
  const Out o = run_code(
      [](bc::ImageBuilder& b) {
        b.op("push_const", {bc::k("a")});
        b.op("push_const", {bc::k("b")});
        b.op("dup_under");
        b.op("concat");
        b.op("concat");
      },
      true);
  EXPECT_EQ("bab", o.value);
}

TEST_F(CtlBuiltins, ScrollPosition) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "line " + std::to_string(i) + "\n";
  struct Case {
    const char* what;
    int32_t line, row;
    std::vector<std::string> args;
    ErrorCode code;
    int32_t row_after;
  };
  // The Top of File line (option T, on from start-up) is the row above
  // line 1: scrolled to the top, line 50 is on row 50.
  const Case cases[] = {
      {"up", 50, 10, {"U", "5"}, 0, 15},
      {"up past the first line", 50, 10, {"U", "60"}, 0, 50},
      {"down", 50, 10, {"D", "5"}, 0, 5},
      {"down by a window less one", 50, 10, {"D"}, 0, -9},
      {"down at the end does nothing", 100, 19, {"D", "3"}, 0, 19},
      {"top", 50, 10, {"T"}, 0, 50},
      {"bottom", 50, 10, {"B"}, 0, -31},
      {"line", 50, 10, {"L", "30"}, 0, 20},
      {"line needs n", 50, 10, {"L"}, ERR_INVALID_ARGUMENT, 10},
      {"byte point needs n", 50, 10, {"S"}, ERR_INVALID_ARGUMENT, 10},
      {"bad letter moves nothing", 50, 10, {"Q", "3"}, ERR_INVALID_ARGUMENT, 10},
      {"bad number", 50, 10, {"U", "x"}, ERR_INVALID_NUMBER_ARGUMENT, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case opens the text with the cursor on line c.line and that line on screen row c.row.
    // The buffer is shut down after the case so the next open starts fresh.
    open(text, c.line, c.row);
    const Out o = call("scroll_pos", c.args);
    EXPECT_EQ(c.code, o.raised);
    EXPECT_EQ(c.row_after, view_->row);
    EXPECT_EQ(c.line, view_->line) << "the cursor stays on its line";
    buf_shutdown(ts());
  }
  open(text, 3, 0);
  EXPECT_EQ("14 0", call("scroll_pos", {}).value) << "the top line's byte point";
  buf_shutdown(ts());
  text_box();
  // scroll_pos stops with an error on a text box rather than raising one.
  EXPECT_EQ(ERR_NOT_ALLOWED_ON_OBJECT, call("scroll_pos", {}).stop);
}

// The command runner below is a lambda that captures nothing, so it records each line and its flag
// word into this global.
std::vector<std::pair<std::string, uint32_t>> runs;

TEST_F(CtlBuiltins, MessagesAndCommandExecution) {
  rows({
      {"message", "message", {"hello"}, 0, nullptr},
      {"read the line", "get_message", {}, 0, "hello"},
      {"text of a code", "get_message", {"-2024"}, 0, "Bottom of file"},
      {"code not a number", "get_message", {"x"}, ERR_INVALID_NUMBER_ARGUMENT, nullptr},
      {"clear", "clear_message", {}, 0, nullptr},
      {"cleared", "get_message", {}, 0, ""},
  });
  call("sticky_message", {"stay"});
  // sticky_message sets keep, and an ordinary message clears it again.
  EXPECT_TRUE(message_state(displaytest::installed()).keep);
  call("message", {"go"});
  EXPECT_FALSE(message_state(displaytest::installed()).keep);

  cmd_history_attach(displaytest::installed(), ts(), nullptr);
  runs.clear();
  disp_set_command_runner(displaytest::installed(), [](std::string_view line, uint32_t flags) {
    runs.emplace_back(std::string(line), flags);
    return line == "bad" ? int32_t{-2} : int32_t{0};
  });
  // rc carries the runner's return value, -2 for "bad". "never" with WQ is refused before the
  // runner is reached, so only two runs are recorded. W and no option pass different flag words.
  EXPECT_EQ("0", call("execute_command_line", {"good", "W"}).rc);
  EXPECT_EQ("-2", call("execute_command_line", {"bad"}).rc);
  EXPECT_EQ(ERR_INVALID_ARGUMENT, call("execute_command_line", {"never", "WQ"}).raised);
  ASSERT_EQ(2u, runs.size());
  EXPECT_EQ(549u, runs[0].second);
  EXPECT_EQ(805u, runs[1].second);

  // The history steps only on the command line.
  text_box();
  // With a text box current, both history steps stop with an error.
  EXPECT_EQ(ERR_NOT_ALLOWED_ON_OBJECT, call("cmdline_history_prev", {}).stop);
  EXPECT_EQ(ERR_NOT_ALLOWED_ON_OBJECT, call("cmdline_history_next", {}).stop);
}

TEST_F(CtlBuiltins, StdoutPrint) {
  testing::internal::CaptureStdout();
  call("stdout_print", {"to the terminal"});
  // stdout_print adds a newline after its argument.
  EXPECT_EQ("to the terminal\n", testing::internal::GetCapturedStdout());
}

// The text returned to a library is a copy: a later change of rc leaves it.
TEST_F(CtlBuiltins, LibraryEntryReturnsACopyOfRc) {
  Interp& in = interp_;
  // The runner sets rc to 42 during the call. The returned text keeps 42 after rc is set to 7.
  disp_set_command_runner(displaytest::installed(), [](std::string_view, uint32_t) {
    Interp& in = interp_current();
    vm_set_rc(in, 42);
    return int32_t{0};
  });
  const char* t = dll_execute_command("anything", "A");
  ASSERT_NE(nullptr, t);
  EXPECT_STREQ("42", t);
  vm_set_rc(in, 7);
  EXPECT_STREQ("42", t);
  // Without A, Z or L the answer is the result; a bad letter runs nothing.
  EXPECT_STREQ("0", dll_execute_command("anything", "W"));
  // A 5000-byte line still answers 0. The bad letter Q answers -3015 without running anything.
  std::string huge(5000, 'c');
  EXPECT_STREQ("0", dll_execute_command(huge.c_str(), ""));
  EXPECT_STREQ("-3015", dll_execute_command("anything", "Q"));
}

TEST_F(CtlBuiltins, ControlTextAndSelection) {
  WindowObject* t = text_box();
  rows({
      {"set with a range", "set_ctl_text", {"hello world", "2", "4"}, 0, nullptr},
      {"text only", "get_ctl_text", {}, 0, nullptr, 1},
  });
  InputField* f = ctl_text_field(forms_of(interp_), t);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ("hello world", ifield_text(*f));
  // The positions 2 and 4 given to set_ctl_text become anchor 1 and caret 3 in the field.
  EXPECT_EQ(1, f->anchor);
  EXPECT_EQ(3, f->caret);
  struct Case {
    int group;
    std::vector<std::string> vars;
  };
  // Group sizes 1 to 4 ask for the text, then the selection end, start and end, and finally the
  // prompt as well.
  const Case cases[] = {
      {1, {"hello world"}},
      {2, {"hello world", "4"}},  // two variables: the selection's end
      {3, {"hello world", "2", "4"}},
      {4, {"hello world", "2", "4", "> "}},
  };
  displaytest::installed().textctl.prompt = "> ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    EXPECT_EQ(c.vars, call("get_ctl_text", {}, c.group).vars);
  }
  // One position gives an empty selection at 5. In both reads rc holds the selection's end: 5
  // here, 7 after 3..7.
  call("set_ctl_sel", {"5"});
  Out o = call("get_ctl_sel", {}, 2);
  EXPECT_EQ((std::vector<std::string>{"5", "5"}), o.vars) << "one position gives an empty selection";
  EXPECT_EQ("5", o.rc);
  call("set_ctl_sel", {"3", "7"});
  o = call("get_ctl_sel", {}, 1);
  EXPECT_EQ((std::vector<std::string>{"3"}), o.vars);
  EXPECT_EQ("7", o.rc);
  // A start alone gives end = start, so anchor and caret are both 1.
  call("set_ctl_text", {"abc", "2"});
  EXPECT_EQ(1, f->anchor);
  EXPECT_EQ(1, f->caret) << "start alone: end = start";
  call("set_ctl_text", {"new", "1", "1", "prompt: "});
  EXPECT_EQ("prompt: ", displaytest::installed().textctl.prompt);
  rows({
      {"position not a number", "set_ctl_sel", {"x"}, ERR_INVALID_NUMBER_ARGUMENT, nullptr},
      {"start not a number", "set_ctl_text", {"t", "y"}, ERR_INVALID_NUMBER_ARGUMENT, nullptr},
      {"is a text control", "is_text_control", {}, 0, "1"},
  });
  EXPECT_EQ("new", ifield_text(*f));
  // A 1500-byte text leaves 1024 bytes in the field.
  EXPECT_EQ(std::string(1024, 'z'), (call("set_ctl_text", {std::string(1500, 'z')}), std::string(ifield_text(*f))));
}

// A prompt on the command line keeps the command its answer completes out
// of sight: the field holds only the answer, the built-ins see the whole
// line, and a new text without a prompt ends it.
TEST_F(CtlBuiltins, APromptHidesTheCommandItCompletes) {
  WindowObject* cl = obj_command_line(forms_of(interp_));
  ASSERT_NE(nullptr, cl);
  obj_set_type(cl, kObjText);
  window_set_current(ts(), cl, 0);
  // The command "go-to-line " is 11 bytes long. Position 12 therefore falls just after it, at
  // field offset 0, and the field itself shows nothing.
  call("set_ctl_text", {"go-to-line ", "12", "12", "Go to line:"});
  InputField* f = ctl_text_field(forms_of(interp_), cl);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ("", ifield_text(*f)) << "the field shows no command";
  EXPECT_EQ("Go to line:", displaytest::installed().textctl.prompt);
  EXPECT_EQ("go-to-line ", displaytest::installed().textctl.prompt_command);
  ifield_insert(*f, "42");
  // After "42" is typed, the built-ins see the whole line. Both positions are 14, which is 11 + 2
  // + 1.
  EXPECT_EQ((std::vector<std::string>{"go-to-line 42", "14", "14", "Go to line:"}), call("get_ctl_text", {}, 4).vars);
  // 12..14 maps to 0..2 inside the field, past the hidden command.
  call("set_ctl_sel", {"12", "14"});
  EXPECT_EQ(0, f->anchor);
  EXPECT_EQ(2, f->caret);
  // A new text without a prompt clears the hidden command. The prompt text stays until
  // cmdline_prompt_end.
  call("set_ctl_text", {"plain"});
  EXPECT_EQ("", displaytest::installed().textctl.prompt_command);
  EXPECT_EQ((std::vector<std::string>{"plain"}), call("get_ctl_text", {}, 1).vars);
  cmdline_prompt_end(displaytest::installed());
  EXPECT_EQ("", displaytest::installed().textctl.prompt);
}

TEST_F(CtlBuiltins, ComboBoxIsServedThroughItsEditPart) {
  WindowObject* c = control(form(), kObjCombo);
  WindowObject* edit = control(c, kObjText);
  // The combo's edit_part holds the handle of its text control. Through it the text built-ins
  // reach that control's field.
  form_object(c).edit_part = edit->handle;
  window_set_current(ts(), c, 0);
  EXPECT_EQ("1", call("is_text_control", {}).value);
  call("set_ctl_text", {"combo"});
  EXPECT_EQ("combo", ifield_text(*ctl_text_field(forms_of(interp_), edit)));
}

TEST_F(CtlBuiltins, NonTextObjectsAndReservedSlotsStop) {
  WindowObject* chk = control(form(), kObjCheck);
  window_set_current(ts(), chk, 0);
  EXPECT_EQ("0", call("is_text_control", {}).value);
  // On a check box, every text and insert built-in stops with ERR_NOT_ALLOWED_ON_OBJECT. The three
  // reserved mnemonics stop as illegal opcodes.
  for (const char* m : {"get_ctl_text", "get_ctl_sel"}) EXPECT_EQ(ERR_NOT_ALLOWED_ON_OBJECT, call(m, {}, 1).stop) << m;
  EXPECT_EQ(ERR_NOT_ALLOWED_ON_OBJECT, call("set_ctl_text", {"x"}).stop);
  EXPECT_EQ(ERR_NOT_ALLOWED_ON_OBJECT, call("set_ctl_sel", {"1"}).stop);
  EXPECT_EQ(ERR_NOT_ALLOWED_ON_OBJECT, call("insert_state", {}).stop);
  EXPECT_EQ(ERR_NOT_ALLOWED_ON_OBJECT, call("insert_toggle", {}).stop);
  for (const char* m : {"is_text_control2", "reserved_195", "reserved_196"})
    EXPECT_EQ(ERR_ILLEGAL_OPCODE, call(m, {}).stop) << m;
}

TEST_F(CtlBuiltins, InsertModes) {
  WindowObject* t = text_box();
  InputField* f = ctl_text_field(forms_of(interp_), t);
  // With one argument, insert_state sets the text box's field to overwrite but answers the
  // editor's mode, 1. With two arguments it sets the start-up mode and answers 0.
  rows({
      {"text box to overwrite, the editor's mode answers", "insert_state", {"0"}, 0, "1"},
      {"read", "insert_state", {}, 0, "1"},
      {"start-up mode with two arguments", "insert_state", {"0", "x"}, 0, "0"},
      {"not a number", "insert_state", {"q"}, ERR_INVALID_NUMBER_ARGUMENT, nullptr},
  });
  EXPECT_EQ(0, f->insert_mode);
  EXPECT_EQ(0, displaytest::installed().textctl.startup_insert_mode);
  EXPECT_EQ(1, edit_settings(ts()).insert_mode);
  // The toggle flips the field's mode only. The editor's insert_mode stays 1.
  call("insert_toggle", {});
  EXPECT_EQ(1, f->insert_mode) << "a text control toggles its own mode";
  EXPECT_EQ(1, edit_settings(ts()).insert_mode);
}

WindowObject* editor = nullptr;

TEST_F(CtlBuiltins, FocusMovesBetweenCommandLineAndEditor) {
  open("text\n");
  // The buffer open made current becomes the editor window. The test asserts it is a frame child
  // before moving the focus.
  editor = object_current(ts());
  view_->owner = editor->handle;  // an editor window's view is its own
  obj_type_editor_window(forms_of(interp_), editor);
  ASSERT_TRUE(obj_is_frame_child(forms_of(interp_), editor));
  const Out first = call("toggle_cmdline_focus", {});
  EXPECT_EQ(0, first.stop);
  EXPECT_EQ(0, first.raised);
  EXPECT_EQ(obj_command_line(forms_of(interp_)), object_current(ts()));
  // Only the bits in the mask are checked; the rest of the redraw word may hold anything.
  EXPECT_EQ(0x2014u, redraw_bits(ts()) & 0x2014u);
  call("toggle_cmdline_focus", {});
  EXPECT_EQ(editor, object_current(ts())) << "twice returns to the editor window";
  call("focus_cmdline", {});
  EXPECT_EQ(obj_command_line(forms_of(interp_)), object_current(ts()));
  call("focus_edit_window", {});
  EXPECT_EQ(editor, object_current(ts()));
  // Another text box, or a form outside the frame, may not move the focus.
  text_box();
  // A text box of a form, and a form outside the frame, stop with ERR_NOT_ALLOWED_ON_OBJECT.
  EXPECT_EQ(ERR_NOT_ALLOWED_ON_OBJECT, call("focus_cmdline", {}).stop);
  window_set_current(ts(), form(), 0);
  EXPECT_EQ(ERR_NOT_ALLOWED_ON_OBJECT, call("toggle_cmdline_focus", {}).stop);
  // Shut down here because this test opened a buffer.
  buf_shutdown(ts());
}

}  // namespace
