// Values that stay numbers: the text of a number form, the decimal oracle
// table run as byte code (the texts and errors a macro sees are the rules'),
// random programs run with number forms on and off (the same values, rc,
// errors, heap use and compactions), and the heap a number assignment
// leaves alone.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "macro/interpreter.h"
#include "macro/names_vm.h"
#include "macro/stack.h"
#include "macro/state.h"
#include "macro/varheap.h"
#include "tests/macro/random_rounds.h"
#include "tests/macro/vm_fixture.h"

namespace {

using namespace bc;

// Tests switch number_forms per run; TearDown sets it back to true before the base teardown, so a
// test that ends with forms off does not leave them off.
class ValueForms : public vmtest::VmTest {
 protected:
  void TearDown() override {
    interp_.number_forms = true;
    VmTest::TearDown();
  }
};

// ---- the text of a number ---------------------------------------------------

struct TextCase {
  const char* text;
  bool number;  // the text a number form writes back unchanged
  // The value is mant divided by ten to the power scale, as the rows show: "1.5" is 15 with scale
  // 1, "-0.05" is -5 with scale 2, and "1.50" keeps its trailing zero as 150 with scale 2.
  int64_t mant;
  int32_t scale;
};

// Numbers here have at most 16 digits and 16 places, one sign, no leading zero and no negative
// zero; everything else, from 17 digits to an exponent or an empty text, must not parse.
const TextCase kTexts[] = {
    {"0", true, 0, 0},
    {"7", true, 7, 0},
    {"-7", true, -7, 0},
    {"1000000", true, 1000000, 0},
    {"9999999999999999", true, 9999999999999999, 0},
    {"-9999999999999999", true, -9999999999999999, 0},
    {"1.5", true, 15, 1},
    {"1.50", true, 150, 2},
    {"-0.05", true, -5, 2},
    {"0.0000000000000001", true, 1, 16},
    {"123456789012345.6", true, 1234567890123456, 1},
    {"0.10", true, 10, 2},
    // Written otherwise by the decimal rules, or not numbers at all.
    {"10000000000000000", false, 0, 0},    // 17 digits
    {"0.00000000000000001", false, 0, 0},  // 17 places
    {"-0", false, 0, 0},
    {"0.0", false, 0, 0},
    {"-0.0", false, 0, 0},
    {"00", false, 0, 0},
    {"01", false, 0, 0},
    {"+1", false, 0, 0},
    {" 1", false, 0, 0},
    {"1 ", false, 0, 0},
    {"1.", false, 0, 0},
    {".5", false, 0, 0},
    {"1e3", false, 0, 0},
    {"1.2.3", false, 0, 0},
    {"-", false, 0, 0},
    {"", false, 0, 0},
    {"abc", false, 0, 0},
};

TEST(NumberText, ReadsBackOnlyWhatItWrites) {
  for (const TextCase& c : kTexts) {
    // Both fields start at -1, which no row expects, so a parse that reports success but leaves a
    // field unset fails the checks below.
    VarNum v{-1, -1};
    ASSERT_EQ(var_num_from_text(c.text, &v), c.number) << c.text;
    if (!c.number) continue;
    EXPECT_EQ(v.mant, c.mant) << c.text;
    EXPECT_EQ(v.scale, c.scale) << c.text;
    // The text is built from the returned count n, not from a terminator, and var_num_length must
    // predict that same count without writing.
    char t[kNumTextMax];
    const int32_t n = var_num_text(v, t);
    EXPECT_EQ(std::string(t, static_cast<size_t>(n)), c.text);
    EXPECT_EQ(var_num_length(v), n) << c.text;
  }
}

// ---- the oracle table as byte code ---------------------------------------------

std::vector<std::string> split_fields(const std::string& line) {
  // Splits on '|' and keeps empty fields: "add|1|2|3|0" gives five fields, "a||b" gives three;
  // when find returns npos, substr takes the rest of the line.
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    const size_t p = line.find('|', start);
    f.push_back(line.substr(start, p - start));
    if (p == std::string::npos) return f;
    start = p + 1;
  }
}

