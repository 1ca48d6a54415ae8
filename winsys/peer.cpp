#include "winsys/peer.h"
#include "winsys/xevents.h"

#include "winsys/xlib.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "winsys/message_numbers.h"
#include "winsys/paint.h"
#include "winsys/winapi.h"
#include "winsys/window_rec.h"
#include "winsys/xfsys.h"

namespace {

XfPeer& P(XfSystem& xs) { return xs.peer; }

int ignore_gone_peer_error(Display*, XErrorEvent*) { return 0; }

// Whether an event is a change of TC_DATABUFFER on the window `arg` names.
bool is_databuffer_change_of(void* arg, const XEvent* ev) {
  const auto* w = static_cast<const XfWindow*>(arg);
  return ev->type == PropertyNotify && ev->xproperty.window == w->xwin &&
         ev->xproperty.atom == w->sys->atoms.tc_databuffer;
}

// Messages another client may deliver with TC_COMMAND: their parameters are
// plain integers. Anything that carries an address (a text, a rectangle, a
// font) is refused, so no client on the display can make us follow a
// pointer of its choosing.
constexpr uint32_t kPeerCommands[] = {
    ZWM_PEERLISTREQUEST,  // mp1 a window id, mp2 a property atom
    ZWM_COMMAND,          // mp1 a command id, mp2 its source code
    ZWM_SYSCOMMAND,       // mp1 a system command, mp2 its source code
    ZWM_CLOSE,
};

// The most ids read from one TC_DATABUFFER (32-bit units, count included).
constexpr long kDataBufferItems = 1024;

// The frame of ours an event names whose procedure answers peers (the
// frames' own one, directly or under the window API's subclass), or none.
XfWindow* peer_frame(XfSystem& xs, Window xwin) {
  XfWindow* w = xwin ? xfFindWindow(xs, xwin) : nullptr;
  if (!w || !w->live || w->kind != XFTYPE_STDFRAME) return nullptr;
  return w->proc == xfFrameProc || w->proc == WinFrameSubclassProc ? w : nullptr;
}

bool is_list_request(XfSystem& xs, const XClientMessageEvent& e) {
  uint32_t number = 0;
  intptr_t mp1 = 0, mp2 = 0;
  return e.message_type == xs.atoms.tc_command && xfPeerDecodeCommand(&e, &number, &mp1, &mp2) &&
         number == ZWM_PEERLISTREQUEST;
}

// The event source's predicate, handed the system that serves the events.
bool is_peer_event(void* sys, const XEvent* ev) {
  XfSystem& xs = *static_cast<XfSystem*>(sys);
  const XfAtoms& a = xs.atoms;
  switch (ev->type) {
    case SelectionClear:
      return a.tc_selection && ev->xselectionclear.selection == a.tc_selection &&
             peer_frame(xs, ev->xselectionclear.window);
    case PropertyNotify:
      return a.tc_databuffer && ev->xproperty.atom == a.tc_databuffer && peer_frame(xs, ev->xproperty.window);
    case ClientMessage:
      return a.tc_command && is_list_request(xs, ev->xclient) && peer_frame(xs, ev->xclient.window);
    default:
      return false;
  }
}

}  // namespace

bool xf_peer_command_allowed(uint32_t number) {
  return std::find(std::begin(kPeerCommands), std::end(kPeerCommands), number) != std::end(kPeerCommands);
}

bool peer_add(XfSystem& xs, uint32_t id) {
  XfPeer& p = P(xs);
  if (p.listed.contains(id)) return false;
  // Full, the oldest id after the first (our own frame, listed at start)
  // gives way: a frame that has gone, or one another client made up, does
  // not keep a new editor off the list for good.
  if (p.list.count >= kPeerListMax) {
    if (p.list.count < 2) return false;
    p.listed.erase(p.list.data[1]);
    dynarray_remove_at(&p.list, 1);
  }
  dynarray_append(&p.list, id);
  p.listed.insert(id);
  return true;
}

void peer_register_frame(XfWindow* frame) {
  XfSystem& xs = xf_of(frame);
  XfPeer& p = P(xs);
  if (p.own_selection) return;
  if (Display* d = xs.conn.display) XSetSelectionOwner(d, xs.atoms.tc_selection, frame->xwin, CurrentTime);
  p.own_selection = true;
  peer_add(xs, static_cast<uint32_t>(frame->xwin));
}

void peer_selection_lost(XfSystem& xs) { P(xs).own_selection = false; }

void peer_send_list(XfWindow* window, Window requestor, Atom property) {
  XfSystem& xs = xf_of(window);
  Display* d = xs.conn.display;
  if (!d) return;
  DynArray<uint32_t>& list = P(xs).list;
  std::vector<long> items;
  items.push_back(list.count);
  for (int32_t i = 0; i < list.count; ++i) items.push_back(static_cast<long>(list.data[i]));
  // A requestor that has gone gives an X error, which is reported and
  // survived; the list stays as it was.
  XChangeProperty(d, requestor, property, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(items.data()), static_cast<int>(items.size()));
  XFlush(d);
}

