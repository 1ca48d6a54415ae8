// Process buffers and the processes that run beside the editor: see proc.h.
#include "services/proc.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/check.h"
#include "base/filename.h"
#include "base/messages.h"
#include "base/os.h"
#include "display/window_object.h"
#include "macro/environment.h"
#include "macro/interp.h"
#include "services/proc_port.h"
#include "services/proc_run.h"
#include "services/services_state.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "text/selection.h"
#include "text/store_edit.h"
#include "text/tab_columns.h"
#include "text/ui_port.h"

#include "display/display_state.h"
#include "macro/interpreter.h"
#include "text/text_state.h"
#include "winsys/winapi.h"
#include "winsys/winquery.h"

namespace {

constexpr int32_t kTabWidth = 8;
constexpr uint32_t kOutputRedraw = 0x200B;
constexpr uint32_t kUnmodifiedRedraw = 0x20;
constexpr uint32_t kNewlineRedraw = 0x201B;
// What a failed wait reports for a background process.
constexpr int32_t kWaitInterrupted = -1;
constexpr int32_t kWaitFailed = 16128;
// Output drained from an exited process before "Exited" (a child that
// leaves a writer behind cannot keep the poll forever).
constexpr int32_t kExitDrainMax = 1 << 20;

}  // namespace

// The pipe a descriptor is open on, so that a descriptor a macro closed
// (and whose number may since name another file) is never closed again.
struct FdIdentity {
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;

  void set(int d) {
    fd = d;
    struct stat st {};
    if (::fstat(d, &st) == 0) {
      dev = st.st_dev;
      ino = st.st_ino;
    }
  }
  void close_if_same() {
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino) ::close(fd);
    fd = -1;
  }
};

// The editor's ends of a child's pipes.
struct ChildPipes {
  int from_child = -1;  // read: the child's standard output and error
  int to_child = -1;    // write: the child's standard input
  int terminal = -1;    // the child's end of its pseudo-terminal, -1 with pipes
  FdIdentity from_id, to_id, terminal_id;

  void close_all() {
    from_id.close_if_same();
    to_id.close_if_same();
    terminal_id.close_if_same();
    from_child = to_child = terminal = -1;
  }
};

// One background process; records form a ring, new ones in front.
struct ProcessRecord {
  ProcessRecord* next;
  ProcessRecord* prev;
  ChildPipes pipes;
  pid_t pid;
  int32_t callback;  // names-table index of the procedure told, 0 none
  bool finished;
};

// Everything the processes keep. Invariants: `mark` is set while there is a
// process buffer; records of the ring are freed only while `walking` is 0.
struct ProcState {
  // the concurrent process
  bool running = false;
  pid_t pid = 0;
  ChildPipes pipes;
  bool on_terminal = false;  // pipes are the two ends of one pseudo-terminal
  bool exited = false;
  int wait_status = -1;  // as the reaping wait gave it, -1 unknown
  int escape = 0;        // where the output stands in an escape sequence
  bool newline_pending = false;
  // The line last sent has shown in the child's queue (on a terminal it
  // shows there a moment after the write), and when it was sent.
  bool input_seen = false;
  timespec sent_at{};
  PosRecord* mark = nullptr;
  // background processes
  ProcessRecord* ring = nullptr;
  ProcessRecord* pending = nullptr;
  int32_t pending_status = 0;
  bool notifying = false;
  int32_t walking = 0;  // records are not freed while the ring is walked
  bool polling = false;
  int32_t count = 0;
};

void ProcStateFree::operator()(ProcState* p) const { delete p; }
ProcStatePtr proc_state_new() { return ProcStatePtr(new ProcState); }

