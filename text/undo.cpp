// Undo log: records in undo blocks, checkpoints, replay. See undo.h.
//
// Records are little-endian; byte 0 holds the kind and the marks. Each
// field's offset from that byte is named once, in `field` below.

#include "text/undo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/check.h"
#include "base/le.h"
#include "base/messages.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/selection.h"
#include "text/store.h"
#include "text/store_edit.h"
#include "text/text_state.h"
#include "text/ui_port.h"

namespace {
constexpr uint16_t kColourBits = 0x0f;  // the colour coder's state, never undone
constexpr int32_t kModifiedSize = 6;    // kind 10: kind, old value, text id
}  // namespace

// Field offsets of the records, by kind (sizes in brackets). Points are
// 64-bit buffer offsets; a zero-line count goes with the point it follows.
namespace field {
// Kinds 6 inserted [16], 7 deleted, 11 copied [32], 14 flags [20]: the line.
constexpr int32_t kZero = 4;
constexpr int32_t kPoint = 8;  // also of kinds 2, 3 and 8, 9
// 0 column [8], 1 column and display word 1 [12].
constexpr int32_t kOldColumn = 4, kOldWord1 = 8;
// 2 line [16], 3 line with its zero-line count [20].
constexpr int32_t kOldRow = 4, kOldZero = 16;
// 7 deleted [24 + n + 4c]: c lines (times the deletion sign), then n text
// bytes, the raw text, and per line u16 flags, u16 length.
constexpr int32_t kLineCount = 16, kTextBytes = 20, kText = 24;
// 8 changed, 9 changed with a zero-line count [32 + n]: the first changed
// byte (1-based), the point, the new length, u16 old flags (and u16 0), the
// zero-line count (kind 9 only nonzero), n, the n old bytes.
constexpr int32_t kFirstByte = 4, kNewLength = 16, kOldFlags = 20, kChangedZero = 24, kOldLength = 28, kOldText = 32;
// 10 modified [6]: u8 old modified-at-checkpoint value, u32 the id of the
// text before the step.
constexpr int32_t kOldModified = 1, kTextId = 2;
// 11 copied: the lines and the place of the last one.
constexpr int32_t kCopiedLines = 16, kLastZero = 20, kLastPoint = 24;
// 12 display words 2 and 3 [12], 13 display word 4 [8].
constexpr int32_t kOldWord2 = 4, kOldWord3 = 8, kOldWord4 = 4;
// 14 flags: u16 old flags (and u16 0).
constexpr int32_t kLineFlags = 16;
// 4 selection [40]: both ends, then the begin mark's kinds 1 to 3.
constexpr int32_t kBeginZero = 4, kBeginPoint = 8, kBeginColumn = 16, kEndZero = 20, kEndPoint = 24, kEndColumn = 32,
                  kMarkKinds = 36;
// 15 marker [1]: the kind alone.
}  // namespace field

namespace {

constexpr int32_t kHeaderSize = static_cast<int32_t>(sizeof(UndoBlockHeader));

UndoBlockHeader* header(Page* p) { return reinterpret_cast<UndoBlockHeader*>(&p->cont); }
uint8_t* area(Page* p) { return reinterpret_cast<uint8_t*>(&p->cont) + kHeaderSize; }
int32_t area_size(TextState& ts) { return store_image_size(ts.store) - kHeaderSize; }

int32_t get_block(TextState& ts, Page*& p, int32_t block, BufferRec* buf) {
  int32_t rc = store_get_page(ts, p, block, buf);
  return rc ? ERR_SPILL_IO : 0;
}

// A fresh undo block chained as the newest.
int32_t new_block(TextState& ts, UndoState& st, BufferRec* buf) {
  int32_t b = store_new_block(ts, -1, -1, -1);
  if (b < 0) return ERR_SPILL_IO;
  Page* p = store_block(ts.store, b).page;
  UndoBlockHeader* h = header(p);
  h->newer = -1;
  h->older = st.newest;
  h->steps = 0;
  h->free = area_size(ts);
  h->first_step = area_size(ts);
  p->dirty = 1;
  if (st.newest < 0) {
    st.oldest = b;
    st.oldest_steps = 0;
  } else {
    Page* q = nullptr;
    if (get_block(ts, q, st.newest, buf)) {
      store_free_block(ts, b);
      return ERR_SPILL_IO;
    }
    header(q)->newer = b;
    q->dirty = 1;
  }
  st.newest = b;
  ZVX_ASSERT(st.oldest >= 0, "undo log: a newest block without an oldest");
  return 0;
}

// Room for a record of `size` bytes in the newest block; the page stays
// addressable until the next store call.
uint8_t* undo_alloc(TextState& ts, int32_t size, BufferRec* buf, int32_t* err) {
  UndoLogState& ulog = ts.undo;
  UndoState& st = undo_state(ulog, buf);
  if (ulog.replay.replaying)
    ulog.replay.written = true;
  else if (!ulog.cursor_records)
    st.redo = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (st.newest < 0 || attempt == 1) {
      *err = new_block(ts, st, buf);
      if (*err) return nullptr;
    }
    Page* p = nullptr;
    *err = get_block(ts, p, st.newest, buf);
    if (*err) return nullptr;
    UndoBlockHeader* h = header(p);
    ZVX_ASSERT(h->free >= 0 && h->free <= area_size(ts), "undo log: free bytes of the newest block");
    ZVX_ASSERT(h->newer == -1, "undo log: records written into a block that is not the newest");
    if (h->free - size >= 0) {
      h->free -= size;
      p->dirty = 1;
      st.step_has_changes = 1;
      st.last_block = st.newest;
      st.last_off = h->free;
      st.last_size = size;
      return area(p) + h->free;
    }
  }
  *err = ERR_SPILL_IO;
  return nullptr;
}

// A record of a change of the text: the step gives the text a new id.
uint8_t* text_alloc(TextState& ts, int32_t size, BufferRec* buf, int32_t* err) {
  uint8_t* r = undo_alloc(ts, size, buf, err);
  if (r) undo_state(ts.undo, buf).step_text = 1;
  return r;
}

// Bytes the newest block still has for records (0 without a block).
int32_t undo_newest_room(TextState& ts, BufferRec* buf) {
  UndoState& st = undo_state(ts.undo, buf);
  Page* p = nullptr;
  if (st.newest < 0 || get_block(ts, p, st.newest, buf)) return 0;
  return header(p)->free;
}

int32_t fail(TextState& ts, int32_t rc) {
  ui_show_error(ts, rc);
  return rc;
}

bool undo_on(const BufferRec* buf) { return buf->undo_enable && buf->undo_limit != 0; }

// ---- store hooks ----

