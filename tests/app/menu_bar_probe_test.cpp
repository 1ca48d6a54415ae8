// The frame's menu bar in the shipped program: opening a menu raises
// ON-INIT-MENU, the bar opens from the command line as from the editor
// window, the window menu shows each window's path shortened by option W,
// and the bar draws in the menus' font.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tests/support/image.h"
#include "tests/support/probe.h"
#include "tests/support/probe_display.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace menu_bar_probes {

using namespace display_probe;
using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::start;

// Whether another client holds the keyboard grab now (an open menu does).
bool keyboard_grabbed_elsewhere(Display* d) {
  if (XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess)
    return true;
  XUngrabKeyboard(d, CurrentTime);
  XSync(d, False);
  return false;
}

// Closes the open menus with `escapes` presses of Escape and waits until
// the editor has let the keyboard go: a key sent while the menu still held
// it would go to the menu's window after the menu had ended.
bool close_menus(Probe& p, Window frame, int escapes) {
  return p.keys(frame, std::vector<std::string>(static_cast<size_t>(escapes), "Escape")) && p.server().sync(frame) &&
         xtest::eventually([&] { return !keyboard_grabbed_elsewhere(p.display()); });
}

// The ink of a text as the menus draw it: their font is the server's
// "fixed" while no macro sets one. Rows from the font's top to one below
// the baseline (the mnemonic's underline lies lower), columns across the
// text's width.
struct TextInk {
  int width = 0, height = 0;
  std::vector<bool> ink;
  bool at(int x, int y) const { return ink[static_cast<size_t>(y * width + x)]; }
};
TextInk text_ink(Display* d, const std::string& text) {
  TextInk t;
  XFontStruct* fs = XLoadQueryFont(d, "fixed");
  if (!fs) return t;
  t.width = XTextWidth(fs, text.data(), static_cast<int>(text.size()));
  t.height = fs->ascent + 2;
  const int screen = DefaultScreen(d);
  const Pixmap pm = XCreatePixmap(d, DefaultRootWindow(d), static_cast<unsigned>(t.width),
                                  static_cast<unsigned>(t.height), static_cast<unsigned>(DefaultDepth(d, screen)));
  const GC gc = XCreateGC(d, pm, 0, nullptr);
  XSetForeground(d, gc, WhitePixel(d, screen));
  XFillRectangle(d, pm, gc, 0, 0, static_cast<unsigned>(t.width), static_cast<unsigned>(t.height));
  XSetForeground(d, gc, BlackPixel(d, screen));
  XSetFont(d, gc, fs->fid);
  XDrawString(d, pm, gc, 0, fs->ascent, text.data(), static_cast<int>(text.size()));
  if (const xtest::Image im = xtest::read_image(d, pm, 0, 0, t.width, t.height)) {
    for (int y = 0; y < t.height; ++y)
      for (int x = 0; x < t.width; ++x) t.ink.push_back(XGetPixel(im.get(), x, y) != WhitePixel(d, screen));
  }
  XFreeGC(d, gc);
  XFreePixmap(d, pm);
  XFreeFont(d, fs);
  return t;
}

// A window shows the text somewhere with nothing right after it: at some
// place each pixel of the text's box is ink (unlike the paper right of the
// text) exactly where the text has ink, and the next pixels to the right
// are paper.
bool window_shows_text(Display* d, Window w, const TextInk& t) {
  XWindowAttributes a{};
  if (t.ink.empty() || !XGetWindowAttributes(d, w, &a)) return false;
  const xtest::Image im = xtest::read_window(d, w, &a);
  if (!im) return false;
  constexpr int kAfter = 6;
  bool found = false;
  for (int y0 = 0; !found && y0 + t.height <= a.height; ++y0)
    for (int x0 = 0; !found && x0 + t.width + kAfter <= a.width; ++x0) {
      const unsigned long paper = XGetPixel(im.get(), x0 + t.width + 1, y0);
      bool same = true;
      for (int y = 0; same && y < t.height; ++y) {
        for (int x = 0; same && x < t.width; ++x) same = (XGetPixel(im.get(), x0 + x, y0 + y) != paper) == t.at(x, y);
        for (int x = t.width; same && x < t.width + kAfter; ++x) same = XGetPixel(im.get(), x0 + x, y0 + y) == paper;
      }
      found = same;
    }
  return found;
}

