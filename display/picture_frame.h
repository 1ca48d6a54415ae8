// Drawing one frame of a picture strip (pictures of equal frames side by
// side) through the window system, scaling only that frame.
#pragma once

#include <cstdint>

struct DrawContext;
struct XfPicture;

// One frame of a picture strip of `frames` equal frames (source and sizes
// as in disp_picture_frame_source) drawn at x, y scaled to width x height;
// 0 for either draws the frame at its own size.
void disp_draw_picture_frame(DrawContext* context, const XfPicture* picture, int32_t x, int32_t y, int32_t width,
                             int32_t height, int32_t source, int32_t source_y, int32_t source_width,
                             int32_t source_height, int32_t frames);
