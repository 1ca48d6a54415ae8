// The shipped editor among other owners and requestors of the X selections:
// a selection it takes late (the editor slowed) never takes it from a
// newer owner; each copy takes CLIPBOARD again at its own time and requests
// stamped before that are refused; a paste reads every answer to its end,
// so a large owner (xclip) still serves afterwards; an owner that ends
// before or while answering gives the message line's notice, never a box;
// COMPOUND_TEXT and TEXT owners are pasted; and a flood of UTF8_STRING
// requests costs no more than one of STRING, holds one copy of the text,
// and does not keep SIGTERM from ending the editor.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <X11/Xatom.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/editor_x_fixture.h"
#include "tests/app/selection_requestor.h"
#include "tests/support/sanitized.h"

namespace {

using editor_x::eventually;
using editor_x::slurp;
using namespace std::chrono_literals;

// The test's own requestor, asking with the time it chooses: CLIPBOARD as
// `target`, the bytes (format 8) or the first item (format 32) as text;
// nullopt when refused.
class OwnRequestor : public editor_x::Requestor {
 public:
  using Requestor::Requestor;
  std::optional<std::string> convert(const char* target, Time time) {
    const Atom prop = atom("ZVX_OWN_P");
    XDeleteProperty(display(), window(), prop);
    const auto r = Requestor::convert(atom(target), prop, time);
    if (!r) return std::nullopt;
    if (r->format == 8) return r->bytes;
    if (r->format == 32 && !r->items.empty()) return std::to_string(r->items[0] & 0xFFFFFFFFL);
    return std::string();
  }
};

// An owner of CLIPBOARD of the test's own, on a thread: answers only
// `target`, with `type` and `bytes`, or misbehaves as told.
class OwnOwner {
 public:
  enum class Way { answer, end_unanswered, end_mid_incr };
  // The server gives a new client the ids of one that ended: `skip` windows
  // made first give this owner's window an id no earlier owner's had.
  OwnOwner(const std::string& display, Way way, const char* target, const char* type, std::string bytes, int skip = 0)
      : d_(XOpenDisplay(display.c_str())), way_(way), bytes_(std::move(bytes)) {
    if (!d_) return;
    for (int i = 0; i <= skip; ++i) w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    target_ = XInternAtom(d_, target, False);
    type_ = XInternAtom(d_, type, False);
    XSetSelectionOwner(d_, XInternAtom(d_, "CLIPBOARD", False), w_, CurrentTime);
    XSync(d_, False);
    thread_ = std::thread([this] { serve(); });
  }
  ~OwnOwner() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (d_) XCloseDisplay(d_);
  }
  OwnOwner(const OwnOwner&) = delete;
  OwnOwner& operator=(const OwnOwner&) = delete;
  bool ok() const { return d_ && w_; }
  bool ended() const { return gone_; }

