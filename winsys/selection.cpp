// Selections: owned data, fetches with their caches, serving requests, and
// outgoing INCR transfers as records driven by the requestors' events.
// Start reading at xf_sel_set and xfServeSelection, then xf_sel_get.
#include "winsys/selection.h"

#include "winsys/xlib.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "winsys/app_port.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/sel_receive.h"
#include "winsys/x_event_codes.h"
#include "winsys/xevents.h"
#include "winsys/xfsys.h"

// The bytes of owned data. Every transfer that sends them holds the same
// copy, so a hundred requests cost no more memory than one; data stored
// while a transfer holds the old bytes get a copy of their own.
using XfClipBytes = std::shared_ptr<std::vector<uint8_t>>;

struct XfClipEntry {
  Atom format = 0;
  XfClipBytes data;  // its size is the buffer's capacity
  size_t length = 0;
  bool valid = false;
};

struct XfClipCache {
  std::vector<uint8_t> data;
  Atom format = 0;
  uint32_t time = 0;
  bool full = false;
};

struct XfSelState {
  std::vector<XfClipEntry> entries;  // in order of first use
  bool owned = false;
  XfClipCache data_cache, query_cache;
  int last_result = -1;
  bool stalled = false;  // the last fetch failed for want of an answer
  // PRIMARY is owned for the application's selection, whose text is asked
  // for when someone wants it (xf_primary_offer).
  bool offered = false;
  uint32_t acquired = 0;  // the server time the selection was taken at
  bool retake = false;    // emptied for new data: the store takes it anew
  // The STRING entry's text as UTF-8, made once per change of that text
  // and shared by every transfer that sends it.
  std::shared_ptr<const std::vector<uint8_t>> utf8;
};

// One INCR transfer to a requestor: waits for it to delete the property,
// then writes the next chunk; after the empty chunk is taken, it is done.
struct XfOutgoing {
  Window requestor = 0;
  Atom property = 0, type = 0;
  std::shared_ptr<const std::vector<uint8_t>> data;  // the entry's bytes, shared
  size_t length = 0;
  size_t offset = 0;
  bool final_sent = false;
  uint32_t last_ms = 0;
  XID client = 0;  // the requesting client: its window's resource base
};

struct XfSelections {
  XfSelState sel[2];
  std::vector<Atom> format_atoms;
  std::vector<std::string> format_names;
  std::vector<XfOutgoing> outgoing;
  Window stalled_owner = 0;  // the last owner that left a request unanswered
  uint32_t stalled_at = 0;
};

