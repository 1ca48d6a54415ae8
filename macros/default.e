; The default macros: what a new user's keys do on first start.
;
; Assembled by zozu and linked into zorvex.stu at build time. Printable
; characters need no binding: an unbound character types itself.
;
; A command's info string ends in its attribute flags, which the command
; line checks before a typed command runs: 1 it runs without an edit
; window, 2 on an iconized one, 16 in a read-only buffer. Commands that
; change the text have none of them.

.main start

global rc
; Every buffer is opened with undo on (+U), so Ctrl+Z takes back joins and
; splits, not only the current line's typing.
;
; The module's entry with the start-up line: it opens the files itself only
; when "-firstinit" did not run (a state booted without the start-up).
proc start(args)
  push_var $started
  push_const "1"
  str_eq
  jump_if_true @opened
  push_const "1"
  assign $started
  push_var $args
  push_const ""
  str_eq
  jump_if_true @start_empty
  push_const "+w +U "
  push_var $args
  concat
  edit
  call_link 0, unwrap_sources
  return
start_empty:
  push_const "+i +U +t"
  edit
opened:
  return
end

; A lexer file's error (the display posts it once the editor is idle, at
; start-up too): the message line keeps "file: what is wrong in
; [lexer]key=value" until the next message. The report is the file name, a
; NUL, the code, a blank, the lexer's name, "]", the key, "=" and the value.
proc _clex_error(text)
  var nul
  var rest
  var blank
  push_const "0"
  char_from_code
  push_var $text
  pos 2
  assign $nul
  push_var $text
  push_var $nul
  push_const "1"
  add
  substr 2
  assign $rest
  push_const " "
  push_var $rest
  pos 2
  assign $blank
  push_var $text
  push_const "1"
  push_var $nul
  push_const "1"
  sub
  substr 3
  push_const ": "
  concat
  push_var $rest
  push_const "1"
  push_var $blank
  push_const "1"
  sub
  substr 3
  get_message 1
  concat
  push_const " in ["
  concat
  push_var $rest
  push_var $blank
  push_const "1"
  add
  substr 2
  concat
  sticky_message
  return
end

; Any key without a binding: the message line says so, and rc says why.
command key-not-defined()
  push_const "Key not defined"
  message
  push_const "-1"
  return_rc
end

; The start-up line, which start-up puts here before "-firstinit" runs.
global startup_args
; Set once the start-up files (or the empty buffer) are open.
global started

; The first macro start-up runs: the files named on the command line, or an
; empty buffer when there are none.
command -firstinit()
  push_var $started
  push_const "1"
  str_eq
  jump_if_true @first_done
  push_const "1"
  assign $started
  push_var $startup_args
  call_link 1, open_start_files
first_done:
  return
end

; The files to edit, each in a window of its own (+w: a name given twice
; goes to the window it already has), the last in front; or, without any,
; an empty buffer.
private open_start_files(args)
  push_var $args
  push_const ""
  str_eq
  jump_if_true @empty
  push_var $args
  call_link 1, open_start_names
  call_link 0, unwrap_sources
  return
empty:
  push_const "+i +U +t"
  edit
  return
end

; Opens the start-up names in order. A name with * or ? (quoted, so that
; the shell left it alone, as the editor asks when the command line is too
; long) stands for the files it matches, directories left out, opened one
; at a time in name order (so that no line of names grows past what a
; line holds); one that matches no file stays as it was given. Options
; apply to the names after them.
private open_start_names(args)
  var rest
  var word
  var raw
  var i
  var opts
  var seen
  var pending
  var f
  var last
  var best
  var any
  push_var $args
  assign $rest
  push_const "+w +U"
  assign $opts
  push_var $opts
  assign $seen
  push_const ""
  assign $pending
xs_next:
  push_var $rest
  push_const ""
  str_eq
  jump_if_true @xs_done
  push_var $rest
  push_const "1"
  push_const "1"
  substr 3
  push_const " "
  str_eq
  jump_if_false @xs_word
  push_var $rest
  push_const "2"
  substr 2
  assign $rest
  jump @xs_next
xs_word:
  push_var $rest
  push_const "1"
  push_const "1"
  substr 3
  push_const "\""
  str_eq
  jump_if_false @xs_plain
  push_var $rest
  call_link 1, closing_quote
  assign $i
  push_var $i
  push_const "0"
  num_eq
  jump_if_false @xs_closed
  push_var $rest
  assign $raw
  push_const ""
  assign $rest
  jump @xs_keep
xs_closed:
  push_var $rest
  push_const "2"
  push_var $i
  push_const "2"
  sub
  substr 3
  assign $word
  push_var $rest
  push_const "1"
  push_var $i
  substr 3
  assign $raw
  push_var $rest
  push_var $i
  push_const "1"
  add
  substr 2
  assign $rest
  jump @xs_name
xs_plain:
  push_const " "
  push_var $rest
  pos 2
  assign $i
  push_var $i
  push_const "0"
  num_eq
  jump_if_false @xs_cut
  push_var $rest
  assign $word
  push_const ""
  assign $rest
  jump @xs_plain_word
xs_cut:
  push_var $rest
  push_const "1"
  push_var $i
  push_const "1"
  sub
  substr 3
  assign $word
  push_var $rest
  push_var $i
  substr 2
  assign $rest
xs_plain_word:
  push_var $word
  assign $raw
  push_var $word
  push_const "1"
  push_const "1"
  substr 3
  push_const "+"
  str_eq
  jump_if_true @xs_option
  push_var $word
  push_const "1"
  push_const "1"
  substr 3
  push_const "-"
  str_eq
  jump_if_false @xs_name
xs_option:
  push_var $seen
  push_const " "
  concat
  push_var $raw
  concat
  assign $seen
  jump @xs_keep
xs_name:
  ; a name with a blank would be split into options: taken as it is
  push_const " "
  push_var $word
  pos 2
  push_const "0"
  num_ne
  jump_if_true @xs_keep
  push_const "*"
  push_var $word
  pos 2
  push_const "?"
  push_var $word
  pos 2
  add
  push_const "0"
  num_eq
  jump_if_true @xs_keep
  ; the names before the pattern first
  push_var $pending
  push_const ""
  str_eq
  jump_if_true @xs_flushed
  push_var $opts
  push_var $pending
  call_link 2, open_names
  push_const ""
  assign $pending
xs_flushed:
  push_var $seen
  assign $opts
  push_const ""
  assign $last
  push_const "0"
  assign $any
  ; each round opens the first match in name order after the last one
xs_round:
  push_const ""
  assign $best
  push_var $word
  push_const " -D"
  concat
  push_const "1"
  file_match
  assign $f
xs_scan:
  push_var $f
  push_const ""
  str_eq
  jump_if_true @xs_scanned
  push_var $f
  push_var $last
  str_gt
  jump_if_false @xs_skip
  push_var $best
  push_const ""
  str_eq
  jump_if_true @xs_best
  push_var $f
  push_var $best
  str_lt
  jump_if_false @xs_skip
xs_best:
  push_var $f
  assign $best
xs_skip:
  push_var $word
  push_const " -D"
  concat
  push_const "0"
  file_match
  assign $f
  jump @xs_scan
xs_scanned:
  push_var $best
  push_const ""
  str_eq
  jump_if_true @xs_matched
  push_var $opts
  push_var $best
  call_link 2, open_one_name
  push_var $best
  assign $last
  push_const "1"
  assign $any
  jump @xs_round
xs_matched:
  push_var $any
  push_const "1"
  str_eq
  jump_if_true @xs_next
xs_keep:
  push_var $pending
  push_const " "
  concat
  push_var $raw
  concat
  assign $pending
  jump @xs_next
xs_done:
  push_var $pending
  push_const ""
  str_eq
  jump_if_true @xs_end
  push_var $opts
  push_var $pending
  call_link 2, open_names
xs_end:
  return
end

; Closing the editor: each buffer that is still modified is shown and the
; user is asked about it: Yes saves it (a failed save keeps the editor
; open, and rc says why), No leaves the file as it is on disk, Cancel keeps
; the editor open.
command -on-exit()
  var info
  var restart
  var i1
  var i2
  push_const "1"
  assign $restart
next:
  push_const ""
  push_var $restart
  push_const "V"
  buf_match 3
  assign $info
  push_const "0"
  assign $restart
  push_var $info
  push_const ""
  str_eq
  jump_if_true @done
  ; "handle modified flags name"
  push_const " "
  push_var $info
  pos 2
  assign $i1
  push_const " "
  push_var $info
  push_var $i1
  push_const "1"
  add
  pos 3
  assign $i2
  push_var $info
  push_var $i1
  push_const "1"
  add
  push_var $i2
  push_var $i1
  sub
  push_const "1"
  sub
  substr 3
  push_const "0"
  str_eq
  jump_if_true @next
  ; A modified buffer: in its window, with the question.
  push_const "+w +bi "
  push_var $info
  push_const "1"
  push_var $i1
  push_const "1"
  sub
  substr 3
  concat
  edit
  refresh 0
  call_link 0, save_question
  push_const "Leaving"
  push_const "35"
  message_box 3
  push_var $rc
  push_const "7"
  num_eq
  jump_if_true @next
  push_var $rc
  push_const "6"
  num_eq
  jump_if_false @refuse
  save 0
  push_var $rc
  push_const "0"
  num_eq
  jump_if_false @refuse
  jump @next
refuse:
  push_const "-1"
  return_rc
done:
  push_const "0"
  return_rc
end

; The text from the cursor to the end of its line (no end-of-line bytes).
; Cut from the line itself, not read on from the cursor: a piece of a line
; over the limit ends without an end of line, and text read on from it would
; run into the next piece.
private rest_of_line()
  var line
  get_line $line
  push_var $line
  push_var $line
  property_get_current "column"
  push_const "P"
  text_col 3
  substr 2
  push_const "T"
  push_const "\x0d"
  strip 3
  return_value
end

; The cursor line's number.
private line_number()
  push_const "L"
  point 1
  return_value
end

; The cursor line's number in the file: an over-long line held as several
; pieces counts once.
private file_line()
  push_const "F"
  point 1
  return_value
end

; "1" when the cursor stands on the Top of File line, which holds no text:
; the message line says so, as a key that would change text there does
; nothing.
private at_top_of_file()
  call_link 0, line_number
  push_const "1"
  num_lt
  jump_if_false @atf_no
  push_const "-2025"
  get_message 1
  message
  push_const "1"
  return_value
atf_no:
  push_const "0"
  return_value
end

; Enter: the line splits at the cursor; the new line starts with the
; indentation (blanks and tabs) of the line it came from, the cursor after
; it, and the text carried over loses its own leading blanks.
command enter-key()
  var line
  var rest
  var head
  var indent
  var first
  var i
  get_line $line
  call_link 0, rest_of_line
  assign $rest
  push_var $line
  push_const "1"
  push_var $line
  length
  push_var $rest
  length
  sub
  substr 3
  assign $head
  push_var $head
  assign $first
  push_var $head
  assign $indent
  push_var $head
  push_const " \t"
  verify 2
  assign $i
  push_var $i
  push_const "0"
  num_eq
  jump_if_true @ek_split
  push_var $head
  push_const "1"
  push_var $i
  push_const "1"
  sub
  substr 3
  assign $indent
  push_var $rest
  push_const " \t"
  verify 2
  assign $i
  push_const ""
  assign $head
  push_var $i
  push_const "0"
  num_eq
  jump_if_true @ek_cut
  push_var $rest
  push_var $i
  substr 2
  assign $head
ek_cut:
  push_var $head
  assign $rest
ek_split:
  push_var $first
  replace_line
  push_var $indent
  push_var $rest
  concat
  insert_line
  begin_line
  push_var $indent
  length
  assign $i
ek_step:
  push_var $i
  push_const "0"
  num_gt
  jump_if_false @ek_done
  cursor_right
  push_var $i
  push_const "1"
  sub
  assign $i
  jump @ek_step
ek_done:
  return
end

; Joins the line after the cursor line to it; the cursor stays where it was.
private join_next()
  var line
  var next
  var here
  var file
  get_line $line
  call_link 0, line_number
  assign $here
  call_link 0, file_line
  assign $file
  cursor_down 0
  call_link 0, line_number
  push_var $here
  num_eq
  jump_if_true @last
  ; The next piece of a line over the limit: the file line has no end here,
  ; so the byte after the cursor is the piece's first.
  call_link 0, file_line
  push_var $file
  num_eq
  jump_if_false @whole
  begin_line
  delete_char
  cursor_up 0
  end_line
  return
whole:
  get_line $next
  delete_line
  push_var $here
  call_link 0, line_number
  num_lt
  jump_if_false @back
  cursor_up 0
back:
  push_var $line
  push_var $next
  concat
  replace_line
last:
  return
end

; Delete: the character at the cursor, or at the end of a line the next
; line joins it. Delete, Backspace, Left, Right, Home and End carry flag
; 0x800 so that a form's text box runs them too: there the plain built-in
; edits the box, and nothing about lines applies.
command delete-key "Deletes a character,2048" ()
  var line
  is_text_control
  jump_if_true @del_box
  call_link 0, at_top_of_file
  jump_if_true @del_none
  get_line $line
  call_link 0, rest_of_line
  length
  push_const "0"
  num_eq
  jump_if_true @del_join
  delete_char
  return
del_join:
  call_link 0, join_next
  return
del_box:
  delete_char
del_none:
  return
end

; Backspace: the character before the cursor, or at the start of a line
; the line joins the one above, the cursor where they meet.
command backspace-key "Deletes back a character,2048" ()
  var line
  var above
  is_text_control
  jump_if_true @bs_char
  call_link 0, at_top_of_file
  jump_if_true @bs_done
  get_line $line
  call_link 0, rest_of_line
  length
  push_var $line
  length
  num_lt
  jump_if_true @bs_char
  push_var $line
  push_const ""
  str_eq
  jump_if_false @bs_join
  call_link 0, rest_of_line
  push_const ""
  str_ne
  jump_if_true @bs_char
bs_join:
  call_link 0, line_number
  push_const "1"
  num_le
  jump_if_true @bs_done
  call_link 0, file_line
  assign $above
  cursor_up 0
  end_line
  ; At the start of a piece of a line over the limit the byte before the
  ; cursor is the last of the piece above. The cursor stops on the last
  ; byte of a full piece, not after it.
  call_link 0, file_line
  push_var $above
  num_eq
  jump_if_false @bs_lines
  call_link 0, rest_of_line
  push_const ""
  str_eq
  jump_if_true @bs_char
  delete_char
  return
bs_lines:
  call_link 0, join_next
bs_done:
  return
bs_char:
  backspace
  return
end

command tab-key()
  push_const "\t"
  keyin
  return
end

; A line move that lands past the end of a shorter line puts the cursor at
; its end, so that typing there pads no blanks.
private to_line_end()
  call_link 0, rest_of_line
  length
  push_const "0"
  num_eq
  jump_if_false @tle_done
  end_line
tle_done:
  return
end

command cursor-up "Moves up a line,16" ()
  deselect 0
  cursor_up 0
  call_link 0, to_line_end
  return
end

command cursor-down "Moves down a line,16" ()
  deselect 0
  cursor_down 0
  call_link 0, to_line_end
  return
end

; Ctrl+Z takes back a change of the text: steps that only moved the cursor
; (or the selection) since are taken back with it, not one by one, and
; Ctrl+Y then brings back the same at one press.
command undo-step()
  push_const "G"
  undo 1
  return
end

command redo-step()
  push_const "R"
  undo 1
  return
end

; A save that fails says which file on the message line; rc stays the
; save's.
command save-file "Saves the buffer,16" ()
  var failed
  save 0
  push_var $rc
  assign $failed
  push_var $failed
  push_const "0"
  num_lt
  jump_if_false @sf_done
  property_get_current "buffer-name"
  push_const ": "
  concat
  push_var $failed
  get_message 1
  concat
  message
  push_var $failed
  return_rc
sf_done:
  return
end

; Save, then leave (leaving asks about a buffer that is still modified).
; An unchanged buffer's file is left alone: no write, no backup.
command file-and-exit "Saves and leaves,19" ()
  property_get_current "modified"
  push_const "0"
  num_eq
  jump_if_true @fx_leave
  call_link 0, save-file
fx_leave:
  exit 0
  return
end

command quit "Leaves the editor,19" ()
  exit 0
  return
end

; Deletes the selected text. The cursor goes to a column selection's
; top-left corner first, where the text after it closes up.
private delete_selected()
  select_type 0
  push_const "BLOCK"
  str_eq
  jump_if_false @ds_delete
  begin_select 0
ds_delete:
  delete_selection 0
  return
end

; A key pressed while this buffer holds the selection: a typed character,
; Delete, Backspace or Enter replaces or deletes the selected text; every other
; key does what it does without a selection (a move without Shift ends the
; selection itself). Mouse keys pass on where the pointer is (their two
; arguments). A key held down comes here for each of its repeats: once the
; first has taken the selection, the rest do what the key does. Away from
; the selection's edges those four keys end it and do their ordinary work.
command typed-over-selection()
  var key
  var name
  var mode
  var selected
  var away
  select_type 0
  push_const ""
  str_ne
  assign $selected
  push_const "0"
  assign $away
  push_var $selected
  jump_if_false @tos_edge
  call_link 0, cursor_at_selection
  assign $selected
  push_var $selected
  push_const "0"
  str_eq
  assign $away
tos_edge:
  last_event 0
  assign $key
  push_var $key
  event2name 1
  assign $name
  push_var $key
  length
  push_const "1"
  num_eq
  jump_if_false @tos_named
  push_var $key
  char_code
  push_const "32"
  num_ge
  jump_if_false @tos_named
  push_var $key
  char_code
  push_const "127"
  num_ne
  jump_if_true @tos_type
tos_named:
  push_var $away
  jump_if_false @tos_at_edge
  push_var $name
  call_link 1, replacing_key
  jump_if_false @tos_other
  deselect 0
  jump @tos_other
tos_at_edge:
  push_var $selected
  jump_if_false @tos_other
  push_var $name
  push_const "DEL"
  str_eq
  jump_if_true @tos_delete
  push_var $name
  push_const "BACKSPACE"
  str_eq
  jump_if_true @tos_delete
  push_var $name
  push_const "ENTER"
  str_eq
  jump_if_false @tos_other
  call_link 0, delete_selected
tos_other:
  push_const "BUTTON"
  push_var $name
  pos 2
  push_const "MOUSE"
  push_var $name
  pos 2
  add
  push_const "0"
  num_gt
  jump_if_true @tos_mouse
  push_event_table table:"default-keys"
  push_var $key
  push_const "E"
  call_event 3
  return
tos_mouse:
  push_const "1"
  arg 1
  push_const "2"
  arg 1
  push_event_table table:"default-keys"
  push_var $key
  push_const "E"
  call_event 5
  return
tos_type:
  push_var $selected
  jump_if_true @tos_replace
  push_var $away
  jump_if_false @tos_insert
  deselect 0
