// The editor services as a user meets them in the shipped program:
// processes a macro starts and polls, the spell checker on the dictionaries
// that come with the editor, tag search, a help control and printing.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"
#include "tests/command_output.h"
#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"

#include "winsys/xlib.h"

#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using editor_x::eventually;
using editor_x::slurp;
using probe::Probe;
using probe::ProbeResult;
using probe::ProbeSpec;
using probe::start;

// ---- processes polled while a macro waits ---------------------------------

// A background process's output and end reach its procedure while the macro
// that started it waits in delay: the wait polls the processes.
TEST(ProbeServices, ADelayPollsTheProcesses) {
  const ProbeResult r = probe::run_to_end({.source = R"(
global told

proc probe-told(kind, in, out, pid)
  push_var $told
  push_var $kind
  concat
  assign $told
  return
end

private probe()
  var in
  var out
  var pid
  push_const ""
  assign $told
  push_const "sh -c \"echo out; exit 4\""
  push_const ""
  push_const "probe-told"
  find_index 1
  start_process 3, $in, $out, $pid
  push_const "start"
  push_var $rc
  call_link 2, note
  push_const "200"
  delay 1
  push_const "told"
  push_var $told
  call_link 2, note
  exit 0
  return
end
)"},
                                          15s);
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("start"), "0") << r.describe();
  const std::string told = r.note("told").value_or("");
  EXPECT_NE(told.find('0'), std::string::npos) << "its output came during the delay: " << r.describe();
  EXPECT_EQ(told.back(), '1') << "its end came during the delay: " << r.describe();
}

// ---- programs run by the macro layer ---------------------------------------

// A program run by the shell built-in gets the words of its line: blanks
// and tabs separate them, double quotes anywhere group blanks into a word
// and go, and a pair of quotes is an empty argument.
TEST(ProbeServices, AProgramGetsTheWordsOfItsLine) {
  auto p = start({.source = R"(
private probe()
  push_const "sh args.sh a\"b c\"d \"\" e\tf  \"g\th\""
  push_const ""
  shell 2
  push_const "rc"
  push_var $rc
  call_link 2, note
  exit 0
  return
end
)",
                  .files = {{"args.sh", "for a in \"$@\"; do printf '[%s]' \"$a\"; done > args.txt\n"}}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("rc"), "0") << r.describe();
  EXPECT_EQ(slurp(p->path("args.txt")), "[ab cd][][e][f][g\th]");
}

// The shell built-in runs programs in the editor as children of their own
// process group; it reports an exit code, 256 x a killing signal, 512 when
// Ctrl+C reached the editor meanwhile, and with "A" returns at once while
// the program runs on.
TEST(ProbeServices, TheShellBuiltInRunsProgramsInTheirOwnProcessGroup) {
  auto p = start({.source = R"(
proc run(key, command, options)
  push_var $command
  push_var $options
  shell 2
  push_var $key
  push_var $rc
  call_link 2, note
  return
end

private probe()
  push_const "exit"
  push_const "sh pg.sh"
  push_const ""
  call_link 3, run
  push_const "killed"
  push_const "sh kill9.sh"
  push_const ""
  call_link 3, run
  push_const "interrupted"
  push_const "sh int.sh"
  push_const ""
  call_link 3, run
  push_const "async"
  push_const "sh bg.sh"
  push_const "A"
  call_link 3, run
  exit 0
  return
end
)",
                  .files = {{"pg.sh",
                             "set -- $(cat /proc/$$/stat)\n"
                             "echo \"$1 $5\" > child.txt\n"
                             "set -- $(cat /proc/$PPID/stat)\n"
                             "echo \"$1 $5 $2\" > parent.txt\n"
                             "exit 3\n"},
                            {"kill9.sh", "kill -9 $$\n"},
                            {"int.sh", "kill -INT $PPID\nsleep 0.3\nexit 0\n"},
                            // Waits (at most 30 s) for the test's go-ahead:
                            // a run that waited for it would never return.
                            {"bg.sh",
                             "i=0\n"
                             "while [ ! -f go ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                             "echo ran > bg.txt\n"}}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish(15s);
  ASSERT_TRUE(r.ended) << r.describe();
  probe::expect_notes(r, {{"exit", "3"}, {"killed", "2304"}, {"interrupted", "512"}, {"async", "0"}});

  std::istringstream child(slurp(p->path("child.txt"))), parent(slurp(p->path("parent.txt")));
  long child_pid = 0, child_group = 0, editor_pid = 0, editor_group = 0;
  std::string editor_name;
  ASSERT_TRUE(child >> child_pid >> child_group) << slurp(p->path("child.txt"));
  ASSERT_TRUE(parent >> editor_pid >> editor_group >> editor_name) << slurp(p->path("parent.txt"));
  EXPECT_EQ(editor_name, "(zorvex)") << "the program is the editor's own child";
  EXPECT_EQ(child_group, child_pid) << "the program leads a process group of its own";
  EXPECT_NE(child_group, editor_group);

  std::ofstream(p->path("go")) << "go\n";
  EXPECT_TRUE(eventually([&] { return slurp(p->path("bg.txt")) == "ran\n"; }, std::chrono::seconds(20)))
      << "the program started with A ran on after the editor had gone on";
}

// ---- the spell checker on the dictionaries that come with the editor ------

// The spell probes need the dictionaries the build puts beside the program.
class ProbeSpell : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::ifstream(std::string(ZVX_BINARY_DIR) + "/app/smain.dct"))
      GTEST_SKIP() << "the dictionaries are not built";
  }
};

