#include "winsys/break_key.h"

#include <algorithm>
#include <chrono>

#include "winsys/xfsys.h"

namespace {

using Clock = std::chrono::steady_clock;

// The break key's calls come from loops and signal handlers that hold no
// system: they reach the installed one's record, the one way in.
XfSystem& sys() { return xf(); }
XfBreak& brk() { return sys().brk; }

}  // namespace

bool evt_break_look() {
  const bool counted = break_countdown != nullptr;  // the inline poll counted down
  XfSystem& xs = sys();
  XfBreak& b = xs.brk;
  if (b.flagged) return true;
  if (!counted && --b.countdown > 0) return false;
  b.countdown = kBreakPollInterval;
  if (b.probe == nullptr) return false;
  const Clock::time_point now = Clock::now();
  bool ask = b.asked || now - b.last_ask >= std::chrono::milliseconds(kBreakAskMs);
  b.asked = false;
  if (!ask && now - b.last_look < std::chrono::milliseconds(kBreakLookMs)) return false;
  b.last_look = now;
  if (ask) b.last_ask = now;
  return b.probe(xs, ask);
}

int evt_set_break_poll_count(int n) {
  XfBreak& b = brk();
  b.countdown = std::max(1, std::min(b.countdown, n));
  b.asked = true;
  return n;
}

void evt_flag_break() { brk().flagged = true; }

void evt_clear_break() { brk().flagged = false; }

BreakProbe evt_set_break_probe(BreakProbe probe) {
  XfBreak& b = brk();
  BreakProbe old = b.probe;
  b.probe = probe;
  b.countdown = kBreakPollInterval;
  b.asked = false;
  b.last_look = b.last_ask = Clock::time_point{};
  return old;
}
