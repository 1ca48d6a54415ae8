// The peer window list: editor instances on one display learn about each
// other's top-level windows through the TC_SELECTION selection, the
// TC_DATABUFFER property and TC_COMMAND client messages.
//
// Another client is not trusted: a TC_COMMAND is delivered only for the
// messages of kPeerCommands, whose parameters are plain integers, and peer
// data is read only as format-32 window lists.
#pragma once

#include <cstdint>
#include <span>

#include "winsys/window_rec.h"
#include "winsys/xids.h"

struct XfSystem;

// The message numbers a TC_COMMAND may carry.
bool xf_peer_command_allowed(uint32_t number);

void peer_register_frame(XfWindow* frame);
void peer_selection_lost(XfSystem& xs);
void peer_send_list(XfWindow* frame, XfWindowId requestor, XfAtom property);
void peer_read_list(XfWindow* frame);
void peer_add(XfSystem& xs, uint32_t id);
// Appends every id of `items` (format-32 data: the count, then the ids)
// that the list lacks; a count larger than the ids present is cut to them.
void xf_peer_merge(XfSystem& xs, std::span<const long> items);
std::span<const uint32_t> xf_peer_list(XfSystem& xs);
bool xf_peer_owns_selection(XfSystem& xs);
// Answers the peer requests (a list request by TC_COMMAND, a changed
// TC_DATABUFFER) and takes the loss of TC_SELECTION that wait in the X
// queue for our frames, wherever they lie in it; every other event stays
// where it is. For a wait that must not run the main loop, so that peers
// are not kept waiting by it. Runs no window procedure but the frames' own
// handling of these. The number of events handled.
int xf_serve_peer_events(XfSystem& xs);

void xfOwnPrimary(XfWindow* window);
bool xfIsOpenWindowsServer(XfSystem& xs);
void xfFlush(XfSystem& xs);
