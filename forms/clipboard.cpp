// The macro clipboard (see clipboard.h). Start reading at clip_paste_text,
// then clip_read_controls.
#include "forms/clipboard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <span>
#include <utility>

#include "base/le.h"
#include "base/messages.h"
#include "display/display_state.h"
#include "display/window_object.h"
#include "forms/clip_controls.h"
#include "forms/designer.h"
#include "forms/forms_state.h"
#include "forms/objects.h"
#include "forms/primary_selection.h"
#include "forms/prop_table.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interpreter.h"
#include "macro/opcodes.h"
#include "macro/stack.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "text/selection.h"
#include "text/store_edit.h"
#include "text/tabs.h"
#include "winsys/app_port.h"
#include "winsys/selection.h"
#include "winsys/winapi.h"
#include "winsys/winsys_state.h"

namespace {

// ---- in memory, without a display ----------------------------------------------------

int32_t memory_put(FormsState& fs, std::span<const std::pair<ClipFormat, std::string>> data) {
  fs.clipboard.held.clear();
  for (const auto& [f, d] : data) fs.clipboard.held[f] = d;
  return 0;
}
int32_t memory_get(FormsState& fs, ClipFormat f, std::string* out) {
  const auto it = fs.clipboard.held.find(f);
  if (it == fs.clipboard.held.end()) return ERR_GET_CLIPBOARD_DATA;
  *out = it->second;
  return 0;
}
bool memory_available(FormsState& fs, ClipFormat f) { return fs.clipboard.held.count(f) != 0; }

// ---- the X selections ----------------------------------------------------------------

uint32_t x_format(XfSystem& xs, ClipFormat f) {
  switch (f) {
    case ClipFormat::Text:
      return kClipText;
    case ClipFormat::ZorvexText:
      return WinRegisterClipboardFormat(xs, "Zorvex Text");
    case ClipFormat::ZorvexControls:
      return WinRegisterClipboardFormat(xs, "Zorvex Controls");
  }
  return 0;
}

// The plain text goes to the selections without the NUL stored after it,
// and a reader gets that NUL back: other programs read exactly the text,
// zero bytes of its own included, and the paste drops one NUL as it would
// from the data in memory.
std::string_view x_bytes(ClipFormat f, const std::string& d) {
  std::string_view s = d;
  if (f == ClipFormat::Text && !s.empty() && s.back() == '\0') s.remove_suffix(1);
  return s;
}
void x_got(ClipFormat f, std::string* out) {
  if (f == ClipFormat::Text) out->push_back('\0');
}

// PRIMARY through the window API's clipboard; CLIPBOARD, which that API
// leaves alone, directly.
int32_t x_put(XfSystem& xs, std::span<const std::pair<ClipFormat, std::string>> data) {
  if (!WinOpenClipboard(nullptr)) return ERR_GET_CLIPBOARD_DATA;
  WinEmptyClipboard(xs);
  for (const auto& [f, all] : data) {
    const std::string_view d = x_bytes(f, all);
    void* buffer = nullptr;
    intptr_t handle = 0;
    if (!WinAllocClipboardBuffer(&buffer, &handle, d.size() + 1)) {
      WinCloseClipboard();
      return ERR_NOT_ENOUGH_MEMORY;
    }
    if (!d.empty()) std::memcpy(buffer, d.data(), d.size());
    static_cast<char*>(buffer)[d.size()] = '\0';
    const int stored = WinSetClipboardData(xs, x_format(xs, f), buffer, handle, d.size());
    WinFreeClipboardBuffer(buffer);
    if (!stored) {
      WinCloseClipboard();
      return ERR_GET_CLIPBOARD_DATA;
    }
  }
  WinCloseClipboard();
  xf_sel_empty(xs, XfSel::clipboard);
  for (const auto& [f, all] : data) {
    const std::string_view d = x_bytes(f, all);
    if (xf_sel_set(xs, XfSel::clipboard, x_format(xs, f), d.data(), d.size()) != 0) return ERR_GET_CLIPBOARD_DATA;
  }
  return 0;
}

// The clipboard is CLIPBOARD alone: PRIMARY is most often the editor's own
// selection, and pasting that over itself replaced the selection by itself
// or by nothing. PRIMARY is read only for the middle button's paste.
XfSel source(const FormsState& fs) { return fs.clipboard.primary_only ? XfSel::primary : XfSel::clipboard; }

int32_t x_get(XfSystem& xs, FormsState& fs, ClipFormat f, std::string* out) {
  std::vector<uint8_t> bytes;
  if (!fs.clipboard.primary_only) {
    if (xf_sel_get(xs, XfSel::clipboard, x_format(xs, f), &bytes) == 0) {
      out->assign(bytes.begin(), bytes.end());
      x_got(f, out);
      return 0;
    }
    fs.clipboard.owner_stalled = fs.clipboard.owner_stalled || xf_sel_stalled(xs, XfSel::clipboard);
    return ERR_GET_CLIPBOARD_DATA;
  }
  // The primary selection through the window API's clipboard.
  if (!WinOpenClipboard(nullptr)) return ERR_GET_CLIPBOARD_DATA;
  char* text = nullptr;
  size_t size = 0;
  const bool got = WinGetClipboardData(xs, x_format(xs, f), &text, 0, &size) != 0;
  if (got) {
    out->assign(text, size);
    x_got(f, out);
    WinFreeClipboardData(text);
  }
  WinCloseClipboard();
  if (got) return 0;
  fs.clipboard.owner_stalled = fs.clipboard.owner_stalled || xf_sel_stalled(xs, XfSel::primary);
  return ERR_GET_CLIPBOARD_DATA;
}

bool x_available(XfSystem& xs, FormsState& fs, ClipFormat f) {
  if (xf_sel_available(xs, source(fs), x_format(xs, f)) != 0) return true;
  fs.clipboard.owner_stalled = fs.clipboard.owner_stalled || xf_sel_stalled(xs, source(fs));
  return false;
}

}  // namespace

