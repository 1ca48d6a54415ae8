// The edit command: options, buffer reuse, windows and the replace swap.

#include "text/edit_cmd.h"

#include <gtest/gtest.h>

#include <string>

#include "buffer_fixture.h"
#include "tests/support/headless/text_window_fakes.h"
#include "tests/support/window_object_fakes.h"

namespace {

// Tests the edit command through buf_edit_command, with window creation replaced by
// counting_window so that each test can count the windows made and see the last placement asked
// for. SetUp resets that counter and placement, installs the text-window fakes, points their make
// hook at counting_window and writes two small files. TearDown installs the fakes again before the
// buffer fixture tears down. Each test runs edit on an option string, then checks the current
// buffer, the current window, the live buffer count or the returned code.
int g_windows_made = 0;
EditPlacement g_last_place;
// Records the request, then allocates a 20-by-80 window in full editor mode and makes it current
// with window_set_current before returning it.
TextWindow* counting_window(TextState& ts, const EditPlacement& p) {
  ++g_windows_made;
  g_last_place = p;
  TextWindow* w = window_alloc_record(ts);
  w->rows = 20;
  w->columns = 80;
  winobjtest::display_mode(w) = winobjtest::full_editor_mode();
  window_set_current(ts, w, 0);
  return w;
}

class EditCmdTest : public buftest::BufferTest {
 protected:
  void SetUp() override {
    BufferTest::SetUp();
    g_windows_made = 0;
    g_last_place = EditPlacement{};
    textwintest::install();
    textwintest::windows.make = counting_window;  // a window of its own for each request
    storetest::write_file(dir_.file("a.txt"), "alpha\nbeta\n");
    storetest::write_file(dir_.file("b.txt"), "bee\n");
  }
  void TearDown() override {
    textwintest::install();
    BufferTest::TearDown();
  }
  ErrorCode edit(const std::string& cmd) { return buf_edit_command(text_state_.state(), cmd); }
  std::string path(const char* n) { return dir_.file(n); }
  // Sets the buffer on the position and starts from line -1, then lets pos_first_line move it to
  // the first line before that line is read as a string.
  std::string first_line(BufferRec* b) {
    PosRecord p{};
    p.buffer = b;
    p.line = -1;
    pos_first_line(ts(), &p, b);
    return line_get_string(ts(), &p, b);
  }
};

TEST_F(EditCmdTest, LoadsIntoTheCurrentWindowAndReusesBuffers) {
  ASSERT_EQ(0, edit(path("a.txt")));
  ASSERT_NE(nullptr, buf_current(ts()));
  EXPECT_EQ(path("a.txt"), std::string(buf_current(ts())->name.view()));
  EXPECT_EQ("alpha", first_line(buf_current(ts())));
  EXPECT_EQ(1, g_windows_made) << "no window was current";
  BufferRec* a = buf_current(ts());
  // After b.txt and a.txt again, a's buffer comes back as the same pointer, only the two buffers
  // live, and the one window made by the first edit is still the only one.
  ASSERT_EQ(0, edit(path("b.txt")));
  ASSERT_EQ(0, edit(path("a.txt")));
  EXPECT_EQ(a, buf_current(ts())) << "the buffer of that name is reused";
  EXPECT_EQ(2, buf_live_count(ts()));
  EXPECT_EQ(1, g_windows_made);
}

// The command line's history buffer is never replaced by a file: with the
// command line current, the file gets a window of its own.
TEST_F(EditCmdTest, AFileNeverReplacesTheCommandLinesBuffer) {
  // "+t" opens a temporary buffer; naming it with buf_cmdline makes the current window count as
  // the command line for the next edit.
  ASSERT_EQ(0, edit("+t"));
  TextWindow* command_line = window_current(ts());
  BufferRec* history = buf_current(ts());
  buf_cmdline(ts()) = history;
  g_windows_made = 0;
  ASSERT_EQ(0, edit(path("a.txt")));
  EXPECT_EQ(1, g_windows_made);
  EXPECT_NE(command_line, window_current(ts()));
  EXPECT_EQ(history, command_line->view->buffer);
  EXPECT_EQ("alpha", first_line(buf_current(ts())));
}

TEST_F(EditCmdTest, RecordLengthOptions) {
  struct Case {
    const char* opt;
    int32_t want;
  };
  // "+2000" is held to 1022, and "-7" gives the same length as "+7" would. Each case uses "+d" so
  // that it gets a fresh buffer instead of reusing a.txt's.
  const Case cases[] = {{"+5", 5}, {"+2000", 1022}, {"-7", 7}, {"+1", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opt);
    ASSERT_EQ(0, edit(std::string("+d ") + c.opt + " " + path("a.txt")));
    EXPECT_EQ(c.want, buf_current(ts())->record_len);
  }
}

TEST_F(EditCmdTest, SwitchToAWindowShowingTheFile) {
  ASSERT_EQ(0, edit(path("a.txt")));
  TextWindow* wa = window_current(ts());
  // "+i" puts b.txt in a second window. "+w" then goes back to wa, the window already showing
  // a.txt, making neither a window nor a buffer.
  ASSERT_EQ(0, edit("+i " + path("b.txt")));
  EXPECT_EQ(2, g_windows_made);
  EXPECT_NE(wa, window_current(ts()));
  int buffers = buf_live_count(ts());
  ASSERT_EQ(0, edit("+w " + path("a.txt")));
  EXPECT_EQ(wa, window_current(ts()));
  EXPECT_EQ(2, g_windows_made);
  EXPECT_EQ(buffers, buf_live_count(ts()));
}

TEST_F(EditCmdTest, NewBufferEveryTimeWithD) {
  ASSERT_EQ(0, edit("+d " + path("a.txt")));
  ASSERT_EQ(0, edit("+d " + path("a.txt")));
  EXPECT_EQ(2, buf_live_count(ts()));
}

TEST_F(EditCmdTest, TemporaryBufferAlone) {
  ASSERT_EQ(0, edit("+t"));
  ASSERT_NE(nullptr, buf_current(ts()));
  EXPECT_EQ(0, buf_current(ts())->name.size());
  EXPECT_EQ(-1, buf_current(ts())->source_fd);
}

TEST_F(EditCmdTest, Placement) {
  ASSERT_EQ(0, edit(path("b.txt")));
  // The numbers after "+i:" reach the placement in order, so 10 lands in x and the fourth, 300,
  // lands in height, followed by the show letter.
  ASSERT_EQ(0, edit("+i:10 20 400 300 N " + path("a.txt")));
  EXPECT_EQ(2, g_windows_made);
  EXPECT_EQ(10, g_last_place.x);
  EXPECT_EQ(300, g_last_place.height);
  EXPECT_EQ('N', g_last_place.show);
  int buffers = buf_live_count(ts());
  // With only three numbers before the letter, the option is refused before anything is loaded.
  EXPECT_EQ(ERR_INVALID_OPTION, edit("+i:10 20 400 N " + path("b.txt")));
  EXPECT_EQ(buffers, buf_live_count(ts()));
}

TEST_F(EditCmdTest, RefusalsStopBeforeLoading) {
  struct Case {
    std::string cmd;
    ErrorCode want;
  };
  const Case cases[] = {
      {"-x " + path("a.txt"), ERR_INVALID_OPTION},
      {"+ " + path("a.txt"), ERR_INVALID_OPTION},
      {"+u:-3 " + path("a.txt"), ERR_INVALID_OPTION},
      {"+B", ERR_INVALID_OPTION},
      {"+B no such buffer", ERR_FILE_NOT_FOUND},
      {"+BI 9999", ERR_INVALID_ARGUMENT},
      {"+V 12345", ERR_INVALID_ARGUMENT},
      {"+fq " + path("a.txt"), ERR_INVALID_OPTION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    EXPECT_EQ(c.want, edit(c.cmd));
    // Each refused command returns before making a buffer, so the live count stays 0 from case to
    // case.
    EXPECT_EQ(0, buf_live_count(ts()));
  }
}

TEST_F(EditCmdTest, MissingFileIsANewFile) {
  // A missing file is not an error: it returns MSG_NEW_FILE with a named buffer that has no source
  // descriptor.
  EXPECT_EQ(MSG_NEW_FILE, edit(path("new.txt")));
  ASSERT_NE(nullptr, buf_current(ts()));
  EXPECT_EQ(path("new.txt"), std::string(buf_current(ts())->name.view()));
  EXPECT_EQ(-1, buf_current(ts())->source_fd);
}

TEST_F(EditCmdTest, CtrlZStopAndGivenEndOfLine) {
  storetest::write_file(path("z.txt"),
                        "before\x1a"
                        "after\n");
  // "+l" with z stops the load at the Ctrl-Z byte, and "+fd" gives the buffer CR LF as its end of
  // line.
  ASSERT_EQ(0, edit("+lz " + path("z.txt")));
  EXPECT_EQ("before", first_line(buf_current(ts())));
  EXPECT_EQ(7, buf_current(ts())->bytes) << "nothing after the Ctrl-Z";
  ASSERT_EQ(0, edit("+fd " + path("a.txt")));
  EXPECT_EQ('\r', buf_current(ts())->eol[0]);
  EXPECT_EQ('\n', buf_current(ts())->eol[1]);
}

TEST_F(EditCmdTest, NamedBufferAndView) {
  ASSERT_EQ(0, edit(path("a.txt")));
  BufferRec* a = buf_current(ts());
  ASSERT_EQ(0, edit(path("b.txt")));
  ASSERT_EQ(0, edit("+B " + path("a.txt")));
  EXPECT_EQ(a, buf_current(ts()));
  // "+BI" takes the buffer's handle as a decimal number. Like "+B" by name, it makes a current
  // again without adding a buffer.
  ASSERT_EQ(0, edit("+BI " + std::to_string(a->handle)));
  EXPECT_EQ(a, buf_current(ts()));
}

TEST_F(EditCmdTest, ReplaceKeepsTheBufferButTakesTheText) {
  ASSERT_EQ(0, edit(path("a.txt")));
  BufferRec* a = buf_current(ts());
  int32_t handle = a->handle;
  // The margin stands for a per-buffer setting that "+r" must keep while the name and the text
  // become b.txt's.
  a->margins[1] = 40;
  ASSERT_EQ(0, edit("+r " + path("b.txt")));
  EXPECT_EQ(a, buf_current(ts()));
  EXPECT_EQ(handle, buf_current(ts())->handle);
  EXPECT_EQ(path("b.txt"), std::string(a->name.view()));
  EXPECT_EQ("bee", first_line(a));
  EXPECT_EQ(40, a->margins[1]);
  EXPECT_EQ(1, buf_live_count(ts()));
  EXPECT_EQ("", store_check(ts().store, a));
}

}  // namespace
