// Server resources as the layers above the window system hold them: the
// plain ids the server hands out (windows, pixmaps, pointers, atoms,
// colour maps, keysyms), declared without Xlib so that nothing above winsys
// needs its headers. Xlib stays inside winsys; xfsys.h checks that these are
// its own types.
#pragma once

using XfXid = unsigned long;  // any server resource
using XfWindowId = XfXid;     // a server window (0: none)
using XfPixmap = XfXid;
using XfCursor = XfXid;  // a mouse pointer shape
using XfAtom = XfXid;
using XfColormap = XfXid;
using XfKeysym = XfXid;

// Xlib's handles that point at structures it keeps to itself, named by
// their tags: a clip region and a graphics context.
struct _XRegion;
using XfRegion = _XRegion*;
struct _XGC;
using XfGc = _XGC*;
