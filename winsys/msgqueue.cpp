#include "winsys/msgqueue.h"

#include "winsys/xlib.h"

#include <cstring>

#include "base/mem.h"
#include "winsys/caret.h"
#include "winsys/focus.h"
#include "winsys/frame_sysmenu.h"
#include "winsys/keyboard_x.h"
#include "winsys/mdi.h"
#include "winsys/message_numbers.h"
#include "winsys/paint.h"
#include "winsys/selection.h"
#include "winsys/timers.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/xevents.h"
#include "winsys/xfsys.h"
#include "winsys/xwindows.h"

namespace {

XfQueues& Q(XfSystem& xs) { return xs.queues; }

bool in_range(uint32_t n, uint32_t first, uint32_t last) { return n >= first && n <= last; }

// ----- the idle wait -----
// The first idle pass waits 5 ms and every further pass of the same call
// 5 ms longer, up to 990 ms: a long-idle editor costs almost nothing, and
// the wait ends at once when X input arrives (the event source's wait), or
// when the next timer falls due.
constexpr uint32_t kFirstSleepUs = 5000;
constexpr uint32_t kSleepStepUs = 5000;
constexpr uint32_t kLongestSleepUs = 990000;

void idle_wait(XfSystem& xs, uint32_t interval_us) {
  uint32_t ms = interval_us / 1000;
  uint32_t due = xf_next_timer_due(xs);
  if (due < ms) ms = due;
  // A stalled selection transfer ends on time, not at the next request.
  if (const uint32_t transfer = xf_sel_expire_transfers(xs); transfer < ms) ms = transfer;
  XfIdleLog& log = Q(xs).idle;
  if (log.count < static_cast<int>(sizeof log.waits / sizeof log.waits[0])) log.waits[log.count++] = ms;
  XfEventSource& ev = xs.events;
  ev.wait(ev.ctx, ms);
  Q(xs).busy_check = xs.clock.now_ms(xs.clock.ctx);
}

int events_pending(XfSystem& xs);

// ----- the idle mark -----
// When the queues run dry after something came in, everything that came in
// has been handled and its drawing sent: one more idle turn is counted in the
// "_ZORVEX_IDLE" property of the application's frame, as two CARDINALs: the
// count, and the token of the last "_ZORVEX_SYNC" client message seen. It is
// written after the drawing on the same connection, so the server has both.
// Whoever drives the editor (a test) sends a sync message after its input
// and waits for the token to come back, instead of waiting for time. The
// property's own PropertyNotify makes no message, so it cannot keep the
// editor busy.
void mark_idle(XfSystem& xs) {
  XfQueues& q = Q(xs);
  Display* d = xs.conn.display;
  // Before a sync is answered, a round trip: what our own requests made the
  // server send back (focus changes, exposures) is then queued, and handled
  // before the answer.
  if (d && q.sync_token != q.sync_answered) {
    XSync(d, False);
    if (events_pending(xs) > 0) return;
    q.sync_answered = q.sync_token;
  }
  q.busy = false;
  ++q.idle_marks;
  XfWindow* frame = xs.focus.app_frame;
  const Atom atom = xs.atoms.zorvex_idle;
  // A program without an application frame marks the window the last sync
  // came to.
  const Window target = frame && frame->xwin ? frame->xwin : q.sync_window;
  if (!d || !target || !atom) return;
  const long values[2] = {static_cast<long>(q.idle_marks), q.sync_token};
  XChangeProperty(d, target, atom, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(values), 2);
  XFlush(d);
}

// ----- X events -----
int events_pending(XfSystem& xs) {
  XfEventSource& ev = xs.events;
  return ev.pending(ev.ctx);
}

// While events keep coming, the wait is looked in on now and then all the
// same (a wait of no time): what it checks besides the connection (a signal
// that ends the editor) must not wait for the stream to end.
constexpr uint32_t kBusyCheckMs = 100;

// Takes the next event out of the source; the keyboard hears of each, to
// keep its keys read ahead in step.
void take_next_x_event(XfSystem& xs, XEvent* out) {
  XfEventSource& ev = xs.events;
  ev.next(ev.ctx, out);
  xf_keymap_event_taken(xs, out);
}

// Takes the next event; a run of motion for one window collapses into its last.
void take_event(XfSystem& xs, XEvent* out) {
  XfEventSource& ev = xs.events;
  if (const uint32_t now = xs.clock.now_ms(xs.clock.ctx); now - Q(xs).busy_check >= kBusyCheckMs) {
    if (Q(xs).busy_check) ev.wait(ev.ctx, 0);
    Q(xs).busy_check = now;
  }
  take_next_x_event(xs, out);
  if (out->type != MotionNotify) return;
  while (ev.pending(ev.ctx) > 0) {
    XEvent next;
    ev.peek(ev.ctx, &next);
    if (next.type != MotionNotify || next.xmotion.window != out->xmotion.window) break;
    take_next_x_event(xs, out);
  }
}

// The records of one translated event: paints to the paint queue, nothing
// messages back to the pool; the others are left in `kept` (at most two).
int sort_records(XfSystem& xs, XfMessage* records[2], int count, XfMessage* kept[2]) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    XfMessage* r = records[i];
    if (r->number == ZWM_PAINT) {
      xfQueuePaintMsg(xs, &Q(xs).paint, r);
    } else if (r->number == ZWM_NULL) {
      xfFreeMsg(xs, r);
    } else {
      kept[n++] = r;
    }
  }
  return n;
}

