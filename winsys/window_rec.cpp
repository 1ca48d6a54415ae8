/*
 * Manages the window records of one XfSystem: a pool of record blocks with a free list, an X-id
 * hash with move-to-front lookup, and a child list per parent kept in stacking order. Allocation
 * hands out a zeroed record tied to its system; xfInitWindowRecord then fills it, marks it live,
 * hashes it and links it under its parent. Destruction undoes these children first and returns
 * each record to the free list. The free list and the hash chains share hash_next, so a record
 * must leave its bucket before it is freed. Liveness checks and iteration scan the blocks, not the
 * hash.
 */
#include "winsys/window_rec.h"

#include <cstring>

#include "base/check.h"
#include "base/mem.h"
#include "winsys/paint.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"

namespace {

struct KindName {
  uint32_t kind;
  const char* name;
};

constexpr KindName kKindNames[] = {
    {XFTYPE_ANY, "XFTYPE_ANY"},
    {XFTYPE_STDFRAME, "XFTYPE_STDFRAME"},
    {XFTYPE_CLIENTAREA, "XFTYPE_CLIENTAREA"},
    {XFTYPE_MENUBAR, "XFTYPE_MENUBAR"},
    {XFTYPE_VSB, "XFTYPE_VSB"},
    {XFTYPE_HSB, "XFTYPE_HSB"},
    {XFTYPE_SUBMENU, "XFTYPE_SUBMENU"},
    {XFTYPE_POPUPMENU, "XFTYPE_POPUPMENU"},
    {XFTYPE_POPUPSUBMENU, "XFTYPE_POPUPSUBMENU"},
    {XFTYPE_MENUITEMSP, "XFTYPE_MENUITEMSP"},
    {XFTYPE_MENUITEMCASCADE, "XFTYPE_MENUITEMCASCADE"},
    {XFTYPE_MENUITEMPB, "XFTYPE_MENUITEMPB"},
    {XFTYPE_MENUITEMRB, "XFTYPE_MENUITEMRB"},
    {XFTYPE_GROUPBOX, "XFTYPE_GROUPBOX"},
    {XFTYPE_CTLFRAME, "XFTYPE_CTLFRAME"},
    {XFTYPE_3STATEBUTTON, "XFTYPE_3STATEBUTTON"},
    {XFTYPE_PUSHBUTTON, "XFTYPE_PUSHBUTTON"},
    {XFTYPE_RADIOBUTTON, "XFTYPE_RADIOBUTTON"},
    {XFTYPE_MDITOPFRAME, "XFTYPE_MDITOPFRAME"},
    {XFTYPE_MDISYSMENU, "XFTYPE_MDISYSMENU"},
    {XFTYPE_MDIMINBUTTON, "XFTYPE_MDIMINBUTTON"},
    {XFTYPE_MDIMAXBUTTON, "XFTYPE_MDIMAXBUTTON"},
    {XFTYPE_MDIFRAMETITLE, "XFTYPE_MDIFRAMETITLE"},
    {XFTYPE_MDICLIENTAREA, "XFTYPE_MDICLIENTAREA"},
    {XFTYPE_MDITOPFORM, "XFTYPE_MDITOPFORM"},
    {XFTYPE_MDIMINFRAME, "XFTYPE_MDIMINFRAME"},
    {XFTYPE_MDIMINLABEL, "XFTYPE_MDIMINLABEL"},
    {XFTYPE_MDIMINICON, "XFTYPE_MDIMINICON"},
    {XFTYPE_MDICLIENT, "XFTYPE_MDICLIENT"},
    {XFTYPE_MESSAGEBOX, "XFTYPE_MESSAGEBOX"},
};

// The mask picks a bucket because kWindowBuckets is a power of two (4096): xid 0x1234567 lands in
// bucket 0x567. The reference lets callers replace the bucket head in place.
XfWindow*& bucket_of(XfSystem& xs, Window xid) { return xs.windows.hash[xid & (kWindowBuckets - 1)]; }

}  // namespace

// Linear scan of the table; codes not listed in it, including kinds the enum declares, fall
// through to the unknown name.
const char* xf_kind_name(uint32_t kind) {
  for (const auto& k : kKindNames) {
    if (k.kind == kind) return k.name;
  }
  return "XFTYPE_UNKNOWN";
}

