// The portable window API: Win-prefixed calls that the layers above use
// instead of the window layer's own. Most translate arguments (rectangle
// order, flags) and call one window-layer operation.
//
// Rectangles of the API are {left, top, right, bottom}, right and bottom
// exclusive. Window words: every class registered here gets the same block,
// large enough for the built-in classes' words, the saved procedure of a
// sub-classed window at the common offset, and the slots the forms layer
// keeps after it (WinFormsWordOffset). The common offset is derived here at
// the first registration, never left to a caller to set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "winsys/msgqueue.h"
#include "winsys/win_rect.h"
#include "winsys/window_rec.h"
#include "winsys/xids.h"

struct WinClassInfo {
  int32_t style;
  XfProc proc;
  uint32_t word_bytes;
};

// ----- window words -----
inline constexpr uint32_t kWinWordSlot = sizeof(intptr_t);
inline constexpr int kFormsWordSlots = 2;  // the object index and the help viewer
uint32_t WinCommonOffset(XfSystem& xs);
// Bytes of window words every class registered through the API gets.
uint32_t WinClassWordBytes(XfSystem& xs);
// The byte offset of the forms layer's word slot n (0 or 1).
uint32_t WinFormsWordOffset(XfSystem& xs, int n);

int32_t WinRegisterClass(XfSystem& xs, const char* name, XfProc procedure, uint32_t word_bytes, int32_t style);
int32_t WinRegisterSubclass(XfSystem& xs, const char* base_name, const char* name, XfProc procedure,
                            uint32_t word_bytes, int32_t style);
void WinRegisterBuiltinClasses(XfSystem& xs);
int WinQueryClassInfo(XfSystem& xs, const char* name, WinClassInfo* info);

// Shuts the window layer down, flushes the standard streams and ends the
// process with the code (no static destructors run).
[[noreturn]] void WinExit(XfSystem& xs, int code);
// Answers 1; the main loop calls it once it has sent the exit request.
int WinTerminate();

// ----- messages -----
int WinGetMsg(XfMessage* m, XfWindow* window, uint32_t first, uint32_t last);
int WinPeekMsg(XfMessage* m, XfWindow* window, uint32_t first, uint32_t last, uint32_t flags);
intptr_t WinDispatchMsg(XfMessage* m);
intptr_t WinSendMsg(XfWindow* window, uint32_t number, intptr_t mp1, intptr_t mp2);
void WinPostMsg(XfWindow* window, uint32_t number, intptr_t mp1, intptr_t mp2);
intptr_t WinCallDefProc(XfProc procedure, XfWindow* window, uint32_t number, intptr_t mp1, intptr_t mp2);
intptr_t WinDefWindowProc(XfWindow* window, uint32_t number, intptr_t mp1, intptr_t mp2);
void WinMouseMsgPos(XfWindow* window, intptr_t mp1, intptr_t mp2, int32_t* x, int32_t* y);
// Posts the notice of a destroyed frame (message 15, mp1 and mp2 0).
void WinPostFrameGone(XfWindow* window);
// A timer message is always to be acted on: 1.
int WinAcceptTimerMsg(XfWindow* window, uint32_t id);
int WinIsKeyMsg(uint32_t number);
uint32_t WinKeyMsgKeysym(intptr_t mp1);
uint32_t WinKeyMsgIsSpace(intptr_t mp1);  // 32 for the space bar, else 0
// From the modifier state of the last input event: 3 with Control down,
// else 1 for Alt plus 2 for Shift.
int32_t WinQueryShiftState(XfSystem& xs);
// -1 while Shift_L, Control_L or Alt_L is down in the last input event's
// state, else 0 (also for any other keysym).
int32_t WinGetKeyState(XfSystem& xs, unsigned long keysym);
// Where the menu layer takes a key for a frame's menu bar (F10, Alt and
// Alt-up): the frame's menu, the window whose default processing saw the
// key, the key's mp1 and its message (ZWM_CHAR or ZWM_ALTUP). The menu
// code installs it.
using WinMenuKeyEntry = intptr_t (*)(void* menu, XfWindow* window, intptr_t mp1, intptr_t number);
void WinSetMenuKeyEntry(XfSystem& xs, WinMenuKeyEntry entry);