// Copies a record out and returns it to the pool.
void deliver(XfSystem& xs, XfMessage* out, XfMessage* r) {
  Q(xs).busy = true;
  *out = *r;
  xfFreeMsg(xs, r);
}

bool take_timer_head(XfSystem& xs, XfMessage* out) {
  XfMessage* r = xf_queue_take_head(&Q(xs).timer);
  if (!r) return false;
  xfTimerMsgTaken(xs, r);
  deliver(xs, out, r);
  return true;
}

// ----- dispatch filters -----
using Filter = int (*)(XfSystem& xs, XfMessage* m, XfWindow** target);

int filter_null(XfSystem&, XfMessage*, XfWindow**) { return 0; }

int filter_paint(XfSystem& xs, XfMessage* m, XfWindow** target) {
  *target = m->window;
  if (!m->window || m->window == kDesktop) return 0;
  xfAddUpdateRectPacked(m->window, m->mp1, m->mp2, nullptr);
  xfMergePendingPaints(m->window, &Q(xs).paint);
  return 1;
}

// Keys go to the focus window, and nowhere while no frame is active.
int filter_key(XfSystem& xs, XfMessage* m, XfWindow**) {
  XfFocus& f = xs.focus;
  if (!f.active_frame || !f.focus) return 0;
  m->window = f.focus;
  // Alt+Space opens a free-standing frame's system menu before any window sees it.
  if (m->number == ZWM_CHAR && xf_frame_sysmenu_key(f.focus, m->mp1)) return 0;
  return 1;
}

int filter_enter(XfSystem&, XfMessage* m, XfWindow**) { return m->window && !xfPointerEnter(m->window); }
int filter_leave(XfSystem&, XfMessage* m, XfWindow**) { return m->window && !xfPointerLeave(m->window); }

int filter_focus_in(XfSystem&, XfMessage* m, XfWindow**) {
  if (m->window) xfFrameFocusIn(m->window);
  return 0;
}

int filter_focus_out(XfSystem&, XfMessage* m, XfWindow**) {
  if (m->window) xfFrameFocusOut(m->window);
  return 0;
}

bool picks_through(XfWindow* w) {
  if (w->kind == XFTYPE_VSB || w->kind == XFTYPE_HSB) return false;
  if (w->kind == XFTYPE_CLIENTAREA && w->parent && w->parent->kind == XFTYPE_CTLFRAME && w->parent->k.ctl.outer)
    return false;
  return true;
}

int filter_default(XfSystem& xs, XfMessage* m, XfWindow** target) {
  *target = m->window;
  if (!in_range(m->number, kMouseFirst, kMouseLast)) return 1;
  XfQueryState& q = xs.query;
  if (q.pick_hook && (m->number == ZWM_LBUTTONDOWN || m->number == ZWM_RBUTTONDOWN)) {
    if (m->window && picks_through(m->window)) q.pick_hook(q.pick_arg, m->window);
    return 1;
  }
  if (q.capture) {
    // The position goes with the message: the capture window reads it in
    // its own coordinates, not in those of the window the pointer was over.
    if (m->window && m->window != q.capture) {
      int32_t pt[2] = {xf_low(m->mp1), xf_high(m->mp1)};
      xfMapPoint(m->window, q.capture, pt);
      m->mp1 = xf_mouse_moved(m->mp1, pt[0], pt[1]);
    }
    m->window = q.capture;
    *target = q.capture;
  }
  return 1;
}

// Slots 0x2101..0x2108; every other number uses filter_default.
constexpr uint32_t kFirstFiltered = ZWM_NULL;
constexpr Filter kFilters[] = {
    filter_null,   // ZWM_NULL
    filter_paint,  // ZWM_PAINT
    filter_key,    // ZWM_CHAR
    filter_key,    // ZWM_ALTUP
    filter_enter,  // ZWM_POINTERENTER
    filter_leave,  // ZWM_POINTERLEAVE
    filter_focus_in, filter_focus_out,
};
static_assert(sizeof kFilters / sizeof kFilters[0] == ZWM_XFOCUSOUT - ZWM_NULL + 1);