tos_insert:
  push_var $key
  keyin
  return
tos_replace:
  ; The character takes the selected text's place even in overwrite mode:
  ; it must not also overwrite the character after the selection.
  call_link 0, delete_selected
  insert_state 0
  assign $mode
  push_const "1"
  insert_state 1
  pop
  push_var $key
  keyin
  push_var $mode
  insert_state 1
  pop
  return
tos_delete:
  call_link 0, delete_selected
  return
end

; "1" for the named keys that delete or replace a selection.
private replacing_key(name)
  push_var $name
  push_const "DEL"
  str_eq
  push_var $name
  push_const "BACKSPACE"
  str_eq
  add
  push_var $name
  push_const "ENTER"
  str_eq
  add
  return_value
end

; "1" when the cursor stands at an edge of the selection in this buffer, as
; selecting by keys or by the mouse leaves it: on a LINE selection's first
; or last line, at a character selection's begin or end, at a corner of a
; column. Elsewhere (after a jump or a macro moved it) the user may not see
; the selection, so nothing replaces it there.
private cursor_at_selection()
  var b
  var e
  var h
  var kind
  var col
  select_type 0
  assign $kind
  push_var $kind
  push_const ""
  str_eq
  jump_if_true @cas_no
  get_selinfo 0, [ $b $e $h ]
  push_var $h
  property_get_current "buffer"
  num_eq
  jump_if_false @cas_no
  property_get_current "column"
  assign $col
  begin_select_compare 0
  push_const "0"
  num_eq
  jump_if_false @cas_end
  push_var $kind
  push_const "LINE"
  str_eq
  jump_if_true @cas_yes
  push_var $col
  push_var $b
  num_eq
  jump_if_true @cas_yes
  push_var $kind
  push_const "BLOCK"
  str_eq
  jump_if_false @cas_end
  push_var $col
  push_var $e
  num_eq
  jump_if_true @cas_yes
cas_end:
  end_select_compare 0
  push_const "0"
  num_eq
  jump_if_false @cas_no
  push_var $kind
  push_const "LINE"
  str_eq
  jump_if_true @cas_yes
  push_var $col
  push_var $e
  num_eq
  jump_if_true @cas_yes
  push_var $kind
  push_const "BLOCK"
  str_eq
  jump_if_false @cas_no
  push_var $col
  push_var $b
  num_eq
  jump_if_true @cas_yes
cas_no:
  push_const "0"
  return_value
cas_yes:
  push_const "1"
  return_value
end

; Before a command cuts, pastes over or deletes the selection: a selection
; the cursor does not stand at ends, and the command acts at the cursor.
private selection_at_cursor()
  call_link 0, own_selection
  select_type 0
  push_const ""
  str_eq
  jump_if_true @sac_done
  call_link 0, cursor_at_selection
  jump_if_true @sac_done
  deselect 0
sac_done:
  return
end

; A jump (go to a line or a column, a search that found, a definition)
; ends the selection as a move without Shift does; rc stays the jump's.
private jumped()
  var kept
  push_var $rc
  assign $kept
  push_var $kept
  push_const "0"
  num_eq
  jump_if_false @jd_done
  deselect 0
jd_done:
  push_var $kept
  return_rc
end

; Bound by name, so a recorded keyboard macro replays them as commands.
table "default-keys"
  LEFT cursor_left_cmd
  RIGHT cursor_right_cmd
  UP cursor-up
  DOWN cursor-down
  HOME begin_line_cmd
  END end_line_cmd
  PGUP page_up_cmd
  PGDN page_down_cmd
  C-HOME top_cmd
  C-END bottom_cmd
  ENTER enter-key
  DEL delete-key
  BACKSPACE backspace-key
  TAB tab-key
  C-Z undo-step
  C-Y redo-step
  C-S save-file
  F2 save-file
  F3 file-and-exit
  C-Q quit
  ; the frame's system menu names Alt+F4 for its Close
  A-F4 quit
  S-LEFT select-left
  S-RIGHT select-right
  S-UP select-up
  S-DOWN select-down
  S-HOME select-home
  S-END select-end
  C-C copy-selection
  C-X cut-selection
  C-V paste-clipboard
  C-F prompt-find
  F5 search-again
  F6 next-window-cmd
  F1 help-key
  ; Prompts on the command line, and the mouse in editor windows.
  C-G prompt-go-to-line
  C-L prompt-go-to-line
  S-F2 prompt-save-as
  C-O prompt-open-file
  LBUTTON-DOWN mouse-place
  LBUTTON-DOUBLE-CLICK mouse-select-word
  LBUTTON-TRIPLE-CLICK mouse-select-line
  MOUSE-MOVE mouse-drag
  LBUTTON-UP mouse-release
  ; the menu bar's commands
  C-N new-file
  C-W close-window
  C-F4 close-window
  ON-CLOSE close-window
  C-A select-all
  ; what programmers expect
  C-LEFT word-left
  C-RIGHT word-right
  C-S-LEFT select-word-left
  C-S-RIGHT select-word-right
  C-BACKSPACE delete-word-left
  C-DEL delete-word-right
  INS insert_toggle
  C-S-HOME select-top
  C-S-END select-bottom
  S-PGUP select-page-up
  S-PGDN select-page-down
  S-TAB unindent-line
  ESC end-selection
  C-S-F prompt-find-back
  C-S-R prompt-find-regex
  C-S-H prompt-replace-regex
  C-S-I toggle-search-case
  ON-SELECT typed-over-selection
  ; the services: spelling, printing, tags, a process buffer's interrupt
  S-F7 check-spelling
  C-P print-buffer
  C-S-P print-selection
  F12 find-tag
  S-F12 tag-back
  C-F12 list-tags
  C-S-C process-interrupt
  ; a column (block) selection: Alt+Shift+arrows (Alt+arrows alike) and Alt+drag
  A-LEFT select-column-left
  A-RIGHT select-column-right
  A-UP select-column-up
  A-DOWN select-column-down
  A-LBUTTON-DOWN mouse-place-column
  ; the middle button pastes the primary selection where it is pressed
  MBUTTON-DOWN mouse-paste-primary
  MBUTTON-DOUBLE-CLICK mouse-paste-primary
  MBUTTON-TRIPLE-CLICK mouse-paste-primary
  MBUTTON-UP mouse-middle-release
  ; the children of the frame: editor windows and MDI forms
  C-F6 next-window
  ; Shift and a click extend the selection; F7 records keys, F8 plays them
  S-LBUTTON-DOWN mouse-extend
  S-LBUTTON-DOUBLE-CLICK mouse-extend
  S-LBUTTON-TRIPLE-CLICK mouse-extend
  F7 record-keys
  F8 play-keys
end

; The editor has one selection at a time. A selection left in a buffer
; other than the current one ends when a command here needs a selection:
; commands act on the selection of the window the user sees.
private own_selection()
  var b
  var e
  var h
  select_type 0
  push_const ""
  str_eq
  jump_if_true @os_done
  get_selinfo 0, [ $b $e $h ]
  push_var $h
  property_get_current "buffer"
  num_eq
  jump_if_true @os_done
  deselect 0
os_done:
  return
end

; Shift and a cursor key: a character selection from where the cursor was
; to where it goes. The first call places the anchor; later ones extend.
private select_here()
  call_link 0, own_selection
  select_char 0
  return
end

command select-left "Selects,16" ()
  call_link 0, select_here
  cursor_left
  call_link 0, select_here
  return
end

command select-right "Selects,16" ()
  call_link 0, select_here
  cursor_right
  call_link 0, select_here
  return
end

command select-up "Selects,16" ()
  call_link 0, select_here
  cursor_up 0
  call_link 0, to_line_end
  call_link 0, select_here
  return
end

command select-down "Selects,16" ()
  call_link 0, select_here
  cursor_down 0
  call_link 0, to_line_end
  call_link 0, select_here
  return
end

command select-home "Selects,16" ()
  call_link 0, select_here
  begin_line
  call_link 0, select_here
  return
end

command select-end "Selects,16" ()
  call_link 0, select_here
  end_line
  call_link 0, select_here
  return
end

; Alt and a cursor key (with or without Shift): a column selection, the
; rectangle between where the cursor was and where it goes. Up and down
; keep the column, past a shorter line's end, so the rectangle keeps its
; width. A selection of another kind ends first.
private column_here()
  call_link 0, own_selection
  select_type 0
  push_const "BLOCK"
  str_eq
  jump_if_true @ch_block
  deselect 0
ch_block:
  select_block 0
  return
end

private column_extend()
  select_block 0
  return
end

command select-column-left "Selects a column,16" ()
  call_link 0, column_here
  cursor_left
  call_link 0, column_extend
  return
end

command select-column-right "Selects a column,16" ()
  call_link 0, column_here
  cursor_right
  call_link 0, column_extend
  return
end

command select-column-up "Selects a column,16" ()
  call_link 0, column_here
  cursor_up 0
  call_link 0, column_extend
  return
end

command select-column-down "Selects a column,16" ()
  call_link 0, column_here
  cursor_down 0
  call_link 0, column_extend
  return
end

; ---- Words ----
; A word is a run of letters, digits and underscores, or a run of other
; characters that are not blanks; blanks and tabs lie between words.

static word_characters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"

; "w" for a word character, "b" for a blank, tab or nothing, else "p".
private char_class(c)
  push_var $c
  length
  push_const "0"
  num_eq
  jump_if_true @cc_blank
  push_var $c
  push_const " \t"
  pos 2
  push_const "0"
  num_gt
  jump_if_true @cc_blank
  push_var $c
  push_var $word_characters
  pos 2
  push_const "0"
  num_gt
  jump_if_true @cc_word
  push_const "p"
  return_value
cc_word:
  push_const "w"
  return_value
cc_blank:
  push_const "b"
  return_value
end

; The cursor to the start of the next word; at the end of a line, to the
; start of the next line.
private to_next_word()
  var rest
  var n
  var i
  var k
  var here
  call_link 0, rest_of_line
  assign $rest
  push_var $rest
  length
  assign $n
  push_var $n
  push_const "0"
  num_eq
  jump_if_false @wr_scan
  call_link 0, line_number
  assign $here
  cursor_down 0
  call_link 0, line_number
  push_var $here
  num_eq
  jump_if_true @wr_last
  begin_line
  return
wr_last:
  end_line
  return
wr_scan:
  push_const "1"
  assign $i
  push_var $rest
  push_const "1"
  push_const "1"
  substr 3
  call_link 1, char_class
  assign $k
  push_var $k
  push_const "b"
  str_eq
  jump_if_true @wr_blanks
wr_word:
  push_var $i
  push_var $n
  num_gt
  jump_if_true @wr_move
  push_var $rest
  push_var $i
  push_const "1"
  substr 3
  call_link 1, char_class
  push_var $k
  str_ne
  jump_if_true @wr_blanks
  push_var $i
  push_const "1"
  add
  assign $i
  jump @wr_word
wr_blanks:
  push_var $i
  push_var $n
  num_gt
  jump_if_true @wr_move
  push_var $rest
  push_var $i
  push_const "1"
  substr 3
  call_link 1, char_class
  push_const "b"
  str_ne
  jump_if_true @wr_move
  push_var $i
  push_const "1"
  add
  assign $i
  jump @wr_blanks
wr_move:
  push_var $i
  push_const "1"
  num_gt
  jump_if_false @wr_done
  cursor_right
  push_var $i
  push_const "1"
  sub
  assign $i
  jump @wr_move
wr_done:
  return
end

; The cursor to the start of the word before it; at the start of a line,
; to the end of the line above.
private to_prev_word()
  var line
  var i
  var n
  var k
  call_link 0, rest_of_line
  length
  assign $n
  get_line $line
  push_var $line
  length
  push_var $n
  sub
  assign $n
  push_var $n
  push_const "0"
  num_gt
  jump_if_true @wl_scan
  call_link 0, line_number
  push_const "1"
  num_le
  jump_if_true @wl_done
  cursor_up 0
  end_line
  return
wl_scan:
  push_var $n
  assign $i
wl_blanks:
  push_var $i
  push_const "1"
  num_lt
  jump_if_true @wl_move
  push_var $line
  push_var $i
  push_const "1"
  substr 3
  call_link 1, char_class
  assign $k
  push_var $k
  push_const "b"
  str_ne
  jump_if_true @wl_word
  push_var $i
  push_const "1"
  sub
  assign $i
  jump @wl_blanks
wl_word:
  push_var $i
  push_const "1"
  num_lt
  jump_if_true @wl_move
  push_var $line
  push_var $i
  push_const "1"
  substr 3
  call_link 1, char_class
  push_var $k
  str_ne
  jump_if_true @wl_move
  push_var $i
  push_const "1"
  sub
  assign $i
  jump @wl_word
wl_move:
  push_var $n
  push_var $i
  num_gt
  jump_if_false @wl_done
  cursor_left
  push_var $n
  push_const "1"
  sub
  assign $n
  jump @wl_move
wl_done:
  return
end

command word-right "Moves,16" ()
  deselect 0
  call_link 0, to_next_word
  return
end

command word-left "Moves,16" ()
  deselect 0
  call_link 0, to_prev_word
  return
end

; Deletes from the cursor to where a word move takes it (a selection is
; deleted instead).
private delete_by_word(right)
  call_link 0, selection_at_cursor
  select_type 0
  push_const ""
  str_eq
  jump_if_false @dw_delete
  select_char 0
  push_var $right
  push_const "1"
  str_eq
  jump_if_false @dw_left
  call_link 0, to_next_word
  jump @dw_moved
dw_left:
  call_link 0, to_prev_word
dw_moved:
  select_char 0
dw_delete:
  delete_selection 0
  return
end

command delete-word-right()
  push_const "1"
  call_link 1, delete_by_word
  return
end

command delete-word-left()
  push_const "0"
  call_link 1, delete_by_word
  return
end

; Shift+Tab: the cursor line loses one level of indentation, a tab or the
; blanks up to the first tab stop.
; Shift+Tab takes one tab or up to eight blanks off the line's start; the
; cursor stays on its character, or inside what is left of the indentation,
; so that typing after it pads nothing.
command unindent-line()
  var line
  var i
  var col
  var before
  var after
  get_line $line
  property_get_current "column"
  assign $col
  push_var $line
  call_link 1, indent_width
  assign $before
  push_var $line
  push_const "1"
  push_const "1"
  substr 3
  push_const "\t"
  str_eq
  jump_if_true @ui_one
  push_var $line
  push_const " "
  verify 2
  assign $i
  push_var $i
  push_const "0"
  num_eq
  jump_if_false @ui_blanks
  push_var $line
  length
  push_const "1"
  add
  assign $i
ui_blanks:
  push_var $i
  push_const "9"
  num_gt
  jump_if_false @ui_cut
  push_const "9"
  assign $i
ui_cut:
  push_var $i
  push_const "1"
  num_le
  jump_if_true @ui_done
  push_var $line
  push_var $i
  substr 2
  replace_line
  jump @ui_done
ui_one:
  push_var $line
  push_const "2"
  substr 2
  replace_line
ui_done:
  get_line $line
  push_var $line
  call_link 1, indent_width
  assign $after
  push_var $col
  push_const "1"
  sub
  push_var $before
  num_ge
  jump_if_false @ui_inside
  push_var $col
  push_var $before
  sub
  push_var $after
  add
  property_set_current "column"
  return
ui_inside:
  push_var $col
  push_var $after
  push_const "1"
  add
  num_gt
  jump_if_false @ui_kept
  push_var $after
  push_const "1"
  add
  property_set_current "column"
ui_kept:
  return
end

; The display width of the blanks and tabs a line starts with.
private indent_width(line)
  var i
  push_var $line
  push_const " \t"
  verify 2
  assign $i
  push_var $i
  push_const "0"
  num_eq
  jump_if_false @iw_text
  push_var $line
  length
  push_const "1"
  add
  assign $i
iw_text:
  push_var $line
  push_const "1"
  push_var $i
  push_const "1"
  sub
  substr 3
  push_const "0"
  push_const "L"
  text_col 3
  return_value
end

; Esc ends the selection.
command end-selection "Ends the selection,16" ()
  deselect 0
  return
end

command select-top "Selects,16" ()
  call_link 0, select_here
  top_of_buffer
  call_link 0, select_here
  return
end

command select-bottom "Selects,16" ()
  call_link 0, select_here
  bottom_of_buffer
  call_link 0, select_here
  return
end

command select-page-up "Selects,16" ()
  call_link 0, select_here
  page_up
  call_link 0, to_line_end
  call_link 0, select_here
  return
end

command select-page-down "Selects,16" ()
  call_link 0, select_here
  page_down
  call_link 0, to_line_end
  call_link 0, select_here
  return
end

command select-word-left "Selects,16" ()
  call_link 0, select_here
  call_link 0, to_prev_word
  call_link 0, select_here
  return
end

command select-word-right "Selects,16" ()
  call_link 0, select_here
  call_link 0, to_next_word
  call_link 0, select_here
  return
end

command copy-selection "Copies the selection,16" ()
  call_link 0, own_selection
  copy_to_clipboard 0
  return
end

; Paste: the clipboard's text at the cursor (copies of other programs too),
; in place of the selection. An empty clipboard changes nothing (the
; selection stays) and says so; one that cannot be read (its owner does not
; answer) is said on the message line; nothing is pasted and the selection
; stays.
command paste-clipboard()
  call_link 0, at_top_of_file
  jump_if_true @paste_none
  clipboard_empty
  jump_if_false @not_empty
  push_const "The clipboard is empty"
  message
  return
not_empty:
  call_link 0, selection_at_cursor
  push_const "1"
  clipboard_has_format
  jump_if_false @unselected
  select_type 0
  push_const ""
  str_eq
  jump_if_true @unselected
  call_link 0, delete_selected
unselected:
  paste 0
  push_var $rc
  push_const "0"
  num_lt
  jump_if_false @pasted
  push_var $rc
  get_message 1
  message
pasted:
paste_none:
  return
end

; Cut: to the clipboard, then out of the buffer; nothing is deleted when
; the copy failed.
command cut-selection()
  call_link 0, selection_at_cursor
  copy_to_clipboard 0
  call_link 0, delete_selected
  return
end

; Whether searches ignore case: "1" after Search > Ignore Case, else
; searches match case exactly.
global search_any_case

; The case letter of the search options.
private case_option()
  push_var $search_any_case
  push_const "1"
  str_eq
  jump_if_true @co_any
  push_const "E"
  return_value
co_any:
  push_const "I"
  return_value
end

; Searches for the pattern from the cursor with the options given (and the
; case option); an empty pattern searches again that way.
private search_with(pattern, options)
  push_var $pattern
  push_const ""
  str_eq
  jump_if_true @sw_again
  push_var $pattern
  call_link 0, case_option
  push_var $options
  concat
  search 2, [ ]
  call_link 0, jumped
  return
sw_again:
  call_link 0, case_option
  push_var $options
  concat
  repeat_search 1
  call_link 0, jumped
  return