// ----- windows -----
int WinDestroyWindow(XfWindow* window);
int WinShowWindow(XfWindow* window, int32_t command);
int WinMoveWindow(XfWindow* window, int32_t x, int32_t y, int32_t cx, int32_t cy, int redraw);
int WinSetWindowState(XfWindow* window, int32_t state);
int32_t WinQueryWindowState(XfWindow* window);
int WinSetActiveWindow(XfWindow* window);
int WinSetWindowBehind(XfWindow* window, XfWindow* behind);
int WinEnableWindow(XfWindow* window, int enable);
int WinIsWindowVisible(XfWindow* window);
int WinUpdateWindow(XfWindow* window);
int WinValidateRect(XfWindow* window);
int WinSetWindowText(XfWindow* window, const char* text);
// Copies nothing: 0.
int WinQueryWindowTextStub(XfWindow* window, char* buffer, int32_t size);
// A standard frame takes the program's icon; the icon argument is not used
// and other windows (MDI children too) are left as they are.
int WinSetFrameIcon(XfWindow* window, uint32_t icon);
// The window's rectangle in its parent: a standard frame's place on the
// screen, a minimised MDI child's icon.
int WinQueryWindowPosRect(XfWindow* window, WinRect* rect);
// A standard frame's creation origin (the manager's frame, with the
// decoration offsets the positioning mode adds); other windows' x and y.
void WinQueryWindowOrigin(XfWindow* window, int32_t* x, int32_t* y);
// The default-button mark of the style word: 0 or 8.
uint32_t WinIsDefaultButton(XfWindow* window);
// Paints a control frame anew at once: itself, then its scroll bars and its
// client. 1.
int WinRedrawControlFrame(XfWindow* window);
int WinQueryWindowRect(XfWindow* window, WinRect* rect);
int WinGetWindowRect(XfWindow* window, WinRect* rect);
int WinQueryUpdateRect(XfWindow* window, WinRect* rect);
void WinInvalidateRect(XfWindow* window, const WinRect* rect);
int WinPtInRect(const WinRect* rect, int32_t x, int32_t y);
void WinMapWindowPoints(XfWindow* from, XfWindow* to, int32_t* points, int32_t count);

// ----- related windows -----
XfWindow* WinQueryParent(XfWindow* window);
XfWindow* WinGetWindow(XfWindow* window, int32_t command);
int WinIsTopLevelWindow(XfWindow* window);
XfWindow* WinFrameFromClient(XfWindow* window);
XfWindow* WinQueryFrameClient(XfWindow* frame);
XfWindow* WinQueryFramePart(XfWindow* frame, uint32_t id);
XfWindow* WinQueryFirstChild(XfWindow* window);
XfWindow* WinQueryLastChild(XfWindow* window);
XfWindow* WinQueryPrevSibling(XfWindow* window);
XfWindow* WinQueryNextSibling(XfWindow* window);
// The child whose id is the low 16 bits of *id_word goes to *out (none:
// 0); then bit 16 of *id_word is set. 1 when found.
int WinFindChildById(XfWindow* parent, uint32_t* id_word, XfWindow** out);
// The nearest previous sibling with a window id other than 0.
XfWindow* WinQueryPrevIdSibling(XfWindow* window);
// No lookup by name exists: 0, and so WinSetFocusByName answers 0.
XfWindow* WinFindWindow(XfWindow* parent, const char* name);
int WinSetFocusByName(XfWindow* parent, const char* name);
void WinSetParentLink(XfWindow* window, XfWindow* parent);

// ----- words -----
intptr_t WinQueryWindowULong(XfWindow* window, uint32_t offset);
void WinSetWindowULong(XfWindow* window, uint32_t offset, intptr_t value);
intptr_t WinQueryWindowLong(XfWindow* window, int32_t index);
void WinSetWindowLong(XfWindow* window, int32_t index, intptr_t value);
int WinQueryRestoreRect(XfWindow* window, WinRect* rect);
int WinSetRestoreRect(XfWindow* window, int32_t x, int32_t y, int32_t cx, int32_t cy);
int WinSetIconPos(XfWindow* window, int32_t x, int32_t y);
int WinQueryIconPos(XfWindow* window, int32_t* x, int32_t* y);

// ----- values, timers, capture -----
int32_t WinQuerySysValue(int32_t id);
uint32_t WinStartTimer(XfWindow* window, uint32_t id, uint32_t ms);
int WinStopTimer(XfWindow* window, uint32_t id);
intptr_t WinSetCapture(XfWindow* window);
int WinReleaseCapture(XfSystem& xs);
XfWindow* WinQueryCapture(XfSystem& xs);
int32_t WinQueryDoubleClickTime();
int32_t WinQueryDoubleClickCx();
int32_t WinQueryDoubleClickCy();
// The time of day in milliseconds, in 32 bits.
uint32_t WinGetCurrentTime();
void WinBeep(XfSystem& xs);

// ----- focus and pointers -----
XfWindow* WinQueryFocus(XfSystem& xs);
int WinSetFocus(XfWindow* window);
XfCursor WinQuerySysPointer(int32_t id);
// Pointer 36 is the built-in resource pointer; any other the question arrow.
XfCursor WinLoadPointer(void* module, int32_t id);
int WinSetPointer(XfCursor pointer);
XfCursor WinQueryPointer(XfSystem& xs);
int WinQueryPointerPos(int32_t point[2]);    // on the screen
int WinSetPointerPos(int32_t x, int32_t y);  // 1; the pointer stays
// A hook grabs the pointer on the first shown frame; none releases it.
using WinPickHook = void (*)(void* arg, XfWindow* window);
int WinSetPointerGrab(XfSystem& xs, WinPickHook hook, void* arg);

