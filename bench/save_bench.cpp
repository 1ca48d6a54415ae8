// Search, change one line, save: what a user waits for after opening a large
// file. A fresh copy of a reference file (ref_files.h) is opened lazily in a
// window, the editor's search finds "ZORVEX_MARKER_LINE" (95 % into the
// file), that line is replaced, and the buffer is saved with the default
// options (strip, absolute name, a backup on the first save) and flushed to
// disk before the rename, as the editor does. The copy is made untimed and
// flushed to disk before the clock starts, so no earlier write is paid for
// inside the save; the saved bytes are checked against the reference with
// that one line changed. ZVX_BENCH_KEEP_SAVED names a path that receives the
// last saved file (compare.sh compares it with `cmp`); ZVX_BENCH_DROP_BEFORE
// one that is removed just before the clock starts, as compare.sh removes
// `cp`'s last copy just before timing it: in a virtual machine that hands
// freed memory back to its host, pages freed a moment ago are quicker to
// write into than pages freed a while ago, and both sides get the same.
//
// Variants: NoSync skips the flush to show the write path alone; NoStrip
// saves with "-S", which writes blocks as they are; SaveAfterSearchEdit
// times the save alone, to set beside the editor's Ctrl+S. bench/compare.sh times
// `cp` + `sync` of the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "bench/ref_files.h"
#include "display/window_object.h"
#include "tests/text/text_state_scope.h"
#include "text/buffer.h"
#include "text/cursor.h"
#include "text/save.h"
#include "text/search.h"
#include "text/store.h"
#include "text/store_edit.h"

