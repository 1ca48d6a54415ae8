// The text engine's bulk paths and the text built-ins from byte code:
// copying a 100,000-line block of the 64 MiB reference file as one run and
// undoing it (the copy removed again in page runs), and a macro that walks
// the 1 MiB reference file line by line and replaces every line (the files
// of bench/ref_files.h).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ref_files.h"
#include "macro/code_cache.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/key_input.h"
#include "macro/module.h"
#include "macro/name_pool.h"
#include "macro/names.h"
#include "macro/names_vm.h"
#include "macro/opcodes.h"
#include "tests/support/headless/text_window_fakes.h"
#include "tests/temp_dir.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/engine.h"
#include "text/store.h"
#include "text/store_edit.h"
#include "text/text_state.h"
#include "text/undo.h"
#include "tools/zozu/zozu.h"

namespace {

// The stream is a temporary, so the file is written, flushed and closed before the statement ends
// and the module loader can read it at once; an existing file is replaced.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The path also becomes the buffer's name. Any non-zero result from buf_create_from_file aborts
// the process, so callers use the returned buffer without checking it.
BufferRec* load(TextState& ts, const std::string& path) {
  BufCreateArgs a;
  a.name = path;
  a.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  BufferRec* b = nullptr;
  if (buf_create_from_file(ts, &b, a)) std::abort();
  return b;
}

// Each call builds a new position, so nothing carries over from an earlier iteration. Lines count
// from 1: the copy's source is at(…, 1), and the macro check reads the last line with at(…,
// lines). The result of pos_goto_line is not checked.
PosRecord at(TextState& ts, BufferRec* b, int32_t line) {
  PosRecord p{};
  p.buffer = b;
  p.line = -1;
  pos_goto_line(ts, line, &p, b);
  return p;
}

constexpr int kCopyLines = 100000;

void BM_CopyLines(benchmark::State& state) {
  TextState& ts = text_first_record();
  const zvxtest::TempDir temp("zvx-textbi-bench");
  const std::string& dir = temp.path();
  const std::string path = bench::ref_files().path(64);
  if (path.empty()) {
    state.SkipWithError("the reference file is missing (see bench/ref_files.h)");
    return;
  }
  // The store must exist before the engine and the buffer are set up in it, and it keeps its files
  // in the temporary directory. temp is declared first, so it is destroyed last, after
  // store_shutdown. The registered arguments -1 and 4096 run the same loop with two different
  // store_init settings.
  if (store_init(ts.store, static_cast<int32_t>(state.range(0)), dir, 100)) std::abort();
  text_engine_init(ts);
  BufferRec* b = load(ts, path);
  undo_enable(ts, b, kUndoDefaultSteps);
  // Undo is enabled and a checkpoint is set before the loop, so the first undo step inside the
  // loop stops at the loaded text instead of reaching back into the load.
  undo_checkpoint(ts, nullptr, b);
  for (auto _ : state) {
    PosRecord src = at(ts, b, 1), end = at(ts, b, kCopyLines), dst = at(ts, b, kCopyLines);
    if (lines_copy(ts, &dst, &src, &end, nullptr, b)) state.SkipWithError("copy failed");
    // The first checkpoint closes the copy as one undo step, which the 'U' step then reverts. The
    // second checkpoint keeps the next iteration's copy a separate step.
    undo_checkpoint(ts, nullptr, b);
    if (undo_step(ts, 'U', nullptr, b) < 0) state.SkipWithError("undo failed");
    undo_checkpoint(ts, nullptr, b);
  }
  state.SetItemsProcessed(state.iterations() * kCopyLines);
  // Teardown runs in the reverse order of setup: the undo blocks first, then the buffers, then the
  // store they live in.
  undo_free_blocks(ts, b);
  buf_shutdown(ts);
  store_shutdown(ts.store);
}
BENCHMARK(BM_CopyLines)->Arg(-1)->Arg(4096)->Unit(benchmark::kMillisecond);

// walk(n): n lines from the top, each replaced by itself upper-cased.
const char* kWalk = R"(
global l
proc walk(n)
  var i
  top_of_buffer
  push_const "0"
  assign $i
more:
  get_line $l
  push_var $l
  upcase
  replace_line
  cursor_down 0
  incr $i
  push_var $i
  push_var $n
  num_lt
  jump_if_true @more
  return
end
)";

