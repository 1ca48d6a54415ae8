#include "macro/interp.h"
#include "macro/key_input.h"

#include "app/app_editor.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/app_frame.h"
#include "app/app_mdi.h"
#include "app/app_state.h"
#include "display/colours.h"
#include "display/display_settings.h"
#include "display/display_state.h"
#include "display/key_feedback.h"
#include "display/lexer.h"
#include "display/msgline.h"
#include "display/recolour.h"
#include "display/refresh.h"
#include "display/window_object.h"
#include "display/winsys_surface.h"
#include "forms/ctl_classes.h"
#include "forms/ctl_common.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/input_translate.h"
#include "forms/modal.h"
#include "forms/obj_window.h"
#include "forms/objects.h"
#include "forms/option_port.h"
#include "forms/options.h"
#include "forms/primary_selection.h"
#include "forms/prop_table.h"
#include "forms/routing.h"
#include "forms/view_port.h"
#include "macro/command_exec.h"
#include "macro/event_port.h"
#include "macro/event_tables.h"
#include "macro/exit_path.h"
#include "macro/interpreter.h"
#include "macro/key_dispatch.h"
#include "text/buffer.h"
#include "text/buffer_rec.h"
#include "text/curline.h"
#include "winsys/focus.h"
#include "winsys/keyboard.h"
#include "winsys/mdi.h"
#include "winsys/mdi_winapi.h"
#include "winsys/menu.h"
#include "winsys/menu_api.h"
#include "winsys/message_numbers.h"
#include "winsys/paint.h"
#include "winsys/scrollbar.h"
#include "winsys/winapi.h"
#include "winsys/winapi_scroll.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/x_event_codes.h"

// One editor window on the screen.
struct EditorPane {
  EditorState* state = nullptr;     // the editor windows' record it is one of
  DisplayState* display = nullptr;  // the display record its interpreter draws with
  WindowObject* obj = nullptr;
  XfWindow* child = nullptr;   // the MDI child frame
  XfWindow* window = nullptr;  // its client area, where the text is drawn
  std::unique_ptr<WinsysSurface> surface;
  EditorDisplay ed;
  const BufferRec* coloured = nullptr;  // the buffer whose lexer was chosen
  XfProc frame_proc = nullptr;          // the child frame's own procedure
  bool vbar_wanted = true;              // the view has lines outside the window
};

struct EditorState {
  std::vector<std::unique_ptr<EditorPane>> panes;  // the front one last
  const FontAttrs* font = nullptr;                 // null or &font_kept
  FontAttrs font_kept{};                           // the editor's own copy of its font's record
  // Places asked for windows not made yet.
  std::vector<std::pair<const WindowObject*, EditorPlace>> places;
  bool creating = false;             // a window is being made: its first moves raise no event
  bool setting_bars = false;         // a bar comes or goes: the draw lays the window out itself
  bool raising_on_disabled = false;  // "-on-disabled" runs: never from inside itself
};
void EditorStateFree::operator()(EditorState* s) const { delete s; }
EditorStatePtr editor_state_new() { return EditorStatePtr(new EditorState); }