 private:
  void serve() {
    while (!stop_ && !gone_) {
      if (XPending(d_) == 0) {
        std::this_thread::sleep_for(2ms);
        continue;
      }
      XEvent ev;
      XNextEvent(d_, &ev);
      if (ev.type != SelectionRequest) continue;
      const XSelectionRequestEvent& r = ev.xselectionrequest;
      if (way_ == Way::end_unanswered) return end();
      const bool mine = r.target == target_ && r.property != 0;
      if (mine && way_ == Way::end_mid_incr) {
        // The INCR header and the first chunk, then nothing more.
        const long size = static_cast<long>(bytes_.size());
        XChangeProperty(d_, r.requestor, r.property, XInternAtom(d_, "INCR", False), 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        XSelectInput(d_, r.requestor, PropertyChangeMask);
        notify(r, r.property);
        wait_deleted(r.requestor, r.property);
        XChangeProperty(d_, r.requestor, r.property, type_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes_.data()), static_cast<int>(bytes_.size() / 2));
        XFlush(d_);
        return end();
      }
      if (mine)
        XChangeProperty(d_, r.requestor, r.property, type_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes_.data()), static_cast<int>(bytes_.size()));
      notify(r, mine ? r.property : 0);
    }
  }
  void notify(const XSelectionRequestEvent& r, Atom property) {
    XEvent n{};
    n.xselection.type = SelectionNotify;
    n.xselection.requestor = r.requestor;
    n.xselection.selection = r.selection;
    n.xselection.target = r.target;
    n.xselection.property = property;
    n.xselection.time = r.time;
    XSendEvent(d_, r.requestor, False, 0, &n);
    XFlush(d_);
  }
  void wait_deleted(Window w, Atom property) {
    eventually([&] {
      XEvent ev;
      while (XCheckTypedWindowEvent(d_, w, PropertyNotify, &ev))
        if (ev.xproperty.atom == property && ev.xproperty.state == PropertyDelete) return true;
      return false;
    });
  }
  // The client ends: its connection closes, and the selection has no owner.
  void end() {
    XCloseDisplay(d_);
    d_ = nullptr;
    gone_ = true;
  }

  Display* d_ = nullptr;
  Window w_ = 0;
  Way way_;
  Atom target_ = 0, type_ = 0;
  std::string bytes_;
  std::thread thread_;
  std::atomic<bool> stop_{false}, gone_{false};
};

// The editor's CPU time (user and system) in seconds, from /proc.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::vector<std::string> fields;
  std::string f;
  for (size_t i = close + 2; i <= all.size(); ++i) {
    if (i == all.size() || all[i] == ' ') {
      fields.push_back(f);
      f.clear();
    } else {
      f += all[i];
    }
  }
  // Fields from the state on: utime is the 12th, stime the 13th.
  if (fields.size() < 13) return -1;
  return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The editor's resident memory in bytes.
long resident_bytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
  return -1;
}

class ClipboardOwnersX : public editor_x::EditorXFixture {
 protected:
  ClipboardOwnersX() : EditorXFixture("zvx-clipown") {}

  // The ended editor's work from the signal to its end, `before` being its
  // CPU time when the signal was sent, took under a second (three for the
  // sanitized build, several times slower at writing 4 MB). CPU time, not
  // the clock: on a machine busy with other suites the clock also counts
  // the time the editor waited for a core. The clock, sent being when the
  // signal went, only has to show that it did not sleep on the way.
  void expect_ended_within_a_second(double before, std::chrono::steady_clock::time_point sent) {
    ASSERT_GE(before, 0);
    const double took = editor_->cpu_seconds_used() - before;
    EXPECT_LT(took, zvxtest::kSanitized ? 3.0 : 1.0) << took << " s of CPU from SIGTERM to the end";
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 15s);
  }

  void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  // The editor on four megabytes in `path`, every byte one that UTF-8
  // doubles; the text.
  std::string start_on_four_megabytes(const std::string& path) {
    std::string text;
    for (int i = 0; text.size() < (4u << 20); ++i) text += "\xE9t\xE9 \xFC" + std::to_string(i) + "\n";
    put(path, text);
    start({path});
    return text;
  }
  std::string xclip() { return "DISPLAY=" + server_->display_name() + " timeout 20 xclip "; }
  // What xclip reads from a selection; nullopt when it gets nothing.
  std::optional<std::string> read_selection(const std::string& which) {
    const std::string out = dir_ / "xclip.out";
    if (std::system((xclip() + "-o -selection " + which + " > '" + out + "' 2>/dev/null").c_str()) != 0)
      return std::nullopt;
    return slurp(out);
  }
  // xclip takes a selection with `bytes` as `target` and serves it from
  // the background; true once it answers.
  bool offer(const std::string& which, const std::string& bytes, const std::string& target = "UTF8_STRING") {
    const std::string in = dir_ / "xclip.in";
    put(in, bytes);
    const std::string cmd = "DISPLAY=" + server_->display_name() + " timeout 120 xclip -i -selection " + which +
                            " -t " + target + " < '" + in + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0 && eventually([&] { return read_selection(which) == bytes; });
  }
  // A click (or clicks) of `button` on a cell of the file shown from its top.
  bool click_cell(int line, int column, const std::vector<std::string>& how) {
    std::vector<std::string> args{"mousemove",
                                  "--window",
                                  std::to_string(pane_),
                                  std::to_string(editor_x::kTextLeft + column * editor_x::kCellW + 3),
                                  std::to_string((line + editor_x::kFirstLineRow) * editor_x::kLineH + 6),
                                  "click"};
    args.insert(args.end(), how.begin(), how.end());
    return server_->xdotool(args);
  }
};

