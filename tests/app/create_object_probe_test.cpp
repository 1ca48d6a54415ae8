// Objects a macro creates in the shipped editor: the kinds and places that
// cannot be made are refused with their own codes, and nothing is made.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

struct CreateCase {
  const char* name;
  const char* type;
  const char* parent;  // "$form": the probe's form; else an id
  const char* flags;
  const char* rc;  // "id": a new object's id
};

// Ids 2 and 3 are the frame object and the command line.
const CreateCase kCreateCases[] = {
    {"mdi-form", "1", "$form", "64", "-2076"},        {"type-0", "0", "$form", "64", "-3015"},
    {"menu-record", "18", "$form", "64", "-3015"},    {"menu-item-record", "19", "$form", "64", "-3015"},
    {"type-20", "20", "$form", "64", "-3015"},        {"form-as-child", "2", "$form", "64", "-2077"},
    {"control-unplaced", "5", "$form", "0", "-2078"}, {"form-unplaced", "2", "$form", "0", "-3015"},
    {"control-in-frame", "5", "2", "64", "-2079"},    {"control-in-command-line", "5", "3", "64", "-2079"},
    {"dead-parent", "5", "30000", "64", "-3015"},     {"no-parent", "5", "0", "64", "-3015"},
    {"form-in-frame", "2", "2", "136", "id"},         {"control-in-form", "5", "$form", "64", "id"},
};

std::string module() {
  std::string s = R"(
global form = "0"
global made = ""

private probe()
)" + probe::make_form({.caption = "Probe creation", .width = "4000", .height = "3000", .maker = "", .pixels = false});
  int i = 0;
  for (const CreateCase& c : kCreateCases) {
    const std::string n = std::to_string(i++);
    s += "  push_const \"0\"\n  assign $rc\n  catch_begin\n  case_jump_ne @c" + n + ", \"0\", $rc\n";
    s += "  push_const \"" + std::string(c.type) + "\"\n";
    s += c.parent[0] == '$' ? "  push_var " + std::string(c.parent) + "\n"
                            : "  push_const \"" + std::string(c.parent) + "\"\n";
    s += "  push_const \"x\"\n  push_const \"10\"\n  push_const \"10\"\n  push_const \"80\"\n  push_const \"30\"\n";
    s += "  push_const \"" + std::string(c.flags) + "\"\n  create_object 8\n  catch_end\nc" + n + ":\n";
    s += "  push_const \"" + std::string(c.name) + "\"\n  push_var $rc\n  call_link 2, note\n";
  }
  s += R"(  push_const "last"
  last_window_id
  call_link 2, note
  push_const "zero-live"
  push_const "0"
  is_window_id
  call_link 2, note
  exit 0
  return
end
)";
  return s;
}

TEST(ProbeCreateObject, KindsAndPlacesThatCannotBeMadeAreRefusedWithTheirCodes) {
  const ProbeResult r = probe::run_to_end({.source = module()}, 30s);
  ASSERT_TRUE(r.ended) << r.describe();
  int made = 0;
  for (const CreateCase& c : kCreateCases) {
    SCOPED_TRACE(c.name);
    const std::string rc = r.note(c.name).value_or("none");
    if (std::string(c.rc) == "id") {
      EXPECT_GT(std::atoi(rc.c_str()), 3) << r.describe();
      ++made;
    } else {
      EXPECT_EQ(rc, c.rc) << r.describe();
    }
  }
  EXPECT_EQ(r.note("zero-live"), "0") << "id 0 is never an object\n" << r.describe();
  // The refused calls made nothing: the highest id is the last one made.
  const int last = std::atoi(r.note("last").value_or("0").c_str());
  EXPECT_EQ(std::to_string(last), r.note("control-in-form").value_or("")) << r.describe();
  EXPECT_EQ(made, 2);
}

}  // namespace
