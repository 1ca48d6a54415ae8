// The text store: fixed-size pages in one global block table, an LRU list of
// pages in memory, a small reserve, and one spill file per process.
//
// A buffer's text is a doubly linked chain of blocks; each block owns at most
// one page. A block's text is in exactly one place: in memory (page != null),
// in a spill-file slot, still in the buffer's source file (never read, or read
// and still clean), or nowhere (a new or emptied block).
//
// Invariant: for every block of a chain, `bytes` is the number of text bytes
// it holds (end-of-line bytes included) and, once counted, the low 31 bits of
// `count` are the number of lines that END in this block; a page in memory
// holds exactly `bytes` text bytes and its line-table lengths sum to `bytes`.
// The buffer's byte count is the sum of its blocks' bytes minus the
// top-of-file line. A page's last line may continue at index 0 of the next
// block's page (continuation flag); that continued part is never a line of
// its own.
//
// Start reading at store_init and store_get_page; loading files is in load.h,
// the line cursor in cursor.h, the edits in store_edit.h.
//
// Every function takes the smallest record that holds what it touches: the
// store (StoreState&) for the block table and the pages in memory; the
// text record's base (TextStoreBase&) when it may write or free a spill
// slot through the record's file operations; the text record (TextState&)
// when it may read a page from a source file, which the loading does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "text/buffer_rec.h"

// ---- page layout ----------------------------------------------------------

// One line-table entry; the table grows downwards from the end of the image.
struct LineEntry {
  uint16_t flags;   // bits 0-3 colour state, 0x10 changed, 0x20 inserted
  uint16_t length;  // bytes, end-of-line bytes included
};

inline constexpr uint16_t kLineChanged = 0x10;
inline constexpr uint16_t kLineInserted = 0x20;

// A page in memory: a header that never leaves memory, then the image that is
// the spill-file slot format (continuation flag, line count, text upwards,
// line table downwards from the end).
struct Page {
  Page* lru_next;
  Page* lru_prev;
  int64_t loc;    // where the image may be found again: see store_loc_* below
  int32_t owner;  // block number, or minus a buffer handle for an undo block
  uint8_t dirty;  // the image differs from its spill copy, or has none
  uint8_t pad[3];
  // Lines the block was counted with before this copy was read again from
  // its file, kCountUnknown if never: given back to the block if the copy is
  // dropped before it is counted, so the block never looks unread again.
  uint32_t counted_before;
  uint32_t slab;  // 0: the page is an allocation of its own; else its slab's number + 1
  // ---- image (offset 0) ----
  uint32_t cont;    // 1 when the last line continues in the next block's page
  uint32_t nlines;  // entries in the line table
  uint8_t text[];   // text bytes, then free space, then the line table
};

// Block or page locations. A slot is >= 0; kLocNone means no copy anywhere;
// a source-file offset o is stored as -2 - o. All offsets are 64-bit.
inline constexpr int64_t kLocNone = -1;
inline constexpr int64_t store_loc_source(int64_t off) { return -2 - off; }
inline constexpr bool store_loc_is_source(int64_t loc) { return loc <= -2; }
inline constexpr int64_t store_loc_source_offset(int64_t loc) { return -2 - loc; }

// Count word of a block.
inline constexpr uint32_t kCountInMemory = 0x80000000u;
inline constexpr uint32_t kCountLinesMask = 0x7fffffffu;
inline constexpr uint32_t kCountUnknown = 0x7fffffffu;  // read but not counted yet

struct BlockEntry {
  uint32_t count;  // bit 31: page in memory; low 31 bits lines ending here, or kCountUnknown
  int32_t next;    // -1 none
  int32_t prev;    // -1 none
  uint32_t bytes;  // text bytes of the block, end-of-line bytes included
  int64_t loc;     // when not in memory: slot, kLocNone or source offset
  Page* page;      // when in memory
  uint32_t made;   // 0 only for a lazy entry never visited (see below)
  uint32_t flags;  // kBlock* bits
};

