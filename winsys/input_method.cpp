#include "winsys/input_method.h"

#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/os.h"
#include "winsys/sel_receive.h"
#include "winsys/xfsys.h"

namespace {

bool plain_c(const char* name) { return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0; }

// Sets LC_CTYPE to the locale the input method is to read: the user's,
// else one whose compose table serves Latin-1. False when none is
// supported.
bool choose_locale() {
  if (const char* user = std::setlocale(LC_CTYPE, ""); !plain_c(user) && XSupportsLocale()) return true;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (std::setlocale(LC_CTYPE, name) && XSupportsLocale()) return true;
  return false;
}

Window ic_window(XfSystem& xs) { return xs.main_window ? xs.main_window->xwin : 0; }

void drop_ic(XfInputMethod& m) {
  if (m.ic) XDestroyIC(m.ic);
  m.ic = nullptr;
  m.window = 0;
}

// The input context lives on the main window; key events of the other
// windows are filtered as if they were its own.
bool ensure_ic(XfSystem& xs) {
  XfInputMethod& m = xs.input_method;
  const Window win = ic_window(xs);
  if (!m.im || !win) return false;
  if (m.ic && m.window == win) return true;
  drop_ic(m);
  m.ic = XCreateIC(m.im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, win, XNFocusWindow, win,
                   nullptr);
  if (!m.ic) return false;
  m.window = win;
  XSetICFocus(m.ic);
  return true;
}

// Xlib reads the compose table XCOMPOSEFILE names, else ~/.XCompose, else
// the locale's own, and keeps a cache under HOME. A table maps keys to
// text, so what another user wrote there would type in this user's files,
// and a FIFO would keep the open waiting for good: XCOMPOSEFILE is taken
// only when it names a regular file, ~/.XCompose only when it and HOME pass
// the configuration directory's check. Otherwise Xlib sees neither name
// while the method opens, and reads the locale's table.
class ComposeTableGuard {
 public:
  ComposeTableGuard() {
    if (const char* named = std::getenv("XCOMPOSEFILE")) {
      struct stat st {};
      // A name that is not there leaves Xlib without a table, as it would.
      if (::stat(named, &st) != 0 || S_ISREG(st.st_mode)) return;
      std::fprintf(stderr, "zorvex: XCOMPOSEFILE %s is not used (it is no regular file): the locale's compose table\n",
                   named);
      hide("XCOMPOSEFILE", xcomposefile_);
      hide("HOME", home_);
      return;
    }
    const char* home = std::getenv("HOME");
    if (!home) return;
    const std::string table = std::string(home) + "/.XCompose";
    const std::string why = os_config_file_distrust(table, home);
    if (why.empty()) return;
    if (struct stat st{}; ::lstat(table.c_str(), &st) == 0)
      std::fprintf(stderr, "zorvex: %s is not used (%s): the locale's compose table\n", table.c_str(), why.c_str());
    hide("HOME", home_);
  }
  ~ComposeTableGuard() {
    if (home_) ::setenv("HOME", home_->c_str(), 1);
    if (xcomposefile_) ::setenv("XCOMPOSEFILE", xcomposefile_->c_str(), 1);
  }
  ComposeTableGuard(const ComposeTableGuard&) = delete;
  ComposeTableGuard& operator=(const ComposeTableGuard&) = delete;

 private:
  static void hide(const char* name, std::optional<std::string>& kept) {
    if (const char* value = std::getenv(name)) {
      kept = value;
      ::unsetenv(name);
    }
  }
  std::optional<std::string> home_, xcomposefile_;
};

}  // namespace

void xf_im_open(XfSystem& xs) {
  XfInputMethod& m = xs.input_method;
  Display* d = xs.conn.display;
  if (!d || m.im) return;
  const char* was = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = was ? was : "C";
  if (choose_locale() && XSetLocaleModifiers("@im=none")) {
    const ComposeTableGuard guard;
    m.im = XOpenIM(d, nullptr, nullptr, nullptr);
  }
  // Xlib keeps the locale it opened the method in; the program goes on in
  // its own.
  std::setlocale(LC_CTYPE, saved.c_str());
}

void xf_im_close(XfSystem& xs) {
  XfInputMethod& m = xs.input_method;
  drop_ic(m);
  if (m.im) XCloseIM(m.im);
  m.im = nullptr;
}

bool xf_im_filter(XfSystem& xs, XEvent* ev) {
  if (ev->type != KeyPress && ev->type != KeyRelease) return false;
  if (!ensure_ic(xs)) return false;
  return XFilterEvent(ev, xs.input_method.window) == True;
}

unsigned long xf_im_composed(XfSystem& xs, XKeyEvent* key) {
  if (!ensure_ic(xs) || key->keycode != 0) return NoSymbol;
  char text[32];
  KeySym sym = NoSymbol;
  Status status = 0;
  const int n = Xutf8LookupString(xs.input_method.ic, key, text, sizeof text, &sym, &status);
  if ((status != XLookupChars && status != XLookupBoth) || n <= 0 || n >= static_cast<int>(sizeof text))
    return NoSymbol;
  std::vector<uint8_t> latin1;
  const XfUtf8Loss loss = xf_utf8_to_latin1(reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(n), &latin1);
  // One character that Latin-1 holds, and a printable one.
  if (loss.unheld || loss.invalid || latin1.size() != 1) return NoSymbol;
  const uint8_t c = latin1[0];
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return NoSymbol;
  return c;
}
