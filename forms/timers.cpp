// Macro timers (see timers.h).
#include "forms/timers.h"

#include <algorithm>

#include <time.h>

#include <bitset>
#include <string>
#include <vector>

#include "base/record_pool.h"
#include "forms/ctl_cmdline.h"
#include "forms/forms_state.h"
#include "forms/objects.h"
#include "forms/prop_dispatch.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/event_tables.h"
#include "macro/exit_path.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/key_input.h"
#include "macro/stack.h"

namespace {

struct MacroTimer {
  PoolRecordHead head;
  uint32_t native_id;  // index + 1 while running, 0 otherwise
  int32_t procedure;   // names index; unused by the current timer
  int32_t argument;    // heap handle of the string argument, 0 none
};

constexpr uint16_t kTimerPoolStep = 10;
// Ten records first, then half again each time: a fixed step copied the
// whole table once per ten timers, quadratic in a macro that starts many.
}  // namespace

RecordPool obj_timer_pool_make() {
  RecordPool p = record_pool_make(sizeof(MacroTimer), kTimerPoolStep);
  p.growth_percent = 50;
  return p;
}

namespace {

uint32_t system_clock_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}
uint32_t clock_ms(const TimersState& ts) { return ts.clock ? ts.clock() : system_clock_ms(); }