// The editor is stopped while the user double-clicks a word in it and
// then another program (xclip) takes PRIMARY: when the editor goes on, the
// word's selection is older than xclip's, and xclip keeps PRIMARY. A later
// selection in the editor takes it again.
TEST_F(ClipboardOwnersX, ASlowEditorNeverTakesASelectionFromANewerOwner) {
  const std::string path = dir_ / "words.txt";
  put(path, "alpha bravo charlie\n");
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  const pid_t pid = editor_->pid();
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  const bool clicked = click_cell(0, 8, {"--repeat", "2", "--delay", "60", "1"});
  const bool offered = offer("primary", "PASTE");
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  ASSERT_TRUE(clicked && offered);
  ASSERT_TRUE(synced());
  EXPECT_EQ(read_selection("primary"), "PASTE") << "the editor took PRIMARY from its newer owner";
  // The word is still selected in the editor; a new selection is newer.
  ASSERT_TRUE(keys({"Home", "shift+End"}));
  ASSERT_TRUE(synced());
  EXPECT_EQ(read_selection("primary"), "alpha bravo charlie");
}

// Each Ctrl+C takes CLIPBOARD again with the time of its key: TIMESTAMP
// follows the second copy. A request stamped before that copy asks for
// what was held then and is refused; one stamped after it, or with
// CurrentTime, gets the second copy.
TEST_F(ClipboardOwnersX, EachCopyTakesTheClipboardAgainAndOlderRequestsAreRefused) {
  const std::string path = dir_ / "two.txt";
  put(path, "first\nsecond\n");
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  OwnRequestor r(server_->display_name());
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(keys({"Home", "shift+End", "ctrl+c"}));
  ASSERT_TRUE(synced());
  ASSERT_EQ(r.convert("STRING", CurrentTime), "first");
  const Time before = r.now();
  ASSERT_TRUE(keys({"Down", "Home", "shift+End", "ctrl+c"}));
  ASSERT_TRUE(synced());
  const Time after = r.now();
  const auto stamp = r.convert("TIMESTAMP", CurrentTime);
  ASSERT_TRUE(stamp);
  const Time taken = std::stoul(*stamp);
  EXPECT_TRUE(before <= taken && taken <= after)
      << "TIMESTAMP " << taken << ", the copy between " << before << " and " << after;
  EXPECT_EQ(r.convert("STRING", before - 1), std::nullopt) << "a request stamped before the copy was answered";
  EXPECT_EQ(r.convert("STRING", after), "second");
  EXPECT_EQ(r.convert("STRING", CurrentTime), "second");
}

// Pastes of more than a megabyte from xclip, which answers every target
// with its text by INCR: each answer is read to its end, so xclip still
// serves after each paste.
TEST_F(ClipboardOwnersX, ALargePasteLeavesTheOwnerServing) {
  std::string big;
  for (int i = 0; big.size() < (3u << 19); ++i) big += "line " + std::to_string(i) + "\n";
  big.pop_back();
  const std::string path = dir_ / "paste.txt";
  put(path, "");
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(offer("clipboard", big));
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("paste " + std::to_string(round));
    ASSERT_TRUE(keys({"ctrl+a", "Delete", "ctrl+v", "ctrl+s"}));
    ASSERT_TRUE(synced());
    EXPECT_TRUE(slurp(path) == big + "\n") << "the file holds " << slurp(path).size() << " bytes";
    const auto again = read_selection("clipboard");
    EXPECT_TRUE(again && *again == big) << "xclip serves nobody after the paste";
  }
}

