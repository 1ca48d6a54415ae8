// The window layer's state, one named record per concern, gathered in one
// XfSystem. Private to winsys: the program makes the record and the layers
// above ask winsys for what they need through winsys/winsys_state.h.
//
// The connection may be absent (display none): then the layer runs its
// logic without talking to X, which is how the tests that need no server
// drive it.
//
// Invariants: every live window record is in the window pool's hash and
// blocks; the focus stack holds at most 256 windows; the drawing,
// clipboard, MDI and menu parts are made on first use and freed with the
// record by the function stored beside each; the record never closes the
// display.
#pragma once

#include "winsys/xlib.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "base/dynarray.h"
#include "winsys/break_key.h"
#include "winsys/classes.h"
#include "winsys/keyboard.h"
#include "winsys/msgqueue.h"
#include "winsys/paint.h"
#include "winsys/resources.h"
#include "winsys/seams.h"
#include "winsys/timers.h"
#include "winsys/window_rec.h"
#include "winsys/winsys_state.h"
#include "winsys/x_event_codes.h"
#include "winsys/xids.h"
#include "winsys/xinit.h"
#include "winsys/xwindows.h"

// The ids the layers above hold are Xlib's own.
static_assert(std::is_same_v<XfXid, XID> && std::is_same_v<XfWindowId, Window> && std::is_same_v<XfPixmap, Pixmap> &&
              std::is_same_v<XfCursor, Cursor> && std::is_same_v<XfAtom, Atom> &&
              std::is_same_v<XfColormap, Colormap> && std::is_same_v<XfKeysym, KeySym>);

struct XfConnection {
  Display* display = nullptr;
  Window root = 0;
  int screen = 0;
  Colormap colormap = 0;
  Visual* visual = nullptr;
  int depth = 0;
  int width = 1024, height = 768;  // screen size in pixels
  int width_mm = 0, height_mm = 0;
};

struct XfAtoms {
  Atom wm_protocols = 0, wm_take_focus = 0, wm_delete_window = 0, motif_wm_hints = 0;
  Atom text = 0, incr = 0, ps_databuffer = 0, tc_selection = 0, tc_command = 0, tc_databuffer = 0;
  Atom clipboard = 0, targets = 0, utf8_string = 0, timestamp = 0, multiple = 0, atom_pair = 0;
  Atom zorvex_idle = 0, zorvex_sync = 0, zorvex_time = 0, compound_text = 0;
  Atom string = 31;  // XA_STRING
  Atom primary = 1;  // XA_PRIMARY
};

struct XfWindowPool {
  std::vector<XfWindow*> blocks;
  int32_t taken_in_block = kWindowBlock;  // a new block on the first allocation
  XfWindow* free_list = nullptr;
  int32_t live = 0;
  XfWindow* hash[kWindowBuckets] = {};
};

// What X initialisation learned about the server, and the switches that the
// start options set.
struct XfServer {
  bool init_done = false;
  int family = 0;
  int platform = 0;
  int visual_class = 0;  // 1 COLOR, 2 GRAY, 3 MONO; 0 not computed
  uint32_t debug_bits = 0;
  int positioning_mode = 4;  // 4: not chosen
  int keypad_translation = -1;
  bool raw_alt_keysyms = false;
  bool save_unders = false;
  bool backing_store = false;
  bool use_take_focus = false;
  uint32_t default_font_size = 120;  // tenths of a point
};

// The values derived from the resource strings.
struct XfResourceValues {
  unsigned long mdi_active = 0, mdi_client = 0, menu = 0, dialog = 0, textbox = 0, textbox2 = 0;
  unsigned long frame_bg = 0;
  long caret = -1;  // -1: the caret inverts
  uint32_t mdi_border = 5;
  uint32_t scrollbar_width = 18;
  uint32_t transfer_size = 262040;
  // The fonts opened from the resources (font records of the font layer).
  void* menu_font = nullptr;
  void* button_font = nullptr;
  void* label_font = nullptr;
  void* mdi_title_font = nullptr;
  void* mdi_icon_font = nullptr;
};

// 64-byte window-word blocks, cut from 4096-byte chunks that are never
// given back; free blocks are linked through their first word.
inline constexpr uint32_t kWordBlock = 64;
inline constexpr uint32_t kWordChunk = 4096;
struct XfWordPool {
  std::vector<uint8_t*> chunks;
  uint32_t taken = kWordChunk;  // bytes cut from the last chunk
  uint8_t* free_list = nullptr;
};

struct XfClasses {
  DynArray<XfClass*> registry{20};
  XfClass builtin[4] = {};
};

struct XfQueues {
  std::vector<XfMessage*> blocks;
  int32_t taken_in_block = kMessageBlock;
  XfMessage* free_list = nullptr;  // linked through the record's first word
  XfMsgQueue posted, paint, timer;
  XfIdleLog idle{};
  bool busy = true;               // something came in since the last idle mark
  uint32_t idle_marks = 0;        // turns the queues ran dry after that
  long sync_token = 0;            // the last token of a "_ZORVEX_SYNC" message
  unsigned long sync_window = 0;  // the X window it came to
  long sync_answered = 0;         // the last token written back
  uint32_t busy_check = 0;        // when take_event last looked in on the wait
};

