// The edit command: option parsing, then for each file the window, the
// buffer (reused, created and loaded, or named by +B/+V), the replace swap of
// +R, and the view.

#include "text/edit_cmd.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/filename.h"
#include "base/os.h"
#include "text/curline.h"
#include "text/edit_window_port.h"
#include "text/load.h"
#include "text/process_port.h"
#include "text/recovery.h"
#include "text/store.h"
#include "text/text_state.h"

// The edit command reads its line word by word. A word that starts with + or - is an option: it
// changes the EditRun's bits and values, and those are copied into the text state's edit flags at
// once. Any other word is a file name, made absolute and passed to edit_file with the options set
// so far, so an option acts only on the names after it. edit_file switches to a window that
// already shows the file, shows a buffer that already holds it, or opens the file to read and
// creates a buffer. It then either swaps that buffer into the current one (+R) or shows it through
// show, which can make a new window.
EditPlacement& edit_placement(TextState& ts) { return ts.edit_cmd.placement; }
uint32_t& edit_flags(TextState& ts) { return ts.edit_cmd.flags; }

namespace {

// What a name that is no regular file names, for the line that says so.
const char* node_kind(uint32_t type) {
  // Matches the whole value against the S_IF type constants, so the caller must pass the type bits
  // alone; a value that still carries permission bits matches no case and reads "something else".
  switch (type) {
    case S_IFIFO:
      return "a FIFO";
    case S_IFCHR:
      return "a character device";
    case S_IFBLK:
      return "a block device";
    case S_IFSOCK:
      return "a socket";
    case S_IFDIR:
      return "a directory";
    default:
      return "something else";
  }
}

// The option state of one edit command, shared by every file name on the line. undo_steps counts
// only once +U is set, and eol starts as LF LF.
struct EditRun {
  explicit EditRun(TextState& state) : ts(state) {}
  TextState& ts;
  uint32_t flags = 0;
  int32_t record_len = 0;
  int32_t undo_steps = kDefaultUndoSteps;
  int load_mode = 0;
  bool ctrlz = false;
  bool count_after = false;
  uint8_t eol[2] = {'\n', '\n'};
  ErrorCode result = 0;
  bool done = false;  // parsing ended (a +B name took the rest of the line)
};

// Takes the next blank-delimited word off line.
std::string take_word(std::string& line) {
  // Skips leading blanks, and the rest keeps the blank that ended the word: "  +E  a.txt" gives
  // "+E" and leaves "  a.txt". A line of blanks only is cleared and gives an empty word.
  size_t i = line.find_first_not_of(' ');
  if (i == std::string::npos) {
    line.clear();
    return {};
  }
  size_t j = line.find(' ', i);
  std::string w = line.substr(i, j == std::string::npos ? std::string::npos : j - i);
  line = j == std::string::npos ? std::string() : line.substr(j);
  return w;
}

// strtol must use up the whole string, so "12x" fails. The range is ±0x7fffffff, so the most
// negative 32-bit value is refused.
bool parse_int(const std::string& s, int32_t& v) {
  if (s.empty()) return false;
  char* e = nullptr;
  long x = std::strtol(s.c_str(), &e, 10);
  if (*e || x > 0x7fffffff || x < -0x7fffffff) return false;
  v = static_cast<int32_t>(x);
  return true;
}

// End-of-line letter: M CR CR, U LF LF, D CR LF, R unchanged, digits that byte.
bool parse_eol(const std::string& s, uint8_t eol[2]) {
  // s must not be empty, because s[0] is read; callers pass only the text after a two-letter
  // option of three or more characters. For the letters only the first character is checked
  // ("Mxyz" counts as M). A number must be the whole string and lie in 0..255: "13" sets both
  // bytes to 13. R leaves eol as the options before it set it.
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  if (c == 'M')
    eol[0] = eol[1] = '\r';
  else if (c == 'U')
    eol[0] = eol[1] = '\n';
  else if (c == 'D')
    eol[0] = '\r', eol[1] = '\n';
  else if (c == 'R')
    return true;
  else {
    int32_t v = 0;
    if (!parse_int(s, v) || v < 0 || v > 255) return false;
    eol[0] = eol[1] = static_cast<uint8_t>(v);
  }
  return true;
}

// A match needs a view whose buffer has exactly this name, a window that is neither in edit mode
// nor hidden, and edit_window_shown.
bool shows_name(const TextWindow* w, std::string_view name) {
  return w && w->view && w->view->buffer && w->view->buffer->name.view() == name && !w->edit_mode &&
         !(w->flags & kWinHidden) && edit_window_shown(w);
}

// The current window when it shows the file, else the first window that does.
TextWindow* window_find(TextState& ts, std::string_view name) {
  // The edit windows form a circle from edit_head. The walk ends when it is back at the head or
  // meets a null link.
  if (shows_name(window_current(ts), name)) return window_current(ts);
  TextWindow* head = ts.buffers.edit_head;
  if (!head) return nullptr;
  TextWindow* w = head;
  do {
    if (shows_name(w, name)) return w;
    w = w->edit_next;
  } while (w && w != head);
  return nullptr;
}

// Stores the current view in its buffer's own position record, which is the record that show later
// gives to view_attach_buffer. Callers skip this under +M (kEditNoSave).
void save_view_place(TextState& ts) {
  PosRecord* v = view_current(ts);
  if (!v || !v->buffer) return;
  if (PosRecord* own = pos_record(ts, v->buffer->own_pos)) pos_copy(own, v);
}

// The current buffer takes over nb's text, file and name; nb is freed.
void replace_current(TextState& ts, BufferRec* cb, BufferRec* nb) {
  // nb takes cb's word characters and second inherit byte, and cb's first inherit byte only when
  // its own is zero.
  nb->word_chars = cb->word_chars;
  if (!nb->inherit[0]) nb->inherit[0] = cb->inherit[0];
  nb->inherit[1] = cb->inherit[1];
  if (BufHooks& hooks = buf_hooks(ts); hooks.deselect_buffer) hooks.deselect_buffer(ts, cb);
  store_close_buffer(ts, cb);
  // keep is copied after cb's store is closed. cb then takes all of nb's record, and only the
  // fields listed below get cb's old values back, so cb keeps its settings, its position ring and
  // what macros stored with it.
  BufferRec keep = *cb;
  buf_copy_record(cb, nb);
  cb->locals = keep.locals;
  std::memcpy(cb->margins, keep.margins, sizeof cb->margins);
  std::memcpy(cb->tab_stops, keep.tab_stops, sizeof cb->tab_stops);
  cb->pos_ring = keep.pos_ring;
  cb->edit_state = keep.edit_state;
  cb->edit_state2 = keep.edit_state2;
  cb->flags = keep.flags;
  cb->wrap_flags = keep.wrap_flags;
  cb->indent_tabs = keep.indent_tabs;
  cb->no_tab_expand = keep.no_tab_expand;
  // What macros stored with the buffer stays with it (nb has none yet).
  cb->user_word = keep.user_word;
  cb->key_handler = keep.key_handler;
  cb->char_table = keep.char_table;
  cb->second_string = keep.second_string;
  cb->lexer = keep.lexer;
  cb->user_byte = keep.user_byte;
  cb->display_byte = keep.display_byte;
  // nb no longer owns the text.
  nb->first_block = -1;
  nb->source_fd = -1;
  nb->keep_open = 0;
  buf_free(ts, nb);
  // Every position linked to cb pointed into the old text. Each one is tied to cb again, loses its
  // line number and goes to the first line. Its row is the line number pos_first_line left, one
  // less when the view does not show the top-of-file line.
  PosRecord* p = cb->pos_ring;
  if (p) {
    do {
      p->buffer = cb;
      p->line = -1;
      pos_first_line(ts, p, cb);
      p->column = 0;
      p->row = view_shows_top_line(ts, p) ? p->line : p->line - 1;
      p = p->buf_next;
    } while (p && p != cb->pos_ring);
  }
  cb->redraw = 1;
  ts.curline.redraw |= kRedrawWindow;
}

// Shows buf in the current window (a new window when one was requested).
ErrorCode show(BufferRec* buf, EditRun& run, bool created) {
  // The command line's history is never replaced by a file: without an
  // edit window to show it in, the file gets a window of its own.
  TextState& ts = run.ts;
  // A new window is made when a placement is requested, when no window is current, or when the
  // current view is the command line's buffer.
  const PosRecord* current = view_current(ts);
  const BufferRec* cmdline = buf_cmdline(ts);
  const bool in_command_line = cmdline && current && current->buffer == cmdline;
  TextWindow* made = nullptr;
  if (edit_placement(ts).requested || !window_current(ts) || in_command_line) {
    if (!(run.flags & kEditNoSave)) save_view_place(ts);
    window_close_if_no_view(run.ts);
    const ErrorCode rc = edit_window_new(run.ts, edit_placement(run.ts), &made);
    edit_placement(run.ts).requested = false;
    if (rc) {
      // A buffer created for this call is closed when it can't be shown, so no unseen buffer stays
      // behind.
      if (created) buf_close(ts, buf);
      return rc;
    }
  }
  // The nested-edit byte and the edit flags are saved around view_attach_buffer and put back after
  // it, so nothing the attach sets in them lasts past this call. Only the new-view and no-save
  // bits reach the attach.
  uint8_t nested = buf_nested_edit(ts);
  uint32_t flags = edit_flags(ts);
  buf_nested_edit(ts) = 1;
  ErrorCode rc = view_attach_buffer(ts, pos_record(ts, buf->own_pos), buf, nullptr,
                                    static_cast<int>(run.flags & (kEditNewView | kEditNoSave)), false);
  buf_nested_edit(ts) = nested;
  edit_flags(ts) = flags;
  if (rc) {
    if (created) buf_close(ts, buf);
    // The window made for the file shows nothing: it goes again, and the
    // work goes back to where it was.
    if (made && !made->view && made == window_current(ts)) edit_window_close(ts, made);
  }
  return rc;
}

ErrorCode edit_buffer(BufferRec* buf, EditRun& run) {
  // An existing buffer is shown with a load_state above 1 lowered to 1.
  if (buf->load_state > 1) buf->load_state = 1;
  return show(buf, run, false);
}

ErrorCode edit_file(const std::string& name, EditRun& run) {
  const uint32_t f = run.flags;
  run.result = 0;
  // With +W and no placement pending, a window that already shows the name becomes current and
  // nothing is loaded; +T, +C and +D skip this search. When no window is found, a default
  // placement is requested, so the file goes to a new window.
  if ((f & kEditSwitch) && !edit_placement(run.ts).requested) {
    if (!(f & (kEditTemp | kEditNewView | kEditNewBuffer))) {
      if (TextWindow* w = window_find(run.ts, name)) {
        if (w != window_current(run.ts)) {
          if (!(f & kEditNoSave)) save_view_place(run.ts);
          window_set_current(run.ts, w, 0);
        }
        return 0;
      }
    }
    edit_placement(run.ts) = EditPlacement{};
    edit_placement(run.ts).requested = true;
  }
  // Not-found errors mean a new file. Any other failure to read the file time ends the call, and
  // exists records whether the time was read.
  FileTime ft{};
  bool exists = false;
  if (!(f & kEditTemp)) {
    ErrorCode rc = os_file_time(name.c_str(), &ft);
    if (rc == 0)
      exists = true;
    else if (rc != ERR_FILE_NOT_FOUND && rc != ERR_PATH_NOT_FOUND)
      return rc;
    // Unless +D is set, a buffer that already holds the name is shown and the file is not read
    // again.
    if (!(f & kEditNewBuffer)) {
      if (PosRecord* own = buf_find(run.ts, name)) {
        return show(own->buffer, run, false);
      }
    }
  }
  BufCreateArgs a;
  a.name = name;
  a.record_len = run.record_len;
  a.expand_tabs = f & kEditExpand;
  // The buffer gets undo steps only under +U. no_reread is set by +S and by a whole-file load.
  a.undo_steps = (f & kEditUndo) ? run.undo_steps : 0;
  a.no_reread = f & (kEditNoReread | kEditWhole);
  a.ctrlz_stop = run.ctrlz;
  a.load_mode = run.load_mode;
  a.eol[0] = run.eol[0];
  a.eol[1] = run.eol[1];
  a.eol_given = f & kEditEolGiven;
  a.count_lines = run.count_after;
  bool whole = f & kEditWhole;
  ErrorCode result = 0;
  if (!(f & kEditTemp)) {
    BaseState& bs = run.ts.base;
    // Read-only: a file is opened for writing only by its save.
    uint32_t type = 0;
    int fd = os_open_to_read(bs, name.c_str(), &type);
    if (fd == ERR_NOT_REGULAR_FILE) {
      std::fprintf(stderr, "zorvex: %s is not opened: it is %s, not a regular file\n", name.c_str(), node_kind(type));
      return fd;
    }
    // A missing file gives an empty buffer with MSG_NEW_FILE. So does a missing path, but only
    // when the name was also missing at the file-time step.
    if (fd == ERR_FILE_NOT_FOUND || (!exists && fd == ERR_PATH_NOT_FOUND)) {
      result = MSG_NEW_FILE;
    } else if (fd < 0) {
      return fd;
    } else {
      a.fd = fd;
      a.file_read_only = bs.open.open_state == 3;
      // +N sets keep_open and sets read_only from the same open state as file_read_only. With +A
      // added, such a read-only file is loaded whole.
      if (f & kEditReadOnly) {
        a.keep_open = static_cast<int32_t>(0x80000000u);
        a.read_only = bs.open.open_state == 3;
        if ((f & kEditReadWhole) && a.read_only) whole = true;
      }
    }
  }
  BufferRec* b = nullptr;
  if (ErrorCode rc = buf_create_from_file(run.ts, &b, a)) return rc;
  if (exists) b->file_time = ft;
  // A whole load needs an open source file, so a new file is never loaded. When the load fails,
  // the half-made buffer is closed.
  if (whole && b->source_fd >= 0) {
    if (ErrorCode rc = store_read_all(run.ts, b, run.load_mode == 1)) {
      buf_close(run.ts, b);
      return rc;
    }
  }
  BufferRec* cb = buf_current(run.ts);
  // +R never replaces the command line's buffer or a process buffer; those cases fall through to
  // show. The current line is flushed before cb's text is closed.
  if ((f & kEditReplace) && cb && cb != buf_cmdline(run.ts) && !proc_is_process_buffer(run.ts, cb)) {
    line_flush_current(run.ts);
    replace_current(run.ts, cb, b);
    return result;
  }
  if (ErrorCode rc = show(b, run, true)) return rc;
  // What an editor that ended without saving left of this file: shown, so
  // that nobody works on unaware of it.
  if (!(f & (kEditTemp | kEditQuiet)) && !(b->flags & kBufHidden)) recovery_tell_copies(run.ts, name);
  return result;
}

// "+I", "+I:x y w h s" and "-I".
ErrorCode parse_placement(const std::string& word, std::string& rest, EditRun& run) {
  // "-I…" drops any pending placement. "+I" alone asks for a default one. "+I:10 20 80 25 n" gives
  // x 10, y 20, width 80, height 25 and show 'N'. The first number may follow the colon or come as
  // the next word, and "+Ix" fails because its third character isn't a colon.
  if (word[0] == '-') {
    edit_placement(run.ts).requested = false;
    return 0;
  }
  EditPlacement p;
  p.requested = true;
  if (word.size() == 2) {
    edit_placement(run.ts) = p;
    return 0;
  }
  if (word[2] != ':') return ERR_INVALID_OPTION;
  std::string first = word.substr(3);
  if (first.empty()) first = take_word(rest);
  int32_t v[4];
  if (!parse_int(first, v[0])) return ERR_INVALID_OPTION;
  for (int i = 1; i < 4; ++i)
    if (!parse_int(take_word(rest), v[i])) return ERR_INVALID_OPTION;
  std::string s = take_word(rest);
  if (s.size() != 1) return ERR_INVALID_OPTION;
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  if (c != 'M' && c != 'I' && c != 'N') return ERR_INVALID_OPTION;
  p.x = v[0];
  p.y = v[1];
  p.width = v[2];
  p.height = v[3];
  p.show = c;
  edit_placement(run.ts) = p;
  return 0;
}

ErrorCode parse_option(const std::string& w, std::string& rest, EditRun& run) {
  // set is true only for '+'; any other first character clears. For a number the sign is dropped,
  // so "+80" and "-80" both set record length 80. 1 means a whole load in mode 2 with no record
  // length, 0 gives length 2, and any larger value is capped at kMaxRecordLength.
  if (w.size() < 2) return ERR_INVALID_OPTION;
  const bool set = w[0] == '+';
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(w[1])));
  auto bit = [&](uint32_t b) {
    if (set)
      run.flags |= b;
    else
      run.flags &= ~b;
  };
  if (std::isdigit(static_cast<unsigned char>(c))) {
    int32_t n = 0;
    if (!parse_int(w.substr(1), n)) return ERR_INVALID_OPTION;
    if (n < 0) n = -n;
    if (n == 1) {
      run.record_len = 0;
      run.load_mode = 2;
      run.flags |= kEditWhole;
    } else {
      run.record_len = n == 0 ? 2 : (n > kMaxRecordLength ? kMaxRecordLength : n);
    }
    return 0;
  }
  switch (c) {
    case 'A':
      bit(kEditReadWhole);
      return 0;
    case 'C':
      bit(kEditNewView);
      return 0;
    case 'D':
      bit(kEditNewBuffer);
      return 0;
    case 'E':
      bit(kEditExpand);
      return 0;
    case 'M':
      bit(kEditNoSave);
      return 0;
    case 'N':
      bit(kEditReadOnly);
      return 0;
    case 'Q':
      bit(kEditQuiet);
      return 0;
    case 'R':
      bit(kEditReplace);
      return 0;
    case 'S':
      bit(kEditNoReread);
      return 0;
    case 'W':
      bit(kEditSwitch);
      if (set) edit_placement(run.ts).requested = false;
      return 0;
    case 'F':
      // A bare "+F" or "-F" changes nothing. "-Fx" drops only the given-eol bit, and the eol bytes
      // stay.
      if (w.size() < 3) return 0;
      if (!set) {
        run.flags &= ~kEditEolGiven;
        return 0;
      }
      if (!parse_eol(w.substr(2), run.eol)) return ERR_INVALID_OPTION;
      run.flags |= kEditEolGiven;
      return 0;
    case 'I':
      run.flags &= ~kEditSwitch;
      return parse_placement(w, rest, run);
    case 'L':
      // The letters apply in order. F clears the whole-load bit that +L set and puts mode 0, so
      // "+LFC" ends with count_after, mode 1 and no whole load. A bare "-L" resets whole load,
      // mode and Ctrl-Z. "-LF" clears only count_after, and "-LFC" resets all three.
      if (set) {
        run.flags |= kEditWhole;
        for (size_t i = 2; i < w.size(); ++i) {
          switch (std::toupper(static_cast<unsigned char>(w[i]))) {
            case 'C':
              run.load_mode = 1;
              break;
            case 'W':
              run.load_mode = 2;
              break;
            case 'Z':
              run.ctrlz = true;
              break;
            case 'F':
              run.flags &= ~kEditWhole;
              run.load_mode = 0;
              run.count_after = true;
              break;
            default:
              return ERR_INVALID_OPTION;
          }
        }
      } else {
        bool only_f = w.size() > 2;
        for (size_t i = 2; i < w.size(); ++i) {
          char l = static_cast<char>(std::toupper(static_cast<unsigned char>(w[i])));
          if (l == 'F')
            run.count_after = false;
          else if (l == 'C' || l == 'Z')
            only_f = false;
          else
            return ERR_INVALID_OPTION;
        }
        if (!only_f) {
          run.flags &= ~kEditWhole;
          run.load_mode = 0;
          run.ctrlz = false;
        }
      }
      return 0;
    case 'T':
      bit(kEditTemp);
      if (set && w.size() >= 3 && !parse_eol(w.substr(2), run.eol)) return ERR_INVALID_OPTION;
      // +T as the last word makes an unnamed buffer and shows it at once. Otherwise it marks the
      // names that follow as having no file.
      if (set && rest.find_first_not_of(' ') == std::string::npos) {
        // "+T" last: a buffer without file or name, at once.
        BufCreateArgs a;
        a.name = "";  // empty, but a real string for the copy
        a.eol[0] = run.eol[0];
        a.eol[1] = run.eol[1];
        a.eol_given = true;
        a.undo_steps = (run.flags & kEditUndo) ? run.undo_steps : 0;  // as a named buffer gets it
        BufferRec* b = nullptr;
        if (ErrorCode rc = buf_create_from_file(run.ts, &b, a)) return rc;
        return show(b, run, true);
      }
      return 0;
    case 'U':
      if (!set) {
        run.flags &= ~kEditUndo;
        return 0;
      }
      run.flags |= kEditUndo;
      // "+U:n" sets the step count. A bare "+U" keeps the earlier count, which starts at
      // kDefaultUndoSteps.
      if (w.size() > 2) {
        int32_t n = 0;
        if (w[2] != ':' || !parse_int(w.substr(3), n) || n < 0) return ERR_INVALID_OPTION;
        run.undo_steps = n;
      }
      return 0;
    case 'V': {
      // The next word must be a valid window id, so a file name after +V is refused. Only at the
      // end of the line does +V take the current window's view, or the previous edit window's when
      // the current window has none.
      std::string id = take_word(rest);
      PosRecord* view = nullptr;
      if (id.empty()) {
        TextWindow* cur = window_current(run.ts);
        view = cur ? cur->view : nullptr;
        if (!view && cur && cur->edit_prev) view = cur->edit_prev->view;
      } else {
        int32_t v = 0;
        if (!parse_int(id, v) || !window_id_is_valid(run.ts, v)) return ERR_INVALID_ARGUMENT;
        view = window_id_view(run.ts, v);
      }
      if (!view || !view->buffer) return ERR_INVALID_ARGUMENT;
      run.flags |= kEditView;
      return edit_buffer(view->buffer, run);
    }
    case 'B': {
      // "+BP" and "-BP" set and clear kEditMoveAfter, "+BI h" shows the buffer with handle h, and
      // any other letter is refused.
      if (w.size() >= 3) {
        char l = static_cast<char>(std::toupper(static_cast<unsigned char>(w[2])));
        if (l == 'P' && w.size() == 3) {
          bit(kEditMoveAfter);
          return 0;
        }
        if (l == 'I' && w.size() == 3 && set) {
          int32_t h = 0;
          BufferRec* b = parse_int(take_word(rest), h) ? buf_record(run.ts, h) : nullptr;
          if (!b) return ERR_INVALID_ARGUMENT;
          return edit_buffer(b, run);
        }
        return ERR_INVALID_OPTION;
      }
      // "+B" takes the rest of the line, blanks inside included, as one buffer name and ends
      // parsing. The buffer ring is searched for that exact name.
      size_t i = rest.find_first_not_of(' ');
      std::string name = i == std::string::npos ? std::string() : rest.substr(i);
      rest.clear();
      run.done = true;
      if (name.empty()) return ERR_INVALID_OPTION;
      BufferRec* found = nullptr;
      BufferRec* const head = buf_ring_head(run.ts);
      for (BufferRec* b = head; b;) {
        if (b->name.view() == name) {
          found = b;
          break;
        }
        b = b->ring_next;
        if (b == head) break;
      }
      if (!found) return ERR_FILE_NOT_FOUND;
      return edit_buffer(found, run);
    }
    default:
      return ERR_INVALID_OPTION;
  }
}

}  // namespace

