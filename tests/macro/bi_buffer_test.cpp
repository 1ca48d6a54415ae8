// The buffer, window, edit, save and exit built-ins called as byte code.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "macro/bi_edit.h"
#include "tests/file_text.h"
#include "tests/macro/text_bi_fixture.h"
#include "text/edit_cmd.h"
#include "text/store_edit.h"
#include "text/text_state.h"

namespace {

using textbi::Outcome;
using textbi::TextBiTest;

// True when the code either ended the run (stop) or is among the messages shown, so a check passes
// whichever way the built-in chose to report it.
bool reported(const Outcome& o, int code) {
  return o.stop == code || std::find(o.shown.begin(), o.shown.end(), code) != o.shown.end();
}

// Keeps only what follows the last '/', so checks compare leaf names whatever the scratch
// directory is; a name without '/' gives npos from rfind, and npos + 1 wraps to 0, so the whole
// name is kept.
std::string name_of(const BufferRec* b) {
  const std::string n(b->name.view());
  return n.substr(n.rfind('/') + 1);
}

class BufferBi : public TextBiTest {};

TEST_F(BufferBi, NextAndPreviousBufferSkipHiddenOnesUnlessAsked) {
  open("a\n", "a.txt");
  open("b\n", "b.txt");
  BufferRec* c = open("c\n", "c.txt");
  // open leaves the buffer it opened current, so the walk starts at c.txt and the ring order is
  // a.txt, b.txt, c.txt.
  ASSERT_EQ("c.txt", name_of(buf_current(ts())));
  struct Step {
    const char* code;
    const char* shown;
  };
  // Traced from c.txt: next wraps to a.txt, next again gives b.txt, prev returns to a.txt, and
  // prev with the option "hr" wraps back to c.txt.
  const Step steps[] = {
      {"next_buffer 0", "a.txt"},
      {"next_buffer 0", "b.txt"},
      {"prev_buffer 0", "a.txt"},
      {"push_const \"hr\"\nprev_buffer 1", "c.txt"},
  };
  for (const Step& s : steps) {
    run(s.code);
    EXPECT_EQ(s.shown, name_of(buf_current(ts()))) << s.code;
  }
  // c.txt is marked hidden only after the table has run, so the table's walk through it is
  // unaffected.
  c->flags |= kBufHidden;
  at(1, 0);
  run("next_buffer 0");
  run("next_buffer 0");
  EXPECT_EQ("b.txt", name_of(buf_current(ts()))) << "the hidden c.txt is skipped";
  // From b.txt the next buffer is the hidden c.txt, and only the option H reaches it.
  run("push_const \"H\"\nnext_buffer 1");
  EXPECT_EQ("c.txt", name_of(buf_current(ts())));
  // An option letter that next_buffer does not know is reported with -3015, and the current buffer
  // is left as it was.
  const Outcome bad = run("push_const \"Z\"\nnext_buffer 1");
  EXPECT_TRUE(reported(bad, -3015));
}

TEST_F(BufferBi, BufferMatchWalksTheNamesThenSaysStringNotFound) {
  open("a\n", "ab.txt");
  open("b\n", "abc.txt");
  open("c\n", "x.txt");
  const std::string dir = file("");
  // Each buf_match call gets the directory-qualified prefix "ab" and an option. "1" starts at the
  // first match (ab.txt). Each "0" goes on from there: first abc.txt, then nothing, which leaves
  // out3 empty and rc -3022.
  const std::string prefix = "push_const \"" + dir + "ab\"\n";
  Outcome o =
      run(prefix + "push_const \"1\"\nbuf_match 2\nassign $out\n" + prefix +
          "push_const \"0\"\nbuf_match 2\nassign $out2\n" + prefix + "push_const \"0\"\nbuf_match 2\nassign $out3\n");
  EXPECT_EQ(dir + "ab.txt", o.out);
  EXPECT_EQ(dir + "abc.txt", o.out2);
  EXPECT_EQ("", o.out3);
  EXPECT_EQ("-3022", o.rc);

  // With three arguments the answer is the handle, two zeros and the full name. The expected text
  // is built from buf_match_next so the test need not know the handle in advance.
  o = run("push_const \"" + dir + "abc.txt\"\npush_const \"1\"\npush_const \"vx\"\nbuf_match 3\nassign $out");
  BufferRec* abc = buf_match_next(ts(), dir + "abc.txt", true, kMatchExact);
  ASSERT_NE(nullptr, abc);
  EXPECT_EQ(std::to_string(abc->handle) + " 0 0 " + dir + "abc.txt", o.out);
  EXPECT_EQ("0", o.rc);

  o = run("push_const \"" + dir + "ab\"\npush_const \"1\"\npush_const \"X\"\nbuf_match 3\nassign $out");
  EXPECT_EQ("", o.out) << "exact: a prefix is no match";
  // buf_match_opts answers the current window's handle when the name matches, and "0" when no
  // buffer is named "zz".
  o = run("push_const \"" + dir + "x.txt\"\npush_const \"1\"\nbuf_match_opts 2\nassign $out");
  EXPECT_EQ(std::to_string(window_current(ts())->handle), o.out);
  o = run("push_const \"zz\"\npush_const \"1\"\nbuf_match_opts 2\nassign $out");
  EXPECT_EQ("0", o.out);
}

TEST_F(BufferBi, WindowIdsViewsAndQuittingAView) {
  open("a\n", "a.txt");
  TextWindow* w = window_current(ts());
  Outcome o = run("window_id_to_var $out");
  EXPECT_EQ(std::to_string(w->handle), o.out);

  // A second view of the buffer in the same window.
  PosRecord* first = view_current(ts());
  PosRecord* second = nullptr;
  // Attaches a second view of the same buffer at the buffer's own position. The view made this way
  // becomes the current one, which the next assertion relies on.
  ASSERT_EQ(
      0, view_attach_buffer(ts(), pos_record(ts(), buf_current(ts())->own_pos), buf_current(ts()), &second, 32, false));
  ASSERT_EQ(second, view_current(ts()));
  run("next_view");
  EXPECT_EQ(first, view_current(ts()));
  run("prev_view");
  EXPECT_EQ(second, view_current(ts()));
  // activate_window accepts the complement of a view's handle. A number that names no window is
  // only reported (-3015), but text that is not a number stops the macro (-3009).
  o = run("push_const \"" + std::to_string(~first->handle) + "\"\nactivate_window");
  EXPECT_EQ(first, view_current(ts()));
  o = run("push_const \"12345\"\nactivate_window");
  EXPECT_TRUE(reported(o, -3015));
  o = run("push_const \"z\"\nactivate_window");
  EXPECT_EQ(-3009, o.stop);

  // Quitting a view while another view of the text remains moves to that view; quitting the last
  // one leaves no view at all, and then quit_view stops with -2073.
  run("quit_view");
  EXPECT_EQ(second, view_current(ts())) << "the next view is shown";
  run("quit_view");
  EXPECT_EQ(nullptr, view_current(ts())) << "the last view closes the window's text";
  o = run("quit_view");
  EXPECT_EQ(-2073, o.stop);
}

TEST_F(BufferBi, DeleteBufferShowsThePreviousOneAndObjectShowClosesTheWindow) {
  open("a\n", "a.txt");
  open("b\n", "b.txt");
  // Deleting the current b.txt brings back a.txt, and one buffer is left. object_show with "done"
  // then closes the view, so delete_buffer has nothing to act on and stops with -2073.
  run("delete_buffer");
  EXPECT_EQ("a.txt", name_of(buf_current(ts())));
  EXPECT_EQ(1, buf_live_count(ts()));
  run("push_const \"done\"\nobject_show 1");
  EXPECT_EQ(nullptr, view_current(ts()));
  EXPECT_EQ(-2073, run("delete_buffer").stop);
}

// ---- edit and save ---------------------------------------------------------------------------

TEST_F(BufferBi, EditLoadsFilesAndReportsAsTheOptionsSay) {
  open("x\n", "start.txt");
  storetest::write_file(file("one.txt"), "first\nsecond\n");
  Outcome o = run("push_const \"" + file("one.txt") + "\"\nedit");
  EXPECT_EQ("0", o.rc);
  EXPECT_EQ("one.txt", name_of(buf_current(ts())));
  EXPECT_EQ("first\nsecond\n", text());

  // With +q a missing file gives rc -2016 and no message, yet a buffer named none.txt is still
  // created and made current.
  o = run("push_const \"+q " + file("none.txt") + "\"\nedit");
  EXPECT_EQ("-2016", o.rc);
  EXPECT_TRUE(o.shown.empty()) << "Q: only rc";
  EXPECT_EQ("none.txt", name_of(buf_current(ts())));

  o = run("push_const \"" + file("other.txt") + "\"\nedit");
  EXPECT_TRUE(reported(o, -2016)) << "without Q the new-file code is raised";
  // The option -x is refused with -3030 before any file is loaded, so other.txt stays current.
  o = run("push_const \"-x " + file("one.txt") + "\"\nedit");
  EXPECT_TRUE(reported(o, -3030));
  EXPECT_EQ("other.txt", name_of(buf_current(ts()))) << "nothing was edited";

  // api_edit takes the same option text as the edit built-in. Called this way, +q does not keep
  // -2016 quiet: it is shown exactly once.
  EXPECT_EQ(0, api_edit(interp_, ("+w " + file("one.txt")).c_str()));
  EXPECT_EQ("one.txt", name_of(buf_current(ts())));
  vmtest::shown.clear();
  EXPECT_EQ(-2016, api_edit(interp_, ("+q " + file("more.txt")).c_str()));
  ASSERT_EQ(1u, vmtest::shown.size()) << "from a library, Q raises";
  EXPECT_EQ(-2016, vmtest::shown[0].code);

  // A bare window record becomes current and has no view, so edit stops with -2073.
  TextWindow* bare = window_alloc_record(ts());
  window_set_current(ts(), bare, 0);
  o = run("push_const \"" + file("one.txt") + "\"\nedit");
  EXPECT_EQ(-2073, o.stop);
}

TEST_F(BufferBi, SaveWritesTheFileAndRefusesBadOptions) {
  open("a  \nb\n", "s.txt");
  // save 0 writes the buffer, including the line that replace_line left pending, to the buffer's
  // own file and clears modified.
  Outcome o = run("push_const \"zz\"\nreplace_line\nsave 0");
  EXPECT_EQ("0", o.rc);
  EXPECT_EQ("zz\nb\n", slurp(file("s.txt")));
  EXPECT_EQ(0, buf_current(ts())->modified);

  o = run("push_const \"+y\"\nsave 1");
  EXPECT_TRUE(reported(o, -3030));
  // +o followed by a name writes the text to that other file.
  o = run("push_const \"+o " + file("copy.txt") + "\"\nsave 1");
  EXPECT_EQ("0", o.rc);
  EXPECT_EQ("zz\nb\n", slurp(file("copy.txt")));
}

TEST_F(BufferBi, SaveClosesTheKeptHandleAndOpensTheFileAgain) {
  open("x\n", "start.txt");
  storetest::write_file(file("kept.txt"), "one\ntwo\n");
  ASSERT_EQ("0", run("push_const \"+n +l " + file("kept.txt") + "\"\nedit").rc);
  BufferRec* b = buf_current(ts());
  // keep_open carries a flag in its top bit and the descriptor in the low 31 bits; "+n +l" in the
  // edit options leads to a flagged value here.
  ASSERT_TRUE(static_cast<uint32_t>(b->keep_open) & 0x80000000u);
  const int old_fd = b->keep_open & 0x7fffffff;
  ASSERT_GT(old_fd, 0);
  struct stat before {};
  ASSERT_EQ(0, ::fstat(old_fd, &before));

  const Outcome o = run("push_const \"new\"\nreplace_line\npush_const \"+o\"\nsave 1");
  EXPECT_EQ("0", o.rc);
  EXPECT_EQ("new\ntwo\n", slurp(file("kept.txt")));
  ASSERT_TRUE(static_cast<uint32_t>(b->keep_open) & 0x80000000u);
  const int fd = b->keep_open & 0x7fffffff;
  ASSERT_GT(fd, 0);
  // Comparing the kept descriptor's inode with the one now at the path shows the descriptor refers
  // to the saved file, however save put that file in place.
  struct stat now {
  }, on_disk{};
  ASSERT_EQ(0, ::fstat(fd, &now));
  ASSERT_EQ(0, ::stat(file("kept.txt").c_str(), &on_disk));
  EXPECT_EQ(on_disk.st_ino, now.st_ino) << "the kept handle is the saved file's";
}

// ---- exit ------------------------------------------------------------------------------------

class ExitBi : public TextBiTest {
 protected:
  void SetUp() override {
    kb_ = 64;  // a few pages, so edits spill
    TextBiTest::SetUp();
  }
};

TEST_F(ExitBi, ExitStopsTheMacroAndTheExitPathRunsOnExitAndRemovesTheSpillFile) {
  std::string big;
  // 4000 lines, each of them replaced, is far more text than 64 KB of pages can hold, so the store
  // has to write to its spill file.
  for (int i = 0; i < 4000; ++i) big += "line " + std::to_string(i) + "\n";
  BufferRec* b = open(big);
  PosRecord p{};
  p.buffer = b;
  pos_first_line(ts(), &p, b);
  do line_replace_text(ts(), "changed", 7, &p, b);
  while (pos_next_line(ts(), &p, b) == 0);
  const std::string spill = store_spill_path(ts().store);
  ASSERT_FALSE(spill.empty());
  ASSERT_EQ(0, ::access(spill.c_str(), F_OK));

  // The script declares a global seen, and the -on-exit command sets it, so the test can tell
  // whether -on-exit ran.
  ASSERT_TRUE(load("global seen\ncommand -on-exit()\n  push_const \"yes\"\n  assign $seen\n  return\nend\n"));
  // With stay set, the fake exit layer records the process leaving instead of ending it.
  exittest::exits.stay = true;
  // exit 1 takes the pushed "3" as its code. The instructions after it inside the catch block must
  // never run.
  const Outcome o =
      run("catch_begin\n  push_const \"3\"\n  exit 1\n  push_const \"ran on\"\n  assign $out\n  catch_end\n");
  EXPECT_EQ("", o.out) << "nothing runs after exit, not even inside a catch block";
  EXPECT_TRUE(exit_pending(interp_));
  EXPECT_EQ(3, exit_pending_code(interp_));
  EXPECT_EQ(-1, exittest::exits.left) << "the handler itself never leaves";

  // exit_if_requested is where -on-exit runs, the code 3 is passed on and the layers are released,
  // in that order, and where the spill file is removed.
  EXPECT_TRUE(exit_if_requested(interp_));
  EXPECT_EQ("yes", global("seen"));
  EXPECT_EQ(3, exittest::exits.left);
  EXPECT_EQ(1, exittest::exits.releases) << "the layers above let go first";
  EXPECT_NE(0, ::access(spill.c_str(), F_OK)) << "the spill file is gone";
  EXPECT_FALSE(exit_if_requested(interp_)) << "nothing is pending any more";
}

TEST_F(ExitBi, OnExitCanCancelAndANonNumberIsRefused) {
  open("a\n");
  // -on-exit ends with return_rc 1, and that is what cancels the pending exit.
  ASSERT_TRUE(load("command -on-exit()\n  push_const \"1\"\n  return_rc\nend\n"));
  exittest::exits.stay = true;
  run("exit 0");
  EXPECT_FALSE(exit_if_requested(interp_)) << "rc 1 after -on-exit keeps the editor";
  EXPECT_EQ(-1, exittest::exits.left);
  EXPECT_FALSE(exit_pending(interp_));
  // A code that is not a number stops exit with -3009 and leaves no exit pending.
  const Outcome o = run("push_const \"x\"\nexit 1");
  EXPECT_EQ(-3009, o.stop);
  EXPECT_FALSE(exit_pending(interp_));
}

}  // namespace