int32_t clip_put(Interp& in, std::span<const std::pair<ClipFormat, std::string>> data) {
  XfSystem& xs = winsys_of(in);
  return xf_connected(xs) ? x_put(xs, data) : memory_put(forms_of(in), data);
}
int32_t clip_get(Interp& in, ClipFormat format, std::string* out) {
  XfSystem& xs = winsys_of(in);
  return xf_connected(xs) ? x_get(xs, forms_of(in), format, out) : memory_get(forms_of(in), format, out);
}
bool clip_available(Interp& in, ClipFormat format) {
  XfSystem& xs = winsys_of(in);
  return xf_connected(xs) ? x_available(xs, forms_of(in), format) : memory_available(forms_of(in), format);
}

namespace {

// ---- text ----------------------------------------------------------------------------

constexpr size_t kPasteLineMax = 1021;

// The display width of text with the buffer's tab stops.
int32_t width_of(std::string_view text, const TabStops& ts) { return tab_convert_column(text, 0, 'L', ts); }

// A data's text without the NUL its writer stored after it.
std::string_view without_nul(std::string_view s) {
  if (!s.empty() && s.back() == '\0') s.remove_suffix(1);
  return s;
}

// ---- controls ------------------------------------------------------------------------

// The string properties are 16-bit fields: a block whose string area
// reaches past 64 KB cannot name its strings.
constexpr size_t kMaxStringOffset = 0xFFFF;

void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) { le::put_u32(b.data() + at, v); }

// One object's records form a tree from record 0: a form or control at the
// top, controls below (a combo box has none: its parts are made again),
// every child ring closing on its first child, every record reached once.
bool sound_tree(const std::vector<ClipRecord>& recs) {
  const size_t n = recs.size();
  auto control = [](uint16_t t) { return t >= kObjText && t <= kObjSpin; };
  if (n == 0 || !(recs[0].block.type == kObjForm || control(recs[0].block.type))) return false;
  std::vector<uint8_t> seen(n, 0);
  seen[0] = 1;
  size_t reached = 1;
  std::vector<uint16_t> todo{0};
  while (!todo.empty()) {
    const uint16_t parent = todo.back();
    todo.pop_back();
    const uint16_t first = recs[parent].block.child;
    if (first == 0) continue;
    if (recs[parent].block.type == kObjCombo) return false;
    uint16_t r = first;
    do {
      if (r >= n || seen[r] || !control(recs[r].block.type)) return false;
      seen[r] = 1;
      ++reached;
      todo.push_back(r);
      r = recs[r].block.next;
    } while (r != first);
  }
  return reached == n;
}

// ---- built-ins -----------------------------------------------------------------------

bool has_header(Interp& in) { return clip_available(in, ClipFormat::ZorvexText); }

