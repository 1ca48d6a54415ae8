// Pictures on forms in the shipped editor: a bitmap file shown in an image,
// a frame of a picture strip, and what a bad bitmap file says.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/bitmap_file.h"
#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::slurp;
using probe::start;
using xtest::box_pixels;

// Picture resources read from files in the shipped editor, shown by images
// (which have no window). A bitmap file becomes a picture; a file that is no
// picture (no "BM") is refused with -2551. An image given the picture and then told
// to size itself takes the picture's size; one showing a strip of three
// frames (red, green, blue) is a third as wide and shows the frame its
// value names. The names have a directory part, so the macro path is not
// searched. The form is in pixels: the images at (20,20) and (100,20); F9
// sets the strip's value to 2, F8 gives the red image a border, which
// sizes it again a pixel larger on each side.
const std::string kPictureProbe =
    R"(
global strip = "0"
global image = "0"
global pform = "0"
global bands_pic = "0"

proc make-image(form, x, picture, frames)
  var id
)" + probe::make_control({.type = "15", .box = "$x 20 60 60", .var = "id", .maker = ""}) +
    R"(  push_var $id
  push_var $picture
  property_set_handle "picture", 0
  push_var $id
  push_var $frames
  property_set_handle "frames", 0
  push_var $id
  push_const "1"
  property_set_handle "auto-size", 0
  push_var $id
  return_value
end

private size(id)
  push_var $id
  property_get_handle "width", 0
  push_const "x"
  concat
  push_var $id
  property_get_handle "height", 0
  concat
  return_value
end

proc probe-value()
  push_var $strip
  push_const "2"
  property_set_handle "value", 0
  push_const "value"
  push_const "2"
  call_link 2, note
  return
end

)" + probe::quit_on("F12") +
    R"(
proc probe-border()
  push_var $image
  push_const "1"
  property_set_handle "border-style", 0
  push_const "bordered"
  push_var $image
  call_link 1, size
  call_link 2, note
  return
end

bind "default-keys" F9 probe-value
bind "default-keys" F8 probe-border

private probe()
  var form
  var red
  var bands
  push_const "./red.bmp"
  push_const "256"
  insert_name 2
  assign $red
  push_const "pic-rc"
  push_var $rc
  call_link 2, note
  push_const "./bands.bmp"
  push_const "256"
  insert_name 2
  assign $bands
  push_const "./notes.txt"
  push_const "256"
  insert_name 2
  pop
  push_const "text-rc"
  push_var $rc
  call_link 2, note
)" + probe::make_form({.caption = "Probe picture", .width = "4500", .height = "3000", .maker = "", .pixels = false}) +
    R"(  push_var $form
  assign $pform
  push_var $bands
  assign $bands_pic
  push_var $form
  push_const "3"
  property_set_handle "scale-mode", 0
  push_var $form
  push_const "20"
  push_var $red
  push_const "1"
  call_link 4, make-image
  assign $image
  push_const "size"
  push_var $image
  call_link 1, size
  call_link 2, note
  push_var $form
  push_const "100"
  push_var $bands
  push_const "3"
  call_link 4, make-image
  assign $strip
  push_var $strip
  push_const "1"
  property_set_handle "value", 0
  push_const "strip-size"
  push_var $strip
  call_link 1, size
  call_link 2, note
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end
)";