// Macro lines that set the checker's option `opt` to `value`.
std::string spell_option(const std::string& opt, const std::string& value) {
  return probe::push(opt) + probe::push(value) + "  spell_option 2\n  pop\n";
}

// Macro lines that add the word "zorvexish" to the first user dictionary.
const std::string kAddWord = probe::push("zorvexish") + probe::push("1") + "  spell_add_word 2\n";

// A probe procedure: the spell check of `text`, noted under `key` as the
// answer and the word it stopped on.
constexpr const char* kSpellCheckProc = R"(
proc check(key, text)
  var word
  var repl
  var col
  push_const ""
  assign $word
  push_var $text
  spell_check 1, $word, $repl, $col
  push_var $key
  push_var $rc
  push_const ":"
  concat
  push_var $word
  concat
  call_link 2, note
  return
end
)";

// The shipped editor finds its dictionaries beside the program, passes
// ordinary sentences, and writes a word the user adds into the user's
// configuration directory.
TEST_F(ProbeSpell, TheSpellCheckerFindsItsDictionariesAndKeepsUserWordsWithTheUser) {
  auto p = start({.source = std::string(kSpellCheckProc) + R"(
private probe()
)" + spell_option("R", "1") +
                            R"(  push_const "plain"
  push_const "I am at home with me and us, so he is in it or not."
  call_link 2, check
  push_const "start"
  push_const "In the end it is up to you, as we said on Monday."
  call_link 2, check
  push_const "repeat"
  push_const "it is is"
  call_link 2, check
  push_const "wrong"
  push_const "We recieve it."
  call_link 2, check
)" + kAddWord + R"(  push_const "added"
  push_var $rc
  call_link 2, note
  spell_save_dict 0
  push_const "saved"
  push_var $rc
  call_link 2, note
  push_const "mine"
  push_const "A zorvexish word."
  call_link 2, check
  exit 0
  return
end
)"});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  probe::expect_notes(r, {{"plain", "-3545:"},
                          {"start", "-3545:"},
                          {"repeat", "-3546:is"},
                          {"wrong", "-3537:recieve"},
                          {"added", "0"},
                          {"saved", "0"},
                          {"mine", "-3545:"}});
  EXPECT_EQ(slurp(p->path(".zorvex/userdct1.lst")), "zorvexish\n");
  EXPECT_FALSE(std::ifstream(std::string(ZVX_BINARY_DIR) + "/app/userdct1.lst"))
      << "nothing written beside the program";
}

