/*
 * Turns font requests into opened X fonts and keeps them. A FontDescription (face, size in points,
 * style bits) goes through font_cache_find, which maps desktop names and alias-table entries onto
 * X faces and builds a FontRequest with WinMakeFontRequest. WinCreateFont then opens the first
 * usable pattern of a fixed ladder, and the resulting FontAttrs stay in a record pool keyed by the
 * description's bytes. The same layer sets and reports the five system fonts and pushes them into
 * windows, menus and MDI layout. It also lists faces and sizes for font dialogs, derives screen
 * and dialog metrics, and reports a drawing context's font metrics.
 */
#include "winsys/fonts.h"
#include "winsys/present_x.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "winsys/draw.h"
#include "winsys/font_names.h"
#include "winsys/gfx.h"
#include "winsys/mdi.h"
#include "winsys/mdi_geometry.h"
#include "winsys/mdi_internal.h"
#include "winsys/menu.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/paint.h"
#include "winsys/xfsys.h"
#include "winsys/xinit.h"

namespace {

XfFontLayer& L(XfSystem& xs) { return xg(xs).fl; }

// The description is the key, compared bytewise. attrs holds what WinCreateFont opened for it.
struct FontCacheEntry {
  PoolRecordHead head;
  FontDescription description;
  FontAttrs attrs;
};

// A size of 0 matches any requested size and leaves it unchanged. Any other size must match
// exactly and is replaced by new_size.
struct FontAlias {
  PoolRecordHead head;
  char face[256];
  int32_t size;
  char new_face[256];
  int32_t new_size;
};

// A record size of 0 marks a pool not yet made, and alias_pool uses the same test. Its table index
// is range-checked by its callers.
RecordPool& cache_pool(XfSystem& xs) {
  RecordPool& p = L(xs).cache;
  if (!p.record_size) p = record_pool_make(sizeof(FontCacheEntry), 16);
  return p;
}

RecordPool& alias_pool(XfSystem& xs, int32_t table) {
  RecordPool& p = L(xs).aliases[table];
  if (!p.record_size) p = record_pool_make(sizeof(FontAlias), 16);
  return p;
}

void copy_face(char* out, size_t cap, const char* in) {
  size_t n = in ? std::strlen(in) : 0;
  if (n > cap - 1) n = cap - 1;
  if (n) std::memcpy(out, in, n);
  out[n] = 0;
}

const char* const kFixedDesktop[] = {"OEM Fixed Font", "System Fixed Font", "Fixed-OEM", "ANSI Fixed Font",
                                     "Fixed-ANSI",     "System VIO",        "courier"};

bool is_fixed_desktop(const char* face) {
  for (const char* k : kFixedDesktop)
    if (strcasecmp(face, k) == 0) return true;
  return false;
}
// " " and the text (built by appending: GCC 12 at -O3 warns falsely about
// operator+ on a literal and a temporary).
std::string blank_then(const std::string& text) {
  std::string out(1, ' ');
  out.append(text);
  return out;
}

bool is_prop_desktop(const char* face) {
  return strcasecmp(face, "System") == 0 || strcasecmp(face, "MS Sans Serif") == 0;
}

}  // namespace

// Value-initialising d zeroes every byte, including those after the face's terminator, which the
// cache's memcmp depends on.
FontDescription font_description(const char* face, int32_t size, uint32_t attrs) {
  FontDescription d{};
  copy_face(d.face, sizeof d.face, face);
  d.size = size;
  d.attrs = attrs;
  return d;
}

// ----- requests and opening -----

FontRequest* WinMakeFontRequest(FontRequest* r, const char* face, int32_t size, int32_t weight, uint32_t style,
                                int32_t family, int32_t pitch, int32_t escapement, int32_t orientation, int32_t charset,
                                int32_t out_precision, int32_t clip_precision, int32_t quality) {
  *r = FontRequest{};
  // A negative size packs the height in the low 16 bits and the width in bits 16 to 30: 0x8008000C
  // gives height 12 and width 8.
  if (size >= 0) {
    r->size = size;
  } else {
    r->height = size & 0xFFFF;
    r->width = (size >> 16) & 0x7FFF;
  }
  r->escapement = escapement;
  r->orientation = orientation;
  r->weight = weight;
  // Style bit 2 is italic, 8 underline and 4 strike-out. Each flag keeps its masked value, so a
  // set italic reads 2.
  r->italic = static_cast<uint8_t>(style & 2);
  r->underline = static_cast<uint8_t>(style & 8);
  r->strike_out = static_cast<uint8_t>(style & 4);
  r->charset = static_cast<uint8_t>(charset);
  r->out_precision = static_cast<uint8_t>(out_precision);
  r->clip_precision = static_cast<uint8_t>(clip_precision);
  r->quality = static_cast<uint8_t>(quality);
  r->pitch_family = static_cast<uint8_t>((family & 0xF) << 4 | (pitch & 0xF));
  copy_face(r->face, sizeof r->face, face);
  return r;
}

