// The portable menu calls: texts come with '&' mnemonics and become the
// menu layer's '~' form; flags become item templates.
#include "winsys/menu_api.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "winsys/menu_track.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/paint.h"
#include "winsys/winapi_scroll.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"

namespace {

// Maps the API flags to template state bits: kMiChecked (1) becomes kTplChecked (2) and
// kMiDisabled (4) stays kTplDisabled (4). Any other flag, kMiSysCommand among them, is dropped
// here. For example, flags 5 gives state 6.
uint16_t state_of(uint32_t flags) {
  uint16_t s = 0;
  if (flags & kMiChecked) s |= kTplChecked;
  if (flags & kMiDisabled) s |= kTplDisabled;
  return s;
}

// A negative position, or one at or past 9999, becomes kTplAppend. For example, -1 gives 9999 (the
// end) and 3 stays 3.
uint16_t position_of(int32_t position) {
  return position < 0 || position >= kTplAppend ? kTplAppend : static_cast<uint16_t>(position);
}

// A null text is treated as empty before it is turned into the menu layer's '~' form.
std::string converted(const char* text) { return WinMnemonicText(text ? text : ""); }

// Null and the desktop are rejected before `kind` is read.
bool is_frame(XfWindow* w) { return w && w != kDesktop && w->kind == XFTYPE_STDFRAME; }

}  // namespace

// A null owner becomes the desktop. A bar needs a standard frame and goes into the frame's inner
// window, or into the frame itself when it has none. The rectangle 10, 100, 80, 30 is only the bar
// window's first geometry; WinSetMenu lays the frame and the bar out again before showing it.
XfMenu* WinCreateMenu(int32_t kind, XfWindow* owner) {
  if (owner == nullptr) owner = kDesktop;
  if (kind == kMenuKindBar) {
    if (!is_frame(owner)) return nullptr;
    XfWindow* inner = owner->k.frame.inner ? owner->k.frame.inner : owner;
    return xfCreateMenuBarMenu(owner, inner, owner, nullptr, 10, 100, 80, 30);
  }
  return xfCreatePopupMenu(owner);
}

// keep_window is false, so a bar's window tree is destroyed with it. Answers 1 in every case.
int WinDestroyMenu(XfSystem& xs, XfMenu* menu) {
  xfFreeMenu(xs, menu, false);
  return 1;
}

// Only the exact text "-" makes a separator. kMiSysCommand adds the sys-command kind bit, and the
// other flags become the state.
int WinInsertMenuItem(XfMenu* menu, int32_t position, uint32_t id, const char* text, uint32_t flags) {
  if (!menu) return 0;
  XfMenuTemplate t{};
  t.position = position_of(position);
  t.kind = (text && std::strcmp(text, "-") == 0) ? kTplSeparator : kTplText;
  if (flags & kMiSysCommand) t.kind |= kTplSysCommand;
  t.state = state_of(flags);
  t.id = id;
  // The converted string is a temporary that lives only until the end of this statement, so its
  // c_str() is valid only during the call.
  xfInsertMenuItem(menu, &t, converted(text).c_str());
  return 1;
}

// Only kMiDisabled is carried over; a checked flag is ignored for a cascade.
int WinInsertSubmenu(XfMenu* menu, int32_t position, uint32_t id, const char* text, uint32_t flags, XfMenu* submenu) {
  if (!menu) return 0;
  XfMenuTemplate t{};
  t.position = position_of(position);
  t.kind = kTplText | kTplCascade;
  t.state = (flags & kMiDisabled) ? kTplDisabled : 0;
  t.id = id;
  t.submenu = submenu;
  xfInsertMenuItem(menu, &t, converted(text).c_str());
  return 1;
}

// The state is applied first. Then a different submenu is attached with both back links set. The
// old submenu's owning_item is cleared only if it still points at this item. A null text still
// replaces the text with the empty converted string.
void WinModifyMenuItem(XfMenu* menu, void*, uint32_t id, XfMenu* submenu, const char* text, uint32_t flags) {
  if (!menu) return;
  XfMenuTemplate t{};
  t.state = state_of(flags);
  t.id = id;  // the item's own id, also for a cascade: id 0 would change another item
  xfMenuSetItemState(menu, &t);
  XfMenuItem* item = xfMenuFindItem(menu, id);
  if (item && submenu && item->submenu != submenu) {
    if (item->submenu && item->submenu->owning_item == item) item->submenu->owning_item = nullptr;
    item->submenu = submenu;
    submenu->owning_item = item;
    submenu->parent = item->menu;
    if (item->menu) item->menu->needs_layout = true;
  }
  xfSetMenuItemText(item, converted(text).c_str());
}

