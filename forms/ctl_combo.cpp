// Combo boxes' arrow pictures (see ctl_combo.h).
#include "forms/ctl_combo.h"

#include "forms/forms_state.h"
#include "macro/interpreter.h"
#include "macro/names.h"

// A screen exactly 800 pixels wide gets the "_cboarrl.bmp" name.
const char* combo_arrow_name(int32_t screen_width) { return screen_width > 800 ? "_cboarro.bmp" : "_cboarrl.bmp"; }

uint32_t combo_arrow_picture(FormsState& fs, int32_t screen_width) {
  Interp& in = interp_of(fs);
  // A zero index means the name is not a picture, so the fallback is tried; its index, possibly 0,
  // is returned as is.
  if (const uint32_t i = name_find(in, combo_arrow_name(screen_width), NF_PICTURE)) return i;
  return name_find(in, kComboArrowFallback, NF_PICTURE);
}
