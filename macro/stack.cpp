// The expression stack, value helpers and the value opcodes (push, assign,
// pop, compaction).
#include "macro/stack.h"

#include <cctype>
#include <cstring>
#include <string>

#include "macro/catch.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/varheap.h"

namespace {

// Variable number 1 holds rc: vm_set_rc stores into it through var_store_int.
constexpr uint32_t kStackRcSlot = 1;
// Variable operands 8001 to 8999 name locals, counted from the frame's locals_base.
constexpr uint16_t kFirstLocalOperand = 8001;
constexpr uint16_t kLastLocalOperand = 8999;
// Operands from 9000 up name arguments, two operand values per argument: 9000 and 9001 both give
// argument 0, 9002 gives argument 1.
constexpr uint16_t kFirstArgOperand = 9000;

// Stack entries live in the variable slots from local_base on, so entry top sits at slot
// local_base + top.
int32_t top_index(Interp& in) { return in.vars.local_base + in.stack.top; }

// The integer lstr_to_long reads from a number's text: the digits wrap
// modulo 2^32. Only for scale 0 (a point is not a digit).
int32_t wrap_int(int64_t mant) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(mant))); }

// Raise the top by one entry, growing the stack scope when it is full.
bool raise_top(Interp& in) {
  // The top entry must stay below the capacity, so a stack of capacity 10 with top 8 grows before
  // top becomes 9.
  if (in.stack.top + 1 >= var_stack_capacity(in) && vm_grow_stack(in) != ERR_OK) return false;
  ++in.stack.top;
  return true;
}

}  // namespace

ErrorCode vm_grow_stack(Interp& in) {
  // Any nonzero result of var_grow is reported as a stack overflow, raised here so callers only
  // need to return.
  if (var_grow(in, kStackGrowStep, Scope::Stack, kStackGrowMin) != 0) {
    vm_raise_error(in, ERR_EXPRESSION_STACK_OVERFLOW);
    return ERR_EXPRESSION_STACK_OVERFLOW;
  }
  return ERR_OK;
}

ErrorCode vm_reserve(Interp& in, int32_t n) {
  // Example: top 9, n 5, capacity 12 gives need 3; the stack then grows by the larger of need and
  // kStackGrowStep, with need as the minimum.
  const int32_t need = in.stack.top + 1 + n - var_stack_capacity(in);
  if (need <= 0) return ERR_OK;
  const int32_t grow = need > kStackGrowStep ? need : kStackGrowStep;
  if (var_grow(in, grow, Scope::Stack, need) != 0) {
    vm_raise_error(in, ERR_EXPRESSION_STACK_OVERFLOW);
    return ERR_EXPRESSION_STACK_OVERFLOW;
  }
  return ERR_OK;
}

ErrorCode vm_push_bytes(Interp& in, const void* p, int32_t n) {
  // Growth may compact the heap, and p may be a heap value: copy it first.
  if (in.stack.top + 1 >= var_stack_capacity(in)) {
    // The copy owns the bytes, so the assignment after growth reads them even when p pointed into
    // the heap that growth compacted.
    std::string copy(static_cast<const char*>(p), static_cast<size_t>(n));
    if (!raise_top(in)) return ERR_EXPRESSION_STACK_OVERFLOW;
    return var_assign_bytes_at(in, top_index(in), copy.data(), n);
  }
  // Fast path: there is room, nothing can move, and p is read in place.
  ++in.stack.top;
  return var_assign_bytes_at(in, top_index(in), p, n);
}

ErrorCode vm_push_lstr(Interp& in, const LStr* s) {
  const std::string_view v = lstr_view(s);
  return vm_push_bytes(in, v.data(), static_cast<int32_t>(v.size()));
}
ErrorCode vm_push_view(Interp& in, std::string_view s) {
  return vm_push_bytes(in, s.data(), static_cast<int32_t>(s.size()));
}
ErrorCode vm_push_cstr(Interp& in, const char* s) { return vm_push_bytes(in, s, static_cast<int32_t>(std::strlen(s))); }

