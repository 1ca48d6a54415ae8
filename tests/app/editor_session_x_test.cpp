// A programmer's session with several files in the shipped editor, as one
// long run of real keys and clicks: three files named at start-up (one of
// them empty), each in a window of its own and listed in the Window menu;
// F6 round them, typing, Backspace, Enter, selections by Shift and the
// arrows and by double and triple clicks, cut and paste between files, undo
// and redo, tiling and maximising, a fourth file opened beside the tiled
// windows, a keyboard macro recorded in one file and played in another,
// everything saved on the way out. A small model of the edits says what
// each file must hold; the files on disk are compared with it byte for
// byte. Beside it: a file opened next to tiled windows shows column 1, and
// a quoted pattern at start-up opens the files it matches.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using editor_x::eventually;
using editor_x::kCellW;
using editor_x::kLineH;
using editor_x::slurp;
using namespace std::chrono_literals;

// What a buffer holds and where its cursor and selection are, as the keys
// of the session change them.
class SessionDoc {
 public:
  explicit SessionDoc(const std::string& bytes) {
    std::string line;
    for (char ch : bytes) {
      if (ch == '\n') {
        lines_.push_back(line);
        line.clear();
      } else {
        line += ch;
      }
    }
    if (!line.empty() || lines_.empty()) lines_.push_back(line);
  }

  // The file as a save writes it: each line with its end.
  std::string saved() const {
    std::string out;
    for (const std::string& l : lines_) out += l + "\n";
    return out;
  }

  // Moves; each ends a selection.
  void top() { move(0, 0); }
  void bottom() { move(static_cast<int>(lines_.size()) - 1, len(static_cast<int>(lines_.size()) - 1)); }
  void home() { move(r_, 0); }
  void end() { move(r_, len(r_)); }
  void down() { move(r_ + 1, c_); }
  void up() { move(r_ - 1, c_); }
  // Shift and Right: the selection runs from where the cursor was.
  void shift_right() {
    if (!anchor_) anchor_ = std::make_pair(r_, col());
    c_ = std::min(col() + 1, len(r_));
  }
  void escape() { anchor_.reset(); }
  // A click on a character.
  void place(int r, int c) { move(r, c); }
  const std::string& line(int r) const { return lines_[r]; }
  // What a click, double or triple click or Shift and a click selects.
  void select(int r0, int c0, int r1, int c1) {
    anchor_ = std::make_pair(r0, c0);
    r_ = r1, c_ = c1;
  }

  std::string selection() const {
    if (!anchor_) return "";
    auto [from, to] = span();
    std::string out;
    for (int r = from.first; r <= to.first; ++r) {
      const int c0 = r == from.first ? from.second : 0;
      const int c1 = r == to.first ? to.second : len(r);
      out += lines_[r].substr(c0, c1 - c0);
      if (r < to.first) out += "\n";
    }
    return out;
  }

  // Typing replaces the selection.
  void type(const std::string& text) {
    drop_selection();
    for (char ch : text) {
      lines_[r_].insert(col(), 1, ch);
      c_ = col() + 1;
    }
  }
  // Enter: the new line keeps the indentation of the one split.
  void enter() {
    drop_selection();
    const std::string& l = lines_[r_];
    const std::string indent =
        l.substr(0, l.find_first_not_of(" \t") == std::string::npos ? l.size() : l.find_first_not_of(" \t"));
    const std::string rest = l.substr(col());
    lines_[r_].erase(col());
    lines_.insert(lines_.begin() + r_ + 1, indent + rest);
    ++r_, c_ = static_cast<int>(indent.size());
  }
  void backspace() {
    if (anchor_) return drop_selection();
    if (col() > 0) {
      lines_[r_].erase(col() - 1, 1);
      c_ = col() - 1;
    } else if (r_ > 0) {
      c_ = len(r_ - 1);
      lines_[r_ - 1] += lines_[r_];
      lines_.erase(lines_.begin() + r_);
      --r_;
    }
  }
  std::string cut() {
    const std::string s = selection();
    drop_selection();
    return s;
  }
  void paste(const std::string& text) {
    drop_selection();
    for (char ch : text) {
      if (ch == '\n') {
        const std::string rest = lines_[r_].substr(col());
        lines_[r_].erase(col());
        lines_.insert(lines_.begin() + r_ + 1, rest);
        ++r_, c_ = 0;
      } else {
        lines_[r_].insert(col(), 1, ch);
        c_ = col() + 1;
      }
    }
  }

