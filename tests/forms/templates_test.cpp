// Form templates: saving a live form and showing it again, templates that
// modules and state files bring, the checks every reader makes, and what
// deleting a template or the entries it names takes with it.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "base/le.h"
#include "forms/ctl_list.h"
#include "forms/form_resource.h"
#include "forms/forms_state.h"
#include "forms/templates.h"
#include "macro/code_cache.h"
#include "macro/event_tables.h"
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/module_build.h"
#include "macro/name_pool.h"
#include "macro/names.h"
#include "macro/rle.h"
#include "macro/state.h"
#include "tests/forms/forms_fixture.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "tools/zozu/zozu.h"

namespace {

using namespace formstest;
using bitest::ScratchDir;
using bitest::write_file;

// A record as text: its type, links and words with every string, table and
// picture property replaced by what it names.
struct RecordText {
  // The first three links are record numbers within the same template: next is the following
  // sibling in its ring and child is the first child, with 0 meaning none for child. link3 is kept
  // as read, so find_form's 0xBEEF can be checked after a save.
  uint16_t type, next, child, link3;
  // These are the property words after every string, table and picture field has been zeroed, so
  // comparing two records compares only their plain values and not pool handles, which differ
  // between copies and reloads.
  std::array<uint32_t, kPropWords> words;
  // Keyed by property id, and filled only for ids that tpl_is_string_prop reports for the record's
  // type; 28 holds the name, 29 the caption, 52 the text and 25 the tag in the checks below.
  std::map<uint32_t, std::string> strings;
  std::string table, table2, picture;
  bool operator==(const RecordText&) const = default;
};

// Turns every record of the template at names index `index` into a RecordText. A failed read is
// reported through EXPECT but still returns whatever records were read, often none, so the
// caller's size checks fail rather than crash.
std::vector<RecordText> texts_of(Interp& in, uint32_t index) {
  std::vector<PropertyBlock> recs;
  EXPECT_TRUE(tpl_read_all(in, index, &recs));
  std::vector<RecordText> out;
  // Taken by value, so zeroing fields below changes only this copy and never the stored template.
  for (PropertyBlock b : recs) {
    RecordText t{b.type, b.next, b.child, b.link3, {}, {}, {}, {}, {}};
    for (uint32_t id : kTemplateStringProps) {
      // The string is read before its field is cleared. Clearing is done for every id in
      // kTemplateStringProps, even one this type lacks, so no leftover handle reaches the compared
      // words.
      if (tpl_is_string_prop(b.type, id)) t.strings[id] = std::string(tpl_string(in, b, id));
      prop_set_field(b, id, 0);
    }
    // Tables and the picture are compared by name text rather than by index, so a template
    // reloaded from a state file or copied under a new name still compares equal.
    t.table = std::string(name_text(in, prop_get_field(b, kTplEventTable)));
    t.table2 = std::string(name_text(in, prop_get_field(b, kTplEventTable2)));
    t.picture = std::string(name_text(in, prop_get_field(b, kTplPicture)));
    // Cleared only after all three names are read, since each name_text call reads its field from
    // b.
    for (uint32_t id : {kTplEventTable, kTplEventTable2, kTplPicture}) prop_set_field(b, id, 0);
    // Copied last, after every handle-bearing field is zero.
    std::copy(std::begin(b.words), std::end(b.words), t.words.begin());
    out.push_back(t);
  }
  return out;
}

// Builds forms through the fixture's form() and control(), and drives the macro functions
// save_form and show_form through call().
class Templates : public TemplatesTest {
 protected:
  // With a null parent this makes a new form, otherwise a control of `type` under `parent`; either
  // way it sets the Name and TabIndex properties, and the name later becomes the record's property
  // 28.
  WindowObject* named(WindowObject* parent, int32_t type, const std::string& name, int32_t tab = 0) {
    WindowObject* o = parent ? control(parent, type) : form();
    EXPECT_EQ(prop_block_set_string(form_object(o).props, Prop::Name, name), 0);
    prop_set_field(form_object(o).props, Prop::TabIndex, static_cast<uint32_t>(tab));
    return o;
  }

  // A form "find": a text box, a frame holding a check box and a radio
  // button, a command button; tab indexes out of ring order.
  WindowObject* find_form() {
    // Tab indexes are given out of creation order so the save shows records are numbered by tab
    // index: pattern 1, opts 2, ok 3, and inside opts up 0, case 1.
    WindowObject* f = named(nullptr, kObjForm, "find");
    prop_block_set_string(form_object(f).props, Prop::Caption, "Find text");
    prop_set_field(form_object(f).props, Prop::Width, 3000);
    prop_set_field(form_object(f).props, Prop::Height, 1500);
    // A marker in the record's fourth link, which SaveNumbersRecordsInTabOrder expects back
    // unchanged in record 0.
    form_object(f).props.link3 = 0xBEEF;
    WindowObject* ok = named(f, kObjCommand, "ok", 3);
    prop_block_set_string(form_object(ok).props, Prop::Caption, "OK");
    WindowObject* t = named(f, kObjText, "pattern", 1);
    prop_block_set_string(form_object(t).props, Prop::Text, "abc");
    prop_block_set_string(form_object(t).props, Prop::Tag, "tagged");
    WindowObject* fr = named(f, kObjGroup, "opts", 2);
    WindowObject* c = named(fr, kObjCheck, "case", 1);
    prop_block_set_string(form_object(c).props, Prop::Caption, "Match case");
    prop_set_field(form_object(c).props, Prop::Value, 1);
    named(fr, kObjRadio, "up", 0);
    // save() passes no arguments, so the form to save is made current here.
    window_set_current(ts(), f, 0);
    return f;
  }

  // Both return the fixture's Out: value holds the function's result as text and raised holds any
  // error it raised.
  Out save() { return call("save_form", {}); }
  Out show(const std::vector<std::string>& args) { return call("show_form", args); }

  // Assembles a source and loads it as a module file.
  int32_t load_module(const std::string& source, uint32_t* index = nullptr) {
    std::vector<uint8_t> bytes;
    std::vector<ZozuDiag> diags;
    EXPECT_TRUE(zozu_assemble("t.zs", source, bytes, diags)) << (diags.empty() ? "" : diags[0].message);
    return load_bytes(bytes, index);
  }
  int32_t load_bytes(const std::vector<uint8_t>& bytes, uint32_t* index = nullptr) {
    // Each call writes a new file name, m1.ex, m2.ex and so on, so a later load never reads a file
    // left by an earlier one.
    const std::string path = dir_ / ("m" + std::to_string(++files_) + ".ex");
    write_file(path, std::string(bytes.begin(), bytes.end()));
    uint32_t i = 0;
    bool module_file = false;
    // Reads the file as a state or module file; the module flag is not used here, and the names
    // index is handed back only when asked for.
    const int32_t r = state_read(interp_, path, &i, &module_file);
    if (index) *index = i;
    return r;
  }

