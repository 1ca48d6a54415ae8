// Form templates in the shipped editor: what the designer stores.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

// For each border style a shown form is saved as a template, the template
// is opened in the designer, and the designer's form is saved again over
// it: the notes hold both templates' width and height.
const std::string kDesignRoundTrip = R"(
private round(style)
  var form
  var saved
  var design
)" + probe::make_form({.caption = "Probe design form", .maker = "", .pixels = false}) +
                                     R"(  push_var $form
  push_const "dform"
  push_var $style
  concat
  property_set_handle "name", 0
  push_var $form
  push_var $style
  property_set_handle "border-style", 0
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_var $form
  activate_window
  save_form
  assign $saved
  push_const "saved-w"
  push_var $style
  concat
  push_var $saved
  property_get_handle "width", 0
  call_link 2, note
  push_const "saved-h"
  push_var $style
  concat
  push_var $saved
  property_get_handle "height", 0
  call_link 2, note
  push_var $saved
  push_const ""
  push_const "E"
  show_form 3
  assign $design
  push_var $design
  activate_window
  save_form
  assign $saved
  push_const "design-w"
  push_var $style
  concat
  push_var $saved
  property_get_handle "width", 0
  call_link 2, note
  push_const "design-h"
  push_var $style
  concat
  push_var $saved
  property_get_handle "height", 0
  call_link 2, note
  return
end

private probe()
  push_const "0"
  call_link 1, round
  push_const "1"
  call_link 1, round
  push_const "2"
  call_link 1, round
  push_const "3"
  call_link 1, round
  exit 0
  return
end
)";

// The designer's form, saved unchanged, stores the size its template had:
// the sizing frame the designer gives it is not stored with it.
TEST(ProbeFormTemplates, ADesignedFormSavedUnchangedKeepsItsTemplatesSize) {
  const ProbeResult r = probe::run_to_end({.source = kDesignRoundTrip}, 30s);
  ASSERT_TRUE(r.ended) << r.describe();
  for (const char* style : {"0", "1", "2", "3"}) {
    SCOPED_TRACE(std::string("border style ") + style);
    for (const char* dim : {"w", "h"}) {
      const std::optional<std::string> saved = r.note(std::string("saved-") + dim + style);
      ASSERT_TRUE(saved) << r.describe();
      EXPECT_GT(std::stoi(*saved), 0) << r.describe();
      EXPECT_EQ(r.note(std::string("design-") + dim + style), saved) << dim << "\n" << r.describe();
    }
  }
}

// A live form is saved as a template, then changed: the text box's text,
// the list's items, the check box's value and caption. Show-form with "WR"
// on the form brings it back to its template: the text and the check box
// as stored, the list empty (a template holds no items), and no ON-CHANGE
// from the text box while the template is applied.
const std::string kReapplyProbe = std::string(R"(
global changes = "0"
)") + probe::make_proc(probe::kMakeReturnsId) +
                                  R"(
private named(id, name)
  push_var $id
  push_var $name
  property_set_handle "name", 0
  return
end

proc changed()
  incr $changes
  return
end
)" + probe::add_line_proc() + R"(
; Notes key = "items|text|value|caption|changes".
private state(key, tb, lb, cb)
  var v
  push_var $lb
  property_get_handle "line-count", 0
  push_const "|"
  concat
  push_var $tb
  property_get_handle "text", 0
  concat
  push_const "|"
  concat
  push_var $cb
  property_get_handle "value", 0
  concat
  push_const "|"
  concat
  push_var $cb
  property_get_handle "caption", 0
  concat
  push_const "|"
  concat
  push_var $changes
  concat
  assign $v
  push_var $key
  push_var $v
  call_link 2, note
  return
end

private probe()
  var form
  var tb
  var lb
  var cb
  var tpl
  var back
)" + probe::make_form({.caption = "Probe reapply form", .maker = ""}) +
                                  R"(  push_var $form
  push_const "reform"
  call_link 2, named
)" + probe::make_control({.type = "3", .box = "10 10 200 30"}) +
                                  R"(  assign $tb
  push_var $tb
  push_const "tb"
  call_link 2, named
  push_var $tb
  push_const "first"
  property_set_handle "text", 0
)" + probe::make_control({.type = "9", .box = "10 60 200 100"}) +
                                  R"(  assign $lb
  push_var $lb
  push_const "lb"
  call_link 2, named
)" + probe::make_control({.type = "4", .caption = "Check", .box = "10 180 200 30"}) +
                                  R"(  assign $cb
  push_var $cb
  push_const "cb"
  call_link 2, named
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_var $form
  activate_window
  save_form
  assign $tpl
  push_const "tpl"
  push_var $tpl
  call_link 2, note
  ; The template's records answer without a window: the form's type and
  ; its first control's (the text box, first in tab order).
  push_var $tpl
  property_get_handle "type", 0
  push_const " "
  concat
  push_var $tpl
  push_const "1"
  add
  property_get_handle "type", 0
  concat
  assign $back
  push_const "tpl-types"
  push_var $back
  call_link 2, note
)" + probe::bind_event("reform.tb", "ON-CHANGE", "changed") +
                                  R"(  push_var $tb
  push_const "changed"
  property_set_handle "text", 0
)" + probe::add_lines("lb", {"one", "two", "three"}) +
                                  R"(  push_var $cb
  push_const "1"
  property_set_handle "value", 0
  push_var $cb
  push_const "Other"
  property_set_handle "caption", 0
  push_const "before"
  push_var $tb
  push_var $lb
  push_var $cb
  call_link 4, state
  push_var $form
  push_const ""
  push_const "WR"
  show_form 3
  assign $back
  push_const "same-form"
  push_var $back
  push_var $form
  num_eq
  call_link 2, note
  push_const "after"
  push_var $tb
  push_var $lb
  push_var $cb
  call_link 4, state
  exit 0
  return
end
)";

TEST(ProbeFormTemplates, ReapplyingItsTemplateEmptiesTheListAndRestoresTheStoredValuesWithoutEvents) {
  const ProbeResult r = probe::run_to_end({.source = kReapplyProbe}, 30s);
  ASSERT_TRUE(r.ended) << r.describe();
  ASSERT_TRUE(r.note("tpl")) << r.describe();
  EXPECT_GT(std::stoi(*r.note("tpl")), 0) << r.describe();
  EXPECT_EQ(r.note("tpl-types"), "2 3") << r.describe();
  const std::optional<std::string> before = r.note("before");
  ASSERT_TRUE(before) << r.describe();
  EXPECT_EQ(before->substr(0, before->rfind('|')), "3|changed|1|Other") << r.describe();
  const std::string changes = before->substr(before->rfind('|') + 1);
  EXPECT_EQ(r.note("same-form"), "1") << r.describe();
  EXPECT_EQ(r.note("after"), "0|first|0|Check|" + changes) << r.describe();
}

}  // namespace
