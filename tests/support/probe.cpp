/*
 * Runs the shipped editor on a private Xvfb server with a probe module linked into a state file of
 * its own, then lets a test watch and drive it. Probe::start writes the spec's files, builds each
 * state file with one zozu run, starts the server, selects XKB bell events and spawns the editor
 * with descriptors 1, 2 and 3 sent to files in the harness's own directory. The notes file behind
 * descriptor 3 is read again on each request, the last line of a key winning. The window queries
 * walk the server's tree under a do-nothing error handler and sync before restoring the old one,
 * so errors from windows that vanish mid-walk are swallowed.
 */
#include "tests/support/probe.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "tests/file_text.h"

namespace probe {

namespace {

// Appended to every probe module; see probe.h.
constexpr const char* kPrelude = R"(
; ---- the probe harness's prelude ----
.init probe-begin
global rc

private note(key, value)
  push_const "3"
  push_var $key
  push_const "="
  concat
  push_var $value
  concat
  push_const "\n"
  concat
  file_write
  pop
  return
end

private probe-begin()
  focus_edit_window
  call_link 0, probe
  return
end
)";

// The editor's frame class.
constexpr const char* kFrameClass = "Halvorn";

// True only when the stream is still good after the write, so a path that cannot be opened gives
// false.
bool put(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
  return static_cast<bool>(f);
}

// Runs a tool to its end with its standard error in `err_path`; its exit
// code, or -1 when it could not run or died.
int run_tool(const std::vector<std::string>& argv, const std::string& err_path) {
  // The child points its standard error at err_path before execv; when that open fails it keeps
  // the parent's. execv does no PATH search, so argv[0] must be a full path, and a failed exec
  // ends the child with 127, which callers see as a nonzero code.
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int e = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (e >= 0) dup2(e, 2);
    std::vector<char*> v;
    for (const std::string& a : argv) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    execv(v[0], v.data());
    _exit(127);
  }
  int status = 0;
  // waitpid is retried while a signal interrupts it.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The value of the last line "key=..." of notes.
std::optional<std::string> last_note(const std::string& notes, const std::string& key) {
  // Every matching line overwrites value, so the last wins: notes "a=1\nb=2\na=3\n" with key "a"
  // give "3". The '=' must follow the key directly, so "ab=5" is not a note of "a".
  std::optional<std::string> value;
  std::istringstream in(notes);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, key.size() + 1, key + "=") == 0) value = line.substr(key.size() + 1);
  return value;
}

// Windows vanish under a walk of the tree; such errors are expected.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// False when the query fails (a window already gone) or when the window is unmapped or has an
// unmapped ancestor, since only IsViewable counts.
bool viewable(Display* d, Window w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// An empty list when XQueryTree fails; the server's array is freed whenever one came back.
std::vector<Window> children(Display* d, Window w) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  std::vector<Window> out;
  if (XQueryTree(d, w, &root, &parent, &kids, &n) && kids) out.assign(kids, kids + n);
  if (kids) XFree(kids);
  return out;
}

// Every shown window below w, depth first.
void walk_shown(Display* d, Window w, std::vector<Window>* out) {
  // A child that is not viewable is skipped with its whole subtree, since nothing below it can be
  // viewable.
  for (Window k : children(d, w)) {
    if (!viewable(d, k)) continue;
    out->push_back(k);
    walk_shown(d, k, out);
  }
}

// Empty when the window has no WM_NAME.
std::string title_of(Display* d, Window w) {
  char* name = nullptr;
  std::string t;
  if (XFetchName(d, w, &name) && name) t = name;
  if (name) XFree(name);
  return t;
}

}  // namespace

std::optional<std::string> ProbeResult::note(const std::string& key) const { return last_note(notes, key); }

// For an editor that ended with 2, notes "x=1\n" and no standard error this gives "the editor
// ended with 2\nnotes:\nx=1\n"; standard error follows the notes directly.
std::string ProbeResult::describe() const {
  std::string s = ended ? "the editor ended with " + std::to_string(status) : "the editor did not end";
  if (!ended) {
    s += "; shown:";
    for (const std::string& t : left_shown) s += " [" + t + "]";
  }
  s += "\nnotes:\n" + notes;
  if (!err.empty()) s += "stderr:\n" + err;
  return s;
}

