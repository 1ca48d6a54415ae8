// The built-ins on window objects that act through the window system, run
// as byte code without a display: the objects they accept, the conversions
// into and out of the objects' units, their error rows, and the headless
// answers (the window system's own answers: bi_window_ops_x_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/refresh.h"
#include "forms/ctl_common.h"
#include "forms/ctl_list.h"
#include "forms/forms_state.h"
#include "forms/obj_window.h"
#include "macro/interpreter.h"
#include "tests/forms/forms_fixture.h"
#include "tests/support/headless/view_fakes.h"

namespace {

using namespace formstest;

// Fixture for the headless window built-ins: a pixel-scaled form holds a command button and an
// image control, and each test makes one object current before it runs a built-in through call or
// call_vars.
class WindowOps : public FormsTest {
 protected:
  // The form's Left and Top are written in twips even though the form scales in pixels. The
  // button's place is in the form's unit, pixels, so the button's client origin on the screen
  // works out to (100 + 10, 200 + 20). The map_window_points cases depend on this.
  void SetUp() override {
    FormsTest::SetUp();
    frame();
    f_ = form(kScalePixels);
    prop_set_field(form_object(f_).props, Prop::Left, 1500);  // 100 pixels at 15 twips a pixel
    prop_set_field(form_object(f_).props, Prop::Top, 3000);   // 200
    button_ = control(f_, kObjCommand);
    prop_set_field(form_object(button_).props, Prop::Left, 10);
    prop_set_field(form_object(button_).props, Prop::Top, 20);
    image_ = control(f_, kObjImage);
  }
  // An object is passed to a built-in as its handle in decimal text, as in set_zorder's F row and
  // the map_window_points arguments.
  static std::string id(const WindowObject* o) { return std::to_string(o->handle); }
  // A built-in whose variable group starts with the given values.
  Out call_vars(std::string_view mnemonic, const std::vector<std::string>& args, const std::vector<std::string>& init) {
    Interp& in = interp_;
    bc::ImageBuilder b;
    std::vector<uint32_t> slots;
    std::vector<uint16_t> links;
    for (const std::string& v : init) {
      slots.push_back(static_cast<uint32_t>(var_alloc_global(interp_)));
      var_store_cstr(in, slots.back(), v.c_str());
      links.push_back(b.global(static_cast<uint16_t>(slots.back())));
    }
    const uint16_t p = b.proc(0, 0, 0);
    // The arguments are pushed as constants in the given order before the op that consumes them,
    // which is why the count operand is args.size().
    for (const auto& a : args) b.op("push_const", {bc::k(a)});
    b.op(mnemonic, {bc::cnt(static_cast<int>(args.size())), bc::group(links)});
    b.op("return");
    // Cleared so that raised reflects only this run; a code shown by an earlier call in the same
    // test would otherwise be read as this one's.
    vmtest::shown.clear();
    Out o;
    o.stop = run(b, p);
    // The last code shown is taken, not the first, and 0 stands for nothing shown.
    o.raised = vmtest::shown.empty() ? 0 : vmtest::shown.back().code;
    for (uint32_t s : slots) o.vars.push_back(value(s));
    return o;
  }
  WindowObject* f_ = nullptr;
  WindowObject* button_ = nullptr;
  WindowObject* image_ = nullptr;
};

TEST_F(WindowOps, SystemCodesMapToEditorCommands) {
  // columns: system-menu code, command (1: none)
  const int32_t rows[][2] = {{0xF000, 16388}, {0xF010, 16389}, {0xF020, 16385}, {0xF030, 16386},
                             {0xF040, 16390}, {0xF050, 24582}, {0xF060, 16391}, {0xF120, 16387},
                             {0xF130, 16392}, {0xF070, 1},     {0, 1},          {-1, 1}};
  // The system-menu code is streamed into the failure message so that a failing row names itself.
  for (auto [code, cmd] : rows) EXPECT_EQ(sc_to_command(code), static_cast<uint32_t>(cmd)) << code;
}

// Ids 0, 1 and 10 share system pointer 1. Past 11, both 12 and 254 are ignored while 255 is not,
// so the ignored ids are not simply the ones past a bound.
TEST_F(WindowOps, PointerIdsMapToSystemPointers) {
  // columns: pointer id, system pointer (-1: ignored)
  const int32_t rows[][2] = {{0, 1}, {1, 1}, {2, 5},  {3, 2},  {4, 10},  {5, 4},   {6, 7},    {7, 9},
                             {8, 6}, {9, 8}, {10, 1}, {11, 3}, {12, -1}, {-1, -1}, {255, 36}, {254, -1}};
  for (auto [id, sys] : rows) EXPECT_EQ(obj_pointer_system_id(id), sys) << id;
}

// Every case zeroes rc and runs with its own current object. raised is always compared, but rc is
// compared only when nothing was raised, so the "x" rows, which all raise, are never read for rc.
TEST_F(WindowOps, FrameAndFormOperations) {
  Interp& in = interp_;
  struct Case {
    const char* mnemonic;
    std::vector<std::string> args;
    WindowObject* current;
    ErrorCode raised;
    std::string rc;
  };
  // A form-type object whose parent is the frame object; the second menu_mnemonic row runs on it
  // instead of on a free form.
  WindowObject* editor = window_new_child(forms_of(in), ts(), nullptr);
  obj_set_type(editor, kObjForm);
  form_object(editor).parent = obj_frame_object(forms_of(in));
  const std::string F = id(f_);
  // 61472, 61536 and 61728 are 0xF020, 0xF060 and 0xF120, codes from the table above. 12345
  // appears in no row yet still returns 0, and 7 is refused as an argument. set_zorder accepts 0,
  // -1 or a live object's handle, but 999 matches none here. The button refuses the form-level
  // built-ins, and the image refuses set_zorder.
  const Case cases[] = {
      {"system_command", {"61472"}, f_, 0, "0"},
      {"system_command", {"61536"}, obj_frame_object(forms_of(in)), 0, "0"},
      {"system_command", {"12345"}, f_, 0, "0"},
      {"system_command", {"61472"}, button_, ERR_NOT_ALLOWED_ON_OBJECT, "0"},
      {"set_system_menu_text", {"61728", "Back"}, f_, 0, "0"},
      {"set_system_menu_text", {"7", "Back"}, f_, ERR_INVALID_ARGUMENT, "x"},
      {"set_system_menu_text", {"61728", "Back"}, button_, ERR_NOT_ALLOWED_ON_OBJECT, "x"},
      {"menu_mnemonic", {std::to_string(261 + 'f')}, f_, 0, "0"},
      {"menu_mnemonic", {std::to_string(261 + 'e')}, editor, 0, "0"},
      {"menu_mnemonic", {"262"}, button_, ERR_NOT_ALLOWED_ON_OBJECT, "0"},
      {"activate_window_by_name", {}, f_, 0, "-2087"},  // without a window
      {"activate_window_by_name", {"Notes"}, f_, 0, "-3022"},
      {"activate_window_by_name", {"Notes", "text"}, button_, 0, "-3022"},
      {"activate_window_by_name", {}, button_, ERR_NOT_ALLOWED_ON_OBJECT, "x"},
      {"set_zorder", {"0"}, button_, 0, "0"},
      {"set_zorder", {"-1"}, f_, 0, "0"},
      {"set_zorder", {F}, button_, 0, "0"},
      {"set_zorder", {"999"}, button_, ERR_INVALID_ARGUMENT, "0"},
      {"set_zorder", {"0"}, image_, ERR_NOT_ALLOWED_ON_OBJECT, "0"},
      {"set_mouse_pointer", {"0"}, f_, 0, "0"},
      {"set_mouse_pointer", {"11"}, f_, 0, "0"},
      {"set_mouse_pointer", {"12"}, f_, 0, "0"},
      {"set_mouse_pointer", {"-1"}, f_, 0, "0"},
      {"set_capture", {}, button_, 0, "0"},
      {"set_capture", {}, image_, 0, "0"},
      {"release_capture", {}, button_, 0, "0"},
  };
  for (const Case& k : cases) {
    // Many rows share a mnemonic, so the trace adds the first argument and the current object's
    // handle.
    SCOPED_TRACE(std::string(k.mnemonic) + " " + (k.args.empty() ? "" : k.args[0]) + " on " + id(k.current));
    window_set_current(ts(), k.current, 0);
    // The rc is zeroed first so that a built-in which leaves it untouched reads back "0", not the
    // previous case's value.
    vm_set_rc(in, 0);
    const Out o = call(k.mnemonic, k.args);
    EXPECT_EQ(o.raised, k.raised);
    if (k.raised == 0) {
      EXPECT_EQ(o.rc, k.rc);
    }
  }
}

TEST_F(WindowOps, FocusBuiltins) {
  EXPECT_EQ(call("focus_window_id", {}).value, "0") << "no window has the focus";
  window_set_current(ts(), button_, 0);
  // A pending focus change is delivered: the holder loses, the pending object gets it.
  std::vector<std::pair<int32_t, EventCode>> events;
  // The raiser is a captureless lambda used as a function pointer, so it can reach the test's
  // local vector only through a static pointer.
  static std::vector<std::pair<int32_t, EventCode>>* seen;
  seen = &events;
  ctl_set_event_raiser(forms_of(interp_), [](WindowObject* o, EventCode e) { seen->push_back({o->handle, e}); });
  // The focus state is set by hand so that focus_current finds a change waiting: the form holds
  // the focus and the button is pending.
  forms_of(interp_).focus.holder = f_->handle;
  forms_of(interp_).focus.pending = button_->handle;
  EXPECT_EQ(call("focus_current", {}).raised, 0);
  // The raiser is unhooked before the comparison, while events is still alive; the static pointer
  // to it would dangle once the test returns.
  ctl_set_event_raiser(forms_of(interp_), nullptr);
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, EventCode>>{{f_->handle, kEvOnLostFocus},
                                                                {button_->handle, kEvOnGotFocus}}));
  EXPECT_EQ(forms_of(interp_).focus.holder, button_->handle);
  EXPECT_EQ(object_current(ts()), button_);
}

