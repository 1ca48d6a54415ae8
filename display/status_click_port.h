// What a click on a field of the status line needs of the layers above the
// display: the field's command runs as the editor window in front, which the
// frame knows. The program defines it once; a program without the frame
// runs nothing.
#pragma once

#include <string_view>

struct Interp;

// Runs the command of a clicked field ("gui_goto_line", "gui_goto_col",
// "select_mode", "insert_toggle") as the editor window in front, then
// refreshes; nothing while only the placeholder window is there.
void status_run_field_command(Interp& in, std::string_view command);
