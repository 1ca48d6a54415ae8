// Procedures decoded once and run from their decoded form.
//
// The first time a procedure runs, its code is read once into an array of
// small records: the integer steps of the inline loop (pushes of variables
// and of integer constants, assignment, incr and decr, + and -, the
// comparisons and the three jumps), with their operands already resolved:
// a local's offset from the frame's first local, an argument's place, the
// slot a global's link entry names, the constant's number, the jump
// target's record. The commonest runs are one record each: two pushes
// (locals, arguments, globals and constants in any order) and an
// operator, then an assignment or a branch; an operator and an assignment;
// and an assignment, incr or decr followed by the jump that closes a loop.
// Texts have records of their own: push_var and assign of a variable that
// holds text, push_const of a text and concat, each writing into the
// block the slot owns when that block holds the result (the assignment's
// own rule; concat appends in place), and a concat into a new block while
// the heap has room for it; anything else is the handler's. Every other
// instruction is a plain record that runs its handler.
//
// Beside the records, a while loop of the commonest shape has a loop plan:
// a head that is a fused comparison leaving by a forward jump_if_false,
// then up to six fused statements (an operator into a variable, incr,
// decr) over locals, globals and constants, the last jumping back to the
// head; among them the shape of an if and else: a fused comparison whose
// forward jump_if_false, and a statement whose forward jump, land on a
// later statement. The head's record then runs the whole loop, round
// after round, each round doing what the records would do one by one,
// with their guards, and the polls at the forward jumps and the jump
// back; a round starts only while the budget holds its longest path. Where polls run no other code, the loop's
// slots are found and checked once and each round checks only values
// (run_checked_loop); otherwise every poll is followed by a fresh read
// (run_loop). Where a guard fails, the record it belongs to takes over
// with nothing of its statement done, so the records, and after them the
// handlers, see the loop exactly where it stopped.
// A loop whose body is `v = f(x)` (a push, a call of one argument, the
// assignment jumping back) or `v = x op f()` (a push, a call of none, the
// operator and assignment jumping back) has a plan too: once the call
// record knows f for a leaf, and where polls run no other code, its rounds
// run with the slots checked once (run_call_loop), polling at the call and
// at the jump.
//
// Calls (call_link of a procedure of the running module, or of a name
// the handler resolves to a procedure) and the two plain returns are
// records too: a call pushes the frame the handler would push and goes
// straight on in the callee's decoded form, and a return goes back to the
// record after the call, with no lookup of the form on either side (and,
// where only records ran since the call, no check of the registers the
// frame gives back). A leaf callee (a push and return_value, or first a
// fused operator into a local of its own), once its form is known, pushes
// no frame at all while polls run no code and the break key is up. A form
// found for a call is remembered in the call's record for the rest of the
// run; a callee found by name, while nothing but records and polls that
// run no code ran since, and no other module was touched in the code
// cache since. A push of an integer followed by a call hands the call its
// value, and a leaf call followed by an assignment makes it at once.
//
// A record runs only while its guards hold: every slot it reads holds an
// integer in number form, every slot it writes can take the result without
// an allocation, and the budget has room for the instructions it stands
// for; a call only when the handler would neither grow the frames or the
// stack, nor copy an argument, nor empty a local, nor raise. When one
// fails, the record of the next shorter run at the same byte takes over,
// and after the last the handler runs there, so a macro sees exactly what
// the handlers alone would show: values, texts, errors and their offsets,
// break polls, budget stops, heap and compactions. After a handler the
// loop finds its place again from ip, in whichever procedure the handler
// left running.
//
// Records are placed by byte offset, not by the order the decoder read
// them in: a jump into the middle of an instruction, or out of the decoded
// range, lands on no record and runs handlers until ip meets one again.
//
// The decoded forms are kept by image address, image size and procedure
// offset, with a copy of every byte they were read from (the code, the
// constants they hold as numbers, the link entries and callee headers of
// their calls). A procedure is looked up when the loop enters it other
// than by a call or return record (and by those once a run), and a form
// whose bytes differ from the image's now (the image was freed and another
// loaded there, a module reloaded, a test changed the bytes) is decoded
// again, so stale records never run. Once a form was dropped, a run that
// a handler or a poll interrupted looks its own up again before it reads a
// record. Nothing in a record points into the variable heap, so
// compactions leave them valid.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "macro/catch.h"
#include "macro/interp.h"
#include "macro/interp_steps.h"
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/opcodes.h"
#include "macro/stack.h"
#include "macro/varheap.h"
#include "text/break_poll_port.h"

namespace {

using namespace vm_steps;

enum Kind : uint8_t {
  kPlain,         // the handler of the instruction at `at`
  kPushLocal,     // push_var of a local
  kPushInt,       // push_const of an integer
  kAssignLocal,   // assign to a local
  kIncrLocal,     // incr of a local
  kDecrLocal,     // decr of a local
  kOperate,       // + - or a comparison of the top two
  kGoto,          // jump
  kBranch,        // jump_if_true / jump_if_false
  kCall,          // call_link of a procedure of the running module
  kRet,           // return
  kRetValue,      // return_value
  kOperateStore,  // an operator on the top two, then an assignment
  kPushReturn,    // a push, then return_value
  kPushText,      // push_const of a text (no number)
  kConcatText,    // concat or concat_swapped of two texts
  kPushCall,      // a push of an integer, then the call record after it
  // The fused runs, four kinds each, by their operator (fused_operator):
  kPushOperate,                              // push_var local, push_const integer, operator
  kPushOperateStore = kPushOperate + 4,      // ... then assign to a local
  kPushOperateTest = kPushOperateStore + 4,  // ... then jump_if_true / jump_if_false
  kKinds = kPushOperateTest + 4
};

// The operator of a fused run: + - swapped- and the comparisons.
uint8_t fused_operator(Oper o) { return o.kind == kPlus ? 0 : o.kind == kMinus ? 1 : o.kind == kMinusSwapped ? 2 : 3; }

// v op k for fused operator O; for a comparison *idx is 0, 1 or 2 as v is
// less than, equal to or greater than k. False when the sum leaves 16 digits.
template <int O>
[[gnu::always_inline]] inline bool fused_value(int64_t v, int64_t k, uint8_t holds, int64_t* m, int* idx) {
  if constexpr (O == 3) {
    *idx = (v > k) - (v < k) + 1;
    *m = (holds >> *idx) & 1;
    return true;
  } else {
    *m = O == 0 ? v + k : O == 1 ? v - k : k - v;
    return *m <= kNumMantMax && *m >= -kNumMantMax;
  }
}

// Where a record's value comes from or goes: a local, a global (the slot
// its link entry names; the entry's bytes are kept with the form), an
// argument (its own slot, or the variable it refers to) or, for a source,
// an integer constant.
enum SrcKind : uint8_t { kSrcLocal, kSrcGlobal, kSrcArg, kSrcInt };
struct Src {
  SrcKind kind = kSrcLocal;
  int32_t off = 0;       // a local: from the frame's first; a global: its slot number; an argument: its place
  uint32_t operand = 0;  // push_var's operand (a local) or the slot number (a global)
  int64_t k = 0;         // a constant
};

struct Decoded;

// The run loop's label of each kind once it has run (labels as values):
// each record holds its own, one load less for every step.
const void* const* kind_labels = nullptr;

struct Rec {
  const void* label = nullptr;  // where the run loop runs this kind
  Kind kind = kPlain;
  uint8_t steps = 1;                      // instructions the record stands for
  uint8_t then_jump = 0;                  // ends with a jump to `target` (which polls)
  Oper oper;                              // kOperate and the pushes that operate
  uint8_t when_true = 0;                  // a branch jumps on a true value (else on "0")
  uint8_t poll_always = 0;                // polls the break key whether it jumps or not
  uint8_t poll_taken = 0;                 // polls when it jumps
  uint8_t go_when = 0;                    // a fused comparison's test: which of <, =, > make it jump (bits 0-2)
  uint32_t at = 0;                        // byte offset of its first instruction in the image
  const Rec* next = nullptr;              // the record after it
  const Rec* target = nullptr;            // the record a jump goes to
  const Rec* fail = nullptr;              // the record that takes over when a guard fails; null: the handler
  Src a;                                  // the pushed, stepped or assigned variable; a fused run's first push
                                          // (a text constant: its bytes' offset in off, its length in k)
  Src b;                                  // a fused run's second push
  Src dst;                                // the variable a fused run assigns
  const struct LoopPlan* plan = nullptr;  // a loop head: the whole loop
  // A call: its arguments, and the callee: a names index, or the code
  // offset of a procedure of this module.
  uint8_t argc = 0;
  uint8_t named = 0;
  uint32_t callee = 0;
  // The callee's decoded form, found at the first call of the run `serial`
  // to the procedure at callee_off of the image at callee_base.
  mutable const Decoded* callee_form = nullptr;
  mutable const Rec* callee_entry = nullptr;  // its record at the procedure's first instruction, or null
  // A leaf callee's records (see the call): the push and return_value, and
  // the fused operator into a local before it, or null.
  mutable const Rec* leaf_store = nullptr;
  mutable const Rec* leaf_return = nullptr;
  mutable uint64_t callee_serial = 0;
  mutable const uint8_t* callee_base = nullptr;
  mutable uint32_t callee_size = 0, callee_off = 0;
  // A call by names index: what it resolved to in the quiet stretch
  // `resolved_in` (see quiet).
  mutable uint64_t resolved_in = 0;
  mutable const uint8_t* resolved_base = nullptr;
  mutable uint32_t resolved_size = 0;
  mutable uint16_t resolved_off = 0;
};

// A while loop run as a whole while its guards hold: a fused comparison
// at its head that leaves by a forward jump_if_false, then fused
// statements (an operator into a variable, incr, decr) over locals,
// globals and constants, the last jumping back to the head. Among them,
// the shape of an if and else: a fused comparison whose forward
// jump_if_false skips statements, and a statement whose forward jump
// skips others, both landing on a later statement of the loop.
constexpr int kMaxLoopBody = 6;
struct LoopPlan {
  const Rec* head = nullptr;
  const Rec* body[kMaxLoopBody] = {};
  // Where body[k] goes on by a forward jump (a comparison's when it
  // jumps, a statement's always): the body's index, 0 for none.
  int skip[kMaxLoopBody] = {};
  int count = 0;
  int64_t steps = 0;  // the instructions of the longest round (every statement)
  // Or a body `v = f(x)` or `v = x op f()`: this push_call record, its
  // call of one argument or none, and the assignment (or operator and
  // assignment) that jumps back (a leaf callee's instructions are not in
  // steps).
  const Rec* call = nullptr;
};

struct Span {
  uint32_t at, len;
};

struct Decoded {
  const uint8_t* base = nullptr;
  uint32_t size = 0;
  uint32_t proc = 0;    // offset of the procedure header
  uint32_t consts = 0;  // offset of the constant area the frame uses
  uint32_t links = 0;   // offset of the link table the frame uses
  uint32_t lo = 0, hi = 0;
  std::vector<int32_t> rec_at;  // by offset - lo: the record starting there, or -1
  std::vector<Rec> recs;
  std::vector<LoopPlan> plans;  // never grows once records point into it
  std::vector<Span> spans;      // the bytes the records were read from
  std::vector<uint8_t> bytes;   // their copy, span after span