// One oracle row: an operation, two operand texts, the expected result text and the expected error
// code, where 0 means the result text is compared too.
struct FormRow {
  std::string op, a, b, want;
  int32_t code;
};

std::vector<FormRow> oracle_rows() {
  std::vector<FormRow> rows;
  // A missing file gives no rows, which the size check in the test catches.
  std::ifstream in(ZVX_TEST_DATA_DIR "/macro/data/decimal_cases.txt");
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and '#' lines are skipped, and rows with a field count other than five are
    // dropped.
    if (line.empty() || line[0] == '#') continue;
    auto f = split_fields(line);
    if (f.size() == 5) rows.push_back({f[0], f[1], f[2], f[3], std::stoi(f[4])});
  }
  return rows;
}

// Maps oracle operation names to byte code mnemonics; and, or, xor and not become the bit_
// operations, and any other name, such as "cmp", gives nullptr.
const char* mnemonic_of(const std::string& op) {
  static const std::pair<const char*, const char*> kOps[] = {
      {"add", "add"}, {"sub", "sub"}, {"mul", "mul"},     {"div", "div"},   {"idiv", "idiv"},
      {"mod", "mod"}, {"pow", "pow"}, {"and", "bit_and"}, {"or", "bit_or"}, {"xor", "bit_xor"},
      {"shl", "shl"}, {"shr", "shr"}, {"not", "bit_not"}};
  for (auto& [name, m] : kOps)
    if (op == name) return m;
  return nullptr;
}

// Runs a op b in byte code, the operands pushed as constants or (through)
// variables, the result assigned to a global. Returns the run's code; *out
// gets the global's text.
ErrorCode run_row(Interp& in, const FormRow& r, bool through_variables, std::string* out) {
  ImageBuilder b;
  const uint32_t g = static_cast<uint32_t>(var_alloc_global(in));
  const uint16_t lg = b.global(static_cast<uint16_t>(g));
  // The procedure has room for the two locals that operands may pass through.
  const uint16_t p = b.proc(2, 0, 0);
  const bool unary = r.op == "not";
  // With through_variables the constant is assigned to a local and read back, so the operation
  // sees a variable's value rather than a constant.
  auto push = [&](const std::string& v, int local_index) {
    b.op("push_const", {k(v)});
    if (!through_variables) return;
    b.op("assign", {var(local(local_index))});
    b.op("push_var", {var(local(local_index))});
  };
  push(r.a, 0);
  if (!unary) push(r.b, 1);
  // cmp has no single operation: the two operands just pushed are dropped, then each comparison
  // gets a fresh pair, and two concats join the three truths, so a < b gives "100".
  if (r.op == "cmp") {
    // Three comparisons, their truths concatenated: "<=>" order.
    b.op("pop");
    b.op("pop");
    for (const char* m : {"num_lt", "num_eq", "num_gt"}) {
      push(r.a, 0);
      push(r.b, 1);
      b.op(m);
    }
    b.op("concat");
    b.op("concat");
  } else {
    b.op(mnemonic_of(r.op));
  }
  b.op("assign", {var(lg)});
  b.op("return");
  const std::vector<uint8_t> image = b.finish();
  // The global is read even when the run stopped; the caller compares the text only for rows whose
  // code is 0.
  const ErrorCode rc = vm_call_image(in, image, p, {});
  *out = std::string(lstr_view(var_value(in, g)));
  return rc;
}

