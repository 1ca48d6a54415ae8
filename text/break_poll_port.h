// Whether a poll of the break key (ui_break_pressed) may run other code
// that changes macro state: a test's hook may. When it cannot, a macro loop
// checks its operands once as it starts rather than after every poll. The
// program defines it beside its break key.
#pragma once

bool ui_break_poll_runs_code();
