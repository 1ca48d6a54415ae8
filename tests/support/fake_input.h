// Key presses, clicks and pointer moves for the X tests, made inside the
// test process through XTest.
//
// The tests say what to do in xdotool's command language ("mousemove
// --window W 10 20 click 1", "key ctrl+shift+Home", "type hello"), a chain
// of commands in one argument list; FakeInput carries out the part of it
// they use. It paces input as that tool does: `key` pauses half its delay
// (12 ms unless --delay says otherwise) after each press and each release,
// the parts of a chord pressed one by one and let go in the same order;
// `type` half as long; keydown and keyup the whole delay; a click is a
// press and a release at once, then its delay (100 ms unless --delay says
// otherwise), the last one's too; a chain starts after the time the tool
// took to start. Every command is on the server before run() returns. The programs under test rewrite the keyboard map,
// so every command reads it afresh; a character the map lacks gets a spare keycode of its own, kept for the server's
// life (taking it back while a program may still read the old map would lose the key).
#pragma once

#include "winsys/xlib.h"

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xtest {

// One command of a chain, its options read.
struct InputCommand {
  enum class Kind {
    Key,
    KeyDown,
    KeyUp,
    Type,
    MouseMove,
    MouseMoveRelative,
    Click,
    MouseDown,
    MouseUp,
    WindowFocus,
    WindowMove,
    WindowSize,
    WindowMinimize,
    Sleep,
  };
  Kind kind = Kind::Key;
  // What follows the options: keystrokes, texts, coordinates, a button, a
  // window and its numbers, seconds.
  std::vector<std::string> args;
  Window window = 0;  // --window: coordinates inside it
  bool sync = false;  // --sync: wait until the server shows the change
  int delay_ms = -1;  // --delay; -1: the command's own default
  int repeat = 1;     // --repeat
};

// Splits a chain into its commands. A command's options come first; its
// arguments run to the next command's name (keystrokes and texts) or are a
// fixed number. Nullopt, with the reason in *why, for an unknown command
// or option, a missing or malformed argument.
std::optional<std::vector<InputCommand>> parse_input_chain(const std::vector<std::string>& args,
                                                           std::string* why = nullptr);

// The keysyms of a keystroke, in pressing order: "ctrl+shift+Home" is
// Control_L, Shift_L, Home. Each part is a keysym name, one of the names
// ctrl, control, alt, shift, super and meta, or a single character. Empty
// when a part is none of these.
std::vector<KeySym> parse_keystroke(std::string_view stroke);

// The keysym of one character (code point): Latin-1 as itself, newline
// Return, tab Tab, the rest of Unicode as Unicode keysyms; NoSymbol for
// other control characters.
KeySym char_keysym(char32_t c);
// The keysyms that type a UTF-8 text; nullopt for malformed UTF-8 or a
// character without a keysym.
std::optional<std::vector<KeySym>> text_keysyms(std::string_view text);

// Group 1 of a keyboard map: each keycode's levels, each with the
// modifiers that choose it, and the keys of each modifier bit.
struct KeyLevel {
  KeySym sym = NoSymbol;
  unsigned mods = 0;  // ShiftMask, ControlMask...; the level's cheapest choice
};
struct KeyTable {
  int min_keycode = 8;
  std::vector<std::vector<KeyLevel>> codes;  // codes[k - min_keycode]
  std::array<std::vector<KeyCode>, 8> modifier_keys;
};
// Where a keysym is typed: a keycode, pressed with these modifiers held.
struct KeyPlace {
  KeyCode code = 0;
  unsigned mods = 0;
};
// The cheapest place of a keysym: the fewest modifiers (never Lock, only
// modifiers that have a key), then the lowest keycode. A modifier key's
// own keysym is pressed bare wherever it stands: its bit comes from the
// modifier map, not from its level. Nullopt when the map lacks it.
std::optional<KeyPlace> find_key(const KeyTable& table, KeySym sym);

// A keysym's name for messages. Xlib's own name of a Unicode keysym is
// allocated anew at every call and never freed, so those are spelt here.
std::string keysym_name(KeySym sym);
// The modifier bits a keycode sets when held.
unsigned modifier_bits(const KeyTable& table, KeyCode code);

class FakeInput {
 public:
  // Opens a connection of its own to the display; nullptr (with the reason
  // in *why) when it cannot or the server lacks XTest or XKB.
  static std::unique_ptr<FakeInput> open(const std::string& display_name, std::string* why = nullptr);
  ~FakeInput();
  FakeInput(const FakeInput&) = delete;
  FakeInput& operator=(const FakeInput&) = delete;

  // Carries out a chain; true when every command was done. On a failure the
  // commands before it stay done and *why says what went wrong.
  bool run(const std::vector<std::string>& args, std::string* why = nullptr);
  // The server's keyboard map as it is now.
  KeyTable read_key_table();

 private:
  explicit FakeInput(Display* d) : d_(d) {}
  bool run_command(const InputCommand& c, std::string* why);
  bool strokes(const InputCommand& c, const std::vector<std::vector<KeySym>>& chords, std::string* why);
  // The keys of a chord: for each part, the modifiers its keysym needs
  // (and the parts before do not hold), then its own key.
  struct ChordKeys {
    std::vector<std::vector<KeyCode>> presses;
    std::vector<KeyCode> added;  // the modifiers added, over all parts
    std::vector<KeyCode> keys;   // each part's own key
  };
  bool chord_keys(KeyTable& table, const std::vector<KeySym>& chord, ChordKeys* keys, std::string* why);
  // Maps a spare keycode to sym; false when none is left.
  bool map_spare(KeyTable& table, KeySym sym, std::string* why);
  bool move_to(int x, int y, bool sync, std::string* why);
  bool click(const InputCommand& c, std::string* why);
  bool window_command(const InputCommand& c, std::string* why);

  Display* d_;
  std::mutex mutex_;  // one chain at a time on the connection
};

}  // namespace xtest