void native_stop(FormsState& fs, uint16_t id) {
  TimersState& ts = fs.timers;
  cmdline_timer_stop(fs, id);
  if (!ts.polled_ids[id]) return;
  ts.polled_ids[id] = false;
  // From the end: freeing all timers goes newest first, so each is found at
  // once and the erase moves nothing.
  for (size_t i = ts.polled.size(); i-- > 0;)
    if (ts.polled[i].id == id) {
      ts.polled.erase(ts.polled.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

// Id 0 is no timer to the window system.
bool native_start(FormsState& fs, uint16_t id, uint32_t ms) {
  if (id == 0) return false;
  native_stop(fs, id);
  if (obj_timer_window(fs)) return cmdline_timer_start(fs, id, ms);
  TimersState& ts = fs.timers;
  ts.polled.push_back({id, ms, clock_ms(ts)});
  ts.polled_ids[id] = true;
  return true;
}

MacroTimer* rec(TimersState& ts, int32_t index) {
  return pool_is_live(&ts.pool, index) ? static_cast<MacroTimer*>(pool_record(&ts.pool, index)) : nullptr;
}

void stop(FormsState& fs, MacroTimer* t) {
  if (t->native_id) native_stop(fs, static_cast<uint16_t>(t->native_id));
  t->native_id = 0;
}

void release(TimersState& ts, MacroTimer* t) {
  if (t->argument) prop_assign_string_slot(&t->argument, std::nullopt);
  pool_free(&ts.pool, t);
}

}  // namespace

XfWindow* obj_timer_window(FormsState& fs) {
  const WindowObject* cl = obj_command_line(fs);
  return cl ? form_object(cl).client_window : nullptr;
}

uint32_t obj_timers_now(const FormsState& fs) { return clock_ms(fs.timers); }
void obj_timers_use_clock(FormsState& fs, uint32_t (*now)()) {
  TimersState& ts = fs.timers;
  ts.clock = now;
  ts.polled.clear();
  ts.polled_ids.reset();
}

bool obj_timer_free(FormsState& fs, int32_t index) {
  TimersState& ts = fs.timers;
  MacroTimer* t = rec(ts, index);
  if (!t) return false;
  if (index == ts.current) {
    ts.current = -1;
    ts.current_native = 0;
  }
  stop(fs, t);
  release(ts, t);
  std::erase(ts.missed, static_cast<uint16_t>(index + 1));
  return true;
}

void obj_timer_free_all(FormsState& fs) {
  TimersState& ts = fs.timers;
  // Newest first: the polled list is in start order, so freeing oldest
  // first searched and shifted the whole list once per timer.
  for (int32_t i = ts.pool.count; i-- > 0;) obj_timer_free(fs, i);
  pool_release(&ts.pool);
  ts.current = -1;
  ts.current_native = 0;
  ts.running = 0;
  ts.current_fired = false;
}

bool obj_timer_current_fired(FormsState& fs, bool clear) {
  TimersState& ts = fs.timers;
  const bool f = ts.current_fired;
  if (clear) ts.current_fired = false;
  return f;
}
bool obj_timer_is_current(const FormsState& fs, uint16_t native_id) {
  return native_id != 0 && native_id == fs.timers.current_native;
}
void obj_timers_hold(FormsState& fs, bool hold) {
  TimersState& ts = fs.timers;
  if (hold && !ts.held) ts.missed.clear();
  ts.held = hold;
}
void obj_timers_run_missed(Interp& in) {
  TimersState& ts = forms_of(in).timers;
  if (ts.held) return;
  const std::vector<uint16_t> due = std::move(ts.missed);
  ts.missed.clear();
  for (uint16_t id : due) obj_timer_fired(in, id);
}
bool obj_timers_held(const FormsState& fs) { return fs.timers.held; }
int32_t obj_timer_count(const FormsState& fs) { return fs.timers.pool.live; }
int32_t obj_timer_current_index(const FormsState& fs) { return fs.timers.current; }
int32_t obj_timer_running(const FormsState& fs) { return fs.timers.running; }

void obj_timer_fired(Interp& in, uint16_t native_id) {
  FormsState& fs = forms_of(in);
  TimersState& ts = fs.timers;
  const int32_t index = native_id - 1;
  MacroTimer* t = rec(ts, index);
  if (!t) return;
  if (index == ts.current) {  // one-shot: the wait sees ON-TIMER
    stop(fs, t);
    ts.current_native = 0;
    ts.current_fired = true;
    return;
  }
  if (ts.held) {
    if (std::find(ts.missed.begin(), ts.missed.end(), native_id) == ts.missed.end()) ts.missed.push_back(native_id);
    return;
  }
  VmCallable c;
  if (vm_resolve_index(in, t->procedure, &c) != 0 || c.kind == VmCallable::Kind::None) return;  // calls nothing
  const std::string arg(prop_slot_string(t->argument));
  ts.running = index + 1;
  KeyTables& tables = in.keys->tables;
  const KeyDispatchState saved = tables.current;
  if (t->argument) {
    const std::string_view a[1] = {arg};
    vm_call_index(in, t->procedure, a);
  } else {
    vm_call_index(in, t->procedure, {});
  }
  tables.current = saved;
  ts.running = 0;
  // A procedure that asked to leave, run from the main loop: nothing outside
  // it will take the exit.
  if (in.vm.frame_depth == 0) exit_if_requested(in);
}

int32_t obj_timers_run_due(Interp& in) {
  FormsState& fs = forms_of(in);
  const uint32_t now = clock_ms(fs.timers);
  std::vector<uint16_t> due;
  for (TimersState::Polled& n : fs.timers.polled)
    if (now - n.last >= n.interval) {
      n.last = now;
      due.push_back(n.id);
    }
  for (uint16_t id : due) obj_timer_fired(in, id);
  return static_cast<int32_t>(due.size());
}

// set_timer: milliseconds [procedure [argument]]; rc = the record index.
void bi_set_timer(Interp& in) {
  FormsState& fs = forms_of(in);
  TimersState& ts = fs.timers;
  int32_t n = 0;
  if (!bi_count(in, 1, 3, &n)) return;
  int32_t ms = 0, proc = 0;
  if (!bi_arg_int(in, n, 0, &ms)) return;
  if (n >= 2 && !bi_arg_int(in, n, 1, &proc)) return;
  const std::string arg = n >= 3 ? bi_arg_str(in, n, 2) : std::string();
  core_drop(in, n);
  MacroTimer* t = nullptr;
  bool fresh = true;
  if (n == 1 && (t = rec(ts, ts.current)) != nullptr) {
    stop(fs, t);
    ts.current_native = 0;
    fresh = false;
  } else {
    t = static_cast<MacroTimer*>(pool_alloc(&ts.pool));
    if (!t) return vm_set_rc(in, ERR_NOT_ENOUGH_MEMORY);
  }
  const int32_t index = pool_index(&ts.pool, t);
  const auto id = static_cast<uint16_t>(index + 1);  // index 65535 gives id 0, which cannot start
  if (!native_start(fs, id, static_cast<uint32_t>(ms < 0 ? 0 : ms))) {
    if (fresh)
      pool_free(&ts.pool, t);
    else if (index == ts.current)
      ts.current = -1;
    return vm_set_rc(in, ERR_CREATE_TIMER_EDITOR);
  }
  t->native_id = id;
  if (n == 1) {
    ts.current = index;
    ts.current_native = id;
    ts.current_fired = false;
  }
  t->procedure = proc;
  if (n == 3 && prop_assign_string_slot(&t->argument, arg) != 0) {
    stop(fs, t);
    release(ts, t);
    return vm_set_rc(in, ERR_NOT_ENOUGH_MEMORY);
  }
  vm_set_rc(in, index);
}

// kill_timer: [index]: stops and frees the timer (the current one without an
// argument); -3015 for an index that is not live.
void bi_kill_timer(Interp& in) {
  FormsState& fs = forms_of(in);
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  int32_t index = fs.timers.current;
  if (n == 1 && !bi_arg_int(in, n, 0, &index)) return;
  core_drop(in, n);
  if (!obj_timer_free(fs, index)) vm_raise_error(in, ERR_INVALID_ARGUMENT);
}
