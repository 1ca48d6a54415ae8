// Twips, pixels and the unit of an object's container (see geometry.h).
#include "forms/geometry.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "display/display_state.h"
#include "forms/ctl_props.h"
#include "forms/forms_state.h"
#include "forms/native.h"
#include "forms/objects.h"
#include "forms/prop_table.h"
#include "forms/routing.h"
#include "forms/timers.h"
#include "macro/interpreter.h"
#include "winsys/fonts.h"

// Takes the window system's fresh metrics after WinRecalcScreenMetrics has recomputed them. The
// dialog factors become the twips per pixel that every conversion in this file divides or
// multiplies by. A later call, after a dialog-font change, replaces the factors but keeps start_ms
// from the first good measure.
void screen_metrics_measure(XfSystem& xs, FormsState& fs) {
  GeometryState& g = fs.geometry;
  WinRecalcScreenMetrics(xs);
  const XfScreenMetrics m = xf_screen_metrics(xs);
  if (m.width <= 0) return;  // no display: the assumed screen stays
  g.screen.twips_x = m.dialog_x;
  g.screen.twips_y = m.dialog_y;
  g.screen.width = m.width;
  g.screen.height = m.height;
  g.screen.ppi = m.ppi_x;
  // start_ms is stamped only once, so a remeasure never resets the start-up clock.
  if (!g.measured) g.screen.start_ms = obj_timers_now(fs);
  g.measured = true;
}

// Rounds a remainder of at least half the divisor up. With d = 15 the threshold is 8: 22 twips
// gives q 1, r 7, so 1 pixel, and 23 gives 2. A negative value has a negative remainder: -23 gives
// q -1, r -8, so -1. A divisor of zero or less returns the twips unchanged, so there is never a
// division by zero.
int32_t twips_to_pixels(int32_t twips, int32_t d) {
  if (d <= 0) return twips;
  const int32_t q = twips / d, r = twips % d;
  return r >= (d >> 1) + (d & 1) ? q + 1 : q;  // a negative remainder never rounds
}

int32_t ctl_twips_to_pixels_x(const FormsState& fs, int32_t unit, int32_t v) {
  return unit == kScaleTwips ? twips_to_pixels(v, fs.geometry.screen.twips_x) : v;
}
int32_t ctl_twips_to_pixels_y(const FormsState& fs, int32_t unit, int32_t v) {
  return unit == kScaleTwips ? twips_to_pixels(v, fs.geometry.screen.twips_y) : v;
}
namespace {

// Pixels far off give twips at the ends of the range, not wrapped ones.
int32_t scaled(int32_t v, int32_t per_pixel) {
  // The product is taken in 64 bits and then clamped. For example, 200000000 pixels at 15 twips
  // per pixel gives INT32_MAX instead of a wrapped negative number.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} * per_pixel, INT32_MIN, INT32_MAX));
}

}  // namespace

int32_t ctl_pixels_to_twips_x(const FormsState& fs, int32_t unit, int32_t v) {
  return unit == kScaleTwips ? scaled(v, fs.geometry.screen.twips_x) : v;
}
int32_t ctl_pixels_to_twips_y(const FormsState& fs, int32_t unit, int32_t v) {
  return unit == kScaleTwips ? scaled(v, fs.geometry.screen.twips_y) : v;
}

// Answers the container's scale mode when which is kContainerScale, and the container's id for any
// other value. The cases are tried in order. The frame is in pixels with no container. An MDI form
// is in twips inside its owner form. Editor windows and hidden forms are in pixels inside the
// frame. A visible form is in twips at top level. A combo's list is in twips unless the combo's
// Style is 1. Any other object takes its parent's ScaleMode. The command line is in twips.
int32_t obj_container_unit(FormsState& fs, const WindowObject* obj, int32_t which) {
  auto answer = [which](int32_t scale, int32_t container) { return which == kContainerScale ? scale : container; };
  const WindowObject* frame = obj_frame_object(fs);
  if (obj->type == kObjFrame) return answer(kScalePixels, 0);
  if (obj->type == kObjForm) {
    if (form_object(obj).mdi_form) return answer(kScaleTwips, form_object(obj).owner_form_id);
    // Editor windows the text engine made before they had a parent count as
    // the frame's children: they show a view as a full editor window.
    const bool editor =
        form_object(obj).parent == frame || (!form_object(obj).parent && obj->view && obj->display_mode == 3);
    // A visible form that is not an editor window stands at top level in twips. A hidden form
    // falls through to pixels, exactly like an editor window.
    if (!editor && !(obj->flags & kWinHidden)) return answer(kScaleTwips, 0);
    return answer(kScalePixels, frame ? frame->handle : 0);
  }
  // A list with an owner is looked up through that owner's id. With Style 1, or with no combo
  // found, the list falls through to its parent's unit.
  if (obj->type == kObjList && obj->owner) {
    const WindowObject* combo = obj_get(interp_of(fs).text, obj->owner);
    if (combo && prop_get_field(form_object(combo).props, Prop::Style) != 1) return answer(kScaleTwips, 0);
  }
  // The parent's own ScaleMode property decides, so a child of a form whose scale mode is not 1
  // stores pixels.
  if (form_object(obj).parent)
    return answer(prop_field_value(form_object(form_object(obj).parent).props, Prop::ScaleMode),
                  form_object(obj).parent->handle);
  if (obj == obj_command_line(fs)) return answer(kScaleTwips, 0);
  // Reached only by an object with no parent that is not the frame, a form, a combo's list or the
  // command line. The 0 it answers is not kScaleTwips, so every conversion passes that object's
  // values through unchanged.
  std::fputs("DEBUG: GUI_XY: Should not get here!\n", stderr);
  return 0;
}

