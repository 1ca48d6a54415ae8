// The editor ended by a signal (a logout, a shutdown, `kill`, a break at
// its terminal, a crash): it asks nothing, but every modified buffer is
// first written to a recovery copy beside its file, never over the file
// itself, its spill file goes with it, and the desktop's keymap is put
// back.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tests/app/editor_x_fixture.h"

#include "winsys/xlib.h"

#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using editor_x::eventually;
using editor_x::slurp;

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

class EditorSignalX : public editor_x::EditorXFixture {
 protected:
  EditorSignalX() : EditorXFixture("zvx-signal") {}

  // Runs the editor in `dir` (where a buffer without a name is written),
  // its standard error into `err`.
  void spawn_in(const std::string& dir, const std::string& err, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv{program_};
    argv.insert(argv.end(), args.begin(), args.end());
    xtest::SpawnOptions o;
    o.env = {"HOME=" + dir_.path()};
    o.env.insert(o.env.end(), env.begin(), env.end());
    o.dir = dir;
    o.write_files = {{2, err}};
    editor_ = server_->spawn_with(argv, o);
    ASSERT_TRUE(editor_);
  }
  // The same, then waits for its frame and gives it the focus.
  void start_in(const std::string& dir, const std::string& err, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}) {
    ASSERT_NO_FATAL_FAILURE(spawn_in(dir, err, args, env));
    frame_ = server_->wait_for_class("Halvorn");
    ASSERT_NE(frame_, 0u);
    ASSERT_TRUE(eventually([&] { return (pane_ = find_pane()) != 0; }));
    ASSERT_TRUE(server_->focus(frame_));
  }
  // The server's whole keyboard map: keysyms per keycode, then every
  // keysym of every keycode.
  std::vector<KeySym> keymap() {
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(d_, &lo, &hi);
    KeySym* map = XGetKeyboardMapping(d_, static_cast<KeyCode>(lo), hi - lo + 1, &per);
    std::vector<KeySym> out{static_cast<KeySym>(per)};
    if (map) out.insert(out.end(), map, map + static_cast<size_t>(per) * static_cast<size_t>(hi - lo + 1));
    if (map) XFree(map);
    return out;
  }
  // The editor's rewrite is in the server's map (keycode 149, empty on
  // Xvfb, holds Prior).
  bool keymap_rewritten() {
    int per = 0;
    KeySym* row = XGetKeyboardMapping(d_, 149, 1, &per);
    const bool done = row && per > 0 && row[0] == XK_Prior;
    if (row) XFree(row);
    return done;
  }
  // A file with a recovery copy beside it is opened with a box that says
  // so: OK, and the frame has the keys again.
  void answer_copies_box() {
    const Window box = server_->wait_for_class("Halvorn", "Recovery copies");
    ASSERT_NE(box, 0u) << "no box tells of the copy";
    ASSERT_TRUE(server_->focus(box));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(synced());
    ASSERT_TRUE(server_->focus(frame_));
  }
  // The environment that loads the fault shim (tests/app/data/fault_shim.cpp)
  // with `settings` for it.
  static std::vector<std::string> with_fault_shim(std::vector<std::string> settings) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    settings.insert(settings.begin(), std::string("LD_PRELOAD=") + ZVX_FAULT_SHIM);
    settings.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0");
    return settings;
  }
  // The editor is stopped, as the fault shim stops it.
  bool editor_stopped() {
    const std::string st = slurp("/proc/" + std::to_string(editor_->pid()) + "/stat");
    const size_t paren = st.rfind(") ");
    return paren != std::string::npos && st.compare(paren + 2, 1, "T") == 0;
  }
  // The editor's spill file, as its open descriptors name it ("" while it
  // has none).
  std::string spill_file() {
    const std::string fds = "/proc/" + std::to_string(editor_->pid()) + "/fd";
    std::string found;
    if (DIR* d = ::opendir(fds.c_str())) {
      while (dirent* e = ::readdir(d)) {
        char target[4096];
        const ssize_t n = ::readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        const std::string t(target, static_cast<size_t>(n));
        if (t.find("/$zvx.") != std::string::npos) found = t;
      }
      ::closedir(d);
    }
    return found;
  }
  // Every recovery copy of `name` in dir: "name.recovered", "name.recovered-N".
  static std::vector<std::string> copies_in(const std::string& dir, const std::string& name) {
    std::vector<std::string> found;
    if (DIR* d = ::opendir(dir.c_str())) {
      while (dirent* e = ::readdir(d))
        if (std::string(e->d_name).rfind(name + ".recovered", 0) == 0) found.emplace_back(e->d_name);
      ::closedir(d);
    }
    return found;
  }
  // Sends sig and waits for the end: the editor must be gone within 5 s
  // whatever it was doing; when it is not, it is killed (what it wrote so
  // far stays for the checks).
  std::optional<int> signal_and_wait(int sig) {
    EXPECT_EQ(::kill(editor_->pid(), sig), 0);
    const auto start = std::chrono::steady_clock::now();
    std::optional<int> status = editor_->wait_exit(5s);
    if (!status) {
      ::kill(editor_->pid(), SIGKILL);
      editor_->wait_exit(10s);
    }
    EXPECT_LE(std::chrono::steady_clock::now() - start, 5s);
    return status;
  }
};

