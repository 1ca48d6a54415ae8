// helpc: the help compiler. It turns the text markup described in README.md
// beside it into a binary help file that the help viewer reads.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct HelpcDiag {
  int line = 0;
  std::string message;
};

// The keys of a key table by the commands they run, for {keys CMD...} and
// {key CMD}: the help writes what the table binds, so it cannot drift.
struct HelpcKeys {
  // command name as helpc_fold gives it -> key texts, lowest key index first
  std::map<std::string, std::vector<std::string>> by_command;
  // when set, gets the folded name of every command the source names
  std::set<std::string>* used = nullptr;
};

// A command name as the names table compares it: lower case, "_" as "-".
std::string helpc_fold(std::string_view name);

// The key texts (long style, "Ctrl+S") of the keyboard keys that a
// module's event table `table` binds to commands by name.
bool helpc_keys_from_module(const std::vector<uint8_t>& module, std::string_view table, HelpcKeys& keys,
                            std::string& error);

// Compiles source. Picture files named by @image are read relative to
// base_dir; {keys} and {key} need `keys`. True with the file in out, or
// false with at least one diagnostic.
bool helpc_compile(std::string_view source, const std::string& base_dir, std::vector<uint8_t>& out,
                   std::vector<HelpcDiag>& diags, const HelpcKeys* keys = nullptr);
