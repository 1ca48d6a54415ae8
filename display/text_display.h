// The text display layer: a grid of character cells per window, as the owner
// wants it shown and as it was last drawn. The owner rebuilds the wanted
// lines of the rows that changed and calls disp_update, which compares each
// dirty row with what is on the screen and draws only the differing runs,
// each in the colours of its cells' colour slots.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "display/drawing.h"

struct DisplayState;

inline constexpr int32_t kForceRedraw = 0x7fffffff;  // a shown start_x that matches no wanted line
inline constexpr int32_t kDispTabStops = 200;

struct DisplayLine {
  int32_t length = 0;
  int32_t start_x = 0;
  uint16_t default_attr = 1;
  uint8_t* chars = nullptr;
  uint16_t* attrs = nullptr;
  int32_t state = 0;          // item state: non-zero = the row carries the item frame
  int32_t picture = 0;        // names-table index of the picture at the line's start, 0 none
  int32_t origin_x = 0;       // the line's indent in pixels, from the border
  int32_t picture_shift = 0;  // how far left of origin_x the picture is drawn
};

// What a list control asks of its display's layout besides the margins.
struct DispLayoutOptions {
  int32_t picture = 0;         // names-table index of the lines' picture, 0 none
  int32_t design_height = 0;   // points at which picture, indent and gap have their size; below 1 no scaling
  int32_t indent_twips = 0;    // between a line's picture and its text; 0 the left margin
  int32_t line_gap_twips = 0;  // added to every row
  bool list_mode = false;      // a list: item frames drawn as boxes round the chosen row
  int32_t max_rows = 0;        // 0 no limit; 1 a one-row control
  bool item_frames = false;
};

struct TextDisplay {
  std::vector<DisplayLine> lines;  // wanted
  std::vector<DisplayLine> shown;  // last drawn
  std::vector<uint8_t> cells;      // the character and attribute storage of both arrays
  int32_t dirty_first = 0, dirty_last = -1;
  int32_t line_count = 0;  // rows + 1: the last row is partly visible
  int32_t rows = 0;
  int32_t columns = 0;
  int32_t area_width = 0, area_height = 0;
  int32_t font_height = 0;
  int32_t line_height = 0;
  int32_t base_line_height = 0;  // the band text fills: line_height less the grid line
  int32_t char_width = 0;
  uint32_t char_widths[256] = {};
  int32_t caret_x = 0, caret_y = 0, caret_y_offset = 0;
  int32_t text_left = 0, text_top = 0;
  int32_t line_capacity = 0;
  int32_t text_top_offset = 0;
  int32_t drawn_frame_row = -1;  // where this update drew the item frame
  int32_t frame_row = -1;        // the row that carries the item frame on the screen
  int32_t picture_height = 0, picture_width = 0, picture_top = 0, picture_natural_width = 0;
  int32_t text_indent = 0;  // pixels between a line's picture and its text
  int32_t frame_width = 0;  // 0 no item frames, 1 or 3 the frame's pen width
  int32_t frame_box = 0;    // 3: frames are boxes round the row, three pixels above the text
  int32_t twips_x = 15, twips_y = 15;
  bool picture_masked = true;
  uint8_t caret_shown = 0;
  uint8_t fixed_pitch = 1;
  uint8_t whole_lines = 0;
  uint8_t caret_defer = 0;
  uint8_t guide_column = 0;
  uint8_t border_style = 0;
  int32_t hscroll = 0, shown_hscroll = 0;
  // Column widths in pixels: a line is drawn as columns split at its tab
  // characters. Null: no tab stops.
  std::unique_ptr<uint16_t[]> tab_stops;
  uint8_t tab_option = 0;  // bit 0: no grid lines between the columns
  uint8_t laid_tabs = 0;   // what the last layout made room for (see disp_needs_layout)
  uint8_t glyphs[256] = {};
  DrawSurface* surface = nullptr;
  DisplayState* ds = nullptr;  // whose colour slots the attributes name (the last layout's)
};

// Lays the grid out on a surface (after a resize or a font change); every
// row is drawn by the next update, in the colour slots of ds. 0, or 1 when
// the surface is missing.
int disp_layout(DisplayState& ds, TextDisplay* d, DrawSurface* surface, int32_t left_margin, int32_t top_margin,
                int border_style, const DispLayoutOptions& options = {});
// The height in pixels one row of a control needs with these options.
int32_t disp_control_height(TextDisplay* d, DrawSurface* surface, const DispLayoutOptions& options);
void disp_destroy(TextDisplay* d);

