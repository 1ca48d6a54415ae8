// The error box without the forms: the code is kept for a test to read.
#include "display/error_box_port.h"
#include "tests/support/headless/error_box_fakes.h"
#include "tests/support/headless/mark.h"

bool app_error_box(Interp&, int32_t code) {
  errorboxfake::box.codes.push_back(code);
  return false;
}
