// List boxes and combo boxes of macro-made forms (free-standing and MDI
// child) in the shipped editor, driven by real clicks and keys: a click
// chooses an item, the keys of the default macros' list table move the
// choice, Enter and a double click activate it, and a combo box drops,
// takes a choice as its text and closes. The forms' handlers write down
// every choice they are told of.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <algorithm>
#include <chrono>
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

// What the forms' handlers are told, added to the note "log": the list's
// ON-CHANGE "L<line>=<item>", its LBUTTON-DOUBLE-CLICK "A<line>", the
// combo boxes' ON-CHANGE "C<text>" and "F<text>", the button "K". F9 notes
// the list's row height and rows and the combo box's text; F12 ends.
const std::string kHandlers = R"(
global log = ""
global list = "0"
global combo = "0"
global fixed = "0"

private add(what)
  push_var $log
  push_var $what
  concat
  push_const " "
  concat
  assign $log
  push_const "log"
  push_var $log
  call_link 2, note
  return
end

private fill(target, items)
  var item
fill_next:
  push_var $items
  push_const ""
  str_eq
  jump_if_true @fill_done
  push_var $items
  push_const ","
  push_var $items
  pos 2
  assign $item
  push_var $item
  push_const "0"
  num_eq
  jump_if_false @fill_cut
  push_var $target
  push_const " "
  push_var $items
  concat
  with_object 1
  insert_line
  return
fill_cut:
  push_var $target
  push_const " "
  push_var $items
  push_const "1"
  push_var $item
  push_const "1"
  sub
  substr 3
  concat
  with_object 1
  insert_line
  push_var $items
  push_var $item
  push_const "1"
  add
  substr 2
  assign $items
  jump @fill_next
fill_done:
  return
end

proc items-change()
  var t
  push_var $list
  with_object 0
  get_line $t
  push_const "L"
  push_var $list
  property_get_handle "line", 0
  concat
  push_const "="
  concat
  push_var $t
  push_const "2"
  substr 2
  concat
  call_link 1, add
  return
end

proc items-activate()
  push_const "A"
  push_var $list
  property_get_handle "line", 0
  concat
  call_link 1, add
  return
end

proc pick-change()
  push_const "C"
  push_var $combo
  property_get_handle "text", 0
  concat
  call_link 1, add
  return
end

proc fixed-change()
  push_const "F"
  push_var $fixed
  property_get_handle "text", 0
  concat
  call_link 1, add
  return
end

)" + probe::proc_calling("ok-click", "add", {"K"}) +
                              R"(
table "lk-items"
  ON-CHANGE items-change
  LBUTTON-DOUBLE-CLICK items-activate
end

table "lk-pick"
  ON-CHANGE pick-change
end

table "lk-fixed"
  ON-CHANGE fixed-change
end

table "lk-ok"
  LBUTTON-UP ok-click
end

proc probe-look()
  push_const "rows"
  push_var $list
  property_get_handle "line-height", 0
  push_const " "
  concat
  push_var $list
  property_get_handle "rows", 0
  concat
  call_link 2, note
  push_const "text"
  push_var $combo
  property_get_handle "text", 0
  call_link 2, note
  return
end

)" + probe::quit_on("F12") + R"(
bind "default-keys" F9 probe-look
)";

// A free-standing form in pixels: list "items" (10,10 151x100) with eight
// fruit, a combo box "pick" (10,130 152x24) with red, green and blue, and
// a default command button (200,10) and a list without handlers (200,60
// 153x60) holding one and two, and a drop-down list combo box (style 2)
// "fixed" (10,180 154x24) with red, green, blue and grey.
const std::string kListKeysProbe = probe::make_proc() + kHandlers + R"(
private probe()
  var form
  var button
  var plain
)" + probe::make_form({.caption = "Probe list keys"}) +
                                   probe::make_control({.type = "9", .box = "10 10 151 100", .var = "list"}) +
                                   probe::make_control({.type = "12", .box = "10 130 152 24", .var = "combo"}) +
                                   probe::make_control({.type = "9", .box = "200 60 153 60", .var = "plain"}) +
                                   probe::make_control({.type = "12", .box = "10 180 154 24", .var = "fixed"}) +
                                   R"(  push_var $fixed
  push_const "2"
  property_set_handle "style", 0
  push_var $fixed
  property_get_handle "list-part", 0
  push_const "red,green,blue,grey"
  call_link 2, fill
  push_var $fixed
  push_event_table table:"lk-fixed"
  property_set_handle "event-table-2", 0
)" + probe::make_control({.type = "5", .caption = "OK", .box = "200 10 80 28", .var = "button"}) +
                                   R"(  push_var $button
  push_const "1"
  property_set_handle "default", 0
  push_var $list
  push_const "apple,banana,cherry,blueberry,date,elder,fig,grape"
  call_link 2, fill
  push_var $combo
  property_get_handle "list-part", 0
  push_const "red,green,blue"
  call_link 2, fill
  push_var $list
  push_const "1"
  property_set_handle "line", 0
  push_var $plain
  push_const "one,two"
  call_link 2, fill
  push_var $list
  push_event_table table:"lk-items"
  property_set_handle "event-table-2", 0
  push_var $combo
  push_event_table table:"lk-pick"
  property_set_handle "event-table-2", 0
  push_var $button
  push_event_table table:"lk-ok"
  property_set_handle "event-table-2", 0
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_var $list
  with_object 0
  focus_current
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

)";