 private:
  int len(int r) const { return static_cast<int>(lines_[r].size()); }
  int col() const { return std::min(c_, len(r_)); }
  void move(int r, int c) {
    anchor_.reset();
    r_ = std::clamp(r, 0, static_cast<int>(lines_.size()) - 1);
    c_ = std::min(c, len(r_));  // onto a shorter line: at its end
  }
  std::pair<std::pair<int, int>, std::pair<int, int>> span() const {
    std::pair<int, int> a = *anchor_, b{r_, col()};
    if (b < a) std::swap(a, b);
    return {a, b};
  }
  void drop_selection() {
    if (!anchor_) return;
    auto [from, to] = span();
    lines_[from.first] = lines_[from.first].substr(0, from.second) + lines_[to.first].substr(to.second);
    lines_.erase(lines_.begin() + from.first + 1, lines_.begin() + to.first + 1);
    r_ = from.first, c_ = from.second;
    anchor_.reset();
  }

  std::vector<std::string> lines_;
  int r_ = 0, c_ = 0;
  std::optional<std::pair<int, int>> anchor_;
};

class EditorSessionX : public editor_x::EditorXFixture {
 protected:
  EditorSessionX() : EditorXFixture("zvx-session") {}

  void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  std::string caption() { return synced() ? server_->title(frame_) : std::string("(no sync)"); }
  static std::string maximised(const std::string& path) { return "Zorvex - " + path; }
  // The caption without the mark of a modified buffer.
  std::string named() {
    std::string s = caption();
    if (s.size() > 2 && s.compare(s.size() - 2, 2, " *") == 0) s.resize(s.size() - 2);
    return s;
  }

  Window open_popup() {
    for (Window w : children(DefaultRootWindow(d_))) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, w, &a) && a.override_redirect && a.map_state == IsViewable) return w;
    }
    return 0;
  }
  bool window_menu(const std::string& key) {
    return keys({"alt+w"}) && eventually([&] { return open_popup() != 0; }) && keys({key}) &&
           eventually([&] { return open_popup() == 0; }) && synced();
  }

  // The mapped editor windows of the MDI client, bottom of the stacking
  // order first.
  std::vector<Window> child_frames() {
    std::vector<Window> out;
    for (Window w : children(pane_)) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable && a.width > 40) out.push_back(w);
    }
    return out;
  }
  std::vector<std::tuple<int, int, int, int>> geometry() {
    std::vector<std::tuple<int, int, int, int>> out;
    for (Window w : child_frames()) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, w, &a)) out.emplace_back(a.x, a.y, a.width, a.height);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // A child frame's viewable leaves, placed in the MDI client.
  std::vector<editor_x::Box> leaves_of(Window frame) {
    std::vector<editor_x::Box> out;
    for (const editor_x::Box& b : leaves()) {
      for (Window w = b.w; w && w != pane_;) {
        if (w == frame) {
          out.push_back(b);
          break;
        }
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d_, w, &root, &parent, &kids, &n)) break;
        if (kids) XFree(kids);
        w = parent;
      }
    }
    return out;
  }
  // The text area of a child frame: its largest leaf.
  editor_x::Box text_of(Window frame) {
    editor_x::Box best;
    for (const editor_x::Box& b : leaves_of(frame))
      if (b.width * b.height > best.width * best.height) best = b;
    return best;
  }
  // Its title: the widest leaf along its top.
  editor_x::Box title_of(Window frame) {
    XWindowAttributes fa{};
    XGetWindowAttributes(d_, frame, &fa);
    editor_x::Box best;
    for (const editor_x::Box& b : leaves_of(frame))
      if (b.y - fa.y < 30 && b.height < 40 && b.width > best.width) best = b;
    return best;
  }
  // For the first `n` cells of a file's first line in a text area (the view
  // at the top of the file): whether the cell shows ink. Column 1 is in
  // sight when this follows the blanks of the line's text.
  std::vector<bool> inked_cells(const editor_x::Box& text, int n) {
    std::vector<bool> out;
    const int y = text.y + editor_x::kFirstLineRow * kLineH;
    for (int c = 0; c < n; ++c) {
      const int x = text.x + editor_x::kTextLeft + c * kCellW;
      out.push_back(ink_in(pane_, x + 2, y + 1, x + kCellW - 1, y + kLineH - 1) > 0);
    }
    return out;
  }
  static std::vector<bool> non_blanks(const std::string& line, int n) {
    std::vector<bool> out;
    for (int c = 0; c < n; ++c) out.push_back(c < static_cast<int>(line.size()) && line[c] != ' ');
    return out;
  }

  // Clicks `count` times at a cell of the maximised window, quickly enough
  // to count as one double or triple click, with `mod` held when given.
  bool clicks(int row, int col, int count, const std::string& mod = "") {
    std::vector<std::string> a = {"mousemove", "--window", std::to_string(pane_),
                                  std::to_string(editor_x::kTextLeft + col * kCellW + kCellW / 2),
                                  std::to_string((row + editor_x::kFirstLineRow) * kLineH + kLineH / 2)};
    if (!mod.empty()) a.insert(a.end(), {"keydown", mod});
    a.insert(a.end(), {"click", "--repeat", std::to_string(count), "--delay", "40", "1"});
    if (!mod.empty()) a.insert(a.end(), {"keyup", mod});
    return server_->xdotool(a);
  }
  std::optional<std::string> read_selection(const std::string& which) {
    const std::string out = dir_ / "xclip.out";
    const std::string cmd = "DISPLAY=" + server_->display_name() + " timeout 5 xclip -o -selection " + which + " > '" +
                            out + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return std::nullopt;
    return slurp(out);
  }
  bool primary_is(const std::string& want) {
    return eventually([&] { return read_selection("primary") == want; });
  }

  // The session, from the start to the files on disk.
  void hour();
};