namespace {

// The left margin of editor windows: the option L, in twips, in pixels.
int32_t editor_left_margin(const FormsState& fs) {
  return fs.options.left_margin / std::max(fs.geometry.screen.twips_x, 1);
}

EditorPane* pane_of(EditorState& e, const WindowObject* obj) {
  for (auto& p : e.panes)
    if (p->obj == obj) return p.get();
  return nullptr;
}
EditorPane* pane_of_window(EditorState& e, const XfWindow* w) {
  for (auto& p : e.panes)
    if (p->window == w) return p.get();
  return nullptr;
}

// The grid follows the window's size; the window object learns its rows
// and columns, so that the cursor's row and page keys match the screen.
void layout(EditorPane* p) {
  const int32_t columns_before = p->ed.disp.columns;
  const FormsState& fs = forms_of(interp_of(*p->display));
  disp_layout(*p->display, &p->ed.disp, p->surface.get(), editor_left_margin(fs), 0, 0);
  disp_set_guide_column(&p->ed.disp, fs.options.guide_column);  // needs the font's pitch
  const TextDisplay& d = p->ed.disp;
  // A window that was drawn narrow (a new one is, before the frame gives it
  // its size) shows its text from column 1 again once the cursor fits.
  if (d.columns != columns_before && !p->ed.scrolled && p->obj->view && p->obj->view->column < d.columns)
    p->ed.first_col = 0;
  p->obj->rows = std::max(d.rows, 1);
  p->obj->columns = std::max(d.columns, 1);
  p->obj->line_height = d.line_height;
  if (p->obj->view) p->obj->view->row = std::min(p->obj->view->row, p->obj->rows - 1);
}

// A buffer shown for the first time gets the lexer its file name asks for.
void choose_lexer(EditorPane* p) {
  BufferRec* b = p->obj->view ? p->obj->view->buffer : nullptr;
  if (!b || b == p->coloured) return;
  p->coloured = b;
  if (b->lexer) return;
  std::string name(b->name.view());
  if (LexerDef* lexer = lex_for_file_name(*p->display, name.c_str())) lex_set_buffer_lexer(b, lexer);
}

// The system menu names the key of each of its commands that the window's
// buffer (with "default-keys" behind it) binds to that command.
void label_system_menu(Interp& in, EditorPane* p) {
  struct Row {
    uint32_t command;  // the menu item
    EventCode key;
    const char* name;
    const char* bound;
    const char* plain;
  };
  static constexpr Row kRows[] = {
      {16390, 510, "next-window", "Nex&t\tCtrl+F6", "Nex&t"},
      {16391, 508, "close-window", "&Close\tCtrl+F4", "&Close"},
      {16387, 509, "restore-window", "&Restore\tCtrl+F5", "&Restore"},
      {16389, 511, "move-window", "&Move\tCtrl+F7", "&Move"},
      {16388, 512, "size-window", "&Size\tCtrl+F8", "&Size"},
      {16385, 513, "iconize-window", "Mi&nimize\tCtrl+F9", "Mi&nimize"},
      {16386, 514, "maximize-window", "Ma&ximize\tCtrl+F10", "Ma&ximize"},
  };
  auto* menu = p->child ? static_cast<XfMenu*>(xfMdiSysMenu(p->child)) : nullptr;
  if (!menu) return;
  const BufferRec* b = p->obj->view ? p->obj->view->buffer : nullptr;
  const int32_t table = b ? b->locals.event_table : 0;
  for (const Row& r : kRows)
    WinSetMenuItemText(menu, r.command, evtab_is_bound_to(in, r.key, r.name, table) ? r.bound : r.plain, 0);
}

EditorPane* pane_of_frame(EditorState& e, const XfWindow* w) {
  for (auto& p : e.panes)
    if (p->child == w) return p.get();
  return nullptr;
}

bool bar_shown(XfWindow* child, int32_t bar) {
  const XfWindow* b = WinScrollBarOf(child, bar);
  return b && b->shown == 1;
}

// The bars the options ask for; the vertical one only while the view has
// lines outside the window.
void show_bars(EditorPane* p) {
  const uint32_t opts = forms_of(interp_of(*p->display)).options.flags;
  const bool vertical = (opts & kOptVScroll) && p->vbar_wanted, horizontal = (opts & kOptHScroll) != 0;
  if (p->child && (vertical != bar_shown(p->child, kSelectVert) || horizontal != bar_shown(p->child, kSelectHorz)))
    xfMdiSetScrollBars(p->child, vertical, horizontal);
}

// The scroll bars of the child frame show the view: the vertical one its
// top line (a line number, or a scaled byte point), the horizontal one its
// offset in 1/300 inch. A bar that comes or goes resizes the window: it is
// laid out here and the draw starts again.
bool set_bars(EditorDisplay* ed, const ScrollBar& v, const ScrollBar& h) {
  auto* p = static_cast<EditorPane*>(ed->owner);
  if (!p || !p->child) return false;
  const int32_t width = p->window->width, height = p->window->height;
  p->vbar_wanted = v.wanted;
  p->state->setting_bars = true;
  show_bars(p);
  p->state->setting_bars = false;
  const ScrollInfo vi{sizeof(ScrollInfo), kSifRange | kSifPage | kSifPos, v.min, v.max, v.page, v.pos};
  WinSetScrollInfo(p->child, &vi, kSelectVert);
  const ScrollInfo hi{sizeof(ScrollInfo), kSifRange | kSifPage | kSifPos, h.min, h.max, h.page, h.pos};
  WinSetScrollInfo(p->child, &hi, kSelectHorz);
  if (p->window->width == width && p->window->height == height) return false;
  layout(p);
  return true;
}
void set_caption(EditorDisplay* ed, const std::string& text) {
  auto* p = static_cast<EditorPane*>(ed->owner);
  if (p && p->child) xfMdiSetTitle(p->child, text.c_str());
}
char window_state(const EditorDisplay* ed) {
  auto* p = static_cast<const EditorPane*>(ed->owner);
  return p && p->child ? xfMdiQueryState(p->child) : 'N';
}
bool marks_cursor_cell(const EditorDisplay* ed) {
  auto* p = static_cast<const EditorPane*>(ed->owner);
  return p && p->window && !p->state->panes.empty() && p->state->panes.back().get() == p && !xfHasFocus(p->window);
}
const EditorChrome kChrome{set_bars, set_caption, window_state, 75, marks_cursor_cell};

void draw(EditorPane* p, bool all) {
  DisplayState& ds = *p->display;
  if (!p->window || !p->window->shown) return;
  choose_lexer(p);
  if (all && disp_needs_layout(&p->ed.disp)) layout(p);  // tab stops came or went: the rows' height follows
  if (all) disp_invalidate_rows(&p->ed.disp, 0, p->ed.disp.area_height + p->ed.disp.line_height);
  // The rows start at the left margin; the strip left of it takes the
  // text's paper.
  if (const ColourSlot* paper = colour_slot(ds, 1); all && paper && p->ed.disp.text_left > 0)
    p->surface->fill_rect(0, 0, p->ed.disp.text_left, p->surface->client_height(), paper->bg);
  // The caret keeps the pixels it covers; it goes before the text changes
  // under it, or it would put back what was there.
  disp_caret_hide(&p->ed.disp);
  disp_draw_window(ds, &p->ed, false);
}

// A scroll-bar message: a macro bound to its event (ON-VSB-LINE-DOWN ...)
// runs as for a key; without one the window scrolls its view, leaving the
// cursor where it is.
void scroll_message(AppState& app, Interp& in, EditorPane* p, uint32_t message, intptr_t mp1, intptr_t mp2) {
  KeyInput& keys = *in.keys;
  if (app_translate_input(in, p->window, message, mp1, mp2, kMenuActiveEditor, kReaderWindowProc) != kInputEvent)
    return;
  const EventCode event = keys.dispatch.last_event;
  uint32_t binding = 0;
  if (evt_find_binding(in, p->obj, event, 1, false, &binding) == 0 && binding != 0) {
    app_editor_input(app, p->obj, p->window, message, mp1, mp2);
    return;
  }
  const int32_t code = static_cast<uint16_t>(xf_high(mp2));
  const int32_t pos = static_cast<int16_t>(xf_low(mp2));
  const int32_t times = std::max(keys.dispatch.repeat_count, 1);
  EditorDisplay* ed = &p->ed;
  const bool vertical = message == ZWM_VSCROLL;
  const int32_t page = std::max((vertical ? ed->disp.rows : ed->disp.columns) - 1, 1);
  int32_t step = 0;
  switch (code) {
    case kSbLineDown:
      step = times;
      break;
    case kSbLineUp:
      step = -times;
      break;
    case kSbPageDown:
      step = page * times;
      break;
    case kSbPageUp:
      step = -page * times;
      break;
    case kSbThumbPos:
    case kSbThumbPos * 2:  // thumb tracking
      if (vertical)
        view_scroll_to_bar(in.text, ed, pos);
      else
        view_hscroll_to_bar(in.text, ed, pos);
      break;
    default:
      return;
  }
  if (step != 0) {
    if (vertical)
      view_scroll_lines(in.text, ed, step);
    else
      view_hscroll_columns(in.text, ed, step);
  }
  draw(p, false);
}

intptr_t editor_frame_proc(XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  AppState& app = app_of(interp_of(w));
  EditorPane* p = pane_of_frame(*app.editors, w);
  if (p && (message == ZWM_VSCROLL || message == ZWM_HSCROLL)) {
    scroll_message(app, interp_of(app), p, message, mp1, mp2);
    return 0;
  }
  XfProc own = p ? p->frame_proc : nullptr;
  return own ? own(w, message, mp1, mp2) : WinDefWindowProc(w, message, mp1, mp2);
}

}  // namespace