ErrorCode vm_push_int(Interp& in, int32_t v) {
  // In number form the integer is stored as a VarNum with scale 0; otherwise its decimal text is
  // pushed.
  if (in.number_forms) return vm_push_num(in, VarNum{v, 0});
  LStrBuf<16> t;
  lstr_from_int(v, t);
  return vm_push_bytes(in, t.text, t.len);
}
ErrorCode vm_push_uint(Interp& in, int32_t v) {
  if (in.number_forms) return vm_push_num(in, VarNum{v, 0});  // the same text as lstr_from_int_u
  LStrBuf<16> t;
  lstr_from_int_u(v, t);
  return vm_push_bytes(in, t.text, t.len);
}

ErrorCode vm_push_num_slow(Interp& in, VarNum v) {
  // Without number forms every number is pushed as the text var_num_text writes.
  if (!in.number_forms) {
    char t[kNumTextMax];
    return vm_push_bytes(in, t, var_num_text(v, t));
  }
  if (!raise_top(in)) return ERR_EXPRESSION_STACK_OVERFLOW;
  return var_assign_num_at(in, top_index(in), v);
}

ErrorCode vm_push_result(Interp& in, std::string_view text) {
  VarNum v;
  // Text that parses as a number becomes a number entry only in number form; anything else stays
  // text.
  if (in.number_forms && var_num_from_text(text, &v)) return vm_push_num(in, v);
  return vm_push_view(in, text);
}

bool vm_num_value_at_depth(Interp& in, int32_t depth, VarNum* out) {
  // A stored number is taken as it is; otherwise the entry's text is parsed, and false means
  // neither works.
  return vm_num_at_depth(in, depth, out) ||
         var_num_from_text(lstr_view(var_value_at(in, vm_stack_index(in, depth))), out);
}

// Only the exact text "0" counts: "00", " 0" or "0.0" do not.
bool vm_top_text_is_zero(Interp& in) { return lstr_view(vm_top(in)) == "0"; }

ErrorCode vm_push_ref(Interp& in, uint32_t target) {
  if (!raise_top(in)) return ERR_EXPRESSION_STACK_OVERFLOW;
  var_set_ref_at(in, top_index(in), target);
  return ERR_OK;
}

// An empty stack passes index -1 to var_value_at.
const LStr* vm_top(Interp& in) { return var_value_at(in, in.stack.top >= 0 ? top_index(in) : -1); }

bool vm_pop(Interp& in) {
  if (in.stack.top < 0) {  // damaged code popping an empty stack?
    vm_raise_error(in, ERR_ILLEGAL_OPCODE);
    return false;
  }
  --in.stack.top;
  return true;
}

bool vm_pop_lstr(Interp& in, LStrLine* out) {
  // The text is copied before the pop, since the popped entry is free to be overwritten by the
  // next push.
  out->assign(lstr_view(vm_top(in)));
  return vm_pop(in);
}

ErrorCode vm_pop_int(Interp& in, int32_t* out) {
  *out = 0;
  if (in.stack.top < 0) {
    vm_raise_error(in, ERR_ILLEGAL_OPCODE);
    return ERR_ILLEGAL_OPCODE;
  }
  // Pop first: a raise unwinds the stack, which must not move after it.
  if (VarNum n; vm_num_at_depth(in, 0, &n) && n.scale == 0) {
    // A scale-0 number is popped without any text conversion; its mantissa wraps to 32 bits as
    // wrap_int shows.
    --in.stack.top;
    *out = wrap_int(n.mant);
    return ERR_OK;
  }
  const LStr* v = vm_top(in);
  --in.stack.top;
  // v still names the popped slot; val_to_int reads it before anything can push over it.
  return val_to_int(in, v, out);
}

ErrorCode val_to_int(Interp& in, const LStr* v, int32_t* out) {
  bool not_number = false;
  const int32_t n = lstr_to_long(v, &not_number);
  // A value that is not a number yields 0 and raises -invalid number-; the caller's out is never
  // left unset.
  if (not_number) {
    *out = 0;
    vm_raise_error(in, ERR_INVALID_NUMBER_ARGUMENT);
    return ERR_INVALID_NUMBER_ARGUMENT;
  }
  *out = n;
  return ERR_OK;
}

