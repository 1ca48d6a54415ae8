// The editor as a user feels it, on a private Xvfb:
// - BM_KeyToScreen: an XTest key press until the typed glyph's pixels are on
//   the screen (read back with XGetImage), then BackSpace until they are
//   gone; p50 and p99 over the presses.
// - BM_StartupToFirstPaint/<kind>: from the start of the program until its
//   first screen is painted: no file (the window's paper shows), the 1 MiB
//   and the 1 GiB reference file (the first lines' ink shows).
// - BM_PeakMemory1GiB: the peak resident memory (VmHWM) after the 1 GiB
//   reference file was opened and walked to its end with Ctrl+End.
// - BM_CtrlEndLineNumber1GiB: from Ctrl+End in the 1 GiB reference file
//   until the status line shows what it shows at the end of a small file
//   with as many lines (the last line's number, counted while the editor
//   waits for input).
// The files are bench/gen_files.py's (bench/ref_files.h), the ones the
// other benchmarks and the tools in bench/compare.sh read.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/ref_files.h"
#include "tests/support/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kCellW = 7, kLineH = 13;
// The text starts right of the left margin (5 pixels here), the file's
// first line below the Top of File line.
constexpr int kTextLeft = 5, kFirstLineTop = kLineH;
constexpr unsigned long kPaper = 0xFFFFFF;

std::string temp_dir() {
  const char* t = std::getenv("TMPDIR");
  std::string tmpl = std::string(t && *t ? t : "/tmp") + "/zvx-ebench-XXXXXX";
  return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit = 20s) {
  const auto until = Clock::now() + limit;
  while (Clock::now() < until)
    if (cond()) return true;
  return cond();
}

// One editor on its own server.
struct Session {
  std::unique_ptr<xtest::XvfbServer> server;
  std::unique_ptr<xtest::ChildProgram> editor;
  Display* d = nullptr;
  Window frame = 0;

