// Random input through the shipped editor on a private X server: keys with
// modifiers, typed text, clicks, double and triple clicks, drags, the
// wheel and the menus, sent in bursts without waiting for the editor, as a
// fast typist and a restless mouse would. Built with the invariant checks
// (the sanitized build), the editor checks its structures after every
// command and ends on a fault; the test fails when it ends, when it stops
// answering, or when a file it saved differs from its buffer (read back
// through Ctrl+A and Ctrl+C). Each seed is printed; ZVX_SEED=<n> runs that
// one, and a failure prints the inputs that led to it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/check.h"
#include "tests/app/editor_x_fixture.h"

namespace {

using namespace std::chrono_literals;
using editor_x::eventually;
using editor_x::slurp;

// Inputs per seed, and how many go in one burst before the editor is asked
// whether it still answers.
constexpr int kInputs = 2500;
constexpr int kBurst = 25;
// The inputs a failure prints, the last ones before it.
constexpr int kInputsShown = 300;
// How long the sanitized editor may take to work off a burst.
constexpr auto kAnswerLimit = 60s;

const char* const kWords[] = {"int ",    "main", "(void)", "{",    "}",     ";",         "return 0;",
                              "/* ",     " */",  "// ",    "if (", "else ", "while",     "char *p",
                              "\"str\"", "'c'",  "the ",   "and ", "  ",    "x = y + 1;"};
// The names the input chains read as commands: typed text never is one.
const char* const kChainWords[] = {
    "key",     "keydown",     "keyup",      "type",       "mousemove", "mousemove_relative", "click", "mousedown",
    "mouseup", "windowfocus", "windowmove", "windowsize", "sleep",     "windowminimize"};

class Inputs {
 public:
  // Points fall in the frame (held by reference: a new editor makes a new
  // one) above `height`, where the bands below the windows begin.
  Inputs(uint32_t seed, const Window& frame, int width, int height)
      : rng_(seed), frame_(frame), w_(width), h_(height) {}

  // One input as a chain of the test's input commands.
  std::vector<std::string> next(bool* save) {
    *save = false;
    const int r = below(1000);
    if (r < 220) return type();
    if (r < 270) return key("Return");
    if (r < 285) return key(pick({"", "", "shift+"}) + "Tab");
    if (r < 335) return key(pick({"", "", "", "ctrl+"}) + "BackSpace");
    if (r < 365) return key(pick({"", "", "ctrl+", "shift+"}) + "Delete");
    if (r < 525)
      return key(pick({"", "", "", "", "", "shift+", "shift+", "shift+", "shift+", "ctrl+", "ctrl+", "ctrl+shift+",
                       "ctrl+shift+", "alt+", "alt+shift+"}) +
                 pick({"Left", "Right", "Up", "Down"}));
    if (r < 585)
      return key(pick({"", "", "", "", "shift+", "shift+", "ctrl+", "ctrl+", "ctrl+shift+"}) +
                 pick({"Home", "End", "Prior", "Next"}));
    if (r < 625) return key("ctrl+" + pick({"z", "y"}));
    if (r < 670) return key("ctrl+" + pick({"c", "x", "v"}));
    if (r < 678) return key("ctrl+a");
    if (r < 710) return function_key();
    if (r < 740) return key("Escape");
    if (r < 760) return menu();
    if (r < 772)
      return key(pick({"ctrl+", "ctrl+", "ctrl+shift+"}) +
                 pick({"b", "d", "e", "f", "g", "h", "j", "k", "l", "m", "n", "o", "r", "t", "u", "w"}));
    if (r < 778) return key("Insert");
    if (r < 828) return click(1, pick({1, 1, 1, 2, 3}), pick({"", "", "", "shift", "alt", "ctrl"}));
    if (r < 838) return click(pick({2, 3}), 1, "");
    if (r < 868) return drag(pick({"", "", "alt"}));
    if (r < 893) return click(pick({4, 5}), 1 + below(5), "");
    if (r < 901) {
      // Out of a prompt, a menu or a box first, so that the key saves.
      *save = true;
      return {"key", "--delay", "2", "Escape", "Escape", "Escape", "ctrl+s"};
    }
    return type();
  }

 private:
  int below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  template <typename T>
  T pick(std::initializer_list<T> from) {
    return *(from.begin() + below(static_cast<int>(from.size())));
  }
  std::string pick(std::initializer_list<const char*> from) { return pick<const char*>(from); }

