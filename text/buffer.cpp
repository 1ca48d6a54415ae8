// Buffers, views and the current window: see buffer.h.

#include "text/buffer.h"

#include <unistd.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/filename.h"
#include "base/handle_heap.h"
#include "base/handle_table.h"
#include "base/messages.h"
#include "text/buflocal_port.h"
#include "text/curline.h"
#include "text/edit_window_port.h"
#include "text/kbdmac_port.h"
#include "text/load.h"
#include "text/process_port.h"
#include "text/store.h"
#include "text/text_state.h"

// Both return references into the buffer list, so callers read and set the command-line buffer and
// the nested-edit flag through them.
BufferRec*& buf_cmdline(TextState& ts) { return ts.buffers.cmdline; }
uint8_t& buf_nested_edit(TextState& ts) { return ts.buffers.nested_edit; }

namespace {

// Display words 7..10 of a view; the last is reset whenever a view is shown.
constexpr int kDisplayReset = 3;

// Value-initialising the slot wipes the handle that htab_alloc put in its first four bytes. The
// handle is read before and written back after, so every record type used here must begin with its
// int32 handle.
template <typename T>
T* fresh(HandleTable* t) {
  void* r = htab_alloc(t);
  if (!r) return nullptr;
  int32_t h = *static_cast<int32_t*>(r);
  T* rec = new (r) T{};
  *reinterpret_cast<int32_t*>(rec) = h;
  return rec;
}

// Only spaces are stripped from the ends; tabs stay.
std::string_view strip_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Equality follows file_name_eq's rule for file names, not a byte compare.
bool same_file_name(std::string_view a, std::string_view b) {
  LStrName x(a), y(b);
  return file_name_eq(x, y) != 0;
}

// With no after, b becomes a ring of one and the ring head. Otherwise b goes straight after after,
// and the head stays where it was.
void buf_ring_link_after(BufferListState& bl, BufferRec* b, BufferRec* after) {
  if (!after) {
    b->ring_next = b->ring_prev = b;
    bl.ring = b;
    return;
  }
  b->ring_prev = after;
  b->ring_next = after->ring_next;
  after->ring_next->ring_prev = b;
  after->ring_next = b;
}

// A ring of one, or a buffer not linked at all, only clears the head if it is b. Otherwise b is
// spliced out, and a head that was b moves to the next buffer. The nulled links make a second
// unlink do nothing.
void buf_ring_unlink(BufferListState& bl, BufferRec* b) {
  if (b->ring_next == b || !b->ring_next) {
    if (bl.ring == b) bl.ring = nullptr;
  } else {
    b->ring_prev->ring_next = b->ring_next;
    b->ring_next->ring_prev = b->ring_prev;
    if (bl.ring == b) bl.ring = b->ring_next;
  }
  b->ring_next = b->ring_prev = nullptr;
}

// The place and display state a view saves into, or takes from, a buffer's
// own position.
void pos_copy_state(PosRecord* dst, const PosRecord* src) { pos_copy(dst, src); }

PosRecord* own_pos(TextState& ts, const BufferRec* b) { return pos_record(ts, b->own_pos); }

// Re-points a shown view at another buffer (steps 4 of showing a buffer).
void view_repoint(TextState& ts, PosRecord* v, BufferRec* to, bool save_place) {
  BufferRec* from = v->buffer;
  // The view leaves the old buffer's ring first. With save_place, its state goes into the old
  // buffer's own position, so showing that buffer later starts where this view was. It then takes
  // the new buffer's own position; pos_copy keeps its handle, owner and links, so it stays in its
  // window's ring.
  pos_unlink_from_buffer(v);
  if (save_place && from) {
    if (PosRecord* o = own_pos(ts, from)) pos_copy_state(o, v);
  }
  if (PosRecord* o = own_pos(ts, to)) pos_copy_state(v, o);
  v->buffer = to;
  pos_link_to_buffer(v, to);
}

// Saves a buffer's own position's display words (while no window shows it).
void save_display_words(TextState& ts, BufferRec* b) {
  // saved_display holds six words: column, row and display words 0 to 3. Nothing is saved when the
  // own position names no record.
  PosRecord* o = own_pos(ts, b);
  if (!o) return;
  b->saved_display[0] = o->column;
  b->saved_display[1] = o->row;
  for (int i = 0; i < 4; ++i) b->saved_display[2 + i] = o->display[i];
}

}  // namespace

// ---- tables ---------------------------------------------------------------------

TextWindow* window_alloc_record(TextState& ts) {
  // On an empty table the first slot is taken and never handed out, so returned windows have
  // handles of 1 or more. Serials count up from 1 over the list's life.
  BufferListState& bl = ts.buffers;
  // Handle 0 is no window (window ids > 0 name windows): keep it taken.
  if (bl.windows.count == 0 && !fresh<TextWindow>(&bl.windows)) return nullptr;
  TextWindow* w = fresh<TextWindow>(&bl.windows);
  if (w) w->serial = ++bl.window_serial;
  return w;
}