// The dictionary names are the editor's settings variables: a name a macro
// puts there reaches the checker, and one the option sets is there to read.
TEST_F(ProbeSpell, TheDictionaryNamesAreSettingsVariablesTheCheckerUses) {
  auto p = start({.source = R"(
global spell_user_dictionary_1
global spell_user_dictionary_2

private probe()
  push_const "chosen.lst"
  assign $spell_user_dictionary_1
  push_const "one"
  push_const "1"
  spell_option 1
  call_link 2, note
)" + kAddWord + R"(  spell_save_dict 0
  push_const "saved"
  push_var $rc
  call_link 2, note
)" + spell_option("2", "second.lst") +
                            R"(  push_const "two"
  push_var $spell_user_dictionary_2
  call_link 2, note
  exit 0
  return
end
)"});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("one"), "chosen.lst") << r.describe();
  EXPECT_EQ(r.note("saved"), "0") << r.describe();
  EXPECT_EQ(slurp(p->path(".zorvex/chosen.lst")), "zorvexish\n") << "the checker wrote the file the variable names";
  EXPECT_FALSE(std::ifstream(p->path(".zorvex/userdct1.lst"))) << "not the default's";
  EXPECT_EQ(r.note("two"), "second.lst") << r.describe();
}

// A module that only declares a dictionary-name variable still gets the
// usual dictionary; a change to a dictionary that is not there answers its
// error on every check until a good name is set, and words added before
// are still there then.
TEST_F(ProbeSpell, AMissingDictionaryFailsEveryCheckUntilAGoodOneIsSet) {
  const ProbeResult r = probe::run_to_end({.source = std::string(kSpellCheckProc) + R"(
global spell_main_dictionary

private probe()
  push_const "declared"
  push_var $spell_main_dictionary
  call_link 2, note
  push_const "first"
  push_const "A zebra at home."
  call_link 2, check
)" + kAddWord + spell_option("M", "missing.dct") + R"(  push_const "change"
  push_var $rc
  call_link 2, note
  push_const "again"
  push_const "A zebra at home."
  call_link 2, check
)" + spell_option("M", "smain.dct") + R"(  push_const "back"
  push_const "A zorvexish zebra at home."
  call_link 2, check
  exit 0
  return
end
)"});
  ASSERT_TRUE(r.ended) << r.describe();
  probe::expect_notes(r, {{"declared", "smain.dct"}, {"first", "-3545:"}, {"change", "-3501"}});
  EXPECT_EQ(r.note("again"), "-3501:") << "the checker is closed, not half open\n" << r.describe();
  EXPECT_EQ(r.note("back"), "-3545:") << "the good dictionary and the added word\n" << r.describe();
}

// ---- tag search through the built-in library "cparse.dll" ----------------

// proc `name`(key, tag): looks for the tag with the library's search `search`
// and notes key = "result tag-as-found L<cursor line>". From the cursor, the
// search gets the cursor's offset as its fourth argument: the lines it
// counts are the buffer's.
enum class TagFrom { Start, Cursor };
constexpr TagFrom kFromCursor = TagFrom::Cursor;
std::string tag_search_proc(const std::string& name, const std::string& search, TagFrom from = TagFrom::Start) {
  return "\nproc " + name + R"((key, name)
  var tag
  var res
  push_var $name
  assign $tag
  push_ref $tag
  push_const "1"
  push_const ""
)" + (from == TagFrom::Cursor ? "  point 0\n  call_link 4, " : "  call_link 3, ") +
         search + R"(
  assign $res
  push_var $key
  push_var $res
  push_const " "
  concat
  push_var $tag
  concat
  push_const " "
  concat
  push_const "L"
  point 1
  concat
  call_link 2, note
  return
end
)";
}