XfWindow* xfAllocWindowRecord(XfSystem& xs) {
  XfWindowPool& pool = xs.windows;
  XfWindow* w = nullptr;
  // The free list is last-in first-out and threaded through hash_next, so the most recently freed
  // record is reused first.
  if (pool.free_list) {
    w = pool.free_list;
    pool.free_list = w->hash_next;
  } else {
    // A new block is taken only when the current one is used up; blocks are kept in pool.blocks
    // and never given back.
    if (pool.taken_in_block >= kWindowBlock) {
      auto* block = static_cast<XfWindow*>(mem_alloc(sizeof(XfWindow) * kWindowBlock));
      if (!block) dynarray_out_of_memory();
      // Records never handed out must read as not live.
      std::memset(static_cast<void*>(block), 0, sizeof(XfWindow) * kWindowBlock);
      pool.blocks.push_back(block);
      pool.taken_in_block = 0;
    }
    w = pool.blocks.back() + pool.taken_in_block++;
  }
  // A recycled record starts empty: no stale id, colour or caret state.
  std::memset(static_cast<void*>(w), 0, sizeof *w);
  // Set after the memset, which would otherwise erase it; every later call finds the pool through
  // this pointer.
  w->sys = &xs;
  return w;
}

XfWindow* xfNewWindowRecord(XfSystem& xs) { return xfAllocWindowRecord(xs); }

void xfFreeWindowRecord(XfWindow* w) {
  XfWindowPool& pool = w->sys->windows;
  // The live count drops only for a record that went through xfInitWindowRecord, so freeing a
  // record that was allocated but never initialised leaves the count alone.
  if (w->live) --pool.live;
  ZVX_ASSERT(pool.live >= 0, "window table: a live record counted once");
  w->live = false;
  // Overwrites hash_next, so the record must already be out of its hash bucket or that chain would
  // continue into the free list.
  w->hash_next = pool.free_list;
  pool.free_list = w;
}

void xfInitWindowRecord(XfWindow* w, uint32_t kind, Window xid, XfWindow* parent, XfWindow* owner, int32_t x, int32_t y,
                        int32_t width, int32_t height) {
  w->kind = kind;
  w->xwin = xid;
  w->parent = parent;
  w->owner = owner;
  w->x = x;
  w->y = y;
  w->width = width;
  w->height = height;
  // -1 means no caret; shown 2 means hidden, so a new window starts hidden until it is shown.
  w->caret.hide = -1;
  w->pointer = xfQuerySysPointer(nullptr, 1);
  w->proc = xfDefWindowProc;
  w->enabled = true;
  w->shown = 2;
  w->tree_parent = parent;
  XfWindowPool& pool = w->sys->windows;
  // Counted only on the first init, so initialising a record twice does not count it twice.
  if (!w->live) ++pool.live;
  w->live = true;
  ZVX_ASSERT(pool.live > 0, "window table: a live record counted once");
  // The record is hashed under xid before it is linked, so it can be found by id even when it has
  // no parent.
  xfHashInsert(w);
  if (parent) xfLinkChildFirst(parent, w);
}

XfWindow* xfFindWindow(XfSystem& xs, Window xid) {
  XfWindow*& head = bucket_of(xs, xid);
  // A hit at the head or an empty bucket answers at once without reordering.
  if (!head || head->xwin == xid) return head;
  for (XfWindow* prev = head; prev->hash_next; prev = prev->hash_next) {
    XfWindow* w = prev->hash_next;
    // The hit is unlinked from its place and made the bucket head, so repeated lookups of the same
    // id stop at the first test. For a chain A B C, finding C gives C A B.
    if (w->xwin == xid) {  // move to front
      prev->hash_next = w->hash_next;
      w->hash_next = head;
      head = w;
      return w;
    }
  }
  return nullptr;
}

void xfHashInsert(XfWindow* w) {
  XfWindow*& head = bucket_of(*w->sys, w->xwin);
  // Only the head is checked; a record deeper in the same chain is not detected.
  ZVX_ASSERT(w != head, "window table: a record in its bucket once");
  w->hash_next = head;
  head = w;
}

void xfHashRemove(XfWindow* w) {
  // Walks the links themselves rather than the records, so removing the head needs no special
  // case; a record not in its bucket is left untouched.
  for (XfWindow** link = &bucket_of(*w->sys, w->xwin); *link; link = &(*link)->hash_next) {
    if (*link == w) {
      *link = w->hash_next;
      w->hash_next = nullptr;
      return;
    }
  }
}

// New children go first, which is the topmost place in the stacking order the list mirrors.
void xfLinkChildFirst(XfWindow* parent, XfWindow* w) {
  if (!parent) return;
  ZVX_ASSERT(parent != w, "window tree: a window is not its own child");
  w->tree_parent = parent;
  w->prev_sibling = nullptr;
  w->next_sibling = parent->first_child;
  if (parent->first_child) parent->first_child->prev_sibling = w;
  parent->first_child = w;
  ++parent->child_count;
}