std::unique_ptr<Probe> Probe::start(const ProbeSpec& spec, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::unique_ptr<Probe> {
    if (why) *why = reason;
    return nullptr;
  };
  std::unique_ptr<Probe> p(new Probe);
  // own holds the harness's sources, state files, settings, copied program and output files; work_
  // is the probe's scratch directory and its HOME. Both lie under the fresh temporary root, so
  // mkdir failing means they could not be made.
  const std::string own = p->root_.path() + "/probe";  // the harness's files, apart from the probe's
  p->work_ = p->root_.path() + "/" + Probe::kDirName;
  if (mkdir(own.c_str(), 0700) != 0 || mkdir(p->work_.c_str(), 0700) != 0) return fail("cannot make the directories");
  for (const auto& [name, bytes] : spec.files) {
    std::error_code ec;
    // Parent directories are made so names like "sub/a.txt" work; an error here shows up as put's
    // failure.
    std::filesystem::create_directories(std::filesystem::path(p->path(name)).parent_path(), ec);
    if (!put(p->path(name), bytes)) return fail("cannot write " + name);
  }

  // A module, then a state file: the default macros first, as the shipped
  // state file has them, the module after them.
  const std::string zozu_err = own + "/zozu.err";
  // Writes base.e, then runs zozu once to assemble it and link the state; false with *reason set
  // on any failure.
  auto make_state = [&](const std::string& base, const std::string& text, const std::string& state,
                        std::string* reason) {
    const std::string source = own + "/" + base + ".e";  // its module is written beside it
    if (!put(source, text + kPrelude)) return (*reason = "cannot write the module source"), false;
    // One run assembles the source and links the state: the sanitized
    // zozu's start and leak scan cost more than either step.
    std::vector<std::string> link = {ZVX_PROBE_ZOZU, "--state", state};
    if (!spec.settings.empty()) {
      const std::string settings = own + "/settings.bin";
      if (!put(settings, spec.settings)) return (*reason = "cannot write the settings block"), false;
      link.insert(link.end(), {"--settings", settings});
    }
    // The shipped state's pictures too (their paths joined by ':').
    for (std::string_view rest = ZVX_PROBE_DEFAULT_PICTURES; !rest.empty();) {
      // The list is split at each ':': "a.bmp:b.bmp" gives two --picture options, an empty piece
      // ("::") none, and the last piece with no colon ends the loop once remove_prefix takes the
      // whole rest.
      const size_t colon = std::min(rest.find(':'), rest.size());
      if (colon) link.insert(link.end(), {"--picture", std::string(rest.substr(0, colon))});
      rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    // The default module comes before the probe's source, so the probe links after the default
    // macros.
    link.insert(link.end(), {ZVX_PROBE_DEFAULT_MODULE, source});
    if (run_tool(link, zozu_err) != 0)
      return (*reason = "zozu refused the probe module or could not link the state file:\n" + slurp(zozu_err)), false;
    return true;
  };
  std::string reason;
  int other = 0;
  // Each other state gets its own base name, other0, other1 and so on, so their sources do not
  // overwrite one another.
  for (const auto& [name, text] : spec.other_states) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(p->path(name)).parent_path(), ec);
    if (!make_state("other" + std::to_string(other++), text, p->path(name), &reason)) return fail(reason);
  }
  // prepare sees the written files and other states, but runs before the probe's own state is
  // built and before the server starts.
  if (spec.prepare) spec.prepare(p->work_);
  const std::string state = own + "/probe.stu";
  if (!make_state("probe", spec.source, state, &reason)) return fail(reason);

  std::string server_why;
  p->server_ = xtest::XvfbServer::start(spec.server, &server_why);
  if (!p->server_) return fail(server_why);
  Display* d = p->server_->display();
  int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  // xkb_event_ receives the extension's event base, which bells() matches; without XKB it is -1
  // and bells() always answers 0.
  if (XkbQueryExtension(d, &opcode, &p->xkb_event_, &error, &major, &minor)) {
    XkbSelectEvents(d, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(d, False);  // in force before the editor can ring
  } else {
    p->xkb_event_ = -1;
  }

  p->notes_path_ = own + "/notes";
  p->err_path_ = own + "/stderr";
  p->out_path_ = own + "/stdout";
  xtest::SpawnOptions o;
  // Only the probe's own state and files: no start-up options or
  // configuration of the user running the tests.
  o.env = {"HOME=" + p->work_, "ZORVEX", "ZORVEXCONFIG", "ZORVEXPATH", "ZORVEXEXT", "ZORVEXRESTORE"};
  // Every "{dir}" in an entry is replaced: "X={dir}/a:{dir}/b" names the scratch directory twice.
  for (std::string e : spec.env) {
    for (size_t at; (at = e.find("{dir}")) != std::string::npos;) e.replace(at, 5, p->work_);
    o.env.push_back(std::move(e));
  }
  o.dir = p->work_;
  // A working directory other than the scratch one; HOME is left as the scratch directory. Errors
  // making it are ignored.
  if (!spec.work_dir.empty()) {
    o.dir = p->path(spec.work_dir);
    std::error_code ec;
    std::filesystem::create_directories(o.dir, ec);
  }
  // Descriptor 3 is where the prelude's note writes, so notes() reads this file.
  o.write_files = {{1, p->out_path_}, {2, p->err_path_}, {3, p->notes_path_}};
  std::string program = ZVX_PROBE_ZORVEX;
  // The program is copied whenever the state lies beside it, even with no beside_program to fill
  // the directory.
  if (spec.beside_program || spec.state_beside_program) {
    const std::string bin = own + "/bin";
    std::error_code ec;
    if (mkdir(bin.c_str(), 0700) != 0 || !std::filesystem::copy_file(program, bin + "/zorvex", ec))
      return fail("cannot copy the program");
    if (spec.state_beside_program && !std::filesystem::copy_file(state, bin + "/zorvex.stu", ec))
      return fail("cannot put the state file beside the program");
    if (spec.beside_program) spec.beside_program(bin);
    program = bin + "/zorvex";
  }
  std::vector<std::string> argv = {program};
  // Without a state beside the program, "-x" names the state file; the spec's own arguments always
  // follow.
  if (!spec.state_beside_program) argv.insert(argv.end(), {"-x", state});
  argv.insert(argv.end(), spec.args.begin(), spec.args.end());
  p->editor_ = p->server_->spawn_with(argv, o);
  if (!p->editor_) return fail("cannot start zorvex");
  return p;
}

