// Opcodes of modules and the state file: write the state (write_state),
// push a template or an event table named by a link (push_object,
// push_event_table), load, replace or unload modules (load_module) and
// compile sources (compile_module_list).
#include <unistd.h>
#include <string>
#include <vector>

#include "base/lstr.h"
#include "base/words.h"
#include "macro/catch.h"
#include "macro/command_port.h"
#include "macro/form_port.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/names.h"
#include "macro/opcode_handlers.h"
#include "macro/stack.h"
#include "macro/state.h"
#include "text/text_state.h"

namespace {

std::string_view strip(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A list of names: only spaces separate them.
constexpr WordRules kNameList{.separators = kWordBlank};

std::string absolute(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + name : name;
}

bool has_extension(const std::string& name) {
  size_t slash = name.rfind('/'), dot = name.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

std::string with_extension(const std::string& name, const std::string& ext) {
  std::string out = name;
  if (has_extension(name)) out.resize(name.rfind('.'));
  return out + ext;
}

std::string base_name(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The link entry a u16 operand names, with its name from the constants.
bool link_operand(Interp& in, LinkEntry* link, std::string_view* name) {
  uint16_t index = 0;
  if (!vm_fetch_u16(in, &index) || !vm_link_entry(in, index, link)) return false;
  std::span<const uint8_t> constants(in.vm.regs.constants, size_t(in.vm.regs.module_end - in.vm.regs.constants));
  if (!module_string_at(constants, link->a, *name)) {
    vm_raise_error(in, ERR_ILLEGAL_OPCODE);
    return false;
  }
  return true;
}

}  // namespace

// write_state: file name -> rc = 0, or the error raised.
void bi_write_state(Interp& in) {
  LStrLine name;
  if (!vm_pop_lstr(in, &name)) return;
  vm_set_rc_or_raise(in, state_write(in, std::string(strip(name.view()))));
}

// push_object: the template a link names, as a handle (index << 16).
void op_push_object(Interp& in) {
  LinkEntry link;
  std::string_view name;
  if (!link_operand(in, &link, &name)) return;
  uint32_t kind = link.kind <= LK_TEMPLATE_LAST ? link.kind : 0;
  uint32_t handle = name_find(in, name, NF_TEMPLATE | (kind << 11)) & 0xFFFF0000u;
  if (!handle) {
    in.text.base.msg.arg.assign(name);
    vm_raise_fatal(in, ERR_OBJECT_NOT_FOUND);
    return;
  }
  vm_push_uint(in, int32_t(handle));
}

// push_event_table: the event table a link names; made when it does not exist yet.
void op_push_event_table(Interp& in) {
  LinkEntry link;
  std::string_view name;
  if (!link_operand(in, &link, &name)) return;
  uint32_t index = (name_is_valid(in, link.c) & NF_EVENT_TABLE) && name_equal(name_text(in, link.c), name, 0)
                       ? link.c
                       : name_find(in, name, NF_EVENT_TABLE);
  if (!index) {
    int32_t made = name_create(in, name, NF_EVENT_TABLE, std::nullopt);
    if (made < 0) {
      in.text.base.msg.arg.assign(name);
      vm_raise_fatal(in, made == ERR_INTERPRETER_OUT_OF_MEMORY ? made : ERR_EVENT_TABLE_NOT_FOUND);
      return;
    }
    index = uint32_t(made);
    form_event_table_made(in, name, made);
  }
  vm_push_int(in, int32_t(index));
}

// load_module: [option L/R/U,] names. rc = the result of the last name.
void bi_load_module(Interp& in) {
  uint8_t n = 0;
  if (!vm_fetch_u8(in, &n)) return;
  if (n < 1 || n > 2) {
    vm_raise_error(in, ERR_INVALID_PARAMETER_COUNT);
    return;
  }
  LStrLine list;
  if (!vm_pop_lstr(in, &list)) return;
  char option = 'L';
  if (n == 2 && vm_pop_option_letter(in, &option, "LRU") != ERR_OK) return;
  int32_t result = 0;
  const uint32_t unwinds = in.catches.unwinds;
  for (const std::string& w : split_words(list.view(), kNameList)) {
    if (in.catches.unwinds != unwinds) return;  // a stopping error ended the macro
    std::string name = absolute(w);
    if (!has_extension(name)) name += mod_source_ext(in);
    std::string compiled = with_extension(name, mod_compiled_ext(in));
    int32_t loaded = mod_find(in, base_name(compiled));
    if (option == 'U') {
      result = loaded > 0 ? ErrorCode{mod_unload(in, uint32_t(loaded), false, {})} : ERR_FILE_NOT_FOUND;
      if (result < 0) vm_raise_error(in, result);
      continue;
    }
    if (loaded > 0) {
      if (option == 'L') {
        result = ERR_MODULE_ALREADY_LOADED;
        vm_raise_error(in, result);
      } else {
        result = mod_unload(in, uint32_t(loaded), true, compiled);
      }
      continue;
    }
    // A source newer than its module is compiled first.
    // A failed compile leaves the old module, which the load still tries; its
    // own result is what the macro sees.
    if (name != compiled) (void)mod_compile_if_needed(in, name, false, std::nullopt);
    uint32_t index = 0;
    result = mod_load_and_init(in, compiled, &index,
                               name != compiled ? std::optional<std::string_view>(mod_source_ext(in)) : std::nullopt);
    if (result < 0) {
      // The report names the file (and what is wrong with it); the error
      // raised after it keeps that report.
      cmd_show_message(in, mod_failure_text(in, compiled, result));
      vm_raise_error(in, result);
    }
  }
  if (in.catches.unwinds != unwinds) return;
  vm_set_rc(in, result);
}

// compile_module_list: names; compile each when its source is newer; stop at the first
// nonzero result; rc = the last result.
void bi_compile_module_list(Interp& in) {
  LStrLine list;
  if (!vm_pop_lstr(in, &list)) return;
  int32_t result = 0;
  for (const std::string& w : split_words(list.view(), kNameList)) {
    std::string name = w;
    if (!has_extension(name)) name += mod_source_ext(in);
    result = mod_compile_if_needed(in, name, false, std::nullopt);
    if (result != 0) break;
  }
  vm_set_rc(in, result);
}
