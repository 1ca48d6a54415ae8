/*
 * Starts a headless X server (Xvfb) as a child process, connects to it, and runs programs on its
 * display so tests can drive and inspect them. XvfbServer::start forks Xvfb, reads its display
 * number from a pipe, opens a connection and installs a process-wide error handler that drops
 * BadWindow and BadDrawable. spawn and spawn_with fork children with DISPLAY set and their stdout
 * on a pipe that ChildProgram reads line by line; each child is set to receive SIGKILL when the
 * test process dies. Keys, clicks and focus go through a FakeInput opened on first use under a
 * mutex, and window queries swap in temporary error handlers. sync sends a numbered client message
 * to a frame and polls the frame's two-value idle property until its second value reaches that
 * number.
 */
#include "tests/support/xvfb.h"

#include "tests/support/fake_input.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace xtest {

namespace {

// The editor's windows come and go while a test looks at them: a query on
// one that just went fails with BadWindow, which the query's result says
// already. Xlib's default handler would end the test program instead.
XErrorHandler g_xlib_default = nullptr;
// Returning 0 drops the error; any other code goes on to the handler that was in place before, and
// is dropped as well when there was none.
int vanished_windows_calmly(Display* d, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable) return 0;
  return g_xlib_default ? g_xlib_default(d, e) : 0;
}
void take_vanished_windows_calmly() {
  const XErrorHandler was = XSetErrorHandler(vanished_windows_calmly);
  // Installed a second time, XSetErrorHandler hands back this same handler; keeping that as the
  // default would make the fallback call itself without end.
  if (was != vanished_windows_calmly) g_xlib_default = was;
}

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll waits forever on a negative timeout; a deadline passed 5 ms ago gives
// 0, so poll returns at once.
int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The pointers point into the strings of `args`, so the result is valid only while `args` lives
// unchanged; the trailing nullptr is the terminator exec needs.
std::vector<char*> c_argv(const std::vector<std::string>& args) {
  std::vector<char*> v;
  for (const auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  return v;
}

// The environment with `changes` applied ("NAME=value" sets, "NAME" unsets),
// made before a fork: between fork and exec the child of a threaded test
// may not allocate (another thread can hold the allocator's lock).
std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) out.emplace_back(*e);
  for (const std::string& c : changes) {
    // For "FOO=1" the name is "FOO"; for a bare "FOO", find gives npos and substr keeps the whole
    // string.
    const std::string name = c.substr(0, c.find('='));
    // Matching on "FOO=" rather than "FOO" keeps "FOOBAR=..." untouched. A later change for the
    // same name removes the earlier one, so the last change wins.
    std::erase_if(out, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
    if (c.find('=') != std::string::npos) out.push_back(c);
  }
  return out;
}

// In the child between fork and exec: die with the test process, so that a
// test that crashes leaves no server or program behind.
void tie_to_parent(pid_t parent) {
  // The check after prctl catches a parent that died before the death signal was armed: the child
  // has then been reparented and exits with 127.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
}

// Ends a child: SIGTERM, a short grace period, then SIGKILL; always reaps.
int end_child(pid_t pid) {
  int status = 0;
  // A child that has already exited is reaped here without being signalled.
  if (waitpid(pid, &status, WNOHANG) == pid) return status;
  kill(pid, SIGTERM);
  // 200 rounds of 10 ms give the child about two seconds to end after SIGTERM.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  // Blocks until the child is reaped, retrying when a signal interrupts the wait. The raw wait
  // status is returned.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The class must equal res_class exactly; an empty `name` matches any title, otherwise the title
// must equal it as well.
bool class_matches(Display* d, Window w, const std::string& cls, const std::string& name) {
  XClassHint hint{};
  if (!XGetClassHint(d, w, &hint)) return false;
  bool ok = hint.res_class && cls == hint.res_class;
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  if (ok && !name.empty()) {
    char* wm_name = nullptr;
    ok = XFetchName(d, w, &wm_name) && wm_name && name == wm_name;
    if (wm_name) XFree(wm_name);
  }
  return ok;
}

// Depth-first, parent before children, stopping at the first match. A window that vanished
// mid-walk makes XQueryTree fail and its branch yields 0.
Window find_class(Display* d, Window w, const std::string& cls, const std::string& name) {
  if (class_matches(d, w, cls, name)) return w;
  Window root_ret = 0, parent = 0;
  Window* kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root_ret, &parent, &kids, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = find_class(d, kids[i], cls, name);
  if (kids) XFree(kids);
  return found;
}

// The windows searched may vanish under the walk; such errors are expected.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// The error handler is the process's; the code lands in the thread that
// made the request.
thread_local int t_error = 0;

// Keeps only the last error code; the request that set it reads it right after its reply.
int note_error(Display*, XErrorEvent* e) {
  t_error = e->error_code;
  return 0;
}

std::string error_text(Display* d, int code) {
  char text[160] = "";
  XGetErrorText(d, code, text, sizeof text);
  return text;
}

}  // namespace

