// Byte-code loops through the interpreter, written in zozu's text form,
// assembled by zozu's own assembler, loaded as a module file and called by
// name, as the editor runs a macro.
//
// BM_ByteCodeIncrementLoop is the loop a macro writes,
//   i = 0; while (i < 1000000) i = i + 1;
// with the test at the top and a jump back: nine instructions an iteration,
// reported as ns_per_iteration. For comparison, the same loop in python3
// and lua5.4 (bench/compare.sh runs both):
//   def f():
//       i = 0
//       while i < 1000000: i = i + 1
//   local i = 0; while i < 1000000 do i = i + 1 end
// BM_DispatchLoop (incr, push_var, push_const, num_lt, jump_if_true) is the
// floor of fetch and dispatch with the cheapest arithmetic; BM_CountedLoop a
// for loop with nothing in its body; BM_StraightLine push_var and pop with
// no jumps at all. Those report ns_per_op. BM_CallLoop calls a procedure
// that returns "1" in a loop of 10^5, i = i + one(): ns_per_call, a call,
// its return and the loop around them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ref_files.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/key_input.h"
#include "macro/module.h"
#include "macro/names.h"
#include "macro/names_vm.h"
#include "macro/opcodes.h"
#include "macro/stack.h"
#include "tools/zozu/zozu.h"

namespace {

// The count of the loops below; ZVX_LOOP_COUNT may set another (each
// "1000000" of the source becomes it), for a whole process that runs one
// loop of, say, 10^7 (bench/compare.sh).
int loop_count() {
  static const int n = [] {
    const char* e = std::getenv("ZVX_LOOP_COUNT");
    const int v = e ? std::atoi(e) : 0;
    return v > 0 ? v : 1000000;
  }();
  return n;
}

const char kSource[] = R"(
; i = 0; while (i < 1000000) i = i + 1
proc increment_loop()
  var i
  push_const "0"
  assign $i
top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @done
  push_var $i
  push_const "1"
  add
  assign $i
  jump @top
done:
  push_var $i
  return_value
end

; i = 0; do i++; while (i < 1000000)
proc dispatch_loop()
  var i
  push_const "0"
  assign $i
d_top:
  incr $i
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_true @d_top
  return
end

; i = 0; while (i < 100000) i = i + one()
proc call_loop()
  var i
  push_const "0"
  assign $i
k_top:
  push_var $i
  push_const "100000"
  num_lt
  jump_if_false @k_done
  push_var $i
  call_link 0, one
  add
  assign $i
  jump @k_top
k_done:
  return
end

proc one()
  push_const "1"
  return_value
end

; The forms macros write besides the one above, 10^6 times each.
; i = 0; while (i < 1000000) i = 1 + i
proc form_swapped()
  var i
  push_const "0"
  assign $i
fs_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @fs_done
  push_const "1"
  push_var $i
  add
  assign $i
  jump @fs_top
fs_done:
  push_var $i
  return_value
end

; n = 1000000; i = 0; while (i < n) i = i + 1
proc form_local_limit()
  var i
  var n
  push_const "1000000"
  assign $n
  push_const "0"
  assign $i
fl_top:
  push_var $i
  push_var $n
  num_lt
  jump_if_false @fl_done
  push_var $i
  push_const "1"
  add
  assign $i
  jump @fl_top
fl_done:
  push_var $i
  return_value
end

; i = 0; j = 0; while (i < 1000000) { i = i + 1; j = j + 2 }
proc form_two_statements()
  var i
  var j
  push_const "0"
  assign $i
  push_const "0"
  assign $j
ft_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @ft_done
  push_var $i
  push_const "1"
  add
  assign $i
  push_var $j
  push_const "2"
  add
  assign $j
  jump @ft_top
ft_done:
  push_var $i
  return_value
end

global form-g = "0"

; g = 0; while (g < 1000000) g = g + 1, g a global
proc form_global()
  push_const "0"
  assign $form-g
fg_top:
  push_var $form-g
  push_const "1000000"
  num_lt
  jump_if_false @fg_done
  push_var $form-g
  push_const "1"
  add
  assign $form-g
  jump @fg_top
fg_done:
  push_var $form-g
  return_value
end

; i = 0; while (i < 1000000) i = i + one()
proc form_call()
  var i
  push_const "0"
  assign $i
fc_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @fc_done
  push_var $i
  call_link 0, one
  add
  assign $i
  jump @fc_top
fc_done:
  push_var $i
  return_value
end

; i = 0; while (i < 1000000) i = inc(i), inc(x) { y = x + 1; return y }
proc form_call_arg()
  var i
  push_const "0"
  assign $i
fa_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @fa_done
  push_var $i
  call_link 1, inc
  assign $i
  jump @fa_top
fa_done:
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

; s = "abcdefghij"; i = 0; while (i < 1000000) { t = s + "x"; i = i + 1 }
proc form_string_append()
  var i
  var s
  var t
  push_const "abcdefghij"
  assign $s
  push_const "0"
  assign $i
fsa_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @fsa_done
  push_var $s
  push_const "x"
  concat
  assign $t
  push_var $i
  push_const "1"
  add
  assign $i
  jump @fsa_top
fsa_done:
  push_var $i
  return_value
end

; i = 0; a = 0; b = 0
; while (i < 1000000) { if (i < 500000) a = a + 1; else b = b + 1; i = i + 1 }
proc form_branch()
  var i
  var a
  var b
  push_const "0"
  assign $i
  push_const "0"
  assign $a
  push_const "0"
  assign $b
fb_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @fb_done
  push_var $i
  push_const "500000"
  num_lt
  jump_if_false @fb_else
  push_var $a
  push_const "1"
  add
  assign $a
  jump @fb_next
fb_else:
  push_var $b
  push_const "1"
  add
  assign $b
fb_next:
  push_var $i
  push_const "1"
  add
  assign $i
  jump @fb_top
fb_done:
  push_var $i
  return_value
end

; for i = 1 to 1000000 (an empty body)
proc counted_loop()
  var i
  push_const "1"
  push_const "1000000"
  push_const "1"
  for_begin $i, 0, @c_done
c_top:
  for_step
  jump @c_top
c_done:
  for_end
  return
end
)";