// Every usable row runs four ways: number forms on and off, each with operands as constants and
// through variables.
TEST_F(ValueForms, OracleTableRunsAsByteCode) {
  Interp& in = interp_;
  const std::vector<FormRow> rows = oracle_rows();
  ASSERT_GT(rows.size(), 5000u);
  int runs = 0, failures = 0;
  for (bool forms : {true, false}) {
    for (bool through_variables : {false, true}) {
      for (const FormRow& r : rows) {
        // Rows whose operation has no mnemonic and is not cmp are skipped.
        if (r.op != "cmp" && !mnemonic_of(r.op)) continue;
        reset(300, 8000);  // small: a fresh area per row stays cheap
        in.number_forms = forms;
        std::string got;
        const ErrorCode rc = run_row(in, r, through_variables, &got);
        std::string want = r.want;
        // The table writes cmp as -1, 0 or 1; these become the concatenated truths run_row
        // produces.
        if (r.op == "cmp") want = want == "-1" ? "100" : want == "0" ? "010" : "001";
        ++runs;
        if (rc != r.code || (r.code == 0 && got != want)) {
          // Only the first 20 mismatches are reported, so a broad failure stays readable; the
          // count still covers all of them.
          if (++failures <= 20)
            ADD_FAILURE() << r.op << " [" << r.a << "] [" << r.b << "] forms " << forms << " variables "
                          << through_variables << ": got [" << got << "] code " << rc << ", want [" << want << "] code "
                          << r.code;
        }
        EXPECT_EQ(var_check(in), nullptr);
      }
    }
  }
  // Over 4000 usable rows, each run four times.
  EXPECT_GT(runs, 4 * 4000);
  EXPECT_EQ(failures, 0);
}

// ---- the same programs with number forms on and off -----------------------------

// Operands: numbers written as the rules write them, numbers written
// otherwise, values past 16 digits and 32 bits, and non-numbers.
const char* const kValuePool[] = {"0",
                                  "1",
                                  "-1",
                                  "7",
                                  "12",
                                  "-3",
                                  "9999999999999999",
                                  "-9999999999999999",
                                  "10000000000000000",
                                  "1.5",
                                  "-0.05",
                                  "0.10",
                                  "1.50",
                                  "2.0",
                                  "00",
                                  "+4",
                                  " 5",
                                  "5 ",
                                  "1e3",
                                  "abc",
                                  "",
                                  "0.0",
                                  "-0",
                                  "123456789012.345",
                                  "4294967296",
                                  "2147483647",
                                  "-2147483648",
                                  "0.0000000000000001",
                                  "3.14159265358979",
                                  "999999999999.9999",
                                  "1000000",
                                  "696",
                                  "21524613",
                                  "-31798",
                                  "0.25",
                                  "-886.5",
                                  "4295"};

// Emitted as given after two operand pushes; each must be a mnemonic the ImageBuilder accepts.
const char* const kBinary[] = {"add",    "sub",          "sub_swapped", "mul",         "div",           "div_swapped",
                               "idiv",   "idiv_swapped", "mod",         "mod_swapped", "pow",           "bit_and",
                               "bit_or", "bit_xor",      "shl",         "shr",         "shl_swapped",   "num_eq",
                               "num_ne", "num_lt",       "num_gt",      "num_le",      "num_ge",        "str_eq",
                               "str_lt", "or",           "and",         "concat",      "concat_swapped"};
const char* const kUnary[] = {"negate", "bit_not", "not"};
// Operator characters handed to compound_assign with its target variable.
const char kCompound[] = {'&', '|', '^', '*', '+', '-', '/'};

constexpr int kFormGlobals = 4;

