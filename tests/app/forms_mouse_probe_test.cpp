// The mouse in the shipped editor: which object of a form a click reaches,
// and which pointer shows over forms and over editor text.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::start;

// A form in pixels named "mouseform" holding an image "img" (10,10 80x40,
// its pointer the cross), a command button "btn" (200,10 150x40) and a list
// "ed" shown as editor text (10,100 200x120). Presses on the form and the
// image, and the button's click, write notes (tables indexes 467 and 476:
// LBUTTON-DOWN and LBUTTON-UP); the image's presses and releases note where
// they happened ("img-atN", "img-upN": x and y in the form's pixels). The
// image's first press takes the mouse for the image, its second lets it go
// (after F9 its third). After F11 the first press stops at a macro error
// once it has taken the mouse.
const std::string kMouseProbe = R"(
global form-downs = "0"
global img-downs = "0"
global btn-ups = "0"
global fail = "0"
global keep = "0"
global img-ups = "0"

)" + probe::make_proc() + R"(
private named(type, form, x, y, w, h, name)
  var id
)" + probe::make_control({.type = "$type", .box = "$x $y $w $h", .var = "id"}) +
                                R"(  push_var $id
  push_var $name
  property_set_handle "name", 0
  push_var $id
  return_value
end

)" + probe::count_proc("form-down", "form-downs", "form-down") +
                                R"(
proc img-down(x, y)
  incr $img-downs
  push_const "img-down"
  push_var $img-downs
  call_link 2, note
  push_const "img-at"
  push_var $img-downs
  concat
  push_var $x
  push_const " "
  concat
  push_var $y
  concat
  call_link 2, note
  push_var $img-downs
  push_const "1"
  num_ne
  jump_if_true @again
  set_capture
  push_const "captured"
  push_const "1"
  call_link 2, note
  push_var $fail
  push_const "1"
  num_ne
  jump_if_true @kept
  push_const "777"
  kill_timer 1
kept:
  return
again:
  ; With F9 the image keeps the mouse over its second press as well.
  push_var $keep
  push_const "1"
  num_ne
  jump_if_true @free
  push_var $img-downs
  push_const "2"
  num_ne
  jump_if_true @free
  return
free:
  release_capture
  push_const "released"
  push_var $img-downs
  call_link 2, note
  return
end

proc img-up(x, y)
  incr $img-ups
  push_const "img-up"
  push_var $img-ups
  concat
  push_var $x
  push_const " "
  concat
  push_var $y
  concat
  call_link 2, note
  return
end

proc probe-keep()
  push_const "1"
  assign $keep
  push_const "keep"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::count_proc("btn-up", "btn-ups", "btn-up") +
                                R"(
proc probe-arm()
  push_const "1"
  assign $fail
  push_const "armed"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::quit_on("F12") + R"(
private probe()
  var form
  var img
  var ed
)" + probe::make_form({.caption = "Probe mouse form"}) +
                                R"(  push_var $form
  push_const "mouseform"
  property_set_handle "name", 0
  push_const "15"
  push_var $form
  push_const "10"
  push_const "10"
  push_const "80"
  push_const "40"
  push_const "img"
  call_link 7, named
  assign $img
  push_var $img
  push_const "2"
  property_set_handle "mouse-pointer", 0
  push_const "img"
  push_var $img
  call_link 2, note
  push_const "5"
  push_var $form
  push_const "200"
  push_const "10"
  push_const "150"
  push_const "40"
  push_const "btn"
  call_link 7, named
  pop
  push_const "9"
  push_var $form
  push_const "10"
  push_const "100"
  push_const "200"
  push_const "120"
  push_const "ed"
  call_link 7, named
  assign $ed
  push_var $ed
  push_const "3"
  property_set_handle "display-mode", 0
)" + probe::bind_event("mouseform", "LBUTTON-DOWN", "form-down") +
                                probe::bind_event("mouseform.img", "LBUTTON-DOWN", "img-down") +
                                probe::bind_event("mouseform.img", "LBUTTON-UP", "img-up") +
                                probe::bind_event("mouseform.btn", "LBUTTON-UP", "btn-up") + R"(  push_var $form
  push_const "1"
  property_set_handle "visible", 0
)" + probe::note_ready() + R"(  return
end

bind "default-keys" F9 probe-keep
bind "default-keys" F11 probe-arm

table "mouseform"
)" + probe::quit_key("F12") + R"(end
)";