end

; Search for the argument from the cursor; an empty argument searches
; again for the last pattern.
command search-for "Searches,16" (pattern)
  push_var $pattern
  push_const "+"
  call_link 2, search_with
  return
end

; The same towards the start of the file.
command search-back "Searches backward,16" (pattern)
  push_var $pattern
  push_const "-"
  call_link 2, search_with
  return
end

; The argument is a regular expression (as grep writes them).
command search-regex "Searches for a regular expression,16" (pattern)
  push_var $pattern
  push_const "+U"
  call_link 2, search_with
  return
end

; Search > Ignore Case: later searches ignore case, or match it again.
command toggle-search-case "Match case or not,16" ()
  push_var $search_any_case
  push_const "1"
  str_eq
  jump_if_true @tc_exact
  push_const "1"
  assign $search_any_case
  push_const "Searches ignore case"
  message
  return
tc_exact:
  push_const "0"
  assign $search_any_case
  push_const "Searches match case"
  message
  return
end

command search-again "Searches again,16" ()
  repeat_search 0
  call_link 0, jumped
  return
end

; The cursor to the start of the line numbered by the argument (1 is the
; first), counted as the file counts them; past the end it stops on the
; last line. The move down stops there by itself: the lines after the
; target are never counted. A window that must move to show the line
; centres it, as a search does, so that the lines around it show too.
command go-to-line "Line number,16" (number)
  var target
  var missing
  var before
  var style
  deselect 0
  push_var $number
  assign $target
  scroll_style 0
  assign $style
  push_const "C "
  push_var $style
  push_const "3"
  substr 2
  concat
  scroll_style 1
  pop
  ; No file has more lines than a move can count.
  push_var $target
  push_const "2147483647"
  num_gt
  jump_if_false @from_top
  push_const "2147483647"
  assign $target
from_top:
  top_of_buffer
  push_var $target
  push_const "1"
  num_le
  jump_if_true @home
  push_var $target
  push_const "1"
  sub
  cursor_down 1
  ; An over-long line held as several pieces counts once: down by the
  ; lines still missing until the file's count is reached.
more:
  push_var $target
  call_link 0, file_line
  sub
  assign $missing
  push_var $missing
  push_const "0"
  num_gt
  jump_if_false @home
  call_link 0, line_number
  assign $before
  push_var $missing
  cursor_down 1
  call_link 0, line_number
  push_var $before
  num_eq
  jump_if_false @more
home:
  ; Stopping on the last line is what was asked for past the end: no error.
  begin_line
  push_var $style
  scroll_style 1
  pop
  push_const "0"
  return_rc
end

; The name made absolute as it is: quotes and backslashes are part of a
; file's name here (the absolute built-in would take them off or turn them).
private absolute_literal(name)
  push_const "\""
  push_var $name
  pos 2
  push_const "\\"
  push_var $name
  pos 2
  add
  push_const "0"
  num_eq
  jump_if_false @al_literal
  push_var $name
  absolute
  return_value
al_literal:
  push_var $name
  push_const "1"
  push_const "1"
  substr 3
  push_const "/"
  str_eq
  jump_if_true @al_done
  getcwd 0
  push_const "/"
  concat
  push_var $name
  concat
  assign $name
al_done:
  push_var $name
  return_value
end

; Save the current buffer under the file name given, blanks and all (a
; name in double quotes is what stands between them); the buffer then goes
; by that name (made absolute, as every file's), so later saves go there
; and the old file stays, and it is unmodified. Another file of that name
; is replaced only when the user says so. A save that failed or was
; declined renames nothing; a failure is the command's result, and the
; message line names the file and the error ("NAME: Path not found").
command save-as "File name,16" (name)
  var own
  var i
  var code
  push_var $name
  push_const "1"
  push_const "1"
  substr 3
  push_const "\""
  str_eq
  jump_if_false @sas_named
  push_var $name
  call_link 1, closing_quote
  assign $i
  push_var $i
  push_const "0"
  num_eq
  jump_if_true @sas_unclosed
  push_var $name
  push_const "2"
  push_var $i
  push_const "2"
  sub
  substr 3
  assign $name
  jump @sas_named
sas_unclosed:
  push_var $name
  push_const "2"
  substr 2
  assign $name
sas_named:
  ; a name relative to the working directory, as every buffer is named
  property_get_current "buffer-name"
  assign $own
  push_var $name
  push_const ""
  str_eq
  jump_if_true @sas_write
  ; the save takes the name in quotes, which a quote before a blank would end
  push_const "\" "
  push_var $name
  pos 2
  push_const "0"
  num_eq
  jump_if_true @sas_quotable
  push_const "-3555"
  assign $code
  jump @sas_failed
sas_quotable:
  push_var $name
  call_link 1, absolute_literal
  assign $name
  push_var $name
  push_var $own
  str_eq
  jump_if_true @sas_write
  ; "name/." exists only when the name is a directory
  push_var $name
  push_const "/."
  concat
  push_const "B"
  file_date 2
  pop
  push_var $rc
  push_const "0"
  num_eq
  jump_if_false @sas_dir
  push_const "-2145"
  assign $code
  jump @sas_failed
sas_dir:
  push_var $name
  path_length
  assign $i
  push_var $name
  push_const "1"
  push_var $i
  substr 3
  push_const "B"
  file_date 2
  pop
  push_var $rc
  push_const "0"
  num_eq
  jump_if_true @sas_exists
  push_const "-3"
  assign $code
  jump @sas_failed
sas_exists:
  push_var $name
  push_const "B"
  file_date 2
  pop
  push_var $rc
  push_const "0"
  num_eq
  jump_if_false @sas_write
  push_var $name
  push_const " already exists. Replace it?"
  concat
  push_const "Save As"
  push_const "36"
  message_box 3
  push_var $rc
  push_const "6"
  num_eq
  jump_if_true @sas_write
  push_const "Not saved"
  message
  push_const "0"
  return_rc
sas_write:
  ; quoted, so that the save takes the blanks as part of the name
  push_const "\""
  push_var $name
  concat
  push_const "\""
  concat
  save 1
  push_var $rc
  push_const "0"
  num_lt
  jump_if_true @sas_refused
  push_var $name
  push_const ""
  str_eq
  jump_if_true @sas_saved
  push_var $name
  property_set_current "buffer-name"
sas_saved:
  ; the buffer is what its file now holds
  push_const "0"
  property_set_current "modified"
  return
sas_refused:
  push_var $rc
  assign $code
sas_failed:
  push_var $name
  push_const ""
  str_eq
  jump_if_false @sas_say
  push_var $own
  assign $name
sas_say:
  push_var $name
  push_const ": "
  concat
  push_var $code
  get_message 1
  concat
  message
  push_var $code
  return_rc
end

; Edit the files named, with undo on as for every other buffer.
command open-file "File names,19" (names)
  push_const "+U"
  push_var $names
  call_link 2, open_names
  call_link 0, unwrap_sources
  return
end

; The Open prompt's answer is one name, blanks and all, opened in a window
; of its own.
command open-one-file "File name,19" (name)
  push_const "+i +U"
  push_var $name
  call_link 2, open_one_name
  call_link 0, unwrap_sources
  return
end

; Edits one name, whatever it holds, as open_names does: in quotes, unless
; a quote before a blank in it would end it early (the message line then
; says it cannot be opened).
private open_one_name(options, name)
  push_const "\" "
  push_var $name
  pos 2
  push_const "0"
  num_eq
  jump_if_false @oo_refused
  push_var $options
  push_const "\""
  push_var $name
  concat
  push_const "\""
  concat
  call_link 2, open_names
  return
oo_refused:
  push_var $name
  push_const ": a name with a double quote before a blank cannot be opened"
  concat
  message
  return
end

; Where the quoted name at the start of text ends: the first quote after
; the opening one that a blank or the end of text follows (a quote inside
; the name is part of it, as the edit command has it); 0 when none does.
private closing_quote(text)
  var i
  push_const "\" "
  push_var $text
  push_const "2"
  pos 3
  assign $i
  push_var $i
  push_const "0"
  num_ne
  jump_if_true @cq_done
  push_var $text
  length
  push_const "2"
  num_lt
  jump_if_true @cq_done
  push_var $text
  push_var $text
  length
  push_const "1"
  substr 3
  push_const "\""
  str_eq
  jump_if_false @cq_done
  push_var $text
  length
  assign $i
cq_done:
  push_var $i
  return_value
end

; Edits the names (blanks between them, a name in double quotes may hold
; blanks and quotes) with the edit options given. A directory is not opened: the
; message line says it is one. A name in a directory that does not exist
; opens as a new buffer, and the message line says the directory is
; missing, since saving there would fail. A line with edit options of its
; own goes to the edit command as it is.
private open_names(options, names)
  var rest
  var name
  var line
  var say
  var i
  var n
  push_var $options
  assign $line
  push_var $names
  assign $rest
  push_const ""
  assign $say
  push_const "0"
  assign $n
on_next:
  ; (substr pads: the empty rest is looked at first)
  push_var $rest
  push_const ""
  str_eq
  jump_if_true @on_edit
  push_var $rest
  push_const "1"
  push_const "1"
  substr 3
  push_const " "
  str_eq
  jump_if_false @on_word
  push_var $rest
  push_const "2"
  substr 2
  assign $rest
  jump @on_next
on_word:
  push_var $rest
  push_const "1"
  push_const "1"
  substr 3
  push_const "\""
  str_eq
  jump_if_false @on_plain
  push_var $rest
  call_link 1, closing_quote
  assign $i
  push_var $i
  push_const "0"
  num_eq
  jump_if_false @on_closed
  push_var $rest
  push_const "2"
  substr 2
  assign $name
  push_const ""
  assign $rest
  jump @on_name
on_closed:
  push_var $rest
  push_const "2"
  push_var $i
  push_const "2"
  sub
  substr 3
  assign $name
  push_var $rest
  push_var $i
  push_const "1"
  add
  substr 2
  assign $rest
  jump @on_name
on_plain:
  push_var $rest
  push_const "1"
  push_const "1"
  substr 3
  push_const "+"
  str_eq
  jump_if_true @on_raw
  push_var $rest
  push_const "1"
  push_const "1"
  substr 3
  push_const "-"
  str_eq
  jump_if_true @on_raw
  push_const " "
  push_var $rest
  pos 2
  assign $i
  push_var $i
  push_const "0"
  num_eq
  jump_if_false @on_cut
  push_var $rest
  assign $name
  push_const ""
  assign $rest
  jump @on_name
on_cut:
  push_var $rest
  push_const "1"
  push_var $i
  push_const "1"
  sub
  substr 3
  assign $name
  push_var $rest
  push_var $i
  substr 2
  assign $rest
on_name:
  push_var $name
  push_const ""
  str_eq
  jump_if_true @on_next
  ; "name/." exists only when the name is a directory
  push_var $name
  push_const "/."
  concat
  push_const "B"
  file_date 2
  pop
  push_var $rc
  push_const "0"
  num_eq
  jump_if_false @on_file
  push_var $name
  push_const " is a directory"
  concat
  assign $say
  jump @on_next
on_file:
  push_var $name
  path_length
  assign $i
  push_var $i
  push_const "1"
  num_le
  jump_if_true @on_keep
  push_var $name
  push_const "1"
  push_var $i
  substr 3
  push_const "B"
  file_date 2
  pop
  push_var $rc
  push_const "0"
  num_eq
  jump_if_true @on_keep
  push_const "The directory "
  push_var $name
  push_const "1"
  push_var $i
  substr 3
  concat
  push_const " does not exist"
  concat
  assign $say
  ; no directory makes it absolute: the working directory does, so that the
  ; caption names it in full as every other file
  push_var $name
  push_const "1"
  push_const "1"
  substr 3
  push_const "/"
  str_eq
  jump_if_true @on_keep
  getcwd 0
  push_const "/"
  concat
  push_var $name
  concat
  assign $name
on_keep:
  ; a quote before a blank would end the name there, and the edit command
  ; would open what follows as another file
  push_const "\" "
  push_var $name
  pos 2
  push_const "0"
  num_eq
  jump_if_true @on_quoted
  push_var $name
  push_const ": a name with a double quote before a blank cannot be opened"
  concat
  assign $say
  jump @on_next
on_quoted:
  push_var $line
  push_const " \""
  concat
  push_var $name
  concat
  push_const "\""
  concat
  assign $line
  push_var $n
  push_const "1"
  add
  assign $n
  jump @on_next
on_raw:
  push_var $options
  push_const " "
  concat
  push_var $names
  concat
  edit
  return
on_edit:
  push_var $n
  push_const "0"
  num_eq
  jump_if_false @on_open
  push_var $say
  push_const ""
  str_eq
  jump_if_false @on_said
on_open:
  push_var $line
  edit
on_said:
  push_var $say
  push_const ""
  str_eq
  jump_if_true @on_done
  push_var $say
  message
  ; what the message says replaces the edit's "New file"
  push_const "0"
  return_rc
on_done:
  return
end

; Program sources, known by their extension, are edited without word wrap:
; a line typed past the right margin stays one line, as a compiler wants
; it. Files of other names keep the wrap.
static source_extensions = " c h cc cpp cxx c++ hh hpp hxx inl ipp e py sh pl pm rb java js ts cs go rs lua sql s asm mk cmake "

; 1 when the file name's extension is a program source's, else 0.
private source_name(name)
  var dot
  push_const "."
  push_var $name
  lastpos 2
  assign $dot
  push_var $dot
  push_const "0"
  num_eq
  jump_if_true @sn_no
  push_const "/"
  push_var $name
  lastpos 2
  push_var $dot
  num_gt
  jump_if_true @sn_no
  push_const " "
  push_var $name
  push_var $dot
  push_const "1"
  add
  substr 2
  lowcase
  concat
  push_const " "
  concat
  push_var $source_extensions
  pos 2
  push_const "0"
  num_ne
  return_value
sn_no:
  push_const "0"
  return_value
end

; The mode a program source's name gives its buffer, by its extension.
static source_modes = " c=C h=C cc=C++ cpp=C++ cxx=C++ c++=C++ hh=C++ hpp=C++ hxx=C++ inl=C++ ipp=C++ e=Macro py=Python sh=Shell pl=Perl pm=Perl rb=Ruby java=Java js=JavaScript ts=TypeScript cs=C# go=Go rs=Rust lua=Lua sql=SQL s=Assembler asm=Assembler mk=Makefile cmake=CMake "

private source_mode(name)
  var i
  var mode
  push_const " "
  push_var $name
  push_const "."
  push_var $name
  lastpos 2
  push_const "1"
  add
  substr 2
  lowcase
  concat
  push_const "="
  concat
  assign $mode
  push_var $mode
  push_var $source_modes
  pos 2
  assign $i
  push_var $i
  push_const "0"
  num_eq
  jump_if_true @sm_none
  push_var $source_modes
  push_var $i
  push_var $mode
  length
  add
  substr 2
  assign $mode
  push_var $mode
  push_const "1"
  push_const " "
  push_var $mode
  pos 2
  push_const "1"
  sub
  substr 3
  return_value
sm_none:
  push_const "Fundamental"
  return_value
end

; Every buffer of a program source loses the word wrap (bit 2 of its wrap
; options); the current window stays current. Without a source among the
; buffers no window property is touched (a program without the forms has
; none). rc stays what the edit before it left.
private unwrap_sources()
  var here
  var name
  var info
  var restart
  var i1
  var i2
  var i3
  var kept
  push_var $rc
  assign $kept
  push_const ""
  assign $here
  push_const "1"
  assign $restart
us_next:
  push_const ""
  push_var $restart
  push_const "V"
  buf_match 3
  assign $info
  push_const "0"
  assign $restart
  push_var $info
  push_const ""
  str_eq
  jump_if_true @us_done
  ; "handle modified flags name"
  push_const " "
  push_var $info
  pos 2
  assign $i1
  push_const " "
  push_var $info
  push_var $i1
  push_const "1"
  add
  pos 3
  assign $i2
  push_const " "
  push_var $info
  push_var $i2
  push_const "1"
  add
  pos 3
  assign $i3
  push_var $info
  push_var $i3
  push_const "1"
  add
  substr 2
  assign $name
  push_var $name
  call_link 1, source_name
  jump_if_false @us_next
  push_var $here
  push_const ""
  str_eq
  jump_if_false @us_switch
  property_get_current "buffer"
  assign $here
us_switch:
  push_const "+w +bi "
  push_var $info
  push_const "1"
  push_var $i1
  push_const "1"
  sub
  substr 3
  concat
  edit
  property_get_current "wrap-options"
  push_const "253"
  bit_and
  property_set_current "wrap-options"
  ; the status line's mode field names the language (a read-only buffer
  ; keeps its mode)
  property_get_current "mode-name"
  push_const "Fundamental"
  str_eq
  jump_if_false @us_next
  push_var $name
  call_link 1, source_mode
  property_set_current "mode-name"
  jump @us_next
us_done:
  push_var $here
  push_const ""
  str_eq
  jump_if_true @us_none
  push_const "+w +bi "
  push_var $here
  concat
  edit
us_none:
  push_var $kept
  return_rc
end

; The window F6 reaches is wanted on the screen: an icon comes back.
command next-window-cmd "Next window,18" ()
  next_window 0
  property_get_current "window-state"
  push_const "I"
  str_eq
  jump_if_false @nw_shown
  push_const "N"
  property_set_current "window-state"
nw_shown:
  return
end

command cursor_left_cmd "Moves,2064" ()
  is_text_control
  jump_if_true @cl_box
  deselect 0
cl_box:
  cursor_left
  return
end

; Right at the end of a line goes on to the start of the next: the cursor
; never stands past a line's end, where typing would pad with blanks.
command cursor_right_cmd "Moves,2064" ()
  var here
  is_text_control
  jump_if_true @cr_box
  deselect 0
  call_link 0, rest_of_line
  length
  push_const "0"
  num_eq
  jump_if_true @cr_wrap
  cursor_right
  return
cr_wrap:
  call_link 0, line_number
  assign $here
  cursor_down 0
  call_link 0, line_number
  push_var $here
  num_eq
  jump_if_true @cr_last
  begin_line
  return
cr_last:
  end_line
  return
cr_box:
  cursor_right
  return
end

command begin_line_cmd "Moves,2064" ()
  is_text_control
  jump_if_true @bl_box
  deselect 0
bl_box:
  begin_line
  return
end

command end_line_cmd "Moves,2064" ()
  is_text_control
  jump_if_true @el_box
  deselect 0
el_box:
  end_line
  return
end

command page_up_cmd "Moves,16" ()
  deselect 0
  page_up
  call_link 0, to_line_end
  return
end

command page_down_cmd "Moves,16" ()
  deselect 0
  page_down
  call_link 0, to_line_end
  return
end

command top_cmd "Moves,16" ()
  deselect 0
  top_of_buffer
  return
end

