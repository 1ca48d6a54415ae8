// The break key without a keyboard: a flag, or a key held down that a poll
// sees when its countdown runs out.
#include "tests/support/headless/break_poll_fake.h"
#include "tests/support/headless/mark.h"
#include "tests/support/headless/text_ui_fakes.h"
#include "text/break_poll_port.h"
#include "text/ui_port.h"

// The polls count down the fake's record, unless the program installed a
// window system.
namespace {
[[maybe_unused]] const bool counts_down = [] {
  if (!break_countdown) break_countdown = &uitest::ui;
  return true;
}();
}  // namespace

// Called when the countdown ran out: a source set is asked again at the
// next poll.
bool ui_break_look() {
  uitest::FakeUi& ui = uitest::ui;
  if (ui.flagged) return true;
  uitest::counting().countdown = ui.break_source ? 1 : uitest::kPollInterval;
  return ui.break_source ? ui.break_source() : ui.key_down;
}
void ui_poll_break_soon(TextState&) { uitest::counting().countdown = 1; }
void ui_clear_break(TextState&) { uitest::ui.flagged = false; }
bool ui_break_poll_runs_code() { return uitest::ui.break_source && uitest::source_runs_code; }
