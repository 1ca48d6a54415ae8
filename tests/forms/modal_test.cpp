// Modal forms without a screen: the refusals of show_modal and end_modal,
// the modal loop ending with the result a close or end_modal keeps, the
// windows disabled meanwhile and enabled after, closing every modal form,
// closing with a result, and the ends of wait_var.
#include <gtest/gtest.h>

#include <functional>
#include <list>

#include "base/check.h"
#include "forms/forms_state.h"
#include "forms/modal.h"
#include "macro/interpreter.h"
#include "tests/forms/forms_fixture.h"

namespace {

using namespace formstest;

// What the fake message pump does on each dispatch; the count of dispatches.
std::function<int32_t(bool)> on_dispatch;
// Counted before on_dispatch runs, so inside a handler the first dispatch reads 1 and the tests
// branch on that number.
int dispatches = 0;

// Each test gets a fake message pump, so the modal loop and wait_var can run without a screen. The
// pump lambda captures nothing, so the state it needs lives in the file-level globals above.
class Modal : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // Both globals outlive a test, so they are reset here; otherwise one test's count or handler
    // would carry into the next.
    dispatches = 0;
    on_dispatch = nullptr;
    // Each call counts first and then defers to the test's handler. With no handler it answers 0,
    // which the tests below treat as the queue having ended.
    forms_of(interp_).modal.pump.dispatch_one = [](bool wait) -> int32_t {
      ++dispatches;
      return on_dispatch ? on_dispatch(wait) : 0;
    };
  }
  void TearDown() override {
    // Cleared before the base teardown, so a dispatch made while tearing down does not run a
    // lambda that captured this test's fixture.
    on_dispatch = nullptr;
    FormsTest::TearDown();
  }
  // A visible, enabled free form.
  WindowObject* shown_form() {
    WindowObject* f = form();
    // Both flags are set because windows_enable_all leaves invisible forms alone.
    prop_set_field(form_object(f).props, Prop::Visible, 1);
    prop_set_field(form_object(f).props, Prop::Enabled, 1);
    return f;
  }
  static int32_t enabled(const WindowObject* o) { return prop_field_value(form_object(o).props, Prop::Enabled); }
  // show_modal names its form by the handle written in decimal.
  static std::string id(const WindowObject* o) { return std::to_string(o->handle); }
};

// Every refusal must raise before the modal loop starts, which dispatches staying at 0 proves.
TEST_F(Modal, ShowModalRefusals) {
  frame();
  WindowObject* f = shown_form();
  WindowObject* c = control(f, kObjCommand);
  WindowObject* editor = window_new_child(forms_of(interp_), ts(), nullptr);
  obj_set_type(editor, kObjForm);
  // A form whose parent is the frame counts as an editor window.
  form_object(editor).parent = frame();  // an editor window
  WindowObject* modal = shown_form();
  form_object(modal).modal_level = 1;
  struct Case {
    std::string id;
    ErrorCode raised;
  };
  // Ids that name no object (0, 999) raise invalid argument, while existing objects that cannot be
  // shown modally raise not allowed.
  const Case cases[] = {
      {std::to_string((5 << 16) | 1), ERR_REQUIRES_DISPLAYED_OBJECT},  // a template's control
      {"0", ERR_INVALID_ARGUMENT},
      {"999", ERR_INVALID_ARGUMENT},
      {id(c), ERR_NOT_ALLOWED_ON_OBJECT},
      {"1", ERR_NOT_ALLOWED_ON_OBJECT},  // the application form
      {"2", ERR_NOT_ALLOWED_ON_OBJECT},  // the frame object
      {"3", ERR_NOT_ALLOWED_ON_OBJECT},  // the command line
      {id(editor), ERR_NOT_ALLOWED_ON_OBJECT},
      {id(modal), ERR_NOT_ALLOWED_ON_OBJECT},  // already modal
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(call("show_modal", {k.id}).raised, k.raised);
    EXPECT_EQ(dispatches, 0) << "no loop ran";
  }
  // Checked outside the table: the level is cleared so that the refusal comes from the MDI flag
  // alone, not from the form already being modal.
  form_object(modal).mdi_form = 1;
  form_object(modal).modal_level = 0;
  EXPECT_EQ(call("show_modal", {id(modal)}).raised, ERR_NOT_ALLOWED_ON_OBJECT) << "an MDI form";
}