TEST_F(EditorSignalX, ASignalWritesRecoveryCopiesAndRemovesTheSpillFile) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const std::string dir = dir_ / ("sig" + std::to_string(sig));
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const std::string a = dir + "/a.txt", big = dir + "/big.txt", err = dir + "/stderr";
    std::ofstream(a) << "old\n";
    std::ofstream(a + ".recovered") << "an earlier copy\n";  // taken: the next name is used
    {
      // More text than the editor keeps in memory: read whole, without
      // going back to the file, it spills.
      std::ofstream f(big);
      const std::string line(99, 'x');
      for (int i = 0; i < 400000; ++i) f << line << '\n';
    }
    editor_.reset();
    start_in(dir, err, {a});
    answer_copies_box();  // the earlier copy
    ASSERT_TRUE(type("new"));
    ASSERT_TRUE(click_command_line());
    ASSERT_TRUE(type("open-file +s +l " + big));
    ASSERT_TRUE(keys({"Return", "ctrl+n"}));
    ASSERT_TRUE(type("fresh"));
    ASSERT_TRUE(synced());
    std::string spill;  // the big file's read may still be under way
    ASSERT_TRUE(eventually([&] { return !(spill = spill_file()).empty(); }, 30s)) << "the big file spilled";
    ASSERT_TRUE(exists(spill));

    ASSERT_EQ(::kill(editor_->pid(), sig), 0);
    const std::optional<int> status = editor_->wait_exit(30s);
    ASSERT_TRUE(status) << "the editor ended";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << "ended by the signal";
    EXPECT_EQ(slurp(a), "old\n") << "the file itself is never written";
    EXPECT_EQ(slurp(a + ".recovered"), "an earlier copy\n");
    EXPECT_EQ(slurp(a + ".recovered-2"), "newold\n");
    EXPECT_EQ(slurp(dir + "/untitled.recovered"), "fresh\n");
    EXPECT_FALSE(exists(big + ".recovered")) << "an unchanged buffer has nothing to recover";
    EXPECT_FALSE(exists(spill)) << "the spill file went";
    const std::string said = slurp(err);
    EXPECT_NE(said.find(a + ".recovered-2"), std::string::npos) << said;
    EXPECT_NE(said.find("untitled.recovered"), std::string::npos) << said;
  }
}

