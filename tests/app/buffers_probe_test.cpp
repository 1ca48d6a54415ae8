// Buffers in the shipped editor: switching through the ring of buffers,
// the match over their names and the options of the edit command, as a
// macro in one editor window sees them.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using probe::noted;
using probe::ProbeResult;
using probe::push;
using probe::start;

// Notes `key` = the name of the buffer the current window shows, relative
// to the probe's directory.
std::string shown(const std::string& key) {
  return "  push_const \"" + key + "\"\n  property_get_current \"buffer-name\"\n  relative\n  call_link 2, note\n";
}

// Runs an edit command (option Q: a failure is only stored in rc) and notes
// rc, the buffer shown and its first line.
std::string edit(const std::string& key, const std::string& command) {
  return "  push_const \"0\"\n  assign $rc\n" + push("+Q " + command) + "  edit\n" + "  push_const \"" + key +
         "-rc\"\n  push_var $rc\n  call_link 2, note\n" + shown(key) +
         "  top_of_buffer\n  get_line $text\n  push_const \"" + key + "-line\"\n  push_var $text\n" +
         "  call_link 2, note\n";
}

// The ring of buffers runs in the order they were made; switching passes
// over hidden buffers (the command line's, one made hidden) unless asked
// for them, and the name match lists the visible buffers, then answers
// "String not found".
TEST(ProbeBuffers, SwitchingAndMatchingGoRoundTheVisibleBuffers) {
  std::string body = "  push_const \"b.txt\"\n  edit\n  push_const \"c.txt\"\n  edit\n";
  body += shown("start");
  for (const char* step : {"next_buffer 0", "next_buffer 0", "prev_buffer 0", "prev_buffer 0"})
    body += std::string("  ") + step + "\n" + shown(std::string(step) + "@" + std::to_string(body.size()));
  // c, now shown, is hidden from here on.
  body += "  push_const \"1\"\n  property_set_current \"buffer-flags\"\n";
  body += "  next_buffer 0\n" + shown("after-hiding");
  body += "  prev_buffer 0\n" + shown("back-over-hidden");
  body += push("H") + "  next_buffer 1\n" + shown("hidden-asked-for");
  body += noted("match-1", push("") + push("1") + "  buf_match 2\n  relative\n");
  body += noted("match-2", push("") + push("0") + "  buf_match 2\n  relative\n");
  body += noted("match-end", push("") + push("0") + "  buf_match 2\n");
  body += noted("window-number", "  next_window_number\n");
  const ProbeResult r = probe::run_to_end({.source = "private probe()\n" + body + "  exit 0\n  return\nend\n",
                                           .files = {{"a.txt", "a1\n"}, {"b.txt", "b1\n"}, {"c.txt", "c1\n"}},
                                           .args = {"a.txt"}});
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("start"), "c.txt") << r.describe();
  std::vector<std::string> walked;
  size_t at = 0;
  while ((at = r.notes.find("_buffer 0@", at)) != std::string::npos) {
    const size_t eq = r.notes.find('=', at), nl = r.notes.find('\n', at);
    walked.push_back(r.notes.substr(eq + 1, nl - eq - 1));
    at = nl;
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"a.txt", "b.txt", "a.txt", "c.txt"})) << r.describe();
  probe::expect_notes(r, {{"after-hiding", "a.txt"},
                          {"back-over-hidden", "b.txt"},
                          {"hidden-asked-for", "c.txt"},
                          {"match-1", "a.txt|0"},
                          {"match-2", "b.txt|0"},
                          {"match-end", "|-3022"},
                          {"window-number", "2|0"}});
}

// The edit command's options in the shipped editor: records of a given
// length, a temporary buffer, a file replacing the current buffer's text
// in place, a second buffer of a name already loaded, tabs expanded, and
// the refusals of malformed options.
TEST(ProbeBuffers, TheEditCommandsOptions) {
  std::string body = "  var text\n  var handle\n";
  body += edit("records", "+5 rec.txt");
  body += edit("temporary", "+T");
  body += "  property_get_current \"buffer\"\n  assign $handle\n";
  body += edit("replaced", "+R d.txt");
  body += noted("same-handle", "  property_get_current \"buffer\"\n  push_var $handle\n  str_eq\n");
  body += edit("second", "+D a.txt");
  body += noted("a-1", push("a.txt") + "  absolute\n" + push("1") + push("X") + "  buf_match 3\n");
  body += noted("a-2", push("a.txt") + "  absolute\n" + push("0") + push("X") + "  buf_match 3\n");
  body += noted("a-3", push("a.txt") + "  absolute\n" + push("0") + push("X") + "  buf_match 3\n");
  body += edit("expanded", "+E tabs.txt");
  body += edit("bad-letter", "+Z b.txt");
  body += edit("short", "+ b.txt");
  body += edit("bad-undo", "+U:-1 b.txt");
  body += edit("no-buffer", "+B no such buffer");
  auto p = start(
      {.source = "private probe()\n" + body + "  exit 0\n  return\nend\n",
       .files =
           {{"a.txt", "a1\n"}, {"b.txt", "b1\n"}, {"d.txt", "d1\n"}, {"rec.txt", "abcdefghij"}, {"tabs.txt", "\tx\n"}},
       .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  struct Case {
    std::string key, rc, shown, line;
  };
  const Case cases[] = {
      {"records", "0", "rec.txt", "abcde"},
      {"temporary", "0", "", ""},
      {"replaced", "0", "d.txt", "d1"},
      {"second", "0", "a.txt", "a1"},
      {"expanded", "0", "tabs.txt", "        x"},
      {"bad-letter", "-3030", "tabs.txt", "        x"},
      {"short", "-3030", "tabs.txt", "        x"},
      {"bad-undo", "-3030", "tabs.txt", "        x"},
      {"no-buffer", "-2", "tabs.txt", "        x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(r.note(c.key + "-rc"), c.rc) << r.describe();
    EXPECT_EQ(r.note(c.key), c.shown) << r.describe();
    EXPECT_EQ(r.note(c.key + "-line"), c.line) << r.describe();
  }
  EXPECT_EQ(r.note("same-handle"), "1|0") << "the replaced buffer keeps its handle: " << r.describe();
  // Two buffers of the name, then no more.
  EXPECT_EQ(r.note("a-1"), p->path("a.txt") + "|0") << r.describe();
  EXPECT_EQ(r.note("a-2"), p->path("a.txt") + "|0") << r.describe();
  EXPECT_EQ(r.note("a-3"), "|-3022") << r.describe();
}

}  // namespace
