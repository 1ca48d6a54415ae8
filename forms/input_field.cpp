// The input field's editing model and its window class.
#include "forms/input_field.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "display/display_state.h"
#include "display/text_display.h"
#include "display/textctl.h"
#include "display/winsys_surface.h"
#include "forms/cmdline_port.h"
#include "forms/ctl_props.h"
#include "forms/forms_state.h"
#include "forms/input_translate.h"
#include "forms/obj_window.h"
#include "forms/objects.h"
#include "forms/routing.h"
#include "macro/interpreter.h"
#include "macro/key_input.h"
#include "winsys/caret.h"
#include "winsys/colours.h"
#include "winsys/draw.h"
#include "winsys/focus.h"
#include "winsys/message_numbers.h"
#include "winsys/winapi.h"
#include "winsys/window.h"
#include "winsys/winsys_state.h"

namespace {

// The length comes from text.size(). clamp_index allows the index one past the last character, so
// the caret can sit after the text.
int32_t len_of(const InputField& f) { return f.text.size(); }
int32_t clamp_index(const InputField& f, int32_t i) { return std::clamp(i, 0, len_of(f)); }

// from is clamped into 0..n and to into from..n, so reversed or out-of-range bounds erase only
// what lies inside the text. memmove is needed because the tail and the gap overlap. For example,
// "abcdef" with 2..4 leaves "abef" with length 4.
void erase_range(InputField& f, int32_t from, int32_t to) {
  const int32_t n = len_of(f);
  from = std::clamp(from, 0, n);
  to = std::clamp(to, from, n);
  std::memmove(f.text.text + from, f.text.text + to, static_cast<size_t>(n - to));
  f.text.len = n - (to - from);
}

// Deletes a shown selection; true when there was one.
bool delete_selection(InputField& f) {
  // The selecting flag alone decides; a caret differing from the anchor without the flag deletes
  // nothing.
  if (!f.selecting) return false;
  const int32_t lo = std::min(f.caret, f.anchor), hi = std::max(f.caret, f.anchor);
  erase_range(f, lo, hi);
  // Both ends land on the low index, which is where the deleted text began.
  f.caret = f.anchor = lo;
  f.selecting = false;
  f.caret_moved = true;
  ifield_invalidate(f);
  return true;
}

}  // namespace

std::string_view ifield_text(const InputField& f) { return f.text.view(); }

// paint_requested stays set until paint clears it. Further calls before that paint therefore
// neither count nor invalidate again. The rectangle sent is one row at half the height, across the
// full width. Without a native window only the flags change.
void ifield_invalidate(InputField& f) {
  if (f.paint_requested) return;
  f.paint_requested = true;
  ++f.invalidations;
  if (f.window) {
    const int32_t top = f.height / 2;
    const WinRect strip{0, top, f.width, top + 1};
    WinInvalidateRect(f.window, &strip);
  }
}

// Clamps the index, collapses any selection onto the caret and asks for a repaint. caret_moved
// makes the next paint place the native caret.
void ifield_set_caret(InputField& f, int32_t index) {
  f.caret = clamp_index(f, index);
  f.caret_moved = true;
  const bool was = f.selecting;
  f.anchor = f.caret;
  f.selecting = false;
  if (was) ifield_invalidate(f);
  ifield_invalidate(f);
}

// The anchor is clamped against the current length before ifield_set_caret overwrites it, and is
// then restored. For example, (2, 5) on "hello world" selects characters 2 to 4. (3, 3) selects
// nothing. An anchor of 99 on five characters becomes 5.
void ifield_set_sel(InputField& f, int32_t anchor, int32_t caret) {
  const bool was = f.selecting;
  const int32_t a = clamp_index(f, anchor);
  ifield_set_caret(f, caret);
  f.anchor = a;
  f.selecting = f.caret != f.anchor;
  if (was || f.selecting) ifield_invalidate(f);
}

// Without a shown selection the anchor is pulled onto the caret first, so both answers are equal
// then. The anchor is the return value, and the caret comes back through the pointer when one is
// given.
int32_t ifield_query_sel(InputField& f, int32_t* caret) {
  if (!f.selecting) f.anchor = f.caret;
  if (caret) *caret = f.caret;
  return f.anchor;
}