namespace {

ProcState& proc(ServicesState& ss) { return *ss.proc; }

BufferRec* mark_buffer(ServicesState& ss) { return proc(ss).mark ? proc(ss).mark->buffer : nullptr; }

void refresh(ServicesState& ss, uint32_t bits) {
  if (BufferRec* b = mark_buffer(ss)) b->redraw = 1;
  redraw_bits(interp_of(ss).text) |= bits;
  proc_refresh_screen(interp_of(ss), bits);
}

// Bytes waiting in a pipe (either end answers on Linux).
int pipe_unread(int fd) {
  int n = 0;
  return fd >= 0 && ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

// Input the concurrent process has not read yet: on a terminal, what waits
// at the child's end (the editor keeps that end open to ask).
int input_unread(ServicesState& ss) {
  return pipe_unread(proc(ss).on_terminal ? proc(ss).pipes.terminal : proc(ss).pipes.to_child);
}

bool fd_readable(int fd) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

// ---- cursors that follow the output ----

// Calls fn for the buffer's remembered cursor and the cursor of every
// window that shows the buffer.
template <class Fn>
void for_each_cursor(ServicesState& ss, BufferRec* buf, Fn fn) {
  TextState& ts = interp_of(ss).text;
  if (PosRecord* own = pos_record(ts, buf->own_pos)) fn(own);
  WindowObject* head = object_edit_head(ts);
  WindowObject* w = head;
  while (w) {
    if (w->view && w->view->buffer == buf && w->view != proc(ss).mark) fn(w->view);
    w = window_object(w->edit_next);
    if (w == head) break;
  }
}

// A cursor on the line at `old` (at or after its column) moves `count`
// lines down; its column becomes new_column, plus its old distance from
// the old column when with_offset.
void views_follow(ServicesState& ss, const PosRecord* old, int32_t old_column, int32_t count, int32_t new_column,
                  bool with_offset) {
  TextState& ts = interp_of(ss).text;
  BufferRec* buf = old->buffer;
  for_each_cursor(ss, buf, [&](PosRecord* p) {
    if (!pos_same_place(p, old) || p->column < old_column) return;
    const int32_t distance = with_offset ? p->column - old_column : 0;
    // The window's row goes down with the cursor, so the view scrolls with
    // the output instead of showing the cursor's line at the top.
    for (int32_t i = 0; i < count && pos_next_line(ts, p, buf) == 0; ++i) ++p->row;
    view_check_row(ts, p);
    const int32_t c = new_column + distance;
    p->column = c > kMaxColumn ? kMaxColumn : c;
  });
}

// A position in the mark's buffer that moves with the text, freed at the
// end of the scope.
class TempPos {
 public:
  TempPos(TextState& ts, const PosRecord* at) : ts_(ts), p_(pos_alloc(ts)) {
    if (!p_) return;
    pos_copy(p_, at);
    p_->owner = -1;
    pos_link_new(p_, at->buffer);
  }
  ~TempPos() {
    if (p_) pos_free(ts_, p_);
  }
  TempPos(const TempPos&) = delete;
  TempPos& operator=(const TempPos&) = delete;
  PosRecord* get() const { return p_; }

 private:
  TextState& ts_;
  PosRecord* p_;
};

bool is_last_line(TextState& ts, PosRecord* at) {
  PosRecord probe{};
  pos_copy_place(&probe, at);
  probe.buffer = at->buffer;
  return pos_next_line(ts, &probe, at->buffer) != 0;
}

// The top-of-file line holds no text: output put there would be lost.
bool on_top_of_file_line(TextState& ts, PosRecord* at) {
  if (at->index != 0 || at->block != at->buffer->first_block) return false;
  PosRecord probe{};
  pos_copy_place(&probe, at);
  probe.buffer = at->buffer;
  return pos_prev_line(ts, &probe, at->buffer) != 0;
}

void replace_mark_line(ServicesState& ss, const std::string& text) {
  line_replace_text(interp_of(ss).text, text.data(), static_cast<int32_t>(text.size()), proc(ss).mark,
                    proc(ss).mark->buffer);
}

// Inserts a line after the mark's line; the mark moves to it.
void insert_after_mark(ServicesState& ss, const std::string& text) {
  line_insert_text(interp_of(ss).text, text.data(), static_cast<int32_t>(text.size()), proc(ss).mark,
                   proc(ss).mark->buffer);
}

// ---- starting ----

void poll_timer_stop_if_idle(ServicesState& ss) {
  if (proc(ss).count < 1) proc_stop_poll_timer(interp_of(ss));
}

// Text after a program that only a shell understands.
constexpr std::string_view kShellSyntax = "|&;<>()$`\\*?[]{}~'#";

// The user's shell with its full path (execve searches nothing).
ErrorCode shell_path(std::string* out) {
  *out = os_find_program(proc_get_shell({}));
  return out->empty() ? ERR_FILE_NOT_FOUND : 0;
}

// A pseudo-terminal for the concurrent process: a shell given one expects
// no other (no job-control warnings, commands in their own groups), and
// programs write their lines as they finish them. The terminal echoes
// nothing and keeps line ends as they are: the typed line is already in the
// buffer. Returns the master and the opened slave, or false.
bool open_terminal(int* master_out, int* slave_out) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return false;
  char name[128];
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
    ::close(master);
    return false;
  }
  const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    ::close(master);
    return false;
  }
  struct termios t {};
  if (::tcgetattr(slave, &t) == 0) {
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOKE);
    t.c_lflag |= ICANON | ISIG;
    t.c_oflag &= ~static_cast<tcflag_t>(ONLCR | OCRNL);
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    ::tcsetattr(slave, TCSANOW, &t);
  }
  struct winsize ws {};
  ws.ws_row = 24;
  ws.ws_col = 80;
  ::ioctl(slave, TIOCSWINSZ, &ws);
  *master_out = master;
  *slave_out = slave;
  return true;
}

bool is_bash(const std::string& shell) {
  const size_t slash = shell.rfind('/');
  return shell.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "bash") == 0;
}

// The value of `name` in an environment block, empty when it is not set.
std::string_view env_value(const std::vector<char*>& env, std::string_view name) {
  for (const char* e : env) {
    const std::string_view entry(e);
    if (entry.size() > name.size() && entry[name.size()] == '=' && entry.substr(0, name.size()) == name)
      return entry.substr(name.size() + 1);
  }
  return {};
}

