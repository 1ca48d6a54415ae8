// A process buffer typed into with real keys: the shell, or a program, gets
// each line as the user corrected it, its output lands in the buffer, and
// the interrupt reaches the running command.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

#include "winsys/xlib.h"

#include <X11/Xutil.h>

namespace {

using editor_x::eventually;
using editor_x::slurp;

// ---- process buffers, typed into ------------------------------------------

class ProcessBufferX : public editor_x::EditorXFixture {
 protected:
  ProcessBufferX() : EditorXFixture("zvx-procbuf") {}

  // The editor on an empty buffer without a file (or on `files`), with
  // `shell` for the process buffer, the prompt `prompt` and `env` besides:
  // the path of the file `name`, which the buffer is saved as (saved_holds).
  // A buffer with a file of its own would send the process to a new buffer.
  std::string start_on(const std::string& name, const std::string& shell = "/bin/sh", const std::string& prompt = "$ ",
                       const std::vector<std::string>& env = {}, const std::vector<std::string>& files = {}) {
    const std::string path = dir_ / name;
    std::vector<std::string> all{"HOME=" + dir_.path(), "SHELL=" + shell, "PS1=" + prompt, "ENV"};
    all.insert(all.end(), env.begin(), env.end());
    std::vector<std::string> argv{program_};
    argv.insert(argv.end(), files.begin(), files.end());
    editor_ = server_->spawn(argv, all);
    EXPECT_TRUE(editor_);
    if (!editor_) return path;
    frame_ = server_->wait_for_class("Halvorn");
    EXPECT_NE(frame_, 0u) << "no frame";
    EXPECT_TRUE(eventually([&] { return (pane_ = find_pane()) != 0; })) << "no editor window";
    EXPECT_TRUE(server_->focus(frame_));
    EXPECT_TRUE(synced()) << "the editor did not come to rest";
    return path;
  }
  bool command(const std::string& line) { return click_command_line() && type(line) && keys({"Return"}); }
  // A line typed into the buffer and ended with Enter.
  bool line(const std::string& text) { return type(text) && keys({"Return"}); }
  // Saves (F2; the first time Save As `path`) until the file holds `text`:
  // the output comes in its own time. Each save is read once the editor has
  // made it and come to rest: saves sent faster than a loaded editor makes
  // them would keep its input queue full, and the process output is read
  // only when no input waits.
  bool saved_holds(const std::string& path, const std::string& text) {
    if (saved_as_ != path) {
      if (!command("save-as " + path) || !server_->focus(frame_)) return false;
      saved_as_ = path;
    }
    return eventually([&] { return keys({"F2"}) && synced() && slurp(path).find(text) != std::string::npos; },
                      std::chrono::seconds(20), std::chrono::milliseconds(250));
  }
  std::string saved_as_;  // the file the buffer was saved as
  // "exit" typed to the shell, which ends.
  bool exit_shell(const std::string& path) { return line("exit") && saved_holds(path, "Exited"); }
  // F3 ends the editor, which exits with 0.
  void quit() {
    ASSERT_TRUE(keys({"F3"}));
    EXPECT_EQ(exit_status(), 0);
  }
};

// A line typed after the shell's prompt is the shell's input: the command
// runs, and "exit" ends the shell.
TEST_F(ProcessBufferX, ALineTypedAfterThePromptReachesTheShell) {
  const std::string path = start_on("shell.txt"), out = dir_ / "out.txt";
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(line("top"));
  ASSERT_TRUE(keys({"Up"}));
  ASSERT_TRUE(command("process-buffer"));
  ASSERT_TRUE(saved_holds(path, "\n$")) << slurp(path);
  ASSERT_TRUE(line("echo hi > " + out));
  ASSERT_TRUE(eventually([&] { return slurp(out) == "hi\n"; })) << "the typed line ran: " << slurp(path);
  ASSERT_TRUE(line("echo $((6*7))"));
  ASSERT_TRUE(saved_holds(path, "\n42\n")) << slurp(path);
  ASSERT_TRUE(exit_shell(path)) << "exit ended the shell: " << slurp(path);
  EXPECT_NE(slurp(path).find("top"), std::string::npos) << "the text at the cursor stays: " << slurp(path);
  quit();
}

// Typing, rubbing out and typing again after the prompt: the process gets
// the line as it stands at Enter, and the prompt itself is not input.
TEST_F(ProcessBufferX, TheLineAsCorrectedIsTheInput) {
  const std::string path = start_on("cat.txt");
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(command("process-buffer sed -u s/^/got:/"));
  ASSERT_TRUE(type("abx"));
  ASSERT_TRUE(keys({"BackSpace"}));
  ASSERT_TRUE(line("c"));
  ASSERT_TRUE(saved_holds(path, "got:abc\n")) << slurp(path);
  ASSERT_TRUE(line("second"));
  ASSERT_TRUE(saved_holds(path, "got:second\n")) << slurp(path);
  EXPECT_EQ(slurp(path).find("got:got"), std::string::npos) << "output is never sent back: " << slurp(path);
  quit();
}

// A command with the shell's syntax means what it means to the shell.
TEST_F(ProcessBufferX, ACommandWithShellSyntaxRunsThroughTheShell) {
  const std::string path = start_on("piped.txt");
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(command("process-buffer echo 'one two' \"$HOME\" | tr a-z A-Z"));
  std::string home = dir_.path();
  for (char& c : home) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(saved_holds(path, "ONE TWO " + home + "\n")) << slurp(path);
  ASSERT_TRUE(saved_holds(path, "Exited"));
  quit();
}

// Output longer than the window scrolls it: the cursor follows the output
// at the mark and the window shows the last lines, with no key pressed.
TEST_F(ProcessBufferX, TheWindowFollowsTheOutput) {
  const std::string path = start_on("long.txt");
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(command("process-buffer seq 1 300"));
  // Rows of the editor window with text on them, the status lines aside.
  auto rows_with_ink = [&] {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d_, pane_, &a)) return -1;
    int rows = 0;
    for (int y = 0; y + editor_x::kLineH <= a.height; y += editor_x::kLineH)
      rows += ink_in(pane_, 0, y, std::min(a.width, 200), y + editor_x::kLineH) > 4;
    return rows;
  };
  EXPECT_TRUE(eventually([&] { return rows_with_ink() >= 10; })) << "rows with text: " << rows_with_ink();
  ASSERT_TRUE(saved_holds(path, "300\n")) << slurp(path);
  quit();
}