void BM_MacroEditLoop(benchmark::State& state) {
  Interp& in = interp_current();
  const std::string path = bench::ref_files().path(1);
  if (path.empty()) {
    state.SkipWithError("the reference file is missing (see bench/ref_files.h)");
    return;
  }
  const zvxtest::TempDir temp("zvx-textbi-bench");
  const std::string& dir = temp.path();
  if (interp_init(in) || name_pool_init(in)) std::abort();
  // keys is static because in comes from interp_current and outlives this function, so the pointer
  // stored in in.keys must stay valid after it returns.
  static KeyInput keys;
  in.keys = &keys;
  // The dispatch table is emptied and then refilled with the macro opcodes, so the assembled walk
  // resolves against a known set; a failed registration aborts.
  opcodes_clear(in.dispatch);
  if (!macro_register_opcodes(in.dispatch)) std::abort();
  names_attach_vm(in);
  cache_set_limit(in, -1);
  if (store_init(in.text.store, -1, dir, 20)) std::abort();
  text_engine_init(in.text);
  // This call pairs with textwintest::install in the teardown below.
  textwintest::start(in.text);
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The newline count is both the walk's n and the number of the last line, which is checked after
  // the loop. For example, "a\nb\n" gives 2.
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  // What the last line must read once the walk upper-cased it.
  std::string want = text.substr(text.rfind('\n', text.size() - 2) + 1);
  // rfind starts at size - 2, which steps over the final newline (the file is taken to end with
  // one). For "ab\ncd\n": size 6, rfind('\n', 4) is 2, substr(3) is "cd\n", and pop_back leaves
  // "cd".
  want.pop_back();
  // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
  for (char& c : want) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  BufferRec* b = load(in.text, path);
  // The buffer is shown in view 0 so that the walk's cursor commands (top_of_buffer, get_line,
  // cursor_down) act on it.
  view_show_buffer(in.text, b, 0);
  std::vector<uint8_t> module;
  std::vector<ZozuDiag> diags;
  // The walk source is assembled to bytes, written as walk.ex in the temporary directory and
  // loaded from there; a failure at any step aborts.
  if (!zozu_assemble("walk.e", kWalk, module, diags)) std::abort();
  write_file(dir + "/walk.ex", std::string(module.begin(), module.end()));
  uint32_t index = 0;
  bool module_file = false;
  if (mod_load_file(in, dir + "/walk.ex", &index, &module_file, true)) std::abort();
  const int32_t walk = static_cast<int32_t>(name_find(in, "walk", NF_CALLABLE));
  const std::string count = std::to_string(lines);
  // The argument is the decimal text of the line count. args views count, which lives until the
  // function ends.
  const std::string_view args[] = {count};
  for (auto _ : state) {
    if (vm_call_index(in, walk, args)) state.SkipWithError("the walk stopped");
    // The walk's last replacement is flushed into the store so that each iteration, and the check
    // after the loop, sees the edited text. Iterations after the first upper-case lines that are
    // already upper case, which is the same amount of work.
    line_flush_current(in.text);
  }
  PosRecord last = at(in.text, b, lines);
  if (line_get_string(in.text, &last, b) != want) state.SkipWithError("the last line was not replaced");
  state.SetItemsProcessed(state.iterations() * lines);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  buf_shutdown(in.text);
  textwintest::install();
  store_shutdown(in.text.store);
  // name_pool_init is called again at the end; its result is not checked here.
  name_pool_init(in);
}
BENCHMARK(BM_MacroEditLoop)->Unit(benchmark::kMillisecond);

}  // namespace
