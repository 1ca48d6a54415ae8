// Extension libraries. Start reading at dll_declare (the declaration parser),
// then dll_load (a built-in library or dlopen, and the library's init), then
// dll_call (argument conversion, the thunk, the result); the API table
// (kApi) is at the end.
#include "macro/dll.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/os.h"
#include "base/words.h"
#include "macro/bi_args.h"
#include "macro/bi_edit.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/dll_port.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/name_pool.h"
#include "macro/names.h"
#include "macro/opcode_handlers.h"
#include "macro/stack.h"
#include "macro/varheap.h"
#include "text/curline.h"
#include "text/text_state.h"

namespace {

// The position of each word is the type code that dll_type_index returns, that declaration records
// store and that dll_call switches on, so reordering the list changes the meaning of every record
// already made.
constexpr std::string_view kTypeWords[] = {"void", "int", "long", "ZXPSZ", "ZXPLSTR", "ZXHVAR", "ZXHREFVAR"};

// Strips spaces and tabs from both ends, so "  int x " gives "int x"; empty or all-blank input
// gives an empty string.
std::string trim(std::string_view s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return std::string(s.substr(a, b - a + 1));
}

// Puts arg into the message argument, raises the fatal error and hands the code back, so a caller
// can end with return fatal(...).
int32_t fatal(Interp& in, ErrorCode code, std::string_view arg) {
  in.text.base.msg.arg.assign(arg);
  vm_raise_fatal(in, code);
  return code;
}

// Keeps the text after the last '/', or the whole string if there is none: "lib/ext.so" gives
// "ext.so". Modules are keyed by this leaf, so two paths with the same leaf share one module.
std::string leaf(std::string_view file) {
  const size_t slash = file.rfind('/');
  return std::string(slash == std::string_view::npos ? file : file.substr(slash + 1));
}

// Scans name indices 1 to 32767 and removes each NF_DLL_FUNC entry whose data names this module in
// its high 16 bits, dropping its cached pointer as well as its name.
void forget_functions(Interp& in, DllTable& dl, uint32_t module) {
  for (uint32_t i = 1; i < 32768; ++i) {
    const NameEntry* e = name_entry(in, i);
    if (!e) continue;
    if ((e->flags & NF_DLL_FUNC) && (e->data >> 16) == module) {
      dl.functions.erase(i);
      name_delete(in, i, true);
    }
  }
}

// Undoes open_library: drops the built-in mapping, closes a dlopen handle and sets the module
// entry's data back to 0 from the 1 that marks it loaded. Cached function pointers stay until
// forget_functions runs.
void release(Interp& in, DllTable& dl, uint32_t module) {
  dl.builtin_of.erase(module);
  if (auto it = dl.libraries.find(module); it != dl.libraries.end()) {
    dlclose(it->second);
    dl.libraries.erase(it);
  }
  if (NameEntry* e = name_entry(in, module)) e->data = 0;
}

// A library's functions are called through pointers of the types their
// declarations give, which clang's function-type check cannot match against
// the library's own code: these calls are left out of that check.
#if defined(__clang__)
#define ZVX_FOREIGN_CALL __attribute__((no_sanitize("function")))
#else
#define ZVX_FOREIGN_CALL
#endif

// Runs a library's init with the API table, its declarations going to the
// module.
template <class Init>
ZVX_FOREIGN_CALL void run_init(DllTable& dl, uint32_t module, Init init) {
  // Declarations without a "lib:" prefix go to loading_module; the previous value is restored
  // afterwards, so a load begun inside an init leaves the outer init's declarations going to the
  // outer module.
  const uint32_t saved = dl.loading_module;
  dl.loading_module = module;
  // The init's return value is ignored.
  init(&dll_api_table());
  dl.loading_module = saved;
}

// Loads the library of a DLL module (a built-in one by its name, else with
// dlopen) and runs its init with the API table. 0 or -2.
int32_t open_library(Interp& in, DllTable& dl, uint32_t module, const std::string& file) {
  // A built-in library of that name is used before any file is tried; the result is -2 only when
  // dlopen fails.
  if (const DllBuiltinLibrary* b = dll_builtin_library(file)) {
    dl.builtin_of[module] = *b;
    if (NameEntry* e = name_entry(in, module)) e->data = 1;
    if (b->init) run_init(dl, module, b->init);
    return 0;
  }
  // RTLD_NOW resolves all of the library's symbols here, so an unresolvable one fails the load
  // instead of a later call; RTLD_LOCAL keeps its symbols out of the lookup for libraries opened
  // later.
  void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return -2;
  dl.libraries[module] = h;
  if (NameEntry* e = name_entry(in, module)) e->data = 1;
  using Init = int (*)(const ApiVector*);
  // A library without zvx_dll_init still loads; it then declares nothing itself.
  if (auto init = reinterpret_cast<Init>(dlsym(h, "zvx_dll_init"))) run_init(dl, module, init);
  return 0;
}

// ---- calls -------------------------------------------------------------------

using Word = intptr_t;

// decltype(I, Word{}) is Word for each index, so for I = 0,1,2 Fn becomes Word(*)(Word, Word,
// Word) and is called with a[0], a[1], a[2].
template <size_t... I>
ZVX_FOREIGN_CALL Word call_with(void* f, const Word* a, std::index_sequence<I...>) {
  using Fn = Word (*)(decltype(I, Word{})...);
  return reinterpret_cast<Fn>(f)(a[I]...);
}

// Builds one captureless lambda per N, each converted to a plain function pointer that passes
// exactly N words, so dll_call picks the thunk by the declared parameter count.
template <size_t... N>
constexpr auto make_thunks(std::index_sequence<N...>) {
  using Thunk = Word (*)(void*, const Word*);
  return std::array<Thunk, sizeof...(N)>{
      [](void* f, const Word* a) { return call_with(f, a, std::make_index_sequence<N>{}); }...};
}
// One thunk per parameter count 0..14.
constexpr auto kThunks = make_thunks(std::make_index_sequence<kDllMaxParams + 1>{});

// The slot word of the argument at stack index i (from the first argument).
uint32_t slot_word(Interp& in, int32_t stack_index) {
  // Stack indices count from the frame's local_base.
  return in.vars.slots[static_cast<size_t>(in.vars.local_base + stack_index)];
}

}  // namespace

