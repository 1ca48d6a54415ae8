#include "app/app_main.h"

#include <unistd.h>

#include "forms/macro_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app_editor.h"
#include "app/app_frame.h"
#include "app/app_glue.h"
#include "app/app_state.h"
#include "app/app_window.h"
#include "app/signal_recovery.h"
#include "base/le.h"
#include "base/messages.h"
#include "display/colours.h"
#include "display/display_state.h"
#include "display/lexer.h"
#include "display/msgline.h"
#include "display/refresh.h"
#include "display/textctl.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/msgbox.h"
#include "forms/objects.h"
#include "forms/options.h"
#include "forms/sys_fonts.h"
#include "forms/timers.h"
#include "macro/dll.h"
#include "macro/exit_path.h"
#include "macro/interpreter.h"
#include "macro/kbd_macro.h"
#include "macro/key_input.h"
#include "macro/startup.h"
#include "text/text_state.h"
#include "winsys/focus.h"
#include "winsys/fonts.h"
#include "winsys/keyboard.h"
#include "winsys/menu_api.h"
#include "winsys/message_numbers.h"
#include "winsys/msgbox.h"
#include "winsys/msgqueue.h"
#include "winsys/paint.h"
#include "winsys/winapi.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/winsys_state.h"
#include "winsys/x_event_codes.h"
#include "winsys/xinit.h"
#include "winsys/xwindows.h"

namespace {

constexpr uint32_t kFrameFlags = kFrameTitle | kFrameSysMenu | kFrameMinButton | kFrameMaxButton | kFrameSizeBorder;
constexpr int32_t kFrameWidth = 800, kFrameHeight = 600;
constexpr uint32_t kAppIconId = 33;

// The editor's text font: the window system's fixed face at its size.
const FontAttrs* editor_font(XfSystem& xs) {
  const XfDefaultFonts& f = xf_defaults(xs);
  FontDescription d = font_description(f.fixed_name.c_str(), static_cast<int32_t>(f.size / 10), 0);
  const int32_t slot = font_cache_find(xs, &d);
  // The cache's shared record, which the next lookup overwrites: the editor
  // keeps a copy (app_set_editor_font).
  return slot >= 0 ? font_cache_attrs(xs, slot) : nullptr;
}

// The start options that reach the window system, once the display is open
// (they override what it detected). The diagnostics come before the key
// map, so that a map read with them on is listed.
void apply_window_options(XfSystem& xs, const StartOptions& o) {
  if (o.platform >= 0) xfSetPlatform(xs, o.platform);
  if (o.window_positioning >= 0) xfSetWindowPositioningMode(xs, o.window_positioning);
  if (o.keypad_translation >= 0) xfSetKeypadTranslation(xs, o.keypad_translation);
  if (o.raw_alt_keysyms) xfSetRawAltKeysyms(xs);
  if (o.show_diagnostics) {
    xfPrintDiagnostics(xs);
    std::fflush(stdout);
  }
  if (!o.keymap_file.empty()) {
    xfLoadKeymapFile(xs, o.keymap_file.c_str());
    std::fflush(stdout);
  }
}

// A frame the restore file left iconic: the window manager is asked, before
// the first map, to show it as an icon at the saved place. The frame is
// still mapped and waited for, so the start-up runs as always (a server
// without a window manager shows it normal).
void start_iconic(XfWindow* frame, int32_t icon_x, int32_t icon_y) {
  WinSetIconPos(frame, icon_x, icon_y);
  xfSetInitialIconic(frame, icon_x, icon_y);
}

}  // namespace

void app_release_for_exit(AppState& app) {
  app_window_suppress_deactivation(app);  // the focus goes with the windows: no event for it
  Interp& in = interp_of(app);
  dll_unload_all(in);  // extension libraries first: they may hold the rest
  FormsState& fs = forms_of(in);
  obj_timer_free_all(fs);                 // no macro timer fires while the editor goes
  app_release_gui(fs, winsys_of(in));     // pictures, menus and the frame's bar
  xfRestoreSpareKeycodes(winsys_of(in));  // the desktop's keymap as it was, when no other editor needs it
}

