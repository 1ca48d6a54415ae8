// A click on a status-line field runs the field's command as the editor
// window in front, as a command the user typed there would.
#include "app/app_editor.h"
#include "app/app_state.h"
#include "display/status_click_port.h"
#include "display/window_object.h"
#include "macro/command_exec.h"
#include "macro/exit_path.h"
#include "text/buffer.h"

namespace {
// As typed by the user; the executor shows a failure itself (0x200).
constexpr uint32_t kClickCommandFlags = 608;
}  // namespace

void status_run_field_command(Interp& in, std::string_view command) {
  WindowObject* front = app_active_editor(app_of(in));
  if (!front || (front->flags & kWinHidden)) return;  // only the placeholder
  cmd_execute_text(in, front, command, kClickCommandFlags, true);
  exit_if_requested(in);
}
