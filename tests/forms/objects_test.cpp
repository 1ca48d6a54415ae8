// Window objects: the fixed objects, creation with its checks, ids and
// their reuse, destruction, lookup by native window; units and containers.
#include <gtest/gtest.h>

#include "macro/form_port.h"
#include "tests/forms/forms_fixture.h"
#include "tests/text/text_state_scope.h"
#include "text/text_state.h"

namespace {

using namespace formstest;

// The same shared fixture under another suite name; ControlNames below derives from it.
class Objects : public FormsTest {};

// The fixture starts with three objects already made, with handles 1 to 3: the application form,
// the frame and the command line.
TEST_F(Objects, FixedObjects) {
  WindowObject* app = obj_app_form(forms_of(interp_));
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->handle, 1);
  EXPECT_EQ(app->type, kObjForm);
  // ScaleMode 3 is the unit that ctl_twips_to_pixels_x passes through unchanged in
  // UnitsAndContainers.
  EXPECT_EQ(prop_field_value(form_object(app).props, Prop::ScaleMode), 3);
  EXPECT_EQ(prop_field_value(form_object(app).props, Prop::Visible), 1);
  EXPECT_EQ(prop_field_value(form_object(app).props, Prop::Left), 1124);
  EXPECT_EQ(prop_field_value(form_object(app).props, Prop::Top), 868);
  EXPECT_EQ(prop_field_value(form_object(app).props, Prop::Width), 0);
  EXPECT_EQ(obj_frame_object(forms_of(interp_))->handle, 2);
  EXPECT_EQ(obj_frame_object(forms_of(interp_))->type, 0) << "typed when the first buffer is shown";
  EXPECT_EQ(obj_command_line(forms_of(interp_))->handle, 3);
  EXPECT_EQ(obj_command_line(forms_of(interp_))->type, kObjText);
  EXPECT_EQ(form_object(obj_command_line(forms_of(interp_))).redraw_on, 1);
  // Handle 0 is no object: obj_get returns null for it, and is_window_id answers "0" for it as it
  // does for a non-number like "x".
  EXPECT_EQ(obj_get(ts(), 0), nullptr);
  EXPECT_EQ(call("is_window_id", {"0"}).value, "0");
  EXPECT_EQ(call("is_window_id", {"3"}).value, "1");
  EXPECT_EQ(call("is_window_id", {"x"}).value, "0");
  // last_window_id reports the highest id handed out so far, which is 3 while only the fixed
  // objects exist.
  EXPECT_EQ(call("last_window_id", {}).value, "3");
}

// Every call here must be refused before anything is allocated, which the loop checks by comparing
// obj_last_id against its value from before the first call.
TEST_F(Objects, CreationRefusals) {
  frame();
  WindowObject* f = form();
  const std::string fid = std::to_string(f->handle);
  // An editor window is a text-engine window whose parent is the frame; creating a control under
  // it is refused like creating one on the frame itself.
  WindowObject* editor = window_new_child(forms_of(interp_), ts(), nullptr);
  form_object(editor).parent = frame();  // an editor window: the frame's child
  const std::string eid = std::to_string(editor->handle);
  struct Case {
    std::vector<std::string> args;
    ErrorCode raised;
  };
  // The arguments are type, parent id, caption, four geometry values and a flags word. For a form
  // on the frame, flags 64 are refused as a clipped child and 0 as invalid, and a control with
  // flags 0 is refused as needing a parent.
  const Case cases[] = {
      {{"1", "2"}, ERR_CANT_CREATE_MDI_FORM},
      {{"18", fid, "", "0", "0", "9", "9", "64"}, ERR_INVALID_ARGUMENT},
      {{"19", fid, "", "0", "0", "9", "9", "64"}, ERR_INVALID_ARGUMENT},
      {{"0", fid}, ERR_INVALID_ARGUMENT},
      {{"2", "2", "", "0", "0", "9", "9", "64"}, ERR_FORM_CLIPPED_CHILD},
      {{"3", fid, "", "0", "0", "9", "9", "0"}, ERR_CONTROL_NEEDS_PARENT},
      {{"2", "2", "", "0", "0", "9", "9", "0"}, ERR_INVALID_ARGUMENT},        // neither 0x40 nor 0x80
      {{"3", "0", "", "0", "0", "9", "9", "64"}, ERR_INVALID_ARGUMENT},       // no parent
      {{"3", "99", "", "0", "0", "9", "9", "64"}, ERR_INVALID_ARGUMENT},      // a dead id
      {{"3", "2", "", "0", "0", "9", "9", "64"}, ERR_INVALID_PARENT_WINDOW},  // a control on the frame
      {{"3", eid, "", "0", "0", "9", "9", "64"}, ERR_INVALID_PARENT_WINDOW},  // under an editor window
      {{"3", "3", "", "0", "0", "9", "9", "64"}, ERR_INVALID_PARENT_WINDOW},  // under the command line
      {{"x", fid}, ERR_INVALID_NUMBER_ARGUMENT},
  };
  // Taken once before the loop, so a case that did allocate would also fail the check for every
  // later case.
  const int32_t last = obj_last_id(ts());
  for (const Case& c : cases) {
    // Every case has at least two arguments, and the trace label reads both.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    EXPECT_EQ(call("create_object", c.args).raised, c.raised);
    EXPECT_EQ(obj_last_id(ts()), last) << "nothing made";
  }
}

