// The way a call by names index takes every time through the code cache.
#pragma once

#include <cstdint>
#include <span>

struct Interp;

// name_load_data for a loaded module (ERR_INVALID_ARGUMENT for any other
// entry), then its block and size in *out: a call by name finds its
// callee's image with one lookup of the entry when the block is resident.
int name_load_module_block(Interp& in, uint32_t index, std::span<const uint8_t>* out);
