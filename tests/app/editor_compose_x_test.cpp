// Keys that a keyboard layout composes, through the shipped editor with real
// key presses: dead keys of the German and French layouts and a Compose key
// type the Latin-1 character they make, one byte each in the saved file; a
// sequence whose character Latin-1 lacks types nothing, and the next key is
// a key of its own again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using editor_x::slurp;
using namespace std::chrono_literals;

class EditorComposeX : public editor_x::EditorXFixture {
 protected:
  EditorComposeX() : EditorXFixture("zvx-compose") {}

  // Runs setxkbmap with the arguments on the test's server.
  bool layout(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/setxkbmap"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto child = server_->spawn(argv);
    return child && child->wait_exit(10s) == 0;
  }
};

// Each case is typed on a line of its own, under the layout it names.
TEST_F(EditorComposeX, DeadKeysAndComposeTypeTheLatin1CharacterTheyMake) {
  if (::access("/usr/bin/setxkbmap", X_OK) != 0) GTEST_SKIP() << "no setxkbmap here";
  const struct {
    const char* layout;  // setxkbmap's arguments, split at blanks
    std::vector<std::string> keys;
    std::string line;
  } cases[] = {
      {"-layout de", {"dead_acute", "e"}, "\xE9"},
      {"-layout de", {"dead_acute", "shift+e"}, "\xC9"},
      {"-layout de", {"dead_circumflex", "a"}, "\xE2"},
      {"-layout de", {"dead_circumflex", "space"}, "^"},
      {"-layout de", {"dead_grave", "space"}, "`"},
      {"-layout de", {"dead_acute", "c", "a"}, "a"},  // U+0107 is no Latin-1
      {"-layout de", {"z", "y", "ISO_Level3_Shift+q"}, "zy@"},
      {"-layout fr", {"dead_circumflex", "e"}, "\xEA"},
      {"-layout fr", {"dead_diaeresis", "i"}, "\xEF"},
      {"-layout us -option compose:ralt", {"Multi_key", "apostrophe", "e"}, "\xE9"},
      {"-layout us -option compose:ralt", {"Multi_key", "s", "s"}, "\xDF"},
      {"-layout us -option compose:ralt", {"Multi_key", "o", "c"}, "\xA9"},
      {"-layout us -option compose:ralt", {"Multi_key", "minus", "minus", "minus", "b"}, "b"},  // an em dash
  };
  const std::string path = dir_ / "typed.txt";
  std::ofstream(path, std::ios::binary) << "";
  ASSERT_TRUE(layout({"-layout", "de"}));
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  std::string want, current;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + ": " + c.keys.front() + " ...");
    if (current != c.layout) {
      // -option adds to the options set before: clear them first.
      std::vector<std::string> args{"-option", ""};
      std::istringstream words(c.layout);
      for (std::string word; words >> word;) args.push_back(word);
      ASSERT_TRUE(layout(args));
      current = c.layout;
    }
    if (!want.empty()) {
      ASSERT_TRUE(keys({"Return"}));
    }
    ASSERT_TRUE(keys(c.keys));
    want += c.line + "\n";
  }
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  const std::string got = slurp(path);
  EXPECT_EQ(got, want);
  for (size_t i = 0; i < got.size() && i < want.size(); ++i)
    if (got[i] != want[i]) {
      ADD_FAILURE() << "byte " << i << ": 0x" << std::hex << (static_cast<unsigned>(got[i]) & 0xFF) << ", not 0x"
                    << (static_cast<unsigned>(want[i]) & 0xFF);
      break;
    }
}

}  // namespace