Filter filter_for(uint32_t number) {
  if (number >= kFirstFiltered && number <= ZWM_XFOCUSOUT) return kFilters[number - kFirstFiltered];
  return filter_default;
}

XfProc procedure_of(XfWindow* w) {
  if (w->proc) return w->proc;
  return w->cls ? w->cls->proc : nullptr;
}

bool is_client_kind(uint32_t kind) {
  return kind == XFTYPE_CLIENTAREA || kind == XFTYPE_MDICLIENTAREA || kind == XFTYPE_MDICLIENT;
}

// Mouse messages to client areas: hit test, pointer, activation.
intptr_t client_mouse_msg(XfSystem& xs, XfWindow* window, uint32_t number, intptr_t mp1, intptr_t mp2, XfProc proc) {
  if (xfBlockDisabledInput(window, number)) return 0;
  intptr_t hit = xfSendMsg(window, ZWM_HITTEST, 1, mp1);
  if (number == ZWM_MOUSEMOVE && hit == 1 && !xs.query.capture) {
    xf_pointer_moved_in(window);
    proc(window, ZWM_SETPOINTER, reinterpret_cast<intptr_t>(window), 1);
  }
  if (hit == 0 || hit == -2) return 0;
  if (hit != 1) return proc(window, number, mp1, mp2);
  if (number == ZWM_MOUSEMOVE || number == ZWM_LBUTTONUP || number == ZWM_RBUTTONUP || number == ZWM_MBUTTONUP)
    return proc(window, number, mp1, mp2);
  intptr_t r =
      xfSendMsg(window, ZWM_MOUSEACTIVATE, 0, xf_pack(static_cast<int32_t>(hit), static_cast<int32_t>(number)));
  if (r == 1 || r == 2) {
    XfWindow* frame = xfFrameOfWindow(window);
    bool met = false;
    for (XfWindow* w = xs.focus.focus; w; w = w->parent) {
      if (w == frame) {
        met = true;
        break;
      }
      if (w->kind == XFTYPE_STDFRAME) break;
    }
    if (frame && !met) {
      if (XfWindow* client = xfWindowFromId(frame, kPartClient)) xfSetFocus(client);
    }
  }
  if (r == 1 || r == 3) return proc(window, number, mp1, mp2);
  return 0;
}

}  // namespace

// ----- records -----

XfMessage* xfAllocMsg(XfSystem& xs) {
  XfQueues& q = Q(xs);
  XfMessage* m;
  if (q.free_list) {
    m = q.free_list;
    q.free_list = reinterpret_cast<XfMessage*>(m->window);  // the link is the first word
  } else {
    if (q.taken_in_block >= kMessageBlock) {
      auto* block = static_cast<XfMessage*>(mem_alloc(sizeof(XfMessage) * kMessageBlock));
      if (!block) dynarray_out_of_memory();
      std::memset(static_cast<void*>(block), 0, sizeof(XfMessage) * kMessageBlock);
      q.blocks.push_back(block);
      q.taken_in_block = 0;
    }
    m = q.blocks.back() + q.taken_in_block++;
  }
  return m;
}

XfMessage* xfNewMsg(XfWindow* window) {
  XfMessage* m = xfAllocMsg(xf_of(window));
  *m = XfMessage{};
  m->window = window;
  return m;
}

XfMessage* xfNewEventMsg(const XEvent* event, XfWindow* window) {
  XfMessage* m = xfNewMsg(window);
  switch (event->type) {
    case KeyPress:
    case KeyRelease:
      m->time = static_cast<uint32_t>(event->xkey.time);
      break;
    case ButtonPress:
    case ButtonRelease:
      m->time = static_cast<uint32_t>(event->xbutton.time);
      break;
    case MotionNotify:
      m->time = static_cast<uint32_t>(event->xmotion.time);
      break;
    default:
      break;
  }
  return m;
}

void xfFreeMsg(XfSystem& xs, XfMessage* m) {
  XfQueues& q = Q(xs);
  m->window = reinterpret_cast<XfWindow*>(q.free_list);
  q.free_list = m;
}

// ----- queues -----

XfMsgQueue* xf_posted_queue(XfSystem& xs) { return &Q(xs).posted; }
XfMsgQueue* xf_paint_queue(XfSystem& xs) { return &Q(xs).paint; }
XfMsgQueue* xf_timer_queue(XfSystem& xs) { return &Q(xs).timer; }

