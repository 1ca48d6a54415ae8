// A foreign library loaded by a macro and the editor API table it calls:
// every entry answers, and what the table may not do from a form it refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

// A library calls each of the 40 entries of the editor API table and gets
// an answer from each (the library notes them; see data/api_probe_dll.cpp).
TEST(ProbeLibraryApi, ALibraryGetsAnAnswerFromEveryApiEntry) {
  auto p = start({.source = std::string(R"(
command api-answer()
  push_const "yes"
  return_rc
end

private probe()
  push_const ")") + ZVX_API_PROBE_DLL +
                            R"("
  dll_load 1
  push_const "load"
  push_var $rc
  call_link 2, note
  push_const "api"
  current_window_id
  push_const "api_report"
  find_index 1
  call_index 2
  call_link 2, note
  refresh 0
  push_const "message"
  get_message 0
  call_link 2, note
  exit 0
  return
end
)",
                  .files = {{"a.txt", "first\nsecond\n"}, {"api.txt", "api file\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  // The library's edits leave api.txt modified: leaving asks about it.
  const Window leaving = p->wait_window("Leaving");
  ASSERT_NE(leaving, 0u) << testing::PrintToString(p->shown_titles());
  ASSERT_TRUE(p->keys(leaving, {"n"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("load"), "0") << r.describe();
  EXPECT_EQ(r.note("api"), "done") << r.describe();
  struct Case {
    int at;
    const char* want;  // nullptr: any answer
  };
  // columns: the entry's byte offset, its answer to the library's call
  const Case cases[] = {
      {0, "0"},       {4, "0"},        {8, "1"},        {12, "5:tag20"}, {16, "0"},       {20, "0"},
      {24, "0"},      {28, "0"},       {32, nullptr},   {36, nullptr},   {40, "0"},       {44, "yes"},
      {48, nullptr},  {56, "counted"}, {60, "42"},      {64, "called"},  {68, "called"},  {72, "called"},
      {76, "0"},      {80, "called"},  {84, "5:tag24"}, {88, nullptr},   {92, nullptr},   {96, "0"},
      {100, "0"},     {104, nullptr},  {108, "0"},      {112, "3:xyz"},  {116, "3"},      {120, "0"},
      {172, nullptr}, {176, "bytes"},  {180, nullptr},  {184, "memory"}, {188, "called"}, {192, "called"},
      {196, "0"},     {200, "called"}, {204, nullptr},  {208, "0"},
  };
  static_assert(std::size(cases) == 40);
  for (const Case& c : cases) {
    const std::optional<std::string> got = r.note("api+" + std::to_string(c.at));
    ASSERT_TRUE(got) << "+" << c.at << " not called\n" << r.describe();
    EXPECT_NE(got, "null") << "+" << c.at;
    if (c.want) {
      EXPECT_EQ(got, c.want) << "+" << c.at;
    }
  }
  EXPECT_EQ(r.note("message"), "api message") << r.describe();
}

// A library's edit made while a form (which shows no file) is current is
// refused as the edit built-in refuses it: the form stays and gets no file;
// from the editor window the same edit shows the file there; from an id
// that names no window it is refused with its own code.
TEST(ProbeLibraryApi, ALibrarysEditFromAFormIsRefusedAndKeepsTheForm) {
  auto p = start({.source = std::string(probe::make_proc() + R"(
private probe()
  var a
  var form
  window_id_to_var $a
  push_const ")") + ZVX_API_PROBE_DLL +
                            R"("
  dll_load 1
)" + probe::form_beside_editor("Probe library form") +
                            R"(  push_const "from-form"
  push_var $form
  push_const "api_edit_in"
  find_index 1
  call_index 2
  call_link 2, note
  push_const "form-alive"
  push_var $form
  is_window_id
  call_link 2, note
  push_const "form-type"
  push_var $form
  property_get_handle "type", 0
  call_link 2, note
  push_const "after-form"
  push_const "api2.txt"
  absolute
  push_const "1"
  push_const "X"
  buf_match 3
  call_link 2, note
  push_const "from-editor"
  push_var $a
  push_const "api_edit_in"
  find_index 1
  call_index 2
  call_link 2, note
  push_const "opened"
  push_const "api2.txt"
  absolute
  push_const "1"
  push_const "X"
  buf_match 3
  call_link 2, note
  push_const "current-before"
  current_window_id
  call_link 2, note
  push_const "from-no-window"
  push_const "-1"
  push_const "api_edit_in"
  find_index 1
  call_index 2
  call_link 2, note
  push_const "current-after"
  current_window_id
  call_link 2, note
  exit 0
  return
end
)",
                  .files = {{"a.txt", "a\n"}, {"api2.txt", "api two\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  probe::expect_notes(r, {{"from-form", "-2073"}, {"form-alive", "1"}, {"form-type", "2"}});
  EXPECT_EQ(r.note("after-form"), "") << "no buffer was made for the form\n" << r.describe();
  EXPECT_EQ(r.note("from-editor"), "0") << r.describe();
  EXPECT_EQ(r.note("opened"), p->path("api2.txt")) << r.describe();
  // An id that names no window: the library's switch is refused, nothing
  // else changes.
  EXPECT_EQ(r.note("from-no-window"), "push -2088") << r.describe();
  EXPECT_EQ(r.note("current-after"), r.note("current-before")) << r.describe();
}

}  // namespace