class MouseForm : public testing::Test {
 protected:
  void SetUp() override {
    p_ = start({.source = kMouseProbe});
    ASSERT_TRUE(p_);
    if (!p_->wait_note("ready")) {
      const probe::ProbeResult r = p_->finish();
      p_.reset();
      FAIL() << r.describe();
    }
    form_ = p_->wait_window("Probe mouse form", 5s);
    ASSERT_NE(form_, 0u) << testing::PrintToString(p_->shown_titles());
    // The button sits at (200,10) of the form's client area: the client's
    // origin on the screen follows from it.
    Window button = 0;
    ASSERT_TRUE(xtest::eventually([&] { return (button = shown_at(*p_, form_, 200, 10, 150)) != 0; }, 5s));
    Display* d = p_->display();
    Window child = 0;
    ASSERT_TRUE(
        XTranslateCoordinates(d, button, DefaultRootWindow(d), -200, -10, &origin_.first, &origin_.second, &child));
  }
  void TearDown() override {
    if (!p_) return;
    ASSERT_TRUE(p_->keys(p_->frame(), {"F12"}));
    const probe::ProbeResult r = p_->finish();
    EXPECT_TRUE(r.ended) << r.describe();
  }
  // A click or a move at (x, y) of the form's client area.
  bool click(int x, int y) { return p_->server().click(DefaultRootWindow(p_->display()), at_x(x), at_y(y)); }
  bool move(int x, int y) {
    return p_->server().xdotool({"mousemove", "--sync", std::to_string(at_x(x)), std::to_string(at_y(y))});
  }
  int at_x(int x) const { return origin_.first + x; }
  int at_y(int y) const { return origin_.second + y; }
  std::string count(const std::string& key) const { return p_->note(key).value_or("0"); }

  std::unique_ptr<Probe> p_;
  Window form_ = 0;
  std::pair<int, int> origin_{0, 0};
};

// A press reaches the image under the pointer, which has no window of its
// own; while the image holds the mouse every press reaches it, even one on
// the button; once it lets go the button has its click again.
TEST_F(MouseForm, ThePressGoesToTheImageUnderThePointerOrToTheObjectHoldingTheMouse) {
  ASSERT_TRUE(click(150, 75));  // the form's own area
  ASSERT_EQ(p_->wait_note("form-down", 5s), "1") << p_->notes();
  EXPECT_EQ(count("img-down"), "0") << p_->notes();

  ASSERT_TRUE(click(40, 30));  // the image
  ASSERT_EQ(p_->wait_note("img-down", 5s), "1") << p_->notes();
  ASSERT_TRUE(p_->wait_note("captured", 5s)) << p_->notes();
  EXPECT_EQ(count("form-down"), "1") << "the form is not told of the press on its image\n" << p_->notes();

  // The button, while the image holds the mouse: the image takes the press,
  // not the form whose window the mouse is taken for.
  ASSERT_TRUE(click(275, 30));
  ASSERT_TRUE(xtest::eventually([&] { return count("img-down") == "2"; }, 5s)) << p_->notes();
  ASSERT_TRUE(p_->wait_note("released", 5s)) << p_->notes();
  EXPECT_EQ(count("btn-up"), "0") << p_->notes();
  EXPECT_EQ(count("form-down"), "1") << p_->notes();

  ASSERT_TRUE(click(275, 30));  // the button, the mouse free again
  EXPECT_EQ(p_->wait_note("btn-up", 5s), "1") << p_->notes();
  ASSERT_TRUE(p_->server().sync(p_->frame()));
  EXPECT_EQ(count("img-down"), "2") << p_->notes();
  EXPECT_EQ(count("form-down"), "1") << p_->notes();
}

