#include "macro/interp.h"
#include "macro/kbd_macro.h"
#include "macro/key_input.h"
#include "services/proc.h"
#include "services/proc_port.h"

#include "app/app_frame.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "app/app_editor.h"
#include "app/app_main.h"
#include "app/app_state.h"
#include "app/app_window.h"
#include "base/messages.h"
#include "display/cmd_history.h"
#include "display/cmdline_port.h"
#include "display/colours.h"
#include "display/display_state.h"
#include "display/key_feedback.h"
#include "display/msgline.h"
#include "display/textctl.h"
#include "display/window_object.h"
#include "display/winsys_surface.h"
#include "forms/clipboard.h"
#include "forms/cmdline_port.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/input_field.h"
#include "forms/input_translate.h"
#include "forms/macro_menu.h"
#include "forms/menu_res.h"
#include "forms/modal.h"
#include "forms/msgbox.h"
#include "forms/objects.h"
#include "forms/picture_services.h"
#include "forms/prop_table.h"
#include "forms/timers.h"
#include "macro/command_exec.h"
#include "macro/event_codes.h"
#include "macro/exit_path.h"
#include "macro/exit_port.h"
#include "macro/interpreter.h"
#include "macro/key_dispatch.h"
#include "macro/names.h"
#include "macro/startup.h"
#include "text/buffer.h"
#include "text/buffer_rec.h"
#include "text/curline.h"
#include "text/store.h"
#include "text/text_state.h"
#include "winsys/focus.h"
#include "winsys/mdi.h"
#include "winsys/mdi_winapi.h"
#include "winsys/menu.h"
#include "winsys/menu_track.h"
#include "winsys/message_numbers.h"
#include "winsys/msgbox.h"
#include "winsys/msgqueue.h"
#include "winsys/paint.h"
#include "winsys/winapi.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/winsys_state.h"
#include "winsys/xwindows.h"

namespace {
constexpr uint16_t kDesktopSlot = 0;  // the client area behind the editor windows
constexpr std::string_view kStartupBoxNote =
    "The editor waits for this box: Enter closes it, and keys go to the text after that.";
}  // namespace

struct FrameState {
  StartupConfig* cfg = nullptr;
  bool started = false;
  std::string menu_help;  // the help of the highlighted menu item, while it shows
  XfWindow* client = nullptr;
  XfWindow* mdi_client = nullptr;
  std::unique_ptr<WinsysSurface> surface;
  int32_t width = 0, height = 0;
  // Posted commands and procedures that came while the editor was busy,
  // oldest first: each with its message, its first word and its text.
  struct Deferred {
    uint32_t message;
    intptr_t mp1;
    std::unique_ptr<std::string> text;
  };
  std::deque<Deferred> deferred;
  int32_t recovered = 0;  // recovery copies the start-up sweep kept
  std::string first_recovered;
  // Where the frame was last seen in the normal state (outer place, own
  // size; width 0 before): what a maximised frame goes back to.
  int32_t normal_x = 0, normal_y = 0, normal_width = 0, normal_height = 0;
};

void FrameStateFree::operator()(FrameState* s) const { delete s; }
FrameStatePtr frame_state_new() { return FrameStatePtr(new FrameState); }

