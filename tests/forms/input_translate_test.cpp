// Window messages to the editor's events: keys with the raw keypad codes,
// queued repeats, the menu bar's keys, Alt releases, mouse clicks on the
// message's own state and time, scroll bars and timers, and the macro
// runtime's wait and test for the next event.
#include <gtest/gtest.h>
#include <memory>

#include <random>
#include <string>
#include <vector>

#include "forms/bi_objects.h"
#include "forms/forms_state.h"
#include "forms/input_translate.h"
#include "forms/native.h"
#include "forms/objects.h"
#include "forms/options.h"
#include "forms/prop_table.h"
#include "forms/routing.h"
#include "forms/timers.h"
#include "macro/key_input.h"
#include "macro/names.h"
#include "tests/forms/forms_state_scope.h"
#include "tests/macro/key_fixture.h"
#include "tests/support/headless/refresh_fakes.h"
#include "tests/winsys/xf_state_scope.h"
#include "text/text_state.h"
#include "winsys/break_key.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/timers.h"
#include "winsys/winquery.h"
#include "winsys/x_event_codes.h"
#include "winsys/xfsys.h"
#include "winsys/xwindows.h"

// Xlib last: its macros (None, Status) stay out of the headers above.
#include "macro/interpreter.h"
#include "winsys/xlib.h"

#include <X11/keysym.h>

