// The display layer's own state, in one record: the message line's errors,
// message and status fields, the display built-ins' settings, the command
// line's prompt, the colours and the colour classes' slots, the command
// history, the frame's bands, the menu handlers running, the lexer in use
// and the recolouring's count. The program makes one (app/main.cpp) and
// installs it; a test makes a fresh one for each case instead of resetting
// what an earlier case left.
//
// Invariants: the message texts hold at most 1024 bytes and the status
// line's mode name at most 20 (msgline.h); the refresh depth is 0 outside
// the refresh built-in; a prompt is at most 80
// characters (textctl.h); the colour slots, once made, start with one per
// pair, which lives as long as the record (colours.h).
#pragma once

#include <deque>

#include "display/cmd_history.h"
#include "display/colours.h"
#include "display/display_settings.h"
#include "display/key_feedback.h"
#include "display/lexer.h"
#include "display/msgline.h"
#include "display/textctl.h"
#include "winsys/winsys_state.h"

struct Interp;

// The client of the window system its interpreter draws on (XfClient,
// winsys_state.h): a window leads to its system, the system to this record
// and the record to its interpreter (interp_of(w), below).
struct DisplayState : XfClient {
  MsglineState msgline;
  DisplaySettings settings;
  TextCtlState textctl;
  ColourState colours;
  std::array<uint16_t, kLexClassCount> class_attrs = kDefaultClassAttrs;  // the colour classes' slots
  CmdHistoryState history;
  MsglineBands bands;
  KeyFeedbackState key_feedback;
  // The lexers loaded, by handle - 1. Records never move or go (but on
  // lex_reset_all): buffers keep pointers to them.
  std::deque<LexerDef> lexers;
  LexerDef* lexer = nullptr;  // the lexer lex_colour_line uses (lex_select)
  int64_t lines_lexed = 0;    // by the recolouring, for the tests of its cost
  // No part but a way to the interpreter (and its text record), given where
  // both are made; null in a record a test program made.
  Interp* interp = nullptr;
};

// The record of an interpreter, from its display slot (macro/interpreter.h
// says how the layers' records are reached): built-ins are handed it so,
// and the functions they call take it first (DisplayState& ds), as do the
// lower layers' ports (the command executor's message, the key path's
// prefix) and, through the text record they are handed, the text engine's
// (interp_of(ts)). Only a library's message and command, which come with
// nothing, ask display_of(interp_current()) once at their edge; the bands'
// windows keep theirs in their user word, a text display the one it was
// laid out for, and any other window reaches its interpreter through its
// system (interp_of(w), below).
DisplayState& display_of(Interp& in);
// Makes st the record of in, and the client of in's window system when it
// has one.
void display_install(Interp& in, DisplayState& st);
// The interpreter a record belongs to: the one it was given, else the
// installed one (a record a test program made).
Interp& interp_of(const DisplayState& ds);

// The window system an interpreter's layers draw on, from its window-system
// slot: the code above the window system that holds an interpreter hands
// this to the window calls that are handed no window. An empty slot (a test
// program that fills none) answers the window system's installed record.
XfSystem& winsys_of(Interp& in);
// Makes sys the window system of in, and in's display record (when it has
// one) the client of sys; the program installs the same record in the
// window system itself (xf_install).
void winsys_install(Interp& in, XfSystem& sys);

// The interpreter a window procedure, hook or timer works for, from the
// window it is handed: its system's client, the display record installed
// with it, leads there. A system no program drives (a test's, which has no
// client), and a client record a test program made, answer the installed
// interpreter.
Interp& interp_of(XfSystem& sys);
Interp& interp_of(const XfWindow* w);
