// The forms layer's own state, in one record: the modal shows and waits,
// the macro menus, the control layout's metrics, the controls' focus
// events, the input fields, the editor options, the native windows' table.
// The program makes one (app/main.cpp) and installs it; a test makes a
// fresh one for each case instead of resetting what an earlier case left.
//
// Invariants: the modal variable waits nest 0..10 deep and the modal pump's
// dispatch_one is always set (modal.h); menu record 0 is never handed out
// (macro_menu.cpp).
#pragma once

#include "forms/ctl_common.h"
#include "forms/ctl_layout.h"
#include "forms/input_field.h"
#include "forms/macro_menu.h"
#include "forms/modal.h"
#include "forms/native.h"
#include "forms/options.h"

struct FormsState {
  ModalState modal;
  MenuStatePtr menus = menu_state_new();
  LayoutState layout;
  FocusEvents focus;
  CtlEventRaiser event_raiser = nullptr;  // null: obj_raise_event
  TextFields fields;
  EditorOptions options;                            // the display's copies follow editor_options_apply
  NativeWindowTable native = kNativeHeadlessTable;  // the program sets its own once X is open
};

// Transitional: the forms state of the code that is not handed one yet.
// It points at the record the program (or a test) installed last; it goes
// once every function that needs the state takes it.
extern FormsState* forms_installed;
inline FormsState& forms_state() { return *forms_installed; }
// Makes st the record forms_state answers.
void forms_install(FormsState& st);
