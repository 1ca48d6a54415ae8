// Errors, catch contexts, unwinding, counted loops, jumps and the break key.
// Start reading at vm_report_error, then vm_unwind_error.
#include "macro/catch.h"

#include "base/check.h"
#include "base/le.h"
#include "macro/decimal.h"
#include "macro/error_port.h"
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/stack.h"
#include "macro/varheap.h"
#include "text/text_state.h"
#include "text/ui_port.h"

namespace {

// The loop array stops growing here: damaged code that opens loops without
// closing them gets -3016 instead of eating memory.
constexpr int32_t kMaxLoopDepth = 65536;

// The stop bits (0x40, 0x20) come from the code's message record.
uint32_t message_flags(MessageArgs& m, int code) {
  uint32_t f = 0;
  msg_full_text(m, code, &f);
  return f;
}

// Counted loops compute in decimal, as the arithmetic opcodes do.
ErrorCode loop_add(std::string_view a, std::string_view b, bool subtract, LStrLine* out) {
  DecText t;
  const ErrorCode rc = dec_add_sub_cmp(&t, a, b, subtract ? 1 : 0);
  if (rc == ERR_OK) out->assign(t.view());
  return rc;
}
int32_t loop_compare(std::string_view a, std::string_view b) {
  const int32_t c = dec_add_sub_cmp(nullptr, a, b, 2);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool is_hard(int code) {
  return code == ERR_EXPRESSION_STACK_OVERFLOW || code == ERR_OUT_OF_STRING_SPACE || code == ERR_RECURSION_TOO_DEEP ||
         code == ERR_INTERPRETER_OUT_OF_MEMORY;
}

CatchContext* innermost(Interp& in) { return in.catches.depth >= 0 ? &in.catches.contexts[in.catches.depth] : nullptr; }

void restore_loops(Interp& in, int32_t depth) {
  if (depth < in.catches.loop_depth) {
    in.catches.loop = in.catches.loops[static_cast<size_t>(depth + 1)];
    in.catches.loop_depth = depth;
  }
}

// Back to what the innermost context saved; with none, empty stacks.
void restore_stacks(Interp& in) {
  if (const CatchContext* c = innermost(in)) {
    // Damaged code may have popped below an outer context's depth and
    // trimmed the stack since: never point past the stack scope.
    const int32_t cap = var_stack_capacity(in);
    in.stack.top = c->stack_depth < cap ? c->stack_depth : cap - 1;
    restore_loops(in, c->loop_depth);
  } else {
    in.stack.top = -1;
    restore_loops(in, -1);
  }
  in.vm.frame_depth = in.vm.target_depth;
  in.vm.regs.module_base = nullptr;
}

// Whether a code offset lies inside the running image.
bool in_image(Interp& in, uint16_t off) {
  return in.vm.regs.module_base && off < in.vm.regs.module_end - in.vm.regs.module_base;
}

std::string_view value_view(Interp& in, int32_t stack_index) {
  return lstr_view(var_value_at(in, in.vars.local_base + stack_index));
}

}  // namespace

// ---------------------------------------------------------------- raising

void vm_raise_error(Interp& in, int code) { vm_report_error(in, code, false); }
void vm_raise_fatal(Interp& in, int code) { vm_report_error(in, code, true); }

void vm_report_error(Interp& in, int code, bool fatal) {
  if (vm_error_just_shown(in, code)) {  // the engine's report already stopped for it
    vm_set_rc(in, code);
    return;
  }
  bool show = false;
  if (code == 0) {  // a stop: unwind without a message
    vm_unwind_error(in, 0, &show);
    return;
  }
  if (!msg_stops(message_flags(in.text.base.msg, code)) && !fatal) {
    vm_show_error(in, code, false);
    if (in.vm.target_depth < in.vm.frame_depth && vm_error_positions_wanted(in)) vm_record_error_pos(in);
  } else {
    if (!vm_unwind_error(in, code, &show)) return;
    vm_show_error(in, code, show);
  }
  vm_set_rc(in, code);
}

ErrorCode vm_break_seen(Interp& in) {
  if (const CatchContext* c = innermost(in); c && c->break_mode == -1) return ERR_OK;
  ui_clear_break(in.text);  // handled here: the macro stops
  vm_raise_error(in, ERR_BREAK_KEY);
  return ERR_BREAK_KEY;
}

bool vm_unwind_error(Interp& in, int code, bool* show) {
  const CatchContext* ctx = innermost(in);
  const bool stops = !(code == ERR_BREAK_KEY && ctx && ctx->break_mode == -1);
  const bool hard = is_hard(code);
  if (stops && in.vm.regs.native_frame == 0) {
    if (in.vm.target_depth < in.vm.frame_depth && code != 0) vm_record_error_pos(in);
    restore_stacks(in);
  }
  // Once a harness's instruction budget is spent, nothing catches the stop.
  const bool through_blocks = hard || code == 0 || in.vm.budget_spent;
  // Errors a catch block takes are not shown; those that pass through it are.
  *show =
      stops && (in.catches.depth <= 0 || in.catches.contexts[in.catches.depth].status != kCatchBlock || through_blocks);
  if (!stops) return false;
  ++in.catches.unwinds;
  if (in.vm.regs.native_frame != 0) {
    in.vm.regs.native_frame = 2;
    return true;
  }
  // Close nested runs and module runs; hard errors pass through blocks too,
  // and so does a stop (code 0): a block that caught it would resume with rc
  // unchanged and run into the same stop again.
  while (in.catches.depth > 0) {
    const int32_t s = in.catches.contexts[in.catches.depth].status;
    if (s == kCatchNestedRun || s == kCatchModuleRun || (through_blocks && s == kCatchBlock))
      vm_pop_catch(in);
    else
      break;
  }
  restore_stacks(in);
  // Resource errors give back the room they used up (the break key too).
  if (hard || code == ERR_BREAK_KEY) vm_trim_stacks(in);
  const CatchContext* c = innermost(in);
  if (!through_blocks && in.catches.depth > 0 && c->status == kCatchBlock && c->break_mode == 0) {
    vm_pop_catch(in);  // caught: resume after the block entry
  } else {
    in.catches.last_stop = code;
    if (in.catches.depth >= 0) ++in.catches.contexts[in.catches.depth].stops;
  }
  return true;
}

bool vm_error_just_shown(Interp& in, int code) {
  return code != 0 && code == in.catches.shown_code && in.catches.unwinds == in.catches.shown_unwinds &&
         in.vm.regs.ip == in.catches.shown_ip;
}

void vm_stop_for_shown_error(Interp& in, int code) {
  if (code == 0) return;
  // Outside a macro there is nothing to stop.
  if (in.catches.depth <= 0 && in.vm.regs.native_frame == 0) return;
  if (!ui_break_pressed() || vm_check_break(in) == ERR_OK) {
    bool show = false;
    if (vm_unwind_error(in, code, &show)) vm_set_rc(in, code);
  }
  in.catches.shown_code = code;
  in.catches.shown_unwinds = in.catches.unwinds;
  in.catches.shown_ip = in.vm.regs.ip;
}

// --------------------------------------------------------------- contexts

ErrorCode vm_push_catch(Interp& in) {
  if (in.catches.depth + 1 >= kMaxCatchContexts) return ERR_RECURSION_TOO_DEEP;
  in.catches.shown_code = 0;  // a new run: nothing of it was shown yet
  CatchContext& c = in.catches.contexts[++in.catches.depth];
  c.saved_target = in.vm.target_depth;
  c.stack_depth = in.stack.top;
  c.loop_depth = in.catches.loop_depth;
  c.saved_regs = in.vm.regs;
  c.unload_module = 0;
  c.break_mode = 0;
  c.status = kCatchNestedRun;
  c.stops = 0;
  ZVX_ASSERT(c.saved_target <= in.vm.frame_depth, "catch contexts: the run target above the frames");
  in.vm.target_depth = in.vm.frame_depth;
  return ERR_OK;
}

void vm_pop_catch(Interp& in) {
  if (in.catches.depth <= 0) return;  // context 0 is permanent
  restore_stacks(in);
  const CatchContext c = in.catches.contexts[in.catches.depth];
  // A module run is over: its module goes with it.
  // A module still in use stays loaded; nothing else to do about it here.
  if (c.unload_module > 0) (void)mod_unload(in, static_cast<uint32_t>(c.unload_module), false, {});
  --in.catches.depth;
  // The runs this context held have returned: the outer run goes on.
  ZVX_ASSERT(c.saved_target <= in.vm.frame_depth, "catch contexts: closed with the outer run's frames gone");
  in.vm.target_depth = c.saved_target;
  in.vm.regs = c.saved_regs;
}

void vm_set_catch_status(Interp& in, int32_t s) {
  if (in.catches.depth > 0) in.catches.contexts[in.catches.depth].status = s;
}

int32_t vm_catch_status(Interp& in) { return in.catches.depth > 0 ? in.catches.contexts[in.catches.depth].status : -1; }

void vm_record_error_pos(Interp& in) {
  in.catches.error_module.clear();
  in.catches.error_offset = 0;
  if (in.vm.regs.module_base == nullptr) return;
  const uint8_t* b = in.vm.regs.module_base;
  const int32_t index = le::get_u16(b + MH_INDEX);
  const std::string_view name = vm_module_name(in, index);
  if (!name.empty()) in.catches.error_module.assign(name);
  in.catches.error_offset = static_cast<int32_t>(in.vm.regs.ip - b);
}

void vm_trim_stacks(Interp& in) {
  var_trim_stack(in, in.stack.top + 1);
  if (in.vm.frames.size() > static_cast<size_t>(in.vm.frame_depth) + 1)
    in.vm.frames.resize(static_cast<size_t>(in.vm.frame_depth) + 1);
}

// ------------------------------------------------------------ handlers

// jump: jump, then poll the break key.
void op_jump(Interp& in) {
  const uint8_t* t;
  if (!vm_fetch_jump(in, &t)) return;
  in.vm.regs.ip = t;
  vm_poll_loop(in);
}

// jump_if_true: pop; jump unless the value is exactly "0"; poll either way.
void op_jump_if_true(Interp& in) {
  const uint8_t* t;
  if (!vm_fetch_jump(in, &t)) return;
  const bool zero = in.stack.top >= 0 && vm_top_is_zero(in);
  if (!vm_pop(in)) return;
  if (!zero) in.vm.regs.ip = t;
  vm_poll_loop(in);
}

// jump_if_false: pop; jump when the value is exactly "0".
void op_jump_if_false(Interp& in) {
  const uint8_t* t;
  if (!vm_fetch_jump(in, &t)) return;
  const bool zero = in.stack.top >= 0 && vm_top_is_zero(in);
  if (!vm_pop(in)) return;
  if (!zero) return;
  const bool backward = t < in.vm.regs.ip;
  in.vm.regs.ip = t;
  if (backward) vm_poll_loop(in);
}

namespace {
// case_jump_ne and case_jump_eq: u16 target, u16 constant, u16 variable; the stack stays.
void case_jump(Interp& in, bool when_equal) {
  const uint8_t* t;
  std::string_view k;
  if (!vm_fetch_jump(in, &t) || !vm_fetch_const(in, &k)) return;
  const uint32_t n = vm_fetch_var_operand(in);
  if (n == 0) return;
  if ((lstr_view(var_value(in, n)) == k) != when_equal) return;
  const bool backward = t < in.vm.regs.ip;
  in.vm.regs.ip = t;
  if (backward) vm_poll_loop(in);
}
}  // namespace

void op_case_jump_ne(Interp& in) { case_jump(in, false); }
void op_case_jump_eq(Interp& in) { case_jump(in, true); }

// stop: stop the macro without a message.
void op_stop(Interp& in) { vm_raise_error(in, 0); }

// for_begin: u16 variable, u16 (unused), u16 exit target; start, end and
// step are on the stack, the step on top.
void op_for_begin(Interp& in) {
  if (in.catches.loop_depth + 1 >= kMaxLoopDepth) {
    vm_raise_error(in, ERR_LOOP_STACK_OVERFLOW);
    return;
  }
  ++in.catches.loop_depth;
  if (in.catches.loops.size() <= static_cast<size_t>(in.catches.loop_depth))
    in.catches.loops.resize(in.catches.loops.size() + kLoopGrowStep);
  in.catches.loops[static_cast<size_t>(in.catches.loop_depth)] = in.catches.loop;
  LoopFrame& f = in.catches.loop;
  f.var = vm_fetch_var_operand(in);
  if (f.var == 0 || !vm_fetch_u16(in, &f.unused) || !vm_fetch_u16(in, &f.exit)) return;
  if (!in_image(in, f.exit) || in.stack.top < 2) {  // damaged loop?
    vm_raise_error(in, ERR_ILLEGAL_OPCODE);
    return;
  }
  f.start = in.stack.top - 2;
  f.end = in.stack.top - 1;
  f.step = in.stack.top;
  LStrLine v;
  const ErrorCode rc = loop_add(value_view(in, f.start), value_view(in, f.step), true, &v);
  f.sign = loop_compare(value_view(in, f.step), "0");
  if (rc != ERR_OK) {
    vm_raise_error(in, rc);
    return;
  }
  var_assign_bytes(in, f.var, v.text, v.len);
}

// for_step: add the step; leave the loop once the variable passes the end.
void op_for_step(Interp& in) {
  const LoopFrame& f = in.catches.loop;
  if (in.catches.loop_depth < 0) {
    vm_raise_error(in, ERR_ILLEGAL_OPCODE);
    return;
  }
  LStrLine v;
  const ErrorCode rc = loop_add(lstr_view(var_value(in, f.var)), value_view(in, f.step), false, &v);
  if (rc != ERR_OK) {
    vm_raise_error(in, rc);
    return;
  }
  if (var_assign_bytes(in, f.var, v.text, v.len) != ERR_OK) return;
  const int32_t cmp = loop_compare(v.view(), value_view(in, f.end));
  if (f.sign >= 0 ? cmp > 0 : cmp < 0) in.vm.regs.ip = in.vm.regs.module_base + f.exit;
}

// for_end: back to the enclosing loop; drop start, end and step.
void op_for_end(Interp& in) {
  if (in.catches.loop_depth < 0) {
    vm_raise_error(in, ERR_ILLEGAL_OPCODE);
    return;
  }
  in.catches.loop = in.catches.loops[static_cast<size_t>(in.catches.loop_depth)];
  --in.catches.loop_depth;
  in.stack.top = in.stack.top >= 2 ? in.stack.top - 3 : -1;
}

// catch_begin: open an error-catch block; the code after it runs one level
// above the block's target depth.
void bi_catch_begin(Interp& in) {
  const ErrorCode rc = vm_push_catch(in);
  if (rc != ERR_OK) {
    vm_set_rc_or_raise(in, rc);
    return;
  }
  CatchContext& c = in.catches.contexts[in.catches.depth];
  c.status = kCatchBlock;
  c.unload_module = -1;
  // The pseudo level gets a frame too, so that a return inside the block
  // finds registers of this procedure rather than stale ones.
  if (static_cast<size_t>(in.vm.frame_depth) + 1 >= in.vm.frames.size()) {
    if (static_cast<int64_t>(in.vm.frame_depth) + 1 + kFrameGrowStep > kFrameLimit) {
      vm_pop_catch(in);
      vm_raise_error(in, ERR_RECURSION_TOO_DEEP);
      return;
    }
    in.vm.frames.resize(in.vm.frames.size() + kFrameGrowStep);
  }
  in.vm.frame_depth = in.vm.target_depth + 1;
  in.vm.frames[static_cast<size_t>(in.vm.frame_depth)] = in.vm.regs;
  vm_set_rc(in, 0);
}

// catch_end: close the innermost block; execution goes on after this opcode.
void bi_catch_end(Interp& in) {
  const CatchContext* c = innermost(in);
  if (in.catches.depth <= 0 || c->unload_module >= 0 || c->status != kCatchBlock) return;
  const VmRegs here = in.vm.regs;
  vm_pop_catch(in);
  in.vm.regs = here;
}

// catch_value: u8 count; "B" [, value <= 0] -> the innermost break mode.
void bi_catch_value(Interp& in) {
  uint8_t n;
  if (!vm_fetch_u8(in, &n)) return;
  if (n < 1 || n > 2) {
    vm_raise_error(in, ERR_INVALID_ARGUMENT);
    return;
  }
  int32_t value = 0;
  if (n == 2 && vm_pop_int(in, &value) != ERR_OK) return;
  char opt = 0;
  if (vm_pop_option_letter(in, &opt, "B") != ERR_OK || opt != 'B' || value > 0) {
    vm_raise_error(in, ERR_INVALID_ARGUMENT);
    return;
  }
  CatchContext* c = innermost(in);
  if (n == 2 && c) c->break_mode = value;
  vm_push_int(in, c ? c->break_mode : 0);
}

// error_pos: u8 count; [offset module] -> offset, a blank, module name.
void bi_error_pos(Interp& in) {
  uint8_t n;
  if (!vm_fetch_u8(in, &n)) return;
  if (n > 1) {
    vm_raise_error(in, ERR_INVALID_ARGUMENT);
    return;
  }
  if (n == 1) {
    LStrLine arg, word;
    if (!vm_pop_lstr(in, &arg)) return;
    lstr_take_word(arg, word);
    int32_t off;
    if (val_to_int(in, word, &off) != ERR_OK) return;
    lstr_take_word(arg, word);
    in.catches.error_offset = off;
    in.catches.error_module.assign(word.view());
  }
  LStrBuf<LSTR_CAP_NAME + 16> out;
  out.len = lstr_from_int(in.catches.error_offset, out);
  lstr_append_mem(out, " ", 1, out.cap);
  lstr_append_mem(out, in.catches.error_module.text, in.catches.error_module.len, out.cap);
  if (out.len > LSTR_CAP_NAME) out.len = LSTR_CAP_NAME;
  vm_push_lstr(in, out);
}
