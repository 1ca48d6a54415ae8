// The form designer without X: snapping with the half-way rule, handle
// places and hit tests, the selection over a form's tree, and drags of one
// and of several objects run through the tracking built-in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/le.h"
#include "forms/ctl_props.h"
#include "forms/designer.h"
#include "forms/forms_state.h"
#include "macro/interpreter.h"
#include "macro/state_settings.h"
#include "tests/forms/forms_fixture.h"

namespace {

using bitest::Out;

// ---- snapping ----

TEST(GridSnap, RoundTruncatesTowardZero) {
  // The expected values all match adding half the spacing, dividing with truncation toward zero
  // and multiplying back: -40 on 60 gives -10, which truncates to 0, while -100 gives -70, which
  // truncates to -1 and so -60; a spacing of 1 returns the value itself.
  struct Case {
    int32_t v, g, want;
  };
  const Case cases[] = {
      {29, 60, 0},  {30, 60, 60},    {89, 60, 60},    {90, 60, 120}, {0, 60, 0},
      {-40, 60, 0}, {-100, 60, -60}, {-29, 60, 0},    {7, 5, 5},     {8, 5, 10},
      {44, 1, 44},  {-7, 1, -7},     {119, 120, 120}, {59, 120, 0},  {60, 120, 120},
  };
  for (const Case& c : cases) EXPECT_EQ(obj_grid_round(c.v, c.g), c.want) << c.v << " on " << c.g;
}

TEST(GridSnap, HalfWayRuleFromTheStartingValue) {
  struct Case {
    int32_t v, start, g, want;
    const char* why;
  };
  // From a start off the grid (100 on 60), the value holds at the start until it reaches half-way
  // to the neighbouring line. On the right, 110 goes on to 120; on the left, 80 still holds and 79
  // goes to 60. Past that point it rounds, so 135 gives 120 and 260 gives 240. From a start on the
  // grid (120) it rounds like obj_grid_round, so 149 stays and 150 jumps to 180. A spacing of 0 or
  // 1 leaves the value unchanged.
  const Case cases[] = {
      {105, 100, 60, 100, "off the grid, moved less than half-way: stays"},
      {109, 100, 60, 100, "one short of half-way to 120"},
      {110, 100, 60, 120, "half-way to 120"},
      {135, 100, 60, 120, "past half-way"},
      {100, 100, 60, 100, "not moved at all"},
      {80, 100, 60, 100, "left, less than half-way to 60"},
      {79, 100, 60, 60, "left, half-way to 60"},
      {30, 100, 60, 60, "far left rounds to the line"},
      {149, 120, 60, 120, "on the grid: rounds"},
      {150, 120, 60, 180, "on the grid: next line at half a step"},
      {91, 120, 60, 120, "on the grid, left"},
      {89, 120, 60, 60, "on the grid, left past half"},
      {260, 100, 60, 240, "a long drag rounds"},
      {105, 100, 1, 105, "spacing 1: no snapping"},
      {105, 100, 0, 105, "spacing 0: no snapping"},
  };
  for (const Case& c : cases) EXPECT_EQ(obj_grid_snap(c.v, c.start, c.g), c.want) << c.why;
}

// ---- handles ----

TEST(Handles, ControlHandlesAreCentredOnCornersAndMiddles) {
  const WinRect r{10, 20, 50, 40};
  // Handles come back clockwise from the top-left corner, corners and middles in turn. With size 5
  // each starts at its centre less 2: the top-left, centred on (10, 20), spans 8 to 13, and the
  // top middle, centred at x (10 + 50) / 2 = 30, spans 28 to 33.
  const auto h5 = design_handle_rects(r, false, 5, 5);
  const WinRect want5[8] = {{8, 18, 13, 23},  {28, 18, 33, 23}, {48, 18, 53, 23}, {48, 28, 53, 33},
                            {48, 38, 53, 43}, {28, 38, 33, 43}, {8, 38, 13, 43},  {8, 28, 13, 33}};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(h5[i].left, want5[i].left);
    EXPECT_EQ(h5[i].top, want5[i].top);
    EXPECT_EQ(h5[i].right, want5[i].right);
    EXPECT_EQ(h5[i].bottom, want5[i].bottom);
  }
  // An even size: from the centre less half.
  const auto h4 = design_handle_rects(WinRect{0, 0, 11, 7}, false, 4, 4);
  EXPECT_EQ(h4[4].left, 9);  // bottom-right centred on (11, 7)
  EXPECT_EQ(h4[4].top, 5);
  EXPECT_EQ(h4[1].left, 3);  // top middle: (0 + 11) / 2 = 5
}

