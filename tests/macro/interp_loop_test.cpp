// The run loop's inline steps and decoded procedures against the handlers:
// random programs with loops and branches, damaged code and spent budgets
// run with the handlers alone, with the inline steps and from the decoded
// form, and must leave the same values, rc, errors, error offsets, break
// polls, heap and compactions. Code changed where a decoded form was read
// from runs as it now is.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "macro/code_cache.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/names.h"
#include "macro/names_vm.h"
#include "macro/stack.h"
#include "macro/varheap.h"
#include "tests/macro/random_rounds.h"
#include "tests/macro/vm_fixture.h"
#include "tests/temp_dir.h"
#include "tools/zozu/zozu.h"

namespace {

using namespace bc;

// How the loop runs a procedure.
enum Mode { kHandlers, kInline, kDecoded, kModes };

void set_mode(Interp& in, int m) {
  in.inline_ops = m == kInline;
  in.decoded_ops = m == kDecoded;
}

class InlineLoop : public vmtest::VmTest {
 public:
  void reset_area(int32_t slots, int32_t heap) { reset(slots, heap); }

 protected:
  void TearDown() override {
    interp_.inline_ops = true;
    interp_.decoded_ops = true;
    VmTest::TearDown();
  }
};

struct LoopOutcome {
  ErrorCode rc = 0;
  std::vector<std::string> values;
  // The stack's slots above the top as well: a later compaction keeps
  // their text, so it shows in the heap.
  std::vector<std::string> stack;
  uint32_t heap_free = 0;
  int32_t compactions = 0;
  int32_t error_offset = 0;
  int polls = 0;
  uint32_t last_read = 0;
  bool budget_spent = false;
  std::vector<int> shown;
  std::string check;