// paste: [source]: "P" takes the primary selection alone (what the
// middle button pastes); any other argument is ignored.
void bi_paste(Interp& in) {
  FormsState& fs = forms_of(in);
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  const bool primary = n == 1 && bi_strip_blanks(bi_arg(in, 1, 0)) == "P";
  core_drop(in, n);
  line_flush_current(in.text);
  fs.clipboard.owner_stalled = false;
  if (primary) {
    // Nothing selected anywhere is no fault: rc says so, quietly.
    if (!bi_need_view(in)) return;
    fs.clipboard.primary_only = true;
    const bool text = clip_available(in, ClipFormat::Text);
    const int32_t rc = text ? clip_paste_text(in) : 0;
    fs.clipboard.primary_only = false;
    if (!text) return vm_set_rc(in, ERR_GET_CLIPBOARD_DATA);
    vm_set_rc_or_raise(in, rc);
    return;
  }
  if (clip_available(in, ClipFormat::Text)) {
    if (!bi_need_view(in)) return;
    const int32_t rc = clip_paste_text(in);
    vm_set_rc_or_raise(in, rc == ERR_GET_CLIPBOARD_DATA && fs.clipboard.owner_stalled ? ERR_CLIPBOARD_NO_ANSWER : rc);
    return;
  }
  if (clip_available(in, ClipFormat::ZorvexControls)) {
    WindowObject* cur = obj_owner_or_self(in.text, object_current(in.text));
    if (!clip_controls_allowed(forms_of(in), cur)) return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
    obj_tree_set_selected(fs, obj_top_level(cur), 0);
    std::string data;
    std::vector<ClipObject> objects;
    if (clip_get(in, ClipFormat::ZorvexControls, &data) != 0 ||
        clip_read_controls(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()), &objects) != 0) {
      vm_set_rc(in, ERR_GET_CLIPBOARD_DATA);
      return;
    }
    vm_set_rc(in, clip_paste_controls(fs, objects));
    return;
  }
  // An owner that does not answer may hold anything: nothing is pasted and
  // rc says that it did not answer.
  if (fs.clipboard.owner_stalled) return vm_set_rc(in, ERR_CLIPBOARD_NO_ANSWER);
  vm_raise_fatal(in, ERR_CLIPBOARD_FORMAT);
}

// clipboard_has_format: format -> 1 or 0, or the text's header line.
void bi_clipboard_has_format(Interp& in) {
  if (!core_have(in, 1)) return;
  const std::string f(bi_strip_blanks(bi_arg(in, 1, 0)));
  core_drop(in, 1);
  std::string upper = f;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "ZXTEXT") {
    std::string header;
    if (has_header(in) && clip_get(in, ClipFormat::ZorvexText, &header) == 0) {
      vm_push_view(in, without_nul(header).substr(0, LSTR_CAP_LINE));
      return;
    }
    vm_push_int(in, clip_available(in, ClipFormat::ZorvexText) ? 1 : 0);
    return;
  }
  if (upper == "ZXCONTROLS") {
    vm_push_int(in, clip_available(in, ClipFormat::ZorvexControls) ? 1 : 0);
    return;
  }
  const bool number = !f.empty() && std::all_of(f.begin(), f.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!number) {
    vm_push_view(in, {});
    vm_raise_error(in, ERR_INVALID_ARGUMENT);
    return;
  }
  vm_push_int(in, f == "1" && clip_available(in, ClipFormat::Text) ? 1 : 0);
}

// clipboard_empty: -> 1 when neither text nor controls are held. Text of no bytes
// is nothing held (an owner that gives nothing); an owner that does not
// answer may hold anything, so it is not empty: the paste that follows says
// that it did not answer.
void bi_clipboard_empty(Interp& in) {
  FormsState& fs = forms_of(in);
  fs.clipboard.owner_stalled = false;
  std::string text;
  const bool text_held =
      clip_available(in, ClipFormat::Text) && clip_get(in, ClipFormat::Text, &text) == 0 && !without_nul(text).empty();
  const bool any = text_held || clip_available(in, ClipFormat::ZorvexControls) || fs.clipboard.owner_stalled;
  vm_push_int(in, any ? 0 : 1);
}

}  // namespace

// The copy built-ins' clipboard (macro/window_port.h).
int32_t clip_put_text(Interp& in, std::string_view header, std::string_view text) {
  const std::array<std::pair<ClipFormat, std::string>, 2> data = {{
      {ClipFormat::Text, std::string(text) + '\0'},
      {ClipFormat::ZorvexText, std::string(header) + '\0'},
  }};
  return clip_put(in, data);
}

