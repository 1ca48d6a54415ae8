// Start-up: the start-option loop as a table, the %NAME% expansion, and the
// real zorvex program started as a child (on a private X server) with each
// kind of unusable state file, the over-long command line, the default
// state file, and no display at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/base_state.h"
#include "base/os.h"
#include "macro/startup.h"
#include "tests/file_text.h"
#include "tests/special_files.h"
#include "tests/support/xvfb.h"
#include "tests/temp_dir.h"
#include "tests/text/text_state_scope.h"
#include "text/save.h"

// Last: Xlib's macros would spoil the headers above.
#include "winsys/xlib.h"

#include <X11/Xutil.h>

namespace {

TEST(StartOptions, TheLoopTable) {
  struct Case {
    const char* line;
    std::string args;  // what reaches the macros
    void (*check)(const StartOptions&);
  };
  const Case cases[] = {
      {"a.txt b.txt", " a.txt b.txt", [](const StartOptions&) {}},
      {"\"my file.txt\"", " \"my file.txt\"", [](const StartOptions&) {}},
      {"-x other.stu f", " f",
       [](const StartOptions& o) {
         EXPECT_EQ(o.state_file_name, "other.stu");
         EXPECT_TRUE(o.state_file_given);
       }},
      {"-xother.stu", "", [](const StartOptions& o) { EXPECT_EQ(o.state_file_name, "other.stu"); }},
      {"-k +K f", " f", [](const StartOptions&) {}},
      {"+NE", "", [](const StartOptions& o) { EXPECT_TRUE(o.new_instance); }},
      {"+ne -ne", "", [](const StartOptions& o) { EXPECT_FALSE(o.new_instance); }},
      {"-nq", "", [](const StartOptions& o) { EXPECT_FALSE(o.new_instance); }},
      {"+sb", "", [](const StartOptions& o) { EXPECT_EQ(o.save_direct, 1); }},
      {"-sb", "", [](const StartOptions& o) { EXPECT_EQ(o.save_direct, 0); }},
      {"-sub", "", [](const StartOptions& o) { EXPECT_EQ(o.save_direct, 1); }},
      {"-si 300 4000 f", " f",
       [](const StartOptions& o) {
         EXPECT_EQ(o.heap_kb, 300);
         EXPECT_EQ(o.heap_slots, 4000);
       }},
      {"-si x y", "",
       [](const StartOptions& o) {
         EXPECT_EQ(o.heap_kb, 0);
         EXPECT_EQ(o.heap_slots, 0);
       }},
      {"-sm 12 -st 64", "",
       [](const StartOptions& o) {
         EXPECT_EQ(o.max_file_mb, 12);
         EXPECT_EQ(o.cache_kb, 64);
       }},
      {"-sua -sui", "",
       [](const StartOptions& o) {
         EXPECT_TRUE(o.raw_alt_keysyms);
         EXPECT_TRUE(o.show_diagnostics);
       }},
      {"-suk 11", "", [](const StartOptions& o) { EXPECT_EQ(o.platform, 0); }},
      {"-suk 7", "", [](const StartOptions& o) { EXPECT_EQ(o.platform, 7); }},
      {"+sul", "", [](const StartOptions& o) { EXPECT_EQ(o.no_lock, 0); }},
      {"-sul", "", [](const StartOptions& o) { EXPECT_EQ(o.no_lock, 1); }},
      {"+sup", "", [](const StartOptions& o) { EXPECT_EQ(o.keypad_translation, 1); }},
      {"-supq", "", [](const StartOptions& o) { EXPECT_EQ(o.keypad_translation, 0); }},
      {"-supf keys.map", "",
       [](const StartOptions& o) {
         EXPECT_EQ(o.keymap_file, "keys.map");
         EXPECT_EQ(o.keypad_translation, -1);
       }},
      {"-suw 4", "", [](const StartOptions& o) { EXPECT_EQ(o.window_positioning, 0); }},
      {"-suw 2", "", [](const StartOptions& o) { EXPECT_EQ(o.window_positioning, 2); }},
      {"-su -sk", "", [](const StartOptions&) {}},
      // Passed on to the macros.
      {"-s1 -s2 -sC -suz -sq -s +i", " -s1 -s2 -sC -suz -sq -s +i", [](const StartOptions&) {}},
      {"-sc dir", " -sc dir", [](const StartOptions&) {}},  // ZORVEX was set: not the early option
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    StartOptions o;
    startup_parse_options(c.line, &o);
    EXPECT_EQ(o.args, c.args);
    c.check(o);
  }
}

TEST(StartOptions, ExpandVars) {
  struct Case {
    const char* in;
    size_t size;
    const char* want;
  };
  const Case cases[] = {
      {"a%X%b", 100, "a/d/b"},   {"100%%", 100, "100%"},  {"50% off", 100, "50% off"},
      {"%A%%B%", 100, "/d//d/"}, {"x%ABC%yz", 4, "x/d/"},
  };
  for (const Case& c : cases) EXPECT_EQ(config_expand_vars(c.in, c.size, "/d/"), c.want) << c.in;
  const std::string long_name = "a%" + std::string(1024, 'N') + "%b";
  EXPECT_EQ(config_expand_vars(long_name, 4096, "/d/"), "ab");  // too long: dropped with its signs
}

// A translation line of zorvex.ini: faces trimmed, sizes in tenths of a
// point; a line missing a part gives nothing.
TEST(StartOptions, FontTranslationLines) {
  struct Case {
    const char* line;
    bool ok;
    const char* face;
    int32_t size;
    const char* new_face;
    int32_t new_size;
  };
  const Case cases[] = {
      {"Courier,10=courier new,12", true, "Courier", 100, "courier new", 120},
      {"  MS Sans Serif , 8 =  helvetica , 9.5 ", true, "MS Sans Serif", 80, "helvetica", 95},
      {"Tms,0=times,0", true, "Tms", 0, "times", 0},
      {"Tms,x=times,12", true, "Tms", 0, "times", 120},
      {"Courier=courier,12", false, "", 0, "", 0},
      {"Courier,10 courier,12", false, "", 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FontTranslation t;
    ASSERT_EQ(startup_font_translation(c.line, &t), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(t.face, c.face);
    EXPECT_EQ(t.size, c.size);
    EXPECT_EQ(t.new_face, c.new_face);
    EXPECT_EQ(t.new_size, c.new_size);
  }
  FontTranslation t;
  ASSERT_TRUE(startup_font_translation(std::string(150, 'f') + ",10=g,10", &t));
  EXPECT_EQ(t.face.size(), 99u);
}

// Save in place and the region lock reach the settings the text store and
// the file layer read; an option not given leaves them.
TEST(StartOptions, TheFileOptionsReachTheirSettings) {
  texttest::FreshTextState text;  // the save settings the options set
  TextState& ts = text.state();   // and, in its base record, the region lock
  struct Case {
    const char* line;
    bool in_place;
    uint8_t no_lock;
  };
  const Case cases[] = {
      {"+sb +sul", true, 0}, {"-sul", true, 1}, {"-sb", false, 1}, {"-sub +sul", true, 0}, {"a.txt", true, 0},
  };
  ts.save.in_place = false;
  ts.base.open.no_lock = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    StartOptions o;
    startup_parse_options(c.line, &o);
    startup_apply_file_options(ts, o);
    EXPECT_EQ(ts.save.in_place, c.in_place);
    EXPECT_EQ(ts.base.open.no_lock, c.no_lock);
  }
}

// ---- the real program ----------------------------------------------------------

// The exit code of a run; kStillRunning when the editor had started (its
// frame shown and idle with no box over it) and was ended by the test;
// kNoOutcome when it did neither within the bound (a failure is added).
inline constexpr int kStillRunning = 1000;
inline constexpr int kNoOutcome = 1001;

// Generous for a sanitized build on a loaded machine; only a fault waits it out.
constexpr std::chrono::seconds kRunBound{90};

struct ChildRun {
  int code = -1;
  std::string out, err;
  bool answered = false;  // it ended only after Return answered a box on the screen
};

// The editor's windows vanish under the walk when it ends.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// The editor's top-level windows shown on the server: its frame, and a box
// (a window it made transient for the frame) when one is up.
struct EditorScreen {
  Window frame = 0, box = 0;
};

EditorScreen editor_screen(Display* d) {
  EditorScreen s;
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return s;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable) continue;
    XClassHint hint{};
    if (!XGetClassHint(d, kids[i], &hint)) continue;
    const bool ours = hint.res_class && std::string(hint.res_class) == "Halvorn";
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    if (!ours) continue;
    Window owner = 0;
    if (XGetTransientForHint(d, kids[i], &owner) && owner)
      s.box = kids[i];
    else if (!s.frame)
      s.frame = kids[i];
  }
  if (kids) XFree(kids);
  return s;
}