// A file read only in part (a big file, read as it is needed) that another
// program changed after the user's edit: the signal writes one copy of
// what the buffer holds and the editor ends. A log's writer adds a line:
// the part not read went with the change and is left out. A chmod moves
// only the change time: the copy takes the text the file still holds.
TEST_F(EditorSignalX, ASignalAfterAPartlyReadFileChangedWritesOneCopyAndEnds) {
  struct Case {
    const char* what;
    const char* change;  // the other program's command, on "$1"
    bool whole;          // the copy holds the whole text
  };
  const Case changes[] = {{"appended", "echo 'one more line' >> \"$1\"", false}, {"chmod", "chmod 600 \"$1\"", true}};
  std::string text;
  for (int i = 0; text.size() < (2u << 20); ++i) text += "line " + std::to_string(i) + " of a log being written\n";
  const size_t last = text.rfind('\n', text.size() - 2) + 1;
  for (const Case& c : changes) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGUSR1}) {
      SCOPED_TRACE(std::string(c.what) + ", " + strsignal(sig));
      const std::string dir = dir_ / (std::string(c.what) + std::to_string(sig));
      ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
      const std::string big = dir + "/big.txt", err = dir + "/stderr";
      std::ofstream(big, std::ios::binary) << text;
      editor_.reset();
      start_in(dir, err, {big});
      ASSERT_TRUE(keys({"ctrl+End"}));
      ASSERT_TRUE(type("Q"));
      ASSERT_TRUE(synced());
      auto other = server_->spawn({"/bin/sh", "-c", c.change, "sh", big});
      ASSERT_TRUE(other);
      ASSERT_EQ(other->wait_exit(10s), 0);
      const std::string theirs = slurp(big);

      const std::optional<int> status = signal_and_wait(sig);
      EXPECT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << "ended by the signal";
      EXPECT_EQ(copies_in(dir, "big.txt"), std::vector<std::string>{"big.txt.recovered"}) << slurp(err);
      EXPECT_TRUE(copies_in(dir_.path(), "big.txt").empty()) << "copies in the home directory";
      // The file as it was opened, the letter typed where Ctrl+End went.
      const std::string copy = slurp(big + ".recovered");
      const std::string edited = text.substr(0, last) + "Q" + text.substr(last);
      const std::string edited_end = text.substr(0, text.size() - 1) + "Q\n";
      if (c.whole) {
        EXPECT_TRUE(copy == edited || copy == edited_end) << copy.substr(copy.size() - 100);
      } else {
        EXPECT_LT(copy.size(), text.size());
        EXPECT_EQ(copy.compare(0, 40, text, 0, 40), 0);
        EXPECT_TRUE(copy.ends_with(edited.substr(last - 100)) || copy.ends_with(edited_end.substr(last - 100)))
            << copy.substr(copy.size() - 100);
      }
      EXPECT_TRUE(slurp(big) == theirs) << "the file itself is never written";
    }
  }
}

// The X server goes away under the editor (it ended, the link broke, the
// session closed): before the editor ends, every modified buffer gets its
// recovery copy as for SIGTERM, named on standard error; the files
// themselves stay as they were.
TEST_F(EditorSignalX, ALostXConnectionWritesRecoveryCopies) {
  const std::string dir = dir_ / "lost";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::string a = dir + "/a.txt", b = dir + "/b.txt", err = dir + "/stderr";
  std::ofstream(a) << "old\n";
  std::ofstream(b) << "same\n";
  start_in(dir, err, {b, a});  // the last one named is in front
  ASSERT_TRUE(type("new"));
  ASSERT_TRUE(keys({"ctrl+n"}));
  ASSERT_TRUE(type("fresh"));
  ASSERT_TRUE(synced());

  d_ = nullptr;
  server_->end_server();
  const std::optional<int> status = editor_->wait_exit(30s);
  ASSERT_TRUE(status) << "the editor ended";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 255) << *status;
  EXPECT_EQ(slurp(a), "old\n") << "the file itself is never written";
  EXPECT_EQ(slurp(b), "same\n");
  EXPECT_EQ(slurp(a + ".recovered"), "newold\n");
  EXPECT_EQ(slurp(dir + "/untitled.recovered"), "fresh\n");
  EXPECT_FALSE(exists(b + ".recovered")) << "an unchanged buffer has nothing to recover";
  const std::string said = slurp(err);
  EXPECT_NE(said.find("X connection killed"), std::string::npos) << said;
  EXPECT_NE(said.find(a + ".recovered"), std::string::npos) << said;
  EXPECT_NE(said.find("untitled.recovered"), std::string::npos) << said;
}

