// The application object's hidden window in the shipped program: another
// client asks for a command by setting that window's title.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"
#include "tests/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::slurp;
using probe::start;

// The top-level window whose WM_CLASS class is `cls` (0 when none).
Window window_of_class(Display* d, const std::string& cls) {
  Window root = 0, parent = 0, found = 0;
  Window* kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XClassHint hint{};
    if (!XGetClassHint(d, kids[i], &hint)) continue;
    if (hint.res_class && cls == hint.res_class) found = kids[i];
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
  }
  if (kids) XFree(kids);
  return found;
}

bool set_title(Display* d, Window w, const std::string& text) {
  XStoreName(d, w, text.c_str());
  XSync(d, False);
  return true;
}

// What another client sees of the editor's state: F12 notes the current
// line's text, whether the buffer is modified, the line and, last, the
// count of checks so far. F9 asks a question (Yes, No, Cancel) and notes
// the answer. F11 ends the editor.
const std::string kRemoteProbe = R"(
global checks = "0"

proc probe-check()
  var text
  incr $checks
  get_line $text
  push_const "text"
  push_var $text
  call_link 2, note
  push_const "modified"
  property_get_current "modified"
  call_link 2, note
  push_const "line"
  property_get_current "line"
  call_link 2, note
  push_const "n"
  push_var $checks
  call_link 2, note
  return
end

)" + probe::quit_on("F11") + R"(
command probe-req()
  push_const "req"
  push_const "1"
  call_link 2, note
  return
end

proc probe-ask()
  push_const "Keep the changes?"
  push_const "Probe question"
  push_const "3"
  message_box 3
  push_const "answer"
  push_var $rc
  call_link 2, note
  return
end

bind "default-keys" F12 probe-check
bind "default-keys" F9 probe-ask

)" + probe::ready_probe();

constexpr const char* kNineLines = "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nl9\n";
const std::string kRefusedLine = "zorvex: a command from another client was refused: ";

// Presses F12 until the check's count reaches `n`; its notes then hold.
bool check_state(probe::Probe& p, Window frame, int n) {
  for (int tries = 0; tries < 20; ++tries) {
    if (!p.keys(frame, {"F12"})) return false;
    if (xtest::eventually([&] { return std::stoi(p.note("n").value_or("0")) >= n; }, 2s)) return true;
  }
  return false;
}