  bool operator==(const LoopOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const LoopOutcome& o) {
  os << "rc " << o.rc << " heap " << o.heap_free << " compactions " << o.compactions << " offset " << o.error_offset
     << " polls " << o.polls << " last_read " << o.last_read << " budget " << o.budget_spent << " values";
  for (const std::string& v : o.values) os << " [" << v << "]";
  os << " stack";
  for (const std::string& v : o.stack) os << " [" << v << "]";
  os << " shown";
  for (int c : o.shown) os << " " << c;
  return os << " check " << o.check;
}

constexpr int kGlobals = 2;

// A procedure and the image that holds it.
struct Program {
  std::vector<uint8_t> image;
  uint16_t proc = 0;
};

LoopOutcome outcome_of(Interp& in, ErrorCode rc, const uint32_t (&slots)[kGlobals]) {
  LoopOutcome o;
  o.rc = rc;
  for (uint32_t s : slots) o.values.emplace_back(lstr_view(var_value(in, s)));
  o.values.emplace_back(lstr_view(var_value(in, 1)));  // rc
  for (int32_t i = in.vars.local_base; i <= in.vars.last_slot && i < in.vars.local_base + 16; ++i)
    o.stack.emplace_back(lstr_view(var_value_at(in, i)));
  o.heap_free = in.vars.heap_free;
  o.compactions = in.vars.compactions;
  o.error_offset = in.catches.error_offset;
  o.polls = vmtest::break_polls;
  o.last_read = in.last_read_var;
  o.budget_spent = in.vm.budget_spent;
  for (const vmtest::Shown& s : vmtest::shown) o.shown.push_back(s.code);
  const char* c = var_check(in);
  o.check = c ? c : "";
  return o;
}

// Constants the programs push: small and large integers, the edge of the
// 16 digits a number form keeps, decimals, texts and texts that look like
// numbers to the decimal rules but are not kept as numbers, and digits
// followed by something else.
const char* const kPool[] = {"0",
                             "1",
                             "2",
                             "-3",
                             "7",
                             "1000000",
                             "9999999999999999",
                             "-9999999999999999",
                             "0.5",
                             "12",
                             "abc",
                             " 7",
                             "",
                             "007",
                             "1e2",
                             "-0",
                             "5",
                             "40",
                             "99999",
                             "-250",
                             "3.",
                             "1234567",
                             "12345678",
                             "10",
                             "4a",
                             "-",
                             "0 "};

const char* const kOperatorNames[] = {"add",    "sub",    "sub_swapped", "num_eq", "num_ne", "num_lt",
                                      "num_gt", "num_le", "num_ge",      "mul",    "concat", "str_lt"};

// A random procedure over two globals and four locals: assignments of
// operators over variables and constants, increments, forward branches and
// small counted loops (the counter is local 3, which nothing else assigns).
// With `calls`, statements also call two procedures of the module, each
// with one argument: one takes a value and returns one, the other takes a
// reference and assigns through it; their bodies are random statements
// over their own locals, the argument and the globals.
Program random_program(std::mt19937& rng, const uint32_t (&slots)[kGlobals], std::string* listing, bool calls = false) {
  ImageBuilder b;
  uint16_t globals[kGlobals];
  for (int i = 0; i < kGlobals; ++i) globals[i] = b.global(static_cast<uint16_t>(slots[i]));
  const uint16_t by_value = calls ? b.private_proc(0) : 0, by_ref = calls ? b.private_proc(0) : 0;
  bool in_callee = false;
  Program p;
  p.proc = b.proc(4, 0, 0);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  auto target = [&]() -> uint16_t {
    if (in_callee && pick(4) == 0) return arg(0);
    const size_t i = pick(kGlobals + 3);
    return i < kGlobals ? globals[i] : local(static_cast<int>(i - kGlobals));
  };
  auto emit = [&](std::string_view m, std::vector<Opnd> ops, const std::string& text) {
    b.op(m, std::move(ops));
    *listing += std::string(m) + " " + text + "\n";
  };
  auto push_operand = [&] {
    if (pick(2) == 0) {
      const uint16_t v = pick(4) == 0 ? (in_callee ? arg(0) : local(3)) : target();
      emit("push_var", {var(v)}, std::to_string(v));
    } else {
      const char* c = kPool[pick(std::size(kPool))];
      emit("push_const", {k(c)}, std::string("\"") + c + "\"");
    }
  };
  auto statement = [&] {
    uint16_t t;
    switch (pick(calls && !in_callee ? 7 : 5)) {
      case 0:
      case 1:
        push_operand();
        push_operand();
        emit(kOperatorNames[pick(std::size(kOperatorNames))], {}, "");
        t = target();
        emit("assign", {var(t)}, std::to_string(t));
        break;
      case 2:
        push_operand();
        t = target();
        emit("assign", {var(t)}, std::to_string(t));
        break;
      case 3:
        t = target();
        emit(pick(2) ? "incr" : "decr", {var(t)}, std::to_string(t));
        break;
      case 4: {  // if (a op b) skip the next statement
        push_operand();
        push_operand();
        emit(kOperatorNames[3 + pick(6)], {}, "");
        const Label skip = b.new_label();
        emit(pick(2) ? "jump_if_false" : "jump_if_true", {jmp(skip)}, "skip");
        push_operand();
        t = target();
        emit("assign", {var(t)}, std::to_string(t));
        b.bind(skip);
        *listing += "skip:\n";
        break;
      }
      case 5:
        push_operand();
        emit("call_link", {cnt(1), lnk(by_value)}, "1 by_value");
        t = target();
        emit("assign", {var(t)}, std::to_string(t));
        break;
      case 6:
        t = target();
        emit("push_ref", {var(t)}, std::to_string(t));
        emit("call_link", {cnt(1), lnk(by_ref)}, "1 by_ref");
        break;
    }
  };
  for (int s = 0; s < 12; ++s) {
    if (pick(4) != 0) {
      statement();
      continue;
    }
    // for (l3 = 0; l3 < n; l3 = l3 + 1) { statements }
    const Label top = b.new_label(), done = b.new_label();
    emit("push_const", {k("0")}, "\"0\"");
    emit("assign", {var(local(3))}, "l3");
    b.bind(top);
    *listing += "top:\n";
    emit("push_var", {var(local(3))}, "l3");
    emit("push_const", {k(std::to_string(pick(6)))}, "n");
    emit("num_lt", {}, "");
    emit("jump_if_false", {jmp(done)}, "done");
    for (size_t i = 1 + pick(3); i > 0; --i) statement();
    emit("push_var", {var(local(3))}, "l3");
    emit("push_const", {k("1")}, "\"1\"");
    emit("add", {}, "");
    emit("assign", {var(local(3))}, "l3");
    emit("jump", {jmp(top)}, "top");
    b.bind(done);
    *listing += "done:\n";
  }
  emit("return", {}, "");
  uint16_t callee[2] = {0, 0};
  if (calls) {
    in_callee = true;
    for (int c = 0; c < 2; ++c) {
      *listing += c == 0 ? "proc by_value(x)\n" : "proc by_ref(&x)\n";
      callee[c] = b.proc(4, 1, c == 0 ? 1 : 0);
      for (size_t i = 1 + pick(4); i > 0; --i) statement();
      push_operand();
      if (c == 0) {
        emit("return_value", {}, "");
      } else {
        emit("assign", {var(arg(0))}, "x");
        emit("return", {}, "");
      }
    }
  }
  p.image = b.finish();
  // The callees' links, now that their places are known.
  for (int c = 0; c < 2 && calls; ++c) {
    const size_t at = (p.image[MH_LINKS] | p.image[MH_LINKS + 1] << 8) + (c == 0 ? by_value : by_ref) * kLinkEntrySize;
    p.image[at + 6] = static_cast<uint8_t>(callee[c]);
    p.image[at + 7] = static_cast<uint8_t>(callee[c] >> 8);
  }
  return p;
}

// The image with some operators swapped for others and some digits of its
// constants changed: the same size, other code.
std::vector<uint8_t> changed_copy(const std::vector<uint8_t>& image, uint16_t proc, unsigned seed) {
  static const uint8_t kSwappable[] = {opcode_slot("add").slot,    opcode_slot("sub").slot,
                                       opcode_slot("num_lt").slot, opcode_slot("num_ge").slot,
                                       opcode_slot("num_eq").slot, opcode_slot("num_ne").slot};
  std::mt19937 rng(seed);
  std::vector<uint8_t> out = image;
  const size_t code_end = image[MH_LINKS] | image[MH_LINKS + 1] << 8;
  const size_t consts = image[MH_CONSTANTS] | image[MH_CONSTANTS + 1] << 8;
  for (size_t i = proc + kProcHeaderSize; i < code_end; ++i)
    if (std::find(std::begin(kSwappable), std::end(kSwappable), out[i]) != std::end(kSwappable) && rng() % 3 == 0)
      out[i] = kSwappable[rng() % std::size(kSwappable)];
  for (size_t i = consts; i < out.size(); ++i)
    if (out[i] >= '0' && out[i] <= '9' && rng() % 3 == 0) out[i] = static_cast<uint8_t>('0' + rng() % 10);
  return out;
}

// Runs `count` rounds of random programs (with calls or without) under
// the three modes, which must agree.
void random_rounds(InlineLoop* t, Interp& in, int count, bool calls) {
  int budget_stops = 0, errors = 0, compacted = 0, pressed = 0, redecoded = 0;
  int break_at = 0;  // the round's
  // One buffer holds every image the decoded runs see, so a changed image
  // lies where the form of the one before was read from.
  std::vector<uint8_t> buffer;
  buffer.reserve(65536);
  auto make_round = [&](std::mt19937& rng, int round) {
    // A small heap makes compactions and "Out of string space" common; a
    // small budget stops runs in the middle of the commonest runs.
    const int32_t heap = round % 3 == 0 ? 20000 : 1000 + static_cast<int32_t>(rng() % 1500);
    const int64_t budget = round % 4 == 0 ? 1 + static_cast<int64_t>(rng() % 300) : INT64_MAX;
    break_at = round % 7 == 0 ? 1 + static_cast<int>(rng() % 6) : 0;
    // Every other round the decoded run first runs a changed copy of the
    // program from the same buffer.
    const bool changed_first = round % 2 == 1;
    auto prog = std::make_shared<Program>();
    rounds::Round<LoopOutcome> r;
    r.settings = "heap " + std::to_string(heap) + ", budget " + std::to_string(budget) + ", changed copy first " +
                 std::to_string(changed_first);
    r.run = [t, &in, &rng, &buffer, &redecoded, heap, budget, break_at, changed_first, prog, round, calls](
                int mode, std::string* listing) {
      uint32_t slots[kGlobals];
      auto fresh = [&] {
        t->reset_area(200, heap);
        set_mode(in, mode);
        for (uint32_t& s : slots) s = static_cast<uint32_t>(var_alloc_global(in));
      };
      fresh();
      if (mode == kHandlers) *prog = random_program(rng, slots, listing, calls);
      const uint64_t decodes = vm_decodes(in);
      bool differs = false;
      if (mode == kDecoded && changed_first) {
        const std::vector<uint8_t> changed = changed_copy(prog->image, prog->proc, static_cast<unsigned>(round));
        differs = changed != prog->image;
        buffer.assign(changed.begin(), changed.end());
        in.vm.steps_left = 500;
        vm_call_image(in, buffer, prog->proc, {});
        fresh();
      }
      buffer.assign(prog->image.begin(), prog->image.end());
      vmtest::on_break_poll = [break_at](int n) { return n == break_at ? 1 : 0; };
      in.vm.steps_left = budget;
      const LoopOutcome o = outcome_of(in, vm_call_image(in, buffer, prog->proc, {}), slots);
      if (differs) redecoded += vm_decodes(in) - decodes >= 2;
      return o;
    };
    return r;
  };
  rounds::run_rounds<LoopOutcome>(
      count, kModes, make_round,
      [](const LoopOutcome& first, const LoopOutcome& other, int) {
        EXPECT_EQ(first, other);
        EXPECT_EQ(other.check, "");
      },
      [&](const LoopOutcome& o) {
        budget_stops += o.budget_spent;
        errors += o.rc != ERR_OK;
        compacted += o.compactions > 0;
        pressed += break_at != 0 && o.polls >= break_at;
      });
  // The programs reach the paths that matter.
  EXPECT_GT(budget_stops, count / 100);
  EXPECT_GT(errors, count / 100);
  EXPECT_GT(compacted, count / 100);
  EXPECT_GT(pressed, count / 200);
  EXPECT_GT(redecoded, count / 4);  // a changed image read again where its copy was
}

TEST_F(InlineLoop, RandomProgramsSeeTheSameWithAndWithoutInlineSteps) { random_rounds(this, interp_, 2000, false); }

TEST_F(InlineLoop, RandomProgramsWithCallsSeeTheSameWithAndWithoutFastCalls) {
  random_rounds(this, interp_, 1500, true);
}

// ---- damaged code and edges -----------------------------------------------

// i = 0; while (i < 5) i = i + 1; g = i, in which `damage` may change bytes
// of the finished image (offset of the loop's first instruction given).
struct EdgeCase {
  const char* what;
  void (*damage)(std::vector<uint8_t>& image, uint16_t loop);
  ErrorCode rc;  // what the run gives; kAnyCode: only the same both ways
};
constexpr ErrorCode kAnyCode = 1;

// The counting loop: push_var, push_const, num_lt, jump_if_false at loop+0
// .. loop+7; push_var, push_const, add, assign at loop+10 .. loop+17; jump
// at loop+20.
std::vector<uint8_t> counting_loop(uint16_t* proc, uint16_t* loop, uint32_t g) {
  ImageBuilder b;
  const uint16_t gl = b.global(static_cast<uint16_t>(g));
  *proc = b.proc(1, 0, 0);
  const Label top = b.new_label(), done = b.new_label();
  b.op("push_const", {k("0")});
  b.op("assign", {var(local(0))});
  b.bind(top);
  *loop = b.here();
  b.op("push_var", {var(local(0))});
  b.op("push_const", {k("5")});
  b.op("num_lt");
  b.op("jump_if_false", {jmp(done)});
  b.op("push_var", {var(local(0))});
  b.op("push_const", {k("1")});
  b.op("add");
  b.op("assign", {var(local(0))});
  b.op("jump", {jmp(top)});
  b.bind(done);
  b.op("push_var", {var(local(0))});
  b.op("assign", {var(gl)});
  b.op("return");
  return b.finish();
}

void put16(std::vector<uint8_t>& img, size_t at, uint16_t v) {
  img[at] = static_cast<uint8_t>(v);
  img[at + 1] = static_cast<uint8_t>(v >> 8);
}

const EdgeCase kEdges[] = {
    {"as built", [](std::vector<uint8_t>&, uint16_t) {}, ERR_OK},
    {"jump_if_false target past the image",
     [](std::vector<uint8_t>& img, uint16_t loop) { put16(img, loop + 8, static_cast<uint16_t>(img.size())); },
     ERR_ILLEGAL_OPCODE},
    {"jump target past the image", [](std::vector<uint8_t>& img, uint16_t loop) { put16(img, loop + 21, 0xFFFF); },
     ERR_ILLEGAL_OPCODE},
    {"push_var of a local far above the top",
     [](std::vector<uint8_t>& img, uint16_t loop) { put16(img, loop + 1, 8999); }, kAnyCode},
    {"push_const past the image", [](std::vector<uint8_t>& img, uint16_t loop) { put16(img, loop + 4, 0xFFF0); },
     ERR_ILLEGAL_OPCODE},
    {"assign to a local far above the top",
     [](std::vector<uint8_t>& img, uint16_t loop) { put16(img, loop + 18, 8990); }, kAnyCode},
    {"the add takes the local itself",  // incr in place of the push_var
     [](std::vector<uint8_t>& img, uint16_t loop) { img[loop + 10] = 97; }, kAnyCode},
    {"the loop jumps back into its own operands",
     [](std::vector<uint8_t>& img, uint16_t loop) { put16(img, loop + 21, static_cast<uint16_t>(loop + 1)); },
     kAnyCode},
    {"the image ends inside the loop", [](std::vector<uint8_t>& img, uint16_t loop) { img.resize(loop + 15); },
     kAnyCode},
};

TEST_F(InlineLoop, DamagedCodeStopsAsTheHandlersStopIt) {
  Interp& in = interp_;
  for (const EdgeCase& c : kEdges) {
    LoopOutcome out[kModes];
    for (int k = 0; k < kModes; ++k) {
      reset();
      set_mode(in, k);
      uint32_t slots[kGlobals];
      for (uint32_t& s : slots) s = static_cast<uint32_t>(var_alloc_global(interp_));
      uint16_t proc = 0, loop = 0;
      std::vector<uint8_t> img = counting_loop(&proc, &loop, slots[0]);
      c.damage(img, loop);
      in.vm.steps_left = 10000;  // a damaged loop may never end
      out[k] = outcome_of(in, vm_call_image(in, img, proc, {}), slots);
    }
    for (int m = 1; m < kModes; ++m) EXPECT_EQ(out[0], out[m]) << c.what << ", mode " << m;
    if (c.rc != kAnyCode) {
      EXPECT_EQ(out[kDecoded].rc, c.rc) << c.what;
    }
    if (c.rc == ERR_OK) {
      EXPECT_EQ(out[kDecoded].values[0], "5") << c.what;
    }
  }
}

// Every budget from 1 to past the loop's end: the stop comes at the same
// instruction, with the same values, inline or not.
TEST_F(InlineLoop, BudgetStopsAtTheSameInstruction) {
  Interp& in = interp_;
  for (int64_t budget = 1; budget < 70; ++budget) {
    LoopOutcome out[kModes];
    for (int k = 0; k < kModes; ++k) {
      reset();
      set_mode(in, k);
      uint32_t slots[kGlobals];
      for (uint32_t& s : slots) s = static_cast<uint32_t>(var_alloc_global(interp_));
      uint16_t proc = 0, loop = 0;
      const std::vector<uint8_t> img = counting_loop(&proc, &loop, slots[0]);
      in.vm.steps_left = budget;
      out[k] = outcome_of(in, vm_call_image(in, img, proc, {}), slots);
    }
    for (int m = 1; m < kModes; ++m) EXPECT_EQ(out[0], out[m]) << "budget " << budget << ", mode " << m;
    // 2 + 5 * 9 + 4 + 3 instructions: the budget must outlast them.
    EXPECT_EQ(out[kDecoded].budget_spent, budget <= 54) << "budget " << budget;
  }
}

// The break key is polled as the procedure starts and at each backward
// jump, and a press stops the loop there, inline as without.
TEST_F(InlineLoop, BreakKeyPolledAtEveryBackwardJump) {
  Interp& in = interp_;
  for (int press = 0; press <= 7; ++press) {
    LoopOutcome out[kModes];
    for (int k = 0; k < kModes; ++k) {
      reset();
      set_mode(in, k);
      vmtest::on_break_poll = [press](int n) { return n == press ? 1 : 0; };
      uint32_t slots[kGlobals];
      for (uint32_t& s : slots) s = static_cast<uint32_t>(var_alloc_global(interp_));
      uint16_t proc = 0, loop = 0;
      const std::vector<uint8_t> img = counting_loop(&proc, &loop, slots[0]);
      out[k] = outcome_of(in, vm_call_image(in, img, proc, {}), slots);
    }
    for (int m = 1; m < kModes; ++m) EXPECT_EQ(out[0], out[m]) << "press " << press << ", mode " << m;
    const bool stops = press >= 1 && press <= 6;
    EXPECT_EQ(out[kDecoded].polls, stops ? press : 6) << "press " << press;
    EXPECT_EQ(out[kDecoded].rc == ERR_BREAK_KEY, stops) << "press " << press;
    EXPECT_EQ(out[kDecoded].values[0], stops ? "" : "5") << "press " << press;
  }
}

// A constant's number is remembered by its place; an image put where
// another was, with other bytes there, reads its own constants.
TEST_F(InlineLoop, ConstantsReadAfreshWhereAnImageChanged) {
  Interp& in = interp_;
  uint32_t g = static_cast<uint32_t>(var_alloc_global(interp_));
  ImageBuilder b;
  const uint16_t gl = b.global(static_cast<uint16_t>(g));
  const uint16_t proc = b.proc(0, 0, 0);
  b.op("push_const", {k("1234")});
  b.op("push_const", {k("1")});
  b.op("add");
  b.op("assign", {var(gl)});
  b.op("return");
  std::vector<uint8_t> img = b.finish();
  ASSERT_EQ(vm_call_image(in, img, proc, {}), ERR_OK);
  EXPECT_EQ(value(g), "1235");
  // The same buffer, the first constant's digits changed in place.
  const std::string_view text(reinterpret_cast<const char*>(img.data()), img.size());
  const size_t at = text.find("1234");
  ASSERT_NE(at, std::string_view::npos);
  img[at] = '9';
  ASSERT_EQ(vm_call_image(in, img, proc, {}), ERR_OK);
  EXPECT_EQ(value(g), "9235");
  img[at + 1] = 'x';  // now a text: "9x34" + "1" is an error
  EXPECT_NE(vm_call_image(in, img, proc, {}), ERR_OK);
  EXPECT_EQ(value(g), "9235");
}

// ---- decoded forms and changed code ---------------------------------------------

// Where the text of a constant lies in an image (its first byte).
size_t constant_text(const std::vector<uint8_t>& img, std::string_view text) {
  const size_t consts = img[MH_CONSTANTS] | img[MH_CONSTANTS + 1] << 8;
  for (size_t i = consts; i + 1 + text.size() <= img.size(); ++i)
    if (img[i] == text.size() && std::string_view(reinterpret_cast<const char*>(&img[i + 1]), text.size()) == text)
      return i + 1;
  ADD_FAILURE() << "no constant " << text;
  return 0;
}

// A change made in place to the counting loop (i = 0; while (i < 5)
// i = i + 1; g = i) after it ran from its decoded form, and the g it must
// then give (none: a budget stops it).
struct CodeChange {
  const char* what;
  void (*change)(std::vector<uint8_t>& image, uint16_t loop);
  const char* g;
};

const CodeChange kChanges[] = {
    {"the limit's constant", [](std::vector<uint8_t>& img, uint16_t) { img[constant_text(img, "5")] = '7'; }, "7"},
    {"the step's constant", [](std::vector<uint8_t>& img, uint16_t) { img[constant_text(img, "1")] = '2'; }, "6"},
    {"the comparison", [](std::vector<uint8_t>& img, uint16_t loop) { img[loop + 6] = opcode_slot("num_le").slot; },
     "6"},
    {"the branch's sense",
     [](std::vector<uint8_t>& img, uint16_t loop) { img[loop + 7] = opcode_slot("jump_if_true").slot; }, "0"},
    {"the branch's target (to the step: the loop never ends)",
     [](std::vector<uint8_t>& img, uint16_t loop) { put16(img, loop + 8, static_cast<uint16_t>(loop + 10)); }, ""},
    {"the operator, to one that runs its handler",
     [](std::vector<uint8_t>& img, uint16_t loop) { img[loop + 16] = opcode_slot("concat").slot; }, "011"},
    {"the assignment's local (the loop never ends)",
     [](std::vector<uint8_t>& img, uint16_t loop) { put16(img, loop + 18, bc::local(1)); }, ""},
};

// Decoded once, run from then on; changed in place, read again and run as
// it now is, the same as the handlers run it.
TEST_F(InlineLoop, ChangedCodeIsDecodedAgain) {
  Interp& in = interp_;
  for (const CodeChange& c : kChanges) {
    LoopOutcome out[kModes];
    for (int mode = 0; mode < kModes; ++mode) {
      reset();
      set_mode(in, mode);
      uint32_t slots[kGlobals];
      for (uint32_t& s : slots) s = static_cast<uint32_t>(var_alloc_global(interp_));
      uint16_t proc = 0, loop = 0;
      std::vector<uint8_t> img = counting_loop(&proc, &loop, slots[0]);
      vm_decoded_clear(in);  // the last case's image may have lain here
      const uint64_t before = vm_decodes(in);
      for (int run = 0; run < 3; ++run) ASSERT_EQ(vm_call_image(in, img, proc, {}), ERR_OK) << c.what;
      EXPECT_EQ(value(slots[0]), "5") << c.what;
      if (mode == kDecoded) {
        EXPECT_EQ(vm_decodes(in) - before, 1u) << c.what << ": decoded once, run three times";
      }
      c.change(img, loop);
      const uint64_t changed = vm_decodes(in);
      in.vm.steps_left = 500;
      out[mode] = outcome_of(in, vm_call_image(in, img, proc, {}), slots);
      if (mode == kDecoded) {
        EXPECT_EQ(vm_decodes(in) - changed, 1u) << c.what << ": read again";
      }
    }
    for (int m = 1; m < kModes; ++m) EXPECT_EQ(out[0], out[m]) << c.what << ", mode " << m;
    if (std::string_view(c.g).empty()) {
      EXPECT_TRUE(out[kDecoded].budget_spent) << c.what;
    } else {
      EXPECT_EQ(out[kDecoded].values[0], c.g) << c.what;
    }
  }
}

// One loop body of a shape the decoded form runs fused, in a loop of 12
// rounds counted by local 3, over locals 0-2 and two globals that start as
// given. Words: an opcode, or an operand: l0-l2 locals, g0 g1 globals, gx a
// link naming a slot past the globals, anything else a constant.
struct Shape {
  const char* what;
  const char* body;
  const char* starts[5];  // l0 l1 l2 g0 g1
};

const Shape kShapes[] = {
    {"i = 1 + i", "push_const 1 push_var l0 add assign l0", {"5", "0", "0", "0", "0"}},
    {"i = 1 + i past 16 digits", "push_const 1 push_var l0 add assign l0", {"9999999999999993", "0", "0", "0", "0"}},
    {"i = i - n, both locals", "push_var l0 push_var l1 sub assign l0", {"-9999999999999990", "2", "0", "0", "0"}},
    {"n - i swapped", "push_var l0 push_var l1 sub_swapped assign l2", {"7", "-9999999999999999", "0", "0", "0"}},
    {"i < n with a local n, as a test",
     "push_var l0 push_var l1 num_lt jump_if_false skip push_var l0 push_const 3 add assign l0 skip:",
     {"0", "20", "0", "0", "0"}},
    {"n > i, the limit first",
     "push_var l1 push_var l0 num_gt jump_if_true skip incr l2 skip: incr l0",
     {"0", "6", "0", "0", "0"}},
    {"a global counted up", "push_var g0 push_const 1 add assign g0", {"0", "0", "0", "9999999999999995", "0"}},
    {"a global from a local and a constant", "push_const 40 push_var l0 sub assign g1", {"3", "0", "0", "0", "1"}},
    {"two globals and a local",
     "push_var g0 push_var g1 add assign l0 push_var l0 push_var g1 num_ge assign g0",
     {"0", "0", "0", "2", "3"}},
    {"two statements",
     "push_var l0 push_const 1 add assign l0 push_var l1 push_const 2 add assign l1",
     {"0", "9999999999999980", "0", "0", "0"}},
    {"incr and decr of a global",
     "incr g0 decr g1 push_var g0 push_var g1 num_eq assign l0",
     {"0", "0", "0", "9999999999999990", "-9999999999999990"}},
    {"a decimal in a local", "push_var l0 push_const 1 add assign l0", {"0.5", "0", "0", "0", "0"}},
    {"a text in a global", "push_var g0 push_var l0 add assign l1", {"1", "0", "0", "abc", "0"}},
    {"a global whose link names no global", "push_var gx push_const 1 add assign l0", {"0", "0", "0", "0", "0"}},
    {"an assignment to a link that names no global",
     "push_var l0 push_const 1 add assign gx",
     {"0", "0", "0", "0", "0"}},
    {"a local pushed from above the top", "push_var l0 push_var l9 add assign l0", {"1", "0", "0", "0", "0"}},
};

std::vector<uint8_t> shape_program(const Shape& c, const uint32_t (&slots)[kGlobals], uint16_t* proc) {
  ImageBuilder b;
  const uint16_t g[kGlobals] = {b.global(static_cast<uint16_t>(slots[0])), b.global(static_cast<uint16_t>(slots[1]))};
  const uint16_t gx = b.global(static_cast<uint16_t>(kFirstStackNumber - 1));
  *proc = b.proc(4, 0, 0);
  auto variable = [&](const std::string& w) -> std::optional<uint16_t> {
    if (w.size() == 2 && w[0] == 'l') return local(w[1] - '0');
    if (w == "g0" || w == "g1") return g[w[1] - '0'];
    if (w == "gx") return gx;
    return std::nullopt;
  };
  const uint16_t starts[5] = {local(0), local(1), local(2), g[0], g[1]};
  for (int i = 0; i < 5; ++i) {
    b.op("push_const", {k(c.starts[i])});
    b.op("assign", {var(starts[i])});
  }
  const Label top = b.new_label(), done = b.new_label(), skip = b.new_label();
  b.op("push_const", {k("0")});
  b.op("assign", {var(local(3))});
  b.bind(top);
  b.op("push_var", {var(local(3))});
  b.op("push_const", {k("12")});
  b.op("num_lt");
  b.op("jump_if_false", {jmp(done)});
  std::istringstream words(c.body);
  for (std::string w; words >> w;) {
    if (w == "skip:") {
      b.bind(skip);
    } else if (w == "jump_if_false" || w == "jump_if_true") {
      std::string target;  // always "skip"
      words >> target;
      b.op(w, {jmp(skip)});
    } else if (w == "push_var" || w == "assign" || w == "incr" || w == "decr") {
      std::string x;
      words >> x;
      b.op(w, {var(*variable(x))});
    } else if (w == "push_const") {
      words >> w;
      b.op("push_const", {k(w)});
    } else {
      b.op(w);
    }
  }
  b.op("incr", {var(local(3))});
  b.op("jump", {jmp(top)});
  b.bind(done);
  b.op("return");
  return b.finish();
}

// Every shape the decoded form runs in one step, with locals and globals in
// any order, at the edge of the 16 digits, with values that are no
// integers and variables the handlers refuse: the same values, errors,
// polls and heap as the handlers alone, whatever the budget.
TEST_F(InlineLoop, EveryFusedShapeSeesWhatTheHandlersSee) {
  Interp& in = interp_;
  for (const Shape& c : kShapes) {
    for (int64_t budget : {int64_t{1000000}, int64_t{23}, int64_t{40}, int64_t{61}}) {
      LoopOutcome out[kModes];
      for (int k = 0; k < kModes; ++k) {
        reset();
        set_mode(in, k);
        uint32_t slots[kGlobals];
        for (uint32_t& s : slots) s = static_cast<uint32_t>(var_alloc_global(interp_));
        uint16_t proc = 0;
        const std::vector<uint8_t> img = shape_program(c, slots, &proc);
        in.vm.steps_left = budget;
        out[k] = outcome_of(in, vm_call_image(in, img, proc, {}), slots);
      }
      for (int m = 1; m < kModes; ++m) EXPECT_EQ(out[0], out[m]) << c.what << ", budget " << budget << ", mode " << m;
      EXPECT_EQ(out[kHandlers].check, "") << c.what;
    }
  }
}

// ---- loop forms and calls ------------------------------------------------------

// A module from a listing. "proc NAME LOCALS PARAMS MASK" starts a
// procedure, "NAME:" binds a label, any other line is one instruction: its
// mnemonic, then operands: lN a local, aN an argument, gN a global, @NAME a
// label, =NAME a procedure of the module (call_link's link), a plain number
// call_link's argument count, #TEXT a constant. {S} and {N} in the text are
// replaced first. The first procedure is the one run.
struct Listing {
  std::vector<uint8_t> image;
  uint16_t first = 0;
};

Listing assemble(std::string text, const uint32_t (&slots)[kGlobals], const std::string& s, const std::string& n) {
  for (auto [from, to] : {std::pair<std::string, std::string>{"{S}", s}, {"{N}", n}})
    for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
  // Twice: the first pass finds where the procedures start.
  std::map<std::string, uint16_t> procs;
  Listing out;
  for (int pass = 0; pass < 2; ++pass) {
    ImageBuilder b;
    const uint16_t g[kGlobals] = {b.global(static_cast<uint16_t>(slots[0])), b.global(static_cast<uint16_t>(slots[1]))};
    std::map<std::string, uint16_t> links;
    std::map<std::string, Label> labels;
    auto label = [&](const std::string& name) {
      auto it = labels.find(name);
      return it != labels.end() ? it->second : labels[name] = b.new_label();
    };
    bool first = true;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string m;
      if (!(words >> m)) continue;
      if (m == "proc") {
        std::string name;
        int locals = 0, params = 0, mask = 0;
        words >> name >> locals >> params >> mask;
        const uint16_t at =
            b.proc(static_cast<uint8_t>(locals), static_cast<uint8_t>(params), static_cast<uint16_t>(mask));
        procs[name] = at;
        if (first) out.first = at;
        first = false;
        labels.clear();
        continue;
      }
      if (m.back() == ':') {
        b.bind(label(m.substr(0, m.size() - 1)));
        continue;
      }
      std::vector<Opnd> ops;
      for (std::string w; words >> w;) {
        if (w[0] == '#') {
          ops.push_back(k(w.substr(1)));
        } else if (w[0] == '@') {
          ops.push_back(jmp(label(w.substr(1))));
        } else if (w[0] == '=') {
          const std::string name = w.substr(1);
          if (!links.count(name)) links[name] = b.private_proc(procs.count(name) ? procs[name] : 0);
          ops.push_back(lnk(links[name]));
        } else if (w[0] == 'l' || w[0] == 'a' || w[0] == 'g') {
          const int i = std::stoi(w.substr(1));
          ops.push_back(var(w[0] == 'l' ? local(i) : w[0] == 'a' ? arg(i) : g[i]));
        } else {
          ops.push_back(cnt(std::stoi(w)));
        }
      }
      b.op(m, ops);
    }
    out.image = b.finish();
  }
  return out;
}

// A loop form: a listing that counts from {S} while below {N} and leaves
// its counter in g0.
struct LoopForm {
  const char* what;
  const char* listing;
};

const LoopForm kForms[] = {
    {"i = i + 1, i < N", R"(
proc main 1 0 0
  push_const #{S}
  assign l0
top:
  push_var l0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_var l0
  push_const #1
  add
  assign l0
  jump @top
done:
  push_var l0
  assign g0
  return
)"},
    {"i = 1 + i", R"(
proc main 1 0 0
  push_const #{S}
  assign l0
top:
  push_var l0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_const #1
  push_var l0
  add
  assign l0
  jump @top
done:
  push_var l0
  assign g0
  return
)"},
    {"i < n, n a local", R"(
proc main 2 0 0
  push_const #{N}
  assign l1
  push_const #{S}
  assign l0
top:
  push_var l0
  push_var l1
  num_lt
  jump_if_false @done
  push_var l0
  push_const #1
  add
  assign l0
  jump @top
done:
  push_var l0
  assign g0
  return
)"},
    {"two statements", R"(
proc main 2 0 0
  push_const #{S}
  assign l0
  push_const #0
  assign l1
top:
  push_var l0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_var l0
  push_const #1
  add
  assign l0
  push_var l1
  push_const #2
  add
  assign l1
  jump @top
done:
  push_var l0
  assign g0
  push_var l1
  assign g1
  return
)"},
    {"i a global", R"(
proc main 0 0 0
  push_const #{S}
  assign g0
top:
  push_var g0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_var g0
  push_const #1
  add
  assign g0
  jump @top
done:
  return
)"},
    {"the limit first, n > i", R"(
proc main 2 0 0
  push_const #{N}
  assign l1
  push_const #{S}
  assign l0
top:
  push_var l1
  push_var l0
  num_gt
  jump_if_false @done
  push_var l0
  push_const #1
  add
  assign l0
  jump @top
done:
  push_var l0
  assign g0
  return
)"},
    {"incr and a second statement", R"(
proc main 2 0 0
  push_const #{S}
  assign l0
  push_const #0
  assign l1
top:
  push_var l0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_var l1
  push_const #2
  add
  assign l1
  incr l0
  jump @top
done:
  push_var l0
  assign g0
  push_var l1
  assign g1
  return
)"},
    {"if (a <= b) a = a + 1; else b = b + 1; then i = i + 1", R"(
proc main 3 0 0
  push_const #{S}
  assign l0
  push_const #{S}
  assign l1
  push_const #{S}
  assign l2
top:
  push_var l0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_var l1
  push_var l2
  num_le
  jump_if_false @else
  push_var l1
  push_const #1
  add
  assign l1
  jump @next
else:
  push_var l2
  push_const #1
  add
  assign l2
next:
  push_var l0
  push_const #1
  add
  assign l0
  jump @top
done:
  push_var l0
  assign g0
  push_var l1
  assign g1
  return
)"},
    {"if (g1 < b) g1 = g1 + 3; else b = 5 + b, a global; then incr i", R"(
proc main 2 0 0
  push_const #{S}
  assign l0
  push_const #{S}
  assign l1
  push_const #{S}
  assign g1
top:
  push_var l0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_var g1
  push_var l1
  num_lt
  jump_if_false @else
  push_var g1
  push_const #3
  add
  assign g1
  jump @next
else:
  push_const #5
  push_var l1
  add
  assign l1
next:
  incr l0
  jump @top
done:
  push_var l0
  assign g0
  return
)"},
    {"if (a < i) a = i - a, with no else; then i = i + 1 and decr b", R"(
proc main 3 0 0
  push_const #{S}
  assign l0
  push_const #{S}
  assign l1
  push_const #0
  assign l2
top:
  push_var l0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_var l1
  push_var l0
  num_lt
  jump_if_false @next
  push_var l0
  push_var l1
  sub
  assign l1
next:
  push_var l0
  push_const #1
  add
  assign l0
  decr l2
  jump @top
done:
  push_var l0
  assign g0
  push_var l2
  assign g1
  return
)"},
    {"j = 5 + j beside i = i + 1, j past the block of the second temporary, not the first's", R"(
proc main 2 0 0
  push_const #longer
  pop
  push_const #longer
  assign l1
  push_const #9990
  assign l1
  push_const #{S}
  assign l0
top:
  push_var l0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_var l0
  push_const #1
  add
  assign l0
  push_const #5
  push_var l1
  add
  assign l1
  jump @top
done:
  push_var l0
  assign g0
  push_var l1
  assign g1
  return
)"},
    {"i = i + one()", R"(
proc main 1 0 0
  push_const #{S}
  assign l0
top:
  push_var l0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_var l0
  call_link 0 =one
  add
  assign l0
  jump @top
done:
  push_var l0
  assign g0
  return
proc one 0 0 0
  push_const #1
  return_value
)"},
    {"i = i + k(i), a constant callee with locals and an extra argument", R"(
proc main 1 0 0
  push_const #{S}
  assign l0
top:
  push_var l0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_var l0
  push_var l0
  call_link 1 =k
  add
  assign l0
  jump @top
done:
  push_var l0
  assign g0
  return
proc k 2 0 0
  push_const #1
  return_value
)"},
    {"i = plus(1, i), a leaf with two arguments", R"(
proc main 1 0 0
  push_const #{S}
  assign l0
top:
  push_var l0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_const #1
  push_var l0
  call_link 2 =plus
  assign l0
  jump @top
done:
  push_var l0
  assign g0
  return
proc plus 1 2 3
  push_var a0
  push_var a1
  add
  assign l0
  push_var l0
  return_value
)"},
    {"i = id(i + 1), a leaf that returns its argument", R"(
proc main 1 0 0
  push_const #{S}
  assign l0
top:
  push_var l0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_var l0
  push_const #1
  add
  call_link 1 =id
  assign l0
  jump @top
done:
  push_var l0
  assign g0
  return
proc id 0 1 1
  push_var a0
  return_value
)"},
    {"i = inc(&i), a leaf reading its argument by reference", R"(
proc main 1 0 0
  push_const #{S}
  assign l0
top:
  push_var l0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_ref l0
  call_link 1 =inc
  assign l0
  jump @top
done:
  push_var l0
  assign g0
  return
proc inc 1 1 0
  push_var a0
  push_const #1
  add
  assign l0
  push_var l0
  return_value
)"},
    {"i = inc(i), by value", R"(
proc main 1 0 0
  push_const #{S}
  assign l0
top:
  push_var l0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_var l0
  call_link 1 =inc
  assign l0
  jump @top
done:
  push_var l0
  assign g0
  return
proc inc 1 1 1
  push_var a0
  push_const #1
  add
  assign l0
  push_var l0
  return_value
)"},
    {"g0 = addg(1), a constant argument and a callee reading the global it gives back", R"(
proc main 0 0 0
  push_const #{S}
  assign g0
top:
  push_var g0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_const #1
  call_link 1 =addg
  assign g0
  jump @top
done:
  return
proc addg 1 1 1
  push_var g0
  push_var a0
  add
  assign l0
  push_var l0
  return_value
)"},
    {"i = inc2(i), its second local, texts left in the slots above the top", R"(
proc main 1 0 0
  push_const #some-longer-text
  push_const #more-text
  push_const #the-third-text
  push_const #a-fourth-text
  push_const #the-fifth-one
  pop
  pop
  pop
  pop
  pop
  push_const #{S}
  assign l0
top:
  push_var l0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_var l0
  call_link 1 =inc2
  assign l0
  jump @top
done:
  push_var l0
  assign g0
  return
proc inc2 2 1 1
  push_var a0
  push_const #1
  add
  assign l1
  push_var l1
  return_value
)"},
    {"a global the callee counts", R"(
proc main 0 0 0
  push_const #{S}
  assign g0
top:
  push_var g0
  push_const #{N}
  num_lt
  jump_if_false @done
  call_link 0 =bump
  jump @top
done:
  return
proc bump 0 0 0
  push_var g0
  push_const #1
  add
  assign g0
  return
)"},
    {"add1(&i), by reference", R"(
proc main 1 0 0
  push_const #{S}
  assign l0
top:
  push_var l0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_ref l0
  call_link 1 =add1
  jump @top
done:
  push_var l0
  assign g0
  return
proc add1 0 1 0
  push_var a0
  push_const #1
  add
  assign a0
  return
)"},
    {"a callee with a loop of its own", R"(
proc main 2 0 0
  push_const #{S}
  assign l0
  push_const #0
  assign l1
top:
  push_var l0
  push_const #{N}
  num_lt
  jump_if_false @done
  push_var l1
  push_const #3
  call_link 1 =steps
  add
  assign l1
  incr l0
  jump @top
done:
  push_var l0
  assign g0
  push_var l1
  assign g1
  return
proc steps 2 1 1
  push_const #0
  assign l0
  push_const #0
  assign l1
s_top:
  push_var l1
  push_var a0
  num_lt
  jump_if_false @s_done
  push_var l0
  push_var l1
  add
  assign l0
  incr l1
  jump @s_top
s_done:
  push_var l0
  return_value
)"},
};

// Start and limit: the same counts; past what the blocks of 4 and 8 digits
// hold; past the 32-bit limits, up and down;
// past the 16 digits a number form keeps; a decimal; a text.
const std::pair<const char*, const char*> kRanges[] = {
    {"0", "40"},
    {"9990", "10003"},
    {"99999990", "100000003"},
    {"2147483640", "2147483650"},
    {"-2147483655", "-2147483645"},
    {"9999999999999990", "10000000000000003"},
    {"0.5", "9"},
    {"abc", "3"},
};

// Every loop form over every range, with the budget running out anywhere
// and the break key pressed at some poll: the handlers, the inline steps
// and the decoded form leave the same values, errors, polls and heap; and
// a count that runs to its end ends at the limit.
TEST_F(InlineLoop, LoopFormsAndCallsSeeWhatTheHandlersSee) {
  Interp& in = interp_;
  for (const LoopForm& f : kForms) {
    for (const auto& [start, limit] : kRanges) {
      for (const int64_t budget : {int64_t{1000000}, int64_t{30}, int64_t{77}, int64_t{200}}) {
        for (const int press : {0, 1, 6}) {
          LoopOutcome out[kModes];
          for (int mode = 0; mode < kModes; ++mode) {
            reset();
            set_mode(in, mode);
            uint32_t slots[kGlobals];
            for (uint32_t& s : slots) s = static_cast<uint32_t>(var_alloc_global(interp_));
            const Listing l = assemble(f.listing, slots, start, limit);
            vmtest::on_break_poll = [press](int n) { return n == press ? 1 : 0; };
            in.vm.steps_left = budget;
            out[mode] = outcome_of(in, vm_call_image(in, l.image, l.first, {}), slots);
          }
          const std::string at = std::string(f.what) + " from " + start + " to " + limit + ", budget " +
                                 std::to_string(budget) + ", press " + std::to_string(press);
          for (int m = 1; m < kModes; ++m) EXPECT_EQ(out[0], out[m]) << at << ", mode " << m;
          EXPECT_EQ(out[kHandlers].check, "") << at;
          const bool counts = budget == 1000000 && press == 0 && std::string_view(start) != "abc";
          if (counts) {
            EXPECT_EQ(out[kDecoded].rc, ERR_OK) << at;
            EXPECT_EQ(out[kDecoded].values[0], std::string_view(start) == "0.5" ? "9.5" : limit) << at;
          }
          if (press == 1) {
            EXPECT_EQ(out[kDecoded].rc, ERR_BREAK_KEY) << at;
          }
        }
      }
    }
  }
}

// Calls the fast path must leave to the handler or get exactly right:
// what each gives in g0 and g1, and its result.
struct CallCase {
  const char* what;
  const char* listing;
  ErrorCode rc;
  const char* g0;
  const char* g1;
};

const CallCase kCalls[] = {
    {"too few arguments", R"(
proc main 0 0 0
  call_link 0 =inc
  assign g0
  return
proc inc 0 1 1
  push_var a0
  return_value
)",
     ERR_PROCEDURE_NEEDS_ARGUMENTS, "", ""},
    {"a value for a reference parameter", R"(
proc main 0 0 0
  push_const #5
  call_link 1 =add1
  return
proc add1 0 1 0
  return
)",
     ERR_INVALID_CALL_BY_REFERENCE, "", ""},
    {"a reference for a value parameter is copied", R"(
proc main 0 0 0
  push_const #5
  assign g0
  push_ref g0
  call_link 1 =inc
  assign g1
  return
proc inc 0 1 1
  push_var a0
  push_const #1
  add
  assign a0
  push_var a0
  return_value
)",
     ERR_OK, "5", "6"},
    {"an extra argument given as a reference is copied", R"(
proc main 0 0 0
  push_const #5
  assign g0
  push_ref g0
  call_link 1 =set
  assign g1
  return
proc set 0 0 0
  push_const #9
  return_value
)",
     ERR_OK, "5", "9"},
    {"recursion to the frame limit", R"(
proc main 0 0 0
  push_const #0
  assign g0
  call_link 0 =deep
  return
proc deep 0 0 0
  incr g0
  call_link 0 =deep
  return
)",
     ERR_RECURSION_TOO_DEEP, "1698", ""},
    {"a local where a reference lay starts empty", R"(
proc main 0 0 0
  push_const #x
  assign g1
  push_ref g0
  call_link 1 =take
  call_link 0 =peek
  return
proc take 0 1 0
  return
proc peek 1 0 0
  push_var l0
  assign g1
  return
)",
     ERR_OK, "", ""},
    {"a local where a value lay keeps it", R"(
proc main 0 0 0
  push_const #seven
  pop
  call_link 0 =peek
  return
proc peek 1 0 0
  push_var l0
  assign g1
  return
)",
     ERR_OK, "", "seven"},
    {"return_value with nothing to return", R"(
proc main 0 0 0
  call_link 0 =bad
  assign g0
  return
proc bad 0 0 0
  return_value
)",
     ERR_ILLEGAL_OPCODE, "", ""},
    {"a return inside a catch block", R"(
proc main 0 0 0
  call_link 0 =inner
  assign g0
  return
proc inner 0 0 0
  catch_begin
  push_const #v
  return_value
)",
     ERR_OK, "v", ""},
    {"a callee that runs a handler", R"(
proc main 1 0 0
  push_const #0
  assign l0
top:
  push_var l0
  push_const #5
  num_lt
  jump_if_false @done
  push_var g1
  push_const #x
  call_link 2 =cat
  assign g1
  incr l0
  jump @top
done:
  return
proc cat 0 2 3
  push_var a0
  push_var a1
  concat
  return_value
)",
     ERR_OK, "", "xxxxx"},
    {"a constant callee inside a catch block", R"(
proc main 1 0 0
  catch_begin
  push_const #0
  assign l0
top:
  push_var l0
  push_const #3
  num_lt
  jump_if_false @done
  push_var l0
  call_link 0 =one
  add
  assign l0
  jump @top
done:
  push_var l0
  assign g0
  catch_end
  return
proc one 0 0 0
  push_const #1
  return_value
)",
     ERR_OK, "3", ""},
    {"a constant callee at the frame limit", R"(
proc main 0 0 0
  push_const #0
  assign g0
  call_link 0 =deep
  return
proc deep 0 0 0
  incr g0
  call_link 0 =one
  assign g1
  call_link 0 =deep
  return
proc one 0 0 0
  push_const #1
  return_value
)",
     ERR_RECURSION_TOO_DEEP, "1698", "1"},
    {"a constant callee whose result lands on a text", R"(
proc main 1 0 0
  push_const #some-longer-text
  push_const #more-text
  push_const #the-third-text
  pop
  pop
  pop
  push_const #0
  assign l0
top:
  push_var l0
  push_const #3
  num_lt
  jump_if_false @done
  push_const #0
  push_var l0
  call_link 0 =one
  add
  add
  assign l0
  jump @top
done:
  push_var l0
  assign g0
  return
proc one 0 0 0
  push_const #1
  return_value
)",
     ERR_OK, "3", ""},
    {"a call through two levels", R"(
proc main 1 0 0
  push_const #0
  assign l0
top:
  push_var l0
  push_const #4
  num_lt
  jump_if_false @done
  call_link 0 =outer
  push_var l0
  add
  assign g0
  incr l0
  jump @top
done:
  return
proc outer 0 0 0
  call_link 0 =one
  call_link 0 =one
  add
  return_value
proc one 0 0 0
  push_const #1
  return_value
)",
     ERR_OK, "5", ""},
};

