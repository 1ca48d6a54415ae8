// Tile and cascade from the frame's Window menu, and minimised windows
// brought back: the real zorvex program on a private X server with files
// each in an editor window, arranged through the menu's mnemonics and the
// windows' own buttons; the child frames are checked by their geometry in
// the MDI client and by the text each one shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/editor_x_fixture.h"

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include "tests/support/xvfb.h"

namespace {

using editor_x::eventually;

struct ChildBox {
  int x, y, w, h;
  bool operator==(const ChildBox&) const = default;
};

std::string show(const std::vector<ChildBox>& v) {
  std::string s;
  for (const ChildBox& b : v)
    s += " (" + std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) + "x" +
         std::to_string(b.h) + ")";
  return s;
}

class MdiArrangeX : public editor_x::EditorXFixture {
 protected:
  MdiArrangeX() : EditorXFixture("zvx-mdi-arrange") {}

  // The mapped child frames of the MDI client, bottom of the stacking
  // order first.
  std::vector<ChildBox> frames() {
    std::vector<ChildBox> out;
    XSync(d_, False);
    for (Window k : children(pane_)) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, k, &a) && a.map_state == IsViewable && a.width > 60)
        out.push_back({a.x, a.y, a.width, a.height});
    }
    return out;
  }
  ChildBox client() {
    XWindowAttributes a{};
    XGetWindowAttributes(d_, pane_, &a);
    return {0, 0, a.width, a.height};
  }
  // Pixels of a box of the MDI client (children included) unlike the
  // text's paper: the text each window shows.
  int text_ink(const ChildBox& b) { return ink_in(pane_, b.x + 8, b.y + b.h / 3, b.x + b.w - 24, b.y + b.h - 24); }

  // Alt+W, then the item's mnemonic.
  bool window_menu(const std::string& letter) {
    return keys({"alt+w"}) && eventually([&] { return open_popup() != 0; }) && keys({letter}) &&
           eventually([&] { return open_popup() == 0; });
  }

  // The child frame shown at `b`, or 0.
  Window frame_at(const ChildBox& b) {
    for (Window w : mapped_with(1)) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, w, &a) && ChildBox{a.x, a.y, a.width, a.height} == b) return w;
    }
    return 0;
  }
  // One of the square parts along the top of a frame's top form, left to
  // right: 0 the system-menu button, 1 minimise, 2 maximise.
  Window square_part(Window frame, size_t which) {
    const std::vector<Window> top = children(frame);
    if (top.size() != 1) return 0;
    std::vector<std::pair<int, Window>> squares;
    for (Window k : children(top[0])) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, k, &a) && a.y == 0 && a.width == a.height && a.width > 8)
        squares.emplace_back(a.x, k);
    }
    std::sort(squares.begin(), squares.end());
    return squares.size() == 3 ? squares[which].second : 0;
  }
  Window minimise_button(Window frame) { return square_part(frame, 1); }
  // The glyph pixels of a frame's caption: in the widest part along the top
  // of its top form, those unlike the colour at its right end (the count
  // is the same whether the frame is drawn active or not); -1 unread.
  int caption_ink(Window frame) {
    const std::vector<Window> top = children(frame);
    if (top.size() != 1) return -1;
    Window title = 0;
    int widest = 0;
    for (Window k : children(top[0])) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, k, &a) && a.y == 0 && a.width > a.height && a.width > widest)
        widest = a.width, title = k;
    }
    return title ? ink_on_own_paper(title) : -1;
  }
};

