// Undo and redo: every buffer keeps a log of typed records in undo blocks.
//
// An undo block is a block of the text store that belongs to no buffer's
// chain: its page is paged like text (evicted to the spill file and read back
// by store_get_page), so a block is known by its block number alone. The page
// image starts with an UndoBlockHeader; records fill the rest from the end
// downwards, so the newest record has the lowest offset and replay walks
// upwards. The edits on the store (store_edit.h) write a record before each
// change through the store's undo hooks, which undo_install sets. A record
// that cannot be written stops the change: the log never has a hole, because
// replaying older records after a missing one would change the wrong lines.
//
// A step runs from one checkpoint to the next (undo_checkpoint, called before
// every command). Undoing a step replays its records backwards through the
// same store edits, which log the inverse records; those close as a new step,
// and redo is undoing that step again. A function that reaches the store (the
// undo blocks live there) is handed the text record, whose log is ts.undo;
// one that keeps to the log's own state is handed the log alone.
//
// Invariant: a buffer's undo blocks form one chain from oldest to newest
// (newer/older links; both ends -1 outward), which is empty exactly when
// oldest and newest are both -1; records go only into the newest block,
// whose free offset lies in its record area; a step is open from one
// checkpoint to the next, and only one replay runs at a time (its inverse
// records go into the same log). Step counts are never negative.
//
// Start reading at undo_install, undo_checkpoint and undo_step.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "text/buffer_rec.h"
#include "text/cursor.h"

struct TextState;

// Record kinds (low 5 bits of a record's first byte) and marks.
enum class UndoKind : uint8_t {
  kColumn = 0,       // old column
  kColumnWord = 1,   // old column and first display word
  kLine = 2,         // old point and row
  kLineZero = 3,     // old point, row and zero-line count
  kSelection = 4,    // the active selection as it was
  kSelAppeared = 5,  // a selection appeared in this buffer
  kInserted = 6,     // a line was inserted after the recorded point
  kDeleted = 7,      // a line was deleted: its raw text and flags
  kChanged = 8,      // part of a line changed: the old bytes
  kChangedZero = 9,  // the same for a line addressed with a zero-line count
  kModified = 10,    // the text's id before the step (and the old modified byte)
  kCopied = 11,      // lines were copied in
  kWords = 12,       // old display words 2 and 3
  kWord4 = 13,       // old display word 4
  kFlags = 14,       // a line's old flags
  kMarker = 15,      // end of a multi-line deletion
  kSaveStrip = 16,   // a save stripped trailing blanks in this step
};
inline constexpr uint8_t kUndoKindMask = 0x1f;
inline constexpr uint8_t kUndoStepEnd = 0x80;     // the newest record of a step
inline constexpr uint8_t kUndoCursorOnly = 0x20;  // with 0x80: a step of cursor records only
inline constexpr uint8_t kUndoStop = 0x40;        // replay stops here (older steps were dropped)

// Header of an undo block's page image; the record area follows it.
struct UndoBlockHeader {
  int32_t newer;       // block number of the next newer undo block, -1 none
  int32_t older;       // next older, -1 none
  int32_t steps;       // steps whose closing record lies in this block
  int32_t free;        // bytes still free; records occupy [free, area size)
  int32_t first_step;  // free when the block's first step was closed
};

inline constexpr int32_t kUndoDefaultSteps = 32000;

// A reading position in the log and the id of the text there; block -1: none.
struct UndoMark {
  int32_t block = -1;
  int32_t off = 0;
  uint32_t id = 0;
};