TEST(Handles, FormHandlesLieInsideTheClient) {
  const auto h = design_handle_rects(WinRect{0, 0, 100, 60}, true, 5, 5);
  // A form's handles are kept within its own rectangle. Corners are pushed inward, so the right
  // ones start at 100 - 5 = 95 and the bottom ones at 60 - 5 = 55. The middles stay centred: 50 -
  // 2 = 48 across and 30 - 2 = 28 down.
  const int32_t want[8][2] = {{0, 0}, {48, 0}, {95, 0}, {95, 28}, {95, 55}, {48, 55}, {0, 55}, {0, 28}};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(h[i].left, want[i][0]);
    EXPECT_EQ(h[i].top, want[i][1]);
    EXPECT_EQ(h[i].right - h[i].left, 5);
    EXPECT_GE(h[i].left, 0);
    EXPECT_LE(h[i].right, 100);
    EXPECT_LE(h[i].bottom, 60);
  }
}

TEST(Handles, HitTestTable) {
  const WinRect r{10, 20, 50, 40};
  const WinRect clip{0, 0, 30, 100};  // the parent's client ends at x 30
  struct Case {
    int32_t x, y;
    bool clipped;
    int32_t want;
    const char* why;
  };
  // Codes 1 to 8 follow the clockwise order of the handle rectangles, and 0 is a miss. A handle's
  // right and bottom edges lie outside it. With a clip, only the part of a handle inside the clip
  // is hit, so the top middle (28 to 33) answers at x 29 but not at x 30.
  const Case cases[] = {
      {10, 20, false, 1, "top-left centre"},
      {8, 18, false, 1, "top-left corner pixel"},
      {7, 18, false, 0, "just left of it"},
      {12, 22, false, 1, "last pixel of the handle"},
      {13, 22, false, 0, "right edge excluded"},
      {30, 20, false, 2, "top middle"},
      {50, 20, false, 3, "top right"},
      {52, 30, false, 4, "right middle"},
      {50, 40, false, 5, "bottom right"},
      {30, 42, false, 6, "bottom middle"},
      {10, 40, false, 7, "bottom left"},
      {9, 30, false, 8, "left middle"},
      {30, 30, false, 0, "inside the control"},
      {10, 20, true, 1, "left handles are inside the clip"},
      {29, 20, true, 2, "the visible part of a cut handle"},
      {30, 20, true, 0, "the cut-off part of the top middle handle"},
      {50, 20, true, 0, "wholly outside the clip"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(design_hit_handle(r, false, 5, 5, c.clipped ? &clip : nullptr, c.x, c.y), c.want) << c.why;
  // Overlapping handles of a tiny control: the first code wins.
  EXPECT_EQ(design_hit_handle(WinRect{10, 10, 12, 12}, false, 5, 5, nullptr, 11, 11), 1);
  // At (13, 11) the top-left handle, 8 to 13 around (10, 10), no longer covers x 13. The top
  // middle, centred at x (10 + 12) / 2 = 11 and spanning 9 to 14, still does.
  EXPECT_EQ(design_hit_handle(WinRect{10, 10, 12, 12}, false, 5, 5, nullptr, 13, 11), 2);
}

TEST(Handles, BoundsOfSeveralRectangles) {
  // The bounds take the smallest left and top and the largest right and bottom over all
  // rectangles; an empty list gives a rectangle with no width.
  const WinRect b = design_bounds({{10, 20, 30, 40}, {5, 30, 12, 90}, {40, 25, 41, 26}});
  EXPECT_EQ(b.left, 5);
  EXPECT_EQ(b.top, 20);
  EXPECT_EQ(b.right, 41);
  EXPECT_EQ(b.bottom, 90);
  const WinRect none = design_bounds({});
  EXPECT_EQ(none.right - none.left, 0);
}

// ---- on objects ----

int32_t g_px = 0, g_py = 0;
// Reports the position held in g_px and g_py. SetUp installs it as the designer's pointer source,
// so op() decides where the tracking built-in sees the pointer.
void test_pointer(int32_t* x, int32_t* y) {
  *x = g_px;
  *y = g_py;
}

class Designer : public formstest::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // Sets a grid of 60 in both directions, written as little-endian 32-bit values into the
    // settings bytes. TearDown restores the defaults so the spacing does not reach later tests.
    le::put_u32(interp_.settings.data() + SET_GRID_X, 60);
    le::put_u32(interp_.settings.data() + SET_GRID_Y, 60);
    designer_set_pointer_source(forms_of(interp_), test_pointer);
    g_px = g_py = 0;
  }
  void TearDown() override {
    interp_.settings = settings_defaults();
    FormsTest::TearDown();
  }
  // A design-mode form in pixels with controls at the given places.
  WindowObject* design_form(int32_t scale = 3) {
    // The scale goes to form(). The tests pass 3 when children are placed in pixels and 1 when
    // they are in twips.
    WindowObject* f = form(scale);
    ctl_prop_set(f, Prop::Width, 400);
    ctl_prop_set(f, Prop::Height, 300);
    return f;
  }
  // Position and size are set through the properties, in the units of the parent's scale mode.
  WindowObject* at(WindowObject* parent, int32_t type, int32_t x, int32_t y, int32_t w, int32_t h) {
    WindowObject* c = control(parent, type);
    ctl_prop_set(c, Prop::Left, x);
    ctl_prop_set(c, Prop::Top, y);
    ctl_prop_set(c, Prop::Width, w);
    ctl_prop_set(c, Prop::Height, h);
    return c;
  }
  // Sets the design and selection flags directly, bypassing obj_tree_set_selected.
  static void design(WindowObject* o, bool selected) {
    form_object(o).design_mode = 1;
    form_object(o).selected = selected ? 1 : 0;
  }
  Out op(const std::string& letter, int32_t x, int32_t y) {
    g_px = x;
    g_py = y;
    return call("form_design_op", {letter}, 3);
  }
};

