// Macro timers.
//
// Macros start periodic timers that call a procedure (with an optional
// string), and one "current" timer that only ends a wait with ON-TIMER.
// Records live in a pool that grows by 10; a record's native timer id is
// its index + 1, a 16-bit number, so index 65535 (id 0) cannot start
// (-2074). The native timers are the window system's, on the command line's
// window, whose input translation fires them; a program without that window
// keeps them in a list that obj_timers_run_due polls on the clock.
#pragma once

#include <cstdint>

#include <bitset>
#include <vector>

#include "base/record_pool.h"
#include "macro/interpreter.h"

// An empty pool of the timers' records.
RecordPool obj_timer_pool_make();

// The macro timers (in the forms state, forms/forms_state.h).
// Invariants: `current` is -1 or a live record of `pool`, and
// `current_native` its native id while it runs (0 once it fired or
// stopped); `polled_ids` holds exactly the ids of `polled`.
struct TimersState {
  RecordPool pool = obj_timer_pool_make();
  int32_t current = -1;  // the timer a one-shot wait started
  uint16_t current_native = 0;
  int32_t running = 0;  // the timer whose procedure runs, + 1
  bool current_fired = false;
  bool held = false;             // procedures held back
  std::vector<uint16_t> missed;  // native ids that fired while held, once each
  // The polled timers of a program without the command line's window.
  struct Polled {
    uint16_t id;
    uint32_t interval, last;
  };
  std::vector<Polled> polled;
  // The ids polled holds: starting a new id needs no search of the list
  // (65535 timers once took seconds).
  std::bitset<65536> polled_ids;
  uint32_t (*clock)() = nullptr;  // null: the monotonic clock

  TimersState() = default;
  TimersState(const TimersState&) = delete;
  TimersState& operator=(const TimersState&) = delete;
  ~TimersState() { pool_release(&pool); }
};

struct XfWindow;
struct FormsState;

// The window that owns the macro timers: the command line's, once it has
// one.
XfWindow* obj_timer_window(FormsState& fs);

// The clock of the polled timers and of the elapsed-time built-in,
// milliseconds: the system's monotonic clock, or the one a test puts in its
// place (null: the system's again; the polled list is emptied).
uint32_t obj_timers_now(const FormsState& fs);
void obj_timers_use_clock(FormsState& fs, uint32_t (*now)());

// Stops and frees every timer; the pool is empty afterwards.
void obj_timer_free_all(FormsState& fs);
// Stops and frees one; false when the index is not live.
bool obj_timer_free(FormsState& fs, int32_t index);
// A native timer fired (the input translation calls this): its procedure
// runs in `in`, whose forms record holds the timer.
void obj_timer_fired(Interp& in, uint16_t native_id);
// The current timer fired since the flag was last cleared (a wait for
// ON-TIMER looks at it).
bool obj_timer_current_fired(FormsState& fs, bool clear);
// Whether a native id is the current timer's.
bool obj_timer_is_current(const FormsState& fs, uint16_t native_id);
// Timer procedures held back (message boxes, the activation handler, a
// print); a hold that begins forgets which timers fired during the last.
void obj_timers_hold(FormsState& fs, bool hold);
bool obj_timers_held(const FormsState& fs);
// Runs once each timer that fired while held, in the order they first
// fired: what a job that held them owes them once it is over.
void obj_timers_run_missed(Interp& in);
// Live timers, the current index (-1 none), the running timer + 1.
int32_t obj_timer_count(const FormsState& fs);
int32_t obj_timer_current_index(const FormsState& fs);
int32_t obj_timer_running(const FormsState& fs);

// The polled timers: fires every timer due on the clock (each at most once
// per call). Returns the number fired.
int32_t obj_timers_run_due(Interp& in);

// Built-ins.
void bi_set_timer(Interp& in);
void bi_kill_timer(Interp& in);
