/*
 * Holds the one break-countdown pointer, null until a window system installs its record.
 */
#include "base/break_countdown.h"

BreakCountdown* break_countdown = nullptr;
