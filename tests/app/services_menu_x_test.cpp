// The editor's services as a user reaches them from the Tools menu and its
// keys, in the real zorvex program on a private X server: the spelling
// check's menu of choices, printing to a PostScript file that Ghostscript
// reads back, and tags found and left again. Checked by the files written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"
#include "tests/command_output.h"

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using editor_x::eventually;
using editor_x::slurp;

class ServicesMenuX : public editor_x::EditorXFixture {
 protected:
  ServicesMenuX() : EditorXFixture("zvx-svcmenu") {}

  bool click(Window w, int x, int y) {
    return server_->xdotool(
        {"mousemove", "--window", std::to_string(w), std::to_string(x), std::to_string(y), "click", "1"});
  }
  // Opens the Tools menu and chooses the item of `mnemonic`.
  bool tools(const std::string& mnemonic) {
    if (!server_->focus(frame_) || !keys({"alt+t"})) return false;
    if (!eventually([&] { return open_popup() != 0; })) return false;
    return keys({mnemonic});
  }
  bool command(const std::string& line) { return click_command_line() && type(line) && keys({"Return"}); }
  // Saves (Ctrl+S) until the file holds `text`.
  bool saved_holds(const std::string& path, const std::string& text) {
    return eventually([&] { return keys({"ctrl+s"}) && slurp(path).find(text) != std::string::npos; }, 20s, 250ms);
  }
};

// ---- spelling --------------------------------------------------------------

