// Whether a lazily loaded buffer may still read its source file.
//
// A buffer reads unread ranges of its file long after loading it. Another
// program may have changed the file meanwhile; the old offsets then hold
// other text, and splicing it in would corrupt the buffer and, through a
// save, the file. So the file open as the source is stamped when loading
// starts and checked before every read of a source range. Once it differs
// the buffer never reads it again: what the buffer already holds stays, the
// unread ranges are lost, and no save writes what is left in place of the
// whole text. A read is checked before and after, so that a change while it
// runs is seen too.
//
// A stamp misses a change that keeps the size and puts the modification
// time back. So every chunk of the file that a page of the buffer takes
// text from gets a sum of the whole chunk the first time, and each later
// read of it (a page read again, a count, a search, a save copying it) must
// match: bytes that differ from what the buffer showed are a changed file.
//
// Text the buffer never read has no sum. A program that writes there and
// puts the modification time back still moves the status change time, which
// nobody can put back. A new or lost name (a link, another program's
// rename over the file) moves it too, and shows in the link count: such a
// move is taken as seen. Chmod moves it as well, so any other move loses
// nothing: the buffer reads on, and a save asks the user first (the buffer
// is "touched"). When every chunk has its sum already, the sums speak for
// all of the text and the move is of no account. The save's own renames of
// the file are taken as seen (store_source_own_change).
#pragma once

#include <cstdint>
#include <vector>

#include "text/buffer_rec.h"

struct TextState;

// Loading starts: stamps the file open on buf->source_fd (or, without one,
// whatever is at the buffer's name) and forgets any earlier change.
void store_source_opened(TextState& ts, BufferRec* buf);

// 0 when the source file is unchanged (or the buffer has none); -33 "Error
// reading file" when its device, inode, size or modification time differ
// from the stamp, and from then on. A change time that moved with the same
// link count gives 0 and marks the buffer touched, unless every chunk has a
// sum.
int32_t store_source_check(TextState& ts, BufferRec* buf);

// Reads every chunk that has a sum and checks it: a touched source may have
// changed where the buffer read already, and then it is changed, not just
// touched (-33, as store_source_check gives). The chunks are read through
// the record's file operations and checked against its sums.
int32_t store_source_verify_summed(TextState& ts, BufferRec* buf);

// The user agreed to save what the touched source holds now: its change
// time as it is now is the one seen.
void store_source_accept_touch(BufferRec* buf);

// Right after this process linked, unlinked or renamed the source's names:
// the change time that moved with it is taken as seen, when nothing else of
// the stamp moved. Call store_source_check right before that step, so that
// another program's change just before it is not taken for this one.
void store_source_own_change(BufferRec* buf);

// Sums are kept per aligned chunk of the file.
inline constexpr int64_t kSourceSumChunk = 16 << 10;

// n bytes of the source at off, just read into data: each chunk they touch
// that has a sum must match it (read whole when covered in part), and, when
// record, each chunk they cover whole gets its sum when it has none. Text
// becomes the buffer's (a page) with a sum; text only counted, searched or
// copied by a save is checked, never given one. 0, or -33 with the source
// marked changed. The record keeps the sums and reads the chunks.
int32_t store_source_verify(TextState& ts, BufferRec* buf, const uint8_t* data, int64_t n, int64_t off,
                            bool record = true);

// How many bytes from off (at most n, at chunk ends) lie in chunks that all
// have a sum, when known, or all have none: a copy of the ones with sums
// must go through memory to be checked, the others may go in the kernel.
int64_t store_source_sum_run(TextState& ts, const BufferRec* buf, int64_t off, int64_t n, bool& known);

// The buffer no longer reads its source: its sums go.
void store_source_forget(TextState& ts, const BufferRec* buf);

// True when the block's text exists only in a source file that changed.
bool store_block_lost(TextState& ts, const BufferRec* buf, int32_t block);
// True when some of the buffer's text exists only in a source file that
// changed: the buffer no longer holds a whole text.
bool store_text_lost(TextState& ts, const BufferRec* buf);
// How the buffer's source differs from what was opened, in words: "it
// grew", "it shrank" or "it was rewritten" (same size, other bytes or
// times).
const char* store_source_change_words(const BufferRec* buf);

// The sums of one buffer's source, per chunk; 0 while the chunk was never
// read whole. The text record holds one per buffer that has a source.
struct SourceSums {
  const BufferRec* buf = nullptr;
  std::vector<uint64_t> sums;
};