// Times `what` occurs in `text`.
size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The shell's process for the process buffer, whichever the user's shell.
class ProcessBufferShellX : public ProcessBufferX, public ::testing::WithParamInterface<const char*> {
 protected:
  // The prompt "zvx>" (bash takes it from ~/.bashrc, which comes after the
  // system's own).
  std::string start_with_shell(const std::string& name) {
    std::ofstream(dir_ / ".bashrc") << "PS1='zvx>'\n";
    return start_on(name, GetParam(), "zvx>");
  }
};

// A command typed in the window of a file runs in a new buffer of its own:
// the file's buffer gets none of its output (a save writes the file's text
// and the one edit made to it), and the process buffer holds the output
// alone.
TEST_F(ProcessBufferX, ACommandTypedOverAFileRunsInANewBuffer) {
  const std::string makefile = dir_ / "Makefile", original = "all:\n\techo made\n";
  std::ofstream(makefile) << original;
  const std::string log = start_on("run.log", "/bin/sh", "$ ", {}, {makefile});
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(keys({"Down", "End"}));
  ASSERT_TRUE(command("process-buffer echo out-line"));
  ASSERT_TRUE(saved_holds(log, "Exited\n")) << slurp(log);
  // The mark's own empty line ends the buffer.
  EXPECT_EQ(slurp(log), "out-line\nExited\n\n") << "the output alone, in a buffer of its own";
  // Back to the Makefile's window: the cursor where it was, the text too.
  ASSERT_TRUE(keys({"F6"}));
  ASSERT_TRUE(type("X"));
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(eventually([&] { return slurp(makefile) != original; })) << slurp(makefile);
  EXPECT_EQ(slurp(makefile), "all:\n\techo madeX\n");
  quit();
}