// Tools > Check Spelling selects the first misspelt word and offers its
// suggestions in a menu: the one clicked replaces it. The check goes on to
// the next word, which Add to Dictionary puts in the user's dictionary;
// the lines the suggestions passed through are gone from the buffer.
TEST_F(ServicesMenuX, AMisspeltWordIsReplacedAndAnotherAddedFromTheMenu) {
  if (!std::ifstream(std::string(ZVX_BINARY_DIR) + "/app/smain.dct")) GTEST_SKIP() << "the dictionaries are not built";
  const std::string path = dir_ / "spell.txt";
  std::ofstream(path) << "We recieve zorvexish letters.\nThe end.\n";
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(tools("s"));
  Window first = 0;
  std::vector<std::array<int, 2>> items;
  // Its suggestions, a separator, Skip, Add to Dictionary and Stop.
  ASSERT_TRUE(eventually([&] { return (first = open_popup()) != 0 && (items = menu_rows(first)).size() >= 5; }))
      << "no menu of choices";
  ASSERT_TRUE(click(first, 20, (items[0][0] + items[0][1]) / 2)) << "the first suggestion";
  Window second = 0;
  ASSERT_TRUE(eventually([&] { return (second = open_popup(first)) != 0 && (items = menu_rows(second)).size() >= 4; }))
      << "no menu for the second word";
  const auto& add = items[items.size() - 2];
  ASSERT_TRUE(click(second, 20, (add[0] + add[1]) / 2)) << "Add to Dictionary";
  ASSERT_TRUE(eventually([&] { return open_popup() == 0; })) << "the check ended";
  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_TRUE(saved_holds(path, "receive"));
  EXPECT_EQ(slurp(path), "We receive zorvexish letters.\nThe end.\n");
  EXPECT_EQ(slurp(dir_ / ".zorvex/userdct1.lst"), "zorvexish\n");
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// Shift+F7 checks from the cursor; Stop ends the check with the text as it was
// and the cursor after the word.
TEST_F(ServicesMenuX, StopLeavesTheTextAsItWas) {
  if (!std::ifstream(std::string(ZVX_BINARY_DIR) + "/app/smain.dct")) GTEST_SKIP() << "the dictionaries are not built";
  const std::string path = dir_ / "stop.txt";
  std::ofstream(path) << "Teh cat sat.\n";
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(keys({"shift+F7"}));
  Window menu = 0;
  std::vector<std::array<int, 2>> items;
  ASSERT_TRUE(eventually([&] { return (menu = open_popup()) != 0 && (items = menu_rows(menu)).size() >= 4; }));
  ASSERT_TRUE(click(menu, 20, (items.back()[0] + items.back()[1]) / 2)) << "Stop";
  ASSERT_TRUE(eventually([&] { return open_popup() == 0; }));
  ASSERT_TRUE(type("X"));
  ASSERT_TRUE(saved_holds(path, "X"));
  EXPECT_EQ(slurp(path), "TehX cat sat.\n") << "no suggestion lines left, the cursor after the word";
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// The menu of choices opens just below the misspelt word, at its start,
// covering none of it; a replacement chosen there is one step for Ctrl+Z,
// and undoing it and the edit before it gives back the file's very bytes.
TEST_F(ServicesMenuX, TheChoicesShowBelowTheWordAndAReplacementIsOneUndoStep) {
  if (!std::ifstream(std::string(ZVX_BINARY_DIR) + "/app/smain.dct")) GTEST_SKIP() << "the dictionaries are not built";
  const std::string path = dir_ / "undo.txt", original = "We recieve letters.\n\nThe end.\n";
  std::ofstream(path) << original;
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  // An edit of its own first: a digit on the empty line.
  ASSERT_TRUE(keys({"Down"}));
  ASSERT_TRUE(type("7"));
  ASSERT_TRUE(keys({"Up", "Home"}));
  ASSERT_TRUE(keys({"shift+F7"}));
  Window menu = 0;
  std::vector<std::array<int, 2>> items;
  ASSERT_TRUE(eventually([&] { return (menu = open_popup()) != 0 && (items = menu_rows(menu)).size() >= 5; }));
  // "recieve" is columns 4 to 10 of the file's first line.
  const editor_x::Box area = text_area();
  ASSERT_NE(area.w, 0u);
  int word_x = 0, word_y = 0;
  Window child = 0;
  ASSERT_TRUE(XTranslateCoordinates(d_, area.w, DefaultRootWindow(d_), editor_x::kTextLeft + 3 * editor_x::kCellW,
                                    editor_x::kFirstLineRow * editor_x::kLineH, &word_x, &word_y, &child));
  const int word_bottom = word_y + editor_x::kLineH;
  XWindowAttributes m{};
  ASSERT_TRUE(XGetWindowAttributes(d_, menu, &m));
  EXPECT_GE(m.y, word_bottom) << "the menu covers none of the word";
  EXPECT_LE(m.y, word_bottom + editor_x::kLineH) << "the menu is just below the word";
  EXPECT_NEAR(m.x, word_x, 2 * editor_x::kCellW) << "the menu starts where the word does";
  ASSERT_TRUE(click(menu, 20, (items[0][0] + items[0][1]) / 2)) << "the first suggestion";
  ASSERT_TRUE(eventually([&] { return open_popup() == 0; })) << "no other misspelt word";
  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_TRUE(saved_holds(path, "receive"));
  EXPECT_EQ(slurp(path), "We receive letters.\n7\nThe end.\n");
  // The first Ctrl+Z takes the replacement back, the second the digit.
  ASSERT_TRUE(keys({"ctrl+z"}));
  ASSERT_TRUE(saved_holds(path, "recieve"));
  EXPECT_EQ(slurp(path), "We recieve letters.\n7\nThe end.\n");
  ASSERT_TRUE(keys({"ctrl+z"}));
  ASSERT_TRUE(eventually([&] { return keys({"ctrl+s"}) && slurp(path) == original; }, 20s, 250ms)) << slurp(path);
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// The menu of choices takes the keyboard as every menu does: Down lights
// the first suggestion and Enter chooses it; in the next word's menu Up
// goes round to Stop, and Enter ends the check there.
TEST_F(ServicesMenuX, TheChoicesAreChosenWithTheKeys) {
  if (!std::ifstream(std::string(ZVX_BINARY_DIR) + "/app/smain.dct")) GTEST_SKIP() << "the dictionaries are not built";
  const std::string path = dir_ / "keys.txt";
  std::ofstream(path) << "We recieve zorvexish letters.\n";
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(keys({"shift+F7"}));
  Window first = 0;
  std::vector<std::array<int, 2>> items;
  ASSERT_TRUE(eventually([&] { return (first = open_popup()) != 0 && (items = menu_rows(first)).size() >= 5; }));
  const xtest::Image before = xtest::read_image(d_, first, 0, items[0][0], 20, items[0][1] - items[0][0] + 1);
  ASSERT_TRUE(before);
  ASSERT_TRUE(keys({"Down"}));
  // The first row drawn lit: its left end no longer shows the paper.
  EXPECT_TRUE(eventually([&] {
    const xtest::Image now = xtest::read_image(d_, first, 0, items[0][0], 20, items[0][1] - items[0][0] + 1);
    return now && XGetPixel(now.get(), 10, 0) != XGetPixel(before.get(), 10, 0);
  })) << "Down lit nothing";
  ASSERT_TRUE(keys({"Return"}));
  Window second = 0;
  ASSERT_TRUE(eventually([&] { return (second = open_popup(first)) != 0 && (items = menu_rows(second)).size() >= 4; }))
      << "Enter chose nothing";
  ASSERT_TRUE(keys({"Up", "Return"}));
  ASSERT_TRUE(eventually([&] { return open_popup() == 0; })) << "Stop ends the check";
  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_TRUE(saved_holds(path, "receive"));
  EXPECT_EQ(slurp(path), "We receive zorvexish letters.\n");
  EXPECT_FALSE(std::ifstream(dir_ / ".zorvex/userdct1.lst")) << "Stop adds nothing";
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// A replacement changes the misspelt word alone: on a line longer than the
// right margin, and on a line of 103 characters, the line is not broken at
// the margin and the line after it stays its own; in overwrite mode the
// text after the word stays.
TEST_F(ServicesMenuX, AReplacementChangesTheWordAlone) {
  if (!std::ifstream(std::string(ZVX_BINARY_DIR) + "/app/smain.dct")) GTEST_SKIP() << "the dictionaries are not built";
  const std::string path = dir_ / "wide.txt";
  const std::string first =
                        "the quick brown fox jumps over the lazy dog and the quick brown fox jumps over the lazy dog "
                        "we recieve it",
                    third =
                        "a lazy dog and the quick brown fox jumps over the lazy dog and the quick brown fox went "
                        "home to recieve",
                    text = first + "\nSecond line.\n" + third + "\nwe recieve it\n";
  ASSERT_EQ(third.size(), 103u);
  std::ofstream(path) << text;
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  // The first suggestion for each misspelt word, and Stop at the last one;
  // then in overwrite mode from the start of the last line.
  ASSERT_TRUE(keys({"shift+F7"}));
  Window shown = 0;
  for (int word = 0; word < 4; ++word) {
    SCOPED_TRACE(word);
    if (word == 3) {
      ASSERT_TRUE(server_->focus(frame_));
      ASSERT_TRUE(keys({"Home", "Insert", "shift+F7"}));
      shown = 0;
    }
    Window menu = 0;
    std::vector<std::array<int, 2>> items;
    ASSERT_TRUE(eventually([&] { return (menu = open_popup(shown)) != 0 && (items = menu_rows(menu)).size() >= 5; }));
    const auto& item = word == 2 ? items.back() : items[0];
    ASSERT_TRUE(click(menu, 20, (item[0] + item[1]) / 2));
    if (word == 2) {
      ASSERT_TRUE(eventually([&] { return open_popup() == 0; })) << "Stop";
    }
    shown = menu;
  }
  ASSERT_TRUE(eventually([&] { return open_popup() == 0; })) << "no other misspelt word";
  ASSERT_TRUE(server_->focus(frame_));
  std::string want = text;
  for (size_t at; (at = want.find("recieve")) != std::string::npos;) want.replace(at, 7, "receive");
  ASSERT_TRUE(
      eventually([&] { return keys({"ctrl+s"}) && slurp(path).find("recieve") == std::string::npos; }, 20s, 250ms))
      << slurp(path);
  EXPECT_EQ(slurp(path), want);
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// ---- printing --------------------------------------------------------------

// The text Ghostscript reads from a PostScript file.
std::string ps_text(const std::string& ps) {
  return output_of("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=- '" + ps + "' 2>&1");
}

bool lpr_on_path() {
  for (const char* d : {"/usr/local/bin", "/usr/bin", "/bin"})
    if (::access((std::string(d) + "/lpr").c_str(), X_OK) == 0) return true;
  return false;
}

// The first print asks where in the command line, with a PostScript file
// named after the buffer; Enter prints there and Ghostscript reads the
// buffer's text from it. The next print goes there without asking, and
// Print Selection prints only the selected line.
TEST_F(ServicesMenuX, PrintingGoesToAPostScriptFileGhostscriptReads) {
  if (lpr_on_path()) GTEST_SKIP() << "with lpr the print goes to the printer";
  const std::string path = dir_ / "notes.txt", ps = dir_ / "notes.ps";
  std::ofstream(path) << "Hello printed world\nsecond line here\n";
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(tools("p"));
  ASSERT_TRUE(eventually([&] { return open_popup() == 0; }));
  ASSERT_TRUE(keys({"Return"})) << "the suggested name taken";
  ASSERT_TRUE(eventually([&] { return ps_text(ps).find("Hello printed world") != std::string::npos; }, 20s, 250ms))
      << ps_text(ps);
  EXPECT_NE(ps_text(ps).find("second line here"), std::string::npos) << ps_text(ps);

  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_TRUE(type("Again "));
  ASSERT_TRUE(keys({"ctrl+p"}));
  ASSERT_TRUE(eventually([&] { return ps_text(ps).find("Again Hello") != std::string::npos; }, 20s, 250ms))
      << ps_text(ps);

  ASSERT_TRUE(keys({"Down", "Home", "shift+End"}));
  ASSERT_TRUE(keys({"ctrl+shift+p"}));
  ASSERT_TRUE(eventually([&] { return ps_text(ps).find("Again Hello") == std::string::npos; }, 20s, 250ms))
      << ps_text(ps);
  EXPECT_NE(ps_text(ps).find("second line here"), std::string::npos) << ps_text(ps);
  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_TRUE(saved_holds(path, "Again"));
  EXPECT_EQ(slurp(path), "Again Hello printed world\nsecond line here\n") << "the buffer as it was";
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// The printed page shows the Latin-1 characters the screen shows: the
// font is re-encoded, so byte 0xE9 prints as é (not the standard
// encoding's Ø), and the quote and the grave accent stay straight.
TEST_F(ServicesMenuX, PrintedLatin1CharactersAreTheScreens) {
  const std::string path = dir_ / "latin.txt", ps = dir_ / "latin.ps";
  std::ofstream(path) << "caf\xE9 na\xEFve \xC5ngstr\xF6m \xBD 'q' `g`\n";
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(command("print-to-file " + ps));
  ASSERT_TRUE(eventually([&] { return ps_text(ps).find("caf") != std::string::npos; }, 20s, 250ms)) << ps_text(ps);
  EXPECT_NE(ps_text(ps).find("caf\u00e9 na\u00efve \u00c5ngstr\u00f6m \u00bd 'q' `g`"), std::string::npos)
      << ps_text(ps);
  const std::string bytes = slurp(ps);
  EXPECT_NE(bytes.find("caf\\351 na\\357ve"), std::string::npos) << "the bytes as they are";
  EXPECT_NE(bytes.find("ISOLatin1Encoding"), std::string::npos) << bytes;
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(slurp(path), "caf\xE9 na\xEFve \xC5ngstr\xF6m \xBD 'q' `g`\n");
}

// A file that cannot be written is said so on the message line, and the
// buffer stays as it was.
TEST_F(ServicesMenuX, APrintThatFailsSaysSo) {
  if (lpr_on_path()) GTEST_SKIP() << "with lpr the print goes to the printer";
  const std::string path = dir_ / "fail.txt";
  std::ofstream(path) << "text\n";
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(message_ink(), 0);
  ASSERT_TRUE(command("print-to-file " + (dir_ / "no-such-dir/out.ps")));
  EXPECT_TRUE(eventually([&] { return message_ink() > 30; })) << "the failure shows";
  EXPECT_FALSE(std::ifstream(dir_ / "no-such-dir/out.ps"));
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(slurp(path), "text\n");
}

// ---- tags ------------------------------------------------------------------

// F12 on a call goes to the function's definition, Shift+F12 (Tools >
// Tag Back) back to the call; Tools > Find Tag finds a struct. Ctrl+F12
// lists the file's definitions in a new buffer.
TEST_F(ServicesMenuX, ATagIsFoundAndTheCursorGoesBack) {
  const std::string path = dir_ / "t.c", listed = dir_ / "tags.txt";
  std::ofstream(path) << "int count;\n"
                         "\n"
                         "struct point { int x; };\n"
                         "\n"
                         "static int area(int w) {\n"
                         "  return w;\n"
                         "}\n"
                         "\n"
                         "int use(struct point p) { return area(2); }\n";
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(command("go-to-line 9"));
  ASSERT_TRUE(server_->focus(frame_));
  // Onto the last letter of "area" in the call.
  ASSERT_TRUE(keys(std::vector<std::string>(36, "Right")));
  ASSERT_TRUE(keys({"F12"}));
  ASSERT_TRUE(type("A"));
  ASSERT_TRUE(tools("b"));
  ASSERT_TRUE(eventually([&] { return open_popup() == 0; }));
  ASSERT_TRUE(type("B"));
  ASSERT_TRUE(keys({"Home"}));
  ASSERT_TRUE(keys(std::vector<std::string>(17, "Right")));  // into "point"
  ASSERT_TRUE(tools("t"));
  ASSERT_TRUE(eventually([&] { return open_popup() == 0; }));
  ASSERT_TRUE(type("C"));
  ASSERT_TRUE(keys({"shift+F12"}));
  ASSERT_TRUE(type("D"));
  ASSERT_TRUE(saved_holds(path, "D"));
  const std::string text = slurp(path);
  EXPECT_NE(text.find("\nCstruct point"), std::string::npos) << text;
  EXPECT_NE(text.find("Astatic int area"), std::string::npos) << "the definition's start: " << text;
  EXPECT_NE(text.find("int use(struct poDint p) { return areBa(2); }"), std::string::npos)
      << "back where each was found from: " << text;

  ASSERT_TRUE(keys({"ctrl+F12"}));
  ASSERT_TRUE(command("save-as " + listed));
  ASSERT_TRUE(eventually([&] { return slurp(listed).find("area(proc)") != std::string::npos; })) << slurp(listed);
  const std::string tags = slurp(listed);
  for (const char* tag : {"count(gvar)", "area(proc)", "use(proc)"})
    EXPECT_NE(tags.find(tag), std::string::npos) << tag << " in\n" << tags;
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

// F12 and Ctrl+F12 in a buffer of a language the tag parser does not read
// (Python) say so on the message line and go nowhere: the keys typed after
// each land where the cursor was, in the same buffer.
TEST_F(ServicesMenuX, TagsInALanguageTheParserDoesNotReadSaySo) {
  const std::string path = dir_ / "wrap.py";
  const std::string text =
      "from textwrap import TextWrapper\n"
      "\n"
      "def f(x):\n"
      "    return (x)\n"
      "\n"
      "w = TextWrapper(width=70)\n";
  std::ofstream(path) << text;
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(command("go-to-line 6"));
  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_EQ(message_ink(), 0);
  ASSERT_TRUE(keys({"F12"}));
  EXPECT_TRUE(eventually([&] { return message_ink() > 30; })) << "a message";
  ASSERT_TRUE(type("Z"));
  ASSERT_TRUE(keys({"ctrl+F12"}));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(type("Y"));
  ASSERT_TRUE(saved_holds(path, "Y"));
  EXPECT_EQ(slurp(path),
            "from textwrap import TextWrapper\n\ndef f(x):\n    return (x)\n\nZYw = TextWrapper(width=70)\n");
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// A word with no definition, and Tag Back with nowhere to go, say so.
TEST_F(ServicesMenuX, ATagNotFoundSaysSo) {
  const std::string path = dir_ / "u.c";
  std::ofstream(path) << "int f(void) { return nowhere(); }\n";
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  for (const char* key : {"shift+F12", "F12"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(command("go-to-line 1"));
    ASSERT_TRUE(synced());
    ASSERT_EQ(message_ink(), 0);
    ASSERT_TRUE(server_->focus(frame_));
    ASSERT_TRUE(keys(std::vector<std::string>(24, "Right")));  // into "nowhere"
    ASSERT_TRUE(keys({key}));
    EXPECT_TRUE(eventually([&] { return message_ink() > 30; })) << "a message";
  }
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(slurp(path), "int f(void) { return nowhere(); }\n");
}

}  // namespace