// The same list and combo box on a form shown as an MDI child of the
// frame (F8 loads it), where the dialog keys of free forms do not reach:
// list "items" (10,10 151x100) with eight fruit, combo box "pick" (10,130
// 152x24) with red, green and blue.
const std::string kMdiListKeysProbe = kHandlers + R"(
form "lkmdi"
  prop caption "Probe MDI list keys"
  prop scale-mode 3
  prop left 300
  prop top 300
  prop width 6000
  prop height 4500
  control list "items"
    prop left 10
    prop top 10
    prop width 151
    prop height 100
    table2 "lk-items"
  end
  control combo "pick"
    prop left 10
    prop top 130
    prop width 152
    prop height 24
    table2 "lk-pick"
  end
end

)" + probe::ready_probe() + R"(
proc probe-open()
  var form
  var c
  push_const "2"
  push_object form2:"lkmdi"
  push_const "65536"
  idiv
  property_set_handle "last-mdi-form", 0
  push_const "2"
  property_get_handle "last-mdi-form", 0
  assign $form
  ; its controls by type: 9 the list, 12 the combo box
  push_var $form
  property_get_handle "first-child", 0
  assign $c
po_walk:
  push_var $c
  push_const "0"
  num_eq
  jump_if_true @po_walked
  push_var $c
  property_get_handle "type", 0
  push_const "9"
  num_eq
  jump_if_false @po_combo
  push_var $c
  assign $list
po_combo:
  push_var $c
  property_get_handle "type", 0
  push_const "12"
  num_eq
  jump_if_false @po_next
  push_var $c
  assign $combo
po_next:
  push_var $c
  property_get_handle "next-sibling", 0
  assign $c
  jump @po_walk
po_walked:
  push_var $list
  push_const "apple,banana,cherry,blueberry,date,elder,fig,grape"
  call_link 2, fill
  push_var $combo
  property_get_handle "list-part", 0
  push_const "red,green,blue"
  call_link 2, fill
  push_var $list
  push_const "1"
  property_set_handle "line", 0
  push_const "mdi"
  push_var $form
  property_get_handle "mdi-form", 0
  call_link 2, note
  push_const "shown"
  push_var $list
  push_const " "
  concat
  push_var $combo
  concat
  call_link 2, note
  return
end

; the form's own table: its keys reach it wherever its focus is
table "lkmdi"
  F9 probe-look
)" + probe::quit_key("F12") + R"(end

bind "default-keys" F8 probe-open
)";