void env_drop(std::vector<char*>& env, bool (*drop)(std::string_view name)) {
  std::erase_if(env, [&](const char* e) {
    const std::string_view entry(e);
    return drop(entry.substr(0, entry.find('=')));
  });
}

// The character set of the locale `name`, empty when the system has no such
// locale.
std::string locale_codeset(const std::string& name) {
  const locale_t l = ::newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (!l) return {};
  std::string set = ::nl_langinfo_l(CODESET, l);
  ::freelocale(l);
  return set;
}

// A locale name that asks for UTF-8: by its character set, or by its name
// where the system lacks it.
bool utf8_locale(std::string_view name) {
  if (name.empty()) return false;
  if (locale_codeset(std::string(name)) == "UTF-8") return true;
  std::string lower;
  for (char c : name)
    if (c != '-') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(".utf8") != std::string::npos;
}

bool drawn_codeset(const std::string& set) { return set == "ISO-8859-1" || set == "ANSI_X3.4-1968"; }

// A process buffer's child writes in a character set the display draws
// (its fonts are ISO 8859-1; a UTF-8 quote would show as three other
// characters): a character type of another set gives way to the same
// language's Latin-1 locale, or to C when the system has none, and the
// other categories stay as the user set them. ZORVEXLANG, when set, is the
// user's own choice: the child's LC_ALL. `own` keeps the new entries (at
// most three: reserved, as the block points into them).
void terminal_locale(std::vector<char*>& env, std::vector<std::string>& own) {
  own.reserve(3);  // the entries point into it
  // Python takes a C locale for UTF-8 and writes that whatever LC_CTYPE
  // says: its standard streams are told Latin-1 (a character Latin-1 lacks
  // as '?'), unless the user named their encoding or a UTF-8 locale.
  const std::string_view chosen = env_value(env, "ZORVEXLANG");
  if (env_value(env, "PYTHONIOENCODING").empty() && !utf8_locale(chosen)) {
    env_drop(env, [](std::string_view n) { return n == "PYTHONIOENCODING"; });
    own.push_back("PYTHONIOENCODING=latin-1:replace");
    env.push_back(own.back().data());
  }
  if (!chosen.empty()) {
    own.push_back("LC_ALL=" + std::string(chosen));
    env_drop(env, [](std::string_view n) { return n == "LC_ALL"; });
    env.push_back(own.back().data());
    return;
  }
  const std::string all(env_value(env, "LC_ALL"));
  std::string ctype = all;
  if (ctype.empty()) ctype = env_value(env, "LC_CTYPE");
  if (ctype.empty()) ctype = env_value(env, "LANG");
  const std::string set = ctype.empty() ? std::string() : locale_codeset(ctype);
  // No such locale: the child's programs fall back to C themselves.
  if (set.empty() || drawn_codeset(set)) return;
  const std::string language = ctype.substr(0, ctype.find_first_of(".@"));
  std::string latin1 = "C";
  for (const std::string& name : {language + ".ISO-8859-1", language + ".iso88591", language})
    if (locale_codeset(name) == "ISO-8859-1") {
      latin1 = name;
      break;
    }
  if (!all.empty()) {
    // LC_ALL would overrule LC_CTYPE: its value goes to LANG, under which
    // every other category falls.
    env_drop(env, [](std::string_view n) { return n == "LANG" || n.starts_with("LC_"); });
    own.push_back("LANG=" + all);
    env.push_back(own.back().data());
  } else {
    env_drop(env, [](std::string_view n) { return n == "LC_CTYPE"; });
  }
  own.push_back("LC_CTYPE=" + latin1);
  env.push_back(own.back().data());
}