// While the image holds the mouse, a press on the button and a drag from
// it reach the image where they happened in the form, not where they were
// in the button's window.
TEST_F(MouseForm, TheObjectHoldingTheMouseGetsItsPositionInItsOwnWindow) {
  ASSERT_TRUE(p_->keys(p_->frame(), {"F9"}));
  ASSERT_TRUE(p_->wait_note("keep", 5s)) << p_->notes();
  ASSERT_TRUE(click(40, 30));  // the image
  ASSERT_TRUE(p_->wait_note("captured", 5s)) << p_->notes();
  EXPECT_EQ(p_->wait_note("img-at1", 5s), "40 30") << p_->notes();
  EXPECT_EQ(p_->wait_note("img-up1", 5s), "40 30") << p_->notes();

  // Pressed on the button, dragged onto the form's own area, let go there.
  ASSERT_TRUE(move(275, 30));
  ASSERT_TRUE(p_->server().xdotool({"mousedown", "1"}));
  EXPECT_EQ(p_->wait_note("img-at2", 5s), "275 30") << p_->notes();
  ASSERT_TRUE(move(150, 75));
  ASSERT_TRUE(p_->server().xdotool({"mouseup", "1"}));
  EXPECT_EQ(p_->wait_note("img-up2", 5s), "150 75") << p_->notes();

  ASSERT_TRUE(click(150, 75));  // the third press lets the mouse go
  ASSERT_TRUE(p_->wait_note("released", 5s)) << p_->notes();
  EXPECT_EQ(p_->note("img-at3"), "150 75") << p_->notes();
  EXPECT_EQ(count("btn-up"), "0") << p_->notes();
  EXPECT_EQ(count("form-down"), "0") << p_->notes();
  ASSERT_TRUE(click(275, 30));  // the button has its click again
  EXPECT_EQ(p_->wait_note("btn-up", 5s), "1") << p_->notes();
  // Ended from the form, which holds the keys now.
  ASSERT_TRUE(p_->keys(form_, {"F12"}));
  const probe::ProbeResult r = p_->finish();
  p_.reset();
  EXPECT_TRUE(r.ended) << r.describe();
}

// A macro error's box ends a macro's hold on the mouse: once the box is
// closed the button has its click again.
TEST_F(MouseForm, AMacroErrorsBoxEndsTheImagesHoldOnTheMouse) {
  ASSERT_TRUE(p_->keys(p_->frame(), {"F11"}));
  ASSERT_TRUE(p_->wait_note("armed", 5s)) << p_->notes();
  ASSERT_TRUE(click(40, 30));  // the image
  ASSERT_TRUE(p_->wait_note("captured", 5s)) << p_->notes();
  const Window box = p_->wait_window("Zorvex-C Error", 10s);
  ASSERT_NE(box, 0u) << testing::PrintToString(p_->shown_titles()) << "\n" << p_->notes();
  ASSERT_TRUE(p_->keys(box, {"Return"}));
  ASSERT_TRUE(xtest::eventually([&] { return p_->wait_window("Zorvex-C Error", 0s) == 0; }, 5s));
  ASSERT_TRUE(click(275, 30));  // the button
  EXPECT_EQ(p_->wait_note("btn-up", 5s), "1") << p_->notes();
  EXPECT_EQ(count("img-down"), "1") << p_->notes();
}

