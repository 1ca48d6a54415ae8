// The windows of the message and status lines: creation, layout, painting
// and clicks.
#include <algorithm>
#include <cstring>

#include "display/cmdline_port.h"
#include "display/colours.h"
#include "display/display_state.h"
#include "display/msgline.h"
#include "display/status_click_port.h"
#include "winsys/colours.h"
#include "winsys/ctl_draw.h"
#include "winsys/draw.h"
#include "winsys/fonts.h"
#include "winsys/message_numbers.h"
#include "winsys/winapi.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/winsys_state.h"

namespace {

constexpr int32_t kMessageStyle = static_cast<int32_t>(0x80000000u);
constexpr int32_t kStatusStyle = static_cast<int32_t>(0x80040000u);
// Font ids looked up through default_font. The message band paints in 4, the status band is
// measured and painted in 5, and the command field is given 6.
constexpr int32_t kMessageFontId = 4;
constexpr int32_t kStatusFontId = 5;
constexpr int32_t kCommandFontId = 6;
constexpr uint32_t kCmdlineId = 3;
constexpr int32_t kTextX = 4;

// A band's user word holds the display record that made it (zero while the
// window is being made): its procedure has no other way to the record.
DisplayState* band_record(XfWindow* w) { return reinterpret_cast<DisplayState*>(xfQueryWindowULong(w, kWordUser)); }

// The bands' font (cached by the font layer of w's system), or null.
const FontAttrs* band_font(DisplayState& ds, const XfWindow* w, int32_t id) {
  // Without a default for the id the result is null, and callers then skip WinSelectFont and draw
  // in the context's current font.
  const DefaultFont* d = default_font(ds, id);
  if (!d) return nullptr;
  const FontDescription desc = font_description(d->face, d->size, d->flags);
  XfSystem& xs = xf_of(w);
  // A negative slot means the description is not in the cache, and no font is made here.
  const int32_t slot = font_cache_find(xs, &desc);
  return slot < 0 ? nullptr : font_cache_attrs(xs, slot);
}

// Fills ds.bands.metrics with the status font's widths of sample texts, which
// msgline_status_layout_compute turns into field positions. Each sample is the widest text its
// field is sized for, for example eight digits for the line and six for the column. When no
// drawing context can be had, the old metrics stay.
void measure(DisplayState& ds, XfWindow* w) {
  DrawContext dc{};
  if (!WinGetPS(&dc, w)) return;
  if (const FontAttrs* f = band_font(ds, w, kStatusFontId)) WinSelectFont(nullptr, &dc, f);
  StatusMetrics& m = ds.bands.metrics;
  auto width = [&](const char* s) { return WinQueryTextWidth(&dc, s, static_cast<int32_t>(std::strlen(s))); };
  m.font_height = WinQueryFontHeight(&dc);
  m.twips_per_pixel = 15;
  m.w_line_label = width("Line ");
  m.w_line_value = width("99999999");
  m.w_blank = width(" ");
  m.w_col_label = width("Col ");
  m.w_col_value = width("999999");
  m.w_mode = width("FUNDAMENTAL");
  // The insert field takes the wider of its two texts, so a change of mode never clips it.
  m.w_insert = std::max(width("Ins"), width("Rep"));
  m.w_w = width("W");
  m.edge = WinQuerySysValue(0x807);
  // This is zero until the command line exists, because msgline_create measures before it creates
  // it.
  m.cmd_line_height = ds.bands.command ? cmdline_line_height(ds) : 0;
  ds.bands.font_height = m.font_height;
  WinReleasePS(&dc);
}

// The command line's field draws in the command line's default font.
void apply_command_font(DisplayState& ds) {
  if (!ds.bands.command) return;
  if (const FontAttrs* f = band_font(ds, ds.bands.command, kCommandFontId)) WinSetWindowFont(ds.bands.command, f, 0, 0);
}

// Returns the host window's rectangle, or all zeros before a host is set. The bands are placed
// against its bottom.
WinRect client_rect(DisplayState& ds) {
  WinRect r{};
  if (ds.bands.host) WinQueryWindowRect(ds.bands.host, &r);
  return r;
}

void fill(DrawContext* dc, const WinRect& r, uint32_t colour) {
  Brush b{};
  WinMakeSolidBrush(&b, colour);
  WinFillRect(dc, &r, &b);
}

// Paints the whole band each time: the background fill, then the current message centred
// vertically.
void paint_message(DisplayState& ds, XfWindow* w) {
  DrawContext dc{};
  WinRect update{};
  if (!WinBeginPaint(&dc, w, &update)) return;
  if (const FontAttrs* f = band_font(ds, w, kMessageFontId)) WinSelectFont(nullptr, &dc, f);
  const ColourPair p = colour_pair(ds, 4);
  WinRect all{};
  WinQueryWindowRect(w, &all);
  fill(&dc, all, p.bg);
  const int32_t fh = WinQueryFontHeight(&dc);
  // A line is taken as fh plus a seventh of it. With a 24-high band and fh 14, y is (24 - (14 +
  // 2)) / 2 = 4. A band shorter than the line clamps y to 0.
  const int32_t y = std::max(0, (all.bottom - (fh + fh / 7)) / 2);
  const std::string& t = message_state(ds).current;
  WinSetBkMode(&dc, 57);
  WinSetTextColor(&dc, p.fg);
  if (!t.empty()) WinTextOut(&dc, kTextX, y, t.data(), static_cast<int32_t>(t.size()));
  WinEndPaint(&dc, w);
}

// Sets the band's colours and draws one value kStatusValuePad in from its field's left edge,
// passing the field's box (left..right, top..top+height) to the text call.
void draw_value(DrawContext* dc, int32_t left, int32_t right, int32_t top, int32_t height, const std::string& text,
                const ColourPair& p) {
  const WinRect box{left, top, right, top + height};
  WinSetTextColor(dc, p.fg);
  WinSetBkColor(dc, p.bg);
  WinExtTextOut(dc, left + kStatusValuePad, top, 3, &box, text.data(), static_cast<int32_t>(text.size()), nullptr);
}

void paint_status(DisplayState& ds, XfWindow* w) {
  DrawContext dc{};
  WinRect update{};
  if (!WinBeginPaint(&dc, w, &update)) return;
  if (const FontAttrs* f = band_font(ds, w, kStatusFontId)) WinSelectFont(nullptr, &dc, f);
  const ColourPair p = colour_pair(ds, 5);
  const StatusLayout& l = ds.bands.layout;
  StatusFields& s = status_fields(ds);
  WinRect all{};
  WinQueryWindowRect(w, &all);
  const int32_t fh = ds.bands.font_height;
  // An update rectangle of exactly 1x1 is taken as a values-only paint. Any other update area
  // repaints the whole band, labels and borders included.
  const bool marker = update.right - update.left == 1 && update.bottom - update.top == 1;
  const bool full = !marker;
  if (full) {
    fill(&dc, all, p.bg);
    Pen pen{}, old{};
    WinMakePen(&pen, 0, 1, 0xFFFFFF);
    WinSelectPen(&old, &dc, &pen);
    const XfPoint top_edge[2] = {{0, 0}, {all.right, 0}};
    WinPolyline(&dc, top_edge, 2);
    WinSelectPen(nullptr, &dc, &old);
    WinSetBkMode(&dc, 57);
    WinSetTextColor(&dc, p.fg);
    WinTextOut(&dc, l.line_label, l.text_top, "Line", 4);
    WinTextOut(&dc, l.col_label, l.text_top, "Col", 3);
    WinSetBkMode(&dc, 58);
    // The borders need the present space behind the context. Without one they are skipped, and the
    // values still draw.
    PresentSpace* ps = dc.state ? dc.state->ps : nullptr;
    if (ps) {
      // Each border lies one unit outside its value box on every side. A field at 100..160 with fh
      // 14 gets a border at x 99, width 62 and height 16.
      const int32_t t = l.text_top - 1, h = fh + 2;
      xfDraw3DBorderColor(ps, l.line_value - 1, t, l.line_end - l.line_value + 2, h, 1, 0x808080, 0xFFFFFF);
      xfDraw3DBorderColor(ps, l.col_value - 1, t, l.col_end - l.col_value + 2, h, 1, 0x808080, 0xFFFFFF);
      xfDraw3DBorderColor(ps, l.mode_left - 1, t, l.mode_end - l.mode_left + 2, h, 1, 0x808080, 0xFFFFFF);
      xfDraw3DBorderColor(ps, l.insert_left - 1, t, l.insert_end - l.insert_left + 2, h, 1, 0x808080, 0xFFFFFF);
    }
  }
  if (full || s.painted_line != s.line)
    draw_value(&dc, l.line_value, l.line_end, l.text_top, fh, status_line_text(s.line), p);
  if (full || s.painted_column != s.column)
    draw_value(&dc, l.col_value, l.col_end, l.text_top, fh, status_column_text(s.column), p);
  if (full || s.painted_mode != s.mode) draw_value(&dc, l.mode_left, l.mode_end, l.text_top, fh, s.mode, p);
  if (full || s.painted_insert != s.insert)
    draw_value(&dc, l.insert_left, l.insert_end, l.text_top, fh, status_insert_text(s.insert), p);
  // Records what is now on screen, on full paints too, so the next values-only paint redraws only
  // the fields that differ.
  s.painted_line = s.line;
  s.painted_column = s.column;
  s.painted_mode = s.mode;
  s.painted_insert = s.insert;
  WinEndPaint(&dc, w);
}

}  // namespace

