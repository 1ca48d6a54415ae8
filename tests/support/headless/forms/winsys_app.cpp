// The application's answers to the window system: a closing frame's flag is
// recorded; the primary selection's text is what a test gave, else none.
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
