// Display settings: the 26 colour pairs behind the colour slots, the pool of
// colour slots that cell attributes name, and the eight default fonts.
//
// Colours are 0x00BBGGRR (red in the low byte). A cell attribute is a slot
// index; slots 0..25 are created from the pairs at start-up and follow them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kColourPairs = 26;

struct DisplayState;

struct ColourPair {
  uint32_t fg, bg;
};

struct ColourSlot {
  uint32_t fg, bg;
  bool live;
  uint8_t flag;  // the colour coder's: bit 0 named by the colour search's mask
};

// The pairs as a macro sees them.
ColourPair colour_pair(DisplayState& ds, int index);
// Sets pair index (0..25) and its slot.
void colour_pair_set(DisplayState& ds, int index, ColourPair p);

// ---- the slot pool ----
// A new slot with these colours; its index.
uint16_t colour_slot_new(DisplayState& ds, uint32_t fg, uint32_t bg);
// A new zeroed slot's index; -1 when the pool cannot grow.
int32_t colour_slot_alloc(DisplayState& ds);
// Gives a slot of colour_slot_new back; the pairs' slots stay.
void colour_slot_free(DisplayState& ds, uint16_t slot);
void colour_slot_set(DisplayState& ds, uint16_t slot, uint32_t fg, uint32_t bg);
// A slot's colours; black on white for an index that is not live.
void colour_slot_get(DisplayState& ds, uint16_t slot, uint32_t* fg, uint32_t* bg);
// The colour coder's byte of a slot (0 for one that is not live).
void colour_slot_set_flag(DisplayState& ds, uint16_t slot, uint8_t flag);
uint8_t colour_slot_get_flag(DisplayState& ds, uint16_t slot);
// Null for an index that is not live.
const ColourSlot* colour_slot(DisplayState& ds, uint16_t slot);
int32_t colour_slot_count(DisplayState& ds);
// Marks (on) or clears the slots the colour-search mask names: bit 0 slot 1,
// bit 2 slot 16, 3 slot 18, 4 slot 19, 5 slot 20, 6 slot 21, 7 slot 17,
// bits 8..11 slots 22..25.
void lex_mark_slots(DisplayState& ds, int32_t mask, bool on);
void colour_slots_unmark_all(DisplayState& ds);
bool colour_slot_marked(DisplayState& ds, uint16_t slot);

// ---- default fonts ----
struct DefaultFont {
  char face[64];
  int32_t size;    // points; bit 31 set: a pixel cell, width in bits 16-30, height in bits 0-15
  uint32_t flags;  // 1 bold, 2 italic, 4 strike-out, 8 underline
};
// The record of a macro id (1, 4, 5, 6, 250..253), or null.
DefaultFont* default_font(DisplayState& ds, int32_t macro_id);
// "face,size,flags," with the size as decimal points or "WxH".
std::string fmt_default_font(const DefaultFont& f);
std::string fmt_font_size(int32_t size);
// Parses "face[,size[,flags[,ignored]]]" (cut at 63 bytes); 0 or -3009.
int32_t parse_font_text(std::string_view text, DefaultFont* out);

// ---- the colours' state ----
struct DefaultFontRow {
  int32_t macro_id;
  DefaultFont font;
};
std::array<ColourPair, kColourPairs> colour_default_pairs();
std::array<DefaultFontRow, 8> default_fonts_initial();
// The pairs, the slot pool and the default fonts (in the display state,
// display/display_state.h).
struct ColourState {
  std::array<ColourPair, kColourPairs> pairs = colour_default_pairs();
  std::vector<ColourSlot> slots;  // made from the pairs at first use
  std::array<DefaultFontRow, 8> fonts = default_fonts_initial();
};

// Binds the display's built-ins into the dispatch (once per dispatch).
struct OpcodeDispatch;
struct BindResult;
BindResult display_register_opcodes(OpcodeDispatch& d);