command bottom_cmd "Moves,16" ()
  deselect 0
  bottom_of_buffer
  return
end

; ---- Prompts on the command line and the mouse in editor windows ----
;
; A prompt puts a command and the question into the command line and gives
; it the keys: what the user types completes the command, Enter runs it and
; Esc cancels. The commands themselves (go-to-line, save-as, open-file) also
; run typed in full.

private prompt_for(command, question)
  focus_cmdline
  push_var $command
  push_var $command
  length
  push_const "1"
  add
  push_var $command
  length
  push_const "1"
  add
  push_var $question
  set_ctl_text 4
  return
end

command prompt-go-to-line "Asks for a line,16" ()
  push_const "go-to-line "
  push_const "Go to line:"
  call_link 2, prompt_for
  return
end

command prompt-save-as "Asks for a file name,16" ()
  push_const "save-as "
  push_const "Save as:"
  call_link 2, prompt_for
  return
end

; Ctrl+F asks for the text; an empty answer searches again.
command prompt-find "Asks for the text to find,16" ()
  push_const "search-for "
  push_const "Find"
  call_link 2, prompt_find_as
  return
end

command prompt-find-back "Asks for the text to find backward,16" ()
  push_const "search-back "
  push_const "Find backward"
  call_link 2, prompt_find_as
  return
end

command prompt-find-regex "Asks for a regular expression,16" ()
  push_const "search-regex "
  push_const "Find regular expression"
  call_link 2, prompt_find_as
  return
end

; The Find prompts say when the search ignores case; Ctrl+Shift+F asks
; backward, Ctrl+Shift+R for a regular expression, Ctrl+Shift+I switches
; the case option.
private prompt_find_as(command, question)
  push_var $search_any_case
  push_const "1"
  str_eq
  jump_if_false @pf_ask
  push_var $question
  push_const " (any case)"
  concat
  assign $question
pf_ask:
  push_var $command
  push_var $question
  push_const ":"
  concat
  call_link 2, prompt_for
  return
end

; Search > Replace asks for the text, then for its replacement, then about
; each match from the cursor on. Search > Replace Regular Expression asks
; for a regular expression as grep writes them (the replacement takes its
; groups as \1 to \9); replace-regex-own typed in the command line takes
; one in the editor's own syntax ({...} groups, #0 to #9 in the
; replacement).
global replace_pattern
; The search option of the pattern: "" plain text, "U" grep's syntax, "R"
; the own syntax.
global replace_syntax

command prompt-replace "Asks for the text to replace,16" ()
  push_const "replace-ask "
  push_const "Replace:"
  call_link 2, prompt_for
  return
end

command prompt-replace-regex "Asks for a regular expression to replace,16" ()
  push_const "replace-regex "
  push_const "Replace regular expression:"
  call_link 2, prompt_for
  return
end

command replace-ask "Text to replace,16" (pattern)
  push_var $pattern
  push_const ""
  call_link 2, replace_asking
  return
end

command replace-regex "Regular expression to replace,16" (pattern)
  push_var $pattern
  push_const "U"
  call_link 2, replace_asking
  return
end

command replace-regex-own "Regular expression to replace,16" (pattern)
  push_var $pattern
  push_const "R"
  call_link 2, replace_asking
  return
end

private replace_asking(pattern, syntax)
  push_var $pattern
  push_const ""
  str_eq
  jump_if_true @ra_empty
  push_var $pattern
  assign $replace_pattern
  push_var $syntax
  assign $replace_syntax
  push_const "replace-with "
  push_const "Replace with:"
  call_link 2, prompt_for
  return
ra_empty:
  push_const "Nothing to replace: the text to look for is empty"
  message
  return
end

; Each match from the cursor on is selected and the message line asks what
; to do with it: y replaces it, n skips it, a replaces it and all the
; matches after it, Esc (or any other key) stops. A click is no answer: it
; rings the bell and the question stays for the next key. A regular
; expression's replacement takes the groups of each match.
command replace-with "Replacement,16" (replacement)
  var key
  var name
  var options
  ; an empty pattern matches nowhere: there is no match to replace
  push_var $replace_pattern
  push_const ""
  str_eq
  jump_if_true @rw_empty
  push_const "@"
  push_var $replace_syntax
  concat
  assign $options
  push_var $replace_pattern
  push_var $options
  search 2, [ ]
rw_match:
  push_var $rc
  push_const "0"
  num_eq
  jump_if_false @rw_none
  select_match 0
  push_const "Replace this match? y yes, n no, a all, Esc stop"
  message
rw_ask:
  get_key 0
  assign $key
  push_var $key
  event2name 1
  assign $name
  push_const "BUTTON"
  push_var $name
  pos 2
  push_const "MOUSE"
  push_var $name
  pos 2
  add
  push_const "0"
  num_gt
  jump_if_false @rw_answer
  ; a press rings, its release and the moves pass quietly
  push_const "BUTTON-UP"
  push_var $name
  pos 2
  push_const "MOUSE"
  push_var $name
  pos 2
  add
  push_const "0"
  num_gt
  jump_if_true @rw_ask
  beep 0
  jump @rw_ask
rw_answer:
  deselect 0
  clear_message
  push_var $key
  lowcase
  push_const "y"
  str_eq
  jump_if_true @rw_yes
  push_var $key
  lowcase
  push_const "n"
  str_eq
  jump_if_true @rw_no
  push_var $key
  lowcase
  push_const "a"
  str_eq
  jump_if_true @rw_all
  return
rw_yes:
  push_var $replacement
  push_const "R"
  search_replace 2
  jump @rw_match
rw_no:
  repeat_search 0
  jump @rw_match
rw_all:
  ; from this match on: the search starts at the cursor, on the match
  push_var $replace_pattern
  push_var $options
  push_var $replacement
  search 3, [ ]
  return
rw_none:
  return
rw_empty:
  push_const "Nothing to replace: the text to look for is empty"
  message
  return
end

command prompt-open-file "Asks for a file name,19" ()
  push_const "open-one-file "
  push_const "Open:"
  call_link 2, prompt_for
  return
end

; The status line's fields run these when clicked: the line and column
; fields ask where to go, the mode field asks for the buffer's mode (a
; buffer in mode "Read only" refuses edits), the insert field switches
; between insert and overwrite.
command go-to-column "Column number,16" (number)
  deselect 0
  push_var $number
  property_set_current "column"
  return
end

command set-mode "Mode name,16" (name)
  push_var $name
  property_set_current "mode-name"
  return
end

command gui_goto_line "Asks for a line,16" ()
  call_link 0, prompt-go-to-line
  return
end

command gui_goto_col "Asks for a column,16" ()
  push_const "go-to-column "
  push_const "Go to column:"
  call_link 2, prompt_for
  return
end

command select_mode "Asks for a mode,16" ()
  push_const "set-mode "
  push_const "Mode:"
  call_link 2, prompt_for
  return
end

command insert_toggle "Insert or overwrite,16" ()
  insert_toggle
  return
end

; The mouse: a press puts the cursor on the character under the pointer;
; moving with the button held selects from there to the pointer.
global mouse_dragging
global mouse_anchored
; "1" while the button went down with Alt: the drag selects a column.
global mouse_column
; What a drag selects by: "c" characters, "w" words, "l" lines, "x" from
; the anchor Shift and a click found.
global mouse_unit

; "1" when the last pixel the cursor went to lay on the Top of File row.
global mouse_top_row

; The cursor to the cell under the window pixel x, y. The Top of File row
; holds no text: a click there means the start of the first line.
private cursor_to_pixel(x, y)
  push_const "0"
  assign $mouse_top_row
  push_var $y
  property_set_current "cursor-y"
  push_var $x
  property_set_current "cursor-x"
  call_link 0, line_number
  push_const "1"
  num_lt
  jump_if_false @ctp_done
  push_const "1"
  assign $mouse_top_row
  top_of_buffer
ctp_done:
  return
end

command mouse-place "Places the cursor,16" (x, y)
  deselect 0
  push_var $x
  push_var $y
  call_link 2, cursor_to_pixel
  push_const "1"
  assign $mouse_dragging
  push_const "0"
  assign $mouse_anchored
  push_const "0"
  assign $mouse_column
  push_const "c"
  assign $mouse_unit
  return
end

; Alt and the left button: the drag selects a column (a rectangle).
command mouse-place-column "Places the cursor,16" (x, y)
  push_var $x
  push_var $y
  call_link 2, mouse-place
  push_const "1"
  assign $mouse_column
  return
end

; The drag's selection to the cursor: a column after Alt and the button.
private mouse_select()
  push_var $mouse_column
  push_const "1"
  str_eq
  jump_if_true @ms_column
  select_char 0
  return
ms_column:
  select_block 0
  return
end

; The middle button: the primary selection (the text selected last, here
; or in another program) goes in where the pointer is; past a line's end at
; the end, as typing never pads with blanks.
command mouse-paste-primary "Pastes the primary selection,16" (x, y)
  push_var $x
  push_var $y
  call_link 2, cursor_to_pixel
  call_link 0, to_line_end
  push_const "P"
  paste 1
  return
end

; The middle button's release: its press did the paste.
command mouse-middle-release "Pastes the primary selection,16" (x, y)
  return
end

command mouse-drag "Selects,16" (x, y)
  var line
  var column
  push_var $mouse_dragging
  push_const "1"
  str_eq
  jump_if_false @idle
  push_var $mouse_unit
  push_const "c"
  str_eq
  jump_if_true @by_chars
  push_var $x
  push_var $y
  call_link 2, mouse_unit_drag
  return
by_chars:
  push_var $mouse_anchored
  push_const "1"
  str_eq
  jump_if_true @anchored
  ; The selection starts at the press once the pointer leaves its
  ; character; a click that stays on it selects nothing.
  call_link 0, line_number
  assign $line
  property_get_current "column"
  assign $column
  call_link 0, own_selection
  call_link 0, mouse_select
  push_var $x
  push_var $y
  call_link 2, cursor_to_pixel
  call_link 0, line_number
  push_var $line
  num_ne
  jump_if_true @moved
  property_get_current "column"
  push_var $column
  num_ne
  jump_if_true @moved
  deselect 0
  return
moved:
  call_link 0, mouse_select
  push_const "1"
  assign $mouse_anchored
  return
anchored:
  push_var $x
  push_var $y
  call_link 2, cursor_to_pixel
  call_link 0, mouse_select
idle:
  return
end

command mouse-release "Ends a selection,16" (x, y)
  push_var $x
  push_var $y
  call_link 2, mouse-drag
  push_const "0"
  assign $mouse_dragging
  return
end

; ---- Double and triple clicks, Shift and a click ----
; A double click selects the word under the pointer (word characters as the
; word moves have them), a triple click its line with the line's end; a
; drag after them goes on by words or by lines from the first one. Shift
; and a click extend the selection from its anchor (or from the cursor) to
; the pointer. The drag's first unit is the anchor span [a, b); the unit
; under the pointer is [p, q).
global mouse_a_line
global mouse_a_col
global mouse_b_line
global mouse_b_col
global mouse_p_line
global mouse_p_col
global mouse_q_line
global mouse_q_col

; The cursor to a line number and a display column.
private cursor_to(line, column)
  var d
  push_var $line
  call_link 0, line_number
  sub
  assign $d
  push_var $d
  push_const "0"
  num_gt
  jump_if_false @ct_up
  push_var $d
  cursor_down 1
  jump @ct_column
ct_up:
  push_var $d
  push_const "0"
  num_lt
  jump_if_false @ct_column
  push_const "0"
  push_var $d
  sub
  cursor_up 1
ct_column:
  push_var $column
  property_set_current "column"
  return
end

; "1" when line l1, column c1 comes before line l2, column c2.
private place_before(l1, c1, l2, c2)
  push_var $l1
  push_var $l2
  num_lt
  jump_if_true @pb_yes
  push_var $l1
  push_var $l2
  num_gt
  jump_if_true @pb_no
  push_var $c1
  push_var $c2
  num_lt
  jump_if_true @pb_yes
pb_no:
  push_const "0"
  return_value
pb_yes:
  push_const "1"
  return_value
end

; The unit ("w" word, "l" line, else the cell itself) at the cursor into
; [p, q). Past the end of its line a word is empty.
private unit_range(unit)
  var text
  var n
  var len
  var k
  var s
  var e
  var i
  call_link 0, line_number
  assign $mouse_p_line
  push_var $mouse_p_line
  assign $mouse_q_line
  property_get_current "column"
  assign $mouse_p_col
  push_var $mouse_p_col
  assign $mouse_q_col
  ; the Top of File line has no text to select
  push_var $mouse_p_line
  push_const "1"
  num_lt
  jump_if_true @ur_done
  push_var $unit
  push_const "l"
  str_eq
  jump_if_true @ur_line
  push_var $unit
  push_const "w"
  str_eq
  jump_if_false @ur_done
  get_line $text
  push_var $text
  push_const "T"
  push_const "\x0d"
  strip 3
  assign $text
  push_var $text
  length
  assign $len
  call_link 0, rest_of_line
  length
  assign $n
  push_var $len
  push_var $n
  sub
  assign $n
  push_var $n
  push_var $len
  num_ge
  jump_if_true @ur_done
  ; the run of characters of the class of the one under the cursor
  push_var $text
  push_var $n
  push_const "1"
  add
  push_const "1"
  substr 3
  call_link 1, char_class
  assign $k
  push_var $n
  push_const "1"
  add
  assign $s
ur_left:
  push_var $s
  push_const "1"
  num_le
  jump_if_true @ur_right_from
  push_var $text
  push_var $s
  push_const "1"
  sub
  push_const "1"
  substr 3
  call_link 1, char_class
  push_var $k
  str_ne
  jump_if_true @ur_right_from
  push_var $s
  push_const "1"
  sub
  assign $s
  jump @ur_left
ur_right_from:
  push_var $n
  push_const "1"
  add
  assign $e
ur_right:
  push_var $e
  push_var $len
  num_ge
  jump_if_true @ur_moves
  push_var $text
  push_var $e
  push_const "1"
  add
  push_const "1"
  substr 3
  call_link 1, char_class
  push_var $k
  str_ne
  jump_if_true @ur_moves
  push_var $e
  push_const "1"
  add
  assign $e
  jump @ur_right
ur_moves:
  ; by characters, so tabs count as one
  push_var $n
  push_const "1"
  add
  push_var $s
  sub
  assign $i
ur_to_start:
  push_var $i
  push_const "0"
  num_gt
  jump_if_false @ur_at_start
  cursor_left
  push_var $i
  push_const "1"
  sub
  assign $i
  jump @ur_to_start
ur_at_start:
  property_get_current "column"
  assign $mouse_p_col
  push_var $e
  push_var $s
  sub
  push_const "1"
  add
  assign $i
ur_to_end:
  push_var $i
  push_const "0"
  num_gt
  jump_if_false @ur_at_end
  cursor_right
  push_var $i
  push_const "1"
  sub
  assign $i
  jump @ur_to_end
ur_at_end:
  property_get_current "column"
  assign $mouse_q_col
  return
ur_line:
  ; from the line's start to the next line's start (the last line: its end)
  begin_line
  property_get_current "column"
  assign $mouse_p_col
  cursor_down 0
  call_link 0, line_number
  push_var $mouse_p_line
  num_eq
  jump_if_true @ur_last
  call_link 0, line_number
  assign $mouse_q_line
  begin_line
  property_get_current "column"
  assign $mouse_q_col
  return
ur_last:
  end_line
  property_get_current "column"
  assign $mouse_q_col
ur_done:
  return
end

; A character selection from line l1, column c1 (the anchor) to line l2,
; column c2, where the cursor stays; none when the two are one place.
private select_span(l1, c1, l2, c2)
  deselect 0
  push_var $l1
  push_var $l2
  num_ne
  jump_if_true @ss_select
  push_var $c1
  push_var $c2
  num_ne
  jump_if_true @ss_select
  push_var $l2
  push_var $c2
  call_link 2, cursor_to
  return
ss_select:
  push_var $l1
  push_var $c1
  call_link 2, cursor_to
  select_char 0
  push_var $l2
  push_var $c2
  call_link 2, cursor_to
  select_char 0
  return
end

; The selection from the anchor span to the unit under the pointer: before
; the anchor it runs from the pointer's unit to the anchor's end, else from
; the anchor's start to the end of the later of the two.
private mouse_unit_drag(x, y)
  push_var $x
  push_var $y
  call_link 2, cursor_to_pixel
  push_var $mouse_unit
  call_link 1, unit_range
  push_var $mouse_p_line
  push_var $mouse_p_col
  push_var $mouse_a_line
  push_var $mouse_a_col
  call_link 4, place_before
  jump_if_false @ud_after
  push_var $mouse_b_line
  push_var $mouse_b_col
  push_var $mouse_p_line
  push_var $mouse_p_col
  call_link 4, select_span
  jump @ud_row
ud_after:
  push_var $mouse_b_line
  push_var $mouse_b_col
  push_var $mouse_q_line
  push_var $mouse_q_col
  call_link 4, place_before
  jump_if_false @ud_anchor_end
  push_var $mouse_a_line
  push_var $mouse_a_col
  push_var $mouse_q_line
  push_var $mouse_q_col
  call_link 4, select_span
  jump @ud_row
ud_anchor_end:
  push_var $mouse_a_line
  push_var $mouse_a_col
  push_var $mouse_b_line
  push_var $mouse_b_col
  call_link 4, select_span
ud_row:
  ; The moves to an anchor out of sight scrolled the window: the cursor
  ; goes back to the pointer's row, so that the view stays as shown.
  call_link 0, line_number
  push_var $mouse_p_line
  num_ne
  jump_if_true @ud_done
  push_const "0"
  push_var $y
  set_line_col
ud_done:
  return
end

; A press that selects a unit: it becomes the anchor span of the drag.
private mouse_select_unit(x, y, unit)
  deselect 0
  push_var $x
  push_var $y
  call_link 2, cursor_to_pixel
  ; the Top of File row has no word or line to select
  push_var $mouse_top_row
  push_const "1"
  str_eq
  jump_if_false @msu_unit
  push_const "c"
  assign $unit
msu_unit:
  push_var $unit
  call_link 1, unit_range
  push_var $mouse_p_line
  assign $mouse_a_line
  push_var $mouse_p_col
  assign $mouse_a_col
  push_var $mouse_q_line
  assign $mouse_b_line
  push_var $mouse_q_col
  assign $mouse_b_col
  push_var $unit
  assign $mouse_unit
  push_const "1"
  assign $mouse_dragging
  push_const "1"
  assign $mouse_anchored
  push_const "0"
  assign $mouse_column
  ; from the Top of File row a drag starts as after a single click
  push_var $mouse_top_row
  push_const "1"
  str_eq
  jump_if_false @msu_span
  push_const "0"
  assign $mouse_anchored
msu_span:
  push_var $mouse_a_line
  push_var $mouse_a_col
  push_var $mouse_b_line
  push_var $mouse_b_col
  call_link 4, select_span
  return