// The image's own pointer shows over the image only; a list shown as editor
// text shows the I-beam over its text once it has the focus, and the plain
// pointer over its left margin.
TEST_F(MouseForm, TheImagesPointerAndTheIBeamOfEditorText) {
  Display* d = p_->display();
  ASSERT_TRUE(has_xfixes(d)) << "the server has no XFIXES";
  std::string shown;
  ASSERT_TRUE(move(150, 75));
  ASSERT_TRUE(move(151, 76));
  ASSERT_TRUE(p_->server().sync(p_->frame()));
  const std::string plain = pointer_name(d);
  EXPECT_NE(plain, "crosshair");
  EXPECT_NE(plain, "xterm");
  ASSERT_TRUE(move(40, 30));
  ASSERT_TRUE(move(41, 31));
  EXPECT_TRUE(xtest::eventually([&] { return (shown = pointer_name(d)) == "crosshair"; }, 5s))
      << "over the image: " << shown;
  ASSERT_TRUE(move(150, 75));
  EXPECT_TRUE(xtest::eventually([&] { return (shown = pointer_name(d)) == plain; }, 5s)) << "off the image: " << shown;

  ASSERT_TRUE(click(110, 160));  // the list takes the focus
  ASSERT_TRUE(move(111, 161));
  EXPECT_TRUE(xtest::eventually([&] { return (shown = pointer_name(d)) == "xterm"; }, 5s))
      << "over the list's text: " << shown;
  Window list = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (list = shown_at(*p_, form_, 10, 100, 200)) != 0; }, 5s));
  Window child = 0;
  int rx = 0, ry = 0;
  ASSERT_TRUE(XTranslateCoordinates(d, list, DefaultRootWindow(d), 2, 60, &rx, &ry, &child));
  ASSERT_TRUE(p_->server().xdotool({"mousemove", "--sync", std::to_string(rx), std::to_string(ry)}));
  EXPECT_TRUE(xtest::eventually([&] { return (shown = pointer_name(d)) != "xterm"; }, 5s))
      << "over the list's left margin: " << shown;
  ASSERT_TRUE(move(111, 161));
  EXPECT_TRUE(xtest::eventually([&] { return (shown = pointer_name(d)) == "xterm"; }, 5s))
      << "back over the text: " << shown;
}

// A form in pixels named "clickform": check boxes of style 1 "c1" (10,10)
// and style 2 "c2" (10,50), radio buttons "r1" (10,90, chosen) and "r2"
// (10,130) on the form, a frame (200,10) holding the chosen radio button
// "r3" (10,20 of the frame), and a command button "btn" (200,180). Each
// click's LBUTTON-UP notes the values of all five; the
// button counts its LBUTTON-UPs and its LBUTTON-DOUBLE-CLICKs (index 470).
const std::string kClickProbe =
    R"(
global c1 = "0"
global c2 = "0"
global r1 = "0"
global r2 = "0"
global r3 = "0"
global clicks = "0"
global btn-ups = "0"
global btn-dbls = "0"

)" + probe::make_proc() +
    R"(
private named(type, parent, x, y, w, name)
  var id
)" +
    probe::make_control({.type = "$type", .parent = "$parent", .caption = "$name", .box = "$x $y $w 30", .var = "id"}) +
    R"(  push_var $id
  push_var $name
  property_set_handle "name", 0
  push_var $id
  return_value
end

private value-of(id)
  push_var $id
  property_get_handle "value", 0
  return_value
end

proc clicked()
  incr $clicks
  push_const "values"
  push_var $c1
  call_link 1, value-of
  push_const " "
  concat
  push_var $c2
  call_link 1, value-of
  concat
  push_const " "
  concat
  push_var $r1
  call_link 1, value-of
  concat
  push_const " "
  concat
  push_var $r2
  call_link 1, value-of
  concat
  push_const " "
  concat
  push_var $r3
  call_link 1, value-of
  concat
  call_link 2, note
  push_const "clicks"
  push_var $clicks
  call_link 2, note
  return
end

)" + probe::count_proc("btn-up", "btn-ups", "btn-up") +
    probe::count_proc("btn-dbl", "btn-dbls", "btn-dbl") + R"(
private on-up(table, procedure)
  push_var $table
)" + probe::push(probe::event_index("LBUTTON-UP")) +
    R"(  push_var $procedure
  find_index 1
  set_eventtab_index
  return
