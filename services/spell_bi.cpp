// The spell checker's built-ins (see spell_bi.h).
#include "services/spell_bi.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "base/filename.h"
#include "base/le.h"
#include "base/os.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/names.h"
#include "macro/stack.h"
#include "macro/startup.h"
#include "macro/state_settings.h"
#include "services/services_state.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "text/store_edit.h"
#include "text/tab_columns.h"
#include "text/tabs.h"
#include "text/text_state.h"

namespace {

// The name found along ZORVEXPATH and PATH, made absolute; empty when not found.
std::string search(BaseState& bs, const std::string& name) {
  if (name.empty()) return {};
  LStrBuf<LSTR_CAP_NAME> in(name), out;
  int flag = 0, extra = 0;
  if (file_search_path(bs, out, in, 0, LSTR_CAP_NAME, &flag, &extra) != 0) return {};
  std::string found(out.view());
  char abs[PATH_MAX];
  if (os_absolute(bs, abs, sizeof abs, found.data()) == 0) found = abs;
  return found;
}

std::string dir_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool readable(const std::string& path) { return !path.empty() && ::access(path.c_str(), R_OK) == 0; }

// The user's own directory for the word lists (the configuration
// directory), else the directory `fallback`.
std::string own_dir(Interp& in, const std::string& fallback) {
  const std::string config = config_dir(in.text.base, in.paths.install);
  return config.empty() ? fallback : config;
}

// A dictionary that comes with the editor: along the path, else in the
// user's configuration directory, else beside the program. A bare name
// when found nowhere, so the open reports it.
std::string locate_shipped(Interp& in, const std::string& name) {
  BaseState& bs = in.text.base;
  if (std::string found = search(bs, name); !found.empty()) return found;
  if (name.find('/') != std::string::npos) return name;
  for (const std::string& dir : {config_dir(bs, in.paths.install), in.paths.install})
    if (!dir.empty() && readable(dir + name)) return dir + name;
  return name;
}

// The path of dictionary `letter` ('C', '1', '2') called `name`; `main`
// is the main dictionary's path. The common list may come with the
// editor; a user dictionary not found along the path is the user's own
// file in the configuration directory, where it is written back, never
// beside the program.
std::string locate_other(Interp& in, char letter, const std::string& name, const std::string& main) {
  if (name.empty()) return name;
  if (std::string found = search(in.text.base, name); !found.empty()) return found;
  if (name.find('/') != std::string::npos) return name;
  const std::string dir = own_dir(in, dir_of(main));
  if (letter == 'C' && !readable(dir + name)) {
    const std::string shipped = locate_shipped(in, name);
    if (shipped != name) return shipped;
  }
  return dir + name;
}

// Opens the dictionaries when they are not open: 0 or the failing code.
ErrorCode ensure_open(Interp& in, SpellBiState& s) {
  if (s.opened) return 0;
  const std::string main = locate_shipped(in, spell_dict_name(in, 'M'));
  auto other = [&](char letter) { return locate_other(in, letter, spell_dict_name(in, letter), main); };
  const ErrorCode rc = spell_open(in.text.base.msg, s.checker, main, other('C'), other('1'), other('2'), false);
  if (rc != 0) return rc;
  s.checker.opt_repeated = (s.options & 1) != 0;
  s.checker.opt_upper = (s.options & 2) != 0;
  if (s.unsaved_user) {
    s.checker.user[0] = std::move((*s.unsaved_user)[0]);
    s.checker.user[1] = std::move((*s.unsaved_user)[1]);
    s.unsaved_user.reset();
  }
  s.opened = true;
  return 0;
}

// Reads the count and then `nvars` variable operands; false (after raising)
// when the handler must return. The count must lie in lo..hi.
bool operands(Interp& in, int32_t lo, int32_t hi, int32_t* n, uint32_t* vars, int nvars) {
  uint8_t c = 0;
  if (!vm_fetch_u8(in, &c) || !core_have(in, c)) return false;
  for (int i = 0; i < nvars; ++i)
    if ((vars[i] = vm_fetch_var_operand(in)) == 0) return false;
  *n = c;
  if (c < lo || c > hi) {
    bi_fail(in, c, ERR_INVALID_ARGUMENT);
    return false;
  }
  return true;
}

void store(Interp& in, uint32_t var, const std::string& s) {
  var_store_bytes(in, var, s.data(), static_cast<int32_t>(s.size()));
}

// Checks the buffer from the cursor on.
void check_buffer(Interp& in, const uint32_t* vars) {
  SpellBiState& sp = services_of(in).spell;
  PosRecord* view = bi_need_view(in);
  if (!view) return;
  line_flush_current(in.text);
  BufferRec* buf = view->buffer;
  const TabStops ts = tab_stops_of(buf);
  PosRecord p{};
  pos_copy_place(&p, view);
  std::string text = line_get_string(in.text, &p, buf);
  int32_t at = tab_convert_column(text, view->column + 1, 'P', ts);
  int32_t pos = std::clamp(at - 1, 0, static_cast<int32_t>(text.size()));
  for (int32_t passed = 0;; ++passed) {
    std::string word, repl;
    int32_t start = 0;
    const ErrorCode rc = spell_next_word(sp.checker, text, &pos, &word, &repl, &start);
    if (rc != ERR_NO_MORE_WORDS) {
      view_select_current(in.text);
      pos_copy_place(view, &p);
      view->row += passed;
      view_check_row(in.text, view);
      view->column = tab_convert_column(text, start + 1, 'I', ts) - 1;
      in.text.curline.redraw |= kRedrawCaret | kRedrawLineField | kRedrawColField | kRedrawWindow;
      store(in, vars[0], word);
      store(in, vars[1], repl);
      var_store_int(in, vars[2], view->column + 1);
      sp.last_word = word;
      vm_set_rc(in, rc);
      return;
    }
    if (pos_next_line(in.text, &p, buf) != 0) break;
    text = line_get_string(in.text, &p, buf);
    pos = 0;
  }
  vm_set_rc(in, ERR_NO_MORE_WORDS);
}

struct DictSetting {
  char letter;
  const char* variable;
  const char* initial;
};
constexpr DictSetting kDictSettings[4] = {
    {'C', kSpellDictVariables[0], kSpellDictDefaults[0]},
    {'M', kSpellDictVariables[1], kSpellDictDefaults[1]},
    {'1', kSpellDictVariables[2], kSpellDictDefaults[2]},
    {'2', kSpellDictVariables[3], kSpellDictDefaults[3]},
};

int dict_setting(char letter) {
  for (int i = 0; i < 4; ++i)
    if (kDictSettings[i].letter == letter) return i;
  return 0;
}

uint8_t* dict_word(Interp& in, int i) { return in.settings.data() + SET_SPELL_VARS + 4 * i; }

// The variable a setting names, 0 when none. A word left from another
// names table (a reset, a state of another editor) could name some other
// variable: the setting's own name decides, and the word follows it.
uint32_t dict_variable(Interp& in, int i) {
  const uint32_t found = name_find(in, kDictSettings[i].variable, NF_GLOBAL);
  le::put_u32(dict_word(in, i), found);
  return found;
}

}  // namespace

