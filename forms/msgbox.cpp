// Message boxes: the macros' (see msgbox.h), the message line's error box
// (display/error_box_port.h), and those the text engine asks the user
// through (its port, text/ui_port.h): the spill question and the question
// before a save replaces a file that changed on disk or changes one whose
// load cut lines. Without a display every
// box answers "cancel".
#include "forms/msgbox.h"

#include <cstdio>
#include <string>

#include "base/lstr.h"
#include "base/messages.h"
#include "display/display_state.h"
#include "display/error_box_port.h"
#include "display/msgline.h"
#include "forms/bi_objects.h"
#include "forms/forms_state.h"
#include "forms/timers.h"
#include "macro/interpreter.h"
#include "macro/proc_port.h"
#include "text/text_state.h"
#include "text/ui_port.h"
#include "winsys/msgbox.h"
#include "winsys/peer.h"
#include "winsys/winapi.h"
#include "winsys/winquery.h"

// The window layer's box with Retry and Cancel; without a display the answer
// is cancel.
bool ui_ask_spill_retry(TextState& ts) {
  Interp& in = interp_of(ts);
  XfSystem& xs = winsys_of(in);
  if (!xf_msgbox_can_show(xs)) return false;
  std::string text(msg_text(in.text.base.msg, ERR_SPILL_IO));
  return WinMessageBox(xs, nullptr, text.c_str(), "Error", 0x2005) == kMbRetry;
}

// Yes and No, with the warning icon; without a display the answer is no and
// the file on disk stays.
bool ui_ask_save_changed_file(TextState& ts, const char* name) {
  XfSystem& xs = winsys_of(interp_of(ts));
  if (!xf_msgbox_can_show(xs)) return false;
  std::string text(name);
  text += " has changed on disk since it was read. Save it anyway?";
  return WinMessageBox(xs, nullptr, text.c_str(), "Zorvex", 0x2034) == kMbYes;
}

bool ui_ask_save_changing_file(TextState& ts, const char* name) {
  XfSystem& xs = winsys_of(interp_of(ts));
  if (!xf_msgbox_can_show(xs)) return false;
  std::string text(name);
  text +=
      " had lines cut at the line limit when it was read; it may not be a text file. Saving changes it beyond your "
      "edits (blanks at line ends, ends of line, the end of the file). Save it anyway?";
  return WinMessageBox(xs, nullptr, text.c_str(), "Zorvex", 0x2034) == kMbYes;
}

bool ui_ask_save_touched_file(TextState& ts, const char* name) {
  XfSystem& xs = winsys_of(interp_of(ts));
  if (!xf_msgbox_can_show(xs)) return false;
  MessageArgs& m = ts.base.msg;  // the record's base holds the message argument
  m.arg.assign(name);
  const std::string text(msg_text(m, MSG_SOURCE_TOUCHED));
  return WinMessageBox(xs, nullptr, text.c_str(), "Zorvex", 0x2034) == kMbYes;
}

// Also on standard error: the box may be answered unread, the log stays.
void ui_show_notice(TextState& ts, const char* title, const char* text) {
  std::fprintf(stderr, "zorvex: %s: %s\n", title ? title : "", text ? text : "");
  Interp& in = interp_of(ts);
  if (!xf_msgbox_can_show(winsys_of(in))) return;
  app_message_box(in, text ? text : "", title ? title : "");
}

// An informative box titled "Zorvex" unless `title` names another, modal for
// the application. A control tracking a press holds the mouse: a box would
// take the mouse from it, so the text goes to the message line with two
// bells and a pause long enough to be read. Timer procedures wait meanwhile.
void app_message_box(Interp& in, std::string_view text, std::string_view title) {
  XfSystem& xs = winsys_of(in);
  FormsState& fs = forms_of(in);
  const bool held = obj_timers_held(fs);
  obj_timers_hold(fs, true);
  if (app_capture_state(in) == 1) {
    msgline_show(display_of(in), text);
    xfFlush(xs);  // seen during the pause
    xfBeep(xs);
    xfBeep(xs);
    proc_delay(in, 200, false);
  } else {
    const std::string t(text), caption(title.empty() ? "Zorvex" : title);
    WinMessageBox(xs, nullptr, t.c_str(), caption.c_str(), 0x2000);
  }
  obj_timers_hold(fs, held);
}

bool app_error_box(Interp& in, int32_t code) {
  if (!xf_msgbox_can_show(winsys_of(in))) return false;
  std::string text(msg_text(in.text.base.msg, static_cast<ErrorCode>(code)));
  FormsState& fs = forms_of(in);
  if (!fs.error_box_note.empty()) text += "\n\n" + fs.error_box_note;
  app_message_box(in, text, {});
  return true;
}

void app_error_box_note(FormsState& fs, std::string_view note) { fs.error_box_note.assign(note); }

namespace {
constexpr int32_t kMaxNestedBoxes = 4;
}  // namespace

int32_t app_message_boxes_open(const FormsState& fs) { return fs.open_boxes; }

uint32_t msgbox_style(int32_t style) {
  auto s = static_cast<uint32_t>(style);
  if ((s & 0xF0) == 0)
    s |= 0x30;
  else if ((s & 0xF0) == 0xF0)
    s &= ~0xF0u;
  if ((s & 0x3000) == 0)
    s |= 0x2000;
  else if ((s & 0x3000) == 0x3000)
    s &= ~0x3000u;
  return s;
}

int32_t app_message_box_styled(Interp& in, std::string_view text, std::string_view title, int32_t style) {
  XfSystem& xs = winsys_of(in);
  FormsState& fs = forms_of(in);
  if (!xf_msgbox_can_show(xs) || fs.open_boxes >= kMaxNestedBoxes) return kMbCancel;
  const std::string t(text.substr(0, LSTR_CAP_LINE)), caption(title.substr(0, LSTR_CAP_LINE));
  ++fs.open_boxes;
  const int32_t answer = WinMessageBox(xs, nullptr, t.c_str(), caption.c_str(), msgbox_style(style));
  --fs.open_boxes;
  return answer;
}
