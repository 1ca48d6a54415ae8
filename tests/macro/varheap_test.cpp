/*
 * Tests the variable heap directly: a block reused by shorter values and shrunk by compaction, the
 * limit on global numbers, stack references kept valid when the globals area grows, a failed
 * assignment keeping the old value, and random churn checked against a model after each step. The
 * helpers read a variable's block offset from in.vars.slots and its capacity from the four bytes
 * stored just before that offset.
 */
#include "macro/varheap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "macro/interpreter.h"
#include "tests/macro/vm_fixture.h"

namespace {

using vmtest::VmTest;

class VarHeap : public VmTest {};

// The slot holds the offset of the value's bytes; the capacity sits in the four bytes before it
// and is copied out with memcpy.
uint32_t block_capacity(Interp& in, uint32_t number) {
  const uint32_t w = in.vars.slots[static_cast<size_t>(var_index(in, number))];
  uint32_t cap;
  std::memcpy(&cap, in.vars.heap.data() + w - 4, 4);
  return cap;
}
uint32_t block_at(Interp& in, uint32_t number) { return in.vars.slots[static_cast<size_t>(var_index(in, number))]; }

TEST_F(VarHeap, ShorterValuesReuseTheirBlock) {
  Interp& in = interp_;
  const uint32_t g = static_cast<uint32_t>(var_alloc_global(interp_));
  ASSERT_EQ(var_assign_bytes(in, g, "hello", 5), ERR_OK);
  EXPECT_EQ(block_capacity(interp_, g), 8u);  // 5 bytes: capacity 8, 20 bytes in all
  const uint32_t at = block_at(interp_, g);
  const uint32_t free_before = in.vars.heap_free;
  ASSERT_EQ(var_assign_bytes(in, g, "abc", 3), ERR_OK);
  // A shorter value stays in its block and allocates nothing.
  EXPECT_EQ(block_at(interp_, g), at);
  EXPECT_EQ(in.vars.heap_free, free_before);
  // 13 bytes exceed the capacity of 8, so a new block is taken.
  ASSERT_EQ(var_assign_bytes(in, g, "longer than 8", 13), ERR_OK);
  EXPECT_NE(block_at(interp_, g), at);  // the old block is garbage now
  ASSERT_EQ(var_assign_bytes(in, g, "abc", 3), ERR_OK);
  var_compact(in);
  // After compaction the three-byte value gets capacity 4.
  EXPECT_EQ(block_capacity(interp_, g), 4u);  // shrunk to the length rounded up to 4
  EXPECT_EQ(lstr_view(var_value(in, g)), "abc");
  EXPECT_EQ(var_check(in), nullptr);
}

TEST_F(VarHeap, GlobalsStopBelowTheStackNumbers) {
  Interp& in = interp_;
  // A heap this large makes the limit on global numbers, not space, the first to be hit.
  reset(20000, 400000);
  int32_t last = 0, got = 0;
  for (;;) {
    const int32_t g = var_alloc_global(interp_);
    // Failure comes back as a negative error code instead of a number.
    if (g < 0) {
      EXPECT_EQ(g, ERR_OUT_OF_STRING_SPACE);
      break;
    }
    last = g;
    ++got;
  }
  EXPECT_EQ(last, kLastGlobalNumber);
  EXPECT_EQ(got, kLastGlobalNumber - 2);  // 1 (rc) and 2 were there from the start
  EXPECT_EQ(var_check(in), nullptr);
}

TEST_F(VarHeap, GrowingGlobalsKeepsStackReferencesValid) {
  Interp& in = interp_;
  // A value on the stack and a reference to it one entry up.
  ASSERT_EQ(vm_push_view(in, "on the stack"), ERR_OK);
  // vm_stack_number(0) names the first stack entry, so this pushes a reference to the value just
  // pushed.
  ASSERT_EQ(vm_push_ref(in, vm_stack_number(0)), ERR_OK);
  const uint32_t g = static_cast<uint32_t>(var_alloc_global(interp_));
  ASSERT_EQ(var_assign_bytes(in, g, "global", 6), ERR_OK);
  ASSERT_EQ(vm_push_ref(in, g), ERR_OK);
  const int32_t base_before = in.vars.local_base;
  for (int i = 0; i < 60; ++i) ASSERT_GT(var_alloc_global(interp_), 0);  // forces growth
  // The local base moves up, so the checks below show that stack numbers still reach the same
  // entries afterwards.
  EXPECT_GT(in.vars.local_base, base_before);
  EXPECT_EQ(lstr_view(var_value(in, vm_stack_number(1))), "on the stack");
  EXPECT_EQ(lstr_view(var_value(in, vm_stack_number(2))), "global");
  EXPECT_EQ(lstr_view(var_value(in, vm_stack_number(0))), "on the stack");
}

TEST_F(VarHeap, FullHeapRaisesOutOfStringSpaceAndKeepsTheSlot) {
  Interp& in = interp_;
  reset(200, 2000);
  const uint32_t g = static_cast<uint32_t>(var_alloc_global(interp_));
  ASSERT_EQ(var_assign_bytes(in, g, "kept", 4), ERR_OK);
  const std::string big(3000, 'x');
  // 3000 bytes cannot fit a 2000-byte heap.
  EXPECT_EQ(var_assign_bytes(in, g, big.data(), static_cast<int32_t>(big.size())), ERR_OUT_OF_STRING_SPACE);
  EXPECT_EQ(lstr_view(var_value(in, g)), "kept");
  // The failure also lands in rc_mirror.
  EXPECT_EQ(in.rc_mirror, ERR_OUT_OF_STRING_SPACE);
}

// Random churn of long strings against a model, in a heap small enough that
// it compacts again and again.
TEST_F(VarHeap, ChurnAgainstAModel) {
  Interp& in = interp_;
  // The seed is traced so that a failing run can be repeated.
  const uint32_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  reset(400, 12000);
  std::vector<uint32_t> globals;
  for (int i = 0; i < 24; ++i) globals.push_back(static_cast<uint32_t>(var_alloc_global(interp_)));
  std::map<uint32_t, std::string> model;
  for (uint32_t g : globals) model[g] = "";
  std::vector<std::string> stack_model;
  auto random_string = [&] {
    // Lengths 0 to 400 and any byte, zero included, so lengths are taken from the model, not from
    // terminators.
    std::uniform_int_distribution<int> len(0, 400), ch(0, 255);
    std::string s(static_cast<size_t>(len(rng)), '\0');
    for (auto& c : s) c = static_cast<char>(ch(rng));
    return s;
  };
  for (int step = 0; step < 4000; ++step) {
    // 0 to 5 assigns a global; 6 and 7 push unless 30 entries are stacked, in which case they pop
    // like 8 and 9; an empty stack turns a pop into a copy.
    const int what = std::uniform_int_distribution<int>(0, 9)(rng);
    if (what < 6) {
      const uint32_t g = globals[std::uniform_int_distribution<size_t>(0, globals.size() - 1)(rng)];
      const std::string s = random_string();
      const ErrorCode rc = var_assign_bytes(in, g, s.data(), static_cast<int32_t>(s.size()));
      if (rc == ERR_OK) {
        model[g] = s;
      } else {
        // A raise outside any run unwinds to an empty stack.
        ASSERT_EQ(rc, ERR_OUT_OF_STRING_SPACE);
        stack_model.clear();
      }
    } else if (what < 8 && stack_model.size() < 30) {
      const std::string s = random_string();
      // A push that fails also leaves an empty stack.
      if (vm_push_view(in, s) == ERR_OK)
        stack_model.push_back(s);
      else
        stack_model.clear();
    } else if (!stack_model.empty()) {
      vm_pop(in);
      stack_model.pop_back();
    } else {
      // A global's value copied onto another, source inside the heap.
      const uint32_t a = globals[0], b = globals[1];
      const LStr* v = var_value(in, a);
      if (var_assign_bytes(in, b, v->text, v->len) == ERR_OK)
        model[b] = model[a];
      else
        stack_model.clear();
    }
    ASSERT_EQ(var_check(in), nullptr) << "step " << step;
    for (auto& [g, s] : model) ASSERT_EQ(lstr_view(var_value(in, g)), s) << "step " << step;
    // top is the index of the last entry, -1 when empty, so the count is top + 1.
    ASSERT_EQ(in.stack.top + 1, static_cast<int32_t>(stack_model.size()));
    for (size_t i = 0; i < stack_model.size(); ++i)
      ASSERT_EQ(lstr_view(var_value(in, vm_stack_number(static_cast<int32_t>(i)))), stack_model[i]);
  }
  // 4000 steps with strings up to 400 bytes in a 12000-byte heap should compact many times.
  EXPECT_GT(in.vars.compactions, 10);
}

}  // namespace
