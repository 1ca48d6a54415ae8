// Set-up for the save tests: the store and a backup directory in a private
// temporary directory, buffers loaded lazily from files there, and readers
// of a buffer's whole text.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/file_io.h"
#include "base/fs_fixture.h"
#include "buffer_fixture.h"
#include "tests/support/headless/text_ui_fakes.h"
#include "tests/text/text_state_scope.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "text/save.h"
#include "text/store.h"
#include "text/store_edit.h"

namespace savetest {

using fstest::read_file;
using fstest::write_file;

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::install();
    ASSERT_EQ(0, store_init(ts().store, kb_, dir_.path(), 20));
    setenv("ZORVEXBACKUP", (dir_ / "bk").c_str(), 1);
  }
  void TearDown() override {
    uitest::install();
    buf_shutdown(ts());
    store_shutdown(ts().store);
    unsetenv("ZORVEXBACKUP");
  }
  // A buffer loaded (lazily) from the file at path.
  BufferRec* load(const std::string& path) { return buftest::load_buffer(ts(), path); }
  BufferRec* load_text(const std::string& name, const std::string& text) {
    write_file(dir_ / name, text);
    return load(dir_ / name);
  }
  void replace_line(BufferRec* b, int32_t n, const std::string& text) {
    PosRecord p{};
    p.buffer = b;
    p.line = -1;
    ASSERT_EQ(0, pos_first_line(ts(), &p, b));
    if (n > 1) {
      ASSERT_EQ(0, pos_goto_line(ts(), n, &p, b));
    }
    ASSERT_EQ(0, line_replace_text(ts(), text.data(), static_cast<int32_t>(text.size()), &p, b));
  }
  std::string buffer_text(BufferRec* b) {
    std::string s;
    PosRecord p{};
    p.buffer = b;
    pos_top(ts(), &p, b);
    while (pos_next_line(ts(), &p, b) == 0) s += line_get_string(ts(), &p, b) + "\n";
    return s;
  }
  // The case's text record.
  TextState& ts() { return text_state_.state(); }
  int32_t kb_ = -1;
  BaseState base_;  // the operations a case replaces, its own
  fstest::TempDir dir_;
  texttest::FreshTextState text_state_{base_};  // the save settings a case sets, its own
};

}  // namespace savetest
