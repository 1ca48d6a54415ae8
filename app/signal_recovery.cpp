// Signals that end the editor (see signal_recovery.h).
#include "app/signal_recovery.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "display/display_state.h"
#include "macro/interpreter.h"
#include "services/proc_port.h"
#include "text/recovery.h"
#include "text/store.h"
#include "text/text_state.h"
#include "winsys/app_port.h"
#include "winsys/keyboard.h"
#include "winsys/winsys_state.h"
#include "winsys/xinit.h"

namespace {

struct SignalName {
  int sig;
  const char* name;
};
// The signals whose default ends the editor: taken as SIGTERM is (the real
// time ones too, from SIGRTMIN to SIGRTMAX), or as a crash.
constexpr SignalName kEnding[] = {
    {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},       {SIGQUIT, "SIGQUIT"}, {SIGUSR1, "SIGUSR1"},
    {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"}, {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGXCPU, "SIGXCPU"},
    {SIGIO, "SIGIO"},     {SIGPWR, "SIGPWR"},   {SIGSTKFLT, "SIGSTKFLT"}};
constexpr SignalName kCrash[] = {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGABRT, "SIGABRT"}, {SIGFPE, "SIGFPE"},
                                 {SIGILL, "SIGILL"},   {SIGSYS, "SIGSYS"}, {SIGTRAP, "SIGTRAP"}};

// A way to the end that hangs (a lock a crash left held, a directory on a
// server that went away) ends after this.
constexpr unsigned kGraceSeconds = 60;
// The crash path's own stack: a crash may be a stack overflow. Writing the
// copies goes through the save, which wants more than SIGSTKSZ.
constexpr size_t kCrashStackBytes = 512 * 1024;

// Process-wide: a signal handler can reach nothing but a global.
volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_ending = 0;  // the copies are being written: a fault now ends at once
alignas(16) char g_crash_stack[kCrashStackBytes];

std::string name_of(int sig) {
  for (const SignalName& s : kEnding)
    if (s.sig == sig) return s.name;
  for (const SignalName& s : kCrash)
    if (s.sig == sig) return s.name;
  return "signal " + std::to_string(sig);
}

// The one way in for what a signal sets going (the handlers, the idle
// wait's check, the ports the window system and the process wait call):
// none is handed a record, so each takes the installed application's, and
// its interpreter and window system through it.
AppState& signalled_app() { return app_at_edge(); }

// Every ending signal back to its default action.
void default_ending_actions() {
  for (const SignalName& s : kEnding) ::signal(s.sig, SIG_DFL);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) ::signal(sig, SIG_DFL);
}

// Ends the process by sig, as the sender expects (no handler, not blocked).
[[noreturn]] void end_by(int sig) {
  ::signal(sig, SIG_DFL);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, sig);
  ::sigprocmask(SIG_UNBLOCK, &s, nullptr);
  ::raise(sig);
  std::_Exit(128 + sig);
}

// The handler only notes the signal: the buffers are written where the
// editor waits, between two commands, never in the middle of one. The
// first signal gives every ending signal its default action back, so that
// a second one ends an editor stuck in a long command at once.
void on_signal(int sig) {
  default_ending_actions();
  g_signal = sig;
}

// Every modified buffer to its recovery copy, each named on standard error
// after `why`.
void write_recovery_copies(Interp& in, const char* why) {
  std::vector<std::string> failed;
  const std::vector<std::string> written = recovery_write_modified(in.text, &failed);
  for (const std::string& p : written)
    std::fprintf(stderr, "zorvex: %s: unsaved changes written to %s\n", why, p.c_str());
  for (const std::string& n : failed)
    std::fprintf(stderr, "zorvex: %s: the changes to %s could not be written anywhere\n", why,
                 n.empty() ? "a new file" : n.c_str());
  std::fflush(stderr);
  store_close_spill(in.text.store);
}

// Once only, whatever the editor was doing: the copies are written with no
// box shown and nothing asked (nobody answers, and a box's wait would come
// back here), and a hang on the way ends the editor all the same.
[[noreturn]] void recover_and_end(AppState& app, int sig) {
  Interp& in = interp_of(app);
  g_ending = 1;
  xf_set_ending(winsys_of(in));
  ::signal(SIGALRM, SIG_DFL);
  ::alarm(kGraceSeconds);
  write_recovery_copies(in, name_of(sig).c_str());
  xfRestoreSpareKeycodes(winsys_of(in));  // the desktop's keymap as it was
  xfShutdownX(winsys_of(in));
  end_by(sig);
}

