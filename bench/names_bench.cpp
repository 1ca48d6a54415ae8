// Names table and module benchmarks: a lookup that misses over 10,000
// entries (every command line and call by name pays it), linking a module
// of 500 links, and a state-file write and read of that table.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <string>

#include "macro/code_cache.h"
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/module_build.h"
#include "macro/names.h"
#include "macro/state.h"
#include "tests/temp_dir.h"

namespace {

// Empties the names table, then inserts n command entries named "command-number-0" to
// "command-number-(n-1)".
void fill(Interp& in, int n) {
  name_pool_init(in);
  NameEntry e;
  e.flags = NF_COMMAND;
  for (int i = 0; i < n; ++i) name_insert(in, "command-number-" + std::to_string(i), e);
}

void BM_NameFindMiss(benchmark::State& state) {
  Interp& in = interp_current();
  // Each Arg refills the table, so Arg(1000) searches 1000 entries and Arg(10000) searches 10,000;
  // "No_Such_Command" matches none of them, so every lookup misses.
  fill(in, int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(name_find(in, "No_Such_Command", NF_CALLABLE));
  state.SetItemsProcessed(state.iterations());  // one item is one lookup
}
BENCHMARK(BM_NameFindMiss)->Arg(1000)->Arg(10000);

// Every link points at the same one piece of code. Odd i become LK_PROC and even i LK_EXTERN, so
// 500 links are 250 of each.
ModuleBuilder big_module(int links) {
  ModuleBuilder m;
  uint16_t code = uint16_t(m.here());
  m.code.insert(m.code.end(), {0, 0, 0, 0, 3});
  for (int i = 0; i < links; ++i) {
    std::string n = "proc-" + std::to_string(i);
    m.add_link(i % 2 ? LK_PROC : LK_EXTERN, m.add_string(n), 0, code);
  }
  return m;
}

void BM_LinkModule500(benchmark::State& state) {
  Interp& in = interp_current();
  fill(in, int(state.range(0)));
  std::vector<uint8_t> image = big_module(500).image();
  // A second build from the same call supplies the string table that mod_link is given alongside
  // the image.
  ModuleBuilder m = big_module(500);
  for (auto _ : state) {
    uint8_t* block = nullptr;
    // Each iteration links a freshly filled block from the names data, because the previous block
    // went with the unloaded module.
    name_data_alloc(in, &block, uint32_t(image.size()));
    std::copy(image.begin(), image.end(), block);
    int32_t index = mod_link(in, block, "big.ex", m.strings, false);
    // The unload is untimed and returns the table to its filled state before the next link.
    state.PauseTiming();
    if (mod_unload(in, uint32_t(index), false, {}) != 0) {
      state.SkipWithError("the module did not unload");
      break;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LinkModule500)->Arg(0)->Arg(10000);

void BM_StateWriteRead(benchmark::State& state) {
  Interp& in = interp_current();
  const std::string path = zvxtest::process_temp_dir() + "/bench.stu";
  for (auto _ : state) {
    state.PauseTiming();
    // The refill is untimed; the timed part is the write, the reset and the read.
    fill(in, int(state.range(0)));
    cache_set_limit(in, 0);
    state.ResumeTiming();
    if (state_write(in, path) != 0) {
      state.SkipWithError("state_write failed");
      break;
    }
    // The table is emptied and the read flag cleared, so the read loads the whole table again.
    name_pool_init(in);
    state_reset_read_flag(in);
    cache_set_limit(in, 0);
    benchmark::DoNotOptimize(state_read(in, path, nullptr, nullptr));
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_StateWriteRead)->Arg(10000);

}  // namespace
