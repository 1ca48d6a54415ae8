// A window leads to the interpreter it works for, as a window procedure
// finds it: the window's system, that system's client (the display record
// installed with it) and the record's interpreter. A system no program
// drives answers the installed interpreter.
#include <gtest/gtest.h>

#include <cstdint>

#include "display/display_state.h"
#include "macro/interpreter.h"
#include "text/text_state.h"
#include "winsys/message_numbers.h"
#include "winsys/winapi.h"
#include "winsys/window_rec.h"
#include "winsys/winsys_state.h"

namespace {

// A window procedure that answers the interpreter it works for, taken the
// way the forms' and services' procedures take theirs.
intptr_t answer_interp(XfWindow* w, uint32_t, intptr_t, intptr_t) { return reinterpret_cast<intptr_t>(&interp_of(w)); }

Interp* interp_answered(XfWindow* w) { return reinterpret_cast<Interp*>(WinSendMsg(w, ZWM_COMMAND, 1, 0)); }

// One program's records, wired as the composition root wires them: the
// window system first, then the display. The system goes first, so that
// no window outlives the records it leads to.
struct Program {
  TextState text;
  Interp interp{text};
  DisplayState display;
  XfSystemPtr sys = xf_system_new();
  Program() {
    winsys_install(interp, *sys);
    display_install(interp, display);
    display.interp = &interp;
  }
};

// A window of xs that runs answer_interp.
class ProbeWindow {
 public:
  ProbeWindow(XfSystem& xs, XfWindowId xid) : w_(xfAllocWindowRecord(xs)) {
    xfInitWindowRecord(w_, XFTYPE_ANY, xid, nullptr, nullptr, 0, 0, 1, 1);
    w_->proc = answer_interp;
  }
  ~ProbeWindow() {
    xfHashRemove(w_);
    xfFreeWindowRecord(w_);
  }
  ProbeWindow(const ProbeWindow&) = delete;
  ProbeWindow& operator=(const ProbeWindow&) = delete;
  XfWindow* get() const { return w_; }

 private:
  XfWindow* w_;
};

TEST(WindowInterp, EachProgramsWindowReachesItsOwnInterpreter) {
  Program a, b;
  ASSERT_NE(&a.interp, &interp_current());
  ASSERT_NE(&b.interp, &interp_current());
  const ProbeWindow wa(*a.sys, 0x5001), wb(*b.sys, 0x5002);
  EXPECT_EQ(interp_answered(wa.get()), &a.interp);
  EXPECT_EQ(interp_answered(wb.get()), &b.interp);
  EXPECT_EQ(&interp_of(*a.sys), &a.interp);
  EXPECT_EQ(&interp_of(*b.sys), &b.interp);
  // The other ways in agree: each interpreter draws on its own system.
  EXPECT_EQ(&winsys_of(a.interp), a.sys.get());
  EXPECT_EQ(&winsys_of(b.interp), b.sys.get());
}

TEST(WindowInterp, TheLinkDoesNotDependOnTheOrderOfTheInstalls) {
  TextState text;
  Interp in{text};
  DisplayState display;
  display.interp = &in;
  XfSystemPtr sys = xf_system_new();
  display_install(in, display);
  EXPECT_EQ(xf_client(*sys), nullptr) << "not linked before the interpreter draws on it";
  winsys_install(in, *sys);
  EXPECT_EQ(xf_client(*sys), &display);
  const ProbeWindow w(*sys, 0x5003);
  EXPECT_EQ(interp_answered(w.get()), &in);
}

TEST(WindowInterp, AnotherDisplayRecordInstalledTakesTheLinkAndGivesItBack) {
  Program p;
  DisplayState fresh;  // a case's own record, put in and taken out again
  fresh.interp = &p.interp;
  display_install(p.interp, fresh);
  EXPECT_EQ(xf_client(*p.sys), &fresh);
  const ProbeWindow w(*p.sys, 0x5004);
  EXPECT_EQ(interp_answered(w.get()), &p.interp);
  display_install(p.interp, p.display);
  EXPECT_EQ(xf_client(*p.sys), &p.display);
  EXPECT_EQ(interp_answered(w.get()), &p.interp);
}

TEST(WindowInterp, ASystemNoProgramDrivesAnswersTheInstalledInterpreter) {
  XfSystemPtr sys = xf_system_new();
  ASSERT_EQ(xf_client(*sys), nullptr);
  const ProbeWindow w(*sys, 0x5005);
  EXPECT_EQ(interp_answered(w.get()), &interp_current());
  EXPECT_EQ(&interp_of(*sys), &interp_current());
}

TEST(WindowInterp, ADisplayRecordWithNoInterpreterAnswersTheInstalledOne) {
  TextState text;
  Interp in{text};
  DisplayState display;  // a test program's: no interpreter given
  XfSystemPtr sys = xf_system_new();
  winsys_install(in, *sys);
  display_install(in, display);
  ASSERT_EQ(xf_client(*sys), &display);
  const ProbeWindow w(*sys, 0x5006);
  EXPECT_EQ(interp_answered(w.get()), &interp_current());
}

}  // namespace