namespace {

// What the message and status lines keep at the bottom of the client.
int32_t bands_height(DisplayState& ds) { return msgline_message_window(ds) ? msgline_bands_height(ds) : 0; }

// The MDI form made last lies across the top of the MDI client as a band,
// its side borders just outside the client.
void dock_last_mdi_form(FormsState& fs, const WindowObject* frame, int32_t client_width) {
  WindowObject* form = obj_get(interp_of(fs).text, form_object(frame).last_mdi_form);
  if (!form || form->type != kObjForm || !form_object(form).mdi_form || !form_object(form).frame_window) return;
  // A maximised or minimised form keeps the place its state gives it.
  if (xfMdiQueryState(form_object(form).frame_window) != 'N') return;
  const int32_t unit = obj_container_unit(fs, form, kContainerScale);
  const int32_t height =
      ctl_twips_to_pixels_y(fs, unit, static_cast<int32_t>(prop_get_field(form_object(form).props, Prop::Height)));
  constexpr int32_t kSysBorderX = 2054, kSysBorderY = 2055;
  const int32_t bx = WinQuerySysValue(kSysBorderX), by = WinQuerySysValue(kSysBorderY);
  WinMoveWindow(form_object(form).frame_window, -bx, -by, client_width + 2 * bx, height, 1);
}

// The frame moved or changed size: while the window manager keeps it
// normal, that is the place to come back to.
void note_normal_place(FrameState& f, XfWindow* client) {
  XfWindow* frame = WinFrameFromClient(client);
  // Before its first map the frame has no place on the screen yet.
  if (!frame || !xfIsWindowShown(frame) || xfQueryFrameShowState(frame) != 'N') return;
  xfQueryFrameOuter(frame, &f.normal_x, &f.normal_y, &f.normal_width, &f.normal_height);
}

void layout(DisplayState& ds, FrameState& f, XfWindow* w) {
  WinRect r{};
  WinQueryWindowRect(w, &r);
  f.width = r.right - r.left, f.height = r.bottom - r.top;
  if (msgline_message_window(ds)) msgline_layout(ds, w);
  const int32_t bottom = bands_height(ds);
  const int32_t client_width = std::max(f.width, 1);
  if (f.mdi_client) xfMoveSizeWindow(f.mdi_client, 0, 0, client_width, std::max(f.height - bottom, 1), nullptr);
  Interp& in = interp_of(ds);
  WindowObject* frame = obj_frame_object(forms_of(in));
  if (!frame) return;
  // The MDI client's insets: the bands lie below it, nothing above.
  prop_set_field(form_object(frame).props, Prop::ClientLeftInset, 0);
  prop_set_field(form_object(frame).props, Prop::ClientTopInset, 0);
  prop_set_field(form_object(frame).props, Prop::ClientRightInset, 0);
  prop_set_field(form_object(frame).props, Prop::ClientBottomInset, static_cast<uint32_t>(bottom));
  if (f.mdi_client) dock_last_mdi_form(forms_of(in), frame, client_width);
}

// Minimising the frame keeps, in the frame object's window state, the
// state the frame is in until then (what it is restored to), while the
// application object stands alone.
void note_frame_state_before_minimise(FormsState& fs, XfWindow* client) {
  WindowObject* frame = obj_frame_object(fs);
  const WindowObject* app = obj_app_form(fs);
  if (!frame || !app || form_object(app).next != form_object(app).prev) return;
  XfWindow* outer = WinQueryParent(client);
  const char state = static_cast<char>(WinQueryWindowState(outer ? outer : client));
  prop_set_field(form_object(frame).props, Prop::WindowState, static_cast<uint8_t>(state));
}

// The editor window in front takes the keys again.
void back_to_editor(AppState& app) {
  if (WindowObject* a = app_active_editor(app)) app_editor_activate(app, a);
}

// Runs what the command line holds; the command's own errors show on the
// message line, and the editor window in front gets the keys back.
void run_command_line(AppState& app) {
  Interp& in = interp_of(app);
  DisplayState& ds = display_of(in);
  // A prompt's answer completes the command the prompt keeps out of sight.
  std::string line = ds.textctl.prompt_command + cmdline_get_text(ds);
  cmdline_prompt_end(ds);
  if (line.empty()) return;
  back_to_editor(app);
  if (const int32_t rc = disp_execute_command_line(ds, in.text, &line, {}); rc < 0) app_show_error(in, rc);
  exit_if_requested(in);
  app_refresh(app);
}

// Empties the command line: its text, a prompt and what the prompt hid.
void clear_command_line(DisplayState& ds) {
  cmdline_prompt_end(ds);
  cmdline_set_text(ds, {});
}

// One step through the history into the command line (a prompt ends).
void history_step(DisplayState& ds, bool previous) {
  std::string line;
  TextState& ts = interp_of(ds).text;
  if (previous ? cmd_history_prev(ds, ts, &line) : cmd_history_next(ds, ts, &line)) {
    cmdline_prompt_end(ds);
    cmdline_set_text(ds, line);
  }
}

// A character that types itself: ASCII and the Latin-1 letters and signs.
bool is_text(EventCode e) { return (e >= 0x20 && e < 0x7F) || (e >= 0xA0 && e <= 0xFF); }

constexpr EventCode shifted(EventCode named) { return kEvShiftNamed + (named - kEvNamed); }

// The keys that paste the clipboard into the field, as in other programs'
// text fields.
bool paste_key(EventCode e) {
  static const EventCode ctrl_v = event_from_name("C-V", kStyleSource).value_or(0);
  static const EventCode shift_ins = event_from_name("S-INS", kStyleSource).value_or(0);
  return e != 0 && (e == ctrl_v || e == shift_ins);
}

// Whether the command line's field handles an event itself.
bool field_event(EventCode e) {
  if (paste_key(e)) return true;
  switch (e) {
    case kEvEnter:
    case kEvEsc:
    case kEvBackspace:
    case kEvDel:
    case kEvLeft:
    case kEvRight:
    case kEvHome:
    case kEvEnd:
    case shifted(kEvLeft):
    case shifted(kEvRight):
    case shifted(kEvHome):
    case shifted(kEvEnd):
    case kEvUp:
    case kEvDown:
      return true;
    default:
      return is_text(e);
  }
}

// The caret one step on; with `extend` the selection grows from where it
// was anchored, as Shift and a cursor key do in the editor.
enum class FieldStep { Start, Left, Right, End };
void field_move(DisplayState& ds, XfWindow* w, FieldStep step, bool extend) {
  int32_t caret = 0;
  const auto anchor = static_cast<int32_t>(WinSendMsg(w, ZWM_EDIT_QUERYSEL, 0, reinterpret_cast<intptr_t>(&caret)));
  const auto len = static_cast<int32_t>(cmdline_get_text(ds).size());
  int32_t to = step == FieldStep::Start ? 0 : step == FieldStep::End ? len : caret;
  if (step == FieldStep::Left) --to;
  if (step == FieldStep::Right) ++to;
  to = std::clamp(to, 0, len);
  WinSendMsg(w, ZWM_EDIT_SETSEL, extend ? anchor : to, to);
}

// The first line of the clipboard (of the primary selection with
// `primary`) goes in at the caret, in place of the field's selection. An
// empty clipboard or one whose owner does not answer is said on the message
// line; the middle button with nothing selected anywhere pastes nothing,
// quietly, as in an editor window.
void field_paste(AppState& app, XfWindow* w, bool primary) {
  Interp& in = interp_of(app);
  std::string line;
  if (const int32_t rc = clip_first_line(in, primary, &line); rc != 0) {
    if (rc == ERR_CLIPBOARD_NO_ANSWER)
      app_show_error(in, rc);
    else if (!primary)
      app_show_message(display_of(in), "The clipboard is empty");
    return;
  }
  LStrLine t;
  t.assign(line);
  WinSendMsg(w, ZWM_EDIT_INSERT, 0, reinterpret_cast<intptr_t>(&t));
}

// A double click selects the word under it: a run of letters, digits and
// '_', of blanks, or of one other sign.
void field_select_word(DisplayState& ds, XfWindow* w, int32_t at) {
  const std::string text = cmdline_get_text(ds);
  const auto n = static_cast<int32_t>(text.size());
  if (n == 0) return;
  at = std::clamp(at, 0, n - 1);
  auto kind = [&](int32_t i) {
    const auto c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
    if (std::isalnum(c) || c == '_' || c >= 0xC0) return 0;
    return c == ' ' || c == '\t' ? 1 : 2;
  };
  const int k = kind(at);
  int32_t lo = at, hi = at + 1;
  if (k != 2) {
    while (lo > 0 && kind(lo - 1) == k) --lo;
    while (hi < n && kind(hi) == k) ++hi;
  }
  WinSendMsg(w, ZWM_EDIT_SETSEL, lo, hi);
}

// An event in the command line: it edits its text, Enter runs it, Up and
// Down browse the history and Esc gives the keys back to the editor window.
void field_key(AppState& app, XfWindow* w, EventCode e) {
  DisplayState& ds = display_of(interp_of(app));
  app_clear_message(ds);
  if (paste_key(e)) {
    field_paste(app, w, false);
    if (w->shown) WinInvalidateRect(w, nullptr);
    return;
  }
  switch (e) {
    case kEvEnter:
      run_command_line(app);
      break;
    case kEvEsc:
      // Esc cancels: what was typed goes, with a prompt, so that the next
      // command starts on an empty line.
      clear_command_line(ds);
      back_to_editor(app);
      break;
    case kEvBackspace:
      WinSendMsg(w, ZWM_EDIT_BACKSPACE, 0, 0);
      break;
    case kEvDel:
      WinSendMsg(w, ZWM_EDIT_DELETE, 0, 0);
      break;
    case kEvLeft:
      WinSendMsg(w, ZWM_EDIT_LEFT, 0, 0);
      break;
    case kEvRight:
      WinSendMsg(w, ZWM_EDIT_RIGHT, 0, 0);
      break;
    case kEvHome:
    case shifted(kEvHome):
      field_move(ds, w, FieldStep::Start, e != kEvHome);
      break;
    case kEvEnd:
    case shifted(kEvEnd):
      field_move(ds, w, FieldStep::End, e != kEvEnd);
      break;
    case shifted(kEvLeft):
      field_move(ds, w, FieldStep::Left, true);
      break;
    case shifted(kEvRight):
      field_move(ds, w, FieldStep::Right, true);
      break;
    case kEvUp:
    case kEvDown:
      history_step(ds, e == kEvUp);
      break;
    default:
      if (is_text(e)) {
        LStrLine t;
        t.assign(std::string(1, static_cast<char>(e)));
        WinSendMsg(w, ZWM_EDIT_INSERT, 0, reinterpret_cast<intptr_t>(&t));
      }
      break;
  }
  if (w->shown) WinInvalidateRect(w, nullptr);
}

// Keys typed faster than they are handled come as one event with a count:
// each is a key of its own, until one (Enter, Esc) gives the keys away.
// While keys are recorded each one goes into the recording, as in an editor
// window, so that a played prompt gets its keys.
void field_keys(AppState& app, KeyInput& keys, XfWindow* w, EventCode e) {
  const EventCode typed = keys.dispatch.last_event;
  for (int32_t n = std::max<int32_t>(keys.dispatch.repeat_count, 1); n > 0; --n) {
    kbdmac_add_key(keys, typed);
    field_key(app, w, e);
    if (xfQueryFocus(xf_of(w)) != w) break;
  }
}

}  // namespace

