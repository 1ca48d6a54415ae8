// What the editor's X tests share: the real zorvex program started on a
// private Xvfb server, the windows of its frame found by their place and
// size, and the pixels of a window read back. Each test file derives its
// fixture from EditorXFixture and keeps only what is its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/file_text.h"
#include "tests/temp_dir.h"

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include "tests/support/xvfb.h"

namespace editor_x {

using namespace std::chrono_literals;

// The cells of the editor's default font (adobe courier 12 at 75 dpi).
inline constexpr int kCellW = 7, kLineH = 13;
inline constexpr unsigned long kPaper = 0xFFFFFF;  // the text colours' paper: white
// An editor window's text starts right of its left margin (the option L:
// 72 twips, 5 pixels on the test server). While a view
// shows the top of its file, row 0 holds the Top of File line (the option
// T) and the file's first line is row 1.
inline constexpr int kTextLeft = 5;
inline constexpr int kFirstLineRow = 1;
// The Top of File line's text, whose last character is in this column.
inline constexpr int kTopOfFileLastColumn = 40;

using ::slurp;  // tests/file_text.h

// Waits for a condition with a bound: the editor paints and answers in its
// own time, so every check waits.
using xtest::eventually;

// The next event of a test's own client that `want` takes, the events before
// it dropped; false when none came in `limit`.
template <class Want>
bool next_event_where(Display* d, Want want, XEvent* out, std::chrono::milliseconds limit) {
  XFlush(d);
  return eventually(
      [&] {
        while (XPending(d) > 0) {
          XNextEvent(d, out);
          if (want(*out)) return true;
        }
        return false;
      },
      limit, std::chrono::milliseconds(2));
}

// A window's place and size in the coordinates of the editor's pane.
struct Box {
  Window w = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

class EditorXFixture : public ::testing::Test {
 protected:
  // `dir_prefix` names the test's private HOME, so a left-over directory
  // tells which file made it.
  explicit EditorXFixture(const std::string& dir_prefix) : dir_(dir_prefix) {}

  void SetUp() override {
    std::string why;
    server_ = xtest::XvfbServer::start({}, &why);
    ASSERT_TRUE(server_) << why;
    d_ = server_->display();
    // A read that misses a window fails that read, not the test program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void TearDown() override {
    editor_.reset();
    server_.reset();
  }

  // Starts the editor on the arguments and waits for its frame. The caller
  // checks HasFatalFailure() before going on.
  void spawn_editor(const std::vector<std::string>& args) {
    std::vector<std::string> argv{program_};
    argv.insert(argv.end(), args.begin(), args.end());
    editor_ = server_->spawn(argv, {"HOME=" + dir_.path()});
    ASSERT_TRUE(editor_);
    frame_ = server_->wait_for_class("Halvorn");
    ASSERT_NE(frame_, 0u) << "no frame";
  }
  // Starts the editor on the arguments and waits until its editor window is
  // on the screen with the focus, and the start-up is over: its macros have
  // run, the keyboard map is the editor's and the first screen is drawn.
  void start(const std::vector<std::string>& args) {
    spawn_editor(args);
    if (HasFatalFailure()) return;
    come_to_rest();
  }
  // After a spawn of the test's own (editor_): waits for its frame, then as
  // start() does.
  void wait_until_up() {
    ASSERT_TRUE(editor_);
    frame_ = server_->wait_for_class("Halvorn");
    ASSERT_NE(frame_, 0u) << "no frame";
    come_to_rest();
  }
  // The editor window on the screen with the focus, and the start-up over.
  void come_to_rest() {
    ASSERT_TRUE(eventually([&] { return (pane_ = find_pane()) != 0; })) << "no editor window";
    ASSERT_TRUE(server_->focus(frame_));
    ASSERT_TRUE(synced()) << "the editor did not come to rest";
  }

  // Starts the editor on a file with lines over the limit: the load says
  // "Lines truncated" in a box of its own first (the lines stay whole in the
  // file), and Enter answers it.
  void start_past_long_lines(const std::vector<std::string>& args) {
    spawn_editor(args);
    if (HasFatalFailure()) return;
    Window box = 0;
    ASSERT_TRUE(eventually([&] { return (box = shown_box()) != 0; })) << "no word of the long lines";
    ASSERT_TRUE(server_->focus(box));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(eventually([&] { return (pane_ = find_pane()) != 0; })) << "no editor window";
    ASSERT_TRUE(server_->focus(frame_));
  }

