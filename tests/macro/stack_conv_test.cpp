// The value helpers that take decimal numbers and C strings.
#include <gtest/gtest.h>

#include <string>

#include "macro/stack.h"
#include "macro/varheap.h"
#include "tests/macro/vm_fixture.h"

namespace {

using vmtest::VmTest;

class StackConv : public VmTest {};

// The cases show that val_to_int_decimal truncates toward zero ("12.9" gives 12, "-2.5" gives -2),
// takes an exponent ("1E2" gives 100) and blanks around the number, and on failure writes 0 over
// the seeded 99.
TEST_F(StackConv, DecimalIntegersTakeFractionsAndExponents) {
  Interp& in = interp_;
  struct Case {
    const char* v;
    ErrorCode rc;
    int32_t out;
  };
  const Case cases[] = {
      {"12.9", ERR_OK, 12},
      {"-2.5", ERR_OK, -2},
      {"1E2", ERR_OK, 100},
      {" 7 ", ERR_OK, 7},
      {"", ERR_INVALID_NUMBER_ARGUMENT, 0},
      {"x1", ERR_INVALID_NUMBER_ARGUMENT, 0},
  };
  for (const auto& c : cases) {
    LStrLine v(c.v);
    int32_t out = 99;
    vmtest::shown.clear();
    EXPECT_EQ(val_to_int_decimal(in, v, &out), c.rc) << c.v;
    EXPECT_EQ(out, c.out) << c.v;
    // Each failing case must have shown a message through the fixture's vmtest::shown record and
    // each success none; clearing the record first keeps the cases apart.
    EXPECT_EQ(c.rc != ERR_OK, !vmtest::shown.empty()) << "a failure is raised: " << c.v;
  }
}

TEST_F(StackConv, StoringIntegersAndCStrings) {
  Interp& in = interp_;
  uint32_t holder = 0;
  var_assign_new_cstr(in, "made", &holder);
  // The call writes the new global's slot number into holder, which started at 0.
  ASSERT_GT(holder, 2u);
  EXPECT_EQ(lstr_view(var_value(in, holder)), "made");
  // The integer is stored in its decimal text form, so reading the value back gives "-42".
  var_set_int(in, -42, holder);
  EXPECT_EQ(lstr_view(var_value(in, holder)), "-42");
  var_store_cstr(in, holder, "text");
  EXPECT_EQ(lstr_view(var_value(in, holder)), "text");
  const std::string longer(1500, 'z');
  var_assign_new_cstr(in, longer.c_str(), &holder);
  // 1500 characters are stored as the first 1024, so an over-long value is cut rather than
  // refused.
  EXPECT_EQ(lstr_view(var_value(in, holder)).size(), 1024u) << "cut at a line's capacity";
}

}  // namespace
