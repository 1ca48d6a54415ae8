#include "forms/ctl_props.h"

#include "display/colours.h"
#include "winsys/colours.h"
#include "winsys/session.h"

namespace {
// The system colours objects name, taken from the window system once it is
// open. Indexes by the code's low byte.
struct SysColours {
  bool filled = false;
  uint32_t window_bg = 0xFFFFFF;
};
SysColours g_sys;

uint32_t window_background() { return g_sys.filled ? g_sys.window_bg : WinQuerySysColor(16); }
constexpr uint32_t kWindowText = 0x000000, kHighlight = 0x800000, kHighlightText = 0xFFFFFF;
}  // namespace

void ctl_init_sys_colors() {
  if (!xf_connected()) return;  // the server's colours are not known yet
  // The window background is the text boxes' colour of the X resources.
  g_sys.window_bg = WinQuerySysColor(16);
  g_sys.filled = true;
  colour_pair_set(6, {kWindowText, g_sys.window_bg});
  colour_pair_set(10, {kWindowText, g_sys.window_bg});
  colour_pair_set(8, {kHighlightText, kHighlight});
  colour_pair_set(9, {kHighlightText, kHighlight});
}

uint32_t ctl_resolve_sys_color(uint32_t v) {
  if (!g_sys.filled) ctl_init_sys_colors();
  if (!(v & 0x80000000u)) return v & 0xFFFFFF;
  switch (v & 0xFF) {
    case 5:  // window background
      return window_background();
    case 13:  // highlight
      return kHighlight;
    case 14:  // highlighted text
      return kHighlightText;
    case 15:  // button face
      return 0xC0C0C0;
    case 16:  // button shadow
    case 17:  // grey text
      return 0x808080;
    default:  // window text, button text and the rest
      return kWindowText;
  }
}

uint32_t ctl_colour(uint32_t v) { return ctl_resolve_sys_color(v); }
