// What other X clients and files the editor merely finds can cost or
// change: a client that floods the peer list's TC_DATABUFFER costs the
// editor little and does not keep it from answering; an X resource file in
// HOME that another user owns is not read.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"
#include "tests/file_text.h"

#include "winsys/xlib.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using editor_x::eventually;
using namespace std::string_literals;

class OtherClientsX : public editor_x::EditorXFixture {
 protected:
  OtherClientsX() : EditorXFixture("zvx-other-clients") {}

  // The CPU time the editor has used, in seconds.
  double cpu_seconds() {
    std::ifstream in("/proc/" + std::to_string(editor_->pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));  // after the name, which may hold blanks
    std::string f;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
      if (i == 14) utime = std::stoull(f);
      if (i == 15) stime = std::stoull(f);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
};

// The window list the editor writes into `property` of w once asked, or
// nullopt when no answer comes within `limit`; w selects property changes.
std::optional<std::vector<long>> answer(Display* d, Window w, Atom property, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    while (XPending(d) > 0) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type != PropertyNotify || ev.xproperty.window != w || ev.xproperty.atom != property ||
          ev.xproperty.state != PropertyNewValue)
        continue;
      Atom type = 0;
      int format = 0;
      unsigned long n = 0, after = 0;
      unsigned char* data = nullptr;
      std::vector<long> items;
      if (XGetWindowProperty(d, w, property, 0, 2048, False, XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
          data && format == 32)
        items.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + n);
      if (data) XFree(data);
      return items;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left <= 0ms) return std::nullopt;
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(std::min<long>(left.count(), 100)));
  }
}

// A client sets the frame's TC_DATABUFFER 400 times with 1,023 new ids
// each, then asks for the peer list: the answer comes at once and holds
// only editor frames (the editor's own and a real peer's among the ids),
// and the flood costs the editor little CPU time.
TEST_F(OtherClientsX, AFloodOfPeerDataCostsLittleAndTheListIsStillAnswered) {
  start({});
  if (HasFatalFailure()) return;
  const Atom tc_selection = XInternAtom(d_, "TC_SELECTION", False);
  const Atom databuffer = XInternAtom(d_, "TC_DATABUFFER", False);
  const Atom tc_command = XInternAtom(d_, "TC_COMMAND", False);
  const Atom reply = XInternAtom(d_, "ZVX_PEER_ANSWER", False);
  const Window editor = XGetSelectionOwner(d_, tc_selection);
  ASSERT_NE(editor, 0u);
  // Another editor's frame, and a window of ours to hear the answer on.
  const Window peer = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 10, 10, 0, 0, 0);
  XClassHint hint{const_cast<char*>("Zorvex"), const_cast<char*>("Halvorn")};
  XSetClassHint(d_, peer, &hint);
  const Window listener = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 10, 10, 0, 0, 0);
  XSelectInput(d_, listener, PropertyChangeMask);
  XSync(d_, False);
  const double before = cpu_seconds();

  const auto ask = [&] {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = editor;
    ev.xclient.message_type = tc_command;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 0x2301;  // the list request
    ev.xclient.data.l[1] = static_cast<long>(listener);
    ev.xclient.data.l[2] = static_cast<long>(reply);
    XSendEvent(d_, editor, False, 0, &ev);
    XSync(d_, False);
    return answer(d_, listener, reply, 5s);
  };
  std::vector<long> items(1024);
  items[0] = 1023;
  for (int round = 0; round < 400; ++round) {
    for (long i = 1; i < 1024; ++i) items[static_cast<size_t>(i)] = 0x5000000 + round * 1024 + i;
    if (round == 0) items[1] = static_cast<long>(peer);
    XChangeProperty(d_, editor, databuffer, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()), 1024);
    // Each change is read before the next: a peer sending as fast as the
    // editor takes them.
    ASSERT_TRUE(server_->sync(frame_, 5s)) << "change " << round << " kept the editor busy";
    if (round % 100 == 99) {
      ASSERT_TRUE(ask()) << "no answer to the list request during the flood";
    }
  }
  EXPECT_LT(cpu_seconds() - before, 2.0) << "the flood cost the editor this much CPU time";
  const std::optional<std::vector<long>> list = ask();
  ASSERT_TRUE(list) << "no answer to the list request after the flood";
  EXPECT_EQ(*list, (std::vector<long>{2, static_cast<long>(editor), static_cast<long>(peer)}))
      << "the list holds the editors' frames only";
  ASSERT_TRUE(server_->focus(frame_));
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0) << "the editor still takes keys";
}

// With ZORVEXUSEXRESOURCE set, the resource file in HOME is read when it is
// the user's own, and not when another user owns it (one line says why).
TEST_F(OtherClientsX, TheResourceFileInHomeIsReadOnlyWhenTrusted) {
  const std::string file = dir_.path() + "/Halvorn";
  const std::string err = dir_.path() + "/stderr";
  struct Case {
    const char* owner;
    uid_t uid;
    bool read;
  };
  for (const Case& c : {Case{"root", 0, true}, Case{"nobody", 65534, false}}) {
    SCOPED_TRACE(c.owner);
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
    editor_.reset();
    std::ofstream(file) << "Zorvex.scrollBarWidth: 37\n";
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(::lchown(file.c_str(), c.uid, c.uid), 0);
    xtest::SpawnOptions o;
    o.env = {"HOME=" + dir_.path(), "ZORVEXUSEXRESOURCE=yes"};
    o.write_files = {{2, err}};
    editor_ = server_->spawn_with({program_}, o);
    ASSERT_TRUE(editor_);
    frame_ = server_->wait_for_class("Halvorn");
    ASSERT_NE(frame_, 0u);
    ASSERT_TRUE(eventually([&] { return (pane_ = find_pane()) != 0 && leaves().size() > 1; }));
    ASSERT_TRUE(synced());
    // The scroll bar across the editor window's foot is as thick as the
    // resource says.
    bool thick = false;
    for (const editor_x::Box& b : leaves()) thick |= b.height == 37 && b.width > 100;
    EXPECT_EQ(thick, c.read);
    const std::string said = slurp(err);
    EXPECT_EQ(said.find(file + " is not used ("s) != std::string::npos, !c.read) << said;
    ASSERT_TRUE(server_->focus(frame_));
    ASSERT_TRUE(keys({"ctrl+q"}));
    EXPECT_EQ(exit_status(), 0);
  }
}

}  // namespace
