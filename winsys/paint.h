// Window procedures and painting: update regions, invalidation, painting
// now, and the built-in procedures (default, client area, null, button,
// group box, standard frame, and the hook of control frames).
//
// Each window keeps an update region (inclusive bounds) that paint messages
// fill and painting empties. Every paint a procedure gets is bracketed by
// hiding and showing the window's caret, so the caret never puts stale
// pixels back over what the paint drew.
#pragma once

#include <cstdint>

#include "winsys/window_rec.h"
#include "winsys/xids.h"

struct XfSystem;

// {left, top, right, bottom}, right and bottom exclusive.
struct XfRectLTRB {
  int32_t left, top, right, bottom;
};

void xfAddUpdateRect(XfWindow* window, int32_t x, int32_t y, int32_t width, int32_t height, XfWindow* target);
void xfAddUpdateRectPacked(XfWindow* window, intptr_t mp1, intptr_t mp2, XfWindow* target);
void xfInvalidateRect(XfWindow* window, const XfRectLTRB* rect);
void xfValidateWindow(XfWindow* window);
void xfQueryUpdateRect(XfWindow* window, XfRectLTRB* out);
// The same as {left, bottom + 1, right + 1, top}.
void xfQueryUpdateBounds(XfWindow* window, int32_t out[4]);
void xfQueryUpdateBox(XfWindow* window, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
void xfMergeRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* x2, int32_t* y2, int32_t* w2, int32_t* h2);
int xfPaintNow(XfWindow* window);
int xfUpdateWindow(XfWindow* window);
int xfPaintAllNow(XfSystem& xs);
void xfPumpXEvents(XfSystem& xs);

// Sends a paint to a window with its caret hidden around it.
intptr_t xf_send_paint(XfWindow* window, intptr_t mp1, intptr_t mp2);

intptr_t xfDefWindowProc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
intptr_t xfClientAreaProc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
intptr_t xfNullProc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
// A push button released over itself posts ZWM_COMMAND (id, n << 16) to its
// parent: n is 1 for a click and 2 for the second click of a double click.
intptr_t xfButtonProc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
// The previous click of a push button, for telling double clicks.
struct XfButtonClick {
  const XfWindow* window = nullptr;  // none: the next click is a plain one
  uint32_t time = 0;                 // X time of its press
  int32_t x = 0, y = 0;              // root position of its press
};
// The notification (1 or 2) of a click of w pressed at `time` at (x, y) on
// the root: 2 when the previous click was of w, pressed at most `limit` ms
// before and within cx, cy pixels. *last becomes this click, or none after
// a double click, so a third click is a plain one again.
int32_t xf_button_click_notification(XfButtonClick* last, const XfWindow* w, uint32_t time, int32_t x, int32_t y,
                                     uint32_t limit, int32_t cx, int32_t cy);
intptr_t xfStaticProc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
intptr_t xfFrameProc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);
intptr_t xfCtlFrameHook(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);

void xfPaintGroupBox(XfWindow* window, XfWindow* source);
void xfRepaintCtlFrame(XfWindow* window);

// The layer's scratch graphics context (made on first use).
XfGc xf_scratch_gc(XfSystem& xs);