struct XfTranslate {
  uint32_t last_state = 0;
  uint32_t last_time = 0;
  uint32_t input_time = 0;  // of the last key or button event: the user's own act
  Atom pending_target = 0;
  Atom pending_selection = 1;  // PRIMARY or CLIPBOARD
  uint32_t pending_time = 0;   // the request's own time (0: CurrentTime)
};

// A key or a keyboard map notice that waits in Xlib's queue, as the
// keyboard follows it (XfKeyboard::ahead).
struct XfKeyAhead {
  int type = 0;  // KeyPress, KeyRelease or MappingNotify; 0 none
  unsigned long serial = 0, time = 0;
  unsigned keycode = 0;        // a notice's first keycode
  unsigned state = 0;          // a key's modifiers
  int request = 0, count = 0;  // a notice's
  KeySym keysym = 0;           // a key's, read with the map of its time
};

struct XfKeyboard {
  // The keyboard map the keys are read with: XKB's client map, which the
  // editor keeps itself and changes in the order of the events only (Xlib
  // reads its own afresh for any key once it has read a notice off the
  // connection, also for the keys that came before the notice). nullptr
  // without XKB: then Xlib reads them.
  struct _XkbDesc* map = nullptr;
  // While the editor is busy, the break probe applies each map notice as
  // it reads it off the connection (the map is then still the one the
  // notice announced); the keys before it keep their keysym read with the
  // map before. These keys and notices, in the order of Xlib's queue, until
  // the editor takes them; `taken` is the one just taken, until it is read.
  std::deque<XfKeyAhead> ahead;
  XfKeyAhead taken;
  // The last requests for the map: the server answers them with the map
  // as it has it then, so a notice it sent before it took the request (a
  // lower serial; a change reaches the editor as several equal notices, one
  // per keyboard device) is in the answer, for the keycodes asked about.
  struct {
    unsigned long serial = 0;  // for keysyms, of keycodes first..last
    int first = 0, last = -1;
    unsigned long modifiers = 0;  // for the types' modifier masks
  } fetched;
  uint32_t alt_mask = 0;  // 0: not computed yet
  XfKeymapTable table{};
  bool sim_numlock = false;
  // Keycodes of the keysyms the key-down tests ask about, looked up once
  // (0 unknown, -1 none).
  int codes[16] = {};
  XModifierKeymap* modmap = nullptr;
  // The editor's window in the keymap's mark on the root window (0 when
  // it has none, or has left it): the rewrite is put back by the last
  // editor on the display to end.
  unsigned long mark_window = 0;
  // The last delivered key press the break probe reported (each press
  // stops a loop once): presses behind it in the queue are new.
  struct {
    unsigned long serial = 0, time = 0;
    unsigned keycode = 0;
  } break_press;
  // The live keyboard's facts the event codes read, fetched once per
  // keyboard map; the mapping is Xlib's, freed with the record.
  struct Live {
    bool fetched = false;
    unsigned f1 = 0, f2 = 0;
    KeySym* mapping = nullptr;
    int min = 0, max = 0, per = 0;
  } live;
};

// The X input method and its one input context (winsys/input_method.h).
struct XfInputMethod {
  XIM im = nullptr;
  XIC ic = nullptr;
  Window window = 0;  // the context's client and focus window
};

struct XfFocus {
  XfWindow* active_frame = nullptr;
  XfWindow* focus = nullptr;
  XfWindow* under_pointer = nullptr;
  XfWindow* pointer_window = nullptr;
  XfWindow* last_focus_frame = nullptr;
  DynArray<XfWindow*> top_frames{20};
  XfWindow* stack[256] = {};
  int32_t depth = 0;
  bool app_active = false;
  XfWindow* app_frame = nullptr;
  long poll_last_color = -1;
  int32_t poll_repeat = 0;
  XfWindow* polled_frame = nullptr;
  bool sample_once = true;
  bool release_at_exit = false;
};

struct XfQueryState {
  XfWindow* capture = nullptr;
  Cursor pointer = 0;  // the current pointer
  void (*pick_hook)(void* arg, XfWindow* window) = nullptr;
  void* pick_arg = nullptr;
  XfWindow* pick_frame = nullptr;
  DynArray<Pixmap> pixmaps{256};
  DynArray<Cursor> cursors{256};
  Cursor slots[20] = {};        // system pointers by id
  Cursor resource_pointer = 0;  // resource pointer 36
};

struct XfCaretShared {
  GC gc = nullptr;
  Pixmap half_tone = 0;  // the stipple of a shape-2 caret: every other pixel
  bool suspended = false;
  uint32_t draws = 0;  // caret draws and erases (for tests)
};