// Keys in the command line: those of the field edit its text, Enter runs
// it, Up and Down browse the history, Esc empties it and gives the keys
// back to the editor window, F10 and Alt with a letter open the menu bar;
// without an editor window the others run their bindings, as in the empty
// frame.
bool cmdline_field_input(XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  AppState& app = app_of(interp_of(w));
  // The field is a text field for the mouse as in any program: a click
  // puts the caret under the pointer (Shift and a click extend the
  // selection), a drag selects, a double click selects a word, the middle
  // button pastes the primary selection where it is pressed.
  constexpr uint32_t kShiftState = 1, kButton1State = 0x100;
  InputField* field = ifield_from_hwnd(forms_of(interp_of(app)), w);
  const auto caret_at = [&] { return field ? ctl_field_caret_at(interp_of(app), *field, xf_low(mp1)) : 0; };
  switch (message) {
    case ZWM_LBUTTONDOWN:
    case ZWM_LBUTTONDBLCLK: {
      xfSetFocus(w);  // a click gives the command line the keys
      const int32_t at = caret_at();
      if (message == ZWM_LBUTTONDBLCLK) {
        field_select_word(display_of(interp_of(app)), w, at);
      } else if (xf_mouse_state(mp1) & kShiftState) {
        const auto anchor = static_cast<int32_t>(WinSendMsg(w, ZWM_EDIT_QUERYSEL, 0, 0));
        WinSendMsg(w, ZWM_EDIT_SETSEL, anchor, at);
      } else {
        WinSendMsg(w, ZWM_EDIT_SETSEL, at, at);
      }
      WinInvalidateRect(w, nullptr);  // the selection's colours over the whole text
      return false;
    }
    case ZWM_MOUSEMOVE: {
      // The press's own window gets the moves while the button is held.
      if (!(xf_mouse_state(mp1) & kButton1State) || xfQueryFocus(xf_of(w)) != w) return false;
      int32_t caret = 0;
      const auto anchor = static_cast<int32_t>(WinSendMsg(w, ZWM_EDIT_QUERYSEL, 0, reinterpret_cast<intptr_t>(&caret)));
      if (const int32_t at = caret_at(); at != caret) {
        WinSendMsg(w, ZWM_EDIT_SETSEL, anchor, at);
        WinInvalidateRect(w, nullptr);
      }
      return true;
    }
    case ZWM_MBUTTONDOWN:
    case ZWM_MBUTTONDBLCLK:
      xfSetFocus(w);
      app_clear_message(display_of(interp_of(app)));
      WinSendMsg(w, ZWM_EDIT_SETSEL, caret_at(), caret_at());
      field_paste(app, w, true);
      WinInvalidateRect(w, nullptr);
      return true;
    case ZWM_MBUTTONUP:
      return true;
    case ZWM_CHAR: {
      // F10 and the mnemonics open the menu bar from here too, unless the
      // editor window in front binds them.
      KeyInput& keys = *interp_of(app).keys;
      if (app_key_input(app, w, message, mp1, mp2) != kInputEvent) return true;
      const EventCode e = event_pair_lookup(keys.dispatch.last_event, 0);  // a keypad key's raw code as its key
      if (field_event(e)) {
        field_keys(app, keys, w, e);
      } else if (!app_active_editor(app) && obj_command_line(forms_of(interp_of(app)))) {
        keys.dispatch.last_event = e;
        app_run_event(app, keys, obj_command_line(forms_of(interp_of(app))),
                      true);  // as in the empty frame: New, Open, leaving
      }
      return true;
    }
    default:
      return false;
  }
}