// ---- building the wanted lines (rows outside 0..line_count-1 are ignored) ----
void disp_begin_line(TextDisplay* d, int32_t row, int32_t start_x, int32_t state);
void disp_set_line_attr(TextDisplay* d, int32_t row, uint16_t attr);
// A negative count repeats the first character -count times; cut at line_capacity.
void disp_put_text(TextDisplay* d, int32_t row, const char* text, int32_t count, uint16_t attr);
void disp_put_cells(TextDisplay* d, int32_t row, const char* text, int32_t count, const uint16_t* attrs);
// Pads with blanks in the default attribute up to the column first.
void disp_set_cell_attr(TextDisplay* d, int32_t column, int32_t row, uint16_t attr);
// The line's picture, how far left of its origin the picture is drawn, and
// its indent (twips, scaled like the picture).
void disp_set_line_origin(TextDisplay* d, int32_t row, int32_t picture_shift, int32_t picture, int32_t indent_twips);
// Window x of the line's text.
int32_t disp_line_x(const TextDisplay* d, int32_t row);
// With keep 0, the row carrying the item frame is drawn again by the next
// update (without its frame unless it still carries it).
void disp_forget_frame_row(TextDisplay* d, int32_t row, int keep);

// The comparison update.
void disp_update(TextDisplay* d, int32_t line_count);
// Forces the rows that meet a pixel band to be drawn again.
void disp_invalidate_rows(TextDisplay* d, int32_t top, int32_t bottom);
// Repaints an exposed rectangle: the parts no row covers in the slot's
// background, the border; the rows it meets are drawn by the next update.
void disp_paint_rect(TextDisplay* d, uint16_t slot, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     int32_t rows, bool focused);
// The box round the item-frame row.
void disp_draw_item_frame(TextDisplay* d, int32_t row);

// ---- measuring ----
int32_t disp_text_width(const TextDisplay* d, const char* text, int32_t count);
// Column under window x for a line scrolled by `scroll` pixels; *out_x the x
// at which that column's cell starts.
int32_t disp_col_from_x(const TextDisplay* d, const char* text, int32_t length, int32_t scroll, int32_t x,
                        int32_t* out_x);
// The same on a row whose text starts right of its picture and indent.
int32_t disp_col_from_x_row(const TextDisplay* d, int32_t row, const char* text, int32_t length, int32_t scroll,
                            int32_t x, int32_t* out_x);
// Column at offset pixels right of the text area's left edge.
int32_t disp_col_from_x_margin(const TextDisplay* d, int32_t row, const char* text, int32_t length, int32_t offset);
// Width of count cells from column start; cells past the text are blanks.
int32_t disp_text_width_padded(const TextDisplay* d, const char* text, int32_t length, int32_t start, int32_t count);
// How many characters fit left of window x: a character counts when more
// than half of it fits; a character of width 0 ends the count.
int32_t disp_fit_chars(const TextDisplay* d, int32_t row, const char* text, int32_t length, int32_t scroll, int32_t x);
int32_t disp_border_inset(int style);
struct DispRect {
  int32_t left, top, right, bottom;
};
// The client rectangle shrunk by the border's inset; a side never crosses
// its opposite.
DispRect disp_inner_rect(int32_t width, int32_t height, int style);
// Borders: 2 an outline, 4 raised and 8 sunk bevels, 16 three frames and a
// bevel, 32 the three frames (the outermost black when focused).
void disp_draw_border(DrawSurface* ps, int32_t width, int32_t height, int style, bool focused);
void disp_set_guide_column(TextDisplay* d, int32_t column);
// The part of a picture strip of `frames` equal frames side by side that
// one frame shows: source -k is frame k (limited to the strip), a source of
// 0 or more a pixel offset into the strip; source_width / height 0 take
// the frame's width and the rest of the height. Empty when nothing is left.
DispRect disp_picture_frame_source(int32_t picture_width, int32_t picture_height, int32_t source, int32_t source_y,
                                   int32_t source_width, int32_t source_height, int32_t frames);

// ---- tab stops ----
// n -1 sets the option byte; 0..kDispTabStops-1 sets that column's width
// (0..65535 pixels), making the table on first use. Other n are ignored.
void disp_set_tab_stop(TextDisplay* d, int32_t n, int32_t width);
// n -1 gives the option byte, 0..kDispTabStops-1 that column's width (0
// without a table); n -2 drops the table and gives 0.
int32_t disp_get_tab_stop(TextDisplay* d, int32_t n);
// True when tab stops or their grid lines came or went since the last
// layout: the row height and the line capacity follow them only then.
bool disp_needs_layout(const TextDisplay* d);

// ---- caret ----
void disp_caret_create(TextDisplay* d, int32_t width, int shape_flag);
// A caret covering the part of the row from top to bottom, in thousandths
// of the row height, one character wide.
void disp_caret_create_shaped(TextDisplay* d, int32_t top, int32_t bottom, int shape_flag);
void disp_caret_move(TextDisplay* d, int32_t x, int32_t y);
void disp_caret_hide(TextDisplay* d);
// Starts and ends a refresh: caret creations in between show the caret once, at the end.
void disp_caret_defer_begin(TextDisplay* d);
void disp_caret_defer_end(TextDisplay* d);
