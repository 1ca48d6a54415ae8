// The rules every control shares, apart from its window.
#include "forms/ctl_common.h"

#include <algorithm>
#include <vector>

#include "base/messages.h"
#include "forms/ctl_props.h"
#include "forms/forms_state.h"
#include "forms/objects.h"
#include "forms/routing.h"
#include "macro/catch.h"

namespace {

// Raises an event; false when a handler closed the object.
bool raise(FormsState& fs, WindowObject* obj, EventCode event) {
  // Handle and serial are read before raising because a handler may close obj; obj_same then
  // checks them against the live object.
  const int32_t id = obj->handle;
  const uint32_t serial = obj->serial;
  ctl_raise(fs, obj, event);
  return obj_same(interp_of(fs).text, id, serial);
}

}  // namespace

void ctl_set_event_raiser(FormsState& fs, CtlEventRaiser r) { fs.event_raiser = r; }
// An installed raiser replaces obj_raise_event entirely; a null raiser restores the default path.
void ctl_raise(FormsState& fs, WindowObject* obj, EventCode event) {
  if (const CtlEventRaiser raiser = fs.event_raiser)
    raiser(obj, event);
  else
    obj_raise_event(fs, obj, event);
}

void ctl_focus_got(FormsState& fs, WindowObject* obj, const XfWindow* w) {
  FocusEvents& focus = fs.focus;
  if (!obj) return;
  // Got-focus is skipped for the silent window, while a lost-focus handler runs, and for the
  // object already being raised, which stops re-entry.
  const bool skip = (w && w == focus.silent) || focus.lost_running || obj->handle == focus.raising;
  if (!skip) {
    // While focus events are deferred or one is already pending, only the newest target is
    // recorded; ctl_deliver_focus_events raises the events later.
    if (focus.deferred || focus.pending) {
      focus.pending = obj->handle;
    } else {
      focus.holder = obj->handle;
      focus.raising = obj->handle;
      focus.error = false;
      // If the handler closed the object, nothing more touches it, so the top level's focus_child
      // is not updated.
      if (!raise(fs, obj, kEvOnGotFocus)) {
        focus.raising = 0;
        return;
      }
      if (!focus.error) focus.raising = 0;
    }
  }
  focus.raising = 0;
  // The top-level object remembers the control that had the focus last.
  if (WindowObject* top = obj_top_level(obj); top && top != obj) form_object(top).focus_child = obj->handle;
}

void ctl_focus_lost(FormsState& fs, WindowObject* obj, const XfWindow* w) {
  FocusEvents& focus = fs.focus;
  if (!obj) return;
  // Lost-focus is suppressed for the silent window, during another lost-focus handler, and while
  // focus changes are deferred or pending, since delivery then raises it for the old holder.
  if ((w && w == focus.silent) || focus.lost_running || focus.deferred || focus.pending) return;
  // lost_running holds back got-focus and lost-focus events started by the handler itself.
  focus.lost_running = true;
  raise(fs, obj, kEvOnLostFocus);
  focus.lost_running = false;
}

void ctl_deliver_focus_events(FormsState& fs) {
  FocusEvents& focus = fs.focus;
  if (!focus.pending) return;
  const int32_t next = focus.pending;
  // Cleared before the handlers run, so calls to ctl_focus_got from them are no longer held back
  // by this pending value.
  focus.pending = 0;
  // The old holder loses focus only when it still exists and differs from the target; moving to
  // the same object raises got-focus alone.
  if (WindowObject* h = obj_get(interp_of(fs).text, focus.holder); h && focus.holder != next) {
    focus.lost_running = true;
    raise(fs, h, kEvOnLostFocus);
    focus.lost_running = false;
  }
  // If the target was closed meanwhile, holder keeps its old value.
  if (WindowObject* n = obj_get(interp_of(fs).text, next)) {
    focus.holder = next;
    focus.raising = next;
    raise(fs, n, kEvOnGotFocus);
    focus.raising = 0;
  }
}

