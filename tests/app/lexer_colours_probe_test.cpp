// The lexers as the shipped program runs them: a lexer file's parse error
// reaches the macros' _clex_error and the message line, the editor colours
// what it can of a file whose lexer failed, each class of a lexer shows in
// its colours, typing a comment's start recolours the lines below, and the
// colour search moves by comments while the line flags keep the lexer's
// state.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_display.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace lexer_colour_probes {

using namespace display_probe;
using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

// A macro line that gives colour pair `index` a foreground (and background).
std::string set_pair(int index, const Ink& fg, const Ink* bg = nullptr) {
  std::string s = "  push_const \"" + std::to_string(index) + "\"\n  push_const \"" + fg.bgr + "\"\n";
  if (bg) s += "  push_const \"" + std::string(bg->bgr) + "\"\n";
  return s + "  color " + (bg ? "3" : "2") + "\n  pop\n";
}

// A lexer file whose C section names a key the parser does not know. Loaded
// over the default one, the next use of the C lexer (the editor window of a
// .c file) parses it and meets the error; the frame then runs _clex_error
// with the report, once the editor is idle.
TEST(ProbeDisplay, ALexerFilesParseErrorReachesClexError) {
  const ProbeResult r =
      probe::run_to_end({.source = R"(
proc _clex_error(text)
  push_const "report"
  push_var $text
  call_link 2, note
  exit 0
  return
end

private probe()
  push_const "bad.zlx"
  load_lexer_file
  push_const "loaded"
  push_var $rc
  call_link 2, note
  push_const "b.c"
  edit
  return
end
)",
                         .files = {{"a.txt", "a\n"},
                                   {"b.c", "int main() { return 0; }\n"},
                                   {"bad.zlx", "[C]\nIDCHARS=a-z a-z\nCASE-SENSITIVE=Y\nKEYWORDS=int\nBOGUS=1\n"}},
                         .args = {"a.txt"}},
                        15s);
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("loaded"), "0") << r.describe();
  EXPECT_EQ(r.note("report"), std::string("bad.zlx\0-3555 C]BOGUS=1", 23)) << r.describe();
}

// Without a procedure of the user's, the default macros' _clex_error shows
// the report on the message line: the file, what is wrong and where.
TEST(ProbeDisplay, TheDefaultMacrosShowALexerFilesErrorOnTheMessageLine) {
  const ProbeResult r =
      probe::run_to_end({.source = R"(
proc probe-look()
  push_const "bad.zlx"
  get_message 0
  pos 2
  push_const "0"
  num_eq
  jump_if_true @later
  push_const "shown"
  get_message 0
  call_link 2, note
  exit 0
later:
  return
end

private probe()
  push_const "bad.zlx"
  load_lexer_file
  push_const "b.c"
  edit
)" + probe::start_timer("100", "probe-look") +
                                   R"(  return
end
)",
                         .files = {{"a.txt", "a\n"},
                                   {"b.c", "int main() { return 0; }\n"},
                                   {"bad.zlx", "[C]\nIDCHARS=a-z a-z\nCASE-SENSITIVE=Y\nKEYWORDS=int\nBOGUS=1\n"}},
                         .args = {"a.txt"}},
                        15s);
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("shown"), "bad.zlx: Invalid name in [C]BOGUS=1") << r.describe();
}

// A lexer file whose C section breaks off at a key the parser does not
// know: what came before it (the keyword "int" and the line comment) still
// colours, what comes after ("return") does not. The default macros show
// the error on the message line; the editor goes on colouring.
TEST(ProbeDisplay, ALexerErrorIsShownAndTheEditorColoursWhatItCan) {
  auto p = start({.source = R"(
global probe-seen = ""

proc probe-look()
  push_var $probe-seen
  push_const ""
  str_ne
  jump_if_true @later
  push_const "bad.zlx"
  get_message 0
  pos 2
  push_const "0"
  num_eq
  jump_if_true @later
  get_message 0
  assign $probe-seen
  push_const "shown"
  push_var $probe-seen
  call_link 2, note
later:
  return
end

private slot-at(key, line)
  push_const "go-to-line "
  push_var $line
  concat
  execute
  push_var $key
  push_const "0"
  push_const "G"
  color_coding 2
  call_link 2, note
  return
end

)" + probe::quit_on("F12", probe::Quit::Exit, R"(  push_const "int"
  push_const "1"
  call_link 2, slot-at
  push_const "return"
  push_const "2"
  call_link 2, slot-at
  push_const "comment"
  push_const "3"
  call_link 2, slot-at
)") + R"(
private probe()
)" + set_pair(16, kRed) + set_pair(20, kGreen) +
                            R"(
  push_const "bad.zlx"
  load_lexer_file
  push_const "loaded"
  push_var $rc
  call_link 2, note
  push_const "b.c"
  edit
)" + probe::start_timer("100", "probe-look") +
                            R"(  return
end

)",
                  .files = {{"a.txt", "a\n"},
                            {"b.c", "int int int\nreturn return\n// comment\n"},
                            {"bad.zlx",
                             "[C]\nIDCHARS=a-z a-z\nCASE-SENSITIVE=Y\nKEYWORDS=int\nLINECOMMENT=//\n"
                             "BOGUS=1\nKEYWORDS=return\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->wait_note("shown", 15s)) << p->notes();
  EXPECT_EQ(p->note("shown"), "bad.zlx: Invalid name in [C]BOGUS=1");
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  // The keyword and the comment show in their colours, the keyword above.
  Spread kw, comment;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        kw = spread_of(p->display(), editor_pane(*p), kRed.rgb);
        comment = spread_of(p->display(), editor_pane(*p), kGreen.rgb);
        return kw.count > 10 && comment.count > 10;
      },
      10s))
      << "keyword " << kw.count << ", comment " << comment.count;
  EXPECT_LT(kw.last, comment.first);
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("loaded"), "0") << r.describe();
  EXPECT_EQ(r.note("int"), "16") << r.describe();
  EXPECT_EQ(r.note("return"), "1") << "the keyword after the error is plain text: " << r.describe();
  EXPECT_EQ(r.note("comment"), "20") << r.describe();
}