namespace {

// A key in a frame without editor windows: what the command line edits
// starts a command there; the rest runs its binding with the command line
// current, so that New, Open, the menus and leaving still work.
void empty_frame_key(AppState& app, XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  Interp& in = interp_of(app);
  WindowObject* cl = obj_command_line(forms_of(in));
  if (!cl) return;
  KeyInput& keys = *in.keys;
  if (app_key_input(app, w, message, mp1, mp2) != kInputEvent) return;
  const EventCode e = event_pair_lookup(keys.dispatch.last_event, 0);
  if (XfWindow* field = msgline_command_window(display_of(in)); field && field_event(e)) {
    xfSetFocus(field);
    field_keys(app, keys, field, e);
    return;
  }
  keys.dispatch.last_event = e;  // a keypad key runs as its raw code
  app_run_event(app, keys, cl, true);
}

// The frame's menu bar: the macros' "-frame-menu" fills the menu resource
// "frame-menu" (made empty when the state has none), loads and attaches it,
// running on the frame object.
void build_menu_bar(FormsState& fs) {
  Interp& in = interp_of(fs);
  WindowObject* f = obj_frame_object(fs);
  if (!f || name_find(in, "-frame-menu", NF_COMMAND) == 0) return;
  uint32_t index = name_find(in, kFrameMenuResource, obj_type_to_name_flags(kObjMenu)) >> 16;
  if (index == 0) {
    const int32_t h = menu_resource_create(in, kFrameMenuResource);
    if (h < 0) return;
    index = static_cast<uint32_t>(h) >> 16;
  }
  const std::string handle = std::to_string(index << 16);
  const std::string_view args[] = {handle};
  cmd_call_name_on_object(in, f, "-frame-menu", false, args);
}

// A menu item chosen: the frame's bar names ids up to 15999, which run the
// item's command; the window list and the MDI commands take the rest.
void menu_command(AppState& app, Interp& in, intptr_t mp1, intptr_t mp2) {
  DisplayState& ds = display_of(in);
  XfWindow* const mdi_client = app.frame->mdi_client;
  const uint32_t id = static_cast<uint32_t>(mp1 & 0xFFFF);
  if (mdi_client && id == WinMDIMoreWindowsId(mdi_client)) {
    // The window list's "More Windows...": a macro may offer the full list.
    // It runs on the window in front as a key's command does, so that the
    // window it makes current stays current and comes to the front.
    if (WindowObject* active = app_active_editor(app)) {
      if (object_current(in.text) != active) window_set_current(in.text, active, 0);
      cmd_call_name_on_object(in, nullptr, "-on-more-windows", true, {});
      exit_if_requested(in);
    }
    return;
  }
  if (id > kMenuLastMacroId) {
    WinMDIFrameCommand(nullptr, mdi_client, ZWM_COMMAND, mp1, mp2);
    return;
  }
  FormsState& fs = forms_of(in);
  WindowObject* f = obj_frame_object(fs);
  WindowObject* target = app_active_editor(app) ? app_active_editor(app) : object_current(in.text);
  MenuStrings s;
  int32_t popup_object = 0, popup = 0;
  menu_popup_tracking(fs, &popup_object, &popup);
  if (f && form_object(f).menu && menu_get_item_info(fs, form_object(f).menu, id, &s) == 0) {
    // an item of the frame's bar
  } else if (popup && menu_get_item_info(fs, popup, id, &s) == 0) {
    // an item of the popup a macro showed last: it runs for the object that
    // showed it, or for the frame's first window when that one is gone
    if (WindowObject* o = obj_get(in.text, popup_object))
      target = o;
    else if (f && form_object(f).first_child)
      target = form_object(f).first_child;
  } else {
    return;
  }
  if (s.command.empty()) return;
  app_clear_message(display_of(in));
  if (const int32_t rc = cmd_execute_text(in, target, s.command, 0x20, false); rc < 0) app_show_error(in, rc);
  exit_if_requested(in);
  app_refresh(app);
  // A command that asks for more in the command line gives it the keys.
  const bool asks = !ds.textctl.prompt.empty() || !cmdline_get_text(ds).empty();
  if (XfWindow* field = msgline_command_window(ds); field && object_current(in.text) == obj_command_line(fs) && asks)
    xfSetFocus(field);
}

// A menu command another client sent (a peer message): only an item of the
// frame's bar runs, and only when its command is one another client may
// give; anything else is refused with a line on standard error.
void peer_menu_command(AppState& app, Interp& in, intptr_t mp1) {
  const uint32_t id = static_cast<uint32_t>(mp1 & 0xFFFF);
  WindowObject* f = obj_frame_object(forms_of(in));
  MenuStrings s;
  if (id > kMenuLastMacroId || !f || !form_object(f).menu ||
      menu_get_item_info(forms_of(in), form_object(f).menu, id, &s) != 0 || s.command.empty()) {
    cmd_remote_refused("menu item " + std::to_string(id));
    return;
  }
  WindowObject* target = app_active_editor(app) ? app_active_editor(app) : object_current(in.text);
  app_clear_message(display_of(in));
  if (const int32_t rc = cmd_execute_text(in, target, s.command, 0x20 | CMD_COMMANDS_ONLY, false); rc < 0)
    app_show_error(in, rc);
  exit_if_requested(in);
  app_refresh(app);
}

// Whether a posted command must wait: a macro runs, or a window holds the
// mouse.
bool editor_busy(Interp& in) { return in.vm.frame_depth > 0 || xfQueryCapture(winsys_of(in)) != nullptr; }

// Runs a posted procedure (message 4142: mp1 its names index, with its
// argument or none) or command line (kMsgRunCommand).
void run_posted_now(AppState& app, uint32_t message, intptr_t mp1, const std::string* text) {
  Interp& in = interp_of(app);
  if (message == ZWM_CLOSE) {
    app_close_request(app);
    return;
  }
  if (message == kMsgRunCommand) {
    if (!text) return;
    app_clear_message(display_of(in));
    // The line came from another client through the application window:
    // any program on the display can send one, so it runs only as one of
    // the few commands another client may give, never as a program, a
    // shell or a terminal.
    if (const int32_t rc = cmd_execute_text(in, object_current(in.text), *text, 0x20 | CMD_COMMANDS_ONLY, true); rc < 0)
      app_show_error(in, rc);
    exit_if_requested(in);
    app_refresh(app);
    return;
  }
  const NameEntry* e = name_entry(in, static_cast<uint32_t>(mp1));
  if (e && (e->flags & NF_CALLABLE)) {
    const std::string_view arg[1] = {text ? std::string_view(*text) : std::string_view()};
    cmd_call_index_on_object(in, object_current(in.text), static_cast<int32_t>(mp1), true,
                             std::span<const std::string_view>(arg, text ? 1 : 0));
    exit_if_requested(in);
  }
}

// A procedure or command posted to run once the editor is idle (mp2 a heap
// std::string, or null). While a macro runs or a window holds the mouse it
// waits in a queue of its own (the mouse let go), which the main loop
// empties once the editor is idle: posted again to the window system's
// queue, a nested wait would see it come back at once and drop it. Past
// the queue's cap it is dropped, so a macro that never ends cannot fill
// the memory.
void run_posted(AppState& app, uint32_t message, intptr_t mp1, intptr_t mp2) {
  constexpr size_t kDeferredCap = 64;
  std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(mp2));
  Interp& in = interp_of(app);
  if (editor_busy(in)) {
    if (XfWindow* capture = xfQueryCapture(winsys_of(in)))
      for (uint32_t up : {ZWM_LBUTTONUP, ZWM_RBUTTONUP, ZWM_MBUTTONUP}) WinPostMsg(capture, up, 0, 0);
    if (app.frame->deferred.size() < kDeferredCap) app.frame->deferred.push_back({message, mp1, std::move(text)});
    return;
  }
  app_run_deferred(app);  // what came first runs first
  if (!editor_busy(in)) run_posted_now(app, message, mp1, text.get());
}

