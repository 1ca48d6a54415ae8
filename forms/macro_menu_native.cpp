// The macro menus' native side: the window system's menu calls.
#include <cstring>

#include "display/display_state.h"
#include "forms/app_port.h"
#include "forms/forms_state.h"
#include "forms/macro_menu.h"
#include "forms/objects.h"
#include "macro/interpreter.h"
#include "winsys/fonts.h"
#include "winsys/mdi_winapi.h"
#include "winsys/menu.h"
#include "winsys/menu_api.h"
#include "winsys/message_numbers.h"
#include "winsys/winapi.h"
#include "winsys/window.h"
#include "winsys/winsys_state.h"

namespace {

// Only the checked, disabled and system-command bits reach the window system; every other bit of
// the macro menu flags is dropped here, before an item is inserted or modified.
uint32_t native_flags(uint32_t flags) { return flags & (kMiChecked | kMiDisabled | kMiSysCommand); }

// The frame window of an object: the editor's main frame for the frame object.
XfWindow* frame_of(FormsState& fs, WindowObject* obj) {
  if (!obj) return nullptr;
  // For the frame object, the frame is found through the application's frame client. With no
  // client there is no frame, so attach and relayout do nothing and a bar is created without an
  // owner.
  if (obj == obj_frame_object(fs)) return app_frame_client(fs) ? WinFrameFromClient(app_frame_client(fs)) : nullptr;
  return form_object(obj).frame_window;
}

// Kind 1 makes a menu bar bound to the owner's frame window; any other kind makes a popup with no
// owner.
XfMenu* create(FormsState& fs, int32_t kind, WindowObject* owner) {
  if (kind == 1) return WinCreateMenu(kMenuKindBar, frame_of(fs, owner));
  return WinCreateMenu(kMenuKindPopup, nullptr);
}

void destroy(FormsState& fs, XfMenu* menu) {
  if (menu) WinDestroyMenu(winsys_of(interp_of(fs)), menu);
}

int insert_item(FormsState&, XfMenu* menu, int32_t position, uint32_t id, const char* caption, uint32_t flags) {
  return WinInsertMenuItem(menu, position, id, caption, native_flags(flags));
}

XfMenu* insert_cascade(FormsState& fs, XfMenu* menu, int32_t position, uint32_t id, const char* caption,
                       uint32_t flags) {
  if (!menu) return nullptr;
  // The popup is created before it is inserted. If the insert fails, the popup is destroyed again,
  // so no unowned popup is left behind and the caller gets null.
  XfMenu* popup = WinCreateMenu(kMenuKindPopup, nullptr);
  if (!popup) return nullptr;
  if (!WinInsertSubmenu(menu, position, id, caption, native_flags(flags), popup)) {
    WinDestroyMenu(winsys_of(interp_of(fs)), popup);
    return nullptr;
  }
  return popup;
}

void delete_item(FormsState&, XfMenu* menu, int32_t position) {
  WinDeleteMenuItem(menu, static_cast<uint32_t>(position), 1);
}

void modify_item(FormsState&, XfMenu* menu, int32_t, uint32_t id, XfMenu* submenu, const char* caption,
                 uint32_t flags) {
  // The position argument is ignored here: the item is found by its id alone, and its submenu,
  // caption and filtered flags are replaced.
  WinModifyMenuItem(menu, nullptr, id, submenu, caption, native_flags(flags));
}

// The merged system menu of a maximised editor window takes position 0 of
// the frame's bar.
int32_t offset(const FormsState&, XfMenu* menu) { return menu && xfMenuSysMenuItem(menu) ? 1 : 0; }

// Returns 0 when the object has no frame. For the frame object under an MDI client, a bar is set
// through the MDI call together with the window-list menu, and that call's result is returned. A
// null bar first clears the MDI menu and then also clears the frame's own bar through WinSetMenu.
int attach(FormsState& fs, WindowObject* obj, XfMenu* bar, XfMenu* window_list) {
  XfWindow* frame = frame_of(fs, obj);
  if (!frame) return 0;
  if (obj == obj_frame_object(fs) && app_mdi_client(fs)) {
    if (bar) return WinMDISetMenu(app_mdi_client(fs), bar, window_list);
    WinMDISetMenu(app_mdi_client(fs), nullptr, nullptr);
  }
  return WinSetMenu(frame, bar);
}

void relayout(FormsState& fs, WindowObject* obj) {
  if (XfWindow* frame = frame_of(fs, obj)) WinLayoutFrame(frame);
}

int track(FormsState& fs, XfMenu* menu, uint32_t flags, int32_t x, int32_t y) {
  // Popups are tracked with the frame client as their owner, which may be null. A null menu gives
  // 0.
  XfWindow* owner = app_frame_client(fs);
  return menu ? WinTrackPopupMenu(menu, flags, x, y, owner) : 0;
}

// With a frame client, the destruction is posted as a message and happens later, from the queue.
// Without one there is nowhere to post it, so the menu is destroyed at once.
void post_destroy(FormsState& fs, int32_t menu) {
  if (XfWindow* w = app_frame_client(fs))
    WinPostMsg(w, kMsgDestroyMenu, 0, menu);
  else
    menu_destroy(fs, menu, true);
}

// The menus' one font: the one a macro set (the window system's font
// element 0), else the one the menus opened at start-up.
void get_font(const FormsState&, XfSystem& xs, std::string* face, int32_t* tenths, uint32_t* style) {
  // A record for font element 0 reports its size in tenths, as it is. Otherwise the start-up font
  // is queried in points and converted: 9 points gives 90 tenths.
  if (xf_sys_font_record(xs, 0)) {
    WinQueryMenuFont(xs, 0, face, tenths, style);
    return;
  }
  int32_t points = 0;
  xfQueryMenuFont(xs, face, &points, style);
  *tenths = points * 10;
}

// Every menu is laid out again in the new font.
void set_font(FormsState&, XfSystem& xs, const char* face, int32_t tenths, uint32_t style) {
  if (!xf_connected(xs)) return;  // fonts need the server
  WinSetMenuFont(xs, 0, face, tenths, style);
  // Font element 0 is set first, so its record exists when the menus are laid out again in it.
  xfSetMenuFont(xs, xf_sys_font_record(xs, 0), style);
}

}  // namespace

const MenuNativeOps kMenuWindowSystem = {
    .create = create,
    .destroy = destroy,
    .insert_item = insert_item,
    .insert_cascade = insert_cascade,
    .delete_item = delete_item,
    .modify_item = modify_item,
    .offset = offset,
    .attach = attach,
    .relayout = relayout,
    .track = track,
    .post_destroy = post_destroy,
    .get_font = get_font,
    .set_font = set_font,
};

// A table substituted in the forms state takes precedence. Null means the window system's table.
const MenuNativeOps& menu_ops(const FormsState& fs) { return fs.menu_native ? *fs.menu_native : kMenuWindowSystem; }
// Passing null restores the window system's table for every later menu call.
void menu_native_substitute(FormsState& fs, const MenuNativeOps* ops) { fs.menu_native = ops; }
