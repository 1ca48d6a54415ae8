/*
 * Keeps the display's colour state: 26 colour pairs, a pool of colour slots whose first 26 entries
 * mirror the pairs, and eight default-font records. The pool is built from the pairs on first use
 * by ensure_slots, which each slot accessor calls before touching it. Setting a pair writes both
 * the pair and its slot. Slots past the pairs come from colour_slot_alloc, which reuses a dead
 * entry before appending, and go back through colour_slot_free. Font settings convert to and from
 * "face,size,flags" text, with a pixel size packed into a negative int.
 */
#include "display/colours.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/messages.h"
#include "display/display_state.h"
#include "display/lexer.h"
#include "macro/state_settings_defaults.h"

namespace {

// The defaults are the settings block's, so a state file and the display
// start from one table.
constexpr std::array<ColourPair, kColourPairs> make_default_pairs() {
  std::array<ColourPair, kColourPairs> a{};
  // Each pair copies the foreground and background of the settings block's entry at the same
  // index.
  for (int i = 0; i < kColourPairs; ++i) a[i] = {settings_default::kColours[i].fg, settings_default::kColours[i].bg};
  return a;
}
constexpr std::array<ColourPair, kColourPairs> kDefaultPairs = make_default_pairs();
static_assert(std::size(settings_default::kColours) == kColourPairs);

constexpr size_t kSlotGrow = 100;  // records added when the pool is full

void make_default_slots(DisplayState& ds) {
  ds.colours.slots.clear();
  ds.colours.slots.reserve(kSlotGrow);
  // Slot i matches pair i, starts live and has a zero flag, so cell attributes 0..25 resolve to
  // the pairs.
  for (const auto& p : ds.colours.pairs) ds.colours.slots.push_back({p.fg, p.bg, true, 0});
}

constexpr std::array<DefaultFontRow, 8> kDefaultFonts = {{
    {1, {"OEM Fixed Font", 10, 0}},
    {4, {"MS Sans Serif", 10, 0}},
    {5, {"MS Sans Serif", 10, 0}},
    {6, {"System", 10, 0}},
    {250, {"", 10, 0}},
    {251, {"", 10, 0}},
    {252, {"", 10, 0}},
    {253, {"", 10, 0}},
}};

// Always returns true. Rebuilds only an empty pool, so it is seeded from whatever the pairs hold
// at that moment.
bool ensure_slots(DisplayState& ds) {
  if (ds.colours.slots.empty()) make_default_slots(ds);
  return true;
}

// Slot named by each bit of the colour-search mask; 0 = none.
constexpr std::array<uint16_t, 12> kMaskSlots = {1, 0, 16, 18, 19, 20, 21, 17, 22, 23, 24, 25};

}  // namespace

std::array<ColourPair, kColourPairs> colour_default_pairs() { return kDefaultPairs; }
std::array<DefaultFontRow, 8> default_fonts_initial() { return kDefaultFonts; }

ColourPair colour_pair(DisplayState& ds, int index) {
  // An index outside 0..25 reads as black on black instead of failing.
  return index >= 0 && index < kColourPairs ? ds.colours.pairs[static_cast<size_t>(index)] : ColourPair{0, 0};
}

void colour_pair_set(DisplayState& ds, int index, ColourPair p) {
  if (index < 0 || index >= kColourPairs) return;
  ensure_slots(ds);
  ds.colours.pairs[static_cast<size_t>(index)] = p;
  // The slot index equals the pair index. Pair slots are never freed, so this write always lands.
  colour_slot_set(ds, static_cast<uint16_t>(index), p.fg, p.bg);
}

int32_t colour_slot_alloc(DisplayState& ds) {
  ensure_slots(ds);
  // Starting at kColourPairs keeps the pair slots out of reuse. The first dead slot found is
  // revived with zero colours.
  for (size_t i = kColourPairs; i < ds.colours.slots.size(); ++i) {
    if (!ds.colours.slots[i].live) {
      ds.colours.slots[i] = {0, 0, true, 0};
      return static_cast<int32_t>(i);
    }
  }
  if (ds.colours.slots.size() >= 0xffff) return -1;  // attributes are 16 bits
  // Grows in blocks of kSlotGrow rather than by the library's own growth. For example, a full pool
  // of 100 reserves 200.
  if (ds.colours.slots.size() == ds.colours.slots.capacity())
    ds.colours.slots.reserve(ds.colours.slots.size() + kSlotGrow);
  ds.colours.slots.push_back({0, 0, true, 0});
  return static_cast<int32_t>(ds.colours.slots.size() - 1);
}

uint16_t colour_slot_new(DisplayState& ds, uint32_t fg, uint32_t bg) {
  const int32_t slot = colour_slot_alloc(ds);
  if (slot < 0) return 1;  // the text slot stands in
  colour_slot_set(ds, static_cast<uint16_t>(slot), fg, bg);
  return static_cast<uint16_t>(slot);
}

void colour_slot_get(DisplayState& ds, uint16_t slot, uint32_t* fg, uint32_t* bg) {
  const ColourSlot* s = colour_slot(ds, slot);
  *fg = s ? s->fg : 0;
  *bg = s ? s->bg : 0xffffff;
}

void colour_slot_set_flag(DisplayState& ds, uint16_t slot, uint8_t flag) {
  ensure_slots(ds);
  // Dead or out-of-range slots ignore the write, so their flag keeps reading 0.
  if (slot < ds.colours.slots.size() && ds.colours.slots[slot].live) ds.colours.slots[slot].flag = flag;
}

