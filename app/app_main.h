// The application's life after the command line is read: the window
// system opens the display, the editor's window classes are registered,
// the frame is made and shown (its first paint starts the macros), and the
// main loop runs until the exit path ends the process.
#pragma once

#include <cstdint>

#include "macro/state_settings.h"

struct AppState;
struct FormsState;
struct Interp;
struct KeyInput;
struct StartupConfig;
struct XfWindow;
using XfProc = intptr_t (*)(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);

// The layers' part of the exit path, before the spill file is removed and
// the process ends: every extension library is unloaded and every macro
// timer stopped.
void app_release_for_exit(AppState& app);

// What the state's settings ask of the screen, once the state is loaded:
// the fonts 504 and 506 (system font elements 3 and 4, sizes in points) when
// their faces are set, the editor options D and N, the colour pairs 0..25
// with the colour classes on their slots, the double-click time and the
// start-up insert mode. Needs no display.
void app_apply_settings(Interp& in, const SettingsBlock& settings);

// 1 (after one line on standard error) when there is no display to open;
// otherwise never returns. The main loop plays a keyboard macro's keys from
// `keys`, the key input the interpreter was given; app and fs are the
// program's records (app the installed one).
int app_main(AppState& app, FormsState& fs, StartupConfig* cfg, KeyInput& keys);

// The window procedure of the focus window when that is an editor window or
// the command line (where a playing keyboard macro types), else null.
XfProc app_focus_editor_proc(const AppState& app);
