// Signals that end the editor: none loses work.
//
// SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM and every
// other signal whose default ends a program, crashes aside (a logout, a
// shutdown, `kill`): the editor ends without asking, but first writes
// every modified buffer to a recovery copy beside its file
// (text/recovery.h; never over the file itself), removes its spill file and
// puts the desktop's keymap back. Then it ends by the signal. The handler
// only notes the signal; the work is done where the editor waits (for
// input, in a box or a menu too, or for a program it runs) and where a long
// command polls the break key (a macro's loop, a search, a print), never in
// the middle of an edit. It is done once: no box shows and nothing is asked
// meanwhile.
// SIGINT keeps the meaning the process layer gives it while a program runs
// (services/proc_run.h, services/proc.h).
//
// A crash (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGSYS, SIGTRAP)
// writes the same copies and puts the keymap back on a best-effort basis,
// on a stack of its own; a fault or a hang inside that path ends the
// editor at once. The same signals sent by another process are no crash:
// they end the editor as SIGTERM does.
//
// SIGPIPE and SIGXFSZ end nothing: the write they would stop fails with an
// error, which its caller handles (a save keeps the file as it was).
//
// A lost X connection writes the same copies (app_connection_lost,
// winsys/app_port.h) before the window system ends the process.
#pragma once

struct AppState;

// Installs the handlers; before the window system starts, so that no
// signal finds the keymap changed and nobody to put it back.
void app_catch_signals();
// Installs the check in the window system's idle wait. Needs the window
// system started (xfInitX). The check finds app's wrapped wait through
// app_at_edge, so app is the installed record.
void app_install_signal_recovery(AppState& app);
// The break key's poll: a signal noted meanwhile is acted on here (the
// copies written, the editor ended); nothing otherwise.
void app_signal_poll();
