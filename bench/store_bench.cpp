// The text store on the reference files (ref_files.h, 1, 64 and 1024 MiB):
// opening lazily, going to the last line, walking every line, and the memory
// that takes under a 16 MiB page limit.
//
// Every iteration opens a fresh buffer on the file (read from the page
// cache). first_ms is the first iteration, the one a user waits for after
// starting the editor; the time column is the average of the later, warm
// ones. BM_GoToLine is the editor's go-to-line command on a view of a fresh
// buffer: to the top, then down to the line of the marker (95 % into the
// file), counting no line after it. BM_WalkLinesInMemory times the walk
// alone, over pages already in memory. BM_CountNewlines is a `wc -l` stand-in (read(2) in 128 KiB chunks
// and memchr); bench/compare.sh times `wc -l` itself.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "bench/ref_files.h"
#include "display/window_object.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "text/load.h"
#include "text/store.h"
#include "text/text_state.h"

namespace {

constexpr int32_t kWalkLimitKb = 16 * 1024;  // the page limit of every job here
constexpr int32_t kMaxFileMb = 900;          // page size chosen for the largest files
constexpr int kFirstLines = 60;

// A cold open: a fresh buffer on the file, nothing read but its tail.
bool open_buffer(TextState& ts, const std::string& path, BufferRec* b) {
  *b = BufferRec{};
  buf_store_defaults(b);
  b->source_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  PosRecord pos{};
  return b->source_fd >= 0 && store_load_file(ts, &pos, b, {}) == 0;
}

// This process's own peak: VmHWM belongs to its address space, made new by
// exec (getrusage's maxrss keeps the peak of the process that forked it).
double peak_rss_mib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return -1;
}

// Runs one job per iteration on a fresh buffer of the reference file of
// state.range(0) MiB. job(record, buffer) returns false on failure; after it,
// counters(record, buffer) reads what the job left while the buffer still exists.
template <typename Job, typename Counters>
void per_buffer(benchmark::State& state, Job job, Counters counters) {
  TextState& ts = text_first_record();
  const std::string path = bench::ref_files().path(static_cast<int>(state.range(0)));
  if (path.empty()) {
    state.SkipWithError("the reference file is missing (see bench/ref_files.h)");
    return;
  }
  bench::TempDir spill;
  if (store_init(ts.store, kWalkLimitKb, spill.path(), kMaxFileMb) != 0) {
    state.SkipWithError("store_init failed");
    return;
  }
  double first_ms = -1;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    BufferRec b;
    const bool ok = open_buffer(ts, path, &b) && job(ts, &b);
    if (first_ms < 0)
      first_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (ok) counters(ts, &b);
    store_close_buffer(ts, &b);
    if (!ok) {
      state.SkipWithError("the job failed");
      break;
    }
  }
  store_shutdown(ts.store);
  state.counters["first_ms"] = first_ms;
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}

void BM_OpenAndFirstLines(benchmark::State& state) {
  int64_t bytes = 0;
  per_buffer(
      state,
      [&](TextState& ts, BufferRec* b) {
        PosRecord p{};
        if (pos_top(ts, &p, b) != 0) return false;
        for (int i = 0; i < kFirstLines && pos_next_line(ts, &p, b) == 0; ++i) {
          const uint8_t* t = nullptr;
          bytes += line_get_ptr(ts, t, &p, b);
        }
        return true;
      },
      [](TextState&, BufferRec*) {});
  benchmark::DoNotOptimize(bytes);
}

// Go to the last line and show its number, as the status line would.
void BM_GoToLastLine(benchmark::State& state) {
  int32_t last = 0;
  double pages = 0;
  per_buffer(
      state,
      [&](TextState& ts, BufferRec* b) {
        PosRecord p{};
        if (pos_last_line(ts, &p, b) != 0 || pos_line_number(ts, &p, b, 1) != 0) return false;
        last = p.line;
        return last > 0;
      },
      [&](TextState& ts, BufferRec*) { pages = store_pages_allocated(ts.store); });
  state.counters["last_line"] = last;
  state.counters["pages"] = pages;
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}

// The line number of the marker line of a reference file, counted once.
int32_t marker_line(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  int32_t n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    if (line == bench::kMarker) return n;
  }
  return -1;
}