void xf_queue_append(XfMsgQueue* q, XfMessage* m) {
  auto* node = static_cast<XfQueueNode*>(mem_alloc(sizeof(XfQueueNode)));
  if (!node) dynarray_out_of_memory();
  list_node_init(node, m);
  node->prev = q->tail;
  if (q->tail) {
    q->tail->next = node;
  } else {
    q->head = node;
  }
  q->tail = node;
  ++q->count;
}

namespace {

XfMessage* unlink_node(XfMsgQueue* q, XfQueueNode* node) {
  if (node->prev) {
    node->prev->next = node->next;
  } else {
    q->head = node->next;
  }
  if (node->next) {
    node->next->prev = node->prev;
  } else {
    q->tail = node->prev;
  }
  --q->count;
  auto* m = static_cast<XfMessage*>(node->value);
  mem_free(node);
  return m;
}

// Unlinks and frees every message the predicate picks.
template <typename Pred>
void purge(XfSystem& xs, XfMsgQueue* q, Pred pick) {
  for (XfQueueNode* n = q->head; n;) {
    XfQueueNode* next = n->next;
    auto* m = static_cast<XfMessage*>(n->value);
    if (pick(m)) xfFreeMsg(xs, unlink_node(q, n));
    n = next;
  }
}

}  // namespace

XfMessage* xf_queue_take_head(XfMsgQueue* q) { return q->head ? unlink_node(q, q->head) : nullptr; }

void xfQueuePaintMsg(XfSystem& xs, XfMsgQueue* q, XfMessage* m) {
  for (XfQueueNode* n = q->head; n; n = n->next) {
    auto* p = static_cast<XfMessage*>(n->value);
    if (p->number != ZWM_PAINT || p->window != m->window) continue;
    int32_t x = xf_low(p->mp1), y = xf_high(p->mp1), w = xf_low(p->mp2), h = xf_high(p->mp2);
    int32_t x2 = xf_low(m->mp1), y2 = xf_high(m->mp1), w2 = xf_low(m->mp2), h2 = xf_high(m->mp2);
    xfMergeRect(x2, y2, w2, h2, &x, &y, &w, &h);
    p->mp1 = xf_pack(x, y);
    p->mp2 = xf_pack(w, h);
    xfFreeMsg(xs, m);
    return;
  }
  xf_queue_append(q, m);
}

void xfMergePendingPaints(XfWindow* window, XfMsgQueue* q) {
  for (XfQueueNode* n = q->head; n;) {
    XfQueueNode* next = n->next;
    auto* m = static_cast<XfMessage*>(n->value);
    if (m->number == ZWM_PAINT && m->window == window) {
      xfAddUpdateRectPacked(window, m->mp1, m->mp2, nullptr);
      xfFreeMsg(xf_of(window), unlink_node(q, n));
    }
    n = next;
  }
}

void xfPurgeTimerMsgs(XfWindow* window, XfMsgQueue* q, uint32_t id) {
  purge(xf_of(window), q, [&](XfMessage* m) {
    return m->number == ZWM_TIMER && m->window == window && static_cast<uint32_t>(m->mp1) == (id & 0xFFFF);
  });
}

void xfPurgeWindowMsgs(XfWindow* window, XfMsgQueue* q) {
  purge(xf_of(window), q, [&](XfMessage* m) { return m->window == window; });
}

// ----- get, peek, send, post -----

bool xf_pump_one_event(XfSystem& xs) {
  if (events_pending(xs) <= 0) return false;
  XEvent ev;
  take_event(xs, &ev);
  xf_queue_event(xs, &ev);
  return true;
}

void xf_queue_event(XfSystem& xs, XEvent* event) {
  XEvent& ev = *event;
  XfMessage* records[2];
  int count = 0;
  XfWindow* w = nullptr;
  xfTranslateEvent(xs, &ev, &w, records, &count, false);
  XfMessage* kept[2];
  int n = sort_records(xs, records, count, kept);
  for (int i = 0; i < n; ++i) xf_queue_append(&Q(xs).posted, kept[i]);
}