// The editor is ended before the server it draws on.
Probe::~Probe() {
  editor_.reset();
  server_.reset();
}

pid_t Probe::pid() const { return editor_ ? editor_->pid() : -1; }

std::string Probe::notes() const { return slurp(notes_path_); }
std::optional<std::string> Probe::note(const std::string& key) const { return last_note(notes(), key); }

// Stops once the note appears or the editor is gone; the last read catches a note written just
// before the end, after running() turned false.
std::optional<std::string> Probe::wait_note(const std::string& key, std::chrono::milliseconds limit) {
  std::optional<std::string> v;
  xtest::eventually([&] { return (v = note(key)).has_value() || !editor_ || !editor_->running(); }, limit);
  return v ? v : note(key);  // written just before the end?
}

Window Probe::frame(std::chrono::milliseconds limit) { return server_->wait_for_class(kFrameClass, {}, limit); }

// The error handler is swapped for each attempt and the sync before restoring it makes the
// server's errors arrive while ignore_errors is installed. The first match in depth-first order
// wins.
Window Probe::wait_window(const std::string& title, std::chrono::milliseconds limit) {
  Display* d = display();
  Window found = 0;
  xtest::eventually(
      [&] {
        auto old = XSetErrorHandler(ignore_errors);
        std::vector<Window> shown;
        walk_shown(d, DefaultRootWindow(d), &shown);
        for (Window w : shown)
          if (title_of(d, w) == title) {
            found = w;
            break;
          }
        XSync(d, False);
        XSetErrorHandler(old);
        return found != 0;
      },
      limit, std::chrono::milliseconds(20));
  return found;
}

