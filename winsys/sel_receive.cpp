#include "winsys/sel_receive.h"

#include <cstring>

namespace {

// What an INCR header may make us reserve before any data arrived.
constexpr size_t kIncrFirstReserve = 64u << 10;

// Bytes per item on the wire, and per item in Xlib's copy.
size_t wire_unit(int format) { return format == 8 ? 1 : format == 16 ? 2 : format == 32 ? 4 : 0; }
size_t host_unit(int format) {
  return format == 8 ? 1 : format == 16 ? sizeof(short) : format == 32 ? sizeof(long) : 0;
}

}  // namespace

bool xf_prop_append(const XfPropValue& v, std::vector<uint8_t>* out, size_t cap) {
  size_t wire = wire_unit(v.format), host = host_unit(v.format);
  if (!wire) return false;                                  // unknown format?
  if (v.nitems > v.bytes / host) return false;              // items past the data?
  if (v.nitems > (cap - out->size()) / wire) return false;  // over the cap?
  const unsigned char* p = v.data;
  if (wire == host) {
    out->insert(out->end(), p, p + v.nitems * wire);
    return true;
  }
  // Xlib's host-order shorts and longs: keep the low 16 or 32 bits,
  // little-endian, as the items travel.
  for (unsigned long i = 0; i < v.nitems; ++i, p += host) {
    unsigned long item = 0;
    for (size_t b = 0; b < wire; ++b) item |= static_cast<unsigned long>(p[b]) << (8 * b);
    for (size_t b = 0; b < wire; ++b) out->push_back(static_cast<uint8_t>(item >> (8 * b)));
  }
  return true;
}

int xf_receive_selection(const XfPropertySource& src, Atom wanted, Atom incr, std::vector<uint8_t>* out, Atom alias,
                         Atom* type) {
  out->clear();
  if (type) *type = kXNone;
  Atom came = kXNone;  // the type of the first of the data: what they are
  auto is_wanted = [&](Atom t) { return t == wanted || wanted == AnyPropertyType || (alias && t == alias); };
  XfPropValue v;
  if (!src.next || !src.next(src.ctx, &v) || v.type == kXNone) return -1;
  if (v.type != incr || incr == kXNone) {
    if (!is_wanted(v.type) || !xf_prop_append(v, out)) {
      out->clear();
      return -1;
    }
    if (type) *type = v.type;
    return 0;
  }
  // INCR: the first item is the announced size, a lower bound only; the
  // buffer grows with what arrives instead.
  // Some owners (xclip) announce no size at all, or 0: the transfer is read
  // all the same, since nothing here depends on the announcement.
  std::vector<uint8_t> header;
  if (v.format != 32 || !xf_prop_append(v, &header)) return -1;
  uint32_t announced = 0;
  if (header.size() >= 4)
    announced = header[0] | header[1] << 8 | header[2] << 16 | static_cast<uint32_t>(header[3]) << 24;
  if (!src.begin_incr || !src.begin_incr(src.ctx)) return -1;
  // The announcement is only a hint: never reserve more than a first step on it.
  out->reserve(announced < kIncrFirstReserve ? announced : kIncrFirstReserve);
  for (;;) {
    XfPropValue chunk;
    bool ok = src.next(src.ctx, &chunk) && chunk.type != kXNone;
    if (ok && chunk.nitems == 0) break;  // the empty chunk ends it
    if (!ok || !is_wanted(chunk.type) || !xf_prop_append(chunk, out)) {
      out->clear();
      out->shrink_to_fit();
      // An owner still sending waits for us to take each chunk: the rest
      // is taken and dropped, so that it is free to serve others (up to
      // the cap again, so that no owner keeps us reading for ever).
      size_t dropped = 0;
      while (ok && chunk.nitems != 0 && dropped <= kMaxSelectionBytes) {
        dropped += chunk.bytes;
        ok = src.next(src.ctx, &chunk) && chunk.type != kXNone;
      }
      return -1;
    }
    if (!came) came = chunk.type;
  }
  if (out->empty()) return -1;
  if (type) *type = came;
  return 0;
}

std::vector<uint8_t> xf_latin1_to_utf8(const uint8_t* data, size_t length) {
  std::vector<uint8_t> out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = data[i];
    if (c < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<uint8_t>(0xC0 | c >> 6));
      out.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

namespace {

// The length of the well-formed UTF-8 sequence at data[0] (its code point
// in *cp); 0 when none starts there.
size_t utf8_sequence(const uint8_t* p, size_t left, uint32_t* cp) {
  const uint8_t c = p[0];
  size_t n = 0;
  uint32_t v = 0, least = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, v = c & 0x1F, least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, v = c & 0x0F, least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, v = c & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (n > left) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    v = v << 6 | (p[i] & 0x3F);
  }
  if (v < least || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

}  // namespace

XfUtf8Loss xf_utf8_to_latin1(const uint8_t* data, size_t length, std::vector<uint8_t>* out) {
  XfUtf8Loss loss;
  out->clear();
  out->reserve(length);
  for (size_t i = 0; i < length;) {
    if (data[i] < 0x80) {
      out->push_back(data[i++]);
      continue;
    }
    uint32_t cp = 0;
    const size_t n = utf8_sequence(data + i, length - i, &cp);
    if (n == 0) {
      loss.invalid = true;
      out->push_back(data[i++]);
    } else if (cp <= 0xFF) {
      out->push_back(static_cast<uint8_t>(cp));
      i += n;
    } else {
      loss.unheld = true;
      out->push_back(kUnheldChar);
      i += n;
    }
  }
  return loss;
}

bool xf_atom_pairs(const XfPropValue& v, std::vector<Atom>* out) {
  out->clear();
  if (v.format != 32 || v.nitems % 2 != 0 || v.nitems > 2 * kMaxMultiplePairs) return false;
  if (v.nitems > v.bytes / sizeof(long)) return false;
  // Xlib widens each item to a long; an atom is its low 32 bits.
  for (unsigned long i = 0; i < v.nitems; ++i) {
    unsigned long item = 0;
    std::memcpy(&item, v.data + i * sizeof(long), sizeof item);
    out->push_back(static_cast<Atom>(item & 0xFFFFFFFFu));
  }
  return true;
}