// Starts a child reading `to`'s read end and writing both outputs into
// `from`'s write end; the editor keeps the other two ends. With `terminal`
// the child gets a pseudo-terminal of its own instead when one can be had
// (*on_terminal says which).
int32_t spawn(ServicesState& ss, std::string_view command, bool shell_interactive, bool terminal, ChildPipes* pipes,
              pid_t* pid_out, bool* on_terminal) {
  proc_sigchld_fd();
  proc_ignore_sigpipe();
  ::signal(SIGINT, SIG_IGN);  // Ctrl+C in the editor's terminal is for the children
  if (!proc_start_poll_timer(interp_of(ss))) return ERR_CREATE_TIMER_EDITOR;

  std::vector<std::string> argv;
  std::string shell;
  if (shell_interactive) {
    if (const ErrorCode rc = shell_path(&shell); rc != 0) return rc;
    // bash's own line editing would echo every typed line a second time
    argv =
        is_bash(shell) ? std::vector<std::string>{shell, "--noediting", "-i"} : std::vector<std::string>{shell, "-i"};
  } else {
    LStrBuf<LSTR_CAP_LINE> line(command), program;
    if (const ErrorCode rc = file_take_name(line, program, program.cap); rc != 0) return rc;
    LStrBuf<LSTR_CAP_NAME> name(program.view()), full;
    int flag = 0, extra = 0;
    const ErrorCode found = file_search_path(interp_of(ss).text.base, full, name, 1, full.cap, &flag, &extra);
    // Pipes, quotes, variables and builtins mean what they mean to the
    // shell, so such a line goes to it as typed; so does a process buffer's
    // unknown program, whose failure the shell reports there.
    if (command.find_first_of(kShellSyntax) != std::string_view::npos || (found != 0 && terminal)) {
      if (const ErrorCode rc = shell_path(&shell); rc != 0) return rc;
      argv = {shell, "-c", std::string(command)};
    } else if (found != 0) {
      return found;
    } else {
      argv = proc_split_args(line.view(), {std::string(full.view())});
      // A bash run on the process buffer's terminal edits no lines either.
      if (terminal && is_bash(argv[0])) argv.insert(argv.begin() + 1, "--noediting");
    }
  }

  // child_in/child_out: the child's standard input and outputs; mine_*: the
  // editor's ends.
  int child_in = -1, child_out = -1, mine_read = -1, mine_write = -1;
  int master = -1, slave = -1;
  *on_terminal = terminal && open_terminal(&master, &slave);
  if (*on_terminal) {
    mine_read = master;
    mine_write = ::fcntl(master, F_DUPFD_CLOEXEC, 3);
    if (mine_write < 0) {
      const int e = errno;
      ::close(master);
      ::close(slave);
      return os_errno_code(e, ERR_TOO_MANY_OPEN_FILES);
    }
    child_in = child_out = slave;
  } else {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return os_errno_code(errno, ERR_TOO_MANY_OPEN_FILES);
    if (::pipe2(out, O_CLOEXEC) != 0) {
      const int e = errno;
      ::close(in[0]);
      ::close(in[1]);
      return os_errno_code(e, ERR_TOO_MANY_OPEN_FILES);
    }
    child_in = in[0];
    mine_write = in[1];
    mine_read = out[0];
    child_out = out[1];
  }
  auto close_child_ends = [&] {
    ::close(child_in);
    if (child_out != child_in) ::close(child_out);
  };
  std::vector<char*> v;
  for (std::string& a : argv) v.push_back(a.data());
  v.push_back(nullptr);
  char** envp = env_block();
  // A process buffer is a dumb terminal: programs that ask TERM send it no
  // colours, cursor moves or title changes.
  std::vector<char*> dumb_env;
  std::vector<std::string> locale_env;
  char dumb[] = "TERM=dumb";  // the child's copy of this frame lives until its exec
  if (terminal) {
    for (char** e = envp; e && *e; ++e)
      if (std::strncmp(*e, "TERM=", 5) != 0) dumb_env.push_back(*e);
    terminal_locale(dumb_env, locale_env);
    dumb_env.push_back(dumb);
    dumb_env.push_back(nullptr);
    envp = dumb_env.data();
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int e = errno;
    close_child_ends();
    ::close(mine_read);
    ::close(mine_write);
    return os_errno_code(e, ERR_NOT_ENOUGH_MEMORY);
  }
  if (pid == 0) {
    if (*on_terminal) {
      // a session of its own, whose controlling terminal is the slave
      ::setsid();
      ::ioctl(child_in, TIOCSCTTY, 0);
    } else {
      ::setpgid(0, 0);
    }
    ::dup2(child_in, 0);
    ::dup2(child_out, 1);
    ::dup2(child_out, 2);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    proc_close_inherited_fds();
    ::execve(v[0], v.data(), envp);
    ::_exit(kProcStatusNoExec);
  }
  if (!*on_terminal) {
    ::setpgid(pid, pid);  // before anyone signals the group
    close_child_ends();
  } else {
    pipes->terminal = slave;  // kept: its queue tells what the child has not read
    pipes->terminal_id.set(slave);
  }
  ::fcntl(mine_read, F_SETFL, ::fcntl(mine_read, F_GETFL) | O_NONBLOCK);
  pipes->from_child = mine_read;
  pipes->to_child = mine_write;
  pipes->from_id.set(mine_read);
  pipes->to_id.set(mine_write);
  *pid_out = pid;
  ++proc(ss).count;
  return 0;
}

// ---- background records ----

// The ring's links agree both ways at r.
[[maybe_unused]] bool linked(const ProcessRecord* r) { return r->next->prev == r && r->prev->next == r; }

void ring_insert_front(ServicesState& ss, ProcessRecord* r) {
  ZVX_ASSERT(!proc(ss).ring || linked(proc(ss).ring), "process table: the ring is linked both ways");
  if (!proc(ss).ring) {
    r->next = r->prev = r;
  } else {
    r->next = proc(ss).ring;
    r->prev = proc(ss).ring->prev;
    proc(ss).ring->prev->next = r;
    proc(ss).ring->prev = r;
  }
  proc(ss).ring = r;
  ZVX_ASSERT(linked(r) && linked(r->next), "process table: a new record joins the ring");
}

void ring_remove(ServicesState& ss, ProcessRecord* r) {
  ZVX_ASSERT(proc(ss).ring && linked(r), "process table: only a record of the ring leaves it");
  if (r->next == r) {
    proc(ss).ring = nullptr;
  } else {
    r->prev->next = r->next;
    r->next->prev = r->prev;
    if (proc(ss).ring == r) proc(ss).ring = r->next;
  }
}