  std::vector<std::string> key(const std::string& stroke) { return {"key", "--delay", "2", stroke}; }
  std::vector<std::string> type() {
    std::string t;
    if (below(10) < 3) {
      t = kWords[below(static_cast<int>(std::size(kWords)))];
    } else {
      for (int n = 1 + below(8); n > 0; --n) t += static_cast<char>(' ' + below(95));
    }
    for (const char* w : kChainWords)
      if (t == w) t += ';';
    return {"type", "--delay", "2", "--", t};
  }
  // F1 to F12 with or without a modifier; F3 and Alt+F4 end the editor.
  std::vector<std::string> function_key() {
    for (;;) {
      const std::string mod = pick({"", "", "", "", "shift+", "shift+", "ctrl+", "ctrl+", "alt+", "ctrl+shift+"});
      const int n = 1 + below(12);
      if ((n == 3 && mod.empty()) || (n == 4 && mod == "alt+")) continue;
      return key(mod + "F" + std::to_string(n));
    }
  }
  // A menu of the bar, a few moves in it, then Enter or Esc. The File and
  // Tools menus, and those Right and Left lead to, are only looked at: Exit
  // ends the editor and Print may reach a printer.
  std::vector<std::string> menu() {
    const std::string m = pick({"e", "s", "w", "h", "f", "t"});
    const bool choose = m != "f" && m != "t" && below(3) != 0;
    std::vector<std::string> out = {"key", "--delay", "2", "alt+" + m};
    for (int n = below(4); n > 0; --n)
      out.push_back(choose ? pick({"Down", "Down", "Up"}) : pick({"Down", "Down", "Up", "Right", "Left"}));
    out.push_back(choose ? "Return" : "Escape");
    return out;
  }
  std::vector<std::string> point() {
    return {"mousemove", "--window", std::to_string(frame_), std::to_string(below(w_)), std::to_string(below(h_))};
  }
  std::vector<std::string> click(int button, int count, const std::string& mod) {
    std::vector<std::string> out = point();
    if (!mod.empty()) out.insert(out.end(), {"keydown", "--delay", "2", mod});
    out.insert(out.end(), {"click", "--delay", "5", "--repeat", std::to_string(count), std::to_string(button)});
    if (!mod.empty()) out.insert(out.end(), {"keyup", "--delay", "2", mod});
    return out;
  }
  std::vector<std::string> drag(const std::string& mod) {
    std::vector<std::string> out = point();
    if (!mod.empty()) out.insert(out.end(), {"keydown", "--delay", "2", mod});
    out.insert(out.end(), {"mousedown", "1"});
    for (int n = 0; n < 3; ++n) {
      const std::vector<std::string> p = point();
      out.insert(out.end(), p.begin(), p.end());
    }
    out.insert(out.end(), {"mouseup", "1"});
    if (!mod.empty()) out.insert(out.end(), {"keyup", "--delay", "2", mod});
    return out;
  }