int32_t clip_put_controls(Interp& in, std::span<const uint8_t> block) {
  const std::array<std::pair<ClipFormat, std::string>, 1> data = {{
      {ClipFormat::ZorvexControls, std::string(block.begin(), block.end())},
  }};
  return clip_put(in, data);
}

namespace {

// The width of a column selection's copy, from its header ("pid=N block
// W"); 0 for any other copy.
int32_t block_width(Interp& in) {
  std::string header;
  if (!has_header(in) || clip_get(in, ClipFormat::ZorvexText, &header) != 0) return 0;
  const std::string_view h = without_nul(header);
  const size_t at = h.find(" block ");
  if (h.substr(0, 4) != "pid=" || at == std::string_view::npos) return 0;
  int32_t width = 0;
  for (char c : h.substr(at + 7)) {
    if (c < '0' || c > '9' || width > LSTR_CAP_LINE) return 0;
    width = width * 10 + (c - '0');
  }
  return width <= LSTR_CAP_LINE ? width : 0;
}

// A column selection's copy goes in as the rectangle it was: each of its
// lines, padded with blanks to the block's width, is put in at the cursor's
// column of one line after another (a short line is padded up to that
// column; lines past the end of the buffer are added). The cursor stays at
// the rectangle's top-left corner.
int32_t paste_block(Interp& in, std::string_view text, int32_t width, PosRecord* v, BufferRec* b) {
  if (const int32_t e = line_flush_current(in.text)) return e;
  const TabStops ts = tab_stops_current(in.text);
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n')
      pieces.emplace_back();
    else
      pieces.back() += c;
  }
  if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
  PosRecord p = *v;
  p.buf_next = p.buf_prev = p.win_next = p.win_prev = nullptr;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0 && pos_next_line(in.text, &p, b) != 0) {
      // Past the last line: a new line after it takes the piece.
      pos_last_line(in.text, &p, b);
      if (const int32_t e = line_insert_text(in.text, "", 0, &p, b)) return e;
    }
    LStrLine line(line_get_string(in.text, &p, b));
    const int32_t at = line_col_to_pos_split_tab(line, v->column, ts);
    std::string s(line.view());
    if (at - 1 > static_cast<int32_t>(s.size())) s.append(static_cast<size_t>(at - 1) - s.size(), ' ');
    std::string field = pieces[i];
    if (static_cast<int32_t>(field.size()) < width) field.append(static_cast<size_t>(width) - field.size(), ' ');
    s.insert(std::min(s.size(), static_cast<size_t>(std::max(at - 1, 0))), field);
    if (s.size() > static_cast<size_t>(LSTR_CAP_LINE)) s.resize(LSTR_CAP_LINE);
    if (const int32_t e = line_replace_text(in.text, s.data(), static_cast<int32_t>(s.size()), &p, b)) return e;
  }
  b->redraw = 1;
  return 0;
}

}  // namespace

int32_t clip_first_line(Interp& in, bool primary, std::string* out) {
  FormsState& fs = forms_of(in);
  out->clear();
  fs.clipboard.owner_stalled = false;
  fs.clipboard.primary_only = primary;
  std::string data;
  int32_t rc = clip_available(in, ClipFormat::Text) ? clip_get(in, ClipFormat::Text, &data) : ERR_GET_CLIPBOARD_DATA;
  fs.clipboard.primary_only = false;
  if (rc != 0) return fs.clipboard.owner_stalled ? ERR_CLIPBOARD_NO_ANSWER : rc;
  const std::string_view text = without_nul(data);
  out->assign(text.substr(0, text.find_first_of(std::string_view("\r\n\0", 3))));
  return 0;
}

