// The binding search through an object's chains, the mode tables and the
// dialog manager; tree walks; the creation events and their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/bi_objects.h"
#include "forms/forms_state.h"
#include "forms/native.h"
#include "forms/objects.h"
#include "forms/prop_dispatch.h"
#include "forms/prop_table.h"
#include "forms/routing.h"
#include "macro/interpreter.h"
#include "macro/names.h"
#include "tests/forms/forms_state_scope.h"
#include "tests/macro/key_fixture.h"

namespace {

using namespace keytest;

// Key event codes the tables bind. F2 is in events, F5 and F6 are in the chain, F7 is in the
// dialog manager, F8 is in the edit table and F9 is in the list and form-f9 tables.
constexpr EventCode kF2 = 470, kF5 = 473, kF6 = 474, kF7 = 475, kF8 = 476, kF9 = 477;

// One raised event as the runner saw it. The arguments are copied into strings because the span is
// only valid during the call.
struct RoutedRaise {
  int32_t id;
  EventCode event;
  std::vector<std::string> args;
};
// These are globals because the runner is a captureless lambda; SetUp clears both.
std::vector<RoutedRaise> routed;
// Optional hook run after each recorded raise, so a test can act from inside a handler.
void (*on_routed_raise)(WindowObject*, EventCode) = nullptr;

class Routing : public KeyTest {
 protected:
  // The order matters. The opcodes are registered first, then the recording runner is installed,
  // then the objects start on a 1024x768 screen, and finally the module with its commands and
  // tables is booted.
  void SetUp() override {
    KeyTest::SetUp();
    ASSERT_TRUE(forms_register_opcodes(interp_.dispatch));
    routed.clear();
    on_routed_raise = nullptr;
    // Records each raise instead of running a macro, then calls the optional hook.
    obj_set_event_runner(forms_of(interp_),
                         [](WindowObject* t, EventCode e, uint32_t, std::span<const std::string_view> a) {
                           routed.push_back({t->handle, e, std::vector<std::string>(a.begin(), a.end())});
                           if (on_routed_raise) on_routed_raise(t, e);
                         });
    ASSERT_EQ(objects_init(forms_of(interp_), ts(), 1024, 768), 0);
    Mod mod;
    mod.command("noop");
    mod.op("return");
    mod.command("other");
    mod.op("return");
    // A chain of 25 tables: chain1 inherits from chain2, and so on.
    for (int i = 1; i <= 25; ++i) {
      std::map<int32_t, std::string> b;
      if (i == 20) b[index_of(kF6)] = "noop";
      if (i == 21) b[index_of(kF5)] = "noop";
      mod.table("chain" + std::to_string(i), b, i < 25 ? "chain" + std::to_string(i + 1) : "");
    }
    // The dialog manager binds ON-CHANGE as well as F7. The tests use that to show ON-CHANGE never
    // reaches it.
    mod.table("-ainh-dlg-manager", {{index_of(kF7), "noop"}, {index_of(kEvOnChange), "noop"}});
    mod.table("-ainh-dlg-edit", {{index_of(kF8), "noop"}});
    mod.table("-ainh-dlg-list", {{index_of(kF9), "noop"}});
    // form-f9 binds F9 to other instead of noop, so a test can tell whose table answered.
    mod.table("form-f9", {{index_of(kF9), "other"}});
    mod.table("events", {{index_of(kEvOnCreate), "noop"},
                         {index_of(kEvOnResize), "noop"},
                         {index_of(kEvOnCreate2), "noop"},
                         {index_of(kEvOnDestroy), "noop"},
                         {index_of(kEvOnDestroy2), "noop"},
                         {index_of(kF2), "noop"}});
    mod.table("default-keys", {});
    boot(mod);
  }
  // The runner is removed before objects_shutdown, so nothing raised while shutting down is
  // recorded.
  void TearDown() override {
    obj_set_event_runner(forms_of(interp_), nullptr);
    objects_shutdown(forms_of(interp_), ts());
    KeyTest::TearDown();
  }
  // The table's id in the event-table names, cast to fit the property fields.
  int32_t table(const char* name) { return static_cast<int32_t>(name_find(interp_, name, NF_EVENT_TABLE)); }