void window_free_record(TextState& ts, TextWindow* w) {
  BufferListState& bl = ts.buffers;
  if (!w) return;
  // next is taken before each free, and a view whose ring points at itself is the last one, so the
  // loop ends with w->view null.
  while (PosRecord* v = w->view) {
    PosRecord* next = v->win_next != v ? v->win_next : nullptr;
    pos_free(ts, v);
    w->view = next;
  }
  window_unlink_edit_list(ts, w);
  // The window stops being current before its slot is freed, so window_current never yields a
  // freed record.
  if (bl.current == w) bl.current = nullptr;
  htab_free(&bl.windows, w);
}

TextWindow* window_record(TextState& ts, int32_t handle) {
  return handle > 0 ? static_cast<TextWindow*>(htab_record(&ts.buffers.windows, handle)) : nullptr;
}
int32_t window_table_count(const TextState& ts) { return ts.buffers.windows.count; }
PosRecord* pos_record(TextState& ts, int32_t handle) {
  return static_cast<PosRecord*>(htab_record(&ts.buffers.positions, handle));
}
BufferRec* buf_record(TextState& ts, int32_t handle) {
  return static_cast<BufferRec*>(htab_record(&ts.buffers.buffers, handle));
}

PosRecord* pos_alloc(TextState& ts) {
  BufferListState& bl = ts.buffers;
  PosRecord* p = fresh<PosRecord>(&bl.positions);
  if (!p) return nullptr;
  // A new position has no window (owner -1), no line and no block, and its last display word is
  // reset.
  p->kind[0] = 1;
  p->display[kDisplayReset] = -1;
  p->owner = -1;
  p->line = -1;
  p->block = -1;
  return p;
}

void pos_free(TextState& ts, PosRecord* pos) {
  BufferListState& bl = ts.buffers;
  if (!pos) return;
  // Only a position that is linked into a buffer's ring gets unlinked from it.
  if (pos->buf_next) pos_unlink_from_buffer(pos);
  view_unlink_from_window(ts, pos);
  htab_free(&bl.positions, pos);
}

void pos_copy(PosRecord* dst, const PosRecord* src) {
  // Everything is copied except the destination's handle, owner and both pairs of links. A copied
  // view therefore keeps its place in its window and buffer rings.
  int32_t h = dst->handle, owner = dst->owner;
  PosRecord *wn = dst->win_next, *wp = dst->win_prev, *bn = dst->buf_next, *bp = dst->buf_prev;
  *dst = *src;
  dst->handle = h;
  dst->owner = owner;
  dst->win_next = wn;
  dst->win_prev = wp;
  dst->buf_next = bn;
  dst->buf_prev = bp;
}

void buf_copy_record(BufferRec* dst, const BufferRec* src) {
  // The same holds for buffers: handle, ring links, own position handle and position ring head
  // survive the copy.
  BufferRec keep = *dst;
  *dst = *src;
  dst->handle = keep.handle;
  dst->ring_next = keep.ring_next;
  dst->ring_prev = keep.ring_prev;
  dst->own_pos = keep.own_pos;
  dst->pos_ring = keep.pos_ring;
}

void pos_link_new(PosRecord* pos, BufferRec* buf) {
  // The buffer ring takes the position, and its window links point at itself, making a view ring
  // of one.
  pos_link_to_buffer(pos, buf);
  pos->win_next = pos->win_prev = pos;
}

void view_link_after(PosRecord* view, PosRecord* after) {
  if (!after) {
    view->win_next = view->win_prev = view;
    return;
  }
  view->win_prev = after;
  view->win_next = after->win_next;
  after->win_next->win_prev = view;
  after->win_next = view;
}

void view_unlink_from_window(TextState& ts, PosRecord* view) {
  // A view with neighbours is spliced out, and a window whose head it was moves on to the next
  // view. A lone view owned by a window leaves that window with no view. Either way the links end
  // null, which window_id_view reads as not in a window.
  if (view->win_next && view->win_next != view) {
    view->win_prev->win_next = view->win_next;
    view->win_next->win_prev = view->win_prev;
    if (TextWindow* w = window_record(ts, view->owner); w && w->view == view) w->view = view->win_next;
  } else if (view->owner > 0) {
    if (TextWindow* w = window_record(ts, view->owner); w && w->view == view) w->view = nullptr;
  }
  view->win_next = view->win_prev = nullptr;
}

void window_link_edit_list(TextState& ts, TextWindow* w) {
  BufferListState& bl = ts.buffers;
  // A non-null edit_next marks membership, so linking twice does nothing. A new window goes just
  // before the head, at the tail of the ring.
  if (w->edit_next) return;  // already in the ring
  if (!bl.edit_head) {
    w->edit_next = w->edit_prev = w;
    bl.edit_head = w;
    return;
  }
  w->edit_next = bl.edit_head;
  w->edit_prev = bl.edit_head->edit_prev;
  bl.edit_head->edit_prev->edit_next = w;
  bl.edit_head->edit_prev = w;
}

void window_unlink_edit_list(TextState& ts, TextWindow* w) {
  BufferListState& bl = ts.buffers;
  if (!w->edit_next) return;
  if (w->edit_next == w) {
    bl.edit_head = nullptr;
  } else {
    w->edit_prev->edit_next = w->edit_next;
    w->edit_next->edit_prev = w->edit_prev;
    if (bl.edit_head == w) bl.edit_head = w->edit_next;
  }
  w->edit_next = w->edit_prev = nullptr;
}