// A deferred focus change waits while lost_running is set. Once it clears, the first flush
// delivers the lost/got pair and resets pending and deferred, so the second flush finds nothing to
// do and the pair appears once.
TEST_F(WindowOps, FlushDeliversADeferredFocusChangeOnce) {
  std::vector<std::pair<int32_t, EventCode>> events;
  static std::vector<std::pair<int32_t, EventCode>>* seen;
  seen = &events;
  ctl_set_event_raiser(forms_of(interp_), [](WindowObject* o, EventCode e) { seen->push_back({o->handle, e}); });
  FocusEvents& f = forms_of(interp_).focus;
  f.holder = f_->handle;
  f.pending = button_->handle;
  f.lost_running = true;
  app_flush_focus_events(forms_of(interp_));
  EXPECT_TRUE(events.empty()) << "not while ON-LOST-FOCUS runs";
  f.lost_running = false;
  app_flush_focus_events(forms_of(interp_));
  app_flush_focus_events(forms_of(interp_));
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, EventCode>>{{f_->handle, kEvOnLostFocus},
                                                                {button_->handle, kEvOnGotFocus}}));
  EXPECT_FALSE(f.deferred);
  EXPECT_EQ(f.pending, 0);
  // A pending object closed meanwhile gets nothing; the holder still loses it.
  events.clear();
  // A check box is made and then destroyed, so pending holds a handle whose object no longer
  // exists. The flush still takes the focus from the button, which became the holder in the
  // delivery above.
  WindowObject* gone = control(f_, kObjCheck);
  f.pending = gone->handle;
  obj_destroy(interp_, gone);
  app_flush_focus_events(forms_of(interp_));
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, EventCode>>{{button_->handle, kEvOnLostFocus}}));
  ctl_set_event_raiser(forms_of(interp_), nullptr);
}

