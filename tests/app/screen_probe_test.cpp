// The small built-ins in the shipped editor reach the X screen, the current
// object and the input layer through their port: the screen's width is the
// server's, an editor window passes the type check, the click count reset
// answers the empty text and a grid spacing of at least two pixels is kept;
// symbolic file modes, the double-click time and the MOUSE-MOVE flag.
// (The pointer: macro_runtime_probe_test.cpp.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

// Xlib after gtest: its macros (None) clash with gtest's names.
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using probe::noted;
using probe::push;

TEST(ProbeShipped, TheSmallBuiltInsReachTheScreen) {
  std::string why;
  auto p = probe::Probe::start({.source = R"(
private probe()
  push_const "width"
  push_const "D"
  screen_width 1
  call_link 2, note
  push_const "1"
  push_const "2"
  push_const "3"
  push_const "4"
  map_rect_ext143
  push_const "typed"
  push_const "yes"
  call_link 2, note
  push_const "clicks"
  push_const "B"
  get_event 1
  call_link 2, note
  push_const "grid"
  push_const "45"
  grid_width 1
  call_link 2, note
  exit 0
  return
end
)"},
                               &why);
  ASSERT_TRUE(p) << why;
  const probe::ProbeResult r = p->finish(20s);
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("width"), "1024") << r.describe();  // the harness's server
  EXPECT_EQ(r.note("typed"), "yes") << "an editor window has its type bit\n" << r.describe();
  EXPECT_EQ(r.note("clicks"), "") << r.describe();
  EXPECT_EQ(r.note("grid"), "45") << r.describe();
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// A key typed before the macro asks for one is the key the wait reads,
// with or without P (serve the waiting messages first): it does not run
// its binding (typing it into the text) on the way.
TEST(ProbeShipped, AKeyTypedAheadIsTheKeyTheWaitReads) {
  for (const char* options : {"", "P", "RP"}) {
    SCOPED_TRACE(options);
    std::string args = *options ? std::string("  push_const \"") + options + "\"\n  get_key 1\n" : "  get_key 0\n";
    auto p = probe::start({.source = R"(
private probe()
  var line
  push_const "waiting"
  push_const "1"
  call_link 2, note
  push_const "-1"
  push_const "K"
  delay 2
  push_const "key"
)" + args + R"(
  call_link 2, note
  get_line $line
  push_const "line"
  push_var $line
  call_link 2, note
  exit 0
  return
end
)",
                           .files = {{"a.txt", "text\n"}},
                           .args = {"a.txt"}});
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->wait_note("waiting")) << p->notes();
    const Window frame = p->frame();
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(p->keys(frame, {"x"}));
    // A key that went astray leaves the wait waiting: a second one ends it.
    if (!p->wait_note("key", 3s)) {
      ASSERT_TRUE(p->keys(frame, {"y"}));
    }
    const probe::ProbeResult r = p->finish();
    EXPECT_EQ(r.note("key"), "x") << r.describe();
    EXPECT_EQ(r.note("line"), "text") << r.describe();
    EXPECT_EQ(probe::slurp(p->path("a.txt")), "text\n");
  }
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// Two presses on the same spot within the double-click time (set to 5 s,
// counting from then on) read as a press and a double click; the event
// query B between them makes the second a single press again.
TEST(ProbeShipped, TheEventQueryBStartsTheClickCountAgain) {
  struct Case {
    bool reset;
    const char* second;  // the second press's event
  };
  const Case cases[] = {{false, "LBUTTON-DOUBLE-CLICK"}, {true, "LBUTTON-DOWN"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reset ? "B" : "no B");
    const std::string reset = c.reset ? "  push_const \"B\"\n  get_event 1\n  pop\n" : "";
    auto p = probe::start({.source = R"(
private probe()
  push_const "D500"
  get_event 1
  pop
  push_const "waiting"
  push_const "1"
  call_link 2, note
  push_const "first"
  get_event 0
  event2name 1
  call_link 2, note
)" + reset + R"(
  push_const "second"
  get_event 0
  event2name 1
  call_link 2, note
  exit 0
  return
end
)",
                           .files = {{"a.txt", "text\n"}},
                           .args = {"a.txt"}});
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->wait_note("waiting")) << p->notes();
    const Window frame = p->frame();
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(p->server().click(frame, 200, 200));
    ASSERT_TRUE(p->wait_note("first")) << p->notes();
    ASSERT_TRUE(p->server().click(frame, 200, 200));
    const probe::ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.note("first"), "LBUTTON-DOWN") << r.describe();
    EXPECT_EQ(r.note("second"), c.second) << r.describe();
  }
}

}  // namespace

