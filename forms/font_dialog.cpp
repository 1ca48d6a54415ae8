// The font text, the dialog's model and keys, and the built-in (see
// font_dialog.h). The window is in font_dialog_win.cpp.
#include "forms/font_dialog.h"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <charconv>

#include "display/display_state.h"
#include "forms/forms_state.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/stack.h"
#include "winsys/fonts.h"

namespace {

// Strips blanks only (not tabs or other white space) from both ends; to_uint and the font-text
// parser rely on it, so " 12 " reads as 12.
std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The whole trimmed token must be digits: from_chars for an unsigned type takes no sign, and a
// tail such as "12a" leaves end short of the token, so both fail, as do an empty token and a value
// above max.
bool to_uint(std::string_view s, uint32_t max, uint32_t* out) {
  s = trim(s);
  if (s.empty()) return false;
  uint32_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || v > max) return false;
  *out = v;
  return true;
}

// A size token: points, or a cell W x H (W below 0x8000, H below 0x10000).
bool to_size(std::string_view s, int32_t* out) {
  // A plain number is tried first and capped at 0x7FFFFFFF, so it can never set kFontCellSize;
  // only the "WxH" form sets it.
  uint32_t v = 0;
  if (to_uint(s, 0x7FFFFFFF, &v)) {
    *out = static_cast<int32_t>(v);
    return true;
  }
  // The split is at the first x or X, each side trimmed by to_uint: "8x16" gives 0x80000000 | 8 <<
  // 16 | 16 = 0x80080010, while "8x" or "x16" fails.
  const size_t x = s.find_first_of("xX");
  uint32_t w = 0, h = 0;
  if (x == std::string_view::npos || !to_uint(s.substr(0, x), 0x7FFF, &w) || !to_uint(s.substr(x + 1), 0xFFFF, &h))
    return false;
  *out = static_cast<int32_t>(kFontCellSize | w << 16 | h);
  return true;
}

// Case-insensitive whole-text comparison (sizes must match first); the first match wins, -1 when
// none.
int find_text(const std::vector<std::string>& list, std::string_view want) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].size() == want.size() && strncasecmp(list[i].data(), want.data(), want.size()) == 0)
      return static_cast<int>(i);
  return -1;
}

// A null lister yields an empty list; one leading blank, as the enumerator gives it, is removed
// from each entry.
std::vector<std::string> listed(const FontLister& lister, uint32_t flags, const std::string& face) {
  std::vector<std::string> out;
  if (lister) lister(flags, face, &out);
  for (std::string& s : out)
    if (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return out;
}

// Faces that list no sizes of their own (scalable ones) get these points.
constexpr int kScalableSizes[] = {6, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};

}  // namespace

