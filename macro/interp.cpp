// The interpreter core: the run loop, frames, calls and returns.
// Start reading at vm_run; then vm_push_frame and vm_call_proc.
#include "macro/interp.h"

#include <cstring>
#include <string>
#include <utility>

#include "base/le.h"
#include "macro/catch.h"
#include "macro/code_cache.h"
#include "macro/interpreter.h"
#include "macro/names.h"
#include "macro/names_vm.h"
#include "macro/opcodes.h"
#include "macro/stack.h"
#include "macro/varheap.h"
#include "text/text_state.h"

namespace {
// What interp_current answers until one is installed. The edges that take
// the interpreter (window procedures, timers, the ports lower layers call)
// also run in the tests, benchmarks and fuzz targets that never make one;
// this record gives them the text layer's first record, the one the text
// code that is not handed a record works on there, so both see one state.
Interp first_interp{text_first_record()};
}  // namespace
Interp* interp_installed = &first_interp;

void interp_install(Interp& in) { interp_installed = &in; }

Interp::Interp(TextState& text_record) : text(text_record) { text_record.host = this; }

Interp::~Interp() {
  if (text.host == this) text.host = nullptr;
}

Interp& interp_of(const TextState& ts) { return ts.host ? static_cast<Interp&>(*ts.host) : interp_current(); }

namespace {

constexpr uint32_t kRcSlot = 1;
// Type flags a caller may call: procedure or command.
constexpr uint16_t kProcParamMaskBits = 16;

// No module base: an error has unwound the run. The image is empty then, so
// a built-in still reading its operands gets none and raises nothing more.
bool running(Interp& in) { return in.vm.regs.module_base != nullptr; }

size_t image_size(Interp& in) {
  return running(in) ? static_cast<size_t>(in.vm.regs.module_end - in.vm.regs.module_base) : 0;
}

// A bad operand stops the run once; after an unwind there is nothing left
// to stop.
void operand_fault(Interp& in) {
  if (running(in)) vm_raise_error(in, ERR_ILLEGAL_OPCODE);
}

// Whether n bytes from offset off lie inside the running image. Offsets,
// not pointers, so a wild operand never forms a wild pointer.
bool in_image_at(Interp& in, size_t off, size_t n) { return off <= image_size(in) && image_size(in) - off >= n; }

bool in_image(Interp& in, const uint8_t* p, size_t n) {
  return running(in) && p >= in.vm.regs.module_base && p <= in.vm.regs.module_end &&
         in_image_at(in, static_cast<size_t>(p - in.vm.regs.module_base), n);
}

// Base + a header offset, clamped to the image end.
const uint8_t* image_ptr(const uint8_t* base, size_t size, uint16_t off) { return base + (off <= size ? off : size); }

// Copy the value a reference argument refers to into the argument's own
// slot, so the callee sees a value.
void deref_in_place(Interp& in, int32_t stack_index) {
  const int32_t idx = in.vars.local_base + stack_index;
  if ((in.vars.slots[static_cast<size_t>(idx)] & kSlotRef) == 0) return;
  var_copy_at(in, idx, idx);
}

bool is_ref_entry(Interp& in, int32_t stack_index) {
  const int32_t idx = in.vars.local_base + stack_index;
  return idx >= 0 && idx <= in.vars.last_slot && (in.vars.slots[static_cast<size_t>(idx)] & kSlotRef) != 0;
}

// A return from inside an error-catch block of the returning procedure
// closes the block first, keeping the stack as it is, so the return leaves
// from the procedure's own level and not into the block's pseudo level.
void close_own_blocks(Interp& in) {
  while (in.catches.depth > 0) {
    const CatchContext& c = in.catches.contexts[in.catches.depth];
    if (c.status != kCatchBlock || c.unload_module >= 0 || in.vm.frame_depth != in.vm.target_depth + 1) break;
    const VmRegs here = in.vm.regs;
    const int32_t top = in.stack.top;
    vm_pop_catch(in);
    in.vm.regs = here;
    in.stack.top = top;
  }
}

// Restore the caller's registers from the frame at the current depth.
void pop_frame(Interp& in) {
  in.vm.regs = in.vm.frames[static_cast<size_t>(in.vm.frame_depth)];
  --in.vm.frame_depth;
}

// The "return a value" step: the value moves to where the first argument
// was; the argument's old block sits above the top for reuse.
bool return_value_step(Interp& in) {
  close_own_blocks(in);
  const int32_t dest = in.vm.regs.arg_base;
  if (in.stack.top < dest || dest < 0) {  // nothing was pushed to return?
    vm_raise_error(in, ERR_ILLEGAL_OPCODE);
    return false;
  }
  pop_frame(in);
  var_swap_at(in, in.vars.local_base + in.stack.top, in.vars.local_base + dest);
  in.stack.top = dest;
  return true;
}

// Call a names index with argc arguments on the stack (main 0 and 4).
void call_named(Interp& in, int32_t index, int32_t argc, bool from_link) {
  VmCallable c;
  const ErrorCode rc = vm_resolve_index(in, index, &c);
  if (rc != ERR_OK) {
    // A link names a procedure; a call by index only ever reports -3015.
    const bool missing = rc == ERR_PROCEDURE_NOT_FOUND || rc == ERR_COMMAND_NOT_FOUND;
    vm_raise_error(in, !from_link ? ERR_INVALID_ARGUMENT : (missing ? ERR_PROCEDURE_NOT_FOUND : rc));
    return;
  }
  if (c.kind == VmCallable::Kind::None) {
    vm_raise_error(in, from_link ? ERR_PROCEDURE_NOT_FOUND : ERR_INVALID_ARGUMENT);
    return;
  }
  if (c.command && in.name_hooks.on_command) in.name_hooks.on_command(in, index);
  if (c.kind == VmCallable::Kind::Dll) {
    vm_call_dll(in, index, argc);
    return;
  }
  vm_call_proc(in, argc, c.offset, c.image, 0);
}

}  // namespace