  ScratchDir dir_;
  // Counter behind the unique file names in load_bytes.
  int files_ = 0;
};

// The records of the example form, in tab order, with their rings.
TEST_F(Templates, SaveNumbersRecordsInTabOrder) {
  find_form();
  Out o = save();
  ASSERT_EQ(o.raised, 0);
  // The result is a template handle: the names index in the high 16 bits and a record number in
  // the low 16 bits.
  const int32_t h = std::stoi(o.value);
  ASSERT_GT(h, 0);
  // A saved form is named by record 0, so the low half is zero.
  EXPECT_EQ(h & 0xFFFF, 0);
  const std::vector<RecordText> r = texts_of(interp_, static_cast<uint32_t>(h) >> 16);
  ASSERT_EQ(r.size(), 6u);
  struct Want {
    uint16_t type, next, child;
    const char* name;
  };
  // Records in preorder with children in tab order give 0 find, 1 pattern, 2 opts, 3 up, 4 case, 5
  // ok. Each ring closes on itself: pattern→opts (2)→ok (5)→pattern (1), and inside opts up→case
  // (4)→up (3).
  const Want want[] = {{kObjForm, 0, 1, "find"}, {kObjText, 2, 0, "pattern"}, {kObjGroup, 5, 3, "opts"},
                       {kObjRadio, 4, 0, "up"},  {kObjCheck, 3, 0, "case"},   {kObjCommand, 1, 0, "ok"}};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r[i].type, want[i].type);
    EXPECT_EQ(r[i].next, want[i].next);
    EXPECT_EQ(r[i].child, want[i].child);
    // Property 28 is the name; strings.at would throw if a record's type had no name string.
    EXPECT_EQ(r[i].strings.at(28), want[i].name);
  }
  EXPECT_EQ(r[0].link3, 0xBEEF) << "bytes 6-7 travel unchanged";
  EXPECT_EQ(r[0].strings.at(29), "Find text");
  EXPECT_EQ(r[1].strings.at(52), "abc");
  EXPECT_EQ(r[1].strings.at(25), "tagged");
  // The live form keeps its width of 3000 after the save.
  EXPECT_EQ(prop_get_field(form_object(obj_get(ts(), object_current(ts())->handle)).props, Prop::Width), 3000u)
      << "no frame parts headless";
  // Saving records on the live form the names index it was saved under; a later save uses it to
  // store in place.
  EXPECT_EQ(form_object(object_current(ts())).template_index, h >> 16) << "the form keeps its template";
}

TEST_F(Templates, OneControlGivesTwoRecords) {
  WindowObject* f = named(nullptr, kObjForm, "solo");
  named(f, kObjLabel, "l");
  window_set_current(ts(), f, 0);
  const int32_t h = std::stoi(save().value);
  const std::vector<RecordText> r = texts_of(interp_, static_cast<uint32_t>(h) >> 16);
  ASSERT_EQ(r.size(), 2u);
  // A single control forms a ring of one, so its next points back at itself, record 1, while the
  // form's next stays 0.
  EXPECT_EQ(r[1].next, 1);
  EXPECT_EQ(r[1].child, 0);
  EXPECT_EQ(r[0].child, 1);
  EXPECT_EQ(r[0].next, 0);
}

// save_form, show_form, save_form again: the same records.
TEST_F(Templates, SaveShowSaveGivesIdenticalRecords) {
  WindowObject* f = find_form();
  const int32_t h = std::stoi(save().value);
  const uint32_t index = static_cast<uint32_t>(h) >> 16;
  const std::vector<RecordText> first = texts_of(interp_, index);
  // The original is destroyed first, so the object that show_form returns can only have come from
  // the template.
  obj_destroy(interp_, f);
  Out o = show({std::to_string(h)});
  ASSERT_EQ(o.raised, 0);
  const int32_t id = std::stoi(o.value);
  // Ids 3 and below are taken by fixed objects, 3 being the command line as
  // ReapplyRestoresRecordValues shows, so a new form gets a larger id.
  ASSERT_GT(id, 3);
  WindowObject* made = obj_get(ts(), id);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->type, kObjForm);
  EXPECT_EQ(form_object(made).template_index, static_cast<int32_t>(index));
  EXPECT_EQ(object_current(ts()), made) << "a visible form becomes current";
  EXPECT_EQ(read(made, 29), "Find text");
  int32_t count = 0;
  // The lambda counts each visited object and returns 0 to go on; 6 means the form plus its five
  // controls, one for each record.
  obj_visit_preorder(
      ts(), made, &count, [](WindowObject*, void* n) { return ++*static_cast<int32_t*>(n), 0; }, true);
  EXPECT_EQ(count, 6);
  window_set_current(ts(), made, 0);
  const int32_t again = std::stoi(save().value);
  // The form still carries its template_index, so saving it again stores over the same names index
  // and gives back the same handle.
  EXPECT_EQ(again, h) << "stored in place under the same name";
  // The second save's records match the first's text for text, including tab-order numbering and
  // ring links.
  EXPECT_EQ(texts_of(interp_, index), first);
}

// A control's record alone under an existing form, and a hidden form.
TEST_F(Templates, ShowOneControlAndHidden) {
  WindowObject* f = find_form();
  const int32_t h = std::stoi(save().value);
  // A dotted name of form and control finds a single record; its number is in the low half of the
  // result, and opts is record 2 in tab order.
  const uint32_t rec = name_find(interp_, "find.opts", NF_TEMPLATE) & 0xFFFF;
  ASSERT_EQ(rec, 2u);
  // The handle OR the record number shows just that record; the second argument gives the parent
  // object by handle, and C is an option letter.
  Out o = show({std::to_string(h | rec), std::to_string(f->handle), "C"});
  ASSERT_EQ(o.raised, 0);
  WindowObject* opts = obj_get(ts(), std::stoi(o.value));
  ASSERT_NE(opts, nullptr);
  EXPECT_EQ(form_object(opts).parent, f);
  EXPECT_EQ(opts->type, kObjGroup);
  ASSERT_NE(form_object(opts).first_child, nullptr);
  // Its children come from the record's own ring, with "up" first because its tab index is 0.
  EXPECT_EQ(read(form_object(opts).first_child, 28), "up");
  // An empty parent argument and option H show the whole form hidden.
  o = show({std::to_string(h), "", "H"});
  WindowObject* hidden = obj_get(ts(), std::stoi(o.value));
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(prop_get_field(form_object(hidden).props, Prop::Visible), 0u);
  EXPECT_NE(object_current(ts()), hidden) << "a hidden form leaves the parent current";
}

TEST_F(Templates, SaveRefusals) {
  WindowObject* f = form();
  window_set_current(ts(), f, 0);
  // A form with no name cannot be saved; the error comes back as the returned value, not as a
  // raised error.
  EXPECT_EQ(save().value, std::to_string(ERR_NO_NAME));
  // Asking for the next template name after "" gives 0, so no template entry was made.
  EXPECT_EQ(name_next(interp_, "", 0, NF_TEMPLATE), 0u) << "nothing stored";
}