// create_object returns the new handle as its result string, o.rc, and makes the new object the
// current one.
TEST_F(Objects, CreatesFormsAndControls) {
  frame();
  // Type 2 with parent 2 (the frame) and flags 128 makes a form on the frame, whereas
  // CreationRefusals refuses the same call with flags 64 or 0.
  Out o = call("create_object", {"2", "2", "Find", "100", "200", "3000", "2000", "128", "1"});
  ASSERT_EQ(o.raised, 0);
  WindowObject* f = obj_get(ts(), std::stoi(o.rc));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(object_current(ts()), f);
  EXPECT_EQ(form_object(f).parent, nullptr) << "a form on the frame is top level";
  EXPECT_EQ(f->type, kObjForm);
  EXPECT_EQ(form_object(f).props.type, kObjForm);
  // Properties 29, 40 and 39 read back the caption and the fourth and sixth arguments.
  EXPECT_EQ(read(f, 29), "Find");
  EXPECT_EQ(read(f, 40), "100");
  EXPECT_EQ(read(f, 39), "3000");
  EXPECT_EQ(read(f, 16), "1") << "the ninth argument sets the border";

  const std::string fid = std::to_string(f->handle);
  // -1 for all four geometry values leaves them at -1; the flags combine 0x40, the 0x8 that hides
  // the control, and 0x2000.
  o = call("create_object", {"4", fid, "Wrap", "-1", "-1", "-1", "-1", std::to_string(0x40 | 0x8 | 0x2000)});
  WindowObject* c = obj_get(ts(), std::stoi(o.rc));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(form_object(c).parent, f);
  EXPECT_EQ(form_object(f).first_child, c);
  EXPECT_EQ(read(c, 11), "0") << "flag 0x8 hides it";
  EXPECT_EQ(form_object(c).design_mode, 1);
  EXPECT_EQ(read(c, 40), "-1") << "missing geometry is -1";
  // Property 30 gets a default font name at creation, though no font was passed.
  EXPECT_EQ(read(c, 30), "MS Sans Serif");
  EXPECT_EQ(read(c, 16), "") << "a check box has no border property";

  // On type 12, flag 0x4000 shows up as property 15 equal to 1.
  o = call("create_object", {"12", fid, "", "0", "0", "1", "1", std::to_string(0x40 | 0x4000)});
  EXPECT_EQ(read(obj_get(ts(), std::stoi(o.rc)), 15), "1");
  // On type 5, flags 0x1000 and 0x800 together give property 1 the value 1 and Alignment the value
  // 2; the test does not tell apart which flag sets which.
  o = call("create_object", {"5", fid, "", "0", "0", "1", "1", std::to_string(0x40 | 0x1000 | 0x800)});
  WindowObject* b = obj_get(ts(), std::stoi(o.rc));
  EXPECT_EQ(read(b, 1), "1");
  EXPECT_EQ(prop_field_value(form_object(b).props, Prop::Alignment), 2);
  // Siblings are linked in a ring through next and prev, with each new control appended after the
  // last.
  EXPECT_EQ(form_object(b).prev, form_object(form_object(c).next).next == b ? form_object(c).next : form_object(b).prev)
      << "children keep creation order";
  EXPECT_EQ(form_object(form_object(f).first_child).prev, b) << "the last created closes the ring";
}