int32_t clip_paste_text(Interp& in) {
  if (!view_select_current(in.text)) return ERR_NOT_ALLOWED_ON_OBJECT;
  PosRecord* v = view_snap(in.text).view;
  BufferRec* b = view_snap(in.text).buffer;
  b->redraw = 1;
  if (v->block == b->first_block && v->index == 0) return 0;  // the top-of-file line
  std::string data;
  if (const int32_t e = clip_get(in, ClipFormat::Text, &data)) return e;
  const std::string_view text = without_nul(data);
  if (!forms_of(in).clipboard.primary_only)
    if (const int32_t width = block_width(in); width > 0) return paste_block(in, text, width, v, b);
  if (const int32_t e = line_load_current(in.text)) return e;
  const TabStops ts = tab_stops_current(in.text);
  // Head: the columns before the cursor. The cursor's column is a display
  // column: its byte is found through the tab stops (a tab it stands inside
  // becomes blanks, as for typing), and a cursor past the end pads with
  // blanks up to it.
  LStrLine split_line(current_line(in.text).text.view());
  const int32_t at = line_col_to_pos_split_tab(split_line, v->column, ts);
  const std::string line(split_line.view());
  const size_t split = std::min(line.size(), static_cast<size_t>(std::max(at - 1, 0)));
  std::string acc = line.substr(0, split);
  if (at - 1 > static_cast<int32_t>(line.size())) acc.append(static_cast<size_t>(at - 1) - line.size(), ' ');
  const std::string tail = line.substr(split);
  // Each finished line replaces the current one, and an empty line after it
  // becomes current for the next bytes.
  auto emit = [&]() -> int32_t {
    line_replace_current(in.text, acc.data(), static_cast<int32_t>(acc.size()));
    acc.clear();
    return line_insert_after_cursor(in.text, "", 0);
  };
  // A full line ends when a byte follows it, so that its own LF does not
  // add an empty line after it.
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n' || acc.size() >= kPasteLineMax) {
      if (const int32_t e = emit()) return e;
    }
    if (c != '\n') acc += c;
  }
  const int32_t cursor = width_of(acc, ts);
  if (acc.size() + tail.size() > static_cast<size_t>(LSTR_CAP_LINE)) {
    // The text after the cursor would not fit behind the last pasted line:
    // it keeps a line of its own instead of being cut off.
    line_replace_current(in.text, acc.data(), static_cast<int32_t>(acc.size()));
    line_flush_current(in.text);
    if (const int32_t e = line_insert_text(in.text, tail.data(), static_cast<int32_t>(tail.size()), v, b)) return e;
    pos_prev_line(in.text, v, b);  // back onto the pasted text's line
    view_set_cursor_col(in.text, cursor);
    return 0;
  }
  acc += tail;
  line_replace_current(in.text, acc.data(), static_cast<int32_t>(acc.size()));
  view_set_cursor_col(in.text, cursor);
  return 0;
}

// The editor's selection as the primary selection (winsys/app_port.h).
bool app_primary_text(XfSystem& xs, std::string* out) {
  TextState& ts = interp_of(xs).text;
  const SelectionMarks* s = sel_active_peek(ts);
  if (!s || sel_kind(s) == 0) return false;
  line_flush_if(ts, sel_buffer(s));
  int64_t size = 0;
  int32_t lines = 0;
  std::string text;
  if (sel_clip_size(ts, s, &size, &lines) != 0 || sel_clip_text(ts, s, text, size) != 0) return false;
  *out = std::move(text);
  return true;
}

void clip_follow_selection(Interp& in) {
  XfSystem& xs = winsys_of(in);
  FormsState& fs = forms_of(in);
  if (!xf_connected(xs)) return;
  // Where the selection lies: a new place is a new selection.
  std::array<int64_t, 6>& offered = fs.clipboard.offered;
  const SelectionMarks* s = sel_active_peek(in.text);
  if (!s || sel_kind(s) == 0) {
    xf_primary_withdraw(xs);
    offered = {};
    return;
  }
  const PosRecord* b = s->begin;
  const PosRecord* e = s->end;
  const std::array<int64_t, 6> now = {reinterpret_cast<intptr_t>(sel_buffer(s)),
                                      sel_kind(s),
                                      b->base + b->offset,
                                      b->column,
                                      e->base + e->offset,
                                      e->column};
  if (now == offered) return;
  offered = now;
  xf_primary_offer(xs);
}