// Each colour class reaches the screen in its own slot's colours, one class
// per line: keyword, number, string, comment, preprocessor keyword and the
// first symbol set, top to bottom. A line that ends in a line comment
// keeps the comment's paper to the row's end. A directive written with
// blanks after its "#" colours whole as the directive, and its word,
// also a keyword, not as one.
TEST(ProbeDisplay, TheLexerColoursEachClassOnTheScreen) {
  auto p = probe::start_ready({.source = "\n" + probe::quit_on("F12", probe::Quit::SaveFirst) + R"(
private probe()
)" + set_pair(16, kRed) + set_pair(18, kGreen) +
                                         set_pair(19, kBlue) + set_pair(20, kMagenta, &kPale) + set_pair(21, kYellow) +
                                         set_pair(22, kCyan) + R"(
  push_const "t.zlx"
  load_lexer_file
  push_const "loaded"
  push_var $rc
  call_link 2, note
  push_const "t.c"
  edit
  bottom_of_buffer
)" + probe::note_ready() + R"(  return
end

)",
                               // The cursor waits on the empty last line: the
                               // caret of the window with the keyboard
                               // inverts no class's colours.
                               .files = {{"a.txt", "a\n"},
                                         {"t.c", "kw kw kw\n12345 678\n\"string\"\n// comment\n#   else\n== == ==\n\n"},
                                         {"t.zlx",
                                          "[C]\nIDCHARS=a-z a-z0-9\nCASE-SENSITIVE=Y\nMLCOMMENT=/* */\nLINECOMMENT=//\n"
                                          "STYLES=DQUOTE\nPPKEYWORDS=#else\nKEYWORDS=kw else\nSYMBOL1===\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->note("loaded"), "0");
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  struct Case {
    const char* what;
    unsigned long rgb;
  };
  const Case classes[] = {{"keyword", kRed.rgb},     {"number", kGreen.rgb},        {"string", kBlue.rgb},
                          {"comment", kMagenta.rgb}, {"preprocessor", kYellow.rgb}, {"symbol", kCyan.rgb}};
  std::vector<Spread> seen(std::size(classes));
  EXPECT_TRUE(xtest::eventually(
      [&] {
        for (size_t i = 0; i < std::size(classes); ++i)
          seen[i] = spread_of(p->display(), editor_pane(*p), classes[i].rgb);
        return std::all_of(seen.begin(), seen.end(), [](const Spread& s) { return s.count > 10; });
      },
      10s));
  for (size_t i = 0; i < std::size(classes); ++i) {
    SCOPED_TRACE(classes[i].what);
    EXPECT_GT(seen[i].count, 10);
    if (i > 0) {
      EXPECT_LT(seen[i - 1].last, seen[i].first) << "one line below the other";
    }
  }
  // The comment's paper runs on to the right of its text.
  const Window pane = editor_pane(*p);
  const Spread& comment = seen[3];
  if (comment.first >= 0) {
    EXPECT_EQ(p->pixel(pane, width_of(p->display(), pane) / 2, (comment.first + comment.last) / 2), kPale.rgb)
        << "the rest of a line-comment row";
  }
  probe::end_with_key(*p, frame);
}

// Typing "/*" at the start of the first line turns every line below into
// comment on the screen; deleting it again gives them their plain colour
// back. Real keys, colours read back.
TEST(ProbeDisplay, TypingACommentStartRecoloursTheLinesBelow) {
  auto p = probe::start_ready({.source = "\n" + probe::quit_on("F12", probe::Quit::SaveFirst) + R"(
private probe()
)" + set_pair(20, kMagenta) + "\n" + probe::note_ready() +
                                         R"(  return
end

)",
                               .files = {{"a.c", "alpha\nbeta\ngamma\ndelta\nepsilon\n"}},
                               .args = {"a.c"}});
  ASSERT_TRUE(p);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  // The text: black ink in the left half of the editor window.
  Spread text;
  ASSERT_TRUE(xtest::eventually(
      [&] {
        const Window pane = editor_pane(*p);
        text = spread_of(p->display(), pane, 0x000000, 0, width_of(p->display(), pane) / 2, kBelowMenuBar);
        return text.count > 50;
      },
      10s));
  // A relayout may leave the pane unreadable for a moment: read until it is.
  Spread before;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        before = spread_of(p->display(), editor_pane(*p), kMagenta.rgb);
        return before.read;
      },
      10s))
      << "the editor pane could not be read";
  EXPECT_EQ(before.count, 0) << "no comment yet";
  ASSERT_TRUE(p->keys(frame, {"slash", "asterisk"}));
  Spread comment;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        comment = spread_of(p->display(), editor_pane(*p), kMagenta.rgb);
        return comment.count > 0 && comment.last >= text.last - 2;
      },
      10s))
      << "the comment reaches the last line: rows " << comment.first << ".." << comment.last << ", text to "
      << text.last;
  ASSERT_TRUE(p->keys(frame, {"BackSpace", "BackSpace"}));
  EXPECT_TRUE(xtest::eventually(
      [&] {
        const Spread s = spread_of(p->display(), editor_pane(*p), kMagenta.rgb);
        return s.read && s.count == 0;
      },
      10s))
      << "plain again";
  probe::end_with_key(*p, frame);
  EXPECT_EQ(probe::slurp(p->path("a.c")), "alpha\nbeta\ngamma\ndelta\nepsilon\n");
}

