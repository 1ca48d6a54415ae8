// The form designer: handles, hit tests, the grid and drag tracking (see
// designer.h).
#include "forms/designer.h"

#include <algorithm>

#include "base/le.h"
#include "base/messages.h"
#include "forms/ctl_props.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/macro_draw.h"
#include "forms/native.h"
#include "forms/objects.h"
#include "forms/routing.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interpreter.h"
#include "macro/stack.h"
#include "macro/state_settings.h"
#include "winsys/draw.h"
#include "winsys/present.h"
#include "winsys/winapi.h"
#include "winsys/winquery.h"

namespace {

// The pointer on the screen: the last event's position is relative to
// whichever window took it, while a drag crosses windows.
void last_event_pointer(int32_t* x, int32_t* y) { xfQueryRootPointer(nullptr, x, y); }

// Half-open test: the left and top edges are inside, the right and bottom edges are not, so a
// point at x == r.right misses.
bool contains(const WinRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
// Strict overlap: rectangles that only share an edge do not meet, and an empty rectangle meets
// nothing.
bool meets(const WinRect& a, const WinRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
// When a and b do not meet the result is empty or inverted, so every caller here checks meets()
// first.
WinRect intersect(const WinRect& a, const WinRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Floor division: the half-way rule's halvings round down.
int32_t half_down(int32_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// Frames and forms are measured from their own client origin, while every other object is placed
// inside one of them.
bool is_top_level(const WindowObject* o) { return o->type == kObjFrame || o->type == kObjForm; }

// Objects the designer never works on.
bool designer_refuses(FormsState& fs, const WindowObject* o) {
  // A null object is refused as well, so callers need no null check. Any object showing a view (a
  // buffer) is refused too.
  return !o || o == obj_app_form(fs) || o == obj_frame_object(fs) || o == obj_command_line(fs) ||
         obj_is_frame_child(fs, o) || o->view != nullptr;
}

// Stored position in twips whatever the object's unit.
int32_t to_twips_x(FormsState& fs, const WindowObject* o, int32_t v) {
  // Pixels times twips per pixel: 10 pixels at 15 twips per pixel give 150 twips.
  const int32_t unit = obj_container_unit(fs, o, kContainerScale);
  return unit == kScaleTwips ? v : v * fs.geometry.screen.twips_x;
}
int32_t to_twips_y(FormsState& fs, const WindowObject* o, int32_t v) {
  const int32_t unit = obj_container_unit(fs, o, kContainerScale);
  return unit == kScaleTwips ? v : v * fs.geometry.screen.twips_y;
}
int32_t from_twips_x(FormsState& fs, const WindowObject* o, int32_t v) {
  const int32_t unit = obj_container_unit(fs, o, kContainerScale);
  // The reverse conversion goes through twips_to_pixels, which decides the rounding.
  return unit == kScaleTwips ? v : twips_to_pixels(v, fs.geometry.screen.twips_x);
}
int32_t from_twips_y(FormsState& fs, const WindowObject* o, int32_t v) {
  const int32_t unit = obj_container_unit(fs, o, kContainerScale);
  return unit == kScaleTwips ? v : twips_to_pixels(v, fs.geometry.screen.twips_y);
}

// The stored rectangle of o in its parent's client, pixels.
WinRect stored_rect(FormsState& fs, const WindowObject* o) {
  // x, y, w, h become edges: x 10 and w 30 give left 10 and right 40.
  const PixelRect p = obj_stored_pixels(fs, o);
  return {p.x, p.y, p.x + p.w, p.y + p.h};
}

// Moves the object to (x, y) twips: the block in its unit, then its window.
void move_object(FormsState& fs, WindowObject* o, int32_t x, int32_t y) {
  // The block is written first because stored_rect reads the new Left and Top back; the native
  // window then gets the same pixels, so block and window agree.
  ctl_prop_set(o, Prop::Left, from_twips_x(fs, o, x));
  ctl_prop_set(o, Prop::Top, from_twips_y(fs, o, y));
  form_object(o).design_changed = 1;
  const WinRect r = stored_rect(fs, o);
  const int32_t px[4] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
  native_ops(fs, o).set_rect(fs, o, px);
}

// A drawing context on the window that draws over its child windows.
struct OverlayContext {
  // Draws on the window without clipping to its children (subwindow mode 0). Mode 99 is put back
  // and the space released only if WinGetPS succeeded.
  DrawContext dc{};
  bool open = false;
  explicit OverlayContext(XfWindow* w) {
    if (w && WinGetPS(&dc, w)) {
      open = true;
      xfSetSubwindowMode(dc.state->ps, 0);
    }
  }
  ~OverlayContext() {
    if (open) {
      xfSetSubwindowMode(dc.state->ps, 99);
      WinReleasePS(&dc);
    }
  }
  // Not copyable, so the destructor restores the mode and releases the space exactly once.
  OverlayContext(const OverlayContext&) = delete;
  OverlayContext& operator=(const OverlayContext&) = delete;
};

// A one-pixel frame drawn by exclusive or with the colour: drawing it twice
// leaves the screen as it was. The corners are drawn once.
void xor_frame(DrawContext* dc, const WinRect& r, uint32_t colour) {
  // An empty rectangle draws nothing.
  if (r.right <= r.left || r.bottom <= r.top) return;
  Brush b{};
  WinMakeSolidBrush(&b, colour);
  b.mix = 7;  // exclusive or
  // The top and bottom edges run the full width and the sides stop one row short at each end, so
  // no corner pixel is drawn twice (which would cancel under exclusive or).
  const WinRect edges[4] = {{r.left, r.top, r.right, r.top + 1},
                            {r.left, r.bottom - 1, r.right, r.bottom},
                            {r.left, r.top + 1, r.left + 1, r.bottom - 1},
                            {r.right - 1, r.top + 1, r.right, r.bottom - 1}};
  // With a height of 1 the top and bottom edges are the same row, so only the top one is drawn.
  // Top 5 and bottom 6 would otherwise draw row 5 twice and erase it.
  const int32_t n = r.bottom - r.top > 1 ? 4 : 1;
  for (int32_t i = 0; i < n; ++i) design_fill_rect(dc, edges[i], b);
}

// The stored serial must still match the id, so a freed object whose handle was reused gives null
// instead of a different object.
WindowObject* tracked(FormsState& fs) {
  return obj_same(interp_of(fs).text, fs.designer.track.id, fs.designer.track.serial)
             ? obj_get(interp_of(fs).text, fs.designer.track.id)
             : nullptr;
}

// One object: the outline at (x, y) twips in its parent's client.
WinRect single_outline(FormsState& fs, const WindowObject* o, int32_t x, int32_t y) {
  // The size comes from the stored rectangle and the origin from the twips position: x 150 at 15
  // twips per pixel puts the left edge at pixel 10.
  const WinRect s = stored_rect(fs, o);
  const int32_t px = twips_to_pixels(x, fs.geometry.screen.twips_x),
                py = twips_to_pixels(y, fs.geometry.screen.twips_y);
  return {px, py, px + s.right - s.left, py + s.bottom - s.top};
}

void draw_single(FormsState& fs, WindowObject* o, int32_t x, int32_t y) {
  // The outline is drawn on the parent's client window; an object without a parent gets no context
  // and nothing is drawn.
  XfWindow* w = form_object(o).parent ? form_object(form_object(o).parent).client_window : nullptr;
  OverlayContext c(w);
  if (c.open) xor_frame(&c.dc, single_outline(fs, o, x, y), fs.designer.track.colour);
}

// The outlines were recorded at the start in top-level client pixels; only the twips offset,
// converted to pixels, moves them.
void draw_several(FormsState& fs, WindowObject* top, int32_t dx_twips, int32_t dy_twips) {
  OverlayContext c(top ? form_object(top).client_window : nullptr);
  if (!c.open) return;
  const int32_t dx = twips_to_pixels(dx_twips, fs.geometry.screen.twips_x);
  const int32_t dy = twips_to_pixels(dy_twips, fs.geometry.screen.twips_y);
  for (const WinRect& r : fs.designer.track.outlines)
    xor_frame(&c.dc, WinRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}, fs.designer.track.colour);
}

struct SelectedWalk {
  std::vector<WindowObject*> objects;
};
// Takes objects that are both selected and in design mode. Returning 0 keeps the walk going.
int32_t collect_selected(WindowObject* o, void* arg) {
  if (form_object(o).selected && form_object(o).design_mode) static_cast<SelectedWalk*>(arg)->objects.push_back(o);
  return 0;
}
// Gives an empty list when top is null.
std::vector<WindowObject*> selected_objects(TextState& ts, WindowObject* top) {
  SelectedWalk walk;
  if (top) obj_visit_preorder(ts, top, &walk, collect_selected, true);
  return walk.objects;
}

}  // namespace

// The caller's brush is selected back after the fill, so the context is left as it was.
void design_fill_rect(DrawContext* dc, const WinRect& r, const Brush& brush) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  Brush old{};
  WinSelectBrush(&old, dc, &brush);
  // The presentation space takes the right and bottom edges in.
  xfPsFillRect(dc->state->ps, XfRect4{r.left, r.top, r.right - 1, r.bottom - 1});
  WinSelectBrush(nullptr, dc, &old);
}

// ---- pure geometry ----

int32_t design_handle_size(int32_t twips_per_pixel) { return std::max(1, twips_to_pixels(75, twips_per_pixel)); }

// Index i holds handle code i + 1, clockwise from top-left: top-left, top-middle, top-right,
// right-middle, bottom-right, bottom-middle, bottom-left, left-middle.
std::array<WinRect, 8> design_handle_rects(const WinRect& r, bool form, int32_t w, int32_t h) {
  const int32_t mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
  std::array<WinRect, 8> out{};
  // A form's handles lie inside its rectangle, flush with the edges. For r from 0 to 100 with w 5,
  // the columns start at 0, 47 and 95.
  if (form) {
    const int32_t xs[3] = {r.left, mx - w / 2, r.right - w};
    const int32_t ys[3] = {r.top, my - h / 2, r.bottom - h};
    // column, row of each code
    constexpr int kAt[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    for (int i = 0; i < 8; ++i) out[i] = {xs[kAt[i][0]], ys[kAt[i][1]], xs[kAt[i][0]] + w, ys[kAt[i][1]] + h};
    return out;
  }
  // Other objects' handles are centred on the corners and midpoints, half outside. With left 10
  // and w 5, the handle spans 8 to 13.
  const int32_t cx[3] = {r.left, mx, r.right};
  const int32_t cy[3] = {r.top, my, r.bottom};
  constexpr int kAt[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
  for (int i = 0; i < 8; ++i) {
    const int32_t x = cx[kAt[i][0]] - w / 2, y = cy[kAt[i][1]] - h / 2;
    out[i] = {x, y, x + w, y + h};
  }
  return out;
}

// The first handle in code order containing the point wins. With a clip, a handle counts only by
// its visible part and is skipped when wholly outside.
int32_t design_hit_handle(const WinRect& r, bool form, int32_t w, int32_t h, const WinRect* clip, int32_t x,
                          int32_t y) {
  const std::array<WinRect, 8> handles = design_handle_rects(r, form, w, h);
  for (int i = 0; i < 8; ++i) {
    WinRect hr = handles[i];
    if (clip) {
      if (!meets(hr, *clip)) continue;
      hr = intersect(hr, *clip);
    }
    if (contains(hr, x, y)) return i + 1;
  }
  return kHandleNone;
}

// Rounds to the nearest multiple of g: 17 gives 20 and 14 gives 10 with g 10. Division truncates
// toward zero, so -17 gives -10. A zero grid returns v.
int32_t obj_grid_round(int32_t v, int32_t g) {
  if (g == 0) return v;
  return g * ((v + g / 2) / g);
}

// The original position o acts as one more snap point between grid lines, and v goes to whichever
// of r and o is nearer, the half-way point rounding down. With g 10 and o 33: v 34 stays at 33, v
// 28 goes to 30, v 35 stays at 33 and v 36 goes to 40.
int32_t obj_grid_snap(int32_t v, int32_t o, int32_t g) {
  if (g < 2) return v;
  const int32_t r = obj_grid_round(v, g);
  // Here o lies between r and the next line up; v takes r only if it is below o by more than half
  // their distance.
  if (r < o && o < r + g) return v + half_down(o - r) < o ? r : o;
  // Here o is below r by less than one step, or is not between lines at all; r wins unless v is
  // within half the distance above o.
  if (r <= o || r - g >= o || v - half_down(r - o) >= o) return r;
  return o;
}

// An empty list gives the zero rectangle; otherwise the union of all the rectangles.
WinRect design_bounds(const std::vector<WinRect>& rects) {
  if (rects.empty()) return {0, 0, 0, 0};
  WinRect b = rects.front();
  for (const WinRect& r : rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

// ---- on objects ----

DesignerSettings& designer_settings(FormsState& fs) { return fs.designer.settings; }

// Little-endian words in the interpreter's settings. track_move compares them against offsets in
// twips.
int32_t designer_grid_x(const Interp& in) { return le::get_i32(in.settings.data() + SET_GRID_X); }
int32_t designer_grid_y(const Interp& in) { return le::get_i32(in.settings.data() + SET_GRID_Y); }

// Handle sizes are worked out from 75 twips, at least one pixel, and cached; they follow the
// screen metrics only when this runs again.
void designer_init_metrics(FormsState& fs) {
  fs.designer.settings.handle_w = design_handle_size(fs.geometry.screen.twips_x);
  fs.designer.settings.handle_h = design_handle_size(fs.geometry.screen.twips_y);
}

// Frames and forms start at their own origin with their native client size. If that size is 0 by
// 0, the Width and Height properties are converted from the container's unit instead.
WinRect design_object_rect(FormsState& fs, const WindowObject* o) {
  if (is_top_level(o)) {
    int32_t w = 0, h = 0;
    native_ops(fs, o).client_size(fs, o, &w, &h);
    if (w == 0 && h == 0) {
      const int32_t unit = obj_container_unit(fs, o, kContainerScale);
      w = ctl_twips_to_pixels_x(fs, unit, ctl_prop(o, Prop::Width));
      h = ctl_twips_to_pixels_y(fs, unit, ctl_prop(o, Prop::Height));
    }
    return {0, 0, w, h};
  }
  // Adds each ancestor's stored origin up to, but not including, the top level. A child at 5,5 in
  // a box at 20,30 ends at 25,35 in the top-level client.
  WinRect r = stored_rect(fs, o);
  for (const WindowObject* p = form_object(o).parent; p && !is_top_level(p); p = form_object(p).parent) {
    const WinRect pr = stored_rect(fs, p);
    r = {r.left + pr.left, r.top + pr.top, r.right + pr.left, r.bottom + pr.top};
  }
  return r;
}

// The parent's rectangle clips the handles only when the parent is itself a placed object;
// directly under a form or frame there is no clip.
bool design_handle_clip(FormsState& fs, const WindowObject* o, WinRect* clip) {
  if (!form_object(o).parent || is_top_level(form_object(o).parent)) return false;
  *clip = design_object_rect(fs, form_object(o).parent);
  return true;
}

int32_t obj_hit_grab_handle(FormsState& fs, const WindowObject* o, int32_t x, int32_t y) {
  WinRect clip{};
  const bool clipped = design_handle_clip(fs, o, &clip);
  return design_hit_handle(design_object_rect(fs, o), o->type == kObjForm || o->type == kObjFrame,
                           fs.designer.settings.handle_w, fs.designer.settings.handle_h, clipped ? &clip : nullptr, x,
                           y);
}

// Counts the selected design-mode objects under obj's top level. A handle is reported only when
// exactly one is selected and it is not top-level. *id is the hit object's handle, else the last
// selected one's.
int32_t obj_hit_handles(FormsState& fs, WindowObject* obj, int32_t x, int32_t y, int32_t* id, int32_t* count) {
  *id = 0;
  *count = 0;
  WindowObject* top = obj ? obj_top_level(obj) : nullptr;
  if (designer_refuses(fs, obj) || designer_refuses(fs, top)) return kHandleNone;
  int32_t hit = kHandleNone;
  WindowObject* hit_obj = nullptr;
  WindowObject* last = nullptr;
  for (WindowObject* o : selected_objects(interp_of(fs).text, top)) {
    ++*count;
    last = o;
    // Once a second object is counted the hit is dropped for good, since later objects only reach
    // this branch.
    if (*count >= 2) {
      hit = kHandleNone;  // handles do not size several objects
      hit_obj = nullptr;
    } else if (!is_top_level(o)) {
      hit = obj_hit_grab_handle(fs, o, x, y);
      hit_obj = hit ? o : nullptr;
    }
  }
  WindowObject* who = hit_obj ? hit_obj : last;
  *id = who ? who->handle : 0;
  return hit;
}

namespace {
// The handle area of one object, in the window it is drawn on.
void invalidate_handles(FormsState& fs, WindowObject* o) {
  WindowObject* top = obj_top_level(o);
  if (!top || !form_object(top).client_window) return;
  const int32_t w = fs.designer.settings.handle_w, h = fs.designer.settings.handle_h;
  // A top-level object's handles lie inside its client, so only the eight handle rectangles need
  // repainting.
  if (is_top_level(o)) {
    for (const WinRect& r : design_handle_rects(design_object_rect(fs, o), true, w, h))
      WinInvalidateRect(form_object(top).client_window, &r);
    return;
  }
  const WinRect r = design_object_rect(fs, o);
  // Siblings under the grown rectangle are refreshed first, so the handles
  // never stay painted over them.
  if (form_object(o).parent) {
    // Grown by half a handle each side, with the odd pixel on the right and bottom. For w 5 that
    // is 2 left and 3 right, matching how design_handle_rects centres handles.
    const WinRect s = stored_rect(fs, o);
    obj_refresh_children_in_rect(fs, form_object(o).parent, s.left - w / 2, s.top - h / 2, s.right + (w - w / 2),
                                 s.bottom + (h - h / 2), false);
  }
  // The same growth in top-level client pixels, the coordinates the handles are drawn in.
  const WinRect grown{r.left - w / 2, r.top - h / 2, r.right + (w - w / 2), r.bottom + (h - h / 2)};
  WinInvalidateRect(form_object(top).client_window, &grown);
}

struct SetSelected {
  FormsState& fs;
  uint8_t value;
};
// Acts only on a change. selected is forced to 1 first because obj_draw_grab_handles returns early
// for unselected objects, so deselecting still repaints the old handles away.
int32_t set_selected_one(WindowObject* o, void* arg) {
  const SetSelected& s = *static_cast<SetSelected*>(arg);
  const uint8_t v = s.value;
  if (form_object(o).selected != v) {
    form_object(o).selected = 1;  // so the area of its handles is invalidated
    obj_draw_grab_handles(s.fs, o);
    form_object(o).selected = v;
  }
  return 0;
}

struct RectWalk {
  WinRect r;
  bool by_window;
};
}  // namespace

// Applies the value to obj and every object the pre-order walk from it visits.
void obj_tree_set_selected(FormsState& fs, WindowObject* obj, uint8_t value) {
  if (!obj) return;
  SetSelected s{fs, value};
  obj_visit_preorder(interp_of(fs).text, obj, &s, set_selected_one, true);
}

void obj_set_selected(FormsState& fs, WindowObject* obj, uint8_t value) {
  if (!obj) return;
  SetSelected s{fs, value};
  set_selected_one(obj, &s);
}

// Only invalidates the handle area; the handles are painted later by obj_paint_grab_handles.
void obj_draw_grab_handles(FormsState& fs, WindowObject* o) {
  if (!o || !form_object(o).design_mode || !form_object(o).selected) return;
  invalidate_handles(fs, o);
}

// Skipped while handles_hidden is 'H', as during track_end. Each handle is inverted only where it
// lies inside both the clip and the parent's rectangle.
void obj_paint_grab_handles(FormsState& fs, DrawContext* dc, const WindowObject* o, const WinRect& clip) {
  if (!o || !form_object(o).design_mode || !form_object(o).selected || fs.designer.handles_hidden == 'H') return;
  WinRect limit = clip;
  WinRect parent{};
  if (design_handle_clip(fs, o, &parent)) limit = intersect(limit, parent);
  for (const WinRect& r : design_handle_rects(design_object_rect(fs, o), is_top_level(o), fs.designer.settings.handle_w,
                                              fs.designer.settings.handle_h)) {
    if (!meets(r, limit)) continue;
    const WinRect cut = intersect(r, limit);
    WinInvertRect(dc, &cut);
  }
}

// Walks the circular sibling ring once from first_child. The area is in the parent's client pixels
// and is shifted into each child's coordinates before recursing.
void obj_refresh_children_in_rect(FormsState& fs, WindowObject* parent, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  bool by_window) {
  if (!parent || !form_object(parent).first_child) return;
  const WinRect area{x1, y1, x2, y2};
  WindowObject* c = form_object(parent).first_child;
  do {
    WinRect r = stored_rect(fs, c);
    // With by_window, a child that has a frame window is tested by its native window rectangle
    // when get_rect succeeds, otherwise by its stored one.
    if (by_window && form_object(c).frame_window) {
      int32_t px[4];
      if (native_ops(fs, c).get_rect(fs, c, px)) r = {px[0], px[1], px[0] + px[2], px[1] + px[3]};
    }
    if (meets(r, area)) {
      native_ops(fs, c).repaint(fs, c);
      if (form_object(c).first_child)
        obj_refresh_children_in_rect(fs, c, x1 - r.left, y1 - r.top, x2 - r.left, y2 - r.top, by_window);
    }
    c = form_object(c).next;
  } while (c && c != form_object(parent).first_child);
}

// Returns the first match in sibling order, without descending into children. Design mode uses
// design_visible, otherwise the Visible property.
WindowObject* obj_windowless_child_at(FormsState& fs, WindowObject* parent, int32_t x, int32_t y) {
  if (!parent || !form_object(parent).first_child) return nullptr;
  WindowObject* c = form_object(parent).first_child;
  do {
    const bool shown =
        form_object(c).design_mode ? form_object(c).design_visible != 0 : ctl_prop(c, Prop::Visible) != 0;
    if (!form_object(c).client_window && !form_object(c).frame_window && shown && contains(stored_rect(fs, c), x, y))
      return c;
    c = form_object(c).next;
  } while (c && c != form_object(parent).first_child);
  return nullptr;
}

// ---- the drag ----

uint8_t design_handles_hidden(const FormsState& fs) { return fs.designer.handles_hidden; }
DesignTrack& design_track(FormsState& fs) { return fs.designer.track; }
// A null function brings back reading the root pointer in bi_form_design_op.
void designer_set_pointer_source(FormsState& fs, DesignPointerFn fn) { fs.designer.pointer = fn; }

namespace {

// The handle test uses the point mapped into the top-level client, but the screen position is
// kept, since drag deltas are measured on the screen.
int32_t track_start(FormsState& fs, WindowObject* cur, uint32_t colour, int32_t px, int32_t py, DesignOpResult* out) {
  // Handles are hit in the top-level client's pixels.
  int32_t at[2] = {px, py};
  if (WindowObject* top = obj_top_level(cur); top && form_object(top).client_window)
    WinMapWindowPoints(nullptr, form_object(top).client_window, at, 1);
  out->hit = obj_hit_handles(fs, cur, at[0], at[1], &out->id, &out->count);
  WindowObject* o = obj_owner_or_self(interp_of(fs).text, cur);
  // Resets the whole track, including any earlier outlines, before filling it.
  fs.designer.track = DesignTrack{};
  fs.designer.track.selected = out->count;
  fs.designer.track.pointer_x = px;
  fs.designer.track.pointer_y = py;
  fs.designer.track.id = o->handle;
  fs.designer.track.serial = o->serial;
  fs.designer.track.start_x = to_twips_x(fs, o, ctl_prop(o, Prop::Left));
  fs.designer.track.start_y = to_twips_y(fs, o, ctl_prop(o, Prop::Top));
  fs.designer.track.colour = colour;
  fs.designer.track.hit = out->hit;
  // One object's outline position starts where the object is; several
  // objects' offset starts at 0.
  if (out->count < 2) {
    fs.designer.track.shown_x = fs.designer.track.start_x;
    fs.designer.track.shown_y = fs.designer.track.start_y;
  }
  // Several objects' outlines are captured once, in top-level client pixels; moves only offset
  // them.
  if (out->count >= 2)
    for (WindowObject* s : selected_objects(interp_of(fs).text, obj_top_level(o)))
      fs.designer.track.outlines.push_back(design_object_rect(fs, s));
  fs.designer.track.phase = 'M';
  return 0;
}

// Pixel deltas become twips: 4 pixels right at 15 twips per pixel give 60.
int32_t track_move(FormsState& fs, int32_t px, int32_t py) {
  WindowObject* o = tracked(fs);
  if (o && o->type == kObjImage) return ERR_NOT_ALLOWED_ON_OBJECT;
  if (!o || !form_object(o).parent) return ERR_INVALID_ARGUMENT;
  const int32_t dx = (px - fs.designer.track.pointer_x) * fs.geometry.screen.twips_x;
  const int32_t dy = (py - fs.designer.track.pointer_y) * fs.geometry.screen.twips_y;
  // One object snaps its absolute position against its start. An unchanged position draws nothing;
  // otherwise the old outline is drawn again to erase it before the new one.
  if (fs.designer.track.selected < 2) {
    const int32_t x =
        obj_grid_snap(fs.designer.track.start_x + dx, fs.designer.track.start_x, designer_grid_x(interp_of(fs)));
    const int32_t y =
        obj_grid_snap(fs.designer.track.start_y + dy, fs.designer.track.start_y, designer_grid_y(interp_of(fs)));
    if (fs.designer.track.shown && fs.designer.track.shown_x == x && fs.designer.track.shown_y == y) return 0;
    if (fs.designer.track.shown) draw_single(fs, o, fs.designer.track.shown_x, fs.designer.track.shown_y);
    draw_single(fs, o, x, y);
    fs.designer.track.shown = true;
    fs.designer.track.shown_x = x;
    fs.designer.track.shown_y = y;
    return 0;
  }
  // Several objects move by an offset rounded to whole grid steps: dx 60 with grid 120 gives 120.
  const int32_t ox = obj_grid_round(dx, designer_grid_x(interp_of(fs))),
                oy = obj_grid_round(dy, designer_grid_y(interp_of(fs)));
  if (fs.designer.track.shown && fs.designer.track.shown_x == ox && fs.designer.track.shown_y == oy) return 0;
  WindowObject* top = obj_top_level(o);
  if (fs.designer.track.shown) draw_several(fs, top, fs.designer.track.shown_x, fs.designer.track.shown_y);
  draw_several(fs, top, ox, oy);
  fs.designer.track.shown = true;
  fs.designer.track.shown_x = ox;
  fs.designer.track.shown_y = oy;
  return 0;
}

int32_t track_end(FormsState& fs, char letter) {
  WindowObject* o = tracked(fs);
  if (!o || !form_object(o).parent) return ERR_INVALID_ARGUMENT;
  // Marking the handles hidden keeps obj_paint_grab_handles from drawing them while outlines are
  // erased and objects moved.
  fs.designer.handles_hidden = 'H';
  WindowObject* top = obj_top_level(o);
  // The selection is taken once, so both invalidations and the moves use the same objects.
  const std::vector<WindowObject*> sel =
      fs.designer.track.selected >= 2 ? selected_objects(interp_of(fs).text, top) : std::vector<WindowObject*>{};
  if (fs.designer.track.selected < 2)
    obj_draw_grab_handles(fs, o);
  else
    for (WindowObject* s : sel) obj_draw_grab_handles(fs, s);
  fs.designer.track.phase = letter;
  if (fs.designer.track.selected < 2) {
    if (fs.designer.track.shown) draw_single(fs, o, fs.designer.track.shown_x, fs.designer.track.shown_y);
    fs.designer.track.shown = false;
    // Only 'T' moves the object; 'C' erases the outline and leaves it in place.
    if (letter == 'T') {
      // A drag that never moved leaves the object where it was.
      const int32_t x = fs.designer.track.shown_x, y = fs.designer.track.shown_y;
      if (x != fs.designer.track.start_x || y != fs.designer.track.start_y) move_object(fs, o, x, y);
    }
  } else {
    // erasing is set only for the draw that takes the outlines away.
    fs.designer.track.erasing = true;
    if (fs.designer.track.shown) draw_several(fs, top, fs.designer.track.shown_x, fs.designer.track.shown_y);
    fs.designer.track.erasing = false;
    // Each selected object moves by the shown offset from its current position in twips. A zero
    // offset or an outline never shown moves nothing.
    if (letter == 'T' && fs.designer.track.shown && (fs.designer.track.shown_x || fs.designer.track.shown_y))
      for (WindowObject* s : sel)
        move_object(fs, s, to_twips_x(fs, s, ctl_prop(s, Prop::Left)) + fs.designer.track.shown_x,
                    to_twips_y(fs, s, ctl_prop(s, Prop::Top)) + fs.designer.track.shown_y);
    fs.designer.track.shown = false;
  }
  // The handle areas are invalidated again at the new positions, after the old ones were
  // invalidated before the move.
  if (fs.designer.track.selected < 2)
    obj_draw_grab_handles(fs, o);
  else
    for (WindowObject* s : sel) obj_draw_grab_handles(fs, s);
  fs.designer.handles_hidden = 0;
  return 0;
}

}  // namespace

// *out is cleared first. 'I' returns the start's own result; the other letters report the track's
// hit, count and id even when they fail.
int32_t design_op(FormsState& fs, char letter, uint32_t colour, int32_t px, int32_t py, DesignOpResult* out) {
  *out = DesignOpResult{};
  WindowObject* cur = object_current(interp_of(fs).text);
  if (designer_refuses(fs, cur)) return ERR_NOT_ALLOWED_ON_OBJECT;
  int32_t rc = 0;
  switch (letter) {
    case 'I':
      draw_end(fs);  // the outlines draw over what macros drew
      return track_start(fs, cur, colour, px, py, out);
    case 'M':
      rc = track_move(fs, px, py);
      break;
    case 'T':
    case 'C':
      draw_end(fs);
      rc = track_end(fs, letter);
      break;
    default:
      return ERR_INVALID_ARGUMENT;
  }
  out->hit = fs.designer.track.hit;
  out->count = fs.designer.track.selected;
  out->id = fs.designer.track.id;
  return rc;
}

// Takes one or two arguments (the letter from ITMC and an optional colour) and up to three
// variables for hit, count and id.
void bi_form_design_op(Interp& in) {
  FormsState& fs = forms_of(in);
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  uint32_t vars[3] = {};
  int32_t nv = 0;
  // When the variable group fails, the arguments are still dropped from the stack.
  if (!bi_var_group(in, 0, 3, vars, &nv)) return core_drop(in, n);
  char letter = 0;
  if (!bi_arg_letter(in, n, 0, "ITMC", &letter)) return;
  // Without a second argument the outline is XORed with grey 0x808080.
  int32_t colour = 0x808080;
  if (n == 2 && !bi_arg_int(in, n, 1, &colour)) return;
  core_drop(in, n);
  int32_t px = 0, py = 0;
  if (DesignPointerFn pointer = fs.designer.pointer)
    pointer(&px, &py);
  else
    last_event_pointer(&px, &py);
  DesignOpResult r{};
  const int32_t rc = design_op(fs, letter, static_cast<uint32_t>(colour), px, py, &r);
  // The first store always happens. Each later one is skipped if an earlier store started an
  // unwind.
  const uint32_t unwinds = in.catches.unwinds;
  if (nv >= 1) var_store_int(in, vars[0], r.hit);
  if (nv >= 2 && in.catches.unwinds == unwinds) var_store_int(in, vars[1], r.count);
  if (nv >= 3 && in.catches.unwinds == unwinds) var_store_int(in, vars[2], r.id);
  // A refused object raises a fatal error; any other failure raises an ordinary error, after the
  // variables are stored.
  if (rc == ERR_NOT_ALLOWED_ON_OBJECT) return vm_raise_fatal(in, rc);
  if (rc) vm_raise_error(in, rc);
}