// A process buffer's programs write in a character set the display draws:
// under a UTF-8 locale (in LC_ALL or in LANG) the child's character type is
// one of plain bytes, so gcc quotes a name with plain quotes, not with the
// three bytes of a UTF-8 quote; ZORVEXLANG names the child's locale
// instead when the user sets it.
TEST_F(ProcessBufferX, TheChildWritesACharacterSetTheDisplayDraws) {
  const std::string source = dir_ / "bad.c";
  std::ofstream(source) << "int main(void) { return undeclared_name; }\n";
  struct Case {
    std::vector<std::string> env;
    const char* charmap;  // `locale charmap` in the child
    const char* quoted;   // gcc's quoted name
  };
  const Case cases[] = {
      {{"LC_ALL=C.UTF-8", "LANG=C.UTF-8", "LC_CTYPE=C.UTF-8"}, "ANSI_X3.4-1968", "'undeclared_name'"},
      {{"LANG=C.UTF-8", "LC_ALL", "LC_CTYPE"}, "ANSI_X3.4-1968", "'undeclared_name'"},
      {{"LC_ALL=C.UTF-8", "ZORVEXLANG=C.UTF-8"}, "UTF-8", "\xE2\x80\x98undeclared_name\xE2\x80\x99"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env.front() + " " + c.env.back());
    const std::string path = start_on("locale" + std::to_string(++n) + ".log", "/bin/sh", "$ ", c.env);
    ASSERT_TRUE(editor_ && frame_ && pane_) << "the editor started";
    ASSERT_TRUE(command("process-buffer locale charmap; gcc -fsyntax-only '" + source + "'"));
    ASSERT_TRUE(saved_holds(path, "Exited\n")) << slurp(path);
    const std::string text = slurp(path);
    EXPECT_EQ(text.substr(0, text.find('\n')), c.charmap) << text;
    EXPECT_NE(text.find(c.quoted), std::string::npos) << text;
    quit();
    editor_.reset();
  }
}

// Python takes the C locale for UTF-8 and writes that, whatever the child's
// character type: a process buffer's python3 is told Latin-1 instead, so
// "caf\u00e9" shows as the one byte the display draws, and a character
// Latin-1 lacks as '?'. The user's own PYTHONIOENCODING, or a ZORVEXLANG of
// UTF-8, keeps UTF-8.
TEST_F(ProcessBufferX, PythonWritesLatin1UnlessTheUserAsksForUtf8) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3 here";
  struct Case {
    std::vector<std::string> env;
    const char* written;  // what print("caf\u00e9 \u20ac") gives
  };
  const Case cases[] = {
      {{"LANG", "LC_ALL", "LC_CTYPE", "PYTHONIOENCODING"}, "caf\xE9 ?"},
      {{"LANG=C.UTF-8", "LC_ALL", "LC_CTYPE", "PYTHONIOENCODING"}, "caf\xE9 ?"},
      {{"LANG", "LC_ALL", "LC_CTYPE", "PYTHONIOENCODING=utf-8"}, "caf\xC3\xA9 \xE2\x82\xAC"},
      {{"LANG", "LC_ALL", "LC_CTYPE", "PYTHONIOENCODING", "ZORVEXLANG=C.UTF-8"}, "caf\xC3\xA9 \xE2\x82\xAC"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env[0] + " " + c.env[3] + (c.env.size() > 4 ? " " + c.env[4] : ""));
    std::vector<std::string> env = c.env;
    env.push_back("PATH=/usr/bin:/bin");
    const std::string path = start_on("python" + std::to_string(++n) + ".log", "/bin/sh", "$ ", env);
    ASSERT_TRUE(editor_ && frame_ && pane_) << "the editor started";
    ASSERT_TRUE(command("process-buffer python3 -c 'print(\"caf\\u00e9 \\u20ac\")'"));
    ASSERT_TRUE(saved_holds(path, "Exited")) << slurp(path);
    const std::string text = slurp(path);
    EXPECT_NE(text.find(std::string(c.written) + "\n"), std::string::npos) << text;
    quit();
    editor_.reset();
  }
}