// Sent by another process (`kill -SEGV`), not met by this one: nothing
// broke, so it takes the safe path of the other ending signals. An abort
// or a raise of the editor's own is a crash.
bool sent_by_another(const siginfo_t* info) { return info && info->si_code <= 0 && info->si_pid != ::getpid(); }

// A crash: the text is likely still whole, whatever broke. Not safe in a
// signal handler, and done all the same: without it the work is lost for
// certain. Every crash signal has its default action first, so that a
// second fault, or an abort, inside this path ends the process at once.
void on_crash(int sig, siginfo_t* info, void*) {
  if (sent_by_another(info)) {
    // The handler is reset already: a second one ends at once, as does
    // this one when an earlier signal is still waiting for the idle wait.
    if (g_signal) end_by(sig);
    on_signal(sig);
    return;
  }
  for (const SignalName& s : kCrash) ::signal(s.sig, SIG_DFL);
  if (g_ending) end_by(sig);  // the copies were being written: they are what broke
  g_ending = 1;
  ::signal(SIGALRM, SIG_DFL);
  ::alarm(kGraceSeconds);
  Interp& in = interp_of(signalled_app());
  xf_set_ending(winsys_of(in));
  write_recovery_copies(in, name_of(sig).c_str());
  xfRestoreSpareKeycodes(winsys_of(in));
  end_by(sig);
}

// A signal to act on: noted, and the copies not yet being written.
int signal_to_act_on() { return g_ending ? 0 : g_signal; }

// The idle wait of the window system, with the check after it: a signal
// cuts the wait short. Every wait for input takes it, a box's and a
// menu's too.
void wait_then_check(void* ctx, uint32_t ms) {
  AppState& app = signalled_app();
  if (!signal_to_act_on())
    if (const auto inner = app.inner_wait) inner(ctx, ms);
  if (const int sig = signal_to_act_on()) recover_and_end(app, sig);
}

// A write past the file-size limit fails with EFBIG, which the save
// handles (the file stays as it was). Caught rather than ignored, so that
// the programs the editor runs get the default back.
void on_file_size(int) {}

}  // namespace

// The server went away (it ended, the link to it broke, the session
// closed): as for SIGTERM, nothing typed is lost. The window system ends
// the process after this.
void app_connection_lost() { write_recovery_copies(interp_of(signalled_app()), "X connection lost"); }

// A program the editor waits for (one typed in the command line, in its
// terminal) does not put off the end a signal asks for.
void proc_run_waiting() {
  if (const int sig = signal_to_act_on()) recover_and_end(signalled_app(), sig);
}

void app_signal_poll() {
  if (const int sig = signal_to_act_on()) recover_and_end(signalled_app(), sig);
}

void app_catch_signals() {
  ::signal(SIGPIPE, SIG_IGN);  // a reader gone is an error of one write; children get the default back
  struct sigaction size {};
  size.sa_handler = on_file_size;
  sigemptyset(&size.sa_mask);
  size.sa_flags = SA_RESTART;
  ::sigaction(SIGXFSZ, &size, nullptr);
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: the wait ends at once
  for (const SignalName& s : kEnding) ::sigaction(s.sig, &sa, nullptr);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) ::sigaction(sig, &sa, nullptr);

  stack_t st{};
  st.ss_sp = g_crash_stack;
  st.ss_size = sizeof g_crash_stack;
  const bool own_stack = ::sigaltstack(&st, nullptr) == 0;
  struct sigaction crash {};
  crash.sa_sigaction = on_crash;
  sigemptyset(&crash.sa_mask);
  // Not blocked while it runs: a second one, sent or met, ends at once.
  crash.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESETHAND | (own_stack ? SA_ONSTACK : 0);
  for (const SignalName& s : kCrash) ::sigaction(s.sig, &crash, nullptr);
}

void app_install_signal_recovery(AppState& app) {
  const XfIdleWait was = xf_replace_idle_wait(winsys_of(interp_of(app)), wait_then_check);
  if (was == wait_then_check) return;
  app.inner_wait = was;
}