void app_apply_settings(Interp& in, const SettingsBlock& s) {
  DisplayState& ds = display_of(in);
  // Fonts 504 and 506: the window system's elements 3 and 4 and the
  // records the font built-in reports.
  for (int k = 0; k < 2; ++k) {
    const std::string_view face = settings_font_face(s, k + 1);
    if (face.empty()) continue;
    const uint8_t* f = s.data() + (k == 0 ? SET_FONT1 : SET_FONT2) + kSettingsFontFace;
    const int32_t points = le::get_u16(f);
    const uint32_t style = le::get_u16(f + 2);
    const std::string name(face.substr(0, 63));
    app_set_sys_font(in, k == 0 ? 504 : 506, name.c_str(), points * 10, style);
  }
  EditorOptions& o = forms_of(in).options;
  o.frame_border = s[SET_OPTION_D];
  o.fill_char = static_cast<char>(s[SET_OPTION_N]);
  editor_options_apply(in);
  for (int i = 0; i < kSettingsColourPairs; ++i)
    colour_pair_set(ds, i, ColourPair{settings_colour(s, i, false), settings_colour(s, i, true)});
  lex_default_class_attrs(ds);  // the twelve colour classes on their slots
  evt_last_event(winsys_of(in)).double_click_time =
      static_cast<uint16_t>(std::min<uint32_t>(settings_double_click_ms(s), 0xFFFF));
  ds.textctl.startup_insert_mode = settings_insert_mode(s) ? 1 : 0;
}