end

command mouse-select-word "Selects a word,16" (x, y)
  push_var $x
  push_var $y
  push_const "w"
  call_link 3, mouse_select_unit
  return
end

command mouse-select-line "Selects a line,16" (x, y)
  push_var $x
  push_var $y
  push_const "l"
  call_link 3, mouse_select_unit
  return
end

; Shift and a click: the anchor is the selection's end away from the
; cursor, or the cursor when nothing is selected here.
command mouse-extend "Extends the selection,16" (x, y)
  var line
  var column
  call_link 0, own_selection
  call_link 0, line_number
  assign $line
  property_get_current "column"
  assign $column
  push_var $line
  assign $mouse_a_line
  push_var $column
  assign $mouse_a_col
  select_type 0
  push_const ""
  str_eq
  jump_if_true @me_anchored
  begin_select 0
  call_link 0, line_number
  assign $mouse_a_line
  property_get_current "column"
  assign $mouse_a_col
  push_var $mouse_a_line
  push_var $line
  num_ne
  jump_if_true @me_anchored
  push_var $mouse_a_col
  push_var $column
  num_ne
  jump_if_true @me_anchored
  ; the cursor is at the begin: the end is the anchor
  end_select 0
  call_link 0, line_number
  assign $mouse_a_line
  property_get_current "column"
  assign $mouse_a_col
me_anchored:
  push_var $mouse_a_line
  assign $mouse_b_line
  push_var $mouse_a_col
  assign $mouse_b_col
  push_const "x"
  assign $mouse_unit
  push_const "1"
  assign $mouse_dragging
  push_const "1"
  assign $mouse_anchored
  push_const "0"
  assign $mouse_column
  push_var $x
  push_var $y
  call_link 2, mouse_unit_drag
  return
end

; ---- Keyboard macros ----
; F7 starts recording the keys typed from then on, and ends the recording;
; F8 plays the recording back (ending one that runs first). The key that
; ends a recording is not part of it. The menu's items do the same; the keys
; that opened the menu and chose the item are left out as that key is.
private end_recording(drop)
  push_var $drop
  push_const "1"
  str_eq
  jump_if_false @er_end
  push_const "KD"
  macro_record 1
er_end:
  push_const "KE"
  macro_record 1
  push_const "Keys recorded"
  message
  return
end

private toggle_recording(drop)
  push_const "KI"
  macro_record 1
  push_var $rc
  push_const "1"
  num_eq
  jump_if_false @tr_begin
  push_var $drop
  call_link 1, end_recording
  return
tr_begin:
  push_const "KB"
  push_const "0"
  macro_record 2
  push_const "Recording keys"
  message
  return
end

private play_recording(drop)
  push_const "KI"
  macro_record 1
  push_var $rc
  push_const "1"
  num_eq
  jump_if_false @pr_play
  push_var $drop
  call_link 1, end_recording
pr_play:
  push_const "KP"
  push_const "0"
  macro_record 2
  return
end

command record-keys "Records keys,16" ()
  push_const "1"
  call_link 1, toggle_recording
  return
end

command play-keys "Plays the recorded keys,16" ()
  push_const "1"
  call_link 1, play_recording
  return
end

command record-keys-menu "Records keys,16" ()
  push_const "1"
  call_link 1, toggle_recording
  return
end

command play-keys-menu "Plays the recorded keys,16" ()
  push_const "1"
  call_link 1, play_recording
  return
end

; ---- Help ----
; F1: the editor's own help file, zorvex.hlp beside the program, at its
; contents, in a help window of its own (Esc closes it). A help file that
; is missing or cannot be used is named on the message line with what is
; wrong with it.
command help-key "Help,19" ()
  push_const "zorvex.hlp"
  push_const ""
  push_const "3"
  help 3
  push_var $rc
  push_const "0"
  num_eq
  jump_if_true @help_shown
  push_const "zorvex.hlp: "
  push_var $rc
  get_message 1
  concat
  message
help_shown:
  return
end

; The help at the place of a keyword ("help-on keys"); a keyword the help
; file does not know shows the contents instead.
command help-on "Help keyword,19" (keyword)
  push_const "zorvex.hlp"
  push_var $keyword
  help 2
  push_var $rc
  push_const "0"
  str_eq
  jump_if_true @shown
  call_link 0, help-key
shown:
  return
end

; ------------------------------------------------------------ the menu bar
; The frame's menu bar is the menu resource "frame-menu" below, kept in
; the state file. An item runs the command before the first TAB of its
; command; the words after it name the commands whose keys show beside
; the item (an item whose command needs a name or a number puts that
; command in the command line, where the user completes it). The window
; list follows the items of the submenu captioned "&Window". F1 on an item
; runs its help command: the help on the menus.
menu "frame-menu"
  submenu "&File"
    item "&New" "new-file" help-command "help-on menus"
    item "&Open..." "prompt-command open-one-file\topen-one-file\tprompt-open-file" help-command "help-on menus"
    item "&Save" "save-file" help-command "help-on menus"
    item "Save &As..." "prompt-command save-as\tsave-as\tprompt-save-as" help-command "help-on menus"
    item "&Close" "close-window" help-command "help-on menus"
    separator
    item "E&xit" "quit" help-command "help-on menus"
  end
  submenu "&Edit"
    item "&Undo" "undo-step" help-command "help-on menus"
    item "&Redo" "redo-step" help-command "help-on menus"
    separator
    item "Cu&t" "cut-selection" help-command "help-on menus"
    item "&Copy" "copy-selection" help-command "help-on menus"
    item "&Paste" "paste-clipboard" help-command "help-on menus"
    item "Select &All" "select-all" help-command "help-on menus"
    separator
    item "S&ort Lines" "sort-lines\tsort-lines" help-command "help-on sort-lines"
    item "Re&flow Paragraph" "reflow\treflow\tfill-paragraph" help-command "help-on reflow"
    item "&Expand Tabs" "untabify\tuntabify" help-command "help-on untabify"
    separator
    item "Record &Keys" "record-keys-menu\trecord-keys" help-command "help-on recording"
    item "Pla&y Keys" "play-keys-menu\tplay-keys" help-command "help-on recording"
  end
  submenu "&Search"
    item "&Find..." "prompt-find\tprompt-find" help-command "help-on menus"
    item "Find &Next" "search-again" help-command "help-on menus"
    item "Find &Backward..." "prompt-find-back\tprompt-find-back" help-command "help-on menus"
    item "Find Regular &Expression..." "prompt-find-regex\tprompt-find-regex" help-command "help-on menus"
    item "Ignore &Case" "toggle-search-case" help-command "help-on menus"
    item "&Replace..." "prompt-replace\tprompt-replace" help-command "help-on menus"
    item "Replace Regular E&xpression..." "prompt-replace-regex\tprompt-replace-regex" help-command "help-on replace"
    item "&Go To Line..." "prompt-command go-to-line\tgo-to-line\tprompt-go-to-line" help-command "help-on menus"
  end
  submenu "&Tools"
    item "Check &Spelling" "check-spelling" help-command "help-on tools"
    item "&Print..." "print-buffer" help-command "help-on tools"
    item "Print S&election..." "print-selection" help-command "help-on tools"
    separator
    item "Find &Tag" "find-tag" help-command "help-on tools"
    item "Tag &Back" "tag-back" help-command "help-on tools"
    item "&List Tags" "list-tags" help-command "help-on tools"
    separator
    item "&Interrupt Process" "process-interrupt" help-command "help-on tools"
  end
  submenu "&Window"
    item "&Next Window" "next-window-cmd" help-command "help-on menus"
    item "&Close Window" "close-window" help-command "help-on menus"
    item "Tile &Vertically" "tile-windows V" help-command "help-on menus"
    item "Tile &Horizontally" "tile-windows H" help-command "help-on menus"
    item "C&ascade" "cascade-windows" help-command "help-on menus"
    item "A&rrange Icons" "arrange-icons" help-command "help-on menus"
  end
  submenu "&Help"
    item "&Contents" "help-key" help-command "help-on menus"
    item "&Keys" "help-on keys" help-command "help-on menus"
    item "&Menus" "help-on menus" help-command "help-on menus"
  end
end

; The frame calls "-frame-menu" after the start-up with the menu resource:
; its key texts come from the keys bound now, then it is loaded and
; attached to the frame.
command -frame-menu(res)
  var m
  push_var $res
  push_const "0"
  call_link 2, menu-key-texts
  push_var $res
  load_menu 1
  assign $m
  push_var $m
  set_object_menu
  return
end

; The key texts of a menu resource and of a live menu (0: none) from the
; bindings of "default-keys": each item shows the key of one of the
; commands its command names, the one of the lowest key index when
; several keys run them (Ctrl and a letter before the function keys).
command menu-key-texts(res, menu)
  var i
  var binding
  var key
  push_var $menu
  push_var $res
  push_const ""
  push_const ""
  push_const "C"
  set_menu_key_text 5
  push_const "553"
  assign $i
next_key:
  push_event_table table:"default-keys"
  push_event_table table:"default-keys"
  push_var $i
  eventtab_index 3
  assign $binding
  push_var $binding
  push_const "0"
  num_eq
  jump_if_true @skip
  ; prefix tables show no key text
  push_var $binding
  name_type
  push_const "16"
  bit_and
  push_const "0"
  num_eq
  jump_if_true @skip
  push_var $i
  index2event
  push_const "L"
  event2name 2
  assign $key
  push_var $menu
  push_var $res
  push_var $binding
  name_name
  push_var $key
  push_const "B"
  set_menu_key_text 5
skip:
  push_var $i
  push_const "1"
  sub
  assign $i
  push_var $i
  push_const "0"
  num_lt
  jump_if_false @next_key
  return
end

; The command line with a command's name typed in, for the user to finish.
command prompt-command "Asks for a command,19" (name)
  var text
  focus_cmdline
  push_var $name
  push_const " "
  concat
  assign $text
  ; the caret after the text, where the user goes on typing
  push_var $text
  push_var $text
  length
  push_const "1"
  add
  set_ctl_text 2
  return
end

