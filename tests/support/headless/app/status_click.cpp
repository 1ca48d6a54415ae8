// Status-field clicks without the frame: the command is kept, nothing runs.
#include <string>

#include "display/status_click_port.h"
#include "tests/support/headless/mark.h"
#include "tests/support/headless/status_click_fakes.h"

void status_run_field_command(Interp&, std::string_view command) {
  statusclickfake::frame.commands.emplace_back(command);
}
