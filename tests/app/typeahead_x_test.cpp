// Keys typed ahead, in the shipped editor on a private X server: what the
// user types while a long job runs (a print walking the buffer) waits in
// the queue until the job is over and then runs in its order, so the job
// sees the text as it was and nothing typed is lost; and Ctrl+A selects the
// whole text whatever was selected before. Checked by the files written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/check.h"
#include "tests/app/editor_x_fixture.h"

namespace {

using namespace std::chrono_literals;
using editor_x::eventually;
using editor_x::slurp;

class TypeAheadX : public editor_x::EditorXFixture {
 protected:
  TypeAheadX() : EditorXFixture("zvx-typeahead") {}

  // What xclip, another client, reads from the clipboard; nullopt when it
  // gets nothing.
  std::optional<std::string> clipboard() {
    const std::string out = dir_ / "xclip.out";
    const std::string cmd =
        "DISPLAY=" + server_->display_name() + " timeout 5 xclip -o -selection clipboard > '" + out + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return std::nullopt;
    return slurp(out);
  }

  void start_after_a_first_print(const std::string& path, const std::string& text, const std::string& ps);

  // A shown top-level window of the editor's class other than its frame
  // (the help window); 0 when there is none.
  Window other_window() {
    XSync(d_, False);
    for (Window w : children(DefaultRootWindow(d_))) {
      XWindowAttributes a{};
      XClassHint hint{};
      if (w == frame_ || !XGetWindowAttributes(d_, w, &a) || a.map_state != IsViewable || !XGetClassHint(d_, w, &hint))
        continue;
      const bool ours = hint.res_class && std::string(hint.res_class) == "Halvorn";
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
      if (ours) return w;
    }
    return 0;
  }
  // The editor stopped by a signal (its state in /proc).
  bool stopped() {
    const std::string st = slurp("/proc/" + std::to_string(editor_->pid()) + "/stat");
    const size_t paren = st.rfind(") ");
    return paren != std::string::npos && st.compare(paren + 2, 1, "T") == 0;
  }
};

bool lpr_is_on_path() {
  for (const char* d : {"/usr/local/bin", "/usr/bin", "/bin"})
    if (::access((std::string(d) + "/lpr").c_str(), X_OK) == 0) return true;
  return false;
}

// A PostScript file written whole (the job writes it at its end) that
// shows `last`.
bool printed(const std::string& ps, const std::string& last) {
  const std::string t = slurp(ps);
  return t.find("%%EOF") != std::string::npos && t.find(last) != std::string::npos;
}

// 6000 lines, long enough that printing them takes a while.
std::string long_print_text(int lines = 6000) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + " of a long print\n";
  return text;
}

// What the PostScript of a print of the whole text shows last.
std::string last_shown(const std::string& text) {
  const size_t from = text.rfind('\n', text.size() - 2) + 1;
  return "(" + text.substr(from, text.size() - 1 - from) + ") show";
}

// Writes `text` to `path`, starts the editor on it and prints it once: the
// first print asks where, and the suggested file `ps` is taken.
void TypeAheadX::start_after_a_first_print(const std::string& path, const std::string& text, const std::string& ps) {
  std::ofstream(path, std::ios::binary) << text;
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(keys({"ctrl+p"}));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(eventually([&] { return printed(ps, last_shown(text)); }, 60s, 100ms));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(server_->focus(frame_));
}