// Any client on the display can set the title of the window of class
// "Zorvex" (the server name): the title goes back to the server name and
// runs only when it names one of the few commands another client may give
// (here go-to-line). Everything else is refused with a line on standard
// error and runs nothing: a program's name, a shell line, a blank (which
// would start a terminal), a number, a macro command that starts a program
// (process-buffer), opens, prints or writes a file, copies the text for
// other clients, or ends the editor, and any other macro command.
TEST(ProbeAppWindow, AnotherClientsTitleRunsOnlyTheCommandsAnotherClientMayGive) {
  zvxtest::TempDir own("zvx-title");
  const std::string mark = own.path(), term = own / "term.sh";
  std::ofstream(term) << "#!/bin/sh\ntouch '" << mark << "/terminal'\n";
  ASSERT_EQ(::chmod(term.c_str(), 0755), 0);
  auto p = start({.source = kRemoteProbe,
                  .files = {{"a.txt", kNineLines}, {"secret.txt", "secret\n"}, {"victim.txt", "victim\n"}},
                  .args = {"a.txt"},
                  .env = {"ZORVEXXTERM=" + term}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("ready"), "1") << p->notes();
  Display* d = p->display();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  Window app = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (app = window_of_class(d, "Zorvex")) != 0; }, 10s));
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(d, app, &a));
  EXPECT_EQ(a.map_state, IsUnmapped) << "the application window is never shown";
  EXPECT_NE(app, frame) << "it is not the frame";
  EXPECT_EQ(p->property(app, "WM_NAME"), "Zorvex");

  const std::string victim = p->path("victim.txt");
  const std::vector<std::string> refused = {
      "touch " + mark + "/program",
      "/bin/sh -c 'touch " + mark + "/shell'",
      "sh -c \"touch " + mark + "/shell2\"",
      "touch " + mark + "/redirect > " + mark + "/redirected",
      " ",
      "\t",
      "7",
      term,
      "process-buffer touch " + mark + "/pwn",
      "process_buffer sh -c 'id > " + mark + "/pwn2'",
      "open-file " + p->path("secret.txt"),
      "select-all",
      "copy-selection",
      "print-to-file " + victim,
      "save-as " + victim,
      "probe-req",
      "quit",
  };
  for (const std::string& t : refused) {
    SCOPED_TRACE(t);
    ASSERT_TRUE(set_title(d, app, t));
    EXPECT_TRUE(xtest::eventually([&] { return p->property(app, "WM_NAME") == "Zorvex"; }, 5s))
        << "the editor took the title";
  }
  // Posted in order: once this one has run, the ones before it have.
  ASSERT_TRUE(set_title(d, app, "go-to-line 5"));
  EXPECT_TRUE(xtest::eventually([&] { return p->property(app, "WM_NAME") == "Zorvex"; }, 5s))
      << "the title goes back to the server name: " << p->property(app, "WM_NAME").value_or("(none)");
  for (int n = 1; p->note("line") != "5"; ++n) ASSERT_TRUE(check_state(*p, frame, n)) << p->notes();
  EXPECT_EQ(p->note("text"), "l5");
  EXPECT_EQ(p->note("modified"), "0");
  EXPECT_FALSE(p->note("req")) << "a macro command off the list ran";
  for (const char* m : {"program", "shell", "shell2", "redirect", "redirected", "terminal", "pwn", "pwn2"})
    EXPECT_NE(::access((mark + "/" + m).c_str(), F_OK), 0) << m << " ran";
  EXPECT_EQ(slurp(victim), "victim\n");
  EXPECT_EQ(XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False)), 0u) << "the text went to the clipboard";

  ASSERT_TRUE(p->keys(frame, {"F11"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(slurp(p->path("a.txt")), kNineLines);
  for (const std::string& t : refused) {
    std::string shown;
    for (char c : t.substr(0, 60)) shown += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    if (t.size() > 60) shown += "...";
    EXPECT_NE(r.err.find(kRefusedLine + shown + "\n"), std::string::npos) << "no refusal of " << t << ": " << r.err;
  }
  EXPECT_EQ(r.err.find(kRefusedLine + "go-to-line"), std::string::npos) << r.err;
}

// Another client's peer messages and made-up input: menu commands sent as
// TC_COMMAND for every item of the frame's menu bar (New, Save, Exit,
// Print...) run only the items whose command another client may give, and
// each of the others is refused with a line on standard error; key and
// button events made with XSendEvent (a typed letter, Ctrl+S, a click on
// the first line) are ignored, as a terminal ignores them; a message box
// takes such a menu command as its Escape. Real input (XTest's) still works.
TEST(ProbeAppWindow, PeerMenuCommandsAndSyntheticInputRunNothingElse) {
  auto p = start({.source = kRemoteProbe, .files = {{"a.txt", kNineLines}}, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("ready"), "1") << p->notes();
  Display* d = p->display();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"Down", "Down", "Down"}));
  ASSERT_TRUE(check_state(*p, frame, 1)) << p->notes();
  ASSERT_EQ(p->note("line"), "4");

  const Window client = largest_any_child(d, largest_any_child(d, frame));
  ASSERT_NE(client, 0u);
  // A window closed by what came before is no failure of the sender.
  const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const Atom command = XInternAtom(d, "TC_COMMAND", False);

  // Made-up input to every window of the frame: "Z", Ctrl+S, a click at
  // the top left.
  std::vector<Window> targets = p->shown_descendants(frame);
  targets.push_back(frame);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  if (focus > 1) targets.push_back(focus);
  for (const Window w : targets) {
    for (const auto& [keysym, state] : {std::pair{XK_Z, 0u}, std::pair{XK_s, unsigned{ControlMask}}}) {
      XEvent ev{};
      ev.xkey.type = KeyPress;
      ev.xkey.window = w;
      ev.xkey.root = DefaultRootWindow(d);
      ev.xkey.same_screen = True;
      ev.xkey.time = CurrentTime;
      ev.xkey.state = state;
      ev.xkey.keycode = XKeysymToKeycode(d, keysym);
      XSendEvent(d, w, True, KeyPressMask, &ev);
      ev.xkey.type = KeyRelease;
      XSendEvent(d, w, True, KeyReleaseMask, &ev);
    }
    XEvent ev{};
    ev.xbutton.type = ButtonPress;
    ev.xbutton.window = w;
    ev.xbutton.root = DefaultRootWindow(d);
    ev.xbutton.same_screen = True;
    ev.xbutton.button = Button1;
    ev.xbutton.x = 4;
    ev.xbutton.y = 4;
    XSendEvent(d, w, True, ButtonPressMask, &ev);
    ev.xbutton.type = ButtonRelease;
    ev.xbutton.state = Button1Mask;
    XSendEvent(d, w, True, ButtonReleaseMask, &ev);
  }
  XSync(d, False);

  // What came before the real key is handled before it.
  ASSERT_TRUE(check_state(*p, frame, 2)) << "the editor did not answer: " << p->notes();
  EXPECT_EQ(p->note("line"), "4");
  EXPECT_EQ(p->note("text"), "l4");
  EXPECT_EQ(p->note("modified"), "0");
  EXPECT_EQ(slurp(p->path("a.txt")), kNineLines);
  // Real keys still type.
  ASSERT_TRUE(p->keys(frame, {"Home", "x"}));
  ASSERT_TRUE(check_state(*p, frame, 3)) << p->notes();
  EXPECT_EQ(p->note("text"), "xl4");

  ASSERT_TRUE(p->keys(frame, {"ctrl+z"}));
  ASSERT_TRUE(check_state(*p, frame, 4)) << p->notes();
  ASSERT_EQ(p->note("text"), "l4");

  // Every item of the menu bar, as another client's menu command.
  for (long id = 1; id <= 80; ++id) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = client;
    ev.xclient.message_type = command;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 16;  // a menu command
    ev.xclient.data.l[1] = id;
    ev.xclient.data.l[2] = 0x10001;
    XSendEvent(d, client, False, 0, &ev);
  }
  XSync(d, False);
  XSetErrorHandler(previous);
  ASSERT_TRUE(check_state(*p, frame, 5)) << "the editor did not answer: " << p->notes();
  EXPECT_EQ(p->note("text"), "l4");
  EXPECT_EQ(p->note("modified"), "0");

  // A question's buttons are the user's: another client's menu command
  // (here Yes, then No) is taken as the box's Escape.
  ASSERT_TRUE(p->keys(frame, {"F9"}));
  const Window box = p->wait_window("Probe question", 10s);
  ASSERT_NE(box, 0u) << p->notes();
  for (long id : {6L, 7L}) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = box;
    ev.xclient.message_type = command;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 16;
    ev.xclient.data.l[1] = id;
    XSendEvent(d, box, False, 0, &ev);
  }
  XSync(d, False);
  EXPECT_EQ(p->wait_note("answer"), "2") << "Cancel";
  ASSERT_TRUE(p->keys(frame, {"F11"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(slurp(p->path("a.txt")), kNineLines);
  for (const char* item : {"new-file", "save-file", "quit", "print-buffer", "select-all", "close-window"})
    EXPECT_NE(r.err.find(kRefusedLine + item), std::string::npos) << item << ": " << r.err;
  EXPECT_EQ(r.err.find(kRefusedLine + "tile-windows"), std::string::npos) << r.err;
}

// A restore file that left the frame iconic: before its first map the
// frame asks the window manager to start it as an icon at the saved place
// (this server has no window manager, so it is still shown and the start-up
// runs). A normal state asks for nothing of the kind.
TEST(ProbeAppWindow, AnIconicRestoreStartsTheFrameAsAnIcon) {
  struct Case {
    const char* state;
    bool iconic;
  };
  for (const Case& c : {Case{"I", true}, Case{"N", false}}) {
    SCOPED_TRACE(c.state);
    auto p = start(
        {.source = R"(
)" + probe::ready_probe() +
                   "\n" + probe::quit_on("F12"),
         .files = {{".zorvex/zrestore.zvx", std::string("SCREEN: 1024 768 50 40 500 400 30 20 ") + c.state + "\n"}}});
    ASSERT_TRUE(p);
    ASSERT_EQ(p->wait_note("ready"), "1") << p->notes();
    const Window frame = p->frame();
    ASSERT_NE(frame, 0u);
    XWMHints* hints = XGetWMHints(p->display(), frame);
    ASSERT_NE(hints, nullptr);
    const bool iconic = (hints->flags & StateHint) && hints->initial_state == IconicState;
    EXPECT_EQ(iconic, c.iconic);
    if (c.iconic) {
      EXPECT_TRUE(hints->flags & IconPositionHint);
      EXPECT_EQ(hints->icon_x, 30);
      EXPECT_EQ(hints->icon_y, 20);
    }
    XFree(hints);
    probe::end_with_key(*p, frame);
  }
}

// The editor as a whole losing the focus to another client runs
// "-on-activate-app" with "0"; getting it back runs it with "1" (posted,
// once the editor is idle). Each state reaches the procedure once per change.
// A call notes its count before its state, so a state seen is a call whose
// notes are all written.
TEST(ProbeAppWindow, FocusInAndOutOfTheEditorRaiseTheActivationEvent) {
  auto p = start({.source = R"(
proc -on-activate-app(state)
  push_const "count"
  push_const "n"
  call_link 2, note
  push_const "act"
  push_var $state
  call_link 2, note
  return
end

)" + probe::quit_on("F12") + "\n" +
                            probe::ready_probe()});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("ready"), "1") << p->notes();
  Display* d = p->display();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  XSetInputFocus(d, frame, RevertToNone, CurrentTime);
  XSync(d, False);
  // Another client's window takes the focus.
  const Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);
  XMapRaised(d, other);
  XSync(d, False);
  ASSERT_TRUE(xtest::eventually(
      [&] {
        XWindowAttributes a{};
        return XGetWindowAttributes(d, other, &a) && a.map_state == IsViewable;
      },
      5s));
  XSetInputFocus(d, other, RevertToNone, CurrentTime);
  XSync(d, False);
  ASSERT_TRUE(xtest::eventually([&] { return p->note("act") == "0"; }, 10s)) << p->notes();
  const size_t after_out = p->notes().size();

  XSetInputFocus(d, frame, RevertToNone, CurrentTime);
  XSync(d, False);
  ASSERT_TRUE(xtest::eventually([&] { return p->note("act") == "1"; }, 10s)) << p->notes();
  // One call for the change back, not a stream of them.
  const std::string since = p->notes().substr(after_out);
  size_t calls = 0;
  for (size_t at = since.find("count"); at != std::string::npos; at = since.find("count", at + 1)) ++calls;
  EXPECT_EQ(calls, 1u) << since;

  XDestroyWindow(d, other);
  XSync(d, False);
  probe::end_with_key(*p, frame);
}

