// Property access from byte code: a macro that reads and writes a property
// of the current object in a loop (one get and one set per item).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "display/window_object.h"
#include "forms/bi_objects.h"
#include "forms/forms_state.h"
#include "forms/objects.h"
#include "forms/prop_table.h"
#include "macro/code_cache.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/key_input.h"
#include "macro/module.h"
#include "macro/name_pool.h"
#include "macro/names.h"
#include "macro/names_vm.h"
#include "macro/opcodes.h"
#include "text/buffer.h"
#include "text/engine.h"
#include "text/text_state.h"
#include "tools/zozu/zozu.h"

namespace {

// loop(n): property 38 (tab index) read, incremented and written n times.
const char* kLoop = R"(
proc loop(n)
  var i
  push_const "0"
  assign $i
more:
  property_get_current 38
  push_const "1"
  add
  property_set_current 38
  incr $i
  push_var $i
  push_var $n
  num_lt
  jump_if_true @more
  return
end
)";

// One run of loop(100000) from a tab index of 0 leaves 100000 & 0xFFFF = 34464, the value the
// check after the timed loop expects for one iteration.
constexpr int kAccesses = 100000;

// Setup runs in a fixed order: interpreter and name pool, then the opcode table is cleared and
// refilled with the macro and forms opcodes, names are tied to the VM, then the text engine, the
// objects (1024 by 768) and one form. Any failure aborts.
void BM_PropertyGetSet(benchmark::State& state) {
  Interp& in = interp_current();
  char t[] = "/tmp/zvx-forms-bench-XXXXXX";
  const std::string dir = ::mkdtemp(t);
  if (interp_init(in) || name_pool_init(in)) std::abort();
  static KeyInput keys;
  in.keys = &keys;
  opcodes_clear(in.dispatch);
  if (!macro_register_opcodes(in.dispatch) || !forms_register_opcodes(in.dispatch)) std::abort();
  names_attach_vm(in);
  cache_set_limit(in, -1);
  text_engine_init(in.text);
  if (objects_init(forms_of(in), in.text, 1024, 768)) std::abort();
  // The check after the loop reads this form's tab index, the property the loop changes.
  WindowObject* form = window_new_child(forms_of(in), in.text, nullptr);
  obj_set_type(form, kObjForm);
  std::vector<uint8_t> module;
  std::vector<ZozuDiag> diags;
  // The assembled module is written to a file and loaded from there.
  if (!zozu_assemble("loop.e", kLoop, module, diags)) std::abort();
  const std::string path = dir + "/loop.ex";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
  uint32_t index = 0;
  bool module_file = false;
  if (mod_load_file(in, path, &index, &module_file, true)) std::abort();
  // loop is called by its name's index, looked up once before timing.
  const int32_t loop = static_cast<int32_t>(name_find(in, "loop", NF_CALLABLE));
  const std::string count = std::to_string(kAccesses);
  // n goes to the procedure as the decimal string "100000".
  const std::string_view args[] = {count};
  for (auto _ : state)
    if (vm_call_index(in, loop, args)) state.SkipWithError("the loop stopped");
  // Tab indexes are 16 bits: the count comes back modulo 65536.
  if (prop_get_field(form_object(form).props, Prop::TabIndex) != ((state.iterations() * kAccesses) & 0xFFFF))
    std::abort();
  // Each item is one get and one set.
  state.SetItemsProcessed(state.iterations() * kAccesses);
  // The objects are shut down before the text buffers they were created with.
  objects_shutdown(forms_of(in), in.text);
  buf_shutdown(in.text);
  name_pool_init(in);
  ::unlink(path.c_str());
  ::rmdir(dir.c_str());
}
BENCHMARK(BM_PropertyGetSet)->Unit(benchmark::kMillisecond);

}  // namespace
