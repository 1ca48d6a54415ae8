// Check mode and the project's assert.
//
// The check mode (ZVX_CHECKS, on in the sanitizer build) checks the core
// structures' invariants after every command the key path runs; a fault
// ends the process with a message naming the structure and what broke, so
// a broken state is caught next to the command that made it rather than
// much later as a crash. ZVX_ASSERT guards state transitions: it is active
// in the check mode and in debug builds and costs nothing in a release.
#pragma once

#include <string_view>

#include <zvx_check_mode.h>

#if defined(ZVX_CHECKS)
inline constexpr bool kCheckMode = true;
#else
inline constexpr bool kCheckMode = false;
#endif

#if defined(ZVX_CHECKS) || !defined(NDEBUG)
inline constexpr bool kAssertsOn = true;
#else
inline constexpr bool kAssertsOn = false;
#endif

// Writes "zorvex: <what> broken: <fault> (file:line)" to standard error and
// aborts.
[[noreturn]] void check_fail(const char* what, std::string_view fault, const char* file, int line);

// Aborts through check_fail when a check function reported a fault (a
// non-empty text); checks report the empty text when all holds.
inline void check_report(const char* what, std::string_view fault, const char* file, int line) {
  if (!fault.empty()) [[unlikely]]
    check_fail(what, fault, file, line);
}
#define ZVX_CHECK_REPORT(what, fault) check_report((what), (fault), __FILE__, __LINE__)

// Writes "zorvex: assertion `<cond>` failed: <what> (file:line)" to
// standard error and aborts.
[[noreturn]] void assert_fail(const char* cond, const char* what, const char* file, int line);

// The condition must hold here; `what` names the structure it guards and
// the change being made ("undo log: a step closed").
#if defined(ZVX_CHECKS) || !defined(NDEBUG)
#define ZVX_ASSERT(cond, what) \
  (static_cast<bool>(cond) ? static_cast<void>(0) : assert_fail(#cond, (what), __FILE__, __LINE__))
#else
#define ZVX_ASSERT(cond, what) static_cast<void>(sizeof(!(cond)))
#endif
