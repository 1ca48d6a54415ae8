#include "forms/ctl_props.h"

#include "display/colours.h"
#include "display/display_state.h"
#include "forms/forms_state.h"
#include "macro/interpreter.h"
#include "winsys/colours.h"
#include "winsys/winsys_state.h"

namespace {
SysColours& sys() { return forms_state().sys_colours; }

uint32_t window_background() {
  return sys().filled ? sys().window_bg : WinQuerySysColor(winsys_of(interp_current()), 16);
}
constexpr uint32_t kWindowText = 0x000000, kHighlight = 0x800000, kHighlightText = 0xFFFFFF;
}  // namespace

void ctl_init_sys_colors() {
  XfSystem& xs = winsys_of(interp_current());
  if (!xf_connected(xs)) return;  // the server's colours are not known yet
  // The window background is the text boxes' colour of the X resources.
  sys().window_bg = WinQuerySysColor(xs, 16);
  sys().filled = true;
  DisplayState& ds = display_of(interp_current());
  colour_pair_set(ds, 6, {kWindowText, sys().window_bg});
  colour_pair_set(ds, 10, {kWindowText, sys().window_bg});
  colour_pair_set(ds, 8, {kHighlightText, kHighlight});
  colour_pair_set(ds, 9, {kHighlightText, kHighlight});
}

uint32_t ctl_resolve_sys_color(uint32_t v) {
  if (!sys().filled) ctl_init_sys_colors();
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
