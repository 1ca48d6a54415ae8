// The message and status lines without windows: the layout of the status
// band for narrow and wide frames, click hit-tests, the message flags, the
// command history in its buffer, and command-line execution options.

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "display/cmd_history.h"
#include "display/msgline.h"
#include "tests/display/display_state_scope.h"
#include "tests/support/headless/cmdline_fakes.h"
#include "tests/support/headless/proc_fakes.h"
#include "tests/text/store_fixture.h"
#include "text/curline.h"

namespace {

// Band metrics of a made-up font: every width differs, so a field placed
// from the wrong width shows.
StatusMetrics metrics() {
  // Font height 14 and 15 twips a pixel. Each width below is distinct, so a misplaced field
  // changes a position.
  StatusMetrics m;
  m.font_height = 14;
  m.twips_per_pixel = 15;
  m.w_line_label = 25;
  m.w_line_value = 48;
  m.w_blank = 3;
  m.w_col_label = 20;
  m.w_col_value = 36;
  m.w_mode = 70;
  m.w_insert = 18;
  m.w_w = 9;
  return m;
}

// Field widths from those metrics, each value box 4 pixels wider than its
// widest text (2 on either side): 242 pixels from the line label to the end
// of the insert field, which ends 3 pixels before the band's end; gaps 45
// twips = 3 pixels and 180 twips = 12 pixels. The command line takes what
// the fields leave, down to one W.
TEST(StatusLayout, NarrowAndWideBands) {
  // With fields, the command line ends 12 pixels before the line label. It never shrinks below
  // cmd_left 4 plus one W (9), which is 13. Without fields, line_label is the band's width and the
  // command line ends at 800 - 12 = 788.
  struct Case {
    const char* what;
    int32_t width;
    bool fields;
    int32_t cmd_right;
    int32_t line_label;  // where the fields start
  };
  const Case cases[] = {
      {"wide: the command line grows until the fields end at the right", 800, true, 543, 555},
      {"medium: the command line gives way, the fields end at the right", 400, true, 143, 155},
      {"narrow: never below one W, the fields run past the end", 150, true, 13, 25},
      {"very narrow", 10, true, 13, 25},
      {"command line alone", 800, false, 788, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StatusLayout l = msgline_status_layout_compute(metrics(), c.width, c.fields);
    EXPECT_EQ(4, l.cmd_left);
    EXPECT_EQ(3, l.cmd_top);
    EXPECT_EQ(14 + 2 + 2, l.cmd_height);
    EXPECT_EQ(c.cmd_right, l.cmd_right);
    EXPECT_EQ(c.line_label, l.line_label);
    // Each field's offset from the line label: value 25, line end 25 + 52 = 77, gap 3, column
    // label 80, column end 80 + 20 + 40 = 140, gap 3, mode 143, mode plus its 74-pixel box and a
    // gap gives the insert field at 220, and insert end 220 + 22 = 242.
    EXPECT_EQ(c.line_label + 25, l.line_value);
    EXPECT_EQ(c.line_label + 77, l.line_end);
    EXPECT_EQ(c.line_label + 80, l.col_label);
    EXPECT_EQ(c.line_label + 140, l.col_end);
    EXPECT_EQ(c.line_label + 143, l.mode_left);
    EXPECT_EQ(c.line_label + 220, l.insert_left);
    EXPECT_EQ(c.line_label + 242, l.insert_end);
  }
  // The insert box's bevel, one pixel outside it, stays inside the band.
  EXPECT_EQ(797, msgline_status_layout_compute(metrics(), 800, true).insert_end);
}

TEST(StatusLayout, ClicksHitFieldsAndNothingBetween) {
  const StatusLayout l = msgline_status_layout_compute(metrics(), 800, true);
  const std::pair<int32_t, const char*> cases[] = {
      {554, nullptr},        {555, "gui_goto_line"}, {631, "gui_goto_line"}, {632, nullptr},       {634, nullptr},
      {635, "gui_goto_col"}, {694, "gui_goto_col"},  {695, nullptr},         {698, "select_mode"}, {771, "select_mode"},
      {773, nullptr},        {775, "insert_toggle"}, {796, "insert_toggle"}, {797, nullptr},       {100, nullptr},
  };
  for (const auto& [x, command] : cases) {
    SCOPED_TRACE(x);
    const char* got = status_field_command(msgline_status_hit(l, x));
    if (command)
      EXPECT_STREQ(command, got);
    else
      EXPECT_EQ(nullptr, got);
  }
}

TEST(StatusFields, ValueTexts) {
  // A line of -1 and a column of 0 show as empty. The mode name is cut to 20 characters.
  EXPECT_EQ("", status_line_text(-1));
  EXPECT_EQ("0", status_line_text(0));
  EXPECT_EQ("99999999", status_line_text(99999999));
  EXPECT_EQ("", status_column_text(0));
  EXPECT_EQ("999999", status_column_text(999999));
  EXPECT_STREQ("Ins", status_insert_text(1));
  EXPECT_STREQ("Rep", status_insert_text(0));
  status_set_mode(displaytest::installed(), "A-MODE-NAME-LONGER-THAN-TWENTY");
  EXPECT_EQ("A-MODE-NAME-LONGER-T", status_fields(displaytest::installed()).mode);
}

class MessageLine : public ::testing::Test {
 protected:
  // Redraw bits are cleared before and after each test. TearDown also reinstalls the process fakes
  // that the key-prefix test replaces.
  void SetUp() override { redraw_bits(ts()) = 0; }
  void TearDown() override {
    proctest::install();
    redraw_bits(ts()) = 0;
  }
  // The text record the message line asks to be redrawn through.
  TextState& ts() { return interp_of(display_.state()).text; }
  displaytest::FreshDisplayState display_;
};

TEST_F(MessageLine, SameTextTwicePaintsOnceAndTextsAreCut) {
  msgline_set_text(displaytest::installed(), "hello");
  // Setting the same text again does not paint.
  msgline_set_text(displaytest::installed(), "hello");
  EXPECT_EQ(1, message_state(displaytest::installed()).paints);
  // A 1500-character text is cut to kMessageCapacity and counts as a new paint.
  msgline_set_text(displaytest::installed(), std::string(1500, 'm'));
  EXPECT_EQ(static_cast<size_t>(kMessageCapacity), msgline_get_text(displaytest::installed()).size());
  EXPECT_EQ(2, message_state(displaytest::installed()).paints);
}

TEST_F(MessageLine, ShownMessageIsPendingAndAsksForTheFlush) {
  msgline_show(displaytest::installed(), "one");
  EXPECT_EQ("one", msgline_get_text(displaytest::installed()));
  EXPECT_EQ("one", message_state(displaytest::installed()).pending);
  EXPECT_EQ(kRedrawMessage, redraw_bits(ts()));
  // In mode 'O', showing a message also requests kRedrawMessageO.
  message_state(displaytest::installed()).mode = 'O';
  msgline_show(displaytest::installed(), "two");
  EXPECT_EQ(kRedrawMessage | kRedrawMessageO, redraw_bits(ts()));
}

// A pending code shows at the refresh's flush, not when it was set.
TEST_F(MessageLine, PendingCodeShowsAtTheFlush) {
  msgline_show(displaytest::installed(), "before");
  // Setting a code leaves the text as it is until disp_flush_message, which shows the code's text
  // and clears kRedrawMessage.
  msgline_set_pending_code(displaytest::installed(), ERR_BOTTOM_OF_FILE);
  EXPECT_EQ("before", msgline_get_text(displaytest::installed()));
  disp_flush_message(displaytest::installed());
  EXPECT_EQ("Bottom of file", msgline_get_text(displaytest::installed()));
  EXPECT_EQ(0u, redraw_bits(ts()) & kRedrawMessage);
}

TEST_F(MessageLine, NextKeyClearsUnlessSticky) {
  for (bool sticky : {false, true}) {
    SCOPED_TRACE(sticky);
    // A fresh display state per pass, so the sticky pass starts clean.
    displaytest::FreshDisplayState display;
    msgline_show(displaytest::installed(), "msg");
    message_state(displaytest::installed()).keep = sticky;
    disp_flush_message(displaytest::installed());
    msgline_key_pressed(displaytest::installed());
    EXPECT_EQ(sticky ? "msg" : "", msgline_get_text(displaytest::installed()));
    msgline_key_pressed(displaytest::installed());
    EXPECT_EQ(sticky ? "msg" : "", msgline_get_text(displaytest::installed()));
  }
}

TEST_F(MessageLine, KeyPrefixWaitsForItsDelay) {
  // Statics, because the hooks below are captureless lambdas that must reach them.
  static int32_t waited = 0;
  static bool key_waiting = false;
  proctest::proc.delay = [](int32_t hundredths, bool stop_on_input) {
    waited = hundredths;
    EXPECT_TRUE(stop_on_input) << "a key ends the wait";
  };
  proctest::proc.input_pending = [] { return key_waiting; };
  message_state(displaytest::installed()).key_prefix_delay = 50;
  // A key arriving during the 50-hundredths wait clears the prefix.
  key_waiting = true;
  msgline_show_key_prefix(displaytest::installed(), "Ctrl+K");
  EXPECT_EQ(50, waited);
  EXPECT_EQ("", msgline_get_text(displaytest::installed())) << "the next key came first";
  key_waiting = false;
  msgline_show_key_prefix(displaytest::installed(), "Ctrl+K");
  EXPECT_EQ("Ctrl+K", msgline_get_text(displaytest::installed()));
  // An empty prefix clears the line unless the message is marked keep.
  msgline_show_key_prefix(displaytest::installed(), "");
  EXPECT_EQ("", msgline_get_text(displaytest::installed()));
  msgline_show(displaytest::installed(), "kept");
  message_state(displaytest::installed()).keep = true;
  msgline_show_key_prefix(displaytest::installed(), "");
  EXPECT_EQ("kept", msgline_get_text(displaytest::installed()));
  // Without a delay nothing waits.
  waited = 0;
  // Default message state has no delay, so the prefix shows at once.
  message_state(displaytest::installed()) = MessageState{};
  msgline_show_key_prefix(displaytest::installed(), "Ctrl+X");
  EXPECT_EQ(0, waited);
  EXPECT_EQ("Ctrl+X", msgline_get_text(displaytest::installed()));
}

// Without a screen for the box the text goes to the message line; every
// code but truncation stays pending for the refresh.
TEST_F(MessageLine, ErrorsShowAndTruncationNeverStaysPending) {
  Interp& in = interp_current();
  // The truncation text is shown but never left pending. Other codes stay pending for the refresh.
  msgline_show_error(in, ERR_LINES_TRUNCATED);
  EXPECT_EQ("Lines truncated", msgline_get_text(displaytest::installed()));
  EXPECT_EQ(0, message_state(displaytest::installed()).pending_code);
  msgline_show_error(in, ERR_INVALID_ARGUMENT);
  EXPECT_EQ("Invalid argument", msgline_get_text(displaytest::installed()));
  EXPECT_EQ(ERR_INVALID_ARGUMENT, message_state(displaytest::installed()).pending_code);
  // With quiet truncation on, a truncation leaves the last error at the earlier code.
  msgline_quiet_truncation(displaytest::installed()) = true;
  msgline_show_error(in, ERR_LINES_TRUNCATED);
  msgline_quiet_truncation(displaytest::installed()) = false;
  EXPECT_EQ(ERR_INVALID_ARGUMENT, msgline_last_error(displaytest::installed())) << "quiet truncation reports nothing";
}

TEST_F(MessageLine, TextCopyIsTerminatedAndCut) {
  EXPECT_STREQ("Invalid argument", msg_text_copy(displaytest::installed(), ERR_INVALID_ARGUMENT));
  // Every seventh code from -4000 to -1 copies at most 255 characters.
  for (int32_t code = -4000; code < 0; code += 7)
    ASSERT_LE(std::strlen(msg_text_copy(displaytest::installed(), code)), 255u);
}

// ---------------------------------------------------------------- history

class History : public storetest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // Give the history a new text of its own. The runner records each line with its flags and
    // returns -2 for "fail".
    cmd_history_attach(displaytest::installed(), ts(), new_text());
    cmdlinefake::install();
    runs.clear();
    disp_set_command_runner(displaytest::installed(), [](std::string_view line, uint32_t flags) {
      runs.emplace_back(std::string(line), flags);
      return line == "fail" ? int32_t{-2} : int32_t{0};
    });
  }
  void TearDown() override {
    // Detach the history before the store is torn down.
    cmd_history_attach(displaytest::installed(), ts(), nullptr);
    cmdlinefake::install();
    StoreTest::TearDown();
  }
  std::string prev() {
    std::string s;
    EXPECT_TRUE(cmd_history_prev(displaytest::installed(), ts(), &s));
    return s;
  }
  std::string next() {
    std::string s;
    EXPECT_TRUE(cmd_history_next(displaytest::installed(), ts(), &s));
    return s;
  }
  // Inline static, so the captureless runner lambda can append to it.
  static inline std::vector<std::pair<std::string, uint32_t>> runs;
  displaytest::FreshDisplayState display_;
};

