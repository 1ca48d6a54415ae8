// How the keyboard follows the keyboard map as X events come: the parts of
// winsys/keyboard.h that speak in Xlib's event records.
//
// Each key is read with the map that held when it came. The editor keeps
// XKB's client map itself and changes it in the order of the events: a map
// notice is applied when the editor reaches it, or, while the editor is
// busy, already when the break probe reads it off the connection; the keys
// queued before it keep what the map before gave them.
#pragma once

#include "winsys/xlib.h"

struct XfSystem;
struct XfKeyboard;

// The keysym of a key event as Xlib's key lookup gives it for the event's
// state (no text), read with the map of the key's time.
KeySym xf_key_keysym(XfSystem& xs, XKeyEvent* key);
// A map notice reached in the order of the events: the map changes, unless
// the break probe applied this notice when it read it, or an equal one
// came just before.
void xf_keymap_notice(XfSystem& xs, XMappingEvent* notice);
// An event was taken out of Xlib's queue (the next one, or a look at it
// that takes it): a key read ahead leaves the keys read ahead.
void xf_keymap_event_taken(XfSystem& xs, const XEvent* ev);
// Frees the keyboard's own map.
void xf_keymap_free(XfKeyboard& k);
