// Menu windows and the modal tracking loop. A run keeps a stack of open
// levels: level 0 is the tracked menu (a popup or a frame's bar), level
// n + 1 the submenu opened from level n's highlighted cascade item. The
// current item is the deepest highlighted one. Input comes from a small
// private stack first (button pairs the run posts to itself for keys and
// for releases read while a menu window waited for its exposure), then
// straight from X.
#include "winsys/menu_track.h"

#include "winsys/xlib.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "winsys/app_port.h"
#include "winsys/caret.h"
#include "winsys/grab.h"
#include "winsys/keyboard.h"
#include "winsys/menu_internal.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/paint.h"
#include "winsys/timers.h"
#include "winsys/winquery.h"
#include "winsys/xevents.h"
#include "winsys/xfsys.h"

namespace {

// How long a menu window may take to be exposed before it is drawn anyway.
constexpr uint32_t kExposeWaitMs = 2000;
constexpr unsigned kPointerMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

}  // namespace

struct XfMenuLevel {
  XfMenu* menu;
  XfMenuItem* item;  // highlighted
  bool open;         // its submenu is shown as the next level
};

struct XfMenuRun {
  explicit XfMenuRun(XfSystem& s) : sys(s) {}
  XfSystem& sys;  // the system whose menus it tracks
  XfMenu* root = nullptr;
  bool bar = false;
  XfWindow* owner = nullptr;  // hears ZWM_MENUSELECT and the command
  XfWindow* exclusion = nullptr;
  int32_t ex_left = 0, ex_top = 0, ex_right = 0, ex_bottom = 0;
  int32_t click_time = kNoClickTime;
  uint32_t repeat_id = kNoRepeatId;
  std::vector<XfMenuLevel> levels;
  bool motion = false;
  bool pressed = false;  // a press was seen in this run
  uint32_t press_time = 0;
  XfMenuItem* press_item = nullptr;
  uint32_t last_release = 0;
  bool done = false;
  XfMenuItem* chosen = nullptr;
  bool help = false;
  uint32_t help_id = 0;
  bool passing = false;  // pass_on goes to the windows once the menus close
  XfMessage pass_on{};
  bool played = false;  // the message in hand is a recorded key played
};

