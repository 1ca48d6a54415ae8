// The message boxes of the macros: the window system's box with the
// defaults the message-box built-in gives its style.
#pragma once

#include <cstdint>
#include <string_view>

struct FormsState;
struct Interp;

// The style shown for a macro's style: no icon bits (0xF0) give the
// information icon 0x30, all four give none; no modality bits (0x3000) give
// 0x2000, both give none. The button bits pass unchanged.
uint32_t msgbox_style(int32_t style);

// Shows the text (at most 1024 bytes) in a box titled `title` with the style
// and answers the button chosen. A fifth box inside four open ones is not
// shown and answers 2, as does a box without a display.
int32_t app_message_box_styled(Interp& in, std::string_view text, std::string_view title, int32_t style);

// The editor's informative box (title "Zorvex" when empty); while a control
// tracking a press holds the mouse, the message line with two bells and a
// two-second pause instead.
void app_message_box(Interp& in, std::string_view text, std::string_view title);

// A line said under the text of every error box while it is set (empty:
// none): the start-up's boxes say that the editor waits for them.
void app_error_box_note(FormsState& fs, std::string_view note);

// The macros' message boxes open now (nested ones count each).
int32_t app_message_boxes_open(const FormsState& fs);
