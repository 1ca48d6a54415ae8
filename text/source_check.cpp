/*
 * Detects when the file behind a buffer's text has changed on disk since it was opened.
 * store_source_opened records stamps of the file, and store_source_check compares the open
 * descriptor's current stamp against them. store_source_verify keeps one 64-bit sum per fixed-size
 * chunk in ts.source_sums. It records a sum from a page read that covers a whole chunk and makes
 * later reads of that chunk match it, re-reading the chunk whole when a read covers only part of
 * it. Any mismatch sets the buffer's source_changed flag, and from then on checks return
 * ERR_READING_FILE, while store_block_lost and store_text_lost report blocks whose text exists
 * only in the changed file.
 */
#include "text/source_check.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/messages.h"
#include "text/store.h"
#include "text/text_state.h"

namespace {

// A linear search that returns null when the buffer has no sums yet.
SourceSums* sums_of(std::vector<SourceSums>& sums, const BufferRec* buf) {
  for (SourceSums& s : sums)
    if (s.buf == buf) return &s;
  return nullptr;
}

uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// A fast 64-bit sum, so that checking a chunk costs far less than reading
// it: eight lanes, each adding its words and the product of the two halves
// of the word mixed with a key; the keys move on every 64 bytes, so moved
// words change the sum as changed ones do. AVX2 takes four lanes a step
// with the same arithmetic, and gives the same sum.
constexpr uint64_t kSumKey[8] = {0x9E3779B185EBCA87ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                                 0x85EBCA77C2B2AE63ull, 0x27D4EB2F165667C5ull, 0xD6E8FEB86659FD93ull,
                                 0x94D049BB133111EBull, 0xBF58476D1CE4E5B9ull};
constexpr uint64_t kSumStep = 0x2545F4914F6CDD1Dull;

// Folds the eight lanes after seeding with the length, then the tail bytes from i to n one at a
// time. A result of 0 becomes 1, because 0 in the sums vector means that no sum is known.
uint64_t sum_finish(const uint64_t* acc, const uint8_t* p, size_t i, size_t n) {
  constexpr uint64_t k1 = 0x9E3779B185EBCA87ull, k2 = 0xC2B2AE3D27D4EB4Full;
  uint64_t h = n;
  for (int l = 0; l < 8; ++l) h = rotl(h ^ (acc[l] * k1), 27) * k2;
  for (; i < n; ++i) h = rotl(h ^ (p[i] * k1), 11) * k2;
  h ^= h >> 33;
  h *= k2;
  h ^= h >> 29;
  return h ? h : 1;
}

// Only whole 64-byte blocks go through the lanes. With n = 150, bytes 0 to 127 do, and the
// remaining 22 are left for sum_finish.
uint64_t chunk_sum_plain(const uint8_t* p, size_t n) {
  uint64_t acc[8] = {}, key[8];
  std::memcpy(key, kSumKey, sizeof key);
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    for (int l = 0; l < 8; ++l) {
      uint64_t w;
      std::memcpy(&w, p + i + 8 * l, 8);
      const uint64_t x = w ^ key[l];
      acc[l] += w + (x & 0xFFFFFFFFu) * (x >> 32);
      key[l] += kSumStep;
    }
  }
  return sum_finish(acc, p, i, n);
}

#if defined(__x86_64__)
// _mm256_mul_epu32 multiplies the low 32 bits of each 64-bit lane, so x times x>>32 matches the
// plain (x & 0xFFFFFFFF) * (x >> 32). a0 holds words 0 to 3 and a1 words 4 to 7, so the stored acc
// has the plain order.
__attribute__((target("avx2"))) uint64_t chunk_sum_avx2(const uint8_t* p, size_t n) {
  __m256i a0 = _mm256_setzero_si256(), a1 = _mm256_setzero_si256();
  __m256i k0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kSumKey));
  __m256i k1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kSumKey + 4));
  const __m256i step = _mm256_set1_epi64x(static_cast<int64_t>(kSumStep));
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    const __m256i x0 = _mm256_xor_si256(w0, k0), x1 = _mm256_xor_si256(w1, k1);
    a0 = _mm256_add_epi64(a0, _mm256_add_epi64(w0, _mm256_mul_epu32(x0, _mm256_srli_epi64(x0, 32))));
    a1 = _mm256_add_epi64(a1, _mm256_add_epi64(w1, _mm256_mul_epu32(x1, _mm256_srli_epi64(x1, 32))));
    k0 = _mm256_add_epi64(k0, step);
    k1 = _mm256_add_epi64(k1, step);
  }
  uint64_t acc[8];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc), a0);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(acc + 4), a1);
  return sum_finish(acc, p, i, n);
}
#endif

uint64_t chunk_sum(const uint8_t* p, size_t n) {
#if defined(__x86_64__)
  // The CPU is probed once, on the first call.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return chunk_sum_avx2(p, n);
#endif
  return chunk_sum_plain(p, n);
}