int32_t window_next_group(TextState& ts) {
  BufferListState& bl = ts.buffers;
  // Returns the smallest group number from 1 up that no window in the edit ring holds, scanning
  // the ring once per candidate. With 1, 2 and 4 in use, it returns 3.
  for (int32_t n = 1;; ++n) {
    bool used = false;
    TextWindow* w = bl.edit_head;
    while (w && !used) {
      used = w->group == n;
      w = w->edit_next == bl.edit_head ? nullptr : w->edit_next;
    }
    if (!used) return n;
  }
}

// ---- buffers -------------------------------------------------------------------

BufferRec* buf_new(TextState& ts) {
  BufferListState& bl = ts.buffers;
  BufferRec* b = fresh<BufferRec>(&bl.buffers);
  if (!b) return nullptr;
  PosRecord* o = pos_alloc(ts);
  // A buffer exists only with its own position; if none can be had, the buffer slot is given back
  // and null returned.
  if (!o) {
    htab_free(&bl.buffers, b);
    return nullptr;
  }
  buf_store_defaults(b);
  b->own_pos = o->handle;
  b->locals.mode_name.assign("Fundamental");
  b->wrap_flags = 3;
  b->edit_state = 3;
  const EditSettings& settings = ts.curline.settings;
  // Tab stops and margins are copied from the current settings, so later changes to the settings
  // do not reach this buffer.
  for (int i = 0; i < kTabStopCount; ++i) b->tab_stops[i] = settings.tab_stops[i];
  for (int i = 0; i < 3; ++i) b->margins[i] = settings.margins[i];
  b->word_chars.assign("A-Za-z0-9_$");
  pos_link_new(o, b);
  // The own position joins the buffer's ring but belongs to no window.
  o->owner = -1;
  buflocal_init(ts, b);

  // After the buffer the current window shows, else the first one any window shows.
  BufferRec* after = buf_current(ts);
  if (!after) {
    // window_record gives null for handle 0, so the scan really starts at 1. With no buffer shown
    // anywhere, the new buffer goes after the ring head, or starts the ring if there is none.
    for (int32_t h = 0; h < bl.windows.count && !after; ++h)
      if (TextWindow* w = window_record(ts, h); w && w->view && w->view->buffer) after = w->view->buffer;
  }
  if (!after) after = bl.ring;
  buf_ring_link_after(bl, b, after);
  b->redraw = 1;
  ts.curline.redraw |= 0x880;
  return b;
}

void buf_free(TextState& ts, BufferRec* buf) {
  BufferListState& bl = ts.buffers;
  if (!buf) return;
  // Each heap handle is freed only if set, and zeroed either way.
  for (int32_t* h : {&buf->char_table, &buf->second_string}) {
    if (*h) hheap_free(static_cast<HeapHandle>(*h));
    *h = 0;
  }
  buflocal_free(buf);
  // A current line belonging to this buffer is dropped unsaved, with dirty cleared, so no later
  // flush writes into a freed buffer.
  if (CurrentLine& line = ts.curline.line; line.buffer == buf) {
    line.dirty = 0;
    line.buffer = nullptr;
    line.view = nullptr;
  }
  // Views in windows are not touched here; buf_close repoints or frees them first.
  pos_free(ts, own_pos(ts, buf));
  buf->own_pos = -1;
  buf_ring_unlink(bl, buf);
  // A name search parked on this handle starts again from the first buffer on its next call.
  if (bl.match_cursor == buf->handle) bl.match_cursor = -1;
  htab_free(&bl.buffers, buf);
}

BufferRec* buf_ring_head(TextState& ts) { return ts.buffers.ring; }
TextWindow* window_edit_list_head(TextState& ts) { return ts.buffers.edit_head; }
int buf_live_count(TextState& ts) { return ts.buffers.buffers.live; }

// ---- the current window ---------------------------------------------------------

TextWindow* window_current(TextState& ts) { return ts.buffers.current; }
PosRecord* view_current(TextState& ts) {
  TextWindow* w = ts.buffers.current;
  return w ? w->view : nullptr;
}
BufferRec* buf_current(TextState& ts) {
  PosRecord* v = view_current(ts);
  return v ? v->buffer : nullptr;
}

void buf_swap_locals(TextState& ts, BufferRec* previous) {
  // While buf_close runs (nested_edit set), locals stay put. Otherwise they move only when the
  // current buffer changed: the old buffer's are saved before the new one's load.
  if (ts.buffers.nested_edit) return;
  BufferRec* cur = buf_current(ts);
  if (cur == previous) return;
  if (previous) buflocal_save(ts, previous);
  if (cur) buflocal_load(ts, cur);
  ts.curline.redraw |= 0x880;
}

void view_activate(TextState& ts, PosRecord* view) {
  BufferListState& bl = ts.buffers;
  BufferRec* prev = buf_current(ts);
  // A view names its window by owner. A buffer's own position has owner -1, so the current window
  // takes it and becomes its owner.
  TextWindow* w = window_record(ts, view->owner);
  if (!w) w = bl.current;  // a buffer's own position: the current window takes it
  if (!w) return;
  bl.current = w;
  if (view->owner < 0) view->owner = w->handle;
  w->view = view;
  if (view->buffer) view->buffer->redraw = 1;
  ts.curline.redraw |= 0xffffu & ~0x4100u;
  // prev was read before the switch, so the swap compares the old buffer with the new one.
  buf_swap_locals(ts, prev);
}