namespace {

XfMenuTrack& T(XfSystem& xs) { return xs.menu_track; }

void post_self(XfSystem& xs, XfWindow* window, uint32_t number, intptr_t mp1, intptr_t mp2, uint32_t time) {
  XfMenuTrack& t = T(xs);
  if (t.depth >= kXfMenuPrivateStack) return;
  t.stack[t.depth++] = XfMessage{window, number, mp1, mp2, time};
}

// A button down and up for an item, taken in that order.
void post_click(XfSystem& xs, XfMenuItem* item) {
  uint32_t now = xfQueryMilliseconds(xs);
  post_self(xs, nullptr, ZWM_LBUTTONUP, reinterpret_cast<intptr_t>(item), kItemInMp1, now);
  post_self(xs, nullptr, ZWM_LBUTTONDOWN, reinterpret_cast<intptr_t>(item), kItemInMp1, now);
}

bool next_message(XfSystem& xs, XfMenuRun& r, XfMessage* m) {
  XfMenuTrack& t = T(xs);
  r.played = false;
  if (t.depth > 0) {
    *m = t.stack[--t.depth];
    return true;
  }
  // Recorded keys being played come before anything typed meanwhile, as
  // they do outside the menus.
  if (intptr_t key = 0; app_menu_played_key(xs, &key)) {
    *m = XfMessage{nullptr, ZWM_CHAR, key, 0, xfQueryMilliseconds(xs)};
    r.played = true;
    return true;
  }
  // Input the paint pass or a menu's exposure wait queued, in its order.
  if (xf_take_posted_input(xs, m)) return true;
  if (!xs.conn.display) return false;
  xfWaitInputMsg(xs, m);
  return true;
}

XfWindow* command_target(XfWindow* w) {
  if (!w) return nullptr;
  if (w->kind == XFTYPE_STDFRAME && w->k.frame.client) return w->k.frame.client;
  if (w->kind == XFTYPE_MDITOPFRAME && w->k.mdi.client) return w->k.mdi.client;
  return w;
}

void send_select(XfMenuRun& r, XfMenuItem* item) {
  if (!r.owner) return;
  if (item)
    xfSendMsg(r.owner, ZWM_MENUSELECT, item->id, reinterpret_cast<intptr_t>(item->menu));
  else
    xfSendMsg(r.owner, ZWM_MENUSELECT, 0, 0);
}

int level_of(const XfMenuRun& r, const XfMenuItem* item) {
  if (!item) return -1;
  for (int i = static_cast<int>(r.levels.size()) - 1; i >= 0; --i)
    if (r.levels[static_cast<size_t>(i)].menu == item->menu) return i;
  return -1;
}

int current_level(const XfMenuRun& r) {
  for (int i = static_cast<int>(r.levels.size()) - 1; i >= 0; --i)
    if (r.levels[static_cast<size_t>(i)].item) return i;
  return -1;
}

XfMenuItem* current_item(const XfMenuRun& r) {
  int l = current_level(r);
  return l < 0 ? nullptr : r.levels[static_cast<size_t>(l)].item;
}

// Closes every level below `level`, deepest first.
void close_below(XfMenuRun& r, int level) {
  while (static_cast<int>(r.levels.size()) > level + 1) {
    XfMenuLevel top = r.levels.back();
    r.levels.pop_back();
    if (top.item) xfMenuDrawItem(r.sys, top.menu, top.item, false);
    xfHideMenuWindow(r.sys, top.menu, r.levels.back().menu);
  }
  if (level >= 0 && level < static_cast<int>(r.levels.size())) r.levels[static_cast<size_t>(level)].open = false;
}

void highlight(XfMenuRun& r, int level, XfMenuItem* item) {
  if (level < 0) return;
  XfMenuLevel& l = r.levels[static_cast<size_t>(level)];
  if (l.item == item && item) return;
  close_below(r, level);
  XfMenuLevel& at = r.levels[static_cast<size_t>(level)];
  if (at.item) xfMenuDrawItem(r.sys, at.menu, at.item, false);
  at.item = item;
  if (item) {
    xfMenuDrawItem(r.sys, at.menu, item, true);
    send_select(r, item);
  }
}

void open_submenu(XfMenuRun& r, int level) {
  XfMenuLevel& l = r.levels[static_cast<size_t>(level)];
  XfMenuItem* item = l.item;
  if (!item || !item->submenu || l.open) return;
  XfMenu* sub = item->submenu;
  // The owner heard of the menu once, when the run began.
  xfShowMenuWindow(r.sys, sub, 0, 0, item);
  r.levels[static_cast<size_t>(level)].open = true;
  r.levels.push_back(XfMenuLevel{sub, nullptr, false});
  highlight(r, level + 1, xf_menu_first_selectable(sub));
}

void end_with(XfMenuRun& r, XfMenuItem* chosen) {
  r.done = true;
  r.chosen = chosen;
}

void click(XfMenuRun& r, XfMenuItem* item) {
  int level = level_of(r, item);
  if (level < 0) return;
  if (item->disabled) {
    xfBeep(r.sys);
    return;
  }
  if (item->kind != kItemText && item->kind != kItemSysMenu && item->kind != kItemRestore) return;
  if (item->submenu) {
    XfMenuLevel& l = r.levels[static_cast<size_t>(level)];
    if (l.item == item && l.open) {
      if (!r.levels[static_cast<size_t>(level + 1)].item)
        highlight(r, level + 1, xf_menu_first_selectable(item->submenu));
      return;
    }
    highlight(r, level, item);
    open_submenu(r, level);
    return;
  }
  end_with(r, item);
}

XfMenuItem* hit(XfMenuRun& r, int32_t x, int32_t y) {
  for (auto it = r.levels.rbegin(); it != r.levels.rend(); ++it)
    if (XfMenuItem* found = xfMenuItemFromPoint(it->menu, x, y)) return found;
  return nullptr;
}

bool in_exclusion(const XfMenuRun& r, int32_t x, int32_t y) {
  return r.exclusion && x >= r.ex_left && x < r.ex_right && y >= r.ex_top && y < r.ex_bottom;
}

// ----- pointer -----

// Once a bar title's menu is open (after a click, or by key), the pointer
// moving onto another title opens that one instead, as users of menu bars
// expect; the keys keep working in it.
void bar_follow(XfMenuRun& r, int32_t x, int32_t y) {
  if (!r.bar || r.levels.empty() || !r.levels[0].open) return;
  XfMenuItem* it = xfMenuItemFromPoint(r.root, x, y);
  if (!it || it == r.levels[0].item || it->disabled || !it->submenu) return;
  highlight(r, 0, it);
  open_submenu(r, 0);
}

void on_motion(XfMenuRun& r, const XfMessage& m) {
  if (!r.motion) return bar_follow(r, xf_low(m.mp2), xf_high(m.mp2));
  int32_t x = xf_low(m.mp2), y = xf_high(m.mp2);
  if (in_exclusion(r, x, y)) return;
  XfMenuItem* it = hit(r, x, y);
  if (!it) return;
  int level = level_of(r, it);
  bool was_open = level == 0 && r.bar && r.levels[0].open;
  highlight(r, level, it);
  if (was_open && it->submenu && !it->disabled) open_submenu(r, 0);
}

void on_press(XfMenuRun& r, const XfMessage& m) {
  r.motion = true;
  r.pressed = true;
  XfMenuItem* given = m.mp2 == kItemInMp1 ? reinterpret_cast<XfMenuItem*>(m.mp1) : nullptr;
  int32_t x = xf_low(m.mp2), y = xf_high(m.mp2);
  if (!given && in_exclusion(r, x, y)) return;
  XfMenuItem* it = given ? given : hit(r, x, y);
  r.press_time = m.time;
  r.press_item = it;
  if (it) highlight(r, level_of(r, it), it);
}

void on_release(XfSystem& xs, XfMenuRun& r, const XfMessage& m) {
  XfMenuItem* target = m.mp2 == kItemInMp1 ? reinterpret_cast<XfMenuItem*>(m.mp1) : nullptr;
  int32_t x = xf_low(m.mp2), y = xf_high(m.mp2);
  bool given = target != nullptr;
  if (!given && r.press_item && m.time - r.press_time < kPressReleaseMs) target = r.press_item;
  if (!given && !target) target = hit(r, x, y);
  if (!target && in_exclusion(r, x, y)) {
    r.motion = false;
    close_below(r, 0);
    if (!r.levels[0].item) highlight(r, 0, xf_menu_first_selectable(r.root));
    auto dbl = static_cast<uint32_t>(xfQuerySysValue(nullptr, kSysDoubleClickTime));
    if (r.click_time != kNoClickTime && r.repeat_id != kNoRepeatId && r.last_release &&
        m.time - r.last_release <= dbl) {
      if (XfMenuItem* rep = xfMenuFindItem(r.root, r.repeat_id)) post_click(xs, rep);
    }
    r.last_release = m.time;
    return;
  }
  r.last_release = m.time;
  if (!target && !r.pressed) return;  // the opening click's release: the pointer still leads
  r.motion = false;
  if (!target) {
    end_with(r, nullptr);
    return;
  }
  click(r, target);
}

// ----- keys -----

unsigned long ctrl_arrow(unsigned long keysym) {
  switch (keysym) {
    case 'i':
      return XK_Up;
    case 'k':
      return XK_Down;
    case 'j':
      return XK_Left;
    case 'l':
      return XK_Right;
    default:
      return keysym;
  }
}

void key_vertical(XfMenuRun& r, int level, XfMenuItem* cur, int direction) {
  if (r.bar && level == 0) {
    if (cur->submenu) click(r, cur);
    return;
  }
  highlight(r, level, xf_menu_step(r.levels[static_cast<size_t>(level)].menu, cur, direction));
}

// Opens the bar item next to the current one with its first item.
void bar_neighbour(XfMenuRun& r, int direction, bool open) {
  XfMenuItem* next = xf_menu_step(r.root, r.levels[0].item, direction);
  if (!next) return;
  highlight(r, 0, next);
  if (open && next->submenu && !next->disabled) open_submenu(r, 0);
}

void key_left(XfMenuRun& r, int level) {
  if (level == 0) {
    if (r.bar) bar_neighbour(r, -1, false);
    return;
  }
  if (r.bar && level == 1) {
    bar_neighbour(r, -1, true);
    return;
  }
  close_below(r, level - 1);
}

void key_right(XfMenuRun& r, int level, XfMenuItem* cur) {
  if (r.bar && level == 0) {
    bar_neighbour(r, 1, false);
    return;
  }
  if (cur->submenu) {
    click(r, cur);
    return;
  }
  if (r.bar) bar_neighbour(r, 1, true);
}

void key_letter(XfSystem& xs, XfMenuRun& r, int level, unsigned long keysym, uint32_t state) {
  XfMenu* menu = r.levels[static_cast<size_t>(level)].menu;
  if (r.bar && (state & xfAltMask(xs))) menu = r.root;
  if (XfMenuItem* it = xf_menu_mnemonic_item(menu, static_cast<char>(keysym)))
    post_click(xs, it);
  else
    xfBeep(r.sys);
}

// Keys that only change another key: pressed on the way to a chord.
bool is_modifier(unsigned long keysym) {
  return keysym == 0 || (keysym >= XK_Shift_L && keysym <= XK_Hyper_R) || keysym == XK_Mode_switch ||
         (keysym >= XK_ISO_Lock && keysym <= XK_ISO_Last_Group_Lock);
}

// A key no menu uses: Control with a letter or digit (other than the
// arrows' i, k, j and l) and the function keys but F1 and F10. It leaves
// the menus and does its own work, as if no menu had been open: a user
// who pressed Ctrl+S or F2 while a menu showed meant the command.
bool leaves_the_menus(unsigned long keysym, uint32_t state) {
  if (keysym >= XK_F2 && keysym <= XK_F35) return keysym != XK_F10;
  if (!(state & ControlMask) || keysym >= 0x100 || !std::isalnum(static_cast<int>(keysym))) return false;
  const int c = std::tolower(static_cast<int>(keysym));
  return c != 'i' && c != 'k' && c != 'j' && c != 'l';
}

void on_key(XfSystem& xs, XfMenuRun& r, const XfMessage& m) {
  unsigned long keysym = xf_key_keysym(m.mp1);
  uint32_t state = xf_key_state(m.mp1);
  if (keysym == XK_Num_Lock) {
    if (xf_keymap_table(xs).simulate_numlock) xfToggleNumLock(xs);
    return;
  }
  if (is_modifier(keysym)) return;
  if (leaves_the_menus(keysym, state)) {
    if (r.played) {
      // Played again outside, in its turn among the recorded keys.
      app_menu_unplay(xs);
      end_with(r, nullptr);
      return;
    }
    r.pass_on = m;
    r.passing = true;
    end_with(r, nullptr);
    return;
  }
  if (!r.played) app_menu_key_taken(xs, m.mp1, m.mp2, false);  // a recording plays it back here
  if (keysym == XK_F10) {                                      // the key that opens the bar closes it
    end_with(r, nullptr);
    return;
  }
  XfMenuItem* cur = current_item(r);
  // With nothing lit yet (a menu that follows the pointer), the keys act
  // on the deepest menu open: a menu opened by a macro from a key takes
  // the keyboard as one opened from the bar does, pointer or not.
  int level = cur ? current_level(r) : static_cast<int>(r.levels.size()) - 1;
  if (keysym == XK_Escape) {
    if (level <= 0)
      end_with(r, nullptr);
    else
      close_below(r, level - 1);
    return;
  }
  if (state & ControlMask) keysym = ctrl_arrow(keysym < 0x100 ? std::tolower(static_cast<int>(keysym)) : keysym);
  const bool letter = keysym < 0x100 && std::isalnum(static_cast<int>(keysym));
  if (!cur && !letter) {
    if (keysym == XK_Down || keysym == XK_KP_Down || keysym == XK_Up || keysym == XK_KP_Up) {
      XfMenu* deepest = r.levels.back().menu;
      const int direction = keysym == XK_Down || keysym == XK_KP_Down ? 1 : -1;
      highlight(r, level, xf_menu_step(deepest, nullptr, direction));
    }
    return;
  }
  switch (keysym) {
    case XK_Up:
    case XK_KP_Up:
      key_vertical(r, level, cur, -1);
      break;
    case XK_Down:
    case XK_KP_Down:
      key_vertical(r, level, cur, 1);
      break;
    case XK_Left:
    case XK_KP_Left:
      key_left(r, level);
      break;
    case XK_Right:
    case XK_KP_Right:
      key_right(r, level, cur);
      break;
    case XK_Return:
    case XK_KP_Enter:
    case XK_space:
      post_click(xs, cur);
      break;
    case XK_F1:
      r.help = true;
      r.help_id = cur->id;
      end_with(r, nullptr);
      break;
    default:
      // A letter without an item rings as the other keys no menu uses
      // do: no key goes unanswered.
      if (letter)
        key_letter(xs, r, level, keysym, state);
      else
        xfBeep(r.sys);
      break;
  }
}

// ----- grab -----

bool grab_for_menu(XfSystem& xs, XfWindow* owner) {
  Display* d = xs.conn.display;
  if (!d) return true;
  Window w = owner && owner->xwin ? owner->xwin : xs.conn.root;
  // The owner may be out of sight (the client area of a minimised window,
  // whose icon opened its system menu): the grab then goes on the main
  // window, which the user sees.
  XWindowAttributes a{};
  if (w != xs.conn.root && (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable)) {
    XfWindow* main = xs.main_window;
    w = main && main->xwin ? main->xwin : xs.conn.root;
  }
  Cursor c = xfQuerySysPointer(owner, 1);
  const XfGrab got = xf_grab_input(d, w, true, kPointerMask, c);
  if (got.both()) {
    T(xs).grabbed = true;
    return true;
  }
  if (got.pointer) XUngrabPointer(d, CurrentTime);
  if (got.keyboard) XUngrabKeyboard(d, CurrentTime);
  XFlush(d);
  return false;
}

void release_menu_grab(XfSystem& xs) {
  Display* d = xs.conn.display;
  if (!d || !T(xs).grabbed) return;
  XUngrabPointer(d, CurrentTime);
  XUngrabKeyboard(d, CurrentTime);
  XFlush(d);
  T(xs).grabbed = false;
}

// ----- the run -----

bool start(XfSystem& xs, XfMenuRun& r) {
  XfMenuTrack& t = T(xs);
  t.depth = 0;
  t.tracking = true;
  t.run = &r;
  xfSuspendCaret(xs, 'h');
  xfPaintAllNow(xs);
  if (!grab_for_menu(xs, r.owner ? r.owner : xs.main_window)) {
    xfBeep(r.sys);
    return false;
  }
  return true;
}

void finish(XfSystem& xs, XfMenuRun& r) {
  XfMenuTrack& t = T(xs);
  if (!r.levels.empty()) {
    close_below(r, 0);
    XfMenuLevel& top = r.levels[0];
    if (top.item) xfMenuDrawItem(xs, top.menu, top.item, false);
    top.item = nullptr;
    if (!r.bar) xfHideMenuWindow(xs, r.root, nullptr);
  }
  release_menu_grab(xs);
  send_select(r, nullptr);
  t.tracking = false;
  t.run = nullptr;
  t.depth = 0;
  xfSuspendCaret(xs, 's');
  if (r.chosen) {
    uint32_t number = r.chosen->sys_command ? ZWM_SYSCOMMAND : ZWM_COMMAND;
    // The maximised child's system menu in a bar commands that child, not
    // the bar's frame.
    XfWindow* to = r.owner;
    const XfMenu* m = r.chosen->menu;
    if (r.chosen->sys_command && m && m->owner && m->owning_item && m->owning_item->kind == kItemSysMenu) to = m->owner;
    // Keys typed after the choice, moved aside while the menu opened,
    // come after its command (the window it opens takes them).
    xf_post_before_input(to, number, r.chosen->id, 0x10001);
  } else if (r.help && r.owner) {
    xf_post_before_input(r.owner, ZWM_MENUKEY, r.help_id, 0);
  } else if (r.passing) {
    xf_post_input_again(xs, r.pass_on);
  }
}

void loop(XfMenuRun& r) {
  XfSystem& xs = r.sys;
  XfMessage m{};
  while (!r.done && next_message(xs, r, &m)) {
    switch (m.number) {
      case ZWM_MOUSEMOVE:
        on_motion(r, m);
        break;
      case ZWM_LBUTTONDOWN:
      case ZWM_RBUTTONDOWN:
      case ZWM_MBUTTONDOWN:
        on_press(r, m);
        break;
      case ZWM_LBUTTONUP:
      case ZWM_RBUTTONUP:
      case ZWM_MBUTTONUP:
        on_release(xs, r, m);
        break;
      case ZWM_CHAR:
        on_key(xs, r, m);
        break;
      default:
        break;
    }
  }
}

Window root_window(XfSystem& xs) { return xs.conn.root; }

void screen_size(XfSystem& xs, int32_t* w, int32_t* h) {
  Display* d = xs.conn.display;
  *w = d ? DisplayWidth(d, DefaultScreen(d)) : 1024;
  *h = d ? DisplayHeight(d, DefaultScreen(d)) : 768;
}

GC copy_gc(XfSystem& xs) {
  XfDisplayCaches& c = xs.caches;
  Display*& made_for = c.copy_gc_display;
  GC& gc = c.copy_gc;
  Display* d = xs.conn.display;
  if (made_for != d || !gc) {
    XGCValues v{};
    v.subwindow_mode = IncludeInferiors;  // the screen as seen, our windows included
    v.graphics_exposures = False;
    gc = XCreateGC(d, root_window(xs), GCSubwindowMode | GCGraphicsExposures, &v);
    made_for = d;
  }
  return gc;
}

void save_screen(XfSystem& xs, XfMenu* menu) {
  Display* d = xs.conn.display;
  if (menu->save_under && (menu->save_width < menu->width || menu->save_height < menu->height)) {
    xfFreePixmap(xs, menu->save_under);
    menu->save_under = 0;
  }
  if (!menu->save_under) {
    menu->save_width = std::max(menu->width, 1);
    menu->save_height = std::max(menu->height, 1);
    menu->save_under = XCreatePixmap(d, root_window(xs), static_cast<unsigned>(menu->save_width),
                                     static_cast<unsigned>(menu->save_height),
                                     static_cast<unsigned>(DefaultDepth(d, DefaultScreen(d))));
    xfRegisterPixmap(xs, menu->save_under);
  }
  XCopyArea(d, root_window(xs), menu->save_under, copy_gc(xs), menu->x, menu->y, static_cast<unsigned>(menu->width),
            static_cast<unsigned>(menu->height), 0, 0);
}

void place_window(XfSystem& xs, XfMenu* menu) {
  Display* d = xs.conn.display;
  if (!menu->xwin) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.event_mask = ExposureMask;
    a.background_pixmap = kXNone;
    a.save_under = True;
    menu->xwin = XCreateWindow(d, root_window(xs), menu->x, menu->y, static_cast<unsigned>(menu->width),
                               static_cast<unsigned>(menu->height), 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWOverrideRedirect | CWEventMask | CWBackPixmap | CWSaveUnder, &a);
  } else if (menu->win_x != menu->x || menu->win_y != menu->y || menu->win_width != menu->width ||
             menu->win_height != menu->height) {
    XMoveResizeWindow(d, menu->xwin, menu->x, menu->y, static_cast<unsigned>(menu->width),
                      static_cast<unsigned>(menu->height));
  }
  menu->win_x = menu->x;
  menu->win_y = menu->y;
  menu->win_width = menu->width;
  menu->win_height = menu->height;
}

}  // namespace