FontRequest* WinFontRequestFromAttrs(const FontAttrs* a, FontRequest* r, int32_t size) {
  uint32_t style = (a->selection & kSelItalic ? 2 : 0) | (a->selection & kSelUnderline ? 8 : 0) |
                   (a->selection & kSelStrikeOut ? 4 : 0);
  // WinCreateFont gives out_class 3 for output precision 8 and 4 otherwise, so testing bit 0
  // restores precision 8 and the round trip keeps it.
  return WinMakeFontRequest(r, a->face, size, a->selection & kSelBold ? 700 : 400, style, 0, 0, 0, 0, 1,
                            a->out_class & 1 ? 8 : 0);
}

std::vector<XfFontTry> xf_font_patterns(XfSystem& xs, const FontRequest* r) {
  // A weight above 699 adds 8 to the selection and italic adds 16. Each later step sets more of
  // the any_ flags or drops the resolution to 0. The last step asks for any face, reported as
  // 'secondTryFont'. A null reported face means the request's own.
  uint32_t sel = (r->weight > 699 ? 8 : 0) | (r->italic ? 16 : 0);
  std::vector<XfFontTry> out;
  struct Step {
    const char* face;
    int32_t res;
    bool any_w, any_s, any_r;
    const char* reported;
  };
  const Step steps[] = {
      {nullptr, 75, false, false, false, nullptr}, {nullptr, 100, false, false, false, nullptr},
      {nullptr, 75, false, true, false, nullptr},  {nullptr, 75, true, true, false, nullptr},
      {nullptr, 0, true, true, true, nullptr},     {"*-*", 75, false, false, false, "secondTryFont"},
  };
  // Each step asks for Latin-1 first, then ISO 10646: never a font whose
  // first row is not the one ASCII lives in.
  for (const Step& s : steps) {
    for (const char* cs : {"iso8859-1", "iso10646-1"}) {
      out.push_back({xfMakeFontPattern(xs, s.face ? s.face : r->face, sel, r->size, r->height, r->width, s.res, s.res,
                                       s.any_w, s.any_s, s.any_r, cs),
                     s.reported});
    }
  }
  out.push_back({"fixed", "fixed"});
  return out;
}

int WinCreateFont(XfSystem& xs, FontAttrs* a, const FontRequest* r) {
  *a = FontAttrs{};
  a->length = 280;
  a->selection = static_cast<uint16_t>((r->weight > 699 ? kSelBold : 0) | (r->italic ? kSelItalic : 0) |
                                       (r->underline ? kSelUnderline : 0) | (r->strike_out ? kSelStrikeOut : 0));
  a->height = r->height;
  a->width = r->width;
  a->out_class = r->out_precision == 8 ? 3 : 4;
  // The first pattern that opens and passes the row test becomes the result, reported under the
  // step's face or the request's.
  for (const XfFontTry& t : xf_font_patterns(xs, r)) {
    XfFont* f = xfOpenFont(xs, t.pattern.c_str());
    // A font whose glyphs for ASCII are not in row 0 would draw other
    // characters: take it for nothing.
    if (f && f->fs->min_byte1 != 0) f = nullptr;
    if (!f) continue;
    a->font = f;
    copy_face(a->face, sizeof a->face, t.face ? t.face : r->face);
    return 1;
  }
  // The one fatal exit of a server without fonts, whichever call meets it.
  xfFatal("Can't load any font", -2);
}

// ----- the cache -----

