// A combo box in the shipped editor lays its parts out again whenever it
// is moved or sized: by move_window and by its position and size
// properties. Its drop-down list opens where the box is then, and a simple
// combo box holds its list inside itself.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::start;

// A form "moves" in pixels with a drop-down combo box at (20, 20), 150
// wide, and a simple one (style 1) at (20, 150), 150 x 100. Each step notes
// the box's, its edit part's and its list part's left, top, width and
// height as the macros read them: "box|edit|list". "made" and
// "made-simple" after showing; "moved" and "moved-simple" after move_window
// to (60, 40) 220 wide and (60, 160) 220 x 100; "set" after the drop-down
// box's left is set to 90 and its width to 180.
const std::string kRelayoutProbe = probe::make_proc() +
                                   probe::properties_proc("rect", {"left", "top", "width", "height"}) + R"(
private parts(key, combo)
  var v
  push_var $combo
  call_link 1, rect
  push_const "|"
  concat
  push_var $combo
  property_get_handle "edit-part", 0
  call_link 1, rect
  concat
  push_const "|"
  concat
  push_var $combo
  property_get_handle "list-part", 0
  call_link 1, rect
  concat
  assign $v
  push_var $key
  push_var $v
  call_link 2, note
  return
end

global combo = "0"

; F9: the box goes to (40, 100); its list is shown through its visible
; property; noted as "dropped": the list's left and top, the arrow part's
; type and combo box, and the box's handle.
proc probe-drop()
  var list
  var arrow
  var v
  push_var $combo
  push_const "100"
  property_set_handle "top", 0
  push_var $combo
  push_const "40"
  property_set_handle "left", 0
  push_var $combo
  property_get_handle "list-part", 0
  assign $list
  push_var $list
  push_const "1"
  property_set_handle "visible", 0
  push_var $combo
  property_get_handle "arrow-part", 0
  assign $arrow
  push_var $list
  property_get_handle "left", 0
  push_const " "
  concat
  push_var $list
  property_get_handle "top", 0
  concat
  push_const "|"
  concat
  push_var $arrow
  property_get_handle "type", 0
  concat
  push_const " "
  concat
  push_var $arrow
  property_get_handle "combo", 0
  concat
  push_const " "
  concat
  push_var $combo
  property_get_handle "handle", 0
  concat
  assign $v
  push_const "dropped"
  push_var $v
  call_link 2, note
  return
end

bind "default-keys" F9 probe-drop

private probe()
  var form
  var simple
)" + probe::make_form({.caption = "moves", .y = "600"}) +
                                   probe::make_control({.type = "12", .box = "20 20 150 24", .var = "combo"}) +
                                   probe::make_control({.type = "12", .box = "20 150 150 100", .var = "simple"}) +
                                   R"(  push_var $simple
  push_const "1"
  property_set_handle "style", 0
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "made"
  push_var $combo
  call_link 2, parts
  push_const "made-simple"
  push_var $simple
  call_link 2, parts
  push_var $combo
  push_const "60"
  push_const "40"
  push_const "220"
  push_const "24"
  with_object 4
  move_window 4
  push_const "moved"
  push_var $combo
  call_link 2, parts
  push_var $simple
  push_const "60"
  push_const "160"
  push_const "220"
  push_const "100"
  with_object 4
  move_window 4
  push_const "moved-simple"
  push_var $simple
  call_link 2, parts
  push_var $combo
  push_const "90"
  property_set_handle "left", 0
  push_var $combo
  push_const "180"
  property_set_handle "width", 0
  push_const "set"
  push_var $combo
  call_link 2, parts
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::quit_on("F12");

// "l t w h|l t w h|l t w h": the box, its edit part, its list part.
bool parse(const std::string& s, Rect out[3]) {
  return std::sscanf(s.c_str(), "%d %d %d %d|%d %d %d %d|%d %d %d %d", &out[0].x, &out[0].y, &out[0].width,
                     &out[0].height, &out[1].x, &out[1].y, &out[1].width, &out[1].height, &out[2].x, &out[2].y,
                     &out[2].width, &out[2].height) == 12;
}

std::string str(const Rect& r) {
  return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
         std::to_string(r.height);
}

std::string describe(Probe& p, Window under) {
  std::string all;
  for (Window w : p.shown_descendants(under)) all += str(rect_of(p.display(), w)) + "; ";
  return all;
}