namespace {

using namespace keytest;

// ----- an X side with nothing pending; waits that would hang end the test -----

int waits = 0;
// The fake event source's pending hook always answers zero, so nothing arrives from the X side.
// Every message a case sees is one it posted or one count_wait posts.
int no_pending(void*) { return 0; }
// Serves as both event-fetch hooks of the source. It fills nothing in, which matches a source that
// never reports anything pending.
void no_event(void*, XEvent*) {}
// Called on each wait, with ctx being the system state handed to the source in SetUp. The count is
// reset only in SetUp, so a case gets one Escape, on the fiftieth wait, and none after.
void count_wait(void* ctx, uint32_t) {
  // A wait with nothing queued would block forever: hand it an Escape.
  if (++waits == 50) xfPostMsg(static_cast<XfSystem*>(ctx)->main_window, ZWM_CHAR, xf_key_mp1(XK_Escape, 0), 9);
}
// Every key event resolves to NoSymbol here. The keys under test instead arrive already coded in
// the message's first parameter through xf_key_mp1.
unsigned long no_keysym(void*, XKeyEvent*) { return NoSymbol; }
// The fake clock's reading in milliseconds. SetUp puts it back to 1000 for each case. Click times
// come from the messages themselves, so this reading is not what the click tests use.
uint32_t clock_ms = 1000;
// Ignores its context and returns the shared reading.
uint32_t fake_clock(void*) { return clock_ms; }

// A window whose procedure takes the pointer capture away (as a dialog
// would) when it gets message 0x4001.
intptr_t stealing_proc(XfWindow* w, uint32_t n, intptr_t, intptr_t) {
  // Every other message number falls through to return 0 with nothing done.
  if (n == 0x4001) {
    // Asks the window's own system which window holds the capture, whichever window that is, and
    // releases it. With no holder nothing happens.
    if (XfWindow* c = xfQueryCapture(xf_of(w))) xfReleaseCapture(c);
  }
  return 0;
}

// Derived by counting nine past kEvF1, so the function-key codes are taken to run on from F1 one
// by one.
constexpr EventCode kF10 = kEvF1 + 9;
// The Alt character base plus the letter's byte.
constexpr EventCode kAltX = kEvAltChar + 'x';

// Key-input runtime plus the forms layer, on a fresh window system whose clock and event source
// are the fakes above. Two windows, a and b, stand in for the editor's windows, and a small module
// supplies the menu command and the key tables.
class InputTranslate : public KeyTest {
 protected:
  void SetUp() override {
    KeyTest::SetUp();
    // The fresh system has to exist before the clock and event source are installed on its state.
    // It is held by pointer so that TearDown can destroy it at a chosen point.
    sys_ = std::make_unique<winsystest::FreshXfSystem>();
    // Both globals are shared by every case and would otherwise carry over from the previous one.
    waits = 0;
    clock_ms = 1000;
    xf_set_clock(sys_->state(), XfClock{fake_clock, nullptr});
    // The last member, the context, is the system state itself, which count_wait casts back to
    // reach main_window.
    xf_set_event_source(sys_->state(),
                        XfEventSource{no_pending, no_event, no_event, count_wait, no_keysym, &sys_->state()});
    // Sets up the forms layer in the same order as FormsTest: opcodes, then the options' copies,
    // then objects on a 1024 by 768 screen. Each step is asserted, so a failure stops the case
    // before boot.
    ASSERT_TRUE(forms_register_opcodes(interp_.dispatch));
    editor_options_apply(interp_);
    ASSERT_EQ(objects_init(forms_of(interp_), ts(), 1024, 768), 0);
    Mod mod;
    // Counts the runs of the menu activation command, as read by menu_activations.
    mod.global("menus");
    mod.command("noop");
    mod.op("return");
    // The command the menu bar's activation runs. Each run adds one to $menus, and each activation
    // also shows in the refresh fake's screen count.
    mod.command("-on-activate-menu");
    mod.op("incr", {"$menus"});
    mod.op("return");
    // Binds both menu keys, so an object with this table keeps F10 and Alt+x as its own events.
    mod.table("menukeys", {{index_of(kF10), "noop"}, {index_of(kAltX), "noop"}});
    // Binds only F1, so F10 and Alt letters are unbound for an object with this table.
    mod.table("other", {{index_of(kEvF1), "noop"}});
    // F10 is bound to the name of another table, which makes it a prefix key whose next key is
    // looked up in f10:keys.
    mod.table("prefixed", {{index_of(kF10), "f10:keys"}});
    mod.table("f10:keys", {{index_of(kEvF1), "noop"}});
    mod.table("default-keys", {});
    boot(mod);
    refreshfake::install();
    // Both windows are made after boot and the refresh fake. Window a is also the main window, so
    // the Escape from count_wait and the default of key() both go to it.
    a = make_window();
    b = make_window();
    sys_->state().main_window = a;
  }
  void TearDown() override {
    // The break state lives in the system state, so it is cleared while that state still exists.
    evt_clear_break(sys_->state());
    // From here on the window pointers a and b dangle. The objects are shut down only after the
    // system is gone.
    sys_.reset();  // the case's windows go here
    objects_shutdown(forms_of(interp_), ts());
    KeyTest::TearDown();
  }
  static XfWindow* make_window() {
    // A 50 by 40 child with no parent. The last argument is passed through as given.
    XfWindow* w = xfCreateChildWindow(nullptr, 0, 0, 50, 40, 0, 'u');
    // Every window the fixture makes can lose the capture to a posted 0x4001.
    w->proc = stealing_proc;
    return w;
  }
  // The object whose window is `a` (none: null), which is also the active
  // editor window.
  void aim_at(WindowObject* obj) {
    // Object ids start at 1. Every object that already claims window a is unhooked first, so at
    // most one object is on a afterwards.
    for (int32_t id = 1; id < window_table_count(ts()); ++id)
      if (WindowObject* o = object_record(ts(), id); o && form_object(o).client_window == a)
        form_object(o).client_window = nullptr;
    // A null object leaves window a with no object and no active editor.
    if (obj) form_object(obj).client_window = a;
    fakes.active_editor = obj;
  }
  // Times "-on-activate-menu" ran.
  int menu_activations() { return std::stoi(global("menus")); }
  // The parameter ts shadows the fixture's ts(). A form is made with a command control in it whose
  // menu is on. With a null name no event table is set at all.
  WindowObject* object_with(TextState& ts, const char* table_name) {
    WindowObject* f = window_new_child(forms_of(interp_), ts, nullptr);
    obj_set_type(f, kObjForm);
    WindowObject* c = window_new_child(forms_of(interp_), ts, f);
    obj_set_type(c, kObjCommand);
    form_object(c).menu = 1;
    if (table_name)
      prop_set_field(form_object(c).props, Prop::EventTable, name_find(interp_, table_name, NF_EVENT_TABLE));
    return c;
  }
  // The keysym and modifier state are packed into the first parameter, and the keycode (38 by
  // default) is the second. Defaults: window a, no menu offer, and the window procedure as reader.
  int key(unsigned long keysym, uint32_t state, XfWindow* w = nullptr, int menu_mode = kMenuNever,
          int reader = kReaderWindowProc, unsigned keycode = 38) {
    // Translates at once without posting, so only the messages already queued can be merged with
    // this one.
    return app_translate_input(interp_, w ? w : a, ZWM_CHAR, xf_key_mp1(keysym, state), keycode, menu_mode, reader);
  }
  // The first parameter carries the position and the modifier state. The second carries a point
  // 100 pixels further on each axis, together with the time, which is what the click tests count
  // on.
  int mouse(uint32_t message, int x, int y, uint32_t state, uint32_t time, int reader = kReaderWindowProc) {
    return app_translate_input(interp_, a, message, xf_mouse_mp1(x, y, state), xf_mouse_mp2(x + 100, y + 100, time),
                               kMenuNever, reader);
  }
  // Queues the key instead of translating it, so it waits for a repeat merge, a test or a wait to
  // read it.
  static void post_key(XfWindow* w, unsigned long keysym, uint32_t state) {
    xfPostMsg(w, ZWM_CHAR, xf_key_mp1(keysym, state), 38);
  }
  // Walks the posted queue from its head to null.
  int queued() {
    int n = 0;
    for (XfQueueNode* q = xf_posted_queue(sys_->state())->head; q; q = q->next) ++n;
    return n;
  }
  EventCode last() { return evt_last_event(sys_->state()).event; }