TEST_F(InlineLoop, CallsFailAndSucceedAsWithTheHandlers) {
  Interp& in = interp_;
  for (const CallCase& c : kCalls) {
    for (const int64_t budget : {int64_t{1000000}, int64_t{7}, int64_t{20}}) {
      LoopOutcome out[kModes];
      for (int mode = 0; mode < kModes; ++mode) {
        reset();
        set_mode(in, mode);
        uint32_t slots[kGlobals];
        for (uint32_t& s : slots) s = static_cast<uint32_t>(var_alloc_global(interp_));
        const Listing l = assemble(c.listing, slots, "", "");
        in.vm.steps_left = budget;
        out[mode] = outcome_of(in, vm_call_image(in, l.image, l.first, {}), slots);
      }
      for (int m = 1; m < kModes; ++m) EXPECT_EQ(out[0], out[m]) << c.what << ", budget " << budget << ", mode " << m;
      if (budget == 1000000) {
        EXPECT_EQ(out[kDecoded].rc, c.rc) << c.what;
        EXPECT_EQ(out[kDecoded].values[0], c.g0) << c.what;
        EXPECT_EQ(out[kDecoded].values[1], c.g1) << c.what;
      }
    }
  }
}

// A leaf callee (a push and return_value, or first an operator into a
// local) runs with no frame of its own once its form is known, and a loop
// `v = f(x)` round after round with its slots checked once: with the
// budget ending at each instruction of the first rounds and the break key
// pressed at each of their polls, the handlers, the inline steps and the
// decoded form leave the same.
TEST_F(InlineLoop, LeafCalleesStopWhereTheHandlersStop) {
  Interp& in = interp_;
  for (const std::string_view name :
       {"i = i + one()", "i = i + k(i), a constant callee with locals and an extra argument", "i = inc(i), by value",
        "i = plus(1, i), a leaf with two arguments", "i = id(i + 1), a leaf that returns its argument",
        "i = inc(&i), a leaf reading its argument by reference",
        "g0 = addg(1), a constant argument and a callee reading the global it gives back",
        "i = inc2(i), its second local, texts left in the slots above the top"}) {
    const auto f =
        std::find_if(std::begin(kForms), std::end(kForms), [&](const LoopForm& x) { return x.what == name; });
    ASSERT_NE(f, std::end(kForms)) << name;
    std::vector<int64_t> budgets{1000000};
    for (int64_t b = 1; b <= 70; ++b) budgets.push_back(b);
    for (const int64_t budget : budgets) {
      for (const int press : {0, 1, 2, 3, 4, 5, 7}) {
        LoopOutcome out[kModes];
        for (int mode = 0; mode < kModes; ++mode) {
          reset();
          set_mode(in, mode);
          uint32_t slots[kGlobals];
          for (uint32_t& s : slots) s = static_cast<uint32_t>(var_alloc_global(interp_));
          const Listing l = assemble(f->listing, slots, "0", "6");
          vmtest::on_break_poll = [press](int n) { return n == press ? 1 : 0; };
          in.vm.steps_left = budget;
          out[mode] = outcome_of(in, vm_call_image(in, l.image, l.first, {}), slots);
        }
        const std::string at =
            std::string(name) + ", budget " + std::to_string(budget) + ", press " + std::to_string(press);
        for (int m = 1; m < kModes; ++m) EXPECT_EQ(out[0], out[m]) << at << ", mode " << m;
        if (budget == 1000000) {
          EXPECT_EQ(out[kDecoded].rc, press == 0 ? ERR_OK : ERR_BREAK_KEY) << at;
          if (press == 0) {
            EXPECT_EQ(out[kDecoded].values[0], "6") << at;
          }
        }
      }
    }
  }
}

