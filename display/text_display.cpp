#include "display/text_display.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/check.h"
#include "display/colours.h"

namespace {

constexpr int32_t kDefaultCaretWidth = 2;  // 35 twips at the screen's scale

// The line cache holds a wanted and a shown line for each row, or nothing
// before the first layout and after disp_destroy.
bool valid_row(const TextDisplay* d, int32_t row) {
  ZVX_ASSERT(
      d->lines.size() == d->shown.size() && (d->lines.empty() || d->lines.size() == static_cast<size_t>(d->line_count)),
      "display line cache: a wanted and a shown line per row");
  return !d->lines.empty() && row >= 0 && row < d->line_count;
}

// A changed row: its wanted line fits the cells the layout gave it.
void widen(TextDisplay* d, int32_t row) {
  ZVX_ASSERT(d->lines[static_cast<size_t>(row)].length <= d->line_capacity,
             "display line cache: a line within its capacity");
  d->dirty_first = std::min(d->dirty_first, row);
  d->dirty_last = std::max(d->dirty_last, row);
}

void slot_colours(const TextDisplay* d, uint16_t attr, uint32_t* fg, uint32_t* bg) {
  if (const ColourSlot* s = colour_slot(*d->ds, attr)) {
    *fg = s->fg;
    *bg = s->bg;
  } else {
    *fg = 0;
    *bg = 0xffffff;
  }
}

int32_t cells_width(const TextDisplay* d, const uint8_t* chars, int32_t count) {
  if (count <= 0) return 0;
  if (d->fixed_pitch) return count * d->char_width;
  int32_t w = 0;
  for (int32_t i = 0; i < count; ++i) w += static_cast<int32_t>(d->char_widths[chars[i]]);
  return w;
}

// With item boxes the rows stop short of the box's right edge, so that
// drawing or erasing a box never touches a row's text.
int32_t right_limit(const TextDisplay* d) {
  return d->area_width + disp_border_inset(d->border_style) - (d->frame_box ? d->frame_width : 0);
}
int32_t row_top(const TextDisplay* d, int32_t r) { return d->text_top + r * d->line_height; }
// The band a row's text and background fill.
int32_t band_top(const TextDisplay* d, int32_t r) { return row_top(d, r) + d->frame_box; }
// Inside a border the partly shown last row stops at the border's bottom
// edge; without one it may run on below the window.
int32_t bottom_limit(const TextDisplay* d) {
  return d->border_style ? d->area_height + disp_border_inset(d->border_style) : INT32_MAX;
}

constexpr uint8_t kTab = 9;
constexpr uint32_t kGridColour = 0x000000;

// What a layout makes room for: 1 tab stops, 3 tab stops with grid lines.
uint8_t tab_layout(const TextDisplay* d) {
  if (!d->tab_stops) return 0;
  return d->tab_option & 1 ? 1 : 3;
}

// A byte the font has no glyph for shows as '?'.
uint8_t plain_glyph(const TextDisplay* d, int b) {
  return d->char_widths[b] || d->fixed_pitch ? static_cast<uint8_t>(b) : uint8_t{'?'};
}

// Tab-stop mode: the whole line in the colours of its default attribute,
// one column per tab-separated piece; column k is tab_stops[k] wide and the
// last one reaches the right limit. Grid lines take the pixel between two
// columns and the one below the band, which the layout added to the row.
void draw_tab_row(TextDisplay* d, int32_t r) {
  const DisplayLine& w = d->lines[static_cast<size_t>(r)];
  DrawSurface* ps = d->surface;
  const int32_t top = band_top(d, r);
  const int32_t bottom = std::min(top + d->base_line_height, bottom_limit(d));
  const int32_t y = row_top(d, r) + d->text_top_offset;
  const int32_t limit = right_limit(d);
  const bool grid = !(d->tab_option & 1);
  uint32_t fg, bg;
  slot_colours(d, w.default_attr, &fg, &bg);
  int32_t x = w.start_x;
  int32_t i = 0;
  for (int32_t k = 0; x < limit; ++k) {
    int32_t j = i;
    while (j < w.length && w.chars[j] != kTab) ++j;
    const bool last = j >= w.length;
    const int32_t right = last ? limit : x + (k < kDispTabStops ? d->tab_stops[static_cast<size_t>(k)] : 0);
    const int32_t left = std::max(x, d->text_left);
    const int32_t clip = std::min(right, limit);
    if (left < clip)
      ps->draw_text(x, y, std::string_view(reinterpret_cast<const char*>(w.chars + i), static_cast<size_t>(j - i)), fg,
                    bg, left, top, clip, bottom, true);
    if (last) break;
    if (grid && right >= d->text_left && right < limit)
      ps->line(right, top, right, std::min(top + d->base_line_height + 1, bottom_limit(d)) - 1, kGridColour);
    x = right + (grid ? 1 : 0);
    i = j + 1;
  }
  const int32_t band_bottom = top + d->base_line_height + (d->frame_width ? 1 : 0) - (d->frame_box ? 1 : 0);
  if (grid && d->line_height > d->base_line_height && d->text_left < limit && band_bottom < bottom_limit(d))
    ps->line(d->text_left, band_bottom, limit - 1, band_bottom, kGridColour);
  // A frame on the next row is drawn over this row's bottom: that row is
  // drawn again with it.
  if (grid && r + 1 < d->line_count && d->lines[static_cast<size_t>(r + 1)].state) {
    DisplayLine& next = d->shown[static_cast<size_t>(r + 1)];
    next.start_x = kForceRedraw;
    next.state = 0;
    d->dirty_last = std::max(d->dirty_last, r + 1);
  }
}

// The line's picture, once per drawn row, at its origin less its shift.
void draw_line_picture(TextDisplay* d, int32_t r) {
  const DisplayLine& w = d->lines[static_cast<size_t>(r)];
  DisplayLine& s = d->shown[static_cast<size_t>(r)];
  if (w.picture && d->picture_width > 0 && d->picture_height > 0)
    d->surface->draw_picture(w.picture, w.origin_x - w.picture_shift, row_top(d, r) + d->picture_top, d->picture_width,
                             d->picture_height);
  s.picture = w.picture;
  s.origin_x = w.origin_x;
  s.picture_shift = w.picture_shift;
}

// Copies cells start .. end-1 of wanted row r into the shown line.
void copy_shown(TextDisplay* d, int32_t r, int32_t start, int32_t end) {
  if (end <= start) return;
  const DisplayLine& w = d->lines[static_cast<size_t>(r)];
  DisplayLine& s = d->shown[static_cast<size_t>(r)];
  std::memcpy(s.chars + start, w.chars + start, static_cast<size_t>(end - start));
  std::memcpy(s.attrs + start, w.attrs + start, static_cast<size_t>(end - start) * sizeof(uint16_t));
}

// The end of a final run: the strip left of the line's start in its
// default background, and the shown line takes the wanted one's measures.
void settle_row(TextDisplay* d, int32_t r, uint32_t bg) {
  const DisplayLine& w = d->lines[static_cast<size_t>(r)];
  DisplayLine& s = d->shown[static_cast<size_t>(r)];
  const int32_t top = band_top(d, r);
  if (w.start_x > d->text_left)
    d->surface->fill_rect(d->text_left, top, w.start_x, std::min(top + d->base_line_height, bottom_limit(d)), bg);
  if (w.picture) draw_line_picture(d, r);
  s.length = w.length;
  s.start_x = w.start_x;
  s.default_attr = w.default_attr;
  s.picture = w.picture;
  s.origin_x = w.origin_x;
  s.picture_shift = w.picture_shift;
}

// Draws cells start .. start+count-1 of wanted row r and copies them into the
// shown line; final also clears the rest of the row and settles the line.
// With tab stops every column depends on the tabs before it: the row is
// always drawn whole.
void draw_run(TextDisplay* d, int32_t r, int32_t start, int32_t count, bool final) {
  DisplayLine& w = d->lines[static_cast<size_t>(r)];
  uint32_t fg, bg;
  if (d->tab_stops) {
    draw_tab_row(d, r);
    copy_shown(d, r, 0, w.length);
    slot_colours(d, w.default_attr, &fg, &bg);
    return settle_row(d, r, bg);
  }
  DrawSurface* ps = d->surface;
  const int32_t top = band_top(d, r);
  const int32_t bottom = std::min(top + d->base_line_height, bottom_limit(d));
  const int32_t y = row_top(d, r) + d->text_top_offset;
  const int32_t limit = right_limit(d);
  const bool opaque = d->line_height != d->font_height;
  int32_t x = w.start_x + cells_width(d, w.chars, start);
  int32_t i = start;
  const int32_t end = std::min(start + count, w.length);
  while (i < end) {
    int32_t j = i + 1;
    while (j < end && w.attrs[j] == w.attrs[i]) ++j;
    slot_colours(d, w.attrs[i], &fg, &bg);
    const int32_t width = cells_width(d, w.chars + i, j - i);
    const int32_t left = std::max(x, d->text_left);
    const int32_t right = std::clamp(x + width, d->text_left, limit);
    if (left < right)
      ps->draw_text(x, y, std::string_view(reinterpret_cast<const char*>(w.chars + i), static_cast<size_t>(j - i)), fg,
                    bg, left, top, right, bottom, opaque);
    x += width;
    i = j;
  }
  copy_shown(d, r, start, end);
  if (!final) return;
  slot_colours(d, w.default_attr, &fg, &bg);
  const int32_t text_end = std::max(w.start_x + cells_width(d, w.chars, w.length), d->text_left);
  if (text_end < limit) ps->fill_rect(text_end, top, limit, bottom, bg);
  settle_row(d, r, bg);
}

bool same_cells(const DisplayLine& a, const DisplayLine& b) {
  return a.length == b.length && std::memcmp(a.chars, b.chars, static_cast<size_t>(a.length)) == 0 &&
         std::memcmp(a.attrs, b.attrs, static_cast<size_t>(a.length) * sizeof(uint16_t)) == 0;
}

void update_row(TextDisplay* d, int32_t r) {
  DisplayLine& w = d->lines[static_cast<size_t>(r)];
  DisplayLine& s = d->shown[static_cast<size_t>(r)];
  if (s.start_x != w.start_x || s.picture != w.picture || s.origin_x != w.origin_x ||
      s.picture_shift != w.picture_shift)
    return draw_run(d, r, 0, w.length, true);
  if (d->whole_lines || d->guide_column || d->tab_stops || (w.state && d->frame_width && !d->frame_box)) {
    if (same_cells(w, s) && w.default_attr == s.default_attr && d->hscroll == d->shown_hscroll) return;
    return draw_run(d, r, 0, w.length, true);
  }
  if (same_cells(w, s)) {
    if (w.default_attr != s.default_attr) draw_run(d, r, 0, 0, true);
    return;
  }
  const int32_t n = std::min(w.length, s.length);
  int32_t run_first = -1, run_last = -1;
  for (int32_t c = 0; c < n; ++c) {
    if (w.chars[c] != s.chars[c]) {
      if (run_first >= 0) draw_run(d, r, run_first, run_last - run_first + 1, false);
      return draw_run(d, r, c, w.length - c, true);
    }
    if (w.attrs[c] != s.attrs[c]) {
      if (run_first < 0) run_first = c;
      run_last = c;
    }
  }
  bool run_final = false;
  if (run_first >= 0) {
    run_final = s.length > w.length;
    draw_run(d, r, run_first, run_last - run_first + 1, run_final);
  }
  if (w.length > s.length) {
    draw_run(d, r, s.length, w.length - s.length, true);
  } else if (run_first < 0 || (!run_final && w.default_attr != s.default_attr)) {
    draw_run(d, r, 0, 0, true);
  } else if (!run_final) {
    s.length = w.length;
  }
}

}  // namespace

