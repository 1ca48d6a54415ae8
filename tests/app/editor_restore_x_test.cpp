// The frame comes back where the user left it: a normal exit writes the
// restore file (the screen's size, the frame's place and size, its state),
// the next start makes the frame from it, and a file that cannot be written
// neither stops the exit nor spoils the file that was there.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"
#include "tests/app/nobody_program.h"

#include "winsys/xlib.h"

#include <X11/Xatom.h>

namespace {

using editor_x::eventually;
using editor_x::slurp;

// The names in a directory, sorted.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.emplace_back(e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Place {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Place&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Place& p) {
  return o << p.x << "," << p.y << " " << p.width << "x" << p.height;
}

class EditorRestoreX : public editor_x::EditorXFixture {
 protected:
  EditorRestoreX() : EditorXFixture("zvx-restore") {}

  void SetUp() override {
    EditorXFixture::SetUp();
    restore_dir_ = dir_ / "restore";
    ASSERT_EQ(mkdir(restore_dir_.c_str(), 0755), 0);
  }
  std::string restore_file() const { return restore_dir_ + "/zrestore.zvx"; }
  std::string error_text() const { return slurp(dir_ / "stderr.txt"); }

  // Starts the editor (through `prefix`, a program that runs it) with the
  // restore file in the test's directory and waits for its frame and, when
  // it is `shown`, for its editor window.
  void launch(const std::vector<std::string>& prefix = {}, const std::string& home = {}, bool shown = true) {
    std::vector<std::string> argv = prefix;
    argv.push_back(program_);
    xtest::SpawnOptions options;
    options.env = {"HOME=" + (home.empty() ? dir_.path() : home), "ZORVEXRESTORE=" + restore_dir_};
    options.write_files = {{2, dir_ / "stderr.txt"}};
    editor_ = server_->spawn_with(argv, options);
    ASSERT_TRUE(editor_);
    frame_ = server_->wait_for_class("Halvorn");
    ASSERT_NE(frame_, 0u) << "no frame";
    if (!shown) return;
    ASSERT_TRUE(eventually([&] { return (pane_ = find_pane()) != 0; })) << "no editor window";
    ASSERT_TRUE(server_->focus(frame_));
  }
  // Where the server has the frame (no window manager: its own window).
  Place place() {
    XWindowAttributes a{};
    Window child = 0;
    Place p;
    if (!XGetWindowAttributes(d_, frame_, &a) ||
        !XTranslateCoordinates(d_, frame_, DefaultRootWindow(d_), 0, 0, &p.x, &p.y, &child))
      return {};
    p.width = a.width, p.height = a.height;
    return p;
  }
  // Moves and sizes the frame as a user does through the window manager,
  // and waits until the editor has seen it.
  void move_to(const Place& p) {
    const std::string w = std::to_string(frame_);
    ASSERT_TRUE(server_->xdotool({"windowmove", w, std::to_string(p.x), std::to_string(p.y)}));
    ASSERT_TRUE(server_->xdotool({"windowsize", w, std::to_string(p.width), std::to_string(p.height)}));
    ASSERT_TRUE(eventually([&] { return place() == p; })) << place();
    ASSERT_TRUE(synced());
  }
  void quit() {
    ASSERT_TRUE(server_->focus(frame_));
    ASSERT_TRUE(keys({"ctrl+q"}));
    EXPECT_EQ(exit_status(), 0);
  }
  // The atoms of the frame's _NET_WM_STATE, by name.
  std::vector<std::string> wm_state() {
    std::vector<std::string> out;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom prop = XInternAtom(d_, "_NET_WM_STATE", False);
    if (XGetWindowProperty(d_, frame_, prop, 0, 16, False, XA_ATOM, &type, &format, &n, &after, &data) == Success &&
        data && format == 32) {
      for (unsigned long i = 0; i < n; ++i) {
        char* name = XGetAtomName(d_, reinterpret_cast<Atom*>(data)[i]);
        if (name) out.emplace_back(name), XFree(name);
      }
    }
    if (data) XFree(data);
    std::sort(out.begin(), out.end());
    return out;
  }

  // The frame's WM_STATE (the window manager's), 0 without one.
  long wm_state_word() {
    const Atom prop = XInternAtom(d_, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    long state = 0;
    if (XGetWindowProperty(d_, frame_, prop, 0, 2, False, prop, &type, &format, &n, &after, &data) == Success && data &&
        format == 32 && n >= 1)
      state = reinterpret_cast<long*>(data)[0];
    if (data) XFree(data);
    return state;
  }
  // The top-level window holding the frame: the window manager's frame.
  Window top_level() { return xtest::top_level(d_, frame_); }
  // twm placing windows itself (RandomPlacement); null when it did not
  // take over the screen.
  std::unique_ptr<xtest::ChildProgram> start_twm() {
    const std::string rc = dir_ / "twmrc";
    std::ofstream(rc) << "RandomPlacement\nNoGrabServer\n";
    auto twm = server_->spawn({"/usr/bin/twm", "-f", rc});
    if (!twm || !server_->wait_for_window_manager()) return nullptr;
    return twm;
  }
  // The window manager's close, as twm's f.delete sends it.
  void close_as_the_window_manager() { ASSERT_TRUE(xtest::send_wm_delete(d_, frame_)); }

  std::string restore_dir_;
};

const std::vector<std::string> kMaximised = {"_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT"};

// Moved and sized, then Ctrl+Q: the file holds this screen and the place;
// the next start makes the frame there, and leaving again writes the same.
TEST_F(EditorRestoreX, TheFrameComesBackWhereItWasLeft) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  const Place left{130, 90, 600, 450};
  move_to(left);
  ASSERT_FALSE(HasFatalFailure());
  quit();
  const std::string line = "SCREEN: 1024 768 130 90 600 450 0 0 N\n";
  EXPECT_EQ(slurp(restore_file()), line);
  EXPECT_EQ(entries(restore_dir_), std::vector<std::string>{"zrestore.zvx"}) << "nothing left beside it";

