// The check mode's check of the text layer: every structure it owns that a
// command may change, at the cost of what is in memory (see base/check.h).
#pragma once

#include <string>

struct TextState;

// The buffer and position rings, the store's pages in memory and spill
// file, each live buffer's head and undo state, and the selections. Empty,
// or "<structure>: <what broke>".
std::string text_check(TextState& ts);