namespace {

// The get call; without `wait` it hands back -1 where it would wait.
int get_msg(XfSystem& xs, XfMessage* out, uint32_t first, uint32_t last, bool wait) {
  if (last == 0) last = kLastMessage;
  XfQueues& q = Q(xs);
  if (q.posted.head && in_range(static_cast<XfMessage*>(q.posted.head->value)->number, first, last)) {
    deliver(xs, out, xf_queue_take_head(&q.posted));
    return 1;
  }
  if (wait) q.idle.count = 0;
  uint32_t interval = kFirstSleepUs;
  for (;;) {
    if (events_pending(xs) > 0) {
      XEvent ev;
      take_event(xs, &ev);
      XfMessage* records[2];
      int count = 0;
      XfWindow* w = nullptr;
      xfTranslateEvent(xs, &ev, &w, records, &count, false);
      XfMessage* kept[2];
      int n = sort_records(xs, records, count, kept);
      if (n == 0) continue;
      if (in_range(kept[0]->number, first, last)) {
        deliver(xs, out, kept[0]);
        if (n == 2) xf_queue_append(&q.posted, kept[1]);
        return 1;
      }
      for (int i = 0; i < n; ++i) xf_queue_append(&q.posted, kept[i]);
      return 0;
    }
    xfScanTimers(xs);
    if (q.paint.head && in_range(static_cast<XfMessage*>(q.paint.head->value)->number, first, last)) {
      deliver(xs, out, xf_queue_take_head(&q.paint));
      return 1;
    }
    if (q.timer.head && in_range(static_cast<XfMessage*>(q.timer.head->value)->number, first, last)) {
      take_timer_head(xs, out);
      return 1;
    }
    if (!wait) return -1;
    if (q.busy) mark_idle(xs);
    idle_wait(xs, interval);
    if (interval < kLongestSleepUs) interval += kSleepStepUs;
  }
}

}  // namespace

int xfGetMsg(XfMessage* out, XfWindow* window, uint32_t first, uint32_t last) {
  XfSystem& xs = xf_of(window);
  return get_msg(xs, out, first, last, true);
}

bool xf_get_msg_now(XfSystem& xs, XfMessage* out) { return get_msg(xs, out, 0, 0, false) == 1; }

int xfPeekMsg(XfMessage* out, XfWindow* window, uint32_t first, uint32_t last, uint32_t flags) {
  XfSystem& xs = xf_of(window);
  if (last == 0) last = kLastMessage;
  bool remove = flags & 1;
  XfQueues& q = Q(xs);
  if (q.posted.head) {
    auto* head = static_cast<XfMessage*>(q.posted.head->value);
    if (in_range(head->number, first, last)) {
      if (remove) {
        deliver(xs, out, xf_queue_take_head(&q.posted));
      } else {
        *out = *head;
      }
      return 1;
    }
  }
  XfEventSource& src = xs.events;
  while (src.pending(src.ctx) > 0) {
    XEvent ev;
    src.peek(src.ctx, &ev);
    XfMessage* records[2];
    int count = 0;
    XfWindow* w = nullptr;
    // A look never goes through the input method (the take below does).
    xfTranslateEvent(xs, &ev, &w, records, &count, true);
    uint32_t number = records[0]->number;
    if (number == ZWM_PAINT || number == ZWM_NULL) {
      take_next_x_event(xs, &ev);
      XfMessage* kept[2];
      int n = sort_records(xs, records, count, kept);
      for (int i = 0; i < n; ++i) xf_queue_append(&q.posted, kept[i]);
      continue;
    }
    if (!in_range(number, first, last)) {
      for (int i = 0; i < count; ++i) xfFreeMsg(xs, records[i]);
      return 0;
    }
    if (remove && ev.type == KeyPress) {
      // Taken, the key goes through the input method, which may keep it
      // (a key of a sequence) or, completing a sequence, put the character
      // made at the head of the queue: translated again once taken.
      for (int i = 0; i < count; ++i) xfFreeMsg(xs, records[i]);
      take_next_x_event(xs, &ev);
      count = 0;
      xfTranslateEvent(xs, &ev, &w, records, &count, false);
      if (records[0]->number == ZWM_NULL) {
        for (int i = 0; i < count; ++i) xfFreeMsg(xs, records[i]);
        continue;
      }
    }
    *out = *records[0];
    xfFreeMsg(xs, records[0]);
    if (remove) {
      if (ev.type != KeyPress) take_next_x_event(xs, &ev);
      if (count == 2) xf_queue_append(&q.posted, records[1]);
    } else if (count == 2) {
      xfFreeMsg(xs, records[1]);
    }
    return 1;
  }
  xfScanTimers(xs);
  for (XfMsgQueue* queue : {&q.paint, &q.timer}) {
    if (!queue->head) continue;
    auto* head = static_cast<XfMessage*>(queue->head->value);
    if (!in_range(head->number, first, last)) continue;
    if (!remove) {
      *out = *head;
    } else if (queue == &q.timer) {
      take_timer_head(xs, out);
    } else {
      deliver(xs, out, xf_queue_take_head(queue));
    }
    return 1;
  }
  return 0;
}

