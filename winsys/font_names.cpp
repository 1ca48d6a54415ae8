/*
 * Collects, once per XfSystem, the names font selection works from: the server's font list, a
 * sorted table of unique {foundry, family} pairs parsed from it, and a sorted alias table read
 * from the fonts.alias file of each absolute font-path directory and of any extra directories.
 * Each collection is built lazily on first use and guarded by its own flag (listed,
 * foundries_built, aliases_read), so later calls reuse it. Server names parse as XLFD or else
 * count as aliases. xfListFonts turns them into dialog entries and keeps a copy that xfFontCount
 * reports.
 */
#include "winsys/font_names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/regular_file.h"
#include "winsys/gfx.h"
#include "winsys/xfsys.h"

namespace {

XfFontNames& N(XfSystem& xs) { return xg(xs).names; }

std::string lower(const char* s) {
  std::string r = s ? s : "";
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The longest line one read takes; a longer line is read as several.
constexpr size_t kAliasLine = 1023;
// A font directory's alias list is some hundred lines; a file far larger is
// none, and a FIFO or device under the name is never opened.
constexpr int64_t kAliasFileMax = 4 << 20;

// Takes the text before the first blank as the alias and everything from the first '-' after it as
// the target. For 'fixed  "-misc-fixed-medium-r-normal--13-*"\n' the alias is 'fixed', and the
// target loses its newline and its closing quote, cut at the last '"'. The opening quote lies
// before the dash and is never taken. A line starting with a blank gives blank 0 and is dropped,
// so the leading skip serves only the comment test.
void parse_alias_line(XfSystem& xs, const std::string& line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i < line.size() && line[i] == '!') return;  // a comment
  size_t blank = line.find_first_of(" \t");
  if (blank == std::string::npos || blank == 0) return;
  std::string alias = line.substr(0, blank);
  if (alias.find('-') != std::string::npos) return;
  size_t dash = line.find('-', blank);
  if (dash == std::string::npos) return;
  std::string target = line.substr(dash);
  while (!target.empty() && (target.back() == '\n' || target.back() == '\r')) target.pop_back();
  size_t quote = target.rfind('"');
  if (quote != std::string::npos) target.resize(quote);
  // The table stays sorted by alias in plain, case-sensitive byte order so lookups can
  // binary-search it.
  auto& v = N(xs).aliases;
  auto it =
      std::lower_bound(v.begin(), v.end(), alias,
                       [](const std::pair<std::string, std::string>& e, const std::string& a) { return e.first < a; });
  if (it != v.end() && it->first == alias) return;  // the first definition wins
  v.insert(it, {alias, target});
}

// Cuts a ':unscaled'-style suffix and ensures a trailing '/', so '/fonts/75dpi:unscaled' reads
// '/fonts/75dpi/fonts.alias'. A nonzero result from regular_file_read skips the directory.
void read_alias_dir(XfSystem& xs, std::string dir) {
  if (dir.empty() || dir[0] != '/') return;  // "built-ins", "catalogue:..." and the like
  size_t colon = dir.find(':');
  if (colon != std::string::npos) dir.resize(colon);  // ".../75dpi/:unscaled"
  if (dir.back() != '/') dir += '/';
  std::string text;
  if (regular_file_read((dir + "fonts.alias").c_str(), kAliasFileMax, &text) != 0) return;
  xf_parse_font_aliases(xs, text.data(), text.size());
}

// Picks a point size in tenths from the first run of digits: 'olglyph-10' gives 100, and a 'WxH'
// form takes the height, so '8x13' gives 130. No digits, or a chosen number above 96, gives 120. A
// height above 96 falls back to the width. Accumulation stops at 100000, so a long run cannot
// overflow.
int32_t synthetic_size(const char* name) {
  const char* p = name;
  while (*p && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
  if (!*p) return 120;
  long n = 0;
  while (std::isdigit(static_cast<unsigned char>(*p)) && n < 100000) n = n * 10 + (*p++ - '0');
  if (*p == 'x' && std::isdigit(static_cast<unsigned char>(p[1]))) {
    long m = 0;
    ++p;
    while (std::isdigit(static_cast<unsigned char>(*p)) && m < 100000) m = m * 10 + (*p++ - '0');
    if (m <= 96) return static_cast<int32_t>(m * 10);
  }
  if (n <= 96) return static_cast<int32_t>(n * 10);
  return 120;
}

void copy_to(char* out, size_t cap, const std::string& s) {
  size_t k = std::min(s.size(), cap - 1);
  std::memcpy(out, s.data(), k);
  out[k] = 0;
}

// The record is reset before each attempt so fields written by a failed XLFD parse do not leak
// into the alias record.
bool parse_any(XfSystem& xs, const char* name, XfFont* f) {
  *f = XfFont{};
  if (xfParseXlfd(xs, name, f) == 0) return true;
  *f = XfFont{};
  return xfAliasRecord(xs, name, f) == 0;
}

}  // namespace

// The flag is set before the scan, so even an empty server list is never scanned again. Each name
// that parses as XLFD adds its pair by sorted insertion, skipping duplicates.
void xfFontMapperInit(XfSystem& xs) {
  XfFontNames& n = N(xs);
  if (n.foundries_built) return;
  n.foundries_built = true;
  XfFontCache& fonts = xg(xs).fonts;
  fonts.fixed_face = "adobe-courier";
  fonts.prop_face = "adobe-helvetica";
  fonts.fixed_size = fonts.prop_size = 120;
  for (const std::string& name : xfServerFontNames(xs)) {
    XfFont f{};
    if (xfParseXlfd(xs, name.c_str(), &f) != 0) continue;
    std::pair<std::string, std::string> pair{f.foundry, f.family};
    auto it = std::lower_bound(n.foundries.begin(), n.foundries.end(), pair);
    if (it == n.foundries.end() || *it != pair) n.foundries.insert(it, pair);
  }
}

// Without a display the empty list comes back and listed stays false, so a later call with a
// connection still asks the server. The names are copied before XFreeFontNames releases Xlib's
// array.
const std::vector<std::string>& xfServerFontNames(XfSystem& xs) {
  XfFontNames& n = N(xs);
  if (n.listed) return n.server;
  Display* d = xs.conn.display;
  if (!d) return n.server;
  n.listed = true;
  int count = 0;
  char** names = XListFonts(d, "*", 65535, &count);  // the request's count is 16 bits
  for (int i = 0; i < count; ++i) n.server.emplace_back(names[i]);
  if (names) XFreeFontNames(names);
  return n.server;
}

// Compares in lower case, so 'Courier' maps to the fixed face. An unmapped face comes back
// lower-cased.
std::string xfMapFaceName(XfSystem& xs, const char* face) {
  std::string f = lower(face);
  static constexpr const char* kFixed[] = {"oem fixed font", "system fixed font", "fixed-oem", "ansi fixed font",
                                           "fixed-ansi",     "system vio",        "courier"};
  for (const char* k : kFixed)
    if (f == k) return xfFixedFace(xs);
  if (f == "system" || f == "ms sans serif") return xfPropFace(xs);
  return f;
}

// Pairs sort by foundry first, so of several foundries for one family the alphabetically first is
// returned.
const char* xfFoundryOfFamily(XfSystem& xs, const char* family) {
  for (const auto& p : N(xs).foundries)
    if (p.second == family) return p.first.c_str();
  return nullptr;
}

std::string xfFaceToFoundryFamily(XfSystem& xs, const char* face) {
  if (std::strchr(face, '-')) return face;
  if (const char* foundry = xfFoundryOfFamily(xs, face)) return std::string(foundry) + "-" + face;
  return std::string("*-") + face;
}

// Splits at '\n' but takes at most kAliasLine bytes per piece: a 2500-byte line is parsed as
// pieces of 1023, 1023 and 454 bytes. The newline itself is consumed.
void xf_parse_font_aliases(XfSystem& xs, const char* text, size_t length) {
  size_t i = 0;
  while (i < length) {
    size_t end = i;
    while (end < length && text[end] != '\n' && end - i < kAliasLine) ++end;
    parse_alias_line(xs, std::string(text + i, end - i));
    i = end < length && text[end] == '\n' ? end + 1 : end;
  }
}

// Only directories added before the first xfReadFontAliases are read, since that reading happens
// once.
void xf_add_alias_dir(XfSystem& xs, const char* dir) { N(xs).extra_alias_dirs.emplace_back(dir); }

// The flag is set even without a display, so the server path is never read later. Font-path
// directories come first, in server order. Because the first definition wins, an alias in an
// earlier directory hides later ones.
void xfReadFontAliases(XfSystem& xs) {
  XfFontNames& n = N(xs);
  if (n.aliases_read) return;
  n.aliases_read = true;
  if (Display* d = xs.conn.display) {
    int count = 0;
    char** path = XGetFontPath(d, &count);
    for (int i = 0; i < count; ++i) read_alias_dir(xs, path[i]);
    if (path) XFreeFontPath(path);
  }
  for (const auto& dir : n.extra_alias_dirs) read_alias_dir(xs, dir);
}

const char* xfAliasLookup(XfSystem& xs, const char* alias) {
  xfReadFontAliases(xs);
  auto& v = N(xs).aliases;
  std::string a = alias;
  auto it =
      std::lower_bound(v.begin(), v.end(), a,
                       [](const std::pair<std::string, std::string>& e, const std::string& k) { return e.first < k; });
  return it != v.end() && it->first == a ? it->second.c_str() : nullptr;
}

// A found alias yields its target's fields, and a target that is not valid XLFD gives -1. Any
// other name gets a bold courier record at 12 pixels with its point size from synthetic_size. In
// both cases foundry becomes 'alias' and family the name itself.
int xfAliasRecord(XfSystem& xs, const char* name, XfFont* font) {
  xfReadFontAliases(xs);
  if (const char* target = xfAliasLookup(xs, name)) {
    if (xfParseXlfd(xs, target, font) != 0) return -1;
  } else {
    // Names the server lists beside XLFD ones ("olglyph-10") count as
    // aliases too; only a name that looks like an XLFD and is none is refused.
    if (name[0] == '-' || !name[0]) return -1;
    char buf[128];
    std::snprintf(buf, sizeof buf, "-adobe-courier-bold-r-normal--12-%d-75-75-m-70-iso8859-1",
                  static_cast<int>(synthetic_size(name)));
    xfParseXlfd(xs, buf, font);
  }
  copy_to(font->foundry, sizeof font->foundry, "alias");
  copy_to(font->family, sizeof font->family, name);
  return 0;
}

// Fills one entry per parseable, non-scalable server name until max is reached. Missing sizes come
// from each other: pixel 13 with point 0 gives point 130 and average width 86 (130 * 2 / 3). The
// pixel height is recomputed from point size and vertical resolution: 120 tenths at 75 dpi gives
// 120 * 75 / 720 = 12. The 64-bit product avoids overflow.
int xfListFonts(XfSystem& xs, std::vector<XfFontListEntry>* entries, int32_t max, int32_t* count) {
  const auto& names = xfServerFontNames(xs);
  entries->clear();
  *count = 0;
  if (names.empty()) return -1;
  int32_t sx = 75, sy = 75;
  xfFontResolution(xs, &sx, &sy);
  for (const std::string& name : names) {
    if (static_cast<int32_t>(entries->size()) >= max) break;
    XfFont f{};
    if (!parse_any(xs, name.c_str(), &f) || f.scalable) continue;
    int32_t pixel = f.pixel_size, point = f.point_size, avg = f.avg_width;
    if (!pixel) pixel = point / 10;
    if (!point) point = pixel * 10;
    if (!avg) avg = point * 2 / 3;
    XfFontListEntry e{};
    copy_to(e.face, sizeof e.face, f.family);
    copy_to(e.foundry_family, sizeof e.foundry_family, std::string(f.foundry) + "-" + f.family);
    e.avg_width = avg;
    int32_t ry = f.res_y ? f.res_y : sy;
    e.pixel_height = static_cast<int32_t>(static_cast<int64_t>(point) * ry / 720);
    e.weight_class = f.weight == 'b' ? 7 : 5;
    e.width_class = f.setwidth == 's' ? 4 : 5;
    e.res_x = static_cast<uint16_t>(f.res_x ? f.res_x : sx);
    e.res_y = static_cast<uint16_t>(ry);
    e.charset = 32;
    e.point_size = static_cast<uint16_t>(point);
    e.monospaced = f.spacing == 'm';
    e.scalable = 0;
    entries->push_back(e);
  }
  *count = static_cast<int32_t>(entries->size());
  // The list is kept even when max cut it short.
  XfFontNames& n = N(xs);
  n.list = *entries;
  n.list_done = true;
  return 0;
}

// A failed list leaves list_done false and the count 0.
int32_t xfFontCount(XfSystem& xs, char all) {
  if (all == 'a') return static_cast<int32_t>(xfServerFontNames(xs).size());
  XfFontNames& n = N(xs);
  if (!n.list_done) {
    std::vector<XfFontListEntry> v;
    int32_t c = 0;
    xfListFonts(xs, &v, INT32_MAX, &c);
  }
  return static_cast<int32_t>(n.list.size());
}

namespace {

// Walks the server fonts of one foundry-family.
template <typename Fn>
void each_of_family(XfSystem& xs, const char* foundry_family, Fn fn) {
  for (const std::string& name : xfServerFontNames(xs)) {
    XfFont f{};
    if (xfParseXlfd(xs, name.c_str(), &f) != 0) continue;
    if (std::string(f.foundry) + "-" + f.family == foundry_family) fn(f);
  }
}

}  // namespace

int xfFamilyIsScalable(XfSystem& xs, const char* foundry_family) {
  int r = 0;
  each_of_family(xs, foundry_family, [&](const XfFont& f) { r |= f.scalable ? 1 : 0; });
  return r;
}

// Bits are OR'ed over every font, so one monospaced size marks the whole family monospaced.
int xfFamilyFlags(XfSystem& xs, const char* foundry_family) {
  int r = 0;
  each_of_family(xs, foundry_family, [&](const XfFont& f) {
    if (f.spacing == 'm') r |= 1;
    if (f.scalable) r |= 2;
  });
  return r;
}
