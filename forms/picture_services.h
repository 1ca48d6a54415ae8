// Small services of the GUI that object built-ins and window procedures
// call beside pictures: where the focus goes back to in a form, which
// window has it, a message to the frame, and constant answers of this
// platform (no drives, no text).
#pragma once

#include <cstdint>
#include <string>

#include "display/window_object.h"
#include "text/buffer.h"

struct FormsState;
struct TextState;
struct XfWindow;

// The window obj_focus_top_level gives the focus to: the remembered focus
// object of obj's top-level object when that is a live object of the same
// top level with a window, else the top-level object's inner window. Null
// when there is none.
XfWindow* obj_focus_target(TextState& ts, WindowObject* obj);
void obj_focus_top_level(TextState& ts, WindowObject* obj);
// The top-level object of obj remembers obj as its focus object.
void obj_remember_focus(WindowObject* obj);
// Gives the focus to the owner window of obj's outer window, when it has one.
void obj_focus_owner(WindowObject* obj);
// Whether obj's inner window has the input focus.
bool obj_has_focus(const WindowObject* obj);
// The run-event message (4142) to the application frame's inner window, which runs the
// macro procedure at names index `index` once the editor is idle, with a
// heap copy of `argument` (a counted text: NUL bytes stay) that the frame
// deletes (null: no argument). False, and nothing posted, without a frame.
inline constexpr uint32_t kMsgRunEvent = 4142;
bool app_post_frame_event(FormsState& fs, int32_t index, const std::string* argument);
// Message 4151 to the frame's inner window with the pointer shown now,
// before a macro puts up the watch: the frame puts it back once the editor
// is idle again, unless the watch was replaced meanwhile. Nothing is posted
// while a window holds the capture or the watch is shown already (the
// first message puts back what was there before it).
inline constexpr uint32_t kMsgRestorePointer = 4151;
void app_post_restore_pointer(FormsState& fs);

// Constant answers: no drive letters here, every path on a fixed disk (3),
// no text.
inline int32_t app_drive_mask() { return 0; }
inline int32_t app_drive_type() { return 3; }
inline void app_no_text(char* out) {
  if (out) *out = 0;
}
// Called at fixed points (after the state load, by the application window
// procedure, on the exit path); nothing to do on this platform.
inline void app_empty_hook_a() {}
inline void app_empty_hook_b() {}