// The flag persists, and every later check and verify fails until store_source_opened clears it.
int32_t changed(BufferRec* buf) {
  buf->source_changed = 1;
  return ERR_READING_FILE;
}

// Every chunk of the source has its sum: each read is checked byte for byte.
bool all_summed(TextState& ts, const BufferRec* buf) {
  // A file of size 0 has no chunks, so all of them count as summed.
  if (buf->source_stamp.size <= 0) return true;
  const SourceSums* s = sums_of(ts.source_sums, buf);
  if (!s) return false;
  for (uint64_t v : s->sums)
    if (v == 0) return false;
  return true;
}

}  // namespace

void store_source_forget(TextState& ts, const BufferRec* buf) {
  auto& t = ts.source_sums;
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i].buf == buf) {
      // Moves the last record into the gap, so the order of records is not kept.
      t[i] = std::move(t.back());
      t.pop_back();
      return;
    }
}

// Clears the flags and any old sums before taking new stamps. Without a descriptor, source_stamp
// stays unknown, so checks return 0, and only the disk stamp is read by path.
void store_source_opened(TextState& ts, BufferRec* buf) {
  buf->source_changed = 0;
  buf->source_touched = 0;
  store_source_forget(ts, buf);
  if (buf->source_fd >= 0) {
    buf->source_stamp = file_stamp_of_fd(buf->source_fd);
    buf->disk_stamp = buf->source_stamp;
  } else {
    buf->source_stamp = FileStamp{};
    buf->disk_stamp = file_stamp_of_path(std::string(buf->name.view()).c_str());
  }
  buf->path_stamp = path_stamp_of(buf->name.view());
}

int32_t store_source_check(TextState& ts, BufferRec* buf) {
  if (buf->source_changed) return ERR_READING_FILE;
  if (buf->source_fd < 0 || !buf->source_stamp.known) return 0;
  const FileStamp now = file_stamp_of_fd(buf->source_fd);
  // Differences that file_stamp_same detects mean the file changed. A ctime-only move is handled
  // below.
  if (!file_stamp_same(now, buf->source_stamp)) return changed(buf);
  if (now.ctime_ns != buf->source_stamp.ctime_ns) {
    // A new or lost name (another program's rename over the file, a link)
    // explains the move; anything else may be a write with the time put back.
    if (now.nlink == buf->source_stamp.nlink && !all_summed(ts, buf)) buf->source_touched = 1;
    buf->source_stamp.ctime_ns = now.ctime_ns;  // a later move is another change
    buf->source_stamp.nlink = now.nlink;
  }
  return 0;
}

// Re-reads every chunk that has a sum and compares it with that sum. The stamp is checked before
// and after, so a change during the reading is also caught.
int32_t store_source_verify_summed(TextState& ts, BufferRec* buf) {
  if (int32_t rc = store_source_check(ts, buf)) return rc;
  const SourceSums* s = sums_of(ts.source_sums, buf);
  if (!s || buf->source_fd < 0) return 0;
  const int64_t size = static_cast<int64_t>(buf->source_stamp.size);
  std::vector<uint8_t> chunk(static_cast<size_t>(kSourceSumChunk));
  for (size_t c = 0; c < s->sums.size(); ++c) {
    if (s->sums[c] == 0) continue;
    const int64_t cs = static_cast<int64_t>(c) * kSourceSumChunk;
    // The final chunk holds only the bytes up to the stamped size.
    const int64_t n = std::min<int64_t>(kSourceSumChunk, size - cs);
    int64_t got = 0;
    while (got < n) {
      const ssize_t r = ts.io.pread(buf->source_fd, chunk.data() + got, static_cast<size_t>(n - got), cs + got);
      // A short read or an error leaves got short of n, and that counts as a change.
      if (r <= 0) break;
      got += r;
    }
    if (got != n || chunk_sum(chunk.data(), static_cast<size_t>(n)) != s->sums[c]) return changed(buf);
  }
  return store_source_check(ts, buf);
}

// Adopts the new ctime and link count only if the rest of the stamp still matches, but always
// clears the touched flag.
void store_source_accept_touch(BufferRec* buf) {
  if (buf->source_fd >= 0 && buf->source_stamp.known && !buf->source_changed) {
    const FileStamp now = file_stamp_of_fd(buf->source_fd);
    if (file_stamp_same(now, buf->source_stamp)) {
      buf->source_stamp.ctime_ns = now.ctime_ns;
      buf->source_stamp.nlink = now.nlink;
    }
  }
  buf->source_touched = 0;
}

// Adopts the new ctime and link count like store_source_accept_touch, but leaves source_touched as
// it is.
void store_source_own_change(BufferRec* buf) {
  if (buf->source_fd < 0 || !buf->source_stamp.known || buf->source_changed) return;
  const FileStamp now = file_stamp_of_fd(buf->source_fd);
  if (file_stamp_same(now, buf->source_stamp)) {
    buf->source_stamp.ctime_ns = now.ctime_ns;
    buf->source_stamp.nlink = now.nlink;
  }
}