// Exact, case-sensitive match against the type words; any other word gives DT_UNKNOWN_WORD.
uint8_t dll_type_index(std::string_view word) {
  // 7 is the number of words in kTypeWords.
  for (uint8_t i = 0; i < 7; ++i)
    if (kTypeWords[i] == word) return i;
  return DT_UNKNOWN_WORD;
}

// The words before '(' end with the name; each earlier word is "_command" or a type, and the last
// type wins, so "_command int long f(ZXPSZ s)" declares a command f returning long with one string
// parameter.
int32_t dll_declare(Interp& in, const char* declaration, const char* info, int32_t flags) {
  DllTable& dl = in.dlls;
  // A null declaration parses as empty and fails with -3064.
  const std::string_view d = declaration ? declaration : "";
  const size_t open = d.find('(');
  // Without '(' the whole text is the head and no parameters are read.
  std::vector<std::string> head = split_words(d.substr(0, open));
  if (head.empty()) return fatal(in, -3064, "dllexport");
  std::string name = head.back();
  head.pop_back();
  bool command = false;
  uint8_t ret = DT_VOID;
  for (const std::string& w : head) {
    if (w == "_command") {
      command = true;
      continue;
    }
    ret = dll_type_index(w);
    if (ret == DT_UNKNOWN_WORD) return fatal(in, -3061, d);
  }
  std::vector<uint8_t> params;
  // Each item runs to ',' or ')' and only its first word counts, so parameter names are ignored.
  // An empty item ends the list: "f()" has no parameters and "f(int,,int)" has one. Text after ')'
  // is ignored.
  if (open != std::string_view::npos) {
    std::string_view list = d.substr(open + 1);
    while (!list.empty()) {
      const size_t end = list.find_first_of(",)");
      const std::string item = trim(list.substr(0, end));
      if (item.empty()) break;
      const uint8_t t = dll_type_index(split_words(item).front());
      if (t == DT_UNKNOWN_WORD) return fatal(in, -3061, d);
      // Checked before the push, so at most kDllMaxParams parameters are kept, the highest count
      // kThunks covers.
      if (params.size() == kDllMaxParams) return fatal(in, -3064, "dllexport");
      params.push_back(t);
      if (end == std::string_view::npos || list[end] == ')') break;
      list.remove_prefix(end + 1);
    }
  }
  // The library: a "lib:" prefix, else the one being loaded.
  uint32_t module = dl.loading_module;
  // "mylib:f" declares f in the module "mylib.dll": a prefix without '.' gains ".dll". The prefix
  // is looked up as written, not reduced to its leaf as dll_load does, and a new module entry is
  // made without loading anything; dll_call loads it at the first call.
  if (const size_t colon = name.find(':'); colon != std::string::npos) {
    std::string lib = name.substr(0, colon);
    name = name.substr(colon + 1);
    if (lib.find('.') == std::string::npos) lib += ".dll";
    module = name_find(in, lib, NF_DLL_MODULE);
    if (!module) {
      NameEntry img;
      img.flags = NF_DLL_MODULE;
      const int32_t m = name_insert(in, lib, img);
      if (m < 0) return fatal(in, -3002, lib);
      module = static_cast<uint32_t>(m);
    }
  }
  std::optional<std::string> info_text;
  // Only commands keep info: the info text, a comma and the flags, made when info is non-empty or
  // flags is non-zero. Info "x" with flags 3 gives "x,3".
  if ((info && *info) || flags) info_text = std::string(info ? info : "") + "," + std::to_string(flags);
  if (!command) info_text.reset();
  const uint32_t kind = (command ? NF_COMMAND : NF_PROC) | NF_DLL_FUNC;
  // The record is the parameter count, the return type code, then one code per parameter: "int
  // f(ZXPSZ s, int n)" gives the bytes 2, 1, 3, 1.
  std::string rec;
  rec += static_cast<char>(params.size());
  rec += static_cast<char>(ret);
  for (uint8_t t : params) rec += static_cast<char>(t);
  // Handle 0 means the pool could not take the record.
  const uint16_t rec_id = namepool::put(in.names.pool, rec);
  if (!rec_id) return fatal(in, -3002, name);
  // An existing callable of this name is redeclared in place, with its info replaced; a failed
  // insert drops the new record so it is not left in the pool.
  int32_t index = static_cast<int32_t>(name_find(in, name, NF_CALLABLE));
  if (!index) {
    NameEntry img;
    img.flags = kind;
    index = info_text ? name_insert(in, name, img, *info_text) : name_insert(in, name, img);
    if (index < 0) {
      namepool::drop(in.names.pool, rec_id);
      return fatal(in, -3002, name);
    }
  } else {
    name_set_info(in, static_cast<uint32_t>(index), info_text);
  }
  NameEntry* e = name_entry(in, static_cast<uint32_t>(index));
  // A previous declaration's record is dropped only now, after the new one is in the pool.
  if ((e->flags & NF_DLL_FUNC) && e->stored) namepool::drop(in.names.pool, static_cast<uint16_t>(e->stored));
  e->flags = kind | (info_text ? static_cast<uint32_t>(NF_INFO) : 0u);
  // Module in the high 16 bits, record handle in the low 16: module 5 with record 9 gives 0x50009.
  // forget_functions and dll_call read it back this way.
  e->data = module << 16 | rec_id;
  e->stored = rec_id;  // the record's pool handle, kept to free it on a new declaration
  // State 0 with no cached pointer makes the next call resolve the symbol again, in case the
  // declaration now names another module.
  e->state = 0;
  dl.functions.erase(static_cast<uint32_t>(index));
  return 0;
}