  // Whether the image at base still holds the bytes this form was read from.
  bool same(const uint8_t* image) const {
    const uint8_t* b = bytes.data();
    for (const Span& s : spans) {
      if (std::memcmp(image + s.at, b, s.len) != 0) return false;
      b += s.len;
    }
    return true;
  }
  int32_t record_at(size_t off) const { return off >= lo && off < hi ? rec_at[off - lo] : -1; }
};

uint32_t u16_at(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }

// Length of the instruction at o as its table row describes it, or 0 when
// the row has no function or the instruction passes the image end.
uint32_t instruction_length(const uint8_t* base, uint32_t size, uint32_t o, const OpcodeInfo** row) {
  uint32_t n = 1;
  const OpcodeInfo* info = &kMainOpcodes[base[o]];
  if (base[o] == kExtPrefix) {
    if (o + 1 >= size || base[o + 1] >= kExtSlots) return 0;
    info = &kExtOpcodes[base[o + 1]];
    n = 2;
  }
  if (!opcode_has_function(*info)) return 0;
  for (char c : info->operands) {
    if (o + n > size) return 0;
    if (c == 'x') continue;  // the prefix's own byte, counted above
    if (c == 'n') {
      if (o + n >= size) return 0;
      n += 1 + 2u * base[o + n];
      continue;
    }
    const auto kind = operand_kind(c);
    if (!kind) return 0;
    n += static_cast<uint32_t>(operand_width(*kind));
  }
  if (o + n > size) return 0;
  *row = info;
  return n;
}

// The jump targets an instruction names (its 'j' operands), for the end of
// the procedure.
uint32_t furthest_target(const uint8_t* base, uint32_t o, const OpcodeInfo* row) {
  uint32_t at = o + (base[o] == kExtPrefix ? 2 : 1), far = 0;
  for (char c : row->operands) {
    if (c == 'x') continue;
    if (c == 'n') {
      at += 1 + 2u * base[at];
      continue;
    }
    if (c == 'j') far = std::max(far, u16_at(base + at));
    at += static_cast<uint32_t>(operand_width(*operand_kind(c)));
  }
  return far;
}

constexpr uint32_t kMaxInstructions = 20000;

class Decoder {
 public:
  Decoder(const Interp& in, const uint8_t* base, uint32_t size, uint32_t proc, uint32_t consts, uint32_t links)
      : in_(in) {
    d_ = std::make_unique<Decoded>();
    d_->base = base;
    d_->size = size;
    d_->proc = proc;
    d_->consts = consts;
    d_->links = links;
  }

  std::unique_ptr<Decoded> run() {
    const uint8_t* base = d_->base;
    const uint32_t size = d_->size;
    // The instructions in order from the header to the first return that
    // no forward jump passes (code past it runs its handlers).
    std::vector<uint32_t> starts;
    uint32_t o = d_->proc + kProcHeaderSize, far = 0;
    while (o < size && starts.size() < kMaxInstructions) {
      const OpcodeInfo* row = nullptr;
      const uint32_t n = instruction_length(base, size, o, &row);
      if (n == 0) break;
      starts.push_back(o);
      far = std::max(far, furthest_target(base, o, row));
      o += n;
      if ((base[starts.back()] == kReturn || base[starts.back()] == kReturnValue) && o > far) break;
    }
    d_->lo = d_->proc + kProcHeaderSize;
    d_->hi = std::max(o, d_->lo);
    d_->rec_at.assign(d_->hi - d_->lo, -1);
    for (uint32_t s : starts) decode_at(s);
    // Successors and targets: the record at that byte, or a plain one.
    // (record_for may add records: index, never hold a reference.)
    const size_t decoded = d_->recs.size();  // the exits record_for adds come after
    std::vector<int32_t> next(decoded), target(decoded, -1);
    for (size_t i = 0; i < decoded; ++i) {
      next[i] = record_for(next_at_[i]);
      const Kind kind = d_->recs[i].kind;
      if (kind == kGoto || kind == kBranch || d_->recs[i].then_jump || (kind >= kPushOperateTest && kind < kKinds))
        target[i] = record_for(target_at_[i]);
    }
    // The records stay where they are from here on: link them.
    Rec* recs = d_->recs.data();
    for (size_t i = 0; i < d_->recs.size(); ++i) {
      recs[i].next = recs + (i < next.size() ? next[i] : static_cast<int32_t>(i));
      if (i < target.size() && target[i] >= 0) recs[i].target = recs + target[i];
      if (i < fail_.size() && fail_[i] >= 0) recs[i].fail = recs + fail_[i];
    }
    plan_loops();
    for (Rec& rec : d_->recs) rec.label = kind_labels ? kind_labels[rec.plan ? kKinds : rec.kind] : nullptr;
    keep(d_->proc, d_->hi - d_->proc);
    return std::move(d_);
  }

 private:
  // Push a record standing for the bytes [at, end); its target byte if it
  // jumps.
  int32_t add(const Rec& r, uint32_t end, uint32_t target = 0) {
    d_->recs.push_back(r);
    next_at_.push_back(end);
    target_at_.push_back(target);
    fail_.push_back(-1);
    return static_cast<int32_t>(d_->recs.size() - 1);
  }

  // The record at byte `at`; a plain one made for it when none starts there.
  int32_t record_for(uint32_t at) {
    if (const int32_t i = d_->record_at(at); i >= 0) return i;
    if (auto e = exits_.find(at); e != exits_.end()) return e->second;
    Rec r;
    r.at = at;
    const int32_t i = add(r, at);  // its successor is itself, never followed
    exits_[at] = i;
    return i;
  }

  // The local of a variable operand, or -1.
  static int32_t local_of(uint32_t x) {
    return x - kFirstLocal <= kLastLocal - kFirstLocal ? static_cast<int32_t>(x - kFirstLocal) : -1;
  }

  // The variable of operand x: a local, an argument or a global; false for
  // a link the handler refuses.
  bool variable(uint32_t x, Src* out) {
    if (const int32_t l = local_of(x); l >= 0) {
      out->kind = kSrcLocal;
      out->off = l;
      out->operand = x;
      return true;
    }
    if (x >= kFirstArg) {
      out->kind = kSrcArg;
      out->off = static_cast<int32_t>((x - kFirstArg) / 2);
      out->operand = x;
      return true;
    }
    if (x < 1 || x >= kFirstLocal) return false;
    const uint64_t at = uint64_t{d_->links} + uint64_t{x} * kLinkEntrySize + 6;  // the slot the link resolved to
    if (at + 2 > d_->size) return false;
    const uint32_t number = u16_at(d_->base + at);
    if (number == 0 || number >= kFirstLocal) return false;
    keep(static_cast<uint32_t>(at), 2);
    out->kind = kSrcGlobal;
    out->off = static_cast<int32_t>(number);
    out->operand = number;
    return true;
  }

  // What the push at byte o pushes: a variable or an integer constant;
  // its length in *len.
  bool source(uint32_t o, Src* out) {
    if (o + 3 > d_->size) return false;
    const uint8_t* p = d_->base + o;
    if (p[0] == kPushVar) return variable(u16_at(p + 1), out);
    if (p[0] == kPushConst && constant(u16_at(p + 1), &out->k)) {
      out->kind = kSrcInt;
      return true;
    }
    return false;
  }

  // The integer of the constant at operand x, remembering its bytes.
  bool constant(uint32_t x, int64_t* out) {
    const uint32_t at = d_->consts + x;
    if (at >= d_->size) return false;
    const uint8_t len = d_->base[at];
    VarNum v;
    if (len == 0 || len > kNumTextMax || d_->size - at <= len ||
        !vm_const_number(std::string_view(reinterpret_cast<const char*>(d_->base + at + 1), len), &v) || v.scale != 0)
      return false;
    keep(at, 1u + len);
    *out = v.mant;
    return true;
  }

  // The text of the constant at operand x when the handler pushes it as
  // text (no number); its bytes' offset in *at and its length in *len.
  bool text_constant(uint32_t x, uint32_t* at, uint32_t* len) {
    const uint32_t c = d_->consts + x;
    if (c >= d_->size || d_->base[c] >= 0x80 || d_->size - c - 1 < d_->base[c]) return false;
    VarNum v;
    const std::string_view text(reinterpret_cast<const char*>(d_->base + c + 1), d_->base[c]);
    if (vm_const_number(text, &v)) return false;
    keep(c, 1u + d_->base[c]);
    *at = c + 1;
    *len = d_->base[c];
    return true;
  }

  // Whether a jump starts at o; its target in *t.
  bool jump_at(uint32_t o, uint32_t* t) const {
    if (o + 3 > d_->size || d_->base[o] != kJump) return false;
    *t = u16_at(d_->base + o + 1);
    return *t < d_->size;
  }

  // A call_link at o: of a procedure of this module, or by the names
  // index its link holds (resolved at each call, as the handler does).
  bool call(uint32_t o, Rec* r) {
    if (!vm_steps::call_steps_apply(in_)) return false;
    const uint8_t* p = d_->base + o;
    const uint64_t at = uint64_t{d_->links} + uint64_t{u16_at(p + 2)} * kLinkEntrySize;
    if (d_->size < kModuleHeaderSize || at + kLinkEntrySize > d_->size) return false;
    const uint8_t* e = d_->base + at;
    keep(static_cast<uint32_t>(at), kLinkEntrySize);
    r->kind = kCall;
    r->argc = p[1];
    r->named = u16_at(e + 2) != LK_PRIVATE_PROC;
    r->callee = u16_at(r->named ? e : e + 6);
    return true;
  }

  // The loops a LoopPlan runs: a head of each first at its byte.
  void plan_loops() {
    auto plain_src = [](const Src& v) { return v.kind != kSrcArg; };
    std::vector<LoopPlan> found;
    for (const int32_t i : d_->rec_at) {
      if (i < 0) continue;
      const Rec& h = d_->recs[static_cast<size_t>(i)];
      if (h.kind != kPushOperateTest + 3 || h.when_true || h.poll_taken || h.poll_always || !plain_src(h.a) ||
          !plain_src(h.b))
        continue;
      LoopPlan p;
      p.head = &h;
      p.steps = h.steps;
      bool closed = false;
      for (const Rec* b = h.next; b && p.count < kMaxLoopBody; b = b->next) {
        const bool store = b->kind >= kPushOperateStore && b->kind < kPushOperateTest && plain_src(b->a) &&
                           plain_src(b->b) && plain_src(b->dst);
        const bool step = (b->kind == kIncrLocal || b->kind == kDecrLocal) && plain_src(b->a);
        // An if's test: it jumps forward, without a poll, where it fails.
        const bool test = b->kind == kPushOperateTest + 3 && !b->when_true && !b->poll_taken && !b->poll_always &&
                          plain_src(b->a) && plain_src(b->b);
        if (!store && !step && !test) break;
        p.body[p.count++] = b;
        p.steps += b->steps;
        if (b->then_jump) {
          closed = b->target == &h;
          if (closed || b->target->at <= b->at) break;
        }
      }
      // Every forward jump lands on a later statement of the loop.
      for (int k = 0; closed && k < p.count; ++k) {
        const Rec* b = p.body[k];
        if (b->kind != kPushOperateTest + 3 && !(b->then_jump && b->target != &h)) continue;
        for (int j = k + 1; j < p.count; ++j)
          if (p.body[j] == b->target) p.skip[k] = j;
        closed = p.skip[k] > 0;
      }
      if (const Rec* b = h.next; !closed && b && b->kind == kPushCall && plain_src(b->a)) {
        const Rec* c = b->next;
        const Rec* st = c ? c->next : nullptr;
        // v = f(x), or v = x op f() with the push left below the callee's frame.
        const bool assigns = c && c->argc == 1 && st && st->kind == kAssignLocal && plain_src(st->a);
        const bool operates = c && c->argc == 0 && st && st->kind == kOperateStore && plain_src(st->dst);
        if (c && c->kind == kCall && (assigns || operates) && st->then_jump && st->target == &h) {
          p.call = b;
          p.steps += 1 + st->steps;
          closed = true;
        }
      }
      if (closed) found.push_back(p);
    }
    d_->plans = std::move(found);
    for (const LoopPlan& p : d_->plans) const_cast<Rec*>(p.head)->plan = &p;
  }

  void keep(uint32_t at, uint32_t len) {
    d_->spans.push_back({at, len});
    d_->bytes.insert(d_->bytes.end(), d_->base + at, d_->base + at + len);
  }