// The frame is waited for first with the same limit, so the whole wait can take up to twice
// `limit`. When several top levels match, the last in the server's order wins.
Window Probe::wait_box(const std::string& title, Window answered, std::chrono::milliseconds limit) {
  const Window frame = this->frame(limit);
  Window found = 0;
  xtest::eventually(
      [&] {
        for (Window w : shown_top_levels())
          if (w != frame && w != answered && property(w, "WM_NAME") == title) found = w;
        return found != 0;
      },
      limit, std::chrono::milliseconds(20));
  return found;
}

// Windows with an empty or absent title are left out.
std::vector<std::string> Probe::shown_titles() {
  Display* d = display();
  auto old = XSetErrorHandler(ignore_errors);
  std::vector<Window> shown;
  walk_shown(d, DefaultRootWindow(d), &shown);
  std::vector<std::string> titles;
  for (Window w : shown)
    if (std::string t = title_of(d, w); !t.empty()) titles.push_back(t);
  XSync(d, False);
  XSetErrorHandler(old);
  return titles;
}

std::vector<Window> Probe::shown_top_levels() {
  Display* d = display();
  auto old = XSetErrorHandler(ignore_errors);
  std::vector<Window> shown;
  for (Window w : children(d, DefaultRootWindow(d)))
    if (viewable(d, w)) shown.push_back(w);
  XSync(d, False);
  XSetErrorHandler(old);
  return shown;
}

std::vector<Window> Probe::shown_descendants(Window w) {
  Display* d = display();
  auto old = XSetErrorHandler(ignore_errors);
  std::vector<Window> shown;
  walk_shown(d, w, &shown);
  XSync(d, False);
  XSetErrorHandler(old);
  return shown;
}

// With only_if_exists True an atom nobody has interned gives None, so the answer is nullopt
// without asking about the window. The read asks for up to 1<<16 32-bit units. Only 8-bit data is
// kept: trailing NULs are dropped and inner ones become '/', so "a\0B\0" reads "a/B".
std::optional<std::string> Probe::property(Window w, const std::string& atom) {
  Display* d = display();
  const Atom a = XInternAtom(d, atom.c_str(), True);
  if (a == kXNone) return std::nullopt;
  auto old = XSetErrorHandler(ignore_errors);
  Atom type = kXNone;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int r = XGetWindowProperty(d, w, a, 0, 1 << 16, False, AnyPropertyType, &type, &format, &count, &after, &data);
  XSync(d, False);
  XSetErrorHandler(old);
  std::optional<std::string> value;
  if (r == Success && type != kXNone && format == 8 && data) {
    value.emplace(reinterpret_cast<const char*>(data), count);
    while (!value->empty() && value->back() == '\0') value->pop_back();
    for (char& c : *value)
      if (c == '\0') c = '/';  // WM_CLASS holds two NUL-ended words
  }
  if (data) XFree(data);
  return value;
}

std::optional<unsigned long> Probe::pixel(Window w, int x, int y) { return server_->pixel(w, x, y); }

bool Probe::keys(Window w, const std::vector<std::string>& keys) {
  return server_->focus_top_level(w) && server_->keys(keys);
}

// Drains every event pending on the harness's display, counting only XKB bell notifications; all
// other events are discarded. The count is cumulative across calls.
int Probe::bells() {
  Display* d = display();
  if (xkb_event_ < 0) return 0;
  XSync(d, False);
  XEvent e;
  while (XPending(d) > 0) {
    XNextEvent(d, &e);
    if (e.type == xkb_event_ && reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbBellNotify) ++bells_;
  }
  return bells_;
}

// status stays -1 when the editor died of a signal. When it did not end, the titles are gathered
// before editor_.reset(), while its windows are still shown; the files are read after, so they
// include what it wrote until the end.
ProbeResult Probe::finish(std::chrono::milliseconds limit) {
  ProbeResult r;
  const std::optional<int> status = editor_ ? editor_->wait_exit(limit) : std::nullopt;
  r.ended = status.has_value();
  if (r.ended && WIFEXITED(*status)) r.status = WEXITSTATUS(*status);
  if (!r.ended) {
    r.left_shown = shown_titles();
    editor_.reset();  // ends it
  }
  r.notes = notes();
  r.err = slurp(err_path_);
  r.out = slurp(out_path_);
  return r;
}

}  // namespace probe
