// The macro start-up once the state is loaded, without a screen: the
// settings the state file carried reach the screen's seam, the insert mode
// and the text store; zorvex.ini's "macro variables" assign or create
// globals; a state that cannot be used shows its box text and ends.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/le.h"
#include "macro/environment.h"
#include "macro/startup.h"
#include "macro/state_settings.h"
#include "tests/file_text.h"
#include "tests/macro/key_fixture.h"
#include "tests/temp_dir.h"
#include "tests/text/text_state_scope.h"
#include "text/curline.h"
#include "text/store.h"
#include "text/text_state.h"
#include "text/undo.h"

namespace {

// Paths under ZVX_BINARY_DIR, the build directory fixed at compile time: the default macro module
// and the state file built from it.
const std::string kBuild = ZVX_BINARY_DIR;
const std::string kDefaultModule = kBuild + "/macros/default.ex";
const std::string kDefaultState = kBuild + "/app/zorvex.stu";

// What the screen was handed: the start-up's headless answers record it.
std::vector<std::string>& boxes = startuptest::startup.boxes;
// References into startuptest::startup let each test read and reset what the headless start-up
// recorded: the box texts, how many times settings were handed to the screen, and the last block
// handed over.
int& settings_calls = startuptest::startup.settings_calls;
SettingsBlock& seen_settings = startuptest::startup.settings;

class StartupSettings : public keytest::KeyTest {
 protected:
  void SetUp() override {
    KeyTest::SetUp();
    // Before each test one empty editor window is opened and linked into the edit list.
    TextWindow* first = editor("");
    window_link_edit_list(ts(), first);
  }
  void TearDown() override {
    // Default settings are put back on the interpreter so that a block from one test does not
    // carry into the next.
    interp_.settings = settings_defaults();
    KeyTest::TearDown();
  }
  // The default macros linked with a settings block of the test's own.
  std::string state_with(const SettingsBlock& b) {
    // The block is written raw to settings.bin, and the zozu tool links it with the default module
    // into custom.stu. A nonzero exit status fails the test, but the path is still returned.
    const std::string bin = dir_.file("settings.bin"), stu = dir_.file("custom.stu");
    std::ofstream(bin, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    const std::string cmd =
        "'" + kBuild + "/tools/zozu/zozu' --state '" + stu + "' --settings '" + bin + "' '" + kDefaultModule + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return stu;
  }
  // The config carries the state path, whether it was named explicitly, the fixed install
  // directory "/opt/zx/" that %NAME% expands to in the ini test, and the ini text. The tests
  // expect startup_macros to return 0 on success and 1 when it has shown a box and ended.
  int start(const std::string& state, bool given = true, const std::string& ini = "") {
    StartupConfig cfg;
    cfg.opt.state_file_name = state;
    cfg.opt.state_file_given = given;
    cfg.install_dir = "/opt/zx/";
    cfg.ini_text = ini;
    return startup_macros(interp_, &cfg);
  }
};

// Little-endian writes at byte offsets in the block. put_text copies the text bytes alone, with no
// terminator.
void put_u16(SettingsBlock& b, uint32_t at, uint16_t v) { le::put_u16(b.data() + at, v); }
void put_u32(SettingsBlock& b, uint32_t at, uint32_t v) { le::put_u32(b.data() + at, v); }
void put_text(SettingsBlock& b, uint32_t at, const std::string& t) { std::memcpy(b.data() + at, t.data(), t.size()); }

TEST_F(StartupSettings, TheStatesSettingsReachTheScreenTheInsertModeAndTheStore) {
  struct Case {
    const char* name;
    void (*change)(SettingsBlock&);
    void (*check)(const SettingsBlock& seen, TextState& ts);
  };
  // Each case changes a copy of the default block. Its check then reads what the screen was
  // handed, or what the text state took on.
  const Case cases[] = {
      {"the compiled-in defaults", [](SettingsBlock&) {},
       [](const SettingsBlock& s, TextState& ts) {
         EXPECT_EQ(s, settings_defaults());
         EXPECT_EQ(edit_settings(ts).insert_mode, 1);
       }},
      {"undo counts steps of cursor moves alone", [](SettingsBlock& b) { b[SET_UNDO] = 1; },
       [](const SettingsBlock&, TextState& ts) { EXPECT_EQ(ts.undo.cursor_steps, 1); }},
      {"undo leaves steps of cursor moves alone out", [](SettingsBlock& b) { b[SET_UNDO] = 0; },
       [](const SettingsBlock&, TextState& ts) { EXPECT_EQ(ts.undo.cursor_steps, 0); }},
      {"overwrite mode", [](SettingsBlock& b) { b[SET_INSERT_MODE] = 0; },
       [](const SettingsBlock& s, TextState& ts) {
         EXPECT_FALSE(settings_insert_mode(s));
         EXPECT_EQ(edit_settings(ts).insert_mode, 0);
       }},
      {"colour pairs",
       [](SettingsBlock& b) {
         // Colours take 8 bytes per index: the u32 at offset +0 is read with false and the one at
         // +4 with true. For index 3 these sit at SET_COLOURS + 24 and + 28; for index 25, at +
         // 200 and + 204.
         put_u32(b, SET_COLOURS + 3 * 8, 0x123456);
         put_u32(b, SET_COLOURS + 3 * 8 + 4, 0x654321);
         put_u32(b, SET_COLOURS + 25 * 8 + 4, 0x0000FF);
       },
       [](const SettingsBlock& s, TextState&) {
         EXPECT_EQ(settings_colour(s, 3, false), 0x123456u);
         EXPECT_EQ(settings_colour(s, 3, true), 0x654321u);
         EXPECT_EQ(settings_colour(s, 25, true), 0x0000FFu);
       }},
      {"fonts and double click",
       [](SettingsBlock& b) {
         put_text(b, SET_FONT1, "Courier");
         put_u16(b, SET_FONT1 + kSettingsFontFace, 14);
         put_u32(b, SET_DOUBLE_CLICK_MS, 321);
       },
       [](const SettingsBlock& s, TextState&) {
         EXPECT_EQ(settings_font_face(s, 1), "Courier");
         EXPECT_EQ(settings_font_face(s, 2), "");
         EXPECT_EQ(settings_double_click_ms(s), 321u);
       }},
      {"store limit and spill directory",
       [](SettingsBlock& b) {
         le::put_u16(b.data() + SET_STORE_LIMIT_KB, 4096);
         put_text(b, SET_SPILL_DIR, "/var/tmp/zvx-spill");
       },
       [](const SettingsBlock&, TextState& ts) {
         // The limit is given in KB and becomes pages: with an allocation size of 4096 bytes, for
         // example, 4096 * 1024 / 4096 + 1 = 1025 pages.
         EXPECT_EQ(store_page_limit(ts.store), 4096 * 1024 / store_alloc_size(ts.store) + 1);
         EXPECT_EQ(store_spill_dir(ts.store), "/var/tmp/zvx-spill");
       }},
  };
  // The spill directory is saved so each case can put it back.
  const std::string spill_before = store_spill_dir(ts().store);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsBlock b = settings_defaults();
    c.change(b);
    const std::string stu = state_with(b);
    // Resetting the read flag and zeroing settings_calls lets each case's start read its own state
    // file and count exactly one handover.
    state_reset_read_flag(interp_);
    settings_calls = 0;
    ASSERT_EQ(start(stu), 0) << (boxes.empty() ? "" : boxes.back());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(settings_calls, 1);
    EXPECT_EQ(seen_settings, b) << "the block as the state file holds it";
    c.check(seen_settings, ts());
    // Each case's effects on the interpreter, the insert mode, undo and the store are undone, and
    // the interpreter is reinitialised, so the next case starts from the defaults.
    interp_.settings = settings_defaults();
    edit_settings(ts()).insert_mode = 1;
    ts().undo.cursor_steps = 0;
    store_set_spill_dir(ts().store, spill_before);
    ASSERT_EQ(interp_init(interp_), ERR_OK);
  }
}

TEST_F(StartupSettings, MacroVariablesAssignOrCreateGlobalsAndLeaveProceduresAlone) {
  const std::string ini =
      "[environment]\n"
      "mouse_dragging = not this section\n"
      "[macro variables]\n"
      "mouse_dragging=7\n"
      "  fresh_one  = hello world\n"
      "from_dir=%ANYTHING%lib\n"
      "percent=100%%\n"
      "key-not-defined = no\n"
      "empty_one\n"
      "[other]\n"
      "not_here = x\n";
  // Only lines under [macro variables] count. The same name under [environment], and anything
  // under [other], are ignored.
  ASSERT_EQ(start(kDefaultState, true, ini), 0) << (boxes.empty() ? "" : boxes.back());
  struct Case {
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"mouse_dragging", "7"},        // a global of the state: assigned
      {"fresh_one", " hello world"},  // new: the name trimmed, the value as written
      {"from_dir", "/opt/zx/lib"},    // %NAME% is the expansion directory
      {"percent", "100%"},            // %% is one '%'
      {"empty_one", ""},              // no '=': an empty value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name must exist as a global, whether the state already had it or the start-up created
    // it.
    ASSERT_NE(name_find(interp_, c.name, NF_GLOBAL), 0u);
    EXPECT_EQ(global(c.name), c.value);
  }
  EXPECT_EQ(name_find(interp_, "not_here", NF_GLOBAL), 0u) << "another section";
  // key-not-defined is already a command; its line in the ini makes no global of it.
  EXPECT_NE(name_find(interp_, "key-not-defined", NF_COMMAND), 0u);
  EXPECT_EQ(name_find(interp_, "key-not-defined", NF_GLOBAL), 0u) << "the command stays a command";
}

