// A private X server for one test, and the few things a test does with it.
//
// Every X test starts its own Xvfb: the program under test rewrites the
// server's keyboard map at start-up, so servers are never shared. The server
// picks a free display number itself (-displayfd) and runs at 75 dpi. The
// helper drives programs the way a user would (focus, keys and clicks made
// through XTest on a connection of its own, told in xdotool's command
// language: tests/support/fake_input.h), finds windows by their WM_CLASS
// class, and reads pixels back with XGetImage. Destroying the XvfbServer
// stops the server and every program started through it; nothing is left
// running, even when the test dies.
#pragma once

#include <sys/types.h>
#include "winsys/xlib.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/image.h"

namespace xtest {

struct XvfbOptions {
  int width = 1024;
  int height = 768;
  int depth = 24;
  int dpi = 75;
};

class ChildProgram;
class FakeInput;

// How a program is started beyond its arguments.
struct SpawnOptions {
  // "NAME=value" sets a variable; a bare "NAME" removes it.
  std::vector<std::string> env;
  // The working directory; empty: the test's own.
  std::string dir;
  // Descriptors opened for writing onto files (created or truncated) before
  // the program starts: 2 for its standard error, 3 and up for its own use.
  std::vector<std::pair<int, std::string>> write_files;
};

// Polls a condition every `poll` until it holds or `limit` has passed; true
// when it came. Programs paint and answer in their own time, so every
// check waits for its state.
bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit = std::chrono::seconds(10),
                std::chrono::milliseconds poll = std::chrono::milliseconds(10));

// Closes a top-level window as a window manager does: WM_DELETE_WINDOW in
// a WM_PROTOCOLS message; true once the server has taken it.
bool send_wm_delete(Display* d, Window w);
// The ancestor of w that is a child of the root (a window manager's frame
// around it, or w itself).
Window top_level(Display* d, Window w);

class XvfbServer {
 public:
  // Starts the server and opens a connection of the test's own; nullptr
  // (with the reason in *why) when the server does not come up.
  static std::unique_ptr<XvfbServer> start(const XvfbOptions& options = {}, std::string* why = nullptr);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N", for DISPLAY.
  const std::string& display_name() const { return name_; }
  // The test's own connection (kept open for the server's life).
  Display* display() const { return display_; }
  pid_t pid() const { return pid_; }

  // Runs a program with DISPLAY set to this server (plus `env`, each
  // "NAME=value"); its standard output is readable line by line.
  std::unique_ptr<ChildProgram> spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
  std::unique_ptr<ChildProgram> spawn_with(const std::vector<std::string>& argv, const SpawnOptions& options);

  // Carries out a chain of xdotool commands ("mousemove --window W 4 5
  // click 1", "key ctrl+x", "type abc"); true when every one was done, as
  // that tool's exit status 0. Returns once the server has the input; a
  // failure is told on standard error.
  bool xdotool(const std::vector<std::string>& args);
  // `windowfocus --sync`.
  bool focus(Window w);
  // `key --delay 20`: keys as xdotool names them ("a", "ctrl+x", "F12").
  bool keys(const std::vector<std::string>& keys);
  // Moves the pointer to (x, y) inside w and clicks the button.
  bool click(Window w, int x, int y, int button = 1);
  // Moves the pointer to (x, y) of w and waits until it is there.
  bool move_pointer(Window w, int x, int y);

  // The first window (depth first, from the root) whose WM_CLASS class is
  // `cls` and, when given, whose WM_NAME is `name`; waits up to `timeout`.
  Window wait_for_class(const std::string& cls, const std::string& name = {},
                        std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // The pixel at (x, y) of w, read with XGetImage; nullopt when the read
  // fails (outside the window, or the window is gone).
  std::optional<unsigned long> pixel(Window w, int x, int y);
  // The pixel once it shows `colour`, or what it shows after `limit`
  // (0xDEADBEEF for a failed read): programs paint from their own loops.
  unsigned long pixel_when(Window w, int x, int y, unsigned long colour,
                           std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Gives the X focus to the top-level window holding w, as a window
  // manager would.
  bool focus_top_level(Window w);
  // The window's WM_NAME (empty without one), and the same once it reads
  // `want`, or what it reads after `limit`.
  std::string title(Window w);
  std::string title_when(Window w, const std::string& want, std::chrono::milliseconds limit = std::chrono::seconds(3));
  // Waits until the program that owns this window (the editor's frame, or
  // any window of a demo program) has handled everything sent to it before
  // this call (keys, clicks, property changes) and its drawing is on the
  // server: a "_ZORVEX_SYNC" message goes to the window, and the program
  // answers with its token in the "_ZORVEX_IDLE" property of its
  // application frame (without one, of this window) when its queues run
  // dry; while a menu is open, when the menu has taken every key and click
  // and drawn itself. False after `limit`.
  bool sync(Window frame, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // The editor's count of idle turns (0 before the first).
  long idle_count(Window frame);
  // Ends the server while its clients run, as a crash or a lost link does
  // for them. The test's own connection is closed first (display() is none
  // from then on: Xlib would end the test on its lost connection).
  void end_server();
  // Waits until a window manager has taken over the root window (holds its
  // substructure redirection). False after `limit`.
  bool wait_for_window_manager(std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  XvfbServer() = default;
  // The frame's "_ZORVEX_IDLE": the idle count and the last sync token.
  std::pair<long, long> idle_property(Window frame);
  long sync_token_ = 0;
  pid_t pid_ = -1;
  std::string name_;
  Display* display_ = nullptr;
  // The input's connection, opened at the first input.
  std::mutex input_mutex_;
  std::unique_ptr<FakeInput> input_;
};

// A program started by XvfbServer::spawn. The destructor ends it (SIGTERM,
// then SIGKILL) and reaps it.
class ChildProgram {
 public:
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  pid_t pid() const { return pid_; }
  // The next line of standard output (without the newline), or nullopt
  // when none arrives within the time-out or the program has closed it.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads lines until one starts with `prefix`; returns it (nullopt on
  // time-out). Lines read on the way are kept in `skipped` when given.
  std::optional<std::string> wait_for_line(const std::string& prefix,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                           std::vector<std::string>* skipped = nullptr);
  // Whether the program still runs.
  bool running();
  // Waits for the program to end by itself; its exit status as waitpid
  // reports it, or nullopt on time-out.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // CPU time (user and system) the program used in all, once it has been
  // reaped; -1 before. Unlike wall time it does not grow with the load of
  // the machine.
  double cpu_seconds_used() const { return reaped_ ? cpu_used_ : -1; }

 private:
  friend class XvfbServer;
  ChildProgram() = default;
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string buffered_;
  bool reaped_ = false;
  int status_ = 0;
  double cpu_used_ = 0;
};

}  // namespace xtest