  // The records of the instruction at o: the longest run first, each
  // failing over to the next shorter one, the last to the handler.
  void decode_at(uint32_t o) {
    const uint8_t* p = d_->base + o;
    const uint32_t room = d_->size - o;
    const uint32_t x = room >= 3 ? u16_at(p + 1) : 0;
    int32_t first = -1;
    auto chain = [&](const Rec& r, uint32_t end, uint32_t target = 0) {
      const int32_t i = add(r, end, target);
      if (first < 0) {
        first = i;
      } else {
        fail_[static_cast<size_t>(i) - 1] = i;
      }
    };
    Rec r;
    r.at = o;
    const uint8_t op = p[0];
    Src a, b, v;
    // push a, push b, an operator, then an assignment or a branch.
    if (source(o, &a) && source(o + 3, &b) && room >= 7 && kOpers[p[6]].kind != kNotInline) {
      Rec f = r;
      f.oper = kOpers[p[6]];
      f.a = a;
      f.b = b;
      if (room >= 10) {
        const uint32_t y = u16_at(p + 8);
        if (p[7] == kAssign && variable(y, &v)) {
          Rec st = f;
          st.kind = static_cast<Kind>(kPushOperateStore + fused_operator(f.oper));
          st.steps = 4;
          st.dst = v;
          if (uint32_t t; jump_at(o + 10, &t)) {  // the loop's last statement and its jump back
            Rec sj = st;
            sj.steps = 5;
            sj.then_jump = 1;
            chain(sj, o + 13, t);
          }
          chain(st, o + 10);
        } else if ((p[7] == kJumpIfTrue || p[7] == kJumpIfFalse) && y < d_->size) {
          Rec st = f;
          st.kind = static_cast<Kind>(kPushOperateTest + fused_operator(f.oper));
          st.steps = 4;
          st.when_true = p[7] == kJumpIfTrue;
          st.poll_always = st.when_true;
          st.poll_taken = y < o + 10;
          st.go_when = st.when_true ? f.oper.holds : static_cast<uint8_t>(~f.oper.holds & 7);
          chain(st, o + 10, y);
        }
      }
      f.kind = static_cast<Kind>(kPushOperate + fused_operator(f.oper));
      f.steps = 3;
      chain(f, o + 7);
    }
    if (room >= 4 && p[3] == kReturnValue && vm_steps::call_steps_apply(in_) && source(o, &v)) {
      Rec pr = r;  // return x, return 1
      pr.kind = kPushReturn;
      pr.steps = 2;
      pr.a = v;
      chain(pr, o + 4);
    }
    if (room >= 3) {
      // A push that feeds the call after it (whose record follows it).
      auto push_call = [&](const Src& pushed) {
        if (Rec c; room >= 7 && p[3] == kCallLink && call(o + 3, &c)) {
          Rec pc = r;
          pc.kind = kPushCall;
          pc.a = pushed;
          chain(pc, o + 3);
        }
      };
      if (op == kPushVar && variable(x, &v)) {
        push_call(v);
        r.kind = kPushLocal;
        r.a = v;
        chain(r, o + 3);
      } else if (op == kPushConst && source(o, &v)) {
        push_call(v);
        r.kind = kPushInt;
        r.a = v;
        chain(r, o + 3);
      } else if (uint32_t at, len; op == kPushConst && text_constant(x, &at, &len)) {
        r.kind = kPushText;
        r.a.off = static_cast<int32_t>(at);
        r.a.k = len;
        chain(r, o + 3);
      } else if ((op == kAssign || op == kIncr || op == kDecr) && variable(x, &v)) {
        r.kind = op == kAssign ? kAssignLocal : op == kIncr ? kIncrLocal : kDecrLocal;
        r.a = v;
        if (uint32_t t; jump_at(o + 3, &t)) {
          Rec sj = r;
          sj.steps = 2;
          sj.then_jump = 1;
          chain(sj, o + 6, t);
        }
        chain(r, o + 3);
      } else if ((op == kJump || op == kJumpIfTrue || op == kJumpIfFalse) && x < d_->size) {
        r.kind = op == kJump ? kGoto : kBranch;
        r.when_true = op == kJumpIfTrue;
        // jump and jump_if_true poll always, jump_if_false when it goes back.
        r.poll_always = op != kJumpIfFalse;
        r.poll_taken = x < o + 3;
        chain(r, o + 3, x);
      }
    }
    if (first < 0 && (op == kConcat || op == kConcatSwapped)) {
      r.kind = kConcatText;
      r.when_true = op == kConcatSwapped;
      chain(r, o + 1);
    }
    if (first < 0 && op == kCallLink && room >= 4 && call(o, &r)) chain(r, o + 4);
    if (first < 0 && (op == kReturn || op == kReturnValue) && vm_steps::call_steps_apply(in_)) {
      r.kind = op == kReturn ? kRet : kRetValue;
      chain(r, o + 1);
    }
    if (first < 0 && kOpers[op].kind != kNotInline) {
      // The operator on what a call returned, say, then its assignment.
      if (room >= 4 && p[1] == kAssign && variable(u16_at(p + 2), &v)) {
        Rec st = r;
        st.kind = kOperateStore;
        st.oper = kOpers[op];
        st.steps = 2;
        st.dst = v;
        if (uint32_t t; jump_at(o + 4, &t)) {
          Rec sj = st;
          sj.steps = 3;
          sj.then_jump = 1;
          chain(sj, o + 7, t);
        }
        chain(st, o + 4);
      }
      r.kind = kOperate;
      r.oper = kOpers[op];
      chain(r, o + 1);
    }
    if (first < 0) chain(r, o);  // plain: the handler finds its own end
    d_->rec_at[o - d_->lo] = first;
  }

  const Interp& in_;  // whose handlers the calls and returns stand in for
  std::unique_ptr<Decoded> d_;
  std::vector<uint32_t> next_at_, target_at_;
  std::vector<int32_t> fail_;
  std::unordered_map<uint32_t, int32_t> exits_;
};

// ---- the kept forms --------------------------------------------------------------

struct Key {
  const uint8_t* base;
  uint32_t size, proc;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  size_t operator()(const Key& k) const {
    return std::hash<const void*>()(k.base) ^ (static_cast<size_t>(k.proc) * 0x9E3779B97F4A7C15ull) ^ k.size;
  }
};

constexpr size_t kMaxKept = 512;

}  // namespace

struct DecodedKept {
  std::unordered_map<Key, std::unique_ptr<Decoded>, KeyHash> forms;
};

// Where a fast call left its caller: the form and the record to go on at.
struct DecodedReturn {
  const Decoded* form = nullptr;
  const Rec* at = nullptr;
  uint64_t serial = 0;
  uint64_t quiet = 0;  // nothing but records ran since while in.decoded.quiet still reads this
};

DecodedForms::DecodedForms() = default;
DecodedForms::~DecodedForms() = default;

namespace {

void drop_all(DecodedForms& f) {
  if (f.kept) f.kept->forms.clear();
  ++f.serial;
}

// The decoded form of the running procedure, or null when the frame names
// none inside its image. Valid until the serial changes.
const Decoded* running_form(Interp& in) {
  const uint8_t* base = in.vm.regs.module_base;
  const uint8_t* proc = in.vm.regs.proc;
  if (base == nullptr || proc == nullptr || proc < base || in.vm.regs.module_end - proc < kProcHeaderSize ||
      in.vm.regs.constants < base || in.vm.regs.constants > in.vm.regs.module_end)
    return nullptr;
  const Key key{base, static_cast<uint32_t>(in.vm.regs.module_end - base), static_cast<uint32_t>(proc - base)};
  if (in.vm.regs.link_table < base || in.vm.regs.link_table > in.vm.regs.module_end) return nullptr;
  const uint32_t consts = static_cast<uint32_t>(in.vm.regs.constants - base);
  const uint32_t links = static_cast<uint32_t>(in.vm.regs.link_table - base);
  DecodedForms& f = in.decoded;
  if (!f.kept) f.kept = std::make_unique<DecodedKept>();
  auto& kept = f.kept->forms;
  auto it = kept.find(key);
  if (it != kept.end() && it->second->consts == consts && it->second->links == links && it->second->same(base))
    return it->second.get();
  if (it == kept.end() && kept.size() >= kMaxKept) drop_all(f);
  ++f.decodes;
  std::unique_ptr<Decoded>& slot = kept[key];
  if (slot) ++f.serial;  // the stale form goes
  slot = Decoder(in, base, key.size, key.proc, consts, links).run();
  return slot.get();
}

}  // namespace

size_t vm_decoded_count(const Interp& in) { return in.decoded.kept ? in.decoded.kept->forms.size() : 0; }
uint64_t vm_decodes(const Interp& in) { return in.decoded.decodes; }
void vm_decoded_clear(Interp& in) { drop_all(in.decoded); }

