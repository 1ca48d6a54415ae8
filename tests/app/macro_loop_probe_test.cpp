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

// The fastest of kRuns runs of the loop in this process, where no window
// system is attached: milliseconds, or -1 with the reason in *why.
double headless_ms(std::string* why) {
  zvxtest::TempDir dir{"zvx-loop"};
  const std::string source = dir / "loop.e", module = dir / "loop.ex";
  std::ofstream(source) << kLoop;
  const std::string zozu =
      "'" + std::string(ZVX_BINARY_DIR) + "/tools/zozu/zozu' -q -o '" + module + "' '" + source + "'";
  if (std::system(zozu.c_str()) != 0) {
    *why = "zozu refused the loop";
    return -1;
  }
  vm_reset();
  opcodes_clear(vm_dispatch);
  if (!macro_register_opcodes(vm_dispatch) || name_pool_init() != 0) {
    *why = "the interpreter did not start";
    return -1;
  }
  names_attach_vm();
  uint32_t index = 0;
  bool module_file = false;
  if (mod_load_file(module, &index, &module_file, false) != 0) {
    *why = "the module did not load";
    return -1;
  }
  const int32_t spin = static_cast<int32_t>(name_find("spin", NF_CALLABLE));
  double best = 1e9;
  for (int i = 0; i < kRuns; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    if (vm_call_index(spin, {}) != ERR_OK) {
      *why = "the loop failed";
      return -1;
    }
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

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
