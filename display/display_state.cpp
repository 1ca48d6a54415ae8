// The display layer's record of an interpreter (see display_state.h).
#include "display/display_state.h"

#include "base/check.h"
#include "macro/interpreter.h"
#include "winsys/winsys_state.h"

namespace {
DisplayState first_display;  // what an interpreter whose slot is empty answers (a test program that installs none)
constexpr size_t kDisplaySlot = static_cast<size_t>(LayerSlot::Display);
constexpr size_t kWinsysSlot = static_cast<size_t>(LayerSlot::Winsys);
}  // namespace

DisplayState& display_of(Interp& in) {
  void* const st = in.layers[kDisplaySlot];
  return st ? *static_cast<DisplayState*>(st) : first_display;
}

Interp& interp_of(const DisplayState& ds) { return ds.interp ? *ds.interp : interp_current(); }

void display_install(Interp& in, DisplayState& st) {
  in.layers[kDisplaySlot] = &st;
  if (void* const sys = in.layers[kWinsysSlot]) xf_set_client(*static_cast<XfSystem*>(sys), &st);
}

XfSystem& winsys_of(Interp& in) {
  void* const sys = in.layers[kWinsysSlot];
  return sys ? *static_cast<XfSystem*>(sys) : xf();
}

void winsys_install(Interp& in, XfSystem& sys) {
  in.layers[kWinsysSlot] = &sys;
  if (void* const st = in.layers[kDisplaySlot]) xf_set_client(sys, static_cast<DisplayState*>(st));
}

Interp& interp_of(XfSystem& sys) {
  XfClient* const client = xf_client(sys);
  if (!client) return interp_current();
  // Only the two installs above make a client, and only of a display record.
  const DisplayState& ds = static_cast<const DisplayState&>(*client);
  ZVX_ASSERT(!ds.interp || (&display_of(*ds.interp) == &ds && &winsys_of(*ds.interp) == &sys),
             "window system's client: the display record of an interpreter that draws on it");
  return interp_of(ds);
}

Interp& interp_of(const XfWindow* w) { return interp_of(xf_of(w)); }