// A callee changed in place after its caller ran it from the decoded form:
// the next run calls it as it now is.
TEST_F(InlineLoop, AChangedCalleeIsReadAgain) {
  Interp& in = interp_;
  const char* const kCaller = R"(
proc main 1 0 0
  push_const #0
  assign l0
  push_const #0
  assign g0
top:
  push_var l0
  push_const #5
  num_lt
  jump_if_false @done
  push_var g0
  call_link 0 =step
  add
  assign g0
  incr l0
  jump @top
done:
  return
proc step 0 0 0
  push_const #3
  return_value
)";
  for (const int mode : {int{kHandlers}, int{kDecoded}}) {
    reset();
    set_mode(in, mode);
    uint32_t slots[kGlobals];
    for (uint32_t& s : slots) s = static_cast<uint32_t>(var_alloc_global(interp_));
    Listing l = assemble(kCaller, slots, "", "");
    vm_decoded_clear(in);
    const uint64_t before = vm_decodes(in);
    for (int run = 0; run < 3; ++run) ASSERT_EQ(vm_call_image(in, l.image, l.first, {}), ERR_OK);
    EXPECT_EQ(value(slots[0]), "15");
    if (mode == kDecoded) {
      EXPECT_EQ(vm_decodes(in) - before, 2u) << "the caller and the callee, each once";
    }
    l.image[constant_text(l.image, "3")] = '4';
    const uint64_t changed = vm_decodes(in);
    ASSERT_EQ(vm_call_image(in, l.image, l.first, {}), ERR_OK);
    EXPECT_EQ(value(slots[0]), "20") << "mode " << mode;
    if (mode == kDecoded) {
      EXPECT_EQ(vm_decodes(in) - changed, 1u) << "the callee read again, the caller not";
    }
  }
}

