// A macro loop runs as fast inside the shipped editor as in a process with
// no window at all: the break key a loop polls at every jump is looked for
// by the clock in what the X connection has delivered, not asked of the
// server every few hundred jumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "macro/interp.h"
#include "macro/module.h"
#include "macro/names.h"
#include "macro/names_vm.h"
#include "macro/opcodes.h"
#include "tests/support/probe_start.h"
#include "tests/temp_dir.h"

namespace {

using namespace std::chrono_literals;

constexpr int kRuns = 5;

// i = 0; while (i < 10000000) i = i + 1
const char kLoop[] = R"(
proc spin()
  var i
  push_const "0"
  assign $i
top:
  push_var $i
  push_const "10000000"
  num_lt
  jump_if_false @done
  push_var $i
  push_const "1"
  add
  assign $i
  jump @top
done:
  return
end
)";

// Assembles `source` with zozu and loads it into this process's
// interpreter, where no window system is attached; false with the reason.
bool load_headless(const std::string& source_text, std::string* why) {
  zvxtest::TempDir dir{"zvx-loop"};
  const std::string source = dir / "loop.e", module = dir / "loop.ex";
  std::ofstream(source) << source_text;
  const std::string zozu =
      "'" + std::string(ZVX_BINARY_DIR) + "/tools/zozu/zozu' -q -o '" + module + "' '" + source + "'";
  if (std::system(zozu.c_str()) != 0) {
    *why = "zozu refused the loop";
    return false;
  }
  vm_reset();
  opcodes_clear(vm_dispatch);
  if (!macro_register_opcodes(vm_dispatch) || name_pool_init() != 0) {
    *why = "the interpreter did not start";
    return false;
  }
  names_attach_vm();
  uint32_t index = 0;
  bool module_file = false;
  if (mod_load_file(module, &index, &module_file, false) != 0) {
    *why = "the module did not load";
    return false;
  }
  return true;
}

// The fastest of kRuns calls of a loaded procedure: milliseconds, or -1
// with the reason in *why.
double best_headless_ms(const char* name, std::string* why) {
  const int32_t proc = static_cast<int32_t>(name_find(name, NF_CALLABLE));
  double best = 1e9;
  for (int i = 0; i < kRuns; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    if (vm_call_index(proc, {}) != ERR_OK) {
      *why = std::string(name) + " failed";
      return -1;
    }
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// The fastest of kRuns runs of the loop in this process, where no window
// system is attached: milliseconds, or -1 with the reason in *why.
double headless_ms(std::string* why) { return load_headless(kLoop, why) ? best_headless_ms("spin", why) : -1; }

TEST(MacroLoopSpeed, ALoopInTheEditorRunsAsFastAsWithoutAWindow) {
  std::string why;
  const double alone = headless_ms(&why);
  ASSERT_GT(alone, 0) << why;

  // The same loop in the editor, timed by the macro itself, kRuns times.
  std::string probe_source = std::string(kLoop) + R"(
private probe()
  var n
  var t0
  push_const "0"
  assign $n
again:
  elapsed_ms
  assign $t0
  call_link 0, spin
  push_const "run"
  push_var $n
  concat
  elapsed_ms
  push_var $t0
  sub
  call_link 2, note
  incr $n
  push_var $n
  push_const ")" + std::to_string(kRuns) +
                             R"("
  num_lt
  jump_if_true @again
  exit 0
  return
end
)";
  auto p = probe::start({.source = probe_source});
  ASSERT_TRUE(p);
  const probe::ProbeResult r = p->finish(180s);  // a sanitizer build runs the loops slowly
  ASSERT_TRUE(r.ended) << r.describe();
  double in_editor = 1e9;
  for (int i = 0; i < kRuns; ++i) {
    const auto ms = r.note("run" + std::to_string(i));
    ASSERT_TRUE(ms) << r.describe();
    in_editor = std::min(in_editor, std::stod(*ms));
  }
  std::printf("10M iterations: %.0f ms in the editor, %.0f ms without a window (%.2fx)\n", in_editor, alone,
              in_editor / alone);
  // The goal is 1.1x; a loaded machine stretches either side, and a poll
  // that asked the server every few hundred jumps made it 9x.
  EXPECT_LT(in_editor, 2.0 * alone + 20) << "in the editor " << in_editor << " ms, without a window " << alone << " ms";
}

}  // namespace

