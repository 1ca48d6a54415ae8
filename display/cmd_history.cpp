// The command history in the ".command" buffer, and command execution from
// the command line.
#include "display/cmd_history.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "base/messages.h"
#include "display/cmdline_port.h"
#include "display/display_state.h"
#include "display/msgline.h"
#include "display/textctl.h"
#include "macro/command_exec.h"
#include "macro/dll.h"
#include "macro/dll_port.h"
#include "macro/interpreter.h"
#include "macro/stack.h"
#include "macro/varheap.h"
#include "text/cursor.h"
#include "text/store_edit.h"
#include "text/text_state.h"

namespace {

// pos_line_number refreshes p's line number before it is read. A value of 0 or less means the
// position is on the top-of-file line, which holds no command.
int32_t line_no(DisplayState& ds, TextState& ts, PosRecord* p) {
  pos_line_number(ts, p, ds.history.buf, 1);
  return p->line;
}

// A new buffer holds one empty line; until the first command that is no entry.
bool only_empty_line(DisplayState& ds, TextState& ts) {
  // The result is true only if the buffer counts exactly one line, its first line can be reached
  // and that line is empty. A counting error gives false, so callers then treat the buffer as
  // holding entries.
  PosRecord p{};
  p.buffer = ds.history.buf;
  int32_t total = 0;
  if (pos_count_lines(ts, &p, ds.history.buf, total) != 0 || total != 1) return false;
  return pos_first_line(ts, &p, ds.history.buf) == 0 && line_get_string(ts, &p, ds.history.buf).empty();
}

// At most kMessageCapacity bytes are kept; a longer text loses its tail.
std::string cut(std::string_view s) { return std::string(s.substr(0, std::min<size_t>(s.size(), kMessageCapacity))); }

// The option letters' bits, in the order of "WARZL".
constexpr const char* kOptionLetters = "WARZL";

}  // namespace

// The old position is unlinked before it is overwritten, which keeps the invariant that pos is
// linked while buf is set. A new buffer starts with browsing off and its position on the last
// line, or on the top if no last line can be reached.
void cmd_history_attach(DisplayState& ds, TextState& ts, BufferRec* buf) {
  if (ds.history.buf) pos_unlink_from_buffer(&ds.history.pos);
  ds.history.pos = PosRecord{};
  ds.history.browsing = false;
  ds.history.buf = buf;
  if (!buf) return;
  ds.history.pos.buffer = buf;
  pos_link_to_buffer(&ds.history.pos, buf);
  if (pos_last_line(ts, &ds.history.pos, buf) != 0) pos_top(ts, &ds.history.pos, buf);
}

BufferRec* cmd_history_buffer(DisplayState& ds) { return ds.history.buf; }

// The result is 0 when there is no buffer, when the buffer holds only the placeholder empty line,
// or when counting fails.
int32_t cmd_history_count(DisplayState& ds, TextState& ts) {
  if (!ds.history.buf || only_empty_line(ds, ts)) return 0;
  PosRecord p{};
  p.buffer = ds.history.buf;
  int32_t total = 0;
  return pos_count_lines(ts, &p, ds.history.buf, total) == 0 ? total : 0;
}

void cmd_history_record(DisplayState& ds, TextState& ts, std::string_view text) {
  // Browsing ends even when nothing is recorded, such as for empty text or no buffer.
  ds.history.browsing = false;
  if (!ds.history.buf || text.empty()) return;
  BufferRec* b = ds.history.buf;
  // The first command replaces the placeholder line instead of inserting after it, so the history
  // never keeps an empty entry.
  if (only_empty_line(ds, ts)) {
    if (pos_first_line(ts, &ds.history.pos, b) == 0)
      line_replace_text(ts, text.data(), static_cast<int32_t>(text.size()), &ds.history.pos, b);
    return;
  }
  const int32_t have = pos_last_line(ts, &ds.history.pos, b);
  // A command is skipped only when the position is on a real last line (number above 0) whose text
  // equals the new one, so the same command is never stored twice in a row.
  if (have == 0 && line_no(ds, ts, &ds.history.pos) > 0 && line_get_string(ts, &ds.history.pos, b) == text) return;
  if (have != 0) pos_top(ts, &ds.history.pos, b);
  // If the insert fails, the position is put back on the last line and the history stays as it
  // was.
  if (line_insert_text(ts, text.data(), static_cast<int32_t>(text.size()), &ds.history.pos, b) != 0) {
    pos_last_line(ts, &ds.history.pos, b);
    return;
  }
  // The count is checked after the insert, so the 301st entry triggers deletion of the first
  // (oldest) line. The position is then put back on the last line, the newest command.
  if (cmd_history_count(ds, ts) > kHistoryLimit) {
    PosRecord first{};
    first.buffer = b;
    if (pos_first_line(ts, &first, b) == 0) line_delete(ts, &first, b);
    pos_last_line(ts, &ds.history.pos, b);
  }
}

bool cmd_history_prev(DisplayState& ds, TextState& ts, std::string* line) {
  if (!ds.history.buf || cmd_history_count(ds, ts) == 0) return false;
  BufferRec* b = ds.history.buf;
  // A position on the top-of-file line, or one left there earlier, is moved to the newest command
  // first.
  if (line_no(ds, ts, &ds.history.pos) <= 0) pos_last_line(ts, &ds.history.pos, b);
  // On the first "previous" (browsing off), the position does not move, so the user sees the
  // newest command.
  if (ds.history.browsing) {
    // Above the oldest command lies the top-of-file line: wrap to the newest.
    if (pos_prev_line(ts, &ds.history.pos, b) != 0 || line_no(ds, ts, &ds.history.pos) <= 0)
      pos_last_line(ts, &ds.history.pos, b);
  }
  ds.history.browsing = true;
  if (line) *line = line_get_string(ts, &ds.history.pos, b);
  return true;
}

