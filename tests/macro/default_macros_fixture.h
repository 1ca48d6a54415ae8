// The default state file booted in the interpreter with keys typed through
// the event source, and stand-ins for the built-ins of the layers above that
// those keys reach: the fixture of the default macros' tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/messages.h"
#include "macro/bi_args.h"
#include "macro/core_ops.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/opcodes.h"
#include "macro/stack.h"
#include "tests/file_text.h"
#include "tests/macro/display_standins.h"
#include "tests/macro/key_fixture.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/tab_columns.h"
#include "text/tabs.h"

namespace defaultmacros {

using keytest::KeyTest;

constexpr EventCode kCtrlC = 3, kCtrlQ = 17, kCtrlS = 19, kCtrlV = 22, kCtrlY = 25, kCtrlZ = 26;
constexpr EventCode kShiftLeft = kEvShiftNamed + (kEvLeft - kEvNamed),
                    kShiftRight = kEvShiftNamed + (kEvRight - kEvNamed), kShiftUp = kEvShiftNamed + (kEvUp - kEvNamed),
                    kShiftDown = kEvShiftNamed + (kEvDown - kEvNamed),
                    kShiftHome = kEvShiftNamed + (kEvHome - kEvNamed), kShiftEnd = kEvShiftNamed + (kEvEnd - kEvNamed);
using keytest::kCtrlX;

inline std::vector<uint8_t> default_state() { return slurp_bytes(std::string(ZVX_BINARY_DIR) + "/app/zorvex.stu"); }

// Stand-ins for the built-ins of the layers above that these keys reach:
// the message line's text, a few properties of the current window (any
// other property is refused as the dispatch would), and the message box,
// which answers from a script and keeps the questions.
inline std::vector<std::string> messages;
constexpr uint8_t kColumnProperty = 109, kBufferNameProperty = 110, kModifiedProperty = 111, kBufferProperty = 112;
inline void message_standin(Interp& in) {
  if (!core_have(in, 1)) return;
  messages.emplace_back(core_view(in, 0));
  vm_pop(in);
}
inline void property_set_standin(Interp& in) {
  uint8_t id = 0;
  if (!vm_fetch_u8(in, &id) || !core_have(in, 1)) return;
  const std::string value(core_view(in, 0));
  vm_pop(in);
  BufferRec* b = buf_current(in.text);
  if (id == kModifiedProperty && b) {
    b->modified = value == "0" ? 0 : 1;
    return;
  }
  if (id != kBufferNameProperty) return vm_raise_error(in, ERR_ILLEGAL_OPCODE);
  if (const int32_t r = buf_set_name_current(in.text, value); r != 0) vm_raise_error(in, r);
}
inline void property_get_standin(Interp& in) {
  uint8_t id = 0;
  if (!vm_fetch_u8(in, &id)) return;
  PosRecord* v = view_current(in.text);
  BufferRec* b = v ? v->buffer : nullptr;
  if (!b) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  switch (id) {
    case kColumnProperty:
      return static_cast<void>(vm_push_int(in, v->column + 1));
    case kBufferNameProperty:
      return static_cast<void>(vm_push_view(in, b->name.view()));
    case kModifiedProperty:
      line_flush_current(in.text);
      return static_cast<void>(vm_push_int(in, b->modified));
    case kBufferProperty:
      return static_cast<void>(vm_push_int(in, b->handle));
    default:
      return vm_raise_error(in, ERR_ILLEGAL_OPCODE);
  }
}
// The column conversion as the display layer's built-in makes it, under
// the current buffer's tab stops.
inline void text_col_standin(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 3, &n)) return;
  int32_t column = 0;
  char mode = 'L';
  if (n >= 3 && !bi_arg_letter(in, n, 2, "TPIL", &mode)) return;
  if (n >= 2 && mode != 'L' && !bi_arg_int(in, n, 1, &column)) return;
  const std::string text(bi_arg(in, n, 0));
  core_drop(in, n);
  PosRecord* v = view_current(in.text);
  if (!v || !v->buffer) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  vm_push_int(in, tab_convert_column(text, column, mode, tab_stops_of(v->buffer)));
}

// The editor's insert mode, as the display layer keeps it: set when a
// mode is given, then pushed.
inline void insert_state_standin(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  const bool given = n >= 1 && !bi_arg(in, n, 0).empty();
  int32_t mode = 0;
  if (given && !bi_arg_int(in, n, 0, &mode)) return;
  core_drop(in, n);
  if (given) edit_settings(in.text).insert_mode = mode ? 1 : 0;
  vm_push_int(in, edit_settings(in.text).insert_mode);
}

inline void refresh_standin(Interp& in) {
  int32_t n = 0;
  if (bi_count(in, 0, 1, &n)) core_drop(in, n);
}
inline std::vector<std::string> questions;
inline std::vector<int32_t> answers;  // taken from the front; Yes once they run out
inline void message_box_standin(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 3, &n)) return;
  questions.emplace_back(bi_arg(in, n, 0));
  core_drop(in, n);
  int32_t answer = 6;
  if (!answers.empty()) answer = answers.front(), answers.erase(answers.begin());
  vm_set_rc(in, answer);
}
constexpr int32_t kYes = 6, kNo = 7, kCancel = 2;

class DefaultMacros : public KeyTest {
 protected:
  void SetUp() override {
    KeyTest::SetUp();
    messages.clear();
    displaystandins::scroll_style = "S 2";
    const OpcodeBinding display[] = {{opcode_slot("message"), message_standin},
                                     {opcode_slot("refresh"), refresh_standin},
                                     {opcode_slot("text_col"), text_col_standin},
                                     {opcode_slot("is_text_control"), displaystandins::no_text_control},
                                     {opcode_slot("insert_state"), insert_state_standin},
                                     {opcode_slot("scroll_style"), displaystandins::scroll_style_builtin}};
    questions.clear();
    answers.clear();
    const OpcodeBinding forms[] = {{opcode_slot("property_set_current"), property_set_standin},
                                   {opcode_slot("property_get_current"), property_get_standin},
                                   {opcode_slot("message_box"), message_box_standin}};
    ASSERT_TRUE(opcodes_register(interp_.dispatch, Layer::Display, display));
    ASSERT_TRUE(opcodes_register(interp_.dispatch, Layer::Forms, forms));
    const std::vector<uint8_t> state = default_state();
    ASSERT_FALSE(state.empty()) << "the build makes app/zorvex.stu";
    // The start-up entry edits in the current window, as the editor's first
    // edit window is when the macros start.
    first_ = editor("");
    window_link_edit_list(ts(), first_);
    boot(state, "zorvex.stu");
  }
  TextWindow* first_ = nullptr;
};

}  // namespace defaultmacros
