// A mouse user's corners: the Top of File row, the command line's prompts
// as text fields (click, drag, the middle button, Ctrl+V and Shift+Insert),
// a click during Replace's question, and a message box another window
// covers. The real zorvex program on a private X server, driven with XTest
// clicks and keys, checked on disk and by the pixels of the message and
// command lines and the stacking of the windows.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

namespace {

using editor_x::eventually;
using editor_x::kCellW;
using editor_x::kLineH;
using editor_x::kTextLeft;
using editor_x::slurp;

class EditorMouseFieldsX : public editor_x::EditorXFixture {
 protected:
  EditorMouseFieldsX() : EditorXFixture("zvx-mousefields") {}

  void TearDown() override {
    editor_.reset();
    twm_.reset();
    if (cover_ && d_) XDestroyWindow(d_, cover_);
    EditorXFixture::TearDown();
  }

  void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  // The centre of a cell of the editor window, by its row on the screen
  // (row 0: the Top of File line while the view shows the file's top).
  bool click_row(int row, int col, int button = 1) {
    return server_->xdotool({"mousemove", "--window", std::to_string(pane_),
                             std::to_string(kTextLeft + col * kCellW + kCellW / 2),
                             std::to_string(row * kLineH + kLineH / 2), "click", std::to_string(button)});
  }
  // Hands `text` to xclip, which owns the selection (primary or
  // clipboard) from then on and serves it until the server ends.
  bool offer(const std::string& selection, const std::string& text) {
    const std::string in = dir_ / ("offer-" + selection);
    put(in, text);
    const std::string cmd =
        "DISPLAY=" + server_->display_name() + " xclip -selection " + selection + " -i '" + in + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }

  // The x of each column of the command line's field that holds ink, on
  // the paper near its right end (inside its bevel).
  std::vector<int> field_ink_columns() {
    constexpr int kBevel = 2;
    std::vector<int> out;
    const Window f = command_field();
    XWindowAttributes a{};
    if (!f || !XGetWindowAttributes(d_, f, &a) || a.width < 12) return out;
    const xtest::Image im = xtest::read_window(d_, f, &a);
    if (!im) return out;
    const unsigned long paper = XGetPixel(im.get(), a.width - kBevel - 2, a.height / 2) & 0xFFFFFF;
    for (int x = kBevel; x < a.width - kBevel - 4; ++x)
      for (int y = kBevel; y < a.height - kBevel; ++y)
        if ((XGetPixel(im.get(), x, y) & 0xFFFFFF) != paper) {
          out.push_back(x);
          break;
        }
    return out;
  }
  int field_ink_end() {
    const std::vector<int> c = field_ink_columns();
    return c.empty() ? 0 : c.back() + 1;
  }
  int field_height() {
    XWindowAttributes a{};
    return XGetWindowAttributes(d_, command_field(), &a) ? a.height : 0;
  }
  std::vector<std::string> at_field(int x) {
    return {"mousemove", "--window", std::to_string(command_field()), std::to_string(x),
            std::to_string(field_height() / 2)};
  }
  bool click_field(int x, int button = 1) {
    std::vector<std::string> a = at_field(x);
    a.insert(a.end(), {"click", std::to_string(button)});
    return server_->xdotool(a);
  }
  bool drag_field(int from, int to) {
    std::vector<std::string> a = at_field(from);
    a.insert(a.end(), {"mousedown", "1"});
    const std::vector<std::string> mid = at_field((from + to) / 2), end = at_field(to);
    a.insert(a.end(), mid.begin(), mid.end());
    a.insert(a.end(), end.begin(), end.end());
    a.insert(a.end(), {"mouseup", "1"});
    return server_->xdotool(a);
  }
  // A frame wide enough that the command line shows a whole path unscrolled.
  bool widen() {
    if (!server_->xdotool({"windowsize", std::to_string(frame_), "1000", "600"})) return false;
    return eventually([&] {
      XWindowAttributes a{};
      return XGetWindowAttributes(d_, command_field(), &a) && a.width > 500 && synced();
    });
  }
  // Opens the Open: prompt and waits until it shows; the prompt's ink ends
  // at the result.
  int open_prompt() {
    const int empty = field_ink_end();
    if (!keys({"ctrl+o"})) return -1;
    int end = 0;
    if (!eventually([&] { return (end = field_ink_end()) > empty + 10 && synced(); })) return -1;
    return field_ink_end();
  }