// Saving under a new name renames the template the form came from.
TEST_F(Templates, SaveUnderNewNameRenames) {
  WindowObject* f = find_form();
  const int32_t h = std::stoi(save().value);
  // A table named after the form, which must follow when the form is renamed.
  ASSERT_GT(name_create(interp_, "find", NF_EVENT_TABLE, std::nullopt), 0);
  prop_block_set_string(form_object(f).props, Prop::Name, "search");
  const int32_t h2 = std::stoi(save().value);
  // The form's template_index points at the existing entry, so saving with a new name renames it
  // and keeps index and handle.
  EXPECT_EQ(h2, h) << "the index lives on";
  EXPECT_EQ(name_find(interp_, "find", NF_TEMPLATE), 0u);
  EXPECT_EQ(name_find(interp_, "search", NF_TEMPLATE), static_cast<uint32_t>(h));
  EXPECT_NE(name_find(interp_, "search", NF_EVENT_TABLE), 0u) << "the form's table follows";
}

TEST_F(Templates, ShowFormOptionsAndEvents) {
  // The form's table binds both events; the saved form takes the table.
  const uint32_t table = static_cast<uint32_t>(name_create(interp_, "find", NF_EVENT_TABLE, std::nullopt));
  const uint32_t cmd = static_cast<uint32_t>(name_create(interp_, "on-it", NF_COMMAND, std::nullopt));
  // Loads the table's data so its block can be written directly below.
  ASSERT_EQ(name_load_data(interp_, table), 0);
  for (EventCode e : {EventCode(kEvOnLoad), kEvOnCreate})
    le::put_u32(name_block(interp_, table) + 4 + 4 * event_to_key_index(e), cmd);
  find_form();
  const std::string h = save().value;
  // Static so the captureless lambda handed to obj_set_event_runner can record into them.
  static std::vector<std::pair<int32_t, EventCode>> seen;
  static std::vector<std::string> args;
  obj_set_event_runner(forms_of(interp_),
                       [](WindowObject* t, EventCode e, uint32_t, std::span<const std::string_view> a) {
                         seen.push_back({t->handle, e});
                         // Only OnCreate's arguments are kept, so args shows how many extra
                         // show_form arguments reached that event.
                         if (e == kEvOnCreate) args.assign(a.begin(), a.end());
                       });
  struct Case {
    std::vector<std::string> extra;
    bool create, load;
    size_t nargs;
  };
  // Extras after the handle are parent, options, then event arguments: no extras fire both events,
  // option C or E fires neither, and two arguments after an empty parent and options reach
  // OnCreate.
  const Case cases[] = {
      {{}, true, true, 0},
      {{"", "C"}, false, false, 0},
      {{"", "E"}, false, false, 0},  // design mode: neither
      {{"", "", "a", "b"}, true, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra.size());
    seen.clear();
    args.clear();
    std::vector<std::string> a{h};
    a.insert(a.end(), c.extra.begin(), c.extra.end());
    Out o = show(a);
    ASSERT_EQ(o.raised, 0);
    const int32_t id = std::stoi(o.value);
    ASSERT_GT(id, 0);
    // Events are matched to the new form's own id, so events of its controls are not counted.
    const bool created = std::count(seen.begin(), seen.end(), std::pair<int32_t, EventCode>(id, kEvOnCreate)) > 0;
    const bool loaded = std::count(seen.begin(), seen.end(), std::pair<int32_t, EventCode>(id, kEvOnLoad)) > 0;
    EXPECT_EQ(created, c.create);
    EXPECT_EQ(loaded, c.load);
    EXPECT_EQ(args.size(), c.nargs);
    // Design mode is set only for option E.
    EXPECT_EQ(form_object(obj_get(ts(), id)).design_mode, c.extra.size() == 2 && c.extra[1] == "E");
  }
  // 25 arguments: those past the 20th are dropped.
  seen.clear();
  // With the handle, an empty parent and empty options, the 22 arguments make 25 in all. Keeping
  // the first 20 leaves positions 4 to 20, so a0 to a16, which is 17 arguments.
  std::vector<std::string> many{h, "", ""};
  for (int i = 0; i < 22; ++i) many.push_back("a" + std::to_string(i));
  ASSERT_GT(std::stoi(show(many).value), 0);
  EXPECT_EQ(args.size(), 17u);
  // The runner is cleared so later tests do not call into a lambda writing these statics.
  obj_set_event_runner(forms_of(interp_), nullptr);
}

TEST_F(Templates, ShowFormRefusals) {
  find_form();
  const std::string h = save().value;
  // The form has records 0 to 5, so record 9 names no record.
  const std::string bad_record = std::to_string(std::stoi(h) | 9);
  struct Case {
    std::vector<std::string> args;
    int32_t value;
  };
  const Case cases[] = {
      {{h, "", "X"}, 0},              // an option outside HEAWRC
      {{h, "999"}, 0},                // no such parent
      {{h, "", "A"}, 0},              // A wants exactly one extra argument
      {{"5"}, ERR_INVALID_ARGUMENT},  // a plain names index, not a template
      {{bad_record}, ERR_INVALID_ARGUMENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] + c.args.back() : c.args[0]);
    Out o = show(c.args);
    // Bad options or parents raise ERR_INVALID_ARGUMENT, while a bad handle returns the error as
    // the value.
    if (c.value == 0)
      EXPECT_EQ(o.raised, ERR_INVALID_ARGUMENT);
    else
      EXPECT_EQ(o.value, std::to_string(c.value));
  }
}

// Option W with R: a form's objects take their records' values again.
TEST_F(Templates, ReapplyRestoresRecordValues) {
  find_form();
  const std::string h = save().value;
  // Option C shows the form; the rest of the test reapplies the template to this object.
  WindowObject* made = obj_get(ts(), std::stoi(show({h, "", "C"}).value));
  ASSERT_NE(made, nullptr);
  WindowObject* check = nullptr;
  obj_visit_preorder(
      ts(), made, &check,
      [](WindowObject* o, void* out) {
        // Keeps the last check box visited; the form has only one.
        if (o->type == kObjCheck) *static_cast<WindowObject**>(out) = o;
        return 0;
      },
      true);
  ASSERT_NE(check, nullptr);
  prop_set_field(form_object(check).props, Prop::Value, 0);
  prop_block_set_string(form_object(check).props, Prop::Caption, "changed");
  // A flag set by hand, to show that the reapply clears it.
  check->flags |= kWinCreateEvents;
  // Passing an existing form's handle with W reapplies its template to that same object, and the
  // handle comes back; R takes the records' values again.
  Out o = show({std::to_string(made->handle), "", "WRC"});
  EXPECT_EQ(o.value, std::to_string(made->handle));
  // Value 1 and the caption "Match case" come back from record 4, undoing the two changes above.
  EXPECT_EQ(prop_get_field(form_object(check).props, Prop::Value), 1u);
  EXPECT_EQ(read(check, 29), "Match case");
  EXPECT_EQ(check->flags & kWinCreateEvents, 0);
  // The forms state's loading flag is off again once the reapply returns.
  EXPECT_FALSE(form_is_loading(forms_of(interp_)));
  // Object 3 is the command line, which has no template, so W is refused with a raised error.
  o = show({"3", "", "W"});
  EXPECT_EQ(o.raised, ERR_INVALID_ARGUMENT) << "the command line is no form";
}