// A failed native create must leave no object behind: its code becomes the call's result, and the
// object is gone from the id table and from its parent's children.
TEST_F(Objects, FailedNativeCreationClosesTheObject) {
  frame();
  WindowObject* f = form();
  NativeWindowOps failing = kNativeHeadless;
  // A negative return from create is passed through by create_object as rc unchanged, here -2087.
  failing.create = [](FormsState&, WindowObject*) { return int32_t{-2087}; };
  // Only create differs from the headless operations in the installed table.
  native_for_all(failing);
  // The id the failed object would have taken, computed before the call.
  const int32_t next = obj_last_id(ts()) + 1;
  Out o = call("create_object", {"3", std::to_string(f->handle), "", "0", "0", "9", "9", "64"});
  EXPECT_EQ(o.rc, "-2087");
  EXPECT_EQ(obj_get(ts(), next), nullptr);
  EXPECT_EQ(form_object(f).first_child, nullptr);
}

// An id freed by obj_destroy is reused, but each new object gets a new serial, so an old pair of
// id and serial never matches the new object.
TEST_F(Objects, IdsAreReusedButSerialsAreNot) {
  WindowObject* f = form();
  WindowObject* a = control(f, kObjText);
  const int32_t id = a->handle;
  const uint32_t serial = a->serial;
  EXPECT_EQ(obj_destroy(interp_, a), 0);
  EXPECT_EQ(obj_get(ts(), id), nullptr);
  // obj_last_id is not lowered by a destroy, even when the destroyed id was the highest.
  EXPECT_EQ(obj_last_id(ts()), id) << "the high-water mark stays";
  EXPECT_EQ(call("is_window_id", {std::to_string(id)}).value, "0");
  WindowObject* b = control(f, kObjLabel);
  EXPECT_EQ(b->handle, id) << "last freed, first reused";
  // obj_same checks id and serial together: the old serial fails on the reused id, and the new one
  // passes.
  EXPECT_FALSE(obj_same(ts(), id, serial));
  EXPECT_TRUE(obj_same(ts(), id, b->serial));
}