TEST_F(Designer, OneSelectedControlReportsItsHandle) {
  WindowObject* f = design_form();
  WindowObject* a = at(f, kObjCommand, 10, 20, 40, 20);  // (10,20)-(50,40)
  WindowObject* b = at(f, kObjText, 100, 100, 50, 20);
  design(f, false);
  design(a, true);
  design(b, false);
  int32_t id = -1, count = -1;
  // b is passed, but only a is selected: the answer comes from the selected object, and (50, 40)
  // is a's bottom-right corner. A miss still reports the selected object's id; with nothing
  // selected, both outputs are cleared to 0.
  EXPECT_EQ(obj_hit_handles(forms_of(interp_), b, 50, 40, &id, &count), kHandleBottomRight);
  EXPECT_EQ(id, a->handle);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(obj_hit_handles(forms_of(interp_), f, 30, 30, &id, &count), kHandleNone);
  EXPECT_EQ(id, a->handle) << "no hit: the last selected object";
  form_object(b).selected = 0;
  form_object(a).selected = 0;
  EXPECT_EQ(obj_hit_handles(forms_of(interp_), f, 50, 40, &id, &count), kHandleNone);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(count, 0);
}

TEST_F(Designer, SeveralSelectedObjectsNeverReportAHandle) {
  WindowObject* f = design_form();
  WindowObject* a = at(f, kObjCommand, 10, 20, 40, 20);
  WindowObject* b = at(f, kObjText, 100, 100, 50, 20);
  design(f, false);
  design(a, true);
  design(b, true);
  int32_t id = 0, count = 0;
  // With two selected, no handle is hit even on a's top-left corner. The id is the last selected
  // object met in pre-order over the tree, here b.
  EXPECT_EQ(obj_hit_handles(forms_of(interp_), a, 10, 20, &id, &count), kHandleNone);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(id, b->handle) << "the last selected object in pre-order";
  // A selected form counts but has no handle hit of its own.
  form_object(a).selected = form_object(b).selected = 0;
  form_object(f).selected = 1;
  EXPECT_EQ(obj_hit_handles(forms_of(interp_), a, 0, 0, &id, &count), kHandleNone);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(id, f->handle);
}

