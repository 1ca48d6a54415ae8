// next_window and prev_window walk the siblings the forms keep for the
// frame's editor windows.
#include <gtest/gtest.h>

#include "forms/form_object.h"
#include "tests/macro/text_bi_fixture.h"

namespace {

using textbi::Outcome;
using textbi::TextBiTest;

class NextWindowBi : public TextBiTest {};

TEST_F(NextWindowBi, NextWindowWalksTheRingSkippingHiddenWindows) {
  open("a\n", "a.txt");
  WindowObject* one = object_current(ts());
  WindowObject* two = object_alloc(ts());
  two->rows = 25;
  window_set_current(ts(), two, 0);
  open("b\n", "b.txt");
  WindowObject* three = object_alloc(ts());
  three->rows = 25;
  window_set_current(ts(), three, 0);
  open("c\n", "c.txt");
  // The three are siblings, as the frame's windows are; a fourth shows a
  // buffer too but belongs elsewhere (a form's list box).
  WindowObject* ring[] = {one, two, three};
  for (int i = 0; i < 3; ++i)
    form_object(ring[i]).next = ring[(i + 1) % 3], form_object(ring[i]).prev = ring[(i + 2) % 3];
  WindowObject* other = object_alloc(ts());
  other->rows = 25;
  window_set_current(ts(), other, 0);
  open("d\n", "d.txt");
  form_object(other).next = form_object(other).prev = other;
  window_set_current(ts(), three, 0);
  two->flags |= kWinHidden;
  run("next_window 0");
  EXPECT_EQ(one, object_current(ts()));
  run("next_window 0");
  EXPECT_EQ(three, object_current(ts())) << "the hidden window is skipped";
  run("prev_window 0");
  EXPECT_EQ(one, object_current(ts()));
  run("push_const \"H\"\nnext_window 1");
  EXPECT_EQ(two, object_current(ts()));
  one->group = 1;
  three->group = 2;
  const Outcome o = run("next_window_number\nassign $out");
  EXPECT_EQ("3", o.out);
}

}  // namespace
