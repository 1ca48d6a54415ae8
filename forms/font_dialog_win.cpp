// The font dialog's window: a fixed-size frame titled "Font" whose client
// draws the model of font_dialog.cpp (face list, size field and list, bold
// and italic boxes, a sample line in the chosen font) and holds the OK and
// Cancel buttons. A loop of its own serves it until the user answers, with
// every other top-level frame disabled meanwhile; keys go to the model
// whatever has the focus.
#include <algorithm>
#include <memory>
#include <string>

#include "forms/font_dialog.h"
#include "forms/objects.h"
#include "winsys/classes.h"
#include "winsys/colours.h"
#include "winsys/focus.h"
#include "winsys/fonts.h"
#include "winsys/keysyms.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/paint.h"
#include "winsys/pixels.h"
#include "winsys/session.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/xinit.h"
#include "winsys/xwindows.h"

namespace {

constexpr int kOkId = 1, kCancelId = 2;
constexpr int kWidth = 460, kHeight = 300;

struct Box {
  int x, y, w, h;
  bool hit(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Where things go in the client.
constexpr Box kFaceList{10, 26, 220, 160};
constexpr Box kSizeField{240, 26, 80, 20};
constexpr Box kSizeList{240, 50, 80, 136};
constexpr Box kBoldBox{340, 28, 110, 18};
constexpr Box kItalicBox{340, 52, 110, 18};
constexpr Box kOkButton{340, 110, 110, 28};
constexpr Box kCancelButton{340, 146, 110, 28};
constexpr Box kSample{10, 206, 440, 80};
constexpr const char* kSampleText = "AaBbYyZz 0123";

struct DialogWin {
  FontDialog model;
  XfWindow* frame = nullptr;
  XfWindow* client = nullptr;
  XfWindow* ok = nullptr;
  XfWindow* cancel = nullptr;
  const XfFont* font = nullptr;
  int32_t row = 16;
};

int rows_of(const Box& b, int32_t row) { return std::max((b.h - 2) / std::max(row, 1), 1); }

unsigned long rgb(uint32_t c) { return xfRgbToPixel(xfQueryColormap(), c); }

void draw_text(XfWindow* w, const XfFont* f, int x, int y, const std::string& s, uint32_t colour) {
  xfCanvasText(w, f, x, y, s.data(), static_cast<int32_t>(s.size()), rgb(colour));
}

void frame_rect(XfWindow* w, const Box& b, uint32_t colour) { xfCanvasFrame(w, b.x, b.y, b.w, b.h, rgb(colour)); }

void paint_list(XfWindow* w, const DialogWin& dw, const Box& b, const std::vector<std::string>& items, int chosen,
                int top) {
  xfCanvasFill(w, b.x, b.y, b.w, b.h, rgb(0xFFFFFF));
  frame_rect(w, b, 0x000000);
  const int rows = rows_of(b, dw.row);
  for (int r = 0; r < rows && top + r < static_cast<int>(items.size()); ++r) {
    const int i = top + r, y = b.y + 1 + r * dw.row;
    if (i == chosen) xfCanvasFill(w, b.x + 1, y, b.w - 2, dw.row, rgb(0x000080));
    draw_text(w, dw.font, b.x + 4, y + 1, items[static_cast<size_t>(i)], i == chosen ? 0xFFFFFF : 0x000000);
  }
}

void paint_check(XfWindow* w, const DialogWin& dw, const Box& b, const char* label, bool on) {
  const int s = 13, y = b.y + (b.h - s) / 2;
  const unsigned long black = rgb(0x000000);
  xfCanvasFill(w, b.x, y, s, s, rgb(0xFFFFFF));
  xfCanvasFrame(w, b.x, y, s, s, black);
  if (on) {
    xfCanvasLine(w, b.x + 3, y + 6, b.x + 5, y + 9, black);
    xfCanvasLine(w, b.x + 5, y + 9, b.x + 9, y + 3, black);
    xfCanvasLine(w, b.x + 3, y + 7, b.x + 5, y + 10, black);
    xfCanvasLine(w, b.x + 5, y + 10, b.x + 9, y + 4, black);
  }
  draw_text(w, dw.font, b.x + s + 6, b.y + 1, label, 0x000000);
}

// The chosen font opened through the font cache; null when there is none.
const XfFont* sample_font(const FontDialog& m) {
  FontChoice c;
  if (!fontdlg_choice(m, &c)) return nullptr;
  FontDescription desc = font_description(c.face.c_str(), c.size, (c.style & 0xF) | (m.flags & 2 ? 0x200 : 0));
  const int32_t slot = font_cache_find(&desc);
  const FontAttrs* a = slot < 0 ? nullptr : font_cache_attrs(slot);
  return a ? a->font : nullptr;
}

void paint_dialog(XfWindow* client) {
  auto* dw = reinterpret_cast<DialogWin*>(client->user);
  if (!dw || !xfCanvasBegin(client)) {
    xfValidateWindow(client);
    return;
  }
  const FontDialog& m = dw->model;
  XfWindow* w = client;
  xfCanvasFill(w, 0, 0, kWidth, kHeight, xf_dialog_pixel());
  draw_text(w, dw->font, kFaceList.x, 6, "Font:", 0x000000);
  draw_text(w, dw->font, kSizeField.x, 6, "Size:", 0x000000);
  draw_text(w, dw->font, kSample.x, kSample.y - 18, "Sample:", 0x000000);
  paint_list(w, *dw, kFaceList, m.faces, m.face, m.face_top);
  xfCanvasFill(w, kSizeField.x, kSizeField.y, kSizeField.w, kSizeField.h, rgb(0xFFFFFF));
  frame_rect(w, kSizeField, 0x000000);
  draw_text(w, dw->font, kSizeField.x + 4, kSizeField.y + 2, m.size_field, 0x000000);
  paint_list(w, *dw, kSizeList, m.sizes, m.size, m.size_top);
  paint_check(w, *dw, kBoldBox, "Bold", m.bold);
  paint_check(w, *dw, kItalicBox, "Italic", m.italic);
  // The sample in the chosen font, on white inside a frame.
  xfCanvasFill(w, kSample.x, kSample.y, kSample.w, kSample.h, rgb(0xFFFFFF));
  frame_rect(w, kSample, 0x000000);
  int32_t ascent = 0, descent = 0;
  if (const XfFont* f = sample_font(m); xf_font_extent(f, &ascent, &descent)) {
    xfCanvasClip(w, kSample.x + 1, kSample.y + 1, kSample.w - 2, kSample.h - 2);
    const int h = ascent + descent;
    draw_text(w, f, kSample.x + 8, kSample.y + std::max((kSample.h - h) / 2, 1), kSampleText, 0x000000);
    xfCanvasUnclip(w);
  }
  // The focus mark: a frame around the part that takes the keys.
  const Box parts[] = {kFaceList, kSizeField, kBoldBox, kItalicBox, kOkButton, kCancelButton};
  const Box& f = parts[static_cast<int>(m.focus)];
  frame_rect(w, Box{f.x - 3, f.y - 3, f.w + 6, f.h + 6}, 0x000000);
  xfCanvasEnd(client);
}

intptr_t client_proc(XfWindow* window, uint32_t message, intptr_t, intptr_t) {
  if (message == ZWM_PAINT) paint_dialog(window);
  return 0;
}

intptr_t frame_proc(XfWindow* window, uint32_t message, intptr_t, intptr_t) {
  if (message == ZWM_MAPPED) {
    if (window->shown == 2)
      xfUnmapWindow(window);
    else
      xfMeasureFrame(window, true);
  }
  return 0;
}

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
  if (keysym < 0x20 || keysym > 0x7E) return false;
  *key = FontDlgKey::text;
  *text = static_cast<char>(keysym);
  return true;
}

// A click in the client: a list row chosen, a box toggled, a part focused.
void click(DialogWin& dw, int x, int y) {
  FontDialog& m = dw.model;
  if (kFaceList.hit(x, y)) {
    fontdlg_focus(m, FontDlgPart::faces);
    const int i = m.face_top + (y - kFaceList.y - 1) / std::max(dw.row, 1);
    if (i < static_cast<int>(m.faces.size())) fontdlg_select_face(m, i);
  } else if (kSizeList.hit(x, y)) {
    fontdlg_focus(m, FontDlgPart::sizes);
    fontdlg_select_size(m, m.size_top + (y - kSizeList.y - 1) / std::max(dw.row, 1));
  } else if (kSizeField.hit(x, y)) {
    fontdlg_focus(m, FontDlgPart::sizes);
  } else if (kBoldBox.hit(x, y)) {
    fontdlg_focus(m, FontDlgPart::bold);
    m.bold = !m.bold;
  } else if (kItalicBox.hit(x, y)) {
    fontdlg_focus(m, FontDlgPart::italic);
    m.italic = !m.italic;
  } else {
    return;
  }
  xfInvalidateRect(dw.client, nullptr);
}

FontDlgOutcome run_loop(DialogWin& dw) {
  XfMessage m{};
  while (xfGetMsg(&m, nullptr, 0, 0)) {
    switch (m.number) {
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
          xfBeep();
        } else if (m.mp1 == kCancelId) {
          return FontDlgOutcome::cancel;
        }
        break;
      case ZWM_CLOSE:
        return FontDlgOutcome::cancel;
      case ZWM_CHAR: {
        FontDlgKey key{};
        char text = 0;
        if (!to_key(m.mp1, &key, &text)) break;
        const Box& list = dw.model.focus == FontDlgPart::sizes ? kSizeList : kFaceList;
        const FontDlgOutcome r = fontdlg_key(dw.model, key, text, rows_of(list, dw.row));
        if (r == FontDlgOutcome::ok) {
          if (FontChoice c; fontdlg_choice(dw.model, &c)) return r;
          xfBeep();
        } else if (r == FontDlgOutcome::cancel) {
          return r;
        }
        xfInvalidateRect(dw.client, nullptr);
        break;
      }
      default:
        xfDispatchMsg(&m);
        break;
    }
  }
  return FontDlgOutcome::cancel;
}

XfWindow* make_button(XfWindow* client, const Box& b, const char* label, int id, bool is_default) {
  XfWindow* w = xfCreateWindow(client, kButtonClass, label, 0x800004, b.x, b.y, b.w, b.h, nullptr, nullptr,
                               static_cast<uint32_t>(id));
  if (!w) return nullptr;
  xfSetWindowColors(w, xf_dialog_pixel(), -1);
  xfSendMsg(w, ZWM_SETTEXT, 0, reinterpret_cast<intptr_t>(label));
  w->id = static_cast<uint32_t>(id);
  w->style = is_default ? 8 : 0;
  return w;
}

}  // namespace