  std::mt19937 rng_;
  const Window& frame_;
  int w_, h_;
};

std::string joined(const std::vector<std::string>& chain) {
  std::string s;
  for (const std::string& a : chain) s += (s.empty() ? "" : " ") + a;
  return s;
}

// Where a file and the copy of its buffer part, with a few bytes of each
// from there: the sizes alone do not tell which side lost what.
std::string where_file_and_copy_differ(const std::string& file, const std::string& copy) {
  const size_t at =
      static_cast<size_t>(std::mismatch(file.begin(), file.end(), copy.begin(), copy.end()).first - file.begin());
  const auto excerpt = [at](const std::string& s) {
    std::string out;
    for (size_t i = at; i < s.size() && i < at + 40; ++i) {
      const unsigned char c = static_cast<unsigned char>(s[i]);
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += c >= ' ' && c < 0x7f && c != '\\' ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    return out;
  };
  return "; they part at byte " + std::to_string(at) + ": file \"" + excerpt(file) + "\", copy \"" + excerpt(copy) +
         "\"";
}

// The seeds run by default; ZVX_SEED replaces them with one.
std::vector<uint32_t> seeds() {
  if (const char* s = std::getenv("ZVX_SEED")) return {static_cast<uint32_t>(std::strtoul(s, nullptr, 10))};
  return {20261, 77003, 42};
}

class RandomInputX : public editor_x::EditorXFixture, public ::testing::WithParamInterface<size_t> {
 protected:
  RandomInputX() : EditorXFixture("zvx-random") {}

  // The editor on copies of a C source and a text, with its standard error
  // kept and no printer on its path.
  void start_editor() {
    const std::string empty_bin = dir_ / "bin";
    std::filesystem::create_directories(empty_bin);
    ++session_;
    errors_ = dir_ / ("stderr." + std::to_string(session_));
    xtest::SpawnOptions o;
    o.env = {"HOME=" + dir_.path(), "PATH=" + empty_bin};
    o.dir = work_;
    o.write_files = {{2, errors_}};
    editor_ = server_->spawn_with({program_, "code.c", "notes.txt"}, o);
    ASSERT_TRUE(editor_);
    frame_ = server_->wait_for_class("Halvorn");
    ASSERT_NE(frame_, 0u) << "no frame";
    ASSERT_TRUE(server_->focus(frame_));
    ASSERT_TRUE(server_->sync(frame_, kAnswerLimit)) << "the editor did not come to rest";
  }
  void write_files(std::mt19937& rng) {
    std::filesystem::create_directories(work_);
    std::string c = "#include <stdio.h>\n\n", t;
    for (int i = 0; i < 120; ++i) {
      c += "static int f" + std::to_string(i) + "(int a, char *s)\n{\n\tif (a > " + std::to_string(rng() % 100) +
           ")\n\t\treturn a * 2; /* doubled */\n\treturn s[0];\n}\n\n";
    }
    const char* const words[] = {"the",   "program",      "is",      "free",   "software", "you",
                                 "can",   "redistribute", "it",      "and/or", "modify",   "under",
                                 "terms", "of",           "General", "Public", "License"};
    for (int line = 0; line < 600; ++line) {
      for (int n = static_cast<int>(rng() % 12); n > 0; --n) t += std::string(words[rng() % std::size(words)]) + " ";
      t += "\n";
    }
    std::ofstream(work_ + "/code.c", std::ios::binary) << c;
    std::ofstream(work_ + "/notes.txt", std::ios::binary) << t;
  }

  // What xclip, another client, reads from the clipboard.
  std::optional<std::string> clipboard() {
    const std::string out = dir_ / "xclip.out";
    const std::string cmd =
        "DISPLAY=" + server_->display_name() + " timeout 20 xclip -o -selection clipboard > '" + out + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return std::nullopt;
    return slurp(out);
  }

  // After a save: the file of the buffer in front, when the title names one
  // of the work files and no change is unsaved, holds what Ctrl+A and
  // Ctrl+C read from the buffer. An empty text when it does, else what
  // differs.
  std::string check_save() {
    if (!keys({"Escape", "Escape", "Escape"}) || !server_->sync(frame_, kAnswerLimit)) return {};
    const std::string title = server_->title(frame_), prefix = "Zorvex - ";
    std::string file = title.starts_with(prefix) ? title.substr(prefix.size()) : std::string();
    const bool modified = file.ends_with(" *");
    if (modified) file.resize(file.size() - 2);
    const std::filesystem::path named(file);
    // An empty file leaves nothing to copy, and the clipboard keeps what it
    // had.
    if (modified || file.empty() || named.parent_path() != work_ || !std::filesystem::is_regular_file(named) ||
        std::filesystem::file_size(named) == 0) {
      ++skipped_;
      return {};
    }
    if (!keys({"ctrl+a", "ctrl+c", "Escape"}) || !server_->sync(frame_, kAnswerLimit)) return {};
    const std::optional<std::string> clip = clipboard();
    const std::string bytes = slurp(file);
    if (clip && (bytes == *clip || bytes == *clip + "\n")) {
      ++checked_;
      return {};
    }
    // What was on the screen, and a second copy after another sync: tells
    // a copy that came late from a buffer that differs.
    std::string screen;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d_, &focus, &revert);
    for (Window w : children(DefaultRootWindow(d_))) {
      XWindowAttributes wa{};
      if (!XGetWindowAttributes(d_, w, &wa) || wa.map_state != IsViewable) continue;
      screen += " [" + server_->title(w) + (w == focus ? " (focus)" : "") + "]";
    }
    std::string again = "no second copy";
    if (keys({"ctrl+a", "ctrl+c", "Escape"}) && server_->sync(frame_, kAnswerLimit)) {
      const std::optional<std::string> clip2 = clipboard();
      again = !clip2                                      ? "nothing copied the second time"
              : bytes == *clip2 || bytes == *clip2 + "\n" ? "a second copy matched"
                                                          : "a second copy differs too";
    }
    return "windows:" + screen + "; " + again + "; " + file + " (" + std::to_string(bytes.size()) +
           " bytes) differs from its buffer (" +
           (clip ? std::to_string(clip->size()) + " bytes copied" : std::string("nothing copied")) + "); title \"" +
           title + "\"" + (clip ? where_file_and_copy_differ(bytes, *clip) : std::string());
  }

  // Ends the programs the editor started (a line typed in a prompt may run
  // one, and a terminal waits for a key); how many there were. The editor
  // waits for them by design.
  int kill_programs() {
    std::vector<pid_t> tree{editor_->pid()};
    for (size_t at = 0; at < tree.size(); ++at) {
      for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = slurp(e.path().string() + "/stat");
        const size_t paren = stat.rfind(')');
        if (paren == std::string::npos) continue;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + paren + 1, " %*c %d", &ppid) == 1 && ppid == tree[at])
          tree.push_back(static_cast<pid_t>(std::stoi(name)));
      }
    }
    for (size_t k = 1; k < tree.size(); ++k) ::kill(tree[k], SIGKILL);
    return static_cast<int>(tree.size()) - 1;
  }

  std::string report(uint32_t seed, const std::vector<std::string>& sent, const std::string& what) {
    std::string s = "seed " + std::to_string(seed) + " (ZVX_SEED=" + std::to_string(seed) + "), after input " +
                    std::to_string(sent.size()) + ": " + what + "\nthe inputs before it:\n";
    for (size_t i = sent.size() > kInputsShown ? sent.size() - kInputsShown : 0; i < sent.size(); ++i)
      s += "  " + std::to_string(i + 1) + ": " + sent[i] + "\n";
    std::string err = slurp(errors_);
    if (err.size() > 4000) err = err.substr(err.size() - 4000);
    return s + "standard error of the editor:\n" + err;
  }

  std::string work_ = dir_ / "work";
  std::string errors_;
  int session_ = 0, checked_ = 0, skipped_ = 0;
};

