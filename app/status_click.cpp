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

// The status line's port hands no record: the application's edge.
void status_run_field_command(std::string_view command) {
  AppState& app = app_at_edge();
  WindowObject* front = app_active_editor(app);
  if (!front || (front->flags & kWinHidden)) return;  // only the placeholder
  cmd_execute_text(interp_of(app), front, command, kClickCommandFlags, true);
  exit_if_requested(interp_of(app));
}
