// A file whose load cut lines at the line limit is most likely a binary: a
// save that would change bytes the user did not edit asks first, and a "no"
// leaves the file as it was. A text file whose long lines the save writes
// back whole is saved without a question.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "base/messages.h"
#include "save_fixture.h"

namespace {

using fstest::read_file;
using fstest::write_file;
using savetest::SaveTest;

bool g_answer = false;
std::string g_asked_about;
bool answer(const char* name) {
  g_asked_about = name;
  return g_answer;
}

class SaveBinaryTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    uitest::ui.changing_answer = answer;
    g_answer = false;
    g_asked_about.clear();
  }
};

std::string long_line(char c, size_t n) { return std::string(n, c); }

TEST_F(SaveBinaryTest, ASaveThatChangesACutFileAsksFirst) {
  struct Case {
    const char* what;
    std::string text;
    bool asks;
    std::string saved = {};  // what a save without a question writes, when not the text itself
  };
  const std::string big = long_line('x', 3000);
  const Case cases[] = {
      {"long lines, nothing to change", "short\n" + big + "\nend\n", false},
      {"long line with blanks at its end", "a\n" + big + "   \n", true},
      {"a short line with blanks at its end", "a  \n" + big + "\n", true},
      {"no end of line at the end", big + "\nlast", true},
      {"a lone LF in a CR LF file", "a\r\n" + big + "\r\nb\nc\r\n", true},
      {"blanks but no long line: never asked", "short   \nline\n", false, "short\nline\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ / "f.bin";
    write_file(path, c.text);
    BufferRec* b = load(path);
    ASSERT_NE(nullptr, b);
    uitest::ui.changing_asked = 0;
    g_answer = false;
    const ErrorCode rc = buf_save_buffer(ts(), b, path);
    if (!c.asks) {
      EXPECT_EQ(0, rc);
      EXPECT_EQ(0, uitest::ui.changing_asked);
      EXPECT_EQ(c.saved.empty() ? c.text : c.saved, read_file(path)) << "an ordinary text file saves as always";
    } else {
      EXPECT_EQ(ERR_COMMAND_CANCELLED, rc);
      EXPECT_EQ(1, uitest::ui.changing_asked);
      EXPECT_EQ(path, g_asked_about);
      EXPECT_EQ(c.text, read_file(path)) << "a no leaves the file untouched";
      g_answer = true;
      EXPECT_EQ(0, buf_save_buffer(ts(), b, path));
      EXPECT_EQ(2, uitest::ui.changing_asked);
      EXPECT_NE(c.text, read_file(path));
      EXPECT_EQ(0, buf_save_buffer(ts(), b, path)) << "once saved, the file is what the buffer writes";
      EXPECT_EQ(2, uitest::ui.changing_asked);
    }
    buf_free(ts(), b);
  }
}

// Save As of such a file asks too, naming the new file, and a no writes nothing.
TEST_F(SaveBinaryTest, SavingUnderAnotherNameAsksAboutThatName) {
  const std::string text =
      "\x7f"
      "ELF\x01   \n" +
      long_line('\0', 2000) + "\x01\x02";
  const std::string path = dir_ / "a.out", other = dir_ / "copy.out";
  write_file(path, text);
  BufferRec* b = load(path);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(ERR_COMMAND_CANCELLED, buf_save_buffer(ts(), b, other));
  EXPECT_EQ(other, g_asked_about);
  EXPECT_NE(0, ::access(other.c_str(), F_OK));
  EXPECT_EQ(text, read_file(path));
}

}  // namespace