std::string spell_dict_name(Interp& in, char letter) {
  const int i = dict_setting(letter);
  if (const uint32_t v = dict_variable(in, i); v != 0) return var_slot_value(in, var_slot_of(in, v));
  return kDictSettings[i].initial;
}

int32_t spell_set_dict_name(Interp& in, char letter, std::string_view name) {
  const int i = dict_setting(letter);
  if (const uint32_t v = dict_variable(in, i); v != 0) return var_assign_slot(in, var_slot_of(in, v), name);
  const int32_t made = var_create_global(in, kDictSettings[i].variable, name);
  if (made < 0) return made;
  le::put_u32(dict_word(in, i), static_cast<uint32_t>(made));
  return 0;
}

// spell_check: [text], variables word replacement column.
void bi_spell_check(Interp& in) {
  SpellBiState& sp = services_of(in).spell;
  int32_t n = 0;
  uint32_t vars[3] = {};
  if (!operands(in, 0, 1, &n, vars, 3)) return;
  const std::string text = n == 1 ? bi_arg_str(in, n, 0) : std::string();
  core_drop(in, n);
  if (const ErrorCode rc = ensure_open(in, sp); rc != 0) return vm_set_rc(in, rc);
  if (n == 0) return check_buffer(in, vars);
  int32_t pos = 0, start = 0;
  std::string word, repl;
  const ErrorCode rc = spell_next_word(sp.checker, text, &pos, &word, &repl, &start);
  if (rc != ERR_NO_MORE_WORDS) {
    store(in, vars[0], word);
    store(in, vars[1], repl);
    var_store_int(in, vars[2], start + 1);
    sp.last_word = word;
  }
  vm_set_rc(in, rc);
}