  // As a member it is built before SetUp and put back after TearDown, so the whole case runs on a
  // fresh forms state.
  formstest::FreshFormsState forms_;
  XfWindow* a = nullptr;
  XfWindow* b = nullptr;
  std::unique_ptr<winsystest::FreshXfSystem> sys_;
};

// The keys the window layer codes, as the dispatcher receives them: named
// keypad and Shift+navigation keys arrive as their raw two-byte codes.
TEST_F(InputTranslate, KeysReachTheDispatcherWithRawKeypadCodes) {
  struct Case {
    const char* what;
    unsigned long keysym;
    uint32_t state;
    EventCode event;
  };
  const Case cases[] = {
      {"Ctrl+Shift+A", 'A', ShiftMask | ControlMask, 529},
      {"Ctrl+A", 'a', ControlMask, 1},
      {"Return", XK_Return, 0, 389},
      {"Shift+Left is raw, not 455", XK_Left, ShiftMask, 0x4B34},
      {"Shift+KP_7 is Shift+HOME, raw", XK_KP_7, ShiftMask, 0x4737},
      {"KP_Multiply", XK_KP_Multiply, 0, 0x372A},
      {"KP_Divide", XK_KP_Divide, 0, 0xE02F},
      {"KP_7 with NumLock is '7'", XK_KP_7, Mod2Mask, '7'},
      {"Ctrl+Alt+Return is no raw key", XK_Return, ControlMask | Mod1Mask, 465},
      {"AltGr+q is '@'", '@', Mod5Mask, '@'},
      {"F3", XK_F3, 0, 471},
  };
  // The dispatcher's last event is cleared before each key, so a value left by the previous case
  // cannot pass the check.
  for (const Case& c : cases) {
    key_input_.dispatch.last_event = 0;
    ASSERT_EQ(key(c.keysym, c.state), kInputEvent) << c.what;
    EXPECT_EQ(last(), c.event) << c.what;
    EXPECT_EQ(key_input_.dispatch.last_event, c.event) << c.what;
    // Nothing is queued, so each key stands alone with a repeat count of 1.
    EXPECT_EQ(key_input_.dispatch.repeat_count, 1) << c.what;
    EXPECT_EQ(event_pair_lookup(last(), 0), event_pair_lookup(c.event, 0)) << c.what;
  }
  // A lone modifier and a keysym outside the coded set both give no event.
  EXPECT_EQ(key(XK_Shift_L, ShiftMask), kInputNone);
  EXPECT_EQ(key(0x1008FF15 /* XF86Copy */, 0), kInputNone);
}

TEST_F(InputTranslate, IdenticalQueuedKeysBecomeOneEventWithARepeatCount) {
  // Four identical keys are queued behind the one being translated, followed by a different key.
  for (int i = 0; i < 4; ++i) post_key(a, 'x', 0);
  post_key(a, 'y', 0);
  ASSERT_EQ(key('x', 0), kInputEvent);
  EXPECT_EQ(last(), static_cast<EventCode>('x'));
  // Four queued keys plus the translated one give a count of 5 in both the system's record and the
  // dispatcher's.
  EXPECT_EQ(evt_last_event(sys_->state()).repeat_count, 5u);
  EXPECT_EQ(key_input_.dispatch.repeat_count, 5);
  EXPECT_EQ(queued(), 1) << "the run stops at the next other key";
}

TEST_F(InputTranslate, RepeatsNeverSwallowOtherKeys) {
  struct Case {
    const char* what;
    uint32_t queued_state;
    bool other_window;
    int reader;
    uint32_t repeat;
  };
  const Case cases[] = {
      {"Ctrl+S then typed s", 0, false, kReaderWindowProc, 1},
      {"the same key for another window", ControlMask, true, kReaderWindowProc, 1},
      {"the macro reader never merges", ControlMask, false, kReaderMacro, 1},
      {"the same key, same window", ControlMask, false, kReaderWindowProc, 4},
  };
  for (const Case& c : cases) {
    // Each case queues three 's' keys, with the case's modifier state, to window b when
    // other_window is set and to a otherwise.
    for (int i = 0; i < 3; ++i) post_key(c.other_window ? b : a, 's', c.queued_state);
    ASSERT_EQ(key('s', ControlMask, a, kMenuNever, c.reader), kInputEvent) << c.what;
    // The translated key is Ctrl+s in every case, so the expected code stays the same whatever the
    // queue holds.
    EXPECT_EQ(last(), 19u) << c.what;
    EXPECT_EQ(evt_last_event(sys_->state()).repeat_count, c.repeat) << c.what;
    // Three queued plus the translated key make four. Only the merged keys leave the queue: a
    // count of 4 leaves none, and a count of 1 leaves all three.
    EXPECT_EQ(queued(), static_cast<int>(4 - c.repeat)) << c.what;
    XfMessage m{};
    // Peeks with the last argument set until nothing comes back, which empties the queue before
    // the next case.
    while (xfPeekMsg(&m, nullptr, 0, 0, 1)) {
    }
  }
}

TEST_F(InputTranslate, F10AndAltLettersGoToTheMenuBarUnlessBound) {
  struct Case {
    const char* what;
    const char* table;  // nullptr: no object at all
    bool object;
    unsigned long keysym;
    uint32_t state;
    int menu_mode;
    int result;
    int activations;
  };
  const Case cases[] = {
      {"F10, no object", nullptr, false, XK_F10, 0, kMenuOwnObject, kInputDefault, 1},
      {"F10, unbound", "other", true, XK_F10, 0, kMenuOwnObject, kInputDefault, 1},
      {"F10, bound", "menukeys", true, XK_F10, 0, kMenuOwnObject, kInputEvent, 0},
      {"F10, active editor unbound", "other", true, XK_F10, 0, kMenuActiveEditor, kInputDefault, 1},
      {"F10, menu never offered", "other", true, XK_F10, 0, kMenuNever, kInputEvent, 0},
      {"Alt+x, unbound", "other", true, 'x', Mod1Mask, kMenuOwnObject, kInputDefault, 0},
      {"Alt+x, bound", "menukeys", true, 'x', Mod1Mask, kMenuOwnObject, kInputEvent, 0},
      {"Alt+X, unbound", "other", true, 'X', Mod1Mask | ShiftMask, kMenuOwnObject, kInputDefault, 0},
      {"Alt+1 is no mnemonic", "other", true, '1', Mod1Mask, kMenuOwnObject, kInputEvent, 0},
      {"F1 is no menu key", "other", true, XK_F1, 0, kMenuOwnObject, kInputEvent, 0},
  };
  // A running total, since $menus is never reset between cases.
  int activations = 0;
  for (const Case& c : cases) {
    // Each case builds a new form and control. Earlier ones stay alive, but aim_at unhooks them
    // from window a.
    aim_at(c.object ? object_with(ts(), c.table) : nullptr);
    // Taken before the key, so the difference counts only this case's screens, one for each menu
    // activation.
    const int screens = refreshfake::refresh.screens;
    EXPECT_EQ(key(c.keysym, c.state, a, c.menu_mode), c.result) << c.what;
    activations += c.activations;
    EXPECT_EQ(menu_activations(), activations) << c.what;
    EXPECT_EQ(refreshfake::refresh.screens - screens, c.activations) << c.what << ": the screen follows the menus";
    // Every key in the table, whatever its result, leaves the other-key flag set.
    EXPECT_TRUE(key_input_.input.other_key) << c.what;
  }
}

TEST_F(InputTranslate, AControlWithoutAMenuKeepsEveryKey) {
  WindowObject* c = object_with(ts(), "other");
  // Clearing the menu is enough for the lookup below to answer zero, the same answer a bound key
  // gets, even though "other" leaves F10 unbound.
  form_object(c).menu = 0;
  EXPECT_EQ(obj_menu_key_binding(forms_of(interp_), key_input_, kF10, c), 0);
  aim_at(c);
  EXPECT_EQ(key(XK_F10, 0, a, kMenuOwnObject), kInputEvent);
  EXPECT_EQ(menu_activations(), 0);
  // An MDI child is asked even without a menu.
  WindowObject* child = window_new_child(forms_of(interp_), ts(), nullptr);
  obj_set_type(child, kObjForm);
  form_object(child).parent = obj_frame_object(forms_of(interp_));  // an MDI child form
  prop_set_field(form_object(child).props, Prop::EventTable, name_find(interp_, "other", NF_EVENT_TABLE));
  // For the MDI child, a table without F10 gives a nonzero answer, which means the menu bar would
  // take the key. The table that binds F10 gives zero.
  EXPECT_NE(obj_menu_key_binding(forms_of(interp_), key_input_, kF10, child), 0);
  prop_set_field(form_object(child).props, Prop::EventTable, name_find(interp_, "menukeys", NF_EVENT_TABLE));
  EXPECT_EQ(obj_menu_key_binding(forms_of(interp_), key_input_, kF10, child), 0);
  // The child's parent is put back to null before the case ends.
  form_object(child).parent = nullptr;
}

// The menu bar's question runs nothing: the current and previous command
// stay as the last key left them (the "previous command" of the next key is
// not the one the question found), and a prefix key claims the key without
// reading the key after it, which the dispatch reads when the prefix runs.
TEST_F(InputTranslate, TheMenuQuestionLeavesTheCurrentCommandAndTheQueue) {
  WindowObject* c = object_with(ts(), "menukeys");
  KeyDispatchState& cur = key_input_.tables.current;
  // Each field gets a distinct value, so a swap or reset by the lookup shows in the comparisons
  // below.
  cur.command = cur.binding = 11;
  cur.prev_command = cur.prev_binding = 12;
  cur.key_table = 13;
  cur.wflags = 14;
  const KeyDispatchState before = cur;
  EXPECT_EQ(obj_menu_key_binding(forms_of(interp_), key_input_, kF10, c), 0);
  EXPECT_EQ(cur.command, before.command);
  EXPECT_EQ(cur.binding, before.binding);
  EXPECT_EQ(cur.prev_command, before.prev_command);
  EXPECT_EQ(cur.key_table, before.key_table);
  EXPECT_EQ(cur.wflags, before.wflags);

  WindowObject* p = object_with(ts(), "prefixed");
  // A key queued to window a shows whether the prefix lookup reads ahead.
  post_key(a, 'q', 0);
  EXPECT_EQ(obj_menu_key_binding(forms_of(interp_), key_input_, kF10, p), 0) << "a prefix key is a binding";
  EXPECT_EQ(queued(), 1) << "the key after the prefix waits for the dispatch";
  EXPECT_FALSE(key_input_.tables.no_prefix_wait);
  EXPECT_EQ(cur.command, before.command);
}

TEST_F(InputTranslate, TheMenuLookupLeavesTheDispatcherAsItWas) {
  WindowObject* c = object_with(ts(), "menukeys");
  // Distinct values in every dispatcher field the lookup could overwrite.
  key_input_.dispatch.last_event = 'q';
  key_input_.dispatch.repeat_count = 7;
  key_input_.dispatch.key_arg_count = 2;
  key_input_.dispatch.key_args[1] = 42;
  EXPECT_EQ(obj_menu_key_binding(forms_of(interp_), key_input_, kF10, c), 0);
  EXPECT_EQ(key_input_.dispatch.last_event, static_cast<EventCode>('q'));
  EXPECT_EQ(key_input_.dispatch.repeat_count, 7);
  EXPECT_EQ(key_input_.dispatch.key_arg_count, 2);
  EXPECT_EQ(key_input_.dispatch.key_args[1], 42);
}

TEST_F(InputTranslate, AltReleaseOpensTheMenuOnlyAfterALoneAlt) {
  struct Case {
    const char* what;
    bool key_between;
    bool option;
    int result;
  };
  const Case cases[] = {
      {"lone Alt, option on", false, true, kInputDefault},
      {"lone Alt, option off", false, false, kInputNone},
      {"Alt+x between, option on", true, true, kInputNone},
  };
  for (const Case& c : cases) {
    // Turns only the kOptAltMenu bit on or off, leaving the other flags as they are.
    forms_of(interp_).options.flags =
        c.option ? (forms_of(interp_).options.flags | kOptAltMenu) : (forms_of(interp_).options.flags & ~kOptAltMenu);
    // Pressing Alt gives no event and clears the other-key flag, which the release then consults.
    EXPECT_EQ(key(XK_Alt_L, 0), kInputNone) << c.what;
    EXPECT_FALSE(key_input_.input.other_key) << c.what;
    if (c.key_between) {
      EXPECT_EQ(key('x', Mod1Mask), kInputEvent) << c.what;
    }
    // The release is sent straight in, with keycode 64, menu mode 1 and reader 0. Only a lone Alt
    // with the option on gives the default result.
    EXPECT_EQ(app_translate_input(interp_, a, ZWM_ALTUP, xf_key_mp1(XK_Alt_L, Mod1Mask), 64, 1, 0), c.result) << c.what;
  }
  // Each of these Alt-like keys clears the flag that was set just before it, as Alt_L does.
  for (unsigned long k : {XK_Meta_L, XK_Meta_R, XK_Alt_R, XK_Mode_switch}) {
    app_set_other_key_flag(sys_->state(), true);
    EXPECT_EQ(key(k, 0), kInputNone);
    EXPECT_FALSE(key_input_.input.other_key);
  }
}

// The modifiers and the time of a click are the message's own: the
// keyboard (no server here: nothing held) is never asked.
TEST_F(InputTranslate, ClicksCountOnTheMessagesStateAndTime) {
  // The press at 50000, its release 50 ms later, and two more presses 100 ms apart, each within a
  // pixel, each expect a different code. The Shift press 100 ms later expects yet another.
  EXPECT_EQ(mouse(ZWM_LBUTTONDOWN, 10, 10, 0, 50000), kInputEvent);
  EXPECT_EQ(last(), 594u);
  EXPECT_EQ(key_input_.dispatch.last_event, 594u);
  EXPECT_EQ(mouse(ZWM_LBUTTONUP, 10, 10, 0, 50050), kInputEvent);
  EXPECT_EQ(last(), 603u);
  EXPECT_EQ(mouse(ZWM_LBUTTONDOWN, 11, 10, 0, 50100), kInputEvent);
  EXPECT_EQ(last(), 597u);
  EXPECT_EQ(mouse(ZWM_LBUTTONDOWN, 11, 11, 0, 50200), kInputEvent);
  EXPECT_EQ(last(), 600u);
  EXPECT_EQ(mouse(ZWM_LBUTTONDOWN, 11, 11, ShiftMask, 50300), kInputEvent);
  EXPECT_EQ(last(), 607u);
  EXPECT_EQ(mouse(ZWM_RBUTTONDOWN, 11, 11, ControlMask, 60000), kInputEvent);
  EXPECT_EQ(last(), 626u);
  EXPECT_EQ(mouse(ZWM_MBUTTONDOWN, 11, 11, Mod1Mask, 70000), kInputEvent);
  EXPECT_EQ(last(), 618u);
  EXPECT_EQ(evt_last_event(sys_->state()).repeat_count, 1u);
  EXPECT_EQ(evt_last_event(sys_->state()).scroll_event, 0);
  // Takes the last message's time, 70000, not the fake clock's 1000.
  EXPECT_EQ(key_input_.input.last_input_time, 70000u);
  // A clock that runs backwards never makes a double click.
  EXPECT_EQ(mouse(ZWM_LBUTTONDOWN, 11, 11, 0, 80000), kInputEvent);
  // Earlier than the press before it, so the code is again the one the case's first lone press
  // got.
  EXPECT_EQ(mouse(ZWM_LBUTTONDOWN, 11, 11, 0, 79900), kInputEvent);
  EXPECT_EQ(last(), 594u);
}

TEST_F(InputTranslate, TheMacroReaderCountsReleasesAndMotionOnlyWhenWaitingForThem) {
  XfLastEvent& le = evt_last_event(sys_->state());
  // With this flag off, the macro reader drops motion and releases but still takes presses.
  le.wait_for_button = 0;
  EXPECT_EQ(mouse(ZWM_MOUSEMOVE, 5, 5, 0, 100, kReaderMacro), kInputNone);
  EXPECT_EQ(mouse(ZWM_LBUTTONUP, 5, 5, 0, 100, kReaderMacro), kInputNone);
  EXPECT_EQ(mouse(ZWM_LBUTTONDOWN, 5, 5, 0, 100, kReaderMacro), kInputEvent);
  le.wait_for_button = 1;
  EXPECT_EQ(mouse(ZWM_MOUSEMOVE, 5, 5, 0, 100, kReaderMacro), kInputEvent);
  EXPECT_EQ(last(), 606u);
  // The macro reader leaves the flag set.
  EXPECT_EQ(le.wait_for_button, 1u);
  EXPECT_EQ(mouse(ZWM_MOUSEMOVE, 5, 5, 0, 100, kReaderWindowProc), kInputEvent);
  EXPECT_EQ(le.wait_for_button, 0u) << "a window procedure call clears it";
}

TEST_F(InputTranslate, ScrollBarMessages) {
  struct Case {
    uint32_t message;
    int32_t code;
    int result;
    EventCode event;
    bool value;
  };
  const Case cases[] = {
      {ZWM_VSCROLL, 1, kInputEvent, 644, false},  {ZWM_VSCROLL, 2, kInputEvent, 643, false},
      {ZWM_VSCROLL, 4, kInputEvent, 645, false},  {ZWM_VSCROLL, 8, kInputEvent, 646, false},
      {ZWM_VSCROLL, 16, kInputEvent, 647, true},  {ZWM_VSCROLL, 32, kInputEvent, 648, true},
      {ZWM_VSCROLL, 64, kInputEvent, 659, false}, {ZWM_HSCROLL, 1, kInputEvent, 652, false},
      {ZWM_HSCROLL, 2, kInputEvent, 651, false},  {ZWM_HSCROLL, 4, kInputEvent, 653, false},
      {ZWM_HSCROLL, 8, kInputEvent, 654, false},  {ZWM_HSCROLL, 16, kInputEvent, 655, true},
      {ZWM_HSCROLL, 32, kInputEvent, 656, true},  {ZWM_HSCROLL, 64, kInputEvent, 659, false},
      {ZWM_VSCROLL, 3, kInputDefault, 0, false},  {ZWM_VSCROLL, 128, kInputDefault, 0, false},
      {ZWM_HSCROLL, 0, kInputDefault, 0, false},
  };
  for (const Case& c : cases) {
    // The second parameter packs the value 1234 with the scroll code. Menu mode 1 and reader 0 are
    // passed directly.
    int r = app_translate_input(interp_, a, c.message, 0, xf_pack(1234, c.code), 1, 0);
    EXPECT_EQ(r, c.result) << c.message << " " << c.code;
    // Only the cases that give an event have an event code and a value to check.
    if (r != kInputEvent) continue;
    EXPECT_EQ(last(), c.event);
    EXPECT_EQ(key_input_.dispatch.last_event, c.event);
    EXPECT_EQ(evt_last_event(sys_->state()).scroll_event, 1);
    // Only codes 16 and 32 carry the packed value, on both bars. Code 64 gives the same event on
    // either bar, and codes 0, 3 and 128 fall to the default result.
    EXPECT_EQ(evt_last_event(sys_->state()).has_value, c.value ? 1u : 0u);
    EXPECT_EQ(key_input_.dispatch.key_arg_count, c.value ? 1 : 0);
    if (c.value) {
      EXPECT_EQ(evt_last_event(sys_->state()).event_value, 1234u);
      EXPECT_EQ(key_input_.dispatch.key_args[0], 1234);
    }
  }
}

// The key dispatch's window options are the editor options T (views may
// rest on the top-of-file line it shows) and P (typing resets the pointer).
TEST_F(InputTranslate, TheWindowOptionsFollowTheEditorOptionsTAndP) {
  struct Case {
    uint32_t flags;
    int32_t want;
  };
  // T alone gives 1 and P alone gives 8. The other option bits add nothing, so all four together
  // give 9.
  const Case cases[] = {
      {0, 0}, {kOptTopLine, 1}, {kOptPointer, 8}, {kOptTopLine | kOptPointer | kOptHScroll | kOptAltMenu, 9}};
  for (const Case& c : cases) {
    forms_of(interp_).options.flags = c.flags;
    EXPECT_EQ(evt_window_options(interp_), c.want) << c.flags;
  }
  // The default-built options.
  forms_of(interp_).options = EditorOptions{};
  EXPECT_EQ(evt_window_options(interp_), 1) << "T is on from start-up, P off";
}

TEST_F(InputTranslate, QueuedScrollTwinsAndThumbSkips) {
  // Three line codes of the same kind with the values 5, 6 and 7 are queued, followed by a code 2.
  for (int i = 0; i < 3; ++i) xfPostMsg(a, ZWM_VSCROLL, 0, xf_pack(5 + i, 1));
  xfPostMsg(a, ZWM_VSCROLL, 0, xf_pack(9, 2));
  ASSERT_EQ(app_translate_input(interp_, a, ZWM_VSCROLL, 0, xf_pack(4, 1), 1, 0), kInputEvent);
  EXPECT_EQ(last(), 644u);
  // The translated message and its three queued twins give 4. The code 2 message stays in the
  // queue.
  EXPECT_EQ(evt_last_event(sys_->state()).repeat_count, 4u);
  EXPECT_EQ(queued(), 1) << "a line-up is no twin of a line-down";

  key_input_.input.scroll_skip = 0;
  // A code 16 message with the value 300 sets the skip count to 2. Each take that returns true
  // uses one skip up, until none is left.
  ASSERT_EQ(app_translate_input(interp_, a, ZWM_VSCROLL, 0, xf_pack(300, 16), 1, 0), kInputEvent);
  EXPECT_EQ(key_input_.input.scroll_skip, 2);
  EXPECT_TRUE(app_take_scroll_skip(key_input_));
  EXPECT_TRUE(app_take_scroll_skip(key_input_));
  EXPECT_FALSE(app_take_scroll_skip(key_input_));
}

TEST_F(InputTranslate, TimersFireOnlyInTheTimerWindowOfAWindowProcedure) {
  // Without an owning window on the command line there would be no window for the native timer.
  form_object(obj_command_line(forms_of(interp_))).client_window = a;  // the command line's window owns the timers
  ASSERT_EQ(call("set_timer", {"100"}).rc, ERR_OK);
  ASSERT_EQ(rc(), "0") << "the current timer: native id 1 on the command line";
  ASSERT_TRUE(xf_timer_exists(a, 1));
  // An id that is no timer here falls to the default result.
  EXPECT_EQ(app_translate_input(interp_, a, ZWM_TIMER, 0xF000, 0, 1, 0), kInputDefault);
  // A message on window b, and one read by the macro reader, give no event and leave the timer
  // unfired.
  EXPECT_EQ(app_translate_input(interp_, b, ZWM_TIMER, 1, 0, 1, 0), kInputNone);
  EXPECT_EQ(app_translate_input(interp_, a, ZWM_TIMER, 1, 0, 0, kReaderMacro), kInputNone);
  EXPECT_FALSE(obj_timer_current_fired(forms_of(interp_), false)) << "another window, or the macro reader";
  // The real firing on window a also gives no event; the firing shows only through
  // obj_timer_current_fired.
  EXPECT_EQ(app_translate_input(interp_, a, ZWM_TIMER, 1, 0, 1, 0), kInputNone);
  EXPECT_TRUE(obj_timer_current_fired(forms_of(interp_), true));
  EXPECT_FALSE(xf_timer_exists(a, 1)) << "one shot";
  EXPECT_EQ(app_translate_input(interp_, a, ZWM_TIMER, 1, 0, 1, 0), kInputNone);
  EXPECT_FALSE(obj_timer_current_fired(forms_of(interp_), true)) << "a message of a stopped timer is stale";
  EXPECT_EQ(app_translate_input(interp_, a, ZWM_PAINT, 0, 0, 1, 0), kInputDefault);
  // Timers are freed and the command line unhooked from window a while the system still exists.
  obj_timer_free_all(forms_of(interp_));
  form_object(obj_command_line(forms_of(interp_))).client_window = nullptr;
}

TEST_F(InputTranslate, WaitAndTestReplayAnEvent) {
  XfLastEvent& le = evt_last_event(sys_->state());
  // Two replays of 'r' are pending.
  le.replay_event = 'r';
  le.replay_count = 2;
  EXPECT_EQ(evt_test(interp_), static_cast<EventCode>('r'));
  EXPECT_EQ(le.replay_count, 2) << "a test does not use a replay up";
  EXPECT_EQ(evt_get(interp_), static_cast<EventCode>('r'));
  // Each get uses one replay up, so after two gets the count is zero and the next get reads the
  // queue.
  EXPECT_EQ(evt_get(interp_), static_cast<EventCode>('r'));
  EXPECT_EQ(le.replay_count, 0);
  post_key(a, 'k', 0);
  EXPECT_EQ(evt_get(interp_), static_cast<EventCode>('k'));
}

TEST_F(InputTranslate, AWaitTakesOneKeyAtATimeAndSeesTheBreakKey) {
  post_key(a, 'z', 0);
  post_key(a, 'z', 0);
  // A test reports the first key without removing either.
  EXPECT_EQ(evt_test(interp_), static_cast<EventCode>('z'));
  EXPECT_EQ(queued(), 2) << "a test leaves the key queued";
  EXPECT_EQ(evt_get(interp_), static_cast<EventCode>('z'));
  // A get takes one key at a time; it does not merge the run of identical keys.
  EXPECT_EQ(evt_last_event(sys_->state()).repeat_count, 1u);
  EXPECT_EQ(queued(), 1);
  EXPECT_EQ(evt_get_wait(interp_), static_cast<EventCode>('z'));

  // The break key is posted ahead of 'q', with keycode 127.
  xfPostMsg(a, ZWM_CHAR, xf_key_mp1(XK_Break, 0), 127);
  post_key(a, 'q', 0);
  EXPECT_FALSE(evt_busy(sys_->state()));
  // The wait skips the break key and returns 'q', but the break is recorded both in the system's
  // flag and in evt_break_pressed.
  EXPECT_EQ(evt_get(interp_), static_cast<EventCode>('q'));
  EXPECT_EQ(evt_last_event(sys_->state()).break_flag, 1);
  EXPECT_TRUE(evt_break_pressed());
  EXPECT_FALSE(evt_busy(sys_->state()));

  // Outside a wait the break key flags nothing.
  evt_clear_break(sys_->state());
  // The system's flag is cleared by hand as well, so the check below sees only the direct
  // translation.
  evt_last_event(sys_->state()).break_flag = 0;
  EXPECT_EQ(key(XK_Break, 0), kInputNone);
  EXPECT_FALSE(evt_break_pressed());
}

TEST_F(InputTranslate, ATestDropsMessagesThatGiveNoEventAndKeepsTheClickCount) {
  // Sets up a click count of 1 for the test below to keep.
  mouse(ZWM_LBUTTONDOWN, 3, 4, 0, 1000);
  ASSERT_EQ(evt_click_count(sys_->state()), 1);
  // With this flag off, the motion and release give no event, and the test drops them from the
  // queue.
  evt_last_event(sys_->state()).wait_for_button = 0;
  xfPostMsg(a, ZWM_MOUSEMOVE, xf_mouse_mp1(40, 40, 0), xf_mouse_mp2(0, 0, 1010));
  xfPostMsg(a, ZWM_LBUTTONUP, xf_mouse_mp1(40, 40, 0), xf_mouse_mp2(0, 0, 1020));
  EXPECT_EQ(evt_test(interp_), 0u);
  EXPECT_EQ(queued(), 0);
  EXPECT_EQ(evt_click_count(sys_->state()), 1);

  // A press at another point, 100 ms after the first.
  xfPostMsg(a, ZWM_LBUTTONDOWN, xf_mouse_mp1(30, 30, 0), xf_mouse_mp2(0, 0, 1100));
  EXPECT_EQ(evt_test(interp_), 594u);
  EXPECT_EQ(evt_last_event(sys_->state()).mouse_x, 3) << "a test keeps the last event's position";
  EXPECT_EQ(evt_click_count(sys_->state()), 1);
  // The test reports the press's code but leaves it queued, without taking its position or
  // counting it as a click.
  EXPECT_EQ(queued(), 1);
}

TEST_F(InputTranslate, AWaitEndsWithEscWhenADialogTakesTheCapture) {
  // The window of the fixture's current window is the object used here, made current and given
  // window a.
  WindowObject* cur = window_object(window());  // the current object's window takes the capture during a wait
  window_set_current(ts(), cur, 0);
  form_object(cur).client_window = a;
  // Posted to window b, where stealing_proc releases whatever capture the wait set.
  xfPostMsg(b, 0x4001, 0, 0);
  post_key(a, 'n', 0);
  EXPECT_EQ(evt_get(interp_), kEvEsc);
  EXPECT_EQ(queued(), 1) << "the key stays for whoever has the input now";

  // Without a capture to lose, other messages do not end the wait.
  form_object(cur).client_window = nullptr;
  // The system's record of a held capture is cleared so the second wait starts from none.
  evt_last_event(sys_->state()).capture_held = 0;
  xfPostMsg(b, 0x4001, 0, 0);
  EXPECT_EQ(evt_get(interp_), static_cast<EventCode>('n'));
}

TEST_F(InputTranslate, AWaitHoldsTheCaptureOnlyWhileItRuns) {
  WindowObject* cur = window_object(window());
  window_set_current(ts(), cur, 0);
  form_object(cur).client_window = a;
  post_key(a, 'w', 0);
  EXPECT_EQ(evt_get(interp_), static_cast<EventCode>('w'));
  EXPECT_EQ(xfQueryCapture(sys_->state()), nullptr) << "released after the wait";
  // Window b takes the capture before the wait starts.
  xfSetCapture(b);
  evt_last_event(sys_->state()).capture_held = 0;
  post_key(a, 'w', 0);
  EXPECT_EQ(evt_get(interp_), static_cast<EventCode>('w'));
  EXPECT_EQ(xfQueryCapture(sys_->state()), b) << "a capture held before the wait is left alone";
}

TEST_F(InputTranslate, AWaitOrTestHandedAnInterpreterGivesTheEventToThatOnesKeys) {
  // A second interpreter on the same window system and forms, with key
  // input of its own; the case's interpreter stays the installed one.
  TextState other_text;
  Interp other{other_text};
  // Sharing the layers gives the second interpreter the same window system and forms. Its key
  // input is its own record.
  other.layers = interp_.layers;
  KeyInput other_keys;
  other.keys = &other_keys;
  // Checks that the case's interpreter is still the installed one, so any event reaching the other
  // must come through the interpreter handed in.
  ASSERT_EQ(&interp_current(), &interp_);
  key_input_.dispatch.last_event = 0;

  XfLastEvent& le = evt_last_event(sys_->state());
  le.replay_event = 'r';
  le.replay_count = 1;
  EXPECT_EQ(evt_get(other), static_cast<EventCode>('r'));
  EXPECT_EQ(other_keys.dispatch.last_event, static_cast<EventCode>('r'));
  EXPECT_EQ(key_input_.dispatch.last_event, 0u) << "the installed interpreter's keys are not the ones handed";

  post_key(a, 'k', 0);
  EXPECT_EQ(evt_test(other), static_cast<EventCode>('k'));
  EXPECT_EQ(evt_get_wait(other), static_cast<EventCode>('k'));
  EXPECT_EQ(other_keys.dispatch.last_event, static_cast<EventCode>('k'));
  EXPECT_EQ(key_input_.dispatch.last_event, 0u);
  // The wait removed the key that the test had left queued.
  EXPECT_EQ(queued(), 0);
}

}  // namespace

