// The message boxes' answers to the text engine: the script's, or cancel.
#include "tests/support/headless/mark.h"
#include "tests/support/headless/text_ui_fakes.h"
#include "text/ui_port.h"

// Each question is counted; with no scripted answer the reply is false, the cancel.
bool ui_ask_spill_retry(TextState&) {
  ++uitest::ui.spill_asked;
  return uitest::ui.spill_answer && uitest::ui.spill_answer();
}

// The file name goes to the test's answer as given.
bool ui_ask_save_changed_file(TextState&, const char* name) {
  ++uitest::ui.changed_asked;
  return uitest::ui.changed_answer && uitest::ui.changed_answer(name);
}

bool ui_ask_save_changing_file(TextState&, const char* name) {
  ++uitest::ui.changing_asked;
  return uitest::ui.changing_answer && uitest::ui.changing_answer(name);
}

bool ui_ask_save_touched_file(TextState&, const char* name) {
  ++uitest::ui.touched_asked;
  return uitest::ui.touched_answer && uitest::ui.touched_answer(name);
}

// The title is ignored; a null text is recorded as an empty string.
void ui_show_notice(TextState&, const char*, const char* text) {
  ++uitest::ui.notices;
  uitest::ui.last_notice = text ? text : "";
}
