// Object geometry and units.
//
// Macros see positions and sizes in the unit of the object's container:
// twips (scale mode 1, 1440 per inch) or pixels (any other scale mode).
// Twips per pixel are measured once from the display (1440 / pixels per
// inch) and every conversion uses them: twips to pixels rounds a remainder
// of at least half the divisor up, and truncates toward zero, so a negative
// value is never rounded away from zero.
#pragma once

#include <cstdint>

#include "display/window_object.h"
#include "text/buffer.h"

struct FormsState;
struct XfSystem;

// What start-up measured of the screen.
struct ScreenMetrics {
  int32_t twips_x = 15;  // twips per pixel
  int32_t twips_y = 15;
  int32_t width = 1024;  // pixels
  int32_t height = 768;
  int32_t ppi = 96;       // horizontal pixels per inch
  uint32_t start_ms = 0;  // the window layer's clock at start-up
};
// The screen's measure and the geometry's followers (in the forms state,
// forms/forms_state.h).
struct GeometryState {
  ScreenMetrics screen;
  bool measured = false;  // start_ms is set once, by the first measure
  int quiet = 0;          // > 0: window moves do not write back the properties
};
// Takes the screen's measure from the window system, the one place it is
// made: the size, the pixels per inch and the dialog twips-per-pixel
// factors that fonts and forms share. The program calls it once the display
// is open, and again when the dialog font changes.
void screen_metrics_measure(XfSystem& xs, FormsState& fs);

inline constexpr int32_t kScaleTwips = 1;
inline constexpr int32_t kScalePixels = 3;

// Conversions in a unit: unit 1 converts, any other passes through.
int32_t ctl_twips_to_pixels_x(const FormsState& fs, int32_t unit, int32_t v);
int32_t ctl_twips_to_pixels_y(const FormsState& fs, int32_t unit, int32_t v);
int32_t ctl_pixels_to_twips_x(const FormsState& fs, int32_t unit, int32_t v);
int32_t ctl_pixels_to_twips_y(const FormsState& fs, int32_t unit, int32_t v);
// With an explicit divisor (the rounding rule alone).
int32_t twips_to_pixels(int32_t twips, int32_t twips_per_pixel);

// Property 158 (which = 83): the scale mode of the object's container;
// property 159 (which = 80): the container's id.
inline constexpr int32_t kContainerScale = 83;
inline constexpr int32_t kContainerHandle = 80;
int32_t obj_container_unit(FormsState& fs, const WindowObject* obj, int32_t which);

// An object's stored place and size in pixels, and a place and size in
// pixels stored in the object's unit.
struct PixelRect {
  int32_t x, y, w, h;
};
PixelRect obj_stored_pixels(FormsState& fs, const WindowObject* obj);
void obj_store_pixels(FormsState& fs, WindowObject* obj, const PixelRect& r);

// The stored geometry follows an object's window when it was sized
// (width and height) or moved (x and y), in the object's unit, and ON-RESIZE
// is raised with the move flag (0 sized, 1 moved) as its argument. While a
// GeometryQuiet lives (windows being made or shown) the values follow but
// no event is raised.
void obj_on_resize(FormsState& fs, WindowObject* obj);
void obj_on_move(FormsState& fs, WindowObject* obj);
struct GeometryQuiet {
  explicit GeometryQuiet(FormsState& fs);
  ~GeometryQuiet();
  GeometryQuiet(const GeometryQuiet&) = delete;
  GeometryQuiet& operator=(const GeometryQuiet&) = delete;

 private:
  int32_t& quiet;  // the record's count of quiet scopes
};