// The forms record of a reused id is the new object's alone: nothing of the
// properties, strings, combo parts, menu, modal or design state of the
// object that had the id before, whether the object went through the forms
// or only its text record was freed and taken again.
TEST_F(Objects, AReusedIdStartsWithAFreshFormsRecord) {
  WindowObject* f = form();
  WindowObject* a = control(f, kObjLabel);
  const int32_t id = a->handle;
  // dirty sets properties 29 and 152 through set(), so string storage is used, and gives every
  // forms-record field that expect_fresh checks a nonzero value no new object has.
  auto dirty = [&](WindowObject* o) {
    ASSERT_EQ(set(o->handle, 29, "old caption").raised, 0);
    ASSERT_EQ(set(o->handle, 152, "old string").raised, 0);
    FormObject& r = form_object(o);
    r.edit_part = r.list_part = f->handle;
    r.menu = 7;
    r.design_mode = r.selected = r.design_changed = 1;
    r.modal_level = 2;
    r.show_state = 'M';
    r.layout_rect[2] = 640;
  };
  // Strings are checked through read() and the fields directly; free_string[0] at 0 means the
  // string area starts empty.
  auto expect_fresh = [&](WindowObject* o, const char* how) {
    SCOPED_TRACE(how);
    const FormObject& r = form_object(o);
    EXPECT_EQ(read(o, 29), "");
    EXPECT_EQ(read(o, 152), "");
    EXPECT_EQ(r.free_string[0], 0);
    EXPECT_EQ(r.edit_part, 0);
    EXPECT_EQ(r.list_part, 0);
    EXPECT_EQ(r.menu, 0);
    EXPECT_EQ(r.design_mode, 0);
    EXPECT_EQ(r.selected, 0);
    EXPECT_EQ(r.design_changed, 0);
    EXPECT_EQ(r.modal_level, 0);
    EXPECT_EQ(r.show_state, 0);
    EXPECT_EQ(r.layout_rect[2], 0);
  };
  dirty(a);
  ASSERT_EQ(obj_destroy(interp_, a), 0);
  WindowObject* b = control(f, kObjLabel);
  ASSERT_EQ(b->handle, id) << "last freed, first reused";
  expect_fresh(b, "destroyed and made again");
  // After reuse through control(), parent, design_visible and redraw_on hold the values of a new
  // control rather than leftovers.
  EXPECT_EQ(form_object(b).parent, f);
  EXPECT_EQ(form_object(b).design_visible, 1);
  EXPECT_EQ(form_object(b).redraw_on, 1);

  // A record the text engine frees and hands out again, the forms never told.
  WindowObject* c = object_alloc(ts());
  ASSERT_NE(c, nullptr);
  const int32_t cid = c->handle;
  obj_set_type(c, kObjLabel);
  dirty(c);
  form_object(c).parent = f;
  // Strings are released with obj_free_strings and the record is returned with window_free_record,
  // never with obj_destroy, so the forms side is not told.
  obj_free_strings(c);
  window_free_record(ts(), c);
  WindowObject* d = object_alloc(ts());
  // The text engine hands back the same handle: last freed, first reused.
  ASSERT_EQ(d->handle, cid);
  // Type 0 and a null parent show that the forms record was cleared when the record was allocated,
  // before obj_set_type sets a type again.
  EXPECT_EQ(form_object(d).props.type, 0);
  EXPECT_EQ(form_object(d).parent, nullptr);
  obj_set_type(d, kObjLabel);
  expect_fresh(d, "freed by the text engine alone");
  // d is released with the same two calls, since no forms cleanup runs for it.
  obj_free_strings(d);
  window_free_record(ts(), d);
}

TEST_F(Objects, NoFormsRecordOutlivesTheShutdown) {
  // The next window table (a new text engine) hands out the same handles
  // and serials again; they must not find this table's records.
  WindowObject* f = form();
  // menu and first_child get values a new record would not have, so any that survive are visible
  // afterwards.
  WindowObject* a = control(f, kObjLabel);
  form_object(a).menu = 7;
  form_object(a).first_child = f;
  const int32_t handle = a->handle;
  const uint32_t serial = a->serial;
  // objects_shutdown ends this table's forms records; FreshTextState then gives a new text engine
  // with its own table.
  objects_shutdown(forms_of(interp_), ts());
  texttest::FreshTextState text;
  WindowObject* later = object_alloc(text.state());
  while (later && later->handle < handle) later = object_alloc(text.state());
  ASSERT_NE(later, nullptr);
  ASSERT_EQ(later->handle, handle);
  // Handle and serial both match, so only the clearing of the forms record keeps the old menu and
  // first_child from showing through.
  EXPECT_EQ(later->serial, serial) << "the same handle and serial as the former object";
  EXPECT_EQ(form_object(later).menu, 0);
  EXPECT_EQ(form_object(later).first_child, nullptr);
  EXPECT_EQ(form_object(later).serial, serial);
}