ErrorCode buf_edit_command(TextState& ts, std::string_view cmd) {
  // The whole command runs with the nested-edit byte at 1. The byte is put back, and the buffer
  // that was current is given to buf_swap_locals, before the command returns.
  line_flush_current(ts);
  uint8_t nested = buf_nested_edit(ts);
  buf_nested_edit(ts) = 1;
  BufferRec* before = buf_current(ts);
  EditRun run(ts);
  edit_flags(run.ts) = 0;
  std::string rest(cmd);
  ErrorCode rc = 0, refused = 0;
  while (!run.done) {
    size_t i = rest.find_first_not_of(' ');
    if (i == std::string::npos) break;
    if (rest[i] == '+' || rest[i] == '-') {
      std::string w = take_word(rest);
      rc = parse_option(w, rest, run);
      edit_flags(run.ts) = run.flags;
      if (rc) break;
      continue;
    }
    // file_take_name cuts one name off rest, and rest keeps what follows it.
    LStrLine line(rest), word;
    if ((rc = file_take_name(line, word)) != 0) break;
    rest.assign(line.view());
    // The name as it was given: its quotes and backslashes are its own.
    LStrName in(word.view()), abs;
    if ((rc = file_absolute_literal(run.ts.base, abs, in)) != 0) break;
    rc = edit_file(std::string(abs.view()), run);
    // A FIFO or a device among the names is told and passed over: the
    // other files still open.
    if (rc == ERR_NOT_REGULAR_FILE) {
      refused = rc;
      rc = 0;
    }
    // MSG_NEW_FILE does not stop the loop, and rc is set again for each name, so it reports only
    // the last file.
    if (rc && rc != MSG_NEW_FILE) break;
  }
  // A refused name outranks 0 and MSG_NEW_FILE. With a FIFO first and then a new file b, the loop
  // ends with MSG_NEW_FILE and the call returns ERR_NOT_REGULAR_FILE.
  if (rc == 0 || rc == MSG_NEW_FILE) rc = refused ? refused : rc;
  edit_flags(run.ts) = run.flags;
  // A new window whose file could not be shown has no view; window_close_if_no_view is called on
  // every return path, errors included.
  window_close_if_no_view(run.ts);
  buf_nested_edit(ts) = nested;
  buf_swap_locals(ts, before);
  return rc;
}
