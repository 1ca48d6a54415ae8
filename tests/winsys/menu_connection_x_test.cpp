// The menus' font information and graphics contexts belong to one X
// connection: a later connection gets its own, and those of the one before
// are freed, whether the window system was shut down first or the
// connection simply went (the sanitized build's leak check sees any left).
#include <gtest/gtest.h>

#include "tests/winsys/gfx_fixture.h"
#include "winsys/fonts.h"
#include "winsys/menu.h"
#include "winsys/winsys_state.h"

namespace {

using gfxtest::XDraw;

class MenuConnection : public XDraw {};

TEST_F(MenuConnection, EachConnectionDrawsWithContextsOfItsOwn) {
  struct Round {
    const char* how;
    bool menu_font;  // a menu font set, else the server's default one
    bool shut_down;  // the window system's shutdown before the connection goes
  };
  const Round rounds[] = {
      {"first connection", false, true}, {"after a shutdown", true, false}, {"after a lost connection", false, false}};
  for (const Round& r : rounds) {
    SCOPED_TRACE(r.how);
    if (&r != rounds) {
      XDraw::TearDown();  // the connection before goes
      XDraw::SetUp();
    }
    if (r.menu_font) {
      ASSERT_EQ(WinSetMenuFont(sys(), 0, "adobe-helvetica", 100, 0), 0);
    }
    XfWindow* w = window(60, 40);
    XfMenu* m = xfCreatePopupMenu(nullptr);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->gc, nullptr);
    // A context of another connection would be unknown to this server,
    // and the square would stay white.
    XSetForeground(d, m->gc, black());
    XSetFillStyle(d, m->gc, FillSolid);
    XFillRectangle(d, w->xwin, m->gc, 10, 10, 20, 20);
    EXPECT_EQ(px(w, 20, 20), black());
    EXPECT_EQ(px(w, 45, 20), white());
    xfFreeMenu(sys(), m, false);
    if (r.shut_down) xf_menu_release_x(sys(), true);
  }
}

}  // namespace