// The frame's menu bar: the shown window at the frame's top left, wider
// than half the frame and less than 80 pixels high, with no children (the
// frame's largest child, the client, lies below it); 0 when not shown.
Window menu_bar(Probe& p) {
  Display* d = p.display();
  const Window frame = p.frame();
  XWindowAttributes f{};
  if (!frame || !XGetWindowAttributes(d, frame, &f)) return 0;
  for (Window w : p.shown_descendants(frame)) {
    XWindowAttributes a{};
    Window child = 0, root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    int x = -1, y = -1;
    if (!XGetWindowAttributes(d, w, &a) || !XTranslateCoordinates(d, w, frame, 0, 0, &x, &y, &child)) continue;
    if (x != 0 || y != 0 || a.width <= f.width / 2 || a.height >= 80 || !XQueryTree(d, w, &root, &parent, &kids, &n))
      continue;
    if (kids) XFree(kids);
    if (n == 0) return w;
  }
  return 0;
}

// How many rows of a window hold ink (pixels unlike its most common one),
// two pixels in from each edge; -1 when it cannot be read.
int ink_rows(Display* d, Window w) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.width < 8 || a.height < 8) return -1;
  const xtest::Image image = xtest::try_read_image(d, w, 0, 0, a.width, a.height);
  XImage* im = image.get();
  if (!im) return -1;  // laid out again meanwhile: read again
  std::map<unsigned long, int> count;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) ++count[XGetPixel(im, x, y) & 0xFFFFFF];
  const unsigned long paper =
      std::max_element(count.begin(), count.end(), [](auto& l, auto& r) { return l.second < r.second; })->first;
  int rows = 0;
  for (int y = 2; y < a.height - 2; ++y) {
    bool ink = false;
    for (int x = 2; x < a.width - 2 && !ink; ++x) ink = (XGetPixel(im, x, y) & 0xFFFFFF) != paper;
    rows += ink;
  }
  return rows;
}