// Only the neighbours and the parent are patched; w keeps its tree_parent and stale sibling
// pointers, which every caller that relinks it overwrites.
void xfUnlinkChild(XfWindow* w) {
  XfWindow* parent = w->tree_parent;
  if (!parent) return;
  if (w->prev_sibling) w->prev_sibling->next_sibling = w->next_sibling;
  if (w->next_sibling) w->next_sibling->prev_sibling = w->prev_sibling;
  if (parent->first_child == w) parent->first_child = w->next_sibling;
  --parent->child_count;
  ZVX_ASSERT(parent->child_count >= 0, "window tree: a child counted once");
}

void xfMoveToFront(XfWindow* w) {
  XfWindow* parent = w->tree_parent;
  // Already topmost: nothing to do, which also avoids an unlink and relink of the same node.
  if (!parent || parent->first_child == w) return;
  xfUnlinkChild(w);
  xfLinkChildFirst(parent, w);
}

void xfMoveToBack(XfWindow* w) {
  XfWindow* parent = w->tree_parent;
  if (!parent) return;
  xfUnlinkChild(w);
  // After the unlink, the last remaining child is found by walking the list; when w was the only
  // child the list is empty and w becomes first_child.
  w->next_sibling = nullptr;
  XfWindow* last = parent->first_child;
  while (last && last->next_sibling) last = last->next_sibling;
  w->prev_sibling = last;
  if (last) {
    last->next_sibling = w;
  } else {
    parent->first_child = w;
  }
  ++parent->child_count;
}

void xfMoveAfterSibling(XfWindow* w, XfWindow* above) {
  // Both windows must share one tree parent; otherwise the call does nothing, as it does for a
  // null or identical sibling.
  if (!above || w == above || !w->tree_parent || above->tree_parent != w->tree_parent) return;
  xfUnlinkChild(w);
  // w goes directly after `above`, which in this topmost-first list means directly below it in the
  // stacking order.
  w->prev_sibling = above;
  w->next_sibling = above->next_sibling;
  if (above->next_sibling) above->next_sibling->prev_sibling = w;
  above->next_sibling = w;
  ++w->tree_parent->child_count;
}

namespace {

// Destroying an X window takes its X children with it, so only the top of
// the tree (and owned top-level windows, whose X parent is the root) is
// destroyed on the server; every record goes.
void destroy_tree(XfWindow* w, bool top) {
  // The next sibling is read before the recursion because the recursive call unlinks and frees c.
  for (XfWindow* c = w->first_child; c;) {
    XfWindow* next = c->next_sibling;
    destroy_tree(c, false);
    c = next;
  }
  // The record leaves the hash and its parent's list before it is freed, since freeing reuses
  // hash_next for the free list.
  xfHashRemove(w);
  xfUnlinkChild(w);
  // Idle marks go to the window the last sync came to while there is no
  // application frame; one that is gone would earn each mark a BadWindow.
  XfSystem& xs = *w->sys;
  if (w->xwin && xs.queues.sync_window == w->xwin) xs.queues.sync_window = 0;
  Display* d = xs.conn.display;
  // Children of a destroyed X window go with it, so only the top call and top-level windows, whose
  // X parent is the root, make a server call.
  if ((top || w->toplevel) && d && w->xwin) XDestroyWindow(d, w->xwin);
  xfFreeWindowRecord(w);
}

}  // namespace

void xfDestroyXWindowTree(XfWindow* w) { destroy_tree(w, true); }

void xf_for_each_window(XfSystem& xs, void (*fn)(XfWindow* w, void* ctx), void* ctx) {
  for (XfWindow* block : xs.windows.blocks) {
    // Every slot of every block is visited, including slots never handed out; those are zeroed at
    // block creation and so read as not live.
    for (int i = 0; i < kWindowBlock; ++i) {
      if (block[i].live) fn(&block[i], ctx);
    }
  }
}

int32_t xf_live_window_count(XfSystem& xs) { return xs.windows.live; }

bool xf_is_live_window(const XfWindow* w) { return xf_is_live_window(xf(), w); }

bool xf_is_live_window(XfSystem& xs, const XfWindow* w) {
  if (!w) return false;
  for (XfWindow* block : xs.windows.blocks) {
    // A pointer inside a block must also land on a record boundary: a pointer 4 bytes past the
    // start of the second record gives an offset of sizeof(XfWindow) plus 4, which is rejected.
    if (w >= block && w < block + kWindowBlock) {
      auto offset = reinterpret_cast<const char*>(w) - reinterpret_cast<const char*>(block);
      return offset % static_cast<long>(sizeof(XfWindow)) == 0 && w->live;
    }
  }
  return false;
}
