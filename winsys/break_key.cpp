/*
 * Rations the break key's keyboard probe using the break record of the installed system. A flagged
 * break answers at once. Otherwise a countdown and two clocks limit how often the probe is called,
 * and a forced ask from evt_set_break_poll_count makes the next look query the server.
 */
#include "winsys/break_key.h"

#include <algorithm>
#include <chrono>

#include "winsys/xfsys.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

bool evt_break_look() {
  const bool counted = break_countdown != nullptr;  // the inline poll counted down
  // The loops that poll hold no system: the installed one's record is
  // their one way in.
  XfSystem& xs = xf();
  XfBreak& b = xs.brk;
  if (b.flagged) return true;
  // With no inline countdown, this call does its own counting down. A counted call gets here only
  // once the inline poll has already run out.
  if (!counted && --b.countdown > 0) return false;
  b.countdown = kBreakPollInterval;
  if (b.probe == nullptr) return false;
  const Clock::time_point now = Clock::now();
  bool ask = b.asked || now - b.last_ask >= std::chrono::milliseconds(kBreakAskMs);
  // A forced ask is used up whether or not this poll goes on to look, and an ask skips the look
  // interval.
  b.asked = false;
  if (!ask && now - b.last_look < std::chrono::milliseconds(kBreakLookMs)) return false;
  b.last_look = now;
  if (ask) b.last_ask = now;
  return b.probe(xs, ask);
}

int evt_set_break_poll_count(XfSystem& xs, int n) {
  XfBreak& b = xs.brk;
  // Never raised above the current countdown and never below 1. For example, countdown 500 and n 1
  // give 1, while countdown 3 and n 10 stay 3.
  b.countdown = std::max(1, std::min(b.countdown, n));
  b.asked = true;
  return n;
}

void evt_flag_break(XfSystem& xs) { xs.brk.flagged = true; }

void evt_clear_break(XfSystem& xs) { xs.brk.flagged = false; }

BreakProbe evt_set_break_probe(XfSystem& xs, BreakProbe probe) {
  XfBreak& b = xs.brk;
  BreakProbe old = b.probe;
  b.probe = probe;
  b.countdown = kBreakPollInterval;
  b.asked = false;
  // With epoch times, any real now is past both intervals, so the first counted poll both looks
  // and asks.
  b.last_look = b.last_ask = Clock::time_point{};
  return old;
}