// Option W with R empties the lists: a template holds no items.
TEST_F(Templates, ReapplyEmptiesTheLists) {
  WindowObject* f = find_form();
  // Tab 4 puts the list after ok, so it becomes record 6.
  named(f, kObjList, "items", 4);
  window_set_current(ts(), f, 0);
  const std::string h = save().value;
  WindowObject* made = obj_get(ts(), std::stoi(show({h, "", "C"}).value));
  ASSERT_NE(made, nullptr);
  WindowObject* list = nullptr;
  obj_visit_preorder(
      ts(), made, &list,
      [](WindowObject* o, void* out) {
        if (o->type == kObjList) *static_cast<WindowObject**>(out) = o;
        return 0;
      },
      true);
  ASSERT_NE(list, nullptr);
  // The list gets a text buffer so items can be inserted as lines.
  ASSERT_EQ(list_create_buffer(ts(), list), 0);
  auto lines = [this, list] {
    // The current line is flushed first, so a line still being edited counts.
    line_flush_current(ts());
    int32_t total = -1;
    EXPECT_EQ(pos_count_lines(ts(), list->view, list->view->buffer, total), 0);
    return total;
  };
  // insert_line acts on the current object, so the list is made current for the inserts.
  window_set_current(ts(), list, 0);
  for (const char* item : {"alpha", "beta"}) EXPECT_EQ(call("insert_line", {item}).raised, 0);
  ASSERT_EQ(lines(), 2);
  window_set_current(ts(), made, 0);
  // W without R reapplies the template but leaves the list's two lines.
  const Out kept = show({std::to_string(made->handle), "", "WC"});
  EXPECT_EQ(kept.value, std::to_string(made->handle)) << kept.raised;
  EXPECT_EQ(lines(), 2) << "without R the objects keep their values";
  EXPECT_EQ(show({std::to_string(made->handle), "", "WRC"}).value, std::to_string(made->handle));
  // With R the list takes its record's state again, which has no lines.
  EXPECT_EQ(lines(), 0);
}

// Setting the frame's last MDI form to a template makes an MDI child form.
TEST_F(Templates, LastMdiFormLoadsTemplate) {
  find_form();
  const int32_t h = std::stoi(save().value);
  WindowObject* f = frame();
  const int32_t before = form_object(f).last_mdi_form;
  // Property 160 of the frame takes a template names index; 5000 names no template, so the set is
  // refused and the old value stays.
  EXPECT_EQ(set(kFrameObjectId, 160, "5000").raised, ERR_INVALID_ARGUMENT) << "no template";
  EXPECT_EQ(form_object(f).last_mdi_form, before);
  // Given a names index rather than a full handle, so h is shifted down.
  ASSERT_EQ(set(kFrameObjectId, 160, std::to_string(h >> 16)).raised, 0);
  WindowObject* made = obj_get(ts(), form_object(f).last_mdi_form);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(form_object(f).last_mdi_form, before);
  EXPECT_EQ(made->type, kObjForm);
  EXPECT_EQ(form_object(made).mdi_form, 1);
  // Its parent is the frame, as an editor window's is, so the dialog
  // manager leaves its controls alone and ON-CLOSE reaches it; it does not
  // join the frame's ring of editor windows.
  EXPECT_EQ(form_object(made).parent, f);
  // The new form is not the head of the frame's child ring, which holds the editor windows.
  EXPECT_NE(form_object(f).first_child, made);
  // Only checked when the template gave it controls; each one's top level is the new form, not the
  // frame.
  if (WindowObject* c = form_object(made).first_child) {
    EXPECT_EQ(obj_top_level(c), made);
  }
  EXPECT_EQ(prop_get_field(form_object(made).props, Prop::Visible), 1u) << "shown once loaded";
  EXPECT_EQ(read(made, 29), "Find text");
  // Reading property 160 back gives the handle of the form last made this way.
  EXPECT_EQ(get(kFrameObjectId, 160).value, std::to_string(made->handle));
  // Set on the frame as the current object, the new form stays current.
  window_set_current(ts(), f, 0);
  // Without an object id the set goes to the current object, here the frame.
  ASSERT_EQ(set(160, std::to_string(h >> 16)).raised, 0);
  // Each set makes a new form, even from the same template.
  EXPECT_NE(form_object(f).last_mdi_form, made->handle) << "another form of the same template";
  EXPECT_EQ(object_current(ts()), obj_get(ts(), form_object(f).last_mdi_form));
}

// ---- storing ----

TEST_F(Templates, StoreInPlaceKeepsIndexAndInfoAndDropsOldStrings) {
  find_form();
  const int32_t h = std::stoi(save().value);
  const uint32_t index = static_cast<uint32_t>(h) >> 16;
  // Info text set on the template's name entry, which a store in place must keep.
  ASSERT_EQ(name_set_info(interp_, index, "the finder"), 0);
  PropertyBlock r1;
  ASSERT_TRUE(tpl_read(interp_, index, 1, &r1));
  // The pool handle of record 1's text "abc", live before the second save.
  const uint16_t old_text = static_cast<uint16_t>(prop_get_field(r1, Prop::Text));
  ASSERT_TRUE(namepool::live(interp_.names.pool, old_text));
  EXPECT_EQ(std::stoi(save().value), h);
  EXPECT_EQ(name_info(interp_, index), "the finder");
  ASSERT_TRUE(tpl_read(interp_, index, 1, &r1));
  // The second save stores the text under another pool handle, while its content stays "abc".
  EXPECT_NE(static_cast<uint16_t>(prop_get_field(r1, Prop::Text)), old_text);
  EXPECT_EQ(tpl_string(interp_, r1, Prop::Text), "abc");
  // The name table stays consistent after the old strings are replaced.
  EXPECT_TRUE(name_table_check(interp_));
}

