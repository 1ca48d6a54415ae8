// Argument handling of the text built-ins (see bi_args.h).
#include "macro/bi_args.h"

#include <cinttypes>
#include <cstdio>

#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/decimal.h"
#include "macro/interp.h"
#include "macro/stack.h"

// Reads the one-byte count and makes sure that many values are on the stack before range-checking
// it; with lo 0 and hi 1, a count of 2 drops both arguments and raises.
bool bi_count(Interp& in, int32_t lo, int32_t hi, int32_t* n, bool fatal) {
  uint8_t c = 0;
  if (!vm_fetch_u8(in, &c) || !core_have(in, c)) return false;
  *n = c;
  if (c < lo || c > hi) {
    bi_fail(in, c, ERR_INVALID_ARGUMENT, fatal);
    return false;
  }
  return true;
}

bool bi_var_group(Interp& in, int32_t lo, int32_t hi, uint32_t* vars, int32_t* n) {
  uint8_t c = 0;
  // The group has no stack arguments, so the range error below drops nothing.
  if (!vm_fetch_u8(in, &c)) return false;
  // Every operand is fetched, even beyond hi, so the code reader ends past the whole group; only
  // the first hi are kept in vars.
  for (int32_t i = 0; i < c; ++i) {
    const uint32_t v = vm_fetch_var_operand(in);
    if (v == 0) return false;  // raised -3014
    if (i < hi) vars[i] = v;
  }
  *n = c;
  if (c < lo || c > hi) {
    vm_raise_error(in, ERR_INVALID_ARGUMENT);
    return false;
  }
  return true;
}

// Argument i of n lies at depth n-1-i from the top: with n = 3, argument 0 is at depth 2, the
// deepest.
std::string_view bi_arg(Interp& in, int32_t n, int32_t i) { return core_view(in, n - 1 - i); }

void bi_arg_copy(Interp& in, int32_t n, int32_t i, LStrLine* out) { out->assign(bi_arg(in, n, i)); }

bool bi_arg_int(Interp& in, int32_t n, int32_t i, int32_t* out) {
  bool not_number = false;
  *out = lstr_to_long(core_value(in, n - 1 - i), &not_number);
  if (not_number == 0) return true;
  *out = 0;
  bi_fail(in, n, ERR_INVALID_NUMBER_ARGUMENT);
  return false;
}

bool bi_arg_to_int(Interp& in, int32_t n, int32_t i, int32_t* out) {
  bool not_number = false;
  *out = lstr_to_long(core_value(in, n - 1 - i), &not_number);
  return not_number == 0;
}

bool bi_arg_int_decimal(Interp& in, int32_t n, int32_t i, int32_t* out) {
  LStrLine copy;
  // The copy outlives the drop below, which would leave a view onto the stack pointing at freed
  // values.
  bi_arg_copy(in, n, i, &copy);
  if (dec_to_int(copy.view(), out) == ERR_OK) return true;
  core_drop(in, n);
  val_to_int_decimal(in, copy.ls(), out);  // raises -3009 with the arguments gone
  return false;
}

bool bi_arg_letter(Interp& in, int32_t n, int32_t i, const char* allowed, char* out) {
  if (val_option_letter(out, allowed, bi_arg(in, n, i)) == ERR_OK) return true;
  bi_fail(in, n, ERR_INVALID_ARGUMENT);
  return false;
}

bool bi_arg_options(Interp& in, int32_t n, int32_t i, const char* allowed, int32_t* mask, ErrorCode bad) {
  const int32_t m = val_parse_options(bi_arg(in, n, i), allowed);
  if (m >= 0) {
    *mask = m;
    return true;
  }
  bi_fail(in, n, bad);
  return false;
}

void bi_fail(Interp& in, int32_t n, ErrorCode code, bool fatal) {
  // Dropping first means an error that does not stop the macro leaves the stack without the
  // arguments.
  core_drop(in, n);
  if (fatal)
    vm_raise_fatal(in, code);
  else
    vm_raise_error(in, code);
}

PosRecord* bi_need_view(Interp& in) {
  PosRecord* v = view_current(in.text);
  // A view without a buffer counts as no view.
  if (v && v->buffer) return v;
  vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  return nullptr;
}

void bi_rc_or_raise(Interp& in, int32_t v) { vm_set_rc_or_raise(in, v); }

void bi_push_int64(Interp& in, int64_t v) {
  // 24 bytes hold the longest value, "-9223372036854775808", with its NUL.
  char text[24];
  const int len = std::snprintf(text, sizeof text, "%" PRId64, v);
  vm_push_bytes(in, text, len);
}
