// Macro drawing on window objects (see macro_draw.h).
#include "forms/macro_draw.h"

#include <algorithm>
#include <new>
#include <vector>

#include "base/messages.h"
#include "forms/ctl_props.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/objects.h"
#include "forms/prop_table.h"
#include "winsys/draw.h"
#include "winsys/window_rec.h"
#include "winsys/winquery.h"

// The one drawing in progress for the whole forms state, whichever object it was started on.
struct MacroDraw {
  bool active = false;
  // The open device context; it is valid only while active is set.
  DrawContext dc{};
  XfWindow* window = nullptr;
  // Whether the drawing was begun for the whole window; a draw with the other choice ends the
  // drawing and starts again.
  bool on_frame = false;
  // The pen the context had before drawing began; draw_end puts it back.
  Pen before{};
  // Pixels added to every coordinate; they are nonzero only for a form drawn over its frame.
  int32_t off_x = 0, off_y = 0;
  std::vector<XfPoint> points;  // four a figure
  std::vector<int32_t> counts;  // the points of each figure
};

MacroDrawState::MacroDrawState() = default;
MacroDrawState::~MacroDrawState() = default;

namespace {

// Makes the drawing record on first use, so callers never see a null one.
MacroDraw& M(FormsState& fs) {
  std::unique_ptr<MacroDraw>& d = fs.macro_draw.draw;
  if (!d) d = std::make_unique<MacroDraw>();
  return *d;
}

int32_t prop(const WindowObject* o, int32_t id) { return prop_field_value(form_object(o).props, id); }

Pen object_pen(const WindowObject* o, uint32_t colour) {
  Pen p{};
  // A drawing width of 0 or less is raised to 1.
  WinMakePen(&p, prop(o, Prop::DrawStyle), std::max(prop(o, Prop::DrawWidth), 1), colour);
  return p;
}

// The frame decoration between the window manager's frame and ours: what
// a point on the whole window is moved by.
void frame_offsets(XfWindow* frame, int32_t* x, int32_t* y) {
  // Any other kind of window leaves the offsets at 0. Measuring first refreshes the frame words
  // read below; for example, deco_left 6 with wm_border 2 moves x by 4.
  if (!frame || frame->kind != XFTYPE_STDFRAME) return;
  xfMeasureFrame(frame, false);
  const XfFrameWords& f = frame->k.frame;
  *x = f.deco_left - f.wm_border;
  *y = f.deco_top - f.wm_border;
}

}  // namespace

bool draw_active(FormsState& fs) { return M(fs).active; }

int32_t draw_begin(FormsState& fs, WindowObject* o, uint32_t colour, bool on_frame) {
  MacroDraw& m = M(fs);
  // Without a frame window the client window is used, even for an on-frame draw; m.on_frame still
  // records what was asked for.
  XfWindow* w = on_frame && form_object(o).frame_window ? form_object(o).frame_window : form_object(o).client_window;
  // A different target ends the current drawing, so its context is released before another is
  // opened.
  if (m.active && (m.window != w || m.on_frame != on_frame)) draw_end(fs);
  if (m.active) {
    // Drawing on: only the colour may have changed.
    const Pen p = object_pen(o, colour);
    // The saved pen is passed as null so that m.before keeps the pen from before the first draw,
    // not the previous colour's pen.
    WinSelectPen(nullptr, &m.dc, &p);
    return 0;
  }
  if (!w) return ERR_NOT_ENOUGH_MEMORY;
  // Offsets left from an earlier frame drawing must not carry into a drawing on the client area.
  m.off_x = m.off_y = 0;
  if (on_frame) {
    if (!WinGetWindowPS(&m.dc, w)) return ERR_NOT_ENOUGH_MEMORY;
    if (o->type == kObjForm) frame_offsets(w, &m.off_x, &m.off_y);
  } else if (!WinGetPS(&m.dc, w)) {
    return ERR_NOT_ENOUGH_MEMORY;
  }
  WinSetRop2(&m.dc, prop(o, Prop::DrawMode));
  const Pen p = object_pen(o, colour);
  // The context's existing pen is saved in m.before for draw_end.
  WinSelectPen(&m.before, &m.dc, &p);
  Brush hollow{};
  // The hollow brush, as the header describes it, keeps rectangles and polygons as outlines.
  WinGetStockBrush(&hollow, 5);
  WinSelectBrush(nullptr, &m.dc, &hollow);
  WinSetBkColor(&m.dc, ctl_colour(fs, static_cast<uint32_t>(prop(o, Prop::BackColour))));
  // Fill style 0 or 1 sets the background mode the header calls opaque; any other style keeps the
  // context's default mode.
  if (const int32_t mode = prop(o, Prop::FillStyle); mode == 0 || mode == 1) WinSetBkMode(&m.dc, 58);
  m.window = w;
  m.on_frame = on_frame;
  m.active = true;
  return 0;
}

void draw_end(FormsState& fs) {
  MacroDraw& m = M(fs);
  if (!m.active) return;
  WinSelectPen(nullptr, &m.dc, &m.before);
  WinReleasePS(&m.dc);
  // The context is replaced with a fresh one so that nothing of the released one is reused.
  m.dc = DrawContext{};
  m.window = nullptr;
  m.active = false;
}

int32_t draw_rect(FormsState& fs, WindowObject* o, int32_t unit, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  uint32_t colour, bool on_frame) {
  if (const int32_t rc = draw_begin(fs, o, colour, on_frame); rc != 0) return rc;
  MacroDraw& m = M(fs);
  // Each coordinate is converted from unit on its own axis and then shifted by the frame offsets.
  WinRectangle(&m.dc, ctl_twips_to_pixels_x(fs, unit, x1) + m.off_x, ctl_twips_to_pixels_y(fs, unit, y1) + m.off_y,
               ctl_twips_to_pixels_x(fs, unit, x2) + m.off_x, ctl_twips_to_pixels_y(fs, unit, y2) + m.off_y);
  return 0;
}

int32_t draw_points_add_rect(FormsState& fs, bool clear, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  MacroDraw& m = M(fs);
  if (clear) {
    m.points.clear();
    m.counts.clear();
    return 0;
  }
  const size_t had = m.points.size();
  try {
    // The four corners go in order round the rectangle: (x1,y1), (x2,y1), (x2,y2), (x1,y2).
    m.points.insert(m.points.end(), {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}});
    m.counts.push_back(4);
  } catch (const std::bad_alloc&) {
    // This covers both failures. A failed insert leaves the size unchanged, and a failed count
    // push removes the four points just added, so points and counts stay in step.
    m.points.resize(had);  // the half-added figure goes
    return 1;
  }
  return 0;
}

int32_t draw_figure_count(FormsState& fs) { return static_cast<int32_t>(M(fs).counts.size()); }

void draw_polylines(FormsState& fs, WindowObject* o, int32_t dx, int32_t dy, uint32_t colour, bool on_frame) {
  MacroDraw& m = M(fs);
  if (m.counts.empty() || draw_begin(fs, o, colour, on_frame) != 0) return;
  const int32_t mx = dx + m.off_x, my = dy + m.off_y;
  // The figures are moved in place for the call and moved back afterwards, so repeated draws with
  // other offsets start from the stored points.
  for (XfPoint& p : m.points) p.x += mx, p.y += my;
  WinPolyPolygon(&m.dc, m.points.data(), m.counts.data(), static_cast<int32_t>(m.counts.size()));
  for (XfPoint& p : m.points) p.x -= mx, p.y -= my;
}
