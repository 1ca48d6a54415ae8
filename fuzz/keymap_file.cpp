// Fuzz target: the keymap file named by the start option, whatever it holds
// (keysym names and numbers, keycodes out of range, long lines, NULs), read
// into the table and then printed as the diagnostics do.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/input_file.h"
#include "winsys/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string path = fuzz_input_file(data, size);
  if (path.empty()) return 0;
  static FILE* sink = std::fopen("/dev/null", "w");
  static XfKeymapTable table;
  if (!xf_parse_keymap_file(path.c_str(), &table, sink)) std::abort();  // the file is there and regular
  if (!table.loaded) std::abort();
  if (table.simulate_numlock && table.numlock_mask != 0) std::abort();
  xf_print_keymap_table(&table, sink);
  return 0;
}
