// Keyboard macros as a user records them in the shipped editor on a private
// X server: F7 starts and ends a recording, F8 plays it where the cursor
// is (ending a recording first), and the Edit menu's items do the same.
// Checked in the file saved afterwards.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using editor_x::slurp;

class RecordKeysX : public editor_x::EditorXFixture {
 protected:
  RecordKeysX() : EditorXFixture("zvx-record") {}

  void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  // Saves, leaves and gives the file's bytes.
  std::string saved(const std::string& path) {
    EXPECT_TRUE(keys({"ctrl+s", "ctrl+q"}));
    EXPECT_EQ(exit_status(), 0);
    return slurp(path);
  }
};

struct RecordCase {
  const char* what;
  const char* before;
  std::vector<std::string> presses;  // xdotool key names
  const char* after;                 // the file after them and Ctrl+S
};

// The key that ends a recording is not part of it; each F8 plays the whole
// recording again; F8 while recording ends it and plays it.
TEST_F(RecordKeysX, F7RecordsKeysAndF8PlaysThemBack) {
  const std::vector<RecordCase> cases = {
      {"recorded, then played twice", "x\n", {"F7", "a", "b", "Return", "F7", "F8", "F8"}, "ab\nab\nab\nx\n"},
      {"moves and deletions play too",
       "one\ntwo\nthree\n",
       {"End", "F7", "BackSpace", "Down", "F7", "F8"},
       "on\nto\nthree\n"},
      {"F8 ends the recording and plays it", "x\n", {"F7", "c", "d", "F8"}, "cdcdx\n"},
      {"a new recording takes the old one's place", "x\n", {"F7", "p", "F7", "F7", "q", "F7", "F8"}, "pqqx\n"},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ / "rec.txt";
    put(path, c.before);
    editor_.reset();
    start({path});
    if (HasFatalFailure()) return;
    for (const std::string& k : c.presses) ASSERT_TRUE(keys({k}));
    ASSERT_TRUE(synced());
    EXPECT_EQ(saved(path), c.after);
  }
}

// Keys typed into a prompt of the command line belong to the recording and
// play back into the prompt the recorded key opened; the keys after the
// prompt's Enter go to the editor window again.
TEST_F(RecordKeysX, KeysTypedIntoAPromptPlayBackIntoIt) {
  struct PromptCase {
    const char* what;
    const char* before;
    std::vector<std::string> recorded;  // keys, or text to type when it starts with '='
    const char* after;
  };
  const std::vector<PromptCase> cases = {
      {"Find, then an edit where it found",
       "x\n  fputs(a);\n  fputs(b);\n",
       {"F7", "ctrl+f", "=fputs", "Return", "Home", "=/*M*/", "F7", "Down", "Home", "F8"},
       "x\n/*M*/  fputs(a);\n/*M*/  fputs(b);\n"},
      {"Go to line, corrected in the prompt",
       "a\nb\nc\nd\n",
       {"F7", "ctrl+g", "=4", "BackSpace", "=3", "Return", "End", "=!", "F7", "ctrl+Home", "F8"},
       "a\nb\nc!!\nd\n"},
  };
  for (const PromptCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ / "prompt.txt";
    run_keys(path, c.before, c.recorded);
    if (HasFatalFailure()) return;
    EXPECT_EQ(saved(path), c.after);
  }
}

// Keys that open a menu and choose in it are recorded as any key is, and
// played back through the menu: the prompt the chosen item opens gets the
// keys typed into it, and the text the keys after it.
TEST_F(RecordKeysX, KeysChosenInAMenuPlayBackThroughIt) {
  struct MenuCase {
    const char* what;
    const char* before;
    std::vector<std::string> recorded;  // keys, or text to type when it starts with '='
    const char* after;                  // after Ctrl+Home and F8
  };
  const std::vector<MenuCase> cases = {
      {"Search > Go To Line...",
       "a\nb\nc\nd\n",
       {"F7", "alt+s", "g", "=3", "Return", "End", "=X", "F7"},
       "a\nb\ncXX\nd\n"},
      {"Search > Replace...",
       "a\nb\nc\n",
       {"F7", "alt+s", "r", "=b", "Return", "=bZ", "Return", "a", "F7"},
       "a\nbZZ\nc\n"},
      {"Search > Replace Regular Expression...",
       "a\nb\nc\n",
       {"F7", "alt+s", "x", "=^c", "Return", "=cQ", "Return", "a", "F7"},
       "a\nb\ncQQ\n"},
      {"F10, arrows and Enter to Search > Go To Line...",
       "a\nb\nc\n",
       {"F7", "Down", "F10", "Right", "Right", "Down", "Up", "Return", "=3", "Return", "=!", "F7"},
       "a\nb\n!!c\n"},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ / "menu-rec.txt";
    run_keys(path, c.before, c.recorded);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(keys({"ctrl+Home", "F8"}));
    ASSERT_TRUE(synced());
    EXPECT_EQ(saved(path), c.after);
  }
}

