// The base layer's own state, one record: the composed messages' arguments
// and the text a lookup writes, the open attributes os_open shares with the
// savers, the macro file extensions, the current directory as last read and
// the open directory searches. The program makes one (app/main.cpp) and
// installs it; a test makes a fresh one for each case.
//
// Invariants: `cwd.path` means something only while `cwd.valid`; a search
// handle h names `searches.table[h - 1]`, and handle 1 (the shared search)
// never goes on the free list.
#pragma once

#include "base/filename.h"
#include "base/messages.h"
#include "base/os.h"

struct BaseState {
  MessageArgs msg;
  OsOpenState open;
  MacroExts macro_ext;
  OsCwd cwd;
  OsSearches searches;
};

// Transitional: the base state of the code that is not handed one yet. It
// points at the record the program (or a test) installed last; it goes once
// every function that needs the state takes it.
extern BaseState* base_installed;
inline BaseState& base_state() { return *base_installed; }
// Makes st the record base_state answers.
void base_install(BaseState& st);