void EditorSessionX::hour() {
  const std::string a = dir_ / "a.c", b = dir_ / "b.py", c = dir_ / "c.txt", d = dir_ / "d.py";
  const std::map<std::string, std::string> before = {
      {a, "#include <stdio.h>\nint main(void) {\n  return 0;\n}\n"},
      {b, "import sys\n\ndef greet(name):\n    print('hello', name)\n"},
      {c, ""},
      {d, "import io, os, sys, json  # the tools we need, and a long comment after them\nx = 1\n"},
  };
  std::map<std::string, SessionDoc> doc;
  for (const auto& [path, bytes] : before) {
    put(path, bytes);
    doc.emplace(path, SessionDoc(bytes));
  }
  std::string clipboard;
  start({a, b, c});
  if (HasFatalFailure()) return;

  // The last file named is in front, maximised; the Window menu lists all
  // three in the order named, and choosing one brings it up maximised. The
  // window in front shows the text of the file the caption names.
  const std::string by_entry[] = {a, b, c};
  auto shows = [&](const std::string& path) {
    const editor_x::Box text = text_of(child_frames().back());
    const std::string first = before.at(path).substr(0, before.at(path).find('\n'));
    return eventually([&] { return inked_cells(text, 20) == non_blanks(first, 20); });
  };
  EXPECT_EQ(named(), maximised(c));
  EXPECT_TRUE(shows(c));
  for (const char* entry : {"1", "2", "3"}) {
    ASSERT_TRUE(window_menu(entry));
    const std::string& path = by_entry[*entry - '1'];
    EXPECT_EQ(named(), maximised(path)) << "entry " << entry;
    EXPECT_TRUE(shows(path)) << "entry " << entry;
  }

  // The empty file takes typing at once; Backspace, Enter.
  SessionDoc& dc = doc.at(c);
  ASSERT_TRUE(type("notes"));
  dc.type("notes");
  ASSERT_TRUE(keys({"Return"}));
  dc.enter();
  ASSERT_TRUE(type("todo"));
  dc.type("todo");
  ASSERT_TRUE(keys({"BackSpace"}));
  dc.backspace();

  // F6 round the three: each switch brings up another, maximised, with the
  // caption naming it; three switches come back.
  std::vector<std::string> round{c};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(keys({"F6"}));
    const std::string now = named();
    const auto it = std::find_if(by_entry, by_entry + 3, [&](const std::string& p) { return maximised(p) == now; });
    ASSERT_NE(it, by_entry + 3) << "switch " << i << ": " << now;
    EXPECT_NE(*it, round.back()) << "switch " << i;
    round.push_back(*it);
  }
  EXPECT_EQ(round.back(), c);
  std::vector<std::string> visited(round.begin(), round.end() - 1), all{a, b, c};
  std::sort(visited.begin(), visited.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(visited, all);
  // The window after c in the round takes a line at its end.
  {
    ASSERT_TRUE(keys({"F6"}));
    ASSERT_EQ(named(), maximised(round[1]));
    SessionDoc& next = doc.at(round[1]);
    ASSERT_TRUE(keys({"ctrl+Home", "Down", "End", "Return"}));
    next.top(), next.down(), next.end(), next.enter();
    ASSERT_TRUE(type("f6"));
    next.type("f6");
  }

  // a.c: a line after "return 0;" keeps its indentation; Backspace mends a
  // slip; Shift and the arrows select "int", which Ctrl+C copies.
  SessionDoc& da = doc.at(a);
  ASSERT_TRUE(window_menu("1"));
  ASSERT_EQ(named(), maximised(a));
  ASSERT_TRUE(keys({"ctrl+Home"}));
  da.top();
  // (A line may have been added after the first one by the F6 round.)
  const int return_row = round[1] == a ? 3 : 2;
  for (int i = 0; i < return_row; ++i) {
    ASSERT_TRUE(keys({"Down"}));
    da.down();
  }
  ASSERT_TRUE(keys({"End", "Return"}));
  da.end(), da.enter();
  ASSERT_TRUE(type("puts(\"hi\");;"));
  da.type("puts(\"hi\");;");
  ASSERT_TRUE(keys({"BackSpace"}));
  da.backspace();
  ASSERT_TRUE(keys({"ctrl+Home", "Down", "Home"}));
  da.top(), da.down(), da.home();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(keys({"shift+Right"}));
    da.shift_right();
  }
  ASSERT_TRUE(primary_is(da.selection())) << read_selection("primary").value_or("(none)");
  ASSERT_TRUE(keys({"ctrl+c", "Escape"}));
  clipboard = da.selection();
  da.escape();
  EXPECT_TRUE(eventually([&] { return read_selection("clipboard") == clipboard; }));

  // A triple click takes the first line with its end; pasted at the top of
  // c.txt, it goes in as a line of its own.
  ASSERT_TRUE(clicks(0, 4, 3));
  da.select(0, 0, 1, 0);
  ASSERT_TRUE(primary_is(da.selection())) << read_selection("primary").value_or("(none)");
  ASSERT_TRUE(keys({"ctrl+c", "Escape"}));
  clipboard = da.selection();
  da.escape();
  ASSERT_TRUE(window_menu("3"));
  ASSERT_EQ(named(), maximised(c));
  ASSERT_TRUE(keys({"ctrl+Home", "ctrl+v"}));
  dc.top(), dc.paste(clipboard);

  // b.py: a double click selects "greet"; cut, undone and redone, and a new
  // name typed where it was; the cut word goes after "todo" in c.txt.
  SessionDoc& db = doc.at(b);
  ASSERT_TRUE(window_menu("2"));
  ASSERT_EQ(named(), maximised(b));
  const int def_row = round[1] == b ? 3 : 2;
  ASSERT_TRUE(clicks(def_row, 6, 2));
  db.select(def_row, 4, def_row, 9);
  ASSERT_TRUE(primary_is("greet")) << read_selection("primary").value_or("(none)");
  ASSERT_TRUE(keys({"ctrl+x"}));
  clipboard = db.cut();
  const SessionDoc redone = db;
  ASSERT_TRUE(keys({"ctrl+z"}));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(keys({"ctrl+y"}));
  db = redone;
  ASSERT_TRUE(type("welcome"));
  db.type("welcome");
  // Shift and a click extend from a click: "print" and its parenthesis.
  ASSERT_TRUE(clicks(def_row + 1, 4, 1));
  ASSERT_TRUE(clicks(def_row + 1, 10, 1, "shift"));
  db.select(def_row + 1, 4, def_row + 1, 10);
  ASSERT_TRUE(primary_is(db.selection())) << read_selection("primary").value_or("(none)");
  ASSERT_TRUE(keys({"Escape"}));
  db.escape();
  ASSERT_TRUE(window_menu("3"));
  ASSERT_TRUE(keys({"ctrl+Home", "Down", "Down", "End"}));
  dc.top(), dc.down(), dc.down(), dc.end();
  ASSERT_TRUE(type(" "));
  dc.type(" ");
  ASSERT_TRUE(keys({"ctrl+v"}));
  dc.paste(clipboard);

  // A keyboard macro recorded in b.py comments its first line; played twice
  // in c.txt, it comments two lines there.
  ASSERT_TRUE(window_menu("2"));
  ASSERT_TRUE(keys({"ctrl+Home", "F7", "Home"}));
  db.top(), db.home();
  ASSERT_TRUE(type("# "));
  db.type("# ");
  ASSERT_TRUE(keys({"Down", "F7"}));
  db.down();
  ASSERT_TRUE(window_menu("3"));
  // The second F8 waits for the first playback: two presses queued while
  // the editor is busy arrive as one key with a repeat count, and a second
  // play before the first has run starts the recording over.
  ASSERT_TRUE(keys({"ctrl+Home", "F8"}));
  ASSERT_TRUE(synced());
  ASSERT_TRUE(keys({"F8"}));
  dc.top();
  for (int i = 0; i < 2; ++i) dc.home(), dc.type("# "), dc.down();

  // Tiled: F6 moves the typing round the three and nothing on the screen
  // moves; three switches come back to c.txt, which takes a letter.
  ASSERT_TRUE(window_menu("v"));
  ASSERT_TRUE(eventually([&] { return child_frames().size() == 3 && caption() == "Zorvex"; })) << caption();
  const auto tiled = geometry();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(keys({"F6"}));
    ASSERT_TRUE(synced());
    EXPECT_EQ(geometry(), tiled) << "switch " << i;
    EXPECT_EQ(server_->title(frame_), "Zorvex");
  }
  ASSERT_TRUE(keys({"ctrl+End", "Home"}));
  dc.bottom(), dc.home();
  ASSERT_TRUE(type("T"));
  dc.type("T");

  // A click in a.c's window, told by the text it shows, places the cursor
  // there and takes the typing.
  {
    Window a_frame = 0;
    editor_x::Box a_text;
    ASSERT_TRUE(eventually([&] {
      for (Window f : child_frames()) {
        const editor_x::Box t = text_of(f);
        const int n = std::min(20, (t.width - editor_x::kTextLeft) / kCellW - 1);
        if (inked_cells(t, n) == non_blanks(da.line(0), n)) a_frame = f, a_text = t;
      }
      return a_frame != 0;
    })) << "no window shows a.c";
    ASSERT_TRUE(server_->xdotool({"mousemove", "--window", std::to_string(pane_),
                                  std::to_string(a_text.x + editor_x::kTextLeft + 4 * kCellW + kCellW / 2),
                                  std::to_string(a_text.y + (1 + editor_x::kFirstLineRow) * kLineH + kLineH / 2),
                                  "click", "1"}));
    da.place(1, 4);
    ASSERT_TRUE(type("X"));
    da.type("X");
    ASSERT_TRUE(synced());
    EXPECT_EQ(geometry(), tiled) << "the click moved a window";
  }

  // A fourth file opened beside the tiled windows shows its first line from
  // column 1, in a window in front of the others.
  ASSERT_TRUE(keys({"ctrl+o"}));
  ASSERT_TRUE(type(d));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(eventually([&] { return child_frames().size() == 4; }));
  ASSERT_TRUE(synced());
  {
    const Window front = child_frames().back();
    const editor_x::Box text = text_of(front);
    const int n = std::min(40, (text.width - editor_x::kTextLeft) / kCellW - 1);
    ASSERT_GT(n, 10) << text.width;
    const std::string first_line = before.at(d).substr(0, before.at(d).find('\n'));
    EXPECT_TRUE(eventually([&] { return inked_cells(text, n) == non_blanks(first_line, n); }))
        << "the first line is not shown from column 1 (" << text.width << "x" << text.height << ")";
  }
  ASSERT_TRUE(window_menu("4"));
  SessionDoc& dd = doc.at(d);
  ASSERT_TRUE(keys({"End"}));
  dd.end();
  ASSERT_TRUE(type("!"));
  dd.type("!");

  // Maximised by a double click on its title; F6 then brings the next up
  // maximised, the caption naming it.
  {
    const editor_x::Box title = title_of(child_frames().back());
    ASSERT_GT(title.width, 0);
    ASSERT_TRUE(
        server_->xdotool({"mousemove", "--window", std::to_string(pane_), std::to_string(title.x + 30),
                          std::to_string(title.y + title.height / 2), "click", "--repeat", "2", "--delay", "40", "1"}));
    EXPECT_TRUE(eventually([&] { return named() == maximised(d); })) << named();
    ASSERT_TRUE(keys({"F6"}));
    const std::string now = named();
    EXPECT_NE(now, maximised(d));
    EXPECT_EQ(now.rfind("Zorvex - ", 0), 0u) << now;
  }

  // Leaving asks about each modified buffer; Yes saves each.
  ASSERT_TRUE(keys({"ctrl+q"}));
  for (int asked = 0; asked < 4; ++asked) {
    const Window box = server_->wait_for_class("Halvorn", "Leaving");
    ASSERT_NE(box, 0u) << "question " << asked;
    ASSERT_TRUE(server_->focus(box));
    ASSERT_TRUE(keys({"y"}));
    if (asked < 3) {
      ASSERT_TRUE(synced());
    }
  }
  EXPECT_EQ(exit_status(), 0);
  for (const auto& [path, model] : doc) EXPECT_EQ(slurp(path), model.saved()) << path;
}