TEST_F(Modal, LoopEndsWithTheResultOfAClose) {
  frame();
  WindowObject* other = shown_form();
  WindowObject* f = shown_form();
  // Statics let the handler reach the forms while capturing only this.
  static WindowObject* s_form;
  static WindowObject* s_other;
  s_form = f, s_other = other;
  on_dispatch = [this](bool wait) -> int32_t {
    EXPECT_TRUE(wait) << "the modal loop waits for messages";
    EXPECT_EQ(form_object(s_form).modal_level, 1);
    EXPECT_EQ(prop_field_value(form_object(s_other).props, Prop::Enabled), 0) << "the other form is disabled meanwhile";
    EXPECT_EQ(prop_field_value(form_object(s_form).props, Prop::Enabled), 1) << "the modal form itself is not";
    // The first two dispatches stand for other messages; on the third the form closes itself, so
    // the loop ends after exactly 3.
    if (dispatches < 3) return 1;  // other messages first
    // window_close_result acts on the current object, so the modal form is made current first.
    window_set_current(ts(), s_form, 0);
    const std::string result = "chosen";
    EXPECT_EQ(window_close_result(interp_, &result, -1), 0);
    return 1;
  };
  // The handle is kept because the close destroys the form, and f cannot be read afterwards.
  const int32_t fid = f->handle;
  const Out o = call("show_modal", {std::to_string(fid)});
  EXPECT_EQ(o.raised, 0);
  // The result given to the close becomes show_modal's value.
  EXPECT_EQ(o.value, "chosen");
  EXPECT_EQ(dispatches, 3);
  EXPECT_EQ(obj_get(ts(), fid), nullptr) << "the close destroyed the form";
  EXPECT_EQ(enabled(other), 1) << "enabled again";
}

TEST_F(Modal, LoopEndsWhenTheQueueEnds) {
  frame();
  WindowObject* other = shown_form();
  WindowObject* f = shown_form();
  // The first dispatch answers 1 and the second 0, so the loop sees an empty queue at dispatch 2
  // and ends with no result.
  on_dispatch = [](bool) -> int32_t { return dispatches < 2 ? 1 : 0; };
  const Out o = call("show_modal", {id(f)});
  EXPECT_EQ(o.value, "");
  EXPECT_EQ(dispatches, 2);
  EXPECT_EQ(form_object(f).modal_level, 0);
  EXPECT_EQ(enabled(other), 1);
  EXPECT_EQ(prop_field_value(form_object(f).props, Prop::Visible), 1) << "shown by the call";
}

TEST_F(Modal, FindModalAndEnableAll) {
  frame();
  WindowObject* a = shown_form();
  WindowObject* b = shown_form();
  WindowObject* c = shown_form();
  WindowObject* hidden = form();  // property 11 = 0: left alone
  prop_set_field(form_object(hidden).props, Prop::Visible, 0);
  prop_set_field(form_object(hidden).props, Prop::Enabled, 1);
  WindowObject* editor = window_new_child(forms_of(interp_), ts(), nullptr);
  obj_set_type(editor, kObjForm);
  form_object(editor).parent = frame();
  prop_set_field(form_object(editor).props, Prop::Visible, 1),
      prop_set_field(form_object(editor).props, Prop::Enabled, 1);
  struct Case {
    int levels[3];  // of a, b, c
    int top;        // index into {a, b, c}, -1 none
    // The form with the highest nonzero level below top's. For example, levels {3, 1, 2} give top
    // a, next c and level 3.
    int next;
    int level;
  };
  const Case cases[] = {
      {{0, 0, 0}, -1, -1, 0},
      {{1, 0, 0}, 0, -1, 1},
      {{1, 2, 0}, 1, 0, 2},
      {{3, 1, 2}, 0, 2, 3},
  };
  WindowObject* forms[] = {a, b, c};
  for (const Case& k : cases) {
    for (int i = 0; i < 3; ++i) form_object(forms[i]).modal_level = static_cast<uint8_t>(k.levels[i]);
    // Preset to -1 and null, so the all-zero case proves the call writes 0 and nullptr rather than
    // leaving them.
    int32_t level = -1;
    WindowObject *top = nullptr, *next = nullptr;
    forms_find_modal(forms_of(interp_), &level, &top, &next);
    EXPECT_EQ(level, k.level);
    EXPECT_EQ(top, k.top < 0 ? nullptr : forms[k.top]);
    EXPECT_EQ(next, k.next < 0 ? nullptr : forms[k.next]);
  }
  // false disables every visible form except b; the editor window, whose parent is the frame, is
  // not touched.
  windows_enable_all(forms_of(interp_), false, b);
  EXPECT_EQ(enabled(a), 0);
  EXPECT_EQ(enabled(b), 1) << "the exception stays enabled";
  EXPECT_EQ(enabled(c), 0);
  EXPECT_EQ(enabled(hidden), 1) << "invisible forms are left alone";
  EXPECT_EQ(enabled(editor), 1) << "editor windows go with the frame";
  // true re-enables what the previous call disabled.
  windows_enable_all(forms_of(interp_), true, b);
  EXPECT_EQ(enabled(a), 1);
  EXPECT_EQ(enabled(c), 1);
}