void vm_set_name_hooks(Interp& in, const VmNameHooks& h) { in.name_hooks = h; }

std::string_view vm_module_name(Interp& in, int32_t index) {
  return in.name_hooks.module_name ? in.name_hooks.module_name(in, index) : std::string_view();
}

ErrorCode vm_resolve_index(Interp& in, int32_t index, VmCallable* out) {
  if (in.name_hooks.resolve) return in.name_hooks.resolve(in, index, out);
  *out = VmCallable{};
  return ERR_OK;
}

bool vm_resolve_keeps(const Interp& in) { return in.name_hooks.resolve && in.name_hooks.resolve_keeps; }

ErrorCode vm_call_dll(Interp& in, int32_t index, int32_t argc) {
  return in.name_hooks.dll_call ? in.name_hooks.dll_call(in, index, argc) : ERR_INVALID_ARGUMENT;
}

// ------------------------------------------------------------- lifecycle

ErrorCode interp_init(Interp& in, int32_t slot_capacity, int32_t heap_size) {
  const ErrorCode rc = var_init(in, slot_capacity, heap_size);
  if (rc != ERR_OK) return rc;
  in.vm.regs = VmRegs{};
  in.vm.frames.assign(kFrameGrowStep, VmRegs{});
  in.vm.frame_depth = 0;
  in.vm.target_depth = 0;
  in.vm.steps_left = INT64_MAX;
  in.vm.budget_spent = false;
  in.stack = EvalStack{};
  in.catches.depth = -1;
  in.catches.loop = LoopFrame{};
  in.catches.loops.clear();
  in.catches.loop_depth = -1;
  in.catches.error_module.clear();
  in.catches.error_offset = 0;
  in.rc_mirror = 0;
  in.last_read_var = 0;
  // The module linker reaches the slot array through its variable hooks.
  VarHooks& vh = in.modules.var_hooks;
  vh.alloc_global = [](Interp& i) { return var_heap_alloc_global(i); };
  vh.free_slot = [](Interp& i, int32_t slot) { var_heap_free_global(i, static_cast<uint32_t>(slot)); };
  vh.assign = [](Interp& i, int32_t slot, std::string_view v) -> int {
    return var_assign_bytes(i, static_cast<uint32_t>(slot), v.data(), static_cast<int32_t>(v.size()));
  };
  vh.value = [](Interp& i, int32_t slot) { return std::string(lstr_view(var_value(i, static_cast<uint32_t>(slot)))); };
  return ERR_OK;
}

