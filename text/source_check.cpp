#include "text/source_check.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/messages.h"
#include "text/store.h"

namespace {

// The sums of one buffer's source, per chunk; 0 while the chunk was never
// read whole.
struct SourceSums {
  const BufferRec* buf = nullptr;
  std::vector<uint64_t> sums;
};

std::vector<SourceSums>& all_sums() {
  static std::vector<SourceSums> t;
  return t;
}

SourceSums* sums_of(const BufferRec* buf) {
  for (SourceSums& s : all_sums())
    if (s.buf == buf) return &s;
  return nullptr;
}

uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// A fast 64-bit sum: eight independent lanes of multiply and rotate, so
// that checking a chunk costs far less than reading it.
uint64_t chunk_sum(const uint8_t* p, size_t n) {
  constexpr uint64_t k1 = 0x9E3779B185EBCA87ull, k2 = 0xC2B2AE3D27D4EB4Full;
  uint64_t v[8] = {k1 + k2, k2, 0, 0 - k1, k1, 1, k2 + 1, 2};
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    for (int l = 0; l < 8; ++l) {
      uint64_t w;
      std::memcpy(&w, p + i + 8 * l, 8);
      v[l] = rotl(v[l] + w * k2, 31) * k1;
    }
  }
  uint64_t h = n;
  for (int l = 0; l < 8; ++l) h += rotl(v[l], 1 + 6 * l);
  for (; i < n; ++i) h = rotl(h ^ (p[i] * k1), 11) * k2;
  h ^= h >> 33;
  h *= k2;
  h ^= h >> 29;
  return h ? h : 1;
}

int32_t changed(BufferRec* buf) {
  buf->source_changed = 1;
  return ERR_READING_FILE;
}

}  // namespace

void store_source_forget(const BufferRec* buf) {
  auto& t = all_sums();
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i].buf == buf) {
      t[i] = std::move(t.back());
      t.pop_back();
      return;
    }
}

void store_source_opened(BufferRec* buf) {
  buf->source_changed = 0;
  store_source_forget(buf);
  if (buf->source_fd >= 0) {
    buf->source_stamp = file_stamp_of_fd(buf->source_fd);
    buf->disk_stamp = buf->source_stamp;
  } else {
    buf->source_stamp = FileStamp{};
    buf->disk_stamp = file_stamp_of_path(std::string(buf->name.view()).c_str());
  }
}

int32_t store_source_check(BufferRec* buf) {
  if (buf->source_changed) return ERR_READING_FILE;
  if (buf->source_fd < 0 || !buf->source_stamp.known) return 0;
  if (file_stamp_same(file_stamp_of_fd(buf->source_fd), buf->source_stamp)) return 0;
  return changed(buf);
}

int32_t store_source_verify(BufferRec* buf, const uint8_t* data, int64_t n, int64_t off, bool record) {
  if (buf->source_changed) return ERR_READING_FILE;
  if (n <= 0 || buf->source_fd < 0 || !buf->source_stamp.known) return 0;
  const int64_t size = static_cast<int64_t>(buf->source_stamp.size);
  SourceSums* s = sums_of(buf);
  if (!s) {
    all_sums().push_back(
        SourceSums{buf, std::vector<uint64_t>(static_cast<size_t>((size + kSourceSumChunk - 1) / kSourceSumChunk))});
    s = &all_sums().back();
  }
  const int64_t end = off + n < size ? off + n : size;  // past the stamped size the stamp check speaks
  std::vector<uint8_t> whole;
  for (int64_t c = off / kSourceSumChunk; c * kSourceSumChunk < end; ++c) {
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
        const ssize_t r =
            file_io().pread(buf->source_fd, whole.data() + got, static_cast<size_t>(ce - cs - got), cs + got);
        if (r <= 0) break;
        got += r;
      }
      if (got != ce - cs || std::memcmp(whole.data() + (lo - cs), data + (lo - off), static_cast<size_t>(hi - lo)))
        return changed(buf);
      bytes = whole.data();
    }
    const uint64_t sum = chunk_sum(bytes, static_cast<size_t>(ce - cs));
    if (kept == 0)
      kept = sum;
    else if (kept != sum)
      return changed(buf);
  }
  return 0;
}

int64_t store_source_sum_run(const BufferRec* buf, int64_t off, int64_t n, bool& known) {
  const SourceSums* s = sums_of(buf);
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

bool store_block_lost(const BufferRec* buf, int32_t block) {
  if (!buf->source_changed) return false;
  const BlockEntry& e = store_block(block);
  return !(e.count & kCountInMemory) && store_loc_is_source(e.loc);
}

bool store_text_lost(const BufferRec* buf) {
  if (!buf->source_changed) return false;
  for (int32_t b = buf->first_block; b >= 0; b = store_block(b).next)
    if (store_block_lost(buf, b)) return true;
  return false;
}
