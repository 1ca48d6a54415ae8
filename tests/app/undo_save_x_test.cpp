// Undo and redo around saves, with real keys: the title's " *" and the
// questions and copies that hang on it follow whether the text is the one
// the file holds, also when a save that strips trailing blanks comes
// between; what Ctrl+Z walks back through after a new change. Files are
// compared byte for byte.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using editor_x::eventually;
using namespace std::chrono_literals;
using editor_x::slurp;

class UndoSaveX : public editor_x::EditorXFixture {
 protected:
  UndoSaveX() : EditorXFixture("zvx-undo-save") {}

  // The title says the text differs from the file, once the keys sent so
  // far are handled.
  bool marked(const std::string& name) {
    EXPECT_TRUE(synced());
    return server_->title(frame_).find(name + " *") != std::string::npos;
  }
};

// Two lines edited and saved; undo and redo walk across the save. Only the
// text the save wrote is unmodified: Ctrl+W asks about any other, and
// SIGTERM keeps it in a recovery copy while the file keeps what was saved.
TEST_F(UndoSaveX, OnlyTheSavedTextIsUnmodifiedWhereverUndoAndRedoLand) {
  const std::string path = dir_ / "t.txt";
  std::ofstream(path) << "keep\nl2\nl3\n";
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(keys({"End"}));
  ASSERT_TRUE(type("A"));
  ASSERT_TRUE(keys({"Down", "End"}));
  ASSERT_TRUE(type("B"));
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(eventually([&] { return !marked("t.txt"); })) << server_->title(frame_);
  const std::string saved = "keepA\nl2B\nl3\n";
  ASSERT_EQ(slurp(path), saved);

  struct Step {
    const char* key;
    bool modified;  // the text now: ...
  };
  const Step steps[] = {
      {"ctrl+z", true},   // keepA l2
      {"ctrl+y", false},  // keepA l2B, as saved
      {"ctrl+z", true},   // keepA l2
      {"ctrl+z", true},   // keep l2, as loaded, but the file holds the save
      {"ctrl+y", true},   // keepA l2
      {"ctrl+y", false},  // keepA l2B
      {"ctrl+z", true},   // keepA l2
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    ASSERT_TRUE(keys({s.key}));
    EXPECT_EQ(s.modified, marked("t.txt")) << server_->title(frame_);
  }
  ASSERT_TRUE(keys({"ctrl+w"}));
  ASSERT_TRUE(synced());
  const Window box = server_->wait_for_class("Halvorn", "Closing");
  ASSERT_NE(box, 0u) << "Ctrl+W closed a modified text without a question";
  ASSERT_TRUE(server_->focus(box));
  ASSERT_TRUE(keys({"Escape"}));  // keep the window
  ASSERT_TRUE(synced());

  ASSERT_EQ(0, ::kill(editor_->pid(), SIGTERM));
  ASSERT_TRUE(editor_->wait_exit(std::chrono::seconds(20)));
  EXPECT_EQ(slurp(path + ".recovered"), "keepA\nl2\nl3\n") << "no recovery copy of the undone text";
  EXPECT_EQ(slurp(path), saved);
}

// A line with trailing blanks: every save strips them (in the buffer too),
// and the first Ctrl+Z after it takes back the stripping and the change
// before it. Taking turns with Ctrl+Z and Ctrl+S walks back one change at a
// time and stops at the loaded text; a paste undone so is not pasted again.
TEST_F(UndoSaveX, UndoingBetweenBlankStrippingSavesNeverRedoes) {
  const std::string path = dir_ / "b.txt";
  std::ofstream(path) << "keep   \nl2\nl3\nl4\n";
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  for (const char* c : {"A", "B", "C"}) {
    ASSERT_TRUE(keys({"Down", "End"}));
    ASSERT_TRUE(type(c));
  }
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  ASSERT_EQ(slurp(path), "keep\nl2A\nl3B\nl4C\n");

  const char* const after_each[] = {
      "keep\nl2A\nl3B\nl4\n", "keep\nl2A\nl3\nl4\n", "keep\nl2\nl3\nl4\n",
      "keep\nl2\nl3\nl4\n",  // nothing left to take back
  };
  for (const char* want : after_each) {
    ASSERT_TRUE(keys({"ctrl+z", "ctrl+s"}));
    ASSERT_TRUE(synced());
    EXPECT_EQ(slurp(path), want);
  }

  // l2 copied and pasted at its end, saved, then undone twice around a save.
  ASSERT_TRUE(keys({"ctrl+Home", "Down", "Home", "shift+End", "ctrl+c", "End", "ctrl+v", "ctrl+s"}));
  ASSERT_TRUE(synced());
  ASSERT_EQ(slurp(path), "keep\nl2l2\nl3\nl4\n");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(keys({"ctrl+z", "ctrl+s"}));
    ASSERT_TRUE(synced());
    EXPECT_EQ(slurp(path), "keep\nl2\nl3\nl4\n");
  }
}

