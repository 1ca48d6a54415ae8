// Reporting error codes: what is recorded, the quiet-truncation rule, the
// pending code, the text engine's reports, and the command executor's messages.

#include "display/msgline.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/messages.h"
#include "macro/command_exec.h"
#include "tests/display/display_state_scope.h"
#include "tests/file_text.h"
#include "tests/macro/text_bi_fixture.h"
#include "tests/text/store_fixture.h"

namespace {

TEST(MsglineTest, EveryCodeButTruncationStaysPendingForTheRefresh) {
  Interp& in = interp_current();
  displaytest::FreshDisplayState display;
  struct Case {
    int32_t code;
    int32_t pending;
  };
  for (const Case& c : {Case{ERR_NOT_ENOUGH_MEMORY, ERR_NOT_ENOUGH_MEMORY}, Case{ERR_LINES_TRUNCATED, 0},
                        Case{ERR_SPILL_IO, ERR_SPILL_IO}}) {
    msgline_show_error(in, c.code);
    EXPECT_EQ(c.pending, message_state(displaytest::installed()).pending_code) << c.code;
    EXPECT_EQ(msg_code_text(in.text, c.code), message_state(displaytest::installed()).pending) << c.code;
  }
  EXPECT_EQ(0, msgline_show_error_if(in, 0));
  EXPECT_EQ(ERR_SPILL_IO, message_state(displaytest::installed()).pending_code) << "code 0 reports nothing";
  EXPECT_EQ(ERR_SPILL_IO, msgline_show_error_if(in, ERR_SPILL_IO));
  EXPECT_EQ(4, msgline_error_count(displaytest::installed()));
  EXPECT_EQ(ERR_SPILL_IO, msgline_last_error(displaytest::installed()));
  msgline_quiet_truncation(displaytest::installed()) = true;
  msgline_show_error(in, ERR_LINES_TRUNCATED);
  msgline_quiet_truncation(displaytest::installed()) = false;
  EXPECT_EQ(4, msgline_error_count(displaytest::installed())) << "quiet truncation shows nothing";
  EXPECT_EQ(ERR_SPILL_IO, message_state(displaytest::installed()).pending_code);
}

// As the text engine's report, the message line gets the store's
// "Lines truncated" and keeps it quiet when the option says so.
class MsglineTextTest : public storetest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    msgline_reset_errors(displaytest::installed());
  }
  void TearDown() override {
    msgline_quiet_truncation(displaytest::installed()) = false;
    StoreTest::TearDown();
  }
};

TEST_F(MsglineTextTest, OverLongLinesAreReportedUnlessQuiet) {
  std::string t(1100, 'L');
  BufferRec* b = new_text();
  PosRecord p{};
  ASSERT_EQ(0, pos_first_line(ts(), &p, b));
  ASSERT_EQ(0, line_insert_text(ts(), t.data(), 1100, &p, b));
  EXPECT_EQ(1, msgline_error_count(displaytest::installed()));
  EXPECT_EQ(ERR_LINES_TRUNCATED, msgline_last_error(displaytest::installed()));
  msgline_quiet_truncation(displaytest::installed()) = true;
  BufferRec* c = new_text();
  PosRecord q{};
  ASSERT_EQ(0, pos_first_line(ts(), &q, c));
  ASSERT_EQ(0, line_insert_text(ts(), t.data(), 1100, &q, c));
  EXPECT_EQ(1, msgline_error_count(displaytest::installed())) << "quiet truncation shows nothing";
}

// A command's error under flag 0x200 goes to the message line instead of
// being raised; an unknown command's names the word.
class MsglineCommandTest : public textbi::TextBiTest {};

TEST_F(MsglineCommandTest, AnUnknownCommandShowsOnTheMessageLine) {
  displaytest::FreshDisplayState display;
  EXPECT_EQ(cmd_execute_line(interp_, "zvx-no-such-program arg", CMD_LOOKUP | CMD_MESSAGE_LINE), ERR_UNKNOWN_COMMAND);
  EXPECT_EQ(msgline_get_text(displaytest::installed()), "Unknown command: zvx-no-such-program")
      << "the message names the word";
  EXPECT_TRUE(vmtest::shown.empty());
}

// A damaged module named on the command line is named in the report, with
// what is wrong with it; so is one that reads but has no main entry.
TEST_F(MsglineCommandTest, ADamagedModuleNamedOnTheLineIsNamedWithWhatIsWrong) {
  const std::string zozu = std::string(ZVX_BINARY_DIR) + "/tools/zozu/zozu";
  if (::access(zozu.c_str(), X_OK) != 0) GTEST_SKIP() << "zozu not built";
  std::ofstream(dir_.file("plain.e")) << "proc start(args)\n"
                                         "  return\n"
                                         "end\n";
  const std::string cmd = zozu + " -q -w " + dir_.file("plain.e") + " 2>" + dir_.file("err.txt");
  ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp(dir_.file("err.txt"));
  std::remove(dir_.file("plain.e").c_str());  // no source to compile again from
  const std::string good = slurp(dir_.file("plain.ex"));
  ASSERT_GT(good.size(), 8u);
  setenv("ZORVEXPATH", dir_.path.c_str(), 1);
  displaytest::FreshDisplayState display;
  struct Case {
    const char* what;
    size_t at;  // the byte changed, or none past the end
    char value;
    std::string said;
  };
  const std::string ex = dir_.file("plain.ex");
  const Case cases[] = {
      {"a record type", 3, 17, ex + ": record 1 at byte 0 has the unknown type 17: Incorrect version"},
      {"no main entry", good.size(), 0, ex + ": No main entry point"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    if (c.at < bytes.size()) bytes[c.at] = c.value;
    std::ofstream(ex, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_LT(cmd_execute_line(interp_, "plain", CMD_LOOKUP | CMD_MESSAGE_LINE), 0);
    EXPECT_EQ(msgline_get_text(displaytest::installed()), c.said);
  }
}

}  // namespace
