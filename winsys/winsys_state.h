// The window system's own state, one record (XfSystem, winsys/xfsys.h,
// private to winsys: it names Xlib's types). The program makes one
// (app/main.cpp) and installs it; a test makes a fresh one for each case
// instead of throwing the last case's away.
#pragma once

#include <memory>

struct XfSystem;
struct XfSystemFree {
  void operator()(XfSystem* sys) const;
};
using XfSystemPtr = std::unique_ptr<XfSystem, XfSystemFree>;
// A record with no connection, the real clock and no event source.
XfSystemPtr xf_system_new();
// Makes sys the record xf() answers. A display attached to it is not
// closed when it goes: its owner closes it.
void xf_install(XfSystem& sys);
