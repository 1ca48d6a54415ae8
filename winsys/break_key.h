#pragma once

#include <chrono>

#include "base/break_countdown.h"
// The break key: how a long-running loop (the interpreter, a search, the
// regular-expression matcher) learns that the user wants it to stop.
//
// Callers poll evt_break_pressed() as often as they like: it is cheap. It
// answers true at once when a break has been flagged, and looks further only
// on every kBreakPollInterval-th call. Even then the keyboard is asked by the
// clock, not by the count: a loop polls millions of times a second, and the
// server's keymap is a round trip. A counted poll looks at most every
// kBreakLookMs at the key presses the connection has already delivered (no
// round trip), and asks the server for the keymap at most every
// kBreakAskMs, for a key held since before the loop or pressed in another
// window. A poll asked for with evt_set_break_poll_count asks the server at
// once. The window system plugs its key test in with evt_set_break_probe();
// until then no key is ever seen held down, and only a flagged break
// (evt_flag_break, used by tests and signal handlers) stops anything.

// The least time between two looks at the delivered key presses, and
// between two questions to the server.
inline constexpr int kBreakLookMs = 2;
inline constexpr int kBreakAskMs = 50;

struct XfSystem;

// Answers whether the break key (or Ctrl+Alt+Shift) is pressed on xs, the
// system whose break record holds the probe: from the key presses already
// delivered, and with ask_server from the server's keymap as well.
using BreakProbe = bool (*)(XfSystem& xs, bool ask_server);

// The break key's polling: every kBreakPollInterval-th poll looks, at most
// every kBreakLookMs, and asks the server when a poll asked for it or
// kBreakAskMs went by. A flagged break holds until cleared.
// The flag and the countdown are the record break_countdown points at.
struct XfBreak : BreakCountdown {
  bool asked = false;  // the next poll was asked for: it asks the server
  BreakProbe probe = nullptr;
  std::chrono::steady_clock::time_point last_look{};  // epoch: the first counted poll looks
  std::chrono::steady_clock::time_point last_ask{};
};

// A poll whose countdown ran out (or made before any system): looks as
// evt_break_pressed says, on the installed system, since the loops that
// poll hold none. The calls below are handed the system they work on.
bool evt_break_look();

// True when a break has been flagged, or when this call is one that polls the
// keyboard and the probe reports the key pressed. A key seen pressed is not
// flagged: a later poll sees it again while it stays down. A flagged break
// stays until evt_clear_break.
inline bool evt_break_pressed() { return break_countdown_poll(evt_break_look); }

// Lowers the countdown to the next keyboard poll to at most n (n >= 1) and
// returns n; that poll asks the server whatever the clock says. The searching
// built-ins pass 1 so that their next check polls.
int evt_set_break_poll_count(XfSystem& xs, int n);

// Flags a break: the next evt_break_pressed() answers true.
void evt_flag_break(XfSystem& xs);

// Forgets a flagged break; done by whoever handled it.
void evt_clear_break(XfSystem& xs);

// Installs the keyboard test (nullptr: no key is ever held down) and returns
// the previous one. The countdown is reset to a full interval, and the first
// counted poll asks the server.
BreakProbe evt_set_break_probe(XfSystem& xs, BreakProbe probe);