// Options that change what editor windows show: the Top of File line (T),
// the scroll bars (V, H), the guide line (R), the rows below the last line
// (N), the left margin (L), the caret's shape (K) and the cursor cell (C).
void option_changed(Interp& in, char letter) {
  AppState& app = app_of(in);
  TextState& ts = in.text;
  EditorState& e = *app.editors;
  const EditorOptions& options = forms_of(in).options;
  const uint32_t opts = options.flags;
  if (letter == 'T') {
    edit_settings(ts).show_top_line = (opts & kOptTopLine) != 0;
  } else if (letter == 'V' || letter == 'H') {
    for (auto& p : e.panes) show_bars(p.get());
  } else if (letter == 'R') {
    for (auto& p : e.panes) disp_set_guide_column(&p->ed.disp, options.guide_column);
  } else if (letter == 'L') {
    for (auto& p : e.panes) {
      layout(p.get());
      draw(p.get(), true);  // the strip left of the text too
    }
  } else if (letter == 'K' || letter == 'C') {
    // The caret is made again in its new shape; the cursor cell's mark
    // comes or goes.
    if (WindowObject* w = object_current(ts); w && w->view && w->view->buffer) w->view->buffer->redraw = 1;
    redraw_bits(ts) |= 0x2000 | 0x0040;
    return;
  } else if (letter != 'N') {
    return;
  }
  for (auto& p : e.panes) {
    p->ed.whole_pending = true;
    p->ed.bars_set = false;
  }
  redraw_bits(ts) |= 0x8000 | 0x0002 | 0x0001;
}

