// The screen half of the state's settings, without a screen: the records of
// fonts 504 and 506 (the window system's fonts need a server), the options D
// and N, the colour pairs and classes, the double-click
// time and the start-up insert mode, each read back where the editor uses it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/app_main.h"
#include "base/le.h"
#include "display/colours.h"
#include "display/display_state.h"
#include "display/textctl.h"
#include "forms/options.h"
#include "macro/interpreter.h"
#include "macro/state_settings.h"
#include "tests/display/display_state_scope.h"
#include "tests/forms/forms_state_scope.h"
#include "winsys/winsys_state.h"
#include "winsys/x_event_codes.h"

namespace {

class AppSettings : public ::testing::Test {
 protected:
  // Zeroes the double-click time after each test, because the settings write it into the window
  // system reached through the current interpreter, which the fresh display and forms states do
  // not replace.
  void TearDown() override { evt_last_event(winsys()).double_click_time = 0; }
  // The window system the settings are applied to: the interpreter's.
  static XfSystem& winsys() { return winsys_of(interp_current()); }
  // What the settings set: the start-up insert mode, the options.
  displaytest::FreshDisplayState display_;
  // Members give each test its own display and forms records; the table test below also makes a
  // fresh pair for every case.
  formstest::FreshFormsState forms_;
};

// Copies the face name without its terminator, so the rest of the face field keeps the bytes the
// block already held; the point size and style follow as little-endian 16-bit words at
// kSettingsFontFace and kSettingsFontFace + 2 past `at`.
void put_face(SettingsBlock& b, uint32_t at, const char* face, uint16_t points, uint16_t style) {
  std::memcpy(b.data() + at, face, std::strlen(face));
  le::put_u16(b.data() + at + kSettingsFontFace, points);
  le::put_u16(b.data() + at + kSettingsFontFace + 2, style);
}

// Each case edits a block of defaults, applies it, then reads the result back from the record the
// editor uses: display, forms or the window system's last event.
TEST_F(AppSettings, EachSettingLandsWhereTheEditorReadsIt) {
  struct Case {
    const char* name;
    void (*change)(SettingsBlock&);
    void (*check)(XfSystem& xs);
  };
  const Case cases[] = {
      {"the defaults", [](SettingsBlock&) {},
       [](XfSystem& xs) {
         // Each colour pair is compared with the defaults read both ways: false gives the
         // foreground, true the background.
         const SettingsBlock d = settings_defaults();
         for (int i = 0; i < kSettingsColourPairs; ++i) {
           EXPECT_EQ(colour_pair(displaytest::installed(), i).fg, settings_colour(d, i, false)) << i;
           EXPECT_EQ(colour_pair(displaytest::installed(), i).bg, settings_colour(d, i, true)) << i;
         }
         EXPECT_EQ(evt_last_event(xs).double_click_time, settings_double_click_ms(d));
         EXPECT_EQ(displaytest::installed().textctl.startup_insert_mode, 1);
         EXPECT_EQ(formstest::forms_installed().options.fill_char, 0);
       }},
      {"colour pairs",
       [](SettingsBlock& b) {
         // Pairs are 8 bytes apart, foreground at +0 and background at +4, so pair 25's background
         // sits at SET_COLOURS + 25 * 8 + 4, that is 204 bytes in.
         le::put_u32(b.data() + SET_COLOURS, 0x0000FF);
         le::put_u32(b.data() + SET_COLOURS + 4, 0x00FF00);
         le::put_u32(b.data() + SET_COLOURS + 25 * 8 + 4, 0x123456);
       },
       [](XfSystem&) {
         EXPECT_EQ(colour_pair(displaytest::installed(), 0).fg, 0x0000FFu);
         EXPECT_EQ(colour_pair(displaytest::installed(), 0).bg, 0x00FF00u);
         EXPECT_EQ(colour_pair(displaytest::installed(), 25).bg, 0x123456u);
         // Slots 0..25 follow their pairs.
         ASSERT_NE(colour_slot(displaytest::installed(), 25), nullptr);
         EXPECT_EQ(colour_slot(displaytest::installed(), 25)->bg, 0x123456u);
       }},
      {"options, double click and overwrite",
       [](SettingsBlock& b) {
         // Option D is read back as the forms' frame border, and option N as their fill character.
         b[SET_OPTION_D] = 3;
         b[SET_OPTION_N] = '~';
         b[SET_INSERT_MODE] = 0;
         le::put_u32(b.data() + SET_DOUBLE_CLICK_MS, 250);
       },
       [](XfSystem& xs) {
         EXPECT_EQ(formstest::forms_installed().options.frame_border, 3);
         EXPECT_EQ(formstest::forms_installed().options.fill_char, '~');
         EXPECT_EQ(displaytest::installed().textctl.startup_insert_mode, 0);
         // The next case writes 70000, which does not fit in 16 bits, and expects 0xFFFF (65535),
         // the largest value, rather than a wrapped one.
         EXPECT_EQ(evt_last_event(xs).double_click_time, 250);
       }},
      {"a double click past 16 bits is cut to the longest",
       [](SettingsBlock& b) { le::put_u32(b.data() + SET_DOUBLE_CLICK_MS, 70000); },
       [](XfSystem& xs) { EXPECT_EQ(evt_last_event(xs).double_click_time, 0xFFFF); }},
      {"fonts 504 and 506",
       [](SettingsBlock& b) {
         put_face(b, SET_FONT1, "Courier", 14, 1);
         put_face(b, SET_FONT2, "Helvetica", 9, 2);
       },
       [](XfSystem&) {
         // Fonts 504 and 506 are looked up in the display record under the numbers 252 and 253.
         const DefaultFont* f504 = default_font(displaytest::installed(), 252);
         const DefaultFont* f506 = default_font(displaytest::installed(), 253);
         ASSERT_NE(f504, nullptr);
         ASSERT_NE(f506, nullptr);
         EXPECT_STREQ(f504->face, "Courier");
         EXPECT_EQ(f504->size, 14);
         EXPECT_EQ(f504->flags, 1u);
         EXPECT_STREQ(f506->face, "Helvetica");
         EXPECT_EQ(f506->size, 9);
         EXPECT_EQ(f506->flags, 2u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh records for every case keep one case's colours, options and fonts from showing in the
    // next case's checks.
    displaytest::FreshDisplayState display;
    formstest::FreshFormsState forms;
    SettingsBlock b = settings_defaults();
    c.change(b);
    // Settings go in through the current interpreter; the check reads the window system that same
    // interpreter leads to.
    app_apply_settings(interp_current(), b);
    c.check(winsys());
  }
}

// An empty face leaves the font as it was.
TEST_F(AppSettings, AnEmptyFaceKeepsTheFont) {
  Interp& in = interp_current();
  SettingsBlock b = settings_defaults();
  put_face(b, SET_FONT1, "Courier", 12, 0);
  app_apply_settings(in, b);
  SettingsBlock none = settings_defaults();
  // A second apply of plain defaults must leave the Courier face from the first apply, and its
  // size of 12 as well.
  app_apply_settings(in, none);
  EXPECT_STREQ(default_font(displaytest::installed(), 252)->face, "Courier");
  EXPECT_EQ(default_font(displaytest::installed(), 252)->size, 12);
}

}  // namespace
