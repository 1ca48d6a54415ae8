// Editor windows on the screen: the window procedure of the class
// "zx_mdichild", the native window of each editor window object with its
// text display, and the refresh that redraws them after a command.
//
// Each editor window object owns one MDI child of the frame's MDI client
// and one text display drawn on the child's client area. A key message becomes an event
// code, runs through the key dispatch of the macro runtime, and the
// refresh then redraws what changed. Start reading at app_mdichild_proc.
#pragma once

#include <cstdint>

#include "winsys/window_rec.h"

struct LineFieldCount;

struct KeyInput;
struct AppState;
struct WindowObject;
struct FontAttrs;
struct EditorDisplay;

inline constexpr const char* kEditorClass = "zx_mdichild";

intptr_t app_mdichild_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);

// The font of editor windows, copied (set before the first one is made).
void app_set_editor_font(AppState& app, const FontAttrs* font);

// The place an edit command asked for the object's window, used when the
// window is made: pixels in the MDI client and the show state ('M'
// maximised, 'I' iconic, 'N' normal).
struct EditorPlace {
  int32_t x = 0, y = 0, width = 0, height = 0;
  char show = 'N';
};
void app_editor_place(AppState& app, const WindowObject* obj, const EditorPlace& place);
// Forgets a place asked for and never used (a record made again).
void app_editor_forget_place(AppState& app, const WindowObject* obj);

// The native window of an editor window object: an MDI child of the MDI
// client with its text display, maximised unless a place was asked for.
// 0, or -8 when no window can be made.
int32_t app_editor_create(AppState& app, WindowObject* obj, XfWindow* mdi_client);
void app_editor_destroy(AppState& app, WindowObject* obj);
// Brings the object's window to the front and gives it the focus.
void app_editor_activate(AppState& app, WindowObject* obj);

// The editor window shown in front (null when none).
WindowObject* app_active_editor(const AppState& app);
// The text display of an editor window object (null for other objects).
EditorDisplay* app_editor_display(AppState& app, const WindowObject* obj);

// One slice of the status line's line count while the editor waits (see
// disp_count_line_field): true while more is left. The caller takes
// waiting messages between slices.
bool app_count_line_field(AppState& app, LineFieldCount& ended);

// The input path of the editor window for one message: translation (with
// the queued repeats of a key), dispatch, refresh and a requested exit.
// Answers the event code (0 when the message gave none).
uint32_t app_editor_input(AppState& app, WindowObject* obj, XfWindow* window, uint32_t message, intptr_t mp1,
                          intptr_t mp2);
// The second half of the input path: the event input translation left in
// the key input (or the played key) runs its binding with the object
// current (a key also clears the message line). Answers the event code.
uint32_t app_run_event(AppState& app, KeyInput& keys, WindowObject* obj, bool key);

// Redraws every editor window whose buffer or view changed, and the
// message line.
void app_refresh(AppState& app);