int32_t msgline_register_message_class(XfSystem& xs) {
  WinRegisterClass(xs, kMessageLineClass, msgline_message_proc, 0, kMessageStyle);
  return 0;
}
int32_t msgline_register_status_class(XfSystem& xs) {
  WinRegisterClass(xs, kStatusLineClass, msgline_status_proc, 0, kStatusStyle);
  return 0;
}

int32_t msgline_create(DisplayState& ds, XfWindow* frame) {
  msgline_register_message_class(xf_of(frame));
  msgline_register_status_class(xf_of(frame));
  ds.bands.host = frame;
  measure(ds, frame);
  const int32_t fh = ds.bands.font_height;
  // The message band is the edge value plus fh plus a seventh of fh, and at least 1. Edge 2 and fh
  // 14 give 18.
  ds.bands.message_height = std::max(1, ds.bands.metrics.edge + fh + fh / 7);
  const WinRect r = client_rect(ds);
  const int32_t width = r.right - r.left;
  ds.bands.message =
      WinCreateStdWindow(kCreateChild, 0, kMessageLineClass, nullptr, 0x800000, 0, r.bottom - ds.bands.message_height,
                         width, ds.bands.message_height, frame, 1, nullptr, nullptr);
  // -1 marks the line and column as not known yet. The refresh code compares against these values,
  // and its background line count waits while the line is negative.
  status_fields(ds).line = status_fields(ds).column = -1;
  // The layout is needed before the status window: band_height sizes that window and the cmd_
  // fields place the command line inside it.
  ds.bands.layout = msgline_status_layout_compute(ds.bands.metrics, width, true);
  const int32_t sh = ds.bands.layout.band_height;
  ds.bands.status = WinCreateStdWindow(kCreateChild, 0, kStatusLineClass, nullptr, 0x840002, 0,
                                       r.bottom - ds.bands.message_height - sh, width, sh, frame, 2, nullptr, nullptr);
  if (!ds.bands.message || !ds.bands.status) return -1;
  // The record is attached only after both windows exist. Until then band_record yields null and
  // both procedures pass every message to WinDefWindowProc.
  for (XfWindow* w : {ds.bands.message, ds.bands.status})
    xfSetWindowULong(w, kWordUser, reinterpret_cast<intptr_t>(&ds));
  const StatusLayout& l = ds.bands.layout;
  ds.bands.command = cmdline_create(ds.bands.status, l.cmd_left, l.cmd_top, l.cmd_right - l.cmd_left, l.cmd_height);
  apply_command_font(ds);
  (void)kCmdlineId;
  return 0;
}

