// The macro layer's opcode handlers, by the file that defines them. Only
// opcode_bind.cpp, which binds them to their slots, needs this list; the
// handlers of the layers above are declared and bound in their own folders.
#pragma once

struct Interp;

// clang-format off

// interp.cpp: calls and returns.
void op_call_index(Interp& in);
void op_return_rc(Interp& in);
void op_return_value(Interp& in);
void op_return(Interp& in);
void op_call_link(Interp& in);
void op_ext_prefix(Interp& in);
void bi_proc_module(Interp& in);

// stack.cpp: pushes, assignment and the string heap.
void op_push_var_ref(Interp& in);
void op_push_var(Interp& in);
void op_push_const(Interp& in);
void op_assign(Interp& in);
void op_pop(Interp& in);
void op_collect_strings(Interp& in);

// catch.cpp: jumps, loops, case tests and error-catch blocks.
void op_jump(Interp& in);
void op_jump_if_true(Interp& in);
void op_jump_if_false(Interp& in);
void op_stop(Interp& in);
void op_case_jump_ne(Interp& in);
void op_case_jump_eq(Interp& in);
void op_for_begin(Interp& in);
void op_for_step(Interp& in);
void op_for_end(Interp& in);
void bi_error_pos(Interp& in);
void bi_catch_end(Interp& in);
void bi_catch_begin(Interp& in);
void bi_catch_value(Interp& in);

// core_ops.cpp: operators, the parse statement and a few statements.
void op_concat(Interp& in);
void op_concat_swapped(Interp& in);
void op_add(Interp& in);
void op_subtract(Interp& in);
void op_subtract_swapped(Interp& in);
void op_div(Interp& in);
void op_mul(Interp& in);
void op_div_swapped(Interp& in);
void op_int_div(Interp& in);
void op_int_div_swapped(Interp& in);
void op_mod(Interp& in);
void op_mod_swapped(Interp& in);
void op_pow(Interp& in);
void op_pow_swapped(Interp& in);
void op_logical_or(Interp& in);
void op_logical_and(Interp& in);
void op_num_eq(Interp& in);
void op_num_ne(Interp& in);
void op_num_lt(Interp& in);
void op_num_gt(Interp& in);
void op_num_le(Interp& in);
void op_num_ge(Interp& in);
void op_str_eq(Interp& in);
void op_str_ne(Interp& in);
void op_str_gt(Interp& in);
void op_str_lt(Interp& in);
void op_str_ge(Interp& in);
void op_str_le(Interp& in);
void op_logical_not(Interp& in);
void op_negate(Interp& in);
void op_execute(Interp& in);
void op_set_stmt_flag(Interp& in);
void op_parse_col_abs(Interp& in);
void op_parse_find(Interp& in);
void op_parse_col_rel(Interp& in);
void op_parse_begin(Interp& in);
void op_parse_assign(Interp& in);
void op_bit_xor(Interp& in);
void op_push_control(Interp& in);
void bi_exit(Interp& in);
void op_bit_not(Interp& in);
void bi_arg(Interp& in);
void op_bit_and(Interp& in);
void op_bit_or(Interp& in);
void op_shift_left(Interp& in);
void op_shift_right(Interp& in);
void op_incr(Interp& in);
void op_decr(Interp& in);
void op_last_var_ref_dollar(Interp& in);
void op_last_var_ref_amp(Interp& in);
void op_compound_assign(Interp& in);
void op_shift_left_swapped(Interp& in);
void op_shift_right_swapped(Interp& in);

// string_bi.cpp: string built-ins.
void bi_lastpos(Interp& in);
void bi_strip(Interp& in);
void bi_length(Interp& in);
void bi_substr(Interp& in);
void bi_upcase(Interp& in);
void bi_pos(Interp& in);
void bi_verify(Interp& in);
void bi_lowcase(Interp& in);
void bi_char_code(Interp& in);
void bi_char_from_code(Interp& in);
void bi_translate(Interp& in);
void bi_center(Interp& in);
void bi_is_integer(Interp& in);
void bi_is_number(Interp& in);

// module_ops.cpp: modules, templates, event tables and the state file.
void bi_write_state(Interp& in);
void op_push_object(Interp& in);
void op_push_event_table(Interp& in);
void bi_load_module(Interp& in);
void bi_compile_module_list(Interp& in);

// search_bi.cpp: the text engine's search built-ins.
void bi_repeat_search(Interp& in);
void bi_search(Interp& in);
void bi_search_replace(Interp& in);
void bi_save_search(Interp& in);
void bi_match_info(Interp& in);
void bi_restore_search(Interp& in);

// bi_cursor.cpp: the current line, cursor moves, points, undo.
void bi_insert_line(Interp& in);
void bi_get_line(Interp& in);
void bi_delete_line(Interp& in);
void bi_replace_line(Interp& in);
void bi_top_of_buffer(Interp& in);
void bi_bottom_of_buffer(Interp& in);
void bi_cursor_up(Interp& in);
void bi_cursor_down(Interp& in);
void bi_page_up(Interp& in);
void bi_page_down(Interp& in);
void bi_begin_line(Interp& in);
void bi_end_line(Interp& in);
void bi_cursor_left(Interp& in);
void bi_cursor_right(Interp& in);
void bi_backspace(Interp& in);
void bi_delete_char(Interp& in);
void bi_next_tab_stop(Interp& in);
void bi_prev_tab_stop(Interp& in);
void bi_set_line_col(Interp& in);
void bi_point(Interp& in);
void bi_goto_point(Interp& in);
void bi_get_text(Interp& in);
void bi_reserved_203(Interp& in);
void bi_undo(Interp& in);
void bi_undo_query(Interp& in);

