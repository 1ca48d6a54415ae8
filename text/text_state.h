// The text layer's own state, in one record per source file: the store (its
// block table, pages and spill file, in the base the store's spill file
// needs); the search's options, its pattern compiled and its last
// match; the buffers, windows and the current window; the store's and the
// current line's undo hooks, the current line, the view snapshot and the
// edit settings; the edit command's placement and flags; the save settings;
// the command-line buffer and the nested edit; the last reflow's result; the
// line reader's joined line; the live selections and the active one; the
// buffer whose tab stops apply; the undo log; the loading's read-ahead and
// count buffer; the sums of the buffers' source files; the recovery copies
// this process kept; the plain search's skip tables and the matcher's
// working storage; and the link to what drives it, through which the text
// engine's ports, each handed the record, reach the program above. The
// program makes one (app/main.cpp) and installs it; a
// test makes a fresh one for each case instead of resetting what an earlier
// case left: a fresh record is a fresh store and text engine.
//
// Invariants: the search's working position is linked into a buffer's ring
// only while a search runs (search_finish unlinks it); the pattern is at
// most kSearchPatternCap bytes and its compiled form's direction is 0
// whenever the pattern, its options or its direction changed since it was
// compiled (search.h).
#pragma once

#include <memory>

#include "base/base_state.h"
#include "text/curline.h"
#include "text/edit_cmd.h"
#include "text/load.h"
#include "text/plain_search.h"
#include "text/recovery.h"
#include "text/reflow.h"
#include "text/regex.h"
#include "text/save.h"
#include "text/search.h"
#include "text/selection.h"
#include "text/source_check.h"
#include "text/store.h"
#include "text/store_edit.h"
#include "text/tabs.h"
#include "text/text_host.h"
#include "text/undo.h"

// The base record a text record made alone owns (see TextState()); a base
// class, so that it is made before the store that refers to it.
struct TextOwnBase {
  std::unique_ptr<BaseState> own_base;
};

struct TextState : private TextOwnBase, TextStoreBase {
  explicit TextState(BaseState& base_record) : TextStoreBase(base_record) {}
  // A record made alone (a test's) with a fresh base record of its own.
  TextState();
  // Gives back the store's pages, block table and spill file.
  ~TextState();
  TextState(const TextState&) = delete;
  TextState& operator=(const TextState&) = delete;

  SearchState search;
  BufferListState buffers;
  CursorState cursor;
  StoreEditState store_edit;
  CurlineState curline;
  EditCmdState edit_cmd;
  SaveSettings save;
  ReflowState reflow;
  SelectionState selection;
  TabState tabs;
  UndoLogState undo;
  LoadState load;
  std::vector<SourceSums> source_sums;
  std::map<std::string, KeptLeftover> kept_leftovers;
  PlainSearchTables plain_search;
  RegexWork regex_work;
  // Recovery copies are being written (the editor is ending): a save asks
  // nothing, since nobody is left to answer and a copy is no file of the
  // user's.
  bool writing_recovery = false;
  // What drives this record (the interpreter made on it), the way its ports
  // lead back up; the text engine never reads it. Null: nothing does (a
  // test's record), and the ports answer the installed program.
  TextHost* host = nullptr;
};

// The record the program (or a test) installed last. The product hands its
// record everywhere; only the allocator, which holds none, reaches the store
// through it under memory pressure (mem_release), and the text ports'
// contract tests read it through text_state(). The text engine's own ports
// are handed theirs.
extern TextStoreBase* text_installed;
// The whole record a store part belongs to: TextState is the one record
// that holds a store.
inline TextState& text_record_of(TextStoreBase& store) { return static_cast<TextState&>(store); }
inline TextState& text_state() { return text_record_of(*text_installed); }
// Makes st the record text_state answers.
void text_install(TextState& st);
// The record text_state answers until one is installed: the one that code
// which never installs a record (tests, tools) works on.
TextState& text_first_record();
