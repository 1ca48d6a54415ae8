// The getters and setters of the property table. Each takes the
// interpreter and nothing else: it reads the dispatch state (prop_dispatch.h) and pushes the value
// (getters) or stores the value of the state (setters).
#pragma once

struct Interp;

using PropAccessor = void (*)(Interp&);

// ---- generic accessors (prop_dispatch.cpp) ----
void prop_get_int_push(Interp& in);      // the field, read as a signed number
// Stores s.num, which set_dispatch has already converted from the value, as a uint32, so a
// negative number becomes its two's-complement bits before prop_set_field cuts it to the field;
// for example, -1 becomes 0xFFFFFFFF.
void prop_set_from_int(Interp& in);      // the integer value, cut to the field
// Stores 1 for any nonzero s.num and 0 otherwise. On the library and API path, text that
// lstr_to_long cannot read as a number leaves s.num at 0, so such text clears the flag.
void prop_set_flag(Interp& in);          // value != 0
// For a live object this reads the heap string whose handle the field holds; for a template
// control it asks tpl_string. The text is copied before the push because the push may move the
// heap.
void prop_get_string_push(Interp& in);   // the string the field's handle names
// Stores s.str, the value text, in the object's block or the template copy. A failed allocation is
// raised as a fatal not-enough-memory error, not returned.
void prop_set_string_value(Interp& in);  // stores the value string

// ---- object accessors (prop_object.cpp) ----
void pa_set_default_button(Interp& in);  // 1
// Only setters are declared for ids 1 and 2. A read goes to whatever getter the property table
// gives such a row, and check_access refuses a row whose getter is null before any call.
void pa_set_enabled(Interp& in);         // 2
// One setter serves eight ids. s.id, which check_access stores just before the call, holds which
// of them is being set.
void pa_set_font_flag(Interp& in);       // 3, 4, 6, 8, 14, 59, 60, 70: flag, repaint, re-layout
void pa_get_font_size(Interp& in);       // 5
// This is the setter for id 5, paired with the getter above. Setters without their own id comment
// pair with the getter on the line before them.
void pa_set_font_size(Interp& in);
void pa_set_visible(Interp& in);       // 11
void pa_set_style(Interp& in);         // 15
void pa_set_border(Interp& in);        // 16
void pa_set_scroll_bars(Interp& in);   // 18
void pa_get_display_mode(Interp& in);  // 19
void pa_set_display_mode(Interp& in);
void pa_set_recreate(Interp& in);      // 22
void pa_get_window_state(Interp& in);  // 23
void pa_set_window_state(Interp& in);
void pa_set_pointer(Interp& in);      // 24
void pa_set_event_table(Interp& in);  // 27, 76
void pa_get_name(Interp& in);         // 28
void pa_set_name(Interp& in);
void pa_get_caption(Interp& in);  // 29
void pa_set_caption(Interp& in);
void pa_set_face_name(Interp& in);    // 30
void pa_set_back_colour(Interp& in);  // 31
void pa_set_repaint(Interp& in);      // 35
// One getter serves four ids, and s.id tells which one is asked. Like every getter it must leave
// exactly one value on the stack, which get_dispatch asserts while a macro is still running.
void pa_get_geometry(Interp& in);     // 36, 39, 40, 41
void pa_set_geometry(Interp& in);
void pa_set_value(Interp& in);       // 42
void pa_set_scale_mode(Interp& in);  // 47
void pa_get_text(Interp& in);        // 52
void pa_set_text(Interp& in);
// Ids 53..57 share this getter but split their setters: 53..56 go to pa_set_text_layout and 57 to
// pa_set_picture.
void pa_get_edit_part_int(Interp& in);  // 53..57 on a combo box's edit part
void pa_set_text_layout(Interp& in);    // 53..56
void pa_set_picture(Interp& in);        // 57
void pa_get_mouse_part(Interp& in);     // 58
void pa_set_mouse_part(Interp& in);
// One setter serves ids 61 and 83; s.id tells them apart.
void pa_set_redraw_after(Interp& in);   // 61, 83
void pa_get_arrow_part(Interp& in);     // 62
void pa_get_list_part(Interp& in);      // 63
void pa_get_edit_part(Interp& in);      // 64
void pa_get_owner_combo(Interp& in);    // 65
void pa_get_type(Interp& in);           // 66
void pa_get_first_child(Interp& in);    // 67
void pa_get_next_sibling(Interp& in);   // 68
void pa_set_own_paint(Interp& in);      // 69
void pa_get_shows_default(Interp& in);  // 71
void pa_get_design_mode(Interp& in);    // 72
void pa_set_design_mode(Interp& in);
void pa_get_selected(Interp& in);  // 73
void pa_set_selected(Interp& in);
void pa_get_design_changed(Interp& in);  // 74
void pa_set_design_changed(Interp& in);
// Ids 77 and 78 share this setter, and no getter is declared for them here.
void pa_set_range(Interp& in);            // 77, 78
void pa_get_top_level(Interp& in);        // 84
void pa_get_template_handle(Interp& in);  // 85
void pa_get_combo_string(Interp& in);     // 86
void pa_set_combo_string(Interp& in);
void pa_get_object_word(Interp& in);  // 88
void pa_set_object_word(Interp& in);
void pa_get_combo_flag(Interp& in);  // 89
void pa_set_combo_flag(Interp& in);
void pa_get_prev_sibling(Interp& in);   // 91
void pa_get_arrange_group(Interp& in);  // 100
void pa_set_arrange_group(Interp& in);
void pa_get_flags(Interp& in);  // 101
void pa_set_flags(Interp& in);
void pa_get_handle(Interp& in);  // 103
void pa_set_handle(Interp& in);
void pa_get_client_height(Interp& in);  // 131
void pa_get_client_width(Interp& in);   // 132
void pa_get_sel_length(Interp& in);     // 138
void pa_set_sel_length(Interp& in);
void pa_get_sel_start(Interp& in);  // 139
void pa_set_sel_start(Interp& in);
void pa_get_parent(Interp& in);          // 142
void pa_get_child_of_frame(Interp& in);  // 143
void pa_get_design_visible(Interp& in);  // 149
void pa_set_design_visible(Interp& in);
void pa_get_modal_level(Interp& in);  // 150
// Ids 152 and 153 share one getter and one setter, told apart by s.id.
void pa_get_free_string(Interp& in);  // 152, 153
void pa_set_free_string(Interp& in);
void pa_get_byte_option(Interp& in);  // 154
void pa_set_byte_option(Interp& in);
void pa_get_window_id(Interp& in);  // 155
void pa_set_window_id(Interp& in);
void pa_get_container_scale(Interp& in);  // 158
void pa_get_container(Interp& in);        // 159
void pa_get_last_mdi_form(Interp& in);    // 160
void pa_set_last_mdi_form(Interp& in);
void pa_get_mdi_form(Interp& in);   // 161
void pa_get_menu(Interp& in);       // 163
void pa_get_redraw_on(Interp& in);  // 165
void pa_set_redraw_on(Interp& in);
void pa_get_inner_window(Interp& in);  // 170
void pa_get_outer_window(Interp& in);  // 171

