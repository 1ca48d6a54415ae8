// Natural sizes, label auto-size, windowless images and the designer's
// outline (see ctl_layout.h).
#include "forms/ctl_layout.h"

#include <algorithm>
#include <string>

#include "display/picture_frame.h"
#include "display/text_display.h"
#include "forms/ctl_combo.h"
#include "forms/ctl_common.h"
#include "forms/ctl_props.h"
#include "forms/designer.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/input_field.h"
#include "forms/list_display.h"
#include "forms/native.h"
#include "forms/obj_window.h"
#include "forms/objects.h"
#include "forms/picture.h"
#include "forms/prop_dispatch.h"
#include "winsys/bitmap_file.h"
#include "winsys/draw.h"
#include "winsys/message_numbers.h"
#include "winsys/present.h"
#include "winsys/winapi.h"
#include "winsys/window.h"
#include "winsys/winsys_state.h"

namespace {

// A drawing context on the object's window, or the frame's client for a
// windowless object; closed on leaving the scope.
XfWindow* measure_window(FormsState& fs, const WindowObject* o) {
  // Picks the window to measure in: the object's own client window, else the frame object's
  // client, else the client of o's top-level object. Returns null when none of these has one, and
  // always with a null o and no frame object.
  XfWindow* w = o ? form_object(o).client_window : nullptr;
  if (!w) {
    const WindowObject* f = obj_frame_object(fs);
    w = f ? form_object(f).client_window : nullptr;
  }
  if (!w && o) {
    const WindowObject* top = obj_top_level(const_cast<WindowObject*>(o));
    w = top ? form_object(top).client_window : nullptr;
  }
  return w;
}

// Opens a drawing context on measure_window's choice and, for an object, selects the font it is
// drawn in. The destructor selects `previous` back only when `restore` is set, then releases the
// context. Copying is deleted because each context must be released exactly once.
struct MeasureContext {
  DrawContext dc{};
  bool open = false;
  MeasureContext(FormsState& fs, const WindowObject* o) {
    XfWindow* w = measure_window(fs, o);
    // open is false when there is no window or WinGetPS fails; then no font is selected and the
    // destructor does nothing.
    open = w && WinGetPS(&dc, w);
    // With no object, the context measures in whatever font it already holds.
    if (!open || !o) return;
    // The command line measures in the line font its window was given.
    if (o == obj_command_line(fs) && !w->font) return;
    // A window with a context of its own keeps it: its font goes back.
    previous = dc.state->font;
    restore = true;
    if (o == obj_command_line(fs)) {
      FontAttrs line{};
      // The command line's font comes from the font pointer on its window, not from its
      // properties.
      line.length = 280;
      line.font = static_cast<XfFont*>(w->font);
      WinSelectFont(nullptr, &dc, &line);
      return;
    }
    // Every other object selects its own font through obj_select_font.
    obj_select_font(xf_of(w), &dc, o);
  }
  ~MeasureContext() {
    if (!open) return;
    if (restore) WinSelectFont(nullptr, &dc, &previous);
    WinReleasePS(&dc);
  }
  FontAttrs previous{};
  bool restore = false;
  MeasureContext(const MeasureContext&) = delete;
  MeasureContext& operator=(const MeasureContext&) = delete;
};

// Defaults of 16 pixels high with no leading stay in place when no context can be opened.
void x_font_metrics(FormsState& fs, const WindowObject* o, int32_t* height, int32_t* leading) {
  *height = 16;
  *leading = 0;
  MeasureContext c(fs, o);
  if (!c.open) return;
  FontMetrics m{};
  WinQueryFontMetrics(&c.dc, &m);
  *height = m.height;
  *leading = m.external_leading;
}

// A row as the list's display lays it out: font, picture, item frame, grid.
int32_t x_list_row_height(FormsState& fs, const WindowObject* o) {
  // The list display's own row height wins when it is positive. Otherwise the row is font height
  // plus leading, at least 1 (13 + 2 gives 15).
  if (const int32_t row = list_control_height(fs, measure_window(fs, o), o); row > 0) return row;
  int32_t h = 0, lead = 0;
  x_font_metrics(fs, o, &h, &lead);
  return std::max(1, h + lead);
}

// Outputs are 0 x 0 when no context opens. The rectangle starts `width` wide and 0 high; two fixed
// flags are added to the caller's, and the extent is read back from r after the call.
void x_measure_text(FormsState& fs, const WindowObject* o, std::string_view text, int32_t width, uint32_t flags,
                    int32_t* w, int32_t* h) {
  *w = *h = 0;
  MeasureContext c(fs, o);
  if (!c.open) return;
  WinRect r{0, 0, width, 0};
  WinDrawText(&c.dc, text.data(), static_cast<int32_t>(text.size()), &r, flags | 0x1000 | 0x2000);
  *w = r.right - r.left;
  *h = r.bottom - r.top;
}

// Picture 0 means none: false with 0 x 0, and false also when the index has no picture.
bool x_picture_size(FormsState& fs, uint32_t picture, int32_t* w, int32_t* h) {
  *w = *h = 0;
  const XfPicture* p = picture ? ctl_picture_get(fs, picture) : nullptr;
  if (!p) return false;
  *w = xfPictureWidth(p);
  *h = xfPictureHeight(p);
  return true;
}

// The default table. Its order follows the fields of LayoutMetrics.
constexpr LayoutMetrics kXMetrics = {x_font_metrics, x_list_row_height, x_measure_text, x_picture_size,
                                     WinQuerySysValue};

// Stored sizes are in the container's unit. px_w and px_h turn them into pixels; store_w and
// store_h convert pixels back and write the property.
int32_t unit_of(FormsState& fs, const WindowObject* o) { return obj_container_unit(fs, o, kContainerScale); }
int32_t px_w(FormsState& fs, const WindowObject* o, int32_t v) { return ctl_twips_to_pixels_x(fs, unit_of(fs, o), v); }
int32_t px_h(FormsState& fs, const WindowObject* o, int32_t v) { return ctl_twips_to_pixels_y(fs, unit_of(fs, o), v); }
void store_w(FormsState& fs, WindowObject* o, int32_t px) {
  ctl_prop_set(o, Prop::Width, ctl_pixels_to_twips_x(fs, unit_of(fs, o), px));
}
void store_h(FormsState& fs, WindowObject* o, int32_t px) {
  ctl_prop_set(o, Prop::Height, ctl_pixels_to_twips_y(fs, unit_of(fs, o), px));
}

// The object's rectangle in its parent's client, pixels: right = left + width, bottom = top +
// height.
WinRect rect_in_parent(FormsState& fs, const WindowObject* o) {
  const int32_t x = px_w(fs, o, ctl_prop(o, Prop::Left)), y = px_h(fs, o, ctl_prop(o, Prop::Top));
  return {x, y, x + px_w(fs, o, ctl_prop(o, Prop::Width)), y + px_h(fs, o, ctl_prop(o, Prop::Height))};
}

// Strict overlap. Rectangles that only share an edge do not meet: a.right 10 against b.left 10
// gives false.
bool meets(const WinRect& a, const WinRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Empty or inverted rectangles are skipped, so callers may pass pieces that clipping has emptied.
void fill(DrawContext* dc, const WinRect& r, uint32_t colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  Brush b{};
  WinMakeSolidBrush(&b, colour);
  design_fill_rect(dc, r, b);
}

}  // namespace

// Returns the table by value; tests put their own into fs.layout.metrics.
LayoutMetrics layout_metrics_x() { return kXMetrics; }

// Total = font height + leading + border, all through the metrics table. Example: height 13,
// leading 2, BorderStyle on with a system value of 2 gives border 4 and total 19. Inside a combo
// box it becomes 20.
void obj_single_line_height(FormsState& fs, const WindowObject* o, int32_t* total, int32_t* text) {
  int32_t h = 0, lead = 0;
  fs.layout.metrics.font_metrics(fs, o, &h, &lead);
  // A font with no external leading gets 70 twips of leading, in screen pixels.
  if (lead == 0) lead = twips_to_pixels(70, fs.geometry.screen.twips_y);
  int32_t border = 0;
  if (ctl_prop(o, Prop::BorderStyle))
    border = 2 * fs.layout.metrics.sys_value(o == obj_command_line(fs) ? kSysCmdlineBorder : kSysTextBorder);
  // A text box's line lies inside the border its field draws, which is
  // wider than the window system's border width.
  if (const int style = ifield_border_style(fs, o)) border = std::max(border, 2 * disp_border_inset(style));
  int32_t t = h + lead + border;
  // A nonsensical measure (total below 1) falls back to 16.
  if (t < 1) t = 16;
  // The parts of a combo box are never below 20 pixels.
  if (form_object(o).parent && form_object(o).parent->type == kObjCombo) t = std::max(t, 20);
  *total = t;
  *text = h;
}

// Walks the circular child ring once from the first child. Returns the first picture child owned
// by c (its owner is c's handle), or null.
WindowObject* combo_button(const WindowObject* c) {
  WindowObject* first = c ? form_object(c).first_child : nullptr;
  WindowObject* k = first;
  while (k) {
    if (k->type == kObjPicture && k->owner == c->handle) return k;
    k = form_object(k).next;
    // The ring is circular: coming back to the first child ends the walk.
    if (k == first) break;
  }
  return nullptr;
}

ComboLayout combo_measure(FormsState& fs, const WindowObject* c, int32_t x, int32_t y, int32_t w, int32_t h) {
  // The parts show the combo box's font: its single-line height measures
  // the edit part (never below 20) and the rows of the list.
  int32_t total = 0, text = 0;
  obj_single_line_height(fs, c, &total, &text);
  total = std::max(total, 20);
  // The list part is found by its handle. Without one, the rows keep the combo box's own text
  // height.
  const WindowObject* list = obj_get(interp_of(fs).text, form_object(c).list_part);
  int32_t list_total = 0, row = text;
  if (list) obj_single_line_height(fs, list, &list_total, &row);
  const int32_t style = ctl_prop(c, Prop::Style);
  const WindowObject* button = combo_button(c);
  // The arrow picture is the button part's Picture property or, before parts exist, the default
  // arrow for the screen width.
  const uint32_t arrow = button ? static_cast<uint32_t>(ctl_prop(button, Prop::Picture))
                                : combo_arrow_picture(fs, fs.geometry.screen.width);
  int32_t pw = 0, ph = 0;
  // Style 1 draws no arrow picture, and a picture with no size falls back too; both use the
  // 12-pixel drawn arrow.
  if (style == 1 || !fs.layout.metrics.picture_size(fs, arrow, &pw, &ph)) pw = kComboArrowWidth;
  return combo_layout_compute(style, x, y, w, h, total, row, pw, fs.geometry.screen.ppi);
}

// A Frames value outside 1..200 counts as one frame: 0 gives 1, 201 gives 1.
int32_t obj_picture_frame_count(const WindowObject* o) {
  if (o->type == kObjPicture && ctl_prop(o, Prop::Style) == 1) return 1;
  const int32_t n = ctl_prop(o, Prop::Frames);
  return n >= 1 && n <= 200 ? n : 1;
}

// Adds 4 only on success; on failure the outputs are whatever picture_size left.
bool obj_picture_width(FormsState& fs, const WindowObject*, uint32_t picture, int32_t* w, int32_t* h) {
  if (!fs.layout.metrics.picture_size(fs, picture, w, h)) return false;
  *w += 4;
  return true;
}

// The available width is the label's pixel width less 2 for a border, never below 0. The low two
// Alignment bits choose the draw flags, and WordWrap adds the wrap flag. Example: 100 pixels wide
// with a border gives 98; a wrapped measure of 60 x 30 stores 100 x 32, the same width.
void obj_label_autosize(FormsState& fs, WindowObject* label) {
  const std::string caption(prop_block_string(form_object(label).props, Prop::Caption));
  if (caption.empty()) return;
  const int32_t border = ctl_prop(label, Prop::BorderStyle) ? 2 : 0;
  const int32_t width = std::max(0, px_w(fs, label, ctl_prop(label, Prop::Width)) - border);
  const int32_t align = ctl_prop(label, Prop::Alignment) & 3;
  uint32_t flags = align == 1 ? 8 : align == 2 ? 4 : 0;
  if (ctl_prop(label, Prop::WordWrap)) flags |= 0x40;
  int32_t w = 0, h = 0;
  fs.layout.metrics.measure_text(fs, label, caption, width, flags, &w, &h);
  // Wrapped lines were laid out in the label's width, which it keeps (the
  // measure gives the widest line, which would narrow it at every call).
  if (flags & 0x40) w = width;
  store_w(fs, label, border + w);
  store_h(fs, label, border + h);
}

// Only the types in the switch are touched; others return without writing *w and *h. Every handled
// type ends by writing back Width and Height, changed or not. Combo boxes are resized without
// AutoSize, the other types only with it.
void obj_natural_size(FormsState& fs, WindowObject* o, int32_t* w, int32_t* h) {
  const bool autosize = ctl_prop(o, Prop::AutoSize) != 0;
  switch (o->type) {
    case kObjText:
      // Only the height of a text box follows its font; the width stays.
      if (autosize) {
        int32_t total = 0, text = 0;
        obj_single_line_height(fs, o, &total, &text);
        store_h(fs, o, total);
      }
      break;
    case kObjLabel:
      if (autosize) obj_label_autosize(fs, o);
      break;
    case kObjList:
      if (autosize) {
        // Each side holds the control frame's sunken border and, inside it,
        // the border the list's display draws.
        const int32_t border = fs.layout.metrics.sys_value(kSysSunkenBorderY) + disp_border_inset(kListBorderStyle);
        const bool hbar = (ctl_prop(o, Prop::ScrollBars) & 1) != 0;
        const int32_t line = fs.layout.metrics.list_row_height(fs, o);
        // The caller's *h is read in the object's unit as the wanted height, before it is
        // overwritten below.
        const int32_t wanted = px_h(fs, o, *h);
        store_h(fs, o,
                list_natural_height(wanted, line, border, ctl_prop(o, Prop::BorderStyle) != 0,
                                    hbar ? fs.layout.metrics.sys_value(kSysHScrollHeight) : 0,
                                    ctl_prop(o, Prop::DisplayMode) == 3));
      }
      break;
    case kObjHScroll:
      // Scroll bars take the system thickness across their length only.
      if (autosize) store_h(fs, o, fs.layout.metrics.sys_value(kSysHScrollHeight));
      break;
    case kObjVScroll:
      if (autosize) store_w(fs, o, fs.layout.metrics.sys_value(kSysVScrollWidth));
      break;
    case kObjCombo: {
      // Measured at the origin because only combo_height is used.
      const ComboLayout l =
          combo_measure(fs, o, 0, 0, px_w(fs, o, ctl_prop(o, Prop::Width)), px_h(fs, o, ctl_prop(o, Prop::Height)));
      store_h(fs, o, l.combo_height);
      break;
    }
    case kObjPicture:
    case kObjImage: {
      const uint32_t picture = static_cast<uint32_t>(ctl_prop(o, Prop::Picture));
      int32_t pw = 0, ph = 0;
      // With no picture, no AutoSize, Stretch on or the object being a part, the size stays; *w
      // and *h are still written.
      if (!picture || !autosize || ctl_prop(o, Prop::Stretch) || obj_is_part(o)) break;
      if (o->type == kObjPicture && ctl_prop(o, Prop::Style) == 1) {
        // A picture button: its picture with room around it on its face, 2
        // pixels on each side, where the pressed picture moves.
        if (!obj_picture_width(fs, o, picture, &pw, &ph)) break;
        // obj_picture_width already added 4 to the width; 4 more here for the height.
        ph += 4;
      } else if (!fs.layout.metrics.picture_size(fs, picture, &pw, &ph)) {
        break;
      }
      if (ctl_prop(o, Prop::BorderStyle)) {
        const bool image = o->type == kObjImage;
        // An image's border is 1 pixel a side; a picture box uses the text-box border value.
        pw += 2 * (image ? 1 : fs.layout.metrics.sys_value(kSysTextBorder));
        ph += 2 * (image ? 1 : fs.layout.metrics.sys_value(kSysTextBorder));
      }
      // The control shows one frame of the strip: a 96 x 32 strip of 3 frames with no border gives
      // 32 x 32.
      pw /= obj_picture_frame_count(o);
      store_w(fs, o, pw);
      store_h(fs, o, ph);
      break;
    }
    default:
      return;
  }
  *w = ctl_prop(o, Prop::Width);
  *h = ctl_prop(o, Prop::Height);
}

// ---- windowless images ----

ImagePlan image_plan(const WinRect& rect, bool design_mode, bool border, int32_t pw, int32_t ph, int32_t frames,
                     int32_t value, bool stretch) {
  // Design mode always frames: solid on a border, else dotted and inset 1. At run time only a
  // border is framed; -1 means no frame.
  ImagePlan p;
  if (design_mode) {
    p.frame_style = border ? 0 : 2;
    p.inset = border ? 0 : 1;
  } else if (border) {
    p.frame_style = 0;
  }
  const int32_t x = rect.left + p.inset, y = rect.top + p.inset;
  // With no picture, the whole rectangle is reported as uncovered in `right` so the caller fills
  // it; source and dest stay empty.
  if (pw <= 0 || ph <= 0) {
    p.right = {rect.left, rect.top, rect.right, rect.bottom};
    return p;
  }
  frames = std::max(frames, 1);
  // A value outside the strip shows its last (or first) frame.
  p.frame = frames > 1 ? std::clamp(value, 0, frames - 1) : 0;
  // Integer division: for a 100-pixel strip of 3 frames fw is 33, frame 2 takes columns 66..99 and
  // the last column is never shown.
  const int32_t fw = pw / frames;
  p.source = {p.frame * fw, 0, p.frame * fw + fw, ph};
  if (stretch)
    p.dest = {x, y, rect.right - p.inset, rect.bottom - p.inset};
  else
    p.dest = {x, y, x + fw, y + ph};
  // Nothing is drawn outside the object: a picture larger than it is cut.
  const int32_t cut_w = std::max(0, p.dest.right - (rect.right - p.inset));
  // Without Stretch, dest and source are cut by the same amount so the picture is not scaled.
  // Example: rect 0..50, inset 0, fw 64 gives cut 14, dest right 50 and a source 50 wide.
  const int32_t cut_h = std::max(0, p.dest.bottom - (rect.bottom - p.inset));
  if (!stretch && (cut_w || cut_h)) {
    p.dest.right -= cut_w;
    p.dest.bottom -= cut_h;
    p.source.right -= cut_w;
    p.source.bottom -= cut_h;
  }
  // The right piece spans the full height; the piece below stops at the picture's right edge, so
  // the two never overlap.
  if (p.dest.right < rect.right) p.right = {p.dest.right, rect.top, rect.right, rect.bottom};
  if (p.dest.bottom < rect.bottom)
    p.below = {rect.left, p.dest.bottom, std::min(p.dest.right, rect.right), rect.bottom};
  return p;
}

// Pressed moves the picture by d = 1. Stretched, it covers the face less 1 at left and top and 2
// at right and bottom. Otherwise it is centred with at least 2 pixels: face 40 wide, pw 20,
// pressed gives x = left + 11.
WinRect picture_button_dest(const WinRect& face, int32_t pw, int32_t ph, bool pressed, bool stretch) {
  const int32_t d = pressed ? 1 : 0;
  if (stretch) return {face.left + 1 + d, face.top + 1 + d, face.right - 2 + d, face.bottom - 2 + d};
  const int32_t x = face.left + std::max(2, (face.right - face.left - pw) / 2) + d;
  const int32_t y = face.top + std::max(2, (face.bottom - face.top - ph) / 2) + d;
  return {x, y, x + pw, y + ph};
}

// Only windowless images are painted: no frame or client window, shown, and meeting the area.
// Shown means design_visible in design mode, Visible otherwise.
void obj_paint_windowless_children(FormsState& fs, DrawContext* dc, WindowObject* o, const WinRect& area) {
  if (!o || !form_object(o).first_child) return;
  WindowObject* c = form_object(o).first_child;
  do {
    const bool shown =
        form_object(c).design_mode ? form_object(c).design_visible != 0 : ctl_prop(c, Prop::Visible) != 0;
    if (!form_object(c).frame_window && !form_object(c).client_window && c->type == kObjImage && shown &&
        meets(rect_in_parent(fs, c), area))
      obj_paint_image(fs, dc, c, true);
    c = form_object(c).next;
  } while (c && c != form_object(o).first_child);
}

// Needs a parent. Without a context it opens one on the parent's client and releases it at the
// end; a given context stays open. Returns without drawing when the parent has no client window.
void obj_paint_image(FormsState& fs, DrawContext* given, WindowObject* o, bool for_paint) {
  if (!o || !form_object(o).parent) return;
  DrawContext own{};
  DrawContext* dc = given;
  if (!dc) {
    if (!form_object(form_object(o).parent).client_window ||
        !WinGetPS(&own, form_object(form_object(o).parent).client_window))
      return;
    dc = &own;
  }
  const WinRect r = rect_in_parent(fs, o);
  const uint32_t picture = static_cast<uint32_t>(ctl_prop(o, Prop::Picture));
  const XfPicture* pic = picture ? ctl_picture_get(fs, picture) : nullptr;
  const std::string caption(prop_block_string(form_object(o).props, Prop::Caption));
  // A caption is drawn only when there is no picture; text suppresses the frame and the fill
  // below.
  const bool text = !pic && !caption.empty();
  const ImagePlan p = image_plan(r, form_object(o).design_mode, ctl_prop(o, Prop::BorderStyle) != 0,
                                 pic ? xfPictureWidth(pic) : 0, pic ? xfPictureHeight(pic) : 0,
                                 obj_picture_frame_count(o), ctl_prop(o, Prop::Value), ctl_prop(o, Prop::Stretch) != 0);
  // Raster op, background colour and mode, pen and brush are all saved and restored around the
  // rectangle, so a given context's state comes back unchanged.
  if (p.frame_style >= 0 && !text) {
    const int32_t old_rop = WinSetRop2(dc, 13);
    const uint32_t old_bg = WinSetBkColor(dc, 0xFFFFFF);
    const int32_t old_mode = WinSetBkMode(dc, 58);
    Pen pen{}, old_pen{};
    WinMakePen(&pen, p.frame_style, 1, 0x000000);
    WinSelectPen(&old_pen, dc, &pen);
    Brush hollow{}, old_brush{};
    WinGetStockBrush(&hollow, 5);
    WinSelectBrush(&old_brush, dc, &hollow);
    WinRectangle(dc, r.left, r.top, r.right, r.bottom);
    WinSelectBrush(nullptr, dc, &old_brush);
    WinSelectPen(nullptr, dc, &old_pen);
    WinSetBkMode(dc, old_mode);
    WinSetBkColor(dc, old_bg);
    WinSetRop2(dc, old_rop);
  }
  if (pic) {
    // The frame's own part of the strip, cut where the object ends.
    disp_draw_picture_frame(dc, pic, p.dest.left, p.dest.top, p.dest.right - p.dest.left, p.dest.bottom - p.dest.top,
                            -p.frame, 0, p.source.right - p.source.left, p.source.bottom - p.source.top,
                            obj_picture_frame_count(o));
  } else if (text) {
    WinRect tr = r;
    WinSetBkMode(dc, 57);
    WinSetTextColor(dc, ctl_colour(fs, static_cast<uint32_t>(ctl_prop(o, Prop::ForeColour))));
    WinDrawText(dc, caption.data(), static_cast<int32_t>(caption.size()), &tr, 0x2000);
  }
  // Filling happens only for paint messages, never around text, and around a picture only when
  // neither AutoSize nor Stretch is on. With no picture, `right` is the whole rectangle, so the
  // whole interior takes the back colour.
  if (for_paint && !text && (!pic || (!ctl_prop(o, Prop::AutoSize) && !ctl_prop(o, Prop::Stretch)))) {
    const uint32_t bg = ctl_colour(fs, static_cast<uint32_t>(ctl_prop(o, Prop::BackColour)));
    const int32_t in = p.frame_style >= 0 ? 1 : 0;  // keep the frame
    WinRect a = p.right, b = p.below;
    // Each piece is moved 1 pixel inside a drawn frame so the fill does not paint over it.
    if (a.right > a.left) a = {std::max(a.left, r.left + in), r.top + in, r.right - in, r.bottom - in};
    if (b.right > b.left)
      b = {r.left + in, std::max(b.top, r.top + in), std::min(b.right, r.right - in), r.bottom - in};
    fill(dc, a, bg);
    fill(dc, b, bg);
  }
  if (dc == &own) WinReleasePS(&own);
}

// Images repaint without filling. Other controls get the message only when the state changes, so
// repeating the same value does nothing.
void obj_set_default_look(FormsState& fs, WindowObject* o, bool on) {
  if (!o) return;
  if (o->type == kObjImage) {
    obj_paint_image(fs, nullptr, o, false);
    return;
  }
  if ((form_object(o).shows_default != 0) == on) return;
  form_object(o).shows_default = on ? 1 : 0;
  if (form_object(o).client_window) WinSendMsg(form_object(o).client_window, ZWM_BTNSETDEFAULT, on ? 1 : 0, 0);
}

void design_handle_rect(const LayoutOutline& outl, int32_t left, int32_t top, int32_t right, int32_t bottom, char mode,
                        XfWindow* window, const WinRect* clip) {
  // 'I' invalidates in window coordinates, ignoring clip and outline. Only 'D' draws, and only
  // while an outline is active; other modes do nothing.
  WinRect r{left, top, right, bottom};
  if (mode == 'I') {
    if (window) WinInvalidateRect(window, &r);
    return;
  }
  if (mode != 'D' || !outl.active) return;
  if (clip)
    r = {std::max(r.left, clip->left), std::max(r.top, clip->top), std::min(r.right, clip->right),
         std::min(r.bottom, clip->bottom)};
  // Order: clip in object coordinates, shift by the origin, then cut to the bounds. Rect
  // 5,5..10,10 with origin (4,30) becomes 9,35..14,40.
  r = {r.left + outl.origin_x, r.top + outl.origin_y, r.right + outl.origin_x, r.bottom + outl.origin_y};
  const WinRect& b = outl.bounds;
  r = {std::max(r.left, b.left), std::max(r.top, b.top), std::min(r.right, b.right), std::min(r.bottom, b.bottom)};
  fill(outl.dc, r, outl.colour);
}

// Runs only in design mode and never nested (outline already active). The origin is the client's
// top-left mapped into the frame window; the bounds are the client area there.
void obj_draw_design_outline(FormsState& fs, WindowObject* o) {
  LayoutOutline& outl = fs.layout.outline;
  if (!o || !form_object(o).design_mode || outl.active) return;
  WindowObject* t = obj_top_level(o);
  if (!t || !form_object(t).frame_window || !form_object(t).client_window) return;
  int32_t origin[2] = {0, 0};
  WinMapWindowPoints(form_object(t).client_window, form_object(t).frame_window, origin, 1);
  WinRect client{};
  WinQueryWindowRect(form_object(t).client_window, &client);
  DrawContext dc{};
  // Returning here leaves the outline inactive, so nothing is drawn.
  if (!WinGetPS(&dc, form_object(t).frame_window)) return;
  xfSetSubwindowMode(dc.state->ps, 0);  // over the child windows
  // The outline holds a pointer to the local context, so it must be reset before returning; that
  // happens at the end.
  outl = LayoutOutline{true,
                       &dc,
                       origin[0],
                       origin[1],
                       WinRect{origin[0], origin[1], origin[0] + client.right, origin[1] + client.bottom},
                       ctl_colour(fs, 0x8000000du)};
  const WinRect r = design_object_rect(fs, o);
  // Forms and frames get no one-pixel outline, only handles, and handles appear only while the
  // object is selected.
  const bool form = o->type == kObjForm || o->type == kObjFrame;
  WinRect clip{};
  const bool clipped = design_handle_clip(fs, o, &clip);
  const WinRect* cp = clipped ? &clip : nullptr;
  if (!form) {
    // The outline: one pixel along each edge.
    design_handle_rect(outl, r.left, r.top - 1, r.right, r.top, 'D', nullptr, cp);
    design_handle_rect(outl, r.left, r.bottom, r.right, r.bottom + 1, 'D', nullptr, cp);
    design_handle_rect(outl, r.left - 1, r.top, r.left, r.bottom, 'D', nullptr, cp);
    design_handle_rect(outl, r.right, r.top, r.right + 1, r.bottom, 'D', nullptr, cp);
  }
  if (form_object(o).selected) {
    const DesignerSettings& s = designer_settings(fs);
    for (const WinRect& h : design_handle_rects(r, form, s.handle_w, s.handle_h))
      design_handle_rect(outl, h.left, h.top, h.right, h.bottom, 'D', nullptr, cp);
  }
  xfSetSubwindowMode(dc.state->ps, 99);
  WinReleasePS(&dc);
  // Resetting leaves the outline inactive, so later 'D' calls draw nothing.
  outl = LayoutOutline{};
}