namespace {

// Modules reloaded while they ran are replaced once the outermost run is
// over: load the new file and run its entries, then unload the old one.
void replace_pending_modules(Interp& in) {
  std::vector<PendingReplacement>& pending = mod_pending(in);
  bool& replacing = in.modules.replacing;
  if (pending.empty() || replacing) return;
  if (in.catches.depth >= 0) {  // a nested run replaces nothing
    const CatchContext& c = in.catches.contexts[in.catches.depth];
    if (c.status == kCatchNestedRun && in.vm.target_depth > c.saved_target) return;
  }
  replacing = true;
  while (!pending.empty()) {
    const PendingReplacement p = pending.front();
    pending.erase(pending.begin());
    ErrorCode rc = name_load_data(in, p.module_index);
    if (rc == ERR_OK) {
      uint8_t* image = name_block(in, p.module_index);
      image[MH_PENDING] = image[MH_PENDING + 1] = 0;
      uint32_t fresh = 0;
      rc = ERR_CANT_REMOVE_MODULE;
      if (mod_can_unload(in, p.module_index)) rc = mod_load_and_init(in, p.file_name, &fresh, std::nullopt);
    }
    if (rc == ERR_OK)
      (void)mod_unload(in, p.module_index, false, {});  // mod_can_unload said yes above
    else
      vm_raise_error(in, rc);
  }
  replacing = false;
}

}  // namespace

void vm_run(Interp& in) {
  vm_run_loop(in);
  in.vm.regs.module_base = nullptr;
  // A module run unloads its module when its context closes.
  if (in.catches.depth > 0 && in.catches.contexts[in.catches.depth].unload_module > 0) {
    vm_pop_catch(in);
    return;
  }
  replace_pending_modules(in);
}

ErrorCode vm_push_frame(Interp& in, uint16_t offset, std::span<const uint8_t> image, int32_t argc) {
  ++in.vm.frame_depth;
  if (in.vm.frame_depth >= static_cast<int32_t>(in.vm.frames.size())) {
    const size_t grown = in.vm.frames.size() + kFrameGrowStep;
    if (static_cast<int64_t>(in.vm.frame_depth) + kFrameGrowStep > kFrameLimit) {
      vm_raise_error(in, ERR_RECURSION_TOO_DEEP);
      return ERR_RECURSION_TOO_DEEP;
    }
    in.vm.frames.resize(grown);
  }
  in.vm.frames[static_cast<size_t>(in.vm.frame_depth)] = in.vm.regs;
  in.vm.regs.native_frame = 0;
  // The image must hold its header and the procedure header.
  if (image.size() < kModuleHeaderSize || static_cast<size_t>(offset) + kProcHeaderSize > image.size()) {
    vm_raise_error(in, ERR_ILLEGAL_OPCODE);
    return ERR_ILLEGAL_OPCODE;
  }
  const uint8_t* base = image.data();
  in.vm.regs.module_base = base;
  in.vm.regs.proc = base + offset;
  in.vm.regs.module_end = base + image.size();
  in.vm.regs.constants = image_ptr(base, image.size(), le::get_u16(base + MH_CONSTANTS));
  in.vm.regs.link_table = image_ptr(base, image.size(), le::get_u16(base + MH_LINKS));
  in.vm.regs.ip = base + offset;
  in.vm.regs.local_count = *in.vm.regs.ip++;
  in.vm.regs.arg_count = argc;
  in.vm.regs.locals_base = in.stack.top + 1;
  in.vm.regs.arg_base = in.vm.regs.locals_base - argc;
  const ErrorCode rc = vm_reserve(in, in.vm.regs.local_count);
  if (rc != ERR_OK) return rc;
  // Locals: a position that held a value keeps it; one that held a
  // reference starts empty.
  for (int32_t i = 0; i < in.vm.regs.local_count; ++i) {
    ++in.stack.top;
    if (is_ref_entry(in, in.stack.top)) var_assign_bytes_at(in, in.vars.local_base + in.stack.top, "", 0);
  }
  return ERR_OK;
}

