// The shipped editor's text between it and other X programs, whose
// selections carry STRING as Latin-1 and UTF8_STRING as UTF-8: its Latin-1
// bytes go out as both (TEXT as STRING, named so), MULTIPLE and TIMESTAMP
// are answered, a cut through a clipboard holder (xclipboard) comes back
// byte for byte, and another program's UTF-8 is pasted as Latin-1, a
// character Latin-1 lacks as '?', bytes that are no UTF-8 as they are. Two
// megabytes go both ways by INCR unchanged. Files are compared byte for
// byte after Ctrl+S.
#include <gtest/gtest.h>
#include <unistd.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"
#include "tests/app/selection_requestor.h"

namespace {

using editor_x::eventually;
using editor_x::slurp;
using namespace std::chrono_literals;

// Each Latin-1 byte as UTF-8.
std::string utf8_of(const std::string& latin1) {
  std::string out;
  for (const char ch : latin1) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string hex(const std::string& s, size_t limit = 48) {
  std::string out;
  for (size_t i = 0; i < s.size() && i < limit; ++i) {
    char b[4];
    std::snprintf(b, sizeof b, "%02x ", static_cast<unsigned char>(s[i]));
    out += b;
  }
  return out + (s.size() > limit ? "... (" + std::to_string(s.size()) + " bytes)" : "");
}

using editor_x::Reply;
using editor_x::Requestor;

class ClipboardTextX : public editor_x::EditorXFixture {
 protected:
  ClipboardTextX() : EditorXFixture("zvx-cliptext") {}

  void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  // What xclip reads from CLIPBOARD as `target`; nullopt when it gets nothing.
  std::optional<std::string> read_clipboard(const std::string& target) {
    const std::string out = dir_ / "xclip.out";
    const std::string cmd = "DISPLAY=" + server_->display_name() + " timeout 20 xclip -o -selection clipboard -t " +
                            target + " > '" + out + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return std::nullopt;
    return slurp(out);
  }
  // xclip takes CLIPBOARD with `bytes` as `target` and serves it from the
  // background.
  bool offer(const std::string& target, const std::string& bytes) {
    const std::string in = dir_ / "xclip.in";
    put(in, bytes);
    const std::string cmd = "DISPLAY=" + server_->display_name() + " timeout 60 xclip -i -selection clipboard -t " +
                            target + " < '" + in + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0 && eventually([&] { return read_clipboard(target) == bytes; });
  }
  Window clipboard_owner() { return XGetSelectionOwner(d_, XInternAtom(d_, "CLIPBOARD", False)); }
  void expect_bytes(const std::string& what, const std::string& want, const std::optional<std::string>& got) {
    if (!got)
      ADD_FAILURE() << what << ": nothing read";
    else
      EXPECT_TRUE(want == *got) << what << ": wanted " << hex(want) << "\ngot " << hex(*got);
  }
};

// Ctrl+C on the line "grün" (Latin-1): STRING is its bytes, UTF8_STRING
// its UTF-8, TEXT comes as STRING; TIMESTAMP is the time of the copy;
// MULTIPLE answers each pair and puts None for a target it cannot give.
TEST_F(ClipboardTextX, TheEditorsTextGoesOutAsOtherProgramsReadIt) {
  const std::string line = "gr\xFCn";
  const std::string path = dir_ / "copy.txt";
  put(path, line + "\n");
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  Requestor r(server_->display_name());
  ASSERT_TRUE(r.ok());
  const Time before = r.now();
  ASSERT_TRUE(keys({"Home", "shift+End", "ctrl+c"}));
  ASSERT_TRUE(synced());
  const Time after = r.now();
  expect_bytes("xclip -t UTF8_STRING", utf8_of(line), read_clipboard("UTF8_STRING"));
  expect_bytes("xclip -t STRING", line, read_clipboard("STRING"));

  const auto text = r.convert(r.atom("TEXT"), r.atom("ZVX_P0"));
  ASSERT_TRUE(text) << "TEXT refused";
  EXPECT_EQ(text->type, XA_STRING) << "TEXT answered as " << text->type;
  expect_bytes("TEXT", line, text->bytes);

  const auto stamp = r.convert(r.atom("TIMESTAMP"), r.atom("ZVX_P0"));
  ASSERT_TRUE(stamp) << "TIMESTAMP refused";
  EXPECT_EQ(stamp->type, XA_INTEGER);
  ASSERT_EQ(stamp->items.size(), 1u);
  const Time acquired = static_cast<unsigned long>(stamp->items[0]) & 0xFFFFFFFFu;
  EXPECT_TRUE(before <= acquired && acquired <= after) << before << " " << acquired << " " << after;

  const auto targets = r.convert(r.atom("TARGETS"), r.atom("ZVX_P0"));
  ASSERT_TRUE(targets);
  for (const char* name : {"TIMESTAMP", "MULTIPLE", "UTF8_STRING", "STRING", "TEXT"}) {
    const long a = static_cast<long>(r.atom(name));
    EXPECT_NE(std::find(targets->items.begin(), targets->items.end(), a), targets->items.end()) << name;
  }

  const Atom p1 = r.atom("ZVX_P1"), p2 = r.atom("ZVX_P2"), p3 = r.atom("ZVX_P3"), p4 = r.atom("ZVX_P4");
  const std::vector<long> pairs{static_cast<long>(r.atom("UTF8_STRING")), static_cast<long>(p1),
                                static_cast<long>(r.atom("TEXT")),        static_cast<long>(p2),
                                static_cast<long>(r.atom("ZVX_NO_SUCH")), static_cast<long>(p3),
                                static_cast<long>(r.atom("TIMESTAMP")),   static_cast<long>(p4)};
  const Atom multiple = r.atom("ZVX_MULTIPLE");
  r.put_pairs(multiple, pairs);
  const auto answer = r.convert(r.atom("MULTIPLE"), multiple);
  ASSERT_TRUE(answer) << "MULTIPLE refused";
  std::vector<long> want = pairs;
  want[4] = 0;  // None for the target it cannot give
  EXPECT_EQ(answer->items, want);
  const auto one = r.read(p1), two = r.read(p2), four = r.read(p4);
  ASSERT_TRUE(one && two && four);
  EXPECT_EQ(one->type, r.atom("UTF8_STRING"));
  expect_bytes("MULTIPLE's UTF8_STRING", utf8_of(line), one->bytes);
  EXPECT_EQ(two->type, XA_STRING);
  expect_bytes("MULTIPLE's TEXT", line, two->bytes);
  EXPECT_EQ(four->items, stamp->items);
}

// A file line over 1024 bytes shows as rows, pieces of the one line: a copy
// that takes those rows gives other programs the line whole, with no line
// break between its pieces.
TEST_F(ClipboardTextX, AnOverLongLineGoesOutWhole) {
  std::string longline;
  for (int i = 0; i < 1100; ++i) longline += static_cast<char>('a' + (i * 7) % 26);
  const std::string path = dir_ / "long.txt";
  put(path, "head\n" + longline + "\ntail\n");
  start_past_long_lines({path});
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    const char* what;
    std::vector<std::string> keys;
    std::string want;
  } cases[] = {
      {"select all", {"ctrl+a", "ctrl+c"}, "head\n" + longline + "\ntail"},
      {"Shift+Down over the rows",
       {"ctrl+Home", "shift+Down", "shift+Down", "shift+Down", "ctrl+c"},
       "head\n" + longline + "\n"},
      {"the second row to the end",
       {"ctrl+Home", "Down", "Down", "shift+ctrl+End", "ctrl+c"},
       longline.substr(1024) + "\ntail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(keys(c.keys));
    ASSERT_TRUE(synced());
    expect_bytes("xclip -t STRING", c.want, read_clipboard("STRING"));
  }
}

// A clipboard holder in a UTF-8 locale takes the cut text over from the
// editor and gives it back: the line is whole again.
TEST_F(ClipboardTextX, ACutThroughAClipboardHolderComesBackTheSame) {
  if (::access("/usr/bin/xclipboard", X_OK) != 0) GTEST_SKIP() << "no xclipboard here (x11-apps)";
  const std::string line =
      "M\xFCller schrieb: Gr\xFC\xDF"
      "e aus K\xF6ln";
  const std::string path = dir_ / "cut.txt";
  put(path, "one\n" + line + "\n");
  auto holder = server_->spawn({"/usr/bin/xclipboard"}, {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
  ASSERT_TRUE(holder);
  ASSERT_NE(server_->wait_for_class("XClipboard"), 0u) << "xclipboard did not come up";
  Window holder_window = 0;
  ASSERT_TRUE(eventually([&] { return (holder_window = clipboard_owner()) != 0; })) << "xclipboard holds no CLIPBOARD";
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(keys({"Down", "Home", "shift+End", "ctrl+x"}));
  ASSERT_TRUE(synced());
  // The holder asks the editor for the text as soon as the editor takes
  // CLIPBOARD, and takes CLIPBOARD back.
  ASSERT_TRUE(eventually([&] {
    return clipboard_owner() == holder_window && read_clipboard("UTF8_STRING") == utf8_of(line);
  })) << "xclipboard did not take the text over";
  ASSERT_TRUE(keys({"ctrl+v", "ctrl+s"}));
  ASSERT_TRUE(synced());
  expect_bytes("the file after the cut and the paste", "one\n" + line + "\n", slurp(path));
}

// Another program's text pasted with Ctrl+V, each into an empty file: UTF-8
// as Latin-1, what Latin-1 lacks as '?', bytes that are no UTF-8 as they
// are, STRING as it is; two megabytes of UTF-8 by INCR, and copied back
// out again, whole both ways.
TEST_F(ClipboardTextX, OtherProgramsTextIsPastedAsLatin1) {
  std::string big_latin1;
  for (int i = 0; big_latin1.size() < (2u << 20); ++i)
    big_latin1 += "Zeile " + std::to_string(i) +
                  " gr\xFC\xDF"
                  "e \xE9t\xE9 \xA9\xFF\n";
  big_latin1.pop_back();
  const struct {
    const char* what;
    const char* target;
    std::string offered, pasted;
  } cases[] = {
      {"UTF-8 of Latin-1 letters", "UTF8_STRING", "gr\xC3\xBCn \xC3\xA9t\xC3\xA9", "gr\xFCn \xE9t\xE9"},
      {"a character Latin-1 lacks", "UTF8_STRING", "x\xE2\x82\xACy", "x?y"},
      {"bytes that are no UTF-8", "UTF8_STRING", "a\xFC b\xC3", "a\xFC b\xC3"},
      {"STRING", "STRING", "\xE9t\xE9", "\xE9t\xE9"},
      {"two megabytes of UTF-8", "UTF8_STRING", utf8_of(big_latin1), big_latin1},
  };
  const std::string path = dir_ / "paste.txt";
  put(path, "");
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(keys({"ctrl+a", "Delete"}));
    ASSERT_TRUE(synced());
    ASSERT_TRUE(offer(c.target, c.offered));
    ASSERT_TRUE(keys({"ctrl+v", "ctrl+s"}));
    ASSERT_TRUE(synced());
    expect_bytes("the file after Ctrl+V", c.pasted + "\n", slurp(path));
  }
  // The two megabytes out again.
  ASSERT_TRUE(keys({"ctrl+a", "ctrl+c"}));
  ASSERT_TRUE(synced());
  expect_bytes("xclip -t UTF8_STRING", utf8_of(big_latin1), read_clipboard("UTF8_STRING"));
  expect_bytes("xclip -t STRING", big_latin1, read_clipboard("STRING"));
}

}  // namespace
