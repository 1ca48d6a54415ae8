/*
 * Makes and tears down the XfSystem record and supplies its default clock and event sources. xf()
 * returns the installed record, creating a private one on the first call if none was installed.
 * xf_install switches to a caller-owned record, and both paths point the break countdown at that
 * record's brk. An event source is a table of function pointers plus a context: the display source
 * forwards to Xlib, while the source a new record starts with has no events and only sleeps. The
 * destructor frees the first-use parts through their stored free functions before the pools,
 * queues, classes and keyboard state.
 */
#include "winsys/xfsys.h"

#include <poll.h>
#include <time.h>
#include "winsys/xlib.h"

#include <memory>

#include "base/mem.h"
#include "base/sub_alloc.h"
#include "winsys/keyboard_x.h"
#include "winsys/present.h"
#include "winsys/xfont.h"

namespace {

std::unique_ptr<XfSystem> first_sys;  // what xf answers until a record is installed
XfSystem* installed_sys = nullptr;

uint32_t monotonic_ms(void*) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Truncated to 32 bits, so the value wraps about every 49.7 days.
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

int display_pending(void* ctx) { return XPending(static_cast<Display*>(ctx)); }
void display_next(void* ctx, XEvent* out) { XNextEvent(static_cast<Display*>(ctx), out); }
void display_peek(void* ctx, XEvent* out) { XPeekEvent(static_cast<Display*>(ctx), out); }

// Carries the caller's predicate through the single XPointer argument of XCheckIfEvent;
// display_matches unpacks it.
struct EventMatch {
  bool (*match)(void* arg, const XEvent* ev);
  void* arg;
};

Bool display_matches(Display*, XEvent* ev, XPointer arg) {
  const auto* m = reinterpret_cast<const EventMatch*>(arg);
  return m->match(m->arg, ev) ? True : False;
}

// Removes and returns the first matching event without blocking; 0 when none is queued.
int display_take_if(void* ctx, bool (*match)(void* arg, const XEvent* ev), void* arg, XEvent* out) {
  EventMatch m{match, arg};
  return XCheckIfEvent(static_cast<Display*>(ctx), out, display_matches, reinterpret_cast<XPointer>(&m)) ? 1 : 0;
}

// Xlib may already hold events it read during a round trip; poll() on the
// socket would not see those, so look at its queue first.
void display_wait(void* ctx, uint32_t ms) {
  auto* d = static_cast<Display*>(ctx);
  if (XEventsQueued(d, QueuedAlready) > 0) return;
  // Queued requests are flushed before sleeping, so a request whose reply would end the wait is
  // actually sent. The poll result is ignored: an event, a signal or the timeout all simply
  // return.
  XFlush(d);
  pollfd p{ConnectionNumber(d), POLLIN, 0};
  poll(&p, 1, static_cast<int>(ms));
}

unsigned long display_keysym(void*, XKeyEvent* key) {
  KeySym sym = NoSymbol;
  // Without a buffer, only the keysym is read, using Xlib's own keyboard map.
  XLookupString(key, nullptr, 0, &sym, nullptr);
  return sym;
}

// Without any source there is never an event; the wait still passes time.
int none_pending(void*) { return 0; }
void none_event(void*, XEvent* out) { *out = XEvent{}; }
void none_wait(void*, uint32_t ms) {
  // The milliseconds are split for timespec: 1500 ms becomes 1 s and 500000000 ns.
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}
unsigned long none_keysym(void*, XKeyEvent*) { return NoSymbol; }

// Pool blocks of 64 bytes go with their chunks; larger ones came from the
// sub-allocator.
void free_window_data(XfWindow* w) {
  mem_free(w->text);
  if (w->words && w->words_size > kWordBlock) mem_sub_free(w->words);
  // Cleared so the record holds no freed pointers; small word blocks go back with their chunks in
  // the destructor.
  w->text = nullptr;
  w->words = nullptr;
}

// Frees each node, then resets the queue to empty.
void free_queue_nodes(XfMsgQueue* q) {
  for (XfQueueNode* n = q->head; n;) {
    XfQueueNode* next = n->next;
    mem_free(n);
    n = next;
  }
  *q = XfMsgQueue{};
}

}  // namespace

XfClock xf_monotonic_clock() { return XfClock{monotonic_ms, nullptr}; }

XfEventSource xf_display_event_source(Display* display) {
  return XfEventSource{display_pending, display_next, display_peek,   display_wait,
                       display_keysym,  display,      display_take_if};
}