ErrorCode vm_call_proc(Interp& in, int32_t argc, uint16_t offset, std::span<const uint8_t> image,
                       uint8_t result_to_rc) {
  if (argc < 0 || argc > in.stack.top + 1) {  // arguments the stack does not hold?
    vm_raise_error(in, ERR_ILLEGAL_OPCODE);
    return ERR_ILLEGAL_OPCODE;
  }
  ErrorCode rc = vm_push_frame(in, offset, image, argc);
  if (rc != ERR_OK) return rc;
  in.vm.regs.result_to_rc = result_to_rc;
  const uint8_t* h = in.vm.regs.ip;  // parameter count, then the by-value mask
  const int32_t params = h[0];
  const uint16_t mask = le::get_u16(h + 1);
  in.vm.regs.ip += 3;
  if (argc < params) {
    in.vm.regs = in.vm.frames[static_cast<size_t>(in.vm.frame_depth)];
    vm_raise_error(in, ERR_PROCEDURE_NEEDS_ARGUMENTS);
    return ERR_PROCEDURE_NEEDS_ARGUMENTS;
  }
  const int32_t base = in.vm.regs.arg_base;
  for (int32_t a = argc - 1; a >= params; --a) deref_in_place(in, base + a);
  for (int32_t a = params - 1; a >= 0; --a) {
    const int32_t bit = params - 1 - a;  // bit 0 is the last parameter
    // Past the 16 mask bits a parameter takes whatever it is given.
    if (bit >= kProcParamMaskBits) continue;
    if (((mask >> bit) & 1) != 0) {
      deref_in_place(in, base + a);
    } else if (!is_ref_entry(in, base + a)) {
      in.vm.regs = in.vm.frames[static_cast<size_t>(in.vm.frame_depth)];
      vm_raise_error(in, ERR_INVALID_CALL_BY_REFERENCE);
      return ERR_INVALID_CALL_BY_REFERENCE;
    }
  }
  rc = vm_check_break(in);
  return rc;
}

ErrorCode vm_call_proc_at(Interp& in, uint16_t offset, std::span<const uint8_t> image, int32_t argc) {
  if (offset == 0) return ERR_OK;
  return vm_call_proc(in, argc, offset, image, 1);
}

namespace {

// Open a context, push the arguments, enter and run; close what this call
// opened. The shared tail of vm_call_index and vm_call_image.
ErrorCode run_from_outside(Interp& in, const VmCallable& c, std::span<const std::string_view> args, int32_t index,
                           bool report_stop) {
  const int32_t opened = in.catches.depth + 1;
  if (vm_push_catch(in) != ERR_OK) return ERR_RECURSION_TOO_DEEP;
  if (in.vm.regs.native_frame) vm_set_catch_status(in, kCatchDllCallback);
  in.catches.last_stop = 0;
  ErrorCode rc = ERR_OK;
  for (auto a : args) {
    rc = vm_push_view(in, a);
    if (rc != ERR_OK) break;
  }
  const int32_t argc = static_cast<int32_t>(args.size());
  if (rc == ERR_OK) {
    if (c.kind == VmCallable::Kind::Dll) {
      rc = vm_call_dll(in, index, argc);
    } else {
      const int32_t depth_before = in.vm.frame_depth;
      rc = vm_call_proc_at(in, c.offset, c.image, argc);
      if (rc == ERR_OK && in.vm.frame_depth > depth_before) {
        vm_run(in);
        if (report_stop) rc = in.catches.last_stop;
      }
    }
  }
  // Close everything this call opened (context 0 stays).
  while (in.catches.depth >= opened && in.catches.depth > 0) vm_pop_catch(in);
  return rc;
}

}  // namespace

