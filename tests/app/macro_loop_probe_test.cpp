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
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/names.h"
#include "macro/names_vm.h"
#include "macro/opcodes.h"
#include "tests/macro/own_interp.h"
#include "tests/support/probe.h"
#include "tests/support/probe_start.h"
#include "tests/support/sanitized.h"
#include "tests/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// The sanitizer build times nothing: each side runs once, for its results.
constexpr int kRuns = zvxtest::kSanitized ? 1 : 5;

// i = 0; while (i < kSpinCount) i = i + 1
const std::string kSpinCount = zvxtest::kSanitized ? "1000000" : "10000000";
const std::string kLoop = R"(
proc spin()
  var i
  push_const "0"
  assign $i
top:
  push_var $i
  push_const ")" + kSpinCount +
                          R"("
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

// One call of a loaded procedure, timed. The clock is read outside the
// schedstat's two readings, so a wait for a processor that it counts lies
// within the wall time.
std::optional<RunTimes> timed_call(Interp& in, int32_t proc) {
  const auto t0 = std::chrono::steady_clock::now();
  const std::optional<Sched> s0 = sched_now();
  if (vm_call_index(in, proc, {}) != ERR_OK) return std::nullopt;
  const std::optional<Sched> s1 = sched_now();
  const auto t1 = std::chrono::steady_clock::now();
  return RunTimes{std::chrono::duration<double, std::milli>(t1 - t0).count(), minus(s1, s0)};
}

// Assembles `source` with zozu and loads it into this process's
// interpreter, where no window system is attached; false with the reason.
bool load_headless(Interp& in, const std::string& source_text, std::string* why) {
  zvxtest::TempDir dir{"zvx-loop"};
  const std::string source = dir / "loop.e", module = dir / "loop.ex";
  std::ofstream(source) << source_text;
  const std::string zozu =
      "'" + std::string(ZVX_BINARY_DIR) + "/tools/zozu/zozu' -q -o '" + module + "' '" + source + "'";
  if (std::system(zozu.c_str()) != 0) {
    *why = "zozu refused the loop";
    return false;
  }
  interp_init(in);
  opcodes_clear(in.dispatch);
  if (!macro_register_opcodes(in.dispatch) || name_pool_init(in) != 0) {
    *why = "the interpreter did not start";
    return false;
  }
  names_attach_vm(in);
  uint32_t index = 0;
  bool module_file = false;
  if (mod_load_file(in, module, &index, &module_file, false) != 0) {
    *why = "the module did not load";
    return false;
  }
  return true;
}

// The loop in this process, where no window system is attached.
class Headless {
 public:
  // False with the reason in *why when the loop cannot be made ready.
  bool load(std::string* why) {
    if (!load_headless(own_.state(), kLoop, why)) return false;
    spin_ = static_cast<int32_t>(name_find(own_.state(), "spin", NF_CALLABLE));
    return true;
  }
  std::optional<RunTimes> run() { return timed_call(own_.state(), spin_); }

 private:
  OwnInterp own_;
  int32_t spin_ = 0;
};

TEST(MacroLoopSpeed, ALoopInTheEditorRunsAsFastAsWithoutAWindow) {
  std::string why;
  Headless alone;
  ASSERT_TRUE(alone.load(&why)) << why;

  // The editor runs the loop once for each file "goN" the test makes, timed
  // by the macro itself, with its thread's schedstat copied before and
  // after. Between runs it waits with the delay built-in, nearly idle.
  std::string probe_source = kLoop + R"(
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
  elapsed_ms
  assign $t0
  push_const "/proc/thread-self/schedstat"
  push_const "before"
  push_var $n
  concat
  copy_file
  call_link 0, spin
  push_const "/proc/thread-self/schedstat"
  push_const "after"
  push_var $n
  concat
  copy_file
  elapsed_ms
  push_var $t0
  sub
  assign $t0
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
      "%s iterations, the fastest of %d turns each, less the wait for a processor: %.0f ms in the editor, "
      "%.0f ms without a window (%.2fx)\n  in the editor: %s\n  without a window: %s\n",
      kSpinCount.c_str(), kRuns, in_editor, without, in_editor / without, best_editor->text().c_str(),
      best_alone->text().c_str());
  if (!best_editor->sched) std::printf("  (no schedstat here: wall times compared)\n");
  if (zvxtest::kSanitized) {
    std::printf("  (sanitizer build: the times are not compared)\n");
    return;
  }
  // The goal is 1.1x; a loaded machine still slows either side a little
  // (shared caches, a busy X server), and a poll that asked the server
  // every few hundred jumps made it 9x.
  EXPECT_LT(in_editor, 2.0 * without + 20)
      << "in the editor " << best_editor->text() << ", without a window " << best_alone->text();
}

}  // namespace