  // Takes the forms' frame object and retypes it as a frame if it is not one already.
  WindowObject* frame() {
    WindowObject* f = obj_frame_object(forms_of(interp_));
    if (f->type != kObjFrame) obj_set_type(f, kObjFrame);
    return f;
  }
  // A null parent makes a top-level object; the type is set after creation.
  WindowObject* make(TextState& ts, WindowObject* parent, int32_t type) {
    WindowObject* o = window_new_child(forms_of(interp_), ts, parent);
    obj_set_type(o, type);
    return o;
  }
  // Runs obj_find_binding with the last flag false, so the dialog manager stays in. The tests
  // expect 0 when a binding is found and 1 when none is. The binding and target are handed back
  // only when asked for.
  int32_t find(WindowObject* o, EventCode e, uint32_t* binding = nullptr, WindowObject** target = nullptr) {
    uint32_t b = 0;
    WindowObject* t = nullptr;
    const int32_t r = obj_find_binding(forms_of(interp_), o, &t, e, &b, false, 1, false);
    if (binding) *binding = b;
    if (target) *target = t;
    return r;
  }
  formstest::FreshFormsState forms_;
};

// A check box whose table is chain1, so the search walks the chain from its first link.
TEST_F(Routing, ChainsStopAfterTwentyTables) {
  WindowObject* f = make(ts(), nullptr, kObjForm);
  WindowObject* c = make(ts(), f, kObjCheck);
  prop_set_field(form_object(c).props, Prop::EventTable, static_cast<uint32_t>(table("chain1")));
  uint32_t b = 0;
  // F6 sits in chain20, the twentieth link counting chain1, so it is still found.
  EXPECT_EQ(find(c, kF6, &b), 0) << "bound in the 20th table";
  EXPECT_EQ(b, name_find(interp_, "noop", NF_CALLABLE));
  EXPECT_EQ(find(c, kF5), 1) << "the 21st table is never searched";
  // The assigned table (76) is searched too; its setter drops the sign.
  prop_set_field(form_object(c).props, Prop::EventTable, 0);
  // Passes the table id negated through the by-handle setter; the next line shows it is stored
  // positive.
  ASSERT_EQ(prop_set_int_by_handle(interp_, c->handle, Prop::EventTable2, -table("chain20")), 0);
  EXPECT_EQ(prop_field_value(form_object(c).props, Prop::EventTable2), table("chain20"));
  EXPECT_EQ(find(c, kF6), 0);
}

TEST_F(Routing, TheDialogManagerServesFreeFormsOnly) {
  WindowObject* fr = frame();
  WindowObject* free_form = make(ts(), nullptr, kObjForm);
  WindowObject* c1 = make(ts(), free_form, kObjCommand);
  // A control on a form with no parent reaches the manager's F7.
  EXPECT_EQ(find(c1, kF7), 0);
  WindowObject* mdi = make(ts(), nullptr, kObjForm);
  // Making the frame the form's parent is what makes it an MDI child here.
  form_object(mdi).parent = fr;  // an MDI child form
  WindowObject* c2 = make(ts(), mdi, kObjCommand);
  // A control on the MDI child does not get the manager's F7.
  EXPECT_EQ(find(c2, kF7), 1);
  uint32_t b = 0;
  // A true last argument excludes the manager, so F7 is not found even on the free form.
  EXPECT_EQ(obj_find_binding(forms_of(interp_), c1, &c1, kF7, &b, false, 1, true), 1) << "noManager leaves it out";
  // ON-CHANGE stops after the object's own tables.
  EXPECT_EQ(find(c1, kEvOnChange), 1);
  // Resets the parent so the form is top-level again before teardown.
  form_object(mdi).parent = nullptr;
}

// Lists and combo boxes (a combo box's parts for it) find their keys in
// the list table on MDI child forms as on free ones; other controls never
// do, and the form's own tables come first.
TEST_F(Routing, TheListTableServesListsAndComboBoxesOnAnyForm) {
  WindowObject* fr = frame();
  WindowObject* free_form = make(ts(), nullptr, kObjForm);
  WindowObject* mdi = make(ts(), nullptr, kObjForm);
  form_object(mdi).parent = fr;
  const uint32_t noop = name_find(interp_, "noop", NF_CALLABLE);
  // Runs the same checks on a free form and on an MDI child form.
  for (WindowObject* form : {free_form, mdi}) {
    SCOPED_TRACE(form == mdi ? "MDI child form" : "free form");
    WindowObject* list = make(ts(), form, kObjList);
    WindowObject* combo = make(ts(), form, kObjCombo);
    WindowObject* part = make(ts(), form, kObjList);
    // Owning the list by the combo box makes it one of the combo's parts.
    part->owner = combo->handle;
    WindowObject* button = make(ts(), form, kObjCommand);
    uint32_t b = 0;
    WindowObject* target = nullptr;
    // The list's own F9 comes from the list table, and the target is the list itself.
    EXPECT_EQ(find(list, kF9, &b, &target), 0);
    EXPECT_EQ(b, noop);
    EXPECT_EQ(target, list);
    EXPECT_EQ(find(part, kF9, &b, &target), 0);
    EXPECT_EQ(target, combo) << "a part's key goes to its combo box";
    EXPECT_EQ(find(button, kF9), 1) << "not a list";
    EXPECT_EQ(obj_find_binding(forms_of(interp_), list, &target, kF9, &b, false, 1, true), 1)
        << "noManager leaves it out";
    EXPECT_EQ(find(list, kEvOnChange), 1) << "ON-CHANGE stops at the list's own tables";
    // Gives the form form-f9 as its second table, so F9 now resolves there first.
    prop_set_field(form_object(form).props, Prop::EventTable2, static_cast<uint32_t>(table("form-f9")));
    EXPECT_EQ(find(list, kF9, &b), 0);
    EXPECT_EQ(b, name_find(interp_, "other", NF_CALLABLE)) << "the form's tables come first";
  }
  form_object(mdi).parent = nullptr;
}

// The dialog manager's table is found by name at each lookup: one that
// comes into being later (a module loaded, a table renamed) serves from
// then on, and one renamed away serves no more.
TEST_F(Routing, TheDialogManagerTableServesFromWhenItExists) {
  // A command button on a new free form.
  WindowObject* c = make(ts(), make(ts(), nullptr, kObjForm), kObjCommand);
  const uint32_t manager = name_find(interp_, "-ainh-dlg-manager", NF_EVENT_TABLE);
  ASSERT_NE(manager, 0u);
  // Renames the manager table away. Lookups go by the name, so they no longer find it.
  ASSERT_EQ(name_rename(interp_, "-ainh-dlg-later", manager, std::nullopt, false), 0);
  EXPECT_EQ(find(c, kF7), 1) << "no dialog manager table";
  // Renaming it back makes F7 found again without any other step.
  ASSERT_EQ(name_rename(interp_, "-ainh-dlg-manager", manager, std::nullopt, false), 0);
  EXPECT_EQ(find(c, kF7), 0) << "the table named now";
  ASSERT_EQ(name_rename(interp_, "-ainh-dlg-gone", manager, std::nullopt, false), 0);
  EXPECT_EQ(find(c, kF7), 1) << "renamed away";
  // The name is restored for the tests that follow.
  ASSERT_EQ(name_rename(interp_, "-ainh-dlg-manager", manager, std::nullopt, false), 0);
}

TEST_F(Routing, TopLevelTablesAndParts) {
  WindowObject* f = make(ts(), nullptr, kObjForm);
  // Only the form has a table; the label has none of its own.
  prop_set_field(form_object(f).props, Prop::EventTable, static_cast<uint32_t>(table("events")));
  WindowObject* combo = make(ts(), f, kObjCombo);
  WindowObject* edit = make(ts(), f, kObjLabel);
  // Owning the label by the combo box makes it a part whose events go to the owner.
  edit->owner = combo->handle;
  WindowObject* target = nullptr;
  EXPECT_EQ(find(edit, kF2, nullptr, &target), 0) << "found in the top level's table";
  EXPECT_EQ(target, combo) << "a part's events go to its owner";
}

TEST_F(Routing, DesignModeUsesTheDesignTable) {
  WindowObject* f = make(ts(), nullptr, kObjForm);
  WindowObject* c = make(ts(), f, kObjText);
  prop_set_field(form_object(c).props, Prop::EventTable, static_cast<uint32_t>(table("events")));
  prop_set_field(form_object(c).props, Prop::EventTable2, static_cast<uint32_t>(table("events")));
  // Design mode skips the text box's own two tables. F8, bound only in the edit table, is found
  // anyway.
  form_object(c).design_mode = 1;
  EXPECT_EQ(find(c, kF2), 1) << "never the object's own tables";
  EXPECT_EQ(find(c, kF8), 0);
  EXPECT_EQ(find(c, kEvOnCreate2), 0) << "except ON-CREATE2 through 76";
  // ON-CREATE is bound in the same table as ON-CREATE2, yet it is not found in design mode.
  EXPECT_EQ(find(c, kEvOnCreate), 1);
}

TEST_F(Routing, CharactersBecomeCommandZero) {
  WindowObject* f = make(ts(), nullptr, kObjForm);
  WindowObject* text = make(ts(), f, kObjText);
  // The binding starts at 99 so the test proves the lookup overwrites it with 0.
  uint32_t b = 99;
  EXPECT_EQ(find(text, 'a', &b), 0);
  EXPECT_EQ(b, 0u) << "command 0 types the character";
  EXPECT_EQ(find(text, kF5), 1) << "other keys are not taken by a text box";
  WindowObject* label = make(ts(), f, kObjLabel);
  EXPECT_EQ(find(label, 'a'), 1) << "a label has no mode table";
  // The edit part of a drop-down list takes nothing.
  WindowObject* combo = make(ts(), f, kObjCombo);
  // Style 2 on the combo box is what makes the owned text box its edit part.
  prop_set_field(form_object(combo).props, Prop::Style, 2);
  text->owner = combo->handle;
  // The combo box has no owner of its own.
  combo->owner = 0;
  EXPECT_EQ(find(text, 'a'), 1);
}

TEST_F(Routing, CreationEventsInOrder) {
  WindowObject* f = make(ts(), nullptr, kObjForm);
  WindowObject* a = make(ts(), f, kObjText);
  WindowObject* b = make(ts(), f, kObjCheck);
  for (WindowObject* o : {f, a, b})
    prop_set_field(form_object(o).props, Prop::EventTable, static_cast<uint32_t>(table("events")));
  // An empty span still counts as arguments: a non-null pointer gets the full sequence of events.
  const std::span<const std::string_view> args;
  // Children come first in creation order, then the form. Each object gets ON-CREATE, ON-RESIZE
  // twice and ON-CREATE2.
  obj_send_create_events(forms_of(interp_), f, &args);
  const std::vector<std::pair<int32_t, EventCode>> want = {
      {a->handle, kEvOnCreate}, {a->handle, kEvOnResize}, {a->handle, kEvOnResize}, {a->handle, kEvOnCreate2},
      {b->handle, kEvOnCreate}, {b->handle, kEvOnResize}, {b->handle, kEvOnResize}, {b->handle, kEvOnCreate2},
      {f->handle, kEvOnCreate}, {f->handle, kEvOnResize}, {f->handle, kEvOnResize}, {f->handle, kEvOnCreate2}};
  ASSERT_EQ(routed.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(routed[i].id, want[i].first) << i;
    EXPECT_EQ(routed[i].event, want[i].second) << i;
  }
  using Args = std::vector<std::string>;
  EXPECT_EQ(routed[1].args, Args{"0"}) << "ON-RESIZE as made";
  EXPECT_EQ(routed[2].args, Args{"1"}) << "ON-RESIZE as placed";
  routed.clear();
  // A second call on the same form raises nothing.
  obj_send_create_events(forms_of(interp_), f, &args);
  EXPECT_TRUE(routed.empty()) << "each object once";
  // Without arguments (pasted controls) only ON-CREATE2.
  WindowObject* c = make(ts(), f, kObjLabel);
  prop_set_field(form_object(c).props, Prop::EventTable, static_cast<uint32_t>(table("events")));
  obj_send_create_events(forms_of(interp_), c, nullptr);
  ASSERT_EQ(routed.size(), 1u);
  EXPECT_EQ(routed[0].event, kEvOnCreate2);
}

// A handler that closes its form and makes a new one, which takes the
// freed id: the new form gets none of the old form's remaining events.
TEST_F(Routing, AClosedObjectGetsNoMoreEventsEvenWhenItsIdIsReused) {
  WindowObject* f = make(ts(), nullptr, kObjForm);
  const int32_t id = f->handle;
  prop_set_field(form_object(f).props, Prop::EventTable, static_cast<uint32_t>(table("events")));
  // The hook fires inside the first ON-CREATE raise and destroys the form there.
  on_routed_raise = [](WindowObject* t, EventCode e) {
    if (e != kEvOnCreate) return;
    // The interpreter is fetched globally because the lambda captures nothing.
    Interp& in = interp_current();  // the raiser hands no interpreter
    // Reads the form's table from word 5 of its property words, low 16 bits, before the form is
    // destroyed.
    const int32_t table = form_object(t).props.words[5] & 0xFFFF;
    obj_destroy(in, t);
    WindowObject* n = window_new_child(forms_of(in), in.text, nullptr);
    obj_set_type(n, kObjForm);
    prop_set_field(form_object(n).props, Prop::EventTable, static_cast<uint32_t>(table));
  };
  const std::span<const std::string_view> args;
  obj_send_create_events(forms_of(interp_), f, &args);
  // Only the first ON-CREATE reaches the recorder. The rest of the old form's events are dropped.
  ASSERT_EQ(routed.size(), 1u);
  EXPECT_EQ(routed[0].event, kEvOnCreate);
  ASSERT_NE(obj_get(ts(), id), nullptr) << "the new form took the id";
  // The form now holding the id does not have its create-events flag set.
  EXPECT_EQ(obj_get(ts(), id)->flags & kWinCreateEvents, 0);
}

TEST_F(Routing, DestructionEventsOnlyWhileAMacroRuns) {
  WindowObject* f = make(ts(), nullptr, kObjForm);
  prop_set_field(form_object(f).props, Prop::EventTable, static_cast<uint32_t>(table("events")));
  // Destroying the form outside any running macro raises no destruction events.
  obj_destroy(interp_, f);
  EXPECT_TRUE(routed.empty());
}

TEST_F(Routing, WalksAndTabStops) {
  WindowObject* f = make(ts(), nullptr, kObjForm);
  WindowObject* r1 = make(ts(), f, kObjRadio);
  WindowObject* r2 = make(ts(), f, kObjRadio);
  WindowObject* t = make(ts(), f, kObjText);
  WindowObject* z = make(ts(), f, kObjCheck);
  prop_set_field(form_object(r1).props, Prop::TabIndex, 2);
  prop_set_field(form_object(r2).props, Prop::TabIndex, 3);
  prop_set_field(form_object(t).props, Prop::TabIndex, 5);
  prop_set_field(form_object(z).props, Prop::TabIndex, 0);  // index 0 never counts
  // The lowest non-zero index wins: r1 with index 2.
  EXPECT_EQ(obj_first_tab_stop(forms_of(interp_), f), r1);
  prop_set_field(form_object(r2).props, Prop::Value, 1);
  EXPECT_EQ(obj_first_tab_stop(forms_of(interp_), f), r2) << "a checked radio button wins in its group";
  prop_set_field(form_object(r2).props, Prop::Enabled, 0);
  EXPECT_EQ(obj_first_tab_stop(forms_of(interp_), f), r1) << "disabled ones are skipped";
  prop_set_field(form_object(r2).props, Prop::Enabled, 1);
  // Gives r1, r2 and t the same index, 3.
  prop_set_field(form_object(r1).props, Prop::TabIndex, 3);
  prop_set_field(form_object(t).props, Prop::TabIndex, 3);
  std::vector<int32_t> order;
  obj_visit_tab_order(
      ts(), f, &order,
      [](WindowObject* o, void* a) {
        static_cast<std::vector<int32_t>*>(a)->push_back(o->handle);
        return 0;
      },
      false);
  // Visiting starts at the form. z, with index 0, comes right after it, then r1, r2 and t in the
  // order they were made.
  EXPECT_EQ(order, (std::vector<int32_t>{f->handle, z->handle, r1->handle, r2->handle, t->handle}))
      << "equal indexes keep ring order";
  // A design-mode object that is not visible in design is left out of the preorder walk.
  form_object(z).design_mode = 1;
  form_object(z).design_visible = 0;
  order.clear();
  obj_visit_preorder(
      ts(), f, &order,
      [](WindowObject* o, void* a) {
        static_cast<std::vector<int32_t>*>(a)->push_back(o->handle);
        return 0;
      },
      false);
  EXPECT_EQ(order.size(), 4u) << "a hidden design object is skipped";
  EXPECT_TRUE(obj_is_enabled_in_chain(forms_of(interp_), t, true));
  // Disabling the form makes its text box count as disabled through the chain.
  prop_set_field(form_object(f).props, Prop::Enabled, 0);
  EXPECT_FALSE(obj_is_enabled_in_chain(forms_of(interp_), t, true));
}

}  // namespace