end

)" + probe::quit_on("F12") +
    R"(
private probe()
  var form
  var frame
)" + probe::make_form({.caption = "Probe click form", .width = "6600"}) +
    R"(  push_var $form
  push_const "clickform"
  property_set_handle "name", 0
  push_const "4"
  push_var $form
  push_const "10"
  push_const "10"
  push_const "150"
  push_const "c1"
  call_link 6, named
  assign $c1
  push_var $c1
  push_const "1"
  property_set_handle "style", 0
  push_const "4"
  push_var $form
  push_const "10"
  push_const "50"
  push_const "150"
  push_const "c2"
  call_link 6, named
  assign $c2
  push_var $c2
  push_const "2"
  property_set_handle "style", 0
  push_const "6"
  push_var $form
  push_const "10"
  push_const "90"
  push_const "150"
  push_const "r1"
  call_link 6, named
  assign $r1
  push_const "6"
  push_var $form
  push_const "10"
  push_const "130"
  push_const "150"
  push_const "r2"
  call_link 6, named
  assign $r2
)" + probe::make_control({.type = "7", .box = "200 10 200 160", .var = "frame"}) +
    R"(  push_const "6"
  push_var $frame
  push_const "10"
  push_const "20"
  push_const "150"
  push_const "r3"
  call_link 6, named
  assign $r3
  push_const "5"
  push_var $form
  push_const "200"
  push_const "180"
  push_const "151"
  push_const "btn"
  call_link 6, named
  pop
  push_var $r1
  push_const "1"
  property_set_handle "value", 0
  push_var $r3
  push_const "1"
  property_set_handle "value", 0
  push_event_table table:"clickform.c1"
  push_const "clicked"
  call_link 2, on-up
  push_event_table table:"clickform.c2"
  push_const "clicked"
  call_link 2, on-up
  push_event_table table:"clickform.r1"
  push_const "clicked"
  call_link 2, on-up
  push_event_table table:"clickform.r2"
  push_const "clicked"
  call_link 2, on-up
  push_event_table table:"clickform.btn"
  push_const "btn-up"
  call_link 2, on-up
)" + probe::bind_event("clickform.btn", "LBUTTON-DOUBLE-CLICK", "btn-dbl") +
    R"(  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "values"
  push_var $c1
  call_link 1, value-of
  push_const " "
  concat
  push_var $r1
  call_link 1, value-of
  concat
  push_const " "
  concat
  push_var $r3
  call_link 1, value-of
  concat
  call_link 2, note
)" + probe::note_ready() +
    R"(  return
end

)";

