// The forms' answers to the key readers without a window system: the queued
// events of the test, the macro layer's own binding search, and the text
// controls, pointer and window options the test set.
#include "base/messages.h"
#include "display/window_object.h"
#include "macro/event_port.h"
#include "macro/key_dispatch.h"
#include "tests/support/headless/event_fakes.h"
#include "tests/support/headless/mark.h"
#include "tests/support/headless/text_ui_fakes.h"

// A wait that nothing can end stops as a break would: the break key it
// flags is seen, and cleared, as the user's own.
EventCode evt_get(Interp&) {
  evtest::FakeEvents& f = evtest::events;
  if (f.events.empty()) {
    if (++f.starved >= f.starved_limit) uitest::ui.flagged = true;
    return 0;
  }
  f.starved = 0;
  const EventCode e = f.events.front();
  f.events.pop_front();
  return e;
}
EventCode evt_get_wait(Interp& in) { return evt_get(in); }
EventCode evt_test(Interp&) { return evtest::events.events.empty() ? 0 : evtest::events.events.front(); }

int32_t evt_find_binding(Interp& in, TextWindow* obj, EventCode event, int32_t level, bool second_events,
                         uint32_t* binding) {
  return key_find_binding_default(in, obj, event, level, second_events, binding);
}

bool evt_takes_text(const TextWindow* obj) {
  const int32_t type = window_object(obj)->type;
  return type == kObjTypeTextBox || type == kObjTypeCombo;
}

int32_t evt_text_insert(Interp&, TextWindow*, const LStr* text) {
  if (!evtest::events.text_controls) return ERR_NOT_ALLOWED_ON_OBJECT;
  evtest::events.control_text.emplace_back(text->view());
  return 0;
}

void evt_reset_pointer(TextWindow* obj) { evtest::events.pointer_resets.push_back(obj); }

int32_t evt_window_options(Interp&) { return evtest::events.window_options; }