  bool start_server() {
    server = xtest::XvfbServer::start();
    if (!server) return false;
    d = server->display();
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return true;
  }
  void start_editor(const std::vector<std::string>& args) {
    std::vector<std::string> argv{std::string(ZVX_BINARY_DIR) + "/app/zorvex"};
    argv.insert(argv.end(), args.begin(), args.end());
    editor = server->spawn(argv);
  }
  std::vector<Window> children(Window w) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    if (!w || !XQueryTree(d, w, &root, &parent, &kids, &n)) return out;
    out.assign(kids, kids + n);
    if (kids) XFree(kids);
    return out;
  }
  // The frame's client: the largest window two levels down, not the menu bar.
  Window client() {
    Window w = frame;
    for (int depth = 0; depth < 2 && w; ++depth) {
      Window best = 0;
      long best_area = -1;
      for (Window k : children(w)) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, k, &a)) continue;
        const long area = static_cast<long>(a.width) * a.height;
        if (area >= best_area) best_area = area, best = k;
      }
      w = best;
    }
    return w;
  }
  // Where the editor window's text shows: the window at the top left of the
  // frame's client that holds the maximised editor window.
  Window pane() {
    const Window w = client();
    for (Window k : children(w)) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d, k, &a) && a.x == 0 && a.y == 0 && !children(k).empty()) return k;
    }
    return 0;
  }
  // The status line: the second lowest band of the frame's client.
  Window status_band() {
    const Window w = client();
    std::vector<std::pair<int, Window>> by_y;
    for (Window k : children(w)) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d, k, &a) && a.map_state == IsViewable) by_y.emplace_back(a.y, k);
    }
    std::sort(by_y.rbegin(), by_y.rend());
    return by_y.size() > 1 ? by_y[1].second : 0;
  }
  // All pixels of a window, row by row; empty when the read fails.
  std::vector<unsigned long> pixels(Window w) {
    XWindowAttributes a{};
    std::vector<unsigned long> out;
    if (!w || !XGetWindowAttributes(d, w, &a)) return out;
    XImage* im =
        XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!im) return out;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) out.push_back(XGetPixel(im, x, y) & 0xFFFFFF);
    XDestroyImage(im);
    return out;
  }
  // Pixels that are not paper in a box of w; -1 when the read fails.
  int ink(Window w, int x0, int y0, int x1, int y1) {
    XImage* im =
        XGetImage(d, w, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (!im) return -1;
    int n = 0;
    for (int y = 0; y < y1 - y0; ++y)
      for (int x = 0; x < x1 - x0; ++x) n += (XGetPixel(im, x, y) & 0xFFFFFF) != kPaper;
    XDestroyImage(im);
    return n;
  }
  // Waits for the frame; 0 when it does not come.
  Window find_frame(std::chrono::milliseconds limit) {
    eventually(
        [&] {
          Window root = DefaultRootWindow(d), r = 0, p = 0, *kids = nullptr;
          unsigned n = 0;
          if (!XQueryTree(d, root, &r, &p, &kids, &n)) return false;
          for (unsigned i = 0; i < n && !frame; ++i) {
            XClassHint h{};
            if (XGetClassHint(d, kids[i], &h)) {
              if (h.res_class && std::string(h.res_class) == "Halvorn") frame = kids[i];
              if (h.res_name) XFree(h.res_name);
              if (h.res_class) XFree(h.res_class);
            }
          }
          if (kids) XFree(kids);
          return frame != 0;
        },
        limit);
    return frame;
  }
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_KeyToScreen(benchmark::State& state) {
  Session s;
  if (!s.start_server()) {
    state.SkipWithError("no Xvfb");
    return;
  }
  const std::string dir = temp_dir();
  s.start_editor({dir + "/keys.txt"});
  Window area = 0;
  if (!s.find_frame(10s) || !eventually([&] { return (area = s.pane()) != 0; }, 10s)) {
    state.SkipWithError("no editor window");
    return;
  }
  s.server->focus(s.frame);
  const KeyCode m = XKeysymToKeycode(s.d, XK_m), bs = XKeysymToKeycode(s.d, XK_BackSpace);
  std::vector<double> ms;
  auto press = [&](KeyCode k, bool want_ink) {
    const auto t0 = Clock::now();
    XTestFakeKeyEvent(s.d, k, True, 0);
    XTestFakeKeyEvent(s.d, k, False, 0);
    XFlush(s.d);
    // The glyph's cell, without the caret's column at its left edge.
    const bool ok = eventually(
        [&] {
          return (s.ink(area, kTextLeft + 2, kFirstLineTop + 1, kTextLeft + kCellW, kFirstLineTop + kLineH - 1) > 4) ==
                 want_ink;
        },
        5s);
    const double t = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (ok) ms.push_back(t);
    return ok;
  };
  for (auto _ : state) {
    for (int i = 0; i < 500; ++i) {
      if (!press(m, true) || !press(bs, false)) {
        state.SkipWithError("a key did not reach the screen");
        break;
      }
    }
  }
  state.counters["keys"] = static_cast<double>(ms.size());
  state.counters["p50_ms"] = percentile(ms, 0.50);
  state.counters["p99_ms"] = percentile(ms, 0.99);
  s.editor.reset();
  std::system(("rm -rf '" + dir + "'").c_str());
}
BENCHMARK(BM_KeyToScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

// Arg: 0 no file, 1 the 1 MiB reference file, 2 the 1 GiB one.
void BM_StartupToFirstPaint(benchmark::State& state) {
  const std::string dir = temp_dir();
  std::vector<std::string> args;
  if (state.range(0) > 0) {
    args.push_back(bench::ref_files().path(state.range(0) == 1 ? 1 : 1024));
    if (args.back().empty()) {
      state.SkipWithError("no reference file");
      return;
    }
  } else {
    args.push_back(dir + "/none.txt");
  }
  std::vector<double> ms;
  for (auto _ : state) {
    Session s;
    if (!s.start_server()) {
      state.SkipWithError("no Xvfb");
      break;
    }
    const auto t0 = Clock::now();
    s.start_editor(args);
    bool painted = s.find_frame(10s) && eventually(
                                            [&] {
                                              const Window area = s.pane();
                                              if (!area) return false;
                                              // No file: the Top of File line over the paper of the
                                              // empty first line (the cursor's cell left out: the
                                              // caret, or its mark without the focus); a file: its
                                              // first lines.
                                              if (state.range(0) == 0)
                                                return s.ink(area, 0, 0, 40 * kCellW, kLineH) > 100 &&
                                                       s.ink(area, kTextLeft + kCellW, kFirstLineTop, 40 * kCellW,
                                                             kFirstLineTop + kLineH) == 0;
                                              return s.ink(area, 0, 0, 40 * kCellW, 4 * kLineH) > 100;
                                            },
                                            20s);
    const double t = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (!painted) {
      state.SkipWithError("no first screen");
      break;
    }
    ms.push_back(t);
    state.SetIterationTime(t / 1000);
  }
  state.counters["p50_ms"] = percentile(ms, 0.50);
  std::system(("rm -rf '" + dir + "'").c_str());
}
BENCHMARK(BM_StartupToFirstPaint)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PeakMemory1GiB(benchmark::State& state) {
  const std::string path = bench::ref_files().path(1024);
  if (path.empty()) {
    state.SkipWithError("no reference file");
    return;
  }
  double peak_kb = 0;
  for (auto _ : state) {
    Session s;
    if (!s.start_server()) {
      state.SkipWithError("no Xvfb");
      break;
    }
    s.start_editor({path});
    if (!s.find_frame(10s) || !eventually([&] { return s.pane() != 0; }, 10s)) {
      state.SkipWithError("no editor window");
      break;
    }
    s.server->focus(s.frame);
    s.server->keys({"ctrl+End"});
    std::this_thread::sleep_for(2s);  // walked to the end and painted
    std::ifstream status("/proc/" + std::to_string(s.editor->pid()) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0) peak_kb = std::atof(line.c_str() + 6);
  }
  state.counters["peak_MiB"] = peak_kb / 1024;
}
BENCHMARK(BM_PeakMemory1GiB)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CtrlEndLineNumber1GiB(benchmark::State& state) {
  const std::string path = bench::ref_files().path(1024);
  if (path.empty()) {
    state.SkipWithError("no reference file");
    return;
  }
  // A small file of as many lines: its status line at the end is the
  // picture the large file's must reach.
  int64_t lines = 0;
  {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buf(1 << 20);
    while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0)
      lines += std::count(buf.data(), buf.data() + in.gcount(), '\n');
  }
  const std::string dir = temp_dir();
  const std::string small = dir + "/lines.txt";
  std::ofstream(small, std::ios::binary) << std::string(static_cast<size_t>(lines), '\n');
  // Starts the editor on a file and presses Ctrl+End; the status band, its
  // picture before the key and the time of the key.
  struct AtEnd {
    Session s;
    Window band = 0;
    std::vector<unsigned long> before;
    Clock::time_point pressed;
  };
  auto ctrl_end = [&](AtEnd& e, const std::string& file) {
    if (!e.s.start_server()) return false;
    e.s.start_editor({file});
    if (!e.s.find_frame(10s) || !eventually([&] { return e.s.pane() != 0 && (e.band = e.s.status_band()) != 0; }, 10s))
      return false;
    e.s.server->focus(e.s.frame);
    e.before = e.s.pixels(e.band);
    e.pressed = Clock::now();
    e.s.server->keys({"ctrl+End", "Home"});  // column 1: the line field alone differs
    return true;
  };
  std::vector<unsigned long> want;
  {
    AtEnd e;
    // Settled: the same picture twice, 300 ms apart, unlike the one before the key.
    if (!ctrl_end(e, small) || !eventually(
                                   [&] {
                                     const std::vector<unsigned long> a = e.s.pixels(e.band);
                                     std::this_thread::sleep_for(300ms);
                                     want = e.s.pixels(e.band);
                                     return !want.empty() && a == want && want != e.before;
                                   },
                                   30s)) {
      state.SkipWithError("no status line at the end of the small file");
      std::system(("rm -rf '" + dir + "'").c_str());
      return;
    }
  }
  std::vector<double> ms;
  for (auto _ : state) {
    AtEnd e;
    if (!ctrl_end(e, path) || !eventually([&] { return e.s.pixels(e.band) == want; }, 30s)) {
      state.SkipWithError("the status line never showed the last line's number");
      break;
    }
    const double t = std::chrono::duration<double, std::milli>(Clock::now() - e.pressed).count();
    ms.push_back(t);
    state.SetIterationTime(t / 1000);
  }
  state.counters["p50_ms"] = percentile(ms, 0.50);
  std::system(("rm -rf '" + dir + "'").c_str());
}
BENCHMARK(BM_CtrlEndLineNumber1GiB)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
