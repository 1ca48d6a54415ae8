// A client that types what the keyboard lacks binds a spare keycode to
// each such character just before pressing it (as `xdotool type` does), so
// the keyboard map changes between every two keys. The editor reads each
// key with the map as it stood when the key came: also while it is busy,
// when the keys and the map's notices wait in its queue together.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

#include "winsys/xlib.h"

#include <X11/extensions/XTest.h>

namespace {

using namespace std::chrono_literals;

// A typist of the test's own on a connection of its own: every character
// goes through one spare keycode, bound to it just before its press.
class RebindingTypist {
 public:
  explicit RebindingTypist(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!d_ || !XTestQueryExtension(d_, &event, &error, &major, &minor)) return;
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(d_, &lo, &hi);
    KeySym* map = XGetKeyboardMapping(d_, static_cast<KeyCode>(lo), hi - lo + 1, &per);
    // The highest keycode without keysyms; the editor fills 136..157.
    for (int kc = hi; map && kc > 157 && !code_; --kc) {
      bool empty = true;
      for (int i = 0; i < per; ++i) empty = empty && map[(kc - lo) * per + i] == NoSymbol;
      if (empty) code_ = static_cast<KeyCode>(kc);
    }
    if (map) XFree(map);
  }
  ~RebindingTypist() {
    if (d_) XCloseDisplay(d_);
  }
  RebindingTypist(const RebindingTypist&) = delete;
  RebindingTypist& operator=(const RebindingTypist&) = delete;
  bool ok() const { return d_ && code_; }

  // Binds, presses and lets go of each keysym in turn, `pace` apart (the
  // typist's speed, not a wait for the editor), and leaves the keycode
  // empty again at the end.
  void type(const std::vector<KeySym>& syms, std::chrono::milliseconds pace) {
    for (KeySym sym : syms) {
      bind(sym);
      XTestFakeKeyEvent(d_, code_, True, CurrentTime);
      XTestFakeKeyEvent(d_, code_, False, CurrentTime);
      XSync(d_, False);
      std::this_thread::sleep_for(pace);
    }
    bind(NoSymbol);
  }

 private:
  void bind(KeySym sym) {
    XChangeKeyboardMapping(d_, code_, 1, &sym, 1);
    XSync(d_, False);
  }
  Display* d_;
  KeyCode code_ = 0;
};

// The editor runs a command (a macro loop) while the letters are typed,
// each on the same keycode bound anew: once the loop ends, every key types
// the letter it was bound to when it came, not the last binding.
TEST(KeymapTypingX, KeysTypedWhileTheEditorIsBusyKeepTheirOwnKeymap) {
  const std::string module = std::string(probe::kSpinUntil) + probe::quit_on("F12", probe::Quit::SaveFirst) +
                             "\nprivate probe()\n" + probe::note("busy", "1") + probe::spin_until("go") +
                             "  return\nend\n";
  std::unique_ptr<probe::Probe> p =
      probe::start_noting({.source = module, .files = {{"typed.txt", "x\n"}}, .args = {"typed.txt"}}, "busy");
  ASSERT_TRUE(p);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->server().focus(frame));
  RebindingTypist typist(p->server().display_name());
  ASSERT_TRUE(typist.ok()) << "no spare keycode or no XTest";
  // e acute, a grave, o umlaut, u circumflex, sharp s, c cedilla.
  typist.type({XK_eacute, XK_agrave, XK_odiaeresis, XK_ucircumflex, XK_ssharp, XK_ccedilla}, 60ms);
  probe::let_go(*p);
  const probe::ProbeResult r = probe::end_with_key(*p, frame);
  EXPECT_EQ(probe::slurp(p->path("typed.txt")), "\xe9\xe0\xf6\xfb\xdf\xe7x\n") << r.describe();
}

}  // namespace