uint8_t colour_slot_get_flag(DisplayState& ds, uint16_t slot) {
  const ColourSlot* s = colour_slot(ds, slot);
  return s ? s->flag : 0;
}

// Resetting to an empty record clears live, which lets colour_slot_alloc hand the index out again.
void colour_slot_free(DisplayState& ds, uint16_t slot) {
  ensure_slots(ds);
  // The pairs' slots live as long as the program.
  if (slot >= kColourPairs && slot < ds.colours.slots.size()) ds.colours.slots[slot] = {};
}

void colour_slot_set(DisplayState& ds, uint16_t slot, uint32_t fg, uint32_t bg) {
  ensure_slots(ds);
  if (slot >= ds.colours.slots.size() || !ds.colours.slots[slot].live) return;
  ds.colours.slots[slot].fg = fg;
  ds.colours.slots[slot].bg = bg;
}

const ColourSlot* colour_slot(DisplayState& ds, uint16_t slot) {
  ensure_slots(ds);
  return slot < ds.colours.slots.size() && ds.colours.slots[slot].live ? &ds.colours.slots[slot] : nullptr;
}

int32_t colour_slot_count(DisplayState& ds) {
  ensure_slots(ds);
  return static_cast<int32_t>(ds.colours.slots.size());
}

void lex_mark_slots(DisplayState& ds, int32_t mask, bool on) {
  ensure_slots(ds);
  // Mask 0x5 sets bit 0 of slot 1 and of slot 16. Bit 1 maps to 0 and is skipped. The other flag
  // bits are kept.
  for (size_t bit = 0; bit < kMaskSlots.size(); ++bit)
    if ((mask >> bit) & 1 && kMaskSlots[bit])
      colour_slot_set_flag(ds, kMaskSlots[bit],
                           static_cast<uint8_t>(on ? colour_slot_get_flag(ds, kMaskSlots[bit]) | 1
                                                   : colour_slot_get_flag(ds, kMaskSlots[bit]) & ~1));
}

void colour_slots_unmark_all(DisplayState& ds) {
  // Dead slots are skipped by colour_slot_set_flag. An empty pool makes the loop do nothing.
  for (size_t i = 0; i < ds.colours.slots.size(); ++i)
    colour_slot_set_flag(ds, static_cast<uint16_t>(i), colour_slot_get_flag(ds, static_cast<uint16_t>(i)) & ~1);
}

bool colour_slot_marked(DisplayState& ds, uint16_t slot) { return colour_slot_get_flag(ds, slot) & 1; }

DefaultFont* default_font(DisplayState& ds, int32_t macro_id) {
  // Returns the first of the eight rows with that id. The pointer stays valid as long as the state
  // does.
  for (auto& r : ds.colours.fonts)
    if (r.macro_id == macro_id) return &r.font;
  return nullptr;
}

std::string fmt_font_size(int32_t size) {
  // A negative size has bit 31 set. For example, 0x80080010 formats as "8x16".
  if (size < 0) {
    const uint32_t u = static_cast<uint32_t>(size);
    return std::to_string((u >> 16) & 0x7fff) + "x" + std::to_string(u & 0xffff);
  }
  return std::to_string(size);
}

std::string fmt_default_font(const DefaultFont& f) {
  return std::string(f.face) + "," + fmt_font_size(f.size) + "," + std::to_string(f.flags) + ",";
}

namespace {
// Trims only spaces and rejects signs. Values above 0x7fffffff fail, and the check after each
// digit keeps v from overflowing.
bool parse_uint(std::string_view t, uint32_t* out) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (t.empty()) return false;
  uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > 0x7fffffff) return false;
  }
  *out = static_cast<uint32_t>(v);
  return true;
}
}  // namespace

int32_t parse_font_text(std::string_view text, DefaultFont* out) {
  // The text is cut before splitting, so a long face can push out the size and flags.
  text = text.substr(0, 63);
  DefaultFont f{};
  f.size = 10;
  std::string_view tok[4];
  int n = 0;
  // At most four tokens are taken. The fourth keeps any further commas and is not used.
  while (n < 4) {
    const size_t comma = text.find(',');
    tok[n++] = text.substr(0, comma);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // Copies the face token, truncated to fit face and NUL-terminated.
  std::snprintf(f.face, sizeof f.face, "%.*s", static_cast<int>(tok[0].size()), tok[0].data());
  // A missing or empty size keeps 10 points.
  if (n > 1 && !tok[1].empty()) {
    uint32_t v = 0;
    if (parse_uint(tok[1], &v)) {
      f.size = static_cast<int32_t>(v);
    } else {
      // For "8x16", w=8 and h=16 give 0x80080010. The cap on w keeps it out of bit 31.
      const size_t x = tok[1].find_first_of("xX");
      uint32_t w = 0, h = 0;
      if (x == std::string_view::npos || !parse_uint(tok[1].substr(0, x), &w) ||
          !parse_uint(tok[1].substr(x + 1), &h) || w > 0x7fff || h > 0xffff)
        return ERR_INVALID_NUMBER_ARGUMENT;
      f.size = static_cast<int32_t>(0x80000000u | w << 16 | h);
    }
  }
  if (n > 2 && !tok[2].empty()) {
    uint32_t v = 0;
    if (!parse_uint(tok[2], &v)) return ERR_INVALID_NUMBER_ARGUMENT;
    f.flags = v;
  }
  *out = f;
  return 0;
}