; The editor windows side by side (V) or stacked (H), cascaded, or the
; icons of minimised ones in rows: the frame object arranges them (handle
; 2 is the frame's).
command tile-windows "Arranges windows,19" (how)
  push_const "2"
  push_var $how
  with_object 1
  tile_windows 1
  return
end

command cascade-windows "Arranges windows,19" ()
  push_const "2"
  with_object 0
  cascade_windows 0
  return
end

command arrange-icons "Arranges icons,19" ()
  push_const "2"
  with_object 0
  arrange_icons
  return
end

; A new, empty buffer.
command new-file "A new buffer,19" ()
  push_const "+i +U +t"
  edit
  return
end

; Closing a window (Ctrl+W, Ctrl+F4, the menus and the window's own Close):
; when no other window shows its buffer the buffer goes with it, and its
; unsaved changes are asked about first: Yes saves them (a failed save
; keeps the window), No drops them, Cancel keeps everything as it was. The
; last window closed leaves an empty frame.
command close-window "Closes the window,18" ()
  var me
  var now
  window_id_to_var $me
  call_link 0, other_windows
  push_const "0"
  num_eq
  jump_if_false @cw_quit
  property_get_current "modified"
  push_const "0"
  num_eq
  jump_if_true @cw_drop
  call_link 0, save_question
  push_const "Closing"
  push_const "35"
  message_box 3
  push_var $rc
  push_const "7"
  num_eq
  jump_if_true @cw_drop
  push_var $rc
  push_const "6"
  num_eq
  jump_if_false @cw_kept
  save 0
cw_drop:
  ; the window shows another buffer now, or went with this one
  delete_buffer
  window_id_to_var $now
  push_var $now
  push_var $me
  num_eq
  jump_if_false @cw_kept
cw_quit:
  quit_view
cw_kept:
  return
end

; The command a process buffer ran ("shell" for the shell alone), kept with
; the buffer after the command ended; "" for every other buffer.
bufvar process_command = ""

; The question before unsaved changes go: it names the file, or a buffer
; without one as its window's caption does, and says when the buffer holds
; a process's output.
private save_question()
  var name
  property_get_current "buffer-name"
  assign $name
  push_var $name
  push_const ""
  str_eq
  jump_if_false @cw_named
  push_const "no-name<b"
  property_get_current "buffer"
  concat
  push_const ">"
  concat
  assign $name
  push_var $process_command
  push_const ""
  str_eq
  jump_if_false @cw_process
  push_const "Save the changes to the new file "
  push_var $name
  concat
  push_const "?"
  concat
  return_value
cw_named:
  push_var $process_command
  push_const ""
  str_eq
  jump_if_false @cw_process
  push_const "Save the changes to "
  push_var $name
  concat
  push_const "?"
  concat
  return_value
cw_process:
  push_const "Save the changes to the process buffer "
  push_var $name
  concat
  push_const " ("
  concat
  push_var $process_command
  concat
  push_const ")?"
  concat
  return_value
end

; How many windows other than the current one show the current buffer.
private other_windows()
  var mine
  var me
  var w
  var n
  push_const "0"
  assign $n
  property_get_current "buffer"
  assign $mine
  window_id_to_var $me
  push_const ""
  push_const "1"
  buf_match_opts 2
  assign $w
cw_next:
  push_var $w
  push_const "0"
  num_eq
  jump_if_true @cw_done
  push_var $w
  push_var $me
  num_eq
  jump_if_true @cw_skip
  push_var $w
  property_get_handle "buffer", 0
  push_var $mine
  num_eq
  jump_if_false @cw_skip
  incr $n
cw_skip:
  push_const ""
  push_const "0"
  buf_match_opts 2
  assign $w
  jump @cw_next
cw_done:
  push_var $n
  return_value
end

; The whole buffer as a character selection, whatever selection there
; was: an old anchor or a column selection would otherwise be extended.
command select-all "Selects all,16" ()
  deselect 0
  top_of_buffer
  select_char 0
  bottom_of_buffer
  end_line
  select_char 0
  return
end

; ---- Sorting, reflowing and expanding tabs ----
; Commands of the command line and the Edit menu. Each works on the lines
; of the selection, or without one on the whole buffer (reflow: on the
; paragraph at the cursor); each is one step for Ctrl+Z.

; Makes the selection one of whole lines over the same lines; without a
; selection, over every line of the buffer. A column selection stays one
; when keep_block is "1".
private select_whole_lines(keep_block)
  var b
  var e
  call_link 0, own_selection
  select_type 0
  push_const ""
  str_eq
  jump_if_true @swl_all
  select_type 0
  push_const "LINE"
  str_eq
  jump_if_true @swl_done
  select_type 0
  push_const "BLOCK"
  str_eq
  jump_if_false @swl_convert
  push_var $keep_block
  push_const "1"
  str_eq
  jump_if_true @swl_done
swl_convert:
  begin_select 0
  push_const "P"
  point 1
  assign $b
  end_select 0
  push_const "P"
  point 1
  assign $e
  deselect 0
  push_var $b
  goto_point 1
  select_line 0
  push_var $e
  goto_point 1
  select_line 0
  return
swl_all:
  top_of_buffer
  select_line 0
  bottom_of_buffer
  select_line 0
swl_done:
  return
end

; Selects the paragraph at the cursor: its line and the lines around it up
; to a blank line or an end of the buffer. "0" when the cursor line is
; blank, else "1".
private select_paragraph()
  var s
  var at
  get_line $s
  push_var $s
  strip 1
  push_const ""
  str_eq
  jump_if_true @spg_none
spg_up:
  call_link 0, line_number
  push_const "1"
  num_le
  jump_if_true @spg_top
  cursor_up 0
  get_line $s
  push_var $s
  strip 1
  push_const ""
  str_eq
  jump_if_false @spg_up
  cursor_down 0
spg_top:
  select_line 0
spg_down:
  call_link 0, line_number
  assign $at
  cursor_down 0
  call_link 0, line_number
  push_var $at
  num_eq
  jump_if_true @spg_end
  get_line $s
  push_var $s
  strip 1
  push_const ""
  str_eq
  jump_if_false @spg_down
  cursor_up 0
spg_end:
  select_line 0
  push_const "1"
  return_value
spg_none:
  push_const "0"
  return_value
end

; Sorts the selected lines (a column selection: by its columns), or every
; line, with the sort's options: D descending, I ignoring case, -N as
; numbers, -F as file names. The sorted lines take the old ones' place.
command sort-lines "Sort options" (options)
  push_const "1"
  call_link 1, select_whole_lines
  push_var $options
  sort 1
  push_var $rc
  push_const "0"
  num_lt
  jump_if_true @sol_failed
  push_const "0"
  call_link 1, select_whole_lines
  delete_selection 0
  push_const "0"
  return_rc
sol_failed:
  push_var $rc
  return_rc
end

; Fills the words of the selected lines, or of the paragraph at the
; cursor, into lines between the buffer's margins.
command reflow "Reflows the paragraph" ()
  call_link 0, own_selection
  select_type 0
  push_const ""
  str_eq
  jump_if_false @rfl_selected
  call_link 0, select_paragraph
  push_const "1"
  str_eq
  jump_if_true @rfl_selected
  push_const "No paragraph at the cursor"
  message
  push_const "0"
  return_rc
rfl_selected:
  push_const "1"
  call_link 1, select_whole_lines
  reflow_selection 0
  push_var $rc
  push_const "0"
  num_lt
  jump_if_true @rfl_failed
  push_const "0"
  call_link 1, select_whole_lines
  delete_selection 0
  push_const "0"
  return_rc
rfl_failed:
  push_var $rc
  return_rc
end

command fill-paragraph "Reflows the paragraph" ()
  call_link 0, reflow
  return
end

; Tabs in the selected lines, or in every line, become the blanks they
; stand for.
command untabify "Expands tabs" ()
  var s
  var last
  push_const "0"
  call_link 1, select_whole_lines
  end_select 0
  call_link 0, line_number
  assign $last
  begin_select 0
  deselect 0
utb_line:
  get_line $s
  push_const "\t"
  push_var $s
  pos 2
  push_const "0"
  num_eq
  jump_if_true @utb_next
  push_var $s
  expand_tabs 1
  replace_line
utb_next:
  call_link 0, line_number
  push_var $last
  num_ge
  jump_if_true @utb_done
  cursor_down 0
  jump @utb_line
utb_done:
  push_const "0"
  return_rc
end

; Every match of the pattern from the cursor on becomes the replacement.
command replace-text(pattern, replacement)
  push_var $pattern
  push_const ""
  push_var $replacement
  search 3, [ ]
  return
end

; ---- process buffers ----
; The rest of the line runs as the current buffer's process: its output
; comes in at the end of the buffer as it arrives, and a line typed there
; goes to it. A buffer that holds a file (and no process's output from
; before) keeps its text: the process runs in a new buffer of its own in a
; new window. The buffer loses the word wrap (bit 2 of its wrap options): a
; line typed past the right margin must reach the process as one line, not
; as two commands.
command process-buffer(line)
  var kept
  property_get_current "buffer-name"
  push_const ""
  str_eq
  jump_if_true @pb_here
  push_var $process_command
  push_const ""
  str_ne
  jump_if_true @pb_here
  ; a running process keeps the buffer it has: the start below says so
  process_info 0
  push_const "0"
  num_ne
  jump_if_true @pb_here
  push_const "+i +U +t"
  edit
pb_here:
  push_var $line
  attach_process_buffer
  push_var $rc
  assign $kept
  property_get_current "wrap-options"
  push_const "253"
  bit_and
  property_set_current "wrap-options"
  push_var $kept
  assign $rc
  push_var $line
  assign $process_command
  push_var $line
  push_const ""
  str_ne
  jump_if_true @pb_named
  push_const "shell"
  assign $process_command
pb_named:
  return
end

; ---- interrupting a process buffer's command ----
; Ctrl+Shift+C (and Tools > Interrupt Process): Ctrl+C for the command
; running in the process buffer, and for what it started; "^C" shows in
; the buffer. Typed in the command line, process_interrupt (the same name)
; does the same.
command process-interrupt "Interrupts the process,19" ()
  process_info 0
  push_const "0"
  num_eq
  jump_if_true @pi_none
  process_interrupt
  return
pi_none:
  push_const "No process is running in a process buffer"
  message
  push_const "0"
  assign $rc
  return
end

; ---- spelling ----
; Shift+F7 (Tools > Check Spelling) checks the buffer from the cursor on, word by
; word. A misspelt word is selected and a menu offers its suggestions (one
; picked replaces it), Skip, Add to Dictionary (the user's dictionary, kept
; in the configuration directory) and Stop; the check goes on after each.
; The checker gives its suggestions as lines of a list on a hidden form, so
; they never pass through the text: a replacement is one step to undo.

static spell_word = ""
static spell_list = "0"

command check-spelling "Checks spelling" ()
  call_link 0, spell_next
  return
end

private spell_next()
  var word
  var repl
  var col
  var code
  var n
  deselect 0
  push_const ""
  assign $word
  spell_check 0, $word, $repl, $col
  push_var $rc
  assign $code
  push_var $code
  push_const "-3545"
  num_eq
  jump_if_true @sn_done
  push_const "|"
  push_var $code
  concat
  push_const "|"
  concat
  push_const "|-3537|-3538|-3541|-3542|-3546|"
  pos 2
  push_const "0"
  num_eq
  jump_if_true @sn_failed
  push_var $word
  assign $spell_word
  ; the word selected, the cursor after it
  select_char 0
  push_var $word
  length
  assign $n
sn_right:
  push_var $n
  push_const "0"
  num_le
  jump_if_true @sn_selected
  cursor_right
  push_var $n
  push_const "1"
  sub
  assign $n
  jump @sn_right
sn_selected:
  select_char 0
  push_var $word
  push_var $repl
  call_link 2, spell_offer
  return
sn_done:
  push_const "Spelling checked: no more misspelt words"
  message
  push_const "0"
  assign $rc
  return
sn_failed:
  push_const "Spelling: "
  push_var $code
  get_message 1
  concat
  message
  push_const "0"
  assign $rc
  return
end

; The cursor up or down to line n of the buffer.
private to_line(n)
  var here
  call_link 0, line_number
  assign $here
  push_var $n
  push_var $here
  num_gt
  jump_if_true @tl_down
  push_var $here
  push_var $n
  num_gt
  jump_if_false @tl_there
  push_var $here
  push_var $n
  sub
  cursor_up 1
  return
tl_down:
  push_var $n
  push_var $here
  sub
  cursor_down 1
tl_there:
  return
end

; rc = the hidden list the suggestions pass through, emptied (made the
; first time), or 0 when none can be made.
private spell_list()
  var ed
  var form
  var n
  push_var $spell_list
  is_window_id
  jump_if_false @sl_make
  push_var $spell_list
  property_get_handle "type", 0
  push_const "9"
  num_eq
  jump_if_true @sl_empty
sl_make:
  push_const "0"
  assign $spell_list
  current_window_id
  assign $ed
  ; a hidden form (flag 8) of the frame, a list on it
  push_const "2"
  push_const "2"
  push_const ""
  push_const "0"
  push_const "0"
  push_const "200"
  push_const "200"
  push_const "136"
  create_object 8
  push_var $rc
  assign $form
  push_var $form
  push_const "0"
  num_gt
  jump_if_false @sl_back
  push_const "9"
  push_var $form
  push_const ""
  push_const "0"
  push_const "0"
  push_const "100"
  push_const "100"
  push_const "64"
  create_object 8
  push_var $rc
  push_const "0"
  num_gt
  jump_if_false @sl_back
  push_var $rc
  assign $spell_list
  push_var $spell_list
  push_const "0"
  property_set_handle "undo-limit", 0
sl_back:
  push_var $ed
  activate_window
  push_var $spell_list
  push_const "0"
  num_eq
  jump_if_true @sl_none
sl_empty:
  ; an emptied list keeps one empty line
  push_var $spell_list
  property_get_handle "line-count", 0
  assign $n
sl_delete:
  push_var $n
  push_const "0"
  num_lt
  jump_if_true @sl_done
  push_var $spell_list
  push_const "1"
  property_set_handle "line", 0
  push_var $spell_list
  with_object 0
  delete_line
  push_var $n
  push_const "1"
  sub
  assign $n
  jump @sl_delete
sl_done:
  push_var $spell_list
  return_rc
sl_none:
  push_const "0"
  return_rc
end

; The menu of choices for the selected word: the checker's replacement,
; its suggestions, then Skip, Add to Dictionary and Stop.
private spell_offer(word, repl)
  var m
  var s
  var count
  var list
  var n
  var i
  var x
  var y
  ; a pop-up of the frame (handle 2): editor windows have no menus
  push_const "2"
  push_const "spell-choices"
  find_index 1
  push_const "P"
  with_object 2
  load_menu 2
  assign $m
  push_const "0"
  assign $count
  push_var $repl
  push_const ""
  str_eq
  jump_if_true @so_suggest
  push_var $m
  push_var $count
  push_const "0"
  push_var $repl
  push_const "spell-replace "
  push_var $repl
  concat
  insert_menu_item 5
  incr $count
so_suggest:
  call_link 0, spell_list
  push_var $rc
  assign $list
  push_var $list
  push_const "0"
  num_eq
  jump_if_true @so_listed
  push_var $list
  push_var $word
  with_object 1
  spell_suggest 1
  push_var $list
  property_get_handle "line-count", 0
  assign $n
  push_const "0"
  assign $i
so_next:
  incr $i
  push_var $i
  push_var $n
  num_gt
  jump_if_true @so_listed
  push_var $count
  push_const "9"
  num_ge
  jump_if_true @so_listed
  push_var $list
  push_var $i
  property_set_handle "line", 0
  push_var $list
  with_object 0
  get_line $s
  push_var $s
  push_const "B"
  strip 2
  assign $s
  push_var $s
  push_var $repl
  str_eq
  jump_if_true @so_next
  push_var $s
  push_const ""
  str_eq
  jump_if_true @so_next
  push_var $m
  push_var $count
  push_const "0"
  push_var $s
  push_const "spell-replace "
  push_var $s
  concat
  insert_menu_item 5
  incr $count
  jump @so_next
so_listed:
  push_var $count
  push_const "0"
  num_gt
  jump_if_true @so_show
  push_var $m
  push_const "0"
  push_const "1"
  push_const "(no suggestions)"
  push_const "check-spelling"
  insert_menu_item 5
so_show:
  push_var $word
  push_const ": not in the dictionary"
  concat
  message
  ; the menu opens below the word, at its first character, covering none
  ; of it (the cursor stands after the word)
  property_get_current "column"
  push_var $word
  length
  sub
  col_to_x
  assign $x
  property_get_current "cursor-y"
  property_get_current "line-height"
  add
  assign $y
  current_window_id
  push_const "0"
  map_window_points 2, [ $x $y ]
  push_const "0"
  assign $rc
  push_var $m
  push_const "8192"
  push_var $x
  push_var $y
  show_popup_menu 4
  push_var $m
  destroy_menu
  return
end

menu "spell-choices"
  separator
  item "&Skip" "spell-skip"
  item "&Add to Dictionary" "spell-add"
  item "S&top" "spell-stop"
end

; The word alone changes: the replacement goes in with the word wrap off,
; which would otherwise break a line past the margin and join the next
; line to it, and in insert mode, so that it overwrites nothing after it.
command spell-replace "Replaces a misspelt word" (text)
  var wrap
  var mode
  property_get_current "wrap-options"
  assign $wrap
  delete_selection 0
  push_var $wrap
  push_const "253"
  bit_and
  property_set_current "wrap-options"
  insert_state 0
  assign $mode
  push_const "1"
  insert_state 1
  pop
  push_var $text
  keyin
  push_var $mode
  insert_state 1
  pop
  push_var $wrap
  property_set_current "wrap-options"
  call_link 0, spell_next
  return
end

command spell-skip "Skips a word,16" ()
  end_select 0
  call_link 0, spell_next
  return
end

command spell-add "Adds a word to the dictionary,16" ()
  push_var $spell_word
  push_const "1"
  spell_add_word 2
  push_var $rc
  push_const "0"
  num_eq
  jump_if_false @sa_failed
  spell_save_dict 0
  push_var $rc
  push_const "0"
  num_eq
  jump_if_false @sa_failed
  end_select 0
  call_link 0, spell_next
  return
sa_failed:
  push_const "Spelling: "
  push_var $rc
  get_message 1
  concat
  message
  push_const "0"
  assign $rc
  return
end

command spell-stop "Stops the spelling check,16" ()
  deselect 0
  push_const "Spelling check stopped"
  message
  push_const "0"
  assign $rc
  return
end

; ---- printing ----
; Ctrl+P prints the buffer, Ctrl+Shift+P the selection. The first print
; asks where: to the printer when lpr is there, else to a PostScript file
; whose name the command line suggests (print-to-file NAME, also typed).

static print_target = ""

command print-buffer "Prints the buffer,16" ()
  push_const "0"
  call_link 1, print_start
  return
end

command print-selection "Prints the selection,16" ()
  select_type 0
  push_const ""
  str_eq
  jump_if_false @ps_some
  push_const "Nothing is selected to print"
  message
  push_const "0"
  assign $rc
  return
ps_some:
  push_const "1"
  call_link 1, print_start
  return
end

static print_selection_next = "0"

private print_start(selection)
  var name
  var dir
  var dot
  push_var $selection
  assign $print_selection_next
  push_var $print_target
  push_const ""
  str_eq
  jump_if_true @pst_ask
  call_link 0, print_now
  return
pst_ask:
  push_const "lpr"
  push_const "PATH"
  path_search 2
  ; no lpr is no error
  push_const "0"
  assign $rc
  push_const ""
  str_eq
  jump_if_true @pst_file
  push_const "lpr"
  assign $print_target
  call_link 0, print_now
  return
pst_file:
  ; the buffer's name with ".ps" for its extension
  property_get_current "buffer-name"
  assign $name
  push_var $name
  push_const ""
  str_eq
  jump_if_false @pst_named
  push_const "untitled"
  assign $name
pst_named:
  push_var $name
  path_length
  assign $dir
  push_const "."
  push_var $name
  push_var $dir
  push_const "1"
  add
  substr 2
  lastpos 2
  assign $dot
  push_var $dot
  push_const "1"
  num_gt
  jump_if_false @pst_ext
  push_var $name
  push_const "1"
  push_var $dir
  push_var $dot
  add
  push_const "1"
  sub
  substr 3
  assign $name
pst_ext:
  push_var $name
  push_const ".ps"
  concat
  assign $name
  focus_cmdline
  push_const "print-to-file "
  push_var $name
  concat
  push_const "15"
  push_const "14"
  push_var $name
  length
  add
  push_const "1"
  add
  push_const "Print to file:"
  set_ctl_text 4
  return
end

command print-to-file "File to print to,16" (name)
  push_var $name
  push_const ""
  str_eq
  jump_if_false @ptf_named
  push_const "No file named to print to"
  message
  push_const "0"
  assign $rc
  return
ptf_named:
  push_var $name
  assign $print_target
  call_link 0, print_now
  return
end

; Prints to the chosen place; the selection goes through a buffer of its
; own, closed afterwards.
private print_now()
  var target
  var code
  push_var $print_target
  assign $target
  push_var $target
  push_const "lpr"
  str_eq
  jump_if_false @pn_file
  push_const ""
  assign $target
pn_file:
  push_var $target
  printer_setup 1, [ $target ]
  pop
  push_var $print_selection_next
  push_const "1"
  str_eq
  jump_if_true @pn_selection
  print 0
  push_var $rc
  assign $code
  jump @pn_report
pn_selection:
  push_const "+i +t"
  edit
  copy_to_cursor 0
  print 0
  push_var $rc
  assign $code
  push_const "0"
  property_set_current "modified"
  delete_buffer
pn_report:
  push_var $code
  push_const "0"
  num_eq
  jump_if_false @pn_failed
  push_var $print_target
  push_const "lpr"
  str_eq
  jump_if_true @pn_printer
  push_const "Printed to "
  push_var $target
  concat
  message
  push_const "0"
  assign $rc
  return
pn_printer:
  push_const "Printed"
  message
  push_const "0"
  assign $rc
  return
pn_failed:
  ; the next print asks again
  push_const ""
  assign $print_target
  push_const "Printing failed: "
  push_var $code
  get_message 1
  concat
  message
  push_const "0"
  assign $rc
  return
end

; ---- tags ----
; F12 finds the definition of the word under the cursor in the buffer
; (find-tag NAME finds NAME), Shift+F12 goes back to where it was found
; from, Ctrl+F12 lists a file's definitions in a new buffer (list-tags
; NAME lists NAME's; C and C++ sources, Java for a ".java" file; a file
; in another language is refused with a message, not read as C).

; tag_back_set is "1" while there is a place to go back to.
static tag_back_set = ""
static tag_back_line = "0"
static tag_back_column = "1"

static tags_loaded = "0"

; The tag parser, the built-in library "cparse.dll", loaded once: a second
; load would declare its functions again. rc = 0 or the load's error.
private tags_load()
  push_var $tags_loaded
  push_const "1"
  str_eq
  jump_if_true @tg_ready
  push_const "cparse.dll"
  dll_load 1
  push_var $rc
  push_const "0"
  num_eq
  jump_if_false @tg_failed
  push_const "1"
  assign $tags_loaded
tg_ready:
  push_const "0"
  assign $rc
tg_failed:
  return
end

; The tag parser's language of a mode name ("C", "C++", "Java"): "c_" or
; "java_", "" for a language it does not read.
private mode_tag_language(mode)
  push_var $mode
  push_const "Java"
  str_eq
  jump_if_false @tq_c
  push_const "java_"
  return_value
tq_c:
  push_const "|"
  push_var $mode
  concat
  push_const "|"
  concat
  push_const "|C|C++|"
  pos 2
  push_const "0"
  num_eq
  jump_if_true @tq_none
  push_const "c_"
  return_value
tq_none:
  push_const ""
  return_value
end

; The tag parser's language of a file, by its name as the modes go: "c_",
; "java_", or "" when it reads no such file.
private tag_language(name)
  push_var $name
  call_link 1, source_mode
  call_link 1, mode_tag_language
  return_value
end

; The current buffer's: its mode when that names a language the parser
; reads (set-mode C on a buffer without a name), else its file's.
private buffer_tag_language()
  var lang
  property_get_current "mode-name"
  call_link 1, mode_tag_language
  assign $lang
  push_var $lang
  push_const ""
  str_eq
  jump_if_false @ty_done
  property_get_current "buffer-name"
  call_link 1, tag_language
  assign $lang
ty_done:
  push_var $lang
  return_value
end

; The message for a buffer or file the tag parser cannot read, whose mode
; is `mode`.
private tags_not_read(mode)
  push_const "Tags: the tag parser reads C, C++ and Java only, not "
  push_var $mode
  concat
  message
  push_const "0"
  assign $rc
  return
end

; The word (letters, digits, underscores) at or before the cursor.
private word_at_cursor()
  var line
  var at
  var from
  var to
  get_line $line
  push_var $line
  property_get_current "column"
  push_const "P"
  text_col 3
  assign $at
  push_var $at
  assign $from
wc_left:
  push_var $from
  push_const "1"
  num_le
  jump_if_true @wc_right_start
  push_var $line
  push_var $from
  push_const "1"
  sub
  push_const "1"
  substr 3
  call_link 1, char_class
  push_const "w"
  str_eq
  jump_if_false @wc_right_start
  push_var $from
  push_const "1"
  sub
  assign $from
  jump @wc_left
wc_right_start:
  push_var $from
  assign $to
wc_right:
  push_var $line
  push_var $to
  push_const "1"
  substr 3
  call_link 1, char_class
  push_const "w"
  str_eq
  jump_if_false @wc_done
  push_var $to
  push_const "1"
  add
  assign $to
  jump @wc_right
wc_done:
  push_var $line
  push_var $from
  push_var $to
  push_var $from
  sub
  substr 3
  return_value
end

; An optional argument: the name to find (keys give none).
command find-tag "Finds a definition,16" ()
  var name
  var lang
  var tag
  var column
  var line
  var res
  push_const ""
  assign $name
  arg 0
  push_const "0"
  num_gt
  jump_if_false @ft_noarg
  push_const "1"
  arg 1
  assign $name
ft_noarg:
  push_var $name
  push_const ""
  str_eq
  jump_if_false @ft_named
  call_link 0, word_at_cursor
  assign $name
  push_var $name
  push_const ""
  str_eq
  jump_if_false @ft_named
  push_const "No word at the cursor to find"
  message
  push_const "0"
  assign $rc
  return
ft_named:
  call_link 0, tags_load
  push_var $rc
  push_const "0"
  num_eq
  jump_if_true @ft_loaded
  push_const "Tags: "
  push_var $rc
  get_message 1
  concat
  message
  push_const "0"
  assign $rc
  return
ft_loaded:
  call_link 0, buffer_tag_language
  assign $lang
  push_var $lang
  push_const ""
  str_eq
  jump_if_false @ft_read
  property_get_current "mode-name"
  call_link 1, tags_not_read
  return
ft_read:
  property_get_current "column"
  assign $column
  call_link 0, line_number
  assign $line
  push_var $name
  assign $tag
  push_var $lang
  push_const "java_"
  str_eq
  jump_if_true @ft_java
  push_ref $tag
  push_const "1"
  push_const ""
  call_link 3, c_proc_search
  assign $res
  jump @ft_searched
ft_java:
  push_ref $tag
  push_const "1"
  push_const ""
  call_link 3, java_proc_search
  assign $res
ft_searched:
  push_var $res
  push_const "0"
  num_eq
  jump_if_false @ft_none
  deselect 0
  push_const "1"
  assign $tag_back_set
  push_var $line
  assign $tag_back_line
  push_var $column
  assign $tag_back_column
  push_const "Found "
  push_var $tag
  concat
  push_const " (Shift+F12 goes back)"
  concat
  message
  push_const "0"
  assign $rc
  return
ft_none:
  push_const "No definition of "
  push_var $name
  concat
  push_const " found in this buffer"
  concat
  message
  push_const "0"
  assign $rc
  return
end

command tag-back "Goes back from a definition,16" ()
  push_var $tag_back_set
  push_const ""
  str_eq
  jump_if_false @tb_go
  push_const "No definition was found to go back from"
  message
  push_const "0"
  assign $rc
  return
tb_go:
  deselect 0
  push_var $tag_back_line
  call_link 1, to_line
  push_var $tag_back_column
  property_set_current "column"
  push_const ""
  assign $tag_back_set
  return
end

; An optional argument: the file to list (keys give none).
command list-tags "Lists definitions,19" ()
  var name
  var lang
  var line
  var res
  push_const ""
  assign $name
  arg 0
  push_const "0"
  num_gt
  jump_if_false @lt_noarg
  push_const "1"
  arg 1
  assign $name
lt_noarg:
  push_var $name
  push_const ""
  str_eq
  jump_if_false @lt_named
  property_get_current "buffer-name"
  assign $name
  push_var $name
  push_const ""
  str_eq
  jump_if_false @lt_named
  push_const "No file to list the definitions of"
  message
  push_const "0"
  assign $rc
  return
lt_named:
  push_var $name
  call_link 1, tag_language
  assign $lang
  call_link 0, tags_load
  push_var $rc
  push_const "0"
  num_eq
  jump_if_true @lt_loaded
  push_const "Tags: "
  push_var $rc
  get_message 1
  concat
  message
  push_const "0"
  assign $rc
  return
lt_loaded:
  push_var $lang
  push_const ""
  str_eq
  jump_if_false @lt_read
  push_var $name
  call_link 1, source_mode
  call_link 1, tags_not_read
  return
lt_read:
  push_const "+i +t"
  edit
  push_var $lang
  push_const "java_"
  str_eq
  jump_if_true @lt_java
  push_const "0"
  push_var $name
  push_const ""
  call_link 3, zxc_list_tags
  assign $res
  jump @lt_listed
lt_java:
  push_const "0"
  push_var $name
  push_const ""
  call_link 3, zxjava_list_tags
  assign $res
lt_listed:
  ; the new buffer's own empty line goes
  top_of_buffer
  get_line $line
  push_var $line
  push_const ""
  str_eq
  jump_if_false @lt_kept
  delete_line
lt_kept:
  push_const "0"
  property_set_current "modified"
  push_var $res
  push_const "0"
  num_eq
  jump_if_true @lt_done
  push_const "Tags of "
  push_var $name
  concat
  push_const ": "
  concat
  push_var $res
  get_message 1
  concat
  message
  push_const "0"
  assign $rc
lt_done:
  return
end

; ---- Controls of the form designer ----
; Keys of forms and controls in design mode: Ctrl+C copies the selected
; controls of the form, Ctrl+V pastes copied controls into it (a text on
; the clipboard is left alone: a control has no cursor to take it).
table "-ainh-dlg-edit"
  C-C copy-controls
  C-V paste-controls
end

command copy-controls "Copies controls,16" ()
  copy_controls 0
  return
end

command paste-controls()
  push_const "ZXCONTROLS"
  clipboard_has_format
  jump_if_false @none
  paste 0
none:
  return
end

; ---- The children of the frame ----
; Editor windows and MDI forms are children of the frame's MDI client. The
; system command "next window" activates the one after the current one,
; whichever kind it is.
command next-window "Next window,18" ()
  push_const "61504"
  system_command
  return
end

; With more windows than the Window menu lists, its "More Windows..." asks
; for "-on-more-windows": a list of every editor window by its file (one
; without a file as the Window menu names it), the one in front chosen.
; Up, Down and the other list keys, a letter (the next whose file name
; starts with it) or a click choose, Enter or a double click brings the
; chosen window to the front (an icon comes back), Escape leaves
; everything as it was. F8 plays the recorded keys, once per press, into
; the window in front once the list is gone. The form is made once
; and kept, hidden between uses; the ids of the listed windows stand in
; its user-string-1, eight characters each, in the order of the list.
form "more-windows"
  prop caption "Select Window"
  prop scale-mode 3
  prop left 1500
  prop top 1500
  prop width 6600
  prop height 3000
  control list "windows"
    prop left 8
    prop top 8
    prop width 480
    prop height 200
    table2 "more-windows-list"
  end
end

table "more-windows-list"
  LBUTTON-DOUBLE-CLICK more-windows-choose
  ESC more-windows-cancel
  F8 play-keys
  a more-windows-letter
  b more-windows-letter
  c more-windows-letter
  d more-windows-letter
  e more-windows-letter
  f more-windows-letter
  g more-windows-letter
  h more-windows-letter
  i more-windows-letter
  j more-windows-letter
  k more-windows-letter
  l more-windows-letter
  m more-windows-letter
  n more-windows-letter
  o more-windows-letter
  p more-windows-letter
  q more-windows-letter
  r more-windows-letter
  s more-windows-letter
  t more-windows-letter
  u more-windows-letter
  v more-windows-letter
  w more-windows-letter
  x more-windows-letter
  y more-windows-letter
  z more-windows-letter
  A more-windows-letter
  B more-windows-letter
  C more-windows-letter
  D more-windows-letter
  E more-windows-letter
  F more-windows-letter
  G more-windows-letter
  H more-windows-letter
  I more-windows-letter
  J more-windows-letter
  K more-windows-letter
  L more-windows-letter
  M more-windows-letter
  N more-windows-letter
  O more-windows-letter
  P more-windows-letter
  Q more-windows-letter
  R more-windows-letter
  S more-windows-letter
  T more-windows-letter
  U more-windows-letter
  V more-windows-letter
  W more-windows-letter
  X more-windows-letter
  Y more-windows-letter
  Z more-windows-letter
  key:"0" more-windows-letter
  key:"1" more-windows-letter
  key:"2" more-windows-letter
  key:"3" more-windows-letter
  key:"4" more-windows-letter
  key:"5" more-windows-letter
  key:"6" more-windows-letter
  key:"7" more-windows-letter
  key:"8" more-windows-letter
  key:"9" more-windows-letter
end

proc -on-more-windows()
  var here
  var form
  var list
  var n
  var id
  var last
  var ids
  var chosen
  var at
  var ring
  var name
  current_window_id
  assign $here
  push_object form2:"more-windows"
  find_form_instance 1
  assign $form
  push_var $form
  push_const "0"
  num_eq
  jump_if_false @mw_have
  push_object form2:"more-windows"
  show_form 1
  assign $form
mw_have:
  ; shown first: a list has its items once it is on the screen
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_var $form
  property_get_handle "first-child", 0
  assign $list
  ; the list emptied
  push_var $list
  property_get_handle "line-count", 0
  assign $n
mw_delete:
  push_var $n
  push_const "1"
  num_lt
  jump_if_true @mw_empty
  push_var $list
  push_var $n
  property_set_handle "line", 0
  push_var $list
  with_object 0
  delete_line
  push_var $n
  push_const "1"
  sub
  assign $n
  jump @mw_delete
mw_empty:
  ; the frame's editor windows: their ring, from the one asked from, each
  ; made current in turn without a redraw or the focus (at most as many
  ; steps as there are objects)
  push_var $here
  activate_window
  push_const " "
  assign $ring
  push_var $here
  assign $id
  last_window_id
  assign $last
mw_ring:
  push_var $ring
  push_var $id
  concat
  push_const " "
  concat
  assign $ring
  push_const "R"
  next_window 1
  current_window_id
  assign $id
  push_var $last
  push_const "1"
  sub
  assign $last
  push_var $last
  push_const "0"
  num_gt
  jump_if_false @mw_ringed
  push_var $id
  push_var $here
  num_eq
  jump_if_false @mw_ring
mw_ringed:
  ; listed in the order they were made, as the Window menu lists them
  push_const ""
  assign $ids
  push_const "0"
  assign $n
  push_const "1"
  assign $at
  last_window_id
  assign $last
  push_const "1"
  assign $id
mw_walk:
  push_var $id
  push_var $last
  num_gt
  jump_if_true @mw_walked
  push_const " "
  push_var $id
  concat
  push_const " "
  concat
  push_var $ring
  pos 2
  jump_if_false @mw_next
  ; a list's line starts with its mark column; a window without a file
  ; is named as the Window menu names it
  push_var $id
  property_get_handle "buffer-name", 0
  assign $name
  push_var $name
  push_const ""
  str_eq
  jump_if_false @mw_named
  push_const "no-name<b"
  push_var $id
  property_get_handle "buffer", 0
  concat
  push_const ">"
  concat
  assign $name
mw_named:
  push_var $list
  push_const " "
  push_var $name
  concat
  with_object 1
  insert_line
  incr $n
  push_var $ids
  push_var $id
  push_const "1"
  push_const "8"
  substr 3
  concat
  assign $ids
  push_var $id
  push_var $here
  num_eq
  jump_if_false @mw_next
  push_var $n
  assign $at
mw_next:
  incr $id
  jump @mw_walk
mw_walked:
  push_var $form
  push_var $ids
  property_set_handle "user-string-1", 0
  push_var $list
  push_var $at
  property_set_handle "line", 0
  push_var $list
  with_object 0
  focus_current
  push_var $form
  show_modal
  assign $chosen
  push_var $form
  is_window_id
  jump_if_false @mw_closed
  push_var $form
  push_const "0"
  property_set_handle "visible", 0
mw_closed:
  push_var $chosen
  push_const ""
  str_eq
  jump_if_false @mw_go
  push_var $here
  activate_window
  return
mw_go:
  push_var $chosen
  is_window_id
  jump_if_false @mw_done
  ; made current, it comes to the front once the command is done
  push_var $chosen
  activate_window
  property_get_current "window-state"
  push_const "I"
  str_eq
  jump_if_false @mw_done
  push_const "N"
  property_set_current "window-state"
mw_done:
  return
end

; Enter or a double click in the list: its form ends with the id of the
; window on the chosen line.
proc more-windows-choose()
  var form
  var n
  push_object form2:"more-windows"
  find_form_instance 1
  assign $form
  push_var $form
  property_get_handle "first-child", 0
  property_get_handle "line", 0
  assign $n
  push_var $form
  push_var $form
  property_get_handle "user-string-1", 0
  push_var $n
  push_const "1"
  sub
  push_const "8"
  mul
  push_const "1"
  add
  push_const "8"
  substr 3
  strip 1
  with_object 1
  end_modal 1
  return
end

; A letter or digit: the next window whose file name starts with it.
proc more-windows-letter()
  push_const "1"
  call_link 1, lst_letter
  return
end

proc more-windows-cancel()
  push_object form2:"more-windows"
  find_form_instance 1
  push_const ""
  with_object 1
  end_modal 1
  return
end

; ---------------------------------------------------------------- dialog keys
; Keys of free-standing forms, looked up after every table of the control
; and of its form: Tab and Shift+Tab move the focus along the tab stops
; (increasing tab index, equal indexes in the order of the form's tree),
; the arrows move it inside a group of radio buttons and choose the one
; reached, Enter presses the form's default button. The walk keeps its
; state in the statics below while it runs.

static dlg_from = "0"
static dlg_from_index = "0"
static dlg_from_seen = "0"
static dlg_back = "0"
static dlg_order = "0"
static dlg_best = "0"
static dlg_best_index = "0"
static dlg_best_order = "0"
static dlg_wrap = "0"
static dlg_wrap_index = "0"
static dlg_wrap_order = "0"

; rc = 1 when the key (i1, o1) comes before (i2, o2): a lower tab index,
; or the same index earlier in the tree.
private dlg_key_before(i1, o1, i2, o2)
  push_var $i1
  push_var $i2
  num_lt
  jump_if_true @dlg1_yes
  push_var $i1
  push_var $i2
  num_eq
  jump_if_false @dlg1_no
  push_var $o1
  push_var $o2
  num_lt
  jump_if_true @dlg1_yes
dlg1_no:
  push_const "0"
  return_rc
dlg1_yes:
  push_const "1"
  return_rc
end

; rc = 1 when a radio button of the object's parent is checked.
private dlg_group_checked(obj)
  var c
  push_var $obj
  property_get_handle "parent", 0
  property_get_handle "first-child", 0
  assign $c
dlg2_next:
  push_var $c
  push_const "0"
  num_eq
  jump_if_true @dlg2_none
  push_var $c
  property_get_handle "type", 0
  push_const "6"
  num_eq
  jump_if_false @dlg2_skip
  push_var $c
  property_get_handle "value", 0
  push_const "0"
  num_ne
  jump_if_true @dlg2_found
dlg2_skip:
  push_var $c
  property_get_handle "next-sibling", 0
  assign $c
  jump @dlg2_next
dlg2_found:
  push_const "1"
  return_rc
dlg2_none:
  push_const "0"
  return_rc
end

; rc = 1 when the stop (index, the walk's place) is a better choice than
; the one kept (0: none yet): going forward the earlier, going back the
; later.
private dlg_better(index, kept, kept_index, kept_order)
  push_var $kept
  push_const "0"
  num_eq
  jump_if_true @dlg3_yes
  push_var $dlg_back
  jump_if_true @dlg3_back
  push_var $index
  push_var $dlg_order
  push_var $kept_index
  push_var $kept_order
  call_link 4, dlg_key_before
  push_var $rc
  return_rc
dlg3_back:
  push_var $kept_index
  push_var $kept_order
  push_var $index
  push_var $dlg_order
  call_link 4, dlg_key_before
  push_var $rc
  return_rc
dlg3_yes:
  push_const "1"
  return_rc
end

; One object of the walk: remembers passing the origin, and a tab stop
; (set, visible, enabled, index 1 or more) may become the next one or
; the one to wrap to. An unchecked radio button whose group has a checked
; one is no stop: Tab enters a group at its choice.
private dlg_consider(obj)
  var index
  var after
  incr $dlg_order
  push_var $obj
  push_var $dlg_from
  num_eq
  jump_if_false @dlg4_other
  push_const "1"
  assign $dlg_from_seen
  return
dlg4_other:
  push_var $obj
  property_get_handle "tab-stop", 0
  jump_if_false @dlg4_done
  push_var $obj
  property_get_handle "visible", 0
  jump_if_false @dlg4_done
  push_var $obj
  property_get_handle "enabled", 0
  jump_if_false @dlg4_done
  push_var $obj
  property_get_handle "tab-index", 0
  assign $index
  push_var $index
  push_const "1"
  num_lt
  jump_if_true @dlg4_done
  push_var $obj
  property_get_handle "type", 0
  push_const "6"
  num_eq
  jump_if_false @dlg4_stop
  push_var $obj
  property_get_handle "value", 0
  jump_if_true @dlg4_stop
  push_var $obj
  call_link 1, dlg_group_checked
  push_var $rc
  jump_if_true @dlg4_done
dlg4_stop:
  ; after: the stop's key comes after the origin's (same index: after
  ; when the walk has passed the origin already)
  push_var $dlg_from_seen
  assign $after
  push_var $dlg_from_index
  push_var $index
  num_eq
  jump_if_true @dlg4_placed
  push_var $dlg_from_index
  push_var $index
  num_lt
  assign $after
dlg4_placed:
  ; the best stop lies after the origin going forward, before it going back
  push_var $after
  push_var $dlg_back
  num_eq
  jump_if_true @dlg4_wrap
  push_var $index
  push_var $dlg_best
  push_var $dlg_best_index
  push_var $dlg_best_order
  call_link 4, dlg_better
  push_var $rc
  jump_if_false @dlg4_wrap
  push_var $obj
  assign $dlg_best
  push_var $index
  assign $dlg_best_index
  push_var $dlg_order
  assign $dlg_best_order
dlg4_wrap:
  ; the stop to wrap to: the first of all going forward, the last going back
  push_var $index
  push_var $dlg_wrap
  push_var $dlg_wrap_index
  push_var $dlg_wrap_order
  call_link 4, dlg_better
  push_var $rc
  jump_if_false @dlg4_done
  push_var $obj
  assign $dlg_wrap
  push_var $index
  assign $dlg_wrap_index
  push_var $dlg_order
  assign $dlg_wrap_order
dlg4_done:
  return
end

; Pre-order walk below an object; hidden or disabled objects hide their
; children, and the parts of a combo box are the box's own.
private dlg_walk(obj)
  var c
  push_var $obj
  property_get_handle "first-child", 0
  assign $c
dlg5_next:
  push_var $c
  push_const "0"
  num_eq
  jump_if_true @dlg5_done
  push_var $c
  call_link 1, dlg_consider
  push_var $c
  property_get_handle "type", 0
  push_const "12"
  num_eq
  jump_if_true @dlg5_sibling
  push_var $c
  property_get_handle "visible", 0
  jump_if_false @dlg5_sibling
  push_var $c
  property_get_handle "enabled", 0
  jump_if_false @dlg5_sibling
  push_var $c
  call_link 1, dlg_walk
dlg5_sibling:
  push_var $c
  property_get_handle "next-sibling", 0
  assign $c
  jump @dlg5_next
dlg5_done:
  return
end

; The focus to the next tab stop of the focused control's form ("1":
; the previous one), wrapping round; nothing when no other stop exists.
private dlg_tab(back)
  var top
  var target
  focus_window_id
  assign $dlg_from
  push_var $dlg_from
  push_const "0"
  num_eq
  jump_if_true @dlg6_done
  ; a part of a combo box stands for the box
  push_var $dlg_from
  property_get_handle "combo", 0
  assign $target
  push_var $target
  push_const "0"
  num_eq
  jump_if_true @dlg6_own
  push_var $target
  assign $dlg_from
dlg6_own:
  push_var $dlg_from
  property_get_handle "top-level", 0
  assign $top
  push_var $back
  assign $dlg_back
  push_const "0"
  assign $dlg_order
  push_const "0"
  assign $dlg_from_seen
  push_const "0"
  assign $dlg_best
  push_const "0"
  assign $dlg_wrap
  ; the origin's index; the form itself stands before every stop (after
  ; every stop going back)
  push_var $dlg_from
  property_get_handle "tab-index", 0
  assign $dlg_from_index
  push_var $dlg_from
  push_var $top
  num_ne
  jump_if_true @dlg6_walk
  push_const "0"
  assign $dlg_from_index
  push_var $back
  jump_if_false @dlg6_walk
  push_const "1000000"
  assign $dlg_from_index
dlg6_walk:
  push_var $top
  call_link 1, dlg_walk
  push_var $dlg_best
  assign $target
  push_var $target
  push_const "0"
  num_ne
  jump_if_true @dlg6_go
  push_var $dlg_wrap
  assign $target
dlg6_go:
  push_var $target
  push_const "0"
  num_eq
  jump_if_true @dlg6_done
  push_var $target
  push_var $dlg_from
  num_eq
  jump_if_true @dlg6_done
  push_var $target
  with_object 0
  focus_current
dlg6_done:
  return
end

command dlg-next-control()
  push_const "0"
  call_link 1, dlg_tab
  return
end

command dlg-prev-control()
  push_const "1"
  call_link 1, dlg_tab
  return
end

; The focus to the next radio button of the focused one's group ("1": the
; previous one), wrapping round, skipping hidden and disabled ones. A
; radio button taking the focus is chosen by its own window.
private dlg_radio_step(back)
  var from
  var c
  var first
  focus_window_id
  assign $from
  push_var $from
  push_const "0"
  num_eq
  jump_if_true @dlg9_done
  push_var $from
  property_get_handle "type", 0
  push_const "6"
  num_eq
  jump_if_false @dlg9_done
  push_var $from
  property_get_handle "parent", 0
  property_get_handle "first-child", 0
  assign $first
  push_var $from
  assign $c
