/*
 * Keeps the timers in the XfSystem's timers array and drives them by polling. xfScanTimers
 * compares each timer with the system clock and either calls its callback or posts ZWM_TIMER to
 * the timer queue; xfTimerMsgTaken clears the pending flag when that message is taken, so the
 * timer may post again. Starting a timer replaces any timer with the same window and id, and
 * stopping removes the entry and purges its queued messages. xf_next_timer_due gives the wait
 * until the next timer that can act.
 */
#include "winsys/timers.h"

#include <cstdint>

#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/xfsys.h"

namespace {

DynArray<XfTimer>& timer_list(XfSystem& xs) { return xs.timers; }

// Linear search by (window, id) that answers the index or -1. The id is compared in full here,
// while xfTimerMsgTaken compares only its low 16 bits.
int32_t find(XfSystem& xs, XfWindow* window, uint32_t id) {
  DynArray<XfTimer>& t = timer_list(xs);
  for (int32_t i = 0; i < t.count; ++i) {
    if (t.data[i].window == window && t.data[i].id == id) return i;
  }
  return -1;
}

}  // namespace

uint32_t xfQueryMilliseconds(XfSystem& xs) {
  XfClock& c = xs.clock;
  return c.now_ms(c.ctx);
}

uint32_t xfStartTimer(XfWindow* window, uint32_t id, uint32_t interval, XfTimerProc callback, void* data) {
  XfSystem& xs = xf_of(window);
  // Stopping first keeps at most one entry per (window, id) and drops any message still queued
  // from the old timer.
  xfStopTimer(window, id);
  XfTimer t{};
  t.id = id;
  t.window = window;
  t.interval = interval;
  t.pending = false;
  // Measured from now, so the first expiry comes one full interval after the start.
  t.last = xfQueryMilliseconds(xs);
  t.callback = callback;
  t.data = data;
  // Appended at the end, so scans visit timers in the order they were started.
  dynarray_append(&timer_list(xs), t);
  return id;
}

void xfStopTimer(XfWindow* window, uint32_t id) {
  XfSystem& xs = xf_of(window);
  int32_t i = find(xs, window, id);
  if (i < 0) return;
  dynarray_remove_at(&timer_list(xs), i);
  xfPurgeTimerMsgs(window, xf_timer_queue(xs), id);
}

void xf_stop_window_timers(XfWindow* window) {
  XfSystem& xs = xf_of(window);
  DynArray<XfTimer>& t = timer_list(xs);
  // Walks backwards so that a removal does not skip the entry shifted into slot i.
  for (int32_t i = t.count - 1; i >= 0; --i) {
    if (t.data[i].window == window) dynarray_remove_at(&t, i);
  }
  XfMsgQueue* q = xf_timer_queue(xs);
  // next is read before purging, since the purge can take n off the queue.
  for (XfQueueNode* n = q->head; n;) {
    XfQueueNode* next = n->next;
    auto* m = static_cast<XfMessage*>(n->value);
    // For ZWM_TIMER, mp1 carries the timer id; each queued message of this window triggers a purge
    // by that id.
    if (m->window == window) xfPurgeTimerMsgs(window, q, static_cast<uint32_t>(m->mp1));
    n = next;
  }
}

intptr_t xfScanTimers(XfSystem& xs) {
  uint32_t now = xfQueryMilliseconds(xs);
  DynArray<XfTimer>& t = timer_list(xs);
  // n fixes the bound at the start of the scan, and the second test guards against the array
  // shrinking.
  int32_t n = t.count;
  for (int32_t i = 0; i < n && i < t.count; ++i) {
    XfTimer& timer = t.data[i];
    // Example: last 0xFFFFFFF0 and now 0x10 give a difference of 0x20, which is 32 ms, so a 30 ms
    // timer is due across the clock wrap.
    if (static_cast<uint32_t>(now - timer.last) < timer.interval) continue;  // unsigned: wraps cleanly
    // last is set to now, not last + interval, so a late scan pushes later expiries back instead
    // of firing extra times to catch up.
    timer.last = now;
    if (timer.callback) {
      // The callback may start or stop timers; the scan ends here.
      XfTimerProc cb = timer.callback;
      // Window and data are read as arguments before the call, so a callback that removes this
      // timer does not change what it receives.
      return cb(timer.window, timer.data, 0);
    }
    if (!timer.pending) {
      // A due timer whose message still waits posts nothing; its last has already advanced, so
      // missed expiries do not pile up.
      timer.pending = true;
      // Only the low 16 bits of the id go into mp1.
      xfPostTimerMsg(timer.window, ZWM_TIMER, static_cast<intptr_t>(timer.id & 0xFFFF), 0);
    }
  }
  return 0;
}

void xfTimerMsgTaken(XfSystem& xs, const XfMessage* m) {
  DynArray<XfTimer>& t = timer_list(xs);
  for (int32_t i = 0; i < t.count; ++i) {
    // Matches on the low 16 bits, and only the first matching timer is cleared.
    if (t.data[i].window == m->window && (t.data[i].id & 0xFFFF) == (static_cast<uint32_t>(m->mp1) & 0xFFFF)) {
      t.data[i].pending = false;
      return;
    }
  }
}

uint32_t xf_next_timer_due(XfSystem& xs) {
  uint32_t now = xfQueryMilliseconds(xs);
  uint32_t best = UINT32_MAX;
  DynArray<XfTimer>& t = timer_list(xs);
  for (int32_t i = 0; i < t.count; ++i) {
    const XfTimer& timer = t.data[i];
    // These timers are skipped so that a wait is not cut short by a timer that cannot act yet.
    if (timer.pending && !timer.callback) continue;  // it waits for its message to be taken
    uint32_t elapsed = now - timer.last;
    // Example: interval 100 with 30 elapsed leaves 70; with 120 elapsed it leaves 0.
    uint32_t left = elapsed >= timer.interval ? 0 : timer.interval - elapsed;
    if (left < best) best = left;
  }
  return best;
}

bool xf_timer_exists(XfWindow* window, uint32_t id) {
  XfSystem& xs = xf_of(window);
  return find(xs, window, id) >= 0;
}

int32_t xf_timer_count(XfSystem& xs) { return timer_list(xs).count; }