// Tables named after the form and its controls: linked when a record gives
// none, deleted when the control is gone.
TEST_F(Templates, ControlTablesLinkAndGoWithTheirControl) {
  WindowObject* f = find_form();
  // Tables named form.control and form, made before the save, which links them to the records of
  // that name.
  const int32_t ok_table = name_create(interp_, "find.ok", NF_EVENT_TABLE, std::nullopt);
  const int32_t form_table = name_create(interp_, "find", NF_EVENT_TABLE, std::nullopt);
  const int32_t h = std::stoi(save().value);
  const uint32_t index = static_cast<uint32_t>(h) >> 16;
  std::vector<RecordText> r = texts_of(interp_, index);
  EXPECT_EQ(r[0].table, "find");
  EXPECT_EQ(r[5].table, "find.ok");
  // No table is named "find.pattern", so record 1 gets none.
  EXPECT_EQ(r[1].table, "");
  WindowObject* ok = nullptr;
  // Children form a ring through next, so the walk stops once the next one would be the first
  // child again.
  for (WindowObject* c = form_object(f).first_child;; c = form_object(c).next) {
    if (c->type == kObjCommand) ok = c;
    if (form_object(c).next == form_object(f).first_child) break;
  }
  ASSERT_NE(ok, nullptr);
  obj_destroy(interp_, ok);
  window_set_current(ts(), f, 0);
  // The form saves in place without its ok button.
  ASSERT_EQ(std::stoi(save().value), h);
  // The table named after the removed control is deleted with it, while the form's table remains.
  EXPECT_EQ(name_is_valid(interp_, static_cast<uint32_t>(ok_table)), 0u) << "the control's table went with it";
  EXPECT_NE(name_is_valid(interp_, static_cast<uint32_t>(form_table)), 0u);
}

TEST_F(Templates, AddControlUsesFreeRecordsThenGrowsByFour) {
  find_form();
  const uint32_t index = static_cast<uint32_t>(std::stoi(save().value)) >> 16;
  // All six records are in use, so the block grows by four records to ten and the first new one,
  // 6, is returned.
  EXPECT_EQ(tpl_add_control(interp_, index), 6) << "no free record: the block grows";
  EXPECT_EQ(tpl_record_count(interp_, index), 10u);
  PropertyBlock b;
  ASSERT_TRUE(tpl_read(interp_, index, 9, &b));
  // A record of type 0 is free.
  EXPECT_EQ(b.type, 0);
  // Adding a control does not mark its record used, so 6 is returned again until it gets a type.
  EXPECT_EQ(tpl_add_control(interp_, index), 6) << "still free: nothing uses it yet";
  ASSERT_TRUE(tpl_read(interp_, index, 6, &b));
  b.type = kObjLabel;
  ASSERT_TRUE(tpl_write(interp_, index, 6, b));
  // Once record 6 has a type, the next free record is 7, and the block does not grow.
  EXPECT_EQ(tpl_add_control(interp_, index), 7);
  EXPECT_EQ(tpl_record_count(interp_, index), 10u);
}

TEST_F(Templates, CopyRecordsGivesOwnStrings) {
  find_form();
  const uint32_t index = static_cast<uint32_t>(std::stoi(save().value)) >> 16;
  // Inserting a template name makes one record of the type's defaults.
  const int32_t plain = name_create(interp_, "copy", NF_TEMPLATE | (kObjForm << 11), std::nullopt);
  ASSERT_GT(plain, 0);
  EXPECT_EQ(tpl_record_count(interp_, static_cast<uint32_t>(plain) >> 16), 1u);
  // Copies the template given by the handle index << 16, under the name "copy" and with info text
  // "info".
  const int32_t h = tpl_create_named(interp_, "copy", std::nullopt, kObjForm, index << 16, std::string_view("info"));
  ASSERT_GT(h, 0);
  std::vector<RecordText> a = texts_of(interp_, index), b = texts_of(interp_, static_cast<uint32_t>(h) >> 16);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(b[0].strings.at(28), "copy");
  // Only the name and the form's table may differ between copy and original, so they are aligned
  // before comparing everything else.
  b[0].strings[28] = "find";
  b[0].table = a[0].table;
  EXPECT_EQ(a, b);
  // Deleting the original releases its strings, so the copy still reads "abc" only because it has
  // strings of its own.
  name_delete(interp_, index, false);
  EXPECT_EQ(texts_of(interp_, static_cast<uint32_t>(h) >> 16)[1].strings.at(52), "abc")
      << "the copy's strings are its own";
  EXPECT_EQ(name_info(interp_, static_cast<uint32_t>(h) >> 16), "info");
}

// ---- modules, state files and deletion ----

constexpr const char* kModule = R"(
proc main()
  return
end
proc uses()
  push_object form2:"find"
  return_value
end
command on-it()
  return
end
table "find"
  ON-LOAD on-it
end
table "find.ok"
  F5 on-it
end
form "find"
  prop caption "Find text"
  control text "pattern"
    prop text "abc"
  end
  control frame "opts"
    prop caption "Options"
    control check "case"
      prop value 1
    end
  end
  control command "ok"
    prop caption "OK"
    table2 "second"
  end
end
)";

TEST_F(Templates, ModuleTemplateLoadsLinksAndShows) {
  uint32_t module = 0;
  ASSERT_EQ(load_module(kModule, &module), 0);
  const uint32_t h = name_find(interp_, "find", NF_TEMPLATE);
  ASSERT_NE(h, 0u);
  // The low 16 bits of the type hold the template flag with the object type from bit 11.
  EXPECT_EQ(name_type(interp_, h) & 0xFFFF, uint32_t(NF_TEMPLATE | (kObjForm << 11)));
  // Module records follow source order, form 0, pattern 1, opts 2, case 3, ok 4, so case is record
  // 3.
  EXPECT_EQ(name_find(interp_, "find.case", NF_TEMPLATE), h | 3);
  EXPECT_EQ(name_text(interp_, h | 3), "find.case");
  // The five bits from bit 11 give each record's object type.
  EXPECT_EQ(name_type(interp_, h | 4) >> 11 & 0x1F, uint32_t(kObjCommand));
  // Record 5 is past the five records, so it has no type and no text.
  EXPECT_EQ(name_type(interp_, h | 5), 0u) << "past the last record";
  EXPECT_EQ(name_text(interp_, h | 5), "");
  const std::vector<RecordText> r = texts_of(interp_, h >> 16);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].table, "find");
  EXPECT_EQ(r[4].strings.at(29), "OK");
  EXPECT_EQ(r[4].table, "find.ok") << "named after the control";
  // "second" did not exist before, so loading the module made that table.
  EXPECT_EQ(r[4].table2, "second") << "made by the load";
  EXPECT_EQ(r[3].strings.at(28), "case");
  EXPECT_EQ(r[2].strings.at(29), "Options");
  Out o = show({std::to_string(h)});
  ASSERT_EQ(o.raised, 0);
  WindowObject* made = obj_get(ts(), std::stoi(o.value));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(read(made, 29), "Find text");
  EXPECT_EQ(read(form_object(made).first_child, 52), "abc");
}