// Measures again and recomputes the status layout. It then reports, through each non-null pointer,
// the status band's rectangle, the command line's rectangle and the message band's height. The
// message height itself is left as msgline_create set it.
void msgline_status_layout(DisplayState& ds, XfWindow* frame, WinRect* status, WinRect* command,
                           int32_t* message_height) {
  if (frame) ds.bands.host = frame;
  // Measured anew each time: the bands' font may have changed meanwhile.
  if (ds.bands.host) measure(ds, ds.bands.host);
  const WinRect r = client_rect(ds);
  const int32_t width = r.right - r.left;
  ds.bands.layout = msgline_status_layout_compute(ds.bands.metrics, width, true);
  const StatusLayout& l = ds.bands.layout;
  // The status band sits directly above the message band. A client 400 high, with message height
  // 18 and band height 22, gives top 360.
  const int32_t top = r.bottom - ds.bands.message_height - l.band_height;
  if (status) *status = WinRect{0, top, width, top + l.band_height};
  if (command) *command = WinRect{l.cmd_left, l.cmd_top, l.cmd_right, l.cmd_top + l.cmd_height};
  if (message_height) *message_height = ds.bands.message_height;
}

// Moves each existing window to the recomputed layout. A window not created yet is skipped.
void msgline_layout(DisplayState& ds, XfWindow* frame) {
  WinRect status{}, command{};
  int32_t mh = 0;
  msgline_status_layout(ds, frame, &status, &command, &mh);
  const WinRect r = client_rect(ds);
  if (ds.bands.message) WinMoveWindow(ds.bands.message, 0, r.bottom - mh, r.right - r.left, mh, 1);
  if (ds.bands.status)
    WinMoveWindow(ds.bands.status, status.left, status.top, status.right - status.left, status.bottom - status.top, 1);
  if (ds.bands.command)
    WinMoveWindow(ds.bands.command, command.left, command.top, command.right - command.left,
                  command.bottom - command.top, 1);
}

