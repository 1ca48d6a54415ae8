// The base layer's own state, one record: the file operations and their
// fault countdown, the composed messages' arguments and the text a lookup
// writes, the open attributes os_open shares with the savers, the macro file
// extensions, the current directory as last read and the open directory
// searches. The program makes one (app/main.cpp) and hands it to the text
// record, through which the layers above reach it; a test makes a fresh one
// for each case.
//
// Invariants: `cwd.path` means something only while `cwd.valid`; a search
// handle h names `searches.table[h - 1]`, and handle 1 (the shared search)
// never goes on the free list.
#pragma once

#include <string>

#include "base/file_io.h"
#include "base/filename.h"
#include "base/messages.h"
#include "base/os.h"

struct BaseState {
  FileIo io;
  MessageArgs msg;
  OsOpenState open;
  MacroExts macro_ext;
  OsCwd cwd;
  OsSearches searches;
  // The settings directory last refused for its rights: stderr says so once
  // per directory, however often the start-up asks.
  std::string distrusted_dir_told;
};
