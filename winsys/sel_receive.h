// Reading selection data that another client converted for us: the first
// property value, and the INCR chunks that follow it. Everything the owner
// sends is untrusted: the announced INCR size is only a hint, every length
// is checked against the bytes actually handed over, and the total is
// capped, so a lying or hostile owner gets a refusal, never an overrun.
//
// The property values come through a small source (the connection seam):
// the real one reads PS_DATABUFFER on our window, tests and the fuzz target
// hand out values they made up.
#pragma once

#include "winsys/xlib.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One property value as Xlib hands it out: `bytes` is what `data` holds (for
// format 32 Xlib widens each item to a long, so 8 bytes an item here).
struct XfPropValue {
  Atom type = 0;  // None: the property does not exist
  int format = 0;
  unsigned long nitems = 0;
  const unsigned char* data = nullptr;
  size_t bytes = 0;
};

struct XfPropertySource {
  // The next value: the first call gives the converted value, later calls
  // the next INCR chunk (the source waits for it). False: nothing came.
  bool (*next)(void* ctx, XfPropValue* out) = nullptr;
  // The receiver accepted an INCR header: the source starts the transfer
  // (deletes the property). False: it could not.
  bool (*begin_incr)(void* ctx) = nullptr;
  void* ctx = nullptr;
};

// The most bytes one transfer may bring in; more is refused.
inline constexpr size_t kMaxSelectionBytes = 64u << 20;

// The bytes of a value's items (1, 2 or 4 per item for formats 8, 16, 32),
// appended to `out`; false when the value is malformed (unknown format,
// items beyond the bytes handed over) or `out` would pass `cap`.
bool xf_prop_append(const XfPropValue& value, std::vector<uint8_t>* out, size_t cap = kMaxSelectionBytes);

// Receives one converted selection of type `wanted`: a plain value of that
// type, or an INCR transfer (`incr` the INCR atom). 0 with `out` holding the
// received bytes (an INCR transfer must bring at least one); -1 otherwise,
// with `out` empty. `alias`, when given, is accepted as well as `wanted`
// (owners that answer a request for STRING with UTF8_STRING); `type`,
// when given, receives the type the data came as (an INCR transfer's: its
// first chunk's). `wanted` AnyPropertyType takes data of any type. An INCR
// transfer that fails part way is still read to its end, the rest dropped,
// so that the owner is not left waiting.
int xf_receive_selection(const XfPropertySource& source, Atom wanted, Atom incr, std::vector<uint8_t>* out,
                         Atom alias = 0, Atom* type = nullptr);

// ----- text between the editor's bytes and other programs -----
// The editor's text is bytes, Latin-1 for other programs: STRING carries
// them as they are, UTF8_STRING as UTF-8.

// Each byte as the UTF-8 of the Latin-1 character it is.
std::vector<uint8_t> xf_latin1_to_utf8(const uint8_t* data, size_t length);

// What a conversion from UTF-8 had to give up.
struct XfUtf8Loss {
  bool unheld = false;   // characters above 0xFF became kUnheldChar
  bool invalid = false;  // bytes that are no UTF-8 were kept as they are
};
// A character Latin-1 cannot hold becomes this sign.
inline constexpr uint8_t kUnheldChar = '?';
// UTF-8 to Latin-1 bytes: a character up to 0xFF becomes its byte, one
// above it kUnheldChar; a byte that does not belong to a well-formed
// sequence (overlong, surrogate, past U+10FFFF, cut short) stands for
// itself, so Latin-1 that an owner calls UTF-8 comes through unchanged.
XfUtf8Loss xf_utf8_to_latin1(const uint8_t* data, size_t length, std::vector<uint8_t>* out);

// The most target/property pairs a MULTIPLE request may name.
inline constexpr size_t kMaxMultiplePairs = 512;
// The atoms of a MULTIPLE request's ATOM_PAIR property, target and
// property alternately; false when the value is no list of pairs (not
// 32-bit, an odd count, items beyond the data, more than kMaxMultiplePairs).
bool xf_atom_pairs(const XfPropValue& value, std::vector<Atom>* out);