// modal_check returns an empty string when the levels are consistent, and otherwise a description
// of what is broken.
TEST_F(Modal, TheModalCheckNamesBrokenLevels) {
  frame();
  WindowObject* a = shown_form();
  WindowObject* b = shown_form();
  WindowObject* c = control(a, kObjCommand);
  bool done = false;
  struct Case {
    int levels[3];  // of a, b and the control c
    bool waited;    // a show waits on a
    std::string fault;
  };
  // A single form at 255 is no fault; a waited form at level 0 is one, and so is a level set on a
  // control.
  const Case cases[] = {
      {{0, 0, 0}, false, ""},
      {{1, 2, 0}, true, ""},
      {{2, 2, 0}, false, "two forms share a modal level"},
      {{0, 255, 0}, false, ""},
      {{0, 0, 1}, false, "a modal level on an object that is not a form"},
      {{0, 1, 0}, true, "a modal wait on a form that is not modal"},
  };
  WindowObject* objs[] = {a, b, c};
  for (const Case& k : cases) {
    for (int i = 0; i < 3; ++i) form_object(objs[i]).modal_level = static_cast<uint8_t>(k.levels[i]);
    // Only whether modal_done is set matters here; nothing sets the flag it points at.
    form_object(a).modal_done = k.waited ? &done : nullptr;
    EXPECT_EQ(modal_check(forms_of(interp_)), k.fault) << k.levels[0] << k.levels[1] << k.levels[2];
  }
  // Cleared so that the show below and the teardown start from consistent levels.
  for (WindowObject* o : objs) form_object(o).modal_level = 0;
  form_object(a).modal_done = nullptr;
  // A show over two forms that share a level asserts, where asserts are on.
  if (kAssertsOn) {
    WindowObject* f = shown_form();
    // The death block runs in a child process, so the shared level set inside it leaves this
    // process's forms unchanged.
    EXPECT_DEATH(
        {
          form_object(a).modal_level = form_object(b).modal_level = 1;
          call("show_modal", {id(f)});
        },
        "assertion `modal_check\\(fs\\)\\.empty\\(\\)` failed: modal levels: a form shown modally");
  }
}

TEST_F(Modal, EndModalRulesAndTheOuterFormComesBack) {
  frame();
  WindowObject* outer = shown_form();
  WindowObject* inner = shown_form();
  WindowObject* plain = shown_form();
  form_object(outer).modal_level = 1;
  form_object(inner).modal_level = 2;
  // outer is disabled and hidden, as an inner show leaves it, so the checks after end_modal show
  // that end_modal restores it.
  prop_set_field(form_object(outer).props, Prop::Enabled, 0);
  prop_set_field(form_object(outer).props, Prop::Visible, 0);
  window_set_current(ts(), plain, 0);
  // end_modal acts on the current form; plain has level 0.
  Out o = call("end_modal", {"x"});
  EXPECT_EQ(o.raised, ERR_INVALID_ARGUMENT) << "not a modal form";
  EXPECT_EQ(o.stop, ERR_INVALID_ARGUMENT) << "raised as fatal";
  window_set_current(ts(), outer, 0);
  // outer's level 1 is below inner's 2, so the call is refused and outer's level stays as it was.
  EXPECT_EQ(call("end_modal", {"x"}).raised, ERR_INVALID_ARGUMENT) << "not the innermost";
  EXPECT_EQ(form_object(outer).modal_level, 1);
  window_set_current(ts(), inner, 0);
  bool done = false;
  // The flag the modal loop polls; end_modal sets it to end the loop.
  form_object(inner).modal_done = &done;
  o = call("end_modal", {"picked"});
  EXPECT_EQ(o.raised, 0);
  EXPECT_TRUE(done) << "the loop is told to end";
  EXPECT_EQ(form_object(inner).modal_level, 0);
  EXPECT_EQ(forms_of(interp_).modal.result, "picked");
  EXPECT_EQ(object_current(ts()), outer) << "the outer modal form is usable again";
  EXPECT_EQ(enabled(outer), 1);
  EXPECT_EQ(prop_field_value(form_object(outer).props, Prop::Visible), 1);
  // outer is now the innermost modal form, so end_modal with no argument succeeds on it and sets
  // an empty result.
  EXPECT_EQ(call("end_modal", {}).raised, 0);
  EXPECT_EQ(forms_of(interp_).modal.result, "") << "the default result is empty";
}