void app_set_editor_font(AppState& app, const FontAttrs* font) {
  EditorState& e = *app.editors;
  if (font) e.font_kept = *font;
  e.font = font ? &e.font_kept : nullptr;
}

void app_editor_forget_place(AppState& app, const WindowObject* obj) {
  std::erase_if(app.editors->places, [&](const auto& e) { return e.first == obj; });
}

void app_editor_place(AppState& app, const WindowObject* obj, const EditorPlace& place) {
  app_editor_forget_place(app, obj);
  app.editors->places.emplace_back(obj, place);
}

int32_t app_editor_create(AppState& app, WindowObject* obj, XfWindow* mdi_client) {
  EditorState& e = *app.editors;
  if (pane_of(e, obj)) return 0;
  e.creating = true;
  struct Made {
    EditorState& e;
    ~Made() { e.creating = false; }
  } made{e};
  // The new window takes the focus while it is made, before it knows its
  // object: its focus events wait until it does (the old window's
  // ON-LOST-FOCUS, then its ON-GOT-FOCUS).
  FormsState& fs = forms_of(interp_of(app));
  FocusEvents& fe = fs.focus;
  struct Deferred {
    FocusEvents& fe;
    bool was;
    ~Deferred() { fe.deferred = was; }
  } deferred{fe, fe.deferred};
  fe.deferred = true;
  auto p = std::make_unique<EditorPane>();
  p->state = &e;
  p->display = &display_of(interp_of(app));
  p->obj = obj;
  std::string title = obj->view && obj->view->buffer ? std::string(obj->view->buffer->name.view()) : "";
  // The scroll bars the editor options ask for (frame flags 4 vertical, 2 horizontal).
  const uint32_t opts = fs.options.flags;
  const uint32_t bars = ((opts & kOptVScroll) ? 4u : 0u) | ((opts & kOptHScroll) ? 2u : 0u);
  // A window asked for without a show state opens maximised as the
  // frame's first, while the window in front is maximised, or under the
  // option F when the frame holds exactly one window.
  const size_t others = e.panes.size();
  XfWindow* front = xfMdiGetActive(mdi_client);
  const bool front_maximised = front && xfMdiQueryState(front) == 'M';
  const bool maximise_new = fs.options.maximise_new != 0;
  std::optional<EditorPlace> place;
  for (const auto& [o, pl] : e.places)
    if (o == obj) place = pl;
  app_editor_forget_place(app, obj);
  p->child = place ? WinCreateMDIChild(mdi_client, 0, bars, kEditorClass, title.c_str(), place->x, place->y,
                                       place->width, place->height, 0, nullptr, nullptr)
                   : WinCreateMDIChild(mdi_client, 0, bars, kEditorClass, title.c_str(), kWinDefaultPos, kWinDefaultPos,
                                       kWinDefaultPos, kWinDefaultPos, 0, nullptr, nullptr);
  if (!p->child) return -8;
  // The bars notify the child frame: it hands their messages to the window.
  p->frame_proc = p->child->proc;
  p->child->proc = editor_frame_proc;
  p->window = p->child->k.mdi.client ? p->child->k.mdi.client : p->child;
  form_object(obj).frame_window = p->child;
  form_object(obj).client_window = p->window;
  p->surface = std::make_unique<WinsysSurface>(p->window, e.font);
  p->ed.window = obj;
  p->ed.chrome = &kChrome;
  p->ed.owner = p.get();
  EditorPane* raw = p.get();
  e.panes.push_back(std::move(p));
  // Labelled first: a maximised window's system menu on the menu bar is a
  // copy of its own, made as it is maximised.
  label_system_menu(interp_of(app), raw);
  if (place ? place->show == 'M' : others == 0 || front_maximised || (maximise_new && others == 1))
    xfMdiMaximize(raw->child);
  else if (place && place->show == 'I')
    xfMdiMinimize(raw->child);
  layout(raw);
  app_editor_activate(app, obj);
  if (xfHasFocus(raw->window)) ctl_focus_got(fs, obj, raw->window);  // pending while deferred
  fe.deferred = deferred.was;
  app_flush_focus_events(fs);
  return 0;
}

