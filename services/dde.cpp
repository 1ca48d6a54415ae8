// DDE server name and requests (see dde.h).
#include "services/dde.h"

#include "base/messages.h"
#include "macro/bi_args.h"
#include "macro/core_ops.h"
#include "macro/stack.h"
#include "macro/varheap.h"
#include "services/services_state.h"
#include "text/buffer.h"
#include "text/buffer_rec.h"

#include "macro/interpreter.h"
#include "winsys/winapi.h"

namespace {
// Caps the names tried: "Zorvex", then "Zorvex 2" through "Zorvex 100".
constexpr int kMaxInstances = 100;
constexpr int32_t kDefaultTimeoutMs = 15000;
// The window system finds no window by name, so no other instance is ever
// found.
bool window_named(std::string_view name) { return WinFindWindow(nullptr, std::string(name).c_str()) != nullptr; }
}  // namespace

// Tries the names in order and returns the first one that taken refuses: with "Zorvex" and "Zorvex
// 2" taken, the result is "Zorvex 3". When all 100 are taken, the loop ends on "Zorvex 100" and
// returns it anyway.
std::string dde_first_free_name(bool (*taken)(std::string_view name)) {
  std::string name = "Zorvex";
  for (int i = 2; i <= kMaxInstances && taken(name); ++i) name = "Zorvex " + std::to_string(i);
  return name;
}

std::string dde_pick_server_name() { return dde_first_free_name(window_named); }

// Picks a name only once, so a name already set is kept, and the result is always 0.
int32_t dde_init_server_name(ServicesState& ss) {
  if (ss.dde_server_name.empty()) ss.dde_server_name = dde_pick_server_name();
  return 0;
}

const std::string& dde_server_name(const ServicesState& ss) { return ss.dde_server_name; }

// The command would go over as the text of the server's window; the window
// system finds none.
int32_t dde_connect(std::string_view, std::string_view) { return kDdeNoServer; }

int32_t dde_execute(std::string_view, std::string_view, std::string_view, int32_t) { return kDdeNoServer; }

// Like dde_connect and dde_execute, always reports kDdeNoServer; a given answer is cleared first,
// so callers read an empty string.
int32_t dde_request(std::string_view, std::string_view, std::string_view, int32_t, char, std::string* answer) {
  if (answer) answer->clear();
  return kDdeNoServer;
}

void bi_dde_execute(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 2, 4, &n)) return;
  int32_t timeout = kDefaultTimeoutMs;
  // A blank or missing fourth argument keeps the 15-second default; a non-blank one must parse as
  // an integer.
  if (n >= 4 && !bi_strip_blanks(bi_arg(in, n, 3)).empty() && !bi_arg_int(in, n, 3, &timeout)) return;
  const std::string service = bi_arg_str(in, n, 0), topic = bi_arg_str(in, n, 1),
                    command = n >= 3 ? bi_arg_str(in, n, 2) : "";
  // The arguments were copied into strings above, so they outlive core_drop removing them from the
  // stack.
  core_drop(in, n);
  vm_set_rc(in, dde_execute(service, topic, command, timeout));
}

void bi_dde_request(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 4, 5, &n)) return;
  uint32_t vars[1] = {};
  int32_t nv = 0;
  if (!bi_var_group(in, 0, 1, vars, &nv)) {
    core_drop(in, n);
    return;
  }
  char option = 'L';
  // The option letter comes from argument 0 and must be P or L.
  if (!bi_arg_letter(in, n, 0, "PL", &option)) return;
  int32_t timeout = kDefaultTimeoutMs;
  if (n >= 5 && !bi_strip_blanks(bi_arg(in, n, 4)).empty() && !bi_arg_int(in, n, 4, &timeout)) return;
  const std::string service = bi_arg_str(in, n, 1), topic = bi_arg_str(in, n, 2), item = bi_arg_str(in, n, 3);
  core_drop(in, n);
  std::string answer;
  const int32_t rc = dde_request(service, topic, item, timeout, option, &answer);
  // The answer goes to the variable even on failure, when it is empty; with no variable, the
  // current buffer is only marked for redraw.
  if (nv == 1) {
    var_assign_bytes(in, vars[0], answer.data(), static_cast<int32_t>(answer.size()));
  } else if (BufferRec* b = buf_current(in.text)) {
    b->redraw = 1;  // a request without a variable would show its answer in the buffer
  }
  vm_set_rc(in, rc);
}