void vm_set_rc(Interp& in, int32_t v) {
  var_store_int(in, kStackRcSlot, v);
  // rc_mirror is kept equal to the value just stored in variable 1.
  in.rc_mirror = v;
}

void vm_set_rc_or_raise(Interp& in, int32_t v) {
  // A negative value is raised instead, and rc keeps its previous value.
  if (v >= 0)
    vm_set_rc(in, v);
  else
    vm_raise_error(in, v);
}

ErrorCode val_option_letter(char* out, const char* allowed, std::string_view v) {
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  // Empty or all-space text is accepted and leaves *out unchanged, so callers preset their
  // default.
  if (v.empty()) return ERR_OK;
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(v.front())));
  // Only the first letter counts, upper-cased: " rX " with allowed "R" gives 'R'. The c == 0 check
  // keeps strchr from matching the terminator of allowed.
  if (c == 0 || std::strchr(allowed, c) == nullptr) return ERR_INVALID_ARGUMENT;
  *out = c;
  return ERR_OK;
}

ErrorCode vm_pop_option_letter(Interp& in, char* out, const char* allowed) {
  LStrLine v;
  // The value is popped even when its letter is then refused.
  if (!vm_pop_lstr(in, &v)) return ERR_ILLEGAL_OPCODE;
  return val_option_letter(out, allowed, v.view());
}

int32_t val_parse_options(std::string_view v, const char* allowed) {
  int32_t mask = 0;
  const size_t n = std::strlen(allowed);
  for (char ch : v) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const char* at = c ? static_cast<const char*>(std::memchr(allowed, c, n)) : nullptr;
    // Example: allowed "ABC" and text "ca" set bits 2 and 0, giving 5; a repeated letter sets its
    // bit again, and empty text gives 0.
    if (at == nullptr) return ERR_INVALID_OPTION;
    mask |= 1 << (at - allowed);
  }
  return mask;
}

int32_t val_parse_options_cstr(const char* s, const char* allowed) {
  // The text is read up to its terminator or LSTR_CAP_LINE bytes, whichever comes first.
  return val_parse_options(std::string_view(s, strnlen(s, LSTR_CAP_LINE)), allowed);
}

uint32_t vm_fetch_var_operand(Interp& in) {
  uint16_t x;
  if (!vm_fetch_u16(in, &x)) return 0;
  uint32_t number = 0;
  if (x >= 1 && x < kFirstLocalOperand) {
    LinkEntry e;
    if (!vm_link_entry(in, x, &e)) return 0;
    // A link-range operand resolves through the module's link table to a global variable number.
    number = e.c;  // the global slot the link resolved to
  } else if (x >= kFirstLocalOperand && x <= kLastLocalOperand) {
    number = static_cast<uint32_t>(x + in.vm.regs.locals_base);
  } else if (x >= kFirstArgOperand) {
    // The argument's stack entry either holds a reference (kSlotRef set), whose target is the
    // variable meant, or is itself the variable.
    const int32_t s = in.vm.regs.arg_base + (x - kFirstArgOperand) / 2;
    const int32_t idx = in.vars.local_base + s;
    if (s >= 0 && idx <= in.vars.last_slot) {
      const uint32_t w = in.vars.slots[static_cast<size_t>(idx)];
      number = (w & kSlotRef) ? (w & ~kSlotRef) : vm_stack_number(s);
    }
  }
  // Every failed path, x = 0 included, ends here with number 0, so callers test only for 0.
  if (number == 0 || var_index(in, number) < 0) {  // names no slot?
    vm_raise_error(in, ERR_ILLEGAL_OPCODE);
    return 0;
  }
  return number;
}