// A recovery copy holds what its file would: it is readable by no more
// people than the file, and a text without a file only by the user.
TEST_F(EditorSignalX, RecoveryCopiesAreNoMoreReadableThanTheirFiles) {
  const std::string dir = dir_ / "modes";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  struct Case {
    const char* name;
    mode_t mode;
  };
  const Case files[] = {{"secret.txt", 0600}, {"group.txt", 0640}, {"open.txt", 0644}};
  const mode_t was = ::umask(022);  // the editor's: the usual one
  for (const Case& f : files) {
    SCOPED_TRACE(f.name);
    const std::string p = dir + "/" + f.name;
    std::ofstream(p) << "old\n";
    ASSERT_EQ(::chmod(p.c_str(), f.mode), 0);
    editor_.reset();
    start_in(dir, dir + "/stderr", {p});
    ASSERT_TRUE(type("x"));
    ASSERT_TRUE(keys({"ctrl+n"}));  // and a text without a file
    ASSERT_TRUE(type("fresh"));
    ASSERT_TRUE(synced());
    ASSERT_EQ(::kill(editor_->pid(), SIGTERM), 0);
    ASSERT_TRUE(editor_->wait_exit(30s));
    for (const auto& [copy, mode, text] : {std::tuple{p + ".recovered", f.mode, "xold\n"},
                                           std::tuple{dir + "/untitled.recovered", mode_t{0600}, "fresh\n"}}) {
      struct stat st {};
      ASSERT_EQ(::stat(copy.c_str(), &st), 0) << copy << ": " << slurp(dir + "/stderr");
      EXPECT_EQ(st.st_mode & 07777, mode) << copy;
      EXPECT_EQ(slurp(copy), text);
    }
    EXPECT_EQ(slurp(p), "old\n");
    ASSERT_EQ(::unlink((dir + "/untitled.recovered").c_str()), 0);
  }
  ::umask(was);
}

// The next start on a file with copies beside it (the recovery copy a
// SIGTERM wrote, and the old text an interrupted save in place left) says
// so in a box of its own, before the work goes on, and on standard error:
// which copies, when written. No copy is removed; `zorvex --recover` lists
// every one with its file.
TEST_F(EditorSignalX, TheNextStartTellsOfTheCopiesAndKeepsThem) {
  const std::string dir = dir_ / "next";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::string w = dir + "/w.txt";
  std::ofstream(w) << "old\n";
  start_in(dir, dir + "/stderr-1", {w});
  ASSERT_TRUE(type("new"));
  ASSERT_TRUE(synced());
  ASSERT_EQ(::kill(editor_->pid(), SIGTERM), 0);
  ASSERT_TRUE(editor_->wait_exit(30s));
  ASSERT_EQ(slurp(w + ".recovered"), "newold\n");
  // What a save in place killed half-way leaves: the old text, named after
  // the file, held by no running editor.
  std::ofstream(w + ".$s99999") << "older\n";

  const std::string err = dir + "/stderr-2";
  ASSERT_NO_FATAL_FAILURE(spawn_in(dir, err, {w}));
  const Window box = server_->wait_for_class("Halvorn", "Recovery copies");
  ASSERT_NE(box, 0u) << "no box tells of the copies: " << slurp(err);
  const std::string said = slurp(err);
  EXPECT_NE(said.find(w + " has copies of its text"), std::string::npos) << said;
  EXPECT_NE(said.find("w.txt.recovered: a recovery copy, written "), std::string::npos) << said;
  // The interrupted save's text, kept under a recovery name, still says it
  // is the old text: the file itself may hold only part of the new one.
  EXPECT_NE(said.find("w.txt.recovered-2: the old text an interrupted save in place kept, kept as a recovery copy, "
                      "written "),
            std::string::npos)
      << said;
  ASSERT_TRUE(server_->focus(box));
  ASSERT_TRUE(keys({"Return"}));
  frame_ = server_->wait_for_class("Halvorn", "Zorvex - " + w);
  ASSERT_NE(frame_, 0u);
  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_TRUE(keys({"ctrl+q"}));  // nothing changed: nothing asked
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(slurp(w), "old\n");
  EXPECT_EQ(slurp(w + ".recovered"), "newold\n") << "kept";
  EXPECT_EQ(slurp(w + ".recovered-2"), "older\n") << "the interrupted save's text, kept";
  EXPECT_FALSE(exists(w + ".$s99999"));

  auto recover = server_->spawn({program_, "--recover", dir});
  ASSERT_TRUE(recover);
  std::string listed;
  while (const std::optional<std::string> line = recover->read_line()) listed += *line + "\n";
  EXPECT_NE(listed.find(w + ".recovered is a recovery copy of " + w + ", written "), std::string::npos) << listed;
  EXPECT_NE(listed.find(w + ".recovered-2 is a recovery copy of " + w + ", written "), std::string::npos) << listed;
  EXPECT_EQ(listed.find("nothing left over"), std::string::npos) << listed;
  EXPECT_EQ(slurp(w + ".recovered"), "newold\n");
  EXPECT_EQ(slurp(w + ".recovered-2"), "older\n");
}