// A line typed once shows once: the shell neither echoes it back nor warns
// that it has no terminal for job control.
TEST_P(ProcessBufferShellX, ALineTypedOnceShowsOnce) {
  const std::string listed = dir_ / "listed";
  ASSERT_EQ(::mkdir(listed.c_str(), 0700), 0);
  std::ofstream(listed + "/alpha-file") << "";
  const std::string path = start_with_shell("shell.txt");
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(command("process-buffer"));
  ASSERT_TRUE(saved_holds(path, "zvx>")) << slurp(path);
  ASSERT_TRUE(line("ls " + listed));
  ASSERT_TRUE(saved_holds(path, "alpha-file\nzvx>")) << slurp(path);
  const std::string text = slurp(path);
  EXPECT_EQ(occurrences(text, "ls " + listed), 1u) << text;
  EXPECT_EQ(occurrences(text, "alpha-file"), 1u) << text;
  EXPECT_EQ(text.find("job control"), std::string::npos) << text;
  EXPECT_EQ(text.find("ioctl"), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << "no carriage returns: " << text;
  ASSERT_TRUE(exit_shell(path));
  quit();
}

// The running command and its children end on the interrupt key, on
// process_interrupt typed in the command line and on Tools > Interrupt
// Process; "^C" says so in the buffer and the shell goes on taking lines.
TEST_P(ProcessBufferShellX, TheRunningCommandIsInterrupted) {
  const std::string path = start_with_shell("int.txt");
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(command("process-buffer"));
  ASSERT_TRUE(saved_holds(path, "zvx>")) << slurp(path);
  // A process's command line; empty once it has gone (a read of a process
  // that ended fails, which a stream would throw for).
  auto cmdline = [](const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buf[256];
    ssize_t got;
    while ((got = ::read(fd, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(got));
    ::close(fd);
    return got < 0 ? std::string() : bytes;
  };
  // Processes whose command line is `sleep <seconds>`.
  auto sleeping = [&](const std::string& seconds) {
    int n = 0;
    const std::string want = std::string("sleep") + '\0' + seconds + '\0';
    if (DIR* d = ::opendir("/proc")) {
      while (const dirent* e = ::readdir(d))
        if (std::isdigit(static_cast<unsigned char>(e->d_name[0])) &&
            cmdline(std::string("/proc/") + e->d_name + "/cmdline") == want)
          ++n;
      ::closedir(d);
    }
    return n;
  };
  // A mapped override-redirect window on the root: the Tools menu open.
  auto menu_open = [&] {
    for (Window w : children(DefaultRootWindow(d_))) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, w, &a) && a.override_redirect && a.map_state == IsViewable) return true;
    }
    return false;
  };
  // Lengths of sleep no other test process uses, so that tests running side
  // by side count only their own sleeps.
  const int base = 30000 + static_cast<int>(::getpid() % 10000) * 3;
  enum How { kKey, kTyped, kMenu };
  for (const How how : {kKey, kTyped, kMenu}) {
    SCOPED_TRACE(how == kKey ? "the key" : how == kTyped ? "typed in the command line" : "the menu");
    const std::string s = std::to_string(base + how);
    ASSERT_TRUE(server_->focus(frame_));
    ASSERT_TRUE(line("sleep " + s + " | sleep " + s));
    ASSERT_TRUE(eventually([&] { return sleeping(s) == 2; }, std::chrono::seconds(20))) << slurp(path);
    if (how == kTyped)
      ASSERT_TRUE(command("process_interrupt"));
    else if (how == kMenu)
      ASSERT_TRUE(keys({"alt+t"}) && eventually(menu_open) && keys({"i"}));
    else
      ASSERT_TRUE(keys({"ctrl+shift+c"}));
    EXPECT_TRUE(eventually([&] { return sleeping(s) == 0; }, std::chrono::seconds(20))) << "both ended";
    ASSERT_TRUE(server_->focus(frame_));
    ASSERT_TRUE(line("echo after-" + s));
    ASSERT_TRUE(saved_holds(path, "\nafter-" + s + "\n")) << "the shell goes on: " << slurp(path);
  }
  EXPECT_EQ(occurrences(slurp(path), "^C"), 3u) << slurp(path);
  ASSERT_TRUE(exit_shell(path));
  quit();
}

