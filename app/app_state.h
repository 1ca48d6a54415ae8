// The application's own state, one record: the editor windows, the frame,
// the application window, and the window system's idle wait the signal
// check wraps. The program makes one in its composition root (app/main.cpp)
// and installs it; it is never destroyed there, as the process ends from
// inside the window system, which may still refer to these windows.
// Functions take the record, or the part of it they work on, from their
// callers, or through the interpreter they are handed (app_of); only the
// code that is called with nothing to hand it asks app_at_edge, once where
// it starts.
//
// Invariants: the parts held by pointer are never null; `inner_wait` is set
// once the signal check is installed in the idle wait, and is never that
// check itself; `interp`, no part but a way to the interpreter, is null
// only in a record the composition root did not make.
#pragma once

#include <cstdint>
#include <memory>

// Parts private to their files, made and freed there.
struct EditorState;  // app_editor.cpp: the editor windows
struct EditorStateFree {
  void operator()(EditorState* s) const;
};
using EditorStatePtr = std::unique_ptr<EditorState, EditorStateFree>;
EditorStatePtr editor_state_new();
struct FrameState;  // app_frame.cpp: the frame and its client
struct FrameStateFree {
  void operator()(FrameState* s) const;
};
using FrameStatePtr = std::unique_ptr<FrameState, FrameStateFree>;
FrameStatePtr frame_state_new();
struct AppWindowState;  // app_window.cpp: the application window
struct AppWindowStateFree {
  void operator()(AppWindowState* s) const;
};
using AppWindowStatePtr = std::unique_ptr<AppWindowState, AppWindowStateFree>;
AppWindowStatePtr app_window_state_new();

struct Interp;

struct AppState {
  EditorStatePtr editors = editor_state_new();
  FrameStatePtr frame = frame_state_new();
  AppWindowStatePtr window = app_window_state_new();
  void (*inner_wait)(void* ctx, uint32_t ms) = nullptr;  // the idle wait the signal check wraps
  Interp* interp = nullptr;                              // the interpreter the editor runs, given where both are made
};

// The interpreter a record works with, and through it the window system
// and the lower layers' records, the way a window leads to its system: the
// one the composition root gave it; a record a test program made has none
// and answers the installed interpreter.
Interp& interp_of(const AppState& app);

// The record of the interpreter in, which the composition root installs
// with app_install, the way the other layers install theirs: window
// procedures reach it through the window's interpreter (interp_of(w)), and
// the ports the lower layers call through the interpreter, text record or
// forms record they are handed. An interpreter with none (a test
// program's) answers the installed one.
AppState& app_of(Interp& in);
// Fills in's slot with st.
void app_install(Interp& in, AppState& st);
// The installed interpreter's record, the one way in for the code that is
// handed nothing that leads to an interpreter: the signal check in the idle
// wait and what a signal sets going.
AppState& app_at_edge();