// spell_check_word: start [end], variables word replacement column.
void bi_spell_check_word(Interp& in) {
  SpellBiState& sp = services_of(in).spell;
  int32_t n = 0;
  uint32_t vars[3] = {};
  if (!operands(in, 1, 2, &n, vars, 3)) return;
  int32_t start = 0, end = -1;
  if (!bi_arg_int(in, n, 0, &start) || (n == 2 && !bi_arg_int(in, n, 1, &end))) return;
  core_drop(in, n);
  if (const ErrorCode rc = ensure_open(in, sp); rc != 0) return vm_set_rc(in, rc);
  PosRecord* view = bi_need_view(in);
  if (!view) return;
  if (start < 1) return vm_raise_fatal(in, ERR_INVALID_ARGUMENT);
  if (!view_select_current(in.text) || line_load_current(in.text) != 0) return;
  const TabStops ts = tab_stops_current(in.text);
  LStrBuf<LSTR_CAP_LINE> part;
  tab_expand_range(part, LSTR_CAP_LINE, in.text.curline.line.text.view(), start, end, 'E', ts);
  const std::string text(part.view());
  int32_t pos = 0, at = 0;
  std::string word, repl;
  const ErrorCode rc = spell_next_word(sp.checker, text, &pos, &word, &repl, &at);
  if (rc != ERR_NO_MORE_WORDS) {
    store(in, vars[0], word);
    store(in, vars[1], repl);
    view->column = start + at - 1;
    in.text.curline.redraw |= kRedrawCaret | kRedrawColField;
    var_store_int(in, vars[2], start + at);
    sp.last_word = word;
  }
  vm_set_rc(in, rc);
}

// spell_suggest: [word]: the suggestions as new lines after the cursor line.
void bi_spell_suggest(Interp& in) {
  SpellBiState& sp = services_of(in).spell;
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  const std::string word = n == 1 ? bi_arg_str(in, n, 0) : sp.last_word;
  core_drop(in, n);
  if (const ErrorCode rc = ensure_open(in, sp); rc != 0) return vm_set_rc(in, rc);
  spell_lookup_main(sp.checker, word, true);
  PosRecord* view = bi_need_view(in);
  if (!view) return;
  line_flush_current(in.text);
  BufferRec* buf = view->buffer;
  PosRecord p{};
  pos_copy_place(&p, view);
  int32_t inserted = 0;
  for (const auto& sg : sp.checker.suggestions) {
    const std::string line = " " + sg.word;
    if (line_insert_text(in.text, line.data(), static_cast<int32_t>(line.size()), &p, buf) != 0) break;
    ++inserted;
  }
  buf->redraw = 1;
  in.text.curline.redraw |= kRedrawLines | kRedrawCaption;
  view->row += inserted;
  view_check_row(in.text, view);
}

// spell_option: [letter RUCM12 [value]] -> the option or dictionary name.
void bi_spell_option(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  char letter = '1';
  if (n >= 1 && !bi_arg_letter(in, n, 0, "RUCM12", &letter)) return;
  SpellBiState& s = services_of(in).spell;
  if (letter == 'R' || letter == 'U') {
    const int32_t bit = letter == 'R' ? 1 : 2;
    if (n == 2) {
      int32_t v = 0;
      if (!bi_arg_int(in, n, 1, &v)) return;
      s.options = v != 0 ? (s.options | bit) : (s.options & ~bit);
      s.checker.opt_repeated = (s.options & 1) != 0;
      s.checker.opt_upper = (s.options & 2) != 0;
    }
    core_drop(in, n);
    vm_push_int(in, s.options & bit);
    return;
  }
  std::string name;
  if (n == 2) {
    name = bi_arg_str(in, n, 1);
    core_drop(in, n);
    if (const int32_t made = spell_set_dict_name(in, letter, name); made != 0) {
      vm_set_rc(in, made);
    } else if (s.opened) {
      const std::string found =
          letter == 'M' ? locate_shipped(in, name) : locate_other(in, letter, name, s.checker.main.name);
      std::array<WordList, 2> user;
      if (letter == 'M' || letter == 'C') user = {s.checker.user[0], s.checker.user[1]};
      const ErrorCode rc = spell_reload(in.text.base.msg, s.checker, letter, found);
      if (rc != 0) vm_set_rc(in, rc);
      if (!s.checker.open) {
        // The next check opens the dictionaries again and reports what
        // fails; words added since the last save are not lost meanwhile.
        s.opened = false;
        if (!s.saved) s.unsaved_user = std::move(user);
      }
    }
  } else {
    core_drop(in, n);
    name = spell_dict_name(in, letter);
  }
  vm_push_bytes(in, name.data(), static_cast<int32_t>(name.size()));
}