class ListKeys : public testing::Test {
 protected:
  void SetUp() override {
    p_ = start({.source = kListKeysProbe});
    ASSERT_TRUE(p_);
    ASSERT_TRUE(p_->wait_note("shown")) << p_->notes();
    form_ = p_->wait_window("Probe list keys", 5s);
    ASSERT_NE(form_, 0u) << testing::PrintToString(p_->shown_titles());
    ASSERT_TRUE(xtest::eventually([&] { return (list_ = window_of_width(*p_, form_, 151)) != 0; }, 5s));
    ASSERT_TRUE(xtest::eventually([&] { return (combo_ = window_of_width(*p_, form_, 152)) != 0; }, 5s));
    // The list's row height and rows, asked once the editor has laid the
    // form out and drawn it.
    ASSERT_TRUE(p_->server().sync(p_->frame()));
    ASSERT_TRUE(p_->keys(p_->frame(), {"F9"}));
    ASSERT_TRUE(p_->server().sync(p_->frame()));
    const std::string r = p_->note("rows").value_or("0 0");
    row_height_ = std::stoi(r);
    rows_ = std::stoi(r.substr(r.find(' ') + 1));
    ASSERT_GT(row_height_, 0) << p_->notes();
    ASSERT_GT(rows_, 0) << p_->notes();
  }
  void TearDown() override {
    if (!p_) return;
    ASSERT_TRUE(p_->keys(p_->frame(), {"F12"}));
    const ProbeResult r = p_->finish();
    EXPECT_TRUE(r.ended) << r.describe();
  }
  // The log once it ends with `tail` (what it holds then, or after 5 s),
  // read after the editor has handled every key and click sent before: a
  // step whose entry ends the log already must not pass on the old one.
  std::string log_ending(const std::string& tail) {
    std::string log;
    EXPECT_TRUE(p_->server().sync(p_->frame()));
    xtest::eventually(
        [&] {
          log = p_->note("log").value_or("");
          return log.size() >= tail.size() && log.compare(log.size() - tail.size(), tail.size(), tail) == 0;
        },
        5s);
    return log;
  }
  // The middle of row `row` of a list window (inside its 2-pixel border).
  int row_y(int row) const { return 2 + row * row_height_ + row_height_ / 2; }

  std::unique_ptr<Probe> p_;
  Window form_ = 0, list_ = 0, combo_ = 0;
  int row_height_ = 0, rows_ = 0;
};

TEST_F(ListKeys, AClickAndTheKeysChooseAListsItemAndItsHandlerSeesEachChoice) {
  ASSERT_TRUE(p_->server().click(list_, 60, row_y(2)));
  EXPECT_EQ(log_ending("L3=cherry "), "L3=cherry ") << p_->notes();
  struct Step {
    std::vector<std::string> keys;
    std::string logged;  // what the list's ON-CHANGE adds
  };
  const int page = std::max(rows_ - 1, 1);
  auto item = [](int line) {
    static const char* const kItems[] = {"apple", "banana", "cherry", "blueberry", "date", "elder", "fig", "grape"};
    return "L" + std::to_string(line) + "=" + kItems[std::min(line, 8) - 1] + " ";
  };
  // Page Down and Page Up move by the rows shown less one; a letter finds
  // the next item starting with it in either case, wrapping round; past
  // the last item nothing changes.
  const std::vector<Step> steps = {
      {{"Down"}, "L4=blueberry "},
      {{"Up"}, "L3=cherry "},
      {{"End"}, "L8=grape "},
      {{"Home"}, "L1=apple "},
      {{"Next"}, item(1 + page)},
      {{"Home"}, "L1=apple "},
      {{"b"}, "L2=banana "},
      {{"b"}, "L4=blueberry "},
      {{"B"}, "L2=banana "},
      {{"g"}, "L8=grape "},
      {{"Prior"}, item(std::max(8 - page, 1))},
      {{"End", "Down"}, "L8=grape "},
  };
  std::string want = "L3=cherry ";
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::PrintToString(s.keys));
    ASSERT_TRUE(p_->keys(form_, s.keys));
    want += s.logged;
    EXPECT_EQ(log_ending(s.logged), want) << p_->notes();
  }
  // Enter and a double click activate the chosen item.
  ASSERT_TRUE(p_->keys(form_, {"Return"}));
  want += "A8 ";
  EXPECT_EQ(log_ending("A8 "), want) << p_->notes();
  // The rows show the items from the top one on: after Home, the first.
  ASSERT_TRUE(p_->keys(form_, {"Home"}));
  want += "L1=apple ";
  EXPECT_EQ(log_ending("L1=apple "), want) << p_->notes();
  ASSERT_TRUE(p_->server().move_pointer(list_, 60, row_y(1)));
  ASSERT_TRUE(p_->server().xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
  want += "L2=banana A2 ";
  EXPECT_EQ(log_ending("A2 "), want) << "and the default button stays unpressed\n" << p_->notes();
}

// Enter on a list that does not handle its activation presses the form's
// default button.
TEST_F(ListKeys, EnterOnAListWithoutAnActivationHandlerPressesTheDefaultButton) {
  Window plain = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (plain = window_of_width(*p_, form_, 153)) != 0; }, 5s));
  ASSERT_TRUE(p_->server().click(plain, 60, row_y(1)));
  ASSERT_TRUE(p_->keys(form_, {"Down", "Return"}));
  EXPECT_EQ(log_ending("K "), "K ") << p_->notes();
}