void app_editor_destroy(AppState& app, WindowObject* obj) {
  EditorState& e = *app.editors;
  app_editor_forget_place(app, obj);
  auto it = std::find_if(e.panes.begin(), e.panes.end(), [&](auto& p) { return p->obj == obj; });
  if (it == e.panes.end()) return;
  EditorPane* p = it->get();
  disp_destroy(&p->ed.disp);
  p->surface.reset();
  XfWindow* child = p->child;
  e.panes.erase(it);
  form_object(obj).frame_window = form_object(obj).client_window = nullptr;
  if (child) WinMDIDestroy(nullptr, child);
  if (!e.panes.empty())
    app_editor_activate(app, e.panes.back()->obj);
  else if (XfWindow* client = app_frame_client_of(app))
    xfSetFocus(client);  // an empty frame takes the keys: New, Open and the menus still work
}

void app_editor_activate(AppState& app, WindowObject* obj) {
  EditorState& e = *app.editors;
  auto it = std::find_if(e.panes.begin(), e.panes.end(), [&](auto& p) { return p->obj == obj; });
  if (it == e.panes.end()) return;
  std::rotate(it, it + 1, e.panes.end());  // to the front
  EditorPane* p = e.panes.back().get();
  if (p->child && xfMdiGetActive(xf_mdi_client_of(p->child)) != p->child) {
    // The frame keeps its arrangement: behind a maximised window the next
    // one comes up maximised too (and the frame's caption names it).
    xfMdiActivateOrMaximize(p->child);
    window_group_follow(obj);
  }
  if (TextState& ts = interp_of(app).text; object_current(ts) != obj) window_set_current(ts, obj, 0);
  xfSetFocus(p->window);
}