XfSystem::XfSystem() {
  clock = xf_monotonic_clock();
  // The source pointers are set, but none ever yields an event, so a record without a display gets
  // no input while its waits still sleep.
  events = XfEventSource{none_pending, none_event, none_event, none_wait, none_keysym, nullptr};
  xf_free_resources(&res);
}

// The first-use parts are freed first. free_mdi receives the whole record, so it runs while the
// pools still exist. Window data is freed before the word chunks it may point into.
XfSystem::~XfSystem() {
  if (keyboard.live.mapping) XFree(keyboard.live.mapping);
  if (gfx && free_gfx) free_gfx(gfx);
  if (sel && free_sel) free_sel(sel);
  if (mdi && free_mdi) free_mdi(*this, mdi);
  if (menus && free_menus) free_menus(menus);
  if (menu_draw && free_menu_draw) free_menu_draw(menu_draw);
  for (XfWindow* block : windows.blocks) {
    for (int i = 0; i < kWindowBlock; ++i) {
      if (block[i].live) free_window_data(&block[i]);
    }
    mem_free(block);
  }
  for (uint8_t* chunk : words.chunks) mem_free(chunk);
  for (XfMessage* block : queues.blocks) mem_free(block);
  free_queue_nodes(&queues.posted);
  free_queue_nodes(&queues.paint);
  free_queue_nodes(&queues.timer);
  for (int32_t i = 0; i < classes.registry.count; ++i) {
    XfClass* c = classes.registry.data[i];
    mem_free(c->name);
    mem_free(c->base_name);
    mem_free(c);
  }
  xf_free_resources(&res);
  if (keyboard.modmap) XFreeModifiermap(keyboard.modmap);
  xf_keymap_free(keyboard);
  mem_free(app_name);
  mem_free(app_class);
}

// Once xf_install has run, this returns the installed record; the first one, if made, stays
// allocated for the life of the program.
XfSystem& xf() {
  if (!installed_sys) {
    first_sys = std::make_unique<XfSystem>();
    installed_sys = first_sys.get();
    break_countdown = &installed_sys->brk;
  }
  return *installed_sys;
}

Display* xf_display(XfSystem& xs) { return xs.conn.display; }

void XfSystemFree::operator()(XfSystem* sys) const { delete sys; }
XfSystemPtr xf_system_new() { return XfSystemPtr(new XfSystem); }
// The caller keeps ownership, and the record must outlive its use through xf().
void xf_install(XfSystem& sys) {
  installed_sys = &sys;
  break_countdown = &sys.brk;
}

XfClient* xf_client(const XfSystem& xs) { return xs.client; }
void xf_set_client(XfSystem& xs, XfClient* client) { xs.client = client; }

void xf_set_clock(XfSystem& xs, const XfClock& clock) { xs.clock = clock; }

void xf_set_event_source(XfSystem& xs, const XfEventSource& source) { xs.events = source; }

// ----- what the layers above ask of the record (winsys_state.h) -----

bool xf_connected(XfSystem& xs) { return xf_display(xs) != nullptr; }

void xf_set_ending(XfSystem& xs) { xs.ending = true; }

int32_t xf_screen_width(XfSystem& xs) {
  Display* d = xf_display(xs);
  // Without a display, these return the same 1024 by 768 size that XfConnection defaults to.
  return d ? DisplayWidth(d, DefaultScreen(d)) : 1024;
}

int32_t xf_screen_height(XfSystem& xs) {
  Display* d = xf_display(xs);
  return d ? DisplayHeight(d, DefaultScreen(d)) : 768;
}

XfWindow* xf_main_window(XfSystem& xs) { return xs.main_window; }

// Both sources made here set pending, so this is false only for a source installed without one.
bool xf_events_can_arrive(XfSystem& xs) { return xs.events.pending != nullptr; }

// Returns the previous wait so the caller can put it back.
XfIdleWait xf_replace_idle_wait(XfSystem& xs, XfIdleWait wait) {
  XfIdleWait was = xs.events.wait;
  xs.events.wait = wait;
  return was;
}

const XfFont* xf_label_font(XfSystem& xs) {
  auto* f = static_cast<const XfFont*>(xs.values.label_font);
  // Falls back to the default font when the resources opened no label font.
  return f ? f : xf_ps_default_font(xs);
}

unsigned long xf_dialog_pixel(XfSystem& xs) { return xs.values.dialog; }

// Reports the font's overall ascent and descent, not the "T" metrics stored in the record; on
// false the outputs are left untouched.
bool xf_font_extent(const XfFont* font, int32_t* ascent, int32_t* descent) {
  if (!font || !font->fs) return false;
  *ascent = font->fs->ascent;
  *descent = font->fs->descent;
  return true;
}