void window_set_current(TextState& ts, TextWindow* obj, int flags) {
  BufferListState& bl = ts.buffers;
  // The current line is flushed into its buffer before the current window changes.
  line_flush_current(ts);
  TextWindow* old = bl.current;
  BufferRec* prev = buf_current(ts);
  if (obj && obj->view) {
    BufferRec* b = obj->view->buffer;
    uint8_t keep = b ? b->redraw : 0;
    view_activate(ts, obj->view);
    // Flag 2 restores the target buffer's redraw flag as it was before activation.
    if ((flags & 2) && b) b->redraw = keep;
    return;
  }
  // A null window or one with no view becomes current directly. The leaving buffer's locals are
  // saved unless a close is under way, and none are loaded.
  if (prev && !bl.nested_edit) buflocal_save(ts, prev);
  bl.current = obj;
  // Flag 2 returns before any redraw bit changes.
  if (flags & 2) return;
  uint32_t& redraw = ts.curline.redraw;
  if (old && old->view && (redraw & 0xa042)) {
    redraw &= ~0xa042u;
    redraw |= 3;
  }
  redraw |= 4;
}

void window_make_current_redraw(TextState& ts, TextWindow* obj) {
  window_set_current(ts, obj, 0);
  if (BufferRec* b = buf_current(ts)) b->redraw = 1;
  uint32_t& redraw = ts.curline.redraw;
  redraw |= 0x20be;
  if (obj && !obj->view) redraw |= 4;
  redraw |= 0x800;
}

void window_push_current(TextState& ts, TextWindow* obj, WindowSave& save) {
  BufferListState& bl = ts.buffers;
  ++bl.nesting;
  // A handle alone could later name a reused slot, so its generation is kept too. A null current
  // window or object is saved as 0.
  save.current = bl.current ? bl.current->handle : 0;
  save.generation = bl.current ? htab_generation(&bl.windows, bl.current->handle) : 0;
  save.object = obj ? obj->handle : 0;
  save.bits = ts.curline.redraw;
  window_set_current(ts, obj, 2);
}

void window_pop_current(TextState& ts, const WindowSave& save) {
  BufferListState& bl = ts.buffers;
  if (bl.nesting > 0) --bl.nesting;
  TextWindow* w = window_record(ts, save.current);
  // The old window comes back only if its slot still has the saved generation, so a window freed
  // meanwhile, or freed and reused, is not restored. The saved redraw bits return regardless,
  // except 0x100.
  if (w && htab_generation(&bl.windows, save.current) == save.generation) window_set_current(ts, w, 2);
  ts.curline.redraw |= save.bits & ~0x100u;
}

// ---- showing buffers --------------------------------------------------------------

int32_t view_attach_buffer(TextState& ts, const PosRecord* tmpl, BufferRec* buf, PosRecord** view_out, int flags,
                           bool keep_window) {
  TextWindow* w = ts.buffers.current;
  // A missing current window or buffer fails before anything changes.
  if (!w || !buf) return ERR_NOT_ALLOWED_ON_OBJECT;
  const bool had_view = w->view != nullptr;
  PosRecord* v;
  bool made = false;
  // Flags other than 0 and 2, or a window with no view yet, make a new view. Flags 0 and 2
  // re-point the current view, and with flag 2 its place is not saved into the old buffer.
  if ((flags != 0 && flags != 2) || !had_view) {
    v = pos_alloc(ts);
    if (!v) return ERR_TOO_MANY_SELECTIONS;
    made = true;
    // The new view starts as a copy of the template, takes the buffer and joins its ring, then
    // goes after the current view and becomes the window's view.
    pos_copy(v, tmpl);
    v->kind[0] = 1;
    v->buffer = buf;
    pos_link_to_buffer(v, buf);
    view_link_after(v, w->view);
    w->view = v;
    v->owner = w->handle;
  } else {
    v = w->view;
    view_repoint(ts, v, buf, flags != 2);
  }
  buf->redraw = 1;
  ts.curline.redraw |= 0x203a;
  window_link_edit_list(ts, w);
  // A window getting its first view has its editor window made now. If that fails, a view made
  // here is freed again, and a window left without views leaves the edit list.
  if (!had_view && !keep_window) {
    const bool first = (w->flags & kWinHidden) != 0;
    if (edit_window_create(ts, w, first) != 0) {
      if (made) {
        pos_free(ts, v);
        if (!w->view) window_unlink_edit_list(ts, w);
      }
      return ERR_TOO_MANY_WINDOWS;
    }
  }
  if (!keep_window) {
    view_check_row(ts, v);
    view_fix_rows(ts, v, buf);
  }
  // Reset on every show, also when the window is kept.
  v->display[kDisplayReset] = -1;
  if (view_out) *view_out = v;
  return 0;
}

