// The editor's selection as the X primary selection.
#pragma once

struct Interp;

// After each command: the editor's selection is offered as the primary
// selection whenever it is made or changes (its text is taken when someone
// asks, forms/clipboard.cpp), and PRIMARY is given up when the selection
// ends. Another program's newer selection is not taken back while ours
// stays as it was.
void clip_follow_selection(Interp& in);
