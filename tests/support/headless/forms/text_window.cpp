// The controls, modal forms and clipboard of the text built-ins without
// forms: nothing is a text box, closing the current object closes it as an
// editor window, and the siblings and the clipboard are the fakes record's.
#include <string>
#include <string_view>

#include "base/messages.h"
#include "macro/bi_window.h"
#include "macro/interpreter.h"
#include "macro/window_port.h"
#include "tests/support/headless/mark.h"
#include "tests/support/headless/text_window_fakes.h"

bool window_is_text_box(const TextWindow*) { return false; }

int32_t window_textbox_key(Interp&, TextWindow*, TextBoxKey) { return ERR_NOT_ALLOWED_ON_OBJECT; }

int32_t window_close_result(Interp& in, const std::string*, int32_t) { return bi_close_editor_window(in.text); }

TextWindow* window_sibling(const TextWindow* w, int dir) {
  const auto it = textwintest::windows.siblings.find(w->serial);
  if (it == textwintest::windows.siblings.end()) return nullptr;
  return dir > 0 ? it->second.first : it->second.second;
}

int32_t clip_put_text(Interp&, std::string_view header, std::string_view text) {
  textwintest::windows.clip_header.assign(header);
  textwintest::windows.clip_text.assign(text);
  return 0;
}