// 'U' unloads a module found by the file's leaf name (-2 if there is none) and deletes its
// functions and its name. Any other op reloads: a known module is closed and its functions
// forgotten, so they must be declared again, typically by the init; an unknown one gets a new
// entry.
ErrorResult dll_load(Interp& in, const char* file_name, char op) {
  DllTable& dl = in.dlls;
  const std::string file = file_name ? file_name : "";
  const std::string name = leaf(file);
  uint32_t module = name_find(in, name, NF_DLL_MODULE);
  if (op == 'U') {
    if (!module) return -2;
    release(in, dl, module);
    forget_functions(in, dl, module);
    name_delete(in, module, true);
    return 0;
  }
  if (module) {
    release(in, dl, module);
    forget_functions(in, dl, module);
  } else {
    NameEntry img;
    img.flags = NF_DLL_MODULE;
    const int32_t m = name_insert(in, name, img);
    // name_insert's negative code is returned unchanged as the result.
    if (m < 0) return m;
    module = static_cast<uint32_t>(m);
  }
  return open_library(in, dl, module, file);
}

// The first call resolves the symbol, loading the module's library by its name text if it is not
// loaded yet, and caches the pointer; later calls use the cache until a load or a redeclaration
// erases it.
ErrorCode dll_call(Interp& in, int32_t index, int32_t argc) {
  DllTable& dl = in.dlls;
  NameEntry* e = name_entry(in, static_cast<uint32_t>(index));
  if (!e || !(e->flags & NF_DLL_FUNC)) return fatal(in, ERR_INVALID_ARGUMENT, "");
  const uint32_t module = e->data >> 16;
  const bool as_command = (e->flags & NF_COMMAND) != 0;
  void* fn = nullptr;
  if (auto it = dl.functions.find(static_cast<uint32_t>(index)); it != dl.functions.end()) fn = it->second;
  if (!fn) {
    // This is the lazy load for modules named only by a "lib:" prefix.
    if (!dl.libraries.count(module) && !dl.builtin_of.count(module)) {
      const std::string lib(name_text(in, module));
      if (open_library(in, dl, module, lib) != 0) return fatal(in, -3055, lib);
    }
    // '-' becomes '_' in the symbol, so a function declared as "my-func" is looked up as
    // "my_func".
    std::string sym(name_text(in, static_cast<uint32_t>(index)));
    for (char& c : sym)
      if (c == '-') c = '_';
    if (auto b = dl.builtin_of.find(module); b != dl.builtin_of.end())
      fn = b->second.proc ? b->second.proc(sym.c_str()) : nullptr;
    else
      fn = dlsym(dl.libraries[module], sym.c_str());
    if (!fn) return fatal(in, -3058, sym);  // the call ends here: there is nothing to call
    dl.functions[static_cast<uint32_t>(index)] = fn;
    // An init run by open_library may insert names, so the entry is fetched again instead of
    // reusing the pointer taken earlier.
    name_entry(in, static_cast<uint32_t>(index))->state = 1;
    e = name_entry(in, static_cast<uint32_t>(index));
  }
  // The declaration record, by the handle in the low 16 bits of data.
  const std::string_view rec = namepool::get(in.names.pool, static_cast<uint16_t>(e->data & 0xffff));
  if (rec.size() < 2) return fatal(in, ERR_INVALID_ARGUMENT, "");
  const int count = static_cast<uint8_t>(rec[0]);
  const uint8_t ret = static_cast<uint8_t>(rec[1]);
  // With top 10 and argc 3 the arguments sit at stack indices 8, 9 and 10.
  const int32_t first = in.stack.top - argc + 1;  // stack index of the first argument
  // Fewer arguments than declared is an error; extra arguments are not passed but are dropped with
  // the rest after the call.
  if (argc < count) {
    core_drop(in, argc);
    vm_raise_error(in, ERR_PROCEDURE_NEEDS_ARGUMENTS);
    return ERR_PROCEDURE_NEEDS_ARGUMENTS;
  }
  // Copies of the string arguments live until the call returns.
  std::vector<std::string> texts(static_cast<size_t>(count));
  std::vector<std::vector<char>> counted(static_cast<size_t>(count));
  Word words_[kDllMaxParams] = {};
  for (int i = 0; i < count; ++i) {
    const int32_t s = first + i;
    const uint32_t w = slot_word(in, s);
    const bool ref = (w & kSlotRef) != 0;
    const std::string value(lstr_view(var_value(in, vm_stack_number(s))));
    switch (static_cast<uint8_t>(rec[2 + i])) {
      // A void parameter passes 0.
      case DT_VOID:
        break;
      // Both int and long are parsed as a 32-bit decimal; a bad number drops the arguments and
      // returns the error without raising it.
      case DT_INT:
      case DT_LONG: {
        int32_t v = 0;
        if (val_to_int_decimal(in, var_value(in, vm_stack_number(s)), &v) != ERR_OK) {
          core_drop(in, argc);
          return ERR_INVALID_NUMBER_ARGUMENT;
        }
        words_[i] = v;
        break;
      }
      // The library gets a NUL-terminated copy, so it sees the text only up to the first NUL.
      case DT_PSZ:
        texts[static_cast<size_t>(i)] = value;
        words_[i] = reinterpret_cast<Word>(texts[static_cast<size_t>(i)].c_str());
        break;
      // Length-prefixed copy: a 4-byte length in host byte order, then the bytes with no
      // terminator, so "abc" becomes 7 bytes.
      case DT_PLSTR: {
        std::vector<char>& c = counted[static_cast<size_t>(i)];
        const int32_t n = static_cast<int32_t>(value.size());
        c.resize(4 + value.size());
        std::memcpy(c.data(), &n, 4);
        if (!value.empty()) std::memcpy(c.data() + 4, value.data(), value.size());
        words_[i] = reinterpret_cast<Word>(c.data());
        break;
      }
      // The handle passed is the argument's stack number; for a by-reference argument the value is
      // first written into that stack variable.
      case DT_HVAR:
        if (ref) var_assign_bytes(in, vm_stack_number(s), value.data(), static_cast<int32_t>(value.size()));
        words_[i] = static_cast<Word>(vm_stack_number(s));
        break;
      // Passes the referenced slot word with the reference flag cleared; a by-value argument is
      // refused.
      case DT_HREFVAR:
        if (!ref) {
          core_drop(in, argc);
          vm_raise_error(in, ERR_INVALID_CALL_BY_REFERENCE);
          return ERR_INVALID_CALL_BY_REFERENCE;
        }
        words_[i] = static_cast<Word>(w & ~kSlotRef);
        break;
    }
  }
  if (const ErrorCode b = vm_check_break(in); b != 0) {  // raised unless breaks are ignored
    core_drop(in, argc);
    return b;
  }
  // The library's arg entry sees this call's arguments.
  const VmRegs saved = in.vm.regs;
  in.vm.regs.native_frame = 1;
  in.vm.regs.arg_count = argc;
  in.vm.regs.arg_base = first;
  const int32_t top = in.stack.top;
  const Word result = kThunks[static_cast<size_t>(count)](fn, words_);
  const bool failed = in.vm.regs.native_frame == 2;
  in.vm.regs.native_frame = saved.native_frame;
  in.vm.regs.arg_count = saved.arg_count;
  in.vm.regs.arg_base = saved.arg_base;
  // With argc 2 and one value pushed by the library, three entries are dropped.
  core_drop(in, in.stack.top - top + argc);  // the arguments and what the library pushed
  std::string out;
  // Strings are copied up to their NUL (a null pointer gives ""); counted strings read their
  // 4-byte length, a negative one giving ""; a long is shown unsigned, so -1 becomes "4294967295",
  // while int and the remaining types are shown signed.
  switch (ret) {
    case DT_PSZ:
      out = result ? reinterpret_cast<const char*>(result) : "";
      break;
    case DT_PLSTR:
      if (result) {
        int32_t n = 0;
        std::memcpy(&n, reinterpret_cast<const void*>(result), 4);
        out.assign(reinterpret_cast<const char*>(result) + 4, static_cast<size_t>(std::max(n, 0)));
      }
      break;
    case DT_HVAR:
      out = std::string(lstr_view(var_value(in, static_cast<uint32_t>(result))));
      if (as_command && result == 1) out.clear();  // rc's own slot: rc already holds it
      break;
    case DT_LONG:
      out = std::to_string(static_cast<uint32_t>(result));
      break;
    default:
      out = std::to_string(static_cast<int32_t>(result));
      break;
  }
  // A command's result goes to variable 1 (rc); a procedure's is pushed.
  if (as_command) {
    if (!(ret == DT_HVAR && result == 1)) var_assign_bytes(in, 1, out.data(), static_cast<int32_t>(out.size()));
  } else {
    vm_push_view(in, out);
  }
  // Failure is reported only after the result is stored and the frame registers restored.
  if (failed) vm_report_error(in, 0, false);
  return ERR_OK;
}

