#include "winsys/break_key.h"

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

bool break_flagged = false;
int poll_countdown = kBreakPollInterval;
bool poll_asked = false;  // the next poll was asked for: it asks the server
BreakProbe key_probe = nullptr;
Clock::time_point last_look{};  // epoch: the first counted poll looks
Clock::time_point last_ask{};

}  // namespace

bool evt_break_pressed() {
  if (break_flagged) return true;
  if (--poll_countdown > 0) return false;
  poll_countdown = kBreakPollInterval;
  if (key_probe == nullptr) return false;
  const Clock::time_point now = Clock::now();
  bool ask = poll_asked || now - last_ask >= std::chrono::milliseconds(kBreakAskMs);
  poll_asked = false;
  if (!ask && now - last_look < std::chrono::milliseconds(kBreakLookMs)) return false;
  last_look = now;
  if (ask) last_ask = now;
  return key_probe(ask);
}

int evt_set_break_poll_count(int n) {
  poll_countdown = std::max(1, std::min(poll_countdown, n));
  poll_asked = true;
  return n;
}

void evt_flag_break() { break_flagged = true; }

void evt_clear_break() { break_flagged = false; }

BreakProbe evt_set_break_probe(BreakProbe probe) {
  BreakProbe old = key_probe;
  key_probe = probe;
  poll_countdown = kBreakPollInterval;
  poll_asked = false;
  last_look = last_ask = Clock::time_point{};
  return old;
}