bool font_dialog_native(uint32_t flags, const FontChoice& initial, FontChoice* out, int32_t* error) {
  if (!xf_connected()) {
    *error = -2087;  // no window system: the dialog cannot be shown
    return false;
  }
  DialogWin dw;
  fontdlg_init(dw.model, flags, initial, font_system_lister());
  dw.font = xf_label_font();
  if (int32_t ascent = 0, descent = 0; xf_font_extent(dw.font, &ascent, &descent)) dw.row = ascent + descent + 2;
  if (dw.model.face >= 0) dw.model.face_top = std::max(dw.model.face - rows_of(kFaceList, dw.row) / 2, 0);

  // A dialog opened from a form stays above that form.
  XfWindow* owner = app_dialog_owner();
  if (!owner) owner = xf_main_window();
  const uint32_t deco = xf_frame_decorations(kFrameBorder | kFrameTitle);
  const uint32_t func = xf_frame_functions(kFrameBorder | kFrameTitle);
  const bool owned = owner && owner->shown == 1;
  const int32_t x = (xf_screen_width() - kWidth) / 2, y = (xf_screen_height() - kHeight) / 2;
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
  dw.frame->k.frame.pos_mode = xf_positioning_mode();
  xfSetWMProtocols(dw.frame);
  xfAddTopFrame(dw.frame);

  dw.client = xfCreateWindow(dw.frame, nullptr, nullptr, kStyleVisible, 0, 0, kWidth, kHeight, nullptr, nullptr, 1);
  dw.frame->k.frame.client = dw.client;
  dw.client->proc = client_proc;
  dw.client->font = const_cast<XfFont*>(dw.font);
  dw.client->user = reinterpret_cast<intptr_t>(&dw);
  dw.ok = make_button(dw.client, kOkButton, "OK", kOkId, true);
  dw.cancel = make_button(dw.client, kCancelButton, "Cancel", kCancelId, false);

  xfMapWindow(dw.frame);
  xfPushFocus();
  std::unique_ptr<bool[]> saved(new bool[static_cast<size_t>(xf_top_frame_count()) + 1]);
  xfDisableAllFrames(saved.get());
  dw.frame->enabled = true;
  xfActivateFrame(dw.frame);
  xfSetFocus(dw.client);

  const FontDlgOutcome r = run_loop(dw);
  const bool chosen = r == FontDlgOutcome::ok && fontdlg_choice(dw.model, out);

  xfRestoreAllFrames(saved.get());
  xfPopFocus();
  xfUnmapWindow(dw.frame);
  for (XfWindow* w : {dw.ok, dw.cancel, dw.client, dw.frame})
    if (w) xfPurgeWindowMsgs(w, xf_posted_queue());
  dw.client->user = 0;
  xfDestroyWindow(dw.frame);
  return chosen;
}