int32_t view_show_buffer(TextState& ts, BufferRec* buf, int flags) {
  line_flush_current(ts);
  BufferRec* prev = buf_current(ts);
  // The own position is the template, so a new view opens where the buffer was last left.
  PosRecord* o = own_pos(ts, buf);
  if (!o) return ERR_INVALID_ARGUMENT;
  int32_t rc = view_attach_buffer(ts, o, buf, nullptr, flags, false);
  if (rc == 0) buf_swap_locals(ts, prev);
  return rc;
}

// ---- window ids ------------------------------------------------------------------

int32_t window_id_of(const TextWindow* obj) { return obj ? obj->handle : 0; }

PosRecord* window_id_view(TextState& ts, int32_t id) {
  // Positive ids are window handles, and negative ids are ones' complements of position handles:
  // id -1 names position 0, id -6 position 5. A position counts only while it is in a window ring
  // and owned by a live window; id 0 names nothing.
  if (id > 0) {
    TextWindow* w = window_record(ts, id);
    return w ? w->view : nullptr;
  }
  if (id == 0) return nullptr;
  PosRecord* p = pos_record(ts, ~id);
  return p && p->win_next && p->owner >= 0 && window_record(ts, p->owner) ? p : nullptr;
}

bool window_id_is_valid(TextState& ts, int32_t id) {
  if (id > 0) return window_record(ts, id) != nullptr;
  return window_id_view(ts, id) != nullptr;
}

int32_t window_id_activate(TextState& ts, int32_t id) {
  if (!window_id_is_valid(ts, id)) return ERR_INVALID_ARGUMENT;
  if (id > 0) {
    window_set_current(ts, window_record(ts, id), 0);
  } else {
    line_flush_current(ts);
    // A negative id activates that one view in its window, after flushing the current line;
    // window_set_current flushes on its own.
    view_activate(ts, window_id_view(ts, id));
  }
  return 0;
}

// ---- lookup by name ---------------------------------------------------------------

namespace {
bool name_matches(const BufferRec* b, std::string_view want, int flags) {
  // Hidden buffers match only with kMatchHidden. An exact match compares file names; otherwise
  // want must be a prefix of the stripped name, so an empty want matches every buffer.
  if ((b->flags & kBufHidden) && !(flags & kMatchHidden)) return false;
  std::string_view have = strip_blanks(b->name.view());
  if (flags & kMatchExact) return same_file_name(have, want);
  return have.substr(0, want.size()) == want;
}
}  // namespace

BufferRec* buf_match_next(TextState& ts, std::string_view name, bool restart, int flags) {
  BufferListState& bl = ts.buffers;
  // match_cursor holds the handle of the last match, and -1 starts the scan at handle 0. The
  // command-line buffer never matches.
  if (restart) bl.match_cursor = -1;
  std::string_view want = strip_blanks(name);
  for (int32_t h = bl.match_cursor + 1; h < bl.buffers.count; ++h) {
    BufferRec* b = buf_record(ts, h);
    if (!b || b == bl.cmdline) continue;
    if (name_matches(b, want, flags)) {
      bl.match_cursor = h;
      return b;
    }
  }
  // Past the end, the cursor stays at the table size, so later calls return null until a restart.
  bl.match_cursor = bl.buffers.count;
  return nullptr;
}

PosRecord* buf_find(TextState& ts, std::string_view name) {
  BufferListState& bl = ts.buffers;
  // Unlike the match scan, names are not stripped and hidden buffers and the command line count
  // too. The result is the buffer's own position.
  for (int32_t h = 0; h < bl.buffers.count; ++h) {
    BufferRec* b = buf_record(ts, h);
    if (b && same_file_name(b->name.view(), name)) return own_pos(ts, b);
  }
  return nullptr;
}

namespace {
bool window_matches(const TextWindow* w, std::string_view want, int flags) {
  // A window must show a buffer. Hidden windows, windows not shown (unless kWinMatchI) and the
  // edit-mode filters are checked before the name.
  if (!w->view || !w->view->buffer) return false;
  if ((w->flags & kWinHidden) && !(flags & kWinMatchHidden)) return false;
  if (!(flags & kWinMatchI) && !edit_window_shown(w)) return false;
  if ((flags & kWinMatchEditMode) && !w->edit_mode) return false;
  if ((flags & kWinMatchNotEditMode) && w->edit_mode) return false;
  std::string_view have = strip_blanks(w->view->buffer->name.view());
  if (flags & kWinMatchExact) return same_file_name(have, want);
  return have.substr(0, want.size()) == want;
}
}  // namespace

TextWindow* window_match_next(TextState& ts, std::string_view name, bool restart, int flags) {
  BufferListState& bl = ts.buffers;
  // A restart sets the cursor to 0, so the scan begins at handle 1, past the reserved slot.
  if (restart) bl.win_cursor = 0;
  std::string_view want = strip_blanks(name);
  for (int32_t h = bl.win_cursor + 1; h < bl.windows.count; ++h) {
    TextWindow* w = window_record(ts, h);
    if (w && window_matches(w, want, flags)) {
      bl.win_cursor = h;
      return w;
    }
  }
  bl.win_cursor = bl.windows.count;
  return nullptr;
}