WindowObject* app_active_editor(const AppState& app) {
  const EditorState& e = *app.editors;
  return e.panes.empty() ? nullptr : e.panes.back()->obj;
}

EditorDisplay* app_editor_display(AppState& app, const WindowObject* obj) {
  EditorPane* p = pane_of(*app.editors, obj);
  return p ? &p->ed : nullptr;
}
EditorDisplay* view_editor_display(Interp& in, const WindowObject* obj) { return app_editor_display(app_of(in), obj); }

uint32_t app_editor_input(AppState& app, WindowObject* obj, XfWindow* window, uint32_t message, intptr_t mp1,
                          intptr_t mp2) {
  KeyInput& keys = *interp_of(app).keys;
  // A played key is the last event already, with its repeat count of 1.
  if (app_key_input(app, window, message, mp1, mp2) != kInputEvent) return 0;
  return app_run_event(app, keys, obj, message == ZWM_CHAR);
}

uint32_t app_run_event(AppState& app, KeyInput& keys, WindowObject* obj, bool key) {
  const EventCode event = keys.dispatch.last_event;
  Interp& in = interp_of(app);
  if (object_current(in.text) != obj) window_set_current(in.text, obj, 0);
  if (key) app_clear_message(display_of(in));
  key_feed_translated(in, keys, obj);
  exit_if_requested(in);  // F3 and the exit built-in end here, unless "-on-exit" refuses
  app_refresh(app);
  return event;
}

namespace {

// Whether some free-standing form (not an editor window, not the hidden
// application form) takes input.
bool a_form_takes_input(Interp& in) {
  FormsState& fs = forms_of(in);
  const WindowObject* frame = obj_frame_object(fs);
  const WindowObject* app_form = obj_app_form(fs);
  for (int32_t id = 1; id <= obj_last_id(in.text); ++id) {
    WindowObject* o = obj_get(in.text, id);
    if (o && o->type == kObjForm && o != app_form && form_object(o).parent != frame &&
        obj_is_enabled_in_chain(fs, o, true))
      return true;
  }
  return false;
}

// When nothing on the screen takes input (the frame and every form, or the
// modal form, disabled), "-on-disabled" lets the macros put it right: run
// as the modal form, else as the front editor window; once per refresh,
// never from inside itself nor from a refresh the macros asked for.
void raise_on_disabled(AppState& app, DisplayState& ds) {
  bool& raising = app.editors->raising_on_disabled;
  if (raising || ds.settings.refresh_depth > 0) return;
  Interp& in = interp_of(app);
  FormsState& fs = forms_of(in);
  WindowObject* top = app_active_editor(app);
  if (top && obj_is_enabled_in_chain(fs, top, true)) return;
  WindowObject* modal = nullptr;
  forms_find_modal(fs, nullptr, &modal, nullptr);
  WindowObject* target =
      modal ? (obj_is_enabled_in_chain(fs, modal, true) ? nullptr : modal) : (a_form_takes_input(in) ? nullptr : top);
  if (!target) return;
  raising = true;
  cmd_call_name_on_object(in, target, "-on-disabled", false, {});
  raising = false;
}

}  // namespace