TEST_F(Templates, StateFileKeepsTemplates) {
  ASSERT_EQ(load_module(kModule), 0);
  const uint32_t index = name_find(interp_, "find", NF_TEMPLATE) >> 16;
  const std::vector<RecordText> before = texts_of(interp_, index);
  // The module's template goes into a state file, which is read back below.
  const std::string stu = dir_ / "t.stu";
  ASSERT_EQ(state_write(interp_, stu), 0);
  // The read is repeated with two cache limits, -1 and 0, giving the same records each time.
  for (int64_t limit : {int64_t(-1), int64_t(0)}) {
    SCOPED_TRACE(limit);
    // The name pool is reset and the read flag cleared before each read, so the state file is read
    // again into empty names.
    ASSERT_EQ(name_pool_init(interp_), 0);
    state_reset_read_flag(interp_);
    cache_set_limit(interp_, limit);
    ASSERT_EQ(state_read(interp_, stu, nullptr, nullptr), 0);
    const uint32_t again = name_find(interp_, "find", NF_TEMPLATE) >> 16;
    ASSERT_NE(again, 0u);
    // Handles may differ after the reload, which is why texts_of compares by text.
    EXPECT_EQ(texts_of(interp_, again), before);
    // Option C shows the reloaded template, and a new form comes back.
    Out o = show({std::to_string(again << 16), "", "C"});
    EXPECT_GT(std::stoi(o.value), 3);
  }
}

TEST_F(Templates, DeletingTemplateClearsLinksAndTables) {
  uint32_t module = 0;
  ASSERT_EQ(load_module(kModule, &module), 0);
  const uint32_t h = name_find(interp_, "find", NF_TEMPLATE);
  const uint32_t t_form = name_find(interp_, "find", NF_EVENT_TABLE),
                 t_ok = name_find(interp_, "find.ok", NF_EVENT_TABLE);
  const uint32_t t_second = name_find(interp_, "second", NF_EVENT_TABLE);
  ASSERT_NE(t_form, 0u);
  ASSERT_NE(t_ok, 0u);
  // The code resolves its template link once it runs.
  ASSERT_EQ(name_load_data(interp_, module), 0);
  uint8_t* image = name_block(interp_, module);
  bool linked = false;
  // Links run from kFirstLink to the signed last link in the header; entries of kLinkEntrySize
  // bytes start at the offset in MH_LINKS.
  for (uint32_t i = kFirstLink; int(i) <= le::get_i16(image + MH_LAST_LINK); ++i) {
    uint8_t* l = image + le::get_u16(image + MH_LINKS) + i * kLinkEntrySize;
    // A link whose kind at +2 is kObjForm is the push_object form2 reference; writing the names
    // index at +6 stands for that reference having been resolved.
    if (le::get_u16(l + 2) == kObjForm) {
      le::put_u16(l + 6, static_cast<uint16_t>(h >> 16));
      linked = true;
    }
  }
  ASSERT_TRUE(linked);
  // Deleting the template takes the tables named after it and its controls, and clears links that
  // hold its index.
  name_delete(interp_, h, false);
  EXPECT_EQ(name_find(interp_, "find", NF_TEMPLATE), 0u);
  EXPECT_EQ(name_is_valid(interp_, t_form), 0u);
  EXPECT_EQ(name_is_valid(interp_, t_ok), 0u);
  // "second" is not named after the form or a control, so it outlives the template.
  EXPECT_NE(name_is_valid(interp_, t_second), 0u) << "not named after the form";
  image = name_block(interp_, module);
  for (uint32_t i = kFirstLink; int(i) <= le::get_i16(image + MH_LAST_LINK); ++i) {
    const uint8_t* l = image + le::get_u16(image + MH_LINKS) + i * kLinkEntrySize;
    if (le::get_u16(l + 2) == kObjForm) {
      // The resolved link's index is cleared to 0.
      EXPECT_EQ(le::get_u16(l + 6), 0);
    }
  }
  EXPECT_TRUE(name_table_check(interp_));
}

// A table or picture that goes leaves no record naming its index.
TEST_F(Templates, DeletingTableOrPictureClearsRecords) {
  ASSERT_EQ(load_module(kModule), 0);
  const uint32_t index = name_find(interp_, "find", NF_TEMPLATE) >> 16;
  const uint32_t second = name_find(interp_, "second", NF_EVENT_TABLE);
  // Deleting a table clears the record field that named it, so record 4's table2 reads "".
  name_delete(interp_, second, false);
  EXPECT_EQ(texts_of(interp_, index)[4].table2, "");
  const std::string xpm = dir_ / "dot.xpm";
  // A one-by-one XPM picture.
  write_file(xpm, "/* XPM */\nstatic char *dot[] = {\n\"1 1 1 1\",\n\". c #000000\",\n\".\"};\n");
  const int32_t pic = tpl_picture_from_file(interp_, xpm);
  ASSERT_GT(pic, 0);
  // The picture's name entry takes the file's base name.
  EXPECT_EQ(name_text(interp_, static_cast<uint32_t>(pic)), "dot.xpm");
  PropertyBlock b;
  ASSERT_TRUE(tpl_read(interp_, index, 0, &b));
  // Record 0 is given the picture, so the picture is in use by a record.
  prop_set_field(b, kTplPicture, static_cast<uint32_t>(pic));
  ASSERT_TRUE(tpl_write(interp_, index, 0, b));
  // Purging unused names returns 0 here and leaves the picture, since a record names it.
  EXPECT_EQ(name_purge_unused(interp_), 0) << "a picture a record names stays";
  name_delete(interp_, static_cast<uint32_t>(pic), false);
  ASSERT_TRUE(tpl_read(interp_, index, 0, &b));
  // Deleting the picture zeroes the record's picture field.
  EXPECT_EQ(prop_get_field(b, kTplPicture), 0u);
}

TEST_F(Templates, PicturesFromFiles) {
  const std::string xpm = dir_ / "p.xpm", txt = dir_ / "p.txt";
  write_file(xpm, "/* XPM */\nstatic char *p[] = {\n\"1 1 1 1\",\n\". c #FF0000\",\n\".\"};\n");
  write_file(txt, "plain text\n");
  const int32_t pic = tpl_picture_from_file(interp_, xpm);
  ASSERT_GT(pic, 0);
  ASSERT_EQ(name_load_data(interp_, static_cast<uint32_t>(pic)), 0);
  const uint8_t* d = name_block(interp_, static_cast<uint32_t>(pic));
  // The picture block starts with a u16 kind, 3 for XPM, and a u16 0, followed by the file's
  // bytes.
  EXPECT_EQ(le::get_u16(d), 3) << "XPM kind";
  EXPECT_EQ(le::get_u16(d + 2), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 4), 9), "/* XPM */");
  // Only picture entries have a cache slot, set and read back here.
  name_set_picture_cache(interp_, static_cast<uint32_t>(pic), 77);
  EXPECT_EQ(name_picture_cache(interp_, static_cast<uint32_t>(pic)), 77u);
  // Reading the same file again reuses its names index and resets the cache slot to 0.
  EXPECT_EQ(tpl_picture_from_file(interp_, xpm), pic) << "read again under its index";
  EXPECT_EQ(name_picture_cache(interp_, static_cast<uint32_t>(pic)), 0u) << "its old image released";
  // A file that is neither XPM nor starts with "BM" is refused.
  EXPECT_EQ(tpl_picture_from_file(interp_, txt), ERR_INVALID_BITMAP_FILE) << "neither XPM nor \"BM\"";
  // A file that cannot be read gives -2.
  EXPECT_EQ(tpl_picture_from_file(interp_, dir_ / "missing.xpm"), -2);
  const uint32_t cmd = static_cast<uint32_t>(name_create(interp_, "cmd", NF_COMMAND, std::nullopt));
  // Setting the cache of a command has no effect; its cache reads 0.
  name_set_picture_cache(interp_, cmd, 5);
  EXPECT_EQ(name_picture_cache(interp_, cmd), 0u) << "only pictures have a slot";
}

