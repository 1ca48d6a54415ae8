// Form templates in the shipped editor: what the designer stores.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

// For each border style a shown form is saved as a template, the template
// is opened in the designer, and the designer's form is saved again over
// it: the notes hold both templates' width and height.
constexpr const char* kDesignRoundTrip = R"(
private round(style)
  var form
  var saved
  var design
  push_const "2"
  push_const "2"
  push_const "Probe design form"
  push_const "1500"
  push_const "1500"
  push_const "6000"
  push_const "4500"
  push_const "136"
  create_object 8
  push_var $rc
  assign $form
  push_var $form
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
  auto p = start({.source = kDesignRoundTrip});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish(30s);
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

}  // namespace
