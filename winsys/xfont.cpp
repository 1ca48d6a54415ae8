/*
 * Keeps one cache of X font records per system. xfOpenFont looks a name up in a sorted name table
 * and, on a miss, loads the font from the server; names that the server resolves to the same font
 * share one record. A new record takes its fields from xfParseXlfd on the asked name, then
 * complete_fields fills what the name left open from the server's properties and metrics.
 * xfMakeFontPattern builds XLFD requests using the screen resolution that xfFontResolution works
 * out once and caches. Records stay until xfFreeFonts frees every server font and record together.
 */
#include "winsys/xfont.h"

#include "winsys/xlib.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/mem.h"
#include "winsys/font_names.h"
#include "winsys/gfx.h"
#include "winsys/xfsys.h"

namespace {

// Every function here reaches the font cache through this one accessor.
XfFontCache& C(XfSystem& xs) { return xg(xs).fonts; }

// Copies at most cap - 1 bytes and always terminates, so cap must be at least 1; n 200 with cap
// 128 stores 127 bytes and a NUL.
void copy_field(char* out, const char* from, size_t n, size_t cap) {
  size_t k = n < cap - 1 ? n : cap - 1;  // a longer field is cut
  std::memcpy(out, from, k);
  out[k] = 0;
}

// X names compare without case ("Bold" from the server is "bold").
std::string lowercase(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Each code function maps a lowercased field to one letter, and "*" to '*'. Here only "bold" gives
// 'b': medium, demibold and every other weight give 'n'. Slant "i" and "o" both count as italic,
// an unknown setwidth becomes 'o', and any spacing other than m or c counts as proportional.
uint32_t weight_code(const std::string& f) {
  if (f == "*") return '*';
  return f == "bold" ? 'b' : 'n';
}
uint32_t slant_code(const std::string& f) {
  if (f == "*") return '*';
  return f == "i" || f == "o" ? 'i' : 'n';
}
uint32_t setwidth_code(const std::string& f) {
  if (f == "*") return '*';
  if (f == "normal") return 'n';
  if (f == "semicondensed") return 's';
  if (f == "narrow") return 'r';
  if (f == "doublewidth") return 'd';
  return 'o';
}
uint32_t spacing_code(const std::string& f) {
  if (f == "*") return '*';
  if (f == "m") return 'm';
  if (f == "c") return 'c';
  return 'p';
}

// An unsigned number, or "*" (-1); false for anything else or an overflow.
bool number_field(const std::string& f, int32_t* out) {
  if (f == "*") {
    *out = -1;
    return true;
  }
  if (f.empty()) return false;
  int64_t v = 0;
  for (char c : f) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > INT32_MAX) return false;
  }
  *out = static_cast<int32_t>(v);
  return true;
}

// Binary search over by_name, which insert_name keeps sorted by std::string order; null unless a
// key matches exactly.
XfFont* find_name(XfSystem& xs, const char* name) {
  auto& v = C(xs).by_name;
  auto it = std::lower_bound(v.begin(), v.end(), name,
                             [](const std::pair<std::string, XfFont*>& e, const char* n) { return e.first < n; });
  return it != v.end() && it->first == name ? it->second : nullptr;
}

// Inserts at the lower bound without checking for the key, so order holds; xfOpenFont only inserts
// names that find_name has just missed.
void insert_name(XfSystem& xs, const char* name, XfFont* f) {
  auto& v = C(xs).by_name;
  auto it = std::lower_bound(v.begin(), v.end(), name,
                             [](const std::pair<std::string, XfFont*>& e, const char* n) { return e.first < n; });
  v.insert(it, {name, f});
}

// The name the server resolved the font to (its FONT property), or "".
std::string resolved_name(Display* d, XFontStruct* fs) {
  unsigned long atom = 0;
  // No FONT property, or an atom of 0, gives "".
  if (!XGetFontProperty(fs, XA_FONT, &atom) || !atom) return {};
  char* s = XGetAtomName(d, static_cast<Atom>(atom));
  std::string r = s ? s : "";
  if (s) XFree(s);
  return r;
}

std::string atom_property(Display* d, XFontStruct* fs, const char* prop) {
  // The atom is looked up with only_if_exists, so no atom is created; a missing atom, a missing
  // property or a zero value gives "".
  Atom a = XInternAtom(d, prop, True);
  unsigned long v = 0;
  if (!a || !XGetFontProperty(fs, a, &v) || !v) return {};
  char* s = XGetAtomName(d, static_cast<Atom>(v));
  std::string r = s ? s : "";
  if (s) XFree(s);
  return r;
}