int32_t hook_inserted(TextState& ts, BufferRec* buf, int64_t point, int32_t zero) {
  return undo_record_insert_line(ts, point, zero, buf);
}
int32_t hook_deleted(TextState& ts, BufferRec* buf, int64_t point, int32_t zero, const uint8_t* raw, int32_t len,
                     const LineEntry* entries, int32_t count) {
  return undo_record_delete_lines(ts, point, zero, raw, len, entries, count, buf);
}
int32_t hook_copied(TextState& ts, BufferRec* buf, int64_t point, int32_t zero, int32_t count, int64_t last_point,
                    int32_t last_zero) {
  return undo_record_copy_lines(ts, point, zero, count, last_point, last_zero, buf);
}
int32_t hook_flags(TextState& ts, BufferRec* buf, int64_t point, int32_t zero, uint16_t old_flags) {
  return undo_record_line_flags(ts, point, zero, old_flags, buf);
}
int32_t hook_changed(TextState& ts, BufferRec* buf, int64_t point, int32_t zero, const uint8_t* old_text,
                     int32_t old_len, const uint8_t* new_text, int32_t new_len, uint16_t old_flags) {
  return undo_record_replace_line(ts, old_text, old_len, new_text, new_len, point, zero, old_flags, buf);
}

// ---- replay handlers ----

int64_t get_i64(const uint8_t* p) {
  return static_cast<int64_t>(le::get_u32(p)) | (static_cast<int64_t>(le::get_i32(p + 4)) << 32);
}
void put_i64(uint8_t* p, int64_t v) {
  le::put_u32(p, static_cast<uint32_t>(v));
  le::put_i32(p + 4, static_cast<int32_t>(v >> 32));
}

constexpr int kHintSteps = 64;  // steps of the walk from the hint

void hint_set(UndoLogState& ulog, const PosRecord* at) {
  if (!ulog.hint_linked) return;
  pos_copy_place(&ulog.hint, at);
}

bool hint_walk(TextState& ts, UndoLogState& ulog, PosRecord* pos, BufferRec* buf, int64_t point) {
  if (!ulog.hint_linked || buf->record_len || ulog.hint.block < 0)
    return false;  // records may be empty: no unique start
  PosRecord q{};
  pos_copy_place(&q, &ulog.hint);
  q.buffer = buf;
  int64_t at = q.base + q.offset;
  const bool down = at < point;
  for (int i = 0; i <= kHintSteps; ++i) {
    if (at == point) {
      *pos = q;
      return true;
    }
    if (down != (at < point)) return false;  // passed it: not a line start
    if ((down ? pos_next_line(ts, &q, buf) : pos_prev_line(ts, &q, buf)) != 0) return false;
    at = q.base + q.offset;
  }
  return false;
}

int32_t goto_point(TextState& ts, PosRecord* pos, BufferRec* buf, int64_t point, int32_t zero) {
  UndoLogState& ulog = ts.undo;
  if (zero == 0 && hint_walk(ts, ulog, pos, buf, point)) {
    hint_set(ulog, pos);
    return 0;
  }
  *pos = PosRecord{};
  pos->buffer = buf;
  pos->line = -1;
  int32_t rc = pos_goto_point(ts, pos, point, zero);
  if (rc == 0) hint_set(ulog, pos);
  return rc;
}

int32_t replay_inserted(TextState& ts, const uint8_t* r, BufferRec* buf) {
  PosRecord q;
  int32_t rc = goto_point(ts, &q, buf, get_i64(r + field::kPoint), le::get_i32(r + field::kZero));
  if (rc) return rc;
  rc = pos_next_line(ts, &q, buf);
  if (rc) return rc;
  rc = line_delete(ts, &q, buf);
  if (rc == ERR_BOTTOM_OF_FILE) rc = 0;
  ts.undo.replay.mask |= kUndoLinesRemoved;
  return rc;
}

// The lines of a kind-7 record as a source for the store's run insertion.
class RecordLines final : public LineSource {
 public:
  explicit RecordLines(const uint8_t* r)
      : count_(std::abs(le::get_i32(r + field::kLineCount))),
        text_(r + field::kText),
        table_(r + field::kText + le::get_u32(r + field::kTextBytes)) {}
  int32_t next(RunLine& l) override {
    if (i_ >= count_) return 0;
    const uint8_t* e = table_ + 4 * i_++;
    l = RunLine{text_, le::get_u16(e + 2), le::get_u16(e), true};
    text_ += l.len;
    return 1;
  }

 private:
  int32_t count_;
  int32_t i_ = 0;
  const uint8_t* text_;
  const uint8_t* table_;
};

// Deleted lines come back after the line above the place they stood at, in
// one run however many the record holds.
int32_t replay_deleted(TextState& ts, const uint8_t* r, BufferRec* buf) {
  PosRecord q;
  int32_t rc = goto_point(ts, &q, buf, get_i64(r + field::kPoint), le::get_i32(r + field::kZero));
  if (rc == 0) {
    rc = pos_prev_line(ts, &q, buf);  // the line that stood above the deleted ones
  } else if (rc == ERR_INVALID_POINT) {
    rc = 0;  // they were the last lines: q stands on the new last line
  }
  if (rc) return rc;
  RecordLines lines(r);
  int32_t n = 0;
  rc = lines_insert_run(ts, &q, buf, lines, nullptr, &n);
  ts.undo.replay.mask |= kUndoLinesRestored;
  return rc;
}

// Copied lines go again: the run after the recorded line, page by page.
int32_t replay_copied(TextState& ts, const uint8_t* r, BufferRec* buf) {
  PosRecord q;
  int32_t rc = goto_point(ts, &q, buf, get_i64(r + field::kPoint), le::get_i32(r + field::kZero));
  if (rc) return rc;
  rc = pos_next_line(ts, &q, buf);
  if (rc) return rc;
  rc = lines_delete_run(ts, &q, le::get_i32(r + field::kCopiedLines), buf);
  if (rc == ERR_BOTTOM_OF_FILE) rc = 0;
  ts.undo.replay.mask |= kUndoLinesRemoved;
  return rc;
}

// A line's flags as they were, but for the colour state in the low bits.
int32_t replay_flags(TextState& ts, const uint8_t* r, BufferRec* buf) {
  PosRecord q;
  int32_t rc = goto_point(ts, &q, buf, get_i64(r + field::kPoint), le::get_i32(r + field::kZero));
  if (rc) return rc;
  const int32_t now = line_get_flags(ts, &q, buf);
  if (now < 0) return now;
  const uint16_t old = le::get_u16(r + field::kLineFlags);
  rc = line_set_flags(ts, static_cast<uint16_t>((old & ~kColourBits) | (now & kColourBits)), &q, buf);
  ts.undo.replay.mask |= kUndoFlagsRestored;
  return rc;
}

// Flags that a text record brings back itself: no record of their own.
int32_t set_flags_quietly(TextState& ts, uint16_t flags, PosRecord* q, BufferRec* buf) {
  const int32_t saved = buf->undo_enable;
  buf->undo_enable = 0;
  const int32_t rc = line_set_flags(ts, flags, q, buf);
  buf->undo_enable = saved;
  return rc;
}

