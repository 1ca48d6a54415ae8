// The application window: the hidden window of the application object (a
// form never shown). Another client asks the editor for a command by
// setting that window's title (WM_NAME) to the command line; the window
// puts its title back to the server name and, once the editor is idle,
// the command runs on the current object when it is one another client
// may give (kRemoteCommands). The window carries the server
// name as its WM_CLASS (instance and class), so that a peer finds it.
#pragma once

#include <cstdint>

#include "winsys/window_rec.h"

struct AppState;
struct FormsState;

// Makes the application object's native window (caption "Zorvex", not
// visible) and installs app_window_subclass_proc over it. Once, after the
// frame exists. The window, or null when it could not be made.
XfWindow* app_window_create(AppState& app, FormsState& fs);
XfWindow* app_window(AppState& app);

intptr_t app_window_subclass_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);

// The editor gained (active) or lost the input focus: "-on-activate-app"
// runs with "1" once the editor is idle (not while a message box is open),
// or with "0" at once, timers held meanwhile.
void app_window_activate(AppState& app, bool active);
// From the exit path on the focus loss raises no event any more.
void app_window_suppress_deactivation(AppState& app);