TextWindow* window_find(TextState& ts, std::string_view name, int flags) {
  BufferListState& bl = ts.buffers;
  std::string_view want = strip_blanks(name);
  for (int32_t h = 1; h < bl.windows.count; ++h)
    if (TextWindow* w = window_record(ts, h); w && window_matches(w, want, flags)) return w;
  return nullptr;
}

// ---- closing ----------------------------------------------------------------------

int32_t buf_close(TextState& ts, BufferRec* buf) {
  BufferListState& bl = ts.buffers;
  // Returns 1 and changes nothing for a null buffer, the command line, a process buffer or a
  // buffer kbdmac_is_target_buffer names; returns 0 once the buffer is closed.
  if (!buf || buf == bl.cmdline) return 1;
  if (proc_is_process_buffer(ts, buf) || kbdmac_is_target_buffer(ts, buf)) return 1;
  line_flush_current(ts);
  // nested_edit keeps buf_swap_locals idle while views move, and is cleared once the buffer is
  // gone.
  bl.nested_edit = 1;
  BufferRec* prev_current = buf_current(ts);

  bool other_visible = false;
  // Views move to the nearest buffer before this one in the ring, never the command line. Hidden
  // buffers are passed over while any other shown buffer exists. With no other buffer, the views
  // are freed.
  for (BufferRec* b = buf->ring_next; b && b != buf; b = b->ring_next)
    if (!(b->flags & kBufHidden) && b != bl.cmdline) other_visible = true;
  BufferRec* target = nullptr;
  for (BufferRec* b = buf->ring_prev; b && b != buf; b = b->ring_prev) {
    if (b == bl.cmdline) continue;
    if (other_visible && (b->flags & kBufHidden)) continue;
    target = b;
    break;
  }

  // Every view of the buffer, in every window.
  for (int32_t h = 0; h < bl.windows.count; ++h) {
    TextWindow* w = window_record(ts, h);
    if (!w || !w->view) continue;
    PosRecord* v = w->view;
    // The ring is counted first, since freeing views changes it during the walk; next is taken
    // before each view is handled.
    int n = 0;
    for (PosRecord* p = v;; p = p->win_next) {
      ++n;
      if (p->win_next == v) break;
    }
    PosRecord* p = v;
    for (int i = 0; i < n; ++i) {
      PosRecord* next = p->win_next;
      if (p->buffer == buf) {
        if (target) {
          view_repoint(ts, p, target, false);
          target->redraw = 1;
        } else {
          pos_free(ts, p);
        }
      }
      p = next;
    }
    // A window whose views have all gone leaves the edit list.
    if (!w->view) window_unlink_edit_list(ts, w);
  }

  if (bl.hooks.deselect_buffer) bl.hooks.deselect_buffer(ts, buf);
  // Positions still in the ring (marks of others) no longer name a buffer.
  PosRecord* o = own_pos(ts, buf);
  // Both loops end only because pos_unlink_from_buffer moves pos_ring on. The first clears
  // positions from the ring head until the own position comes up; the second takes those beside
  // it, and buf_free frees the own position itself.
  while (buf->pos_ring && buf->pos_ring != o) {
    PosRecord* p = buf->pos_ring;
    pos_unlink_from_buffer(p);
    p->buffer = nullptr;
  }
  while (o && o->buf_next && o->buf_next != o) {
    PosRecord* p = o->buf_next;
    pos_unlink_from_buffer(p);
    p->buffer = nullptr;
  }
  store_close_buffer(ts, buf);
  buf_free(ts, buf);
  bl.nested_edit = 0;
  // When the closed buffer was current, nothing is saved for it, and the new current buffer's
  // locals are loaded.
  buf_swap_locals(ts, prev_current == buf ? nullptr : prev_current);
  if (BufferRec* c = buf_current(ts)) c->redraw = 1;
  ts.curline.redraw |= 0x20ba;
  return 0;
}

// ---- creating and naming -----------------------------------------------------------