namespace {

using namespace std::chrono_literals;

// A form in design mode shows the grid as black dots; a new spacing
// repaints it at once: 120 twips (8 pixels), 300 twips (20 pixels), and 1
// (no grid). The dots are counted in a square in the middle of the form.
TEST(ProbeShipped, AGridChangeRepaintsAFormInDesignMode) {
  auto p = probe::start({.source = R"(
private grid(twips)
  push_var $twips
  grid_width 1
  pop
  push_var $twips
  grid_height 1
  pop
  push_const "grid"
  push_var $twips
  call_link 2, note
  return
end

)" + probe::proc_calling("probe-wide", "grid", {"300"}) +
                                   probe::proc_calling("probe-none", "grid", {"1"}) + probe::quit_on("F12") + R"(
private probe()
  push_const "120"
  call_link 1, grid
)" +
                                   probe::make_control({.type = "2",
                                                        .parent = "2",
                                                        .caption = "Probe grid form",
                                                        .box = "1500 1500 6000 4500",
                                                        .flags = "8320",
                                                        .maker = ""}) +
                                   R"(  push_const "form"
  push_var $rc
  call_link 2, note
  return
end

bind "default-keys" F9 probe-wide
bind "default-keys" F11 probe-none
)",
                         .files = {{"a.txt", "text\n"}},
                         .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("form")) << p->notes();
  const Window form = p->wait_window("Probe grid form");
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Display* d = p->display();
  const unsigned long black = BlackPixel(d, DefaultScreen(d));
  // Black pixels in an 80 x 80 square at the form's centre.
  const auto dots = [&] {
    XWindowAttributes at{};
    if (!XGetWindowAttributes(d, form, &at)) return -1;
    const int x0 = at.width / 2 - 40, y0 = at.height / 2 - 40;
    const xtest::Image image = xtest::read_image(d, form, x0, y0, 80, 80);
    if (!image) return -1;
    int n = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) n += XGetPixel(image.get(), x, y) == black;
    return n;
  };
  struct Step {
    const char* key;   // pressed first (none for the grid the form opens with)
    const char* grid;  // the spacing noted
    int low, high;     // dots expected in the square
  };
  // columns: key, spacing in twips, the fewest and the most dots
  const Step steps[] = {
      {nullptr, "120", 60, 110},  // every 8 pixels: about 10 x 10
      {"F9", "300", 9, 25},       // every 20 pixels: 4 x 4
      {"F11", "1", 0, 0},         // no grid
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.grid);
    if (s.key) {
      ASSERT_TRUE(p->keys(p->frame(), {s.key}));
    }
    ASSERT_TRUE(xtest::eventually([&] { return p->note("grid") == s.grid; }, 5s)) << p->notes();
    int n = -1;
    EXPECT_TRUE(xtest::eventually(
        [&] {
          n = dots();
          return n >= s.low && n <= s.high;
        },
        5s))
        << n << " dots";
  }
  probe::end_with_key(*p, p->frame());
}

}  // namespace

namespace {

// The type check of map_rect_ext143 on every object of the running editor made
// current in turn (the fixed objects, the editor window, a form and its
// list box): an object of a kind passes, one without a kind is refused
// with -2073. The kind is what the object's type property answers.
TEST(ProbeShipped, TheTypeCheckRefusesOnlyAnObjectWithoutAKind) {
  std::string source = R"(
global t = ""

)" + probe::make_proc() +
                       R"(
private probe()
  var a
  var form
  window_id_to_var $a
  push_const "a"
  push_var $a
  call_link 2, note
)" + probe::list_beside_editor("Probe type form") +
                       R"(  push_const "form"
  push_var $form
  call_link 2, note
  push_const "last"
  last_window_id
  call_link 2, note
)";
  constexpr int kIds = 12;
  for (int id = 1; id <= kIds; ++id) {
    const std::string k = std::to_string(id);
    source += "  push_const \"\"\n  assign $t\n  catch_begin\n  case_jump_ne @t" + k + ", \"0\", $rc\n  push_const \"" +
              k + "\"\n  property_get_handle \"type\", 0\n  assign $t\n  catch_end\nt" + k + ":\n";
    source += "  push_const \"type-" + k + "\"\n  push_var $rc\n  call_link 2, note\n";
    source += "  catch_begin\n  case_jump_ne @m" + k + ", \"0\", $rc\n  push_const \"" + k +
              "\"\n  activate_window\n  push_const \"1\"\n  push_const \"2\"\n  push_const \"3\"\n  push_const \"4\"\n"
              "  map_rect_ext143\n  catch_end\nm" +
              k + ":\n";
    source += "  push_const \"map-" + k + "\"\n  push_var $rc\n  call_link 2, note\n";
  }
  source += R"(
  push_var $a
  activate_window
  exit 0
  return
