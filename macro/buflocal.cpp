/*
 * Gives each buffer its own copy of every buffer-local variable. var_list_init seeds a VarList
 * with one entry per matching names entry, starting from its info string, plus the default event
 * table and mode name. var_list_save copies the live slot values into the entries, and
 * var_list_load writes them back into the slots, so saving the outgoing buffer and loading the
 * incoming one swaps the values. The buflocal_ functions hang the list on BufferRec::locals.vars
 * and use the interpreter returned by interp_of.
 */
#include "macro/buflocal.h"

#include <new>

#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/names.h"
#include "text/buffer.h"
#include "text/buflocal_port.h"

// The list is emptied first, so initialising a list that is already in use starts from nothing.
ErrorCode var_list_init(Interp& in, VarList& list, uint32_t mask) {
  var_list_free(list);
  list.event_table = name_find(in, "default-keys", NF_EVENT_TABLE);
  list.mode_name = "Fundamental";
  // Names index 0 is skipped; only indices from 1 up are checked against the mask.
  for (int i = 1; i < name_count(in); ++i) {
    if (!(name_is_valid(in, uint32_t(i)) & mask)) continue;
    ErrorCode e = var_list_add(list, uint32_t(i), name_info(in, uint32_t(i)));
    if (e) return e;
  }
  return ERR_OK;
}

ErrorCode var_list_add(VarList& list, uint32_t index, std::string_view value) {
  try {
    // Capacity grows in steps of kVarListGrowStep (0, 5, 10, ...). A failed allocation here or in
    // the string copy becomes ERR_OUT_OF_STRING_SPACE.
    if (list.entries.size() == list.entries.capacity()) list.entries.reserve(list.entries.size() + kVarListGrowStep);
    list.entries.push_back({index, std::string(value)});
  } catch (...) {
    return ERR_OUT_OF_STRING_SPACE;
  }
  return ERR_OK;
}

ErrorCode var_list_save(Interp& in, VarList& list) {
  for (VarListEntry& e : list.entries) {
    try {
      // On a failed copy the loop stops, and the entries before it keep their new values.
      e.value = var_slot_value(in, var_slot_of(in, e.index));
    } catch (...) {
      return ERR_OUT_OF_STRING_SPACE;
    }
  }
  return ERR_OK;
}

void var_list_load(Interp& in, const VarList& list) {
  for (const VarListEntry& e : list.entries) {
    int32_t slot = var_slot_of(in, e.index);
    // A slot number of 0 or below means the variable has no slot, so its copy is skipped.
    if (slot > 0) var_assign_slot(in, slot, e.value);
  }
}

void var_list_free(VarList& list) {
  list.entries.clear();
  // shrink_to_fit releases the storage as well as the entries.
  list.entries.shrink_to_fit();
}

namespace {

VarList* list_of(const BufferRec* b) { return static_cast<VarList*>(b->locals.vars); }

}  // namespace

// ---- each buffer's copies (text/buflocal_port.h) ----

void buflocal_init(TextState& ts, BufferRec* b) {
  Interp& in = interp_of(ts);
  VarList* l = new (std::nothrow) VarList;
  if (!l) return;                      // the buffer works without its own copies
  var_list_init(in, *l, NF_BUFLOCAL);  // on -3012 the entries made so far stay
  // The list is attached even when var_list_init stopped partway.
  b->locals.vars = l;
}

// The copies go to and from the slots of the interpreter that drives the
// record holding the buffers.
void buflocal_save(TextState& ts, BufferRec* b) {
  if (VarList* l = list_of(b)) var_list_save(interp_of(ts), *l);
}

void buflocal_load(TextState& ts, BufferRec* b) {
  if (const VarList* l = list_of(b)) var_list_load(interp_of(ts), *l);
}

void buflocal_free(BufferRec* b) {
  delete list_of(b);
  b->locals.vars = nullptr;
}

int32_t buflocal_add(BufferRec* b, int32_t index, const void* value, int32_t length) {
  VarList* l = list_of(b);
  if (!l) return 0;
  // A zero or negative length gives an empty value. The list's error code is reported as
  // ERR_NOT_ENOUGH_MEMORY, and a buffer without a list returns 0.
  std::string_view v(static_cast<const char*>(value), size_t(length > 0 ? length : 0));
  return var_list_add(*l, uint32_t(index), v) ? ERR_NOT_ENOUGH_MEMORY : 0;
}
