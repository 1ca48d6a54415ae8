// The interpreter object: everything one macro interpreter holds between
// two instructions, in one place. The program makes one (app/main.cpp) and
// hands it to what runs macros; a test makes a fresh one for each case.
//
// It owns the machine (registers and call frames), the expression stack,
// the error-catch contexts and loop frames, the variable slots and their
// heap, the opcode dispatch the layers fill, the state the parse statement,
// the string searches and name matching keep between calls, the peek and
// poke area, a requested exit, the module linker's and the state file's
// records with the hooks that reach the variable heap, the hooks of calls
// by names index, the switches tests turn, the decoded forms of the
// procedures it ran, and the records of the macro
// layer's built-ins: the names table with its name pool and the code cache,
// the last search's match, the file built-ins' settings and clock, the
// command prefix, the environment copy, the file-matching walks, the
// settings block, the start-up paths and the extension libraries.
// The key input is the program's; the object only points at it. The text
// layer's record is given at construction, as the key input is the
// program's: the built-ins reach it as in.text.
//
// Invariant: the stack's entries are slots of `vars` (stack.h), the catch
// contexts' saved depths are those of `vm` (catch.h).
#pragma once

#include <array>
#include <cstdint>

#include "macro/bi_file.h"
#include "macro/bi_names.h"
#include "macro/catch.h"
#include "macro/command_exec.h"
#include "macro/core_ops.h"
#include "macro/decoded_forms.h"
#include "macro/dll.h"
#include "macro/environment.h"
#include "macro/exit_path.h"
#include "macro/file_match.h"
#include "macro/interp.h"
#include "macro/module.h"
#include "macro/names_state.h"
#include "macro/opcodes.h"
#include "macro/poke_area.h"
#include "macro/search_bi.h"
#include "macro/startup.h"
#include "macro/state.h"
#include "macro/state_settings.h"
#include "macro/string_bi.h"
#include "macro/var_area.h"
#include "text/regex.h"
#include "text/text_host.h"

struct KeyInput;
struct TextState;

struct EvalStack {
  int32_t top = -1;  // index of the top entry; -1 when empty
};

// The slots of the upper layers' records in an interpreter (Interp::layers).
enum class LayerSlot : uint8_t { Winsys, Display, Forms, Services, App, Count };

// An interpreter drives the text record it is made on: the text engine's
// ports, handed the record, lead back to it (interp_of).
struct Interp : TextHost {
  explicit Interp(TextState& text_record);
  // The record forgets an interpreter that goes while still driving it.
  ~Interp();

  TextState& text;  // the text layer's record the built-ins work on
  VmState vm;
  EvalStack stack;
  uint32_t last_read_var = 0;  // slot number of the variable main slot 6 pushed last
  int32_t rc_mirror = 0;       // rc (global slot 1) as an integer
  CatchState catches;
  VarSlots vars;
  OpcodeDispatch dispatch;  // all op_illegal until the layers register
  ParseState parse;
  StrSearchState last_search;
  NameMatchState name_match;
  PokeArea poke;
  ExitState exit;
  ModuleState modules;        // the module linker's records and variable hooks
  StateFileState state_file;  // the state file's reader and writer
  VmNameHooks name_hooks;     // calls by names index
  KeyInput* keys = nullptr;   // the program's key input (macro/key_input.h)
  // Whether values keep their number form (stack.h), and whether the loop
  // runs its commonest instructions inline or procedures in their decoded
  // form (interp.h). On; tests turn them off to compare.
  bool number_forms = true;
  bool inline_ops = true;
  bool decoded_ops = true;
  DecodedForms decoded;  // the procedures' decoded forms the loop runs

  // Below: what the run loop never reads.
  NamesState names;  // the names table, its name pool and the code cache
  // Names indexes of the key-not-defined command and the default-keys
  // table, found again by name whenever vm_init reads a state file.
  int32_t key_not_defined_index = 0;
  int32_t default_keys_index = 0;
  RegexState pos_regex;      // the position built-ins' expression
  RegexState parse_regex;    // the parse statement's pattern elements'
  FoundMatch found_match;    // the last search's match, for the display to mark
  FileBiState file_bi;       // the file built-ins' settings and clock
  CommandExecState command;  // the command executor's prefix and terminal request
  EnvCopy env;               // the macros' copy of the environment, once made
  int32_t macro_int = 0;     // the integer macros keep through ext 175
  // The file-matching walks kept between calls (file_match.h). Their open
  // searches are closed by file_match_close_all, not by the destructor.
  std::vector<FileMatchRecord> file_match;
  SettingsBlock settings = settings_defaults();  // the running editor's settings block
  StartupPaths paths;                            // what start-up found, for the path built-in
  DllTable dlls;                                 // the extension libraries loaded
  // The window system's and the display, forms and services layers' records,
  // which this layer cannot name, like a Lua state's extra space: the
  // composition root installs each (display_install(in, ...)...), which
  // fills the interpreter's slot, and the layer casts its slot back
  // (display_of...; the window system's is cast back by the display layer,
  // the lowest that sees both, as winsys_of). A built-in is handed
  // its layer's record so, through the interpreter it is handed, as is a
  // port a lower layer calls with its interpreter (the error report's, the
  // close and grid built-ins'), and the functions they call take the record
  // first (FormsState& fs...); a window made for a record keeps it in its
  // user word (the help instance's), and a record may lead to its
  // interpreter (interp_of(app), interp_of(ss), interp_of(ds)). A window
  // leads to its interpreter too: its system's client is the display
  // record installed with it (interp_of(w), interp_of(xs),
  // display/display_state.h), so the window procedures and hooks of the
  // forms and services layers take theirs so, as do the window system's
  // application ports (winsys/app_port.h), handed the system; and the text
  // record leads to the interpreter made on it (interp_of(ts), through
  // TextState::host), so the text engine's ports, handed the record, reach
  // theirs. The event ports the key recorder and the key dispatch go
  // through (macro/event_port.h), and start-up's failure box, are handed the
  // interpreter. Code that has no interpreter takes the installed one once
  // at its edge, the one way in, marked by a comment. The edges left are
  // those called with nothing that leads to an interpreter: a library's
  // calls back into the editor, which all come in through dll_caller
  // (macro/dll.h); the foundation's environment port (env_of: most of its
  // askers hold no record, and the copy is the interpreter's, which the
  // foundation's record cannot name); and the fallback of each interp_of
  // for a record no interpreter drives (a test's). The application's record
  // has its slot too (app_of), through which its window procedures and
  // ports reach it; empty, it answers the installed one (app_at_edge).
  // Another empty slot answers the layer's default record, which test
  // programs that install none run on.
  std::array<void*, static_cast<size_t>(LayerSlot::Count)> layers{};
};

// The interpreter of the edges listed above, which are handed nothing that
// leads to one: the object the program (or a test) installed last.
extern Interp* interp_installed;
inline Interp& interp_current() { return *interp_installed; }
// Make in the interpreter interp_current answers.
void interp_install(Interp& in);
// The interpreter that drives the text record ts, the one a port of the
// text engine handed ts works in; the installed one for a record no
// interpreter drives (a test's).
Interp& interp_of(const TextState& ts);