int32_t replay_changed(TextState& ts, const uint8_t* r, BufferRec* buf) {
  int32_t first = le::get_i32(r + field::kFirstByte);
  int64_t point = get_i64(r + field::kPoint);
  int32_t new_len = le::get_i32(r + field::kNewLength);
  uint16_t flags = le::get_u16(r + field::kOldFlags);
  int32_t zero = le::get_i32(r + field::kChangedZero);
  int32_t n = le::get_i32(r + field::kOldLength);
  std::string old(reinterpret_cast<const char*>(r + field::kOldText), static_cast<size_t>(n));
  PosRecord q;
  int32_t rc = goto_point(ts, &q, buf, point, zero);
  if (rc) return rc;
  std::string line = line_get_string(ts, &q, buf);
  size_t at = static_cast<size_t>(first - 1);
  if (at > line.size() || at + static_cast<size_t>(new_len) > line.size())
    return ERR_INVALID_POINT;  // not the line this record was written for
  line.replace(at, static_cast<size_t>(new_len), old);
  rc = line_replace_text(ts, line.data(), static_cast<int32_t>(line.size()), &q, buf);
  if (rc) return rc;
  rc = set_flags_quietly(ts, flags, &q, buf);
  ts.undo.replay.mask |= kUndoTextRestored;
  return rc;
}

int32_t replay_record(TextState& ts, const uint8_t* r, BufferRec* buf) {
  UndoLogState& ulog = ts.undo;
  switch (static_cast<UndoKind>(r[0] & kUndoKindMask)) {
    case UndoKind::kColumn:
      ulog.replay.column = le::get_i32(r + field::kOldColumn);
      ulog.replay.col_flag = true;
      ulog.replay.mask |= kUndoCursorRestored;
      return 0;
    case UndoKind::kColumnWord:
      ulog.replay.column = le::get_i32(r + field::kOldColumn);
      ulog.replay.word1 = le::get_i32(r + field::kOldWord1);
      ulog.replay.col_flag = ulog.replay.word1_flag = true;
      ulog.replay.mask |= kUndoCursorRestored;
      return 0;
    case UndoKind::kWords:
      if (ulog.replay.view) {
        ulog.replay.view->display[1] = le::get_i32(r + field::kOldWord2);
        ulog.replay.view->display[2] = le::get_i32(r + field::kOldWord3);
      }
      buf->redraw = 1;
      redraw_bits(ts) |= kRedrawCaret | kRedrawWindow;
      ulog.replay.mask |= kUndoCursorRestored;
      return 0;
    case UndoKind::kWord4:
      if (ulog.replay.view) ulog.replay.view->display[3] = le::get_i32(r + field::kOldWord4);
      buf->redraw = 1;
      redraw_bits(ts) |= kRedrawCaret | kRedrawWindow;
      ulog.replay.mask |= kUndoCursorRestored;
      return 0;
    case UndoKind::kCopied:
      return replay_copied(ts, r, buf);
    case UndoKind::kFlags:
      return replay_flags(ts, r, buf);
    case UndoKind::kLine:
    case UndoKind::kLineZero:
      ulog.replay.row = le::get_i32(r + field::kOldRow);
      ulog.replay.point = get_i64(r + field::kPoint);
      ulog.replay.zero =
          (r[0] & kUndoKindMask) == static_cast<uint8_t>(UndoKind::kLineZero) ? le::get_i32(r + field::kOldZero) : 0;
      ulog.replay.point_flag = true;
      ulog.replay.mask |= kUndoCursorRestored;
      return 0;
    case UndoKind::kInserted:
      return replay_inserted(ts, r, buf);
    case UndoKind::kDeleted:
      return replay_deleted(ts, r, buf);
    case UndoKind::kChanged:
    case UndoKind::kChangedZero:
      return replay_changed(ts, r, buf);
    case UndoKind::kModified:
      // Unmodified only when the text coming back is the one the file holds.
      ulog.replay.target = le::get_u32(r + field::kTextId);
      ulog.replay.has_target = true;
      ulog.replay.modified = ulog.replay.target != undo_state(ulog, buf).saved_id;
      return 0;
    case UndoKind::kSelection:
      std::memcpy(ulog.replay.sel, r, sizeof ulog.replay.sel);
      ulog.replay.sel_flag = true;
      ulog.replay.mask |= kUndoSelRestored;
      return 0;
    case UndoKind::kSelAppeared:
      sel_clear(ts, sel_active_peek(ts));
      ulog.replay.sel_flag = false;
      ulog.replay.mask |= kUndoSelRestored;
      return 0;
    case UndoKind::kSaveStrip:
      ulog.replay.save_strip = true;
      return 0;
    default:
      return 0;  // markers and records this log does not write
  }
}

// Kind 10 with the modified-at-checkpoint value and the id of the text the
// step started from; false when no block could be had.
bool write_modified(TextState& ts, BufferRec* buf, const UndoState& st, int32_t* err) {
  uint8_t* r = undo_alloc(ts, kModifiedSize, buf, err);
  if (!r) return false;
  r[0] = static_cast<uint8_t>(UndoKind::kModified);
  r[field::kOldModified] = buf->modified_at_checkpoint;
  le::put_u32(r + field::kTextId, st.text_id);
  return true;
}

int32_t record_size(const uint8_t* r) {
  switch (static_cast<UndoKind>(r[0] & kUndoKindMask)) {
    case UndoKind::kColumn:
      return 8;
    case UndoKind::kColumnWord:
      return 12;
    case UndoKind::kLine:
      return 16;
    case UndoKind::kLineZero:
      return 20;
    case UndoKind::kInserted:
      return 16;
    case UndoKind::kDeleted:
      return 24 + static_cast<int32_t>(le::get_u32(r + field::kTextBytes)) +
             4 * std::abs(le::get_i32(r + field::kLineCount));
    case UndoKind::kCopied:
      return 32;
    case UndoKind::kWords:
      return 12;
    case UndoKind::kWord4:
      return 8;
    case UndoKind::kFlags:
      return 20;
    case UndoKind::kChanged:
    case UndoKind::kChangedZero:
      return 32 + le::get_i32(r + field::kOldLength);
    case UndoKind::kModified:
      return kModifiedSize;
    case UndoKind::kSelection:
      return 40;
    default:
      return 1;
  }
}

void replay_reset(TextState& ts, UndoState& st, BufferRec* buf) {
  st.reading = st.newest;
  st.reading_off = area_size(ts);
  Page* p = nullptr;
  if (st.newest >= 0 && get_block(ts, p, st.newest, buf) == 0) st.reading_off = header(p)->free;
}

// Replays records from the reading position until the end of one step (or of
// a run of cursor-only steps in mode 'C'). 0, -2033, or the first error.
int32_t replay_step(TextState& ts, char mode, UndoState& st, BufferRec* buf, bool dry) {
  bool replayed = false;
  bool first_cursor_only = false;
  for (;;) {
    if (st.reading < 0) break;
    Page* p = nullptr;
    int32_t rc = get_block(ts, p, st.reading, buf);
    if (rc) return rc;
    if (st.reading_off >= area_size(ts)) {
      int32_t older = header(p)->older;
      if (older < 0) break;
      rc = get_block(ts, p, older, buf);
      if (rc) return rc;
      st.reading = older;
      st.reading_off = header(p)->free;
      continue;
    }
    if (dry) return 0;
    uint8_t* r = area(p) + st.reading_off;
    if (r[0] & kUndoStop) break;
    if (r[0] & kUndoStepEnd) {
      if (!replayed) {
        first_cursor_only = (r[0] & kUndoCursorOnly) != 0;
      } else if (!(mode == 'C' && first_cursor_only && (r[0] & kUndoCursorOnly))) {
        break;
      }
    }
    // Copy the record out: replaying writes records and may evict this page.
    int32_t size = record_size(r);
    std::string rec(reinterpret_cast<const char*>(r), static_cast<size_t>(size));
    st.reading_off += size;
    rc = replay_record(ts, reinterpret_cast<const uint8_t*>(rec.data()), buf);
    replayed = true;
    if (rc < 0) return rc;
  }
  return replayed ? 0 : ERR_NOTHING_TO_UNDO;
}