int app_main(AppState& app, FormsState& fs, StartupConfig* cfg, KeyInput& keys) {
  Interp& in = interp_of(app);
  XfSystem& xs = winsys_of(in);
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fputs("zorvex: no X display (DISPLAY is not set)\n", stderr);
    return 1;
  }
  // A group of its own: a break typed at the terminal that started the
  // editor goes to that terminal's job, not to the editor and its files.
  ::setpgid(0, 0);
  app_catch_signals();
  xfInitX(xs);
  apply_window_options(xs, cfg->opt);
  app_install_signal_recovery(app);
  app_install_glue(in, fs);
  // The lexers beside the program colour the files by their names; a file
  // there that cannot be used is said on standard error and, once the
  // macros are there, to their lexer-error procedure; the editor goes on
  // without colours.
  const std::string lexers = cfg->install_dir + "zorvex.zlx";
  RegularFileRefusal refused = RegularFileRefusal::NotRefused;
  int32_t lexer_error = lex_load_file(display_of(in), lexers.c_str(), &refused);
  if (lexer_error == ERR_FILE_NOT_FOUND) lexer_error = 0;
  // A refusal is said as what it is, not as the memory or access failure
  // the loader's code stands for.
  if (refused == RegularFileRefusal::TooLarge) lexer_error = ERR_FILE_TOO_LARGE;
  if (refused == RegularFileRefusal::NotRegular) lexer_error = ERR_NOT_REGULAR_FILE;
  if (lexer_error) {
    const std::string_view why = msg_text(in.text.base.msg, lexer_error);
    std::fprintf(stderr, "zorvex: %s: %.*s\n", lexers.c_str(), static_cast<int>(why.size()), why.data());
  }

  WinRegisterClass(xs, kFrameClass, app_mdiframe_proc, 0, 0x10000);
  WinRegisterClass(xs, kEditorClass, app_mdichild_proc, 0, static_cast<int32_t>(0x80010000u));
  const FontAttrs* font = editor_font(xs);
  app_set_editor_font(app, font);
  app_frame_set_startup(app, cfg);

  // The dialog font, the search path and the frame where the restore file
  // left it (the default place and size when it says nothing for this
  // screen).
  const RestoreScreen rs = startup_restore_screen(in, *cfg, xf_screen_width(xs), xf_screen_height(xs));
  // The screen and the dialog font measured once, for fonts and forms alike
  // (and again when the dialog font is set).
  screen_metrics_measure(xs, fs);
  if (rs.dialog_font)
    app_set_sys_font(in, 502, rs.dialog_face.c_str(), rs.dialog_size * 10, static_cast<uint32_t>(rs.dialog_style));
  const bool restored = rs.state != 0 && rs.width > 0 && rs.height > 0;
  const uint32_t create = rs.state == 'M' ? kCreateMaximised : 0;
  XfWindow* frame = WinCreateStdWindow(create, kFrameFlags, kFrameClass, "Zorvex", 0, restored ? rs.x : kWinDefaultPos,
                                       restored ? rs.y : kWinDefaultPos, restored ? rs.width : kFrameWidth,
                                       restored ? rs.height : kFrameHeight, nullptr, 1, nullptr, nullptr);
  if (!frame) {
    std::fputs("zorvex: the editor's frame could not be made\n", stderr);
    return 1;
  }
  xfSetAppFrame(frame);
  // After the frame: the first top-level window the system makes is its
  // main window, and that is the frame.
  app_window_create(app, fs);
  WinSetMenuKeyHook(xf_of(frame), app_menubar_key_hook);
  WinSetFrameIcon(frame, kAppIconId);  // window managers show the program's icon
  XfWindow* client = WinQueryFrameClient(frame);
  app_frame_set_client(app, client, font);
  WinSendMsg(client, ZWM_SIZE, 0, 0);
  if (rs.state == 'I') start_iconic(frame, rs.icon_x, rs.icon_y);
  if (rs.state == 'M') xfSetInitialMaximised(frame);  // the window manager's to do, as for an icon
  if (restored) {
    xfSetUserPlace(frame);  // where the user left it: kept by window managers that place windows themselves
    app_frame_set_normal_place(app, rs.x, rs.y, rs.width, rs.height);
  }
  xfShowFrameAndWait(frame);
  app_frame_start(app);  // when the first paint has not come yet
  if (lexer_error) lex_report_file_error(in, lexers, lexer_error);

  XfMessage m{};
  LineFieldCount line_count;
  for (;;) {
    // A signal noted while messages kept coming (nothing waited) or while
    // the status line's count ran is acted on between two of them.
    app_signal_poll();
    // What was posted to the frame while the editor was busy runs first.
    app_run_deferred(app);
    // A playing keyboard macro types its next key into the editor window
    // or the command line that has the focus, ahead of the queue. While a
    // form's control has the focus the keys wait, and the queue is read.
    if (kbdmac_keys_to_play(keys)) {
      // What a played key chose in a menu runs before the next key, as it
      // did while the keys were recorded.
      if (keys.macro.played_into_menu) {
        keys.macro.played_into_menu = false;
        xf_dispatch_posted_but_input(xs);
        continue;
      }
      if (app_focus_editor_proc(app) && kbdmac_play_next(in, keys)) {
        keys.dispatch.played_key = true;
        WinSendMsg(xfQueryFocus(xs), ZWM_CHAR, 0, 0);
        keys.dispatch.played_key = false;
        continue;
      }
    }
    keys.dispatch.played_key = false;
    // While nothing waits, slices of a line count the status line needs;
    // what comes meanwhile is taken between them.
    bool got = false;
    while (!(got = xf_get_msg_now(xs, &m)) && app_count_line_field(app, line_count)) app_signal_poll();
    if (!got && !WinGetMsg(&m, nullptr, 0, 0)) {
      // The system asks the program to end: the editor's own exit path.
      WinSendMsg(WinQueryFrameClient(frame), kMsgExitRequest, 0, 0);
      WinTerminate();
    }
    // The user has the text: boxes from now on need not say that they wait.
    if (m.number == ZWM_CHAR || m.number == ZWM_LBUTTONDOWN || m.number == ZWM_RBUTTONDOWN ||
        m.number == ZWM_MBUTTONDOWN)
      app_error_box_note(fs, {});
    WinDispatchMsg(&m);
  }
}

XfProc app_focus_editor_proc(const AppState& app) {
  Interp& in = interp_of(app);
  XfWindow* focus = xfQueryFocus(winsys_of(in));
  if (!focus) return nullptr;
  const auto proc = reinterpret_cast<XfProc>(WinQueryWindowLong(focus, 0));
  if (proc == app_mdichild_proc) return proc;
  // The command line, or the frame's client that types for it while no
  // editor window is open.
  if (focus == msgline_command_window(display_of(in)) || focus == app_frame_client_of(app))
    return reinterpret_cast<XfProc>(WinQueryWindowLong(focus, 2));
  return nullptr;
}
