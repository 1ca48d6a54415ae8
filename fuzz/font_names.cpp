// Fuzz target: font names as the X server and its font directories give
// them: a fonts.alias text (the part before the first NUL) and the server's
// list of XLFD names (the lines after it), parsed, looked up and matched
// to foundries as the font mapper does at start-up.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "winsys/font_names.h"
#include "winsys/gfx.h"
#include "winsys/winsys_state.h"
#include "winsys/xfont.h"

namespace {

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty() && out.size() < 2000) {
    const size_t end = std::min(text.find('\n'), text.size());
    out.emplace_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return out;
}

void check_font(const XfFont& f) {
  if (strnlen(f.foundry, kFontFieldCap) == kFontFieldCap || strnlen(f.family, kFontFieldCap) == kFontFieldCap ||
      strnlen(f.charset, kFontFieldCap) == kFontFieldCap)
    std::abort();  // every field stays terminated
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t nul = all.find('\0');
  const std::string_view alias_text = all.substr(0, nul);
  const std::string_view server_text = nul == std::string_view::npos ? std::string_view() : all.substr(nul + 1);

  XfSystem& xs = xf();  // the fuzzer's one record, kept across inputs
  XfFontNames& n = xg(xs).names;
  n.aliases.clear();
  n.aliases_read = true;  // only this text: no directories
  // In a block of exactly its length, so a read past the end shows.
  std::vector<char> block(alias_text.begin(), alias_text.end());
  xf_parse_font_aliases(xs, block.data(), block.size());
  if (!std::is_sorted(n.aliases.begin(), n.aliases.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; }))
    std::abort();
  for (const auto& [alias, xlfd] : n.aliases) {
    const char* found = xfAliasLookup(xs, alias.c_str());
    if (!found) std::abort();
    XfFont f{};
    xfParseXlfd(xs, found, &f);
    check_font(f);
    XfFont g{};
    xfAliasRecord(xs, alias.c_str(), &g);
    check_font(g);
  }

  n.server = lines_of(server_text);
  n.listed = true;
  n.foundries.clear();
  n.foundries_built = false;
  xfFontMapperInit(xs);
  for (const std::string& name : n.server) {
    XfFont f{};
    if (xfParseXlfd(xs, name.c_str(), &f) == 0) {
      check_font(f);
      const char* foundry = xfFoundryOfFamily(xs, f.family);
      if (!foundry) std::abort();  // every parsed family was recorded
    }
    xfFaceToFoundryFamily(xs, name.c_str());
  }
  return 0;
}