TEST_F(StartupSettings, AStateThatCannotBeUsedShowsItsBoxAndEnds) {
  const std::string state = slurp(kDefaultState);
  ASSERT_GT(state.size(), 100u);
  std::string old_version = state;
  // Raising the first byte gives a file that differs from the real state only there, used as the
  // old-version case.
  old_version[0] = static_cast<char>(old_version[0] + 1);
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
    bool given;
  };
  const Case cases[] = {
      {"missing, named with -x", "", true},
      {"old version", old_version, true},
      {"truncated", state.substr(0, state.size() / 2), true},
      {"not a state file", "#!/bin/sh\necho hi\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.file("bad.stu");
    // The file is removed first so the missing case really has no file; cases with bytes write it
    // fresh.
    std::remove(path.c_str());
    if (!c.bytes.empty()) std::ofstream(path, std::ios::binary) << c.bytes;
    boxes.clear();
    state_reset_read_flag(interp_);
    ASSERT_EQ(interp_init(interp_), ERR_OK);
    // Every case returns 1 and shows exactly one box.
    EXPECT_EQ(start(path, c.given), 1);
    ASSERT_EQ(boxes.size(), 1u);
    // A file that is there is named with what is wrong with it, then the
    // advice to erase it.
    const std::string advice = "If '" + path + "' is an old local state file, erase it and try again.";
    if (c.bytes.empty()) {
      EXPECT_EQ(boxes[0], "Macro file " + path + " not found");
    } else {
      // For a file that exists, the box starts with the path and ": record " and ends with the
      // advice sentence.
      EXPECT_EQ(boxes[0].rfind(path + ": record ", 0), 0u) << boxes[0];
      EXPECT_TRUE(boxes[0].ends_with(". " + advice)) << boxes[0];
    }
    EXPECT_EQ(settings_calls, 0) << "nothing of the screen half runs";
  }
}