void ImageDeleter::operator()(XImage* im) const {
  if (im) XDestroyImage(im);
}

// Returns nullptr for an empty or negative box and for a failed read, with the reason in `why`
// when one is asked for. The Image owns the XImage and frees it through ImageDeleter.
Image try_read_image(Display* d, Drawable w, int x, int y, int width, int height, std::string* why) {
  if (width <= 0 || height <= 0) {
    if (why) *why = "an empty box";
    return nullptr;
  }
  // Errors of earlier requests go to whoever handled them before.
  XSync(d, False);
  // XGetImage waits for its reply, so any error it causes reaches note_error before the old
  // handler is put back.
  t_error = 0;
  auto old = XSetErrorHandler(note_error);
  XImage* im = XGetImage(d, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  XSetErrorHandler(old);
  if (!im && why) *why = t_error ? error_text(d, t_error) : "no image";
  return Image(im);
}

// Row-major: pixel (i, j) ends up at index j * width + i. Only the low 24 bits of each pixel are
// kept. An unreadable or empty box gives an empty vector.
std::vector<unsigned long> box_pixels(Display* d, Drawable w, int x, int y, int width, int height) {
  const Image image = try_read_image(d, w, x, y, width, height);
  std::vector<unsigned long> out;
  if (!image) return out;
  out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) out.push_back(XGetPixel(image.get(), i, j) & 0xFFFFFF);
  return out;
}

// Same error capture as try_read_image: sync first, note the error code, restore the handler.
bool try_window_attributes(Display* d, Window w, XWindowAttributes* out, std::string* why) {
  XSync(d, False);
  t_error = 0;
  auto old = XSetErrorHandler(note_error);
  const bool known = XGetWindowAttributes(d, w, out);
  XSetErrorHandler(old);
  if (!known && why) *why = t_error ? error_text(d, t_error) : "no attributes";
  return known;
}

bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit, std::chrono::milliseconds poll) {
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    if (cond()) return true;
    std::this_thread::sleep_for(poll);
  }
  // One last check after the deadline, so a condition that came true during the final sleep still
  // counts; a limit of 0 checks exactly once.
  return cond();
}

// Builds the WM_PROTOCOLS / WM_DELETE_WINDOW client message a window manager sends to close a
// window. With an empty event mask, XSendEvent delivers it to the client that created the window;
// XSync makes sure it has reached the server before returning.
bool send_wm_delete(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, w, False, NoEventMask, &e) != 0;
  XSync(d, False);
  return sent;
}

// Climbs parents until the parent is the root, so under a window manager this returns the
// manager's frame. It returns the window it has reached when a query fails.
Window top_level(Display* d, Window w) {
  for (;;) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return w;
    if (kids) XFree(kids);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
}

