// Fuzz target: arbitrary bytes read as a module file, then unloaded.
//
// The reader verifies the image before linking; anything that passes is
// linked into the names table, unlinked and deleted again, and the table's
// invariants must hold throughout. The image alone also goes through the
// verifier in both forms (fresh and linked).
#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/input_file.h"
#include "macro/code_cache.h"
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/names.h"
#include "macro/state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz_input_file(data, size);
  if (path.empty()) return 0;
  std::span<const uint8_t> bytes(data, size);
  Interp& in = interp_current();  // the program's one interpreter
  module_verify(bytes, bytes);
  module_verify_linked(in, bytes);

  name_pool_init(in);
  state_reset_read_flag(in);
  cache_set_limit(in, -1);
  uint32_t index = 0;
  bool module_file = false;
  int e = mod_load_file(in, path, &index, &module_file, false);
  if (!name_table_check(in)) std::abort();
  if (e == 0 && module_file) {
    if (!(name_is_valid(in, index) & NF_MODULE)) std::abort();
    if (mod_unload(in, index, false, {}) != 0) std::abort();
    if (!name_table_check(in)) std::abort();
  }
  name_pool_init(in);
  return 0;
}
