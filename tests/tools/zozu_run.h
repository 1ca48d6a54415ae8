// The zozu program the build made, run as the editor runs it.
#pragma once

#include <string>

inline const std::string kZozu = std::string(ZVX_BINARY_DIR) + "/tools/zozu/zozu";

// What a run gave: its exit status, and what it wrote to stderr and stdout.
struct ToolRun {
  int status;
  std::string err, out;
};