// ----- placement -----

// Reads events until the menu window is exposed; all others keep their
// turn in the queues, input included: the run takes posted input in order
// before it reads X again, so a click that arrives while the menu opens is
// neither lost nor taken out of turn.
void xf_menu_wait_expose(XfSystem& xs, Window window, uint32_t timeout_ms) {
  XfEventSource& src = xs.events;
  uint32_t start_ms = xfQueryMilliseconds(xs);
  while (xfQueryMilliseconds(xs) - start_ms < timeout_ms) {
    if (src.pending(src.ctx) <= 0) {
      src.wait(src.ctx, 20);
      continue;
    }
    XEvent ev;
    src.next(src.ctx, &ev);
    if (ev.type == Expose && ev.xexpose.window == window) return;
    xf_queue_event(xs, &ev);
  }
}

bool xf_menu_take_posted(XfSystem& xs, XfMessage* out) {
  XfMenuTrack& t = T(xs);
  if (t.depth == 0) return false;
  *out = t.stack[--t.depth];
  return true;
}

XfMenuPlace xf_menu_place(int32_t x, int32_t y, int32_t width, int32_t height, int32_t screen_width,
                          int32_t screen_height, const XfMenuItem* from, bool from_bar) {
  if (x + width > screen_width) x = (from && !from_bar) ? from->left - (width - 5) : screen_width - width;
  if (y + height > screen_height) y = (from && from_bar) ? from->top - height : screen_height - height;
  // Last, so that a menu larger than the screen keeps its top-left corner on it.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  return {x, y};
}

