// The way a call by names index takes every time through the code cache.
#pragma once

#include <cstdint>
#include <span>

// name_load_data, then the entry's block and size in *out, with one lookup
// of the entry when the block is resident already.
int name_load_block(uint32_t index, std::span<const uint8_t>* out);