namespace {

XfSelections& SS(XfSystem& xs) {
  if (!xs.sel) {
    xs.sel = new XfSelections;
    xs.free_sel = [](XfSelections* p) { delete p; };
  }
  return *xs.sel;
}

XfSelState& state(XfSystem& xs, XfSel sel) { return SS(xs).sel[static_cast<int>(sel)]; }

Atom sel_atom(XfSystem& xs, XfSel sel) { return sel == XfSel::primary ? XA_PRIMARY : xs.atoms.clipboard; }

// Format 1 is the window API's text format, STRING.
Atom real_format(Atom format) { return format == 1 ? XA_STRING : format; }

uint32_t now_ms(XfSystem& xs) { return xs.clock.now_ms(xs.clock.ctx); }

bool fresh(XfSystem& xs, const XfClipCache& c, Atom format) {
  return c.full && c.format == format && now_ms(xs) - c.time < kClipCacheMs;
}

XfClipEntry* find_entry(XfSelState& st, Atom format) {
  for (auto& e : st.entries)
    if (e.format == format) return &e;
  return nullptr;
}

Window main_xwin(XfSystem& xs) { return xs.main_window ? xs.main_window->xwin : 0; }

// ----- waiting for the owner's events -----

// Takes events until `want` accepts one; the others are translated and
// queued for later (paints merged). False when none came within
// kOwnerAnswerMs of the call, however many other events arrived.
template <class Want>
bool wait_event(XfSystem& xs, Want want, XEvent* out) {
  XfEventSource& src = xs.events;
  const uint32_t asked = now_ms(xs);
  for (;;) {
    if (src.pending(src.ctx) > 0) {
      src.next(src.ctx, out);
      if (want(*out)) return true;
      xf_queue_event(xs, out);
      continue;
    }
    const uint32_t waited = now_ms(xs) - asked;
    if (waited >= kOwnerAnswerMs) return false;
    src.wait(src.ctx, std::min<uint32_t>(50, kOwnerAnswerMs - waited));
  }
}

// The owner left a request of ours unanswered.
void owner_stalled(XfSystem& xs, Window owner) {
  SS(xs).stalled_owner = owner;
  SS(xs).stalled_at = now_ms(xs);
}
bool recently_stalled(XfSystem& xs, Window owner) {
  return owner != kXNone && owner == SS(xs).stalled_owner && now_ms(xs) - SS(xs).stalled_at < kStalledOwnerMs;
}

// ----- the real property source: PS_DATABUFFER on the main window -----

struct LiveSource {
  XfSystem& xs;
  Display* d;
  Window win;
  Atom prop;
  unsigned char* held = nullptr;  // Xlib's copy of the last value
  bool incr = false;
  bool stalled = false;  // a chunk did not come in time
  ~LiveSource() {
    if (held) XFree(held);
  }
};

bool live_read(LiveSource* s, XfPropValue* out, Bool remove) {
  if (s->held) XFree(s->held);
  s->held = nullptr;
  Atom type = kXNone;
  int format = 0;
  unsigned long nitems = 0, after = 0;
  // Long enough for the cap: the server sends what there is.
  long want = static_cast<long>(kMaxSelectionBytes / 4 + 1);
  if (XGetWindowProperty(s->d, s->win, s->prop, 0, want, remove, AnyPropertyType, &type, &format, &nitems, &after,
                         &s->held) != Success)
    return false;
  if (after > 0) return false;  // larger than the cap
  out->type = type;
  out->format = format;
  out->nitems = nitems;
  out->data = s->held;
  size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
  out->bytes = s->held ? nitems * unit : 0;
  return true;
}

bool live_next(void* ctx, XfPropValue* out) {
  auto* s = static_cast<LiveSource*>(ctx);
  if (!s->incr) return live_read(s, out, False);
  // The next chunk: wait for the new value, then read and delete it in one
  // request (the deletion asks the owner for the chunk after).
  XEvent ev;
  bool got = wait_event(
      s->xs,
      [s](const XEvent& e) {
        return e.type == PropertyNotify && e.xproperty.window == s->win && e.xproperty.atom == s->prop &&
               e.xproperty.state == PropertyNewValue;
      },
      &ev);
  if (!got) s->stalled = true;
  return got && live_read(s, out, True);
}

bool live_begin_incr(void* ctx) {
  auto* s = static_cast<LiveSource*>(ctx);
  s->incr = true;
  XDeleteProperty(s->d, s->win, s->prop);
  XFlush(s->d);
  return true;
}

// Asks the owner of `sel` for `format` and reads the answer. 0 or -1;
// *stalled tells whether the owner failed to answer in time (now or a
// moment ago).
int fetch(XfSystem& xs, XfSel sel, Atom format, std::vector<uint8_t>* out, bool* stalled, Atom alias = kXNone,
          Atom* type = nullptr, bool any_type = false) {
  out->clear();
  *stalled = false;
  Display* d = xs.conn.display;
  Window win = main_xwin(xs);
  Atom selection = sel_atom(xs, sel);
  if (!d || !win || !selection) return -1;
  const Window owner = XGetSelectionOwner(d, selection);
  // An owner that left our request unanswered and then ended is the same
  // failure as one that stalls: the rest of the paste says it did not
  // answer, not that the clipboard holds nothing readable.
  if (owner == kXNone) {
    *stalled = SS(xs).stalled_owner != kXNone && now_ms(xs) - SS(xs).stalled_at < kStalledOwnerMs;
    return -1;
  }
  if (recently_stalled(xs, owner)) {
    *stalled = true;
    return -1;
  }
  Atom prop = xs.atoms.ps_databuffer;
  XWindowAttributes attrs{};
  XGetWindowAttributes(d, win, &attrs);
  XSelectInput(d, win, attrs.your_event_mask | PropertyChangeMask);
  XDeleteProperty(d, win, prop);
  Time t = xfLastEventTime(xs) ? xfLastEventTime(xs) : CurrentTime;
  XConvertSelection(d, selection, format, prop, win, t);
  XFlush(d);
  XEvent ev;
  int result = -1;
  bool notified = wait_event(
      xs,
      [&](const XEvent& e) {
        return e.type == SelectionNotify && e.xselection.requestor == win && e.xselection.selection == selection;
      },
      &ev);
  if (!notified) {
    owner_stalled(xs, owner);
    *stalled = true;
  } else if (ev.xselection.property != kXNone) {
    LiveSource live{xs, d, win, prop};
    result = xf_receive_selection(XfPropertySource{live_next, live_begin_incr, &live},
                                  any_type ? AnyPropertyType : format, xs.atoms.incr, out, alias, type);
    if (result != 0 && live.stalled) {
      owner_stalled(xs, owner);
      *stalled = true;
    }
  }
  XDeleteProperty(d, win, prop);
  XSelectInput(d, win, attrs.your_event_mask);
  XFlush(d);
  // Notices of our own property changes are of no use any more.
  XSync(d, False);
  XEvent junk;
  while (XCheckTypedWindowEvent(d, win, PropertyNotify, &junk)) {
  }
  return result;
}

int fetch_other_text(XfSystem& xs, XfSel sel, std::vector<uint8_t>* out, bool* stalled);

// Another program's text as the editor's bytes. UTF8_STRING comes first:
// converted to Latin-1 it is the text whenever every character fits. Where
// it is no UTF-8 at all (an owner calling Latin-1 UTF-8), STRING is the
// owner's own bytes and is taken when it comes. Owners that answer one
// text target with the other are read for what they sent.
int fetch_text(XfSystem& xs, XfSel sel, std::vector<uint8_t>* out, bool* stalled) {
  const Atom utf8 = xs.atoms.utf8_string;
  std::vector<uint8_t> got;
  Atom type = kXNone;
  if (utf8 && fetch(xs, sel, utf8, &got, stalled, XA_STRING, &type) == 0) {
    if (type == XA_STRING) {
      *out = std::move(got);
      return 0;
    }
    const XfUtf8Loss loss = xf_utf8_to_latin1(got.data(), got.size(), out);
    if (!loss.invalid) return 0;
    std::vector<uint8_t> plain;
    if (fetch(xs, sel, XA_STRING, &plain, stalled, kXNone, &type) == 0) *out = std::move(plain);
    *stalled = false;
    return 0;
  }
  if (*stalled) return -1;
  if (fetch(xs, sel, XA_STRING, &got, stalled, utf8, &type) != 0)
    return *stalled ? -1 : fetch_other_text(xs, sel, out, stalled);
  if (type == utf8 && utf8) {
    xf_utf8_to_latin1(got.data(), got.size(), out);
  } else {
    *out = std::move(got);
  }
  return 0;
}

// Text of another encoding (COMPOUND_TEXT, or what an owner sent for TEXT)
// through Xlib's own conversion to UTF-8, then to Latin-1 as UTF8_STRING
// is. The pieces of a list are kept apart by a zero byte, as they came.
bool xlib_text_to_latin1(XfSystem& xs, Atom type, const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
  std::vector<uint8_t> bytes = in;
  XTextProperty prop{bytes.data(), type, 8, bytes.size()};
  char** list = nullptr;
  int count = 0;
  if (Xutf8TextPropertyToTextList(xs.conn.display, &prop, &list, &count) < 0 || !list) return false;
  std::vector<uint8_t> utf8;
  for (int i = 0; i < count; ++i) {
    if (i) utf8.push_back(0);
    utf8.insert(utf8.end(), list[i], list[i] + std::strlen(list[i]));
  }
  XFreeStringList(list);
  xf_utf8_to_latin1(utf8.data(), utf8.size(), out);
  return true;
}

// Owners that offer neither UTF8_STRING nor STRING (a terminal in a
// compound-text setting): COMPOUND_TEXT, then TEXT in whatever type the
// owner chose for it.
int fetch_other_text(XfSystem& xs, XfSel sel, std::vector<uint8_t>* out, bool* stalled) {
  const XfAtoms& a = xs.atoms;
  std::vector<uint8_t> got;
  Atom type = kXNone;
  for (const Atom target : {a.compound_text, a.text}) {
    if (!target) continue;
    if (fetch(xs, sel, target, &got, stalled, kXNone, &type, true) != 0) {
      if (*stalled) return -1;
      continue;
    }
    if (type == XA_STRING) {
      *out = std::move(got);
      return 0;
    }
    if (type == a.utf8_string) {
      xf_utf8_to_latin1(got.data(), got.size(), out);
      return 0;
    }
    if (xlib_text_to_latin1(xs, type == a.text ? a.compound_text : type, got, out)) return 0;
  }
  return -1;
}

int fetch_into(XfSystem& xs, XfSel sel, XfClipCache* cache, Atom format) {
  XfSelState& st = state(xs, sel);
  std::vector<uint8_t> data;
  const int got =
      format == XA_STRING ? fetch_text(xs, sel, &data, &st.stalled) : fetch(xs, sel, format, &data, &st.stalled);
  if (got != 0) {
    *cache = XfClipCache{};
    st.last_result = -1;
    return -1;
  }
  cache->data = std::move(data);
  cache->format = format;
  cache->time = now_ms(xs);
  cache->full = true;
  st.last_result = 1;
  return 0;
}

void copy_out(const uint8_t* data, size_t length, std::vector<uint8_t>* out) { out->assign(data, data + length); }

// ----- serving -----

void notify(Display* d, Window requestor, Atom selection, Atom target, Atom property, Time time) {
  XEvent ev{};
  ev.xselection.type = SelectionNotify;
  ev.xselection.requestor = requestor;
  ev.xselection.selection = selection;
  ev.xselection.target = target;
  ev.xselection.property = property;
  ev.xselection.time = time;
  XSendEvent(d, requestor, False, 0, &ev);
}

// The bytes that answer a target and the type they go as: an entry's own,
// or for the other text targets the STRING entry's text (bytes, Latin-1 to
// other programs): as it is for TEXT, which names no type of its own, and
// as UTF-8 for UTF8_STRING.
struct XfAnswer {
  std::shared_ptr<const std::vector<uint8_t>> data;
  size_t length = 0;
  Atom type = 0;
};

// The entry that answers a target; its bytes are sent as they are, or
// as UTF-8 for UTF8_STRING. Null when the target is not held.
const XfClipEntry* entry_for(XfSystem& xs, XfSelState& st, Atom target) {
  if (!target) return nullptr;
  if (const XfClipEntry* e = find_entry(st, target); e && e->valid) return e;
  if (target != xs.atoms.text && target != xs.atoms.utf8_string) return nullptr;
  const XfClipEntry* text = find_entry(st, XA_STRING);
  return text && text->valid ? text : nullptr;
}

bool answer_for(XfSystem& xs, XfSelState& st, Atom target, XfAnswer* out) {
  const XfAtoms& a = xs.atoms;
  const XfClipEntry* e = entry_for(xs, st, target);
  if (!e) return false;
  if (e->format == target) {
    *out = XfAnswer{e->data, e->length, target};
    return true;
  }
  if (target == a.text) {
    *out = XfAnswer{e->data, e->length, XA_STRING};
    return true;
  }
  // Made once per change of the text (store() drops it), however many
  // requests come.
  if (!st.utf8) st.utf8 = std::make_shared<const std::vector<uint8_t>>(xf_latin1_to_utf8(e->data->data(), e->length));
  *out = XfAnswer{st.utf8, st.utf8->size(), a.utf8_string};
  return true;
}

bool serve_targets(XfSystem& xs, Display* d, XfSelState& st, Window requestor, Atom property) {
  const XfAtoms& a = xs.atoms;
  std::vector<long> list{static_cast<long>(a.targets), static_cast<long>(a.timestamp), static_cast<long>(a.multiple)};
  for (const auto& e : st.entries) {
    if (!e.valid) continue;
    list.push_back(static_cast<long>(e.format));
    if (e.format == XA_STRING) {
      list.push_back(static_cast<long>(a.utf8_string));
      list.push_back(static_cast<long>(a.text));
    }
  }
  XChangeProperty(d, requestor, property, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
  return true;
}

// The events of a requestor's window are ours to choose only while a
// transfer to it goes on: the last one to end deselects them.
void drop_transfer(XfSystem& xs, size_t i) {
  auto& out = SS(xs).outgoing;
  const Window requestor = out[i].requestor;
  out.erase(out.begin() + static_cast<long>(i));
  const bool more = std::any_of(out.begin(), out.end(), [&](const XfOutgoing& t) { return t.requestor == requestor; });
  if (Display* d = xs.conn.display; d && !more) XSelectInput(d, requestor, NoEventMask);
}

// Transfers whose requestor went quiet are given up.
void drop_stale(XfSystem& xs) {
  auto& out = SS(xs).outgoing;
  for (size_t i = out.size(); i-- > 0;)
    if (now_ms(xs) - out[i].last_ms >= kTransferSilenceMs) drop_transfer(xs, i);
}

// The client that made a window: X gives every client a range of ids, the
// bits outside the server's resource-id mask.
XID client_of(Display* d, Window w) { return w & ~reinterpret_cast<_XPrivDisplay>(d)->private4; }

// INCR selects the requestor's events: never on the root or a window of
// ours, whose events are not the transfer's; and a client with its share
// of transfers gets no more until one ends.
bool incr_allowed(XfSystem& xs, Display* d, Window requestor) {
  if (requestor == xs.conn.root || xfFindWindow(xs, requestor)) return false;
  const XID client = client_of(d, requestor);
  auto& out = SS(xs).outgoing;
  const auto mine = std::count_if(out.begin(), out.end(), [&](const XfOutgoing& t) { return t.client == client; });
  return mine < static_cast<long>(kTransfersPerClient);
}

// Room for one more transfer: when all are in use, the one quiet longest
// gives way, so that stalled requestors cannot lock the others out.
void make_room(XfSystem& xs) {
  auto& out = SS(xs).outgoing;
  if (out.size() >= kTransfersAtOnce) {
    const auto quiet = std::min_element(out.begin(), out.end(), [&xs](const XfOutgoing& a, const XfOutgoing& b) {
      return now_ms(xs) - a.last_ms > now_ms(xs) - b.last_ms;
    });
    drop_transfer(xs, static_cast<size_t>(quiet - out.begin()));
  }
}

void write_chunk(XfSystem& xs, Display* d, XfOutgoing& t) {
  size_t chunk = std::min<size_t>(t.length - t.offset, std::max<uint32_t>(xs.values.transfer_size, 1));
  XChangeProperty(d, t.requestor, t.property, t.type, 8, PropModeReplace, t.data->data() + t.offset,
                  static_cast<int>(chunk));
  t.offset += chunk;
  if (chunk == 0) t.final_sent = true;
  t.last_ms = now_ms(xs);
  XFlush(d);
}

// Converts one target into a property of the requestor; false: refused.
// Data larger than the transfer size start an INCR transfer.
bool convert(XfSystem& xs, Display* d, XfSelState& st, Window requestor, Atom target, Atom property) {
  const XfAtoms& a = xs.atoms;
  if (!target || !property) return false;
  if (target == a.targets) return serve_targets(xs, d, st, requestor, property);
  if (target == a.timestamp) {
    const long time = static_cast<long>(st.acquired);
    XChangeProperty(d, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
    return true;
  }
  // A request that would go by INCR and is refused costs no conversion:
  // the text's own length is the least its answer can have.
  const XfClipEntry* e = entry_for(xs, st, target);
  if (!e) return false;
  const size_t limit = xs.values.transfer_size;
  if (e->length > limit && !incr_allowed(xs, d, requestor)) return false;
  XfAnswer ans;
  if (!answer_for(xs, st, target, &ans)) return false;
  if (ans.length <= limit) {
    XChangeProperty(d, requestor, property, ans.type, 8, PropModeReplace, ans.data->data(),
                    static_cast<int>(ans.length));
    return true;
  }
  if (!incr_allowed(xs, d, requestor)) return false;
  make_room(xs);
  // INCR: the header now, the chunks as the requestor takes them.
  XfOutgoing t{requestor, property, ans.type, ans.data, ans.length, 0, false, now_ms(xs), client_of(d, requestor)};
  XSelectInput(d, requestor, PropertyChangeMask | StructureNotifyMask);
  long size = static_cast<long>(ans.length);
  XChangeProperty(d, requestor, property, a.incr, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&size),
                  1);
  SS(xs).outgoing.push_back(std::move(t));
  return true;
}

// MULTIPLE: the requestor's property lists target/property pairs; each is
// converted, and a target that could not be has None put in its place.
bool serve_multiple(XfSystem& xs, Display* d, XfSelState& st, Window requestor, Atom property) {
  Atom type = kXNone;
  int format = 0;
  unsigned long nitems = 0, after = 0;
  unsigned char* held = nullptr;
  if (XGetWindowProperty(d, requestor, property, 0, static_cast<long>(2 * kMaxMultiplePairs), False, AnyPropertyType,
                         &type, &format, &nitems, &after, &held) != Success)
    return false;
  const size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
  const XfPropValue value{type, format, nitems, held, held ? nitems * unit : 0};
  std::vector<Atom> pairs;
  const bool ok = type != kXNone && after == 0 && xf_atom_pairs(value, &pairs);
  if (held) XFree(held);
  if (!ok) return false;
  for (size_t i = 0; i < pairs.size(); i += 2)
    if (pairs[i] == xs.atoms.multiple || !convert(xs, d, st, requestor, pairs[i], pairs[i + 1])) pairs[i] = kXNone;
  const std::vector<long> items(pairs.begin(), pairs.end());
  XChangeProperty(d, requestor, property, xs.atoms.atom_pair, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(items.data()), static_cast<int>(items.size()));
  return true;
}

// The server's time now: appending nothing to a property of our window
// makes the server stamp a PropertyNotify. 0 when none came.
Time server_time(XfSystem& xs, Display* d, Window win) {
  const Atom prop = xs.atoms.zorvex_time;
  if (!prop) return 0;
  XWindowAttributes attrs{};
  XGetWindowAttributes(d, win, &attrs);
  XSelectInput(d, win, attrs.your_event_mask | PropertyChangeMask);
  const long nothing = 0;
  XChangeProperty(d, win, prop, XA_INTEGER, 32, PropModeAppend, reinterpret_cast<const unsigned char*>(&nothing), 0);
  XFlush(d);
  XEvent ev;
  const bool got = wait_event(
      xs,
      [&](const XEvent& e) {
        return e.type == PropertyNotify && e.xproperty.window == win && e.xproperty.atom == prop;
      },
      &ev);
  XSelectInput(d, win, attrs.your_event_mask);
  return got ? ev.xproperty.time : 0;
}

// Takes a selection for our main window at the time of the user's last key
// or click, which asked for it; that time is what TIMESTAMP answers. When
// another client took the selection after that key, it is the newer owner
// and keeps it. Only before any input (a copy at start-up) is the server's
// time now taken. True when the window owns the selection.
bool acquire(XfSystem& xs, XfSelState& st, Atom selection) {
  Display* d = xs.conn.display;
  const Window win = main_xwin(xs);
  if (!d || !win || !selection) return false;
  Time when = xs.xlate.input_time;
  if (!when) when = server_time(xs, d, win);
  if (!when) return false;
  XSetSelectionOwner(d, selection, win, when);
  if (XGetSelectionOwner(d, selection) != win) return false;
  st.acquired = static_cast<uint32_t>(when);
  return true;
}

}  // namespace

Atom xfRegisterClipFormat(XfSystem& xs, const char* name) {
  Display* d = xs.conn.display;
  if (!d || !name) return kXNone;
  Atom atom = XInternAtom(d, name, False);
  SS(xs).format_atoms.push_back(atom);
  SS(xs).format_names.emplace_back(name);
  return atom;
}

void xf_sel_empty(XfSystem& xs, XfSel sel) {
  XfSelState& st = state(xs, sel);
  for (auto& e : st.entries) e.valid = false;
  // New data follow: each copy takes the selection again at its own time,
  // so that the newest copy is the one others see.
  st.retake = true;
}

namespace {

// Stores the data of a format in the table of owned data (valid).
XfClipEntry* store(XfSelState& st, Atom format, const void* data, size_t length) {
  if (format == XA_STRING) st.utf8.reset();
  XfClipEntry* e = find_entry(st, format);
  if (!e) {
    st.entries.push_back(XfClipEntry{format, {}, 0, false});
    e = &st.entries.back();
  }
  // Reused when large enough and no transfer still sends the old bytes.
  if (!e->data || e->data.use_count() > 1 || e->data->size() < length)
    e->data = std::make_shared<std::vector<uint8_t>>(length);
  if (length) std::memcpy(e->data->data(), data, length);
  e->length = length;
  e->valid = true;
  return e;
}

// An offered PRIMARY takes its text now, the application's selection as
// it is at this moment; none when nothing is selected any more.
void fill_offer(XfSystem& xs, XfSelState& st) {
  if (!st.offered) return;
  std::string text;
  const bool any = app_primary_text(xs, &text);
  // The same text as before keeps its bytes, which transfers may share.
  XfClipEntry* kept = find_entry(st, XA_STRING);
  if (kept && !(any && kept->valid && kept->length == text.size() &&
                (text.empty() || std::memcmp(text.data(), kept->data->data(), text.size()) == 0)))
    kept = nullptr;
  for (auto& e : st.entries)
    if (&e != kept) e.valid = false;
  if (any && !kept) store(st, XA_STRING, text.data(), text.size());
}

}  // namespace

int xf_sel_set(XfSystem& xs, XfSel sel, Atom format, const void* data, size_t length) {
  format = real_format(format);
  XfSelState& st = state(xs, sel);
  st.offered = false;
  XfClipEntry* e = store(st, format, data, length);
  if (!st.owned || st.retake) st.owned = acquire(xs, st, sel_atom(xs, sel));
  st.retake = false;
  e->valid = true;
  return 0;
}

void xf_primary_offer(XfSystem& xs) {
  XfSelState& st = state(xs, XfSel::primary);
  if (!xs.conn.display || !main_xwin(xs)) return;
  for (auto& e : st.entries) e.valid = false;
  // Taken again even when owned: a new selection is the newest one.
  st.owned = acquire(xs, st, XA_PRIMARY);
  st.offered = st.owned;
}

void xf_primary_withdraw(XfSystem& xs) {
  XfSelState& st = state(xs, XfSel::primary);
  if (!st.owned || !st.offered) return;
  for (auto& e : st.entries) e.valid = false;
  st.offered = false;
  st.owned = false;
  // Given up at the time of the act that ended it, not "now": the next
  // selection, made by that same act, is taken at that time, and the server
  // ignores a take older than the last change.
  const Time when = xs.xlate.input_time ? xs.xlate.input_time : CurrentTime;
  if (Display* d = xs.conn.display; d && XGetSelectionOwner(d, XA_PRIMARY) == main_xwin(xs))
    XSetSelectionOwner(d, XA_PRIMARY, kXNone, when);
}

bool xf_primary_offered(XfSystem& xs) {
  const XfSelState& st = state(xs, XfSel::primary);
  return st.owned && st.offered;
}

int xf_sel_get(XfSystem& xs, XfSel sel, Atom format, std::vector<uint8_t>* out) {
  format = real_format(format);
  XfSelState& st = state(xs, sel);
  out->clear();
  st.stalled = false;
  if (st.owned) {
    fill_offer(xs, st);
    XfClipEntry* e = find_entry(st, format);
    if (!e || !e->valid) return -1;
    copy_out(e->data->data(), e->length, out);
    return 0;
  }
  XfClipCache* from = nullptr;
  if (fresh(xs, st.query_cache, format)) {
    from = &st.query_cache;
  } else if (fresh(xs, st.data_cache, format)) {
    from = &st.data_cache;
  } else {
    if (fetch_into(xs, sel, &st.data_cache, format) != 0) return -1;
    from = &st.data_cache;
  }
  copy_out(from->data.data(), from->data.size(), out);
  return 0;
}

int xf_sel_available(XfSystem& xs, XfSel sel, Atom format) {
  format = real_format(format);
  XfSelState& st = state(xs, sel);
  st.stalled = false;
  if (st.owned) {
    fill_offer(xs, st);
    XfClipEntry* e = find_entry(st, format);
    return e && e->valid ? 1 : 0;
  }
  if (fresh(xs, st.query_cache, format) || fresh(xs, st.data_cache, format)) return 1;
  return fetch_into(xs, sel, &st.query_cache, format) == 0 ? 1 : 0;
}

bool xf_sel_owned(XfSystem& xs, XfSel sel) { return state(xs, sel).owned; }

bool xf_sel_stalled(XfSystem& xs, XfSel sel) { return state(xs, sel).stalled; }

void xf_sel_lost(XfSystem& xs, Atom selection) {
  // Giving a selection up and taking it back at once can leave the clear of
  // the first step queued until after the second: while the server still
  // names this window the owner, the selection is not lost.
  if (Display* d = xs.conn.display; d && selection && XGetSelectionOwner(d, selection) == main_xwin(xs)) return;
  if (selection == XA_PRIMARY) state(xs, XfSel::primary).owned = state(xs, XfSel::primary).offered = false;
  if (selection == xs.atoms.clipboard && selection) state(xs, XfSel::clipboard).owned = false;
}

void xfEmptyClipboard(XfSystem& xs) { xf_sel_empty(xs, XfSel::primary); }
int xfSetClipData(XfSystem& xs, Atom format, const void* data, size_t length) {
  return xf_sel_set(xs, XfSel::primary, format, data, length);
}
int xfSetClipboardData(XfSystem& xs, Atom format, const void* data, size_t length) {
  xfSetClipData(xs, format, data, length);
  return 1;
}
int xfGetClipData(XfSystem& xs, Atom format, std::vector<uint8_t>* out) {
  return xf_sel_get(xs, XfSel::primary, format, out);
}
int xfGetClipboardData(XfSystem& xs, Atom format, std::vector<uint8_t>* out) {
  return xfGetClipData(xs, format, out) == 0 ? 1 : 0;
}
int xfIsClipFormatAvailable(XfSystem& xs, Atom format) { return xf_sel_available(xs, XfSel::primary, format); }
void xfSelectionLost(XfSystem& xs) { xf_sel_lost(xs, XA_PRIMARY); }

void xfServeSelection(XfWindow* w, Atom selection, Window requestor, Atom target, Atom property) {
  XfSystem& xs = xf_of(w);
  Display* d = xs.conn.display;
  if (!d) return;
  drop_stale(xs);
  const uint32_t time = xs.xlate.pending_time;
  XfSel sel = selection == XA_PRIMARY ? XfSel::primary : XfSel::clipboard;
  XfSelState& st = state(xs, sel);
  Atom answer = kXNone;
  // A request stamped before we took the selection asks for what another
  // owner held then: refused (CurrentTime, 0, asks for what is held now).
  const bool stale = time != CurrentTime && static_cast<int32_t>(time - st.acquired) < 0;
  // Exactly the bytes stored are served: zero bytes at the end may be the
  // data's own.
  if (property != kXNone && st.owned && !stale) {
    fill_offer(xs, st);
    const bool done = target == xs.atoms.multiple && target ? serve_multiple(xs, d, st, requestor, property)
                                                            : convert(xs, d, st, requestor, target, property);
    if (done) answer = property;
  }
  notify(d, requestor, selection, target, answer, time);
  XFlush(d);
}

bool xf_sel_transfer_event(XfSystem& xs, const XEvent* ev) {
  if (!xs.sel || SS(xs).outgoing.empty()) return false;
  auto& out = SS(xs).outgoing;
  if (ev->type == DestroyNotify) {
    bool any = false;
    for (size_t i = out.size(); i-- > 0;)
      if (out[i].requestor == ev->xdestroywindow.window) {
        out.erase(out.begin() + static_cast<long>(i));  // the window is gone: nothing to deselect
        any = true;
      }
    return any;
  }
  if (ev->type != PropertyNotify) return false;
  const XPropertyEvent& p = ev->xproperty;
  for (size_t i = 0; i < out.size(); ++i) {
    XfOutgoing& t = out[i];
    if (t.requestor != p.window || t.property != p.atom) continue;
    if (p.state != PropertyDelete) {
      t.last_ms = now_ms(xs);  // our own write showing up
      return true;
    }
    if (t.final_sent) {
      drop_transfer(xs, i);
    } else if (Display* d = xs.conn.display) {
      write_chunk(xs, d, t);
    }
    return true;
  }
  return false;
}

int xf_sel_transfers(XfSystem& xs) { return xs.sel ? static_cast<int>(SS(xs).outgoing.size()) : 0; }

uint32_t xf_sel_expire_transfers(XfSystem& xs) {
  if (!xs.sel || SS(xs).outgoing.empty()) return UINT32_MAX;
  drop_stale(xs);
  uint32_t next = UINT32_MAX;
  for (const XfOutgoing& t : SS(xs).outgoing) next = std::min(next, kTransferSilenceMs - (now_ms(xs) - t.last_ms));
  return next;
}