TEST_F(ListKeys, AComboBoxDropsTakesAChoiceAsItsTextAndEscapeClosesItUnchanged) {
  Window dropped = 0;
  auto dropped_shown = [&] {
    dropped = 0;
    for (Window w : p_->shown_descendants(form_))
      if (rect_of(p_->display(), w).width == 146) dropped = w;
    return dropped != 0;
  };
  // A click on the arrow drops the list; a click on an item chooses it.
  ASSERT_TRUE(p_->server().click(combo_, 152 - 10, 12));
  ASSERT_TRUE(xtest::eventually(dropped_shown, 5s)) << "the arrow drops the list";
  ASSERT_TRUE(p_->server().click(dropped, 60, row_y(1)));
  EXPECT_EQ(log_ending("Cgreen "), "Cgreen ") << p_->notes();
  EXPECT_TRUE(xtest::eventually([&] { return !dropped_shown(); }, 5s)) << "a choice closes the list";
  // Alt+Down drops it, Down moves in it without a choice, Enter chooses.
  ASSERT_TRUE(p_->keys(form_, {"alt+Down"}));
  ASSERT_TRUE(xtest::eventually(dropped_shown, 5s)) << "Alt+Down drops the list";
  ASSERT_TRUE(p_->keys(form_, {"Down"}));
  ASSERT_TRUE(p_->server().sync(p_->frame()));
  EXPECT_EQ(p_->note("log"), "Cgreen ") << "moving in a dropped list chooses nothing yet";
  ASSERT_TRUE(p_->keys(form_, {"Return"}));
  EXPECT_EQ(log_ending("Cblue "), "Cgreen Cblue ") << p_->notes();
  EXPECT_TRUE(xtest::eventually([&] { return !dropped_shown(); }, 5s)) << "Enter closes the list";
  // Escape closes it unchanged, its choice back on the box's text.
  ASSERT_TRUE(p_->keys(form_, {"alt+Down"}));
  ASSERT_TRUE(xtest::eventually(dropped_shown, 5s));
  ASSERT_TRUE(p_->keys(form_, {"Up", "Up", "Escape"}));
  EXPECT_TRUE(xtest::eventually([&] { return !dropped_shown(); }, 5s)) << "Escape closes the list";
  ASSERT_TRUE(p_->keys(p_->frame(), {"F9"}));
  EXPECT_TRUE(xtest::eventually([&] { return p_->note("text") == "blue"; }, 5s)) << p_->notes();
  // A closed combo box's keys choose at once, from the box's item.
  ASSERT_TRUE(p_->keys(form_, {"Up"}));
  EXPECT_EQ(log_ending("Cgreen "), "Cgreen Cblue Cgreen ") << p_->notes();
  ASSERT_TRUE(p_->keys(p_->frame(), {"F9"}));
  EXPECT_TRUE(xtest::eventually([&] { return p_->note("text") == "green"; }, 5s)) << p_->notes();
}

// A combo box whose text is only chosen from its list: a typed letter
// chooses the next item starting with it.
TEST_F(ListKeys, ALetterChoosesTheNextItemOfADropDownListComboBox) {
  Window fixed = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (fixed = window_of_width(*p_, form_, 154)) != 0; }, 5s));
  ASSERT_TRUE(p_->server().click(fixed, 30, 12));
  ASSERT_TRUE(p_->keys(form_, {"g"}));
  EXPECT_EQ(log_ending("Fgreen "), "Fgreen ") << p_->notes();
  ASSERT_TRUE(p_->keys(form_, {"g"}));
  EXPECT_EQ(log_ending("Fgrey "), "Fgreen Fgrey ") << p_->notes();
  ASSERT_TRUE(p_->keys(form_, {"b"}));
  EXPECT_EQ(log_ending("Fblue "), "Fgreen Fgrey Fblue ") << p_->notes();
}

// A form of two combo boxes, one under the other as a form's template
// lays them out: "upper" (10,10 152x24) holds five colours, "lower"
// (10,40 155x24) none; made together, the lower one's windows come after
// the upper one's.
const std::string kStackedCombosProbe = kHandlers + R"(
form "stacked"
  prop caption "Probe stacked combos"
  prop scale-mode 3
  prop left 1500
  prop top 1500
  prop width 4500
  prop height 3000
  control combo "upper"
    prop left 10
    prop top 10
    prop width 152
    prop height 24
  end
  control combo "lower"
    prop left 10
    prop top 40
    prop width 155
    prop height 24
  end
end