// bi_buffer.cpp: buffers, windows and views.
void bi_next_buffer(Interp& in);
void bi_prev_buffer(Interp& in);
void bi_next_window(Interp& in);
void bi_prev_window(Interp& in);
void bi_next_view(Interp& in);
void bi_prev_view(Interp& in);
void bi_quit_view(Interp& in);
void bi_delete_buffer(Interp& in);
void bi_activate_window(Interp& in);
void bi_window_id_to_var(Interp& in);
void bi_next_window_number(Interp& in);
void bi_buf_match(Interp& in);
void bi_buf_match_opts(Interp& in);
void bi_object_show(Interp& in);

// bi_edit.cpp: the edit command and saving.
void bi_edit(Interp& in);
void bi_save(Interp& in);

// bi_selection.cpp: selections.
void bi_alloc_selection(Interp& in);
void bi_free_selection(Interp& in);
void bi_deselect(Interp& in);
void bi_select_block(Interp& in);
void bi_select_char(Interp& in);
void bi_select_line(Interp& in);
void bi_select_type(Interp& in);
void bi_begin_select(Interp& in);
void bi_end_select(Interp& in);
void bi_get_selinfo(Interp& in);
void bi_fill_selection(Interp& in);
void bi_delete_selection(Interp& in);
void bi_shift_selection_left(Interp& in);
void bi_shift_selection_right(Interp& in);
void bi_copy_to_cursor(Interp& in);
void bi_overlay_block_selection(Interp& in);
void bi_adjust_block_selection(Interp& in);
void bi_duplicate_selection(Interp& in);
void bi_show_selection(Interp& in);
void bi_move_to_cursor(Interp& in);
void bi_select_match(Interp& in);
void bi_begin_select_compare(Interp& in);
void bi_end_select_compare(Interp& in);
void bi_copy_to_clipboard(Interp& in);

// bi_sort.cpp: sorting and reflowing a selection.
void bi_sort(Interp& in);
void bi_reflow_selection(Interp& in);
void bi_reflow_result(Interp& in);

// opcodes.cpp: built-ins this platform lacks, and the reserved extended slot
// that stops the macro.
void op_unavailable(Interp& in);
void bi_reserved_fatal(Interp& in);

// environment.cpp: the environment.
void bi_get_env(Interp& in);
void bi_set_env(Interp& in);
void bi_get_env_name(Interp& in);
// poke_area.cpp: peek and poke.
void bi_peek(Interp& in);
void bi_poke(Interp& in);

// bi_os.cpp: operating-system built-ins and the list inserters.
void bi_machine(Interp& in);
void bi_getcwd(Interp& in);
void bi_chdir(Interp& in);
void bi_path_search(Interp& in);
void bi_absolute(Interp& in);
void bi_relative(Interp& in);
void bi_insert_file_list(Interp& in);
void bi_insert_font_list(Interp& in);
void bi_insert_name_list(Interp& in);
void bi_font_is_scalable(Interp& in);
void bi_font_type_flags(Interp& in);

// bi_file.cpp: file built-ins, dates, times and delays.
void bi_path_length(Interp& in);
void bi_file_delete(Interp& in);
void bi_file_mkdir(Interp& in);
void bi_file_rmdir(Interp& in);
void bi_spill_dir(Interp& in);
void bi_cache_size(Interp& in);
void bi_buf_page_loaded_flag(Interp& in);
void bi_copy_file(Interp& in);
void bi_date(Interp& in);
void bi_time(Interp& in);
void bi_file_date(Interp& in);
void bi_delay(Interp& in);
void bi_file_read(Interp& in);
void bi_file_write(Interp& in);
void bi_hostname(Interp& in);
void bi_domainname(Interp& in);

// file_match.cpp: walking the files that match a specification.
void bi_file_match(Interp& in);
void bi_dll_load(Interp& in);
void bi_dllexport(Interp& in);

// bi_names.cpp: names-table built-ins.
void bi_find_index(Interp& in);
void bi_name_match(Interp& in);
void bi_name_type(Interp& in);
void bi_name_name(Interp& in);
void bi_set_name_info(Interp& in);
void bi_insert_name(Interp& in);
void bi_delete_name(Interp& in);
void bi_name_info(Interp& in);
void bi_index_registers(Interp& in);
void bi_index_registers2(Interp& in);
void bi_get_global_var(Interp& in);
void bi_set_global_var(Interp& in);
void bi_name_data(Interp& in);
void bi_set_name_data(Interp& in);
void bi_rename_name(Interp& in);
void bi_purge_unused_names(Interp& in);

// bi_os.cpp: the shell and permissions.
void bi_shell(Interp& in);
void bi_chmod(Interp& in);
// bi_screen.cpp: the screen, the pointer, the designer's settings.
void bi_screen_width(Interp& in);
void bi_screen_height(Interp& in);
void bi_mouse_move_events(Interp& in);
void bi_set_pointer_pos(Interp& in);
void bi_drop_rect(Interp& in);
void bi_grid_width(Interp& in);
void bi_grid_height(Interp& in);
void bi_int_setting(Interp& in);
void bi_get_pointer_pos(Interp& in);
// bi_wait.cpp: the key and event waits.
void bi_last_event(Interp& in);
void bi_get_key(Interp& in);
void bi_get_event(Interp& in);

// clang-format on