// The block was counted from its file bytes, and no blank comes right before
// an end of line in them (the byte before its range included): a save that
// strips trailing blanks may copy its range as it is without reading it
// again. A counted block's range never moves, so the mark stays true.
inline constexpr uint32_t kBlockNoBlankEnd = 1;

// Block numbers from kLazyBlockBase on name the entries of lazily loaded
// files. A load takes one run of consecutive numbers in a table of its own,
// mapped fresh from the system: an entry stays zero, costing nothing, until
// it is first visited; it is then made from its number (its range in the
// file, its neighbours the numbers on either side, not counted) exactly as
// the load would have made it. Closing the file gives the whole run back at
// once, visiting only the entries that were made.
inline constexpr int32_t kLazyBlockBase = 1 << 30;

// ---- limits ---------------------------------------------------------------

inline constexpr int kMaxLineBytes = 1024;              // a line with its end of line
inline constexpr int kMinPages = 3;                     // a split needs two pages and a third to load
inline constexpr int kReservePages = 4;                 // pages never given back to the system
inline constexpr int kBlockGrowStep = 400;              // entries added when the table is full
inline constexpr int64_t kSpillSoftLimit = 2047483647;  // warn once past this size
inline constexpr int kTempNameTries = 500;

// ---- parameters ----------------------------------------------------------

struct StoreState;
struct TextStoreBase;
struct TextState;
namespace store_detail {
void make_lazy_entry(StoreState& s, int32_t b);
}  // namespace store_detail

int store_page_size(const StoreState& s);   // S: text bytes a lazily read page takes from a file
int store_alloc_size(const StoreState& s);  // A: bytes of a page allocation in the original layout
// Read on every line step, so this and store_block are inline.
inline int store_image_size(const StoreState& s);  // A - 20: the image (spill slot) size
int store_page_limit(const StoreState& s);         // pages, -1 = no limit
int store_pages_allocated(const StoreState& s);
int store_pages_in_lru(const StoreState& s);
// The entry of a block. The table may move when blocks are allocated: do not
// keep the reference across block_alloc, store_new_block, store_new_chain or
// a page count.
inline BlockEntry& store_block(StoreState& s, int32_t b);
// Makes room for n more entries at once; 0 or -2029.
int32_t store_reserve_blocks(StoreState& s, int32_t n);
// n new entries linked in order for a file of `size` bytes read lazily: each
// covers `per` bytes of the file (the first `per - lead`, its page also holds
// the top-of-file line of `lead` bytes), count "not counted". *first is the
// first of them; they are lazy entries, made when first visited, so the
// work does not grow with n. 0 or -2029.
int32_t store_new_chain(StoreState& s, int32_t n, int32_t* first, int64_t size, int64_t lead, int64_t per);
int32_t store_block_capacity(const StoreState& s);
int32_t store_block_high_water(const StoreState& s);
// Lazy entries: runs held, entries of those runs, and of them the entries
// made so far (tests and benchmarks look at these).
int32_t store_lazy_runs(const StoreState& s);
int64_t store_lazy_entries(const StoreState& s);
int64_t store_lazy_made(const StoreState& s);
// True when b names an entry of the table or of a lazy run held.
bool store_block_valid(const StoreState& s, int32_t b);

// Line-table entry k (0 = first line) of a page of the store s.
inline LineEntry* page_entry(const StoreState& s, Page* p, int k) {
  return reinterpret_cast<LineEntry*>(reinterpret_cast<uint8_t*>(&p->cont) + store_image_size(s) - 4) - k;
}
// Bytes free between the text and the table of a page holding `bytes` text.
inline int64_t page_free_space(const StoreState& s, const Page* p, int64_t bytes) {
  return static_cast<int64_t>(store_image_size(s)) - 8 - bytes - 4 * static_cast<int64_t>(p->nlines);
}

// ---- set-up ---------------------------------------------------------------

