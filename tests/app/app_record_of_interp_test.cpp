// An interpreter leads to the application record installed with it, as it
// leads to the lower layers' records: a port handed the interpreter (or a
// window, or the system that drives it) works on that program's record and
// its screen, not on the installed program's. An interpreter with none
// answers the installed record.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/app_state.h"
#include "display/display_state.h"
#include "forms/forms_state.h"
#include "macro/interpreter.h"
#include "macro/screen_port.h"
#include "text/curline.h"
#include "text/text_state.h"
#include "winsys/winsys_state.h"

namespace {

// One program's records, wired as the composition root wires them: the
// window system, the display, the forms, then the application.
struct Program {
  TextState text;
  Interp interp{text};
  DisplayState display;
  FormsState forms;
  XfSystemPtr sys = xf_system_new();
  AppState app;
  Program() {
    winsys_install(interp, *sys);
    display_install(interp, display);
    display.interp = &interp;
    forms_install(interp, forms);
    forms.interp = &interp;
    app_install(interp, app);
    app.interp = &interp;
  }
};

TEST(AppRecordOfInterp, EachInterpreterLeadsToItsOwnRecord) {
  Program a, b;
  ASSERT_NE(&a.app, &app_at_edge());
  ASSERT_NE(&b.app, &app_at_edge());
  EXPECT_EQ(&app_of(a.interp), &a.app);
  EXPECT_EQ(&app_of(b.interp), &b.app);
  // The window system's way in: a window procedure's.
  EXPECT_EQ(&app_of(interp_of(*a.sys)), &a.app);
  EXPECT_EQ(&app_of(interp_of(*b.sys)), &b.app);
  // And back: each record's interpreter is the one it is installed in.
  EXPECT_EQ(&interp_of(app_of(a.interp)), &a.interp);
  EXPECT_EQ(&interp_of(app_of(b.interp)), &b.interp);
}

TEST(AppRecordOfInterp, AnInterpreterWithoutOneAnswersTheInstalledRecord) {
  TextState text;
  Interp bare{text};
  EXPECT_EQ(&app_of(bare), &app_at_edge());
  AppState app;
  app_install(bare, app);
  EXPECT_EQ(&app_of(bare), &app);
  EXPECT_NE(&app_at_edge(), &app) << "filling an interpreter's slot installs nothing";
}

// The refresh before a wait, handed one program's interpreter, brings that
// program's screen up to date; the other program and the installed one keep
// what they still have to draw.
TEST(AppRecordOfInterp, ARefreshHandedAnInterpreterDrawsThatProgramsScreen) {
  Program a, b;
  TextState& installed = interp_of(app_at_edge()).text;
  ASSERT_NE(&installed, &a.text);
  const uint32_t installed_bits = redraw_bits(installed);
  redraw_bits(a.text) |= kRedrawWindow;
  redraw_bits(b.text) |= kRedrawWindow;
  redraw_bits(installed) |= kRedrawWindow;
  screen_refresh_before_wait(a.interp);
  EXPECT_EQ(redraw_bits(a.text) & kRedrawWindow, 0u) << "a's windows are drawn";
  EXPECT_NE(redraw_bits(b.text) & kRedrawWindow, 0u) << "b waits for its own refresh";
  EXPECT_NE(redraw_bits(installed) & kRedrawWindow, 0u) << "the installed program waits for its own refresh";
  redraw_bits(installed) = installed_bits;
}

}  // namespace