  // A message box on the screen: a shown top-level window of the editor's
  // class other than its frame; 0 when there is none.
  Window shown_box() {
    Window box = 0;
    for (Window w : children(DefaultRootWindow(d_))) {
      XWindowAttributes a{};
      XClassHint hint{};
      if (w == frame_ || !XGetWindowAttributes(d_, w, &a) || a.map_state != IsViewable || !XGetClassHint(d_, w, &hint))
        continue;
      if (hint.res_class && std::string(hint.res_class) == "Halvorn") box = w;
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
    return box;
  }
  std::vector<Window> children(Window w) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    std::vector<Window> out;
    if (!w || !XQueryTree(d_, w, &root, &parent, &kids, &n)) return out;
    out.assign(kids, kids + n);
    if (kids) XFree(kids);
    return out;
  }
  // Every viewable window below the pane that holds no other, placed in
  // pane coordinates.
  std::vector<Box> leaves() {
    std::vector<Box> out;
    for (const Window w : descendants(pane_)) {
      XWindowAttributes a{};
      Window child = 0;
      Box b{w};
      if (!children(w).empty() || !XGetWindowAttributes(d_, w, &a) || a.map_state != IsViewable ||
          !XTranslateCoordinates(d_, w, pane_, 0, 0, &b.x, &b.y, &child))
        continue;
      b.width = a.width, b.height = a.height;
      out.push_back(b);
    }
    return out;
  }
  // Every window below w, at any depth.
  std::vector<Window> descendants(Window w) {
    std::vector<Window> out, todo = children(w);
    while (!todo.empty()) {
      const Window k = todo.back();
      todo.pop_back();
      out.push_back(k);
      const std::vector<Window> below = children(k);
      todo.insert(todo.end(), below.begin(), below.end());
    }
    return out;
  }
  // The text area: the leaf at the pane's origin.
  Box text_area() {
    for (const Box& b : leaves())
      if (b.x == 0 && b.y == 0 && b.width > 100) return b;
    return {};
  }
  // The vertical scroll bar: a tall narrow viewable leaf right of the text.
  Box vertical_bar() {
    const Box t = text_area();
    for (const Box& b : leaves())
      if (b.x >= t.width && b.height > 4 * b.width && b.y < t.height) return b;
    return {};
  }
  // The largest window `levels` levels below the frame (the top-most of
  // equals): the client, not the menu bar beside it.
  Window descend(int levels) {
    Window w = frame_;
    for (int depth = 0; depth < levels; ++depth) {
      Window best = 0;
      long best_area = -1;
      for (Window k : children(w)) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d_, k, &a)) continue;
        const long area = static_cast<long>(a.width) * a.height;
        if (area >= best_area) best_area = area, best = k;
      }
      if (!best) return 0;
      w = best;
    }
    return w;
  }
  // Where the editor window shows: the MDI client at the top left of the
  // frame's client (frame, inner window, client), once it holds a child
  // frame. The maximised editor window's text starts at its origin, and a
  // read of it takes in what its children show. The message and status
  // lines lie below it.
  Window find_pane() {
    for (Window w : children(descend(2))) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, w, &a) && a.x == 0 && a.y == 0 && !children(w).empty()) return w;
    }
    return 0;
  }
  // The bands along the bottom of the frame's client: 0 the message line,
  // 1 the status line (which holds the command line's field).
  Window band(int from_bottom) {
    std::vector<std::pair<int, Window>> by_y;
    for (Window w : children(descend(2))) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable) by_y.emplace_back(a.y, w);
    }
    std::sort(by_y.rbegin(), by_y.rend());
    return from_bottom < static_cast<int>(by_y.size()) ? by_y[from_bottom].second : 0;
  }
  // One past the last column of ink on the message line (its paper is the
  // colour at its right end); 0 without ink.
  int message_extent() {
    const Window m = band(0);
    XWindowAttributes a{};
    if (!m || !XGetWindowAttributes(d_, m, &a) || a.width < 8) return 0;
    const xtest::Image im = xtest::read_window(d_, m, &a);
    if (!im) return 0;
    const unsigned long paper = XGetPixel(im.get(), a.width - 2, a.height / 2) & 0xFFFFFF;
    int extent = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = extent; x < a.width - 4; ++x)
        if ((XGetPixel(im.get(), x, y) & 0xFFFFFF) != paper) extent = x + 1;
    return extent;
  }

  // Pixels of a box of a window unlike `paper`; -1 when it cannot be read.
  int ink_in(Window w, int x0, int y0, int x1, int y1, unsigned long paper = kPaper) {
    const xtest::Image im = xtest::read_image(d_, w, x0, y0, x1 - x0, y1 - y0);
    if (!im) return -1;
    int n = 0;
    for (int y = 0; y < y1 - y0; ++y)
      for (int x = 0; x < x1 - x0; ++x) n += (XGetPixel(im.get(), x, y) & 0xFFFFFF) != paper;
    return n;
  }
  // The colours most pixels of each cell of a file's line have, for columns
  // [0, n), while the window shows the top of the file: the cell's paper,
  // whatever the glyph on it.
  std::vector<unsigned long> row_papers(int row, int n) {
    std::vector<unsigned long> out;
    const xtest::Image im = xtest::read_image(d_, pane_, kTextLeft, (row + kFirstLineRow) * kLineH, n * kCellW, kLineH);
    if (!im) return out;
    for (int c = 0; c < n; ++c) {
      std::map<unsigned long, int> count;
      for (int y = 0; y < kLineH; ++y)
        for (int x = c * kCellW; x < (c + 1) * kCellW; ++x) ++count[XGetPixel(im.get(), x, y) & 0xFFFFFF];
      out.push_back(
          std::max_element(count.begin(), count.end(), [](auto& a, auto& b) { return a.second < b.second; })->first);
    }
    return out;
  }
  // Pixels of a window unlike its colour at its right end, over [x0, x1)
  // (x1 < 0: all but the right end).
  int ink_on_own_paper(Window m, int x0 = 0, int x1 = -1) {
    XWindowAttributes a{};
    if (!m || !XGetWindowAttributes(d_, m, &a) || a.width < 8) return -1;
    const xtest::Image im = xtest::read_image(d_, m, a.width - 2, a.height / 2, 1, 1);
    if (!im) return -1;
    const unsigned long paper = XGetPixel(im.get(), 0, 0) & 0xFFFFFF;
    return ink_in(m, x0, 0, x1 < 0 ? a.width - 4 : x1, a.height, paper);
  }
  // Ink on the message line, the band along the bottom of the frame's
  // client.
  int message_ink() { return ink_on_own_paper(band(0)); }

  // The command line's field: the first child of the status line.
  Window command_field() {
    const std::vector<Window> k = children(band(1));
    return k.empty() ? 0 : k.front();
  }
  // Ink inside the command line's two-pixel bevel, on the paper near its
  // right end, over [x0, x1) (x1 < 0: up to that paper).
  int field_ink(int x0 = 0, int x1 = -1) {
    constexpr int kBevel = 2;
    const Window f = command_field();
    XWindowAttributes a{};
    if (!f || !XGetWindowAttributes(d_, f, &a) || a.width < 12 || a.height <= 2 * kBevel) return -1;
    const xtest::Image im = xtest::read_image(d_, f, a.width - kBevel - 2, a.height / 2, 1, 1);
    if (!im) return -1;
    const unsigned long paper = XGetPixel(im.get(), 0, 0) & 0xFFFFFF;
    x0 = std::max(x0, kBevel);
    x1 = x1 < 0 ? a.width - kBevel - 4 : std::min(x1, a.width - kBevel);
    return x1 > x0 ? ink_in(f, x0, kBevel, x1, a.height - kBevel, paper) : 0;
  }
  // A click into the command line gives it the keys, once the editor has
  // handled it: keys typed before would go to the text. It is aimed once the
  // editor is at rest: a start-up still under way adds the menu bar, which
  // moves the field down from under a click aimed before.
  bool click_command_line() {
    if (!server_->sync(frame_)) return false;
    const Window f = command_field();
    return f && server_->xdotool({"mousemove", "--window", std::to_string(f), "40", "8", "click", "1"}) &&
           server_->sync(frame_);
  }

  // A mapped override-redirect window on the root other than `not_this`:
  // an open menu.
  Window open_popup(Window not_this = 0) {
    for (Window w : children(DefaultRootWindow(d_))) {
      XWindowAttributes a{};
      if (w != not_this && XGetWindowAttributes(d_, w, &a) && a.override_redirect && a.map_state == IsViewable)
        return w;
    }
    return 0;
  }
  // The rows of a shown menu holding ink, top to bottom ([first, last]
  // pixel rows; the borders left out).
  std::vector<std::array<int, 2>> menu_rows(Window w) {
    XSync(d_, False);
    XWindowAttributes a{};
    std::vector<std::array<int, 2>> out;
    if (!XGetWindowAttributes(d_, w, &a)) return out;
    const xtest::Image im = xtest::read_window(d_, w, &a);
    if (!im) return out;
    std::map<unsigned long, int> count;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) ++count[XGetPixel(im.get(), x, y) & 0xFFFFFF];
    unsigned long paper = 0;
    int best = -1;
    for (const auto& [pixel, n] : count)
      if (n > best) best = n, paper = pixel;
    int last_ink = -1000;
    for (int y = 2; y < a.height - 2; ++y) {
      bool ink = false;
      for (int x = 2; x < a.width - 2 && !ink; ++x) ink = (XGetPixel(im.get(), x, y) & 0xFFFFFF) != paper;
      if (!ink) continue;
      if (y - last_ink <= 3 && !out.empty())
        out.back()[1] = y;
      else
        out.push_back({y, y});
      last_ink = y;
    }
    return out;
  }
  // The mapped children of the MDI client that hold `parts` windows of
  // their own: a child frame holds its top form (1), an icon its picture
  // and its label (2); bottom of the stacking order first.
  std::vector<Window> mapped_with(size_t parts) {
    std::vector<Window> out;
    XSync(d_, False);
    for (Window k : children(pane_)) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, k, &a) && a.map_state == IsViewable && children(k).size() == parts) out.push_back(k);
    }
    return out;
  }

  bool keys(const std::vector<std::string>& k) { return server_->keys(k); }
  // The editor has handled everything sent so far, and drawn it.
  bool synced() { return server_->sync(frame_); }
  bool type(const std::string& text) { return server_->xdotool({"type", "--delay", "5", text}); }
  // Each key in turn, handled before the next (a text to type where one
  // starts with '=').
  void press_each(const std::vector<std::string>& ks) {
    for (const std::string& k : ks) {
      ASSERT_TRUE(k[0] == '=' ? type(k.substr(1)) : keys({k})) << k;
      ASSERT_TRUE(synced());
    }
  }
  // A fresh editor on `path` holding `text`, given the keys as press_each
  // gives them.
  void run_keys(const std::string& path, const std::string& text, const std::vector<std::string>& ks) {
    editor_.reset();
    std::ofstream(path, std::ios::binary) << text;
    start({path});
    if (::testing::Test::HasFatalFailure()) return;
    press_each(ks);
  }

  // The editor's exit status once it ends by itself.
  std::optional<int> exit_status(std::chrono::milliseconds limit = 20s) {
    auto s = editor_->wait_exit(limit);
    if (!s || !WIFEXITED(*s)) return std::nullopt;
    return WEXITSTATUS(*s);
  }

  zvxtest::TempDir dir_;
  // The program started: the build's, or a copy a test put beside files of
  // its own (the lexers, help and state file are looked for beside it).
  std::string program_ = std::string(ZVX_BINARY_DIR) + "/app/zorvex";
  std::unique_ptr<xtest::XvfbServer> server_;
  std::unique_ptr<xtest::ChildProgram> editor_;
  Display* d_ = nullptr;
  Window frame_ = 0, pane_ = 0;
};

}  // namespace editor_x