// A break poll that runs other code and changes the loop's variables (the
// running frame's first local and g0) to a value from the table, or
// compacts the heap: the decoded form reads its operands again after every
// such poll, and leaves what the handlers leave.
TEST_F(InlineLoop, APollThatChangesTheLoopsVariablesIsSeen) {
  Interp& in = interp_;
  const char* const kValues[] = {"7", "-3", "2.5", "abc", "123456789012345", "", nullptr};
  for (const LoopForm& f : kForms) {
    for (const char* value : kValues) {
      for (const int at : {1, 2, 5, 9}) {
        LoopOutcome out[kModes];
        for (int mode = 0; mode < kModes; ++mode) {
          reset();
          set_mode(in, mode);
          uint32_t slots[kGlobals];
          for (uint32_t& s : slots) s = static_cast<uint32_t>(var_alloc_global(interp_));
          const Listing l = assemble(f.listing, slots, "0", "40");
          uitest::source_runs_code = true;
          const uint32_t g0 = slots[0];
          vmtest::on_break_poll = [at, value, g0](int n) {
            Interp& in = interp_current();
            if (n != at) return 0;
            if (value == nullptr) {
              var_compact(in);
              return 0;
            }
            const int32_t len = static_cast<int32_t>(std::string_view(value).size());
            if (in.vm.regs.local_count > 0)
              var_assign_bytes_at(in, in.vars.local_base + in.vm.regs.locals_base, value, len);
            var_assign_bytes(in, g0, value, len);
            return 0;
          };
          out[mode] = outcome_of(in, vm_call_image(in, l.image, l.first, {}), slots);
        }
        const std::string what = std::string(f.what) + ", poll " + std::to_string(at) + " sets " +
                                 (value ? "\"" + std::string(value) + "\"" : std::string("nothing, compacts"));
        for (int m = 1; m < kModes; ++m) EXPECT_EQ(out[0], out[m]) << what << ", mode " << m;
        EXPECT_EQ(out[kHandlers].check, "") << what;
      }
    }
  }
}

