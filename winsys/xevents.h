// X events to messages: one translator per X event type, in a table
// indexed by the type. A translator fixes the message number and the packing
// of mp1 and mp2 that every window procedure relies on (message_numbers.h).
#pragma once

#include "winsys/xlib.h"

#include <cstdint>

#include "winsys/msgqueue.h"

struct XfSystem;

// Slots of the translator table (X event types 0..34).
inline constexpr int kTranslatorSlots = 35;

// Fills the table; a second call changes nothing.
void xfInitEventTranslators();
// Finds the event's window record and makes one or two records for it
// (records[0], records[1]; *count 1 or 2). An event for a window the layer
// does not know becomes ZWM_NULL for the main window (PropertyNotify and
// MappingNotify are translated for the main window instead).
void xfTranslateEvent(XfSystem& xs, XEvent* ev, XfWindow** window_out, XfMessage* records[2], int* count, bool peek);
// The keysym of a key event, read with the keyboard map of its time
// (winsys/keyboard_x.h); the event source's lookup without a display.
unsigned long xfLookupKeysym(XfSystem& xs, XEvent* ev);
// The target of the last SelectionRequest for PRIMARY.
Atom xf_pending_selection_target(XfSystem& xs);
// Which selection that request was for (PRIMARY or CLIPBOARD).
Atom xf_pending_selection(XfSystem& xs);

// ----- X events into the queues -----
// A record for the window, timed with the X event's time when it has one.
XfMessage* xfNewEventMsg(const XEvent* event, XfWindow* window);
// Queues an event already taken from the source, as xf_pump_one_event
// does (a wait that looks at raw events hands back the ones it does not
// want).
void xf_queue_event(XfSystem& xs, XEvent* event);
// The clipboard's part (selection.cpp): offered to every X event before it is translated: true when it belonged
// to a transfer in progress (PropertyNotify or DestroyNotify of a
// requestor) and was handled.
bool xf_sel_transfer_event(XfSystem& xs, const XEvent* event);
// The peer list's part (peer.cpp): decodes a TC_COMMAND client message;
// false when it is to be dropped.
bool xfPeerDecodeCommand(const XClientMessageEvent* event, uint32_t* number, intptr_t* mp1, intptr_t* mp2);