// Leaving without "-on-exit": the user said the changes are not wanted, or
// the start-up failed (then the frame's place is not worth keeping).
[[noreturn]] void leave_without_saving(AppState& app, int32_t code = 0) {
  if (code == 0) app_save_frame_place(app);  // the frame's place is kept, as on any normal exit
  app_release_for_exit(app);
  store_close_spill(interp_of(app).text.store);
  exit_leave(interp_of(app), code);
  std::_Exit(code);  // exit_leave does not return
}

}  // namespace

void app_frame_set_startup(AppState& app, StartupConfig* cfg) { app.frame->cfg = cfg; }

void app_frame_set_normal_place(AppState& app, int32_t x, int32_t y, int32_t width, int32_t height) {
  FrameState& f = *app.frame;
  f.normal_x = x, f.normal_y = y, f.normal_width = width, f.normal_height = height;
}

void app_save_frame_place(const AppState& app) {
  Interp& in = interp_of(app);
  XfSystem& xs = winsys_of(in);
  const FrameState& f = *app.frame;
  XfWindow* frame = f.client ? WinFrameFromClient(f.client) : nullptr;
  if (!frame || !f.cfg) return;
  // The place the frame was created at: the window manager's frame around
  // it, with the frame's own size, which is what creation takes back.
  xfMeasureFrame(frame, true);
  RestoreScreen r;
  r.state = xfQueryFrameShowState(frame);
  if (r.state != 'N' && f.normal_width > 0)
    r.x = f.normal_x, r.y = f.normal_y, r.width = f.normal_width, r.height = f.normal_height;
  else
    xfQueryFrameOuter(frame, &r.x, &r.y, &r.width, &r.height);
  int32_t icon_x = 0, icon_y = 0;
  WinQueryIconPos(frame, &icon_x, &icon_y);
  if (icon_x != 0xFFFF && icon_y >= 0) r.icon_x = icon_x, r.icon_y = icon_y;  // else never placed
  const std::string path = startup_restore_file(in.text.base, f.cfg->install_dir);
  if (path.empty()) return;  // no configuration directory to trust, as start-up said
  const std::string line = startup_format_restore(r, xf_screen_width(xs), xf_screen_height(xs));
  // Nothing else hangs on it: the editor leaves all the same.
  if (const int err = startup_write_restore(path, line); err != 0)
    std::fprintf(stderr, "zorvex: %s: not written: %s\n", path.c_str(), std::strerror(err));
}