// ---- an operator on a call's value ---------------------------------------------

// Loops `v = x op f()`, f a leaf the decoded form runs round after round
// without a frame: what each leaves in g0 with a full budget and no key.
struct OperandCall {
  const char* what;
  const char* listing;
  int64_t budget;  // enough for the loop's end, or where it ends one with none
  ErrorCode rc;
  const char* g0;  // null: not checked
};

const OperandCall kOperandCalls[] = {
    {"g0 = g0 + same(), same returning g0: doubled past the 16 digits a number form keeps", R"(
proc main 0 0 0
  push_const #1
  assign g0
top:
  push_var g0
  push_const #9999999999999999
  num_lt
  jump_if_false @done
  push_var g0
  call_link 0 =same
  add
  assign g0
  jump @top
done:
  return
proc same 0 0 0
  push_var g0
  return_value
)",
     20000, ERR_OK, "18014398509481984"},
    {"g0 = g0 + same() with no end: past the 16 digits the callee reads no number form", R"(
proc main 0 0 0
  push_const #1
  assign g0
top:
  push_var g0
  push_const #0
  num_gt
  jump_if_false @done
  push_var g0
  call_link 0 =same
  add
  assign g0
  jump @top
done:
  return
proc same 0 0 0
  push_var g0
  return_value
)",
     20000, ERR_ILLEGAL_OPCODE, nullptr},
    {"i = i - neg(), neg an operator into a local of its own", R"(
proc main 1 0 0
  push_const #0
  assign l0
top:
  push_var l0
  push_const #40
  num_lt
  jump_if_false @done
  push_var l0
  call_link 0 =neg
  sub
  assign l0
  jump @top
done:
  push_var l0
  assign g0
  return
proc neg 1 0 0
  push_const #0
  push_const #1
  sub
  assign l0
  push_var l0
  return_value
)",
     20000, ERR_OK, "40"},
    {"g0 = top() - g0, swapped", R"(
proc main 0 0 0
  push_const #0
  assign g0
top:
  push_var g0
  push_const #40
  num_lt
  jump_if_false @done
  push_var g0
  call_link 0 =top
  sub_swapped
  assign g0
  jump @top
done:
  return
proc top 0 0 0
  push_const #41
  return_value
)",
     20000, ERR_OK, "41"},
    {"g0 = g0 + one() past the block of the temporary the sum goes to, not the variable's", R"(
proc main 0 0 0
  push_const #some-longer-text
  assign g0
  push_const #some-longer-text
  push_const #x
  pop
  pop
  push_const #9997
  assign g0
  call_link 0 =run
  return
proc run 1 0 0
top:
  push_var g0
  push_const #10003
  num_lt
  jump_if_false @done
  push_var g0
  call_link 0 =one
  add
  assign g0
  jump @top
done:
  return
proc one 0 0 0
  push_const #1
  return_value
)",
     20000, ERR_OK, "10003"},
    {"g1 = g0 < lim(), a comparison, the loop ended by the budget", R"(
proc main 0 0 0
  push_const #0
  assign g0
top:
  push_var g0
  push_const #40
  num_lt
  jump_if_false @done
  push_var g0
  call_link 0 =lim
  num_lt
  assign g1
  jump @top
done:
  return
proc lim 0 0 0
  push_const #3
  return_value
)",
     20000, ERR_ILLEGAL_OPCODE, "0"},
    {"i = i + plusg(), the callee's global a text its add refuses", R"(
proc main 1 0 0
  push_const #abc
  assign g1
  push_const #0
  assign l0
top:
  push_var l0
  push_const #40
  num_lt
  jump_if_false @done
  push_var l0
  call_link 0 =plusg
  add
  assign l0
  jump @top
done:
  push_var l0
  assign g0
  return
proc plusg 1 0 0
  push_var g1
  push_const #1
  add
  assign l0
  push_var l0
  return_value
)",
     20000, ERR_INVALID_NUMBER_ARGUMENT, ""},
    {"g1 = g1 + grow(), grow returning g1 + 1: the callee's global past the 16 digits mid-loop", R"(
proc main 1 0 0
  push_const #1
  assign g1
  push_const #0
  assign l0
top:
  push_var l0
  push_const #1
  num_lt
  jump_if_false @done
  push_var g1
  call_link 0 =grow
  add
  assign g1
  jump @top
done:
  return
proc grow 1 0 0
  push_var g1
  push_const #1
  add
  assign l0
  push_var l0
  return_value
)",
     20000, ERR_ILLEGAL_OPCODE, ""},
    {"the loop in a procedure at the frame limit", R"(
proc main 0 0 0
  push_const #0
  assign g0
  call_link 0 =deep
  return
proc deep 1 0 0
  incr g0
  push_const #0
  assign l0
top:
  push_var l0
  push_const #3
  num_lt
  jump_if_false @done
  push_var l0
  call_link 0 =one
  add
  assign l0
  jump @top
done:
  call_link 0 =deep
  return
proc one 0 0 0
  push_const #1
  return_value
)",
     300000, ERR_RECURSION_TOO_DEEP, "1698"},
};