// Walks the ring from its head; fn returns false to stop.
template <class Fn>
void walk_ring(ServicesState& ss, Fn fn) {
  if (!proc(ss).ring) return;
  ++proc(ss).walking;
  ProcessRecord* r = proc(ss).ring;
  do {
    ProcessRecord* next = r->next;
    if (!fn(r)) break;
    r = next;
  } while (proc(ss).ring && r != proc(ss).ring);
  --proc(ss).walking;
}

void free_finished(ServicesState& ss) {
  if (proc(ss).walking > 0 || !proc(ss).ring) return;
  ProcessRecord* found = nullptr;
  walk_ring(ss, [&](ProcessRecord* r) {
    if (r->finished && r != proc(ss).pending) found = r;
    return found == nullptr;
  });
  if (!found) return;
  --proc(ss).count;
  ZVX_ASSERT(proc(ss).count >= 0, "process table: a record counted for each running process");
  found->pipes.close_all();
  ring_remove(ss, found);
  delete found;
  poll_timer_stop_if_idle(ss);
}

void notify(ServicesState& ss, Interp& in, ProcessRecord* r, int kind, int32_t status) {
  if (r->callback == 0) return;
  const std::string k = std::to_string(kind), from = std::to_string(r->pipes.from_child),
                    out = std::to_string(r->pipes.to_child), pid = std::to_string(r->pid), st = std::to_string(status);
  std::vector<std::string_view> args{k, from, out, pid};
  if (kind == 1) args.push_back(st);
  ss.proc->notifying = true;
  vm_call_index(in, r->callback, args);
  ss.proc->notifying = false;
  refresh(ss, 0);
}

int32_t background_status(pid_t r, int st, int err) {
  if (r < 0) return err == EINTR ? kWaitInterrupted : kWaitFailed;
  return proc_wait_status_code(st);
}

// ---- the poll's steps ----

// Where the output stands in an escape sequence a real terminal would act
// on: a dumb terminal shows none of it.
enum EscapeState { kInText, kInEsc, kInCsi, kInString, kInStringEsc, kInEscIntermediate };

// The output as a dumb terminal shows it: control sequences (ESC [ ... a
// final byte; ESC ] and the other strings up to BEL or ESC \; ESC and a
// character) dropped, the state kept across reads.
std::string drop_escapes(ServicesState& ss, const char* bytes, ssize_t count) {
  std::string out;
  out.reserve(static_cast<size_t>(count));
  int& st = proc(ss).escape;
  for (ssize_t i = 0; i < count; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    switch (st) {
      case kInText:
        if (c == 0x1B)
          st = kInEsc;
        else
          out += static_cast<char>(c);
        break;
      case kInEsc:
        if (c == '[')
          st = kInCsi;
        else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_')
          st = kInString;
        else if (c >= 0x20 && c <= 0x2F)
          st = kInEscIntermediate;
        else if (c != 0x1B)
          st = kInText;
        break;
      case kInCsi:  // parameters and intermediates up to the final byte
        if (c >= 0x40 && c <= 0x7E)
          st = kInText;
        else if (c < 0x20)
          out += static_cast<char>(c);  // a terminal acts on controls inside
        break;
      case kInString:
        if (c == 7)
          st = kInText;
        else if (c == 0x1B)
          st = kInStringEsc;
        break;
      case kInStringEsc:
        st = c == '\\' ? kInText : c == 0x1B ? kInStringEsc : kInString;
        break;
      default:  // kInEscIntermediate: ESC ( B and its kind
        if (c < 0x20 || c > 0x2F) st = kInText;
        break;
    }
  }
  return out;
}

void insert_shown(ServicesState& ss, const char* bytes, ssize_t count) {
  const std::string shown = drop_escapes(ss, bytes, count);
  proc_insert_output(ss, shown.data(), static_cast<int32_t>(shown.size()));
}

void read_concurrent_output(ServicesState& ss) {
  if (!proc(ss).running || !fd_readable(proc(ss).pipes.from_child)) return;
  if (proc(ss).newline_pending && input_unread(ss) == 0) {
    proc_newline_at_mark(ss);
    proc(ss).newline_pending = false;
  }
  char buf[kProcReadMax + 1];
  const ssize_t n = ::read(proc(ss).pipes.from_child, buf, kProcReadMax);
  if (n > 0 && proc(ss).mark) insert_shown(ss, buf, n);
}

void notify_background_output(ServicesState& ss, Interp& in) {
  walk_ring(ss, [&](ProcessRecord* r) {
    if (!r->finished && fd_readable(r->pipes.from_child)) notify(ss, in, r, 0, 0);
    return true;
  });
  free_finished(ss);
}