void app_refresh(AppState& app) {
  Interp& in = interp_of(app);
  DisplayState& ds = display_of(in);
  EditorState& e = *app.editors;
  disp_raise_menu_activation(in);
  raise_on_disabled(app, ds);
  // An editor window the last command made current comes to the front.
  if (WindowObject* cur = object_current(in.text); cur && cur != app_active_editor(app) && pane_of(e, cur))
    app_editor_activate(app, cur);
  std::vector<EditorDisplay*> shown;
  EditorDisplay* current = nullptr;
  EditorPane* cur = pane_of(e, object_current(in.text));
  if (!cur && !e.panes.empty()) cur = e.panes.back().get();
  for (auto& p : e.panes) {
    if (!p->window || !p->window->shown) continue;
    choose_lexer(p.get());
    // The caret keeps the pixels it covers; it goes before the text changes.
    disp_caret_hide(&p->ed.disp);
    shown.push_back(&p->ed);
    if (p.get() == cur) current = &p->ed;
  }
  disp_refresh_windows(ds, shown, current);
  ctl_lists_follow_items(forms_of(in));
  if (XfWindow* status = msgline_status_window(ds)) xfUpdateWindow(status);
  app_paint_message(ds);
  clip_follow_selection(in);
}

bool app_count_line_field(AppState& app, LineFieldCount& ended) {
  Interp& in = interp_of(app);
  DisplayState& ds = display_of(in);
  EditorState& e = *app.editors;
  // About a millisecond of counting between looks at the queue.
  constexpr int64_t kSliceBytes = 4 << 20;
  EditorPane* cur = pane_of(e, object_current(in.text));
  if (!cur && !e.panes.empty()) cur = e.panes.back().get();
  if (!cur || !cur->window || !cur->window->shown || !disp_line_field_to_count(ds, &cur->ed, ended)) return false;
  const int32_t before = status_fields(ds).line;
  const bool more = disp_count_line_field(ds, &cur->ed, kSliceBytes, ended);
  if (status_fields(ds).line != before)
    if (XfWindow* status = msgline_status_window(ds)) xfUpdateWindow(status);
  return more;
}

namespace {

constexpr int32_t kSysPointerIBeam = 2;  // the window system's text pointer

// ON-GOT-FOCUS and ON-LOST-FOCUS of an editor window; the handler may
// close it.
void focus_event(AppState& app, Interp& in, EditorPane* p, XfWindow* w, bool got) {
  WindowObject* obj = p->obj;
  const int32_t id = obj->handle;
  const uint32_t serial = obj->serial;
  FormsState& fs = forms_of(in);
  if (got)
    ctl_focus_got(fs, obj, w);
  else
    ctl_focus_lost(fs, obj, w);
  exit_if_requested(in);
  if (obj_same(in.text, id, serial)) app_refresh(app);
}

// ON-RESIZE of an editor window the user or a macro moved ("1") or sized
// ("0"); the handler may close it. The screen follows once no macro runs.
void resize_event(AppState& app, Interp& in, EditorPane* p, bool moved) {
  const int32_t id = p->obj->handle;
  const uint32_t serial = p->obj->serial;
  XfLastEvent& le = evt_last_event(winsys_of(in));
  le.event = kEvOnResize;
  le.event_value = moved ? 1 : 0;
  le.has_value = 1;
  if (!obj_raise_resize(forms_of(in), p->obj, moved)) return;
  exit_if_requested(in);
  if (obj_same(in.text, id, serial) && in.vm.frame_depth == 0) app_refresh(app);
}

// A window made an icon, or brought back from one, names its file as an
// icon does (the name alone) or in full at once, not at the next change;
// while a macro runs, at the refresh after it.
void follow_state_in_caption(Interp& in, EditorPane* p) {
  if (!p->obj->view || !p->obj->view->buffer || disp_window_caption(in.text, &p->ed) == p->ed.caption) return;
  if (in.vm.frame_depth > 0) {
    p->obj->view->buffer->redraw = 1;
    redraw_bits(in.text) |= kRedrawCaption;
    return;
  }
  disp_update_caption(in.text, &p->ed);
}

}  // namespace