// A nonzero by_position makes key an index; otherwise key is an item id.
void WinDeleteMenuItem(XfMenu* menu, uint32_t key, int by_position) {
  if (!menu) return;
  if (by_position)
    xfMenuDeleteItemAt(menu, static_cast<int32_t>(key));
  else
    xfMenuDeleteItem(menu, key);
}

// Answers 0 whatever happens.
int WinSetMenuItemText(XfMenu* menu, uint32_t key, const char* text, int by_position) {
  if (!menu) return 0;
  XfMenuItem* item = by_position ? xfMenuItemAt(menu, static_cast<int32_t>(key)) : xfMenuFindItem(menu, key);
  xfSetMenuItemText(item, converted(text).c_str());
  return 0;
}

// The buffer is emptied first, so a missing menu or item leaves "". The '~'-form text is cut to
// size - 1 characters; for example, size 5 and "~Open" give "~Ope". Answers 0 in every case.
int WinQueryMenuItemText(XfMenu* menu, uint32_t key, char* buffer, int32_t size, int by_position) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!menu) return 0;
  XfMenuItem* item = by_position ? xfMenuItemAt(menu, static_cast<int32_t>(key)) : xfMenuFindItem(menu, key);
  if (!item) return 0;
  size_t n = std::min(item->full_text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, item->full_text.data(), n);
  buffer[n] = 0;
  return 0;
}

int32_t WinQueryMenuItemCount(XfMenu* menu) { return xfMenuItemCount(menu); }

XfMenu* WinQueryFrameMenu(XfWindow* frame) {
  if (!is_frame(frame)) return nullptr;
  return xfMenuOfBar(frame->k.frame.menubar);
}

int WinLayoutFrame(XfWindow* frame) {
  if (!is_frame(frame)) return 0;
  xfLayoutFrame(frame);
  return 1;
}

// With a null menu, the shown bar is hidden and unlinked, and ZWM_SIZE lets the frame take the
// space back. A new bar must own its window. The frame's link is set before WinLayoutFrame so the
// layout includes the bar. xfUpdateMenuBar comes after that layout because it reads the window's
// root origin.
int WinSetMenu(XfWindow* frame, XfMenu* menu) {
  if (!is_frame(frame)) return 0;
  XfMenu* shown = WinQueryFrameMenu(frame);
  if (!menu) {
    if (!shown) return 1;
    xfShowMenuBar(shown, kMenuHidden);
    frame->k.frame.menubar = nullptr;
    xfSendMsg(frame, ZWM_SIZE, 0, 0);
    return 1;
  }
  if (!menu->own_window || !menu->window) return 0;
  // A different bar already shown is only hidden and unlinked; it is not freed.
  if (shown && shown != menu) {
    xfShowMenuBar(shown, kMenuHidden);
    frame->k.frame.menubar = nullptr;
  }
  frame->k.frame.menubar = menu->window;
  WinLayoutFrame(frame);
  xfUpdateMenuBar(menu);
  xfShowMenuBar(menu, kMenuShown);
  xfInvalidateRect(menu->window, nullptr);
  xfSendMsg(frame, ZWM_SIZE, 0, 0);
  return 1;
}

// The button flags are checked in the order 3, 2, 1, and the first one set decides. If that button
// is held in button_state the answer is kTrackClick, otherwise kTrackFollow. With no button flag
// the answer is kTrackClick. Example: flags kTpmButton2 | kTpmButton1 with only button 1 held give
// kTrackFollow, because button 2 is checked first.
char xf_popup_track_mode(uint32_t flags, uint32_t button_state) {
  struct Named {
    uint32_t flag, mask;
  };
  static constexpr Named kNamed[] = {
      {kTpmButton3, Button3Mask}, {kTpmButton2, Button2Mask}, {kTpmButton1, Button1Mask}};
  for (const Named& n : kNamed)
    if (flags & n.flag) return (button_state & n.mask) ? kTrackClick : kTrackFollow;
  return kTrackClick;
}

// The mode comes from the modifier and button state of the last translated input event of the
// owner's system. Answers 1 whatever the tracking does.
int WinTrackPopupMenu(XfMenu* menu, uint32_t flags, int32_t x, int32_t y, XfWindow* owner) {
  XfSystem& xs = xf_of(owner);
  char mode = xf_popup_track_mode(flags, xs.xlate.last_state);
  xfTrackMenu(menu, mode, nullptr, x, y, 0, 0, kNoClickTime, kNoRepeatId, owner);
  return 1;
}

// The item is opened as if by a key (by_key true).
void WinMenuSelectMnemonic(XfWindow* frame, void*, char c) {
  XfMenu* bar = WinQueryFrameMenu(frame);
  if (XfMenuItem* item = xf_menu_mnemonic_item(bar, c)) xfOpenMenuBar(bar, item, true);
}

void WinSetMenuKeyHook(XfSystem& xs, XfMenuKeyHook hook) { xfSetMenuKeyHook(xs, hook); }