TEST(ProbeForms, APictureReadFromABitmapFileShowsInAnImage) {
  auto bands = [](int x) { return x < 10 ? 0xFF0000u : x < 20 ? 0x00FF00u : 0x0000FFu; };
  auto p = start({.source = kPictureProbe,
                  .files = {{"red.bmp", probe::bitmap_file(12, 8, [](int) { return 0xFF0000u; })},
                            {"bands.bmp", probe::bitmap_file(30, 8, bands)},
                            {"notes.txt", "not a picture\n"}}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  EXPECT_EQ(p->note("pic-rc"), "0") << p->notes();
  EXPECT_EQ(p->note("text-rc"), "-2551") << p->notes();
  EXPECT_EQ(p->note("size"), "12x8") << "auto-size takes the picture's size\n" << p->notes();
  EXPECT_EQ(p->note("strip-size"), "10x8") << "one frame of three\n" << p->notes();
  const Window form = p->wait_window("Probe picture", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  // The images have no window: their pixels are in the form's client, the
  // largest window below the form.
  const Window client = largest_shown_below(*p, form);
  ASSERT_NE(client, 0u);
  auto pixels_of = [&](int x, unsigned long colour) {
    const std::vector<unsigned long> box = box_pixels(p->display(), client, x - 10, 10, 40, 30);
    return static_cast<int>(std::count(box.begin(), box.end(), colour));
  };
  int n = -1;
  EXPECT_TRUE(xtest::eventually([&] { return (n = pixels_of(20, 0xFF0000ul)) == 12 * 8; }, 5s))
      << n << " red pixels where the 12x8 picture shows";
  EXPECT_TRUE(xtest::eventually(
      [&] { return (n = pixels_of(100, 0x00FF00ul)) == 10 * 8 && pixels_of(100, 0xFF0000ul) == 0; }, 5s))
      << n << " green pixels where the strip's second frame shows";
  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  ASSERT_TRUE(p->wait_note("value")) << p->notes();
  EXPECT_TRUE(xtest::eventually(
      [&] { return (n = pixels_of(100, 0x0000FFul)) == 10 * 8 && pixels_of(100, 0x00FF00ul) == 0; }, 5s))
      << n << " blue pixels once the value names the third frame";
  ASSERT_TRUE(p->keys(p->frame(), {"F8"}));
  EXPECT_EQ(p->wait_note("bordered"), "14x10") << p->notes();
  // The frame is drawn first and the picture over it from the top-left
  // corner (no inset outside the designer): the frame shows on the right
  // and at the bottom.
  EXPECT_TRUE(xtest::eventually([&] { return (n = pixels_of(20, 0xFF0000ul)) == 12 * 8; }, 5s)) << n << " red pixels";
  EXPECT_TRUE(xtest::eventually([&] { return (n = pixels_of(20, 0x000000ul)) >= 14 + 10 - 1; }, 5s))
      << n << " black pixels of the border";
  probe::end_with_key(*p, p->frame());
}

// Keys of a second probe on the picture form: F7 stretches the strip image
// over 40 x 24 pixels with its second frame shown; F6 adds a picture box
// 30 x 16 pixels showing the strip's third frame stretched.
const std::string kPictureFramesKeys = R"(
proc probe-stretch()
  push_var $strip
  push_const "0"
  property_set_handle "auto-size", 0
  push_var $strip
  push_const "1"
  property_set_handle "stretch", 0
  push_var $strip
  push_const "40"
  property_set_handle "width", 0
  push_var $strip
  push_const "24"
  property_set_handle "height", 0
  push_var $strip
  push_const "1"
  property_set_handle "value", 0
  push_const "stretched"
  push_var $strip
  call_link 1, size
  call_link 2, note
  return
end

proc probe-box()
  var box
)" + probe::make_control({.type = "14", .parent = "$pform", .box = "160 20 30 16", .var = "box", .maker = ""}) +
                                       R"(  push_var $box
  push_const "0"
  property_set_handle "border-style", 0
  push_var $box
  push_const "0"
  property_set_handle "auto-size", 0
  push_var $box
  push_const "1"
  property_set_handle "stretch", 0
  push_var $box
  push_var $bands_pic
  property_set_handle "picture", 0
  push_var $box
  push_const "3"
  property_set_handle "frames", 0
  push_var $box
  push_const "2"
  property_set_handle "value", 0
  push_const "box"
  push_var $box
  call_link 1, size
  call_link 2, note
  return
end

bind "default-keys" F7 probe-stretch
bind "default-keys" F6 probe-box
)";

// A stretched frame of a strip shows only that frame's colours, scaled to
// the whole object: in an image control and in a picture box.
TEST(ProbeForms, AStretchedFrameOfAPictureStripShowsOnlyThatFrame) {
  auto bands = [](int x) { return x < 10 ? 0xFF0000u : x < 20 ? 0x00FF00u : 0x0000FFu; };
  auto p = start({.source = std::string(kPictureProbe) + kPictureFramesKeys,
                  .files = {{"red.bmp", probe::bitmap_file(12, 8, [](int) { return 0xFF0000u; })},
                            {"bands.bmp", probe::bitmap_file(30, 8, bands)},
                            {"notes.txt", "not a picture\n"}}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe picture", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  const Window client = largest_shown_below(*p, form);
  ASSERT_NE(client, 0u);
  // Colours in a box around an object at (x, 20), 20 pixels to spare.
  auto count = [&](int x, unsigned long colour) {
    const std::vector<unsigned long> box = box_pixels(p->display(), client, x - 10, 10, 60, 44);
    return static_cast<int>(std::count(box.begin(), box.end(), colour));
  };
  ASSERT_TRUE(p->keys(p->frame(), {"F7"}));
  EXPECT_EQ(p->wait_note("stretched"), "40x24") << p->notes();
  int n = -1;
  EXPECT_TRUE(xtest::eventually(
      [&] { return (n = count(100, 0x00FF00ul)) == 40 * 24 && count(100, 0xFF0000ul) + count(100, 0x0000FFul) == 0; },
      5s))
      << n << " green pixels; red " << count(100, 0xFF0000ul) << ", blue " << count(100, 0x0000FFul)
      << ": the second frame alone over 40 x 24";
  ASSERT_TRUE(p->keys(p->frame(), {"F6"}));
  EXPECT_EQ(p->wait_note("box"), "30x16") << p->notes();
  EXPECT_TRUE(xtest::eventually(
      [&] { return (n = count(160, 0x0000FFul)) == 30 * 16 && count(160, 0xFF0000ul) + count(160, 0x00FF00ul) == 0; },
      5s))
      << n << " blue pixels; red " << count(160, 0xFF0000ul) << ", green " << count(160, 0x00FF00ul)
      << ": the third frame alone over the picture box";
  probe::end_with_key(*p, p->frame());
}

// Bitmap files read as pictures in the shipped editor: a damaged one is an
// invalid bitmap file (-2551), a sound one in a form the editor does not
// take an unsupported graphics format (-2550).
TEST(ProbeForms, BadBitmapFilesSayWhatIsWrongWithThem) {
  const std::string good = probe::bitmap_file(4, 2, [](int) { return 0x00FF00u; });
  auto patched = [&](int at, unsigned v, int n) {
    std::string b = good;
    for (int i = 0; i < n; ++i) b[static_cast<size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
  };
  struct Case {
    const char* file;
    std::string bytes;
    const char* rc;
  };
  const Case cases[] = {
      {"good.bmp", good, "0"},
      {"truncated.bmp", good.substr(0, good.size() - 5), "-2551"},
      {"top-down.bmp", patched(22, static_cast<unsigned>(-2), 4), "-2551"},
      // 8 bits a pixel want a table of 256 colours before the pixels.
      {"short-table.bmp", patched(28, 8, 2), "-2551"},
      {"no-magic.bmp", "XX" + good.substr(2), "-2551"},
      {"two-planes.bmp", patched(26, 2, 2), "-2550"},
  };
  std::string body;
  std::vector<std::pair<std::string, std::string>> files;
  for (const Case& c : cases) {
    body += "  push_const \"./" + std::string(c.file) + "\"\n  push_const \"256\"\n  insert_name 2\n  pop\n";
    body += "  push_const \"" + std::string(c.file) + "\"\n  push_var $rc\n  call_link 2, note\n";
    files.emplace_back(c.file, c.bytes);
  }
  const ProbeResult r =
      probe::run_to_end({.source = "private probe()\n" + body + "  exit 0\n  return\nend\n", .files = files});
  ASSERT_TRUE(r.ended) << r.describe();
  for (const Case& c : cases) EXPECT_EQ(r.note(c.file), c.rc) << c.file << "\n" << r.describe();
}

}  // namespace