// The peer list, in the order ids came, with a set beside it so that
// adding an id costs the same however long the list is. Bounded
// (kPeerListMax): another client cannot make it grow.
struct XfPeer {
  DynArray<uint32_t> list{20};
  std::unordered_set<uint32_t> listed;
  bool own_selection = false;
};

// Caches of one display's server-side things, each made on first use and
// remade when the record's display is another.
struct XfDisplayCaches {
  Display* copy_gc_display = nullptr;
  GC copy_gc = nullptr;  // menus' screen saves: our windows included
};

// The menu tracking: the loop that runs (its run is the loop's own), the
// messages it posted to itself, the pointer grab.
inline constexpr int kXfMenuPrivateStack = 8;  // a button pair at most is pending; a few more do no harm
struct XfMenuRun;
struct XfMenuTrack {
  bool tracking = false;
  bool grabbed = false;
  XfMessage stack[kXfMenuPrivateStack] = {};
  int depth = 0;
  XfMenuRun* run = nullptr;
  bool other_key = false;  // a non-modifier key went down while Alt was held
};

// The window API's hooks: the menu-key entry, the creation parameters of
// the window being made, the saved procedures of the sub-classed part kinds
// and of frames.
struct XfWinApi {
  intptr_t (*menu_key)(void* menu, XfWindow* window, intptr_t mp1, intptr_t number) = nullptr;
  void* create_params = nullptr;
  XfProc saved_minmax = xfNullProc, saved_sysmenu = xfNullProc, saved_hsb = xfNullProc, saved_vsb = xfNullProc,
         saved_title = xfNullProc, saved_menu = xfNullProc, saved_frame = xfDefWindowProc;
};

struct XfSystem {
  XfConnection conn;
  XfAtoms atoms;
  XfClock clock;
  XfEventSource events;
  XfWindowPool windows;
  XfWordPool words;
  XfServer server;
  XfResources res{};
  XfResourceValues values;
  XfClasses classes;
  XfQueues queues;
  DynArray<XfTimer> timers{20};
  XfTranslate xlate;
  XfKeyboard keyboard;
  XfInputMethod input_method;
  XfFocus focus;
  XfQueryState query;
  XfCaretShared caret;
  XfPeer peer;
  XfEventState event_codes;
  XfWindow* main_window = nullptr;
  char* app_name = nullptr;
  char* app_class = nullptr;
  GC scratch_gc = nullptr;
  // The drawing layer's state (fonts, colours, GCs, images), made on first
  // use; the destructor frees its client-side memory.
  struct XfGfx* gfx = nullptr;
  void (*free_gfx)(struct XfGfx*) = nullptr;
  // The clipboard's state (owned data, caches, transfers), made on first use.
  struct XfSelections* sel = nullptr;
  void (*free_sel)(struct XfSelections*) = nullptr;
  // The MDI layer's state (metrics, child list, tracking), made on first use.
  struct XfMdi* mdi = nullptr;
  void (*free_mdi)(XfSystem& xs, struct XfMdi*) = nullptr;
  // The menus and their items, made on first use.
  struct XfMenuRecords* menus = nullptr;
  void (*free_menus)(struct XfMenuRecords*) = nullptr;
  // The menus' font, contexts and images on this system's display.
  struct XfMenuDraw* menu_draw = nullptr;
  void (*free_menu_draw)(struct XfMenuDraw*) = nullptr;
  // Polled between a macro loop's own stores, millions of times a second.
  // The processor takes a load as waiting for an earlier store whose
  // address agrees with it in the low 12 bits, so where the heap happened
  // to put this record decided whether a loop in the editor ran a tenth
  // slower, its poll meeting the slot of a call's temporary. At the start
  // of a page it sits at the same place in every run.
  alignas(4096) XfBreak brk;
  XfDefaultFonts default_fonts;  // chosen as the display opens
  std::string app_defaults_dir = "/usr/lib/X11/app-defaults";
  Window next_fake_xid = kFirstFakeXid;  // ids of windows made without a display
  XfButtonClick last_click;              // push buttons' double clicks
  XfDisplayCaches caches;
  XfMenuTrack menu_track;
  XfWinApi winapi;
  uint32_t beeps = 0;            // bell rings (counted also without a display)
  uint32_t x_errors = 0;         // protocol errors reported and survived
  bool connection_lost = false;  // the I/O error handler ran: the process is ending
  bool ending = false;           // a signal ends the process: nobody is left to answer a box
  // The program that drives this system (winsys_state.h); the window system
  // never reads it.
  XfClient* client = nullptr;

  XfSystem();
  ~XfSystem();
  XfSystem(const XfSystem&) = delete;
  XfSystem& operator=(const XfSystem&) = delete;
};

Display* xf_display(XfSystem& xs);  // none without a connection

// Replaces the clock / event source (tests install fakes).
void xf_set_clock(XfSystem& xs, const XfClock& clock);
void xf_set_event_source(XfSystem& xs, const XfEventSource& source);