ErrorCode vm_call_index(Interp& in, int32_t index, std::span<const std::string_view> args) {
  VmCallable c;
  ErrorCode rc = vm_resolve_index(in, index, &c);
  if (rc == ERR_PROCEDURE_NOT_FOUND) rc = ERR_COMMAND_NOT_FOUND;  // the message argument holds the name
  if (rc != ERR_OK) {
    vm_raise_fatal(in, rc);
    return rc;
  }
  if (c.kind == VmCallable::Kind::None) return ERR_OK;  // nothing to call
  // No command bookkeeping here: the caller that looked the command up
  // (a key binding, a command line) has recorded it already.
  return run_from_outside(in, c, args, index, false);
}

ErrorCode vm_call_image(Interp& in, std::span<const uint8_t> image, uint16_t offset,
                        std::span<const std::string_view> args) {
  VmCallable c;
  c.kind = VmCallable::Kind::Proc;
  c.image = image;
  c.offset = offset;
  return run_from_outside(in, c, args, 0, true);
}

// -------------------------------------------------------------- start-up

namespace {

// The image of a resident module, or an empty span.
std::span<const uint8_t> resident_image(Interp& in, uint32_t module) {
  const uint8_t* b = name_block(in, module);
  const NameEntry* e = name_entry(in, module);
  if (b == nullptr || e == nullptr) return {};
  return {b, e->size};
}

// Schedule one entry of one module; false when the frame could not be
// pushed.
bool schedule_entry(Interp& in, uint32_t module, int32_t field) {
  const std::span<const uint8_t> img = resident_image(in, module);
  if (img.size() < kModuleHeaderSize) return true;
  const uint16_t off = le::get_u16(img.data() + field);
  if (off == 0) return true;
  return vm_call_proc_at(in, off, img, field == kEntryMain ? 1 : 0) == ERR_OK;
}

}  // namespace

ErrorCode mod_run_entries(Interp& in, int32_t field, bool first_only) {
  for (int32_t i = 1; i < name_count(in); ++i) {
    if (!(name_is_valid(in, static_cast<uint32_t>(i)) & NF_MODULE)) continue;
    const std::span<const uint8_t> img = resident_image(in, static_cast<uint32_t>(i));
    if (img.size() < kModuleHeaderSize || le::get_u16(img.data() + field) == 0) continue;
    if (!schedule_entry(in, static_cast<uint32_t>(i), field)) return ERR_RECURSION_TOO_DEEP;
    if (first_only) break;
  }
  return ERR_OK;
}

ErrorCode mod_run_init(Interp& in, std::string_view arg, int32_t module_index, bool all_modules) {
  const int32_t depth = in.catches.depth;
  if (vm_push_catch(in) != ERR_OK) return ERR_RECURSION_TOO_DEEP;
  ErrorCode rc = vm_push_view(in, arg);
  if (rc == ERR_OK && all_modules) rc = mod_run_entries(in, kEntryMain, false);
  if (rc == ERR_OK && module_index > 0) {
    if (!schedule_entry(in, static_cast<uint32_t>(module_index), kEntryMain) ||
        !schedule_entry(in, static_cast<uint32_t>(module_index), kEntryInit))
      rc = ERR_RECURSION_TOO_DEEP;
  } else if (rc == ERR_OK) {
    rc = all_modules ? mod_run_entries(in, kEntryLoad, false) : mod_run_entries(in, kEntryMain, true);
    if (rc == ERR_OK) rc = mod_run_entries(in, kEntryInit, false);
  }
  if (rc != ERR_OK) {
    while (in.catches.depth > depth && in.catches.depth > 0) vm_pop_catch(in);
    return ERR_RECURSION_TOO_DEEP;
  }
  if (module_index <= 0) return ERR_OK;
  const std::span<const uint8_t> img = resident_image(in, static_cast<uint32_t>(module_index));
  if (img.size() < kModuleHeaderSize || le::get_u16(img.data() + kEntryMain) == 0) {
    while (in.catches.depth > depth && in.catches.depth > 0) vm_pop_catch(in);
    // Refused, so it goes as a module that ran goes: its key bindings and
    // procedures with it.
    (void)mod_unload(in, static_cast<uint32_t>(module_index), false, {});
    return ERR_NO_MAIN_ENTRY;
  }
  CatchContext& c = in.catches.contexts[in.catches.depth];
  c.unload_module = module_index;
  c.status = kCatchModuleRun;
  return ERR_OK;
}