void app_frame_note_recovered(AppState& app, int32_t count, std::string first) {
  app.frame->recovered = count;
  app.frame->first_recovered = std::move(first);
}
bool app_frame_started(const AppState& app) { return app.frame->started; }

void app_run_deferred(AppState& app) {
  FrameState& f = *app.frame;
  while (!f.deferred.empty() && !editor_busy(interp_of(app))) {
    FrameState::Deferred d = std::move(f.deferred.front());
    f.deferred.pop_front();
    run_posted_now(app, d.message, d.mp1, d.text.get());
  }
}

void app_frame_start(AppState& app) {
  Interp& in = interp_of(app);
  FrameState& f = *app.frame;
  if (f.started || !f.client) return;
  f.started = true;  // a message that arrives while the start-up macro runs does not start it again
  // A box the start-up or its first screens show (a file's cut lines)
  // comes before the user has seen the text: keys typed meanwhile go to it,
  // so it says that it waits, until the main loop takes the first key or
  // click.
  app_error_box_note(forms_of(in), kStartupBoxNote);
  if (f.cfg) {
    if (const int code = startup_macros(in, f.cfg); code != 0) leave_without_saving(app, code);
    build_menu_bar(forms_of(in));
  }
  // After the start-up macros, whose own messages would hide it.
  if (f.recovered > 0) {
    MessageArgs& m = in.text.base.msg;
    m.arg.assign(std::to_string(f.recovered));
    m.arg2.assign(f.first_recovered);
    app_show_message(display_of(in), msg_text(m, MSG_RECOVERED_KEPT));
  }
  exit_if_requested(in);
  app_refresh(app);
}

XfWindow* app_frame_client_of(const AppState& app) { return app.frame->client; }
XfWindow* app_frame_client(FormsState& fs) { return app_frame_client_of(app_of(interp_of(fs))); }

// Before the frame exists nothing of the frame polls: whoever runs the
// program calls proc_poll, as a program without a frame does.
bool proc_start_poll_timer(Interp& in) {
  XfWindow* client = app_frame_client_of(app_of(in));
  return !client || WinStartTimer(client, kProcessPollTimer, 100) != 0;
}
void proc_stop_poll_timer(Interp& in) {
  if (XfWindow* client = app_frame_client_of(app_of(in))) WinStopTimer(client, kProcessPollTimer);
}
void proc_refresh_screen(Interp& in, uint32_t) { app_refresh(app_of(in)); }

bool app_process_poll_tick(const AppState& app, XfWindow* window, uint32_t id) {
  if (!window || window != app.frame->client || id != kProcessPollTimer) return false;
  // While a message box holds the timers, what the processes wrote waits
  // behind it: their procedures would run under the box.
  if (Interp& in = interp_of(app); !obj_timers_held(forms_of(in))) proc_poll(in);
  return true;
}
XfWindow* app_mdi_client_of(const AppState& app) { return app.frame->mdi_client; }
XfWindow* app_mdi_client(FormsState& fs) { return app_mdi_client_of(app_of(interp_of(fs))); }
void app_frame_set_client(AppState& app, XfWindow* client, const FontAttrs* font) {
  FrameState& f = *app.frame;
  f.client = client;
  // The editor windows live in the MDI client, above the message line.
  f.mdi_client = client ? WinCreateMDIClient(client, 16000, 35) : nullptr;
  f.surface = client ? std::make_unique<WinsysSurface>(client, font) : nullptr;
  // The message, status and command lines along the bottom.
  if (client) msgline_create(display_of(interp_of(app)), client);
}