// Reads past the cursor-only steps at the reading position (moves made after
// an undo): a redo replays the undo's own step behind them.
int32_t skip_cursor_steps(TextState& ts, UndoState& st, BufferRec* buf) {
  bool in_step = false;
  for (;;) {
    if (st.reading < 0) return 0;
    Page* p = nullptr;
    int32_t rc = get_block(ts, p, st.reading, buf);
    if (rc) return rc;
    if (st.reading_off >= area_size(ts)) {
      const int32_t older = header(p)->older;
      if (older < 0) return 0;
      rc = get_block(ts, p, older, buf);
      if (rc) return rc;
      st.reading = older;
      st.reading_off = header(p)->free;
      continue;
    }
    const uint8_t* r = area(p) + st.reading_off;
    if (r[0] & kUndoStop) return 0;
    if (r[0] & kUndoStepEnd) in_step = (r[0] & kUndoCursorOnly) != 0;
    if (!in_step) return 0;
    st.reading_off += record_size(r);
  }
}

void free_oldest_block(TextState& ts, UndoState& st, BufferRec* buf) {
  int32_t b = st.oldest;
  ZVX_ASSERT(b >= 0 && b != st.newest, "undo log: dropping the only block");
  Page* p = nullptr;
  int32_t newer = -1;
  if (get_block(ts, p, b, buf) == 0) newer = header(p)->newer;
  store_free_block(ts, b);
  st.oldest = newer;
  for (UndoMark* m : {&st.run_end, &st.resume})
    if (m->block == b) *m = UndoMark{};
  if (newer < 0) {
    st.newest = -1;
    st.reading = -1;
    return;
  }
  if (get_block(ts, p, newer, buf) == 0) {
    header(p)->older = -1;
    p->dirty = 1;
  }
  if (st.reading == b) replay_reset(ts, st, buf);
}

// Drops the oldest blocks while the buffer holds more steps than its limit.
int32_t enforce_limit(TextState& ts, UndoState& st, BufferRec* buf) {
  while (undo_on(buf) && st.redo == 0 && !ts.undo.replay.replaying && st.oldest != st.newest &&
         buf->undo_limit < st.total_steps - st.oldest_steps - 1) {
    free_oldest_block(ts, st, buf);
    Page* p = nullptr;
    for (;;) {
      if (get_block(ts, p, st.oldest, buf)) return ERR_SPILL_IO;
      if (header(p)->steps > 0 || st.oldest == st.newest) break;
      free_oldest_block(ts, st, buf);
    }
    st.total_steps -= 1 + st.oldest_steps;
    UndoBlockHeader* h = header(p);
    if (h->steps > 0) {
      area(p)[h->first_step] |= kUndoStop;
      --h->steps;
      p->dirty = 1;
    }
    st.oldest_steps = h->steps;
    ZVX_ASSERT(st.total_steps >= st.oldest_steps, "undo log: steps dropped past the count");
  }
  return 0;
}

int32_t write_cursor_records(TextState& ts, PosRecord* view, UndoState& st, BufferRec* buf) {
  int64_t point = 0;
  int32_t zero = 0;
  if (pos_get_point(ts, point, zero, view)) return 0;
  if (!st.saved_valid) {
    st.saved_valid = 1;
    st.saved_column = view->column;
    st.saved_row = view->row;
    st.saved_point = point;
    st.saved_zero = zero;
    std::memcpy(st.saved_words, view->display, sizeof st.saved_words);
    return 0;
  }
  int32_t err = 0;
  if (view->display[3] != st.saved_words[3]) {
    uint8_t* r = undo_alloc(ts, 8, buf, &err);
    if (!r) return 1;
    r[0] = static_cast<uint8_t>(UndoKind::kWord4);
    le::put_i32(r + field::kOldWord4, st.saved_words[3]);
    st.saved_words[3] = view->display[3];
  }
  if (view->display[1] != st.saved_words[1] || view->display[2] != st.saved_words[2]) {
    uint8_t* r = undo_alloc(ts, 12, buf, &err);
    if (!r) return 1;
    r[0] = static_cast<uint8_t>(UndoKind::kWords);
    le::put_i32(r + field::kOldWord2, st.saved_words[1]);
    le::put_i32(r + field::kOldWord3, st.saved_words[2]);
    st.saved_words[1] = view->display[1];
    st.saved_words[2] = view->display[2];
  }
  if (view->display[0] != st.saved_words[0]) {
    uint8_t* r = undo_alloc(ts, 12, buf, &err);
    if (!r) return 1;
    r[0] = static_cast<uint8_t>(UndoKind::kColumnWord);
    le::put_i32(r + field::kOldColumn, st.saved_column);
    le::put_i32(r + field::kOldWord1, st.saved_words[0]);
    st.saved_column = view->column;
    st.saved_words[0] = view->display[0];
  } else if (view->column != st.saved_column || ts.undo.replay.force_column) {
    uint8_t* r = undo_alloc(ts, 8, buf, &err);
    if (!r) return 1;
    r[0] = static_cast<uint8_t>(UndoKind::kColumn);
    le::put_i32(r + field::kOldColumn, st.saved_column);
    st.saved_column = view->column;
  }
  if (point != st.saved_point || zero != st.saved_zero || view->row != st.saved_row) {
    bool z = st.saved_zero != 0;
    uint8_t* r = undo_alloc(ts, z ? 20 : 16, buf, &err);
    if (!r) return 1;
    r[0] = static_cast<uint8_t>(z ? UndoKind::kLineZero : UndoKind::kLine);
    le::put_i32(r + field::kOldRow, st.saved_row);
    put_i64(r + field::kPoint, st.saved_point);
    if (z) le::put_i32(r + field::kOldZero, st.saved_zero);
    st.saved_point = point;
    st.saved_zero = zero;
    st.saved_row = view->row;
  }
  return 0;
}

}  // namespace

// ---- state ----

void undo_install(TextState& ts) {
  StoreUndoHooks& h = ts.store_edit.undo;
  h.inserted = hook_inserted;
  h.deleted = hook_deleted;
  h.changed = hook_changed;
  h.copied = hook_copied;
  h.flags = hook_flags;
  h.dropped = undo_forget_newest;
  store_set_close_hook(ts.store, undo_free_blocks);
}

UndoState& undo_state(UndoLogState& ulog, BufferRec* buf) { return ulog.states[buf]; }