namespace {

constexpr int32_t kPageCacheKb = 32000;  // a finite cache: clean pages are dropped, not spilled
constexpr char kEdited[] = "edited";

// The file's data on disk, so the save that follows pays for its own writes only.
bool flush_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

// True when `saved` holds the bytes of `ref` with its marker line replaced
// by kEdited: equal up to the marker, the two lines, then equal to the end.
bool saved_as_expected(const std::string& ref, const std::string& saved) {
  std::unique_ptr<FILE, int (*)(FILE*)> a(std::fopen(ref.c_str(), "rb"), std::fclose);
  std::unique_ptr<FILE, int (*)(FILE*)> b(std::fopen(saved.c_str(), "rb"), std::fclose);
  if (!a || !b) return false;
  const std::string old_line = std::string(bench::kMarker) + "\n", new_line = std::string(kEdited) + "\n";
  std::string la, lb;
  bool replaced = false;
  char ca[1 << 12], cb[1 << 12];
  // Line by line would be slow on 1 GiB: whole chunks while they agree.
  for (;;) {
    const size_t na = std::fread(ca, 1, sizeof ca, a.get());
    const size_t nb = std::fread(cb, 1, sizeof cb, b.get());
    if (na == 0 && nb == 0) return replaced;
    if (na == nb && std::memcmp(ca, cb, na) == 0) continue;
    if (replaced) return false;
    // The first difference: find the line start before it in both chunks,
    // which agree up to there, and check the two lines.
    size_t d = 0;
    while (d < na && d < nb && ca[d] == cb[d]) ++d;
    size_t start = d;
    while (start > 0 && ca[start - 1] != '\n') --start;
    const long back_a = static_cast<long>(na - start), back_b = static_cast<long>(nb - start);
    if (std::fseek(a.get(), -back_a, SEEK_CUR) != 0 || std::fseek(b.get(), -back_b, SEEK_CUR) != 0) return false;
    std::string got_old(old_line.size(), '\0'), got_new(new_line.size(), '\0');
    if (std::fread(got_old.data(), 1, got_old.size(), a.get()) != got_old.size() ||
        std::fread(got_new.data(), 1, got_new.size(), b.get()) != got_new.size() || got_old != old_line ||
        got_new != new_line)
      return false;
    replaced = true;
  }
}

// save_only: the clock runs for the save alone, as for the editor's Ctrl+S
// after the search and the edit.
void search_edit_save(benchmark::State& state, bool sync, const char* options, bool save_only = false) {
  const int mib = static_cast<int>(state.range(0));
  const std::string ref = bench::ref_files().path(mib);
  bench::TempDir dir;
  if (ref.empty() || dir.path().empty()) {
    state.SkipWithError("the reference file is missing (see bench/ref_files.h)");
    return;
  }
  const std::string path = dir / "big.txt";
  const std::string copy = "cp '" + ref + "' '" + path + "'";
  const std::string clean = "rm -rf '" + path + "' '" + (dir / "bk") + "'";
  setenv("ZORVEXBACKUP", (dir / "bk").c_str(), 1);
  const char* drop = std::getenv("ZVX_BENCH_DROP_BEFORE");
  std::unique_ptr<texttest::FreshTextState> text;
  for (auto _ : state) {
    state.PauseTiming();
    text.reset();
    text = std::make_unique<texttest::FreshTextState>();  // with its own store
    text->state().save.sync = sync;
    if (std::system(clean.c_str()) != 0 || std::system(copy.c_str()) != 0 || !flush_file(path) ||
        store_init(text->state().store, kPageCacheKb, dir.path(), 900) != 0) {
      state.SkipWithError("cannot copy the file");
      break;
    }
    if (drop && *drop) ::unlink(drop);
    if (!save_only) state.ResumeTiming();
    BufCreateArgs a;
    a.name = path;
    a.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    BufferRec* b = nullptr;
    ErrorCode rc = a.fd < 0 ? -1 : buf_create_from_file(text->state(), &b, a);
    WindowObject* w = rc ? nullptr : object_alloc(text->state());
    PosRecord* view = nullptr;
    if (w) {
      w->rows = 40;
      w->columns = 100;
      window_set_current(text->state(), w, 0);
      rc = view_attach_buffer(text->state(), pos_record(text->state(), b->own_pos), b, &view, 0, false);
    }
    if (!rc && view) rc = search_find(text->state(), bench::kMarker, "", nullptr, nullptr).rc;
    if (!rc && view) rc = line_replace_text(text->state(), kEdited, sizeof kEdited - 1, view, b);
    if (save_only) state.ResumeTiming();
    if (!rc && view) rc = buf_save_buffer(text->state(), b, options);
    state.PauseTiming();
    // The saved file is the reference with the marker line replaced.
    struct stat st {};
    const off_t want =
        static_cast<off_t>(bench::ref_files().bytes(mib)) - static_cast<off_t>(sizeof bench::kMarker - sizeof kEdited);
    if (!rc && (::stat(path.c_str(), &st) != 0 || st.st_size != want)) rc = -2;
    if (!rc && !saved_as_expected(ref, path)) rc = -3;
    buf_shutdown(text->state());
    store_shutdown(text->state().store);
    state.ResumeTiming();
    if (rc || !view) {
      state.SkipWithError(("the job failed: " + std::to_string(rc)).c_str());
      break;
    }
  }
  if (text) text->state().save.sync = true;
  if (const char* keep = std::getenv("ZVX_BENCH_KEEP_SAVED"); keep && *keep && !state.error_occurred())
    if (std::rename(path.c_str(), keep) != 0 && std::system(("mv '" + path + "' '" + keep + "'").c_str()) != 0)
      state.SkipWithError("cannot keep the saved file");
  state.SetBytesProcessed(state.iterations() * bench::ref_files().bytes(mib));
}

void BM_SearchEditSave(benchmark::State& state) { search_edit_save(state, true, ""); }
void BM_SearchEditSaveNoSync(benchmark::State& state) { search_edit_save(state, false, ""); }
void BM_SearchEditSaveNoStrip(benchmark::State& state) { search_edit_save(state, true, "-S"); }
void BM_SaveAfterSearchEdit(benchmark::State& state) { search_edit_save(state, true, "", true); }

BENCHMARK(BM_SearchEditSave)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchEditSaveNoSync)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SearchEditSaveNoStrip)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveAfterSearchEdit)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
