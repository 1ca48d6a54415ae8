/*
 * Keeps the drawing layer's state on an XfSystem: xg makes it on first use and registers its
 * deleter with the system, xf_gfx_start sets up fonts, the root presentation space and images, and
 * xf_gfx_shutdown gives the server resources back before deleting the state.
 */
#include "winsys/gfx.h"
#include "base/mem.h"

#include "winsys/colours.h"
#include "winsys/ctl_draw_x.h"
#include "winsys/draw.h"
#include "winsys/font_names.h"
#include "winsys/images.h"
#include "winsys/present_x.h"
#include "winsys/xfsys.h"
#include "winsys/xinit.h"

namespace {

void free_gfx(XfGfx* g) { delete g; }

}  // namespace

XfGfx::~XfGfx() {
  // Only our side: the server's fonts go with xf_gfx_shutdown or with the
  // connection.
  for (XfFont* f : fonts.records) {
    if (f->fs) XFreeFontInfo(nullptr, f->fs, 1);
    mem_free(f);
  }
  pool_release(&fl.cache);
  for (RecordPool& p : fl.aliases) pool_release(&p);
}

XfGfx& xg(XfSystem& xs) {
  if (!xs.gfx) {
    xs.gfx = new XfGfx();
    xs.free_gfx = free_gfx;
  }
  return *xs.gfx;
}

void xf_gfx_shutdown(XfSystem& xs) {
  XfSystem& s = xs;
  if (!s.gfx) return;
  Display* d = s.conn.display;
  XfGfx& g = *s.gfx;
  if (g.ps.root_ps) xfFreePresentSpace(static_cast<PresentSpace*>(g.ps.root_ps));
  g.ps.root_ps = nullptr;
  // Without a display only the handles are cleared, not freed on the server.
  if (d) {
    if (g.images.scratch) XFreePixmap(d, g.images.scratch);
    if (g.images.scratch_gc) XFreeGC(d, g.images.scratch_gc);
    if (g.images.picture_gc) XFreeGC(d, g.images.picture_gc);
  }
  g.images.scratch = 0;
  g.images.scratch_gc = g.images.picture_gc = nullptr;
  xfFreeControlGc(xs);
  xfFreeAllGcs(xs);
  xfFreeFonts(xs);
  delete s.gfx;
  s.gfx = nullptr;
}

void xf_gfx_start(XfSystem& xs) {
  xfFontMapperInit(xs);
  const XfDefaultFonts& f = xf_defaults(xs);
  // Both faces are set from the defaults only when a fixed face name is given; otherwise the
  // cache's built-in faces stay.
  if (!f.fixed_name.empty()) {
    xfSetFixedFace(xs, f.fixed_name.c_str(), static_cast<int32_t>(f.size));
    xfSetPropFace(xs, f.prop_name.c_str(), static_cast<int32_t>(f.size));
  }
  // Made once, and only with an open connection.
  if (!xg(xs).ps.root_ps && xs.conn.display) xg(xs).ps.root_ps = xfCreatePresentSpace(nullptr);
  xfInitImages(xs);
}