TEST_F(History, EmptyHistoryGivesNothing) {
  std::string s = "x";
  EXPECT_FALSE(cmd_history_prev(displaytest::installed(), ts(), &s));
  EXPECT_FALSE(cmd_history_next(displaytest::installed(), ts(), &s));
  // Recording an empty line adds nothing.
  cmd_history_record(displaytest::installed(), ts(), "");
  EXPECT_EQ(0, cmd_history_count(displaytest::installed(), ts()));
}

TEST_F(History, DuplicateOfTheNewestIsRecordedOnce) {
  // Only the newest entry is compared, so the final "a" is kept and the count is 3.
  for (const char* c : {"a", "b", "b", "a"}) cmd_history_record(displaytest::installed(), ts(), c);
  EXPECT_EQ(3, cmd_history_count(displaytest::installed(), ts()));
  EXPECT_EQ((std::vector<std::string>{"a", "b", "a"}),
            storetest::lines_forward(ts(), cmd_history_buffer(displaytest::installed())));
}

TEST_F(History, StepsWrapBothWays) {
  for (const char* c : {"one", "two", "three"}) cmd_history_record(displaytest::installed(), ts(), c);
  EXPECT_FALSE(cmd_history_browsing(displaytest::installed()));
  EXPECT_EQ("three", prev()) << "the first step shows the newest without moving";
  EXPECT_EQ("two", prev());
  EXPECT_EQ("one", prev());
  EXPECT_EQ("three", prev()) << "past the oldest wraps to the newest";
  EXPECT_EQ("one", next()) << "past the newest wraps to the oldest";
  EXPECT_EQ("two", next());
  EXPECT_TRUE(cmd_history_browsing(displaytest::installed()));
  cmd_history_record(displaytest::installed(), ts(), "four");
  EXPECT_FALSE(cmd_history_browsing(displaytest::installed()));
  EXPECT_EQ("four", prev()) << "right after a command, previous shows it";
}

