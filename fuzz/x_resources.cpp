// Fuzz target: an X resource file as the user (or anyone who can write the
// application defaults) leaves it: the editor's resources read from it, then
// each value through the readers that turn resources into numbers and
// keywords.
#include <X11/Xlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz/private_dir.h"
#include "winsys/resources.h"
#include "winsys/xfsys.h"

namespace {

// A private directory as both HOME and the application defaults directory,
// so the input is the only resource file read.
const std::string& resource_dir() {
  static const std::string dir = [] {
    std::string d = fuzz_private_dir("zvx-fuzz-xres");
    setenv("HOME", d.c_str(), 1);
    setenv("ZORVEXUSEXRESOURCE", "yes", 1);
    return d;
  }();
  return dir;
}

}  // namespace

// Xlib's resource manager (_XrmInternalStringToQuark) memcmps a name
// against a stored quark's string over the name's length; a shorter string
// packed at the end of its block leaves that range running past the block.
// The bytes differ before the end, so memcmp never reads there, but ASan's
// strict memcmp check measures the whole range and stops a long run inside
// the system's library after a few thousand inputs. Every other target
// keeps the strict check.
extern "C" const char* __asan_default_options() { return "strict_memcmp=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static std::string defaults_dir;
  defaults_dir = resource_dir();
  XfSystem& xs = xf();
  xf_set_app_defaults_dir(xs, defaults_dir.c_str());
  const std::string file = defaults_dir + "/Halvorn";
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  XfResources r{};
  xfLoadResources(xs, &r, kXfResourceTable, static_cast<int>(std::size(kXfResourceTable)));
  for (const XfResourceEntry& e : kXfResourceTable) {
    const char* v = nullptr;
    std::memcpy(&v, reinterpret_cast<const char*>(&r) + e.offset, sizeof v);
    if (!v) std::abort();
    if (v != kResourceNone && std::strlen(v) > size) std::abort();  // a value comes from the file
    if (xf_resource_number(v, 7, 64) > 64) std::abort();
    if (xf_resource_number(v, 0, 0x7FFFFFFF) > 0x7FFFFFFFu) std::abort();
    const int mode = xf_positioning_keyword(v);
    if (mode < 0 || mode > 4) std::abort();
  }
  xf_free_resources(&r);
  return 0;
}
