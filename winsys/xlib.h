// Xlib as the window system and the X tests include it. Xlib's None and
// CursorShape are macros, and a macro rewrites every enumerator or test of
// that name a later header or file declares (Layer::None, Op::CursorShape);
// a jumbo unit meets both. Code writes kXNone; nothing asks for cursor sizes.
#pragma once

#include <X11/Xlib.h>

#undef None
#undef RevertToNone
#define RevertToNone 0  // (int)None
#undef CursorShape
inline constexpr XID kXNone = 0;  // no window, atom, pixmap or cursor