int32_t font_cache_find(XfSystem& xs, const FontDescription* d) {
  // Checks the last hit first, then every live slot for identical bytes. A miss stores the
  // description in a new slot before opening the font, and -2029 means no slot could be had. A new
  // entry does not become the last hit.
  RecordPool& p = cache_pool(xs);
  XfFontLayer& l = L(xs);
  if (pool_is_live(&p, l.last_hit)) {
    auto* e = static_cast<FontCacheEntry*>(pool_record(&p, l.last_hit));
    if (std::memcmp(&e->description, d, sizeof *d) == 0) return l.last_hit;
  }
  for (int32_t i = 0; i < p.count; ++i) {
    if (!pool_is_live(&p, i)) continue;
    auto* e = static_cast<FontCacheEntry*>(pool_record(&p, i));
    if (std::memcmp(&e->description, d, sizeof *d) == 0) {
      l.last_hit = i;
      return i;
    }
  }
  auto* e = static_cast<FontCacheEntry*>(pool_alloc(&p));
  if (!e) return -2029;
  e->description = *d;
  int32_t index = pool_index(&p, e);
  char face[256];
  copy_face(face, sizeof face, d->face);
  // The request takes tenths of a point, so a description size of 12 becomes 120.
  int32_t size = d->size >= 0 ? d->size * 10 : static_cast<int32_t>(static_cast<uint32_t>(d->size) | 0x80000000u);
  // Attribute 0x200 selects alias table 2, otherwise table 0. attrs & 1 selects weight 700, and
  // style bits 2, 8 and 4 pass through.
  font_map_face(xs, d->attrs & 0x200 ? 2 : 0, face, &size);
  FontRequest r{};
  WinMakeFontRequest(&r, face, size, d->attrs & 1 ? 700 : 400, d->attrs & (2 | 8 | 4), 0, 0, 0, 0, 1);
  FontAttrs attrs{};
  WinCreateFont(xs, &attrs, &r);
  // The record is read again by index rather than through e, so storing the result does not depend
  // on the pool's storage staying put while the font opened.
  e = static_cast<FontCacheEntry*>(pool_record(&p, index));
  e->attrs = attrs;
  return index;
}

// Returns one per-system copy that the next call overwrites, or null for a negative or dead index.
const FontAttrs* font_cache_attrs(XfSystem& xs, int32_t index) {
  FontAttrs& copy = L(xs).attrs_copy;
  RecordPool& p = cache_pool(xs);
  if (index < 0 || !pool_is_live(&p, index)) return nullptr;
  copy = static_cast<FontCacheEntry*>(pool_record(&p, index))->attrs;
  return &copy;
}

int32_t font_cache_count(XfSystem& xs) { return cache_pool(xs).count; }
int32_t font_cache_last_hit(XfSystem& xs) { return L(xs).last_hit; }

// Returns 1 for a table outside 0 to 2 or a full pool. Duplicates are kept, and lookups take the
// first live match in slot order.
int font_alias_add(XfSystem& xs, int32_t table, const char* face, int32_t size, const char* new_face,
                   int32_t new_size) {
  if (table < 0 || table > 2) return 1;
  auto* a = static_cast<FontAlias*>(pool_alloc(&alias_pool(xs, table)));
  if (!a) return 1;
  copy_face(a->face, sizeof a->face, face);
  a->size = size;
  copy_face(a->new_face, sizeof a->new_face, new_face);
  a->new_size = new_size;
  return 0;
}

// face must hold 256 bytes and compares case-insensitively. With entry {'Helv', 0, 'helvetica',
// 0}, Helv at 80 becomes helvetica at 80. With size 80 and new_size 100 it becomes helvetica at
// 100. No match leaves both untouched.
void font_alias_lookup(XfSystem& xs, int32_t table, char* face, int32_t* size) {
  if (table < 0 || table > 2) return;
  RecordPool& p = alias_pool(xs, table);
  for (int32_t i = 0; i < p.count; ++i) {
    if (!pool_is_live(&p, i)) continue;
    auto* a = static_cast<FontAlias*>(pool_record(&p, i));
    if (strcasecmp(a->face, face) != 0) continue;
    if (a->size == 0) {
      copy_face(face, 256, a->new_face);
      return;
    }
    if (a->size == *size) {
      copy_face(face, 256, a->new_face);
      *size = a->new_size;
      return;
    }
  }
}