// Clicks on check boxes, radio buttons and a command button in the shipped
// editor: a style-1 check box goes 2, 1, 0 from 0 and a style-2 one 1, 2, 0;
// choosing a radio button clears the other one among its siblings and
// leaves the one in the frame chosen; a click on the command button raises
// one LBUTTON-UP.
TEST(ProbeFormClicks, ButtonsTakeTheirNewValuesAndRaiseTheirEvents) {
  auto p = probe::start_ready({.source = kClickProbe});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->note("values"), "0 1 1") << p->notes();
  const Window form = p->wait_window("Probe click form", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Window button = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (button = shown_at(*p, form, 200, 180, 151)) != 0; }, 5s));
  Display* d = p->display();
  int ox = 0, oy = 0;
  Window child = 0;
  ASSERT_TRUE(XTranslateCoordinates(d, button, DefaultRootWindow(d), -200, -180, &ox, &oy, &child));
  struct Step {
    int x, y;
    const char* values;  // c1 c2 r1 r2 r3 after the click
  };
  const Step steps[] = {
      {20, 25, "2 0 1 0 1"},  {20, 25, "1 0 1 0 1"},  {20, 25, "0 0 1 0 1"},  // style 1
      {20, 65, "0 1 1 0 1"},  {20, 65, "0 2 1 0 1"},  {20, 65, "0 0 1 0 1"},  // style 2
      {20, 145, "0 0 0 1 1"}, {20, 105, "0 0 1 0 1"},                         // the radio buttons
  };
  auto clicks = [&] { return std::stoi(p->note("clicks").value_or("0")); };
  for (const Step& s : steps) {
    // One click, one LBUTTON-UP: also on a radio button that the press
    // gives the focus while it is unchosen.
    const int before = clicks();
    ASSERT_TRUE(p->server().click(DefaultRootWindow(d), ox + s.x, oy + s.y));
    EXPECT_TRUE(xtest::eventually([&] { return clicks() > before && p->note("values") == s.values; }, 5s))
        << "click at " << s.x << "," << s.y << ": " << p->note("values").value_or("") << ", want " << s.values;
    ASSERT_TRUE(p->server().sync(p->frame()));
    EXPECT_EQ(clicks(), before + 1) << "click at " << s.x << "," << s.y << "\n" << p->notes();
  }
  ASSERT_TRUE(p->server().click(button, 40, 15));
  EXPECT_EQ(p->wait_note("btn-up", 5s), "1") << p->notes();
  ASSERT_TRUE(p->server().sync(p->frame()));
  EXPECT_EQ(p->note("btn-up"), "1") << "one click, one LBUTTON-UP\n" << p->notes();
  probe::end_with_key(*p, p->frame());
}

// Real double clicks on the command button: the first click of each raises
// LBUTTON-UP, the second LBUTTON-DOUBLE-CLICK instead of a second
// LBUTTON-UP; a third quick click is a plain click again.
TEST(ProbeFormClicks, ADoubleClickOnTheCommandButtonRaisesLButtonDoubleClickOnce) {
  auto p = probe::start_ready({.source = kClickProbe});
  ASSERT_TRUE(p);
  const Window form = p->wait_window("Probe click form", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Window button = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (button = shown_at(*p, form, 200, 180, 151)) != 0; }, 5s));
  ASSERT_TRUE(p->server().move_pointer(button, 40, 15));
  auto counts = [&] { return p->note("btn-up").value_or("0") + " " + p->note("btn-dbl").value_or("0"); };
  struct Step {
    const char* clicks;
    const char* counts;  // LBUTTON-UPs and LBUTTON-DOUBLE-CLICKs so far
  };
  for (const Step& s : {Step{"2", "1 1"}, Step{"3", "3 2"}}) {
    ASSERT_TRUE(p->server().xdotool({"click", "--repeat", s.clicks, "--delay", "80", "1"}));
    EXPECT_TRUE(xtest::eventually([&] { return counts() == s.counts; }, 5s))
        << s.clicks << " quick clicks: " << counts() << ", want " << s.counts << "\n"
        << p->notes();
    ASSERT_TRUE(p->server().sync(p->frame()));
    EXPECT_EQ(counts(), s.counts) << "and no more\n" << p->notes();
  }
  probe::end_with_key(*p, p->frame());
}

// The deepest window under the pointer.
Window window_under_pointer(Display* d) {
  Window w = DefaultRootWindow(d), root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  while (XQueryPointer(d, w, &root, &child, &rx, &ry, &wx, &wy, &mask) && child) w = child;
  return w;
}