end
)";
  auto p = probe::start({.source = source, .files = {{"a.txt", "a\n"}}, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const probe::ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  const int last = std::stoi(r.note("last").value_or("0"));
  ASSERT_LE(last, kIds) << r.describe();
  // The command line, the editor window, the form and its list pass.
  for (const std::string& id :
       {std::string("3"), r.note("a").value_or("?"), r.note("form").value_or("?"), r.note("list").value_or("?")}) {
    EXPECT_EQ(r.note("type-" + id), "0") << id << "\n" << r.describe();
    EXPECT_EQ(r.note("map-" + id), "0") << id << "\n" << r.describe();
  }
  for (int id = 1; id <= last; ++id) {
    const std::string k = std::to_string(id);
    const std::string type = r.note("type-" + k).value_or("?");
    if (type == "0") {
      EXPECT_EQ(r.note("map-" + k), "0") << "an object of a kind: " << k << "\n" << r.describe();
    } else if (type == "-2073") {
      EXPECT_EQ(r.note("map-" + k), "-2073") << "an object without a kind: " << k << "\n" << r.describe();
    }
  }
}

// Runs `code` inside a catch block (a raised refusal ends only the block)
// and notes `key` = rc afterwards.
std::string caught_rc(const std::string& key, const std::string& code) {
  static int label = 0;
  const std::string l = "caught" + std::to_string(label++);
  return "  push_const \"0\"\n  assign $rc\n  catch_begin\n  case_jump_ne @" + l + ", \"0\", $rc\n" + code +
         "  catch_end\n" + l + ":\n  push_const \"" + key + "\"\n  push_var $rc\n  call_link 2, note\n";
}

// Symbolic file modes, the double-click setting of the event query, the
// MOUSE-MOVE flag and the reserved slot, in the shipped editor.
TEST(ProbeShipped, FileModesAndInputSettingsFromMacros) {
  struct Mode {
    const char* file;
    const char* first;  // brings the file to a known mode
    const char* mode;
    mode_t want;
    const char* rc;
  };
  // A clause needs an operator and a letter after it; "q" is no who letter,
  // "z" no permission.
  const Mode modes[] = {
      {"m1", "u=rw,go=r", "u+x", 0744, "0"},     {"m2", "u=rw,go=r", "+x", 0755, "0"},
      {"m3", "a=rw", "go-w", 0644, "0"},         {"m4", "a=rx,u+ws", "u=rw", 0655, "0"},
      {"m5", "u=rw,go=r", "ug+x", 0754, "0"},    {"m6", "u=rw,go=r", "o=", 0644, "-3030"},
      {"m7", "u=rw,go=r", "q+x", 0644, "-3030"}, {"m8", "u=rw,go=r", "u+", 0644, "-3030"},
      {"m9", "u=rw,go=r", "u+z", 0644, "-3030"},
  };
  std::string body;
  std::vector<std::pair<std::string, std::string>> files;
  for (const Mode& m : modes) {
    files.push_back({m.file, "x\n"});
    body += push(std::string(m.first) + " " + m.file) + "  chmod\n";
    body += caught_rc(m.file, push(std::string(m.mode) + " " + m.file) + "  chmod\n");
  }
  body += caught_rc("chmod-missing", push("u+x no-such-file") + "  chmod\n");
  body += noted("click-set", push("D50") + "  get_event 1\n");
  body += noted("click-read", push("D") + "  get_event 1\n");
  body += caught_rc("event-bad", push("X") + "  get_event 1\n  pop\n");
  body += noted("moves-on", push("1") + "  mouse_move_events 1\n");
  body += noted("moves-read", "  mouse_move_events 0\n");
  body += noted("moves-off", push("0") + "  mouse_move_events 1\n");
  body += caught_rc("reserved", "  reserved_ext109\n");
  std::string why;
  auto p =
      probe::Probe::start({.source = "private probe()\n" + body + "  exit 0\n  return\nend\n", .files = files}, &why);
  ASSERT_TRUE(p) << why;
  const probe::ProbeResult r = p->finish(20s);
  ASSERT_TRUE(r.ended) << r.describe();
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.mode);
    EXPECT_EQ(r.note(m.file), m.rc) << r.describe();
    struct stat st {};
    ASSERT_EQ(stat(p->path(m.file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, m.want) << std::oct << (st.st_mode & 07777);
  }
  const std::string missing = r.note("chmod-missing").value_or("");
  EXPECT_EQ(missing, "-2") << "a missing file is \"File not found\": " << r.describe();
  probe::expect_notes(r, {{"click-set", "50|0"},
                          {"click-read", "50|0"},
                          {"event-bad", "-3015"},
                          {"moves-on", "1|0"},
                          {"moves-read", "1|0"},
                          {"moves-off", "0|0"},
                          {"reserved", "-3014"}});
}

}  // namespace
