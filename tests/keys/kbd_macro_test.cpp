// Keyboard macros: record then play gives the buffer that typing gives,
// the recording limit, the slots, pausing and breaking playback, the key
// readers, the source recorder and the recorder built-in.
#include "macro/kbd_macro.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro/interpreter.h"
#include "tests/macro/key_fixture.h"

namespace {

using namespace keytest;

class KbdMacro : public KeyTest {
 protected:
  void SetUp() override {
    KeyTest::SetUp();
    Mod mod = editor_module();
    boot(mod);
  }
  int plays() {
    int n = 0;
    while (kbdmac_play_next(interp_, key_input_)) ++n;
    return n;
  }
  // Plays the current recording into a window through the main loop.
  void play_into(TextWindow* w, const char* slot = nullptr) {
    LStrBuf<4> arg(slot ? std::string_view(slot) : std::string_view());
    kbdmac_control(key_input_, 'P', slot ? static_cast<const LStr*>(arg) : nullptr);
    while (key_feed_next(interp_, key_input_, w)) {
    }
  }
};

TEST_F(KbdMacro, RecordThenPlayGivesTheBufferTypingGives) {
  const std::vector<EventCode> keys = {'a', 'b', fkey(2), kCtrlX, kCtrlF, ' ', 'c', kEvLeft, 'd', 0xE02F};
  TextWindow* rec = editor("-\n");
  kbdmac_control(key_input_, 'B', nullptr);
  type(rec, keys);
  type(rec, {shift_fkey(4)});  // end-macro drops its own key and ends the recording
  EXPECT_EQ(key_input_.macro.block.recording, 0);
  EXPECT_EQ(key_input_.macro.slots[0].key_count, static_cast<int32_t>(keys.size()));  // Ctrl+F was read by the lookup
  const std::vector<std::string> recorded = text_of(rec);
  EXPECT_EQ(recorded, std::vector<std::string>{"abx cd/-"});  // raw keypad slash types /
  EXPECT_EQ(global("hits"), "1");
  EXPECT_EQ(global("undefined"), "1");  // LEFT

  TextWindow* typed = editor("-\n");
  type(typed, keys);
  TextWindow* played = editor("-\n");
  play_into(played);
  EXPECT_EQ(text_of(typed), recorded);
  EXPECT_EQ(text_of(played), recorded);
  EXPECT_EQ(global("hits"), "3");
  EXPECT_EQ(global("undefined"), "3");
  EXPECT_EQ(key_input_.macro.block.playing, 0);  // used up
  EXPECT_EQ(key_input_.dispatch.repeat_count, 1);
}

// Keys merged into one with a count are recorded once per press, so the
// played keys do what the typed ones did.
TEST_F(KbdMacro, AKeyWithACountIsRecordedOncePerPress) {
  TextWindow* rec = editor("-\n");
  kbdmac_control(key_input_, 'B', nullptr);
  key_feed_event(interp_, key_input_, rec, 'a', 3);
  key_feed_event(interp_, key_input_, rec, fkey(2), 2);        // say-x
  key_feed_event(interp_, key_input_, rec, shift_fkey(4), 1);  // end-macro drops its own key
  EXPECT_EQ(key_input_.macro.block.recording, 0);
  EXPECT_EQ(key_input_.macro.slots[0].key_count, 5);
  EXPECT_EQ(text_of(rec), std::vector<std::string>{"aaaxx-"});
  TextWindow* played = editor("-\n");
  play_into(played);
  EXPECT_EQ(text_of(played), text_of(rec));
}

TEST_F(KbdMacro, TwoSlotsKeepTheirRecordings) {
  TextWindow* w = editor("-\n");
  const LStrBuf<2> one("1");
  kbdmac_control(key_input_, 'B', nullptr);
  type(w, "ab");
  type(w, {shift_fkey(4)});
  kbdmac_control(key_input_, 'B', one);  // into slot 1
  type(w, "cd");
  type(w, {shift_fkey(4)});
  EXPECT_EQ(key_input_.macro.current_slot, 1);
  TextWindow* p0 = editor("-\n");
  play_into(p0, "0");
  TextWindow* p1 = editor("-\n");
  play_into(p1, "1");
  TextWindow* cur = editor("-\n");
  play_into(cur);  // the current slot
  EXPECT_EQ(text_of(p0), std::vector<std::string>{"ab-"});
  EXPECT_EQ(text_of(p1), std::vector<std::string>{"cd-"});
  EXPECT_EQ(text_of(cur), std::vector<std::string>{"cd-"});
  // A slot other than 0 and 1 does nothing.
  const KeyMacroBlock before = key_input_.macro.block;
  const LStrBuf<2> two("2");
  EXPECT_EQ(kbdmac_control(key_input_, 'P', two), 0);
  EXPECT_EQ(kbdmac_control(key_input_, 'B', two), 0);
  EXPECT_EQ(key_input_.macro.block.playing, before.playing);
  EXPECT_EQ(key_input_.macro.block.recording, before.recording);
  EXPECT_EQ(key_input_.macro.current_slot, 1);
}

// The recorder and the event being dispatched belong to the key input they
// were given: keys fed through a second one, given to the interpreter
// meanwhile, are neither recorded nor seen by the first.
TEST_F(KbdMacro, TwoKeyInputsShareNoState) {
  TextWindow* w = editor("-\n");
  kbdmac_control(key_input_, 'B', nullptr);
  type(w, "ab");
  KeyInput other;
  interp_.keys = &other;
  EXPECT_EQ(kbdmac_control(other, 'I', nullptr), 0);
  fakes.events.push_back('c');
  while (key_feed_next(interp_, other, w)) {
  }
  EXPECT_EQ(other.dispatch.last_event, static_cast<EventCode>('c'));
  EXPECT_EQ(other.macro.block.key_count, 0);
  EXPECT_EQ(key_input_.dispatch.last_event, static_cast<EventCode>('b'));
  interp_.keys = &key_input_;
  EXPECT_EQ(kbdmac_control(key_input_, 'I', nullptr), 1);
  type(w, {shift_fkey(4)});  // end-macro
  EXPECT_EQ(text_of(w), std::vector<std::string>{"abc-"});
  TextWindow* played = editor("-\n");
  play_into(played);
  EXPECT_EQ(text_of(played), std::vector<std::string>{"ab-"});
}

TEST_F(KbdMacro, RecordingStopsCleanlyAtTheLimit) {
  kbdmac_control(key_input_, 'B', nullptr);
  for (int i = 0; i < kKeyMacroKeys + 1; ++i) kbdmac_add_key(key_input_, 'x');
  EXPECT_EQ(key_input_.macro.block.key_count, kKeyMacroKeys);  // the 1001st key is not stored
  fakes.events.assign({'y', 'z'});
  EXPECT_EQ(kbdmac_next_key(interp_, key_input_), static_cast<EventCode>('y'));  // still read, not stored
  EXPECT_EQ(key_input_.macro.block.key_count, kKeyMacroKeys);
  kbdmac_control(key_input_, 'E', nullptr);
  kbdmac_control(key_input_, 'P', nullptr);
  EXPECT_EQ(plays(), kKeyMacroKeys);
  EXPECT_EQ(key_input_.dispatch.last_event, static_cast<EventCode>('x'));
}

TEST_F(KbdMacro, DropRemovesTheCurrentCommandsKeys) {
  kbdmac_control(key_input_, 'B', nullptr);
  kbdmac_add_key(key_input_, 'a');
  kbdmac_add_key(key_input_, kCtrlX);  // a command's first key
  fakes.events.assign({kCtrlF});
  kbdmac_next_key(interp_, key_input_);  // and a key it read
  EXPECT_EQ(key_input_.macro.block.command_keys, 2);
  kbdmac_control(key_input_, 'D', nullptr);
  EXPECT_EQ(key_input_.macro.block.key_count, 1);
  key_input_.macro.block.command_keys = 5;
  kbdmac_control(key_input_, 'D', nullptr);
  EXPECT_EQ(key_input_.macro.block.key_count, 0);  // not below 0
}

// Only keys are recorded: a click, a pointer move or an object event would
// play without the place or value it came with. A command run by one has
// no keys of its own to drop.
TEST_F(KbdMacro, MouseAndObjectEventsAreNotRecorded) {
  kbdmac_control(key_input_, 'B', nullptr);
  for (EventCode e : std::initializer_list<EventCode>{'a', kEvMouse, kEvMouseMove, kEvMouse + 9, kEvObject + 2, 'b'})
    kbdmac_add_key(key_input_, e);
  kbdmac_add_key(key_input_, kEvMouse);  // a click that ends the recording
  kbdmac_control(key_input_, 'D', nullptr);
  EXPECT_EQ(key_input_.macro.block.key_count, 2) << "the b stays";
  fakes.events.assign({kEvMouseMove, 'c'});
  kbdmac_add_key(key_input_, kCtrlX);
  kbdmac_next_key(interp_, key_input_);  // read by the command: a pointer move
  kbdmac_next_key(interp_, key_input_);  // and a key
  EXPECT_EQ(key_input_.macro.block.command_keys, 2);
  kbdmac_control(key_input_, 'E', nullptr);
  kbdmac_control(key_input_, 'P', nullptr);
  std::vector<EventCode> played;
  while (kbdmac_play_next(interp_, key_input_)) played.push_back(key_input_.dispatch.last_event);
  EXPECT_EQ(played, (std::vector<EventCode>{'a', 'b', kCtrlX, 'c'}));
}

TEST_F(KbdMacro, PlaybackPausesWithoutTheFocusAndStopsOnBreak) {
  kbdmac_control(key_input_, 'B', nullptr);
  for (EventCode k : std::initializer_list<EventCode>{'a', 'b', 'c', 0xE02F}) kbdmac_add_key(key_input_, k);
  kbdmac_control(key_input_, 'E', nullptr);
  kbdmac_control(key_input_, 'P', nullptr);
  ASSERT_TRUE(kbdmac_play_next(interp_, key_input_));
  EXPECT_EQ(key_input_.dispatch.last_event, static_cast<EventCode>('a'));
  fakes.focus = false;
  EXPECT_FALSE(kbdmac_play_next(interp_, key_input_));
  EXPECT_EQ(key_input_.macro.block.playing, 1);  // paused, not stopped
  fakes.focus = true;
  ASSERT_TRUE(kbdmac_play_next(interp_, key_input_));
  EXPECT_EQ(key_input_.dispatch.last_event, static_cast<EventCode>('b'));
  ASSERT_TRUE(kbdmac_play_next(interp_, key_input_));
  ASSERT_TRUE(kbdmac_play_next(interp_, key_input_));
  EXPECT_EQ(key_input_.dispatch.last_event, 0xE02Fu);  // a key above 0x7FFF comes back as it was stored
  EXPECT_EQ(event_to_key_index(key_input_.dispatch.last_event), 280);
  kbdmac_control(key_input_, 'P', nullptr);
  uitest::ui.flagged = true;
  EXPECT_FALSE(kbdmac_play_next(interp_, key_input_));
  EXPECT_EQ(key_input_.macro.block.playing, 0);
  EXPECT_FALSE(uitest::ui.flagged);
  ASSERT_FALSE(vmtest::shown.empty());
  EXPECT_EQ(vmtest::shown.back().code, ERR_BREAK_KEY);
}

TEST_F(KbdMacro, KeyReaders) {
  // Playing: peek does not take the key; next and first do.
  kbdmac_control(key_input_, 'B', nullptr);
  for (EventCode k : std::initializer_list<EventCode>{kEvMouseMove, 'a', 'b'}) kbdmac_add_key(key_input_, k);
  kbdmac_control(key_input_, 'E', nullptr);
  kbdmac_control(key_input_, 'P', nullptr);
  key_input_.dispatch.repeat_count = 4;
  EXPECT_EQ(kbdmac_read_key(interp_, key_input_, false),
            static_cast<EventCode>('a'));  // the mouse move is stepped over
  EXPECT_EQ(kbdmac_peek_key(interp_, key_input_), static_cast<EventCode>('a'));
  EXPECT_EQ(key_input_.dispatch.repeat_count, 1);
  EXPECT_EQ(kbdmac_next_key(interp_, key_input_), static_cast<EventCode>('a'));
  EXPECT_EQ(kbdmac_read_event(interp_, key_input_, 0), static_cast<EventCode>('b'));
  // Used up: the event source.
  fakes.events.assign({kEvMouseMove, 'c', kEvMouseMove, 'd'});
  EXPECT_EQ(kbdmac_read_key(interp_, key_input_, true), 0u);  // a pending mouse move is nothing to read
  fakes.events.pop_front();
  EXPECT_EQ(kbdmac_read_event(interp_, key_input_, 2), static_cast<EventCode>('c'));
  key_input_.macro.mouse_move_events = true;
  EXPECT_EQ(kbdmac_read_event(interp_, key_input_, 8), kEvMouseMove);
  EXPECT_EQ(kbdmac_read_event(interp_, key_input_, 1), static_cast<EventCode>('d'));  // the waiting read
  EXPECT_EQ(kbdmac_peek_key(interp_, key_input_), 0u);
  // Recording: keys read for a command are counted for it.
  kbdmac_control(key_input_, 'B', nullptr);
  fakes.events.assign({'x', 'y'});
  EXPECT_EQ(kbdmac_first_key(interp_, key_input_), static_cast<EventCode>('x'));
  EXPECT_EQ(kbdmac_next_key(interp_, key_input_), static_cast<EventCode>('y'));
  EXPECT_EQ(key_input_.macro.block.command_keys, 2);
  EXPECT_EQ(key_input_.macro.block.key_count, 2);
}

TEST_F(KbdMacro, SourceRecorderWritesKeyinAndCommandLines) {
  BufferRec* target = new_buffer("recording.e");
  TextWindow* w = editor("-\n");
  kbdmac_set_target(key_input_, target);
  type(w, "abc'd");
  // Shift+F7 runs code addressed in the module: nothing names it, so no line.
  type(w, {fkey(2), shift_fkey(7), shift_fkey(5), kCtrlX, kCtrlG, kEvAltChar + '\'', 'e'});
  kbdmac_set_target(key_input_, nullptr);
  type(w, "f");  // no longer recorded
  EXPECT_EQ(storetest::lines_forward(ts(), target), (std::vector<std::string>{
                                                        "",  // a new buffer's one line
                                                        "keyin 'abc'",
                                                        "keyin \"'\"",
                                                        "keyin 'd'",
                                                        "say_x()",
                                                        "'quoted'",
                                                        "last_event(name2event('C-G'));with_key()",
                                                        "last_event(name2event(\"A-'\"));with_key()",  // reads back
                                                        "keyin 'e'",
                                                    }));
  EXPECT_EQ(text_of(w), std::vector<std::string>{"abc'dxef-"});
  EXPECT_EQ(global("hits"), "4");
  EXPECT_EQ(target->redraw, 1);
}

TEST_F(KbdMacro, KeyinLinesJoinWhileShorterThan75) {
  BufferRec* target = new_buffer("long.e");
  kbdmac_set_target(key_input_, target);
  editor("\n");
  for (int i = 0; i < 70; ++i) kbdmac_record_char(key_input_, ts(), 'a');
  const std::vector<std::string> lines = storetest::lines_forward(ts(), target);
  ASSERT_EQ(lines.size(), 3u);  // after the new buffer's empty line
  EXPECT_EQ(lines[1], "keyin '" + std::string(67, 'a') + "'");
  EXPECT_EQ(lines[1].size(), 75u);
  EXPECT_EQ(lines[2], "keyin 'aaa'");
  // The buffer receiving the recording is not closed under the recorder.
  EXPECT_EQ(buf_close(ts(), target), 1);
}

TEST_F(KbdMacro, RecorderBuiltin) {
  TextWindow* w = editor("-\n");
  const std::string enter = event_key_text(kEvEnter);
  struct Case {
    std::vector<std::string> args;
    std::string rc;  // empty: refused with `code`
    ErrorCode code = ERR_OK;
  };
  const Case cases[] = {
      {{"KI"}, "0"},
      {{"KB"}, "0"},
      {{"ki"}, "1"},
      {{"KK", enter}, "0"},
      {{"KE"}, "0"},
      {{"KR"}, "0"},
      {{"KP", "2"}, "0"},  // no such slot: nothing
      {{"KR"}, "0"},
      {{"KP", "0"}, "0"},
      {{"KR"}, "1"},
      {{"KA"}, "0"},
      {{"KR"}, "0"},
      {{"KZ"}, "", ERR_INVALID_ARGUMENT},
      {{"X"}, "", ERR_INVALID_ARGUMENT},
      {{"S"}, "0"},
      {{"B"}, "0"},
      {{"S"}, "1"},
      {{"M", "1"}, "1"},
      {{}, "1"},  // M by default
      {{"M", "x"}, "", ERR_INVALID_NUMBER_ARGUMENT},
      {{"R", "5"}, "5"},
      {{"R", "6"}, "6"},
      {{"R"}, "6"},
      {{"E"}, "0"},
      {{"S"}, "0"},
  };
  for (const auto& c : cases) {
    vmtest::shown.clear();
    const Out o = call("macro_record", c.args);
    if (c.rc.empty()) {
      EXPECT_EQ(o.rc, c.code) << (c.args.empty() ? "" : c.args[0]);
      continue;
    }
    EXPECT_EQ(o.rc, ERR_OK) << c.args[0];
    EXPECT_EQ(rc(), c.rc) << (c.args.empty() ? "" : c.args[0]);
  }
  EXPECT_EQ(key_input_.macro.slots[0].key_count, 1);
  EXPECT_EQ(key_input_.macro.slots[0].keys[0], kEvEnter);
  EXPECT_EQ(key_input_.tables.current.record, 1);
  EXPECT_EQ(fakes.cursor_keeps, 1);  // R prepared the command once, while the flag was 0
  type(w, {fkey(3)});
  EXPECT_EQ(kbdmac_r_flag(key_input_), 0);  // cleared after a key command
  // Recording source needs a buffer.
  window_set_current(ts(), window(), 0);
  EXPECT_EQ(call("macro_record", {"B"}).rc, ERR_NOT_ALLOWED_ON_OBJECT);
  EXPECT_FALSE(kbdmac_is_recording(key_input_));
}

}  // namespace