// Runs the editor in dir with HOME there and a PATH that holds no state
// file, so only what the test put in place is found; on `display` (none
// when empty), which is `server`'s when the test watches the screen.
ChildRun run_zorvex(const std::string& dir, std::vector<std::string> args, const std::string& program,
                    const std::string& display, xtest::XvfbServer* server = nullptr) {
  const std::string out = dir + "/.out", err = dir + "/.err";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    setenv("HOME", dir.c_str(), 1);
    setenv("PATH", "/usr/bin:/bin", 1);
    unsetenv("ZORVEX");
    unsetenv("ZORVEXCONFIG");
    unsetenv("ZORVEXPATH");
    if (display.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // A start-up that fails on the screen shows a box and ends once Return
  // answers it; one that fails before the screen ends by itself; one that
  // works shows its frame and goes idle with no box over it.
  using Clock = std::chrono::steady_clock;
  Display* xd = server ? server->display() : nullptr;
  const XErrorHandler old_handler = xd ? XSetErrorHandler(ignore_x_errors) : nullptr;
  int status = 0;
  bool ended = false, started = false, pressed = false;
  const auto until = Clock::now() + kRunBound;
  auto next_press = Clock::now();
  std::string seen = "nothing shown";
  for (;;) {
    if ((ended = waitpid(pid, &status, WNOHANG) == pid) || Clock::now() >= until) break;
    if (xd) {
      const EditorScreen s = editor_screen(xd);
      if (s.box) {
        seen = "a box shown";
        // Retyped while the box stays: a key may land before it has the focus.
        if (Clock::now() >= next_press && server->focus(s.box) && server->keys({"Return"})) pressed = true;
        if (pressed) next_press = Clock::now() + std::chrono::milliseconds(500);
      } else if (s.frame) {
        seen = "the frame shown, never idle";
        // Idle with no box over it: the editor waits for input only once its
        // start-up macros have run, or under a box, which answers the sync
        // too: so the screen is read again after it.
        if (server->sync(s.frame, std::chrono::seconds(1)) && !editor_screen(xd).box) {
          started = !(ended = waitpid(pid, &status, WNOHANG) == pid);
          break;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (xd) {
    XSync(xd, False);
    XSetErrorHandler(old_handler);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ChildRun r;
  r.code = ended ? (WIFEXITED(status) ? WEXITSTATUS(status) : -1) : started ? kStillRunning : kNoOutcome;
  r.answered = ended && pressed;
  r.out = slurp(out);
  r.err = slurp(err);
  if (r.code == kNoOutcome)
    ADD_FAILURE() << "zorvex neither ended nor started within " << kRunBound.count() << " s (" << seen << "); stderr:\n"
                  << r.err;
  return r;
}

class StartupProgram : public ::testing::Test {
 protected:
  // A copy of the program in a directory of its own, so the state file the
  // build puts beside the real one is not found.
  void SetUp() override {
    program_ = dir_ / "bin/zorvex";
    ASSERT_EQ(0, system(("mkdir -p '" + dir_.path() + "/bin' && cp '" + std::string(ZVX_BINARY_DIR) + "/app/zorvex' '" +
                         program_ + "'")
                            .c_str()));
    state_ = slurp(std::string(ZVX_BINARY_DIR) + "/app/zorvex.stu");
    ASSERT_GT(state_.size(), 100u);
    std::string why;
    server_ = xtest::XvfbServer::start({}, &why);
    ASSERT_TRUE(server_) << why;
  }
  void put(const std::string& name, const std::string& bytes) {
    ::mkdir((dir_ / ".zorvex").c_str(), 0700);
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  ChildRun run(std::vector<std::string> args = {}) {
    return run_zorvex(dir_.path(), std::move(args), program_, server_->display_name(), server_.get());
  }
  ChildRun run_without_display() { return run_zorvex(dir_.path(), {}, program_, ""); }
  std::unique_ptr<xtest::XvfbServer> server_;
  zvxtest::TempDir dir_{"zvx-startup"};
  std::string program_, state_;
};

// What editors that ended half-way through a save left: at start-up the
// editor keeps the complete new text beside the file it opens as a
// recovery copy and removes a partial file, naming both; --recover does the
// same in a directory and below it, and ends.
TEST_F(StartupProgram, LeftoversOfEditorsThatEndedAreKeptOrRemoved) {
  ASSERT_EQ(0, system(("mkdir -p '" + dir_.path() + "/sub' '" + dir_.path() + "/other/deep'").c_str()));
  put("sub/f", "the file\n");
  put("sub/f.$n424242", "the new text of f\n");
  put("sub/$s424243", "half of a");
  ChildRun r = run_zorvex(dir_.path(), {"sub/f"}, program_, "");
  EXPECT_EQ(slurp(dir_ / "sub/f.recovered"), "the new text of f\n") << r.err;
  EXPECT_EQ(slurp(dir_ / "sub/f"), "the file\n");
  EXPECT_NE(0, access((dir_ / "sub/f.$n424242").c_str(), F_OK));
  EXPECT_NE(0, access((dir_ / "sub/$s424243").c_str(), F_OK));
  EXPECT_NE(r.err.find("is kept as " + (dir_ / "sub/f.recovered")), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("removed " + (dir_ / "sub/$s424243")), std::string::npos) << r.err;

  put("other/deep/x.c.$s77", "the old text of x.c\n");
  put("other/$zvx.78", "spilled pages");
  put("other/x.c.$sX", "no number: not ours");
  r = run_zorvex(dir_.path(), {"--recover", dir_ / "other"}, program_, "");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(slurp(dir_ / "other/deep/x.c.recovered"), "the old text of x.c\n");
  EXPECT_NE(0, access((dir_ / "other/$zvx.78").c_str(), F_OK));
  EXPECT_EQ(slurp(dir_ / "other/x.c.$sX"), "no number: not ours");
  EXPECT_NE(r.out.find("is kept as " + (dir_ / "other/deep/x.c.recovered")), std::string::npos) << r.out;
  // Again: nothing more to sweep, and the copy kept is listed, not removed.
  r = run_zorvex(dir_.path(), {"--recover", dir_ / "other"}, program_, "");
  EXPECT_NE(r.out.find((dir_ / "other/deep/x.c.recovered") + " is a recovery copy of " + (dir_ / "other/deep/x.c") +
                       ", written "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("the file is gone"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("nothing left over"), std::string::npos) << r.out;
  EXPECT_EQ(slurp(dir_ / "other/deep/x.c.recovered"), "the old text of x.c\n");
  ASSERT_EQ(0, system(("mkdir -p '" + dir_.path() + "/empty'").c_str()));
  r = run_zorvex(dir_.path(), {"--recover", dir_ / "empty"}, program_, "");
  EXPECT_NE(r.out.find("nothing left over"), std::string::npos) << r.out;
}

TEST_F(StartupProgram, UnusableStateFilesEndWithTheirMessage) {
  const std::string old_message =
      "If '" + (dir_ / ".zorvex/zorvex.stu") + "' is an old local state file, erase it and try again.";
  std::string old_version = state_;
  old_version[0] = static_cast<char>(old_version[0] + 1);  // version 16002
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file at all
    std::string message;
  };
  const Case cases[] = {
      {"missing", "", "Macro file zorvex.stu not found"},
      {"old version", old_version, old_message},
      {"truncated", state_.substr(0, state_.size() / 2), old_message},
      {"not a state file", "#!/bin/sh\necho hello\n", old_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink((dir_ / ".zorvex/zorvex.stu").c_str());
    if (!c.bytes.empty()) put(".zorvex/zorvex.stu", c.bytes);
    const ChildRun r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.answered) << "the message waits in a box on the screen";
  }
  // Whatever else stands there is no state file either: a FIFO is not
  // waited on (the frame would stay grey for good), /dev/zero not read.
  // What is not a file at all is said to be so: erasing it as an old state
  // file is no advice for a directory or a device.
  for (const zvxtest::SpecialCase& c : zvxtest::kSpecialFiles) {
    SCOPED_TRACE(c.name);
    zvxtest::make_special(dir_ / ".zorvex/zorvex.stu", c.kind);
    const ChildRun r = run();
    EXPECT_EQ(r.code, 1);
    const bool regular = c.kind == zvxtest::Special::Garbage || c.kind == zvxtest::Special::Empty;
    const std::string want = regular ? old_message : (dir_ / ".zorvex/zorvex.stu") + ": Not a regular file";
    EXPECT_NE(r.err.find(want), std::string::npos) << r.err;
    EXPECT_TRUE(r.answered) << "the message waits in a box on the screen";
  }
}

// A state file or module with one header byte changed is damage, never a
// lack of memory: the box names the file and what is wrong with it, and
// the state file's message says to erase it.
TEST_F(StartupProgram, DamagedStateFilesAndModulesAreNamedWithWhatIsWrong) {
  const std::string module = slurp(std::string(ZVX_BINARY_DIR) + "/macros/default.ex");
  ASSERT_GT(module.size(), 100u);
  const auto changed = [](std::string bytes, size_t at, char value) {
    bytes[at] = value;
    return bytes;
  };
  const std::string stu = dir_ / ".zorvex/zorvex.stu", ex = dir_ / "bad.ex";
  const auto advice = [](const std::string& file) {
    return "If '" + file + "' is an old local state file, erase it and try again.";
  };
  struct Case {
    const char* name;
    std::string file, bytes;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"a state file's record type",
       stu,
       changed(state_, 3, 17),
       {},
       stu + ": record 1 at byte 0 has the unknown type 17. " + advice(stu)},
      {"a state file's record length",
       stu,
       changed(state_, 7, 0x40),
       {},
       stu + ": record 1 at byte 0 is cut short: its length (1073741836 bytes) runs past the end of the file. " +
           advice(stu)},
      {"a module's record type",
       ex,
       changed(module, 3, 5),
       {"-x", ex},
       ex + ": record 1 at byte 0 has the unknown type 5. " + advice(ex)},
      {"a module's version",
       ex,
       changed(module, 1, 0),
       {"-x", ex},
       ex + ": record 1 at byte 0 has the version 129, not 16001. " + advice(ex)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(stu.c_str());
    unlink(ex.c_str());
    if (c.file == stu) put(".zorvex/zorvex.stu", c.bytes);
    if (c.file == ex) put("bad.ex", c.bytes);
    const ChildRun r = run(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Interpreter out of memory"), std::string::npos) << r.err;
    EXPECT_TRUE(r.answered) << "the message waits in a box on the screen";
  }
}

// The user's zorvex.ini as something else than a file of settings:
// start-up says so in one line and goes on without it, up to the
// end of the road without a display (no abort, no wait on a FIFO, no
// endless read of /dev/zero).
TEST_F(StartupProgram, ZorvexIniThatIsNoFileOfSettingsIsIgnoredWithALine) {
  put("bin/zorvex.stu", state_);
  for (const zvxtest::SpecialCase& c : zvxtest::kSpecialFiles) {
    SCOPED_TRACE(c.name);
    ::mkdir((dir_ / ".zorvex").c_str(), 0700);
    zvxtest::make_special(dir_ / ".zorvex/zorvex.ini", c.kind);
    const ChildRun r = run_without_display();
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("no X display"), std::string::npos) << r.err;
    const std::string said = dir_ / ".zorvex/zorvex.ini";
    switch (c.kind) {
      case zvxtest::Special::Garbage:
        EXPECT_NE(r.err.find(said + " is too large: ignored\n"), std::string::npos) << r.err;
        break;
      case zvxtest::Special::Empty:
        EXPECT_EQ(r.err.find("ignored"), std::string::npos) << r.err;
        break;
      default:
        EXPECT_NE(r.err.find(said + " is not a regular file: ignored\n"), std::string::npos) << r.err;
    }
  }
  zvxtest::remove_tree(dir_ / ".zorvex/zorvex.ini");
}

// Reading zorvex.ini is linear in its size: 80,000 "environment" lines (a
// start-up of many seconds while each line cost a pass over the ones
// before) take a fraction of a second. The last line is applied: it names
// a state file that is not there.
TEST_F(StartupProgram, ManyEnvironmentLinesAreReadInLinearTime) {
  put("bin/zorvex.stu", state_);
  auto write_ini = [&](int lines) {
    std::string ini = "[environment]\n";
    for (int i = 0; i < lines; ++i) ini += "ZVXVAR" + std::to_string(i) + "=value of " + std::to_string(i) + "\n";
    ini += "ZORVEX=-x nothere.stu\n";
    put(".zorvex/zorvex.ini", ini);
  };
  // The editor's own processor time for a start-up up to the display.
  // Time is not the measure of a loaded machine alone: on a virtual machine
  // whose neighbours are busy the same work takes more processor time too.
  auto start_up_cpu = [&](int lines) {
    write_ini(lines);
    auto children_cpu = [] {
      rusage u{};
      getrusage(RUSAGE_CHILDREN, &u);
      return std::chrono::seconds(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
             std::chrono::microseconds(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    };
    const auto begin = children_cpu();
    const ChildRun quick = run_without_display();
    EXPECT_EQ(quick.code, 1) << quick.err;
    EXPECT_NE(quick.err.find("no X display"), std::string::npos) << quick.err;
    return children_cpu() - begin;
  };
  const auto small = start_up_cpu(10000);
  const auto large = start_up_cpu(80000);
  // Eight times the lines: a reader in linear time takes less than eight
  // times as long (the rest of the start-up is the same), one in quadratic
  // time up to 64 times. Either a quick start or the ratio passes, so that a
  // loaded machine slowing one run more than the other fails neither alone.
  EXPECT_TRUE(large < std::chrono::seconds(3) || large < small * 16)
      << "10000 lines: " << std::chrono::duration<double>(small).count()
      << " s, 80000 lines: " << std::chrono::duration<double>(large).count() << " s";
  const ChildRun r = run();
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Macro file nothere.stu not found"), std::string::npos) << r.err;
  unlink((dir_ / ".zorvex/zorvex.ini").c_str());
}

TEST_F(StartupProgram, DashXNamesTheStateFileWithoutSearch) {
  put(".zorvex/zorvex.stu", state_);  // would be found, but -x names another
  const ChildRun missing = run({"-x", "nothere.stu"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(missing.answered);
  EXPECT_NE(missing.err.find("Macro file nothere.stu not found"), std::string::npos) << missing.err;
  put("boot.stu", state_);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-x", "boot.stu"}, {"-xboot.stu"}}) {
    const ChildRun r = run(args);
    EXPECT_EQ(r.code, kStillRunning) << r.err;
    EXPECT_EQ(r.err.find("not found"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("erase it"), std::string::npos) << r.err;
  }
}

// A start-up that fails once the display is open still gives the desktop
// back the keymap the editor filled in (an empty keycode of Xvfb's that it
// gives Prior).
TEST_F(StartupProgram, AStartThatFailsOnTheScreenGivesTheKeymapBack) {
  Display* d = server_->display();
  auto first_keysym = [&](int keycode) {
    int per = 0;
    KeySym* row = XGetKeyboardMapping(d, static_cast<KeyCode>(keycode), 1, &per);
    const KeySym k = row && per > 0 ? row[0] : NoSymbol;
    if (row) XFree(row);
    return k;
  };
  ASSERT_EQ(first_keysym(149), static_cast<KeySym>(NoSymbol));
  const ChildRun r = run({"-x", "nothere.stu"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.answered) << "the failure was said in a box";
  EXPECT_EQ(first_keysym(149), static_cast<KeySym>(NoSymbol)) << "the rewrite stayed after the editor left";
}

TEST_F(StartupProgram, TheDefaultStateBesideTheProgramIsFound) {
  put("bin/zorvex.stu", state_);
  const ChildRun r = run();
  EXPECT_EQ(r.code, kStillRunning) << r.err;
  EXPECT_EQ(r.err.find("Macro file"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("erase it"), std::string::npos) << r.err;
}

TEST_F(StartupProgram, CommandLineLimitIs225Characters) {
  put(".zorvex/zorvex.stu", state_);
  // Each argument joins after one blank: one of 224 characters makes 225.
  const ChildRun fits = run({std::string(224, 'a')});
  EXPECT_EQ(fits.code, kStillRunning) << fits.err;
  EXPECT_EQ(fits.out.find("Command line too long"), std::string::npos);
  const ChildRun too_long = run({std::string(225, 'a')});
  EXPECT_EQ(too_long.code, 1);
  EXPECT_EQ(too_long.out, "Command line too long.  Place wild card filespecs in double quotes.\n");
}

// The usage names every environment variable the editor reads, and so does
// the README; -sc is said to come before -x.
TEST_F(StartupProgram, HelpPrintsTheUsageAndEndsWithoutAWindow) {
  const ChildRun r = run_zorvex(dir_.path(), {"--help"}, program_, "");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("usage: zorvex", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("-x FILE"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("before -x FILE"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  const std::string source = ZVX_TEST_DATA_DIR;
  const std::string readme = slurp(source.substr(0, source.rfind("/tests")) + "/README.md");
  ASSERT_FALSE(readme.empty());
  for (const char* var :
       {"ZORVEX ", "ZORVEXCONFIG", "ZORVEXPATH", "ZORVEXEXT", "ZORVEXBACKUP", "ZORVEXRESTORE", "ZORVEXXTERM",
        "ZORVEXDIALOGFONT", "ZXDEFFONTSIZE", "ZORVEXUSETAKEFOCUS", "ZORVEXUSEXRESOURCE", "ZORVEXLANG", "SHELL", "TMP ",
        "TMPDIR", "HOME", "DISPLAY", "ZVX_HEAP_STRESS"}) {
    EXPECT_NE(r.out.find(var), std::string::npos) << var << " in --help";
    const std::string name = std::string(var).substr(0, std::string(var).find(' '));
    EXPECT_NE(readme.find("`" + name + "`"), std::string::npos) << name << " in README.md";
  }
}

TEST_F(StartupProgram, WithoutADisplayItSaysSoInOneLineAndEnds) {
  put("bin/zorvex.stu", state_);
  const ChildRun r = run_without_display();
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("display"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  // A display named but not there: its one line, and the same code.
  const ChildRun gone = run_zorvex(dir_.path(), {}, program_, ":4093");
  EXPECT_EQ(gone.code, 1);
  EXPECT_EQ(gone.out, "Zorvex: Can't open connection to X.\n");
}

}  // namespace