// Every signal that ends the editor and that a program can catch takes
// the same path as SIGTERM: the copies are written, the file itself is left
// alone, the keymap is the desktop's again, and the editor ends by the
// signal. The crash signals are sent here, so they are no crash and take
// that path too. SIGPIPE and SIGXFSZ end nothing.
TEST_F(EditorSignalX, EverySignalThatEndsTheEditorKeepsTheWorkAndTheKeymap) {
  const rlimit no_core{0, 0};  // the crashes would leave core files
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &no_core), 0);
  const std::vector<KeySym> desktop = keymap();
  struct Case {
    int sig;
    bool ends;
  };
  const Case cases[] = {{SIGPIPE, false},    {SIGXFSZ, false}, {SIGINT, true},    {SIGQUIT, true},   {SIGUSR1, true},
                        {SIGUSR2, true},     {SIGALRM, true},  {SIGIO, true},     {SIGVTALRM, true}, {SIGPROF, true},
                        {SIGXCPU, true},     {SIGPWR, true},   {SIGSTKFLT, true}, {SIGSEGV, true},   {SIGBUS, true},
                        {SIGABRT, true},     {SIGFPE, true},   {SIGILL, true},    {SIGSYS, true},    {SIGTRAP, true},
                        {SIGRTMIN + 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.sig));
    const std::string dir = dir_ / ("every" + std::to_string(c.sig));
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const std::string a = dir + "/a.txt", err = dir + "/stderr";
    std::ofstream(a) << "old\n";
    editor_.reset();
    start_in(dir, err, {a});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return keymap_rewritten(); }));
    ASSERT_TRUE(type("new"));
    ASSERT_TRUE(synced());
    ASSERT_EQ(::kill(editor_->pid(), c.sig), 0);
    int ended_by = c.sig;
    std::string text = "newold\n";
    if (!c.ends) {
      // Still there, and still editing.
      ASSERT_TRUE(type("more"));
      ASSERT_TRUE(synced());
      ASSERT_TRUE(editor_->running()) << "ended by " << strsignal(c.sig);
      ASSERT_EQ(::kill(editor_->pid(), SIGTERM), 0);
      ended_by = SIGTERM;
      text = "newmoreold\n";
    }
    const std::optional<int> status = editor_->wait_exit(30s);
    ASSERT_TRUE(status) << "the editor ended";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == ended_by) << "ended by the signal: " << *status;
    EXPECT_EQ(slurp(a), "old\n") << "the file itself is never written";
    EXPECT_EQ(slurp(a + ".recovered"), text) << slurp(err);
    const std::string said = slurp(err);
    EXPECT_NE(said.find(a + ".recovered"), std::string::npos) << said;
    EXPECT_TRUE(keymap() == desktop) << "the keymap stayed the editor's";
  }
}

