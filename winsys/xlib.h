// Xlib as the window system and the X tests include it: every X header a
// window-system source needs comes through here. Xlib's None and
// CursorShape are macros, and a macro rewrites every enumerator or test of
// that name a later header or file declares (Layer::None, Op::CursorShape),
// so no X header may come in before this one takes them away. Code writes
// kXNone; nothing asks for cursor sizes.
#pragma once

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <X11/xpm.h>

#undef None
#undef RevertToNone
#define RevertToNone 0  // (int)None
#undef CursorShape
inline constexpr XID kXNone = 0;  // no window, atom, pixmap or cursor