// Desktop names win over the alias tables and take the default face and size.
int font_map_face(XfSystem& xs, int32_t table, char* face, int32_t* size) {
  if (is_fixed_desktop(face)) {
    copy_face(face, 256, xfFixedFace(xs));
    *size = xfFixedFaceSize(xs);
  } else if (is_prop_desktop(face)) {
    copy_face(face, 256, xfPropFace(xs));
    *size = xfPropFaceSize(xs);
  } else {
    font_alias_lookup(xs, table, face, size);
  }
  return 0;
}

int font_face_is_scalable(XfSystem& xs, const char* face) { return xfFamilyIsScalable(xs, face); }

int font_face_type(XfSystem& xs, const char* face) {
  int flags = xfFamilyFlags(xs, face);
  return (flags & 1 ? 8 : 0) | (flags & 2 ? 256 : 0);
}

// face must hold 256 bytes. It comes back lower-cased even when no desktop name matched.
void font_normalise_face(XfSystem& xs, char* face) { copy_face(face, 256, xfMapFaceName(xs, face).c_str()); }

// ----- lists -----

const std::vector<FontFaceEntry>* WinQueryFonts(XfSystem& xs) {
  // A failed or empty list returns null without marking it done, so the next call asks again.
  // Widths are turned from tenths into whole pixels.
  XfFontLayer& l = L(xs);
  std::vector<FontFaceEntry>& list = l.query_list;
  if (!l.query_list_done) {
    list.clear();
    std::vector<XfFontListEntry> entries;
    int32_t count = 0;
    if (xfListFonts(xs, &entries, INT32_MAX, &count) != 0 || count == 0) return nullptr;
    for (const XfFontListEntry& e : entries) {
      FontFaceEntry f{};
      copy_face(f.face, sizeof f.face, e.foundry_family);
      f.size = e.point_size;
      f.width = e.avg_width / 10;
      f.height = e.pixel_height;
      f.no_size_list = e.scalable;
      f.mapper[0] = e.weight_class;
      f.mapper[1] = e.width_class;
      f.mapper[2] = e.res_y;
      f.mapper[3] = e.monospaced & 1;
      list.push_back(f);
    }
    l.query_list_done = true;
  }
  return list.empty() ? nullptr : &list;
}

int font_enum_for_dialog(XfSystem& xs, uint32_t flags, const char* face, void (*cb)(void*, const std::string&),
                         void* ctx) {
  // Every string given to cb starts with a blank. With a face and without flag 8, the desktop
  // names list only their default size in points: 120 tenths gives ' 12', and a default under 10
  // tenths lists nothing.
  bool has_face = face && *face;
  if (has_face && !(flags & 8)) {
    int32_t size = -1;
    if (strcasecmp(face, "OEM Fixed Font") == 0 || strcasecmp(face, "courier") == 0) size = xfFixedFaceSize(xs);
    if (is_prop_desktop(face)) size = xfPropFaceSize(xs);
    if (size >= 0) {
      if (size / 10) cb(ctx, blank_then(std::to_string(size / 10)));
      return 0;
    }
  }
  const std::vector<FontFaceEntry>* list = WinQueryFonts(xs);
  if (!list) return 0;
  if (has_face) {
    for (const FontFaceEntry& e : *list)
      if (strcasecmp(e.face, face) == 0 && e.no_size_list) return 0;
  }
  // Without a face, flag 1 prepends the desktop names and flag 4 leaves out the two proportional
  // ones.
  if (!has_face && (flags & 1)) {
    cb(ctx, " OEM Fixed Font");
    cb(ctx, " courier");
    if (!(flags & 4)) {
      cb(ctx, " System");
      cb(ctx, " MS Sans Serif");
    }
  }
  std::set<std::string> named;  // each face once, though it comes in many sizes
  // With a face, each matching entry gives its size in points, or with flag 8 its ' W x H' in
  // pixels. Without a face, flag 8 keeps only monospaced faces.
  for (const FontFaceEntry& e : *list) {
    if (has_face) {
      if (strcasecmp(e.face, face) != 0) continue;
      if (flags & 8) {
        char buf[64];
        std::snprintf(buf, sizeof buf, " %2d x %2d", e.width, e.height);
        cb(ctx, buf);
      } else {
        cb(ctx, blank_then(std::to_string(e.size / 10)));
      }
    } else {
      if ((flags & 8) && !(e.mapper[3] & 1)) continue;
      if (named.insert(e.face).second) cb(ctx, blank_then(e.face));
    }
  }
  return 0;
}

int WinFontDlg(void*, const char*) { return 0; }

