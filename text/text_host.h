// What drives a text record: the program part above the text engine (the
// macro interpreter) that the engine's ports lead back to. The text engine
// never reads it; it only carries the link, so that each port reaches the
// state of the program that drives the record it was handed.
#pragma once

struct TextHost {};
