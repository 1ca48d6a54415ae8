// The rules every control shares, on objects without windows: focus events
// once per change, scroll-bar values, check-box cycles, radio groups, click
// recursion, the gauge's bar and the natural sizes of lists and combo boxes.

#include "forms/ctl_common.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "forms/ctl_props.h"
#include "forms/forms_state.h"
#include "macro/interpreter.h"
#include "tests/forms/forms_fixture.h"

namespace {

// Every raised event as (object handle, event code), in the order raised. It lives at namespace
// scope because the raisers installed below are lambdas that capture nothing, so shared state must
// be global. Each test clears it before it checks.
std::vector<std::pair<int32_t, EventCode>> events;

// The default raiser that bind_all installs. It records and does nothing else, so the tests see
// only which events fire and in what order.
void record(WindowObject* target, EventCode event) { events.emplace_back(target->handle, event); }

class CtlCommon : public formstest::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // The vector is global and outlives each test, so leftovers from an earlier test would show up
    // in later comparisons without this.
    events.clear();
  }
};

// Every raised event is recorded.
void bind_all(Interp& in) { ctl_set_event_raiser(forms_of(in), record); }

// Each style has its own cycle, starting from 0. Style 0 toggles 0,1. Style 1 runs 2,1,0
// (descending with wrap). Style 2 runs 1,2,0 (ascending with wrap). Style 3 never leaves 0.
TEST(CheckBox, CyclesByStyle) {
  struct Case {
    int32_t style;
    std::vector<int32_t> values;  // from 0, three clicks
  };
  const Case cases[] = {
      {0, {1, 0, 1}},
      {1, {2, 1, 0}},
      {2, {1, 2, 0}},
      {3, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    int32_t v = 0;
    std::vector<int32_t> got;
    // Each click feeds the previous result back in, so `got` is the sequence three successive
    // clicks would produce.
    for (int i = 0; i < 3; ++i) got.push_back(v = check_next_value(c.style, v));
    EXPECT_EQ(c.values, got);
  }
  // A value outside the style's cycle still maps into it: style 0 turns 5 into 0.
  EXPECT_EQ(0, check_next_value(0, 5)) << "style 0: anything but 0 becomes 0";
}

// Worked example: value 50 in 0..200 is a quarter, so the text is 25% and, on a 100-wide bar,
// right = 25. Vertical style 3 fills from the bottom: 40 - 40/4 gives top 30 and right is the full
// 80. Style 2 drops the text but keeps the 80/4 = 20 bar. An empty range and a value below the
// minimum both give 0%. A value past the maximum caps at 100% and the full width.
TEST(Gauge, BarAndPercentage) {
  struct Case {
    const char* what;
    int32_t min, max, value, style, w, h;
    std::string text;
    int32_t top, right;
    bool drawn;
  };
  const Case cases[] = {
      {"a quarter", 0, 200, 50, 0, 100, 20, "25%", 0, 25, true},
      {"empty range", 10, 10, 50, 0, 100, 20, "0%", 0, 0, true},
      {"below the minimum", 10, 20, 5, 1, 100, 20, "0%", 0, 0, true},
      {"past the maximum fills, never more", 0, 10, 30, 0, 100, 20, "100%", 0, 100, true},
      {"bar without text", 0, 4, 1, 2, 80, 20, "", 0, 20, true},
      {"vertical from the bottom", 0, 4, 1, 3, 80, 40, "", 30, 80, true},
      {"other styles: the frame only", 0, 4, 1, 7, 80, 40, "", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GaugeBar g = gauge_bar(c.min, c.max, c.value, c.style, c.w, c.h);
    EXPECT_EQ(c.text, g.text);
    EXPECT_EQ(c.drawn, g.drawn);
    // Geometry is checked only for drawn bars. Bottom always equals the full height, so only top
    // and right vary between styles.
    if (c.drawn) {
      EXPECT_EQ(c.top, g.top);
      EXPECT_EQ(c.right, g.right);
      EXPECT_EQ(c.h, g.bottom);
    }
  }
}

TEST(NaturalSize, ListRows) {
  // 2 x border + 3 + 15 x rows, rows = (100 - extra) / 15.
  EXPECT_EQ(2 * 2 + 3 + 15 * 6, list_natural_height(100, 15, 2, true, 0, false));
  EXPECT_EQ(3 + 15, list_natural_height(4, 15, 2, false, 0, false)) << "less than a line gives one line";
  // (100 - 16) / 15 truncates to 5 rows. Here the 16 replaces the fixed 3 pixels and the border
  // term.
  EXPECT_EQ(16 + 15 * 5, list_natural_height(100, 15, 2, false, 16, true)) << "editor style with a horizontal bar";
}

TEST(NaturalSize, ComboBoxParts) {
  // Drop-down: text 26 high (h = 20), a 16-pixel arrow picture, 120 x 80 at (10, 30).
  ComboLayout c = combo_layout_compute(0, 10, 30, 120, 80, 26, 15, 16, 75);
  EXPECT_EQ(26, c.combo_height);
  EXPECT_EQ(20, c.button_w);
  // The button sits 3 pixels in from the right edge: 120 - 20 - 3 = 97.
  EXPECT_EQ(120 - 20 - 3, c.button_x);
  EXPECT_EQ(3, c.edit_x);
  EXPECT_EQ(120 - 20 - 7, c.edit_w);
  EXPECT_EQ(20, c.edit_h);
  // With the default style the list gets 4 rows of 15 plus 6 pixels, so 66 in all.
  EXPECT_EQ(4 * 15 + 6, c.list_h) << "about an inch of whole rows";
  EXPECT_EQ(10 + 3, c.list_x) << "dropped below the box in its container";
  // The list's y is the box's top 30 plus 23, which is 3 pixels above the 26-high box's bottom
  // edge.
  EXPECT_EQ(30 + 23, c.list_y);
  // Simple: the list always shown below the text, no button.
  c = combo_layout_compute(1, 10, 30, 120, 80, 26, 15, 16, 75);
  EXPECT_EQ(0, c.button_w);
  EXPECT_EQ(114, c.edit_w);
  EXPECT_EQ(3 * 15 + 6, c.list_h);
  EXPECT_EQ(c.list_h + 26, c.combo_height);
  EXPECT_EQ(3, c.list_x);
  // Too narrow: the edit part keeps 2 pixels.
  c = combo_layout_compute(2, 0, 0, 10, 80, 7, 15, 16, 75);
  EXPECT_EQ(2, c.edit_w);
  EXPECT_EQ(2, c.edit_h);
}

// Scroll codes as these cases use them: 1 line down, 2 line up, 4 page up, 8 page down, 16 thumb
// track, 32 thumb position, 64 end scroll. Each case runs twice. ctl_scroll_value only computes
// the new value and event into its out-parameters. ctl_scroll_notify stores Value and raises
// exactly one event when the value changes.
TEST_F(CtlCommon, ScrollBarValues) {
  WindowObject* sb = control(form(), kObjVScroll);
  ctl_prop_set(sb, Prop::Min, 0);
  ctl_prop_set(sb, Prop::Max, 100);
  ctl_prop_set(sb, Prop::SmallChange, 1);
  ctl_prop_set(sb, Prop::LargeChange, 10);
  struct Case {
    const char* what;
    int32_t from, code, position;
    bool changes;
    int32_t to;
    EventCode event;
  };
  const Case cases[] = {
      {"line down by the small change", 50, 1, 0, true, 51, kEvOnChange},
      {"line up", 50, 2, 0, true, 49, kEvOnChange},
      {"page up by the large change", 50, 4, 0, true, 40, kEvOnChange},
      {"page down clamped", 95, 8, 0, true, 100, kEvOnChange},
      {"line down at the maximum raises nothing", 100, 1, 0, false, 100, 0},
      {"line up at the minimum raises nothing", 0, 2, 0, false, 0, 0},
      {"thumb position at the current value still changes", 30, 32, 30, true, 30, kEvOnChange},
      {"thumb position clamped", 30, 32, 500, true, 100, kEvOnChange},
      {"thumb track raises ON-SCROLL", 30, 16, 44, true, 44, kEvOnScroll},
      {"end scroll does nothing", 30, 64, 0, false, 30, 0},
      {"code 0 does nothing", 30, 0, 0, false, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset before each case, because the notify call below writes the new value back into the
    // property.
    ctl_prop_set(sb, Prop::Value, c.from);
    int32_t v = c.from;
    EventCode ev = 0;
    EXPECT_EQ(c.changes, ctl_scroll_value(sb, c.code, c.position, &v, &ev));
    if (c.changes) {
      EXPECT_EQ(c.to, v);
      EXPECT_EQ(c.event, ev);
    }
    events.clear();
    bind_all(interp_);
    EXPECT_EQ(c.changes, ctl_scroll_notify(forms_of(interp_), sb, c.code, c.position));
    // In the no-change cases `to` equals `from`, so this also checks that Value is left untouched.
    EXPECT_EQ(c.to, ctl_prop(sb, Prop::Value));
    EXPECT_EQ(c.changes ? 1u : 0u, events.size());
    // The raiser is cleared so later cases and tests do not record into `events` through it.
    ctl_set_event_raiser(forms_of(interp_), nullptr);
  }
}

// Clicking one radio sets it to 1 and every other radio under the same form to 0. A check box on
// the same form and a radio on a different form keep their values.
TEST_F(CtlCommon, RadioGroupHoldsOneChoice) {
  WindowObject* f = form();
  WindowObject* r1 = control(f, kObjRadio);
  WindowObject* r2 = control(f, kObjRadio);
  WindowObject* r3 = control(f, kObjRadio);
  WindowObject* chk = control(f, kObjCheck);
  WindowObject* other_form = form();
  WindowObject* elsewhere = control(other_form, kObjRadio);
  ctl_prop_set(elsewhere, Prop::Value, 1);
  ctl_prop_set(chk, Prop::Value, 1);
  std::vector<std::pair<int32_t, int32_t>> checks;
  // Static, because the click callback passed to btn_click is a capture-free lambda and can reach
  // `checks` only through this pointer.
  static std::vector<std::pair<int32_t, int32_t>>* sink = nullptr;
  sink = &checks;
  bind_all(interp_);
  // r3 is clicked twice: re-clicking the chosen radio still reports all three states and raises
  // one event.
  for (WindowObject* clicked : {r2, r1, r3, r3}) {
    checks.clear();
    events.clear();
    btn_click(interp_, clicked, 0, [](WindowObject* o, int32_t v) { sink->emplace_back(o->handle, v); });
    for (WindowObject* r : {r1, r2, r3}) EXPECT_EQ(r == clicked ? 1 : 0, ctl_prop(r, Prop::Value));
    EXPECT_EQ(3u, checks.size()) << "each radio of the group is told its state";
    EXPECT_EQ((std::vector<std::pair<int32_t, EventCode>>{{clicked->handle, kEvLButtonUp}}), events);
  }
  EXPECT_EQ(1, ctl_prop(elsewhere, Prop::Value)) << "radio buttons under another parent are not touched";
  EXPECT_EQ(1, ctl_prop(chk, Prop::Value));
}

TEST_F(CtlCommon, CheckBoxAndCommandButtonClicks) {
  WindowObject* f = form();
  WindowObject* chk = control(f, kObjCheck);
  // Style 1 follows the same 2,1,0 cycle that check_next_value gives for style 1.
  ctl_prop_set(chk, Prop::Style, 1);
  bind_all(interp_);
  std::vector<int32_t> values;
  for (int i = 0; i < 3; ++i) {
    btn_click(interp_, chk, 0, nullptr);
    values.push_back(ctl_prop(chk, Prop::Value));
  }
  EXPECT_EQ((std::vector<int32_t>{2, 1, 0}), values);
  EXPECT_EQ(3u, events.size());
  WindowObject* cmd = control(f, kObjCommand);
  events.clear();
  // The command-button clicks differ only in the value shifted into the upper 16 bits. 1 raises
  // LButtonUp, 2 raises LButtonDblClk, and 3 raises nothing.
  btn_click(interp_, cmd, 1 << 16, nullptr);
  btn_click(interp_, cmd, 2 << 16, nullptr);
  btn_click(interp_, cmd, 3 << 16, nullptr);
  EXPECT_EQ((std::vector<std::pair<int32_t, EventCode>>{{cmd->handle, kEvLButtonUp}, {cmd->handle, kEvLButtonDblClk}}),
            events);
  // In design mode a check box changes but raises nothing.
  form_object(chk).design_mode = 1;
  events.clear();
  btn_click(interp_, chk, 0, nullptr);
  EXPECT_EQ(2, ctl_prop(chk, Prop::Value));
  EXPECT_TRUE(events.empty());
}

// Counts raiser calls. It is global because the raiser lambda below cannot capture.
int nested = 0;

// The raiser re-raises a click on the same button from inside itself. Nesting stops at
// kObjEventDepthLimit calls and reports ERR_RECURSION_TOO_DEEP, and click_depth must unwind back
// to 0 afterwards.
TEST_F(CtlCommon, ClicksNestedPastTwentyStopWithRecursionTooDeep) {
  WindowObject* cmd = control(form(), kObjCommand);
  nested = 0;
  ctl_set_event_raiser(forms_of(interp_), [](WindowObject* t, EventCode) {
    ++nested;
    // interp_current() stands in for the fixture's interp_, which a capture-free lambda cannot
    // reach.
    btn_raise_click(interp_current(), t);
  });
  vmtest::shown.clear();
  btn_raise_click(interp_, cmd);
  EXPECT_EQ(kObjEventDepthLimit, nested);
  ASSERT_FALSE(vmtest::shown.empty());
  EXPECT_EQ(ERR_RECURSION_TOO_DEEP, vmtest::shown.back().code);
  EXPECT_EQ(0, forms_of(interp_).focus.click_depth);
}

// Got, lost and got again on two controls yield exactly three events in call order. The last got
// also records b as the form's focus_child.
TEST_F(CtlCommon, OneLostAndOneGotPerFocusChange) {
  WindowObject* f = form();
  WindowObject* a = control(f, kObjText);
  WindowObject* b = control(f, kObjCommand);
  bind_all(interp_);
  ctl_focus_got(forms_of(interp_), a, nullptr);
  ctl_focus_lost(forms_of(interp_), a, nullptr);
  ctl_focus_got(forms_of(interp_), b, nullptr);
  EXPECT_EQ((std::vector<std::pair<int32_t, EventCode>>{
                {a->handle, kEvOnGotFocus}, {a->handle, kEvOnLostFocus}, {b->handle, kEvOnGotFocus}}),
            events);
  EXPECT_EQ(b->handle, form_object(f).focus_child) << "the form remembers its last focused control";
  // Deferred: the lost event is skipped and b only becomes pending, until delivery.
  events.clear();
  // Switched directly on the shared focus state. While it is set, focus calls queue their events
  // instead of raising them.
  forms_of(interp_).focus.deferred = true;
  ctl_focus_lost(forms_of(interp_), b, nullptr);
  ctl_focus_got(forms_of(interp_), a, nullptr);
  EXPECT_TRUE(events.empty());
  forms_of(interp_).focus.deferred = false;
  // Delivery replays the queue in order: b's lost, then a's got.
  ctl_deliver_focus_events(forms_of(interp_));
  EXPECT_EQ((std::vector<std::pair<int32_t, EventCode>>{{b->handle, kEvOnLostFocus}, {a->handle, kEvOnGotFocus}}),
            events);
}

// Stops are visited by TabIndex: b(1), c(2), a(3). `off` has TabStop 0 and `hidden` is invisible,
// so both are skipped. `no_index`, at TabIndex 0, is never reached in these walks.
TEST_F(CtlCommon, TabStopsInTabIndexOrderWithWrapAround) {
  WindowObject* f = form();
  WindowObject* a = control(f, kObjText);
  WindowObject* b = control(f, kObjCommand);
  WindowObject* c = control(f, kObjCheck);
  WindowObject* off = control(f, kObjText);
  WindowObject* hidden = control(f, kObjText);
  WindowObject* no_index = control(f, kObjText);
  const std::pair<WindowObject*, int32_t> index[] = {{a, 3}, {b, 1}, {c, 2}, {off, 4}, {hidden, 5}, {no_index, 0}};
  for (auto [o, i] : index) {
    ctl_prop_set(o, Prop::TabIndex, i);
    ctl_prop_set(o, Prop::TabStop, 1);
    ctl_prop_set(o, Prop::Visible, 1);
    ctl_prop_set(o, Prop::Enabled, 1);
  }
  ctl_prop_set(off, Prop::TabStop, 0);     // not a tab stop
  ctl_prop_set(hidden, Prop::Visible, 0);  // not visible
  EXPECT_EQ(c, ctl_next_tab_stop(forms_of(interp_), b, false));
  EXPECT_EQ(a, ctl_next_tab_stop(forms_of(interp_), c, false));
  EXPECT_EQ(b, ctl_next_tab_stop(forms_of(interp_), a, false)) << "past the last wraps to the first";
  EXPECT_EQ(a, ctl_next_tab_stop(forms_of(interp_), b, true)) << "backwards from the first wraps to the last";
  EXPECT_EQ(c, ctl_next_tab_stop(forms_of(interp_), a, true));
  // A start that is not itself a stop begins at the lowest index, b.
  EXPECT_EQ(b, ctl_next_tab_stop(forms_of(interp_), off, false)) << "from outside the stops: the first";
  // On a fresh form the lone control is the only stop, so there is nowhere to move and the result
  // is null.
  WindowObject* lone = control(form(), kObjText);
  ctl_prop_set(lone, Prop::TabIndex, 1);
  ctl_prop_set(lone, Prop::TabStop, 1);
  ctl_prop_set(lone, Prop::Visible, 1);
  EXPECT_EQ(nullptr, ctl_next_tab_stop(forms_of(interp_), lone, false)) << "the only stop goes nowhere";
}

// The object the raiser below refocuses. It is global because that lambda captures nothing.
WindowObject* bounce_to = nullptr;

// A got-focus handler that moves the focus back to its own object raises no
// second ON-GOT-FOCUS for it.
TEST_F(CtlCommon, HandlerMovingTheFocusRaisesNoSecondGot) {
  WindowObject* f = form();
  WindowObject* a = control(f, kObjText);
  bounce_to = a;
  // The raiser re-enters ctl_focus_got for the object that already has the focus. Only the first
  // ON-GOT-FOCUS may reach `events`.
  ctl_set_event_raiser(forms_of(interp_), [](WindowObject* t, EventCode e) {
    events.emplace_back(t->handle, e);
    if (e == kEvOnGotFocus) ctl_focus_got(forms_of(interp_current()), bounce_to, nullptr);
  });
  ctl_focus_got(forms_of(interp_), a, nullptr);
  EXPECT_EQ((std::vector<std::pair<int32_t, EventCode>>{{a->handle, kEvOnGotFocus}}), events);
}

}  // namespace
