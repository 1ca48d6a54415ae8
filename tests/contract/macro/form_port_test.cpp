// What the push_control instruction and the event tables may count on from
// the forms, whoever answers: with no form current, no control has any
// name, and a table made under a form's name gives none a name either.
#include <gtest/gtest.h>

#include "macro/form_port.h"

namespace {

TEST(MacroFormPort, WithoutAFormNoControlIsFound) {
  for (const char* name : {"okay", "", "form.okay"})
    for (uint8_t bucket : {0, 7, 15}) EXPECT_EQ(form_find_control_by_name(name, bucket, 0), 0) << name;
}

TEST(MacroFormPort, ATableMadeWithoutAFormNamesNoControl) {
  form_event_table_made("form.okay", 5);
  form_event_table_made("", 0);
  EXPECT_EQ(form_find_control_by_name("okay", 0, 0), 0);
}

}  // namespace