// Owners that end before their answer is complete, or without answering:
// Ctrl+V pastes nothing and says so on the message line; no box comes up.
TEST_F(ClipboardOwnersX, AnOwnerThatEndsGivesTheNoticeNotABox) {
  const std::string path = dir_ / "kept.txt";
  put(path, "kept\n");
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    const char* what;
    OwnOwner::Way way;
  } cases[] = {
      {"an owner that ends without answering", OwnOwner::Way::end_unanswered},
      {"an owner that ends in the middle of its answer", OwnOwner::Way::end_mid_incr},
  };
  int skip = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OwnOwner owner(server_->display_name(), c.way, "UTF8_STRING", "UTF8_STRING", std::string(600000, 'x'), skip++);
    ASSERT_TRUE(owner.ok());
    ASSERT_TRUE(keys({"ctrl+Home", "Down", "ctrl+v"}));
    ASSERT_TRUE(synced());
    EXPECT_TRUE(owner.ended());
    EXPECT_EQ(shown_box(), 0u) << "a box came up";
    EXPECT_GT(message_ink(), 0) << "nothing on the message line";
    ASSERT_TRUE(keys({"ctrl+s"}));
    ASSERT_TRUE(synced());
    if (Window box = shown_box()) {
      ASSERT_TRUE(server_->focus(box));
      ASSERT_TRUE(keys({"Return"}));
      ASSERT_TRUE(server_->focus(frame_));
      ASSERT_TRUE(synced());
    }
    EXPECT_EQ(slurp(path), "kept\n");
  }
}

// Owners that offer only COMPOUND_TEXT (xclip) or only TEXT (an owner of
// the test's own that answers it as COMPOUND_TEXT): their text is pasted in
// Latin-1, a character Latin-1 lacks as '?'.
TEST_F(ClipboardOwnersX, CompoundTextAndTextArePasted) {
  const std::string ct = "gr\xFCn \x1b-A\xE9t\xE9 \x1b-F\xE1!";
  const std::string latin1 = "gr\xFCn \xE9t\xE9 ?!";
  const std::string path = dir_ / "ct.txt";
  put(path, "");
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  {
    SCOPED_TRACE("xclip with COMPOUND_TEXT");
    ASSERT_TRUE(offer("clipboard", ct, "COMPOUND_TEXT"));
    ASSERT_TRUE(keys({"ctrl+a", "Delete", "ctrl+v", "ctrl+s"}));
    ASSERT_TRUE(synced());
    EXPECT_EQ(slurp(path), latin1 + "\n");
  }
  {
    SCOPED_TRACE("an owner of TEXT alone");
    OwnOwner owner(server_->display_name(), OwnOwner::Way::answer, "TEXT", "COMPOUND_TEXT", ct);
    ASSERT_TRUE(owner.ok());
    ASSERT_TRUE(keys({"ctrl+a", "Delete", "ctrl+v", "ctrl+s"}));
    ASSERT_TRUE(synced());
    EXPECT_EQ(slurp(path), latin1 + "\n");
  }
}

