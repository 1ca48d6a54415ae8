// The X side of window records: opening the display, the atoms, the three
// sorts of X window (top-level frames, override-redirect pop-ups, children)
// with their event masks, the window-manager properties, and geometry
// setters that send nothing when nothing changes.
//
// Without a connection the records are still made (with X ids of their own
// numbering), so the layer's logic runs in tests that need no server.
#pragma once

#include <cstdint>
#include <string>

#include "winsys/window_rec.h"
#include "winsys/xids.h"

struct XfSystem;

// Event masks.
inline constexpr long kTopLevelMask = 0x22807F | (1L << 22);  // + PropertyChangeMask: peer data
inline constexpr long kChildMask = 0x804D;                    // keys, buttons, motion, expose
inline constexpr long kButtonMask = 0x807D;                   // + crossing
inline constexpr long kInnerMask = 0x800D;                    // keys, buttons, expose

void xfInternAtoms(XfSystem& xs);

XfWindow* xfCreateFrameWindow(XfWindow* parent, XfWindow* owner, const char* name, const char* icon_name,
                              const char* res_class, int32_t x, int32_t y, int32_t width, int32_t height,
                              int32_t min_width, int32_t min_height, int32_t max_width, int32_t max_height,
                              uint32_t decorations, uint32_t functions, bool map);
XfWindow* xfCreateOwnedFrameWindow(XfWindow* parent, XfWindow* owner, const char* name, const char* icon_name,
                                   const char* res_class, int32_t x, int32_t y, int32_t width, int32_t height,
                                   int32_t min_width, int32_t min_height, int32_t max_width, int32_t max_height,
                                   uint32_t decorations, uint32_t functions, bool map);
XfWindow* xfCreatePopupWindow(XfSystem& xs, int32_t x, int32_t y, int32_t width, int32_t height, bool map);
XfWindow* xfCreateChildWindow(XfWindow* parent, int32_t x, int32_t y, int32_t width, int32_t height, long event_mask,
                              char map_code);
void xfMapWindow(XfWindow* w);
void xfUnmapWindow(XfWindow* w);

void xfSetWMProperties(XfWindow* w, const char* name, const char* icon_name, const char* res_class, int32_t min_width,
                       int32_t min_height, int32_t max_width, int32_t max_height);
void xfSetSizeHints(XfWindow* w, int32_t min_width, int32_t min_height, int32_t max_width, int32_t max_height);
void xfSetMotifHints(XfSystem& xs, XfWindowId xid, uint32_t decorations, uint32_t functions);
void xfSetWMProtocols(XfWindow* w);
void xfSetWMName(XfWindow* w, const char* text);
// The title (WM_NAME) another client gave the window: false when it is the
// one the window holds (its own change coming back); else the window keeps
// it as its text and *out gets it.
bool xf_take_peer_wm_name(XfWindow* w, std::string* out);
void xfSetWMIcon(XfWindow* w, XfPixmap pixmap, XfPixmap mask);
// A standard frame (not an MDI child) takes the program's icon.
void xfSetDefaultFrameIcon(XfWindow* w);

void xfMoveWindowTo(XfWindow* w, int32_t x, int32_t y);
void xfResizeWindowTo(XfWindow* w, int32_t width, int32_t height);
void xfSetWindowGeometry(XfWindow* w, int32_t x, int32_t y, int32_t width, int32_t height);
void xfQueryWindowSize(XfWindow* w, int32_t* width, int32_t* height);
void xfQueryAbsolutePos(XfWindow* w, int32_t* x, int32_t* y);
void xfQueryAbsoluteGeometry(XfWindow* w, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
void xfOffsetByAbsolutePos(XfWindow* w, int32_t* x, int32_t* y);

// What a window manager's decoration adds on each side of a mapped top-level
// window (left, right, top, bottom): its _NET_FRAME_EXTENTS when it sets
// them, else measured from the frame it put the window in; all 0 when
// nothing decorates it. False without a display.
bool xfQueryFrameExtents(XfWindow* w, int32_t out[4]);
// Moves a mapped top-level window up and left as far as its decorated frame
// passes the screen's right or bottom edge, so that the frame's bottom and
// right lie on the screen; a window that fits stays where it is.
void xfKeepFrameOnScreen(XfWindow* w);

// The X ids handed out without a connection start here.
inline constexpr XfWindowId kFirstFakeXid = 0x0A00001;

// ----- requests to the window manager and the server -----

// Asks the window manager, before the frame is first mapped, to show it as
// an icon at x, y.
void xfSetInitialIconic(XfWindow* frame, int32_t icon_x, int32_t icon_y);
// Tells the window manager, before the frame is first mapped, that its
// place and size are the user's own (USPosition, USSize), so that it keeps
// them rather than placing the frame itself.
void xfSetUserPlace(XfWindow* frame);
// Asks the window manager, before the frame is first mapped, to show it
// maximised (_NET_WM_STATE).
void xfSetInitialMaximised(XfWindow* frame);
// The frame's state as the window manager keeps it: 'I' an icon (WM_STATE
// iconic, or hidden), 'M' maximised both ways, else 'N' (also without a
// window manager or a server).
char xfQueryFrameShowState(XfWindow* frame);
// The window's class hint (WM_CLASS): its instance name and class.
void xfSetClassHint(XfWindow* window, const char* name, const char* res_class);
// The pointer's place on the screen; false (0, 0) without a server.
bool xfQueryScreenPointer(XfSystem& xs, int32_t* x, int32_t* y);
// Returns once the server has handled every request sent so far.
void xfRoundTrip(XfSystem& xs);