int32_t disp_border_inset(int style) {
  switch (style) {
    case 2:
      return 1;
    case 4:
    case 8:
      return 2;
    case 16:
      return 5;
    case 32:
      return 3;
    default:
      return 0;
  }
}

DispRect disp_inner_rect(int32_t width, int32_t height, int style) {
  const int32_t inset = disp_border_inset(style);
  DispRect r{inset, inset, width - inset, height - inset};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

void disp_draw_border(DrawSurface* ps, int32_t width, int32_t height, int style, bool focused) {
  if (!ps || width <= 0 || height <= 0) return;
  // A two-pixel bevel: top and left edges in the first colour, bottom and
  // right inside them in the second; each colour has its grey level for
  // monochrome screens. raised: system colour 2 at 75 first, else colour 3
  // at 25 first.
  auto bevel = [&](int32_t in, bool raised) {
    const int32_t l = in, t = in, r = width - in, b = height - in;
    if (r - l < 4 || b - t < 4) return;
    const uint32_t light = ps->sys_colour(2), dark = ps->sys_colour(3);
    ps->set_grey(raised ? 75 : 25);
    for (int32_t i = 0; i < 2; ++i) {
      ps->line(l + i, t + i, r - 1 - i, t + i, raised ? light : dark);
      ps->line(l + i, t + i, l + i, b - 1 - i, raised ? light : dark);
    }
    ps->set_grey(raised ? 25 : 75);
    for (int32_t i = 0; i < 2; ++i) {
      ps->line(l + 1 + i, b - 1 - i, r - 1 - i, b - 1 - i, raised ? dark : light);
      ps->line(r - 1 - i, t + 1 + i, r - 1 - i, b - 1 - i, raised ? dark : light);
    }
    ps->set_grey(100);
  };
  auto three_frames = [&] {
    const uint32_t face = ps->sys_colour(1);
    for (int32_t i = 0; i < 3; ++i) ps->frame_rect(i, i, width - i, height - i, i == 0 && focused ? 0x000000 : face);
  };
  switch (style) {
    case 2:
      ps->frame_rect(0, 0, width, height, ps->sys_colour(2));
      break;
    case 4:
      bevel(0, true);
      break;
    case 8:
      bevel(0, false);
      break;
    case 16:
      three_frames();
      bevel(3, true);
      break;
    case 32:
      three_frames();
      break;
    default:
      break;
  }
}

DispRect disp_picture_frame_source(int32_t pw, int32_t ph, int32_t source, int32_t source_y, int32_t sw, int32_t sh,
                                   int32_t frames) {
  frames = std::max(frames, 1);
  const int32_t fw = pw / frames;
  int32_t left = source;
  if (source < 0) left = std::clamp(-source, 0, frames - 1) * fw;
  left = std::clamp(left, 0, std::max(pw, 0));
  const int32_t top = std::clamp(source_y, 0, std::max(ph, 0));
  const int32_t w = std::min(sw > 0 ? sw : fw, pw - left);
  const int32_t h = std::min(sh > 0 ? sh : ph - top, ph - top);
  if (w <= 0 || h <= 0) return {left, top, left, top};
  return {left, top, left + w, top + h};
}

namespace {

// Row measures of a layout, before the grid is made.
struct RowMeasures {
  SurfaceMetrics m;
  int32_t line_height, picture_width, picture_height, text_indent;
  bool masked;
  bool item_frames;
  int32_t left_margin;
};

// Steps shared by the layout and the control height: options, picture,
// font (with the fallback font for one too small to show), scaling.
RowMeasures measure_rows(DrawSurface* surface, int32_t left_margin, const DispLayoutOptions& o, bool fallback) {
  RowMeasures rm{};
  rm.m = surface->metrics();
  const int32_t tx = std::max(rm.m.twips_x, 1), ty = std::max(rm.m.twips_y, 1);
  rm.item_frames = o.item_frames || o.list_mode;
  int32_t indent_tw = std::max(o.indent_twips, 0), gap_tw = std::max(o.line_gap_twips, 0);
  if (o.list_mode && indent_tw == 0) {
    indent_tw = left_margin * tx;
    left_margin = 0;
  }
  if (indent_tw) left_margin = 0;
  int32_t indent = indent_tw / tx, gap = gap_tw / ty;
  rm.masked = true;
  if (o.picture) {
    rm.text_indent = indent ? indent : left_margin;
    if (surface->picture_size(o.picture, &rm.picture_width, &rm.picture_height, &rm.masked) && !rm.masked)
      rm.picture_width /= 2;
  }
  if (o.picture && o.design_height >= 1) {
    // Pictures and spacing grow with the font: its size in points against
    // the size they were designed for.
    const int32_t h = rm.m.height;
    const int32_t points = std::max((h - h / 7) * ty / 20, 1);
    rm.picture_height = rm.picture_height * points / o.design_height;
    rm.picture_width = rm.picture_width * points / o.design_height;
    rm.text_indent = rm.text_indent * points / o.design_height;
    gap = gap * points / o.design_height;
  }
  rm.line_height = rm.m.height + gap;
  if (rm.line_height < 2 || rm.m.avg_width < 2) {
    // Only a layout may change the font: a measure reads it once more.
    if (!fallback || surface->use_fallback_font()) {
      rm.m = surface->metrics();
      rm.line_height = rm.m.height + gap;
    }
  }
  if (o.picture) rm.line_height = std::max(rm.line_height, rm.picture_height + 2);
  rm.left_margin = left_margin;
  return rm;
}

}  // namespace

int disp_layout(DisplayState& ds, TextDisplay* d, DrawSurface* surface, int32_t left_margin, int32_t top_margin,
                int border_style, const DispLayoutOptions& options) {
  if (!surface) return 1;
  d->ds = &ds;
  d->surface = surface;
  const RowMeasures rm = measure_rows(surface, left_margin, options, true);
  const SurfaceMetrics& m = rm.m;
  left_margin = rm.left_margin;
  surface->char_widths(d->char_widths);
  d->twips_x = std::max(m.twips_x, 1);
  d->twips_y = std::max(m.twips_y, 1);
  d->picture_width = d->picture_natural_width = rm.picture_width;
  d->picture_height = rm.picture_height;
  d->picture_masked = rm.masked;
  d->text_indent = rm.text_indent;
  d->font_height = std::max(m.height, 2);
  d->char_width = std::max(m.avg_width, 2);
  d->line_height = std::max(rm.line_height, 2);
  d->text_top_offset = std::max((d->line_height - d->font_height) / 2, 0);
  d->picture_top = (d->line_height - d->picture_height) / 2;
  d->base_line_height = d->line_height;
  d->laid_tabs = tab_layout(d);
  d->frame_width = d->frame_box = 0;
  if (d->laid_tabs == 3) {
    if (rm.item_frames) {
      d->line_height = d->base_line_height + 3;
      d->frame_width = d->frame_box = 3;
    } else {
      ++d->line_height;  // the grid line below each row
    }
  } else if (rm.item_frames) {
    d->frame_width = options.list_mode ? 3 : 1;
    if (options.list_mode) {
      d->frame_box = 3;
      d->line_height += 3;
    }
  }
  if (d->frame_box) {
    d->text_top_offset += 3;
    d->picture_top += 3;
  }
  d->fixed_pitch = m.fixed_pitch ? 1 : 0;
  d->whole_lines = m.overhang_italic ? 1 : 0;
  d->border_style = static_cast<uint8_t>(border_style);
  const DispRect inner = disp_inner_rect(surface->client_width(), surface->client_height(), border_style);
  d->area_width = inner.right - inner.left;
  d->area_height = inner.bottom - inner.top;
  d->text_top = top_margin + inner.top;
  d->text_left = left_margin + inner.left + (d->frame_width > 1 ? d->frame_width : 0);
  d->rows = (inner.bottom - d->text_top - (d->frame_width > 1 ? d->frame_width : 0)) / d->line_height;
  if (options.max_rows) d->rows = std::min(d->rows, options.max_rows - 1);
  d->rows = options.max_rows == 1 ? 0 : std::max(d->rows, 1);
  d->columns = std::max((inner.right - d->text_left) / d->char_width, 2);
  if (d->fixed_pitch) {
    d->line_capacity = d->area_width / d->char_width + 1;
  } else {
    int32_t w = std::max<int32_t>(
        1, static_cast<int32_t>(
               std::min({d->char_widths[uint8_t{':'}], d->char_widths[uint8_t{'i'}], d->char_widths[uint8_t{'l'}]})));
    d->line_capacity = d->area_width / w * 2 + 2;
  }
  if (d->tab_stops) d->line_capacity *= 2;  // a column cuts its text: more of it may be held than shows
  d->line_capacity = std::max(d->line_capacity, 2);
  d->line_count = d->rows + 1;
  const size_t cap = static_cast<size_t>(d->line_capacity);
  const size_t per_line = cap * 2 + ((cap + 1) & ~size_t{1});  // attributes first, kept 2-byte aligned
  d->cells.assign(per_line * static_cast<size_t>(d->line_count) * 2, 0);
  d->lines.assign(static_cast<size_t>(d->line_count), DisplayLine{});
  d->shown.assign(static_cast<size_t>(d->line_count), DisplayLine{});
  uint8_t* p = d->cells.data();
  for (auto* arr : {&d->lines, &d->shown}) {
    for (auto& l : *arr) {
      l.attrs = reinterpret_cast<uint16_t*>(p);
      l.chars = p + cap * 2;
      p += per_line;
    }
  }
  for (auto& s : d->shown) s.start_x = kForceRedraw;
  for (int b = 0; b < 256; ++b) d->glyphs[b] = plain_glyph(d, b);
  if (d->tab_stops) d->glyphs[kTab] = kTab;  // the column separator stays
  d->dirty_first = 0;
  d->dirty_last = d->line_count - 1;
  d->frame_row = d->drawn_frame_row = -1;
  return 0;
}

int32_t disp_control_height(TextDisplay* d, DrawSurface* surface, const DispLayoutOptions& options) {
  if (!surface) return 0;
  const RowMeasures rm = measure_rows(surface, 0, options, false);
  int32_t h = rm.line_height;
  const bool grid = d && d->tab_stops && !(d->tab_option & 1);
  if (grid) {
    h += 1;
    if (rm.item_frames || options.list_mode) h += 2;
  } else if (options.list_mode) {
    h += 3;
  }
  return h;
}

void disp_destroy(TextDisplay* d) {
  disp_caret_hide(d);
  d->lines.clear();
  d->shown.clear();
  d->cells.clear();
  d->tab_stops.reset();
  d->surface = nullptr;
}

void disp_begin_line(TextDisplay* d, int32_t row, int32_t start_x, int32_t state) {
  if (!valid_row(d, row)) return;
  DisplayLine& l = d->lines[static_cast<size_t>(row)];
  l.length = 0;
  l.start_x = start_x;
  l.state = state;
  widen(d, row);
}

void disp_set_line_attr(TextDisplay* d, int32_t row, uint16_t attr) {
  if (!valid_row(d, row)) return;
  d->lines[static_cast<size_t>(row)].default_attr = attr;
  widen(d, row);
}

void disp_put_text(TextDisplay* d, int32_t row, const char* text, int32_t count, uint16_t attr) {
  if (!valid_row(d, row) || count == 0) return;
  DisplayLine& l = d->lines[static_cast<size_t>(row)];
  const bool repeat = count < 0;
  int32_t n = std::min(repeat ? -count : count, d->line_capacity - l.length);
  for (int32_t i = 0; i < n; ++i) {
    l.chars[l.length + i] = d->glyphs[static_cast<uint8_t>(text[repeat ? 0 : i])];
    l.attrs[l.length + i] = attr;
  }
  l.length += std::max(n, 0);
  widen(d, row);
}

void disp_put_cells(TextDisplay* d, int32_t row, const char* text, int32_t count, const uint16_t* attrs) {
  if (!valid_row(d, row) || count <= 0) return;
  DisplayLine& l = d->lines[static_cast<size_t>(row)];
  const int32_t n = std::min(count, d->line_capacity - l.length);
  // Through locals: a byte stored through the line's pointer may alias
  // them, and reloading them for every cell costs a row's build dearly.
  uint8_t* const chars = l.chars + l.length;
  uint16_t* const cell_attrs = l.attrs + l.length;
  const uint8_t* const glyphs = d->glyphs;
  for (int32_t i = 0; i < n; ++i) chars[i] = glyphs[static_cast<uint8_t>(text[i])];
  if (n > 0) std::memmove(cell_attrs, attrs, static_cast<size_t>(n) * sizeof *attrs);
  l.length += std::max(n, 0);
  widen(d, row);
}

void disp_set_cell_attr(TextDisplay* d, int32_t column, int32_t row, uint16_t attr) {
  if (!valid_row(d, row) || column < 0 || column >= d->line_capacity) return;
  DisplayLine& l = d->lines[static_cast<size_t>(row)];
  while (l.length <= column) {
    l.chars[l.length] = ' ';
    l.attrs[l.length++] = l.default_attr;
  }
  l.attrs[column] = attr;
  widen(d, row);
}

namespace {

// An item box's outline, `width` pixels wide inside [row top, next row's
// top + width), across the text area, in the window background: erases it.
void erase_frame_box(TextDisplay* d, int32_t r) {
  const int32_t inset = disp_border_inset(d->border_style);
  const int32_t top = row_top(d, r), bottom = std::min(top + d->line_height + d->frame_width, bottom_limit(d));
  const uint32_t paper = d->surface->sys_colour(4);
  for (int32_t i = 0; i < d->frame_width; ++i)
    d->surface->frame_rect(inset + i, top + i, inset + d->area_width - i, bottom - i, paper);
}

// The wanted line's band left of its text (left of its picture when it has
// one) in the background of colour slot 1.
void erase_row_margin(TextDisplay* d, int32_t r) {
  const DisplayLine& w = d->lines[static_cast<size_t>(r)];
  const int32_t right = w.picture ? w.origin_x + w.picture_shift : d->text_left;
  const int32_t top = band_top(d, r);
  uint32_t fg, bg;
  colour_slot_get(*d->ds, 1, &fg, &bg);
  d->surface->fill_rect(0, top, right, std::min(top + d->base_line_height, bottom_limit(d)), bg);
}

// Item frames before a row is compared: the row that carries the frame, the
// frame that left a row erased, and the rows that must be drawn again.
// True when something of a frame changed.
bool track_frame(TextDisplay* d, int32_t r) {
  DisplayLine& w = d->lines[static_cast<size_t>(r)];
  DisplayLine& s = d->shown[static_cast<size_t>(r)];
  const bool grid = d->tab_stops && !(d->tab_option & 1);
  bool changed = false;
  if (w.state) {
    d->drawn_frame_row = r;
    if (w.state != s.state) {
      changed = true;
      if (!d->frame_box) s.start_x = -1;
    }
  } else {
    if (grid && r + 1 < d->line_count && d->lines[static_cast<size_t>(r + 1)].state == 0 &&
        d->shown[static_cast<size_t>(r + 1)].state != 0) {
      s.start_x = -1;
      erase_frame_box(d, r + 1);
      d->shown[static_cast<size_t>(r + 1)].state = 0;
      d->shown[static_cast<size_t>(r + 1)].start_x = -1;
    }
    if (s.state != 0) {
      changed = true;
      // A row painted over (-2) has no frame left to erase.
      if (!d->frame_box) {
        s.start_x = -1;
        if (s.state != -2) erase_row_margin(d, r);
      } else {
        // The box lies outside the row's text band (its margins and the
        // rows' top strips): erasing it needs no row drawn again, except
        // the grid line below the row, which the box covered.
        if (s.state != -2) erase_frame_box(d, r);
        if (grid) s.start_x = -1;
      }
    }
  }
  s.state = w.state;
  return changed;
}

}  // namespace

void disp_update(TextDisplay* d, int32_t line_count) {
  if (d->lines.empty() || !d->surface) return;
  const int32_t last = std::min(line_count, d->line_count) - 1;
  d->dirty_last = std::min(d->dirty_last, last);
  d->dirty_first = std::max(d->dirty_first, 0);
  if (d->dirty_first > d->dirty_last) return;
  const bool caret = d->caret_shown && !d->caret_defer;
  if (caret) d->surface->caret_hide();
  d->drawn_frame_row = -1;
  bool frame_changed = false, state_drawn = false;
  const int32_t first = d->dirty_first;
  for (int32_t r = first; r <= std::min(d->dirty_last, last); ++r) {
    if (d->frame_width && track_frame(d, r)) frame_changed = true;
    const int32_t before = d->shown[static_cast<size_t>(r)].start_x;
    update_row(d, r);
    if (d->lines[static_cast<size_t>(r)].state && before != d->shown[static_cast<size_t>(r)].start_x)
      state_drawn = true;
  }
  if (d->guide_column) {
    const DisplayLine& f = d->lines[static_cast<size_t>(first)];
    const int32_t x = d->text_left + d->guide_column * d->char_width - d->hscroll - 1;
    if (x >= f.start_x)
      d->surface->line(x, row_top(d, first), x,
                       std::min(row_top(d, std::min(d->dirty_last, last) + 1), bottom_limit(d)) - 1, 0x808080);
  }
  if (d->frame_width && d->drawn_frame_row >= 0 && (frame_changed || state_drawn) && (d->frame_box || state_drawn))
    disp_draw_item_frame(d, d->drawn_frame_row);
  d->frame_row = d->drawn_frame_row;
  d->shown_hscroll = d->hscroll;
  d->dirty_first = d->line_count;
  d->dirty_last = d->line_count - 1;
  if (caret) d->surface->caret_show();
}

void disp_draw_item_frame(TextDisplay* d, int32_t row) {
  if (d->lines.empty() || !d->surface || row < 0 || row >= d->line_count) return;
  if (d->frame_box) {
    // A black frame with a gap of window background inside it.
    const int32_t inset = disp_border_inset(d->border_style);
    const int32_t top = row_top(d, row), bottom = std::min(top + d->line_height + d->frame_width, bottom_limit(d));
    const int32_t left = inset, right = inset + d->area_width;
    d->surface->frame_rect(left, top, right, bottom, 0x000000);
    const uint32_t paper = d->surface->sys_colour(4);
    for (int32_t i = 1; i <= 2; ++i) d->surface->frame_rect(left + i, top + i, right - i, bottom - i, paper);
  } else {
    erase_row_margin(d, row);
  }
  d->drawn_frame_row = row;
}

void disp_paint_rect(TextDisplay* d, uint16_t slot, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     int32_t rows, bool focused) {
  if (d->lines.empty() || !d->surface || right <= left || bottom <= top) return;
  const bool caret = d->caret_shown && !d->caret_defer;
  if (caret) d->surface->caret_hide();
  const int32_t inset = disp_border_inset(d->border_style);
  const int32_t inner_right = inset + d->area_width, inner_bottom = inset + d->area_height;
  left = std::max(left, inset);
  top = std::max(top, inset);
  right = std::min(right, inner_right);
  bottom = std::min(bottom, inner_bottom);
  uint32_t fg, bg;
  colour_slot_get(*d->ds, slot, &fg, &bg);
  DrawSurface* ps = d->surface;
  if (left < right && top < bottom) {
    const int32_t rows_end = row_top(d, std::clamp(rows, 0, d->line_count));
    if (d->frame_box) {
      ps->fill_rect(left, top, right, bottom, bg);
    } else {
      ps->fill_rect(left, top, std::min(right, d->text_left), bottom, bg);
      ps->fill_rect(left, top, right, std::min(bottom, d->text_top), bg);
    }
    ps->fill_rect(left, std::max(top, rows_end), right, bottom, bg);
    for (int32_t r = 0; r < d->line_count; ++r) {
      const int32_t rt = row_top(d, r);
      if (rt < bottom && rt + d->line_height + d->frame_box > top) {
        DisplayLine& s = d->shown[static_cast<size_t>(r)];
        s.start_x = kForceRedraw;
        s.state = -2;
      }
    }
    // The partly shown last row too: it was forced like the others.
    d->dirty_first = 0;
    d->dirty_last = d->line_count - 1;
  }
  disp_draw_border(ps, ps->client_width(), ps->client_height(), d->border_style, focused);
  if (caret) d->surface->caret_show();
}

void disp_invalidate_rows(TextDisplay* d, int32_t top, int32_t bottom) {
  if (d->lines.empty() || d->line_height <= 0 || bottom <= top) return;
  for (int32_t r = 0; r < d->line_count; ++r) {
    const int32_t rt = d->text_top + r * d->line_height;
    if (rt < bottom && rt + d->line_height > top) {
      d->shown[static_cast<size_t>(r)].start_x = kForceRedraw;
      widen(d, r);
    }
  }
}

int32_t disp_text_width(const TextDisplay* d, const char* text, int32_t count) {
  return cells_width(d, reinterpret_cast<const uint8_t*>(text), count);
}

int32_t disp_text_width_padded(const TextDisplay* d, const char* text, int32_t length, int32_t start, int32_t count) {
  if (count <= 0 || start < 0) return 0;
  if (d->fixed_pitch) return count * d->char_width;
  const int32_t in_text = std::clamp(length - start, 0, count);
  return cells_width(d, reinterpret_cast<const uint8_t*>(text) + start, in_text) +
         (count - in_text) * static_cast<int32_t>(d->char_widths[uint8_t{' '}]);
}

namespace {

// Where a row's visible text starts: the window x of its first visible
// pixel (vis) and how far into the text that pixel lies (skip).
void visible_start(const TextDisplay* d, int32_t row, int32_t scroll, int32_t* vis, int32_t* skip) {
  int32_t begin = 0;
  if (valid_row(d, row)) {
    const DisplayLine& l = d->lines[static_cast<size_t>(row)];
    begin = l.origin_x + d->picture_width + d->text_indent;
  }
  const int32_t lead = scroll < begin ? begin - scroll : 0;
  *skip = scroll < begin ? 0 : scroll - begin;
  *vis = d->text_left + lead;
}

// The column whose cell holds pixel p of a proportional text, by
// bisection; *before the width of the cells before it. A bound that no
// width reaches (blanks of width 0) ends at the text's end.
int32_t bisect_column(const TextDisplay* d, const char* text, int32_t length, int32_t p, int32_t* before) {
  const int32_t cw = std::max(d->char_width, 1);
  int32_t n = std::max(2 * p / cw, 0);
  const int32_t grow = p / cw + 1;
  while (p >= disp_text_width_padded(d, text, length, 0, n)) {
    if (n > length && d->char_widths[uint8_t{' '}] == 0) {
      *before = disp_text_width_padded(d, text, length, 0, length);
      return length;
    }
    n += grow;
  }
  int32_t low = 0;
  for (;;) {
    if (n <= 0) {
      *before = disp_text_width_padded(d, text, length, 0, low);
      return low;
    }
    const int32_t mid = n / 2 + low;
    const int32_t upto = disp_text_width_padded(d, text, length, 0, mid + 1);
    if (p >= upto) {
      low = mid + 1;
      n = (n - 1) / 2;
    } else if (p >= upto - disp_text_width_padded(d, text, length, mid, 1)) {
      *before = upto - disp_text_width_padded(d, text, length, mid, 1);
      return mid;
    } else {
      n = n / 2;
    }
  }
}

}  // namespace

namespace {

int32_t col_from_x(const TextDisplay* d, int32_t row, const char* text, int32_t length, int32_t scroll, int32_t x,
                   int32_t* out_x, int32_t right) {
  int32_t vis, skip;
  visible_start(d, row, scroll, &vis, &skip);
  x = std::clamp(x, vis, std::max(vis, right - 1));
  const int32_t p = x + skip - vis;
  if (d->fixed_pitch) {
    if (out_x) *out_x = vis - skip % d->char_width;
    return p / d->char_width;
  }
  int32_t before = 0;
  const int32_t col = bisect_column(d, text, length, p, &before);
  if (out_x) *out_x = vis - (p - before);
  return col;
}

}  // namespace

int32_t disp_col_from_x_row(const TextDisplay* d, int32_t row, const char* text, int32_t length, int32_t scroll,
                            int32_t x, int32_t* out_x) {
  return col_from_x(d, row, text, length, scroll, x, out_x, d->area_width);
}

int32_t disp_col_from_x(const TextDisplay* d, const char* text, int32_t length, int32_t scroll, int32_t x,
                        int32_t* out_x) {
  return disp_col_from_x_row(d, -1, text, length, scroll, x, out_x);
}

int32_t disp_col_from_x_margin(const TextDisplay* d, int32_t row, const char* text, int32_t length, int32_t offset) {
  return col_from_x(d, row, text, length, 0, d->text_left + offset, nullptr,
                    std::max(d->area_width, d->text_left + offset + 10));
}

int32_t disp_fit_chars(const TextDisplay* d, int32_t row, const char* text, int32_t length, int32_t scroll, int32_t x) {
  int32_t vis, skip;
  visible_start(d, row, scroll, &vis, &skip);
  const int32_t room = x - vis + skip;  // pixels from the text's start
  const int32_t blank = d->fixed_pitch ? d->char_width : static_cast<int32_t>(d->char_widths[uint8_t{' '}]);
  int32_t used = 0, n = 0;
  for (;; ++n) {
    int32_t w = n < length ? (d->fixed_pitch ? d->char_width
                                             : static_cast<int32_t>(d->char_widths[static_cast<uint8_t>(text[n])]))
                           : blank;
    if (w == 0) break;
    if (room - used <= w / 2) break;  // more than half of it must fit
    used += w;
  }
  return n;
}

void disp_set_line_origin(TextDisplay* d, int32_t row, int32_t picture_shift, int32_t picture, int32_t indent_twips) {
  if (!valid_row(d, row)) return;
  DisplayLine& l = d->lines[static_cast<size_t>(row)];
  l.picture = picture;
  l.picture_shift = picture_shift;
  // A display whose picture has no size has no indent to scale either.
  l.origin_x =
      d->picture_natural_width > 0 && d->twips_x > 0
          ? static_cast<int32_t>(int64_t{indent_twips} * d->picture_width / d->twips_x / d->picture_natural_width) +
                d->frame_width
          : d->frame_width;
  widen(d, row);
}

int32_t disp_line_x(const TextDisplay* d, int32_t row) {
  const int32_t origin = valid_row(d, row) ? d->lines[static_cast<size_t>(row)].origin_x : 0;
  return d->text_left + origin + d->picture_width + d->text_indent;
}

void disp_forget_frame_row(TextDisplay* d, int32_t row, int keep) {
  (void)row;
  if (d->lines.empty() || d->frame_row < 0 || keep) return;
  d->shown[static_cast<size_t>(d->frame_row)].state = -1;
  widen(d, d->frame_row);
  d->frame_row = -1;
}

void disp_set_guide_column(TextDisplay* d, int32_t column) {
  d->guide_column = d->fixed_pitch && column >= 1 && column <= 255 ? static_cast<uint8_t>(column) : 0;
}

void disp_set_tab_stop(TextDisplay* d, int32_t n, int32_t width) {
  if (n == -1) {
    d->tab_option = static_cast<uint8_t>(width);
    return;
  }
  if (n < 0 || n >= kDispTabStops) return;
  if (!d->tab_stops) {
    d->tab_stops.reset(new (std::nothrow) uint16_t[kDispTabStops]());
    if (!d->tab_stops) return;
    d->glyphs[kTab] = kTab;
  }
  d->tab_stops[static_cast<size_t>(n)] = static_cast<uint16_t>(std::clamp(width, 0, 0xffff));
}

int32_t disp_get_tab_stop(TextDisplay* d, int32_t n) {
  if (n == -1) return d->tab_option;
  if (n == -2) {
    d->tab_stops.reset();
    d->glyphs[kTab] = plain_glyph(d, kTab);
    return 0;
  }
  if (n < 0 || n >= kDispTabStops || !d->tab_stops) return 0;
  return d->tab_stops[static_cast<size_t>(n)];
}

bool disp_needs_layout(const TextDisplay* d) { return !d->lines.empty() && tab_layout(d) != d->laid_tabs; }

void disp_caret_create(TextDisplay* d, int32_t width, int shape_flag) {
  if (d->lines.empty() || !d->surface || !d->surface->has_focus()) return;
  if (d->caret_shown) {
    d->surface->caret_hide();
    d->surface->caret_destroy();
  }
  d->caret_y_offset = 0;
  d->surface->caret_create(width ? width : kDefaultCaretWidth, d->line_height, shape_flag ? 1 : 2);
  d->surface->caret_move(d->caret_x, d->caret_y);
  if (d->caret_defer)
    ++d->caret_defer;
  else
    d->surface->caret_show();
  d->caret_shown = 1;
}

void disp_caret_create_shaped(TextDisplay* d, int32_t top, int32_t bottom, int shape_flag) {
  if (d->lines.empty() || !d->surface || !d->surface->has_focus()) return;
  if (d->caret_shown) {
    d->surface->caret_hide();
    d->surface->caret_destroy();
  }
  const int32_t h = d->line_height;
  int32_t height = (bottom - top + 1) * h / 1000;
  if (height < 1 || height > h) height = h;
  d->caret_y_offset = std::clamp(top * h / 1000, 0, h - height);
  d->surface->caret_create(d->char_width > 0 ? d->char_width : kDefaultCaretWidth, height, shape_flag ? 1 : 2);
  d->surface->caret_move(d->caret_x, d->caret_y + d->caret_y_offset);
  if (d->caret_defer)
    ++d->caret_defer;
  else
    d->surface->caret_show();
  d->caret_shown = 1;
}

void disp_caret_move(TextDisplay* d, int32_t x, int32_t y) {
  if (d->lines.empty() || !d->surface || y < 0) return;
  d->surface->caret_move(x, y + d->caret_y_offset);
  d->caret_x = x;
  d->caret_y = y;
}

void disp_caret_hide(TextDisplay* d) {
  if (!d->caret_shown || !d->surface) return;
  d->surface->caret_hide();
  d->surface->caret_destroy();
  d->caret_shown = 0;
}

void disp_caret_defer_begin(TextDisplay* d) { d->caret_defer = 1; }

void disp_caret_defer_end(TextDisplay* d) {
  if (d->caret_defer > 1 && d->caret_shown && d->surface) d->surface->caret_show();
  d->caret_defer = 0;
}
