// The application's answers to the window system: a closing frame's flag is
// recorded; the primary selection's text is what a test gave, else none;
// the menus record and play no keys.
#include "tests/support/headless/mark.h"
#include "tests/support/headless/winsys_app_fakes.h"
#include "winsys/app_port.h"

void app_set_other_key_flag(XfSystem&, bool value) {
  appfake::app.other_key_flag = value;
  ++appfake::app.other_key_sets;
}

bool app_primary_text(XfSystem&, std::string* out) {
  ++appfake::app.primary_asks;
  if (!appfake::app.primary_text) return false;
  *out = *appfake::app.primary_text;
  return true;
}

void app_menu_key_taken(XfSystem&, intptr_t, intptr_t, bool) {}

bool app_menu_played_key(XfSystem&, intptr_t*) { return false; }

void app_menu_unplay(XfSystem&) {}
