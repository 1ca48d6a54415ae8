// Grabbing the pointer and the keyboard (see grab.h).
#include "winsys/grab.h"

#include <chrono>
#include <thread>

namespace {

// Ten tries, 20 ms apart: at most nine waits, about 180 ms, before the caller gets whatever was
// grabbed.
constexpr int kGrabTries = 10;
constexpr int kGrabRetryMs = 20;

}  // namespace

XfGrab xf_grab_input(Display* d, Window w, bool owner_events, unsigned pointer_mask, Cursor cursor) {
  XfGrab got;
  // A device already grabbed is not asked again, and the loop stops as soon as both are held.
  for (int i = 0; i < kGrabTries && !got.both(); ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kGrabRetryMs));
    if (!got.pointer)
      got.pointer = XGrabPointer(d, w, owner_events ? True : False, pointer_mask, GrabModeAsync, GrabModeAsync, kXNone,
                                 cursor, CurrentTime) == GrabSuccess;
    if (!got.keyboard)
      got.keyboard = XGrabKeyboard(d, w, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  }
  return got;
}