void finish_concurrent(ServicesState& ss) {
  // Whatever the child wrote before it ended belongs in the buffer.
  char buf[kProcReadMax + 1];
  for (int32_t drained = 0; proc(ss).mark && drained < kExitDrainMax;) {
    const ssize_t n = ::read(proc(ss).pipes.from_child, buf, kProcReadMax);
    if (n <= 0) break;
    insert_shown(ss, buf, n);
    drained += static_cast<int32_t>(n);
  }
  --proc(ss).count;
  ZVX_ASSERT(proc(ss).count >= 0, "process table: a record counted for each running process");
  proc(ss).pipes.close_all();
  if (proc(ss).mark) {
    // A command that failed says how: the shell's message alone may not.
    const int st = proc(ss).wait_status;
    std::string how;
    if (st != -1 && WIFEXITED(st) && WEXITSTATUS(st) != 0)
      how = "Exit status " + std::to_string(WEXITSTATUS(st)) + "\n";
    else if (st != -1 && WIFSIGNALED(st))
      how = "Ended by signal " + std::to_string(WTERMSIG(st)) + "\n";
    proc_insert_output(ss, how.data(), static_cast<int32_t>(how.size()));
    static const char kExited[] = "Exited\n";
    proc_insert_output(ss, kExited, sizeof kExited - 1);
  }
  proc_free_mark(ss);
  proc(ss).running = false;
  proc(ss).exited = false;
  proc(ss).newline_pending = false;
  proc(ss).pid = 0;
  poll_timer_stop_if_idle(ss);
}

void handle_exits(ServicesState& ss, Interp& in) {
  if (ss.proc->running && ss.proc->exited) finish_concurrent(ss);
  if (ss.proc->pending && !ss.proc->notifying) {
    ProcessRecord* r = ss.proc->pending;
    ss.proc->pending = nullptr;
    r->finished = true;
    notify(ss, in, r, 1, ss.proc->pending_status);
  }
  free_finished(ss);
}

// A terminal hands what the editor wrote to the child's end a moment later,
// so its queue can read empty before the child has seen a byte: wait (a
// few milliseconds at most) until the line shows there, or the child took it.
void await_terminal_queue(ServicesState& ss) {
  for (int i = 0; i < 100 && input_unread(ss) == 0; ++i) {
    const timespec tick{0, 10'000};
    ::nanosleep(&tick, nullptr);
  }
}

// How long a terminal may take to show a line written to it: a queue that
// reads empty that soon after the write may not have seen the line yet.
constexpr long kQueueShowsWithinMs = 50;

long ms_since(const timespec& t) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - t.tv_sec) * 1000 + (now.tv_nsec - t.tv_nsec) / 1'000'000;
}

void send_input(ServicesState& ss) {
  if (!proc(ss).running) return;
  if (input_unread(ss) != 0) {
    proc(ss).input_seen = true;
    return;
  }
  if (proc(ss).newline_pending) {
    // The mark moves on once the child has read the line: its queue is
    // empty after the line was seen there, or stayed empty for longer than
    // a terminal takes to show it (a child that read it at once). A loaded
    // machine can hold a terminal's hand-over back past await_terminal_queue.
    if (!proc(ss).input_seen && ms_since(proc(ss).sent_at) < kQueueShowsWithinMs) return;
    proc_newline_at_mark(ss);
    proc(ss).newline_pending = false;
    refresh(ss, kNewlineRedraw);
  }
  std::string input;
  if (!proc(ss).mark || proc_input_after_mark(ss, &input) != 0) return;
  input += '\n';
  const ssize_t n = ::write(proc(ss).pipes.to_child, input.data(), input.size());
  (void)n;  // a child that is gone shows as its exit at the next reaping
  if (n > 0 && proc(ss).on_terminal) await_terminal_queue(ss);
  proc(ss).newline_pending = true;
  // Through a pipe the line is in the queue as soon as it is written.
  proc(ss).input_seen = !proc(ss).on_terminal || input_unread(ss) != 0;
  ::clock_gettime(CLOCK_MONOTONIC, &proc(ss).sent_at);
}

void reap(ServicesState& ss) {
  if (proc(ss).running && !proc(ss).exited) {
    int st = 0;
    const pid_t r = ::waitpid(proc(ss).pid, &st, WNOHANG);
    if (r < 0 || (r == proc(ss).pid && (WIFEXITED(st) || WIFSIGNALED(st)))) proc(ss).exited = true;
    if (r == proc(ss).pid && (WIFEXITED(st) || WIFSIGNALED(st))) proc(ss).wait_status = st;
  }
  if (proc(ss).pending) return;
  walk_ring(ss, [&](ProcessRecord* rec) {
    if (rec->finished) return true;
    int st = 0;
    const pid_t r = ::waitpid(rec->pid, &st, WNOHANG);
    if (r == 0 || (r > 0 && !WIFEXITED(st) && !WIFSIGNALED(st))) return true;
    proc(ss).pending = rec;
    proc(ss).pending_status = background_status(r, st, errno);
    return false;
  });
}

}  // namespace

// ---- the process buffer ----

// The text layer's ports: the services record of the program that drives
// the text record.
bool proc_is_process_buffer(TextState& ts, const BufferRec* buf) {
  ServicesState& ss = services_of(interp_of(ts));
  return buf && proc(ss).mark && proc(ss).mark->buffer == buf;
}