// spell_clear: [letter H12R].
void bi_spell_clear(Interp& in) {
  SpellBiState& sp = services_of(in).spell;
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  char letter = 'H';
  if (n == 1 && !bi_arg_letter(in, n, 0, "H12R", &letter)) return;
  core_drop(in, n);
  if (const ErrorCode rc = ensure_open(in, sp); rc != 0) return vm_set_rc(in, rc);
  switch (letter) {
    case '1':
    case '2':
      sp.saved = false;
      spell_clear_user(sp.checker, letter - '0');
      break;
    case 'H':
      spell_history_free(sp.checker);
      break;
    default:
      sp.checker.previous.clear();
      break;
  }
  vm_set_rc(in, 0);
}

// spell_add_word: word [letter 12].
void bi_spell_add_word(Interp& in) {
  SpellBiState& sp = services_of(in).spell;
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  char letter = '1';
  if (n == 2 && !bi_arg_letter(in, n, 1, "12", &letter)) return;
  const std::string word = bi_arg_str(in, n, 0);
  core_drop(in, n);
  if (const ErrorCode rc = ensure_open(in, sp); rc != 0) return vm_set_rc(in, rc);
  sp.saved = false;
  vm_set_rc(in, spell_add_user_word(in.text.base.msg, sp.checker, word, letter - '0'));
}

// spell_add_history: word [replacement].
void bi_spell_add_history(Interp& in) {
  SpellBiState& sp = services_of(in).spell;
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  const std::string word = bi_arg_str(in, n, 0);
  const std::string repl = n == 2 ? bi_arg_str(in, n, 1) : std::string();
  core_drop(in, n);
  if (const ErrorCode rc = ensure_open(in, sp); rc != 0) return vm_set_rc(in, rc);
  vm_set_rc(in, spell_history_add(sp.checker, word, repl));
}

// spell_save_dict: [name 1 [name 2]]. A failed save leaves the flag clear, so the
// next call tries again.
void bi_spell_save_dict(Interp& in) {
  SpellBiState& sp = services_of(in).spell;
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  const std::string n1 = n >= 1 ? bi_arg_str(in, n, 0) : std::string();
  const std::string n2 = n >= 2 ? bi_arg_str(in, n, 1) : std::string();
  core_drop(in, n);
  if (!sp.opened || sp.saved) return vm_set_rc(in, 0);
  // The configuration directory may not exist yet on a first save.
  const std::string config = config_dir(in.text.base, in.paths.install);
  for (int i = 0; i < 2; ++i) {
    const std::string& given = i == 0 ? n1 : n2;
    const std::string& target = given.empty() ? sp.checker.user[i].file_name : given;
    if (!config.empty() && !sp.checker.user[i].text.empty() && dir_of(target) == config) ::mkdir(config.c_str(), 0700);
  }
  const ErrorCode rc = spell_write_user(in.text.base.msg, sp.checker, n1, n2);
  if (rc == 0) sp.saved = true;
  vm_set_rc(in, rc);
}

// spell_delete_word: word [letter H12].
void bi_spell_delete_word(Interp& in) {
  SpellBiState& sp = services_of(in).spell;
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  char letter = '1';
  if (n == 2 && !bi_arg_letter(in, n, 1, "H12", &letter)) return;
  const std::string word = bi_arg_str(in, n, 0);
  core_drop(in, n);
  if (const ErrorCode rc = ensure_open(in, sp); rc != 0) return vm_set_rc(in, rc);
  sp.saved = false;
  if (letter == 'H') {
    spell_history_remove(sp.checker, word);
    return vm_set_rc(in, 0);
  }
  vm_set_rc(in, spell_delete_user_word(sp.checker, word, letter - '0'));
}

namespace {

// clang-format off
constexpr OpcodeBinding kServicesOpcodes[] = {
    {opcode_slot("spell_check"), bi_spell_check},
    {opcode_slot("spell_check_word"), bi_spell_check_word},
    {opcode_slot("spell_suggest"), bi_spell_suggest},
    {opcode_slot("spell_option"), bi_spell_option},
    {opcode_slot("spell_clear"), bi_spell_clear},
    {opcode_slot("spell_add_word"), bi_spell_add_word},
    {opcode_slot("spell_add_history"), bi_spell_add_history},
    {opcode_slot("spell_save_dict"), bi_spell_save_dict},
    {opcode_slot("spell_delete_word"), bi_spell_delete_word},
};
// clang-format on

}  // namespace

BindResult spell_register_opcodes(OpcodeDispatch& d) { return opcodes_register(d, Layer::Services, kServicesOpcodes); }
