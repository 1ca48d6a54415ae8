// What the default macros give a file, seen from inside the shipped
// editor: the status line's mode field names a program source's language
// however the file was opened, and a failed save names the file.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_start.h"

namespace {

using probe::ProbeResult;
using probe::start;

TEST(EditorModesProbe, AProgramSourceGetsTheModeOfItsLanguage) {
  const ProbeResult r = probe::run_to_end(
      {.source = R"(
private mode_of(key, line)
  push_var $line
  execute_command_line 1
  push_var $key
  property_get_current "mode-name"
  call_link 2, note
  return
end

private probe()
  push_const "start"
  property_get_current "mode-name"
  call_link 2, note
  push_const "header"
  push_const "open-file b.hpp"
  call_link 2, mode_of
  push_const "script"
  push_const "open-file c.py"
  call_link 2, mode_of
  push_const "text"
  push_const "open-file d.txt"
  call_link 2, mode_of
  push_const "upper"
  push_const "open-file E.H"
  call_link 2, mode_of
  exit 0
  return
end
)",
       .files =
           {{"a.c", "int x;\n"}, {"b.hpp", "int y;\n"}, {"c.py", "x = 1\n"}, {"d.txt", "words\n"}, {"E.H", "int z;\n"}},
       .args = {"a.c"}});
  ASSERT_TRUE(r.ended) << r.describe();
  probe::expect_notes(
      r, {{"start", "C"}, {"header", "C++"}, {"script", "Python"}, {"text", "Fundamental"}, {"upper", "C"}});
}

// A save that fails (its directory is gone) says so on the message line
// with the file's name, and the buffer stays modified.
TEST(EditorSaveProbe, AFailedSaveNamesTheFile) {
  const ProbeResult r = probe::run_to_end({.source = R"(
private probe()
  push_const "sub/f.txt"
  file_delete
  push_const "sub"
  file_rmdir
  push_const "x"
  keyin
  push_const "save-file"
  execute_command_line 1
  push_const "rc"
  push_var $rc
  call_link 2, note
  refresh 0
  push_const "message"
  get_message 0
  call_link 2, note
  push_const "modified"
  property_get_current "modified"
  call_link 2, note
  push_const "0"
  property_set_current "modified"
  exit 0
  return
end
)",
                                           .files = {{"sub/f.txt", "old\n"}},
                                           .args = {"sub/f.txt"}});
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_NE(r.note("rc"), "0") << r.describe();
  EXPECT_NE(r.note("message").value_or("").find("f.txt"), std::string::npos) << r.describe();
  EXPECT_NE(r.note("modified"), "0") << r.describe();
}

}  // namespace