void xfShowMenuWindow(XfSystem& xs, XfMenu* menu, int32_t x, int32_t y, XfMenuItem* from) {
  if (!menu) return;
  bool from_bar = from && from->menu && from->menu->type == kMenuBar && from->menu->own_window;
  if (from) {
    x = from_bar ? from->left : from->right - 5;
    y = from_bar ? from->bottom : from->top + 5;
  }
  xfLayoutPopupMenu(menu, x, y, false);
  int32_t sw = 0, sh = 0;
  screen_size(xs, &sw, &sh);
  XfMenuPlace p = xf_menu_place(x, y, menu->width, menu->height, sw, sh, from, from_bar);
  if (p.x != menu->x || p.y != menu->y) xfLayoutPopupMenu(menu, p.x, p.y, true);
  menu->state = kMenuShown;
  Display* d = xs.conn.display;
  if (!d) return;
  save_screen(xs, menu);
  place_window(xs, menu);
  XRaiseWindow(d, menu->xwin);
  XMapWindow(d, menu->xwin);
  XFlush(d);
  xf_menu_wait_expose(xs, menu->xwin, kExposeWaitMs);
  xfPaintPopupMenu(xs, menu);
  XFlush(d);
}

void xfHideMenuWindow(XfSystem& xs, XfMenu* menu, XfMenu*) {
  if (!menu) return;
  menu->state = kMenuHidden;
  Display* d = xs.conn.display;
  if (!d || !menu->xwin) return;
  XUnmapWindow(d, menu->xwin);
  // The saved pixels hold whatever lay under the menu, a parent menu's
  // own pixels included, so they go back whole.
  if (menu->save_under)
    XCopyArea(d, menu->save_under, root_window(xs), copy_gc(xs), 0, 0, static_cast<unsigned>(menu->width),
              static_cast<unsigned>(menu->height), menu->x, menu->y);
  XFlush(d);
}

