// The loop shapes of bench/loop_forms.e with no window: the module that
// bench/compare.sh also runs inside the shipped editor, timing itself the
// same way on both sides.
//
// - BM_LoopTimed/<k>: shape k once through the module's `timed`, counting to
//   10^6 (or ZVX_LOOP_COUNT). `run_ns` is the thread's time on a processor
//   across the loop as the module read it from the kernel, `final` the
//   counter the shape returned.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/loop_forms.h"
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

using bench::loop_count;
using bench::slurp;

struct Loaded {
  bool ok = false;
  std::string error;
  KeyInput keys;
  bench::TempDir dir;
  int32_t timed = 0;
  Loaded() {
    Interp& in = interp_current();
    interp_init(in);
    in.keys = &keys;
    opcodes_clear(in.dispatch);
    if (!macro_register_opcodes(in.dispatch) || name_pool_init(in) != 0) {
      error = "the interpreter did not start";
      return;
    }
    names_attach_vm(in);
    std::string source = bench::loop_forms_source();
    if (source.empty()) {
      error = "bench/loop_forms.e cannot be read";
      return;
    }
    bench::put_loop_count(source);
    std::vector<uint8_t> module;
    std::vector<ZozuDiag> diags;
    if (!zozu_assemble("loop_forms.e", source, module, diags)) {
      error = "assembly: " + (diags.empty() ? std::string("?") : diags[0].message);
      return;
    }
    const std::string path = dir / "loop_forms.ex";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
    uint32_t index = 0;
    bool module_file = false;
    if (mod_load_file(in, path, &index, &module_file, false) != 0) {
      error = "the module did not load";
      return;
    }
    timed = static_cast<int32_t>(name_find(in, "timed", NF_CALLABLE));
    ok = true;
  }
};

// The first field of a copy of schedstat: nanoseconds on a processor.
double run_ns(const std::string& path) {
  std::istringstream in(slurp(path));
  double ns = -1;
  in >> ns;
  return ns;
}

void BM_LoopTimed(benchmark::State& state) {
  static Loaded loaded;
  if (!loaded.ok) {
    state.SkipWithError(loaded.error.c_str());
    return;
  }
  Interp& in = interp_current();
  const std::string k = std::to_string(state.range(0)), tag = loaded.dir / ("run" + k);
  const std::string_view args[] = {k, tag};
  double ns = 0;
  for (auto _ : state) {
    if (vm_call_index(in, loaded.timed, args) != ERR_OK) {
      state.SkipWithError("the loop failed");
      return;
    }
    const double before = run_ns(tag + "-before"), after = run_ns(tag + "-after");
    if (before < 0 || after < before) {
      state.SkipWithError("no schedstat copies");
      return;
    }
    ns += after - before;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["run_ns"] = ns / runs;
  state.counters["ns_per_iteration"] = ns / runs / loop_count();
  state.counters["final"] = static_cast<double>(var_int(in, 1));
}
BENCHMARK(BM_LoopTimed)->DenseRange(0, 8)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