  launch();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(place(), left);
  EXPECT_TRUE(wm_state().empty()) << "a normal frame asks for no state";
  quit();
  EXPECT_EQ(slurp(restore_file()), line) << "the round trip changes nothing";
  EXPECT_EQ(error_text(), "");
}

// A frame the window manager maximised (it says so in _NET_WM_STATE and
// gives the frame the screen) is written 'M' with the place it had before,
// and the next start makes it there and asks the window manager for a
// maximised frame again (which, restored, goes back to that place).
TEST_F(EditorRestoreX, AMaximisedFrameComesBackMaximised) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  const Place normal{130, 90, 600, 450};
  move_to(normal);
  ASSERT_FALSE(HasFatalFailure());
  std::vector<Atom> atoms;
  for (const std::string& name : kMaximised) atoms.push_back(XInternAtom(d_, name.c_str(), False));
  XChangeProperty(d_, frame_, XInternAtom(d_, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
  XSync(d_, False);  // the state is there before the frame moves, as a window manager does it
  move_to({0, 0, 1024, 768});
  ASSERT_FALSE(HasFatalFailure());
  quit();
  const std::string line = "SCREEN: 1024 768 130 90 600 450 0 0 M\n";
  EXPECT_EQ(slurp(restore_file()), line);

  launch();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(wm_state(), kMaximised);
  EXPECT_EQ(place(), normal) << "no window manager here to maximise it";
  quit();
  EXPECT_EQ(slurp(restore_file()), line) << "still maximised, with the same place to go back to";
}

// Under a window manager (twm) that makes an icon of the frame: the file
// says 'I' with the place the window manager's frame had, and the next
// start asks for an icon, which the window manager makes of it.
TEST_F(EditorRestoreX, AnIconUnderAWindowManagerComesBackAnIcon) {
  auto twm = start_twm();
  ASSERT_TRUE(twm) << "twm did not start";
  launch();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(eventually([&] { return top_level() != frame_; })) << "twm never framed the editor";
  ASSERT_TRUE(synced());
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  ASSERT_TRUE(XGetGeometry(d_, top_level(), &root, &x, &y, &width, &height, &border, &depth));
  const Place own = place();
  ASSERT_TRUE(server_->xdotool({"windowminimize", std::to_string(frame_)}));
  ASSERT_TRUE(eventually([&] { return wm_state_word() == IconicState; })) << "twm made no icon of it";
  close_as_the_window_manager();
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(slurp(restore_file()), "SCREEN: 1024 768 " + std::to_string(x) + " " + std::to_string(y) + " " +
                                       std::to_string(own.width) + " " + std::to_string(own.height) + " 0 0 I\n");

  launch({}, {}, false);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(eventually([&] { return wm_state_word() == IconicState; })) << "it starts as an icon";
  ASSERT_TRUE(synced());
  close_as_the_window_manager();
  EXPECT_EQ(exit_status(), 0);
  EXPECT_NE(slurp(restore_file()).find(" I\n"), std::string::npos) << "still an icon";
}

// Under a window manager that places windows itself (twm with
// RandomPlacement), the place the file holds is the user's own: the frame
// comes back there, the window manager's frame at the file's x and y, at
// every start (not a step further each time).
TEST_F(EditorRestoreX, UnderAWindowManagerThatPlacesWindowsTheFrameComesBackWhereItWas) {
  auto twm = start_twm();
  ASSERT_TRUE(twm) << "twm did not start";
  const std::string line = "SCREEN: 1024 768 130 90 600 450 0 0 N\n";
  std::ofstream(restore_file()) << line;
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    launch();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([&] { return top_level() != frame_; })) << "twm never framed the editor";
    ASSERT_TRUE(synced());
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    ASSERT_TRUE(XGetGeometry(d_, top_level(), &root, &x, &y, &width, &height, &border, &depth));
    EXPECT_EQ(x, 130);
    EXPECT_EQ(y, 90);
    EXPECT_EQ(place().width, 600);
    EXPECT_EQ(place().height, 450);
    close_as_the_window_manager();
    EXPECT_EQ(exit_status(), 0);
    EXPECT_EQ(slurp(restore_file()), line) << "left where it came";
  }
}

// The restore file's directory takes no file from this user: the editor
// still leaves with its normal status, says so on standard error, and the
// file that placed the frame this time is as it was.
TEST_F(EditorRestoreX, AFileThatCannotBeWrittenLeavesTheOldOneAndTheExit) {
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is missing";
  const std::string good = "SCREEN: 1024 768 50 40 500 400 0 0 N\n";
  std::ofstream(restore_file()) << good;
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(restore_file().c_str(), 0644), 0);
  program_ = zvxtest::program_for_others(program_, dir_.path());
  ASSERT_FALSE(program_.empty());
  launch({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}, "/");
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(place(), (Place{50, 40, 500, 400})) << "the old file placed the frame";
  move_to({200, 100, 520, 410});
  ASSERT_FALSE(HasFatalFailure());
  quit();
  EXPECT_EQ(slurp(restore_file()), good);
  EXPECT_NE(error_text().find("zrestore.zvx: not written"), std::string::npos) << error_text();
  EXPECT_EQ(entries(restore_dir_), std::vector<std::string>{"zrestore.zvx"}) << "nothing half-made beside it";
}

}  // namespace