// The frame's pixels as the screen shows them (children included).
std::vector<unsigned long> frame_pixels(Display* d, Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a)) return {};
  const xtest::Image image = xtest::read_window(d, w, &a);
  if (!image) return {};
  std::vector<unsigned long> out;
  out.reserve(static_cast<size_t>(a.width) * static_cast<size_t>(a.height));
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) out.push_back(XGetPixel(image.get(), x, y));
  return out;
}

size_t pixels_changed(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
  if (a.size() != b.size()) return SIZE_MAX;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// A lexer file loaded while an editor window shows a C file draws that
// window again in the new lexer's colours, though nothing in its text
// changed: here every line now starts a line comment.
TEST(ProbeAppWindow, LoadingALexerFileRedrawsTheEditorWindowsInItsColours) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "zz plain words that are identifiers in the C lexer until now\n";
  auto p = start({.source = R"(
proc probe-load()
  push_const "comments.zlx"
  load_lexer_file
  push_const "loaded"
  push_var $rc
  call_link 2, note
  return
end

)" + probe::quit_on("F12") + "\n" +
                            probe::ready_probe() + R"(
bind "default-keys" F11 probe-load
)",
                  .files = {{"b.c", text},
                            {"comments.zlx", "[C]\nIDCHARS=a-zA-Z_ a-zA-Z0-9_\nCASE-SENSITIVE=Y\nLINECOMMENT=zz\n"}},
                  .args = {"b.c"}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("ready"), "1") << p->notes();
  Display* d = p->display();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  // The screen once it stands still.
  std::vector<unsigned long> before = frame_pixels(d, frame);
  ASSERT_TRUE(xtest::eventually(
      [&] {
        std::vector<unsigned long> now = frame_pixels(d, frame);
        const bool still = !now.empty() && pixels_changed(before, now) < 200;
        before = std::move(now);
        return still;
      },
      10s));
  ASSERT_TRUE(p->keys(frame, {"F11"}));
  ASSERT_EQ(p->wait_note("loaded"), "0") << p->notes();
  // Every glyph of the thirty lines changes colour; the cursor and the
  // message line alone cannot come near that.
  size_t changed = 0;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        changed = pixels_changed(before, frame_pixels(d, frame));
        return changed != SIZE_MAX && changed > 5000;
      },
      5s))
      << "pixels changed: " << changed;
  probe::end_with_key(*p, frame);
}

