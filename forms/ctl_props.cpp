#include "forms/ctl_props.h"

#include "display/colours.h"
#include "display/display_state.h"
#include "forms/forms_state.h"
#include "macro/interpreter.h"
#include "winsys/colours.h"
#include "winsys/winsys_state.h"

namespace {
uint32_t window_background(FormsState& fs) {
  const SysColours& sys = fs.sys_colours;
  return sys.filled ? sys.window_bg : WinQuerySysColor(winsys_of(interp_of(fs)), 16);
}
constexpr uint32_t kWindowText = 0x000000, kHighlight = 0x800000, kHighlightText = 0xFFFFFF;
}  // namespace

void ctl_init_sys_colors(FormsState& fs) {
  Interp& in = interp_of(fs);
  XfSystem& xs = winsys_of(in);
  if (!xf_connected(xs)) return;  // the server's colours are not known yet
  // The window background is the text boxes' colour of the X resources.
  SysColours& sys = fs.sys_colours;
  sys.window_bg = WinQuerySysColor(xs, 16);
  sys.filled = true;
  DisplayState& ds = display_of(in);
  colour_pair_set(ds, 6, {kWindowText, sys.window_bg});
  colour_pair_set(ds, 10, {kWindowText, sys.window_bg});
  colour_pair_set(ds, 8, {kHighlightText, kHighlight});
  colour_pair_set(ds, 9, {kHighlightText, kHighlight});
}

uint32_t ctl_resolve_sys_color(FormsState& fs, uint32_t v) {
  if (!fs.sys_colours.filled) ctl_init_sys_colors(fs);
  if (!(v & 0x80000000u)) return v & 0xFFFFFF;
  switch (v & 0xFF) {
    case 5:  // window background
      return window_background(fs);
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

uint32_t ctl_colour(FormsState& fs, uint32_t v) { return ctl_resolve_sys_color(fs, v); }