int32_t font_dialog(XfSystem& xs, uint32_t flags, const char* face, int32_t size, uint32_t style, uint32_t colour) {
  // Flag 2 selects alias table 2 through attribute 0x200, and the request's size is in tenths as
  // in font_cache_find.
  FontDescription d = font_description(face, size, style | (flags & 2 ? 0x200 : 0));
  int32_t index = font_cache_find(xs, &d);
  if (index < 0) return -2029;
  FontRequest r{};
  int32_t tenths = size >= 0 ? size * 10 : static_cast<int32_t>(static_cast<uint32_t>(size) | 0x80000000u);
  WinFontRequestFromAttrs(font_cache_attrs(xs, index), &r, tenths);
  struct {
    FontRequest request;
    uint32_t flags, colour, custom;
  } record{r, flags, colour, 0xFFFFFF};
  if (WinFontDlg(&record, "Font") == 0) return -2087;
  return 0;
}

// ----- system fonts -----

namespace {

// Windows made with the old font take the new one and are painted again.
struct FontSwap {
  // from holds the fonts to replace; a single old font is stored twice. kind picks the window
  // kinds touched.
  void* from[2];
  void* to;
  bool (*kind)(uint32_t);
};

// Invalidating the changed window makes it repaint with the new font.
void swap_window_font(XfWindow* w, void* ctx) {
  const auto* f = static_cast<const FontSwap*>(ctx);
  if (!f->kind(w->kind) || (w->font != f->from[0] && w->font != f->from[1])) return;
  w->font = f->to;
  xfInvalidateRect(w, nullptr);
}

bool is_button_or_label(uint32_t kind) {
  return kind == XFTYPE_PUSHBUTTON || kind == XFTYPE_3STATEBUTTON || kind == XFTYPE_RADIOBUTTON ||
         kind == XFTYPE_GROUPBOX;
}

bool is_mdi_frame(uint32_t kind) { return kind == XFTYPE_MDITOPFRAME; }

// What a system font changes beyond the record: the menus (0), buttons,
// labels and message boxes (2), the MDI titles (3) and icon labels (4),
// each laid out again.
void apply_sys_font(XfSystem& xs, int32_t element, XfFont* font, uint32_t style) {
  XfResourceValues& v = xs.values;
  switch (element) {
    case 0:
      v.menu_font = font;
      xfSetMenuFont(xs, font, style);
      break;
    case 2: {
      // The swap captures the old button and label fonts before they are overwritten, so windows
      // using either move to the new one.
      FontSwap swap{{v.button_font, v.label_font}, font, is_button_or_label};
      v.button_font = v.label_font = font;
      xf_for_each_window(xs, swap_window_font, &swap);
      break;
    }
    case 3: {
      FontSwap swap{{v.mdi_title_font, v.mdi_title_font}, font, is_mdi_frame};
      v.mdi_title_font = font;
      xf_for_each_window(xs, swap_window_font, &swap);
      XfMdi& m = xf_mdi(xs);
      // The title height follows the new font's height, and only non-minimised children are laid
      // out again; case 4 resizes the icon labels of minimised ones.
      m.m.title = xf_mdi_title_height(xf_mdi_font_height(font));
      for (XfWindow* child : xf_mdi_children(xs))
        if (child->k.mdi.state != kMdiMinimised) xf_mdi_layout(child);
      break;
    }
    case 4:
      v.mdi_icon_font = font;
      for (XfWindow* child : xf_mdi_children(xs))
        if (child->k.mdi.state == kMdiMinimised) xfMdiSizeIconLabel(child, child->text);
      break;
    default:
      break;
  }
}

}  // namespace