// The window w says it belongs to (WM_TRANSIENT_FOR); 0 when none.
Window transient_for(Display* d, Window w) {
  Window owner = 0;
  return XGetTransientForHint(d, w, &owner) ? owner : 0;
}

// A form made owned by another form lives in a window owned by that form's
// window. A change of its border style gives it new windows, its button's
// with them: still owned by the same window, and the object current before
// (the editor window the key went to) is current again afterwards.
TEST(ProbeAppWindow, AnOwnedFormsNewWindowsStayOwnedAndTheCurrentObjectStays) {
  auto p = probe::start_ready({.source = R"(
global owned = "0"
global owner = "0"

)" + probe::make_proc() + R"(
proc probe-border()
  push_const "before"
  current_window_id
  call_link 2, note
  push_var $owned
  push_const "1"
  property_set_handle "border-style", 0
  push_const "after"
  current_window_id
  call_link 2, note
  return
end

proc probe-owner-border()
  push_var $owner
  push_const "1"
  property_set_handle "border-style", 0
  push_const "owner-done"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::quit_on("F12") + R"(
private probe()
)" + probe::make_form({.caption = "Owner form", .var = "owner", .flags = "128", .pixels = false}) +
                                         probe::make_control({.type = "2",
                                                              .parent = "$owner",
                                                              .caption = "Owned form",
                                                              .box = "2500 2500 4000 3000",
                                                              .flags = "128",
                                                              .var = "owned"}) +
                                         R"(  push_var $owned
  push_const "2"
  property_set_handle "border-style", 0
)" + probe::make_control({.type = "5", .parent = "$owned", .caption = "Press", .box = "10 10 1200 500"}) +
                                         R"(  push_const "ready"
  push_var $owned
  call_link 2, note
  return
end

bind "default-keys" F9 probe-owner-border
bind "default-keys" F11 probe-border
)",
                               .files = {{"a.txt", "x\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  Display* d = p->display();
  const Window frame = p->frame();
  const Window owner = p->wait_window("Owner form");
  const Window before = p->wait_window("Owned form");
  ASSERT_NE(owner, 0u);
  ASSERT_NE(before, 0u);
  EXPECT_EQ(transient_for(d, before), owner);

  ASSERT_TRUE(p->keys(frame, {"F11"}));
  ASSERT_TRUE(p->wait_note("after")) << p->notes();
  Window after = 0;
  ASSERT_TRUE(xtest::eventually(
      [&] {
        after = p->wait_window("Owned form", 200ms);
        return after != 0 && after != before;
      },
      10s))
      << "the form has new windows";
  EXPECT_EQ(transient_for(d, after), owner);
  EXPECT_FALSE(p->shown_descendants(after).empty()) << "its button has a window again";
  EXPECT_EQ(p->note("after"), p->note("before")) << p->notes();
  EXPECT_NE(p->note("before"), p->note("ready")) << "the editor window, not the form, was current";

  // New windows for the owner: the owned form comes again, owned by them.
  ASSERT_TRUE(p->keys(frame, {"F9"}));
  ASSERT_TRUE(p->wait_note("owner-done")) << p->notes();
  Window owner2 = 0, owned2 = 0;
  ASSERT_TRUE(xtest::eventually(
      [&] {
        owner2 = p->wait_window("Owner form", 200ms);
        owned2 = p->wait_window("Owned form", 200ms);
        return owner2 != 0 && owner2 != owner && owned2 != 0 && owned2 != after;
      },
      10s))
      << "both forms have new windows";
  EXPECT_EQ(transient_for(d, owned2), owner2);
  EXPECT_FALSE(p->shown_descendants(owned2).empty()) << "with the button's";

  probe::end_with_key(*p, frame);
}

}  // namespace
