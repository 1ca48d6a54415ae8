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
#pragma once

#include <cstdint>

#include "text/buffer_rec.h"

// Loading starts: stamps the file open on buf->source_fd (or, without one,
// whatever is at the buffer's name) and forgets any earlier change.
void store_source_opened(BufferRec* buf);

// 0 when the source file is unchanged (or the buffer has none); -33 "Error
// reading file" when its device, inode, size or modification time differ
// from the stamp, and from then on.
int32_t store_source_check(BufferRec* buf);

// Sums are kept per aligned chunk of the file.
inline constexpr int64_t kSourceSumChunk = 16 << 10;

// n bytes of the source at off, just read into data: each chunk they touch
// that has a sum must match it (read whole when covered in part), and, when
// record, each chunk they cover whole gets its sum when it has none. Text
// becomes the buffer's (a page) with a sum; text only counted, searched or
// copied by a save is checked, never given one. 0, or -33 with the source
// marked changed.
int32_t store_source_verify(BufferRec* buf, const uint8_t* data, int64_t n, int64_t off, bool record = true);

// How many bytes from off (at most n, at chunk ends) lie in chunks that all
// have a sum, when known, or all have none: a copy of the ones with sums
// must go through memory to be checked, the others may go in the kernel.
int64_t store_source_sum_run(const BufferRec* buf, int64_t off, int64_t n, bool& known);

// The buffer no longer reads its source: its sums go.
void store_source_forget(const BufferRec* buf);

// True when the block's text exists only in a source file that changed.
bool store_block_lost(const BufferRec* buf, int32_t block);
// True when some of the buffer's text exists only in a source file that
// changed: the buffer no longer holds a whole text.
bool store_text_lost(const BufferRec* buf);