// A random program over four globals and two locals. Operands are pool
// constants or variables; each statement assigns one variable.
std::vector<uint8_t> random_forms_program(std::mt19937& rng, const uint32_t (&slots)[kFormGlobals], uint16_t* proc,
                                          std::string* listing) {
  ImageBuilder b;
  uint16_t globals[kFormGlobals];
  for (int i = 0; i < kFormGlobals; ++i) globals[i] = b.global(static_cast<uint16_t>(slots[i]));
  *proc = b.proc(2, 0, 0);
  // Draws a uniform-ish index below n from the shared generator, so the same seed yields the same
  // program.
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  // Chooses among six variables: 0 to 3 are the globals, 4 and 5 the locals, so a draw of 5 gives
  // local(1).
  auto target = [&]() -> uint16_t {
    const size_t i = pick(kFormGlobals + 2);
    return i < kFormGlobals ? globals[i] : local(static_cast<int>(i - kFormGlobals));
  };
  // Listing names only: gN for a global, lN for a local counted from local(0).
  auto name = [&](uint16_t v) {
    for (int i = 0; i < kFormGlobals; ++i)
      if (v == globals[i]) return "g" + std::to_string(i);
    return "l" + std::to_string(v - local(0));
  };
  // Emits the operation and appends it as one line to the listing that describes the round.
  auto emit = [&](std::string_view m, std::vector<Opnd> ops, const std::string& text) {
    b.op(m, std::move(ops));
    *listing += std::string(m) + " " + text + "\n";
  };
  // One time in three the operand is a variable, otherwise a constant drawn from kValuePool.
  auto push_operand = [&] {
    if (pick(3) == 0) {
      const uint16_t v = target();
      emit("push_var", {var(v)}, name(v));
    } else {
      const char* c = kValuePool[pick(std::size(kValuePool))];
      emit("push_const", {k(c)}, std::string("\"") + c + "\"");
    }
  };
  // Eighty statements; of the six cases, three are binary assignments, one unary, one incr or decr
  // and one compound assignment.
  for (int s = 0; s < 80; ++s) {
    uint16_t t;
    switch (pick(6)) {
      case 0:
      case 1:
      case 2:
        push_operand();
        push_operand();
        emit(kBinary[pick(std::size(kBinary))], {}, "");
        t = target();
        emit("assign", {var(t)}, name(t));
        break;
      case 3:
        push_operand();
        emit(kUnary[pick(std::size(kUnary))], {}, "");
        t = target();
        emit("assign", {var(t)}, name(t));
        break;
      case 4:
        t = target();
        // A nonzero draw gives incr.
        emit(pick(2) ? "incr" : "decr", {var(t)}, name(t));
        break;
      case 5: {
        push_operand();
        const char c = kCompound[pick(std::size(kCompound))];
        t = target();
        emit("compound_assign", {oper(c), var(t)}, std::string(1, c) + " " + name(t));
        break;
      }
    }
  }
  b.op("return");
  return b.finish();
}

struct FormsOutcome {
  ErrorCode rc;
  std::vector<std::string> values;
  uint32_t heap_free;
  int32_t compactions;
  std::string check;
};

FormsOutcome run_program(Interp& in, const std::vector<uint8_t>& image, uint16_t proc,
                         const uint32_t (&slots)[kFormGlobals]) {
  FormsOutcome o;
  o.rc = vm_call_image(in, image, proc, {});
  for (uint32_t s : slots) o.values.emplace_back(lstr_view(var_value(in, s)));
  // Global 1 holds rc, so a program's error setting is compared too.
  o.values.emplace_back(lstr_view(var_value(in, 1)));  // rc
  o.heap_free = in.vars.heap_free;
  o.compactions = in.vars.compactions;
  const char* c = var_check(in);
  // An empty check means var_check found nothing wrong.
  o.check = c ? c : "";
  return o;
}