int32_t msgline_bands_height(DisplayState& ds) { return ds.bands.message_height + ds.bands.layout.band_height; }
XfWindow* msgline_message_window(DisplayState& ds) { return ds.bands.message; }
XfWindow* msgline_status_window(DisplayState& ds) { return ds.bands.status; }
XfWindow* msgline_command_window(DisplayState& ds) { return ds.bands.command; }
const StatusLayout& msgline_current_layout(DisplayState& ds) { return ds.bands.layout; }

void msgline_redraw_bands(DisplayState& ds) {
  apply_command_font(ds);  // the message and status lines take theirs at each paint
  // Painted now: a macro that changed them may run on for a while.
  for (XfWindow* w : {ds.bands.message, ds.bands.status, ds.bands.command})
    if (w) {
      // Invalidating the whole window gives paint_status an update area larger than 1x1, so the
      // status band is repainted fully and not only its changed values.
      WinInvalidateRect(w, nullptr);
      WinUpdateWindow(w);
    }
}

// The command line, made inside the status band, is destroyed before that band. Resetting bands
// clears every pointer, so later calls find no windows.
void msgline_destroy(DisplayState& ds) {
  for (XfWindow* w : {ds.bands.command, ds.bands.status, ds.bands.message})
    if (w) WinDestroyWindow(w);
  ds.bands = MsglineBands{};
}

intptr_t msgline_message_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2) {
  // Only paint is handled, and only once the record is attached. Every other message goes to the
  // default procedure.
  if (DisplayState* ds = band_record(window); ds && message == ZWM_PAINT) {
    paint_message(*ds, window);
    return 0;
  }
  return WinDefWindowProc(window, message, mp1, mp2);
}

intptr_t msgline_status_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2) {
  DisplayState* record = band_record(window);
  if (!record) return WinDefWindowProc(window, message, mp1, mp2);
  DisplayState& ds = *record;
  switch (message) {
    case ZWM_LBUTTONDOWN:
    case ZWM_LBUTTONDBLCLK: {
      int32_t x = 0, y = 0;
      WinMouseMsgPos(window, mp1, mp2, &x, &y);
      // A single or double click runs the command of the field under x. A click outside every
      // field, or on a field with no command, does nothing but is still consumed.
      const char* command = status_field_command(msgline_status_hit(ds.bands.layout, x));
      if (command) status_run_field_command(interp_of(ds), command);
      return 0;
    }
    case ZWM_PAINT:
      paint_status(ds, window);
      return 0;
    case ZWM_RELAYOUT:  // the frame's client lays out the bands, the command line in them
      if (ds.bands.host) WinSendMsg(ds.bands.host, message, mp1, mp2);
      return 0;
    default:
      return WinDefWindowProc(window, message, mp1, mp2);
  }
}