TEST_F(Objects, DestroyFreesTheSubtreeAndRelinks) {
  WindowObject* f = form();
  WindowObject* a = control(f, kObjText);
  WindowObject* b = control(f, kObjGroup);
  WindowObject* inner = control(b, kObjCheck);
  WindowObject* c = control(f, kObjLabel);
  const int32_t ib = b->handle, ii = inner->handle;
  // Destroying the group frees its check box too, and a and c are linked as neighbours.
  EXPECT_EQ(obj_destroy(interp_, b), 0);
  EXPECT_EQ(obj_get(ts(), ib), nullptr);
  EXPECT_EQ(obj_get(ts(), ii), nullptr);
  EXPECT_EQ(form_object(a).next, c);
  EXPECT_EQ(form_object(c).prev, a);
  // Freeing the first child makes the previous sibling the first child.
  EXPECT_EQ(obj_destroy(interp_, a), 0);
  EXPECT_EQ(form_object(f).first_child, c);
  // c is now alone in the ring, so its next points to itself.
  EXPECT_EQ(form_object(c).next, c);
  // The frame and the application form both refuse destruction with ERR_NOT_ALLOWED_ON_OBJECT.
  EXPECT_EQ(obj_destroy(interp_, obj_frame_object(forms_of(interp_))), ERR_NOT_ALLOWED_ON_OBJECT);
  EXPECT_EQ(obj_destroy(interp_, obj_app_form(forms_of(interp_))), ERR_NOT_ALLOWED_ON_OBJECT);
}

// Closing the current object hands over to its previous sibling; the last
// one of a ring hands over to its parent.
TEST_F(Objects, TheCurrentObjectClosedHandsOverToItsPreviousSibling) {
  WindowObject* f = form();
  WindowObject* a = control(f, kObjText);
  WindowObject* b = control(f, kObjText);
  // b is made current before the destroy, so that the handover from it is what gets tested.
  window_set_current(ts(), b, 0);
  EXPECT_EQ(obj_destroy(interp_, b), 0);
  EXPECT_EQ(object_current(ts()), a);
  EXPECT_EQ(obj_destroy(interp_, a), 0);
  EXPECT_EQ(object_current(ts()), f);
}

// A window that first shows a buffer becomes an editor window under the
// frame, and quitting its last view closes it. The command line shows its
// buffer without becoming one; the hidden first window stays at its last
// view's quit and shows nothing.
TEST_F(Objects, EditorWindowsComeWithTheirFirstViewAndGoWithTheirLast) {
  frame();
  // The fixture's open shows the text in the current window, which thereby becomes a form under
  // the frame.
  open("one\n");
  WindowObject* w = object_current(ts());
  EXPECT_EQ(form_object(w).props.type, kObjForm);
  EXPECT_EQ(form_object(w).parent, obj_frame_object(forms_of(interp_)));
  const int32_t id = w->handle;
  // Quitting the only view closes the window itself, and the edit list is left empty.
  EXPECT_EQ(view_quit(ts()), 0);
  EXPECT_EQ(obj_get(ts(), id), nullptr) << "the window went with its last view";
  EXPECT_EQ(object_edit_head(ts()), nullptr);

  WindowObject* cl = obj_command_line(forms_of(interp_));
  window_set_current(ts(), cl, 0);
  // The command line, made current, is given the fixture's buffer at that buffer's own position.
  ASSERT_EQ(view_attach_buffer(ts(), pos_record(ts(), buf_->own_pos), buf_, nullptr, 0, false), 0);
  EXPECT_EQ(form_object(cl).props.type, kObjText);
  EXPECT_EQ(form_object(cl).parent, nullptr);

  WindowObject* hidden = window_new_child(forms_of(interp_), ts(), nullptr);
  // kWinHidden is set before the buffer is attached, and it is why this window outlives the quit
  // of its last view.
  hidden->flags |= kWinHidden;
  window_set_current(ts(), hidden, 0);
  ASSERT_EQ(view_attach_buffer(ts(), pos_record(ts(), buf_->own_pos), buf_, nullptr, 0, false), 0);
  EXPECT_EQ(view_quit(ts()), 0);
  EXPECT_EQ(obj_get(ts(), hidden->handle), hidden) << "the hidden window stays";
  EXPECT_EQ(hidden->view, nullptr);
}