// A recording holds its first 1,000 keys, every one of them: the key that
// ends a full recording takes none of them out.
TEST_F(RecordKeysX, ARecordingHoldsItsFirstThousandKeys) {
  std::string hundred_lines;
  for (int i = 0; i < 100; ++i) hundred_lines += "abcdefghi\n";  // ten keys a line
  for (const std::string& typed : {hundred_lines, hundred_lines + "VWXYZ"}) {
    SCOPED_TRACE(typed.size());
    const std::string path = dir_ / "long.txt";
    put(path, "x\n");
    editor_.reset();
    start({path});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(keys({"F7"}));
    ASSERT_TRUE(type(typed));
    ASSERT_TRUE(keys({"F7", "F8"}));
    ASSERT_TRUE(synced());
    EXPECT_EQ(saved(path), typed + hundred_lines + "x\n");
  }
}

// Keys typed faster than the editor reads them come to it as one key with a
// count; each of them is in the recording, so the played keys give the same
// text as the typed ones did. The editor is stopped while the keys go out,
// so they wait in its queue together.
TEST_F(RecordKeysX, RepeatedKeysTypedFastAreEachRecorded) {
  struct FastCase {
    const char* what;
    const char* before;
    std::vector<std::string> fast;  // keys, or text to type when it starts with '='
    const char* after;              // after F7, the fast keys, F7, Down, Home and F8
  };
  const std::vector<FastCase> cases = {
      {"typed letters", "x\ny\n", {"=aaabbbccc"}, "aaabbbcccx\naaabbbcccy\n"},
      {"a command's key", "abcdef\nabcdef\n", {"End", "BackSpace", "BackSpace", "BackSpace"}, "abc\nabc\n"},
      {"cursor keys and letters", "abcd\nabcd\n", {"Right", "Right", "=.."}, "ab..cd\nab..cd\n"},
  };
  for (const FastCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ / "fast.txt";
    put(path, c.before);
    editor_.reset();
    start({path});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(keys({"F7"}));
    ASSERT_TRUE(synced());
    ASSERT_EQ(0, kill(editor_->pid(), SIGSTOP));
    for (const std::string& k : c.fast) EXPECT_TRUE(k[0] == '=' ? type(k.substr(1)) : keys({k})) << k;
    ASSERT_EQ(0, kill(editor_->pid(), SIGCONT));
    ASSERT_TRUE(synced());
    ASSERT_TRUE(keys({"F7", "Down", "Home", "F8"}));
    ASSERT_TRUE(synced());
    EXPECT_EQ(saved(path), c.after);
  }
}

// F8 pressed again while the editor is busy comes to it as one key with a
// count; each press plays the whole recording after the one before, as
// presses read one by one do. The editor is stopped while the presses go
// out, so they wait in its queue together.
TEST_F(RecordKeysX, FastF8PressesEachPlayTheRecording) {
  struct PlayCase {
    const char* what;
    std::vector<std::string> before;  // keys, or text to type when it starts with '='
    int presses;                      // F8 sent while the editor is stopped
    const char* after;
  };
  const std::vector<PlayCase> cases = {
      {"three plays of a recording", {"F7", "=ab", "F7"}, 3, "ababababx\n"},
      {"the first press ends the recording", {"F7", "=c", "Return"}, 3, "c\nc\nc\nc\nx\n"},
  };
  for (const PlayCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ / "plays.txt";
    put(path, "x\n");
    editor_.reset();
    start({path});
    if (HasFatalFailure()) return;
    for (const std::string& k : c.before) ASSERT_TRUE(k[0] == '=' ? type(k.substr(1)) : keys({k})) << k;
    ASSERT_TRUE(synced());
    ASSERT_EQ(0, kill(editor_->pid(), SIGSTOP));
    for (int i = 0; i < c.presses; ++i) EXPECT_TRUE(keys({"F8"}));
    ASSERT_EQ(0, kill(editor_->pid(), SIGCONT));
    ASSERT_TRUE(synced());
    EXPECT_EQ(saved(path), c.after);
  }
}

// Edit > Record Keys starts and ends a recording (the last key typed stays
// in it), Edit > Play Keys plays it.
TEST_F(RecordKeysX, TheEditMenuRecordsAndPlaysKeys) {
  const std::string path = dir_ / "menu.txt";
  put(path, "x\n");
  start({path});
  ASSERT_TRUE(keys({"alt+e", "k"}));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(keys({"y", "z"}));
  ASSERT_TRUE(keys({"alt+e", "k"}));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(keys({"alt+e", "y"}));
  ASSERT_TRUE(synced());
  EXPECT_EQ(saved(path), "yzyzx\n");
}

}  // namespace