intptr_t xfSendMsg(XfWindow* window, uint32_t number, intptr_t mp1, intptr_t mp2) {
  // A destroyed window's record may be held by someone still: it answers 0.
  if (!window || window == kDesktop || !window->live) return 0;
  XfProc proc = procedure_of(window);
  return proc ? proc(window, number, mp1, mp2) : 0;
}

namespace {

// A key, a button's message, pointer motion or a wheel turn.
bool is_posted_input(uint32_t number) {
  return (number >= ZWM_MOUSEMOVE && number <= ZWM_MBUTTONDBLCLK) || number == ZWM_CHAR || number == ZWM_ALTUP ||
         number == ZWM_WHEEL;
}

void post_to(XfMsgQueue* q, XfWindow* window, uint32_t number, intptr_t mp1, intptr_t mp2) {
  XfMessage* m = xfNewMsg(window);
  m->number = number;
  m->mp1 = mp1;
  m->mp2 = mp2;
  xf_queue_append(q, m);
}

}  // namespace

void xfPostMsg(XfWindow* window, uint32_t number, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(window);
  post_to(number == ZWM_PAINT ? &Q(xs).paint : &Q(xs).posted, window, number, mp1, mp2);
}

void xf_post_before_input(XfWindow* window, uint32_t number, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(window);
  XfMsgQueue* q = &Q(xs).posted;
  XfQueueNode* first_input = q->head;
  while (first_input && !is_posted_input(static_cast<XfMessage*>(first_input->value)->number))
    first_input = first_input->next;
  if (!first_input) {
    post_to(q, window, number, mp1, mp2);
    return;
  }
  XfMessage* m = xfNewMsg(window);
  m->number = number;
  m->mp1 = mp1;
  m->mp2 = mp2;
  auto* node = static_cast<XfQueueNode*>(mem_alloc(sizeof(XfQueueNode)));
  if (!node) dynarray_out_of_memory();
  list_node_init(node, m);
  node->next = first_input;
  node->prev = first_input->prev;
  if (first_input->prev)
    first_input->prev->next = node;
  else
    q->head = node;
  first_input->prev = node;
  ++q->count;
}

void xf_post_input_again(XfSystem& xs, const XfMessage& input) {
  // The grab that took the input aside took the X focus with it, and its
  // end gives the focus back: that comes first, or the input would find
  // no frame active.
  if (Display* d = xs.conn.display) XSync(d, False);
  XfEventSource& src = xs.events;
  XEvent ev;
  while (src.take_if &&
         src.take_if(
             src.ctx, [](void*, const XEvent* e) { return e->type == FocusIn && e->xfocus.mode == NotifyUngrab; },
             nullptr, &ev))
    xf_queue_event(xs, &ev);
  XfMessage* m = xfNewMsg(input.window);
  m->number = input.number;
  m->mp1 = input.mp1;
  m->mp2 = input.mp2;
  m->time = input.time;
  xf_queue_append(&Q(xs).posted, m);
}

void xfPostPaintQueueMsg(XfWindow* window, uint32_t number, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(window);
  post_to(&Q(xs).paint, window, number, mp1, mp2);
}

void xfPostTimerMsg(XfWindow* window, uint32_t number, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(window);
  post_to(&Q(xs).timer, window, number, mp1, mp2);
}

intptr_t xfDispatchMsg(XfMessage* m) {
  XfSystem& xs = xf_of(m->window);
  if (!m->window || m->window == kDesktop) return 0;
  if (m->number == ZWM_WHEEL) {
    if (!xfBlockDisabledInput(m->window, m->number)) xf_wheel_scroll(m->window, static_cast<int>(m->mp1));
    return 0;
  }
  XfWindow* target = nullptr;
  if (!filter_for(m->number)(xs, m, &target)) return 0;
  if (!target) target = m->window;
  if (!target || target == kDesktop || !target->live || !m->window->live) return 0;
  if (target->hook) target->hook(m->window, m->number, m->mp1, m->mp2);
  XfProc proc = procedure_of(target);
  if (!proc) return 0;
  if (is_client_kind(target->kind) && in_range(m->number, kMouseFirst, kMouseLast))
    return client_mouse_msg(xs, m->window, m->number, m->mp1, m->mp2, proc);
  if (m->number == ZWM_PAINT) {
    // The caret is off the screen while the procedure paints.
    bool caret_on = m->window->caret.hide == 0 && xfIsWindowEnabled(m->window);
    if (caret_on) xfHideCaret(m->window);
    intptr_t r = proc(m->window, m->number, m->mp1, m->mp2);
    if (caret_on && xf_is_live_window(xs, m->window)) xfShowCaret(m->window);
    return r;
  }
  return proc(m->window, m->number, m->mp1, m->mp2);
}

