// The text layer's check for the check mode (see text_check.h).
#include "text/text_check.h"

#include "text/buffer.h"
#include "text/selection.h"
#include "text/store.h"
#include "text/text_state.h"
#include "text/undo.h"

namespace {
// Prefixes a nonempty fault with its structure's name, as in "undo: <what broke>"; an empty fault
// stays empty, meaning nothing broke.
std::string named(const char* what, std::string fault) { return fault.empty() ? fault : what + (": " + fault); }
}  // namespace

std::string text_check(TextState& ts) {
  if (std::string f = named("buffers", buf_check(ts)); !f.empty()) return f;
  if (std::string f = named("store", store_check_memory(ts.store)); !f.empty()) return f;
  // Walks the circular ring once from its head and stops at the first buffer whose head or undo
  // state fails; without a head there are no buffers to check.
  if (BufferRec* head = buf_ring_head(ts)) {
    BufferRec* b = head;
    do {
      if (std::string f = named("buffer", store_check_head(ts.store, b)); !f.empty()) return f;
      if (std::string f = named("undo", undo_check(ts, b)); !f.empty()) return f;
      b = b->ring_next;
    } while (b != head);
  }
  return named("selections", sel_check_rings(ts));
}