// A selection is replaced by the insert. In insert mode only the free room, kFieldCapacity - n, is
// taken and the tail shifts right. In overwrite mode the room counts from the caret to capacity,
// and the length grows only past the old end. For example, overwriting "xy" at 3 in "hello" gives
// "helxy", with the caret at 5.
void ifield_insert(InputField& f, std::string_view t) {
  delete_selection(f);
  const int32_t n = len_of(f);
  const int32_t at = std::clamp(f.caret, 0, n);
  int32_t put = 0;
  if (f.insert_mode) {
    put = std::min<int32_t>(static_cast<int32_t>(t.size()), kFieldCapacity - n);
    std::memmove(f.text.text + at + put, f.text.text + at, static_cast<size_t>(n - at));
    std::memcpy(f.text.text + at, t.data(), static_cast<size_t>(put));
    f.text.len = n + put;
  } else {
    f.caret_moved = true;
    put = std::min<int32_t>(static_cast<int32_t>(t.size()), kFieldCapacity - at);
    std::memcpy(f.text.text + at, t.data(), static_cast<size_t>(put));
    f.text.len = std::max(n, at + put);
  }
  ifield_invalidate(f);
  f.caret = at;
  // The caret steps right once per character placed; each step clamps to the length and asks for a
  // repaint.
  for (int32_t i = 0; i < put; ++i) ifield_right(f);
}

// A selection is deleted whole. Otherwise the character after the caret goes. At the end of the
// text nothing changes and nothing is invalidated.
void ifield_delete(InputField& f) {
  if (delete_selection(f)) return;
  if (f.caret < len_of(f)) {
    ifield_invalidate(f);
    erase_range(f, f.caret, f.caret + 1);
  }
}

// Without a selection the caret steps left and the character it passed is deleted; at index 0
// nothing happens. With a selection only the selection goes, and the caret does not step.
void ifield_backspace(InputField& f) {
  if (!f.selecting) {
    if (f.caret == 0) return;
    ifield_left(f);
  }
  ifield_delete(f);
}

void ifield_left(InputField& f) { ifield_set_caret(f, f.caret - 1); }
void ifield_right(InputField& f) { ifield_set_caret(f, f.caret + 1); }

// Caret and anchor are kept but clamped to the new length. For example, caret 8 and anchor 2 with
// new five-character text become 5 and 2, still selecting.
void ifield_set_text(InputField& f, std::string_view t) {
  f.text.assign(t);
  f.caret = clamp_index(f, f.caret);
  f.anchor = clamp_index(f, f.anchor);
  f.selecting = f.caret != f.anchor;
  f.caret_moved = true;
  ifield_invalidate(f);
}

// Copies only when the whole text fits; on false, out is left untouched. No terminator is written.
bool ifield_get_text(const InputField& f, int32_t capacity, LStr* out) {
  // A capacity of 0 or less gives no room to copy into.
  if (capacity <= 0 || len_of(f) > capacity) return false;
  out->len = len_of(f);
  std::memcpy(out->text, f.text.text, static_cast<size_t>(out->len));
  return true;
}

// width(f, n, ctx) is the pixel width of the first n characters. A caret left of the scroll offset
// pulls the scroll back to it. Otherwise the right edge of the caret's cell (caret + 1) is checked
// against the view. For example, a cell edge at 130 with scroll 0, text_left 4 and view_width 120
// overflows by 14, so the scroll becomes 14. The result is whether the scroll changed.
bool ifield_scroll_to_caret(InputField& f, FieldWidthFn width, void* ctx, int32_t text_left, int32_t view_width) {
  const int32_t xc = width(f, f.caret, ctx);
  if (f.scroll > xc) {
    f.scroll = xc;
    return true;
  }
  const int32_t overflow = width(f, f.caret + 1, ctx) - f.scroll + text_left - view_width;
  if (overflow < 1) return false;
  f.scroll += overflow;
  return true;
}