// The editor window with the focus shows the I-beam over its text and the
// plain pointer over its left margin.
TEST(ProbeEditorPointer, TheLeftMarginOfTheFocusedEditorWindowKeepsThePlainPointer) {
  auto p = probe::start_ready({.source = "\n" + probe::quit_on("F12") + "\n" + probe::ready_probe(),
                               .files = {{"a.txt", "a\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  Display* d = p->display();
  ASSERT_TRUE(has_xfixes(d)) << "the server has no XFIXES";
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"Right"}));  // the editor window has the focus
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(d, frame, &a));
  ASSERT_TRUE(p->server().xdotool({"mousemove", "--sync", "--window", std::to_string(frame),
                                   std::to_string(a.width / 2), std::to_string(a.height / 3)}));
  ASSERT_TRUE(p->server().xdotool({"mousemove_relative", "--sync", "--", "3", "2"}));
  std::string shown;
  EXPECT_TRUE(xtest::eventually([&] { return (shown = pointer_name(d)) == "xterm"; }, 5s))
      << "over the text: " << shown;
  const Window text = window_under_pointer(d);
  ASSERT_NE(text, 0u);
  auto move_in_text = [&](int x) {
    Window child = 0;
    int rx = 0, ry = 0;
    return XTranslateCoordinates(d, text, DefaultRootWindow(d), x, 40, &rx, &ry, &child) &&
           p->server().xdotool({"mousemove", "--sync", std::to_string(rx), std::to_string(ry)});
  };
  ASSERT_TRUE(move_in_text(1));
  EXPECT_TRUE(xtest::eventually([&] { return (shown = pointer_name(d)) != "xterm"; }, 5s))
      << "over the left margin: " << shown;
  ASSERT_TRUE(move_in_text(30));
  EXPECT_TRUE(xtest::eventually([&] { return (shown = pointer_name(d)) == "xterm"; }, 5s))
      << "back over the text: " << shown;
  probe::end_with_key(*p, frame);
}

// A form in pixels, "Probe capture form", with a horizontal scroll bar at
// (10,10) 200x20. Held down on its right arrow the bar steps and raises
// ON-CHANGE while it holds the mouse. The first change
// opens, in the editor window, a file with a line too long to keep (an error of the text engine,
// "Lines truncated", that lets the macro go on) and notes the clock around
// it and the message line; the second raises a macro error that stops the
// handler ("Invalid argument": no timer 777); the third notes the message
// line again.
const std::string kCaptureErrorProbe = R"(
global changes = "0"
global editor = "0"

)" + probe::make_proc() + R"(
proc sb-change()
  incr $changes
  push_var $changes
  push_const "1"
  num_ne
  jump_if_true @second
  push_const "before"
  elapsed_ms
  call_link 2, note
  push_var $editor
  push_const "long.txt"
  with_object 1
  edit
  push_const "after"
  elapsed_ms
  call_link 2, note
  push_const "message"
  get_message 0
  call_link 2, note
  return
second:
  push_var $changes
  push_const "2"
  num_ne
  jump_if_true @third
  push_const "777"
  kill_timer 1
  push_const "not-stopped"
  push_const "1"
  call_link 2, note
  return
third:
  push_var $changes
  push_const "3"
  num_ne
  jump_if_true @done
  push_const "message2"
  get_message 0
  call_link 2, note
done:
  return
end

)" + probe::quit_on("F12") + R"(
private probe()
  var form
  var sb
  current_window_id
  assign $editor
)" + probe::make_form({.caption = "Probe capture form", .height = "3000"}) +
                                       R"(  push_var $form
  push_const "captureform"
  property_set_handle "name", 0
)" + probe::make_control({.type = "10", .box = "10 10 200 20", .var = "sb"}) +
                                       R"(  push_var $sb
  push_const "sb"
  property_set_handle "name", 0
)" + probe::bind_event("captureform.sb", "ON-CHANGE", "sb-change") +
                                       R"(  push_var $form
  push_const "1"
  property_set_handle "visible", 0
)" + probe::note_ready() + R"(  return
end

)";

// Columns of w that hold a black pixel (-1 when w cannot be read): the
// width of the text it shows.
int ink_columns(Display* d, Window w) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.width < 1 || a.height < 1) return -1;
  const xtest::Image image = xtest::try_read_image(d, w, 0, 0, a.width, a.height);
  XImage* im = image.get();
  if (!im) return -1;
  int columns = 0;
  for (int x = 0; x < im->width; ++x)
    for (int y = 0; y < im->height; ++y)
      if ((XGetPixel(im, x, y) & 0xFFFFFF) == 0) {
        ++columns;
        break;
      }
  return columns;
}

