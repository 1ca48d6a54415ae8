// A client of an X test's own that asks for CLIPBOARD into a window of its
// own and reads the answers as they stand.
#pragma once

#include <X11/Xatom.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace editor_x {

// A reply to one conversion: the property's type and value.
struct Reply {
  Atom type = 0;
  int format = 0;
  std::string bytes;        // format 8
  std::vector<long> items;  // format 32
};

class Requestor {
 public:
  explicit Requestor(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    if (!d_) return;
    w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d_, w_, PropertyChangeMask);
  }
  ~Requestor() {
    if (d_) XCloseDisplay(d_);
  }
  Requestor(const Requestor&) = delete;
  Requestor& operator=(const Requestor&) = delete;
  bool ok() const { return d_ != nullptr; }
  Display* display() { return d_; }
  Window window() const { return w_; }
  Atom atom(const char* name) { return XInternAtom(d_, name, False); }

  // The server's time now, from the notice of a property change.
  Time now() {
    const long nothing = 0;
    XChangeProperty(d_, w_, atom("ZVX_TEST_NOW"), XA_INTEGER, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char*>(&nothing), 0);
    XEvent ev{};
    if (!take([&](const XEvent& e) { return e.type == PropertyNotify && e.xproperty.atom == atom("ZVX_TEST_NOW"); },
              &ev))
      return 0;
    return ev.xproperty.time;
  }
  // Asks for `target` of CLIPBOARD into `property`; the reply, nullopt when
  // refused or not answered.
  std::optional<Reply> convert(Atom target, Atom property, Time time = CurrentTime) {
    XConvertSelection(d_, atom("CLIPBOARD"), target, property, w_, time);
    XEvent ev{};
    if (!take([&](const XEvent& e) { return e.type == SelectionNotify; }, &ev) || ev.xselection.property == 0)
      return std::nullopt;
    return read(ev.xselection.property);
  }
  std::optional<Reply> read(Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d_, w_, property, 0, 1 << 20, False, AnyPropertyType, &type, &format, &n, &after, &data) !=
        Success)
      return std::nullopt;
    Reply r{type, format, {}, {}};
    if (format == 8 && data) r.bytes.assign(reinterpret_cast<const char*>(data), n);
    if (format == 32 && data)
      r.items.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + n);
    if (data) XFree(data);
    return r;
  }
  // Asks for `count` conversions of CLIPBOARD into properties of its own
  // and reads no answer: every one that goes by INCR stays open.
  void ask_without_reading(const char* target, int count) {
    for (int i = 0; i < count; ++i)
      XConvertSelection(d_, atom("CLIPBOARD"), atom(target), atom(("ZVX_FLOOD_" + std::to_string(i)).c_str()), w_,
                        CurrentTime);
    XFlush(d_);
  }
  void put_pairs(Atom property, const std::vector<long>& pairs) {
    XChangeProperty(d_, w_, property, atom("ATOM_PAIR"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
  }

 private:
  template <class Want>
  bool take(Want want, XEvent* out) {
    return editor_x::next_event_where(d_, want, out, 10s);
  }
  Display* d_ = nullptr;
  Window w_ = 0;
};

}  // namespace editor_x
