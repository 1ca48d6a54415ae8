// Plugs the names table, the code cache and the modules into the
// interpreter: resolving a callable names index to its module image, the
// module of a callable, module names, whether a module's code is running
// (the cache never drops it then), and running module entry procedures.
#pragma once

struct Interp;

// Installs the hooks in the interpreter (and the state file's variable
// records, below); call after interp_init. Safe to call more than once.
void names_attach_vm(Interp& in);

// The state file saves and restores the global variables of the variable
// heap as its records 2 and 6 (state_vars.cpp).
void state_attach_var_heap(Interp& in);