INSTANTIATE_TEST_SUITE_P(Shells, ProcessBufferShellX, ::testing::Values("/bin/bash", "/bin/dash"),
                         [](const auto& info) { return std::string(info.param).substr(5); });

// A program that is no shell gets each typed line once, and its answer to
// it comes as the line is done (a terminal, not a pipe it would buffer for).
TEST_F(ProcessBufferX, AProgramThatIsNoShellGetsEachLineOnce) {
  const std::string path = start_on("tr.txt");
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(command("process-buffer tr a-z A-Z"));
  ASSERT_TRUE(line("hello there"));
  ASSERT_TRUE(saved_holds(path, "HELLO THERE\n")) << slurp(path);
  const std::string text = slurp(path);
  EXPECT_EQ(occurrences(text, "hello there"), 1u) << text;
  EXPECT_EQ(occurrences(text, "HELLO THERE"), 1u) << text;
  quit();
}

// A line with the shell's syntax or a builtin goes to the shell as typed,
// and an unknown program gets the shell's message and its exit status; a
// bash run there is a dumb terminal's: TERM=dumb, its line editing off,
// and no escape sequence of its output reaches the buffer. One buffer takes
// each run in turn.
TEST_F(ProcessBufferX, ShellLinesAndADumbTerminal) {
  const std::string sub = dir_ / "sub dir";
  std::filesystem::create_directory(sub);
  std::ofstream(sub + "/marker-in-sub") << "";
  const std::string path = start_on("runs.txt");
  ASSERT_FALSE(HasFailure());
  struct Run {
    std::string line;      // typed after process-buffer
    const char* input;     // typed into the buffer once it runs, or null
    const char* expected;  // in the buffer after the run
  };
  const Run runs[] = {
      {"cd '" + sub + "' && ls", nullptr, "marker-in-sub\nExited\n"},
      {"read x; echo got$x", "abc", "gotabc\nExited\n"},
      {"nosuchprog-zvx", nullptr, "Exit status 127\nExited\n"},
  };
  int exited = 0;
  for (const Run& r : runs) {
    SCOPED_TRACE(r.line);
    ASSERT_TRUE(command("process-buffer " + r.line));
    if (r.input) {
      ASSERT_TRUE(line(r.input));
    }
    ASSERT_TRUE(saved_holds(path, r.expected)) << slurp(path);
    ASSERT_EQ(occurrences(slurp(path), "Exited"), static_cast<size_t>(++exited)) << slurp(path);
  }
  EXPECT_NE(slurp(path).find("nosuchprog-zvx: not found"), std::string::npos) << "the shell's message";

  // A line typed past the right margin of a text file's buffer reaches the
  // shell as one line: the word wrap would cut it into two commands.
  std::string words;
  for (int i = 10; i < 40; ++i) words += " w" + std::to_string(i);
  const std::string long_line = "echo long:" + words;
  ASSERT_TRUE(command("process-buffer bash"));
  for (const std::string& line :
       {std::string("[ -o emacs ] && e=ON || e=OFF"), std::string("echo editing=$e term=$TERM"),
        std::string("printf '\\033[31mred\\033[0m \\033]0;t\\007done\\n'"), long_line, std::string("exit 3")}) {
    ASSERT_TRUE(this->line(line));
  }
  ASSERT_TRUE(saved_holds(path, "Exit status 3\nExited\n")) << slurp(path);
  const std::string text = slurp(path);
  EXPECT_NE(text.find("editing=OFF term=dumb\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nred done\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nlong:" + words + "\n"), std::string::npos) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << "no escape reaches the buffer: " << text;
  quit();
}

}  // namespace