WindowObject* ctl_next_tab_stop(FormsState& fs, WindowObject* from, bool backwards) {
  WindowObject* top = obj_top_level(from);
  if (!top) return nullptr;
  struct Stop {
    int32_t index, order;
    WindowObject* obj;
  };
  struct Walk {
    FormsState& fs;
    WindowObject* top;
    std::vector<Stop> stops;
  } walk{fs, top, {}};
  obj_visit_preorder(
      interp_of(fs).text, top, &walk,
      [](WindowObject* o, void* a) {
        auto* w = static_cast<Walk*>(a);
        // The top-level object is never a stop, nor is a hidden, disabled or non-tab-stop object.
        if (o == w->top || !ctl_prop(o, Prop::TabStop) || !ctl_prop(o, Prop::Visible) ||
            !obj_is_enabled_in_chain(w->fs, o, true))
          return 0;
        const int32_t index = ctl_prop(o, Prop::TabIndex);
        // Objects with TabIndex below 1 are left out; order records visit position so equal
        // TabIndex values keep tree order after the unstable std::sort.
        if (index >= 1) w->stops.push_back({index, static_cast<int32_t>(w->stops.size()), o});
        return 0;
      },
      false);
  std::vector<Stop>& v = walk.stops;
  std::sort(v.begin(), v.end(),
            [](const Stop& a, const Stop& b) { return a.index != b.index ? a.index < b.index : a.order < b.order; });
  if (v.empty()) return nullptr;
  const auto at = std::find_if(v.begin(), v.end(), [&](const Stop& s) { return s.obj == from; });
  // When from is not a stop (for example the form itself), forward goes to the first stop and
  // backward to the last.
  if (at == v.end()) return backwards ? v.back().obj : v.front().obj;
  const size_t i = static_cast<size_t>(at - v.begin());
  const size_t n = v.size();
  // Wraps around: with three stops and from at position 2, forward gives position 0; backward from
  // position 0 gives position 2.
  WindowObject* next = v[backwards ? (i + n - 1) % n : (i + 1) % n].obj;
  // A lone stop that is from itself yields null rather than itself.
  return next == from ? nullptr : next;
}

// ---------------------------------------------------------------- scroll bars

bool ctl_scroll_value(const WindowObject* sb, int32_t code, int32_t position, int32_t* value, EventCode* event) {
  // Line and page codes move Value by SmallChange or LargeChange; unknown codes report no change.
  const int32_t now = ctl_prop(sb, Prop::Value);
  int32_t v = now;
  *event = kEvOnChange;
  switch (code) {
    case 1:  // line down
      v = now + ctl_prop(sb, Prop::SmallChange);
      break;
    case 2:  // line up
      v = now - ctl_prop(sb, Prop::SmallChange);
      break;
    case 4:  // page up
      v = now - ctl_prop(sb, Prop::LargeChange);
      break;
    case 8:  // page down
      v = now + ctl_prop(sb, Prop::LargeChange);
      break;
    case 16:  // thumb track: every position, as ON-SCROLL
      *value = position;
      *event = kEvOnScroll;
      // Returns before clamping, so a tracked position is reported even outside Min to Max or
      // equal to Value.
      return true;
    case 32:  // thumb position
      v = position;
      break;
    default:
      return false;
  }
  const int32_t lo = ctl_prop(sb, Prop::Min), hi = ctl_prop(sb, Prop::Max);
  // Min and Max may come in either order; for example Value 8, LargeChange 5, Min 0, Max 10 with a
  // page down gives 13, clamped to 10.
  v = std::clamp(v, std::min(lo, hi), std::max(lo, hi));
  // An unchanged value reports nothing, except for a thumb-position code, so releasing the thumb
  // still raises ON-CHANGE.
  if (v == now && code != 32) return false;
  *value = v;
  return true;
}

bool ctl_scroll_notify(FormsState& fs, WindowObject* sb, int32_t code, int32_t position) {
  int32_t v = 0;
  EventCode ev = 0;
  if (!ctl_scroll_value(sb, code, position, &v, &ev)) return false;
  // Value is stored before the event, so the handler reads the new value.
  ctl_prop_set(sb, Prop::Value, v);
  raise(fs, sb, ev);
  return true;
}

// ---------------------------------------------------------------- buttons

int32_t check_next_value(int32_t style, int32_t value) {
  // Style 0 sends 0 to 1 and every other value to 0; unknown styles leave the value unchanged.
  switch (style) {
    case 0:
      return value == 0 ? 1 : 0;
    case 1:  // 0 -> 2 -> 1 -> 0
      return value == 0 ? 2 : value == 2 ? 1 : 0;
    case 2:  // 0 -> 1 -> 2 -> 0
      return value == 0 ? 1 : value == 1 ? 2 : 0;
    default:
      return value;
  }
}

void btn_raise_click(Interp& in, WindowObject* obj) {
  FormsState& fs = forms_of(in);
  FocusEvents& focus = fs.focus;
  // click_depth counts clicks raised from inside click handlers; at kObjEventDepthLimit a
  // recursion error is raised instead of the event.
  if (focus.click_depth >= kObjEventDepthLimit) {
    vm_raise_error(in, ERR_RECURSION_TOO_DEEP);
    return;
  }
  ++focus.click_depth;
  // A click is delivered as the left-button-up event.
  ctl_raise(fs, obj, kEvLButtonUp);
  --focus.click_depth;
}

