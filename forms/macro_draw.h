// Macro drawing on window objects: rectangle outlines, and figures
// collected first and drawn together, on an object's client area or over
// its whole window with its frame.
//
// Drawing stays active from the first draw into an object's window until
// draw_end: the context, the pen (line style property 17, width 34, the
// colour given), the raster operation (property 33), a hollow brush and
// the background (colour property 31, opaque when property 75 is 0 or 1)
// are set up once. Drawing into another window, or into the same one with
// and without its frame, ends the drawing before and begins anew; a new
// colour only changes the pen. Destroying an object and the designer's
// dragging end macro drawing.
#pragma once

#include <cstdint>
#include <memory>

#include "display/window_object.h"
#include "text/buffer.h"

struct FormsState;

// Begins drawing into the object's window: 0, or -2029 when no context
// can be opened (the object has no window).
int32_t draw_begin(FormsState& fs, WindowObject* obj, uint32_t colour, bool on_frame);
// Ends drawing when active: the pen before drawing comes back and the
// context is released.
void draw_end(FormsState& fs);
// Whether drawing is active.
bool draw_active(FormsState& fs);
// A rectangle outline between two corners in `unit` (1 twips, else
// pixels), moved by the drawing offsets; 0 or -2029.
int32_t draw_rect(FormsState& fs, WindowObject* obj, int32_t unit, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  uint32_t colour, bool on_frame);
// clear false: collects the rectangle (x1, y1)-(x2, y2) as a figure of four
// points; 1 when memory runs out (nothing is kept of it), else 0. clear
// true: forgets every figure; 0.
int32_t draw_points_add_rect(FormsState& fs, bool clear, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The number of figures collected.
int32_t draw_figure_count(FormsState& fs);
// Draws every collected figure as a closed polygon, moved by (dx, dy) and
// the drawing offsets (pixels); the figures themselves stay as they were.
void draw_polylines(FormsState& fs, WindowObject* obj, int32_t dx, int32_t dy, uint32_t colour, bool on_frame);

// The drawing under way (in the forms state, forms/forms_state.h): made at
// the first draw, and active from draw_begin to draw_end.
struct MacroDraw;
struct MacroDrawState {
  std::unique_ptr<MacroDraw> draw;
  MacroDrawState();
  ~MacroDrawState();
  MacroDrawState(const MacroDrawState&) = delete;
  MacroDrawState& operator=(const MacroDrawState&) = delete;
};