void undo_enable(TextState& ts, BufferRec* buf, int32_t steps) {
  if (steps == 0) undo_free_blocks(ts, buf);
  buf->undo_limit = steps;
  buf->undo_enable = steps != 0;
  buf->modified_at_checkpoint = buf->modified;
  UndoState& st = undo_state(ts.undo, buf);
  if (buf->modified && st.text_id == st.saved_id) st.text_id = ++st.last_id;
}

namespace {

// A digest of the buffer's text, line by line (the colour state and other
// flags aside); false when a line cannot be read.
bool text_digest(TextState& ts, BufferRec* buf, uint64_t out[2]) {
  uint64_t a = 0xcbf29ce484222325u, b = 0x9e3779b97f4a7c15u;
  const auto mix = [&](uint8_t c) {
    a = (a ^ c) * 0x100000001b3u;
    b = (b + c + 1) * 0xff51afd7ed558ccdu;
    b ^= b >> 29;
  };
  PosRecord p{};
  p.line = -1;
  p.buffer = buf;
  pos_top(ts, &p, buf);
  for (;;) {
    const int32_t rc = pos_next_line(ts, &p, buf);
    if (rc == ERR_BOTTOM_OF_FILE) break;
    if (rc) return false;
    const uint8_t* text = nullptr;
    LineInfo info;
    const int32_t n = line_get_ptr(ts, text, &p, buf, &info);
    if (n < 0) return false;
    for (int32_t i = 0; i < n; ++i) mix(text[i]);
    mix(info.ended ? '\n' : 0);
    for (int shift = 0; shift < 32; shift += 8) mix(static_cast<uint8_t>(n >> shift));
  }
  out[0] = a;
  out[1] = b;
  return true;
}

// Whether the text the buffer holds, which came back with id `id`, is the
// one the last save wrote, though under another id.
bool same_as_saved(TextState& ts, UndoState& st, BufferRec* buf, uint32_t id) {
  if (!st.saved_stripped || buf->bytes != st.saved_bytes) return false;
  if (std::find(st.not_saved.begin(), st.not_saved.end(), id) != st.not_saved.end()) return false;
  uint64_t d[2];
  if (!text_digest(ts, buf, d)) return false;
  if (d[0] == st.saved_digest[0] && d[1] == st.saved_digest[1]) return true;
  if (st.not_saved.size() >= 64) st.not_saved.clear();
  st.not_saved.push_back(id);
  return false;
}

}  // namespace

void undo_note_save(TextState& ts, BufferRec* buf, bool stripped) {
  UndoState& st = undo_state(ts.undo, buf);
  int32_t err = 0;
  // What this command changed before the save (the save's own stripping
  // too) stays in its step, with the text it started from.
  if (st.step_text || (buf->modified != 0) != (buf->modified_at_checkpoint != 0)) {
    if (undo_on(buf)) write_modified(ts, buf, st, &err);
    st.text_id = ++st.last_id;
  }
  st.step_text = 0;
  st.saved_id = st.text_id;
  buf->modified_at_checkpoint = 0;
  st.not_saved.clear();
  st.saved_bytes = buf->bytes;
  st.saved_stripped = stripped && undo_on(buf) && text_digest(ts, buf, st.saved_digest);
}

void undo_free_blocks(TextState& ts, BufferRec* buf) {
  UndoLogState& ulog = ts.undo;
  auto it = ulog.states.find(buf);
  if (it == ulog.states.end()) return;
  int32_t b = it->second.newest;
  while (b >= 0) {
    Page* p = nullptr;
    int32_t older = -1;
    if (store_get_page(ts, p, b, buf) == 0) older = header(p)->older;
    store_free_block(ts, b);
    if (b == it->second.oldest) break;
    b = older;
  }
  ulog.states.erase(it);
}

int32_t undo_block_count(TextState& ts, BufferRec* buf) {
  UndoState& st = undo_state(ts.undo, buf);
  int32_t n = 0;
  for (int32_t b = st.newest; b >= 0; ++n) {
    Page* p = nullptr;
    if (get_block(ts, p, b, buf)) return -1;
    b = header(p)->older;
  }
  return n;
}

// ---- writers ----

int32_t undo_record_text_change(TextState& ts, int32_t first, const uint8_t* old_bytes, int32_t old_len,
                                int32_t new_len, int64_t point, int32_t zero, uint16_t old_flags, BufferRec* buf) {
  if (!undo_on(buf)) return 0;
  uint8_t copy[kMaxLineBytes];
  if (old_len > 0) std::memcpy(copy, old_bytes, static_cast<size_t>(old_len));
  int32_t err = 0;
  uint8_t* r = text_alloc(ts, 32 + old_len, buf, &err);
  if (!r) return fail(ts, err);
  r[0] = static_cast<uint8_t>(zero ? UndoKind::kChangedZero : UndoKind::kChanged);
  r[1] = r[2] = r[3] = 0;
  le::put_i32(r + field::kFirstByte, first);
  put_i64(r + field::kPoint, point);
  le::put_i32(r + field::kNewLength, new_len);
  le::put_u16(r + field::kOldFlags, old_flags);
  le::put_u16(r + field::kOldFlags + 2, 0);
  le::put_i32(r + field::kChangedZero, zero);
  le::put_i32(r + field::kOldLength, old_len);
  if (old_len > 0) std::memcpy(r + field::kOldText, copy, static_cast<size_t>(old_len));
  return 0;
}

int32_t undo_record_replace_line(TextState& ts, const uint8_t* old_text, int32_t old_len, const uint8_t* new_text,
                                 int32_t new_len, int64_t point, int32_t zero, uint16_t old_flags, BufferRec* buf) {
  if (!undo_on(buf)) return 0;
  int32_t pre = 0;
  while (pre < old_len && pre < new_len && old_text[pre] == new_text[pre]) ++pre;
  int32_t suf = 0;
  while (suf < old_len - pre && suf < new_len - pre && old_text[old_len - 1 - suf] == new_text[new_len - 1 - suf])
    ++suf;
  return undo_record_text_change(ts, pre + 1, old_text + pre, old_len - pre - suf, new_len - pre - suf, point, zero,
                                 old_flags, buf);
}

int32_t undo_record_delete_line(TextState& ts, int64_t point, int32_t zero, const uint8_t* raw, int32_t len,
                                uint16_t flags, BufferRec* buf) {
  if (len > kMaxLineBytes) len = kMaxLineBytes;
  const LineEntry e{flags, static_cast<uint16_t>(len)};
  return undo_record_delete_lines(ts, point, zero, raw, len, &e, 1, buf);
}