// Each loop with the budget ending at every instruction of its first
// rounds and the break key pressed at each of its first polls: the
// handlers, the inline steps and the decoded form leave the same values,
// errors, polls and heap, where a value leaves the 16 digits mid-loop, the
// callee reads a text, or the call meets the frame limit.
TEST_F(InlineLoop, AnOperatorOnACallsValueStopsWhereTheHandlersStop) {
  Interp& in = interp_;
  for (const OperandCall& c : kOperandCalls) {
    std::vector<int64_t> budgets{c.budget};
    for (int64_t b = 1; b <= 60; ++b) budgets.push_back(b);
    budgets.push_back(1000);
    for (const int64_t budget : budgets) {
      for (const int press : {0, 1, 2, 3, 4, 7}) {
        if (press != 0 && budget != c.budget) continue;
        LoopOutcome out[kModes];
        for (int mode = 0; mode < kModes; ++mode) {
          reset();
          set_mode(in, mode);
          uint32_t slots[kGlobals];
          for (uint32_t& s : slots) s = static_cast<uint32_t>(var_alloc_global(interp_));
          const Listing l = assemble(c.listing, slots, "", "");
          vmtest::on_break_poll = [press](int n) { return n == press ? 1 : 0; };
          in.vm.steps_left = budget;
          out[mode] = outcome_of(in, vm_call_image(in, l.image, l.first, {}), slots);
        }
        const std::string at =
            std::string(c.what) + ", budget " + std::to_string(budget) + ", press " + std::to_string(press);
        for (int m = 1; m < kModes; ++m) EXPECT_EQ(out[0], out[m]) << at << ", mode " << m;
        EXPECT_EQ(out[kHandlers].check, "") << at;
        if (budget == c.budget && press == 0) {
          EXPECT_EQ(out[kDecoded].rc, c.rc) << at;
          if (c.g0) {
            EXPECT_EQ(out[kDecoded].values[0], c.g0) << at;
          }
        }
      }
    }
  }
}

// ---- calls by name ---------------------------------------------------------------

// g0 = g0 + step() and i = inc(i), 30 times, step and inc called by their
// names as the editor's macros call them; inc in the same module or in
// another one. step2 is what a poll may point the name "step" at.
const char kByNameMain[] = R"(
global g0 = "0"
global g1 = "0"
proc main()
  var i
  push_const "0"
  assign $i
top:
  push_var $i
  push_const "30"
  num_lt
  jump_if_false @done
  push_var $g0
  call_link 0, step
  add
  assign $g0
  push_const "0"
  pop
  push_var $i
  call_link 1, inc
  assign $i
  jump @top
done:
  push_var $i
  assign $g1
  return
end
proc step()
  push_const "1"
  return_value
end
proc step2()
  push_const "10"
  return_value
end
)";
const char kByNameInc[] = R"(
proc inc(x)
  var y
  push_var $x
  push_const "1"
  add
  assign $y
  push_var $y
  return_value
end
)";

// pop's handler, and how many pops run before the one that points "step"
// at step2 (0: none).
OpHandler plain_pop = nullptr;
int pops_left = 0;

void point_step_at_step2(Interp& in) {
  name_entry(in, name_find(in, "step", NF_CALLABLE))->data = name_entry(in, name_find(in, "step2", NF_CALLABLE))->data;
}

void pop_then_rebind(Interp& in) {
  plain_pop(in);
  if (pops_left > 0 && --pops_left == 0) point_step_at_step2(in);
}

bool load_module(Interp& in, const zvxtest::TempDir& dir, const std::string& name, const std::string& source) {
  std::vector<uint8_t> bytes;
  std::vector<ZozuDiag> diags;
  if (!zozu_assemble(name + ".e", source, bytes, diags)) {
    ADD_FAILURE() << (diags.empty() ? std::string("?") : diags[0].message);
    return false;
  }
  const std::string path = dir / (name + ".ex");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  uint32_t index = 0;
  bool module_file = false;
  return mod_load_file(in, path, &index, &module_file, true) == ERR_OK;
}

// The name "step" pointed at step2 by a poll that runs code, at poll
// `at`, or by a handler (the `at`-th pop) while polls run nothing (0:
// never): from the next call on, every call by that name finds step2,
// with the handlers alone, the inline steps and the decoded form alike,
// and calls between which nothing else ran leave what the handlers leave.
TEST_F(InlineLoop, CallsByNameFindWhatTheNamesTableSaysNow) {
  Interp& in = interp_;
  zvxtest::TempDir dir{"zvx-byname"};
  const uint8_t pop_slot = opcode_find("pop")->slot;
  for (const bool other_module : {false, true}) {
    for (const bool by_poll : {true, false}) {
      for (const int at : {0, 1, 2, 3, 4, 5, 11, 29, 40, 89}) {
        LoopOutcome out[kModes];
        for (int mode = 0; mode < kModes; ++mode) {
          reset();
          set_mode(in, mode);
          ASSERT_EQ(name_pool_init(in), 0);
          names_attach_vm(interp_);
          cache_set_limit(in, -1);
          if (other_module) {
            ASSERT_TRUE(load_module(in, dir, "inc", kByNameInc));
            ASSERT_TRUE(load_module(in, dir, "main", kByNameMain));
          } else {
            ASSERT_TRUE(load_module(in, dir, "main", std::string(kByNameMain) + kByNameInc));
          }
          uitest::source_runs_code = by_poll && at != 0;
          vmtest::on_break_poll = [&in, at, by_poll](int n) {
            if (by_poll && n == at) point_step_at_step2(in);
            return 0;
          };
          plain_pop = in.dispatch.main[pop_slot];
          in.dispatch.main[pop_slot] = pop_then_rebind;
          pops_left = by_poll ? 0 : at;
          const uint32_t slots[kGlobals] = {name_entry(in, name_find(in, "g0", NF_GLOBAL))->data,
                                            name_entry(in, name_find(in, "g1", NF_GLOBAL))->data};
          out[mode] =
              outcome_of(in, vm_call_index(in, static_cast<int32_t>(name_find(in, "main", NF_CALLABLE)), {}), slots);
          in.dispatch.main[pop_slot] = plain_pop;
        }
        const std::string what = std::string(other_module ? "inc in another module" : "one module") +
                                 (by_poll ? ", poll " : ", pop ") + std::to_string(at);
        for (int m = 1; m < kModes; ++m) EXPECT_EQ(out[0], out[m]) << what << ", mode " << m;
        // Poll 1 is main's entry; round k polls at step's entry (2 + 3k),
        // inc's (3 + 3k) and the jump back (4 + 3k), so step's call in round
        // k follows poll 1 + 3k; it follows pop k (counting from 1).
        int64_t want = 0;
        for (int k = 0; k < 30; ++k) want += at != 0 && (by_poll ? at <= 1 + 3 * k : at <= k) ? 10 : 1;
        EXPECT_EQ(out[kDecoded].values[0], std::to_string(want)) << what;
        EXPECT_EQ(out[kDecoded].values[1], "30") << what;
        EXPECT_EQ(out[kDecoded].polls, 91) << what;
      }
    }
  }
  name_pool_init(in);
}

// i = i + step() until i reaches 6, step called by its name: once the
// loop ran round after round, the name pointed at step2 between two runs,
// or by a poll that runs code in the middle of one, is what the next call
// finds, with the handlers alone, the inline steps and the decoded form
// alike.
const char kOperandByName[] = R"(
global g0 = "0"
global g1 = "0"
proc main()
  var i
  push_const "0"
  assign $i
top:
  push_var $i
  push_const "6"
  num_lt
  jump_if_false @done
  push_var $i
  call_link 0, step
  add
  assign $i
  jump @top
done:
  push_var $g0
  push_var $i
  add
  assign $g0
  incr $g1
  return
end
proc step()
  push_const "1"
  return_value
end
proc step2()
  push_const "2"
  return_value
end
)";

TEST_F(InlineLoop, ALoopOnACallByNameCallsWhatTheNameNowNames) {
  Interp& in = interp_;
  zvxtest::TempDir dir{"zvx-operand-byname"};
  // The poll in the second run that points "step" at step2 (0: none;
  // then it is pointed there between the runs), and g0 after the runs:
  // poll 1 is main's entry, round k polls at step's entry (2 + 2k) and the
  // jump back (3 + 2k), and a call resolves its name before its poll.
  const std::pair<int, const char*> kCases[] = {{0, "12"}, {2, "13"}, {4, "12"}, {7, "13"}, {9, "12"}};
  for (const auto& c : kCases) {
    const int at = c.first;
    const char* const want = c.second;
    LoopOutcome out[kModes];
    for (int mode = 0; mode < kModes; ++mode) {
      reset();
      set_mode(in, mode);
      ASSERT_EQ(name_pool_init(in), 0);
      names_attach_vm(interp_);
      cache_set_limit(in, -1);
      ASSERT_TRUE(load_module(in, dir, "main", kOperandByName));
      const int32_t main = static_cast<int32_t>(name_find(in, "main", NF_CALLABLE));
      const uint32_t slots[kGlobals] = {name_entry(in, name_find(in, "g0", NF_GLOBAL))->data,
                                        name_entry(in, name_find(in, "g1", NF_GLOBAL))->data};
      ASSERT_EQ(vm_call_index(in, main, {}), ERR_OK);
      uitest::source_runs_code = at != 0;
      vmtest::break_polls = 0;
      vmtest::on_break_poll = [&in, at](int n) {
        if (n == at) point_step_at_step2(in);
        return 0;
      };
      if (at == 0) point_step_at_step2(in);
      out[mode] = outcome_of(in, vm_call_index(in, main, {}), slots);
    }
    const std::string what = at == 0 ? "between the runs" : "at poll " + std::to_string(at);
    for (int m = 1; m < kModes; ++m) EXPECT_EQ(out[0], out[m]) << what << ", mode " << m;
    EXPECT_EQ(out[kDecoded].values[0], want) << what;
    EXPECT_EQ(out[kDecoded].values[1], "2") << what;
  }
  name_pool_init(in);
}