  // The ancestor of w that is a child of the root, and its place in the
  // stacking order (higher is nearer the top; -1 when not found).
  int stacking_index(Window w) {
    const Window top = xtest::top_level(d_, w);
    const std::vector<Window> kids = children(DefaultRootWindow(d_));
    const auto it = std::find(kids.begin(), kids.end(), top);
    return it == kids.end() ? -1 : static_cast<int>(it - kids.begin());
  }
  // A rectangle in root coordinates.
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  };
  Rect root_rect(Window w) {
    XWindowAttributes a{};
    Rect r;
    Window child = 0;
    if (!XGetWindowAttributes(d_, w, &a) ||
        !XTranslateCoordinates(d_, w, DefaultRootWindow(d_), 0, 0, &r.x, &r.y, &child))
      return r;
    r.w = a.width, r.h = a.height;
    return r;
  }
  // Another program's window over `r` (and a margin around it), placed
  // where it is asked to be, on top of everything.
  bool cover(const Rect& r, int margin) {
    const int x = std::max(0, r.x - margin), y = std::max(0, r.y - margin);
    cover_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), x, y, r.w + 2 * margin, r.h + 2 * margin, 0, 0, 0x808080);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = x, hints.y = y, hints.width = r.w + 2 * margin, hints.height = r.h + 2 * margin;
    XSetWMNormalHints(d_, cover_, &hints);
    XStoreName(d_, cover_, "cover");
    XMapRaised(d_, cover_);
    XSync(d_, False);
    return eventually([&] {
      XWindowAttributes a{};
      return XGetWindowAttributes(d_, cover_, &a) && a.map_state == IsViewable;
    });
  }
  bool start_twm() {
    const std::string rc = dir_ / "twmrc";
    std::ofstream(rc) << "RandomPlacement\nNoGrabServer\n";
    twm_ = server_->spawn({"/usr/bin/twm", "-f", rc});
    return twm_ && server_->wait_for_window_manager();
  }
  // The viewable windows below w that hold no other, in root coordinates.
  std::vector<std::pair<Window, Rect>> leaves_of(Window w) {
    std::vector<std::pair<Window, Rect>> out;
    for (const Window k : descendants(w)) {
      XWindowAttributes a{};
      if (children(k).empty() && XGetWindowAttributes(d_, k, &a) && a.map_state == IsViewable)
        out.emplace_back(k, root_rect(k));
    }
    return out;
  }

  std::unique_ptr<xtest::ChildProgram> twm_;
  Window cover_ = 0;
};

