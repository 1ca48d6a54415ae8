// The frame of the editor: the window procedure of the class
// "zx_mdiframe", the client of the application's main frame. It holds the
// editor windows and the message line below them, lays them out when the
// frame changes size, runs the macro start-up on its first paint (exactly
// once), and takes the close request of the window manager through the
// editor's exit path, asking first when a buffer holds unsaved changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "forms/app_port.h"
#include "winsys/window_rec.h"

struct AppState;
struct DisplayState;
struct Interp;
struct StartupConfig;
struct FontAttrs;

inline constexpr const char* kFrameClass = "zx_mdiframe";
// The menu resource the frame's bar is loaded from.
inline constexpr const char* kFrameMenuResource = "frame-menu";

intptr_t app_mdiframe_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);

// Posted to the frame's client: a command line (mp2 a heap std::string the
// frame frees) that runs on the current object once the editor is idle.
inline constexpr uint32_t kMsgRunCommand = 0x102C;
// Sent to the frame's client when the system asks the program to end: the
// close request's path ("-on-exit" may refuse).
inline constexpr uint32_t kMsgExitRequest = 0x100B;

// The start-up the first paint runs: the configuration the command line
// step filled.
void app_frame_set_startup(AppState& app, StartupConfig* cfg);
// On a normal exit, before the frame goes: the restore file takes the
// screen's size, the frame's place, size and state and the icon's place,
// for the next start to make the frame there. A write that fails is said on
// standard error and changes nothing else.
void app_save_frame_place(const AppState& app);
// The place a frame made maximised goes back to (the restore file's), until
// the frame is seen normal somewhere else: outer x and y, its own size.
void app_frame_set_normal_place(AppState& app, int32_t x, int32_t y, int32_t width, int32_t height);
// Recovery copies the start-up sweep kept: once the start-up macros ran,
// the message line names how many and the first.
void app_frame_note_recovered(AppState& app, int32_t count, std::string first);
// Runs the macro start-up when it has not run yet (the first paint, or an
// exit request that comes first). A failed start-up ends the process with
// its code.
void app_frame_start(AppState& app);
bool app_frame_started(const AppState& app);
// Runs, oldest first, the posted commands and procedures that came while
// the editor was busy, as long as it is idle (the main loop calls it).
void app_run_deferred(AppState& app);

// The frame's client (forms/app_port.h has its query, and the MDI
// client's); setting it makes the MDI client.
void app_frame_set_client(AppState& app, XfWindow* client, const FontAttrs* font);
// The frame's client and the MDI client of app's frame (null before they
// are made); the ports' queries answer the installed record's.
XfWindow* app_frame_client_of(const AppState& app);
XfWindow* app_mdi_client_of(const AppState& app);

// Child processes are polled on a timer of the frame's client while any
// runs (the processes start and stop it through services/proc_port.h).
inline constexpr uint32_t kProcessPollTimer = 1;
// A timer message of the poll (also while a macro waits for input): true
// when it was one and the poll ran.
bool app_process_poll_tick(const AppState& app, XfWindow* window, uint32_t id);

// A key the editor window leaves to the menu bar (F10, Alt and a
// mnemonic): the frame's bar opens. False when it has no use for it.
bool app_frame_menu_key(const AppState& app, intptr_t mp1);
// A window procedure's input message, typed or played (a played key is the
// last event already), translated (app_translate_input's result); a key
// left to the menu bar has opened it.
int app_key_input(AppState& app, XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2);

// A highlighted menu item's help on the message line: the fixed texts of
// an editor window's system-menu items, else the help message of the
// frame's macro menu item.
void app_menu_select(Interp& in, intptr_t mp1);

// F1 on an item of the frame's menu bar: the item's help command runs on
// the editor window in front (ids with bit 15 set are not the bar's items).
intptr_t app_menubar_key_hook(XfSystem& xs, intptr_t id);

// The message line along the bottom of the frame's client.
void app_show_message(DisplayState& ds, std::string_view text);
void app_show_error(Interp& in, int32_t code);
// The text an error's report shows: the message line's pending report when
// it already says what the error is about ("Unknown command: WORD", "NAME:
// Path not found"), else the code's own text.
std::string app_error_text(Interp& in, int32_t code);
void app_clear_message(DisplayState& ds);
// Draws the message line when it changed.
void app_paint_message(DisplayState& ds);

// The close request: leaves through "-on-exit", which asks about each
// modified buffer; without it, asks once whether to save when a buffer
// holds unsaved changes (No leaves without saving, Cancel stays). Returns
// only when the editor stays.
void app_close_request(AppState& app);
// True when a buffer the user edits holds changes not saved yet.
bool app_unsaved_changes(Interp& in);
// The question's text.
inline constexpr const char* kSaveQuestion = "Save the changes before leaving?";
inline constexpr const char* kSaveQuestionTitle = "Leaving";