// A menu of the frame's bar, opened from the keyboard, raises ON-INIT-MENU
// on the frame object before it shows: bound in "default-keys", its
// procedure runs, once for the one pull-down opened.
TEST(ProbeDisplay, OpeningTheMenuBarRaisesOnInitMenu) {
  auto p = probe::start_ready({.source = R"(
)" + probe::count_proc("probe-init-menu", "probe-inits", "inits") +
                                         R"(
global probe-inits = "0"

private probe()
)" + probe::bind_event("default-keys", "ON-INIT-MENU", "probe-init-menu") +
                                         probe::note_ready() + R"(  return
end
)",
                               .files = {{"a.txt", "a\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->note("inits")) << "no menu opened yet";
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"F10", "Down"}));
  EXPECT_TRUE(p->wait_note("inits", 5s)) << p->notes();
  ASSERT_TRUE(close_menus(*p, frame, 2));
  ASSERT_TRUE(p->keys(frame, {"F3"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("inits"), "1") << r.describe();
}

// While the command line has the keys (a prompt asks for a line), F10 and
// Alt with a menu's letter open the menu bar as they do from the editor
// window: each opening raises ON-INIT-MENU.
TEST(ProbeDisplay, TheMenuBarOpensFromTheCommandLine) {
  auto p = probe::start_ready({.source = R"(
)" + probe::count_proc("probe-init-menu", "probe-inits", "inits") +
                                         probe::quit_on("F12") + R"(
global probe-inits = "0"

private probe()
)" + probe::bind_event("default-keys", "ON-INIT-MENU", "probe-init-menu") +
                                         probe::note_ready() + R"(  return
end

)",
                               .files = {{"a.txt", "a\nb\nc\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  auto inits = [&] { return std::stoi(p->note("inits").value_or("0")); };
  // The prompt has the keys once the editor has handled Ctrl+G: keys sent
  // with it could reach the editor window before the focus moves.
  const std::vector<std::string> steps[] = {{"F10", "Down"}, {"alt+e"}};
  bool menu_open = false;
  for (const auto& keys : steps) {
    SCOPED_TRACE(keys.back());
    if (menu_open) {
      ASSERT_TRUE(close_menus(*p, frame, 2));
    }
    const int before = inits();
    ASSERT_TRUE(p->keys(frame, {"ctrl+g"}));
    ASSERT_TRUE(p->server().sync(frame));
    ASSERT_TRUE(p->keys(frame, keys));
    EXPECT_TRUE(xtest::eventually([&] { return inits() > before; }, 5s)) << p->notes();
    menu_open = true;
  }
  ASSERT_TRUE(close_menus(*p, frame, 2));
  ASSERT_TRUE(p->keys(frame, {"Escape", "F12"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// The Window menu names each editor window by its file, the path shortened
// to the length of option W: the directories after the first give way to
// "..", as few as that length allows, and at the least only the file name
// follows. Opened with Alt+W and read back from the screen.
TEST(ProbeDisplay, TheWindowMenuShowsEachWindowsPathShortenedByOptionW) {
  // The probe's files lie in <temporary directory>/zvx-probe-XXXXXX/<its directory>:
  // the first directory of that path stays, and at least the probe's own
  // directory gives way.
  const std::string root = zvxtest::temp_root();
  const std::string first = "/" + root.substr(1, root.find('/', 1) - 1);
  const char* const files[] = {"aaaa/bbbb/one.txt", "aaaa/bbbb/two.txt"};
  const std::string own = std::string(probe::Probe::kDirName) + "/aaaa/bbbb/";
  struct Case {
    size_t limit;      // option W
    const char* kept;  // what follows the ".." of each file, its name left out
  };
  const Case cases[] = {
      {(first + "/../" + own + "one.txt").size(), own.c_str()},
      {(first + "/../bbbb/one.txt").size(), "bbbb/"},
      {1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    std::string source = "\n" + probe::quit_on("F12") + R"(
private probe()
  push_const "W"
  push_const ")" + std::to_string(c.limit) +
                         R"("
  editor_option 2
  pop
)";
    for (const char* f : files) source += "  push_const \"+i " + std::string(f) + "\"\n  edit\n";  // a new window
    source += probe::note_ready() + R"(  return
end

)";
    auto p =
        start({.source = source, .files = {{"a.txt", "a\n"}, {files[0], "1\n"}, {files[1], "2\n"}}, .args = {"a.txt"}});
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->wait_note("ready")) << p->finish(1s).describe();
    ASSERT_EQ(p->dir().rfind(first + "/", 0), 0u) << p->dir();
    const Window frame = p->frame();
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(p->keys(frame, {"alt+w"}));
    Window popup = 0;
    ASSERT_TRUE(xtest::eventually([&] { return (popup = open_popup(p->display())) != 0; }, 10s)) << "no Window menu";
    // a.txt's window is the first entry; the others follow as they opened.
    for (size_t k = 0; k < std::size(files); ++k) {
      const std::string digit = std::to_string(k + 2);
      const std::string whole = p->path(files[k]);
      const std::string shown = first + "/../" + c.kept + whole.substr(whole.rfind('/') + 1);
      EXPECT_TRUE(xtest::eventually(
          [&] { return window_shows_text(p->display(), popup, text_ink(p->display(), digit + "  " + shown)); }, 5s))
          << "entry " << digit << ": " << shown;
      EXPECT_FALSE(window_shows_text(p->display(), popup, text_ink(p->display(), digit + "  " + whole))) << whole;
    }
    // Its digit chooses the window in front: the menu closes.
    ASSERT_TRUE(p->keys(frame, {"3"}));
    ASSERT_TRUE(xtest::eventually([&] { return open_popup(p->display()) == 0; }, 5s));
    probe::end_with_key(*p, frame);
  }
}

// The menus' font (250) set through its owner, the frame's menu: the bar
// draws its captions in it at once, taller, and lays itself out higher.
TEST(ProbeDisplay, TheMenuBarDrawsInTheMenuFontSetThroughItsOwner) {
  auto p = probe::start_ready({.source = R"(
proc probe-font()
  push_const "font"
  push_const "250"
  push_const "Helvetica,24,0"
  default_font 2
  call_link 2, note
  return
end

)" + probe::quit_on("F12") + "\n" + probe::ready_probe() +
                                         R"(
bind "default-keys" F5 probe-font
)",
                               .files = {{"a.txt", "a\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  Display* d = p->display();
  Window bar = 0;
  int rows = -1, high = 0;
  // Read the bar only once the editor has painted it: before that it may
  // show anything, and a bar full of ink leaves no room to grow.
  ASSERT_TRUE(xtest::eventually(
      [&] {
        return p->server().sync(p->frame()) && (bar = menu_bar(*p)) != 0 && (rows = ink_rows(d, bar)) > 4 &&
               rows < height_of(d, bar) - 8 && (high = height_of(d, bar)) > 0;
      },
      10s))
      << "no menu bar with captions at the frame's top (ink rows " << rows << ")";
  ASSERT_TRUE(p->keys(p->frame(), {"F5"}));
  ASSERT_EQ(p->wait_note("font"), "Helvetica,24,0,") << p->notes();
  int now_rows = -1, now_high = 0;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        const Window b = menu_bar(*p);
        now_rows = ink_rows(d, b);
        now_high = height_of(d, b);
        return now_rows >= rows + 8 && now_high > high;
      },
      10s))
      << "the captions' ink rows " << rows << " -> " << now_rows << ", the bar " << high << " -> " << now_high
      << " pixels high";
  probe::end_with_key(*p, p->frame());
}

}  // namespace menu_bar_probes