namespace {

// The slot index of a u16 variable operand (and its slot number), or -1
// after raising: locals inline, the rest through vm_fetch_var_operand.
int32_t fetch_var_index(Interp& in, uint32_t* number) {
  const uint8_t* ip = in.vm.regs.ip;
  if (in.vm.regs.module_end - ip >= 2) {
    const uint32_t x = static_cast<uint32_t>(ip[0] | ip[1] << 8);
    // Unsigned wrap makes one compare cover 8001 to 8999: any x below 8001 wraps to a large value
    // and fails.
    if (x - kFirstLocalOperand <= static_cast<uint32_t>(kLastLocalOperand - kFirstLocalOperand)) {
      const int32_t idx = in.vars.local_base + in.vm.regs.locals_base + static_cast<int32_t>(x - kFirstLocalOperand);
      // A local past last_slot takes the slow path, which raises the error there.
      if (idx <= in.vars.last_slot) {
        in.vm.regs.ip = ip + 2;
        *number = static_cast<uint32_t>(static_cast<int32_t>(x) + in.vm.regs.locals_base);
        return idx;
      }
    }
  }
  *number = vm_fetch_var_operand(in);
  // The slow path has already raised when it returns 0.
  return *number != 0 ? var_index(in, *number) : -1;
}

}  // namespace

int32_t var_int(Interp& in, uint32_t number) {
  const int32_t idx = var_index(in, number);
  // A scale-0 number wraps to 32 bits; anything else is converted from its text without raising.
  if (VarNum n; idx >= 0 && var_num_at(in, idx, &n) && n.scale == 0) {
    return wrap_int(n.mant);
  }
  return lstr_to_long(var_value(in, number));
}

void var_store_int(Interp& in, uint32_t number, int32_t v) {
  // In number form the integer is stored as a VarNum; otherwise as its decimal text.
  if (in.number_forms) {
    var_assign_num_at(in, var_index(in, number), VarNum{v, 0});
    return;
  }
  LStrBuf<16> t;
  lstr_from_int(v, t);
  var_assign_bytes(in, number, t.text, t.len);
}

void var_store_bytes(Interp& in, uint32_t number, const void* p, int32_t n) { var_assign_bytes(in, number, p, n); }

void var_assign_new(Interp& in, std::string_view v, uint32_t* holder) {
  // A zero holder means no variable yet: the first call allocates a global and records its number
  // for later calls.
  if (*holder == 0) {
    const int32_t g = var_alloc_global(in);
    // When allocation fails nothing is assigned and the holder stays 0.
    if (g <= 0) return;
    *holder = static_cast<uint32_t>(g);
  }
  var_assign_bytes(in, *holder, v.data(), static_cast<int32_t>(v.size()));
}

int32_t vm_arg_slot(Interp& in, int32_t n) {
  // n below 1 asks for the argument count; n past it gives 0.
  if (n < 1) return in.vm.regs.arg_count;
  if (n > in.vm.regs.arg_count) return 0;
  const int32_t s = in.vm.regs.arg_base + n - 1;
  const int32_t idx = in.vars.local_base + s;
  if (idx < 0 || idx > in.vars.last_slot) return 0;
  const uint32_t w = in.vars.slots[static_cast<size_t>(idx)];
  // Like the argument operands: a referenced variable's number, or the stack entry's own number.
  return static_cast<int32_t>((w & kSlotRef) ? (w & ~kSlotRef) : vm_stack_number(s));
}

// ------------------------------------------------------------ handlers

// push_ref: push a reference to the variable.
void op_push_var_ref(Interp& in) {
  const uint32_t n = vm_fetch_var_operand(in);
  if (n != 0) vm_push_ref(in, n);
}

// push_var: push a copy of the variable's value.
void op_push_var(Interp& in) {
  uint32_t n;
  const int32_t idx = fetch_var_index(in, &n);
  if (idx < 0) return;
  // last_read_var records the variable number, even when the push then fails.
  in.last_read_var = n;
  if (VarNum v; var_num_at(in, idx, &v)) {
    vm_push_num(in, v);
    return;
  }
  // The push may grow the stack and move the value: it copies first.
  const LStr* v = var_value_at(in, idx);
  vm_push_bytes(in, v->text, v->len);
}

