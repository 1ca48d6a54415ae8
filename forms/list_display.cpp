// List windows' text displays (see list_display.h).
#include "forms/list_display.h"

#include <memory>
#include <unordered_map>

#include "display/colours.h"
#include "display/display_state.h"
#include "display/winsys_surface.h"
#include "forms/ctl_props.h"
#include "forms/forms_state.h"
#include "forms/obj_window.h"
#include "forms/options.h"
#include "forms/picture.h"
#include "macro/interpreter.h"
#include "winsys/bitmap_file.h"
#include "winsys/winsys_state.h"

namespace {

// The window surface with the pictures of the macro state's names table:
// a list's item pictures are names entries.
class ListSurface : public WinsysSurface {
 public:
  // The surface draws on window w in the font given, or in the window's own font when font is
  // null; fs_ lets it look up item pictures by index.
  ListSurface(FormsState& fs, XfWindow* w, const FontAttrs* font) : WinsysSurface(w, font), fs_(fs) {}
  // Reports the picture's pixel size; for an index with no picture it reports 0 by 0, sets masked,
  // and returns false.
  bool picture_size(int32_t picture, int32_t* width, int32_t* height, bool* masked) override {
    const XfPicture* p = find(picture);
    *width = p ? xfPictureWidth(p) : 0;
    *height = p ? xfPictureHeight(p) : 0;
    *masked = !p || xfPictureHasMask(p);
    return p != nullptr;
  }
  void draw_picture(int32_t picture, int32_t x, int32_t y, int32_t width, int32_t height) override {
    draw_xf_picture(find(picture), x, y, width, height);
  }

 private:
  FormsState& fs_;  // whose pictures the items show
  // Indexes from 32001 up name no picture.
  const XfPicture* find(int32_t picture) {
    // Index 0 and negative indexes also name no picture; for example, 32000 is looked up, but
    // 32001 gives null.
    return picture > 0 && picture < 32001 ? ctl_picture_get(fs_, static_cast<uint32_t>(picture)) : nullptr;
  }
};

// Takes a colour slot in ds; colour_slot_alloc returns a negative number when the pool has no slot
// free.
uint16_t new_slot(DisplayState& ds) {
  const int32_t slot = colour_slot_alloc(ds);
  return slot < 0 ? uint16_t{1} : static_cast<uint16_t>(slot);  // a full pool: the text slot stands in
}

}  // namespace

// One list window's display, with what it needs besides: the font its surface uses, the surface
// itself, and the client size it was laid out for.
struct ListDisplayEntry {
  ListDisplay list;
  FontAttrs font{};
  std::unique_ptr<WinsysSurface> surface;
  // These stay -1 until the first layout, so list_display_current never matches a display that has
  // not been laid out.
  int32_t laid_width = -1, laid_height = -1;
  DisplayState& slots;  // where its colour slots are
  // Both slots are taken at construction and given back by the destructor, so an entry holds
  // exactly two slots of ds for as long as it lives.
  explicit ListDisplayEntry(DisplayState& ds) : slots(ds) {
    list.text_slot = new_slot(ds);
    list.chosen_slot = new_slot(ds);
  }
  ~ListDisplayEntry() {
    disp_destroy(&list.disp);
    colour_slot_free(slots, list.text_slot);
    colour_slot_free(slots, list.chosen_slot);
  }
  ListDisplayEntry(const ListDisplayEntry&) = delete;
  ListDisplayEntry& operator=(const ListDisplayEntry&) = delete;
};

ListDisplays::ListDisplays() = default;
ListDisplays::~ListDisplays() = default;

namespace {

using Entry = ListDisplayEntry;

// Looks up w's entry and makes one, with its two colour slots, on first use; a later call with
// another ds keeps the slots of the first ds.
Entry* entry_of(ListDisplays& lists, DisplayState& ds, XfWindow* w) {
  auto& all = lists.all;
  if (auto it = all.find(w); it != all.end()) return it->second.get();
  return all.emplace(w, std::make_unique<Entry>(ds)).first->second.get();
}

// Collects the list's picture, design size, indent and line gap properties for the layout;
// list_mode is off only when the display mode is 3.
DispLayoutOptions layout_options(const WindowObject* o) {
  DispLayoutOptions options;
  options.picture = ctl_prop(o, Prop::Picture);
  options.design_height = ctl_prop(o, Prop::DesignSize);
  options.indent_twips = ctl_prop(o, Prop::TextIndent);
  options.line_gap_twips = ctl_prop(o, Prop::LineGap);
  options.list_mode = o->display_mode != 3;
  return options;
}

}  // namespace