int32_t buf_create_from_file(TextState& ts, BufferRec** out, const BufCreateArgs& a) {
  // out stays null on every failure. The descriptor is this function's to close on failure, and on
  // success it stays in the buffer as source_fd.
  if (out) *out = nullptr;
  BufferRec* b = buf_new(ts);
  if (!b) {
    if (a.fd >= 0) ::close(a.fd);
    return ERR_TOO_MANY_FILES;
  }
  b->name.assign(a.name);
  b->record_len = a.record_len;
  b->source_fd = a.fd;
  b->eol[0] = a.eol[0];
  b->eol[1] = a.eol[1];
  b->keep_open = a.keep_open;
  b->edit_state = 3;
  b->no_tab_expand = 0;
  b->edit_state2 = 0;
  b->backup_state = 4;
  b->load_state = a.read_only ? 1 : 0;
  if (a.read_only) b->locals.mode_name.assign("Read only");
  b->file_read_only = a.file_read_only ? 1 : 0;
  b->expand_tabs_load = a.expand_tabs ? 1 : 0;
  b->undo_limit = a.undo_steps;
  b->undo_enable = a.undo_steps != 0;
  b->no_reread = a.no_reread ? 1 : 0;
  b->lex_state = 0;
  b->recolour_first = 0;
  b->recolour_last = 0x7fffffff;

  PosRecord* o = own_pos(ts, b);
  StoreLoadOptions opt;
  opt.whole = a.load_mode == 1;
  opt.ctrlz_stop = a.ctrlz_stop;
  opt.mode = a.load_mode;
  opt.eol_given = a.eol_given;
  int32_t rc = store_load_file(ts, o, b, opt);
  const EditSettings& settings = ts.curline.settings;
  // Lines are counted only after a good load, when asked, without tab expansion, and when the
  // settings show a line count.
  if (rc == 0 && a.count_lines && !a.expand_tabs && settings.line_count_display >= 0) {
    int32_t total = 0;
    rc = pos_count_lines(ts, o, b, total);
  }
  // A failed load or count closes the store and the descriptor, frees the buffer and returns rc.
  if (rc) {
    store_close_buffer(ts, b);
    if (b->source_fd >= 0) ::close(b->source_fd);
    b->source_fd = -1;
    buf_free(ts, b);
    return rc;
  }
  if (a.no_reread) b->no_reread = 1;
  // The row of the own position: its line, with the top-of-file line as row 0 when shown.
  bool shown = settings.show_top_line && (!a.window || edit_window_full_editor(a.window));
  o->row = o->line < 0 ? 0 : (shown ? o->line : o->line - 1);
  if (o->row < 0) o->row = 0;
  // Set only when the own position is at index 0 of the first block.
  o->display[0] = (o->block == b->first_block && o->index == 0) ? 1 : 0;
  save_display_words(ts, b);
  b->word_chars.assign("A-Za-z0-9_$");
  if (out) *out = b;
  return 0;
}

void buf_set_mode_name(TextState& ts, BufferRec* buf, std::string_view name) {
  buf->locals.mode_name.assign(name);
  redraw_bits(ts) |= 0x80;
}

int32_t buf_set_name_current(TextState& ts, std::string_view name) {
  BufferRec* b = buf_current(ts);
  if (!b) return ERR_NOT_ALLOWED_ON_OBJECT;
  // A name equal by the file-name rule changes nothing, so redraw and backup state stay.
  if (same_file_name(b->name.view(), name)) return 0;
  b->name.assign(name);
  b->redraw = 1;
  b->backup_state = 2;
  b->file_read_only = 0;  // another file now
  ts.curline.redraw |= 0x20;
  return 0;
}

int32_t buf_add_local_var_all(TextState& ts, int32_t names_index, const void* value, int32_t length) {
  BufferListState& bl = ts.buffers;
  // Buffers are visited in handle order, stopping at the first failure with ERR_NOT_ENOUGH_MEMORY
  // whatever buflocal_add returned. Buffers already done keep the variable.
  for (int32_t h = 0; h < bl.buffers.count; ++h)
    if (BufferRec* b = buf_record(ts, h))
      if (int32_t rc = buflocal_add(b, names_index, value, length); rc) return ERR_NOT_ENOUGH_MEMORY;
  return 0;
}

void view_sync_idle(TextState& ts, TextWindow* obj) {
  BufferListState& bl = ts.buffers;
  // A window with no view is skipped. Otherwise it is made current, the line is flushed, its
  // buffer's rows are fixed, and the selection hook runs if set.
  if (!obj || !obj->view) return;
  if (obj != bl.current) window_set_current(ts, obj, 0);
  line_flush_current(ts);
  if (BufferRec* b = obj->view->buffer) view_fix_rows(ts, nullptr, b);
  if (bl.hooks.reextend_selection) bl.hooks.reextend_selection(ts);
}

void window_close_if_no_view(TextState& ts) {
  BufferListState& bl = ts.buffers;
  TextWindow* w = bl.current;
  // A form or control shows no buffer by nature and is the macros' own:
  // only a window still waiting for its text (no kind yet) goes.
  if (!w || w->view || edit_window_has_kind(w)) return;
  edit_window_close(ts, w);
}

// ---- switching ---------------------------------------------------------------------------

int32_t buf_switch(TextState& ts, int dir, bool hidden, int show_flags, bool keep_redraw) {
  BufferRec* cur = buf_current(ts);
  if (!cur) return ERR_NOT_ALLOWED_ON_OBJECT;
  // The walk follows the ring in dir, passing the command line and, unless hidden is set, hidden
  // buffers. Arriving back at cur means nothing qualifies, and 0 returns with no change.
  BufferRec* b = cur;
  do {
    b = dir > 0 ? b->ring_next : b->ring_prev;
  } while (b != cur && (b == ts.buffers.cmdline || ((b->flags & kBufHidden) && !hidden)));
  if (b == cur) return 0;
  uint8_t keep = b->redraw;
  int32_t rc = view_show_buffer(ts, b, show_flags);
  // The target's redraw flag is put back even when showing failed.
  if (keep_redraw) b->redraw = keep;
  return rc;
}

int32_t view_switch(TextState& ts, int dir) {
  PosRecord* v = view_current(ts);
  if (!v) return ERR_NOT_ALLOWED_ON_OBJECT;
  line_flush_current(ts);
  PosRecord* n = dir > 0 ? v->win_next : v->win_prev;
  if (n && n != v) view_activate(ts, n);
  return 0;
}