// ----- caret -----
int WinCreateCaret(XfWindow* window, int32_t width, int32_t height, uint32_t flags);
int WinSetCaretPos(XfWindow* window, int32_t x, int32_t y);
intptr_t WinShowCaret(XfWindow* window);
int WinHideCaret(XfWindow* window);
int WinDestroyCaret(XfWindow* window);

// ----- clipboard (the selection the program owns) -----
// Format 1 is the X type STRING.
inline constexpr uint32_t kClipText = 1;
uint32_t WinRegisterClipboardFormat(XfSystem& xs, const char* name);
int WinOpenClipboard(XfWindow* window);
void WinCloseClipboard();
void WinEmptyClipboard(XfSystem& xs);
// size bytes into *buffer (0 in *second); 1, or 0 when the heap is spent.
int WinAllocClipboardBuffer(void** buffer, intptr_t* second, size_t size);
void WinFreeClipboardBuffer(void* buffer);
// Keeps a copy of the data under the format and takes the selection; 1.
int WinSetClipboardData(XfSystem& xs, uint32_t format, const void* data, intptr_t ignored, size_t size);
int WinIsClipboardFormatAvailable(XfSystem& xs, uint32_t format);
// A fresh NUL-terminated copy for WinFreeClipboardData and its length; 1,
// or 0 (nothing stored) when the selection could not be read.
int WinGetClipboardData(XfSystem& xs, uint32_t format, char** data, intptr_t ignored, size_t* size);
void WinFreeClipboardData(char* data);

// ----- message box, printer and diagnostics -----
// The message box at the default place; the owner is not used.
int WinMessageBox(XfSystem& xs, XfWindow* owner, const char* text, const char* title, uint32_t style);
// No printer device: 0. The end of a document does nothing.
int WinPrintQueryDevice(const char* device);
void WinPrintEndDoc(void* document);
// The X diagnostics on standard output, every debug bit on.
void xfShowDiagnostics(XfSystem& xs);

// ----- standard frames -----
// mp1 of ZWM_SETWINDOWPARAMS: with kWindowParamsText in flags the frame's
// client takes the text.
inline constexpr uint32_t kWindowParamsText = 0x2;
struct WinWindowParams {
  uint32_t flags;
  uint32_t text_length;
  const char* text;
};
// mp1 of ZWM_ADJUSTWINDOWPOS: the position a frame is about to take.
// insert_behind 2 (kWinBehindTop) with kWinPosZOrder asks to come on top.
inline constexpr uint32_t kWinPosZOrder = 0x400;
inline XfWindow* const kWinBehindTop = reinterpret_cast<XfWindow*>(2);
struct WinWindowPos {
  uint32_t flags;
  int32_t cy, cx, y, x;
  XfWindow* insert_behind;
  XfWindow* window;
};

inline constexpr uint32_t kCreateChild = 0x400;
inline constexpr uint32_t kCreateMinimised = 0x800;
inline constexpr uint32_t kCreateMaximised = 0x1000;
inline constexpr uint32_t kFrameMinMax = 0x2000;
inline constexpr int32_t kWinDefaultPos = static_cast<int32_t>(0x80000000u);
XfWindow* WinCreateStdWindow(uint32_t create_flags, uint32_t frame_flags, const char* class_name, const char* title,
                             uint32_t style, int32_t x, int32_t y, int32_t cx, int32_t cy, XfWindow* parent,
                             uint32_t id, void* create_data, const char* frame_class);
intptr_t WinStdWindowProc(XfWindow* window, uint32_t number, intptr_t mp1, intptr_t mp2);
XfProc WinSubclassFrame(XfWindow* frame);
intptr_t WinFrameSubclassProc(XfWindow* frame, uint32_t number, intptr_t mp1, intptr_t mp2);
intptr_t WinMouseToClient(XfWindow* part, XfWindow* client, uint32_t number, intptr_t mp1, intptr_t mp2, int32_t hit);
intptr_t WinPartMouse(XfWindow* part, XfWindow* client, uint32_t number, intptr_t mp1, intptr_t mp2, int32_t hit,
                      XfProc old);
// The creation data of the window being created (read during ZWM_CREATE).
void* WinCreateParams(XfSystem& xs);
void WinSetCreateParams(XfSystem& xs, void* data);
// Sub-classes a frame's part of one kind (frame flag kFrameVertScroll and
// the like) as standard windows do.
void WinSubclassFramePart(XfWindow* frame, uint32_t frame_flag);
