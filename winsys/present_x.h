// Presentation spaces inside the window system: the record (an X GC bound
// to a drawable, and what was last sent to it) and the calls that take or
// give Xlib's types. Private to winsys; the rest is present.h.
#pragma once

#include "winsys/xlib.h"

#include <cstdint>

#include "winsys/present.h"
#include "winsys/xfont.h"

struct XfSystem;

struct PresentSpace {
  XfSystem* sys;     // the system of the window it was made or bound for
  XfWindow* window;  // none for the desktop
  Drawable drawable;
  GC gc;
  Region clip;
  int32_t back_mode;  // 2 opaque, 1 transparent
  unsigned long text_pixel;
  unsigned long fill_pixel;
  int32_t fill_pattern;  // 1 solid, 2..6 stipples
  int32_t fill_mix;      // X function of fills
  unsigned long line_pixel;
  uint32_t line_type;
  int32_t line_width;
  unsigned long gc_fg, gc_bg;
  int32_t gc_function, gc_fill_style;
  XfFont* font;
  bool underline, strike_out;
};

Drawable xfBindPresentSpaceInner(PresentSpace* ps, XfWindow* window);

XFontStruct* xfPsFontStruct(PresentSpace* ps);

// rect {left, bottom, right, top}.
Region xfRegionFromRect(PresentSpace* ps, const XfRect4& rect);
void xfDestroyRegion(PresentSpace* ps, Region region);
void xfPsSelectClipRegion(PresentSpace* ps, Region region);

void xfBeginGcPaint(XfWindow* window, GC gc);
void xfEndGcPaint(XfWindow* window, GC gc);

GC xfNewGc(XfSystem& xs);
void xfFreeGc(XfSystem& xs, GC gc);
void xfFreeAllGcs(XfSystem& xs);
int32_t xf_gc_count(XfSystem& xs);
GC xfControlGc(XfSystem& xs);
void xfFreeControlGc(XfSystem& xs);