// A real crash (the editor faults, aborts or traps as it opens a file)
// writes the copies as it can, puts the keymap back and ends by its signal.
TEST_F(EditorSignalX, ACrashWritesTheCopiesAndEndsByItsSignal) {
  const rlimit no_core{0, 0};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &no_core), 0);
  const std::vector<KeySym> desktop = keymap();
  for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGTRAP, SIGBUS}) {
    SCOPED_TRACE(strsignal(sig));
    const std::string dir = dir_ / ("crash" + std::to_string(sig));
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const std::string a = dir + "/a.txt", boom = dir + "/boom.txt", err = dir + "/stderr";
    std::ofstream(a) << "old\n";
    std::ofstream(boom) << "x\n";
    editor_.reset();
    start_in(dir, err, {a},
             with_fault_shim({"ZVX_FAULT_CRASH_AT=" + boom, "ZVX_FAULT_CRASH_SIG=" + std::to_string(sig)}));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(eventually([&] { return keymap_rewritten(); }));
    ASSERT_TRUE(type("new"));
    ASSERT_TRUE(click_command_line());
    ASSERT_TRUE(type("open-file " + boom));
    ASSERT_TRUE(keys({"Return"}));
    const std::optional<int> status = editor_->wait_exit(30s);
    std::string stood;
    if (!status) {
      // Where it stood: a hung crash path is still in it; an editor that
      // never ran the command is at rest and, sent SIGTERM, writes a copy
      // holding whatever the typing went into.
      stood = "state " + slurp("/proc/" + std::to_string(editor_->pid()) + "/stat");
      ::kill(editor_->pid(), SIGTERM);
      editor_->wait_exit(30s);
      stood += "; its copy after SIGTERM: " + slurp(a + ".recovered");
    }
    ASSERT_TRUE(status) << "the editor ended; it said: " << slurp(err) << "; " << stood;
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << "ended by the signal: " << *status;
    EXPECT_EQ(slurp(a), "old\n");
    EXPECT_EQ(slurp(a + ".recovered"), "newold\n") << slurp(err);
    EXPECT_TRUE(keymap() == desktop) << "the keymap stayed the editor's";
  }
}

// A second fault while a crash writes the copies ends the editor at once:
// the crash is stopped as it opens the first copy, a second SIGSEGV comes,
// and it ends by that one, the copy never written.
TEST_F(EditorSignalX, ASecondFaultWhileACrashWritesTheCopiesEndsTheEditorAtOnce) {
  const rlimit no_core{0, 0};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &no_core), 0);
  const std::string dir = dir_ / "second";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::string a = dir + "/a.txt", err = dir + "/stderr";
  std::ofstream(a) << "old\n";
  const std::string boom = dir + "/boom.txt";
  std::ofstream(boom) << "x\n";
  start_in(dir, err, {a},
           with_fault_shim({"ZVX_FAULT_STOP_AT=" + a + ".recovered", "ZVX_FAULT_CRASH_AT=" + boom,
                            "ZVX_FAULT_CRASH_SIG=" + std::to_string(SIGSEGV)}));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(type("new"));
  ASSERT_TRUE(click_command_line());
  ASSERT_TRUE(type("open-file " + boom));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(eventually([&] { return editor_stopped(); }, 30s)) << "the crash never began the copy";
  ASSERT_EQ(::kill(editor_->pid(), SIGSEGV), 0);
  ASSERT_EQ(::kill(editor_->pid(), SIGCONT), 0);
  const std::optional<int> status = editor_->wait_exit(30s);
  ASSERT_TRUE(status) << "the editor ended";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGSEGV) << *status;
  EXPECT_FALSE(exists(a + ".recovered")) << "the copy was written after the second fault";
  EXPECT_EQ(slurp(a), "old\n");
}