// A tag found moves the cursor of the editor window to the definition's
// line: a struct to its line and column 1, a function with a body to its
// line through the command line's "seek".
TEST(ProbeServices, ATagSearchMovesTheCursor) {
  const ProbeResult r = probe::run_to_end(
      {.source = tag_search_proc("find", "c_proc_search") +
                 tag_search_proc("find-from-here", "c_proc_search", kFromCursor) + R"(
private probe()
  push_const "cparse.dll"
  dll_load 1
  push_const "load"
  push_var $rc
  call_link 2, note
  push_const "struct"
  push_const "point"
  call_link 2, find
  push_const "proc"
  push_const "area"
  call_link 2, find
  push_const "none"
  push_const "nothing_here"
  call_link 2, find
  push_const "2"
  cursor_up 1
  push_const "later"
  push_const "area"
  call_link 2, find-from-here
  push_const "earlier"
  push_const "point"
  call_link 2, find-from-here
  exit 0
  return
end
)",
       .files = {{"t.c", "int count;\n\nstruct point { int x; };\n\n\nstatic int area(int w) {\n  return w;\n}\n"}},
       .args = {"t.c"}});
  ASSERT_TRUE(r.ended) << r.describe();
  probe::expect_notes(r, {{"struct", "0 point(struct) 3"},
                          {"proc", "0 area(proc) 6"},
                          {"none", "-3022 nothing_here 6"},
                          {"later", "0 area(proc) 6"}});
  EXPECT_EQ(r.note("earlier"), "-3022 point 6") << "the search starts at the cursor: " << r.describe();
}

// In Java source the search finds methods past type arguments, array types
// and nested classes, and moves the cursor to them.
TEST(ProbeServices, AJavaTagSearchFindsMethodsPastGenericsAndNestedClasses) {
  const ProbeResult r = probe::run_to_end({.source = tag_search_proc("find", "java_proc_search") + R"zz(
private probe()
  push_const "cparse.dll"
  dll_load 1
  push_const "inner"
  push_const "hasNext(Itr:proc)"
  call_link 2, find
  push_const "array"
  push_const "toArray"
  call_link 2, find
  push_const "after"
  push_const "size(Bag:proc)"
  call_link 2, find
  exit 0
  return
end
)zz",
                                           .files = {{"Bag.java",
                                                      "package a;\n"
                                                      "public class Bag<E> implements Iterable<E> {\n"
                                                      "  private Map<String, List<E>> index = new HashMap<>();\n"
                                                      "  private class Itr implements Iterator<E> {\n"
                                                      "    public boolean hasNext() { return false; }\n"
                                                      "  }\n"
                                                      "  @SuppressWarnings(\"unchecked\")\n"
                                                      "  public E[] toArray() { return null; }\n"
                                                      "  public int size() { return 0; }\n"
                                                      "}\n"}},
                                           .args = {"Bag.java"}});
  ASSERT_TRUE(r.ended) << r.describe();
  probe::expect_notes(
      r, {{"inner", "0 hasNext(Itr:proc) 5"}, {"array", "0 toArray(Bag:proc) 8"}, {"after", "0 size(Bag:proc) 9"}});
}

// ---- a help control on a form ---------------------------------------------

// A help control on a macro-built form shows the contents of its file; a
// click on a link there follows it, and the topic it shows copies to the X
// clipboard. A macro timer watches the control's topic.
TEST(ProbeServices, AHelpControlFollowsAClickedLinkAndCopiesToTheClipboard) {
  const std::string help = std::string(ZVX_BINARY_DIR) + "/app/zorvex.hlp";
  auto p =
      start({.source = std::string(R"(
global probe-help = "0"
global probe-before = ""
global probe-done = "0"

)" + probe::make_proc() +
                                   R"(
proc probe-watch()
  push_var $probe-done
  push_const "0"
  str_eq
  jump_if_false @out
  push_var $probe-help
  activate_window
  push_const "topic"
  helpview_property
  push_var $probe-before
  str_eq
  jump_if_true @out
  push_const "1"
  assign $probe-done
  push_const "after"
  push_const "topic"
  helpview_property
  call_link 2, note
  push_const "copyall"
  helpview_command 1
  push_const "copy"
  push_var $rc
  call_link 2, note
out:
  return
end

)" + probe::quit_on("F12") +
                                   R"(
private probe()
  var form
)" + probe::make_form({.caption = "Probe help form"}) +
                                   probe::make_control({.type = "13", .box = "10 10 300 200", .var = "probe-help"}) +
                                   R"(  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_var $probe-help
  activate_window
  push_const "load"
  push_const ")") + help +
                       R"("
  helpview_load
  call_link 2, note
  push_const "contents"
  helpview_command 1
  push_const "topic"
  helpview_property
  assign $probe-before
  push_const "before"
  push_var $probe-before
  call_link 2, note
)" + probe::start_timer("20", "probe-watch") +
                       R"(  return
