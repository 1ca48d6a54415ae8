// What the run loops share (interp_loop.cpp, interp_decoded.cpp): the plain
// step, the opcodes whose integer paths run without their handlers, and the
// integer operators among them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "macro/interpreter.h"
#include "macro/opcode_names.h"
#include "macro/opcodes.h"
#include "macro/varheap.h"

namespace vm_steps {

inline constexpr uint8_t kReturn = Op::Return;
inline constexpr uint8_t kReturnValue = Op::ReturnValue;
inline constexpr uint8_t kCallLink = Op::CallLink;
inline constexpr uint8_t kJump = Op::Jump;
inline constexpr uint8_t kJumpIfTrue = Op::JumpIfTrue;
inline constexpr uint8_t kJumpIfFalse = Op::JumpIfFalse;
inline constexpr uint8_t kPushVar = Op::PushVar;
inline constexpr uint8_t kPushConst = Op::PushConst;
inline constexpr uint8_t kAssign = Op::Assign;
inline constexpr uint8_t kAdd = Op::Add;
inline constexpr uint8_t kSub = Op::Sub;
inline constexpr uint8_t kSubSwapped = Op::SubSwapped;
inline constexpr uint8_t kNumEq = Op::NumEq;
inline constexpr uint8_t kNumNe = Op::NumNe;
inline constexpr uint8_t kNumLt = Op::NumLt;
inline constexpr uint8_t kNumGt = Op::NumGt;
inline constexpr uint8_t kNumLe = Op::NumLe;
inline constexpr uint8_t kNumGe = Op::NumGe;
inline constexpr uint8_t kIncr = Op::Incr;
inline constexpr uint8_t kDecr = Op::Decr;
inline constexpr uint8_t kConcat = Op::Concat;
inline constexpr uint8_t kConcatSwapped = Op::ConcatSwapped;

inline constexpr uint32_t kFirstLocal = 8001;
inline constexpr uint32_t kLastLocal = 8999;
// Argument operands: two numbers per argument from here up.
inline constexpr uint32_t kFirstArg = 9000;

// Whether the loops may run integer steps without the handlers: number
// forms are on and every slot they stand in for still holds its usual
// handler (a test may have put another there).
bool integer_steps_apply(const Interp& in);
// Whether calls and returns within a module may run without their
// handlers: theirs are the usual ones.
bool call_steps_apply(const Interp& in);

// Run one instruction the plain way: its handler, after the checks of the
// image bounds and the budget.
void plain_step(Interp& in);

// The operators that run without their handlers, and for a comparison which
// of deeper < top, = and > make it true (bits 0, 1, 2).
enum OperKind : uint8_t { kNotInline, kPlus, kMinus, kMinusSwapped, kCompare };
struct Oper {
  OperKind kind = kNotInline;
  uint8_t holds = 0;
};
inline constexpr std::array<Oper, 256> kOpers = [] {
  std::array<Oper, 256> t{};
  t[kAdd] = {kPlus, 0};
  t[kSub] = {kMinus, 0};
  t[kSubSwapped] = {kMinusSwapped, 0};
  t[kNumEq] = {kCompare, 2};
  t[kNumNe] = {kCompare, 5};
  t[kNumLt] = {kCompare, 1};
  t[kNumGt] = {kCompare, 4};
  t[kNumLe] = {kCompare, 3};
  t[kNumGe] = {kCompare, 6};
  return t;
}();

// a op b; false when the result leaves the numbers a slot keeps (more than
// 16 digits).
[[gnu::always_inline]] inline bool apply(Oper o, int64_t a, int64_t b, int64_t* r) {
  switch (o.kind) {
    case kCompare:
      *r = (o.holds >> ((a > b) - (a < b) + 1)) & 1;
      return true;
    case kPlus:  // 16 digits each: no overflow
      *r = a + b;
      break;
    case kMinus:
      *r = a - b;
      break;
    default:
      *r = b - a;
      break;
  }
  return *r <= kNumMantMax && *r >= -kNumMantMax;
}

}  // namespace vm_steps