// ---- damaged templates ----

// The module form of a small valid template: a form with two controls.
std::vector<uint8_t> module_form() {
  TplModuleRecord f = tpl_default_record(kObjForm), a = tpl_default_record(kObjLabel),
                  b = tpl_default_record(kObjCheck);
  // In TplModuleRecord, strings[2] holds the name and strings[3] the caption.
  f.strings[2] = "bad";
  a.strings[2] = "a";
  b.strings[2] = "b";
  b.strings[3] = "caption";
  // Form child 1; label next 2 and check next 1 close the ring of two controls.
  f.block.child = 1;
  a.block.next = 2;
  b.block.next = 1;
  std::vector<TplModuleRecord> recs{f, a, b};
  std::vector<uint8_t> out;
  std::string err;
  // Packs the records into the byte form a module carries; err explains any failure.
  EXPECT_TRUE(tpl_module_form(recs, &out, &err)) << err;
  return out;
}

TEST_F(Templates, DamagedModuleTemplatesAreRefused) {
  // Writes a little-endian u16 into the bytes at the given offset.
  auto u16 = [](std::vector<uint8_t>& v, size_t at, uint16_t x) { le::put_u16(v.data() + at, x); };
  constexpr size_t R = kTemplateRecordSize;
  // Property 28 is the high half of word 5; 29 the low half of word 6.
  const size_t name28 = 8 + 5 * 4 + 2, caption29 = 8 + 6 * 4;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const std::vector<Case> cases = {
      {"shorter than one record", [](auto& v) { v.resize(100); }},
      {"records' size 0", [&](auto& v) { u16(v, name28, 0); }},
      {"records' size not whole records", [&](auto& v) { u16(v, name28, 3 * R - 1); }},
      {"records' size past the end", [&](auto& v) { u16(v, name28, 4 * R); }},
      {"form of type 0", [&](auto& v) { u16(v, 0, 0); }},
      {"form of type 20", [&](auto& v) { u16(v, 0, 20); }},
      {"child past the records", [&](auto& v) { u16(v, 4, 3); }},
      {"sibling past the records", [&](auto& v) { u16(v, R + 2, 9); }},
      {"ring that misses its first child", [&](auto& v) { u16(v, 2 * R + 2, 2); }},
      {"ring back to the form", [&](auto& v) { u16(v, 2 * R + 2, 0); }},
      {"a control its own parent", [&](auto& v) { u16(v, R + 4, 1); }},
      {"two parents share a child", [&](auto& v) { u16(v, R + 4, 2); }},
      {"control of type 0", [&](auto& v) { u16(v, R, 0); }},
      {"control of type 18 in a form", [&](auto& v) { u16(v, 2 * R, 18); }},
      {"string offset past the strings", [&](auto& v) { u16(v, 2 * R + caption29, 5000); }},
      {"string length past the end",
       [&](auto& v) {
         u16(v, 2 * R + caption29, uint16_t(v.size() - 3 * R + 1));
         v.push_back(0x7F);
       }},
      {"table offset past the strings", [&](auto& v) { u16(v, R + 8 + 5 * 4, 4000); }},
      {"picture offset past the strings", [&](auto& v) { u16(v, R + 8 + 22 * 4, 4000); }},
      {"no strings at all", [&](auto& v) { v.resize(3 * R); }},
  };
  const std::vector<uint8_t> good = module_form();
  // The untouched bytes store, so each damaged copy below differs from them only by its one
  // change.
  ASSERT_GT(tpl_store_module(interp_, good), 0) << "the undamaged form stores";
  // The stored "bad" template is deleted with true, so the refusals below can be seen by finding
  // no "bad".
  name_delete(interp_, name_find(interp_, "bad", NF_TEMPLATE), true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> v = good;
    c.damage(v);
    // The name count and pool handle count are taken before each store, so any partial work a
    // refusal left behind would show.
    const int count = name_count(interp_);
    const uint32_t handles = namepool::handle_count(interp_.names.pool);
    // Every kind of damage gives ERR_INCORRECT_VERSION.
    EXPECT_EQ(tpl_store_module(interp_, v), ERR_INCORRECT_VERSION);
    EXPECT_EQ(name_find(interp_, "bad", NF_TEMPLATE), 0u);
    EXPECT_EQ(name_count(interp_), count) << "nothing made";
    EXPECT_EQ(namepool::handle_count(interp_.names.pool), handles);
    // The same bytes in a module file: the load fails as a whole.
    ModuleBuilder m;
    m.templates.push_back(v);
    // The whole module load fails, not just its template.
    EXPECT_EQ(load_bytes(m.file()), ERR_INCORRECT_VERSION);
    EXPECT_TRUE(name_table_check(interp_));
  }
}

