// Buffers and views: creating, naming, showing in windows, switching,
// closing, window ids and positions that follow edits in several views.

#include "base/file_io.h"
#include "base/fs_fixture.h"
#include "buffer_fixture.h"
#include "tests/support/headless/buflocal_fakes.h"
#include "tests/support/headless/edit_window_fakes.h"
#include "tests/support/headless/process_fakes.h"
#include "tests/support/window_object_fakes.h"
#include "text/save.h"
#include "text/text_state.h"

using namespace buftest;

namespace {

// Everything after the last '/' of the buffer's name; with no '/', rfind gives npos and npos + 1
// wraps to 0, so the whole name comes back.
std::string base_name(const BufferRec* b) {
  std::string n(b->name.view());
  return n.substr(n.rfind('/') + 1);
}

// The defaults a fresh buffer gets, and its own position, which sits in the buffer's ring and
// reads the first line.
TEST_F(BufferTest, CreatedBufferHasDefaultsAndOwnPosition) {
  BufferRec* b = make("a.txt", "one\ntwo\n");
  ASSERT_NE(nullptr, b);
  EXPECT_EQ("a.txt", base_name(b));
  EXPECT_EQ("Fundamental", b->locals.mode_name.view());
  EXPECT_EQ("A-Za-z0-9_$", b->word_chars.view());
  EXPECT_EQ(1, b->tab_stops[0]);
  // 233 is 1 + 29 × 8, the thirtieth stop if the stops start at column 1 and fall every eight
  // columns.
  EXPECT_EQ(233, b->tab_stops[29]);
  EXPECT_EQ(3, b->edit_state);
  EXPECT_EQ(3, b->wrap_flags);
  PosRecord* o = pos_record(ts(), b->own_pos);
  ASSERT_NE(nullptr, o);
  EXPECT_TRUE(pos_in_ring(o, b));
  EXPECT_EQ("one", text_at(o));
  // "one\ntwo\n" is 3 + 1 + 3 + 1 = 8 bytes, newlines counted.
  EXPECT_EQ(8, b->bytes);
}

TEST_F(BufferTest, ReadOnlyBufferGetsItsModeName) {
  std::string path = dir_.file("ro");
  storetest::write_file(path, "x\n");
  BufCreateArgs a;
  a.name = path;
  a.fd = ::open(path.c_str(), O_RDONLY);
  // With read_only set, the mode name comes out as "Read only" instead of "Fundamental".
  a.read_only = true;
  BufferRec* b = nullptr;
  ASSERT_EQ(0, buf_create_from_file(ts(), &b, a));
  EXPECT_EQ("Read only", b->locals.mode_name.view());
  EXPECT_EQ(1, b->load_state);
}

// Buffers made while another is shown are linked in right after the shown one: a and c form the
// ring a→c, and b then lands between them, giving a→b→c→a.
TEST_F(BufferTest, NewBufferJoinsTheRingAfterTheShownOne) {
  TextWindow* w = window();
  BufferRec* a = make("a", "a\n");
  BufferRec* c = make("c", "c\n");
  show(w, a);
  BufferRec* b = make("b", "b\n");
  EXPECT_EQ(b, a->ring_next);
  EXPECT_EQ(c, b->ring_next);
  EXPECT_EQ(a, c->ring_next);
  EXPECT_EQ(3, buf_live_count(ts()));
}

// Showing a buffer links the view into the buffer's ring and into the window's own ring (alone
// there, so win_next is itself), makes the window an editor window at the head of the edit list,
// and asks for a redraw.
TEST_F(BufferTest, ShowingABufferMakesAViewInBothRings) {
  TextWindow* w = window();
  BufferRec* a = make("a", lines(5));
  PosRecord* v = show(w, a);
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(w->view, v);
  EXPECT_EQ(w->handle, v->owner);
  EXPECT_EQ(a, buf_current(ts()));
  EXPECT_TRUE(pos_in_ring(v, a));
  EXPECT_EQ(v, v->win_next);
  EXPECT_EQ(-1, v->display[3]);
  EXPECT_EQ(winobjtest::editor_type(), winobjtest::type(w));
  EXPECT_EQ(w, window_edit_list_head(ts()));
  EXPECT_NE(0u, redraw_bits(ts()) & 0x203a);
  EXPECT_EQ("line1", text_at(v));
}

TEST_F(BufferTest, RepointedViewRemembersEachBuffersPlace) {
  TextWindow* w = window();
  BufferRec* a = make("a", lines(30, "a"));
  BufferRec* b = make("b", lines(30, "b"));
  PosRecord* v = show(w, a);
  ASSERT_EQ(0, pos_goto_line(ts(), 12, v, a));
  v->column = 4;
  ASSERT_EQ(0, view_show_buffer(ts(), b, 0));
  EXPECT_EQ(v, w->view);  // the same view, re-pointed
  EXPECT_EQ(b, v->buffer);
  EXPECT_EQ("b1", text_at(v));
  EXPECT_FALSE(pos_in_ring(v, a));
  ASSERT_EQ(0, view_show_buffer(ts(), a, 0));
  EXPECT_EQ("a12", text_at(v));
  EXPECT_EQ(4, v->column);
  // Flag 2 does not save the place.
  ASSERT_EQ(0, pos_goto_line(ts(), 20, v, a));
  ASSERT_EQ(0, view_show_buffer(ts(), b, 2));
  ASSERT_EQ(0, view_show_buffer(ts(), a, 0));
  EXPECT_EQ("a12", text_at(v));
}

TEST_F(BufferTest, OtherFlagsMakeASecondViewInTheWindow) {
  TextWindow* w = window();
  BufferRec* a = make("a", lines(3));
  BufferRec* b = make("b", lines(3, "b"));
  PosRecord* v1 = show(w, a);
  PosRecord* v2 = nullptr;
  // Flag 1 adds a second view to the window's ring instead of re-pointing the first; the new one
  // becomes current.
  ASSERT_EQ(0, view_attach_buffer(ts(), pos_record(ts(), b->own_pos), b, &v2, 1, false));
  EXPECT_NE(v1, v2);
  EXPECT_EQ(w->view, v2);
  EXPECT_EQ(v2, v1->win_next);
  EXPECT_EQ(v1, v2->win_next);
  ASSERT_EQ(0, view_switch(ts(), 1));
  EXPECT_EQ(v1, w->view);
  EXPECT_EQ(a, buf_current(ts()));
  // Quitting the current view v1 leaves v2 alone in the window's ring.
  ASSERT_EQ(0, view_quit(ts()));
  EXPECT_EQ(v2, w->view);
  EXPECT_EQ(v2, v2->win_next);
}

TEST_F(BufferTest, ViewsOfOneBufferFollowEdits) {
  TextWindow* w1 = window();
  TextWindow* w2 = window();
  BufferRec* a = make("a", lines(50));
  PosRecord* v1 = show(w1, a);
  PosRecord* v2 = show(w2, a, 1);
  ASSERT_EQ(0, pos_goto_line(ts(), 10, v1, a));
  ASSERT_EQ(0, pos_goto_line(ts(), 40, v2, a));
  // A copy of v1 with its ring links cleared, used as a loose editing position so the edit is not
  // made through either view.
  PosRecord p = *v1;
  p.buf_next = p.buf_prev = nullptr;
  ASSERT_EQ(0, pos_goto_line(ts(), 5, &p, a));
  ASSERT_EQ(0, line_insert_text(ts(), "new", 3, &p, a));
  EXPECT_EQ("line10", text_at(v1));
  EXPECT_EQ(11, v1->line);
  EXPECT_EQ("line40", text_at(v2));
  EXPECT_EQ(41, v2->line);
  ASSERT_EQ(0, pos_goto_line(ts(), 20, &p, a));
  ASSERT_EQ(0, line_delete(ts(), &p, a));
  EXPECT_EQ("line10", text_at(v1));
  EXPECT_EQ("line40", text_at(v2));
  EXPECT_EQ(40, v2->line);
}

TEST_F(BufferTest, SwitchingSkipsHiddenBuffersUnlessAsked) {
  TextWindow* w = window();
  BufferRec* a = make("a", "a\n");
  show(w, a);
  BufferRec* b = make("b", "b\n");
  BufferRec* c = make("c", "c\n");  // ring: a b c ... after the shown a: a c b
  // With b hidden, forward switching only alternates between the two visible buffers.
  b->flags |= kBufHidden;
  std::vector<BufferRec*> seen;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(0, buf_switch(ts(), 1, false, 0, false));
    seen.push_back(buf_current(ts()));
  }
  EXPECT_EQ((std::vector<BufferRec*>{c, a, c, a}), seen);
  seen.clear();
  for (int i = 0; i < 3; ++i) {
    // Going backward with hidden buffers allowed visits the ring in reverse from a: b, then c,
    // then a.
    ASSERT_EQ(0, buf_switch(ts(), -1, true, 0, false));
    seen.push_back(buf_current(ts()));
  }
  EXPECT_EQ((std::vector<BufferRec*>{b, c, a}), seen);
  // With only hidden buffers besides the current one, switching stays put.
  c->flags |= kBufHidden;
  ASSERT_EQ(0, buf_switch(ts(), 1, false, 0, false));
  EXPECT_EQ(a, buf_current(ts()));
}