// 1000 x (push_var, pop), then return.
constexpr int kStraightPairs = 1000;
std::string straight_line_source() {
  std::string s = "proc straight_line()\n  var i\n";
  for (int i = 0; i < kStraightPairs; ++i) s += "  push_var $i\n  pop\n";
  return s + "  return\nend\n";
}

// The module, assembled and loaded once per process; the names index of
// each procedure.
struct Loaded {
  bool ok = false;
  std::string error;
  KeyInput keys;
  Loaded() {
    Interp& in = interp_current();
    interp_init(in);
    in.keys = &keys;
    opcodes_clear(in.dispatch);
    if (!macro_register_opcodes(in.dispatch)) {
      error = "macro_register_opcodes";
      return;
    }
    if (name_pool_init() != 0) {
      error = "name_pool_init";
      return;
    }
    names_attach_vm(in);
    std::vector<uint8_t> module;
    std::vector<ZozuDiag> diags;
    std::string source = kSource;
    const std::string count = std::to_string(loop_count());
    for (size_t at = 0; (at = source.find("\"1000000\"", at)) != std::string::npos; at += count.size() + 2)
      source.replace(at + 1, 7, count);
    // The branch's middle: half the count.
    const std::string half = std::to_string(loop_count() / 2);
    for (size_t at = 0; (at = source.find("\"500000\"", at)) != std::string::npos; at += half.size() + 2)
      source.replace(at + 1, 6, half);
    // A process timed whole for one loop (ZVX_LOOP_COUNT set) leaves out
    // the 2000-instruction straight line, whose assembly it would time.
    if (!std::getenv("ZVX_LOOP_COUNT")) source += straight_line_source();
    if (!zozu_assemble("loops.e", source, module, diags)) {
      error = "assembly: " + (diags.empty() ? std::string("?") : diags[0].message);
      return;
    }
    bench::TempDir dir;
    const std::string path = dir / "loops.ex";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
    uint32_t index = 0;
    bool module_file = false;
    if (mod_load_file(in, path, &index, &module_file, false) != 0) {
      error = "mod_load_file";
      return;
    }
    ok = true;
  }
};

