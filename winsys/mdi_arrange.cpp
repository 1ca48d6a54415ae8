// Tiling, cascading and arranging the icons of an MDI client's children.
#include <algorithm>

#include "winsys/mdi_internal.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"
#include "winsys/xwindows.h"

namespace {

// Gives a child its new rectangle, raised to the smallest frame, and tells
// its client area what changed.
void place(XfWindow* child, XfMdiRect r) {
  // Each rectangle is raised to the metrics' smallest frame, so a tile or cascade cell smaller
  // than that overlaps its neighbours instead of shrinking the child below a usable size.
  const XfMdiMetrics m = xf_mdi_metrics(xf_of(child));
  r.width = std::max(r.width, m.min_width());
  r.height = std::max(r.height, m.min_height());
  // Compared against the record before xfMdiSetGeometry writes the new rectangle; read afterwards,
  // both flags would always be false.
  bool moved = r.x != child->x || r.y != child->y;
  bool sized = r.width != child->width || r.height != child->height;
  xfMdiSetGeometry(child, r.x, r.y, r.width, r.height);
  XfWindow* area = child->k.mdi.client;
  if (!area) return;
  if (moved) xfSendMsg(area, ZWM_MOVE, 1, xf_pack(r.x, r.y));
  // The size sent is the client area's own after the frame change, not the rectangle's, because
  // the area is the frame less its decoration.
  if (sized) xfSendMsg(area, ZWM_SIZE, 1, xf_pack(area->width, area->height));
}

}  // namespace

// An absent, dead or non-client window yields an empty list and zero icons.
std::vector<XfWindow*> xfMdiCollectChildren(XfWindow* client, int32_t* icons) {
  std::vector<XfWindow*> out;
  int32_t minimised = 0;
  if (!client || !xf_is_live_window(client) || client->kind != XFTYPE_MDICLIENT) {
    if (icons) *icons = 0;
    return out;
  }
  // Restoring may restack; gather first, then walk the stacking order.
  std::vector<XfWindow*> maximised;
  for (XfWindow* w = client->first_child; w; w = w->next_sibling) {
    if (xf_mdi_is_child(w) && w->k.mdi.state == kMdiMaximised) maximised.push_back(w);
  }
  // Maximised children are gathered in a first pass and restored without keeping them active; the
  // next walk starts again from first_child because restoring may change the stacking order.
  for (XfWindow* w : maximised) {
    if (xf_mdi_is_child(w)) xfMdiRestore(w, false);
  }
  for (XfWindow* w = client->first_child; w; w = w->next_sibling) {
    if (!xf_mdi_is_child(w)) continue;
    if (w->k.mdi.state == kMdiMinimised) {
      ++minimised;
    } else {
      out.push_back(w);
    }
  }
  if (icons) *icons = minimised;
  return out;
}

void xfMdiTile(XfWindow* client, bool side_by_side) {
  int32_t icons = 0;
  std::vector<XfWindow*> kids = xfMdiCollectChildren(client, &icons);
  if (kids.empty()) return;
  // A strip is kept free at the bottom for the icons only when at least one child is minimised.
  int32_t h = client->height - (icons ? kMdiIconStrip : 0), w = client->width;
  // Side by side maps to 'V' and stacked to 'H' for the rectangle helper; rects[i] goes to
  // kids[i], topmost first.
  std::vector<XfMdiRect> rects = xf_mdi_tile_rects(w, h, static_cast<int32_t>(kids.size()), side_by_side ? 'V' : 'H');
  for (size_t i = 0; i < kids.size(); ++i) {
    if (xf_mdi_is_child(kids[i])) place(kids[i], rects[i]);
  }
}

void xfMdiCascade(XfWindow* client) {
  int32_t icons = 0;
  std::vector<XfWindow*> kids = xfMdiCollectChildren(client, &icons);
  if (kids.empty()) return;
  const XfMdiMetrics m = xf_mdi_metrics(xf_of(client));
  int32_t ch = client->height - (icons ? kMdiIconStrip : 0), cw = client->width;
  // Each cascaded child gets 27/40 of the client: a 600 by 600 client with no icons gives 405 by
  // 405, unless the smallest frame is larger.
  int32_t w = std::max(static_cast<int32_t>(cw * 27.0 / 40.0), m.min_width());
  int32_t h = std::max(static_cast<int32_t>(ch * 27.0 / 40.0), m.min_height());
  std::vector<int32_t> offsets = xf_mdi_cascade_offsets(static_cast<int32_t>(kids.size()), w, h, cw, ch, m.zone());
  for (size_t i = 0; i < kids.size(); ++i) {
    // The list is topmost first, so walking it backwards places the bottom child at offsets[0] and
    // raises each in turn; the former topmost ends on top at the largest offset.
    XfWindow* child = kids[kids.size() - 1 - i];
    if (!xf_mdi_is_child(child)) continue;
    place(child, {offsets[i], offsets[i], w, h});
    xfRaiseWindow(child);
  }
}

void xfMdiArrangeIcons(XfWindow* client) {
  if (!client || !xf_is_live_window(client)) return;
  int32_t k = 0;
  // Cells are numbered in creation order and counted only for this client's minimised children
  // that have an icon holder, so other children leave no gaps.
  for (XfWindow* w : xf_mdi_children(xf_of(client))) {
    if (!xf_mdi_is_child(w) || w->parent != client || w->k.mdi.state != kMdiMinimised || !w->k.mdi.icon_holder)
      continue;
    int32_t x = 0, y = 0;
    xf_mdi_icon_cell(client->width, client->height, k++, &x, &y);
    xfMoveWindowTo(w->k.mdi.icon_holder, x, y);
  }
}
