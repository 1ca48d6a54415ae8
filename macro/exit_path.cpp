// Leaving the editor (see exit_path.h).
#include "macro/exit_path.h"

#include <string_view>

#include "macro/catch.h"
#include "macro/exit_port.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/names.h"
#include "macro/stack.h"
#include "text/store.h"
#include "text/text_state.h"

bool exit_run_on_exit(Interp& in) {
  const uint32_t index = name_find(in, "-on-exit", NF_CALLABLE);
  if (index == 0) return true;
  // rc starts at 0, so an "-on-exit" that never sets rc lets the exit go on; a nonzero rc_mirror
  // afterwards keeps the editor running.
  vm_set_rc(in, 0);
  vm_call_index(in, static_cast<int32_t>(index), {});
  return in.rc_mirror == 0;
}

void exit_request(Interp& in, int32_t code) {
  in.exit.pending = true;
  in.exit.code = code;
  vm_raise_error(in, 0);  // a stop: no message, through every catch block
}

bool exit_pending(const Interp& in) { return in.exit.pending; }
int32_t exit_pending_code(const Interp& in) { return in.exit.code; }

bool exit_if_requested(Interp& in) {
  // While exit_editor runs "-on-exit", a nested request only updates the code, which exit_editor
  // reads once the hook returns.
  if (!in.exit.pending || in.exit.exiting) return false;
  return exit_editor(in, in.exit.code);
}

bool exit_editor(Interp& in, int32_t code) {
  ExitState& x = in.exit;
  // The request is cleared before the hook runs, so a nested exit inside "-on-exit" leaves its own
  // code in x.code.
  x.exiting = true;
  x.pending = false;
  x.code = code;
  const bool go = exit_run_on_exit(in);
  x.exiting = false;
  if (!go) {
    x.pending = false;
    return false;
  }
  // A nested exit inside "-on-exit" gives its own code.
  code = x.code;
  x.pending = false;
  // Layers above let go first, then the spill file goes, then exit_leave ends the process.
  exit_release(in);
  store_close_spill(in.text.store);
  exit_leave(in, code);
  return true;
}
