// Fonts on a private Xvfb with Debian's core fonts: opening by face and
// size through the pattern chain, the cache by name, aliases from a
// fonts.alias directory added with `xset fp+`, the font list against
// `xlsfonts`, and the metrics the display measures with.
#include <unistd.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/temp_dir.h"
#include "tests/winsys/gfx_fixture.h"
#include "winsys/draw.h"
#include "winsys/font_names.h"
#include "winsys/fonts.h"
#include "winsys/menu.h"
#include "winsys/present_x.h"
#include "winsys/winsys_state.h"
#include "winsys/xfont.h"

namespace {

using gfxtest::XDraw;
using namespace std::chrono_literals;

// Reads the font's FONT property, an atom naming the full XLFD the server matched, and turns it
// into a string. Returns empty for a null record or a font without the property. The atom name is
// copied before XFree releases it.
std::string resolved(Display* d, const XfFont* f) {
  unsigned long atom = 0;
  if (!f || !XGetFontProperty(f->fs, XA_FONT, &atom)) return {};
  char* s = XGetAtomName(d, atom);
  std::string r = s ? s : "";
  XFree(s);
  return r;
}

// The XLFD's 13th dash opens the charset registry and encoding. For
// "-Adobe-Courier-Medium-R-Normal--12-120-75-75-M-70-ISO8859-1" the 13th dash comes before
// ISO8859, so the result is "ISO8859-1". A name with fewer than 13 dashes gives an empty string.
std::string charset_of(const std::string& xlfd) {
  size_t dashes = 0;
  for (size_t i = 0; i < xlfd.size(); ++i)
    if (xlfd[i] == '-' && ++dashes == 13) return xlfd.substr(i + 1);
  return {};
}

// Uses XDraw's private Xvfb, attached system state and default fonts as they are.
class Fonts : public XDraw {};

TEST_F(Fonts, AFaceAndSizeOpenThroughThePatternsAndAreCachedByName) {
  FontRequest r{};
  FontAttrs a{};
  // A size of 120 is the same figure as the point-size field of the resolved name checked below.
  WinMakeFontRequest(&r, "adobe-courier", 120, 400, 0);
  ASSERT_EQ(WinCreateFont(sys(), &a, &r), 1);
  ASSERT_NE(a.font, nullptr);
  EXPECT_STREQ(a.face, "adobe-courier");
  EXPECT_EQ(a.length, 280);
  EXPECT_EQ(resolved(d, a.font), "-Adobe-Courier-Medium-R-Normal--12-120-75-75-M-70-ISO8859-1");
  EXPECT_EQ(a.font->spacing, 'm');
  EXPECT_EQ(a.font->weight, 'n');
  // Taken after the first open, so the second request can be shown to add no record.
  int32_t records = xf_font_record_count(sys());

  FontAttrs again{};
  WinCreateFont(sys(), &again, &r);
  EXPECT_EQ(again.font, a.font) << "the second request is a cache hit";
  EXPECT_EQ(xf_font_record_count(sys()), records);

  // Weight 700 with style 2 must report both bold and italic. Courier's slanted face is oblique,
  // so the name is matched on "-Bold-O-" while the record still says 'i'.
  WinMakeFontRequest(&r, "Courier", 100, 700, 2);
  FontAttrs bold{};
  WinCreateFont(sys(), &bold, &r);
  EXPECT_EQ(bold.selection, kSelBold | kSelItalic);
  EXPECT_EQ(bold.font->weight, 'b');
  EXPECT_EQ(bold.font->slant, 'i');
  EXPECT_NE(resolved(d, bold.font).find("-Adobe-Courier-Bold-O-"), std::string::npos) << resolved(d, bold.font);
}

TEST_F(Fonts, AMissingFaceFallsBackToALatinOneFontNeverATwoByteOne) {
  FontRequest r{};
  FontAttrs a{};
  WinMakeFontRequest(&r, "nosuchface", 120, 400, 0);
  WinCreateFont(sys(), &a, &r);
  ASSERT_NE(a.font, nullptr);
  // An unknown face is answered by the fallback, which reports this face name rather than the one
  // asked for.
  EXPECT_STREQ(a.face, "secondTryFont");
  std::string cs = charset_of(resolved(d, a.font));
  EXPECT_TRUE(cs == "ISO8859-1" || cs == "ISO10646-1") << resolved(d, a.font);
  // min_byte1 of 0 means the font's character rows start at row 0, where ASCII lies.
  EXPECT_EQ(a.font->fs->min_byte1, 0u);

  // Every start-up fallback pattern that opens gives a font that draws
  // ASCII from row 0.
  for (const std::string& p : xf_defaults(sys()).fallback) {
    // Fallback patterns that do not open on this server are skipped rather than failed.
    XfFont* f = xfOpenFont(sys(), p.c_str());
    if (!f) continue;
    EXPECT_EQ(f->fs->min_byte1, 0u) << p;
    // "fixed" is spared the single-row check, since ISO10646-1 is an accepted charset and such a
    // font may span several rows.
    if (p != "fixed") {
      EXPECT_EQ(f->fs->max_byte1, 0u) << p << " -> " << resolved(d, f);
    }
  }
}

TEST_F(Fonts, NamesTheServerResolvesAlikeShareOneRecord) {
  // "fixed" is an alias. Opening the name the server resolves it to must return the same record,
  // because records are shared by resolved name and not by the name asked for.
  XfFont* fixed = xfOpenFont(sys(), "fixed");
  ASSERT_NE(fixed, nullptr);
  std::string name = resolved(d, fixed);
  ASSERT_FALSE(name.empty());
  int32_t records = xf_font_record_count(sys());
  XfFont* same = xfOpenFont(sys(), name.c_str());
  EXPECT_EQ(same, fixed);
  EXPECT_EQ(xf_font_record_count(sys()), records);
  // A failed open must return null, add no cache record and leave the error count kept by the
  // fixture's handler at zero.
  EXPECT_EQ(xfOpenFont(sys(), "no-such-font-at-all"), nullptr);
  EXPECT_EQ(xf_font_record_count(sys()), records) << "a failed open leaves the cache as it was";
  EXPECT_EQ(xf_x_error_count(sys()), 0u) << "a missing font raises no X error";
}

TEST_F(Fonts, BoldIsReadFromTheWeightName) {
  // The numeric WEIGHT property of Debian's bitmap fonts is the same for
  // medium and bold: names that leave the weight open must still know.
  XfFont* bold = xfOpenFont(sys(), "9x15bold");
  // Both names are short aliases with no weight field of their own. The weight has to come from
  // the name they resolve to.
  XfFont* plain = xfOpenFont(sys(), "9x15");
  ASSERT_NE(bold, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(bold->weight, 'b');
  EXPECT_EQ(plain->weight, 'n');
  // Bit 0 of the style word is the bold bit.
  EXPECT_EQ(xfFontStyle(bold) & 1, 1);
  // The weight field is a wildcard, so the server may pick either weight. The record must agree
  // with whichever weight the resolved name shows.
  XfFont* pattern = xfOpenFont(sys(), "-adobe-helvetica-*-r-normal--12-120-75-75-p-*-iso8859-1");
  ASSERT_NE(pattern, nullptr);
  std::string name = resolved(d, pattern);
  EXPECT_EQ(pattern->weight, name.find("-Bold-") != std::string::npos ? 'b' : 'n') << name;
  EXPECT_EQ(pattern->spacing, 'p') << "the spacing of a proportional font";
}

TEST_F(Fonts, AnAliasDirectoryAddedWithXsetMapsItsAlias) {
  zvxtest::TempDir dir;
  {
    // Each temporary stream closes at the end of its statement, so both files are complete before
    // xset reads the directory. A fonts.dir listing 0 fonts still makes the directory a usable
    // path element.
    std::ofstream(dir.path() + "/fonts.dir") << "0\n";
    std::ofstream(dir.path() + "/fonts.alias")
        << "! a comment\nzvxtestalias -adobe-courier-bold-r-normal--12-120-75-75-m-70-iso8859-1\n";
  }
  // True only when the command spawned on the test's server exits normally with status 0 within 10
  // seconds.
  auto run = [&](std::vector<std::string> argv) {
    auto p = server->spawn(argv);
    auto status = p->wait_exit(10s);
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  };
  ASSERT_TRUE(run({"/usr/bin/xset", "fp+", dir.path()}));
  // The rehash makes the server read the new path's fonts.alias before the lookups below.
  ASSERT_TRUE(run({"/usr/bin/xset", "fp", "rehash"}));

  ASSERT_NE(xfAliasLookup(sys(), "zvxtestalias"), nullptr);
  EXPECT_STREQ(xfAliasLookup(sys(), "zvxtestalias"), "-adobe-courier-bold-r-normal--12-120-75-75-m-70-iso8859-1");
  EXPECT_NE(xfAliasLookup(sys(), "fixed"), nullptr) << "Debian's own fonts.alias, its '!' comments skipped";
  // "!!" begins like a comment line, so it never becomes an alias.
  EXPECT_EQ(xfAliasLookup(sys(), "!!"), nullptr);
  XfFont rec{};
  // 0 means success here. The record takes "alias" as its foundry and reads its weight from the
  // target name, which is bold.
  ASSERT_EQ(xfAliasRecord(sys(), "zvxtestalias", &rec), 0);
  EXPECT_EQ(rec.weight, 'b');
  EXPECT_STREQ(rec.foundry, "alias");
  // The pattern asks for medium, yet the font opened is the alias's bold target. A family under
  // the "alias" foundry opens the alias itself.
  XfFont* f = xfOpenFont(sys(), "-alias-zvxtestalias-medium-r-*-*-*-120-75-75-*-*-iso8859-1");
  ASSERT_NE(f, nullptr) << "an alias family opens the alias itself";
  EXPECT_EQ(resolved(d, f), "-Adobe-Courier-Bold-R-Normal--12-120-75-75-M-70-ISO8859-1");
  // The directory leaves the server's path before TempDir removes it.
  ASSERT_TRUE(run({"/usr/bin/xset", "fp-", dir.path()}));
}

TEST_F(Fonts, TheFontListCountsTheNonScalableNamesXlsfontsLists) {
  auto p = server->spawn({"/usr/bin/xlsfonts"});
  std::vector<std::string> names;
  while (auto line = p->read_line(10s)) names.push_back(*line);
  ASSERT_GT(names.size(), 1000u);
  size_t scalable = 0;
  for (const std::string& n : names) {
    // fields 7, 8 and 12 all zero
    std::vector<std::string> f;
    // Fields are split after the leading dash. Names without one, such as "fixed", give no fields
    // and are never counted as scalable.
    size_t start = 1;
    for (size_t i = 1; i <= n.size() && n[0] == '-'; ++i) {
      if (i == n.size() || n[i] == '-') {
        f.push_back(n.substr(start, i - start));
        start = i + 1;
      }
    }
    // In XLFD order f[6] is the pixel size, f[7] the point size and f[11] the average width. A
    // name like "-adobe-courier-medium-r-normal--0-0-0-0-m-0-iso8859-1" has 0 in all three and is
    // counted.
    if (f.size() >= 14 && f[6] == "0" && f[7] == "0" && f[11] == "0") ++scalable;
  }
  std::vector<XfFontListEntry> entries;
  int32_t count = 0;
  ASSERT_EQ(xfListFonts(sys(), &entries, INT32_MAX, &count), 0);
  // The list holds every name except the scalable templates, short aliases included.
  EXPECT_EQ(static_cast<size_t>(count), names.size() - scalable);
  // Mode 'a' counts every name the server lists, while 'l' counts the entries the list gives.
  EXPECT_EQ(xfFontCount(sys(), 'a'), static_cast<int32_t>(names.size()));
  EXPECT_EQ(xfFontCount(sys(), 'l'), count);

  bool courier12 = false;
  for (const XfFontListEntry& e : entries) {
    if (std::string(e.foundry_family) == "adobe-courier" && e.point_size == 120 && e.res_y == 75) {
      courier12 = true;
      EXPECT_EQ(e.pixel_height, 12);
      EXPECT_EQ(e.monospaced, 1);
      EXPECT_EQ(e.charset, 32);
    }
  }
  EXPECT_TRUE(courier12);
  // Bit 0 of the family flags is set for the monospaced Courier and clear for the proportional
  // Helvetica.
  EXPECT_EQ(xfFamilyFlags(sys(), "adobe-courier") & 1, 1);
  EXPECT_EQ(xfFamilyFlags(sys(), "adobe-helvetica") & 1, 0);
  EXPECT_STREQ(xfFoundryOfFamily(sys(), "courier"), "adobe");
  EXPECT_EQ(font_face_type(sys(), "adobe-courier"), 8 | 256) << "fixed pitch, and scalable names exist";
  EXPECT_EQ(xfFamilyIsScalable(sys(), "adobe-courier"), 1);
  EXPECT_EQ(font_face_type(sys(), "nosuch-family"), 0);
}

TEST_F(Fonts, TheDialogListGivesDesktopFacesFirstAndEachFaceOnce) {
  std::vector<std::string> got;
  auto collect = [](void* ctx, const std::string& text) {
    static_cast<std::vector<std::string>*>(ctx)->push_back(text);
  };
  // Every string starts with a space. The two desktop faces come first, ahead of the server's
  // faces.
  font_enum_for_dialog(sys(), 1 | 4, nullptr, collect, &got);
  ASSERT_GT(got.size(), 10u);
  EXPECT_EQ(got[0], " OEM Fixed Font");
  EXPECT_EQ(got[1], " courier");
  EXPECT_NE(got[2], " System") << "flag 4 leaves the proportional names out";
  // Sorting a copy of everything past the two desktop faces puts duplicates next to each other,
  // where adjacent_find finds them.
  std::vector<std::string> sorted(got.begin() + 2, got.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "each face once";
  EXPECT_NE(std::find(sorted.begin(), sorted.end(), " adobe-courier"), sorted.end());
  const std::vector<std::string> first = got;
  got.clear();
  // A second listing must match the first, so the enumeration keeps no state that would hide faces
  // already given.
  font_enum_for_dialog(sys(), 1 | 4, nullptr, collect, &got);
  EXPECT_EQ(got, first) << "a second listing gives every face again";

  got.clear();
  // Flags 0 with a face name list that face's sizes instead of faces.
  font_enum_for_dialog(sys(), 0, "courier", collect, &got);
  EXPECT_EQ(got, std::vector<std::string>{" 12"}) << "the default fixed size of a desktop face";
  got.clear();
  font_enum_for_dialog(sys(), 0, "adobe-courier", collect, &got);
  EXPECT_NE(std::find(got.begin(), got.end(), " 12"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), " 18"), got.end());
  got.clear();
  font_enum_for_dialog(sys(), 8, "adobe-courier", collect, &got);
  EXPECT_NE(std::find(got.begin(), got.end(), "  7 x 12"), got.end()) << "width x height with flag 8";
  EXPECT_EQ(font_dialog(sys(), 0, "adobe-courier", 12, 0, 0), -2087) << "there is no dialog";
}

TEST_F(Fonts, TheCacheAnswersTheSameSlotAndMetricsMatchTheFont) {
  FontDescription desc = font_description("adobe-courier", 12, 0);
  int32_t slot = font_cache_find(sys(), &desc);
  ASSERT_GE(slot, 0);
  FontDescription other = font_description("adobe-helvetica", 12, 1);
  int32_t slot2 = font_cache_find(sys(), &other);
  ASSERT_GE(slot2, 0);
  EXPECT_NE(slot, slot2);
  // A repeat lookup answers the same slot and records it as the last hit, which the next call then
  // takes.
  EXPECT_EQ(font_cache_find(sys(), &desc), slot);
  EXPECT_EQ(font_cache_last_hit(sys()), slot);
  EXPECT_EQ(font_cache_find(sys(), &desc), slot) << "the last-hit path";
  const FontAttrs* a = font_cache_attrs(sys(), slot);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(font_cache_attrs(sys(), -1), nullptr);

  XfWindow* w = window();
  DrawContext ctx{};
  // Fills the drawing context for the window. WinReleasePS at the end of the test pairs with it.
  WinGetPS(&ctx, w);
  WinSelectFont(nullptr, &ctx, a);
  FontMetrics m{};
  WinQueryFontMetrics(&ctx, &m);
  // adobe courier 12 at 75 dpi: 7 pixels a character, cell 13 high.
  EXPECT_EQ(m.max_width, 7);
  EXPECT_EQ(m.avg_width, 7) << "pixels (the record keeps tenths)";
  EXPECT_EQ(m.variable_pitch, 0);
  EXPECT_EQ(m.height, m.ascent + m.descent);
  EXPECT_GE(m.height, 12);
  EXPECT_EQ(m.break_char, 32);
  // Ten characters of 7 pixels each give 70.
  EXPECT_EQ(WinQueryTextWidth(&ctx, "0123456789", 10), 70);
  int32_t widths[256];
  WinQueryCharWidths(&ctx, widths);
  EXPECT_EQ(widths['A'], 7);
  EXPECT_EQ(widths['i'], 7);
  int32_t overhang = -1;
  // An upright font has no overhang, so "abc" is 3 × 7 = 21.
  EXPECT_EQ(WinGetTextWidth(&ctx, "abc", 3, &overhang), 21);
  EXPECT_EQ(overhang, 0);
  int32_t size[2];
  WinGetTextExtent(&ctx, "abc", 3, size);
  EXPECT_EQ(size[0], 21);

  FontDescription italic = font_description("adobe-courier", 12, 2);
  WinSelectFont(nullptr, &ctx, font_cache_attrs(sys(), font_cache_find(sys(), &italic)));
  int32_t width = WinGetTextWidth(&ctx, "abc", 3, &overhang);
  // The italic overhang is height × 100 / 205 in integer arithmetic. A height of 13 would give
  // 1300 / 205 = 6 and a width of 21 − 6 = 15.
  EXPECT_EQ(overhang, WinQueryFontHeight(&ctx) * 100 / 205);
  EXPECT_GT(overhang, 0);
  EXPECT_EQ(width, 21 - overhang);
  WinReleasePS(&ctx);
}

TEST_F(Fonts, ScreenMetricsComeFromTheResolutionAndTheDialogFont) {
  WinInitScreenMetrics(sys());
  XfScreenMetrics m = xf_screen_metrics(sys());
  EXPECT_EQ(m.ppi_x, 75);
  // 1440 twips an inch over 75 pixels an inch is 19.2, kept as 19.
  EXPECT_EQ(m.twips_x, 19);
  EXPECT_EQ(m.twips_y, 19);
  EXPECT_GE(m.dialog_x, 1);
  EXPECT_LE(m.dialog_x, 19);
  EXPECT_EQ(m.width, 1024);
}

TEST_F(Fonts, SystemFontTwoBecomesTheFontOfNewPresentationSpaces) {
  // Sets element 2 to Courier at 140 with style 1. Style 1 makes it bold, as the weight check
  // below shows.
  WinSetSysFont(sys(), 2, "adobe-courier", 140, 1);
  std::string face;
  int32_t size = 0;
  uint32_t style = 0;
  WinQuerySysFont(sys(), 2, &face, &size, &style);
  EXPECT_EQ(face, "adobe-courier");
  EXPECT_EQ(size, 140);
  EXPECT_EQ(style, 1u);
  // A presentation space made without a window takes element 2's record as its font.
  PresentSpace* ps = xfCreatePresentSpace(nullptr);
  ASSERT_NE(ps->font, nullptr);
  EXPECT_EQ(ps->font, xf_sys_font_record(sys(), 2));
  EXPECT_EQ(ps->font->weight, 'b');
  xfFreePresentSpace(ps);
  // An element never set answers "fixed" at size 100.
  WinQuerySysFont(sys(), 3, &face, &size, &style);
  EXPECT_EQ(face, "fixed") << "an element never set";
  EXPECT_EQ(size, 100);
}

// The menu font (element 0) alone: every menu row follows its height, and
// the query answers what was set.
TEST_F(Fonts, TheMenuFontLaysTheMenusOutInIt) {
  WinSetMenuFont(sys(), 0, "adobe-helvetica", 100, 0);
  // The row height at 10 points, compared after the font is set to 24-point bold.
  const int32_t small = xfMenuRowHeight(sys());
  WinSetMenuFont(sys(), 0, "adobe-helvetica", 240, 1);
  EXPECT_GT(xfMenuRowHeight(sys()), small + 5) << "the rows are as high as the 24-point font";
  std::string face;
  int32_t size = 0;
  uint32_t style = 0;
  WinQueryMenuFont(sys(), 0, &face, &size, &style);
  EXPECT_EQ(face, "adobe-helvetica");
  EXPECT_EQ(size, 240);
  EXPECT_EQ(style, 1u);
}

}  // namespace