// In fit mode the scroll is brought to the caret first, and characters are counted from the first
// one not wholly left of the scroll. Otherwise the function counts characters whose right edge
// lies at or left of x, from 0, ignoring the scroll. Both loops run to kFieldCapacity, not to the
// text's length; measure_width pads past the end with blanks.
int32_t ifield_char_from_pos(InputField& f, int32_t x, bool fit, FieldWidthFn width, void* ctx, int32_t text_left,
                             int32_t view_width) {
  if (fit) {
    ifield_scroll_to_caret(f, width, ctx, text_left, view_width);
    // Characters counted from the scroll offset: one counts when more than
    // half of it lies left of x.
    int32_t first = 0;
    while (first < kFieldCapacity && width(f, first + 1, ctx) <= f.scroll) ++first;
    int32_t n = 0;
    for (int32_t i = first; i < kFieldCapacity; ++i) {
      const int32_t l = width(f, i, ctx) - f.scroll, r = width(f, i + 1, ctx) - f.scroll;
      // Stops at the first character whose middle is at or right of x. For a character spanning
      // 10..18 the middle is 14, so x = 15 counts it and x = 14 does not.
      if (l + (r - l) / 2 >= x) break;
      ++n;
    }
    return n;
  }
  int32_t i = 0;
  while (i < kFieldCapacity && width(f, i + 1, ctx) <= x) ++i;
  return i;
}

// x is turned into a text position by removing text_left and adding the scroll. The loop stops
// before the first character whose rounded-up middle is at or right of that point. For a cell
// spanning 10..17 the middle is 14: position 13 gives the index before it, and 14 the index after
// it. A click past the end answers the text's length.
int32_t ifield_caret_at(const InputField& f, int32_t x, FieldWidthFn width, void* ctx, int32_t text_left) {
  const int32_t at = x - text_left + f.scroll;
  const int32_t n = len_of(f);
  int32_t i = 0;
  for (int32_t l = width(f, 0, ctx); i < n; ++i) {
    const int32_t r = width(f, i + 1, ctx);
    if (at < l + (r - l + 1) / 2) break;
    l = r;
  }
  return i;
}

// ---------------------------------------------------------------- the window class

