// What the push_control instruction and the event tables may count on from
// the forms, whoever answers: with no form current, no control has any
// name, and a table made under a form's name gives none a name either.
#include <gtest/gtest.h>

#include "macro/form_port.h"
#include "macro/interpreter.h"

namespace {

TEST(MacroFormPort, WithoutAFormNoControlIsFound) {
  for (const char* name : {"okay", "", "form.okay"})
    for (uint8_t bucket : {0, 7, 15})
      EXPECT_EQ(form_find_control_by_name(interp_current(), name, bucket, 0), 0) << name;
}

TEST(MacroFormPort, ATableMadeWithoutAFormNamesNoControl) {
  Interp& in = interp_current();  // the record the ports reach
  form_event_table_made(in, "form.okay", 5);
  form_event_table_made(in, "", 0);
  EXPECT_EQ(form_find_control_by_name(in, "okay", 0, 0), 0);
}

}  // namespace
