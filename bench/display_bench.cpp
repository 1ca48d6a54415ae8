// The text display: lexing throughput of the C lexer over the 64 MiB
// reference file, the refresh after a typed key on a 60-row window showing
// it, and scrolling by one line, all drawn on a recording surface (no X
// server). The files are bench/ref_files.h's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ref_files.h"
#include "display/colours.h"
#include "display/lexer.h"
#include "display/recolour.h"
#include "display/refresh.h"
#include "display/window_object.h"
#include "tests/display/display_state_scope.h"
#include "tests/display/recording_surface.h"
#include "tests/support/headless/text_window_fakes.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "text/engine.h"
#include "text/store.h"
#include "text/text_state.h"

namespace {

// The C lexer definition is loaded from this text under the name c.zlx, so the benchmarks need no
// file besides the reference file.
const char* kCLexer =
    "[C]\nIDCHARS=a-zA-Z_ a-zA-Z0-9_\nCASE-SENSITIVE=Y\nMLCOMMENT=/* */\nLINECOMMENT=//\n"
    "STYLES=DQBACKSLASH SQBACKSLASH XHEX EFLOAT DQBACKSLASHML\n"
    "PPKEYWORDS=#include #define #undef #if #ifdef #ifndef #elif #else #endif #error #pragma #line\n"
    "KEYWORDS=auto break case char const continue default do double else enum extern float for goto if inline "
    "int long register restrict return short signed sizeof static struct switch typedef union unsigned void "
    "volatile while\n";

// The 64 MiB reference file's text; empty when it is missing.
std::string reference_text() {
  const std::string path = bench::ref_files().path(64);
  if (path.empty()) return {};
  // The file is read in binary so no byte is translated, and it is held in memory for the whole
  // benchmark.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each line is coloured with the state the previous line left, as a redraw carries it down the
// file. The bytes processed count the whole text once per iteration.
void BM_ColourLines(benchmark::State& state) {
  lex_reset_all(displaytest::installed());
  lex_load_text(displaytest::installed(), kCLexer, "c.zlx");
  LexerDef* c = lex_find(displaytest::installed(), "C");
  lex_select(displaytest::installed(), c);
  const std::string text = reference_text();
  if (text.empty()) {
    state.SkipWithError("the reference file is missing (see bench/ref_files.h)");
    return;
  }
  // Lines are cut to 1024 bytes below, so no line writes past this buffer.
  std::vector<uint16_t> attrs(1024);
  for (auto _ : state) {
    int st = 0;
    size_t p = 0;
    while (p < text.size()) {
      const size_t e = text.find('\n', p);
      const int32_t len = static_cast<int32_t>(std::min<size_t>(e - p, 1024));
      st = lex_colour_line(displaytest::installed(), reinterpret_cast<const uint8_t*>(text.data() + p), len,
                           attrs.data(), st);
      // A line comment ends with its line, so its state is not carried over; a state such as an
      // open block comment is.
      if (st == kStateLineComment) st = 0;
      p = e + 1;
    }
    benchmark::DoNotOptimize(st);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ColourLines)->Unit(benchmark::kMillisecond);

// This makes the same walk as BM_ColourLines but asks only for each line's end state, for lexer c
// passed directly, with no attributes and no lex_select.
void BM_LineStates(benchmark::State& state) {
  lex_reset_all(displaytest::installed());
  lex_load_text(displaytest::installed(), kCLexer, "c.zlx");
  LexerDef* c = lex_find(displaytest::installed(), "C");
  const std::string text = reference_text();
  if (text.empty()) {
    state.SkipWithError("the reference file is missing (see bench/ref_files.h)");
    return;
  }
  for (auto _ : state) {
    int st = 0;
    size_t p = 0;
    while (p < text.size()) {
      const size_t e = text.find('\n', p);
      st = lex_line_state(displaytest::installed(), c, reinterpret_cast<const uint8_t*>(text.data() + p),
                          static_cast<int32_t>(std::min<size_t>(e - p, 1024)), st);
      p = e + 1;
    }
    benchmark::DoNotOptimize(st);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LineStates)->Unit(benchmark::kMillisecond);

// The 64 MiB reference file as a colour-coded C buffer in the current
// window, drawn on a 60-row surface; ok is false when the file is missing.
struct Editor {
  // Members are built in this order and destroyed in reverse, so the display state is set before
  // everything else and put back last. The temporary directory exists before store_init and
  // outlasts store_shutdown.
  displaytest::FreshDisplayState display;  // default colours, put back after
  bench::TempDir spill{"zvx-display-bench"};
  disptest::RecordingSurface surface{640, 960};
  EditorDisplay ed;
  bool ok = false;
  TextState& ts = interp_of(displaytest::installed()).text;  // the record the refresh reaches

  // When the file is missing, setup stops with ok false; any other setup failure aborts, since a
  // half-built editor cannot be timed.
  Editor() {
    const std::string path = bench::ref_files().path(64);
    if (path.empty()) return;
    if (store_init(ts.store, -1, spill.path(), 100)) std::abort();
    text_engine_init(ts);
    textwintest::start(ts);
    lex_reset_all(displaytest::installed());
    lex_load_text(displaytest::installed(), kCLexer, "c.zlx");
    BufCreateArgs a;
    a.name = path;
    a.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    BufferRec* b = nullptr;
    if (buf_create_from_file(ts, &b, a)) std::abort();
    view_show_buffer(ts, b, 0);
    lex_set_buffer_lexer(b, lex_find(displaytest::installed(), "C"));
    ed.window = object_current(ts);
    disp_layout(displaytest::installed(), &ed.disp, &surface, 0, 0, 0);
    PosRecord* v = view_current(ts);
    // The view is put deep in the file rather than at its top, and the window is drawn once before
    // any timing.
    pos_goto_line(ts, 100000, v, b);
    v->row = 10;
    v->column = 8;
    disp_draw_window(displaytest::installed(), &ed, false);
    ok = true;
  }
  // Teardown runs only after a complete setup, undoing it in roughly reverse order.
  ~Editor() {
    if (!ok) return;
    line_flush_current(ts);
    disp_destroy(&ed.disp);
    buf_shutdown(ts);
    textwintest::install();
    store_shutdown(ts.store);
    lex_reset_all(displaytest::installed());
  }
};

// Typing 'x' and then backspacing leaves the buffer as it was, so every iteration repeats the same
// work: two refreshes per iteration.
void BM_RefreshAfterKey(benchmark::State& state) {
  Editor e;
  if (!e.ok) {
    state.SkipWithError("the reference file is missing (see bench/ref_files.h)");
    return;
  }
  int64_t rows = 0, calls = 0, refreshes = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      if (k == 0)
        line_type_char(e.ts, 'x');
      else
        line_backspace(e.ts);
      e.surface.clear();
      disp_draw_window(displaytest::installed(), &e.ed, true);
      rows += e.ed.rows_built;
      // One draw call is counted for each recorded text run and each fill.
      calls += static_cast<int64_t>(e.surface.texts.size()) + e.surface.fills;
      ++refreshes;
    }
  }
  // These report averages per refresh: rows rebuilt and draw calls issued.
  state.counters["rows_per_key"] = static_cast<double>(rows) / static_cast<double>(refreshes);
  state.counters["draw_calls_per_key"] = static_cast<double>(calls) / static_cast<double>(refreshes);
  state.SetItemsProcessed(refreshes);
}
BENCHMARK(BM_RefreshAfterKey)->Unit(benchmark::kMicrosecond);

void BM_ScrollOneLine(benchmark::State& state) {
  Editor e;
  if (!e.ok) {
    state.SkipWithError("the reference file is missing (see bench/ref_files.h)");
    return;
  }
  PosRecord* v = view_current(e.ts);
  int64_t calls = 0, steps = 0;
  for (auto _ : state) {
    v->row = 59;
    if (pos_next_line(e.ts, v, v->buffer) != 0) pos_goto_line(e.ts, 1, v, v->buffer);
    e.surface.clear();
    disp_draw_window(displaytest::installed(), &e.ed, false);
    calls += static_cast<int64_t>(e.surface.texts.size()) + e.surface.fills;
    ++steps;
  }
  state.counters["draw_calls_per_step"] = static_cast<double>(calls) / static_cast<double>(steps);
}
BENCHMARK(BM_ScrollOneLine)->Unit(benchmark::kMicrosecond);

}  // namespace