std::vector<uint8_t> clip_write_controls(std::span<const ClipObject> objects) {
  const uint32_t n = static_cast<uint32_t>(objects.size());
  uint32_t records = 0;
  size_t strings = 0;
  for (const ClipObject& o : objects) {
    records += static_cast<uint32_t>(o.records.size());
    for (const ClipRecord& r : o.records)
      for (const std::string& s : r.strings) strings += 4 + (s.size() + 3) / 4 * 4;
  }
  const uint32_t r_off = 16 + 4 * n;
  const size_t area = r_off + static_cast<size_t>(kClipRecordBytes) * records;
  std::vector<uint8_t> b(area + strings + 1, 0);
  put_u32(b, 0, n);
  put_u32(b, 4, r_off);
  put_u32(b, 8, records);
  uint32_t first = 0;
  for (uint32_t i = 0; i < n; ++i) {
    put_u32(b, 12 + 4 * i, first);
    first += static_cast<uint32_t>(objects[i].records.size());
  }
  size_t rec_at = r_off, str_at = area;
  for (const ClipObject& o : objects) {
    for (const ClipRecord& r : o.records) {
      PropertyBlock pb = r.block;
      for (size_t k = 0; k < kClipStringProps.size(); ++k) {
        if (str_at > kMaxStringOffset) return {};
        prop_set_field(pb, kClipStringProps[k], static_cast<uint32_t>(str_at));
        const std::string& s = r.strings[k];
        put_u32(b, str_at, static_cast<uint32_t>(s.size()));
        std::copy(s.begin(), s.end(), b.begin() + static_cast<ptrdiff_t>(str_at + 4));
        str_at += 4 + (s.size() + 3) / 4 * 4;
      }
      le::put_u16(b.data() + rec_at, pb.type);
      le::put_u16(b.data() + rec_at + 2, pb.next);
      le::put_u16(b.data() + rec_at + 4, pb.child);
      le::put_u16(b.data() + rec_at + 6, pb.link3);
      for (int w = 0; w < kPropWords; ++w) put_u32(b, rec_at + 8 + 4 * static_cast<size_t>(w), pb.words[w]);
      rec_at += kClipRecordBytes;
    }
  }
  return b;
}

int32_t clip_read_controls(std::span<const uint8_t> block, std::vector<ClipObject>* out) {
  constexpr int32_t kBad = ERR_GET_CLIPBOARD_DATA;
  const size_t size = block.size();
  if (size < 16) return kBad;
  const uint8_t* p = block.data();
  const uint64_t n = le::get_u32(p);
  const uint64_t r_off = le::get_u32(p + 4);
  const uint64_t count = le::get_u32(p + 8);
  if (n == 0 || n > (size - 16) / 4 || r_off != 16 + 4 * n) return kBad;
  if (count > (size - r_off) / kClipRecordBytes) return kBad;
  const uint64_t area = r_off + count * kClipRecordBytes;
  std::vector<uint32_t> firsts(static_cast<size_t>(n));
  for (uint64_t i = 0; i < n; ++i) {
    firsts[i] = le::get_u32(p + 12 + 4 * i);
    // Objects own consecutive, non-empty runs of records from record 0.
    if (firsts[i] >= count || (i == 0 ? firsts[i] != 0 : firsts[i] <= firsts[i - 1])) return kBad;
  }
  std::vector<ClipObject> objects(static_cast<size_t>(n));
  for (uint64_t i = 0; i < n; ++i) {
    const uint32_t begin = firsts[i];
    const uint32_t end = i + 1 < n ? firsts[i + 1] : static_cast<uint32_t>(count);
    const uint32_t own = end - begin;
    for (uint32_t r = begin; r < end; ++r) {
      const uint8_t* rec = p + r_off + static_cast<uint64_t>(r) * kClipRecordBytes;
      ClipRecord cr;
      cr.block.type = le::get_u16(rec);
      cr.block.next = le::get_u16(rec + 2);
      cr.block.child = le::get_u16(rec + 4);
      cr.block.link3 = le::get_u16(rec + 6);
      // Links stay inside the object's own records.
      if (cr.block.next >= own || cr.block.child >= own) return kBad;
      for (int w = 0; w < kPropWords; ++w) cr.block.words[w] = le::get_u32(rec + 8 + 4 * w);
      for (size_t k = 0; k < kClipStringProps.size(); ++k) {
        const uint64_t at = prop_get_field(cr.block, kClipStringProps[k]);
        if (at < area || at > size || size - at < 4) return kBad;
        const uint64_t len = le::get_u32(p + at);
        if (len > size - at - 4) return kBad;
        cr.strings[k].assign(reinterpret_cast<const char*>(p + at + 4), static_cast<size_t>(len));
        prop_set_field(cr.block, kClipStringProps[k], 0);
      }
      objects[i].records.push_back(std::move(cr));
    }
    if (!sound_tree(objects[i].records)) return kBad;
  }
  *out = std::move(objects);
  return 0;
}

namespace {
constexpr OpcodeBinding kClipOpcodes[] = {
    {opcode_slot("paste"), bi_paste},
    {opcode_slot("clipboard_has_format"), bi_clipboard_has_format},
    {opcode_slot("clipboard_empty"), bi_clipboard_empty},
};
}  // namespace

BindResult clip_register_opcodes(OpcodeDispatch& d) {
  const BindResult r = opcodes_register(d, Layer::Forms, kClipOpcodes);
  return r ? clip_controls_register_opcodes(d) : r;
}