intptr_t app_mdichild_proc(XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  AppState& app = app_of(interp_of(w));
  Interp& in = interp_of(app);
  EditorState& e = *app.editors;
  EditorPane* p = pane_of_window(e, w);
  switch (message) {
    case ZWM_PAINT:
      if (p) draw(p, true);
      xfValidateWindow(w);
      return 0;
    case ZWM_SIZE:
      if (p && !e.setting_bars) {
        layout(p);
        follow_state_in_caption(in, p);
        draw(p, true);
        if (!e.creating) resize_event(app, in, p, false);
      }
      return 0;
    case ZWM_CHAR:
      if (p) app_editor_input(app, p->obj, w, message, mp1, mp2);
      return 0;
    case ZWM_ALTUP:
      // Alt released alone opens the menu bar, unless another key (or a
      // window manager's close) came since it went down.
      if (app_translate_input(in, w, message, mp1, mp2, kMenuActiveEditor, kReaderWindowProc) != kInputDefault)
        return 0;
      return WinDefMDIChildProc(w, message, mp1, mp2);
    case ZWM_VSCROLL:  // the wheel scrolls through the bar's messages too
    case ZWM_HSCROLL:
      if (p) scroll_message(app, in, p, message, mp1, mp2);
      return 0;
    case ZWM_LBUTTONDOWN:
    case ZWM_RBUTTONDOWN:
    case ZWM_MBUTTONDOWN:
      if (p) app_editor_activate(app, p->obj);
      [[fallthrough]];
    case ZWM_MOUSEMOVE:
    case ZWM_LBUTTONUP:
    case ZWM_RBUTTONUP:
    case ZWM_MBUTTONUP:
      // The bindings of the mouse events place the cursor and select.
      if (p) app_editor_input(app, p->obj, w, message, mp1, mp2);
      return 0;
    case ZWM_CLOSE:
      // The system menu's Close: the macro bound to ON-CLOSE decides
      // whether the window goes (and asks about unsaved changes).
      if (p) {
        app_clear_message(display_of(in));
        cmd_call_event_handler(in, p->obj, kEvOnClose, false, 0, {});
        exit_if_requested(in);
        app_refresh(app);
      }
      return 0;
    case ZWM_SETFOCUS:
      if (p && object_current(in.text) != p->obj) window_set_current(in.text, p->obj, 0);
      if (p) focus_event(app, in, p, w, true);
      return WinDefMDIChildProc(w, message, mp1, mp2);
    case ZWM_SETPOINTER:
      // Over its own text, while it has the focus and its object asks for
      // no pointer of its own: the I-beam; over the left margin the plain
      // pointer stays.
      if (p && reinterpret_cast<XfWindow*>(mp1) == w &&
          prop_field_value(form_object(p->obj).props, Prop::MousePointer) == 0 && xfHasFocus(w)) {
        int32_t at[2] = {0, 0};
        WinQueryPointerPos(at);
        WinMapWindowPoints(nullptr, w, at, 1);
        if (at[0] >= editor_left_margin(forms_of(in))) {
          xfSetPointer(w, xfQuerySysPointer(w, kSysPointerIBeam));
          return 0;
        }
      }
      return WinDefMDIChildProc(w, message, mp1, mp2);
    case ZWM_MDIACTIVATE:
      // This window comes to the front: the menus may follow it once the
      // command that brought it is done.
      if (p && reinterpret_cast<XfWindow*>(mp2) == w) redraw_bits(in.text) |= kRedrawMenuActivation;
      return WinDefMDIChildProc(w, message, mp1, mp2);
    case ZWM_MENUSELECT:  // its system menu
      app_menu_select(in, mp1);
      return 1;
    case ZWM_KILLFOCUS:
      if (p) focus_event(app, in, p, w, false);
      return WinDefMDIChildProc(w, message, mp1, mp2);
    case ZWM_MOVE:
      // Moved, not made: ON-RESIZE with its move flag.
      if (p && !e.creating) resize_event(app, in, p, true);
      return WinDefMDIChildProc(w, message, mp1, mp2);
    default:
      return WinDefMDIChildProc(w, message, mp1, mp2);
  }
}
