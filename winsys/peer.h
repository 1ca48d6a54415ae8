// The peer window list: editor instances on one display learn about each
// other's top-level windows through the TC_SELECTION selection, the
// TC_DATABUFFER property and TC_COMMAND client messages.
//
// Another client is not trusted: a TC_COMMAND is delivered only for the
// messages of kPeerCommands, whose parameters are plain integers, and peer
// data is read only as format-32 window lists.
#pragma once

#include <cstdint>
#include <functional>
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
// The most ids the peer list holds; a new one past it takes the place of
// the oldest but our own frame's.
inline constexpr int32_t kPeerListMax = 64;
// The most ids of one TC_DATABUFFER that are looked at on the server
// (each a round trip): a peer hands over a few frames at a time.
inline constexpr int kPeerChecksPerRead = 8;

// Appends an id unless it is listed (full, the oldest but the first gives
// way); the same cost whatever the list holds. False when it was not added.
bool peer_add(XfSystem& xs, uint32_t id);
// Appends the ids of `items` (format-32 data: the count, then the ids; a
// count larger than the ids present is cut to them) that the list lacks and
// `is_frame` accepts; `is_frame` is asked about at most kPeerChecksPerRead
// ids, and the rest are dropped.
void xf_peer_merge(XfSystem& xs, std::span<const long> items, const std::function<bool(uint32_t)>& is_frame);
// Whether `id` is a live top-level frame of an editor on the display: a
// window whose WM_CLASS class is ours. A window that is gone is no error.
bool xf_peer_is_editor_frame(XfSystem& xs, uint32_t id);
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
