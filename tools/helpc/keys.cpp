// The key texts of an assembled module's key table, for the help's {keys}.
#include <string>
#include <utility>
#include <vector>

#include "macro/event_codes.h"
#include "tools/helpc/helpc.h"
#include "tools/zozu/zozu.h"

namespace {

// Mouse and object events come after the keyboard's codes.
constexpr EventCode kFirstMouseEvent = 594;

}  // namespace

bool helpc_keys_from_module(const std::vector<uint8_t>& module, std::string_view table, HelpcKeys& keys,
                            std::string& error) {
  std::vector<std::pair<int32_t, std::string>> bindings;
  if (!zozu_table_bindings(module, table, bindings, error)) return false;
  for (const auto& [index, command] : bindings) {
    const EventCode code = key_index_to_event(index);
    if (code == 0 || code >= kFirstMouseEvent) continue;
    const std::string_view text = event_name(code, kStyleLong);
    if (text.empty()) continue;
    keys.by_command[helpc_fold(command)].emplace_back(text);
  }
  return true;
}