TEST_F(ValueForms, RandomProgramsSeeTheSameWithAndWithoutNumberForms) {
  int stopped = 0, compacted = 0;
  auto make_round = [&](std::mt19937& rng, int round) {
    // A small heap makes compactions and "Out of string space" common.
    const int32_t heap = round % 3 == 0 ? 20000 : 1200 + static_cast<int32_t>(rng() % 2000);
    // Held by shared pointers so both runs of a round, captured by value, share one image and
    // procedure index.
    auto image = std::make_shared<std::vector<uint8_t>>();
    auto proc = std::make_shared<uint16_t>(0);
    rounds::Round<FormsOutcome> r;
    r.settings = "heap " + std::to_string(heap);
    r.run = [this, &rng, heap, image, proc](int forms, std::string* listing) {
      // The same reset before each run gives both runs the same fresh heap, so slot numbers and
      // heap counts can match.
      reset(200, heap);
      interp_.number_forms = forms == 1;
      uint32_t slots[kFormGlobals];
      for (uint32_t& s : slots) s = static_cast<uint32_t>(var_alloc_global(interp_));
      // The same slots both times: one image serves both runs.
      if (forms == 0) *image = random_forms_program(rng, slots, proc.get(), listing);
      return run_program(interp_, *image, *proc, slots);
    };
    return r;
  };
  // 3000 rounds of two runs each; the comparison demands equal rc, values, heap_free and
  // compactions and an empty heap check for both runs.
  rounds::run_rounds<FormsOutcome>(
      3000, 2, make_round,
      [](const FormsOutcome& first, const FormsOutcome& other, int) {
        EXPECT_EQ(first.rc, other.rc);
        EXPECT_EQ(first.values, other.values);
        EXPECT_EQ(first.heap_free, other.heap_free);
        EXPECT_EQ(first.compactions, other.compactions);
        EXPECT_EQ(first.check, "");
        EXPECT_EQ(other.check, "");
      },
      [&](const FormsOutcome& o) {
        // Tallies outcomes that stopped with an error or compacted, for the coverage checks below.
        stopped += o.rc != ERR_OK;
        compacted += o.compactions > 0;
      });
  // The programs reach the paths that matter.
  EXPECT_GT(stopped, 20);
  EXPECT_GT(compacted, 20);
}

// ---- the heap ---------------------------------------------------------------

// i = start; while (i < end) i = i + 1; g = i, with i a local.
std::vector<uint8_t> counting_forms_loop(uint16_t* proc, uint16_t* g_link, uint32_t g, const char* start,
                                         const char* end) {
  ImageBuilder b;
  *g_link = b.global(static_cast<uint16_t>(g));
  *proc = b.proc(1, 0, 0);
  // top tests the loop condition; done is where the loop exits once i is no longer below end.
  const Label top = b.new_label(), done = b.new_label();
  b.op("push_const", {k(start)});
  b.op("assign", {var(local(0))});
  b.bind(top);
  b.op("push_var", {var(local(0))});
  b.op("push_const", {k(end)});
  b.op("num_lt");
  b.op("jump_if_false", {jmp(done)});
  b.op("push_var", {var(local(0))});
  b.op("push_const", {k("1")});
  b.op("add");
  b.op("assign", {var(local(0))});
  b.op("jump", {jmp(top)});
  b.bind(done);
  b.op("push_var", {var(local(0))});
  b.op("assign", {var(*g_link)});
  b.op("return");
  return b.finish();
}

TEST_F(ValueForms, NumberAssignmentsLeaveTheHeapAlone) {
  Interp& in = interp_;
  const uint32_t g = static_cast<uint32_t>(var_alloc_global(interp_));
  uint16_t proc = 0, link = 0;
  // From 10000000 to 10000500: 500 additions, all results at most eight digits.
  const std::vector<uint8_t> image = counting_forms_loop(&proc, &link, g, "10000000", "10000500");
  ASSERT_EQ(vm_call_image(in, image, proc, {}), ERR_OK);  // the blocks get their sizes
  // A byte copy of the whole heap, so the second run can be checked for any write at all.
  const std::vector<uint8_t> heap = in.vars.heap;
  const uint32_t heap_free = in.vars.heap_free;
  // The blocks already have their sizes from the first run, so this run's assignments need no new
  // blocks.
  ASSERT_EQ(vm_call_image(in, image, proc, {}), ERR_OK);
  EXPECT_EQ(in.vars.heap, heap);  // 500 iterations: not a byte written
  EXPECT_EQ(in.vars.heap_free, heap_free);
  EXPECT_EQ(value(g), "10000500");  // the text, made when it is read
  // Reading the text did not allocate either.
  EXPECT_EQ(in.vars.heap_free, heap_free);

  // A number too long for its block gets a new one, as its text would.
  const uint32_t before = in.vars.heap_free;
  var_store_int(in, g, -2147483647);  // 11 bytes: a block of 12 + 12
  // heap_free moves up by one block: its header plus the 12-byte capacity.
  EXPECT_EQ(in.vars.heap_free, before + kBlockHeader + 12);
  EXPECT_EQ(value(g), "-2147483647");
  var_store_int(in, g, 5);  // fits: nothing allocated
  EXPECT_EQ(in.vars.heap_free, before + kBlockHeader + 12);
  EXPECT_EQ(value(g), "5");
  EXPECT_EQ(var_check(in), nullptr);
}