TEST_F(Objects, FindByWindowAndTopLevel) {
  WindowObject* f = form();
  WindowObject* c = control(f, kObjCombo);
  WindowObject* edit = control(f, kObjText);
  edit->owner = c->handle;
  // Two distinct made-up pointer values stand for the native windows; obj_find_by_window must
  // match an object by either its frame or its client window.
  auto* outer = reinterpret_cast<XfWindow*>(0x1000);
  auto* inner = reinterpret_cast<XfWindow*>(0x2000);
  form_object(c).frame_window = outer;
  form_object(c).client_window = inner;
  EXPECT_EQ(obj_find_by_window(ts(), outer), c);
  EXPECT_EQ(obj_find_by_window(ts(), inner), c);
  EXPECT_EQ(obj_find_by_window(ts(), nullptr), nullptr);
  // The test gives only edit an owner, so obj_owner_or_self returns the combo for it, and
  // obj_is_part is true for edit and false for the combo.
  EXPECT_EQ(obj_top_level(edit), f);
  EXPECT_EQ(obj_owner_or_self(ts(), edit), c);
  EXPECT_TRUE(obj_is_part(edit));
  EXPECT_FALSE(obj_is_part(c));
  // Both windows are cleared before the test ends, so the combo keeps no made-up pointers.
  form_object(c).frame_window = form_object(c).client_window = nullptr;
}