namespace {

// Two number forms exchanged field by field: a slot written a moment ago
// field by field reads back at once, a wide copy of it would wait.
[[gnu::always_inline]] inline void swap_nums(VarNumSlot& a, VarNumSlot& b) {
  std::swap(a.mant, b.mant);
  std::swap(a.fit_lo, b.fit_lo);
  std::swap(a.fit_hi, b.fit_hi);
  std::swap(a.cap, b.cap);
  std::swap(a.scale, b.scale);
  std::swap(a.text_made, b.text_made);
}

// The run loop's register values from the machine, read again after
// every handler and poll. Slot indexes count from the stack scope's first
// slot (lb): s and n point at it, the top entry is s[top], the frame's
// first local s[locals], and every index up to `last` is in use.
[[gnu::always_inline]] inline void load_regs(Interp& in, uint32_t*& s, VarNumSlot*& n, int32_t& lb, int32_t& last,
                                             int32_t& locals, int32_t& top, int64_t& steps) {
  lb = in.vars.local_base;
  s = in.vars.slots.data() + lb;
  n = in.vars.nums.data() + lb;
  last = in.vars.last_slot - lb;
  locals = in.vm.regs.locals_base;
  top = in.stack.top;
  steps = in.vm.steps_left;
}

// Whether slot i holds an integer in number form (not a reference).
[[gnu::always_inline]] inline bool slot_int(const uint32_t* s, const VarNumSlot* n, int32_t i, int64_t* out) {
  if ((s[i] & (kSlotNumber | kSlotRef)) != kSlotNumber || n[i].scale != 0) return false;
  *out = n[i].mant;
  return true;
}

// Whether an integer goes into slot i in number form without allocating.
[[gnu::always_inline]] inline bool slot_fits(const uint32_t* s, const VarNumSlot* n, int32_t i, int64_t m) {
  return (s[i] & (kSlotNumber | kSlotRef)) == kSlotNumber && m >= n[i].fit_lo && m <= n[i].fit_hi;
}

[[gnu::always_inline]] inline void put_int(VarNumSlot& x, int64_t m) {
  x.mant = m;
  x.scale = 0;
  x.text_made = 0;
}

// The run loop's registers, as a loop plan takes them over and hands them
// back.
struct Regs {
  Interp& in;
  uint32_t* s;
  VarNumSlot* n;
  int32_t lb, last, locals, top;
  int64_t steps;
  void load() { load_regs(in, s, n, lb, last, locals, top, steps); }
  [[gnu::always_inline]] bool int_at(int32_t i, int64_t* out) const { return slot_int(s, n, i, out); }
  [[gnu::always_inline]] bool fits(int32_t i, int64_t m) const { return slot_fits(s, n, i, m); }
  // A slot above the top that a push is about to write: one that held text
  // takes the number in its own block, as the push's handler would do.
  [[gnu::always_inline]] bool temp_fits(int32_t i, int64_t m) const {
    return slot_fits(s, n, i, m) || ((s[i] & kSlotRef) == 0 && var_take_int_at(in, lb + i, m));
  }
  [[gnu::always_inline]] void put(int32_t i, int64_t m) const { put_int(n[i], m); }
  // A local or a global (plans hold no arguments), as the run loop's
  // slot_of finds it.
  [[gnu::always_inline]] bool slot_of(const Src& v, int32_t limit, int32_t* i, uint32_t* number) const {
    if (v.kind == kSrcLocal) {
      *i = locals + v.off;
      *number = v.operand + static_cast<uint32_t>(locals);
      return *i <= limit;
    }
    *i = v.off - lb;
    *number = v.operand;
    return *i <= -1;
  }
  [[gnu::always_inline]] bool value_of(const Src& v, int64_t* out, uint32_t* number) const {
    if (v.kind == kSrcInt) {
      *out = v.k;
      *number = 0;
      return true;
    }
    int32_t i;
    return slot_of(v, top, &i, number) && int_at(i, out);
  }
};

// The pushes and operator of a fused run at r, with the run loop's guards;
// *idx: a comparison's order.
template <int O>
[[gnu::always_inline]] inline bool fused(const Regs& g, const Rec* r, int64_t* w, int64_t* m, int* idx) {
  const int32_t t1 = g.top + 1, t2 = g.top + 2;
  int64_t u;
  uint32_t nu, nw;
  if (t2 > g.last || !g.value_of(r->a, &u, &nu) || !g.temp_fits(t1, u) || !g.value_of(r->b, w, &nw) ||
      !g.temp_fits(t2, *w) || !fused_value<O>(u, *w, r->oper.holds, m, idx) || !g.temp_fits(t1, *m))
    return false;
  if (nu | nw) g.in.last_read_var = nw ? nw : nu;
  return true;
}

// One fused statement of a loop body, as its record runs it; false (with
// nothing changed) where the record's guards fail.
template <int O>
[[gnu::always_inline]] inline bool fused_store(Regs& g, const Rec* r) {
  int32_t dst;
  uint32_t nd;
  int64_t w, m;
  int idx = 0;
  if (!g.slot_of(r->dst, g.last, &dst, &nd) || !fused<O>(g, r, &w, &m, &idx) || !g.fits(dst, m)) return false;
  g.put(g.top + 1, m);
  g.put(g.top + 2, w);
  g.put(dst, m);
  g.steps -= r->steps;
  return true;
}

// Where a loop plan's run ended: at a record (the head's own kind when
// `head` is set), or at resync after a poll.
struct LoopEnd {
  const Rec* at;
  bool head;
  bool resync;
  bool pressed = false;  // at a call whose poll saw the break key
};

// A loop's statements with their slots found and checked once: where
// polls run no other code, nothing but the loop itself writes its slots,
// and the loop never changes a slot's kind, scale, block or place, so
// what is left to check each round is the values.
struct Step {
  const int64_t* a = nullptr;  // the sources' numbers (a constant's own)
  const int64_t* b = nullptr;
  VarNumSlot* dst = nullptr;  // the variable written (incr, decr: also read)
  int64_t lo = 0, hi = 0;     // what fits dst
  uint32_t last_read = 0;     // last_read_var after the pushes; 0: unchanged
  int op = 0;                 // fused operator 0-3; 4 incr, 5 decr
  uint8_t holds = 0;
  uint8_t go_when = 0;  // a comparison: which orders make it jump
  bool test = false;    // a comparison and its jump_if_false
  int skip = 0;         // the step a forward jump goes on at (the plan's skip, one more), 0 for none
  int64_t steps = 0;
  const Rec* rec = nullptr;
};

// The statement of record r, or false when a guard its record checks
// would fail as things stand (the records then run it).
bool compile_step(const Regs& g, const Rec* r, Step* out) {
  const int32_t t1 = g.top + 1, t2 = g.top + 2;
  auto number_slot = [&](int32_t i) { return (g.s[i] & (kSlotNumber | kSlotRef)) == kSlotNumber; };
  auto source = [&](const Src& v, const int64_t** p, uint32_t* number) {
    if (v.kind == kSrcInt) {
      *p = &v.k;
      *number = 0;
      return true;
    }
    int32_t i;
    if (!g.slot_of(v, g.top, &i, number) || !number_slot(i) || g.n[i].scale != 0) return false;
    *p = &g.n[i].mant;
    return true;
  };
  out->rec = r;
  out->steps = r->steps;
  int32_t d;
  uint32_t nd;
  if (r->kind == kIncrLocal || r->kind == kDecrLocal) {
    out->op = r->kind == kIncrLocal ? 4 : 5;
    if (!g.slot_of(r->a, g.last, &d, &nd) || !number_slot(d) || g.n[d].scale != 0) return false;
  } else {
    out->op = fused_operator(r->oper);
    out->holds = r->oper.holds;
    out->go_when = r->go_when;
    uint32_t na, nb;
    if (t2 > g.last || !number_slot(t1) || !number_slot(t2) || !source(r->a, &out->a, &na) ||
        !source(r->b, &out->b, &nb))
      return false;
    out->last_read = nb ? nb : na;
    out->test = r->kind >= kPushOperateTest;
    if (out->test) return true;
    if (!g.slot_of(r->dst, g.last, &d, &nd) || !number_slot(d)) return false;
  }
  out->dst = &g.n[d];
  out->lo = g.n[d].fit_lo;
  out->hi = g.n[d].fit_hi;
  return true;
}

// v op k as fused_value does, for an operator known only at run time.
[[gnu::always_inline]] inline bool step_value(int op, int64_t u, int64_t w, uint8_t holds, int64_t* m, int* idx) {
  switch (op) {
    case 0:
      return fused_value<0>(u, w, holds, m, idx);
    case 1:
      return fused_value<1>(u, w, holds, m, idx);
    case 2:
      return fused_value<2>(u, w, holds, m, idx);
    default:
      return fused_value<3>(u, w, holds, m, idx);
  }
}

// A break seen at the jump back of a loop whose polls run no code (which
// read nothing of the machine, so the registers are stored only now):
// false where the run is to stop or find its place again.
bool checked_break(const Decoded* d, const Rec* h, Regs& g, uint64_t seen) {
  g.in.vm.regs.ip = d->base + h->at;
  g.in.vm.steps_left = g.steps;
  g.in.stack.top = g.top;
  return vm_break_seen(g.in) == ERR_OK && seen == g.in.decoded.serial;
}

// The commonest loop, a comparison and one statement whose operator O
// (as Step::op) is known here: the rounds of run_checked_loop below, in
// straight code.
struct Bounds {
  VarNumSlot& t1;
  VarNumSlot& t2;
  int64_t lo1, hi1, lo2, hi2;
};
template <int O>
LoopEnd run_one_statement(const Decoded* d, const LoopPlan& p, Regs& g, uint64_t seen, const Step& hs, const Step& bs,
                          const Bounds& t) {
  const Rec* h = p.head;
  // The head's result is 0 or 1: where both fit, every round's check of it
  // would pass; where one does not, the head runs by its records.
  if (t.lo1 > 0 || t.hi1 < 1) return {h, true, false};
  // What stays the same from round to round, held here rather than read
  // again through pointers the rounds write beside.
  const int64_t lo1 = t.lo1, hi1 = t.hi1, lo2 = t.lo2, hi2 = t.hi2, round = p.steps;
  const int64_t head_steps = hs.steps, body_steps = bs.steps, body_lo = bs.lo, body_hi = bs.hi;
  const int64_t *head_a = hs.a, *head_b = hs.b, *body_a = bs.a, *body_b = bs.b;
  const uint32_t head_read = hs.last_read, body_read = bs.last_read;
  const uint8_t head_holds = hs.holds, body_holds = bs.holds, go_when = hs.go_when;
  VarNumSlot& t1 = t.t1;
  VarNumSlot& t2 = t.t2;
  VarNumSlot& dst = *bs.dst;
  int64_t steps = g.steps;
  auto end = [&](LoopEnd e) {
    g.steps = steps;
    return e;
  };
  for (;;) {
    if (steps <= round) return end({h, true, false});
    int64_t u = *head_a, w = *head_b, m;
    int idx = 0;
    if (u < lo1 || u > hi1 || w < lo2 || w > hi2) return end({h, true, false});
    fused_value<3>(u, w, head_holds, &m, &idx);
    if (head_read) g.in.last_read_var = head_read;
    put_int(t1, m);
    put_int(t2, w);
    steps -= head_steps;
    if ((go_when >> idx) & 1) return end({h->target, false, false});  // leaves by a forward jump: no poll
    if constexpr (O >= 4) {
      m = dst.mant + (O == 4 ? 1 : -1);
      if (m > kNumMantMax || m < -kNumMantMax || m < body_lo || m > body_hi) return end({bs.rec, false, false});
      put_int(dst, m);
    } else {
      u = *body_a;
      w = *body_b;
      if (u < lo1 || u > hi1 || w < lo2 || w > hi2 || !fused_value<O>(u, w, body_holds, &m, &idx) || m < lo1 ||
          m > hi1 || m < body_lo || m > body_hi)
        return end({bs.rec, false, false});
      if (body_read) g.in.last_read_var = body_read;
      put_int(t1, m);
      put_int(t2, w);
      put_int(dst, m);
    }
    steps -= body_steps;
    if (ui_break_pressed()) {
      g.steps = steps;
      if (!checked_break(d, h, g, seen)) return {nullptr, false, true};
    }
  }
}

// A statement of run_steps, packed: what its record reads, writes and
// checks, with the code of what it does (0-2 an operator into a
// variable, 3 a comparison into one, 4 incr, 5 decr, 6 a comparison and
// its jump_if_false).
struct Op {
  const int64_t* a;
  const int64_t* b;
  VarNumSlot* dst;
  int64_t lo;     // what a result may be: it fits dst and the first temporary, and 16 digits
  uint64_t span;  // from lo, as in_range takes it
  int64_t steps;
  uint32_t last_read;
  uint8_t code, holds, go_when;
  uint8_t skip;  // the op a forward jump goes on at, 0 for none
};

// Whether x lies in the range from lo that span covers: one comparison.
[[gnu::always_inline]] inline bool in_range(int64_t x, int64_t lo, uint64_t span) {
  return static_cast<uint64_t>(x) - static_cast<uint64_t>(lo) <= span;
}

// The range from lo to hi as in_range takes it; one no value is in where
// hi is below lo (every value in reach lies within 10^17 of 0).
[[gnu::always_inline]] inline void make_range(int64_t lo, int64_t hi, int64_t* from, uint64_t* span) {
  *from = lo <= hi ? lo : INT64_MAX;
  *span = lo <= hi ? static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) : 0;
}

// The rounds of run_steps below, `kClean` where every value the loop reads
// lies in what both temporaries take and each write is kept there too (so
// no read needs a check), and the temporaries hold integers whose text is
// not made (so a write of their number is all a record's put does).
template <bool kClean>
LoopEnd step_rounds(const Decoded* d, const LoopPlan& p, Regs& g, uint64_t seen, const Step* steps, const Op* ops,
                    int count, VarNumSlot& t1, VarNumSlot& t2) {
  const Rec* h = p.head;
  int64_t ulo = 0, wlo = 0;
  uint64_t uspan = 0, wspan = 0;
  make_range(t1.fit_lo, t1.fit_hi, &ulo, &uspan);
  make_range(t2.fit_lo, t2.fit_hi, &wlo, &wspan);
  const int64_t round = p.steps;
  uint32_t& last_read_var = g.in.last_read_var;
  // The budget in a local: the break poll's call would make every step
  // read it again.
  int64_t left = g.steps;
  auto temps = [&](int64_t v1, int64_t v2) {
    if constexpr (kClean) {
      t1.mant = v1;
      t2.mant = v2;
    } else {
      put_int(t1, v1);
      put_int(t2, v2);
    }
  };
  auto end = [&](LoopEnd e) {
    g.steps = left;
    return e;
  };
  for (;;) {
    if (left <= round) return end({h, true, false});
    for (int k = 0;;) {
      const Op& o = ops[k];
      const int64_t u = *o.a, w = *o.b;
      int64_t m;
      if constexpr (!kClean) {
        if (o.code != 4 && o.code != 5 && (!in_range(u, ulo, uspan) || !in_range(w, wlo, wspan)))
          return end({steps[k].rec, k == 0, false});
      }
      switch (o.code) {
        case 6: {  // a comparison and its jump_if_false, which polls nothing
          const int idx = (u > w) - (u < w) + 1;
          temps((o.holds >> idx) & 1, w);
          if (o.last_read) last_read_var = o.last_read;
          left -= o.steps;
          if (((o.go_when >> idx) & 1) == 0) {
            ++k;
          } else if (k == 0) {
            return end({h->target, false, false});  // leaves the loop
          } else {
            k = o.skip;
          }
          continue;
        }
        case 4:
        case 5:
          m = u + (o.code == 4 ? 1 : -1);
          if (!in_range(m, o.lo, o.span)) return end({steps[k].rec, k == 0, false});
          break;
        case 3:
          m = (o.holds >> ((u > w) - (u < w) + 1)) & 1;
          goto operated;
        case 0:
          m = u + w;
          goto operated;
        case 1:
          m = u - w;
          goto operated;
        default:
          m = w - u;
        operated:
          if (!in_range(m, o.lo, o.span)) return end({steps[k].rec, k == 0, false});
          temps(m, w);
          if (o.last_read) last_read_var = o.last_read;
      }
      put_int(*o.dst, m);
      left -= o.steps;
      if (o.skip) {  // a forward jump, which polls
        k = o.skip;
        if (ui_break_pressed()) {
          g.steps = left;
          if (!checked_break(d, steps[k].rec, g, seen)) return {nullptr, false, true};
        }
        continue;
      }
      if (++k == count) break;
    }
    if (ui_break_pressed()) {
      g.steps = left;
      if (!checked_break(d, h, g, seen)) return {nullptr, false, true};
    }
  }
}

