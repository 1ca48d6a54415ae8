// Fuzz target: zorvex.ini's "macro variables" section as the macro start-up
// assigns it: each line expanded, a name, '=' and a value. Afterwards every
// global a line names holds the value of the last line that names it, the
// variable heap and the names table are sound, and a procedure of the name
// is left alone.
//
// Input: the text of zorvex.ini (a "[macro variables]" line is put first
// when the first byte is odd, so that most inputs reach the section).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "base/ini.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/names.h"
#include "macro/startup.h"
#include "macro/varheap.h"
#include "text/text_state.h"

namespace {

constexpr const char* kInstallDir = "/opt/zx/";
constexpr size_t kLine = 1024;

// What the section's lines say, line by line, as the start-up reads them:
// global index -> the last value given to it.
std::map<uint32_t, std::string> last_values(Interp& in, const std::string& t) {
  std::map<uint32_t, std::string> out;
  int32_t off = ini_find_section(t.data(), static_cast<int32_t>(t.size()), "macro variables");
  if (off < 0) return out;
  char line[kLine];
  while (ini_next_line(t.data(), static_cast<int32_t>(t.size()), &off, line, sizeof line) == 0) {
    const std::string x = config_expand_vars(line, kLine - 1, kInstallDir);
    const size_t eq = x.find('=');
    std::string name = x.substr(0, eq);
    const size_t first = name.find_first_not_of(" \t"), last = name.find_last_not_of(" \t");
    if (first == std::string::npos) continue;
    name = name.substr(first, last - first + 1);
    if (const uint32_t g = name_find(in, name, NF_GLOBAL); g != 0)
      out[g] = eq == std::string::npos ? std::string() : x.substr(eq + 1);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 15)) return 0;
  Interp& outer = interp_current();
  name_pool_init(outer);
  Interp fresh{outer.text};  // on the text record the installed one works on
  interp_install(fresh);
  Interp& in = fresh;
  if (interp_init(in, 600, 8000) != ERR_OK) std::abort();
  // A global that exists before, and a procedure whose name a line may use.
  if (var_create_global(in, "existing", "before") <= 0) std::abort();
  NameEntry proc;
  proc.flags = NF_PROC;
  if (name_insert(in, "a-proc", proc) <= 0) std::abort();

  StartupConfig cfg;
  cfg.install_dir = kInstallDir;
  if (size > 0 && (data[0] & 1)) cfg.ini_text = "[macro variables]\n";
  cfg.ini_text.append(reinterpret_cast<const char*>(data), size);
  startup_macro_variables(in, cfg);

  if (const char* why = var_check(in)) {
    std::fprintf(stderr, "ini_macro_vars: %s\n", why);
    std::abort();
  }
  if (!name_table_check(in)) std::abort();
  if (name_find(in, "a-proc", NF_GLOBAL) != 0 || name_find(in, "a-proc", NF_PROC) == 0) std::abort();
  for (const auto& [g, value] : last_values(in, cfg.ini_text)) {
    const int32_t slot = var_slot_of(in, g);
    if (slot <= 0 || var_slot_value(in, slot) != value) std::abort();
  }
  interp_install(outer);
  name_pool_init(in);
  return 0;
}
