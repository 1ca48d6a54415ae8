// Fuzz target: the start-up's readers of text from outside the program:
// zorvex.ini as start-up interprets it (its environment and font sections,
// %NAME% expansion), the start options (from the ZORVEX variable and the
// command line), the restore file's screen line and the dialog font of
// ZORVEXDIALOGFONT.
//
// Input: four parts separated by NUL bytes: zorvex.ini, the command-line
// words (one a line), the restore file, the dialog font text.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/private_dir.h"
#include "macro/interpreter.h"
#include "macro/startup.h"
#include "macro/startup_port.h"

// The screen's part of start-up: nothing to show or start here.
void startup_message_box(Interp&, std::string_view) {}
void startup_apply_settings(Interp&, const SettingsBlock&) {}
int startup_screen_start(Interp&) { return 0; }
TextWindow* startup_first_child(Interp&) { return nullptr; }

namespace {

// The configuration directory and the program's: one private directory.
const std::string& config_home() {
  static const std::string dir = [] {
    std::string d = fuzz_private_dir("zvx-fuzz-startup");
    setenv("ZORVEXCONFIG", d.c_str(), 1);
    unsetenv("ZORVEX");
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string& dir = config_home();
  std::vector<std::string_view> parts =
      fuzz_split(std::string_view(reinterpret_cast<const char*>(data), size), '\0', 4);
  parts.resize(4);
  if (FILE* f = std::fopen((dir + "/zorvex.ini").c_str(), "wb")) {
    std::fwrite(parts[0].data(), 1, parts[0].size(), f);
    std::fclose(f);
  } else {
    return 0;
  }
  const std::string program = dir + "/zorvex";
  std::vector<std::string> words{program};
  for (std::string_view w : fuzz_split(parts[1], '\n', 64))
    if (!w.empty()) words.emplace_back(w);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  StartupConfig cfg;
  const int r = startup_command_line(interp_current(), static_cast<int>(argv.size()), argv.data(), &cfg);
  if (r != -1 && r != 1) std::abort();
  if (r == -1) {
    for (const auto& section : cfg.opt.fonts)
      for (const std::string& line : section) {
        FontTranslation t;
        if (startup_font_translation(line, &t) && (t.size < 0 || t.new_size < 0)) std::abort();
      }
    if (cfg.opt.window_positioning > 3 || cfg.opt.platform > 10) std::abort();
  }
  const std::string expanded = config_expand_vars(parts[0].substr(0, 4096), 1023, dir);
  if (expanded.size() > 1023) std::abort();

  for (const int32_t w : {1024, 640, 1}) {
    const RestoreScreen rs = startup_parse_restore(parts[2], w, 768);
    if (rs.state != 0 && (rs.width > w || rs.height > 768)) std::abort();
  }
  RestoreScreen font;
  startup_parse_dialog_font(parts[3], &font);
  return 0;
}
