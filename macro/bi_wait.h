// The key and event waits of macros: the next key, the next event (and
// the event queries of get_event: double-click time, click count, display
// integers), and the last event as key text.
//
// The screen's refresh before a wait and the input layer belong to the
// layers above: macro/screen_port.h.
#pragma once

struct Interp;

// The refresh before a wait for a key where no screen answers
// (macro/screen_port.h): the key source's refresh.
void wait_refresh_default(Interp& in);
