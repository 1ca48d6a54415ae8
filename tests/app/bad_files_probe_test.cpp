// The editor's own files as bad input, seen by the macros of the shipped
// program: a lexer file beside the program that cannot be used at all is
// reported to the lexer-error procedure once the macros are there.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "tests/special_files.h"
#include "tests/support/probe.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::ProbeSpec;
using probe::slurp;
using zvxtest::Special;

// _clex_error notes its report and ends the editor; without a report the
// editor keeps running and the probe's bound ends it.
constexpr const char* kReportAndLeave = R"(
proc _clex_error(text)
  push_const "report"
  push_var $text
  call_link 2, note
  exit 0
  return
end

private probe()
  push_const "started"
  push_const "1"
  call_link 2, note
  return
end
)";

TEST(ProbeBadFiles, ALexerFileThatCannotBeUsedAtStartUpIsReported) {
  struct Case {
    const char* name;
    Special kind;
    const char* code;  // in the report
    const char* said;  // on standard error
  };
  // Each is said as what it is, not as a lack of memory or of access.
  const Case cases[] = {
      {"a directory", Special::Directory, "-2145", "Not a regular file"},
      {"a FIFO", Special::Fifo, "-2145", "Not a regular file"},
      {"a link to /dev/zero", Special::DevZero, "-2145", "Not a regular file"},
      {"64 MiB of garbage", Special::Garbage, "-2146", "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const std::unique_ptr<Probe> p = Probe::start(
        {.source = kReportAndLeave,
         .beside_program = [&](const std::string& dir) { zvxtest::make_special(dir + "/zorvex.zlx", c.kind); }},
        &why);
    ASSERT_TRUE(p) << why;
    const ProbeResult r = p->finish(20s);
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.note("started"), "1") << r.describe();
    const std::string tail = std::string("/bin/zorvex.zlx\0", 16) + c.code + " ]=";
    const std::string report = r.note("report").value_or("");
    ASSERT_GE(report.size(), tail.size()) << r.describe();
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail) << r.describe();
    EXPECT_NE(r.err.find(std::string("zorvex.zlx: ") + c.said), std::string::npos) << r.err;
  }
}

// A binary (its load cut lines at the limit) is changed by a save only when
// the user says so: No leaves the file as it was, Yes saves.
TEST(ProbeBadFiles, SavingABinaryAsksBeforeItChangesTheFile) {
  const std::string binary = std::string(
                                 "\x7f"
                                 "ELF\x02\x01   \n",
                                 10) +
                             std::string(3000, 'A') + "\x01\x02";
  auto p = probe::start({.source = R"(
private probe()
  push_const "a.out"
  edit
  push_const "opened"
  push_var $rc
  call_link 2, note
  save 0
  push_const "first"
  push_var $rc
  call_link 2, note
  save 0
  push_const "second"
  push_var $rc
  call_link 2, note
  exit 0
  return
end
)",
                         .files = {{"a.out", binary}}});
  ASSERT_TRUE(p);
  // A box titled "Zorvex" answered with a key, once its text is up; then
  // the note the macro writes after it. The box answered before may still
  // show.
  Window answered = 0;
  auto answer = [&](const char* key, const char* note) {
    const Window box = answered = p->wait_box("Zorvex", answered);
    if (box == 0 || !p->keys(box, {key})) return false;
    return xtest::eventually([&] { return p->note(note).has_value(); }, 10s);
  };
  ASSERT_TRUE(answer("Return", "opened")) << "no \"Lines truncated\"; " << p->notes();
  ASSERT_TRUE(answer("n", "first")) << "no question; " << p->notes();
  EXPECT_EQ(p->note("first"), "-2038") << p->notes();
  EXPECT_EQ(slurp(p->path("a.out")), binary) << "No leaves the file as it was";
  ASSERT_TRUE(answer("y", "second")) << "no second question; " << p->notes();
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("second"), "0") << r.describe();
  EXPECT_EQ(slurp(p->path("a.out")), std::string("\x7f"
                                                 "ELF\x02\x01\n",
                                                 7) +
                                         std::string(3000, 'A') + "\x01\x02\n");
}

}  // namespace
