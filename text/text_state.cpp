// The installed text state (see text_state.h).
#include "text/text_state.h"

#include "base/base_state.h"
#include "base/mem_port.h"

namespace {
TextState first_text;  // what text_state answers until one is installed
}  // namespace
TextStoreBase* text_installed = &first_text;

TextStoreBase::TextStoreBase(BaseState& base_record) : base(base_record), io(base_record.io) {}

TextState::TextState() : TextOwnBase{std::make_unique<BaseState>()}, TextStoreBase(*own_base) {}

TextState::~TextState() {
  store_shutdown(store);
  // The record tables' storage; what records own is the store's, gone above.
  htab_release(&buffers.windows);
  htab_release(&buffers.buffers);
  htab_release(&buffers.positions);
  if (text_installed == this) text_installed = &first_text;
}

void text_install(TextState& st) { text_installed = &st; }

TextState& text_first_record() { return first_text; }

// The allocator's one way to the store: it holds no record, so it asks the
// installed one's, while that store is open.
bool mem_release(size_t n) {
  return text_installed->store.table != nullptr && store_release_memory(*text_installed, n);
}