int32_t undo_record_delete_lines(TextState& ts, int64_t point, int32_t zero, const uint8_t* raw, int32_t len,
                                 const LineEntry* entries, int32_t count, BufferRec* buf) {
  if (!undo_on(buf)) return 0;
  (void)len;                  // the entries' lengths say how the text divides
  std::vector<uint8_t> copy;  // raw may lie in a page that goes while blocks are found
  int32_t done = 0;
  while (done < count) {
    // As many lines as the newest block still holds; at least one, in a
    // fresh block when none fits.
    const int32_t room = undo_newest_room(ts, buf);
    const int32_t limit = room >= 24 + 4 + entries[done].length ? room : area_size(ts);
    int32_t n = 0, bytes = 0;
    while (done + n < count && 24 + bytes + entries[done + n].length + 4 * (n + 1) <= limit) {
      bytes += entries[done + n].length;
      ++n;
    }
    copy.assign(raw, raw + bytes);
    int32_t err = 0;
    uint8_t* r = text_alloc(ts, 24 + bytes + 4 * n, buf, &err);
    if (!r) return fail(ts, err);
    r[0] = static_cast<uint8_t>(UndoKind::kDeleted);
    r[1] = r[2] = r[3] = 0;
    le::put_i32(r + field::kZero, zero);
    put_i64(r + field::kPoint, point);
    le::put_i32(r + field::kLineCount, n * ts.undo.deletion_sign);
    le::put_u32(r + field::kTextBytes, static_cast<uint32_t>(bytes));
    if (bytes > 0) std::memcpy(r + field::kText, copy.data(), static_cast<size_t>(bytes));
    for (int32_t i = 0; i < n; ++i) {
      le::put_u16(r + field::kText + bytes + 4 * i, entries[done + i].flags);
      le::put_u16(r + field::kText + bytes + 4 * i + 2, entries[done + i].length);
    }
    raw += bytes;
    done += n;
  }
  return 0;
}

int32_t undo_record_copy_lines(TextState& ts, int64_t point, int32_t zero, int32_t count, int64_t last_point,
                               int32_t last_zero, BufferRec* buf) {
  if (!undo_on(buf)) return 0;
  int32_t err = 0;
  uint8_t* r = text_alloc(ts, 32, buf, &err);
  if (!r) return fail(ts, err);
  r[0] = static_cast<uint8_t>(UndoKind::kCopied);
  r[1] = r[2] = r[3] = 0;
  le::put_i32(r + field::kZero, zero);
  put_i64(r + field::kPoint, point);
  le::put_i32(r + field::kCopiedLines, count);
  le::put_i32(r + field::kLastZero, last_zero);
  put_i64(r + field::kLastPoint, last_point);
  return 0;
}

int32_t undo_record_line_flags(TextState& ts, int64_t point, int32_t zero, uint16_t old_flags, BufferRec* buf) {
  if (!undo_on(buf)) return 0;
  int32_t err = 0;
  uint8_t* r = undo_alloc(ts, 20, buf, &err);
  if (!r) return fail(ts, err);
  r[0] = static_cast<uint8_t>(UndoKind::kFlags);
  r[1] = r[2] = r[3] = 0;
  le::put_i32(r + field::kZero, zero);
  put_i64(r + field::kPoint, point);
  le::put_u16(r + field::kLineFlags, old_flags);
  le::put_u16(r + field::kLineFlags + 2, 0);
  return 0;
}

int32_t undo_record_insert_line(TextState& ts, int64_t point, int32_t zero, BufferRec* buf) {
  if (!undo_on(buf)) return 0;
  int32_t err = 0;
  uint8_t* r = text_alloc(ts, 16, buf, &err);
  if (!r) return fail(ts, err);
  r[0] = static_cast<uint8_t>(UndoKind::kInserted);
  r[1] = r[2] = r[3] = 0;
  le::put_i32(r + field::kZero, zero);
  put_i64(r + field::kPoint, point);
  return 0;
}

int32_t undo_record_marker(TextState& ts, BufferRec* buf) {
  if (!undo_on(buf)) return 0;
  int32_t err = 0;
  uint8_t* r = undo_alloc(ts, 1, buf, &err);
  if (!r) return fail(ts, err);
  r[0] = static_cast<uint8_t>(UndoKind::kMarker);
  return 0;
}

int32_t undo_record_save_strip(TextState& ts, BufferRec* buf) {
  if (!undo_on(buf)) return 0;
  int32_t err = 0;
  uint8_t* r = undo_alloc(ts, 1, buf, &err);
  if (!r) return fail(ts, err);
  r[0] = static_cast<uint8_t>(UndoKind::kSaveStrip);
  return 0;
}

void undo_forget_newest(TextState& ts, BufferRec* buf) {
  UndoState& st = undo_state(ts.undo, buf);
  if (st.last_block < 0 || st.last_block != st.newest) return;
  Page* p = nullptr;
  if (get_block(ts, p, st.newest, buf)) return;
  UndoBlockHeader* h = header(p);
  if (h->free != st.last_off) return;
  h->free += st.last_size;
  p->dirty = 1;
  st.last_block = -1;
}

// ---- checkpoints ----

namespace {

// The words of a mark that a checkpoint compares: place, columns, display
// words, line, buffer and kind bytes.
bool mark_differs(const PosRecord* a, const PosRecord* b) {
  return a->block != b->block || a->offset != b->offset || a->index != b->index || a->base != b->base ||
         a->column != b->column || a->row != b->row || std::memcmp(a->display, b->display, sizeof a->display) != 0 ||
         a->line != b->line || a->buffer != b->buffer || std::memcmp(a->kind, b->kind, sizeof a->kind) != 0;
}

int32_t write_sel_appeared(TextState& ts, BufferRec* buf) {
  if (!undo_on(buf)) return 0;
  int32_t err = 0;
  uint8_t* r = undo_alloc(ts, 1, buf, &err);
  if (!r) return err;
  r[0] = static_cast<uint8_t>(UndoKind::kSelAppeared);
  return 0;
}

int32_t write_sel_record(TextState& ts, const UndoSelCopy& c) {
  BufferRec* old = c.begin.buffer;
  if (!old || !undo_on(old)) return 0;
  int32_t err = 0;
  uint8_t* r = undo_alloc(ts, 40, old, &err);
  if (!r) return err;
  std::memset(r, 0, 40);
  r[0] = static_cast<uint8_t>(UndoKind::kSelection);
  le::put_i32(r + field::kBeginZero, c.begin_zero);
  put_i64(r + field::kBeginPoint, c.begin_point);
  le::put_i32(r + field::kBeginColumn, c.begin.column);
  le::put_i32(r + field::kEndZero, c.end_zero);
  put_i64(r + field::kEndPoint, c.end_point);
  le::put_i32(r + field::kEndColumn, c.end.column);
  r[field::kMarkKinds] = c.begin.kind[1];
  r[field::kMarkKinds + 1] = c.begin.kind[2];
  r[field::kMarkKinds + 2] = c.begin.kind[3];
  return 0;
}

}  // namespace

bool sel_changed_since_saved(TextState& ts) {
  const UndoLogState& ulog = ts.undo;
  SelectionMarks* s = sel_active_peek(ts);
  if (!s) return false;
  if (!ulog.sel_copy.valid) return true;
  return mark_differs(s->begin, &ulog.sel_copy.begin) || mark_differs(s->end, &ulog.sel_copy.end);
}

void sel_save_copy(TextState& ts) {
  UndoLogState& ulog = ts.undo;
  SelectionMarks* s = sel_active_peek(ts);
  if (!s) return;
  ulog.sel_copy.begin = *s->begin;
  ulog.sel_copy.end = *s->end;
  ulog.sel_copy.valid = true;
  if (sel_kind(s) != kSelNone) {
    pos_get_point(ts, ulog.sel_copy.begin_point, ulog.sel_copy.begin_zero, s->begin);
    pos_get_point(ts, ulog.sel_copy.end_point, ulog.sel_copy.end_zero, s->end);
  }
}

