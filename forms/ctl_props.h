// Raw property fields of an object's block, for the control procedures:
// read and written by the property table's word, mask and shift, without the
// dispatch's checks or side effects.
#pragma once

#include <cstdint>

#include "display/window_object.h"
#include "forms/form_object.h"
#include "forms/prop_table.h"
#include "text/buffer.h"

struct FormsState;

// The system colours objects name (in the forms state, forms/forms_state.h),
// taken from the window system once it is open. Indexes by the code's low
// byte.
struct SysColours {
  bool filled = false;
  uint32_t window_bg = 0xFFFFFF;
};

// The field as a number: a whole word is signed, a narrower field unsigned.
inline int32_t ctl_prop(const WindowObject* o, uint32_t id) {
  const PropertyRecord& r = prop_record(id);
  if (!o || r.word == kPropComputed || r.mask == 0) return 0;
  const uint32_t w = form_object(o).props.words[r.word];
  if (r.mask == 0xffffffffu) return static_cast<int32_t>(w);
  return static_cast<int32_t>((w & r.mask) >> r.shift);
}
inline void ctl_prop_set(WindowObject* o, uint32_t id, int32_t v) {
  const PropertyRecord& r = prop_record(id);
  if (!o || r.word == kPropComputed || r.mask == 0) return;
  uint32_t& w = form_object(o).props.words[r.word];
  w = (w & ~r.mask) | ((static_cast<uint32_t>(v) << r.shift) & r.mask);
}

// A colour of an object: 0x00BBGGRR as is, or a system colour (high bit set,
// its index in the low byte) turned into the colour the editor uses for it.
uint32_t ctl_colour(FormsState& fs, uint32_t v);
// The same resolution; the first one with the server open fills the table
// from the window system and sets colour pairs 6 and 10 (window text on
// window background) and 8 and 9 (highlight text on highlight).
uint32_t ctl_resolve_sys_color(FormsState& fs, uint32_t v);
// Fills the table again and sets the four pairs (nothing without a server).
void ctl_init_sys_colors(FormsState& fs);
