// The window system's font list as a test set it: none by default.
#include "macro/font_list_port.h"
#include "tests/support/headless/font_list_fakes.h"
#include "tests/support/headless/mark.h"

// With an empty face the test's face names go to the callback, otherwise its sizes; the flags and
// face asked with are recorded, and the answer is always 0.
int32_t font_list_enumerate(Interp&, uint32_t flags, std::string_view face, FontLineFn line, void* user) {
  fonttest::FakeFonts& f = fonttest::fonts;
  f.flags = flags;
  f.face = std::string(face);
  for (const std::string& l : face.empty() ? f.faces : f.sizes) line(l, user);
  return 0;
}
int32_t font_list_type_flags(Interp&, std::string_view face) {
  const auto it = fonttest::fonts.kinds.find(std::string(face));
  return it == fonttest::fonts.kinds.end() ? 0 : it->second;
}
// Scalable means bit 256 of the face's type flags; a face with no flags set answers 0, and flags
// 260 include 256, giving 1.
int32_t font_list_is_scalable(Interp& in, std::string_view face) {
  return (font_list_type_flags(in, face) & 256) ? 1 : 0;
}
