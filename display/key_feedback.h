// What the display shows for keys as they come: the keys of a multi-key
// binding typed so far go to the message line (evt_show_key_prefix,
// macro/event_port.h), and the menu bar is brought up to date before it
// opens.
#pragma once

#include <cstdint>

struct DisplayState;
struct Interp;

// The redraw request an editor window's activation sets: the next refresh
// that runs while no macro does raises "-on-activate-menu".
inline constexpr uint32_t kRedrawMenuActivation = 0x4000;

// F10 is about to open the menu bar: "-on-activate-menu" runs as the
// active editor window, so the menus follow the editor's state, then the
// screen is refreshed.
void disp_activate_menu(DisplayState& ds);
// The refresh's first step: once an editor window was activated
// (kRedrawMenuActivation) and no macro runs, "-on-activate-menu" runs as
// the editor window in front and the request is cleared. Several
// activations within one command raise it once.
void disp_raise_menu_activation(Interp& in);
// A menu of the frame is about to open: the frame object's ON-INIT-MENU
// handler runs (its event table, else "default-keys"), with the key
// dispatch's state kept around it. The frame's and the forms' menus both
// come here. Returns the handler call's result (0 when handled or unbound).
int32_t disp_raise_init_menu(Interp& in);

// Which menu handlers run now (in the display state,
// display/display_state.h): neither is raised again from inside itself.
struct KeyFeedbackState {
  bool activating = false;  // "-on-activate-menu"
  bool raising = false;     // the frame's ON-INIT-MENU
};
