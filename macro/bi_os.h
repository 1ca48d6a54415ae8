// Operating-system built-ins: the machine name, the current directory, path
// searches, absolute and relative names, permissions by a symbolic mode, a
// command run by the shell, and three built-ins that insert a list into the
// current buffer after the cursor line (a directory listing, the available
// fonts, the names of the names table).
//
// An inserter needs a current window with a view (else -2073, fatal). The
// new lines go in one after another after the cursor line, and the cursor
// follows them: it ends on the last inserted line, its row raised by the
// number of lines.
//
// The font list belongs to the window system (font_list_port.h).
#pragma once

#include <cstdint>
#include <string_view>

// Receives one line of a font list (it begins with a blank); 0 or an
// insertion error.
using FontLineFn = int32_t (*)(std::string_view line, void* user);

// The option letters of the font built-ins, in bit order.
inline constexpr const char* kFontOptions = "SPFX";

// A symbolic mode ("u+x,go-w", "a=r") applied to a mode: the new mode, or
// -3030 "Invalid option" for a malformed text.
int32_t chmod_apply(std::string_view mode_text, uint32_t mode);
// The chmod built-in's work on its one argument "mode file": rc 0 or the error.
int32_t chmod_parse(std::string_view argument);
