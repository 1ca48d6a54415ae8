; The nine loop shapes of the interpreter's speed work, each a procedure
; that counts to 1000000 (a caller puts its own count in place of every
; "1000000", and half of it in place of "500000") and returns its counter,
; and `timed`, which runs one of them between two readings of the thread's
; time on a processor. The one copy of the shapes: bench_interp_bench's
; BM_LoopForm and BM_LoopOnce, bench_loop_sides_bench (no window),
; bench/compare.sh inside the shipped editor, and the MacroLoopSpeed test
; in tests/app all read this file.

global g4 = "0"
global g3 = "0"  ; f3's second counter, for the test to check

proc f0()
  var i
  push_const "0"
  assign $i
a_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @a_done
  push_var $i
  push_const "1"
  add
  assign $i
  jump @a_top
a_done:
  push_var $i
  return_value
end

proc f1()
  var i
  push_const "0"
  assign $i
b_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @b_done
  push_const "1"
  push_var $i
  add
  assign $i
  jump @b_top
b_done:
  push_var $i
  return_value
end

proc f2()
  var i
  var n
  push_const "1000000"
  assign $n
  push_const "0"
  assign $i
c_top:
  push_var $i
  push_var $n
  num_lt
  jump_if_false @c_done
  push_var $i
  push_const "1"
  add
  assign $i
  jump @c_top
c_done:
  push_var $i
  return_value
end

proc f3()
  var i
  var j
  push_const "0"
  assign $i
  push_const "0"
  assign $j
d_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @d_done
  push_var $i
  push_const "1"
  add
  assign $i
  push_var $j
  push_const "2"
  add
  assign $j
  jump @d_top
d_done:
  push_var $j
  assign $g3
  push_var $i
  return_value
end

proc f4()
  push_const "0"
  assign $g4
e_top:
  push_var $g4
  push_const "1000000"
  num_lt
  jump_if_false @e_done
  push_var $g4
  push_const "1"
  add
  assign $g4
  jump @e_top
e_done:
  push_var $g4
  return_value
end

proc f5()
  var i
  push_const "0"
  assign $i
f_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @f_done
  push_var $i
  call_link 0, one
  add
  assign $i
  jump @f_top
f_done:
  push_var $i
  return_value
end

proc one()
  push_const "1"
  return_value
end

proc f6()
  var i
  push_const "0"
  assign $i
g_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @g_done
  push_var $i
  call_link 1, inc
  assign $i
  jump @g_top
g_done:
  push_var $i
  return_value
end

proc inc(x)
  var y
  push_var $x
  push_const "1"
  add
  assign $y
  push_var $y
  return_value
end

proc f7()
  var i
  var s
  var t
  push_const "abcdefghij"
  assign $s
  push_const "0"
  assign $i
h_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @h_done
  push_var $s
  push_const "x"
  concat
  assign $t
  push_var $i
  push_const "1"
  add
  assign $i
  jump @h_top
h_done:
  push_var $i
  return_value
end

proc f8()
  var i
  var a
  var b
  push_const "0"
  assign $i
  push_const "0"
  assign $a
  push_const "0"
  assign $b
i_top:
  push_var $i
  push_const "1000000"
  num_lt
  jump_if_false @i_done
  push_var $i
  push_const "500000"
  num_lt
  jump_if_false @i_else
  push_var $a
  push_const "1"
  add
  assign $a
  jump @i_next
i_else:
  push_var $b
  push_const "1"
  add
  assign $b
i_next:
  push_var $i
  push_const "1"
  add
  assign $i
  jump @i_top
i_done:
  push_var $a
  push_var $b
  add
  return_value
end

; Runs shape k and returns its counter.
private run_form(k)
  push_var $k
  push_const "0"
  num_eq
  jump_if_false @not0
  call_link 0, f0
  return_value
not0:
  push_var $k
  push_const "1"
  num_eq
  jump_if_false @not1
  call_link 0, f1
  return_value
not1:
  push_var $k
  push_const "2"
  num_eq
  jump_if_false @not2
  call_link 0, f2
  return_value
not2:
  push_var $k
  push_const "3"
  num_eq
  jump_if_false @not3
  call_link 0, f3
  return_value
not3:
  push_var $k
  push_const "4"
  num_eq
  jump_if_false @not4
  call_link 0, f4
  return_value
not4:
  push_var $k
  push_const "5"
  num_eq
  jump_if_false @not5
  call_link 0, f5
  return_value
not5:
  push_var $k
  push_const "6"
  num_eq
  jump_if_false @not6
  call_link 0, f6
  return_value
not6:
  push_var $k
  push_const "7"
  num_eq
  jump_if_false @not7
  call_link 0, f7
  return_value
not7:
  push_var $k
  push_const "8"
  num_eq
  jump_if_false @not8
  call_link 0, f8
  return_value
not8:
  push_const "-1"
  return_value
end

; Runs shape k between two copies of the kernel's count of this thread's
; time on a processor (/proc/thread-self/schedstat, nanoseconds), taken into
; the files <tag>-before and <tag>-after, and returns its counter. The
; kernel brings that count up to date when the thread leaves the processor
; and otherwise only now and then, so each copy is taken just after a short
; sleep: it then misses only what the thread ran since it woke.
proc timed(k, tag)
  var v
  push_const "1"
  delay 1
  push_const "/proc/thread-self/schedstat"
  push_var $tag
  push_const "-before"
  concat
  copy_file
  push_var $k
  call_link 1, run_form
  assign $v
  push_const "1"
  delay 1
  push_const "/proc/thread-self/schedstat"
  push_var $tag
  push_const "-after"
  concat
  copy_file
  push_var $v
  return_value
end