TEST_F(BufferTest, SwitchingWithoutAViewIsRefused) {
  // A current window that shows nothing: each buffer and view command below needs a view and is
  // refused.
  window_set_current(ts(), window(), 0);
  EXPECT_EQ(ERR_NOT_ALLOWED_ON_OBJECT, buf_switch(ts(), 1, false, 0, false));
  EXPECT_EQ(ERR_NOT_ALLOWED_ON_OBJECT, view_switch(ts(), 1));
  EXPECT_EQ(ERR_NOT_ALLOWED_ON_OBJECT, view_quit(ts()));
  EXPECT_EQ(ERR_NOT_ALLOWED_ON_OBJECT, buf_delete_current(ts()));
}

TEST_F(BufferTest, ClosingSwitchesEveryViewToThePreviousBuffer) {
  TextWindow* w1 = window();
  TextWindow* w2 = window();
  BufferRec* a = make("a", lines(3, "a"));
  PosRecord* v1 = show(w1, a);
  BufferRec* b = make("b", lines(3, "b"));  // after a
  PosRecord* v2 = show(w2, b);
  PosRecord* v3 = nullptr;
  // Flag 1 gives w2 a second view of b, so b is shown by three views in two windows once w1 is
  // re-pointed below.
  ASSERT_EQ(0, view_attach_buffer(ts(), pos_record(ts(), b->own_pos), b, &v3, 1, false));  // w2 shows b twice
  window_set_current(ts(), w1, 0);
  ASSERT_EQ(0, view_show_buffer(ts(), b, 0));
  // Closing b moves every one of those views to the previous buffer in the ring, a, at its first
  // line.
  ASSERT_EQ(0, buf_close(ts(), b));
  EXPECT_EQ(1, buf_live_count(ts()));
  for (PosRecord* v : {v1, v2, v3}) {
    EXPECT_EQ(a, v->buffer);
    EXPECT_TRUE(pos_in_ring(v, a));
    EXPECT_EQ("a1", text_at(v));
  }
  EXPECT_EQ(a, buf_current(ts()));
  EXPECT_EQ(a, buf_ring_head(ts()));
}