// Fills the fields the asked name left open from what the server says. The
// weight is taken from the weight name (of the resolved XLFD, or the
// WEIGHT_NAME property): the numeric WEIGHT property is the same for medium
// and bold bitmap fonts.
void complete_fields(XfSystem& xs, Display* d, XfFont* f, const std::string& resolved) {
  XFontStruct* fs = f->fs;
  // Weight 0 means the name's parse never reached the weight field, for example "fixed", which
  // leaves the zeroed record. If neither source below answers, the weight stays as it was.
  if (f->weight == '*' || f->weight == 0) {
    XfFont r{};
    // r is scratch; requiring a return of 0 means only a fully parsed resolved name is trusted,
    // not one that failed part way.
    if (!resolved.empty() && xfParseXlfd(xs, resolved.c_str(), &r) == 0 && r.weight != '*') {
      f->weight = r.weight;
    } else {
      std::string wn = atom_property(d, fs, "WEIGHT_NAME");
      if (!wn.empty()) {
        for (auto& c : wn) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        f->weight = wn == "bold" ? 'b' : 'n';
      }
    }
  }
  // Differing minimum and maximum widths mean proportional; equal widths mean monospaced.
  if (f->spacing == '*' || f->spacing == 0) f->spacing = fs->min_bounds.width != fs->max_bounds.width ? 'p' : 'm';
  if (f->avg_width == 0) f->avg_width = xfAverageCharWidth(fs) * 10;  // tenths, as in a name
}

}  // namespace

// The twelve dash-ended fields after the leading dash go into fields[0..11], and p keeps the rest,
// "registry-encoding". Field 5 (add style) is skipped. For
// "-adobe-courier-bold-r-normal--12-120-75-75-m-70-iso8859-1", fields[6] is 12, fields[7] is 120,
// fields[11] is 70 and p is "iso8859-1".
int xfParseXlfd(XfSystem& xs, const char* name, XfFont* font) {
  if (!name || name[0] != '-') return -1;
  std::string fields[12];
  const char* p = name + 1;
  for (int i = 0; i < 12; ++i) {
    const char* dash = std::strchr(p, '-');
    if (!dash) return -1;  // fewer than fourteen fields
    fields[i].assign(p, static_cast<size_t>(dash - p));
    p = dash + 1;
  }
  copy_field(font->foundry, fields[0].data(), fields[0].size(), kFontFieldCap);
  copy_field(font->family, fields[1].data(), fields[1].size(), kFontFieldCap);
  font->weight = weight_code(lowercase(fields[2]));
  font->slant = slant_code(lowercase(fields[3]));
  font->setwidth = setwidth_code(lowercase(fields[4]));
  int32_t px = 0, pt = 0, rx = 0, ry = 0, avg = 0;
  if (!number_field(fields[6], &px) || !number_field(fields[7], &pt)) return -1;
  font->pixel_size = px;
  font->point_size = pt;
  int32_t sx = 75, sy = 75;
  // The screen's resolution stands in for a "*" resolution field.
  xfFontResolution(xs, &sx, &sy);
  if (!number_field(fields[8], &rx) || !number_field(fields[9], &ry)) return -1;
  font->res_x = rx < 0 ? sx : rx;
  font->res_y = ry < 0 ? sy : ry;
  font->spacing = spacing_code(lowercase(fields[10]));
  if (!number_field(fields[11], &avg)) return -1;
  font->avg_width = avg;
  // The tail must hold the dash between registry and encoding; the charset keeps both parts with
  // that dash.
  if (std::strchr(p, '-') == nullptr) return -1;  // registry and encoding
  copy_field(font->charset, p, std::strlen(p), kFontFieldCap);
  // Decided before the clamping below, so "*" fields (-1) do not count as 0: only explicit zeros
  // in pixel, point and average width mark a scalable font.
  font->scalable = px == 0 && pt == 0 && avg == 0;
  if (font->pixel_size < 0) font->pixel_size = 0;
  if (font->point_size < 0) font->point_size = 0;
  if (font->avg_width < 0) font->avg_width = 0;
  return 0;
}

// Rounds to the nearest dpi and snaps near-standard values. For 1024 px over 270 mm, 25.4 * 1024 /
// 270 = 96.33, plus 0.5 truncates to 96, which snaps to 100.
void xf_resolution_of(int width_px, int width_mm, int height_px, int height_mm, int32_t* x, int32_t* y) {
  auto one = [](int px, int mm) -> int32_t {
    if (mm <= 0) return 75;  // a server that reports no size
    // To the nearest: a server keeps whole millimetres, so 120 dpi over
    // 1280 pixels comes back as 271 mm, a little under 120.
    auto r = static_cast<int32_t>(25.4 * px / mm + 0.5);
    if (r >= 71 && r <= 79) return 75;
    if (r >= 96 && r <= 104) return 100;
    return r > 0 ? r : 75;
  };
  *x = one(width_px, width_mm);
  *y = one(height_px, height_mm);
}

