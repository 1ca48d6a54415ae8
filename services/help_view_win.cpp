// The help viewer's window class and its canvas on the window system.
#include "services/help_view_win.h"

#include <cstring>
#include <memory>
#include <vector>

#include "display/display_state.h"
#include "forms/ctl_classes.h"
#include "forms/forms_state.h"
#include "forms/native.h"
#include "forms/obj_window.h"
#include "forms/objects.h"
#include "macro/interpreter.h"
#include "services/help_view_canvas.h"
#include "services/help_view_host.h"
#include "services/services_state.h"
#include "winsys/classes.h"
#include "winsys/focus.h"
#include "winsys/keyboard.h"
#include "winsys/message_numbers.h"
#include "winsys/paint.h"
#include "winsys/winapi.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/winsys_state.h"

namespace {

// The canvas and view a viewer window owns through its forms word 1. They are made on ZWM_CREATE
// and deleted on ZWM_DESTROY.
struct WindowViewer {
  std::unique_ptr<HelpWinCanvas> canvas;
  std::unique_ptr<HelpView> view;
};

WindowViewer* viewer_of(XfWindow* w) {
  return reinterpret_cast<WindowViewer*>(xfQueryWindowULong(w, WinFormsWordOffset(xf_of(w), 1)));
}

}  // namespace

// Returns a viewer only for windows whose class, or base class, is the viewer class, which covers
// the hook subclass. Any other window, or one whose viewer is gone, gives null.
HelpView* help_window_view(XfWindow* window) {
  if (!window || !window->cls) return nullptr;
  const XfClass* c = window->cls;
  const bool ours = (c->name && std::strcmp(c->name, kHelpViewClass) == 0) ||
                    (c->base_name && std::strcmp(c->base_name, kHelpViewClass) == 0);
  if (!ours) return nullptr;
  WindowViewer* wv = viewer_of(window);
  return wv ? wv->view.get() : nullptr;
}

// Registers the viewer class and the hook subclass, which takes the viewer class's style. Each is
// registered only when not already found. The window lookup is then installed, so this must run
// before a viewer window is made.
void help_register_class(ServicesState& ss) {
  XfSystem& xs = winsys_of(interp_of(ss));
  // Looked up each time: the window layer's registry may have been reset.
  XfClass* cls = nullptr;
  if (xfFindClass(xs, kHelpViewClass, &cls) != 0)
    WinRegisterClass(xs, kHelpViewClass, help_viewer_proc, WinClassWordBytes(xs), static_cast<int32_t>(0x80010000u));
  if (xfFindClass(xs, kHelpHookClass, &cls) != 0) {
    WinClassInfo base{};
    WinQueryClassInfo(xs, kHelpViewClass, &base);
    WinRegisterSubclass(xs, kHelpViewClass, kHelpHookClass, help_hook_proc, WinClassWordBytes(xs), base.style);
  }
  help_set_window_lookup(ss, help_window_view);
}

intptr_t help_viewer_proc(XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(w);
  // The viewer word is not read on ZWM_CREATE, since the viewer is made there.
  WindowViewer* wv = message == ZWM_CREATE ? nullptr : viewer_of(w);
  HelpView* v = wv ? wv->view.get() : nullptr;
  switch (message) {
    case ZWM_CREATE: {
      auto made = std::make_unique<WindowViewer>();
      made->canvas = help_make_win_canvas(w);
      made->view = std::make_unique<HelpView>(made->canvas.get());
      // From here the window word owns the pair, until ZWM_DESTROY deletes it.
      xfSetWindowULong(w, WinFormsWordOffset(xs, 1), reinterpret_cast<intptr_t>(made.release()));
      break;
    }
    case ZWM_DESTROY:
      if (wv) {
        // The word is cleared before deletion, so any later message finds no viewer. The view goes
        // before its canvas.
        xfSetWindowULong(w, WinFormsWordOffset(xs, 1), 0);
        wv->view.reset();
        delete wv;
      }
      return 0;
    case ZWM_SIZE:
      // Skipped while help_apply_layout is setting the scroll bars, so setting them cannot start a
      // relayout.
      if (v && !v->setting_bars && help_has_topic(*v)) help_relayout(*v);
      break;
    case ZWM_LBUTTONDOWN:
      if (v) {
        WinSetFocus(w);
        int32_t x = 0, y = 0;
        WinMouseMsgPos(w, mp1, mp2, &x, &y);
        help_mouse_press(*v, x, y,
                         (WinQueryShiftState(xs) & 2) != 0);  // Shift, or Control (code 3)
      }
      break;
    case ZWM_VSCROLL:
    case ZWM_HSCROLL: {
      if (!v) return 0;
      // The high half of mp2 is the scroll code and the low half the thumb position. Codes 1, 2, 4
      // and 8 become the line and page commands; 16 and 32 move straight to the position.
      const int32_t code = static_cast<int32_t>((mp2 >> 16) & 0xFFFF), pos = static_cast<int32_t>(mp2 & 0xFFFF);
      const bool vert = message == ZWM_VSCROLL;
      static constexpr const char* kVert[] = {"scrolldown", "scrollup", "pageup", "pagedown"};
      static constexpr const char* kHorz[] = {"scrollright", "scrollleft", "pageleft", "pageright"};
      const int k = code == 1 ? 0 : code == 2 ? 1 : code == 4 ? 2 : code == 8 ? 3 : -1;
      if (k >= 0) {
        help_command(*v, vert ? kVert[k] : kHorz[k], {});
      } else if (code == 16 || code == 32) {
        if (vert)
          help_scroll_to(*v, pos);
        else
          help_hscroll_to(*v, pos);
      }
      WinUpdateWindow(w);
      return 0;
    }
    case ZWM_PAINT:
      // While painting is suppressed, or with no viewer, the default procedure takes the message.
      if (v && v->paint_suppressed == 0) {
        wv->canvas->begin_paint();
        help_paint(*v);
        wv->canvas->end_paint();
        return 0;
      }
      break;
    default:
      break;
  }
  return WinDefWindowProc(w, message, mp1, mp2);
}