// Splits into at most four comma tokens; text after a fourth comma is ignored. Empty size, style
// or charset tokens keep the defaults, so "Arial,,1" gives size 10 and style 1. The choice is
// built in a local, so a failure leaves *out unchanged.
int obj_parse_font_size_list(std::string_view text, FontChoice* out, int* n) {
  FontChoice c;
  std::string_view tok[4];
  int count = 0;
  while (count < 4) {
    const size_t comma = text.find(',');
    tok[count++] = text.substr(0, comma);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  c.face = std::string(trim(tok[0]));
  if (count > 1 && !trim(tok[1]).empty() && !to_size(tok[1], &c.size)) return 1;
  if (count > 2 && !trim(tok[2]).empty() && !to_uint(tok[2], 0xFFFFFFFF, &c.style)) return 1;
  if (count > 3 && !trim(tok[3]).empty() && !to_uint(tok[3], 0xFFFFFFFF, &c.charset)) return 1;
  *out = std::move(c);
  if (n) *n = count;
  return 0;
}

// Inverse of to_size's cell form: 0x80080010 gives "8x16".
std::string font_size_text(int32_t size) {
  const auto u = static_cast<uint32_t>(size);
  if (u & kFontCellSize) return std::to_string((u >> 16) & 0x7FFF) + "x" + std::to_string(u & 0xFFFF);
  return std::to_string(size);
}

// All blanks are dropped first, so " 8 x 16" reads like "8x16". Zero, and a cell with a zero width
// or height ("0x5"), count as no size.
bool font_size_from_text(std::string_view text, int32_t* size) {
  std::string compact;
  for (char c : text)
    if (c != ' ') compact.push_back(c);
  int32_t v = 0;
  if (!to_size(compact, &v) || v == 0) return false;
  if ((static_cast<uint32_t>(v) & kFontCellSize) && ((v >> 16 & 0x7FFF) == 0 || (v & 0xFFFF) == 0)) return false;
  *size = v;
  return true;
}

std::string font_choice_text(const FontChoice& c, uint32_t flags) {
  // Appended piece by piece: GCC 12 at -O3 warns (restrict) on "," + temporary.
  std::string s = c.face;
  s += ',';
  s += font_size_text(c.size);
  s += ',';
  s += std::to_string(c.style);
  if (flags & 0x100) {
    s += ',';
    s += std::to_string(c.charset);
  }
  return s;
}

// The lambda holds xs by reference; an empty face is passed as null, which asks for the face list
// instead of sizes.
FontLister font_system_lister(XfSystem& xs) {
  return [&xs](uint32_t flags, const std::string& face, std::vector<std::string>* out) {
    font_enum_for_dialog(
        xs, flags, face.empty() ? nullptr : face.c_str(),
        [](void* ctx, const std::string& t) { static_cast<std::vector<std::string>*>(ctx)->push_back(t); }, out);
  };
}

// ---- the model ----

void fontdlg_select_size(FontDialog& d, int index) {
  // An index outside the list (including -1 from an empty list) changes nothing.
  if (index < 0 || index >= static_cast<int>(d.sizes.size())) return;
  d.size = index;
  d.size_field = d.sizes[static_cast<size_t>(index)];
}

void fontdlg_select_face(FontDialog& d, int index) {
  if (index < 0 || index >= static_cast<int>(d.faces.size())) return;
  d.face = index;
  // Only flag bits 1, 4 and 8 reach the lister; bit 8 also suppresses the scalable default sizes
  // below.
  d.sizes = listed(d.lister, d.flags & (1 | 4 | 8), d.faces[static_cast<size_t>(index)]);
  if (d.sizes.empty() && !(d.flags & 8))
    for (int p : kScalableSizes) d.sizes.push_back(std::to_string(p));
  d.size_top = 0;
  // The size field stays; its entry in the new list is chosen when there is one.
  int32_t want = 0;
  // The field text is matched by value against the new list; with duplicates the last match is
  // kept, and -1 means the field holds a size the face does not list.
  d.size = -1;
  if (font_size_from_text(d.size_field, &want))
    for (size_t i = 0; i < d.sizes.size(); ++i)
      if (int32_t v = 0; font_size_from_text(d.sizes[i], &v) && v == want) d.size = static_cast<int>(i);
}

void fontdlg_init(FontDialog& d, uint32_t flags, const FontChoice& initial, FontLister lister) {
  // Starts from a blank dialog, so nothing carries over from an earlier run.
  d = FontDialog{};
  d.flags = flags;
  d.lister = std::move(lister);
  d.faces = listed(d.lister, flags & (1 | 4 | 8), std::string());
  d.bold = initial.style & 1;
  d.italic = initial.style & 2;
  // Bits 1 and 2 become the two boxes; every other style bit is kept aside and put back by
  // fontdlg_choice.
  d.other_style = initial.style & ~3u;
  d.charset = initial.charset;
  d.size_field = font_size_text(initial.size);
  d.initial_face = initial.face;
  const int face = find_text(d.faces, initial.face);
  // A face not in the list leaves face at -1 and no sizes, and fontdlg_choice then answers
  // initial_face.
  if (face >= 0) fontdlg_select_face(d, face);
}

namespace {

// -1 for an empty list. From -1, up and down both land on 0. A page moves rows - 1 (at least 1):
// rows 8, index 3, count 20, page_down gives min(3 + 7, 19) = 10.
int page_move(int index, int count, FontDlgKey key, int rows) {
  if (count <= 0) return -1;
  switch (key) {
    case FontDlgKey::up:
      return std::max(index - 1, 0);
    case FontDlgKey::down:
      return std::min(index + 1, count - 1);
    case FontDlgKey::home:
      return 0;
    case FontDlgKey::end:
      return count - 1;
    case FontDlgKey::page_up:
      return std::max(index - std::max(rows - 1, 1), 0);
    case FontDlgKey::page_down:
      return std::min(std::max(index, 0) + std::max(rows - 1, 1), count - 1);
    default:
      return index;
  }
}

bool is_move(FontDlgKey k) {
  return k == FontDlgKey::up || k == FontDlgKey::down || k == FontDlgKey::home || k == FontDlgKey::end ||
         k == FontDlgKey::page_up || k == FontDlgKey::page_down;
}

// The next face after the current one that starts with the letter, round.
int face_by_letter(const FontDialog& d, char c) {
  // The search starts after the current face and wraps, so the current face is tried last; with
  // face -1 it starts at 0. An empty list skips the loop, avoiding a modulo by zero.
  const int n = static_cast<int>(d.faces.size());
  const int lc = std::tolower(static_cast<unsigned char>(c));
  for (int k = 1; k <= n; ++k) {
    const int i = (std::max(d.face, -1) + k + n) % n;
    const std::string& f = d.faces[static_cast<size_t>(i)];
    if (!f.empty() && std::tolower(static_cast<unsigned char>(f[0])) == lc) return i;
  }
  return -1;
}

// Scrolls as little as needed: rows 8, top 0, index 10 gives top 3.
void keep_visible(int index, int* top, int rows) {
  if (index < 0) return;
  if (index < *top) *top = index;
  if (index >= *top + rows) *top = index - rows + 1;
}

}  // namespace

void fontdlg_focus(FontDialog& d, FontDlgPart part) {
  // size_fresh is set only when the focus actually enters the size list.
  if (part == FontDlgPart::sizes && d.focus != part) d.size_fresh = true;
  d.focus = part;
}

FontDlgOutcome fontdlg_key(FontDialog& d, FontDlgKey key, char text, int rows) {
  // rows is clamped to at least 1 so page moves and keep_visible always advance.
  rows = std::max(rows, 1);
  switch (key) {
    case FontDlgKey::enter:
      if (d.focus == FontDlgPart::cancel) return FontDlgOutcome::cancel;
      return FontDlgOutcome::ok;
    case FontDlgKey::escape:
      return FontDlgOutcome::cancel;
    case FontDlgKey::tab:
      // Tab wraps from Cancel (5) to faces (0); back-tab from faces gives (0 + 5) % 6 = Cancel.
      fontdlg_focus(d, static_cast<FontDlgPart>((static_cast<int>(d.focus) + 1) % kFontDlgParts));
      return FontDlgOutcome::none;
    case FontDlgKey::back_tab:
      fontdlg_focus(d, static_cast<FontDlgPart>((static_cast<int>(d.focus) + kFontDlgParts - 1) % kFontDlgParts));
      return FontDlgOutcome::none;
    default:
      break;
  }
  switch (d.focus) {
    case FontDlgPart::faces:
      if (is_move(key)) {
        const int i = page_move(d.face, static_cast<int>(d.faces.size()), key, rows);
        // The face is reselected only on a change, so its size list is not fetched again
        // needlessly.
        if (i != d.face) fontdlg_select_face(d, i);
      } else if (key == FontDlgKey::text && std::isalnum(static_cast<unsigned char>(text))) {
        if (const int i = face_by_letter(d, text); i >= 0 && i != d.face) fontdlg_select_face(d, i);
      }
      keep_visible(d.face, &d.face_top, rows);
      break;
    case FontDlgPart::sizes:
      if (is_move(key)) {
        const int i = page_move(d.size, static_cast<int>(d.sizes.size()), key, rows);
        fontdlg_select_size(d, i);
      } else if (key == FontDlgKey::backspace) {
        // Backspace edits the field in place and drops any list selection.
        d.size_fresh = false;
        if (!d.size_field.empty()) d.size_field.pop_back();
        d.size = -1;
      } else if (key == FontDlgKey::text &&
                 (std::isdigit(static_cast<unsigned char>(text)) || text == 'x' || text == 'X' || text == ' ')) {
        // Typing replaces a size chosen from the list or the size the
        // field held when it took the focus, then extends it.
        if (d.size >= 0 || d.size_fresh) d.size_field.clear();
        d.size_fresh = false;
        // The field is capped at 16 characters; further characters are dropped.
        if (d.size_field.size() < 16) d.size_field.push_back(text);
        d.size = -1;
        int32_t v = 0;
        // Once the typed text equals a listed size, that entry is selected and the field takes its
        // listed text; the next digit then clears the field again (d.size >= 0), so typing "1",
        // "2", "3" with "12" listed leaves "3".
        if (font_size_from_text(d.size_field, &v))
          for (size_t i = 0; i < d.sizes.size(); ++i)
            if (int32_t s = 0; font_size_from_text(d.sizes[i], &s) && s == v) d.size = static_cast<int>(i);
        if (d.size >= 0) d.size_field = d.sizes[static_cast<size_t>(d.size)];
      }
      keep_visible(d.size, &d.size_top, rows);
      break;
    case FontDlgPart::bold:
      if (key == FontDlgKey::space) d.bold = !d.bold;
      break;
    case FontDlgPart::italic:
      if (key == FontDlgKey::space) d.italic = !d.italic;
      break;
    case FontDlgPart::ok:
      if (key == FontDlgKey::space) return FontDlgOutcome::ok;
      break;
    case FontDlgPart::cancel:
      if (key == FontDlgKey::space) return FontDlgOutcome::cancel;
      break;
  }
  return FontDlgOutcome::none;
}

bool fontdlg_choice(const FontDialog& d, FontChoice* out) {
  // The face comes from the list when one is selected, else from initial_face; with neither there
  // is no choice. The size always comes from the field, not the list index.
  const bool listed_face = d.face >= 0 && d.face < static_cast<int>(d.faces.size());
  if (!listed_face && d.initial_face.empty()) return false;
  int32_t size = 0;
  if (!font_size_from_text(d.size_field, &size)) return false;
  out->face = listed_face ? d.faces[static_cast<size_t>(d.face)] : d.initial_face;
  out->size = size;
  out->style = d.other_style | (d.bold ? 1u : 0u) | (d.italic ? 2u : 0u);
  out->charset = d.charset;
  return true;
}

// ---- the built-in ----

void font_dialog_set_runner(FormsState& fs, FontDialogRunner runner) { fs.font_dialog_runner = runner; }

void bi_choose_font(Interp& in) {
  FormsState& fs = forms_of(in);
  int32_t n = 0;
  // Zero to two arguments; a blank first argument keeps flags 2.
  if (!bi_count(in, 0, 2, &n)) return;
  int32_t flags = 2;
  if (n >= 1 && !bi_strip_blanks(bi_arg(in, n, 0)).empty() && !bi_arg_int(in, n, 0, &flags)) return;
  FontChoice initial;
  if (n >= 2 && obj_parse_font_size_list(bi_arg(in, n, 1), &initial, nullptr) != 0)
    return bi_fail(in, n, ERR_INVALID_NUMBER_ARGUMENT);
  // The arguments are dropped before the result is pushed.
  core_drop(in, n);
  FontChoice chosen;
  int32_t error = 0;
  // A null runner falls back to the native dialog.
  const FontDialogRunner run = fs.font_dialog_runner ? fs.font_dialog_runner : font_dialog_native;
  const bool ok = run(fs, winsys_of(in), static_cast<uint32_t>(flags), initial, &chosen, &error);
  if (ok) {
    vm_push_view(in, font_choice_text(chosen, static_cast<uint32_t>(flags)));
    return;
  }
  // Cancel and failure both push an empty text; only a negative error code also raises an error.
  vm_push_bytes(in, "", 0);
  if (error < 0) vm_raise_error(in, error);
}