// Closes every dlopen handle and empties the tables; name entries, including module data and
// declared functions, are left as they are, so the next call of a declared function loads its
// library again.
void dll_unload_all(Interp& in) {
  DllTable& dl = in.dlls;
  for (auto& [module, h] : dl.libraries) dlclose(h);
  dl.libraries.clear();
  dl.builtin_of.clear();
  dl.functions.clear();
  dl.loading_module = 0;
}

// The API functions take no interpreter, so each one reaches the current one through this.
Interp& dll_caller() { return interp_current(); }

namespace {

// Library-side shapes of the editor operations: plain C calls with the
// arguments the table's columns name.
int api_declare(const char* d, const char* info, int flags) { return dll_declare(dll_caller(), d, info, flags); }
// A negative length: the text runs to its NUL.
int api_insert_line(const char* t, int n) {
  // A negative length with a non-null text is replaced by the text's strlen; with a null text it
  // is passed on as given.
  return line_insert_after_cursor(dll_caller().text, t, n < 0 && t ? static_cast<int>(std::strlen(t)) : n);
}
int api_get_line(char* out, int size) { return line_get_current_cstr(dll_caller().text, out, size); }
// buf_get_text_at takes the count before the offset, the reverse of the table's column order.
int api_get_text(int offset, int count, char* out) { return buf_get_text_at(dll_caller().text, count, offset, out); }
int api_edit_line(const char* line) { return api_edit(dll_caller(), line); }
int api_find_name(const char* name, int mask) {
  return static_cast<int>(name_find(dll_caller(), name, static_cast<uint32_t>(mask)));
}
// Returns the store's pointer to the variable's value.
const LStr* api_var_value(int h) {
  Interp& in = dll_caller();
  return var_value(in, static_cast<uint32_t>(h));
}
int api_var_int(int h) {
  Interp& in = dll_caller();
  return var_int(in, static_cast<uint32_t>(h));
}
void api_var_set_int(int h, int v) {
  Interp& in = dll_caller();
  var_store_int(in, static_cast<uint32_t>(h), v);
}
void api_var_set_bytes(int h, const void* p, int n) {
  Interp& in = dll_caller();
  var_store_bytes(in, static_cast<uint32_t>(h), p, n);
}
void api_var_set_cstr(int h, const char* s) {
  Interp& in = dll_caller();
  var_store_cstr(in, static_cast<uint32_t>(h), s);
}
// The save area is the library's: kDllSaveArea bytes, 8-byte aligned.
static_assert(sizeof(WindowSave) <= kDllSaveArea && alignof(WindowSave) <= 8);
// The save area is the library's memory and must stay valid until the matching pop_window.
int api_push_window(int id, void* save) { return dll_push_window(id, static_cast<WindowSave*>(save)); }
void api_pop_window(const void* save) { window_pop_current(dll_caller().text, *static_cast<const WindowSave*>(save)); }
int api_top() { return api_top_of_buffer(dll_caller().text); }
int api_bottom() { return api_bottom_of_buffer(dll_caller().text); }
int api_up(int n) { return api_cursor_up(dll_caller().text, n); }
int api_down(int n) { return api_cursor_down(dll_caller().text, n); }
int api_open(const char* p, int mode) { return os_open(dll_caller().text.base, p, mode); }
int api_close(int h) { return os_close(dll_caller().text.base.io, h); }
long api_read(int h, void* b, long n) {
  return static_cast<long>(os_read(dll_caller().text.base.io, h, b, static_cast<size_t>(n)));
}
long api_write(int h, const void* b, long n) {
  return static_cast<long>(os_write(dll_caller().text.base.io, h, b, static_cast<size_t>(n)));
}
long api_seek(int h, long off, int origin) {
  return static_cast<long>(os_seek(dll_caller().text.base.io, h, off, origin));
}
int api_var_slot(int index) { return var_slot_of(dll_caller(), static_cast<uint32_t>(index)); }
char* api_lstr_to_cstr(char* buf, const LStr* s, int n) { return lstr_to_cstr(buf, s, n); }
int api_arg(int n) {
  Interp& in = dll_caller();
  return vm_arg_slot(in, n);
}
void* api_alloc(long n) { return store_alloc(static_cast<size_t>(n)); }
void api_free(void* p) { store_free(p); }
int32_t api_activate_window(int32_t id) { return window_id_activate(dll_caller().text, id); }
void api_replace_line(const char* t, int n) { line_replace_current(dll_caller().text, t, n); }
int api_delete_line() { return line_delete_current(dll_caller().text); }

// Every word that holds an operation is set; the window, property, message
// and command-line entries are the layers above's (dll_port.h).
constexpr ApiVector kApi = {
    .declare = api_declare,
    .activate_window = api_activate_window,
    .get_property_int = dll_property_get_int,
    .get_property_cstr = dll_property_get_cstr,
    .set_property_int = dll_property_set_int,
    .set_property_cstr = dll_property_set_cstr,
    .set_property = dll_property_set,
    .insert_line = api_insert_line,
    .get_line = api_get_line,
    .get_text = api_get_text,
    .edit = api_edit_line,
    .prompt = dll_execute_command,
    .find_name = api_find_name,
    .reserved_52 = nullptr,
    .var_value = api_var_value,
    .var_int = api_var_int,
    .var_set_int = api_var_set_int,
    .var_set_bytes = api_var_set_bytes,
    .var_set_cstr = api_var_set_cstr,
    .push_window = api_push_window,
    .pop_window = api_pop_window,
    .get_property_bytes = dll_property_get_bytes,
    .top = api_top,
    .bottom = api_bottom,
    .up = api_up,
    .down = api_down,
    .file_open = api_open,
    .file_close = api_close,
    .file_read = api_read,
    .file_write = api_write,
    .file_seek = api_seek,
    .reserved_124 = {},
    .var_slot = api_var_slot,
    .lstr_to_cstr = api_lstr_to_cstr,
    .arg = api_arg,
    .alloc = api_alloc,
    .release = api_free,
    .replace_line = api_replace_line,
    .delete_line = api_delete_line,
    .message = dll_show_message,
    .get_property_number = dll_property_get_number,
    .set_property_int2 = dll_property_set_int,
};

// Turns a function pointer into a plain address for the listing in kEntries.
template <typename F>
const void* addr(F* f) {
  return reinterpret_cast<const void*>(f);
}

// Each label gives the operation's word offset in the table; the reserved words (+52, and the span
// from +124 up to +172) have no entry, leaving 40 entries.
const DllApiEntry kEntries[kDllApiEntries] = {
    {"+0 declare", addr(kApi.declare)},
    {"+4 activate_window", addr(kApi.activate_window)},
    {"+8 get_property_int", addr(kApi.get_property_int)},
    {"+12 get_property_cstr", addr(kApi.get_property_cstr)},
    {"+16 set_property_int", addr(kApi.set_property_int)},
    {"+20 set_property_cstr", addr(kApi.set_property_cstr)},
    {"+24 set_property", addr(kApi.set_property)},
    {"+28 insert_line", addr(kApi.insert_line)},
    {"+32 get_line", addr(kApi.get_line)},
    {"+36 get_text", addr(kApi.get_text)},
    {"+40 edit", addr(kApi.edit)},
    {"+44 prompt", addr(kApi.prompt)},
    {"+48 find_name", addr(kApi.find_name)},
    {"+56 var_value", addr(kApi.var_value)},
    {"+60 var_int", addr(kApi.var_int)},
    {"+64 var_set_int", addr(kApi.var_set_int)},
    {"+68 var_set_bytes", addr(kApi.var_set_bytes)},
    {"+72 var_set_cstr", addr(kApi.var_set_cstr)},
    {"+76 push_window", addr(kApi.push_window)},
    {"+80 pop_window", addr(kApi.pop_window)},
    {"+84 get_property_bytes", addr(kApi.get_property_bytes)},
    {"+88 top", addr(kApi.top)},
    {"+92 bottom", addr(kApi.bottom)},
    {"+96 up", addr(kApi.up)},
    {"+100 down", addr(kApi.down)},
    {"+104 file_open", addr(kApi.file_open)},
    {"+108 file_close", addr(kApi.file_close)},
    {"+112 file_read", addr(kApi.file_read)},
    {"+116 file_write", addr(kApi.file_write)},
    {"+120 file_seek", addr(kApi.file_seek)},
    {"+172 var_slot", addr(kApi.var_slot)},
    {"+176 lstr_to_cstr", addr(kApi.lstr_to_cstr)},
    {"+180 arg", addr(kApi.arg)},
    {"+184 alloc", addr(kApi.alloc)},
    {"+188 release", addr(kApi.release)},
    {"+192 replace_line", addr(kApi.replace_line)},
    {"+196 delete_line", addr(kApi.delete_line)},
    {"+200 message", addr(kApi.message)},
    {"+204 get_property_number", addr(kApi.get_property_number)},
    {"+208 set_property_int2", addr(kApi.set_property_int2)},
};

}  // namespace