ErrorCode vm_init(Interp& in, std::string* arg, std::string_view state_file, uint32_t cache_limit) {
  if (name_pool_init(in) != 0) return ERR_INTERPRETER_OUT_OF_MEMORY;
  if (cache_limit == 0) cache_set_limit(in, 0);
  names_attach_vm(in);
  in.vm.frames.assign(kFrameGrowStep, VmRegs{});
  NameEntry rc_entry{};
  rc_entry.flags = NF_GLOBAL;
  rc_entry.data = kRcSlot;
  NameEntry knd{};
  knd.flags = NF_COMMAND;
  if (name_insert(in, "rc", rc_entry) != 1) return ERR_INTERPRETER_OUT_OF_MEMORY;
  const int32_t k = name_insert(in, "key-not-defined", knd);
  if (k < 0) return ERR_INTERPRETER_OUT_OF_MEMORY;
  in.key_not_defined_index = k;

  uint32_t index = 0;
  bool module_file = false;
  ErrorCode rc = mod_load_file(in, state_file, &index, &module_file, false);
  if (rc != ERR_OK) return rc;
  // The state replaced the names table: find the command again by name
  // rather than trusting the index it had before.
  uint32_t again = name_find(in, "key-not-defined", NF_COMMAND);
  if (again == 0) {
    const int32_t n = name_insert(in, "key-not-defined", knd);
    if (n < 0) return ERR_INTERPRETER_OUT_OF_MEMORY;
    again = static_cast<uint32_t>(n);
  }
  in.key_not_defined_index = static_cast<int32_t>(again);

  rc = mod_run_init(in, arg ? *arg : std::string_view(), 0, module_file);
  if (arg) arg->clear();
  if (rc != ERR_OK) return rc;

  uint32_t keys = name_find(in, "default-keys", NF_EVENT_TABLE);
  if (keys == 0) {
    uint8_t* block = nullptr;
    if (name_data_alloc(in, &block, kEventTableBytes) != 0) return ERR_INTERPRETER_OUT_OF_MEMORY;
    std::memset(block, 0, kEventTableBytes);
    NameEntry t{};
    t.flags = NF_EVENT_TABLE;
    const int32_t n = name_insert(in, "default-keys", t);
    if (n < 0) {
      name_data_block_free(block);
      return ERR_INTERPRETER_OUT_OF_MEMORY;
    }
    cache_register(in, static_cast<uint32_t>(n), block, 0, kEventTableBytes, 0, NS_RESIDENT | NS_LOCKED);
    keys = static_cast<uint32_t>(n);
  }
  in.default_keys_index = static_cast<int32_t>(keys);
  return ERR_OK;
}

// ------------------------------------------------------- operand fetch

bool vm_fetch_u8(Interp& in, uint8_t* out) {
  if (!in_image(in, in.vm.regs.ip, 1)) {
    *out = 0;
    operand_fault(in);
    return false;
  }
  *out = *in.vm.regs.ip++;
  return true;
}

bool vm_fetch_u16(Interp& in, uint16_t* out) {
  if (!in_image(in, in.vm.regs.ip, 2)) {
    *out = 0;
    operand_fault(in);
    return false;
  }
  *out = le::get_u16(in.vm.regs.ip);
  in.vm.regs.ip += 2;
  return true;
}