namespace {

// Any message with any parameters (a hostile client can post them) gives a
// valid answer, and every event is a named code or a raw keypad code.
TEST_F(InputTranslate, ArbitraryParametersGiveOnlyValidEvents) {
  // Seeded from gtest's random seed, which each assertion reports, so a failing run can be
  // repeated with the same seed.
  const unsigned seed = static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed());
  std::mt19937_64 rng(seed);
  // The named messages plus the plain numbers 19 to 28.
  const uint32_t messages[] = {ZWM_CHAR, ZWM_ALTUP, ZWM_VSCROLL, ZWM_HSCROLL, ZWM_TIMER, 19, 20, 21,
                               22,       23,        24,          25,          26,        27, 28};
  for (int i = 0; i < 20000; ++i) {
    const uint32_t message = messages[rng() % (sizeof messages / sizeof messages[0])];
    intptr_t mp1 = static_cast<intptr_t>(rng()), mp2 = static_cast<intptr_t>(rng());
    if (rng() % 2) mp1 &= 0xFFFFFFFF;  // ordinary keysyms too, not only wide ones
    // Half of the char messages carry a keysym from the 0xFF00 block with random modifier bits.
    if (message == ZWM_CHAR && rng() % 2) mp1 = xf_key_mp1(0xFF00 | (rng() & 0xFF), static_cast<uint32_t>(rng()));
    const int r =
        app_translate_input(interp_, a, message, mp1, mp2, static_cast<int>(rng() % 3), static_cast<int>(rng() % 3));
    ASSERT_TRUE(r == kInputNone || r == kInputEvent || r == kInputDefault) << "seed " << seed;
    if (r != kInputEvent) continue;
    const EventCode e = last();
    ASSERT_NE(e, 0u) << "seed " << seed;
    // A code past kEventLast passes only when event_pair_lookup maps it to a different code.
    ASSERT_TRUE(e <= kEventLast || event_pair_lookup(e, 0) != e) << e << " seed " << seed;
    ASSERT_GE(evt_last_event(sys_->state()).repeat_count, 1u) << "seed " << seed;
  }
}

}  // namespace
