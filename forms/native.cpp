// Native windows of objects by kind, and the headless functions (see
// native.h).
#include "forms/native.h"

#include "forms/forms_state.h"
#include "forms/objects.h"

// Success with no window made: the object stays a record whose stored geometry is authoritative,
// so its creation never fails for want of a window system.
int32_t native_create_none(FormsState&, WindowObject*) { return 0; }
// Both window fields go null, so later checks on frame_window or client_window see an object
// without windows.
void native_destroy_none(FormsState&, WindowObject* obj) {
  form_object(obj).frame_window = form_object(obj).client_window = nullptr;
}
void native_show_none(FormsState&, WindowObject*, bool) {}
void native_enable_none(FormsState&, WindowObject*, bool) {}
// False tells the caller that no window holds a rectangle and the stored geometry applies.
bool native_get_rect_none(const FormsState&, const WindowObject*, int32_t*) { return false; }
void native_set_rect_none(FormsState&, WindowObject*, const int32_t*) {}
void native_client_size_none(const FormsState&, const WindowObject*, int32_t* w, int32_t* h) { *w = *h = 0; }
char native_get_state_none(const FormsState&, const WindowObject*) { return 0; }
void native_set_state_none(FormsState&, WindowObject*, char) {}
void native_paint_none(FormsState&, WindowObject*) {}
void native_set_text_none(FormsState&, WindowObject*, const char*, int32_t) {}
void native_set_pointer_none(FormsState&, WindowObject*, int32_t) {}

// Repaint and relayout share the same do-nothing function.
const NativeWindowOps kNativeHeadless = {
    .create = native_create_none,
    .destroy = native_destroy_none,
    .show = native_show_none,
    .enable = native_enable_none,
    .get_rect = native_get_rect_none,
    .set_rect = native_set_rect_none,
    .client_size = native_client_size_none,
    .get_state = native_get_state_none,
    .set_state = native_set_state_none,
    .repaint = native_paint_none,
    .relayout = native_paint_none,
    .set_text = native_set_text_none,
    .set_pointer = native_set_pointer_none,
};

// The checks run in order, and the first match decides. A null object, the application form, the
// frame object and the command line are editor windows before their type is looked at. Help
// controls come before MDI forms, which go with the controls. A non-list view in display mode 3 is
// an editor view.
NativeKind native_kind(FormsState& fs, const WindowObject* o) {
  if (!o || o == obj_app_form(fs) || o == obj_frame_object(fs) || o == obj_command_line(fs)) return NativeKind::Editor;
  if (o->type == kObjHelp) return NativeKind::Help;
  if (form_object(o).mdi_form && o->type == kObjForm) return NativeKind::Control;
  if (obj_is_frame_child(fs, o)) return NativeKind::Editor;
  if (o->view && o->display_mode == 3 && o->type != kObjList) return NativeKind::Editor;  // an editor view
  return o->type >= kObjForm && o->type <= kObjSpin ? NativeKind::Control : NativeKind::Editor;
}

void native_set_table(FormsState& fs, const NativeWindowTable& table) { fs.native = table; }

// The table's pointers are dereferenced unchecked, so every entry must be set.
const NativeWindowOps& native_ops(FormsState& fs, const WindowObject* obj) {
  const NativeWindowTable& table = fs.native;
  switch (native_kind(fs, obj)) {
    case NativeKind::Control:
      return *table.control;
    case NativeKind::Help:
      return *table.help;
    case NativeKind::Editor:
      // The editor case leaves the switch and shares the return below with any value outside the
      // enum.
      break;
  }
  return *table.editor;
}