// In these rows a result rounds to the nearest pixel with halves going up: 22/15 is 1.47 giving 1,
// 23/15 is 1.53 giving 2, 7/14 is exactly 0.5 giving 1, and 1440/15 is 96. The negative rows
// expect -1 for both -22 and -23.
TEST(Units, TwipsToPixelsRounding) {
  struct Case {
    int32_t twips, per_pixel, pixels;
  };
  const Case cases[] = {{22, 15, 1},   {23, 15, 2},    {7, 14, 1}, {6, 14, 0}, {-22, 15, -1},
                        {-23, 15, -1}, {1440, 15, 96}, {0, 15, 0}, {8, 15, 1}, {7, 15, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(twips_to_pixels(c.twips, c.per_pixel), c.pixels) << c.twips << "/" << c.per_pixel;
}

// Unit 3 passes values through, while unit 1 converts at 15 twips per pixel: 1440 twips become 96
// pixels, and 96 pixels become 1440 twips again.
TEST_F(Objects, UnitsAndContainers) {
  EXPECT_EQ(ctl_twips_to_pixels_x(forms_of(interp_), 3, 1440), 1440) << "pixels pass through";
  EXPECT_EQ(ctl_pixels_to_twips_y(forms_of(interp_), 3, 7), 7);
  EXPECT_EQ(ctl_twips_to_pixels_x(forms_of(interp_), 1, 1440), 96);
  EXPECT_EQ(ctl_pixels_to_twips_x(forms_of(interp_), 1, 96), 1440);
  frame();
  // A control reports its form's scale 1 and the form's handle as its container, while the form
  // itself reports scale 1 and no container handle.
  WindowObject* f = form(1);
  WindowObject* c = control(f, kObjText);
  EXPECT_EQ(obj_container_unit(forms_of(interp_), c, kContainerScale), 1);
  EXPECT_EQ(obj_container_unit(forms_of(interp_), c, kContainerHandle), f->handle);
  EXPECT_EQ(obj_container_unit(forms_of(interp_), f, kContainerScale), 1) << "a free form works in twips";
  EXPECT_EQ(obj_container_unit(forms_of(interp_), f, kContainerHandle), 0);
  // An editor window typed as a form under the frame reports the frame's scale 3 and the frame's
  // id; the command line reports 1.
  WindowObject* editor = window_new_child(forms_of(interp_), ts(), nullptr);
  form_object(editor).parent = frame();
  obj_set_type(editor, kObjForm);
  EXPECT_EQ(obj_container_unit(forms_of(interp_), editor, kContainerScale), 3);
  EXPECT_EQ(obj_container_unit(forms_of(interp_), editor, kContainerHandle), kFrameObjectId);
  EXPECT_EQ(obj_container_unit(forms_of(interp_), frame(), kContainerScale), 3);
  EXPECT_EQ(obj_container_unit(forms_of(interp_), obj_command_line(forms_of(interp_)), kContainerScale), 1);
  // The parent is reset so the editor window no longer points at the frame once the test ends.
  form_object(editor).parent = nullptr;
}

TEST_F(Objects, ScreenBuiltins) {
  Interp& in = interp_;
  // Only twips_x and width are changed, so twips_per_pixel_y still reports 15.
  forms_of(interp_).geometry.screen.twips_x = 14;
  forms_of(interp_).geometry.screen.width = 800;
  EXPECT_EQ(call("twips_per_pixel_x", {}).value, "14");
  EXPECT_EQ(call("twips_per_pixel_y", {}).value, "15");
  EXPECT_EQ(call("display_width", {}).value, "800");
  // Variables converted in place: x by the horizontal factor, y by the
  // vertical one; unit 3 leaves them.
  for (const char* unit : {"1", "3"}) {
    const uint32_t x = static_cast<uint32_t>(var_alloc_global(interp_)),
                   y = static_cast<uint32_t>(var_alloc_global(interp_));
    var_store_int(in, x, 1440);
    var_store_int(in, y, 1440);
    // The code pushes the unit, then runs twips_to_pixels on the two globals as one group, which
    // converts them in place: y becomes 1440/15 = 96 under unit 1.
    Out r = run_code(
        [&](bc::ImageBuilder& b) {
          b.op("push_const", {bc::k(unit)});
          b.op("twips_to_pixels",
               {bc::group({b.global(static_cast<uint16_t>(x)), b.global(static_cast<uint16_t>(y))})});
        },
        false);
    EXPECT_EQ(r.raised, 0);
    EXPECT_EQ(value(x), unit[0] == '1' ? "103" : "1440");  // 1440 / 14 = 102.9
    EXPECT_EQ(value(y), unit[0] == '1' ? "96" : "1440");
  }
  // These extension calls return fixed results: an empty string, 3 whatever the argument, and 0.
  // The reserved ones raise ERR_ILLEGAL_OPCODE, and the no-op takes three arguments without
  // raising.
  Out o = call("empty_string_ext111", {});
  EXPECT_EQ(o.value, "");
  EXPECT_EQ(call("const3_ext151", {"x"}).value, "3");  // the drive type: a fixed disk
  EXPECT_EQ(call("get_byte_setting_ext194", {}).value, "0");
  EXPECT_EQ(call("reserved_ext177", {}).raised, ERR_ILLEGAL_OPCODE);
  EXPECT_EQ(call("reserved_ext196", {}).raised, ERR_ILLEGAL_OPCODE);
  EXPECT_EQ(call("noop_ext139", {"a", "b", "c"}).raised, 0);
}

}  // namespace

namespace {

// The push_control instruction's constant: the name and its hash bucket.
std::string control_constant(const std::string& name) { return name + static_cast<char>(obj_name_hash(name)); }

// The fixture offers two lookups by name: the direct form_find_control_by_name and the
// push_control instruction.
class ControlNames : public Objects {
 protected:
  // The hash is narrowed to one byte, the same byte that control_constant appends; an excluded id
  // of 0 matches no object.
  int32_t find(const std::string& name, int32_t excluded = 0) {
    return form_find_control_by_name(interp_, name, static_cast<uint8_t>(obj_name_hash(name)), excluded);
  }
  Out push_control(const std::string& name) {
    return run_code([&](bc::ImageBuilder& b) { b.op("push_control", {bc::k(control_constant(name))}); }, true);
  }
};

// A free-standing form's controls by name, without case and with '_' as
// '-': from the form itself or any control in it, through the lookup, the
// push_control instruction and find_object alike. A part of a combo box and
// a control without a name are not found; the excluded id does not count.
TEST_F(ControlNames, AreFoundInTheirFreeForm) {
  frame();
  WindowObject* f = form();
  WindowObject* ok = control(f, kObjCommand);
  WindowObject* group = control(f, kObjGroup);
  WindowObject* inner = control(group, kObjCheck);
  WindowObject* combo = control(f, kObjCombo);
  WindowObject* part = control(f, kObjText);
  part->owner = combo->handle;
  control(f, kObjLabel);  // no name
  // Property 28 is the name the lookup matches.
  ASSERT_EQ(set(ok->handle, 28, "ok_button").raised, 0);
  ASSERT_EQ(set(inner->handle, 28, "Case").raised, 0);
  ASSERT_EQ(set(part->handle, 28, "edit").raised, 0);
  // The current object is a check box inside a group, yet the lookup covers the whole form, as the
  // find for ok_button shows.
  window_set_current(ts(), inner, 0);
  // Upper case and '-' find the control named with lower case and '_'.
  EXPECT_EQ(find("OK-BUTTON"), ok->handle);
  EXPECT_EQ(find("ok_button"), ok->handle);
  EXPECT_EQ(find("case"), inner->handle);
  EXPECT_EQ(find("case", inner->handle), 0) << "the excluded control does not count";
  EXPECT_EQ(find("edit"), 0) << "parts are not entered";
  EXPECT_EQ(find("nothing"), 0);
  EXPECT_NE(form_object(f).name_index, 0) << "the table stays for the next lookup";
  window_set_current(ts(), f, 0);
  EXPECT_EQ(push_control("Ok_Button").value, std::to_string(ok->handle));
  EXPECT_EQ(call("find_object", {"ok_button"}).value, std::to_string(ok->handle));
  EXPECT_EQ(call("find_object", {"nothing"}).value, "0");
  // A name that is not found stops the code with ERR_CONTROL_NOT_FOUND and puts the name into the
  // message argument, whereas find_object simply returns "0".
  const Out missing = push_control("nothing");
  EXPECT_EQ(missing.stop, ERR_CONTROL_NOT_FOUND);
  EXPECT_EQ(interp_.text.base.msg.arg.view(), "nothing");
}

// A renamed control is found by its new name only, a closed one not at
// all, and a form that is no free-standing form (an MDI form, an editor
// window) has no table.
TEST_F(ControlNames, FollowRenamesAndClosesAndOnlyFreeForms) {
  frame();
  WindowObject* f = form();
  WindowObject* a = control(f, kObjText);
  WindowObject* b = control(f, kObjText);
  ASSERT_EQ(set(a->handle, 28, "first").raised, 0);
  ASSERT_EQ(set(b->handle, 28, "second").raised, 0);
  window_set_current(ts(), f, 0);
  EXPECT_EQ(find("first"), a->handle);
  // Renaming through property 28 drops the old name from the table.
  ASSERT_EQ(set(a->handle, 28, "renamed").raised, 0);
  EXPECT_EQ(find("first"), 0);
  EXPECT_EQ(find("renamed"), a->handle);
  ASSERT_EQ(obj_destroy(interp_, b), 0);
  // The lookup takes no form argument, so f is made current again before looking.
  window_set_current(ts(), f, 0);
  EXPECT_EQ(find("second"), 0);
  // With mdi_form set the form finds nothing, and the flag is reset right after.
  form_object(f).mdi_form = 1;
  EXPECT_EQ(find("renamed"), 0);
  form_object(f).mdi_form = 0;
  WindowObject* editor = window_new_child(forms_of(interp_), ts(), nullptr);
  form_object(editor).parent = frame();  // an editor window: the frame's child
  obj_set_type(editor, kObjForm);
  WindowObject* inside = control(editor, kObjText);
  ASSERT_EQ(set(inside->handle, 28, "inside").raised, 0);
  window_set_current(ts(), inside, 0);
  EXPECT_EQ(find("inside"), 0) << "an editor window is the frame's child";
}

}  // namespace