// ----- the decisions -----

XfMenuItem* xf_menu_step(XfMenu* menu, XfMenuItem* from, int32_t direction) {
  if (!menu || menu->count == 0) return nullptr;
  int32_t n = menu->count;
  int32_t at = xfMenuItemPos(menu, from);
  if (at < 0) at = direction > 0 ? n - 1 : 0;
  for (int32_t k = 1; k <= n; ++k) {
    int32_t i = ((at + direction * k) % n + n) % n;
    if (xfMenuItemSelectable(menu->items[i])) return menu->items[i];
  }
  return nullptr;
}

XfMenuItem* xf_menu_first_selectable(XfMenu* menu) {
  if (!menu) return nullptr;
  // A grayed item cannot be chosen, so a menu opens on the first one that
  // can; the arrows still reach the grayed ones.
  XfMenuItem* first = nullptr;
  for (int32_t i = 0; i < menu->count; ++i) {
    XfMenuItem* it = menu->items[i];
    if (!xfMenuItemSelectable(it)) continue;
    if (!it->disabled) return it;
    if (!first) first = it;
  }
  return first;
}

XfMenuItem* xf_menu_mnemonic_item(XfMenu* menu, char c) {
  if (!menu || !c) return nullptr;
  int u = std::toupper(static_cast<unsigned char>(c));
  for (int32_t i = 0; i < menu->count; ++i) {
    XfMenuItem* it = menu->items[i];
    if (xfMenuItemSelectable(it) && it->mnemonic && it->mnemonic_upper == u) return it;
  }
  return nullptr;
}