TEST_F(Modal, EndAllModalClosesEveryModalForm) {
  frame();
  WindowObject* keep = shown_form();
  WindowObject* a = shown_form();
  WindowObject* b = shown_form();
  WindowObject* c = shown_form();
  form_object(a).modal_level = 1, form_object(b).modal_level = 2, form_object(c).modal_level = 3;
  // Disabled as a modal show would leave it, so the check below shows that end_all_modal
  // re-enables it.
  prop_set_field(form_object(keep).props, Prop::Enabled, 0);
  // Handles are saved because the forms are destroyed and their pointers cannot be read
  // afterwards.
  const int32_t ids[] = {a->handle, b->handle, c->handle};
  window_set_current(ts(), keep, 0);
  EXPECT_EQ(call("end_all_modal", {"all"}).raised, 0);
  for (int32_t i : ids) EXPECT_EQ(obj_get(ts(), i), nullptr);
  EXPECT_EQ(obj_get(ts(), keep->handle), keep);
  EXPECT_EQ(object_current(ts()), keep);
  EXPECT_EQ(enabled(keep), 1);
  EXPECT_EQ(forms_of(interp_).modal.result, "all");
}

TEST_F(Modal, CloseWithResultRules) {
  frame();
  WindowObject* outer = shown_form();
  WindowObject* inner = shown_form();
  form_object(outer).modal_level = 1, form_object(inner).modal_level = 2;
  const std::string r = "r";
  window_set_current(ts(), outer, 0);
  // outer's level 1 lies under inner's 2, so the close is refused.
  EXPECT_EQ(window_close_result(interp_, &r, -1), ERR_INVALID_ARGUMENT) << "not the topmost modal form";
  EXPECT_EQ(obj_get(ts(), outer->handle), outer) << "nothing closed";
  // A form kept for showing again (property 20 bit 2) is hidden, not destroyed.
  window_set_current(ts(), inner, 0);
  prop_set_field(form_object(inner).props, Prop::OptionByte, 2);
  bool done = false;
  form_object(inner).modal_done = &done;
  // With that option set, flag 0 hides the form, clears its level and sets the loop's done flag.
  EXPECT_EQ(window_close_result(interp_, &r, 0), 0);
  EXPECT_EQ(obj_get(ts(), inner->handle), inner);
  EXPECT_EQ(prop_field_value(form_object(inner).props, Prop::Visible), 0);
  EXPECT_EQ(form_object(inner).modal_level, 0);
  EXPECT_TRUE(done);
  EXPECT_EQ(object_current(ts()), outer) << "the form below becomes current";
  // With the close flag it goes.
  window_set_current(ts(), outer, 0);
  const int32_t oid = outer->handle;
  // outer is now the topmost modal form, so it can close, here with no result.
  EXPECT_EQ(window_close_result(interp_, nullptr, 1), 0);
  EXPECT_EQ(obj_get(ts(), oid), nullptr);
  // A part of a combo box is refused.
  WindowObject* f = shown_form();
  WindowObject* combo = control(f, kObjCombo);
  WindowObject* part = control(combo, kObjText);
  // Setting owner to the combo's handle is what makes the text box count as the combo's part.
  part->owner = combo->handle;
  window_set_current(ts(), part, 0);
  EXPECT_EQ(window_close_result(interp_, nullptr, -1), ERR_NOT_ALLOWED_ON_OBJECT);
  // Through the built-in (object_show) a plain control closes.
  WindowObject* button = control(f, kObjCommand);
  window_set_current(ts(), button, 0);
  // Saved because the close destroys the button.
  const int32_t bid = button->handle;
  EXPECT_EQ(call("object_show", {}).raised, 0);
  EXPECT_EQ(obj_get(ts(), bid), nullptr);
}