ListDisplay* list_display_of(ListDisplays& lists, DisplayState& ds, XfWindow* w) {
  return &entry_of(lists, ds, w)->list;
}

ListDisplay* list_display_layout(FormsState& fs, DisplayState& ds, XfWindow* w, WindowObject* o) {
  Entry* e = entry_of(fs.list_displays, ds, w);
  // own_font is false when the object has no font of its own; the surface then gets null and draws
  // in the window's font.
  const bool own_font = obj_font_attrs(xf_of(w), o, &e->font);
  // The old surface goes after the layout: the display holds it until then.
  auto surface = std::make_unique<ListSurface>(fs, w, own_font ? &e->font : nullptr);
  const DispLayoutOptions options = layout_options(o);
  disp_layout(ds, &e->list.disp, surface.get(), obj_left_margin(fs, o), 0,
              ctl_prop(o, Prop::BorderStyle) ? kListBorderStyle : 0, options);
  e->surface = std::move(surface);
  // Pictures are drawn only when the Picture property is set and the layout found a picture with a
  // nonzero natural width.
  e->list.pictures = options.picture != 0 && e->list.disp.picture_natural_width > 0;
  // Like an editor window's, the list object knows its display's grid, which
  // the properties of its text display read.
  o->rows = std::max(e->list.disp.rows, 1);
  o->columns = std::max(e->list.disp.columns, 1);
  o->line_height = e->list.disp.line_height;
  // The client size recorded here is what list_display_current compares against to tell whether a
  // new layout is needed.
  e->laid_width = e->surface->client_width();
  e->laid_height = e->surface->client_height();
  const uint32_t fg = ctl_colour(fs, static_cast<uint32_t>(ctl_prop(o, Prop::ForeColour)));
  const uint32_t bg = ctl_colour(fs, static_cast<uint32_t>(ctl_prop(o, Prop::BackColour)));
  colour_slot_set(ds, e->list.text_slot, fg, bg);
  // The chosen item's slot has the colours exchanged: the background colour becomes the text
  // colour and the foreground colour the background.
  colour_slot_set(ds, e->list.chosen_slot, bg, fg);
  return &e->list;
}

// Measures on a throwaway surface, so nothing is laid out or stored; a window with no display yet
// is measured with a null display and so without tab stops.
int32_t list_control_height(FormsState& fs, XfWindow* w, const WindowObject* o) {
  if (!w || !o) return 0;
  FontAttrs font{};
  const bool own_font = obj_font_attrs(xf_of(w), o, &font);
  ListSurface surface(fs, w, own_font ? &font : nullptr);
  // The window's display, when it has one, holds the list's tab stops.
  const auto& all = fs.list_displays.all;
  auto it = all.find(w);
  TextDisplay* d = it == all.end() ? nullptr : &it->second->list.disp;
  return disp_control_height(d, &surface, layout_options(o));
}

ListDisplay* list_display_current(ListDisplays& lists, XfWindow* w) {
  auto& all = lists.all;
  auto it = all.find(w);
  if (it == all.end()) return nullptr;
  Entry* e = it->second.get();
  // With no surface there has been no layout yet, and with no lines there is nothing laid out to
  // draw.
  if (!e->surface || e->list.disp.lines.empty()) return nullptr;
  if (e->surface->client_width() != e->laid_width || e->surface->client_height() != e->laid_height) return nullptr;
  return &e->list;
}

// Erasing the entry runs its destructor: the display is destroyed and both colour slots go back to
// the display state.
void list_display_forget(ListDisplays& lists, XfWindow* w) { lists.all.erase(w); }

void list_draw_border(XfWindow* w, int style, bool focused) {
  // The surface has no font because only the border is drawn, over the control's whole client
  // size.
  WinsysSurface surface(w, nullptr);
  disp_draw_border(&surface, surface.client_width(), surface.client_height(), style, focused);
}