// A program typed in the command line runs in its terminal while the
// editor waits for it: a signal that ends the editor is acted on at once
// all the same, and the terminal is left to its user.
TEST_F(EditorSignalX, ASignalWhileAProgramRunsInItsTerminalEndsTheEditorAtOnce) {
  const std::vector<KeySym> desktop = keymap();
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    const std::string dir = dir_ / ("run" + std::to_string(sig));
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const std::string a = dir + "/a.txt", err = dir + "/stderr", term = dir + "/term", up = dir + "/term.pid";
    std::ofstream(a) << "old\n";
    // A terminal that stays open until the test closes it (zvxwait is what
    // it would run).
    std::ofstream(term) << "#!/bin/sh\necho $$ > " + up + ".tmp && mv " + up + ".tmp " + up + "\nexec sleep 600\n";
    ASSERT_EQ(::chmod(term.c_str(), 0700), 0);
    editor_.reset();
    std::vector<std::string> argv{program_, a};
    xtest::SpawnOptions o;
    const char* path = std::getenv("PATH");
    o.env = {"HOME=" + dir_.path(), "ZORVEXXTERM=" + term,
             "PATH=" + std::string(ZVX_BINARY_DIR) + "/tools/zvxwait:" + (path ? path : "/usr/bin:/bin")};
    o.dir = dir;
    o.write_files = {{2, err}};
    editor_ = server_->spawn_with(argv, o);
    ASSERT_TRUE(editor_);
    frame_ = server_->wait_for_class("Halvorn");
    ASSERT_NE(frame_, 0u);
    ASSERT_TRUE(eventually([&] { return (pane_ = find_pane()) != 0; }));
    ASSERT_TRUE(server_->focus(frame_));
    ASSERT_TRUE(eventually([&] { return keymap_rewritten(); }));
    ASSERT_TRUE(type("new"));
    ASSERT_TRUE(click_command_line());
    ASSERT_TRUE(type("true"));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(eventually([&] { return !slurp(up).empty(); }, 20s)) << "the terminal started: " << slurp(err);
    const pid_t terminal = std::stoi(slurp(up));
    ASSERT_EQ(::kill(editor_->pid(), sig), 0);
    const std::optional<int> status = editor_->wait_exit(30s);
    const bool terminal_ran = ::kill(terminal, 0) == 0;
    ::kill(terminal, SIGKILL);
    ASSERT_TRUE(status) << "the editor ended while the program ran";
    EXPECT_TRUE(terminal_ran) << "the editor's end waited for the program";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << *status;
    EXPECT_EQ(slurp(a), "old\n");
    EXPECT_EQ(slurp(a + ".recovered"), "newold\n") << slurp(err);
    EXPECT_TRUE(keymap() == desktop) << "the keymap stayed the editor's";
  }
}