TEST_P(RandomInputX, TheTextStaysWholeUnderInputTypedAhead) {
  if (!kCheckMode) GTEST_SKIP() << "the invariant checks are off in this build (the sanitized build runs them)";
  const std::vector<uint32_t> all = seeds();
  if (GetParam() >= all.size()) GTEST_SKIP() << "ZVX_SEED names one seed";
  const uint32_t seed = all[GetParam()];
  std::printf("random input: seed %u (ZVX_SEED=%u replays it)\n", seed, seed);
  std::fflush(stdout);
  std::mt19937 files_rng(seed);
  write_files(files_rng);
  start_editor();
  ASSERT_FALSE(HasFatalFailure());
  // The pointer stays off the status line and its command line: a line
  // typed there runs as a program, which may wait in a terminal for a key.
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(d_, frame_, &a));
  int bands = a.height;
  Window child = 0;
  int bx = 0;
  ASSERT_TRUE(band(1) && XTranslateCoordinates(d_, band(1), frame_, 0, 0, &bx, &bands, &child));
  Inputs inputs(seed, frame_, a.width, bands);
  std::vector<std::string> sent;
  int ended_by_itself = 0;
  for (int i = 0; i < kInputs;) {
    std::vector<std::string> chain;
    bool save = false;
    for (int n = 0; n < kBurst && i < kInputs && !save; ++n, ++i) {
      const std::vector<std::string> one = inputs.next(&save);
      sent.push_back(joined(one));
      chain.insert(chain.end(), one.begin(), one.end());
    }
    const bool taken = server_->xdotool(chain);
    bool answered = taken && server_->sync(frame_, kAnswerLimit);
    if (!answered && editor_->running() && kill_programs() > 0) {
      sent.push_back("(a program the editor waited for was ended)");
      answered = server_->sync(frame_, kAnswerLimit);
    }
    if (!editor_->running()) {
      const auto status = editor_->wait_exit(5s);
      ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0 &&
                  slurp(errors_).find("ERROR:") == std::string::npos)
          << report(seed, sent,
                    "the editor ended: " + (status ? "status " + std::to_string(*status) : std::string("running")));
      // A menu or a box reached an exit after all: start again.
      ++ended_by_itself;
      sent.push_back("(the editor ended by itself; started again)");
      start_editor();
      ASSERT_FALSE(HasFatalFailure());
      continue;
    }
    ASSERT_TRUE(taken) << report(seed, sent, "the input was refused (is the frame gone?)");
    ASSERT_TRUE(answered) << report(seed, sent, "the editor does not answer");
    if (save) {
      const std::string bad = check_save();
      ASSERT_TRUE(bad.empty()) << report(seed, sent, bad);
    }
  }
  // A last save of what is in front, checked.
  ASSERT_TRUE(keys({"Escape", "Escape", "Escape", "ctrl+s"}));
  ASSERT_TRUE(server_->sync(frame_, kAnswerLimit)) << report(seed, sent, "the editor does not answer");
  const std::string bad = check_save();
  ASSERT_TRUE(bad.empty()) << report(seed, sent, bad);
  ASSERT_TRUE(editor_->running()) << report(seed, sent, "the editor ended");
  std::printf("random input: seed %u: %d inputs, %d saves compared, %d not comparable, %d restarts\n", seed, kInputs,
              checked_, skipped_, ended_by_itself);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomInputX, ::testing::Values(size_t{0}, size_t{1}, size_t{2}));

}  // namespace