// Sets up the store. memory_kb < 0: no page limit. The page size follows the
// maximum file size (clamped to 2..900 MB). Returns 0 or -2029; may be called
// again after store_shutdown().
ErrorResult store_init(StoreState& s, int32_t memory_kb, std::string_view spill_dir, int32_t max_file_mb,
                       void* work_selection = nullptr);
// Frees every page, the block table and the save areas, and removes the
// spill file.
void store_shutdown(StoreState& s);
void* store_work_selection(const StoreState& s);

// The working memory of saves, kept by the store from one save to the next
// so that saving a large file neither allocates nor clears a megabyte each
// time. Two areas, used at the same time: the output buffer, and the source
// text a save reads. At least n bytes, not cleared (an area only grows), or
// null when memory is short.
enum class SaveArea : uint8_t { Out, Read };
uint8_t* store_save_area(StoreState& s, SaveArea which, size_t n);

// Converts a memory size in KB (16-bit) into a page limit; kb gets the size
// actually used. -2029 when fewer than 3 pages would result (nothing changes).
ErrorResult store_set_page_limit(StoreState& s, int32_t& kb, int32_t& limit);

// ---- blocks and pages -----------------------------------------------------

// Makes the block's page addressable and most recently used, loading it from
// the spill file or the source file. Pointers to other pages stay valid only
// while fewer than the limit's pages are in use since they were fetched: callers
// fetch again after any call that may load or create a page. Errors are also
// shown (ui_show_error).
ErrorResult store_get_page(TextState& ts, Page*& page, int32_t block, BufferRec* buf);
// As store_get_page, and builds the line table first if needed.
ErrorResult store_get_page_counted(TextState& ts, Page*& page, int32_t block, BufferRec* buf);
// As store_get_page_counted for a block whose buffer offset `base` was summed
// before it was read: a block read for the first time may start earlier (it
// takes over the start of a line its predecessor ends inside), and base goes
// down by as much. Every byte keeps its buffer offset.
ErrorResult store_get_page_counted_at(TextState& ts, Page*& page, int32_t block, int64_t& base, BufferRec* buf);
// A fresh empty page for a new entry (block -1) or the given one; links set,
// bytes 0, count 0x80000000, page most recently used. Block number or an error.
int32_t store_new_block(TextStoreBase& ts, int32_t block, int32_t next, int32_t prev);
// Takes a table entry (free list first) and sets its links; block or -2029.
int32_t block_alloc(TextStoreBase& ts, int32_t next, int32_t prev);
void store_free_block(TextStoreBase& ts, int32_t block);
void store_free_blocks(TextStoreBase& ts, int32_t first);
// Releases a buffer's blocks and pages and closes its source file.
void store_close_buffer(TextState& ts, BufferRec* buf);
inline void store_mark_dirty(Page* p) { p->dirty = 1; }

// Takes a page from the reserve, the system (under the limit) or by evicting.
Page* store_new_page(TextStoreBase& ts, int32_t* err);
void store_release_page(StoreState& s, Page* p);
// Makes a freshly filled page the block's page in memory (most recently used);
// the block's low count bits are kept. Always true.
bool store_adopt_page(StoreState& s, Page* p, int32_t block);
ErrorResult store_fill_reserve(StoreState& s);

// ---- allocation with eviction ------------------------------------------------

// The system allocator through the memory seam; while it fails, evicts pages
// (the open store answers the seam's mem_release) and tries again. Null
// when nothing more can be released. They take no record: the seam's
// mem_release (text_state.cpp) is the one way from the allocator to the
// installed record's store.
void* store_malloc(size_t n);
void* store_realloc(void* p, size_t n);
// Evicts pages of the record's store until n bytes went back to the system;
// false when the pages ran out first.
bool store_release_memory(TextStoreBase& ts, size_t n);

// ---- spill file -------------------------------------------------------------
//
// The spill file is made on the first eviction that needs it (O_EXCL, mode
// 0600, "$zvx." name) and holds page images in fixed slots of the image
// size. Invariant: without the file there are no slots (end 0, no free
// list); with it, the end and every slot are whole multiples of the image
// size, every free slot lies before the end and links to the next free one
// through its first 8 bytes, and a page or block names a slot only while the
// file is open. Closing the file makes the pages in memory forget theirs.