TEST_F(BufferTest, ClosingTheLastVisibleBufferFallsBackToAHiddenOne) {
  TextWindow* w = window();
  BufferRec* h = make("h", "hidden\n");
  h->flags |= kBufHidden;
  BufferRec* a = make("a", "a\n");
  PosRecord* v = show(w, a);
  // When the only other buffer is hidden, the views of the closed buffer move to it rather than
  // being left empty.
  ASSERT_EQ(0, buf_close(ts(), a));
  EXPECT_EQ(h, v->buffer);
  EXPECT_EQ("hidden", text_at(v));
}

// The close built-in's way: a window that deleting the buffer leaves
// without any view would be dead, so it is closed; one that shows another
// buffer stays.
TEST_F(BufferTest, DeletingTheCurrentBufferClosesTheWindowsItLeavesEmpty) {
  TextWindow* w1 = window();
  TextWindow* w2 = window();
  BufferRec* a = make("a", "a\n");
  show(w1, a);
  BufferRec* b = make("b", "b\n");
  show(w2, b);
  window_set_current(ts(), w2, 0);
  const int closed = editwintest::windows.closed;
  // b is deleted first; w2 can fall back to a, so no window is closed.
  ASSERT_EQ(0, buf_delete_current(ts()));
  EXPECT_EQ(closed, editwintest::windows.closed) << "w2 shows a now";
  EXPECT_EQ(a, w2->view->buffer);
  // Deleting a leaves both windows without any view, so both are closed and no buffer is left.
  ASSERT_EQ(0, buf_delete_current(ts()));
  EXPECT_EQ(closed + 2, editwintest::windows.closed) << "both windows showed only a";
  EXPECT_EQ(0, buf_live_count(ts()));
}