// The same constant table every time; run_init passes its address to each init.
const ApiVector& dll_api_table() { return kApi; }
const DllApiEntry* dll_api_entries() { return kEntries; }

// dll_load: [option "L" or "U"] file name; -3015 from the option is fatal,
// other results go to rc.
void bi_dll_load(Interp& in) {
  // One or two arguments: with two, the first is the option letter L or U and the last is the
  // file.
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n, true)) return;
  char op = 'L';
  LStrLine file;
  if (n == 2 && !bi_arg_letter(in, n, 0, "LU", &op)) return;
  bi_arg_copy(in, n, n - 1, &file);
  core_drop(in, n);
  // The rc is dll_load's result: 0, -2, or name_insert's negative code.
  vm_set_rc(in, dll_load(in, std::string(file.view()).c_str(), op));
}

// dllexport: declaration [, info [, flags]]; rc = the result.
void bi_dllexport(Interp& in) {
  // One to three arguments; a bad flags argument returns before anything is dropped.
  int32_t n = 0;
  if (!bi_count(in, 1, 3, &n)) return;
  LStrLine decl, info;
  int32_t flags = 0;
  bi_arg_copy(in, n, 0, &decl);
  if (n >= 2) bi_arg_copy(in, n, 1, &info);
  if (n == 3 && !bi_arg_int(in, n, 2, &flags)) return;
  core_drop(in, n);
  // The temporary strings live until the end of the full expression, so the pointers stay valid
  // throughout dll_declare; a missing info passes null, which dll_declare treats as no info.
  const int32_t r =
      dll_declare(in, std::string(decl.view()).c_str(), n >= 2 ? std::string(info.view()).c_str() : nullptr, flags);
  vm_set_rc(in, r);
}