int xfWaitInputMsg(XfSystem& xs, XfMessage* out) {
  for (;;) {
    while (events_pending(xs) <= 0) {
      // Every key and click so far is taken and the menu drawn: a test's
      // sync is answered while a menu is open too (the windows under it
      // repaint once it closes).
      if (Q(xs).busy) mark_idle(xs);
      idle_wait(xs, kLongestSleepUs);
    }
    XEvent ev;
    take_event(xs, &ev);
    XfMessage* records[2];
    int count = 0;
    XfWindow* w = nullptr;
    xfTranslateEvent(xs, &ev, &w, records, &count, false);
    bool input = ev.type == KeyPress || ev.type == ButtonPress || ev.type == ButtonRelease || ev.type == MotionNotify;
    XfMessage* kept[2];
    int n = sort_records(xs, records, count, kept);
    if (!input) {
      // Not for the tracker, but not lost either: it waits its turn.
      for (int i = 0; i < n; ++i) xf_queue_append(&Q(xs).posted, kept[i]);
      continue;
    }
    if (n == 0) continue;
    deliver(xs, out, kept[0]);
    if (n == 2) xfFreeMsg(xs, kept[1]);
    return 1;
  }
}

bool xf_take_posted_input(XfSystem& xs, XfMessage* out) {
  XfMsgQueue* q = &Q(xs).posted;
  for (XfQueueNode* n = q->head; n; n = n->next) {
    uint32_t number = static_cast<XfMessage*>(n->value)->number;
    bool input = (number >= ZWM_MOUSEMOVE && number <= ZWM_MBUTTONDBLCLK) || number == ZWM_CHAR;
    if (!input) continue;
    deliver(xs, out, unlink_node(q, n));
    return true;
  }
  return false;
}

int xf_dispatch_posted_but_input(XfSystem& xs) {
  while (xf_pump_one_event(xs)) {
  }
  XfMsgQueue* q = &Q(xs).posted;
  int done = 0;
  // Only what waits now: a message one of them posts waits its turn.
  for (int32_t left = q->count; left > 0; --left) {
    XfQueueNode* n = q->head;
    while (n) {
      const uint32_t number = static_cast<XfMessage*>(n->value)->number;
      const bool input = (number >= ZWM_LBUTTONDOWN && number <= ZWM_MBUTTONDBLCLK) || number == ZWM_CHAR ||
                         number == ZWM_ALTUP || number == ZWM_WHEEL;
      if (!input) break;
      n = n->next;
    }
    if (!n) break;
    XfMessage m{};
    deliver(xs, &m, unlink_node(q, n));
    xfDispatchMsg(&m);
    ++done;
  }
  return done;
}

void xf_take_input_so_far(XfSystem& xs, std::vector<XfMessage>* out) {
  if (Display* d = xs.conn.display) XSync(d, False);
  while (xf_pump_one_event(xs)) {
  }
  XfMsgQueue* q = &Q(xs).posted;
  for (XfQueueNode* n = q->head; n;) {
    XfQueueNode* next = n->next;
    const uint32_t number = static_cast<XfMessage*>(n->value)->number;
    if (in_range(number, kMouseFirst, kMouseLast) || number == ZWM_CHAR || number == ZWM_ALTUP || number == ZWM_WHEEL) {
      XfMessage* m = unlink_node(q, n);
      out->push_back(*m);
      xfFreeMsg(xs, m);
    }
    n = next;
  }
}

void xf_requeue_first(XfSystem& xs, const XfMessage* messages, int count) {
  XfMsgQueue* q = &Q(xs).posted;
  for (int i = count - 1; i >= 0; --i) {
    XfMessage* m = xfAllocMsg(xs);
    *m = messages[i];
    auto* node = static_cast<XfQueueNode*>(mem_alloc(sizeof(XfQueueNode)));
    if (!node) dynarray_out_of_memory();
    list_node_init(node, m);
    node->next = q->head;
    if (q->head) {
      q->head->prev = node;
    } else {
      q->tail = node;
    }
    q->head = node;
    ++q->count;
  }
}

// ----- repeated messages -----

int xfTakeRepeatedMsgs(const XfMessage* probe, bool any_window) {
  int count = 0;
  XfMessage m;
  while (xfPeekMsg(&m, nullptr, 0, 0, 0) && m.number == probe->number && (any_window || m.window == probe->window)) {
    xfGetMsg(&m, nullptr, probe->number, probe->number);
    ++count;
  }
  return count;
}