// The message stays pending, so the refresh's flush shows it again.
void app_menu_select(Interp& in, intptr_t mp1) {
  const auto id = static_cast<uint32_t>(mp1 & 0xFFFF);
  std::string& shown = app_of(in).frame->menu_help;
  if (id == 0) {
    // The menu closed: the help of its last item goes with it, unless
    // something else has been said since.
    if (!shown.empty() && message_state(display_of(in)).pending == shown) app_clear_message(display_of(in));
    shown.clear();
    return;
  }
  // A macro's pop-up menu, while it is open, is the one the item is in;
  // else the frame's bar. The system-menu items here are an editor
  // window's (in the window, or merged into the bar while it is
  // maximised): the frame's own system menu is the window manager's.
  FormsState& fs = forms_of(in);
  int32_t menu = 0;
  if (!menu_popup_tracking(fs, nullptr, &menu)) {
    const WindowObject* f = obj_frame_object(fs);
    menu = f ? form_object(f).menu : 0;
  }
  const std::string help = menu_item_select_help(fs, menu, id);
  if (help.empty()) return;
  app_show_message(display_of(in), help);
  shown = help;
}

intptr_t app_menubar_key_hook(XfSystem& xs, intptr_t id) {
  Interp& in = interp_of(xs);
  const AppState& app = app_of(in);
  if (id & 0x8000) return 0;
  const WindowObject* f = obj_frame_object(forms_of(in));
  MenuStrings s;
  if (!f || !form_object(f).menu ||
      menu_get_item_info(forms_of(in), form_object(f).menu, static_cast<uint32_t>(id & 0xFFFF), &s) != 0 ||
      s.help_command.empty())
    return 0;
  // The menu's end gives the keys back to the frame; that comes first, so
  // that a window the command opens keeps them. Keys typed after the F1 wait
  // for the command, in their order.
  xfRoundTrip(xs);
  xf_dispatch_posted_but_input(xs);
  WindowObject* on = app_active_editor(app);
  cmd_execute_text(in, on ? on : object_current(in.text), s.help_command, 0x260, true);
  return 0;
}

void app_show_message(DisplayState& ds, std::string_view text) {
  MessageState& m = message_state(ds);
  m.pending.assign(text);
  m.pending_code = 0;
  msgline_set_text(ds, text);
}
namespace {

// Whether the pending report already says what the error is about: the
// error and its subject ("Unknown command: WORD") or the subject and the
// error ("NAME: Path not found").
bool names_error(std::string_view said, std::string_view text) {
  const bool leads = said.size() > text.size() + 1 && said.starts_with(text) && said[text.size()] == ':';
  const bool ends =
      said.size() > text.size() + 2 && said.ends_with(text) && said.substr(said.size() - text.size() - 2, 2) == ": ";
  return !text.empty() && (leads || ends);
}

}  // namespace

std::string app_error_text(Interp& in, int32_t code) {
  const std::string_view text = msg_text(in.text.base.msg, code);
  const std::string_view said = message_state(display_of(in)).pending;
  return std::string(names_error(said, text) ? said : text);
}

void app_show_error(Interp& in, int32_t code) {
  const std::string_view text = msg_text(in.text.base.msg, code);
  DisplayState& ds = display_of(in);
  MessageState& m = message_state(ds);
  // A report that already says what the error is about stays.
  if (names_error(m.pending, text)) return;
  app_show_message(ds, text);
  m.pending_code = code;
}
void app_clear_message(DisplayState& ds) {
  MessageState& m = message_state(ds);
  if (m.keep) return;
  m.pending.clear();
  m.pending_code = 0;
  m.clear_on_next_key = false;
  msgline_set_text(ds, {});
}
void app_paint_message(DisplayState& ds) {
  if (XfWindow* w = msgline_message_window(ds)) xfUpdateWindow(w);
}

bool app_frame_menu_key(const AppState& app, intptr_t mp1) {
  XfWindow* client = app.frame->client;
  XfWindow* frame = client ? WinFrameFromClient(client) : nullptr;
  return frame && xfMenuKeyHook(frame, mp1, false) != 0;
}

int app_key_input(AppState& app, XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2) {
  Interp& in = interp_of(app);
  // A played F10 or mnemonic opens the bar as the typed one did, so that
  // the keys recorded in the menus are played there.
  const int input = in.keys->dispatch.played_key && message == ZWM_CHAR
                        ? app_translate_played(in, window, kMenuActiveEditor, &mp1)
                        : app_translate_input(in, window, message, mp1, mp2, kMenuActiveEditor, kReaderWindowProc);
  if (input == kInputDefault && message == ZWM_CHAR) app_frame_menu_key(app, mp1);  // F10 or a mnemonic: the bar's
  return input;
}

bool app_unsaved_changes(Interp& in) {
  line_flush_current(in.text);
  WindowObject* w = object_current(in.text);
  BufferRec* first = w && w->view ? w->view->buffer : nullptr;
  if (!first) return false;
  BufferRec* b = first;
  do {
    if (b->modified && !(b->flags & kBufHidden)) return true;
    b = b->ring_next;
  } while (b && b != first);
  return false;
}