PosRecord* proc_mark(ServicesState& ss) { return proc(ss).mark; }

void proc_set_mark(ServicesState& ss, PosRecord* pos, const PosRecord* at) {
  TextState& ts = interp_of(ss).text;
  BufferRec* buf = at->buffer;
  pos_copy(pos, at);
  pos->owner = -1;
  pos->kind[0] = 1 | kTrackStaysAtInsert;  // typing at the mark is input after it
  pos_link_new(pos, buf);
  proc(ss).mark = pos;
  buf->trunc_reported = 1;
  if (!is_last_line(ts, pos) || on_top_of_file_line(ts, pos)) {
    pos_last_line(ts, pos, buf);
    line_insert_text(interp_of(ss).text, "", 0, pos, buf);
    pos->column = 0;
  }
}

void proc_free_mark(ServicesState& ss) {
  if (!proc(ss).mark) return;
  pos_free(interp_of(ss).text, proc(ss).mark);
  proc(ss).mark = nullptr;
}

void proc_insert_output(ServicesState& ss, const char* bytes, int32_t count) {
  TextState& ts = interp_of(ss).text;
  if (count <= 0 || !proc(ss).mark) return;
  BufferRec* buf = proc(ss).mark->buffer;
  line_flush_if(ts, buf);
  const uint32_t bits = kOutputRedraw | (buf->modified ? 0 : kUnmodifiedRedraw);
  TempPos old(ts, proc(ss).mark);
  if (!old.get()) return;
  const int32_t old_column = proc(ss).mark->column;

  const std::string text = line_get_string(ts, proc(ss).mark, buf);
  const size_t split = static_cast<size_t>(old_column) < text.size() ? static_cast<size_t>(old_column) : text.size();
  const std::string tail = text.substr(split);
  std::string work = text.substr(0, split);
  int32_t inserted = 0;
  bool line_ended = false;  // the last piece ended with an end of line (or a forced split)

  for (int32_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    bool end = false;
    if (c == '\t') {
      const size_t next = (work.size() / kTabWidth + 1) * kTabWidth;
      if (next > static_cast<size_t>(kProcLineMax))
        end = true;
      else
        work.append(next - work.size(), ' ');
    } else if (c == '\n') {
      end = true;
    } else if (c == '\r') {
      if (i == count - 1) break;
      continue;
    } else if (c == 7) {
      WinBeep(winsys_of(interp_of(ss)));
      continue;
    } else {
      work += c;
      end = work.size() >= static_cast<size_t>(kProcLineMax);
    }
    line_ended = end;
    if (end && i < count - 1) {
      replace_mark_line(ss, work);
      insert_after_mark(ss, std::string());
      ++inserted;
      proc(ss).mark->column = 0;
      work.clear();
      line_ended = false;
    } else if (!end) {
      line_ended = false;
    }
  }

  if (!line_ended) {
    proc(ss).mark->column = static_cast<int32_t>(work.size() > kMaxColumn ? kMaxColumn : work.size());
    if (work.size() + tail.size() > static_cast<size_t>(kProcLineMax)) {
      // Too long for one line: the user's text after the mark goes on a
      // line of its own, the mark stays at the end of the output.
      const int32_t column = proc(ss).mark->column;
      replace_mark_line(ss, work);
      TempPos keep(ts, proc(ss).mark);
      insert_after_mark(ss, tail);
      if (keep.get()) pos_copy_place(proc(ss).mark, keep.get());
      proc(ss).mark->column = column;
    } else {
      replace_mark_line(ss, work + tail);
    }
  } else {
    replace_mark_line(ss, work);
    insert_after_mark(ss, tail);
    proc(ss).mark->column = 0;
    ++inserted;
  }
  views_follow(ss, old.get(), old_column, inserted, proc(ss).mark->column, true);
  refresh(ss, bits);
}

void proc_newline_at_mark(ServicesState& ss) {
  TextState& ts = interp_of(ss).text;
  if (!proc(ss).mark) return;
  BufferRec* buf = proc(ss).mark->buffer;
  line_flush_if(ts, buf);
  TempPos old(ts, proc(ss).mark);
  if (!old.get()) return;
  if (is_last_line(ts, proc(ss).mark)) {
    PosRecord* p = pos_alloc(ts);
    if (!p) return;
    pos_copy(p, proc(ss).mark);
    const int32_t rc = line_insert_text(interp_of(ss).text, "", 0, p, buf);
    pos_free(ts, p);
    if (rc < 0) return;
  }
  views_follow(ss, old.get(), 0, 1, 0, false);
  pos_next_line(ts, proc(ss).mark, buf);
  proc(ss).mark->column = 0;
}