// Ctrl+P prints a long buffer while the keys behind it are already queued:
// they wait for the print's end, so the print holds the text as it was when
// it started, and then they all run in their order (the saved file has
// them). The same for the selection, which prints through a buffer of its
// own: keys typed meanwhile still reach the text the user sees. With the
// invariant checks on, a key run in the middle of the print broke the
// store's block chain and ended the editor.
TEST_F(TypeAheadX, KeysTypedDuringAPrintWaitForItsEnd) {
  if (lpr_is_on_path()) GTEST_SKIP() << "with lpr the print goes to the printer";
  const std::string path = dir_ / "long.txt", ps = dir_ / "long.ps";
  const std::string text = long_print_text();
  start_after_a_first_print(path, text, ps);
  ASSERT_FALSE(HasFatalFailure());
  std::remove(ps.c_str());

  // The buffer, with keys behind it: to the end, then "ZZ" and a new line.
  ASSERT_TRUE(keys({"ctrl+End"}));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(server_->xdotool({"key", "--delay", "2", "ctrl+p", "Z", "Z", "Return", "Y"}));
  ASSERT_TRUE(synced()) << "the editor ended or hangs";
  ASSERT_TRUE(eventually([&] { return printed(ps, "(line 6000 of a long print) show"); }, 60s, 100ms));
  EXPECT_EQ(slurp(ps).find("ZZ"), std::string::npos) << "a key ran while the print walked the text";

  // The selection: two lines, then keys that end it and type at the end of
  // the third.
  std::remove(ps.c_str());
  ASSERT_TRUE(keys({"ctrl+Home", "shift+Down", "shift+Down"}));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(server_->xdotool({"key", "--delay", "2", "ctrl+shift+p", "End", "W", "W"}));
  ASSERT_TRUE(synced()) << "the editor ended or hangs";
  ASSERT_TRUE(eventually([&] { return printed(ps, "(line 2 of a long print) show"); }, 60s, 100ms));
  EXPECT_EQ(slurp(ps).find("line 3 "), std::string::npos);
  EXPECT_EQ(slurp(ps).find("WW"), std::string::npos);

  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  std::string want = text;
  want.insert(want.find('\n', want.find("line 3 ")), "WW");
  // Ctrl+End stands at the end of the last line, before its line break.
  want.insert(want.size() - 1, "ZZ\nY");
  EXPECT_TRUE(eventually([&] { return slurp(path) == want; }))
      << slurp(path).substr(slurp(path).size() > 200 ? slurp(path).size() - 200 : 0);
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// A question that comes up while keys and clicks are typed ahead: what was
// given before it could be seen was meant for the text, so it answers
// nothing (the "n" here would leave without saving, the "y" save and
// leave), waits while it shows, and runs in its order once it is answered:
// the letters after the "X", the click on line 3 and the "Q" typed there.
// A print in front keeps it all queued until the question comes.
TEST_F(TypeAheadX, InputGivenBeforeAQuestionWaitsForItsEnd) {
  if (lpr_is_on_path()) GTEST_SKIP() << "with lpr the print goes to the printer";
  const std::string path = dir_ / "box.txt", ps = dir_ / "box.ps";
  const std::string text = long_print_text(60000);
  start_after_a_first_print(path, text, ps);
  ASSERT_FALSE(HasFatalFailure());
  std::remove(ps.c_str());
  ASSERT_TRUE(type("X"));
  ASSERT_TRUE(synced());
  const int line3 = (editor_x::kFirstLineRow + 2) * editor_x::kLineH + editor_x::kLineH / 2;
  ASSERT_TRUE(server_->move_pointer(pane_, editor_x::kTextLeft + 1, line3));
  ASSERT_TRUE(server_->xdotool(
      {"key", "--delay", "2", "ctrl+p", "ctrl+q", "n", "y", "click", "--delay", "2", "1", "key", "Q"}));
  ASSERT_FALSE(printed(ps, last_shown(text))) << "the print ended before the input was given";
  const Window box = server_->wait_for_class("Halvorn", "Leaving", 60s);
  ASSERT_NE(box, 0u) << "no question, or input typed before it answered it";
  ASSERT_TRUE(server_->focus(box));
  ASSERT_TRUE(keys({"Escape"}));
  ASSERT_TRUE(synced()) << "the editor ended or hangs";
  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  std::string want = "Xny" + text;
  want.insert(want.find("line 3 "), "Q");
  EXPECT_TRUE(eventually([&] { return slurp(path) == want; })) << slurp(path).substr(0, 90);
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// Keys typed right behind the Enter that answers a prompt on the command
// line go where the keys go after it, into the text, in their order: after
// Go to line the two letters begin line 5, after Find they stand before
// the text found, after Save as they are in the file the next save writes.
TEST_F(TypeAheadX, KeysTypedAfterAPromptsEnterGoToTheText) {
  const std::string path = dir_ / "prompt.txt", other = dir_ / "saved-as.txt";
  std::string text;
  for (int i = 1; i <= 9; ++i) text += "row " + std::to_string(i) + "\n";
  std::ofstream(path, std::ios::binary) << text;
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  struct Case {
    const char* what;
    std::vector<std::string> keys;  // xdotool key names, typed ahead at once
    std::string after;              // two letters, and the text they stand before
  };
  const std::vector<Case> cases = {
      {"Go to line", {"ctrl+g", "5", "Return", "A", "B"}, "ABrow 5\n"},
      {"Find", {"ctrl+Home", "ctrl+f", "7", "Return", "C", "D"}, "CD7\n"},
  };
  std::string want = text;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"key", "--delay", "0"};
    args.insert(args.end(), c.keys.begin(), c.keys.end());
    ASSERT_TRUE(server_->xdotool(args));
    ASSERT_TRUE(synced());
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(synced());
    const size_t at = want.find(c.after.substr(2));
    ASSERT_NE(at, std::string::npos);
    want.insert(at, c.after.substr(0, 2));
    EXPECT_TRUE(eventually([&] { return slurp(path) == want; })) << slurp(path);
    want = slurp(path);
  }
  // Save as: the letters typed behind its Enter are in the text saved next.
  ASSERT_TRUE(keys({"ctrl+End"}));
  std::vector<std::string> args = {"key", "--delay", "0", "shift+F2"};
  for (char ch : other)
    args.push_back(ch == '/' ? "slash" : ch == '.' ? "period" : ch == '-' ? "minus" : std::string(1, ch));
  for (const char* k : {"Return", "E", "F"}) args.push_back(k);
  ASSERT_TRUE(server_->xdotool(args));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  want.insert(want.size() - 1, "EF");  // at the end of the last line
  EXPECT_TRUE(eventually([&] { return slurp(other) == want; })) << slurp(other);
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// Other long jobs with keys typed behind them, one after the other on one
// large buffer: a Replace of every match (Search > Replace, "a" at its
// question), a regular-expression search that backtracks through every
// line and finds nothing (the matcher polls the break key all along), the
// spelling check of the whole text (Shift+F7, no word misspelt) and a save
// (Ctrl+S). Each job starts and the keys behind it (a cursor move and a
// word) go out while it still runs; they wait for its end and then run in
// their order: the save writes the text without them, the next save has
// them all where the job left the text.
TEST_F(TypeAheadX, KeysTypedDuringLongJobsRunAfterThem) {
  const std::string path = dir_ / "jobs.txt";
  std::string text;
  // The sanitized build (checks on) runs each job several times slower: a
  // quarter of the text still outlasts the keys there.
  const int lines = kCheckMode ? 200000 : 800000;
  for (int i = 0; i < lines; ++i) text += "the cat sat on the mat with a hat\n";
  std::ofstream(path, std::ios::binary) << text;
  start({path});
  ASSERT_FALSE(HasFatalFailure());

  // Types `ahead` at once behind the key that starts the job, the editor
  // idle before it; `over` tells when the job has shown its end, which must
  // not be before the last key went out (none where that cannot be seen).
  auto behind = [&](const std::vector<std::string>& ahead, const std::function<bool()>& over) {
    ASSERT_FALSE(over && over());
    std::vector<std::string> args = {"key", "--delay", "0"};
    args.insert(args.end(), ahead.begin(), ahead.end());
    ASSERT_TRUE(server_->xdotool(args));
    EXPECT_FALSE(over && over()) << "the job was over before the keys were typed";
    ASSERT_TRUE(server_->sync(frame_, 180s)) << "the editor ended or hangs";
    EXPECT_TRUE(!over || over());
  };
  // A job that shows nothing until it ends: no idle turn before it.
  auto no_idle_turn = [&] {
    const long idle = server_->idle_count(frame_);
    return [this, idle] { return server_->idle_count(frame_) > idle; };
  };
  std::string want = text;
  auto replace_all = [](std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
      s.replace(at, from.size(), to);
  };

  {
    SCOPED_TRACE("Replace");
    ASSERT_TRUE(keys({"ctrl+Home", "alt+s", "r"}));
    ASSERT_TRUE(synced());
    ASSERT_TRUE(type("cat"));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(synced());
    ASSERT_TRUE(type("dog"));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(synced());
    behind({"a", "ctrl+End", "space", "a", "n"}, no_idle_turn());
    replace_all(want, "cat", "dog");
    // Ctrl+End stands at the end of the last line, before its line break.
    want.insert(want.size() - 1, " an");
  }
  {
    SCOPED_TRACE("Regular expression");
    ASSERT_TRUE(keys({"ctrl+Home", "ctrl+shift+r"}));
    ASSERT_TRUE(synced());
    ASSERT_TRUE(type("d.*t.*x"));
    ASSERT_TRUE(synced());
    behind({"Return", "Down", "o", "n", "space"}, no_idle_turn());
    want.insert(want.find('\n') + 1, "on ");
  }
  {
    SCOPED_TRACE("Spelling");
    // Nothing tells from outside that it still runs when the keys go out:
    // its poll of the break key lets an idle turn through, and its closing
    // message goes with the next key. The file still shows their order.
    ASSERT_TRUE(keys({"ctrl+Home"}));
    ASSERT_TRUE(synced());
    behind({"shift+F7", "ctrl+End", "space", "i", "t"}, nullptr);
    want.insert(want.size() - 1, " it");
  }
  {
    SCOPED_TRACE("Save");
    // The save lets an idle turn through as well: the file on disk tells.
    behind({"ctrl+s", "ctrl+Home", "y", "e", "s", "space"}, [&] { return slurp(path) != text; });
    EXPECT_TRUE(slurp(path) == want) << "the save holds a key typed after it";
    want.insert(0, "yes ");
  }
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  EXPECT_TRUE(eventually([&] { return slurp(path) == want; }))
      << slurp(path).substr(0, 120) << "..." << slurp(path).substr(slurp(path).size() - 120);
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// F1 opens the help in a window of its own (on a menu item the help on the
// menus). Keys typed before that window could be seen were typed at the
// text: they go there, in their order, and the help takes the keys only
// after them; what is typed once it shows is the help's (Esc closes it).
// First the editor is stopped while F1 and the letters go out, so that all
// of them are typed before the window exists, on a menu item and in the
// text; then a burst typed at full speed while it runs, where the letters
// that reach the text are the first ones, in their order, wherever the
// help began. The help used to take the letters typed ahead, and they were
// lost.
TEST_F(TypeAheadX, KeysTypedBeforeTheHelpShowsGoToTheText) {
  const std::string path = dir_ / "menu-help.txt";
  std::ofstream(path, std::ios::binary) << "first\n";
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  auto help_shown = [&] {
    Window help = 0;
    return eventually([&] { return (help = other_window()) != 0; }) && synced() && other_window() == help;
  };
  auto close_help_and_save = [&] {
    ASSERT_TRUE(keys({"Escape"}));
    ASSERT_TRUE(eventually([&] { return other_window() == 0; })) << "Esc did not reach the help";
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(synced());
  };
  // Typed while the editor was stopped: on a menu item, then in the text.
  const std::vector<std::vector<std::string>> menus = {{"alt+e", "Down"}, {}};
  std::string want = "first\n";
  for (const std::vector<std::string>& menu : menus) {
    SCOPED_TRACE(menu.empty() ? "F1 in the text" : "F1 on a menu item");
    if (!menu.empty()) {
      ASSERT_TRUE(keys(menu));
    }
    ASSERT_TRUE(synced());
    ASSERT_EQ(::kill(editor_->pid(), SIGSTOP), 0);
    ASSERT_TRUE(eventually([&] { return stopped(); }));
    const std::string letters = menu.empty() ? "ab" : "cd";
    const bool sent = server_->xdotool({"key", "--delay", "0", "F1", letters.substr(0, 1), letters.substr(1, 1)});
    ASSERT_EQ(::kill(editor_->pid(), SIGCONT), 0);
    ASSERT_TRUE(sent);
    ASSERT_TRUE(help_shown()) << "F1 showed no help";
    close_help_and_save();
    want.insert(want.size() - 6, letters);
    EXPECT_TRUE(eventually([&] { return slurp(path) == want; })) << slurp(path);
  }
  {
    SCOPED_TRACE("typed at full speed");
    ASSERT_TRUE(keys({"ctrl+Home"}));
    ASSERT_TRUE(keys({"alt+e", "Down"}));
    ASSERT_TRUE(synced());
    ASSERT_TRUE(server_->xdotool({"key", "--delay", "0", "F1", "u", "v", "w", "x", "y", "z"}));
    ASSERT_TRUE(help_shown()) << "F1 on a menu item showed no help";
    close_help_and_save();
    std::string got;
    ASSERT_TRUE(eventually([&] {
      got = slurp(path);
      return got.size() >= want.size() && got.compare(got.size() - want.size(), want.size(), want) == 0;
    })) << got;
    const size_t typed = got.size() - want.size();
    EXPECT_EQ(got.substr(0, typed), std::string("uvwxyz").substr(0, typed))
        << "the letters in the text are not the first ones typed, in their order";
  }
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// Waits for a child program, with keys typed while each lasts: a program
// typed in the command line (in its terminal), a print through lpr and a
// macro source that zozu compiles before it runs. Each child here tells
// that it has begun and then waits until the test releases it, so the
// keys (two letters and Ctrl+S) surely go out while the editor waits; on
// its release it copies the file, which must not hold them yet. They run
// after the wait, in their order, where the keys were: the file saved has
// each case's letters after what the case itself did.
TEST_F(TypeAheadX, KeysTypedWhileTheEditorWaitsForAChildRunAfterIt) {
  namespace fs = std::filesystem;
  const std::string bin = dir_ / "bin", path = dir_ / "waits.txt";
  ASSERT_TRUE(fs::create_directory(bin));
  auto script = [&](const std::string& name, const std::string& body) {
    const std::string f = bin + "/" + name;
    std::ofstream(f) << "#!/bin/sh\n" << body;
    ASSERT_EQ(::chmod(f.c_str(), 0700), 0);
  };
  // NAME.started once it runs; then it waits to read a line from the pipe
  // NAME.go, and copies the file to NAME.copy.
  auto waits = [&](const std::string& name) {
    const std::string at = dir_ / name;
    return ": > '" + at + ".started'\nread line < '" + at + ".go'\ncp '" + path + "' '" + at + ".copy'\n";
  };
  script("wait-for", waits("run"));
  script("lpr", waits("lpr") + "for f; do :; done\ncp \"$f\" '" + std::string(dir_ / "lpr.ps") + "'\n");
  script("zozu", waits("zozu") + "exec '" + ZVX_BINARY_DIR + "/tools/zozu/zozu' \"$@\"\n");
  // The terminal: runs what follows its -e, without a terminal of its own
  // (zvxwait then waits for no key).
  script("term", "while [ \"$1\" != -e ]; do shift; done\nshift\nexec \"$@\" < /dev/null\n");
  std::ofstream(dir_ / "mark.e") << ".main start\nproc start(arg)\n  push_const \"M\"\n  keyin\n  return\nend\n";
  for (const char* name : {"run", "lpr", "zozu"})
    ASSERT_EQ(::mkfifo((dir_ / (std::string(name) + ".go")).c_str(), 0600), 0);
  std::ofstream(path, std::ios::binary) << "first\n";

  const char* inherited = std::getenv("PATH");
  xtest::SpawnOptions o;
  o.env = {"HOME=" + dir_.path(), "ZORVEXXTERM=" + bin + "/term",
           "PATH=" + bin + ":" + ZVX_BINARY_DIR + "/tools/zvxwait:" + (inherited ? inherited : "/usr/bin:/bin")};
  o.dir = dir_.path();
  editor_ = server_->spawn_with({program_, path}, o);
  ASSERT_NO_FATAL_FAILURE(wait_until_up());

  struct Case {
    const char* what;
    std::string command;  // typed in the command line first, when not empty
    std::string start;    // the key that starts the wait
    const char* child;    // the child's name
    std::string result;   // what the case itself puts at the cursor
  };
  const std::vector<Case> cases = {
      {"a program typed in the command line", "wait-for", "Return", "run", ""},
      {"a print through lpr", "", "ctrl+p", "lpr", ""},
      {"a macro source compiled before it runs", "./mark", "Return", "zozu", "M"},
  };
  std::string before, want = "first\n";
  size_t at = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string started = dir_ / (std::string(c.child) + ".started");
    const std::string letters = {static_cast<char>('p' + i), static_cast<char>('1' + i)};
    if (!c.command.empty()) {
      ASSERT_TRUE(click_command_line());
      ASSERT_TRUE(type(c.command));
      ASSERT_TRUE(synced());
    }
    ASSERT_TRUE(keys({c.start}));
    ASSERT_TRUE(eventually([&] { return fs::exists(started); }, 30s)) << "the child never began";
    ASSERT_TRUE(
        server_->xdotool({"key", "--delay", "0", std::string(1, letters[0]), std::string(1, letters[1]), "ctrl+s"}));
    // Released only now: the wait lasted while the keys went out.
    const std::string go = dir_ / (std::string(c.child) + ".go");
    int fd = -1;
    ASSERT_TRUE(eventually([&] { return (fd = ::open(go.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }))
        << "the child does not read its pipe";
    ASSERT_EQ(::write(fd, "go\n", 3), 3);
    ::close(fd);
    ASSERT_TRUE(server_->sync(frame_, 60s)) << "the editor ended or hangs";
    EXPECT_EQ(slurp(dir_ / (std::string(c.child) + ".copy")), want) << "keys ran while the editor waited";
    want.insert(at, c.result + letters);
    at += c.result.size() + letters.size();
    if (std::string(c.child) == "lpr") {
      ASSERT_TRUE(eventually([&] { return printed(dir_ / "lpr.ps", "(" + before + "first) show"); }))
          << "the print did not take the text as it was: " << slurp(dir_ / "lpr.ps").substr(0, 400);
    }
    EXPECT_TRUE(eventually([&] { return slurp(path) == want; })) << slurp(path);
    before = want.substr(0, at);
  }
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// Ctrl+A selects the whole text whatever was selected: an anchor left by
// Shift and the arrows, or a column selection, is not extended. Copied,
// the selection is the text from its first byte; deleted, nothing stays.
TEST_F(TypeAheadX, CtrlASelectsTheWholeTextWhateverWasSelected) {
  const std::string path = dir_ / "all.txt";
  const std::string text = "abcdef\nghijkl\nmnopqr\n";
  std::ofstream(path, std::ios::binary) << text;
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  // With nothing selected before it, the reference copy.
  ASSERT_TRUE(keys({"ctrl+a", "ctrl+c", "Escape"}));
  ASSERT_TRUE(synced());
  std::optional<std::string> all;
  ASSERT_TRUE(eventually([&] { return (all = clipboard()) && all->rfind("abcdef\nghijkl\nmnopqr", 0) == 0; }))
      << all.value_or("(none)");
  struct Case {
    const char* what;
    std::vector<std::string> before;  // xdotool key names
  };
  const std::vector<Case> cases = {
      {"after Shift and the arrows", {"ctrl+Home", "Down", "shift+Right", "shift+Right"}},
      {"after a selection made upwards", {"ctrl+End", "shift+Up", "shift+Left"}},
      {"after a column selection", {"ctrl+Home", "alt+shift+Right", "alt+shift+Right", "alt+shift+Down"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One character on the clipboard first, so each copy shows.
    ASSERT_TRUE(keys({"ctrl+Home", "shift+Right", "ctrl+c", "Escape"}));
    ASSERT_TRUE(eventually([&] { return clipboard() == "a"; })) << clipboard().value_or("(none)");
    ASSERT_TRUE(keys(c.before));
    ASSERT_TRUE(keys({"ctrl+a", "ctrl+c", "Escape"}));
    ASSERT_TRUE(synced());
    EXPECT_TRUE(eventually([&] { return clipboard() == all; })) << clipboard().value_or("(none)");
  }
  // Deleted after a column selection: the whole text goes.
  ASSERT_TRUE(keys({"ctrl+Home", "alt+shift+Right", "alt+shift+Down", "ctrl+a", "Delete", "ctrl+s"}));
  ASSERT_TRUE(synced());
  EXPECT_TRUE(eventually([&] { return slurp(path).empty() || slurp(path) == "\n"; })) << slurp(path);
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

}  // namespace