end
)"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("before")) << p->notes();
  EXPECT_EQ(p->note("load"), "0") << p->notes();
  const Window form = p->wait_window("Probe help form", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  // The control's window, and the first link-green pixel on it.
  ASSERT_TRUE(eventually([&] {
    for (Window w : p->shown_descendants(form)) {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(p->display(), w, &a) || a.width < 250 || a.width > 300 || a.height < 150 ||
          a.height > 200)
        continue;
      // One try: the poll reads again, and a window may go between.
      const xtest::Image im = xtest::try_read_image(p->display(), w, 0, 0, a.width, a.height);
      if (!im) continue;
      int lx = -1, ly = -1;
      for (int y = 0; y < a.height && lx < 0; ++y)
        for (int x = 0; x < a.width; ++x)
          if ((XGetPixel(im.get(), x, y) & 0xFFFFFF) == 0x008000u) {
            lx = x;
            ly = y;
            break;
          }
      if (lx >= 0) {
        return p->server().click(w, lx + 2, ly + 3);
      }
    }
    return false;
  })) << "no link shown on the help control";
  ASSERT_TRUE(p->wait_note("copy")) << "the click followed no link: " << p->notes();
  EXPECT_EQ(p->note("copy"), "0") << p->notes();
  const std::string after = p->note("after").value_or("");
  EXPECT_NE(after, p->note("before").value_or("")) << p->notes();
  const std::string copied = xclip_clipboard(*p);
  EXPECT_FALSE(copied.empty()) << "nothing on the clipboard";
  // The followed topic's heading, as the help source writes it.
  const std::string source = slurp(std::string(ZVX_TEST_DATA_DIR) + "/../macros/zorvex.hsrc");
  const size_t topic = source.find("@topic " + after + "\n");
  ASSERT_NE(topic, std::string::npos) << after;
  const size_t open = source.find("{f 2}", topic), close = source.find("{f 0}", open);
  ASSERT_NE(close, std::string::npos);
  const std::string heading = source.substr(open + 5, close - open - 5);
  EXPECT_EQ(copied.rfind(heading, 0), 0u) << "the followed topic is on the clipboard: " << p->notes() << copied;
  probe::end_with_key(*p, p->frame());
}

// ---- printing to a file, read back through Ghostscript -------------------

// A page rendered at 72 dpi (a pixel a point): which rows hold ink.
struct PageImage {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  bool ink(int x0, int y0, int x1, int y1) const {
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
        const unsigned char* p = &rgb[static_cast<size_t>(3 * (y * w + x))];
        if (p[0] < 128 && p[1] < 128 && p[2] < 128) return true;
      }
    return false;
  }
};

PageImage read_ppm(const std::string& path) {
  PageImage im;
  std::ifstream f(path, std::ios::binary);
  // "P6", width, height and the largest value, with comment lines between.
  std::vector<std::string> words;
  for (std::string line; words.size() < 4 && std::getline(f, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
  }
  if (words.size() != 4) return {};
  const std::string magic = words[0];
  im.w = std::atoi(words[1].c_str());
  im.h = std::atoi(words[2].c_str());
  if (magic != "P6" || im.w <= 0 || im.h <= 0) return {};
  im.rgb.resize(static_cast<size_t>(3 * im.w * im.h));
  f.read(reinterpret_cast<char*>(im.rgb.data()), static_cast<std::streamsize>(im.rgb.size()));
  return im;
}

// A print job holds the input: the editor's forms are disabled while it
// runs (its callback sees it) and enabled again once it is over.
TEST(ProbeServices, APrintJobDisablesTheWindowsUntilItEnds) {
  const ProbeResult r = probe::run_to_end({.source = R"(
global probe-form = "0"

proc probe-printing(step, name)
  push_const "step"
  push_var $step
  concat
  push_var $probe-form
  property_get_handle "enabled", 0
  call_link 2, note
  return
end

private probe()
  var editor
  var chosen
  current_window_id
  assign $editor
)" +
                                                     probe::make_form({.caption = "Probe print form",
                                                                       .height = "3000",
                                                                       .var = "probe-form",
                                                                       .maker = "",
                                                                       .pixels = false,
                                                                       .shown = true}) +
                                                     R"(  push_const "before"
  push_var $probe-form
  property_get_handle "enabled", 0
  call_link 2, note
  push_var $editor
  activate_window
  push_const "out.ps"
  push_const "S"
  printer_setup 2, [ $chosen ]
  pop
  push_const ""
  push_const ""
  push_const "probe-printing"
  find_index 1
  push_const "Courier,10"
  print 4
  push_const "print"
  push_var $rc
  call_link 2, note
  exit 0
  return
end
)",
                                           .files = {{"doc.txt", "one\ntwo\n"}},
                                           .args = {"doc.txt"}});
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("print"), "0") << r.describe();
  EXPECT_EQ(r.note("before"), "1") << r.describe();
  EXPECT_EQ(r.note("step0"), "0") << "disabled while the job runs: " << r.describe();
  EXPECT_EQ(r.note("step1"), "1") << "enabled once it is over: " << r.describe();
}

