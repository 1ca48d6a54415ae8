// The font dialog's window: a fixed-size frame titled "Font" whose client
// draws the model of font_dialog.cpp (face list, size field and list, bold
// and italic boxes, a sample line in the chosen font) and holds the OK and
// Cancel buttons. A loop of its own serves it until the user answers, with
// every other top-level frame disabled meanwhile; keys go to the model
// whatever has the focus.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "display/display_state.h"
#include "forms/font_dialog.h"
#include "forms/objects.h"
#include "macro/interpreter.h"
#include "winsys/classes.h"
#include "winsys/colours.h"
#include "winsys/draw.h"
#include "winsys/focus.h"
#include "winsys/fonts.h"
#include "winsys/keysyms.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/paint.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/winsys_state.h"
#include "winsys/xinit.h"
#include "winsys/xwindows.h"

namespace {

// The ids the OK and Cancel buttons are made with; a ZWM_COMMAND's mp1 is compared against them in
// run_loop.
constexpr int kOkId = 1, kCancelId = 2;
// The frame is made with this size as its size, its least and its greatest, and the client covers
// it. The same numbers centre it: on a 1024 by 768 screen the frame goes to x (1024 - 460) / 2 =
// 282 and y (768 - 300) / 2 = 234.
constexpr int kWidth = 460, kHeight = 300;

// A rectangle of the client, top-left at x, y. hit takes the left and top edges in and leaves the
// right and bottom ones out, so the face list with x 10 and w 220 takes px 10 through 229.
struct Box {
  int x, y, w, h;
  bool hit(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Where things go in the client.
constexpr Box kFaceList{10, 26, 220, 160};
// The size field sits above the size list with a gap from y 46 to 49, so a click lands in at most
// one of them.
constexpr Box kSizeField{240, 26, 80, 20};
constexpr Box kSizeList{240, 50, 80, 136};
constexpr Box kBoldBox{340, 28, 110, 18};
constexpr Box kItalicBox{340, 52, 110, 18};
// Native buttons are made on these two boxes; the client paints only the focus mark around them.
constexpr Box kOkButton{340, 110, 110, 28};
constexpr Box kCancelButton{340, 146, 110, 28};
// The "Sample:" label goes 18 pixels above this box, at y 188, below the lists that end at y 185.
constexpr Box kSample{10, 206, 440, 80};
constexpr const char* kSampleText = "AaBbYyZz 0123";

// The state of one shown dialog, kept on font_dialog_native's stack. The client's user word points
// at it so paint_dialog can reach the model, and that word is zeroed before the frame is
// destroyed.
struct DialogWin {
  FontDialog model;
  XfWindow* frame = nullptr;
  XfWindow* client = nullptr;
  XfWindow* ok = nullptr;
  XfWindow* cancel = nullptr;
  // The label font; every text but the sample is drawn in it.
  const XfFont* font = nullptr;
  // Height of one list row in pixels: ascent + descent + 2 of the label font when its extent is
  // known, else 16.
  int32_t row = 16;
};

// Whole rows that fit inside a list box's one-pixel frame, never fewer than 1; a row height of
// zero or less counts as 1. For the face list with row 16: (160 - 2) / 16 = 9 rows.
int rows_of(const Box& b, int32_t row) { return std::max((b.h - 2) / std::max(row, 1), 1); }

// Colours of the window API (0x00BBGGRR).
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kNavy = 0x800000;

// The box filled; WinFillRect fills its rectangle right and bottom included.
void fill(DrawContext* dc, const Box& b, uint32_t colour) {
  // The far corner is x + w - 1 and y + h - 1 because the fill takes it in: the face list fills x
  // 10..229 and y 26..185.
  Brush brush{};
  WinMakeSolidBrush(&brush, colour);
  const WinRect r{b.x, b.y, b.x + b.w - 1, b.y + b.h - 1};
  WinFillRect(dc, &r, &brush);
}

// Later outlines and lines take this pen's colour; line has no colour of its own and draws with
// whatever pen was selected last.
void use_pen(DrawContext* dc, uint32_t colour) {
  Pen pen{};
  WinMakePen(&pen, 0, 1, colour);
  WinSelectPen(nullptr, dc, &pen);
}

// The outline of the box, its last row and column included.
void frame_rect(DrawContext* dc, const Box& b, uint32_t colour) {
  use_pen(dc, colour);
  WinRectangle(dc, b.x, b.y, b.x + b.w, b.y + b.h);
}

// Draws with the selected pen; in paint_check that is the black one frame_rect has just selected.
void line(DrawContext* dc, int x0, int y0, int x1, int y1) {
  const XfPoint ends[2] = {{x0, y0}, {x1, y1}};
  WinPolyline(dc, ends, 2);
}

// The font is handed to the context in a FontAttrs record; text drawn after it uses this font
// until another one is selected.
void use_font(DrawContext* dc, const XfFont* font) {
  FontAttrs attrs{};
  attrs.length = 280;
  attrs.font = const_cast<XfFont*>(font);
  WinSelectFont(nullptr, dc, &attrs);
}

// Text at its top-left in the selected font.
void draw_text(DrawContext* dc, int x, int y, const std::string& s, uint32_t colour) {
  WinSetTextColor(dc, colour);
  WinTextOut(dc, x, y, s.data(), static_cast<int32_t>(s.size()));
}

// Shows items from index top on, one per row, while both rows and items last. With 9 rows, top 5
// and 12 items it draws items 5 to 11. The chosen item is drawn white on navy if it is on screen,
// and a chosen value of -1 marks nothing.
void paint_list(DrawContext* dc, const DialogWin& dw, const Box& b, const std::vector<std::string>& items, int chosen,
                int top) {
  fill(dc, b, kWhite);
  frame_rect(dc, b, kBlack);
  const int rows = rows_of(b, dw.row);
  for (int r = 0; r < rows && top + r < static_cast<int>(items.size()); ++r) {
    // Row r starts one pixel below the box's top edge; its text goes 4 pixels in and 1 down.
    const int i = top + r, y = b.y + 1 + r * dw.row;
    if (i == chosen) fill(dc, Box{b.x + 1, y, b.w - 2, dw.row}, kNavy);
    draw_text(dc, b.x + 4, y + 1, items[static_cast<size_t>(i)], i == chosen ? kWhite : kBlack);
  }
}

// A 13-pixel square centred in the box: for the 18-high bold box it starts at b.y + 2. The tick is
// two strokes drawn twice, the second pass one pixel lower to thicken it. The label starts 6
// pixels right of the square.
void paint_check(DrawContext* dc, const Box& b, const char* label, bool on) {
  const int s = 13, y = b.y + (b.h - s) / 2;
  fill(dc, Box{b.x, y, s, s}, kWhite);
  frame_rect(dc, Box{b.x, y, s, s}, kBlack);
  if (on) {
    line(dc, b.x + 3, y + 6, b.x + 5, y + 9);
    line(dc, b.x + 5, y + 9, b.x + 9, y + 3);
    line(dc, b.x + 3, y + 7, b.x + 5, y + 10);
    line(dc, b.x + 5, y + 10, b.x + 9, y + 4);
  }
  draw_text(dc, b.x + s + 6, b.y + 1, label, kBlack);
}

// The chosen font opened through the font cache; null when there is none.
const XfFont* sample_font(XfSystem& xs, const FontDialog& m) {
  FontChoice c;
  if (!fontdlg_choice(m, &c)) return nullptr;
  FontDescription desc = font_description(c.face.c_str(), c.size, (c.style & 0xF) | (m.flags & 2 ? 0x200 : 0));
  const int32_t slot = font_cache_find(xs, &desc);
  const FontAttrs* a = slot < 0 ? nullptr : font_cache_attrs(xs, slot);
  return a ? a->font : nullptr;
}

// Repaints the whole client from the model on each paint. Without a DialogWin attached, before
// user is set or after it is zeroed, it only validates the window so the paint is not asked for
// again.
void paint_dialog(XfWindow* client) {
  XfSystem& xs = xf_of(client);
  auto* dw = reinterpret_cast<DialogWin*>(client->user);
  if (!dw) {
    xfValidateWindow(client);
    return;
  }
  const FontDialog& m = dw->model;
  DrawContext context{};
  DrawContext* dc = &context;
  WinBeginPaint(dc, client, nullptr);
  WinSetBkMode(dc, 57);  // text over what lies below
  use_font(dc, dw->font);
  // The background is the dialog colour, turned from a pixel into the window API's BGR form.
  fill(dc, Box{0, 0, kWidth, kHeight}, xfPixelToBgr(xs, xfQueryColormap(xs), xf_dialog_pixel(xs)));
  draw_text(dc, kFaceList.x, 6, "Font:", kBlack);
  draw_text(dc, kSizeField.x, 6, "Size:", kBlack);
  draw_text(dc, kSample.x, kSample.y - 18, "Sample:", kBlack);
  paint_list(dc, *dw, kFaceList, m.faces, m.face, m.face_top);
  fill(dc, kSizeField, kWhite);
  frame_rect(dc, kSizeField, kBlack);
  draw_text(dc, kSizeField.x + 4, kSizeField.y + 2, m.size_field, kBlack);
  paint_list(dc, *dw, kSizeList, m.sizes, m.size, m.size_top);
  paint_check(dc, kBoldBox, "Bold", m.bold);
  paint_check(dc, kItalicBox, "Italic", m.italic);
  // The sample in the chosen font, on white inside a frame, clipped to it.
  fill(dc, kSample, kWhite);
  frame_rect(dc, kSample, kBlack);
  int32_t ascent = 0, descent = 0;
  // The sample is drawn only when xf_font_extent succeeds for the font found, since its height
  // centres the text.
  if (const XfFont* f = sample_font(xs, m); xf_font_extent(f, &ascent, &descent)) {
    use_font(dc, f);
    WinSetTextColor(dc, kBlack);
    const WinRect inside{kSample.x + 1, kSample.y + 1, kSample.x + kSample.w - 1, kSample.y + kSample.h - 1};
    const int h = ascent + descent;
    // The text starts at the top + (80 - h) / 2, and at least 1: a 20-pixel font starts 30 pixels
    // down. A font taller than 78 pixels starts 1 pixel in and is cut at the inside rectangle.
    WinExtTextOut(dc, kSample.x + 8, kSample.y + std::max((kSample.h - h) / 2, 1), 2, &inside, kSampleText,
                  static_cast<int32_t>(std::strlen(kSampleText)), nullptr);
  }
  // The focus mark: a frame around the part that takes the keys.
  const Box parts[] = {kFaceList, kSizeField, kBoldBox, kItalicBox, kOkButton, kCancelButton};
  // The focus value indexes this array, so FontDlgPart's order must match it. The sizes part is
  // marked around the size field, not the list.
  const Box& f = parts[static_cast<int>(m.focus)];
  // The mark lies 3 pixels outside the part on every side.
  frame_rect(dc, Box{f.x - 3, f.y - 3, f.w + 6, f.h + 6}, kBlack);
  WinEndPaint(dc, client);
  xfValidateWindow(client);
}

// Only paint messages are handled; every other message returns 0 with nothing done.
intptr_t client_proc(XfWindow* window, uint32_t message, intptr_t, intptr_t) {
  if (message == ZWM_PAINT) paint_dialog(window);
  return 0;
}

// When the frame is mapped, a frame whose shown word is 2 is unmapped again and any other is
// measured.
intptr_t frame_proc(XfWindow* window, uint32_t message, intptr_t, intptr_t) {
  if (message == ZWM_MAPPED) {
    if (window->shown == 2)
      xfUnmapWindow(window);
    else
      xfMeasureFrame(window, true);
  }
  return 0;
}

// Turns a key message into a model key. It returns false for keys the model does not take, and
// run_loop then drops the message. Any key with Ctrl held is dropped, Tab with Shift is a back
// tab, and Home, End and the page keys pass as they are.
bool to_key(intptr_t mp1, FontDlgKey* key, char* text) {
  const uint32_t state = xf_key_state(mp1);
  const unsigned long keysym = xf_key_keysym(mp1);
  if (state & kXfControlMask) return false;
  switch (keysym) {
    case kKeysymUp:
    case kKeysymKpUp:
      *key = FontDlgKey::up;
      return true;
    case kKeysymDown:
    case kKeysymKpDown:
      *key = FontDlgKey::down;
      return true;
    case kKeysymHome:
      *key = FontDlgKey::home;
      return true;
    case kKeysymEnd:
      *key = FontDlgKey::end;
      return true;
    case kKeysymPrior:
      *key = FontDlgKey::page_up;
      return true;
    case kKeysymNext:
      *key = FontDlgKey::page_down;
      return true;
    case kKeysymTab:
      *key = state & kXfShiftMask ? FontDlgKey::back_tab : FontDlgKey::tab;
      return true;
    case kKeysymIsoLeftTab:
      *key = FontDlgKey::back_tab;
      return true;
    case kKeysymSpace:
      *key = FontDlgKey::space;
      return true;
    case kKeysymReturn:
    case kKeysymKpEnter:
      *key = FontDlgKey::enter;
      return true;
    case kKeysymEscape:
      *key = FontDlgKey::escape;
      return true;
    case kKeysymBackSpace:
      *key = FontDlgKey::backspace;
      return true;
    default:
      break;
  }
  // Keysyms 0x20 to 0x7E are the printable Latin-1 characters, equal to their ASCII codes, so the
  // keysym itself becomes the typed character; all others are dropped.
  if (keysym < 0x20 || keysym > 0x7E) return false;
  *key = FontDlgKey::text;
  *text = static_cast<char>(keysym);
  return true;
}

// A click in the client: a list row chosen, a box toggled, a part focused.
void click(DialogWin& dw, int x, int y) {
  // The boxes are tried in turn and at most one takes the click. A click outside them, on the
  // sample or the background, changes nothing and does not repaint.
  FontDialog& m = dw.model;
  if (kFaceList.hit(x, y)) {
    fontdlg_focus(m, FontDlgPart::faces);
    // The row under the pointer counted from face_top: with row 16, y 60 gives (60 - 26 - 1) / 16
    // = 2, so face_top + 2. A click below the last face selects nothing.
    const int i = m.face_top + (y - kFaceList.y - 1) / std::max(dw.row, 1);
    if (i < static_cast<int>(m.faces.size())) fontdlg_select_face(m, i);
  } else if (kSizeList.hit(x, y)) {
    fontdlg_focus(m, FontDlgPart::sizes);
    fontdlg_select_size(m, m.size_top + (y - kSizeList.y - 1) / std::max(dw.row, 1));
  } else if (kSizeField.hit(x, y)) {
    // A click on the size field focuses the sizes part, whose focus mark frames this field.
    fontdlg_focus(m, FontDlgPart::sizes);
  } else if (kBoldBox.hit(x, y)) {
    fontdlg_focus(m, FontDlgPart::bold);
    // Both boxes are toggled on the model's fields directly, with no model call.
    m.bold = !m.bold;
  } else if (kItalicBox.hit(x, y)) {
    fontdlg_focus(m, FontDlgPart::italic);
    m.italic = !m.italic;
  } else {
    return;
  }
  // Any click that lands in a box repaints the whole client.
  xfInvalidateRect(dw.client, nullptr);
}

// Reads messages for every window until the user answers. The client's left clicks and all keys go
// to the model here, and the two buttons' mouse messages are dispatched so they can press. OK ends
// the loop only when fontdlg_choice succeeds, and beeps otherwise; Cancel, a close, a cancel
// outcome from the keys or the end of the queue ends it as cancel.
FontDlgOutcome run_loop(DialogWin& dw) {
  XfSystem& xs = xf_of(dw.client);
  XfMessage m{};
  while (xfGetMsg(&m, nullptr, 0, 0)) {
    switch (m.number) {
      // A left press in the client is handled here, not dispatched; presses on any other window
      // but the two buttons are dropped.
      case ZWM_LBUTTONDOWN:
        if (m.window == dw.client)
          click(dw, xf_low(m.mp1), xf_high(m.mp1));
        else if (m.window == dw.ok || m.window == dw.cancel)
          xfDispatchMsg(&m);
        break;
      case ZWM_LBUTTONUP:
        if (m.window == dw.ok || m.window == dw.cancel) xfDispatchMsg(&m);
        break;
      case ZWM_RBUTTONDOWN:
      case ZWM_MBUTTONDOWN:
        break;
      case ZWM_COMMAND:
        if (m.mp1 == kOkId) {
          if (FontChoice c; fontdlg_choice(dw.model, &c)) return FontDlgOutcome::ok;
          xfBeep(xs);
        } else if (m.mp1 == kCancelId) {
          return FontDlgOutcome::cancel;
        }
        break;
      // A close message ends the dialog as cancelled, whichever window it is addressed to.
      case ZWM_CLOSE:
        return FontDlgOutcome::cancel;
      // Keys go to the model from whatever window the message names. A page is as many rows as the
      // focused list holds: 8 for the size list with row 16 ((136 - 2) / 16), else 9 for the face
      // list.
      case ZWM_CHAR: {
        FontDlgKey key{};
        char text = 0;
        if (!to_key(m.mp1, &key, &text)) break;
        const Box& list = dw.model.focus == FontDlgPart::sizes ? kSizeList : kFaceList;
        const FontDlgOutcome r = fontdlg_key(dw.model, key, text, rows_of(list, dw.row));
        if (r == FontDlgOutcome::ok) {
          if (FontChoice c; fontdlg_choice(dw.model, &c)) return r;
          xfBeep(xs);
        } else if (r == FontDlgOutcome::cancel) {
          return r;
        }
        // Any key the model took and that did not end the dialog repaints the client.
        xfInvalidateRect(dw.client, nullptr);
        break;
      }
      default:
        xfDispatchMsg(&m);
        break;
    }
  }
  // When xfGetMsg reports no more messages, the dialog counts as cancelled.
  return FontDlgOutcome::cancel;
}

// Makes a button child of the client on the box, in the dialog colour, with its text sent again
// and its id and style words set after creation. On a null result the dialog goes on without that
// button.
XfWindow* make_button(XfWindow* client, const Box& b, const char* label, int id, bool is_default) {
  XfWindow* w = xfCreateWindow(client, kButtonClass, label, 0x800004, b.x, b.y, b.w, b.h, nullptr, nullptr,
                               static_cast<uint32_t>(id));
  if (!w) return nullptr;
  xfSetWindowColors(w, xf_dialog_pixel(xf_of(client)), -1);
  xfSendMsg(w, ZWM_SETTEXT, 0, reinterpret_cast<intptr_t>(label));
  w->id = static_cast<uint32_t>(id);
  w->style = is_default ? 8 : 0;
  return w;
}

}  // namespace

// Shows the dialog modally and returns true, with *out filled, only when the user confirms a
// complete choice. *error is set only on the two failures before the dialog is shown; a cancel
// returns false and leaves *error as it was.
bool font_dialog_native(FormsState& fs, XfSystem& xs, uint32_t flags, const FontChoice& initial, FontChoice* out,
                        int32_t* error) {
  if (!xf_connected(xs)) {
    *error = -2087;  // no window system: the dialog cannot be shown
    return false;
  }
  DialogWin dw;
  fontdlg_init(dw.model, flags, initial, font_system_lister(xs));
  dw.font = xf_label_font(xs);
  // The row height follows the label font when its extent is known.
  if (int32_t ascent = 0, descent = 0; xf_font_extent(dw.font, &ascent, &descent)) dw.row = ascent + descent + 2;
  // Scrolls the face list so the chosen face sits about halfway down: face 20 with 9 rows gives
  // top 20 - 4 = 16, and faces near the start give top 0.
  if (dw.model.face >= 0) dw.model.face_top = std::max(dw.model.face - rows_of(kFaceList, dw.row) / 2, 0);

  // A dialog opened from a form stays above that form.
  XfWindow* owner = app_dialog_owner(fs);
  // With no dialog owner, the main window owns the dialog; it may be null too.
  if (!owner) owner = xf_main_window(xs);
  const uint32_t deco = xf_frame_decorations(kFrameBorder | kFrameTitle);
  const uint32_t func = xf_frame_functions(kFrameBorder | kFrameTitle);
  // An owned frame is made only when the owner is present with a shown word of 1; otherwise a
  // plain frame is made with the same owner.
  const bool owned = owner && owner->shown == 1;
  const int32_t x = (xf_screen_width(xs) - kWidth) / 2, y = (xf_screen_height(xs) - kHeight) / 2;
  // The least and greatest sizes equal the size, so the frame keeps 460 by 300.
  dw.frame = owned ? xfCreateOwnedFrameWindow(owner, owner, "Font", "Font", "Halvorn", x, y, kWidth, kHeight, kWidth,
                                              kHeight, kWidth, kHeight, deco, func, false)
                   : xfCreateFrameWindow(owner, owner, "Font", "Font", "Halvorn", x, y, kWidth, kHeight, kWidth,
                                         kHeight, kWidth, kHeight, deco, func, false);
  if (!dw.frame) {
    *error = -2087;
    return false;
  }
  xfSetWindowClass(XFTYPE_STDFRAME, dw.frame, owner, nullptr);
  dw.frame->proc = frame_proc;
  dw.frame->id = 1;
  dw.frame->k.frame.fixed_size = true;
  dw.frame->k.frame.pos_mode = xf_positioning_mode(xs);
  xfSetWMProtocols(dw.frame);
  // The frame joins the top frames before the others are disabled, so it is counted in the saved
  // flags.
  xfAddTopFrame(dw.frame);

  dw.client = xfCreateWindow(dw.frame, nullptr, nullptr, kStyleVisible, 0, 0, kWidth, kHeight, nullptr, nullptr, 1);
  dw.frame->k.frame.client = dw.client;
  dw.client->proc = client_proc;
  dw.client->font = const_cast<XfFont*>(dw.font);
  // Valid only while this function runs; it is zeroed below before the frame is destroyed.
  dw.client->user = reinterpret_cast<intptr_t>(&dw);
  dw.ok = make_button(dw.client, kOkButton, "OK", kOkId, true);
  dw.cancel = make_button(dw.client, kCancelButton, "Cancel", kCancelId, false);

  xfMapWindow(dw.frame);
  // The focus is pushed and every frame disabled, the old states kept in saved, before the dialog
  // frame alone is enabled again and given the focus.
  xfPushFocus(xs);
  std::unique_ptr<bool[]> saved(new bool[static_cast<size_t>(xf_top_frame_count(xs)) + 1]);
  xfDisableAllFrames(xs, saved.get());
  dw.frame->enabled = true;
  xfActivateFrame(dw.frame);
  xfSetFocus(dw.client);

  const FontDlgOutcome r = run_loop(dw);
  // fontdlg_choice is called once more to fill *out; run_loop has already checked that it
  // succeeds.
  const bool chosen = r == FontDlgOutcome::ok && fontdlg_choice(dw.model, out);

  // The frames and the focus are put back in the reverse order of taking.
  xfRestoreAllFrames(xs, saved.get());
  xfPopFocus(xs);
  xfUnmapWindow(dw.frame);
  // Messages still queued for the dialog's windows are purged so none reaches them after
  // destruction; a button that failed to be made is skipped.
  for (XfWindow* w : {dw.ok, dw.cancel, dw.client, dw.frame})
    if (w) xfPurgeWindowMsgs(w, xf_posted_queue(xs));
  dw.client->user = 0;
  xfDestroyWindow(dw.frame);
  return chosen;
}
