// The text controls without the forms: the fields a test made, else none.
#include "display/textctl_port.h"
#include "tests/support/headless/mark.h"
#include "tests/support/headless/textctl_fakes.h"

namespace {
// Only controls a test put in the fields map have a field; any other gets null, and the functions
// below then read empty and ignore writes.
textctlfake::Field* field(WindowObject* ctl) {
  auto it = textctlfake::ctl.fields.find(ctl);
  return it == textctlfake::ctl.fields.end() ? nullptr : &it->second;
}
}  // namespace

std::string textctl_get_text(Interp&, WindowObject* ctl) {
  const textctlfake::Field* f = field(ctl);
  return f ? f->text : std::string();
}
// For an unknown control, anchor and caret are left as the caller had them.
void textctl_get_sel(Interp&, WindowObject* ctl, int32_t* anchor, int32_t* caret) {
  if (const textctlfake::Field* f = field(ctl)) *anchor = f->anchor, *caret = f->caret;
}
// The text keeps its first 1024 characters and the selection collapses to its end; 1500 characters
// keep 1024, and anchor and caret become 1024.
void textctl_set_text(Interp&, WindowObject* ctl, std::string_view text) {
  if (textctlfake::Field* f = field(ctl)) {
    f->text = std::string(text.substr(0, 1024));
    f->anchor = f->caret = static_cast<int32_t>(f->text.size());
  }
}
void textctl_set_sel(Interp&, WindowObject* ctl, int32_t anchor, int32_t caret) {
  if (textctlfake::Field* f = field(ctl)) f->anchor = anchor, f->caret = caret;
}
// An unknown control reports insert mode 1; setting stores any nonzero mode as 1.
uint8_t textctl_get_insert(Interp&, WindowObject* ctl) {
  const textctlfake::Field* f = field(ctl);
  return f ? f->insert : 1;
}
void textctl_set_insert(Interp&, WindowObject* ctl, uint8_t mode) {
  if (textctlfake::Field* f = field(ctl)) f->insert = mode ? 1 : 0;
}
void textctl_focus_current(Interp&) { ++textctlfake::ctl.focus_calls; }
WindowObject* textctl_active_editor(Interp&) { return textctlfake::ctl.active_editor; }
// A combo with no edit part set answers null.
WindowObject* textctl_edit_part(Interp&, const WindowObject* combo) {
  const auto it = textctlfake::ctl.edit_parts.find(combo);
  return it == textctlfake::ctl.edit_parts.end() ? nullptr : it->second;
}