// Every pixel of w, row by row (empty when w cannot be read).
std::vector<unsigned long> picture(Display* d, Window w) {
  std::vector<unsigned long> out;
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.width < 1 || a.height < 1) return out;
  const xtest::Image image = xtest::try_read_image(d, w, 0, 0, a.width, a.height);
  if (!image) return out;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) out.push_back(XGetPixel(image.get(), x, y) & 0xFFFFFF);
  return out;
}

// The message line: the widest window lowest in the frame.
Window message_line(Probe& p, Window frame) {
  Display* d = p.display();
  Window found = 0;
  int best_y = -1, best_w = 0;
  for (Window w : p.shown_descendants(frame)) {
    XWindowAttributes a{};
    Window child = 0;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(d, w, &a) || !XTranslateCoordinates(d, w, frame, 0, 0, &x, &y, &child)) continue;
    if (a.width >= best_w && y > best_y) best_y = y, best_w = a.width, found = w;
  }
  return found;
}

// While a control tracks a press it holds the mouse, and a box would take
// the mouse from it: an error of the text engine goes to the message line
// with two bells and a two-second pause, and a macro error to the message
// line alone. No box shows, and the control keeps tracking its press.
TEST(ProbeCaptureErrors, AnErrorWhileAControlHoldsTheMouseGoesToTheMessageLine) {
  auto p =
      probe::start_ready({.source = kCaptureErrorProbe, .files = {{"long.txt", std::string(3000, 'x') + "\nshort\n"}}});
  ASSERT_TRUE(p);
  const Window form = p->wait_window("Probe capture form", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Window bar = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (bar = shown_at(*p, form, 10, 10, 200)) != 0; }, 5s));
  const Window frame = p->frame();
  const Window line = message_line(*p, frame);
  ASSERT_NE(line, 0u);
  ASSERT_TRUE(p->server().sync(frame));
  const std::vector<unsigned long> before = picture(p->display(), line);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(p->bells(), 0);

  // Held down on the right arrow.
  ASSERT_TRUE(p->server().xdotool({"mousemove", "--sync", "--window", std::to_string(bar), "195", "10"}));
  ASSERT_TRUE(p->server().xdotool({"mousedown", "1"}));
  const auto after = p->wait_note("after", 20s);
  ASSERT_TRUE(after) << p->notes();
  // The macro notes the message just after "after".
  EXPECT_EQ(p->wait_note("message", 5s), "Lines truncated") << p->notes();
  const long paused = std::stol(*after) - std::stol(p->note("before").value_or("0"));
  EXPECT_GE(paused, 1900) << "the editor pauses two seconds for the message to be read";
  EXPECT_LT(paused, 15000);
  int bells = 0;
  EXPECT_TRUE(xtest::eventually([&] { return (bells = p->bells()) >= 2; }, 5s)) << bells << " bells";
  // Another text than before, whatever its width.
  int ink = -1;
  EXPECT_TRUE(xtest::eventually(
      [&] { return picture(p->display(), line) != before && (ink = ink_columns(p->display(), line)) > 0; }, 5s))
      << "the message line shows the text: ink in " << ink << " columns";

  // The macro error stops its handler; the next change notes the line.
  const auto message2 = p->wait_note("message2", 20s);
  EXPECT_EQ(message2, "Invalid argument") << p->notes();
  EXPECT_FALSE(p->note("not-stopped")) << p->notes();
  ASSERT_TRUE(p->server().xdotool({"mouseup", "1"}));
  ASSERT_TRUE(p->server().sync(frame));
  EXPECT_EQ(p->bells(), 2) << "only the engine's error rings, twice";
  for (const std::string& t : p->shown_titles()) {
    EXPECT_NE(t, "Zorvex") << "no box";
    EXPECT_NE(t, "Zorvex-C Error") << "no box";
  }
  probe::end_with_key(*p, frame);
}

}  // namespace