bool vm_fetch_jump(Interp& in, const uint8_t** out) {
  uint16_t t;
  *out = nullptr;
  if (!vm_fetch_u16(in, &t)) return false;
  if (!in_image_at(in, t, 1)) {  // a target outside the image?
    operand_fault(in);
    return false;
  }
  *out = in.vm.regs.module_base + t;
  return true;
}

bool vm_fetch_const(Interp& in, std::string_view* out) {
  uint16_t off;
  *out = {};
  if (!vm_fetch_u16(in, &off)) return false;
  const size_t at = static_cast<size_t>(in.vm.regs.constants - in.vm.regs.module_base) + off;
  VarintResult r;
  if (!in_image_at(in, at, 1) || varint_get(&r, in.vm.regs.module_base + at, in.vm.regs.module_end) != 0) {
    operand_fault(in);
    return false;
  }
  *out = std::string_view(reinterpret_cast<const char*>(r.next), static_cast<size_t>(r.length));
  return true;
}

bool vm_link_entry(Interp& in, uint16_t index, LinkEntry* out) {
  const size_t at =
      static_cast<size_t>(in.vm.regs.link_table - in.vm.regs.module_base) + static_cast<size_t>(index) * kLinkEntrySize;
  if (!in_image_at(in, at, kLinkEntrySize)) {
    *out = LinkEntry{};
    operand_fault(in);
    return false;
  }
  const uint8_t* p = in.vm.regs.module_base + at;
  *out = LinkEntry{le::get_u16(p), le::get_u16(p + 2), le::get_u16(p + 4), le::get_u16(p + 6)};
  return true;
}

void vm_poll_loop(Interp& in) { vm_check_break(in); }

// ------------------------------------------------------------ handlers

// ext: the next byte selects a slot of the extended table.
void op_ext_prefix(Interp& in) {
  uint8_t b;
  if (!vm_fetch_u8(in, &b)) return;
  in.dispatch.ext[b](in);
}

// call_index: u8 N; pop a names index and call it with N - 1 arguments.
void op_call_index(Interp& in) {
  uint8_t n;
  if (!vm_fetch_u8(in, &n)) return;
  int32_t index;
  if (n == 0 || vm_pop_int(in, &index) != ERR_OK) {
    if (n == 0) vm_raise_error(in, ERR_ILLEGAL_OPCODE);
    return;
  }
  call_named(in, index, n - 1, false);
}

// call_link: u8 argc, u16 link index.
void op_call_link(Interp& in) {
  uint8_t argc;
  uint16_t link;
  if (!vm_fetch_u8(in, &argc) || !vm_fetch_u16(in, &link)) return;
  LinkEntry e;
  if (!vm_link_entry(in, link, &e)) return;
  if (e.kind == LK_PRIVATE_PROC) {
    vm_call_proc(in, argc, e.c,
                 std::span<const uint8_t>(in.vm.regs.module_base,
                                          static_cast<size_t>(in.vm.regs.module_end - in.vm.regs.module_base)),
                 0);
    return;
  }
  call_named(in, e.a, argc, true);
}

// return: return without a value. The stack falls back to below the
// arguments, whatever the procedure left on it.
void op_return(Interp& in) {
  close_own_blocks(in);
  in.stack.top = in.vm.regs.arg_base - 1;
  pop_frame(in);
}

// return_rc: return; the value goes to rc.
void op_return_rc(Interp& in) {
  if (!return_value_step(in)) return;
  const LStr* v = vm_top(in);
  var_assign_bytes(in, kRcSlot, v->text, v->len);
  in.rc_mirror = lstr_to_long(var_value(in, kRcSlot));
  vm_pop(in);
}

// return_value: return a value; to rc when the procedure was called as a command.
void op_return_value(Interp& in) {
  if (in.vm.regs.result_to_rc) {
    op_return_rc(in);
    return;
  }
  return_value_step(in);
}

// proc_module: the defining module of a callable.
void bi_proc_module(Interp& in) {
  int32_t index;
  if (vm_pop_int(in, &index) != ERR_OK) return;
  vm_push_int(in, in.name_hooks.proc_module ? in.name_hooks.proc_module(in, index) : 0);
}
