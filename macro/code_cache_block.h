// The way a call by names index takes every time through the code cache.
#pragma once

#include <cstdint>
#include <span>

struct Interp;

// name_load_data, then the entry's block and size in *out, with one lookup
// of the entry when the block is resident already.
int name_load_block(uint32_t index, std::span<const uint8_t>* out);
// name_load_block for a loaded module (ERR_INVALID_ARGUMENT for any other
// entry): a call by name finds its callee's image with this one lookup.
int name_load_module_block(Interp& in, uint32_t index, std::span<const uint8_t>* out);
