/*
 * Connects the names table, code cache and modules to the interpreter through hook functions.
 * resolve turns a callable's names index into a DLL call, a module image with a code offset, or a
 * not-found error. module_in_use lets the cache see whether a module's image is being run, so it
 * is kept resident. call_entry runs a module's entry procedure with an optional single argument.
 */
#include "macro/names_vm.h"
#include "macro/dll.h"

#include <span>
#include <string_view>

#include "macro/catch.h"
#include "macro/code_cache.h"
#include "macro/code_cache_block.h"
#include "macro/event_tables.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/names.h"
#include "text/text_state.h"

namespace {

// The image of a loaded module, made resident; empty on failure.
ErrorCode module_image(Interp& in, uint32_t module, std::span<const uint8_t>& out) {
  return name_load_module_block(in, module, &out);
}

// For an index that is not callable it returns ERR_OK with out left cleared, so a caller tells
// this case apart by the result, not by the error code.
ErrorCode resolve(Interp& in, int32_t index, VmCallable* out) {
  *out = VmCallable{};
  const NameEntry* entry = name_entry(in, uint32_t(index));
  const uint32_t flags = entry ? entry->flags : 0;
  if (!(flags & NF_CALLABLE)) return ERR_OK;  // not callable
  out->command = flags & NF_COMMAND;
  if (flags & NF_DLL_FUNC) {
    out->kind = VmCallable::Kind::Dll;
    return ERR_OK;
  }
  uint32_t data = entry->data;
  // data packs module << 16 | code offset; for example 0x00030120 gives module 3 and offset 0x120.
  uint32_t module = data >> 16;
  if (module == 0) {  // linked, but nothing defines it now
    // The name, cut to 256 characters, becomes the argument of the error message.
    in.text.base.msg.arg.assign(name_text(in, uint32_t(index)).substr(0, 256));
    return (flags & NF_COMMAND) ? ERR_COMMAND_NOT_FOUND : ERR_PROCEDURE_NOT_FOUND;
  }
  ErrorCode e = module_image(in, module, out->image);
  if (e) return e;
  out->kind = VmCallable::Kind::Proc;
  out->offset = uint16_t(data & 0xFFFF);
  return ERR_OK;
}

int32_t proc_module(Interp& in, int32_t index) {
  NameEntry* e = name_entry(in, uint32_t(index));
  if (!e || !(e->flags & NF_CALLABLE)) return 0;
  return int32_t(e->data >> 16);
}

std::string_view module_name(Interp& in, int32_t index) {
  return (name_is_valid(in, uint32_t(index)) & NF_MODULE) ? name_text(in, uint32_t(index)) : std::string_view();
}

bool runs_in(const VmRegs& r, const uint8_t* base) { return r.module_base == base; }

// A module is in use while a call frame or a catch context runs in it.
bool module_in_use(Interp& in, uint32_t module) {
  const uint8_t* base = name_block(in, module);
  // Without a block for the module, no frame can be running in its image.
  if (!base) return false;
  if (runs_in(in.vm.regs, base)) return true;
  // Checks frames 1 through frame_depth, capped by the size of the frames vector; the current
  // registers were checked just above.
  for (int32_t d = 1; d <= in.vm.frame_depth && d < int32_t(in.vm.frames.size()); ++d)
    if (runs_in(in.vm.frames[size_t(d)], base)) return true;
  return false;
}

int call_entry(Interp& in, uint32_t module, uint16_t offset, std::optional<std::string_view> arg) {
  std::span<const uint8_t> image;
  ErrorCode e = module_image(in, module, image);
  if (e) return e;
  if (arg) {
    // The argument is passed as a one-element list; with no argument, an empty list is passed.
    std::string_view a[1] = {*arg};
    return vm_call_image(in, image, offset, a);
  }
  return vm_call_image(in, image, offset, {});
}

}  // namespace

void names_attach_vm(Interp& in) {
  VmNameHooks h{};
  h.resolve = resolve;
  h.dll_call = dll_call;
  h.proc_module = proc_module;
  h.module_name = module_name;
  h.on_command = evtab_command_called;
  h.resolve_keeps = true;
  vm_set_name_hooks(in, h);
  in.names.cache.module_in_use = module_in_use;
  in.modules.call_entry = call_entry;
  state_attach_var_heap(in);
}