// A free record's words mean nothing: offsets left in them are neither
// imported nor released, so the names around keep their texts.
TEST_F(Templates, FreeRecordsOwnNothing) {
  std::vector<uint8_t> v = module_form();
  // Record 2 freed (the ring closed without it), its caption word still an
  // offset of the strings, which now names a pool string of a table made below.
  le::put_u16(v.data() + kTemplateRecordSize + 2, 1);
  // Record 2's type is set to 0, which frees it while its words still hold string offsets.
  le::put_u16(v.data() + 2 * kTemplateRecordSize, 0);
  // This table's name string is the pool string that record 2's leftover caption offset would now
  // name.
  ASSERT_GT(name_create(interp_, "table-one", NF_EVENT_TABLE, std::nullopt), 0);
  const int32_t h = tpl_store_module(interp_, v);
  ASSERT_GT(h, 0);
  PropertyBlock b;
  ASSERT_TRUE(tpl_read(interp_, static_cast<uint32_t>(h) >> 16, 2, &b));
  EXPECT_EQ(b.type, 0);
  // The store writes a free record with every word zero, so its old offsets are never imported.
  for (uint32_t w : b.words) EXPECT_EQ(w, 0u) << "a free record is stored empty";
  // The same in memory form: a free record's words are left alone.
  std::vector<PropertyBlock> r(2);
  r[0].type = kObjForm, r[0].child = 1;
  r[1].type = kObjLabel, r[1].next = 1;
  PropertyBlock free_rec{};
  // In memory form, a free record names the table's own pool string twice, in Caption and
  // FontName.
  prop_set_field(free_rec, Prop::Caption,
                 name_entry(interp_, name_find(interp_, "table-one", NF_EVENT_TABLE))->name_id);
  prop_set_field(free_rec, Prop::FontName,
                 name_entry(interp_, name_find(interp_, "table-one", NF_EVENT_TABLE))->name_id);
  r.push_back(free_rec);
  const int32_t index = tpl_create(interp_, "with-free", r);
  // The template loads even so, because the free record's words are not checked.
  ASSERT_EQ(tpl_load(interp_, static_cast<uint32_t>(index)), 0);
  name_delete(interp_, static_cast<uint32_t>(index), false);
  name_delete(interp_, static_cast<uint32_t>(h) >> 16, false);
  // Deleting both templates releases nothing through free records, so the table keeps its name.
  EXPECT_EQ(name_text(interp_, name_find(interp_, "table-one", NF_EVENT_TABLE)), "table-one");
  EXPECT_TRUE(name_table_check(interp_));
}

// Damaged blocks in memory form, as a damaged state file leaves them.
TEST_F(Templates, DamagedStoredTemplatesAreRefused) {
  const uint32_t someone = static_cast<uint32_t>(name_create(interp_, "someone", NF_COMMAND, std::nullopt));
  // The pool handle of a name entry's text; one damage case puts this handle in a record.
  const uint16_t someone_text = name_entry(interp_, someone)->name_id;
  // Form child 1, label next 2 and check next 1 make a valid two-control ring; each case changes
  // one thing in a fresh copy.
  auto good = [] {
    std::vector<PropertyBlock> r(3);
    r[0].type = kObjForm, r[0].child = 1;
    r[1].type = kObjLabel, r[1].next = 2;
    r[2].type = kObjCheck, r[2].next = 1;
    return r;
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<PropertyBlock>&)> damage;
  };
  const std::vector<Case> cases = {
      {"child past the end", [](auto& r) { r[0].child = 7; }},
      {"endless ring", [](auto& r) { r[2].next = 2; }},
      {"child is an ancestor", [](auto& r) { r[1].child = 1; }},
      {"type 1 at the top", [](auto& r) { r[0].type = 1; }},
      {"string of a name entry", [&](auto& r) { prop_set_field(r[1], Prop::Caption, someone_text); }},
      {"string used twice",
       [this](auto& r) {
         // One pool string placed in two records, so two records would own it.
         const uint16_t s = namepool::put(interp_.names.pool, "twice");
         prop_set_field(r[1], Prop::Tag, s), prop_set_field(r[2], Prop::Tag, s);
       }},
      {"string handle not in use", [](auto& r) { prop_set_field(r[2], Prop::Caption, 60000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<PropertyBlock> r = good();
    c.damage(r);
    // Making the name entry succeeds; the checks run only when the template is loaded.
    const int32_t index = tpl_create(interp_, c.what, r);
    ASSERT_GT(index, 0);
    const uint32_t i = static_cast<uint32_t>(index);
    // Loading finds the damage and refuses it.
    EXPECT_EQ(tpl_load(interp_, i), ERR_INCORRECT_VERSION);
    PropertyBlock b;
    EXPECT_FALSE(tpl_read(interp_, i, 0, &b));
    EXPECT_EQ(tpl_record_count(interp_, i), 0u);
    // Records of a refused template have no type.
    EXPECT_EQ(name_type(interp_, i << 16 | 1), 0u);
    // show_form returns the load error as its value.
    EXPECT_EQ(show({std::to_string(i << 16)}).value, std::to_string(ERR_INCORRECT_VERSION));
    name_delete(interp_, i, false);
    // The refused template does not release the name entry's text, even though a record named it.
    EXPECT_EQ(name_text(interp_, someone), "someone") << "a damaged template releases nothing";
    EXPECT_TRUE(name_table_check(interp_));
  }
  // The undamaged blocks load, so every refusal above came from its one change.
  const int32_t fine = tpl_create(interp_, "fine", good());
  EXPECT_EQ(tpl_load(interp_, static_cast<uint32_t>(fine)), 0);
}

TEST_F(Templates, ZozuFormSourceErrors) {
  struct Case {
    const char* source;
    const char* message;
  };
  const Case cases[] = {
      {"form \"f\"\n  prop caption \"x\"\n", "form without end"},
      {"form \"f\"\n  prop nonsense 1\nend\n", "unknown property"},
      {"form \"f\"\n  prop caption 5\nend\n", "takes a string"},
      {"form \"f\"\n  prop left \"x\"\nend\n", "takes a number"},
      {"form \"f\"\n  prop text-tag \"x\"\nend\n", "has no text-tag"},
      {"form \"f\"\n  control menu \"m\"\n  end\nend\n", "control needs a type"},
      {"form \"f\"\n  control 19 \"m\"\n  end\nend\n", "do not form a tree"},
      {"form \"f\"\n  control form \"g\"\n  end\nend\n", "cannot sit inside"},
      {"form \"f\"\n  prop style 99\nend\n", "too wide"},
      {"form \"f\"\n  prop event-table 3\nend\n", "table, table2 and picture"},
      {"form \"\"\nend\n", "needs a name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<uint8_t> out;
    std::vector<ZozuDiag> diags;
    // A valid main procedure comes first, so only the form source can fail.
    EXPECT_FALSE(zozu_assemble("f.zs", std::string("proc main()\n  return\nend\n") + c.source, out, diags));
    ASSERT_FALSE(diags.empty());
    // Matched by substring against the first diagnostic only.
    EXPECT_NE(diags[0].message.find(c.message), std::string::npos) << diags[0].message;
  }
}

TEST_F(Templates, ZozuDisassemblyAssemblesBack) {
  std::vector<uint8_t> first, second;
  std::vector<ZozuDiag> diags;
  ASSERT_TRUE(zozu_assemble("t.zs", kModule, first, diags));
  std::string text, err;
  ASSERT_TRUE(zozu_disassemble(first, text, err)) << err;
  // The disassembly gives types by number, such as "type 2" for the form and "control 4" for the
  // check box.
  EXPECT_NE(text.find("form \"find\" type 2"), std::string::npos);
  EXPECT_NE(text.find("control 4 \"case\""), std::string::npos);
  EXPECT_NE(text.find("table2 \"second\""), std::string::npos);
  ASSERT_TRUE(zozu_assemble("u.zs", text, second, diags)) << (diags.empty() ? "" : diags[0].message);
  // Reassembling the disassembled text gives the same bytes as the first assembly.
  EXPECT_EQ(first, second);
}

}  // namespace
