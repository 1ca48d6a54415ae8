// The edit and save built-ins: loading files into buffers and writing the
// current buffer back.
#include "macro/bi_edit.h"

#include <cstring>
#include <string>

#include "base/os.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/key_dispatch.h"
#include "macro/key_input.h"
#include "macro/opcode_handlers.h"
#include "macro/stack.h"
#include "text/curline.h"
#include "text/edit_cmd.h"
#include "text/save.h"
#include "text/text_state.h"

namespace {

constexpr uint32_t kKeepOpen = 0x80000000u;

// A buffer that keeps its file open as a lock lets it go for the save and
// takes it back afterwards.
void release_kept(BaseState& bs, BufferRec* b) {
  const uint32_t k = static_cast<uint32_t>(b->keep_open);
  if (!(k & kKeepOpen)) return;
  const int fd = static_cast<int>(k & ~kKeepOpen);
  if (fd > 0) (void)os_close(bs.io, fd);  // a read lock: nothing of the file is lost if its close fails
  b->keep_open = static_cast<int32_t>(kKeepOpen);
}

void retake_kept(BaseState& bs, BufferRec* b, bool was_kept) {
  if (!was_kept) return;
  const std::string name(b->name.view());
  const int fd = os_open_to_read(bs, name.c_str());
  b->keep_open = static_cast<int32_t>(kKeepOpen | (fd > 0 ? static_cast<uint32_t>(fd) : 0u));
}

}  // namespace

// edit: command line; rc, or the error raised unless option Q.
void bi_edit(Interp& in) {
  if (!core_have(in, 1)) return;
  LStrLine cmd;
  cmd.assign(core_view(in, 0));
  core_drop(in, 1);
  if (!bi_need_view(in)) return;
  line_flush_current(in.text);
  const ErrorCode rc = buf_edit_command(in.text, cmd.view());
  // A new or empty buffer's view starts on the top-of-file line; the next
  // command moves it to the first line, where typing works.
  in.keys->dispatch.views_need_fixing = true;
  if (rc < 0 && !(edit_flags(in.text) & kEditQuiet))
    vm_raise_error(in, rc);
  else
    vm_set_rc(in, rc);
}

// As the built-in: a form or control made current by the library shows no
// file and is not closed to make room for one.
int32_t api_edit(Interp& in, const char* command_line) {
  if (!view_current(in.text)) return ERR_NOT_ALLOWED_ON_OBJECT;
  line_flush_current(in.text);
  const ErrorCode rc = buf_edit_command(in.text, std::string_view(command_line, strnlen(command_line, LSTR_CAP_LINE)));
  in.keys->dispatch.views_need_fixing = true;
  if (rc < 0 && (edit_flags(in.text) & kEditQuiet)) vm_raise_error(in, rc);
  return rc;
}

// save: [command line]; rc 0, or the error raised.
void bi_save(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  LStrLine cmd;
  if (n == 1) bi_arg_copy(in, n, 0, &cmd);
  core_drop(in, n);
  PosRecord* v = bi_need_view(in);
  if (!v) return;
  BufferRec* b = v->buffer;
  const bool kept = static_cast<uint32_t>(b->keep_open) & kKeepOpen;
  release_kept(in.text.base, b);
  const ErrorCode rc = buf_save(in.text, cmd.view());
  retake_kept(in.text.base, b, kept);
  vm_set_rc_or_raise(in, rc);
}