// The command line's history is no file of the user's: saving it is refused
// and writes nothing.
TEST_F(BufferTest, TheCommandLinesBufferIsNeverSaved) {
  TextWindow* w = window();
  BufferRec* history = make(".command", "go-to-line 3\n");
  PosRecord* v = show(w, history);
  // The buffer is changed first, so the refusal cannot come from there being nothing to save.
  ASSERT_EQ(0, line_replace_text(ts(), "search-for x", 12, v, history));
  buf_cmdline(ts()) = history;
  // Saving is refused for the buffer registered as the command line's, and the file on disk keeps
  // its old text.
  EXPECT_EQ(ERR_NOT_ALLOWED_ON_OBJECT, buf_save(ts(), ""));
  EXPECT_EQ("go-to-line 3\n", fstest::read_file(dir_.file(".command")));
}

TEST_F(BufferTest, ClosingTheOnlyBufferLeavesItsWindowsEmpty) {
  TextWindow* w = window();
  BufferRec* a = make("a", "a\n");
  show(w, a);
  ASSERT_EQ(0, buf_close(ts(), a));
  // With no other buffer to fall back to, the window loses its view and leaves the edit list.
  EXPECT_EQ(nullptr, w->view);
  EXPECT_EQ(nullptr, buf_current(ts()));
  EXPECT_EQ(0, buf_live_count(ts()));
  EXPECT_EQ(nullptr, window_edit_list_head(ts()));
}

// The process buffer as a program without the process runner is told it.
const BufferRec* process_buffer = nullptr;
// True only for the buffer named by process_buffer; null never matches.
bool is_process_buffer(const BufferRec* b) { return b && b == process_buffer; }

TEST_F(BufferTest, CommandLineAndProcessBuffersAreNotClosed) {
  BufferRec* a = make("a", "a\n");
  BufferRec* c = make("cmd", "c\n");
  buf_cmdline(ts()) = c;
  processtest::process.is_process_buffer = is_process_buffer;
  process_buffer = a;
  // A close that is refused returns 1 and leaves the buffer alive.
  EXPECT_EQ(1, buf_close(ts(), a));
  EXPECT_EQ(1, buf_close(ts(), c));
  EXPECT_EQ(2, buf_live_count(ts()));
  process_buffer = nullptr;
  EXPECT_EQ(0, buf_close(ts(), a));
  EXPECT_EQ(1, buf_live_count(ts()));
  // Re-installs the process fakes so the hook set above does not carry into later cases.
  processtest::install();
}

TEST_F(BufferTest, NameMatchingByPrefixExactAndHidden) {
  BufferRec* a = make("alpha", "1\n");
  BufferRec* b = make("alps", "2\n");
  BufferRec* h = make("alpine", "3\n");
  h->flags |= kBufHidden;
  std::string d = dir_.path + "/al";
  std::vector<BufferRec*> got;
  // The first call (true) starts a new match from the name; later calls (false) continue it. The
  // hidden alpine is skipped.
  for (BufferRec* m = buf_match_next(ts(), d, true, 0); m; m = buf_match_next(ts(), d, false, 0)) got.push_back(m);
  EXPECT_EQ((std::vector<BufferRec*>{a, b}), got);
  got.clear();
  // Spaces around the name in the starting call do not stop the match; kMatchHidden lets alpine
  // in.
  for (BufferRec* m = buf_match_next(ts(), "  " + d + " ", true, kMatchHidden); m;
       m = buf_match_next(ts(), d, false, kMatchHidden))
    got.push_back(m);
  EXPECT_EQ((std::vector<BufferRec*>{a, b, h}), got);
  // kMatchExact wants the whole name, so the prefix "/al" finds nothing while the full "/alps"
  // finds b.
  EXPECT_EQ(nullptr, buf_match_next(ts(), d, true, kMatchExact));
  EXPECT_EQ(b, buf_match_next(ts(), dir_.path + "/alps", true, kMatchExact));
  // An empty name visits the visible buffers, then nothing.
  got.clear();
  for (BufferRec* m = buf_match_next(ts(), "", true, 0); m; m = buf_match_next(ts(), "", false, 0)) got.push_back(m);
  EXPECT_EQ((std::vector<BufferRec*>{a, b}), got);
  // buf_find sees hidden buffers and leaves the match cursor alone.
  ASSERT_EQ(a, buf_match_next(ts(), d, true, 0));
  // buf_find answers the buffer's own position and wants the whole name: "/alp" alone finds none.
  EXPECT_EQ(pos_record(ts(), h->own_pos), buf_find(ts(), dir_.path + "/alpine"));
  EXPECT_EQ(nullptr, buf_find(ts(), dir_.path + "/alp"));
  // The match started above still continues to b, so buf_find did not move it.
  EXPECT_EQ(b, buf_match_next(ts(), d, false, 0));
}