namespace {

constexpr const char* kFieldClass = "zx_input_field";
constexpr int32_t kFieldStyle = static_cast<int32_t>(0x80010000u);
constexpr int32_t kTextLeft = 2;  // pixels between the border and the text

// A text box shows its object's font; the command line keeps the line
// font its window was given.
void select_owner_font(FormsState& fs, DrawContext* dc, const InputField& f) {
  // The owner's font is selected only for text boxes; a field with no owner or the command line
  // keeps the window's font.
  if (f.owner && f.owner != obj_command_line(fs)) obj_select_font(xf_of(f.window), dc, f.owner);
}

// Widths with the window's font (blanks past the text's end).
struct MeasureCtx {
  DrawContext* dc;
};

// A drawing context of the field's window in the font ZWM_SETFONT gave
// it, else in the window system's default.
void open_dc(DrawContext* dc, XfWindow* w, WinRect* update = nullptr) {
  // With an update rectangle this is a paint context, otherwise a plain presentation space. A
  // window without a font keeps the default.
  if (update)
    WinBeginPaint(dc, w, update);
  else
    WinGetPS(dc, w);
  if (!w || !w->font) return;
  FontAttrs a{};
  a.length = 280;
  a.font = static_cast<XfFont*>(w->font);
  WinSelectFont(nullptr, dc, &a);
}
// The command line shows the prompt a macro gave it before its text.
std::string_view prompt_of(Interp& in, const InputField& f) {
  // The prompt is read from the display's text control and is shown only for the command line's
  // field; every other field gets an empty view.
  return f.owner && f.owner == obj_command_line(forms_of(in)) ? std::string_view(display_of(in).textctl.prompt)
                                                              : std::string_view();
}
int border_style(FormsState& fs, const InputField& f) { return ifield_border_style(fs, f.owner); }
int32_t border_inset(FormsState& fs, const InputField& f) { return disp_border_inset(border_style(fs, f)); }

// Where the text starts: after the border, and after the prompt and a blank.
int32_t text_left(Interp& in, const InputField& f, DrawContext* dc) {
  // With a prompt, the text starts after the border inset, the prompt's width and one blank's
  // width, all measured in the context's current font.
  const int32_t start = ifield_text_start(forms_of(in), f);
  const std::string_view p = prompt_of(in, f);
  if (p.empty()) return start;
  return start + WinQueryTextWidth(dc, p.data(), static_cast<int32_t>(p.size())) + WinQueryTextWidth(dc, " ", 1);
}
// The width the text may use up to the border's right edge.
int32_t view_width(FormsState& fs, const InputField& f, int32_t left) { return f.width - border_inset(fs, f) - left; }

// For example, "ab" with n 4 gives the width of "ab" plus two blank widths. This keeps a caret
// past the end, and the overwrite caret there, a real width.
int32_t measure_width(const InputField& f, int32_t n, void* ctx) {
  auto* m = static_cast<MeasureCtx*>(ctx);
  const int32_t len = f.text.size();
  const int32_t inside = std::min(n, len);
  int32_t w = inside > 0 ? WinQueryTextWidth(m->dc, f.text.text, inside) : 0;
  if (n > len) w += (n - len) * WinQueryTextWidth(m->dc, " ", 1);
  return w;
}

// Nothing happens without focus or in design mode. The caret is rebuilt when its shape was
// flagged, and always in overwrite mode. It is 2 pixels wide when inserting, or as wide as the
// character under it (at least 1) when overwriting. It is centred vertically and shifted by the
// scroll.
void place_caret(Interp& in, InputField& f, DrawContext* dc) {
  if (!xfHasFocus(f.window)) return;
  if (f.owner && form_object(f.owner).design_mode) return;
  MeasureCtx m{dc};
  const int32_t h = WinQueryFontHeight(dc);
  if (f.caret_shape_changed || !f.insert_mode) {
    int32_t w = 2;
    if (!f.insert_mode) w = std::max(1, measure_width(f, f.caret + 1, &m) - measure_width(f, f.caret, &m));
    WinCreateCaret(f.window, w, h, 0);
    WinShowCaret(f.window);
    f.caret_shape_changed = false;
  }
  const int32_t top = std::max(0, (f.height - h) / 2);
  WinSetCaretPos(f.window, text_left(in, f, dc) + measure_width(f, f.caret, &m) - f.scroll, top);
}

// Paints in this order: background fill, text in three runs, the prompt over its strip, a hatch
// when disabled, the caret, then the border after the paint ends. Scrolling to the caret comes
// first, so the runs use the updated scroll.
void paint(Interp& in, InputField& f) {
  FormsState& fs = forms_of(in);
  DrawContext dc{};
  WinRect update{};
  open_dc(&dc, f.window, &update);
  select_owner_font(fs, &dc, f);
  MeasureCtx m{&dc};
  const int32_t left = text_left(in, f, &dc);
  ifield_scroll_to_caret(f, measure_width, &m, left, view_width(fs, f, left));
  const WindowObject* o = f.owner;
  // A part, such as a combo's text, is drawn enabled only when its combo is also enabled. Without
  // an owner the field is enabled, black on white.
  bool enabled = !o || ctl_prop(o, Prop::Enabled) != 0;
  if (o && obj_is_part(o))
    if (const WindowObject* c = obj_get(in.text, o->owner)) enabled = enabled && ctl_prop(c, Prop::Enabled) != 0;
  const uint32_t fg = o ? ctl_colour(fs, static_cast<uint32_t>(ctl_prop(o, Prop::ForeColour))) : 0;
  const uint32_t bg = o ? ctl_colour(fs, static_cast<uint32_t>(ctl_prop(o, Prop::BackColour))) : 0xFFFFFF;
  const WinRect all{0, 0, f.width, f.height};
  Brush b{};
  WinMakeSolidBrush(&b, bg);
  WinFillRect(&dc, &all, &b);
  const int32_t h = WinQueryFontHeight(&dc);
  const int32_t top = std::max(0, (f.height - h) / 2);
  const int32_t len = f.text.size();
  // Without a selection lo = hi = len, so only the first run has any characters.
  const int32_t lo = f.selecting ? std::min(f.caret, f.anchor) : len;
  const int32_t hi = f.selecting ? std::max(f.caret, f.anchor) : len;
  // Three runs: before, inside and after the selection.
  const int32_t cuts[4] = {0, lo, hi, len};
  for (int run = 0; run < 3; ++run) {
    const int32_t a = cuts[run], z = cuts[run + 1];
    if (z <= a) continue;
    const bool sel = run == 1;
    // Inside the selection the foreground and background colours swap.
    WinSetTextColor(&dc, sel ? bg : fg);
    WinSetBkColor(&dc, sel ? fg : bg);
    const int32_t x = left + measure_width(f, a, &m) - f.scroll;
    const WinRect cell{x, top, left + measure_width(f, z, &m) - f.scroll, top + h};
    WinExtTextOut(&dc, x, top, 1, &cell, f.text.text + a, z - a, nullptr);
  }
  // Drawn after the text so that text scrolled left under the prompt is covered. The cell clips
  // the prompt to 0..left.
  if (const std::string_view p = prompt_of(in, f); !p.empty()) {
    // The prompt over the text that scrolled under it.
    const WinRect cell{0, 0, left, f.height};
    WinSetTextColor(&dc, fg);
    WinSetBkColor(&dc, bg);
    WinExtTextOut(&dc, ifield_text_start(fs, f), top, 1, &cell, p.data(), static_cast<int32_t>(p.size()), nullptr);
  }
  // A disabled field is hatched over in its back colour, text and prompt included.
  if (!enabled) {
    Brush s{};
    WinMakeHatchBrush(&s, bg, 18);
    WinFillRect(&dc, &all, &s);
  }
  // The caret is placed only after a move, and its shape is rebuilt so a new font height or mode
  // takes effect.
  if (f.caret_moved) {
    f.caret_shape_changed = true;
    place_caret(in, f, &dc);
    f.caret_moved = false;
  }
  // Cleared before the paint ends, so any invalidation from here on asks for another paint.
  f.paint_requested = false;
  WinEndPaint(&dc, f.window);
  // Over the text's edges: the text is cut to the inside of the border.
  if (const int style = border_style(fs, f)) {
    WinsysSurface surface(f.window, nullptr);
    disp_draw_border(&surface, f.width, f.height, style, xfHasFocus(f.window) && !(o && form_object(o).design_mode));
  }
}

// ON-CHANGE through the window's own procedure chain (the control procedure
// raises it for the object).
void announce_change(XfWindow* w) { WinSendMsg(w, ZWM_OBJEVENT, kEvOnChange, 0); }

// Opens a context with the owner's font, computes the text start and delegates to
// ifield_char_from_pos; the context is always released.
int32_t field_char_from_pos(Interp& in, InputField& f, int32_t x, bool fit) {
  DrawContext dc{};
  open_dc(&dc, f.window);
  select_owner_font(forms_of(in), &dc, f);
  MeasureCtx m{&dc};
  const int32_t left = text_left(in, f, &dc);
  const int32_t r = ifield_char_from_pos(f, x, fit, measure_width, &m, left, view_width(forms_of(in), f, left));
  WinReleasePS(&dc);
  return r;
}

}  // namespace