// Four megabytes copied with Ctrl+C, every byte one that UTF-8 doubles. Two
// thousand UTF8_STRING requests cost no more CPU than a thousand STRING
// requests; thirty-two transfers left open hold one converted copy, not
// one each; and SIGTERM ends the editor within a second of ten thousand
// more.
TEST_F(ClipboardOwnersX, AFloodOfUtf8RequestsCostsNoMoreThanOneOfString) {
  const std::string path = dir_ / "big.txt";
  const std::string text = start_on_four_megabytes(path);
  ASSERT_FALSE(HasFatalFailure());
  const pid_t pid = editor_->pid();
  ASSERT_TRUE(keys({"ctrl+a", "ctrl+c"}));
  ASSERT_TRUE(synced());
  OwnRequestor flood(server_->display_name());
  ASSERT_TRUE(flood.ok());
  auto cost_of = [&](const char* target) {
    const double was = cpu_seconds(pid);
    flood.ask_without_reading(target, 1000);
    EXPECT_TRUE(synced());
    return cpu_seconds(pid) - was;
  };
  const double string_cost = cost_of("STRING");
  const double utf8_cost = cost_of("UTF8_STRING");
  EXPECT_LT(utf8_cost, 2 * string_cost + 0.5) << "STRING " << string_cost << " s, UTF8_STRING " << utf8_cost << " s";

  const long was = resident_bytes(pid);
  std::vector<std::unique_ptr<OwnRequestor>> holders;
  for (int i = 0; i < 8; ++i) {
    holders.push_back(std::make_unique<OwnRequestor>(server_->display_name()));
    ASSERT_TRUE(holders.back()->ok());
    holders.back()->ask_without_reading("UTF8_STRING", 4);
  }
  ASSERT_TRUE(synced());
  const long grown = resident_bytes(pid) - was;
  EXPECT_LT(grown, static_cast<long>(3 * text.size())) << "32 open transfers grew the editor by " << grown << " bytes";

  // Ten thousand more requests, and SIGTERM while they are still being
  // taken in.
  OwnRequestor last(server_->display_name());
  ASSERT_TRUE(last.ok());
  for (int i = 0; i < 200; ++i) last.ask_without_reading("UTF8_STRING", 50);
  XSync(last.display(), False);
  const double before = cpu_seconds(pid);
  const auto sent = std::chrono::steady_clock::now();
  EXPECT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(editor_->wait_exit(60s)) << "SIGTERM did not end the editor during the flood";
  expect_ended_within_a_second(before, sent);
}

// SIGTERM while a flood of UTF8_STRING requests goes on (a client that
// keeps asking until the editor has gone): the editor writes its recovery
// copy, puts the keymap back and ends within a second, however many
// requests wait in its queue by then.
TEST_F(ClipboardOwnersX, SigtermEndsTheEditorWithinASecondWhileAFloodGoesOn) {
  const std::string path = dir_ / "big.txt";
  const std::string text = start_on_four_megabytes(path);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(keys({"Z", "ctrl+a", "ctrl+c"}));
  ASSERT_TRUE(synced());
  {
    // The text's one conversion, done before the flood.
    OwnRequestor first(server_->display_name());
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(first.convert("UTF8_STRING", CurrentTime));
  }
  std::atomic<bool> stop = false;
  std::atomic<long> asked = 0;
  std::thread flood([&] {
    OwnRequestor requestor(server_->display_name());
    if (!requestor.ok()) return;
    while (!stop) {
      requestor.ask_without_reading("UTF8_STRING", 50);
      asked += 50;
    }
  });
  struct EndFlood {
    std::atomic<bool>& stop;
    std::thread& flood;
    ~EndFlood() {
      stop = true;
      flood.join();
    }
  } end_flood{stop, flood};
  const pid_t pid = editor_->pid();
  ASSERT_TRUE(eventually([&] { return asked >= 20000; }, 60s)) << "the flood did not start";
  // An editor that falls behind the flood (here: stopped a while, as a
  // busy one on a slow machine is) has two million requests waiting when
  // SIGTERM comes, and the flood goes on.
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  const long asked_before = asked;
  EXPECT_TRUE(eventually([&] { return asked >= asked_before + 2000000; }, 60s));
  const double before = cpu_seconds(pid);
  const auto sent = std::chrono::steady_clock::now();
  EXPECT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  const auto status = editor_->wait_exit(60s);
  ASSERT_TRUE(status) << "SIGTERM did not end the editor";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
  expect_ended_within_a_second(before, sent);
  EXPECT_EQ(slurp(path + ".recovered"), "Z" + text);
  XSync(d_, False);
  int per = 0;
  KeySym* row = XGetKeyboardMapping(d_, 149, 1, &per);
  EXPECT_TRUE(row && row[0] == NoSymbol) << "the keymap was not put back";
  if (row) XFree(row);
}

}  // namespace