TEST_F(MdiArrangeX, ThreeWindowsTiledBothWaysThenCascadedFromTheWindowMenu) {
  std::vector<std::string> paths;
  for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
    paths.push_back(dir_ / name);
    std::ofstream f(paths.back());
    for (int i = 0; i < 40; ++i) f << "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\n";
  }
  start({paths[0]});
  ASSERT_FALSE(HasFatalFailure());
  // The other two each in a window of its own, opened from the command line.
  for (size_t k = 1; k < paths.size(); ++k) {
    ASSERT_TRUE(click_command_line());
    ASSERT_TRUE(type("open-file +i " + paths[k]));
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(eventually([&] { return frames().size() == k + 1; })) << show(frames());
  }
  ASSERT_TRUE(eventually([&] { return frames().size() == 3; })) << show(frames());
  const ChildBox c = client();

  // Side by side: three columns the client's height, the first columns a
  // pixel wider when the width does not divide by three.
  ASSERT_TRUE(window_menu("v"));
  const int cw = c.w / 3, extra = c.w - 3 * cw;
  std::vector<ChildBox> want;
  for (int k = 0, x = 0; k < 3; ++k) {
    const int w = cw + (k < extra ? 1 : 0);
    want.push_back({x, 0, w, c.h});
    x += w;
  }
  std::vector<ChildBox> got;
  auto sorted = [&] {
    got = frames();
    std::sort(got.begin(), got.end(),
              [](const ChildBox& a, const ChildBox& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return got;
  };
  EXPECT_TRUE(eventually([&] { return sorted() == want; })) << "got" << show(got) << " want" << show(want);
  for (const ChildBox& b : want) EXPECT_TRUE(eventually([&] { return text_ink(b) > 200; })) << show({b});

  // Stacked: one column of three rows.
  ASSERT_TRUE(window_menu("h"));
  const int rh = c.h / 3, extra_h = c.h - 3 * rh;
  want.clear();
  for (int k = 0, y = 0; k < 3; ++k) {
    const int h = rh + (k < extra_h ? 1 : 0);
    want.push_back({0, y, c.w, h});
    y += h;
  }
  EXPECT_TRUE(eventually([&] { return sorted() == want; })) << "got" << show(got) << " want" << show(want);
  for (const ChildBox& b : want) EXPECT_TRUE(eventually([&] { return text_ink(b) > 200; })) << show({b});

  // Cascade: 27/40 of the client each, stepping down and right by one
  // step, the top of the stacking order furthest from the corner.
  ASSERT_TRUE(window_menu("a"));
  const int w = c.w * 27 / 40, h = c.h * 27 / 40;
  EXPECT_TRUE(eventually([&] {
    got = frames();
    if (got.size() != 3) return false;
    const int z = got[1].x;
    return z > 0 && got[0] == ChildBox{0, 0, w, h} && got[1] == ChildBox{z, z, w, h} &&
           got[2] == ChildBox{2 * z, 2 * z, w, h};
  })) << "got"
      << show(got);
  // The top window is whole: its text shows in its lower right part,
  // which covers the others.
  if (got.size() == 3) {
    EXPECT_GT(text_ink({got[2].x + got[2].w / 2, got[2].y, got[2].w / 2, got[2].h}), 200);
  }
}

// A window minimised by its button comes back by every way that switches
// to it: a double click on its icon's picture or label, its entry in the
// Window menu, F6 and Ctrl+F6 (Next window); each time it takes its tiled
// place again with its text and its full caption (an icon's label is the
// file's name alone), and the next minimise finds its icon where it was.
TEST_F(MdiArrangeX, AMinimisedWindowComesBackByItsIconTheWindowMenuAndTheSwitchingKeys) {
  std::vector<std::string> paths;
  for (const char* name : {"one.txt", "two.txt"}) {
    paths.push_back(dir_ / name);
    std::ofstream f(paths.back());
    for (int i = 0; i < 40; ++i) f << "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW\n";
  }
  start({paths[0], paths[1]});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(window_menu("v"));
  const ChildBox c = client();
  const ChildBox left{0, 0, c.w - c.w / 2, c.h}, right{c.w - c.w / 2, 0, c.w / 2, c.h};
  ASSERT_TRUE(eventually([&] { return frame_at(left) && frame_at(right); })) << show(frames());
  ASSERT_TRUE(synced());
  const int full_caption = caption_ink(frame_at(left));
  ASSERT_GT(full_caption, 0);

  // The left window to an icon: two.txt, the last named, in front and so
  // the first tiled; the second entry of the Window menu.
  auto minimise = [&] {
    const Window f = frame_at(left), button = minimise_button(f);
    if (!button || !server_->click(button, 4, 4)) return Window{0};
    Window icon = 0;
    eventually([&] {
      const std::vector<Window> icons = mapped_with(2);
      icon = icons.size() == 1 && !frame_at(left) ? icons[0] : 0;
      return icon != 0;
    });
    return icon;
  };
  // The icon's picture and label, top to bottom.
  auto parts = [&](Window icon) {
    std::vector<std::pair<int, Window>> by_y;
    for (Window k : children(icon)) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d_, k, &a)) by_y.emplace_back(a.y, k);
    }
    std::sort(by_y.begin(), by_y.end());
    return by_y;
  };
  struct Way {
    const char* name;
    std::function<bool(Window icon)> bring_back;
  };
  auto double_click = [&](int part) {
    return [&, part](Window icon) {
      const auto p = parts(icon);
      return p.size() == 2 && server_->xdotool({"mousemove", "--window", std::to_string(p[part].second), "6", "6",
                                                "click", "--repeat", "2", "--delay", "80", "1"});
    };
  };
  const Way ways[] = {
      {"a double click on the icon's picture", double_click(0)},
      {"a double click on the icon's label", double_click(1)},
      {"its entry in the Window menu", [&](Window) { return window_menu("2"); }},
      {"F6", [&](Window) { return keys({"F6"}); }},
      {"Ctrl+F6", [&](Window) { return keys({"ctrl+F6"}); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const Window icon = minimise();
    ASSERT_NE(icon, 0u) << "no icon: " << show(frames());
    ASSERT_TRUE(way.bring_back(icon));
    EXPECT_TRUE(eventually([&] { return frame_at(left) && mapped_with(2).empty(); }))
        << "still an icon: " << show(frames());
    EXPECT_TRUE(eventually([&] { return text_ink(left) > 200; })) << "its text shows";
    ASSERT_TRUE(synced());
    EXPECT_EQ(caption_ink(frame_at(left)), full_caption) << "its caption names the file in full";
    // No menu left open over it.
    ASSERT_TRUE(eventually([&] { return open_popup() == 0; }));
    ASSERT_TRUE(server_->focus(frame_));
  }
}

// A window's system menu, opened by a click on its button or on its icon,
// opens on the first item that can be chosen (a window's Restore is grayed,
// an icon's is not), and the help that item put on the message line goes
// when the menu closes.
TEST_F(MdiArrangeX, ASystemMenuOpensOnAnItemThatCanBeChosenAndTakesItsHelpAway) {
  const std::string a = dir_ / "a.txt", b = dir_ / "b.txt";
  std::ofstream(a) << "a\n";
  std::ofstream(b) << "b\n";
  start({a, b});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(window_menu("v"));
  ASSERT_TRUE(eventually([&] { return mapped_with(1).size() == 2; })) << show(frames());
  ASSERT_TRUE(synced());
  // The row bands of the open menu, and which of them is highlighted: drawn
  // in the menu's text colour (black) over most of its width.
  auto highlighted_row = [&](Window menu) {
    const std::vector<std::array<int, 2>> bands = menu_rows(menu);
    XWindowAttributes at{};
    if (bands.size() < 5 || !XGetWindowAttributes(d_, menu, &at)) return -1;
    for (size_t k = 0; k < bands.size(); ++k) {
      const int y = (bands[k][0] + bands[k][1]) / 2;
      int dark = 0;
      for (int x = 4; x < at.width - 4; ++x) dark += (server_->pixel(menu, x, y).value_or(~0ul) & 0xFFFFFF) == 0;
      if (dark > (at.width - 8) * 2 / 3) return static_cast<int>(k);
    }
    return -1;
  };
  struct Case {
    const char* what;
    std::function<bool()> open;
    int row;  // the highlighted row: 0 Restore, 1 Move
  };
  const Case cases[] = {
      {"a window's button",
       [&] {
         const std::vector<Window> shown = mapped_with(1);
         return !shown.empty() && server_->click(square_part(shown.back(), 0), 4, 4);
       },
       1},
      {"an icon",
       [&] {
         const std::vector<Window> shown = mapped_with(1);
         Window icon = 0;
         if (shown.empty() || !server_->click(minimise_button(shown.back()), 4, 4) ||
             !eventually([&] { return mapped_with(2).size() == 1; }) || !synced())
           return false;
         icon = mapped_with(2)[0];
         std::vector<std::pair<int, Window>> parts;
         for (Window k : children(icon)) {
           XWindowAttributes at{};
           if (XGetWindowAttributes(d_, k, &at)) parts.emplace_back(at.y, k);
         }
         std::sort(parts.begin(), parts.end());
         return !parts.empty() && server_->click(parts[0].second, 6, 6);  // its picture
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(synced());
    ASSERT_TRUE(c.open());
    Window menu = 0;
    ASSERT_TRUE(eventually([&] { return (menu = open_popup()) != 0; })) << "no menu";
    ASSERT_TRUE(synced());
    EXPECT_TRUE(eventually([&] { return highlighted_row(menu) == c.row; })) << highlighted_row(menu);
    EXPECT_TRUE(eventually([&] { return message_ink() > 30; })) << "the item's help shows";
    ASSERT_TRUE(keys({"Escape"}));
    ASSERT_TRUE(eventually([&] { return open_popup() == 0; }));
    ASSERT_TRUE(synced());
    EXPECT_EQ(message_ink(), 0) << "the help is gone with the menu";
  }
}

// Cascaded, the window behind minimised (a.txt's: the one in front covers
// the other's title bar but not the one behind), F6 brings it back in front
// of the other, drawn active (the active colour on its frame's border), and
// the typing goes into it.
TEST_F(MdiArrangeX, F6BringsAWindowBackFromItsIconToTheFront) {
  constexpr unsigned long kActive = 0x808080;  // mdiChildFrameActiveColor's default
  const std::string a = dir_ / "a.txt", b = dir_ / "b.txt";
  std::ofstream(a) << "a\n";
  std::ofstream(b) << "b\n";
  start({a, b});
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(window_menu("a"));  // cascade
  ASSERT_TRUE(synced());
  // The colour of a frame's left border, half way down.
  auto border = [&](Window f) {
    XWindowAttributes at{};
    if (!XGetWindowAttributes(d_, f, &at)) return ~0ul;
    return server_->pixel(f, 1, at.height / 2).value_or(~0ul) & 0xFFFFFF;
  };
  std::vector<Window> shown = mapped_with(1);
  ASSERT_EQ(shown.size(), 2u);
  const Window back = shown.front(), front = shown.back();  // a.txt's, b.txt's
  ASSERT_TRUE(eventually([&] { return border(front) == kActive && border(back) != kActive; }))
      << std::hex << border(front) << " " << border(back);
  const Window button = minimise_button(back);
  ASSERT_NE(button, 0u);
  ASSERT_TRUE(server_->click(button, 4, 4));
  ASSERT_TRUE(eventually([&] { return mapped_with(2).size() == 1 && mapped_with(1).size() == 1; })) << show(frames());
  ASSERT_TRUE(keys({"F6"}));
  ASSERT_TRUE(synced());
  EXPECT_TRUE(eventually([&] {
    shown = mapped_with(1);
    return shown.size() == 2 && shown.back() == back && mapped_with(2).empty();
  })) << "a.txt's window is not in front";
  EXPECT_TRUE(eventually([&] { return border(back) == kActive && border(front) != kActive; }))
      << std::hex << "a.txt " << border(back) << ", b.txt " << border(front);
  ASSERT_TRUE(type("y"));
  ASSERT_TRUE(keys({"ctrl+s"}));
  ASSERT_TRUE(synced());
  EXPECT_TRUE(eventually([&] { return editor_x::slurp(a) == "ya\n"; })) << editor_x::slurp(a);
  EXPECT_EQ(editor_x::slurp(b), "b\n");
  ASSERT_TRUE(keys({"ctrl+q"}));
  EXPECT_EQ(exit_status(), 0);
}

}  // namespace
