// The text engine's user interface in programs without one: the codes it
// reports are recorded for a test to read, the questions are answered by a
// script (cancel without one) and counted, and the break key is a flag, or
// a key held down that a poll sees only when its countdown runs out (or at
// once after ui_poll_break_soon), as the window system's poll does.
#pragma once

#include <cstdint>
#include <string>

#include "base/break_countdown.h"

namespace uitest {

// Polls between two looks at the keyboard.
inline constexpr int kPollInterval = kBreakPollInterval;

// The flag (seen by the next poll, until cleared) and the countdown to the
// next look are the record the polls count down, as a window system's are.
struct FakeUi : BreakCountdown {
  int32_t last_error = 0;                               // the last code reported
  int error_count = 0;                                  // codes reported since install or reset_errors
  bool (*spill_answer)() = nullptr;                     // true: retry; null: cancel
  int spill_asked = 0;                                  // times the spill question was asked
  bool (*changed_answer)(const char* name) = nullptr;   // true: save anyway; null: no
  int changed_asked = 0;                                // times the changed-file question was asked
  bool (*changing_answer)(const char* name) = nullptr;  // true: save a file whose load cut lines; null: no
  int changing_asked = 0;                               // times that question was asked
  bool (*touched_answer)(const char* name) = nullptr;   // true: save text of a touched source; null: no
  int touched_asked = 0;                                // times that question was asked
  int32_t last_note = 0;                                // the last code put on the message line alone
  int notes = 0;                                        // codes put there
  int notices = 0;                                      // notices told
  std::string last_notice;                              // the last one's text
  bool key_down = false;                                // seen when a poll looks at the keyboard
  bool (*break_source)() = nullptr;  // when set, the keyboard's answer at every poll (poll_every_time)
};
inline FakeUi ui;

inline void reset_errors() {
  ui.last_error = 0;
  ui.error_count = 0;
}

// Nothing reported or asked yet, no break, no scripted answers.
inline void install() { ui = FakeUi{}; }

// The record the polls count down: the fake's own, or a window system's
// where the program installed one.
inline BreakCountdown& counting() { return break_countdown ? *break_countdown : ui; }

// Every poll from now on asks source (null: the key, at the usual interval).
inline void poll_every_time(bool (*source)()) {
  ui.break_source = source;
  counting().countdown = source ? 1 : kPollInterval;
}

}  // namespace uitest