TEST_F(Designer, HandlesOfAControlInAFrameAreCutAtTheFrame) {
  WindowObject* f = design_form();
  WindowObject* group = at(f, kObjGroup, 50, 50, 100, 60);       // (50,50)-(150,110)
  prop_set_field(form_object(group).props, Prop::ScaleMode, 3);  // its children in pixels
  WindowObject* c = at(group, kObjText, 70, 10, 30, 20);         // (120,60)-(150,80) on the form
  design(f, false);
  design(group, false);
  design(c, true);
  // The group lies in the form's pixels and its children in its own, so c at (70, 10) lands at
  // (120, 60), its right edge on the group's at 150. The top-right handle spans 148 to 153 but is
  // cut at 150, leaving only 148 and 149 to hit.
  const WinRect r = design_object_rect(forms_of(interp_), c);
  EXPECT_EQ(r.left, 120);
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(obj_hit_grab_handle(forms_of(interp_), c, 149, 60), kHandleTopRight) << "the part inside the frame";
  EXPECT_EQ(obj_hit_grab_handle(forms_of(interp_), c, 150, 60), kHandleNone) << "the part outside the frame";
  EXPECT_EQ(obj_hit_grab_handle(forms_of(interp_), c, 151, 70), kHandleNone);
  EXPECT_EQ(obj_hit_grab_handle(forms_of(interp_), c, 120, 60), kHandleTopLeft);
}

TEST_F(Designer, FixedObjectsAreRefused) {
  int32_t id = 0, count = 0;
  // The application form, the frame and the command line are refused whatever their flags: no
  // handle and no count, and the tracking built-in raises when one of them is current.
  for (WindowObject* o : {obj_app_form(forms_of(interp_)), frame(), obj_command_line(forms_of(interp_))}) {
    form_object(o).design_mode = form_object(o).selected = 1;
    EXPECT_EQ(obj_hit_handles(forms_of(interp_), o, 0, 0, &id, &count), kHandleNone);
    EXPECT_EQ(count, 0);
    window_set_current(ts(), o, 0);
    const Out r = op("I", 0, 0);
    EXPECT_EQ(r.raised, ERR_NOT_ALLOWED_ON_OBJECT) << o->handle;
  }
}

TEST_F(Designer, WindowlessChildUnderAPoint) {
  WindowObject* f = design_form();
  WindowObject* img = at(f, kObjImage, 10, 10, 20, 20);
  WindowObject* hidden = at(f, kObjImage, 40, 10, 20, 20);
  ctl_prop_set(img, Prop::Visible, 1);
  ctl_prop_set(hidden, Prop::Visible, 0);
  // The hit rectangle runs from 10 up to, but not including, 30. A hidden image is found only once
  // both design_mode and design_visible are set.
  EXPECT_EQ(obj_windowless_child_at(forms_of(interp_), f, 15, 15), img);
  EXPECT_EQ(obj_windowless_child_at(forms_of(interp_), f, 30, 15), nullptr) << "right edge excluded";
  EXPECT_EQ(obj_windowless_child_at(forms_of(interp_), f, 45, 15), nullptr) << "not visible";
  form_object(hidden).design_mode = 1;
  form_object(hidden).design_visible = 1;
  EXPECT_EQ(obj_windowless_child_at(forms_of(interp_), f, 45, 15), hidden) << "design-visible in design mode";
}