// The rounds of run_checked_loop for any plan: no statement of a plan
// reads the temporaries.
LoopEnd run_steps(const Decoded* d, const LoopPlan& p, Regs& g, uint64_t seen, const Step* steps, int count,
                  VarNumSlot& t1, VarNumSlot& t2) {
  const Rec* h = p.head;
  const int64_t lo1 = t1.fit_lo, hi1 = t1.fit_hi, lo2 = t2.fit_lo, hi2 = t2.fit_hi;
  // A comparison's result is 0 or 1: where one does not fit, the records run.
  if (lo1 > 0 || hi1 < 1) return {h, true, false};
  // What every read value may be so that no read needs a check: what both
  // temporaries take, within 16 digits.
  const int64_t rlo = std::max({lo1, lo2, -kNumMantMax}), rhi = std::min({hi1, hi2, kNumMantMax});
  bool clean = rlo <= rhi && t1.scale == 0 && t2.scale == 0 && t1.text_made == 0 && t2.text_made == 0;
  Op ops[kMaxLoopBody + 1];
  int64_t clean_lo[kMaxLoopBody + 1], clean_hi[kMaxLoopBody + 1];
  for (int k = 0; k < count; ++k) {
    const Step& st = steps[k];
    // A variable in a temporary's slot: the records' order of writes counts.
    if (st.dst == &t1 || st.dst == &t2) return {nullptr, false, false};
    Op& o = ops[k];
    o.a = st.op >= 4 ? &st.dst->mant : st.a;
    o.b = st.op >= 4 ? &st.dst->mant : st.b;
    o.dst = st.dst;
    // What the record checks of its result: the 16 digits, its variable
    // (not a comparison's: its 0 or 1 fits the temporary), the temporary.
    int64_t lo = std::max(st.lo, -kNumMantMax), hi = std::min(st.hi, kNumMantMax);
    if (st.op < 4) {
      lo = std::max(lo, lo1);
      hi = std::min(hi, hi1);
    }
    o.steps = st.steps;
    o.last_read = st.last_read;
    o.code = static_cast<uint8_t>(st.test ? 6 : st.op);
    o.holds = st.holds;
    o.go_when = st.go_when;
    o.skip = static_cast<uint8_t>(st.skip);
    clean = clean && *o.a >= rlo && *o.a <= rhi && *o.b >= rlo && *o.b <= rhi;
    // Kept clean: a write leaving what reads may hold stops the loop
    // there, a stop the records would not make but which leaves what
    // they leave.
    make_range(lo, hi, &o.lo, &o.span);
    clean_lo[k] = std::max(lo, rlo);
    clean_hi[k] = std::min(hi, rhi);
  }
  if (!clean) return step_rounds<false>(d, p, g, seen, steps, ops, count, t1, t2);
  for (int k = 0; k < count; ++k) make_range(clean_lo[k], clean_hi[k], &ops[k].lo, &ops[k].span);
  return step_rounds<true>(d, p, g, seen, steps, ops, count, t1, t2);
}

// Rounds of a loop whose polls run no other code: each round does what
// its records would, checking only values. Ends as run_loop does.
LoopEnd run_checked_loop(const Decoded* d, const LoopPlan& p, Regs& g, uint64_t seen) {
  const Rec* h = p.head;
  Step steps[kMaxLoopBody + 1];
  const int count = p.count + 1;
  if (!compile_step(g, h, &steps[0])) return {h, true, false};
  for (int k = 0; k < p.count; ++k) {
    if (!compile_step(g, p.body[k], &steps[k + 1])) return {nullptr, false, false};  // run by records
    steps[k + 1].skip = p.skip[k] ? p.skip[k] + 1 : 0;
  }
  VarNumSlot& t1 = g.n[g.top + 1];
  VarNumSlot& t2 = g.n[g.top + 2];
  const int64_t lo1 = t1.fit_lo, hi1 = t1.fit_hi, lo2 = t2.fit_lo, hi2 = t2.fit_hi;
  if (p.count == 1) {
    const Bounds t{t1, t2, lo1, hi1, lo2, hi2};
    switch (steps[1].op) {
      case 0:
        return run_one_statement<0>(d, p, g, seen, steps[0], steps[1], t);
      case 1:
        return run_one_statement<1>(d, p, g, seen, steps[0], steps[1], t);
      case 2:
        return run_one_statement<2>(d, p, g, seen, steps[0], steps[1], t);
      case 3:
        return run_one_statement<3>(d, p, g, seen, steps[0], steps[1], t);
      case 4:
        return run_one_statement<4>(d, p, g, seen, steps[0], steps[1], t);
      default:
        return run_one_statement<5>(d, p, g, seen, steps[0], steps[1], t);
    }
  }
  return run_steps(d, p, g, seen, steps, count, t1, t2);
}

// A return's exchange of the value's slot and the first argument's, where
// the value goes: the two swap their blocks with each block's fit, and the
// value's slot keeps the argument's number; the caller then writes the
// value into the argument's slot.
void exchange_returned(uint32_t* s, VarNumSlot* n, int32_t value, int32_t arg) {
  std::swap(s[value], s[arg]);
  VarNumSlot& x = n[arg];
  VarNumSlot& y = n[value];
  y.mant = x.mant;
  y.scale = x.scale;
  y.text_made = x.text_made;
  std::swap(x.fit_lo, y.fit_lo);
  std::swap(x.fit_hi, y.fit_hi);
  std::swap(x.cap, y.cap);
}

// The loop `while (i < n) v = f(x)` or `while (i < n) v = x op f()` of a
// plan with a call, f a leaf callee its call record knows (see the call),
// where polls run no other code: its slots are found and checked once, as
// run_checked_loop does (every slot from the head's first temporary to the
// last the callee writes, the sources and the variable assigned hold
// numbers; the call's own checks, the catch block and the frame limit stay
// as they are while only the loop runs), and each round checks the values
// and what fits each slot it writes, in the order the records check them,
// and polls at the call and at the jump back. Where a guard fails the round stops at the record it
// belongs to, everything before that done; where the call's poll sees the
// key, at the call, which then takes its frame (`pressed`).
template <bool kOperates>
LoopEnd run_call_loop(const Decoded* d, const LoopPlan& p, Regs& g, uint64_t seen, const uint8_t* touched) {
  Interp& in = g.in;
  const Rec* h = p.head;
  const Rec* pc = p.call;
  const Rec* c = pc->next;
  const Rec* as = c->next;
  const LoopEnd at_head{h, true, false};
  // The callee as the call record finds it.
  const uint8_t* base = d->base;
  uint32_t size = d->size, off = c->callee;
  if (c->named) {
    if (c->resolved_in != in.decoded.quiet || c->resolved_base != touched || !touched) return at_head;
    base = c->resolved_base;
    size = c->resolved_size;
    off = c->resolved_off;
  }
  if (c->leaf_return == nullptr || c->callee_serial != in.decoded.serial || c->callee_base != base ||
      c->callee_size != size || c->callee_off != off || size < kModuleHeaderSize || off + kProcHeaderSize > size ||
      in.vm.frame_depth + 1 >= static_cast<int32_t>(in.vm.frames.size()) ||
      (in.catches.depth > 0 && in.catches.contexts[in.catches.depth].status == kCatchBlock))
    return at_head;
  const uint8_t* hd = base + off;
  const int32_t lc = hd[0], params = hd[1], argc = c->argc;
  const uint32_t mask = static_cast<uint32_t>(hd[2] | hd[3] << 8);
  // The arguments a number each: a reference parameter would raise.
  if (params > argc || (params == 1 && (mask & 1) == 0)) return at_head;
  uint32_t* s = g.s;
  VarNumSlot* n = g.n;
  // The push at a0 (the argument, or the operand below the callee's
  // frame), the callee's locals after it, its two temporaries b0 and c0;
  // the return leaves the value at ret.
  const int32_t top0 = g.top, a0 = top0 + 1, ct = a0 + lc, b0 = ct + 1, c0 = ct + 2, ret = a0 + 1 - argc;
  // The callee's second temporary is written only by its operator.
  const int32_t written = c->leaf_store ? c0 : b0;
  if (written > g.last) return at_head;
  auto number_slot = [&](int32_t i) { return (s[i] & (kSlotNumber | kSlotRef)) == kSlotNumber; };
  for (int32_t i = a0; i <= written; ++i)
    if (!number_slot(i)) return at_head;
  Step hs;
  if (!compile_step(g, h, &hs)) return at_head;
  // The pushed value and the variable assigned.
  const int64_t* push_v = &pc->a.k;
  uint32_t push_read = 0, nd = 0;
  int32_t i, dst;
  if (pc->a.kind != kSrcInt) {
    if (!g.slot_of(pc->a, top0, &i, &push_read) || !number_slot(i) || n[i].scale != 0) return at_head;
    push_v = &n[i].mant;
  }
  // The assignment's variable, or the operator's and then its assignment's.
  if (!g.slot_of(kOperates ? as->dst : as->a, g.last, &dst, &nd) || dst >= a0 || !number_slot(dst)) return at_head;
  [[maybe_unused]] const Oper as_oper = as->oper;
  // A source of the callee: a constant, a local of its own, the argument
  // or a global; *slot kConst for a constant (globals sit below 0).
  constexpr int32_t kConst = INT32_MIN;
  auto callee_src = [&](const Src& v, int32_t* slot, uint32_t* number) {
    *slot = kConst;
    *number = 0;
    if (v.kind == kSrcInt) return true;
    if (v.kind == kSrcLocal) {
      *slot = a0 + 1 + v.off;
      *number = v.operand + static_cast<uint32_t>(a0 + 1);
      if (*slot > ct) return false;
    } else if (v.kind == kSrcGlobal) {
      *slot = v.off - g.lb;
      *number = v.operand;
      if (*slot > -1 || !number_slot(*slot)) return false;
    } else {
      if (v.off != 0 || argc == 0) return false;
      *slot = a0;
      *number = vm_stack_number(a0);
    }
    return n[*slot].scale == 0 || *slot == a0;
  };
  const Rec* ls = c->leaf_store;
  const Rec* lr = c->leaf_return;
  int32_t sa = kConst, sb = kConst, wrote = kConst, sr;
  uint32_t na = 0, nb = 0, nr;
  int op = 0;
  uint8_t holds = 0;
  int64_t charge = 3;  // the call, the push and the return
  if (ls) {
    wrote = a0 + 1 + ls->dst.off;
    if (wrote > ct || !callee_src(ls->a, &sa, &na) || !callee_src(ls->b, &sb, &nb)) return at_head;
    op = ls->kind - kPushOperateStore;
    holds = ls->oper.holds;
    charge += ls->steps;
  }
  if (!callee_src(lr->a, &sr, &nr)) return at_head;
  const uint32_t store_read = nb ? nb : na, ret_read = lr->a.kind != kSrcInt ? nr : 0;
  const int64_t round = p.steps + charge, head_steps = hs.steps, as_steps = as->steps;
  const int64_t *head_a = hs.a, *head_b = hs.b;
  const uint32_t head_read = hs.last_read;
  const uint8_t head_holds = hs.holds, go_when = hs.go_when;
  const int64_t ka = ls ? ls->a.k : 0, kb = ls ? ls->b.k : 0, kr = lr->a.k;
  int64_t steps = g.steps;
  auto fit = [&](int32_t at, int64_t v) { return v >= n[at].fit_lo && v <= n[at].fit_hi; };
  auto end = [&](LoopEnd e, int32_t top) {
    g.steps = steps;
    g.top = top;
    return e;
  };
  for (;;) {
    if (steps <= round) return end(at_head, top0);
    // The head.
    int64_t u = *head_a, w = *head_b, m;
    int idx = 0;
    fused_value<3>(u, w, head_holds, &m, &idx);
    if (!fit(a0, u) || !fit(a0 + 1, w) || !fit(a0, m)) return end(at_head, top0);
    if (head_read) in.last_read_var = head_read;
    put_int(n[a0], m);
    put_int(n[a0 + 1], w);
    steps -= head_steps;
    if ((go_when >> idx) & 1) return end({h->target, false, false}, top0);  // leaves by a forward jump: no poll
    // The push.
    const int64_t x = *push_v;
    if (!fit(a0, x)) return end({pc, false, false}, top0);
    put_int(n[a0], x);
    if (push_read) in.last_read_var = push_read;
    --steps;
    // The callee's records, then the call's poll.
    int64_t m2 = 0, w2 = 0, v;
    if (ls) {
      const int64_t u2 = sa == kConst ? ka : n[sa].mant;
      w2 = sb == kConst ? kb : n[sb].mant;
      if (!fit(b0, u2) || !fit(c0, w2) || !step_value(op, u2, w2, holds, &m2, &idx) || !fit(b0, m2) || !fit(wrote, m2))
        return end({c, false, false}, a0);
    }
    v = sr == kConst ? kr : sr == wrote ? m2 : n[sr].mant;
    if (!fit(b0, v)) return end({c, false, false}, a0);
    if (ui_break_pressed()) return end({c, false, false, true}, a0);
    if (ls) {
      put_int(n[c0], w2);
      put_int(n[wrote], m2);
      if (store_read) in.last_read_var = store_read;
    }
    if (ret_read) in.last_read_var = ret_read;
    // The return's exchange of the value and the first argument's slot
    // (none where the value is already in place).
    if (!kOperates || b0 != ret) exchange_returned(s, n, b0, ret);
    put_int(n[ret], v);
    steps -= charge;
    // The operator on the push and the value, then the assignment, and
    // the poll at its jump back.
    if constexpr (kOperates) {
      if (!apply(as_oper, n[a0].mant, v, &m) || !fit(a0, m) || !fit(dst, m)) return end({as, false, false}, ret);
      put_int(n[a0], m);
      v = m;
    } else if (!fit(dst, v)) {
      return end({as, false, false}, ret);
    }
    put_int(n[dst], v);
    steps -= as_steps;
    if (ui_break_pressed()) {
      g.steps = steps;
      g.top = top0;
      if (!checked_break(d, h, g, seen)) return {nullptr, false, true};
    }
  }
}

