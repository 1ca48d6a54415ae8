// Start-up of the editor: the command line, the configuration directory and
// zorvex.ini, the start options, then the macro runtime from the state file.
//
// Order: startup_command_line (environment copy, ZORVEXEXT, the joined line,
// an early -sc, config_environment, the option loop), then startup_macros
// (variable area, the state file's path, vm_init, the pending entries). Every
// failure ends the process with exit code 1 after its message; nothing of
// the start-up writes anywhere but the environment copy. The restore file
// is read here and written here too (startup_write_restore, at the exit),
// so that its format and place have one owner.
#include "macro/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "base/fd.h"
#include "base/filename.h"
#include "base/ini.h"
#include "base/le.h"
#include "base/messages.h"
#include "base/os.h"
#include "base/regular_file.h"
#include "base/words.h"
#include "macro/bi_args.h"
#include "macro/bi_file.h"
#include "macro/code_cache.h"
#include "macro/command_exec.h"
#include "macro/environment.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/names.h"
#include "macro/stack.h"
#include "macro/startup_port.h"
#include "macro/state.h"
#include "macro/state_settings.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/save.h"
#include "text/store.h"
#include "text/text_state.h"
#include "text/undo.h"

namespace {

// The directory that replaces %NAME% in zorvex.ini: where the program lives.
constexpr std::string_view kExpansionFallback = "/usr/local/lib/zorvex/";
// Longest ZORVEX value taken, and the joined line's buffer.
constexpr size_t kLineBuffer = 1024;
// Bounds of -si: the slot count fits the 16-bit slot fields; the string
// space stays below 16 MB.
constexpr int32_t kMaxSlots = 32767;
constexpr int32_t kMaxHeapKb = 16384;
// zorvex.ini is a page or two of settings; a few megabytes leave room for
// generated environments without letting a stray file fill the memory.
constexpr int64_t kIniFileMax = 4 << 20;
// What of the restore file counts: its "SCREEN:" line.
constexpr size_t kRestoreBytes = 1024;
// How much of a restored frame stays on the screen at least, each way.
constexpr int32_t kRestoreShownPixels = 64;

void box(Interp& in, std::string_view text) { startup_message_box(in, text); }

std::string env_string(const char* name) {
  const char* v = env_get(name);
  return v ? std::string(v) : std::string();
}
bool env_has(const char* name) { return env_get(name) != nullptr; }

bool exists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::string absolute_file(BaseState& bs, const std::string& name) {
  LStrLine in(name), out;
  if (file_absolute(bs, out, in, LSTR_CAP_LINE) != 0) return name;
  return std::string(out.view());
}

// Plain search of name along ZORVEXPATH, then PATH; empty when not found.
std::string search_path(BaseState& bs, const std::string& name, bool executable) {
  LStrLine in(name), out;
  int flag = 0, extra = 0;
  if (file_search_path(bs, out, in, executable ? 1 : 0, 256, &flag, &extra) != 0) return {};
  return std::string(out.view());
}

// A signed decimal; anything else is 0.
int32_t number(const std::string& w) {
  char* end = nullptr;
  const long v = std::strtol(w.c_str(), &end, 10);
  return end != w.c_str() && *end == '\0' ? static_cast<int32_t>(v) : 0;
}

char lower_char(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Takes the first name off the line: a double-quoted name may hold blanks.
std::string take_name(std::string* line) {
  LStrLine l(*line), out;
  if (file_take_name(l, out) != 0) {
    line->clear();
    return {};
  }
  *line = std::string(l.view());
  return std::string(out.view());
}

// A word goes into the line so that take_name gives it back as it is: in
// quotes when it holds a blank or starts with one.
void append_word(std::string* to, const std::string& w) {
  *to += ' ';
  if (w.find_first_of(" \t") != std::string::npos || (!w.empty() && w.front() == '"'))
    *to += '"' + w + '"';
  else
    *to += w;
}

// A file name in the line: quoted also when it starts like an option, so
// that the start-up macros open it as a file.
void append_name(std::string* to, const std::string& w) {
  if (!w.empty() && (w.front() == '-' || w.front() == '+'))
    *to += " \"" + w + '"';
  else
    append_word(to, w);
}

// A quoted word ends at the quote before a blank: a word holding one cannot
// be passed on as one word.
bool passes_as_one_word(std::string_view w) {
  for (size_t q = w.find('"'); q != std::string_view::npos; q = w.find('"', q + 1))
    if (q + 1 < w.size() && (w[q + 1] == ' ' || w[q + 1] == '\t')) return false;
  return true;
}

// Step 4: only when ZORVEX was absent, "-sc dir" among the leading options.
void early_config_dir(std::string* line) {
  size_t i = 0;
  for (;;) {
    while (i < line->size() && (*line)[i] == ' ') ++i;
    if (i >= line->size() || ((*line)[i] != '-' && (*line)[i] != '+')) return;
    size_t end = line->find(' ', i);
    if (end == std::string::npos) end = line->size();
    const std::string_view w(line->data() + i, end - i);
    if (w == "--") return;  // the file names begin
    if (w.size() == 3 && lower_char(w[1]) == 's' && lower_char(w[2]) == 'c' && end + 1 < line->size()) {
      std::string rest = line->substr(end + 1);
      const std::string dir = take_name(&rest);
      env_set("ZORVEXCONFIG", dir.c_str());
      *line = line->substr(0, i) + rest;
      return;
    }
    i = end;
  }
}

// Each "name=value" line of an ini section, its variables expanded and the
// name trimmed; lines with no name are skipped. `line_size` is the read
// buffer, which cuts longer lines as the section's reader always has.
template <size_t line_size, typename Fn>
void for_each_assignment(const StartupConfig& cfg, const char* section, Fn&& fn) {
  const std::string& t = cfg.ini_text;
  int32_t off = ini_find_section(t.data(), static_cast<int32_t>(t.size()), section);
  if (off < 0) return;
  std::array<char, line_size> line{};
  while (ini_next_line(t.data(), static_cast<int32_t>(t.size()), &off, line.data(), line_size) == 0) {
    const std::string x = config_expand_vars(line.data(), kLineBuffer - 1, cfg.install_dir);
    const size_t eq = x.find('=');
    std::string name = x.substr(0, eq);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    const size_t lead = name.find_first_not_of(" \t");
    name = lead == std::string::npos ? std::string() : name.substr(lead);
    if (name.empty()) continue;
    fn(name, eq == std::string::npos ? std::string() : x.substr(eq + 1));
  }
}

void apply_environment_section(const StartupConfig& cfg) {
  for_each_assignment<INI_NAME_SIZE>(cfg, "environment", [](const std::string& name, const std::string& value) {
    env_set(name.c_str(), value.c_str());
  });
}

void read_font_sections(StartupConfig* cfg) {
  static constexpr const char* kSections[3] = {"font translations", "printer translations", "Screen translations"};
  const std::string& t = cfg->ini_text;
  for (int k = 0; k < 3; ++k) {
    int32_t off = ini_find_section(t.data(), static_cast<int32_t>(t.size()), kSections[k]);
    if (off < 0) continue;
    std::array<char, INI_NAME_SIZE> line{};
    while (ini_next_line(t.data(), static_cast<int32_t>(t.size()), &off, line.data(), INI_NAME_SIZE) == 0)
      cfg->opt.fonts[k].push_back(config_expand_vars(line.data(), kLineBuffer - 1, cfg->install_dir));
  }
}

// zorvex.ini: the configuration directory, the program's directory, then
// the search path, which skips empty and relative entries. Never the current
// directory: its environment section can point the macro search, the shell
// and the start options anywhere. Empty when none can be read; a
// name that is no regular file, or too large, is ignored with one line
// that says so (there is no window to tell it in yet).
std::string load_ini(BaseState& bs, const StartupConfig& cfg) {
  std::string path;
  const std::string dir = config_dir(bs, cfg.install_dir);
  if (!dir.empty() && exists(dir + "zorvex.ini"))
    path = dir + "zorvex.ini";
  else if (exists(cfg.install_dir + "zorvex.ini"))
    path = cfg.install_dir + "zorvex.ini";
  else if (std::string s = search_path(bs, "zorvex.ini", false); !s.empty())
    path = s;
  else
    return {};
  path = absolute_file(bs, path);
  std::string text;
  RegularFileRefusal refused = RegularFileRefusal::NotRefused;
  if (regular_file_read(path.c_str(), kIniFileMax, &text, &refused) != 0) {
    if (refused != RegularFileRefusal::NotRefused)
      std::fprintf(stderr, "zorvex: %s %s: ignored\n", path.c_str(), regular_file_refusal_text(refused));
    return {};
  }
  if (!text.empty() && text.back() == 26) text.pop_back();
  return text;
}

void config_environment(BaseState& bs, const char* argv0, StartupConfig* cfg) {
  cfg->program_path = argv0 ? argv0 : "";
  std::string where = cfg->program_path;
  if (where.find('/') == std::string::npos) {
    LStrLine in(where), out, var("PATH");
    int flag = 0, extra = 0;
    if (file_search_env_path(bs, out, in, var, 1, LSTR_CAP_LINE, &flag, &extra) == 0) where = std::string(out.view());
  }
  where = absolute_file(bs, where);
  cfg->install_dir = where.substr(0, where.rfind('/') + 1);
  env_set("ZXDIR", cfg->install_dir.c_str());
  if (::getuid() == 0 && !env_has("ZORVEXCONFIG")) {
    std::string home = env_string("HOME");
    if (home.empty() || home.back() != '/') home += '/';
    struct stat st;
    if (::stat((home + ".").c_str(), &st) != 0 || st.st_uid != 0) env_set("ZORVEXCONFIG", "/.zorvex");
  }
  cfg->ini_text = load_ini(bs, *cfg);
  if (cfg->ini_text.empty()) return;
  apply_environment_section(*cfg);
  read_font_sections(cfg);
}

// The -s options (w is the word, lower-cased past its sign). True when
// consumed; false when passed on.
bool s_option(const std::string& w, bool plus, std::string* line, StartOptions* o) {
  const std::string l = [&] {
    std::string s;
    for (char c : w) s += lower_char(c);
    return s;
  }();
  if (l.size() < 3) return false;
  switch (l[2]) {
    case 'b':
      o->save_direct = plus ? 1 : 0;
      return true;
    case 'k':
      return true;
    case 'c':
      return false;  // -sc here (ZORVEX was set): passed on
    case 'i':
      o->heap_kb = number(take_name(line));
      o->heap_slots = number(take_name(line));
      return true;
    case 'm':
      o->max_file_mb = number(take_name(line));
      return true;
    case 't':
      o->cache_kb = number(take_name(line));
      return true;
    case 'u':
      if (l.size() == 3) return true;
      switch (l[3]) {
        case 'a':
          o->raw_alt_keysyms = true;
          return true;
        case 'b':
          o->save_direct = 1;
          return true;
        case 'i':
          o->show_diagnostics = true;
          return true;
        case 'k': {
          const int32_t n = number(take_name(line));
          o->platform = n > 10 ? 0 : n;
          return true;
        }
        case 'l':
          o->no_lock = plus ? 0 : 1;
          return true;
        case 'p':
          if (l.size() >= 5 && l[4] == 'f') {
            const std::string f = take_name(line);
            if (f.size() <= 1023) o->keymap_file = f;
          } else {
            o->keypad_translation = plus ? 1 : 0;
          }
          return true;
        case 'w': {
          const int32_t n = number(take_name(line));
          o->window_positioning = n > 3 ? 0 : n;
          return true;
        }
        default:
          return false;
      }
    default:
      return false;  // -s1, -s2, -s alone, other letters
  }
}

}  // namespace

RestoreScreen startup_parse_restore(std::string_view text, int32_t screen_width, int32_t screen_height) {
  RestoreScreen r;
  text = text.substr(0, kRestoreBytes);
  std::vector<std::string> words = split_words(text, {.separators = " \t\r\n"});
  if (words.empty() || words[0] != "SCREEN:") return r;
  words.resize(10);
  int32_t v[8];
  for (int k = 0; k < 8; ++k) v[k] = number(words[static_cast<size_t>(k) + 1]);
  r.x = v[2], r.y = v[3], r.width = v[4], r.height = v[5], r.icon_x = v[6], r.icon_y = v[7];
  r.state = words[9].empty() ? 0 : words[9][0];
  if (v[0] != screen_width || v[1] != screen_height) {
    r.state = 0;  // written for another screen
    return r;
  }
  // The file may say anything: the frame is made no larger than the screen
  // and keeps a corner of itself on it (with its top edge, where the title
  // is), or the user would be left with a program that shows nothing.
  auto clamp_span = [](int32_t* at, int32_t* size, int32_t screen, bool top_on_screen) {
    if (*size <= 0) return;  // the default size: the place goes with it
    *size = std::min(*size, screen);
    const int32_t shown = std::min(*size, kRestoreShownPixels);
    const int32_t low = top_on_screen ? 0 : shown - *size;
    *at = std::clamp(*at, low, std::max(low, screen - shown));
  };
  clamp_span(&r.x, &r.width, screen_width, false);
  clamp_span(&r.y, &r.height, screen_height, true);
  return r;
}

std::string startup_format_restore(const RestoreScreen& r, int32_t screen_width, int32_t screen_height) {
  const char state = r.state == 'I' || r.state == 'M' ? r.state : 'N';
  char line[160];
  std::snprintf(line, sizeof line, "SCREEN: %d %d %d %d %d %d %d %d %c\n", screen_width, screen_height, r.x, r.y,
                r.width, r.height, r.icon_x, r.icon_y, state);
  return line;
}

std::string config_restore_dir(BaseState& bs, const std::string& install_dir) {
  std::string dir = env_has("ZORVEXRESTORE") ? env_string("ZORVEXRESTORE") : config_dir(bs, install_dir);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string startup_restore_file(BaseState& bs, const std::string& install_dir) {
  const std::string dir = config_restore_dir(bs, install_dir);
  if (dir.empty()) return {};  // no directory to trust: no restore file, never one in the current directory
  return absolute_file(bs, dir + "zrestore.zvx");
}

int startup_write_restore(const std::string& path, std::string_view text) {
  bool created = false;
  int err = fd_replace_file(path, text, 0666, &created);
  if (err == ENOENT && !created) {
    // A first run: the configuration directory is not there yet.
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && ::mkdir(path.substr(0, slash).c_str(), 0700) == 0)
      err = fd_replace_file(path, text, 0666, &created);
  }
  return err;
}

bool startup_parse_dialog_font(std::string_view text, RestoreScreen* out) {
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    f.emplace_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  int32_t nums[3] = {10, 0, 0};
  for (size_t k = 1; k < f.size() && k <= 3; ++k) {
    std::string w = f[k];
    while (!w.empty() && w.front() == ' ') w.erase(0, 1);
    while (!w.empty() && w.back() == ' ') w.pop_back();
    if (w.empty()) continue;  // an empty field keeps its default
    char* end = nullptr;
    const long n = std::strtol(w.c_str(), &end, 10);
    if (*end != '\0') return false;
    nums[k - 1] = static_cast<int32_t>(n);
  }
  out->dialog_font = true;
  out->dialog_face = f[0].substr(0, 63);
  out->dialog_size = nums[0];
  out->dialog_style = nums[1];
  return true;
}

void config_path_prepend(BaseState& bs, const std::string& install_dir) {
  std::string d = config_dir(bs, install_dir);
  if (!d.empty() && d.back() == '/') d.pop_back();
  if (d.empty()) return;
  const std::string old = env_string("ZORVEXPATH");
  if (!env_has("ZORVEXPATH")) {
    env_set("ZORVEXPATH", d.c_str());
    return;
  }
  if (old.compare(0, d.size(), d) == 0) {
    const std::string_view rest = std::string_view(old).substr(d.size());
    if (rest.empty() || rest[0] == ':' || rest == "/" || rest.substr(0, 2) == "/:") return;
  }
  const std::string joined = (d + "/:" + old).substr(0, 1024);
  env_set("ZORVEXPATH", joined.c_str());
}

RestoreScreen startup_restore_screen(Interp& in, const StartupConfig& cfg, int32_t screen_width,
                                     int32_t screen_height) {
  BaseState& bs = in.text.base;
  RestoreScreen r;
  if (const char* f = env_get("ZORVEXDIALOGFONT")) {
    RestoreScreen font;
    if (startup_parse_dialog_font(f, &font)) {
      r.dialog_font = true;
      r.dialog_face = font.dialog_face;
      r.dialog_size = font.dialog_size;
      r.dialog_style = font.dialog_style;
    }
  }
  config_path_prepend(bs, cfg.install_dir);
  in.paths.restore.clear();
  const std::string path = startup_restore_file(bs, cfg.install_dir);
  if (path.empty()) return r;
  const RegularFile file = regular_file_open(path.c_str(), INT64_MAX);  // only its start is read
  if (file.error) return r;
  std::string text(kRestoreBytes, '\0');
  const int64_t read = fd_pread_all(file.fd.get(), text.data(), text.size(), 0);
  text.resize(read > 0 ? static_cast<size_t>(read) : 0);
  RestoreScreen got = startup_parse_restore(text, screen_width, screen_height);
  if (got.state == 0) return r;
  got.path = path;
  in.paths.restore = path;
  got.dialog_font = r.dialog_font;
  got.dialog_face = r.dialog_face;
  got.dialog_size = r.dialog_size;
  got.dialog_style = r.dialog_style;
  return got;
}

void startup_macro_variables(Interp& in, const StartupConfig& cfg) {
  for_each_assignment<kLineBuffer>(cfg, "macro variables", [&in](const std::string& name, const std::string& value) {
    if (const uint32_t g = name_find(in, name, NF_GLOBAL); g != 0) {
      if (const int32_t slot = var_slot_of(in, g); slot > 0)
        var_store_bytes(in, static_cast<uint32_t>(slot), value.data(), static_cast<int32_t>(value.size()));
      return;
    }
    // Only a variable takes the value: a procedure (or another entry) of
    // that name stays as it is.
    constexpr uint32_t kOther = NF_CALLABLE | NF_EVENT_TABLE | NF_BUFLOCAL | NF_DLL_FUNC;
    if (name_find(in, name, kOther) != 0) return;
    var_create_global(in, name, value);
  });
}

// The spell checker's file-name variables the state did not name start
// with the usual file names; one the zorvex.ini set already is kept. A
// module that only declares one leaves it empty, which would name no
// dictionary at all, so it gets the usual name too.
static void startup_spell_variables(Interp& in) {
  uint8_t* words = in.settings.data() + SET_SPELL_VARS;
  for (int i = 0; i < 4; ++i) {
    if (le::get_u32(words + 4 * i) != 0) continue;
    int32_t index = static_cast<int32_t>(name_find(in, kSpellDictVariables[i], NF_GLOBAL));
    if (index == 0) {
      index = var_create_global(in, kSpellDictVariables[i], kSpellDictDefaults[i]);
    } else if (const int32_t slot = var_slot_of(in, static_cast<uint32_t>(index));
               slot > 0 && var_slot_value(in, slot).empty()) {
      var_assign_slot(in, slot, kSpellDictDefaults[i]);
    }
    if (index > 0) le::put_u32(words + 4 * i, static_cast<uint32_t>(index));
  }
}

int32_t startup_text_store(Interp& in, const SettingsBlock& s, int32_t max_file_mb) {
  const int32_t kb = settings_store_limit_kb(s);
  const char* d = reinterpret_cast<const char*>(s.data() + SET_SPILL_DIR);
  const std::string dir(d, strnlen(d, kSettingsSpillDir));
  int32_t used = kb, limit = 0;
  StoreState& store = in.text.store;
  if (store_block_capacity(store) == 0) {
    if (const int32_t rc = store_init(store, kb, dir, max_file_mb); rc != 0) return rc;
    // The limit in force, in whole pages, is what the cache-size built-in
    // reports until a macro sets another.
    if (kb >= 0 && store_set_page_limit(store, used, limit) == 0) in.file_bi.settings.page_cache_kb = used;
    return 0;
  }
  // Already holding text (a host that set the store up first): its pages
  // stay, the limit and the directory follow the settings.
  if (!dir.empty()) store_set_spill_dir(store, dir);
  const int32_t rc = store_set_page_limit(store, used, limit);
  if (rc == 0) in.file_bi.settings.page_cache_kb = used;
  return rc;
}

std::string config_expand_vars(std::string_view in, size_t size, std::string_view expansion_dir) {
  const std::string_view dir = expansion_dir.empty() ? kExpansionFallback : expansion_dir;
  std::string out;
  for (size_t i = 0; i < in.size();) {
    if (in[i] != '%') {
      out += in[i++];
      continue;
    }
    if (i + 1 < in.size() && in[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    const size_t close = in.find('%', i + 1);
    if (close == std::string_view::npos) {  // a lone '%' stays
      out += in.substr(i);
      break;
    }
    if (close - i - 1 <= 1023) out += dir;  // a longer name goes with its signs
    i = close + 1;
  }
  if (out.size() > size) out.resize(size);
  return out;
}

std::string config_dir(BaseState& bs, const std::string& install_dir) {
  std::string d;
  if (const char* c = env_get("ZORVEXCONFIG")) {
    if (*c == '\0') return install_dir;
    d.assign(c, std::min<size_t>(std::strlen(c), 255));
  } else {
    const char* h = env_get("HOME");
    if (!h) return {};
    d.assign(h, std::min<size_t>(std::strlen(h), 255));
    if (d.empty() || d.back() != '/') d += '/';
    d += ".zorvex";
  }
  if (d.empty() || d.back() != '/') d += '/';
  // Code and settings come from here: a directory somebody else can change
  // is not used at all, and the editor runs on its built-in defaults.
  const char* home = env_get("HOME");
  if (const std::string why = os_config_dir_distrust(d, home ? home : ""); !why.empty()) {
    if (bs.distrusted_dir_told != d) {
      bs.distrusted_dir_told = d;
      std::fprintf(stderr, "zorvex: %s is not used (%s): built-in defaults instead\n", d.c_str(), why.c_str());
    }
    return {};
  }
  return exists(d) ? absolute_file(bs, d.substr(0, d.size() - 1)) + "/" : d;
}

void startup_parse_options(std::string_view text, StartOptions* o) {
  std::string line(text);
  bool names_only = false;  // after "--"
  while (true) {
    while (!line.empty() && line.front() == ' ') line.erase(0, 1);
    if (line.empty()) break;
    const bool quoted = line.front() == '"';
    const std::string w = take_name(&line);
    if (w.empty() && !quoted) break;
    if (!quoted && !names_only && w == "--") {
      names_only = true;
      continue;
    }
    const bool option = !quoted && !names_only && (w[0] == '-' || w[0] == '+');
    if (!option) {
      append_name(&o->args, w);
      continue;
    }
    const bool plus = w[0] == '+';
    const char c1 = w.size() > 1 ? lower_char(w[1]) : '\0';
    if (c1 == 'k') continue;
    if (c1 == 'x') {
      o->state_file_name = w.size() > 2 ? w.substr(2) : take_name(&line);
      o->state_file_given = true;
      continue;
    }
    if (c1 == 'n') {
      if (w.size() == 3 && lower_char(w[2]) == 'e') o->new_instance = plus;
      continue;
    }
    if (c1 == 's' && s_option(w, plus, &line, o)) continue;
    if (c1 == 's' && w.size() == 3 && lower_char(w[2]) == 'c') {
      // Too late for the configuration directory: passed on as any other
      // word, and the user hears why it did not count.
      std::string next = line;
      const std::string dir = take_name(&next);
      std::fprintf(stderr,
                   "zorvex: %s %s is not used: -sc is read only before the file names and any other option with "
                   "a value, and not when ZORVEX is set\n",
                   w.c_str(), dir.c_str());
    }
    append_word(&o->args, w);  // passed on
  }
}

int startup_command_line(Interp& in, int argc, const char* const* argv, StartupConfig* cfg) {
  TextState& ts = in.text;
  BaseState& bs = ts.base;
  if (env_copy() != 0) {
    box(in, msg_text(bs.msg, ERR_NOT_ENOUGH_MEMORY));
    return 1;
  }
  if (const char* ext = env_get("ZORVEXEXT")) {
    const std::string e(ext, std::min<size_t>(std::strlen(ext), 9));
    bs.macro_ext.source.assign(e);
    bs.macro_ext.compiled.assign(e + "x");
  }
  const bool had_zorvex = env_has("ZORVEX");
  std::string line;
  if (had_zorvex) {
    line = env_string("ZORVEX");
    if (line.size() > kLineBuffer) line.resize(kLineBuffer);
  }
  for (int i = 1; i < argc; ++i) {
    if (!passes_as_one_word(argv[i])) {
      // Split, it would name other files: it is named and left out.
      std::fprintf(stderr, "zorvex: %s: a name with a double quote before a blank cannot be opened\n", argv[i]);
      continue;
    }
    std::string joined = line;
    append_word(&joined, argv[i]);
    if (joined.size() >= kLineBuffer || joined.size() > static_cast<size_t>(kStartupLineMax)) {
      std::printf("%s\n", std::string(msg_text(bs.msg, ERR_COMMAND_LINE_TOO_LONG)).c_str());
      std::fflush(stdout);
      return 1;
    }
    line = std::move(joined);
  }
  if (!had_zorvex) early_config_dir(&line);
  config_environment(bs, argc > 0 ? argv[0] : "zorvex", cfg);
  in.paths.program = cfg->program_path;
  in.paths.install = cfg->install_dir;
  if (!had_zorvex && env_has("ZORVEX")) line = env_string("ZORVEX") + " " + line;
  startup_parse_options(line, &cfg->opt);
  startup_trust_option_files(&cfg->opt);
  startup_apply_file_options(ts, cfg->opt);
  return -1;
}

void startup_trust_option_files(StartOptions* o) {
  const char* h = env_get("HOME");
  const std::string home = h ? h : "";
  // A name the command line merely holds (a file somebody left in a shared
  // directory, picked up by a wildcard) must not run code or remap keys.
  auto refused = [&](const char* option, const std::string& file) {
    const std::string why = os_config_file_distrust(file, home);
    if (why.empty()) return false;
    std::fprintf(stderr, "zorvex: %s %s is not used (%s)\n", option, file.c_str(), why.c_str());
    return true;
  };
  if (o->state_file_given && refused("-x", o->state_file_name)) {
    o->state_file_name = StartOptions{}.state_file_name;
    o->state_file_given = false;
  }
  if (!o->keymap_file.empty() && refused("-supf", o->keymap_file)) o->keymap_file.clear();
}

void startup_apply_file_options(TextState& ts, const StartOptions& opt) {
  if (opt.save_direct >= 0) ts.save.in_place = opt.save_direct != 0;
  if (opt.no_lock >= 0) ts.base.open.no_lock = static_cast<uint8_t>(opt.no_lock);
}

bool startup_font_translation(std::string_view line, FontTranslation* out) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  auto side = [](std::string_view part, std::string* face, int32_t* size) {
    const size_t comma = part.find(',');
    if (comma == std::string_view::npos) return false;
    *face = std::string(bi_strip_blanks(part.substr(0, comma)).substr(0, 99));
    *face = std::string(bi_strip_blanks(*face));
    const std::string number(bi_strip_blanks(part.substr(comma + 1)));
    char* end = nullptr;
    const double points = std::strtod(number.c_str(), &end);
    *size = end != number.c_str() && points >= 0 && points < 100000 ? static_cast<int32_t>(points * 10 + 0.5) : 0;
    return true;
  };
  *out = FontTranslation{};
  return side(line.substr(0, eq), &out->face, &out->size) && side(line.substr(eq + 1), &out->new_face, &out->new_size);
}

std::string startup_state_path(BaseState& bs, const StartupConfig& cfg) {
  const std::string& name = cfg.opt.state_file_name;
  if (cfg.opt.state_file_given) return name;
  const std::string dir = config_dir(bs, cfg.install_dir);
  if (!dir.empty() && exists(dir + name)) return dir + name;
  if (std::string s = search_path(bs, name, false); !s.empty()) return s;
  // The default state file the build puts beside the program. Not found
  // anywhere: this name fails as missing, where the bare name would have
  // loaded whatever state file the current directory holds.
  return cfg.install_dir + name;
}

int startup_macros(Interp& in, StartupConfig* cfg) {
  BaseState& bs = in.text.base;
  MessageArgs& m = bs.msg;
  const StartOptions& o = cfg->opt;
  const int32_t slots = o.heap_slots > 0 ? std::min(o.heap_slots, kMaxSlots) : 10000;
  const int32_t heap = o.heap_kb > 0 ? std::min(o.heap_kb, kMaxHeapKb) * 1024 : 200000;
  if (interp_init(in, slots, heap) != ERR_OK) {
    box(in, msg_text(m, ERR_NOT_ENOUGH_MEMORY));
    return 1;
  }
  const std::string path = startup_state_path(bs, *cfg);
  in.paths.state = path;
  SettingsBlock& settings = in.settings;
  state_register_settings(in, settings.data(), static_cast<uint32_t>(settings.size()));
  const uint32_t stored_limit = static_cast<uint32_t>(settings[SET_CACHE_LIMIT]) |
                                static_cast<uint32_t>(settings[SET_CACHE_LIMIT + 1]) << 8 |
                                static_cast<uint32_t>(settings[SET_CACHE_LIMIT + 2]) << 16 |
                                static_cast<uint32_t>(settings[SET_CACHE_LIMIT + 3]) << 24;
  const uint32_t limit = o.cache_kb >= 0 ? static_cast<uint32_t>(o.cache_kb) * 1024u : stored_limit;
  std::string arg = o.args;
  const std::string start_line = arg;  // vm_init hands arg on to the main entry
  const ErrorCode rc = vm_init(in, &arg, path, limit);
  if (rc != ERR_OK) {
    struct stat st {};
    if (rc == -2) {
      m.arg.assign(o.state_file_name);
      box(in, msg_text(m, ERR_MACRO_FILE_NOT_FOUND));
    } else if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      // A directory, FIFO or device of that name is no state file, old or
      // new: erasing it is not the cure the other message suggests.
      box(in, absolute_file(bs, path) + ": " + std::string(msg_text(m, ERR_NOT_REGULAR_FILE)));
    } else if (rc == -3000) {
      // What the reader found wrong comes first, with the file's name.
      const std::string file = absolute_file(bs, path);
      const std::string& damage = in.state_file.damage;
      m.arg.assign(file);
      const std::string advice(msg_text(m, ERR_OLD_LOCAL_STATE_FILE));
      box(in, damage.empty() ? advice : file + ": " + damage + ". " + advice);
    } else {
      // Whatever else stops the start came from that file: it is named.
      box(in, absolute_file(bs, path) + ": " + std::string(msg_text(m, rc)));
    }
    return 1;
  }
  // The code cache works to -st's limit, else to the one the state file
  // carried; the settings keep it, and the cache-size built-in reports it.
  // A cache the load left inactive stays so (its state file is closed).
  {
    SettingsBlock& live = in.settings;
    const int64_t code_limit = o.cache_kb >= 0 ? static_cast<int64_t>(o.cache_kb) * 1024 : settings_cache_limit(live);
    if (o.cache_kb >= 0) le::put_u32(live.data() + SET_CACHE_LIMIT, static_cast<uint32_t>(code_limit));
    if (cache_limit(in) != 0 && code_limit != 0) {
      cache_set_limit(in, code_limit);
      in.file_bi.settings.code_cache_bytes =
          static_cast<int32_t>(std::min<int64_t>(code_limit, std::numeric_limits<int32_t>::max()));
    }
  }
  // The screen half of the settings the state file carried.
  const SettingsBlock& s = in.settings;
  startup_apply_settings(in, s);
  startup_macro_variables(in, *cfg);
  startup_spell_variables(in);
  cfg->ini_text.clear();
  cfg->ini_text.shrink_to_fit();
  in.text.curline.settings.insert_mode = settings_insert_mode(s) ? 1 : 0;
  in.text.undo.cursor_steps = s[SET_UNDO];
  if (startup_text_store(in, s, o.max_file_mb) != 0) {
    box(in, msg_text(m, ERR_NOT_ENOUGH_MEMORY));
    return 1;
  }
  if (const int r = startup_screen_start(in); r != 0) {
    box(in, msg_text(m, r));
    return 1;
  }
  // "-firstinit" learns the start-up line from the state's own global.
  if (const uint32_t g = name_find(in, "startup_args", NF_GLOBAL)) {
    if (const int32_t slot = var_slot_of(in, g); slot > 0)
      var_store_bytes(in, static_cast<uint32_t>(slot), start_line.data(), static_cast<int32_t>(start_line.size()));
  }
  cmd_call_name_on_object(in, startup_first_child(in), "-firstinit", false, {});
  vm_run(in);
  return 0;
}
