// The small built-ins on the forms' own answers: the type check of the
// current object, the grid's floor from the designer's twips per pixel with
// the forms in design mode repainted, the input layer's click count reset by
// the event query B, and the waiting messages dispatched for a key wait.
#include <gtest/gtest.h>

#include <vector>

#include "display/display_state.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/modal.h"
#include "forms/native.h"
#include "macro/interpreter.h"
#include "macro/screen_port.h"
#include "macro/state_settings.h"
#include "tests/forms/forms_fixture.h"
#include "winsys/message_numbers.h"
#include "winsys/winsys_state.h"
#include "winsys/x_event_codes.h"

namespace {

using namespace formstest;

std::vector<int32_t> repainted;  // handles, in order
int dispatched = 0, waited = 0;

class SmallForms : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    interp_.settings = settings_defaults();
    repainted.clear();
    dispatched = waited = 0;
  }
  void TearDown() override {
    interp_.settings = settings_defaults();
    evt_reset_click_count(winsys_of(interp_));
    FormsTest::TearDown();
  }
};

TEST_F(SmallForms, TheTypeCheckTakesTheCurrentObjectsTypeBit) {
  struct Case {
    int32_t type;
    ErrorCode stop;
  };
  const Case cases[] = {
      {kObjForm, 0}, {kObjText, 0}, {19, 0}, {0, ERR_NOT_ALLOWED_ON_OBJECT}, {20, ERR_NOT_ALLOWED_ON_OBJECT},
  };
  for (const Case& c : cases) {
    WindowObject* o = form();
    o->type = c.type;
    window_set_current(ts(), o, 0);
    const Out out = call("map_rect_ext143", {"1", "2", "3", "4"});
    EXPECT_EQ(out.stop, c.stop) << c.type;
  }
}

TEST_F(SmallForms, AGridChangeRepaintsTheFormsInDesignModeOnly) {
  NativeWindowOps ops = kNativeHeadless;
  ops.repaint = [](FormsState&, WindowObject* o) { repainted.push_back(o->handle); };
  native_for_all(ops);
  WindowObject* designed = form();
  form_object(designed).design_mode = 1;
  form();  // running: not repainted
  WindowObject* part = control(designed, kObjCommand);
  form_object(part).design_mode = 1;  // a control repaints with its form's window
  forms_of(interp_).geometry.screen.twips_x = 15;
  forms_of(interp_).geometry.screen.twips_y = 20;
  repainted.clear();
  struct Case {
    const char* mnemonic;
    const char* arg;
    const char* value;
  };
  const Case cases[] = {
      {"grid_width", "29", "1"},   // below two pixels: no grid
      {"grid_width", "30", "30"},  //
      {"grid_height", "39", "1"},  // the vertical twips
      {"grid_height", "40", "40"},
  };
  for (const Case& c : cases) {
    const Out out = call(c.mnemonic, {c.arg});
    EXPECT_EQ(out.value, c.value) << c.mnemonic << " " << c.arg;
    EXPECT_EQ(repainted, std::vector<int32_t>{designed->handle}) << c.mnemonic << " " << c.arg;
    repainted.clear();
  }
  EXPECT_EQ(call("grid_width", {}).value, "30");
  EXPECT_TRUE(repainted.empty()) << "reading the spacing repaints nothing";
}

TEST_F(SmallForms, TheEventQueryBResetsTheClickCount) {
  XfSystem& xs = winsys_of(interp_);  // the system the query resets
  evt_set_click_count(xs, 2);
  EXPECT_EQ(call("get_event", {"B"}).value, "");
  EXPECT_EQ(evt_click_count(xs), 0) << "the next press counts as a single click";
}

// What the key wait's option P asks for (macro/screen_port.h): the waiting
// messages, never a wait for one, up to a key or a mouse button's message,
// which stays queued; 20 timer messages in a row end it too.
std::vector<uint32_t> queue;  // the numbers of the waiting messages, next first
std::vector<uint32_t> taken;

TEST_F(SmallForms, TheWaitingMessagesAreDispatchedUpToInput) {
  forms_of(interp_).modal.pump.dispatch_one = [](bool wait) -> int32_t { return wait ? ++waited, 0 : 0; };
  forms_of(interp_).modal.pump.peek = [](uint32_t* number) {
    if (queue.empty()) return false;
    *number = queue.front();
    return true;
  };
  forms_of(interp_).modal.pump.dispatch_number = [](uint32_t number) -> int32_t {
    if (queue.empty() || queue.front() != number) return 0;
    taken.push_back(number);
    queue.erase(queue.begin());
    return number == ZWM_TIMER ? 2 : 1;
  };
  const std::vector<uint32_t> timers(25, ZWM_TIMER);
  struct Case {
    const char* what;
    std::vector<uint32_t> waiting;
    size_t dispatched;
  };
  const Case cases[] = {
      {"all of them", {ZWM_PAINT, ZWM_SIZE, ZWM_MOUSEMOVE}, 3},    {"up to a key", {ZWM_PAINT, ZWM_CHAR, ZWM_PAINT}, 1},
      {"up to a press", {ZWM_MOUSEMOVE, ZWM_LBUTTONDOWN}, 1},      {"up to a release", {ZWM_RBUTTONUP}, 0},
      {"up to a double click", {ZWM_PAINT, ZWM_MBUTTONDBLCLK}, 1}, {"20 timers", timers, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    queue = c.waiting;
    taken.clear();
    input_dispatch_waiting(interp_);
    EXPECT_EQ(taken, std::vector<uint32_t>(c.waiting.begin(), c.waiting.begin() + static_cast<long>(c.dispatched)));
    EXPECT_EQ(queue.size(), c.waiting.size() - c.dispatched) << "the rest stays queued";
  }
  EXPECT_EQ(waited, 0) << "never a wait";
  queue.clear();
}

}  // namespace