TEST_F(Modal, WaitVarEnds) {
  Interp& in = interp_;
  // The variable, a pump result per dispatch, the dispatches expected.
  struct Case {
    const char* initial;
    // Indexed by dispatch number minus one; where the list is shorter, the remaining entries are
    // 0. In the fourth case the wait stops at 20 dispatches although more results of 2 follow, and
    // in the fifth a 0 ends it at 5.
    int32_t results[25];
    // Dispatch numbers start at 1 inside the handler, so 0 never matches.
    int set_at;  // dispatch that sets the variable to "1"; 0 never
    int expected;
  };
  const Case cases[] = {
      {"1", {1, 1, 1}, 0, 0},                                                            // not "0": no wait
      {"0", {1, 1, 0}, 0, 3},                                                            // until no message waits
      {"0", {1, 1, 1, 1, 1}, 2, 2},                                                      // until the variable changes
      {"0", {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, 0, 20},  // 20 timers
      {"0", {2, 1, 2, 1, 0}, 0, 5},
  };
  // Statics let the captureless handler reach the case and the variable.
  static const Case* current;
  static uint32_t slot;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.initial + std::to_string(k.expected));
    current = &k;
    dispatches = 0;
    // A fresh global for each case, so the "1" one case stores cannot end the next case's wait.
    slot = static_cast<uint32_t>(var_alloc_global(interp_));
    var_store_cstr(in, slot, k.initial);
    on_dispatch = [](bool wait) -> int32_t {
      Interp& in = interp_current();
      EXPECT_FALSE(wait) << "a wait never blocks";
      // The variable changes during dispatch set_at, so in the third case the wait ends at 2
      // although the pump still reports messages.
      if (dispatches == current->set_at) var_store_cstr(in, slot, "1");
      // The bound keeps the index inside results.
      return dispatches <= 25 ? current->results[dispatches - 1] : 0;
    };
    Out o = run_code(
        [&](bc::ImageBuilder& b) {
          // The op refers to the global through the link index the builder hands out.
          const uint16_t link = b.global(static_cast<uint16_t>(slot));
          b.op("wait_var", {bc::var(link)});
        },
        false);
    EXPECT_EQ(o.raised, 0);
    EXPECT_EQ(dispatches, k.expected);
  }
}

// A handler that the form's messages run: a nested run of its own, as
// events run their bindings. `show_id` is what it passes to show_modal; an
// id of 0 raises -3015, which stops the handler.
namespace handler {
// Every image stays alive: a handler may run while another is running.
std::list<std::vector<uint8_t>> images;
// Entry of the procedure most recently built by run.
uint16_t offset = 0;
// Builds a procedure that pushes show_id, runs show_modal, drops its result and returns, then
// calls it and returns the error it ended with.
ErrorCode run(const std::string& show_id) {
  Interp& in = interp_current();
  bc::ImageBuilder b;
  offset = b.proc(0, 0, 0);
  b.op("push_const", {bc::k(show_id)});
  b.op("show_modal");
  b.op("pop");
  b.op("return");
  // std::list never moves its elements on push_back, so a nested run's image does not relocate the
  // vector an outer run is still executing.
  images.push_back(b.finish());
  return vm_call_image(in, images.back(), offset, {});
}
}  // namespace handler

TEST_F(Modal, AnErrorInAHandlerEndsTheModalShow) {
  frame();
  WindowObject* other = shown_form();
  WindowObject* f = shown_form();
  on_dispatch = [](bool) -> int32_t {
    if (dispatches == 2) {
      // show_modal on id 0 raises invalid argument, as in the refusals test.
      EXPECT_EQ(handler::run("0"), ERR_INVALID_ARGUMENT) << "the handler stops";
    }
    // Without the error the loop would run 10 dispatches; stopping at 2 shows that the error ended
    // it.
    return dispatches < 10 ? 1 : 0;
  };
  const Out o = run_code(
      [&](bc::ImageBuilder& b) {
        b.op("push_const", {bc::k("after:")});
        b.op("push_const", {bc::k(id(f))});
        b.op("show_modal");
        b.op("concat");
      },
      true);
  EXPECT_EQ(dispatches, 2) << "no message is served after the error";
  EXPECT_EQ(o.stop, 0) << "the error ends at the show: the macro that showed the form goes on";
  EXPECT_EQ(o.raised, ERR_INVALID_ARGUMENT) << "shown once, by the handler";
  EXPECT_EQ(o.value, "after:") << "no result, but the stack keeps its entry and the caller goes on";
  EXPECT_EQ(o.rc, "-3015");
  EXPECT_EQ(form_object(f).modal_level, 0);
  EXPECT_EQ(enabled(other), 1) << "what the show disabled is enabled again";
  EXPECT_NE(obj_get(ts(), f->handle), nullptr) << "the form stays";
  EXPECT_EQ(interp_.catches.depth, 0) << "every context the show opened is closed";
}

