// A macro loop runs as fast inside the shipped editor as in a process with
// no window at all: the break key a loop polls at every jump is looked for
// by the clock in what the X connection has delivered, not asked of the
// server every few hundred jumps.
//
// Other programs on a busy machine stretch both sides by the time each
// waits for a processor. The kernel counts that wait for every thread
// (/proc/thread-self/schedstat: time run, time waited for a processor), so
// each run is measured as its wall time less that wait: what the loop
// itself took, waits on the X server included. The two sides take turns,
// run by run, so that both meet the same machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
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

constexpr const char* kSchedStat = "/proc/thread-self/schedstat";

// The thread's time on a processor and time waiting for one, in
// milliseconds, from the text of its schedstat ("run_ns wait_ns slices").
struct Sched {
  double run_ms = 0, queued_ms = 0;
};
std::optional<Sched> parse_sched(const std::string& text) {
  std::istringstream in(text);
  double run_ns = 0, wait_ns = 0;
  if (!(in >> run_ns >> wait_ns)) return std::nullopt;
  return Sched{run_ns / 1e6, wait_ns / 1e6};
}
std::optional<Sched> sched_now() { return parse_sched(probe::slurp(kSchedStat)); }

// One run: its wall time and what the kernel says of it (nullopt where the
// kernel keeps no schedstat). Its own time is the wall time less the time
// it waited for a processor.
struct RunTimes {
  double wall_ms = 0;
  std::optional<Sched> sched;
  double own_ms() const { return wall_ms - (sched ? sched->queued_ms : 0); }
  std::string text() const {
    char buf[128];
    if (sched)
      std::snprintf(buf, sizeof buf, "%.0f ms (on a processor %.0f, waiting for one %.0f)", wall_ms, sched->run_ms,
                    sched->queued_ms);
    else
      std::snprintf(buf, sizeof buf, "%.0f ms", wall_ms);
    return buf;
  }
};
std::optional<Sched> minus(const std::optional<Sched>& after, const std::optional<Sched>& before) {
  if (!after || !before) return std::nullopt;
  return Sched{after->run_ms - before->run_ms, after->queued_ms - before->queued_ms};
}

// The loop in this process, where no window system is attached.
class Headless {
 public:
  // False with the reason in *why when the loop cannot be made ready.
  bool load(std::string* why) {
    const std::string source = dir_ / "loop.e", module = dir_ / "loop.ex";
    std::ofstream(source) << kLoop;
    const std::string zozu =
        "'" + std::string(ZVX_BINARY_DIR) + "/tools/zozu/zozu' -q -o '" + module + "' '" + source + "'";
    if (std::system(zozu.c_str()) != 0) return *why = "zozu refused the loop", false;
    vm_reset();
    opcodes_clear(vm_dispatch);
    if (!macro_register_opcodes(vm_dispatch) || name_pool_init() != 0)
      return *why = "the interpreter did not start", false;
    names_attach_vm();
    uint32_t index = 0;
    bool module_file = false;
    if (mod_load_file(module, &index, &module_file, false) != 0) return *why = "the module did not load", false;
    spin_ = static_cast<int32_t>(name_find("spin", NF_CALLABLE));
    return true;
  }
  std::optional<RunTimes> run() {
    const std::optional<Sched> s0 = sched_now();
    const auto t0 = std::chrono::steady_clock::now();
    if (vm_call_index(spin_, {}) != ERR_OK) return std::nullopt;
    const auto t1 = std::chrono::steady_clock::now();
    return RunTimes{std::chrono::duration<double, std::milli>(t1 - t0).count(), minus(sched_now(), s0)};
  }

 private:
  zvxtest::TempDir dir_{"zvx-loop"};
  int32_t spin_ = 0;
};

TEST(MacroLoopSpeed, ALoopInTheEditorRunsAsFastAsWithoutAWindow) {
  std::string why;
  Headless alone;
  ASSERT_TRUE(alone.load(&why)) << why;

  // The editor runs the loop once for each file "goN" the test makes, timed
  // by the macro itself, with its thread's schedstat copied before and
  // after. Between runs it waits with the delay built-in, nearly idle.
  std::string probe_source = std::string(kLoop) + R"(
private wait-for(file)
wait:
  push_var $file
  push_const "B"
  file_date 2
  pop
  push_var $rc
  push_const "0"
  num_eq
  jump_if_true @here
  push_const "1"
  delay 1
  jump @wait
here:
  return
end

private probe()
  var n
  var t0
  push_const "0"
  assign $n
again:
  push_const "go"
  push_var $n
  concat
  call_link 1, wait-for
  push_const "/proc/thread-self/schedstat"
  push_const "before"
  push_var $n
  concat
  copy_file
  elapsed_ms
  assign $t0
  call_link 0, spin
  elapsed_ms
  push_var $t0
  sub
  assign $t0
  push_const "/proc/thread-self/schedstat"
  push_const "after"
  push_var $n
  concat
  copy_file
  push_const "run"
  push_var $n
  concat
  push_var $t0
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

  std::optional<RunTimes> best_alone, best_editor;
  auto keep_best = [](std::optional<RunTimes>& best, const RunTimes& t) {
    if (!best || t.own_ms() < best->own_ms()) best = t;
  };
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE(i);
    const std::optional<RunTimes> a = alone.run();
    ASSERT_TRUE(a) << "the loop failed without a window";
    keep_best(best_alone, *a);

    const std::string n = std::to_string(i);
    std::ofstream(p->path("go" + n)) << "go\n";
    const std::optional<std::string> ms = p->wait_note("run" + n, 120s);  // a sanitizer build runs it slowly
    ASSERT_TRUE(ms) << p->notes();
    RunTimes e{std::stod(*ms), minus(parse_sched(probe::slurp(p->path("after" + n))),
                                     parse_sched(probe::slurp(p->path("before" + n))))};
    // Both sides are measured the same way: where the kernel keeps the
    // counts, the editor's copies of them hold them too.
    ASSERT_EQ(e.sched.has_value(), a->sched.has_value())
        << probe::slurp(p->path("before" + n)) << " / " << probe::slurp(p->path("after" + n));
    keep_best(best_editor, e);
  }
  const probe::ProbeResult r = p->finish(60s);
  ASSERT_TRUE(r.ended) << r.describe();

  const double in_editor = best_editor->own_ms(), without = best_alone->own_ms();
  std::printf(
      "10M iterations, the fastest of %d turns each, less the wait for a processor: %.0f ms in the editor, "
      "%.0f ms without a window (%.2fx)\n  in the editor: %s\n  without a window: %s\n",
      kRuns, in_editor, without, in_editor / without, best_editor->text().c_str(), best_alone->text().c_str());
  if (!best_editor->sched) std::printf("  (no schedstat here: wall times compared)\n");
  // The goal is 1.1x; a loaded machine still slows either side a little
  // (shared caches, a busy X server), and a poll that asked the server
  // every few hundred jumps made it 9x.
  EXPECT_LT(in_editor, 2.0 * without + 20)
      << "in the editor " << best_editor->text() << ", without a window " << best_alone->text();
}

}  // namespace