TEST_F(WindowOps, MapWindowPointsThroughObjects) {
  // The form's client at (100, 200) on the screen, the button at (10, 20) in it.
  const std::string F = id(f_), B = id(button_);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> in;
    ErrorCode raised;
    std::vector<std::string> out;
  };
  // Worked example, button to screen: (5, 6) + button (10, 20) + form client (100, 200) = (115,
  // 226), and "0" maps the other way. Button to form adds only (10, 20). The third argument gives
  // the unit of the values: "3" maps one variable, its x, in pixels, and "1" is twips, where 75
  // and 90 twips are 5 and 6 pixels, giving 115 × 15 = 1725 and 226 × 15 = 3390. With 999 on
  // either side the variables keep their values.
  const Case cases[] = {
      {{B, "0"}, {"5", "6"}, 0, {"115", "226"}},
      {{"0", B}, {"115", "226"}, 0, {"5", "6"}},
      {{B, F}, {"5", "6"}, 0, {"15", "26"}},
      {{B, "0", "3"}, {"5"}, 0, {"115"}},
      {{B, "0", "1"}, {"75", "90"}, 0, {"1725", "3390"}},  // twips: 5 and 6 pixels
      {{B, "999"}, {"5", "6"}, ERR_INVALID_ARGUMENT, {"5", "6"}},
      {{"999", "0"}, {"5", "6"}, ERR_INVALID_ARGUMENT, {"5", "6"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args[0] + " -> " + k.args[1]);
    // The same variables carry the points in and the mapped points out.
    const Out o = call_vars("map_window_points", k.args, k.in);
    EXPECT_EQ(o.raised, k.raised);
    EXPECT_EQ(o.vars, k.out);
  }
}

