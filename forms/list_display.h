// The text display a list control draws its rows through: one per list
// window, made on first use, with a colour slot for the list's plain rows
// and one for its chosen item (the list's colours exchanged). It goes with
// the window.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "display/text_display.h"

struct DisplayState;
struct FormsState;
struct ListDisplays;
struct WindowObject;
struct XfWindow;

struct ListDisplay {
  TextDisplay disp;
  uint16_t text_slot = 0, chosen_slot = 0;
  bool pictures = false;  // the list's items carry their pictures and indents
};

// The display of a list window, made when it has none (its colour slots
// taken in ds, which outlives it).
ListDisplay* list_display_of(ListDisplays& lists, DisplayState& ds, XfWindow* w);
// Lays it out again on the window in the list's font, picture, indent and
// line gap, inside its border, and sets its slots from the list's colours;
// the next update draws every row.
ListDisplay* list_display_layout(FormsState& fs, DisplayState& ds, XfWindow* w, WindowObject* list);
// The border a bordered list's display draws inside its control frame.
inline constexpr int kListBorderStyle = 2;
// The display as last laid out when it still fits the window's size, else
// null (the window needs a paint).
ListDisplay* list_display_current(ListDisplays& lists, XfWindow* w);
// The height of one of the list's rows as its display lays them out (font,
// picture, item frames, grid), measured on window w; 0 when w cannot be
// measured on.
int32_t list_control_height(FormsState& fs, XfWindow* w, const WindowObject* list);
// Drops the display of a window that is being destroyed.
void list_display_forget(ListDisplays& lists, XfWindow* w);

// The list windows' displays by window (in the forms state,
// forms/forms_state.h); each holds two colour slots of the display state
// it was made with until it goes.
struct ListDisplayEntry;
struct ListDisplays {
  std::unordered_map<const XfWindow*, std::unique_ptr<ListDisplayEntry>> all;
  ListDisplays();
  ~ListDisplays();
  ListDisplays(const ListDisplays&) = delete;
  ListDisplays& operator=(const ListDisplays&) = delete;
};
// Draws a border of the text display's styles on a control window.
void list_draw_border(XfWindow* w, int style, bool focused);