// Rounds of the loop at plan.head, each exactly what its records do one
// by one, until the loop leaves, a guard fails or the poll at the jump back
// stops it. Each round needs the budget of a whole round; else the head
// runs by its records.
LoopEnd run_loop(const Decoded* d, const LoopPlan& p, Regs& g, uint64_t seen) {
  const Rec* h = p.head;
  // Where polls run no code, the checked rounds are tried again after one
  // round here: a temporary that held text (left by the code that ran
  // before the loop) holds a number from then on.
  const bool pure = !ui_break_poll_runs_code();
  for (int round = 0;; ++round) {
    if (pure && round < 2) {
      const LoopEnd e = run_checked_loop(d, p, g, seen);
      if (e.at || e.resync) return e;
    }
    if (g.steps <= p.steps) return {h, true, false};
    int64_t w, m;
    int idx = 0;
    if (!fused<3>(g, h, &w, &m, &idx)) return {h, true, false};
    g.put(g.top + 1, m);
    g.put(g.top + 2, w);
    g.steps -= h->steps;
    if ((h->go_when >> idx) & 1) return {h->target, false, false};  // leaves by a forward jump: no poll
    for (int k = 0; k < p.count;) {
      const Rec* b = p.body[k];
      bool done;
      switch (static_cast<int>(b->kind)) {
        case kPushOperateTest + 3:  // an if's test: its forward jump polls nothing
          done = fused<3>(g, b, &w, &m, &idx);
          if (done) {
            g.put(g.top + 1, m);
            g.put(g.top + 2, w);
            g.steps -= b->steps;
            k = (b->go_when >> idx) & 1 ? p.skip[k] : k + 1;
            continue;
          }
          break;
        case kPushOperateStore + 0:
          done = fused_store<0>(g, b);
          break;
        case kPushOperateStore + 1:
          done = fused_store<1>(g, b);
          break;
        case kPushOperateStore + 2:
          done = fused_store<2>(g, b);
          break;
        case kPushOperateStore + 3:
          done = fused_store<3>(g, b);
          break;
        default: {  // incr, decr
          int32_t i;
          uint32_t number;
          int64_t v = 0;
          done = g.slot_of(b->a, g.last, &i, &number) && g.int_at(i, &v);
          const int64_t next = v + (b->kind == kIncrLocal ? 1 : -1);
          done = done && next <= kNumMantMax && next >= -kNumMantMax && g.fits(i, next);
          if (done) {
            g.put(i, next);
            g.steps -= b->steps;
          }
        }
      }
      if (!done) return {b, false, false};
      if (!p.skip[k]) {
        ++k;
        continue;
      }
      // A forward jump and its poll, which may run other code: everything
      // is read again after it, and the round goes on by its records where
      // the budget no longer holds what is left of it.
      k = p.skip[k];
      const Rec* at = p.body[k];
      g.in.vm.regs.ip = d->base + at->at;
      g.in.vm.steps_left = g.steps;
      g.in.stack.top = g.top;
      if (vm_check_break(g.in) != ERR_OK || seen != g.in.decoded.serial) return {nullptr, false, true};
      g.load();
      if (g.steps <= p.steps) return {at, false, false};
    }
    // The jump back and its poll, which may run other code: everything is
    // read again after it.
    g.in.vm.regs.ip = d->base + h->at;
    g.in.vm.steps_left = g.steps;
    g.in.stack.top = g.top;
    if (vm_check_break(g.in) != ERR_OK || seen != g.in.decoded.serial) return {nullptr, false, true};
    g.load();
  }
}

}  // namespace

// The loop's helpers are lambdas on its registers; one left out of line
// would keep every register in memory.
#if defined(__GNUC__)
#define ZVX_INLINE __attribute__((always_inline))
#else
#define ZVX_INLINE
#endif