TEST_F(WindowOps, MeasuringInTheObjectsUnit) {
  // 8 pixels a byte and 12 pixels high without a screen, in the unit the
  // object's geometry is given in: its container's scale mode, pixels (3)
  // or twips (1), never the control's own (its children's).
  window_set_current(ts(), button_, 0);
  // The button's own scale mode is set to twips, yet "abc" still measures 3 × 8 = 24, because the
  // button's form scales in pixels.
  prop_set_field(form_object(button_).props, Prop::ScaleMode, kScaleTwips);
  EXPECT_EQ(call("text_width", {"abc"}).value, "24");
  EXPECT_EQ(call("text_width", {""}).value, "0");
  EXPECT_EQ(call("font_height", {}).value, "12");
  // With the form in twips, the results are pixels times 15: 24 × 15 = 360 and 12 × 15 = 180. The
  // button's switch to pixels changes nothing.
  prop_set_field(form_object(f_).props, Prop::ScaleMode, kScaleTwips);
  prop_set_field(form_object(button_).props, Prop::ScaleMode, kScalePixels);
  EXPECT_EQ(call("text_width", {"abc"}).value, "360");
  EXPECT_EQ(call("font_height", {}).value, "180");
  // A free-standing form lies on the screen in twips.
  prop_set_field(form_object(f_).props, Prop::ScaleMode, kScalePixels);
  window_set_current(ts(), f_, 0);
  EXPECT_EQ(call("text_width", {"abc"}).value, "360");
}

// The button has no view, so both view built-ins refuse it. open gives the current editor window a
// buffer whose widest line, "abcd", is 4 × 8 = 32 pixels.
TEST_F(WindowOps, ViewBuiltins) {
  window_set_current(ts(), button_, 0);
  EXPECT_EQ(call("widest_line_width", {}).raised, ERR_NOT_ALLOWED_ON_OBJECT) << "no view";
  EXPECT_EQ(call("mark_window_changed", {}).raised, ERR_NOT_ALLOWED_ON_OBJECT);
  open("a\nabcd\nab\n");
  WindowObject* w = object_current(ts());
  prop_set_field(form_object(w).props, Prop::ScaleMode, kScalePixels);
  EXPECT_EQ(call("widest_line_width", {}).value, "32");
  prop_set_field(form_object(w).props, Prop::ScaleMode, kScaleTwips);
  EXPECT_EQ(call("widest_line_width", {}).value, "32") << "an editor window lies in the frame's pixels";
  EXPECT_EQ(call("mark_window_changed", {}).raised, 0);
  // changed works as a flag rather than a count: a second mark leaves it at 1.
  EXPECT_EQ(form_object(w).changed, 1);
  EXPECT_EQ(call("mark_window_changed", {}).raised, 0);
  EXPECT_EQ(form_object(w).changed, 1);
}