int32_t store_source_verify(TextState& ts, BufferRec* buf, const uint8_t* data, int64_t n, int64_t off, bool record) {
  if (buf->source_changed) return ERR_READING_FILE;
  if (n <= 0 || buf->source_fd < 0 || !buf->source_stamp.known) return 0;
  const int64_t size = static_cast<int64_t>(buf->source_stamp.size);
  SourceSums* s = sums_of(ts.source_sums, buf);
  if (!s) {
    ts.source_sums.push_back(
        SourceSums{buf, std::vector<uint64_t>(static_cast<size_t>((size + kSourceSumChunk - 1) / kSourceSumChunk))});
    s = &ts.source_sums.back();
  }
  const int64_t end = off + n < size ? off + n : size;  // past the stamped size the stamp check speaks
  std::vector<uint8_t> whole;
  // Visits each chunk that overlaps off..end. With chunk size C, off = C/2 and n = 2C, chunks 0
  // and 2 are partly covered and chunk 1 fully.
  for (int64_t c = off / kSourceSumChunk; c * kSourceSumChunk < end; ++c) {
    // The last chunk ends at the stamped size, not at a full chunk.
    const int64_t cs = c * kSourceSumChunk, ce = cs + kSourceSumChunk < size ? cs + kSourceSumChunk : size;
    const int64_t lo = cs > off ? cs : off, hi = ce < end ? ce : end;
    uint64_t& kept = s->sums[static_cast<size_t>(c)];
    const bool covered = lo == cs && hi == ce;
    if (kept == 0 && !(record && covered)) continue;  // a sum comes from a page read covering the chunk
    const uint8_t* bytes = covered ? data + (cs - off) : nullptr;
    if (!covered) {
      // Covered in part: the chunk is read whole, and must hold what was read.
      whole.resize(static_cast<size_t>(ce - cs));
      int64_t got = 0;
      while (got < ce - cs) {
        const ssize_t r = ts.io.pread(buf->source_fd, whole.data() + got, static_cast<size_t>(ce - cs - got), cs + got);
        if (r <= 0) break;
        got += r;
      }
      // Only the bytes the caller read are compared. The rest of the chunk enters the sum.
      if (got != ce - cs || std::memcmp(whole.data() + (lo - cs), data + (lo - off), static_cast<size_t>(hi - lo)))
        return changed(buf);
      bytes = whole.data();
    }
    // Every chunk is summed over its full length, so a partial read checks against a sum taken
    // from a whole read.
    const uint64_t sum = chunk_sum(bytes, static_cast<size_t>(ce - cs));
    if (kept == 0)
      kept = sum;
    else if (kept != sum)
      return changed(buf);
  }
  return 0;
}

// Returns the length from off up to the first chunk boundary where the known state changes, or n.
// With chunks 0 and 1 summed and chunk 2 not, off = C/2 and n = 3C return 1.5C with known true.
// Chunks past the vector count as unknown.
int64_t store_source_sum_run(TextState& ts, const BufferRec* buf, int64_t off, int64_t n, bool& known) {
  const SourceSums* s = sums_of(ts.source_sums, buf);
  known = false;
  if (!s || n <= 0) return n;
  const auto has = [&](int64_t c) {
    return c < static_cast<int64_t>(s->sums.size()) && s->sums[static_cast<size_t>(c)];
  };
  int64_t c = off / kSourceSumChunk;
  known = has(c);
  int64_t at = (c + 1) * kSourceSumChunk;
  while (at < off + n && has(at / kSourceSumChunk) == known) at += kSourceSumChunk;
  return at < off + n ? at - off : n;
}

// A block is lost only after a change, when its text is not in memory and its location is in the
// source file.
bool store_block_lost(TextState& ts, const BufferRec* buf, int32_t block) {
  if (!buf->source_changed) return false;
  const BlockEntry& e = store_block(ts.store, block);
  return !(e.count & kCountInMemory) && store_loc_is_source(e.loc);
}

bool store_text_lost(TextState& ts, const BufferRec* buf) {
  if (!buf->source_changed) return false;
  // Follows the buffer's block chain until the first lost block.
  for (int32_t b = buf->first_block; b >= 0; b = store_block(ts.store, b).next)
    if (store_block_lost(ts, buf, b)) return true;
  return false;
}

const char* store_source_change_words(const BufferRec* buf) {
  // Without a descriptor, or with an equal size, the words fall through to "it was rewritten".
  const FileStamp now = buf->source_fd >= 0 ? file_stamp_of_fd(buf->source_fd) : FileStamp{};
  if (now.known && now.size > buf->source_stamp.size) return "it grew";
  if (now.known && now.size < buf->source_stamp.size) return "it shrank";
  return "it was rewritten";
}