std::unique_ptr<XvfbServer> XvfbServer::start(const XvfbOptions& options, std::string* why) {
  auto fail = [&](const std::string& reason) -> std::unique_ptr<XvfbServer> {
    if (why) *why = reason;
    return nullptr;
  };
  int fds[2];
  // Xvfb writes its display number to the write end, which the child inherits across exec because
  // the pipe has no close-on-exec flag.
  if (pipe(fds) != 0) return fail("pipe failed");
  std::string screen =
      std::to_string(options.width) + "x" + std::to_string(options.height) + "x" + std::to_string(options.depth);
  std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]),     "-screen", "0",
                                   screen, "-dpi",       std::to_string(options.dpi)};
  // No GLX: nothing here draws with OpenGL, and loading the software
  // renderer was half of every server's start.
  argv.insert(argv.end(), {"-nolisten", "tcp", "-noreset", "-extension", "GLX"});
  // No key repeats: the tests press and let go of every key themselves, and
  // a loaded machine may hold one up between the two for longer than the
  // repeat delay (a quote typed twice, a Ctrl+S saved once more).
  argv.push_back("-r");
  auto v = c_argv(argv);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) return fail("fork failed");
  if (pid == 0) {
    tie_to_parent(parent);
    close(fds[0]);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execvp(v[0], v.data());
    // 127 is the exit code when Xvfb cannot be executed.
    _exit(127);
  }
  // With the parent's copy of the write end closed, read returns 0 once Xvfb exits without
  // writing, so the loop below stops early instead of waiting out the deadline.
  close(fds[1]);
  std::unique_ptr<XvfbServer> server(new XvfbServer);
  server->pid_ = pid;

  // The server writes its display number, then a newline, once it listens.
  std::string number;
  auto deadline = Clock::now() + std::chrono::seconds(20);
  while (number.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    int r = poll(&p, 1, ms_left(deadline));
    // A timeout or a poll error ends the wait; the missing newline is reported just below.
    if (r <= 0) break;
    char buf[32];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  // Returning here destroys `server`, and its destructor ends the Xvfb child.
  if (number.find('\n') == std::string::npos) return fail("Xvfb did not report a display number");
  // For "5\n" the name becomes ":5".
  number.resize(number.find('\n'));
  server->name_ = ":" + number;
  server->display_ = XOpenDisplay(server->name_.c_str());
  if (!server->display_) return fail("cannot connect to " + server->name_);
  // The handler belongs to the whole process, so it covers every display connection of the test
  // program, not only this one.
  take_vanished_windows_calmly();
  return server;
}

XvfbServer::~XvfbServer() {
  input_.reset();
  if (display_) XCloseDisplay(display_);
  if (pid_ > 0) end_child(pid_);
}

// Clears display_ and pid_ so that the destructor neither closes nor kills twice; with pid_ at -1,
// xdotool also stops reopening the fake input. The mutex is held because xdotool may open the
// input on another thread.
void XvfbServer::end_server() {
  {
    std::lock_guard lock(input_mutex_);
    input_.reset();
  }
  if (display_) XCloseDisplay(display_);
  display_ = nullptr;
  if (pid_ > 0) end_child(pid_);
  pid_ = -1;
}

std::unique_ptr<ChildProgram> XvfbServer::spawn(const std::vector<std::string>& argv,
                                                const std::vector<std::string>& env) {
  SpawnOptions options;
  options.env = env;
  return spawn_with(argv, options);
}

std::unique_ptr<ChildProgram> XvfbServer::spawn_with(const std::vector<std::string>& argv,
                                                     const SpawnOptions& options) {
  // DISPLAY comes first so that an entry of options.env for the same name overrides it.
  std::vector<std::string> changes{"DISPLAY=" + name_};
  changes.insert(changes.end(), options.env.begin(), options.env.end());
  const std::vector<std::string> env = environment_with(changes);
  auto v = c_argv(argv), e = c_argv(env);
  int fds[2];
  // O_CLOEXEC closes both ends in the child at exec, but the copy that dup2 makes on fd 1 does not
  // carry the flag, so the program's stdout survives. Its stderr stays the test's.
  if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return nullptr;
  }
  if (pid == 0) {
    tie_to_parent(parent);
    dup2(fds[1], 1);
    for (const auto& [fd, path] : options.write_files) {
      // Each listed descriptor is redirected to its file, created with mode 0600 and truncated;
      // any failure exits with 127. The files are opened before chdir, so relative paths resolve
      // against the test's directory.
      const int f = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (f < 0 || dup2(f, fd) < 0) _exit(127);
      if (f != fd) close(f);
    }
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(127);
    // execve does not search PATH: argv[0] must be a path, resolved against options.dir when it is
    // relative.
    execve(v[0], v.data(), e.data());
    _exit(127);
  }
  // Once the parent's write end is closed, read_line sees end of file when every holder of the
  // child's stdout has closed it.
  close(fds[1]);
  std::unique_ptr<ChildProgram> child(new ChildProgram);
  child->pid_ = pid;
  child->out_fd_ = fds[0];
  return child;
}