private probe()
  var form
  push_object form2:"stacked"
  show_form 1
  assign $form
  push_var $form
  property_get_handle "first-child", 0
  assign $combo
  push_var $combo
  property_get_handle "list-part", 0
  push_const "red,green,blue,grey,white"
  call_link 2, fill
  push_var $combo
  with_object 0
  focus_current
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end
)";

// A dropped list lies over every control of its form: where the upper
// combo box's list reaches down over the lower box, the screen shows the
// list, as it does once the test raises the list over everything.
TEST(StackedCombos, ADroppedListShowsAboveTheComboBoxBelowIt) {
  std::unique_ptr<Probe> p = start({.source = kStackedCombosProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe stacked combos", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Window lower = 0, dropped = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (lower = window_of_width(*p, form, 155)) != 0; }, 5s));
  ASSERT_TRUE(p->keys(form, {"alt+Down"}));
  ASSERT_TRUE(xtest::eventually(
      [&] {
        dropped = 0;
        for (Window w : p->shown_descendants(form))
          if (rect_of(p->display(), w).width == 146) dropped = w;
        return dropped != 0;
      },
      5s))
      << "Alt+Down drops the list";
  ASSERT_TRUE(p->server().sync(p->frame()));
  Display* d = p->display();
  const Window root = DefaultRootWindow(d);
  int lx = 0, ly = 0, bx = 0, by = 0;
  Window child = 0;
  ASSERT_TRUE(XTranslateCoordinates(d, dropped, root, 0, 0, &lx, &ly, &child));
  ASSERT_TRUE(XTranslateCoordinates(d, lower, root, 0, 0, &bx, &by, &child));
  const Rect list = rect_of(d, dropped), box = rect_of(d, lower);
  ASSERT_LT(ly, by) << "the list starts above the lower box";
  ASSERT_GT(ly + list.height, by + box.height) << "the list reaches past the lower box";
  // What the screen shows where the list is, against the list alone: the
  // test raises its window over everything, the editor draws it again.
  auto screen = [&] {
    std::vector<unsigned long> px;
    const xtest::Image im = xtest::read_image(d, root, lx, ly, list.width, list.height);
    for (int y = 0; im && y < list.height; ++y)
      for (int x = 0; x < list.width; ++x) px.push_back(XGetPixel(im.get(), x, y));
    return px;
  };
  const std::vector<unsigned long> shown = screen();
  auto up = [&](Window w) {
    std::vector<Window> chain{w};
    Window r = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    for (;;) {
      const bool ok = XQueryTree(d, chain.back(), &r, &parent, &kids, &n);
      if (kids) XFree(kids);  // the root's children too, where the walk ends
      kids = nullptr;
      if (!ok || !parent) break;
      chain.push_back(parent);
    }
    return chain;
  };
  // The list's window among the siblings that hold the lower box.
  const std::vector<Window> from_list = up(dropped), from_box = up(lower);
  Window raise = 0;
  for (size_t i = 1; i < from_list.size() && !raise; ++i)
    if (std::find(from_box.begin(), from_box.end(), from_list[i]) != from_box.end()) raise = from_list[i - 1];
  ASSERT_NE(raise, 0u);
  XRaiseWindow(d, raise);
  XSync(d, False);
  ASSERT_TRUE(p->server().sync(p->frame()));
  std::vector<unsigned long> alone;
  xtest::eventually([&] { return (alone = screen()) == shown; }, 2s);
  EXPECT_TRUE(alone == shown) << "the lower box covers part of the list";
  ASSERT_TRUE(p->keys(form, {"Escape"}));
  probe::end_with_key(*p, p->frame());
}

// On a form shown as an MDI child of the frame a click chooses and the
// keys move the choice, Enter and a double click activate it, and the
// combo box drops, chooses and closes as on a free form: the handlers see
// each choice.
TEST(MdiListKeys, AListAndAComboBoxOnAnMdiChildFormAreChosenFromByMouseAndKeys) {
  std::unique_ptr<Probe> p = start({.source = kMdiListKeysProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"F8"}));
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  ASSERT_EQ(p->note("mdi"), "1") << "the form is an MDI child";
  Window list = 0, combo = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (list = window_of_width(*p, frame, 151)) != 0; }, 5s));
  ASSERT_TRUE(xtest::eventually([&] { return (combo = window_of_width(*p, frame, 152)) != 0; }, 5s));
  // The list's row height and rows, asked once the form is laid out.
  ASSERT_TRUE(p->server().sync(frame));
  ASSERT_TRUE(p->keys(frame, {"F9"}));
  ASSERT_TRUE(p->server().sync(frame));
  const std::string noted_rows = p->note("rows").value_or("0 0");
  const int row_height = std::stoi(noted_rows), rows = std::stoi(noted_rows.substr(noted_rows.find(' ') + 1));
  ASSERT_GT(row_height, 0) << p->notes();
  ASSERT_GT(rows, 0) << p->notes();
  auto row_y = [&](int row) { return 2 + row * row_height + row_height / 2; };
  // The log once it ends with `tail`, read after everything sent before.
  auto log_ending = [&](const std::string& tail) {
    std::string log;
    EXPECT_TRUE(p->server().sync(frame));
    xtest::eventually(
        [&] {
          log = p->note("log").value_or("");
          return log.size() >= tail.size() && log.compare(log.size() - tail.size(), tail.size(), tail) == 0;
        },
        5s);
    return log;
  };
  ASSERT_TRUE(p->server().click(list, 60, row_y(2)));
  std::string want = "L3=cherry ";
  EXPECT_EQ(log_ending("L3=cherry "), want) << p->notes();
  const int page = std::max(rows - 1, 1);
  static const char* const kItems[] = {"apple", "banana", "cherry", "blueberry", "date", "elder", "fig", "grape"};
  auto item = [](int line) { return "L" + std::to_string(line) + "=" + kItems[std::min(line, 8) - 1] + " "; };
  struct Step {
    std::vector<std::string> keys;
    std::string logged;
  };
  const std::vector<Step> steps = {
      {{"Down"}, "L4=blueberry "}, {{"Up"}, "L3=cherry "},   {{"End"}, "L8=grape "}, {{"Home"}, "L1=apple "},
      {{"Next"}, item(1 + page)},  {{"Prior"}, "L1=apple "}, {{"b"}, "L2=banana "},  {{"Return"}, "A2 "},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::PrintToString(s.keys));
    ASSERT_TRUE(p->keys(frame, s.keys));
    want += s.logged;
    EXPECT_EQ(log_ending(s.logged), want) << p->notes();
  }
  ASSERT_TRUE(p->server().move_pointer(list, 60, row_y(0)));
  ASSERT_TRUE(p->server().xdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
  want += "L1=apple A1 ";
  EXPECT_EQ(log_ending("A1 "), want) << p->notes();

  // The combo box: its arrow drops the list and a click chooses; Alt+Down
  // drops it, Enter chooses, Escape closes it unchanged. The keys go where
  // the focus is: focusing the frame again would close the dropped list.
  Window dropped = 0;
  auto dropped_shown = [&] {
    dropped = 0;
    for (Window top : p->shown_top_levels()) {
      if (rect_of(p->display(), top).width == 146) dropped = top;
      for (Window w : p->shown_descendants(top))
        if (rect_of(p->display(), w).width == 146) dropped = w;
    }
    return dropped != 0;
  };
  ASSERT_TRUE(p->server().click(combo, 152 - 10, 12));
  ASSERT_TRUE(xtest::eventually(dropped_shown, 5s)) << "the arrow drops the list";
  ASSERT_TRUE(p->server().click(dropped, 60, row_y(1)));
  want += "Cgreen ";
  EXPECT_EQ(log_ending("Cgreen "), want) << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return !dropped_shown(); }, 5s)) << "a choice closes the list";
  ASSERT_TRUE(p->server().keys({"alt+Down"}));
  ASSERT_TRUE(xtest::eventually(dropped_shown, 5s)) << "Alt+Down drops the list";
  ASSERT_TRUE(p->server().keys({"Down", "Return"}));
  want += "Cblue ";
  EXPECT_EQ(log_ending("Cblue "), want) << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return !dropped_shown(); }, 5s)) << "Enter closes the list";
  ASSERT_TRUE(p->server().keys({"alt+Down"}));
  ASSERT_TRUE(xtest::eventually(dropped_shown, 5s));
  ASSERT_TRUE(p->server().keys({"Up", "Up", "Escape"}));
  EXPECT_TRUE(xtest::eventually([&] { return !dropped_shown(); }, 5s)) << "Escape closes the list";
  ASSERT_TRUE(p->server().keys({"F9"}));
  EXPECT_TRUE(xtest::eventually([&] { return p->note("text") == "blue"; }, 5s)) << p->notes();
  EXPECT_EQ(p->note("log"), want) << "Escape chose nothing";
  probe::end_with_key(*p, frame);
}

}  // namespace
