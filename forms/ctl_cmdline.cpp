/*
 * Starts and stops timers on the client window of the command line's form object, looking it up on
 * each call; both do nothing without that window.
 */
#include "forms/ctl_cmdline.h"

#include "forms/objects.h"
#include "winsys/winapi.h"

bool cmdline_timer_start(FormsState& fs, uint16_t id, uint32_t ms) {
  XfWindow* w = obj_command_line(fs) ? form_object(obj_command_line(fs)).client_window : nullptr;
  return w && WinStartTimer(w, id, ms) != 0;
}
void cmdline_timer_stop(FormsState& fs, uint16_t id) {
  if (XfWindow* w = obj_command_line(fs) ? form_object(obj_command_line(fs)).client_window : nullptr)
    WinStopTimer(w, id);
}