bool cmd_history_next(DisplayState& ds, TextState& ts, std::string* line) {
  if (!ds.history.buf || cmd_history_count(ds, ts) == 0) return false;
  BufferRec* b = ds.history.buf;
  const int32_t rc = pos_next_line(ts, &ds.history.pos, b);
  // At the bottom the position wraps to the first line, the oldest command. Any other error from
  // pos_next_line ends the step with false.
  if (rc == ERR_BOTTOM_OF_FILE) {
    if (pos_first_line(ts, &ds.history.pos, b) != 0) return false;
  } else if (rc != 0) {
    return false;
  }
  // This keeps the position off the top-of-file line after the step.
  if (line_no(ds, ts, &ds.history.pos) <= 0) pos_first_line(ts, &ds.history.pos, b);
  ds.history.browsing = true;
  if (line) *line = line_get_string(ts, &ds.history.pos, b);
  return true;
}

bool cmd_history_browsing(DisplayState& ds) { return ds.history.browsing; }

void disp_set_command_runner(DisplayState& ds, CmdLineRunner run) { ds.history.runner = run; }
uint32_t disp_last_exec_options(DisplayState& ds) { return ds.history.last_options; }

bool exec_options_valid(std::string_view options) {
  for (char c : options) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // u is checked for zero because strchr also finds the terminating NUL, so a NUL byte would
    // otherwise pass as a letter. Empty options are valid.
    if (!u || !std::strchr(kOptionLetters, u)) return false;
  }
  return true;
}

int32_t disp_execute_command_line(DisplayState& ds, TextState& ts, const std::string* text, std::string_view options) {
  // The command line's own text begins with what a prompt keeps out of sight.
  std::string line = text ? cut(*text) : cut(ds.textctl.prompt_command + cmdline_get_text(ds));
  if (!text) cmdline_prompt_end(ds);
  uint32_t bits = 0;
  for (char c : options) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const char* at = u ? std::strchr(kOptionLetters, u) : nullptr;
    if (!at) return ERR_INVALID_ARGUMENT;
    // The bit number is the letter's index in "WARZL": W→1, A→2, R→4, Z→8 and L→16. An invalid
    // letter returns before last_options changes and before anything runs.
    bits |= 1u << (at - kOptionLetters);
  }
  // With no options the flags are exactly kExecDefault. With any options they start from
  // kExecBase, W adds 4, A adds 128 and R sets kExecRecord; Z and L add nothing here. For example,
  // "ar" gives bits 6 and flags (545 + 128) | 256 = 929.
  uint32_t flags = kExecDefault;
  if (!options.empty()) {
    flags = kExecBase;
    if (bits & 1) flags += 4;
    if (bits & 2) flags += 128;
    if (bits & 4) flags |= kExecRecord;
  }
  // The bits are stored before the command runs, so dll_execute_command can read them after it
  // returns.
  ds.history.last_options = bits;
  // Recording needs R and a non-empty line. Only then is the command line's field emptied.
  if ((flags & kExecRecord) && !line.empty()) {
    cmd_history_record(ds, ts, line);
    cmdline_set_text(ds, {});
  }
  return ds.history.runner ? ds.history.runner(line, flags) : cmd_execute_line(interp_of(ds), line, flags);
}

// ---------------------------------------------------------------- library entries

// A library's calls come with no interpreter: dll_caller's record.
void dll_show_message(const char* text) {
  if (!text) return;
  // strnlen stops at kMessageCapacity - 1, so no more bytes than that are read, even from a text
  // without a terminator.
  msgline_show(display_of(dll_caller()), std::string_view(text, strnlen(text, kMessageCapacity - 1)));
}

const char* dll_execute_command(const char* command, const char* options) {
  Interp& in = dll_caller();
  DisplayState& ds = display_of(in);
  // Both texts are copied first: the command may change whatever they point into.
  const std::string cmd = command ? std::string(command, strnlen(command, kMessageCapacity - 1)) : std::string();
  const std::string opt = options ? std::string(options, strnlen(options, kMessageCapacity - 1)) : std::string();
  const int32_t r = disp_execute_command_line(ds, in.text, &cmd, opt);
  // The answer is always a copy: rc's own bytes move with the next
  // assignment or heap compaction.
  char(&answer)[kMessageCapacity] = ds.history.answer;
  // By default the answer is the decimal result code.
  std::string text = std::to_string(r);
  // The ERR_INVALID_ARGUMENT check matters because invalid options leave last_options from the
  // previous call, and those old bits must not select rc's text.
  if (r != ERR_INVALID_ARGUMENT && (ds.history.last_options & (2 | 8 | 16))) {  // A, Z and L: rc's text
    const LStr* v = var_value(in, 1);
    text = std::string(v ? lstr_view(v) : std::string_view());
  }
  // The answer is cut to sizeof answer - 1 bytes and always NUL-terminated.
  const size_t n = std::min<size_t>(text.size(), sizeof answer - 1);
  std::memcpy(answer, text.data(), n);
  answer[n] = '\0';
  return answer;
}
