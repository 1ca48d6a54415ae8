// The text engine's ports are handed the record they work on and answer in
// the interpreter made on that record, whichever one is installed.
#include <gtest/gtest.h>

#include "macro/interpreter.h"
#include "macro/kbd_macro.h"
#include "macro/key_input.h"
#include "text/buffer_rec.h"
#include "text/kbdmac_port.h"
#include "text/text_state.h"

namespace {

TEST(TextRecordPorts, APortLandsInTheInterpreterThatDrivesTheRecord) {
  TextState driven;
  Interp in{driven};
  KeyInput keys;
  in.keys = &keys;
  BufferRec target{};
  kbdmac_set_target(keys, &target);
  ASSERT_NE(&interp_current(), &in) << "the record's interpreter is not the installed one";
  EXPECT_EQ(&interp_of(driven), &in);
  EXPECT_TRUE(kbdmac_is_target_buffer(driven, &target)) << "the recorder asked is the record's interpreter's";

  TextState alone;
  EXPECT_EQ(&interp_of(alone), &interp_current()) << "a record nobody drives answers in the installed interpreter";
  EXPECT_FALSE(kbdmac_is_target_buffer(alone, &target)) << "the installed interpreter records into no such buffer";
}

TEST(TextRecordPorts, ARecordForgetsAnInterpreterThatGoes) {
  TextState ts;
  {
    Interp in{ts};
    EXPECT_EQ(&interp_of(ts), &in);
  }
  EXPECT_EQ(&interp_of(ts), &interp_current()) << "no port reaches an interpreter that is gone";
}

}  // namespace
