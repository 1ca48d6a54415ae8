// What the window system is asked for when an object's windows are made
// (class, outer class, create and frame flags, style bits by type and
// properties), and the font properties to and from a description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/obj_window.h"
#include "tests/forms/forms_fixture.h"
#include "winsys/fonts.h"

namespace {

using namespace formstest;

// Empty subclass, so these tests report under their own suite name while using the shared
// fixture's helpers such as frame(), form() and control().
class ObjWindow : public FormsTest {};

// One row of StyleForType: the object kind, the property ids and values applied on top of the tab
// stop, the creation mode and design flag passed in, and then the class names, flag words and
// style bits that obj_style_for_type must return.
struct StyleCase {
  const char* what;
  int32_t type;
  std::vector<std::pair<uint32_t, int32_t>> props;  // set before asking
  uint32_t mode;
  bool design;
  const char* cls;
  const char* outer;  // "" for none
  // Each flag word and the style word are compared whole, so a row must list every bit it expects,
  // not just the one it is about.
  uint32_t create_flags, frame_flags, style;
};

// Short names for the three shared style bits keep the rows compact; every other bit in the table
// is written as a plain number.
constexpr uint32_t V = kObjStyleVisible, D = kObjStyleDisabled, T = kObjStyleTabStop;

// Every row goes through the same order: pick the object, set design mode, set the tab stop by
// kind, apply the row's properties, then ask for the style. A row property with the tab stop's id
// would overwrite the value set here.
TEST_F(ObjWindow, StyleForType) {
  // Controls start visible and enabled; forms' properties are set per row.
  const StyleCase cases[] = {
      {"form, sizable",
       kObjForm,
       {{11, 1}, {16, 2}, {9, 1}, {10, 1}, {13, 1}},
       0,
       false,
       "zx_form",
       "",
       0x200,
       0x70 | 0x88,
       V},
      {"form, fixed single",
       kObjForm,
       {{11, 0}, {16, 1}, {9, 0}, {10, 0}, {13, 1}},
       0,
       false,
       "zx_form",
       "",
       0x200,
       0x40 | 9,
       0},
      {"form, no border", kObjForm, {{11, 0}, {16, 0}, {9, 1}, {10, 1}, {13, 1}}, 0, false, "zx_form", "", 0x200, 0, 0},
      {"form, dialog border",
       kObjForm,
       {{11, 0}, {16, 3}, {9, 1}, {10, 1}, {13, 0}},
       0,
       false,
       "zx_form",
       "",
       0x300,
       0x30 | 8,
       0},
      {"form in design mode", kObjForm, {{11, 0}, {16, 3}}, 0, true, "zx_form", "", 0x200, 0xC8, V},
      {"form, hidden mode",
       kObjForm,
       {{11, 1}, {16, 2}, {9, 1}, {10, 1}, {13, 1}},
       kCreateModeHidden,
       false,
       "zx_form",
       "",
       0x200,
       0xF8,
       0},
      {"text, bordered", kObjText, {{16, 1}}, kCreateModeChild, false, "zx_text", "", 0x400, 0, V | T | 0x10},
      {"text, disabled", kObjText, {{16, 0}, {2, 0}}, kCreateModeChild, false, "zx_text", "", 0x400, 0, V | T | D},
      {"disabled in design mode",
       kObjText,
       {{16, 0}, {2, 0}},
       kCreateModeChild,
       true,
       "zx_text",
       "",
       0x400,
       0,
       V | T | kObjStyleDesign},
      {"check box", kObjCheck, {}, kCreateModeChild, false, "zx_control", "", 0x400, 0, V | T | 2},
      {"command button", kObjCommand, {}, kCreateModeChild, false, "zx_control", "", 0x400, 0, V | T | 4},
      {"default button", kObjCommand, {{1, 1}}, kCreateModeChild, false, "zx_control", "", 0x400, 0, V | T | 12},
      {"default button, design",
       kObjCommand,
       {{1, 1}},
       kCreateModeChild,
       true,
       "zx_control",
       "",
       0x400,
       0,
       V | T | 4 | kObjStyleDesign},
      {"radio button", kObjRadio, {}, kCreateModeChild, false, "zx_control", "", 0x400, 0, V | T | 0x10},
      {"hidden check box", kObjCheck, {{11, 0}}, kCreateModeChild, false, "zx_control", "", 0x400, 0, T | 2},
      {"group frame", kObjGroup, {}, kCreateModeChild, false, "zx_frame", "", 0x400, 0, V | 0x2001},
      {"label", kObjLabel, {}, kCreateModeChild, false, "zx_label", "", 0x400, 0, V},
      {"list, scroll bars 3",
       kObjList,
       {{16, 1}, {18, 3}},
       kCreateModeChild,
       false,
       "zx_list",
       "ctlframe",
       0x400,
       0,
       V | T | 4 | 0x3000},
      {"drop-down list",
       kObjList,
       {{16, 0}, {18, 0}},
       kCreateModeChild | kCreateModeForm,
       false,
       "zx_list",
       "ctlframe",
       0x400,
       0,
       T},
      {"horizontal scroll bar", kObjHScroll, {}, kCreateModeChild, false, "zx_scroll", "", 0x400, 0, V | T | 4},
      {"vertical scroll bar", kObjVScroll, {}, kCreateModeChild, false, "zx_scroll", "", 0x400, 0, V | T | 2},
      {"combo box", kObjCombo, {{16, 1}}, kCreateModeChild, false, "zx_combo", "", 0x400, 1, V | T},
      {"combo box, design", kObjCombo, {{16, 0}}, kCreateModeChild, true, "zx_combo", "", 0x400, 0, V | T | 0x440000},
      {"picture, bordered", kObjPicture, {{16, 1}}, kCreateModeChild, false, "zx_picture", "ctlframe", 0x400, 1, V | 2},
      {"picture, no border", kObjPicture, {{16, 0}}, kCreateModeChild, false, "zx_picture", "ctlframe", 0x400, 0, V},
      {"gauge", kObjGauge, {}, kCreateModeChild, false, "zx_guage", "", 0x400, 0, V},
      {"spin", kObjSpin, {}, kCreateModeChild, false, "zx_spin", "ctlframe", 0x400, 0, V | 8},
  };
  // The frame is set up before any form, as in the other tests of this file; the object it returns
  // is not used here.
  frame();
  WindowObject* f = form();
  for (const StyleCase& k : cases) {
    SCOPED_TRACE(k.what);
    // Each form row takes a new form from form(), so nothing from an earlier row carries over;
    // control rows are all made under the one form f.
    WindowObject* o = k.type == kObjForm ? form() : control(f, k.type);
    // Design mode is set before the call because rows expect different bits with it on: a default
    // button's 12 becomes 4, and a disabled text box shows kObjStyleDesign instead of D.
    form_object(o).design_mode = k.design ? 1 : 0;
    // Tab stops as the test expects them: on for the kinds that take the focus.
    const bool tab = k.type == kObjText || (k.type >= kObjCheck && k.type <= kObjRadio) || k.type == kObjList ||
                     k.type == kObjHScroll || k.type == kObjVScroll || k.type == kObjCombo;
    // The tab stop is set for every object, and to 0 for the kinds not listed, so the T bit in
    // each row comes from here. kObjCheck through kObjRadio is compared as a range, so it depends
    // on how those kinds are numbered.
    prop_set_field(form_object(o).props, Prop::TabStop, tab ? 1 : 0);
    // Values are stored as uint32_t; every value in the table is a small non-negative number.
    for (auto [id, v] : k.props) prop_set_field(form_object(o).props, id, static_cast<uint32_t>(v));
    // k.mode is passed as given: the hidden-mode form expects style 0, where its twin with mode 0
    // keeps V.
    const ObjWindowStyle s = obj_style_for_type(forms_of(interp_), o, k.mode);
    EXPECT_STREQ(s.cls, k.cls);
    // s.outer may be null, and mapping it to "" keeps a null pointer out of EXPECT_STREQ.
    EXPECT_STREQ(s.outer ? s.outer : "", k.outer);
    EXPECT_EQ(s.create_flags, k.create_flags);
    EXPECT_EQ(s.frame_flags, k.frame_flags);
    // On failure the style words are printed in hex, which is how the table writes its bits.
    EXPECT_EQ(s.style, k.style) << std::hex << s.style << " " << k.style;
  }
}

// obj_style_for_type also writes to the object it is given; this test checks those writes rather
// than the returned style.
TEST_F(ObjWindow, StyleRecordsGroupAndDropDownState) {
  frame();
  WindowObject* f = form();
  WindowObject* g = control(f, kObjGroup);
  // The returned style is ignored; only the OwnPaint property set during the call is checked.
  obj_style_for_type(forms_of(interp_), g, kCreateModeChild);
  EXPECT_EQ(prop_field_value(form_object(g).props, Prop::OwnPaint), 1) << "a group frame records itself";
  WindowObject* l = control(f, kObjList);
  // Visible is forced to 1 first, so a 0 read afterwards can only come from the style call.
  prop_set_field(form_object(l).props, Prop::Visible, 1);
  // kCreateModeForm combined with kCreateModeChild is the same mode as the drop-down list row of
  // StyleForType, and here it clears Visible.
  obj_style_for_type(forms_of(interp_), l, kCreateModeChild | kCreateModeForm);
  EXPECT_EQ(prop_field_value(form_object(l).props, Prop::Visible), 0) << "a drop-down list is made hidden";
  // A combo box's picture part shows in design mode only when visible.
  WindowObject* combo = control(f, kObjCombo);
  WindowObject* pic = control(combo, kObjPicture);
  // Giving the picture the combo's handle as owner is what makes it a part of the combo.
  pic->owner = combo->handle;
  form_object(pic).design_mode = 1;
  prop_set_field(form_object(pic).props, Prop::Visible, 0);
  // Design mode does not add the visible bit here; the picture's own Visible of 0 decides.
  EXPECT_EQ(obj_style_for_type(forms_of(interp_), pic, kCreateModeChild).style & kObjStyleVisible, 0u);
  // A picture made on its own gets "ctlframe" as its outer class (see StyleForType), but as a
  // combo part it gets none.
  EXPECT_EQ(obj_style_for_type(forms_of(interp_), pic, kCreateModeChild).outer, nullptr)
      << "no frame around a combo part";
}

// obj_button_shown_value turns a stored value into the one a button shows, depending on the kind
// and, for a check box, on its three-state style.
TEST_F(ObjWindow, ButtonValues) {
  frame();
  WindowObject* f = form();
  WindowObject* check = control(f, kObjCheck);
  WindowObject* radio = control(f, kObjRadio);
  // value, three-state (property 15) -> shown by a check box, by a radio button
  const int32_t rows[][4] = {{0, 0, 0, 0}, {1, 0, 1, 1}, {2, 0, 1, 1}, {2, 1, 2, 1}, {-1, 0, 1, 1}, {-5, 1, 1, 1}};
  for (auto [value, three, c, r] : rows) {
    prop_set_field(form_object(check).props, Prop::Style, static_cast<uint32_t>(three));
    EXPECT_EQ(obj_button_shown_value(check, value), c) << value << " " << three;
    EXPECT_EQ(obj_button_shown_value(radio, value), r) << value;
  }
  // Setting one radio button of a group clears the others, through the property.
  WindowObject* radio2 = control(f, kObjRadio);
  // A second form with its own radio button set to 1 checks that clearing stays within one form.
  WindowObject* other_form = form();
  WindowObject* elsewhere = control(other_form, kObjRadio);
  prop_set_field(form_object(radio).props, Prop::Value, 1);
  prop_set_field(form_object(elsewhere).props, Prop::Value, 1);
  // Property 42 is written through set(), the path scripts use, so the clearing of the group
  // happens on that write and not on direct field writes like the two above.
  EXPECT_EQ(set(radio2->handle, 42, "1").raised, 0);
  EXPECT_EQ(prop_field_value(form_object(radio2).props, Prop::Value), 1);
  EXPECT_EQ(prop_field_value(form_object(radio).props, Prop::Value), 0);
  EXPECT_EQ(prop_field_value(form_object(elsewhere).props, Prop::Value), 1) << "another form's group is left alone";
  // Writing 0 to a button that is already cleared raises nothing and leaves radio2 at 1.
  EXPECT_EQ(set(radio->handle, 42, "0").raised, 0);
  EXPECT_EQ(prop_field_value(form_object(radio2).props, Prop::Value), 1) << "clearing one sets no other";
}

// obj_set_font writes a description into the object's font properties, and obj_get_font builds a
// description from them again; each row checks both directions.
TEST_F(ObjWindow, FontPropertiesRoundTrip) {
  frame();
  WindowObject* f = form();
  WindowObject* c = control(f, kObjLabel);
  struct Case {
    std::string face;
    int32_t size;
    uint32_t attrs;
    std::string face_back;
  };
  // 80 characters, more than the name property keeps: both the stored name and the one read back
  // are its first 63 characters.
  const std::string long_face(80, 'F');
  const Case cases[] = {
      {"Courier", 10, 0, "Courier"},
      {"Helvetica", 12, 1 | 2, "Helvetica"},
      {"Times", 9, 4 | 8 | 0x200, "Times"},
      {long_face, 14, 1 | 2 | 4 | 8 | 0x200, long_face.substr(0, 63)},
  };
  // All rows reuse one label, so each row must overwrite what the row before set; for example, the
  // Times row clears the bold and italic left by Helvetica.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.face);
    const FontDescription in = font_description(k.face.c_str(), k.size, k.attrs);
    obj_set_font(in, c);
    EXPECT_EQ(std::string(prop_block_string(form_object(c).props, Prop::FontName)), k.face_back);
    // Bits 1, 2, 4 and 8 of attrs map to the four font properties; 0x200 has no property checked
    // here but must still come back in out.attrs.
    EXPECT_EQ(prop_field_value(form_object(c).props, Prop::FontBold), (k.attrs & 1) ? 1 : 0) << "bold";
    EXPECT_EQ(prop_field_value(form_object(c).props, Prop::FontItalic), (k.attrs & 2) ? 1 : 0) << "italic";
    EXPECT_EQ(prop_field_value(form_object(c).props, Prop::FontStrikeout), (k.attrs & 4) ? 1 : 0) << "strike-out";
    EXPECT_EQ(prop_field_value(form_object(c).props, Prop::FontUnderline), (k.attrs & 8) ? 1 : 0) << "underline";
    // out starts zeroed on every row, so whatever it holds afterwards was written by obj_get_font.
    FontDescription out{};
    obj_get_font(c, &out);
    EXPECT_EQ(std::string(out.face), k.face_back);
    EXPECT_EQ(out.size, k.size);
    EXPECT_EQ(out.attrs, k.attrs);
  }
}

}  // namespace
