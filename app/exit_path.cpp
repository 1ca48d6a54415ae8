// The program's part of the exit path: the layers above the macro runtime
// let go of what they hold, and the window system ends the process.
#include "app/app_frame.h"
#include "app/app_main.h"
#include "app/app_state.h"
#include "display/display_state.h"
#include "macro/exit_port.h"
#include "winsys/winapi.h"

// A normal exit: "-on-exit" agreed. The frame's place is kept first, while
// the frame is still there.
void exit_release(Interp& in) {
  AppState& app = app_of(in);
  app_save_frame_place(app);
  app_release_for_exit(app);
}

// The window system lets go of the display and ends the process.
void exit_leave(Interp& in, int32_t code) { WinExit(winsys_of(in), code); }
