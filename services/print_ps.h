// The printer of the print layer: a device that writes PostScript, either
// to a file the user names or to the system's spooler (lpr), as the
// printer setup chooses.
//
// Units are tenths of a point (1/720 inch); the page is the system's paper
// size (PAPERSIZE, else /etc/papersize: "a4" or letter). The font is
// Courier at the size asked for, fixed pitch. Without a chosen file and
// with no lpr on PATH there is no device: the query answers 0 and a job
// ends at its start with -2092. A failed write or a spooler that refuses
// the document fails the job with -2093; nothing is reported printed that
// was not handed on.
#pragma once

#include <string>
#include <string_view>

#include "services/print_page.h"

struct BaseState;

// The layer's own device.
PrintDevice& print_ps_device(ServicesState& ss);

// The destination as the printer setup names it: a name holding a '/' or
// ending in ".ps" is a file (made absolute against the working directory);
// another non-empty name a spooler queue (lpr -P name); empty the default,
// the spooler's default queue when lpr is on PATH. Returns the name the
// setup reports as chosen.
std::string print_ps_choose(ServicesState& ss, BaseState& base, std::string_view name);