void btn_click(Interp& in, WindowObject* o, int32_t notification, SetCheckFn set_check) {
  if (!o) return;
  // In design mode radio and check buttons still change value but raise no click.
  const bool design = form_object(o).design_mode != 0;
  switch (o->type) {
    case kObjRadio: {
      // Every other radio button among the siblings is cleared; radio
      // buttons under another parent are not touched.
      for (WindowObject* s = form_object(o).next; s && s != o; s = form_object(s).next) {
        // The sibling chain is walked as a ring back to o; a null next ends the walk as well.
        if (s->type != kObjRadio) continue;
        // With a null set_check only the Value property is updated.
        if (set_check) set_check(s, 0);
        ctl_prop_set(s, Prop::Value, 0);
        form_object(s).design_changed = 1;
      }
      if (set_check) set_check(o, 1);
      ctl_prop_set(o, Prop::Value, 1);
      form_object(o).changed = 1;
      if (!design) btn_raise_click(in, o);
      break;
    }
    case kObjCheck: {
      const int32_t v = check_next_value(ctl_prop(o, Prop::Style), ctl_prop(o, Prop::Value));
      if (set_check) set_check(o, v);
      ctl_prop_set(o, Prop::Value, v);
      form_object(o).changed = 1;
      if (!design) btn_raise_click(in, o);
      break;
    }
    case kObjCommand: {
      // The notification code sits in the high 16 bits: 1 raises a click, 2 a double click, and
      // any other code does nothing.
      const int32_t n = (notification >> 16) & 0xFFFF;
      if (n == 1) btn_raise_click(in, o);
      if (n == 2) ctl_raise(forms_of(in), o, kEvLButtonDblClk);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------- gauge

GaugeBar gauge_bar(int32_t minimum, int32_t maximum, int32_t value, int32_t style, int32_t w, int32_t h) {
  GaugeBar g;
  // Positions count from minimum, and an empty or inverted range gives an empty bar; for example
  // min 0, max 200, value 50, width 120 gives 25% and a fill width of 30.
  int32_t range = maximum - minimum, pos = value - minimum;
  if (range < 1) range = 1, pos = 0;
  pos = std::clamp(pos, 0, range);  // a value past the maximum fills the bar, never more
  // The 64-bit products keep pos times 100 or times the size from overflowing.
  const int32_t percent = static_cast<int32_t>(int64_t{pos} * 100 / range);
  const int32_t fill_w = static_cast<int32_t>(int64_t{pos} * w / range);
  const int32_t fill_h = static_cast<int32_t>(int64_t{pos} * h / range);
  // Styles 0 and 1 fill left to right with a percentage text, style 2 fills the same way without
  // text, style 3 fills upward from the bottom, and other styles are not drawn.
  switch (style) {
    case 0:
    case 1:
      g.text = std::to_string(percent) + "%";
      [[fallthrough]];
    case 2:
      g.right = fill_w;
      g.bottom = h;
      break;
    case 3:
      g.top = h - fill_h;
      g.right = w;
      g.bottom = h;
      break;
    default:
      g.drawn = false;
      break;
  }
  return g;
}

// ---------------------------------------------------------------- natural sizes

int32_t list_natural_height(int32_t wanted, int32_t line, int32_t border, bool border_on, int32_t hbar_height,
                            bool editor_style) {
  int32_t extra = (border_on ? 2 * border : 0) + hbar_height + (editor_style ? 0 : 3);
  // A line height below 1 is taken as 1, which avoids dividing by zero.
  line = std::max(line, 1);
  const int32_t rows = std::max(1, (wanted - extra) / line);
  return extra + line * rows;
}

ComboLayout combo_layout_compute(int32_t style, int32_t x, int32_t y, int32_t w, int32_t h, int32_t text_height,
                                 int32_t list_row, int32_t button_picture_w, int32_t pixels_per_inch) {
  ComboLayout c;
  // Style 1 has no drop-down button and its list height comes from h; other styles get a button
  // and a list sized from pixels_per_inch.
  const bool button = style != 1;
  // th is text_height less 6; with a button the combo box is exactly text_height tall.
  const int32_t th = text_height - 6;
  c.combo_height = h;
  if (button) {
    c.combo_height = th + 6;
    c.button_w = button_picture_w + 4;
    c.button_h = th;
    c.button_y = 3;
    c.button_x = w - c.button_w - 3;
  }
  c.edit_x = c.edit_y = 3;
  c.edit_w = style == 1 ? w - 6 : w - c.button_w - 7;
  c.edit_h = th;
  // Widths and heights below 3 become 2 rather than zero or negative.
  if (c.edit_w < 3) c.edit_w = 2;
  if (c.edit_h < 3) c.edit_h = 2;
  const int32_t l = std::max(list_row, 1);
  if (style == 1) {
    // Example: h 120, th 14, row 16 gives (120 - 20) / 16 = 6 rows, a list 102 high and a combo
    // height of 122.
    c.list_h = std::max(1, (h - th - 6) / l) * l + 6;
    c.combo_height = c.list_h + th + 6;
  } else {
    c.list_h = std::max(1, (pixels_per_inch - 6) / l) * l + 6;
  }
  c.list_w = w - 6 < 3 ? 2 : w - 6;
  c.list_x = 3;
  c.list_y = th + 3;
  // With a button the list position is also offset by x and y, the combo box's own position; for
  // style 1 no offset is added.
  if (button) {
    c.list_x += x;
    c.list_y += y;
  }
  return c;
}
