// The clipboard of the window API, carried over the X selections PRIMARY
// and CLIPBOARD.
//
// While the program owns a selection it answers requests from its table of
// owned data, one entry per format (an X atom; format 1 stands for STRING).
// Otherwise it asks the owner to convert into PS_DATABUFFER on the main
// window and reads the result (sel_receive.h), keeping what it read for
// 500 ms. Data larger than the transfer size go by INCR both ways. Sending
// by INCR never blocks: each transfer in progress is a record that moves on
// when the requestor deletes the property (PropertyNotify of the
// requestor's own window), and ends when it is done, dies or goes quiet.
//
// The window API's calls (xfSetClipboardData and friends) work on PRIMARY;
// the xf_sel_ calls take the selection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "winsys/window_rec.h"
#include "winsys/xids.h"

struct XfSystem;

enum class XfSel : uint8_t { primary = 0, clipboard = 1 };

// A fetch's data stays fresh this long.
inline constexpr uint32_t kClipCacheMs = 500;
// A transfer with no sign of life for this long is given up (about 101
// empty polls of 50 ms).
inline constexpr uint32_t kTransferSilenceMs = 5050;
// Outgoing INCR transfers one requesting client may have at once, and all
// clients together. A request past a client's share is refused; past the
// total, the transfer quiet longest is given up for it.
inline constexpr size_t kTransfersPerClient = 4;
inline constexpr size_t kTransfersAtOnce = 32;
// An owner that has not answered one of our requests this long after it
// was made is given up: the user is waiting for a paste, and whatever
// else arrives in between does not make the owner any more alive.
inline constexpr uint32_t kOwnerAnswerMs = 1000;
// An owner given up is not asked again for this long, so that the several
// requests of one paste (formats of both selections) cost one wait, not
// one each.
inline constexpr uint32_t kStalledOwnerMs = 5000;

// Interns a format name; the atom (also kept in the registered lists).
XfAtom xfRegisterClipFormat(XfSystem& xs, const char* name);

// ----- per selection -----
void xf_sel_empty(XfSystem& xs, XfSel sel);
// Stores data of a format and takes the selection when not owned. 0.
int xf_sel_set(XfSystem& xs, XfSel sel, XfAtom format, const void* data, size_t length);
// A copy of the data of a format (owned or fetched); 0, or -1 when there
// is none; out->size() is the length.
int xf_sel_get(XfSystem& xs, XfSel sel, XfAtom format, std::vector<uint8_t>* out);
// 1 when data of the format can be had, else 0.
int xf_sel_available(XfSystem& xs, XfSel sel, XfAtom format);
bool xf_sel_owned(XfSystem& xs, XfSel sel);
// True when the last xf_sel_get or xf_sel_available of the selection
// failed because its owner did not answer in time (or had left a request
// unanswered a moment before).
bool xf_sel_stalled(XfSystem& xs, XfSel sel);
void xf_sel_lost(XfSystem& xs, XfAtom selection);

// ----- PRIMARY for the application's selection -----
// Takes PRIMARY without data of its own: its text is asked of the
// application (app_primary_text, winsys/app_port.h) whenever someone
// requests it, so that what is served is the selection as it is then.
// Storing data (xf_sel_set) ends the offer.
void xf_primary_offer(XfSystem& xs);
// Gives PRIMARY up when it is still owned for an offer.
void xf_primary_withdraw(XfSystem& xs);
bool xf_primary_offered(XfSystem& xs);

// ----- PRIMARY, in the window API's words -----
void xfEmptyClipboard(XfSystem& xs);
int xfSetClipboardData(XfSystem& xs, XfAtom format, const void* data, size_t length);  // 1
int xfSetClipData(XfSystem& xs, XfAtom format, const void* data, size_t length);       // 0
int xfGetClipboardData(XfSystem& xs, XfAtom format, std::vector<uint8_t>* out);        // 1 on success
int xfGetClipData(XfSystem& xs, XfAtom format, std::vector<uint8_t>* out);             // 0 or -1
int xfIsClipFormatAvailable(XfSystem& xs, XfAtom format);
void xfSelectionLost(XfSystem& xs);

// Answers one SelectionRequest of `selection` (PRIMARY or CLIPBOARD).
void xfServeSelection(XfWindow* window, XfAtom selection, XfWindowId requestor, XfAtom target, XfAtom property);
// Outgoing INCR transfers in progress.
int xf_sel_transfers(XfSystem& xs);
// Gives up the transfers gone quiet (kTransferSilenceMs); the milliseconds
// until the next one would be, UINT32_MAX when none is in progress. The
// idle wait calls it, so a stalled transfer ends even when no other request
// comes.
uint32_t xf_sel_expire_transfers(XfSystem& xs);