int32_t undo_record_selection(TextState& ts) {
  UndoLogState& ulog = ts.undo;
  if (!sel_changed_since_saved(ts)) return 0;
  SelectionMarks* s = sel_active_peek(ts);
  bool had = ulog.sel_copy.valid && ulog.sel_copy.begin.kind[1] != kSelNone;
  uint8_t now = sel_kind(s);
  int32_t rc = 0;
  if (had) {
    if (now != kSelNone && s->begin->buffer != ulog.sel_copy.begin.buffer)
      rc = write_sel_appeared(ts, s->begin->buffer);
    if (rc == 0) rc = write_sel_record(ts, ulog.sel_copy);
  } else if (now != kSelNone) {
    rc = write_sel_appeared(ts, s->begin->buffer);
  }
  sel_save_copy(ts);
  return rc;
}

void undo_forget_selection(UndoLogState& ulog) { ulog.sel_copy = UndoSelCopy{}; }

int32_t undo_checkpoint(TextState& ts, PosRecord* view, BufferRec* buf) {
  UndoLogState& ulog = ts.undo;
  undo_record_selection(ts);
  UndoState& st = undo_state(ulog, buf);
  int32_t err = 0;
  {
    // The text this step leaves: a replay's is the one it brought back; a
    // change that leaves the buffer modified makes a new one.
    uint32_t next = st.text_id;
    bool record = false;
    if (ulog.replay.replaying) {
      if (ulog.replay.has_target) {
        next = ulog.replay.target;
        record = st.step_text || next != st.text_id;
      }
    } else if ((st.step_text || (buf->modified != 0) != (buf->modified_at_checkpoint != 0)) && buf->modified) {
      next = ++st.last_id;
      record = true;
    }
    const bool written = !record || !undo_on(buf) || write_modified(ts, buf, st, &err);
    st.text_id = next;
    st.step_text = 0;
    buf->modified_at_checkpoint = buf->modified;
    if (!written) return 0;
  }
  int32_t result = 0;
  uint8_t cursor_only = 0;
  if (undo_on(buf)) {
    uint8_t had = st.step_has_changes;
    ulog.cursor_records = true;
    if (view) result = write_cursor_records(ts, view, st, buf);
    ulog.cursor_records = false;
    // An undo's own step is never cursor-only: a redo skips those.
    if (!had && st.step_has_changes && !ulog.replay.replaying) {
      cursor_only = kUndoCursorOnly;
      if (!ulog.cursor_steps) st.step_has_changes = 0;
    }
  } else if (view) {
    st.saved_valid = 0;
  }
  if (undo_on(buf) && st.newest >= 0) {
    Page* p = nullptr;
    if (get_block(ts, p, st.newest, buf) == 0) {
      UndoBlockHeader* h = header(p);
      if (h->free < area_size(ts) && !(area(p)[h->free] & kUndoStepEnd)) {
        // Closing a step: its newest record must be one of this block's.
        ZVX_ASSERT(h->free >= 0 && h->newer == -1, "undo log: closing a step outside the newest block");
        area(p)[h->free] |= static_cast<uint8_t>(kUndoStepEnd | cursor_only);
        if (h->steps == 0) h->first_step = h->free;
        h->steps += st.step_has_changes;
        st.total_steps += st.step_has_changes;
        if (st.oldest == st.newest) st.oldest_steps = h->steps;
        p->dirty = 1;
        st.last_block = -1;  // a closed record is never taken back
      }
    }
    int32_t rc = enforce_limit(ts, st, buf);
    if (rc) {
      st.step_has_changes = 0;
      return rc;
    }
  }
  st.step_has_changes = 0;
  ZVX_ASSERT(st.total_steps >= 0 && (st.newest < 0) == (st.oldest < 0), "undo log: a step closed");
  return result;
}

// ---- undo and redo ----