// A macro timer that falls due while a print walks the buffer waits for
// the print's end: its procedure would change the text the print reads.
// The print shows the text as it was when it began; the timer runs once
// the print is over, and the saved file has what it typed.
TEST(ProbeServices, AMacroTimerWaitsForThePrintToEnd) {
  std::string doc;
  for (int i = 1; i <= 6000; ++i) doc += "line " + std::to_string(i) + " of a long print\n";
  auto p = start({.source = R"(
global probe-ticks = "0"

proc probe-tick()
  push_var $probe-ticks
  push_const "1"
  add
  assign $probe-ticks
  bottom_of_buffer
  push_const "TICK"
  keyin
  return
end

private probe()
  var chosen
  var timer
  push_const "out.ps"
  push_const "S"
  printer_setup 2, [ $chosen ]
  pop
)" + probe::start_timer("1", "probe-tick") +
                            R"(  push_var $rc
  assign $timer
  push_const ""
  push_const ""
  push_const ""
  push_const "Courier,10"
  print 4
  push_const "print"
  push_var $rc
  call_link 2, note
  push_const "ticks"
  push_var $probe-ticks
  call_link 2, note
  push_var $timer
  kill_timer 1
  save 0
  exit 0
  return
end
)",
                  .files = {{"doc.txt", doc}},
                  .args = {"doc.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("print"), "0") << r.describe();
  const std::string ps = slurp(p->path("out.ps"));
  EXPECT_NE(ps.find("(line 6000 of a long print) show"), std::string::npos) << "the whole text printed";
  EXPECT_EQ(ps.find("TICK"), std::string::npos) << "a timer changed the text while the print walked it";
  EXPECT_EQ(r.note("ticks"), "1") << "the timer runs once after the print: " << r.describe();
  const std::string saved = slurp(p->path("doc.txt"));
  EXPECT_NE(saved.find("line 6000 of a long printTICK"), std::string::npos)
      << saved.substr(saved.size() > 100 ? saved.size() - 100 : 0);
}

// The shipped editor prints a buffer of 120 lines to a file the printer
// setup names. Rendered by Ghostscript, each A4 page has the file's name as
// its header at the top, "Page N" as its footer at the bottom, centred, and
// 63 lines of 12 points between the half-inch margins: the first below the
// top margin, the break after line 63.
TEST(ProbeServices, PrintingToAFileGivesPagesLaidOut) {
  if (output_of("command -v gs").empty()) GTEST_SKIP() << "Ghostscript is not installed";
  std::string doc;
  for (int i = 1; i <= 120; ++i) doc += "line " + std::to_string(i) + "\n";
  auto p = start({.source = R"(
private probe()
  var chosen
  push_const "out.ps"
  push_const "S"
  printer_setup 2, [ $chosen ]
  pop
  push_const "chosen"
  push_var $chosen
  call_link 2, note
  push_const ""
  push_const ""
  push_const ""
  push_const "Courier,10"
  push_const "%F"
  push_const ""
  push_const ""
  push_const ""
  push_const "Page %P"
  print 9
  push_const "print"
  push_var $rc
  call_link 2, note
  exit 0
  return
end
)",
                  .files = {{"doc.txt", doc}},
                  .args = {"doc.txt"},
                  .env = {"PAPERSIZE=a4"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("print"), "0") << r.describe();
  const std::string ps = p->path("out.ps");
  EXPECT_EQ(r.note("chosen"), ps) << r.describe();
  const std::string gs = "gs -q -dSAFER -dNOPAUSE -dBATCH ";
  // The text of each page.
  for (int page : {1, 2}) {
    SCOPED_TRACE(page);
    const std::string n = std::to_string(page);
    std::string text =
        output_of(gs + "-sDEVICE=txtwrite -dFirstPage=" + n + " -dLastPage=" + n + " -sOutputFile=- '" + ps + "'");
    std::erase(text, '\r');  // its lines end in CR LF
    EXPECT_NE(text.find("doc.txt"), std::string::npos) << text;
    EXPECT_NE(text.find("Page " + n), std::string::npos) << text;
    const int first = page == 1 ? 1 : 64, last = page == 1 ? 63 : 120;
    for (int line : {first, last})
      EXPECT_NE(text.find("line " + std::to_string(line) + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("line " + std::to_string(page == 1 ? 64 : 63) + "\n"), std::string::npos) << text;
  }
  EXPECT_TRUE(
      output_of(gs + "-sDEVICE=txtwrite -dFirstPage=3 -dLastPage=3 -sOutputFile=- '" + ps + "' 2>&1").find("line") ==
      std::string::npos)
      << "two pages only";
  // Where the ink lies on the first page.
  ASSERT_EQ(0, std::system((gs + "-r72 -sDEVICE=ppmraw -dFirstPage=1 -dLastPage=1 -sOutputFile='" +
                            p->path("page1.ppm") + "' '" + ps + "'")
                               .c_str()));
  const PageImage im = read_ppm(p->path("page1.ppm"));
  ASSERT_EQ(im.w, 595);
  ASSERT_EQ(im.h, 842);
  EXPECT_TRUE(im.ink(0, 0, 60, 12)) << "the header at the top left";
  EXPECT_FALSE(im.ink(0, 13, im.w, 36)) << "nothing between the header and the top margin";
  EXPECT_TRUE(im.ink(36, 36, 100, 48)) << "the first line below the top margin";
  EXPECT_FALSE(im.ink(0, 36, 35, 794)) << "the body keeps the left margin";
  EXPECT_TRUE(im.ink(36, 36 + 62 * 12, 100, 36 + 63 * 12)) << "line 63, the last of the page";
  EXPECT_FALSE(im.ink(0, 36 + 63 * 12 + 1, im.w, 829)) << "the bottom margin is empty";
  EXPECT_TRUE(im.ink(im.w / 2 - 30, 830, im.w / 2 + 30, 842)) << "the footer, centred at the bottom";
  EXPECT_FALSE(im.ink(0, 830, im.w / 2 - 40, 842)) << "the footer is centred";
}

// zorvex.ini's printer translations choose the size the printer's font is
// set in; without the section the size asked for holds.
TEST(ProbeServices, ThePrinterTranslationsOfZorvexIniReachThePrinter) {
  for (const bool translated : {true, false}) {
    SCOPED_TRACE(translated ? "translated" : "not translated");
    std::vector<std::pair<std::string, std::string>> files = {{"doc.txt", "one line\n"}};
    if (translated) files.push_back({".zorvex/zorvex.ini", "[printer translations]\nCourier,10=Courier,14\n"});
    auto p = start({.source = R"(
private probe()
  var chosen
  push_const "out.ps"
  push_const "S"
  printer_setup 2, [ $chosen ]
  pop
  push_const ""
  push_const ""
  push_const ""
  push_const "Courier,10"
  print 4
  push_const "print"
  push_var $rc
  call_link 2, note
  exit 0
  return
end
)",
                    .files = files,
                    .args = {"doc.txt"}});
    ASSERT_TRUE(p);
    const ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.note("print"), "0") << r.describe();
    const std::string ps = slurp(p->path("out.ps"));
    const std::string want =
        translated ? "/Courier-Latin1 findfont 14 scalefont" : "/Courier-Latin1 findfont 10 scalefont";
    EXPECT_NE(ps.find(want), std::string::npos) << ps.substr(0, 600);
  }
}

}  // namespace
