// Ending on SIGTERM or SIGHUP (see signal_recovery.h).
#include "app/signal_recovery.h"

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "text/recovery.h"
#include "text/store.h"
#include "winsys/app_port.h"
#include "winsys/keyboard.h"
#include "winsys/session.h"
#include "winsys/xinit.h"

namespace {

// Process-wide: a signal handler can reach nothing but a global.
volatile sig_atomic_t g_signal = 0;

// The handler only notes the signal: the buffers are written where the
// editor waits for input, between two commands, never in the middle of one.
// It stays installed only once, so that a second signal ends an editor that
// is stuck in a long command at once.
void on_signal(int sig) { g_signal = sig; }

// Every modified buffer to its recovery copy, each named on standard error
// after `why`.
void write_recovery_copies(const char* why) {
  std::vector<std::string> failed;
  const std::vector<std::string> written = recovery_write_modified(&failed);
  for (const std::string& p : written)
    std::fprintf(stderr, "zorvex: %s: unsaved changes written to %s\n", why, p.c_str());
  for (const std::string& n : failed)
    std::fprintf(stderr, "zorvex: %s: the changes to %s could not be written anywhere\n", why,
                 n.empty() ? "a new file" : n.c_str());
  std::fflush(stderr);
  store_close_spill();
}

[[noreturn]] void recover_and_end(int sig) {
  write_recovery_copies(sig == SIGHUP ? "SIGHUP" : "SIGTERM");
  xfRestoreSpareKeycodes();  // the desktop's keymap as it was
  xfShutdownX();
  // Ended by the signal, as the sender expects.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
  std::_Exit(128 + sig);
}

// The idle wait of the window system, with the check after it: a signal
// cuts the wait short.
void wait_then_check(void* ctx, uint32_t ms) {
  if (!g_signal)
    if (const auto inner = app_state().inner_wait) inner(ctx, ms);
  if (const int sig = g_signal) recover_and_end(sig);
}

}  // namespace

// The server went away (it ended, the link to it broke, the session
// closed): as for SIGTERM, nothing typed is lost. The window system ends
// the process after this.
void app_connection_lost() { write_recovery_copies("X connection lost"); }

void app_install_signal_recovery() {
  const XfIdleWait was = xf_replace_idle_wait(wait_then_check);
  if (was == wait_then_check) return;
  app_state().inner_wait = was;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sa.sa_flags = SA_RESETHAND;  // no SA_RESTART: the wait ends at once
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);
}