// Cached only once a display exists. Without one, resolution_known stays false, so a later call
// after connecting computes it.
void xfFontResolution(XfSystem& xs, int32_t* x, int32_t* y) {
  XfFontCache& c = C(xs);
  if (!c.resolution_known) {
    const XfConnection& k = xs.conn;
    if (k.display) {
      xf_resolution_of(k.width, k.width_mm, k.height, k.height_mm, &c.res_x, &c.res_y);
      c.resolution_known = true;
    }
  }
  *x = c.res_x;
  *y = c.res_y;
}

std::string xfMakeFontPattern(XfSystem& xs, const char* face, uint32_t flags, int32_t size, int32_t pixel_height,
                              int32_t pixel_width, int32_t res_x, int32_t res_y, bool any_weight, bool any_slant,
                              bool any_resolution, const char* charset) {
  // Only 0,0 asks for the screen's resolution; a single zero passes into the pattern as it is.
  if (res_x == 0 && res_y == 0) xfFontResolution(xs, &res_x, &res_y);
  if (size > 1000) size = 1000;
  std::string point = size > 0 ? std::to_string(size) : "*";
  // The pixel field is used only when no point size is given, so the two never constrain together.
  std::string pixel = size <= 0 && pixel_height > 0 ? std::to_string(pixel_height) : "*";
  std::string ff = xfFaceToFoundryFamily(xs, xfMapFaceName(xs, face ? face : "").c_str());
  const char* weight = any_weight ? "*" : (flags & 8 ? "bold" : "medium");
  const char* slant = any_slant ? "*" : (flags & 16 ? "o" : "r");
  // The average-width field counts tenths of a pixel: a cell 10 pixels wide
  // asks for 100, never for glyphs one pixel wide.
  std::string avg = size > 0 || pixel_width <= 0 ? "*" : std::to_string(static_cast<int64_t>(pixel_width) * 10);
  std::string cs = charset && *charset ? charset : "*-*";
  // With size 120, flags 8, res 75,75 and the default charset, the result is
  // "-FF-bold-r-*-*-*-120-75-75-*-*-iso8859-1", where FF is the foundry and family taken from the
  // face.
  std::string p = "-" + ff + "-" + weight + "-" + slant + "-*-*-" + pixel + "-" + point;
  if (any_resolution) {
    p += "-*-*-*-" + avg + "-" + cs;
  } else {
    p += "-" + std::to_string(res_x) + "-" + std::to_string(res_y) + "-*-" + avg + "-" + cs;
  }
  return p;
}

// Steps: cache lookup by the asked name, alias stripping, length check, server load, a
// shared-record check by resolved name, allocation, metrics, parse and completion. The record and
// its names go into the cache last.
XfFont* xfOpenFont(XfSystem& xs, const char* name, XfFont** out) {
  if (out) *out = nullptr;
  if (!name) return nullptr;
  if (XfFont* hit = find_name(xs, name)) {
    if (out) *out = hit;
    return hit;
  }
  Display* d = xs.conn.display;
  if (!d) return nullptr;
  std::string xname = name;
  // "-alias-fixed-x" and "-alias-fixed" both load "fixed"; "-alias--" yields an empty name, which
  // is refused below.
  if (std::strncmp(name, "-alias-", 7) == 0) {
    const char* a = name + 7;
    const char* e = std::strchr(a, '-');
    xname.assign(a, e ? static_cast<size_t>(e - a) : std::strlen(a));
  }
  if (xname.empty() || xname.size() >= kFontNameCap) return nullptr;
  XFontStruct* fs = XLoadQueryFont(d, xname.c_str());
  if (!fs) return nullptr;
  std::string resolved = resolved_name(d, fs);
  if (!resolved.empty()) {
    // The freshly loaded font is dropped, and the asked name becomes another key of the existing
    // record, so the next open of it hits the cache.
    if (XfFont* same = find_name(xs, resolved.c_str())) {  // the same server font under another name
      XFreeFont(d, fs);
      insert_name(xs, name, same);
      if (out) *out = same;
      return same;
    }
  }
  auto* f = static_cast<XfFont*>(mem_alloc(sizeof(XfFont)));
  if (!f) {
    XFreeFont(d, fs);
    return nullptr;
  }
  *f = XfFont{};
  f->fs = fs;
  f->fid = fs->fid;
  int dir = 0, asc = 0, desc = 0;
  XCharStruct cs{};
  // Ascent and descent are measured on "T", not taken from the font's overall bounds.
  XTextExtents(fs, "T", 1, &dir, &asc, &desc, &cs);
  f->ascent = asc;
  f->descent = desc;
  copy_field(f->name, name, std::strlen(name), kFontNameCap);
  // The result is ignored: a name that is not an XLFD leaves fields zero, and complete_fields then
  // fills weight, spacing and average width from the server.
  xfParseXlfd(xs, name, f);
  complete_fields(xs, d, f, resolved);
  C(xs).records.push_back(f);
  insert_name(xs, name, f);
  // The resolved name is also keyed, so opening it directly or through another alias finds this
  // record.
  if (!resolved.empty() && resolved != name) insert_name(xs, resolved.c_str(), f);
  if (out) *out = f;
  return f;
}