TEST_F(EditorSessionX, AnHourWithThreeFilesFromTheCommandLine) { hour(); }

// The same under twm, where the frame and the questions are decorated and
// placed by a window manager.
TEST_F(EditorSessionX, TheSameHourUnderAWindowManager) {
  const std::string rc = dir_ / "twmrc";
  std::ofstream(rc) << "RandomPlacement\nNoGrabServer\n";
  auto twm = server_->spawn({"/usr/bin/twm", "-f", rc});
  ASSERT_TRUE(twm);
  ASSERT_TRUE(server_->wait_for_window_manager());
  hour();
}

struct OpenBesideTiledCase {
  const char* what;
  int frame_width, frame_height;  // 0: as the editor starts
  const char* tile;               // the Window menu's letter
  int open_at;                    // > 0: the file is open already, its cursor in this column
};

// A file whose first line is longer than the window, opened with Ctrl+O
// beside four tiled windows, shows that line from column 1, whatever the
// frame's size and the way the others are tiled; so does the window after
// it is tiled with them.
TEST_F(EditorSessionX, AFileOpenedBesideTiledWindowsShowsColumnOne) {
  const OpenBesideTiledCase cases[] = {
      {"as started, side by side", 0, 0, "v", 0},
      {"as started, stacked", 0, 0, "h", 0},
      {"a small frame, side by side", 520, 400, "v", 0},
      {"a wide, low frame, stacked", 900, 300, "h", 0},
      {"open already, the cursor in column 10", 0, 0, "v", 9},
      {"open already in a small frame, stacked", 520, 400, "h", 9},
  };
  const std::string first_line = "import io, os, sys, json, math  # what the script needs, and then some more text";
  for (const OpenBesideTiledCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> paths;
    for (const char* name : {"one.py", "two.py", "three.py", "four.py"}) {
      paths.push_back(dir_ / name);
      put(paths.back(), std::string(name) + " = 1\n");
    }
    const std::string py = dir_ / "new.py";
    put(py, first_line + "\nprint(io)\n");
    if (c.open_at) paths.back() = py;
    editor_.reset();
    start(paths);
    if (HasFatalFailure()) return;
    for (int i = 0; i < c.open_at; ++i) ASSERT_TRUE(keys({"Right"}));
    if (c.frame_width) {
      ASSERT_TRUE(server_->xdotool(
          {"windowsize", std::to_string(frame_), std::to_string(c.frame_width), std::to_string(c.frame_height)}));
      ASSERT_TRUE(eventually([&] {
        XWindowAttributes fa{};
        return XGetWindowAttributes(d_, frame_, &fa) && fa.width == c.frame_width && synced();
      }));
    }
    ASSERT_TRUE(window_menu(c.tile));
    ASSERT_TRUE(eventually([&] { return child_frames().size() == 4 && caption() == "Zorvex"; })) << caption();
    ASSERT_TRUE(keys({"ctrl+o"}));
    ASSERT_TRUE(type(py));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(eventually([&] { return child_frames().size() == 5; })) << child_frames().size();
    ASSERT_TRUE(synced());
    for (const char* when : {"opened", "tiled"}) {
      SCOPED_TRACE(when);
      if (std::string(when) == "tiled") {
        ASSERT_TRUE(window_menu(c.tile));
        ASSERT_TRUE(synced());
      }
      const editor_x::Box text = text_of(child_frames().back());
      const int n = std::min(40, (text.width - editor_x::kTextLeft) / kCellW - 1);
      ASSERT_GT(n, 8) << text.width;
      EXPECT_TRUE(eventually([&] { return inked_cells(text, n) == non_blanks(first_line, n); }))
          << "the first line is not shown from column 1 (" << text.width << "x" << text.height << ")";
    }
    ASSERT_TRUE(keys({"ctrl+q"}));
    EXPECT_EQ(exit_status(), 0);
  }
}