// The undo state of one buffer.
struct UndoState {
  int32_t reading = -1;          // block that replay reads
  int32_t reading_off = 0;       // offset of the next record to replay in its area
  int32_t oldest = -1;           // oldest block, -1 when the buffer has none
  int32_t oldest_steps = 0;      // steps that start in the oldest block
  int32_t newest = -1;           // block where records are written
  int32_t redo = 0;              // 0 after a change; >0 undo runs that can be redone; <0 during redos
  int32_t total_steps = 0;       // steps recorded in all blocks
  uint8_t step_has_changes = 0;  // a record was written since the last checkpoint
  int32_t saved_column = 0;      // the cursor at the last checkpoint
  int32_t saved_row = 0;
  int64_t saved_point = 0;
  int32_t saved_zero = 0;
  int32_t saved_words[4] = {};  // the view's display words
  uint8_t saved_valid = 0;
  // The newest record, so that a change that failed after its record was
  // written can take the record back.
  int32_t last_block = -1;
  int32_t last_off = 0;
  int32_t last_size = 0;
  // Every text the buffer goes through gets an id, and undo and redo bring
  // back the id with the text: the buffer is unmodified exactly when its
  // text's id is the one its file was last saved (or loaded) with.
  uint32_t text_id = 0;
  uint32_t saved_id = 0;
  uint32_t last_id = 0;   // the last id given out
  uint8_t step_text = 0;  // text records written since the last checkpoint
  // Where the last undo stopped reading. An undo that starts again from the
  // newest step and comes back to the text it left there goes on from that
  // place: the steps in between only redo what that undo took back.
  UndoMark run_end;
  UndoMark resume;  // the run_end an undo started afresh may go on from
  // A save that took trailing blanks off gave the text a new id, yet undo
  // may come back to an older id of the same text (the blanks typed before
  // it taken back too): the saved text's size and digest tell, and ids
  // found to differ are kept so that each is read once.
  uint8_t saved_stripped = 0;
  int64_t saved_bytes = 0;
  uint64_t saved_digest[2] = {};
  std::vector<uint32_t> not_saved;
};

// ---- the log's own state ----

struct UndoReplay {
  bool replaying = false;
  bool written = false;
  bool force_column = false;
  int32_t mask = 0;
  bool col_flag = false;
  bool point_flag = false;
  int32_t column = 0;
  int64_t point = 0;
  int32_t row = 0;
  int32_t zero = 0;
  uint8_t modified = 0;
  bool sel_flag = false;
  uint8_t sel[40];    // a kind-4 record
  int32_t word1 = 0;  // display word 1 of a kind-1 record
  bool word1_flag = false;
  bool save_strip = false;    // a kind-16 record was replayed
  bool has_target = false;    // a kind-10 record was replayed:
  uint32_t target = 0;        // the id of the text the replay brings back
  PosRecord* view = nullptr;  // the view the display words go back into
};
// The active selection as the last checkpoint saw it.
struct UndoSelCopy {
  PosRecord begin;
  PosRecord end;
  int64_t begin_point, end_point;
  int32_t begin_zero, end_zero;
  bool valid;
};
// What the undo log keeps besides the blocks in the store, held in the text
// state (text_state.h).
// Invariants: states holds an entry for every buffer undo has seen, dropped
// when its blocks are freed; replay is only meaningful while replay.replaying;
// hint is linked into a buffer's ring exactly while hint_linked.
struct UndoLogState {
  std::unordered_map<const BufferRec*, UndoState> states;
  UndoReplay replay;
  UndoSelCopy sel_copy{};
  // The deletion sign of kind-7 records (-1 while a selection's lines go).
  int32_t deletion_sign = 1;
  // Where the last record of this replay was applied, linked into the
  // buffer's ring so that it follows the edits; consecutive records mostly
  // lie close to each other, so a short walk from here saves a search from
  // the buffer start.
  PosRecord hint{};
  bool hint_linked = false;
  // When 0, a step that holds only cursor records does not count towards
  // the limit (the start-up settings set it).
  int32_t cursor_steps = 0;
  // A checkpoint is writing cursor records: they change no text, so what
  // can be redone stays.
  bool cursor_records = false;
};

// Result mask of undo_step.
inline constexpr int32_t kUndoLinesRestored = 1;
inline constexpr int32_t kUndoCursorRestored = 2;
inline constexpr int32_t kUndoSelRestored = 4;
inline constexpr int32_t kUndoTextRestored = 8;
inline constexpr int32_t kUndoLinesRemoved = 16;
inline constexpr int32_t kUndoUnmodified = 32;
inline constexpr int32_t kUndoFlagsRestored = 64;
// The bits that say the text (not only the cursor or selection) came back.
inline constexpr int32_t kUndoTextMask =
    kUndoLinesRestored | kUndoTextRestored | kUndoLinesRemoved | kUndoUnmodified | kUndoFlagsRestored;

// The functions below that touch undo blocks are handed the text record
// (its log is ts.undo); the rest the log alone.