// Style 0 (none) applies to anything but a text object with a nonzero BorderStyle. The value feeds
// both disp_border_inset and disp_draw_border, so the inset and the drawn border always agree.
int ifield_border_style(FormsState& fs, const WindowObject* owner) {
  if (!owner || owner->type != kObjText || !ctl_prop(owner, Prop::BorderStyle)) return 0;
  // The command line and a combo box's text part take the plain bevel: the
  // combo box draws the frames around its parts itself.
  if (owner == obj_command_line(fs) || obj_is_part(owner)) return 4;
  return 16;
}

int32_t ifield_text_start(FormsState& fs, const InputField& f) { return kTextLeft + border_inset(fs, f); }

// Only windows whose ZWM_CREATE ran through ctl_input_field_proc are in the map; any other window
// gives null.
InputField* ifield_from_hwnd(FormsState& fs, XfWindow* window) {
  auto it = fs.fields.windows.find(window);
  return it == fs.fields.windows.end() ? nullptr : it->second.get();
}

int32_t ctl_input_field_register(XfSystem& xs) {
  return WinRegisterClass(xs, kFieldClass, ctl_input_field_proc, 0, kFieldStyle);
}

XfWindow* ctl_input_field_create(XfWindow* parent, WindowObject* owner, int32_t x, int32_t y, int32_t cx, int32_t cy,
                                 uint32_t id) {
  // The owner goes in as the creation parameter, and ZWM_CREATE reads it back to link the field to
  // its object.
  return WinCreateStdWindow(kCreateChild, 0, kFieldClass, nullptr, 0x800004, x, y, cx, cy, parent, id, owner, nullptr);
}