// A save in place (the file has a second hard link) that makes a backup
// too, killed while it writes: the file holds part of the new text. The
// next start on the file says so in the box that names it, and where the
// old text is; that copy holds the old text byte for byte, and `--recover`
// names the file it belongs to. The old text kept under the file's path in
// the backup tree (where it goes when the file's directory takes no new
// file) is found the same way.
TEST_F(EditorSignalX, AFileAnInterruptedSaveDamagedOpensWithTheBoxNamingIt) {
  const std::string dir = dir_ / "damaged";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::string f = dir + "/f.txt", err = dir + "/stderr-1";
  std::string old;
  for (int i = 0; i < 130000; ++i) old += "line " + std::to_string(i) + " of the old text, as it was saved\n";
  std::ofstream(f, std::ios::binary) << old;
  ASSERT_EQ(::link(f.c_str(), (dir + "/f-link.txt").c_str()), 0);  // a second name: saved in place
  // The second write into the file stops the editor (tests/app/data/fault_shim.cpp).
  start_in(dir, err, {f}, with_fault_shim({"ZVX_FAULT_FILE=" + f, "ZVX_FAULT_STOP=1"}));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(type("new"));
  ASSERT_TRUE(synced());
  std::ofstream(f + ".fail") << "2";
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(eventually([&] { return editor_stopped(); }, 30s)) << "the save never wrote the file twice";
  ASSERT_EQ(::kill(editor_->pid(), SIGKILL), 0);
  ASSERT_TRUE(editor_->wait_exit(30s));
  const std::string damaged = slurp(f);
  ASSERT_TRUE(damaged.compare(0, 7, "newline") == 0 && damaged != "new" + old) << "the file is not half new";

  const std::string err2 = dir + "/stderr-2";
  ASSERT_NO_FATAL_FAILURE(spawn_in(dir, err2, {f}));
  const Window box = server_->wait_for_class("Halvorn", "Recovery copies");
  ASSERT_NE(box, 0u) << "no box tells of the damaged file: " << slurp(err2);
  const std::string said = slurp(err2);
  const std::string tag = f + " may hold a half-written save: its old text is in ";
  const size_t at = said.find(tag);
  ASSERT_NE(at, std::string::npos) << said;
  const size_t end = said.find(".\n", at + tag.size());
  ASSERT_NE(end, std::string::npos) << said;
  const std::string copy = said.substr(at + tag.size(), end - at - tag.size());
  EXPECT_TRUE(slurp(copy) == old) << copy;
  ASSERT_TRUE(server_->focus(box));
  ASSERT_TRUE(keys({"Return"}));
  frame_ = server_->wait_for_class("Halvorn", "Zorvex - " + f);
  ASSERT_NE(frame_, 0u);
  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
  EXPECT_TRUE(slurp(f) == damaged) << "opening the file changed it";

  auto recover = server_->spawn({program_, "--recover", dir});
  ASSERT_TRUE(recover);
  std::string listed;
  while (const std::optional<std::string> line = recover->read_line()) listed += *line + "\n";
  EXPECT_NE(listed.find(copy + " is a recovery copy of " + f + ", written "), std::string::npos) << listed;

  // The old text in the backup tree, under the file's own path.
  const std::string g = dir + "/g.txt";
  std::ofstream(g) << "half new";
  const std::string tree = dir_.path() + "/.zorvex/backup" + dir;
  ASSERT_EQ(std::system(("mkdir -p '" + tree + "'").c_str()), 0);
  std::ofstream(tree + "/g.txt.$s99999") << "the old g\n";
  const std::string err3 = dir + "/stderr-3";
  ASSERT_NO_FATAL_FAILURE(spawn_in(dir, err3, {g}));
  const Window box2 = server_->wait_for_class("Halvorn", "Recovery copies");
  ASSERT_NE(box2, 0u) << "no box tells of the damaged file: " << slurp(err3);
  const std::string said2 = slurp(err3);
  EXPECT_NE(said2.find(g + " may hold a half-written save: its old text is in " + tree + "/g.txt.recovered.\n"),
            std::string::npos)
      << said2;
  EXPECT_EQ(slurp(tree + "/g.txt.recovered"), "the old g\n");
  ASSERT_TRUE(server_->focus(box2));
  ASSERT_TRUE(keys({"Return"}));
  editor_.reset();
  EXPECT_EQ(slurp(g), "half new");
  auto recover2 = server_->spawn({program_, "--recover", dir_.path() + "/.zorvex/backup"}, {"HOME=" + dir_.path()});
  ASSERT_TRUE(recover2);
  listed.clear();
  while (const std::optional<std::string> line = recover2->read_line()) listed += *line + "\n";
  EXPECT_NE(listed.find(tree + "/g.txt.recovered is a recovery copy of " + g + ", written "), std::string::npos)
      << listed;
}

}  // namespace