namespace {

// The loop forms macros write, each a procedure that counts to 10^6 and
// returns its counter: the plain form, the constant first, a local limit,
// two statements, a global counter, a call in the loop and a call with an
// argument and a local.
const char kForms[] = R"(
global g4 = "0"

proc f0()
  var i
  push_const "0"
  assign $i
a_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @a_done
  push_var $i
  push_const "1"
  add
  assign $i
  jump @a_top
a_done:
  push_var $i
  return_value
end

proc f1()
  var i
  push_const "0"
  assign $i
b_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @b_done
  push_const "1"
  push_var $i
  add
  assign $i
  jump @b_top
b_done:
  push_var $i
  return_value
end

proc f2()
  var i
  var n
  push_const "1000000"
  assign $n
  push_const "0"
  assign $i
c_top:
  push_var $i
  push_var $n
  num_lt
  jump_if_false @c_done
  push_var $i
  push_const "1"
  add
  assign $i
  jump @c_top
c_done:
  push_var $i
  return_value
end

proc f3()
  var i
  var j
  push_const "0"
  assign $i
  push_const "0"
  assign $j
d_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @d_done
  push_var $i
  push_const "1"
  add
  assign $i
  push_var $j
  push_const "2"
  add
  assign $j
  jump @d_top
d_done:
  push_var $j
  return_value
end

proc f4()
  push_const "0"
  assign $g4
e_top:
  push_var $g4
  push_const "1000000"
  num_lt
  jump_if_false @e_done
  push_var $g4
  push_const "1"
  add
  assign $g4
  jump @e_top
e_done:
  push_var $g4
  return_value
end

proc f5()
  var i
  push_const "0"
  assign $i
f_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @f_done
  push_var $i
  call_link 0, one
  add
  assign $i
  jump @f_top
f_done:
  push_var $i
  return_value
end

proc one()
  push_const "1"
  return_value
end

proc f6()
  var i
  push_const "0"
  assign $i
g_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @g_done
  push_var $i
  call_link 1, inc
  assign $i
  jump @g_top
g_done:
  push_var $i
  return_value
end

proc inc(x)
  var y
  push_var $x
  push_const "1"
  add
  assign $y
  push_var $y
  return_value
end
)";

struct FormRun {
  const char* proc;
  const char* result;
};
const FormRun kFormRuns[] = {{"f0", "1000000"}, {"f1", "1000000"}, {"f2", "1000000"}, {"f3", "2000000"},
                             {"f4", "1000000"}, {"f5", "1000000"}, {"f6", "1000000"}};

// Each form counts to its end in the shipped editor, and runs there about
// as fast as in this process: the editor runs the same fast loop.
TEST(MacroLoopSpeed, EveryLoopFormCountsToItsEndInTheEditorAsFastAsWithoutAWindow) {
  std::string why;
  ASSERT_TRUE(load_headless(kForms, &why)) << why;
  double alone[std::size(kFormRuns)];
  for (size_t f = 0; f < std::size(kFormRuns); ++f) {
    alone[f] = best_headless_ms(kFormRuns[f].proc, &why);
    ASSERT_GT(alone[f], 0) << why;
  }

  // In the editor: each form kRuns times, noting its result and the
  // fastest run's milliseconds.
  std::string timing = R"(
private time_NAME()
  var t0
  var best
  var n
  var v
  var ms
  push_const "1000000000"
  assign $best
  push_const "0"
  assign $n
NAME_again:
  elapsed_ms
  assign $t0
  call_link 0, NAME
  assign $v
  elapsed_ms
  push_var $t0
  sub
  assign $ms
  push_var $ms
  push_var $best
  num_lt
  jump_if_false @NAME_slower
  push_var $ms
  assign $best
NAME_slower:
  incr $n
  push_var $n
  push_const "RUNS"
  num_lt
  jump_if_true @NAME_again
  push_const "NAME"
  push_var $v
  call_link 2, note
  push_const "NAMEms"
  push_var $best
  call_link 2, note
  return
end
)";
  timing.replace(timing.find("RUNS"), 4, std::to_string(kRuns));
  std::string probe_source = kForms, calls;
  for (const FormRun& f : kFormRuns) {
    std::string t = timing;
    for (size_t at; (at = t.find("NAME")) != std::string::npos;) t.replace(at, 4, f.proc);
    probe_source += t;
    calls += "  call_link 0, time_" + std::string(f.proc) + "\n";
  }
  probe_source += "\nprivate probe()\n" + calls + "  exit 0\n  return\nend\n";
  auto p = probe::start({.source = probe_source});
  ASSERT_TRUE(p);
  const probe::ProbeResult r = p->finish(300s);  // a sanitizer build runs the loops slowly
  ASSERT_TRUE(r.ended) << r.describe();
  for (size_t f = 0; f < std::size(kFormRuns); ++f) {
    const FormRun& form = kFormRuns[f];
    EXPECT_EQ(r.note(form.proc), form.result) << form.proc << ": " << r.describe();
    const auto ms = r.note(std::string(form.proc) + "ms");
    ASSERT_TRUE(ms) << r.describe();
    const double in_editor = std::stod(*ms);
    std::printf("%s: %.0f ms in the editor, %.0f ms without a window\n", form.proc, in_editor, alone[f]);
    // As above: loose, for a loaded machine; a form the editor ran by its
    // handlers alone takes several times as long.
    EXPECT_LT(in_editor, 2.0 * alone[f] + 20) << form.proc;
  }
}

}  // namespace