// Moving the cursor changes no text: what Ctrl+Z took back, Ctrl+Y still
// brings back after it, and Ctrl+Z after a move goes on taking back from
// where the last one stopped. A change of the text forgets what could be
// redone.
TEST_F(UndoSaveX, CursorMovesKeepWhatCtrlYBringsBack) {
  struct MoveCase {
    const char* what;
    std::vector<std::string> keys;  // after End; text to type when it starts with '='
    const char* after;
  };
  const std::vector<MoveCase> cases = {
      {"a move, then a redo", {"=A", "ctrl+z", "Home", "ctrl+y"}, "-A\n"},
      {"moves between the undos and the redos",
       {"=A", "Return", "=B", "ctrl+z", "Up", "ctrl+z", "ctrl+Home", "ctrl+y", "ctrl+End", "ctrl+y"},
       "-A\nB\n"},
      {"a move between two undos takes back no redo", {"=A", "Return", "=B", "ctrl+z", "Up", "ctrl+z"}, "-A\n"},
      {"a change after the move", {"=A", "ctrl+z", "Home", "=Q", "ctrl+y"}, "Q-\n"},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ / "moves.txt";
    std::vector<std::string> ks{"End"};
    ks.insert(ks.end(), c.keys.begin(), c.keys.end());
    run_keys(path, "-\n", ks);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(keys({"ctrl+s", "ctrl+q"}));
    ASSERT_EQ(exit_status(), 0);
    EXPECT_EQ(slurp(path), c.after);
  }
}

// Each Ctrl+Z is a step of the history too. After a new change Ctrl+Z
// starts from the newest step; once it brings back the text the last
// Ctrl+Z left, it goes on from where that one stopped, but an earlier
// Ctrl+Z's step is walked back through, and what it took comes back. B and
// C typed as one word are one step, so the last Ctrl+Z left the loaded text
// and A stays taken. A save after each Ctrl+Z shows the text.
TEST_F(UndoSaveX, CtrlZAfterANewChangeGoesOnFromTheLastUndoOnly) {
  struct WalkCase {
    const char* what;
    std::vector<std::string> keys;  // after End
    std::vector<const char*> after_each;
  };
  const std::vector<WalkCase> cases = {
      {"B and C two steps", {"=A", "ctrl+z", "=B", "End", "=C", "ctrl+z", "=D"}, {"-B\n", "-\n", "-A\n", "-\n"}},
      {"BC one word", {"=A", "ctrl+z", "=BC", "ctrl+z", "=D"}, {"-\n", "-\n", "-\n"}},
  };
  const std::string path = dir_ / "walk.txt";
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> ks{"End"};
    ks.insert(ks.end(), c.keys.begin(), c.keys.end());
    run_keys(path, "-\n", ks);
    if (HasFatalFailure()) return;
    for (const char* want : c.after_each) {
      ASSERT_TRUE(keys({"ctrl+z", "ctrl+s"}));
      ASSERT_TRUE(synced());
      EXPECT_EQ(slurp(path), want);
    }
  }
}

// A save took off trailing blanks that were typed after the text: Ctrl+Z
// takes back the stripping and the blanks, which is the saved text again.
// Wherever undo and redo land on it the title has no " *" and Ctrl+Q ends
// without a question; elsewhere it asks (No leaves the file as saved). A
// second run of the same keys then shows the text with a '#' typed at its
// end.
TEST_F(UndoSaveX, UndoBackToWhatABlankStrippingSaveWroteIsUnmodified) {
  struct StripCase {
    const char* what;
    std::vector<std::string> keys;  // after End
    bool modified;
    const char* text;  // the buffer's, '#' typed at its end and saved
  };
  const std::vector<StripCase> cases = {
      {"blanks after x", {"=x  ", "ctrl+s", "ctrl+z"}, false, "-x#\n"},
      {"blanks alone: the loaded text", {"=  ", "ctrl+s", "ctrl+z"}, false, "-#\n"},
      {"x saved, then blanks", {"=x", "ctrl+s", "=  ", "ctrl+s", "ctrl+z"}, false, "-x#\n"},
      {"and a redo", {"=x  ", "ctrl+s", "ctrl+z", "ctrl+y"}, false, "-x#\n"},
      {"undo and redo across it", {"=x  ", "ctrl+s", "ctrl+z", "ctrl+y", "ctrl+z"}, false, "-x#\n"},
      {"x taken back too", {"=x  ", "ctrl+s", "ctrl+z", "ctrl+z"}, true, "-#\n"},
      {"x brought back", {"=x  ", "ctrl+s", "ctrl+z", "ctrl+z", "ctrl+y"}, false, "-x#\n"},
  };
  const std::string path = dir_ / "strip.txt";
  for (const StripCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> ks{"End"};
    ks.insert(ks.end(), c.keys.begin(), c.keys.end());
    run_keys(path, "-\n", ks);
    if (HasFatalFailure()) return;
    const std::string saved = slurp(path);
    EXPECT_EQ(c.modified, marked("strip.txt")) << server_->title(frame_);
    ASSERT_TRUE(keys({"ctrl+q"}));
    bool asked = false;
    ASSERT_TRUE(eventually([&] { return !editor_->running() || (asked = shown_box() != 0); }, 20s));
    EXPECT_EQ(c.modified, asked);
    if (asked) {
      ASSERT_TRUE(server_->focus(shown_box()));
      ASSERT_TRUE(keys({"n"}));  // leave without saving
    }
    EXPECT_EQ(exit_status(), 0);
    EXPECT_EQ(slurp(path), saved);

    ks.insert(ks.end(), {"End", "=#", "ctrl+s"});
    run_keys(path, "-\n", ks);
    if (HasFatalFailure()) return;
    EXPECT_EQ(slurp(path), c.text);
  }
}

}  // namespace
