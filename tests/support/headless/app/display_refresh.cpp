// The frame's refresh and its editor windows without the application: the
// requests are counted.
#include "display/display_settings.h"
#include "display/redraw_port.h"
#include "display/refresh_port.h"
#include "tests/display/display_state_scope.h"
#include "tests/support/headless/mark.h"
#include "tests/support/headless/redraw_fakes.h"
#include "tests/support/headless/refresh_fakes.h"

void refresh_screen(Interp&) {
  ++refreshfake::refresh.screens;
  refreshfake::refresh.depth_seen = displaytest::installed().settings.refresh_depth;
}
void refresh_scroll_to_cursor(TextState&, WindowObject* obj) {
  ++refreshfake::refresh.scrolls;
  refreshfake::refresh.scrolled = obj;
}
// No editor windows: the scroll built-in moves the view's cursor row.
EditorDisplay* refresh_editor_display(Interp&, const WindowObject*) { return nullptr; }
void redraw_views(Interp&) { ++redrawfake::redraw.views; }