TEST(RestoreFile, TheScreenLineGivesTheFramesPlace) {
  struct Case {
    const char* name;
    std::string text;
    char state;
    int32_t x, y, width, height, icon_x, icon_y;
  };
  const Case cases[] = {
      {"maximized", "SCREEN: 1024 768 10 20 640 480 5 6 M\n", 'M', 10, 20, 640, 480, 5, 6},
      {"iconic, the state word's first letter", "SCREEN: 1024 768 1 2 3 4 5 6 Iconic", 'I', 1, 2, 3, 4, 5, 6},
      {"blanks and lines between the words", "  SCREEN:\t1024\n768 7 8 300 200 0 0 N", 'N', 7, 8, 300, 200, 0, 0},
      {"a word that is no number gives 0", "SCREEN: 1024 768 x 8 300 200 0 0 N", 'N', 0, 8, 300, 200, 0, 0},
      // Geometry that would leave nothing of the frame on the screen is
      // brought back: no larger than the screen, 64 pixels (with the top
      // edge) on it at least.
      {"far right and below", "SCREEN: 1024 768 5000 5000 500 400 0 0 N", 'N', 960, 704, 500, 400, 0, 0},
      {"past 16 bits", "SCREEN: 1024 768 70000 70000 500 400 0 0 N", 'N', 960, 704, 500, 400, 0, 0},
      {"far left and above", "SCREEN: 1024 768 -5000 -5000 500 400 0 0 N", 'N', -436, 0, 500, 400, 0, 0},
      {"partly off the screen stays", "SCREEN: 1024 768 -200 300 500 400 0 0 N", 'N', -200, 300, 500, 400, 0, 0},
      {"larger than the screen", "SCREEN: 1024 768 0 0 20000 20000 0 0 N", 'N', 0, 0, 1024, 768, 0, 0},
      {"a small frame shows whole", "SCREEN: 1024 768 2000 -30 20 10 0 0 N", 'N', 1004, 0, 20, 10, 0, 0},
      {"no size keeps its place", "SCREEN: 1024 768 5000 5000 0 0 0 0 N", 'N', 5000, 5000, 0, 0, 0, 0},
      {"another screen size", "SCREEN: 800 600 10 20 640 480 5 6 M", 0, 10, 20, 640, 480, 5, 6},
      {"SCREEN: in lower case", "screen: 1024 768 10 20 640 480 5 6 M", 0, 0, 0, 0, 0, 0, 0},
      {"no state word", "SCREEN: 1024 768 10 20 640 480 5 6", 0, 10, 20, 640, 480, 5, 6},
      {"the line past 1024 bytes", std::string(1020, ' ') + "SCREEN: 1024 768 1 1 1 1 1 1 M", 0, 0, 0, 0, 0, 0, 0},
      {"empty", "", 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsing is against a 1024x768 screen; the state is 0 unless the keyword and the screen size
    // both match. Clamping keeps 64 pixels on screen: x 5000 with width 500 becomes 1024 - 64 =
    // 960 and y 704, while x -5000 becomes 64 - 500 = -436 and y is raised to 0. A 20-pixel-wide
    // frame at x 2000 becomes 1024 - 20 = 1004.
    const RestoreScreen r = startup_parse_restore(c.text, 1024, 768);
    EXPECT_EQ(r.state, c.state);
    // Fields are compared only when a case expects any. "another screen size" and "no state word"
    // have state 0 but still expect their numbers, so those are still compared.
    if (c.state == 0 && c.x == 0) continue;
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    EXPECT_EQ(r.icon_x, c.icon_x);
    EXPECT_EQ(r.icon_y, c.icon_y);
  }
}

// What the exit writes is what the next start reads: the line's exact
// text, and the place, size, icon and state back unchanged for frames the
// reader leaves alone (anywhere with 64 pixels on the screen).
TEST(RestoreFile, TheWrittenLineReadsBackTheSame) {
  struct Case {
    const char* name;
    RestoreScreen frame;
    char state_read;
  };
  auto frame = [](int32_t x, int32_t y, int32_t w, int32_t h, int32_t ix, int32_t iy, char state) {
    RestoreScreen r;
    r.x = x, r.y = y, r.width = w, r.height = h, r.icon_x = ix, r.icon_y = iy, r.state = state;
    return r;
  };
  const Case cases[] = {
      {"normal", frame(50, 40, 500, 400, 0, 0, 'N'), 'N'},
      {"maximised", frame(10, 20, 640, 480, 5, 6, 'M'), 'M'},
      {"iconic at its icon's place", frame(1, 2, 300, 200, 900, 700, 'I'), 'I'},
      {"partly off the left edge", frame(-200, 300, 500, 400, 0, 0, 'N'), 'N'},
      {"the whole screen", frame(0, 0, 1024, 768, 0, 0, 'N'), 'N'},
      {"no state known is normal", frame(7, 8, 300, 200, 0, 0, 0), 'N'},
      {"another letter is normal", frame(7, 8, 300, 200, 0, 0, 'x'), 'N'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The line is formatted and parsed against the same screen. A state of 0 or an unknown letter
    // reads back as 'N'.
    const std::string line = startup_format_restore(c.frame, 1024, 768);
    EXPECT_EQ(line.back(), '\n');
    const RestoreScreen r = startup_parse_restore(line, 1024, 768);
    EXPECT_EQ(r.state, c.state_read);
    EXPECT_EQ(r.x, c.frame.x);
    EXPECT_EQ(r.y, c.frame.y);
    EXPECT_EQ(r.width, c.frame.width);
    EXPECT_EQ(r.height, c.frame.height);
    EXPECT_EQ(r.icon_x, c.frame.icon_x);
    EXPECT_EQ(r.icon_y, c.frame.icon_y);
    EXPECT_EQ(startup_parse_restore(line, 800, 600).state, 0) << "another screen does not take it";
  }
  // The exact text: keyword, screen width and height, x, y, width, height, icon x, icon y, then
  // the state letter and a newline.
  EXPECT_EQ(startup_format_restore(frame(-5, 20, 640, 480, 5, 6, 'M'), 1024, 768),
            "SCREEN: 1024 768 -5 20 640 480 5 6 M\n");
}

// The restore file's place: ZORVEXRESTORE, else the configuration
// directory; the reader and the writer share it.
TEST(RestoreFile, ItLivesInZorvexrestoreElseTheConfigurationDirectory) {
  // The env_set calls here work between env_copy and env_drop_copy.
  ASSERT_EQ(env_copy(), 0);
  BaseState base;
  env_set("ZORVEXCONFIG", "/cfg/zx");
  struct Case {
    const char* restore;  // null: absent
    const char* dir;
  };
  // A trailing slash is added when missing. An empty ZORVEXRESTORE gives an empty directory, and
  // for it the file name is not checked.
  const Case cases[] = {{"/r/x", "/r/x/"}, {"/r/x/", "/r/x/"}, {nullptr, "/cfg/zx/"}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.restore ? c.restore : "absent");
    env_set("ZORVEXRESTORE", c.restore);
    EXPECT_EQ(config_restore_dir(base, "/opt/zx/"), c.dir);
    if (*c.dir) {
      EXPECT_EQ(startup_restore_file(base, "/opt/zx/"), std::string(c.dir) + "zrestore.zvx");
    }
  }
  env_drop_copy();
}

// The writer replaces the file whole: a new file, one over an old one
// (nothing of the old line left), a first run whose configuration
// directory is missing; a place that cannot take a file reports its error
// and leaves nothing behind.
TEST(RestoreFile, TheWriterReplacesTheFileWholeOrNotAtAll) {
  zvxtest::TempDir dir("zvx-restore");
  const std::string path = dir / "zrestore.zvx";
  const std::string long_line = "SCREEN: 1024 768 10000 10000 10000 10000 10000 10000 Normal\n";
  // The writer returns 0 on success and an errno value on failure.
  EXPECT_EQ(startup_write_restore(path, long_line), 0);
  EXPECT_EQ(slurp(path), long_line);
  EXPECT_EQ(startup_write_restore(path, "SCREEN: 1 2 3 4 5 6 7 8 M\n"), 0);
  EXPECT_EQ(slurp(path), "SCREEN: 1 2 3 4 5 6 7 8 M\n");

  const std::string first = dir / ".zorvex/zrestore.zvx";
  // The missing .zorvex directory is made on this first write.
  EXPECT_EQ(startup_write_restore(first, "SCREEN: 1 2 3 4 5 6 7 8 N\n"), 0);
  EXPECT_EQ(slurp(first), "SCREEN: 1 2 3 4 5 6 7 8 N\n");

  std::ofstream(dir / "plain") << "a file\n";
  EXPECT_EQ(startup_write_restore(dir / "plain/zrestore.zvx", "SCREEN: 1 2 3 4 5 6 7 8 N\n"), ENOTDIR);
  EXPECT_EQ(startup_write_restore(dir / "no/such/zrestore.zvx", "SCREEN: 1 2 3 4 5 6 7 8 N\n"), ENOENT);
  // Only what was written, and no half-made file beside it.
  int entries = 0;
  if (DIR* d = opendir(dir.path().c_str())) {
    while (dirent* e = readdir(d)) entries += e->d_name[0] != '.' ? 1 : 0;
    closedir(d);
  }
  EXPECT_EQ(entries, 2) << "zrestore.zvx and plain";
  EXPECT_EQ(slurp(dir / "plain"), "a file\n");
}

TEST(RestoreFile, TheDialogFontOfTheEnvironment) {
  struct Case {
    const char* text;
    bool parses;
    const char* face;
    int32_t size, style;
  };
  // A face alone gets size 10 and style 0, and a fourth field does not stop parsing. A size or
  // style that is not a number fails the parse.
  const Case cases[] = {
      {"Helvetica", true, "Helvetica", 10, 0}, {"Helvetica,12", true, "Helvetica", 12, 0},
      {"Times,14,1,7", true, "Times", 14, 1},  {"Times, 9 ,2", true, "Times", 9, 2},
      {"Times,big", false, "", 0, 0},          {"Times,12,bold", false, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RestoreScreen r;
    EXPECT_EQ(startup_parse_dialog_font(c.text, &r), c.parses);
    // dialog_font records whether the text parsed.
    EXPECT_EQ(r.dialog_font, c.parses);
    if (!c.parses) continue;
    EXPECT_EQ(r.dialog_face, c.face);
    EXPECT_EQ(r.dialog_size, c.size);
    EXPECT_EQ(r.dialog_style, c.style);
  }
}

TEST(RestoreFile, TheConfigurationDirectoryGoesFirstInTheSearchPath) {
  ASSERT_EQ(env_copy(), 0);
  BaseState base;
  env_set("ZORVEXCONFIG", "/cfg/zx");
  struct Case {
    const char* before;  // null: absent
    const char* after;
  };
  // The configuration directory, with a slash, goes in front unless ZORVEXPATH's first entry
  // already is that directory, with or without its slash. An absent ZORVEXPATH becomes the bare
  // directory, and "/cfg/zxmore" is another entry, so it still gets the prefix.
  const Case cases[] = {
      {nullptr, "/cfg/zx"},
      {"/cfg/zx", "/cfg/zx"},
      {"/cfg/zx/", "/cfg/zx/"},
      {"/cfg/zx:/usr/lib", "/cfg/zx:/usr/lib"},
      {"/cfg/zx/:/usr/lib", "/cfg/zx/:/usr/lib"},
      {"/cfg/zxmore:/usr/lib", "/cfg/zx/:/cfg/zxmore:/usr/lib"},
      {"/usr/lib", "/cfg/zx/:/usr/lib"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before ? c.before : "absent");
    if (c.before)
      env_set("ZORVEXPATH", c.before);
    else
      env_set("ZORVEXPATH", nullptr);
    config_path_prepend(base, "/opt/zx/");
    const char* now = env_get("ZORVEXPATH");
    ASSERT_NE(now, nullptr);
    EXPECT_STREQ(now, c.after);
  }
  env_drop_copy();
}

}  // namespace