void app_close_request(AppState& app) {
  Interp& in = interp_of(app);
  app_frame_start(app);
  // "-on-exit" asks about each modified buffer itself; without it the
  // frame asks once for all of them.
  if (name_find(in, "-on-exit", NF_CALLABLE) == 0 && app_unsaved_changes(interp_of(app))) {
    XfWindow* client = app.frame->client;
    XfWindow* frame = client ? WinFrameFromClient(client) : nullptr;
    switch (xfMessageBox(xf_of(frame), frame, kSaveQuestion, kSaveQuestionTitle, 0x2003, kMbCentre, kMbCentre)) {
      case kMbYes:
        break;  // "-on-exit" saves every modified buffer, or refuses
      case kMbNo:
        leave_without_saving(app);
      default:
        return;
    }
  }
  if (!exit_editor(interp_of(app), 0)) app_refresh(app);  // "-on-exit" kept the editor open: rc says why
}

intptr_t app_mdiframe_proc(XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  AppState& app = app_of(interp_of(w));
  Interp& in = interp_of(app);
  DisplayState& ds = display_of(in);
  FrameState& f = *app.frame;
  switch (message) {
    case ZWM_CREATE:
      return 0;
    case ZWM_SIZE:
      if (w == f.client) note_normal_place(f, w);
      [[fallthrough]];
    case ZWM_RELAYOUT:  // a height of the bands or of an MDI form changed
      if (w == f.client) layout(ds, f, w);
      return 0;
    case ZWM_MOVE:
      if (w == f.client) note_normal_place(f, w);
      return WinDefWindowProc(w, message, mp1, mp2);
    case ZWM_PAINT:
      app_frame_start(app);
      // The area no editor window covers.
      if (f.surface && !app_active_editor(app))
        f.surface->fill_rect(0, 0, f.width, std::max(f.height - bands_height(ds), 0), colour_pair(ds, kDesktopSlot).bg);
      xfValidateWindow(w);
      return 0;
    case ZWM_CLOSE:
      // A close while a macro runs (a list or a question it shows) waits
      // for it, as one does for a message box: leaving in the middle of
      // it would run "-on-exit" on the list's form.
      if (editor_busy(in)) {
        const bool queued = std::any_of(f.deferred.begin(), f.deferred.end(),
                                        [](const FrameState::Deferred& d) { return d.message == ZWM_CLOSE; });
        if (!queued) f.deferred.push_back({ZWM_CLOSE, 0, nullptr});
        return 0;
      }
      app_close_request(app);
      return 0;
    case kMsgExitRequest:
      app_close_request(app);
      return 0;
    case ZWM_COMMAND:
      menu_command(app, in, mp1, mp2);
      return 0;
    case ZWM_PEERCOMMAND:
      peer_menu_command(app, in, mp1);
      return 0;
    case ZWM_SYSCOMMAND:
      if ((mp1 & 0xFFFF) == kMdiCmdMinimise) note_frame_state_before_minimise(forms_of(in), w);
      return WinDefWindowProc(w, message, mp1, mp2);
    case ZWM_MENUSELECT:
      app_menu_select(in, mp1);
      return 0;
    case ZWM_MENUKEY:  // F1 on an item: the bar's tracking tells its owner
      app_menubar_key_hook(winsys_of(in), mp1);
      return 0;
    case ZWM_INITMENU:
      app_frame_start(app);
      disp_raise_init_menu(in);
      return 0;
    case ZWM_TIMER:
      // A process's procedure that asked to leave, told from the main loop.
      if (app_process_poll_tick(app, w, static_cast<uint32_t>(mp1) & 0xFFFF) && in.vm.frame_depth == 0)
        exit_if_requested(in);
      return 0;
    case kMsgRunEvent:
    case kMsgRunCommand:
      app_frame_start(app);
      run_posted(app, message, mp1, mp2);
      return 0;
    case kMsgRestorePointer:
      // The macro that put up the watch is done: what was there comes back.
      if (xfQueryPointer(xf_of(w)) == xfQuerySysPointer(w, 3))
        xfSetPointer(w, mp1 ? static_cast<XfCursor>(mp1) : xfQuerySysPointer(w, 1));
      return 0;
    case kMsgDestroyMenu:
      menu_destroy_deferred(forms_of(in), static_cast<int32_t>(mp2));
      return 0;
    case ZWM_SETFOCUS:
    case ZWM_LBUTTONDOWN:
      if (WindowObject* a = app_active_editor(app)) app_editor_activate(app, a);
      return 0;
    case ZWM_ACTIVATE:  // the editor as a whole gained or lost the focus
      app_window_activate(app, mp1 != 0);
      return WinDefWindowProc(w, message, mp1, mp2);
    case ZWM_CHAR:
      // A key while no editor window holds the focus goes to the one in front.
      if (WindowObject* a = app_active_editor(app))
        app_editor_input(app, a, w, message, mp1, mp2);
      else
        empty_frame_key(app, w, message, mp1, mp2);
      return 0;
    case ZWM_ALTUP:  // as in an editor window
      if (app_translate_input(in, w, message, mp1, mp2, kMenuActiveEditor, kReaderWindowProc) != kInputDefault)
        return 0;
      return WinDefWindowProc(w, message, mp1, mp2);
    default:
      return WinDefWindowProc(w, message, mp1, mp2);
  }
}
