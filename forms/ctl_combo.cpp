// Combo boxes' arrow pictures (see ctl_combo.h).
#include "forms/ctl_combo.h"

#include "macro/interpreter.h"
#include "macro/names.h"

const char* combo_arrow_name(int32_t screen_width) { return screen_width > 800 ? "_cboarro.bmp" : "_cboarrl.bmp"; }

uint32_t combo_arrow_picture(int32_t screen_width) {
  // Painting is handed no interpreter: the installed one's pictures.
  Interp& in = interp_current();
  if (const uint32_t i = name_find(in, combo_arrow_name(screen_width), NF_PICTURE)) return i;
  return name_find(in, kComboArrowFallback, NF_PICTURE);
}
