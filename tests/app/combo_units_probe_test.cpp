// A combo box and its parts in the shipped editor keep their geometry in
// the unit of the combo box's container, as every other control does: one
// in a form in twips lies where its twips say, one in a form in pixels
// where its pixels say.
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

// Two forms, each with a drop-down combo box at (100, 50), 200 pixels wide:
// "twips" keeps its children in twips (the combo box is given the twips of
// those pixels), "pixels" in pixels. Each notes the combo box's place and
// width and its edit part's and list part's place as the macros read them:
// "<form>=left top width|edit left top|list left top"; "twips-per-pixel"
// gives the screen's measure.
const std::string kUnitsProbe = probe::make_proc() + probe::properties_proc("place", {"left", "top"}) + R"(
private combo_in(title, scale, fy)
  var form
  var combo
  var v
  var x
  var y
  var w
  var h
  push_const "100"
  assign $x
  push_const "50"
  assign $y
  push_const "200"
  assign $w
  push_const "0"
  assign $h
  push_var $scale
  pixels_to_twips [ $x $y ]
  push_var $scale
  pixels_to_twips [ $w $h ]
)" + probe::make_form({.caption = "$title", .y = "$fy", .height = "3600", .pixels = false}) +
                                R"(  push_var $form
  push_var $scale
  property_set_handle "scale-mode", 0
)" + probe::make_control({.type = "12", .box = "$x $y $w 360", .var = "combo"}) +
                                R"(  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_var $combo
  call_link 1, place
  push_const " "
  concat
  push_var $combo
  property_get_handle "width", 0
  concat
  push_const "|"
  concat
  push_var $combo
  property_get_handle "edit-part", 0
  call_link 1, place
  concat
  push_const "|"
  concat
  push_var $combo
  property_get_handle "list-part", 0
  call_link 1, place
  concat
  assign $v
  push_var $title
  push_var $v
  call_link 2, note
  return
end

private probe()
  var x
  var y
  push_const "1"
  assign $x
  push_const "1"
  assign $y
  push_const "1"
  pixels_to_twips [ $x $y ]
  push_const "twips-per-pixel"
  push_var $x
  push_const " "
  concat
  push_var $y
  concat
  call_link 2, note
  push_const "twips"
  push_const "1"
  push_const "600"
  call_link 3, combo_in
  push_const "pixels"
  push_const "3"
  push_const "5400"
  call_link 3, combo_in
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::quit_on("F12");

TEST(ProbeForms, AComboBoxAndItsPartsLieWhereTheirContainersUnitSays) {
  auto p = start({.source = kUnitsProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  int tx = 0, ty = 0;
  ASSERT_EQ(std::sscanf(p->note("twips-per-pixel").value_or("").c_str(), "%d %d", &tx, &ty), 2) << p->notes();
  ASSERT_GT(tx, 1);
  ASSERT_GT(ty, 1);
  struct Case {
    const char* title;
    int ux, uy;  // the unit of the combo box's container, in pixels
  };
  for (const Case c : {Case{"twips", tx, ty}, Case{"pixels", 1, 1}}) {
    SCOPED_TRACE(c.title);
    const std::optional<std::string> noted = p->note(c.title);
    ASSERT_TRUE(noted) << p->notes();
    const Window form = p->wait_window(c.title, 5s);
    ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
    // Both combo boxes are 200 pixels wide at (100, 50) of their form.
    Window combo = 0;
    ASSERT_TRUE(xtest::eventually([&] { return (combo = window_of_width(*p, form, 200)) != 0; }, 5s))
        << "no window 200 pixels wide in the form: " << [&] {
             std::string all;
             for (Window w : p->shown_descendants(form)) {
               const Rect r = rect_of(p->display(), w);
               all += std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                      std::to_string(r.height) + "; ";
             }
             return all + "\n" + p->notes();
           }();
    const Rect box = rect_of(p->display(), combo);
    EXPECT_EQ(box.x, 100);
    EXPECT_EQ(box.y, 50);
    // Its edit part lies 3 pixels in, one line of text high.
    Window edit = 0;
    for (Window w : p->shown_descendants(combo)) {
      const Rect r = rect_of(p->display(), w);
      if (r.x == 3 && r.y == 3 && r.width > 100) edit = w;
    }
    EXPECT_NE(edit, 0u) << "no edit part 3 pixels inside the combo box";
    const Rect text = rect_of(p->display(), edit);
    // The macros read the same places in the container's unit; the list
    // drops below the box, 3 pixels in from its left edge.
    // The parts are in twips, the combo box's own unit.
    const std::string want = std::to_string(100 * c.ux) + " " + std::to_string(50 * c.uy) + " " +
                             std::to_string(200 * c.ux) + "|" + std::to_string(3 * tx) + " " + std::to_string(3 * ty) +
                             "|" + std::to_string(103 * tx) + " " + std::to_string((50 + text.height + 3) * ty);
    EXPECT_EQ(*noted, want) << "left top width|edit part|list part\n" << p->notes();
  }
  probe::end_with_key(*p, p->frame());
}

}  // namespace