void run_proc(benchmark::State& state, const char* name, double ops_per_call, const char* counter) {
  Interp& in = interp_current();
  static Loaded loaded;
  if (!loaded.ok) {
    state.SkipWithError(loaded.error.c_str());
    return;
  }
  const int32_t index = static_cast<int32_t>(name_find(name, NF_CALLABLE));
  for (auto _ : state) {
    if (vm_call_index(in, index, {}) != ERR_OK) {
      state.SkipWithError("the loop failed");
      return;
    }
  }
  state.counters[counter] = benchmark::Counter(ops_per_call * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ByteCodeIncrementLoop(benchmark::State& state) {
  run_proc(state, "increment_loop", loop_count(), "ns_per_iteration");
}
BENCHMARK(BM_ByteCodeIncrementLoop)->Unit(benchmark::kMillisecond);

void BM_DispatchLoop(benchmark::State& state) { run_proc(state, "dispatch_loop", 5.0 * loop_count(), "ns_per_op"); }
BENCHMARK(BM_DispatchLoop)->Unit(benchmark::kMillisecond);

void BM_CallLoop(benchmark::State& state) { run_proc(state, "call_loop", 100000, "ns_per_call"); }
BENCHMARK(BM_CallLoop)->Unit(benchmark::kMillisecond);

// The loop forms of compare.sh's table: 0 the one above, 1 `i = 1 + i`, 2
// `i < n` with a local n, 3 two statements, 4 a global i, 5 `i = i + one()`,
// 6 `i = inc(i)` with an argument and a local in the callee, 7 `t = s + "x"`
// with s a 10-character local, beside `i = i + 1`, 8 compare and branch,
// `if (i < n/2) a = a + 1; else b = b + 1` beside `i = i + 1`, as an if and
// else assemble (the test, jump_if_false to the else, the statement, a jump
// over the else).
void BM_LoopForm(benchmark::State& state) {
  static const char* const kForms[] = {"increment_loop",      "form_swapped",       "form_local_limit",
                                       "form_two_statements", "form_global",        "form_call",
                                       "form_call_arg",       "form_string_append", "form_branch"};
  run_proc(state, kForms[state.range(0)], loop_count(), "ns_per_iteration");
}
BENCHMARK(BM_LoopForm)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

// One loop form of 10^6 (or ZVX_LOOP_COUNT) iterations, run once: a whole
// process that runs it is what compare.sh times against python3 and
// lua5.4 doing the same. `final` is the counter the loop ended at.
void BM_LoopOnce(benchmark::State& state) {
  static const char* const kForms[] = {"increment_loop",      "form_swapped",       "form_local_limit",
                                       "form_two_statements", "form_global",        "form_call",
                                       "form_call_arg",       "form_string_append", "form_branch"};
  run_proc(state, kForms[state.range(0)], loop_count(), "ns_per_iteration");
  state.counters["final"] = static_cast<double>(var_int(interp_current(), 1));
}
BENCHMARK(BM_LoopOnce)->DenseRange(0, 8)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CountedLoop(benchmark::State& state) { run_proc(state, "counted_loop", 2.0 * loop_count(), "ns_per_op"); }
BENCHMARK(BM_CountedLoop)->Unit(benchmark::kMillisecond);

void BM_StraightLine(benchmark::State& state) { run_proc(state, "straight_line", 2 * kStraightPairs + 1, "ns_per_op"); }
BENCHMARK(BM_StraightLine)->Unit(benchmark::kMicrosecond);

}  // namespace
