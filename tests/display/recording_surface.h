// A drawing surface that records what is drawn: a fixed-pitch font of 8x16
// pixels (or a table of widths), a client area of a given size, and focus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/drawing.h"

namespace disptest {

// One recorded draw_text call with all its arguments; tests take the row of a call as top / 16 and
// its column from x.
struct TextCall {
  int32_t x, y;
  std::string text;
  uint32_t fg, bg;
  int32_t left, top, right, bottom;
  bool opaque;
};

struct LineCall {
  int32_t x0, y0, x1, y1;
  uint32_t colour;
  // The defaulted comparison lets a test compare a recorded line call with an expected one field
  // by field.
  bool operator==(const LineCall&) const = default;
};

class RecordingSurface : public DrawSurface {
 public:
  RecordingSurface(int32_t width, int32_t height) : width_(width), height_(height) {
    // Every character starts 8 pixels wide, matching avg_width; a test may overwrite single
    // entries to model a proportional font.
    for (auto& w : widths) w = 8;
  }
  SurfaceMetrics metrics() override {
    // Once use_fallback_font has succeeded, the metrics are fixed at 18 high and 7 wide, not fixed
    // pitch, whatever font_height and avg_width hold.
    if (fallback_used) return {18, 7, false, false};
    return {font_height, avg_width, fixed, false};
  }
  void char_widths(uint32_t out[256]) override {
    for (int i = 0; i < 256; ++i) out[i] = widths[i];
  }
  void draw_text(int32_t x, int32_t y, std::string_view text, uint32_t fg, uint32_t bg, int32_t left, int32_t top,
                 int32_t right, int32_t bottom, bool opaque) override {
    texts.push_back({x, y, std::string(text), fg, bg, left, top, right, bottom, opaque});
  }
  void fill_rect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) override {
    ++fills;
    fill_calls.push_back({left, top, right, bottom, colour});
  }
  void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) override {
    ++lines;
    line_calls.push_back({x0, y0, x1, y1, colour});
  }
  bool has_focus() override { return focus; }
  void caret_create(int32_t w, int32_t h, int) override {
    ++caret_creates;
    caret_w = w;
    caret_h = h;
  }
  void caret_move(int32_t x, int32_t y) override {
    caret_x = x;
    caret_y = y;
  }
  void caret_show() override { ++caret_shows; }
  void caret_hide() override { ++caret_hides; }
  void caret_destroy() override {}
  int32_t client_width() override { return width_; }
  int32_t client_height() override { return height_; }
  void frame_rect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) override {
    frame_calls.push_back({left, top, right, bottom, colour});
  }
  // Each system colour index maps to 0x100 plus the index, e.g. index 5 gives 0x105, so a test can
  // tell which index was asked for.
  uint32_t sys_colour(int32_t index) override { return 0x100 + static_cast<uint32_t>(index); }
  // The outputs are set first so a picture other than known_picture still returns defined values:
  // 0 by 0, masked.
  bool picture_size(int32_t picture, int32_t* w, int32_t* h, bool* masked) override {
    *w = *h = 0;
    *masked = true;
    if (picture != known_picture) return false;
    *w = picture_w;
    *h = picture_h;
    *masked = picture_masked;
    return true;
  }
  void draw_picture(int32_t picture, int32_t x, int32_t y, int32_t w, int32_t h) override {
    // A picture call is kept as a rectangle, e.g. picture 3 at (10, 20) sized 16 by 16 gives {10,
    // 20, 26, 36, 3}.
    picture_calls.push_back({x, y, x + w, y + h, static_cast<uint32_t>(picture)});
  }
  bool use_fallback_font() override {
    // With fallback_ok false the request is refused and the metrics stay as they were.
    if (!fallback_ok) return false;
    fallback_used = true;
    return true;
  }

  // Recordings and counters are emptied, but the caret's position and size, focus, widths and
  // fallback state are kept.
  void clear() {
    texts.clear();
    fill_calls.clear();
    line_calls.clear();
    frame_calls.clear();
    picture_calls.clear();
    fills = lines = caret_creates = caret_shows = caret_hides = 0;
  }
  // Rows (by y / 16) that got text.
  std::vector<int32_t> rows_drawn() const {
    // Only neighbouring calls on the same row collapse, so tops 32, 32, 48, 32 give rows 2, 3, 2.
    std::vector<int32_t> r;
    for (const auto& t : texts)
      if (r.empty() || r.back() != t.top / 16) r.push_back(t.top / 16);
    return r;
  }

  uint32_t widths[256];
  bool fixed = true;
  bool focus = true;
  std::vector<TextCall> texts;
  struct FillCall {
    int32_t left, top, right, bottom;
    uint32_t colour;  // a picture's index for picture_calls
    bool operator==(const FillCall&) const = default;
  };
  std::vector<FillCall> fill_calls, frame_calls, picture_calls;
  int32_t font_height = 16, avg_width = 8;
  bool fallback_ok = true, fallback_used = false;
  int32_t known_picture = 0, picture_w = 0, picture_h = 0;
  bool picture_masked = true;
  std::vector<LineCall> line_calls;
  int fills = 0, lines = 0, caret_creates = 0, caret_shows = 0, caret_hides = 0;
  // The caret position stays at -1 until caret_move is first called.
  int32_t caret_x = -1, caret_y = -1, caret_w = 0, caret_h = 0;

 private:
  int32_t width_, height_;
};

}  // namespace disptest