TEST_F(Designer, OneObjectDragSnapsWithTheHalfWayRule) {
  // With 5 twips to a pixel and the form in twips, each pointer pixel moves the control 5. From x
  // 100, off the grid of 60, the first pixel gives 105 and holds, and the second gives 110 and
  // goes to 120. Vertically the start 120 is on the grid, so 115 rounds back to 120 and 150 rounds
  // on to 180.
  forms_of(interp_).geometry.screen.twips_x = forms_of(interp_).geometry.screen.twips_y =
      5;  // a pixel of the pointer is 5 twips
  WindowObject* f = design_form(1);
  WindowObject* c = at(f, kObjCommand, 100, 120, 300, 150);  // twips
  design(f, false);
  design(c, true);
  window_set_current(ts(), c, 0);
  struct Step {
    const char* letter;
    int32_t px, py;
    int32_t shown_x, shown_y;
  };
  const Step steps[] = {
      {"I", 50, 50, 100, 120},  // start: the object's place
      {"M", 51, 50, 100, 120},  // 105: stays
      {"M", 52, 50, 120, 120},  // 110: half-way to 120
      {"M", 57, 49, 120, 120},  // 135; y 115 stays at 120 (on the grid)
      {"M", 57, 56, 120, 180},  // y 150: half a step from the line at 120
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.letter) + std::to_string(s.px));
    const Out r = op(s.letter, s.px, s.py);
    EXPECT_EQ(r.raised, 0);
    EXPECT_EQ(design_track(forms_of(interp_)).shown_x, s.shown_x);
    EXPECT_EQ(design_track(forms_of(interp_)).shown_y, s.shown_y);
  }
  // The drop writes the last shown place into Left and Top, marks the control changed and leaves
  // the handles showing.
  const Out end = op("T", 57, 56);
  EXPECT_EQ(end.raised, 0);
  EXPECT_EQ(ctl_prop(c, Prop::Left), 120);
  EXPECT_EQ(ctl_prop(c, Prop::Top), 180);
  EXPECT_EQ(end.vars, (std::vector<std::string>{"0", "1", std::to_string(c->handle)}));
  EXPECT_TRUE(form_object(c).design_changed);
  EXPECT_EQ(design_handles_hidden(forms_of(interp_)), 0);
}

TEST_F(Designer, CancelledDragLeavesEverythingInPlace) {
  forms_of(interp_).geometry.screen.twips_x = forms_of(interp_).geometry.screen.twips_y = 5;
  WindowObject* f = design_form(1);
  WindowObject* c = at(f, kObjCommand, 100, 120, 300, 150);
  design(f, false);
  design(c, true);
  window_set_current(ts(), c, 0);
  op("I", 0, 0);
  op("M", 40, 40);
  EXPECT_TRUE(design_track(forms_of(interp_)).shown);
  // A cancel after a move clears the outline and leaves the properties as they were.
  EXPECT_EQ(op("C", 40, 40).raised, 0);
  EXPECT_FALSE(design_track(forms_of(interp_)).shown) << "the outline is erased";
  EXPECT_EQ(ctl_prop(c, Prop::Left), 100);
  EXPECT_EQ(ctl_prop(c, Prop::Top), 120);
  // A drag that ends where it began does not move either.
  op("I", 0, 0);
  op("T", 0, 0);
  EXPECT_EQ(ctl_prop(c, Prop::Left), 100);
}

