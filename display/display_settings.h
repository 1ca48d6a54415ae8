// Settings the display built-ins keep and the rest of the editor reads:
// caret shapes and the screen mode.
#pragma once

#include <cstdint>

struct CaretShapes {
  // (top, bottom) pairs in thousandths of the row height: insert, overwrite,
  // insert past the end of the line, overwrite past the end.
  uint16_t shape[8] = {450, 1000, 750, 1000, 450, 1000, 750, 1000};
  bool vertical_bar = true;
};

struct DisplayModes {
  char screen_mode = 'C';   // 'C' colour, 'M' monochrome
  char row_fill = 0;        // the text of rows below a window's last line; 0 none
  uint8_t caret_style = 1;  // carets of views: shape code 1 when non-zero, else 2
  bool cursor_cell = true;  // the front editor window marks its cursor cell while it lacks the focus
};

// What the display built-ins keep (in the display state,
// display/display_state.h).
struct DisplaySettings {
  CaretShapes shapes;
  DisplayModes modes;
  int32_t refresh_depth = 0;  // refreshes the built-in runs now (what it runs: refresh_port.h)
};