int32_t xf_font_record_count(XfSystem& xs) { return static_cast<int32_t>(C(xs).records.size()); }
int32_t xf_font_name_count(XfSystem& xs) { return static_cast<int32_t>(C(xs).by_name.size()); }

std::string xfFontFoundryFamily(const XfFont* font) {
  // Room for two capped fields, the dash and the NUL, so snprintf never cuts.
  char buf[kFontFieldCap * 2 + 2];
  std::snprintf(buf, sizeof buf, "%s-%s", font->foundry, font->family);
  return buf;
}

// Weight 'b' with slant 'i' gives 3.
int xfFontStyle(const XfFont* font) { return (font->weight == 'b' ? 1 : 0) | (font->slant == 'i' ? 2 : 0); }

// per_char is indexed from the first column.
void xfCharWidths(const XFontStruct* fs, int32_t widths[256]) {
  int first = static_cast<int>(fs->min_char_or_byte2), last = static_cast<int>(fs->max_char_or_byte2);
  for (int c = 0; c < 256; ++c) {
    if (c < first || c > last) {
      widths[c] = 0;
    } else if (fs->per_char) {
      widths[c] = fs->per_char[c - first].width;
    } else {
      widths[c] = fs->max_bounds.width;
    }
  }
}

// Scans every cell of the rows-by-columns table and skips zero widths (absent glyphs). The
// rounding is half up: a sum of 15 over 2 gives q 7 and r 1, and since 2 >= 2 the result is 8.
int32_t xfAverageCharWidth(const XFontStruct* fs) {
  if (!fs->per_char) return fs->max_bounds.width;
  int64_t sum = 0, n = 0;
  unsigned cols = fs->max_char_or_byte2 - fs->min_char_or_byte2 + 1;
  unsigned rows = fs->max_byte1 - fs->min_byte1 + 1;
  uint64_t total = static_cast<uint64_t>(cols) * rows;
  for (uint64_t i = 0; i < total; ++i) {
    int w = fs->per_char[i].width;
    if (w) {
      sum += w;
      ++n;
    }
  }
  if (!n) return fs->max_bounds.width;
  int64_t q = sum / n, r = sum % n;
  return static_cast<int32_t>(r * 2 >= n ? q + 1 : q);
}

bool xf_font_is_two_byte(const XFontStruct* fs) { return fs->min_byte1 != 0 || fs->max_byte1 != 0; }

void xfSetFixedFace(XfSystem& xs, const char* face, int32_t size) {
  // The face is cut to 255 characters; null stores "".
  C(xs).fixed_face.assign(face ? face : "", 0, 255);
  C(xs).fixed_size = size;
}
void xfSetPropFace(XfSystem& xs, const char* face, int32_t size) {
  C(xs).prop_face.assign(face ? face : "", 0, 255);
  C(xs).prop_size = size;
}
const char* xfFixedFace(XfSystem& xs) { return C(xs).fixed_face.c_str(); }
const char* xfPropFace(XfSystem& xs) { return C(xs).prop_face.c_str(); }
int32_t xfFixedFaceSize(XfSystem& xs) { return C(xs).fixed_size; }
int32_t xfPropFaceSize(XfSystem& xs) { return C(xs).prop_size; }

// Only records are walked, so a record reachable by several names is freed once; by_name owns
// nothing. Without a display, the records are still freed.
void xfFreeFonts(XfSystem& xs) {
  Display* d = xs.conn.display;
  for (XfFont* f : C(xs).records) {
    if (d && f->fs) XFreeFont(d, f->fs);
    mem_free(f);
  }
  C(xs).records.clear();
  C(xs).by_name.clear();
}