int32_t undo_step(TextState& ts, char mode, PosRecord* view, BufferRec* buf) {
  UndoLogState& ulog = ts.undo;
  uint32_t& redraw = ts.curline.redraw;
  UndoState& st = undo_state(ulog, buf);
  int32_t none = mode == 'R' ? ERR_NOTHING_TO_REDO : ERR_NOTHING_TO_UNDO;
  if (!undo_on(buf) || st.newest < 0) return none;
  if (mode == 'R') {
    if (st.redo == 0) return ERR_NOTHING_TO_REDO;
    if (st.redo > 0) {
      st.redo = -st.redo;
      replay_reset(ts, st, buf);
    }
  } else if (st.redo < 1) {
    st.redo = 0;
    replay_reset(ts, st, buf);
    st.resume = st.run_end;
  }
  // The cursor moved since the undo this redo retraces: those steps stay.
  if (mode == 'R') {
    const int32_t rc = skip_cursor_steps(ts, st, buf);
    if (rc) return rc;
  }
  // A replay writes its inverse records into the log it reads: never two at once.
  ZVX_ASSERT(!ulog.replay.replaying && !ulog.hint_linked, "undo log: an undo inside an undo");
  ulog.replay = UndoReplay{};
  ulog.replay.replaying = true;
  ulog.replay.modified = buf->modified;
  ulog.replay.view = view;
  if (view) {
    ulog.replay.column = view->column;
    ulog.replay.row = view->row;
  }
  ulog.hint = PosRecord{};
  ulog.hint.block = -1;
  ulog.hint.line = -1;
  pos_link_to_buffer(&ulog.hint, buf);
  ulog.hint_linked = true;
  // Back at the text where the last undo stopped: the steps between here
  // and there are that undo's inverse and what came after it, so reading
  // goes on from there (never redoing what it took back).
  const auto resume_where_undo_stopped = [&] {
    const uint32_t now = ulog.replay.has_target ? ulog.replay.target : st.text_id;
    if (mode == 'R' || st.resume.block < 0 || now != st.resume.id) return;
    st.reading = st.resume.block;
    st.reading_off = st.resume.off;
    st.resume = UndoMark{};
  };
  int32_t rc = replay_step(ts, mode == 'G' ? 'C' : mode, st, buf, false);
  if (rc == 0) resume_where_undo_stopped();
  int32_t text_back = 0;  // text brought back by a save's strip
  for (;;) {
    // Only the cursor or the selection came back: the steps before them, up
    // to the change, go in the same replay (a selection step may stand
    // between runs of cursor steps), so that its inverse is one step and one
    // redo retraces what this one undo did.
    while (mode == 'G' && rc == 0 && !(ulog.replay.mask & kUndoTextMask) && !(buf->modified && !ulog.replay.modified)) {
      const int32_t more = replay_step(ts, 'C', st, buf, false);
      if (more < 0) {
        if (more != ERR_NOTHING_TO_UNDO) rc = more;
        break;
      }
      resume_where_undo_stopped();
    }
    // The blanks a save stripped came back: alone they show nothing, so the
    // change the save followed goes in the same replay.
    if (mode != 'G' || rc != 0 || !ulog.replay.save_strip) break;
    ulog.replay.save_strip = false;
    text_back |= ulog.replay.mask & kUndoTextMask;
    ulog.replay.mask &= ~kUndoTextMask;
    const int32_t more = replay_step(ts, 'C', st, buf, false);
    if (more < 0) {
      if (more != ERR_NOTHING_TO_UNDO) rc = more;
      break;
    }
    resume_where_undo_stopped();
  }
  ulog.replay.mask |= text_back;
  ulog.hint_linked = false;
  pos_unlink_from_buffer(&ulog.hint);
  int32_t mask = ulog.replay.mask;
  const bool modified_before = buf->modified != 0;
  if (rc == 0) {
    // Back at the saved text by another way than the save's own: it goes
    // by the saved id from here on.
    if (ulog.replay.has_target && ulog.replay.target != st.saved_id && same_as_saved(ts, st, buf, ulog.replay.target)) {
      ulog.replay.target = st.saved_id;
      ulog.replay.modified = 0;
    }
    if (buf->modified && !ulog.replay.modified) {
      mask |= kUndoUnmodified;
      buf->modified = 0;
    } else if (!buf->modified && ulog.replay.modified) {
      buf->modified = 1;
    }
    if (view && ulog.replay.point_flag) {
      PosRecord q = *view;
      if (pos_goto_point(ts, &q, ulog.replay.point, ulog.replay.zero) == 0) {
        pos_copy_place(view, &q);
        // The recorded row, when it lies in the window; a full redraw then.
        const TextWindow* w = window_record(ts, view->owner);
        const int32_t height = w ? std::max(w->rows, 1) : window_height_current(ts);
        if (ulog.replay.row != view->row && ulog.replay.row >= 0 && ulog.replay.row < height) {
          view->row = ulog.replay.row;
          redraw |= kRedrawWindow;
        }
      }
    }
    if (view && ulog.replay.col_flag) {
      view->column = ulog.replay.column;
      if (ulog.replay.word1_flag) {
        view->display[0] = ulog.replay.word1;
        redraw |= kRedrawWindow;
      }
      redraw |= kRedrawColField;
    }
    // What the refresh must repaint, and rows that fit the lines again.
    buf->redraw = 1;
    redraw |= kRedrawCaret | kRedrawLineField;
    if (mask & (kUndoLinesRestored | kUndoLinesRemoved | kUndoTextRestored | kUndoFlagsRestored))
      redraw |= kRedrawLines | kRedrawWindow;
    if ((buf->modified != 0) != modified_before) redraw |= kRedrawCaption;
    view_fix_rows(ts, nullptr, buf);
    if (ulog.replay.sel_flag) {  // the active selection as it was
      const uint8_t* r = ulog.replay.sel;
      SelectionMarks* s = sel_active(ts);
      sel_clear(ts, s);
      PosRecord q{};
      q.buffer = buf;
      q.line = -1;
      if (pos_goto_point(ts, &q, get_i64(r + field::kBeginPoint), le::get_i32(r + field::kBeginZero)) == 0) {
        q.column = le::get_i32(r + field::kBeginColumn);
        sel_start(ts, s, r[field::kMarkKinds], &q);
        PosRecord e{};
        e.buffer = buf;
        e.line = -1;
        if (pos_goto_point(ts, &e, get_i64(r + field::kEndPoint), le::get_i32(r + field::kEndZero)) == 0) {
          pos_copy_place(s->end, &e);
        }
        s->begin->column = le::get_i32(r + field::kBeginColumn);
        s->end->column = le::get_i32(r + field::kEndColumn);
        s->begin->kind[2] = r[field::kMarkKinds + 1];
        s->begin->kind[3] = r[field::kMarkKinds + 2];
      }
    }
  }
  if (rc == ERR_NOTHING_TO_UNDO && mode == 'R') rc = ERR_NOTHING_TO_REDO;
  if (rc == 0 && !ulog.replay.written) ulog.replay.force_column = true;
  undo_checkpoint(ts, view, buf);  // closes the inverse step (its limit check waits: replaying)
  ulog.replay.force_column = false;
  if (ulog.replay.written) ++st.redo;
  ulog.replay.replaying = false;
  if (rc == 0 && mode != 'R') st.run_end = UndoMark{st.reading, st.reading_off, st.text_id};
  return rc ? rc : mask;
}

int32_t undo_can_step(TextState& ts, char mode, BufferRec* buf) {
  UndoState& st = undo_state(ts.undo, buf);
  int32_t none = mode == 'R' ? ERR_NOTHING_TO_REDO : ERR_NOTHING_TO_UNDO;
  if (!undo_on(buf) || st.newest < 0) return none;
  if (mode == 'R') return st.redo != 0 ? 0 : ERR_NOTHING_TO_REDO;
  if (st.redo < 0) return 0;
  if (st.redo == 0) replay_reset(ts, st, buf);
  return replay_step(ts, mode == 'G' ? 'C' : mode, st, buf, true);
}

// Sets the deletion sign for a multi-line deletion (selections use it).
void undo_set_deletion_sign(UndoLogState& ulog, int32_t sign) { ulog.deletion_sign = sign; }

// ---- checks ----

namespace {
bool undo_block_ok(TextState& ts, int32_t b) { return b >= 0 && b < kLazyBlockBase && store_block_valid(ts.store, b); }
// The header of an undo block whose page is in memory; null otherwise, so
// the check never reads from the spill file.
const UndoBlockHeader* header_in_memory(TextState& ts, int32_t b) {
  const BlockEntry& e = store_block(ts.store, b);
  return (e.count & kCountInMemory) && e.page ? header(e.page) : nullptr;
}
}  // namespace

std::string undo_check(TextState& ts, const BufferRec* buf) {
  const UndoLogState& ulog = ts.undo;
  auto it = ulog.states.find(buf);
  if (it == ulog.states.end()) return {};
  const UndoState& st = it->second;
  if ((st.newest < 0) != (st.oldest < 0)) return "newest and oldest block disagree";
  if (st.total_steps < 0 || st.oldest_steps < 0) return "negative step count";
  if (st.reading_off < 0 || st.reading_off > area_size(ts)) return "reading offset outside the record area";
  if (st.last_block >= 0 && (!undo_block_ok(ts, st.last_block) || st.last_off < 0 || st.last_off >= area_size(ts)))
    return "the newest record names no record";
  if (st.newest < 0) return st.reading < 0 ? std::string() : "a reading block without blocks";
  if (!undo_block_ok(ts, st.newest) || !undo_block_ok(ts, st.oldest)) return "newest or oldest is no block";
  if (st.reading >= 0 && !undo_block_ok(ts, st.reading)) return "reading block is no block";
  if (const UndoBlockHeader* h = header_in_memory(ts, st.newest)) {
    if (h->newer != -1) return "the newest block has a newer one";
    if (h->free < 0 || h->free > area_size(ts)) return "free bytes outside the record area";
    if (h->steps < 0) return "a block with negative steps";
  }
  if (const UndoBlockHeader* h = header_in_memory(ts, st.oldest); h && h->older != -1)
    return "the oldest block has an older one";
  return {};
}