// The control sub-class's procedure. Creation, scrolling and painting go straight to the viewer's
// procedure, and every other message passes through the common control handling first.
intptr_t help_hook_proc(XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  switch (message) {
    case ZWM_CREATE: {
      // The object being made takes the window once the viewer exists.
      WindowObject* obj = static_cast<WindowObject*>(WinCreateParams(xf_of(w)));
      const intptr_t r = help_viewer_proc(w, message, mp1, mp2);
      // The object's windows are set only when the viewer was made and the object is a help
      // control.
      if (r == 0 && obj && obj->type == kObjHelp) {
        form_object(obj).frame_window = WinFrameFromClient(w);
        form_object(obj).client_window = w;
      }
      return r;
    }
    case ZWM_VSCROLL:
    case ZWM_HSCROLL:
    case ZWM_PAINT:
      return help_viewer_proc(w, message, mp1, mp2);
    default:
      // Keys and the mouse become the control's object events first.
      return ctl_common_proc(interp_of(w), help_viewer_proc, w, message, mp1, mp2);
  }
}

// Registers the classes, then makes a visible standard frame with title, sizing border and both
// scroll bars. class_name picks the viewer class or its sub-class. The client is null when no
// frame was made.
XfWindow* help_create_window(ServicesState& ss, XfWindow* parent, const char* title, int32_t x, int32_t y, int32_t cx,
                             int32_t cy, XfWindow** client, const char* class_name, void* create_data) {
  help_register_class(ss);
  const uint32_t flags = kFrameTitle | kFrameSizeBorder | kFrameVertScroll | kFrameHorzScroll;
  XfWindow* frame =
      WinCreateStdWindow(0, flags, class_name, title, kStyleVisible, x, y, cx, cy, parent, 0, create_data, nullptr);
  *client = frame ? WinQueryFrameClient(frame) : nullptr;
  return frame;
}

namespace {

// A help control's window is made like any control's (a viewer of the
// control sub-class in a control frame), once its class is known.
int32_t control_create(FormsState& fs, WindowObject* obj) {
  help_register_class(services_of(interp_of(fs)));
  return kControlWindowOps.create(fs, obj);
}

}  // namespace

// Every operation is the plain control's except create, which registers the help classes first.
const NativeWindowOps kHelpControlWindowOps = {
    .create = control_create,
    .destroy = kControlWindowOps.destroy,
    .show = kControlWindowOps.show,
    .enable = kControlWindowOps.enable,
    .get_rect = kControlWindowOps.get_rect,
    .set_rect = kControlWindowOps.set_rect,
    .client_size = kControlWindowOps.client_size,
    .get_state = kControlWindowOps.get_state,
    .set_state = kControlWindowOps.set_state,
    .repaint = kControlWindowOps.repaint,
    .relayout = kControlWindowOps.relayout,
    .set_text = kControlWindowOps.set_text,
    .set_pointer = kControlWindowOps.set_pointer,
};