int32_t proc_input_after_mark(ServicesState& ss, std::string* out) {
  TextState& ts = interp_of(ss).text;
  if (!proc(ss).mark) return 1;
  BufferRec* buf = proc(ss).mark->buffer;
  line_flush_if(ts, buf);
  if (is_last_line(ts, proc(ss).mark)) return 1;
  const std::string text = line_get_string(ts, proc(ss).mark, buf);
  const size_t col = static_cast<size_t>(proc(ss).mark->column);
  *out = col < text.size() ? text.substr(col) : std::string();
  return 0;
}

void proc_reset_mark(TextState& ts) {
  ServicesState& ss = services_of(interp_of(ts));
  if (!proc(ss).running || !proc(ss).mark || !on_top_of_file_line(ts, proc(ss).mark)) return;
  TempPos old(ts, proc(ss).mark);
  if (!old.get()) return;
  insert_after_mark(ss, std::string());
  proc(ss).mark->column = 0;
  views_follow(ss, old.get(), 0, 1, 0, false);
}

// ---- the concurrent process ----

bool proc_running(ServicesState& ss) { return proc(ss).running; }
pid_t proc_pid(ServicesState& ss) { return proc(ss).pid; }

void proc_interrupt(ServicesState& ss) {
  if (!proc(ss).running || proc(ss).pid <= 0) return;
  // On a terminal the running command is the terminal's foreground group
  // (the shell put it there); otherwise it shares the shell's group.
  pid_t group = proc(ss).pid;
  if (proc(ss).on_terminal) {
    const pid_t fg = ::tcgetpgrp(proc(ss).pipes.from_child);
    if (fg > 0) group = fg;
  }
  if (::kill(-group, SIGINT) != 0) return;
  if (!proc(ss).mark) return;
  if (proc(ss).newline_pending) {
    proc_newline_at_mark(ss);
    proc(ss).newline_pending = false;
  }
  static const char kShown[] = "^C\n";
  proc_insert_output(ss, kShown, sizeof kShown - 1);
}

int32_t proc_start_shell(ServicesState& ss, std::string_view command) {
  if (proc(ss).running) return ERR_PROCESS_ALREADY_RUNNING;
  proc(ss).newline_pending = false;
  ChildPipes pipes;
  pid_t pid = 0;
  bool on_terminal = false;
  const int32_t rc = spawn(ss, command, command.empty(), true, &pipes, &pid, &on_terminal);
  if (rc != 0) {
    poll_timer_stop_if_idle(ss);
    return rc;
  }
  proc(ss).pipes = pipes;
  proc(ss).on_terminal = on_terminal;
  proc(ss).pid = pid;
  proc(ss).exited = false;
  proc(ss).wait_status = -1;
  proc(ss).escape = 0;
  proc(ss).running = true;
  return 0;
}

// ---- background processes ----

int32_t proc_start_background(ServicesState& ss, std::string_view command, int32_t callback, int* from_child,
                              int* to_child, pid_t* pid) {
  auto* r = new (std::nothrow) ProcessRecord{};
  if (!r) return ERR_INSUFFICIENT_MEMORY;
  bool on_terminal = false;
  const int32_t rc = spawn(ss, command, false, false, &r->pipes, &r->pid, &on_terminal);
  if (rc != 0) {
    delete r;
    poll_timer_stop_if_idle(ss);
    return rc;
  }
  r->callback = callback;
  ring_insert_front(ss, r);
  *from_child = r->pipes.from_child;
  *to_child = r->pipes.to_child;
  *pid = r->pid;
  return 0;
}

bool proc_is_ours(ServicesState& ss, pid_t pid) {
  if (pid <= 0) return false;
  if (proc(ss).running && pid == proc(ss).pid) return true;
  bool found = false;
  walk_ring(ss, [&](ProcessRecord* r) {
    found = r->pid == pid && !r->finished;
    return !found;
  });
  return found;
}

// ---- polling ----

void proc_poll(Interp& in) {
  ServicesState& ss = services_of(in);
  if (proc(ss).polling) return;
  proc(ss).polling = true;
  read_concurrent_output(ss);
  notify_background_output(ss, in);
  handle_exits(ss, in);
  send_input(ss);
  reap(ss);
  proc(ss).polling = false;
}

void proc_wait_poll(Interp& in) {
  os_sleep_ms(100);
  proc_poll(in);
}

int32_t proc_count(ServicesState& ss) { return proc(ss).count; }

namespace {
// A child on a terminal makes its group itself (setsid), so just after the
// fork there may be no group of that id yet: the child is signalled by its
// own id too, or waiting for it could last as long as its command.
void kill_group_and_leader(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
}
}  // namespace

void proc_shutdown(ServicesState& ss) {
  if (proc(ss).running) {
    kill_group_and_leader(proc(ss).pid);
    ::waitpid(proc(ss).pid, nullptr, 0);
    proc(ss).pipes.close_all();
  }
  while (proc(ss).ring) {
    ProcessRecord* r = proc(ss).ring;
    if (!r->finished) {
      kill_group_and_leader(r->pid);
      ::waitpid(r->pid, nullptr, 0);
    }
    r->pipes.close_all();
    ring_remove(ss, r);
    delete r;
  }
  proc_free_mark(ss);
  proc(ss) = ProcState{};
}