// GCC's common-subexpression pass and its merging of equal code tails
// join the bodies of the kinds into shared blocks, which costs each kind
// its own jump prediction and keeps more in memory; its vector copies of
// slots just written field by field wait for those writes.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-gcse", "no-crossjumping", "no-tree-slp-vectorize")))
#endif
// Aligned to a cache line, which aligns this file's code as a whole: its
// loops then sit at the same place within their lines in every program
// that links them. Placed as the link happened to place them, the same
// loop ran a tenth slower in the editor than in a test without a window.
#if defined(__GNUC__)
__attribute__((aligned(64)))
#endif
void vm_run_decoded(Interp& in) {
  uint64_t seen = ++in.decoded.serial;
  const Decoded* d = nullptr;
  const Rec* r = nullptr;
  // The registers of the loop. Slot indexes count from the stack scope's
  // first slot: s and n point at it, the top entry is s[top], the frame's
  // first local s[locals], and every index up to `last` is in use.
  uint32_t* s = nullptr;
  VarNumSlot* n = nullptr;
  int32_t last = 0, locals = 0, top = 0;
  int32_t lb = 0;  // the stack scope's first slot: globals sit below it
  int64_t steps = 0;
  bool returns_value = false;  // the return under way returns a value
  // The slot a push_call record just wrote and its integer, for the call
  // it goes on to (-1: none).
  int32_t known_at = -1;
  int64_t known_v = 0;
  // The break key was polled for the call at r and seen: it takes its frame.
  bool polled = false;
  // Polls run no other code (read again after every handler): a poll that
  // raises nothing then leaves the registers as they were.
  bool pure_polls = !ui_break_poll_runs_code();
  // The image whose module the last call by names index touched in this
  // in.decoded.quiet stretch; none while the resolve hook may answer otherwise.
  const uint8_t* touched = nullptr;
  bool keep_resolved = vm_resolve_keeps(in);

  auto load = [&] { load_regs(in, s, n, lb, last, locals, top, steps); };
  auto store = [&](uint32_t at) {
    in.vm.regs.ip = d->base + at;
    in.vm.steps_left = steps;
    in.stack.top = top;
  };
  auto int_at = [&](int32_t i, int64_t* out) ZVX_INLINE { return slot_int(s, n, i, out); };
  auto fits = [&](int32_t i, int64_t m) ZVX_INLINE { return slot_fits(s, n, i, m); };
  auto temp_fits = [&](int32_t i, int64_t m) ZVX_INLINE {
    return slot_fits(s, n, i, m) || ((s[i] & kSlotRef) == 0 && var_take_int_at(in, lb + i, m));
  };
  auto put = [&](int32_t i, int64_t m) ZVX_INLINE { put_int(n[i], m); };
  // The slot index of a variable (from s), or false when the handler is to
  // find it: a local past `limit`, a global the globals no longer reach.
  // *number: its slot number.
  auto slot_of = [&](const Src& v, int32_t limit, int32_t* i, uint32_t* number) ZVX_INLINE {
    if (v.kind == kSrcLocal) {
      *i = locals + v.off;
      *number = v.operand + static_cast<uint32_t>(locals);
      return *i <= limit;
    }
    if (v.kind == kSrcGlobal) {
      *i = v.off - lb;
      *number = v.operand;
      return *i <= -1;
    }
    // An argument: its own slot, or the variable its reference names.
    const int32_t a = in.vm.regs.arg_base + v.off;
    if (a < 0 || a > last) return false;
    const uint32_t w = s[a];
    if ((w & kSlotRef) == 0) {
      *i = a;
      *number = vm_stack_number(a);
      return a <= limit;
    }
    const int32_t at = var_index(in, w & ~kSlotRef);
    *i = at - lb;
    *number = w & ~kSlotRef;
    return at >= 0 && *i <= limit;
  };
  // Copy the text of slot from into slot to when to's block holds it, as
  // an assignment does; false, with nothing done, for a number, a
  // reference or a block too small.
  auto copy_text = [&](int32_t from, int32_t to) ZVX_INLINE {
    const uint32_t wf = s[from], wt = s[to];
    if (((wf | wt) & kSlotRef) != 0 || (wf & kSlotNumber) != 0) return false;
    uint8_t* h = in.vars.heap.data();
    const uint32_t at = wt & kSlotOffset;
    uint32_t len, cap;
    std::memcpy(&len, h + wf, 4);
    std::memcpy(&cap, h + at - 4, 4);
    if (cap < len) return false;
    s[to] = at;  // text from here on
    std::memcpy(h + at, &len, 4);
    std::memmove(h + at + 4, h + wf + 4, len);
    return true;
  };
  // The integer a source pushes; *number: the variable's slot number, 0
  // for a constant. Only locals at or below the top are read (a slot above
  // it would be written by a push before the read).
  auto value_of = [&](const Src& v, int64_t* out, uint32_t* number) ZVX_INLINE {
    if (v.kind == kSrcInt) {
      *out = v.k;
      *number = 0;
      return true;
    }
    int32_t i;
    return slot_of(v, top, &i, number) && int_at(i, out);
  };

#if defined(__GNUC__)
  static const void* const kLabels[kKinds + 1] = {
      &&plain,         &&push_local,  &&push_int,    &&assign_local, &&incr,         &&decr,
      &&operate,       &&go_to,       &&branch,      &&call,         &&ret,          &&ret,
      &&operate_store, &&push_return, &&push_text,   &&concat_text,  &&push_call,    &&push_op_0,
      &&push_op_1,     &&push_op_2,   &&push_op_3,   &&push_store_0, &&push_store_1, &&push_store_2,
      &&push_store_3,  &&push_test_0, &&push_test_1, &&push_test_2,  &&push_test_3,  &&loop_head};
#define ZVX_NEXT() goto * r->label
  kind_labels = kLabels;
#else
#define ZVX_NEXT() goto dispatch
#endif

resync:
  ++in.decoded.quiet;
  touched = nullptr;
  if (in.vm.target_depth >= in.vm.frame_depth) return;
  pure_polls = !ui_break_poll_runs_code();
  keep_resolved = vm_resolve_keeps(in);
  if (seen != in.decoded.serial) d = nullptr;  // it may have been freed meanwhile
  if (!d || in.vm.regs.module_base != d->base || in.vm.regs.proc != d->base + d->proc ||
      in.vm.regs.module_end != d->base + d->size || in.vm.regs.constants != d->base + d->consts ||
      in.vm.regs.link_table != d->base + d->links)
    d = running_form(in);
  seen = in.decoded.serial;
  if (d && in.vm.regs.ip >= d->base) {
    if (const int32_t i = d->record_at(static_cast<size_t>(in.vm.regs.ip - d->base)); i >= 0) {
      r = d->recs.data() + i;
      load();
      ZVX_NEXT();
    }
  }
  plain_step(in);
  goto resync;

#if !defined(__GNUC__)
dispatch:
  switch (r->kind) {
    case kPushLocal:
      goto push_local;
    case kPushInt:
      goto push_int;
    case kAssignLocal:
      goto assign_local;
    case kIncrLocal:
      goto incr;
    case kDecrLocal:
      goto decr;
    case kOperate:
      goto operate;
    case kGoto:
      goto go_to;
    case kBranch:
      goto branch;
    case kCall:
      goto call;
    case kRet:
    case kRetValue:
      goto ret;
    case kOperateStore:
      goto operate_store;
    case kPushReturn:
      goto push_return;
    case kPushText:
      goto push_text;
    case kConcatText:
      goto concat_text;
    case kPushCall:
      goto push_call;
    case kPushOperate + 0:
      goto push_op_0;
    case kPushOperate + 1:
      goto push_op_1;
    case kPushOperate + 2:
      goto push_op_2;
    case kPushOperate + 3:
      goto push_op_3;
    case kPushOperateStore + 0:
      goto push_store_0;
    case kPushOperateStore + 1:
      goto push_store_1;
    case kPushOperateStore + 2:
      goto push_store_2;
    case kPushOperateStore + 3:
      goto push_store_3;
    case kPushOperateTest + 0:
      goto push_test_0;
    case kPushOperateTest + 1:
      goto push_test_1;
    case kPushOperateTest + 2:
      goto push_test_2;
    case kPushOperateTest + 3:
      goto push_test_3;
    default:
      goto plain;
  }
#endif

fail:
  if (r->fail) {
    r = r->fail;
    ZVX_NEXT();
  }
plain:
  store(r->at);
  plain_step(in);
  goto resync;

poll:
  // The break key. A poll that runs no code reads nothing of the machine,
  // so the registers are stored only for a break; one that may run other
  // code (the keyboard's hook) sees them stored and everything is read
  // again after it.
  if (pure_polls) {
    if (!ui_break_pressed()) ZVX_NEXT();
    store(r->at);
    if (vm_break_seen(in) != ERR_OK || seen != in.decoded.serial) goto resync;
    ZVX_NEXT();
  }
  store(r->at);
  if (vm_check_break(in) != ERR_OK || seen != in.decoded.serial) goto resync;
  ++in.decoded.quiet;
  touched = nullptr;
  load();
  ZVX_NEXT();

push_local : {
  const int32_t t1 = top + 1;
  int64_t v;
  uint32_t number;
  int32_t i;
  // Only locals at or below the top are read (a slot above it would be
  // written by the push before the read).
  if (steps <= 1 || t1 > last || !slot_of(r->a, top, &i, &number)) goto fail;
  if (int_at(i, &v)) {
    if (!temp_fits(t1, v)) goto fail;
    put(t1, v);
  } else if (!copy_text(i, t1)) {
    goto fail;
  }
  in.last_read_var = number;
  top = t1;
  --steps;
  r = r->next;
  ZVX_NEXT();
}
push_int : {
  const int32_t t1 = top + 1;
  if (steps <= 1 || t1 > last || !temp_fits(t1, r->a.k)) goto fail;
  put(t1, r->a.k);
  top = t1;
  --steps;
  r = r->next;
  ZVX_NEXT();
}
push_call : {
  // An integer pushed as push_local or push_int would push it, then the
  // call record after this one, told what went where; a text is the push
  // record's.
  const int32_t t1 = top + 1;
  int64_t v;
  uint32_t number = 0;
  int32_t i;
  if (steps <= 1 || t1 > last || r->next->kind != kCall) goto fail;
  if (r->a.kind == kSrcInt) {
    v = r->a.k;
  } else if (!slot_of(r->a, top, &i, &number) || !int_at(i, &v)) {
    goto fail;
  }
  if (!temp_fits(t1, v)) goto fail;
  put(t1, v);
  if (r->a.kind != kSrcInt) in.last_read_var = number;
  top = t1;
  --steps;
  known_at = t1;
  known_v = v;
  r = r->next;
  goto call_pushed;
}
assign_local : {
  int32_t dst;
  uint32_t number;
  int64_t v;
  if (steps <= r->steps || top < 0 || !slot_of(r->a, last, &dst, &number)) goto fail;
  if (int_at(top, &v)) {
    if (!fits(dst, v)) goto fail;
    put(dst, v);
  } else if (!copy_text(top, dst)) {
    goto fail;
  }
  --top;
  steps -= r->steps;
  if (r->then_jump) {
    r = r->target;
    goto poll;
  }
  r = r->next;
  ZVX_NEXT();
}
incr:
decr : {
  int32_t i;
  uint32_t number;
  int64_t v;
  if (steps <= r->steps || !slot_of(r->a, last, &i, &number) || !int_at(i, &v)) goto fail;
  const int64_t m = v + (r->kind == kIncrLocal ? 1 : -1);
  if (m > kNumMantMax || m < -kNumMantMax || !fits(i, m)) goto fail;
  put(i, m);
  steps -= r->steps;
  if (r->then_jump) {
    r = r->target;
    goto poll;
  }
  r = r->next;
  ZVX_NEXT();
}
call:
  known_at = -1;
call_pushed : {
  // What vm_call_proc does for a call of a procedure that passes its
  // checks; a call that would grow the frames or the stack, copy an
  // argument, empty a local or raise goes to the handler with nothing
  // changed (a names index resolved here is resolved again there, to the
  // same effect).
  const int32_t argc = r->argc;
  const int32_t depth = in.vm.frame_depth + 1;
  if (steps <= 1 || argc > top + 1 || depth >= static_cast<int32_t>(in.vm.frames.size())) goto fail;
  const uint8_t* base = d->base;
  uint32_t size = d->size, off = r->callee;
  if (r->named) {
    if (r->resolved_in == in.decoded.quiet && r->resolved_base == touched && touched) {
      base = r->resolved_base;
      size = r->resolved_size;
      off = r->resolved_off;
    } else {
      VmCallable c;
      if (vm_resolve_index(in, static_cast<int32_t>(r->callee), &c) != ERR_OK || c.kind != VmCallable::Kind::Proc ||
          c.command)
        goto fail;
      base = c.image.data();
      size = static_cast<uint32_t>(c.image.size());
      off = c.offset;
      touched = keep_resolved ? base : nullptr;
      r->resolved_in = in.decoded.quiet;
      r->resolved_base = base;
      r->resolved_size = size;
      r->resolved_off = c.offset;
    }
  }
  if (size < kModuleHeaderSize || off + kProcHeaderSize > size) goto fail;
  const uint8_t* h = base + off;  // locals, parameters, by-value mask
  const int32_t lc = h[0], params = h[1];
  const uint32_t mask = static_cast<uint32_t>(h[2] | h[3] << 8);
  if (argc < params || top + lc > last) goto fail;
  const int32_t first_arg = top + 1 - argc;
  for (int32_t a = 0; a < argc; ++a) {
    // Extra arguments and by-value parameters take a value (the handler
    // copies a referenced one); a reference parameter needs a reference
    // (the handler raises), past the mask's 16 bits anything.
    const bool ref = (s[first_arg + a] & kSlotRef) != 0;
    const int32_t bit = params - 1 - a;
    const bool by_value = a >= params || (bit < 16 && ((mask >> bit) & 1) != 0);
    if (ref ? by_value : (!by_value && bit < 16)) goto fail;
  }
  for (int32_t i = 1; i <= lc; ++i)
    if ((s[top + i] & kSlotRef) != 0) goto fail;
  // A leaf callee needs no frame: one whose records from its first are a
  // push and return_value, or a fused operator into a local of its own and
  // then those. What they would leave goes into place at once (its
  // temporaries, its local, the returned value where the return puts it),
  // the budget is charged for every instruction, and the break key is
  // polled once, as the call would poll it. Only where every record's
  // guards hold as they stand (a slot not yet in number form, an argument
  // held by reference, a catch block: the frame is pushed), polls run no
  // code and the key is up; a pressed key is raised inside the callee, as
  // the handlers do.
  bool pressed = polled;
  polled = false;
  if (!pressed && pure_polls && r->leaf_return != nullptr && r->callee_serial == in.decoded.serial &&
      r->callee_base == base && r->callee_size == size && r->callee_off == off) {
    const int32_t ct = top + lc, t1 = ct + 1;  // the callee's top and the slot above it
    // A source as the callee reads it: its locals from top + 1, its
    // arguments from first_arg, the local the fused operator wrote
    // (`wrote`) holding what it wrote.
    int32_t wrote = -1;
    int64_t wrote_v = 0;
    auto leaf_value = [&](const Src& v, int64_t* out, uint32_t* number) ZVX_INLINE {
      int32_t i;
      if (v.kind == kSrcInt) {
        *out = v.k;
        *number = 0;
        return true;
      }
      if (v.kind == kSrcLocal) {
        i = top + 1 + v.off;
        *number = v.operand + static_cast<uint32_t>(top + 1);
        if (i > ct) return false;
      } else if (v.kind == kSrcGlobal) {
        i = v.off - lb;
        *number = v.operand;
        if (i > -1) return false;
      } else {
        i = first_arg + v.off;
        if (v.off >= argc) return false;
        *number = vm_stack_number(i);
        if (i == known_at) {  // an integer in number form, pushed a moment ago
          *out = known_v;
          return true;
        }
        if ((s[i] & kSlotRef) != 0) return false;
      }
      if (i == wrote) {
        *out = wrote_v;
        return true;
      }
      return int_at(i, out);
    };
    int64_t charge = 3;  // the call, the push and the return
    int32_t t2 = -1;
    int64_t w2 = 0;
    uint32_t read = 0;
    bool leaf = true;
    if (const Rec* c = r->leaf_store) {
      const int32_t dst = top + 1 + c->dst.off;
      int64_t u, w, m;
      uint32_t nu, nw;
      int idx = 0;
      if (dst <= last && ct + 2 <= last && leaf_value(c->a, &u, &nu) && fits(t1, u) && leaf_value(c->b, &w, &nw) &&
          fits(ct + 2, w) && step_value(c->kind - kPushOperateStore, u, w, c->oper.holds, &m, &idx) && fits(t1, m) &&
          fits(dst, m)) {
        wrote = dst;
        wrote_v = m;
        t2 = ct + 2;
        w2 = w;
        read = nw ? nw : nu;
        charge += c->steps;
      } else {
        leaf = false;
      }
    }
    const Rec* c = r->leaf_return;
    int64_t v;
    uint32_t nv;
    if (leaf && steps > charge && t1 <= last && leaf_value(c->a, &v, &nv) && fits(t1, v) &&
        !(in.catches.depth > 0 && in.catches.contexts[in.catches.depth].status == kCatchBlock)) {
      pressed = ui_break_pressed();
      if (!pressed) {
        if (t2 >= 0) {
          put(t2, w2);
          put(wrote, wrote_v);
          if (read) in.last_read_var = read;
        }
        if (c->a.kind != kSrcInt) in.last_read_var = nv;
        if (t1 != first_arg) {
          // The return's exchange of the value and the first argument's
          // slot, with the value written straight into its place.
          exchange_returned(s, n, t1, first_arg);
          put(first_arg, v);
        } else {
          put(t1, v);
        }
        top = first_arg;
        steps -= charge;
        r = r->next;
        // The assignment that takes the value, as its record would do it
        // (the value is on top, an integer in number form).
        if (r->kind == kAssignLocal) {
          int32_t dst;
          uint32_t nd;
          if (steps > r->steps && slot_of(r->a, last, &dst, &nd) && fits(dst, v)) {
            put(dst, v);
            --top;
            steps -= r->steps;
            if (r->then_jump) {
              r = r->target;
              goto poll;
            }
            r = r->next;
          }
        }
        ZVX_NEXT();
      }
    }
  }
  --steps;
  in.vm.frame_depth = depth;
  {
    // The frame from the registers as they are, then the return address
    // (storing it into the registers first would make the copy wait for it).
    CallFrame& f = in.vm.frames[static_cast<size_t>(depth)];
    f = in.vm.regs;
    f.ip = d->base + r->at + 4;
  }
  if (static_cast<size_t>(depth) >= in.decoded.returns.size()) in.decoded.returns.resize(in.vm.frames.size());
  in.decoded.returns[static_cast<size_t>(depth)] = DecodedReturn{d, r->next, in.decoded.serial, in.decoded.quiet};
  if (base != d->base || size != d->size) {
    in.vm.regs.module_base = base;
    in.vm.regs.module_end = base + size;
    in.vm.regs.constants = base + std::min<uint32_t>(u16_at(base + MH_CONSTANTS), size);
    in.vm.regs.link_table = base + std::min<uint32_t>(u16_at(base + MH_LINKS), size);
  }
  in.vm.regs.native_frame = 0;
  in.vm.regs.result_to_rc = 0;
  in.vm.regs.proc = h;
  in.vm.regs.ip = h + kProcHeaderSize;
  in.vm.regs.local_count = lc;
  in.vm.regs.arg_count = argc;
  in.vm.regs.locals_base = top + 1;
  in.vm.regs.arg_base = first_arg;
  top += lc;
  in.vm.steps_left = steps;
  in.stack.top = top;
  if ((pressed ? vm_break_seen(in) : vm_check_break(in)) != ERR_OK || seen != in.decoded.serial) goto resync;
  if (!pure_polls) {
    ++in.decoded.quiet;
    touched = nullptr;
  }
  if (r->callee_serial != in.decoded.serial || r->callee_form == nullptr || r->callee_base != base ||
      r->callee_size != size || r->callee_off != off) {
    const Decoded* f = running_form(in);
    if (seen != in.decoded.serial) goto resync;  // the caller's form went
    r->callee_form = f;
    const int32_t e = f ? f->record_at(off + kProcHeaderSize) : -1;
    r->callee_entry = e >= 0 ? f->recs.data() + e : nullptr;
    const Rec* c = r->callee_entry;
    r->leaf_store = nullptr;
    if (c && c->kind >= kPushOperateStore && c->kind < kPushOperateTest && !c->then_jump && c->dst.kind == kSrcLocal) {
      r->leaf_store = c;
      c = c->next;
    }
    r->leaf_return = c && c->kind == kPushReturn ? c : nullptr;
    r->callee_serial = in.decoded.serial;
    r->callee_base = base;
    r->callee_size = size;
    r->callee_off = off;
  }
  if (r->callee_entry == nullptr) goto resync;
  d = r->callee_form;
  r = r->callee_entry;
  if (pure_polls)
    locals = first_arg + argc;
  else
    load();
  ZVX_NEXT();
}
ret : {
  // A return that closes no catch block of its procedure; return_value
  // only with its value left on the stack for the caller.
  if (steps <= 1 || (in.catches.depth > 0 && in.catches.contexts[in.catches.depth].status == kCatchBlock)) goto fail;
  returns_value = r->kind == kRetValue;
  if (returns_value && (in.vm.regs.result_to_rc != 0 || top < in.vm.regs.arg_base || in.vm.regs.arg_base < 0))
    goto fail;
  goto leave;
}
push_text : {
  // The constant's bytes into the slot above the top, when its block holds
  // them, as the push's assignment does.
  const int32_t t1 = top + 1;
  if (steps <= 1 || t1 > last || (s[t1] & kSlotRef) != 0) goto fail;
  uint8_t* h = in.vars.heap.data();
  const uint32_t at = s[t1] & kSlotOffset, len = static_cast<uint32_t>(r->a.k);
  uint32_t cap;
  std::memcpy(&cap, h + at - 4, 4);
  if (cap < len) goto fail;
  s[t1] = at;
  std::memcpy(h + at, &len, 4);
  std::memcpy(h + at + 4, d->base + r->a.off, len);
  top = t1;
  --steps;
  r = r->next;
  ZVX_NEXT();
}
concat_text : {
  // Two texts joined into the deeper entry's block, b appended in place
  // (or, swapped, a moved behind b), when the block holds the result; into
  // a new block when the heap has room for it. Numbers, references and a
  // full heap are the handler's.
  if (steps <= 1 || top < 1) goto fail;
  const uint32_t wa = s[top - 1], wb = s[top];
  if (((wa | wb) & (kSlotRef | kSlotNumber)) != 0) goto fail;
  uint8_t* h = in.vars.heap.data();
  uint32_t la, lb2, cap;
  std::memcpy(&la, h + wa, 4);
  std::memcpy(&lb2, h + wb, 4);
  std::memcpy(&cap, h + wa - 4, 4);
  const bool swapped = r->when_true != 0;
  const uint32_t lim = LSTR_CAP_LINE;
  const uint32_t n1 = std::min(swapped ? lb2 : la, lim);
  const uint32_t n2 = std::min(swapped ? la : lb2, lim - n1);
  const uint32_t total = n1 + n2;
  if (cap >= total) {
    char* t = reinterpret_cast<char*>(h + wa + 4);
    const char* b = reinterpret_cast<const char*>(h + wb + 4);
    if (swapped) {
      std::memmove(t + n1, t, n2);
      std::memcpy(t, b, n1);
    } else {
      std::memcpy(t + n1, b, n2);
    }
    std::memcpy(h + wa, &total, 4);
  } else if (static_cast<uint64_t>(in.vars.heap_free) + kBlockHeader + ((total + 3u) & ~3u) <= in.vars.heap.size()) {
    var_concat_at(in, lb + top - 1, lb + top, swapped, LSTR_CAP_LINE);  // allocates, never compacts
  } else {
    goto fail;
  }
  --top;
  --steps;
  r = r->next;
  ZVX_NEXT();
}
push_return : {
  const int32_t t1 = top + 1;
  int64_t v;
  uint32_t number;
  if (steps <= 2 || t1 > last || !value_of(r->a, &v, &number) || !temp_fits(t1, v) ||
      (in.catches.depth > 0 && in.catches.contexts[in.catches.depth].status == kCatchBlock) ||
      in.vm.regs.result_to_rc != 0 || t1 < in.vm.regs.arg_base || in.vm.regs.arg_base < 0)
    goto fail;
  if (r->a.kind != kSrcInt) in.last_read_var = number;
  put(t1, v);
  top = t1;
  --steps;
  returns_value = true;
  goto leave;
}
leave : {
  // The return itself, its checks passed.
  const int32_t dest = in.vm.regs.arg_base;
  --steps;
  const int32_t depth = in.vm.frame_depth;
  in.vm.regs = in.vm.frames[static_cast<size_t>(depth)];
  in.vm.frame_depth = depth - 1;
  if (returns_value) {
    std::swap(s[top], s[dest]);
    swap_nums(n[top], n[dest]);
  }
  top = dest - (returns_value ? 0 : 1);
  in.vm.steps_left = steps;
  in.stack.top = top;
  if (in.vm.target_depth >= in.vm.frame_depth) return;
  // Back in a caller a call record left: on at the record after it.
  if (static_cast<size_t>(depth) < in.decoded.returns.size()) {
    const DecodedReturn& back = in.decoded.returns[static_cast<size_t>(depth)];
    const Decoded* f = back.form;
    // Where nothing but records ran since the call, the frame holds what
    // the call record saved; else the registers must show the caller.
    if (back.serial == in.decoded.serial &&
        (back.quiet == in.decoded.quiet ||
         (in.vm.regs.ip == f->base + back.at->at && in.vm.regs.proc == f->base + f->proc &&
          in.vm.regs.module_base == f->base && in.vm.regs.module_end == f->base + f->size &&
          in.vm.regs.constants == f->base + f->consts && in.vm.regs.link_table == f->base + f->links))) {
      d = f;
      r = back.at;
      locals = in.vm.regs.locals_base;  // nothing else ran: the slots are where they were
      ZVX_NEXT();
    }
  }
  goto resync;
}
operate : {
  int64_t u, v, m;
  if (steps <= 1 || top < 1 || !int_at(top - 1, &u) || !int_at(top, &v) || !apply(r->oper, u, v, &m) ||
      !fits(top - 1, m))
    goto fail;
  put(top - 1, m);
  --top;
  --steps;
  r = r->next;
  ZVX_NEXT();
}
operate_store : {
  int64_t u, v, m;
  int32_t dst;
  uint32_t number;
  if (steps <= r->steps || top < 1 || !int_at(top - 1, &u) || !int_at(top, &v) || !apply(r->oper, u, v, &m) ||
      !fits(top - 1, m) || !slot_of(r->dst, last, &dst, &number) || !fits(dst, m))
    goto fail;
  put(top - 1, m);
  put(dst, m);
  top -= 2;
  steps -= r->steps;
  if (r->then_jump) {
    r = r->target;
    goto poll;
  }
  r = r->next;
  ZVX_NEXT();
}
go_to : {
  if (steps <= 1) goto fail;
  --steps;
  r = r->target;
  goto poll;
}
branch : {
  int64_t v;
  if (steps <= 1 || top < 0 || !int_at(top, &v)) goto fail;
  --top;
  --steps;
  const bool go = (v != 0) == (r->when_true != 0);
  const bool polls = r->poll_always || (go && r->poll_taken);
  r = go ? r->target : r->next;
  if (polls) goto poll;
  ZVX_NEXT();
}
loop_head : {
  if (r->plan->call && !pure_polls) goto push_test_3;
  Regs g{in, s, n, lb, last, locals, top, steps};
  const Rec* pc = r->plan->call;
  const LoopEnd e = !pc                                     ? run_loop(d, *r->plan, g, seen)
                    : pc->next->next->kind == kOperateStore ? run_call_loop<true>(d, *r->plan, g, seen, touched)
                                                            : run_call_loop<false>(d, *r->plan, g, seen, touched);
  if (e.resync) goto resync;
  if (!pure_polls) {
    ++in.decoded.quiet;
    touched = nullptr;
  }
  s = g.s;
  n = g.n;
  lb = g.lb;
  last = g.last;
  locals = g.locals;
  top = g.top;
  steps = g.steps;
  r = e.at;
  if (e.head) goto push_test_3;
  if (e.pressed) {
    polled = true;
    goto call;
  }
  ZVX_NEXT();
}
// The fused runs, one body per operator. Each checks what the three or
// four instructions would check one by one, then writes what they write.
// The first push may not read a slot above the top, nor the second one the
// slot the first push writes: the handlers would read what the pushes wrote.
#define ZVX_FUSED_GUARDS(O, STEPS)                                                                                  \
  const int32_t t1 = top + 1, t2 = top + 2;                                                                         \
  int64_t u, w, m;                                                                                                  \
  uint32_t nu, nw;                                                                                                  \
  int idx = 0;                                                                                                      \
  if (steps <= (STEPS) || t2 > last || !value_of(r->a, &u, &nu) || !temp_fits(t1, u) || !value_of(r->b, &w, &nw) || \
      !temp_fits(t2, w) || !fused_value<O>(u, w, r->oper.holds, &m, &idx) || !temp_fits(t1, m))                     \
    goto fail;                                                                                                      \
  if (nu | nw) in.last_read_var = nw ? nw : nu;
#define ZVX_PUSH_OPERATE(O) \
  push_op_##O : {           \
    ZVX_FUSED_GUARDS(O, 3)  \
    put(t1, m);             \
    put(t2, w);             \
    top = t1;               \
    steps -= 3;             \
    r = r->next;            \
    ZVX_NEXT();             \
  }