// Closes and deletes the spill file.
void store_close_spill(StoreState& s);
const std::string& store_spill_path(const StoreState& s);  // empty before the spill file exists
// The directory the spill file will be made in (at most 255 bytes are kept).
// Only while no spill file exists: false, and nothing changes, once it does.
bool store_set_spill_dir(StoreState& s, std::string_view dir);
const std::string& store_spill_dir(const StoreState& s);
int64_t store_spill_end(const StoreState& s);
int64_t store_spill_free_head(const StoreState& s);

struct FileIo;

// Raw I/O on the record's spill file at a 64-bit offset, through its file
// operations, asking the user to retry while it fails; 0 or -2031 when
// declined.
ErrorResult spill_read_at(TextStoreBase& ts, void* dst, size_t n, int64_t off);
ErrorResult spill_write_at(TextStoreBase& ts, const void* src, size_t n, int64_t off);

// Creates a new file with a unique name dir + prefix + number (numbers start
// at the process id), exclusively and with the given permissions. On success
// dir becomes the full path and the descriptor is returned; -33 after 500
// names that exist, or the open error (negative errno). file_make_temp tries
// dir first (unless fallback is 2 and dir is empty; fallback 0 stops there),
// then TMP (when absolute) or "/tmp", there at last under random numbers
// when the names after the process id are all taken. Never the current
// directory: the caller tells the user when no file could be made. The
// files are opened through io.
int file_make_temp_in(FileIo& io, std::string& dir, std::string_view prefix, int perms);
int file_make_temp(FileIo& io, std::string& dir, std::string_view prefix, int perms, int fallback);

// ---- raw bytes --------------------------------------------------------------

// Copies count raw text bytes from the block and offset on, across blocks
// (the offset counts from the block's start as it is now: the block must have
// been read); the number copied, or -3015 for a negative count.
int64_t buf_read_bytes(TextState& ts, void* dst, int64_t count, int32_t block, int64_t offset, BufferRec* buf);
// The same from a buffer byte offset (the first real line starts at 0; the
// top-of-file line at -1); -2026 outside the text.
int64_t buf_read_bytes_at(TextState& ts, void* dst, int64_t count, int64_t offset, BufferRec* buf);
// End offset of the buffer's text (bytes minus the top-of-file line) and the last block.
void buf_end_info(StoreState& s, BufferRec* buf, int64_t& end, int32_t& last_block);

// ---- undo blocks --------------------------------------------------------------

// Called by store_close_buffer to release the buffer's undo blocks from the
// record's log; none: nothing to release.
using StoreCloseHook = void (*)(TextState& ts, BufferRec* buf);
void store_set_close_hook(StoreState& s, StoreCloseHook hook);

// Called when an undo block's page (owner < 0) is evicted to `slot`, so that the
// undo log can rewrite the handles and neighbour links that named it. None: undo
// pages are simply spilled.
using StoreUndoEvictHook = int32_t (*)(Page* page, int64_t slot);
void store_set_undo_evict_hook(StoreState& s, StoreUndoEvictHook hook);

// ---- load state (loading owns it) ------------------------------------------------

struct StoreLoadState {
  uint8_t detect_eol;        // armed for the first read of a load
  uint8_t ctrlz_mode;        // 0 off, 2 stop at the first Ctrl-Z, 1 a Ctrl-Z was found
  uint8_t raw;               // lines keep their end-of-line bytes as data
  int32_t ctrlz_block = -1;  // the block whose text the Ctrl-Z ended (mode 1)
};
StoreLoadState& store_load_state(StoreState& s);

// Builds a page's line table (loading defines it).
int32_t page_count_lines(TextState& ts, Page* page, int32_t block, BufferRec* buf);
// Reads a block's text from the buffer's source file, through the record's
// file operations, into a new page (loading defines it).
ErrorResult store_read_source_page(TextState& ts, int32_t block, BufferRec* buf);
// True when a walk in file order has read the block's range already, with
// the stamp checked after that read: reading its page needs no look at the
// file first (loading defines it).
bool store_source_read_ahead(TextState& ts, int32_t block, const BufferRec* buf);