// Sets the store's undo hooks in ts to the writers below. Idempotent.
void undo_install(TextState& ts);
// The buffer's undo state (created on first use).
UndoState& undo_state(UndoLogState& ulog, BufferRec* buf);
// Turns undo on with a step limit (0 turns it off and frees the log).
void undo_enable(TextState& ts, BufferRec* buf, int32_t steps);
// The buffer was saved to its own file (the caller then clears its modified
// byte): the text now is the file's, so undo and redo clear the modified
// byte only where they land on it again. The save makes no undo step of its
// own. `stripped`: the save took trailing blanks off the buffer's lines.
void undo_note_save(TextState& ts, BufferRec* buf, bool stripped = false);
// Frees every undo block of the buffer and resets its state.
void undo_free_blocks(TextState& ts, BufferRec* buf);

// ---- writers: 0, or -2031 when no block could be had (the change must not go ahead) ----

int32_t undo_record_text_change(TextState& ts, int32_t first, const uint8_t* old_bytes, int32_t old_len,
                                int32_t new_len, int64_t point, int32_t zero, uint16_t old_flags, BufferRec* buf);
// Records only the middle that differs between the old and the new text.
int32_t undo_record_replace_line(TextState& ts, const uint8_t* old_text, int32_t old_len, const uint8_t* new_text,
                                 int32_t new_len, int64_t point, int32_t zero, uint16_t old_flags, BufferRec* buf);
int32_t undo_record_delete_line(TextState& ts, int64_t point, int32_t zero, const uint8_t* raw, int32_t len,
                                uint16_t flags, BufferRec* buf);
// Deleted lines (raw text and their table entries in page order), as many
// records as the blocks need, each holding whole lines and the same point.
int32_t undo_record_delete_lines(TextState& ts, int64_t point, int32_t zero, const uint8_t* raw, int32_t len,
                                 const LineEntry* entries, int32_t count, BufferRec* buf);
int32_t undo_record_insert_line(TextState& ts, int64_t point, int32_t zero, BufferRec* buf);
// A run of count lines went in after the line at (point, zero).
int32_t undo_record_copy_lines(TextState& ts, int64_t point, int32_t zero, int32_t count, int64_t last_point,
                               int32_t last_zero, BufferRec* buf);
// A line's flags are about to change.
int32_t undo_record_line_flags(TextState& ts, int64_t point, int32_t zero, uint16_t old_flags, BufferRec* buf);
int32_t undo_record_marker(TextState& ts, BufferRec* buf);
// Notes that the save about to strip trailing blanks (also in the buffer)
// makes the step: undoing it goes on to the step before, since the blanks
// alone show nothing.
int32_t undo_record_save_strip(TextState& ts, BufferRec* buf);
// The count written into kind-7 records: -1 while the lines of one deletion
// go one by one (a selection), 1 otherwise.
void undo_set_deletion_sign(UndoLogState& ulog, int32_t sign);
// Takes back the newest record: the change it was written for did not happen.
void undo_forget_newest(TextState& ts, BufferRec* buf);

// ---- checkpoints and steps ----

// The selection half of a checkpoint: when the active selection changed
// since the last one, its old state goes into the log (kind 4, in the buffer
// it was in; kind 5 when one appeared). 0 or -2031.
int32_t undo_record_selection(TextState& ts);
bool sel_changed_since_saved(TextState& ts);
void sel_save_copy(TextState& ts);
// Forgets the saved copy (tests, and when the active selection is freed).
void undo_forget_selection(UndoLogState& ulog);

// Closes the open step: the modified byte and the view's cursor (view may be
// null) as they were, then the closing mark, then the step limit. 0, a
// negative code, or 1 when a cursor record found no room.
int32_t undo_checkpoint(TextState& ts, PosRecord* view, BufferRec* buf);
// Mode 'U' undoes one step, 'C' a run of cursor-only steps, 'G' what 'C'
// undoes and, when that gave back only the cursor or the selection, the step
// before it, all as one replay whose inverse one redo takes; 'R' redoes. The
// result mask, or -2033 / -2034 or another negative code.
int32_t undo_step(TextState& ts, char mode, PosRecord* view, BufferRec* buf);
// 0 when a step can be undone (or redone), else -2033 / -2034.
int32_t undo_can_step(TextState& ts, char mode, BufferRec* buf);

// ---- checks ----

// The check mode's undo check: the buffer's state and the headers of its
// newest and oldest blocks when their pages are in memory (nothing is read
// back from the spill file). Empty, or what broke.
std::string undo_check(TextState& ts, const BufferRec* buf);
// Number of undo blocks of the buffer (walking the older links).
int32_t undo_block_count(TextState& ts, BufferRec* buf);
