// The forms layer's own state, in one record: the modal shows and waits,
// the macro menus, the control layout's metrics, the controls' focus
// events, the input fields, the editor options, the native windows' table,
// the objects' records and windows, timers, pictures, templates' checks,
// the property access under way, the designer, the clipboard, the list
// windows' displays and the macros' drawing.
// The program makes one (app/main.cpp) and installs it; a test makes a
// fresh one for each case instead of resetting what an earlier case left.
//
// Invariants: the modal variable waits nest 0..10 deep and the modal pump's
// dispatch_one is always set (modal.h); menu record 0 is never handed out
// (macro_menu.cpp); the fixed objects are null or ids 1..3 (objects.h).
#pragma once

#include <array>

#include "forms/clipboard.h"
#include "forms/ctl_common.h"
#include "forms/ctl_layout.h"
#include "forms/ctl_props.h"
#include "forms/designer.h"
#include "forms/font_dialog.h"
#include "forms/form_object.h"
#include "forms/form_resource.h"
#include "forms/geometry.h"
#include "forms/input_field.h"
#include "forms/list_display.h"
#include "forms/macro_draw.h"
#include "forms/macro_menu.h"
#include "forms/modal.h"
#include "forms/native.h"
#include "forms/obj_window.h"
#include "forms/options.h"
#include "forms/picture.h"
#include "forms/prop_dispatch.h"
#include "forms/routing.h"
#include "forms/templates.h"
#include "forms/timers.h"

struct Interp;

struct FormsState {
  ModalState modal;
  MenuStatePtr menus = menu_state_new();
  LayoutState layout;
  FocusEvents focus;
  CtlEventRaiser event_raiser = nullptr;  // null: obj_raise_event
  TextFields fields;
  EditorOptions options;                            // the display's copies follow editor_options_apply
  NativeWindowTable native = kNativeHeadlessTable;  // the program sets its own once X is open
  const MenuNativeOps* menu_native = nullptr;       // null: the window system's menus
  std::array<WindowObject*, 4> fixed{};             // the fixed objects by id (objects.h)
  ObjWindowState windows;
  GeometryState geometry;
  SysColours sys_colours;
  PropDispatchState props;
  ObjEventRunner event_runner = nullptr;  // null: the binding runs
  int32_t focus_depth = 0;                // focus built-ins nested (at most 20)
  int32_t open_boxes = 0;                 // message boxes shown now (at most 4 nested)
  std::string error_box_note;             // said under an error box's text (the start-up's wait)
  FormLoading form_loading;
  std::vector<TemplateCheck> template_checks;  // by names index
  PictureCache pictures;
  TimersState timers;
  DesignerState designer;
  ClipboardState clipboard;
  FontDialogRunner font_dialog_runner = nullptr;  // null: the dialog's own window
  ListDisplays list_displays;
  MacroDrawState macro_draw;
  // No part but a way to the interpreter (and its text record), given where
  // both are made; null in a record a test program made.
  Interp* interp = nullptr;
};

// The record of an interpreter, from its forms slot (macro/interpreter.h
// says how the layers' records are reached); built-ins are handed it so.
FormsState& forms_of(Interp& in);
// Makes st the record of in.
void forms_install(Interp& in, FormsState& st);
// The interpreter a record belongs to: the one it was given, else the
// installed one (a record a test program made).
Interp& interp_of(const FormsState& fs);