int xfCountRepeatedMsgs(uint32_t number, XfWindow* window) {
  XfMessage probe{};
  probe.number = number;
  probe.window = window;
  return xfTakeRepeatedMsgs(&probe, window == nullptr);
}

int xfTakeRepeatedKeys(intptr_t mp1) {
  int count = 0;
  XfMessage m;
  while (xfPeekMsg(&m, nullptr, 0, 0, 0) && m.number == ZWM_CHAR && m.mp1 == mp1) {
    xfGetMsg(&m, nullptr, ZWM_CHAR, ZWM_CHAR);
    ++count;
  }
  return count;
}

const XfIdleLog& xf_idle_log(XfSystem& xs) { return Q(xs).idle; }
uint32_t xf_idle_marks(XfSystem& xs) { return Q(xs).idle_marks; }

// ----- window operations -----

int xfSetWindowPos(XfWindow* window, XfWindow* insert_behind, int32_t x, int32_t y, int32_t cx, int32_t cy,
                   uint32_t flags) {
  XfSystem& xs = xf_of(window);
  if (!window) return 1;
  if (window->kind == XFTYPE_MDITOPFRAME) return xfMdiSetWindowPos(window, insert_behind, x, y, cx, cy, flags);
  if (x || y || cx || cy) xfMoveSizeWindow(window, x, y, cx, cy, nullptr);
  XfFocus& f = xs.focus;
  XfWindow* outer = window->kind == XFTYPE_CTLFRAME ? window->k.ctl.outer : nullptr;
  if (flags & 0x20) {
    if (window->kind == XFTYPE_STDFRAME) {
      xfUnmapWindow(window);
      if (window == f.active_frame) {
        if (window == f.last_focus_frame) xfStartDeactivateDelay(xs);
        xfDeactivateFrames(xs);
        xfActivateTopFrame(xs);
        // The X focus follows, or the keys would go nowhere until a click.
        if (XfWindow* top = xf_top_most_frame(xs)) xfTakeInputFocus(top);
      } else if (f.focus && xfIsInside(window, f.focus) && f.active_frame) {
        // Given the keys before the server said it had them (keys typed
        // ahead, a list shown and closed at once): they go back to the
        // active frame, not to a window no one sees, and so does the X
        // focus, which the server drops with the window.
        XfWindow* active = f.active_frame;
        xfActivateFrame(active);
        xfTakeInputFocus(active);
      }
      if (f.last_focus_frame == window) f.last_focus_frame = nullptr;
    } else {
      xfUnmapWindow(outer ? outer : window);
    }
  } else if (flags & 0x80) {
    if (window->kind == XFTYPE_STDFRAME) {
      xfShowFrameAndWait(window);
    } else if (outer) {
      xfRaiseWindow(outer);
      xfMapWindow(outer);
    } else {
      xfMapWindow(window);
    }
  }
  bool restacked = false;
  if (flags & 0x8) {
    // Maximising is the MDI layer's.
  } else if (flags & 0x4) {
    Display* d = xs.conn.display;
    if (window->kind == XFTYPE_STDFRAME && d) XIconifyWindow(d, window->xwin, xs.conn.screen);
  } else if (flags & 0x200) {
    if (window->kind == XFTYPE_STDFRAME && xs.conn.display) XMapWindow(xs.conn.display, window->xwin);
  } else if (flags & 0x400) {
    xfSetZOrder(outer ? outer : window, insert_behind);
    restacked = true;
  }
  if (restacked && (flags & 0x10) && window->kind == XFTYPE_STDFRAME && window->shown == 1) xfTakeInputFocus(window);
  return 1;
}

uint32_t xfQueryWindowState(XfWindow* window) {
  if (window && window->kind == XFTYPE_MDITOPFRAME) return static_cast<uint32_t>(xfMdiQueryState(window));
  return 'N';
}

void xfQueryWindowPos(XfWindow* window, int32_t out[5]) {
  if (!window) return;
  bool frame = window->kind == XFTYPE_STDFRAME;
  out[1] = window->height;
  out[2] = window->width;
  out[3] = frame ? window->k.frame.origin_y : window->y;
  out[4] = frame ? window->k.frame.origin_x : window->x;
}

XfProc xfSubclassWindow(XfWindow* window, XfProc procedure) {
  if (!window) return xfNullProc;
  XfProc old = window->proc ? window->proc : (window->cls && window->cls->proc ? window->cls->proc : xfDefWindowProc);
  window->proc = procedure;
  return old;
}

void* xfQueryFrameMenu(XfWindow* window) {
  if (!window || window->kind != XFTYPE_STDFRAME || !window->k.frame.menubar) return nullptr;
  return window->k.frame.menubar->k.menubar.menu;
}