// A click on the Top of File row puts the cursor at the start of the
// file's first line, where typing and the middle button's paste go in. On
// the Top of File line itself, where the keys can put the cursor, a key
// that would change text does nothing and the message line says why.
TEST_F(EditorMouseFieldsX, TheTopOfFileRowTakesNoKeyUnsaid) {
  const std::string path = dir_ / "top.txt";
  put(path, "abc\ndef\n");
  start({path});
  ASSERT_TRUE(offer("primary", "P"));
  ASSERT_TRUE(offer("clipboard", "C"));
  ASSERT_TRUE(click_row(0, 10));
  ASSERT_TRUE(type("X"));
  ASSERT_TRUE(click_row(0, 3, 2));
  ASSERT_TRUE(synced());
  ASSERT_EQ(message_ink(), 0) << "nothing to say yet";
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(eventually([&] { return slurp(path) == "PXabc\ndef\n"; })) << slurp(path);

  // Up from the first line rests on the Top of File line.
  struct Case {
    const char* what;
    std::vector<std::string> keys;
  };
  for (const Case& c : {Case{"a typed character", {"q"}}, Case{"Tab", {"Tab"}}, Case{"Ctrl+V", {"ctrl+v"}},
                        Case{"Delete", {"Delete"}}, Case{"Backspace", {"BackSpace"}}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(keys({"ctrl+Home", "Up"}));
    ASSERT_TRUE(synced());
    ASSERT_EQ(message_ink(), 0);
    ASSERT_TRUE(keys(c.keys));
    EXPECT_TRUE(eventually([&] { return message_ink() > 20; })) << "the message line says why";
    ASSERT_TRUE(keys({"Down"}));  // the next key clears the word
    ASSERT_TRUE(eventually([&] { return message_ink() == 0; }));
  }
  ASSERT_TRUE(keys({"ctrl+s", "F3"}));
  EXPECT_EQ(exit_status(), 0);
  EXPECT_EQ(slurp(path), "PXabc\ndef\n");
}

// The Open: prompt is a text field for the mouse: a click puts the caret
// where it is, a drag selects what typing replaces.
TEST_F(EditorMouseFieldsX, APromptTakesClicksAndDrags) {
  const std::string a = dir_ / "a.txt", target = dir_ / "target.txt";
  put(a, "first\n");
  struct Case {
    const char* what;
    std::string typed;  // into the prompt
    bool drag;          // from past the text's end to the prompt; else a click
    std::vector<std::string> then;
  };
  const Case cases[] = {
      // A click right after the name's last character: Shift+End and Delete
      // take the blank and the x after it.
      {"a click", target + " x", false, {"shift+End", "Delete"}},
      {"a drag", "junk" + target, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put(target, "hello\n");
    editor_.reset();
    start({a});
    ASSERT_TRUE(widen());
    ASSERT_GT(open_prompt(), 0) << "the prompt shows";
    ASSERT_TRUE(type(c.typed));
    // The caret to the start, away from the end of the text, where the
    // ink is read.
    ASSERT_TRUE(keys({"Home"}));
    ASSERT_TRUE(synced());
    if (c.drag) {
      ASSERT_TRUE(drag_field(field_ink_end() + 20, 3));
      ASSERT_TRUE(type(target));
    } else {
      // The last run of ink is the x; the ink before it ends the name.
      const std::vector<int> ink = field_ink_columns();
      size_t k = ink.size();
      while (k > 1 && ink[k - 1] - ink[k - 2] == 1) --k;
      ASSERT_GE(k, 2u) << "the x shows apart from the name";
      ASSERT_TRUE(click_field(ink[k - 2] + 1));
      ASSERT_TRUE(keys(c.then));
    }
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(type("Q"));
    ASSERT_TRUE(keys({"ctrl+s", "F3"}));
    EXPECT_EQ(exit_status(), 0);
    EXPECT_EQ(slurp(target), "Qhello\n");
    EXPECT_EQ(slurp(a), "first\n");
  }
}

// The prompt takes a paste as any X text field does: the middle button the
// primary selection, Ctrl+V and Shift+Insert the clipboard, each its first
// line only.
TEST_F(EditorMouseFieldsX, APromptTakesPastes) {
  const std::string a = dir_ / "a.txt", target = dir_ / "target.txt";
  put(a, "first\n");
  struct Case {
    const char* what;
    const char* selection;
    int button;  // 0: the keys
    std::vector<std::string> keys;
  };
  for (const Case& c : {Case{"the middle button", "primary", 2, {}}, Case{"Ctrl+V", "clipboard", 0, {"ctrl+v"}},
                        Case{"Shift+Insert", "clipboard", 0, {"shift+Insert"}}}) {
    SCOPED_TRACE(c.what);
    put(target, "hello\n");
    editor_.reset();
    start({a});
    ASSERT_TRUE(offer(c.selection, target + "\nsecond line\n"));
    ASSERT_GT(open_prompt(), 0) << "the prompt shows";
    if (c.button) {
      ASSERT_TRUE(click_field(field_ink_end() + 10, c.button));
    } else {
      ASSERT_TRUE(keys(c.keys));
    }
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(type("Q"));
    ASSERT_TRUE(keys({"ctrl+s", "F3"}));
    EXPECT_EQ(exit_status(), 0);
    EXPECT_EQ(slurp(target), "Qhello\n");
    EXPECT_EQ(slurp(a), "first\n");
  }
}

// A click while Replace asks about a match is no answer: the question
// stays, and the next key answers it instead of going into the text.
TEST_F(EditorMouseFieldsX, AClickDuringReplacesQuestionKeepsTheQuestion) {
  const std::string path = dir_ / "replace.txt";
  put(path, "a cat\nthe cat sat\ncatalog\n");
  start({path});
  ASSERT_TRUE(keys({"alt+s", "r"}));
  ASSERT_TRUE(type("cat"));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(type("dog"));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(eventually([&] { return message_ink() > 0; })) << "the question";
  ASSERT_TRUE(synced());
  ASSERT_TRUE(click_row(3, 2));
  ASSERT_TRUE(synced());
  EXPECT_GT(message_ink(), 0) << "the question is still asked";
  ASSERT_TRUE(keys({"y"}));
  ASSERT_TRUE(eventually([&] { return message_ink() > 0; })) << "the next match's question";
  ASSERT_TRUE(keys({"Escape"}));
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  EXPECT_TRUE(eventually([&] { return slurp(path) == "a dog\nthe cat sat\ncatalog\n"; })) << slurp(path);
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// A message box that another program's window covers comes back on top at
// a click in the editor, with a window manager (twm) and without one; its
// button then answers it.
TEST_F(EditorMouseFieldsX, AClickInTheEditorRaisesACoveredBox) {
  for (const bool wm : {false, true}) {
    SCOPED_TRACE(wm ? "under twm" : "without a window manager");
    const std::string path = dir_ / (wm ? "covered-twm.txt" : "covered.txt");
    put(path, "abc\n");
    editor_.reset();
    twm_.reset();
    if (cover_) {
      XDestroyWindow(d_, cover_);
      cover_ = 0;
    }
    if (wm) {
      ASSERT_TRUE(start_twm()) << "twm did not start";
    }
    start({path});
    ASSERT_TRUE(type("Z"));
    ASSERT_TRUE(keys({"ctrl+q"}));
    const Window box = server_->wait_for_class("Halvorn", "Leaving");
    ASSERT_NE(box, 0u) << "the question about the modified buffer";
    ASSERT_TRUE(synced());
    ASSERT_TRUE(cover(root_rect(xtest::top_level(d_, box)), 30));
    // A point of the editor's text the cover leaves free.
    const Rect p = root_rect(pane_), c = root_rect(xtest::top_level(d_, cover_));
    int px = -1, py = -1;
    for (const auto& [x, y] : {std::pair{p.x + 20, p.y + 20}, std::pair{p.x + p.w - 20, p.y + p.h - 20},
                               std::pair{p.x + 20, p.y + p.h - 20}, std::pair{p.x + p.w - 20, p.y + 20}})
      if (p.holds(x, y) && !c.holds(x, y)) px = x, py = y;
    ASSERT_GE(px, 0) << "no free point of the editor";
    // Again once the editor has the keys from the first click.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      XRaiseWindow(d_, xtest::top_level(d_, cover_));
      XSync(d_, False);
      ASSERT_TRUE(eventually([&] { return stacking_index(cover_) > stacking_index(box); })) << "the box is covered";
      ASSERT_TRUE(server_->xdotool({"mousemove", std::to_string(px), std::to_string(py), "click", "1"}));
      ASSERT_TRUE(synced());
      EXPECT_TRUE(eventually([&] { return stacking_index(box) > stacking_index(cover_); })) << "the box comes on top";
    }
    // Its first button, Yes, at its left.
    std::vector<std::pair<Window, Rect>> parts = leaves_of(box);
    ASSERT_FALSE(parts.empty());
    const auto yes = std::min_element(parts.begin(), parts.end(), [](const auto& l, const auto& r) {
      return l.second.x != r.second.x ? l.second.x < r.second.x : l.second.y > r.second.y;
    });
    ASSERT_TRUE(server_->xdotool({"mousemove", "--window", std::to_string(yes->first),
                                  std::to_string(yes->second.w / 2), std::to_string(yes->second.h / 2), "click", "1"}));
    EXPECT_EQ(exit_status(), 0);
    EXPECT_EQ(slurp(path), "Zabc\n");
  }
}

}  // namespace
