// The installed text state (see text_state.h).
#include "text/text_state.h"

#include "base/base_state.h"

namespace {
TextState first_text;  // transitional: what text_state answers until one is installed
}  // namespace
TextStoreBase* text_installed = &first_text;

TextStoreBase::TextStoreBase(BaseState& base_record) : base(base_record), io(base_record.io) {}

TextState::TextState() : TextOwnBase{std::make_unique<BaseState>()}, TextStoreBase(*own_base) {}

TextState::~TextState() {
  // The store's functions work on the installed record: this one's, for the
  // time it takes.
  TextStoreBase* const was = text_installed;
  text_installed = this;
  store_shutdown();
  re_release_working_storage();
  // The record tables' storage; what records own is the store's, gone above.
  htab_release(&buffers.windows);
  htab_release(&buffers.buffers);
  htab_release(&buffers.positions);
  text_installed = was == this ? &first_text : was;
}

void text_install(TextState& st) { text_installed = &st; }