TEST(ProbeForms, AComboBoxLaysItsPartsOutAgainWhenMovedOrSizedAndDropsItsListFromWhereItIs) {
  auto p = start({.source = kRelayoutProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("moves", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  // The list parts are in twips (a drop-down list's own unit, the unit of
  // a simple box's children): one twip per pixel is the screen's measure.
  Rect made[3], simple[3];
  ASSERT_TRUE(parse(p->note("made").value_or(""), made)) << p->notes();
  ASSERT_TRUE(parse(p->note("made-simple").value_or(""), simple)) << p->notes();
  const int tx = made[1].x / 3, ty = made[1].y / 3;
  ASSERT_GT(tx, 0);
  ASSERT_GT(ty, 0);
  ASSERT_EQ(made[1].x, 3 * tx);
  const int th = made[1].height / ty;  // the edit part's height, pixels
  ASSERT_GT(th, 2);
  ASSERT_EQ(made[0].height, th + 6) << "a drop-down box is one line high";
  const int list_h = made[2].height;  // about an inch, whatever the box's width

  // The drop-down box as X shows it at the end: 180 wide at (90, 40).
  Window box = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (box = shown_at(*p, form, 90, 40, 180)) != 0; }, 5s))
      << describe(*p, form) << "\n"
      << p->notes();
  ASSERT_EQ(rect_of(p->display(), box).height, th + 6);
  Window arrow = 0;
  for (Window w : p->shown_descendants(box)) {
    const Rect r = rect_of(p->display(), w);
    if (r.y == 3 && r.x > 3) arrow = w;
  }
  ASSERT_NE(arrow, 0u) << "no arrow button: " << describe(*p, box);
  const Rect a = rect_of(p->display(), arrow);
  const int bw = a.width;
  EXPECT_EQ(a.x, 180 - bw - 3) << "the arrow keeps to the right edge";
  EXPECT_EQ(a.height, th);
  EXPECT_NE(shown_at(*p, box, 3, 3, 180 - bw - 7), 0u)
      << "the edit part fills the box up to the arrow: " << describe(*p, box);

  struct Step {
    const char* key;
    int x, y, w;
  };
  for (const Step s : {Step{"made", 20, 20, 150}, Step{"moved", 60, 40, 220}, Step{"set", 90, 40, 180}}) {
    SCOPED_TRACE(s.key);
    Rect got[3];
    ASSERT_TRUE(parse(p->note(s.key).value_or(""), got)) << p->notes();
    EXPECT_EQ(str(got[0]), str({s.x, s.y, s.w, th + 6}));
    EXPECT_EQ(str(got[1]), str({3 * tx, 3 * ty, (s.w - bw - 7) * tx, th * ty}));
    EXPECT_EQ(str(got[2]), str({(s.x + 3) * tx, (s.y + th + 3) * ty, (s.w - 6) * tx, list_h}))
        << "the list lies below the box, 3 pixels in";
  }

  // The simple box: its list under the edit part, in whole rows, the box
  // as high as both.
  for (const auto& [key, x, y, w] :
       {std::tuple{"made-simple", 20, 150, 150}, std::tuple{"moved-simple", 60, 160, 220}}) {
    SCOPED_TRACE(key);
    Rect got[3];
    ASSERT_TRUE(parse(p->note(key).value_or(""), got)) << p->notes();
    const int lh = got[2].height / ty;
    EXPECT_GT(lh, 6);
    EXPECT_EQ(str(got[0]), str({x, y, w, lh + th + 6}));
    EXPECT_EQ(str(got[1]), str({3 * tx, 3 * ty, (w - 6) * tx, th * ty}));
    EXPECT_EQ(str(got[2]), str({3 * tx, (th + 3) * ty, (w - 6) * tx, lh * ty}));
  }
  Window sbox = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (sbox = shown_at(*p, form, 60, 160, 220)) != 0; }, 5s))
      << describe(*p, form);
  EXPECT_NE(shown_at(*p, sbox, 3, th + 3, 214), 0u) << "the simple box holds its list: " << describe(*p, sbox);

  // A click on the arrow drops the list from the box's present place: at
  // its left edge, 5 pixels above its bottom, as wide as the box less 6.
  ASSERT_TRUE(p->server().click(arrow, bw / 2, th / 2));
  EXPECT_TRUE(xtest::eventually([&] { return shown_at(*p, form, 90, 40 + th + 1, 174) != 0; }, 5s))
      << describe(*p, form);
  // A second click on the arrow closes it.
  ASSERT_TRUE(p->server().click(arrow, bw / 2, th / 2));
  EXPECT_TRUE(xtest::eventually([&] { return shown_at(*p, form, 90, 40 + th + 1, 174) == 0; }, 5s))
      << describe(*p, form);

  // Shown through its visible property, the list drops from the box's
  // place as well, which its left and top then say.
  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  const std::optional<std::string> dropped = p->wait_note("dropped");
  ASSERT_TRUE(dropped) << p->notes();
  int left = 0, top = 0, type = 0, owner = 0, handle = 0;
  ASSERT_EQ(std::sscanf(dropped->c_str(), "%d %d|%d %d %d", &left, &top, &type, &owner, &handle), 5) << *dropped;
  EXPECT_EQ(left, 40 * tx);
  EXPECT_EQ(top, (100 + th + 1) * ty);
  EXPECT_EQ(type, 14) << "the arrow part is a picture";
  EXPECT_EQ(owner, handle) << "of the combo box";
  EXPECT_TRUE(xtest::eventually([&] { return shown_at(*p, form, 40, 100 + th + 1, 174) != 0; }, 5s))
      << describe(*p, form);
  probe::end_with_key(*p, p->frame());
}

}  // namespace
