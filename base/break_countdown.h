// The cheap half of a break-key poll: a flag and a countdown. A loop polls
// the break key at every jump, millions of times a second; only when the
// count runs out does a poll go on to look at the keyboard. The window
// system owns the record (beside its keyboard test); it lives here so that
// a loop in any layer can count down inline instead of calling out.
#pragma once

// Polls between two looks at the keyboard.
inline constexpr int kBreakPollInterval = 400;

struct BreakCountdown {
  bool flagged = false;  // a break was flagged: every poll answers true
  int countdown = kBreakPollInterval;
};

// The installed window system's record, null until there is one. It is
// the one way in to the break key: a signal handler flags a break through
// it, and a loop's poll has no state at hand.
extern BreakCountdown* break_countdown;

// A poll: true when a break is flagged; otherwise counts down and, when the
// count runs out (or before any record is installed), answers what look()
// says. look resets the countdown.
template <typename Look>
[[gnu::always_inline]] inline bool break_countdown_poll(Look look) {
  BreakCountdown* b = break_countdown;
  if (b == nullptr) return look();
  if (b->flagged) return true;
  if (--b->countdown > 0) return false;
  return look();
}