void BM_GoToLine(benchmark::State& state) {
  TextState& ts = text_first_record();
  const std::string path = bench::ref_files().path(static_cast<int>(state.range(0)));
  // ZVX_BENCH_GOTO_LINE saves a process timed whole (compare.sh) the count.
  const char* given = std::getenv("ZVX_BENCH_GOTO_LINE");
  const int32_t target = path.empty() ? -1 : given && *given ? std::atoi(given) : marker_line(path);
  if (target < 0) {
    state.SkipWithError("the reference file or its marker is missing (see bench/ref_files.h)");
    return;
  }
  bench::TempDir spill;
  double first_ms = -1;
  int32_t reached = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (store_init(ts.store, kWalkLimitKb, spill.path(), kMaxFileMb) != 0) {
      state.SkipWithError("store_init failed");
      break;
    }
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    BufCreateArgs a;
    a.name = path;
    a.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    BufferRec* b = nullptr;
    bool ok = a.fd >= 0 && buf_create_from_file(ts, &b, a) == 0;
    WindowObject* w = ok ? object_alloc(ts) : nullptr;
    PosRecord* v = nullptr;
    if (w) {
      w->rows = 40;
      w->columns = 100;
      window_set_current(ts, w, 0);
      ok = view_attach_buffer(ts, pos_record(ts, b->own_pos), b, &v, 0, false) == 0 && v;
    }
    // What the command does: the top, then down.
    ok = ok && view_top_of_buffer(ts) == 0 && view_cursor_lines(ts, pos_next_line, target - 1) == 0;
    if (ok) cursor_begin_line(ts);
    if (first_ms < 0)
      first_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    const uint8_t* text = nullptr;
    const int32_t len = ok ? line_get_ptr(ts, text, v, b) : -1;
    ok = ok && len == static_cast<int32_t>(sizeof bench::kMarker - 1) && std::memcmp(text, bench::kMarker, len) == 0;
    if (ok) reached = v->line;
    buf_shutdown(ts);
    store_shutdown(ts.store);
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("the marker line was not reached");
      break;
    }
  }
  state.counters["first_ms"] = first_ms;
  state.counters["line"] = reached;
  state.counters["peak_rss_MiB"] = peak_rss_mib();
}

void BM_WalkAllLines(benchmark::State& state) {
  int64_t lines = 0, text = 0;
  double pages = 0;
  per_buffer(
      state,
      [&](TextState& ts, BufferRec* b) {
        PosRecord p{};
        PageIter it{};
        if (pos_first_line(ts, &p, b) != 0 || page_iter_init(ts, it, 1, &p, b) != 0) return false;
        lines = 0;
        for (;;) {
          const uint8_t* t = nullptr;
          text += page_iter_line(ts, it, t, &p, b);
          ++lines;
          if (page_iter_advance(it)) continue;
          if (page_iter_next_page(ts, it, &p, b) != 0) break;
        }
        return true;
      },
      // Pages held at the end of the walk, before the buffer lets them go.
      [&](TextState& ts, BufferRec*) { pages = store_pages_allocated(ts.store); });
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["pages"] = pages;
  benchmark::DoNotOptimize(text);
}

// The line cursor's own work per line, with nothing read: every line of a
// file whose pages an untimed walk read first (no page limit), walked as
// BM_WalkAllLines walks. time_per_line is what the walk adds to reading the
// file, for each line.
void BM_WalkLinesInMemory(benchmark::State& state) {
  TextState& ts = text_first_record();
  const std::string path = bench::ref_files().path(static_cast<int>(state.range(0)));
  if (path.empty()) {
    state.SkipWithError("the reference file is missing (see bench/ref_files.h)");
    return;
  }
  bench::TempDir spill;
  BufferRec b;
  if (store_init(ts.store, -1, spill.path(), kMaxFileMb) != 0 || !open_buffer(ts, path, &b)) {
    state.SkipWithError("cannot open the file");
    store_shutdown(ts.store);
    return;
  }
  int64_t lines = 0, text = 0;
  auto walk = [&] {
    PosRecord p{};
    PageIter it{};
    lines = 0;
    if (pos_first_line(ts, &p, &b) != 0 || page_iter_init(ts, it, 1, &p, &b) != 0) return false;
    for (;;) {
      const uint8_t* t = nullptr;
      text += page_iter_line(ts, it, t, &p, &b);
      ++lines;
      if (page_iter_advance(it)) continue;
      if (page_iter_next_page(ts, it, &p, &b) != 0) return true;
    }
  };
  const double pages_before = walk() ? store_pages_allocated(ts.store) : -1;
  for (auto _ : state)
    if (!walk()) {
      state.SkipWithError("the walk failed");
      break;
    }
  if (store_pages_allocated(ts.store) != pages_before) state.SkipWithError("the timed walks read pages");
  store_close_buffer(ts, &b);
  store_shutdown(ts.store);
  benchmark::DoNotOptimize(text);
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["time_per_line"] = benchmark::Counter(
      static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CountNewlines(benchmark::State& state) {
  const std::string path = bench::ref_files().path(static_cast<int>(state.range(0)));
  if (path.empty()) {
    state.SkipWithError("the reference file is missing (see bench/ref_files.h)");
    return;
  }
  std::unique_ptr<char[]> buf(new char[128 << 10]);
  int64_t lines = 0;
  for (auto _ : state) {
    lines = 0;
    int fd = ::open(path.c_str(), O_RDONLY);
    ssize_t n;
    while ((n = ::read(fd, buf.get(), 128 << 10)) > 0) {
      const char* p = buf.get();
      const char* end = p + n;
      while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
        ++lines;
        ++p;
      }
    }
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
  state.counters["lines"] = static_cast<double>(lines);
}

}  // namespace

BENCHMARK(BM_OpenAndFirstLines)->Arg(1)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GoToLastLine)->Arg(1)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoToLine)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkAllLines)->Arg(1)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkLinesInMemory)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountNewlines)->Arg(1)->Arg(64)->Arg(1024)->Unit(benchmark::kMillisecond);