TEST_F(Modal, AnErrorInAnInnerShowLeavesTheOuterOneRunning) {
  frame();
  WindowObject* behind = shown_form();
  WindowObject* outer = shown_form();
  WindowObject* inner = shown_form();
  static WindowObject *s_behind, *s_outer, *s_inner;
  // Starts nonzero, so the check below fails if the handler never runs.
  static ErrorCode inner_show = 1;
  s_behind = behind, s_outer = outer, s_inner = inner;
  on_dispatch = [this](bool) -> int32_t {
    switch (dispatches) {
      case 1:  // a handler of the outer form shows the inner one
        EXPECT_EQ(prop_field_value(form_object(s_behind).props, Prop::Enabled), 0);
        // The inner show runs nested inside this dispatch and shares the counter, so its own
        // dispatch is number 2.
        inner_show = handler::run(std::to_string(s_inner->handle));
        // Back in the outer loop: the inner show ended by its error.
        EXPECT_EQ(form_object(s_inner).modal_level, 0);
        EXPECT_EQ(form_object(s_outer).modal_level, 1);
        EXPECT_EQ(prop_field_value(form_object(s_outer).props, Prop::Enabled), 1) << "the outer form is usable again";
        EXPECT_EQ(prop_field_value(form_object(s_behind).props, Prop::Enabled), 0)
            << "the window behind stays disabled";
        return 1;
      case 2:  // inside the inner show: its handler fails
        EXPECT_EQ(form_object(s_inner).modal_level, 2);
        EXPECT_EQ(prop_field_value(form_object(s_outer).props, Prop::Enabled), 0);
        EXPECT_EQ(handler::run("0"), ERR_INVALID_ARGUMENT);
        return 1;
      // Back in the outer loop, the outer form closes with a result, so the outer show ends after
      // dispatch 3.
      case 3: {  // the outer form ends normally
        window_set_current(ts(), s_outer, 0);
        const std::string r = "outer";
        EXPECT_EQ(window_close_result(interp_, &r, -1), 0);
        return 1;
      }
      default:
        // Reached only if the outer loop runs past dispatch 3.
        return 0;
    }
  };
  const Out o = call("show_modal", {id(outer)});
  EXPECT_EQ(inner_show, 0) << "the handler that showed the inner form was not stopped";
  EXPECT_EQ(dispatches, 3);
  EXPECT_EQ(o.value, "outer");
  EXPECT_EQ(enabled(behind), 1);
  EXPECT_EQ(interp_.catches.depth, 0);
}

TEST_F(Modal, AnErrorCaughtInsideTheHandlerDoesNotEndTheShow) {
  frame();
  WindowObject* f = shown_form();
  static WindowObject* s_form;
  s_form = f;
  on_dispatch = [this](bool) -> int32_t {
    Interp& in = interp_;
    if (dispatches == 1) {
      // A handler whose error a catch block of its own takes.
      bc::ImageBuilder b;
      const uint16_t lrc = b.global(1);
      const uint16_t p = b.proc(0, 0, 0);
      const bc::Label caught = b.new_label();
      // The failing show sits between catch_begin and catch_end, so the handler's own catch takes
      // the error and vm_call_image returns 0.
      b.op("catch_begin");
      b.op("case_jump_ne", {bc::jmp(caught), bc::k("0"), bc::var(lrc)});
      b.op("push_const", {bc::k("0")});
      b.op("show_modal");
      b.op("pop");
      b.op("catch_end");
      b.bind(caught);
      b.op("return");
      handler::images.push_back(b.finish());
      EXPECT_EQ(vm_call_image(in, handler::images.back(), p, {}), 0);
    }
    // Only this close ends the show, which is why the count is 2 and the value is "kept".
    if (dispatches == 2) {
      window_set_current(ts(), s_form, 0);
      const std::string r = "kept";
      EXPECT_EQ(window_close_result(interp_, &r, -1), 0);
    }
    return 1;
  };
  const Out o = call("show_modal", {id(f)});
  EXPECT_EQ(dispatches, 2);
  EXPECT_EQ(o.value, "kept");
}

}  // namespace