TEST_F(Designer, SeveralObjectsMoveByTheRoundedOffset) {
  // Several selected objects move by one common snapped offset, converted back into their parent's
  // pixels. Each selected control therefore gains 4 across, a from 10 to 14 and b from 100 to 104,
  // while the unselected c stays put.
  forms_of(interp_).geometry.screen.twips_x = forms_of(interp_).geometry.screen.twips_y = 15;
  WindowObject* f = design_form(3);  // children in pixels
  WindowObject* a = at(f, kObjCommand, 10, 20, 40, 20);
  WindowObject* b = at(f, kObjText, 100, 100, 50, 20);
  WindowObject* c = at(f, kObjText, 200, 100, 50, 20);
  design(f, false);
  design(a, true);
  design(b, true);
  design(c, false);
  window_set_current(ts(), b, 0);
  const Out start = op("I", 10, 10);
  // The start reports the count of 2 selected objects and b, the current object, as the id, with
  // one outline kept for each selected object.
  EXPECT_EQ(start.vars, (std::vector<std::string>{"0", "2", std::to_string(b->handle)}));
  EXPECT_EQ(design_track(forms_of(interp_)).outlines.size(), 2u);
  // 3 pixels = 45 twips rounds to 60 (4 pixels); 1 pixel = 15 twips to 0.
  op("M", 13, 11);
  EXPECT_EQ(design_track(forms_of(interp_)).shown_x, 60);
  EXPECT_EQ(design_track(forms_of(interp_)).shown_y, 0);
  EXPECT_EQ(op("T", 13, 11).raised, 0);
  EXPECT_EQ(ctl_prop(a, Prop::Left), 14);
  EXPECT_EQ(ctl_prop(a, Prop::Top), 20);
  EXPECT_EQ(ctl_prop(b, Prop::Left), 104);
  EXPECT_EQ(ctl_prop(c, Prop::Left), 200) << "not selected: stays";
}

TEST_F(Designer, TrackingErrors) {
  WindowObject* f = design_form();
  WindowObject* img = at(f, kObjImage, 10, 10, 20, 20);
  WindowObject* c = at(f, kObjText, 50, 50, 20, 20);
  design(f, false);
  design(img, true);
  design(c, false);
  window_set_current(ts(), img, 0);
  // An image can start a drag, but its first move raises. An unknown letter is refused. Once the
  // tracked object is destroyed, both move and drop raise even with the form current. A drag
  // started on the form itself fails only at the drop.
  EXPECT_EQ(op("I", 0, 0).raised, 0);
  EXPECT_EQ(op("M", 5, 5).raised, ERR_NOT_ALLOWED_ON_OBJECT) << "an image is not dragged this way";
  window_set_current(ts(), c, 0);
  EXPECT_EQ(op("X", 0, 0).raised, ERR_INVALID_ARGUMENT);
  EXPECT_EQ(op("I", 0, 0).raised, 0);
  obj_destroy(interp_, c);
  window_set_current(ts(), f, 0);
  EXPECT_EQ(op("M", 5, 5).raised, ERR_INVALID_ARGUMENT) << "the tracked object is gone";
  EXPECT_EQ(op("T", 5, 5).raised, ERR_INVALID_ARGUMENT);
  // A form has no parent to move in.
  EXPECT_EQ(op("I", 0, 0).raised, 0);
  EXPECT_EQ(op("T", 0, 0).raised, ERR_INVALID_ARGUMENT);
}

TEST_F(Designer, SelectionChangesOnlyWhatDiffers) {
  WindowObject* f = design_form();
  WindowObject* a = at(f, kObjCommand, 10, 20, 40, 20);
  design(f, false);
  design(a, true);
  // Applies the flag to the form and to its child in the tree. a was already selected, so setting
  // 1 adds only the form's flag, and setting 0 clears both.
  obj_tree_set_selected(forms_of(interp_), f, 1);
  EXPECT_EQ(form_object(f).selected, 1);
  EXPECT_EQ(form_object(a).selected, 1);
  obj_tree_set_selected(forms_of(interp_), f, 0);
  EXPECT_EQ(form_object(f).selected, 0);
  EXPECT_EQ(form_object(a).selected, 0);
}

}  // namespace
