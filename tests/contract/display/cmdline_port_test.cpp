// What the message line may count on from the command line's field, whoever
// answers: a text set reads back whole, and a new one replaces it; without
// a field on the screen the height of its line is left to the bands.
#include <gtest/gtest.h>

#include <string>

#include "display/cmdline_port.h"
#include "tests/display/display_state_scope.h"

#ifdef ZVX_CONTRACT_real
#include "forms/objects.h"
#include "tests/forms/forms_state_scope.h"
#include "tests/macro/own_interp.h"
#include "tests/text/text_state_scope.h"
#include "text/buffer.h"
#endif

namespace {

class CmdlinePort : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef ZVX_CONTRACT_real
    // The editor's command line is the field of its command-line object.
    ASSERT_EQ(0, objects_init(forms_of(interp_.state()), text_.state(), 1024, 768));
#endif
  }
#ifdef ZVX_CONTRACT_real
  void TearDown() override {
    objects_shutdown(forms_of(interp_.state()), text_.state());
    buf_shutdown(text_.state());  // the fresh window table's memory goes with it
  }
  texttest::FreshTextState text_;  // a window table no earlier case filled
  formstest::FreshFormsState forms_;
  OwnInterp interp_{text_.state()};  // works on that table: the objects are looked up through it
#endif
};

TEST_F(CmdlinePort, ASetTextReadsBackAndTheNextReplacesIt) {
  DisplayState& ds = displaytest::installed();
  EXPECT_EQ(0, cmdline_line_height(ds));
  cmdline_set_text(ds, "open-file a.c");
  EXPECT_EQ("open-file a.c", cmdline_get_text(ds));
  cmdline_set_text(ds, "x");
  EXPECT_EQ("x", cmdline_get_text(ds));
  cmdline_set_text(ds, "");
  EXPECT_EQ("", cmdline_get_text(ds));
}

}  // namespace