// ---- view and buffer accessors (prop_view.cpp) ----
void pv_get_scroll_scale(Interp& in);  // 102
// For rows flagged kPropView, check_access sets s.view and s.buf. It refuses the access when the
// object has no view or the view has no buffer, so an accessor of such a row can rely on both
// being non-null.
void pv_get_hoffset(Interp& in);       // 104
void pv_get_cursor_x(Interp& in);      // 105
void pv_set_cursor_x(Interp& in);
void pv_get_cursor_y(Interp& in);  // 106
void pv_set_cursor_y(Interp& in);
void pv_get_line(Interp& in);  // 107
void pv_set_line(Interp& in);
void pv_get_line_count(Interp& in);  // 108
void pv_get_column(Interp& in);      // 109
void pv_set_column(Interp& in);
void pv_get_buf_name(Interp& in);  // 110
void pv_set_buf_name(Interp& in);
void pv_get_modified(Interp& in);  // 111
void pv_set_modified(Interp& in);
void pv_get_buf_handle(Interp& in);  // 112
void pv_set_buf_handle(Interp& in);
void pv_get_margins(Interp& in);  // 113
void pv_set_margins(Interp& in);
void pv_get_tabs(Interp& in);  // 114
void pv_set_tabs(Interp& in);
void pv_get_mode_name(Interp& in);  // 115
void pv_set_mode_name(Interp& in);
void pv_get_record_len(Interp& in);  // 116
void pv_get_wrap_byte(Interp& in);   // 117
void pv_set_wrap_byte(Interp& in);
void pv_get_tab_display(Interp& in);  // 118
void pv_set_tab_display(Interp& in);
void pv_get_indent_tabs(Interp& in);  // 119
void pv_set_indent_tabs(Interp& in);
void pv_get_buf_flags(Interp& in);  // 120
void pv_set_buf_flags(Interp& in);
void pv_get_eol(Interp& in);         // 121
void pv_get_undo_limit(Interp& in);  // 122
void pv_set_undo_limit(Interp& in);
void pv_get_user_word(Interp& in);  // 123
void pv_set_user_word(Interp& in);
void pv_get_byte_count(Interp& in);   // 124
void pv_get_rows(Interp& in);         // 125
void pv_get_columns(Interp& in);      // 126
void pv_get_vscroll_max(Interp& in);  // 127
void pv_get_hscroll_max(Interp& in);  // 128
void pv_get_line_height(Interp& in);  // 129
void pv_get_char_width(Interp& in);   // 130
// Ids 133..136 share one getter and one setter; s.id tells which side of the rectangle is meant.
void pv_get_layout_rect(Interp& in);  // 133..136
void pv_set_layout_rect(Interp& in);
void pv_get_key_handler(Interp& in);  // 137
void pv_set_key_handler(Interp& in);
void pv_get_widths(Interp& in);       // 144
void pv_get_fixed_pitch(Interp& in);  // 145
void pv_get_cursor_row(Interp& in);   // 146
void pv_set_cursor_row(Interp& in);
void pv_get_scroll_point(Interp& in);  // 147
void pv_set_scroll_point(Interp& in);
void pv_get_char_table(Interp& in);  // 148
void pv_set_char_table(Interp& in);
void pv_get_user_byte(Interp& in);  // 156
void pv_set_user_byte(Interp& in);
void pv_get_buf_event_table(Interp& in);  // 157
void pv_set_buf_event_table(Interp& in);
void pv_get_file_date(Interp& in);  // 164
void pv_set_file_date(Interp& in);
void pv_get_word_chars(Interp& in);  // 166
void pv_set_word_chars(Interp& in);
void pv_get_lexer(Interp& in);  // 167
void pv_set_lexer(Interp& in);
void pv_get_second_string(Interp& in);  // 168
void pv_set_second_string(Interp& in);
void pv_get_display_byte(Interp& in);  // 169
void pv_set_display_byte(Interp& in);
