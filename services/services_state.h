// The services layer's own state, in one record: the spell checker's
// built-ins, the help-control objects' viewers without a window, the tag
// parser, the processes, the printer and its job, the help instance and
// where our help files are, the DDE server name. The program makes one (app/main.cpp) and installs it; a test
// makes a fresh one for each case instead of resetting what an earlier
// case left.
//
// Invariants: the checker is open exactly when `spell.opened` is set, and
// its R and U options mirror `spell.options` (spell_bi.h); a headless help
// viewer is used only while its serial is its object's (help_view_host.h);
// the parts held by pointer are never null; `interp`, no part but a way to
// the interpreter, is null only in a record the composition root did not
// make; `help_dir` is empty or ends in '/'; the DDE server name is empty
// until start-up picks one.
#pragma once

#include <memory>
#include <string>

#include "services/help_instance.h"
#include "services/help_view_host.h"
#include "services/spell_bi.h"
#include "services/tag_parse.h"

// Parts private to their files, made and freed there.
struct ProcState;  // proc.cpp: the concurrent and background processes
struct ProcStateFree {
  void operator()(ProcState* p) const;
};
using ProcStatePtr = std::unique_ptr<ProcState, ProcStateFree>;
ProcStatePtr proc_state_new();
struct ServicesState;
class PrintDevice;  // print_ps.cpp: the layer's own PostScript printer
struct PrintDeviceFree {
  void operator()(PrintDevice* d) const;
};
using PrintDevicePtr = std::unique_ptr<PrintDevice, PrintDeviceFree>;
PrintDevicePtr print_ps_device_new(ServicesState& owner);
struct PrintJob;  // print_page.cpp: the job, one at a time
struct PrintJobFree {
  void operator()(PrintJob* j) const;
};
using PrintJobPtr = std::unique_ptr<PrintJob, PrintJobFree>;
PrintJobPtr print_job_new();

struct Interp;

struct ServicesState {
  ServicesState() = default;
  // Not copied or moved: the printer refers back to its record.
  ServicesState(const ServicesState&) = delete;
  ServicesState& operator=(const ServicesState&) = delete;

  SpellBiState spell;
  HelpViews help_views;
  TagParserPtr tags = tag_parser_new();
  ProcStatePtr proc = proc_state_new();
  PrintDevicePtr printer = print_ps_device_new(*this);
  PrintJobPtr print = print_job_new();  // its device is the printer unless a test's is set
  HelpInstance help_instance;
  std::string help_dir;  // the program's directory; empty: none
  std::string dde_server_name;
  Interp* interp = nullptr;  // the interpreter whose record this is, given where both are made
};

// The record of an interpreter, from its services slot (macro/interpreter.h
// says how the layers' records are reached): built-ins are handed it so,
// and the functions they call take it first (ServicesState& ss). Code that
// has no interpreter (the tag library's procedures and loader) asks
// services_of(interp_current()) once at its edge; the
// forms' window operations reach it through the forms record they are
// handed; the help instance's window keeps its record in its user word, and
// a help control's window procedure reaches its interpreter through its
// window (interp_of(w), display/display_state.h).
ServicesState& services_of(Interp& in);
// Makes st the record of in.
void services_install(Interp& in, ServicesState& st);
// The interpreter a record belongs to, and through it the window system,
// the way a window leads to its system: the one the composition root gave
// it; a record a test program made has none and answers the installed
// interpreter.
Interp& interp_of(const ServicesState& ss);
