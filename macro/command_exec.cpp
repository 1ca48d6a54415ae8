// Command execution. Start reading at cmd_execute_line: the word scan, the
// command lookup, then cmd_run_external for macro module files and programs.
#include "macro/command_exec.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/filename.h"
#include "base/messages.h"
#include "base/words.h"
#include "macro/catch.h"
#include "macro/command_port.h"
#include "macro/environment.h"
#include "macro/event_port.h"
#include "macro/event_tables.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/kbd_macro.h"
#include "macro/key_dispatch.h"
#include "macro/key_input.h"
#include "macro/module.h"
#include "macro/names.h"
#include "macro/stack.h"
#include "text/buffer.h"
#include "text/text_state.h"

namespace {

// Characters that continue a command word besides letters, digits and
// bytes from 128 up.
constexpr std::string_view kWordChars = "~!@$%^&*()-_=+\\|[]{};:',<.>/?";
// Text after a program that only a shell understands.
constexpr std::string_view kShellSyntax = "|&;<>()$`\\*?[]{}~'#";
constexpr size_t kPrefixMax = 1024;
constexpr size_t kArgMax = 1024;

// The screen after a command that asked for it: the key dispatch's refresh.
void refresh_after_command(Interp& in) { evt_refresh(in); }

bool is_word_char(unsigned char c) {
  return std::isalnum(c) || c >= 128 || kWordChars.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string shell_program() {
  const char* s = env_get("SHELL");
  return s && *s ? s : "/bin/sh";
}

// The executable found along ZORVEXPATH and PATH; *macro when a macro
// extension was added. Empty with *rc set when not found.
std::string search(Interp& in, std::string_view word, bool macro_aware, bool* macro, int32_t* rc) {
  LStrLine name(word), out;
  int flag = macro_aware ? 1 : 0, extra = 0;
  *rc = file_search_path(in.text.base, out, name, 1, LSTR_CAP_LINE, &flag, &extra);
  *macro = *rc == 0 && flag == 1;
  return *rc == 0 ? std::string(out.view()) : std::string();
}

// Words of a program's line: blanks and tabs separate, and double quotes
// anywhere group blanks into a word and go.
constexpr WordRules kProgramWords{.separators = kWordBlankTab, .quotes = WordQuotes::Anywhere};

std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the current prefix (split into words) followed by tail words.
int32_t run_with_prefix(const Interp& in, std::vector<std::string> tail, uint32_t flags) {
  CmdProcess p;
  p.argv = split_words(in.command.prefix, kProgramWords);
  for (std::string& t : tail) p.argv.push_back(std::move(t));
  p.flags = flags;
  return cmd_run_program(p);
}

int32_t report(Interp& in, int32_t result, uint32_t flags) {
  if (result >= 0) return result;
  if (flags & CMD_MESSAGE_LINE) {
    cmd_show_message(in, msg_text(in.text.base.msg, result));
    return result;
  }
  vm_report_error(in, result, false);
  return result;
}

// A word that names nothing: on the message line the report says which
// word, so that a typing slip shows.
int32_t report_unknown(Interp& in, std::string_view word, uint32_t flags) {
  if (!(flags & CMD_MESSAGE_LINE)) return report(in, ERR_UNKNOWN_COMMAND, flags);
  cmd_show_message(in, std::string(msg_text(in.text.base.msg, ERR_UNKNOWN_COMMAND)) + ": " + std::string(word));
  return ERR_UNKNOWN_COMMAND;
}

// A module file that does not load or run is named in the report, with
// what is wrong with it; a macro's run also gets the error raised (the
// report stays, since it says what the error is about).
int32_t named_failure(Interp& in, const std::string& module, int32_t code, uint32_t flags, bool* reported) {
  if (code >= 0) return code;
  cmd_show_message(in, mod_failure_text(in, module, code));
  if (!(flags & CMD_MESSAGE_LINE)) vm_report_error(in, code, false);
  *reported = true;
  return code;
}

// The words of a command a line runs: its own starts clear; the previous
// one is 4 for a line whose errors go to the message line (typed ones).
void set_wflags(Interp& in, uint32_t flags) {
  KeyDispatchState& c = in.keys->tables.current;
  c.wflags = 0;
  c.prev_wflags = (flags & CMD_MESSAGE_LINE) ? 4 : 0;
}

// A macro module found by the search: compile when its source is newer,
// load (once more with a forced compile on an old module), run its entries
// with the argument text. The result is rc read as a number.
int32_t run_module(Interp& in, const std::string& path, std::string_view rest, uint32_t flags, bool* reported) {
  const int c = mod_compile_if_needed(in, path, false, mod_source_ext(in));
  if (c == 1) return 1;  // the compiler refused: no report
  set_wflags(in, flags);
  // The search names the source when there is one; what runs is its module.
  std::string module = path;
  const std::string& src = mod_source_ext(in);
  if (module.size() > src.size() && module.compare(module.size() - src.size(), src.size(), src) == 0)
    module.replace(module.size() - src.size(), src.size(), mod_compiled_ext(in));
  uint32_t index = 0;
  bool module_file = false;
  int r = mod_load_file(in, module, &index, &module_file, false);
  if (r == -3000) {
    if (mod_compile_if_needed(in, path, true, mod_source_ext(in)) != 0)
      return named_failure(in, module, -3000, flags, reported);
    r = mod_load_file(in, module, &index, &module_file, false);
  }
  if (r != 0) return named_failure(in, module, r, flags, reported);
  r = mod_run_init(in, rest, static_cast<int32_t>(index), false);
  if (r != 0) return named_failure(in, module, r, flags, reported);
  vm_run(in);
  return var_int(in, 1);
}

}  // namespace

std::string& cmd_command_prefix(Interp& in) { return in.command.prefix; }

bool cmd_remote_allowed(std::string_view word) {
  const auto same = [word](std::string_view name) {
    return name.size() == word.size() && std::equal(name.begin(), name.end(), word.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  return std::any_of(std::begin(kRemoteCommands), std::end(kRemoteCommands), same);
}

void cmd_remote_refused(std::string_view what) {
  constexpr size_t kShown = 60;
  std::string shown;
  for (const char c : what.substr(0, kShown)) shown += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
  if (what.size() > kShown) shown += "...";
  std::fprintf(stderr, "zorvex: a command from another client was refused: %s\n", shown.c_str());
}

uint32_t name_command_flags(Interp& in, uint32_t index) {
  const std::string_view info = index ? name_info(in, index) : std::string_view();
  const size_t comma = info.find(',');
  if (comma == std::string_view::npos) return 0;
  return static_cast<uint32_t>(std::strtoul(std::string(info.substr(comma + 1)).c_str(), nullptr, 10));
}

bool cmd_needs_edit_window(Interp& in, uint32_t f) {
  const TextWindow* cl = cmd_command_line(in);
  return !(cl && window_current(in.text) == cl && (f & (4 | 0x800)));
}

bool cmd_buffer_read_only(const TextWindow* object) {
  const BufferRec* b = object && object->view ? object->view->buffer : nullptr;
  return b && lstr_ieq_cstr(b->locals.mode_name, "Read only") != 0;
}

void cmd_error_cleanup(Interp& in) { kbdmac_clear_r_flag(in); }

int32_t cmd_check_allowed(Interp& in, uint32_t f) {
  if (!cmd_needs_edit_window(in, f)) return 0;
  const TextWindow* child = cmd_edit_window(in);
  const bool edit_window = child && !(child->flags & kWinHidden);
  int32_t rc = 0;
  if (!(f & 1) && !edit_window)
    rc = ERR_NOT_ALLOWED_NO_EDIT_WINDOWS;
  else if (!(f & 2) && child && cmd_window_state(in, child) == 'I')
    rc = ERR_NOT_ALLOWED_ICONIZED;
  else if (!(f & 16) && cmd_buffer_read_only(child))
    rc = ERR_READ_ONLY_MODE;
  if (rc) vm_report_error(in, rc, false);
  return rc;
}

int32_t cmd_xterm_prefix(Interp& in, bool wait, std::string_view title, std::span<const std::string_view> fallbacks) {
  const char* xt = env_get("ZORVEXXTERM");
  std::vector<std::string> words = split_words(xt ? xt : "xterm", kProgramWords);
  if (words.empty()) words.push_back("xterm");
  bool macro = false;
  int32_t rc = 0;
  std::string path = search(in, words[0], false, &macro, &rc);
  for (const std::string_view fallback : fallbacks)
    if (const std::string f(fallback); path.empty() && access(f.c_str(), X_OK) == 0) path = f;
  if (path.empty()) {
    vm_report_error(in, ERR_XTERM_NOT_FOUND, false);
    return ERR_XTERM_NOT_FOUND;
  }
  std::string prefix = path.find(' ') != std::string::npos ? '"' + path + '"' : path;
  for (size_t i = 1; i < words.size(); ++i) prefix += ' ' + words[i];
  if (wait) {
    const std::string zw = search(in, "zvxwait", false, &macro, &rc);
    if (zw.empty()) {
      vm_report_error(in, ERR_ZVXWAIT_NOT_FOUND, false);
      return ERR_ZVXWAIT_NOT_FOUND;
    }
    std::string t(title);
    t = t.substr(t.rfind('/') == std::string::npos ? 0 : t.rfind('/') + 1);
    prefix += " -T \"" + t + "\" -e \"" + zw + "\"";
    const std::string sh = shell_program();
    if (prefix.size() + sh.size() + 4 <= 256) prefix += ' ' + sh;
    prefix += " -c";
  }
  in.command.prefix = prefix.substr(0, kPrefixMax);
  return 0;
}

int32_t cmd_run_external(Interp& in, std::string_view word, std::string_view rest, uint32_t flags) {
  const bool terminal = in.command.use_terminal;
  in.command.use_terminal = false;
  if (flags & CMD_COMMANDS_ONLY) return report_unknown(in, word, flags);
  if (word.find_first_not_of(' ') == std::string_view::npos) {  // an interactive terminal or shell
    if (in.command.prefix.empty())
      if (const int32_t rc = cmd_xterm_prefix(in, false, ""); rc != 0) return rc;
    return run_with_prefix(in, {}, flags);
  }
  const LStrLine w(word);
  if (file_has_wildcards(w)) return flags & CMD_MESSAGE_LINE ? report_unknown(in, word, flags) : report(in, -2, flags);
  bool macro = false;
  int32_t rc = 0;
  const std::string path = search(in, word, !(flags & CMD_NO_MACRO_FILES), &macro, &rc);
  if (path.empty()) return flags & CMD_MESSAGE_LINE ? report_unknown(in, word, flags) : report(in, rc, flags);
  if (macro) {
    bool reported = false;
    const int32_t r = run_module(in, path, rest, flags, &reported);
    return reported ? r : report(in, r, flags);
  }
  // A terminal prefix built for this run goes with it: the next command
  // must not land in a terminal it did not ask for.
  struct DropBuilt {
    std::string& prefix;
    bool built = false;
    ~DropBuilt() {
      if (built) prefix.clear();
    }
  } drop{in.command.prefix};
  if ((flags & CMD_TERMINAL || terminal) && in.command.prefix.empty()) {
    if (const int32_t r = cmd_xterm_prefix(in, true, path); r != 0) return r;
    drop.built = true;
  }
  const std::vector<std::string> args = split_words(rest, kProgramWords);
  const bool shell_syntax = rest.find_first_of(kShellSyntax) != std::string_view::npos;
  if (!in.command.prefix.empty()) {
    // The prefix ends in "-c" (a shell or the terminal's): one line follows.
    std::string line = shell_quote(path);
    for (const std::string& a : args) line += ' ' + (shell_syntax ? a : shell_quote(a));
    if (shell_syntax) line = shell_quote(path) + ' ' + std::string(rest);
    return report(in, run_with_prefix(in, {line}, flags), flags);
  }
  CmdProcess p;
  p.flags = flags;
  if (shell_syntax && !(flags & CMD_NO_SHELL)) {
    p.argv = {shell_program(), "-c", shell_quote(path) + ' ' + std::string(rest)};
    // execv needs the shell's path.
    bool m = false;
    int32_t r = 0;
    if (p.argv[0].find('/') == std::string::npos) p.argv[0] = search(in, p.argv[0], false, &m, &r);
  } else {
    p.argv.push_back(path);
    p.argv.insert(p.argv.end(), args.begin(), args.end());
  }
  return report(in, cmd_run_program(p), flags);
}

int32_t cmd_execute_line(Interp& in, std::string_view text, uint32_t flags) {
  in.command.use_terminal = (flags & CMD_TERMINAL) != 0;
  const std::string_view line = text;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::string_view scan = text;
  if (text.empty() && (flags & CMD_COMMANDS_ONLY)) {
    cmd_remote_refused(line);
    vm_set_rc(in, 0);
    return 0;
  }
  if (text.empty()) {
    if (flags & CMD_LOOKUP) {
      vm_set_rc(in, 0);
      return 0;
    }
    const int32_t r = cmd_run_external(in, "", "", flags);
    vm_set_rc(in, r);
    return r;
  }
  std::string word, arg;
  const unsigned char c0 = static_cast<unsigned char>(text.front());
  if (std::isdigit(c0)) {
    const size_t end = std::min(text.find(' '), text.size());
    const std::string first(text.substr(0, end));
    char* stop = nullptr;
    std::strtol(first.c_str(), &stop, 10);
    if (*stop == '\0') {  // a number
      std::string_view after = text.substr(end);
      while (!after.empty() && after.front() == ' ') after.remove_prefix(1);
      if (!after.empty()) {
        scan = after;
      } else if (flags & CMD_LOOKUP) {
        word.assign(1, '0');  // not = "0": GCC 12 at -O3 warns falsely of an overlap
        arg = std::string(text);
        scan = {};
      } else {
        const int32_t r = cmd_run_external(in, "", "", flags);
        vm_set_rc(in, r);
        return r;
      }
    }
  }
  if (!scan.empty()) {
    const bool quoted = scan.front() == '"';
    size_t i = quoted ? 1 : 0;
    while (i < scan.size()) {
      const unsigned char c = static_cast<unsigned char>(scan[i]);
      if (quoted ? c == '"' : !is_word_char(c)) break;
      if (!quoted && c == '/' && (flags & CMD_LOOKUP) && name_find(in, std::string(scan.substr(0, i)), NF_COMMAND) != 0)
        break;  // "cmd/arg": the command gets the argument from the '/'
      ++i;
    }
    word = std::string(scan.substr(quoted ? 1 : 0, i - (quoted ? 1 : 0)));
    std::string_view rest = scan.substr(i);
    if (quoted && !rest.empty() && rest.front() == '"') rest.remove_prefix(1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    arg = std::string(rest.substr(0, kArgMax));
  }
  if ((flags & CMD_COMMANDS_ONLY) && !cmd_remote_allowed(word)) {
    cmd_remote_refused(line);
    vm_set_rc(in, 0);
    return 0;
  }
  if (flags & CMD_LOOKUP) {
    if (const uint32_t index = name_find(in, word, NF_COMMAND); index != 0) {
      evtab_command_called(in, static_cast<int32_t>(index));
      TextWindow* as = nullptr;  // the edit window a command from the command line runs as
      if (flags & CMD_TYPED) {
        TextWindow* cur = window_current(in.text);
        const bool on_cmdline = cur && cur == cmd_command_line(in);
        if (on_cmdline || cmd_in_frame(in, cur)) {
          const uint32_t f = name_command_flags(in, index);
          if (const int32_t a = cmd_check_allowed(in, f); a != 0) {
            vm_set_rc(in, a);
            return a;
          }
          TextWindow* child = cmd_edit_window(in);
          if (on_cmdline && child && !(child->flags & kWinHidden) && cmd_needs_edit_window(in, f)) as = child;
        }
      }
      set_wflags(in, flags);
      const std::string_view args[1] = {arg};
      // The result is this command's: an rc an earlier command left behind
      // is no failure of this one.
      vm_set_rc(in, 0);
      WindowSave save{};
      if (as) window_push_current(in.text, as, save);
      const ErrorCode r = vm_call_index(in, static_cast<int32_t>(index), args);
      if (as) window_pop_current(in.text, save);
      if (r != 0) {
        vm_set_rc(in, r);
        return r;
      }
      return var_int(in, 1);
    }
  }
  const int32_t r = cmd_run_external(in, word, arg, flags);
  vm_set_rc(in, r);
  return r;
}

int32_t cmd_shell(Interp& in, std::string_view command, std::string_view options, std::string_view prefix,
                  bool builtin) {
  if (!prefix.empty()) {
    in.command.prefix = std::string(prefix.substr(0, kPrefixMax));
    if (builtin && in.command.prefix.find(' ') == std::string::npos) in.command.prefix += " -c";
  }
  uint32_t flags = 0;
  const std::string_view letters = builtin ? "PEQWAN" : "PEQWA";
  for (char ch : options) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (letters.find(u) == std::string_view::npos) {
      in.command.prefix.clear();
      vm_report_error(in, ERR_INVALID_ARGUMENT, false);
      return ERR_INVALID_ARGUMENT;
    }
    switch (u) {
      case 'P':
        flags |= CMD_NO_MACRO_FILES;
        break;
      case 'Q':
        flags |= CMD_HOOK_ARG;
        break;
      case 'W':
        flags |= CMD_TERMINAL;
        break;
      case 'A':
        flags |= CMD_WAIT_MODE;
        break;
      case 'N':
        flags |= CMD_NO_SHELL;
        break;
      default:
        break;
    }
  }
  const int32_t r = cmd_execute_line(in, command, flags);
  in.command.prefix.clear();
  return r;
}

int32_t cmd_execute_text(Interp& in, TextWindow* object, std::string_view text, uint32_t flags, bool refresh) {
  TextState& ts = in.text;
  in.keys->dispatch.last_event = 0;
  if (object && window_current(ts) != object) window_set_current(ts, object, 0);
  if (TextWindow* w = window_current(ts); w && w->view) key_prepare_command(in);
  const bool recording = kbdmac_is_recording(*in.keys);
  if (recording) {
    // A text holding a single quote goes between double quotes, so the
    // recorded line reads back as the same text.
    const char q = text.find('\'') == std::string_view::npos ? '\'' : '"';
    kbdmac_record_line(*in.keys, ts, "execute(" + std::string(1, q) + std::string(text) + q + ")");
  }
  if (flags & CMD_RECORD_STATE) in.keys->tables.current.record = recording ? 1 : 0;
  const int32_t r = cmd_execute_line(in, text, flags | 3);
  kbdmac_clear_r_flag(in);
  if (refresh) refresh_after_command(in);
  return r;
}

int32_t cmd_call_index_on_object(Interp& in, TextWindow* object, int32_t index, bool refresh,
                                 std::span<const std::string_view> args) {
  WindowSave save{};
  if (object) window_push_current(in.text, object, save);
  vm_call_index(in, index, args);
  if (object) window_pop_current(in.text, save);
  if (refresh) refresh_after_command(in);
  return 0;
}

int32_t cmd_call_name_on_object(Interp& in, TextWindow* object, std::string_view name, bool refresh,
                                std::span<const std::string_view> args) {
  const uint32_t index = name_find(in, name, NF_PROC | NF_COMMAND);
  if (index == 0) return 1;
  return cmd_call_index_on_object(in, object, static_cast<int32_t>(index), refresh, args);
}

int32_t cmd_call_event_handler(Interp& in, TextWindow* object, int32_t event, bool refresh, int32_t argc,
                               std::span<const std::string_view> args) {
  if (cmd_form_loading(in)) return 0;
  uint32_t binding = 0;
  const int32_t found = evt_find_binding(in, object, event, 1, false, &binding);
  if (found != 0) return found;
  if (binding == 0) return 0;
  KeyDispatch& d = in.keys->dispatch;
  d.last_event = event;
  if (argc >= 0) d.key_arg_count = 0;
  WindowSave save{};
  if (object) window_push_current(in.text, object, save);
  if (vm_push_catch(in) == ERR_OK) {
    vm_set_catch_status(in, kCatchKeyCommand);
    const int32_t own = in.catches.depth;
    int32_t pushed = 0;
    if (argc < 0) {
      for (; pushed < d.key_arg_count && pushed < 4; ++pushed) vm_push_int(in, d.key_args[pushed]);
    } else {
      for (std::string_view a : args) {
        if (vm_push_view(in, a) != ERR_OK) break;
        ++pushed;
      }
    }
    const int32_t depth = in.vm.frame_depth;
    const ErrorCode rc = vm_start_call(in, binding, pushed, false);
    if (rc == ERR_OK && in.vm.frame_depth > depth) vm_run(in);
    while (in.catches.depth > own) vm_pop_catch(in);
    if (in.catches.depth == own) vm_pop_catch(in);
  }
  if (object) window_pop_current(in.text, save);
  if (refresh && in.vm.target_depth >= in.vm.frame_depth) refresh_after_command(in);
  return 0;
}
