// Font names without a server: XLFD records, resolutions, patterns, alias
// files and synthetic alias sizes, the face mapping and the translations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/winsys/xf_state_scope.h"
#include "winsys/font_names.h"
#include "winsys/fonts.h"
#include "winsys/xfont.h"
#include "winsys/xfsys.h"

namespace {

// Gtest builds a new fixture for each test, so each test works on the XfSystem held by its own
// FreshXfSystem member. Aliases and translations that one test adds are therefore not seen by the
// next, and sys() is the handle every call below passes in.
class FontNames : public ::testing::Test {
 protected:
  XfSystem& sys() { return sys_.state(); }
  winsystest::FreshXfSystem sys_;
};

TEST_F(FontNames, XlfdNamesParseIntoTheirFields) {
  XfFont f{};
  // The fourteen fields after the leading '-' are read in order: foundry, family, weight, slant,
  // set width, an empty style, pixel size, point size, both resolutions, spacing, average width
  // and the charset. The charset's own dash stays inside it. Medium, 'r' and normal all come out
  // as 'n'.
  ASSERT_EQ(xfParseXlfd(sys(), "-adobe-courier-medium-r-normal--12-120-75-75-m-70-iso8859-1", &f), 0);
  EXPECT_STREQ(f.foundry, "adobe");
  EXPECT_STREQ(f.family, "courier");
  EXPECT_EQ(f.weight, 'n');
  EXPECT_EQ(f.slant, 'n');
  EXPECT_EQ(f.setwidth, 'n');
  EXPECT_EQ(f.pixel_size, 12);
  EXPECT_EQ(f.point_size, 120);
  EXPECT_EQ(f.res_x, 75);
  EXPECT_EQ(f.res_y, 75);
  EXPECT_EQ(f.spacing, 'm');
  EXPECT_EQ(f.avg_width, 70);
  EXPECT_STREQ(f.charset, "iso8859-1");
  EXPECT_EQ(f.scalable, 0u);

  f = XfFont{};
  // A name whose sizes, resolutions and width are all zero counts as scalable. Bold becomes 'b'
  // and the oblique slant 'o' becomes 'i'.
  ASSERT_EQ(xfParseXlfd(sys(), "-adobe-helvetica-bold-o-normal--0-0-0-0-p-0-iso8859-1", &f), 0);
  EXPECT_EQ(f.weight, 'b');
  EXPECT_EQ(f.slant, 'i');
  EXPECT_EQ(f.spacing, 'p');
  EXPECT_EQ(f.scalable, 1u);

  f = XfFont{};
  // A condensed set width becomes 'o'. The weight is judged on its own field.
  ASSERT_EQ(xfParseXlfd(sys(), "-misc-fixed-bold-r-condensed--13-120-75-75-c-60-iso10646-1", &f), 0);
  EXPECT_EQ(f.setwidth, 'o');
  EXPECT_EQ(f.weight, 'b') << "the set width leaves the weight as parsed";
  EXPECT_EQ(f.spacing, 'c');

  f = XfFont{};
  // With every field a wildcard, the letters keep '*' and the numbers read 0, except the
  // resolution, which takes the screen's.
  ASSERT_EQ(xfParseXlfd(sys(), "-*-*-*-*-*-*-*-*-*-*-*-*-*-*", &f), 0);
  EXPECT_EQ(f.weight, '*');
  EXPECT_EQ(f.pixel_size, 0) << "a '*' number ends as 0";
  EXPECT_EQ(f.res_x, 75) << "the screen's resolution (75 without a server)";
  EXPECT_EQ(f.scalable, 0u) << "'*' fields are not zeros in the name";
}

TEST_F(FontNames, MalformedNamesFailAndLongFieldsAreCut) {
  struct Case {
    const char* name;
    const char* why;
  };
  // Each name here must make the parser return -1 rather than a partial record. The comment string
  // names the rule it breaks.
  const Case bad[] = {
      {"-adobe-courier-medium-r-normal--12-120-75-75-m-70-iso8859", "thirteen fields"},
      {"adobe-courier-medium-r-normal--12-120-75-75-m-70-iso8859-1", "no leading '-'"},
      {"-adobe-courier-medium-r-normal--x12-120-75-75-m-70-iso8859-1", "a pixel size that is no number"},
      {"-adobe-courier-medium-r-normal--12-120-75-75-m-99999999999-iso8859-1", "an average width that overflows"},
      {"", "empty"},
      {"fixed", "an alias"},
  };
  for (const Case& c : bad) {
    XfFont f{};
    EXPECT_EQ(xfParseXlfd(sys(), c.name, &f), -1) << c.why;
  }
  // A 300-character family still parses; it is cut to kFontFieldCap - 1 characters, keeping one
  // byte for the terminator.
  std::string family(300, 'q');
  std::string name = "-foundry-" + family + "-medium-r-normal--12-120-75-75-m-70-iso8859-1";
  XfFont f{};
  ASSERT_EQ(xfParseXlfd(sys(), name.c_str(), &f), 0);
  EXPECT_EQ(std::strlen(f.family), static_cast<size_t>(kFontFieldCap - 1)) << "cut to the field's room";
}

TEST_F(FontNames, ResolutionsSnapAndAZeroSizedScreenIsSeventyFiveDpi) {
  struct Case {
    int px, mm;
    int32_t dpi;
  };
  // Each dpi pairs pixels with millimetres across the screen. For example, 1280 px on 271 mm is
  // 1280 * 25.4 / 271, about 119.97, and expects 120; 1600 px on 300 mm is about 135.5 and expects
  // 135. A zero or negative size in mm expects 75.
  const Case cases[] = {{1024, 347, 75},  {1280, 325, 100}, {1024, 260, 100}, {1600, 300, 135},
                        {1280, 271, 120}, {1024, 0, 75},    {1024, -5, 75}};
  for (const Case& c : cases) {
    int32_t x = 0, y = 0;
    xf_resolution_of(c.px, c.mm, c.px, c.mm, &x, &y);
    EXPECT_EQ(x, c.dpi) << c.px << " px on " << c.mm << " mm";
    EXPECT_EQ(y, c.dpi);
  }
}

TEST_F(FontNames, PatternsCarryTheirFieldsAndACharset) {
  struct Case {
    const char* face;
    uint32_t flags;
    int32_t size, height, width, res;
    bool any_w, any_s, any_r;
    const char* pattern;
  };
  // The flags pick the weight and slant: 8 gives bold and 16 gives 'o'. The three any_ arguments
  // turn the weight, slant and resolution into '*' even when flag 8 is set. A size of 1500 comes
  // out as point size 1000, and a size of 0 leaves the point field '*'. Desktop faces map to
  // foundry-family pairs; an unknown face gets '*' for its foundry.
  const Case cases[] = {
      {"adobe-courier", 0, 120, 0, 0, 75, false, false, false, "-adobe-courier-medium-r-*-*-*-120-75-75-*-*-iso8859-1"},
      {"adobe-courier", 8 | 16, 100, 0, 0, 100, false, false, false,
       "-adobe-courier-bold-o-*-*-*-100-100-100-*-*-iso8859-1"},
      {"adobe-courier", 8, 1500, 0, 0, 75, true, true, true, "-adobe-courier-*-*-*-*-*-1000-*-*-*-*-iso8859-1"},
      {"Courier", 0, 120, 0, 0, 75, false, false, false, "-adobe-courier-medium-r-*-*-*-120-75-75-*-*-iso8859-1"},
      {"MS Sans Serif", 0, 120, 0, 0, 75, false, false, false,
       "-adobe-helvetica-medium-r-*-*-*-120-75-75-*-*-iso8859-1"},
      {"lucida", 0, 120, 0, 0, 75, false, false, false, "-*-lucida-medium-r-*-*-*-120-75-75-*-*-iso8859-1"},
      // A pixel cell 7 wide: 70 tenths of a pixel.
      {"adobe-courier", 0, 0, 13, 7, 75, false, false, false, "-adobe-courier-medium-r-*-*-13-*-75-75-*-70-iso8859-1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        xfMakeFontPattern(sys(), c.face, c.flags, c.size, c.height, c.width, c.res, c.res, c.any_w, c.any_s, c.any_r),
        c.pattern)
        << c.face;
  }
  FontRequest r{};
  // Weight 700 and flag 2 ask for bold oblique. The thirteen tries form six pairs, each one
  // pattern in iso8859-1 then in iso10646-1. The pairs widen step by step: resolution 75, then
  // 100, then any slant, then any weight, then any resolution, then any face under the name
  // secondTryFont. Last comes the plain "fixed".
  WinMakeFontRequest(&r, "nosuchface", 120, 700, 2);
  auto tries = xf_font_patterns(sys(), &r);
  ASSERT_EQ(tries.size(), 13u);
  for (size_t i = 0; i + 1 < tries.size(); ++i)
    EXPECT_TRUE(tries[i].pattern.ends_with(i % 2 ? "-iso10646-1" : "-iso8859-1")) << tries[i].pattern;
  EXPECT_EQ(tries[0].pattern, "-*-nosuchface-bold-o-*-*-*-120-75-75-*-*-iso8859-1");
  EXPECT_EQ(tries[2].pattern, "-*-nosuchface-bold-o-*-*-*-120-100-100-*-*-iso8859-1");
  EXPECT_EQ(tries[4].pattern, "-*-nosuchface-bold-*-*-*-*-120-75-75-*-*-iso8859-1");
  EXPECT_EQ(tries[6].pattern, "-*-nosuchface-*-*-*-*-*-120-75-75-*-*-iso8859-1");
  EXPECT_EQ(tries[8].pattern, "-*-nosuchface-*-*-*-*-*-120-*-*-*-*-iso8859-1");
  EXPECT_EQ(tries[10].pattern, "-*-*-bold-o-*-*-*-120-75-75-*-*-iso8859-1");
  EXPECT_STREQ(tries[10].face, "secondTryFont");
  EXPECT_EQ(tries[12].pattern, "fixed");
}

TEST_F(FontNames, AliasFilesSkipCommentsKeepTheFirstDefinitionAndCutQuotes) {
  // Lines starting with '!' are skipped, even after blanks. So are a line with no blank, a name
  // holding '-', and a target that doesn't start with '-'. A 3000-character target is skipped too.
  // Quotes around a target are removed, and a trailing CRLF is accepted.
  std::string text =
      "!! xfonts-base.alias comment line\n"
      "  ! indented comment\n"
      "fixed        -misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859-1\n"
      "quoted \"-misc-fixed-bold-r-normal--13-120-75-75-c-70-iso8859-1\"\n"
      "noblank\n"
      "has-dash -misc-fixed-medium-r-normal--13-120-75-75-c-70-iso8859-1\n"
      "nodash fixed\n"
      "fixed -misc-fixed-bold-r-normal--18-120-100-100-c-90-iso8859-1\r\n";
  text += "huge " + std::string(3000, 'x') + "\n";
  xf_parse_font_aliases(sys(), text.data(), text.size());
  std::string later = "fixed -adobe-courier-medium-r-normal--12-120-75-75-m-70-iso8859-1\n";
  // A second parse adds to the same table, and a name already defined keeps its first target, both
  // within one text and across calls.
  xf_parse_font_aliases(sys(), later.data(), later.size());
  ASSERT_NE(xfAliasLookup(sys(), "fixed"), nullptr);
  EXPECT_STREQ(xfAliasLookup(sys(), "fixed"), "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859-1");
  ASSERT_NE(xfAliasLookup(sys(), "quoted"), nullptr);
  EXPECT_STREQ(xfAliasLookup(sys(), "quoted"), "-misc-fixed-bold-r-normal--13-120-75-75-c-70-iso8859-1");
  for (const char* absent : {"!!", "!", "noblank", "has-dash", "nodash", "huge"})
    EXPECT_EQ(xfAliasLookup(sys(), absent), nullptr) << absent;
}

TEST_F(FontNames, AliasRecordsTakeTheirTargetOrASizeFromTheirDigits) {
  std::string text = "zvxmono -misc-fixed-medium-r-normal--20-200-75-75-c-100-iso8859-1\n";
  xf_parse_font_aliases(sys(), text.data(), text.size());
  struct Case {
    const char* name;
    int32_t point;
  };
  // Names of digits-x-digits take a point size from their digits: 9x15bold gives 150 and 10x20
  // gives 200. "fixed" and "200x300" both end at 120. A name found in the parsed table takes its
  // target's point field, 200 for zvxmono.
  const Case cases[] = {{"9x15bold", 150}, {"10x20", 200},   {"fixed", 120},
                        {"6x200", 60},     {"200x300", 120}, {"zvxmono", 200}};
  for (const Case& c : cases) {
    XfFont f{};
    ASSERT_EQ(xfAliasRecord(sys(), c.name, &f), 0) << c.name;
    EXPECT_EQ(f.point_size, c.point) << c.name;
    EXPECT_STREQ(f.foundry, "alias");
    EXPECT_STREQ(f.family, c.name);
  }
  XfFont f{};
  // A name starting with '-' is taken as an XLFD, and a broken one fails instead of becoming an
  // alias. The empty name fails as well.
  EXPECT_EQ(xfAliasRecord(sys(), "-misc-fixed", &f), -1) << "a broken XLFD is no alias";
  EXPECT_EQ(xfAliasRecord(sys(), "", &f), -1);
  ASSERT_EQ(xfAliasRecord(sys(), "olglyph-10", &f), 0) << "a server name that is no XLFD";
  EXPECT_EQ(f.point_size, 100);
}

TEST_F(FontNames, DesktopFacesMapOntoTheDefaultFaces) {
  struct Case {
    const char* face;
    const char* mapped;
  };
  const Case cases[] = {{"MS Sans Serif", "adobe-helvetica"},
                        {"OEM Fixed Font", "adobe-courier"},
                        {"courier", "adobe-courier"},
                        {"System", "adobe-helvetica"},
                        {"Lucida", "lucida"},
                        {"courier new", "courier new"}};
  for (const Case& c : cases) EXPECT_EQ(xfMapFaceName(sys(), c.face), c.mapped) << c.face;
  EXPECT_EQ(xfFaceToFoundryFamily(sys(), "b&h-lucida"), "b&h-lucida");
  EXPECT_EQ(xfFaceToFoundryFamily(sys(), "lucida"), "*-lucida") << "no foundry known without a server";

  // Table 0 swaps the fixed system face for the face set by xfSetFixedFace, and the size set with
  // it overwrites the caller's 100.
  char face[256] = "System Fixed Font";
  int32_t size = 100;
  xfSetFixedFace(sys(), "adobe-courier", 140);
  font_map_face(sys(), 0, face, &size);
  EXPECT_STREQ(face, "adobe-courier");
  EXPECT_EQ(size, 140) << "the default face's size comes with it";
}

TEST_F(FontNames, TranslationsReplaceTheFaceOrFaceAndSize) {
  // An entry with size 0 matches any size and leaves the size alone. An entry with size 100
  // matches only that size and replaces it with 140.
  ASSERT_EQ(font_alias_add(sys(), 0, "Helv", 0, "helvetica", 0), 0);
  ASSERT_EQ(font_alias_add(sys(), 0, "Tms", 100, "times", 140), 0);
  struct Case {
    int32_t table;
    const char* face;
    int32_t size;
    const char* out_face;
    int32_t out_size;
  };
  // Face matching ignores case but needs the whole name, so Helvetica is untouched. Table 1 holds
  // nothing, so its lookups leave face and size as given.
  const Case cases[] = {
      {0, "helv", 80, "helvetica", 80}, {0, "HELV", 240, "helvetica", 240}, {0, "tms", 100, "times", 140},
      {0, "Tms", 120, "Tms", 120},      {1, "Helv", 80, "Helv", 80},        {0, "Helvetica", 80, "Helvetica", 80},
  };
  for (const Case& c : cases) {
    char face[256];
    std::strcpy(face, c.face);
    int32_t size = c.size;
    font_alias_lookup(sys(), c.table, face, &size);
    EXPECT_STREQ(face, c.out_face) << c.face << " " << c.size;
    EXPECT_EQ(size, c.out_size) << c.face << " " << c.size;
  }
  EXPECT_EQ(font_alias_add(sys(), 3, "a", 0, "b", 0), 1) << "no such table";
}

TEST_F(FontNames, RequestsAndDescriptionsKeepTheirBits) {
  FontRequest r{};
  // Flags 2, 8 and 4 land in italic, underline and strike_out with their own bit values. A plain
  // size leaves height at 0.
  WinMakeFontRequest(&r, "adobe-courier", 120, 700, 2 | 8 | 4 | 1);
  EXPECT_EQ(r.size, 120);
  EXPECT_EQ(r.height, 0);
  EXPECT_EQ(r.italic, 2);
  EXPECT_EQ(r.underline, 8);
  EXPECT_EQ(r.strike_out, 4);
  // A size with the top bit set is no point size: the low 16 bits give the height (13) and the
  // bits from 16 up give the width (7), and size becomes 0.
  WinMakeFontRequest(&r, "x", static_cast<int32_t>(0x80000000u | 7u << 16 | 13u), 400, 0);
  EXPECT_EQ(r.size, 0);
  EXPECT_EQ(r.height, 13);
  EXPECT_EQ(r.width, 7);

  FontDescription a = font_description("adobe-courier", 10, 1);
  FontDescription b = font_description("adobe-courier", 10, 1);
  // The descriptions are compared as raw bytes, so font_description must fill every byte alike,
  // padding and unused face room included.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "descriptions made alike compare alike";
  std::string long_face(100, 'f');
  FontDescription c = font_description(long_face.c_str(), 10, 0);
  // A 100-character face is cut to 63 characters.
  EXPECT_EQ(std::strlen(c.face), 63u);
}

TEST_F(FontNames, ScreenMetricFactorsNeverDropBelowOne) {
  struct Case {
    int32_t fx, fy, w1, w2, h;
    int32_t out_x, out_y;
  };
  // Each factor is lowered until the widths, or for the vertical one the height, fit. It never
  // goes below 1, even when nothing fits.
  const Case cases[] = {
      {19, 19, 100, 100, 9, 19, 19},    // everything fits at 75 dpi
      {19, 19, 110, 100, 9, 18, 18},    // 2000 / 19 = 105 < 110
      {19, 19, 100, 100, 12, 19, 15},   // 182 / 15 = 12: only the vertical factor
      {19, 19, 5000, 5000, 500, 1, 1},  // nothing fits: the factors stay 1
  };
  for (const Case& c : cases) {
    int32_t fx = c.fx, fy = c.fy;
    xf_dialog_factors(&fx, &fy, c.w1, c.w2, c.h);
    EXPECT_EQ(fx, c.out_x) << c.w1 << " " << c.w2 << " " << c.h;
    EXPECT_EQ(fy, c.out_y) << c.w1 << " " << c.w2 << " " << c.h;
  }
  EXPECT_EQ(xf_italic_overhang(20), 9);
}

}  // namespace

namespace {

// No font opens (here: no server at all): the process ends with the fatal
// exit of a server without fonts, status -2 and its message.
TEST(FontsDeathTest, NoFontAtAllEndsTheProgramWithStatusMinusTwo) {
  // The block runs in a child process. An exit status of -2 shows as 254 once the status is
  // reduced to 8 bits, and the message is matched as a regular expression against the child's
  // standard error.
  EXPECT_EXIT(
      {
        winsystest::FreshXfSystem sys;
        FontRequest r{};
        WinMakeFontRequest(&r, "courier", 120, 400, 0);
        FontAttrs a{};
        WinCreateFont(sys.state(), &a, &r);
      },
      ::testing::ExitedWithCode(254), "Zorvex: Can't load any font.\nExiting...");
}

}  // namespace
