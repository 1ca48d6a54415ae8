// What the shipped editor copies, read byte for byte by another client
// (xclip) on a private X server. Zero bytes: the editor keeps them in its
// text, and its copies carry them, inside and at the end, in one reply and
// by INCR, on CLIPBOARD and PRIMARY; its pastes, of its own copy and of
// another program's, keep them too. Lines wider than the last column (tabs
// make a line of 1021 bytes 1028 columns wide): a selection to their end
// takes them whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using editor_x::eventually;
using editor_x::slurp;

// Where two byte strings part, with a few bytes of each from there.
std::string where_they_differ(const std::string& want, const std::string& got) {
  size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  const auto excerpt = [at](const std::string& s) {
    std::string out;
    for (size_t i = at; i < s.size() && i < at + 24; ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(s[i]));
      out += hex;
    }
    return out;
  };
  return std::to_string(want.size()) + " bytes wanted, " + std::to_string(got.size()) + " got; they part at byte " +
         std::to_string(at) + ": wanted \"" + excerpt(want) + "\", got \"" + excerpt(got) + "\"";
}

class ClipboardBytesX : public editor_x::EditorXFixture {
 protected:
  ClipboardBytesX() : EditorXFixture("zvx-clipbytes") {}

  void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  // What xclip, another client, reads from an X selection; nullopt when it
  // gets nothing.
  std::optional<std::string> read_selection(const std::string& which) {
    const std::string out = dir_ / "xclip.out";
    const std::string cmd = "DISPLAY=" + server_->display_name() + " timeout 10 xclip -o -selection " + which + " > '" +
                            out + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return std::nullopt;
    return slurp(out);
  }
  // xclip takes a selection with `text` and serves it from the background.
  bool offer(const std::string& which, const std::string& text) {
    const std::string in = dir_ / "xclip.in";
    put(in, text);
    const std::string cmd = "DISPLAY=" + server_->display_name() + " timeout 60 xclip -i -selection " + which + " < '" +
                            in + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0 && eventually([&] { return read_selection(which) == text; });
  }
  void expect_same(const std::string& what, const std::string& want, const std::optional<std::string>& got) {
    if (!got)
      ADD_FAILURE() << what << ": nothing read";
    else
      EXPECT_TRUE(want == *got) << what << ": " << where_they_differ(want, *got);
  }
};

// Ctrl+A offers the whole text as PRIMARY, Ctrl+C puts it on CLIPBOARD (and
// PRIMARY); both read back as the file's bytes. Ctrl+End, Ctrl+V puts the
// copy after the text (a line end follows it on saving).
TEST_F(ClipboardBytesX, ZeroBytesOfTheTextAreCopiedWhole) {
  std::string large;
  for (int i = 0; large.size() < 300000; ++i)
    large += "line " + std::to_string(i) + (i % 97 ? std::string("\n") : std::string("\t\0x\n", 4));
  large += std::string("last\0\0\0", 7);
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"zero bytes inside and at the end", std::string("ab\0cd\n\0\nef\0\0", 12)},
      {"a last line of one zero byte", std::string("ab\n\0", 4)},
      {"larger than one reply (INCR)", large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ / "zero.txt";
    put(path, c.text);
    start({path});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(keys({"ctrl+a"}));
    ASSERT_TRUE(synced());
    expect_same("PRIMARY of the selection", c.text, read_selection("primary"));
    ASSERT_TRUE(keys({"ctrl+c"}));
    ASSERT_TRUE(synced());
    expect_same("CLIPBOARD after Ctrl+C", c.text, read_selection("clipboard"));
    expect_same("PRIMARY after Ctrl+C", c.text, read_selection("primary"));
    ASSERT_TRUE(keys({"Escape", "ctrl+End", "ctrl+v", "ctrl+s"}));
    ASSERT_TRUE(synced());
    expect_same("the file after pasting the copy at its end", c.text + c.text + "\n", slurp(path));
    ASSERT_TRUE(keys({"ctrl+q"}));
    ASSERT_EQ(exit_status(), 0);
  }
}

// Another program's text with zero bytes inside and at the end is pasted
// whole, by Ctrl+V from CLIPBOARD and by the middle button from PRIMARY.
TEST_F(ClipboardBytesX, APasteKeepsZeroBytes) {
  const std::string path = dir_ / "paste.txt";
  put(path, "");
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  const std::string text("x\0y\n\0z\0\0", 8);
  ASSERT_TRUE(offer("clipboard", text));
  ASSERT_TRUE(keys({"ctrl+v", "ctrl+s"}));
  ASSERT_TRUE(synced());
  expect_same("after Ctrl+V", text + "\n", slurp(path));
  ASSERT_TRUE(keys({"ctrl+a", "Delete"}));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(offer("primary", text));
  ASSERT_TRUE(server_->xdotool(
      {"mousemove", "--window", std::to_string(pane_), std::to_string(editor_x::kTextLeft + editor_x::kCellW / 2),
       std::to_string(editor_x::kFirstLineRow * editor_x::kLineH + editor_x::kLineH / 2), "click", "2"}));
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  expect_same("after the middle button", text + "\n", slurp(path));
}

// The cursor stops at column 1023, short of the end of a line whose tabs
// make it wider: Ctrl+A, and Shift+End on such a line, reach its end all the
// same, for Ctrl+C, Ctrl+X and Delete alike.
TEST_F(ClipboardBytesX, ASelectionToTheEndOfALineWiderThanTheColumnsTakesItWhole) {
  std::string wide1 = "\t", wide2 = "wide\t";
  for (int i = 0; wide1.size() < 1021; ++i) wide1 += static_cast<char>('a' + i % 26);
  for (int i = 0; wide2.size() < 1021; ++i) wide2 += static_cast<char>('A' + i % 26);
  const std::string text = "one\n" + wide1 + "\ntwo\n" + wide2;
  const std::string path = dir_ / "wide.txt";
  put(path, text);
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(keys({"ctrl+a", "ctrl+c", "Escape"}));
  ASSERT_TRUE(synced());
  expect_same("Ctrl+A, Ctrl+C", text, read_selection("clipboard"));
  ASSERT_TRUE(keys({"ctrl+Home", "Down", "Home", "shift+End", "ctrl+c", "Escape"}));
  ASSERT_TRUE(synced());
  expect_same("Shift+End on the wide line, Ctrl+C", wide1, read_selection("clipboard"));
  // Cut and pasted back, the text is whole; a cut or a deletion of it all
  // leaves nothing.
  ASSERT_TRUE(keys({"ctrl+a", "ctrl+x", "ctrl+s"}));
  ASSERT_TRUE(synced());
  expect_same("the file after Ctrl+A, Ctrl+X", "\n", slurp(path));
  ASSERT_TRUE(keys({"ctrl+v", "ctrl+s"}));
  ASSERT_TRUE(synced());
  expect_same("the file after pasting it back", text + "\n", slurp(path));
  ASSERT_TRUE(keys({"ctrl+a", "Delete", "ctrl+s"}));
  ASSERT_TRUE(synced());
  expect_same("the file after Ctrl+A, Delete", "\n", slurp(path));
}

}  // namespace
