// The windows of the text built-ins in programs without them: one window of
// 25 rows and 80 columns answers every request for a new edit window (unless
// a test gives its own answer), a window's rows are 16 pixels unless it says
// otherwise, a window has the siblings a test gives it, and the focus and the
// clipboard are recorded for a test to read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "text/buffer.h"
#include "text/text_state.h"

struct EditPlacement;

namespace textwintest {

inline constexpr int32_t kRows = 25;
inline constexpr int32_t kCols = 80;
inline constexpr int32_t kLineHeight = 16;

struct FakeTextWindows {
  // When set, answers edit_window_new; null: the one window, made current.
  TextWindow* (*make)(TextState& ts, const EditPlacement& place) = nullptr;
  TextWindow* window = nullptr;  // the one window, made on first use
  // Its handle, kept apart: the record may be freed behind our back (a
  // shutdown of the buffers), so it is never read to ask whether it lives.
  int32_t handle = 0;
  int new_windows = 0;            // edit windows asked for
  TextWindow* focused = nullptr;  // the last window given the focus
  int focus_count = 0;            // times the focus was given
  std::string clip_header;        // the last header put on the clipboard
  std::string clip_text;          // and its text
  // The rings of siblings a test made: the next and the previous window of
  // each, by the window's creation serial (never reused, unlike a record).
  std::map<uint32_t, std::pair<TextWindow*, TextWindow*>> siblings;
};
inline FakeTextWindows windows;

// The one window (made again once its record was freed); null when the
// window table is full. Made by the headless answers (app/text_window.cpp),
// which give it the window object's line height and full editor display.
TextWindow* one_window(TextState& ts);

// Nothing asked or recorded yet, no window made.
inline void install() { windows = FakeTextWindows{}; }

// install(), then the one window becomes current when none is, as the
// editor's first window does at start-up.
inline void start(TextState& ts) {
  install();
  if (!window_current(ts))
    if (TextWindow* w = one_window(ts)) window_set_current(ts, w, 0);
}

}  // namespace textwintest