// ---- checks ---------------------------------------------------------------------

// Walks a buffer's chain and checks links, byte counts and the line tables of
// the pages in memory; returns an empty string or a description of the fault.
std::string store_check(StoreState& s, BufferRec* buf);
// The check mode's store check, which walks only what is in memory (a file
// of any size costs the same): the LRU list and its count, each page's
// block, the links beside it and the spill slot it names, the line tables
// of the most recently used pages, and the spill file's end and free list.
// Empty, or what broke.
std::string store_check_memory(StoreState& s);
// A buffer's head: its first block starts the chain, its byte count is not
// negative. Empty, or what broke.
std::string store_check_head(StoreState& s, const BufferRec* buf);

// ---- the store's state ----------------------------------------------------

// One lazy load's entries: numbers kLazyBlockBase + start .. + n - 1.
struct StoreLazyRun {
  int64_t start;
  int32_t n;
  int32_t live;        // entries not freed yet; the run goes at 0
  int64_t made_count;  // entries made so far
  int64_t size;        // what the load was given
  int64_t lead;
  int64_t per;
  uint64_t* made;  // one bit per entry made
};

// A slab of pages (see store.cpp).
struct StoreSlab {
  void* mem = nullptr;  // null: the entry is free for a new slab
  uint8_t* base = nullptr;
  int32_t carved = 0;    // pages handed out from base on, at some time
  int32_t used = 0;      // pages in use now
  Page* free = nullptr;  // given back, chained through lru_next
};

// The block table, the page pool and its LRU list, the spill file and the
// save areas: a fresh record is a store before store_init. Its owner
// (TextState) gives everything back when it goes.
struct StoreState {
  std::vector<StoreSlab> slabs;  // a page's `slab` is its index + 1
  BlockEntry* table = nullptr;
  BlockEntry* lazy = nullptr;           // mapped from the system, zero until touched
  int64_t lazy_cap = 0;                 // entries mapped
  std::vector<StoreLazyRun> lazy_runs;  // by start
  int64_t lazy_total = 0;               // entries of the runs held
  int64_t lazy_made = 0;
  int32_t cap = 0;
  int32_t high = -1;
  int32_t free_head = -1;
  int64_t free_count = 0;
  int S = 8192;
  int A = 10060;
  int image = 10040;
  int page_limit = -1;
  int pages = 0;
  Page* reserve = nullptr;
  Page* lru = nullptr;  // most recently used; lru->lru_prev is the least
  int lru_n = 0;
  int spill_fd = -1;
  std::string spill_dir;
  std::string spill_path;
  int64_t spill_end = 0;
  int64_t spill_free = -1;
  int64_t spill_limit = kSpillSoftLimit;
  void* work_sel = nullptr;
  StoreLoadState load{};
  StoreUndoEvictHook undo_hook = nullptr;
  StoreCloseHook close_hook = nullptr;
  uint8_t* save_area[2] = {nullptr, nullptr};
  size_t save_area_size[2] = {0, 0};
};

struct BaseState;

// The part of the text record (TextState, text/text_state.h) the store's
// spill file needs: the store is the record's, so a fresh record is a fresh
// store. base: the base record the text record was made with, which
// the layers above reach through it; io: its file operations, which the
// store, the loading and the saves use (a test's own, to inject faults).
struct TextStoreBase {
  explicit TextStoreBase(BaseState& base_record);
  BaseState& base;
  FileIo& io;
  StoreState store;
};

inline int store_image_size(const StoreState& s) { return s.image; }
inline BlockEntry& store_block(StoreState& s, int32_t b) {
  if (b < kLazyBlockBase) return s.table[b];
  BlockEntry& e = s.lazy[b - kLazyBlockBase];
  if (!e.made) [[unlikely]]
    store_detail::make_lazy_entry(s, b);
  return e;
}