#define ZVX_PUSH_STORE(O)                             \
  push_store_##O : {                                  \
    int32_t dst;                                      \
    uint32_t nd;                                      \
    if (!slot_of(r->dst, last, &dst, &nd)) goto fail; \
    ZVX_FUSED_GUARDS(O, r->steps)                     \
    if (!fits(dst, m)) goto fail;                     \
    put(t1, m);                                       \
    put(t2, w);                                       \
    put(dst, m);                                      \
    steps -= r->steps;                                \
    if (r->then_jump) {                               \
      r = r->target;                                  \
      goto poll;                                      \
    }                                                 \
    r = r->next;                                      \
    ZVX_NEXT();                                       \
  }
#define ZVX_PUSH_TEST(O)                                                                       \
  push_test_##O : {                                                                            \
    ZVX_FUSED_GUARDS(O, 4)                                                                     \
    put(t1, m);                                                                                \
    put(t2, w);                                                                                \
    steps -= 4;                                                                                \
    const bool go = O == 3 ? ((r->go_when >> idx) & 1) != 0 : (m != 0) == (r->when_true != 0); \
    const bool polls = r->poll_always || (go && r->poll_taken);                                \
    r = go ? r->target : r->next;                                                              \
    if (polls) goto poll;                                                                      \
    ZVX_NEXT();                                                                                \
  }
  ZVX_PUSH_OPERATE(0)
  ZVX_PUSH_OPERATE(1)
  ZVX_PUSH_OPERATE(2)
  ZVX_PUSH_OPERATE(3)
  ZVX_PUSH_STORE(0)
  ZVX_PUSH_STORE(1)
  ZVX_PUSH_STORE(2)
  ZVX_PUSH_STORE(3)
  ZVX_PUSH_TEST(0)
  ZVX_PUSH_TEST(1)
  ZVX_PUSH_TEST(2)
  ZVX_PUSH_TEST(3)
#undef ZVX_PUSH_TEST
#undef ZVX_PUSH_STORE
#undef ZVX_PUSH_OPERATE
#undef ZVX_FUSED_GUARDS
#undef ZVX_NEXT
}
#undef ZVX_INLINE