void xf_peer_merge(XfSystem& xs, std::span<const long> items, const std::function<bool(uint32_t)>& is_frame) {
  if (items.empty()) return;
  long n = items[0];
  auto present = static_cast<long>(items.size()) - 1;
  if (n > present) n = present;
  int checks = 0;
  for (long i = 1; i <= n && checks < kPeerChecksPerRead; ++i) {
    const auto id = static_cast<uint32_t>(items[static_cast<size_t>(i)]);
    if (P(xs).listed.contains(id)) continue;
    ++checks;
    if (is_frame(id)) peer_add(xs, id);
  }
}

bool xf_peer_is_editor_frame(XfSystem& xs, uint32_t id) {
  Display* d = xs.conn.display;
  if (!d || id == 0) return false;
  // Errors before ours go to the window layer's handler; a window that is
  // gone is only not a frame.
  XSync(d, False);
  auto* previous = XSetErrorHandler(ignore_gone_peer_error);
  Atom type = 0;
  int format = 0;
  unsigned long nitems = 0, after = 0;
  unsigned char* data = nullptr;
  const int r = XGetWindowProperty(d, id, XA_WM_CLASS, 0, 64, False, XA_STRING, &type, &format, &nitems, &after, &data);
  XSync(d, False);
  XSetErrorHandler(previous);
  bool ours = false;
  if (r == Success && data && format == 8) {
    // "name\0class\0": the class is what every editor's frame carries.
    const std::string_view text(reinterpret_cast<const char*>(data), nitems);
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
      std::string_view cls = text.substr(nul + 1);
      cls = cls.substr(0, cls.find('\0'));
      ours = cls == (xs.app_class ? xs.app_class : "Halvorn");
    }
  }
  if (data) XFree(data);
  return ours;
}

void peer_read_list(XfWindow* frame) {
  if (!frame) return;
  XfSystem& xs = xf_of(frame);
  Display* d = xs.conn.display;
  if (!d) return;
  // The changes already queued are all seen by the one read below: a peer
  // that changes the property faster than we read costs one read.
  XfEventSource& src = xs.events;
  XEvent dropped;
  while (src.take_if && src.take_if(src.ctx, is_databuffer_change_of, frame, &dropped)) {
  }
  Atom type = 0;
  int format = 0;
  unsigned long nitems = 0, after = 0;
  unsigned char* data = nullptr;
  int r = XGetWindowProperty(d, frame->xwin, xs.atoms.tc_databuffer, 0, kDataBufferItems, False, AnyPropertyType, &type,
                             &format, &nitems, &after, &data);
  // Only a list of 32-bit items is a window list; anything else is ignored.
  if (r == Success && data && format == 32)
    xf_peer_merge(xs, std::span<const long>(reinterpret_cast<const long*>(data), nitems),
                  [&](uint32_t id) { return xf_peer_is_editor_frame(xs, id); });
  if (data) XFree(data);
}

std::span<const uint32_t> xf_peer_list(XfSystem& xs) {
  const DynArray<uint32_t>& list = P(xs).list;
  return {list.data, static_cast<size_t>(list.count)};
}

bool xf_peer_owns_selection(XfSystem& xs) { return P(xs).own_selection; }

bool xfPeerDecodeCommand(const XClientMessageEvent* event, uint32_t* number, intptr_t* mp1, intptr_t* mp2) {
  if (event->format != 32) return false;
  auto n = static_cast<uint32_t>(event->data.l[0]);
  if (!xf_peer_command_allowed(n)) return false;
  *number = n;
  // The items are 32-bit on the wire; Xlib widens them to long.
  *mp1 = static_cast<intptr_t>(static_cast<uint32_t>(event->data.l[1]));
  *mp2 = static_cast<intptr_t>(static_cast<uint32_t>(event->data.l[2]));
  return true;
}

void xfOwnPrimary(XfWindow* window) {
  XfSystem& xs = xf_of(window);
  if (Display* d = xs.conn.display) XSetSelectionOwner(d, XA_PRIMARY, window->xwin, CurrentTime);
}

bool xfIsOpenWindowsServer(XfSystem& xs) {
  Display* d = xs.conn.display;
  if (!d) return false;
  return XInternAtom(d, "_SUN_SUNVIEW_ENV", True) != kXNone && XInternAtom(d, "_SUN_LED_MAP", True) != kXNone;
}

void xfFlush(XfSystem& xs) {
  if (Display* d = xs.conn.display) XFlush(d);
}

int xf_serve_peer_events(XfSystem& xs) {
  XfEventSource& src = xs.events;
  if (!src.take_if) return 0;
  int handled = 0;
  XEvent ev;
  while (src.take_if(src.ctx, is_peer_event, &xs, &ev)) {
    ++handled;
    XfWindow* frame = peer_frame(xs, ev.xany.window);
    if (!frame) continue;
    // What the frame procedure does with the messages these become.
    switch (ev.type) {
      case SelectionClear:
        peer_selection_lost(xs);
        break;
      case PropertyNotify:
        peer_read_list(frame);
        break;
      case ClientMessage: {
        uint32_t number = 0;
        intptr_t mp1 = 0, mp2 = 0;
        if (xfPeerDecodeCommand(&ev.xclient, &number, &mp1, &mp2))
          peer_send_list(frame, static_cast<Window>(mp1), static_cast<Atom>(mp2));
        break;
      }
      default:
        break;
    }
  }
  return handled;
}