namespace {

// The fastest of kRuns calls of a loaded procedure, each its wall time less
// its wait for a processor: milliseconds, or -1 with the reason in *why.
double best_headless_ms(Interp& in, const char* name, std::string* why) {
  const int32_t proc = static_cast<int32_t>(name_find(in, name, NF_CALLABLE));
  double best = 1e9;
  for (int i = 0; i < kRuns; ++i) {
    const std::optional<RunTimes> t = timed_call(in, proc);
    if (!t) {
      *why = std::string(name) + " failed";
      return -1;
    }
    best = std::min(best, t->own_ms());
  }
  return best;
}

// The loop forms macros write, each a procedure that counts to 10^6 and
// returns its counter: the plain form, the constant first, a local limit,
// two statements (the second's count left in the global g3), a global
// counter, a call in the loop, a call with an argument and a local, a string
// append beside the count, and an if and else beside it (returning the sum
// of what each branch counted). The benchmarks run the same file.
std::string loop_forms() { return probe::slurp(ZVX_LOOP_FORMS); }

struct FormRun {
  const char* proc;
  const char* result;
};
const FormRun kFormRuns[] = {{"f0", "1000000"}, {"f1", "1000000"}, {"f2", "1000000"},
                             {"f3", "1000000"}, {"f4", "1000000"}, {"f5", "1000000"},
                             {"f6", "1000000"}, {"f7", "1000000"}, {"f8", "1000000"}};

// Each form counts to its end in the shipped editor, and runs there about
// as fast as in this process: the editor runs the same fast loop.
TEST(MacroLoopSpeed, EveryLoopFormCountsToItsEndInTheEditorAsFastAsWithoutAWindow) {
  const std::string forms = loop_forms();
  ASSERT_FALSE(forms.empty()) << ZVX_LOOP_FORMS << " cannot be read";
  std::string why;
  // Without a window the forms run only to be timed: not in the sanitizer build.
  double alone[std::size(kFormRuns)] = {};
  OwnInterp own;
  if (!zvxtest::kSanitized) {
    ASSERT_TRUE(load_headless(own.state(), forms, &why)) << why;
    for (size_t f = 0; f < std::size(kFormRuns); ++f) {
      alone[f] = best_headless_ms(own.state(), kFormRuns[f].proc, &why);
      ASSERT_GT(alone[f], 0) << why;
    }
  }

  // In the editor: each form kRuns times, noting its result and each run's
  // milliseconds, with its thread's schedstat copied before and after, so
  // that both sides count a run's time less its wait for a processor.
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
  push_const "/proc/thread-self/schedstat"
  push_const "NAME-before"
  push_var $n
  concat
  copy_file
  call_link 0, NAME
  assign $v
  push_const "/proc/thread-self/schedstat"
  push_const "NAME-after"
  push_var $n
  concat
  copy_file
  elapsed_ms
  push_var $t0
  sub
  assign $ms
  push_const "NAMEms"
  push_var $n
  concat
  push_var $ms
  call_link 2, note
  incr $n
  push_var $n
  push_const "RUNS"
  num_lt
  jump_if_true @NAME_again
  push_const "NAME"
  push_var $v
  call_link 2, note
  return
end
)";
  timing.replace(timing.find("RUNS"), 4, std::to_string(kRuns));
  std::string probe_source = forms, calls;
  for (const FormRun& f : kFormRuns) {
    std::string t = timing;
    for (size_t at; (at = t.find("NAME")) != std::string::npos;) t.replace(at, 4, f.proc);
    probe_source += t;
    calls += "  call_link 0, time_" + std::string(f.proc) + "\n";
  }
  probe_source += "\nprivate probe()\n" + calls +
                  "  push_const \"g3\"\n  push_var $g3\n  call_link 2, note\n  exit 0\n  return\nend\n";
  // A loaded machine can hold either side up for a whole run: a form that
  // looks slow is measured again, both sides, and the fastest runs count.
  double in_editor[std::size(kFormRuns)];
  std::fill(std::begin(in_editor), std::end(in_editor), 1e9);
  const auto slow = [&](size_t f) { return in_editor[f] >= 2.0 * alone[f] + 20; };
  for (int round = 0; round < (zvxtest::kSanitized ? 1 : 3); ++round) {
    SCOPED_TRACE(round);
    if (round > 0) {
      if (std::none_of(std::begin(kFormRuns), std::end(kFormRuns),
                       [&](const FormRun& f) { return slow(&f - kFormRuns); }))
        break;
      for (size_t f = 0; f < std::size(kFormRuns); ++f)
        alone[f] = std::min(alone[f], best_headless_ms(own.state(), kFormRuns[f].proc, &why));
    }
    auto p = probe::start({.source = probe_source});
    ASSERT_TRUE(p);
    const probe::ProbeResult r = p->finish(300s);  // a sanitizer build runs the loops slowly
    ASSERT_TRUE(r.ended) << r.describe();
    for (size_t f = 0; f < std::size(kFormRuns); ++f) {
      const FormRun& form = kFormRuns[f];
      EXPECT_EQ(r.note(form.proc), form.result) << form.proc << ": " << r.describe();
      // The two statements' second counts by 2.
      if (std::string_view(form.proc) == "f3") {
        EXPECT_EQ(r.note("g3"), "2000000") << r.describe();
      }
      for (int n = 0; n < kRuns; ++n) {
        const std::string run = std::string(form.proc) + "ms" + std::to_string(n);
        const auto ms = r.note(run);
        ASSERT_TRUE(ms) << run << ": " << r.describe();
        const auto sched = [&](const char* when) {
          return parse_sched(probe::slurp(p->path(std::string(form.proc) + when + std::to_string(n))));
        };
        const RunTimes t{std::stod(*ms), minus(sched("-after"), sched("-before"))};
        in_editor[f] = std::min(in_editor[f], t.own_ms());
      }
      std::printf("%s: %.0f ms in the editor", form.proc, in_editor[f]);
      if (alone[f] > 0) std::printf(", %.0f ms without a window (%.2fx)", alone[f], in_editor[f] / alone[f]);
      std::printf("\n");
    }
  }
  // As above: loose, for a loaded machine; a form the editor ran by its
  // handlers alone takes several times as long.
  if (zvxtest::kSanitized) return;  // the counts were checked; the times say nothing
  for (size_t f = 0; f < std::size(kFormRuns); ++f)
    EXPECT_FALSE(slow(f)) << kFormRuns[f].proc << ": " << in_editor[f] << " ms in the editor, " << alone[f]
                          << " ms without a window";
}

}  // namespace
