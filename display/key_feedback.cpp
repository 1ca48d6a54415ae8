// The keys of a multi-key binding on the message line, and the menu bar's
// activation.
#include "display/key_feedback.h"

#include "display/display_state.h"
#include "display/msgline.h"
#include "display/refresh_port.h"
#include "display/window_object.h"
#include "macro/command_exec.h"
#include "macro/command_port.h"
#include "macro/event_port.h"
#include "macro/event_tables.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/key_input.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/text_state.h"

namespace {

// The redraw bit of the status line's mode field, which is left as it is
// while the command line is current.
constexpr uint32_t kRedrawStatusMode = 0x0004;

// The object event ON-INIT-MENU.
constexpr EventCode kInitMenuEvent = 674;

void call_activate_menu(Interp& in, KeyFeedbackState& feedback) {
  feedback.activating = true;
  cmd_call_name_on_object(in, evt_active_editor(in), "-on-activate-menu", false, {});
  feedback.activating = false;
}

}  // namespace

// The key path's port is handed its interpreter: that one's record.
void evt_show_key_prefix(Interp& in, const LStr* text) { msgline_show_key_prefix(display_of(in), text->view()); }

int32_t disp_raise_init_menu(Interp& in) {
  bool& raising = display_of(in).key_feedback.raising;  // a handler that opens a menu itself does not raise it again
  WindowObject* frame = window_object(cmd_frame_object(in));
  if (!frame || raising) return 0;
  raising = true;
  KeyTables& tables = in.keys->tables;
  const KeyDispatchState saved = tables.current;
  const int32_t rc = cmd_call_event_handler(in, frame, kInitMenuEvent, false, 0, {});
  tables.current = saved;
  raising = false;
  return rc;
}

void disp_raise_menu_activation(Interp& in) {
  KeyFeedbackState& feedback = display_of(in).key_feedback;
  if (!(in.text.curline.redraw & kRedrawMenuActivation) || feedback.activating ||
      in.vm.frame_depth > in.vm.target_depth)
    return;
  in.text.curline.redraw &= ~kRedrawMenuActivation;
  call_activate_menu(in, feedback);
}

void disp_activate_menu(DisplayState& ds) {
  call_activate_menu(interp_of(ds), ds.key_feedback);
  if (TextState& ts = interp_of(ds).text; object_current(ts) == cmd_command_line(interp_of(ds)))
    redraw_bits(ts) &= ~kRedrawStatusMode;
  refresh_screen(interp_of(ds));
}