XfMenuItem* xf_menu_bar_highlight(XfSystem& xs, XfMenu* bar) {
  XfMenuRun* r = T(xs).run;
  if (!r || !r->bar || r->root != bar || r->levels.empty()) return nullptr;
  return r->levels[0].item;
}

// ----- tracking -----

bool xfMenuTracking(XfSystem& xs) { return T(xs).tracking; }

void xfTrackMenu(XfMenu* menu, char mode, XfWindow* exclusion, int32_t x, int32_t y, int32_t dx, int32_t dy,
                 int32_t click_time, uint32_t repeat_id, XfWindow* owner, uint32_t opened_by_release) {
  XfSystem& xs = xf_of(exclusion);
  if (!menu || T(xs).tracking) return;
  XfMenuRun r(xs);
  r.root = menu;
  r.owner = command_target(owner ? owner : menu->owner);
  r.motion = mode == kTrackFollow;
  r.click_time = click_time;
  r.repeat_id = repeat_id;
  r.last_release = opened_by_release;
  if (exclusion) {
    r.exclusion = exclusion;
    int32_t ex = 0, ey = 0;
    if (xs.conn.display) xfWindowRootOrigin(exclusion, &ex, &ey);
    r.ex_left = ex;
    r.ex_top = ey;
    r.ex_right = ex + exclusion->width;
    r.ex_bottom = ey + exclusion->height;
    xfLayoutPopupMenu(menu, ex + dx, r.ex_bottom + dy, false);
    int32_t sw = 0, sh = 0;
    screen_size(xs, &sw, &sh);
    x = ex + dx;
    y = r.ex_bottom + dy;
    if (y + menu->height > sh) y = ey - menu->height;
  }
  if (start(xs, r)) {
    xfShowMenuWindow(xs, menu, x, y, nullptr);
    r.levels.push_back(XfMenuLevel{menu, nullptr, false});
    if (mode == kTrackClick) highlight(r, 0, xf_menu_first_selectable(menu));
    loop(r);
  }
  finish(xs, r);
}

