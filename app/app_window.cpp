/*
 * Runs the application object's hidden native window. Its subclassed procedure turns a title
 * request into a command posted to the frame's client, and puts the title back to the server name.
 * Focus changes raise "-on-activate-app". AppWindowState holds the window, the procedure it
 * replaced, and re-entry guards that the procedure and the activation call share.
 */
#include "app/app_window.h"

#include <memory>
#include <string>

#include "app/app_frame.h"
#include "app/app_state.h"
#include "display/display_state.h"
#include "forms/ctl_props.h"
#include "forms/forms_state.h"
#include "forms/msgbox.h"
#include "forms/obj_window.h"
#include "forms/objects.h"
#include "forms/picture_services.h"
#include "forms/prop_dispatch.h"
#include "forms/timers.h"
#include "macro/command_exec.h"
#include "macro/interpreter.h"
#include "macro/names.h"
#include "services/dde.h"
#include "services/services_state.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/winapi.h"
#include "winsys/xwindows.h"

struct AppWindowState {
  XfWindow* window = nullptr;
  // Messages other than the title request go to this procedure, or to the default one while it is
  // null.
  XfProc previous = nullptr;
  bool text_request = false;  // guard of the title put back
  bool deactivating = false;  // guard of the deactivation call
  bool exiting = false;       // no deactivation events any more
};

void AppWindowStateFree::operator()(AppWindowState* s) const { delete s; }
AppWindowStatePtr app_window_state_new() { return AppWindowStatePtr(new AppWindowState); }

namespace {

const char* server_name(const AppState& app) {
  const std::string& name = dde_server_name(services_of(interp_of(app)));
  // An empty server name falls back to the fixed name.
  return name.empty() ? "Zorvex" : name.c_str();
}

// The request is posted to the frame rather than run here: a request that
// comes while a macro runs or the mouse is held then runs when the editor
// is idle again, instead of being lost.
void request_command(const AppState& app, const WinWindowParams& p) {
  XfWindow* client = app_frame_client_of(app);
  if (!client || !p.text) return;
  // The copy's ownership passes with the posted message through release. An empty text is dropped
  // here and freed by the unique_ptr.
  auto text = std::make_unique<std::string>(p.text, p.text_length);
  if (text->empty()) return;
  WinPostMsg(client, kMsgRunCommand, 0, reinterpret_cast<intptr_t>(text.release()));
}

}  // namespace

intptr_t app_window_subclass_proc(XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  AppState& app = app_of(interp_of(w));
  AppWindowState& a = *app.window;
  // If setting the title below re-enters with this message, text_request lets that inner call pass
  // to the previous procedure instead of looping.
  if (message == ZWM_SETWINDOWPARAMS && !a.text_request) {
    a.text_request = true;
    WinSetWindowText(w, server_name(app));
    a.text_request = false;
    // The request is answered with 0 either way. Only one with the text flag set posts a command.
    if (const auto* p = reinterpret_cast<const WinWindowParams*>(mp1); p && (p->flags & kWindowParamsText))
      request_command(app, *p);
    return 0;
  }
  return a.previous ? a.previous(w, message, mp1, mp2) : WinDefWindowProc(w, message, mp1, mp2);
}

XfWindow* app_window(AppState& app) { return app.window->window; }

void app_window_activate(AppState& app, bool active) {
  Interp& in = interp_of(app);
  FormsState& fs = forms_of(in);
  if (!obj_frame_object(fs)) return;
  constexpr std::string_view kEvent = "-on-activate-app";
  if (active) {
    if (app_message_boxes_open(fs) > 0) return;
    // Posted: the activation may come in the middle of a macro's wait.
    if (const uint32_t index = name_find(in, kEvent, NF_CALLABLE)) {
      const std::string one = "1";
      app_post_frame_event(fs, static_cast<int32_t>(index), &one);
    }
    return;
  }
  AppWindowState& a = *app.window;
  // exiting stops the event once the exit path begins. deactivating stops a second call while the
  // event's own code runs.
  if (a.exiting || a.deactivating) return;
  a.deactivating = true;
  // Timers are held during the call and then set back to their earlier state, so an outer hold is
  // not released early.
  const bool held = obj_timers_held(fs);
  obj_timers_hold(fs, true);
  const std::string_view zero[1] = {"0"};
  cmd_call_name_on_object(in, object_current(interp_of(app).text), kEvent, true, zero);
  obj_timers_hold(fs, held);
  a.deactivating = false;
}

void app_window_suppress_deactivation(AppState& app) { app.window->exiting = true; }

XfWindow* app_window_create(AppState& app, FormsState& fs) {
  AppWindowState& a = *app.window;
  WindowObject* obj = obj_app_form(fs);
  // A second call returns the window already made. With no application form it returns null.
  if (!obj || a.window) return a.window;
  prop_block_set_string(form_object(obj).props, Prop::Caption, "Zorvex");
  ctl_prop_set(obj, Prop::Visible, 0);
  // A failure leaves a.window null, so a later call can try again.
  if (obj_create_native(fs, obj, kCreateModeHidden) != 0 || !form_object(obj).frame_window) return nullptr;
  a.window = form_object(obj).frame_window;
  a.previous = xfSubclassWindow(a.window, app_window_subclass_proc);
  WinSetWindowText(a.window, server_name(app));
  xfSetClassHint(a.window, server_name(app), server_name(app));
  return a.window;
}