// The colour search walks from the cursor to the next character in (O) or
// out of (N) the named slots, forwards and backwards (-), and reads the
// slot under the cursor (G); it finds nothing past the last line. A line's
// flags word keeps the lexer state in its low bits whatever is written to
// it; only the bits the built-in allows change.
TEST(ProbeDisplay, TheColourSearchMovesByCommentsAndTheLineFlagsKeepTheLexerState) {
  const ProbeResult r =
      probe::run_to_end({.source = R"(
private search(key, mask, options)
  push_var $mask
  push_var $options
  color_coding 2
  push_const " "
  concat
  property_get_current "line"
  concat
  push_const ","
  concat
  property_get_current "column"
  concat
  assign $options
  push_var $key
  push_var $options
  call_link 2, note
  return
end

private flags(key)
  push_var $key
  line_flags 0
  call_link 2, note
  return
end

private probe()
  push_const "o1"
  push_const "32"
  push_const "O"
  call_link 3, search
  push_const "n1"
  push_const "32"
  push_const "N"
  call_link 3, search
  push_const "o2"
  push_const "32"
  push_const "O"
  call_link 3, search
  push_const "back"
  push_const "32"
  push_const "-N"
  call_link 3, search
  push_const "g-plain"
  push_const "0"
  push_const "G"
  call_link 3, search
  push_const "none"
  push_const "4"
  push_const "O"
  call_link 3, search
  push_const "go-to-line 1"
  execute
  push_const "flags1"
  call_link 1, flags
  push_const "go-to-line 3"
  execute
  push_const "flags3"
  call_link 1, flags
  push_const "set"
  push_const "256"
  line_flags 1
  call_link 2, note
  push_const "low"
  push_const "0"
  push_const "15"
  line_flags 2
  call_link 2, note
  push_const "cleared"
  push_const "0"
  push_const "256"
  line_flags 2
  call_link 2, note
  exit 0
  return
end
)",
                         .files = {{"c.c", "int a;\nx = 1; /* one\ntwo */ y = 2;\nz = 3; // three\n"}},
                         .args = {"c.c"}});
  ASSERT_TRUE(r.ended) << r.describe();
  struct Case {
    const char* key;
    const char* want;  // result, line, column
  };
  const Case cases[] = {
      {"o1", "0 2,8"},        // the comment's "/*"
      {"n1", "0 3,7"},        // the blank after "*/"
      {"o2", "0 4,8"},        // the line comment
      {"back", "0 4,7"},      // the blank before it
      {"g-plain", "1 4,7"},   // a blank in plain text: slot 1
      {"none", "-3022 4,7"},  // no keyword after the cursor: the cursor stays
  };
  for (const Case& c : cases) EXPECT_EQ(r.note(c.key), c.want) << c.key << ": " << r.describe();
  auto num = [&](const char* key) { return std::stol(r.note(key).value_or("-1")); };
  EXPECT_EQ(num("flags1") & 15, 0) << r.describe();
  EXPECT_EQ(num("flags3") & 15, 1) << "line 3 starts inside the comment: " << r.describe();
  EXPECT_EQ(num("set") & 15, 1) << r.describe();
  EXPECT_EQ(num("set") & 0x100, 0x100) << r.describe();
  EXPECT_EQ(num("low") & 15, 1) << "the low bits are never written: " << r.describe();
  EXPECT_EQ(num("cleared") & 0x100, 0) << r.describe();
  EXPECT_EQ(num("cleared") & 15, 1) << r.describe();
}

}  // namespace lexer_colour_probes