// The unit is asked once and used for all four values. Twips are rounded by twips_to_pixels, and
// values in any other unit come back as stored.
PixelRect obj_stored_pixels(FormsState& fs, const WindowObject* obj) {
  const int32_t unit = obj_container_unit(fs, obj, kContainerScale);
  return {ctl_twips_to_pixels_x(fs, unit, ctl_prop(obj, Prop::Left)),
          ctl_twips_to_pixels_y(fs, unit, ctl_prop(obj, Prop::Top)),
          ctl_twips_to_pixels_x(fs, unit, ctl_prop(obj, Prop::Width)),
          ctl_twips_to_pixels_y(fs, unit, ctl_prop(obj, Prop::Height))};
}

// Pixels stored in twips are exact multiples of the factor. With the same factors,
// obj_stored_pixels therefore reads back the same pixels, unless the clamp in scaled cut a value.
void obj_store_pixels(FormsState& fs, WindowObject* obj, const PixelRect& r) {
  const int32_t unit = obj_container_unit(fs, obj, kContainerScale);
  ctl_prop_set(obj, Prop::Left, ctl_pixels_to_twips_x(fs, unit, r.x));
  ctl_prop_set(obj, Prop::Top, ctl_pixels_to_twips_y(fs, unit, r.y));
  ctl_prop_set(obj, Prop::Width, ctl_pixels_to_twips_x(fs, unit, r.w));
  ctl_prop_set(obj, Prop::Height, ctl_pixels_to_twips_y(fs, unit, r.h));
}

namespace {

// The native rectangle gives the place in r[0] and r[1] and the size in r[2] and r[3]. moved picks
// which pair becomes Left/Top or Width/Height. With no object, no frame window, or a failed
// get_rect, the function returns before doing anything, so no event is raised either.
void follow_window(FormsState& fs, WindowObject* o, bool moved) {
  int32_t r[4];
  if (!o || !form_object(o).frame_window || !native_ops(fs, o).get_rect(fs, o, r)) return;
  // A show state of 'I' skips the write-back. ON-RESIZE below is still raised unless a quiet scope
  // is open.
  if (form_object(o).show_state != 'I') {
    const int32_t unit = obj_container_unit(fs, o, kContainerScale);
    const int32_t x = ctl_pixels_to_twips_x(fs, unit, moved ? r[0] : r[2]);
    const int32_t y = ctl_pixels_to_twips_y(fs, unit, moved ? r[1] : r[3]);
    const uint32_t id_x = moved ? Prop::Left : Prop::Width, id_y = moved ? Prop::Top : Prop::Height;
    bool changed = false;
    // Each property is written only when it differs, so an unchanged rectangle marks nothing as
    // changed.
    for (const auto& [id, v] : {std::pair{id_x, x}, std::pair{id_y, y}}) {
      if (prop_field_value(form_object(o).props, id) == v) continue;
      prop_set_field(form_object(o).props, id, static_cast<uint32_t>(v));
      changed = true;
    }
    // A form's place is no change to its design.
    if (changed && !(moved && o->type == kObjForm)) form_object(o).design_changed = 1;
  }
  // Properties were already updated above, so a quiet scope suppresses only the event.
  if (fs.geometry.quiet) return;
  obj_raise_resize(fs, o, moved);
}

}  // namespace

// The scope holds a reference to fs.geometry.quiet, so fs must outlive it. Nested scopes stack by
// counting, and the events come back only when the outermost scope ends.
GeometryQuiet::GeometryQuiet(FormsState& fs) : quiet(fs.geometry.quiet) { ++quiet; }
GeometryQuiet::~GeometryQuiet() { --quiet; }

void obj_on_resize(FormsState& fs, WindowObject* obj) { follow_window(fs, obj, false); }
void obj_on_move(FormsState& fs, WindowObject* obj) { follow_window(fs, obj, true); }