int WinSetSysFont(XfSystem& xs, int32_t element, const char* face, int32_t size, uint32_t style) {
  // The font is opened before the element is checked, so an element outside 0 to 4 still opens it
  // but returns 0 unrecorded. size is in tenths for the request and divided by 10 for the
  // description, matching font_cache_find.
  FontRequest r{};
  WinMakeFontRequest(&r, face, size, style & 1 ? 700 : 400, style & (2 | 8 | 4), 0, 0, 0, 0, 1);
  FontAttrs attrs{};
  WinCreateFont(xs, &attrs, &r);
  if (element < 0 || element > 4) return 0;
  // The opened font is kept in the cache as a slot of its own.
  FontDescription d = font_description(face, size >= 0 ? size / 10 : size, (style & 1) | (style & (2 | 8 | 4)));
  auto* e = static_cast<FontCacheEntry*>(pool_alloc(&cache_pool(xs)));
  XfFontLayer::SysFont& s = L(xs).sys[element];
  // Without a slot the element keeps its old index, yet its face, size and style are still
  // replaced.
  if (e) {
    e->description = d;
    e->description.attrs |= 0x80000000u;  // never matched by a lookup
    e->attrs = attrs;
    s.index = pool_index(&cache_pool(xs), e);
  }
  s.face = face ? face : "";
  s.size = size;
  s.style = static_cast<int32_t>(style);
  if (attrs.font) apply_sys_font(xs, element, attrs.font, style);
  return 0;
}

int WinSetMenuFont(XfSystem& xs, int32_t, const char* face, int32_t size, uint32_t style) {
  return WinSetSysFont(xs, 0, face, size, style);
}

void WinQueryMenuFont(XfSystem& xs, int32_t, std::string* face, int32_t* size, uint32_t* style) {
  WinQuerySysFont(xs, 0, face, size, style);
}

void WinQuerySysFont(XfSystem& xs, int32_t element, std::string* face, int32_t* size, uint32_t* style) {
  // Without a slot, element 1 reports the fixed default, element 2 the proportional one with style
  // 1, and the others 'fixed' at 100.
  if (element < 0 || element > 4) return;
  const XfFontLayer::SysFont& s = L(xs).sys[element];
  if (s.index >= 0) {
    *face = s.face;
    *size = s.size;
    *style = static_cast<uint32_t>(s.style);
  } else if (element == 1 || element == 2) {
    *face = element == 1 ? xfFixedFace(xs) : xfPropFace(xs);
    *size = element == 1 ? xfFixedFaceSize(xs) : xfPropFaceSize(xs);
    *style = element == 2 ? 1 : 0;
  } else {
    *face = "fixed";
    *size = 100;
    *style = 0;
  }
}

XfFont* xf_sys_font_record(XfSystem& xs, int32_t element) {
  if (element < 0 || element > 4) return nullptr;
  int32_t index = L(xs).sys[element].index;
  RecordPool& p = cache_pool(xs);
  if (index < 0 || !pool_is_live(&p, index)) return nullptr;
  return static_cast<FontCacheEntry*>(pool_record(&p, index))->attrs.font;
}

// ----- screen metrics -----

void xf_dialog_factors(int32_t* fx, int32_t* fy, int32_t w1, int32_t w2, int32_t h) {
  // A factor stays at least 1: the sample texts may not fit even then.
  while (*fx > 1 && 2000 / *fx < w1) {
    // Each step lowers both factors (fy not below 1) until the text fits: with fx 15 and a
    // 200-pixel text, 2000 / 15 = 133 is too small and the loop stops at fx 10, where 2000 / 10 =
    // 200.
    --*fx;
    if (*fy > 1) --*fy;
  }
  while (*fx > 1 && 2100 / *fx < w2) {
    --*fx;
    if (*fy > 1) --*fy;
  }
  while (*fy > 1 && 182 / *fy < h) --*fy;
}

void WinInitScreenMetrics(XfSystem& xs) {
  // 96 ppi gives 15 twips per pixel, and a resolution of 0 or less counts as 75, giving 19. The
  // factors start there and, with a display, shrink until the two samples and the font height fit.
  XfFontLayer& l = L(xs);
  const XfConnection& c = xs.conn;
  l.screen_w = c.width;
  l.screen_h = c.height;
  xfFontResolution(xs, &l.ppi_x, &l.ppi_y);
  l.twips_x = 1440 / (l.ppi_x > 0 ? l.ppi_x : 75);
  l.twips_y = 1440 / (l.ppi_y > 0 ? l.ppi_y : 75);
  l.dlg_x = l.twips_x;
  l.dlg_y = l.twips_y;
  if (!xs.conn.display) return;
  DrawContext ctx{};
  WinGetPS(&ctx, nullptr);
  const char* s1 = "File Load/Save Options...";
  const char* s2 = "Window Left Margin (inch):";
  int32_t w1 = WinQueryTextWidth(&ctx, s1, 25), w2 = WinQueryTextWidth(&ctx, s2, 26);
  int32_t h = WinQueryFontHeight(&ctx);
  xf_dialog_factors(&l.dlg_x, &l.dlg_y, w1, w2, h);
  WinReleasePS(&ctx);
}

