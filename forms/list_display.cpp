// List windows' text displays (see list_display.h).
#include "forms/list_display.h"

#include <memory>
#include <unordered_map>

#include "display/colours.h"
#include "display/winsys_surface.h"
#include "forms/ctl_props.h"
#include "forms/obj_window.h"

namespace {

struct Entry {
  ListDisplay list;
  FontAttrs font{};
  std::unique_ptr<WinsysSurface> surface;
  int32_t laid_width = -1, laid_height = -1;
  ~Entry() {
    disp_destroy(&list.disp);
    colour_slot_free(list.text_slot);
    colour_slot_free(list.chosen_slot);
  }
};

std::unordered_map<const XfWindow*, std::unique_ptr<Entry>>& entries() {
  static std::unordered_map<const XfWindow*, std::unique_ptr<Entry>> all;
  return all;
}

Entry* entry_of(XfWindow* w) {
  auto& all = entries();
  if (auto it = all.find(w); it != all.end()) return it->second.get();
  auto e = std::make_unique<Entry>();
  e->list.text_slot = colour_slot_new(0, 0xffffff);
  e->list.chosen_slot = colour_slot_new(0xffffff, 0);
  return all.emplace(w, std::move(e)).first->second.get();
}

}  // namespace

ListDisplay* list_display_of(XfWindow* w) { return &entry_of(w)->list; }

ListDisplay* list_display_layout(XfWindow* w, WindowObject* o) {
  Entry* e = entry_of(w);
  const bool own_font = obj_font_attrs(o, &e->font);
  e->surface = std::make_unique<WinsysSurface>(w, own_font ? &e->font : nullptr);
  disp_layout(&e->list.disp, e->surface.get(), 1, 0, ctl_prop(o, 16) ? 2 : 0);
  e->laid_width = e->surface->client_width();
  e->laid_height = e->surface->client_height();
  const uint32_t fg = ctl_colour(static_cast<uint32_t>(ctl_prop(o, 35)));
  const uint32_t bg = ctl_colour(static_cast<uint32_t>(ctl_prop(o, 31)));
  colour_slot_set(e->list.text_slot, fg, bg);
  colour_slot_set(e->list.chosen_slot, bg, fg);
  return &e->list;
}

ListDisplay* list_display_current(XfWindow* w) {
  auto& all = entries();
  auto it = all.find(w);
  if (it == all.end()) return nullptr;
  Entry* e = it->second.get();
  if (!e->surface || e->list.disp.lines.empty()) return nullptr;
  if (e->surface->client_width() != e->laid_width || e->surface->client_height() != e->laid_height) return nullptr;
  return &e->list;
}

void list_display_forget(XfWindow* w) { entries().erase(w); }
