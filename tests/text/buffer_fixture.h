// Set-up for the buffer, view and current-line tests: the store in a
// temporary directory, window objects with a size, buffers made from text.
#pragma once

#include <fcntl.h>

#include <string>
#include <vector>

#include "store_fixture.h"
#include "tests/support/window_object_fakes.h"
#include "tests/text/text_state_scope.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/tabs.h"
#include "text/text_state.h"

namespace buftest {

// A buffer loaded (lazily) from the file at path.
inline BufferRec* load_buffer(TextState& ts, const std::string& path) {
  BufCreateArgs a;
  a.name = path;
  a.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  BufferRec* b = nullptr;
  EXPECT_EQ(0, buf_create_from_file(ts, &b, a));
  return b;
}

class BufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::install();
    ASSERT_EQ(0, store_init(ts().store, kb_, dir_.path, 20));
  }
  void TearDown() override {
    EXPECT_EQ("", buf_check(ts()));
    buf_shutdown(ts());
    store_shutdown(ts().store);
  }
  TextWindow* window(int rows = 20, int cols = 80) {
    TextWindow* w = window_alloc_record(ts());
    EXPECT_NE(nullptr, w);
    w->rows = rows;
    w->columns = cols;
    winobjtest::display_mode(w) = winobjtest::full_editor_mode();
    return w;
  }
  // A buffer loaded from a file holding `text`.
  BufferRec* make(const std::string& name, const std::string& text) {
    std::string path = dir_.file(name);
    storetest::write_file(path, text);
    return load_buffer(ts(), path);
  }
  // Makes w current showing b.
  PosRecord* show(TextWindow* w, BufferRec* b, int flags = 0) {
    window_set_current(ts(), w, 0);
    PosRecord* v = nullptr;
    EXPECT_EQ(0, view_attach_buffer(ts(), pos_record(ts(), b->own_pos), b, &v, flags, false));
    return v;
  }
  std::string text_at(PosRecord* p) { return line_get_string(ts(), p, p->buffer); }
  // The case's text record; a fixture that installs one of its own answers that one.
  virtual TextState& ts() { return text_state_.state(); }
  static std::string lines(int n, const char* prefix = "line") {
    std::string s;
    for (int i = 1; i <= n; ++i) s += std::string(prefix) + std::to_string(i) + "\n";
    return s;
  }
  BaseState base_;                              // the operations a case replaces, its own
  texttest::FreshTextState text_state_{base_};  // the settings and hooks a case sets, its own
  int32_t kb_ = -1;
  storetest::TempDir dir_;
};

}  // namespace buftest