void xfTrackMenuBar(XfMenu* bar, XfMenuItem* item, bool by_key) {
  if (!bar || T(*bar->sys).tracking) return;
  XfSystem& xs = *bar->sys;
  XfMenuRun r(xs);
  r.root = bar;
  r.bar = true;
  r.owner = command_target(bar->owner);
  r.motion = !by_key;
  // The keys of a run no recorded key opened are the chosen command's own.
  if (!by_key) app_menu_key_taken(xs, 0, 0, true);
  xfUpdateMenuBar(bar);
  if (start(xs, r)) {
    r.levels.push_back(XfMenuLevel{bar, nullptr, false});
    if (item && item->menu == bar) {
      click(r, item);
      if (!r.levels[0].item) highlight(r, 0, item);
    } else {
      highlight(r, 0, xf_menu_first_selectable(bar));
    }
    loop(r);
  }
  finish(xs, r);
}

void xfOpenMenuBar(XfMenu* bar, XfMenuItem* item, bool by_key) {
  if (!bar || bar->state != kMenuShown) return;
  xfMenuOpenItem(bar, item, by_key);
}

namespace {

// The bar opened by a key, which goes into a recording ahead of the keys
// typed in the menus.
void open_bar_by_key(XfMenu* bar, XfMenuItem* item, intptr_t key) {
  if (bar->state != kMenuShown || T(*bar->sys).tracking) return;
  app_menu_key_taken(*bar->sys, key, 0, true);
  xfOpenMenuBar(bar, item, true);
}

}  // namespace

