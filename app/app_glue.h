// The forms layer's side of the seams the layers below declare: native
// windows of window objects, the window the text built-ins work in, and
// where error messages show. app_install_glue installs them all once the
// window system is up.
#pragma once

struct FormsState;
struct Interp;

// fs: the forms record the native windows' table goes into.
void app_install_glue(Interp& in, FormsState& fs);