void WinRecalcScreenMetrics(XfSystem& xs) { WinInitScreenMetrics(xs); }

XfScreenMetrics xf_screen_metrics(XfSystem& xs) {
  const XfFontLayer& l = L(xs);
  return {l.screen_w, l.screen_h, l.ppi_x, l.ppi_y, l.twips_x, l.twips_y, l.dlg_x, l.dlg_y};
}

// 13 gives 1300 / 205 = 6.
int32_t xf_italic_overhang(int32_t height) { return height * 100 / 205; }

// ----- fonts of a drawing context -----

FontAttrs* WinSelectFont(FontAttrs* previous, DrawContext* context, const FontAttrs* attrs) {
  // previous may be null. Underline and strike-out come from the selection bits and reach the
  // present space through their own calls.
  DrawState* s = context->state;
  if (previous) *previous = s->font;
  s->font = *attrs;
  WinApplyFont(context);
  xfPsSetUnderline(s->ps, attrs->selection & kSelUnderline);
  xfPsSetStrikeOut(s->ps, attrs->selection & kSelStrikeOut);
  return previous;
}

void WinApplyFont(DrawContext* context) {
  DrawState* s = context->state;
  // Without a font the present space keeps its old font and ascent.
  if (!s->font.font) return;
  xf_ps_set_font(s->ps, s->font.font);
  s->ascent = s->font.font->fs ? s->font.font->fs->ascent : 0;
}

void WinSetWindowFont(XfWindow* window, const FontAttrs* attrs, int32_t, intptr_t redraw) {
  xfSendMsg(window, ZWM_SETFONT, reinterpret_cast<intptr_t>(attrs), redraw);
}

void WinQueryFontMetrics(DrawContext* context, FontMetrics* m) {
  *m = FontMetrics{};
  PresentSpace* ps = context->state->ps;
  m->height = xfPsFontHeight(ps, &m->ascent, &m->descent);
  const XfFont* f = ps->font;
  if (!f || !f->fs) return;
  m->avg_width = (f->avg_width + 5) / 10;  // the record keeps tenths of a pixel
  m->max_width = f->fs->max_bounds.width;
  m->weight = f->weight == 'b' ? 700 : 400;
  m->italic = f->slant == 'i';
  m->first_char = static_cast<uint16_t>(f->fs->min_char_or_byte2);
  m->last_char = static_cast<uint16_t>(f->fs->max_char_or_byte2);
  m->default_char = static_cast<uint16_t>(f->fs->default_char);
  m->break_char = 32;
  m->variable_pitch = f->spacing != 'm';
}

int32_t WinQueryFontHeight(DrawContext* context) { return xfPsFontHeight(context->state->ps, nullptr, nullptr); }

int32_t WinQueryTextWidth(DrawContext* context, const char* text, int32_t length) {
  return xfPsTextWidth(context->state->ps, text, length);
}

void WinGetTextExtent(DrawContext* context, const char* text, int32_t length, int32_t size[2]) {
  xfPsTextExtent(context->state->ps, text, length, &size[0], &size[1]);
}

int32_t WinGetTextWidth(DrawContext* context, const char* text, int32_t length, int32_t* overhang) {
  *overhang = 0;
  if (length <= 0) return 0;
  const XfFont* f = context->state->ps->font;
  // An italic's overhang is subtracted: height 13 gives 6, so text 100 pixels wide reports 94.
  if (f && f->slant == 'i') *overhang = xf_italic_overhang(WinQueryFontHeight(context));
  return WinQueryTextWidth(context, text, length) - *overhang;
}

int WinQueryCharWidths(DrawContext* context, int32_t table[256]) {
  const XfFont* f = context->state->ps->font;
  if (!f || !f->fs) {
    std::fill(table, table + 256, 0);
    return 1;
  }
  xfCharWidths(f->fs, table);
  return 1;
}

int WinIsFixedPitchFont(DrawContext*) { return 0; }

int WinFontSizeMatches(const FontRequest* r, const FontFaceEntry* e, const FontAttrs* a) {
  // Both sizes are in tenths. Otherwise the opened height and width must equal the entry's.
  if (r->size) return r->size == e->size;
  return a->height == e->height && a->width == e->width;
}