dlg9_step:
  push_var $back
  jump_if_true @dlg9_previous
  push_var $c
  property_get_handle "next-sibling", 0
  assign $c
  push_var $c
  push_const "0"
  num_ne
  jump_if_true @dlg9_check
  push_var $first
  assign $c
  jump @dlg9_check
dlg9_previous:
  push_var $c
  property_get_handle "prev-sibling", 0
  assign $c
  push_var $c
  push_const "0"
  num_ne
  jump_if_true @dlg9_check
  ; before the first: the last of the ring
  push_var $first
  assign $c
dlg9_last:
  push_var $c
  property_get_handle "next-sibling", 0
  push_const "0"
  num_eq
  jump_if_true @dlg9_check
  push_var $c
  property_get_handle "next-sibling", 0
  assign $c
  jump @dlg9_last
dlg9_check:
  push_var $c
  push_var $from
  num_eq
  jump_if_true @dlg9_done
  push_var $c
  property_get_handle "type", 0
  push_const "6"
  num_eq
  jump_if_false @dlg9_step
  push_var $c
  property_get_handle "visible", 0
  jump_if_false @dlg9_step
  push_var $c
  property_get_handle "enabled", 0
  jump_if_false @dlg9_step
  push_var $c
  with_object 0
  focus_current
dlg9_done:
  return