bool XvfbServer::xdotool(const std::vector<std::string>& args) {
  std::string why;
  FakeInput* input = nullptr;
  {
    std::lock_guard lock(input_mutex_);
    // The fake input is opened on first use and only while the server is running. The lock covers
    // opening it, not running the command.
    if (!input_ && pid_ > 0) input_ = FakeInput::open(name_, &why);
    input = input_.get();
  }
  if (input && input->run(args, &why)) return true;
  std::string line;
  for (const std::string& a : args) line += " " + a;
  // Failures are printed with their arguments; "no server" stands when no reason was given.
  std::fprintf(stderr, "input%s: %s\n", line.c_str(), why.empty() ? "no server" : why.c_str());
  return false;
}

bool XvfbServer::focus(Window w) {
  // A window has its class and name before it is on the screen, and only a
  // shown window takes the focus: wait for it to show (a loaded machine
  // widened the gap), then ask.
  auto old = XSetErrorHandler(ignore_errors);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    XWindowAttributes a{};
    // The wait also stops when the attributes cannot be read, as for a window that has gone; the
    // focus request is still made.
    if (!XGetWindowAttributes(display_, w, &a) || a.map_state == IsViewable || Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XSetErrorHandler(old);
  return xdotool({"windowfocus", "--sync", std::to_string(w)});
}

bool XvfbServer::keys(const std::vector<std::string>& keys) {
  // 20 ms between keys.
  std::vector<std::string> args = {"key", "--delay", "20"};
  args.insert(args.end(), keys.begin(), keys.end());
  return xdotool(args);
}

bool XvfbServer::click(Window w, int x, int y, int button) {
  // Coordinates are relative to `w`; the pointer must reach them before the click is sent.
  return move_pointer(w, x, y) && xdotool({"click", std::to_string(button)});
}

bool XvfbServer::move_pointer(Window w, int x, int y) {
  return xdotool({"mousemove", "--sync", "--window", std::to_string(w), std::to_string(x), std::to_string(y)});
}

Window XvfbServer::wait_for_class(const std::string& cls, const std::string& name, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  auto old = XSetErrorHandler(ignore_errors);
  Window found = 0;
  for (;;) {
    found = find_class(display_, DefaultRootWindow(display_), cls, name);
    if (found || Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Sync while ignore_errors is still installed, so errors from the walk's requests are handled by
  // it and not by the restored handler. Returns 0 on timeout.
  XSync(display_, False);
  XSetErrorHandler(old);
  return found;
}

std::optional<unsigned long> XvfbServer::pixel(Window w, int x, int y) {
  Image image = try_read_image(display_, w, x, y, 1, 1);
  if (!image) return std::nullopt;
  // The raw pixel value, without the 24-bit mask that box_pixels applies.
  return XGetPixel(image.get(), 0, 0);
}

unsigned long XvfbServer::pixel_when(Window w, int x, int y, unsigned long colour, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // A pixel that cannot be read takes a fixed fallback value. Once the limit passes, the last
    // value read is returned whether or not it matches, so the caller compares it itself.
    const unsigned long p = pixel(w, x, y).value_or(0xDEADBEEF);
    if (p == colour || std::chrono::steady_clock::now() >= until) return p;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string XvfbServer::title(Window w) {
  char* name = nullptr;
  std::string t;
  // An empty string stands for a window without a name.
  if (XFetchName(display_, w, &name) && name) t = name;
  if (name) XFree(name);
  return t;
}

std::string XvfbServer::title_when(Window w, const std::string& want, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::string t = title(w);
    if (t == want || std::chrono::steady_clock::now() >= until) return t;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::pair<long, long> XvfbServer::idle_property(Window frame) {
  const Atom atom = XInternAtom(display_, "_ZORVEX_IDLE", False);
  Atom type = kXNone;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  std::pair<long, long> out{0, 0};
  // Stays {0, 0} unless the property holds exactly two 32-bit CARDINALs.
  if (XGetWindowProperty(display_, frame, atom, 0, 2, False, XA_CARDINAL, &type, &format, &items, &left, &data) ==
          Success &&
      type == XA_CARDINAL && format == 32 && items == 2) {
    // Xlib returns format-32 property data as an array of longs, hence the cast to long.
    const long* v = reinterpret_cast<const long*>(data);
    out = {v[0], v[1]};
  }
  if (data) XFree(data);
  return out;
}

long XvfbServer::idle_count(Window frame) { return idle_property(frame).first; }

bool XvfbServer::sync(Window frame, std::chrono::milliseconds limit) {
  // Each call sends a larger token, so it waits for an acknowledgement newer than any earlier one:
  // the third sync sends 3 and succeeds once the property's second value is 3 or more.
  const long token = ++sync_token_;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = frame;
  ev.xclient.message_type = XInternAtom(display_, "_ZORVEX_SYNC", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = token;
  if (!XSendEvent(display_, frame, False, 0, &ev)) return false;
  XFlush(display_);
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (idle_property(frame).second >= token) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool XvfbServer::wait_for_window_manager(std::chrono::milliseconds limit) {
  return eventually(
      [&] {
        XWindowAttributes a{};
        // all_event_masks is the union of every client's selection on the root, and only a window
        // manager selects SubstructureRedirect there.
        return XGetWindowAttributes(display_, DefaultRootWindow(display_), &a) &&
               (a.all_event_masks & SubstructureRedirectMask);
      },
      limit);
}

bool XvfbServer::focus_top_level(Window w) { return focus(top_level(display_, w)); }

ChildProgram::~ChildProgram() {
  if (out_fd_ >= 0) close(out_fd_);
  // A child that running() has already reaped is not signalled again.
  if (pid_ > 0 && !reaped_) end_child(pid_);
}

std::optional<std::string> ChildProgram::read_line(std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    // Lines already buffered are returned before anything new is read, even after end of file. A
    // final line without a newline is never returned.
    auto nl = buffered_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      return line;
    }
    if (out_fd_ < 0) return std::nullopt;
    pollfd p{out_fd_, POLLIN, 0};
    int r = poll(&p, 1, ms_left(deadline));
    if (r <= 0) return std::nullopt;
    char buf[4096];
    ssize_t n = read(out_fd_, buf, sizeof buf);
    // At end of file the descriptor is closed and the loop goes round once more, so any line still
    // in the buffer is returned before nullopt.
    if (n <= 0) {
      close(out_fd_);
      out_fd_ = -1;
      continue;
    }
    buffered_.append(buf, static_cast<size_t>(n));
  }
}

std::optional<std::string> ChildProgram::wait_for_line(const std::string& prefix, std::chrono::milliseconds timeout,
                                                       std::vector<std::string>* skipped) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    auto line = read_line(std::chrono::milliseconds(ms_left(deadline)));
    if (!line) return std::nullopt;
    // rfind at position 0 tests whether the line starts with `prefix`. Lines that do not match go
    // into `skipped`, and all lines share one deadline.
    if (line->rfind(prefix, 0) == 0) return line;
    if (skipped) skipped->push_back(*line);
  }
}

bool ChildProgram::running() {
  if (reaped_) return false;
  struct rusage usage {};
  if (wait4(pid_, &status_, WNOHANG, &usage) == pid_) {
    reaped_ = true;
    // User plus system CPU time in seconds: 1 s 500000 µs of user time and 250000 µs of system
    // time give 1.75.
    cpu_used_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  return !reaped_;
}

std::optional<int> ChildProgram::wait_exit(std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (running()) {
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The raw wait status; nullopt means the child was still running at the deadline.
  return status_;
}

}  // namespace xtest