intptr_t ctl_input_field_proc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2) {
  Interp& in = interp_of(window);
  TextFields& fields = forms_of(in).fields;
  // The field is made and entered in the map here, before any later message looks it up. Messages
  // for a window with no field fall to the default procedure.
  if (message == ZWM_CREATE) {
    auto f = std::make_unique<InputField>();
    f->window = window;
    f->owner = static_cast<WindowObject*>(WinCreateParams(xf_of(window)));
    WinRect r{};
    WinQueryWindowRect(window, &r);
    f->width = r.right - r.left;
    f->height = r.bottom - r.top;
    if (f->owner) {
      // frame_window is filled only when the object had none, since the field may sit inside a
      // frame made elsewhere; client_window always becomes this window.
      if (!form_object(f->owner).frame_window) form_object(f->owner).frame_window = window;
      form_object(f->owner).client_window = window;
      // A text control's headless field hands its text to the window's.
      auto h = fields.headless.find(f->owner->handle);
      if (h != fields.headless.end()) {
        f->text = h->second->text;
        f->caret = h->second->caret;
        f->anchor = h->second->anchor;
        f->selecting = h->second->selecting;
        f->insert_mode = h->second->insert_mode;
        fields.headless.erase(h);
      }
    }
    fields.windows[window] = std::move(f);
    return WinDefWindowProc(window, message, mp1, mp2);
  }
  InputField* f = ifield_from_hwnd(forms_of(in), window);
  if (!f) return WinDefWindowProc(window, message, mp1, mp2);
  InputField& F = *f;
  const bool design = F.owner && form_object(F.owner).design_mode;
  switch (message) {
    case ZWM_DESTROY:
      WinDestroyCaret(window);
      if (F.owner && form_object(F.owner).client_window == window) form_object(F.owner).client_window = nullptr;
      // Erasing frees the field, so F is not touched after this and the message returns at once.
      fields.windows.erase(window);
      return 0;
    case ZWM_SIZE: {
      WinRect r{};
      WinQueryWindowRect(window, &r);
      F.width = r.right - r.left;
      F.height = r.bottom - r.top;
      F.caret_moved = F.caret_shape_changed = true;
      return 0;
    }
    case ZWM_INVALIDATE:
      WinInvalidateRect(window, nullptr);
      return 0;
    // Design mode skips the repaint because no focus frame is drawn there. The caret is removed
    // either way.
    case ZWM_KILLFOCUS:
      // The whole window: a border's focus frame goes with the focus.
      if (!design) WinInvalidateRect(window, nullptr);
      WinHideCaret(window);
      WinDestroyCaret(window);
      break;
    case ZWM_SETFOCUS:
      if (!design) WinInvalidateRect(window, nullptr);
      F.caret_moved = F.caret_shape_changed = true;
      break;
    // The font is kept on the native window for open_dc. The frame window's parent is asked to lay
    // out again with the owner.
    case ZWM_SETFONT:
      if (mp1) window->font = reinterpret_cast<const FontAttrs*>(mp1)->font;
      WinInvalidateRect(window, nullptr);
      F.caret_moved = F.caret_shape_changed = true;
      if (F.owner && form_object(F.owner).frame_window)
        WinSendMsg(WinQueryParent(form_object(F.owner).frame_window), ZWM_RELAYOUT, 0,
                   reinterpret_cast<intptr_t>(F.owner));
      return 0;
    case ZWM_SETPOINTER:
      return 0;
    // ON-CHANGE is sent after each of these edits, whatever the edit changed.
    case ZWM_EDIT_INSERT:
      if (mp2) ifield_insert(F, reinterpret_cast<const LStr*>(mp2)->view());
      announce_change(window);
      break;
    case ZWM_EDIT_DELETE:
      ifield_delete(F);
      announce_change(window);
      break;
    case ZWM_EDIT_LEFT:
      ifield_left(F);
      break;
    case ZWM_EDIT_RIGHT:
      ifield_right(F);
      break;
    case ZWM_EDIT_BACKSPACE:
      ifield_backspace(F);
      announce_change(window);
      break;
    // With mp1 zero only the caret is flagged and a repaint asked; with mp1 nonzero the low byte
    // of mp2 sets the mode.
    case ZWM_EDIT_SETINSERTMODE:
      F.caret_moved = true;
      if (mp1) {
        F.insert_mode = static_cast<uint8_t>(mp2 & 0xFF) ? 1 : 0;
        F.caret_shape_changed = true;
      }
      ifield_invalidate(F);
      break;
    case ZWM_EDIT_CHARFROMPOS:
      // mp1 is the x position, and a nonzero mp2 picks the fit mode that counts from the scroll.
      return field_char_from_pos(in, F, static_cast<int32_t>(mp1), mp2 != 0);
    case ZWM_EDIT_QUERYINSERTMODE:
      if (mp2) *reinterpret_cast<uint32_t*>(mp2) = F.insert_mode;
      break;
    case ZWM_EDIT_SETSEL:
      ifield_set_sel(F, static_cast<int32_t>(mp1), static_cast<int32_t>(mp2));
      return 0;
    case ZWM_EDIT_QUERYSEL: {
      int32_t caret = 0;
      const int32_t anchor = ifield_query_sel(F, &caret);
      if (mp2) *reinterpret_cast<int32_t*>(mp2) = caret;
      return anchor;
    }
    case ZWM_EDIT_GETTEXT:
      // mp1 is the capacity. The message answers 0 whether or not the text fit; out is changed
      // only when it did.
      if (mp2) ifield_get_text(F, static_cast<int32_t>(mp1), reinterpret_cast<LStr*>(mp2));
      return 0;
    case ZWM_EDIT_SETTEXT:
      // A null mp2 empties the field.
      ifield_set_text(F, mp2 ? reinterpret_cast<const LStr*>(mp2)->view() : std::string_view());
      announce_change(window);
      WinInvalidateRect(window, nullptr);
      return 0;
    case ZWM_PAINT:
      paint(in, F);
      return 0;
    case ZWM_CHAR:
    case ZWM_MOUSEMOVE:
    case ZWM_LBUTTONDOWN:
    case ZWM_LBUTTONUP:
    case ZWM_LBUTTONDBLCLK:
    case ZWM_MBUTTONDOWN:
    case ZWM_MBUTTONUP:
    case ZWM_MBUTTONDBLCLK:
      // The command line's field offers input to cmdline_field_input first. A handled message
      // answers 0; otherwise it goes on to the default procedure.
      if (F.owner && F.owner == obj_command_line(forms_of(in)) && cmdline_field_input(window, message, mp1, mp2))
        return 0;
      break;
    // Timer messages of every field answer 0 without the default procedure, and only the command
    // line's are passed on.
    case ZWM_TIMER:
      // The command line's window owns the macro timers.
      if (F.owner && F.owner == obj_command_line(forms_of(in)))
        app_translate_input(in, window, message, mp1, mp2, kMenuNever, kReaderWindowProc);
      return 0;
    default:
      break;
  }
  return WinDefWindowProc(window, message, mp1, mp2);
}

