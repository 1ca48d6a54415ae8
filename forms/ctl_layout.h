// Control layout: the natural size of controls with auto-size, the auto-
// size of labels, and the windowless image controls with the designer's
// outline that their parents and forms paint.
//
// Sizes are computed in pixels and stored in the object's unit. What needs
// fonts, pictures or the window system comes through LayoutMetrics, whose
// default measures with the window layer (in the font controls are drawn
// with), so the arithmetic runs in tests with metrics of their own.
#pragma once

#include <cstdint>
#include <string_view>

#include "display/window_object.h"
#include "forms/ctl_common.h"
#include "text/buffer.h"
#include "winsys/win_rect.h"

struct DrawContext;
struct FormsState;

struct LayoutMetrics {
  // Font height and external leading of the object's font, pixels.
  void (*font_metrics)(FormsState& fs, const WindowObject* o, int32_t* height, int32_t* leading);
  // Height of one row of a list's text display, pixels (the list windows'
  // displays of fs hold their tab stops).
  int32_t (*list_row_height)(FormsState& fs, const WindowObject* o);
  // The extent of text laid out within `width` with WinDrawText flags
  // (alignment, wrap; mnemonics stripped), pixels.
  void (*measure_text)(FormsState& fs, const WindowObject* o, std::string_view text, int32_t width, uint32_t flags,
                       int32_t* w, int32_t* h);
  // The size of a picture (names index), pixels; false when it has none.
  bool (*picture_size)(FormsState& fs, uint32_t picture, int32_t* w, int32_t* h);
  // A system value of the window system.
  int32_t (*sys_value)(int32_t id);
};
// The window layer's metrics.
LayoutMetrics layout_metrics_x();

// The design outline being drawn, while obj_draw_design_outline runs.
struct LayoutOutline {
  bool active = false;
  DrawContext* dc = nullptr;
  int32_t origin_x = 0, origin_y = 0;
  WinRect bounds{};
  uint32_t colour = 0;
};

// What the layout keeps (in the forms state, forms/forms_state.h).
struct LayoutState {
  LayoutMetrics metrics = layout_metrics_x();
  LayoutOutline outline;
};

// System values used here: text-box borders (the command line has its own),
// the horizontal scroll bar's height and the vertical one's width.
inline constexpr int32_t kSysTextBorder = 2054;
inline constexpr int32_t kSysCmdlineBorder = 2056;
inline constexpr int32_t kSysSunkenBorderY = 2057;  // a bordered control frame's top and bottom
inline constexpr int32_t kSysHScrollHeight = 512;
inline constexpr int32_t kSysVScrollWidth = 1024;

// The height of a single-line text box of o and its text height, pixels.
void obj_single_line_height(FormsState& fs, const WindowObject* o, int32_t* total, int32_t* text);
// Frames of the picture strip of a picture or image: property 83 when 1 to
// 200, else 1; a picture of style 1 shows one.
int32_t obj_picture_frame_count(const WindowObject* o);
// The picture's size with 4 added to the width (button pictures).
bool obj_picture_width(FormsState& fs, const WindowObject* o, uint32_t picture, int32_t* w, int32_t* h);

// A combo box's drop-down button part (null for style 1 or before its parts).
WindowObject* combo_button(const WindowObject* c);
// Width of the drawn arrow of a combo box without an arrow picture.
inline constexpr int32_t kComboArrowWidth = 12;
// Where the parts of combo box c, W x H pixels at (x, y) in its container,
// go: the single-line height of its font, the rows of its list part and
// the width of its arrow picture.
ComboLayout combo_measure(FormsState& fs, const WindowObject* c, int32_t x, int32_t y, int32_t w, int32_t h);

// Sizes a label to its caption: a wrapping label keeps its width and takes
// the height its lines need; an empty caption changes nothing.
void obj_label_autosize(FormsState& fs, WindowObject* label);
// The natural size of the object by its type (nothing for types without a
// rule, or without auto-size where the rule needs it); for a list `h` is
// also the wanted height. Outputs in the object's unit.
void obj_natural_size(FormsState& fs, WindowObject* o, int32_t* w, int32_t* h);

// ---- windowless images ----

// Where an image control draws: the frame of the picture strip shown, the
// source rectangle within the picture and the destination, and the parts
// of the object's rectangle the picture leaves uncovered (to the right and
// below). All pixels in the parent's client.
struct ImagePlan {
  int32_t frame = 0;
  WinRect source{};  // in the picture
  WinRect dest{};
  WinRect right{}, below{};  // empty when covered
  int32_t inset = 0;
  int32_t frame_style = -1;  // -1 none, 0 solid, 2 dotted
};
// rect: the object in its parent; pw x ph: the picture (0 x 0 none).
ImagePlan image_plan(const WinRect& rect, bool design_mode, bool border, int32_t pw, int32_t ph, int32_t frames,
                     int32_t value, bool stretch);

// Where a picture button (a picture box of style 1) draws its picture on
// its face: centred, at least 2 pixels from the edges, or stretched over
// the face less 3 pixels; pressed, it moves 1 pixel down and right.
WinRect picture_button_dest(const WinRect& face, int32_t pw, int32_t ph, bool pressed, bool stretch);

// Paints every shown windowless child of o that meets the rectangle.
void obj_paint_windowless_children(FormsState& fs, DrawContext* dc, WindowObject* o, const WinRect& area);
// Paints one image control; with no context one is opened on the parent's
// window. for_paint: a paint message (the uncovered parts are filled).
void obj_paint_image(FormsState& fs, DrawContext* dc, WindowObject* o, bool for_paint);
// The default-button look: an image is repainted, another control told
// (control message 63) when its look changes.
void obj_set_default_look(FormsState& fs, WindowObject* o, bool on);

// In design mode: the outline and sizing handles of o over its top-level
// window, in the highlight colour.
void obj_draw_design_outline(FormsState& fs, WindowObject* o);
// Mode 'D' fills the rectangle on the outline context (offset by the
// outline origin, cut to the clip and the outline bounds); 'I' invalidates
// it in the window.
void design_handle_rect(const LayoutOutline& outl, int32_t left, int32_t top, int32_t right, int32_t bottom, char mode,
                        XfWindow* window, const WinRect* clip);