TEST_F(BufferTest, RenamingAndModeName) {
  TextWindow* w = window();
  BufferRec* a = make("a", "a\n");
  show(w, a);
  redraw_bits(ts()) = 0;
  // Renaming to the same name leaves backup_state alone; only a real change sets it to 2 and asks
  // for a redraw.
  ASSERT_EQ(0, buf_set_name_current(ts(), a->name.view()));
  EXPECT_NE(2, a->backup_state);
  ASSERT_EQ(0, buf_set_name_current(ts(), "other name"));
  EXPECT_EQ("other name", a->name.view());
  EXPECT_EQ(2, a->backup_state);
  EXPECT_NE(0u, redraw_bits(ts()) & 0x20);
  buf_set_mode_name(ts(), a, "A very long mode name indeed");
  // Mode names are cut to their first 20 characters.
  EXPECT_EQ("A very long mode nam", a->locals.mode_name.view());
  std::string longname(300, 'n');
  ASSERT_EQ(0, buf_set_name_current(ts(), longname));
  // Names are cut to 256 bytes.
  EXPECT_EQ(256, a->name.size());
}

TEST_F(BufferTest, WindowIdsNameWindowsAndViews) {
  TextWindow* w = window();
  BufferRec* a = make("a", "a\n");
  PosRecord* v = show(w, a);
  EXPECT_TRUE(window_id_is_valid(ts(), w->handle));
  EXPECT_EQ(v, window_id_view(ts(), w->handle));
  // A window id is a window handle when positive; a view is named by -(handle + 1), so view handle
  // 0 is id -1.
  EXPECT_TRUE(window_id_is_valid(ts(), -(v->handle + 1)));
  EXPECT_EQ(v, window_id_view(ts(), -(v->handle + 1)));
  // The own position is not a view.
  EXPECT_FALSE(window_id_is_valid(ts(), -(a->own_pos + 1)));
  // An unknown positive id is refused like a position that is not a view.
  EXPECT_EQ(ERR_INVALID_ARGUMENT, window_id_activate(ts(), -(a->own_pos + 1)));
  EXPECT_EQ(ERR_INVALID_ARGUMENT, window_id_activate(ts(), 999));
  TextWindow* w2 = window();
  window_set_current(ts(), w2, 0);
  // Activating a view's id makes the window that holds the view current.
  EXPECT_EQ(0, window_id_activate(ts(), -(v->handle + 1)));
  EXPECT_EQ(w, window_current(ts()));
}

TEST_F(BufferTest, PopAfterThePushedWindowDiedKeepsTheCurrentWindow) {
  TextWindow* w1 = window();
  TextWindow* w2 = window();
  BufferRec* a = make("a", "a\n");
  show(w1, a);
  WindowSave s{};
  window_push_current(ts(), w2, s);
  EXPECT_EQ(w2, window_current(ts()));
  // The pop restores w1, which was current before the push.
  window_pop_current(ts(), s);
  EXPECT_EQ(w1, window_current(ts()));
  window_push_current(ts(), w2, s);
  window_free_record(ts(), w1);
  TextWindow* w3 = window();  // may reuse w1's handle: the generation tells
  (void)w3;
  window_pop_current(ts(), s);
  // The saved window died while pushed, so the pop keeps w2 rather than switching to whatever now
  // holds the reused handle.
  EXPECT_EQ(w2, window_current(ts()));
}

TEST_F(BufferTest, WindowCreationFailureTakesTheViewBack) {
  // Every window creation fails from here; editwintest::install() at the end puts the fakes back
  // for later cases.
  editwintest::windows.make = [](TextWindow*, bool) -> int32_t { return 1; };
  TextWindow* w = window();
  BufferRec* a = make("a", "a\n");
  window_set_current(ts(), w, 0);
  PosRecord* v = nullptr;
  // The failure shows as ERR_TOO_MANY_WINDOWS, and the view made for it is taken back out of the
  // window and the edit list.
  EXPECT_EQ(ERR_TOO_MANY_WINDOWS, view_attach_buffer(ts(), pos_record(ts(), a->own_pos), a, &v, 0, false));
  EXPECT_EQ(nullptr, w->view);
  EXPECT_EQ(nullptr, window_edit_list_head(ts()));
  editwintest::install();
}