namespace {

// The constant of a u16 operand: inline for a one-byte length inside the
// image, else (and for every error) through vm_fetch_const.
bool fetch_const(Interp& in, std::string_view* out) {
  const uint8_t* ip = in.vm.regs.ip;
  const uint8_t* base = in.vm.regs.module_base;
  const size_t size = static_cast<size_t>(in.vm.regs.module_end - base);
  if (in.vm.regs.module_end - ip >= 2) {
    const size_t at = static_cast<size_t>(in.vm.regs.constants - base) + static_cast<size_t>(ip[0] | ip[1] << 8);
    // A length byte below 0x80 is a whole one-byte varint; the bytes must end inside the image.
    // Example: length 5 at offset at uses bytes at+1 to at+5.
    if (at < size && base[at] < 0x80 && size - at - 1 >= base[at]) {
      in.vm.regs.ip = ip + 2;
      *out = std::string_view(reinterpret_cast<const char*>(base + at + 1), base[at]);
      return true;
    }
  }
  // Longer lengths and every out-of-range case go to vm_fetch_const, which reports the error.
  return vm_fetch_const(in, out);
}

// The n bytes at p (1 to 8) as a little-endian word, read without passing
// p + n.
uint64_t load_short(const char* p, size_t n) {
  // Two overlapping four-byte reads: for n = 6, lo holds bytes 0-3 and hi bytes 2-5 shifted up 16
  // bits; the shared bytes 2-3 are equal in both, so the OR is exact.
  if (n >= 4) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    return lo | static_cast<uint64_t>(hi) << (8 * (n - 4));
  }
  uint64_t w = static_cast<uint8_t>(p[0]);
  if (n > 1) w |= static_cast<uint64_t>(static_cast<uint8_t>(p[1])) << 8;
  if (n > 2) w |= static_cast<uint64_t>(static_cast<uint8_t>(p[2])) << 16;
  return w;
}

}  // namespace

// Plain integers of up to eight digits are read as one word.
bool vm_const_number(std::string_view c, VarNum* out) {
  const size_t n = c.size();
  if (n == 1 && static_cast<unsigned>(c[0] - '0') <= 9) {  // the commonest constants
    *out = VarNum{c[0] - '0', 0};
    return true;
  }
  // A leading '0', a sign, a point or over eight characters leave this path for var_num_from_text.
  if (n >= 2 && n <= 8 && c[0] != '0') {
    uint64_t w = load_short(c.data(), n);
    // The digits into the high bytes, leading '0's below them.
    if (n < 8) w = (w << (8 * (8 - n))) | (0x3030303030303030ull >> (8 * n));
    // Every byte must be a digit; a single failing byte rejects the whole constant.
    if (((w & 0xF0F0F0F0F0F0F0F0ull) | (((w + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ==
        0x3333333333333333ull) {
      w -= 0x3030303030303030ull;
      // The pairwise sums combine neighbouring digits into two-digit, then four-digit and
      // eight-digit values. Example: "12" is padded to "00000012" and yields 12.
      w = w * 10 + (w >> 8);
      w = (((w & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
           (((w >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
          32;
      *out = VarNum{static_cast<int64_t>(w), 0};
      return true;
    }
  }
  return var_num_from_text(c, out);
}

// push_const: push a string constant.
void op_push_const(Interp& in) {
  std::string_view c;
  if (!fetch_const(in, &c)) return;
  // In number form a constant that reads as a number is pushed as one; otherwise as its text.
  if (VarNum v; in.number_forms && vm_const_number(c, &v)) {
    vm_push_num(in, v);
    return;
  }
  vm_push_view(in, c);
}

// assign: pop and assign to the variable.
void op_assign(Interp& in) {
  uint32_t n;
  // The operand is fetched first, so ip is past it even when the stack check then fails.
  const int32_t dst = fetch_var_index(in, &n);
  if (dst < 0) return;
  if (in.stack.top < 0) {
    vm_raise_error(in, ERR_ILLEGAL_OPCODE);
    return;
  }
  const int32_t src = top_index(in);
  VarNum v;
  // A number entry is assigned as a number, text by copying the slot; on failure the entry stays
  // on the stack.
  if ((var_num_at(in, src, &v) ? var_assign_num_at(in, dst, v) : var_copy_at(in, dst, src)) != ERR_OK) return;
  --in.stack.top;
}

// pop: drop the top entry.
void op_pop(Interp& in) { vm_pop(in); }

// collect_strings: compact the string heap.
void op_collect_strings(Interp& in) { var_compact(in); }
