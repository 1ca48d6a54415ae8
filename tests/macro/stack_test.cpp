/*
 * Tests of the interpreter's stack and value helpers, each on the VmTest fixture's interpreter.
 * They cover strict integer parsing, option letters and option masks, stack growth up to overflow,
 * and the return-code variable with its rc_mirror copy. They also cover once-only creation of a
 * global, and the argument slots as a called procedure sees them. The last test builds a small
 * bytecode image and reads the callee's registers from a break-poll hook.
 */
#include "macro/stack.h"

#include <gtest/gtest.h>

#include "macro/interpreter.h"
#include "tests/macro/vm_fixture.h"

namespace {

using vmtest::VmTest;

class Stack : public VmTest {};

// Unlike val_to_int_decimal, val_to_int rejects fractions and exponents. It allows blanks around
// and between the sign and the digits (" - 12 " gives -12), and any failure writes 0 over the
// seeded 99.
TEST_F(Stack, ValToInt) {
  Interp& in = interp_;
  struct Case {
    const char* v;
    ErrorCode rc;
    int32_t out;
  };
  const Case cases[] = {
      {" - 12 ", ERR_OK, -12},
      {"\t7", ERR_OK, 7},
      {"+3", ERR_OK, 3},
      {"12.0", ERR_INVALID_NUMBER_ARGUMENT, 0},
      {"1E2", ERR_INVALID_NUMBER_ARGUMENT, 0},
      {"", ERR_INVALID_NUMBER_ARGUMENT, 0},
      {"abc", ERR_INVALID_NUMBER_ARGUMENT, 0},
  };
  for (const auto& c : cases) {
    LStrLine v(c.v);
    int32_t out = 99;
    EXPECT_EQ(val_to_int(in, v, &out), c.rc) << c.v;
    EXPECT_EQ(out, c.out) << c.v;
  }
}

TEST_F(Stack, OptionLetters) {
  struct Case {
    const char* v;
    ErrorCode rc;
    char out;
  };
  const Case cases[] = {
      {" e ", ERR_OK, 'E'},
      {"ex", ERR_OK, 'E'},
      {"", ERR_OK, 'D'},
      {"x", ERR_INVALID_ARGUMENT, 'D'},
  };
  for (const auto& c : cases) {
    char out = 'D';
    // The value's first letter is upper-cased and looked up in "BEM": " e " and "ex" both give
    // 'E'. An empty value returns ERR_OK and leaves out at its 'D', and a letter outside the set
    // returns ERR_INVALID_ARGUMENT and also leaves out unchanged.
    EXPECT_EQ(val_option_letter(&out, "BEM", c.v), c.rc) << c.v;
    EXPECT_EQ(out, c.out) << c.v;
  }
}

TEST_F(Stack, OptionMasks) {
  // Each letter sets the bit of its position in the option string, without regard to case: "ri" is
  // I (1) plus R (2), giving 3; "u" is the sixth letter, giving 32; "WE" is 4 + 8, giving 12. An
  // unknown letter or a NUL byte gives ERR_INVALID_OPTION.
  EXPECT_EQ(val_parse_options("ri", "IRWEVU"), 3);
  EXPECT_EQ(val_parse_options("", "IRWEVU"), 0);
  EXPECT_EQ(val_parse_options("Q", "IRWEVU"), ERR_INVALID_OPTION);
  EXPECT_EQ(val_parse_options("u", "IRWEVU"), 32);
  EXPECT_EQ(val_parse_options_cstr("WE", "IRWEVU"), 12);
  EXPECT_EQ(val_parse_options(std::string_view("\0", 1), "IRWEVU"), ERR_INVALID_OPTION);
}

TEST_F(Stack, PushesGrowTheStackUntilTheArrayIsFull) {
  Interp& in = interp_;
  reset(500, 200000);
  // The stack starts with no capacity; the first push allocates one kStackGrowStep.
  EXPECT_EQ(var_stack_capacity(in), 0);
  ASSERT_EQ(vm_push_int(in, -5), ERR_OK);
  EXPECT_EQ(var_stack_capacity(in), kStackGrowStep);
  EXPECT_EQ(lstr_view(vm_top(in)), "-5");
  int pushed = 1;
  while (vm_push_view(in, "x") == ERR_OK) ++pushed;
  // 497 free slots: four steps of 100, nine of 10; the last 7 are less
  // than a step. The failed push unwound the stack.
  EXPECT_EQ(pushed, 490);
  // The overflow is recorded in rc_mirror, and top at -1 shows nothing is left on the stack.
  EXPECT_EQ(in.rc_mirror, ERR_EXPRESSION_STACK_OVERFLOW);
  EXPECT_EQ(in.stack.top, -1);
}

TEST_F(Stack, RcAndItsMirror) {
  Interp& in = interp_;
  // The code is written as text into variable slot 1 and as a number into rc_mirror.
  vm_set_rc(in, -3022);
  EXPECT_EQ(lstr_view(var_value(in, 1)), "-3022");
  EXPECT_EQ(in.rc_mirror, -3022);
  vm_set_rc_or_raise(in, 7);
  EXPECT_EQ(in.rc_mirror, 7);
  vm_set_rc_or_raise(in, ERR_STRING_NOT_FOUND);  // raised: no stop flag, rc only
  EXPECT_EQ(in.rc_mirror, ERR_STRING_NOT_FOUND);
}

TEST_F(Stack, AssignNewMakesTheGlobalOnce) {
  Interp& in = interp_;
  uint32_t holder = 0;
  var_assign_new(in, "first", &holder);
  ASSERT_GT(holder, 2u);
  const uint32_t slot = holder;
  // The second call finds holder already set: the slot stays the same and only its value is
  // replaced.
  var_assign_new(in, "second", &holder);
  EXPECT_EQ(holder, slot);
  EXPECT_EQ(lstr_view(var_value(in, slot)), "second");
}

TEST_F(Stack, ArgumentSlotsFollowReferences) {
  Interp& in = interp_;
  // Inside a procedure with arguments (value, reference to global g).
  const uint32_t g = static_cast<uint32_t>(var_alloc_global(interp_));
  // seen is static so the hook, a lambda without captures, can hand its results back to the test.
  static uint32_t seen[3];
  bc::ImageBuilder b;
  const uint16_t p = b.proc(0, 2, 0x2);
  b.op("stop");
  const uint16_t main = b.proc(0, 0, 0);
  b.op("push_const", {bc::k("v")});
  b.op("push_ref", {bc::var(b.global(static_cast<uint16_t>(g)))});
  b.op("call_link", {bc::cnt(2), bc::lnk(b.private_proc(p))});
  b.op("return");
  image_ = b.finish();
  // Run main up to the callee's first instruction: stop there via the
  // break poll of procedure entry, which sees the callee's registers.
  vmtest::on_break_poll = [](int n) {
    Interp& in = interp_current();
    // Only the poll with n equal to 2 is recorded; every poll returns 0.
    if (n == 2) {
      seen[0] = static_cast<uint32_t>(vm_arg_slot(in, 0));
      seen[1] = static_cast<uint32_t>(vm_arg_slot(in, 1));
      seen[2] = static_cast<uint32_t>(vm_arg_slot(in, 2));
    }
    return 0;
  };
  vm_call_image(in, image_, main, {});
  // Slot 0 holds the argument count, here the two pushed by call_link.
  EXPECT_EQ(seen[0], 2u);                  // the count
  EXPECT_EQ(seen[1], vm_stack_number(0));  // a value: its own slot
  EXPECT_EQ(seen[2], g);                   // a reference: the referenced slot
}

}  // namespace
