// The text-control built-ins' own state: the command-line prompt and the
// start-up insert mode. What they need of the forms is display/textctl_port.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/buffer.h"

struct DisplayState;

// Ends a prompt: no question, no hidden command.
void cmdline_prompt_end(DisplayState& ds);

// What the text-control built-ins keep (in the display state,
// display/display_state.h).
struct TextCtlState {
  std::string prompt;  // the command line's, at most 80 characters
  // While a prompt is shown, the command its answer completes: the text that
  // stood before the selection the prompt was given with (set_ctl_text with
  // a prompt). The command line shows only the question and the answer; the
  // command line's text, as the built-ins and Enter see it, is this command
  // followed by the answer. Empty without one.
  std::string prompt_command;
  uint8_t startup_insert_mode = 1;  // copied into the editor's at start-up
};