intptr_t xfMenuKeyHook(XfWindow* frame, intptr_t mp1, bool alt_up) {
  XfSystem& xs = xf_of(frame);
  XfWindow* barw = frame && frame->kind == XFTYPE_STDFRAME ? frame->k.frame.menubar : nullptr;
  XfMenu* bar = xfMenuOfBar(barw);
  if (!bar) return 0;
  unsigned long keysym = xf_key_keysym(mp1);
  XfMenuTrack& t = T(xs);
  if (alt_up) {
    // Alt released as part of a chord (Ctrl or Shift still held, as in the
    // break keys) is no request for the bar.
    bool other = t.other_key || (xf_key_state(mp1) & (ShiftMask | ControlMask)) != 0;
    t.other_key = false;
    if (other) return 0;
    open_bar_by_key(bar, nullptr, xf_key_mp1(XK_F10, 0));  // recorded as the key that does the same
    return 1;
  }
  if (keysym == XK_Alt_L || keysym == XK_Alt_R || keysym == XK_Meta_L || keysym == XK_Meta_R) {
    t.other_key = false;  // Alt went down afresh
    return 0;
  }
  if (keysym == XK_F10) {
    open_bar_by_key(bar, nullptr, mp1);
    return 1;
  }
  // The key's own modifiers, not the keyboard's now: keys typed ahead are
  // read after Alt has gone up or down again.
  if (xf_key_state(mp1) & xfAltMask(xs)) {
    t.other_key = true;
    if (keysym < 0x100 && std::isalnum(static_cast<int>(keysym))) {
      if (XfMenuItem* it = xf_menu_mnemonic_item(bar, static_cast<char>(keysym))) {
        open_bar_by_key(bar, it, mp1);
        return 1;
      }
    }
  }
  return 0;
}