TEST_F(BufferTest, LoadFailureFreesTheBufferAndClosesTheFile) {
  std::string path = dir_.file("unreadable");
  storetest::write_file(path, "some text\n");
  // Every read fails, so loading the file cannot succeed.
  base_.io.ops.pread = [](int, void*, size_t, int64_t) -> long { return -1; };
  BufCreateArgs a;
  a.name = path;
  a.fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(a.fd, 0);
  // A non-null starting value, so that the null checked below shows the failure wrote the result.
  BufferRec* b = reinterpret_cast<BufferRec*>(1);
  EXPECT_EQ(ERR_READING_FILE, buf_create_from_file(ts(), &b, a));
  // Restored at once, so the rest of the case and the teardown read with the real operations.
  base_.io = FileIo{};  // the system's operations again
  EXPECT_EQ(nullptr, b);
  EXPECT_EQ(0, buf_live_count(ts()));
  // fcntl on a closed descriptor fails with -1, showing the load closed the file it was given.
  EXPECT_EQ(-1, ::fcntl(a.fd, F_GETFD));  // closed
}

}  // namespace

namespace {

TEST_F(BufferTest, WindowsFoundByTheirBuffersName) {
  TextWindow* w1 = window();
  TextWindow* w2 = window();
  TextWindow* w3 = window();
  show(w1, make("notes", "a\n"));
  show(w2, make("notebook", "b\n"));
  show(w3, make("other", "c\n"));
  // w2 is hidden and w1 is in edit mode 1, which the find flags below tell apart.
  w2->flags |= kWinHidden;
  w1->edit_mode = 1;
  const std::string d = dir_.path + "/note";
  EXPECT_EQ(w1, window_match_next(ts(), d, true, 0));
  // Prefix "/note" matches notes and notebook, but the hidden w2 is skipped without
  // kWinMatchHidden.
  EXPECT_EQ(nullptr, window_match_next(ts(), d, false, 0));
  EXPECT_EQ(w1, window_match_next(ts(), d, true, kWinMatchHidden));
  EXPECT_EQ(w2, window_match_next(ts(), d, false, kWinMatchHidden));
  // With hidden windows allowed and edit-mode windows excluded, only w2 is left.
  EXPECT_EQ(w2, window_find(ts(), d, kWinMatchHidden | kWinMatchNotEditMode));
  EXPECT_EQ(w1, window_find(ts(), d, kWinMatchEditMode));
  EXPECT_EQ(nullptr, window_find(ts(), d, kWinMatchExact));
  EXPECT_EQ(w3, window_find(ts(), dir_.path + "/other", kWinMatchExact));
}

TEST_F(BufferTest, LocalVariablesAddedToEveryBufferStopAtTheFirstFailure) {
  // Static so the capture-less lambda below can reach it; reset because a static keeps its count
  // from any earlier run of the case.
  static int added = 0;
  added = 0;
  make("a", "a\n");
  make("b", "b\n");
  make("c", "c\n");
  EXPECT_EQ(0, buf_add_local_var_all(ts(), 7, "v", 1));  // no runtime yet: nothing to add
  // The hook fails with -8 on the second buffer it is called for.
  buflocaltest::locals.add = [](BufferRec*, int32_t, const void*, int32_t) -> int32_t { return ++added == 2 ? -8 : 0; };
  EXPECT_EQ(ERR_NOT_ENOUGH_MEMORY, buf_add_local_var_all(ts(), 7, "v", 1));
  // The count stays at 2, so the third buffer was never tried after the failure.
  EXPECT_EQ(2, added);
  buflocaltest::install();
}

TEST_F(BufferTest, IdleSyncMakesTheWindowCurrentAndFixesRows) {
  TextWindow* w1 = window(10);
  TextWindow* w2 = window(10);
  BufferRec* a = make("a", lines(30));
  PosRecord* v1 = show(w1, a);
  PosRecord* v2 = show(w2, a, 1);
  ASSERT_EQ(0, pos_goto_line(ts(), 3, v2, a));
  v2->row = 8;  // more rows than lines above it
  view_sync_idle(ts(), w1);
  EXPECT_EQ(w1, window_current(ts()));
  EXPECT_EQ(v1, view_current(ts()));
  // The idle sync makes w1 and its view current and brings v2's row down to the two lines above
  // it.
  EXPECT_EQ(2, v2->row);
  window_set_current(ts(), window(), 0);
  // The case expects the current window still to show no view after this call.
  window_close_if_no_view(ts());
  EXPECT_EQ(nullptr, window_current(ts())->view);
}

}  // namespace
