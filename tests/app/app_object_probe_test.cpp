// The application object's hidden window in the shipped program: another
// client asks for a command by setting that window's title.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probe_macros.h"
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

// The peer finds the unmapped window of class "Zorvex" (the server name),
// sets its title to a command line; the command runs on the current object
// (here it adds a line to the file) and the title goes back to the
// server name. A second request ends the editor.
TEST(ProbeAppWindow, AnotherClientsTitleRunsACommand) {
  auto p = start({.source = R"(
command probe-req()
  push_const "hello"
  insert_line
  push_const "req"
  push_const "1"
  call_link 2, note
  return
end

command probe-quit()
  save 0
  push_const "quit"
  push_const "1"
  call_link 2, note
  exit 0
  return
end

private probe()
  push_const "ready"
  push_const "1"
  call_link 2, note
  return
end
)",
                  .files = {{"a.txt", "x\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("ready"), "1") << p->notes();
  Display* d = p->display();
  Window app = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (app = window_of_class(d, "Zorvex")) != 0; }, 10s));
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(d, app, &a));
  EXPECT_EQ(a.map_state, IsUnmapped) << "the application window is never shown";
  EXPECT_NE(app, p->frame()) << "it is not the frame";
  EXPECT_EQ(p->property(app, "WM_NAME"), "Zorvex");

  ASSERT_TRUE(set_title(d, app, "probe-req"));
  ASSERT_EQ(p->wait_note("req"), "1") << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return p->property(app, "WM_NAME") == "Zorvex"; }, 5s))
      << "the title goes back to the server name: " << p->property(app, "WM_NAME").value_or("(none)");

  ASSERT_TRUE(set_title(d, app, "probe-quit"));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("quit"), "1") << r.describe();
  EXPECT_EQ(slurp(p->path("a.txt")), "x\nhello\n");
}

// Any client on the display can set the title, so a title runs only as a
// macro command: a program's name, a shell line, a blank (which would
// start a terminal) or a number run nothing, and the editor goes on taking
// the macro commands sent after them.
TEST(ProbeAppWindow, AnotherClientsTitleRunsNoProgramShellOrTerminal) {
  zvxtest::TempDir own("zvx-title");
  const std::string mark = own.path(), term = own / "term.sh";
  std::ofstream(term) << "#!/bin/sh\ntouch '" << mark << "/terminal'\n";
  ASSERT_EQ(::chmod(term.c_str(), 0755), 0);
  auto p = start({.source = R"(
command probe-req()
  push_const "req"
  push_const "1"
  call_link 2, note
  return
end

command probe-quit()
  exit 0
  return
end

private probe()
  push_const "ready"
  push_const "1"
  call_link 2, note
  return
end
)",
                  .env = {"ZORVEXXTERM=" + term}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("ready"), "1") << p->notes();
  Display* d = p->display();
  Window app = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (app = window_of_class(d, "Zorvex")) != 0; }, 10s));
  const std::vector<std::string> titles = {
      "touch " + mark + "/program",
      "/bin/sh -c 'touch " + mark + "/shell'",
      "sh -c \"touch " + mark + "/shell2\"",
      "touch " + mark + "/redirect > " + mark + "/redirected",
      " ",
      "\t",
      "7",
      term,
  };
  for (const std::string& t : titles) {
    SCOPED_TRACE(t);
    ASSERT_TRUE(set_title(d, app, t));
    EXPECT_TRUE(xtest::eventually([&] { return p->property(app, "WM_NAME") == "Zorvex"; }, 5s))
        << "the editor took the title";
  }
  // Posted in order: once this one has run, the ones before it have.
  ASSERT_TRUE(set_title(d, app, "probe-req"));
  EXPECT_EQ(p->wait_note("req", 20s), "1") << p->notes();
  for (const char* m : {"program", "shell", "shell2", "redirect", "redirected", "terminal"})
    EXPECT_NE(::access((mark + "/" + m).c_str(), F_OK), 0) << m << " ran";
  ASSERT_TRUE(xtest::eventually([&] { return p->property(app, "WM_NAME") == "Zorvex"; }, 5s));
  ASSERT_TRUE(set_title(d, app, "probe-quit"));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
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
private probe()
  push_const "ready"
  push_const "1"
  call_link 2, note
  return
end

proc probe-quit()
  exit 0
  return
end

bind "default-keys" F12 probe-quit
)",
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
    ASSERT_TRUE(p->keys(frame, {"F12"}));
    const ProbeResult r = p->finish();
    EXPECT_TRUE(r.ended) << r.describe();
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

proc probe-quit()
  exit 0
  return
end

private probe()
  push_const "ready"
  push_const "1"
  call_link 2, note
  return
end

bind "default-keys" F12 probe-quit
)"});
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
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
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

proc probe-quit()
  exit 0
  return
end

private probe()
  push_const "ready"
  push_const "1"
  call_link 2, note
  return
end

bind "default-keys" F11 probe-load
bind "default-keys" F12 probe-quit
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
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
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
  auto p = start({.source = R"(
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

proc probe-quit()
  exit 0
  return
end

private probe()
  push_const "2"
  push_const "2"
  push_const "Owner form"
  push_const "1500"
  push_const "1500"
  push_const "6000"
  push_const "4500"
  push_const "128"
  call_link 8, make
  push_var $rc
  assign $owner
  push_const "2"
  push_var $owner
  push_const "Owned form"
  push_const "2500"
  push_const "2500"
  push_const "4000"
  push_const "3000"
  push_const "128"
  call_link 8, make
  push_var $rc
  assign $owned
  push_var $owned
  push_const "2"
  property_set_handle "border-style", 0
  push_const "5"
  push_var $owned
  push_const "Press"
  push_const "10"
  push_const "10"
  push_const "1200"
  push_const "500"
  push_const "64"
  call_link 8, make
  push_const "ready"
  push_var $owned
  call_link 2, note
  return
end

bind "default-keys" F9 probe-owner-border
bind "default-keys" F11 probe-border
bind "default-keys" F12 probe-quit
)",
                  .files = {{"a.txt", "x\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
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

  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

}  // namespace