TEST_F(WindowOps, TabStopsOfAViewsTextDisplay) {
  open("a\tb\n");
  WindowObject* w = object_current(ts());
  // Before viewtest::views links the window to a display, the built-in stops the macro instead of
  // only raising.
  EXPECT_EQ(call("ctl_tab_stops", {"0", "40"}).stop, ERR_NOT_ALLOWED_ON_OBJECT) << "a view without a text display";
  EditorDisplay ed;
  const TextDisplay& d = ed.disp;
  // Links w to ed so the built-in finds ed's TextDisplay. redraw is zeroed so that the check after
  // the steps shows a set raised it.
  viewtest::views = {w, &ed};
  w->view->buffer->redraw = 0;
  // The editor window's unit is pixels.
  const bitest::Step steps[] = {
      {"ctl_tab_stops", {"0"}, 0, "", "0"},  // no table yet
      {"ctl_tab_stops", {"0", "40"}, 0, "", "40"},
      {"ctl_tab_stops", {"0"}, 0, "", "40"},
      {"ctl_tab_stops", {"199", "7"}, 0, "", "7"},
      {"ctl_tab_stops", {"200", "7"}, 0, "", "0"},  // outside the table: ignored
      {"ctl_tab_stops", {"-1", "1"}, 0, "", "1"},   // the option byte: no grid lines
      {"ctl_tab_stops", {"-1"}, 0, "", "1"},
      {"ctl_tab_stops", {}, ERR_INVALID_ARGUMENT, "", "*"},
      {"ctl_tab_stops", {"0", "1", "2"}, ERR_INVALID_ARGUMENT, "", "*"},
      {"ctl_tab_stops", {"zero", "1"}, ERR_INVALID_NUMBER_ARGUMENT, "", "*"},
  };
  for (const bitest::Step& st : steps) {
    SCOPED_TRACE(testing::PrintToString(st.args));
    bitest::check(st, call(st.mnemonic, st.args));
  }
  // After the steps, entry 0 is the 40 from the second step. The write at 199 succeeded where 200
  // was ignored, so the table holds indexes 0 through 199.
  ASSERT_TRUE(d.tab_stops);
  EXPECT_EQ(d.tab_stops[0], 40);
  EXPECT_EQ(d.tab_option, 1);
  EXPECT_EQ(w->view->buffer->redraw, 1) << "a set redraws the buffer";
  // -2 drops the table, and a later read of index 0 gives "0" as it did before any table existed.
  EXPECT_EQ(call("ctl_tab_stops", {"-2"}).value, "0");
  EXPECT_FALSE(d.tab_stops) << "-2 drops the table";
  EXPECT_EQ(call("ctl_tab_stops", {"0"}).value, "0");

  // A list on a form in twips (15 a pixel): widths go in and out through pixels.
  WindowObject* tf = form(kScaleTwips);
  WindowObject* list = control(tf, kObjList);
  // The list needs a buffer before it has a view that the tab-stop built-in accepts.
  ASSERT_EQ(list_create_buffer(ts(), list), 0);
  EditorDisplay led;
  viewtest::views = {list, &led};
  window_set_current(ts(), list, 0);
  EXPECT_EQ(call("ctl_tab_stops", {"0", "600"}).value, "600");
  EXPECT_EQ(call("ctl_tab_stops", {"1", "23"}).value, "30") << "23 twips are 2 pixels";
  ASSERT_TRUE(led.disp.tab_stops);
  EXPECT_EQ(led.disp.tab_stops[0], 40);
  EXPECT_EQ(led.disp.tab_stops[1], 2);
  // The option byte passes through unscaled: 1 comes back as 1, not 15.
  EXPECT_EQ(call("ctl_tab_stops", {"-1", "1"}).value, "1") << "the option byte is no width";

  // Objects without a view stop the macro.
  window_set_current(ts(), button_, 0);
  const Out o = call("ctl_tab_stops", {"0", "40"});
  EXPECT_EQ(o.stop, ERR_NOT_ALLOWED_ON_OBJECT);
  EXPECT_EQ(o.raised, ERR_NOT_ALLOWED_ON_OBJECT);
}

// Four corners are required. A fifth value is the colour and a sixth is a letter that must be one
// of the accepted ones: E passes and Q is refused. The image control refuses draw_shape outright.
TEST_F(WindowOps, DrawShapeArguments) {
  window_set_current(ts(), f_, 0);
  struct Case {
    std::vector<std::string> args;
    ErrorCode raised;
  };
  const Case cases[] = {
      {{"10", "20", "30", "40"}, 0},
      {{"10", "20", "30", "40", "65280", "E"}, 0},
      {{"10", "20", "30", "40", "65280", "Q"}, ERR_INVALID_ARGUMENT},
      {{"10", "20", "30"}, ERR_INVALID_ARGUMENT},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args.size());
    EXPECT_EQ(call("draw_shape", k.args).raised, k.raised);
  }
  window_set_current(ts(), image_, 0);
  EXPECT_EQ(call("draw_shape", {"1", "2", "3", "4"}).raised, ERR_NOT_ALLOWED_ON_OBJECT);
}

}  // namespace