// A combo is resolved to its edit part, and only text objects get a field. A window's field is
// preferred. Otherwise a headless field keyed by handle is used, reused only when its owner
// matches; a stale entry under that handle is replaced by a fresh field. ZWM_CREATE later takes
// the headless field over.
InputField* ctl_text_field(FormsState& fs, WindowObject* obj) {
  if (!obj) return nullptr;
  if (obj->type == kObjCombo) obj = obj_get(interp_of(fs).text, form_object(obj).edit_part);
  if (!obj || obj->type != kObjText) return nullptr;
  if (form_object(obj).client_window)
    if (InputField* f = ifield_from_hwnd(fs, form_object(obj).client_window)) return f;
  auto& m = fs.fields.headless;
  auto it = m.find(obj->handle);
  if (it != m.end() && it->second->owner == obj) return it->second.get();
  auto f = std::make_unique<InputField>();
  f->owner = obj;
  InputField* p = f.get();
  m[obj->handle] = std::move(f);
  return p;
}

int32_t ctl_field_caret_at(Interp& in, InputField& f, int32_t x) {
  // With no native window there is nothing to measure, so the caret goes to the end of the text.
  if (!f.window) return len_of(f);
  DrawContext dc{};
  open_dc(&dc, f.window);
  select_owner_font(forms_of(in), &dc, f);
  MeasureCtx m{&dc};
  const int32_t r = ifield_caret_at(f, x, measure_width, &m, text_left(in, f, &dc));
  WinReleasePS(&dc);
  return r;
}

// A null object answers true. An object without a field, or with a field but no window, answers
// false. Otherwise the field scrolls to its caret and is repainted only when the scroll changed.
bool ctl_text_scroll_to_caret(Interp& in, WindowObject* obj) {
  if (!obj) return true;
  FormsState& fs = forms_of(in);
  InputField* f = ctl_text_field(fs, obj);
  if (!f) return false;
  if (!f->window) return false;
  DrawContext dc{};
  open_dc(&dc, f->window);
  select_owner_font(fs, &dc, *f);
  MeasureCtx m{&dc};
  const int32_t left = text_left(in, *f, &dc);
  const bool changed = ifield_scroll_to_caret(*f, measure_width, &m, left, view_width(fs, *f, left));
  WinReleasePS(&dc);
  if (changed) ifield_invalidate(*f);
  return changed;
}