TEST_F(History, KeepsThreeHundredLines) {
  // Filling to kHistoryLimit and then adding one drops the oldest, "c1".
  for (int i = 1; i <= kHistoryLimit; ++i) cmd_history_record(displaytest::installed(), ts(), "c" + std::to_string(i));
  EXPECT_EQ(kHistoryLimit, cmd_history_count(displaytest::installed(), ts()));
  cmd_history_record(displaytest::installed(), ts(), "c301");
  EXPECT_EQ(kHistoryLimit, cmd_history_count(displaytest::installed(), ts()));
  const std::vector<std::string> lines = storetest::lines_forward(ts(), cmd_history_buffer(displaytest::installed()));
  EXPECT_EQ("c2", lines.front());
  EXPECT_EQ("c301", lines.back());
  EXPECT_EQ("c301", prev());
  EXPECT_EQ("c2", next());
}

TEST_F(History, ExecutionFlagsOptionsAndRecording) {
  struct Case {
    const char* options;
    uint32_t flags;
    bool recorded;
  };
  // Option letters change the flags passed to the runner. W, a and ZL leave the command out of
  // history, and the typed command-line text survives.
  const Case cases[] = {
      {"", 805, true}, {"W", 549, false}, {"a", 673, false}, {"R", 801, true}, {"war", 933, true}, {"ZL", 545, false},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string text = "cmd" + std::to_string(++i);
    cmdlinefake::cmdline.text = "typed";
    // The given text runs in place of the command line's text.
    EXPECT_EQ(0, disp_execute_command_line(displaytest::installed(), ts(), &text, c.options));
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(text, runs.back().first);
    EXPECT_EQ(c.flags, runs.back().second);
    EXPECT_EQ(c.recorded, storetest::lines_forward(ts(), cmd_history_buffer(displaytest::installed())).back() == text);
    EXPECT_EQ(c.recorded ? "" : "typed", cmdlinefake::cmdline.text) << "recording empties the command line";
  }
}

TEST_F(History, BadOptionRunsNothingAndCommandLineTextRunsWithoutOne) {
  EXPECT_FALSE(exec_options_valid("WX"));
  EXPECT_TRUE(exec_options_valid("wArZl"));
  // An invalid option returns ERR_INVALID_ARGUMENT before anything runs.
  EXPECT_EQ(ERR_INVALID_ARGUMENT, disp_execute_command_line(displaytest::installed(), ts(), nullptr, "Q"));
  EXPECT_TRUE(runs.empty());
  cmdlinefake::cmdline.text = "fail";
  // A null text runs the command line's own text. The runner's -2 comes back, yet the line is
  // still recorded.
  EXPECT_EQ(-2, disp_execute_command_line(displaytest::installed(), ts(), nullptr, ""));
  ASSERT_EQ(1u, runs.size());
  EXPECT_EQ("fail", runs[0].first);
  EXPECT_EQ("fail", prev());
}

}  // namespace
