// Focus helpers and the frame's message (see picture_services.h).
#include "forms/picture_services.h"

#include <memory>
#include <string>

#include "display/display_state.h"
#include "forms/app_port.h"
#include "forms/objects.h"
#include "macro/interpreter.h"
#include "winsys/focus.h"
#include "winsys/winapi.h"
#include "winsys/window_rec.h"
#include "winsys/winquery.h"
#include "winsys/winsys_state.h"

XfWindow* obj_focus_target(TextState& ts, WindowObject* obj) {
  WindowObject* top = obj ? obj_top_level(obj) : nullptr;
  if (!top) return nullptr;
  // The remembered object must still be the one of this form: its id may
  // have gone to an object elsewhere.
  WindowObject* remembered = form_object(top).focus_child ? obj_get(ts, form_object(top).focus_child) : nullptr;
  // The remembered object is used only when it is not the top level itself and has a client
  // window; otherwise the focus falls back to the top level's own client window.
  if (remembered && remembered != top && obj_top_level(remembered) == top && form_object(remembered).client_window)
    return form_object(remembered).client_window;
  return form_object(top).client_window;
}

void obj_focus_top_level(TextState& ts, WindowObject* obj) {
  if (XfWindow* w = obj_focus_target(ts, obj)) xfSetFocus(w);
}

void obj_remember_focus(WindowObject* obj) {
  // Stores the handle, not the pointer, so obj_focus_target later looks it up with obj_get and
  // sees when the object is gone.
  if (WindowObject* top = obj ? obj_top_level(obj) : nullptr) form_object(top).focus_child = obj->handle;
}

void obj_focus_owner(WindowObject* obj) {
  if (obj && form_object(obj).frame_window && form_object(obj).frame_window->owner)
    xfSetFocus(form_object(obj).frame_window->owner);
}

bool obj_has_focus(const WindowObject* obj) {
  return obj && form_object(obj).client_window && xfHasFocus(form_object(obj).client_window);
}

bool app_post_frame_event(FormsState& fs, int32_t index, const std::string* argument) {
  XfWindow* client = app_frame_client(fs);
  if (!client) return false;
  // The argument is copied to the heap because the caller's string need not outlive the call.
  // release() hands the copy to the posted message, so nothing here deletes it.
  auto copy = argument ? std::make_unique<std::string>(*argument) : nullptr;
  // The copy is the frame's now.
  WinPostMsg(client, kMsgRunEvent, index, reinterpret_cast<intptr_t>(copy.release()));
  return true;
}

void app_post_restore_pointer(FormsState& fs) {
  XfWindow* client = app_frame_client(fs);
  if (!client) return;
  XfSystem& xs = xf_of(client);
  // While a window holds the capture, nothing is posted.
  if (xfQueryCapture(xs)) return;
  const XfCursor now = xfQueryPointer(xs);
  if (now == xfQuerySysPointer(client, 3)) return;  // system pointer 3: the watch
  // The pointer shown now travels in the message's first parameter for the frame to put back.
  WinPostMsg(client, kMsgRestorePointer, static_cast<intptr_t>(now), 0);
}