TEST_F(ValueForms, FullHeapRefusesANumberAsItRefusesItsText) {
  // Globals get numbers of growing length until the heap is full: the same
  // point, values and compactions with number forms as with the text.
  FormsOutcome out[2];
  for (int forms = 0; forms < 2; ++forms) {
    // The same reset for both passes gives the same global numbers and heap layout.
    reset(400, 4000);
    interp_.number_forms = forms == 1;
    ImageBuilder b;
    uint32_t slots[kFormGlobals];
    std::vector<uint16_t> links;
    for (int i = 0; i < 150; ++i) {
      const uint32_t g = static_cast<uint32_t>(var_alloc_global(interp_));
      // Only the first four globals are read back by run_program.
      if (i < kFormGlobals) slots[i] = g;
      links.push_back(b.global(static_cast<uint16_t>(g)));
    }
    const uint16_t p = b.proc(0, 0, 0);
    for (int i = 0; i < 150; ++i) {
      // Texts of 1 to 16 digits, repeating: i = 3 gives "1000", i = 16 gives "1" again.
      b.op("push_const", {k(std::string("1").append(static_cast<size_t>(i % 16), '0'))});
      b.op("assign", {var(links[static_cast<size_t>(i)])});
    }
    b.op("return");
    out[forms] = run_program(interp_, b.finish(), p, slots);
  }
  // With forms on, 150 globals overflow the 4000-byte heap even after compaction.
  EXPECT_EQ(out[1].rc, ERR_OUT_OF_STRING_SPACE);
  EXPECT_EQ(out[0].rc, out[1].rc);
  EXPECT_EQ(out[0].values, out[1].values);
  EXPECT_EQ(out[0].heap_free, out[1].heap_free);
  EXPECT_GT(out[1].compactions, 0);
  EXPECT_EQ(out[0].compactions, out[1].compactions);
  EXPECT_EQ(out[1].check, "");
}

TEST_F(ValueForms, CompactionAndTheStateFileGetTheText) {
  Interp& in = interp_;
  state_attach_var_heap(interp_);
  const uint32_t a = static_cast<uint32_t>(var_alloc_global(interp_));
  const uint32_t b = static_cast<uint32_t>(var_alloc_global(interp_));
  var_store_int(in, a, -42);
  // -5 with scale 3 is the number -0.005.
  ASSERT_EQ(var_assign_num_at(in, var_index(in, b), VarNum{-5, 3}), ERR_OK);
  std::vector<uint8_t> rec2, rec6;
  ASSERT_TRUE(interp_.state_file.var_hooks.save(interp_, rec2, rec6));  // compacts first: the texts go into the heap
  EXPECT_EQ(var_check(in), nullptr);
  // The restore starts from a fresh interpreter state, so the values can only come from the saved
  // records.
  reset();
  ASSERT_EQ(interp_.state_file.var_hooks.restore(interp_, rec2, rec6), 0);
  EXPECT_EQ(value(a), "-42");
  EXPECT_EQ(value(b), "-0.005");
  EXPECT_EQ(var_check(in), nullptr);
}

}  // namespace