// ---- string values ----------------------------------------------------------

// Strings joined and assigned stay each variable's own: a join writes only
// its result, whether the handler, an in-place append or a new block makes
// it. Each listing leaves its two results in g0 and g1.
struct Joins {
  const char* what;
  const char* listing;
  const char* g0;
  const char* g1;
};

const Joins kJoins[] = {
    {"t = s + x leaves s as it was, round after round", R"(
proc main 3 0 0
  push_const #abcdefghij
  assign l0
  push_const #0
  assign l2
top:
  push_var l2
  push_const #5
  num_lt
  jump_if_false @done
  push_var l0
  push_const #x
  concat
  assign l1
  incr l2
  jump @top
done:
  push_var l0
  assign g0
  push_var l1
  assign g1
  return
)",
     "abcdefghij", "abcdefghijx"},
    {"s = s + s, the same variable on both sides", R"(
proc main 1 0 0
  push_const #ab
  assign l0
  push_var l0
  push_var l0
  concat
  assign l0
  push_var l0
  push_var l0
  concat
  assign l0
  push_var l0
  assign g0
  push_const #
  push_var l0
  concat_swapped
  assign g1
  return
)",
     "abababab", "abababab"},
    {"a copy grows in a loop, its source stays", R"(
proc main 3 0 0
  push_const #ab
  assign l0
  push_var l0
  assign l1
  push_const #0
  assign l2
top:
  push_var l2
  push_const #9
  num_lt
  jump_if_false @done
  push_var l1
  push_const #c
  concat
  assign l1
  incr l2
  jump @top
done:
  push_var l0
  assign g0
  push_var l1
  assign g1
  return
)",
     "ab", "abccccccccc"},
    {"swapped joins put the top first, shorter and longer than the block", R"(
proc main 2 0 0
  push_const #abcdefgh
  assign l0
  push_var l0
  push_const #x
  concat_swapped
  assign l1
  push_var l1
  push_const #yy
  concat_swapped
  assign l1
  push_const #z
  push_var l0
  concat_swapped
  assign l0
  push_var l0
  assign g0
  push_var l1
  assign g1
  return
)",
     "abcdefghz", "yyxabcdefgh"},
    {"a by-reference argument appended to changes the caller's variable alone", R"(
proc main 2 0 0
  push_const #ab
  assign l0
  push_var l0
  assign l1
  push_ref l0
  call_link 1 =app
  push_var l0
  assign g0
  push_var l1
  assign g1
  return
proc app 0 1 0
  push_var a0
  push_const #y
  concat
  assign a0
  push_var a0
  push_var a0
  concat
  assign a0
  return
)",
     "abyaby", "ab"},
    {"a by-value argument appended to and returned leaves the caller's", R"(
proc main 2 0 0
  push_const #ab
  assign l0
  push_var l0
  call_link 1 =grow
  assign l1
  push_var l0
  assign g0
  push_var l1
  assign g1
  return
proc grow 1 1 1
  push_var a0
  push_const #z
  concat
  assign a0
  push_var a0
  assign l0
  push_var l0
  push_const #w
  concat
  return_value
)",
     "ab", "abzw"},
    {"a reference on the stack is read, never written through", R"(
proc main 2 0 0
  push_const #ab
  assign l0
  push_ref l0
  push_const #c
  concat
  assign l1
  push_var l0
  push_ref l0
  concat_swapped
  push_var l1
  concat
  assign g1
  push_var l0
  assign g0
  return
)",
     "ab", "abababc"},
    {"a global joined from a local, the local grown after", R"(
proc main 1 0 0
  push_const #p
  assign l0
  push_var l0
  push_const #q
  concat
  assign g0
  push_var l0
  push_var g0
  concat
  assign l0
  push_var l0
  assign g1
  return
)",
     "pq", "ppq"},
    {"numbers join as their text and count on after", R"(
proc main 2 0 0
  push_const #12
  assign l0
  push_var l0
  push_const #3
  concat
  assign l1
  push_var l0
  push_const #1
  add
  assign l0
  push_var l0
  push_var l1
  concat
  assign g0
  push_var l1
  push_const #1
  add
  assign g1
  return
)",
     "13123", "124"},
    {"a join is cut at 1024 bytes", R"(
proc main 2 0 0
  push_const #0123456789abcdef
  assign l0
  push_const #0
  assign l1
top:
  push_var l1
  push_const #7
  num_lt
  jump_if_false @done
  push_var l0
  push_var l0
  concat
  assign l0
  incr l1
  jump @top
done:
  push_var l0
  assign g0
  push_var l0
  push_const #!
  concat_swapped
  assign g1
  return
)",
     nullptr, nullptr},
};

// Each listing under the handlers, the inline steps and the decoded form,
// with room to spare and with a heap so small that joins compact it or run
// out of room: the same values, heap and errors, and with room the values
// each variable should hold.
// `i = inc(i)` by name, run as a loop round after round: with the budget
// ending anywhere in the first rounds and the break key pressed at each
// poll, each mode leaves the same; a run after "inc" names another
// procedure calls that one.
const char kByNameLoop[] = R"(
global g0 = "0"
proc main()
  var i
  push_const "0"
  assign $i
top:
  push_var $i
  push_const "35"
  num_lt
  jump_if_false @done
  push_var $i
  call_link 1, inc
  assign $i
  jump @top
done:
  push_var $i
  assign $g0
  return
end
proc inc(x)
  var y
  push_var $x
  push_const "1"
  add
  assign $y
  push_var $y
  return_value
end
proc inc10(x)
  var y
  push_var $x
  push_const "10"
  add
  assign $y
  push_var $y
  return_value
end
)";

TEST_F(InlineLoop, ALoopCallingByNameStopsWhereTheHandlersStop) {
  Interp& in = interp_;
  zvxtest::TempDir dir{"zvx-byname-loop"};
  std::vector<int64_t> budgets{1000000};
  for (int64_t b = 1; b <= 60; ++b) budgets.push_back(b);
  for (const int64_t budget : budgets) {
    for (const int press : {0, 1, 2, 3, 8}) {
      LoopOutcome out[kModes], again[kModes];
      for (int mode = 0; mode < kModes; ++mode) {
        reset();
        set_mode(in, mode);
        ASSERT_EQ(name_pool_init(in), 0);
        names_attach_vm(interp_);
        cache_set_limit(in, -1);
        ASSERT_TRUE(load_module(in, dir, "main", kByNameLoop));
        const uint32_t slots[kGlobals] = {name_entry(in, name_find(in, "g0", NF_GLOBAL))->data, 0};
        vmtest::on_break_poll = [press](int n) { return n == press ? 1 : 0; };
        in.vm.steps_left = budget;
        out[mode] =
            outcome_of(in, vm_call_index(in, static_cast<int32_t>(name_find(in, "main", NF_CALLABLE)), {}), slots);
        vmtest::on_break_poll = nullptr;
        name_entry(in, name_find(in, "inc", NF_CALLABLE))->data =
            name_entry(in, name_find(in, "inc10", NF_CALLABLE))->data;
        in.vm.steps_left = 1000000;
        again[mode] =
            outcome_of(in, vm_call_index(in, static_cast<int32_t>(name_find(in, "main", NF_CALLABLE)), {}), slots);
      }
      const std::string at = "budget " + std::to_string(budget) + ", press " + std::to_string(press);
      for (int m = 1; m < kModes; ++m) {
        EXPECT_EQ(out[0], out[m]) << at << ", mode " << m;
        EXPECT_EQ(again[0], again[m]) << at << ", mode " << m;
      }
      if (budget == 1000000 && press == 0) {
        EXPECT_EQ(out[kDecoded].values[0], "35") << at;
      }
      EXPECT_EQ(again[kDecoded].values[0], "40") << at;
    }
  }
  name_pool_init(in);
}

TEST_F(InlineLoop, JoinedStringsStayEachVariablesOwn) {
  Interp& in = interp_;
  std::string cut;
  while (cut.size() < 1024) cut += "0123456789abcdef";
  // The heap the empty slots and globals take before a listing runs.
  reset_area(200, 200000);
  for (int g = 0; g < kGlobals; ++g) var_alloc_global(interp_);
  const int32_t base = static_cast<int32_t>(in.vars.heap_free);
  int compacted = 0, full = 0;
  for (const Joins& c : kJoins) {
    std::vector<int32_t> heaps = {200000};
    for (int32_t h = base - 240; h <= base + 120; h += 12) heaps.push_back(h);
    for (const int32_t heap : heaps) {
      LoopOutcome out[kModes];
      for (int mode = 0; mode < kModes; ++mode) {
        reset_area(200, heap);
        set_mode(in, mode);
        uint32_t slots[kGlobals];
        for (uint32_t& s : slots) s = static_cast<uint32_t>(var_alloc_global(interp_));
        const Listing l = assemble(c.listing, slots, "", "");
        out[mode] = outcome_of(in, vm_call_image(in, l.image, l.first, {}), slots);
      }
      const std::string at = std::string(c.what) + ", heap " + std::to_string(heap);
      for (int m = 1; m < kModes; ++m) EXPECT_EQ(out[0], out[m]) << at << ", mode " << m;
      EXPECT_EQ(out[kHandlers].check, "") << at;
      compacted += out[0].compactions > 0;
      full += out[0].rc == ERR_OUT_OF_STRING_SPACE;
      if (heap == 200000) {
        ASSERT_EQ(out[kDecoded].rc, ERR_OK) << at;
        EXPECT_EQ(out[kDecoded].values[0], c.g0 ? c.g0 : cut) << at;
        EXPECT_EQ(out[kDecoded].values[1], c.g1 ? c.g1 : "!" + cut.substr(0, 1023)) << at;
      }
    }
  }
  // The small heaps reach the joins that compact and the ones that fail.
  EXPECT_GT(compacted, 5);
  EXPECT_GT(full, 5);
}

}  // namespace
