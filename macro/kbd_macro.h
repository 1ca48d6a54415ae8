// Keyboard macros: the key recorder, the key readers and the source recorder.
//
// The key recorder stores the event codes of keys as the editor windows
// receive them and plays them back through the main loop as if typed again;
// a recording can be kept in each of two slots. Every command and lookup
// reads further keys through the key readers here, so recording and playback
// see those keys too. The source recorder writes macro source into a target
// buffer while the user works: keyin lines for typed characters (joined into
// one line while they fit) and one line per command.
//
// Keys are stored as 16-bit words and come back zero-extended: every event
// code, raw keys included, is below 65536.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/lstr.h"
#include "macro/event_codes.h"
#include "macro/interpreter.h"
#include "text/kbdmac_port.h"

struct BufferRec;
struct KeyInput;

inline constexpr int32_t kKeyMacroKeys = 1000;
// A keyin line takes further characters while it is shorter than this.
inline constexpr int32_t kKeyinLineLimit = 75;

// The part of the recorder a slot saves and restores whole.
struct KeyMacroBlock {
  uint16_t keys[kKeyMacroKeys] = {};
  int32_t command_keys = 0;  // keys recorded for the current command
  int32_t key_count = 0;
  int32_t play_index = 0;
  uint8_t recording = 0;
  uint8_t playing = 0;
};

struct KeyMacroBuffer {
  KeyMacroBlock block;
  KeyMacroBlock slots[2];
  int32_t current_slot = 0;
  BufferRec* target = nullptr;     // receives recorded source; null while not recording
  int32_t r_flag = 0;              // option "R" of the built-in; cleared after every key command
  bool mouse_move_events = false;  // the readers return MOUSE-MOVE instead of skipping it
  // Presses merged into one key with a count that come as keys of their
  // own after the work under way: those after a press that started a
  // playback (when it is over), those a prefix key's wait did not read.
  EventCode held_event = 0;
  int32_t held_count = 0;
  // Presses merged into a key being looked up: the wait of a prefix key
  // reads them first, each as the next key.
  EventCode merged_event = 0;
  int32_t merged_left = 0;
  // A played key went to a menu: what it chose was posted, and runs before
  // the next played key, as it did while the keys were recorded.
  bool played_into_menu = false;
};

// ---- key recorder ----------------------------------------------------------------

// The operations by letter: A abort, B begin (slot in arg), D drop the
// current command's keys, E end into the current slot, I recording?, K
// append the key text arg, P play (slot in arg), R playing?, r playing with
// keys left. Others give 0.
int32_t kbdmac_control(KeyInput& keys, char letter, const LStr* arg);
// Appends a key of an editor window while recording (up to 1000 keys).
void kbdmac_add_key(KeyInput& keys, EventCode event);
// A further key of the command under way (one a menu took after the key
// that opened it): appended while recording with room, and counted among
// the keys the command's D drops.
void kbdmac_add_next_key(KeyInput& keys, EventCode event);
// A command begins whose keys were not recorded (chosen with the mouse): a
// D drops none.
void kbdmac_new_command(KeyInput& keys);
// The next played key, taken, for a reader outside the main loop (the
// menus); false when none is left. kbdmac_unplay gives the last one back.
bool kbdmac_take_played(KeyInput& keys, EventCode* event);
void kbdmac_unplay(KeyInput& keys);
// The main loop's turn: while playing and the focus is on an editor window,
// the next key goes to keys.dispatch.last_event (true); after the played
// keys, the held presses come as one key with their count (true). False
// when there is nothing to play, playback is paused, or it is stopped by
// the break key (-3020 raised).
bool kbdmac_play_next(Interp& in, KeyInput& keys);
// Keeps `count` presses of `event` to come after the playback under way
// (at once when none is).
void kbdmac_hold_presses(KeyInput& keys, EventCode event, int32_t count);
// Whether the main loop has keys to hand on: played or held ones.
bool kbdmac_keys_to_play(const KeyInput& keys);

// ---- key readers -----------------------------------------------------------------

// The event source read, and the focus playback waits for, are those of
// `in` (macro/event_port.h); the keys played and recorded are those of
// `keys`.
// The next key for a command: a press merged into the key being looked up,
// else the next played key, else the next event of the event source; a
// merged press or an event is recorded (and counted for the command) while
// recording.
EventCode kbdmac_next_key(Interp& in, KeyInput& keys);
// The first key of a command: its key count starts again.
EventCode kbdmac_first_key(Interp& in, KeyInput& keys);
// The next key without taking it: the next played key, else the event
// source's pending event (0 when none).
EventCode kbdmac_peek_key(Interp& in, KeyInput& keys);
// Reads with mode 0 kbdmac_first_key, mode bit 2 the event source, mode bit
// 8 kbdmac_next_key, any other mode the event source's waiting read; skips
// MOUSE-MOVE unless the mouse-move flag is set.
EventCode kbdmac_read_event(Interp& in, KeyInput& keys, int32_t mode);
// Without waiting: the pending event (direct) or kbdmac_peek_key; played
// mouse moves are stepped over, and a pending one counts as nothing pending
// (unless the mouse-move flag is set).
EventCode kbdmac_read_key(Interp& in, KeyInput& keys, bool direct);

// ---- source recorder -------------------------------------------------------------

bool kbdmac_is_recording(const KeyInput& keys);
// kbdmac_is_target_buffer, the buffers' question, is in text/kbdmac_port.h.
// Starts recording into the buffer (null ends it).
void kbdmac_set_target(KeyInput& keys, BufferRec* buffer);
int32_t kbdmac_r_flag(const KeyInput& keys);
void kbdmac_clear_r_flag(Interp& in);
// Appends a line after the target's last line.
void kbdmac_record_line(KeyInput& keys, TextState& ts, std::string_view line);
// Records a typed character: joined into the last keyin line when it fits.
void kbdmac_record_char(KeyInput& keys, TextState& ts, uint8_t ch);

// Built-in macro_record: option [, value].
void bi_macro_record(Interp& in);
