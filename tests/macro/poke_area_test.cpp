// Peek and poke run as byte code on their private area: what a poke leaves
// for a peek, the limits of the area and of one peek, and the codes raised.
#include "macro/poke_area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/messages.h"
#include "tests/macro/builtin_fixture.h"

namespace {

using bitest::Out;

class PokeAreaBi : public bitest::BuiltinTest {};

struct PeekCase {
  std::vector<std::string> args;
  ErrorCode raised;
  std::string value;
};

TEST_F(PokeAreaBi, PeekAndPokeWorkOnAPrivateArea) {
  EXPECT_EQ(call("poke", {"100", "abc"}).raised, 0);
  EXPECT_EQ(call("poke", {"65533", "xyz"}).raised, 0);  // ends exactly at the end
  const PeekCase cases[] = {
      {{"100", "3"}, 0, "abc"},
      {{"99", "5"}, 0, std::string("\0abc\0", 5)},
      {{"65533", "10"}, 0, "xyz"},  // cut at the end of the area
      {{"100", "-5"}, 0, ""},
      {{"2000", "5000"}, 0, std::string(1024, '\0')},  // at most 1024 bytes
      {{"-1", "1"}, ERR_INVALID_ARGUMENT, ""},
      {{"65536", "1"}, ERR_INVALID_ARGUMENT, ""},
      {{"x", "1"}, ERR_INVALID_NUMBER_ARGUMENT, ""},
      {{"1", "1.5"}, ERR_INVALID_NUMBER_ARGUMENT, ""},
  };
  for (const PeekCase& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    Out o = call("peek", c.args);
    EXPECT_EQ(o.raised, c.raised);
    EXPECT_EQ(o.value, c.value);
  }
  // A write that does not fit whole writes nothing.
  EXPECT_EQ(call("poke", {"65534", "abc"}).raised, ERR_INVALID_ARGUMENT);
  EXPECT_EQ(call("peek", {"65533", "3"}).value, "xyz");
  EXPECT_EQ(call("poke", {"-2", "a"}).raised, ERR_INVALID_ARGUMENT);
  EXPECT_EQ(call("poke", {"q", "a"}).raised, ERR_INVALID_NUMBER_ARGUMENT);
}

}  // namespace