end

command dlg-radio-next()
  push_const "0"
  call_link 1, dlg_radio_step
  return
end

command dlg-radio-prev()
  push_const "1"
  call_link 1, dlg_radio_step
  return
end

; Enter: the button drawn as the default (the focused command button, else
; the form's default button) is pressed.
command dlg-default-button()
  var c
  var top
  var button
  focus_window_id
  assign $c
  push_var $c
  push_const "0"
  num_eq
  jump_if_true @dlg12_done
  push_var $c
  property_get_handle "top-level", 0
  assign $top
  push_const "0"
  assign $button
  push_var $top
  call_link 1, dlg_find_default
  push_var $rc
  assign $button
  push_var $button
  push_const "0"
  num_eq
  jump_if_true @dlg12_done
  push_var $button
  push_const key:"LBUTTON-UP"
  call_event 2
dlg12_done:
  return
end

; rc = the command button below the object drawn as the default, else the
; one whose default property is set, else 0.
private dlg_find_default(obj)
  var c
  var found
  var r
  push_const "0"
  assign $found
  push_var $obj
  property_get_handle "first-child", 0
  assign $c
dlg13_next:
  push_var $c
  push_const "0"
  num_eq
  jump_if_true @dlg13_done
  push_var $c
  property_get_handle "type", 0
  push_const "5"
  num_eq
  jump_if_false @dlg13_inside
  push_var $c
  property_get_handle "visible", 0
  jump_if_false @dlg13_sibling
  push_var $c
  property_get_handle "enabled", 0
  jump_if_false @dlg13_sibling
  push_var $c
  property_get_handle "shows-default", 0
  jump_if_false @dlg13_marked
  push_var $c
  return_rc
dlg13_marked:
  push_var $c
  property_get_handle "default", 0
  jump_if_false @dlg13_sibling
  push_var $found
  push_const "0"
  num_ne
  jump_if_true @dlg13_sibling
  push_var $c
  assign $found
  jump @dlg13_sibling
dlg13_inside:
  push_var $c
  property_get_handle "type", 0
  push_const "12"
  num_eq
  jump_if_true @dlg13_sibling
  push_var $c
  call_link 1, dlg_find_default
  push_var $rc
  assign $r
  push_var $r
  push_const "0"
  num_eq
  jump_if_true @dlg13_sibling
  push_var $r
  property_get_handle "shows-default", 0
  jump_if_false @dlg13_keep
  push_var $r
  return_rc
dlg13_keep:
  push_var $found
  push_const "0"
  num_ne
  jump_if_true @dlg13_sibling
  push_var $r
  assign $found
dlg13_sibling:
  push_var $c
  property_get_handle "next-sibling", 0
  assign $c
  jump @dlg13_next
dlg13_done:
  push_var $found
  return_rc
end

table "-ainh-dlg-manager"
  TAB dlg-next-control
  S-TAB dlg-prev-control
  DOWN dlg-radio-next
  RIGHT dlg-radio-next
  UP dlg-radio-prev
  LEFT dlg-radio-prev
  ENTER dlg-default-button
end

; ------------------------------------------------- list and combo box keys
; Keys of list boxes and combo boxes on any form (free-standing or MDI
; child), bound in "-ainh-dlg-list", which the editor searches for them
; after the form's own tables: Up, Down, Home, End, Page Up and Page Down move the
; chosen item (the list's cursor line), a typed letter or digit chooses the
; next item starting with it, and Enter activates a list's item: the list's
; LBUTTON-DOUBLE-CLICK handler runs, else the default button is pressed. A
; list announces each new choice with ON-CHANGE. Alt+Down drops a combo
; box's list or closes it; while it is dropped the keys move in it, Enter
; chooses and Escape (or Alt+Up) closes it unchanged; otherwise the keys
; choose at once. A choice sets the combo box's text, and the box announces
; it with ON-CHANGE. (A click on an item is the list's own: it chooses.)

; rc = the list the focused control's keys move in: a list box, the list
; of a combo box, or 0.
private lst_of_focus()
  var f
  var c
  focus_window_id
  assign $f
  push_var $f
  push_const "0"
  num_eq
  jump_if_true @lst1_none
  push_var $f
  property_get_handle "combo", 0
  assign $c
  push_var $c
  push_const "0"
  num_eq
  jump_if_true @lst1_own
  push_var $c
  property_get_handle "list-part", 0
  return_rc
lst1_own:
  push_var $f
  property_get_handle "type", 0
  push_const "9"
  num_eq
  jump_if_false @lst1_none
  push_var $f
  return_rc
lst1_none:
  push_const "0"
  return_rc
end

; rc = 1 while the list is a combo box's dropped list (a simple combo box
; shows its list for good: that one never counts as dropped).
private lst_dropped(list)
  var c
  push_var $list
  property_get_handle "combo", 0
  assign $c
  push_var $c
  push_const "0"
  num_eq
  jump_if_true @lst2_no
  push_var $c
  property_get_handle "style", 0
  push_const "1"
  num_eq
  jump_if_true @lst2_no
  push_var $list
  property_get_handle "visible", 0
  return_rc
lst2_no:
  push_const "0"
  return_rc
end

; rc = the text of the list's chosen item: its line after the marker, or
; the whole line in a list shown as text.
private lst_item_text(list)
  var t
  push_var $list
  with_object 0
  get_line $t
  push_var $list
  property_get_handle "display-mode", 0
  push_const "3"
  num_eq
  jump_if_true @lst3_whole
  push_var $t
  push_const "2"
  substr 2
  return_rc
lst3_whole:
  push_var $t
  return_rc
end

; The list's chosen item is the choice now: a combo box takes it as its
; text (a dropped list closes) and announces it; a list announces it.
private lst_announce(list)
  var c
  var t
  push_var $list
  property_get_handle "combo", 0
  assign $c
  push_var $c
  push_const "0"
  num_eq
  jump_if_true @lst4_list
  push_var $list
  call_link 1, lst_item_text
  push_var $rc
  assign $t
  push_var $c
  property_get_handle "style", 0
  push_const "1"
  num_eq
  jump_if_true @lst4_text
  push_var $list
  push_const "0"
  property_set_handle "visible", 0
lst4_text:
  push_var $c
  push_var $t
  property_set_handle "text", 0
  push_var $c
  push_const key:"ON-CHANGE"
  call_event 2
  return
lst4_list:
  push_var $list
  push_const key:"ON-CHANGE"
  call_event 2
  return
end

; The list's choice to item n, kept within its items; a new choice is
; announced unless it lies in a dropped list, which waits for Enter.
private lst_go(list, n)
  var count
  push_var $list
  property_get_handle "line-count", 0
  assign $count
  push_var $count
  push_const "1"
  num_lt
  jump_if_true @lst5_done
  push_var $n
  push_var $count
  num_gt
  jump_if_false @lst5_low
  push_var $count
  assign $n
lst5_low:
  push_var $n
  push_const "1"
  num_lt
  jump_if_false @lst5_move
  push_const "1"
  assign $n
lst5_move:
  push_var $n
  push_var $list
  property_get_handle "line", 0
  num_eq
  jump_if_true @lst5_done
  push_var $list
  push_var $n
  property_set_handle "line", 0
  push_var $list
  call_link 1, lst_dropped
  push_var $rc
  jump_if_true @lst5_done
  push_var $list
  call_link 1, lst_announce
lst5_done:
  return
end

; rc = 1 when the focused control is a list (or a combo box) and the step
; moved in it: "down", "up", "home", "end", "pgdn" or "pgup".
private lst_step(how)
  var list
  var line
  var page
  call_link 0, lst_of_focus
  push_var $rc
  assign $list
  push_var $list
  push_const "0"
  num_eq
  jump_if_true @lst6_none
  push_var $list
  property_get_handle "line", 0
  assign $line
  ; a page: the rows shown less one, at least one
  push_var $list
  property_get_handle "rows", 0
  push_const "1"
  sub
  assign $page
  push_var $page
  push_const "1"
  num_lt
  jump_if_false @lst6_how
  push_const "1"
  assign $page
lst6_how:
  push_var $how
  push_const "down"
  str_eq
  jump_if_false @lst6_up
  push_var $line
  push_const "1"
  add
  assign $line
  jump @lst6_go
lst6_up:
  push_var $how
  push_const "up"
  str_eq
  jump_if_false @lst6_home
  push_var $line
  push_const "1"
  sub
  assign $line
  jump @lst6_go
lst6_home:
  push_var $how
  push_const "home"
  str_eq
  jump_if_false @lst6_end
  push_const "1"
  assign $line
  jump @lst6_go
lst6_end:
  push_var $how
  push_const "end"
  str_eq
  jump_if_false @lst6_pgdn
  push_var $list
  property_get_handle "line-count", 0
  assign $line
  jump @lst6_go
lst6_pgdn:
  push_var $how
  push_const "pgdn"
  str_eq
  jump_if_false @lst6_pgup
  push_var $line
  push_var $page
  add
  assign $line
  jump @lst6_go
lst6_pgup:
  push_var $line
  push_var $page
  sub
  assign $line
lst6_go:
  push_var $list
  push_var $line
  call_link 2, lst_go
  push_const "1"
  return_rc
lst6_none:
  push_const "0"
  return_rc
end

command dlg-list-down()
  push_const "down"
  call_link 1, lst_step
  return
end

command dlg-list-up()
  push_const "up"
  call_link 1, lst_step
  return
end

command dlg-list-home()
  push_const "home"
  call_link 1, lst_step
  return
end

command dlg-list-end()
  push_const "end"
  call_link 1, lst_step
  return
end

command dlg-list-page-down()
  push_const "pgdn"
  call_link 1, lst_step
  return
end

command dlg-list-page-up()
  push_const "pgup"
  call_link 1, lst_step
  return
end

; A typed letter or digit: the next item after the chosen one, wrapping
; round, whose text (with leaf, the part after its last slash) starts with
; it (either case) becomes the choice.
private lst_letter(leaf)
  var list
  var key
  var count
  var old
  var i
  var tries
  var t
  var at
  call_link 0, lst_of_focus
  push_var $rc
  assign $list
  push_var $list
  push_const "0"
  num_eq
  jump_if_true @lst9_done
  last_event 0
  lowcase
  assign $key
  push_var $list
  property_get_handle "line-count", 0
  assign $count
  push_var $count
  push_const "1"
  num_lt
  jump_if_true @lst9_done
  push_var $list
  property_get_handle "line", 0
  assign $old
  push_var $old
  assign $i
  push_const "0"
  assign $tries
lst9_next:
  incr $tries
  push_var $tries
  push_var $count
  num_gt
  jump_if_true @lst9_back
  incr $i
  push_var $i
  push_var $count
  num_gt
  jump_if_false @lst9_look
  push_const "1"
  assign $i
lst9_look:
  push_var $list
  push_var $i
  property_set_handle "line", 0
  push_var $list
  call_link 1, lst_item_text
  push_var $rc
  assign $t
  push_const "1"
  push_var $leaf
  jump_if_false @lst9_first
  ; the file name: after the last slash
  push_const "/"
  push_var $t
  lastpos 2
  add
lst9_first:
  assign $at
  push_var $t
  push_var $at
  push_const "1"
  substr 3
  lowcase
  push_var $key
  str_eq
  jump_if_false @lst9_next
  ; found: back to the old choice, then on to the new one as a step
  push_var $list
  push_var $old
  property_set_handle "line", 0
  push_var $list
  push_var $i
  call_link 2, lst_go
  jump @lst9_done
lst9_back:
  push_var $list
  push_var $old
  property_set_handle "line", 0
lst9_done:
  return
end

command dlg-list-letter()
  push_const "0"
  call_link 1, lst_letter
  return
end

; Enter: a combo box's dropped list takes its chosen item; a list's item
; is activated (its LBUTTON-DOUBLE-CLICK handler); otherwise, and when the
; list has no such handler, the default button is pressed.
command dlg-enter()
  var list
  call_link 0, lst_of_focus
  push_var $rc
  assign $list
  push_var $list
  push_const "0"
  num_eq
  jump_if_true @lst10_button
  push_var $list
  property_get_handle "combo", 0
  push_const "0"
  num_eq
  jump_if_true @lst10_activate
  push_var $list
  call_link 1, lst_dropped
  push_var $rc
  jump_if_false @lst10_button
  push_var $list
  call_link 1, lst_announce
  return
lst10_activate:
  ; an unbound event leaves rc empty
  push_const "1"
  assign $rc
  push_var $list
  push_const key:"LBUTTON-DOUBLE-CLICK"
  call_event 2
  push_var $rc
  push_const ""
  str_eq
  jump_if_false @lst10_done
lst10_button:
  call_link 0, dlg-default-button
lst10_done:
  return
end

; Alt+Down drops a combo box's list, or closes it unchanged.
command dlg-combo-drop()
  var list
  call_link 0, lst_of_focus
  push_var $rc
  assign $list
  push_var $list
  push_const "0"
  num_eq
  jump_if_true @lst11_done
  push_var $list
  property_get_handle "combo", 0
  push_const "0"
  num_eq
  jump_if_true @lst11_done
  push_var $list
  property_get_handle "combo", 0
  property_get_handle "style", 0
  push_const "1"
  num_eq
  jump_if_true @lst11_done
  push_var $list
  push_var $list
  property_get_handle "visible", 0
  not
  property_set_handle "visible", 0
lst11_done:
  return
end

; Escape and Alt+Up close a dropped list unchanged: its choice goes back
; to the item the combo box's text names, when one does.
command dlg-combo-close()
  var list
  var old
  var text
  var count
  var i
  call_link 0, lst_of_focus
  push_var $rc
  assign $list
  push_var $list
  push_const "0"
  num_eq
  jump_if_true @lst12_done
  push_var $list
  call_link 1, lst_dropped
  push_var $rc
  jump_if_false @lst12_done
  push_var $list
  push_const "0"
  property_set_handle "visible", 0
  push_var $list
  property_get_handle "combo", 0
  property_get_handle "text", 0
  assign $text
  push_var $list
  property_get_handle "line-count", 0
  assign $count
  push_var $list
  property_get_handle "line", 0
  assign $old
  push_const "0"
  assign $i
lst12_next:
  incr $i
  push_var $i
  push_var $count
  num_gt
  jump_if_true @lst12_none
  push_var $list
  push_var $i
  property_set_handle "line", 0
  push_var $list
  call_link 1, lst_item_text
  push_var $rc
  push_var $text
  str_eq
  jump_if_false @lst12_next
  return
lst12_none:
  push_var $list
  push_var $old
  property_set_handle "line", 0
lst12_done:
  return
end

table "-ainh-dlg-list"
  DOWN dlg-list-down
  UP dlg-list-up
  ENTER dlg-enter
  HOME dlg-list-home
  END dlg-list-end
  PGDN dlg-list-page-down
  PGUP dlg-list-page-up
  A-DOWN dlg-combo-drop
  A-UP dlg-combo-close
  ESC dlg-combo-close
  a dlg-list-letter
  b dlg-list-letter
  c dlg-list-letter
  d dlg-list-letter
  e dlg-list-letter
  f dlg-list-letter
  g dlg-list-letter
  h dlg-list-letter
  i dlg-list-letter
  j dlg-list-letter
  k dlg-list-letter
  l dlg-list-letter
  m dlg-list-letter
  n dlg-list-letter
  o dlg-list-letter
  p dlg-list-letter
  q dlg-list-letter
  r dlg-list-letter
  s dlg-list-letter
  t dlg-list-letter
  u dlg-list-letter
  v dlg-list-letter
  w dlg-list-letter
  x dlg-list-letter
  y dlg-list-letter
  z dlg-list-letter
  A dlg-list-letter
  B dlg-list-letter
  C dlg-list-letter
  D dlg-list-letter
  E dlg-list-letter
  F dlg-list-letter
  G dlg-list-letter
  H dlg-list-letter
  I dlg-list-letter
  J dlg-list-letter
  K dlg-list-letter
  L dlg-list-letter
  M dlg-list-letter
  N dlg-list-letter
  O dlg-list-letter
  P dlg-list-letter
  Q dlg-list-letter
  R dlg-list-letter
  S dlg-list-letter
  T dlg-list-letter
  U dlg-list-letter
  V dlg-list-letter
  W dlg-list-letter
  X dlg-list-letter
  Y dlg-list-letter
  Z dlg-list-letter
  key:"0" dlg-list-letter
  key:"1" dlg-list-letter
  key:"2" dlg-list-letter
  key:"3" dlg-list-letter
  key:"4" dlg-list-letter
  key:"5" dlg-list-letter
  key:"6" dlg-list-letter
  key:"7" dlg-list-letter
  key:"8" dlg-list-letter
  key:"9" dlg-list-letter
end