// A project's files named one by one can make a command line longer than
// the editor takes; it says so and asks for the pattern in quotes. Given
// so, the pattern stands for the files it matches (not directories), each
// in a window of its own in name order; a pattern that matches nothing
// names a new file, as it was given.
TEST_F(EditorSessionX, AQuotedPatternAtStartUpOpensTheFilesItMatches) {
  const std::string src = dir_ / "src";
  ASSERT_EQ(::mkdir(src.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((src + "/old.c").c_str(), 0700), 0);  // a directory that matches
  // More names than one line of names holds, each opened.
  std::vector<std::string> names;
  for (int i = 29; i >= 0; --i) {
    names.push_back(src + "/module_with_a_rather_long_name_" + std::string(1, static_cast<char>('a' + i / 10)) +
                    std::string(1, static_cast<char>('a' + i % 10)) + ".c");
    put(names.back(), "int m" + std::to_string(i) + ";\n");
  }
  put(src + "/notes.txt", "notes\n");
  const std::string other = dir_ / "other.txt";
  put(other, "other\n");

  // Named one by one: too long, refused before any window.
  std::vector<std::string> argv{program_};
  argv.insert(argv.end(), names.begin(), names.begin() + 6);
  auto refused = server_->spawn(argv, {"HOME=" + dir_.path()});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->wait_for_line("Command line too long"),
            "Command line too long.  Place wild card filespecs in double quotes.");
  const auto status = refused->wait_exit();
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1);

  start({src + "/module_with_a_rather_long_name_??.c", other, src + "/*.none"});
  if (HasFatalFailure()) return;
  std::sort(names.begin(), names.end());
  names.push_back(other);
  names.push_back(src + "/*.none");
  EXPECT_EQ(named(), maximised(names.back())) << "the last named in front";
  EXPECT_EQ(child_frames().size(), names.size());
  // (With more than nine windows the ninth entry goes to the one in front.)
  for (size_t k = 0; k < 8; ++k) {
    ASSERT_TRUE(window_menu(std::to_string(k + 1)));
    EXPECT_EQ(named(), maximised(names[k])) << "entry " << k + 1;
  }
  // F6 round them all: each file once.
  std::vector<std::string> seen, want(names);
  for (size_t k = 0; k < names.size(); ++k) {
    seen.push_back(named());
    ASSERT_TRUE(keys({"F6"}));
  }
  std::sort(seen.begin(), seen.end());
  for (std::string& n : want) n = maximised(n);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(seen, want);
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
  EXPECT_FALSE(std::filesystem::exists(src + "/*.none"));
}

}  // namespace
