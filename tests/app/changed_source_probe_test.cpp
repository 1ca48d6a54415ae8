// A file the editor reads lazily that another program changes before the
// rest is read: a growing log, a file cut short, bytes rewritten in its
// middle. Going to its end, the box and the message line name the file,
// say what changed and what the user can do; the unread text is left out
// (it cannot be told from changed text), Save As keeps what was read, and
// the file on disk is never touched. A damaged module file a macro loads
// is named the same way, with what is wrong with it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::slurp;

// The probe notes what the message line shows, each time it changes.
const std::string kWatcher = probe::message_watcher_probe();

TEST(ProbeChangedSource, AChangedFileIsNamedWithWhatChangedAndWhatToDo) {
  std::string original;
  for (int i = 0; original.size() < (30u << 20); ++i)
    original += "line " + std::to_string(i) + " of a log another program writes to\n";
  // What the other program does, in place, as a log writer, a truncation
  // or a patch in the middle does it.
  struct Case {
    const char* what;
    std::string theirs;
    const char* said;
  };
  std::string appended = original;
  for (int i = 0; i < 100; ++i) appended += "line appended by another program\n";
  std::string rewritten = original;
  rewritten.replace(original.size() / 2, 5, "LINE ");
  const Case cases[] = {
      {"grew", appended, "it grew"},
      {"shrank", original.substr(0, original.size() / 3), "it shrank"},
      {"rewritten", rewritten, "it was rewritten"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = probe::start_ready({.source = kWatcher, .files = {{"big.log", original}}, .args = {"big.log"}});
    ASSERT_TRUE(p);
    const Window frame = p->frame();
    ASSERT_NE(frame, 0u);
    const std::string file = p->path("big.log");
    if (c.theirs.size() > original.size()) {
      std::ofstream(file, std::ios::binary | std::ios::app) << c.theirs.substr(original.size());
    } else if (c.theirs.size() < original.size()) {
      ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(c.theirs.size())), 0);
    } else {
      std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
      f.seekp(static_cast<std::streamoff>(original.size() / 2));
      f << c.theirs.substr(original.size() / 2, 5);
    }
    ASSERT_TRUE(slurp(file) == c.theirs);
    ASSERT_TRUE(p->keys(frame, {"ctrl+End"}));
    // A box says it first; once it is answered the message line says it.
    const Window box = p->wait_box("Zorvex", 0, 20s);
    ASSERT_NE(box, 0u) << p->notes();
    ASSERT_TRUE(p->keys(box, {"Return"}));
    const std::string said = file + " changed on disk since it was opened (" + c.said +
                             "), so the text not read yet is left out: open the file again for its new text; Save "
                             "As keeps the text read so far";
    const auto message = [&] { return p->note("message").value_or(""); };
    EXPECT_TRUE(xtest::eventually([&] { return message() == said; }, 20s)) << message();
    // Ctrl+S is refused: a box shows the whole reason, which the message
    // line then keeps.
    ASSERT_TRUE(p->keys(frame, {"ctrl+s"}));
    const Window refused = p->wait_box("Zorvex", box, 20s);
    ASSERT_NE(refused, 0u) << p->notes();
    ASSERT_TRUE(p->keys(refused, {"Return"}));
    EXPECT_TRUE(xtest::eventually(
        [&] {
          return message() == file +
                                  " was changed by another program, and the part of its text still to be "
                                  "read went with it: the file was not saved. Save under another name "
                                  "(without that part), or open the file again for its new text";
        },
        20s))
        << message();
    // Save As writes what was read (the file's first and last pages): whole
    // lines of the file as opened, in their order.
    ASSERT_TRUE(p->keys(frame, {"shift+F2"}));
    ASSERT_TRUE(p->keys(frame, {"c", "o", "p", "y", "Return"}));
    const Window missing = p->wait_box("Zorvex", refused, 20s);
    ASSERT_NE(missing, 0u) << "no word of the missing text: " << p->notes();
    ASSERT_TRUE(p->keys(missing, {"Return"}));
    ASSERT_TRUE(xtest::eventually([&] { return slurp(p->path("copy")).size() > 0; }));
    const std::string copy = slurp(p->path("copy"));
    EXPECT_LT(copy.size(), original.size());
    ASSERT_EQ(copy.back(), '\n');
    EXPECT_EQ(copy.compare(0, 8, original, 0, 8), 0);
    size_t at = 0;
    for (size_t from = 0; from < copy.size();) {
      const size_t end = copy.find('\n', from);
      const std::string line = copy.substr(from, end + 1 - from);
      at = original.find(line, at);
      ASSERT_NE(at, std::string::npos) << "not a line of the file as opened, or out of order: " << line;
      ASSERT_TRUE(at == 0 || original[at - 1] == '\n') << line;
      at += line.size();
      from = end + 1;
    }
    p->finish(1s);
    EXPECT_TRUE(slurp(file) == c.theirs) << "the file on disk is as the other program left it";
  }
}

// A damaged module loaded by a macro (load_module) stops it with a box that
// names the file and what is wrong with it; the message line keeps that.
TEST(ProbeDamagedModule, ALoadByAMacroIsNamedWithWhatIsWrong) {
  std::string module = slurp(std::string(ZVX_BINARY_DIR) + "/macros/default.ex");
  ASSERT_GT(module.size(), 100u);
  module[3] = 5;  // the first record's type: one that has no destination
  // The watcher of the test above, then the load: its error stops the
  // probe once it is ready.
  std::string source = kWatcher.substr(0, kWatcher.find("private probe()"));
  source += "private probe()\n" + probe::start_timer("50", "probe-peek") + probe::note_ready() +
            "  push_const \"bad.ex\"\n"
            "  load_module 1\n"
            "  return\n"
            "end\n";
  auto p = probe::start_ready({.source = source, .files = {{"bad.ex", module}}, .args = {}});
  ASSERT_TRUE(p);
  const Window box = p->wait_box("Zorvex-C Error", 0, 20s);
  ASSERT_NE(box, 0u) << p->notes();
  ASSERT_TRUE(p->keys(box, {"Return"}));
  const std::string said = p->path("bad.ex") + ": record 1 at byte 0 has the unknown type 5: Incorrect version";
  EXPECT_TRUE(xtest::eventually([&] { return p->note("message").value_or("") == said; }, 20s)) << p->notes();
  p->finish(1s);
}

}  // namespace
