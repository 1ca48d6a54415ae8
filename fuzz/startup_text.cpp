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

#include "macro/startup.h"
#include "macro/startup_port.h"

// The screen's part of start-up: nothing to show or start here.
void startup_message_box(std::string_view) {}
void startup_apply_settings(const SettingsBlock&) {}
int startup_screen_start() { return 0; }
WindowObject* startup_first_child() { return nullptr; }

namespace {

// The configuration directory and the program's: one private directory.
const std::string& config_home() {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/zvx-fuzz-startup.XXXXXX";
    const char* d = mkdtemp(tmpl.data());
    if (!d) std::abort();
    setenv("ZORVEXCONFIG", d, 1);
    unsetenv("ZORVEX");
    // The run ends with exit(): the directory goes with it. Its name is
    // kept where no destructor reaches before the handler runs.
    static char path[4096];
    std::snprintf(path, sizeof path, "%s", d);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    });
    return std::string(d);
  }();
  return dir;
}

std::vector<std::string_view> split(std::string_view s, char sep, size_t most) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < most) {
    const size_t at = s.find(sep);
    if (at == std::string_view::npos) break;
    out.push_back(s.substr(0, at));
    s.remove_prefix(at + 1);
  }
  out.push_back(s);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string& dir = config_home();
  std::vector<std::string_view> parts = split(std::string_view(reinterpret_cast<const char*>(data), size), '\0', 4);
  parts.resize(4);
  if (FILE* f = std::fopen((dir + "/zorvex.ini").c_str(), "wb")) {
    std::fwrite(parts[0].data(), 1, parts[0].size(), f);
    std::fclose(f);
  } else {
    return 0;
  }
  const std::string program = dir + "/zorvex";
  std::vector<std::string> words{program};
  for (std::string_view w : split(parts[1], '\n', 64))
    if (!w.empty()) words.emplace_back(w);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  StartupConfig cfg;
  const int r = startup_command_line(static_cast<int>(argv.size()), argv.data(), &cfg);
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