int32_t view_quit(TextState& ts) {
  TextWindow* w = ts.buffers.current;
  PosRecord* v = view_current(ts);
  if (!v) return ERR_NOT_ALLOWED_ON_OBJECT;
  // The command line's view is never quit.
  if (v->buffer == ts.buffers.cmdline) return 0;
  line_flush_current(ts);
  // With other views present, the current view is freed and the next made active. The last view
  // goes only by closing the window, allowed when its owner is 0 or it is a combo window.
  if (v->win_next && v->win_next != v) {
    PosRecord* next = v->win_next;
    pos_free(ts, v);
    w->view = next;
    view_activate(ts, next);
    if (next->buffer) next->buffer->redraw = 1;
    ts.curline.redraw |= 0xa038;
    return 0;
  }
  if (w->owner != 0 && !edit_window_is_combo(w)) return ERR_NOT_ALLOWED_ON_OBJECT;
  edit_window_close(ts, w);
  return 0;
}

namespace {
// Whether one of the window's views shows the buffer.
bool window_shows(const TextWindow* w, const BufferRec* b) {
  const PosRecord* v = w->view;
  for (const PosRecord* p = v; p;) {
    if (p->buffer == b) return true;
    p = p->win_next;
    if (p == v) break;
  }
  return false;
}
}  // namespace

int32_t buf_delete_current(TextState& ts) {
  BufferListState& bl = ts.buffers;
  BufferRec* b = buf_current(ts);
  if (!b) return ERR_NOT_ALLOWED_ON_OBJECT;
  // The windows that show it: one left without any view would be dead, so
  // it closes (the buffer was the only one to show).
  std::vector<std::pair<TextWindow*, uint32_t>> showing;
  // Windows are recorded with their slot generation, since buf_close may free some. Afterwards
  // only those whose slot still holds the same record and generation, and which have no view, are
  // closed.
  for (int32_t h = 1; h < bl.windows.count; ++h)
    if (TextWindow* w = window_record(ts, h); w && w->view && window_shows(w, b))
      showing.emplace_back(w, htab_generation(&bl.windows, h));
  buf_close(ts, b);
  for (auto [w, generation] : showing)
    if (window_record(ts, w->handle) == w && htab_generation(&bl.windows, w->handle) == generation && !w->view)
      edit_window_close(ts, w);
  return 0;
}

BufHooks& buf_hooks(TextState& ts) { return ts.buffers.hooks; }

void buf_shutdown(TextState& ts) {
  BufferListState& bl = ts.buffers;
  // The current line and snapshot are reset first, dropping any unsaved line.
  ts.curline.line = CurrentLine{};
  ts.curline.snap = ViewSnapshot{};
  // Each buffer's store and locals are released here. Positions, views and windows go with their
  // tables, without the unlinking buf_free does.
  for (int32_t h = 0; h < bl.buffers.count; ++h) {
    if (BufferRec* b = buf_record(ts, h)) {
      store_close_buffer(ts, b);
      buflocal_free(b);
    }
  }
  htab_release(&bl.windows);
  htab_release(&bl.buffers);
  htab_release(&bl.positions);
  bl.current = nullptr;
  bl.ring = nullptr;
  bl.edit_head = nullptr;
  bl.match_cursor = -1;
  bl.win_cursor = 0;
  bl.nesting = 0;
  bl.cmdline = nullptr;
  bl.nested_edit = 0;
  bl.hooks = BufHooks{};
}

// Returns an empty string when the rings agree with the tables, else text naming the first
// disagreement. It walks the buffer ring, each position ring, then every window's view ring.
std::string buf_check(TextState& ts) {
  BufferListState& bl = ts.buffers;
  int n = 0;
  if (bl.ring) {
    // The walk stops once it has seen more buffers than the table holds, so a ring that never
    // returns to its head still ends and then fails the count check.
    BufferRec* b = bl.ring;
    do {
      if (b->ring_next->ring_prev != b) return "buffer ring links disagree";
      if (!buf_record(ts, b->handle)) return "dead buffer in the ring";
      PosRecord* o = own_pos(ts, b);
      if (!o || !pos_in_ring(o, b)) return "own position not in its buffer's ring";
      for (PosRecord* p = b->pos_ring;;) {
        if (p->buffer != b) return "position names another buffer";
        if (p->buf_next->buf_prev != p) return "position ring links disagree";
        p = p->buf_next;
        if (p == b->pos_ring) break;
      }
      ++n;
      b = b->ring_next;
    } while (b != bl.ring && n <= bl.buffers.count);
  }
  // A live buffer missing from the ring is caught here too.
  if (n != bl.buffers.live) return "ring and table disagree on the buffer count";
  for (int32_t h = 1; h < bl.windows.count; ++h) {
    TextWindow* w = window_record(ts, h);
    if (!w || !w->view) continue;
    PosRecord* v = w->view;
    for (PosRecord* p = v;;) {
      if (p->owner != w->handle) return "view owned by another window";
      if (!p->buffer || !pos_in_ring(p, p->buffer)) return "view not in its buffer's ring";
      if (p->win_next->win_prev != p) return "view ring links disagree";
      p = p->win_next;
      if (p == v) break;
    }
  }
  return "";
}
