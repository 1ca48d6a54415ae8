// What the text engine needs of the user interface above it.
//
// The engine reports error codes to the user, lets the user stop a long walk
// with the break key, and asks whether to retry when the spill file fails,
// to replace a file that changed on disk, to save text from a file whose
// change time alone moved, or to save a file the save will change beyond
// the user's edits; and it tells of recovery copies beside a file it
// opens. Those belong to layers above it, so
// it declares them here and the program defines each once: the message line
// reports, the message boxes ask, and the program's composition root hands
// over the window system's break key. The macro runtime polls and clears the
// break key through the same port. The reports and questions take the text
// record the caller works on: they show in the program that drives it
// (TextState::host).
#pragma once

#include <cstdint>

#include "base/break_countdown.h"

struct TextState;

// Reports an error code to the user.
void ui_show_error(TextState& ts, int32_t code);
// Puts a code's message on the message line and goes on: for what the user
// should know of a command that succeeded (nothing stops, no box).
void ui_show_note(TextState& ts, int32_t code);
// Looks whether the user asked to stop: what a poll does when its countdown
// runs out, or at every poll before a window system is installed.
bool ui_break_look();
// True when the user asked to stop. Cheap: a flag test and a decrement in
// the caller's own code, looking at the keyboard only now and then, so it
// is polled often (a macro loop polls at every jump).
inline bool ui_break_pressed() { return break_countdown_poll(ui_break_look); }
// The next ui_break_pressed looks at the keyboard at once, in the program
// that drives ts.
void ui_poll_break_soon(TextState& ts);
// Forgets a break that has been handled, in the program that drives ts.
void ui_clear_break(TextState& ts);
// "Spill file I/O error", retry or cancel: true to retry. Without anyone to
// ask the answer is cancel (a retry nobody asked for could loop).
bool ui_ask_spill_retry(TextState& ts);
// The named file changed on disk since the buffer read or wrote it: true to
// save anyway.
// Without anyone to ask the answer is no: a changed file is never replaced
// unasked.
bool ui_ask_save_changed_file(TextState& ts, const char* name);
// The named file's load cut lines at the line limit (a binary, likely) and
// saving it changes bytes the user did not edit: true to save anyway.
// Without anyone to ask the answer is no: such a file is never changed unasked.
bool ui_ask_save_changing_file(TextState& ts, const char* name);
// The named file, which the buffer still reads text from, had its change
// time moved while its size and modification time stayed (a write with the
// time put back, or new permissions or links): true to save with what it
// holds now. Without anyone to ask the answer is no.
bool ui_ask_save_touched_file(TextState& ts, const char* name);
// Tells the user something that needs reading before the work goes on (a
// box with OK); nothing when there is no one to tell.
void ui_show_notice(TextState& ts, const char* title, const char* text);
